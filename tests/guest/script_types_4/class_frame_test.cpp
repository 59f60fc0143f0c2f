// The class frame's pooled enable, disable and teardown on the real callback pool.
#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace class_frame_test {

// Runs the pooled enable, disable and teardown on one object and reads the outcome from guest
// memory: the object's enabled byte and element word, the pool's used count and its phase list
// heads. Each test sizes the pool with callback_pool before its first enable, since the result
// depends on whether an element is free.
constexpr u32 OBJ = 0x600000, TABLE = 0x610000, MEMBERS = 0x620000, POOL_WORD = 208;
// Phase p's slot starts at element + 28 + 12 * p, with the word compared below 8 bytes in: for
// phase 1, element + 48.
constexpr u32 POOL_USED = 52, ELEMENT_SLOTS = 28, SLOT_BYTES = 12, PHASE_HEADS = 20;

class ClassFrameTest : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    scriptable_constructor(ctx, OBJ);
    plant_table(TABLE);
    // Written after the constructor, so the planted table stays whatever the constructor stored
    // there.
    put_u32(OBJ + GOBJ_VTABLE, TABLE);
    put_words(MEMBERS, {4, 0xffffffff, 0x2b0010});
    put_words(MEMBERS + 16, {0, 24, 8});
  }
  // The first value of each pair is the phase, so only phases 1 and 5 get a callback.
  const St4Callback callbacks[2] = {{1, MEMBERS}, {5, MEMBERS + 16}};
  void enable() { st4_pooled_enable(ctx, OBJ, POOL_WORD, callbacks, 2); }
  u32 used() { return get_u32(UPDSUB_POOL + POOL_USED); }
};

TEST_F(ClassFrameTest, EnableTakesOneElementWithTheCallbacksInTheirPhases) {
  callback_pool(2);
  enable();
  const u32 e = get_u32(OBJ + POOL_WORD);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(used(), 1u);
  EXPECT_EQ(get_u32(e + CLINK_OWNER), OBJ);
  for (u32 phase = 0; phase < 7; ++phase) {
    const u32 slot = e + ELEMENT_SLOTS + SLOT_BYTES * phase;
    const u32 want = phase == 1 ? 0x2b0010 : phase == 5 ? 8 : 0;
    EXPECT_EQ(get_u32(slot + 8), want) << phase;
    // the element is on the phase lists of its callbacks only
    EXPECT_EQ(get_u32(UPDSUB_POOL + PHASE_HEADS + 4 * phase) != 0, want != 0) << phase;
  }
  enable();  // already enabled: no second element
  EXPECT_EQ(used(), 1u);
  EXPECT_EQ(get_u32(OBJ + POOL_WORD), e);
}

TEST_F(ClassFrameTest, DisableGivesTheElementBackAndIsIdempotent) {
  callback_pool(2);
  st4_pooled_disable(ctx, OBJ, POOL_WORD);  // never enabled
  // A disable without an earlier enable must return before it notifies anyone.
  EXPECT_EQ(ops_at(GOBJ_SLOT_NOTIFY).size(), 0u);
  enable();
  st4_pooled_disable(ctx, OBJ, POOL_WORD);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(OBJ + POOL_WORD), 0u);
  EXPECT_EQ(used(), 0u);
  // An element still linked here would be walked after its return to the pool.
  for (u32 phase = 0; phase < 7; ++phase) EXPECT_EQ(get_u32(UPDSUB_POOL + PHASE_HEADS + 4 * phase), 0u);
  st4_pooled_disable(ctx, OBJ, POOL_WORD);
  EXPECT_EQ(used(), 0u);
  enable();  // enabled again as often as asked
  EXPECT_EQ(used(), 1u);
}

TEST_F(ClassFrameTest, TeardownReleasesOnlyAnElementItHolds) {
  callback_pool(2);
  st4_pooled_teardown(ctx, OBJ, POOL_WORD);
  EXPECT_EQ(used(), 0u);
  enable();
  st4_pooled_teardown(ctx, OBJ, POOL_WORD);
  EXPECT_EQ(get_u32(OBJ + POOL_WORD), 0u);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(get_u32(OBJ + GOBJ_COMPONENTS), 0u);
}

TEST_F(ClassFrameTest, ExhaustedPoolEnablesWithoutAnElement) {
  // The other object takes the only element, so OBJ's enable finds none.
  callback_pool(1);
  const u32 other = 0x630000;
  scriptable_constructor(ctx, other);
  put_u32(other + GOBJ_VTABLE, TABLE);
  st4_pooled_enable(ctx, other, POOL_WORD, callbacks, 2);
  enable();
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(OBJ + POOL_WORD), 0u);
  // Through a null element, phase 1's callback would land at 28 + 12 + 8 = 48.
  EXPECT_EQ(get_u32(0 + ELEMENT_SLOTS + SLOT_BYTES + 8), 0u);  // nothing written at address 0
  st4_pooled_disable(ctx, OBJ, POOL_WORD);
  EXPECT_EQ(used(), 1u);  // the other object's element stays
}

}  // namespace class_frame_test
}  // namespace types4_test
