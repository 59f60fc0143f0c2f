// A level's script that opens the play phase's dialog with the pause menu, on the real code: its
// instance "listener" starts a timer at the level's start, and the first time it fires, in play,
// asks for the dialog with its flag set (DialogShow(this, true)), as the game's pad does for its
// pause. Play pauses, the listener is told, the pause menu becomes the play phase's menu and is
// opened for the first player; this level builds no front-end screens, so the menu finds no
// screen, stays silent and is let go by the next frame; paused frames pass; the dialog's close
// (DialogHide) resumes play and tells the listener.
//
// The machine, the game data planted (the pause menu's table among it) and the level's files are
// the level fixture's (level_fixture.h). Planted here besides: the natives' name texts and the
// names of the listener's two script functions, texts of the game's data in our own wording.
#include <string>
#include <vector>

#include "guest/menus/menu_panels.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/script_asm.h"

namespace guest {
void nat_dialog_show(GuestContext& c);
}  // namespace guest

namespace level_dialog_test {

using namespace level_fixture;
using test::Op;

constexpr u32 DIALOG_SHOW_NAME = 0x372578, DIALOG_HIDE_NAME = 0x372588;
constexpr u32 DIALOG_SHOW = 0x1aa360, DIALOG_HIDE = 0x1aa3e0;  // the hide pops nothing
constexpr u32 ON_PAUSE_NAME = 0x366dc0, ON_RESUME_NAME = 0x366dc8;
// The listener's counts of its two notices, whether it has asked, its timer: script globals.
constexpr u32 G_PAUSED = 32, G_RESUMED = 36, G_ASKED = 40, G_TIMER = 44;

class LevelDialog : public LevelMachine {
 protected:
  LevelDialog() : LevelMachine(Gif::NOWHERE) {}

  void more_game_data() override {
    put_string(DIALOG_SHOW_NAME, "DialogShow");
    put_string(DIALOG_HIDE_NAME, "DialogHide");
    put_string(ON_PAUSE_NAME, "Paused");
    put_string(ON_RESUME_NAME, "Resumed");
  }
  void more_script(test::ScriptImageDesc& desc) override {
    desc.natives.push_back("DialogShow");
    const auto count = [](u32 g) {
      return test::ScriptCode()
          .op(Op::LOAD, s32(g), test::GLOBAL)
          .op(Op::INC)
          .op(Op::STORE, s32(g), test::GLOBAL)
          .ret(1, 0);
    };
    test::ScriptClassDesc listener{"Listener", "Scriptable", 0, {}, {}};
    listener.states.push_back(
        {{"LevelStart", test::ScriptCode()
                            .op(Op::PUSHTHIS).pushf(TIMER_PERIOD).push(test::script_hash("OnTimer"))
                            .native(Op::CALLN, "TimerStartNamed", 3)
                            .op(Op::STORE, s32(G_TIMER), test::GLOBAL)
                            .ret(1, 0)},
         {"OnTimer", test::ScriptCode()
                         .op(Op::LOAD, s32(G_ASKED), test::GLOBAL).jump(Op::JT, "asked")
                         .push(1).op(Op::STORE, s32(G_ASKED), test::GLOBAL)
                         .op(Op::PUSHTHIS).push(1).native(Op::CALLN, "DialogShow", 2)
                         .label("asked")
                         .ret(1, 0)},
         {"Paused", count(G_PAUSED)},
         {"Resumed", count(G_RESUMED)}});
    test::ScriptInstanceDesc inst;
    inst.name = "listener";
    inst.cls = u32(desc.classes.size());
    inst.native = test::script_hash("Scriptable");
    inst.members.assign(4, 0);
    desc.classes.push_back(listener);
    desc.instances.push_back(inst);
  }
  u32 global(u32 g) { return get_u32(get_u32(guest::VM_BASE) + g); }
};

TEST_F(LevelDialog, TheDialogWithThePauseMenuPausesPlayUntilItIsClosed) {
  using namespace guest;
  using namespace guest::startup;
  constexpr u32 P = PLAY_PHASE, MENU = PLAY_PHASE + PP_MENU_WIDGET;
  boot();
  make_play_phase();
  // What the dialog's opening leaves, as the native returns.
  struct Opened {
    u32 state = 0, listener = 0, overlay = 0, owner = 0xffffffff, node = 0xffffffff;
  };
  std::vector<Opened> opened;
  on_call(DIALOG_SHOW, [&](GuestContext& c) {
    nat_dialog_show(c);
    opened.push_back({get_u32(P + PP_STATE), get_u32(P + PP_PAUSE_LISTENER),
                      get_u32(P + PP_OVERLAY), get_u32(MENU + SPN_OWNER),
                      get_u32(MENU + SPN_NODE)});
  });
  testing::internal::CaptureStderr();
  enter_level();
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded\n" << said;
  const u32 listener =
      get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4 + 4 * 3) + SINST_NATIVE);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 120 && opened.empty(); ++i)
    if (!frames(1)) break;
  said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened.size(), 1u) << "the timer asked for the dialog in play\n" << said;
  EXPECT_EQ(opened[0].state, PLAY_PAUSED);
  EXPECT_EQ(opened[0].listener, listener);
  EXPECT_EQ(opened[0].overlay, MENU) << "the pause menu is the play phase's menu";
  EXPECT_EQ(opened[0].owner, 0u) << "opened for the first player";
  EXPECT_EQ(opened[0].node, 0u) << "no screen 20 in this level";
  EXPECT_EQ(global(G_PAUSED), 1u);
  // Paused frames: the menu, shown nowhere, is let go; play stays paused.
  testing::internal::CaptureStderr();
  const bool ran = frames(5);
  said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << said;
  EXPECT_EQ(get_u32(P + PP_OVERLAY), 0u);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_PAUSED);
  // The dialog's close resumes play; the listener is told once and let go.
  call<void>(DIALOG_HIDE);
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_RUNNING);
  EXPECT_EQ(global(G_RESUMED), 1u);
  EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), 0u);
  testing::internal::CaptureStderr();
  played();
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(said, "[io]"), 0u) << said;
  EXPECT_EQ(get_u32(P + PP_STATE), PLAY_RUNNING);
}

}  // namespace level_dialog_test
