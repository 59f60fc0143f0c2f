// The operations that move a kind object between states from outside its update: finishing,
// fixing it to another object and letting it go again, and the off-screen test that ends
// objects out of view for too long.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/geometry.h"
#include "guest/platform/cxx.h"
#include "guest/script_types_1/script_types_1.h"

namespace guest {

void kobj_finish(GuestContext&, u32 o) { mem_store32(o + KOB_STATE, KOB_STATE_FINISH); }

s32 kobj_visible_check(GuestContext& c, u32 o, f32 dt) {
  const u32 camera = objslot_get(c, 0);  // without a director nothing is in view
  if (camera != 0 &&
      view_test_sphere(c, camera + KOB_CAMERA_FRUSTUM, o + KOB_MATRIX + 48, KOB_VIEW_RADIUS) != 0) {
    mem_storef(o + KOB_GRACE, KOB_GRACE_START);
    return 1;
  }
  const f32 left = fpu_sub(mem_loadf(o + KOB_GRACE), dt);
  mem_storef(o + KOB_GRACE, left);
  return left <= 0.0f ? 0 : 1;
}

void kobj_attach_to(GuestContext& c, u32 o, u32 other, u32 word, u32 matrix) {
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_FIX_TO, KOB_VTABLE), o, other, word, matrix);
  if (const u32 mid = mem_load32(o + KOB_HELPER_MID)) cxx_vcall<void>(c, mid, KOB_HELPER_SLOT_LOCAL, matrix);
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_IMPACT, KOB_VTABLE), o, other);
  mem_store32(o + KOB_STATE, KOB_STATE_ATTACHED);
  mem_store8(o + KOB_FINISHED, 0);
  kobj_effect_release(c, o, 1);
}
// The built tables copy their parent's words here: a word bound on the game's tables is theirs.
GUEST_SLOT(kobj_attach_to, KOB_VTABLE_ADDRESS, KOB_STICK_OP);
GUEST_SLOT(kobj_attach_to, KOB0_VTABLE_ADDRESS, KOB_STICK_OP);
GUEST_SLOT(kobj_attach_to, KOB3_VTABLE_ADDRESS, KOB_STICK_OP);

void kobj_release_attached(GuestContext& c, u32 o) {
  if (mem_load32(o + KOB_STATE) != KOB_STATE_ATTACHED) return;
  ps2_invoke<void>(c, cxx_vslot(o, KOB_SLOT_DETACH, KOB_VTABLE), o, 0u);
  mem_store32(o + KOB_STATE, KOB_STATE_FINISH);
}
GUEST_SLOT(kobj_release_attached, KOB_VTABLE_ADDRESS, KOB_RELEASE_ATTACHED_OP);
GUEST_SLOT(kobj_release_attached, KOB0_VTABLE_ADDRESS, KOB_RELEASE_ATTACHED_OP);
GUEST_SLOT(kobj_release_attached, KOB3_VTABLE_ADDRESS, KOB_RELEASE_ATTACHED_OP);

}  // namespace guest
