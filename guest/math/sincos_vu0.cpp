// Sine and cosine from one branch-free VU0 evaluation over the coefficients in the game's data
// (SINCOS_TABLE), and the rotations built from them.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"

namespace guest {

using namespace vu0;

namespace sincos_detail {

constexpr u32 SINCOS_TABLE = 0x3732f0;  // four quadwords T0..T3

}  // namespace sincos_detail

void math_cossin_vu0(GuestContext& c, u32 table, f32 a) {
  for (u32 i = 0; i < 4; ++i) lqc2(c, 1 + i, table + 16 * i);
  constexpr u32 T0 = 1, T1 = 2, T2 = 3, T3 = 4, ONE = 5, U = 6, G = 7, G2 = 8, G4 = 9, G8 = 10,
                TMP = 11, OUT = 12;
  reg_set_u32(c, R_T0, f32_bits(a));
  vu0_qmtc2(c, U, R_T0);
  vmaxbc(c, XYZW, ONE, 0, 0, BW);         // (1, 1, 1, 1)
  vmulabc(c, XYZW, ONE, U, BX);           // ACC = a in every lane
  vmsubbc(c, Y, U, ONE, T1, BY);          // (a, a - T1.y)
  vabs(c, X | Y, U, U);
  vmulabc(c, X | Y, U, T1, BZ);           // ACC = u * T1.z
  vmsubabc(c, X | Y, T2, T1, BW);         // - T2 * T1.w
  vmaddabc(c, X | Y, T2, T1, BW);         // + T2 * T1.w
  vmsubabc(c, X | Y, U, T1, BZ);          // - u * T1.z
  vmsubbc(c, X | Y, G, T3, T1, BW);       // e = ACC - T3 * T1.w
  vabs(c, X | Y, G, G);
  vsub(c, X | Y, G, G, T3);               // g = |e| - T3
  vmul(c, X | Y, G2, G, G);
  vmul(c, X | Y, G4, G2, G2);
  vmul(c, X | Y, G8, G4, G4);
  vmulbc(c, X | Y, TMP, G, T0, BY);       // (g T0.y) g2
  vmula(c, X | Y, TMP, G2);
  vmulbc(c, X | Y, TMP, G, T0, BZ);       // + (g T0.z) g4
  vmadda(c, X | Y, TMP, G4);
  vmulbc(c, X | Y, TMP, G, T0, BW);       // + ((g T0.w) g2) g4
  vmul(c, X | Y, TMP, TMP, G2);
  vmadda(c, X | Y, TMP, G4);
  vmaddabc(c, X | Y, G, T0, BX);          // + g T0.x
  vmulbc(c, X | Y, TMP, G, T1, BX);       // + (g T1.x) g8
  vmadd(c, X | Y, OUT, TMP, G8);
}

namespace sincos_detail {

inline void rotate_vu0(GuestContext& c, u32 m, int axis, f32 angle) {
  math_cossin_vu0(c, SINCOS_TABLE, angle);
  f32 r[3][4];
  unit_axis_rows(axis, c.vf[12].f[1], c.vf[12].f[0], r);
  mat4_apply_rotation(c, m, r);
}

}  // namespace sincos_detail

using namespace sincos_detail;

void mat4_rotate_x_vu0(GuestContext& c, u32 m, f32 angle) { rotate_vu0(c, m, 0, angle); }
GUEST_FUNCTION(mat4_rotate_x_vu0, 0x1b4800)

void mat4_rotate_y_vu0(GuestContext& c, u32 m, f32 angle) { rotate_vu0(c, m, 1, angle); }
GUEST_FUNCTION(mat4_rotate_y_vu0, 0x1b4990)

void mat4_rotate_z_vu0(GuestContext& c, u32 m, f32 angle) { rotate_vu0(c, m, 2, angle); }
GUEST_FUNCTION(mat4_rotate_z_vu0, 0x1b4b10)

void mat4_from_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  f32 cs[3][2];
  const f32 angles[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    math_cossin_vu0(c, SINCOS_TABLE, angles[i]);
    cs[i][0] = c.vf[12].f[0];
    cs[i][1] = c.vf[12].f[1];
  }
  f32 r[3][4];
  euler_rows(cs[0][1], cs[0][0], cs[1][1], cs[1][0], cs[2][1], cs[2][0], r);
  for (u32 i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k) c.vf[1 + i].f[k] = r[i][k];
    sqc2(c, 1 + i, m + 16 * i);
  }
  sqc2(c, 0, m + 48);
}
GUEST_FUNCTION(mat4_from_euler, 0x1b4ca0)

}  // namespace guest
