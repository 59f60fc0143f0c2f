// Ground colour sampling: a short segment straight down from just above the model's position
// through the world's collision data; the colour at the hit point goes to the owner's
// component 2, which blends it into its stored colour.
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"

namespace guest {
namespace ground_colour_detail {

constexpr u32 GC_GROUND_MASK = 160;
constexpr f32 GC_GROUND_RISE = 1.0f, GC_GROUND_DEPTH = -50.0f;
constexpr u32 GC_COMPONENT_KEY_2 = 2, GC_COMPONENT_VEC = 32;

}  // namespace ground_colour_detail

void model_obj_ground_sample(GuestContext& c, u32 obj) {
  using namespace ground_colour_detail;
  GuestFrame frame(c, CQ_BYTES + 32);
  const u32 q = frame.at(0), point = frame.at(CQ_BYTES), colour = frame.at(CQ_BYTES + 16);
  // The record lies on the stack: fields the query does not get are zero, not left-overs.
  for (u32 i = 0; i < CQ_BYTES; i += 4) mem_store32(q + i, 0);
  const u32 pos = obj + MO_WORLD_TRANSLATION;
  const f32 start[3] = {mem_loadf(pos), mem_loadf(pos + 4),
                        fpu_add(mem_loadf(pos + 8), GC_GROUND_RISE)};
  const f32 direction[3] = {0.0f, 0.0f, GC_GROUND_DEPTH};
  for (u32 i = 0; i < 3; ++i) {
    mem_storef(q + CQ_START + 4 * i, start[i]);
    mem_storef(q + CQ_END + 4 * i, fpu_add(start[i], direction[i]));
    mem_storef(q + CQ_DIR + 4 * i, direction[i]);
  }
  mem_store32(q + CQ_EXCLUDE_A, 0);
  mem_store32(q + CQ_EXCLUDE_B, 0);
  mem_store32(q + CQ_BODY_EXCLUDE, 0);
  mem_store32(q + CQ_TRI_EXCLUDE, GC_GROUND_MASK);
  mem_store32(q + CQ_TRI_INCLUDE, 0xffffffff);
  coll_query_segment(c, q);
  if (mem_load32(q + CQ_HIT) == 0) return;
  const f32 t = mem_loadf(q + CQ_T);
  for (u32 i = 0; i < 3; ++i)
    mem_storef(point + 4 * i, fpu_add(start[i], fpu_mul(direction[i], t)));
  mem_store32(point + 12, 0);
  coll_hit_color(c, mem_load32(q + CQ_TRI), point, 0, colour,
                 s32(mem_load32(q + CQ_ITEM)));
  const u32 owner = mem_load32(obj + MO_OWNER);
  const u32 component = owner == 0 ? 0 : obj_find_component(c, owner, GC_COMPONENT_KEY_2);
  if (component == 0) return;  // nobody to take the colour
  rec_comp2_set_vec(c, component + GC_COMPONENT_VEC, colour);
}
GUEST_FUNCTION(model_obj_ground_sample, 0x236040)

}  // namespace guest
