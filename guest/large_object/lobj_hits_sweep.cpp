// The weapon sweep: the blade's samples between the weapon's previous and current matrices tested
// against the struck model's parts, the middle hit taken; and the effect made at a hit part,
// turned along the hit and hung on that part so that it follows the model.
#include "guest/large_object/lobj_hits.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"

namespace guest {
namespace {

using namespace coll_vec;

// Samples one sweep tests at most: far above the few a blade reports, and it bounds the host's
// work and the hits kept for one message.
constexpr u32 SWEEP_SAMPLE_LIMIT = 256;
constexpr f32 SWEEP_STILL = 0.01f;

struct SweepHit {
  s32 part;
  V3 point;
};

}  // namespace

s32 lobj_sweep_parts(GuestContext& c, u32 o, u32 matrix, u32 previous, u32 far_end, u32 near_end, s32 samples,
                     u32 point_out) {
  const u32 model = mem_load32(o + LO_MODEL);
  // A missing model has no parts to test.
  if (model == 0 || mo_vcall<u32>(c, model, LO_MODEL_SLOT_BUSY) != 0) return -1;
  u32 n = samples > 0 ? u32(samples) : 0;
  if (n > SWEEP_SAMPLE_LIMIT) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[lobj] weapon sweep of %u samples cut to %u\n", n, SWEEP_SAMPLE_LIMIT);
    n = SWEEP_SAMPLE_LIMIT;
  }
  SweepHit hits[SWEEP_SAMPLE_LIMIT];
  u32 k = 0;
  GuestFrame frame(c, 64);
  const u32 start = frame.at(0), delta = frame.at(16), face = frame.at(32), t_at = frame.at(48), radius = frame.at(52);
  const V3 near_p = load(near_end), far_p = load(far_end);
  const f32 last = fpu_cvt_s(samples - 1);
  for (u32 i = 0; i < n; ++i, guest_back_edge(c, 0x16ed50)) {
    const f32 t = fpu_div(fpu_cvt_s(s32(i)), last);
    const V3 p = add(scale(near_p, fpu_sub(1.0f, t)), scale(far_p, t));
    const V3 p1 = transform(p, matrix), p2 = transform(p, previous);
    const V3 d = sub(p1, p2);
    if (length(d) < SWEEP_STILL) continue;
    store4(start, p2, 0.0f);
    store4(delta, d, 0.0f);
    mem_storef(t_at, 1.0f);
    mem_storef(radius, 0.0f);
    const s32 part = model_obj_segment_hit(c, model, start, delta, face, t_at, radius);
    if (part == -1) continue;
    hits[k++] = {part, add(p2, scale(d, mem_loadf(t_at)))};
  }
  if (k == 0) return -1;
  const SweepHit& middle = hits[k >> 1];
  store4(point_out, middle.point, mem_loadf(point_out + 12));
  return middle.part;
}
GUEST_FUNCTION(lobj_sweep_parts, 0x16ed50)

void lobj_part_hit_effect(GuestContext& c, u32 o, s32 effect, s32 part, u32 direction) {
  if (part == -1 || effect == 0) return;
  const u32 model = mem_load32(o + LO_MODEL);
  GuestFrame frame(c, 128);
  const u32 m = frame.at(0), axes = frame.at(64), euler = frame.at(112);
  const V3 dir = load(direction);
  const V3 r0 = unit(cross(dir, {0.0f, 0.0f, 1.0f})), r1 = unit(dir);
  store4(axes, r0, 0.0f);
  store4(axes + 16, r1, 0.0f);
  store4(axes + 32, cross(r0, r1), 0.0f);
  mat4_identity(c, m);
  mat4_set_axes(c, m, axes, axes + 16, axes + 32);
  mat4_to_euler(c, euler, m);
  const u32 position = model_obj_bone_state(c, model, u32(part)) + 48;
  const s32 h = handle_create(c, effect, position, euler, mem_load32(o + LO_WORLD_ITEM), 0, -1.0f);
  const u32 obj = handle_get_object(c, h);
  if (obj == 0) return;
  mat3_mul_inplace(c, m, model_obj_bone_second_matrix(c, model, u32(part)));
  obj_ensure_helpers(c, obj);
  obj_ensure_helpers(c, o);
  const u32 placer = mem_load32(mem_load32(obj + LO_HELPER_B) + LO_HELPER_OBJECT);
  const u32 anchor = mem_load32(mem_load32(o + LO_HELPER_B) + LO_HELPER_OBJECT);
  const s32 w = model_obj_anim_rec_word(c, model, part);
  cxx_vcall<void>(c, placer, LO_PLACER_SLOT_HANG, anchor, u32(w));
  cxx_vcall<void>(c, placer, LO_PLACER_SLOT_LOCAL, m);
}
GUEST_FUNCTION(lobj_part_hit_effect, 0x16e0a0)

}  // namespace guest
