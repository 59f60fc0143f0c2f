/*
 * Checks how a pad port answers questions about its keys, sticks and motors, by calling guest
 * functions at their addresses and looking at the port's area in guest memory. Tests usually call
 * frame(), which rebuilds the button word and the analog floats, and then a query. The queries
 * share the consumed and repeating words and the repeat timers: taking a key marks it consumed,
 * and a later update frees it once it is up or its timer runs out. The order of frames and queries
 * therefore matters. Some tests write the area directly to reach a state without a pad record.
 */
#include <functional>

#include "tests/guest/system/pad_test_world.h"

namespace pad_queries_test {

using namespace pad_test;

constexpr u32 INFO = 0x00500000;

// Port 0 open through the pad client and bound; each frame plants a pad record and runs the
// update, as the device does once per frame.
class PadQueries : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    ASSERT_EQ(pad_client_init(ctx, 0), 1);
    ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
    // Index and slot are neighbouring words at offsets 8 and 12, so this one write binds the
    // object to port 0, slot 0, whose area is AREA0.
    put_words(PORT0 + PORT_INDEX, {0, 0});
  }
  void frame(u32 word, std::array<u8, 4> sticks = {128, 128, 128, 128}) {
    // pressed_for keeps the low 16 bits of the word, so stick keys passed in it have no effect;
    // sticks come from the array as right X, right Y, left X, left Y. The update's result is
    // dropped, which lets a test run a frame with a slot that is out of range.
    plant_record(AREA0, 6, pad_data(0x73, pressed_for(word), sticks));
    call<u32>(PADPORT_UPDATE, PORT0, 0u, 0u, 0u);
  }
  f32 value(u32 key) { return call<f32>(PADPORT_VALUE, PORT0, key); }
  f32 take(u32 key) { return call<f32>(PADPORT_TAKE_VALUE, PORT0, key); }
  f32 repeat(u32 key, f32 d, f32 r) { return call<f32>(PADPORT_PRESS_REPEAT, PORT0, key, d, r); }
};

TEST_F(PadQueries, ValueReadsBitsOfButtonsAndFloatsOfSticks) {
  // The third stick byte is the first stick's X: 0 decodes to (0 / 255 - 0.5) * 2 = -1.0, and the
  // update also sets the X and left bits. A direction key answers its bit as a number, so 0x40000
  // reads 262144.0, while the axis key answers the float.
  frame(K_TRIANGLE | K_CROSS_P, {128, 128, 0, 128});
  EXPECT_EQ(value(K_TRIANGLE), 16.0f);
  EXPECT_EQ(value(K_CROSS_P), 16384.0f) << "a pressure button reads its bits";
  EXPECT_EQ(value(K_S1_X), -1.0f);
  EXPECT_EQ(value(K_S1_LEFT), 262144.0f);
  EXPECT_EQ(value(K_CIRCLE), 0.0f);
  put_u32(AREA0 + A_CONSUMED, K_TRIANGLE);
  EXPECT_EQ(value(K_TRIANGLE), 0.0f) << "consumed";
  EXPECT_EQ(call<u32>(PADPORT_IS_DOWN, PORT0, K_TRIANGLE), 1u) << "is-down ignores consumption";
  EXPECT_EQ(call<u32>(PADPORT_IS_DOWN, PORT0, K_S1_X), 1u);
  EXPECT_EQ(call<u32>(PADPORT_IS_DOWN, PORT0, K_S1_Y), 0u);
  EXPECT_EQ(call<u32>(PADPORT_IS_DOWN, PORT0, K_CIRCLE), 0u);
}

