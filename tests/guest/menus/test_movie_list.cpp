// The movie list screen: rows from the unlock and viewed bits, moving and accepting rows, the
// movie request, the last row's message, the reveal sequence, the row pulse, and backing out
// through the memory-card panel.
#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace movie_list_test {

// The movie list object inside the menu system, passed as the object to the movlist_ functions.
constexpr u32 S = MENU_SYSTEM + MSYS_MOVLIST;

// Builds ids 11 to 46, 36 children. Row i owns the pair 12 + 2 * i and 13 + 2 * i, so sixteen rows
// fill 12 to 43, with row 15 at 42 and 43. Child 11 and the hints 44 to 46 stand outside the rows.
std::vector<s32> movie_children() {
  std::vector<s32> ids;
  for (s32 id = 11; id <= 46; ++id) ids.push_back(id);
  return ids;
}

class MovieList : public ResultScreensTest {
 protected:
  void SetUp() override {
    ResultScreensTest::SetUp();
    list = rscreen(3, MOVLIST_SCREEN_ID, movie_children());
    message = rscreen(5, MSGDLG_SCREEN_ID, {100, 101, 102});  // past the list's 36 children
    strings(1, {{612, u"The end"}});
    strings(5, {{354, u"OK"}});
    // With this format movie number 2 gives "m02", the name checked after an accept.
    put_string(MOVLIST_MOVIE_FORMAT, "m%02d");
    put_f32(MOVLIST_PULSE_FLOOR, 0.25f);
    put_f32(MOVLIST_PULSE_RATE, 0.5f);
    put_u32(GST_W84, 1);  // a remembered save slot
    ports = rscreen(6, MCPANEL_PORTS_ID, {99, 101, 102});
    movlist_ctor(ctx, S);
  }
  // Unlocked movies 0..count-1, viewed ones by mask.
  void open(u32 count, u32 viewed) {
    // Shifting a 32-bit value by 32 is undefined in C++, so a full set is handled apart. A count
    // of 3 gives (1 << 3) - 1 = 0b111.
    put_u32(GST_BITS_A, count == 32 ? ~0u : (1u << count) - 1);
    put_u32(GST_BITS_B, viewed);
    // The 6 is the mode the screen is entered from, and it becomes the screen's next mode.
    movlist_enter(ctx, S, 6);
  }
  bool hid(s32 id) { return hidden_child(list, id); }
  u32 colour(s32 id) { return get_u32(child(list, id) + RSCR_COLOUR); }
  s32 current() { return s32(get_u32(S + MOVLIST_CURRENT)); }
  u32 panel() { return S + MOVLIST_PANEL; }
  u32 list = 0, message = 0, ports = 0;
};

TEST_F(MovieList, OpenShowsTheUnlockedRowsByViewedState) {
  open(3, 0b010);
  EXPECT_EQ(get_u32(S + MOBJ_NEXT_MODE), 6u);
  EXPECT_EQ(get_u32(S + MOVLIST_COUNT), 3u);
  // Opening selects the last unlocked row: count 3 gives row 2.
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(refreshed, std::vector<u32>{S});
  // Viewed bits 0b010 mark row 1 only. That row shows its first child, 14, and hides 15; rows 0
  // and 2 do the opposite.
  const bool viewed_hidden[] = {true, false, true};
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(hid(12 + 2 * i), viewed_hidden[i]) << i;
    EXPECT_EQ(hid(13 + 2 * i), !viewed_hidden[i]) << i;
  }
  // Ids 18 to 43 are the pairs of rows 3 to 15, which are still locked.
  for (s32 id = 18; id <= 43; ++id) EXPECT_TRUE(hid(id)) << id;
  EXPECT_TRUE(hid(11));
  EXPECT_EQ(colour(16), 0xffffffffu);
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), S + MOVLIST_CALLBACK);
  for (s32 id : {44, 45, 46}) EXPECT_FALSE(hid(id)) << id;
  EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE + SF_STATE), 0u);
  EXPECT_EQ(get_u32(MOVLIST_PULSE_FADE + SF_STATE), u32(SF_FALLING));
  EXPECT_EQ(get_f32(MOVLIST_PULSE_FADE + SF_LEVEL), 1.0f);
  EXPECT_EQ(get_f32(MOVLIST_PULSE_FADE + SF_RATE), 0.5f);
  EXPECT_EQ(get_u8(list + US_VISIBLE), 1);
  EXPECT_EQ(fade_state(list), SF_RISING);
  // Sixteen rows show child 11; one row hides hint 46.
  open(16, 0);
  EXPECT_FALSE(hid(11));
  open(1, 0);
  EXPECT_TRUE(hid(46));
  EXPECT_FALSE(hid(45));
}

