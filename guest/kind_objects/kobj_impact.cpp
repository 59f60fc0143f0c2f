// What a kind object does when it breaks against a surface or is sent back: the pieces burst
// along the reflected motion, the launch sound request, and a copy launched for a new owner.
#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/cxx.h"
#include "guest/sound/sound.h"

namespace guest {

void kobj_break_apart(GuestContext& c, u32 o, u32 normal) {
  const s32 n = s32(mem_load32(o + KOB_ATTACH_COUNT));
  if (n >= 2 && n <= s32(KOB_ATTACH_MAX)) {
    GuestFrame frame(c, 32);
    const u32 r = frame.at(0);
    // d = -unit(motion); r = 2 (n . d) n - d: the motion direction reflected at the surface.
    const u32 m = kobj_motion(c, o, frame.at(16));
    vu0::lqc2(c, 4, m);
    vu0::normalize_xyz(c, 4, 7);
    vu0::vsub(c, vu0::XYZ, 4, 0, 4);
    vu0::lqc2(c, 5, normal);
    const f32 k = fpu_mul(2.0f, vu0::dot(c, 7, 5, 4));
    vu0::set_x(c, 7, k);
    vu0::vmulbc(c, vu0::XYZ, 6, 5, 7, vu0::BX);
    vu0::vsub(c, vu0::XYZ, 6, 6, 4);
    vu0::sqc2(c, 6, r);
    kobj_burst_pieces(c, o, r);
    mem_storef(o + KOB_LIFETIME, fpu_add(mem_loadf(o + KOB_AGE), KOB_BREAK_EXTRA_LIFE));
  }
  kobj_play_launch_sound(c, o);
  mem_store8(o + KOB_BROKEN, 1);
}

void kobj_play_launch_sound(GuestContext& c, u32 o) {
  const u32 def = mem_load32(o + KOB_DEFINITION);
  if (def == 0 || s32(mem_load32(def + KDEF_LAUNCH_A)) <= 0 || s32(mem_load32(def + KDEF_LAUNCH_B)) <= 0)
    return;
  GuestFrame frame(c, KSND_BYTES);
  const u32 request = frame.at(0);
  kobj_sound_request(request, o, KSND_LAUNCH, mem_load32(def + KDEF_IMPACT_BANK), mem_load32(def + KDEF_IMPACT_EVENT));
  sound_play(c, request);
}

u32 kobj_spawn_copy(GuestContext& c, u32 o, u32, u32 new_owner) {
  const u32 target = kobj_get_owner(c, o);
  const u32 copy = kobj_create(c, new_owner, o + KOB_MATRIX, target, mem_load32(o + KOB_DEFINITION),
                               mem_load32(o + KOB_AUX), -1, -1, 0, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f);
  kobj_play_launch_sound(c, o);
  kobj_finish(c, o);
  return copy;
}

}  // namespace guest
