/*
 * Checks the steps of a single animation layer placed by hand in guest memory: advancing and
 * wrapping its frame, fading its weight in and out, and the play cycle of a layer that drives two
 * bones. The time step moves the frame and raises flags, while the fade step turns a counter and a
 * length into the weight at +40. The dual-bone versions also move a state word at +152, which
 * decides whether the layer drives its bones.
 */
#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace layer_steps_test {

constexpr u32 TIME = 0x21b260, WRAP = 0x21b300, FADE = 0x21b3e0, BLEND_OUT = 0x21b220;
constexpr u32 BLEND_IN = 0x21b1e0, DUAL_QUERY = 0x21b730, DUAL_TIME = 0x21b950;
constexpr u32 DUAL_FADE = 0x21b9b0;
constexpr u32 L = 0x5fc000, FAKE_INST = 0x5fc200, FAKE_MIX = 0x5fc300, OUT = 0x5fc400;
constexpr u32 MAP = 0x5fc500, CHANNELS = 0x5fc600;
// The largest finite float, which the guest's division by zero yields in place of infinity.
constexpr f32 FLT_MAX_F = 3.4028235e38f;

using LayerSteps = ModelTest;

TEST_F(LayerSteps, TimeStepMovesWrapsAndClamps) {
  // Frame 95 plus 10 is 105: looping it wraps to 5, otherwise it is held at length - 1 = 99 and
  // the layer is marked ended. Backward, 3 - 10 = -7 wraps to 93. The started flag comes out 1
  // only in the case whose frame and previous frame are equal on entry. When the advance truncates
  // to 0, the previous frame stays as it was.
  struct Case {
    const char* name;
    s32 frame, prev, length;
    f32 rate;
    u8 loop, ended;
    s32 step;
    s32 frame_after, prev_after;
    u8 started, boundary, ended_after;
  } cases[] = {
      {"loop past the end", 95, 90, 100, 1.0f, 1, 0, 10, 5, 95, 0, 1, 0},
      {"no loop past the end", 95, 90, 100, 1.0f, 0, 0, 10, 99, 95, 0, 1, 1},
      {"ended: only the previous frame follows", 99, 95, 100, 1.0f, 0, 1, 10, 99, 99, 0, 0, 1},
      {"backward by the step, looping", 3, 4, 100, 1.0f, 1, 0, -10, 93, 3, 0, 1, 0},
      {"backward by the rate, looping", 3, 4, 100, -1.0f, 1, 0, 10, 93, 3, 0, 1, 0},
      {"backward past 0 without loop", 3, 4, 100, -1.0f, 0, 0, 10, 0, 3, 0, 1, 1},
      {"half rate truncates to no advance", 50, 40, 100, 0.5f, 1, 0, 1, 50, 40, 0, 0, 0},
      {"first step after a start", 20, 20, 100, 1.0f, 1, 0, 5, 25, 20, 1, 0, 0},
      // 5 + 2147418112 is brought into range as repeated subtraction would, without the passes
      {"far past the end wraps by the remainder", 5, 0, 100, 1.0f, 1, 0, 0x7fff0000, 17, 5, 0, 1,
       0},
      {"looping with length 0 is held at 0", 0, 1, 0, 1.0f, 1, 0, 4, 0, 0, 0, 1, 1},
      {"a negative length is held like 0", 7, 1, -5, 1.0f, 1, 0, 4, 0, 7, 0, 1, 1},
  };
  for (const Case& k : cases) {
    put_u32(L + 8, u32(k.frame));
    put_u32(L + 12, u32(k.prev));
    put_u32(L + 16, u32(k.length));
    put_f32(L + 20, k.rate);
    put_u8(L + 76, k.loop);
    put_u8(L + 78, k.ended);
    // Both flags start at 1, so a 0 afterwards proves that the step clears them and does not
    // merely leave them unset.
    put_u8(L + 82, 1);
    put_u8(L + 83, 1);
    call<void>(TIME, L, k.step);
    EXPECT_EQ(s32(get_u32(L + 8)), k.frame_after) << k.name;
    EXPECT_EQ(s32(get_u32(L + 12)), k.prev_after) << k.name;
    EXPECT_EQ(get_u8(L + 82), k.started) << k.name;
    EXPECT_EQ(get_u8(L + 83), k.boundary) << k.name;
    EXPECT_EQ(get_u8(L + 78), k.ended_after) << k.name;
  }
  // the wrap alone
  put_u32(L + 8, u32(-250));
  put_u32(L + 16, 100);
  put_u8(L + 76, 1);
  put_u8(L + 83, 0);
  // -250 needs three lengths of 100 to come back into range, and one call must add them all.
  call<void>(WRAP, L);
  EXPECT_EQ(get_u32(L + 8), 50u);
  EXPECT_EQ(get_u8(L + 83), 1u);
}

