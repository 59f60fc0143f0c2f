// Model bounds from the boxes of the animations on enabled layers, their transform on the VU0
// stand-in, and the root position of an animation at a time.
#include "tests/guest/model/pose_fixture.h"

namespace model_test {
namespace model_bounds_test {

using test::Mat4;
using test::Vec4;

constexpr u32 BOUNDS = 0x215ec0, TRANSFORM = 0x216090, ROOT_POS = 0x216190;
constexpr u32 MIN = 0x5e4000, MAX = 0x5e4010, MAT = 0x5e4040, OUT = 0x5e4100, CURSOR = 0x5e4120;
constexpr f32 BIG = 3.4028235e38f;

class ModelBounds : public PoseTest {
 protected:
  // All four layers start disabled, so a test's box comes only from the layers it plays. Entries 0
  // and 1 get boxes and entry 2 stays without one.
  void SetUp() override {
    PoseTest::SetUp();
    built = make();
    for (u32 ch = 0; ch < 2; ++ch)
      for (u32 layer : {layer_a(ch), layer_b(ch)}) {
        ASSERT_NE(layer, 0u);
        enable(layer, 0);
      }
    box(0, {-1, -2, -3}, {1, 2, 3});
    box(1, {-5, 0, 0}, {0, 1, 10});
  }
  void box(u32 e, Vec4 lo, Vec4 hi) {
    const u32 at = built.entries[e];
    // Bit 1 marks the entry as carrying a box; the other bits of the word are kept.
    put_u32(at + 16, get_u32(at + 16) | 2);
    put_vec4(at + 64, lo);
    put_vec4(at + 80, hi);
  }
  // Writes the layer's fields directly, so a test can put an entry on either layer of a channel
  // without starting an animation through the mixer.
  void play(u32 layer, u32 anim) {
    put_u32(layer + 60, RES);
    put_u32(layer + 48, anim);
    put_u32(layer + 52, 0);
    enable(layer, 1);
  }
  u32 bounds() { return call<u32>(BOUNDS, INST, MIN, MAX); }
  Built built;
};

TEST_F(ModelBounds, NoBoxedEntryLeavesTheEmptyBoxAndTheTransformUsesTheReference) {
  play(layer_a(0), 2);  // entry 2 carries no box
  EXPECT_EQ(bounds(), 0u);
  // The empty box is inverted, with its minimum above its maximum, so the first box merged into it
  // would replace both corners.
  EXPECT_EQ(get_vec4(MIN), (Vec4{BIG, BIG, BIG, 0}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{-BIG, -BIG, -BIG, 0}));
  put_vec4(INST + 96, {-1, -1, -1, 0});
  put_vec4(INST + 112, {1, 2, 3, 0});
  put_mat4(MAT, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}}});
  // With no boxed animation the reference box at +96 and +112 is used. It is copied to the
  // instance's +0 and +16 untransformed, and the outputs get the transformed one: x runs from -1 *
  // 2 + 10 = 8 to 1 * 2 + 10 = 12.
  call<void>(TRANSFORM, INST, MAT, MIN, MAX);
  EXPECT_EQ(get_vec4(INST + 0), (Vec4{-1, -1, -1, 0}));
  EXPECT_EQ(get_vec4(INST + 16), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(MIN), (Vec4{8, -2, -2, 0}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{12, 4, 6, 0}));
  // The transform runs without a published pose table.
  expect_program1_sent(0);
  // Held already: no second transfer.
  call<void>(TRANSFORM, INST, MAT, MIN, MAX);
  // The count covers both calls, so 1 means that the second sent nothing.
  EXPECT_EQ(g_vif0_sends.size(), 1u);
  EXPECT_EQ(get_vec4(MAX), (Vec4{12, 4, 6, 0}));
}

// The model object's bounds step transforms its instance's box by the matrix it is given.
TEST_F(ModelBounds, TheModelObjectsStepTransformsItsInstancesBox) {
  play(layer_a(0), 0);  // entry 0's box: (-1, -2, -3) to (1, 2, 3)
  put_u32(OWNER + guest::MO_INSTANCE, INST);
  put_mat4(MAT, {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}}});
  call<void>(0x234640, OWNER, MAT, MIN, MAX);
  EXPECT_EQ(get_vec4(INST + 0), (Vec4{-1, -2, -3, 0}));
  EXPECT_EQ(get_vec4(INST + 16), (Vec4{1, 2, 3, 0}));
  // The animation's own box is used here, not the reference: y from -2 to 2 doubles to -4 to 4.
  EXPECT_EQ(get_vec4(MIN), (Vec4{8, -4, -6, 0}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{12, 4, 6, 0}));
  expect_program1_sent(0);
}

