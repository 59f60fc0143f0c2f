// VU1 geometry renderers: renderer modules for particular scene elements and screen effects,
// each known by a letter that prefixes its routines: e screen jitter, f distortion patches,
// g screen colour flash, h previous-frame blend, i wave capture surfaces, l screen glow. They
// build VIF packets for VU1 microprograms (UNPACK, MSCAL, MSCNT) or draw with DIRECT GIF packets
// alone, always through the VIF1 packet context. Translated guest functions; records are guest
// addresses.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- shared by the modules ----
// The guest compiler's unsigned conversions (u32 to float by halving when the top bit is set;
// float to u32 through 2^31).
f32 geo_u32_to_f32(u32 v);
u32 geo_f32_to_u32(f32 v);
// TW/TH of a size: 31 minus the leading-sign-bit count (PLZCW) of size - 1; 0 for 1.
u32 geo_log2_ceil(u32 n);
// Four words into a quadword.
void geo_qword(u32 a, u32 w0, u32 w1, u32 w2, u32 w3);
// VIF codes the modules write.
constexpr u32 VIFCODE_MSCNT = 0x17000000, VIFCODE_STCYCL_1_1 = 0x01000101,
              VIFCODE_STMASK = 0x20000000, VIFCODE_STMOD_0 = 0x05000000;
// Routines of other subsystems reached by guest address (not translated here).
constexpr u32 GEO_CALL_CAMERA_INIT = 0x24dea0, GEO_CALL_CAMERA_COPY = 0x24e0f0;
constexpr u32 GEO_CALL_DTYPE_SET_CURRENT = 0x1f27c0, GEO_CALL_DTYPE_PROCESS_ITEM = 0x1f2800,
              GEO_CALL_DTYPE_BIND_RECORDS = 0x1f2430;
// Camera fields the modules read.
constexpr u32 GCAM_WORD0 = 0, GCAM_SCREEN = 1376, GCAM_POSITION = 1680, GCAM_VIEWPORT = 1888,
              GCAM_ORIGIN_X = 1900, GCAM_ORIGIN_Y = 1902, GCAM_VIEWPORT_KEEP = 1894;

// ---- module e: screen jitter redraw ----
constexpr u32 E_COUNTER = 0x399f8c, E_PERIOD = 0x399f90, E_TIMER = 0x399f94, E_ACTIVE = 0x399f98;
constexpr u32 E_MAGNITUDE = 0x399320;  // initialised data of the game
constexpr u32 E_OFFSETS = 0x540910;    // Vec4[4]
constexpr s32 E_PROGRAM = 58;
void vu1draw_e_init(GuestContext& c);
void vu1draw_e_set_flag(GuestContext& c, u32 on);
void vu1draw_e_set_value2(GuestContext& c, f32 magnitude);
void vu1draw_e_set_value(GuestContext& c, f32 period);
void vu1draw_e_frame(GuestContext& c, f32 dt);
void vu1draw_e_draw(GuestContext& c);

// ---- module f: distortion patches ----
constexpr u32 F_INIT_DONE = 0x399f9c, F_PHASE = 0x399fa0, F_STRIP_COUNTS = 0x399fa8,
              F_PATCH_COUNT = 0x399fb0;
constexpr u32 F_PHASE_OFFSETS = 0x540950, F_SIGNS = 0x5409d0, F_WAVES = 0x540a50;
constexpr u32 F_WAVE_COUNT = 32;
constexpr u32 F_RATE = 0x3837d0;  // game data: phase units per second
constexpr u32 F_STRIPS = 0x540c80, F_STRIP_BYTES = 256, F_STRIP_COUNT = 2;
constexpr u32 GSTRIP_X = 128, GSTRIP_Y = 132;
constexpr u32 F_PATCHES = 0x540ec0, F_PATCH_BYTES = 2176, F_PATCH_POOL = 10;
constexpr u32 F_LISTS = 0x5463c0, F_LIST_BYTES = 40;
constexpr u32 F_EXIT_NODE = 0x540e80;
constexpr u32 DPATCH_TOP_LEFT = 0, DPATCH_TOP_RIGHT = 16, DPATCH_LEFT_STEP = 32,
              DPATCH_RIGHT_STEP = 48, DPATCH_COLUMNS = 64, DPATCH_ROWS = 68,
              DPATCH_PARAM_F = 72, DPATCH_PARAM_G = 76, DPATCH_FRAME = 80, DPATCH_CAMERA = 192;
