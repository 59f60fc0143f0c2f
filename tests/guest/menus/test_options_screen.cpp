// The options screen: the settings it loads into the list, the item cases through the game's
// jump table as the items' listener reaches them, the list hints, the progressive-scan
// confirmation over the real countdown dialog, and the cross-fade panel it opens.
#include "guest/display/display.h"
#include "guest/system/system.h"
#include "tests/guest/menus/option_screens_fixture.h"

namespace option_screens_test {
namespace options_test {

// Drives the guest options screen, as embedded in the menu system, through its own entry points
// and reads the results from guest memory. The fixture plants the list, the backdrop, the
// cross-fade screen and three dialog screens, then runs the constructor; each test that needs a
// live screen calls enter, which loads the settings and attaches the listeners. After that,
// choices and button masks go in through those listeners, and settings, sounds and draw lists are
// read back. Fades are not waited for: a test marks a node hidden and runs the update again.
constexpr u32 OPT = MENU_SYSTEM + MSYS_OPTIONS;
constexpr u32 CTOR = 0x2a5990, DTOR = 0x2a6b70, RESET = 0x2a5d50, ENTER = 0x2a5d00,
              UPDATE = 0x2a5d70, DRAW = 0x2a5f40;
// Each pad has 120 bytes, ten effects of 12 bytes. Within an effect, word 0 is the motor, the
// float at +4 the time left and the float at +8 the strength. Pad 1's effects therefore start at
// 0x3cfd00 + 120 = 0x3cfd78.
constexpr u32 RUMBLE_EFFECTS = 0x3cfd00, RUMBLE_PAD_BYTES = 120, RUMBLE_EFFECT_BYTES = 12;

class OptionsScreen : public OptionScreensTest {
 protected:
  void SetUp() override {
    OptionScreensTest::SetUp();
    list = screen(OPTS_SCREEN);
    for (s32 id : {4, 5, 6, 7, 8, 9, 10, 11, 14, 101}) child(list, id);
    backdrop = screen(OPTS_BACKDROP_SCREEN);
    xfade = screen(XFP_SCREEN);
    // Ids 50, 51 and 52 are the three steps of the progressive-scan question: the warning, the
    // countdown and the keep question. Each gets a digits child for the countdown dialog to write
    // to.
    for (s32 id : {50, 51, 52}) dialogs[id] = screen(id), child(dialogs[id], CDLG_DIGITS_CHILD);
    // Starts at 3 although the screen offers two formats, so that the count of 2 read after enter
    // is known to come from the screen.
    put_u32(find(list, 11) + UCH_COUNT, 3);
    for (s32 id : {4, 6, 7, 9}) put_u32(find(list, id) + UCH_COUNT, 3);
    put_u32(find(list, 5) + SETP_STEPS, 5);
    // The countdown dialog's listener: its class table and member record.
    put_vtable(CDLG_VT, {0, 0, 0x2dbc60});
    // The last word is the address of the member that the dialog's listener calls. The table and
    // this record are written before the constructor runs, because the constructor sets up the
    // dialog embedded in the screen.
    put_words(CDLG_PMF, {0, 0xffffffff, 0x2dbf00});
    call<u32>(CTOR, OPT);
  }
  // The argument is the mode the screen is entered from. The default of 3 leaves the music alone;
  // entering from mode 2 requests music 2.
  void enter(s32 previous = 3) { call<void>(ENTER, OPT, previous); }
  s32 index(s32 id) { return s32(get_u32(find(list, id) + UCH_INDEX)); }
  // Acts as the player changing an item. The index is written first because the listener reads the
  // new value from the item when it is activated. The listeners are attached by enter, so enter
  // must have run.
  void choose(s32 id, s32 value) {
    put_u32(find(list, id) + UCH_INDEX, u32(value));
    activate(find(list, id));
  }
  u32 list = 0, backdrop = 0, xfade = 0;
  std::map<s32, u32> dialogs;
};

TEST_F(OptionsScreen, ConstructionBuildsTheListenersAndTheEmbeddedPanels) {
  EXPECT_EQ(get_u32(OPT), MENU_VT_OPTIONS);
  for (const OptsCallback& cb : OPTS_SPARE_CBS) {
    EXPECT_EQ(get_u32(OPT + cb.offset), cb.table);
    EXPECT_EQ(get_u32(OPT + cb.offset + MCB_TARGET), OPT);
  }
  EXPECT_EQ(get_u32(OPT + OPTS_FOCUS_CB), OPTS_CB_VT2);
  EXPECT_EQ(get_u32(OPT + OPTS_ITEM_CB + MCB_PMF + 8), op::OPTS_ON_ITEM);
  EXPECT_EQ(get_u32(OPT + OPTS_PANEL), XFP_VT);
  EXPECT_EQ(get_u32(OPT + OPTS_DIALOG + CDLG_CALLBACK), CDLG_VT);
  // Non-zero words in the two adjacent page fields, so the zeros read below must come from the
  // reset.
  put_words(OPT + OPTS_PAGE1, {7, 8});
  call<void>(RESET, OPT);
  EXPECT_EQ(get_u32(OPT + OPTS_PAGE1), 0u);
  EXPECT_EQ(get_u32(OPT + OPTS_PAGE2), 0u);
  // Destroyed: the class tables down to the base, the panel through its chain.
  EXPECT_EQ(call<u32>(DTOR, OPT, 0u), OPT);
  EXPECT_EQ(get_u32(OPT), MENU_OBJECT_VT);
  EXPECT_EQ(get_u32(OPT + OPTS_PANEL), 0x392700u);
  // Destroying a null object returns 0, even with 1 as the second argument.
  EXPECT_EQ(call<u32>(DTOR, 0u, 1u), 0u);
}

TEST_F(OptionsScreen, ShowLoadsEverySettingIntoItsItem) {
  // The fields up to aspect are what the game holds before enter, and steps is the slider's size.
  // The fields from position on are what the items must show afterwards.
  struct Case {
    s32 w60;
    f32 level;
    u8 b90, b8d, progressive;
    s32 aspect;
    s32 steps, position, audio, vibration, format;
  };
  // The slider position is level times steps, rounded with halves away from zero: 0.5 * 5 = 2.5
  // gives 3, -0.5 * 5 gives -3, and 0.3 * 10 gives 3. Vibration is inverted: flag 1 shows choice
  // 0. The order of the rows matters for the format item: aspect 2 sets index 1 in the second row,
  // the next two rows are refused and keep that 1, and aspect 7 brings it back to 0.
  const Case cases[] = {
      {1, 0.5f, 1, 1, 0, 0, 5, 3, 1, 0, 0}, {2, 1.0f, 0, 0, 1, 2, 5, 5, 2, 1, 1},
      // Aspect modes 4 and 3 read as choice 2, which two choices refuse: the index stays.
      {0, 0.0f, 2, 1, 2, 4, 5, 0, 0, 0, 1}, {0, -0.5f, 0, 1, 0, 3, 5, -3, 0, 0, 1},
      {0, 0.3f, 0, 1, 0, 7, 10, 3, 0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    put_u32(GST_W60, u32(k.w60));
    put_f32(GST_F64, k.level);
    put_u8(GST_B90, k.b90);
    put_u8(GST_B8D, k.b8d);
    put_u8(DISP_PROGRESSIVE, k.progressive);
    put_u32(DISP_ASPECT_MODE, u32(k.aspect));
    put_u32(find(list, 5) + SETP_STEPS, u32(k.steps));
    calls.clear();
    enter();
    EXPECT_EQ(get_u32(OPT + MOBJ_NEXT_MODE), 3u);
    EXPECT_EQ(get_u32(OPT + OPTS_LIST), list);
    EXPECT_EQ(get_u32(OPT + OPTS_BACKDROP), backdrop);
    EXPECT_EQ(index(4), k.audio);
    EXPECT_EQ(s32(get_u32(find(list, 5) + SETP_STEP)), k.position);
    EXPECT_EQ(get_u32(find(list, 5) + SETP_WORD196), 1u);
    EXPECT_EQ(index(6), s32(k.b90));
    EXPECT_EQ(index(7), k.vibration);
    EXPECT_EQ(index(9), s32(k.progressive));
    EXPECT_EQ(index(11), k.format);
    EXPECT_EQ(get_u32(find(list, 11) + UCH_COUNT), 2u) << "16:9 is not the default";
    for (s32 id : {4, 5, 6, 7, 9, 10, 11, 14})
      EXPECT_EQ(get_u32(find(list, id) + UE_LISTENER), OPT + OPTS_ITEM_CB) << id;
    // Child 8 exists in the list but is not wired, so activating it would not reach the screen.
    EXPECT_EQ(get_u32(find(list, 8) + UE_LISTENER), 0u);
    EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), OPT + OPTS_INPUT_CB);
    EXPECT_EQ(get_u32(list + US_FOCUS_LISTENER), OPT + OPTS_FOCUS_CB);
    // Focus starts on item 10, and the hint checked next is the text that belongs to that item.
    EXPECT_EQ(get_u32(list + US_FOCUS), find(list, 10));
    EXPECT_EQ(text_of(find(list, 101)), label(5, 364));
    EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
    EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 1);
    EXPECT_EQ(fade_state(backdrop), SF_RISING);
    EXPECT_EQ(get_u32(OPT + OPTS_PANEL + XFP_LISTENER), OPT + OPTS_PANEL_CB);
    EXPECT_EQ(get_u32(OPT + OPTS_PANEL + SPN_SOUND1), 1u);
    EXPECT_EQ(get_u32(OPT + OPTS_PANEL + SPN_SOUND2), 2u);
    EXPECT_EQ(get_u32(OPT + OPTS_PANEL + SPN_SOUND4), 5u);
    // The refresh ran the tree pass of the two nodes, backdrop first.
    EXPECT_EQ(calls_of(NODE_PASS), (std::vector<Call>{{NODE_PASS, backdrop, 0, 0, 0.0f},
                                                     {NODE_PASS, list, 0, 0, 0.0f}}));
  }
  // Music 2 only when entered from mode 2.
  put_u32(MUSIC_LAST_REQUEST, 77);
  enter(5);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 77u);
  enter(2);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 2u);
}

}  // namespace options_test
}  // namespace option_screens_test

