// The loaded world and the collision module: the world-state block and the world image read in
// place (their layout: world_image.h), world loading, the per-frame and per-view world hooks,
// the world accessors and the surface crossing query, the height grid, the fixed pools of
// collision bodies, volumes, rigid-body attachments and update subscriptions, the collision
// queries over the world and the scans of the body pool, the volume pass of a view, the colour
// at a collision hit, the callback lists and the keyed data entries of record types 100 to 108.
// Every function is also a guest entry.
#pragma once
#include "guest/world/world_collision.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- WorldState: one static block (its first words: world_image.h) ----
constexpr u32 WS_BYTES = 0x3fc0, WS_LIGHT_POINT = 32, WS_MATRIX = 48;
constexpr u32 WS_CAMERA_INDEX = 0x3f80, WS_CAMERA_COUNT = 0x3f84, WS_CAMERA_TEXTURES = 0x3f88;
constexpr u32 WS_CALLBACK = 0x3f98, WS_WORD_3F9C = 0x3f9c, WS_PORTAL_BYTES = 0x3fa0;
constexpr u32 WS_ALL_ITEMS = 0x3fa4, WS_HAS_PORTALS = 0x3fa8, WS_NO_SURFACES = 0x3fa9;
constexpr u32 WS_BYTE_3FAA = 0x3faa;
constexpr u32 WORLD_CAMERA_BYTES = 1984;
// WorldItemVisEntry (8 bytes per item).
constexpr u32 VIS_VISIBLE = 0, VIS_CAMERA_FLAG = 1, VIS_CAMERA_INDEX = 4, VIS_BYTES = 8;

// ---- WorldData fields read by the world module alone ----
constexpr u32 WD_LIGHT_COLOUR = 164, WD_LIGHT_DIR = 176, WD_LIGHT2_COLOUR = 188;
// WorldItem: pass and layer keys. A portal (WP_*) is the world module's surface: its per-side
// words +8/+12 are the values a crossing reports.
constexpr u32 WI_PASS_KEY = 128, WI_LAYER_KEY = 132;

// WorldHeightGrid (the sub-state record; its samples at SUBSTATE_REF).
constexpr u32 WG_COLUMNS = 0, WG_ROWS = 4, WG_SCALE = 8, WG_ORIGIN_X = 16, WG_ORIGIN_Y = 20;
constexpr u32 WG_SAMPLES = SUBSTATE_REF, WG_MODE = 32, WG_DTYPE_A = 36, WG_DTYPE_B = 40;
constexpr u32 WG_BYTES = 44;
constexpr f32 WG_TWELFTH = 0.083333328f;  // 0x3daaaaaa
constexpr f32 WG_TINY = 1.0e-7f;          // 0x33d6bf95: stands for a zero x or y direction

// WorldEnvRecord: the light height.
constexpr u32 WE_LIGHT_HEIGHT = 0;
constexpr f32 WORLD_DEFAULT_LIGHT_HEIGHT = 30.0f, WORLD_LIGHT_DISTANCE = -25.0f;

// Light records handed to the light module (48 bytes; the direction light fills up to +47).
constexpr u32 LREC_DIR = 0, LREC_KIND = 16, LREC_COLOUR = 20, LREC_RANGE = 44, LREC_BYTES = 64;
constexpr f32 LREC_DIR_RANGE = 1000000.0f;

// Statics of the world module.
constexpr u32 WORLD_VIEW_COUNTER = 0x399d90;
// The streaming driver's per-item states (its item array) and the delay before an item is
// present.
constexpr u32 WORLD_DRIVER_STATES = WORLD_STREAM + WSTR_ITEMS + WSI_STATE;
constexpr u32 WORLD_DRIVER_STATE_STRIDE = WSI_BYTES;
constexpr u32 WORLD_DRIVER_PRESENT = u32(WSTR_ITEM_PRESENT);
constexpr u32 WORLD_DRIVER_TRANSITION_TIME = WORLD_STREAM + WSTR_PRESENT_DELAY;
// Caches of the ground ray march, each with its guard byte.
constexpr u32 WG_CACHE_SIZE = 0x399d6c, WG_CACHE_SIZE_READY = 0x399d70;
constexpr u32 WG_CACHE_SCALE = 0x509b80, WG_CACHE_SCALE_READY = 0x399d74;
constexpr u32 WG_CACHE_ORIGIN = 0x509b90, WG_CACHE_ORIGIN_READY = 0x399d78;

