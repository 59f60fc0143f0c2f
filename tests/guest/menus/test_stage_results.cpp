// The stage results screen: the next mode it returns to, the save offer before the figures, the
// targets and texts taken from the profile entry, the tally's phases with the loop sound, the
// inputs that skip, leave, choose a difficulty or save, and the plain form without statistics.
#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace stage_results_test {

constexpr u32 S = MENU_SYSTEM + MSYS_RESULTS;
constexpr s32 ENTRY = 7;

// These are the child ids of the main screen that the tests read by number. An id a test looks up
// through text or hidden_child has to be listed here, or there is no child to find.
std::vector<s32> results_children() {
  return {3, 4, 5, 7, 8, 9, 11, 12, 21, 22, 23, 24, 27, 28, 101, 102, 103};
}

class StageResults : public ResultScreensTest {
 protected:
  // The defaults describe a visit with statistics, an unlocked entry, two columns and nothing to
  // save. Tests change single fields from there, and must do so before calling open if the opening
  // is to see them.
  void SetUp() override {
    ResultScreensTest::SetUp();
    main = rscreen(0, RESULTS_MAIN_ID, results_children());
    back = rscreen(1, RESULTS_BACKDROP_ID, {});
    chooser = rscreen(2, CHOOSER_SCREEN_ID, {4, 5, 6, 10, 20});
    strings(1, {{12, u"Yes"}, {13, u"No"}, {77, u"Col2"}, {606, u"Time"}, {609, u"Extra"},
                {610, u"Tries"}, {611, u"Hits"}});
    strings(3, {{23, u"Easy"}, {24, u"Normal"}, {25, u"Hard"}, {40, u"Stage"}});
    ports = rscreen(3, MCPANEL_PORTS_ID, {99, 101, 102});
    results_ctor(ctx, S);
    // Entry 7: row 1 targets 30 and 50, row 2 from its floats, a labelled record (column 2).
    entry = named_entry(ENTRY, "stage7");
    put_words(entry + PEN_I16, {30, 50});
    // The fractions show that row 2 is truncated, not rounded: 12.75 becomes 12 and 8.5 becomes 8.
    // The -1 in the next word is what selects these floats.
    put_f32(entry + PEN_F32, 12.75f);
    put_f32(entry + PEN_F32 + 4, 8.5f);
    put_u32(entry + PEN_W52, u32(-1));
    put_u32(entry + PEN_STAGE_VALUE, 40);
    put_u8(entry + PEN_UNLOCKED, 1);
    // The label does two jobs: 77 is a string id in table 1, and being non-zero it turns the
    // second column on.
    put_u32(named_record(0, "stage7") + NREC_LABEL, 77);
    put_u8(PROFILE_RECORD + PRF_LAST_COMPLETED, 1);
    put_u32(MENU_VISIT_ENTRY, u32(ENTRY));
    put_u8(MENU_VISIT_SAVED, 1);  // no save offer unless a test clears it
    // The difficulty indexes the names that start at string 23 in table 3, so 1 gives string 24,
    // "Normal".
    put_u32(GST_W08, 1);
  }
  void open(s32 previous = 3) { results_open(ctx, S, previous); }
  s32 word(u32 o) { return s32(get_u32(S + o)); }
  std::u16string text(s32 id) { return text_of(child(main, id)); }
  // Places a screen's fade at its end, with the state shown and the level 1, so that a test
  // needn't run updates until the rise is over.
  void shown(u32 screen) {
    put_u32(screen + US_SHOW_FADE + SF_STATE, u32(SF_SHOWN));
    put_f32(screen + US_SHOW_FADE + SF_LEVEL, 1.0f);
  }
  u32 panel() { return S + RESULTS_PANEL; }
  u32 main = 0, back = 0, chooser = 0, entry = 0, ports = 0;
};

TEST_F(StageResults, NextModeFromThePreviousMode) {
  struct Case {
    s32 previous, entry;
    u8 stats;
    s32 next;
  };
  // Coming from mode 3 returns to 3. Coming from mode 2 gives 13 with statistics, but 12 without
  // them or for entry 19.
  const Case cases[] = {{3, ENTRY, 1, 3}, {2, ENTRY, 1, 13}, {2, ENTRY, 0, 12}, {2, 19, 1, 12}};
  for (const Case& k : cases) {
    put_u32(MENU_VISIT_ENTRY, u32(k.entry));
    put_u8(PROFILE_RECORD + PRF_LAST_COMPLETED, k.stats);
    open(k.previous);
    EXPECT_EQ(word(MOBJ_NEXT_MODE), k.next) << k.previous << " " << k.entry;
  }
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), u32(RESULTS_MUSIC));
  EXPECT_EQ(fade_state(back), SF_RISING);
  EXPECT_EQ(get_u32(S + RESULTS_BACKDROP), back);
}

