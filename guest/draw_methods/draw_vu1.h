// Drawing methods over VU1: the small packet routines through which drawing code talks to the
// VU1 microprograms (matrix uploads, program start by draw key, fixed routines), the prebuilt
// packet blocks they copy from, the channel texture passes, the element callbacks that the
// render lists' per-item dispatcher runs before an element's program (animated matrices,
// material, sway, blend), the portal surface pass, the world ramps, the draw resource binding
// and the environment sway matrices. Translated guest functions; records are guest addresses.
//
// Every packet goes to the VIF1 packet context (the word at DPK_VIF1_CONTEXT_WORD) as complete
// DMA tags; the codes, counts and VU1 addresses are what the microprograms expect.
#pragma once
#include "guest/draw_methods/draw_items.h"
#include "guest/system/system.h"  // FRAME_TIME_STEP
#include "guest/world/world_image.h"

namespace guest {

// ---- VIF codes ----
constexpr u32 VIF_NOP = 0, VIF_FLUSH = 0x11000000, VIF_STROW = 0x30000000;
constexpr u32 vif_mscal(u32 n) { return 0x14000000u + n; }
// UNPACK V4-32 of n qwords to TOPS + 0, unsigned, double-buffer offset.
constexpr u32 vif_unpack4(u32 n) { return 0x6c000000u + (n << 16) + 0xc000u; }

// ---- module statics of the packet routines ----
constexpr u32 DRAW_VU1_BASE_PROGRAM = 0x3992b8;  // s32: 24 or 48
constexpr u32 DRAW_VU1_CACHED_ENTRY = 0x3992bc;  // s32: 800, 805, 810; -1; 815 after a reset
constexpr u32 DRAW_VU1_CACHED_KEY = 0x3992c0;    // s32
constexpr u32 DRAW_VU1_MODE = 0x399d54;          // 2 while drawing is begun, else 1
constexpr u32 DRAW_VU1_CAMERA = 0x399d58;        // Camera re-sent by the reset; 0 none
constexpr u32 DRAW_VU1_PROGRAM = 0x399d68;       // program last selected by the key table
constexpr u32 DRAW_VU1_ROW_VALUES = 0x381e70;    // game data: the STROW row
constexpr u32 DRAW_VU1_ENTRY_FIRST = 800, DRAW_VU1_ENTRY_RESET = 815;

// ---- prebuilt blocks ----
constexpr u32 DRAW_VU1_CHANNEL_PACKETS = 0x505880, DRAW_VU1_CHANNEL_PACKET_BYTES = 80;
constexpr u32 DRAW_VU1_CODES_19 = 0x505980, DRAW_VU1_CODES_41 = 0x505a00;
constexpr u32 DRAW_VU1_SETUP_BLOCK = 0x505b00, DRAW_VU1_SETUP_QWORDS = 11;
constexpr u32 DRAW_VU1_SETUP_TAGS = DRAW_VU1_SETUP_BLOCK + 16 * 7;  // qwords 7, 8, 9
constexpr u32 DRAW_BACK_SURFACE = 0x3ce280;  // the back display Surface
constexpr u32 DRAW_DISPLAY_WIDTH = 0x3999c4;  // f32
constexpr u32 DRAW_FORMAT_PSM = 0x35d070;      // u8 per Surface format
constexpr s32 DRAW_SETUP_PROGRAM = 34, DRAW_SWAY_PROGRAM = 59;
// Surface fields read by the channel passes.
constexpr u32 SURF_WIDTH = 8, SURF_HEIGHT = 10, SURF_FORMAT = 12, SURF_VRAM = 60,
              SURF_MIP_VRAM = 64, SURF_PALETTE_VRAM = 92, SURF_BUFFER_WIDTH = 104;

// ---- render items and element records seen by the element callbacks ----
constexpr u32 RITEM_ELEMENT = 4, RITEM_CAMERA = 12;
constexpr u32 DELEM_PARAMS_BYTES = 30, DELEM_DATA_QWC = 28, DELEM_DATA = 32, DELEM_PARAMS = 36;
constexpr u32 DCAM_NEAR = 0, DCAM_FAR = 4, DCAM_MAT_1568 = 1568, DCAM_PLACEMENT = 1632,
              DCAM_POINT = 1680, DCAM_CHAIN = 1984;

// ---- world words read by the drawing methods (the clock, wave phases and data word are the
// world image's) ----
constexpr u32 DRAW_CAMERA_PLACEMENT_MATRIX = 0x50bfb0;
constexpr u32 DRAW_LAST_MATERIAL = 0x399d8c;     // s32
constexpr u32 DRAW_SWAY_LAST_CAMERA = 0x399d94;
constexpr u32 DRAW_SINCOS_TABLE = 0x382360;  // game data: the VU0 sine-cosine coefficients

// Parameter records of the element callbacks.
constexpr u32 PUV_WAVE_DIVISOR = 0, PUV_WAVE_PERIOD = 4, PUV_WAVE_AMPLITUDE = 8,
              PUV_WAVE_SCROLL = 16, PUV_WAVE_DIRECTION = 20;
constexpr u32 PPULSE_MODE = 0, PPULSE_SPEED = 4, PPULSE_PHASE = 8, PPULSE_CONSTANT = 12;
constexpr u32 PSCROLL_U = 0, PSCROLL_V = 4, PSCROLL_ROTATE = 8, PSCROLL_DIVISOR = 12,
              PSCROLL_BLEND = 16;
constexpr u32 PMAT_TEX0 = 0, PMAT_FRAME = 8, PMAT_ZBUF = 16, PMAT_TEST = 24, PMAT_PRIM = 32,
              PMAT_ALPHA = 40, PMAT_MATRIX_MODE = 48, PMAT_SCROLL_U = 52, PMAT_SCROLL_V = 56,
              PMAT_ROTATE = 60, PMAT_ROUTINES = 64, PMAT_WAVES = 68, PMAT_WAVE_SCALE = 72;
constexpr u32 PCAMMAT_BLEND = 0, PCAMMAT_SOURCE = 4;

// ---- portal surface pass ----
constexpr u32 VIEW_SLOT_COUNT = 0x509b44, VIEW_SLOT_PORTALS = 0x509b48,
              VIEW_SLOT_CAMERAS = 0x505d40;
constexpr u32 WPORTAL_NUMBER = 0, WPORTAL_QWC = 84, WPORTAL_DATA = 88, WPORTAL_TEXTURE = 92,
              WPORTAL_TRI0 = 96, WPORTAL_TRI1 = 160, WPORTAL_BYTES = 304;
constexpr u32 WDATA_PORTALS = 100;

// ---- world ramps (WorldRamp, 48 bytes) ----
constexpr u32 WRAMP_COUNT = 0x399d4c, WRAMP_TABLE = 0x399d50, WRAMP_BYTES = 48;
constexpr u32 WRAMP_KEY = 0, WRAMP_V_DURATION = 4, WRAMP_V_TARGET = 8, WRAMP_V_ELAPSED = 12,
              WRAMP_VALUE = 16, WRAMP_V_RATE = 20, WRAMP_S_DURATION = 24, WRAMP_S_TARGET = 28,
              WRAMP_S_ELAPSED = 32, WRAMP_SPEED = 36, WRAMP_PHASE = 40, WRAMP_S_RATE = 44;
// Word list of the draw-type registry.
constexpr u32 WLIST_COUNT = 24, WLIST_WORDS = 28;

// ---- draw resource binding: DrawRes and DrawResEntry (DrawBatch is DBATCH_* above) ----
constexpr u32 DRB_COUNT = 0, DRB_TABLE = 16;
constexpr u32 DRBE_BYTE2 = 2, DRBE_BATCH_COUNT = 8, DRBE_BATCHES = 12;
// The binding reads a batch's +28 as the flag that keeps its chain from being walked.
constexpr u32 DBATCH_NO_CHAIN = DBATCH_QWC;

// ---- environment sway (EnvSway, 384 bytes) ----
constexpr u32 ENV_SWAY_A = 0x50c090, ENV_SWAY_B = 0x50c210, ENV_SWAY_BYTES = 384;
constexpr u32 ENV_SWAY_ROLL = 0x399d98;   // f32
constexpr u32 ESW_CYCLE = 0, ESW_WINDOW = 4, ESW_PERIOD = 8, ESW_AMPLITUDE = 12,
              ESW_NEXT_PERIOD = 20, ESW_NEXT_AMPLITUDE = 24, ESW_CHANGE = 32, ESW_CURRENT = 64,
              ESW_START = 96, ESW_MATRICES = 128;

// ---- VU1 packet routines and prebuilt blocks ----
void draw_vu1_begin(GuestContext& c);
void draw_vu1_reset(GuestContext& c);
void draw_vu1_upload_matrix(GuestContext& c, u32 camera);
void draw_vu1_upload_matrix2(GuestContext& c, u32 camera, u32 local);
void draw_vu1_upload_matrix3(GuestContext& c, u32 camera);
void draw_vu1_upload_vec_pair(GuestContext& c, u32 a, u32 b, f32 s);
void draw_vu1_upload_mat4_prepared(GuestContext& c, u32 m);
void draw_vu1_upload_mat4(GuestContext& c, u32 m);
void draw_vu1_set_programs(GuestContext& c);
void draw_vu1_set_programs2(GuestContext& c);
void draw_vu1_call_table(GuestContext& c, s32 key, u32 data, u32 qwc, s32 variant);
void draw_vu1_call_table_inline(GuestContext& c, s32 key, s32 variant);
void draw_vu1_blocks_init(GuestContext& c);
u32 draw_vu1_send_setup(GuestContext& c, u32 variant);
u32 draw_vu1_current_camera(GuestContext& c);
void draw_vu1_end(GuestContext& c);
void draw_vu1_channel_texture(GuestContext& c, u32 tfx, u32 s1, u32 s2, u32 s3);
void draw_vu1_upload_mat4_vec(GuestContext& c, u32 m, u32 v);

// ---- animated matrices, material, element callbacks ----
// The game's scalar sine (an inlined polynomial; no guest entry of its own).
f32 draw_sine(f32 x);
f32 draw_wave(GuestContext& c, f32 period, f32 amplitude, f32 offset, f32 time);
u32 draw_uv_wave_item(GuestContext& c, u32 item);
u32 draw_camera_placement_item(GuestContext& c, u32 item);
u32 draw_pulse_item(GuestContext& c, u32 item);
u32 draw_uv_scroll_item(GuestContext& c, u32 item);
u32 draw_uv_scroll_blend_item(GuestContext& c, u32 item);
u32 draw_material_item(GuestContext& c, u32 item);
void draw_wave_vectors_upload(GuestContext& c);
void draw_sway_begin(GuestContext& c);
void draw_sway_end(GuestContext& c);
u32 draw_sway_item(GuestContext& c, u32 item);
u32 draw_camera_matrix_item(GuestContext& c, u32 item);
u32 draw_set_alpha_blend(GuestContext& c, u32 item);
u32 draw_set_additive_blend(GuestContext& c, u32 item);
void draw_forget_last_material(GuestContext& c);

// ---- portal surface pass, world ramps, small routines ----
void draw_portal_surfaces(GuestContext& c);
f32 world_portal_camera_distance(GuestContext& c, u32 point, s32 portal);
void world_ramp_get(GuestContext& c, s32 key, u32 value_out, u32 phase_out);
void world_ramp_set_value(GuestContext& c, s32 key, f32 duration, f32 target);
void world_ramp_set_speed(GuestContext& c, s32 key, f32 duration, f32 target);
void draw_res_relocate_word8(GuestContext& c, u32 record, u32 base);
u32 dtype_list_add_unique(GuestContext& c, u32 list, u32 word);

// ---- draw resource binding ----
void draw_res_bind(GuestContext& c, u32 res, u32 owner);
void draw_res_set_entry_byte2(GuestContext& c, u32 res, u32 byte);
void draw_res_chain_relocate(GuestContext& c, u32 unused, u32 chain);
// The binding's callbacks by draw-type id (a table of its own, apart from the prepared
// resources' draw_type_begin_callback / draw_type_end_callback).
u32 draw_bind_begin_callback(GuestContext& c, u32 id);
u32 draw_bind_end_callback(GuestContext& c, u32 id);

// ---- environment sway ----
void env_sway_reset(GuestContext& c, u32 sway);
void env_sway_configure(GuestContext& c, u32 sway, f32 unused, f32 amplitude, f32 period);
void env_sway_init_all(GuestContext& c);
void env_sway_update(GuestContext& c, u32 sway);
void env_sway_update_all(GuestContext& c);

}  // namespace guest
