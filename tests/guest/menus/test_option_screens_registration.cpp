// Every guest entry of the difficulty, start-up check, options, stage select and text view
// screens and of the light mask is in the function table and does its own work when reached
// through ps2_call; the one-line entries of their class files reach the shared bodies.
#include <functional>

#include "guest/display/display.h"
#include "guest/front_end/credits_roll.h"
#include "guest/render_lists/render_lists.h"
#include "tests/guest/menus/option_screens_fixture.h"

namespace option_screens_test {
namespace registration_test {

// Walks a table of guest addresses and runs the check paired with each one, so that a missing
// entry, or one bound to the wrong body, shows up under its own address. The fixture plants the
// screens, child items and profile entries in guest memory. The test then clears an object at O
// and the shared globals before each check, and the check calls its address and reads back a word,
// a draw list or a posted sound. The last part compares one-line entries with the shared bodies
// they must resolve to.
constexpr u32 O = 0x5dc000, OBJ_BYTES = 0x200, HEAD = 0x5dd000, NODE = 0x5dd100;
// An address in the stub range that SetUp gives an empty handler and writes into the state table's
// enter slot.
constexpr u32 STATE_OP_24 = panels_test::STUBS + 0x270;

// Holds the screens that all the checks share. They are built once for the test, not once per
// table entry, so what a check writes to a child item is still there for later checks; the loop
// resets only the object, the screens' fade and visible fields, and a few globals.
class OptionScreensRegistration : public OptionScreensTest {
 protected:
  void SetUp() override {
    OptionScreensTest::SetUp();
    diff = screen(DIFF_SCREEN);
    for (s32 id : {4, 5, 6, 7}) child(diff, id);
    main = screen(TXV_SCREEN);
    block = child(main, TXV_BLOCK);
    panel = screen(TXV_PANEL_SCREEN);
    for (s32 id : {TXV_ITEM_A, TXV_ITEM_B}) child(panel, id);
    list = screen(OPTS_SCREEN);
    for (s32 id : {4, 5, 6, 7, 9, 10, 11, 14, 101}) child(list, id);
    // A choice item refuses an index that is not below its count, so 3 admits indices 0 to 2. The
    // check of 0x2a6400 relies on this range: it puts index 2 in item 4 and expects 2 in GST_W60.
    for (s32 id : {4, 6, 7, 9, 11}) put_u32(find(list, id) + UCH_COUNT, 3);
    // The slider's level is its position divided by this count, so the count must not be zero when
    // the screen's values are loaded or stored.
    put_u32(find(list, 5) + SETP_STEPS, 4);
    backdrop = screen(OPTS_BACKDROP_SCREEN);
    sel = screen(STSEL_SCREEN);
    // Children 3 to 34 serve the stage select checks. Several options checks also plant this node
    // as OPTS_PAGE1 or OPTS_PAGE2 and then read child 3 as the page's hint text and child 4 as the
    // item that gets hidden, so those two ids are needed by both screens.
    for (s32 id = 3; id <= 34; ++id) child(sel, id);
    sel_back = screen(STSEL_BACKDROP_SCREEN);
    child(sel_back, STSEL_CHILD_PICTURE);
    // A call through the enter slot needs a registered function at the address it finds there. The
    // handler on the next line does nothing, so a state change leaves no trace in the values the
    // checks compare.
    put_u32(panels_test::STATE_VT + MSCR_STATE_OP_ENTER, STATE_OP_24);
    on_call(STATE_OP_24, [](GuestContext&) {});
    // Entries 0, 1 and 2 are made available and entry 3 is not set here. The stage select checks
    // depend on that: 0x2a9180 answers 1 for entry 1 and 0 for entry 3, 0x2a9250 answers 2, and
    // choosing item 7 stores 7 - 5 = 2 in the profile record.
    for (u32 i = 0; i < 3; ++i) put_u8(PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * i + PEN_ENABLED, 1),
                                put_u8(PROFILE_RECORD + PRF_ENTRIES + PEN_BYTES * i + PEN_UNLOCKED, 1);
  }
  // A screen object at O whose node words name the planted screens.
  void options_nodes() { put_u32(O + OPTS_LIST, list), put_u32(O + OPTS_BACKDROP, backdrop); }
  // Entries called on their own find their nodes through words of the object, which the loop has
  // just cleared, so a check must plant them first. Checks of the enter step itself, such as
  // 0x2a6f60, leave them zero and expect the entry to fill them in.
  void text_nodes() { put_u32(O + TXV_MAIN, main), put_u32(O + TXV_PANEL, panel); }
  // The same for stage select: the list and its backdrop. Checks that construct the object as well
  // call the constructor first and plant the nodes after it, so the constructor cannot overwrite
  // them.
  void sel_nodes() { put_u32(O + STSEL_LIST, sel), put_u32(O + STSEL_BACKDROP, sel_back); }
  u32 diff = 0, main = 0, block = 0, panel = 0, list = 0, backdrop = 0, sel = 0, sel_back = 0;
};

TEST_F(OptionScreensRegistration, EveryEntryIsReachedThroughPs2Call) {
  // Pairs an address with the code that proves it. The address is kept apart from the check so the
  // loop can test for registration and label failures before anything is called.
  struct Entry {
    u32 address;
    // Runs inside the loop, after the reset, not when the table is built. The lambdas capture by
    // reference, so they read the fixture's nodes at that moment.
    std::function<void()> check;
  };
  // Constructors and destructors are checked by the object address they return and by the class
  // table they leave. The listener invokers get a five-word record at O + 100: word 1 is the
  // target object and word 4 the member to call. With 0x2a5810 as the member, ids 4, 5 and 6 store
  // 0, 1 and 2 in GST_W08. The check of 0x2a6c90 then zeroes the target at O + 104 and expects the
  // 9 it planted to stay, because a null target means no call.
  const Entry entries[] = {
      // ---- difficulty screen ----
      {0x2a54f0, [&] { EXPECT_EQ(call<u32>(0x2a54f0, O), O); EXPECT_EQ(get_u32(O + DIFF_INPUT_CB), DIFF_CB_VT); }},
      {0x2a55c0, [&] { call<void>(0x2a55c0, O, 7); EXPECT_EQ(get_u32(O + 4), 7u); EXPECT_EQ(get_u32(O + DIFF_NODE), diff); }},
      {0x2a5630, [&] { put_u32(O + DIFF_NODE, diff); set_hidden(diff); EXPECT_EQ(call<u32>(0x2a5630, O, 0.5f), 1u); }},
      {0x2a5670, [&] { put_u32(O + DIFF_NODE, diff); call<void>(0x2a5670, O, 0.5f); EXPECT_EQ(drawn(), std::vector<u32>{diff}); }},
      {0x2a56c0, [&] { call<void>(0x2a56c0, O); EXPECT_EQ(get_u32(diff + US_INPUT_LISTENER), O + DIFF_INPUT_CB); }},
      {0x2a57a0, [&] { put_u32(O + DIFF_NODE, diff); call<void>(0x2a57a0, O, 7); EXPECT_EQ(get_u32(find(diff, 7) + UE_LISTENER), O + DIFF_OPTION_CB); }},
      {0x2a57e0, [&] { put_u32(O + DIFF_NODE, diff); call<void>(0x2a57e0, O, 0x800u); EXPECT_EQ(fade_state(diff), SF_FALLING); }},
      {0x2a5810, [&] { put_u32(O + DIFF_NODE, diff); call<void>(0x2a5810, O, 5); EXPECT_EQ(get_u32(GST_W08), 1u); EXPECT_EQ(get_u32(O + 4), 2u); }},
      {0x2a58c0, [&] { EXPECT_EQ(call<u32>(0x2a58c0, O, 0u), O); EXPECT_EQ(get_u32(O), MENU_OBJECT_VT); }},
      // ---- the class files' listener invokers: each calls the named member on its target ----
      {0x2a5930, [&] { put_words(O + 100, {0, O, 0, 0xffffffff, 0x2a5810}); put_u32(O + DIFF_NODE, diff); call<void>(0x2a5930, O + 100, 6u); EXPECT_EQ(get_u32(GST_W08), 2u); }},
      {0x2a6c90, [&] { put_words(O + 100, {0, O, 0, 0xffffffff, 0x2a5810}); put_u32(O + DIFF_NODE, diff); call<void>(0x2a6c90, O + 100, 4u); EXPECT_EQ(get_u32(GST_W08), 0u); put_u32(GST_W08, 9); put_u32(O + 104, 0); call<void>(0x2a6c90, O + 100, 4u); EXPECT_EQ(get_u32(GST_W08), 9u); }},
      {0x2a7450, [&] { put_words(O + 100, {0, O, 0, 0xffffffff, 0x2a5810}); put_u32(O + DIFF_NODE, diff); call<void>(0x2a7450, O + 100, 5u); EXPECT_EQ(get_u32(GST_W08), 1u); }},
      {0x2a9400, [&] { put_words(O + 100, {0, O, 0, 0xffffffff, 0x2a5810}); put_u32(O + DIFF_NODE, diff); call<void>(0x2a9400, O + 100, 6u); EXPECT_EQ(get_u32(GST_W08), 2u); }},
      {0x2a6c20, [&] { options_nodes(); put_words(O + 100, {0, O, 0, 0xffffffff, 0x2a6980}); call<void>(0x2a6c20, O + 100, 0u, 9u); EXPECT_EQ(posted, std::vector<s32>{5}); EXPECT_EQ(text_of(find(list, 101)), label(5, 364)); }},
      // ---- start-up check ----
      {0x2e1d70, [&] { put_u32(O + SCHK_CHILD, 5); EXPECT_EQ(call<u32>(0x2e1d70, O), O); EXPECT_EQ(get_u32(O), MENU_VT_STARTCHK); EXPECT_EQ(get_u32(O + SCHK_CHILD), 0u); }},
      {0x2e1dd0, [&] { call<void>(0x2e1dd0, O, 9); EXPECT_EQ(get_u32(O + 4), 3u); }},
      {0x2e1df0, [&] { call<void>(0x2e1df0, O); EXPECT_EQ(get_u32(O + SCHK_PADS), 2u); EXPECT_EQ(s32(get_u32(O + SCHK_W28)), -1); }},
      {0x2e1e40, [&] { call<void>(0x2e1e40, O); EXPECT_EQ(get_u32(startup::G_MENU_SINGLETON), MENU_TAG_HANDLER); }},
      {0x2e1eb0, [&] { put_u32(O, MENU_VT_STARTCHK); EXPECT_EQ(call<u32>(0x2e1eb0, O, 0.5f), 0u); EXPECT_EQ(get_u32(O + SCHK_STATE), 3u); }},
      {0x2e1fc0, [&] { EXPECT_EQ(call<u32>(0x2e1fc0, O), 1u); EXPECT_EQ(get_u32(O + SCHK_STATE), 1u); }},
      {0x2e2000, [&] { put_u32(O + SCHK_ITEMS, 2); EXPECT_EQ(call<u32>(0x2e2000, O), 1u); EXPECT_EQ(get_u32(O + SCHK_NEXT_ITEM), 2u); }},
      {0x2e2080, [&] { EXPECT_EQ(call<u32>(0x2e2080, O), 1u); EXPECT_EQ(get_u32(O + SCHK_PASSES), 2u); }},
      {0x2e20f0, [&] { call<void>(0x2e20f0, O); EXPECT_TRUE(calls.empty()); EXPECT_EQ(get_u32(O), 0u); }},
      {0x2e2120, [&] { put_u32(O + SCHK_ITEMS, 4); EXPECT_EQ(call<u32>(0x2e2120, O), 1u); EXPECT_EQ(get_u32(O + SCHK_ITEMS), 0u); EXPECT_EQ(get_u32(O + SCHK_PADS), 2u); }},
      // ---- light mask ----
      {0x2e5040, [&] {
         // The light's number is 4 both as the argument here and in the index word written next,
         // and the expected mask is bit 4: 1 << 4 = 0x10.
         const u32 e = light_entry(ctx, 4);
         put_u32(e + LE_INDEX, 4);
         // Builds a list with one node: HEAD points at NODE, whose first word is 0 and whose
         // second word is the light entry. Both addresses lie beyond O + 0x800, where the loop's
         // clearing stops, so the list does not overlap the object.
         put_u32(HEAD, NODE);
         put_words(NODE, {0, e});
         call<void>(0x2e5040, O, HEAD);
         EXPECT_EQ(get_u32(O + LMASK_MASK), 0x10u);
       }},
      // ---- options screen ----
      {0x2a5990, [&] { EXPECT_EQ(call<u32>(0x2a5990, O), O); EXPECT_EQ(get_u32(O + OPTS_PANEL), XFP_VT); EXPECT_EQ(get_u32(O + OPTS_ITEM_CB), OPTS_CB_VT); }},
      {0x2a6b70, [&] { EXPECT_EQ(call<u32>(0x2a6b70, O, 0u), O); EXPECT_EQ(get_u32(O + OPTS_PANEL), 0x392700u); }},
      {0x2a5d50, [&] { put_u32(O + OPTS_PAGE2, 3); call<void>(0x2a5d50, O); EXPECT_EQ(get_u32(O + OPTS_PAGE2), 0u); }},
      {0x2a5d00, [&] { call<u32>(0x2a5990, O); call<void>(0x2a5d00, O, 2); EXPECT_EQ(get_u32(O + 4), 3u); EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 2u); }},
      {0x2a5d70, [&] { call<u32>(0x2a5990, O); options_nodes(); set_hidden(backdrop); EXPECT_EQ(call<u32>(0x2a5d70, O, 0.5f), 1u); }},
      {0x2a5f40, [&] { call<u32>(0x2a5990, O); options_nodes(); call<void>(0x2a5f40, O, 0.5f); EXPECT_EQ(drawn(), (std::vector<u32>{backdrop, list})); }},
      {0x2a6670, [&] { options_nodes(); call<void>(0x2a6670, O); EXPECT_EQ(calls_of(NODE_PASS).size(), 2u); }},
      {0x2a5ff0, [&] { options_nodes(); call<void>(0x2a5ff0, O, 9); EXPECT_EQ(get_u32(find(list, 9) + UE_LISTENER), O + OPTS_ITEM_CB); }},
      {0x2a6030, [&] { call<u32>(0x2a5990, O); put_u32(O, MENU_VT_OPTIONS); put_u8(GST_B8D, 0); call<void>(0x2a6030, O); EXPECT_EQ(get_u32(find(list, 7) + UCH_INDEX), 1u); }},
      {0x2a6af0, [&] { options_nodes(); call<void>(0x2a6af0, O, 9); EXPECT_EQ(text_of(find(list, 101)), label(5, 364)); }},
      {0x2a69c0, [&] { put_u32(O + OPTS_PAGE1, sel); call<void>(0x2a69c0, O, 13); EXPECT_EQ(text_of(find(sel, 3)), label(5, 361)); }},
      {0x2a6a30, [&] { put_u32(O + OPTS_PAGE2, sel); call<void>(0x2a6a30, O, 1); EXPECT_EQ(get_u8(find(sel, 4) + UE_HIDDEN), 1); EXPECT_EQ(text_of(find(sel, 3)), label(5, 364)); }},
      {0x2a67a0, [&] { options_nodes(); put_u32(O + OPTS_PAGE2, sel); call<void>(0x2a67a0, O); EXPECT_EQ(get_u32(O + 4), 1u); EXPECT_EQ(fade_state(sel), SF_FALLING); }},
      {0x2a6370, [&] { options_nodes(); call<void>(0x2a6370, O, 0x800u); EXPECT_EQ(fade_state(backdrop), SF_FALLING); EXPECT_EQ(fade_state(list), SF_FALLING); }},
      {0x2a63c0, [&] { options_nodes(); call<void>(0x2a63c0, O); EXPECT_EQ(get_u8(list + US_VISIBLE), 1); EXPECT_EQ(posted, std::vector<s32>{9}); }},
      {0x2a6400, [&] { options_nodes(); put_u32(find(list, 4) + UCH_INDEX, 2); call<void>(0x2a6400, O, 4); EXPECT_EQ(get_u32(GST_W60), 2u); }},
      {0x2a6980, [&] { options_nodes(); call<void>(0x2a6980, O, 0u, 9u); EXPECT_EQ(posted, std::vector<s32>{5}); EXPECT_EQ(text_of(find(list, 101)), label(5, 364)); }},
      {0x2a6710, [&] { options_nodes(); put_u32(O + OPTS_PAGE1, sel); put_u8(sel + US_VISIBLE, 1); call<void>(0x2a6710, O, 0x800u); EXPECT_EQ(get_u8(sel + US_VISIBLE), 0); EXPECT_EQ(get_u8(list + US_VISIBLE), 1); }},
      {0x2a6800, [&] { put_u32(O + OPTS_PAGE1, sel); call<void>(0x2a6800, O, 0u, 2u); EXPECT_EQ(text_of(find(sel, 3)), label(5, 364)); }},
      {0x2a6840, [&] { put_u32(O + OPTS_PAGE2, sel); put_u8(sel + US_VISIBLE, 1); call<void>(0x2a6840, O, 0x800u); EXPECT_EQ(get_u8(sel + US_VISIBLE), 0); EXPECT_EQ(posted, std::vector<s32>{9}); }},
      {0x2a6940, [&] { put_u32(O + OPTS_PAGE2, sel); call<void>(0x2a6940, O, 0u, 106u); EXPECT_EQ(text_of(find(sel, 3)), label(5, 361)); }},
      // ---- stage select ----
      {0x2a85e0, [&] { EXPECT_EQ(call<u32>(0x2a85e0, O), O); EXPECT_EQ(get_u32(O + STSEL_CHOOSER + CHOOSER_INPUT_CB), CHOOSER_VT); }},
      {0x2a86c0, [&] { call<u32>(0x2a85e0, O); call<void>(0x2a86c0, O, 9); EXPECT_EQ(get_u32(O + STSEL_FOCUS), 2u); EXPECT_EQ(get_u32(O + 4), 13u); }},
      {0x2a8810, [&] { call<u32>(0x2a85e0, O); sel_nodes(); set_hidden(sel_back); EXPECT_EQ(call<u32>(0x2a8810, O, 0.5f), 1u); }},
      {0x2a8aa0, [&] { call<u32>(0x2a85e0, O); sel_nodes(); call<void>(0x2a8aa0, O); EXPECT_EQ(drawn(), (std::vector<u32>{sel_back, sel})); }},
      {0x2a8b10, [&] { sel_nodes(); put_u32(O + STSEL_FOCUS, 0); call<void>(0x2a8b10, O, 0x2u); EXPECT_EQ(get_u32(O + STSEL_FOCUS), 1u); }},
      {0x2a8d80, [&] { sel_nodes(); call<void>(0x2a8d80, O, 1); EXPECT_EQ(get_u8(find(sel, 6) + UIM_COLOUR + 3), 255); EXPECT_EQ(get_u8(find(sel, 5) + UIM_COLOUR + 3), 100); }},
      {0x2a90b0, [&] { call<u32>(0x2a85e0, O); sel_nodes(); call<void>(0x2a90b0, O, 7); EXPECT_EQ(get_u32(PROFILE_RECORD), 2u); }},
      {0x2a9120, [&] { sel_nodes(); call<void>(0x2a9120, O); EXPECT_EQ(calls_of(NODE_PASS).size(), 2u); }},
      {0x2a9180, [&] { EXPECT_EQ(call<u32>(0x2a9180, O, 1), 1u); EXPECT_EQ(call<u32>(0x2a9180, O, 3), 0u); }},
      {0x2a9250, [&] { EXPECT_EQ(call<u32>(0x2a9250, O), 2u); }},
      {0x2a92c0, [&] { put_u32(O, MENU_VT_STAGESEL); call<void>(0x2a92c0, O); EXPECT_EQ(get_u32(O + STSEL_LIST), sel); EXPECT_EQ(get_u8(sel + US_VISIBLE), 1); }},
      {0x2a9360, [&] { sel_nodes(); call<void>(0x2a9360, O); EXPECT_EQ(text_of(find(sel, 3)), label(1, 70)); }},
      {0x2a93a0, [&] { EXPECT_EQ(call<u32>(0x2a93a0, O, 0u), O); EXPECT_EQ(get_u32(O), MENU_OBJECT_VT); }},
      // ---- text view ----
      {0x2a6e50, [&] { EXPECT_EQ(call<u32>(0x2a6e50, O), O); EXPECT_EQ(get_u32(O + TXV_ITEM_CB), TXV_CB_VT); }},
      {0x2a6f60, [&] { put_u32(O, MENU_VT_TEXTVIEW); call<void>(0x2a6f60, O, 3); EXPECT_EQ(get_u32(O + 4), 3u); EXPECT_EQ(get_u32(O + TXV_PANEL), panel); }},
      {0x2a6fd0, [&] { text_nodes(); set_hidden(main); EXPECT_EQ(call<u32>(0x2a6fd0, O, 0.5f), 1u); EXPECT_EQ(updated(), (std::vector<u32>{panel, main})); }},
      {0x2a7030, [&] { text_nodes(); call<void>(0x2a7030, O, 0.5f); EXPECT_EQ(drawn(), (std::vector<u32>{main, panel})); }},
      {0x2a7090, [&] { put_u32(O, MENU_VT_TEXTVIEW); call<void>(0x2a7090, O); EXPECT_EQ(get_u32(main + US_INPUT_LISTENER), O + TXV_MAIN_CB); }},
      {0x2a7170, [&] { text_nodes(); call<void>(0x2a7170, O); EXPECT_EQ(calls_of(NODE_PASS), (std::vector<Call>{{NODE_PASS, main, 0, 0, 0.0f}})); }},
      {0x2a71a0, [&] { text_nodes(); call<void>(0x2a71a0, O, 0x800u); EXPECT_EQ(get_u8(block + UE_HIDDEN), 1); EXPECT_EQ(get_u8(panel + US_VISIBLE), 1); }},
      {0x2a71e0, [&] { text_nodes(); call<void>(0x2a71e0, O, 0x800u); EXPECT_EQ(fade_state(main), SF_FALLING); }},
      {0x2a7270, [&] { text_nodes(); call<void>(0x2a7270, O, 10); EXPECT_EQ(get_u32(block + CR_BANK), 2u); EXPECT_EQ(get_u8(block + UE_HIDDEN), 0); }},
      {0x2a7320, [&] { text_nodes(); call<void>(0x2a7320, O, 1u, 8); EXPECT_EQ(get_u32(block + CR_LINE_COUNT), 3u); }},
      {0x2a7390, [&] { text_nodes(); put_u8(panel + US_VISIBLE, 1); call<void>(0x2a7390, O, 0u); EXPECT_EQ(get_u8(panel + US_VISIBLE), 0); }},
      {0x2a73e0, [&] { EXPECT_EQ(call<u32>(0x2a73e0, O, 0u), O); EXPECT_EQ(get_u32(O), MENU_OBJECT_VT); }},
  };
  for (const Entry& e : entries) {
    // Added to every failure message in this pass, since the expectations inside the lambdas do
    // not print which table entry they belong to in a readable form.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // A fatal check: an unregistered address ends the test here instead of being called. Failures
    // inside a check are not fatal, so one wrong entry does not hide the ones after it.
    ASSERT_TRUE(guest_function_exists(e.address));
    // Clears 0x800 bytes, four times OBJ_BYTES, which also wipes the listener record at O + 100.
    // Without this, a class table or node word left by the previous entry could satisfy the next
    // check.
    for (u32 a = O; a < O + OBJ_BYTES * 4; a += 4) put_u32(a, 0);
    // Starts each screen rising and not visible, so a later SF_FALLING or a visible byte of 1 must
    // come from the entry under test. It also undoes a set_hidden made by an earlier check. The
    // text block is a child item, not a screen, and is not reset.
    for (u32 n : {diff, main, panel, list, backdrop, sel, sel_back})
      put_u32(n + US_SHOW_FADE, SF_RISING), put_u8(n + US_VISIBLE, 0);
    // Zero differs from most of the values expected in these words, for example 2 in GST_W08 or in
    // the music request, so a store that did not happen is noticed.
    put_u32(GST_W08, 0), put_u32(PROFILE_RECORD, 0), put_u32(MUSIC_LAST_REQUEST, 0);
    put_u32(startup::G_MENU_SINGLETON, 0);
    // The recorded calls and posted sounds are compared as whole lists or by count, so anything
    // left from the previous entry would break the comparison.
    calls.clear(), posted.clear();
    e.check();
  }
  // The one-line entries of these class files: the shared bodies at each of their addresses.
  const std::pair<u32, u32> shared[] = {
      {0x2a55b0, 0x1247b0}, {0x2a5620, 0x1247b0}, {0x2a5920, 0x1247b0}, {0x2e1dc0, 0x1247b0},
      {0x2a6f50, 0x1247b0}, {0x2a6fc0, 0x1247b0}, {0x2a5610, 0x12ffc0}, {0x2e1de0, 0x12ffc0},
      {0x2a7440, 0x12ffc0}, {0x2e2160, 0x109a90}, {0x2e2170, 0x109a90}};
  for (auto [entry, body] : shared) {
    SCOPED_TRACE(testing::Message() << std::hex << entry);
    // Compares the registered functions themselves, without calling them, so an entry with a
    // separate but equivalent body would fail.
    EXPECT_EQ(guest_function_find(entry), guest_function_find(body));
    // Two unregistered addresses would both give a null pointer and pass the equality above, so
    // one side must also be shown to exist.
    EXPECT_NE(guest_function_find(entry), nullptr);
  }
  // The last table entry left a class table in the object's first word. The word is cleared before
  // two of the shared bodies are called through their entries: the one at 0x12ffc0 returns 0 and
  // the one at 0x109a90 returns 1.
  put_u32(O, 0);
  EXPECT_EQ(call<u32>(0x2a7440, O), 0u);
  EXPECT_EQ(call<u32>(0x2e2170, O), 1u);
}

}  // namespace registration_test
}  // namespace option_screens_test
