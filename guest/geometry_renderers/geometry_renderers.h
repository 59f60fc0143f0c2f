// VU1 geometry renderers: renderer modules for particular scene elements and screen effects,
// each known by a letter that prefixes its routines: d growing model flash, e screen jitter,
// f distortion patches, g screen colour flash, h previous-frame blend, i wave capture surfaces,
// j ripple field, l screen glow and its parameters, m ribbon trails, n camera dome layers and the
// screen blend pass. They
// build VIF packets for VU1 microprograms (UNPACK, MSCAL, MSCNT) or draw with DIRECT GIF packets
// and prebuilt register packets alone, always through the VIF1 packet context. Translated guest
// functions; records are guest addresses.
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
// The GS pixel format of a Surface, through the game's table.
u32 geo_psm(u32 s);
// TEX0_1 of a Surface (base, buffer width, format from the game's table) with TW and TH from
// the sizes given, TCC 1 and the texture function.
u64 geo_tex0(u32 s, u32 tw_size, u32 th_size, u32 tfx);
// Four words into a quadword; a quadword copied.
void geo_qword(u32 a, u32 w0, u32 w1, u32 w2, u32 w3);
void geo_copy_qword(u32 dst, u32 src);
// The destructor of a record holding a Camera copy: the copy's kept viewport word is cleared and
// the record's memory given back when the flags ask; returns the record.
u32 geo_camera_holder_dtor(GuestContext& c, u32 record, u32 camera_offset, u32 flags);
// `n` floats of the math library's first generator, in order from `dst`.
void geo_random_floats(GuestContext& c, u32 dst, u32 n);
// The angle of a turning wave at phase s: its fraction (s less s truncated) over one turn, -pi..pi.
f32 geo_wave_angle(f32 s);
// A draw list of one element holding one batch of the given kind, draw-type id and callbacks
// (no texture record, no data or parameter block), for the registry to bind.
void geo_one_batch_element(u32 element, u32 batch, u32 kind, u32 type, u32 begin, u32 draw,
                           u32 end);
// The matrix from a camera's screen positions to a screen copy: minus the viewport origin, over
// the viewport size, plus half a texel of the copy.
void geo_screen_copy_matrix(GuestContext& c, u32 m, u32 camera, f32 half_texel);
// Identity, scaled uniformly, moved to the centre (x, y, z at `centre`), then into the camera's
// screen space.
void geo_scaled_world_matrix(GuestContext& c, u32 m, f32 scale, u32 centre, u32 camera);
// Opens a VIF1 block of `qwords` whose first quadword is FLUSH and the UNPACK code and whose
// next 32 are the wave vectors from `vectors`; the block's address.
u32 geo_open_wave_block(GuestContext& c, u32 ctx, u32 qwords, u32 unpack, u32 vectors);
// The picture drawn so far scaled into a `size` x `size` Surface (texture state pushed), bound
// with modulate, bilinear filtering and RGB from the texture, and emitted.
void geo_capture_picture(GuestContext& c, u32 surface, u32 size, u32 pool, u32 parts, s32 width,
                         s32 height);
// VIF codes the modules write.
constexpr u32 VIFCODE_MSCNT = 0x17000000, VIFCODE_STCYCL_1_1 = 0x01000101,
              VIFCODE_STMASK = 0x20000000, VIFCODE_STMOD_0 = 0x05000000;
// The frame clock's running time (f32): it changes whenever the clock advances.
constexpr u32 GEO_CLOCK_TIME = 0x399928;
constexpr u32 VIFCODE_MSCAL = 0x14000000;
// Camera fields the modules read.
constexpr u32 GCAM_WORD0 = 0, GCAM_SCREEN = 1376, GCAM_POSITION = 1680, GCAM_VIEWPORT = 1888,
              GCAM_ORIGIN_X = 1900, GCAM_ORIGIN_Y = 1902, GCAM_VIEWPORT_KEEP = 1894,
              GCAM_FRUSTUM = 32, GCAM_FRUSTUM_MATRIX = 1056, GCAM_WORLD_ROW1 = 1648,
              GCAM_VIEWPORT_H = 1890;