TEST_F(StageResults, SaveOfferComesFirstUnlessNothingToSave) {
  struct Case {
    u8 saved, unlocked, b90, b91;
    bool offer;
  };
  // An offer needs all four conditions: not yet saved, entry unlocked, and both state bytes clear.
  // Each later row breaks exactly one of them.
  const Case cases[] = {{0, 1, 0, 0, true}, {1, 1, 0, 0, false}, {0, 0, 0, 0, false},
                        {0, 1, 1, 0, false}, {0, 1, 0, 1, false}};
  for (const Case& k : cases) {
    put_u8(MENU_VISIT_SAVED, k.saved);
    put_u8(entry + PEN_UNLOCKED, k.unlocked);
    put_u8(GST_B90, k.b90);
    put_u8(GST_B91, k.b91);
    // The same object is opened for each case, so the main node and the panel's flow are cleared
    // first. Otherwise a value from the case before could pass for this one's.
    put_u32(S + RESULTS_MAIN, 0);
    put_u32(panel() + MCPANEL_FLOW, 0);
    open();
    if (k.offer) {
      EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), u32(MCFLOW_CHECK)) << "automatic save";
      EXPECT_EQ(get_u8(panel() + MCPANEL_SHARED), 0);
      EXPECT_EQ(get_u32(S + RESULTS_MAIN), 0u) << "figures wait for the panel";
    } else {
      EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), 0u);
      EXPECT_EQ(get_u32(S + RESULTS_MAIN), main);
    }
  }
  // The panel's end: a save marks the visit saved and clears byte +0x8f; the figures follow.
  put_u8(MENU_VISIT_SAVED, 0);
  put_u8(GST_B90, 0);
  put_u8(GST_B91, 0);
  put_u8(entry + PEN_UNLOCKED, 1);
  put_u8(GST_B8F, 1);
  put_u32(S + RESULTS_MAIN, 0);
  open();
  // The panel's end is staged by hand: flow back to 0, the done byte set and its port screen
  // hidden. The next update then takes the save as finished and brings in the figures it had held
  // back.
  put_u32(panel() + MCPANEL_FLOW, 0);
  put_u8(panel() + MCPANEL_DONE, 1);
  put_u32(panel() + MCPANEL_PORTS, ports);
  hidden(ports);
  results_update(ctx, S, 0.1f);
  EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 1);
  EXPECT_EQ(get_u8(GST_B8F), 0);
  EXPECT_EQ(get_u32(S + RESULTS_MAIN), main);
}

