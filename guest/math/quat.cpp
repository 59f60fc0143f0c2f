// Quaternions and Euler angles: conversions to and from matrices, axis-angle, normalisation of
// a quadword, and the three interpolations that run as VU0 microprograms.
#include <algorithm>

#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"

namespace guest {

using namespace vu0;

namespace quat_detail {

constexpr u32 AXIS_NEXT = 0x35cc20;  // three words: the axis after axis i
// VU0 microprogram entries (code byte addresses).
constexpr u32 VU0SUB_QUAT_TO_ROWS = 0xed0;
constexpr u32 VU0SUB_QUAT_BLEND = 0xbe8;
constexpr u32 VU0SUB_QUAT_BLEND_NORMALIZE = 0xc60;
constexpr u32 VU0SUB_QUAT_SLERP = 0xd18;

// Writes a full 16 bytes at the address rounded down to a quadword, so even three-component
// outputs need room for a fourth word.
inline void store_quad(u32 address, f32 x, f32 y, f32 z, f32 w) {
  Reg128 q;
  q.f[0] = x, q.f[1] = y, q.f[2] = z, q.f[3] = w;
  mem_store128(address & ~15u, &q);
}

// vf1 = q1, vf2 = q2, vf3.x = t (through a general register), run, vf4 out.
inline void interpolate(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t, u32 program) {
  // Both inputs are loaded before the result is stored, so out may be q1 or q2.
  lqc2(c, 1, q1);
  lqc2(c, 2, q2);
  reg_set_u32(c, R_T0, f32_bits(t));
  vu0_qmtc2(c, 3, R_T0);
  vcallms(c, program);
  sqc2(c, 4, out);
}

}  // namespace quat_detail

using namespace quat_detail;

void mat4_to_euler(GuestContext&, u32 out, u32 m) {
  f32 m02 = mem_loadf(m + 8), m00 = mem_loadf(m), m01 = mem_loadf(m + 4);
  f32 m12 = mem_loadf(m + 24), m22 = mem_loadf(m + 40);
  // With rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), x and y are 0 and z is a quarter turn, from
  // atan2(1, 0). In a rotation with m02 at 1 or -1, the four atan2 inputs are all 0, so x and z
  // can't be told apart.
  f32 y = math_asin_approx(fpu_neg(m02));
  f32 x = math_atan2_approx(m12, m22);
  f32 z = math_atan2_approx(m01, m00);
  store_quad(out, x, y, z, 0.0f);
}
GUEST_FUNCTION(mat4_to_euler, 0x1b21f0, 0x1b2640)

void quat_to_axis_angle(GuestContext& c, u32 q, u32 angle_out, u32 axis_out) {
  f32 angle = fpu_mul(2.0f, math_acos_approx(mem_loadf(q + 12)));
  // This store comes before x, y and z are read, so angle_out must not overlap them.
  mem_storef(angle_out, angle);
  // No rotation means no axis, so z is given as a stand-by unit axis.
  if (angle == 0.0f) {
    store_quad(axis_out, 0, 0, 1, 0);
    return;
  }
  f32 x = mem_loadf(q), y = mem_loadf(q + 4), z = mem_loadf(q + 8);
  // A zero vector part can't be normalised. For q = (0, 0, 0, -1) the angle above comes out as a
  // full turn, and is replaced by 0 here.
  if (x == 0.0f && y == 0.0f && z == 0.0f) {
    store_quad(axis_out, 0, 0, 1, 0);
    mem_storef(angle_out, 0.0f);
    return;
  }
  store_quad(axis_out, x, y, z, 0.0f);
  lqc2(c, 1, axis_out);
  normalize_xyz(c, 1, 3);
  sqc2(c, 1, axis_out);
}
GUEST_FUNCTION(quat_to_axis_angle, 0x1b6930)

void quat_to_mat4(GuestContext& c, u32 q, u32 m) {
  lqc2(c, 1, q);
  vcallms(c, VU0SUB_QUAT_TO_ROWS);
  // The microprogram takes the quaternion in vf1 and leaves four rows in vf24 to vf27.
  for (u32 r = 0; r < 4; ++r) sqc2(c, 24 + r, m + 16 * r);
}
GUEST_FUNCTION(quat_to_mat4, 0x1b6b30)

void quat_to_euler(GuestContext& c, u32 q, u32 out) {
  GuestFrame frame(c, 0x60);
  // The matrix fills the first 64 bytes of the frame and the angles the quadword behind it; out is
  // written last, so it may be q.
  quat_to_mat4(c, q, frame.at(0));
  mat4_to_euler(c, frame.at(0x40), frame.at(0));
  Reg128 e;
  mem_load128(&e, frame.at(0x40));
  mem_store128(out & ~15u, &e);
}
GUEST_FUNCTION(quat_to_euler, 0x1b6af0)

void mat4_to_quat(GuestContext&, u32 out, u32 m) {
  f32 a[4][4];
  for (u32 i = 0; i < 16; ++i) a[i / 4][i % 4] = mem_loadf(m + 4 * i);
  f32 q[4] = {0, 0, 0, 0};  // x, y, z, w
  f32 trace = fpu_add(fpu_add(a[0][0], a[1][1]), a[2][2]);
  if (trace > 0.0f) {
    // Here s is 2w, and f = 0.5 / s is 1 / (4w). For a[0][1] = 1, a[1][0] = -1, a[2][2] = 1 and
    // the rest 0, the trace is 1, s is 1.414, w is 0.707 and z is -0.707.
    f32 s = fpu_sqrt(fpu_add(trace, 1.0f));
    q[3] = fpu_mul(s, 0.5f);
    f32 f = fpu_div(0.5f, s);
    q[0] = fpu_mul(fpu_sub(a[2][1], a[1][2]), f);
    q[1] = fpu_mul(fpu_sub(a[0][2], a[2][0]), f);
    q[2] = fpu_mul(fpu_sub(a[1][0], a[0][1]), f);
  } else {
    // The largest diagonal element is chosen to keep s away from 0; ties keep the lower axis. A
    // diagonal of (1, -1, -1) has trace -1, picks axis 0, and gives s = 2 and x = 1.
    u32 i = 0;
    if (a[1][1] > a[0][0]) i = 1;
    if (a[2][2] > a[i][i]) i = 2;
    // The successor table is game data: an index outside the three axes is held to the last.
    u32 j = std::min(mem_load32(AXIS_NEXT + 4 * i), 2u);
    u32 k = std::min(mem_load32(AXIS_NEXT + 4 * j), 2u);
    f32 s = fpu_sqrt(fpu_add(fpu_sub(a[i][i], fpu_add(a[j][j], a[k][k])), 1.0f));
    q[i] = fpu_mul(s, 0.5f);
    // With s at 0 the division is skipped and the whole quaternion comes out zero.
    f32 f = s == 0.0f ? 0.0f : fpu_div(0.5f, s);
    q[3] = fpu_mul(fpu_sub(a[k][j], a[j][k]), f);
    q[j] = fpu_mul(fpu_add(a[j][i], a[i][j]), f);
    q[k] = fpu_mul(fpu_add(a[k][i], a[i][k]), f);
  }
  store_quad(out, q[0], q[1], q[2], q[3]);
}
GUEST_FUNCTION(mat4_to_quat, 0x1b6b60)

void quat_from_axis_angle(GuestContext&, u32 out, u32 axis, f32 angle) {
  // The axis is used at the length it has, so it must be a unit vector for a unit result. A half
  // turn about (0, 0, 1) gives about (0, 0, 1, 0).
  f32 h = fpu_mul(angle, 0.5f);
  f32 s = math_sin_approx(h);
  f32 co = math_cos_approx(h);
  f32 x = mem_loadf(axis), y = mem_loadf(axis + 4), z = mem_loadf(axis + 8);
  store_quad(out, fpu_mul(x, s), fpu_mul(y, s), fpu_mul(z, s), co);
}
GUEST_FUNCTION(quat_from_axis_angle, 0x1b6db0)

void quat_from_euler(GuestContext& c, u32 out, u32 euler) {
  GuestFrame frame(c, 0x40);
  // The rotation works on the matrix it is handed, so the frame has to start as the identity.
  mat4_identity(c, frame.at(0));
  f32 x = mem_loadf(euler), y = mem_loadf(euler + 4), z = mem_loadf(euler + 8);
  mat4_rotate_euler(c, frame.at(0), x, y, z);
  mat4_to_quat(c, out, frame.at(0));
}
GUEST_FUNCTION(quat_from_euler, 0x1b7040)

void vec4_normalize(GuestContext& c, u32 v) {
  lqc2(c, 1, v);
  // All four lanes count: (1, 1, 1, 1) has the sum 4, so Q is 0.5 and each lane becomes 0.5. There
  // is no test for length 0, so v must not be zero.
  vmul(c, XYZW, 2, 1, 1);
  vaddbc(c, X, 2, 2, 2, BW);  // ((x + w) + y) + z
  vaddbc(c, X, 2, 2, 2, BY);
  vaddbc(c, X, 2, 2, 2, BZ);
  vrsqrt(c, 0, BW, 2, BX);
  vwaitq(c);
  vmulq(c, XYZW, 1, 1);
  sqc2(c, 1, v);
}
GUEST_FUNCTION(vec4_normalize, 0x1b70a0)

void quat_interp_vu0_be8(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t) {
  interpolate(c, q1, q2, out, t, VU0SUB_QUAT_BLEND);
}
GUEST_FUNCTION(quat_interp_vu0_be8, 0x1b70d0)

void quat_interp_vu0_c60(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t) {
  interpolate(c, q1, q2, out, t, VU0SUB_QUAT_BLEND_NORMALIZE);
}
GUEST_FUNCTION(quat_interp_vu0_c60, 0x1b7100)

void quat_interp_vu0_d18(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t) {
  interpolate(c, q1, q2, out, t, VU0SUB_QUAT_SLERP);
}
GUEST_FUNCTION(quat_interp_vu0_d18, 0x1b7130)

u32 vec3_copy(GuestContext&, u32 dst, u32 src) {
  // Exactly 12 bytes move, so the word behind dst survives and neither address needs quadword
  // alignment.
  for (u32 i = 0; i < 12; i += 4) mem_store32(dst + i, mem_load32(src + i));
  return dst;
}
GUEST_FUNCTION(vec3_copy, 0x1b7160)

}  // namespace guest