// ---- CollQuery: the surface test keeps the entry side in the item word ----
constexpr u32 CQ_SIDE = CQ_ITEM;
// Kernel modes of coll_query_begin.
constexpr u32 CQ_MODE_SEGMENT = 0, CQ_MODE_RADII = 1;

// ---- Registries and pools of the collision module ----
// LinkRegistry header (the object core's component manager) and its base table.
constexpr u32 REGISTRY_BASE_TABLE = 0x395430, REGISTRY_SLOT_RESET = 20;
// The six registries.
constexpr u32 BODY_POOL = 0x3a9710, VIEWCB_LIST = 0x3a9740, VOLUME_POOL = 0x3a9760;
constexpr u32 FRAMECB_LIST = 0x3a9790, BODYLINK_POOL = 0x3a97b0, UPDSUB_POOL = 0x3a99e0;
constexpr u32 BODY_POOL_TABLE = 0x392fc0, VIEWCB_TABLE = 0x392fe0, VOLUME_POOL_TABLE = 0x393000;
constexpr u32 FRAMECB_TABLE = 0x393020, BODYLINK_TABLE = 0x393040, UPDSUB_TABLE = 0x393060;
constexpr u32 KEY_VIEWCB = 4, KEY_VOLUME = 2, KEY_FRAMECB = 11, KEY_BODYLINK = 6;
constexpr u32 KEY_UPDSUB = 1;
// Element free-list link (every pool) and the callback record of a list entry.
constexpr u32 POOL_ELEMENT_LINK = 24, CALLBACK_RECORD = 24;

// FixedPool counter blocks: capacity, used, high-water mark, free list, deferred releases.
struct PoolCounters {
  u32 capacity, used, high, free, deferred;
};
constexpr PoolCounters BODY_POOL_COUNTERS{24, 28, 32, 36, 40};
constexpr PoolCounters VOLUME_POOL_COUNTERS{24, 28, 32, 36, 40};
constexpr PoolCounters BODYLINK_POOL_COUNTERS{20, 24, 28, 32, 36};
constexpr PoolCounters UPDSUB_POOL_COUNTERS{48, 52, 56, 60, 64};
// Body pool: update byte and the OR of the chained bodies' flag words.
constexpr u32 BPOOL_STARTED = 20, BPOOL_FLAG_OR = 44;
// Volume pool: camera records still active during the volume pass.
constexpr u32 VPOOL_ACTIVE_CAMERAS = 20;
// Update-subscription pool: seven channel list heads and the walk's cursor.
constexpr u32 UPOOL_CHANNELS = 20, UPOOL_CURSOR = 68, UPOOL_CHANNEL_COUNT = 7;

// CollVolume (272 bytes): size factors, callbacks, box and bucket.
constexpr u32 CV_SIZE_A = 56, CV_SIZE_B = 60, CV_DRAW_CALLBACK = 84, CV_LIGHT_CALLBACK = 96;
constexpr u32 CV_BOX_MIN = 112, CV_BOX_MAX = 128, CV_KIND = 176, CV_BUCKET = 180;
constexpr u32 CV_BYTES = 272;
// BodyLink (144 bytes) and UpdateSubscription (188 bytes).
constexpr u32 BL_BYTES = 144, UPDSUB_BYTES = 188, UPDSUB_CHANNEL_LINKS = 124;
// Rigid-body blocks: 128 of 608 bytes, the table of their addresses, free and taken lists.
constexpr u32 RBLOCK_COUNT = 128, RBLOCK_BYTES = 608, RBLOCK_LINK = 592;
constexpr u32 RBLOCK_TABLE = 0x3a97e0, RBLOCK_FREE = 0x3997c4, RBLOCK_TAKEN = 0x3997c8;

