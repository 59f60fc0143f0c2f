// The world image and its streaming: the layout of a loaded world (header, items, portals,
// override records), its set-up after the read, the two trees of every item, the streaming
// driver that keeps the wanted items' blocks resident, the linking of streamed blocks, the world
// file load, the ramp table and the phase rows, and small item lookups. Translated guest
// functions that other translated code calls directly; records are guest addresses.
//
// A world file is untrusted: after its read (and each streamed block after its own) every count,
// offset and size that the set-up or linking will follow is checked against the bytes read, the
// trees must be trees, and every word that relocation rewrites must be rewritten once
// (world_image_ok, world_block_ok). A file that breaks this is refused with one "[world]" line:
// the load fails as on a bad header, a block is dropped as a read without data.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- WorldState (static record) ----
constexpr u32 WORLD_STATE = 0x505bc0;
constexpr u32 WS_STATE = 0, WS_DATA = 4, WS_VISIT_LIST = 8, WS_VISIT_COUNT = 8, WS_VISIT_ENTRIES = 12;
constexpr u32 WS_MODULE_N_VALUE = 16, WS_FILE_REQUEST = 20;
constexpr u32 WS_CAMERA_ARRAY_A = 384, WS_CAMERA_ARRAY_B = 8320;
constexpr u32 WORLD_DATA_WORD = WORLD_STATE + WS_DATA;           // 0x505bc4
constexpr u32 WORLD_FILE_REQUEST = WORLD_STATE + WS_FILE_REQUEST;  // 0x505bd4

// ---- WorldData (the image; offsets in the file, addresses after set-up) ----
constexpr u32 WD_MAGIC = 0, WD_VERSION = 4, WD_PAGE_SIZE = 8, WD_BUDGET = 12, WD_SIZE_16 = 16,
              WD_RESIDENT_SIZE = 20, WD_SIZE_24 = 24, WD_WORD_28 = 28, WD_CHUNK_SIZE = 32,
              WD_CHUNK_COUNT = 36, WD_FLAGS = 40, WD_ALWAYS_DRAWN = 44, WD_ITEM_COUNT = 48,
              WD_PORTAL_COUNT = 52, WD_COUNT_56 = 56, WD_PASS_VALUE = 64, WD_COUNT_68 = 68,
              WD_TEX_COUNT = 72, WD_REC160_COUNT = 76, WD_REC24_COUNT = 80, WD_COUNT_84 = 84,
              WD_OVR160_COUNT = 88, WD_OVR24_COUNT = 92, WD_ITEMS = 96, WD_PORTALS = 100,
              WD_FOG_TABLE = 104, WD_OVERLAY_TABLE = 108, WD_PASS_RECORD = 112, WD_ENV = 116,
              WD_SUBSTATE = 120, WD_MODULE_N = 124, WD_REF_128 = 128, WD_PTRLIST = 132,
              WD_REF_136 = 136, WD_TEX_ENTRIES = 140, WD_REC160 = 144, WD_REC24 = 148,
              WD_REC96 = 152, WD_OVR160 = 156, WD_OVR24 = 160, WD_STREAM_TEX_A = 208,
              WD_STREAM_TEX_B = 212;
constexpr u32 WD_HEADER_BYTES = 4096;  // the first read; every header field lies in it
constexpr s32 WORLD_VERSION = 57;
constexpr u32 WORLD_MAGIC = 0x381e80;  // the four bytes of the file magic (game data)
constexpr s32 WORLD_ITEM_LIMIT = 32;   // item sets are 32-bit masks

// WorldItem.
constexpr u32 WI_NAME = 0, WI_INDEX = 56, WI_WANTED = 60, WI_REC96_COUNT = 84, WI_WORD_88 = 88,
              WI_PORTAL_COUNT = 92, WI_DRAW_ROOT = 96, WI_COLL_ROOT = 100, WI_PORTAL_LIST = 104,
              WI_OVERLAY_INDEX = 108, WI_REC96 = 112, WI_BLOCK_LIST = 116, WI_FOG_INDEX = 136,
              WI_HIDE = 140, WI_WORD_172 = 172;
