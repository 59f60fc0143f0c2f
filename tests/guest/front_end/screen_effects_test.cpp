// The screen tint pass as it reaches the GIF, and the object shake task stepping a game object.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/front_end/screen_effects.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/support/low_memory.h"

namespace front_end_test {
namespace screen_effects_test {

using namespace guest;

constexpr u32 TINT_DRAW = 0x292c50, TINT_INIT = 0x293060, TINT_COLOUR = 0x293090,
              TINT_ENABLE_AT = 0x2930b0, TINT_PASS = 0x2930c0, SHAKE_INIT = 0x2937d0,
              SHAKE_STEP = 0x2938b0;
constexpr u32 RANDOM_SEED = 0x3991bc;
constexpr u32 NODE = 0x450000, OBJECT = 0x451000, OBJECT_VT = 0x452000, SET_MATRIX = 0x5f3000;

class Tint : public draw2d_test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    begin(render_test::VIF1);
  }
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
};

TEST_F(Tint, SettingsAndStrips) {
  call<void>(TINT_INIT);
  EXPECT_EQ((std::vector<u32>{get_u32(TINT_RED), get_u32(TINT_GREEN), get_u32(TINT_BLUE), get_u8(TINT_ENABLE)}),
            (std::vector<u32>{128, 128, 128, 0}));
  call<void>(TINT_COLOUR, 300u, 0x1ffu, 7u);
  EXPECT_EQ((std::vector<u32>{get_u32(TINT_RED), get_u32(TINT_GREEN), get_u32(TINT_BLUE)}),
            (std::vector<u32>{44, 255, 7}));
  sent();
  call<void>(TINT_PASS);  // not enabled: nothing
  EXPECT_TRUE(sent().empty());

  struct Case {
    f32 width;
    u32 strips;
  };
  size_t tint_only = 0;
  for (const Case& k : {Case{650.0f, 20}, Case{31.0f, 0}, Case{1e6f, 254}, Case{640.0f, 20}}) {
    put_f32(DISP_WIDTH_F, k.width);
    put_f32(DISP_HEIGHT_F, 448.0f);
    call<void>(TINT_DRAW);
    const auto w = sent();
    tint_only = w.size();
    ASSERT_FALSE(values_of(w, 0x01).empty());
    EXPECT_EQ(values_of(w, 0x01).back(), draw2d_test::rgbaq(0x8007ff2c));
    const std::vector<u64> tops = values_of(w, 0x0d), bottoms = values_of(w, 0x05);
    ASSERT_EQ(tops.size(), k.strips) << k.width;
    ASSERT_EQ(bottoms.size(), k.strips);
    for (u32 i = 0; i < k.strips; ++i) {
      EXPECT_EQ(tops[i], draw2d_test::xyz(32 * i * 16 & 0xffff, 0, 0));  // 16-bit fields
      EXPECT_EQ(bottoms[i], draw2d_test::xyz((32 * i + 32) * 16 & 0xffff, 448 * 16, 0));
    }
  }

  // Enabled: the back surface pass, then the strips.
  put_f32(DISP_WIDTH_F, 640.0f);
  call<void>(TINT_ENABLE_AT, 0x101u);
  EXPECT_EQ(get_u8(TINT_ENABLE), 1);
  call<void>(TINT_PASS);
  const auto w = sent();
  EXPECT_EQ(values_of(w, 0x0d).back(), draw2d_test::xyz(19 * 32 * 16, 0, 0));
  EXPECT_GT(w.size(), tint_only);  // the surface pass drew first
}

class Shake : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(OBJECT + GOBJ_VTABLE, OBJECT_VT);
    put_u32(OBJECT + GOBJ_XFORM_HELPER, 0);
    put_u32(OBJECT_VT + GOBJ_SLOT_SET_MATRIX, SET_MATRIX);
    // The object's set-matrix keeps the matrix (its translation is what the task reads back).
    on_call(SET_MATRIX, [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      for (u32 i = 0; i < 64; i += 4) put_u32(OBJECT + GOBJ_MATRIX + i, get_u32(m + i));
      for (u32 i = 0; i < 12; i += 4) put_u32(OBJECT + GOBJ_POSITION + i, get_u32(m + 48 + i));
      ++moves;
    });
    for (u32 i = 0; i < 3; ++i) put_f32(OBJECT + GOBJ_POSITION + 4 * i, base[i]);
    put_u32(RANDOM_SEED, 12345);
  }
  f32 pos(u32 i) { return get_f32(OBJECT + GOBJ_POSITION + 4 * i); }
  const f32 base[3] = {10.0f, -4.0f, 2.5f};
  u32 moves = 0;
};

TEST_F(Shake, InitClampsTheAmplitudeAndMarksTheNodeInUse) {
  struct Case {
    f32 given, stored;
  };
  for (const Case& k : {Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.4f, 0.4f}}) {
    put_u32(NODE, 0xabcd1234);
    put_u32(NODE + 44, 0x55);
    for (u32 o : {4u, 8u, 12u, 20u}) put_u32(NODE + o, 0x77);
    EXPECT_EQ(call<u32>(SHAKE_INIT, NODE, OBJECT, 0.5f, k.given), NODE);
    EXPECT_EQ(get_f32(NODE + SHK_AMPLITUDE), k.stored);
    EXPECT_EQ(get_u32(NODE), 0xabce0000u);
    EXPECT_EQ((std::vector<u32>{get_u32(NODE + 4), get_u32(NODE + 8), get_u32(NODE + 12), get_u32(NODE + 16)}),
              (std::vector<u32>{0, 0, OBJECT, SHAKE_TASK_VT}));
    EXPECT_EQ(get_f32(NODE + SHK_ELAPSED), 0.0f);
    EXPECT_EQ(get_f32(NODE + SHK_DURATION), 0.5f);
    EXPECT_EQ(get_u32(NODE + SHK_APPLIED + 12), 0x55u);  // the unwritten word, copied
  }
}