TEST_F(LayerSteps, FadesInAndOutLinearly) {
  // Set beforehand to show that the fade-done flag is cleared even when no fade runs.
  put_u8(L + 81, 1);
  call<void>(FADE, L, 4);  // no fade running
  EXPECT_EQ(get_f32(L + 40), 1.0f);
  EXPECT_EQ(get_u8(L + 81), 0u);

  call<void>(BLEND_IN, L, 10);
  EXPECT_EQ(get_f32(L + 40), 0.0f);
  EXPECT_EQ(get_u8(L + 80), 1u);
  EXPECT_EQ(get_u8(L + 79), 1u);
  // The counter runs 4, 8, 12 against a length of 10: 0.4, 0.8, then held at 1.0.
  const f32 in[] = {0.4f, 0.8f, 1.0f};
  // The start flag set by the blend call survives the first step and is gone after the second, so
  // it can be seen for one frame.
  const u8 start_flag[] = {1, 0, 0}, done[] = {0, 0, 1}, fading[] = {1, 1, 0};
  for (u32 i = 0; i < 3; ++i) {
    call<void>(FADE, L, 4);
    EXPECT_EQ(get_f32(L + 40), in[i]) << i;
    EXPECT_EQ(get_u8(L + 80), start_flag[i]) << i;
    EXPECT_EQ(get_u8(L + 81), done[i]) << i;
    EXPECT_EQ(get_u8(L + 79), fading[i]) << i;
  }
  // The counter itself is held at the length, not left at 12.
  EXPECT_EQ(get_u32(L + 68), 10u);

  call<void>(BLEND_OUT, L, 10);
  EXPECT_EQ(get_f32(L + 40), 1.0f);
  EXPECT_EQ(get_u8(L + 77), 1u);
  // The weight is one minus the same fraction: 1 - 4 / 10 = 0.6, then 0.2, then 0.
  const f32 out[] = {0.6f, 0.2f, 0.0f};
  for (u32 i = 0; i < 3; ++i) {
    call<void>(FADE, L, -4);  // the absolute value of the step counts
    EXPECT_EQ(get_f32(L + 40), out[i]) << i;
    EXPECT_EQ(get_u8(L + 81), done[i]) << i;
  }
  // a fade of length 0 gives the largest float
  call<void>(BLEND_OUT, L, 0);
  EXPECT_EQ(get_f32(L + 40), FLT_MAX_F);
  call<void>(BLEND_IN, L, 0);
  EXPECT_EQ(get_f32(L + 40), FLT_MAX_F);
}

TEST_F(LayerSteps, DualBoneLayerPlayCycle) {
  // The layer reaches the mixer through its instance: +64 leads to the instance, whose +132 leads
  // to the mixer.
  put_u32(L + 64, FAKE_INST);
  put_u32(FAKE_INST + 132, FAKE_MIX);
  // The two driven bones are 3 and 5; the 8 stored at +156 is the fade-out length used at the end
  // of play.
  put_u32(L + 144, 3);
  put_u32(L + 148, 5);
  put_u32(L + 156, 8);
  put_u32(L + 32, MAP);  // the layer holds its bone map and channel records
  put_u32(L + 36, CHANNELS);
  // the drive query hands out the dual evaluators for its two bones while not idle
  struct Query {
    s32 state;
    u32 bone;
    bool drives;
  } queries[] = {{3, 5, true}, {1, 3, true}, {2, 4, false}, {0, 5, false}};
  // The states are 0 idle, 1 fading in, 2 playing and 3 fading out. Bone 4 is refused although the
  // layer is playing, and bone 5 because the layer is idle.
  for (const Query& q : queries) {
    put_u32(L + 152, u32(q.state));
    // The nonzero fill shows that a refusal writes zeros to the first three words, while the
    // fourth is never touched.
    put_words(OUT, {7, 7, 7, 0x77});
    call<void>(DUAL_QUERY, OUT, L, q.bone, 1);
    EXPECT_EQ(get_u32(OUT), q.drives ? 0x21b680u : 0u) << q.state << q.bone;
    EXPECT_EQ(get_u32(OUT + 4), q.drives ? 0x21b6c0u : 0u);
    EXPECT_EQ(get_u32(OUT + 8), q.drives ? L + 40 : 0u);
    EXPECT_EQ(get_u32(OUT + 12), 0x77u) << "the object index is the mixer's";
  }
  // fading in: state 2 once the fade-in completes
  put_u32(L + 152, 1);
  call<void>(BLEND_IN, L, 4);
  call<void>(DUAL_FADE, L, 2);
  EXPECT_EQ(get_u32(L + 152), 1u);
  call<void>(DUAL_FADE, L, 2);
  EXPECT_EQ(get_u32(L + 152), 2u);
  // playing, not looping: the end starts the fade-out of +156
  put_u32(L + 8, 95);
  put_u32(L + 12, 90);
  put_u32(L + 16, 100);
  put_f32(L + 20, 1.0f);
  put_u8(L + 76, 0);
  // 95 + 3 = 98 is still inside the length of 100, so the state stays 2; the next 3 pass the end,
  // hold the frame at 99 and start the fade-out.
  call<void>(DUAL_TIME, L, 3);
  EXPECT_EQ(get_u32(L + 152), 2u);
  call<void>(DUAL_TIME, L, 3);
  EXPECT_EQ(get_u32(L + 8), 99u);
  EXPECT_EQ(get_u32(L + 152), 3u);
  EXPECT_EQ(get_u32(L + 72), 8u);
  EXPECT_EQ(get_u8(L + 77), 1u);
  // Cleared here so that the 1 read at the end can only come from the fade steps below. The first
  // 5 of 8 units must not set it; the second 5 complete the fade.
  put_u8(FAKE_MIX + 28, 0);
  call<void>(DUAL_FADE, L, 5);
  EXPECT_EQ(get_u32(L + 152), 3u);
  EXPECT_EQ(get_u8(FAKE_MIX + 28), 0u);
  call<void>(DUAL_FADE, L, 5);
  EXPECT_EQ(get_u32(L + 152), 0u);
  EXPECT_EQ(get_u8(FAKE_MIX + 28), 1u) << "the drive lists are rebuilt without the layer";
}

}  // namespace layer_steps_test
}  // namespace model_test
