#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace root_motion_test {

constexpr u32 UPDATE = 0x214520, DELTA = 0x21b4c0, POS = 0x21b5c0;
constexpr u32 OUT = 0x5fd800, CURSOR = 0x5fd900;

class RootMotion : public AnimRuntime {
 protected:
  void SetUp() override {
    AnimRuntime::SetUp();
    make();
    anim_set(0, 1, 0, 1);
  }
  void place(u32 layer, s32 prev, s32 frame, f32 measured, u8 boundary) {
    put_u32(layer + 12, u32(prev));
    put_u32(layer + 8, u32(frame));
    put_vec4(layer + 96, {measured, 0, 0, 0});
    put_u8(layer + 83, boundary);
  }
  f32 travel() { return get_f32(INST + 48); }
};

TEST_F(RootMotion, LoopingWrapIsBridged) {
  const u32 a = layer_a(0);
  place(a, 990, 10, 99.0f, 1);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 2.0f) << "(100 - x(990)) + x(10)";
  EXPECT_EQ(get_f32(a + 96), 1.0f);
  // played backwards from 10 to 990: (0 - x(10)) + (x(990) - 100)
  put_f32(INST + 88, -1.0f);
  put_vec4(INST + 48, {0, 0, 0, 0});
  place(a, 10, 990, 1.0f, 1);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), -2.0f);
  // without the boundary flag the plain difference counts
  put_f32(INST + 88, 1.0f);
  put_vec4(INST + 48, {0, 0, 0, 0});
  place(a, 10, 990, 1.0f, 0);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 98.0f);
  // a non-looping animation held at its end gives nothing more
  put_u8(a + 76, 0);
  put_vec4(INST + 48, {0, 0, 0, 0});
  place(a, 999, 999, 100.0f, 1);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 0.0f);
}

TEST_F(RootMotion, CrossFadeWeightsAndSwitches) {
  anim_blend(1, 100, 0, 1, 0, 1);
  const u32 a = layer_a(0), b = layer_b(0);
  struct Case {
    const char* name;
    u8 flags;
    f32 scale, weight;
    bool a_on, b_on;
    f32 travel, a_measured;
  } cases[] = {
      {"weighted", 0, 1.0f, 0.25f, true, true, 1.25f, 1.0f},
      {"incoming only", 0x20, 1.0f, 0.25f, true, true, 2.0f, 0.0f},
      {"incoming only, no fade running", 0x20, 1.0f, 0.25f, true, false, 1.0f, 1.0f},
      {"scaled", 0, 2.0f, 0.25f, true, true, 2.5f, 1.0f},
      {"scale 0 still measures", 0, 0.0f, 0.25f, true, true, 0.0f, 1.0f},
      {"first layer disabled", 0, 1.0f, 0.25f, false, true, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    put_vec4(INST + 48, {0, 0, 0, 0});
    put_u8(INST + 276, k.flags);
    put_f32(INST + 92, k.scale);
    place(a, 0, 10, 0.0f, 0);  // x(10) - 0 = 1
    place(b, 0, 399, 0.0f, 0);  // 2 - 0 = 2
    put_f32(b + 40, k.weight);
    enable(a, k.a_on);
    enable(b, k.b_on);
    call<void>(UPDATE, INST);
    EXPECT_EQ(travel(), k.travel) << k.name;
    EXPECT_EQ(get_f32(a + 96), k.a_measured) << k.name;
  }
  // no primary channel: nothing is measured
  put_u8(INST + 280, 0);
  put_vec4(INST + 48, {0, 0, 0, 0});
  place(a, 0, 10, 0.0f, 0);
  enable(a, 1);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 0.0f);
}

TEST_F(RootMotion, PositionsAndDeltasAlone) {
  const u32 a = layer_a(0);
  put_u8(CURSOR, 1);
  call<void>(POS, OUT, a, 500, CURSOR, 0);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{50, 0, 0, 0}));
  EXPECT_EQ(get_u8(CURSOR), 2u) << "the sampler moved the cursor";
  // only the low 16 bits of the frame are sampled
  put_u8(CURSOR, 1);
  call<void>(POS, OUT, a, 0x10000 + 10, CURSOR, 0);
  EXPECT_EQ(get_f32(OUT), 1.0f);
  // an animation without a bone-0 track has no root position
  put_u32(a + 128, 0);
  put_vec4(OUT, {5, 5, 5, 5});
  call<void>(POS, OUT, a, 500, CURSOR, 0);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{0, 0, 0, 0}));
  call<void>(DELTA, OUT, a, 0);
  EXPECT_EQ(get_f32(OUT), 0.0f);
  // a layer without bone 0 in its set measures with a scratch cursor
  const u32 a1 = layer_a(1);
  anim_set(0, 1, 0, 2);
  put_u32(a1 + 8, 10);
  put_vec4(a1 + 96, {0, 0, 0, 0});
  ASSERT_EQ(get_u32(a1 + 84), 0u);
  const u8 low = get_u8(0);
  call<void>(DELTA, OUT, a1, 0);
  EXPECT_EQ(get_f32(OUT), 1.0f);
  EXPECT_EQ(get_u8(0), low);
}

TEST_F(RootMotion, ALayerTheHeapRefusedMeasuresNothing) {
  anim_blend(1, 100, 0, 1, 0, 1);
  const u32 a = layer_a(0), b = layer_b(0);
  place(a, 0, 10, 0.0f, 0);  // x(10) - 0 = 1
  place(b, 0, 399, 0.0f, 0);  // 2 - 0 = 2
  put_f32(b + 40, 0.25f);
  enable(a, 1);
  enable(b, 1);
  // no second layer: the first alone is measured, at full weight
  put_u32(INST + 288, 0);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 1.0f);
  // no first layer: nothing is measured, and nothing is read at address 0
  put_vec4(INST + 48, {0, 0, 0, 0});
  put_u32(INST + 284, 0);
  call<void>(UPDATE, INST);
  EXPECT_EQ(travel(), 0.0f);
}

}  // namespace root_motion_test
}  // namespace model_test