TEST_F(PadQueries, TakingAButtonReportsItOnceUntilReleased) {
  // The second frame still holds the key, so it stays consumed. The third has it up, which clears
  // the consumed bit and lets the fourth report 16.0 again.
  const u32 steps[] = {K_TRIANGLE, K_TRIANGLE, 0, K_TRIANGLE};
  const f32 expected[] = {16.0f, 0.0f, 0.0f, 16.0f};
  for (u32 i = 0; i < 4; ++i) {
    frame(steps[i]);
    EXPECT_EQ(take(K_TRIANGLE), expected[i]) << i;
  }
  // No frame has run since the last take, so the key is still down but consumed.
  EXPECT_EQ(value(K_TRIANGLE), 0.0f);
}

TEST_F(PadQueries, TakingAStickAxisConvertsThroughAnUnsignedInteger) {
  frame(0, {128, 128, 0, 128});  // first stick X at -1.0
  // -1.0 becomes the unsigned word 0xffffffff, and turning that back into a single-precision float
  // rounds it up to 2^32.
  EXPECT_EQ(take(K_S1_X), 4294967296.0f);
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED) & K_S1_X, K_S1_X);
  EXPECT_EQ(value(K_S1_X), 0.0f);
  // The first take left the axis consumed; without this reset the next take would answer 0 for
  // that reason and not because of the truncation.
  put_u32(AREA0 + A_CONSUMED, 0);
  put_f32(AREA0 + A_ANALOG + 4 * 6, 0.5f);
  EXPECT_EQ(take(K_S1_X), 0.0f) << "0.5 truncates to 0";
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0u);
}

TEST_F(PadQueries, PressRepeatFiresAtThePressAfterTheDelayAndThenEveryInterval) {
  // The step, delay and interval are exact binary fractions, so the timer reaches 0 without
  // rounding error and the frame counts below are exact.
  put_f32(FRAME_REAL_STEP, 0.125f);
  std::vector<f32> fired;
  for (int i = 0; i < 9; ++i) {
    frame(K_CROSS);
    fired.push_back(repeat(K_CROSS, 0.5f, 0.25f));
  }
  // The press fires in frame 0 and starts the timer at 0.5. Four updates of 0.125 bring it to 0 in
  // frame 4, where the update reloads it with the interval; 0.25 then lasts two updates, giving
  // frames 6 and 8.
  EXPECT_EQ(fired, (std::vector<f32>{1, 0, 0, 0, 1, 0, 1, 0, 1}));
  // K_CROSS is 0x40, bit 6, so its timer and interval are in slot 6 of their arrays.
  EXPECT_EQ(get_f32(AREA0 + A_INTERVALS + 4 * 6), 0.25f);
  frame(0);
  EXPECT_EQ(repeat(K_CROSS, 0.5f, 0.25f), 0.0f);
  EXPECT_EQ(get_u32(AREA0 + A_REPEATING), 0u) << "a released key stops repeating";
  frame(K_CROSS);
  EXPECT_EQ(repeat(K_CROSS, 0.5f, 0.25f), 1.0f) << "a new press fires at once";
}

TEST_F(PadQueries, RepeatTimersOfTheTopKeysShareTheLastSlot) {
  // Pair 55 is the last of the 56 in the table and matched no key until now.
  put_u32(KEY_BITS_TABLE + 8 * 55, K_SMALL);
  put_u32(KEY_BITS_TABLE + 8 * 55 + 4, 0x20000000);  // the small motor as if it had a bit
  // The button word is written directly because an update would rebuild it from the pad record,
  // which cannot set this bit for the motor key.
  put_u32(AREA0 + A_BUTTONS, 0x20000000);
  EXPECT_EQ(repeat(K_SMALL, 0.75f, 0.5f), 1.0f);
  // K_SMALL is bit 31, yet its delay lands in slot 30 and slot 31 stays untouched: the slot index
  // stops at 30, so bits 30 and 31 use the same timer.
  EXPECT_EQ(get_f32(AREA0 + A_TIMERS + 4 * 30), 0.75f);
  EXPECT_EQ(get_f32(AREA0 + A_TIMERS + 4 * 31), 0.0f);
}