// A single box is kept exact, while merging two widens the result by 1 on each side. Entries 0 and
// 1 join to (-5, -2, -3) and (1, 2, 10), which become (-6, -3, -4) and (2, 3, 11). The same entry
// on two first layers counts once, but on a first and a second layer it counts twice and brings
// the margin.
TEST_F(ModelBounds, MergingCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<u32, u32>> plays;  // (channel * 2 + layer, entry)
    u32 result;
    Vec4 lo, hi;
  } cases[] = {
      {"one boxed layer: exact", {{0, 0}}, 1, {-1, -2, -3, 0}, {1, 2, 3, 0}},
      {"first layers of two channels, one entry: once", {{0, 0}, {2, 0}}, 1, {-1, -2, -3, 0}, {1, 2, 3, 0}},
      {"first and second layer, one entry: twice, margin", {{0, 0}, {3, 0}}, 1, {-2, -3, -4, 0}, {2, 3, 4, 0}},
      {"two entries: union with margin", {{0, 0}, {2, 1}}, 1, {-6, -3, -4, 0}, {2, 3, 11, 0}},
  };
  for (const Case& k : cases) {
    // Layers enabled by the previous case would otherwise add their boxes to this one.
    for (u32 ch = 0; ch < 2; ++ch)
      for (u32 layer : {layer_a(ch), layer_b(ch)}) enable(layer, 0);
    // An even number is a first layer and an odd one a second: 3 is channel 1's second layer.
    for (auto [which, entry] : k.plays)
      play(which % 2 == 0 ? layer_a(which / 2) : layer_b(which / 2), entry);
    EXPECT_EQ(bounds(), k.result) << k.name;
    EXPECT_EQ(get_vec4(MIN), k.lo) << k.name;
    EXPECT_EQ(get_vec4(MAX), k.hi) << k.name;
  }
}

TEST_F(ModelBounds, DisabledLayerContributesNothing) {
  play(layer_a(0), 0);
  enable(layer_a(0), 0);
  play(layer_a(1), 1);
  // Entry 1's box comes back without a margin; had the disabled layer counted, the minimum would
  // be (-6, -3, -4).
  EXPECT_EQ(bounds(), 1u);
  EXPECT_EQ(get_vec4(MIN), (Vec4{-5, 0, 0, 0}));
  EXPECT_EQ(get_vec4(MAX), (Vec4{0, 1, 10, 0}));
}

class RootPosition : public ModelTest {};

// A key holds its time and then x, y and z, with 128 standing for 1.0. Time 50 lies halfway
// between the keys at 0 and 100, so x is (128 + 256) / 2 = 192, or 1.5.
TEST_F(RootPosition, SamplesBoneZeroPositionKeys) {
  Desc s;
  Entry e;
  e.length = 200;
  e.tracks = {Track{{{0, 0, 0, 0}}, {{0, 128, -256, 64}, {100, 256, 0, 0}}}};
  Entry bare;
  bare.tracks = {std::nullopt, Track{{{0, 0, 0, 0}}, {}}};
  s.entries = {e, bare};
  s.bones = 2;
  plant(s);
  call<void>(0x207e80, RES, 0u);
  put_u32(reg_u32(ctx, R_SP), 0);  // reverse flag in the argument area
  const struct {
    u32 entry, time;
    Vec4 want;
  } cases[] = {{0, 0, {1, -2, 0.5f}}, {0, 50, {1.5f, -1, 0.25f}}, {1, 10, {0, 0, 0, 0}}};
  for (const auto& k : cases) {
    // The cursor and the output are reset for each case, so nothing left by the previous sample
    // can pass for a result.
    put_u8(CURSOR, 1);
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(ROOT_POS, OUT, 0u, RES, k.entry, 0u, k.time, 0u, CURSOR);
    const Vec4 got = get_vec4(OUT);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(got[l], k.want[l]) << k.entry << " " << k.time;
    if (k.entry == 1) {
      EXPECT_EQ(got[3], 0.0f);  // no bone 0 track: the zero quadword
    }
  }
}

}  // namespace model_bounds_test
}  // namespace model_test
