// Rotation, scale and translation of a matrix in place, after it (M = M*T) or before it
// (M = T*M). Sine and cosine come from the inline approximations; the rotation's rows are built
// on the FPU and applied on VU0 as one multiply-accumulate chain per row.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

namespace rotate_detail {

using namespace vu0;

using Row = f32[4];

// The lanes are written straight into the register file with no VU0 instruction, so flags and ACC
// stay as they were. vf must not be 0: the chains here rely on vf0 holding (0, 0, 0, 1).
inline void set_row(GuestContext& c, u32 vf, f32 x, f32 y, f32 z, f32 w) {
  c.vf[vf].f[0] = x, c.vf[vf].f[1] = y, c.vf[vf].f[2] = z, c.vf[vf].f[3] = w;
}

// The three rotation rows (w = 0) into vf1..vf3; the fourth row is vf0.
inline void load_rotation(GuestContext& c, const Row r[3]) {
  for (u32 i = 0; i < 3; ++i) set_row(c, 1 + i, r[i][0], r[i][1], r[i][2], r[i][3]);
}

// M = M * R: every row of M, r3 included, runs through R's rows.
inline void apply_after(GuestContext& c, u32 m, const Row r[3]) {
  load_rotation(c, r);
  for (u32 i = 0; i < 4; ++i) lqc2(c, 5 + i, m + 16 * i);
  // Output and input row can share a register because mat_row gathers in ACC and writes its output
  // only in the last instruction. vf0 as the fourth row passes the old w through: a translation
  // row (5, 0, 0, 1) turned a quarter about z becomes (0, 5, 0, 1).
  for (u32 i = 0; i < 4; ++i) mat_row(c, 5 + i, 1, 2, 3, 0, 5 + i);
  for (u32 i = 0; i < 4; ++i) sqc2(c, 5 + i, m + 16 * i);
}

// M = R * M: each row of R (and (0, 0, 0, 1)) runs through M's rows.
inline void apply_before(GuestContext& c, u32 m, const Row r[3]) {
  load_rotation(c, r);
  for (u32 i = 0; i < 4; ++i) lqc2(c, 4 + i, m + 16 * i);
  // Results go to vf8..vf11 because each output row still needs all four old rows in vf4..vf7. The
  // zero w of each rotation row keeps M's translation row out of the sum.
  for (u32 i = 0; i < 3; ++i) mat_row(c, 8 + i, 4, 5, 6, 7, 1 + i);
  // vf0 picks 0, 0, 0 and 1 of the four rows, so the translation row comes out with its old value.
  mat_row(c, 11, 4, 5, 6, 7, 0);
  for (u32 i = 0; i < 4; ++i) sqc2(c, 8 + i, m + 16 * i);
}

// R(axis, angle) on the FPU, products grouped as the game groups them.
inline void axis_rotation(GuestContext&, u32 axis, f32 angle, Row r[3]) {
  f32 s = math_sin_approx(angle);
  f32 co = math_cos_approx(angle);
  f32 x = mem_loadf(axis), y = mem_loadf(axis + 4), z = mem_loadf(axis + 8);
  f32 t = fpu_sub(1.0f, co);
  f32 tx = fpu_mul(t, x), ty = fpu_mul(t, y), tz = fpu_mul(t, z);
  r[0][0] = fpu_acc_madd(co, tx, x);
  r[0][1] = fpu_add(fpu_mul(s, z), fpu_mul(tx, y));
  r[0][2] = fpu_sub(fpu_mul(tx, z), fpu_mul(s, y));
  r[1][0] = fpu_sub(fpu_mul(tx, y), fpu_mul(s, z));
  r[1][1] = fpu_acc_madd(co, ty, y);
  r[1][2] = fpu_add(fpu_mul(ty, z), fpu_mul(s, x));
  r[2][0] = fpu_add(fpu_mul(s, y), fpu_mul(tx, z));
  r[2][1] = fpu_sub(fpu_mul(ty, z), fpu_mul(s, x));
  r[2][2] = fpu_acc_madd(co, z, tz);
  r[0][3] = r[1][3] = r[2][3] = 0.0f;
}

// The order matters: unit_axis_rows casts a plain int to this type, and the VU0 table forms pass
// 0, 1 and 2 for x, y and z.
enum Axis { AXIS_X, AXIS_Y, AXIS_Z };

// Rows suit row vectors (v * R). For AXIS_Z with s = 1 and co = 0, the first row is (0, 1, 0), so
// +x turns to +y. Only the three enum values fill the rows.
inline void unit_rotation(Axis axis, f32 s, f32 co, Row r[3]) {
  f32 ns = fpu_neg(s);
  switch (axis) {
    case AXIS_X:
      r[0][0] = 1, r[0][1] = 0, r[0][2] = 0;
      r[1][0] = 0, r[1][1] = co, r[1][2] = s;
      r[2][0] = 0, r[2][1] = ns, r[2][2] = co;
      break;
    case AXIS_Y:
      r[0][0] = co, r[0][1] = 0, r[0][2] = ns;
      r[1][0] = 0, r[1][1] = 1, r[1][2] = 0;
      r[2][0] = s, r[2][1] = 0, r[2][2] = co;
      break;
    case AXIS_Z:
      r[0][0] = co, r[0][1] = s, r[0][2] = 0;
      r[1][0] = ns, r[1][1] = co, r[1][2] = 0;
      r[2][0] = 0, r[2][1] = 0, r[2][2] = 1;
      break;
  }
  r[0][3] = r[1][3] = r[2][3] = 0.0f;
}

inline void angle_rotation(Axis axis, f32 angle, Row r[3]) {
  f32 s = math_sin_approx(angle);
  f32 co = math_cos_approx(angle);
  unit_rotation(axis, s, co, r);
}

}  // namespace rotate_detail

