// The dialogs that menus embed: the message dialog, the three-way chooser and the countdown
// dialog on their shared screens, reached through their listener records as the screens call
// them, and the menus' text-tag handler.
#include "guest/game_state/game_state.h"
#include "guest/text_ui/text_ui.h"
#include "tests/guest/menus/menus_fixture.h"

namespace menus_test {
namespace dialogs_test {

// Each dialog type is built at this same address, so a test works with one type at a time and its
// constructor must run before its other entries are used.
constexpr u32 D = 0x700000;  // the dialog under test
// Entries.
constexpr u32 MSG_CTOR = 0x2dbf90, MSG_OPEN = 0x2dbff0, MSG_SET_TEXT = 0x2dc110,
              MSG_HIDE = 0x2dc170, MSG_CLOSE = 0x2dc1b0, MSG_IS_ACTIVE = 0x2dc1e0,
              MSG_IS_SHOWN = 0x2dc1f0, MSG_UPDATE = 0x2dc220, MSG_DRAW = 0x2dc2a0,
              MSG_CHOICE = 0x2dc2d0, MSG_TAG = 0x2dc2e0, MSG_ON_INPUT = 0x2dc2f0,
              MSG_INVOKE = 0x2dc380, MSG_INVOKE2 = 0x2dc3e0;
constexpr u32 CH_CTOR = 0x2db7d0, CH_OPEN = 0x2db870, CH_ENABLE_INPUT = 0x2db980,
              CH_ENABLE_10 = 0x2db9c0, CH_IS_OPEN = 0x2dba00, CH_UPDATE = 0x2dba10,
              CH_DRAW = 0x2dba70, CH_CHOICE = 0x2dbaa0, CH_CANCELLED = 0x2dbab0,
              CH_ON_OPTION = 0x2dbac0, CH_ON_INPUT = 0x2dbb80, CH_TAKE_PAD = 0x2dbc00,
              CH_INVOKE = 0x2dbc60;
constexpr u32 CD_CTOR = 0x2dbcc0, CD_OPEN = 0x2dbd30, CD_IS_SHOWN = 0x2dbd90, CD_UPDATE = 0x2dbdb0,
              CD_DRAW = 0x2dbec0, CD_ANSWER = 0x2dbef0, CD_ON_INPUT = 0x2dbf00,
              CD_SCREEN_ID = 0x2dbf80, CD_SET_LIMIT = 0x2dbf70;
// Opening the chooser reads its starting choice from the first word; taking an option writes the
// index of the pad that chose into the second.
constexpr u32 STATE_W08 = 0x3aa2c8, STATE_PAIR10 = 0x3aa2d0;
// The first is a byte offset into the pad device's class table, the second a stub address that the
// Chooser fixture plants there with a handler of its own.
constexpr u32 PAD_DEVICE_SLOT_COUNT = 60, OP_PAD_COUNT = STUBS + 0x60;

// The member records (game data): a function named directly (index -1).
class Dialogs : public MenusTest {
 protected:
  // The constructors copy these member records into the dialog's listeners, so they must be in
  // guest memory before a constructor runs. A derived fixture therefore calls this set-up before
  // it constructs its dialog.
  void SetUp() override {
    MenusTest::SetUp();
    put_words(MSGDLG_PMF, {0, u32(-1), MSG_ON_INPUT});
    put_words(CHOOSER_INPUT_PMF, {0, u32(-1), CH_ON_INPUT});
    put_words(CHOOSER_OPTION_PMF, {0, u32(-1), CH_ON_OPTION});
    put_words(CDLG_PMF, {0, u32(-1), CD_ON_INPUT});
    // Text ids 5, 6 and 7 of bank 2 are what the open calls below name as bank and id pairs.
    strings(2, {{5, u"Save?"}, {6, u"Yes"}, {7, u"No"}});
  }
  // What a screen does with an input mask: it tells its input listener.
  void press(u32 s, u32 mask) { call<void>(get_u32(s + US_INPUT_LISTENER) == D + MSGDLG_CALLBACK
                                               ? MSG_INVOKE : CH_INVOKE,
                                           get_u32(s + US_INPUT_LISTENER), mask); }
};

// ---- message dialog ----

TEST_F(Dialogs, MessageDialogConstructsItsListener) {
  // A stale screen pointer is planted first, so the zero found afterwards is the constructor's own
  // work and not just blank memory.
  put_u32(D + MSGDLG_SCREEN, 0x1234);
  EXPECT_EQ(call<u32>(MSG_CTOR, D), D);
  EXPECT_EQ(get_u32(D + MSGDLG_SCREEN), 0u);
  EXPECT_EQ(get_u32(D + MSGDLG_CALLBACK + MCB_VTABLE), MSGDLG_VT);
  EXPECT_EQ(get_u32(D + MSGDLG_CALLBACK + MCB_TARGET), D);
  EXPECT_EQ(get_u32(D + MSGDLG_CALLBACK + MCB_PMF + 8), MSG_ON_INPUT);
  EXPECT_EQ(get_u32(D + MSGDLG_CALLBACK + MCB_PMF + 4), u32(-1));
}

// Fields are filled with stale values before the open, which shows that opening resets them
// instead of relying on the constructor.
TEST_F(Dialogs, MessageDialogOpensOnScreen23) {
  const u32 s = screen(0, MSGDLG_SCREEN_ID, {100, 101, 102, 9});
  put_u32(s + US_FOCUS, child(s, 9));
  call<u32>(MSG_CTOR, D);
  put_f32(D + MSGDLG_TIME, 3.0f);
  put_u32(D + MSGDLG_ANSWER, 2);
  put_u8(D + MSGDLG_SPARE, 1);
  // The first answer's child starts hidden. It must stay so while there is no first answer, and
  // the second open, which does pass one, has to show it again.
  put_u8(child(s, 101) + UE_HIDDEN, 1);
  // After the dialog come the caller's tag, then bank and id of the message, then the bank and two
  // ids of the answers. An answer id of 0 means that answer is not offered, so here only "No"
  // appears.
  call<void>(MSG_OPEN, D, 42, 2, 5, 2, 0, 7);
  EXPECT_EQ(get_u8(D + MSGDLG_ACTIVE), 1);
  EXPECT_EQ(get_u8(D + MSGDLG_SPARE), 0);
  EXPECT_EQ(get_f32(D + MSGDLG_TIME), 0.0f);
  EXPECT_EQ(get_u32(D + MSGDLG_ANSWER), 0u);
  EXPECT_EQ(call<u32>(MSG_TAG, D), 42u);
  EXPECT_EQ(get_u32(D + MSGDLG_TEXT), 5u);
  EXPECT_EQ(get_u32(D + MSGDLG_SCREEN), s);
  EXPECT_EQ(get_u32(s + US_INPUT_LISTENER), D + MSGDLG_CALLBACK);
  EXPECT_EQ(get_u32(s + US_FOCUS), 0u) << "no child keeps the focus";
  EXPECT_EQ(text_of(child(s, 100)), u"Save?");
  EXPECT_EQ(get_u8(child(s, 101) + UE_HIDDEN), 1) << "no first answer";
  EXPECT_EQ(get_u32(child(s, 101) + UTX_STRING), 0u);
  EXPECT_EQ(get_u8(child(s, 102) + UE_HIDDEN), 0);
  EXPECT_EQ(text_of(child(s, 102)), u"No");
  EXPECT_EQ(get_u8(s + US_VISIBLE), 1);
  EXPECT_EQ(fade_state(s), SF_RISING);
  EXPECT_EQ(call<u32>(MSG_IS_ACTIVE, D), 1u);
  EXPECT_EQ(call<u32>(MSG_IS_SHOWN, D), 1u);

  // Reopened with both answers: every field and the show transition start again.
  put_u32(s + US_SHOW_FADE + SF_STATE, SF_SHOWN);
  call<void>(MSG_OPEN, D, 43, 2, 6, 2, 6, 7);
  EXPECT_EQ(get_u8(child(s, 101) + UE_HIDDEN), 0);
  EXPECT_EQ(text_of(child(s, 101)), u"Yes");
  // The message is now text 6 as well, so it reads "Yes" like the first answer.
  EXPECT_EQ(text_of(child(s, 100)), u"Yes");
  EXPECT_EQ(call<u32>(MSG_TAG, D), 43u);
  EXPECT_EQ(fade_state(s), SF_RISING);
}

// Bit 0x800 picks the first answer and bit 0x100 the second. A button press sounds even when its
// answer is not offered, but only an accepted answer is stored and starts the fade out.
TEST_F(Dialogs, MessageDialogAnswersFromTheScreensInput) {
  struct Case {
    s32 first, second;
    u32 mask;
    u32 answer;
    std::vector<s32> sounds;
    bool leaves;
  };
  // With both bits down, 0x900, an offered first answer wins and ends the handling: answer 1 and
  // one sound. With neither answer offered both bits are tried and refused, giving two sounds, no
  // answer and a screen that stays.
  const Case cases[] = {
      {6, 7, 0x800, 1, {9}, true},      {6, 7, 0x100, 2, {9}, true},
      {6, 7, 0x900, 1, {9}, true},      {0, 7, 0x800, 0, {9}, false},
      {0, 7, 0x100, 2, {9}, true},      {0, 0, 0x900, 0, {9, 9}, false},
      {6, 0, 0x100, 0, {9}, false},     {6, 7, 0x001, 0, {}, false},
  };
  const u32 s = screen(0, MSGDLG_SCREEN_ID, {100, 101, 102});
  // The test calls through the listener as the screen does, so the invoker has to stand in the
  // third word of the class table, at byte 8.
  put_vtable(MSGDLG_VT, {0, 0, MSG_INVOKE});
  for (const Case& k : cases) {
    // Constructing and opening again for each case clears the answer and restarts the fade, so no
    // result carries over from the case before.
    call<u32>(MSG_CTOR, D);
    call<void>(MSG_OPEN, D, 1, 2, 5, 2, k.first, k.second);
    put_u32(s + US_SHOW_FADE + SF_STATE, SF_SHOWN);
    sounds.clear();
    // As the screen calls it: entry +8 of the listener's class table.
    const u32 listener = get_u32(s + US_INPUT_LISTENER);
    call<void>(get_u32(get_u32(listener) + 8), listener, k.mask);
    EXPECT_EQ(call<u32>(MSG_CHOICE, D), k.answer) << k.first << " " << k.second << " " << k.mask;
    EXPECT_EQ(sounds, k.sounds) << k.mask;
    EXPECT_EQ(fade_state(s) == SF_FALLING, k.leaves) << k.mask;
  }
}

// Update returns 1 on the one frame where it finds its screen fully gone, and lets go of the
// screen then. Before the open, during the fade and on later frames it returns 0, so an owner must
// act on that single 1.
TEST_F(Dialogs, MessageDialogUpdateReportsTheScreenGoneOnce) {
  call<u32>(MSG_CTOR, D);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.5f), 0u) << "never opened";
  EXPECT_EQ(call<u32>(MSG_IS_SHOWN, D), 0u);
  call<void>(MSG_DRAW, D);
  EXPECT_TRUE(screen_draws.empty());

