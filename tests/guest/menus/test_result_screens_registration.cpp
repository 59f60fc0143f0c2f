// Every guest entry of the result screens is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace registration_test {

// Runs one short check for each guest function address of the bar gauge, the entry summary, the
// movie list and the stage results. The fixture plants screens, strings and music actions once,
// and small helpers then put a gauge or a menu object into the state an entry expects, mostly by
// writing guest memory directly. A table pairs each address with a lambda that calls it and looks
// at a few visible effects. The loop at the end runs the table from top to bottom over one guest
// memory, so what a row leaves behind is what the next row starts from.
constexpr u32 G = 0x700000, F = 0x700100, CB = 0x700200;
// The three menu objects sit at fixed offsets inside one menu system block, so a write through one
// of them must stay clear of its neighbours.
constexpr u32 ES = MENU_SYSTEM + MSYS_ENTSUM, ML = MENU_SYSTEM + MSYS_MOVLIST,
              RS = MENU_SYSTEM + MSYS_RESULTS;

// Plants the screens once and offers the "here" helpers, which store screen addresses straight
// into a menu object. A row can then call an update or draw entry without first going through the
// entry that opens the screen.
class ResultScreensRegistration : public ResultScreensTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the lines after it register screens and write
    // strings into the guest memory it prepares.
    ResultScreensTest::SetUp();
    fresh_content();
    back = rscreen(1, ENTSUM_BACKDROP_ID, {});
    std::vector<s32> ids;
    // The movie list gets the unbroken run of children 11 to 46, because its rows look at ids from
    // all over that range, such as 11 to 13 and 42 to 46.
    for (s32 id = 11; id <= 46; ++id) ids.push_back(id);
    list = rscreen(3, MOVLIST_SCREEN_ID, ids);
    rscreen(5, MSGDLG_SCREEN_ID, {100, 101, 102});
    rmain = rscreen(6, RESULTS_MAIN_ID, {3, 4, 21, 101, 102, 103});
    rback = rscreen(7, RESULTS_BACKDROP_ID, {});
    for (u32 r = 0; r < MUSIC_ACTION_COUNT; ++r)
      put_u32(MUSIC_ACTIONS + 4 * r, r == 5 ? 0x2e0a00 : 0x2e0900 + 0x10 * r);
    // String 5 is what the row of 0x2d7cc0 expects to find as the text of the lead element.
    strings(1, {{5, u"Five"}, {612, u"End"}});
    // This format holds no conversion, so the movie name that 0x2d7e40 builds must come out as
    // exactly "m.b".
    put_string(ENTSUM_MOVIE_FORMAT, "m.b");
    put_string(MOVLIST_MOVIE_FORMAT, "m%d");
  }
  // Screen 16 as registered at first (opening it takes child 50 out).
  void fresh_content() {
    // Registering slot 0 again brings child 50 back. The row of 0x2d7c60 needs it, as it expects
    // to find the child and then to see it gone from the screen.
    content = rscreen(0, ENTSUM_CONTENT_ID, {4, 5, 8, 50, 101, 102});
    // A full width of 100 makes a fraction read as a percentage: 0.25 gives a bar 25 wide and 0.5
    // one 50 wide.
    put_f32(child(content, 4) + BG_EL_FULL_W, 100.0f);
    put_f32(child(content, 5) + BG_EL_FULL_W, 100.0f);
    // These addresses are looked up again at each registration, so rows that use lead, main or
    // marker follow the current screen and not the one before it.
    lead = child(content, 4), main = child(content, 5), marker = child(content, 8);
  }
  // Starts gauge G from the fraction stored at F. With 0.25 the main bar is 25 wide, and the row
  // of 0x2d8370 builds on that: the bar at x 7 puts the marker at 7 + 25 = 32.
  void active_gauge() {
    put_f32(F, 0.25f);
    call<void>(0x2d8030, G, lead, main, marker, F, 1u);
  }
  // Puts the entry summary into its open state with no gauge active. It registers the content
  // screen anew first, so the pointer stored below is to a screen that still has child 50.
  void entsum_open_here() {
    fresh_content();
    // Any gauge left active by an earlier row would change what 0x2d7ad0 and the update entries
    // see, so all three are switched off.
    for (u32 g : {ENTSUM_GAUGE_A, ENTSUM_GAUGE_B, ENTSUM_GAUGE_C}) put_u8(ES + g + BG_ACTIVE, 0);
    put_u32(ES + ENTSUM_CONTENT, content);
    put_u32(ES + ENTSUM_BACKDROP, back);
  }
  // Sets only the screen and the number of rows. The current row keeps whatever value it had, so a
  // check that depends on it, such as that of 0x2d70b0, writes it first.
  void movlist_here(u32 count) {
    put_u32(ML + MOVLIST_SCREEN, list);
    put_u32(ML + MOVLIST_COUNT, count);
  }
  // Stores the two screens but leaves phase, clock and lock as they are; rows that depend on the
  // phase write it after this call.
  void results_here() {
    put_u32(RS + RESULTS_MAIN, rmain);
    put_u32(RS + RESULTS_BACKDROP, rback);
  }
  // Guest addresses, 0 until SetUp has run. The content, lead, main and marker values are replaced
  // by each fresh_content, while the others stay the same for the whole test.
  u32 content = 0, back = 0, list = 0, lead = 0, main = 0, marker = 0, rmain = 0, rback = 0;
};