using namespace rotate_detail;

// E(x, y, z) = Rx * Ry * Rz from the six sines and cosines.
void euler_rows(f32 sx, f32 cx, f32 sy, f32 cy, f32 sz, f32 cz, f32 r[3][4]) {
  r[0][0] = fpu_mul(cy, cz);
  r[0][1] = fpu_mul(cy, sz);
  r[0][2] = fpu_neg(sy);
  r[1][0] = fpu_sub(fpu_mul(fpu_mul(cz, sx), sy), fpu_mul(sz, cx));
  r[1][1] = fpu_add(fpu_mul(sz, fpu_mul(sx, sy)), fpu_mul(cx, cz));
  r[1][2] = fpu_mul(sx, cy);
  r[2][0] = fpu_add(fpu_mul(fpu_mul(cx, cz), sy), fpu_mul(sx, sz));
  r[2][1] = fpu_sub(fpu_mul(sz, fpu_mul(sy, cx)), fpu_mul(cz, sx));
  r[2][2] = fpu_mul(cx, cy);
  r[0][3] = r[1][3] = r[2][3] = 0.0f;
}

void unit_axis_rows(int axis, f32 s, f32 c, f32 r[3][4]) { unit_rotation(Axis(axis), s, c, r); }

// Applies three rotation rows to a matrix after it / before it (shared with the VU0 table forms).
void mat4_apply_rotation(GuestContext& c, u32 m, const f32 r[3][4]) { apply_after(c, m, r); }
void mat4_apply_rotation_before(GuestContext& c, u32 m, const f32 r[3][4]) { apply_before(c, m, r); }

void mat4_rotate_axis(GuestContext& c, u32 m, u32 axis, f32 angle) {
  Row r[3];
  // The rows are finished before the matrix is written, so the axis may lie inside the matrix
  // itself.
  axis_rotation(c, axis, angle, r);
  // The translation row turns as well, so the object swings about the parent's origin.
  apply_after(c, m, r);
}
GUEST_FUNCTION(mat4_rotate_axis, 0x1b2f00)

void mat4_prerotate_axis(GuestContext& c, u32 m, u32 axis, f32 angle) {
  Row r[3];
  axis_rotation(c, axis, angle, r);
  // The turn acts before M, so the translation row keeps its value.
  apply_before(c, m, r);
}
GUEST_FUNCTION(mat4_prerotate_axis, 0x1b32a0)

void mat4_rotate_x(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_X, angle, r);
  apply_after(c, m, r);
}
GUEST_FUNCTION(mat4_rotate_x, 0x1b3650)

void mat4_rotate_y(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_Y, angle, r);
  apply_after(c, m, r);
}
GUEST_FUNCTION(mat4_rotate_y, 0x1b3980)

void mat4_rotate_z(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_Z, angle, r);
  apply_after(c, m, r);
}
GUEST_FUNCTION(mat4_rotate_z, 0x1b3cb0)

void mat4_prerotate_x(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_X, angle, r);
  apply_before(c, m, r);
}
GUEST_FUNCTION(mat4_prerotate_x, 0x1b4f40)

void mat4_prerotate_y(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_Y, angle, r);
  apply_before(c, m, r);
}
GUEST_FUNCTION(mat4_prerotate_y, 0x1b5280)

void mat4_prerotate_z(GuestContext& c, u32 m, f32 angle) {
  Row r[3];
  angle_rotation(AXIS_Z, angle, r);
  apply_before(c, m, r);
}
GUEST_FUNCTION(mat4_prerotate_z, 0x1b55b0)

