// Effect renderers and small modules: the tube renderer and the precipitation effect (VU1
// microprograms fed from VIF packets), the depth fog and its palette, the full-screen colour
// filter and capture cross-fade, the world data page map, and the small modules (cell and
// grouped-table resources, world draw entries, model light parameters, the timed transition of
// module l's parameters, the engine hook routines and the fade-toggle record).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// Quadwords the modules write: four words, four floats, n quadwords copied.
inline void fxr_words4(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}
inline void fxr_floats4(u32 a, f32 x, f32 y, f32 z, f32 w) {
  fxr_words4(a, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
}
inline void fxr_copy_qwords(u32 dst, u32 src, u32 n) {
  for (u32 i = 0; i < 16 * n; i += 4) mem_store32(dst + i, mem_load32(src + i));
}

// ---- full-screen colour filter (one byte used in each word slot) ----
constexpr u32 FXR_FILTER_RED = 0x39a0e8, FXR_FILTER_GREEN = 0x39a0ec, FXR_FILTER_BLUE = 0x39a0f0;
constexpr u32 FXR_FILTER_ENABLE = 0x39a0f4, FXR_FILTER_OVERRIDE = 0x39a0f8;
constexpr u32 FXR_OVERRIDE_RED = 0x39a0fc, FXR_OVERRIDE_GREEN = 0x39a100;
constexpr u32 FXR_OVERRIDE_BLUE = 0x39a104;

void fxr_overlay_color_set(GuestContext& c, u32 enable, u32 red, u32 green, u32 blue);
void fxr_overlay_draw(GuestContext& c);

// ---- capture cross-fade ----
constexpr u32 FXR_FADE_BUFFER = 0x39a108, FXR_FADE_MODE = 0x39a10c, FXR_FADE_RESTART = 0x39a110;
constexpr u32 FXR_FADE_ELAPSED = 0x39a114, FXR_FADE_DURATION = 0x39a118;
constexpr u32 FXR_FADE_SURFACE = 0x5c6480;  // Surface header over one half of the buffer
enum CaptureFadeMode : s32 { FADE_IDLE = 0, FADE_ARMED = 1, FADE_CAPTURE = 2, FADE_FADING = 3 };
void fxr_fade_draw(GuestContext& c);
void fxr_fade_capture(GuestContext& c);
void fxr_fade_blit(GuestContext& c);
void fxr_fade_reset(GuestContext& c);
void fxr_fade_set_buffer(GuestContext& c, u32 buffer);
void fxr_fade_start(GuestContext& c, f32 duration);
void fxr_fade_step(GuestContext& c, f32 dt);

// ---- tube renderer: fixed storage ----
constexpr u32 TUBE_CAMERAS = 0x5c3480, TUBE_CAMERA_MAX = 4, TCE_BYTES = 8;
constexpr u32 TUBE_ITEMS = 0x5c34a0, TUBE_ITEM_MAX = 64, TI_BYTES = 12;
constexpr u32 TUBE_GROUPS = 0x5c37a0, TUBE_GROUP_MAX = 16, TG_BYTES = 20;
constexpr u32 TUBE_STRAND_POOL = 0x5c38e0, TUBE_STRAND_COUNT = 64;
constexpr u32 TUBE_SET_POOL = 0x5c3ee0, TUBE_SET_COUNT = 32;
constexpr u32 TUBE_NODE_POOL = 0x5c41e0, TUBE_NODE_COUNT = 256;
constexpr u32 TUBE_TEXTURES = 0x5c51e0, TUBE_TEXTURE_SLOTS = 16;
constexpr u32 TUBE_CONSTANTS = 0x5c5280, TUBE_CONSTANT_QWORDS = 27;
constexpr u32 TUBE_FORCE = 0x39a094;  // u8: draw in render pass 0 too
constexpr u32 TUBE_CAMERA_USED = 0x39a098, TUBE_ITEM_USED = 0x39a09c, TUBE_GROUP_USED = 0x39a0a0;
constexpr u32 TUBE_STRAND_FREE = 0x39a0a4, TUBE_NODES_IN_USE = 0x39a0a8;
constexpr u32 TUBE_ACTIVE_SETS = 0x39a0ac, TUBE_SET_FREE = 0x39a0b0;
constexpr u32 TUBE_STRANDS_IN_USE = 0x39a0b4, TUBE_NODE_FREE = 0x39a0b8;
constexpr u32 TUBE_SETS_IN_USE = 0x39a0bc;
// TubeSet (24 bytes), TubeStrand (24), TubeNode (16).
constexpr u32 TSET_KEY = 0, TSET_TEXTURE = 4, TSET_U_SCALE = 8, TSET_WIDTH = 12, TSET_STRANDS = 16,
              TSET_NEXT = 20, TSET_BYTES = 24;
constexpr u32 TSTR_KEY = 0, TSTR_FADE = 4, TSTR_WIDTH = 8, TSTR_NODES = 12, TSTR_FIRST = 16,
              TSTR_NEXT = 20, TSTR_BYTES = 24;
constexpr u32 TNODE_RECORD = 0, TNODE_U = 4, TNODE_NEXT = 8, TNODE_BYTES = 16;
// TubeCamEntry (8), TubeGroup (20), TubeItem (12).
constexpr u32 TCE_CAMERA = 0, TCE_GROUPS = 4;
constexpr u32 TG_TEXTURE = 0, TG_ITEMS = 4, TG_STRANDS = 8, TG_NODES = 12, TG_NEXT = 16;
constexpr u32 TI_SET = 0, TI_LIGHTS = 4, TI_NEXT = 8;
// TubeStrandDef (32 bytes, owner data).
constexpr u32 TDEF_TEXTURE = 0, TDEF_U_SCALE = 4, TDEF_WIDTH = 8, TDEF_POINTS = 12, TDEF_IDS = 16;
// The owner record of a tube set and its linked records (pooled-record module).
constexpr u32 TOWNER_KEY = 8, LREC_GROUP = 128;
constexpr u32 TEXIMAGE_SURFACE = 20;
// Camera matrices sent to VU1.
constexpr u32 TCAM_SCREEN = 1376, TCAM_CLIP = 1824;
constexpr s32 TUBE_PROGRAM = 47;
// VIF codes: MSCNT, and UNPACK V4-32 to TOPS + 0 with USN and FLG (NUM in bits 16 to 23).
constexpr u32 TUBE_VIF_MSCNT = 0x17000000, TUBE_VIF_UNPACK = 0x6c00c000;
// VU1 entries of the tube program and the batch limits.
constexpr u32 TUBE_ENTRY_CAMERA = 10, TUBE_ENTRY_LIGHTS = 15, TUBE_ENTRY_BATCH = 25;
constexpr u32 TUBE_BATCH_LIMIT = 101, TUBE_BATCH_STRANDS = 64, TUBE_MAX_NODES = 51;

void tube_init(GuestContext& c);
void tube_set_texture(GuestContext& c, s32 slot, u32 image);
u32 tube_node_alloc(GuestContext& c);
void tube_node_free(GuestContext& c, u32 node);
void teximage_acquire(GuestContext& c, u32 image);
void teximage_bind(GuestContext& c, u32 image);
void teximage_release(GuestContext& c, u32 image);
void tube_add_strand(GuestContext& c, u32 def, u32 ids, u32 owner);
s32 tube_cut(GuestContext& c, s32 key, s32 ignored, u32 rec, s32 drop_node, u32 next_rec,
             s32 drop_rest, u32 end_rec, u32 start_rec, f32 t);
void tube_remove_set(GuestContext& c, s32 key);
void tube_remove_strands(GuestContext& c, s32 key, s32 strand_key);
s32 tube_set_strand_fade(GuestContext& c, s32 key, s32 strand_key, f32 value);
void tube_submit(GuestContext& c, s32 key, u32 camera, s32 ignored, u32 light_mask);
void tube_queue_set(GuestContext& c, u32 entry, u32 set, u32 light_mask);
void tube_frame_reset(GuestContext& c);
s32 tube_strand_qwords(GuestContext& c, u32 strand);
void tube_upload_constants(GuestContext& c);
void tube_upload_camera(GuestContext& c, u32 camera);
void tube_upload_lights(GuestContext& c, u32 mask);
void tube_emit_batch(GuestContext& c, s32 qwords, s32 count, u32 strands, u32 set);
void tube_draw(GuestContext& c);
// ---- depth fog: parameters (one byte used in each byte slot), transition, palette ----
constexpr u32 FOG_START_INDEX = 0x39a11c, FOG_CAMERA_START = 0x39a120, FOG_ENABLE = 0x39a124;
constexpr u32 FOG_MODE = 0x39a128;
constexpr u32 FOG_START_RGB = 0x39a12c, FOG_START_TARGET = 0x39a138, FOG_START_ORIGIN = 0x39a144;
constexpr u32 FOG_RANGE = 0x39a150, FOG_DENSITY = 0x39a158;
constexpr u32 FOG_ELAPSED = 0x39a15c, FOG_DURATION = 0x39a160;
constexpr u32 FOG_END_RGB = 0x39a164, FOG_END_ORIGIN = 0x39a170, FOG_END_TARGET = 0x39a17c;
constexpr u32 FOG_RANGE_ORIGIN = 0x39a188, FOG_RANGE_TARGET = 0x39a18c;
constexpr u32 FOG_DENSITY_ORIGIN = 0x39a190, FOG_DENSITY_TARGET = 0x39a194;
constexpr u32 FOG_RAMP_DISTANCE = 0x39a198, FOG_RAMP_INDEX = 0x39a19c, FOG_CAMERA = 0x39a1a0;
constexpr u32 FOG_ACTIVE = 0x39a1a4, FOG_STRIPES = 0x39a1a8;
constexpr u32 FOG_FRAME_STEP = 0x39992c;  // the frame clock's step in seconds (f32)
constexpr u32 FOG_CAMERA_RAMP = 4;        // Camera f32: distance of the camera-start ramp

void fxr_fog_reset(GuestContext& c);
void fxr_fog_set_mode(GuestContext& c, u32 mode);
void fxr_param_flag_set(GuestContext& c, u32 on);
void fxr_fog_set_end_color(GuestContext& c, u32 red, u32 green, u32 blue);
void fxr_fog_set_depth_range(GuestContext& c, f32 range);
void fxr_fog_set_density(GuestContext& c, f32 density);
void fxr_fog_set_ramp_distance(GuestContext& c, f32 distance);
void fxr_fog_set_camera(GuestContext& c, u32 camera);
void fxr_fog_start_transition(GuestContext& c, u32 end_r, u32 end_g, u32 end_b, u32 start_r,
                              u32 start_g, u32 start_b, f32 range, f32 density, f32 duration);
void fxr_fog_step(GuestContext& c, u32 enable, f32 dt);
void fxr_fog_frame(GuestContext& c);
void fxr_fog_update_indices(GuestContext& c);
void fxr_fog_build_clut(GuestContext& c, u32 palette, u32 alpha, u32 off_a, u32 off_r,
                        u32 off_g, u32 off_b);

// ---- precipitation: pools and state ----
// Pool headers: free, live, spawn interval, then the fall pool's speed and alphas or the hit
// pool's alphas and slope; base and end of the packed elements.
constexpr u32 PRECIP_FALL_POOL = 0x5c6340, PRECIP_HIT_POOL = 0x5c6360;
constexpr u32 PPOOL_FREE = 0, PPOOL_LIVE = 4, PPOOL_INTERVAL = 8, PPOOL_BASE = 24, PPOOL_END = 28;
constexpr u32 PFALL_SPEED = 12, PFALL_ALPHA1 = 16, PFALL_ALPHA2 = 20;
constexpr u32 PHIT_ALPHA1 = 12, PHIT_ALPHA2 = 16, PHIT_SLOPE = 20;
// The slow pool (mode 1 only; nothing draws it): free, live, interval, speed, base and end. Its
// own spawn accumulator and fourth-drop counter.
constexpr u32 PRECIP_SLOW_POOL = 0x5c6380, PSLOW_SPEED = 12, PSLOW_BASE = 16, PSLOW_END = 20,
              PSLOW_BYTES = 24;
constexpr u32 PRECIP_SLOW_ACC = 0x39a0dc, PRECIP_SLOW_COUNTER = 0x39a0d4;
constexpr u32 PRECIP_SPREAD = 0x5c6398, PRECIP_COLOR = 0x5c63a0, PRECIP_MODE = 0x5c63b0;
constexpr u32 PRECIP_TEXTURE = 0x5c63b4, PRECIP_FALL_DIR = 0x5c63d0, PRECIP_ALT_DIR = 0x5c63e0;
constexpr u32 PRECIP_PREV_EYE = 0x5c63f0, PRECIP_UP = 0x5c6400;
constexpr u32 PRECIP_FALL_ACC = 0x39a0c4, PRECIP_ENABLED = 0x39a0c8;
constexpr u32 PRECIP_FALL_COUNTER = 0x39a0cc, PRECIP_HIT_ACC = 0x39a0d8, PRECIP_UP_SET = 0x39a0e0;
constexpr u32 PRECIP_ALT_OFFSET = 0x384650;  // game data (static initialiser)
constexpr u32 PRECIP_RANDOM_TABLE = 0x5c60c0, PRECIP_RANDOM_VECS = 0x5c6140;
constexpr u32 PRECIP_INTERP_TABLES = 0x5c5440, PRECIP_INTERP_NORM = 0x5c5430;
constexpr u32 PRECIP_INTERP_NODES = 0x35e2e0;  // game data: four f32
// PrecipDrop (48 bytes) and PrecipHit (32 bytes).
constexpr u32 PDROP_POS = 0, PDROP_DIR = 16, PDROP_SPEED = 32, PDROP_AGE = 40, PDROP_LIFE = 44,
              PDROP_BYTES = 48;
constexpr u32 PHIT_POS = 0, PHIT_AGE = 16, PHIT_PHASE = 20, PHIT_DETAIL = 24, PHIT_BYTES = 32;
constexpr s32 PRECIP_FALL_CAPACITY_0 = 1536, PRECIP_FALL_CAPACITY_1 = 128,
              PRECIP_HIT_CAPACITY = 128, PRECIP_SLOW_CAPACITY = 128;
// A pool as its walk, removal and spawning see it: the header and where it keeps the base and
// the end of the packed elements.
struct PrecipPool {
  u32 header, base, end;
};
constexpr PrecipPool PRECIP_FALL{PRECIP_FALL_POOL, PPOOL_BASE, PPOOL_END};
constexpr PrecipPool PRECIP_HIT{PRECIP_HIT_POOL, PPOOL_BASE, PPOOL_END};
constexpr PrecipPool PRECIP_SLOW{PRECIP_SLOW_POOL, PSLOW_BASE, PSLOW_END};
// Camera fields read here.
constexpr u32 PCAM_FORWARD_X = 1060, PCAM_FORWARD_Y = 1076, PCAM_FORWARD_Z = 1092;
constexpr u32 PCAM_FRUSTUM_BYTES = 1024, PFRUSTUM_FOV = 440;

void precip_module_init(GuestContext& c);
void precip_init_random_table(GuestContext& c);
void precip_build_interp_tables(GuestContext& c);
f32 precip_cubic_node_product(GuestContext& c, f32 a, f32 b, f32 cc, f32 t);
void precip_world_setup(GuestContext& c);
// A level's leave: the effect off, its pools (in the level's memory) empty and its accumulators
// and fourth-drop counters back at the machine's start. The set-up resets only some of them, and
// what time a level owed and how many drops it spawned are its own.
void precip_forget_level(GuestContext& c);
void precip_set_enabled(GuestContext& c, u32 on);
void precip_set_fall_alphas(GuestContext& c, f32 first, f32 second);
void precip_set_hit_alphas(GuestContext& c, f32 first, f32 second);
void precip_set_color(GuestContext& c, f32 r, f32 g, f32 b);
void precip_update(GuestContext& c, u32 camera, f32 dt);
void precip_remove_fall(GuestContext& c, u32 drop);
void precip_remove_hit(GuestContext& c, u32 hit);
void precip_remove_slow(GuestContext& c, u32 drop);
void precip_spawn_fall(GuestContext& c, u32 eye, u32 centre, u32 unused, u32 k);
// The slow pool's spawner, the fall spawner's twin (same arguments).
void precip_spawn_slow(GuestContext& c, u32 eye, u32 centre, u32 unused, u32 k);
void precip_spawn_hit(GuestContext& c, u32 centre, u32 eye);
void precip_offset_in_square(GuestContext& c, u32 centre, u32 out, u32 h, u32 r);

// ---- precipitation drawing: VU1 programs 11 (drop lines), 13 (drop sprites), 12 (hits) ----
constexpr s32 PRECIP_PROGRAM_LINES = 11, PRECIP_PROGRAM_HITS = 12, PRECIP_PROGRAM_SPRITES = 13;
constexpr u32 PRECIP_DROPS_PER_CHUNK = 56, PRECIP_HITS_PER_CHUNK = 14;
constexpr u32 PRECIP_HIT_ROTATION = 0x384670;        // Mat4, filled on first use
constexpr u32 PRECIP_HIT_ROTATION_READY = 0x39a0e4;  // u8
constexpr u32 PCAM_DEPTH_WORD = 0, PCAM_SCREEN = 1376;
constexpr u32 SURFACE_TEXTURE_BYTE = 111;  // passed on to the texture acquire
void precip_draw(GuestContext& c, u32 camera);
void precip_draw_mode0(GuestContext& c, u32 camera);
void precip_draw_mode1(GuestContext& c, u32 camera);
void precip_emit_drop_lines(GuestContext& c, u32 camera);
void precip_emit_drop_sprites(GuestContext& c, u32 camera);
void precip_emit_hit_sprites(GuestContext& c, u32 camera);

// ---- fade-toggle record ----
constexpr u32 FADETOGGLE_RECORD = 0x5c6580, FADETOGGLE_FADE = 0x5c65a0;
constexpr u32 FADETOGGLE_DIRECTION = 0x5c65b4;  // u8
constexpr u32 FADETOGGLE_VAR_NAME = 0x384750;   // game data: the named engine variable
constexpr u32 FADE_STATE = 0, FADE_LEVEL = 4, FADE_RATE = 12;  // ScreenFade fields
void fadetoggle_init(GuestContext& c);
void fadetoggle_flip(GuestContext& c);

// ---- engine hook routines (entered through the game's function pointers) ----
constexpr u32 HOOK_PASS_LEVEL = 0x39922c, HOOK_PASS_RECOMPUTE = 0x399c24;
constexpr u32 HOOK_POOL_READY = 0x399880, HOOK_POOL = 0x399884;
void hook_render_startup(GuestContext& c);
void hook_pass_reset(GuestContext& c);
void hook_pool_reset(GuestContext& c);
void hook_fx_slots_clear(GuestContext& c);
void hook_sound_frame_end(GuestContext& c);
void hook_pool_ready(GuestContext& c);

// ---- timed transition of the glow module's parameters (a task-pool node of kind 15) ----
constexpr u16 FXL_NODE_KIND = 15;
constexpr u32 FXL_NODE_OPS = 0x395990;  // game data: the node's table of operations
// TaskNode words beyond those guest/script/script.h names.
constexpr u32 FXL_TASK_PENDING = 8, FXL_TASK_OPS = 16;
constexpr u8 FXL_TASK_REMOVE = 1;
constexpr u32 FXL_ELAPSED = 20, FXL_DURATION = 24, FXL_FROM_FIRST = 28, FXL_FROM_SECOND = 32,
              FXL_FROM_BYTES = 36, FXL_TO_FIRST = 40, FXL_TO_SECOND = 44, FXL_TO_BYTES = 48;
u32 fxl_transition_start(GuestContext& c, u32 a, u32 b, u32 cc, u32 enable, f32 first,
                         f32 second, f32 duration);
void fxl_transition_step(GuestContext& c, u32 node, f32 dt);

// ---- model light parameters (the model renderer's second light) ----
constexpr u32 MLIGHT_ENABLE = 0x39936c, MLIGHT_MODULATE = 0x399370;  // u8
constexpr u32 MLIGHT_ANGLE_A = 0x399374, MLIGHT_RGB = 0x399378;       // f32 degrees; s32 x 3
constexpr u32 MLIGHT_ANGLE_B = 0x39a1ac;                              // f32 degrees
void mlight_set_enable(GuestContext& c, u32 on);
void mlight_set_modulate(GuestContext& c, u32 on);
void mlight_set_angle_a(GuestContext& c, f32 degrees);
void mlight_set_angle_b(GuestContext& c, f32 degrees);
void mlight_set_color(GuestContext& c, s32 red, s32 green, s32 blue);
u32 mlight_enabled(GuestContext& c);
u32 mlight_modulated(GuestContext& c);
f32 mlight_angle_a_rad(GuestContext& c);
f32 mlight_angle_b_rad(GuestContext& c);
void mlight_color_vec(GuestContext& c, u32 out);

// ---- cell table resource (resource types 400 to 403) ----
// CellTableRes (28 bytes): table of operations, the base class's words, the data block and, once
// loaded, its cell table. The block: tag text, version 1, rows, columns, then 8-byte cells.
constexpr u32 CELLTAB_BASE_OPS = 0x3927f0, CELLTAB_OPS = 0x3959a0;  // game data
constexpr u32 CELLTAB_TAG = 0x3846b0, CELLTAB_BAD_TAG_FORMAT = 0x3846c0,
              CELLTAB_BAD_VERSION_FORMAT = 0x384700;  // game data: texts
constexpr u32 CTR_OPS = 0, CTR_BLOCK = 20, CTR_CELLS = 24, CTR_BYTES = 28;
constexpr u32 CTB_VERSION = 4, CTB_ROWS = 8, CTB_COLUMNS = 12, CTB_CELLS = 16;
constexpr u32 CELL_KIND = 0, CELL_VALUE = 4, CELL_BYTES = 8;
constexpr s32 CELLTAB_VERSION = 1;
// A cell or grouped table that its class left out (its record names no data, or the data does
// not lie in its bytes; one line each) is noted as the directory notes an object whose data it
// refused (res_object_data_refused): no taker reads it, and the directory goes on.
void table_res_refused(u32 object);
u32 celltab_res_init(GuestContext& c, u32 object, u32 block);
u32 celltab_res_load(GuestContext& c, u32 object);
u32 celltab_check_header(GuestContext& c, u32 block);
void celltab_relocate(GuestContext& c, u32 object);

// ---- grouped-table resources (version-4 grouped tables of offsets) ----
constexpr u32 GROUPTAB_OPS = 0x3959c0;  // game data; the base class's is CELLTAB_BASE_OPS
constexpr u32 GTR_DATA = 20, GTR_BYTES = 24;
constexpr u32 GT_VERSION = 8, GT_GROUPS = 16, GT_GROUP_SLOTS = 20;
constexpr u32 GG_REF = 0, GG_SETS = 4, GG_SET_SLOTS = 8;
constexpr u32 GS_ID = 0, GS_ITEMS = 4, GS_ITEM_SLOTS = 8;
constexpr u32 GI_KIND = 0, GI_REF = 4, GI_BYTES = 8;
constexpr u32 GROUPTAB_VERSION = 4;
u32 grouptab_res_init(GuestContext& c, u32 object, u32 data);
u32 grouptab_res_data(GuestContext& c, u32 object);
u32 grouptab_res_load(GuestContext& c, u32 object);
u32 animres_obj_load(GuestContext& c, u32 object, u32 pass);
u32 reltab_relocate(GuestContext& c, u32 table, u32 base);
void reltab_relocate_group(GuestContext& c, u32 group, u32 base);
void reltab_relocate_set(GuestContext& c, u32 set, u32 base);
u32 reltab_find_set(GuestContext& c, u32 group, s32 id);

// ---- world data page map: logical offsets of the world file to guest addresses ----
constexpr u32 PAGEMAP = 0x5c6500;
constexpr u32 PM_PAGE = 0, PM_RESIDENT = 4, PM_SLOTS = 8, PM_SLOT_SIZE = 12, PM_LOGICAL = 16,
              PM_BLOCK_SIZE = 20, PM_BLOCK = 24, PM_USED = 28, PM_SLOT_PTRS = 32,
              PM_SLOT_RECORDS = 36, PM_OWNERS = 40, PM_PAGE_COUNT = 44, PM_PAGE_TABLE = 48,
              PM_WORDS = 13;
// PageSlot (16 bytes).
constexpr u32 PSLOT_INDEX = 0, PSLOT_OFFSET = 4, PSLOT_SIZE = 8, PSLOT_MEMORY = 12, PSLOT_BYTES = 16;
constexpr u32 PAGEMAP_BLOCK_ALIGN = 0x10000;
void pagemap_reset(GuestContext& c);
void pagemap_init(GuestContext& c, s32 page, s32 resident, s32 slots, s32 slot_size, s32 logical);
s32 pagemap_block_size(GuestContext& c);
s32 pagemap_slot_count(GuestContext& c);
s32 pagemap_slots_used(GuestContext& c);
void pagemap_map_slot(GuestContext& c, u32 offset, u32 size);
void pagemap_unmap(GuestContext& c, u32 offset);
u32 pagemap_translate(GuestContext& c, u32 offset);
void pagemap_fixup_ref(GuestContext& c, u32 ref);
// Not a guest entry: whether a slot can map the section of `size` bytes at logical offset
// `offset`: its first page is in the page table and none of the pages it maps is in memory yet
// (the resident image's or another section's).
bool pagemap_section_free(u32 offset, u32 size);
// Not a guest entry: the page map's memory that holds `address`, the resident image or a mapped
// slot's section (as much of it as guest memory holds): its first byte and its size; false when
// none holds it.
bool pagemap_memory_holding(u32 address, u32* start, u32* bytes);

// ---- world draw entries of a streamed world block ----
constexpr u32 WDE_RESOURCE = 64, WDE_PACKED = 68, WDE_PREPARED = 76;
void wde_prepare(GuestContext& c, u32 entry);
s32 wde_world_item(GuestContext& c, u32 entry);
void wde_draw(GuestContext& c, u32 entry, u32 a1, u32 a2, u32 a3);

// Plain helpers of the pools: a record from a free list (0 when the pool is empty) and back.
u32 tube_pool_take(u32 head_word, u32 link, u32 in_use_word);
void tube_pool_give(u32 head_word, u32 link, u32 in_use_word, u32 record);

}  // namespace guest
