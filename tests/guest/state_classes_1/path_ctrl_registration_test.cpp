// Every entry of the first path controllers (and the parameter getters' copies in their class
// files) is in the function table and does its own work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_1/path_ctrl_fixture.h"

namespace pctrl_test {
namespace {

class PathCtrlRegistration : public PathCtrlTest {};

TEST_F(PathCtrlRegistration, EveryEntryIsReachedThroughPs2Call) {
  // Each cell gets its own bit pattern, 0x41000000 plus its byte offset, so a getter that reads
  // the wrong cell gives a different answer: the cell at 12 holds 0x4100000c.
  for (u32 i = 0; i < 64; i += 4) put_u32(PARAMS + i, 0x41000000 + i);  // floats 8.0 and up
  put_u32(CTRL + CTRLB_PARAMS, PARAMS);
  // The helpers below build rows whose run is called later, in the loop, so they capture their
  // address and cell arguments by value; references to those would dangle by then.
  struct Entry {
    u32 address;
    std::function<void()> run;
  };
  // A getter of a float parameter, compared as bits: neighbouring cells differ by a few
  // millionths, too little to tell apart in a rounded comparison.
  auto float_at = [&](u32 a, u32 cell) {
    return Entry{a, [=, this] { EXPECT_EQ(f32_bits(call<f32>(a, CTRL)), 0x41000000 + cell); }};
  };
  auto word_at = [&](u32 a, u32 cell) {
    return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a, CTRL), 0x41000000 + cell); }};
  };
  auto identity = [&](u32 a, u32 want) { return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a), want); }}; };
  // The 5 planted in the block's first word must survive the call.
  auto empty = [&](u32 a) {
    return Entry{a, [=, this] { put_u32(BLOCK, 5); call<void>(a, BLOCK); EXPECT_EQ(get_u32(BLOCK), 5u); }};
  };
  // The field is zeroed first, so the 5 can come from nowhere but the call.
  auto countdown = [&](u32 a, u32 field) {
    return Entry{a, [=, this] { put_u32(CTRL + field, 0); call<void>(a, CTRL); EXPECT_EQ(get_u32(CTRL + field), 5u); }};
  };
  // Flag 8 is the plain mode, which leaves the height out: z stays 3.0, where the parameter at 4
  // (about 8.0) would raise it to about 11.
  auto point = [&](u32 a) {
    return Entry{a, [=, this] {
                   block({1, 2, 3, 0}, 8);
                   call<void>(a, POINT, CTRL, BLOCK);
                   EXPECT_EQ(get_f32(POINT + 8), 3.0f);
                 }};
  };
  // The update methods: v0 = 1 and the block's roll word cleared.
  auto update = [&](u32 a, u32 ctor) {
    // The constructor runs first so that the controller holds this class's table and state, not
    // those of the row before. The roll starts at 3.0, so the 0.0 must be the update's own write.
    return Entry{a, [=, this] {
                   call<u32>(ctor, CTRL, PARAMS);
                   block({1, 2, 3, 0}, 1);
                   put_f32(BLOCK + CVS_ROLL, 3.0f);
                   EXPECT_EQ(call<u32>(a, CTRL, BLOCK), 1u);
                   EXPECT_EQ(get_f32(BLOCK + CVS_ROLL), 0.0f);
                   // The getter rows that follow read through this pointer, so it is left on
                   // PARAMS.
                   put_u32(CTRL + CTRLB_PARAMS, PARAMS);
                 }};
  };
  // The restart methods that run the update through the class table.
  auto restart_update = [&](u32 a, u32 ctor, u32 field) {
    // Arming sets 5 and the update reached through the table counts one off, so 4 shows that both
    // steps ran; 5 would mean that the update did not.
    return Entry{a, [=, this] {
                   call<u32>(ctor, CTRL, PARAMS);
                   block({1, 2, 3, 0});
                   call<void>(a, CTRL, BLOCK);
                   EXPECT_EQ(get_u32(CTRL + field), 4u);
                 }};
  };
  auto ctor = [&](u32 a, u32 table) {
    return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a, CTRL, PARAMS), CTRL); EXPECT_EQ(get_u32(CTRL), table); }};
  };
  // The rows share CTRL, PARAMS, BLOCK and POINT and run from top to bottom, so their order
  // matters. The row of 0x299e90 points the controller at its built-in defaults and then back at
  // PARAMS for the getters below it. The row of 0x29a840 restores 0x41000008 at PARAMS + 8, which
  // the rail's getter 0x29ba80 reads later.
  const Entry entries[] = {
      ctor(0x299e10, OFFCTRL_TABLE),
      {0x299e90, [&] { call<u32>(0x299e90, CTRL); EXPECT_EQ(get_f32(CTRL + OFFCTRL_DEFAULTS), 45.0f); put_u32(CTRL + CTRLB_PARAMS, PARAMS); }},
      countdown(0x299f40, OFFCTRL_COUNTDOWN),
      point(0x299f50),
      restart_update(0x299fd0, 0x299e10, OFFCTRL_COUNTDOWN),
      update(0x299ff0, 0x299e10),
      empty(0x29a290),
      float_at(0x29a2a0, 0), float_at(0x29a2b0, 4), float_at(0x29a2c0, 8), float_at(0x29a2d0, 12),
      float_at(0x29a2e0, 16),
      {0x29a2f0, [&] { call<void>(0x29a2f0, POINT, CTRL); EXPECT_EQ(get_vec4(POINT), (Vec4{get_f32(PARAMS + 20), get_f32(PARAMS + 24), get_f32(PARAMS + 28), 0})); }},
      word_at(0x29a320, 32),
      ctor(0x29a330, ANCHCTRL_TABLE),
      countdown(0x29a3b0, ANCHCTRL_COUNTDOWN),
      point(0x29a3c0),
      restart_update(0x29a440, 0x29a330, ANCHCTRL_COUNTDOWN),
      update(0x29a460, 0x29a330),
      empty(0x29a800),
      word_at(0x29a810, 24), float_at(0x29a820, 0), float_at(0x29a830, 4),
      {0x29a840, [&] { put_u32(PARAMS + 8, 0x80000000u); EXPECT_EQ(call<u32>(0x29a840, CTRL), 1u); put_u32(PARAMS + 8, 0); EXPECT_EQ(call<u32>(0x29a840, CTRL), 0u); put_u32(PARAMS + 8, 0x41000008); }},
      float_at(0x29a850, 12), float_at(0x29a860, 16), float_at(0x29a870, 20), float_at(0x29a880, 40),
      float_at(0x29a890, 44), float_at(0x29a8a0, 48),
      {0x29a8b0, [&] { call<void>(0x29a8b0, POINT, CTRL); EXPECT_EQ(get_vec4(POINT), (Vec4{get_f32(PARAMS + 28), get_f32(PARAMS + 32), get_f32(PARAMS + 36), 0})); }},
      identity(0x29a8e0, ANCHCTRL_IDENTITY),
      {0x29b470, [&] { put_u32(0x5e4000 + NOTEREC_INSTANCE, 0); EXPECT_EQ(call<u32>(0x29b470, 0x5e4000u), 0u); }},
      ctor(0x29b510, RAILCTRL_TABLE),
      {0x29b6a0, [&] { call<void>(0x29b6a0, CTRL); EXPECT_EQ(get_f32(CTRL + RAILCTRL_PARAM), -1.0f); }},
      point(0x29b6c0),
      restart_update(0x29b740, 0x29b510, RAILCTRL_COUNTDOWN),
      update(0x29b760, 0x29b510),
      {0x29ba30, [&] { call<u32>(0x29b510, CTRL, PARAMS); const u32 before = get_u32(CTRL + RAILCTRL_TRACK + 512); call<void>(0x29ba30, CTRL); EXPECT_EQ(get_u32(CTRL + RAILCTRL_TRACK + 512), before); }},
      float_at(0x29ba60, 0), float_at(0x29ba70, 4), float_at(0x29ba80, 8), float_at(0x29ba90, 12),
      float_at(0x29baa0, 16), word_at(0x29bab0, 20),
      {0x29bac0, [&] { call<u32>(0x29b510, CTRL, PARAMS); put_u32(PARAMS + RAILP_ZONE_COUNT, 0); put_u32(PARAMS + RAILP_ZONE_WORDS, 77); block({0, 0, 0, 0}); EXPECT_EQ(call<u32>(0x29bac0, CTRL, BLOCK), 77u); }},
      identity(0x29bb60, RAILCTRL_IDENTITY),
      ctor(0x29dc50, FOLLOWCTRL_TABLE),
      countdown(0x29dcd0, FOLLOWCTRL_COUNTDOWN),
      point(0x29dce0),
      restart_update(0x29dd60, 0x29dc50, FOLLOWCTRL_COUNTDOWN),
      {0x29dd80, [&] { block({4, 5, 6, 7}); call<void>(0x29dd80, CTRL, BLOCK, POINT, POINT + 16); EXPECT_EQ(get_vec4(POINT), (Vec4{4, 5, 6, 7})); }},
      update(0x29df50, 0x29dc50),
      empty(0x29e130),
      float_at(0x29e140, 0), float_at(0x29e150, 4), float_at(0x29e160, 12), float_at(0x29e170, 16),
      word_at(0x29e180, 32),
      identity(0x29e190, FOLLOWCTRL_IDENTITY),
  };
  for (const Entry& e : entries) {
    // Many rows share one helper's expectation line, so the address in the trace tells which row
    // failed.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // The array takes its size from its rows, so a dropped row would otherwise go unnoticed; adding
  // one means raising this number.
  EXPECT_EQ(std::size(entries), 60u);
}

}  // namespace
}  // namespace pctrl_test