namespace rotate_detail {
inline void euler_from_angles(f32 x, f32 y, f32 z, Row r[3]) {
  f32 sx = math_sin_approx(x), cx = math_cos_approx(x);
  f32 sy = math_sin_approx(y), cy = math_cos_approx(y);
  f32 sz = math_sin_approx(z), cz = math_cos_approx(z);
  // euler_rows takes the sine before the cosine for each angle; swapping a pair still compiles.
  euler_rows(sx, cx, sy, cy, sz, cz, r);
}
}  // namespace rotate_detail

void mat4_rotate_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  Row r[3];
  euler_from_angles(x, y, z, r);
  apply_after(c, m, r);
}
GUEST_FUNCTION(mat4_rotate_euler, 0x1b3fe0)

void mat4_prerotate_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  Row r[3];
  euler_from_angles(x, y, z, r);
  apply_before(c, m, r);
}
GUEST_FUNCTION(mat4_prerotate_euler, 0x1b58f0)

void mat4_scale(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  // w = 1 keeps the w column. The translation row is scaled too: x = 2 turns (5, 0, 0, 1) into
  // (10, 0, 0, 1).
  set_row(c, 1, x, y, z, 1.0f);
  for (u32 i = 0; i < 4; ++i) lqc2(c, 2 + i, m + 16 * i);
  for (u32 i = 0; i < 4; ++i) vmul(c, XYZW, 2 + i, 2 + i, 1);
  for (u32 i = 0; i < 4; ++i) sqc2(c, 2 + i, m + 16 * i);
}
GUEST_FUNCTION(mat4_scale, 0x1b6120)

void mat4_prescale(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  set_row(c, 1, x, y, z, 0.0f);
  for (u32 i = 0; i < 3; ++i) lqc2(c, 2 + i, m + 16 * i);
  // i also selects the lane, so row 0 is multiplied by x, row 1 by y and row 2 by z, w included.
  // The translation row is neither loaded nor stored.
  for (u32 i = 0; i < 3; ++i) vmulbc(c, XYZW, 2 + i, 2 + i, 1, i);
  for (u32 i = 0; i < 3; ++i) sqc2(c, 2 + i, m + 16 * i);
}
GUEST_FUNCTION(mat4_prescale, 0x1b6180)

namespace rotate_detail {
inline void translate_by(GuestContext& c, u32 m) {  // offset in vf1
  lqc2(c, 2, m + 48);
  // Adding to xyz alone leaves the row's w as it was and ignores the offset's w. This equals M * T
  // when M's w column is (0, 0, 0, 1).
  vadd(c, XYZ, 2, 2, 1);
  sqc2(c, 2, m + 48);
}
inline void pretranslate_by(GuestContext& c, u32 m) {  // offset in vf1
  for (u32 i = 0; i < 4; ++i) lqc2(c, 2 + i, m + 16 * i);
  vmulabc(c, XYZW, 2, 1, BX);
  vmaddabc(c, XYZW, 3, 1, BY);
  vmaddabc(c, XYZW, 4, 1, BZ);
  // vf0.w is 1, so this adds the old translation row to x*r0 + y*r1 + z*r2. With axes scaled by 2,
  // row (1, 0, 0, 1) and offset (3, 0, 0), the result is (7, 0, 0, 1), where translate_by would
  // give (4, 0, 0, 1).
  vmaddbc(c, XYZW, 5, 5, 0, BW);
  sqc2(c, 5, m + 48);
}
}  // namespace rotate_detail

void mat4_translate(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  set_row(c, 1, x, y, z, 0.0f);
  translate_by(c, m);
}
GUEST_FUNCTION(mat4_translate, 0x1b61d0)

void mat4_translate_v(GuestContext& c, u32 m, u32 v) {
  // The load brings in a whole quadword, but the fourth float has no effect on the result.
  lqc2(c, 1, v);
  translate_by(c, m);
}
GUEST_FUNCTION(mat4_translate_v, 0x1b6210)

void mat4_pretranslate(GuestContext& c, u32 m, f32 x, f32 y, f32 z) {
  set_row(c, 1, x, y, z, 0.0f);
  pretranslate_by(c, m);
}
GUEST_FUNCTION(mat4_pretranslate, 0x1b6230)

void mat4_pretranslate_v(GuestContext& c, u32 m, u32 v) {
  // pretranslate_by reads only lanes x, y and z of vf1, so a point with w = 1 and a direction with
  // w = 0 act alike.
  lqc2(c, 1, v);
  pretranslate_by(c, m);
}
GUEST_FUNCTION(mat4_pretranslate_v, 0x1b6280)

}  // namespace guest
