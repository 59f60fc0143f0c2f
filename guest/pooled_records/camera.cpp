// The camera: viewer placement (view and its rigid inverse), perspective projections, the depth
// mapping onto the depth buffer's range, the viewport placement, the product matrices the
// renderers upload and the view frustum. Matrices are row-vector: p' = p x M.
#include "guest/display/display.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"

namespace guest {
namespace camera_detail {

// Keeps a camera record in guest memory consistent: setters store placement, viewport, depth range
// or projection settings, and camera_update_matrices derives the inverse placement and the product
// matrices from them. CAMERA_WORLD_MASTER decides whether the view or the world matrix is the
// source of that inverse. Some setters run the update themselves, but camera_set_projection,
// camera_set_projection_points, camera_rotate_y and camera_look_at leave the products as they
// were. After those, camera_apply_viewport brings the products up to date and then the frustum
// planes, which need the fresh world matrix.
constexpr f32 DEPTH_MAX = 16777216.0f, DEPTH_MIN = 65536.0f, PROJECTION_FAR = 10000.0f;
constexpr f32 WIDE_FOV = 1.625f, FLT_MAX_F = 3.4028235e38f;

// Moves raw words, so integers and float bit patterns survive unchanged. The count should be a
// multiple of 4, and a destination overlapping above the source would read words already
// overwritten.
inline void copy_words(u32 to, u32 from, u32 bytes) {
  for (u32 k = 0; k < bytes; k += 4) mem_store32(to + k, mem_load32(from + k));
}

// dst = a x b: a copied in, multiplied in place.
inline void product(GuestContext& c, u32 dst, u32 a, u32 b) {
  // dst may equal a but not b, because this copy would overwrite b before the multiplication reads
  // it.
  copy_words(dst, a, 64);
  mat4_mul_inplace(c, dst, b);
}

void store_settings(u32 cam, f32 fov, f32 aspect, f32 factor, f32 near, f32 far) {
  mem_storef(cam + CAMERA_NEAR, near);
  mem_storef(cam + CAMERA_FAR, far);
  mem_storef(cam + CAMERA_FOV, fov);
  mem_storef(cam + CAMERA_ASPECT, aspect);
  mem_storef(cam + CAMERA_ASPECT_FACTOR, factor);
}

// The projections always reach to the fixed far distance, whatever far the owner stored.
void build_projections(GuestContext& c, u32 cam, f32 fov, f32 aspect, f32 factor, f32 near) {
  mat4_perspective(c, cam + CAMERA_PROJECTION, fov, aspect, factor, near, PROJECTION_FAR);
  mat4_perspective(c, cam + CAMERA_PROJECTION_WIDE, fpu_mul(fov, WIDE_FOV), aspect, factor, near, PROJECTION_FAR);
}

// Rebuilds from the settings stored in the record, so a caller stores its changed field first. The
// projection precedes the viewport step because the products multiply by it.
void reproject(GuestContext& c, u32 cam) {
  camera_set_projection(c, cam, mem_loadf(cam + CAMERA_FOV), mem_loadf(cam + CAMERA_ASPECT),
                        mem_loadf(cam + CAMERA_ASPECT_FACTOR), mem_loadf(cam + CAMERA_NEAR), mem_loadf(cam + CAMERA_FAR));
  camera_apply_viewport(c, cam);
}

// xyz scaled by 1 / y (w kept): the slope of a view-space direction along the depth axis.
void to_slope(u32 out, u32 v) {
  // The depth axis is y, so (2, 4, 6) becomes (0.5, 1, 1.5). The reciprocal is taken before any
  // store, which lets out and v be the same vector.
  const f32 inv = fpu_div(1.0f, mem_loadf(v + 4));
  for (u32 i = 0; i < 12; i += 4) mem_storef(out + i, fpu_mul(mem_loadf(v + i), inv));
}

inline void store_vec4(u32 a, f32 x, f32 y, f32 z, f32 w) {
  mem_storef(a, x), mem_storef(a + 4, y), mem_storef(a + 8, z), mem_storef(a + 12, w);
}

}  // namespace camera_detail

using namespace camera_detail;

u32 camera_init(GuestContext& c, u32 cam) {
  // This already runs a matrix update on whatever the record held; camera_reset_matrices below
  // sets the placement and depth range and runs it again. The projections are not built here and
  // need camera_set_projection.
  camera_set_viewport(c, cam, s32(mem_load32(DISP_WIDTH)), s32(mem_load32(DISP_HEIGHT)), 0, 0, 2);
  mem_store32(cam + CAMERA_FOV, 0x3f490fdb);  // pi / 4
  mem_store32(cam + CAMERA_ASPECT, mem_load32(DISP_ASPECT_RATIO));
  mem_store32(cam + CAMERA_ASPECT_FACTOR, mem_load32(DISP_ASPECT_SCALE));
  camera_reset_matrices(c, cam);
  return cam;
}
GUEST_FUNCTION(camera_init, 0x24dea0)

void camera_init_copy(GuestContext&, u32 cam, u32 src) { copy_words(cam, src, CAMERA_RECORD_BYTES); }
GUEST_FUNCTION(camera_init_copy, 0x24dfb0)

void camera_copy(GuestContext&, u32 cam, u32 src) { copy_words(cam, src, CAMERA_RECORD_BYTES); }
GUEST_FUNCTION(camera_copy, 0x24e0f0)

// Clamped to the depth buffer's range (a NaN takes the largest) in whole steps of 256.
void camera_set_depth_range(GuestContext& c, u32 cam, f32 range) {
  if (!(range <= DEPTH_MAX)) range = DEPTH_MAX;
  if (range < DEPTH_MIN) range = DEPTH_MIN;
  // Clearing the low 8 bits rounds down: 70000 becomes 69888. DEPTH_MIN is itself a multiple of
  // 256, so the result can't fall below it.
  mem_storef(cam + CAMERA_DEPTH_RANGE, fpu_cvt_s(fpu_cvt_w(range) & ~255));
  camera_update_matrices(c, cam);
}
GUEST_FUNCTION(camera_set_depth_range, 0x24e190)

void camera_reset_matrices(GuestContext& c, u32 cam) {
  mat4_identity(c, cam + CAMERA_VIEW);
  mat4_identity(c, cam + CAMERA_WORLD);
  camera_set_depth_range(c, cam, DEPTH_MAX);
  // The update just above still saw the old flag, but with both matrices at identity either
  // direction gives the same result.
  mem_store32(cam + CAMERA_WORLD_MASTER, 0);
  mem_store32(cam + CAMERA_TAG, 1);
}
GUEST_FUNCTION(camera_reset_matrices, 0x24e210)

void camera_set_viewport(GuestContext& c, u32 cam, s32 width, s32 height, s32 x, s32 y, s32 mode) {
  vport_set(c, cam + CAMERA_VIEWPORT, width, height, x, y, mode);
  camera_update_matrices(c, cam);
}
GUEST_FUNCTION(camera_set_viewport, 0x24e280)

// The depth-buffer value of a point at depth z on the view axis: (0, 0, z, 1) through
// projection x G2 x depth mapping, divided by w.
s32 camera_depth_to_z(GuestContext& c, u32 cam, f32 z) {
  GuestFrame frame(c, 96);
  const u32 m = frame.at(0), p = frame.at(64), v = frame.at(80);
  // Built in the scratch frame, so the record's products stay untouched. The depth mapping is the
  // stored one, as last written by camera_update_matrices.
  product(c, m, cam + CAMERA_PROJECTION, CAMERA_G2);
  mat4_mul_inplace(c, m, cam + CAMERA_DEPTH_MATRIX);
  store_vec4(p, 0.0f, 0.0f, z, 1.0f);
  mat4_transform_point_persp(c, v, m, p);
  return fpu_cvt_w(mem_loadf(v + 8));
}
GUEST_FUNCTION(camera_depth_to_z, 0x24e2b0, 0x24e380)

void camera_get_vec(GuestContext&, u32 out, u32 cam) { copy_words(out, cam + CAMERA_POSITION, 16); }
GUEST_FUNCTION(camera_get_vec, 0x24e450)

void camera_rotate_y(GuestContext& c, u32 cam, f32 angle) {
  GuestFrame frame(c, 16);
  const u32 axis = frame.at(0);
  store_vec4(axis, 0.0f, 1.0f, 0.0f, 0.0f);
  // Both matrices are turned directly instead of one being derived from the other.
  mat4_prerotate_axis(c, cam + CAMERA_WORLD, axis, angle);
  mat4_rotate_axis(c, cam + CAMERA_VIEW, axis, angle);
}
GUEST_FUNCTION(camera_rotate_y, 0x24e460)

void camera_apply_transform(GuestContext& c, u32 cam, u32 t) {
  mat4_premul_inplace(c, cam + CAMERA_VIEW, t);
  // When the world matrix is the source, the update below would rebuild the view from it and lose
  // t, so the world matrix is first derived from the new view.
  if (mem_load32(cam + CAMERA_WORLD_MASTER) != 0) {
    copy_words(cam + CAMERA_WORLD, cam + CAMERA_VIEW, 64);
    mat4_invert_rigid(c, cam + CAMERA_WORLD);
  }
  camera_update_matrices(c, cam);
}
GUEST_FUNCTION(camera_apply_transform, 0x24e4d0)

void camera_set_projection(GuestContext& c, u32 cam, f32 fov, f32 aspect, f32 factor, f32 near, f32 far) {
  store_settings(cam, fov, aspect, factor, near, far);
  // The frustum takes the caller's far distance, unlike the projection matrices.
  view_set_fov(c, cam + CAMERA_FRUSTUM, fov, aspect, factor, near, far);
  build_projections(c, cam, fov, aspect, factor, near);
}
GUEST_FUNCTION(camera_set_projection, 0x24e540)

// The caller's points become their view-space slopes; their x-z box bounds the frustum.
void camera_set_projection_points(GuestContext& c, u32 cam, s32 n, u32 points, u32 corners, f32 fov,
                                  f32 aspect, f32 factor, f32 near, f32 far) {
  store_settings(cam, fov, aspect, factor, near, far);
  GuestFrame frame(c, 32);
  const u32 lo = frame.at(0), hi = frame.at(16);
  // The box starts inside out so that the first point replaces both bounds; with n = 0 it stays
  // that way. y is 1 because every slope has y = 1.
  store_vec4(lo, FLT_MAX_F, 1.0f, FLT_MAX_F, 0.0f);
  store_vec4(hi, -FLT_MAX_F, 1.0f, -FLT_MAX_F, 0.0f);
  for (s32 k = 0; k < n; ++k, guest_back_edge(c, 0x24e600)) {
    const u32 p = points + 16 * u32(k);
    // The caller's array is overwritten: afterwards it holds slopes, not the original points.
    mat4_transform_point_persp(c, p, cam + CAMERA_VIEW, p);
    to_slope(p, p);
  }
  for (s32 k = 0; k < n; ++k, guest_back_edge(c, 0x24e600)) {
    const u32 p = points + 16 * u32(k);
    for (u32 i : {0u, 8u}) {
      const f32 v = mem_loadf(p + i);
      // Two separate tests, since one point can set both bounds. Slopes of -0.5 and 0.25 give the
      // range -0.5 to 0.25.
      if (v > mem_loadf(hi + i)) mem_storef(hi + i, v);
      if (v < mem_loadf(lo + i)) mem_storef(lo + i, v);
    }
  }
  view_set_from_rect(c, cam + CAMERA_FRUSTUM, lo, hi, corners, near, far);
  build_projections(c, cam, fov, aspect, factor, near);
}
GUEST_FUNCTION(camera_set_projection_points, 0x24e600)

void camera_apply_viewport(GuestContext& c, u32 cam) {
  vport_apply(c, cam + CAMERA_VIEWPORT);
  camera_update_matrices(c, cam);
  view_update_planes(c, cam + CAMERA_FRUSTUM, cam + CAMERA_WORLD);
}
GUEST_FUNCTION(camera_apply_viewport, 0x24e820)

void camera_update_matrices(GuestContext& c, u32 cam) {
  const u32 depth = cam + CAMERA_DEPTH_MATRIX, screen = cam + CAMERA_VIEWPORT + CAMERA_VP_SCREEN;
  // A quarter of the depth range. Depth z maps to half - half * z, so with the full range of
  // 16777216, z = 1 gives 0 and z = -1 gives 8388608.
  const f32 half = fpu_mul(fpu_div(mem_loadf(cam + CAMERA_DEPTH_RANGE), 2.0f), 0.5f);
  mat4_identity(c, depth);
  mem_storef(depth + 40, -half);
  mem_storef(depth + 56, half);
  const bool world_master = mem_load32(cam + CAMERA_WORLD_MASTER) != 0;
  const u32 from = world_master ? cam + CAMERA_WORLD : cam + CAMERA_VIEW;
  const u32 to = world_master ? cam + CAMERA_VIEW : cam + CAMERA_WORLD;
  // The source matrix is copied and only the copy inverted, so repeated updates don't alter the
  // source.
  copy_words(to, from, 64);
  mat4_invert_rigid(c, to);
  // Each product extends an earlier one, so the order matters: view, G1, projection, G2, screen,
  // depth. The wide chain branches off again at CAMERA_VIEW_PRE.
  product(c, cam + CAMERA_VIEW_PRE, cam + CAMERA_VIEW, CAMERA_G1);
  product(c, cam + CAMERA_VIEW_PROJ, cam + CAMERA_VIEW_PRE, cam + CAMERA_PROJECTION);
  product(c, cam + CAMERA_VIEW_CLIP, cam + CAMERA_VIEW_PROJ, CAMERA_G2);
  product(c, cam + CAMERA_VIEW_SCREEN, cam + CAMERA_VIEW_CLIP, screen);
  product(c, cam + CAMERA_VIEW_SCREEN_DEPTH, cam + CAMERA_VIEW_SCREEN, depth);
  product(c, cam + CAMERA_SCREEN_DEPTH, screen, depth);
  product(c, cam + CAMERA_VIEW_PROJ_WIDE, cam + CAMERA_VIEW_PRE, cam + CAMERA_PROJECTION_WIDE);
  product(c, cam + CAMERA_VIEW_CLIP_WIDE, cam + CAMERA_VIEW_PROJ_WIDE, CAMERA_G2);
}
GUEST_FUNCTION(camera_update_matrices, 0x24e860)

void camera_look_at(GuestContext& c, u32 cam, u32 eye, u32 target) {
  GuestFrame frame(c, 16);
  // The z axis is passed as the up direction. Only the view is written, so while
  // CAMERA_WORLD_MASTER is set the next update replaces it from the world matrix.
  store_vec4(frame.at(0), 0.0f, 0.0f, 1.0f, 0.0f);
  mat4_look_at(c, cam + CAMERA_VIEW, eye, target, frame.at(0));
}
GUEST_FUNCTION(camera_look_at, 0x24eb00)

s32 camera_clip_polygon(GuestContext& c, u32 cam, s32 count, u32 verts, u32 flag) {
  return view_clip_polygon(c, cam + CAMERA_FRUSTUM, count, verts, flag);
}
GUEST_FUNCTION(camera_clip_polygon, 0x24eb40)

void camera_get_frustum(GuestContext&, u32 cam, u32 out) { copy_words(out, cam + CAMERA_FRUSTUM, CAMERA_FRUSTUM_BYTES); }
GUEST_FUNCTION(camera_get_frustum, 0x24eb50)

void camera_get_corner_slopes(GuestContext&, u32 cam, u32 out) {
  // Eight corners, 16 bytes apart. to_slope writes three floats, so the fourth word of each output
  // keeps its previous content.
  for (u32 i = 0; i < 8; ++i) to_slope(out + 16 * i, cam + CAMERA_FRUSTUM + 16 * i);
}
GUEST_FUNCTION(camera_get_corner_slopes, 0x24ebc0)

void camera_get_corners(GuestContext&, u32 cam, u32 out) { copy_words(out, cam + CAMERA_FRUSTUM, 128); }
GUEST_FUNCTION(camera_get_corners, 0x24ec10)

void camera_set_near(GuestContext& c, u32 cam, f32 near) {
  mem_storef(cam + CAMERA_NEAR, near);
  reproject(c, cam);
}
GUEST_FUNCTION(camera_set_near, 0x24ec60)

void camera_set_far(GuestContext& c, u32 cam, f32 far) {
  // This moves the frustum's far side only, as the projections keep PROJECTION_FAR.
  mem_storef(cam + CAMERA_FAR, far);
  reproject(c, cam);
}
GUEST_FUNCTION(camera_set_far, 0x24ecb0)

// Viewport pixels, y growing downward; G2, S and the depth mapping are not involved.
void camera_world_to_screen(GuestContext& c, u32 cam, u32 out, u32 p) {
  GuestFrame frame(c, 32);
  const u32 q = frame.at(0), r = frame.at(16), vp = cam + CAMERA_VIEWPORT;
  mat4_transform_point_persp(c, q, cam + CAMERA_VIEW_PRE, p);
  mat4_transform_point_persp(c, r, cam + CAMERA_PROJECTION, q);
  const f32 hw = fpu_div(f32(s16(mem_load16(vp + CAMERA_VP_WIDTH))), 2.0f);
  const f32 hh = fpu_div(f32(s16(mem_load16(vp + CAMERA_VP_HEIGHT))), 2.0f);
  const f32 x0 = f32(s16(mem_load16(vp + CAMERA_VP_X))), y0 = f32(s16(mem_load16(vp + CAMERA_VP_Y)));
  // The y term is subtracted to turn upward into downward. In a 640 x 480 viewport at (0, 0), a
  // projected (0.5, 0.5) lands at x = 320 + 160 = 480, y = 240 - 120 = 120.
  store_vec4(out, fpu_add(fpu_add(hw, x0), fpu_mul(hw, mem_loadf(r))),
             fpu_sub(fpu_add(hh, y0), fpu_mul(hh, mem_loadf(r + 4))), 0.0f, 0.0f);
}
GUEST_FUNCTION(camera_world_to_screen, 0x24ed00)

void camera_set_tag(GuestContext&, u32 cam, u32 tag) { mem_store32(cam + CAMERA_TAG, tag); }
GUEST_FUNCTION(camera_set_tag, 0x24ee90)

}  // namespace guest