// ---- module a: cloth sheets ----
// The sheet table (base, count; nobody in the game fills them), the external force's scale and
// constant (game data) and the timer the controller callbacks start.
constexpr u32 A_SHEET_TABLE = 0x399ef0, A_SHEET_COUNT = 0x399ef4, A_FORCE_SCALE = 0x39930c,
              A_FORCE_CONSTANT = 0x3837c0;
constexpr u32 A_TIMER_MODE = 0x399304, A_TIMER_DURATION = 0x399308, A_TIMER_VALUE = 0x399ee8;
// ClothSheet (64 bytes), ClothParticle (96 bytes), ClothSpring (32 bytes).
constexpr u32 CSHEET_BOX_MIN = 0, CSHEET_BOX_MAX = 16, CSHEET_PARTICLES = 32, CSHEET_SPRINGS = 36,
              CSHEET_SPRING_COUNT = 40, CSHEET_W = 48, CSHEET_H = 52, CSHEET_TEXTURE = 56,
              CSHEET_VISIBLE = 60, CSHEET_BYTES = 64;
constexpr u32 CPART_POSITION = 0, CPART_VELOCITY = 16, CPART_FORCE = 32, CPART_NORMAL = 48,
              CPART_U = 64, CPART_V = 68, CPART_PINNED = 72, CPART_MASS = 76, CPART_BYTES = 96;
constexpr u32 CSPRING_A = 0, CSPRING_B = 4, CSPRING_LENGTH = 8, CSPRING_REST = 16,
              CSPRING_STIFFNESS = 20, CSPRING_DAMPING = 24, CSPRING_BYTES = 32;
constexpr s32 A_PROGRAM = 8;
void vu1draw_a_update(GuestContext& c, f32 t);
void vu1draw_a_sheet_step(GuestContext& c, u32 sheet, f32 dt);
void vu1draw_a_spring_force(GuestContext& c, u32 spring);
void vu1draw_a_timer_start0(GuestContext& c, f32 duration);
void vu1draw_a_timer_start1(GuestContext& c, f32 duration);
void vu1draw_a_timer_forget(GuestContext& c);
void vu1draw_a_draw(GuestContext& c, u32 camera);
void vu1draw_a_sheet_packets(GuestContext& c, u32 sheet, u32 camera);

// ---- module b: texture projectors ----
// TexProjector (112 bytes, five records): in use, texture holder (+20 the Surface), hold, fade,
// age, intensity, position, world-to-projector-texture matrix.
constexpr u32 B_PROJECTORS = 0x536060, B_PROJECTOR_COUNT = 5;
constexpr u32 TPROJ_IN_USE = 0, TPROJ_HOLDER = 4, TPROJ_HOLD = 8, TPROJ_FADE = 12, TPROJ_AGE = 16,
              TPROJ_INTENSITY = 20, TPROJ_POSITION = 32, TPROJ_MATRIX = 48, TPROJ_BYTES = 112;
// The copy pool (elements, batches, texture records), the counts and the axis-swap matrix.
constexpr u32 B_COPY_ELEMENTS = 0x536290, B_COPY_BATCHES = 0x537690, B_COPY_TEXTURES = 0x53a890,
              B_COPY_POOL = 320;
constexpr u32 B_COPY_COUNT = 0x399ef8, B_PROJECTORS_IN_USE = 0x399efc, B_AXIS_SWAP = 0x53bc90;
// A copy's element byte +3: the index of the projector that made it.
constexpr u32 DELEM_PROJECTOR = 3;
constexpr u32 B_BATCH_KIND = 29, B_DRAW_TYPE = 0x1038;
constexpr u32 B_BATCH_BEGIN = 0x253fd0, B_UPLOAD_PROJECTOR = 0x254040, B_BATCH_END = 0x2541a0;
void vu1draw_b_init(GuestContext& c);
void vu1draw_b_add_projector(GuestContext& c, u32 position, u32 matrix, u32 holder, f32 hold,
                             f32 fade, f32 scale);