TEST_F(MovieList, MovingWrapsAroundTheRows) {
  struct Case {
    u32 count;
    s32 from;
    u32 mask;
    s32 to;
  };
  // Mask 0x4 moves up and 0x8 down. With three rows, up from 0 wraps to 2 and down from 2 wraps to
  // 0. With no rows the current row stays -1, though the sound still plays.
  const Case cases[] = {{3, 0, 0x4, 2}, {3, 2, 0x8, 0}, {3, 1, 0x4, 0}, {3, 1, 0x8, 2},
                        {0, -1, 0x4, -1}, {0, -1, 0x8, -1}};
  for (const Case& k : cases) {
    open(k.count, 0);
    // Set after open(), which would otherwise put the current row back on the last one.
    put_u32(S + MOVLIST_CURRENT, u32(k.from));
    sounds.clear();
    movlist_on_input(ctx, S, k.mask);
    EXPECT_EQ(current(), k.to) << k.from << " " << k.mask;
    EXPECT_EQ(sounds, std::vector<s32>{k.mask == 0x4 ? MENU_SOUND_UP : MENU_SOUND_DOWN});
  }
}

TEST_F(MovieList, AcceptRequestsTheMovieAndMarksItViewed) {
  open(3, 0);
  put_u8(MENU_VISIT_SAVED, 1);
  put_u32(S + MOVLIST_CURRENT, 1);
  movlist_on_input(ctx, S, UI_INPUT_CONFIRM);
  // Row 1 sets bit 1, giving 0b10, and its pair of children swaps at once.
  EXPECT_EQ(get_u32(GST_BITS_B), 0b10u);
  EXPECT_FALSE(hid(14));
  EXPECT_TRUE(hid(15));
  // A newly viewed movie is progress not yet saved, so the saved mark is dropped.
  EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 0);
  EXPECT_EQ(get_u8(MENU_VISIT_MOVIE), 1);
  // The request counts movies from 1, so row 1 asks for movie 2.
  EXPECT_EQ(get_u32(RSCR_MOVIE_NUMBER), 2u);
  EXPECT_EQ(get_string(RSCR_MOVIE_NAME), "m02");
  // A viewed row again: only the request.
  put_u8(MENU_VISIT_SAVED, 1);
  movlist_on_input(ctx, S, UI_INPUT_CONFIRM);
  // The bit was already set, so nothing new needs saving and the mark stays.
  EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 1);
  // No current row: accept does nothing.
  open(0, 0);
  put_u8(MENU_VISIT_MOVIE, 0);
  sounds.clear();
  movlist_on_input(ctx, S, UI_INPUT_CONFIRM);
  EXPECT_EQ(get_u8(MENU_VISIT_MOVIE), 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(MovieList, LastRowOpensTheMessageInstead) {
  open(16, 0);
  put_u8(MENU_VISIT_SAVED, 1);
  // Opening sixteen rows leaves row 15 current, so this accept lands on the last row.
  movlist_on_input(ctx, S, UI_INPUT_CONFIRM);
  EXPECT_EQ(get_u8(MENU_VISIT_MOVIE), 0);
  EXPECT_EQ(get_u32(GST_MARK), 1u);
  EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 0);
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), 0u) << "input off while the message shows";
  EXPECT_EQ(get_u8(S + MOVLIST_DIALOG + MSGDLG_ACTIVE), 1);
  EXPECT_EQ(text_of(child(message, 100)), u"The end");
  // The dialog's end gives the input back.
  hidden(message);
  // The update notices that the message is hidden, ends the dialog and still returns 0, because
  // the list itself stays open.
  EXPECT_EQ(movlist_update(ctx, S, 0.1f), 0u);
  EXPECT_EQ(get_u8(S + MOVLIST_DIALOG + MSGDLG_ACTIVE), 0);
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), S + MOVLIST_CALLBACK);
}

