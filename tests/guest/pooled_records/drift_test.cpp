/*
 * Runs the drift code at its guest addresses and reads the results back from guest memory. SetUp
 * calls INIT for each test, so the direction, the point and the grid start from a known state.
 * SET_DIRECTION and SET_VARIATION then feed UPDATE, which moves the current direction towards a
 * target and, when their active bytes are set, also steps the point and the grid. The last test
 * calls the grid and point routines directly, so one pass can be checked without the update around
 * it.
 */
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/sound/sound_fixture.h"  // the random-draw helpers
#include "tests/support/guest_fixture.h"

namespace pooled_records_test {
namespace drift_test {

using namespace guest;

constexpr u32 INIT = 0x23f0f0, UPDATE = 0x23f180, SET_DIRECTION = 0x23f330;
constexpr u32 SET_VARIATION = 0x23f3f0, POINT_INIT = 0x23f420, POINT_STEP = 0x23f4a0;
constexpr u32 GRID_INIT = 0x23f4c0, GRID_STEP = 0x23f530;
constexpr u32 SEED2 = 0x399918, CELLS = 0x1f30000;

class Drift : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Both values are planted before INIT runs, so InitAndDirection can tell a field that was
    // written from memory that merely happened to hold the right value.
    put_f32(DRIFT_POINT + 84, 1.0f);
    put_u32(DRIFT_GRID + DGR_CELLS, 0x1234);
    call<void>(INIT);
  }
  // The fourth component is forced to 0, so a whole-vector comparison ignores the stored w. A
  // position written with w = 1 is still compared against 0.
  test::Vec4 xyz(u32 a) { return {get_f32(a), get_f32(a + 4), get_f32(a + 8), 0}; }
  // A grid of nx x ny x nz cells with values, rates 0.5 and divisors 1.
  void grid(s32 nx, s32 ny, s32 nz, std::initializer_list<f32> values) {
    put_words(DRIFT_GRID + DGR_COUNTS, {u32(nx), u32(ny), u32(nz)});
    put_u32(DRIFT_GRID + DGR_CELLS, CELLS);
    u32 i = 0;
    for (f32 v : values) {
      const u32 cell = CELLS + DCELL_BYTES * i++;
      put_words(cell, {0, 0xffffffffu});
      put_f32(cell + DCELL_VALUE, v), put_f32(cell + DCELL_RATE, 0.5f);
      put_f32(cell + DCELL_DIVISOR, 1.0f);
    }
  }
  f32 value(u32 i) { return get_f32(CELLS + DCELL_BYTES * i + DCELL_VALUE); }
};