namespace option_screens_test {
namespace options_test {

TEST_F(OptionsScreen, ItemsStoreTheirSettingThroughTheJumpTable) {
  enter();
  // Audio word, save flag, screen format: the choice's index stored as the setting.
  struct Case {
    s32 id, value;
    u32 address;
    u32 stored;
    s32 sound;
  };
  const Case cases[] = {{4, 2, GST_W60, 2, 13}, {4, 0, GST_W60, 0, 13},
                        {11, 1, GST_W5C, 1, 13}, {11, 0, GST_W5C, 0, 13}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    // Both records are cleared on each pass, so the refresh counted after the loop belongs to the
    // last case alone, format index 0.
    posted.clear(), calls.clear();
    // The marker makes a stored 0 distinguishable from no store at all.
    put_u32(k.address, 77);
    choose(k.id, k.value);
    EXPECT_EQ(get_u32(k.address), k.stored);
    EXPECT_EQ(posted, std::vector<s32>{k.sound});
  }
  EXPECT_EQ(get_u32(OPTS_APPLIED_FORMAT), 0u) << "the front end's applied format follows";
  EXPECT_EQ(calls_of(NODE_PASS).size(), 2u) << "and the screen refreshes";
  // The setting is a flag, not the index: choice 2 is stored as 1 and choice 0 as 0.
  for (auto [value, stored] : {std::pair<s32, u8>{2, 1}, {0, 0}}) {
    choose(6, value);
    EXPECT_EQ(get_u8(GST_B90), stored);
  }
  // The slider: level = position / steps.
  posted.clear();
  // Position 3 of the 5 steps set up by the fixture gives 3 / 5 = 0.6.
  put_u32(find(list, 5) + SETP_STEP, 3);
  activate(find(list, 5));
  EXPECT_EQ(get_f32(GST_F64), 0.6f);
  EXPECT_EQ(posted, std::vector<s32>{11});
  // Ids whose case does nothing, and the action case: only the select sound.
  posted.clear();
  // Called directly, because id 8 has no listener and ids 15 and 3 are not children of this list.
  call<void>(op::OPTS_ON_ITEM, OPT, 8);
  call<void>(op::OPTS_ON_ITEM, OPT, 15);
  call<void>(op::OPTS_ON_ITEM, OPT, 3);
  EXPECT_TRUE(posted.empty());
  activate(find(list, 10));
  EXPECT_EQ(posted, std::vector<s32>{9});
}

TEST_F(OptionsScreen, VibrationOnShakesTheListsPadAndOffResetsThePorts) {
  enter();
  // The pad that drives the list is the one that shakes, so the effect must appear in pad 1's
  // block, not pad 0's.
  put_u32(list + US_INPUT_PAD, 1);
  // The flag starts at 0 so that choice 0, which means on, has to change it.
  put_u8(GST_B8D, 0);
  choose(7, 0);
  EXPECT_EQ(get_u8(GST_B8D), 1);
  bool found = false;
  // Looks through all ten slots (120 / 12), because the test does not depend on which slot the
  // effect takes.
  for (u32 i = 0; i < 10; ++i) {
    const u32 e = RUMBLE_EFFECTS + RUMBLE_PAD_BYTES + RUMBLE_EFFECT_BYTES * i;
    if (get_f32(e + 4) == 1.0f && get_f32(e + 8) == 0.5f && get_u32(e) == 1) found = true;
  }
  EXPECT_TRUE(found) << "pad 1 vibrates on motor 1 at 0.5 for 1 s";
  // Choice 1 is off. Besides the flag, the time of every effect on the pad must be 0, so the shake
  // started above is cut short.
  choose(7, 1);
  EXPECT_EQ(get_u8(GST_B8D), 0);
  for (u32 i = 0; i < 10; ++i)
    EXPECT_EQ(get_f32(RUMBLE_EFFECTS + RUMBLE_PAD_BYTES + RUMBLE_EFFECT_BYTES * i + 4), 0.0f);
}

// Traces the dialogs from 50 to 51 to 52. Accepting the warning switches the mode on for the
// countdown, the end of the countdown switches it off again, and only a 0x100 answer at the last
// question brings it back for good.
TEST_F(OptionsScreen, ProgressiveScanNeedsTwoConfirmations) {
  struct Case {
    u32 warning_mask;  // the answer at the warning
    u32 keep_mask;     // the answer at the keep question (0: none, the countdown runs out)
    u8 progressive;
    s32 item9;
  };
  const Case cases[] = {{0x100, 0x100, 1, 1}, {0x100, 0, 0, 0}, {0x800, 0, 0, 0}, {0x100, 0x800, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.warning_mask << " " << k.keep_mask);
    enter();
    // Set after enter, because an earlier case may have left the mode on. Later reads of 1 then
    // come from the dialogs.
    put_u8(DISP_PROGRESSIVE, 0);
    choose(9, 1);
    EXPECT_EQ(get_u8(list + US_VISIBLE), 0);
    EXPECT_EQ(get_u32(OPT + OPTS_DIALOG + CDLG_SCREEN), dialogs[50]);
    calls.clear();
    call<void>(DRAW, OPT, 0.5f);
    EXPECT_EQ(drawn(), (std::vector<u32>{backdrop, dialogs[50]})) << "the dialog in place of the list";
    press(dialogs[50], k.warning_mask);
    // Marks the dialog's fade as finished. The update moves on to the next step only when the
    // dialog is hidden, and it returns 0 because the options screen itself is not leaving.
    set_hidden(dialogs[50]);
    EXPECT_EQ(call<u32>(UPDATE, OPT, 0.1f), 0u);
    // Refusing the warning ends the sequence at once: the list returns, item 9 goes back to index
    // 0 and the mode was not touched.
    if (k.warning_mask != 0x100) {
      EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
      EXPECT_EQ(index(9), 0);
      EXPECT_EQ(get_u8(DISP_PROGRESSIVE), 0);
      continue;
    }
    EXPECT_EQ(get_u8(DISP_PROGRESSIVE), 1) << "tried during the countdown";
    EXPECT_EQ(get_u32(OPT + OPTS_DIALOG + CDLG_SCREEN), dialogs[51]);
    EXPECT_EQ(get_f32(OPT + OPTS_DIALOG + CDLG_LIMIT), 10.0f);
    // 11 seconds is past the limit of 10, so a single update is enough to run the countdown out.
    call<u32>(UPDATE, OPT, 11.0f);
    EXPECT_EQ(fade_state(dialogs[51]), SF_FALLING) << "the countdown ran out";
    set_hidden(dialogs[51]);
    call<u32>(UPDATE, OPT, 0.1f);
    EXPECT_EQ(get_u8(DISP_PROGRESSIVE), 0);
    EXPECT_EQ(get_u32(OPT + OPTS_DIALOG + CDLG_SCREEN), dialogs[52]);
    // With mask 0 no button is pressed and the dialog simply closes, which counts as a refusal.
    if (k.keep_mask != 0) press(dialogs[52], k.keep_mask);
    set_hidden(dialogs[52]);
    call<u32>(UPDATE, OPT, 0.1f);
    EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
    EXPECT_EQ(get_u8(DISP_PROGRESSIVE), k.progressive);
    EXPECT_EQ(index(9), k.item9);
  }
  // Index 0 switches it off at once, with no dialog.
  put_u8(DISP_PROGRESSIVE, 1);
  // Cleared so that a dialog opened by switching off would show up as a non-zero screen word.
  put_u32(OPT + OPTS_DIALOG + CDLG_SCREEN, 0);
  choose(9, 0);
  EXPECT_EQ(get_u8(DISP_PROGRESSIVE), 0);
  EXPECT_EQ(get_u32(OPT + OPTS_DIALOG + CDLG_SCREEN), 0u);
}

TEST_F(OptionsScreen, BackLeavesOnlyOnTheExactMaskAndThePanelHoldsTheScreen) {
  enter();
  // 0x900 is 0x800 with 0x100 also held. The mask is compared as a whole, so the extra bit
  // prevents leaving.
  press(list, 0x900);
  EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 1);
  posted.clear();
  press(list, 0x800);
  EXPECT_EQ(posted, std::vector<s32>{9});
  EXPECT_EQ(get_u8(backdrop + US_VISIBLE), 0);
  EXPECT_EQ(get_u8(list + US_VISIBLE), 0);
  EXPECT_EQ(call<u32>(UPDATE, OPT, 0.1f), 0u) << "fading";
  // The update reports 1 only once the backdrop has finished fading.
  set_hidden(backdrop);
  EXPECT_EQ(call<u32>(UPDATE, OPT, 0.1f), 1u);