void vu1draw_b_add_drop_projector(GuestContext& c, u32 position, u32 holder, f32 hold, f32 fade,
                                  f32 height);
void vu1draw_b_update(GuestContext& c, f32 dt);
void vu1draw_b_project_node(GuestContext& c, u32 node, u32 flags);
void vu1draw_b_type_begin(GuestContext& c);
void vu1draw_b_type_end(GuestContext& c);
void vu1draw_b_batch_begin(GuestContext& c, u32 texture_record);
void vu1draw_b_batch_end(GuestContext& c, u32 texture_record);
u32 vu1draw_b_upload_projector(GuestContext& c, u32 record);

// ---- module c: refraction sphere ----
// Statics: wobble phase, overlay record (+20 its Surface), active byte, duration, time scale,
// elapsed time, the five envelope results and their parameters (start, peak, rise end, fall start).
constexpr u32 C_PHASE = 0x399f00, C_OVERLAY = 0x399f04, C_ACTIVE = 0x399f08, C_DURATION = 0x399f0c,
              C_TIME_SCALE = 0x399f10, C_ELAPSED = 0x399f14, C_SIZE = 0x399f18, C_SHIFT = 0x399f1c,
              C_OVERLAY_SCALE = 0x399f20, C_SPEED = 0x399f24, C_AMPLITUDE = 0x399f28;
constexpr u32 C_ENV_OVL_S = 0x399f2c, C_ENV_OVL_P = 0x399f30, C_ENV_SIZE_S = 0x399f34,
              C_ENV_SIZE_P = 0x399f38, C_ENV_SHIFT_S = 0x399f3c, C_ENV_SHIFT_P = 0x399f40,
              C_ENV_SPEED_S = 0x399f44, C_ENV_SPEED_P = 0x399f48, C_ENV_AMP_S = 0x399f4c,
              C_ENV_AMP_P = 0x399f50, C_ENV_SIZE_TR = 0x399f54, C_ENV_SIZE_TF = 0x399f58,
              C_ENV_SHIFT_TR = 0x399f5c, C_ENV_SHIFT_TF = 0x399f60, C_ENV_SPEED_TR = 0x399f64,
              C_ENV_SPEED_TF = 0x399f68, C_ENV_AMP_TR = 0x399f6c, C_ENV_AMP_TF = 0x399f70,
              C_ENV_OVL_TR = 0x399f74, C_ENV_OVL_TF = 0x399f78;
constexpr u32 C_OVERLAY_SURFACE = 20;
// Module data: the screen copy, phase offsets, wobble vectors, draw record and its item, centre,
// axis and the ten prebuilt bands (ready VIF streams, 83 qwords each).
constexpr u32 C_SCREEN_COPY = 0x53c980, C_PHASE_OFFSETS = 0x53ca00, C_WOBBLES = 0x53ca80,
              C_RECORD = 0x53cc80, C_RECORD_ITEM = 0x53cc90, C_CENTRE = 0x53ccc0,
              C_AXIS = 0x53ccd0, C_BANDS = 0x53cd00;
constexpr u32 C_WOBBLE_COUNT = 32, C_BAND_COUNT = 10, C_BAND_BYTES = 1328, C_BANDS_QWORDS = 830;
constexpr u32 C_DRAW = 0x255460;
constexpr s32 C_PROGRAM = 43, C_OVERLAY_PROGRAM = 44;
void vu1draw_c_init(GuestContext& c);
void vu1draw_c_init_random(GuestContext& c);
void vu1draw_c_frame(GuestContext& c, f32 dt);
void vu1draw_c_update_wobble(GuestContext& c, f32 dt);
f32 vu1draw_c_envelope(GuestContext& c, f32 s, f32 p, f32 rise_end, f32 fall_start, f32 t);
void vu1draw_c_start(GuestContext& c, u32 centre, u32 axis, f32 duration, f32 time_scale);
void vu1draw_c_set_points(GuestContext& c, u32 centre, u32 axis);
void vu1draw_c_clear_flag(GuestContext& c);
void vu1draw_c_set_overlay(GuestContext& c, u32 record);
void vu1draw_c_set_shift_env(GuestContext& c, f32 s, f32 p, f32 tr, f32 tf);
void vu1draw_c_set_size_env(GuestContext& c, f32 s, f32 p, f32 tr, f32 tf);
void vu1draw_c_set_speed_env(GuestContext& c, f32 s, f32 p, f32 tr, f32 tf);
void vu1draw_c_set_amplitude_env(GuestContext& c, f32 s, f32 p, f32 tr, f32 tf);
void vu1draw_c_set_overlay_times(GuestContext& c, f32 tr, f32 tf);
u32 vu1draw_c_draw(GuestContext& c, u32 record);
void vu1draw_c_build_packet(GuestContext& c, u32 camera, u32 pass);

