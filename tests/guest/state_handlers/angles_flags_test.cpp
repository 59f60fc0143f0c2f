// Angle wrap, arctangent, bearing and heading functions; the per-state flag bits.
#include <cmath>

#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace angles_flags_test {

constexpr u32 WRAP = 0x129390, ATAN = 0x129410, ATAN_2 = 0x12a1e0, WRAP_2 = 0x12a3c0;
constexpr u32 BEARING = 0x12a710, HEADING_SYNC = 0x12a440;
constexpr u32 FLAG_TEST = 0x1295f0, FLAG_SET = 0x129640, FLAG_CLEAR = 0x129680;
constexpr u32 FLAGS_RESET = 0x1296d0;
constexpr u32 ANGLE = 0x5d0000;
constexpr f32 PI = 3.1415927f, TWO_PI = 6.2831855f;

using Angles = StateHandlerTest;

TEST_F(Angles, WrapTakesOneStepEachWay) {
  const struct {
    f32 in, out;
  } cases[] = {
      {3.5f, 3.5f - TWO_PI}, {-3.5f, -3.5f + TWO_PI}, {PI, PI}, {-PI, PI},
      {10.0f, 10.0f - TWO_PI}, {0.25f, 0.25f},
  };
  for (u32 entry : {WRAP, WRAP_2})
    for (const auto& k : cases) {
      put_f32(ANGLE, k.in);
      if (entry == WRAP) call<void>(entry, 0x12345678u, ANGLE);
      else call<void>(entry, ANGLE);
      EXPECT_TRUE(same_bits(get_f32(ANGLE), k.out)) << std::hex << entry << " " << k.in;
    }
}

TEST_F(Angles, ArctangentOfTheAxes) {
  // The angle of (v, -u): heading 0 faces +y, positive angles turn towards -x.
  const struct {
    f32 u, v, out;
  } cases[] = {
      {0, 1, 0}, {-1, 0, PI / 2}, {1, 0, -PI / 2}, {0, -1, PI}, {0, 0, 0}, {-0.0f, -1, PI},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(same_bits(call<f32>(ATAN, 0u, k.u, k.v), k.out)) << k.u << " " << k.v;
    EXPECT_TRUE(same_bits(call<f32>(ATAN_2, k.u, k.v), k.out)) << k.u << " " << k.v;
  }
}

TEST_F(Angles, ArctangentStaysWithinThePolynomialBoundAndBothCopiesAgree) {
  for (int i = 0; i < 720; ++i) {
    const double a = -3.14159 + i * (6.28318 / 720);
    const f32 u = f32(-std::sin(a) * 3.0), v = f32(std::cos(a) * 3.0);
    const f32 r1 = call<f32>(ATAN, 0u, u, v), r2 = call<f32>(ATAN_2, u, v);
    ASSERT_TRUE(same_bits(r1, r2)) << i;
    double err = std::fabs(double(r1) - std::atan2(double(-u), double(v)));
    if (err > 3.14) err = std::fabs(err - 6.283185307179586);
    EXPECT_LT(err, 1.2e-5) << i;
  }
}

TEST_F(Angles, BearingOfAPointFromTheHeading) {
  const Obj o = large_object(0);
  set_model_position(o, {5, 5, 0, 1});
  const struct {
    test::Vec4 point;
    f32 heading, bearing;
  } cases[] = {
      {{5, 9, 3, 1}, 0, 0},            // straight ahead
      {{1, 5, 0, 1}, 0, PI / 2},       // at -x
      {{5, 9, 0, 1}, PI / 2, -PI / 2}, // ahead of a heading that faces -x
      {{5, 1, 0, 1}, -PI / 2, -PI / 2},
  };
  for (const auto& k : cases) {
    put_vec4(ANGLE, k.point);
    put_f32(o.o + LOBJ_HEADING, k.heading);
    EXPECT_NEAR(call<f32>(BEARING, o.o, ANGLE), k.bearing, 1e-5f);
  }
}

