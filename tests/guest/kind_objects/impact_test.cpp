// The launch sound request and the copy of a kind object sent back for a new owner.
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

TEST_F(KindTest, LaunchSoundNeedsBothLaunchWords) {
  ready_bank(4, {sound_test::EventDesc{.id = 9}});
  struct Case {
    bool def;
    s32 a, b;
    u32 made;  // instances created
  };
  // The first row meets every condition and makes one instance. Each later row breaks a single
  // one: a zero first launch word, a -1 second launch word, then no definition on the object.
  for (Case k : {Case{true, 1, 1, 1}, Case{true, 0, 1, 0}, Case{true, 1, -1, 0}, Case{false, 1, 1, 0}}) {
    SCOPED_TRACE(k.a * 10 + k.b);
    const u32 o = bare(0, 0, {1, 2, 3, 1});
    put_u32(o + KOB_DEFINITION, k.def ? DEF : 0);
    put_words(DEF + KDEF_IMPACT_BANK, {4, 9, u32(k.a), u32(k.b)});
    // Counted afresh per row, because the instance made by the first row may still be active in
    // the later ones.
    const u32 before = active_instances();
    kobj_play_launch_sound(ctx, o);
    EXPECT_EQ(active_instances(), before + k.made);
  }
}

TEST_F(KindTest, CopyIsLaunchedAtTheFormerOwnerAndTheOriginalFinishes) {
  creatable();
  const u32 owner = 0x770000, taker = 0x771000;
  put_u32(DEF + KDEF_KIND, 0);
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone);
    inits.clear();
    // Block 20 keeps the original clear of blocks 0 and 1, which the two copies are built in; the
    // first copy still holds its slot during the second pass.
    const u32 o = bare(20);
    put_u32(o + KOB_OWNER, owner);
    put_u8(o + KOB_OWNER_CHECK, gone ? 1 : 0);
    put_u32(SPAWNT_COUNT, 0);
    put_u32(o + KOB_DEFINITION, DEF);
    put_u32(o + KOB_AUX, AUX_RECORD);
    const u32 copy = kobj_spawn_copy(ctx, o, 55, taker);
    EXPECT_EQ(copy, block(gone ? 1 : 0));  // built in the next slot's block
    ASSERT_EQ(inits.size(), 1u);
    // The taker goes in as owner and the former owner as the target, which becomes 0 once the
    // owner check byte is set.
    const u32 words[8] = {copy, taker, o + KOB_MATRIX, gone ? 0u : owner, DEF, AUX_RECORD, 0xffffffff,
                          0xffffffff};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(inits[0].a[i], words[i]) << i;
    EXPECT_EQ(inits[0].stack, 0u);
    const f32 floats[6] = {1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(inits[0].f[i], floats[i]) << i;
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
  }
}

}  // namespace
}  // namespace kind_test
