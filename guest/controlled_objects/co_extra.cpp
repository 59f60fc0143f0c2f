// The controlled object's own candidates: the extra list of up to 32 objects gathered from the
// collision bodies in an upright cylinder and sector ahead of it (each entered only when it
// accepts a target notice, each told when the list lets it go), the single-object form of the
// cylinder and sector test; and three small operations: the proximity events near a tagged pool
// object, a setter of matrix row 1 and the restart of the gauge refill.
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_secondary.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "runtime/core/bindings.h"

namespace guest {
namespace co_extra_detail {

u32 extra_at(u32 o, s32 i) { return o + CO_EXTRA_TARGETS + 4 * u32(i); }
s32 extra_count(u32 o) { return s32(mem_load32(o + CO_EXTRA_COUNT)); }
u32 link_of(u32 o) { return mem_load32(o + COB_TARGET_LINK); }
u32 linked_target(u32 o) { return link_of(o) != 0 ? mem_load32(link_of(o) + OKQ_TARGET) : 0; }
void post_code(GuestContext& c, u32 o, u32 code) {
  obj_vcall<void>(c, o, COB_SLOT_POST_EVENT, code);
}

}  // namespace co_extra_detail

using namespace co_extra_detail;

void cobj_extra_add(GuestContext& c, u32 o, u32 candidate) {
  const s32 n = extra_count(o);
  if (n >= EXTRA_CAPACITY) return;
  for (s32 i = 0; i < n; ++i)
    if (mem_load32(extra_at(o, i)) == candidate) return;
  if (okq_notify(c, candidate, o, CAND_NOTICE_TAKEN) == 0) return;
  mem_store32(extra_at(o, n), candidate);
  mem_store32(o + CO_EXTRA_COUNT, u32(n + 1));
}

void cobj_extra_release_all(GuestContext& c, u32 o) {
  for (s32 i = 0; i < extra_count(o) && i < EXTRA_CAPACITY; ++i) {
    const u32 e = mem_load32(extra_at(o, i));
    if (e != linked_target(o)) okq_notify(c, e, o, CAND_NOTICE_LET_GO);
    mem_store32(extra_at(o, i), 0);
  }
  if (link_of(o) != 0) objkind_force_target(c, link_of(o), 0, 1, 0);
  mem_store32(o + CO_EXTRA_COUNT, 0);
}

void cobj_extra_gather(GuestContext& c, u32 o, s32 need_sight, f32 radius, f32 angle) {
  if (extra_count(o) >= EXTRA_CAPACITY) return;
  GuestFrame frame(c, OKS_BYTES + 4);
  const u32 q = frame.at(0), link = link_of(o);
  mem_store32(q + OKS_OWNER, o);
  mem_storef(q + OKS_RADIUS, radius);
  mem_storef(q + OKS_HEIGHT, radius);
  mem_storef(q + OKS_ANGLE, fpu_mul(angle, COB_DEG_TO_RAD));
  mem_store32(q + OKS_MASK, EXTRA_BODY_MASK);
  mem_store8(q + OKS_CENTRED, 0);
  const bool sight = need_sight != 0 && link != 0;
  const u8 sight_before = sight ? mem_load8(link + OKQ_SIGHT) : 0;
  if (sight) mem_store8(link + OKQ_SIGHT, 1);
  if (pool384_collect_cylinder(c, state_handlers::COLL_BODY_POOL, q) != 0) {
    for (u32 i = 0; i < mem_load32(q + OKS_COUNT) && i < OKS_MAX && extra_count(o) < EXTRA_CAPACITY; ++i) {
      const u32 hit = mem_load32(q + OKS_OBJECTS + 4 * i);
      if (obj_find_component(c, hit, COB_COMPONENT_SIDE) == 0) continue;
      if (obj_vcall<u32>(c, o, COB_SLOT_ACCEPT, hit) == 0) continue;
      if (objkind_line_of_sight(c, link, hit) == 0) continue;
      cobj_extra_add(c, o, hit);
    }
  }
  if (sight) mem_store8(link + OKQ_SIGHT, sight_before);
}

u32 cobj_sector_test(GuestContext& c, u32 o, u32 other, f32 radius, f32 angle) {
  const u32 body = obj_find_component(c, other, COB_COMPONENT_BODY);
  if (body == 0) return 0;
  const u32 facing_record = mem_load32(mem_load32(o + COB_MODEL) + COB_MODEL_RECORD);
  return coll_body_cylinder_sector_test(c, body, o + COB_POSITION, 1, mem_loadf(facing_record + COB_HEADING),
                                        radius, radius, fpu_mul(angle, COB_DEG_TO_RAD)) != 0
             ? 1
             : 0;
}

// ---- proximity events and small setters ----

void cobj_proximity_events(GuestContext& c, u32 o, f32 dt) {
  const u32 def = mem_load32(o + COB_DEFINITION);
  if ((mem_load8(o + COB_FLAGS488) & COB_SUSPENDED) == 0 && registry_active_by_object(c, o) == 0 && def != 0) {
    const u32 n = tagpool_find_nearest(c, o, 0, fpu_mul(2.0f, mem_loadf(def + COB_DEF_SEARCH_RADIUS)));
    if (n != 0) {
      const f32 dx = fpu_sub(mem_loadf(n + COB_POSITION), mem_loadf(o + COB_POSITION));
      const f32 dy = fpu_sub(mem_loadf(n + COB_POSITION + 4), mem_loadf(o + COB_POSITION + 4));
      const f32 d = fpu_sqrt(fpu_add(fpu_mul(dx, dx), fpu_mul(dy, dy)));
      if (mem_loadf(def + COB_DEF_NEAR_RADIUS_A) > d) post_code(c, o, COB_EVENT_NEAR_A);
      if (mem_loadf(def + COB_DEF_NEAR_RADIUS_B) > d) post_code(c, o, COB_EVENT_NEAR_B);
    }
  }
  lobj_secondary_update(c, o, dt);
}
GUEST_SLOT(cobj_proximity_events, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_SECONDARY));

void obj_set_row1_xyz(GuestContext&, u32 o, u32 v) {
  for (u32 k = 0; k < 12; k += 4) mem_store32(o + COB_MATRIX_ROW1 + k, mem_load32(v + k));
}
// The model's point, a reading by shape and data: the regroup and the edge hang's travel place the
// owner themselves and hand the model the point, and a game object's matrix row 1 (+64) is on a
// model its translation row. Bound only to a word of the controlled object's code, the class the
// operation belongs to.
GUEST_SLOT(obj_set_row1_xyz, MO_TABLE, cob_own_slot(MO_SLOT_POINT));

void cobj_gauge_refill_restart(GuestContext&, u32 o) { mem_store32(o + CO_GAUGE_REFILL_ELAPSED_MS, 0); }

}  // namespace guest