TEST_F(StageResults, TargetsAndTextsFromTheEntry) {
  struct Case {
    const char* what;
    s32 index;
    s32 w52;
    u32 label;
    s32 row1[2], row2[2];
    const char16_t* row2_label;
  };
  // A word other than -1 replaces both row 2 floats, so 9 gives {9, 9} and the text "Hits".
  // Without a label the second column's targets are 0. Entry 16 adds 320 to column 1, 30 + 320 =
  // 350, and entry 6 uses 1 and 1 whatever the entry holds.
  const Case cases[] = {
      {"float row 2", ENTRY, -1, 77, {30, 50}, {12, 8}, u"Time"},
      {"word row 2", ENTRY, 9, 77, {30, 50}, {9, 9}, u"Hits"},
      {"no second column", ENTRY, -1, 0, {30, 0}, {12, 0}, u"Time"},
      {"entry 16 offsets column 1", 16, -1, 77, {350, 50}, {12, 8}, u"Time"},
      {"entry 6 is fixed", 6, -1, 77, {1, 1}, {12, 8}, u"Time"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 e = named_entry(k.index, "stage7");
    put_words(e + PEN_I16, {30, 50});
    put_f32(e + PEN_F32, 12.75f);
    put_f32(e + PEN_F32 + 4, 8.5f);
    put_u32(e + PEN_W52, u32(k.w52));
    put_u32(e + PEN_STAGE_VALUE, 40);
    put_u8(e + PEN_UNLOCKED, 1);
    put_u32(NR_RECORDS + NREC_LABEL, k.label);
    put_u32(MENU_VISIT_ENTRY, u32(k.index));
    open();
    EXPECT_EQ(word(RESULTS_TARGET), k.row1[0]);
    EXPECT_EQ(word(RESULTS_TARGET + 4), k.row1[1]);
    EXPECT_EQ(word(RESULTS_TARGET + 8), k.row2[0]);
    EXPECT_EQ(word(RESULTS_TARGET + 12), k.row2[1]);
    EXPECT_EQ(text(9), k.row2_label);
    EXPECT_EQ(get_u8(S + RESULTS_COLUMN2), k.label != 0 ? 1 : 0);
    // Children 7, 22 and 24 belong to the second column and are hidden along with it.
    for (s32 id : {7, 22, 24}) EXPECT_EQ(hidden_child(main, id), k.label == 0) << id;
    EXPECT_EQ(text(4), u"Stage");
    EXPECT_EQ(text(27), u"Normal");
    EXPECT_TRUE(hidden_child(main, 3));
    for (s32 id : {101, 102, 103}) EXPECT_TRUE(hidden_child(main, id)) << "before the tally";
  }
}

TEST_F(StageResults, ExtraLineShowsEntry19sCountOrTheTwoWayText) {
  struct Case {
    s32 index;
    u32 count;
    u8 bonus;
    const char16_t *label, *value;
  };
  // Entry 19 shows one less than its count without going below zero: 5 gives 4 and 0 stays 0.
  // Other entries ignore the count and show "Yes" or "No" by the bonus byte.
  const Case cases[] = {{19, 0, 0, u"Tries", u"0"}, {19, 5, 0, u"Tries", u"4"},
                        {ENTRY, 5, 1, u"Extra", u"Yes"}, {ENTRY, 5, 0, u"Extra", u"No"}};
  for (const Case& k : cases) {
    const u32 e = named_entry(k.index, "stage7");
    put_u32(e + PEN_RESULT, k.count);
    put_u8(e + PEN_BONUS, k.bonus);
    put_u8(e + PEN_UNLOCKED, 1);
    put_u32(MENU_VISIT_ENTRY, u32(k.index));
    open();
    EXPECT_EQ(text(12), k.label);
    EXPECT_EQ(text(28), k.value);
  }
}

TEST_F(StageResults, TallyCountsRowByRowWithTheLoopSound) {
  open();
  shown(main);
  // The rate comes from the larger target, 50 / 2 = 25, and both columns use it, so the smaller
  // one stops early at 30.
  EXPECT_EQ(get_f32(S + RESULTS_RATE), 25.0f) << "the larger row 1 target over two seconds";
  EXPECT_TRUE(loop_playing());
  struct Step {
    f32 dt;
    s32 phase, shown[4];
  };
  // Row 1 (30, 50) at 25 a second, then row 2 (12, 8) at 6 a second; each step counts with the
  // clock before it.
  const Step steps[] = {{1.0f, 0, {0, 0, 0, 0}},   {1.0f, 0, {25, 25, 0, 0}},
                        {1.0f, 1, {30, 50, 0, 0}}, {1.0f, 1, {30, 50, 6, 6}},
                        {1.0f, 2, {30, 50, 12, 8}}};
  for (const Step& s : steps) {
    results_update(ctx, S, s.dt);
    EXPECT_EQ(word(RESULTS_PHASE), s.phase);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(word(RESULTS_SHOWN + 4 * i), s.shown[i]) << i;
  }
  EXPECT_EQ(get_f32(S + RESULTS_RATE), 6.0f);
  EXPECT_FALSE(loop_playing());
  EXPECT_EQ(text(21), u"30");
  EXPECT_EQ(text(22), u"50");
  EXPECT_EQ(text(24), u"8");
  EXPECT_FALSE(hidden_child(main, 101));
  EXPECT_FALSE(hidden_child(main, 103));
  EXPECT_EQ(get_u8(MENU_VISIT_TALLIED), 0);
  // Reaching phase 2 doesn't yet mark the visit as tallied; it takes one more update. That mark is
  // what makes the second open skip the counting.
  results_update(ctx, S, 1.0f);
  EXPECT_EQ(get_u8(MENU_VISIT_TALLIED), 1);
  // A second visit shows the final figures at once.
  open();
  EXPECT_EQ(word(RESULTS_PHASE), 2);
  EXPECT_EQ(word(RESULTS_SHOWN + 12), 8);
  EXPECT_FALSE(hidden_child(main, 102));
}

TEST_F(StageResults, ConfirmSkipsOnePhaseAtATime) {
  open();
  results_on_input(ctx, S, UI_INPUT_BACK);
  EXPECT_EQ(word(RESULTS_PHASE), 0) << "only confirm acts during the tally";
  // Confirm ends the current row without any time passing: its figures jump to their targets and
  // the phase moves on by one, so two presses are needed to finish.
  results_on_input(ctx, S, UI_INPUT_CONFIRM);
  EXPECT_EQ(word(RESULTS_PHASE), 1);
  EXPECT_EQ(word(RESULTS_SHOWN), 30);
  EXPECT_EQ(word(RESULTS_SHOWN + 4), 50);
  EXPECT_TRUE(loop_playing()) << "restarted for row 2 in the same step";
  results_on_input(ctx, S, UI_INPUT_CONFIRM);
  EXPECT_EQ(word(RESULTS_PHASE), 2);
  EXPECT_EQ(word(RESULTS_SHOWN + 8), 12);
  EXPECT_FALSE(loop_playing());
}

TEST_F(StageResults, InputsAfterTheTally) {
  // With the visit marked as tallied, each open below starts in phase 2, where back, confirm and
  // save act. During the tally, back is ignored.
  put_u8(MENU_VISIT_TALLIED, 1);
  // Back: the chooser opens and the main node goes.
  open();
  sounds.clear();
  results_on_input(ctx, S, UI_INPUT_BACK);
  EXPECT_EQ(sounds, std::vector<s32>{1});
  EXPECT_EQ(get_u32(S + RESULTS_CHOOSER + CHOOSER_SCREEN), chooser);
  EXPECT_EQ(fade_state(main), SF_FALLING);
  // A confirmed choice sets the difficulty and the current entry, and starts again (mode 2).
  put_u32(S + RESULTS_CHOOSER + CHOOSER_CHOICE, 2);
  hidden(chooser);
  results_update(ctx, S, 0.1f);
  EXPECT_EQ(get_u32(GST_W08), 2u);
  EXPECT_EQ(get_u32(PROFILE_RECORD + PRF_CURRENT), u32(ENTRY));
  EXPECT_EQ(word(MOBJ_NEXT_MODE), 2);
  EXPECT_EQ(fade_state(back), SF_FALLING);
  // A cancelled one brings the main node back.
  open();
  results_on_input(ctx, S, UI_INPUT_BACK);
  put_u8(S + RESULTS_CHOOSER + CHOOSER_CANCELLED, 1);
  hidden(chooser);
  results_update(ctx, S, 0.1f);
  EXPECT_EQ(fade_state(main), SF_RISING);
  EXPECT_EQ(get_u8(main + US_VISIBLE), 1);
  // Confirm leaves; the update reports the end once the backdrop is hidden.
  open();
  results_on_input(ctx, S, UI_INPUT_CONFIRM);
  EXPECT_EQ(fade_state(back), SF_FALLING);
  EXPECT_EQ(fade_state(main), SF_FALLING);
  // Leaving takes more than one frame: the update returns 0 while the backdrop is still fading and
  // 1 once it is hidden.
  EXPECT_EQ(results_update(ctx, S, 0.1f), 0u);
  hidden(back);
  EXPECT_EQ(results_update(ctx, S, 0.1f), 1u);
  // Save: the panel opens on its port screen (not automatic) unless locked.
  for (u8 b91 : {0, 1}) {
    open();
    // The lock byte is set after the open, so it is the save input itself that reads it. A flow of
    // 0 shows that this panel was opened by hand, not in the automatic form, which starts at
    // MCFLOW_CHECK.
    put_u8(GST_B91, b91);
    put_u32(panel() + MCPANEL_PORTS, 0);
    results_on_input(ctx, S, 0x200);
    EXPECT_EQ(get_u32(panel() + MCPANEL_PORTS), b91 ? 0u : ports);
    EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), 0u);
  }
}

