/*
 * Calls the guest's rumble routines and checks the effect records and motor bytes they leave in
 * guest memory. An accepted effect goes into one of its pad's ten records; an update turns the
 * running records into the two motor bytes of the pad's input area and shortens their times. Tests
 * that use start() need RUMBLE_INIT first, because a pad accepts nothing there until its enable
 * byte is set. Tests of record replacement write the table directly instead.
 */
#include "tests/guest/system/pad_test_world.h"

namespace rumble_test {

using namespace pad_test;

// Fields stand in the order of the guest record, 4 bytes each. Equality compares the floats
// exactly, so an expected time must come from the same f32 arithmetic.
struct Effect {
  u32 motor;
  f32 time, strength;
  bool operator==(const Effect&) const = default;
};

// Both port objects bound to their ports, so that the motor query reaches their input areas.
class Rumble : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    put_words(PORT0 + PORT_INDEX, {0, 0});
    put_words(PORT1 + PORT_INDEX, {1, 0});
  }
  // Ten 12-byte records per pad, one pad after the other: record 4 of pad 1 lies 120 + 48 = 168
  // bytes into the table.
  u32 effect_address(u32 pad, u32 i) { return RUMBLE_EFFECTS + 120 * pad + 12 * i; }
  Effect effect(u32 pad, u32 i) {
    const u32 e = effect_address(pad, i);
    return {get_u32(e), get_f32(e + 4), get_f32(e + 8)};
  }
  void put_effect(u32 pad, u32 i, Effect f) {
    const u32 e = effect_address(pad, i);
    put_words(e, {f.motor, f32_bits(f.time), f32_bits(f.strength)});
  }
  // Strength comes before time here, the reverse of their order in Effect.
  void start(u32 pad, u32 motor, f32 s, f32 t) { call<void>(RUMBLE_START, pad, motor, s, t); }
  void update(f32 dt) { call<void>(RUMBLE_UPDATE, dt); }
  u8 large(u32 area) { return get_u8(area + A_LARGE_MOTOR); }
  u8 small(u32 area) { return get_u8(area + A_SMALL_MOTOR); }
};

// A pad past the two (a script's or an object's pad word) names no effects and no enable byte:
// nothing around the table of twenty effects or the two bytes is read as one or written.
TEST_F(Rumble, APadPastTheTwoHasNoEffects) {
  call<void>(RUMBLE_INIT);
  const u32 from = RUMBLE_EFFECTS - 0x100, bytes = 0x400;
  // The filler is 1.0f rather than zero, so that clearing a record outside the 240-byte table
  // changes the snapshot. Pads 2 and 3 would reach bytes 240 to 479, and 120 * 0xffffffff wraps to
  // 120 bytes before the table; both places are inside the compared range.
  for (u32 a = from; a < RUMBLE_EFFECTS; a += 4) put_u32(a, 0x3f800000);
  for (u32 a = RUMBLE_EFFECTS + 240; a < from + bytes; a += 4) put_u32(a, 0x3f800000);
  // With ones on both sides, a stray read would pass as enabled and the write of 0 below would
  // show.
  put_bytes(RUMBLE_ENABLED - 2, {1, 1, 1, 1, 1, 1});
  const std::vector<u8> effects = get_bytes(from, bytes);
  const std::vector<u8> enabled = get_bytes(RUMBLE_ENABLED - 2, 6);
  for (u32 pad : {2u, 3u, 0x7fffffffu, 0xffffffffu}) {
    start(pad, 0, 0.5f, 1.0f);
    call<void>(RUMBLE_ADD_EFFECT, pad, 1u, 0.5f, 1.0f);
    call<void>(RUMBLE_RESET_PAD, pad);
    call<void>(RUMBLE_SET_ENABLED, pad, 0u);
  }
  EXPECT_EQ(get_bytes(from, bytes), effects);
  EXPECT_EQ(get_bytes(RUMBLE_ENABLED - 2, 6), enabled);
}

TEST_F(Rumble, NothingStartsBeforeInitOrWithoutTime) {
  start(0, 0, 0.5f, 1.0f);
  EXPECT_EQ(effect(0, 0).time, 0.0f) << "pads start disabled";
  call<void>(RUMBLE_INIT);
  EXPECT_EQ(get_u8(RUMBLE_ENABLED), 1);
  EXPECT_EQ(get_u8(RUMBLE_ENABLED + 1), 1);
  start(0, 0, 0.5f, 0.0f);
  start(0, 0, 0.5f, -1.0f);
  EXPECT_EQ(effect(0, 0).time, 0.0f);
  call<void>(RUMBLE_SET_ENABLED, 1u, 0x100u);  // the low byte: 0
  start(1, 0, 0.5f, 1.0f);
  EXPECT_EQ(effect(1, 0).time, 0.0f);
  start(0, 1, 1.5f, 2.0f);
  EXPECT_EQ(effect(0, 0), (Effect{1, 2.0f, 1.0f})) << "strength is limited to 1.0";
  // A negative strength is raised to 0.0, yet the effect is still stored, in the next free record.
  start(0, 0, -0.5f, 2.0f);
  EXPECT_EQ(effect(0, 1), (Effect{0, 2.0f, 0.0f}));
}

