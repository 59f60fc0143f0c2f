// A level's script that ends play, on the real code: its instance "ender" starts a timer at the
// level's start, and the first time it fires, in play, sets the application mode to 2
// (AppMode(2)), the end of play. The play phase's next step opens its play-end menu through the
// menu's table: play pauses, the menu becomes the play phase's menu and is opened; this level
// builds no front-end screens, so the menu finds no screen 31, stays silent and is let go by the
// next frame; the frames after it pass with play at its end.
//
// The machine, the game data planted (the play-end menu's table among it) and the level's files
// are the level fixture's (level_fixture.h). Planted here besides: the native's name text, the
// name of the instance's script function, texts of the game's data in our own wording.
#include <string>
#include <vector>

#include "guest/menus/menu_panels.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/script_asm.h"

namespace level_end_menu_test {

using namespace level_fixture;
using test::Op;

constexpr u32 APP_MODE_NAME = 0x3729e0;
constexpr u32 END_MENU_OPEN = 0x2e11c0;
constexpr s32 MODE_END_OF_PLAY = 2;
// Whether the instance has asked, its timer: script globals.
constexpr u32 G_ASKED = 40, G_TIMER = 44;

class LevelEndMenu : public LevelMachine {
 protected:
  LevelEndMenu() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override { put_string(APP_MODE_NAME, "AppMode"); }
  void more_script(test::ScriptImageDesc& desc) override {
    desc.natives.push_back("AppMode");
    test::ScriptClassDesc ender{"Ender", "Scriptable", 0, {}, {}};
    ender.states.push_back(
        {{"LevelStart", test::ScriptCode()
                            .op(Op::PUSHTHIS).pushf(TIMER_PERIOD).push(test::script_hash("OnTimer"))
                            .native(Op::CALLN, "TimerStartNamed", 3)
                            .op(Op::STORE, s32(G_TIMER), test::GLOBAL)
                            .ret(1, 0)},
         {"OnTimer", test::ScriptCode()
                         .op(Op::LOAD, s32(G_ASKED), test::GLOBAL).jump(Op::JT, "asked")
                         .push(1).op(Op::STORE, s32(G_ASKED), test::GLOBAL)
                         .push(u32(MODE_END_OF_PLAY)).native(Op::CALLN, "AppMode", 1)
                         .label("asked")
                         .ret(1, 0)}});
    test::ScriptInstanceDesc inst;
    inst.name = "ender";
    inst.cls = u32(desc.classes.size());
    inst.native = test::script_hash("Scriptable");
    inst.members.assign(4, 0);
    desc.classes.push_back(ender);
    desc.instances.push_back(inst);
  }
};

TEST_F(LevelEndMenu, AScriptsEndOfPlayOpensThePlayEndMenuAndPlayGoesOnToItsEnd) {
  using namespace guest;
  using namespace guest::startup;
  constexpr u32 P = PLAY_PHASE, MENU = PLAY_PHASE + PP_MENU_OBJECT;
  boot();
  make_play_phase();
  // What the menu's opening finds, as its open returns.
  struct Opened {
    u32 state = 0, overlay = 0, node = 0xffffffff;
  };
  std::vector<Opened> opened;
  on_call(END_MENU_OPEN, [&](GuestContext& c) {
    const u32 menu = reg_u32(c, R_A0);
    endmenu_open(c, menu);
    opened.push_back({get_u32(P + PP_STATE), get_u32(P + PP_OVERLAY), get_u32(menu + SPN_NODE)});
  });
  testing::internal::CaptureStderr();
  enter_level();
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << said;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 120 && opened.empty(); ++i)
    if (!frames(1)) break;
  said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened.size(), 1u) << "the timer ended play and the menu opened\n" << said;
  EXPECT_EQ(opened[0].state, PLAY_LEVEL_END);
  EXPECT_EQ(opened[0].overlay, MENU) << "the play-end menu is the play phase's menu";
  EXPECT_EQ(opened[0].node, 0u) << "no screen 31 in this level";
  // The frames after it: the menu, shown nowhere, is let go; play stays at its end.
  testing::internal::CaptureStderr();
  const bool ran = frames(5);
  said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << said;
  EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEVEL_END);
  EXPECT_EQ(opened.size(), 1u) << "opened once";
  EXPECT_EQ(lines_with(said, "[io]"), 0u) << said;
}

}  // namespace level_end_menu_test