TEST_F(Drift, InitAndDirection) {
  EXPECT_EQ(get_f32(DRIFT_POINT + 84), 12.0f);
  EXPECT_EQ(get_f32(DRIFT_POINT + 88), -500.0f);
  EXPECT_EQ(get_u32(DRIFT_GRID + DGR_CELLS), 0u);
  // A negative strength is stored as 0 yet the drift stays enabled. The base is normalised, (0, 3,
  // 4) / 5 = (0, 0.6, 0.8), while the current direction takes the vector as given.
  call<void>(SET_DIRECTION, -1.0f, 0.0f, 3.0f, 4.0f);
  EXPECT_EQ(get_f32(DRIFT_STRENGTH), 0.0f);
  EXPECT_EQ(get_u8(DRIFT_ENABLED), 1u);
  EXPECT_NEAR(get_f32(DRIFT_BASE + 4), 0.6f, 1e-6f);
  EXPECT_NEAR(get_f32(DRIFT_BASE + 8), 0.8f, 1e-6f);
  EXPECT_EQ(xyz(DRIFT_CURRENT), (test::Vec4{0, 3, 4, 0}));
  // A zero vector has no direction to normalise: it disables the drift and stores strength 0,
  // although 2 was passed.
  call<void>(SET_DIRECTION, 2.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(get_f32(DRIFT_STRENGTH), 0.0f);
  EXPECT_EQ(get_u8(DRIFT_ENABLED), 0u);
  EXPECT_EQ(xyz(DRIFT_CURRENT), (test::Vec4{0, 0, 0, 0}));
  call<void>(SET_DIRECTION, 2.0f, 0.0f, 0.0f, 5.0f);
  EXPECT_EQ(get_f32(DRIFT_STRENGTH), 2.0f);
}

// Period 2 at 0.5 s frames: the current direction blends to the (still zero) target, the fifth
// frame draws a new one without moving, the sixth moves a quarter of the way.
TEST_F(Drift, TheCurrentDirectionWandersTowardsANewTargetEveryPeriod) {
  call<void>(SET_DIRECTION, 1.0f, 0.0f, 3.0f, 4.0f);
  call<void>(SET_VARIATION, 2.0f, 0.0f, 0.0f, 0.0f);
  // Each frame scales y by 1 - timer / 2: 3 x 0.75 = 2.25, x 0.5 = 1.125, x 0.25 = 0.28125, then 0
  // at the full period. The sixth value is a quarter of the new target, 0.25 x 0.6 = 0.15.
  const f32 y[] = {2.25f, 1.125f, 0.28125f, 0.0f, 0.0f, 0.15f};
  for (f32 want : y) {
    call<void>(UPDATE, 0.5f);
    EXPECT_NEAR(get_f32(DRIFT_CURRENT + 4), want, 1e-6f);
  }
  EXPECT_NEAR(get_f32(DRIFT_TARGET + 8), 0.8f, 1e-6f) << "zero variation: the base";
  EXPECT_EQ(get_f32(DRIFT_TIMER), 0.5f);
  // The third draw scales the x variation.
  call<void>(SET_DIRECTION, 1.0f, 0.0f, 0.0f, 1.0f);
  // The period of 0.25 s is shorter than the 0.5 s step, so a single update draws a new target. A
  // draw of 0.75 with variation 2 puts x at 2 x (2 x 0.75 - 1) = 1, and the base (0, 0, 1) becomes
  // (1, 0, 1), normalised to 0.7071 in x and z.
  call<void>(SET_VARIATION, 0.25f, 2.0f, 0.0f, 0.0f);
  put_u32(SEED2, sound_test::seed_giving(0.75, 2));
  call<void>(UPDATE, 0.5f);
  EXPECT_NEAR(get_f32(DRIFT_TARGET), 0.70710677f, 1e-6f);
  EXPECT_NEAR(get_f32(DRIFT_TARGET + 8), 0.70710677f, 1e-6f);
  EXPECT_EQ(get_f32(DRIFT_TARGET + 4), 0.0f);
}

TEST_F(Drift, PointAndGridStepOnlyWhileActive) {
  put_vec4(DRIFT_POINT + DPT_POSITION, {1, 2, 3, 1});
  put_vec4(DRIFT_POINT + DPT_VELOCITY, {2, -4, 8, 0});
  grid(2, 1, 1, {10, 0});
  call<void>(UPDATE, 0.5f);
  EXPECT_EQ(xyz(DRIFT_POINT + DPT_POSITION), (test::Vec4{1, 2, 3, 0}));
  EXPECT_EQ(value(0), 10.0f);
  EXPECT_EQ(get_u32(DRIFT_GRID + DGR_GENERATION), 0u);
  // The same update now moves both. Half a second at (2, -4, 8) adds (1, -2, 4) to the position,
  // and the generation counts this pass but not the inactive one before it.
  put_u8(DRIFT_POINT + DPT_ACTIVE, 1), put_u8(DRIFT_GRID + DGR_ACTIVE, 1);
  call<void>(UPDATE, 0.5f);
  EXPECT_EQ(xyz(DRIFT_POINT + DPT_POSITION), (test::Vec4{2, 0, 7, 0}));
  EXPECT_EQ(value(0), 0.0f) << "exchanged from both sides";
  EXPECT_EQ(value(1), 10.0f);
  EXPECT_EQ(get_u32(DRIFT_GRID + DGR_GENERATION), 1u);
}

TEST_F(Drift, GridExchangesWithOpenNeighboursWithinTheShareLimits) {
  // Flows are worked out from a snapshot taken before the pass, not from values already changed.
  // With {10, 0} and rate 0.5, visiting cell 0 moves 5 across, and visiting cell 1 sees the same
  // difference and moves 5 more, giving {0, 10}. Closing one of the two cells removes one of these
  // visits' exchanges, which leaves {5, 5}. With divisor 4 each visit is held to 10 / 4 = 2.5, so
  // the two together move 5.
  struct Case {
    s32 nx, ny, nz;
    std::vector<f32> values;
    std::vector<u32> closed;
    f32 divisor0;
    std::vector<f32> after;
  } cases[] = {
      {2, 1, 1, {10, 0}, {}, 1, {0, 10}},
      {2, 1, 1, {10, 0}, {1}, 1, {5, 5}},        // a closed cell is no neighbour, yet gives when visited
      {1, 2, 1, {4, 8}, {}, 1, {8, 4}},          // along y
      {1, 1, 2, {4, 8}, {0}, 1, {6, 6}},         // the visited cell's own closed byte is not read
      {3, 1, 1, {9, 0, 0}, {}, 1, {0, 9, 0}},    // a row of three
      {2, 1, 1, {10, 0}, {}, 4, {5, 5}},         // at most a quarter of the snapshot leaves
  };
  for (const Case& k : cases) {
    // Only the counts and the cell pointer are set here. The cells are written below because the
    // first one needs its own divisor, and they are rewritten for each case since all cases share
    // the memory at CELLS.
    grid(k.nx, k.ny, k.nz, {});
    for (size_t i = 0; i < k.values.size(); ++i) {
      const u32 cell = CELLS + DCELL_BYTES * u32(i);
      put_words(cell, {0, 0xffffffffu});
      put_f32(cell + DCELL_VALUE, k.values[i]), put_f32(cell + DCELL_RATE, 0.5f);
      put_f32(cell + DCELL_DIVISOR, i == 0 ? k.divisor0 : 1.0f);
    }
    for (u32 i : k.closed) put_u8(CELLS + DCELL_BYTES * i + DCELL_CLOSED, 1);
    // The time step is 0 and values still move: the exchange is a fixed amount per pass, not a
    // rate per second.
    call<void>(GRID_STEP, DRIFT_GRID, 0.0f);
    for (size_t i = 0; i < k.after.size(); ++i) EXPECT_EQ(value(u32(i)), k.after[i]) << k.nx << k.ny << k.nz << " cell " << i;
  }
  put_u32(DRIFT_GRID + DGR_CELLS, 0);
  const u32 g = get_u32(DRIFT_GRID + DGR_GENERATION);
  call<void>(GRID_STEP, DRIFT_GRID, 0.0f);
  EXPECT_EQ(get_u32(DRIFT_GRID + DGR_GENERATION), g) << "no cells: no pass";
  call<void>(POINT_INIT, DRIFT_POINT);
  call<void>(GRID_INIT, DRIFT_GRID);
  EXPECT_EQ(get_u32(DRIFT_GRID + DGR_GENERATION), 0u);
  // A full second leaves the position at zero, so the velocity has to be zero as well.
  call<void>(POINT_STEP, DRIFT_POINT, 1.0f);
  EXPECT_EQ(xyz(DRIFT_POINT + DPT_POSITION), (test::Vec4{0, 0, 0, 0}));
}

}  // namespace drift_test
}  // namespace pooled_records_test
