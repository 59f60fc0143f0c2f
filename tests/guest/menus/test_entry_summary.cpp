// The entry summary screen on planted screens, named records, profile entries and pictures:
// what opening shows, the gauges' targets, the first press that only finishes the gauges, the
// next modes and the movie request, the update and the draw.
#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace entry_summary_test {

// Guest address of the entry summary object inside the menu system. The constructor, the opens and
// the field reads of this suite work on this one object, so what one case leaves in its fields is
// there for the next case of the same test.
constexpr u32 S = MENU_SYSTEM + MSYS_ENTSUM;
// Picture handles planted for the keys 12, 114 and 115. They differ from the keys, so a child that
// holds PIC_12 proves that the key was looked up and not merely stored.
constexpr u32 PIC_12 = 0xa120, PIC_114 = 0xa114, PIC_115 = 0xa115;

// Plants the backdrop, the content screen with its children, three named records and the profile
// entries that link them, then constructs the object. Tests change the planted words first and
// call enter() afterwards, because the open reads them. An open also takes children 50 and 51 out
// of the content screen, so a test that opens repeatedly has to plant that screen again each time.
class EntrySummary : public ResultScreensTest {
 protected:
  void SetUp() override {
    ResultScreensTest::SetUp();
    back = rscreen(1, ENTSUM_BACKDROP_ID, {});
    content = rscreen(2, ENTSUM_CONTENT_ID,
                      {4, 5, 8, 6, 7, 9, 12, 13, 14, 10, 11, 30, 50, 51, 101, 102});
    // The bar children need a full width before the gauges run. Bars 6 and 7 are hidden together
    // with gauge B, and 12 and 13 with gauge C.
    for (s32 bar : {4, 5, 6, 7, 12, 13}) {
      put_words(child(content, bar) + UE_X, {0, 0, 0, 4});
      put_f32(child(content, bar) + BG_EL_FULL_W, 100.0f);
    }
    // With one second for each duration, the loop in the update test has enough time: six steps of
    // 0.5 make three seconds, one second for each of the three gauges.
    for (u32 a : {ENTSUM_DURATION_A, ENTSUM_DURATION_B, ENTSUM_DURATION_C}) put_f32(a, 1.0f);
    strings(1, {{70, u"Alpha"}, {71, u"Beta"}});
    pictures({{12, PIC_12}, {114, PIC_114}, {115, PIC_115}});
    put_string(ENTSUM_MOVIE_FORMAT, "intro.b");
    put_string(ENTSUM_IDLE_FORMAT, "idle %d\n");
    // Entry 3 links to entry 5 (its successor); entry 7 holds the best values.
    own = named_record(0, "stage3");
    // The record's own value differs from its successor's, so a mix-up shows: 4 / 8 gives the
    // expected 0.5 for gauge B, while 2 / 8 would give 0.25.
    put_f32(own + NREC_VALUE44, 2.0f);
    // Three consecutive words: label 451, text index 70 for the first text, and 0 for the second,
    // which leaves that text hidden.
    put_words(own + ENTSUM_REC_LABEL, {451, 70, 0});
    put_u32(own + ENTSUM_REC_PICTURE, 12);
    const u32 next = named_record(1, "stage5");
    put_f32(next + NREC_VALUE1, 30.0f);
    put_f32(next + NREC_VALUE44, 4.0f);
    put_f32(next + NREC_VALUE0, 50.0f);
    const u32 best = named_record(2, "stage7");
    put_f32(best + NREC_VALUE1, 60.0f);
    put_f32(best + NREC_VALUE44, 8.0f);
    put_f32(best + NREC_VALUE0, 100.0f);
    put_u32(best + NREC_LABEL, 1);
    put_u32(named_entry(3, "STAGE3") + PEN_NEXT, 5);
    named_entry(5, "stage5");
    named_entry(7, "stage7");
    put_u32(MENU_VISIT_ENTRY, 3);
    entsum_ctor(ctx, S);
  }
  // The 4 does not become the next mode: after an open MOBJ_NEXT_MODE holds 10, the mode that the
  // back button also leads to.
  void enter() { entsum_enter(ctx, S, 4); }
  u32 el(s32 id) { return child(content, id); }
  u32 back = 0, content = 0, own = 0;
};

