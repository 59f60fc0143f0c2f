// The light table: allocation and freeing through the two lists, fades and flicker in the
// per-frame update, the setters, the global records and the nearest-light sets.
#include "guest/math/math.h"
#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace lights_test {

using namespace guest;

// Calls the guest light routines by address and checks the words they leave in guest memory. SetUp
// initialises the table before each test, so allocation starts with index 0. A test writes a
// definition at DEF and passes it to ALLOC, which returns an index; RELEASE, FREE and the setters
// take that index, while the checks read the entry at the address entry() gives for it. Fades and
// flicker advance through UPDATE, whose argument is the time step.
constexpr u32 INIT = 0x1ec960, ALLOC = 0x1ecb70, RELEASE = 0x1ecc40, FREE = 0x1ecca0,
              UPDATE = 0x1ecd60, SET_COLOR = 0x1ecfe0, SET_RADIUS = 0x1ed080,
              SET_POSITION = 0x1ed170, ENTRY = 0x1ed150, COPY = 0x1edfc0, SET_INIT = 0x1ed200,
              ADD_NEAREST = 0x1ed250;
constexpr u32 DEF = DATA;
// Kinds 0..6: 0 steady, 1 flickering, anything else none (ranked by case address).
constexpr u32 STEADY_CASE = 0x1ece00, FLICKER_CASE = 0x1ece80, NONE_CASE = 0x1ecf00;

class Lights : public RenderListsTest {
 protected:
  void SetUp() override {
    RenderListsTest::SetUp();
    put_words(LIGHT_KIND_TABLE, {STEADY_CASE, FLICKER_CASE, NONE_CASE, NONE_CASE, STEADY_CASE,
                                 NONE_CASE, NONE_CASE});
    call<void>(INIT);
  }
  // Rewrites the one definition at DEF and returns its address, ready for ALLOC. Zeroing it first
  // keeps fields of an earlier call from leaking into the next light.
  u32 def(u32 kind, f32 radius, f32 fade_in = 0, f32 fade_out = 0) {
    for (u32 i = 0; i < LD_BYTES; i += 4) put_u32(DEF + i, 0);
    put_vec4(DEF, {1, 2, 3, 1});
    put_u32(DEF + LD_KIND, kind);
    put_f32(DEF + LD_COLOUR, 0.25f);
    put_f32(DEF + LD_COLOUR + 4, 0.5f);
    put_f32(DEF + LD_COLOUR + 8, 0.75f);
    put_f32(DEF + LD_RADIUS, radius);
    put_f32(DEF + LD_FADE_IN, fade_in);
    put_f32(DEF + LD_FADE_OUT, fade_out);
    return DEF;
  }
  u32 entry(s32 i) { return call(ENTRY, i); }
};

TEST_F(Lights, InitBuildsListsAndGlobalRecords) {
  EXPECT_EQ(get_u32(LIGHT_FREE_HEAD), LIGHT_TABLE);
  // Entries are 144 bytes apart, and the free list starts in index order; entry 31 is the last, so
  // its next link is 0.
  EXPECT_EQ(get_u32(LIGHT_TABLE + LE_NEXT), LIGHT_TABLE + 144);
  EXPECT_EQ(get_u32(LIGHT_TABLE + 144 * 31 + LE_NEXT), 0u);
  EXPECT_EQ(get_u32(LIGHT_TABLE + 144 * 31 + LE_PREV_LINK), LIGHT_TABLE + 144 * 30);
  EXPECT_EQ(get_u32(LIGHT_TABLE + 144 * 7 + LE_INDEX), 7u);
  const test::Vec4 dir = get_vec4(LIGHT_RECORD_A + LE_POSITION);
  EXPECT_EQ(dir[0], 0.0f);
  // The direction is a unit vector, with 0.70710677 being 1/sqrt(2), hence the tolerance.
  EXPECT_NEAR(dir[1], -0.70710677f, 1e-6f);
  EXPECT_NEAR(dir[2], 0.70710677f, 1e-6f);
  EXPECT_EQ(get_u32(LIGHT_RECORD_A + LE_KIND), 1u);
  EXPECT_EQ(get_f32(LIGHT_RECORD_A + LE_COLOUR), 0.5f);
  EXPECT_EQ(get_u32(LIGHT_RECORD_A + LE_RADIUS), 0x47c35000u);
  EXPECT_EQ(get_u32(LIGHT_RECORD_B + LE_KIND), 2u);
  EXPECT_EQ(get_f32(LIGHT_RECORD_B + LE_COLOUR), 0.0f);
  EXPECT_EQ(call(0x1ed110), LIGHT_RECORD_A);
  EXPECT_EQ(call(0x1ed140), LIGHT_RECORD_D);
  EXPECT_EQ(call(0x1ed840), RPASS_SPOT_SURFACE);
}

