// The menus level with the game state as the game's start leaves it (level_game_state.h): the
// start's reset makes the profile new from the start rows and registers the save hooks, the save
// block is sized by the start-up record, and the boot flow's autoload checks the save on the card
// and loads its bits; the level the new profile's current stage names then plays.
#include <string>

#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_game_state.h"

namespace level_game_state {
namespace {

namespace gs = guest::startup;

// The pause menu's questions: their bank and strings.
constexpr s32 QUESTION_BANK = 3;
constexpr u32 QUESTIONS[2] = {42, 3};

class LevelGameStateTest : public LevelGameState {};

TEST_F(LevelGameStateTest, TheStartResetsTheStateAndTheAutoloadLoadsTheSavedBitsOfAGoodSave) {
  using namespace guest;
  boot();
  testing::internal::CaptureStderr();
  make_play_phase();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  ASSERT_TRUE(seen_.boot_done) << err;
  // The save block as the start-up record sized it, and the hooks the reset registered.
  EXPECT_EQ(get_u32(MCF_SLOT_COUNT), SAVE_SLOTS);
  EXPECT_EQ(get_u32(MCF_SLOT_SIZE), SAVE_SLOT_BYTES);
  EXPECT_EQ(get_u32(MCF_BLOCK_SIZE), SAVE_HEADER_BYTES + SAVE_AREA_BYTES + SAVE_SLOTS * SAVE_SLOT_BYTES);
  EXPECT_EQ(get_u32(MCF_PACK), 0x153970u) << "the state's save hook";
  EXPECT_EQ(get_u32(MCF_UNPACK), 0x1539c0u) << "the state's load hook";
  // The new profile: its current stage 22, each entry seeded by the row that names it, the first
  // entry open.
  EXPECT_EQ(get_u32(PROFILE_RECORD + PRF_CURRENT), 22u);
  for (u32 i = 0; i < PROFILE_ENTRIES; ++i) {
    SCOPED_TRACE("start row " + std::to_string(i));
    const u32 e = PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * u32(row_entry(i));
    EXPECT_EQ(s32(get_u32(e + PEN_NEXT)), i + 1 < PROFILE_ENTRIES ? row_entry(i + 1) : -1);
    EXPECT_EQ(get_u32(e + PEN_STAGE_VALUE), STAGE_VALUE_BASE + i);
    EXPECT_EQ(get_u8(e + PEN_ENABLED), i % 2 == 0 ? 1u : 0u);
    EXPECT_EQ(get_u8(e + PEN_UNLOCKED), row_entry(i) == 0 ? 1u : 0u);
  }
  // The autoload found the save, its check words and checksum good, and loaded its bits.
  EXPECT_EQ(get_u32(MCF_STATE), 0u);
  EXPECT_EQ(get_u32(GST_BITS_A), SAVED_BITS_A);
  EXPECT_EQ(get_u32(GST_BITS_B), SAVED_BITS_B);
  EXPECT_EQ(get_u32(GST_MARK), SAVED_MARK);
  // The level the current stage's row names loads and plays; the pause is gone through.
  testing::internal::CaptureStderr();
  enter_level();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << err;
  // Each question shown in the choice panel in front of the menu, with its message, and backed
  // out of; play resumed from the first item.
  for (u32 q = 0; q < 2; ++q) {
    SCOPED_TRACE("question " + std::to_string(q));
    EXPECT_TRUE(pause_seen_.choice_shown[q]);
    EXPECT_TRUE(pause_seen_.choice_left[q]);
    EXPECT_EQ(pause_seen_.choice_message[q], ui_string_get(ctx, QUESTION_BANK, QUESTIONS[q]));
    EXPECT_NE(pause_seen_.choice_message[q], 0u);
    EXPECT_EQ(pause_seen_.choice_shows[q], pause_seen_.choice_message[q]);
  }
  EXPECT_TRUE(pause_seen_.resumed);
  played();
  leave_level();
}

TEST_F(LevelGameStateTest, TheAutoloadRefusesASaveChangedAfterItsChecksumAndLoadsNoBits) {
  using namespace guest;
  damaged_ = true;
  restart();
  boot();
  testing::internal::CaptureStderr();
  make_play_phase();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(seen_.boot_done) << err;
  EXPECT_EQ(get_u32(MCF_STATE), 5u) << "the checksum is wrong";
  for (u32 w : {GST_BITS_A, GST_BITS_B, GST_MARK}) EXPECT_EQ(get_u32(w), 0u);
  for (u32 i = 0; i < SAVE_SLOTS; ++i)
    EXPECT_EQ(get_u32(get_u32(MCF_SLOTS) + SAVE_SLOT_BYTES * i + SIMG_LENGTH), SIMG_DATA)
        << "slot " << i << " emptied";
}

}  // namespace
}  // namespace level_game_state
