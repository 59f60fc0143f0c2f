// World collision: the query record and its begin and end, the tree kernels and entry points
// over the items' collision trees, the triangle batch tests (segment and first hit on VU0
// through the scratchpad, ellipsoid and box in main memory), the body tests of each query kind
// and the shape tests behind them. Translated guest functions; records are guest addresses.
#pragma once
#include "guest/math/math_approx.h"
#include "guest/script/script.h"
#include "guest/world/world_image.h"

namespace guest {

// ---- CollQuery (16-byte aligned, built by the caller) ----
// The one layout of the record for every library. CQ_BYTES is the whole of it, up to the last
// touching body at +208, in quadwords: every record a caller builds is that size, so that no
// kind of query (a spheroid sweep's +160 and +164, the touch list, the nearest query's +176)
// writes past it into the caller's other locals.
constexpr u32 CQ_START = 0, CQ_END = 16, CQ_DIR = 32, CQ_RADIUS = 48, CQ_RADIUS_H = 52,
              CQ_RADIUS_V = 56, CQ_EXCLUDE_A = 60, CQ_EXCLUDE_B = 64, CQ_BODY_INCLUDE = 68,
              CQ_BODY_EXCLUDE = 72, CQ_TRI_EXCLUDE = 76, CQ_TRI_INCLUDE = 80, CQ_NORMAL = 96,
              CQ_MOTION = 112, CQ_T = 128, CQ_ITEM = 132, CQ_TRI = 136, CQ_BODY = 140,
              CQ_ELEMENT = 144, CQ_HIT = 148, CQ_FEATURE = 152, CQ_RADIUS_SQ = 156,
              CQ_EXTRA_A = 160, CQ_EXTRA_B = 164, CQ_TOUCH_COUNT = 176, CQ_TOUCH_BODIES = 180,
              CQ_BYTES = 224;
constexpr s32 CQ_TOUCH_LIMIT = 8;
static_assert(CQ_BYTES % 16 == 0 && CQ_BYTES >= CQ_TOUCH_BODIES + 4 * CQ_TOUCH_LIMIT,
              "a CollQuery of CQ_BYTES holds every field a query writes, in whole quadwords");
constexpr f32 CQ_FAR = 1e7f;  // 0x4b189680: the nearest hit before any
// CollBoxQuery (1176 bytes) and its CollContact entries.
constexpr u32 CBQ_MOTION = 0, CBQ_FRAME = 16, CBQ_CENTRE = 64, CBQ_HALF = 80, CBQ_EXCLUDE = 96,
              CBQ_BODY_INCLUDE = 100, CBQ_BODY_EXCLUDE = 104, CBQ_TRI_EXCLUDE = 108,
              CBQ_TRI_INCLUDE = 112, CBQ_HIT = 116, CBQ_COUNT = 120, CBQ_CONTACTS = 128,
              CBQ_BOUND_CENTRE = 1152, CBQ_BOUND_RADIUS = 1168, CBQ_BOUND_RADIUS_SQ = 1172,
              CBQ_BYTES = 1176;
constexpr u32 CONTACT_A = 0, CONTACT_B = 16, CONTACT_MOTION = 32, CONTACT_BODY = 48,
              CONTACT_BYTES = 64, CBQ_CONTACT_LIMIT = 16;
// CollTri (64 bytes).
constexpr u32 CTRI_A = 0, CTRI_B = 16, CTRI_C = 32, CTRI_DATA = 48, CTRI_FLAGS = 58,
              CTRI_REC96 = 62;
// CollLink (16 bytes) of the node lists.
constexpr u32 CLNK_INDEX = 0, CLNK_RECORD = 4, CLNK_NEXT = 8, CLNK_PREV = 12,
              CLNK_BYTES = 16;
// 64-byte line elements of a CollElemBlock.
constexpr u32 CELEM_BYTES = 64;

// ---- CollBody (384 bytes) ----
constexpr u32 CB_NEXT = 0, CB_OWNER = 4, CB_POOL_LINK_A = 8, CB_POOL_LINK_B = 12, CB_POOL = 16,
              CB_KEY = 20, CB_FREE_LINK = 24, CB_MATRIX = 32, CB_ROW_Z = 64, CB_PREVIOUS = 96,
              CB_NODE = 160, CB_STATIC = 164, CB_COMPUTED = 165, CB_MASK = 168, CB_KIND = 172,
              CB_CENTRE = 176, CB_BOX_MIN = 192, CB_BOX_MAX = 208, CB_BOUND = 224,
              CB_EXTENT_H = 228, CB_EXTENT_V = 232, CB_SPHERE_RADIUS = 236, CB_OFFSET = 240,
              CB_CYL_RADIUS = 256, CB_CYL_HEIGHT = 260, CB_SPHEROID_H = 264,
              CB_SPHEROID_V = 268, CB_SPHEROID_RECIP = 272, CB_BOX_HALF = 288, CB_FOOT = 304,
              CB_MESH = 320, CB_MESH_MIN = 336, CB_MESH_MAX = 352, CB_FLAT_HX = 368,
              CB_FLAT_HY = 372, CB_FLAT_ONE_SIDED = 376, CB_ITEM = 380, CB_BYTES = 384;
constexpr u32 CB_KEY_BODY = 5;
enum CollShapeKind : u32 { SHAPE_SPHERE = 0, SHAPE_CYLINDER = 1, SHAPE_SPHEROID = 2,
                           SHAPE_BOX = 3, SHAPE_FLAT = 4, SHAPE_MESH = 5, SHAPE_KINDS = 6 };
// GameObject fields the collision records read.
constexpr u32 GOBJ_BODY_LINK = 28, GOBJ_VOLUME_LINK = 32, GOBJ_ITEM = 36;  // GOBJ_MATRIX: script.h

// ---- CollLink table of the node lists ----
constexpr u32 COLL_LINK_TABLE = 0x4fdb60, COLL_LINK_FREE = 0x399d40, COLL_LINK_USED = 0x399d44;
constexpr u32 COLL_LINK_COUNT = 2000;
// GameObject fields the body operations write: its position and angles (GOBJ_MATRIX: script.h).
constexpr u32 GOBJ_ANGLES = 128, GOBJ_TABLE = 24, GOBJ_SLOT_MOVED = 16, GOBJ_SLOT_FORWARD = 44;
constexpr u32 MSG_TARGET = 8;

// ---- CollVolume fields of the shape setters and the view test (the rest: world.h) ----
constexpr u32 CVOL_FADE_HANDLE = 32, CVOL_NODE = 80, CVOL_SPHERE = 144, CVOL_RADIUS = 156,
              CVOL_LOCAL_CENTRE = 160, CVOL_FADE_ON = 184, CVOL_MATRIX = 192, CVOL_HALF = 256;
enum CollVolumeKind : s32 { VOLUME_BOX = 0, VOLUME_SPHERE = 1, VOLUME_ORIENTED = 2 };
constexpr u32 VOLUME_VIEW_THRESHOLD = 0x399dd8;            // f32, game data
constexpr u32 VOLUME_FADE_FAR = 0x3992e4, VOLUME_FADE_NEAR = 0x3992e8;  // f32, game data

// ---- statics and game data ----
constexpr u32 COLL_LAST_HIT_NODE = 0x399d80, COLL_BEGIN_WORD = 0x509fa0;
constexpr u32 COLL_MARGIN = 0x35e030;   // quadword widening every node box (game data)
constexpr u32 COLL_VU0_LABEL = 0x382340;
constexpr s32 COLL_VU0_SEGMENT = 4, COLL_VU0_SPHEROID = 5;
// The segment and spheroid microprograms' entries (byte addresses).
constexpr u32 COLL_SEG_ENTRY_B = 0x0, COLL_SEG_ENTRY_A = 0x18;
constexpr u32 COLL_SPH_ENTRY_B = 0x0, COLL_SPH_ENTRY_B_MATRIX = 0x18, COLL_SPH_ENTRY_A = 0x28,
              COLL_SPH_ENTRY_A_MATRIX = 0x40;

// ---- query record, begin and end ----
void coll_query_begin(GuestContext& c, u32 q, s32 mode);
void coll_box_query_begin(GuestContext& c, u32 q);
void coll_query_end(GuestContext& c);
u32 coll_last_hit_node(GuestContext& c);
void coll_last_hit_node_clear(GuestContext& c);

// ---- tree walk and entry points ----
void coll_query_segment(GuestContext& c, u32 q);
void coll_query_ellipsoid(GuestContext& c, u32 q);
void coll_query_items(GuestContext& c, u32 q);
void coll_tree_segment(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies);
void coll_tree_first_hit(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies);
void coll_tree_ellipsoid(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies);
void coll_tree_box(GuestContext& c, u32 node, u32 skip, u32 q, u32 tris, u32 bodies);
void coll_tree_touch(GuestContext& c, u32 node, u32 skip, u32 q);
void coll_tree_items(GuestContext& c, u32 node, u32 q);
u32 coll_node_bounds_test(GuestContext& c, u32 node, u32 start, u32 end, f32 radius);
u32 coll_seg_box_overlap(GuestContext& c, u32 start, u32 dir, u32 lo, u32 hi);

// ---- triangle batches ----
u32 coll_tris_segment(GuestContext& c, u32 batch, u32 q, u32 item);
u32 coll_tris_first_hit(GuestContext& c, u32 batch, u32 q, u32 matrix);
u32 coll_tris_ellipsoid(GuestContext& c, u32 batch, u32 q, u32 matrix);
void coll_tris_box(GuestContext& c, u32 batch, u32 q, u32 unused);

// ---- body tests ----
void coll_body_test_touch(GuestContext& c, u32 body, u32 q);
void coll_seg_closest_point(GuestContext& c, u32 out, u32 s, u32 d, u32 p);
u32 coll_seg_box_touch(GuestContext& c, u32 s, u32 d, u32 m, u32 half, u32 normal, u32 t, f32 grow);
void coll_body_point_motion(GuestContext& c, u32 out, u32 body, u32 p);
u32 coll_seg_bound_miss(GuestContext& c, u32 body, u32 s, u32 d, f32 grow);
void coll_body_test_segment(GuestContext& c, u32 body, u32 q);
u32 coll_body_test_ellipsoid(GuestContext& c, u32 body, u32 q);
u32 coll_point_bound_miss(GuestContext& c, u32 body, u32 p, f32 grow);
u32 coll_body_test_first_hit(GuestContext& c, u32 body, u32 q);
void coll_body_test_box(GuestContext& c, u32 body, u32 q);

// ---- shape tests ----
u32 coll_solve_quadratic(GuestContext& c, u32 out1, u32 out2, f32 a, f32 b, f32 cc);
u32 coll_seg_sphere(GuestContext& c, u32 s, u32 d, u32 centre, u32 motion, u32 t, f32 grow,
                    f32 radius);
u32 coll_seg_box(GuestContext& c, u32 s, u32 d, u32 m, u32 half, u32 normal, u32 t, f32 grow);
u32 coll_seg_clip_halfspace(GuestContext& c, u32 n, u32 seg, u32 out, f32 offset);
u32 coll_seg_cylinder_side(GuestContext& c, u32 s, u32 d, u32 axis, u32 motion, u32 t, f32 grow,
                           f32 radius);
u32 coll_seg_cylinder(GuestContext& c, u32 s, u32 d, u32 foot, u32 params, u32 unused, u32 t,
                      f32 grow);
u32 coll_ellipsoid_box(GuestContext& c, u32 p, u32 motion, u32 radii, u32 m, u32 half, u32 normal);
u32 coll_obb_overlap(GuestContext& c, u32 ma, u32 ha, u32 mb, u32 hb);

// ---- collision bodies and their shapes ----
u32 collbody_init(GuestContext& c, u32 body);
void coll_shape_set_sphere(GuestContext& c, u32 body, f32 r);
void coll_shape_set_cylinder(GuestContext& c, u32 body, f32 r, f32 h);
void coll_shape_set_spheroid(GuestContext& c, u32 body, f32 rh, f32 rv);
void coll_shape_set_box(GuestContext& c, u32 body, u32 half);
void coll_shape_set_flat(GuestContext& c, u32 body, u32 half, u8 one_sided);
void coll_shape_set_mesh(GuestContext& c, u32 body, u32 batch);
void coll_mesh_radius(GuestContext& c, u32 batch, u32 out);
void coll_mesh_local_box(GuestContext& c, u32 batch, u32 lo, u32 hi);
u32 collbody_compute_world(GuestContext& c, u32 body);
void collbody_refresh(GuestContext& c, u32 body);
void collbody_frame_update(GuestContext& c, u32 body);
void collbody_detach_hook(GuestContext& c, u32 body);
void obj_store_matrix(GuestContext& c, u32 object, u32 m);
u32 obj_forward_owner(GuestContext& c, u32 self, u32 message);

// ---- registration of bodies and volumes in the item trees ----
void coll_link_pool_init(GuestContext& c);
u32 coll_link_alloc(GuestContext& c);
void coll_link_free(GuestContext& c, u32 entry);
u32 coll_link_at(GuestContext& c, s32 index);
s32 coll_node_link(GuestContext& c, u32 node, s32 index, u32 record);
void coll_node_unlink(GuestContext& c, u32 node, s32 index, u32 record);
u32 collbody_fits_node(GuestContext& c, u32 body, u32 node);
void collbody_tree_insert(GuestContext& c, u32 body, u32 node);
s32 collbody_pick_item(GuestContext& c, u32 body);
void collbody_register(GuestContext& c, u32 body);
void collbody_unregister(GuestContext& c, u32 body);
void collbody_reregister(GuestContext& c, u32 body);
u32 volume_fits_node(GuestContext& c, u32 volume, u32 node);
void volume_tree_insert(GuestContext& c, u32 volume, u32 node);
s32 volume_pick_item(GuestContext& c, u32 volume);
void volume_register(GuestContext& c, u32 volume);
void volume_unregister(GuestContext& c, u32 volume);
void volume_reregister(GuestContext& c, u32 volume);

// ---- collision volumes ----
void volume_set_box(GuestContext& c, u32 volume, u32 lo, u32 hi);
void volume_set_oriented_box(GuestContext& c, u32 volume, u32 half, u32 lo, u32 hi);
void volume_set_sphere(GuestContext& c, u32 volume, u32 centre, f32 radius);
void volume_set_local_box(GuestContext& c, u32 volume, u32 m);
u32 volume_view_test(GuestContext& c, u32 volume, u32 camera, u32 flags);
void rec_comp2_init(GuestContext& c, u32 volume, u8 on);
void volume_update_fade(GuestContext& c, u32 volume, u32 camera);

// ---- body collection tests ----
u32 coll_body_cylinder_sector_test(GuestContext& c, u32 body, u32 p, u32 lower, f32 heading,
                                   f32 r, f32 h, f32 sector);
u32 coll_body_cylinder_test(GuestContext& c, u32 body, u32 p, f32 r, f32 h);
u32 coll_body_column_test(GuestContext& c, u32 body, u32 p, f32 r);
u32 coll_body_box_test(GuestContext& c, u32 body, u32 m, u32 half);

// Vector steps of the collision code on the FPU: x, y, z of quadwords, each operation rounded
// and clamped as the FPU does; sums of three products are taken as (x + y) + z.
namespace coll_vec {
struct V3 {
  f32 x, y, z;
};
inline V3 load(u32 a) { return {mem_loadf(a), mem_loadf(a + 4), mem_loadf(a + 8)}; }
inline void store(u32 a, V3 v) {
  mem_storef(a, v.x);
  mem_storef(a + 4, v.y);
  mem_storef(a + 8, v.z);
}
inline void store4(u32 a, V3 v, f32 w) {
  store(a, v);
  mem_storef(a + 12, w);
}
inline V3 add(V3 a, V3 b) { return {fpu_add(a.x, b.x), fpu_add(a.y, b.y), fpu_add(a.z, b.z)}; }
inline V3 sub(V3 a, V3 b) { return {fpu_sub(a.x, b.x), fpu_sub(a.y, b.y), fpu_sub(a.z, b.z)}; }
inline V3 mul(V3 a, V3 b) { return {fpu_mul(a.x, b.x), fpu_mul(a.y, b.y), fpu_mul(a.z, b.z)}; }
inline V3 scale(V3 a, f32 s) { return {fpu_mul(a.x, s), fpu_mul(a.y, s), fpu_mul(a.z, s)}; }
inline V3 neg(V3 a) { return sub({0.0f, 0.0f, 0.0f}, a); }
inline f32 dot(V3 a, V3 b) {
  return fpu_add(fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)), fpu_mul(a.z, b.z));
}
inline f32 dot_xy(V3 a, V3 b) { return fpu_add(fpu_mul(a.x, b.x), fpu_mul(a.y, b.y)); }
inline V3 cross(V3 a, V3 b) {
  return {fpu_sub(fpu_mul(a.y, b.z), fpu_mul(a.z, b.y)),
          fpu_sub(fpu_mul(a.z, b.x), fpu_mul(a.x, b.z)),
          fpu_sub(fpu_mul(a.x, b.y), fpu_mul(a.y, b.x))};
}
inline f32 length(V3 v) { return fpu_sqrt(dot(v, v)); }
// v times the reciprocal of its length; the zero vector stays zero.
inline V3 unit(V3 v) { return scale(v, fpu_div(1.0f, length(v))); }
inline V3 row(u32 m, u32 r) { return load(m + 16 * r); }
// Row-vector products with the Mat4 at m: a point (w = 1) and a direction (3 x 3 part).
inline V3 rotate(V3 d, u32 m) {
  return add(add(scale(row(m, 0), d.x), scale(row(m, 1), d.y)), scale(row(m, 2), d.z));
}
inline V3 transform(V3 p, u32 m) { return add(rotate(p, m), row(m, 3)); }
}  // namespace coll_vec

}  // namespace guest