TEST_F(Angles, HeadingFollowsTheInputOrTheReference) {
  const Obj o = large_object(0), ref = large_object(1);
  put_f32(o.o + LOBJ_HEADING, 0.5f);  // the model's heading record is the object itself
  // No input, no reference: the model's heading.
  EXPECT_EQ(call<f32>(HEADING_SYNC, o.o, 1.0f, 2.0f, 0.0f), 0.5f);
  EXPECT_EQ(count(op(108)), 0u);
  // No input with a reference: the stored relative heading on the reference's, wrapped.
  put_u32(o.o + LOBJ_REFERENCE, ref.o);
  put_f32(ref.o + LOBJ_HEADING, 3.0f);
  put_f32(o.o + LOBJ_REL_HEADING, 1.0f);
  EXPECT_TRUE(same_bits(call<f32>(HEADING_SYNC, o.o, 0.0f, 0.0f, 0.005f), 4.0f - TWO_PI));
  // Input: the object's operation +108 with the vector, wrapped, and stored relative.
  input_heading = 4.0f;
  const f32 h = call<f32>(HEADING_SYNC, o.o, 1.0f, 2.0f, 0.5f);
  EXPECT_TRUE(same_bits(h, 4.0f - TWO_PI));
  const Call c = last(op(108));
  EXPECT_EQ(c.a[0], o.o);
  EXPECT_EQ(c.f[0], 1.0f);
  EXPECT_EQ(c.f[1], 2.0f);
  EXPECT_EQ(c.f[2], 0.5f);
  EXPECT_TRUE(same_bits(get_f32(o.o + LOBJ_REL_HEADING), h - 3.0f));
}

// An object the heap gave no model object keeps its own heading, not one read from address 0 up
// (where a model's owner word would name a record heading 2.5).
TEST_F(Angles, HeadingSyncWithoutAModelObjectIsTheObjectsOwn) {
  constexpr u32 RECORD = 0x5d1000;
  const Obj o = large_object(0);
  put_u32(o.o + LOBJ_MODEL, 0);
  put_f32(o.o + LOBJ_HEADING, 0.5f);
  put_u32(MODEL_HEADING_RECORD, RECORD);
  put_f32(RECORD + LOBJ_HEADING, 2.5f);
  EXPECT_EQ(call<f32>(HEADING_SYNC, o.o, 1.0f, 2.0f, 0.0f), 0.5f);
}

// The runner's current state has position 2 of an array of three entries (its definition's
// three states).
class StateFlags : public StateHandlerTest {
 protected:
  static constexpr u32 RUNNER = 0x5c0000, STATE = 0x5c0100, ENTRIES = 0x5c0200, ENTRY = 0x5c0300;
  static constexpr u32 DEFINITION = 0x5c0500;
  void SetUp() override {
    StateHandlerTest::SetUp();
    put_u32(RUNNER + RUNNER_DEF, DEFINITION);
    put_u32(DEFINITION + DEF_STATE_COUNT, 3);
    put_u32(RUNNER + RUNNER_CURRENT, STATE);
    put_u32(RUNNER + RUNNER_ENTRIES, ENTRIES);
    put_u32(STATE + STATE_POSITION, 2);
    put_words(ENTRIES, {0x5c0400, 0x5c0400, ENTRY});
  }
  u32 flags() { return get_u32(ENTRY + ENTRY_FLAGS); }
  void with_bit(u32 entry, s64 bit) {
    reg_set_u32(ctx, R_A0, 0xdead);
    reg_set_u32(ctx, R_A1, RUNNER);
    ctx.gpr[R_A2].d[0] = u64(bit);
    ps2_call(ctx, entry);
  }
};

TEST_F(StateFlags, SetTestClearAndReset) {
  for (s64 bit : {0, 5, 31}) {
    with_bit(FLAG_TEST, bit);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0u);
    with_bit(FLAG_SET, bit);
    with_bit(FLAG_SET, bit);  // setting again stores the same word
    EXPECT_EQ(flags(), 1u << bit);
    with_bit(FLAG_TEST, bit);
    EXPECT_EQ(reg_u32(ctx, R_V0), 1u);
    with_bit(FLAG_CLEAR, bit);
    EXPECT_EQ(flags(), 0u);
  }
  put_u32(ENTRY + ENTRY_FLAGS, 0xffffffff);
  call<void>(FLAGS_RESET, 0u, RUNNER);
  EXPECT_EQ(flags(), 0u);
  EXPECT_EQ(get_u32(0x5c0400 + ENTRY_FLAGS), 0u);  // only the current state's entry
}

TEST_F(StateFlags, BitNumbersOutsideTheWordNameNoBit) {
  put_u32(ENTRY + ENTRY_FLAGS, 0xffffffff);
  for (s64 bit : {s64(32), s64(33), s64(64), s64(-1), s64(s32(0x80000000))}) {
    with_bit(FLAG_TEST, bit);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0u) << bit;
    with_bit(FLAG_CLEAR, bit);
    EXPECT_EQ(flags(), 0xffffffffu) << bit;
  }
  put_u32(ENTRY + ENTRY_FLAGS, 0);
  with_bit(FLAG_SET, 40);
  EXPECT_EQ(flags(), 0u);
}

}  // namespace angles_flags_test
}  // namespace sh_test