TEST_F(PadQueries, AnalogRepeatAnswersTheAxisValueWhenItFires) {
  frame(0, {128, 128, 255, 128});
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_REPEAT, PORT0, K_S1_X, 1.0f, 1.0f), 1.0f);
  // No update has run since the first call fired, so the axis is still consumed and the answer is
  // 0.
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_REPEAT, PORT0, K_S1_X, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_REPEAT, PORT0, K_TRIANGLE, 1.0f, 1.0f), 0.0f)
      << "not an analog key";
  EXPECT_EQ(get_u32(AREA0 + A_REPEATING), K_S1_X);
}

TEST_F(PadQueries, TakeAllSilencesHeldKeysUntilReleased) {
  frame(K_TRIANGLE);
  call<void>(PADPORT_TAKE_ALL, PORT0);
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0xffffffffu);
  EXPECT_EQ(value(K_TRIANGLE), 0.0f);
  // This update reduces the consumed word from all ones to the held triangle bit. Had circle been
  // pressed in the first frame after the take, it would have stayed silenced too.
  frame(K_TRIANGLE);
  frame(K_TRIANGLE | K_CIRCLE);
  EXPECT_EQ(value(K_TRIANGLE), 0.0f);
  EXPECT_EQ(value(K_CIRCLE), 32.0f) << "a key that was up when an update ran is free";
  frame(0);
  frame(K_TRIANGLE);
  EXPECT_EQ(value(K_TRIANGLE), 16.0f);
}

TEST_F(PadQueries, AnyDownAndAnyInput) {
  frame(0);
  EXPECT_EQ(call<u32>(PADPORT_ANY_DOWN, PORT0, 0u), 0u);
  EXPECT_EQ(call<u32>(PADPORT_ANY_INPUT, PORT0), 0u);
  frame(K_CROSS);
  // Planted so that the calls below show which one clears it: the call with argument 1 consumes
  // the keys that are down and ends their repeating.
  put_u32(AREA0 + A_REPEATING, K_CROSS);
  EXPECT_EQ(call<u32>(PADPORT_ANY_DOWN, PORT0, 0u), 1u);
  EXPECT_EQ(call<u32>(PADPORT_ANY_DOWN, PORT0, 1u), 1u);
  EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), K_CROSS);
  EXPECT_EQ(get_u32(AREA0 + A_REPEATING), 0u);
  EXPECT_EQ(call<u32>(PADPORT_ANY_DOWN, PORT0, 1u), 0u) << "everything down is consumed";
  // Any-input still answers 1 for the held key although it is consumed, unlike any-down just
  // above.
  EXPECT_EQ(call<u32>(PADPORT_ANY_INPUT, PORT0), 1u);
  frame(0);
  // A negative value counts, so the sign does not matter, and the limit lies between 0.0001 and
  // 0.0002. The float is written after the frame because the update would overwrite it.
  put_f32(AREA0 + A_ANALOG + 4 * 5, -0.0002f);  // second stick Y, no direction bits
  EXPECT_EQ(call<u32>(PADPORT_ANY_INPUT, PORT0), 1u);
  put_f32(AREA0 + A_ANALOG + 4 * 5, 0.0001f);
  EXPECT_EQ(call<u32>(PADPORT_ANY_INPUT, PORT0), 0u);
}

