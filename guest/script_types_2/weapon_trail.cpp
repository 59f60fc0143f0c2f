// The weapon piece's swing trail and drawing: a trail slot of the ribbon renderer started with the
// colours and resource of the piece's level and fed two blade points on every update; the model
// drawn lit by the lights the piece keeps, tinted from the ground below it and scaled by its
// record about its own origin.
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {

// r3 + x r0 + y r1 + z r2 on VU0, through the accumulator in that order.
void st14_world_point(GuestContext& c, u32 out, u32 m, u32 p) {
  using namespace vu0;
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  for (int k = 0; k < 3; ++k) c.vf[5].f[k] = mem_loadf(p + 4 * u32(k));
  c.vf[5].f[3] = 0.0f;
  vmulabc(c, XYZW, 4, 0, BW);
  vmaddabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddbc(c, XYZW, 6, 3, 5, BZ);
  sqc2(c, 6, out);
}

void st14_trail_start(GuestContext& c, u32 piece) {
  if (s32(mem_load32(piece + ST14_TRAIL_STOP_COUNT)) > 0)
    mem_store32(piece + ST14_TRAIL_STOP_COUNT, 0);
  st14_trail_stop(c, piece);
  const u32 level = mem_load32(piece + ST14_LEVEL);
  const u32 record = mem_load32(piece + ST14_RECORD);
  // A piece whose record name found no weapon record has no trail colours: no trail.
  if (record == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[st14] weapon piece at %08x has no weapon record: no trail is started\n", piece);
    return;
  }
  GuestFrame frame(c, 64);
  for (u32 t = 0; t < 4; ++t) {
    const u32 from = record + WREC_COLOURS + WREC_COLOUR_TABLE * t + WREC_COLOUR_LEVEL * level;
    for (u32 k = 0; k < 16; k += 4)
      mem_storef(frame.at(16 * t + k), fpu_cvt_s(s32(mem_load32(from + k))));
  }
  const s32 slot = vu1draw_m_slot_start(c, frame.at(0), frame.at(16), frame.at(32), frame.at(48),
                                        mem_load32(piece + ST14_TRAIL_RES + 4 * level), 0);
  mem_store32(piece + ST14_TRAIL_SLOT, u32(slot));
}
GUEST_FUNCTION(st14_trail_start, 0x1664e0)

void st14_trail_stop(GuestContext& c, u32 piece) {
  const s32 slot = s32(mem_load32(piece + ST14_TRAIL_SLOT));
  if (slot != -1) {
    // A trail whose piece lost its record (renamed to one not found) ends without its fade.
    const u32 record = mem_load32(piece + ST14_RECORD);
    vu1draw_m_slot_set_value(c, slot, record != 0 ? mem_loadf(record + WREC_TRAIL_FADE) : 0.0f);
  }
  mem_store32(piece + ST14_TRAIL_SLOT, u32(-1));
}
GUEST_FUNCTION(st14_trail_stop, 0x166670)

void st14_trail_stop_soon(GuestContext&, u32 piece) {
  mem_store32(piece + ST14_TRAIL_STOP_COUNT, u32(ST14_STOP_COUNT));
}
GUEST_FUNCTION(st14_trail_stop_soon, 0x1666c0)

// The renderer takes the time step from the frame itself; the piece hands it on all the same.
void st14_trail_update(GuestContext& c, u32 piece, f32 dt) {
  const s32 n = s32(mem_load32(piece + ST14_TRAIL_STOP_COUNT));
  if (n > 0) {
    mem_store32(piece + ST14_TRAIL_STOP_COUNT, u32(n - 1));
    if (n == 1) {
      mem_store32(piece + ST14_TRAIL_STOP_COUNT, 0);
      st14_trail_stop(c, piece);
    }
  }
  const s32 slot = s32(mem_load32(piece + ST14_TRAIL_SLOT));
  const u32 record = mem_load32(piece + ST14_RECORD);
  if (slot == -1 || record == 0) return;  // without its record the blade has no points to feed
  GuestFrame frame(c, 32);
  const u32 w1 = frame.at(0), w2 = frame.at(16);
  st14_world_point(c, w1, piece + GOBJ_MATRIX, record + WREC_TRAIL1);
  st14_world_point(c, w2, piece + GOBJ_MATRIX, record + WREC_TRAIL2);
  c.fpr[12].f = dt;
  vu1draw_m_slot_update(c, slot, w2, w1);
  mem_storef(piece + ST14_TRAIL_TIME, 0.0f);
}
GUEST_FUNCTION(st14_trail_update, 0x167780)

void st14_draw(GuestContext& c, u32 piece, s32 type, u32 flags) {
  const u32 volume = mem_load32(piece + ST14_VOLUME);
  GuestFrame frame(c, CQ_BYTES + 64 + 32);
  if (obj_helper_subobject(c, piece) == 0) {
    const u32 q = frame.at(0), colour = frame.at(CQ_BYTES), point = frame.at(CQ_BYTES + 16);
    const u32 pos = piece + GOBJ_POSITION;
    const f32 start[4] = {fpu_add(mem_loadf(pos), 0.0f), fpu_add(mem_loadf(pos + 4), 0.0f),
                          fpu_add(mem_loadf(pos + 8), 1.0f), fpu_add(mem_loadf(pos + 12), 0.0f)};
    const f32 dir[4] = {0.0f, 0.0f, -50.0f, 0.0f};
    for (u32 k = 0; k < 4; ++k) {
      mem_storef(q + CQ_START + 4 * k, start[k]);
      mem_storef(q + CQ_END + 4 * k, fpu_add(start[k], dir[k]));
      mem_storef(q + CQ_DIR + 4 * k, dir[k]);
    }
    mem_store32(q + CQ_EXCLUDE_A, 0);
    mem_store32(q + CQ_EXCLUDE_B, 0);
    mem_store32(q + CQ_BODY_EXCLUDE, 0);
    mem_store32(q + CQ_TRI_EXCLUDE, 160);
    mem_store32(q + CQ_TRI_INCLUDE, u32(-1));
    coll_query_segment(c, q);
    if (mem_load32(q + CQ_HIT) != 0) {
      const f32 t = mem_loadf(q + CQ_T);
      for (u32 k = 0; k < 3; ++k) mem_storef(point + 4 * k, fpu_add(start[k], fpu_mul(t, dir[k])));
      mem_storef(point + 12, start[3]);
      coll_hit_color(c, mem_load32(q + CQ_TRI), point, 0, colour, s32(mem_load32(q + CQ_ITEM)));
      rec_comp2_set_vec(c, volume + ST14_VOL_COLOUR, colour);
    }
  }
  for (u32 k = 0; k < 12; k += 4)
    mem_store32(piece + ST14_ITEM_COLOUR + k, mem_load32(volume + ST14_VOL_COLOUR + k));
  mem_storef(piece + ST14_ITEM_COLOUR + 12, 1.0f);
  mem_storef(piece + ST14_ITEM_FADE,
             fpu_mul(mem_loadf(volume + ST14_VOL_FADE_A), mem_loadf(volume + ST14_VOL_FADE_B)));
  mem_store8(piece + ST14_ITEM_BYTE124, mem_load8(volume + ST14_VOL_BYTE68));
  mem_store8(piece + ST14_ITEM_BYTE125, mem_load8(volume + ST14_VOL_BYTE69));
  const u32 record = mem_load32(piece + ST14_RECORD);
  u32 matrix = piece + GOBJ_MATRIX;
  if (record != 0) {
    const u32 s = frame.at(CQ_BYTES + 32);
    const f32 k = mem_loadf(record + WREC_SCALE);
    mat4_identity(c, s);
    mem_storef(s + 0, k);
    mem_storef(s + 20, k);
    mem_storef(s + 40, k);
    mat4_mul_inplace(c, s, piece + GOBJ_MATRIX);
    matrix = s;
  }
  const u32 owner = mem_load32(piece + ST14_OWNER);
  draw_item_submit(c, piece + ST14_ITEM, u32(type), matrix, mem_load32(piece + ST14_LIGHTS), flags,
                   owner + GOBJ_POSITION, 0);
}
GUEST_FUNCTION(st14_draw, 0x166a90)

void st14_select_lights(GuestContext& c, u32 piece, u32 list) {
  GuestFrame frame(c, 48);
  const u32 set = frame.at(0);
  lightset_init(c, set);
  for (u32 node = mem_load32(list); node != 0; node = mem_load32(node)) {
    lightset_add_nearest(c, set, piece + GOBJ_POSITION, mem_load32(node + 4), s32(ST14_LIGHT_LIMIT));
    guest_back_edge(c, 0x166ca0);
  }
  u32 mask = 0;
  const u32 count = mem_load32(set + LS_COUNT);
  for (u32 i = 0; i < count && i < LS_SLOT_COUNT; ++i) {
    const u32 n = mem_load32(mem_load32(set + LS_SLOTS + 4 * i));
    mask |= 1u << (n & 31);
  }
  mem_store32(piece + ST14_LIGHTS, mask);
}
GUEST_FUNCTION(st14_select_lights, 0x166ca0)

}  // namespace guest