  const u32 s = screen(0, MSGDLG_SCREEN_ID, {100, 101, 102});
  call<void>(MSG_OPEN, D, 1, 2, 5, 2, 6, 7);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.25f), 0u);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.5f), 0u);
  // 0.25 + 0.5 is exact in binary floating point, so the sum can be compared for equality.
  EXPECT_EQ(get_f32(D + MSGDLG_TIME), 0.75f);
  EXPECT_EQ(screen_updates, (std::vector<std::pair<u32, f32>>{{s, 0.25f}, {s, 0.5f}}));
  call<void>(MSG_DRAW, D);
  EXPECT_EQ(screen_draws, std::vector<u32>{s});

  // Dismissed without an answer: hidden at once, fading out.
  call<void>(MSG_HIDE, D);
  EXPECT_EQ(get_u8(s + US_VISIBLE), 0);
  EXPECT_EQ(fade_state(s), SF_FALLING);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.5f), 0u) << "still fading";
  // The fade is brought to its end by hand; from here the dialog no longer counts as shown, though
  // it still holds the screen until the next update.
  hidden(s);
  EXPECT_EQ(call<u32>(MSG_IS_SHOWN, D), 0u);
  // The hide already cleared this flag. It is set again so that the 0 checked below can only come
  // from the update that finds the screen gone.
  put_u8(s + US_VISIBLE, 1);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.5f), 1u);
  EXPECT_EQ(get_u8(s + US_VISIBLE), 0);
  EXPECT_EQ(get_u32(D + MSGDLG_SCREEN), 0u);
  EXPECT_EQ(get_u8(D + MSGDLG_ACTIVE), 1) << "active until the owner closes it";
  // With the screen detached, further updates must leave the dialog's time alone, so the value is
  // kept for comparison.
  const f32 time = get_f32(D + MSGDLG_TIME);
  EXPECT_EQ(call<u32>(MSG_UPDATE, D, 0.5f), 0u);
  EXPECT_EQ(get_f32(D + MSGDLG_TIME), time);
  // A dialog dismissed by hiding leaves the answer at 0, which is how the owner tells it from
  // answers 1 and 2.
  EXPECT_EQ(call<u32>(MSG_CHOICE, D), 0u);
  call<void>(MSG_CLOSE, D);
  EXPECT_EQ(call<u32>(MSG_IS_ACTIVE, D), 0u);
}

