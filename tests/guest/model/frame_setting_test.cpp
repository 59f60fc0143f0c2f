/*
 * Checks the per-frame step of an animated model instance: a millisecond count is scaled into
 * signed time units, which move the time and then the fade of the enabled channel objects, and
 * also drive the look vector, the transition time and the mask timer. The tests build an instance
 * with make(), write fields straight into guest memory, call set_frame and read back fields,
 * recorded calls or events. Two of them also enter a single pass or the mask timer by its address,
 * handing it the step directly.
 */
#include <tuple>

#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace frame_setting_test {

constexpr u32 LAYERS_STEP = 0x213650, POST_STEP = 0x213860, MASK_TIMER = 0x218010;
constexpr u32 REC_TIME = 0x0e2000, REC_FADE = 0x0e2100, MASK_LENGTH = 0x3992ac;

// A test that does not call record_steps() runs the real time and fade steps, so only the
// recording tests can compare call order.
class FrameSetting : public AnimRuntime {
 protected:
  // Every channel object's steps are recorders.
  void record_steps() {
    // The fourth and fifth words of each table are the time and fade entries. With both tables
    // replaced, the calls are logged but no layer state moves.
    for (u32 table : {0x395290u, 0x395270u}) put_vtable(table, {0, 0, 0, REC_TIME, REC_FADE});
    on_call(REC_TIME, [this](GuestContext& c) {
      steps.emplace_back('t', reg_u32(c, R_A0), s32(reg_u32(c, R_A1)));
    });
    on_call(REC_FADE, [this](GuestContext& c) {
      steps.emplace_back('f', reg_u32(c, R_A0), s32(reg_u32(c, R_A1)));
    });
  }
  std::vector<std::tuple<char, u32, s32>> steps;
};

TEST_F(FrameSetting, ElapsedTimeBecomesTimeUnits) {
  make();
  record_steps();
  // One enabled object means two records per frame, one for time and one for the fade.
  enable(layer_a(0), 1);
  // 33 ms at factor 0.5 is 16.5, cut to 16. 3000000000 does not fit a signed word but keeps its
  // bits, so the steps read it as -1294967296.
  struct Case {
    f32 factor;
    u32 ms;
    s32 units;
  } cases[] = {
      {0.5f, 33, 16},
      {-1.0f, 33, -33},
      {1.0f, 0xffffffff, -1},  // 2^32 and above: all ones, read as -1
      {1.0f, 0, 0},
      {1.0f, 0x80000000, s32(0x80000000)},
      {1.0f, 3000000000u, s32(3000000000u)},  // exact as an unsigned value
  };
  for (const Case& k : cases) {
    steps.clear();
    put_f32(INST + 88, k.factor);
    set_frame(k.ms);
    ASSERT_EQ(steps.size(), 2u) << k.ms;
    EXPECT_EQ(std::get<2>(steps[0]), k.units) << k.factor << " " << k.ms;
    EXPECT_EQ(std::get<2>(steps[1]), k.units);
    // The seconds come from the truncated units, not from the product: 16 units give 0.016, not
    // 0.0165.
    EXPECT_EQ(get_f32(INST + 84), fpu_mul(f32(k.units), 0.001f));
  }
}

TEST_F(FrameSetting, TimeStepsOfAllChannelsBeforeTheFadeSteps) {
  make();
  record_steps();
  const u32 a0 = layer_a(0), b0 = layer_b(0), a1 = layer_a(1), ctl = controller(1);
  for (u32 o : {a0, b0, a1, ctl}) enable(o, 1);
  // The disabled second layer of channel 1 must be missing from both halves of the expected list.
  enable(layer_b(1), 0);
  // A length of 1.0 leaves the mask timer room for the 0.02 added below; a timer already at its
  // length would not move.
  put_f32(MASK_LENGTH, 1.0f);
  set_frame(20);
  const std::vector<std::tuple<char, u32, s32>> expected = {
      {'t', a0, 20}, {'t', b0, 20}, {'t', a1, 20}, {'t', ctl, 20},
      {'f', a0, 20}, {'f', b0, 20}, {'f', a1, 20}, {'f', ctl, 20}};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(get_f32(mixer + 48), fpu_mul(20.0f, 0.001f));  // the mask timer moved by the step in seconds
  EXPECT_EQ(events.size(), 0u) << "no listener, no events";
}