TEST_F(MovieList, BackSavesThroughThePanelUnlessNothingToSave) {
  struct Case {
    u8 saved;
    s32 slot;
    u8 b90, b91;
    bool panel;
  };
  // The first case meets all the conditions for a save: not saved yet, a slot that is not
  // negative, and both bytes 0. Each later case changes one of these and must close the list
  // without the panel.
  const Case cases[] = {{0, 1, 0, 0, true},  {1, 1, 0, 0, false}, {0, -1, 0, 0, false},
                        {0, 1, 1, 0, false}, {0, 1, 0, 1, false}};
  for (const Case& k : cases) {
    open(2, 0);
    // The first case leaves the flow at MCFLOW_CHECK, so it is cleared before each case.
    put_u32(panel() + MCPANEL_FLOW, 0);
    put_u8(MENU_VISIT_SAVED, k.saved);
    put_u32(GST_W84, u32(k.slot));
    put_u8(GST_B90, k.b90);
    put_u8(GST_B91, k.b91);
    movlist_on_input(ctx, S, UI_INPUT_BACK);
    if (k.panel) {
      // The panel saves automatically, the shared data only.
      EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), u32(MCFLOW_CHECK));
      EXPECT_EQ(get_u32(panel() + MCPANEL_MODE), 1u);
      EXPECT_EQ(get_u8(panel() + MCPANEL_AUTO), 1);
      EXPECT_EQ(get_u8(panel() + MCPANEL_SHARED), 1);
      EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), 0u);
      // The list stays up behind the panel, while without a panel it starts to fade out at once.
      EXPECT_EQ(fade_state(list), SF_RISING);
    } else {
      EXPECT_EQ(get_u32(panel() + MCPANEL_FLOW), 0u);
      EXPECT_EQ(fade_state(list), SF_FALLING);
    }
  }
  // The panel's end (its last screen hidden): its done byte marks the progress saved and the
  // screen closes.
  open(2, 0);
  put_u32(panel() + MCPANEL_FLOW, 0);
  put_u8(MENU_VISIT_SAVED, 0);
  // The done byte is planted by hand, so the update sees a finished panel without a card operation
  // being run.
  put_u8(panel() + MCPANEL_DONE, 1);
  put_u32(panel() + MCPANEL_PORTS, ports);
  hidden(ports);
  EXPECT_EQ(movlist_update(ctx, S, 0.1f), 0u);
  EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 1);
  EXPECT_EQ(get_u32(panel() + MCPANEL_PORTS), 0u);
  EXPECT_EQ(fade_state(list), SF_FALLING);
  hidden(list);
  // Only once the list is hidden does the update return 1, the sign that the screen is finished.
  EXPECT_EQ(movlist_update(ctx, S, 0.1f), 1u);
  movlist_reset(ctx, S);
  EXPECT_EQ(movlist_update(ctx, S, 0.1f), 1u) << "no screen";
  EXPECT_EQ(movlist_idle_query(ctx, S), 0u);
}