constexpr u32 WI_BYTES = 176;
// Block list {count, offset of count u32 resource ids}; pointer list {count, .., .., table}.
constexpr u32 IDLIST_COUNT = 0, IDLIST_IDS = 4;
constexpr u32 PTRLIST_COUNT = 0, PTRLIST_TABLE = 12;
// WorldChunkSource.
constexpr u32 CHUNK_OFFSET = 0, CHUNK_SIZE = 4;

// WorldPortal (304 bytes).
constexpr u32 WP_NUMBER = 0, WP_FLAGS = 4, WP_OPEN = 6, WP_ITEM_0 = 8, WP_ITEM_1 = 12,
              WP_BOX_MIN = 16, WP_BOX_MAX = 28, WP_DEPTH_0 = 40, WP_DEPTH_1 = 44,
              WP_LINK_0 = 48, WP_LINK_1 = 52, WP_LINK_SIDE_0 = 56, WP_LINK_SIDE_1 = 60,
              WP_SURFACE_QWC = 84, WP_SURFACE_DATA = 88, WP_SURFACE_TEXTURE = 92,
              WP_TRI_0 = 96, WP_TRI_1 = 160, WP_TRI_SCALE = 48, WP_FRAME = 224,
              WP_RAMP_VALUE = 288, WP_RAMP_SPEED = 292, WP_BYTES = 304;
constexpr u16 WP_FLAG_LINKED = 1, WP_FLAG_CLIP = 2;

// TexEntry (16 bytes): id, then up to three Surface offsets.
constexpr u32 TEX_ID = 0, TEX_SURFACES = 4, TEX_ENTRY_BYTES = 16, TEX_SURFACE_SLOTS = 3;
// 160-byte and 24-byte world records and their overrides.
constexpr u32 REC160_BYTES = 160, REC160_OVERRIDE = 140, REC160_REPLACED = 144;
constexpr u32 REC24_BYTES = 24, REC24_REF = 12, REC24_OVERRIDE = 16, REC24_REPLACED = 20;
constexpr u32 OVR160_INDEX = 0, OVR160_RES_COUNT = 4, OVR160_RES = 8, OVR160_PAIR_COUNT = 12,
              OVR160_PAIRS = 16, OVR160_BYTES = 20, OVR_PAIR_BYTES = 8;
constexpr u32 OVR24_INDEX = 0, OVR24_ELEM_COUNT = 4, OVR24_ELEMS = 8, OVR24_BYTES = 12;
constexpr u32 OVR24_ELEM_BATCH = 96, OVR24_ELEM_PART_COUNT = 100, OVR24_ELEM_PARTS = 104,
              OVR24_ELEM_BLOCK = 108, OVR24_ELEM_BYTES = 112;
constexpr u32 OVR24_PART_FLAG_A = 24, OVR24_PART_FLAG_B = 26, OVR24_PART_REF_A = 28,
              OVR24_PART_REF_B = 32, OVR24_PART_BYTES = 36;
constexpr u32 REC96_BYTES = 96;
constexpr u32 SUBSTATE_REF = 28;
// WorldEnv fields read at set-up.
constexpr u32 ENV_ANGLE = 60, ENV_COLOUR = 64, ENV_FLOAT_A = 68, ENV_FLOAT_B = 72, ENV_SCALE = 76,
              ENV_L_FLAG = 80, ENV_L_VALUE = 84, ENV_L_VALUE2 = 88, ENV_L_BYTE_A = 92,
              ENV_L_BYTE_B = 96, ENV_L_BYTE_C = 100, ENV_CLEAR_COLOUR = 108, ENV_UI_FLAG = 112,
              ENV_UI_COLOUR = 116, ENV_BYTES = 120;