TEST_F(Dialogs, MessageDialogTextAndTheSecondInvoker) {
  const u32 s = screen(0, MSGDLG_SCREEN_ID, {100, 101, 102});
  call<u32>(MSG_CTOR, D);
  call<void>(MSG_SET_TEXT, D, 2, 6);  // no screen attached: nothing
  EXPECT_EQ(get_u32(child(s, 100) + UTX_STRING), 0u);
  call<void>(MSG_OPEN, D, 1, 2, 5, 2, 6, 7);
  call<void>(MSG_SET_TEXT, D, 2, 7);
  EXPECT_EQ(text_of(child(s, 100)), u"No");
  // Both invokers call the member on the target; a record of zeros or no target calls nothing.
  for (u32 invoker : {MSG_INVOKE, MSG_INVOKE2}) {
    // The answer is cleared before each call, so a 2 afterwards shows that this call reached the
    // input member: 0x100 picks the second answer.
    put_u32(D + MSGDLG_ANSWER, 0);
    call<void>(invoker, D + MSGDLG_CALLBACK, 0x100u);
    EXPECT_EQ(get_u32(D + MSGDLG_ANSWER), 2u);
    put_u32(D + MSGDLG_ANSWER, 0);
    put_u32(D + MSGDLG_CALLBACK + MCB_TARGET, 0);
    call<void>(invoker, D + MSGDLG_CALLBACK, 0x100u);
    EXPECT_EQ(get_u32(D + MSGDLG_ANSWER), 0u);
    put_u32(D + MSGDLG_CALLBACK + MCB_TARGET, D);
    // The target is valid again here, so it is the zeroed member record alone that stops the call.
    put_words(D + MSGDLG_CALLBACK + MCB_PMF, {0, 0, 0});
    call<void>(invoker, D + MSGDLG_CALLBACK, 0x100u);
    EXPECT_EQ(get_u32(D + MSGDLG_ANSWER), 0u);
    // The constructor rebuilds the listener from the planted record, undoing the zeros written
    // above, so the second invoker starts from a working dialog.
    call<u32>(MSG_CTOR, D);
    call<void>(MSG_OPEN, D, 1, 2, 5, 2, 6, 7);
  }
}

