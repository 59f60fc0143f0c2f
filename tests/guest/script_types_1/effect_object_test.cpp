/*
 * Exercises an effect object that embeds a group of emitters: starting and killing it, deciding
 * whether an update runs, and passing its matrix, bounds and follow target on. The fixture starts
 * type 9, so each test begins with live emitters. An update runs or is skipped depending on the
 * draw mark, the group's age, two forcing bytes and a random number, and the tests set these by
 * hand to isolate one cause at a time.
 */
#include "guest/platform/libc.h"
#include "guest/world/world.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace effect_object_test {

constexpr u32 OBJECT = 0x7a0000;

class EffectObject : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    effectobj_ctor(ctx, OBJECT);
    // Set before the start, which copies the position into the group; the first test finds the 4
    // there.
    put_vec4(OBJECT + GOBJ_POSITION, {4.0f, 5.0f, 6.0f, 1.0f});
    ASSERT_EQ(effectobj_start(ctx, OBJECT, 9), 1u);
  }
  // Whether one update ran the emitters (the group's age grows only then).
  bool update_runs(f32 step = 0.125f) {
    keep_running(OBJECT);
    // The step must not be 0, or an update that ran would leave the age equal and count as
    // skipped. 0.125 is exact in binary and still changes the largest age used here, 5.
    const f32 age = get_f32(OBJECT + EOBJ_GROUP + FI_AGE);
    effectobj_update(ctx, OBJECT, step);
    return get_f32(OBJECT + EOBJ_GROUP + FI_AGE) != age;
  }
};

TEST_F(EffectObject, ConstructorAndStart) {
  EXPECT_EQ(get_u32(OBJECT + GOBJ_VTABLE), EOBJ_VTABLE);
  EXPECT_EQ(get_u32(OBJECT + GOBJ_DESCRIPTOR), EOBJ_CLASS);
  EXPECT_EQ(s32(get_u32(OBJECT + EOBJ_TYPE)), 9);
  EXPECT_EQ(get_u32(OBJECT + EOBJ_ELEMENT), 0u);
  for (u32 i = 0; i < FI_SLOTS; ++i) EXPECT_NE(get_u32(OBJECT + EOBJ_GROUP + FI_EMITTERS + 4 * i), 0u);
  EXPECT_EQ(get_f32(OBJECT + EOBJ_GROUP + FI_POSITION), 4.0f);
  EXPECT_EQ(get_u32(OBJECT + EOBJ_GROUP + FI_DEF), EFFECT_DEFS + 0x80);
  // an absent type leaves the object as it was
  EXPECT_EQ(effectobj_start(ctx, OBJECT, 8), 0u);
  EXPECT_EQ(s32(get_u32(OBJECT + EOBJ_TYPE)), 9);
  effectobj_kill(ctx, OBJECT);
  EXPECT_EQ(s32(get_u32(OBJECT + EOBJ_TYPE)), -1);
}

TEST_F(EffectObject, UpdateRunsAfterADrawThenOnlyWhenForced) {
  EXPECT_TRUE(update_runs());  // never updated: +404 is 0
  EXPECT_EQ(get_u8(OBJECT + EOBJ_PENDING_DRAW), 1u);
  EXPECT_EQ(get_u8(EOBJ_ZERO_GUARD), 1u);
  // At this age the random chance given to younger effects no longer applies, so the refusal is
  // certain. The pending mark left by the first update is what holds this one back.
  put_f32(OBJECT + EOBJ_GROUP + FI_AGE, 1.0f);
  EXPECT_FALSE(update_runs());  // not drawn, a second old
  effectobj_mark_drawn(ctx, OBJECT);
  EXPECT_TRUE(update_runs());
  put_f32(OBJECT + EOBJ_GROUP + FI_AGE, 5.0f);
  put_u8(EFFECT_DEFS + 0x80 + FXDEF_KEEP_UPDATING, 1);
  EXPECT_TRUE(update_runs());
  // Cleared again so that the stop byte alone accounts for the next run.
  put_u8(EFFECT_DEFS + 0x80 + FXDEF_KEEP_UPDATING, 0);
  put_u8(OBJECT + EOBJ_GROUP + FI_STOP, 1);
  EXPECT_TRUE(update_runs());
}

TEST_F(EffectObject, YoungUndrawnEffectRunsOnOneRandomDrawInTwenty) {
  EXPECT_TRUE(update_runs());
  u32 ran = 0, zero_draws = 0;
  for (u32 seed = 1; seed <= 60; ++seed) {
    srand(ctx, seed);
    const bool expect = rand(ctx) % 20 == 0;
    zero_draws += expect;
    // Seeding again replays the sequence, so the update draws the same first number as the
    // prediction above. Another rand call in between would shift it.
    srand(ctx, seed);
    // Reset on each pass, since every update that runs adds 0.125 and would in time carry the age
    // past the young range.
    put_f32(OBJECT + EOBJ_GROUP + FI_AGE, 0.5f);
    const bool runs = update_runs();
    EXPECT_EQ(runs, expect) << seed;
    ran += runs;
  }
  // Guards against a seed range without a single hit, where the equality below would hold at 0 and
  // prove nothing.
  EXPECT_GT(zero_draws, 0u);
  EXPECT_EQ(ran, zero_draws);
}

TEST_F(EffectObject, UpdateHandsRotationAndBoundsOn) {
  const u32 volume = 0x7b0000;
  put_u32(OBJECT + EOBJ_VOLUME, volume);
  put_u32(OBJECT + GOBJ_PROPERTY, 0x55);
  put_f32(volume + VOL_SCALE_A, 2.0f);
  put_f32(volume + VOL_SCALE_B, 0.5f);
  // A quarter turn plus a translation of 7, 8, 9: the group must receive the turn, with its last
  // row reset to 0, 0, 0, 1.
  put_mat4(OBJECT + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}});
  effectobj_update(ctx, OBJECT, 0.1f);
  const test::Mat4 m = get_mat4(OBJECT + EOBJ_GROUP + FI_MATRIX);
  EXPECT_EQ(m[0][1], 1.0f);
  EXPECT_EQ(m[3][0], 0.0f);
  EXPECT_EQ(m[3][2], 0.0f);
  EXPECT_EQ(m[3][3], 1.0f);
  EXPECT_EQ(get_u32(volume + VOL_LINK), 0x55u);
  EXPECT_EQ(get_f32(volume + 112), get_f32(OBJECT + EOBJ_GROUP + FI_BOX_MIN));
}

TEST_F(EffectObject, FollowTakesThePositionOfAPlainObject) {
  const u32 target = 0x7c0000;
  put_u32(target + GOBJ_DESCRIPTOR, natives_test::PLAIN);
  put_vec4(target + GOBJ_POSITION, {1.5f, -2.0f, 3.0f, 1.0f});
  const u32 e = get_u32(OBJECT + EOBJ_GROUP + FI_EMITTERS);
  put_u32(e + EM_SPAWNER, 1);
  effectobj_follow_object(ctx, OBJECT, target);
  EXPECT_EQ(get_f32(e + EM_TARGET), 1.5f);
  EXPECT_EQ(get_f32(e + EM_TARGET + 4), -2.0f);
  // A null target leaves the emitter's last target in place, so 1.5 stays instead of becoming 0.
  effectobj_follow_object(ctx, OBJECT, 0);  // nothing to follow
  EXPECT_EQ(get_f32(e + EM_TARGET), 1.5f);
}

}  // namespace effect_object_test
}  // namespace types1_test