  // The panel item opens the cross-fade panel, which keeps the screen from finishing.
  enter();
  activate(find(list, 14));
  EXPECT_EQ(get_u8(list + US_VISIBLE), 0);
  EXPECT_EQ(get_u8(xfade + US_VISIBLE), 1);
  // A hidden backdrop ended the screen a moment ago; with the panel open the update must still
  // return 0.
  set_hidden(backdrop);
  calls.clear();
  EXPECT_EQ(call<u32>(UPDATE, OPT, 0.1f), 0u);
  EXPECT_EQ(updated(), (std::vector<u32>{list, xfade, backdrop}));
  calls.clear();
  call<void>(DRAW, OPT, 0.5f);
  EXPECT_EQ(drawn(), (std::vector<u32>{backdrop, xfade}));
}

TEST_F(OptionsScreen, FocusMovesPlayTheSoundAndSetTheHint) {
  enter();
  // Items 9 and 10 take hint 364 and the others tested take 361, including ids 2 and 15, which
  // have no child in the list.
  const std::pair<s32, s32> cases[] = {{9, 364}, {10, 364}, {4, 361}, {8, 361}, {14, 361},
                                       {2, 361}, {15, 361}};
  for (auto [id, hint] : cases) {
    posted.clear();
    // Goes through the focus listener's invoker with two arguments; the hint is expected to follow
    // the second, the id.
    call<void>(op::OPTS_INVOKE2, OPT + OPTS_FOCUS_CB, 4u, u32(id));
    EXPECT_EQ(posted, std::vector<s32>{5});
    EXPECT_EQ(text_of(find(list, 101)), label(5, u32(hint))) << id;
  }
  // The pages' hints, on page nodes the screen is given.
  const u32 page = screen(60);
  const u32 hint = child(page, OPTS_PAGE_HINT_CHILD), toggle = child(page, OPTS_PAGE2_TOGGLE_CHILD);
  put_u32(OPT + OPTS_PAGE1, page);
  put_u32(OPT + OPTS_PAGE2, page);
  call<void>(0x2a6800, OPT, 0u, 13u);
  EXPECT_EQ(text_of(hint), label(5, 361));
  call<void>(0x2a6800, OPT, 0u, 12u);
  EXPECT_EQ(text_of(hint), label(5, 364));
  for (s32 id : {106, 105}) {
    // Shown again before each call, since both ids must hide it and the first would otherwise
    // cover for the second.
    put_u8(toggle + UE_HIDDEN, 0);
    call<void>(0x2a6940, OPT, 0u, u32(id));
    EXPECT_EQ(get_u8(toggle + UE_HIDDEN), 1);
    EXPECT_EQ(text_of(hint), label(5, id == 106 ? 361 : 364));
  }
}

}  // namespace options_test
}  // namespace option_screens_test