// ---- three-way chooser ----

class Chooser : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    plant_pads();
    // The pad count is asked for through the device's class table, so this slot must be filled
    // before an option is taken; the stub answers two pads.
    put_u32(PAD_DEVICE_VT + PAD_DEVICE_SLOT_COUNT, OP_PAD_COUNT);
    on_call(OP_PAD_COUNT, [](GuestContext& c) { reg_set_u32(c, R_V0, 2); });
    // -1 marks that no pad is selected yet, which lets the tests tell a selection of pad 0 from
    // none.
    put_u32(MENU_PAD_DEVICE + 4, u32(-1));
    // Children 4, 5 and 6 are the options for choices 0, 1 and 2. Child 20 is visible only while
    // input is on, and child 10 is switched separately.
    s = screen(0, CHOOSER_SCREEN_ID, {4, 5, 6, 10, 20});
    call<u32>(CH_CTOR, D);
  }
  u32 s = 0;
};

TEST_F(Chooser, ConstructionAndOpenFocusTheCurrentValue) {
  // The two listeners share one class table and one target and differ in the member they call: one
  // takes the screen's input mask, the other an option's id.
  EXPECT_EQ(get_u32(D + CHOOSER_INPUT_CB + MCB_VTABLE), CHOOSER_VT);
  EXPECT_EQ(get_u32(D + CHOOSER_INPUT_CB + MCB_TARGET), D);
  EXPECT_EQ(get_u32(D + CHOOSER_INPUT_CB + MCB_PMF + 8), CH_ON_INPUT);
  EXPECT_EQ(get_u32(D + CHOOSER_OPTION_CB + MCB_VTABLE), CHOOSER_VT);
  EXPECT_EQ(get_u32(D + CHOOSER_OPTION_CB + MCB_TARGET), D);
  EXPECT_EQ(get_u32(D + CHOOSER_OPTION_CB + MCB_PMF + 8), CH_ON_OPTION);
  EXPECT_EQ(call<u32>(CH_IS_OPEN, D), 0u);

  // The focused child is 4 plus the current value, so 2 gives child 6. The values 3 and -1 have no
  // option: nothing is focused, yet the choice still takes the value as it is.
  const std::pair<s32, s32> cases[] = {{0, 4}, {1, 5}, {2, 6}, {3, 0}, {-1, 0}};
  for (auto [value, focused] : cases) {
    // Focus is cleared for each case; otherwise child 6, focused for value 2, could still be there
    // when value 3 expects none.
    put_u32(s + US_FOCUS, 0);
    put_u32(STATE_W08, u32(value));
    // This flag and the two hidden flags below are set to the opposite of what an open should
    // leave, so each check sees a real change.
    put_u8(D + CHOOSER_CANCELLED, 1);
    put_u8(child(s, 10) + UE_HIDDEN, 0);
    put_u8(child(s, 20) + UE_HIDDEN, 1);
    call<void>(CH_OPEN, D);
    EXPECT_EQ(call<u32>(CH_CHOICE, D), u32(value));
    EXPECT_EQ(call<u32>(CH_CANCELLED, D), 0u);
    EXPECT_EQ(get_u32(s + US_FOCUS), focused != 0 ? child(s, focused) : 0u) << value;
    for (s32 id : {4, 5, 6}) EXPECT_EQ(get_u32(child(s, id) + UE_LISTENER), D + CHOOSER_OPTION_CB);
    EXPECT_EQ(get_u8(D + CHOOSER_INPUT_ON), 1);
    EXPECT_EQ(get_u8(child(s, 20) + UE_HIDDEN), 0);
    EXPECT_EQ(get_u8(child(s, 10) + UE_HIDDEN), 1);
    EXPECT_EQ(get_u32(s + US_INPUT_LISTENER), D + CHOOSER_INPUT_CB);
    EXPECT_EQ(get_u8(s + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(s), SF_RISING);
    EXPECT_EQ(call<u32>(CH_IS_OPEN, D), 1u);
  }
  // Turning input off also hides child 20, so the flag and what the player sees stay in step.
  call<void>(CH_ENABLE_INPUT, D, 0u);
  EXPECT_EQ(get_u8(D + CHOOSER_INPUT_ON), 0);
  EXPECT_EQ(get_u8(child(s, 20) + UE_HIDDEN), 1);
  call<void>(CH_ENABLE_10, D, 1u);
  EXPECT_EQ(get_u8(child(s, 10) + UE_HIDDEN), 0);
}

// The choice is the option's id minus 4. It is stored and the screen closes even when the pad that
// pressed may not be taken; only the pad index and the selection depend on the enabled mask.
TEST_F(Chooser, AnOptionStoresTheChoiceTakesThePadAndCloses) {
  struct Case {
    s32 id;
    u32 enabled_mask;
    s32 pad;
    s32 choice;
    s32 pair0, selected;
  };
  // Bit n of the mask enables pad n. Mask 0x3 lets pad 1 be taken, while 0x1 covers only pad 0, so
  // pad 1 leaves 77 and -1 in place although choice 2 is stored.
  const Case cases[] = {
      {4, 0x3, 1, 0, 1, 1}, {5, 0x3, 0, 1, 0, 0}, {6, 0x3, 1, 2, 1, 1},
      {6, 0x1, 1, 2, 77, -1},  // the pad that chose is not enabled: state and selection stay
      {7, 0x3, 1, 1, 77, -1},  // not an option: nothing
  };
  for (const Case& k : cases) {
    // The chooser opens on choice 1, which is what the id 7 case must still find after its call.
    put_u32(STATE_W08, 1);
    call<void>(CH_OPEN, D);
    // 77 is a marker that no pad index can equal here, so an untouched word is easy to recognise.
    put_u32(STATE_PAIR10, 77);
    put_u32(MENU_PAD_DEVICE + 4, u32(-1));
    put_u32(MENU_PAD_DEVICE + 8, k.enabled_mask);
    put_u32(s + US_INPUT_PAD, u32(k.pad));
    sounds.clear();
    put_vtable(CHOOSER_VT, {0, 0, CH_INVOKE});
    // As a button calls its activation listener: entry +8 with its own id.
    const u32 listener = get_u32(child(s, 4) + UE_LISTENER);
    call<void>(get_u32(get_u32(listener) + 8), listener, k.id);
    EXPECT_EQ(call<u32>(CH_CHOICE, D), u32(k.choice)) << k.id;
    EXPECT_EQ(s32(get_u32(STATE_PAIR10)), k.pair0) << k.id;
    EXPECT_EQ(s32(get_u32(MENU_PAD_DEVICE + 4)), k.selected) << k.id;
    const bool option = k.id >= 4 && k.id <= 6;
    EXPECT_EQ(sounds, option ? std::vector<s32>{9} : std::vector<s32>{}) << k.id;
    EXPECT_EQ(get_u8(s + US_VISIBLE), option ? 0 : 1) << k.id;
    EXPECT_EQ(fade_state(s) == SF_FALLING, option) << k.id;
  }
}

// Bit 0x800 cancels, sounds 4 and hides the screen, and goes before the other bits. Without it,
// 0x2 sounds 6 and comes before 0x1, which sounds 5, so 0x3 gives a single 6.
TEST_F(Chooser, ScreenInputCancelsOrSounds) {
  struct Case {
    bool enabled;
    u32 mask;
    std::vector<s32> sounds;
    bool cancelled;
  };
  const Case cases[] = {
      {true, 0x800 | 0x2, {4}, true}, {true, 0x800 | 0x1, {4}, true}, {true, 0x2, {6}, false},
      {true, 0x1, {5}, false},        {true, 0x3, {6}, false},        {true, 0x100, {}, false},
      {false, 0x800, {}, false},
  };
  for (const Case& k : cases) {
    put_u32(STATE_W08, 2);
    call<void>(CH_OPEN, D);
    // This has to follow the open, because opening turns input back on. While it is off even 0x800
    // does nothing.
    call<void>(CH_ENABLE_INPUT, D, k.enabled ? 1u : 0u);
    sounds.clear();
    press(s, k.mask);
    EXPECT_EQ(sounds, k.sounds) << k.mask;
    EXPECT_EQ(call<u32>(CH_CANCELLED, D), k.cancelled ? 1u : 0u) << k.mask;
    EXPECT_EQ(get_u8(s + US_VISIBLE), k.cancelled ? 0 : 1) << k.mask;
    // Cancelling does not restore or clear the choice, so an owner must ask for the cancelled flag
    // and not judge by the choice.
    EXPECT_EQ(call<u32>(CH_CHOICE, D), 2u) << "the choice at open stays";
  }
}

TEST_F(Chooser, UpdateAndDrawWhileOpen) {
  // Before the open there is no screen, so update returns 0 and neither call passes anything on.
  EXPECT_EQ(call<u32>(CH_UPDATE, D, 0.5f), 0u);
  call<void>(CH_DRAW, D);
  EXPECT_TRUE(screen_draws.empty() && screen_updates.empty());
  call<void>(CH_OPEN, D);
  EXPECT_EQ(call<u32>(CH_UPDATE, D, 0.5f), 0u);
  call<void>(CH_DRAW, D);
  hidden(s);
  // The screen still gets this last time step, 0.25, before the dialog reports it gone and closes.
  EXPECT_EQ(call<u32>(CH_UPDATE, D, 0.25f), 1u);
  EXPECT_EQ(get_u8(s + US_VISIBLE), 0);
  EXPECT_EQ(call<u32>(CH_IS_OPEN, D), 0u);
  EXPECT_EQ(screen_updates, (std::vector<std::pair<u32, f32>>{{s, 0.5f}, {s, 0.25f}}));
  EXPECT_EQ(screen_draws, std::vector<u32>{s});
  // The pad taken on its own: pad 1 enabled.
  call<void>(CH_OPEN, D);
  // Mask 0x2 has only bit 1 set, so pad 1 is the one that can be taken.
  put_u32(MENU_PAD_DEVICE + 8, 0x2);
  put_u32(s + US_INPUT_PAD, 1);
  call<void>(CH_TAKE_PAD, D);
  EXPECT_EQ(get_u32(STATE_PAIR10), 1u);
  EXPECT_EQ(get_u32(MENU_PAD_DEVICE + 4), 1u);
}

// ---- countdown dialog ----

class Countdown : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // This dialog has no fixed screen: the id is an argument of its open call, so the 51 here and
    // the one passed there must agree.
    s = screen(0, 51, {200});
    call<u32>(CD_CTOR, D);
  }
  u32 s = 0;
};