TEST_F(MovieList, RevealFadesTheLastRowThenChild11) {
  // Together with a GST_MARK still at 0, this makes open() start the reveal, with input off until
  // the end. Opening sixteen rows without it leaves input on, as the last row's message test
  // relies on.
  state_count = 16;
  open(16, 0);
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), 0u);
  EXPECT_TRUE(hid(44));
  for (s32 id : {11, 42, 43}) EXPECT_EQ(get_f32(child(list, id) + UE_ALPHA), 0.0f) << id;
  EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE + SF_STATE), u32(SF_RISING));
  EXPECT_EQ(get_f32(MOVLIST_REVEAL_FADE + SF_RATE), 0.5f);
  // Rate 0.5 times 1.0 gives level 0.5 for both children of row 15; child 11 waits for the second
  // pass.
  movlist_reveal_step(ctx, S, 1.0f);
  EXPECT_EQ(get_f32(child(list, 42) + UE_ALPHA), 0.5f);
  EXPECT_EQ(get_f32(child(list, 43) + UE_ALPHA), 0.5f);
  EXPECT_EQ(get_f32(child(list, 11) + UE_ALPHA), 0.0f);
  movlist_reveal_step(ctx, S, 1.5f);  // past 1.0: the first pass ends
  EXPECT_EQ(get_f32(child(list, 42) + UE_ALPHA), 1.0f);
  EXPECT_EQ(get_f32(MOVLIST_REVEAL_FADE + SF_LEVEL), 0.0f) << "second pass starts";
  EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE + SF_STATE), u32(SF_RISING));
  // 2.5 times 0.5 is 1.25, held at 1.0 for child 11.
  movlist_reveal_step(ctx, S, 2.5f);
  EXPECT_EQ(get_f32(child(list, 11) + UE_ALPHA), 1.0f);
  // Input is still off on the step that fills child 11; the following step gives it back.
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), 0u);
  movlist_reveal_step(ctx, S, 0.1f);
  EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), S + MOVLIST_CALLBACK);
  EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE + SF_STATE), 0u);
  // Once the last row has been accepted, no reveal.
  put_u32(GST_MARK, 1);
  open(16, 0);
  EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE + SF_STATE), 0u);
}

TEST_F(MovieList, CurrentRowPulsesBetweenTheBoundAndFull) {
  open(3, 0);
  // Row 1 owns children 14 and 15, and both are tinted whichever of them is visible.
  put_u32(S + MOVLIST_CURRENT, 1);
  struct Step {
    f32 dt;
    u32 grey;
    s32 state;
  };
  // Rate 0.5: falling from 1.0 to 0.5, then 0.0 (below the bound 0.25: rising again).
  const Step steps[] = {{1.0f, 127, SF_FALLING}, {1.0f, 0, SF_RISING}, {1.0f, 127, SF_RISING}};
  // Level 0.5 times 255 is 127.5, cut to 127. Multiplying by 0x10101 copies the grey into three
  // bytes, giving 0xff7f7f7f with full alpha. The level is not held at the bound: the second step
  // reaches 0.0 before turning, and the third climbs back to 0.5.
  for (const Step& s : steps) {
    movlist_pulse_current(ctx, S, s.dt);
    EXPECT_EQ(colour(14), s.grey * 0x10101u | 0xff000000u);
    EXPECT_EQ(colour(15), s.grey * 0x10101u | 0xff000000u);
    EXPECT_EQ(s32(get_u32(MOVLIST_PULSE_FADE + SF_STATE)), s.state);
  }
  // With no time passing, the state must still change, so a pulse resting at full level does not
  // stay there.
  put_u32(MOVLIST_PULSE_FADE + SF_STATE, u32(SF_SHOWN));
  movlist_pulse_current(ctx, S, 0.0f);
  EXPECT_EQ(s32(get_u32(MOVLIST_PULSE_FADE + SF_STATE)), SF_FALLING) << "held at 1.0: falls";
}

}  // namespace movie_list_test
}  // namespace result_screens_test
}  // namespace menus_test