TEST_F(StageResults, PlainFormWithoutStatistics) {
  put_u8(PROFILE_RECORD + PRF_LAST_COMPLETED, 0);
  put_u8(entry + PEN_UNLOCKED, 0);
  open();
  EXPECT_EQ(text(4), u"Stage");
  EXPECT_FALSE(hidden_child(main, 3));
  // The children that carry figures and their labels are all hidden, and there is no tally to wait
  // for, so 101 and 102 show at once. 103 stays hidden because the entry isn't unlocked.
  for (s32 id : {5, 7, 9, 23, 24, 8, 21, 22, 11, 27, 12, 28}) EXPECT_TRUE(hidden_child(main, id)) << id;
  EXPECT_TRUE(hidden_child(main, 103)) << "entry not unlocked";
  EXPECT_FALSE(hidden_child(main, 101));
  EXPECT_FALSE(hidden_child(main, 102));
  EXPECT_EQ(get_u32(main + US_INPUT_LISTENER), S + RESULTS_CALLBACK);
}

TEST_F(StageResults, DrawAndDestroy) {
  open();
  screen_draws.clear();
  results_draw(ctx, S);
  // The order matters here: the backdrop is drawn first so that the main screen lies over it.
  EXPECT_EQ(screen_draws, (std::vector<u32>{back, main}));
  EXPECT_EQ(packet_commits.size(), 1u) << "the menus' render state first";
  // A null object gives 0 even with the free flag set. With flags 0 the object's address comes
  // back and its first word holds the base class's vtable.
  EXPECT_EQ(results_dtor(ctx, 0, 1), 0u);
  EXPECT_EQ(results_dtor(ctx, S, 0), S);
  EXPECT_EQ(get_u32(S), MENU_OBJECT_VT);
}

}  // namespace stage_results_test
}  // namespace result_screens_test
}  // namespace menus_test
