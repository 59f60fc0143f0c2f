// Matrix core: set, add, scale, identity, the products, transpose, axis set-up,
// re-orthonormalisation and the point transform with perspective divide. Rows move as whole
// quadwords through VU0; every routine loads its inputs before its first store.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"

namespace guest {

using namespace vu0;

// The first eight elements arrive as arguments and fill rows 0 and 1; rows 2 and 3 come from the
// guest stack, so a caller must fill those slots first, as cross_matrix does.
u32 mat4_set_16f(GuestContext& c, u32 m, f32 m00, f32 m01, f32 m02, f32 m03, f32 m10, f32 m11,
                 f32 m12, f32 m13) {
  const f32 regs[8] = {m00, m01, m02, m03, m10, m11, m12, m13};
  for (u32 i = 0; i < 8; ++i) mem_storef(m + 4 * i, regs[i]);
  // The last eight arguments are in the caller's outgoing area, 8 bytes apart.
  u32 sp = reg_u32(c, R_SP);
  // The elements move as raw words, so their bits stay unchanged. For i = 3 the word at sp + 24
  // goes to m + 44, which is row 2, column 3.
  for (u32 i = 0; i < 8; ++i) mem_store32(m + 32 + 4 * i, mem_load32(sp + 8 * i));
  return m;
}
GUEST_FUNCTION(mat4_set_16f, 0x1b2060)

void mat4_add(GuestContext& c, u32 dst, u32 a, u32 b) {
  for (u32 r = 0; r < 4; ++r) {
    lqc2(c, 1 + r, a + 16 * r);
    lqc2(c, 5 + r, b + 16 * r);
  }
  // Both inputs are in registers by now, so dst may be a or b; body_step adds into the orientation
  // this way.
  for (u32 r = 0; r < 4; ++r) vadd(c, XYZW, 1 + r, 1 + r, 5 + r);
  for (u32 r = 0; r < 4; ++r) sqc2(c, 1 + r, dst + 16 * r);
}
GUEST_FUNCTION(mat4_add, 0x1b20d0)

void mat4_mul_scalar(GuestContext& c, u32 dst, u32 m, f32 s) {
  reg_set_u32(c, R_T0, f32_bits(s));
  set_x(c, 1, s);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 2 + r, m + 16 * r);
  // All four lanes of all four rows are scaled, the bottom-right corner included. body_init
  // therefore sets that corner back to 1 afterwards.
  for (u32 r = 0; r < 4; ++r) vmulbc(c, XYZW, 2 + r, 2 + r, 1, BX);
  for (u32 r = 0; r < 4; ++r) sqc2(c, 2 + r, dst + 16 * r);
}
GUEST_FUNCTION(mat4_mul_scalar, 0x1b2130, 0x1b2190)

void mat4_set_axes(GuestContext& c, u32 m, u32 x, u32 y, u32 z) {
  lqc2(c, 1, x);
  lqc2(c, 2, y);
  lqc2(c, 3, z);
  // The old rows are loaded so that their w lanes survive the xyz-only move below. Row 3 is not
  // touched, so a caller that wants a clean matrix runs mat4_identity first.
  for (u32 r = 0; r < 3; ++r) lqc2(c, 4 + r, m + 16 * r);
  for (u32 r = 0; r < 3; ++r) vmove(c, XYZ, 4 + r, 1 + r);
  for (u32 r = 0; r < 3; ++r) sqc2(c, 4 + r, m + 16 * r);
}
GUEST_FUNCTION(mat4_set_axes, 0x1b2a90)

void mat4_set_rows(GuestContext& c, u32 m, u32 r0, u32 r1, u32 r2) {
  const u32 src[3] = {r0, r1, r2};
  for (u32 r = 0; r < 3; ++r) {
    // Each row is stored before the next is read, so r1 and r2 must not name a row already
    // overwritten: with r1 = m, row 1 would receive the new row 0. Here w is copied too, unlike in
    // mat4_set_axes.
    mem_load128(&c.gpr[R_V1], src[r] & ~15u);
    mem_store128((m + 16 * r) & ~15u, &c.gpr[R_V1]);
  }
}
GUEST_FUNCTION(mat4_set_rows, 0x1b2ad0)

void mat4_identity(GuestContext& c, u32 m) {
  // The rows are made from vf0, which the hardware fixes at (0, 0, 0, 1), by rotating its lanes;
  // vf0 itself serves as row 3.
  vmr32(c, XYZW, 1, 0);         // (0, 0, 1, 0)
  vmr32(c, XYZW, 2, 1);         // (0, 1, 0, 0)
  vaddbc(c, X, 3, 0, 0, BW);    // x = 0 + 1
  vsub(c, Y | Z | W, 3, 0, 0);  // yzw = 0
  sqc2(c, 0, m + 48);
  sqc2(c, 1, m + 32);
  sqc2(c, 2, m + 16);
  sqc2(c, 3, m);
}
GUEST_FUNCTION(mat4_identity, 0x1b2d00)

