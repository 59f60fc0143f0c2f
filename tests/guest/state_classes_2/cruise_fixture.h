// The path cruise's tests: the path ride's fixture (runner, object, path objects, pad registry,
// empty collision world) with the cruise's own constants and the object's model bone 1.
#pragma once
#include <functional>

#include "guest/model/model.h"
#include "guest/state_classes_2/path_cruise.h"
#include "guest/world/world_collision.h"
#include "tests/guest/state_classes_2/ride_fixture.h"
#include "tests/support/model_sockets.h"

namespace sc2_test {

constexpr u32 PCH_ENTER = 0x2c9180, PCH_UPDATE = 0x2c9290, PCH_FOLLOW = 0x2c95b0;
constexpr u32 PCH_LOOK_M = 0x2c9be0, PCH_POSITION = 0x2c9d90, PCH_BUILD = 0x2c9dc0;
constexpr u32 PCH_STRIKE = 0x2ca070, PCH_BUMP = 0x2ca650, PCH_SPEEDS = 0x2ca8b0;
constexpr u32 PCH_CLAMP = 0x2ca920, PCH_POSE = 0x2caa70;
constexpr u32 MODEL_INSTANCE = 0x5c8000, BONES = 0x5c8400;
constexpr f32 CR_LIMIT_X = 6.0f, CR_LIMIT_Z = 4.0f, CR_SLOW_LIMIT_X = 3.0f, CR_SLOW_LIMIT_Z = 2.0f;
constexpr f32 CR_BASE = 1.0f, CR_SLOW = 0.5f, CR_BOOST = 2.0f, CR_APPROACH = 2.0f;
constexpr f32 CR_LOOK_AHEAD = 0.125f, CR_BANK_RATE = 2.0f, CR_LOOK_RATE = 4.0f;

class CruiseTest : public RideTest {
 protected:
  void SetUp() override {
    RideTest::SetUp();
    const std::pair<u32, f32> constants[] = {
        {PCH_LIMIT_X_NORMAL, CR_LIMIT_X}, {PCH_LIMIT_Z_NORMAL, CR_LIMIT_Z},
        {PCH_LIMIT_X_SLOW, CR_SLOW_LIMIT_X}, {PCH_LIMIT_Z_SLOW, CR_SLOW_LIMIT_Z},
        {PCH_BASE_SPEED_K, CR_BASE}, {PCH_SLOW_K, CR_SLOW}, {PCH_BOOST_K, CR_BOOST},
        {PCH_APPROACH_RATE, CR_APPROACH}, {PCH_LOOK_AHEAD, CR_LOOK_AHEAD},
        {PCH_BANK_RATE, CR_BANK_RATE}, {PCH_YAW_GAIN, 0.5f}, {PCH_PITCH_GAIN, 0.375f},
        {PCH_YAW_LIMIT, 0.25f}, {PCH_PITCH_DOWN, 0.125f}, {PCH_PITCH_UP, 0.25f},
        {PCH_LOOK_RATE, CR_LOOK_RATE},
    };
    for (auto [a, v] : constants) put_f32(a, v);
    for (u32 k = 0; k < 64; k += 4) put_u32(PCH_SINCOS_TABLE + k, get_u32(0x3732f0 + k));
    // The definition's six accelerations (+72 .. +92).
    const f32 accels[6] = {20, 40, 100, 10, 30, 50};
    for (u32 i = 0; i < 6; ++i) put_f32(o.def + 72 + 4 * i, accels[i]);
    // Bone 1 of the object's model.
    put_u32(o.model + guest::MO_INSTANCE, MODEL_INSTANCE);
    test::plant_model_sockets(MODEL_INSTANCE, BONES, MODEL_RES, 2);
    put_vec4(BONES + 128 + 48, {7, 8, 9, 5});
  }
  void entered() { EXPECT_EQ(call<s32>(PCH_ENTER, HANDLER, RUNNER), -1); }
  s32 update(f32 dt) { return call<s32>(PCH_UPDATE, HANDLER, RUNNER, dt); }
  // An orthonormal eye frame at `eye` looking along +y, and the same path frame.
  void cruise_frames(Vec4 eye = {0, 0, 0, 1}) {
    put_vec4(D + PCH_EYE, eye);
    put_vec4(D + PCH_EYE_SIDE, {1, 0, 0, 0});
    put_vec4(D + PCH_EYE_FORWARD, {0, 1, 0, 0});
    put_vec4(D + PCH_EYE_UP, {0, 0, 1, 0});
    put_vec4(D + PCH_SIDE, {1, 0, 0, 0});
    put_vec4(D + PCH_FORWARD, {0, 1, 0, 0});
    put_vec4(D + PCH_UP, {0, 0, 1, 0});
  }
};

}  // namespace sc2_test