TEST_F(Countdown, ConstructionAndOpen) {
  // The answer is 1 from construction on, so a countdown nobody reacts to already holds its
  // result.
  EXPECT_EQ(call<u32>(CD_ANSWER, D), 1u);
  EXPECT_EQ(get_f32(D + CDLG_LIMIT), 0.0f);
  EXPECT_EQ(get_u32(D + CDLG_SCREEN), 0u);
  EXPECT_EQ(get_u32(D + CDLG_CALLBACK + MCB_VTABLE), CDLG_VT);
  EXPECT_EQ(get_u32(D + CDLG_CALLBACK + MCB_TARGET), D);
  EXPECT_EQ(get_u32(D + CDLG_CALLBACK + MCB_PMF + 8), CD_ON_INPUT);
  // Unlike the message dialog, whose update returns 0 without a screen, this one returns 1, so an
  // owner sees it as finished.
  EXPECT_EQ(call<u32>(CD_UPDATE, D, 0.5f), 1u) << "never opened";
  EXPECT_EQ(call<u32>(CD_IS_SHOWN, D), 0u);

  put_u8(D + CDLG_ANSWER, 0);
  put_f32(D + CDLG_LIMIT, 3.0f);
  put_f32(D + CDLG_ELAPSED, 2.0f);
  call<void>(CD_OPEN, D, 51);
  EXPECT_EQ(call<u32>(CD_ANSWER, D), 1u);
  // Opening clears the limit and the elapsed time, so a limit must be set after the open; one set
  // before is lost.
  EXPECT_EQ(get_f32(D + CDLG_LIMIT), 0.0f);
  EXPECT_EQ(get_f32(D + CDLG_ELAPSED), 0.0f);
  EXPECT_EQ(call<u32>(CD_SCREEN_ID, D), 51u);
  EXPECT_EQ(get_u32(D + CDLG_SCREEN), s);
  EXPECT_EQ(get_u32(s + US_INPUT_LISTENER), D + CDLG_CALLBACK);
  EXPECT_EQ(call<u32>(CD_IS_SHOWN, D), 1u);
  EXPECT_EQ(fade_state(s), SF_RISING);
  // Without a limit nothing counts.
  EXPECT_EQ(call<u32>(CD_UPDATE, D, 0.5f), 0u);
  // With a limit of 0 the time stands still and the digits' text is left unset, so the dialog
  // waits for a button.
  EXPECT_EQ(get_f32(D + CDLG_ELAPSED), 0.0f);
  EXPECT_EQ(get_u32(child(s, 200) + UTX_STRING), 0u);
  call<void>(CD_DRAW, D, 0.75f);
  EXPECT_EQ(screen_draws, std::vector<u32>{s});
}