// The settings record (its address at 0x3995d4): the pools' capacities.
constexpr u32 SETTINGS_RECORD = 0x3995d4;
constexpr u32 SETTINGS_UPDSUB_CAPACITY = 136, SETTINGS_VOLUME_CAPACITY = 140;
constexpr u32 SETTINGS_BODY_CAPACITY = 144, SETTINGS_BODYLINK_CAPACITY = 148;

// ---- Body-pool scans ----
// BodyScan (188 bytes): point, radius, height, box half-extents and turn, mask and owners.
constexpr u32 BSCAN_POINT = 0, BSCAN_RADIUS = 16, BSCAN_HEIGHT = 20, BSCAN_HALF = 32;
constexpr u32 BSCAN_TURN = 48, BSCAN_MASK = 52, BSCAN_COUNT = 56, BSCAN_OWNERS = 60;
constexpr u32 BSCAN_MAX = 32, BSCAN_BYTES = 192;
// ObjKindScan (156 bytes): the cylinder scan's record, also the target queries' in-range scan;
// a stack slot of OKS_SLOT_BYTES keeps what follows it on a quadword.
constexpr u32 OKS_OWNER = 0, OKS_RADIUS = 4, OKS_HEIGHT = 8, OKS_ANGLE = 12, OKS_MASK = 16;
constexpr u32 OKS_CENTRED = 20, OKS_COUNT = 24, OKS_OBJECTS = 28, OKS_MAX = 32, OKS_BYTES = 156;
constexpr u32 OKS_SLOT_BYTES = 160;
// Object fields the cylinder scan reads.
constexpr u32 SCAN_OBJECT_POSITION = 112, SCAN_OBJECT_HEADING = 136;

// ---- Volume pass: camera records of the per-item camera table ----
constexpr u32 CAMREC_FRUSTUM = 32, CAMREC_NEXT = 1984, CAMREC_ACTIVE = 1988;
constexpr u32 CAMREC_INSIDE = 1989;
constexpr u32 LIGHT_LIST_BYTES = 272, LIGHT_ARRAY_MAX = 32;

// ---- Colour at a collision hit ----
// CollTri: vertex colours at +16k + 13..15 (the record id: CTRI_REC96).
constexpr u32 CT_COLOUR = 13;
// SurfaceColorRecord (96 bytes).
constexpr u32 SCR_ORIGIN = 0, SCR_TEX1 = 12, SCR_AXIS_A = 16, SCR_SCALE_A = 28, SCR_AXIS_B = 32;
constexpr u32 SCR_SCALE_B = 44, SCR_MUL1 = 48, SCR_OFS1 = 56, SCR_MUL2 = 64, SCR_OFS2 = 72;
constexpr u32 SCR_TEX2 = 80, SCR_TEX3 = 84;
constexpr u32 DTYPE_SURFACE = 4;                   // the Surface of a texture id's record
constexpr f32 HIT_COLOUR_MIN = 0.2f;               // 0x3e4ccccd
constexpr f32 HIT_COLOUR_PER_BYTE = 0.003921569f;  // 0x3b808081

// ---- KeyedDataEntry (68 bytes) ----
constexpr u32 KEYENT_TABLE = 0, KEYENT_SOURCE = 20, KEYENT_READER = 24, KEYENT_BYTES = 68;
constexpr u32 KEYENT_BASE_TABLE = 0x3927f0, KEYENT_TABLE_A = 0x392f90, KEYENT_TABLE_B = 0x392fb0;
constexpr u32 KEYENT_READER_TABLE_A = 0x392fa0;
constexpr u32 KEYENT_NAMES_A = 0x35b9f0, KEYENT_NAMES_B = 0x35bac0;

// ---- world state and loading ----
void world_module_init(GuestContext& c, f32 value);
u32 world_load(GuestContext& c, u32 name);
void world_reset_state(GuestContext& c);
void world_reset_transition_time(GuestContext& c);
void world_unload(GuestContext& c);
s32 world_mark_portal_items(GuestContext& c);
void world_register_portal_surfaces(GuestContext& c, s32 count);
void world_clear_item_marks(GuestContext& c);
void world_get_light_dir(GuestContext& c, u32 out);
u32 world_get_light_height(GuestContext& c, u32 out);

