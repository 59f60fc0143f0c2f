// The force on a soft-body point before its step: the weighted mean of gravity, the anchor
// spring that holds the point in its direction from the chain's base (in the record's frame),
// the bend term along the preceding segment and this frame's push.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/pooled_records/softbody.h"

namespace guest {
namespace point_force_detail {

using namespace vu0;

// vf[out].xyz = vf[v] as a point (w = 1) through the matrix at m; uses vf20..23.
void to_point(GuestContext& c, u32 out, u32 v, u32 m) {
  lqc2(c, 20, m);
  lqc2(c, 21, m + 16);
  lqc2(c, 22, m + 32);
  lqc2(c, 23, m + 48);
  vmulabc(c, XYZ, 20, v, BX);
  vmaddabc(c, XYZ, 21, v, BY);
  vmaddabc(c, XYZ, 22, v, BZ);
  vmaddbc(c, XYZ, out, 23, 0, BW);
}

// The spring's gain k x m x (1 / (dt x dt)), or 0 with no time step.
f32 spring_gain(u32 point, f32 dt) {
  const f32 dt2 = fpu_mul(dt, dt);
  if (!(dt2 > 0.0f)) return 0.0f;
  return fpu_mul(fpu_mul(mem_loadf(point + SPT_RESPONSE), mem_loadf(point + SPT_MASS)), fpu_div(1.0f, dt2));
}

}  // namespace point_force_detail

using namespace point_force_detail;

// Terms are held in vf24..27 with their weights; vf28 accumulates the result.
void softpt_force(GuestContext& c, u32 out, u32 point, f32 dt) {
  const u32 rec = rec_handle_resolve(c, s32(mem_load32(point + SPT_OWNER)));
  const f32 g = mem_loadf(rec + PREC_GRAVITY), m = mem_loadf(point + SPT_MASS);
  const f32 s = mem_loadf(point + SPT_SPRING);
  struct Term {
    u32 reg;
    f32 weight;
  };
  Term terms[4];
  int n = 0;
  c.vf[24].f[0] = 0.0f, c.vf[24].f[1] = 0.0f, c.vf[24].f[2] = -fpu_mul(g, m), c.vf[24].f[3] = 0.0f;
  terms[n++] = {24, fpu_div(g, SOFT_GRAVITY_WEIGHT_DIV)};

  if (const u32 a = mem_load32(point + SPT_ANCHOR)) {
    GuestFrame frame(c, 64);
    const u32 minv = frame.at(0);
    for (u32 k = 0; k < 64; k += 4) mem_store32(minv + k, mem_load32(rec + PREC_TRANSFORM + k));
    mat4_invert_rigid(c, minv);
    lqc2(c, 1, mem_load32(a + SANC_POINT) + SPT_POSITION);
    to_point(c, 2, 1, minv);  // P
    lqc2(c, 1, mem_load32(a + SANC_BASE) + SPT_POSITION);
    to_point(c, 3, 1, minv);  // Q
    vsub(c, XYZ, 4, 2, 3);
    set_x(c, 5, length(c, 6, 4));
    lqc2(c, 6, a + SANC_DIR);
    vmulbc(c, XYZ, 6, 6, 5, BX);
    vadd(c, XYZ, 6, 3, 6);    // T = Q + dir x d
    vsub(c, XYZ, 6, 6, 2);    // T - P
    set_x(c, 5, spring_gain(point, dt));
    vmulbc(c, XYZ, 6, 6, 5, BX);
    const u32 t = rec + PREC_TRANSFORM;
    lqc2(c, 20, t);
    lqc2(c, 21, t + 16);
    lqc2(c, 22, t + 32);
    vmulabc(c, XYZ, 20, 6, BX);
    vmaddabc(c, XYZ, 21, 6, BY);
    vmaddbc(c, XYZ, 7, 22, 6, BZ);
    set_x(c, 5, s);
    vsub(c, XYZW, 25, 0, 0);
    vmulbc(c, XYZ, 25, 7, 5, BX);
    terms[n++] = {25, 1.0f};
  }

  if (const u32 b = mem_load32(point + SPT_BEND)) {
    lqc2(c, 1, mem_load32(b + SBEND_P0) + SPT_POSITION);
    lqc2(c, 2, mem_load32(b + SBEND_P1) + SPT_POSITION);
    lqc2(c, 3, mem_load32(b + SBEND_P2) + SPT_POSITION);
    vsub(c, XYZ, 4, 3, 2);
    const f32 d = length(c, 5, 4);
    vsub(c, XYZ, 4, 2, 1);
    set_x(c, 5, fpu_div(1.0f, length(c, 6, 4)));
    vmulbc(c, XYZ, 4, 4, 5, BX);  // u
    set_x(c, 5, d);
    vmulbc(c, XYZ, 4, 4, 5, BX);
    vadd(c, XYZ, 6, 2, 4);        // T = P1 + u x d
    vsub(c, XYZ, 6, 6, 2);        // T - P1
    set_x(c, 5, spring_gain(point, dt));
    vmulbc(c, XYZ, 6, 6, 5, BX);
    set_x(c, 5, s);
    vsub(c, XYZW, 26, 0, 0);
    vmulbc(c, XYZ, 26, 6, 5, BX);
    terms[n++] = {26, 1.0f};
  }

  if (const u32 p = mem_load32(point + SPT_PUSH)) {
    lqc2(c, 27, p + SPUSH_FORCE);
    terms[n++] = {27, s};
    mem_store32(point + SPT_PUSH, 0);
  }

  f32 total = 0.0f;
  for (int i = 0; i < n; ++i) total = fpu_add(total, terms[i].weight);
  const f32 inv = fpu_div(1.0f, total);
  vsub(c, XYZW, 28, 0, 0);
  for (int i = 0; i < n; ++i) {
    set_x(c, 5, fpu_mul(terms[i].weight, inv));
    vmulbc(c, XYZ, 6, terms[i].reg, 5, BX);
    vadd(c, XYZ, 28, 28, 6);
  }
  sqc2(c, 28, out);
}
GUEST_FUNCTION(softpt_force, 0x2430a0)

}  // namespace guest