TEST_F(EntrySummary, OpenShowsTheRecordAndStartsTheGauges) {
  // Both children are looked up before the open, since afterwards a search of the content screen
  // returns 0 for them and only the object's own fields still refer to them.
  const u32 child50 = el(50), child51 = el(51);
  enter();
  EXPECT_EQ(get_u32(S + MOBJ_NEXT_MODE), 10u);
  EXPECT_EQ(get_u32(S + ENTSUM_ENTRY), 3u);
  EXPECT_EQ(get_u32(content + US_INPUT_LISTENER), S + ENTSUM_CALLBACK);
  EXPECT_EQ(get_u8(content + US_VISIBLE), 1);
  EXPECT_EQ(fade_state(content), SF_RISING);
  EXPECT_EQ(fade_state(back), SF_RISING);
  EXPECT_TRUE(hidden_child(content, 101));
  EXPECT_TRUE(hidden_child(content, 102));
  EXPECT_EQ(get_u32(el(30) + RSCR_PICTURE), PIC_12);
  EXPECT_EQ(get_u32(el(10) + RSCR_PICTURE), PIC_115) << "label 451 picks key 115";
  EXPECT_FALSE(hidden_child(content, 10));
  // The texts leave the screen's children and are set from bank 1; index 0 hides the second.
  const u32 text1 = get_u32(S + ENTSUM_TEXT1), text2 = get_u32(S + ENTSUM_TEXT2);
  EXPECT_EQ(text1, child50);
  EXPECT_EQ(text2, child51);
  EXPECT_EQ(ui_node_find_child(ctx, content, 50), 0u);
  EXPECT_EQ(ui_node_find_child(ctx, content, 51), 0u);
  EXPECT_EQ(text_of(text1), u"Alpha");
  EXPECT_EQ(get_u8(text1 + UE_HIDDEN), 0);
  EXPECT_EQ(get_u8(text2 + UE_HIDDEN), 1);
  // Each gauge runs toward its successor's value over the best one: 30/60, 4/8, 50/100.
  for (u32 g : {ENTSUM_GAUGE_A, ENTSUM_GAUGE_B, ENTSUM_GAUGE_C}) {
    EXPECT_EQ(get_u8(S + g + BG_ACTIVE), 1) << g;
    EXPECT_EQ(get_f32(S + g + BG_TARGET), 0.5f) << g;
    EXPECT_EQ(get_u8(S + g + BG_RUNNING), 1) << g;
  }
  EXPECT_EQ(get_u8(S + ENTSUM_GAUGE_A + BG_SOUND), 1);
  EXPECT_EQ(get_u8(S + ENTSUM_GAUGE_C + BG_ANCHOR), 0);
  EXPECT_EQ(get_u8(S + ENTSUM_GAUGE_A + BG_ANCHOR), 1);
  EXPECT_TRUE(loop_playing());
  EXPECT_EQ(entsum_gauges_busy(ctx, S), 1u);
}

