// The game's vector and matrix library: translated guest functions that other translated code
// calls directly. Matrices, vectors and quaternions are guest addresses of quadwords.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// Stack frame of a translated routine that hands temporaries to another by address.
class GuestFrame {
 public:
  GuestFrame(GuestContext& c, u32 size) : c_(c), size_(size) {
    reg_set_u32(c_, R_SP, reg_u32(c_, R_SP) - size_);
  }
  ~GuestFrame() { reg_set_u32(c_, R_SP, reg_u32(c_, R_SP) + size_); }
  u32 at(u32 offset) const { return reg_u32(c_, R_SP) + offset; }

 private:
  GuestContext& c_;
  u32 size_;
};

// Matrix core.
u32 mat4_set_16f(GuestContext& c, u32 m, f32 m00, f32 m01, f32 m02, f32 m03, f32 m10, f32 m11,
                 f32 m12, f32 m13);
void mat4_add(GuestContext& c, u32 dst, u32 a, u32 b);
void mat4_mul_scalar(GuestContext& c, u32 dst, u32 m, f32 s);
void mat4_set_axes(GuestContext& c, u32 m, u32 x, u32 y, u32 z);
void mat4_set_rows(GuestContext& c, u32 m, u32 r0, u32 r1, u32 r2);
void mat4_from_dir_up(GuestContext& c, u32 m, u32 dir, u32 up);
void mat4_transpose(GuestContext& c, u32 m);
void mat4_orthonormalize(GuestContext& c, u32 m);
void mat4_transform_point_persp(GuestContext& c, u32 out, u32 m, u32 p);
void mat4_identity(GuestContext& c, u32 m);
void mat4_mul_inplace(GuestContext& c, u32 a, u32 b);
void mat3_mul_inplace(GuestContext& c, u32 a, u32 b);
void mat4_premul_inplace(GuestContext& c, u32 a, u32 b);

