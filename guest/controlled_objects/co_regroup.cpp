// The regroup with the partner: a requested regroup brings a player character back to its
// partner, requested after too long out of view or, at the check time, too far from it (the two
// times are the engine configuration's); the request setters for a point, an object or the
// re-activation of player key 1.
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_update.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/config_values.h"
#include "guest/system/system.h"
#include "runtime/core/bindings.h"
#include "runtime/core/fpu.h"

namespace guest {
namespace {

constexpr u8 CRG_BIT1 = 0x02;

void crg_copy16(u32 to, u32 from) {
  for (u32 k = 0; k < 16; k += 4) mem_store32(to + k, mem_load32(from + k));
}
bool crg_bit1(u32 o, u32 byte) { return (mem_load8(o + byte) & CRG_BIT1) != 0; }

void crg_settled(u32 obj) {
  mem_store8(obj + CO_REGROUP_REQUESTED, 0);
  mem_storef(obj + CO_OUT_OF_VIEW_TIME, 0.0f);
  mem_storef(obj + LO_MARKER_TIMER, 0.0f);
}

// A request toward the partner's position (none without a partner).
void crg_request(u32 obj, u32 partner) {
  if (partner == 0) return;
  mem_store8(obj + CO_REGROUP_REQUESTED, 1);
  mem_store32(obj + CO_REGROUP_PARTNER, partner);
  crg_copy16(obj + CO_REGROUP_POINT, partner + LO_POSITION);
}

// Two players: the time out of the view adds up, and a request is made after too long out of
// the view, or at the check time when too far from the partner.
void crg_watch(GuestContext& c, u32 obj) {
  GuestFrame frame(c, 16);
  const u32 centre = frame.at(0);
  crg_copy16(centre, obj + LO_POSITION);
  f32 radius = 1.0f;
  if (const u32 def = mem_load32(obj + LO_DEFINITION)) {
    mem_storef(centre + 8, fpu_add(mem_loadf(centre + 8), mem_loadf(def + COI_DEF_CENTRE_Z)));
    radius = fpu_mul(0.5f, mem_loadf(def + COI_DEF_DIAMETER));
  }
  // Without a view camera the object counts as in view.
  const u32 camera = objslot_get(c, 0);
  if (camera != 0 && view_test_sphere(c, camera + COI_CAMERA_FRUSTUM, centre, radius) == 0) {
    const f32 t = fpu_add(mem_loadf(obj + CO_OUT_OF_VIEW_TIME), sys_clock_step(COI_FRAME_STEP));
    mem_storef(obj + CO_OUT_OF_VIEW_TIME, t);
    f32 limit = 0.0f;
    if (co_configured_seconds(c, COI_REGROUP_OUT_OF_VIEW_VAR, COM_REGROUP_OUT_OF_VIEW, limit) && t >= limit)
      crg_request(obj, registry_other_object(c, obj));
  } else {
    mem_storef(obj + CO_OUT_OF_VIEW_TIME, 0.0f);
  }
  f32 check = 0.0f;
  if (!co_configured_seconds(c, COI_REGROUP_CHECK_VAR, COM_REGROUP_CHECK, check)) return;
  if (!(mem_loadf(obj + LO_MARKER_TIMER) >= check) || registry_active_count(c) < 2) return;
  const f32 leash = registry_float_by_flag(c);
  const u32 partner = registry_other_object(c, obj);
  if (partner == 0) return;
  f32 sum = 0.0f;
  for (u32 k = 0; k < 12; k += 4) {
    const f32 d = fpu_sub(mem_loadf(obj + LO_POSITION + k), mem_loadf(partner + LO_POSITION + k));
    sum = k == 0 ? fpu_mul(d, d) : fpu_add(sum, fpu_mul(d, d));
  }
  if (!(fpu_sqrt(sum) >= fpu_mul(COI_REGROUP_LEASH_SHARE, leash))) return;
  crg_request(obj, partner);
  mem_storef(obj + LO_MARKER_TIMER, 0.0f);
  const u8 own = mem_load8(obj + LO_F494), theirs = mem_load8(partner + LO_F494);
  mem_store8(obj + LO_F494, u8((own & ~CRG_BIT1) | (theirs & CRG_BIT1)));
}

}  // namespace

void cobj_regroup_check(GuestContext& c, u32 obj, f32 dt) {
  lobj_track_velocity(c, obj, dt);
  if (crg_bit1(obj, LO_F488) || seq_any_scene_flag08(c) != 0) {
    crg_settled(obj);
  } else {
    if (registry_active_count(c) >= 2) crg_watch(c, obj);
    if (mem_load8(obj + CO_REGROUP_REQUESTED) != 0 && obj_vcall<u32>(c, obj, COI_SLOT_REGROUP) != 0)
      crg_settled(obj);
  }
  if (const u32 companion = mem_load32(obj + CO_COMPANION_OBJ)) spinmarker_update(c, companion, dt);
}
GUEST_SLOT(cobj_regroup_check, COB_VTABLE_ADDRESS, guest_slot_holding(LO_VTABLE_ADDRESS, COU_BASE_VELOCITY));

s32 cobj_regroup_try(GuestContext& c, u32 obj) {
  if (crg_bit1(obj, LO_F488) || seq_any_scene_flag08(c) != 0) return 0;
  const u32 partner = mem_load32(obj + CO_REGROUP_PARTNER);
  // A following regroup without a partner keeps the point it has.
  if (mem_load8(obj + CO_REGROUP_FOLLOW) != 0 && partner != 0) {
    if (crg_bit1(partner, LO_F489) || s32(lobj_get_state_code(c, partner)) == COI_STATE_BLOCKED) return 0;
    // Behind a partner with bit 1 of +494 the copy waits for the check time.
    if (crg_bit1(partner, LO_F494)) {
      f32 check = 0.0f;
      if (!co_configured_seconds(c, COI_REGROUP_CHECK_VAR, COM_REGROUP_CHECK, check) || !(mem_loadf(obj + LO_MARKER_TIMER) >= check))
        return 0;
    }
    crg_copy16(obj + CO_REGROUP_POINT, partner + LO_POSITION);
  }
  if (crg_bit1(obj, LO_F489) || s32(lobj_get_state_code(c, obj)) == COI_STATE_BLOCKED) {
    if (const u32 state = mem_load32(obj + LO_RUNNER)) {
      const u32 start = mem_load32(mem_load32(mem_load32(state + 4) + 16));
      cxx_vcall<void>(c, state, COI_STATE_SLOT_START, start);
      cxx_vcall<void>(c, state, COI_STATE_SLOT_RUN, 0u);
    }
  }
  if (lobj_component_code_is14(c, obj) != 0) lobj_component_notify14(c, obj);
  obj_vcall<void>(c, obj, COI_SLOT_REGROUP_144, 0u);
  obj_vcall<void>(c, obj, COI_SLOT_REGROUP_148);
  if (const u32 model = mem_load32(obj + LO_MODEL))
    mo_vcall<void>(c, model, MO_SLOT_POINT, obj + CO_REGROUP_POINT);
  obj_set_position(c, obj, obj + CO_REGROUP_POINT);
  lobj_fade_in(c, obj, 1.0f);  // the large object's timed task of one second
  // The player slot's step (it also makes the object a camera target); a refusal retries later.
  if (registry_active_by_object(c, obj) != 0 && registry_attach_camera_target(c, obj, 1) == 0) return 0;
  if (partner != 0) obj_vcall<void>(c, obj, COI_SLOT_REGROUP_JOIN, partner);
  if (registry_active_by_object(c, obj) == 0 && mem_load8(obj + CO_REGROUP_REACTIVATE) != 0) {
    const s32 word = s32(mem_load32(obj + CO_REGROUP_SLOT_WORD));
    if (word != -1) {
      registry_activate(c, 1, word);
      // The partner's animation-set state becomes the object's; no partner has no model.
      if (const u32 from = mem_load32(obj + CO_REGROUP_PARTNER)) lobj_copy_anim_set(c, obj, from);
    }
    mem_store8(obj + CO_REGROUP_REACTIVATE, 0);
    mem_store32(obj + CO_REGROUP_SLOT_WORD, u32(-1));
  }
  return 1;
}
GUEST_SLOT(cobj_regroup_try, COB_VTABLE_ADDRESS, COI_SLOT_REGROUP);

namespace {
void crg_set(u32 obj, u32 partner, u8 follow, u8 reactivate, s32 word) {
  mem_store32(obj + CO_REGROUP_PARTNER, partner);
  mem_store8(obj + CO_REGROUP_REQUESTED, 1);
  mem_store8(obj + CO_REGROUP_FOLLOW, follow);
  mem_store8(obj + CO_REGROUP_REACTIVATE, reactivate);
  mem_store32(obj + CO_REGROUP_SLOT_WORD, u32(word));
}
}  // namespace

void cobj_regroup_to_point(GuestContext&, u32 obj, u32 point, u32 partner) {
  crg_set(obj, partner, 0, 0, -1);
  crg_copy16(obj + CO_REGROUP_POINT, point);
}
GUEST_SLOT(cobj_regroup_to_point, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_PLACE));

void cobj_regroup_to_object(GuestContext&, u32 obj, u32 partner) { crg_set(obj, partner, 1, 0, -1); }
GUEST_SLOT(cobj_regroup_to_object, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_FOLLOW));

void cobj_regroup_to_slot(GuestContext& c, u32 obj, s32 word) {
  crg_set(obj, registry_object_by_key(c, 0), 1, 1, word);
}
GUEST_SLOT(cobj_regroup_to_slot, COB_VTABLE_ADDRESS, cob_own_slot(COI_SLOT_JOIN_PAD));

}  // namespace guest