TEST_F(Countdown, TheDigitsCountDownAndTheLimitClosesIt) {
  call<void>(CD_OPEN, D, 51);
  call<void>(CD_SET_LIMIT, D, 10.0f);
  // Half-second frames: the whole seconds left, 0 at the limit, then the hide.
  struct Frame {
    f32 elapsed;
    std::u16string digits;
    bool leaving;
  };
  // The digits are the time left rounded up: at 0.5 of 10 seconds 9.5 are left and show 10, at 1.5
  // it is 8.5 and shows 9. At exactly 10.0 they show 0 with the screen still up; the next frame
  // starts the fade out.
  const Frame frames[] = {{0.5f, u"10", false}, {1.0f, u"9", false}, {1.5f, u"9", false},
                          {9.5f, u"1", false},  {10.0f, u"0", false}, {10.5f, u"0", true}};
  f32 at = 0.0f;
  for (const Frame& f : frames) {
    // Steps of 0.5 add up exactly, so this loop and the dialog's own clock stay equal and can be
    // compared without a tolerance.
    while (at < f.elapsed) {
      // Even the frame that starts the fade out returns 0; the 1 comes only once the screen is
      // gone.
      EXPECT_EQ(call<u32>(CD_UPDATE, D, 0.5f), 0u);
      at += 0.5f;
    }
    EXPECT_EQ(get_f32(D + CDLG_ELAPSED), f.elapsed);
    EXPECT_EQ(text_of(child(s, 200)), f.digits) << f.elapsed;
    EXPECT_EQ(fade_state(s) == SF_FALLING, f.leaving) << f.elapsed;
  }
  EXPECT_EQ(call<u32>(CD_ANSWER, D), 1u) << "a countdown that runs out answers 1";
  hidden(s);
  EXPECT_EQ(call<u32>(CD_UPDATE, D, 0.5f), 1u);
  EXPECT_EQ(get_u32(D + CDLG_SCREEN), 0u);
  EXPECT_EQ(get_u8(s + US_VISIBLE), 0);
  // A limit set later keeps the time already counted.
  put_f32(D + CDLG_ELAPSED, 4.0f);
  call<void>(CD_SET_LIMIT, D, 6.0f);
  EXPECT_EQ(get_f32(D + CDLG_ELAPSED), 4.0f);
}