// Rotation, scale and translation.
void mat4_rotate_axis(GuestContext& c, u32 m, u32 axis, f32 angle);
void mat4_prerotate_axis(GuestContext& c, u32 m, u32 axis, f32 angle);
void mat4_rotate_x(GuestContext& c, u32 m, f32 angle);
void mat4_rotate_y(GuestContext& c, u32 m, f32 angle);
void mat4_rotate_z(GuestContext& c, u32 m, f32 angle);
void mat4_prerotate_x(GuestContext& c, u32 m, f32 angle);
void mat4_prerotate_y(GuestContext& c, u32 m, f32 angle);
void mat4_prerotate_z(GuestContext& c, u32 m, f32 angle);
void mat4_rotate_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_prerotate_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_scale(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_prescale(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_translate(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_translate_v(GuestContext& c, u32 m, u32 v);
void mat4_pretranslate(GuestContext& c, u32 m, f32 x, f32 y, f32 z);
void mat4_pretranslate_v(GuestContext& c, u32 m, u32 v);

// Inversion, projection and look-at.
void mat4_perspective(GuestContext& c, u32 m, f32 fov, f32 hdiv, f32 vfac, f32 near, f32 far);
void mat4_invert_rigid(GuestContext& c, u32 m);
void mat4_invert(GuestContext& c, u32 m);
void mat4_look_at(GuestContext& c, u32 m, u32 eye, u32 target, u32 up);

// Quaternions and Euler angles (quaternion to matrix and the interpolations run VU0
// microprograms 0xed0, 0xbe8, 0xc60, 0xd18 with VCALLMS).
void mat4_to_euler(GuestContext& c, u32 out, u32 m);
void quat_to_axis_angle(GuestContext& c, u32 q, u32 angle_out, u32 axis_out);
void quat_to_euler(GuestContext& c, u32 q, u32 out);
void quat_to_mat4(GuestContext& c, u32 q, u32 m);
void mat4_to_quat(GuestContext& c, u32 out, u32 m);
void quat_from_axis_angle(GuestContext& c, u32 out, u32 axis, f32 angle);
void quat_from_euler(GuestContext& c, u32 out, u32 euler);
void vec4_normalize(GuestContext& c, u32 v);
void quat_interp_vu0_be8(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t);
void quat_interp_vu0_c60(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t);
void quat_interp_vu0_d18(GuestContext& c, u32 q1, u32 q2, u32 out, f32 t);
u32 vec3_copy(GuestContext& c, u32 dst, u32 src);

// Angles and headings (heading h points along (-sin h, cos h) in the x-y plane).
f32 math_angle_lerp(GuestContext& c, f32 from, f32 to, f32 t);
f32 math_angle_lerp_wrapped(GuestContext& c, f32 from, f32 to, f32 f1, f32 f2);
f32 vec3_xy_angle_to(GuestContext& c, u32 origin, u32 target);
f32 vec3_xy_angle_between(GuestContext& c, u32 target, u32 origin);
bool vec3_in_heading_cone(GuestContext& c, u32 origin, u32 target, f32 heading, f32 half_angle);
void vec3_step_toward(GuestContext& c, u32 out, u32 from, u32 to, f32 f1, f32 f2);
void vec3_closest_on_segment(GuestContext& c, u32 p, u32 a, u32 b, u32 len_out, u32 unused,
                             u32 closest_out, u32 along_out);
void vec3_xy_move_heading(GuestContext& c, u32 out, u32 start, f32 distance, f32 heading);
void vec3_to_spherical(GuestContext& c, u32 v, u32 radius_out, u32 azimuth_out, u32 polar_out);
void vec3_from_spherical(GuestContext& c, u32 out, f32 radius, f32 azimuth, f32 polar);

// Random numbers and easing curves.
f32 math_random_float(GuestContext& c);
f32 math_random_float2(GuestContext& c);
void math_random2_seed_from_float(GuestContext& c, f32 seed);
void math_seed_aux_set(GuestContext& c, u32 word);
f32 math_smoothstep(GuestContext& c, f32 t);
f32 math_ease_out_cubic(GuestContext& c, f32 t);
f32 math_ease_in_cubic(GuestContext& c, f32 t);

// Table-driven sine and cosine on VU0. The routine the game inlines: (cos a, sin a) left in
// lanes x, y of vf12 (vf1..vf11 used), from the four coefficient quadwords at `table` (the game
// keeps copies of them in several places). Not a guest entry.
void math_cossin_vu0(GuestContext& c, u32 table, f32 a);
void mat4_rotate_x_vu0(GuestContext& c, u32 m, f32 angle);
void mat4_rotate_y_vu0(GuestContext& c, u32 m, f32 angle);
void mat4_rotate_z_vu0(GuestContext& c, u32 m, f32 angle);
void mat4_from_euler(GuestContext& c, u32 m, f32 x, f32 y, f32 z);

// CRC-32 and cubic splines.
void math_crc32_init(GuestContext& c);
u32 math_crc32(GuestContext& c, u32 data, u32 length);
u32 math_spline_init(GuestContext& c, u32 s);
void math_spline_build(GuestContext& c, u32 s, s32 n, u32 xs, u32 ys, f32 yp1, f32 ypn);
void math_spline_second_derivs(GuestContext& c, u32 unused, u32 x, u32 y, s32 n, u32 y2, f32 yp1,
                               f32 ypn);
f32 math_spline_eval(GuestContext& c, u32 s, f32 t);
void math_spline_eval_slope(GuestContext& c, u32 s, u32 value_out, u32 slope_out, f32 t);

// Rotation rows (w = 0) shared by the rotation routines: E(x, y, z) from the six sines and
// cosines; Rx, Ry or Rz (axis 0, 1, 2) from a sine and cosine; and their application after the
// matrix (M = M*R, every row through R's rows on VU0) or before it (M = R*M).
void euler_rows(f32 sx, f32 cx, f32 sy, f32 cy, f32 sz, f32 cz, f32 r[3][4]);
void unit_axis_rows(int axis, f32 s, f32 c, f32 r[3][4]);
void mat4_apply_rotation(GuestContext& c, u32 m, const f32 r[3][4]);
void mat4_apply_rotation_before(GuestContext& c, u32 m, const f32 r[3][4]);

}  // namespace guest
