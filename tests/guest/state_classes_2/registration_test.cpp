// Every entry of the second group of state classes is in the function table and does its own
// work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace registration_test {

// Adds nothing to RideTest; the derived name gives this suite its own fixture type, so the test
// gets the ride's guest memory and call helpers.
class Registration : public RideTest {};

// One test walks the whole table, so SetUp runs once: guest memory written by a row is still there
// for the rows after it. A row therefore sets the fields its own check depends on, and reordering
// rows can change what they see.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // OFF, VEL and ACC are adjacent x, z pairs, so the area is six floats (24 bytes) from OFF; OUT
  // starts 0x100 past OFF and cannot overlap it.
  constexpr u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16, OUT = SCRATCH + 0x200;
  // The accelerations are always 7 and 8, so a row expecting another value there proves the entry
  // wrote it.
  auto work = [&](f32 x, f32 z, f32 vx, f32 vz) {
    const f32 w[6] = {x, z, vx, vz, 7, 8};
    for (u32 i = 0; i < 6; ++i) put_f32(OFF + 4 * i, w[i]);
  };
  // The small shared bodies: v0 as they leave it.
  auto v0_after = [&](u32 a) {
    // The marker separates a body that sets v0 from one that leaves it alone: 0x1234 comes back
    // only in the second case.
    reg_set_u32(ctx, R_V0, 0x1234);
    ps2_call(ctx, a);
    return reg_u32(ctx, R_V0);
  };
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  // The expected values are small hand calculations. REDERIVE_X has a previous velocity of 1, a
  // new one of 3 and a step of 0.5, giving (3 - 1) * 2 = 4; REDERIVE_MOTION moves the offset from
  // 1 to 2, giving a velocity of 1 * 2 = 2.
  const Entry entries[] = {
      {ENTER, [&] { put_u32(D + PRH_PATH, 0); EXPECT_EQ(call<s32>(ENTER, HANDLER, RUNNER), -1); EXPECT_EQ(get_u32(D + PRH_PATH), PATH); }},
      {UPDATE, [&] { entered(); EXPECT_EQ(call<s32>(UPDATE, HANDLER, RUNNER, 0.125f), -1); EXPECT_EQ(get_u32(D + PRH_UPDATES), 1u); }},
      {FOLLOW, [&] { put_f32(D + PRH_T, 0.5f); call<void>(FOLLOW, HANDLER, RUNNER, 0.0f, 0.25f); EXPECT_TRUE(near(get_vec4(D + PRH_POS), {0, 60, 0, 1})); }},
      {LOOK, [&] { put_f32(D + PRH_LOOK_YAW, 0); call<void>(LOOK, HANDLER, RUNNER, 0.125f, -0.25f, 0.0f); EXPECT_EQ(f(PRH_LOOK_YAW), 0.0625f); }},
      {BUILD, [&] { plain_frames(); work(2, 3, 0, 0); call<void>(BUILD, OUT, HANDLER, RUNNER, OFF); EXPECT_EQ(get_vec4(OUT + 48), (Vec4{2, DISTANCE, 3, 1})); }},
      {POSITION, [&] { plain_frames(); work(-2, 1, 0, 0); call<void>(POSITION, OUT, HANDLER, RUNNER, OFF); EXPECT_EQ(get_vec4(OUT), (Vec4{-2, DISTANCE, 1, 1})); }},
      {KEEP, [&] { plain_frames(); put_f32(D + PRH_FOV_DIVISOR, 1); put_f32(D + PRH_LIMIT_X, LIMIT_X); work(-100, 0, -5, 0); call<void>(KEEP, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(VEL), 0.0f); }},
      {REDERIVE_X, [&] { put_f32(D + PRH_VELOCITIES, 1); work(0, 0, 3, 0); call<void>(REDERIVE_X, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(ACC), 4.0f); }},
      {REDERIVE_Z, [&] { put_f32(D + PRH_VELOCITIES + 4, 1); work(0, 0, 0, 3); call<void>(REDERIVE_Z, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(ACC + 4), 4.0f); }},
      {REDERIVE_MOTION, [&] { put_f32(D + PRH_OFFSETS, 1); work(2, 0, 0, 0); call<void>(REDERIVE_MOTION, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(VEL), 2.0f); }},
      {0x2b0f50, [&] { call<void>(0x2b0f50, HANDLER, RUNNER, 0u, 0.5f, 1.0f); EXPECT_EQ(rumbles(1), (std::vector<Rumble>{{0, 1.0f, 0.5f}})); }},
      {0x2b1e70, [&] { put_f32(D + PRH_LIMIT_X, 6); put_f32(D + PRH_LIMIT_Z, 4); work(0, 0, 9, 0); call<void>(0x2b1e70, HANDLER, RUNNER, 0.5f, OFF, VEL, ACC); EXPECT_EQ(get_f32(VEL), 6.0f); }},
      {0x2b1fc0, [&] { plain_frames(); call<void>(0x2b1fc0, HANDLER, RUNNER); EXPECT_EQ(v(PRH_LAST_POS), get_vec4(last(op(52)).a[1] + 48)); }},
      {0x2b19e0, [&] { plain_frames(); put_f32(D + PRH_FOV_DIVISOR, 1); work(-100, 0, 5, 5); call<void>(0x2b19e0, HANDLER, RUNNER, 0.0f, OFF, VEL, ACC); EXPECT_EQ(get_f32(VEL), 0.0f); EXPECT_GT(get_f32(OFF), -100.0f); }},
      {0x2b1d40, [&] { put_u32(D + PRH_DEF, o.def); put_f32(o.def + 76, 9); call<void>(0x2b1d40, HANDLER, RUNNER); EXPECT_EQ(f(PRH_ACC_X_OPPOSE), 9.0f); }},
      {0x2b0640, [&] { put_u8(D + PRH_SETTLED, 0); put_u32(D + PRH_HELD, 0x5c7000); put_f32(D + PRH_HOLD_TIME, 1.0f); call<void>(0x2b0640, HANDLER, RUNNER, OFF, 0.25f); EXPECT_EQ(f(PRH_HOLD_TIME), 0.75f); }},
      {0x2b2030, [&] { EXPECT_EQ(v0_after(0x2b2030), 0xffffffffu); }},
      {0x2b2040, [&] { EXPECT_EQ(v0_after(0x2b2040), 0x1234u); }},
      {0x2b2050, [&] { EXPECT_EQ(v0_after(0x2b2050), 0u); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Not fatal, so the row still runs after a failed lookup.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // Must be raised with each new row; it catches one dropped by accident.
  EXPECT_EQ(std::size(entries), 19u);
}

}  // namespace registration_test
}  // namespace sc2_test
