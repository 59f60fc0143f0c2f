// The soft-body simulation: records addressed by handle (one kind-0 record built by a script
// object, eight kind-1 chain records on models), their mass points stepped by Verlet integration,
// the constraints that hold the points together (pools, keyed list tables and point links), the
// force records, the collider spheres and the drawing of a cloth grid. Every function is also a
// guest entry; record layouts are field offsets.
#pragma once
#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"

namespace guest {

// ---- Pooled soft-body records: RecHandle = kind << 16 | index, -1 = none ----
constexpr u32 REC_FREE_HEADS = 0x399e40, REC_ACTIVE_HEADS = 0x399e48;  // + 4 x kind
constexpr u32 REC128_RECORD = 0x51d220, REC704_RECORDS = 0x51d2a0;
constexpr u32 REC128_BYTES = 128, REC704_BYTES = 704, REC704_COUNT = 8;
constexpr u32 REC_NONE = 0xffffffff;
// Record header common to both kinds.
constexpr u32 PREC_VTABLE = 0, PREC_NEXT = 4, PREC_HANDLE = 8, PREC_GRAVITY = 12, PREC_BUILT = 16;
constexpr u32 PREC_TRANSFORM = 32, PREC_POINT_COUNT = 96, PREC_POINTS = 100;
constexpr u32 PREC_EXTRA_COUNT = 104, PREC_EXTRA_TABLE = 108;
constexpr u32 PREC_VT_BASE = 0x3955a0, PREC_VT_128 = 0x395560, PREC_VT_704 = 0x395520;
// Slots of the record classes' tables.
constexpr u32 PREC_SLOT_BUILD = 8, PREC_SLOT_CLEAN_A = 12, PREC_SLOT_CLEAN_B = 16, PREC_SLOT_STEP = 20;
constexpr u32 PREC_SLOT_POST_STEP = 24, PREC_SLOT_ATTACH_POINT = 32, PREC_SLOT_RELEASE = 40;
constexpr u32 PREC_SLOT_NOTIFY = 44, PREC_SLOT_POINT_AT = 48;
// A soft-body record's operation `slot`, left out where its table holds none (a table the game's
// data fills only in part): no word of 0 is called.
template <typename... A>
void prec_vcall(GuestContext& c, u32 rec, u32 slot, A... args) {
  const u32 table = mem_load32(rec + PREC_VTABLE);
  if (table == 0 || mem_load32(table + slot) == 0) return;
  ps2_invoke<void>(c, mem_load32(table + slot), rec, args...);
}
// Kind 0 (PooledRec128).
constexpr u32 REC128_CUT_COUNTER = 112, REC128_STRIP_SIZE_MAX = 116;
// Kind 1 (PooledRec704): owner model, chains of ChainNodes, constraint handles it frees itself.
constexpr u32 REC704_OWNER = 112, REC704_CHAIN_COUNT = 116, REC704_CHAINS = 120;
constexpr u32 REC704_NODE_COUNT = 184, REC704_NODES = 188, REC704_HANDLE_COUNT = 572;
constexpr u32 REC704_HANDLES = 576, REC704_MAX_CHAINS = 16, REC704_MAX_NODES = 48;
constexpr u32 REC704_MAX_HANDLES = 32;
constexpr u32 CHAIN_NODE_POINT = 0, CHAIN_NODE_NEXT = 4, CHAIN_NODE_BYTES = 8;

// ---- Soft-body descriptions (game data, read in place) ----
constexpr u32 SDESC_POINT_COUNT = 8, SDESC_CONSTRAINT_COUNT = 12, SDESC_GRAVITY = 16;
constexpr u32 SDESC_SKIP_COUNT = 20, SDESC_EXTRA_COUNT = 24, SDESC_STRIP_COUNT = 28;
constexpr u32 SDESC_PART_ID = 32, SDESC_ENTRIES = 48;
constexpr u32 SDPT_ID = 0, SDPT_HAS_DIR = 4, SDPT_MASS = 8, SDPT_SPRING = 12, SDPT_POSITION = 16;
constexpr u32 SDPT_DIR = 28, SDPT_BONE = 40, SDPT_RESPONSE = 44, SDPT_BYTES = 48;
constexpr u32 SDC_TYPE = 0, SDC_ID_A = 4, SDC_ID_B = 8, SDC_REST = 12, SDC_DIST_TAG = 16;
constexpr u32 SDC_PIN_TARGET = 8, SDC_PIN_TAG = 20, SDC_ATTACH_WORD = 8;
constexpr u32 SDC_DIST_BYTES = 32, SDC_PIN_BYTES = 24, SDC_ATTACH_BYTES = 16, SDC_SKIP_BYTES = 32;
constexpr u32 SDX_BYTES = 16, SDS_SIZE = 8, SDS_IDS = 16, SDS_BYTES = 32;

// ---- SoftPoint (144 bytes) and its pool ----
constexpr u32 SPT_POSITION = 0, SPT_PREVIOUS = 16, SPT_INITIAL = 32, SPT_ANCHOR = 48, SPT_BEND = 52;
constexpr u32 SPT_PUSH = 56, SPT_FORCE = 64, SPT_MASS = 80, SPT_SPRING = 84, SPT_RESPONSE = 88;
constexpr u32 SPT_OWNER = 92, SPT_TAG = 96, SPT_ID = 100, SPT_BONE = 104, SPT_NEXT = 108;
constexpr u32 SPT_PREV = 112, SPT_STAMP = 116, SPT_LINKS = 120, SPT_ATTACHMENT = 124, SPT_INDEX = 128;
constexpr u32 SPT_BYTES = 144, SPT_COUNT = 64;
constexpr u32 SPT_POOL = 0x513480, SPT_FREE_HEAD = 0x515880, SPT_FREE_TAIL = 0x515910;
// Force records: SoftAnchor (48 bytes), SoftBend (16), SoftPush (48); 128 of each.
constexpr u32 SANC_BASE = 0, SANC_POINT = 4, SANC_DIR = 16, SANC_NEXT = 32, SANC_BYTES = 48;
constexpr u32 SBEND_P0 = 0, SBEND_P1 = 4, SBEND_P2 = 8, SBEND_NEXT = 12, SBEND_BYTES = 16;
constexpr u32 SPUSH_POINT = 0, SPUSH_FORCE = 16, SPUSH_NEXT = 32, SPUSH_BYTES = 48;
constexpr u32 SFORCE_RECORDS = 128;
constexpr u32 SANC_POOL = 0x5159a0, SANC_USED_HEAD = 0x399e14, SANC_USED_TAIL = 0x399e18;
constexpr u32 SANC_FREE = 0x399e1c;
constexpr u32 SBEND_POOL = 0x5171a0, SBEND_USED_HEAD = 0x399e20, SBEND_USED_TAIL = 0x399e24;
constexpr u32 SBEND_FREE = 0x399e28;
constexpr u32 SPUSH_POOL = 0x5179a0, SPUSH_USED_HEAD = 0x399e2c, SPUSH_USED_TAIL = 0x399e30;
constexpr u32 SPUSH_FREE = 0x399e34;
// The point force: gravity's weight divisor.
constexpr f32 SOFT_GRAVITY_WEIGHT_DIV = 32.7f;

// ---- Constraints: SoftHandle = kind << 16 | index ----
constexpr u32 SOFT_KINDS = 7, SOFT_KIND_DIST = 0, SOFT_KIND_COLLIDE = 1, SOFT_KIND_PIN = 2;
constexpr u32 SOFT_KIND_ATTACH = 4, SOFT_KIND_WELD = 5, SOFT_KIND_RUNG = 6;
// Pool pointers of kinds 0, 1, 2, 4, 5, 6 (kind 3 has no pool).
constexpr u32 SOFT_POOL_PTRS = 0x399df4;
constexpr u32 SOFT_FREE_HEADS = 0x50ef40;  // + 4 x kind
constexpr u32 SOFT_TABLES = 0x50efc0, STAB_BYTES = 1448;  // table k at + 1448 x k
constexpr u32 SOFT_VISIT_COUNTER = 0x399e50;
// SoftConstraint base and the kinds' fields.
constexpr u32 SCON_VTABLE = 0, SCON_HANDLE = 4, SCON_KEY = 8, SCON_POINT = 12, SCON_NEXT = 16, SCON_PREV = 20;
constexpr u32 SCON_DIST_REST = 24, SCON_DIST_TAG = 28, SCON_DIST_POINT_B = 32;
constexpr u32 SCON_COLL_COUNT = 24, SCON_COLL_LIST = 28, SCON_COLL_MAX = 16;
constexpr u32 SCON_PIN_TAG = 24, SCON_PIN_TARGET = 32;
constexpr u32 SCON_ATT_OBJECT = 24, SCON_ATT_EMBEDDED = 32;
constexpr u32 SCON_PAIR_POINT_B = 24, SCON_RUNG_REST = 28;
constexpr u32 SCON_VT_BASE = 0x395640, SCON_VT_DIST = 0x395710, SCON_VT_COLLIDE = 0x395610;
constexpr u32 SCON_VT_PIN = 0x395740, SCON_VT_ATTACH = 0x3955e0, SCON_VT_WELD = 0x3956b0;
constexpr u32 SCON_VT_RUNG = 0x3956e0;
constexpr u32 SCON_SLOT_SOLVE = 8, SCON_SLOT_RELEASE = 16, SCON_SLOT_MATCH = 20, SCON_SLOT_SET_FLOAT = 24;
constexpr u32 SCON_SLOT_SET_VECTOR = 28, SCON_SLOT_MOVE = 32;
// The carried object's slots of a kind-4 constraint.
constexpr u32 SCON_ATT_SLOT_FORWARD = 8, SCON_ATT_SLOT_MOVED = 12, SCON_ATT_SLOT_BIND = 28;
// SoftListTable and SoftList.
constexpr u32 STAB_USED = 0, STAB_USED_LISTS = 4, STAB_ID = 244, STAB_FREE_LISTS = 248;
constexpr u32 STAB_LISTS = 488, STAB_MAX_LISTS = 60;
constexpr u32 SKL_KEY = 0, SKL_COUNT = 4, SKL_FIRST = 8, SKL_LAST = 12, SKL_BYTES = 16;
// SoftLink nodes.
constexpr u32 SLINK_NODES = 0x511780, SLINK_COUNT = 928, SLINK_FREE = 0x399e0c;
constexpr u32 SLINK_HANDLE = 0, SLINK_NEXT = 4, SLINK_BYTES = 8;

// ---- Colliders (224-byte scene objects) ----
constexpr u32 COLLIDER_TABLE = 0x51e8a0, COLLIDER_ARRAY = 0x51e9a0, COLLIDER_IN_USE_COUNT = 0x399e54;
constexpr u32 COLLIDER_COUNT = 64, COLLIDER_BYTES = 224;
constexpr u32 COLLIDER_DESCRIPTOR = 0x382860, COLLIDER_VT = 0x395670;
constexpr u32 COLL_CENTRE = 192, COLL_KEY = 208, COLL_RADIUS = 212, COLL_VALUE = 216, COLL_IN_USE = 220;

// ---- Cloth grid drawing ----
constexpr u32 CLOTH_OBJ_MATERIAL = 12, CLOTH_OBJ_GRID = 16, CLOTH_MAT_BLOCK = 1376;
constexpr u32 CGRID_ROWS_XFORM = 208, CGRID_ROWS = 272, CGRID_COLS = 276, CGRID_POINTS = 280;
constexpr u32 CGRID_COLOUR = 1312;
constexpr u32 CLOTH_VERTICES = 0x5191a0, CLOTH_NORMALS = 0x51c1a0, CLOTH_MATRIX_BLOCK = 0x51d1a0;
constexpr u32 CLOTH_BACK_ROTATION = 0x51d1e0, CLOTH_VERTEX_BYTES = 48, CLOTH_MAX_NORMALS = 256;
constexpr u32 CLOTH_MAX_VERTICES = 256, CLOTH_NO_CLOSE = 0x8000;
constexpr u32 LIGHTSET_DIRECTION = 16, LIGHTSET_COLOUR = 80;

// ---- Handle pools ----
void rec_pools_reset(GuestContext& c);
void rec_pools_step(GuestContext& c, f32 dt);
s32 rec_handle_alloc(GuestContext& c, u32 kind, u32 desc, u32 owner);
void rec_handle_free(GuestContext& c, s32 handle);
u32 rec_handle_resolve(GuestContext& c, s32 handle);
void rec_handle_notify(GuestContext& c, s32 handle, u32 value);
void rec_handle_set_transform(GuestContext& c, s32 handle, u32 old_frame, u32 new_frame, u32 reattach);
void rec_set_transform(GuestContext& c, u32 rec, u32 b, u32 a, u32 move, u32 reattach);
void pooled_rec_set_owner(GuestContext& c, u32 rec, u32 owner);
u32 pooled_rec_item(GuestContext& c, u32 rec, s32 index);
s32 rec_constraint_count(GuestContext& c, u32 rec);
void rec_constraint_get(GuestContext& c, u32 rec, s32 index, u32 first_out, u32 second_out, u32 handle_out);
void rec_constraint_points(GuestContext& c, u32 unused, u32 handle, u32 first_out, u32 second_out);
u32 rec_constraint_query(GuestContext& c, s32 handle, u32 tag, u32 value);
u32 rec_constraint_set_float(GuestContext& c, s32 handle, u32 tag, f32 value);
u32 rec_walk_matches(GuestContext& c, s32 handle, u32 tag, u32 vec);

// ---- Record base class and kind 0 ----
u32 pooled_rec_construct(GuestContext& c, u32 rec);
void pooled_rec128_construct(GuestContext& c, u32 rec);
void rec_points_clear(GuestContext& c, u32 rec);
void rec_point_attach(GuestContext& c, u32 rec, u32 point);
void rec_points_release(GuestContext& c, u32 rec);
void rec_points_remove_tag(GuestContext& c, u32 rec, u32 tag);
u32 rec_point_at(GuestContext& c, u32 rec, s32 index);
u32 rec_point_find(GuestContext& c, u32 rec, u32 id);
void rec_point_detach(GuestContext& c, u32 rec, u32 point);
void rec128_build(GuestContext& c, u32 rec, u32 desc);
// The step of both kinds (the kind-1 record's step is the same body).
void rec128_step(GuestContext& c, u32 rec, f32 dt);
s32 rec128_cut(GuestContext& c, u32 rec, u32 handle, f32 t);
// The axis a record's script object gives it (turned into the record's frame and normalised)
// and the two values that go with it. The record layouts end long before the words the game
// keeps them in, so each pool record has a block of its own in low guest RAM, which the game
// leaves unused: block 0 for the kind-0 record, 1 + k for kind-1 record k.
constexpr u32 REC_AXIS_BLOCKS = owned::REC_AXIS_BLOCKS, REC_AXIS_BYTES = 32;
static_assert(REC_AXIS_BLOCKS + (1 + REC704_COUNT) * REC_AXIS_BYTES <= owned::REC_AXIS_BLOCKS_END);
constexpr u32 REC_AXIS_VECTOR = 0, REC_AXIS_VALUE_A = 16, REC_AXIS_VALUE_B = 20;
// The record's block, 0 for an address that starts no pool record.
u32 rec_axis_block(u32 rec);
void rec_set_axis(GuestContext& c, u32 rec, u32 v);
// Keeps the two values beside the axis (nothing for an address that starts no pool record).
void rec_set_axis_values(u32 rec, f32 a, f32 b);
// The builds' shared steps (plain helpers): a point from a point entry, and a distance or pin
// constraint from a constraint entry (returns the entry's size, 0 for another type).
u32 softrec_make_point(GuestContext& c, u32 rec, u32 desc, u32 entry, u32 scratch);
// Whether `bytes` of an entry of the description at `desc` lie in the bytes that hold the
// description (res_bytes_left: its resource's, else its memory region's).
bool softrec_entry_fits(u32 desc, u32 entry, u64 bytes);
// Whether a strip entry and its list of point ids lie in those bytes.
bool softrec_strip_fits(u32 desc, u32 strip);
u32 softrec_build_constraint(GuestContext& c, u32 rec, u32 desc, u32 entry, u32 scratch, u32 out);

// ---- Point force ----
void softpt_force(GuestContext& c, u32 out, u32 point, f32 dt);

// ---- Constraint kinds ----
u32 soft_construct(GuestContext& c, u32 r);
u32 soft_collide_construct(GuestContext& c, u32 r);
u32 soft_bone_construct(GuestContext& c, u32 r);
void soft_bind_point(GuestContext& c, u32 r, u32 point);
void soft_dist_bind(GuestContext& c, u32 r, u32 point, u32 tag, f32 rest);
void soft_pin_set(GuestContext& c, u32 r, u32 target, u32 key, u32 tag);
void soft_collide_add(GuestContext& c, u32 r, u32 collider, u32 key);
u32 soft_bone_bind(GuestContext& c, u32 r, u32 owner, u32 word);
void soft_bone_snap(GuestContext& c, u32 r);
u32 soft_bone_forward(GuestContext& c, u32 r);
void soft_bone_move(GuestContext& c, u32 r, u32 m);
u32 soft_match_point(GuestContext& c, u32 r, u32 key, u32 tag);
u32 soft_match_pair(GuestContext& c, u32 r, u32 key, u32 tag);
u32 soft_dist_match(GuestContext& c, u32 r, u32 key, u32 tag);
u32 soft_dist_set_rest(GuestContext& c, u32 r, u32 key, u32 tag, f32 length);
u32 soft_pin_set_target(GuestContext& c, u32 r, u32 key, u32 tag, u32 vec);
void soft_dist_relax(GuestContext& c, u32 r);
void soft_collide_relax(GuestContext& c, u32 r);
void soft_pin_relax(GuestContext& c, u32 r);
void soft_weld_relax(GuestContext& c, u32 r);
void soft_rung_relax(GuestContext& c, u32 r);
void soft_rung_normal(GuestContext& c, u32 r);

// ---- Cloth grid ----
u32 cloth_grid_draw(GuestContext& c, u32 object);

// ---- Colliders ----
void collider_construct(GuestContext& c, u32 k);
void collider_pool_reset(GuestContext& c);
u32 collider_alloc(GuestContext& c, u32 key, u32 centre, u32 value, u32 name, f32 radius);
void collider_free(GuestContext& c, u32 k);
u32 collider_matches(GuestContext& c, u32 k, u32 key, u32 centre, u32 value, f32 radius);
u32 script_ref6_clear(GuestContext& c, u32 r);

// ---- Constraint pools and keyed lists ----
void soft_pools_init(GuestContext& c);
u32 soft_create(GuestContext& c, u32 key, u32 kind, u32 out);
u32 soft_create_distance(GuestContext& c, u32 key, u32 out);
u32 soft_create_collide(GuestContext& c, u32 key, u32 out);
u32 soft_create_pin(GuestContext& c, u32 key, u32 out);
u32 soft_create_attach(GuestContext& c, u32 key, u32 out);
void soft_free(GuestContext& c, u32 handle);
u32 soft_resolve(GuestContext& c, u32 handle);
u32 soft_table_find(GuestContext& c, s32 kind, u32 key);
void soft_bone_move_all(GuestContext& c, u32 key, u32 m);
void soft_relax_all(GuestContext& c);
u32 soft_table_ctor(GuestContext& c, u32 table);
void soft_table_init(GuestContext& c, u32 table, u32 id);
void soft_table_insert(GuestContext& c, u32 table, u32 key, u32 item);
void soft_table_remove(GuestContext& c, u32 table, u32 item);
void soft_list_init(GuestContext& c, u32 list, u32 key);
void soft_list_push(GuestContext& c, u32 list, u32 item);
u32 soft_list_remove(GuestContext& c, u32 list, u32 item);
u32 soft_link_pop(GuestContext& c);
void soft_link_push(GuestContext& c, u32 node);
void softpt_link_add(GuestContext& c, u32 point, u32 handle);
void softpt_link_remove(GuestContext& c, u32 point, u32 handle);
u32 softpt_is_connected(GuestContext& c, u32 point);
u32 soft_dist_construct(GuestContext& c, u32 r);
u32 soft_pin_construct(GuestContext& c, u32 r);
u32 soft_weld_construct(GuestContext& c, u32 r);
u32 soft_rung_construct(GuestContext& c, u32 r);

// ---- Points and force records ----
void softpt_pool_init(GuestContext& c);
u32 softpt_alloc(GuestContext& c);
void softpt_free(GuestContext& c, u32 p);
void softpt_init(GuestContext& c, u32 p, u32 position, f32 mass, f32 spring, f32 response);
void softpt_integrate(GuestContext& c, u32 p, f32 dt);
u32 softpt_ctor(GuestContext& c, u32 p);
void softforce_pools_init(GuestContext& c);
void softforce_push_reset(GuestContext& c);
void softforce_anchor_add(GuestContext& c, u32 base, u32 p, u32 dir);
void softforce_bend_add(GuestContext& c, u32 p0, u32 p1, u32 p2);
void softforce_push_add(GuestContext& c, u32 p, u32 force);
void softforce_forget_point(GuestContext& c, u32 p);

// ---- Chain soft body (kind 1) ----
u32 pooled_rec704_construct(GuestContext& c, u32 rec);
void rec704_build(GuestContext& c, u32 rec, u32 desc);
void rec704_release(GuestContext& c, u32 rec);
u32 rec704_is_built(GuestContext& c, u32 rec);

}  // namespace guest