// ---- module p: strand field ----
// StrandField: count, data key, bounding centre and radius, then the strands (base, tip offset).
constexpr u32 PFIELD_COUNT = 0, PFIELD_KEY = 4, PFIELD_CENTRE = 16, PFIELD_RADIUS = 28,
              PFIELD_STRANDS = 32;
constexpr u32 PSTRAND_BASE = 0, PSTRAND_TIP = 16, PSTRAND_BYTES = 32;
// Colliders (three 32-byte records: centre, radius), how many are used and their flag bytes;
// the last camera and data key sent; the chunk size (game data).
constexpr u32 P_COLLIDERS = 0x4fdb00, P_COLLIDER_COUNT = 0x399d38, P_COLLIDER_FLAGS = 0x399d3c;
constexpr u32 PCOLLIDER_CENTRE = 0, PCOLLIDER_RADIUS = 16, PCOLLIDER_BYTES = 32;
constexpr u32 P_LAST_CAMERA = 0x399d34, P_LAST_KEY = 0x3992b0, P_CHUNK_SIZE = 0x3992b4;
void vu1draw_p_update(GuestContext& c, u32 field, f32 dt);
u32 vu1draw_p_draw(GuestContext& c, u32 record);

// ---- module d: growing model flash ----
// Statics: the object drawn, duration, timer, active byte; the scale factors' start and end
// (game data); the camera copy and the model's position.
constexpr u32 D_OBJECT = 0x399f7c, D_DURATION = 0x399f80, D_TIMER = 0x399f84, D_ACTIVE = 0x399f88;
constexpr u32 D_XY_START = 0x399310, D_XY_END = 0x399314, D_Z_START = 0x399318,
              D_Z_END = 0x39931c;
constexpr u32 D_CAMERA = 0x540140, D_POSITION = 0x540900;
void vu1draw_d_frame(GuestContext& c, u32 camera, f32 dt);
void vu1draw_d_clear_flag(GuestContext& c);
void vu1draw_d_draw(GuestContext& c);

// ---- module e: screen jitter redraw ----
constexpr u32 E_COUNTER = 0x399f8c, E_PERIOD = 0x399f90, E_TIMER = 0x399f94, E_ACTIVE = 0x399f98;
constexpr u32 E_MAGNITUDE = 0x399320;  // initialised data of the game
constexpr u32 E_OFFSETS = 0x540910;    // Vec4[4]
constexpr s32 E_PROGRAM = 58;
void vu1draw_e_init(GuestContext& c);
// Not a guest entry. At a level's leave: the effect off, as vu1draw_e_init leaves it, and the
// magnitude and the offset vectors the start values the first vu1draw_e_init kept (a level's
// scene or script sets them; the start has them from the game's data).
void vu1draw_e_forget_level(GuestContext& c);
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

// ---- module h: capture dome and previous-frame blend ----
// Statics: wave phase, duration (-1.0: none), elapsed time, dome scale, active byte, fade, end
// factor, blend strength; the wave rate, amplitude and distance divisor (game data).
constexpr u32 H_PHASE = 0x399fd4, H_DURATION = 0x399fd8, H_ELAPSED = 0x399fdc, H_SCALE = 0x399fe0,
              H_ACTIVE = 0x399fe4, H_FADE = 0x399fe8, H_END_FACTOR = 0x399fec, H_BLEND = 0x399ff0;