TEST_F(PadQueries, MotorsKeepTheirActuatorBytes) {
  struct Case {
    u32 key;
    f32 level;
    u8 small, large;
  };
  // The rows run in order on the same two bytes, and each expects the other motor's byte as
  // earlier rows left it. The large motor stores level * 255 cut to a byte: 0.5 gives 127.5,
  // stored as 127, and 2.0 gives 510, whose low byte is 254. The small motor is on or off, with
  // any level tried above 0 giving 1. K_CROSS is no motor and changes neither byte.
  const Case cases[] = {{K_LARGE, 1.0f, 0, 255},  {K_LARGE, 0.5f, 0, 127}, {K_SMALL, 0.01f, 1, 127},
                        {K_SMALL, 0.0f, 0, 127},  {K_LARGE, 0.8f, 0, 204}, {K_CROSS, 1.0f, 0, 204},
                        {K_SMALL, -1.0f, 0, 204}, {K_LARGE, 2.0f, 0, 254}};
  for (const Case& k : cases) {
    call<void>(PADPORT_MOTOR_SET, PORT0, k.key, k.level);
    EXPECT_EQ(get_u8(AREA0 + A_SMALL_MOTOR), k.small) << k.level;
    EXPECT_EQ(get_u8(AREA0 + A_LARGE_MOTOR), k.large) << k.level;
  }
  put_u8(AREA0 + A_LARGE_MOTOR, 255);
  put_u8(AREA0 + A_SMALL_MOTOR, 1);
  EXPECT_EQ(call<f32>(PADPORT_MOTOR_GET, PORT0, K_LARGE), 1.0f);
  // Both motors are read back as byte / 255, so a small motor that is switched on answers 1/255
  // and not 1.0.
  EXPECT_EQ(call<f32>(PADPORT_MOTOR_GET, PORT0, K_SMALL), 1.0f / 255.0f);
  EXPECT_EQ(call<f32>(PADPORT_MOTOR_GET, PORT0, K_CROSS), 0.0f);
  EXPECT_EQ(call<u32>(PADPORT_IS_MOTOR_KEY, PORT0, K_LARGE), 1u);
  // Both motor bits together are no motor key: the test is for one exact key, not for an overlap
  // of bits.
  EXPECT_EQ(call<u32>(PADPORT_IS_MOTOR_KEY, PORT0, 0xc0000000u), 0u);
}

TEST_F(PadQueries, KeyInfoGivesKindAndRangeThroughTheClassTable) {
  struct Case {
    u32 key;
    u8 kind;
    f32 low, high;
  };
  // The planted table answers 0.0 and 255.0 for both analog ranges.
  const Case cases[] = {{K_CROSS_P, 0, 0.0f, 255.0f}, {K_S2_Y, 0, 0.0f, 255.0f},
                        {K_TRIANGLE, 1, 0.0f, 1.0f},  {K_S1_UP, 1, 0.0f, 1.0f},
                        {K_LARGE, 1, 0.0f, 1.0f}};
  for (u32 entry : {PADPORT_KEY_INFO, PADPORT_KEY_INFO_B})
    for (const Case& k : cases) {
      // A filler value that is neither kind, so a call that failed to write the byte would show.
      put_u8(INFO, 0xee);
      call<void>(entry, PORT0, k.key, INFO);
      EXPECT_EQ(get_u8(INFO), k.kind) << std::hex << k.key;
      EXPECT_EQ(get_f32(INFO + 4), k.low) << std::hex << k.key;
      EXPECT_EQ(get_f32(INFO + 8), k.high) << std::hex << k.key;
      EXPECT_EQ(call<u32>(PADPORT_IS_ANALOG_KEY, PORT0, k.key), k.kind == 0 ? 1u : 0u);
    }
  // Slot 172 held a function returning 0.0. With the dead-zone getter there, the low end for K_L2
  // becomes the port's dead zone, about 0.37, which shows that the range is fetched through the
  // table at each call.
  put_u32(VT_PORT + 172, PADPORT_GET_DEAD_ZONE);  // the game's table decides the ranges
  call<void>(PADPORT_KEY_INFO, PORT0, K_L2, INFO);
  EXPECT_EQ(get_u32(INFO + 4), 0x3ebd70a4u);
}

