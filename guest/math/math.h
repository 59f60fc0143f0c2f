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

// Rotation rows (w = 0) shared by the rotation routines: E(x, y, z) from the six sines and
// cosines; Rx, Ry or Rz (axis 0, 1, 2) from a sine and cosine; and their application after the
// matrix (M = M*R, every row through R's rows on VU0) or before it (M = R*M).
void euler_rows(f32 sx, f32 cx, f32 sy, f32 cy, f32 sz, f32 cz, f32 r[3][4]);
void unit_axis_rows(int axis, f32 s, f32 c, f32 r[3][4]);
void mat4_apply_rotation(GuestContext& c, u32 m, const f32 r[3][4]);
void mat4_apply_rotation_before(GuestContext& c, u32 m, const f32 r[3][4]);

}  // namespace guest