constexpr u32 H_WAVE_RATE = 0x399324, H_WAVE_AMPLITUDE = 0x399328,
              H_DISTANCE_DIVISOR = 0x39932c;
// Module data: capture Surface, phase offsets, wave vectors, the dome's element and batch, the
// centre and reference points, the static dome block (UNPACK, two GIF tags, 100 vertices, MSCNT).
constexpr u32 H_CAPTURE = 0x546c00, H_PHASE_OFFSETS = 0x546c80, H_WAVES = 0x546d00,
              H_ELEMENT = 0x546f00, H_BATCH = 0x546f10, H_CENTRE = 0x546f40,
              H_REFERENCE = 0x546f50, H_BLOCK = 0x546f80, H_VERTICES = 0x546fb0;
constexpr u32 H_WAVE_COUNT = 32, H_BLOCK_QWORDS = 104;
constexpr u32 H_DRAW_ITEM = 0x259cc0;
constexpr s32 H_PROGRAM = 41;
void vu1draw_h_init(GuestContext& c);
void vu1draw_h_init_phases(GuestContext& c);
void vu1draw_h_update_waves(GuestContext& c, f32 dt);
void vu1draw_h_update(GuestContext& c, f32 dt);
void vu1draw_h_begin(GuestContext& c);
u32 vu1draw_h_draw_item(GuestContext& c, u32 record);
void vu1draw_h_end(GuestContext& c);
void vu1draw_h_draw_dome(GuestContext& c, u32 camera);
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
constexpr u32 L_ENABLE = 0x39a044, L_WORD_30 = 0x39a030;
void vu1draw_l_draw_glow(GuestContext& c);
void vu1draw_l_init(GuestContext& c);
void vu1draw_l_set_value(GuestContext& c, f32 intensity);
void vu1draw_l_set_value2(GuestContext& c, f32 spread);
void vu1draw_l_set_bytes3(GuestContext& c, u32 red, u32 green, u32 blue);
void vu1draw_l_set_flag(GuestContext& c, u32 on);
void vu1draw_l_get_params(GuestContext& c, u32 intensity, u32 spread, u32 red, u32 green,
                          u32 blue);
void vu1draw_l_end(GuestContext& c);

// ---- module j: ripple field ----
// A 128 x 128 wave simulation run by the GS in render-to-texture passes; between frames both
// fields live in the top byte of the depth Surface's pixels (the height store: columns 0-127
// the height, 128-255 the velocity), values around the rest level 128.
constexpr u32 J_BUFFER_INDEX = 0x39a000, J_SURF_D = 0x39a004, J_SURF_C = 0x39a008,
              J_SURF_B = 0x39a00c, J_SURF_A = 0x39a010, J_BRUSH = 0x39a014, J_MAX_AGE = 0x39a018,
              J_CLOCK_SEEN = 0x39a01c, J_RING_HEAD = 0x39a020, J_RING_TAIL = 0x39a024,
              J_STEP_TIMER = 0x39a028, J_DROP_TIMER = 0x39a02c;
constexpr u32 J_BUILD_FLAGS = 0x399ffc;  // u8 per buffer index: its packets are still empty
// Tuning values of the game's initialised data.
constexpr u32 J_W1 = 0x399340, J_PALETTE_SLOPE = 0x399344, J_W3 = 0x399348, J_W2 = 0x39934c,
              J_RESET_REQUEST = 0x399350, J_DROPS_LEFT = 0x399354, J_STEP_RATE = 0x399358,
              J_SEED = 0x39935c;