// Each case varies one word of the record, or the entry number, and checks which children, gauges
// and pictures follow from it.
TEST_F(EntrySummary, RecordWordsChooseWhatIsShown) {
  struct Case {
    const char* what;
    u32 label, picture_key;
    s32 entry;
    f32 own44;
    u32 picture10;
    bool c_hidden, b_hidden, picture30_hidden;
  };
  const Case cases[] = {
      {"no label hides gauge C", 0, 12, 3, 2.0f, 0, true, false, false},
      {"plain label picks 114", 1, 12, 3, 2.0f, PIC_114, false, false, false},
      {"entry 9 picks 115", 1, 12, 9, 2.0f, PIC_115, false, false, false},
      {"own value 0 hides gauge B", 1, 12, 3, 0.0f, PIC_114, false, true, false},
      {"no picture key hides child 30", 1, 0, 3, 2.0f, PIC_114, false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clears what an earlier case may have left, so that hidden flags, picture and active flag
    // come from this open. The case without a label depends on it: it expects picture 0, meaning
    // that the open assigned none to child 10.
    for (s32 id : {6, 7, 9, 10, 11, 12, 13, 14, 30}) put_u8(el(id) + UE_HIDDEN, 0);
    put_u32(el(10) + RSCR_PICTURE, 0);
    put_u8(S + ENTSUM_GAUGE_C + BG_ACTIVE, 0);
    put_u32(own + NREC_LABEL, k.label);
    put_u32(own + ENTSUM_REC_PICTURE, k.picture_key);
    put_f32(own + NREC_VALUE44, k.own44);
    // The chosen entry gets the same record name and the same successor as entry 3. For entry 9
    // the number is then the only difference, and it alone turns picture 114 into 115.
    put_u32(named_entry(k.entry, "stage3") + PEN_NEXT, 5);
    put_u32(MENU_VISIT_ENTRY, u32(k.entry));
    enter();
    for (s32 id : {10, 11, 12, 13, 14}) EXPECT_EQ(hidden_child(content, id), k.c_hidden) << id;
    EXPECT_EQ(get_u8(S + ENTSUM_GAUGE_C + BG_ACTIVE), k.c_hidden ? 0 : 1);
    for (s32 id : {6, 7, 9}) EXPECT_EQ(hidden_child(content, id), k.b_hidden) << id;
    // The case before the hidden one leaves 0.5 in this target, so the expected 0.0 shows that an
    // open also clears the target of a gauge it hides.
    EXPECT_EQ(get_f32(S + ENTSUM_GAUGE_B + BG_TARGET), k.b_hidden ? 0.0f : 0.5f);
    EXPECT_EQ(get_u32(el(10) + RSCR_PICTURE), k.picture10);
    EXPECT_EQ(hidden_child(content, 30), k.picture30_hidden);
    screen(2, ENTSUM_CONTENT_ID, {});  // the next open finds its texts again
    content = rscreen(2, ENTSUM_CONTENT_ID,
                      {4, 5, 8, 6, 7, 9, 12, 13, 14, 10, 11, 30, 50, 51, 101, 102});
  }
}

// Every case presses the same button twice. The first press finds the gauges running: it finishes
// them, stops the loop sound and marks the visit, but leaves the screen open. The second press
// picks the next mode and starts both fades.
TEST_F(EntrySummary, FirstPressFinishesTheGaugesTheNextActs) {
  struct Case {
    u32 mask;
    s32 entry;
    bool entry18_unlocked;
    s32 mode;
    bool movie;
  };
  // Confirm leads to mode 12, except for entry 18, which leads to 9 once it is unlocked. Entry 0
  // also goes to 12 but requests the movie as well. Back gives 10 even where confirm would give 9.
  const Case cases[] = {{UI_INPUT_CONFIRM, 3, false, 12, false},
                        {UI_INPUT_CONFIRM, 0, false, 12, true},
                        {UI_INPUT_CONFIRM, 18, true, 9, false},
                        {UI_INPUT_CONFIRM, 18, false, 12, false},
                        {UI_INPUT_BACK, 18, true, 10, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    // Without this reset the gauges would start finished from the second case on, as on a later
    // visit, and the first press would already leave the screen.
    put_u8(MENU_VISIT_GAUGES, 0);
    put_u8(MENU_VISIT_MOVIE, 0);
    put_u8(PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * 18 + PEN_UNLOCKED, k.entry18_unlocked);
    named_entry(k.entry, "stage3");
    put_u32(MENU_VISIT_ENTRY, u32(k.entry));
    put_u32(content + US_SHOW_FADE + SF_STATE, 0);
    enter();
    entsum_on_input(ctx, S, k.mask);
    EXPECT_EQ(get_u8(MENU_VISIT_GAUGES), 1);
    EXPECT_EQ(entsum_gauges_busy(ctx, S), 0u);
    EXPECT_EQ(entsum_buttons_enabled(ctx, S), 1u);
    EXPECT_FALSE(loop_playing());
    EXPECT_EQ(fade_state(content), SF_RISING) << "still open";
    entsum_on_input(ctx, S, k.mask);
    EXPECT_EQ(s32(get_u32(S + MOBJ_NEXT_MODE)), k.mode);
    EXPECT_EQ(fade_state(content), SF_FALLING);
    EXPECT_EQ(fade_state(back), SF_FALLING);
    EXPECT_EQ(get_u8(content + US_VISIBLE), 0);
    EXPECT_EQ(get_u8(MENU_VISIT_MOVIE), k.movie ? 1 : 0);
    EXPECT_EQ(get_u8(S + ENTSUM_MOVIE), k.movie ? 1 : 0);
    if (k.movie) {
      // The planted format has no placeholder, so the formatted name equals it.
      EXPECT_EQ(get_string(RSCR_MOVIE_NAME), "intro.b");
    }
    screen(2, ENTSUM_CONTENT_ID, {});
    content = rscreen(2, ENTSUM_CONTENT_ID,
                      {4, 5, 8, 6, 7, 9, 12, 13, 14, 10, 11, 30, 50, 51, 101, 102});
  }
}

TEST_F(EntrySummary, UpdateStepsTheGaugesOnlyWhileShown) {
  enter();
  EXPECT_EQ(entsum_update(ctx, S, 0.5f), 0u);
  EXPECT_EQ(get_f32(S + ENTSUM_GAUGE_A + BG_ELAPSED), 0.0f) << "screen 16 still fading in";
  // Backdrop and content are both updated during the fade; only the gauges wait.
  EXPECT_EQ(screen_updates.size(), 2u);
  put_u32(content + US_SHOW_FADE + SF_STATE, u32(SF_SHOWN));
  put_f32(content + US_SHOW_FADE + SF_LEVEL, 1.0f);
  // The limit of six steps keeps a gauge that never finishes from hanging the test; the next check
  // then fails instead.
  for (int i = 0; i < 6 && entsum_gauges_busy(ctx, S) != 0; ++i) entsum_update(ctx, S, 0.5f);
  EXPECT_EQ(entsum_gauges_busy(ctx, S), 0u);
  EXPECT_EQ(get_u8(MENU_VISIT_GAUGES), 1);
  EXPECT_EQ(entsum_buttons_enabled(ctx, S), 1u);
  // A later visit starts with the gauges finished.
  enter();
  EXPECT_EQ(entsum_gauges_busy(ctx, S), 0u);
  // Finished once the backdrop is hidden; held while a movie is requested; done without screen 16.
  hidden(back);
  put_u32(back + US_SHOW_FADE + SF_STATE, 0);
  EXPECT_EQ(entsum_update(ctx, S, 0.1f), 1u);
  put_u8(MENU_VISIT_MOVIE, 1);
  EXPECT_EQ(entsum_update(ctx, S, 0.1f), 0u);
  put_u8(MENU_VISIT_MOVIE, 0);
  entsum_reset(ctx, S);
  EXPECT_EQ(s32(get_u32(S + ENTSUM_ENTRY)), -1);
  EXPECT_EQ(entsum_update(ctx, S, 0.1f), 1u);
}

// The two texts no longer belong to the content screen, so its draw does not reach them. The
// summary draws them itself, after both screens, and copies the content's fade level of 0.75 into
// their alpha so that they fade along with it.
TEST_F(EntrySummary, DrawFadesTheDetachedTexts) {
  put_u32(own + ENTSUM_REC_TEXT2, 71);
  enter();
  put_f32(content + US_SHOW_FADE + SF_LEVEL, 0.75f);
  screen_draws.clear();
  entsum_draw(ctx, S, 0.1f);
  EXPECT_EQ(screen_draws, (std::vector<u32>{back, content}));
  const u32 text1 = get_u32(S + ENTSUM_TEXT1), text2 = get_u32(S + ENTSUM_TEXT2);
  EXPECT_EQ(child_draws, (std::vector<u32>{text1, text2}));
  EXPECT_EQ(get_f32(text1 + UE_ALPHA), 0.75f);
  EXPECT_EQ(text_of(text2), u"Beta");
  EXPECT_EQ(entsum_idle_query(ctx, S), u32(ATTACHED_ANSWER));
  // A requested movie stops all drawing.
  put_u8(S + ENTSUM_MOVIE, 1);
  screen_draws.clear();
  child_draws.clear();
  entsum_draw(ctx, S, 0.1f);
  EXPECT_TRUE(screen_draws.empty());
  EXPECT_TRUE(child_draws.empty());
}

}  // namespace entry_summary_test
}  // namespace result_screens_test
}  // namespace menus_test