constexpr s32 F_PROGRAM = 39;
constexpr u32 F_TEXTURE_SIZE = 512;
void vu1draw_f_init(GuestContext& c);
void vu1draw_f_frame_reset(GuestContext& c);
void vu1draw_f_update_waves(GuestContext& c, f32 dt);
u32 vu1draw_f_patch_ctor(GuestContext& c, u32 patch);
u32 vu1draw_f_patch_dtor(GuestContext& c, u32 patch, u32 flags);
void vu1draw_f_destroy_patches(GuestContext& c, u32 unused);
void vu1draw_f_add_patch(GuestContext& c, u32 position, u32 camera, f32 a, f32 b, f32 cc, f32 d,
                         f32 e, f32 f, f32 g);
void vu1draw_f_grab_screen(GuestContext& c, u32 surface, s32 x, s32 y);
void vu1draw_f_begin(GuestContext& c);
void vu1draw_f_end(GuestContext& c);
void vu1draw_f_draw(GuestContext& c);
void vu1draw_f_draw_patch(GuestContext& c, u32 tw, u32 th, s32 sx, s32 sy, u32 patch);

// ---- module g: screen colour flash ----
constexpr u32 G_ELAPSED = 0x399fb4, G_DURATION = 0x399fb8, G_INTENSITY = 0x399fbc,
              G_RED = 0x399fc0, G_GREEN = 0x399fc4, G_BLUE = 0x399fc8, G_ACTIVE = 0x399fcc,
              G_MODE = 0x399fd0;
void vu1draw_g_init(GuestContext& c);
void vu1draw_g_set_duration(GuestContext& c, f32 duration);
void vu1draw_g_set_intensity(GuestContext& c, f32 intensity);
void vu1draw_g_set_color(GuestContext& c, u32 red, u32 green, u32 blue);
void vu1draw_g_set_flag(GuestContext& c, u32 on);
void vu1draw_g_draw(GuestContext& c);
void vu1draw_g_draw_additive(GuestContext& c);
void vu1draw_g_draw_subtract_add(GuestContext& c);

// ---- module h: previous-frame blend ----
constexpr u32 H_BLEND = 0x399ff0;
void vu1draw_h_set_value(GuestContext& c, f32 strength);
void vu1draw_h_blend_previous_frame(GuestContext& c);

// ---- module i: wave capture surfaces ----
constexpr u32 I_SCALE = 0x399330, I_SPEED = 0x399334, I_PHASE = 0x399338, I_AMPLITUDE = 0x39933c,
              I_SLOT_COUNT = 0x399ff4, I_MASK = 0x399ff8;
constexpr u32 I_CAPTURE = 0x547600, I_ELEMENTS = 0x547680, I_BATCHES = 0x5476d0,
              I_TEXTURES = 0x5477a0, I_MATRICES = 0x5477f0;
constexpr u32 I_SLOTS = 5;
constexpr u32 I_BATCH_KIND = 38, I_DRAW_TYPE = 0x8010, I_BATCH_WORD20 = 0x7010;
constexpr u32 I_SELECT_MASK = 0x25a5c0, I_BATCH_END = 0x25b380;
constexpr u32 WSHAPE_A = 28, WSHAPE_B = 40, WSHAPE_C = 52, WSHAPE_D = 64;
constexpr s32 I_PROGRAM = 38;
void vu1draw_i_set_params(GuestContext& c, f32 amplitude, f32 scale, f32 speed);
void vu1draw_i_init(GuestContext& c);
void vu1draw_i_submit(GuestContext& c, u32 shape, u32 camera, u32 matrix, u32 mask);
void vu1draw_i_begin(GuestContext& c);
void vu1draw_i_select_mask(GuestContext& c, u32 texture_record);
void vu1draw_i_update(GuestContext& c, f32 dt);
u32 vu1draw_i_draw(GuestContext& c, u32 record);
void vu1draw_i_end(GuestContext& c);

// ---- module l: screen glow ----
constexpr u32 L_INTENSITY = 0x39a034, L_SPREAD = 0x399360, L_RED = 0x39a038, L_GREEN = 0x39a03c,
              L_BLUE = 0x39a040;
constexpr u32 L_W2 = 0x39a048, L_W2_DONE = 0x39a04c, L_H2 = 0x39a050, L_H2_DONE = 0x39a054,
              L_X0 = 0x39a058, L_X0_DONE = 0x39a05c, L_Y0 = 0x39a060, L_Y0_DONE = 0x39a064;
constexpr u32 L_TAPS = 0x35e2c0;  // game data: four (x, y) offsets
void vu1draw_l_draw_glow(GuestContext& c);

}  // namespace guest