// Statics the set-up writes.
constexpr u32 WORLD_DRAW_FLAG = 0x399d60, WORLD_DRAW_PROGRAM = 0x3992b8;
constexpr u32 WORLD_ENV_RED = 0x3992c4, WORLD_ENV_GREEN = 0x3992c8, WORLD_ENV_BLUE = 0x3992cc;
constexpr u32 WORLD_ENV_FLOAT_A = 0x3992d0, WORLD_ENV_FLOAT_B = 0x3992d4;
constexpr u32 WORLD_PASS_STATE = 0x3992d8, WORLD_ENV_SCALE = 0x3992dc, WORLD_ENV_ANGLE = 0x399d98;
constexpr s32 WORLD_PROGRAM_PLAIN = 24, WORLD_PROGRAM_VARIANT = 48;
constexpr f32 WORLD_DEFAULT_SCALE = 1.25f, WORLD_DEG_TO_RAD = 0.017453292f;

// ---- tree nodes (both kinds share the head) ----
constexpr u32 NODE_CHILDREN = 32, NODE_PARENT = 64, NODE_CHILD_COUNT = 68, NODE_ID = 80;
constexpr s32 NODE_CHILD_SLOTS = 8;
// CollNode.
constexpr u32 CN_BOX_MIN = 0, CN_BOX_MAX = 16, CN_TRI_BATCH = 84, CN_ELEM_BLOCK = 92,
              CN_BODY_HEAD = 96, CN_BODY_TAIL = 100, CN_VOLUME_HEAD = 104, CN_VOLUME_TAIL = 108,
              CN_BODY_COUNT = 112, CN_BODY_BELOW = 116, CN_VOLUME_COUNT = 120,
              CN_VOLUME_BELOW = 124, CN_BYTES = 128;
// DrawNode.
constexpr u32 WDN_BOX_MIN = 0, WDN_BOX_MAX = 16, WDN_REF_72 = 72, WDN_SLOT_COUNT = 76,
              WDN_RES = 84, WDN_VISIT = 88, WDN_FLAGS = 91, WDN_SLOTS = 92, WDN_BYTES = 96;
constexpr u8 WDN_FLAG_RES = 0x80;
constexpr u32 WDN_VISIT_ATTACHED = 0x80000000u;
// Attached records: CollTriBatch, CollElemBlock, DrawRes, DrawSlot.
constexpr u32 CTB_COUNT = 0, CTB_KEY = 4, CTB_TRIS = 8, CTB_BYTES = 12, CTRI_BYTES = 64;
constexpr u32 CEB_KEY = 0, CEB_COUNT = 4, CEB_ELEMS = 8, CEB_BYTES = 12, CEB_ELEM_BYTES = 64;
constexpr u32 DRES_COUNT = 0, DRES_ENTRIES = 16, DRES_KEY = 44, DRES_BYTES = 48;
constexpr u32 DSLOT_RES = 64, DSLOT_KEY = 68, DSLOT_INDEX = 72, DSLOT_BOUND = 76, DSLOT_BYTES = 80;

// ---- streamed blocks ----
constexpr u32 BLK_RES_COUNT = 8, BLK_BATCH_COUNT = 12, BLK_TEX_COUNT = 16, BLK_SLOT_COUNT = 20,
              BLK_OVR160_COUNT = 24, BLK_OVR24_COUNT = 28, BLK_ELEM_COUNT = 32, BLK_RES = 36,
              BLK_BATCHES = 40, BLK_TEX = 44, BLK_SLOTS = 48, BLK_OVR160 = 52, BLK_OVR24 = 56,
              BLK_ELEMS = 60, BLK_HEADER_BYTES = 64;

// ---- WorldStream (static record) and StreamEntry ----
constexpr u32 WORLD_STREAM = 0x50c390;
constexpr u32 WSTR_MODE = 0, WSTR_RESIDENT_BYTES = 4, WSTR_IN_FLIGHT = 8, WSTR_ALLOCATED = 12,
              WSTR_PRIORITY = 16, WSTR_RESIDENT_COUNT = 20, WSTR_ARRIVED = 24, WSTR_LOADING = 28,
              WSTR_RELOCATED = 32, WSTR_RESIDENT = 36, WSTR_DEFERRED = 40, WSTR_CAPACITY = 44,
              WSTR_ITEM_COUNT = 48, WSTR_ITEMS = 52, WSTR_PRESENT_DELAY = 436, WSTR_ENTRIES = 440,
              WSTR_CHUNK_BYTES = 444, WSTR_PENDING = 448, WSTR_LAST_POLLED = 452,
              WSTR_NAMED = 456, WSTR_NAMED_RESIDENT = 584, WSTR_CURRENT = 712,
              WSTR_CANCEL = 716, WSTR_BLOCKING = 717, WSTR_SEQUENCE = 720, WSTR_BYTES = 724;