TEST_F(Countdown, ButtonsAnswer) {
  // Bit 0x800 answers 1 and bit 0x100 answers 0, with 0x800 winning when both are down. The -1 is
  // not a dialog value: it marks a mask that must change nothing.
  const std::pair<u32, s32> cases[] = {{0x800, 1}, {0x100, 0}, {0x900, 1}, {0x1, -1}};
  for (auto [mask, answer] : cases) {
    call<void>(CD_OPEN, D, 51);
    // Opening sets the answer to 1, which would hide a missing write, so 7 takes its place.
    put_u8(D + CDLG_ANSWER, 7);
    sounds.clear();
    call<void>(CD_ON_INPUT, D, mask);
    EXPECT_EQ(get_u8(D + CDLG_ANSWER), answer < 0 ? 7 : answer) << mask;
    EXPECT_EQ(sounds, answer < 0 ? std::vector<s32>{} : std::vector<s32>{9}) << mask;
    EXPECT_EQ(fade_state(s) == SF_FALLING, answer >= 0) << mask;
  }
}

// ---- text-tag handler ----

constexpr u32 TAG_CTOR = 0x2e2180, TAG_GET = 0x2e21b0, TAG_SET_PARENT = 0x2e21c0,
              TAG_HANDLE = 0x2e21f0, TAG_DTOR = 0x2e23c0, DEFAULT_EXPAND = 0x1e53b0;
