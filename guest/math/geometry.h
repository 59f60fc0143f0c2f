// The geometry half of the game's math library: the view frustum and polygon clipping, the
// triangle record and the collision tests on it, the rigid body, world image relocation and the
// clock stamp. Translated guest functions that other translated code calls directly; vectors,
// matrices and records are guest addresses.
#pragma once
#include "guest/math/math.h"

namespace guest {

// Rigid body (592-byte record at b).
void body_init(GuestContext& c, u32 b, u32 unit_inertia, u32 xform, u32 vel, f32 mass);
void body_step(GuestContext& c, u32 b, f32 dt);
void body_update_derived(GuestContext& c, u32 b);
void body_clamp_forces(GuestContext& c, u32 b, f32 dt);
void body_clamp_velocity(GuestContext& c, u32 b);
void body_add_force_at(GuestContext& c, u32 b, u32 force, u32 point);
void body_clear_forces(GuestContext& c, u32 b);
void body_apply_impulse(GuestContext& c, u32 b, u32 impulse, u32 point);
void body_get_matrix(GuestContext& c, u32 out, u32 b);
void body_set_transform(GuestContext& c, u32 b, u32 m);
void body_get_position(GuestContext& c, u32 out, u32 b);
void body_point_velocity(GuestContext& c, u32 out, u32 b, u32 point);
s32 body_contact_pair(GuestContext& c, u32 rb, u32 ob, u32 point, u32 normal, f32 mu);
s32 body_contact_static(GuestContext& c, u32 b, u32 point, u32 normal, f32 mu);
void body_pair_impulse(GuestContext& c, u32 out, u32 rb, u32 ob, u32 point, u32 normal, f32 mu);
void body_static_impulse(GuestContext& c, u32 out, u32 b, u32 point, u32 normal, f32 mu);
void body_contact_record(GuestContext& c, u32 b, u32 point, u32 normal);
void body_rest_update(GuestContext& c, u32 b, f32 dt);

// Vector geometry. Triangle record (64 bytes): corners A +0, B +16, C +32 (xyz), +48 inv_len =
// 1 / |(B - A) x (C - A)|.
void vec3_triangle_init(GuestContext& c, u32 t, u32 a, u32 b, u32 cc);
s32 vec3_segment_triangle(GuestContext& c, u32 tri, u32 o, u32 d, u32 out_t, u32 out_n);
void vec3_triangle_closest_point(GuestContext& c, u32 unused, u32 t0, u32 t1, u32 t2, u32 p,
                                 u32 out, u32 out_s, u32 out_t);
void vec3_triangle_lerp_params(GuestContext& c, u32 tri, u32 p, u32 out_v, u32 out_u);
f32 math_dist3_sq(GuestContext& c, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2);
f32 math_dist3(GuestContext& c, f32 x1, f32 y1, f32 z1, f32 x2, f32 y2, f32 z2);
f32 vec3_point_line_distance(GuestContext& c, u32 a, u32 b, u32 p);
void vec3_project_onto_segment(GuestContext& c, u32 seg, u32 x);
void vec3_query_near_segment(GuestContext& c, u32 seg, u32 query);
void world_rec_fixup_ref(GuestContext& c, u32 rec);
s32 world_rec_item_index(GuestContext& c, u32 rec);

// Swept ellipsoid against a triangle. The driver also reads the placing Mat4 (or 0) from the
// caller's stack at sp+8.
s32 vec3_ellipsoid_sweep_triangle(GuestContext& c, u32 tri, u32 scale, u32 p, u32 v, u32 best,
                                  u32 out_n);
s32 vec3_sphere_sweep_plane(GuestContext& c, u32 p, u32 v, u32 qp, u32 n, u32 out_point,
                            u32 out_t, f32 r);
s32 vec3_point_in_triangle(GuestContext& c, u32 a, u32 b, u32 cc, u32 n, u32 p);
s32 vec3_sphere_sweep_edge(GuestContext& c, u32 p, u32 v, u32 e0, u32 e1, u32 out_n, u32 best,
                           f32 r);
s32 vec3_sphere_sweep_point(GuestContext& c, u32 p, u32 v, u32 corner, u32 out_n, u32 best,
                            f32 r);
s32 math_quadratic_lowest_root(GuestContext& c, f32 a, f32 b, f32 cc, u32 out);

// Oriented box (Mat4: rows = unit axes, r3 = centre; half-extents as 3 x f32) against a
// triangle.
s32 vec3_box_triangle_overlap(GuestContext& c, u32 tri, u32 box, u32 half);
s32 vec3_box_triangle_contact(GuestContext& c, u32 tri, u32 box, u32 half, u32 out_point,
                              u32 out_n);

// World image relocation: 1, or 0 when the image does not lie whole in its bytes (nothing of it
// written, the directory record naming no tables).
u32 world_image_relocate(GuestContext& c, u32 dir, u32 base);
// The directory record `dir` names the tables of the image the record `from` names, as that
// image's relocation left them (another holder of an image relocated once).
void world_image_dir_copy(u32 dir, u32 from);
// The directory record `dir` names no tables (a holder of no image).
void world_image_dir_clear(u32 dir);

// View frustum (1024-byte record at f).
void view_set_fov(GuestContext& c, u32 f, f32 fov, f32 ha, f32 vb, f32 near, f32 far);
void view_set_from_rect(GuestContext& c, u32 f, u32 r1, u32 r2, u32 dirs, f32 near_scale,
                        f32 far_scale);
void view_update_planes(GuestContext& c, u32 f, u32 m);
void view_build_volume(GuestContext& c, u32 f, u32 m);
void view_build_silhouettes(GuestContext& c, u32 f);
s32 view_test_sphere(GuestContext& c, u32 f, u32 centre, f32 radius);
s32 view_test_box(GuestContext& c, u32 f, u32 bmin, u32 bmax, u32 flags);

// View polygon clipping (frustum record at f; planes current).
s32 view_clip_polygon(GuestContext& c, u32 f, s32 count, u32 verts, u32 flag);
void view_clip_edge(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1);
void view_clip_intersect(GuestContext& c, u32 f, u32 plane, u32 p0, u32 p1);

// Clock stamp. The console clock is read through the CD/DVD client's clock read
// (`cdvd_clock_source`, the default), which fills an 8-byte console clock record (status byte
// 0 = valid); with no source installed every read fails and the stamp is left unconverted.
using ClockReadFn = void (*)(GuestContext& c, u32 record);
extern ClockReadFn clock_cdvd_read;
void clock_read_local(GuestContext& c, u32 out);
void clock_format_datetime(GuestContext& c, u32 out, u64 stamp, s32 date_notation,
                           s32 time_notation);

}  // namespace guest
