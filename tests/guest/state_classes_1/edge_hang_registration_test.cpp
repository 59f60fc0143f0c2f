// Every entry of the edge-hang, pair-move and avoid-turn states is in the function table and does
// its own work when reached through ps2_call.
#include <functional>

#include "tests/guest/state_classes_1/edge_hang_fixture.h"

namespace ehang_test {
namespace {

// Adds nothing to the base; it only gives this test its own suite name.
class EdgeHangRegistration : public EdgeHangTest {};

// All entries run in one test, so SetUp happens once and guest memory written for one entry is
// still there for the next.
TEST_F(EdgeHangRegistration, EveryEntryIsReachedThroughPs2Call) {
  // Runs from end A at x = 10 to end B at x = 0. No world is planted, so the linking entry finds
  // no neighbour and clears the link it was given.
  const u32 s = seg(0, {10, 0, 10, 0}, {0, 0, 10, 0});
  // Scratch memory for the pair definition. The model points at it, so the pair-move entries can
  // plant their window end and event list there.
  const u32 pair_def = 0x5cd000;
  put_u32(o.model + PAIRM_DEF, pair_def);
  struct Entry {
    // Used for the trace and the table lookup only; the lambda repeats the address in its own
    // call, so the two must agree.
    u32 address;
    // Captures the test's locals by reference, so it must not outlive the test body.
    std::function<void()> run;
  };
  // Order matters: the launch entry places the object at the origin, which the wall probe later
  // counts on, and some entries undo their flag or count for those that follow.
  const Entry entries[] = {
      {0x294c40, [&] { put_u8(P + EHANG_IN_PLACE, 1); call<s32>(0x294c40, 0u, RUNNER); EXPECT_EQ(seq(), 166); put_u8(P + EHANG_IN_PLACE, 0); }},
      {0x2955b0, [&] { hold(0); put_u8(P + EHANG_FREE_A, 1); log.clear(); call<s32>(0x2955b0, 0u, RUNNER, 0.1f); EXPECT_EQ(events(o.o), std::vector<u32>{265}); }},
      {0x297100, [&] { hold(s); put_u8(o.o + LOBJ_FLAGS489, 2); log.clear(); call<s32>(0x297100, 0u, RUNNER, 0.1f); EXPECT_GT(count(op(LOBJ_OP_GROUND_ITEM)), 0u); }},
      {0x297190, [&] { put_u8(o.o + LOBJ_FLAGS489, 2); EXPECT_EQ(call<s32>(0x297190, 0u, RUNNER), -1); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0u); }},
      {0x297200, [&] { data({1, 0, 0, 0, 5}); EXPECT_EQ(read(0x297200), 1u); EXPECT_EQ(get_u32(P + EHANG_SELECTOR), 5u); }},
      {0x2973c0, [&] { place({0, 0, 0, 1}); put_vec4(0x5cb000, {0.35f, 0, 0, 1}); call<void>(0x2973c0, 0u, RUNNER, 0x5cb000u); EXPECT_EQ(get_f32(P + EHANG_LAUNCH), 0.35f * (1.0f / 0.35f)); }},
      {0x297480, [&] { hold(s); link_a(s, s); call<void>(0x297480, 0u, RUNNER, 0.0f, 1.0f, 0.0f); EXPECT_EQ(get_u32(s + ESEG_NEXT_A), 0u); }},
      {0x297720, [&] { EXPECT_EQ(call<u32>(0x297720), EHANG_IDENTITY); }},
      {0x298740, [&] { put_f32(pair_def + PAIRDEF_WINDOW_END, -1); call<s32>(0x298740, 0u, RUNNER); EXPECT_EQ(get_f32(P + PAIRMV_TIME), -1.0f); }},
      {0x298a70, [&] { put_u32(pair_def + PAIRDEF_EVENT_COUNT, 1); put_u32(pair_def + PAIRDEF_EVENTS, 321); log.clear(); call<s32>(0x298a70, 0u, RUNNER, 0.1f); EXPECT_EQ(events(o.o), std::vector<u32>{321}); put_u32(pair_def + PAIRDEF_EVENT_COUNT, 0); }},
      {0x298ca0, [&] { give_instance(o); put_u8(o.o + 0x3a00 + guest::MINST_FLAGS, 0xff); call<s32>(0x298ca0, 0u, RUNNER); EXPECT_FALSE(model_flag20(o)); }},
      {0x298ce0, [&] { put_u32(P + PARAMS_FIRST, u32(-1)); put_u8(P + AVTURN_PROBED, 1); call<s32>(0x298ce0, 0u, RUNNER); EXPECT_EQ(get_u8(P + AVTURN_PROBED), 0u); }},
      {0x298e00, [&] { put_f32(o.o + LOBJ_PAIR_COUNTDOWN, 1.0f); call<s32>(0x298e00, 0u, RUNNER, 0.25f); EXPECT_EQ(get_f32(o.o + LOBJ_PAIR_COUNTDOWN), 0.75f); }},
      {0x298fe0, [&] { put_vec4(o.o + LOBJ_VELOCITY, {5, 5, 0, 0}); call<s32>(0x298fe0, 0u, RUNNER, 0.0f); EXPECT_EQ(velocity()[0], 0.0f); }},
      {0x2992b0, [&] { put_f32(o.o + LOBJ_HEADING, 0.5f); call<void>(0x2992b0, 0u, RUNNER); EXPECT_EQ(get_f32(P + AVTURN_TARGET), 0.5f); }},
      {0x299420, [&] {
         // A wall facing the object, 0.5 away along -y (the probe at angle 0, length 1).
         put_u8(P + AVTURN_FOUND, 0);
         // The wall lies at y = -0.5, so a probe of length 1 from the origin crosses it halfway.
         wall({0, -0.5f, 4, 1}, {0, 1, 0, 0}, u16(AVTURN_PROBE_MASK));
         call<void>(0x299420, 0u, RUNNER, 0.0f, 1.0f);
         EXPECT_EQ(get_u8(P + AVTURN_FOUND), 1u);
         // Removes the wall so that later entries do not meet it.
         reset_world();
       }},
      {0x2995d0, [&] { data({9, 1, 0}); EXPECT_EQ(read(0x2995d0), 0u); EXPECT_EQ(get_u8(P + AVTURN_FLAG), 1u); }},
      {0x299690, [&] { EXPECT_EQ(call<u32>(0x299690), AVTURN_IDENTITY); }},
  };
  for (const Entry& e : entries) {
    // Names the entry in any failure raised inside its lambda.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // Must be raised or lowered with the table, so an entry cannot drop out unnoticed.
  EXPECT_EQ(std::size(entries), 18u);
}

}  // namespace
}  // namespace ehang_test
