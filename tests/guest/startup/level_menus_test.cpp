// The front-end level entered as the game enters it (level_menus.h): the start mode, the boot
// flow's notices and card check confirmed by the pad, the front end's menus (the start-up check,
// the title page left by its button, the main page moved through), then the level, played, left
// and loaded again.
#include <string>

#include "guest/front_end/elements.h"
#include "guest/front_end/game_modes.h"
#include "guest/menus/menus.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_menus.h"

namespace level_menus {
namespace {

namespace gs = guest::startup;

class LevelMenusTest : public LevelMenus {};

TEST_F(LevelMenusTest, TheBootFlowAndTheMenusRunByThePadAndTheLevelPlaysAfterThem) {
  using namespace guest;
  boot();
  testing::internal::CaptureStderr();
  make_play_phase();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(err, "[null]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  // The boot flow: the first notice, the card check, the autoload and the final notice.
  for (s32 state : {BF_FIRST_NOTICE, BF_CARD_CHECK, BF_AUTOLOAD, BF_FINAL_NOTICE, BF_COMPLETE})
    EXPECT_NE(seen_.boot_states & (1u << state), 0u) << "boot flow state " << state;
  ASSERT_TRUE(seen_.boot_done) << "frames " << seen_.boot_frames << "\n" << err;
  // The menus: loaded, the start-up check first, then the main menu.
  EXPECT_EQ(seen_.menus_loaded, 1u);
  EXPECT_EQ(seen_.first_mode, 4);
  EXPECT_EQ(seen_.startchk_state, 3u) << "the start-up check's sequence ran";
  EXPECT_EQ(seen_.mode_after, 3);
  EXPECT_TRUE(seen_.title_shown);
  EXPECT_TRUE(seen_.main_shown);
  for (u32 s : seen_.screens) EXPECT_NE(s, 0u);
  EXPECT_EQ(seen_.shapes, 4u) << "the backdrop's rectangle, bar, line and credits roll";
  // The main page's focus moves down twice and back once, over the hidden entry 6.
  const std::vector<s32> focus = {4, 5, 7, 5};
  EXPECT_EQ(seen_.focus, focus);
  PauseSeen first;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    testing::internal::CaptureStderr();
    enter_level();
    const std::string play = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_with(play, "[null]"), 0u) << play;
    EXPECT_EQ(lines_with(play, "[io]"), 0u) << play;
    // The pause: the menu's screen shown with its first item focused; back round to the last
    // item, the confirm panel in front and answered no; up to the settings in front, set and
    // left; up to the list, paged past its end; up to the cross-fade panel, its switch on and
    // left; up to the first item, which resumes play.
    EXPECT_NE(pause_seen_.states & (1u << gs::PLAY_PAUSED), 0u) << "paused";
    EXPECT_TRUE(pause_seen_.shown) << "the pause menu's screen " << pause_seen_.screen;
    const std::vector<s32> items = {PAUSE_ITEMS[0], PAUSE_ITEMS[6], PAUSE_ITEMS[5], PAUSE_ITEMS[4],
                                    PAUSE_ITEMS[3], PAUSE_ITEMS[2], PAUSE_ITEMS[1], PAUSE_ITEMS[0]};
    EXPECT_EQ(pause_seen_.focus, items);
    EXPECT_TRUE(pause_seen_.confirm_shown);
    EXPECT_TRUE(pause_seen_.confirm_left);
    EXPECT_TRUE(pause_seen_.settings_shown);
    EXPECT_TRUE(pause_seen_.settings_left);
    // The settings as the player set them, whatever the play before left: the same each play.
    EXPECT_EQ(pause_seen_.output, s32(OUTPUT_TARGET)) << "the sound output";
    EXPECT_FLOAT_EQ(pause_seen_.level, f32(LEVEL_TARGET) / f32(SETTINGS_LEVEL_STEPS)) << "the level";
    EXPECT_EQ(pause_seen_.vibration, VIBRATION_TARGET) << "vibration";
    // The list of 14 entries (no progress) shows two pages, the third closes it.
    EXPECT_TRUE(pause_seen_.list_shown);
    EXPECT_TRUE(pause_seen_.list_left);
    EXPECT_EQ(pause_seen_.list_pages, 2u);
    EXPECT_TRUE(pause_seen_.xfade_shown);
    EXPECT_TRUE(pause_seen_.xfade_left);
    EXPECT_EQ(pause_seen_.inverted, INVERSION_TARGET) << "the control inversion";
    EXPECT_TRUE(pause_seen_.resumed);
    // The pad's repeat keys pressed last at the same frames of the pause whatever the play before
    // left (the settings found set, or at a new machine's values): the time each key's repeat
    // timer is left with is the same, so a play again leaves the pad as a first play does.
    if (pass == 0) {
      first = pause_seen_;
    } else {
      EXPECT_EQ(pause_seen_.repeat_set, first.repeat_set);
      EXPECT_EQ(pause_seen_.repeat_cleared, first.repeat_cleared);
    }
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    played();
    leave_level();
  }
}

}  // namespace
}  // namespace level_menus