void mat4_from_dir_up(GuestContext& c, u32 m, u32 dir, u32 up) {
  GuestFrame frame(c, 0x40);
  // This overwrites m before dir and up are read, so neither may lie inside m.
  mat4_identity(c, m);
  lqc2(c, 1, dir);
  lqc2(c, 3, up);
  normalize_xyz(c, 1, 4);
  // The rows become side, dir, third. With dir (0, 1, 0) and up (0, 0, 1), side is (1, 0, 0) and
  // third (0, 0, 1), the identity. Parallel dir and up give a zero side, which has no direction.
  cross(c, 3, 1, 3);  // side = dir x up
  normalize_xyz(c, 3, 4);
  cross(c, 4, 3, 1);  // third = side x dir
  sqc2(c, 3, frame.at(0));
  sqc2(c, 1, frame.at(16));
  sqc2(c, 4, frame.at(32));
  mat4_set_axes(c, m, frame.at(0), frame.at(16), frame.at(32));
}
GUEST_FUNCTION(mat4_from_dir_up, 0x1b2af0)

void mat4_transpose(GuestContext&, u32 m) {
  Reg128 r[4], t[4];
  // The whole matrix is read before the first store, because the transpose is written back over
  // its source.
  for (u32 i = 0; i < 4; ++i) mem_load128(&r[i], (m + 16 * i) & ~15u);
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) t[i].w[j] = r[j].w[i];
  for (u32 i = 0; i < 4; ++i) mem_store128((m + 16 * i) & ~15u, &t[i]);
}
GUEST_FUNCTION(mat4_transpose, 0x1b2ba0)

void mat4_orthonormalize(GuestContext& c, u32 m) {
  GuestFrame frame(c, 0x40);
  lqc2(c, 1, m);
  lqc2(c, 3, m + 16);
  // Row 0 keeps its direction, row 1 loses its part along row 0, and the old row 2 is ignored.
  // Rows (2, 0, 0) and (1, 1, 0) give a = (1, 0, 0), c = (0, 0, 1), b = (0, 1, 0).
  normalize_xyz(c, 1, 4);  // a = r0 normalised
  cross(c, 3, 1, 3);       // c = a x r1
  normalize_xyz(c, 3, 4);
  cross(c, 4, 3, 1);       // b = c x a
  // Row 0 must be saved here, since the last normalisation takes vf1 as its scratch register.
  sqc2(c, 1, frame.at(0));
  sqc2(c, 3, frame.at(32));
  normalize_xyz(c, 4, 1);
  sqc2(c, 4, frame.at(16));
  mat4_set_axes(c, m, frame.at(0), frame.at(16), frame.at(32));
}
GUEST_FUNCTION(mat4_orthonormalize, 0x1b2c10)

void mat4_transform_point_persp(GuestContext& c, u32 out, u32 m, u32 p) {
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, m + 16 * r);
  lqc2(c, 5, p);
  // The point's own w is never used; row 3 is added as if it were 1.
  vmulabc(c, XYZW, 4, 0, BW);  // ACC = r3 * 1.0
  vmaddabc(c, XYZW, 1, 5, BX);
  vmaddabc(c, XYZW, 2, 5, BY);
  vmaddbc(c, XYZW, 5, 3, 5, BZ);
  vdiv(c, 0, BW, 5, BW);
  vwaitq(c);
  // Only xyz is divided, so out keeps the undivided w: (8, 4, 2, 2) is stored as (4, 2, 1, 2).
  vmulq(c, XYZ, 5, 5);
  sqc2(c, 5, out);
}
GUEST_FUNCTION(mat4_transform_point_persp, 0x1b2cc0)

// A = A * B: each row of A runs through B's rows.
void mat4_mul_inplace(GuestContext& c, u32 a, u32 b) {
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, b + 16 * r);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 5 + r, a + 16 * r);
  // A result row replaces only the row of A it was made from, so the rows still to come are
  // unaffected.
  for (u32 r = 0; r < 4; ++r) mat_row(c, 5 + r, 1, 2, 3, 4, 5 + r);
  for (u32 r = 0; r < 4; ++r) sqc2(c, 5 + r, a + 16 * r);
}
GUEST_FUNCTION(mat4_mul_inplace, 0x1b2db0, 0x1b2d30)

void mat3_mul_inplace(GuestContext& c, u32 a, u32 b) {
  for (u32 r = 0; r < 3; ++r) lqc2(c, 1 + r, b + 16 * r);
  for (u32 r = 0; r < 3; ++r) lqc2(c, 4 + r, a + 16 * r);
  for (u32 r = 0; r < 3; ++r) {
    // Work is limited to xyz, so the w lanes of A's rows go back as they were loaded, and row 3 is
    // neither read nor written.
    vmulabc(c, XYZ, 1, 4 + r, BX);
    vmaddabc(c, XYZ, 2, 4 + r, BY);
    vmaddbc(c, XYZ, 4 + r, 3, 4 + r, BZ);
  }
  for (u32 r = 0; r < 3; ++r) sqc2(c, 4 + r, a + 16 * r);
}
GUEST_FUNCTION(mat3_mul_inplace, 0x1b2e30)

// A = B * A: each row of B runs through A's rows.
void mat4_premul_inplace(GuestContext& c, u32 a, u32 b) {
  for (u32 r = 0; r < 4; ++r) lqc2(c, 1 + r, a + 16 * r);
  for (u32 r = 0; r < 4; ++r) lqc2(c, 5 + r, b + 16 * r);
  for (u32 r = 0; r < 4; ++r) mat_row(c, 5 + r, 1, 2, 3, 4, 5 + r);
  for (u32 r = 0; r < 4; ++r) sqc2(c, 5 + r, a + 16 * r);
}
GUEST_FUNCTION(mat4_premul_inplace, 0x1b2e80)

}  // namespace guest
