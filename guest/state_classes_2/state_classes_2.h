// State-handler classes of the second group. The path ride: the top-level state kind (560-byte
// state record, table 0x396880) that carries its object along a path object, placing it in an
// eye frame above the path at a lateral and a vertical offset that the pad's stick drives.
//
// Methods take (handler, runner[, time step]) and return -1; they find the state record D
// through the runner, as every state-handler class does (guest/state_handlers/handler_support.h).
#pragma once
#include "runtime/core/guest.h"

namespace guest {
namespace state_classes_2 {

// ---- PathRideState (560 bytes; D of the path-ride kind) ----
constexpr u32 PRH_BYTES = 560, PRH_VTABLE_ADDRESS = 0x396880;
constexpr u32 PRH_T = 4, PRH_T_PREV = 8, PRH_PATH = 12, PRH_SPEED = 16, PRH_BASE_SPEED = 20;
constexpr u32 PRH_BLEND_PREV_POS = 32, PRH_POS = 48, PRH_SIDE = 64, PRH_FORWARD = 80;
constexpr u32 PRH_UP = 96, PRH_BANK = 112;
constexpr u32 PRH_EYE = 128, PRH_EYE_SIDE = 144, PRH_EYE_FORWARD = 160, PRH_EYE_UP = 176;
// Offsets (x lateral, z vertical), velocities and accelerations: pairs of floats.
constexpr u32 PRH_OFFSETS = 256, PRH_VELOCITIES = 264, PRH_ACCELS = 272;
constexpr u32 PRH_OBJ_BANK = 280, PRH_OBJ_PITCH = 284, PRH_SETTLED = 288, PRH_UPDATES = 292;
constexpr u32 PRH_LAST_POS = 304, PRH_PROBE1 = 320, PRH_PROBE2 = 336, PRH_DEF = 352;
constexpr u32 PRH_LOOK = 368, PRH_LOOK_PITCH = 432, PRH_LOOK_YAW = 436;
constexpr u32 PRH_MODE = 444, PRH_LIMIT_X = 448, PRH_LIMIT_Z = 452;
constexpr u32 PRH_GAIN_X = 456, PRH_GAIN_Z = 460, PRH_EFFECT_TIME = 464;
constexpr u32 PRH_BLENDING = 468, PRH_BLEND_TIME = 472, PRH_BLEND_PATH = 476;
constexpr u32 PRH_BLEND_T = 480, PRH_HOLD_TIME = 484, PRH_HELD = 488, PRH_BYTE492 = 492;
constexpr u32 PRH_BOOST_END = 496, PRH_PULSE_TIME = 500, PRH_COOL_TIME = 504;
constexpr u32 PRH_DISTANCE = 508, PRH_FOV_DIVISOR = 512;
// Accelerations: lateral opposing, agreeing, braking; vertical the same.
constexpr u32 PRH_ACC_X_OPPOSE = 524, PRH_ACC_X_AGREE = 528, PRH_ACC_X_BRAKE = 532;
constexpr u32 PRH_ACC_Z_OPPOSE = 536, PRH_ACC_Z_AGREE = 540, PRH_ACC_Z_BRAKE = 544;
// Speed modes.
constexpr s32 PRH_MODE_NORMAL = 0, PRH_MODE_SLOW1 = 1, PRH_MODE_SLOW2 = 2, PRH_MODE_BOOST = 3;
constexpr s32 PRH_MODE_COOL = 4;

// Constants of the game's data (f32).
constexpr u32 PRH_LIMIT_X_NORMAL = 0x389ed0, PRH_LIMIT_Z_NORMAL = 0x389ed4;
constexpr u32 PRH_LIMIT_X_SLOW = 0x389ed8, PRH_LIMIT_Z_SLOW = 0x389edc;
constexpr u32 PRH_SINCOS_TABLE = 0x389e90;  // four quadwords of the VU0 sine and cosine
constexpr u32 PRH_LOOK_AHEAD = 0x3993b4, PRH_BANK_RATE = 0x3993b8, PRH_BASE_SPEED_K = 0x3993bc;
constexpr u32 PRH_SLOW_K = 0x3993c0, PRH_BOOST_K = 0x3993c4, PRH_DIVISOR_NORMAL = 0x3993c8;
constexpr u32 PRH_DIVISOR_BOOST = 0x3993cc, PRH_RENDER_BOOST = 0x3993d0;
constexpr u32 PRH_APPROACH_RATE = 0x3993d4, PRH_COOL_DURATION = 0x3993d8;
constexpr u32 PRH_YAW_GAIN = 0x3993dc, PRH_PITCH_GAIN = 0x3993e0, PRH_YAW_LIMIT = 0x3993e4;
constexpr u32 PRH_PITCH_DOWN = 0x3993e8, PRH_PITCH_UP = 0x3993ec, PRH_LOOK_RATE = 0x3993f0;
constexpr u32 PRH_BANK_SCALE = 0x399410, PRH_BANK_EXPONENT = 0x399414;
constexpr u32 PRH_RENDER_NORMAL = 0x39a258;  // another module's word
constexpr u32 PRH_FRAME_SPEED = 0x39942c;    // written every frame, read by other code
constexpr u32 PRH_CLOCK_TIME = 0x399928, PRH_CLOCK_STEP = 0x39992c;

// The ridden object (a pad-driven LargeObject): its path-object operation, partner, and the
// pad-driven kind's no-input byte.
constexpr u32 PRH_OBJ_OP_PATH = 436, PRH_OBJ_OP_SIGNAL = 216, PRH_OBJ_PARTNER = 2264;
constexpr u32 PRH_OBJ_NO_INPUT = 4829;
// The definition record: forward distance, accelerations, bank and pitch limits and rates.
constexpr u32 PRH_LDEF_DISTANCE = 64, PRH_LDEF_BANK_LIMIT = 96, PRH_LDEF_BANK_RATE = 100;
constexpr u32 PRH_LDEF_PITCH_LIMIT = 104, PRH_LDEF_PITCH_RATE = 108;
// The path object: its height.
constexpr u32 PRH_PATH_HEIGHT = 5248;
// The pad slot's value query (its table's slot +60) and the first stick's axes.
constexpr u32 PRH_PAD_OP_VALUE = 60, PRH_STICK_X = 0x4000000, PRH_STICK_Z = 0x8000000;
// Signal codes: strong downward, upward, leftward, rightward acceleration; a boost overran.
constexpr u32 PRH_SIGNAL_DOWN = 71, PRH_SIGNAL_UP = 72, PRH_SIGNAL_LEFT = 73;
constexpr u32 PRH_SIGNAL_RIGHT = 74, PRH_SIGNAL_BOOST_OVER = 75;
// Screen margins of the speed limiter, pixels.
constexpr s32 PRH_MARGIN_X = 80, PRH_MARGIN_Z = 60;

// The world-collision step: the model's probe lists (first entries name the nodes), the triangle
// flags (surfaces, solid), the push distance, the scrape and impact event words of the game's
// data, the signals of the two probes, the impact sounds (bank, events) and effect, the ridden
// object's rotation and effect word.
constexpr u32 PRH_PROBE_LISTS[2] = {20, 19};
constexpr u32 PRH_WORLD_SURFACE = 1, PRH_WORLD_SOLID = 0x5000;
constexpr f32 PRH_PUSH_DISTANCE = 3.0f;
constexpr u32 PRH_EVENT_WORD_SCRAPE = 0x3993fc, PRH_EVENT_WORD_IMPACT_SLOW2 = 0x3993f8;
constexpr u32 PRH_EVENT_WORD_IMPACT = 0x3993f4;
constexpr u32 PRH_SIGNAL_SCRAPE[2] = {134, 135};
constexpr u32 PRH_SOUND_BANK = 10, PRH_SOUND_IMPACT = 500, PRH_SOUND_IMPACT_SLOW2 = 510;
constexpr s32 PRH_EFFECT_IMPACT = 138;
constexpr u32 PRH_OBJ_ROTATION = 128, PRH_OBJ_EFFECT_WORD = 36;

// The contact strikes: the sweep's radius and masks, the effect throttle, the data-table ids of
// the speed modes in the definition record, the event words of the game's data and the signal.
constexpr f32 PRH_STRIKE_RADIUS = 8.0f, PRH_EFFECT_PERIOD = 0.5f;
constexpr u32 PRH_STRIKE_BODY_INCLUDE = 0x100c, PRH_STRIKE_BODY_EXCLUDE = 0x20000;
constexpr u32 PRH_LDEF_HIT_SLOW = 112, PRH_LDEF_HIT_NORMAL = 116, PRH_LDEF_HIT_BOOST = 120;
constexpr u32 PRH_EVENT_WORD_OTHER = 0x39a25c, PRH_EVENT_WORD_LARGE = 0x399400;
constexpr u32 PRH_SIGNAL_IMPACT = 131;
constexpr u32 PRH_HIT_TABLE = 3;  // data-table category of the hit records: +36 kind, +40 amount
constexpr u32 PRH_HITDEF_KIND = 36, PRH_HITDEF_AMOUNT = 40;
// The struck objects: health, the definition byte that makes a large object answer events.
constexpr u32 PRH_STRUCK_HEALTH = 1328, PRH_STRUCK_LDEF_EVENTS = 501;
constexpr u32 PRH_OBJ_OP_EVENT_CALL = 152, PRH_OBJ_OP_RELEASE = 160;

// ---- HitRecord (48 bytes): the contact record the path rides hand to the objects they strike ----
constexpr u32 HITR_VTABLE = 0, HITR_CODE = 4, HITR_SIZE = 6, HITR_SOURCE = 32, HITR_AMOUNT = 36;
constexpr u32 HITR_DEF = 40, HITR_KIND = 44, HITR_BYTES = 48;
constexpr u32 HITR_VTABLE_ADDRESS = 0x396890, HITR_CODE_CONTACT = 20;
constexpr u32 HITR_KIND_DEFAULT = 258, HITR_KIND_BEHIND = 0x400;

// ---- ScreenImage (52 bytes; a TickNode drawn by its tick) ----
constexpr u32 SIMG_VTABLE = 0, SIMG_NEXT = 4, SIMG_IMAGE = 8, SIMG_VISIBLE = 12, SIMG_CENTRED = 13;
constexpr u32 SIMG_RED = 14, SIMG_HEIGHT = 20, SIMG_WIDTH = 24, SIMG_X = 28, SIMG_Y = 32;
constexpr u32 SIMG_ANGLE = 36, SIMG_PIVOT_X = 40, SIMG_PIVOT_Y = 44, SIMG_SCALE = 48, SIMG_BYTES = 52;
constexpr u32 SIMG_VTABLE_ADDRESS = 0x397200, SIMG_TICK_VTABLE = 0x395ee8;
// The game's data: three vertex records whose u16 u and v (+12, +14) map the texture, and the
// class's four quadwords of sine and cosine coefficients.
constexpr u32 SIMG_UV_TEMPLATE = 0x363dd0, SIMG_TEMPLATE_U = 12, SIMG_TEMPLATE_V = 14;
constexpr u32 SIMG_SINCOS_TABLE = 0x38ad20;

// ---- WindupKindObject (kind 4: a ballistic kind object that winds up before its launch) ----
constexpr u32 WKO_TIME = 1328, WKO_STAGE1 = 1332, WKO_STAGE2 = 1336, WKO_STAGE3 = 1340;
constexpr u32 WKO_START_YAW = 1344, WKO_START_PITCH = 1348, WKO_START_POS = 1360, WKO_EFFECT = 1392;
constexpr u32 WKO_VTABLE_ADDRESS = 0x3972f0;
constexpr f32 WKO_STAGE1_TIME = 0.35f, WKO_STAGE2_TIME = 0.35f, WKO_STAGE3_TIME = 0.25f;
constexpr u32 WKO_RISE = 0x5c87e0;  // the rise vector, set by its static initialiser
// The kind definition's wind-up effect id; the effect's link operation.
constexpr u32 WKO_DEF_WINDUP_EFFECT = 92, WKO_EFFECT_OP_LINK = 44;

// ---- HomingPickup (272 bytes; a GameObject of the spawn pool) ----
constexpr u32 HPK_TRAIL = 192, HPK_ELEMENT = 196, HPK_TIME = 200, HPK_FINISHED = 204;
constexpr u32 HPK_TARGET = 208, HPK_SPAWN_END = 212, HPK_VALUE = 216, HPK_COLLECT_EFFECT = 220;
constexpr u32 HPK_ANGLE = 224, HPK_LAUNCH_POS = 240, HPK_LAUNCH_VEL = 256, HPK_BYTES = 272;
constexpr u32 HPK_CLASS = 0x38b6f0, HPK_VTABLE_ADDRESS = 0x397ea0;
constexpr u32 HPK_ELEMENT_VECTOR = 0x364420;  // three floats of the game's data
constexpr u32 HPK_OP_REFRESH = 12, HPK_OP_LINK = 44;
constexpr u32 HPK_SOUND_BANK = 10, HPK_SOUND_LAUNCH = 2020, HPK_SOUND_COLLECT = 2025;
constexpr f32 HPK_SPEED_LIMIT_SQ = 2500.0f, HPK_SPEED_LIMIT = 50.0f;
// The target: its definition's aim height, the byte whose bit 2 ends the flight in the spawn
// table, its level record and the shared-gain query; the registered objects' value operations.
constexpr u32 HPK_TDEF_AIM_HEIGHT = 152, HPK_TARGET_FLAGS = 494, HPK_TARGET_LEVEL = 1324;
constexpr u32 HPK_TARGET_OP_SHARED = 404, HPK_SHARED_OP_GET = 400, HPK_SHARED_OP_SET = 396;

}  // namespace state_classes_2

// The path ride.
s32 prh_enter(GuestContext& c, u32 handler, u32 runner);
s32 prh_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
void prh_follow_path(GuestContext& c, u32 handler, u32 runner, f32 dt, f32 ts);
void prh_update_look_offset(GuestContext& c, u32 handler, u32 runner, f32 dt, f32 ux, f32 uz);
void prh_build_object_matrix(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets);
void prh_object_position(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets);
void prh_keep_on_screen(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                        u32 velocities, u32 accels);
void prh_rederive_lateral(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                          u32 velocities, u32 accels);
void prh_rederive_vertical(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                           u32 velocities, u32 accels);
void prh_rederive_motion(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                         u32 velocities, u32 accels);
void prh_rumble(GuestContext& c, u32 handler, u32 runner, u32 motor, f32 strength, f32 duration);
void prh_clamp_speed(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                     u32 velocities, u32 accels);
void prh_apply_pose(GuestContext& c, u32 handler, u32 runner);
void prh_clamp_to_screen(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                         u32 velocities, u32 accels);
void prh_load_accels(GuestContext& c, u32 handler, u32 runner);
void prh_strike(GuestContext& c, u32 handler, u32 runner, u32 offsets, f32 dt);
void prh_world_collision(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                         u32 velocities, u32 accels);

// The screen image.
u32 simg_construct(GuestContext& c, u32 image);
void simg_tick(GuestContext& c, u32 image, f32 dt);

// The wind-up kind object.
void wko_update(GuestContext& c, u32 object, f32 dt);
void wko_capture_start(GuestContext& c, u32 object);
s32 wko_sweep_test(GuestContext& c, u32 object, f32 dt);
void wko_move_step(GuestContext& c, u32 object, f32 dt);
void wko_windup_pose(GuestContext& c, u32 object, f32 unused);

// The homing pickup.
u32 hpk_construct(GuestContext& c, u32 object);
void hpk_enable(GuestContext& c, u32 object);
void hpk_disable(GuestContext& c, u32 object);
void hpk_launch(GuestContext& c, u32 object, u32 source, u32 target, u32 index, u32 count,
                s32 burst_effect, s32 trail_effect, s32 collect_effect, f32 value);
void hpk_release_trail(GuestContext& c, u32 object);
void hpk_update(GuestContext& c, u32 object, f32 dt);
void hpk_collect(GuestContext& c, u32 object, u32 target);

}  // namespace guest
