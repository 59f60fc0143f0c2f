// The front-end level entered as the game enters it (level_menus.h): the start mode, the boot
// flow's notices and card check confirmed by the pad, the front end's menus (the start-up check,
// the title page left by its button, the main page moved through), then the level, played, left
// and loaded again.
#include <string>

#include "guest/front_end/elements.h"
#include "guest/front_end/game_modes.h"
#include "guest/menus/menus.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_menus.h"

namespace level_menus {
namespace {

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
  // The main page's focus moves down twice and back once, over the hidden entry 6.
  const std::vector<s32> focus = {4, 5, 7, 5};
  EXPECT_EQ(seen_.focus, focus);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    played();
    leave_level();
  }
}

}  // namespace
}  // namespace level_menus