TEST_F(Shake, MovesAroundTheRestingPlaceUntilTheDuration) {
  call<u32>(SHAKE_INIT, NODE, OBJECT, 0.25f, 0.8f);
  const u32 seed = get_u32(RANDOM_SEED);
  std::vector<std::array<f32, 3>> seen;
  for (int step = 0; step < 2; ++step) {
    call<void>(SHAKE_STEP, NODE, 0.1f);
    seen.push_back({pos(0), pos(1), pos(2)});
    EXPECT_EQ(get_u8(NODE + 2) & 1, 0);
  }
  call<void>(SHAKE_STEP, NODE, 0.1f);  // elapsed 0.3: done, left where it was
  EXPECT_EQ(get_u8(NODE + 2) & 1, 1);
  EXPECT_EQ(get_f32(NODE + SHK_ELAPSED), 0.0f);
  EXPECT_EQ(moves, 2u);
  EXPECT_EQ(pos(0), seen[1][0]);

  // Three draws of the shared generator per move, x first, each from the resting place.
  put_u32(RANDOM_SEED, seed);
  for (int step = 0; step < 2; ++step)
    for (u32 i = 0; i < 3; ++i) {
      const f32 offset = (math_random_float(ctx) - 0.5f) * 2.0f * 0.25f * 0.8f;
      EXPECT_EQ(seen[step][i], base[i] + offset) << step << " " << i;
      EXPECT_LT(std::abs(offset), 0.2f + 1e-6f);
    }
}

TEST_F(Shake, NoDurationAndNoAmplitude) {
  call<u32>(SHAKE_INIT, NODE, OBJECT, 0.0f, 1.0f);
  call<void>(SHAKE_STEP, NODE, 0.016f);
  EXPECT_EQ(get_u8(NODE + 2) & 1, 1);
  EXPECT_EQ(moves, 0u);
  call<u32>(SHAKE_INIT, NODE, OBJECT, 1.0f, -1.0f);
  call<void>(SHAKE_STEP, NODE, 0.016f);
  call<void>(SHAKE_STEP, NODE, 0.016f);
  EXPECT_EQ(moves, 2u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(pos(i), base[i]);
}

// Steps of no time (0, or a negative or NaN time, which counts as none) shake around the
// resting place, never around the place the last step shook the owner to: after any run of
// them and a step of 0.1, the owner is within a quarter of the amplitude of where it rested.
TEST_F(Shake, StepsOfNoTimeKeepTheRestingPlace) {
  constexpr f32 AMPLITUDE = 1.0f, BOUND = 0.25f * AMPLITUDE;
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const std::vector<std::vector<f32>> runs = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f},
      {-0.1f, nan, 0.0f, -1e30f, nan, 0.0f, 0.1f},
      {0.1f, 0.0f, 0.0f, nan, -0.5f, 0.1f},
  };
  for (const auto& run : runs) {
    for (u32 i = 0; i < 3; ++i) put_f32(OBJECT + GOBJ_POSITION + 4 * i, base[i]);
    call<u32>(SHAKE_INIT, NODE, OBJECT, 10.0f, AMPLITUDE);
    f32 elapsed = 0.0f;
    for (f32 dt : run) {
      call<void>(SHAKE_STEP, NODE, dt);
      if (dt > 0.0f) elapsed += dt;
      EXPECT_EQ(get_f32(NODE + SHK_ELAPSED), elapsed) << dt;
      EXPECT_EQ(get_u8(NODE + 2) & 1, 0);
      for (u32 i = 0; i < 3; ++i) {
        ASSERT_LE(std::abs(pos(i) - base[i]), BOUND + 1e-6f) << "dt " << dt << " axis " << i;
        // What the task takes for the resting place is the owner's: the position less the offset.
        EXPECT_NEAR(pos(i) - get_f32(NODE + SHK_APPLIED + 4 * i), base[i], 1e-5f);
      }
    }
  }
}

// A task whose owner word is 0 reads nothing at address 0 and calls nothing there: it asks the
// pool to remove it (one line).
TEST_F(Shake, ATaskWithoutAnOwnerRemovesItself) {
  call<u32>(SHAKE_INIT, NODE, 0u, 1.0f, 1.0f);
  const u32 seed = get_u32(RANDOM_SEED);
  testing::internal::CaptureStderr();
  test::low_page_plant();
  call<void>(SHAKE_STEP, NODE, 0.1f);
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u8(NODE + 2) & 1, 1);
  EXPECT_EQ(moves, 0u);
  EXPECT_EQ(get_u32(RANDOM_SEED), seed) << "no offset drawn";
  EXPECT_NE(said.find("[task] shake task"), std::string::npos) << said;
}

}  // namespace screen_effects_test
}  // namespace front_end_test