TEST_F(FrameSetting, LookVectorTimerAndPoseFlag) {
  make();
  // 100 ms allows a turn of about 0.628. A target of 1 is therefore not reached and the fourth
  // lane stays 7, while a target of 0.5 is reached and brings its own fourth lane, 3.
  struct Case {
    const char* name;
    test::Vec4 look, target;
    u32 ms;
    test::Vec4 after;
  } cases[] = {
      {"turns at most 2 pi per second", {0, 0, 0, 7}, {1, 0, 0, 3}, 100,
       {100.0f * 0.001f * 6.2831855f, 0, 0, 7}},
      {"reaches a near target", {0, 0, 0, 7}, {0.5f, 0, 0, 3}, 100, {0.5f, 0, 0, 3}},
      {"a step of 0 leaves it", {0.25f, 0, 0, 7}, {1, 0, 0, 3}, 0, {0.25f, 0, 0, 7}},
  };
  for (const Case& k : cases) {
    put_vec4(INST + 160, k.look);
    // The target has to be written again for each case, because the frame clears it even when the
    // step is 0.
    put_vec4(INST + 176, k.target);
    put_u8(INST + 276, 0xff);
    set_frame(k.ms);
    EXPECT_EQ(get_vec4(INST + 160), k.after) << k.name;
    EXPECT_EQ(get_vec4(INST + 176), (test::Vec4{0, 0, 0, 0})) << "the target is cleared";
    EXPECT_EQ(get_u8(INST + 276), 0xfeu) << "only the pose flag is cleared";
  }
  // the transition time is held at its duration, and a negative step lowers it
  put_f32(INST + 196, 0.0f);
  put_f32(INST + 200, 0.05f);
  set_frame(100);
  EXPECT_EQ(get_f32(INST + 196), 0.05f);
  // With duration 0 the time cannot leave 0, however long the step.
  put_f32(INST + 200, 0.0f);
  put_f32(INST + 196, 0.0f);
  set_frame(100);
  EXPECT_EQ(get_f32(INST + 196), 0.0f);
  // Factor -1 turns 100 ms into -100 units. Only the upper end is held, so the time goes below 0
  // to -0.1.
  put_f32(INST + 88, -1.0f);
  set_frame(100);
  EXPECT_EQ(get_f32(INST + 196), -0.1f);
}

TEST_F(FrameSetting, MaskTimer) {
  make();
  // 0.2 + 0.01 stays under 0.25 and leaves the byte at +52 clear; a further 0.05 passes the length
  // and sets it. The third call shows that the byte is set once, not on every later step.
  put_f32(MASK_LENGTH, 0.25f);
  put_f32(mixer + 48, 0.2f);
  call<void>(MASK_TIMER, mixer, 0.01f);
  EXPECT_EQ(get_f32(mixer + 48), fpu_add(0.2f, 0.01f));
  EXPECT_EQ(get_u8(mixer + 52), 0u);
  call<void>(MASK_TIMER, mixer, 0.05f);
  EXPECT_EQ(get_u8(mixer + 52), 1u);
  const f32 held = get_f32(mixer + 48);
  put_u8(mixer + 52, 0);
  call<void>(MASK_TIMER, mixer, 0.05f);  // at its length: nothing
  EXPECT_EQ(get_f32(mixer + 48), held);
  EXPECT_EQ(get_u8(mixer + 52), 0u);
}

TEST_F(FrameSetting, FinishedFadeIsPromotedBeforeTheEvents) {
  make();
  anim_set(0, 1, 0, 1);
  anim_blend(1, 10, 0, 1, 0, 1);
  // The address is taken before the frame, since promotion makes this same layer the first one of
  // the channel.
  const u32 incoming = layer_b(0);
  attach_owner();
  set_frame(20);
  EXPECT_EQ(layer_a(0), incoming);
  EXPECT_EQ(enabled(layer_b(0)), 0u);
  // channel 0 reports the incoming animation from its first layer: started, fade begun (its
  // counter had not left 0 before this step) and fade done
  std::vector<EventCall> ch0;
  for (const EventCall& e : events)
    if (e.mask == 1) ch0.push_back(e);
  ASSERT_EQ(ch0.size(), 3u);
  EXPECT_EQ(ch0[0].code, 2u);
  EXPECT_EQ(ch0[1].code, 0u);
  EXPECT_EQ(ch0[2].code, 1u);
  for (const EventCall& e : ch0) EXPECT_EQ(e.anim, 1u);
  // the first pass and the second pass alone
  call<void>(LAYERS_STEP, INST, 5);
  // 20 units from the whole frame plus 5 from the first pass alone.
  EXPECT_EQ(get_u32(layer_a(0) + 8), 25u);
  anim_blend(0, 10, 0, 1, 0, 1);
  // The step equals the fade length of 10, which is enough to finish the fade.
  call<void>(POST_STEP, INST, 10);
  EXPECT_EQ(get_u32(layer_a(0) + 44), 0u) << "promoted by the second pass";
}

TEST_F(FrameSetting, LookChannelRefreshesThePitch) {
  const Built b = make();
  attach_owner();
  put_u8(OWNER + 2340, 1);
  put_vec4(OWNER + 2112, {0, 0, 10, 0});  // straight above the scene object
  put_vec4(SCENE + 112, {0, 0, 0, 0});
  put_u8(b.entries[0] + 63, 1);
  const u32 k = call<u32>(0x2083e0, RES);
  put_f32(k + 4, -90.0f);
  put_f32(k + 8, 90.0f);
  put_f32(k + 12, 0.0f);
  anim_set(0, 1, 0, 1);
  put_vec4(INST + 160, {0, 2, 3, 4});
  // A step of 0 leaves the look vector as written. The target is still refilled: its first lane is
  // the pitch, a negative quarter turn for straight up, and the other three come from the look
  // vector.
  set_frame(0);
  EXPECT_EQ(get_vec4(INST + 176), (test::Vec4{-1.5707964f, 2, 3, 4}));
  // an animation of the second resource on the look channel computes nothing
  put_u32(layer_a(0) + 44, 0x8000);
  // With no pitch computed, the clearing of the target is all that remains visible.
  set_frame(0);
  EXPECT_EQ(get_vec4(INST + 176), (test::Vec4{0, 0, 0, 0}));
}

}  // namespace frame_setting_test
}  // namespace model_test
