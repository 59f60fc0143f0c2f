// Every entry of the first group of state classes is in the function table and does its own
// work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace registration_test {

// A table pairs each guest address with a small check, and one test walks the table, first asking
// whether a function exists at the address and then calling it and looking for one visible effect.
// Three helpers build the rows whose checks are alike, while the other rows spell out their own
// set-up. All rows work on the one object, parameter block, runner and call log that the fixture
// holds, and nothing is reset between them. Their order therefore matters: many rows read what an
// earlier one left behind.
class Registration : public ClassTest {};

// One effect per entry is enough here, since the point is that the address leads to the right
// body. A row that returned the expected number from a neighbouring function would defeat that, so
// the expected values differ between neighbours where they can, such as sequence 5 for 0x2946a0
// and 6 for 0x294720.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  // Set once, before any row runs, because later expectations are built from it: 0x293e30 must
  // leave {1, 2, 3, 1} as its motion, and the 3 in the goal 3 + 7.3f of 0x2983d0 is this third
  // component.
  set_model_position(o, {1, 2, 3, 1});
  struct Entry {
    // Used for the existence check and the trace only. It is not passed to run, so a handwritten
    // row states its address again inside the lambda and the two must be kept equal.
    u32 address;
    // Every row's lambda has its own type; std::function lets them share one array.
    std::function<void()> run;
  };
  // Here and in the helpers below, the address is captured by value because the helper's parameter
  // is gone by the time the loop calls run. The expected result is a fixed number per row, for
  // example 0x389140 from 0x294690.
  auto identity = [&](u32 a, u32 want) { return Entry{a, [=, this] { EXPECT_EQ(call<u32>(a), want); }}; };
  // The forwarders: the shared move applies the motion vector to the position.
  auto forwarder = [&](u32 a) {
    return Entry{a, [=, this] {
                   // Earlier rows leave a velocity behind. Zero velocity and a zero time step keep
                   // the move from shifting the position that other rows rely on.
                   put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
                   EXPECT_EQ(call<s32>(a, 0u, RUNNER, 0.0f), -1);
                   // The count covers everything logged since the last clear, so a row placed
                   // ahead of a forwarder must not leave a ground-item call in the log, or this
                   // would see 2.
                   EXPECT_EQ(count(op(LOBJ_OP_GROUND_ITEM)), 1u);  // the move ran
                   // Leaves the next forwarder to count from zero.
                   log.clear();
                 }};
  };
  // Methods that only return -1 (one shared body).
  auto minus1 = [&](u32 a) { return Entry{a, [=, this] { EXPECT_EQ(call<s32>(a, 0u, RUNNER), -1); }}; };
  // Within a group, the row that reads the data comes first and the following rows use what it
  // stored. For example, 0x294aa0 reads {5, 6}, then 0x2946a0 plays 5, and 0x294720 plays 6 once
  // tilted. The tick-list rows form a chain too: empty the head, add 0x5da000, run its slot 8,
  // remove it and find the head 0 again. Inserting or moving a row means checking its neighbours'
  // state.
  const Entry entries[] = {
      {0x2945b0, [&] { data({1, 2, 3, 4, 0}); EXPECT_EQ(read(0x2945b0), 1u); }},
      {0x293d40, [&] { EXPECT_EQ(call<s32>(0x293d40, 0u, RUNNER), -1); EXPECT_EQ(clips().size(), 1u); }},
      {0x293e30, [&] { call<s32>(0x293e30, 0u, RUNNER, 0.5f); EXPECT_EQ(get_vec4(P + ISEQ_MOTION), (Vec4{1, 2, 3, 1})); }},
      {0x294150, [&] { put_f32(P + ISEQ_SAMPLE_TIMER, 0); call<void>(0x294150, 0u, RUNNER, 0.25f); EXPECT_EQ(get_f32(P + ISEQ_LEVEL), 0.25f); }},
      {0x2942c0, [&] { put_u32(ISEQ_TABLE, 44); call<void>(0x2942c0, 0u, RUNNER, 0u, 0.1f); EXPECT_EQ(seq(), 44); }},
      forwarder(0x294110),
      identity(0x294690, 0x389140),
      {0x294aa0, [&] { data({5, 6}); EXPECT_EQ(read(0x294aa0), 1u); EXPECT_EQ(get_u32(P + TSTEER_FAST_SEQ), 6u); }},
      {0x2946a0, [&] { call<s32>(0x2946a0, 0u, RUNNER); EXPECT_EQ(seq(), 5); }},
      {0x294720, [&] { tilt(0.9f); call<s32>(0x294720, 0u, RUNNER, 0.0f); EXPECT_EQ(seq(), 6); tilt(0); }},
      forwarder(0x294a60),
      identity(0x294b20, 0x389150),
      {0x294be0, [&] { data({0x00636261}); EXPECT_EQ(read(0x294be0), 1u); EXPECT_EQ(get_string(P + HANDOFF_NAME), "abc"); }},
      {0x294ba0, [&] { call<s32>(0x294ba0, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_HANDOFF_NAME), P + HANDOFF_NAME); }},
      {0x294b40, [&] { log.clear(); call<s32>(0x294b40, 0u, RUNNER); EXPECT_EQ(events(o.o), (std::vector<u32>{EV_HANDOFF})); }},
      forwarder(0x294b70),
      identity(0x294c30, 0x389168),
      {0x2983a0, [&] { put_f32(P + ETURN_SEQ_TIME, 4); call<void>(0x2983a0, P, STATE); EXPECT_EQ(get_f32(P + ETURN_SEQ_TIME), 0.0f); }},
      {0x297730, [&] { call<s32>(0x297730, 0u, RUNNER); EXPECT_EQ(get_u32(P + ETURN_TURN_SEQ), 0xffffffffu); }},
      {0x297c40, [&] { EXPECT_EQ(call<u32>(0x297c40, 0u, RUNNER, 2.0f), SEQ_MOVING); }},
      {0x297ee0, [&] { call<void>(0x297ee0, 0u, RUNNER, 0.0f, 0.0f, 0.9f, 0.1f); EXPECT_EQ(u32(seq()), SEQ_MOVING); }},
      {0x297ff0, [&] { call<void>(0x297ff0, 0u, RUNNER, SEQ_TURN_A, 0.5f); EXPECT_EQ(u32(get_u32(P + ETURN_TURN_SEQ)), SEQ_TURN_A); }},
      {0x298100, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1}); EXPECT_EQ(call<u32>(0x298100, 0u, RUNNER, 0.0f, 0.0f), 0u); EXPECT_EQ(velocity(), (Vec4{0, 0, 0, 0})); }},
      {0x297820, [&] { put_f32(P + ETURN_SEQ_TIME, 0); call<s32>(0x297820, 0u, RUNNER, 0.25f); EXPECT_EQ(get_f32(P + ETURN_SEQ_TIME), 0.25f); }},
      forwarder(0x297c00),
      identity(0x2983c0, 0x3891c0),
      {0x298700, [&] { put_f32(P + APPROACH_GOAL, 4); call<void>(0x298700, P, STATE); EXPECT_EQ(get_f32(P + APPROACH_GOAL), 0.0f); }},
      {0x2983d0, [&] { call<s32>(0x2983d0, 0u, RUNNER); EXPECT_EQ(get_f32(P + APPROACH_GOAL + 8), 3 + 7.3f); }},
      {0x298540, [&] { put_f32(APPROACH_RATE, 100); call<s32>(0x298540, 0u, RUNNER, 1.0f); EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 2u); }},
      {0x2986d0, [&] { call<s32>(0x2986d0, 0u, RUNNER); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & 2, 0); }},
      identity(0x298730, 0x3891e0),
      {0x29bca0, [&] { data({30, 1, 0, 0, 1}); EXPECT_EQ(read(0x29bca0), 1u); EXPECT_EQ(get_u8(P + PLAYSEQ_MARK), 1u); }},
      {0x29bb70, [&] { call<s32>(0x29bb70, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 1u); EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), 1u); }},
      {0x29bc30, [&] { put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 1}); call<s32>(0x29bc30, 0u, RUNNER, 1.0f); EXPECT_EQ(velocity()[0], 0.0f); }},
      forwarder(0x29bc60),
      {0x29bc90, [&] { call<s32>(0x29bc90, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      identity(0x29bd80, 0x3892e0),
      {0x29bf10, [&] { data({31, 0, 0}); EXPECT_EQ(read(0x29bf10), 1u); EXPECT_EQ(seq(), 31); }},
      {0x29bd90, [&] { call<s32>(0x29bd90, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 8u); }},
      {0x29be40, [&] { put_u8(o.o + LOBJ_FLAGS494, 2); put_vec4(o.o + LOBJ_ROW1, {1, 0, 0, 0}); call<s32>(0x29be40, 0u, RUNNER, 0.0f); EXPECT_EQ(velocity()[0], 8.0f); }},
      forwarder(0x29bed0),
      {0x29bf00, [&] { call<s32>(0x29bf00, 0u, RUNNER); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      identity(0x29bfb0, 0x3892f8),
      {0x2a3860, [&] { data({3, 0, 0}); EXPECT_EQ(read(0x2a3860), 0u); EXPECT_EQ(get_f32(P + ANIM_COUNT), -1.0f); }},
      {0x2a37c0, [&] { log.clear(); call<s32>(0x2a37c0, 0u, RUNNER); EXPECT_EQ(clips(), (std::vector<Clip>{{3, u32(-1), 0, 0.0f, 0}})); }},
      identity(0x2a3920, 0x389930),
      {0x2a3b60, [&] { data({4, 0, 0, f32_bits(2.0f)}); EXPECT_EQ(read(0x2a3b60), 1u); EXPECT_EQ(get_f32(P + ANIM_COUNT), 2.0f); }},
      {0x2a3930, [&] { put_u32(o.o + LOBJ_CONTROLLER, 0); put_vec4(o.o + LOBJ_MATRIX, {5, 5, 5, 5}); call<s32>(0x2a3930, 0u, RUNNER); EXPECT_EQ(get_vec4(P + ANIM_MATRIX), (Vec4{5, 5, 5, 5})); }},
      {0x2a3b20, [&] { put_u32(o.o + guest::GOBJ_XFORM_HELPER, 0); log.clear(); call<s32>(0x2a3b20, 0u, RUNNER); EXPECT_EQ(last(op(52)).a[1], P + ANIM_MATRIX); }},
      identity(0x2a3c20, 0x389950),
      {0x2a1ed0, [&] { data({66, 1, 0, 0}); EXPECT_EQ(read(0x2a1ed0), 1u); EXPECT_EQ(get_u8(P + CTIER_MODE), 1u); }},
      {0x2a19a0, [&] { put_u32(o.o + LOBJ_COUNTER, 0); put_u32(CTIER_TABLE_B, 55); call<s32>(0x2a19a0, 0u, RUNNER); EXPECT_EQ(seq(), 55); }},
      {0x2a1ae0, [&] { put_f32(P + CTIER_COUNTDOWN, 1.0f); call<s32>(0x2a1ae0, 0u, RUNNER, 0.25f); EXPECT_EQ(get_f32(P + CTIER_COUNTDOWN), 0.75f); }},
      forwarder(0x2a1e90),
      minus1(0x2a1ec0),
      identity(0x2a1f80, 0x389788),
      {0x2a2580, [&] { data({8, 0, 0}); EXPECT_EQ(read(0x2a2580), 0u); EXPECT_EQ(get_f32(P + BUOY_DELAY), 5.0f); }},
      {0x2a1f90, [&] { put_u8(P + BUOY_CALLED, 1); call<s32>(0x2a1f90, 0u, RUNNER); EXPECT_EQ(get_u8(P + BUOY_CALLED), 0u); }},
      {0x2a2000, [&] { put_f32(RUNNER + RUNNER_TIME, 6.0f); call<s32>(0x2a2000, 0u, RUNNER, 0.0f); EXPECT_EQ(get_u8(P + BUOY_CALLED), 1u); }},
      {0x2a20a0, [&] { put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0}); call<s32>(0x2a20a0, 0u, RUNNER, 1.0f); EXPECT_EQ(velocity()[2], -32.2f); }},
      minus1(0x2a2570),
      identity(0x2a2680, 0x389798),
      {0x299840, [&] { data({19, 0, 0}); EXPECT_EQ(read(0x299840), 1u); EXPECT_EQ(seq(), 19); }},
      {0x2997a0, [&] { log.clear(); put_f32(P + LNKSEQ_COUNT, 0.0f); call<s32>(0x2997a0, 0u, RUNNER); EXPECT_EQ(clips(), (std::vector<Clip>{{19, 0, 0, 0.0f, 0}})); }},
      {0x299730, [&] { put_u8(o.o + LOBJ_FLAGS488, 0); call<s32>(0x299730, 0u, RUNNER); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 8u); }},
      {0x2996a0, [&] { put_u32(o.o + LOBJ_HOLDER, 0); call<s32>(0x2996a0, 0u, RUNNER); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0u); }},
      identity(0x2998e0, 0x389248),
      {0x29a8f0, [&] { put_u32(TICKLIST_HEAD, 0x5da000); call<void>(0x29a8f0); EXPECT_EQ(get_u32(TICKLIST_HEAD), 0u); }},
      {0x29a960, [&] { put_u32(0x5da000 + TICK_NEXT, 7); call<void>(0x29a960, 0x5da000u); EXPECT_EQ(get_u32(TICKLIST_HEAD), 0x5da000u); EXPECT_EQ(get_u32(0x5da000 + TICK_NEXT), 0u); }},
      {0x29a900, [&] { put_u32(0x5da000, VT_LOBJ); put_u32(VT_LOBJ + 8, op(8)); stub(op(8)); log.clear(); call<void>(0x29a900, 0.5f); EXPECT_EQ(last(op(8)).a[0], 0x5da000u); }},
      {0x29a9a0, [&] { call<void>(0x29a9a0, 0x5da000u); EXPECT_EQ(get_u32(TICKLIST_HEAD), 0u); }},
      minus1(0x2a3830), minus1(0x2a3840), minus1(0x2a3850), minus1(0x2a3b00), minus1(0x2a3b10),
  };
  for (const Entry& e : entries) {
    // Rows made by one helper fail at the same source line, so the address in hex is what tells
    // them apart.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Not fatal: a failure is recorded and the loop still goes on to the row's own check.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // The loop accepts a table of any length, so this count is what notices a dropped row; change it
  // together with the table.
  EXPECT_EQ(std::size(entries), 76u);
}

}  // namespace registration_test
}  // namespace sc1_test