// Proves that each address is registered and that it leads to its own function: a wrong entry in
// the function table would leave the expected effect undone.
TEST_F(ResultScreensRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    // The lambdas capture the fixture by reference and run inside the test body, so the helpers
    // and the planted addresses are in reach when they are called.
    std::function<void()> check;
  };
  // Where a row fills CB, the five words are a callback record: table, object, 0, -1 and the
  // member's address. The call on the record must arrive at that member with its argument, so
  // 0x2d7420 given 1 reaches 0x2d6c90 and makes row 1 current. Rows that construct or destroy an
  // object look for the table address in its first word.
  const Entry entries[] = {
      // ---- bar gauge ----
      {0x2d8030, [&] { active_gauge(); EXPECT_EQ(get_u8(G + BG_ACTIVE), 1); EXPECT_EQ(get_u32(main + UE_W), 25u); }},
      {0x2d8140, [&] { active_gauge(); put_f32(F + 4, 0.5f); put_f32(F + 8, 1.0f); call<void>(0x2d8140, G, F + 4, F + 8, 0u); EXPECT_EQ(get_u8(G + BG_RUNNING), 1); }},
      {0x2d81c0, [&] { active_gauge(); put_f32(G + BG_TARGET, 0.5f); call<void>(0x2d81c0, G); EXPECT_EQ(get_u32(main + UE_W), 50u); }},
      {0x2d82a0, [&] { active_gauge(); call<void>(0x2d82a0, G, main, 40); EXPECT_EQ(get_u32(main + UE_W), 40u); }},
      {0x2d8370, [&] { active_gauge(); put_u32(main + UE_X, 7); call<void>(0x2d8370, G, main); EXPECT_EQ(get_u32(marker + UE_X), 7u + 25u); }},
      {0x2d8470, [&] { put_u32(G + BG_MARKER, marker); put_f32(G + BG_DURATION, 1.0f); put_f32(G + BG_ELAPSED, 0.5f); call<void>(0x2d8470, G); EXPECT_EQ(get_u32(marker + RSCR_COLOUR), 0xff00ffffu); }},
      {0x2d8580, [&] { active_gauge(); put_u8(G + BG_HELD, 0); put_u8(G + BG_RUNNING, 1); call<void>(0x2d8580, G, 0.25f); EXPECT_EQ(get_f32(G + BG_ELAPSED), 0.25f); }},
      {0x2d87a0, [&] { put_u8(G + BG_ACTIVE, 0); EXPECT_EQ(call<u32>(0x2d87a0, G), 1u); }},
      // ---- entry summary ----
      {0x2d7480, [&] { EXPECT_EQ(call<u32>(0x2d7480, ES), ES); EXPECT_EQ(get_u32(ES), MENU_VT_ENTSUM); EXPECT_EQ(s32(get_u32(ES + ENTSUM_ENTRY)), -1); }},
      {0x2d7520, [&] { put_u32(ES + ENTSUM_ENTRY, 3); call<void>(0x2d7520, ES); EXPECT_EQ(s32(get_u32(ES + ENTSUM_ENTRY)), -1); }},
      {0x2d7550, [&] { put_u32(MENU_VISIT_ENTRY, 4); call<void>(0x2d7550, ES, 0); EXPECT_EQ(get_u32(ES + ENTSUM_ENTRY), 4u); EXPECT_EQ(get_u32(ES + ENTSUM_CONTENT), content); }},
      {0x2d7580, [&] { put_u32(ES + ENTSUM_CONTENT, 0); EXPECT_EQ(call<u32>(0x2d7580, ES, 0.1f), 1u); }},
      {0x2d7620, [&] { entsum_open_here(); call<void>(0x2d7620, ES, 0.1f); EXPECT_EQ(screen_draws, (std::vector<u32>{back, content})); }},
      {0x2d7fe0, [&] { entsum_open_here(); EXPECT_EQ(call<u32>(0x2d7fe0, ES), u32(ATTACHED_ANSWER)); }},
      {0x2d7690, [&] { call<void>(0x2d7690, ES); EXPECT_EQ(get_u32(content + US_INPUT_LISTENER), ES + ENTSUM_CALLBACK); }},
      {0x2d7ad0, [&] { put_u8(ES + ENTSUM_GAUGE_B + BG_ACTIVE, 1); EXPECT_EQ(call<u32>(0x2d7ad0, ES), 1u); }},
      {0x2d7b30, [&] { entsum_open_here(); call<void>(0x2d7b30, ES, 0.1f); EXPECT_EQ(get_u8(MENU_VISIT_GAUGES), 1); }},
      {0x2d7ba0, [&] { entsum_open_here(); put_u8(child(content, 50) + UE_HIDDEN, 0); put_u32(ES + ENTSUM_TEXT1, child(content, 50)); call<void>(0x2d7ba0, ES, 0.1f); EXPECT_EQ(child_draws, std::vector<u32>{child(content, 50)}); }},
      {0x2d7c60, [&] { entsum_open_here(); const u32 e = child(content, 50); call<void>(0x2d7c60, ES, 50, F); EXPECT_EQ(get_u32(F), e); EXPECT_EQ(child(content, 50), 0u); }},
      {0x2d7cc0, [&] { call<void>(0x2d7cc0, ES, lead, 5); EXPECT_EQ(text_of(lead), u"Five"); }},
      {0x2d7d10, [&] { call<void>(0x2d7d10, ES); EXPECT_EQ(get_u8(MENU_VISIT_GAUGES), 1); }},
      {0x2d7d50, [&] { entsum_open_here(); call<void>(0x2d7d50, ES, 0u); EXPECT_TRUE(hidden_child(content, 101)); }},
      {0x2d7dc0, [&] { entsum_open_here(); put_u8(child(content, 102) + UE_HIDDEN, 1); EXPECT_EQ(call<u32>(0x2d7dc0, ES), 0u); }},
      {0x2d7e40, [&] { call<void>(0x2d7e40, ES); EXPECT_EQ(get_u8(MENU_VISIT_MOVIE), 1); EXPECT_EQ(get_string(RSCR_MOVIE_NAME), "m.b"); }},
      {0x2d7e80, [&] { entsum_open_here(); call<void>(0x2d7e80, ES); EXPECT_EQ(get_u32(ES + MOBJ_NEXT_MODE), 12u); }},
      {0x2d7f00, [&] { entsum_open_here(); call<void>(0x2d7f00, ES, UI_INPUT_BACK); EXPECT_EQ(fade_state(back), SF_FALLING); }},
      {0x2d87c0, [&] { entsum_open_here(); put_words(CB, {ENTSUM_CB_VT, ES, 0, u32(-1), 0x2d7d50}); call<void>(0x2d87c0, CB, 0u); EXPECT_TRUE(hidden_child(content, 102)); }},
      // ---- movie list ----
      {0x2d7420, [&] { movlist_here(2); put_words(CB, {MOVLIST_CB_VT, ML, 0, u32(-1), 0x2d6c90}); call<void>(0x2d7420, CB, 1u); EXPECT_EQ(get_u32(ML + MOVLIST_CURRENT), 1u); }},
      {0x2d6630, [&] { EXPECT_EQ(call<u32>(0x2d6630, ML), ML); EXPECT_EQ(get_u32(ML), MENU_VT_MOVLIST); EXPECT_EQ(get_u32(ML + MOVLIST_PANEL + MCPANEL_SLOTS_CHOOSE_CB + 4), ML + MOVLIST_PANEL); }},
      {0x2d66d0, [&] { movlist_here(1); call<void>(0x2d66d0, ML); EXPECT_EQ(get_u32(ML + MOVLIST_SCREEN), 0u); }},
      {0x2d66f0, [&] { call<void>(0x2d66f0, ML, 7); EXPECT_EQ(get_u32(ML + MOBJ_NEXT_MODE), 7u); EXPECT_EQ(get_u32(ML + MOVLIST_SCREEN), list); }},
      {0x2d6700, [&] { movlist_here(1); put_u8(list + US_VISIBLE, 1); call<void>(0x2d6700, ML); EXPECT_EQ(get_u8(list + US_VISIBLE), 0); }},
      {0x2d6710, [&] { put_u32(ML + MOVLIST_SCREEN, 0); EXPECT_EQ(call<u32>(0x2d6710, ML, 0.1f), 1u); }},
      {0x2d6820, [&] { movlist_here(1); call<void>(0x2d6820, ML, 0.1f); EXPECT_EQ(screen_draws, std::vector<u32>{list}); }},
      {0x2d6880, [&] { movlist_here(1); EXPECT_EQ(call<u32>(0x2d6880, ML), u32(ATTACHED_ANSWER)); }},
      {0x2d68b0, [&] { movlist_here(1); put_u32(ML + MOVLIST_CURRENT, 0); call<void>(0x2d68b0, ML, 0.0f); EXPECT_EQ(get_u8(child(list, 12) + RSCR_COLOUR + 3), 255); }},
      {0x2d6aa0, [&] { movlist_here(1); put_u32(MOVLIST_REVEAL_FADE, 1); put_f32(child(list, 42) + UE_ALPHA, 1.0f); put_f32(child(list, 11) + UE_ALPHA, 1.0f); call<void>(0x2d6aa0, ML, 0.1f); EXPECT_EQ(get_u32(MOVLIST_REVEAL_FADE), 0u); }},
      {0x2d6bf0, [&] { movlist_here(1); call<void>(0x2d6bf0, ML); EXPECT_TRUE(hidden_child(list, 43)); }},
      {0x2d6c90, [&] { movlist_here(3); call<void>(0x2d6c90, ML, 2); EXPECT_EQ(get_u32(ML + MOVLIST_CURRENT), 2u); }},
      {0x2d6d60, [&] { movlist_here(1); call<void>(0x2d6d60, ML); EXPECT_FALSE(hidden_child(list, 13)); EXPECT_TRUE(hidden_child(list, 12)); }},
      {0x2d6e60, [&] { put_u32(GST_BITS_A, 0b111); call<void>(0x2d6e60, ML); EXPECT_EQ(get_u32(ML + MOVLIST_CURRENT), 2u); }},
      {0x2d6ff0, [&] { movlist_here(1); call<void>(0x2d6ff0, ML, 1u); EXPECT_EQ(get_u32(list + US_INPUT_LISTENER), ML + MOVLIST_CALLBACK); }},
      {0x2d7020, [&] { movlist_here(1); call<void>(0x2d7020, ML, 1u); EXPECT_TRUE(hidden_child(list, 46)); EXPECT_FALSE(hidden_child(list, 45)); }},
      // ---- stage results ----
      {0x2a74b0, [&] { EXPECT_EQ(call<u32>(0x2a74b0, RS), RS); EXPECT_EQ(get_u32(RS), MENU_VT_RESULTS); EXPECT_EQ(get_u32(RS + RESULTS_CHOOSER + CHOOSER_OPTION_CB + 4), RS + RESULTS_CHOOSER); }},
      {0x2a7550, [&] { put_u32(RS + RESULTS_PHASE, 2); call<void>(0x2a7550, RS); EXPECT_EQ(get_u32(RS + RESULTS_PHASE), 0u); }},
      {0x2a7560, [&] { put_u8(MENU_VISIT_SAVED, 1); call<void>(0x2a7560, RS, 3); EXPECT_EQ(get_u32(RS + MOBJ_NEXT_MODE), 3u); EXPECT_EQ(get_u32(RS + RESULTS_MAIN), rmain); }},
      {0x2a7650, [&] { results_here(); hidden(rback); EXPECT_EQ(call<u32>(0x2a7650, RS, 0.1f), 1u); }},
      {0x2a7740, [&] { results_here(); call<void>(0x2a7740, RS); EXPECT_EQ(screen_draws, (std::vector<u32>{rback, rmain})); }},
      {0x2a77c0, [&] { put_u8(MENU_VISIT_SAVED, 0); put_u8(RS + RESULTS_LOCKED, 0); call<void>(0x2a77c0, RS); EXPECT_EQ(get_u32(RS + RESULTS_BACKDROP), rback); EXPECT_EQ(get_u32(RS + RESULTS_PANEL + MCPANEL_FLOW), 1u); }},
      {0x2a7810, [&] { results_here(); attached.clear(); call<void>(0x2a7810, RS); EXPECT_EQ(attached, (std::vector<u32>{rmain, rback})); }},
      {0x2a7870, [&] { results_here(); call<void>(0x2a7870, RS, 0.25f); EXPECT_EQ(screen_updates.back().first, rmain); }},
      {0x2a78d0, [&] { put_u32(RS + RESULTS_PHASE, 2); put_u8(MENU_VISIT_TALLIED, 0); call<void>(0x2a78d0, RS, 0.1f); EXPECT_EQ(get_u8(MENU_VISIT_TALLIED), 1); }},
      {0x2a7930, [&] { results_here(); put_u32(RS + RESULTS_PHASE, 0); put_words(RS + RESULTS_TARGET, {0, 0, 0, 0}); call<void>(0x2a7930, RS, 0.5f); EXPECT_EQ(get_u32(RS + RESULTS_PHASE), 2u); EXPECT_EQ(get_f32(RS + RESULTS_CLOCK), 0.5f); }},
      {0x2a7b60, [&] { results_here(); put_u32(RS + RESULTS_SHOWN, 42); call<void>(0x2a7b60, RS); EXPECT_EQ(text_of(child(rmain, 21)), u"42"); }},
      {0x2a7c20, [&] { put_u8(RS + RESULTS_LOCKED, 1); call<void>(0x2a7c20, RS); EXPECT_EQ(get_u32(rmain + US_INPUT_LISTENER), RS + RESULTS_CALLBACK); }},
      {0x2a7cc0, [&] { put_u32(RS + RESULTS_PANEL + MCPANEL_FLOW, 0); put_u32(RS + RESULTS_PANEL + MCPANEL_PORTS, rback); hidden(rback); put_u32(RS + RESULTS_MAIN, 0); put_u8(RS + RESULTS_LOCKED, 1); call<void>(0x2a7cc0, RS, 0.1f); EXPECT_EQ(get_u32(RS + RESULTS_MAIN), rmain); }},
      {0x2a7d50, [&] { results_here(); call<void>(0x2a7d50, RS); EXPECT_FALSE(hidden_child(rmain, 3)); EXPECT_TRUE(hidden_child(rmain, 21)); }},
      {0x2a7f10, [&] { put_u8(PROFILE_RECORD + PRF_LAST_COMPLETED, 1); call<void>(0x2a7f10, RS); EXPECT_TRUE(hidden_child(rmain, 3)); }},
      {0x2a8400, [&] { results_here(); put_u32(RS + RESULTS_PHASE, 2); call<void>(0x2a8400, RS, UI_INPUT_CONFIRM); EXPECT_EQ(fade_state(rback), SF_FALLING); }},
      {0x2a8520, [&] { put_u32(RS, 1); EXPECT_EQ(call<u32>(0x2a8520, RS, 0u), RS); EXPECT_EQ(get_u32(RS), MENU_OBJECT_VT); }},
      {0x2a8580, [&] { put_words(CB, {RESULTS_CB_VT, RS, 0, u32(-1), 0x2a7550}); put_u32(RS + RESULTS_PHASE, 1); call<void>(0x2a8580, CB, 0u); EXPECT_EQ(get_u32(RS + RESULTS_PHASE), 0u); }},
      {0x2d70b0, [&] { movlist_here(3); put_u32(ML + MOVLIST_CURRENT, 0); call<void>(0x2d70b0, ML, 0x100u); EXPECT_EQ(get_u32(RSCR_MOVIE_NUMBER), 1u); }},
  };
  for (const Entry& e : entries) {
    // The checks are anonymous lambdas in one table, so without the address in the trace a failure
    // would not say which entry it belongs to.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A missing entry is recorded but does not stop the loop, so one run reports all of them.
    EXPECT_TRUE(guest_function_exists(e.address));
    // Rows compare these logs as whole lists, for example back and then content, so draws of the
    // row before must not remain. The attached list is not emptied here; the row of 0x2a7810
    // clears it itself.
    screen_draws.clear();
    child_draws.clear();
    screen_updates.clear();
    e.check();
  }
}

}  // namespace registration_test
}  // namespace result_screens_test
}  // namespace menus_test