constexpr u32 WSI_INDEX = 0, WSI_STATE = 4, WSI_TIMER = 8, WSI_BYTES = 12;
constexpr s32 WSTR_ITEM_ABSENT = 0, WSTR_ITEM_LOADING = 1, WSTR_ITEM_LOADED = 2,
              WSTR_ITEM_PRESENT = 3, WSTR_ITEM_LEAVING = 4;
constexpr s32 WSTR_MODE_PENDING = 0, WSTR_MODE_IDLE = 1;
constexpr u32 WSE_KIND = 0, WSE_ITEMS = 4, WSE_ID = 8, WSE_OFFSET = 12, WSE_SIZE = 16,
              WSE_ADDRESS = 20, WSE_RECORD_COUNT = 24, WSE_RECORDS = 28, WSE_STAMP = 1052,
              WSE_SEQUENCE = 1056, WSE_BYTES = 1060;
constexpr s32 WSE_FREE = 0, WSE_QUEUED = 1, WSE_READING = 2, WSE_ARRIVED = 3, WSE_TEXTURED = 4,
              WSE_LINKED = 5, WSE_RELEASED = 6, WSE_KIND_LIMIT = 7;
constexpr u32 WSE_SIZE_ROUND = 2048;
// The entry kinds' action tables of the find and release passes (game data).
constexpr u32 WSTR_FIND_CASES = 0x382430, WSTR_RELEASE_CASES = 0x382450;
// File-service statuses the loader relies on.
constexpr u32 FILE_ENDED_EMPTY = 2, FILE_FAILED = 3, FILE_FAILED_CODE = 4, FILE_POSTED = 5,
              FILE_HELD = 6, FILE_DONE = 7, FILE_CANCEL_ENDED_A = 8, FILE_CANCEL_ENDED_B = 19;

// ---- ramp table and phase rows ----
constexpr u32 WORLD_RAMP_CAPACITY = 0x399d48, WORLD_RAMP_COUNT = 0x399d4c,
              WORLD_RAMP_ARRAY = 0x399d50;
constexpr u32 RAMP_KEY = 0, RAMP_DURATION = 4, RAMP_TARGET = 8, RAMP_ELAPSED = 12, RAMP_VALUE = 16,
              RAMP_RATE = 20, RAMP_SPEED_DURATION = 24, RAMP_SPEED_TARGET = 28,
              RAMP_SPEED_ELAPSED = 32, RAMP_SPEED = 36, RAMP_PHASE = 40, RAMP_SPEED_RATE = 44,
              RAMP_BYTES = 48;
constexpr u32 WORLD_CLOCK = 0x399d88, WORLD_FRAME_TIME = 0x399d84, WORLD_WAVE_PHASES = 0x50c010;
constexpr u32 WORLD_WAVE_ROWS = 8, DRAW_WAVE_SCALE_CACHE = 0x3992e0;

// The camera arrays' element destructor, which the world state's destructor hands to the
// compiler's array destruction, and the byte a bound draw resource's entries carry.
constexpr u32 CAMERA_ELEMENT_DTOR = 0x127f70;
constexpr u8 DRAW_RES_ENTRY_BOUND = 4;

// ---- checks of untrusted world data (plain C++) ----
// The resident image at `base`, `size` bytes read from offset 0: before its set-up.
bool world_image_ok(u32 base, u32 size);
// A streamed block of `size` bytes at `block`, read from file offset `offset`: before its
// textures are set up. The resident image is set up already.
bool world_block_ok(GuestContext& c, u32 block, u32 offset, u32 size);
// Whether the page map maps every page of a block of `size` bytes from file offset `offset` into
// memory, where `block` says it lies: an offset none of its pages holds translates into the page
// at address 0 (address 0 itself, or near it), and no read may land there.
bool world_block_mapped(GuestContext& c, u32 block, u32 offset, u32 size);
// The bytes from `address` to the end of the loaded world's block that holds it, where its page
// map placed it: the resident image or a streamed block in its slot (as much as was mapped
// there); 0 when no block of the world holds it, or no world is loaded.
u32 world_block_left(u32 address);
// Whether the last check of the memory holding it left out the world texture whose Surface is at
// `s` (its palettes or texels pass the bytes that came with it, one "[world]" line then): set-up
// leaves its texture entry without that Surface, as one the world does not have.
bool world_texture_left_out(u32 s);