// ---- per-frame and per-view hooks ----
void world_frame_update(GuestContext& c, f32 step);
u8 world_select_item(GuestContext& c, s32 item);
void world_item_log_and_select(GuestContext& c, s32 item);
void world_view_prepare(GuestContext& c, s32 item, u32 camera, s32 mode);
// The view count stamps the world's nodes as each view visits them: how many views a level drew
// is its own, and its nodes go with its memory. It starts again at 0, as a fresh machine's first
// world finds it (a level's leave). Not a guest entry.
void world_forget_view_count();
void world_draw_item_passes(GuestContext& c, u32 camera);
void world_draw_item_layers(GuestContext& c, u32 camera);
u32 world_driver_settled(GuestContext& c);
u32 world_driver_any_state3(GuestContext& c);
void world_set_callback(GuestContext& c, u32 fn);
void world_run_callback(GuestContext& c, u32 arg);

// ---- accessors and the surface crossing query ----
s32 world_get_state(GuestContext& c);
s32 world_item_count(GuestContext& c);
u32 world_item_get(GuestContext& c, s32 item);
u32 world_item_is_present(GuestContext& c, s32 item);
u32 world_item_get_word96(GuestContext& c, s32 item);
u32 world_item_get_pair(GuestContext& c, s32 item, u32 out);
void world_item_set_mark(GuestContext& c, u8 value, s32 item);
u32 world_item_has_portal(GuestContext& c, s32 item);
s32 world_rec160_count(GuestContext& c);
u32 world_rec160_get(GuestContext& c, s32 index);
s32 world_rec24_count(GuestContext& c);
u32 world_rec24_get(GuestContext& c, s32 index);
// A prop's animation set (24-byte record): named entries (36 bytes: name, +32 f32 end time).
constexpr u32 ANIMSET_COUNT = 4, ANIMSET_BONES = 8, ANIMSET_ENTRIES = 12, ANIMSET_SKELETON = 16;
constexpr u32 ANIMSET_JUMPABLE = 20, ANIMSET_ENTRY_BYTES = 36, ANIMSET_ENTRY_END = 32;
// The entries of an animation set (a 24-byte world record) that lie in what the world holds,
// up to its count: the walks and the lookups by index keep to them.
s32 world_anim_entries_held(u32 set);
s32 world_anim_find_index(GuestContext& c, u32 set, u32 name);
u32 world_anim_find_entry(GuestContext& c, u32 set, u32 name);
u32 world_table132_get(GuestContext& c, s32 index);
void world_get_light_point(GuestContext& c, u32 out);
void world_set_matrix(GuestContext& c, u32 m);
void world_get_matrix(GuestContext& c, u32 out);
void world_set_pass_index(GuestContext& c, s32 index);
u32 world_has_pass_index(GuestContext& c);
u32 world_count_positive(GuestContext& c);
void world_get_env_colour(GuestContext& c, u32 out);
f32 world_get_env_float_a(GuestContext& c);
f32 world_get_env_float_b(GuestContext& c);
void world_get_clear_colour(GuestContext& c, u32 r, u32 g, u32 b);
void world_item_find_surface(GuestContext& c, s32 item, u32 query, u32 linked, u32 out);

// ---- height grid ----
u32 world_sub_state_is0(GuestContext& c);
u32 world_sub_state_is1(GuestContext& c);
f32 world_grid_height_at(GuestContext& c, f32 x, f32 y);
f32 world_grid_ray_height(GuestContext& c, u32 start, u32 dir);
void world_grid_down_vector(GuestContext& c, u32 out);
u32 world_grid_dtype_word_a(GuestContext& c);
u32 world_grid_dtype_word_b(GuestContext& c);