constexpr u32 J_NEIGHBOUR_OFFSETS = 0x35e2a0;  // game data: four (x, y) s32 pairs
// Palette Surfaces (identity, wave, slope) and their colour tables; the drop ring.
constexpr u32 J_PALETTE_P1 = 0x547e80, J_PALETTE_P2 = 0x547f80, J_PALETTE_COLOURS = 0x548000;
constexpr u32 J_DROPS = 0x548c00, J_DROP_BYTES = 20, J_RING_SIZE = 128;
constexpr u32 WDROP_X = 0, WDROP_Y = 4, WDROP_AGE = 12, WDROP_SIZE = 16;
// Prebuilt register packets (RegPacket, 28 bytes): per buffer index the gather, eight page
// packets of D and of C, and the four accumulate passes; the two geometry blocks.
constexpr u32 REGPKT_RECORD_BYTES = 28;
constexpr u32 J_PK_GATHER = 0x547930, J_PK_NEIGHBOURS = 0x547970, J_PK_PAGE = 0x547990,
              J_PK_PAGES_D = 0x5479b0, J_PK_PAGES_C = 0x547b70, J_PK_PAGES_STRIDE = 224;
constexpr u32 J_PK_ACCUMULATE[4] = {0x547d30, 0x547d70, 0x547db0, 0x547df0};
constexpr u32 J_FIELD = 128, J_BRUSH_PIXELS = 16;
void vu1draw_j_init(GuestContext& c);
// Not guest entries. The statics the start-up gives their start values (the drop ring empty, the
// buffer index, drops left, step timer, reset request and clock seen), without allocating; and
// what a level's leave puts back of the module: those, and what the level's water frames left
// (the per-pass packets they built, the drop timer, the drops). The working Surfaces, brush,
// palettes and geometry blocks are made once at start-up and kept.
void vu1draw_j_start_state(GuestContext& c);
void vu1draw_j_forget_level(GuestContext& c);
void vu1draw_j_build_palettes(GuestContext& c);
void vu1draw_j_bind_height_texture(GuestContext& c, u32 palette);
void vu1draw_j_refresh_height_texture(GuestContext& c);
void vu1draw_j_release_height_texture(GuestContext& c);
void vu1draw_j_init_packets(GuestContext& c);
void vu1draw_j_build_geometry(GuestContext& c);
void vu1draw_j_water_step(GuestContext& c, f32 dt);
void vu1draw_j_store_reset(GuestContext& c, u32 unused0, u32 unused1, s32 width, s32 height,
                           u32 unused2);
void vu1draw_j_store_unpack(GuestContext& c, u32 target, s32 sx, s32 sy, s32 width, s32 height,
                            u32 frame_mask);
void vu1draw_j_store_pack(GuestContext& c, s32 dx, s32 dy, s32 width, s32 height, u32 source);
void vu1draw_j_gather_neighbours(GuestContext& c, u32 target, u32 source, u32 frame_mask);
void vu1draw_j_blue_to_alpha(GuestContext& c, u32 first_packet, u32 surface, u32 palette);
void vu1draw_j_signed_accumulate(GuestContext& c, u32 target, u32 source, u32 scratch,
                                 u32 packet, u64 colour, u32 frame_mask, u8 subtract);
void vu1draw_j_drop_add(GuestContext& c, f32 x, f32 y, f32 size);
void vu1draw_j_drop_age(GuestContext& c);
void vu1draw_j_drop_splat(GuestContext& c, u32 velocity);

// ---- module m: ribbon trails ----
// RibbonTrail (7360 bytes, 30 slots): colours, fade, recorded point pairs (B then A, three floats
// each) and the frame's camera copy.
constexpr u32 M_SLOTS = 0x549640, M_SLOT_BYTES = 7360, M_SLOT_COUNT = 30;
constexpr u32 RTRAIL_COLOURS = 0, RTRAIL_FADE = 16, RTRAIL_ELAPSED = 20, RTRAIL_PAIRS = 24,
              RTRAIL_TEXTURE = 28, RTRAIL_CHAIN = 32, RTRAIL_CAMERA = 64, RTRAIL_POINTS = 2048,
              RTRAIL_ACTIVE = 7304;
constexpr u32 RTRAIL_PAIR_BYTES = 24, RTRAIL_PAIR_A = 12, RTRAIL_MAX_PAIRS = 219;
constexpr u32 M_DRAW_LIST = 0x57f4c0, M_LIST_COUNT = 0x39a070, M_LAST_CAMERA = 0x39a074,
              M_BASIS = 0x57f540;