// The buffers lie 0x400 bytes apart, room for 512 UTF-16 units, well above the largest capacity of
// 128 used below.
constexpr u32 OUT = 0x710000, TAG = 0x710400;

class TagHandler : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    put_u16string(MENU_TAG_NAME_1, u"padbutton");
    put_u16string(MENU_TAG_NAME_2, u"padstickx");
    strings(3, {{53, u"(X)"}, {54, u"(L)"}});
    // The fourth word of a handler's class table is its expand entry. The base handler gets the
    // default one, which the menu handler falls back on for tags it does not know.
    put_vtable(TEXT_HANDLER_TABLE, {0, 0, 0, DEFAULT_EXPAND});
    put_u32(MENU_TAG_BASE_HANDLER, TEXT_HANDLER_TABLE);
    // The constructor links the new handler to the base handler as its parent, so unknown tags
    // have somewhere to go from the start.
    call<u32>(TAG_CTOR, MENU_TAG_HANDLER);
    put_vtable(MENU_TAG_HANDLER_VT, {0, 0, 0, TAG_HANDLE});
  }
};

TEST_F(TagHandler, ConstructionParentAndDestruction) {
  EXPECT_EQ(call<u32>(TAG_GET), MENU_TAG_HANDLER);
  EXPECT_EQ(get_u32(MENU_TAG_HANDLER + MTAG_VTABLE), MENU_TAG_HANDLER_VT);
  EXPECT_EQ(get_u32(MENU_TAG_HANDLER + MTAG_PARENT), MENU_TAG_BASE_HANDLER);
  call<void>(TAG_SET_PARENT, MENU_TAG_HANDLER, 0x720000u);
  EXPECT_EQ(get_u32(MENU_TAG_HANDLER + MTAG_PARENT), 0x720000u);
  // A parent of 0 does not leave the handler without one: it puts the base handler back, so the
  // fallback has a target.
  call<void>(TAG_SET_PARENT, MENU_TAG_HANDLER, 0u);
  EXPECT_EQ(get_u32(MENU_TAG_HANDLER + MTAG_PARENT), MENU_TAG_BASE_HANDLER);
  // Destruction returns the handler's own address and puts the base class table back into it; a
  // null handler just gives 0.
  EXPECT_EQ(call<u32>(TAG_DTOR, MENU_TAG_HANDLER, 0u), MENU_TAG_HANDLER);
  EXPECT_EQ(get_u32(MENU_TAG_HANDLER), TEXT_HANDLER_TABLE);
  EXPECT_EQ(call<u32>(TAG_DTOR, 0u, 1u), 0u);
}

// A tag whose first nine characters match a known name, in either letter case, is replaced by a
// bank 3 string and gives 0. Other tags go to the parent, whose result of 1 is passed back.
TEST_F(TagHandler, NamedTagsBecomeBankStrings) {
  struct Case {
    std::u16string tag;
    s32 length;
    u32 flags;
    s32 capacity;
    std::u16string out;
    u32 result;
  };
  // Without flags the string gets a space on both sides; bit 0 drops the leading one and bit 1 the
  // trailing one. The capacity counts the terminator, so 4 leaves three characters: " (X".
  const Case cases[] = {
      {u"padbutton", 9, 0, 128, u" (X) ", 0},
      {u"padbutton", 9, 3, 128, u"(X)", 0},
      {u"padbutton", 9, 1, 128, u"(X) ", 0},
      {u"padbutton", 9, 2, 128, u" (X)", 0},
      {u"PadButton", 9, 3, 128, u"(X)", 0},
      {u"padbuttonzz", 11, 3, 128, u"(X)", 0},  // only 9 characters are compared
      {u"padbutto", 8, 3, 128, u"padbutto", 1},   // the parent copies the tag's text
      {u"PADSTICKX", 9, 0, 128, u" (L) ", 0},
      {u"colour", 6, 0, 128, u"colour", 1},
      {u"padbutton", 9, 0, 4, u" (X", 0},  // cut to the capacity
  };
  for (const Case& k : cases) {
    // Text follows the tag directly, so only the length passed in marks its end; reading further
    // would show up in the copied tags.
    put_u16string(TAG, k.tag + u"}rest");
    put_u16string(OUT, u"old text");
    EXPECT_EQ(call<u32>(TAG_HANDLE, MENU_TAG_HANDLER, OUT, TAG, k.length, k.capacity, k.flags),
              k.result)
        << std::string(k.tag.begin(), k.tag.end());
    EXPECT_EQ(get_u16string(OUT), k.out) << std::string(k.tag.begin(), k.tag.end());
  }
}

}  // namespace dialogs_test
}  // namespace menus_test