// ---- the collision-body pool ----
u32 pool384_construct(GuestContext& c, u32 pool);
void pool384_create(GuestContext& c, u32 pool, u32 capacity);
u32 pool384_take(GuestContext& c, u32 pool);
void pool384_release(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool384_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred);
void pool384_detach(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool384_clear(GuestContext& c, u32 pool);
void pool384_reset(GuestContext& c, u32 pool);
void pool384_start(GuestContext& c, u32 pool);
void pool384_frame(GuestContext& c, u32 pool);

// ---- volume, rigid-body and update-subscription pools ----
void pool272_construct(GuestContext& c, u32 pool);
void pool272_create(GuestContext& c, u32 pool, u32 capacity);
u32 pool272_take(GuestContext& c, u32 pool);
void pool272_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred);
void pool272_detach(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool272_reset(GuestContext& c, u32 pool);
void pool144_construct(GuestContext& c, u32 pool);
void pool144_create(GuestContext& c, u32 pool, u32 capacity);
u32 pool144_take(GuestContext& c, u32 pool);
void pool144_release(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool144_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred);
void pool144_detach(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool144_frame(GuestContext& c, u32 pool);
void rigidbody_blocks_init(GuestContext& c, u32 pool);
u32 rigidbody_block_take(GuestContext& c, u32 pool);
void rigidbody_block_give(GuestContext& c, u32 pool, u32 ignored, u32 block);
void pool188_construct(GuestContext& c, u32 pool);
void pool188_create(GuestContext& c, u32 pool, u32 capacity);
u32 pool188_take(GuestContext& c, u32 pool);
void pool188_release(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool188_attach(GuestContext& c, u32 pool, u32 element, u32 owner, u32 deferred);
void pool188_detach(GuestContext& c, u32 pool, u32 element, u32 deferred);
void pool188_channel_link(GuestContext& c, u32 pool, u32 element, u32 channel);
void pool188_channel_unlink(GuestContext& c, u32 pool, u32 element, u32 channel);
void pool188_reset(GuestContext& c, u32 pool);
void pool188_frame(GuestContext& c, u32 pool, f32 dt);
void registry_chain_forget(GuestContext& c, u32 registry);
void registry_clear(GuestContext& c, u32 registry);

// ---- collision queries and body-pool scans ----
void coll_query_first_hit_uniform(GuestContext& c, u32 pool, u32 query);
void coll_query_first_hit(GuestContext& c, u32 pool, u32 query);
void coll_query_body_hit(GuestContext& c, u32 pool, u32 query);
void coll_query_segment_ex(GuestContext& c, u32 pool, u32 query);
void coll_query_segment_bodies(GuestContext& c, u32 pool, u32 query);
void coll_query_extent(GuestContext& c, u32 pool, u32 query);
void coll_query_nearest_init(GuestContext& c, u32 pool, u32 query);
u32 pool384_collect_cylinder(GuestContext& c, u32 pool, u32 scan);
u32 pool384_collect_halfheight(GuestContext& c, u32 pool, u32 scan);
u32 pool384_collect_sphere(GuestContext& c, u32 pool, u32 scan);
u32 pool384_collect_oriented(GuestContext& c, u32 pool, u32 scan);

// ---- volume pass ----
void volume_views_update(GuestContext& c, u32 pool);
void volume_node_visit(GuestContext& c, u32 pool, u32 node, u32 bucket, u32 lights);
void volume_node_dispatch(GuestContext& c, u32 pool, u32 node, u32 camera, u32 bucket, u32 lights);

// ---- colour at a collision hit ----
void coll_hit_color(GuestContext& c, u32 triangle, u32 point, u32 unused, u32 out, s32 item);

// ---- callback lists ----
void viewcb_list_construct(GuestContext& c, u32 list);
void viewcb_list_run(GuestContext& c, u32 list, u32 view);
void framecb_list_construct(GuestContext& c, u32 list);
void framecb_list_run(GuestContext& c, u32 list, f32 dt);

// ---- keyed data entries of record types 100 to 108 ----
u32 keyent_init_a(GuestContext& c, u32 entry, u32 record);
u32 keyent_init_b(GuestContext& c, u32 entry, u32 record);
u32 keyent_load_a(GuestContext& c, u32 entry);
u32 keyent_load_b(GuestContext& c, u32 entry);

}  // namespace guest
