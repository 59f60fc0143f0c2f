// A segment, swept by a radius, against the per-bone hit boxes of a model object: each box is
// built as six planes in its bone's frame, the segment is carried into that frame by the bone's
// second matrix, and the nearest entering hit wins (an equal parameter keeps the lower index).
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"

namespace guest {
namespace bone_hit_detail {

constexpr f32 HV_NO_ENTRY = -100000.0f, HV_PARALLEL = 0.005f;

// (a.x*b.x + a.y*b.y) + a.z*b.z in single precision.
inline f32 dot3(const f32* a, const f32* b) {
  return fpu_add(fpu_add(fpu_mul(a[0], b[0]), fpu_mul(a[1], b[1])), fpu_mul(a[2], b[2]));
}
inline void load3(f32* out, u32 at) {
  for (u32 i = 0; i < 3; ++i) out[i] = mem_loadf(at + 4 * i);
}

}  // namespace bone_hit_detail

u32 hit_volume_segment_test(GuestContext&, u32 start, u32 offset, u32 planes, u32 out_face,
                            u32 out_t, f32 radius) {
  using namespace bone_hit_detail;
  f32 s0[3], o[3];
  load3(s0, start);
  load3(o, offset);
  const f32 length = fpu_sqrt(dot3(o, o));
  if (length == 0.0f) return 0;
  const f32 inv = fpu_div(1.0f, length);
  const f32 u[3] = {fpu_mul(o[0], inv), fpu_mul(o[1], inv), fpu_mul(o[2], inv)};
  f32 t_in = HV_NO_ENTRY, t_out = length;
  for (u32 i = 0; i < 6; ++i) {
    f32 n[3];
    load3(n, planes + BOX_NORMALS + 16 * i);
    const f32 d = mem_loadf(planes + BOX_OFFSETS + 4 * i);
    const f32 s = fpu_add(fpu_sub(d, radius), dot3(n, s0));
    const f32 den = dot3(n, u);
    if (std::fabs(den) <= HV_PARALLEL) {
      if (s > 0.0f) return 0;  // outside this face and never crossing it
    } else {
      const f32 t = fpu_div(-s, den);
      if (den < 0.0f) {
        if (t > t_in) {
          t_in = t;
          alignas(16) u8 q[16];
          mem_load128(q, planes + BOX_NORMALS + 16 * i);
          mem_store128(out_face & ~15u, q);
        }
      } else {
        if (t < 0.0f) return 0;  // leaves before it starts
        if (t < t_out) t_out = t;
      }
    }
    if (t_in > t_out) return 0;
  }
  if (std::fabs(t_in) > std::fabs(t_out)) return 0;
  mem_storef(out_t, fpu_div(t_in, length));
  return 1;
}

s32 model_obj_segment_hit(GuestContext& c, u32 obj, u32 start, u32 offset, u32 out_face,
                          u32 best_t, u32 radius) {
  using namespace bone_hit_detail;
  using namespace vu0;
  GuestFrame frame(c, BOX_BYTES + 80);
  const u32 planes = frame.at(0), local_start = frame.at(BOX_BYTES),
            local_offset = frame.at(BOX_BYTES + 16), face = frame.at(BOX_BYTES + 32),
            t_at = frame.at(BOX_BYTES + 48), count_at = frame.at(BOX_BYTES + 52);
  // Without an instance, or without the socket records that place the volumes (the heap had no
  // room for them), there is nothing to hit.
  const u32 inst = mem_load32(obj + MO_INSTANCE);
  if (inst == 0 || mem_load32(inst + MINST_SOCKETS) == 0) return -1;
  const u32 resource = mem_load32(inst + MINST_RESOURCE);
  const u32 records = anim_res_records172(c, resource, count_at);
  if (records == 0) return -1;
  const u32 count = mem_load16(count_at);
  s32 result = -1;
  for (u32 i = 0; i < count; ++i, guest_back_edge(c, 0x234f40)) {
    const u32 m = model_obj_bone_second_matrix(c, obj, i);
    const u32 record = records + HITVOL_BYTES * i;
    bound_from_corners(c, planes, record + HITVOL_CORNERS, record + HITVOL_NORMALS);
    // Row-vector form: start' = x r0 + y r1 + z r2 + r3; the offset without the translation.
    for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, (m & ~15u) + 16 * r);
    lqc2(c, 5, start & ~15u);
    lqc2(c, 6, offset & ~15u);
    vmulabc(c, XYZW, 1, 5, BX);
    vmaddabc(c, XYZW, 2, 5, BY);
    vmaddabc(c, XYZW, 3, 5, BZ);
    vmaddbc(c, XYZW, 7, 4, 0, BW);
    vmulabc(c, XYZW, 1, 6, BX);
    vmaddabc(c, XYZW, 2, 6, BY);
    vmaddbc(c, XYZW, 8, 3, 6, BZ);
    sqc2(c, 7, local_start);
    sqc2(c, 8, local_offset);
    const f32 r = mem_loadf(radius);
    if (hit_volume_segment_test(c, local_start, local_offset, planes, face, t_at, r) == 0)
      continue;
    const f32 t = mem_loadf(t_at);
    if (!(t < mem_loadf(best_t))) continue;
    mem_storef(best_t, t);
    alignas(16) u8 q[16];
    mem_load128(q, face);
    mem_store128(out_face & ~15u, q);
    result = s32(i);
  }
  return result;
}
GUEST_FUNCTION(model_obj_segment_hit, 0x234f40)

}  // namespace guest
