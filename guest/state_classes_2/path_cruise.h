// The path cruise: the unsteered path ride (368-byte state record of the top-level kind with
// table 0x397ee0). The object rides a path object at the speed mode's speed factor in a path
// frame and an eye frame of its own, leans into the accelerations of offsets that only other
// code (or the speed limit) changes, strikes the objects in its way and bumps into the world's
// surfaces. It reads no pad and raises no acceleration signals.
#pragma once
#include "guest/state_classes_2/path_ride_support.h"

namespace guest {
namespace state_classes_2 {

// ---- PathCruiseState (368 bytes; D of the path-cruise kind) ----
constexpr u32 PCH_BYTES = 368, PCH_VTABLE_ADDRESS = 0x397ee0;
constexpr u32 PCH_T = 4, PCH_T_PREV = 8, PCH_PATH = 12, PCH_SPEED = 16;
constexpr u32 PCH_SIDE = 32, PCH_FORWARD = 48, PCH_UP = 64, PCH_BANK = 80;
constexpr u32 PCH_EYE = 96, PCH_EYE_SIDE = 112, PCH_EYE_FORWARD = 128, PCH_EYE_UP = 144;
// Offsets (x lateral, z vertical), velocities and accelerations: pairs of floats.
constexpr u32 PCH_OFFSETS = 160, PCH_VELOCITIES = 168, PCH_ACCELS = 176;
constexpr u32 PCH_OBJ_BANK = 184, PCH_OBJ_PITCH = 188, PCH_LAST_POS = 192, PCH_DEF = 208;
// The bone-1 position is the look matrix's translation row (x, y, z).
constexpr u32 PCH_LOOK = 224, PCH_BONE1 = 272, PCH_LOOK_PITCH = 288, PCH_LOOK_YAW = 292;
constexpr u32 PCH_MODE = 300, PCH_LIMIT_X = 304, PCH_LIMIT_Z = 308;
constexpr u32 PCH_GAIN_X = 312, PCH_GAIN_Z = 316, PCH_BUMP_TIME = 320;
constexpr u32 PCH_BLENDING = 324, PCH_BLEND_TIME = 328, PCH_BLEND_PATH = 332, PCH_BLEND_T = 336;
constexpr u32 PCH_BOOST_END = 340;
// Accelerations: lateral opposing, agreeing (the bank's normaliser), braking; vertical the same
// (the agreeing one the pitch's normaliser).
constexpr u32 PCH_ACC_X_OPPOSE = 344, PCH_ACC_X_AGREE = 348, PCH_ACC_X_BRAKE = 352;
constexpr u32 PCH_ACC_Z_OPPOSE = 356, PCH_ACC_Z_AGREE = 360, PCH_ACC_Z_BRAKE = 364;

// Constants of the game's data (f32).
constexpr u32 PCH_BASE_SPEED_K = 0x399470, PCH_SLOW_K = 0x399474, PCH_BOOST_K = 0x399478;
constexpr u32 PCH_APPROACH_RATE = 0x39947c;
constexpr u32 PCH_LIMIT_X_NORMAL = 0x38b750, PCH_LIMIT_Z_NORMAL = 0x38b754;
constexpr u32 PCH_LIMIT_X_SLOW = 0x38b758, PCH_LIMIT_Z_SLOW = 0x38b75c;
constexpr u32 PCH_LOOK_AHEAD = 0x399468, PCH_BANK_RATE = 0x39946c;
constexpr u32 PCH_SINCOS_TABLE = 0x38b710;  // four quadwords of the VU0 sine and cosine
constexpr u32 PCH_YAW_GAIN = 0x399480, PCH_PITCH_GAIN = 0x399484, PCH_YAW_LIMIT = 0x399488;
constexpr u32 PCH_PITCH_DOWN = 0x39948c, PCH_PITCH_UP = 0x399490, PCH_LOOK_RATE = 0x399494;

// The contacts: the rider's reaction operation, word +344 handed to the strike's query, the
// word handed to new effects; the struck game objects' message operation; the bump's effect.
constexpr u32 PCH_OBJ_OP_REACT = 152, PCH_OBJ_QUERY_WORD = 344, PCH_OBJ_EFFECT_WORD = 36;
constexpr u32 PCH_OBJ_ROTATION = 128, PCH_STRUCK_OP_MESSAGE = 32;
constexpr u32 PCH_STRIKE_BODY_INCLUDE = 0x100d, PCH_BUMP_TRI_INCLUDE = 1;
constexpr u32 PCH_BUMP_EFFECT = 138;
constexpr u32 PCH_AMOUNT = 1000, PCH_AMOUNT_SLOW2 = 10000;

}  // namespace state_classes_2

s32 pch_enter(GuestContext& c, u32 handler, u32 runner);
s32 pch_update(GuestContext& c, u32 handler, u32 runner, f32 dt);
void pch_follow_path(GuestContext& c, u32 handler, u32 runner, f32 dt, f32 ts);
void pch_update_look_matrix(GuestContext& c, u32 handler, u32 runner, f32 dt, f32 ux, f32 uz);
void pch_object_position(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets);
void pch_build_object_matrix(GuestContext& c, u32 out, u32 handler, u32 runner, u32 offsets);
void pch_strike(GuestContext& c, u32 handler, u32 runner, u32 offsets, f32 dt);
void pch_bump(GuestContext& c, u32 handler, u32 runner, u32 offsets, u32 velocities, u32 accels,
              f32 dt);
void pch_entry_speeds(GuestContext& c, u32 handler, u32 runner);
void pch_clamp_speed(GuestContext& c, u32 handler, u32 runner, f32 dt, u32 offsets,
                     u32 velocities, u32 accels);
void pch_apply_pose(GuestContext& c, u32 handler, u32 runner);

}  // namespace guest