constexpr u32 M_CATMULL_ROM = 0x3837e0;  // game data: four quadwords for the program
constexpr s32 M_PROGRAM = 9;
void vu1draw_m_init(GuestContext& c);
s32 vu1draw_m_slot_start(GuestContext& c, u32 colour0, u32 colour1, u32 colour2, u32 colour3,
                         u32 texture_record, u32 group);
void vu1draw_m_slot_set_value(GuestContext& c, s32 slot, f32 fade);
u32 vu1draw_m_slot_update(GuestContext& c, s32 slot, u32 point_a, u32 point_b);
void vu1draw_m_frame_update(GuestContext& c, u32 camera, f32 dt);
void vu1draw_m_begin(GuestContext& c);
void vu1draw_m_end(GuestContext& c);
void vu1draw_m_emit_trail(GuestContext& c, u32 trail);
u32 vu1draw_m_slot_ctor(GuestContext& c, u32 slot);
u32 vu1draw_m_slot_dtor(GuestContext& c, u32 slot, u32 flags);
void vu1draw_m_destroy_slots(GuestContext& c, u32 unused);

// ---- module n: camera dome layers and the screen blend pass ----
constexpr u32 N_REQUEST_COUNT = 0x39a078, N_DOME_BLOCK = 0x39a07c, N_DOME_PRESENT = 0x39a080,
              N_DOME_MESH = 0x39a084, N_BLEND_AMOUNT = 0x39a088, N_BLEND_ON = 0x39a08c;
constexpr u32 N_REQUESTS = 0x57f590, N_REQUEST_BYTES = 48, N_REQUEST_LIMIT = 10;
constexpr u32 N_SURFACE_A = 0x57f780, N_SURFACE_B = 0x57f800;
constexpr u32 N_LAYER_TABLE = 0x57f880;  // f32 [row][4]: offset u, offset v, scale u, scale v
// Game data: the dome grid's columns and rows (f32), the blend pass's work size (s32).
constexpr u32 N_GRID_U = 0x383820, N_GRID_V = 0x383824, N_WORK_W = 0x399364, N_WORK_H = 0x399368;
constexpr u32 N_MESH_VERTICES = 544;
constexpr u32 N_BATCH_BEGIN = 0x262130, N_BATCH_END = 0x262290;  // empty routines
constexpr u32 DLAYER_ENABLED = 0, DLAYER_MATERIAL = 4, DLAYER_SIZE = 8, DLAYER_SPEED = 12,
              DLAYER_DIRECTION = 16, DLAYER_SCALE_U = 20, DLAYER_SCALE_V = 24,
              DLAYER_HEIGHT = 28, DLAYER_BYTES = 32, DLAYER_COUNT = 3;
constexpr u32 DSET_BATCHES = 12, DSET_BYTES = 16;
constexpr s32 N_PROGRAM = 15;
void vu1draw_n_init(GuestContext& c);
void vu1draw_n_request_push(GuestContext& c, u32 unused, u32 vector, u32 byte, f32 value);
void vu1draw_n_set_dome_flag(GuestContext& c, u32 on);
void vu1draw_n_forget_dome(GuestContext& c);
void vu1draw_n_dome_load(GuestContext& c, u32 block, u32 base, f32 radius);
void vu1draw_n_dome_queue(GuestContext& c, s32 set);
u32 vu1draw_n_dome_draw(GuestContext& c, u32 node);
void vu1draw_n_dome_layer_draw(GuestContext& c, u32 camera, u32 placement, u32 layer, u32 index);
void vu1draw_n_dome_begin(GuestContext& c);
void vu1draw_n_dome_end(GuestContext& c);
void vu1draw_n_blend_init(GuestContext& c);
void vu1draw_n_set_value(GuestContext& c, f32 amount);
void vu1draw_n_set_flag(GuestContext& c, u32 on);
void vu1draw_n_end(GuestContext& c);
void vu1draw_n_blend_pass(GuestContext& c);

}  // namespace guest