TEST_F(Lights, AllocateAndFree) {
  for (s32 i = 0; i < 32; ++i) EXPECT_EQ(call<s32>(ALLOC, def(0, 1)), i);
  // With all 32 entries active, allocation returns -1 and the active count stays at 32.
  EXPECT_EQ(call<s32>(ALLOC, def(0, 1)), -1);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 32u);
  call<void>(FREE, 31);  // the tail: its predecessor becomes the tail
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_TAIL), entry(30));
  EXPECT_EQ(get_u32(entry(30) + LE_NEXT), 0u);
  call<void>(FREE, 5);
  EXPECT_EQ(get_u32(entry(4) + LE_NEXT), entry(6));
  EXPECT_EQ(get_u32(entry(6) + LE_PREV_LINK), entry(4));
  // The free list hands back the entry freed last: 31 went first, then 5, so 5 returns. It joins
  // the active list at the tail, not at its old place between 4 and 6.
  EXPECT_EQ(call<s32>(ALLOC, def(0, 1)), 5);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_TAIL), entry(5));
  // Entry 31 is still free from above, so freeing it here would be a second free.
  for (s32 i = 0; i < 32; ++i)
    if (i != 31) call<void>(FREE, i);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_HEAD), 0u);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_TAIL), 0u);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
}

TEST_F(Lights, FadesInAndOut) {
  const s32 i = call<s32>(ALLOC, def(0, 4.0f, 1.0f, 0.5f));
  const u32 e = entry(i);
  EXPECT_EQ(get_u32(e + LE_STATE), LIGHT_FADING_IN);
  // Each step adds 4 x 0.25 / 1 = 1 to the radius.
  for (f32 want : {1.0f, 2.0f, 3.0f, 4.0f}) {
    call<void>(UPDATE, 0.25f);
    EXPECT_EQ(get_f32(e + LE_RADIUS), want);
  }
  call<void>(UPDATE, 0.25f);
  EXPECT_EQ(get_u32(e + LE_STATE), LIGHT_STEADY);
  EXPECT_EQ(get_f32(e + LE_RADIUS), 4.0f);
  call<void>(RELEASE, i);
  EXPECT_EQ(get_u32(e + LE_STATE), LIGHT_FADING_OUT);
  call<void>(UPDATE, 0.25f);
  EXPECT_EQ(get_f32(e + LE_RADIUS), 2.0f);  // 4 x 0.25 / 0.5
  // The factor is elapsed time over fade-out time, applied to the radius as it stands, so at 0.5 /
  // 0.5 the radius is unchanged. The light stays active until the next update takes the time past
  // 0.5.
  call<void>(UPDATE, 0.25f);
  EXPECT_EQ(get_f32(e + LE_RADIUS), 2.0f);  // 2 x 0.5 / 0.5
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  call<void>(UPDATE, 0.25f);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
  // No fade-out time: released at once.
  const s32 j = call<s32>(ALLOC, def(2, 1.0f));
  call<void>(RELEASE, j);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
}

