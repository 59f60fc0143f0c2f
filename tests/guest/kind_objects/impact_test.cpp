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
  for (Case k : {Case{true, 1, 1, 1}, Case{true, 0, 1, 0}, Case{true, 1, -1, 0}, Case{false, 1, 1, 0}}) {
    SCOPED_TRACE(k.a * 10 + k.b);
    const u32 o = bare(0, 0, {1, 2, 3, 1});
    put_u32(o + KOB_DEFINITION, k.def ? DEF : 0);
    put_words(DEF + KDEF_IMPACT_BANK, {4, 9, u32(k.a), u32(k.b)});
    const u32 before = active_instances();
    kobj_play_launch_sound(ctx, o);
    EXPECT_EQ(active_instances(), before + k.made);
  }
}

TEST_F(KindTest, CopyIsLaunchedAtTheFormerOwnerAndTheOriginalFinishes) {
  struct Seen {
    u32 a[8];
    f32 f[6];
  };
  std::vector<Seen> seen;
  on_call(KOB_CREATE, [&](GuestContext& c) {
    Seen s{};
    for (u32 i = 0; i < 4; ++i) s.a[i] = reg_u32(c, R_A0 + i), s.a[4 + i] = reg_u32(c, R_T0 + i);
    for (u32 i = 0; i < 6; ++i) s.f[i] = c.fpr[12 + i].f;
    seen.push_back(s);
    reg_set_u32(c, R_V0, 0x7a0000);
  });
  const u32 owner = 0x770000, taker = 0x771000;
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone);
    seen.clear();
    const u32 o = bare(0);
    put_u32(o + KOB_OWNER, owner);
    put_u8(o + KOB_OWNER_CHECK, gone ? 1 : 0);
    put_u32(SPAWNT_COUNT, 0);
    put_u32(o + KOB_DEFINITION, DEF);
    put_u32(o + KOB_AUX, AUX_RECORD);
    EXPECT_EQ(kobj_spawn_copy(ctx, o, 55, taker), 0x7a0000u);
    ASSERT_EQ(seen.size(), 1u);
    const u32 words[8] = {taker, o + KOB_MATRIX, gone ? 0u : owner, DEF, AUX_RECORD, 0xffffffff,
                          0xffffffff, 0};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(seen[0].a[i], words[i]) << i;
    const f32 floats[6] = {1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(seen[0].f[i], floats[i]) << i;
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FINISH);
  }
}

}  // namespace
}  // namespace kind_test
