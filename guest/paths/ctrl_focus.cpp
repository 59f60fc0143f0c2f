// The focus point and the target table it is built from: up to 16 targets whose weights fade in
// and out, averaged into the focus; the effects that move the focus onto one object or onto the
// head of player 0; and the view hold that freezes the view while the controller cannot back off.
#include "guest/large_object/large_object.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/system/system.h"

namespace guest {
namespace ctrl_focus_detail {
constexpr f32 WEIGHT_MAX = 2.0f, HOLD_BLEND = 2.0f;
constexpr u32 HEAD_BONE = 2, BONE_TRANSLATION = 48;
constexpr f32 RAISED_LIFT = 2.0f, LOWERED_LIFT = -1.0f;

u32 slot4(u32 set, u32 field, s32 i) { return set + field + 4 * u32(i); }
u32 slot16(u32 set, u32 field, s32 i) { return set + field + 16 * u32(i); }

// The slot of `object` among the used slots, or -1.
s32 find_target(u32 set, u32 object) {
  s32 count = s32(mem_load32(set + PCS_TARGET_COUNT));
  for (s32 i = 0; i < count && i < s32(PCS_TARGET_SLOTS); ++i)
    if (mem_load32(slot4(set, PCS_TARGET_OBJ, i)) == object) return i;
  return -1;
}

// Every target that is not leaving fades back in.
void fade_in_active(u32 set) {
  s32 count = s32(mem_load32(set + PCS_TARGET_COUNT));
  for (s32 j = 0; j < count && j < s32(PCS_TARGET_SLOTS); ++j)
    if (mem_load32(slot4(set, PCS_TARGET_LEAVING, j)) == 0)
      mem_storef(slot4(set, PCS_TARGET_RATE, j), 1.0f);
}

// dst = a * (1 - k) + b * k on x, y, z (w is what the register held).
void lerp_vec(GuestContext& c, u32 dst, u32 a, u32 b, f32 k) {
  using namespace vu0;
  lqc2(c, 1, a);
  lqc2(c, 2, b);
  set_x(c, 3, fpu_sub(1.0f, k));
  set_x(c, 4, k);
  vmulabc(c, XYZ, 1, 3, BX);
  vmaddbc(c, XYZ, 5, 2, 4, BX);
  sqc2(c, 5, dst);
}

f32 hold_ease(GuestContext& c, f32 t) {
  return ctrl_lerp_cos(c, 0.0f, 1.0f, fpu_div(t, HOLD_BLEND));
}

// The head bone's translation of an object's model.
void head_point(GuestContext& c, u32 dst, u32 object) {
  ctrl_copy_qword(
      dst, model_obj_bone_state(c, mem_load32(object + LO_MODEL), HEAD_BONE) + BONE_TRANSLATION);
}
}  // namespace ctrl_focus_detail
using namespace ctrl_focus_detail;

u32 ctrl_target_is_kind1(GuestContext&, u32 set, s32 slot) {
  return mem_load32(slot4(set, PCS_TARGET_KIND, slot)) == 1 ? 1 : 0;
}
GUEST_FUNCTION(ctrl_target_is_kind1, 0x14ce70)

void ctrl_update_focus(GuestContext& c, u32 set, f32 step) {
  using namespace vu0;
  s32 count = s32(mem_load32(set + PCS_TARGET_COUNT));
  if (count > s32(PCS_TARGET_SLOTS)) count = s32(PCS_TARGET_SLOTS);
  s32 n = 0;
  f32 wsum = 0.0f;
  for (s32 i = 0; i < count; ++i) {
    u32 wa = slot4(set, PCS_TARGET_WEIGHT, i);
    f32 w = fpu_add(mem_loadf(wa), fpu_mul(step, mem_loadf(slot4(set, PCS_TARGET_RATE, i))));
    w = w > 0.0f ? w : 0.0f;
    w = w < WEIGHT_MAX ? w : WEIGHT_MAX;
    mem_storef(wa, w);
    if (ctrl_target_is_kind1(c, set, i) && w > 0.0f) {
      wsum = fpu_add(wsum, w);
      ++n;
    }
  }
  if (n > 0) {
    f32 avg = fpu_div(wsum, fpu_cvt_s(n));
    c.vf[1] = {};
    for (s32 i = 0; i < count; ++i) {
      f32 w = mem_loadf(slot4(set, PCS_TARGET_WEIGHT, i));
      f32 k = fpu_div(w, avg);
      u32 pos = slot16(set, PCS_TARGET_POS, i);
      if (mem_load32(slot4(set, PCS_TARGET_LEAVING, i)) == 0)
        ctrl_copy_qword(pos, mem_load32(slot4(set, PCS_TARGET_OBJ, i)) + GOBJ_POSITION);
      if (ctrl_target_is_kind1(c, set, i) && w > 0.0f) {
        lqc2(c, 2, pos);
        set_x(c, 3, k);
        vmulbc(c, XYZ, 2, 2, 3, BX);
        vadd(c, XYZ, 1, 1, 2);
      }
    }
    ctrl_copy_qword(set + PCS_PREV_FOCUS, set + PCS_FOCUS);
    set_x(c, 3, fpu_div(1.0f, fpu_cvt_s(n)));
    vmulbc(c, XYZ, 1, 1, 3, BX);
    sqc2(c, 1, set + PCS_FOCUS);
    // A removal moves the last slot into i, which is then examined again.
    for (s32 i = 0; i < s32(mem_load32(set + PCS_TARGET_COUNT)) && i < s32(PCS_TARGET_SLOTS);) {
      if (mem_load32(slot4(set, PCS_TARGET_LEAVING, i)) == 1 &&
          mem_loadf(slot4(set, PCS_TARGET_WEIGHT, i)) <= 0.0f) {
        ctrl_target_remove_at(c, set, i);
        continue;
      }
      ++i;
    }
  }
  if (mem_load8(set + PCS_SLOWMO_ACTIVE) != 0) {
    u32 subject = mem_load32(set + PCS_SLOWMO_SUBJECT);
    if (subject == 0) return;
    if (!obj_is_kind_of(c, subject, CTRL_LARGE_OBJECT_CLASS))
      ctrl_copy_qword(set + PCS_FOCUS, subject + GOBJ_POSITION);
    else
      head_point(c, set + PCS_FOCUS, subject);
    return;
  }
  bool raised = mem_load8(set + PCS_FOCUS_RAISED) != 0;
  if (!raised && mem_load8(set + PCS_FOCUS_LOWERED) == 0) return;
  // Without player 0 the lowered focus has no head to follow: the focus stays as computed.
  u32 player0 = registry_object_by_key(c, 0);
  if (player0 == 0) return;
  head_point(c, set + PCS_FOCUS, player0);
  const u32 z = set + PCS_FOCUS + 8;
  mem_storef(z, fpu_add(mem_loadf(z), raised ? RAISED_LIFT : LOWERED_LIFT));
}
GUEST_FUNCTION(ctrl_update_focus, 0x14cf20)

// Freezes the view while two or more targets are tracked and the controller reports that it
// cannot back off; blends back to the live view over two time units after the report ends.
u32 ctrl_apply_hold(GuestContext& c, u32 set, u32 eye, u32 look_at, f32 step) {
  if (s32(mem_load32(set + PCS_TARGET_COUNT)) < 2) return 0;
  u8 flags = mem_load8(set + PCS_FLAGS);
  const u32 hold_eye = set + PCS_HOLD_EYE, hold_look = set + PCS_HOLD_LOOK_AT;
  if (s32(mem_load32(set + PCS_AT_MAX_BACKOFF)) == 1) {
    if (!(flags & PCSF_HOLD_LATCHED)) {
      f32 t = mem_loadf(set + PCS_HOLD_TIME);
      if (t < HOLD_BLEND) {
        f32 k = hold_ease(c, t);
        lerp_vec(c, hold_eye, hold_eye, eye, k);
        lerp_vec(c, hold_look, hold_look, look_at, k);
        mem_storef(set + PCS_HOLD_TIME, HOLD_BLEND);
      } else {
        ctrl_copy_qword(hold_eye, eye);
        ctrl_copy_qword(hold_look, look_at);
      }
      mem_store8(set + PCS_FLAGS, u8(mem_load8(set + PCS_FLAGS) | PCSF_HOLD_LATCHED));
    }
    ctrl_copy_qword(eye, hold_eye);
    ctrl_copy_qword(look_at, hold_look);
    return 1;
  }
  if (flags & PCSF_HOLD_LATCHED) {
    mem_store8(set + PCS_FLAGS, u8(flags & ~PCSF_HOLD_LATCHED));
    mem_storef(set + PCS_HOLD_TIME, 0.0f);
  }
  f32 t = mem_loadf(set + PCS_HOLD_TIME);
  if (!(t < HOLD_BLEND)) return 0;
  f32 k = hold_ease(c, t);
  lerp_vec(c, eye, hold_eye, eye, k);
  lerp_vec(c, look_at, hold_look, look_at, k);
  mem_storef(set + PCS_HOLD_TIME, fpu_add(t, step));
  return 1;
}
GUEST_FUNCTION(ctrl_apply_hold, 0x14cc80)

// Target table.

void ctrl_target_add(GuestContext& c, u32 set, u32 object, u32 offset, u32 kind, f32 radius_h,
                     f32 radius_v) {
  if (set == 0) return;  // no director: the heap had no room for it
  if (find_target(set, object) >= 0) return;
  s32 i = s32(mem_load32(set + PCS_TARGET_COUNT));
  if (i >= s32(PCS_TARGET_SLOTS)) {
    log_printf(c, CTRL_TARGET_FULL_FORMAT, PCS_TARGET_SLOTS);
    return;
  }
  if (i < 0) return;  // a damaged count; no slot to fill
  mem_store32(slot4(set, PCS_TARGET_OBJ, i), object);
  mem_storef(slot4(set, PCS_TARGET_RADIUS_H, i), radius_h);
  mem_storef(slot4(set, PCS_TARGET_RADIUS_V, i), radius_v);
  mem_storef(slot4(set, PCS_TARGET_WEIGHT, i), i == 0 ? 1.0f : 0.0f);
  // With a pinned primary a new entry does not fade in.
  bool pinned = s32(mem_load32(set + PCS_PRIMARY_INDEX)) != -1;
  mem_storef(slot4(set, PCS_TARGET_RATE, i), pinned ? -1.0f : 1.0f);
  ctrl_copy_qword(slot16(set, PCS_TARGET_OFFSET, i), offset);
  ctrl_copy_qword(slot16(set, PCS_TARGET_POS, i), object + GOBJ_POSITION);
  mem_store32(slot4(set, PCS_TARGET_LEAVING, i), 0);
  mem_store32(slot4(set, PCS_TARGET_KIND, i), kind);
  mem_store32(set + PCS_TARGET_COUNT, u32(i + 1));
}
GUEST_FUNCTION(ctrl_target_add, 0x14c020)

void ctrl_target_set_primary(GuestContext& c, u32 set, u32 object) {
  if (set == 0) return;  // no director: the heap had no room for it
  s32 found = find_target(set, object);
  if (found < 0) {
    mem_store32(set + PCS_PRIMARY_INDEX, 0xffffffffu);
    log_printf(c, CTRL_PRIMARY_MISSING_FORMAT, object);
    return;
  }
  mem_store32(set + PCS_PRIMARY_INDEX, u32(found));
  for (s32 j = 0; j < s32(mem_load32(set + PCS_TARGET_COUNT)) && j < s32(PCS_TARGET_SLOTS); ++j)
    if (j != found && mem_load32(slot4(set, PCS_TARGET_LEAVING, j)) == 0)
      mem_storef(slot4(set, PCS_TARGET_RATE, j), -1.0f);
}
GUEST_FUNCTION(ctrl_target_set_primary, 0x14c170)

// The entry keeps its weight and position and fades out; primary_index stays until removal.
void ctrl_target_release(GuestContext&, u32 set, u32 object) {
  if (set == 0) return;  // no director: the heap had no room for it
  s32 i = find_target(set, object);
  if (i < 0) return;
  mem_store32(slot4(set, PCS_TARGET_OBJ, i), 0);
  mem_storef(slot4(set, PCS_TARGET_RATE, i), -1.0f);
  mem_store32(slot4(set, PCS_TARGET_LEAVING, i), 1);
  mem_storef(slot4(set, PCS_TARGET_RADIUS_H, i), -1.0f);
  if (s32(mem_load32(set + PCS_PRIMARY_INDEX)) == i) fade_in_active(set);
}
GUEST_FUNCTION(ctrl_target_release, 0x14c220)

s32 ctrl_target_kind_of(GuestContext&, u32 set, u32 object) {
  s32 i = find_target(set, object);
  return i < 0 ? -1 : s32(mem_load32(slot4(set, PCS_TARGET_KIND, i)));
}
GUEST_FUNCTION(ctrl_target_kind_of, 0x14c2d0)

// The last used slot moves into the freed one.
void ctrl_target_remove_at(GuestContext&, u32 set, s32 s) {
  s32 last = s32(mem_load32(set + PCS_TARGET_COUNT)) - 1;
  if (s < 0 || s >= s32(PCS_TARGET_SLOTS) || last >= s32(PCS_TARGET_SLOTS)) return;
  if (s < last) {
    for (u32 f : {PCS_TARGET_OBJ, PCS_TARGET_RADIUS_H, PCS_TARGET_RADIUS_V, PCS_TARGET_WEIGHT,
                  PCS_TARGET_RATE, PCS_TARGET_LEAVING, PCS_TARGET_KIND})
      mem_store32(slot4(set, f, s), mem_load32(slot4(set, f, last)));
    ctrl_copy_qword(slot16(set, PCS_TARGET_OFFSET, s), slot16(set, PCS_TARGET_OFFSET, last));
    ctrl_copy_qword(slot16(set, PCS_TARGET_POS, s), slot16(set, PCS_TARGET_POS, last));
    mem_store32(slot4(set, PCS_TARGET_OBJ, last), 0);
  } else {
    mem_store32(slot4(set, PCS_TARGET_OBJ, s), 0);
  }
  mem_store32(set + PCS_TARGET_COUNT, u32(last));
  s32 primary = s32(mem_load32(set + PCS_PRIMARY_INDEX));
  if (primary == s) {
    mem_store32(set + PCS_PRIMARY_INDEX, 0xffffffffu);
    fade_in_active(set);
  } else if (primary == last && s < last) {
    mem_store32(set + PCS_PRIMARY_INDEX, u32(s));
  }
}
GUEST_FUNCTION(ctrl_target_remove_at, 0x14c320)

}  // namespace guest
