// Every entry of the parameter-reading state kinds of this group is in the function table and
// does its own work when reached through ps2_call.
#include <functional>

#include "guest/tables/nav_mesh.h"
#include "tests/guest/state_classes_2/stance_fixture.h"

namespace sc2_test {
namespace stance_registration_test {

// Checks 42 guest entry addresses of the stance, spin, value task, follow, face, jump and segment
// code from one table. Each row pairs an address with a lambda that plants the few words its
// function needs, calls it and checks one or two visible effects, so a row shows that the address
// leads to the right function rather than testing it in depth. The rows run in table order on a
// single fixture, so guest memory, answers and the current target carry over from row to row.
class StanceRegistration : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    // Must follow the base set-up, which writes the large-object class into the same descriptor
    // word. The stance rows need the controlled class, whose words hold the animation progress.
    controlled();
  }
};

TEST_F(StanceRegistration, EveryEntryIsReachedThroughPs2Call) {
  // Tells a function that returns -1 from one that returns nothing. V0 is planted with 0x1234
  // first: five of the rows using this expect 0xffffffff, while 0x2ad240 expects 0x1234 still
  // there, which shows that it leaves the register alone.
  auto v0_after = [&](u32 a) {
    reg_set_u32(ctx, R_V0, 0x1234);
    ps2_call(ctx, a);
    return reg_u32(ctx, R_V0);
  };
  // For the entries that take a frame time in seconds. The stance's duration is in milliseconds,
  // so in the 0x2ad390 row a step of 0.05 against a duration of 100 gives 50 / 100, a progress of
  // 0.5.
  auto s32_call = [&](u32 a, f32 dt) { return call<s32>(a, HANDLER, RUNNER, dt); };
  // Base, count and stride of the task pool are three consecutive words here, so the creation row
  // plants them with one put_words as a pool of a single node.
  const u32 pool = 0x399eac;
  struct Entry {
    u32 address;
    // The lambda spells the guest address again for its own call, so a changed address has to be
    // changed in both places.
    std::function<void()> run;
  };
  // A row must plant whatever it relies on, since earlier rows leave their values behind: 0x2b2170
  // makes t the current target, so 0x2b2b30 sets it back to 0 before its call. Rows may also lean
  // on values that cancel out what is not set up. The 0x2ae6a0 row gives 3.0 as both the near and
  // the far value, so the step yields 3.0 at whatever distance the owner is from the camera. The
  // reader rows pass streams that stop before the argument, which gives a result of 0 and the
  // default, mostly -1.
  const Entry entries[] = {
      // Stance.
      {0x2ad8c0, [&] { data({3, 1, f32_bits(2.0f)}); EXPECT_EQ(read(0x2ad8c0), 0u); EXPECT_EQ(get_f32(D + STH_ARG), -1.0f); }},
      {0x2ad250, [&] { put_u32(D + STH_ANIM, 3); put_u8(D + STH_LOCK, 1); EXPECT_EQ(run(0x2ad250), -1); EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 1u); EXPECT_EQ(clips().size(), 1u); }},
      {0x2ad840, [&] { put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0}); log.clear(); EXPECT_EQ(s32_call(0x2ad840, 0.0f), -1); EXPECT_EQ(count(op(44)), 1u); }},
      {0x2ad870, [&] { call<void>(0x1c6470, 1u, 0u, 0.5f, 1.0f); EXPECT_EQ(run(0x2ad870), -1); EXPECT_TRUE(rumbles(1).empty()); }},
      {0x2ad9c0, [&] { EXPECT_EQ(call<u32>(0x2ad9c0, D), STH_DESCRIPTOR); }},
      {0x2ad390, [&] { put_f32(D + STH_DURATION, 100.0f); put_u8(D + STH_NO_PROGRESS, 0); put_f32(o.o + STH_OBJ_PROGRESS, 0); EXPECT_EQ(s32_call(0x2ad390, 0.05f), -1); EXPECT_EQ(get_f32(o.o + STH_OBJ_PROGRESS), 0.5f); }},
      {0x2acf30, [&] { put_u32(CONTROLLER + STH_RECORD_GROUP, 0); EXPECT_EQ(run(0x2acf30), 0); put_u32(CONTROLLER + STH_RECORD_GROUP, GROUP); answers = {{239, 1}}; EXPECT_EQ(run(0x2acf30), -1); }},
      {0x2ad230, [&] { EXPECT_EQ(v0_after(0x2ad230), 0xffffffffu); }},
      {0x2ad240, [&] { EXPECT_EQ(v0_after(0x2ad240), 0x1234u); }},
      // Spin and the value task.
      {0x2ae8e0, [&] { put_u8(o.o + STH_OBJ_LOCK, 1); EXPECT_EQ(run(0x2ae8e0), -1); EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 0u); }},
      {0x2ae970, [&] { forwards.clear(); put_f32(D + SPH_TURN_RATE, 90.0f); put_f32(o.o + LOBJ_HEADING, 0); EXPECT_EQ(s32_call(0x2ae970, 1.0f), -1); EXPECT_NEAR(heading_set(), 1.5707964f, 1e-3f); }},
      {0x2aea20, [&] { data({1, 1, 0, 0}); EXPECT_EQ(read(0x2aea20), 0u); EXPECT_EQ(get_f32(D + SPH_ARG), -1.0f); }},
      {0x2aeb00, [&] { EXPECT_EQ(call<u32>(0x2aeb00, D), SPH_DESCRIPTOR); }},
      {0x2ae7c0, [&] { put_words(pool, {TASK_POOL, 1, TASK_STRIDE}); EXPECT_EQ(call<u32>(0x2ae7c0, t.o, o.o, 1.0f, 0.0f, 1.0f, 2.0f), TASK_POOL); EXPECT_EQ(get_u16(TASK_POOL), DVT_KIND); }},
      {0x2ae6a0, [&] { const u32 comp = add_component(t.o, 2); put_u32(comp + 48, comp); put_u32(comp + 4, t.o); put_words(TASK_POOL + 12, {o.o, 0, t.o, f32_bits(3.0f), f32_bits(3.0f), f32_bits(1.0f), f32_bits(2.0f)}); call<void>(0x2ae6a0, TASK_POOL, 0.0f); EXPECT_EQ(get_f32(comp + 56), 3.0f); }},
      {0x2ae960, [&] { EXPECT_EQ(v0_after(0x2ae960), 0xffffffffu); }},
      {0x2aea10, [&] { EXPECT_EQ(v0_after(0x2aea10), 0xffffffffu); }},
      // Follow target.
      {0x2b2060, [&] { put_u32(D + FTG_KEY, 8); put_u32(D + FTG_ANIM_NEAR, 4); EXPECT_EQ(run(0x2b2060), -1); EXPECT_EQ(d32(FTG_ANIM), 4u); }},
      {0x2b2170, [&] { target = t.o; place(t, {0, 3, 0, 1}); put_u32(D + FTG_KEY, 0); put_f32(D + FTG_REPLAN, 0); EXPECT_EQ(s32_call(0x2b2170, 0.1f), -1); EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 3, 0, 1})); }},
      {0x2b2b30, [&] { target = 0; answers = {{292, 1}}; put_vec4(D + FTG_WAYPOINT, {1, 2, 3, 4}); EXPECT_EQ(s32_call(0x2b2b30, 0.0f), -1); EXPECT_EQ(get_vec4(o.o + FTG_OBJ_JUMP_POINT), (Vec4{1, 2, 3, 4})); }},
      {0x2b2db0, [&] { put_u32(o.o + LOBJ_FLAGS1732, 5); EXPECT_EQ(run(0x2b2db0), -1); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      {0x2b2de0, [&] { data({1, 2, 3, 0, 6}); EXPECT_EQ(read(0x2b2de0), 0u); EXPECT_EQ(get_f32(D + FTG_FAR), 5.0f); }},
      {0x2b2f70, [&] { EXPECT_EQ(call<u32>(0x2b2f70, D), FTG_DESCRIPTOR); }},
      // Face target.
      {0x2b2f80, [&] { put_u8(D + FCE_ARRIVED, 1); EXPECT_EQ(run(0x2b2f80), -1); EXPECT_EQ(d8(FCE_ARRIVED), 0u); }},
      {0x2b2ff0, [&] { put_u32(D + FCE_KEY, 3); put_u32(o.o + LOBJ_TARGET_2316, t.o); place(t, {0.5f, 0, 0, 1}); EXPECT_EQ(s32_call(0x2b2ff0, 0.1f), -1); EXPECT_EQ(d8(FCE_ARRIVED), 1u); }},
      {0x2b32b0, [&] { put_vec4(o.o + LOBJ_VELOCITY, {4, 4, 0, 0}); EXPECT_EQ(s32_call(0x2b32b0, 1.0f), -1); EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f); }},
      {0x2b3300, [&] { put_u8(D + FCE_MIRROR, 1); put_u8(o.o + LOBJ_FLAGS489, 1); EXPECT_EQ(run(0x2b3300), -1); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0u); }},
      {0x2b3360, [&] { data({1, 1, 0, 2}); EXPECT_EQ(read(0x2b3360), 0u); EXPECT_EQ(get_f32(D + FCE_ARG), -1.0f); }},
      {0x2b34a0, [&] { EXPECT_EQ(call<u32>(0x2b34a0, D), FCE_DESCRIPTOR); }},
      // Jump to point.
      {0x2b34b0, [&] { put_u8(o.o + LOBJ_FLAGS494, 0); EXPECT_EQ(run(0x2b34b0), -1); EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), JTP_F494_JUMPING); }},
      {0x2b35a0, [&] { put_f32(RUNNER + RUNNER_TIME, 2.0f); put_f32(D + JTP_FLIGHT, 1.0f); log.clear(); EXPECT_EQ(s32_call(0x2b35a0, 0.1f), -1); EXPECT_EQ(events(o.o).back(), JTP_SIGNAL_TIME_UP); }},
      {0x2b3710, [&] { put_u8(D + JTP_EXACT, 1); put_f32(RUNNER + RUNNER_TIME, 2.0f); put_vec4(D + JTP_TARGET, {1, 2, 3, 0}); positions.clear(); EXPECT_EQ(s32_call(0x2b3710, 0.1f), -1); EXPECT_EQ(positions.back(), (Vec4{1, 2, 3, 1})); }},
      {0x2b3830, [&] { put_u32(o.o + LOBJ_FLAGS1732, 3); EXPECT_EQ(run(0x2b3830), -1); EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u); }},
      {0x2b3880, [&] { put_u8(o.o + LOBJ_FLAGS494, 0); put_f32(D + JTP_FLIGHT, 5.0f); call<void>(0x2b3880, HANDLER, RUNNER); EXPECT_EQ(get_f32(D + JTP_FLIGHT), 0.0f); }},
      {0x2b3aa0, [&] { data({1, 1, 0, 0}); EXPECT_EQ(read(0x2b3aa0), 0u); EXPECT_EQ(get_f32(D + JTP_ARG), -1.0f); }},
      {0x2b3c00, [&] { EXPECT_EQ(call<u32>(0x2b3c00, D), JTP_DESCRIPTOR); }},
      // Segment traverse.
      {0x2bfb90, [&] { data({1, 2, 3, 0}); EXPECT_EQ(read(0x2bfb90), 0u); EXPECT_EQ(get_f32(D + SGT_ARG), -1.0f); }},
      {0x2bf6b0, [&] { put_u32(guest::NAV_LINK_COUNT, 0); EXPECT_EQ(run(0x2bf6b0), -1); EXPECT_EQ(d32(SGT_PHASE), u32(SGT_PHASE_DONE)); }},
      {0x2bf930, [&] { put_u32(D + SGT_PHASE, 2); put_f32(D + SGT_HOLD_TIME, 0.5f); put_f32(D + SGT_PHASE_TIME, 0.0f); EXPECT_EQ(s32_call(0x2bf930, 1.0f), -1); EXPECT_EQ(d32(SGT_PHASE), 3u); }},
      {0x2bfc70, [&] { EXPECT_EQ(call<u32>(0x2bfc70, D), SGT_DESCRIPTOR); }},
      {0x2bfb70, [&] { EXPECT_EQ(v0_after(0x2bfb70), 0xffffffffu); }},
      {0x2bfb80, [&] { EXPECT_EQ(v0_after(0x2bfb80), 0xffffffffu); }},
  };
  for (const Entry& e : entries) {
    // All rows share one test name, so the address in hex is what identifies the row when an
    // expectation inside its lambda fails.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // This expectation does not stop the test, so the row's lambda still runs when the address is
    // not in the function table.
    EXPECT_TRUE(guest_function_exists(e.address));
    e.run();
  }
  // Pins the size of the table, so a row that is dropped by accident shows up. Adding or removing
  // an entry means changing this number too.
  EXPECT_EQ(std::size(entries), 42u);
}

}  // namespace stance_registration_test
}  // namespace sc2_test