TEST_F(PadQueries, RawAndAnyAnalogReads) {
  plant_record(AREA0, 6, pad_data(0x73, 0, {10, 20, 30, 40}, {{14, 99}}));
  call<u32>(PADPORT_UPDATE, PORT0, 0u, 0u, 0u);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_RAW, PORT0, K_S1_X), 30.0f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_RAW, PORT0, K_CROSS_P), 99.0f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_RAW, PORT0, K_TRIANGLE), 0.0f);
  EXPECT_EQ(call<f32>(PADPORT_PRESSURE_RAW, PORT0, K_CROSS_P), 99.0f);
  EXPECT_EQ(call<f32>(PADPORT_PRESSURE_RAW, PORT0, K_S1_X), 0.0f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG, PORT0, K_CROSS_P), get_f32(AREA0 + A_ANALOG + 4 * 14));
  EXPECT_EQ(call<f32>(PADPORT_ANALOG, PORT0, K_TRIANGLE), 0.0f);
  put_f32(AREA0 + A_ANALOG + 4 * 31, 0.25f);
  put_u32(KEY_BYTE_TABLE + 8 * 15, K_TRIANGLE);  // the last pair now names a digital key
  put_u32(KEY_BYTE_TABLE + 8 * 15 + 4, 31);
  // The any-analog read goes by the byte table alone and finds float 31, while the plain analog
  // read also wants an analog key and answers 0 for the same pair.
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_ANY, PORT0, K_TRIANGLE), 0.25f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG, PORT0, K_TRIANGLE), 0.0f);
}

// A key whose table gives no analog byte (not found: -1; or past the 32 bytes) reads 0 and
// writes nothing: neither the pad state word before the floats nor the words after them. A
// repeating query of a slot index past the port's four uses no other port's area.
TEST_F(PadQueries, AKeyOrSlotPastItsTableReadsNothing) {
  frame(0, {255, 255, 255, 255});
  // The pad state at offset 324 is the word just before the floats at 328, so an index of -1 would
  // read or overwrite it.
  put_u32(AREA0 + A_PAD_STATE, 6);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_ANY, PORT0, K_TRIANGLE), 0.0f)
      << "the pad state read as a float";
  // Float 40 would be at 328 + 160 = 488, inside the repeat timers. The last pair belongs to key
  // 0x2, so that key now has the bad byte, while K_TRIANGLE has no pair at all.
  put_u32(KEY_BYTE_TABLE + 8 * 15 + 4, 40);  // the last pair's byte past the 32
  for (u32 key : {K_TRIANGLE, 0x2u}) call<void>(PADPORT_DECODE_ANALOG, PORT0, AREA0, key, 1u);
  put_u32(KEY_BYTE_TABLE + 8 * 3 + 4, u32(-1));  // the first stick's Y axis: no byte
  call<void>(PADPORT_SHAPE_STICK, PORT0, AREA0, K_S1_X, K_S1_Y);
  frame(0, {255, 255, 255, 255});
  EXPECT_EQ(get_u32(AREA0 + A_PAD_STATE), 6u);
  EXPECT_EQ(get_u32(AREA0 + A_ANALOG + 4 * 40), 0u);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG, PORT0, 0x2u), 0.0f);
  EXPECT_EQ(call<f32>(PADPORT_ANALOG_RAW, PORT0, 0x2u), 0.0f);
  EXPECT_EQ(call<f32>(PADPORT_PRESSURE_RAW, PORT0, 0x2u), 0.0f);
  // With 768 bytes for a slot, slot 4 of port 0 would begin at AREA0 + 3072, which is AREA1; hence
  // the copy of that area is compared after the calls.
  for (u32 slot : {4u, 0x7fffffffu}) {
    put_u32(PORT0 + PORT_SLOT, slot);
    const std::vector<u8> other = get_bytes(AREA1, 768);
    frame(K_TRIANGLE);
    EXPECT_EQ(repeat(K_TRIANGLE, 1.0f, 1.0f), 0.0f) << slot;
    EXPECT_EQ(call<f32>(PADPORT_ANALOG_REPEAT, PORT0, K_S1_X, 1.0f, 1.0f), 0.0f) << slot;
    EXPECT_EQ(get_bytes(AREA1, 768), other) << slot;
  }
}

