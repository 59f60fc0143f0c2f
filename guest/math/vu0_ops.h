// The VU0 macro instructions as the math library issues them: each helper builds the guest's
// instruction word and hands it to the run-time, so flags, ACC and Q change as on the console.
// The operation bits of each word are constants, so each call reaches its operation's form
// without a decode; the helpers are always inlined to keep them so (and their words constant).
// Register arguments are vf numbers; dest is VU0_X | VU0_Y | ... (runtime/core/vu0_macro.h).
#pragma once
#include "runtime/core/guest.h"
#include "runtime/core/vu0_macro.h"

namespace guest::vu0 {

constexpr u32 X = VU0_X, Y = VU0_Y, Z = VU0_Z, W = VU0_W, XYZ = VU0_XYZ, XYZW = VU0_XYZW;
constexpr u32 BX = VU0_BC_X, BY = VU0_BC_Y, BZ = VU0_BC_Z, BW = VU0_BC_W;

[[gnu::always_inline]] inline void op1(GuestContext& c, u32 op, u32 dest, u32 fd, u32 fs, u32 ft) {
  vu0_macro_op(c, c.cur_func, vu0_word(op, dest, fd, fs, ft));
}
[[gnu::always_inline]] inline void op2(GuestContext& c, u32 index, u32 dest, u32 fs, u32 ft) {
  vu0_macro_op(c, c.cur_func, vu0_word2(index, dest, fs, ft));
}

// fd = fs op ft
[[gnu::always_inline]] inline void vadd(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_ADD, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vsub(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_SUB, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmul(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_MUL, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmadd(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_MADD, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmax(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_MAX, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmini(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_MINI, d, fd, fs, ft); }
// fd = fs op ft.bc
[[gnu::always_inline]] inline void vaddbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_ADDBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vsubbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_SUBBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmulbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_MULBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmaddbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_MADDBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmsubbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_MSUBBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmaxbc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_MAXBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vminibc(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft, u32 bc) { op1(c, VU0_MINIBC + bc, d, fd, fs, ft); }
[[gnu::always_inline]] inline void vmulq(GuestContext& c, u32 d, u32 fd, u32 fs) { op1(c, VU0_MULQ, d, fd, fs, 0); }
// ACC = fs op ft(.bc)
[[gnu::always_inline]] inline void vmula(GuestContext& c, u32 d, u32 fs, u32 ft) { op2(c, VU0_MULA, d, fs, ft); }
[[gnu::always_inline]] inline void vmulabc(GuestContext& c, u32 d, u32 fs, u32 ft, u32 bc) { op2(c, VU0_MULABC + bc, d, fs, ft); }
[[gnu::always_inline]] inline void vmaddabc(GuestContext& c, u32 d, u32 fs, u32 ft, u32 bc) { op2(c, VU0_MADDABC + bc, d, fs, ft); }
[[gnu::always_inline]] inline void vmsubabc(GuestContext& c, u32 d, u32 fs, u32 ft, u32 bc) { op2(c, VU0_MSUBABC + bc, d, fs, ft); }
[[gnu::always_inline]] inline void vaddabc(GuestContext& c, u32 d, u32 fs, u32 ft, u32 bc) { op2(c, VU0_ADDABC + bc, d, fs, ft); }
[[gnu::always_inline]] inline void vsubabc(GuestContext& c, u32 d, u32 fs, u32 ft, u32 bc) { op2(c, VU0_SUBABC + bc, d, fs, ft); }
[[gnu::always_inline]] inline void vmadda(GuestContext& c, u32 d, u32 fs, u32 ft) { op2(c, VU0_MADDA, d, fs, ft); }
[[gnu::always_inline]] inline void vmsuba(GuestContext& c, u32 d, u32 fs, u32 ft) { op2(c, VU0_MSUBA, d, fs, ft); }
[[gnu::always_inline]] inline void vmsub(GuestContext& c, u32 d, u32 fd, u32 fs, u32 ft) { op1(c, VU0_MSUB, d, fd, fs, ft); }
// Cross product halves: ACC.xyz = fs.yzx * ft.zxy; fd.xyz = ACC - fs.yzx * ft.zxy.
[[gnu::always_inline]] inline void vopmula(GuestContext& c, u32 fs, u32 ft) { op2(c, VU0_OPMULA, XYZ, fs, ft); }
[[gnu::always_inline]] inline void vopmsub(GuestContext& c, u32 fd, u32 fs, u32 ft) { op1(c, VU0_OPMSUB, XYZ, fd, fs, ft); }
// Moves.
[[gnu::always_inline]] inline void vmove(GuestContext& c, u32 d, u32 ft, u32 fs) { op2(c, VU0_MOVE, d, fs, ft); }
[[gnu::always_inline]] inline void vmr32(GuestContext& c, u32 d, u32 ft, u32 fs) { op2(c, VU0_MR32, d, fs, ft); }
[[gnu::always_inline]] inline void vabs(GuestContext& c, u32 d, u32 ft, u32 fs) { op2(c, VU0_ABS, d, fs, ft); }
// Q = fs.fsf / ft.ftf; Q = fs.fsf / sqrt(|ft.ftf|); Q = sqrt(|ft.ftf|).
[[gnu::always_inline]] inline void vdiv(GuestContext& c, u32 fs, u32 fsf, u32 ft, u32 ftf) {
  vu0_macro_op(c, c.cur_func, vu0_word_div(VU0_DIV, fs, fsf, ft, ftf));
}
[[gnu::always_inline]] inline void vrsqrt(GuestContext& c, u32 fs, u32 fsf, u32 ft, u32 ftf) {
  vu0_macro_op(c, c.cur_func, vu0_word_div(VU0_RSQRT, fs, fsf, ft, ftf));
}
[[gnu::always_inline]] inline void vsqrt(GuestContext& c, u32 ft, u32 ftf) {
  vu0_macro_op(c, c.cur_func, vu0_word_div(VU0_SQRT, 0, 0, ft, ftf));
}
[[gnu::always_inline]] inline void vwaitq(GuestContext& c) { op2(c, VU0_WAITQ, 0, 0, 0); }
[[gnu::always_inline]] inline void vcallms(GuestContext& c, u32 addr) {
  vu0_macro_op(c, c.cur_func, vu0_word_vcallms(addr));
}

// Register moves the guest code does itself.
inline void lqc2(GuestContext& c, u32 ft, u32 address) { vu0_lqc2(c, int(ft), address); }
inline void sqc2(GuestContext& c, u32 fs, u32 address) { vu0_sqc2(c, int(fs), address); }
// QMTC2 of a register that holds one float in its low word (the rest is left over).
inline void set_x(GuestContext& c, u32 ft, f32 v) {
  if (ft != 0) c.vf[ft].f[0] = v;
}
inline f32 lane(const GuestContext& c, u32 fs, int i) { return c.vf[fs].f[i]; }
inline f32 q(const GuestContext& c) { return f32_from_bits(c.vi[VI_Q]); }

// Normalisation step of the library: v.xyz *= 1 / sqrt((x*x + y*y) + z*z), v.w kept. Uses t,
// ACC, Q and vf2, which it leaves as (1, 1, 1, 1). A zero vector stays zero (Q = FLT_MAX).
[[gnu::always_inline]] inline void normalize_xyz(GuestContext& c, u32 v, u32 t) {
  vmul(c, XYZ, t, v, v);
  vmaxbc(c, XYZW, 2, 0, 0, BW);
  vaddabc(c, X, t, t, BY);
  vmaddbc(c, X, t, 2, t, BZ);
  vrsqrt(c, 0, BW, t, BX);
  vwaitq(c);
  vmulq(c, XYZ, v, v);
}

// Cross product step: out.xyz = a x b (out.w kept), through ACC.
[[gnu::always_inline]] inline void cross(GuestContext& c, u32 out, u32 a, u32 b) {
  vopmula(c, a, b);
  vopmsub(c, out, b, a);
}

// fd.x = (fs.x + fs.y) + fs.z: the library's three-lane sum.
[[gnu::always_inline]] inline void sum_xyz(GuestContext& c, u32 fd, u32 fs) {
  vaddbc(c, X, fd, fs, fs, BY);
  vaddbc(c, X, fd, fd, fs, BZ);
}

// Row-vector product chain: out = b0*v.x + b1*v.y + b2*v.z + b3*v.w, accumulated in that order.
[[gnu::always_inline]] inline void mat_row(GuestContext& c, u32 out, u32 b0, u32 b1, u32 b2, u32 b3, u32 v) {
  vmulabc(c, XYZW, b0, v, BX);
  vmaddabc(c, XYZW, b1, v, BY);
  vmaddabc(c, XYZW, b2, v, BZ);
  vmaddbc(c, XYZW, out, b3, v, BW);
}

// (a.x*b.x + a.y*b.y) + a.z*b.z, through vf t; the value of lane x of t.
[[gnu::always_inline]] inline f32 dot(GuestContext& c, u32 t, u32 a, u32 b) {
  vmul(c, XYZ, t, a, b);
  sum_xyz(c, t, t);
  return lane(c, t, 0);
}

// The length of v.xyz: VSQRT of the squared length, through vf t and Q.
[[gnu::always_inline]] inline f32 length(GuestContext& c, u32 t, u32 v) {
  dot(c, t, v, v);
  vsqrt(c, t, BX);
  vwaitq(c);
  return q(c);
}

}  // namespace guest::vu0