TEST_F(Lights, FlickerDrawsTowardsItsBounds) {
  const s32 i = call<s32>(ALLOC, def(1, 1.0f));
  const u32 e = entry(i);
  // Green and blue get bounds equal to their base values, so only red (0.25 to 2) and the radius
  // (1 to 3) can vary.
  put_vec4(e + LE_COLOUR_MAX, {2.0f, 0.5f, 0.75f, 3.0f});  // colour and radius bounds
  put_f32(e + LE_PERIOD, 0.5f);
  call<void>(UPDATE, 0.75f);  // past the period: a new step, then t = 0
  EXPECT_EQ(get_f32(e + LE_TIMER), 0.0f);
  EXPECT_EQ(get_f32(e + LE_PREV_RADIUS), 1.0f);
  const f32 next_r = get_f32(e + LE_NEXT_RADIUS);
  EXPECT_GE(next_r, 1.0f);
  EXPECT_LT(next_r, 3.0f);
  EXPECT_LE(get_f32(e + LE_NEXT_C), 1.0f);  // clamped to 1
  EXPECT_EQ(get_f32(e + LE_NEXT_C + 4), 0.5f);
  EXPECT_EQ(get_f32(e + LE_COLOUR), 0.25f);  // t = 0: the previous colour
  call<void>(UPDATE, 0.25f);                 // t = 0.5
  // t is 0.25 / 0.5 = 0.5, halfway from the previous radius 1 to the drawn one. The comparison is
  // exact, so the expected value goes through the fpu helpers rather than host arithmetic.
  EXPECT_EQ(get_f32(e + LE_RADIUS), fpu_add(0.5f, fpu_mul(0.5f, next_r)));
}

TEST_F(Lights, SettersAndFill) {
  const s32 i = call<s32>(ALLOC, def(0, 1));
  const u32 e = entry(i);
  call<void>(SET_COLOR, i, 1.5f, -0.2f, 0.3f);
  EXPECT_EQ(get_vec4(e + LE_COLOUR)[0], 1.0f);
  EXPECT_EQ(get_vec4(e + LE_COLOUR)[1], 0.0f);
  // The setter writes the base colour as well as the current one.
  EXPECT_EQ(get_f32(e + LE_BASE + 8), 0.3f);
  call<void>(SET_RADIUS, i, -2.0f);
  EXPECT_EQ(get_f32(e + LE_BASE_RADIUS), 0.0f);
  put_vec4(DATA + 0x100, {4, 5, 6, 7});
  call<void>(SET_POSITION, i, DATA + 0x100);
  EXPECT_EQ(get_vec4(e + LE_POSITION), (test::Vec4{4, 5, 6, 7}));
  def(3, 1.0f, -0.0f);
  // A marker in a word that COPY must leave alone.
  put_u32(e + 124, 0xabcd);
  call<void>(COPY, e, DEF);
  EXPECT_EQ(get_u32(e + LE_STATE), 0u);  // -0.0 fades in no time
  EXPECT_EQ(get_u32(e + 124), 0xabcdu);
  EXPECT_EQ(get_f32(e + LE_NEXT_RADIUS), 1.0f);
}

TEST_F(Lights, SetsKeepTheNearest) {
  const u32 set = DATA + 0x200;
  call<void>(SET_INIT, set);
  EXPECT_EQ(get_u32(set + LS_RECORD_B), LIGHT_RECORD_B);
  const f32 distances[] = {5, 10, 20, 3, 7};
  for (u32 k = 0; k < 5; ++k) {
    const s32 i = call<s32>(ALLOC, def(0, 1));
    // Positions lie on the x axis and the query point is the origin, so x is the distance.
    put_vec4(entry(i) + LE_POSITION, {distances[k], 0, 0, 0});
  }
  put_vec4(DATA + 0x300, {0, 0, 0, 1});
  for (s32 i = 0; i < 5; ++i) call<void>(ADD_NEAREST, set, DATA + 0x300, entry(i), 32);
  EXPECT_EQ(get_u32(set + LS_COUNT), 3u);
  EXPECT_EQ(get_u32(set + LS_SLOTS), entry(3));  // 3 took the place of 5; 7 was not taken
  EXPECT_EQ(get_f32(set + LS_DISTANCES), 3.0f);
  EXPECT_EQ(get_u32(set + LS_SLOTS + 4), entry(1));
  // Empties the set again, so the final count of 0 shows that a last argument of 0 adds nothing.
  call<void>(SET_INIT, set);
  call<void>(ADD_NEAREST, set, DATA + 0x300, entry(0), 0);
  EXPECT_EQ(get_u32(set + LS_COUNT), 0u);
}

}  // namespace lights_test
}  // namespace rl_test
