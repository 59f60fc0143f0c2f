// The navigation mesh of a level: one resource of regions (triangle meshes with up to eight
// variants chosen by switches), one-way links between regions and a routing matrix; its loader
// and accessors, the geometric queries (locating a position, distances, centroids, the next
// triangle toward another), the steering query and the search for points outside the view.
// Every function is a guest entry; other translated code calls them directly.
//
// The resource is game data and is not trusted. It carries no size, so the memory that holds
// its data block bounds it: before anything is allocated its tables and region blocks must lie
// inside that memory, switch counts be 0..3, region ids name a row of the routing matrix, and
// neighbour and link triangle indices name triangles of their regions; a block that breaks this
// is refused (one "[nav]" line) and leaves no mesh loaded, so every query takes its empty
// result.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- resource format ----
constexpr u32 NAV_SIGNATURE_TEXT = 0x39913c;  // word: address of the signature text
constexpr u32 NAV_VERSION = 0x20003;
constexpr u32 NAV_HEADER_DATA = 20;  // the data block's address in the resource header
constexpr u32 NAV_RES_TYPE = 1004;   // the type id of the header's directory entry

// NavTriangle: three vertices (x, y, z, h), then the x-y lengths of the three edges.
constexpr u32 NTRI_VERTEX_BYTES = 16, NTRI_X = 0, NTRI_Y = 4, NTRI_Z = 8, NTRI_H = 12;
constexpr u32 NTRI_EDGE_LENGTHS = 48, NTRI_BYTES = 60;
constexpr u32 NAV_NEIGHBOUR_BYTES = 12;  // three s32 triangle indices
constexpr u32 NAV_BOX_BYTES = 24;

// NavLink (44 bytes).
constexpr u32 NLINK_REGION_A = 0, NLINK_TRI_A = 4, NLINK_P = 8, NLINK_REGION_B = 20;
constexpr u32 NLINK_TRI_B = 24, NLINK_Q = 28, NLINK_ACTIVE = 40, NLINK_BYTES = 44;

// NavRegion, the run-time region record (192 bytes).
constexpr u32 NREG_ID = 0, NREG_SWITCH_COUNT = 4, NREG_TRI_COUNTS = 8, NREG_TRI_LISTS = 40;
constexpr u32 NREG_NBR_LISTS = 72, NREG_EDGE_TABLES = 104, NREG_SWITCHES = 136;
constexpr u32 NREG_BOX_MIN = 160, NREG_BOX_MAX = 176, NREG_BYTES = 192;
constexpr s32 NREG_MAX_SWITCHES = 3;

// Variant list headers: NavTriList, NavNeighbourList, NavNextEdgeTable.
constexpr u32 NTL_COUNT = 0, NTL_FIRST = 4, NTL_BYTES = 8;
constexpr u32 NNL_COUNT = 0, NNL_FIRST = 4, NNL_TRIS = 8, NNL_BYTES = 12;
constexpr u32 NET_TABLE = 0, NET_ENTRIES = 4, NET_COUNT = 8, NET_TRIS = 12, NET_NBRS = 16;
constexpr u32 NET_BYTES = 20;

// ---- module state ----
constexpr u32 NAV_HEADER = 0x39957c, NAV_LOADED = 0x399580, NAV_REGION_COUNT = 0x399584;
constexpr u32 NAV_REGIONS = 0x399588, NAV_OFFSETS = 0x39958c, NAV_BOXES = 0x399590;
constexpr u32 NAV_LINK_COUNT = 0x399594, NAV_LINKS = 0x399598, NAV_SWITCH_COUNT = 0x39959c;
constexpr u32 NAV_SWITCHES = 0x3995a0, NAV_ROUTE_DIM = 0x3995a4, NAV_ROUTES = 0x3995a8;
constexpr u32 NAV_RING_HEAD = 0x3995ac;
// History ring of NavHistoryEntry {region record, triangle index}.
constexpr u32 NAV_RING = 0x3a7f90, NAV_RING_ENTRIES = 40, NHIST_REGION = 0, NHIST_TRI = 4;
constexpr u32 NHIST_BYTES = 8;