// ---- streaming driver ----
void wstream_init(GuestContext& c, u32 resident_bytes, u32 chunk_bytes, u32 chunk_count);
void wstream_init_block(GuestContext& c, u32 ws, u32 resident_bytes, u32 chunk_bytes,
                        u32 chunk_count);
void wstream_update(GuestContext& c, f32 dt);
// The driver of no world: no item, no entry, nothing loading (a left level's entry table and
// priority matrix lie in memory the heap has taken back).
void wstream_forget(GuestContext& c);
u32 wstream_select(GuestContext& c, s32 item, u32 wanted, u32 blocking);
u32 wstream_apply_set(GuestContext& c, u32 ws, u32 wanted, u32 blocking);
void wstream_tick_timers(GuestContext& c, u32 ws, f32 dt);
void wstream_set_present_delay(GuestContext& c, f32 seconds);
void wstream_items_set_loading(GuestContext& c, u32 ws, u32 set);
void wstream_items_set_absent(GuestContext& c, u32 ws, u32 set);
void wstream_items_set_leaving(GuestContext& c, u32 ws, u32 set);
void wstream_item_mark_loaded(GuestContext& c, u32 ws, s32 item);
u32 wstream_item_is_present(GuestContext& c, s32 item);
u32 wstream_item_is_loading(GuestContext& c, s32 item);
u32 wstream_is_settled(GuestContext& c);
u32 wstream_any_item_present(GuestContext& c);
void wstream_log_item_ready(GuestContext& c, s32 item, f32 seconds);

// ---- streamed block loader and release ----
u32 wstream_request_block(GuestContext& c, u32 ws, u32 offset, u32 size, u32 bit, u32 id);
u32 wstream_find_entry(GuestContext& c, u32 ws, u32 bit, u32 id);
void wstream_loader_step(GuestContext& c, u32 ws);
u32 wstream_release_unwanted(GuestContext& c, u32 ws, u32 wanted);
void wstream_entry_free(GuestContext& c, u32 ws, u32 e);
void wstream_entry_relocate(GuestContext& c, u32 ws, u32 e);
void wstream_entry_link(GuestContext& c, u32 ws, u32 e);
void wstream_link_items(GuestContext& c, u32 ws, u32 set);
void wstream_entry_unbind_textures(GuestContext& c, u32 ws, u32 e);
void wstream_entry_unlink(GuestContext& c, u32 ws, u32 e);
u32 wstream_entry_address(GuestContext& c, u32 e);
void wstream_clear_counts(GuestContext& c, u32 ws);
void wstream_count_entry(GuestContext& c, u32 ws, u32 e);

// ---- item distances and lookups ----
u32 wstream_item_distance(GuestContext& c, s32 from, s32 to);
u32 wstream_item_distance_walk(GuestContext& c, s32 item, s32 to, s32 depth, s32 limit);
s32 world_item_find_by_name(GuestContext& c, u32 name);
// The item record, 0 for an index that names none of the loaded world's items or without a world.
u32 world_item_record(GuestContext& c, s32 item);
u32 world_rec96_get(GuestContext& c, s32 item, s32 index);

// ---- image set-up ----
void world_data_setup(GuestContext& c, u32 w, f32 module_n_value);
void world_set_draw_variant(GuestContext& c, u32 flag);
void world_ptrlist_relocate(GuestContext& c, u32 record);
void world_item_relocate(GuestContext& c, u32 item, u32 w);
void world_idlist_relocate(GuestContext& c, u32 list);
void world_portal_fixup(GuestContext& c, u32 portal, u32 base);
void world_substate_relocate(GuestContext& c, u32 record);
void world_rec24_relocate(GuestContext& c, u32 record);
void world_ovr160_relocate(GuestContext& c, u32 r);
void world_ovr24_relocate(GuestContext& c, u32 r);
void world_set_env_scale(GuestContext& c, f32 scale);
void world_set_env_angle(GuestContext& c, f32 degrees);
// Relocates the Surface slots of a TexEntry and lays each Surface out (plain C++).
void world_tex_entry_surfaces(GuestContext& c, u32 t);

