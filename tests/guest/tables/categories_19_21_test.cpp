#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/tables/tables_fixture.h"

namespace tables_test {
namespace cat19_test {

constexpr u32 COL_ID = 0x3696b8, COL_BANK = 0x3696c0, COL_EVENT = 0x3696c8;

// On the real sound manager, with banks 1 and 2 ready (their events: game data).
class Category19 : public sound_test::SoundFixture<TablesTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    for (u32 bank : {1u, 2u})
      ready_bank(bank, {{.id = 12, .kind = sound_test::K_PLAIN},
                        {.id = 40, .kind = sound_test::K_PLAIN}});
  }
  // Sounds {id, bank, event}; a negative id leaves the id column out.
  void load_sounds(std::initializer_list<std::array<s32, 3>> sounds) {
    ImageBuilder b;
    for (const auto& s : sounds) {
      b.row();
      if (s[0] >= 0) b.cellf(col(COL_ID), f32(s[0]));
      b.cellf(col(COL_BANK), f32(s[1])).cellf(col(COL_EVENT), f32(s[2]));
    }
    ASSERT_EQ(load(LOAD_19, b), 1u);
  }
  using Played = std::vector<std::pair<u32, u32>>;  // {bank, event} of each sound started
  // The volumes and position of the request the last sound was started with: 0 dB, not placed.
  void expect_plain_request() {
    const u32 r = guest::sound_instance_at(sound_test::M, active_instances() - 1);
    EXPECT_EQ(get_f32(r + guest::SI_EVENT_VOLUME_L), 0.0f);
    EXPECT_EQ(get_f32(r + guest::SI_EVENT_VOLUME_R), 0.0f);
    EXPECT_EQ(get_u8(r + guest::SI_FLAGS) & guest::SIF_POSITIONAL, 0u);
  }
};

TEST_F(Category19, PlaysSoundsByIdAndSkipsEmptyOnes) {
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), 0u);
  load_sounds({{3, 2, 40}, {5, 0, 41}, {6, 2, 0}, {3, 9, 9}, {-1, 4, 44}});
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), PLAY_SOUND_NEXT);
  // The stack bytes of the request hold garbage the routine must overwrite.
  for (u32 i = 0; i < 64; i += 4) put_u32(reg_u32(ctx, R_SP) - 64 + i, 0xffffffff);
  for (s32 id : {0, 3, 5, 6, 77}) call<void>(PLAY_SOUND, id);
  EXPECT_EQ(playing(), (Played{{2, 40}}));  // the first record with id 3
  expect_plain_request();
  // A row without an id keeps -1, which table_find_19 matches like any other id.
  const u32 r4 = record(guest::TABLE19_RECORDS, 12, 4);
  EXPECT_EQ(call<u32>(FIND_19, -1), r4);
  EXPECT_EQ(get_s32(r4 + 4), 4);
  EXPECT_EQ(call<u32>(FIND_19, 77), 0u);
}

TEST_F(Category19, WidgetHookPlaysTheSoundOfTheNextId) {
  load_sounds({{5, 1, 12}});
  call<void>(get_u32(guest::UI_SOUND_HOOK), 4);
  EXPECT_EQ(playing(), (Played{{1, 12}}));
}

TEST_F(Category19, UnloadClearsTheGlobalsButNotTheSlot) {
  load_sounds({{5, 1, 12}});
  call<void>(UNLOAD_19);
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), 0u);
  EXPECT_EQ(get_u32(guest::TABLE19_IMAGE), 0u);
  EXPECT_EQ(get_u32(guest::TABLE19_RECORDS), 0u);
  EXPECT_EQ(slot_word(19, 0), IMAGE);
  // Sounds asked for after the unload find nothing (the image is gone).
  EXPECT_EQ(call<u32>(FIND_19, 5), 0u);
  call<void>(PLAY_SOUND, 5);
  EXPECT_TRUE(playing().empty());
  call<void>(HOOK_SET);
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), PLAY_SOUND_NEXT);
  call<void>(HOOK_CLEAR);
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), 0u);
}

TEST_F(Category19, FailedLoadLeavesTheHookAlone) {
  ImageBuilder b;
  b.row();
  EXPECT_EQ(call<u32>(LOAD_19, plant(b, IMAGE, 3)), 0u);
  EXPECT_EQ(get_u32(guest::UI_SOUND_HOOK), 0u);
}

class Category21 : public TablesTest {
 protected:
  void load_factors() {
    ImageBuilder b;
    b.row().cellf(col(0x3699f8), 1.0f).cellf(col(0x369a20), 1.5f);
    b.row().cellf(col(0x3699f8), 2.0f).cellf(col(0x369a90), 0.5f);
    b.row().cellf(col(0x3699f8), 2.0f);
    ASSERT_EQ(load(LOAD_21, b), 1u);
  }
  u32 rec(u32 i) { return record(guest::TABLE21_RECORDS, 32, i); }
};

TEST_F(Category21, LoadsSevenFactorsWithDefaultsOfOne) {
  load_factors();
  EXPECT_EQ(get_s32(rec(0)), 1);
  EXPECT_EQ(get_f32(rec(0) + 8), 1.5f);
  EXPECT_EQ(get_f32(rec(1) + 24), 0.5f);
  for (u32 f = 4; f < 32; f += 4) EXPECT_EQ(get_f32(rec(2) + f), 1.0f) << f;
}

TEST_F(Category21, SelectionKeepsTheLastFoundRecord) {
  put_u32(guest::TABLE21_SELECTED, 0x1234);
  call<void>(SELECT_21, 1);  // not loaded yet
  EXPECT_EQ(call<u32>(SELECTED_21), 0u);
  load_factors();
  call<void>(SELECT_21, 2);
  EXPECT_EQ(call<u32>(SELECTED_21), rec(1));  // the first record with id 2
  call<void>(SELECT_21, 9);
  EXPECT_EQ(call<u32>(SELECTED_21), rec(1));
  call<void>(SELECT_21, 1);
  EXPECT_EQ(call<u32>(SELECTED_21), rec(0));
}

// The next level's image, without the id a level's start selects by (the game state's word): the
// selection names none of the last image's records, whose memory the next level's files hold.
TEST_F(Category21, ANewImageHasNoRecordOfTheLastSelected) {
  load_factors();
  call<void>(SELECT_21, 2);
  ASSERT_EQ(call<u32>(SELECTED_21), rec(1));
  ImageBuilder next;
  next.row().cellf(col(0x3699f8), 1.0f);
  next.row().cellf(col(0x3699f8), 3.0f).cellf(col(0x369a20), 2.5f);
  ASSERT_EQ(load(LOAD_21, next, IMAGE2), 1u);
  EXPECT_EQ(call<u32>(SELECTED_21), 0u);
  call<void>(SELECT_21, 2);
  EXPECT_EQ(call<u32>(SELECTED_21), 0u) << "no record of the last image";
  call<void>(SELECT_21, 3);
  EXPECT_EQ(call<u32>(SELECTED_21), rec(1));
  EXPECT_EQ(get_f32(rec(1) + 8), 2.5f);
}

}  // namespace cat19_test
}  // namespace tables_test