// ---- resource and loader ----
void res_reset(GuestContext& c);
void res_load(GuestContext& c, u32 header);
u32 res_is_loaded(GuestContext& c);
u32 res_get_counts(GuestContext& c, u32 regions_out, u32 links_out, u32 triangles_out);
s32 res_link_count(GuestContext& c);
u32 res_link_get(GuestContext& c, s32 index);
void res_link_set_active(GuestContext& c, s32 index, u32 value);
void res_switch_set(GuestContext& c, s32 number, s32 value);
s32 res_switch_get(GuestContext& c, s32 number);
u32 res_region_find(GuestContext& c, s32 id);
s32 res_region_variant(GuestContext& c, u32 region);
s32 res_region_tri_count(GuestContext& c, u32 region);
void res_ring_reset(GuestContext& c);
void res_region_init(GuestContext& c, u32 region);
void res_region_parse(GuestContext& c, u32 region, u32 block, u32 box_min, u32 box_max);
void res_trilist_init(GuestContext& c, u32 list);
u32 res_trilist_set(GuestContext& c, u32 list, s32 count, u32 first);
u32 res_nbrlist_set(GuestContext& c, u32 list, s32 count, u32 first, u32 tris);
void res_edgetab_init(GuestContext& c, u32 table);
u32 res_edgetab_set(GuestContext& c, u32 table, s32 count, u32 entries, u32 tris, u32 nbrs);

// The list header of the region's current variant at `lists` (NREG_TRI_LISTS, NREG_NBR_LISTS or
// NREG_EDGE_TABLES), 0 when the variant index selects no variant (the region then has no
// triangles).
u32 nav_variant_list(GuestContext& c, u32 region, u32 lists);
// Triangle t of the region's current variant, 0 when there is no such triangle.
u32 nav_triangle(GuestContext& c, u32 region, s32 t);

// ---- geometry queries ----
constexpr f32 NAV_FLT_MAX = 3.4028235e38f;

f32 res_region_box_distance(GuestContext& c, u32 region, u32 position);
f32 res_tri_distance_sq(GuestContext& c, u32 triangle, f32 x, f32 y);
s32 res_trilist_nearest(GuestContext& c, u32 list, u32 position, u32 distance_out);
f32 res_region_nearest_tri(GuestContext& c, u32 region, u32 position, u32 tri_out);
u32 res_locate(GuestContext& c, u32 position, u32 tri_out, u32 distance_out);
void res_tri_vertex(GuestContext& c, u32 out, u32 triangle, s32 vertex);
f32 res_tri_vertex_z(GuestContext& c, u32 triangle, s32 vertex);
f32 res_tri_vertex_h(GuestContext& c, u32 triangle, s32 vertex);
void res_tri_centroid(GuestContext& c, u32 out, u32 triangle);
void res_tri_centroid_at(GuestContext& c, u32 out, u32 region, s32 t);
void res_tri_z_range(GuestContext& c, u32 triangle, u32 low_out, u32 high_out);
void res_tri_normal(GuestContext& c, u32 out, u32 triangle);
u32 res_nbrlist_entry(GuestContext& c, u32 list, s32 t);
u32 res_edgetab_entry(GuestContext& c, u32 table, s32 from, s32 to);
s32 res_next_tri(GuestContext& c, u32 table, s32 from, s32 to);

// C++ forms of the queries above that give their results by reference (no guest out-pointers).
struct NavVec {
  f32 x, y, z, w;
};
NavVec nav_centroid(u32 triangle);
void nav_store_vec(u32 at, const NavVec& v);
s32 nav_trilist_nearest(GuestContext& c, u32 list, u32 position, f32& distance);
f32 nav_region_nearest_tri(GuestContext& c, u32 region, u32 position, s32& t);
// The candidate regions of a position (up to four whose box holds it, else the nearest); the
// number of candidates, 0 when there are no regions.
constexpr u32 NAV_MAX_CANDIDATES = 4;
u32 nav_candidates(GuestContext& c, u32 position, u32 (&regions)[NAV_MAX_CANDIDATES]);
u32 nav_locate(GuestContext& c, u32 position, s32& t, f32& distance);

// ---- steering query ----
s32 res_evaluate(GuestContext& c, u32 start, u32 goal, u32 angle_out, u32 position_out,
                 u32 climb_out, f32 heading);
u32 res_link_choose(GuestContext& c, u32 position, s32 region_a, s32 region_b);
f32 res_link_cross_target(GuestContext& c, u32 region, u32 position, s32 t, u32 out);
// The guest entry takes outClimb as its first stack argument.
u32 res_route_step(GuestContext& c, u32 region, u32 start, u32 goal, s32 ts, s32 tg, u32 unused,
                   u32 angle_out, u32 position_out, f32 heading);
u32 nav_route_step(GuestContext& c, u32 region, u32 start, u32 goal, s32 ts, s32 tg,
                   u32 angle_out, u32 position_out, u32 climb_out, f32 heading);

// ---- out-of-view point search ----
u32 res_find_hidden_recent(GuestContext& c, u32 out);
u32 res_find_hidden_near(GuestContext& c, u32 position, u32 out, u32 view);

}  // namespace guest
