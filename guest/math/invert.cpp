// Perspective projection, the inverse of a rigid transform, the general inverse by Gauss-Jordan
// elimination with full pivoting, and the look-at view matrix.
#include <cmath>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"

namespace guest {

using namespace vu0;

void mat4_perspective(GuestContext& c, u32 m, f32 fov, f32 hdiv, f32 vfac, f32 near, f32 far) {
  f32 half = fpu_div(fov, 2.0f);
  f32 k = fpu_div(1.0f, tanf(c, half));
  // After the divide by w, which receives the incoming z, near maps to depth 0 and far to 1. With
  // near = 1 and far = 101, f is 1.01, and z = 101 gives (101 - 1) * 1.01 = 101 over w = 101.
  f32 f = fpu_div(far, fpu_sub(far, near));
  mat4_identity(c, m);
  mem_storef(m + 0, fpu_div(k, hdiv));
  mem_storef(m + 20, fpu_mul(vfac, k));
  mem_storef(m + 40, f);
  mem_storef(m + 44, 1.0f);
  mem_storef(m + 56, fpu_mul(near, fpu_neg(f)));
  mem_storef(m + 60, 0.0f);
}
GUEST_FUNCTION(mat4_perspective, 0x1b62b0)

void mat4_invert_rigid(GuestContext& c, u32 m) {
  // Holds only for orthonormal rows, whose transpose is their inverse. The new translation is -t
  // dotted with each row: rows (0,1,0), (-1,0,0), (0,0,1) with t = (5,2,0) give (-2,5,0).
  for (u32 r = 4; r-- > 0;) lqc2(c, 1 + r, m + 16 * r);
  vsub(c, XYZ, 5, 0, 4);   // n = -t
  vmul(c, XYZ, 6, 5, 1);   // p0
  vmul(c, XYZ, 7, 5, 2);   // p1
  // Must come last of the three, since it overwrites n.
  vmul(c, XYZ, 5, 5, 3);   // p2
  vaddbc(c, X, 6, 6, 6, BY);  // (p0.x + p0.y) + p0.z
  vaddbc(c, X, 6, 6, 6, BZ);
  vaddbc(c, Y, 7, 7, 7, BX);  // (p1.y + p1.x) + p1.z
  vaddbc(c, Y, 7, 7, 7, BZ);
  vaddbc(c, Z, 5, 5, 5, BX);  // (p2.z + p2.x) + p2.y
  vaddbc(c, Z, 5, 5, 5, BY);
  // 3x3 transpose by lane interleaves against zero; the w lanes become 0.
  Reg128 rows[4];
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 4; ++k) rows[i].w[k] = k < 3 ? c.vf[1 + k].w[i] : 0;
  rows[3].w[0] = c.vf[6].w[0];
  rows[3].w[1] = c.vf[7].w[1];
  rows[3].w[2] = c.vf[5].w[2];
  rows[3].w[3] = f32_bits(1.0f);
  for (u32 i = 0; i < 4; ++i) mem_store128((m + 16 * i) & ~15u, &rows[i]);
}
GUEST_FUNCTION(mat4_invert_rigid, 0x1b6390)

void mat4_invert(GuestContext&, u32 m) {
  f32 w[4][4];
  for (u32 i = 0; i < 16; ++i) w[i / 4][i % 4] = mem_loadf(m + 4 * i);
  int used[4] = {0, 0, 0, 0}, prow[4], pcol[4];
  for (int i = 0; i < 4; ++i) {
    // The largest entry among the unused rows and columns becomes the pivot, which limits rounding
    // error; on a tie the later one wins.
    f32 best = 0.0f;
    int r = 0, col = 0;
    for (int j = 0; j < 4; ++j) {
      if (used[j] == 1) continue;
      for (int k = 0; k < 4; ++k) {
        if (used[k] != 0) continue;
        if (std::fabs(w[j][k]) >= best) best = std::fabs(w[j][k]), r = j, col = k;
      }
    }
    used[col] += 1;
    if (r != col)
      for (int l = 0; l < 4; ++l) std::swap(w[r][l], w[col][l]);
    prow[i] = r;
    pcol[i] = col;
    f32 inv = fpu_div(1.0f, w[col][col]);
    // Putting 1 here before scaling lets the inverse build up in the same array: a pivot of 4 ends
    // as 0.25.
    w[col][col] = 1.0f;
    for (int l = 0; l < 4; ++l) w[col][l] = fpu_mul(inv, w[col][l]);
    for (int ll = 0; ll < 4; ++ll) {
      if (ll == col) continue;
      f32 f = w[ll][col];
      w[ll][col] = 0.0f;
      for (int l = 0; l < 4; ++l) w[ll][l] = fpu_acc_msub(w[ll][l], f, w[col][l]);
    }
  }
  // Row swaps made during elimination turn into column swaps of the inverse, undone in reverse
  // order.
  for (int l = 3; l >= 0; --l)
    if (prow[l] != pcol[l])
      for (int k = 0; k < 4; ++k) std::swap(w[k][prow[l]], w[k][pcol[l]]);
  for (u32 i = 0; i < 16; ++i) mem_storef(m + 4 * i, w[i / 4][i % 4]);
}
GUEST_FUNCTION(mat4_invert, 0x1b6420)

void mat4_look_at(GuestContext& c, u32 m, u32 eye, u32 target, u32 up) {
  // The axes become the columns x = side, y = forward, z = third. Eye (0,-10,0), target at the
  // origin and up (0,0,1) give an identity rotation and translation (0,10,0), so the target lies
  // 10 along y. up must not be parallel to the view direction.
  lqc2(c, 1, up);
  normalize_xyz(c, 1, 3);
  lqc2(c, 4, eye);
  lqc2(c, 5, target);
  vsub(c, XYZ, 5, 5, 4);
  normalize_xyz(c, 5, 3);  // forward
  cross(c, 6, 5, 1);       // side = forward x up
  normalize_xyz(c, 6, 3);
  cross(c, 4, 6, 5);       // third = side x forward
  normalize_xyz(c, 4, 3);
  const u32 axes[3] = {6, 5, 4};
  for (u32 r = 0; r < 3; ++r) {
    for (u32 k = 0; k < 3; ++k) mem_storef(m + 16 * r + 4 * k, c.vf[axes[k]].f[r]);
    mem_storef(m + 16 * r + 12, 0.0f);
  }
  for (u32 k = 0; k < 3; ++k) {
    // vf4 now holds the third axis, so the eye is read again from memory, after rows of m were
    // written; the two must not overlap.
    f32 ex = mem_loadf(eye), ey = mem_loadf(eye + 4), ez = mem_loadf(eye + 8);
    const Reg128& a = c.vf[axes[k]];
    f32 dot = fpu_add(fpu_add(fpu_mul(ex, a.f[0]), fpu_mul(ey, a.f[1])), fpu_mul(ez, a.f[2]));
    mem_storef(m + 48 + 4 * k, fpu_neg(dot));
  }
  mem_storef(m + 60, 1.0f);
}
GUEST_FUNCTION(mat4_look_at, 0x1b67b0)

}  // namespace guest
