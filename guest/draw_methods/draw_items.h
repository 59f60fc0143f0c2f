// Drawing methods: the draw items through which game objects submit prepared draw resources each
// frame, the resources themselves (prepared in place once), the silhouette quad draw routine,
// the state callbacks of several draw types, and the draw queue that batches instances of one
// geometry block for VU1 program 40 (queue, renderer, constant block, camera upload, lights).
// Translated guest functions; records are guest addresses.
//
// Draw resources are untrusted data: `draw_res_prepare_once` checks every count and offset
// against the bytes the resource came with (res_bytes_left) before relocating anything, and a
// resource that fails stays unprepared (one "[draw]" line). Whether a resource is prepared is the
// run-time's own mark (res_prepared), never byte +12, which a file sets: a submit walks no parts
// of a resource the run-time did not prepare, and the holders that take one from the directory
// keep none of it. The silhouette mesh of a batch is checked the same way before it is drawn,
// and a batch's VIF1 data before it is sent (dtype_batch_data_held).
#pragma once
#include "guest/display/display.h"
#include "runtime/core/guest.h"

namespace guest {

// ---- DrawItem (192 bytes) ----
constexpr u32 DITEM_PART_MATRIX = 0, DITEM_OWNER = 4, DITEM_MATRIX = 16, DITEM_TINT = 80,
              DITEM_LIGHTS = 96, DITEM_RESOURCE = 100, DITEM_RESERVED = 108, DITEM_SEED = 120,
              DITEM_OPTION_A = 124, DITEM_OPTION_B = 125, DITEM_POSITION = 128,
              DITEM_PULSE_OVERRIDE = 144, DITEM_PULSE_HIGH = 148, DITEM_PULSE_LOW = 152,
              DITEM_PULSE_RATE = 156, DITEM_OPACITY = 160, DITEM_PULSE_OUT = 176;
constexpr u32 DITEM_BYTES = 192;
// DrawPulseParams (a kind-23 batch's +36 block).
constexpr u32 DPULSE_MODE = 0, DPULSE_RATE = 4, DPULSE_PHASE = 8, DPULSE_VALUE = 12;
// Draw flags: both render passes, translucent list.
constexpr u32 DRAW_FLAG_BOTH_PASSES = 0x10000, DRAW_FLAG_TRANSLUCENT = 0x20000;
// The frame clock's accumulated time in milliseconds (f32).
constexpr u32 FRAME_CLOCK_MS = 0x39991c;

// ---- DrawResource and its parts, element lists, elements and texture records ----
constexpr u32 DRES_VERSION = 4, DRES_PREPARED = 12, DRES_PART_COUNT = 16, DRES_PARTS = 20,
              DRES_TEX_COUNT = 24, DRES_TEXTURES = 28, DRES_BOX_MIN = 48, DRES_BOX_MAX = 60,
              DRES_RADIUS = 72, DRES_HEADER_BYTES = 76;
constexpr u32 DRES_SUPPORTED_VERSION = 11;
constexpr u32 DRES_VERSION_FORMAT = 0x382470;  // the game's log format (found, supported)
constexpr u32 DTEX_SURFACES = 4, DTEX_SURFACE_COUNT = 3, DTEX_BYTES = 16;
constexpr u32 DPART_BOX_MIN = 16, DPART_BOX_MAX = 32, DPART_ELEMENTS = 112, DPART_AUX = 116,
              DPART_BYTES = 120;
constexpr u32 DAUX_OFFSET = 8, DAUX_BYTES = 12;
constexpr u32 DELIST_COUNT = 0, DELIST_TABLE = 16, DELIST_BYTES = 20;
constexpr u32 DELEM_KIND = 2, DELEM_BATCH_COUNT = 8, DELEM_BATCHES = 12, DELEM_HEADER_BYTES = 16;
constexpr u8 DELEM_KIND_DATA = 2, DELEM_KIND_BLOCK = 4;
// Kind-4 data block: entry count, table of entry offsets; each entry's +4 is an offset.
constexpr u32 DBLOCK_COUNT = 0, DBLOCK_TABLE = 4, DBLOCK_BYTES = 8, DBLOCK_ENTRY_OFFSET = 4,
              DBLOCK_ENTRY_BYTES = 8;

// DrawBatch (40 bytes). One layout for the draw resources, the resource binding and the
// registry's batch sets, which name some fields differently: +0 owner (element, resource entry
// or batch set), +4 texture record (texture entry, material), +8 bound state word (the slot
// among the type's variants), +12 batch kind (VU1 program number), +14 draw-type id (registry
// index once bound), +16 begin callback, +20 per-draw routine, +24 end callback, +28 quadword
// count of the data block (a flag for the resource binding), +30 further count, +32 data block
// (DMA chain, VU1 data), +36 parameter block (type-specific word).
constexpr u32 DBATCH_OWNER = 0, DBATCH_TEXTURE = 4, DBATCH_STATE = 8, DBATCH_KIND = 12,
              DBATCH_TYPE = 14, DBATCH_BEGIN = 16, DBATCH_DRAW = 20, DBATCH_END = 24,
              DBATCH_QWC = 28, DBATCH_COUNT2 = 30, DBATCH_DATA = 32, DBATCH_PARAMS = 36;
constexpr u32 DBATCH_BYTES = 40;

// Begin and end callbacks of the registry's material types (code addresses of subsystem 30).
constexpr u32 DTYPE_CB_BEGIN_GLOW = 0x1f1210, DTYPE_CB_BEGIN = 0x1f10c0, DTYPE_CB_END = 0x1f13e0;

// The two clock words the world module resets and steps (f32).
constexpr u32 DRAW_CLOCK_STEP = 0x399d9c, DRAW_CLOCK_TIME = 0x399da0;

// ---- the registry's records read here ----
// RenderRecord: batch, flags byte (& 0x3f), matrix mode, camera, item.
constexpr u32 RREC_BATCH = 4, RREC_FLAGS = 8, RREC_MATRIX_MODE = 9, RREC_CAMERA = 12,
              RREC_ITEM = 16;
constexpr u32 DTYPE_ENTRY_REGISTERED = 7712;
// Camera fields.
constexpr u32 DCAM_WORD0 = 0, DCAM_PASS = 24, DCAM_MAT_1056 = 1056, DCAM_MAT_1184 = 1184,
              DCAM_SCREEN = 1376, DCAM_MAT_1440 = 1440, DCAM_VIEWPORT = 1888,
              DCAM_VIEWPORT_KEEP = 1894, DCAM_BYTES = 1984;
// Light entries (144 bytes) and light-set records.
constexpr u32 LIGHT_POSITION = 16, LIGHT_COLOUR = 80, LIGHT_RANGE = 92;
constexpr u32 LIGHTSET_A_DIRECTION = 16, LIGHTSET_A_COLOUR = 80, LIGHTSET_B_QWORD = 80;

// Copies `qwords` quadwords (both addresses 16-byte aligned).
inline void draw_copy_qwords(u32 dst, u32 src, u32 qwords) {
  for (u32 i = 0; i < qwords; ++i) {
    Reg128 q;
    mem_load128(&q, src + 16 * i);
    mem_store128(dst + 16 * i, &q);
  }
}

// ---- draw items ----
void draw_item_init(GuestContext& c, u32 item);
void draw_item_set_resource(GuestContext& c, u32 item, u32 resource);
void draw_item_set_pulse(GuestContext& c, u32 item, f32 high, f32 low, f32 rate);
void draw_item_eval_pulse(GuestContext& c, u32 item, u32 params);
void draw_item_submit(GuestContext& c, u32 item, u32 camera, u32 matrix, u32 lights, u32 flags,
                      u32 position, u32 part_matrices);
void draw_res_submit_parts(GuestContext& c, u32 resource, u32 flags, u32 item, u32 lights,
                           u32 part_matrices);

// ---- draw resources ----
void draw_res_prepare_once(GuestContext& c, u32 resource, u32 base);
// Not a guest entry: the preparation of a resource its file has just brought (the directory's,
// the effect data's), and whether the run-time prepared it, now or for another of its holders (one
// file under two ids). False for every refusal (its header or structure outside its bytes, its
// file saying it is prepared already, each with one "[draw]" line): its holder lets go of it.
bool draw_res_prepare_loaded(GuestContext& c, u32 resource);
// Not a guest entry: the draw resource the directory object `holder` (0 for none) names, its data
// word (+20), prepared or not, read only of a holder the directory made of the draw class
// (RES_CLASS_DRAW, res_holder_of): another class's object first for its key, or memory the
// directory made no object of, names none (0, one "[draw]" line; a world object's name may spell
// the start of another key's prepared resource).
u32 draw_res_named(u32 holder);
// Not a guest entry: the draw resource a holder takes from the directory object `holder`: the one
// it names (draw_res_named) when the run-time prepared it (draw_res_if_prepared).
u32 draw_res_held(u32 holder);
// Not a guest entry: `resource` (0 for none) when the run-time prepared it, else none (0), with one
// "[draw]" line for data that is there but that the run-time never prepared.
u32 draw_res_if_prepared(u32 resource);
void draw_res_relocate(GuestContext& c, u32 resource, u32 base);
void draw_part_relocate(GuestContext& c, u32 part, u32 base, u32 textures);
void draw_elements_prepare(GuestContext& c, u32 list, u32 base, u32 textures);
u32 draw_type_begin_callback(GuestContext& c, u32 id);
u32 draw_type_end_callback(GuestContext& c, u32 id);
void draw_block_relocate(GuestContext& c, u32 block, u32 base);
void draw_entry_relocate(GuestContext& c, u32 entry, u32 base);
u32 draw_res_table20_get(GuestContext& c, u32 resource, s32 index);
void draw_res_bounds(GuestContext& c, u32 resource, u32 centre, u32 half, u32 radius);
void draw_bbox_center_half_radius(GuestContext& c, u32 part, u32 centre, u32 half, u32 length);
void draw_clock_reset(GuestContext& c);
void draw_clock_step(GuestContext& c, f32 step);
// Not a guest entry: the world block's relocation of an auxiliary block's word +8.
void aux_block_relocate(u32 block, u32 base);
// Run-time check of a resource as loaded (offsets from its start): every structure that
// preparation follows lies in the resource's bytes (res_bytes_left) and no word is relocated
// twice.
bool draw_res_valid(u32 resource);
// The bytes from `address` to the end of the bytes that `batch` came with, when they hold
// `address` too: the world's block that holds the batch (world_block_left), else the pack
// resource (res_bytes_noted), else, for a batch neither holds (one the run-time or its own code
// built), its memory region; 0 when `address` lies outside them. The draws that read a
// record the batch names (+36) stay inside these bytes.
u32 draw_batch_bytes_left(GuestContext& c, u32 batch, u32 address);

// ---- silhouette quads ----
constexpr u32 SIL_FACING = 0x70000000, SIL_EDGES = 0x70002000;
constexpr s32 SIL_MAX_FACES = 8189, SIL_MAX_EDGES = 2048, SIL_CHUNK_EDGES = 44;
constexpr u32 SMESH_FACES = 0, SMESH_EDGES = 4, SMESH_VERTICES = 8, SMESH_PLANES = 16;
constexpr u32 SIL_VU0_LABEL = 0x3824b0, SIL_VU0_PROGRAM = 6;
// VU0 entries (instruction addresses; VCALLMS takes them as byte addresses, 8 per instruction).
constexpr u32 SIL_VU0_ONE = 0x2, SIL_VU0_GROUP_A = 0xa, SIL_VU0_GROUP_B = 0x1b;
constexpr u32 SIL_EDGE_KIND = 26;
u32 draw_silhouette_quads(GuestContext& c, u32 record);

// ---- draw-type state callbacks ----
constexpr u32 DRAW_ADDITIVE_AREF = 0x399db4;  // u8 setting
void draw_state_begin_alpha(GuestContext& c);
void draw_state_begin_additive_ref(GuestContext& c);
void draw_state_begin_additive(GuestContext& c);
void draw_state_begin_pass_texture(GuestContext& c);
void draw_state_end_pass_texture(GuestContext& c);

// ---- draw queue ----
constexpr u32 DRAWQ_INSTANCE_COUNT = 0x399dd0, DRAWQ_GEOMETRY_COUNT = 0x399dcc,
              DRAWQ_STATE_COUNT = 0x399dc8, DRAWQ_PASS0 = 0x399dc4, DRAWQ_DISPATCH = 0x399dc0,
              DRAWQ_CURRENT_SLOT = 0x399dbc, DRAWQ_CAMERA = 0x399db8;
// DrawQueueSlot (116 bytes, ten) and its camera entries (12 bytes, eight).
constexpr u32 DRAWQ_SLOTS = 0x50c7a0, DRAWQ_SLOT_BYTES = 116, DRAWQ_SLOT_COUNT = 10;
constexpr u32 DQS_TYPE_ENTRY = 0, DQS_PRE = 4, DQS_POST = 8, DQS_ID = 12, DQS_CAMERA_COUNT = 16,
              DQS_CAMERAS = 20;
constexpr u32 DQC_CAMERA = 0, DQC_BOTH = 4, DQC_STATE_COUNT = 6, DQC_STATES = 8, DQC_BYTES = 12;
constexpr s32 DRAWQ_MAX_CAMERAS = 8;
// DrawQueueState (16 bytes, 64), DrawQueueGeometry (20 bytes, 128), DrawQueueInstance (16 bytes,
// 320).
constexpr u32 DQR_NEXT = 0, DQR_KEY = 4, DQR_BATCH = 8, DQR_GEOMETRY = 12;
constexpr u32 DRAWQ_STATE_POOL = 0x50cc30, DQR_BYTES = 16;
constexpr s32 DRAWQ_MAX_STATES = 64;
constexpr u32 DQG_NEXT = 0, DQG_BLOCK = 4, DQG_QWC = 8, DQG_LIST_A = 12, DQG_LIST_B = 16;
constexpr u32 DRAWQ_GEOMETRY_POOL = 0x50d030, DQG_BYTES = 20;
constexpr s32 DRAWQ_MAX_GEOMETRY = 128;
constexpr u32 DQI_NEXT = 0, DQI_ITEM = 4, DQI_FLAGS = 8, DQI_PASS = 10, DQI_MATRIX = 12;
constexpr u32 DRAWQ_INSTANCE_POOL = 0x50da30, DQI_BYTES = 16;
constexpr s32 DRAWQ_MAX_INSTANCES = 320;
// The game's slot table: ten records {draw-type id, -, pre-draw routine, post-draw routine}.
constexpr u32 DRAWQ_SLOT_TABLE = 0x3824d0, DRAWQ_SLOT_TABLE_BYTES = 16;
constexpr u16 DRAWQ_PULSE_KIND = 23;

void drawq_enqueue(GuestContext& c, u32 batch, u32 type_entry, u32 item, u32 flags);
void drawq_reset(GuestContext& c);
// The pools keep the records a level's frames filed past the counts a reset clears (their
// batches and camera entries lie in its memory): at a level's leave the queue is reset and every
// record of the pools and every slot's camera entries are 0, as at start-up. The slots' table
// words and the type entry each last served stay. Not a guest entry.
void drawq_forget_frames(GuestContext& c);
void drawq_select_slot(GuestContext& c, u32 type_entry);
u32 drawq_get_camera(GuestContext& c, u32 slot, u32 camera);
u32 drawq_get_state(GuestContext& c, u32 entry, u32 batch);
u32 drawq_get_geometry(GuestContext& c, u32 state, u32 block, u32 qwc);
void drawq_add_instance(GuestContext& c, u32 geometry, u32 flags, u32 item, u32 pass);
u32 drawq_alloc_state(GuestContext& c);
u32 drawq_alloc_geometry(GuestContext& c);

// ---- draw queue renderer, constants, camera upload and lights ----
constexpr s32 DRAWQ_PROGRAM = 40;
constexpr u32 DRAWQ_CONSTANTS = 0x50c680, DRAWQ_CONSTANT_QWORDS = 18;
constexpr u32 DRAWQ_ROW_VALUES = 0x382570;  // game data: the STROW row
constexpr u32 DRAWQ_BATCH_QWORDS = 60;      // instance data of one opaque batch at most
void drawq_draw_opaque(GuestContext& c, s32 first, s32 count);
void drawq_draw_translucent(GuestContext& c, s32 first, s32 count);
void drawq_opaque_end_a(GuestContext& c);
void drawq_opaque_end_b(GuestContext& c);
void drawq_translucent_begin(GuestContext& c);
void drawq_translucent_end(GuestContext& c);
void drawq_init(GuestContext& c);
void drawq_upload_constants(GuestContext& c);
void drawq_upload_camera(GuestContext& c, u32 camera);
s32 drawq_lights_attenuated(GuestContext& c, u32 positions, u32 colours, u32 matrix, u32 bits);
s32 drawq_lights_point(GuestContext& c, u32 positions, u32 colours, u32 unused, u32 bits);

}  // namespace guest