// ---- item trees ----
void wtree_coll_relocate(GuestContext& c, u32 node);
void wtree_draw_relocate(GuestContext& c, u32 node);
u32 wtree_find_node(GuestContext& c, u32 node, u32 id);
u32 wtree_find_node_2(GuestContext& c, u32 node, u32 id);
u32 wtree_attach_tri_batch(GuestContext& c, u32 node, u32 batch);
u32 wtree_attach_elem_block(GuestContext& c, u32 node, u32 block);
u32 wtree_attach_draw_res(GuestContext& c, u32 node, u32 res);
u32 wtree_attach_slot(GuestContext& c, u32 node, u32 slot);

// ---- linking of streamed blocks ----
void wstream_block_textures(GuestContext& c, u32 block, u32 entry);
void wstream_block_link(GuestContext& c, u32 block, u32 entry);
s32 wlink_draw_item_index(GuestContext& c, u32 res);
u32 wlink_coll_item_index(GuestContext& c, u32 batch);
void wlink_coll_batch_relocate(GuestContext& c, u32 batch);

// ---- world file load ----
u32 world_file_load(GuestContext& c, u32 state, u32 name);
u32 world_header_magic_ok(GuestContext& c, u32 header);
u32 world_header_sizes_ok(GuestContext& c, u32 header);
void world_item_entries_alloc(GuestContext& c, u32 list, u32 w);
void world_log_summary(GuestContext& c, u32 w, u32 name);
u32 world_state_dtor(GuestContext& c, u32 object, s16 flags);

// ---- ramp table, world clock and phase rows ----
void world_ramp_init(GuestContext& c, s32 capacity);
void world_ramp_add(GuestContext& c, u32 key, f32 value, f32 speed);
void world_ramp_update(GuestContext& c, f32 dt);
void wphase_init(GuestContext& c);
void wphase_update(GuestContext& c, f32 dt);

// ---- packed counter and named tables ----
constexpr u32 NAMED_TABLE_COUNT = 4, NAMED_TABLE_ENTRIES = 12, NAMED_ENTRY_BYTES = 36;
void coll_rec_count_up(GuestContext& c, u32 record);
void coll_rec_countdown_tick(GuestContext& c, u32 record);
u32 coll_rec_count_positive(GuestContext& c, u32 record);
s32 named_table_find(GuestContext& c, u32 table, u32 name);
u32 named_table_get(GuestContext& c, u32 table, u32 name);

// Field access of the world's records.
namespace world_fields {
inline u32 word(u32 record, u32 field) { return mem_load32(record + field); }
inline s32 count(u32 record, u32 field) { return s32(mem_load32(record + field)); }
inline void set_word(u32 record, u32 field, u32 v) { mem_store32(record + field, v); }
inline void or_word(u32 record, u32 field, u32 v) { mem_store32(record + field, word(record, field) | v); }
}  // namespace world_fields

// The relocation of one reference word: a non-zero file offset becomes its address.
void world_fixup(GuestContext& c, u32 field);
inline u32 world_data() { return mem_load32(WORLD_DATA_WORD); }
// The level has a world: an image the check passed (the world file's load names it only then, the
// world's unload forgets it). The world's per-view draws and its queries test it first, so a level
// without a world (no world file, or no object of the world's class for the world's key) walks
// none of the world's tables: its queries answer no item, no record, a count of 0.
inline bool world_loaded() { return world_data() != 0; }
// The one-level override link of a world record: its current override moves to its "replaced"
// word and `r` becomes current.
inline void world_override_push(u32 w, u32 current, u32 replaced, u32 r) {
  mem_store32(w + replaced, mem_load32(w + current));
  mem_store32(w + current, r);
}

}  // namespace guest