TEST_F(PadQueries, ObjectFieldAccessors) {
  call<void>(PADPORT_SET_DEAD_ZONE, PORT0, 0.25f);
  call<void>(PADPORT_SET_PARAM40, PORT0, -3.5f);
  // The flag is kept as one byte, so 0x1ff is stored as 0xff.
  call<void>(PADPORT_SET_FLAG44, PORT0, 0x1ffu);
  EXPECT_EQ(call<f32>(PADPORT_GET_DEAD_ZONE, PORT0), 0.25f);
  EXPECT_EQ(call<f32>(PADPORT_GET_PARAM40, PORT0), -3.5f);
  EXPECT_EQ(get_u8(PORT0 + PORT_FLAG44), 0xff);
}

// An object bound to no valid port answers nothing and changes nothing.
TEST_F(PadQueries, AnObjectWithoutAValidPortAnswersNothing) {
  frame(K_TRIANGLE, {128, 128, 0, 128});
  // A value other than 0 makes both a motor read that gets through and a motor write that changes
  // the byte visible.
  put_u8(AREA0 + A_LARGE_MOTOR, 9);
  // Floats are compared as bit patterns, so one list can hold queries of both result types, and a
  // negative zero would not pass as 0.
  const std::vector<std::pair<const char*, std::function<u32()>>> queries = {
      {"value", [&] { return f32_bits(value(K_TRIANGLE)); }},
      {"take", [&] { return f32_bits(take(K_TRIANGLE)); }},
      {"repeat", [&] { return f32_bits(repeat(K_TRIANGLE, 1.0f, 1.0f)); }},
      {"analog repeat",
       [&] { return f32_bits(call<f32>(PADPORT_ANALOG_REPEAT, PORT0, K_S1_X, 1.0f, 1.0f)); }},
      {"is down", [&] { return call<u32>(PADPORT_IS_DOWN, PORT0, K_TRIANGLE); }},
      {"analog", [&] { return f32_bits(call<f32>(PADPORT_ANALOG, PORT0, K_S1_X)); }},
      {"analog raw", [&] { return f32_bits(call<f32>(PADPORT_ANALOG_RAW, PORT0, K_S1_X)); }},
      {"analog any", [&] { return f32_bits(call<f32>(PADPORT_ANALOG_ANY, PORT0, K_S1_X)); }},
      {"pressure raw", [&] { return f32_bits(call<f32>(PADPORT_PRESSURE_RAW, PORT0, K_L2)); }},
      {"any down", [&] { return call<u32>(PADPORT_ANY_DOWN, PORT0, 1u); }},
      {"any input", [&] { return call<u32>(PADPORT_ANY_INPUT, PORT0); }},
      {"motor get", [&] { return f32_bits(call<f32>(PADPORT_MOTOR_GET, PORT0, K_LARGE)); }},
      {"motor set", [&] { call<void>(PADPORT_MOTOR_SET, PORT0, K_LARGE, 1.0f); return 0u; }},
      {"take all", [&] { call<void>(PADPORT_TAKE_ALL, PORT0); return 0u; }},
  };
  // The valid indices are 0 and 1, so these are the nearest values past each end. The slot stays
  // 0, which leaves the index as the sole reason to refuse.
  for (s32 index : {2, -1}) {
    put_u32(PORT0 + PORT_INDEX, u32(index));
    for (const auto& [name, query] : queries) {
      EXPECT_EQ(query(), 0u) << name << " " << index;
      EXPECT_EQ(get_u32(AREA0 + A_CONSUMED), 0u) << name;
      EXPECT_EQ(get_u32(AREA0 + A_REPEATING), 0u) << name;
      EXPECT_EQ(get_u8(AREA0 + A_LARGE_MOTOR), 9) << name;
    }
  }
}

}  // namespace pad_queries_test
