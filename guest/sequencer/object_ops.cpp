// Two small operations of the sequencer's object code: the surface probe that keeps an object's
// world item current as it moves, and the method that feeds a scene object's vertical segment to
// its ribbon slot once.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/sequencer/sequencer.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace object_ops_detail {

constexpr u32 SEGOBJ_SLOT = 192, SEGOBJ_HEIGHT = 196, SEGOBJ_TIMER = 200;
constexpr f32 SEGOBJ_LOW = 0.2f, SEGOBJ_TIMER_START = 20.0f;

// r3 + r1 * y of the object's world matrix (x and z are 0), through ACC in the library's order.
void frame_point_y(GuestContext& c, u32 object, f32 y, u32 out) {
  const u32 m = object + GOBJ_MATRIX;
  for (u32 i = 0; i < 4; ++i) vu0::lqc2(c, 1 + i, m + 16 * i);
  c.vf[5].f[0] = 0.0f, c.vf[5].f[1] = y, c.vf[5].f[2] = 0.0f;
  vu0::vmulabc(c, vu0::XYZ, 4, 0, vu0::BW);
  vu0::vmaddabc(c, vu0::XYZ, 1, 5, vu0::BX);
  vu0::vmaddabc(c, vu0::XYZ, 2, 5, vu0::BY);
  vu0::vmaddbc(c, vu0::XYZ, 6, 3, 5, vu0::BZ);
  vu0::sqc2(c, 6, out);
}

}  // namespace object_ops_detail
using namespace object_ops_detail;

// The query is cleared first, so a surface test that reports nothing leaves the index alone.
void seq_probe_item_surface(GuestContext& c, u32 start, u32 end, u32 item) {
  GuestFrame frame(c, CQ_BYTES + 80);
  const u32 q = frame.at(0), flag = frame.at(CQ_BYTES), m = frame.at(CQ_BYTES + 16);
  for (u32 k = 0; k < CQ_BYTES; k += 4) mem_store32(q + k, 0);
  vu0::lqc2(c, 1, start);
  vu0::lqc2(c, 2, end);
  vu0::vsub(c, vu0::XYZ, 3, 2, 1);
  vu0::sqc2(c, 1, q + CQ_START);
  vu0::sqc2(c, 2, q + CQ_END);
  vu0::sqc2(c, 3, q + CQ_DIR);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffffu);
  world_item_find_surface(c, s32(mem_load32(item)), q, flag, m);
  if (mem_load32(q + CQ_HIT) != 0) mem_store32(item, mem_load32(q + CQ_ITEM));
}
GUEST_FUNCTION(seq_probe_item_surface, 0x1e0a90)

void seq_obj_add_m_segment(GuestContext& c, u32 object) {
  const s32 slot = s32(mem_load32(object + SEGOBJ_SLOT));
  if (slot < 0 || !(mem_loadf(object + SEGOBJ_TIMER) < 0.0f)) return;
  GuestFrame frame(c, 32);
  const u32 lo = frame.at(0), hi = frame.at(16);
  frame_point_y(c, object, SEGOBJ_LOW, lo);
  frame_point_y(c, object, mem_loadf(object + SEGOBJ_HEIGHT), hi);
  vu1draw_m_slot_update(c, slot, hi, lo);
  mem_storef(object + SEGOBJ_TIMER, SEGOBJ_TIMER_START);
}
GUEST_FUNCTION(seq_obj_add_m_segment, 0x1e0b20)

}  // namespace guest