// For motor 0 the weight is time times strength squared: 2.0 * 0.5 * 0.5 = 0.5. For motor 1 a
// strength of 0.1 counts as full, so 1.0 second weighs 1.0. RUMBLE_INIT is not called, which shows
// that RUMBLE_ADD_EFFECT, unlike start(), ignores the enable byte.
TEST_F(Rumble, AFullPadReplacesItsLightestEffectWhenTheNewOneWeighsMore) {
  for (u32 i = 0; i < 10; ++i) put_effect(0, i, {0, 2.0f, 0.5f});  // weight 0.5 each
  put_effect(0, 4, {0, 1.0f, 0.5f});                                   // weight 0.25
  call<void>(RUMBLE_ADD_EFFECT, 0u, 1u, 0.1f, 1.0f);                   // weight 1.0
  EXPECT_EQ(effect(0, 4), (Effect{1, 1.0f, 0.1f}));
  put_effect(0, 4, {0, 2.0f, 0.5f});
  call<void>(RUMBLE_ADD_EFFECT, 0u, 1u, 0.1f, 1.0f);
  EXPECT_EQ(effect(0, 0), (Effect{1, 1.0f, 0.1f})) << "the first of equally light effects";
  const Effect before = effect(0, 1);
  call<void>(RUMBLE_ADD_EFFECT, 0u, 0u, 0.5f, 2.0f);  // as heavy as the lightest: dropped
  for (u32 i = 1; i < 10; ++i) EXPECT_EQ(effect(0, i), before) << i;
  call<void>(RUMBLE_ADD_EFFECT, 0u, 0u, 1.5f, 0.12f);  // weight from 1.5: 0.27, less than 0.5
  for (u32 i = 1; i < 10; ++i) EXPECT_EQ(effect(0, i), before) << i;
  put_effect(0, 7, {1, -0.5f, 0.9f});  // a free record is taken first
  // This weighs only 0.1 * 0.2 * 0.2 = 0.004, so it gets in through the free record and not by
  // weight.
  call<void>(RUMBLE_ADD_EFFECT, 0u, 0u, 0.2f, 0.1f);
  EXPECT_EQ(effect(0, 7), (Effect{0, 0.1f, 0.2f}));
}

TEST_F(Rumble, EachMotorFollowsItsStrongestRunningEffect) {
  call<void>(RUMBLE_INIT);
  start(0, 0, 0.3f, 1.0f);
  start(0, 0, 0.8f, 0.25f);
  start(0, 1, 0.01f, 0.5f);
  start(1, 0, 1.0f, 0.5f);
  start(0, 7, 1.0f, 5.0f);  // another motor code ages but drives nothing
  // Steps of 0.125 are exact in f32, so times reach 0.0 without rounding. The large motor gets
  // strength times 255 with the fraction cut: 0.8 gives 204, 0.3 gives 76 from 76.5.
  update(0.125f);
  EXPECT_EQ(large(AREA0), 204);
  EXPECT_EQ(small(AREA0), 1) << "any strength above 0.0 switches the small motor on";
  EXPECT_EQ(large(AREA1), 255);
  update(0.125f);  // the 0.8 effect runs out in this step and still counts
  EXPECT_EQ(large(AREA0), 204);
  EXPECT_EQ(effect(0, 1).time, 0.0f);
  update(0.125f);
  EXPECT_EQ(large(AREA0), 76) << "0.3 once the stronger one has run out";
  EXPECT_EQ(effect(0, 3).time, 5.0f - 0.375f);
  // Nine steps make 1.125 seconds, past the longest effect on motors 0 and 1; the one with code 7
  // still has 3.875 seconds left.
  for (int i = 0; i < 6; ++i) update(0.125f);
  EXPECT_EQ(large(AREA0), 0);
  EXPECT_EQ(small(AREA0), 0);
  EXPECT_EQ(large(AREA1), 0);
}

TEST_F(Rumble, EffectsAgeEvenWithoutAReadablePort) {
  call<void>(RUMBLE_INIT);
  start(1, 0, 1.0f, 1.0f);
  put_u32(VT_DEVICE + 136, RETURN_0);  // no port is valid
  // A marker that no strength in this test produces, so an unwanted write to the area shows.
  put_u8(AREA1 + A_LARGE_MOTOR, 9);
  update(0.25f);
  EXPECT_EQ(effect(1, 0).time, 0.75f);
  EXPECT_EQ(large(AREA1), 9);
}

TEST_F(Rumble, ResettingFreesEveryRecordAndStopsBothMotorsOfBothPads) {
  call<void>(RUMBLE_INIT);
  start(0, 0, 1.0f, 9.0f);
  start(1, 1, 1.0f, 9.0f);
  update(0.1f);
  ASSERT_EQ(large(AREA0), 255);
  ASSERT_EQ(small(AREA1), 1);
  for (u32 entry : {INPUT_RESET_PORTS, RUMBLE_RESET_ALL}) {
    call<void>(entry);
    for (u32 pad = 0; pad < 2; ++pad)
      for (u32 i = 0; i < 10; ++i) EXPECT_EQ(effect(pad, i), (Effect{1, 0.0f, 0.0f}));
    EXPECT_EQ(large(AREA0), 0);
    EXPECT_EQ(small(AREA1), 0);
    // Gives the next entry point something to clear, and shows that a reset leaves the pad
    // enabled. After the second pass this effect is the one checked below.
    start(0, 0, 1.0f, 9.0f);
    update(0.1f);
  }
  call<void>(RUMBLE_RESET_PAD, 1u);
  EXPECT_EQ(effect(0, 0).time, 9.0f - 0.1f) << "the other pad's effects keep running";
  call<void>(RUMBLE_SET_ENABLED_ALL, 0u);
  EXPECT_EQ(get_u8(RUMBLE_ENABLED), 0);
  update(0.1f);
  EXPECT_EQ(large(AREA0), 255) << "disabling stops only new effects";
}

}  // namespace rumble_test
