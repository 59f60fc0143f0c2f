// The memory-card panel on planted screens, slot records and card states (the card manager's
// check, a case of its jump table, answers with the port records the test chooses): opening by
// mode, the port and slot screens, the dialogs' handlers, the automatic flow, slot labels cut to
// their buffers, and the slot grid.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace mc_panel_test {

// Guest address at which the fixture constructs the panel. Its dialog, label buffers and callback
// objects lie at offsets from here.
constexpr u32 P = 0x720000;

// Plants the port screen, the slot screen and the message dialog, and drives the panel by calling
// its handlers directly. Choosing a port opens the checking dialog, whose handler checks the card
// and goes on to an error, a question or the slot screen. Choosing a slot restores it in load mode
// and asks first in save mode. The dialog's tag says which handler is due, so tests read it to see
// where the panel has gone.
class McPanel : public ResultScreensTest {
 protected:
  void SetUp() override {
    ResultScreensTest::SetUp();
    ports = rscreen(0, MCPANEL_PORTS_ID, {99, 101, 102});
    slots = rscreen(1, MCPANEL_SLOTS_ID, {100, 101, 102, 103, 104, 30, 31, 32, 33, 106, 107, 108});
    message = rscreen(2, MSGDLG_SCREEN_ID, {100, 101, 102});
    plant_cards();
    // The position in this table is the dialog tag, so the order must not change: 0 checking, 2
    // error, 5 saving, 10 quit. Tags 7 and 9, the questions for an empty and a used slot, share
    // one handler, and so do the notices 4 and 11.
    put_jump_table(MCPANEL_TAG_TABLE,
                   {MCPANEL_CASE_CHECKING, MCPANEL_CASE_READING, MCPANEL_CASE_ERROR,
                    MCPANEL_CASE_DAMAGED, MCPANEL_CASE_NOTICE, MCPANEL_CASE_SAVING,
                    MCPANEL_CASE_FORMATTING, MCPANEL_CASE_SAVE_ANSWER, MCPANEL_CASE_FORMAT_ANSWER,
                    MCPANEL_CASE_SAVE_ANSWER, MCPANEL_CASE_QUIT, MCPANEL_CASE_NOTICE});
    mcpanel_ctor(ctx, P);
  }
  u32 dialog() { return P + MCPANEL_DIALOG; }
  s32 tag() { return s32(get_u32(dialog() + MSGDLG_TAG)); }
  std::u16string message_text() { return text_of(child(message, MSGDLG_CHILD_TEXT)); }
  // The first byte of the dialog is its active flag.
  bool dialog_active() { return get_u8(dialog()) != 0; }
  // The dialog has been up its three seconds and has gone.
  void dialog_done(s32 answer = 0) {
    // The handlers act only after the wait has passed, so the time is set to exactly the limit
    // instead of running updates. Answer 0 stands for a dialog closed without a choice, 1 and 2
    // for its first and second answer.
    put_f32(dialog() + MSGDLG_TIME, MCPANEL_DIALOG_WAIT);
    put_u32(dialog() + MSGDLG_SCREEN, 0);
    put_u32(dialog() + MSGDLG_ANSWER, u32(answer));
  }
  // Mode 0 loads, 1 saves and 2 chooses a location. With automatic set, no screen appears and the
  // flow begins at MCFLOW_CHECK.
  void open(s32 mode, u32 automatic = 0, u32 shared = 0) {
    mcpanel_open(ctx, P, mode, automatic, shared);
  }
  u32 ports = 0, slots = 0, message = 0;
};

TEST_F(McPanel, CardTextAndTheSlotGrid) {
  // Card texts come in pairs, one for each port: the given id serves port 0 and the next one port
  // 1. Port -1 also gets the second text, so 300 becomes 301.
  for (auto [port, id] : {std::pair{0, 300}, std::pair{1, 301}, std::pair{-1, 301}}) {
    put_u32(P + MCPANEL_PORT, u32(port));
    EXPECT_EQ(mcpanel_card_text(ctx, P, 300), id) << port;
  }
  // The ids form two rows of two, 101 and 102 above 103 and 104, so an id is 101 + 2 * row +
  // column. Mask 0x4 goes one column on and 0x8 one back, 0x1 goes one row down and 0x2 one up.
  // From 103 the pair 0x4 | 0x1 ends on 104, since there is no row below. 0x100 is no move and
  // keeps the id.
  struct Case {
    u32 mask;
    s32 from, to;
  };
  const Case cases[] = {{0x4, 101, 102}, {0x8, 102, 101}, {0x1, 101, 103}, {0x2, 104, 102},
                        {0x4 | 0x1, 103, 104}, {0x100, 103, 103}};
  for (const Case& k : cases) {
    EXPECT_EQ(slotgrid_move(ctx, 0, k.mask, k.from), k.to) << k.mask << " " << k.from;
    EXPECT_EQ(slotgrid_is_move(ctx, 0, k.mask), k.mask == 0x100 ? 0u : 1u);
  }
}

TEST_F(McPanel, OpenByMode) {
  // GST_W88 holds the remembered port and GST_W84 the remembered slot. Port 1 puts the focus on
  // child 102, because the port buttons start at 101.
  put_u32(GST_W88, 1);
  put_u32(GST_W84, 2);
  open(1);
  EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports);
  // The planted strings spell their own id, so s302 means that text 302 was shown.
  EXPECT_EQ(text_of(child(ports, 99)), u"s302");
  EXPECT_EQ(get_u32(ports + US_FOCUS), child(ports, 102)) << "the remembered port";
  EXPECT_EQ(get_u32(child(ports, 101) + UE_LISTENER), P + MCPANEL_PORTS_CHOOSE_CB);
  EXPECT_EQ(get_u32(ports + US_INPUT_LISTENER), P + MCPANEL_PORTS_INPUT_CB);
  EXPECT_EQ(get_u32(P + MCPANEL_SLOT), 2u);
  EXPECT_EQ(mcpanel_is_active(ctx, P), 1u);
  // Choosing a location forgets the remembered one.
  open(2);
  EXPECT_EQ(s32(get_u32(GST_W88)), -1);
  EXPECT_EQ(s32(get_u32(GST_W84)), -1);
  EXPECT_EQ(text_of(child(ports, 99)), u"s300");
  EXPECT_EQ(get_u32(P + MCPANEL_PORT), 0u) << "-1 becomes port 0";
  // Automatic: the flow starts in the next update, no screen.
  put_u32(P + MCPANEL_PORTS, 0);
  open(1, 1, 1);
  EXPECT_EQ(get_u32(P + MCPANEL_FLOW), u32(MCFLOW_CHECK));
  EXPECT_EQ(get_u32(P + MCPANEL_PORTS), 0u);
  EXPECT_EQ(get_u8(P + MCPANEL_SHARED), 1);
}

// Follows one port choice through the checking dialog to each place it can lead. Card state 0 is
// usable, 1 unformatted and 2 missing. An unformatted card offers formatting only in save mode,
// and a missing save file stops a load but not a save, as long as there is room for the file.
TEST_F(McPanel, CheckingLeadsByCardStateAndMode) {
  struct Case {
    const char* what;
    s32 mode, state;
    u32 free;
    s32 tag;
    const char16_t* text;
    bool slot_screen;
  };
  const Case cases[] = {
      {"load, unformatted", 0, 1, 1000, 2, u"s328", false},
      {"save, unformatted: format?", 1, 1, 1000, 8, u"s311", false},
      {"no card", 1, 2, 1000, 2, u"s309", false},
      {"load, no save file", 0, 0, 1000, 2, u"s328", false},
      {"save, no file, no room", 1, 0, 0, 2, u"s306", false},
      {"save, no file, room", 1, 0, 1000, 0, nullptr, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Detaches the slot screen, so that finding it attached later is the work of this case.
    put_u32(P + MCPANEL_SLOTS, 0);
    open(k.mode);
    // Button 102 stands for port 1, so that is the card that gets the state.
    card[1] = k.state;
    free_blocks = k.free;
    mcpanel_ports_on_choose(ctx, P, 102);
    EXPECT_EQ(get_u32(P + MCPANEL_PORT), 1u);
    EXPECT_EQ(tag(), 0);
    // Text 324 is the second of the pair that starts at 323, because port 1 was chosen.
    EXPECT_EQ(message_text(), u"s324");
    mcpanel_on_checking(ctx, P, 0.1f);
    EXPECT_EQ(tag(), 0) << "up three seconds first";
    dialog_done();
    // The counter shows that the card is checked once when the dialog is over, and the tag above
    // that nothing moves on before then.
    const u32 before = checks;
    mcpanel_on_checking(ctx, P, 0.1f);
    EXPECT_EQ(checks, before + 1);
    if (k.slot_screen) {
      EXPECT_FALSE(dialog_active());
      EXPECT_EQ(get_u32(P + MCPANEL_SLOTS), slots);
      for (s32 id = 101; id <= 104; ++id) EXPECT_EQ(text_of(child(slots, id)), u"s100") << id;
      EXPECT_EQ(text_of(child(slots, 100)), u"s305");
      EXPECT_TRUE(hidden_child(slots, 106));
      EXPECT_FALSE(hidden_child(slots, 107));
      // Children 30 to 33 belong to slots 0 to 3 and stay hidden for empty ones.
      for (s32 id = 30; id <= 33; ++id) EXPECT_TRUE(hidden_child(slots, id)) << "empty slot";
    } else {
      EXPECT_TRUE(dialog_active());
      EXPECT_EQ(tag(), k.tag);
      EXPECT_EQ(message_text(), k.text);
    }
  }
}

// A label is built in the buffer of its slot and the buffer's address is returned. An empty slot
// reads s100, or s343 when the last read of the card failed, so the flag has to be cleared before
// the ordinary label can be checked.
TEST_F(McPanel, SlotLabelsAndTheirBound) {
  used_slot(1, u"Hero", 0);
  used_slot(2, std::u16string(100, u'x'), 0);
  put_u8(MCPANEL_READ_FAILED, 1);
  const u32 empty = mcpanel_slot_label(ctx, P, 0);
  EXPECT_EQ(empty, P + MCPANEL_LABELS);
  EXPECT_EQ(get_u16string(empty), u"s343") << "after a failed read";
  put_u8(MCPANEL_READ_FAILED, 0);
  EXPECT_EQ(get_u16string(mcpanel_slot_label(ctx, P, 0)), u"s100");
  const std::u16string hero = get_u16string(mcpanel_slot_label(ctx, P, 1));
  // Only the first ten characters are compared: the name, a space, text 201 and another space.
  // What follows them is left unchecked.
  EXPECT_EQ(hero.substr(0, 10), u"Hero s201 ");
  // A stored name longer than the buffer is cut: 63 characters and the terminator, the next
  // buffer untouched.
  put_u16(P + MCPANEL_LABELS + MCPANEL_LABEL_BYTES * 3, 0x1234);
  const std::u16string long_label = get_u16string(mcpanel_slot_label(ctx, P, 2));
  EXPECT_EQ(long_label, std::u16string(63, u'x'));
  EXPECT_EQ(get_u16(P + MCPANEL_LABELS + MCPANEL_LABEL_BYTES * 3), 0x1234);
}

// Slot n sits on row 101 + n, so the used slot 2 is row 103. The same choice restores at once in
// load mode but only opens a question in save mode, where an existing slot could be lost.
TEST_F(McPanel, ChoosingASlot) {
  used_slot(2, u"Hero", 0);
  // Load mode: empty rows cannot be chosen; the chosen slot is restored and remembered.
  open(0);
  put_u32(P + MCPANEL_PORT, 1);
  put_u32(GST_W84, u32(-1));
  mcpanel_show_slots(ctx, P);
  // Row 101 is empty and gets no listener in load mode, so activating it cannot reach the choose
  // handler.
  EXPECT_EQ(get_u32(child(slots, 101) + UE_LISTENER), 0u);
  EXPECT_EQ(get_u32(child(slots, 103) + UE_LISTENER), P + MCPANEL_SLOTS_CHOOSE_CB);
  EXPECT_EQ(text_of(child(slots, 100)), u"s304");
  mcpanel_slots_on_choose(ctx, P, 103);
  // The handler is given the stream of slot 2, two records past the first. After the restore, slot
  // and port are remembered together and DONE is set.
  EXPECT_EQ(restored, std::vector<u32>{STREAMS + SST_BYTES * 2});
  EXPECT_EQ(get_u32(GST_W84), 2u);
  EXPECT_EQ(get_u32(GST_W88), 1u);
  EXPECT_EQ(get_u8(P + MCPANEL_DONE), 1);
  EXPECT_EQ(get_u8(slots + US_VISIBLE), 0);
  // Save mode: an overwrite or an empty-slot question.
  for (auto [id, t, text] : {std::tuple{103, 9, u"s333"}, std::tuple{101, 7, u"s332"}}) {
    open(1);
    mcpanel_slots_on_choose(ctx, P, id);
    EXPECT_EQ(tag(), t);
    EXPECT_EQ(message_text(), text);
    EXPECT_EQ(text_of(child(message, MSGDLG_CHILD_ANSWER1)), u"s360");
  }
  // A card that leaves the usable state closes the slot screen with a message.
  open(1);
  mcpanel_show_slots(ctx, P);
  card[0] = 2;
  // The update looks at the card of the panel's current port, so the port has to match the card
  // that was just taken away.
  put_u32(P + MCPANEL_PORT, 0);
  mcpanel_update(ctx, P, 0.1f);
  EXPECT_EQ(fade_state(slots), SF_FALLING);
  EXPECT_EQ(tag(), 2);
  EXPECT_EQ(message_text(), u"s338");
}

// A finished write remembers slot and port, sets DONE and ends the flow in both cases. They differ
// in the dialog: by hand the notice with tag 4 follows, while the automatic flow closes without
// one.
TEST_F(McPanel, SavingEndsWithTheNoticeOutsideTheAutomaticFlow) {
  struct Case {
    s32 flow;
    s32 result;
    bool notice;
  };
  const Case cases[] = {{0, 0, true}, {MCFLOW_WRITE, 0, false}};
  for (const Case& k : cases) {
    open(1);
    put_u32(P + MCPANEL_PORT, 1);
    put_u32(P + MCPANEL_SLOT, 3);
    // The flag that continuing without saving sets. It starts at 1 here so that the check for 0
    // shows a successful save clearing it.
    put_u8(GST_B90, 1);
    put_u32(P + MCPANEL_FLOW, u32(k.flow));
    msgdlg_open(ctx, dialog(), 5, 5, 321, 0, 0, 0);
    put_u32(SMC_RESULT, u32(k.result));
    // This first call comes before the dialog's wait is over and must leave dialog and tag as they
    // are, although the result is already there.
    mcpanel_on_saving(ctx, P, 0.1f);
    EXPECT_TRUE(dialog_active()) << "up three seconds first";
    EXPECT_EQ(tag(), 5);
    dialog_done();
    mcpanel_on_saving(ctx, P, 0.1f);
    EXPECT_EQ(dialog_active(), k.notice);
    if (k.notice) {
      EXPECT_EQ(tag(), 4);
    }
    EXPECT_EQ(get_u32(GST_W84), 3u);
    EXPECT_EQ(get_u32(GST_W88), 1u);
    EXPECT_EQ(get_u8(GST_B90), 0);
    EXPECT_EQ(get_u8(P + MCPANEL_DONE), 1);
    EXPECT_EQ(get_u32(P + MCPANEL_FLOW), 0u);
  }
  // A failed write: error 317 of the port, nothing remembered.
  open(1);
  put_u32(P + MCPANEL_PORT, 0);
  // An arbitrary old slot number. A failed write must leave it, since only a completed save may
  // replace what is remembered.
  put_u32(GST_W84, 9);
  msgdlg_open(ctx, dialog(), 5, 5, 321, 0, 0, 0);
  dialog_done();
  put_u32(SMC_RESULT, 1);
  mcpanel_on_saving(ctx, P, 0.1f);
  EXPECT_EQ(tag(), 2);
  EXPECT_EQ(message_text(), u"s317");
  EXPECT_EQ(get_u32(GST_W84), 9u);
  EXPECT_EQ(get_u8(P + MCPANEL_DONE), 0);
}

// Runs a single flow step over the remembered card. Without a remembered port the port screen
// takes over; a card that is missing, changed or unformatted ends the flow with its own error;
// only a usable, unchanged card moves the flow on to MCFLOW_FIND.
TEST_F(McPanel, AutomaticFlowOnTheRememberedCard) {
  struct Case {
    const char* what;
    s32 port, slot, state;
    u8 changed;
    s32 flow;
    const char16_t* error;
    bool ports_shown;
  };
  const Case cases[] = {
      {"no remembered port", -1, 0, 0, 0, 0, nullptr, true},
      {"no card", 1, 0, 2, 0, 0, u"s17", false},
      {"card changed", 0, 0, 0, 1, 0, u"s14", false},
      {"unformatted", 0, 0, 1, 0, 0, u"s18", false},
      {"usable", 0, 0, 0, 0, MCFLOW_FIND, nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(GST_W88, u32(k.port));
    put_u32(GST_W84, u32(k.slot));
    // Removes the port screen and the dialog of the case before, which would otherwise pass for
    // results of this one.
    put_u32(P + MCPANEL_PORTS, 0);
    msgdlg_close(ctx, dialog());
    open(1, 1);
    // Both ports get the same state and changed flag, so a case holds whichever port it remembers.
    card[0] = card[1] = k.state;
    put_u8(MC_PORT_RECORDS + MCP_CHANGED, k.changed);
    put_u8(MC_PORT_RECORDS + MCP_BYTES + MCP_CHANGED, k.changed);
    mcpanel_flow_step(ctx, P);
    EXPECT_EQ(s32(get_u32(P + MCPANEL_FLOW)), k.flow);
    EXPECT_EQ(get_u32(P + MCPANEL_PORTS), k.ports_shown ? ports : 0u);
    if (k.error != nullptr) {
      EXPECT_EQ(tag(), 2);
      EXPECT_EQ(message_text(), k.error);
    }
  }
  // State 2 without a remembered slot shows the port screen.
  put_u32(GST_W88, 0);
  put_u32(GST_W84, u32(-1));
  card[0] = 0;
  open(1, 1);
  // Enters the flow at its second state by hand. The card is usable, but with slot -1 there is
  // nothing to look for, so the choice returns to the player and the flow ends.
  put_u32(P + MCPANEL_FLOW, u32(MCFLOW_FIND));
  mcpanel_flow_step(ctx, P);
  EXPECT_EQ(get_u32(P + MCPANEL_FLOW), 0u);
  EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports);
}

TEST_F(McPanel, BackingOutAndTheQuitQuestion) {
  // Not automatic: the port screen goes and the panel ends once it is hidden.
  open(1);
  mcpanel_ports_on_input(ctx, P, UI_INPUT_BACK);
  EXPECT_EQ(fade_state(ports), SF_FALLING);
  EXPECT_FALSE(dialog_active());
  hidden(ports);
  EXPECT_EQ(mcpanel_update(ctx, P, 0.1f), 1u);
  // The update reports the end in the same way after backing out as after a save; DONE staying 0
  // is what tells the two apart.
  EXPECT_EQ(get_u8(P + MCPANEL_DONE), 0);
  // Automatic: the quit question; its first answer goes on without saving.
  open(1, 1);
  mcpanel_show_ports(ctx, P);
  // With the flow stopped, the panel stands where a failed automatic step leaves it: on the port
  // screen, still marked automatic. That mark makes back ask the question instead of closing the
  // screen.
  put_u32(P + MCPANEL_FLOW, 0);
  mcpanel_ports_on_input(ctx, P, UI_INPUT_BACK);
  EXPECT_EQ(tag(), 10);
  EXPECT_EQ(message_text(), u"s12");
  dialog_done(1);
  mcpanel_on_quit_answer(ctx, P, 0.1f);
  EXPECT_EQ(get_u8(GST_B90), 1);
  EXPECT_EQ(tag(), 11);
  EXPECT_EQ(message_text(), u"s13");
  // The second answer returns to the port screen.
  put_u8(GST_B90, 0);
  msgdlg_open(ctx, dialog(), 10, 5, 12, 5, 366, 367);
  dialog_done(2);
  put_u32(P + MCPANEL_PORTS, 0);
  mcpanel_on_quit_answer(ctx, P, 0.1f);
  EXPECT_EQ(get_u8(GST_B90), 0);
  EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports);
  // Moving on the slot screen skips rows that cannot take the focus.
  mcpanel_show_slots(ctx, P);
  // From 101 the mask 0x4 would normally reach 102. Hiding that row forces the search onward, and
  // it stops at 103.
  put_u8(child(slots, 102) + UE_HIDDEN, 1);
  ui_node_focus_child(ctx, slots, 101);
  mcpanel_slots_on_input(ctx, P, 0x4);
  EXPECT_EQ(get_u32(slots + US_FOCUS), child(slots, 103)) << "102 cannot: the next row";
  mcpanel_slots_on_input(ctx, P, UI_INPUT_BACK);
  EXPECT_EQ(fade_state(slots), SF_FALLING);
}

// The panel over the save block as mcflow_init leaves it for a heap top without room, for one
// slot and for four: rows the block does not hold are empty, a save into one ends in the write
// error with no card save started, the save file cannot be read without a block, and nothing
// outside the blocks changes.
TEST_F(McPanel, SlotsTheSaveBlockDoesNotHold) {
  struct Case {
    const char* what;
    s32 count;
    u32 room;
  };
  // 64 bytes of room are too few, so no block is made. With 0x10000 it is made for one slot or for
  // four. Slot 3 is therefore held only in the last case, while slot 0 is held in the last two.
  const Case cases[] = {{"no room", 4, 64}, {"one slot", 1, 0x10000}, {"four slots", 4, 0x10000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The copy is taken before the block is laid out, so the comparison at the end of the case
    // covers the layout as well as every save and load after it.
    const std::vector<u8> before = ram();
    save_block(k.count, k.room);
    const bool block = get_u32(MCF_BLOCK) != 0;
    EXPECT_EQ(block, k.room != 64);
    // The expected answer for a slot: it needs a block and a number below the count. With one
    // slot, slot 0 is held and slot 3 is not.
    auto held = [&](s32 slot) { return block && slot < k.count; };
    auto stream = [&](s32 slot) { return get_u32(MCF_STREAMS) + SST_BYTES * u32(slot); };
    // Save mode, no save file on the card: every row is an empty one.
    put_u32(SMC_COUNT0, 0);
    open(1);
    put_u32(P + MCPANEL_PORT, 0);
    cardpanel_check_card(ctx);
    mcpanel_read_card(ctx, P);
    // Stops the test here on failure, because the row checks below look up children of this
    // screen.
    ASSERT_EQ(get_u32(P + MCPANEL_SLOTS), slots);
    for (s32 id = 101; id <= 104; ++id) EXPECT_EQ(text_of(child(slots, id)), u"s100") << id;
    for (s32 id = 30; id <= 33; ++id) EXPECT_TRUE(hidden_child(slots, id)) << id;
    // The shared save sequence knows nothing of this panel, so it gets the panel's own steps as
    // callbacks. Yes is the second answer of the save question, hence dialog_done(2) before the
    // handler runs.
    save_into_slots_3_and_0({.choose = [&](s32 id) { mcpanel_slots_on_choose(ctx, P, id); },
                             .yes = [&] { dialog_done(2), mcpanel_on_save_answer(ctx, P, 0.1f); },
                             .tag = [&] { return tag(); },
                             .text = [&] { return message_text(); },
                             .close = [&] { msgdlg_close(ctx, dialog()); }});
    // Load mode, the save file on the card: without a block its read cannot start.
    put_u32(SMC_STATE, SMC_IDLE);
    put_u32(SMC_COUNT0, 3);
    // The save file is the last of the three listed entries, so the search has to go past the
    // first two to find it.
    put_string(MC_LISTING0 + 2 * MCD_BYTES + MCD_NAME, "DATA");
    open(0);
    put_u32(P + MCPANEL_PORT, 0);
    mcpanel_read_card(ctx, P);
    EXPECT_EQ(message_text(), block ? u"s332" : u"s340");
    EXPECT_EQ(get_u32(SMC_STATE), block ? u32(SMC_LOAD) : u32(SMC_IDLE));
    EXPECT_EQ(get_u8(MCPANEL_READ_FAILED), block ? 0 : 1);
    // Slot 3 chosen to load: only a slot the block holds is unpacked.
    put_u32(SMC_STATE, SMC_IDLE);
    msgdlg_close(ctx, dialog());
    restored.clear();
    mcpanel_slots_on_choose(ctx, P, 104);
    EXPECT_EQ(restored, held(3) ? std::vector<u32>{stream(3)} : std::vector<u32>{});
    EXPECT_EQ(changed_outside_save_block(before), 0u);
    // A failure left set by the case without a block would make the empty rows of the next case
    // read s343 instead of s100.
    put_u8(MCPANEL_READ_FAILED, 0);
  }
}

}  // namespace mc_panel_test
}  // namespace result_screens_test
}  // namespace menus_test

namespace menus_test {
namespace result_screens_test {
namespace mc_panel_test {

using ResultScreensPanelRegistration = McPanel;

// Calls each panel function by its guest address, which proves that the address is registered and
// takes its arguments in the expected order. Each entry checks one small effect; the tests above
// cover the behaviour.
TEST_F(ResultScreensPanelRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // P2 is a second place for a panel, so the constructor entry does not touch the fixture's own.
  // CB holds a callback object built by hand.
  constexpr u32 P2 = 0x730000, CB = 0x700200;
  // Attaches the slot screen without running the function that fills it, so an entry sees only the
  // effect of its own call.
  auto attach_slots = [&] { put_u32(P + MCPANEL_SLOTS, slots); };
  // Resets the panel fields, card states and manager between entries. It leaves GST_W84, GST_W88
  // and the screens' children alone, so the -1 that the entry for 0x2e27a0 stores in GST_W88
  // carries over. Keep this in mind when reordering or adding entries.
  auto fresh = [&] {
    msgdlg_close(ctx, dialog());
    for (u32 o : {MCPANEL_PORTS, MCPANEL_SLOTS, MCPANEL_FLOW}) put_u32(P + o, 0);
    put_u32(P + MCPANEL_MODE, 1);
    put_u32(P + MCPANEL_PORT, 0);
    card[0] = card[1] = 0;
    put_u32(SMC_RESULT, 0);
    put_u32(SMC_STATE, SMC_IDLE);  // a write started by an entry leaves the manager busy
    put_u8(GST_B90, 0);
  };
  // Entries for dialog handlers open the dialog with the handler's tag and then call
  // dialog_done(), since a handler does nothing during the wait. The one for 0x2e39a0 leaves that
  // out: the card is usable again, so the format question gives way to the port screen at once.
  // The entry for 0x2e4630 goes through the callback object, which names P and 0x2e2890, and
  // expects the same effect as calling that address directly. The slot grid functions are each
  // called at two addresses.
  const Entry entries[] = {
      {0x2e2420, [&] { EXPECT_EQ(call<u32>(0x2e2420, P2), P2); EXPECT_EQ(get_u32(P2 + MCPANEL_SLOTS_INPUT_CB + 4), P2); }},
      {0x2e2550, [&] { put_u32(P + MCPANEL_PORTS, ports); hidden(ports); EXPECT_EQ(call<u32>(0x2e2550, P, 0.1f), 1u); }},
      {0x2e2720, [&] { put_u32(P + MCPANEL_PORTS, ports); call<void>(0x2e2720, P, 0.1f); EXPECT_EQ(screen_draws, std::vector<u32>{ports}); }},
      {0x2e27a0, [&] { call<void>(0x2e27a0, P, 2, 0u, 0u); EXPECT_EQ(s32(get_u32(GST_W88)), -1); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports); }},
      {0x2e2890, [&] { put_u32(P + MCPANEL_FLOW, 1); call<void>(0x2e2890, P); EXPECT_EQ(get_u32(P + MCPANEL_FLOW), 0u); }},
      {0x2e2900, [&] { put_u32(P + MCPANEL_FLOW, 1); EXPECT_EQ(call<u32>(0x2e2900, P), 1u); }},
      {0x2e2960, [&] { put_u32(P + MCPANEL_PORT, 1); EXPECT_EQ(call<u32>(0x2e2960, P, 300), 301u); }},
      {0x2e2980, [&] { put_u32(MCF_PACK, RESTORE); put_u32(MCF_SLOTS, IMAGES); put_u32(MCF_SLOT_SIZE, IMAGE_STRIDE); put_u32(P + MCPANEL_SLOT, 1); strings(3, {{0, u"First"}}); call<void>(0x2e2980, P); EXPECT_EQ(get_u16string(IMAGES + IMAGE_STRIDE + SIMG_NAME), u"First"); EXPECT_EQ(tag(), 5); }},
      {0x2e2ac0, [&] { put_u32(P + MCPANEL_MODE, 0); call<void>(0x2e2ac0, P); EXPECT_EQ(message_text(), u"s327"); }},
      {0x2e2cb0, [&] { EXPECT_EQ(call<u32>(0x2e2cb0, P, 1), P + MCPANEL_LABELS + MCPANEL_LABEL_BYTES); EXPECT_EQ(get_u16string(P + MCPANEL_LABELS + MCPANEL_LABEL_BYTES), u"s100"); }},
      {0x2e2e10, [&] { put_u32(P + MCPANEL_FLOW, 1); put_u32(P + MCPANEL_PORT, u32(-1)); call<void>(0x2e2e10, P); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports); }},
      {0x2e3130, [&] { msgdlg_open(ctx, dialog(), 2, 5, 12, 5, 0, 354); dialog_done(); call<void>(0x2e3130, P, 0.1f); EXPECT_FALSE(dialog_active()); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports); }},
      {0x2e3260, [&] { msgdlg_open(ctx, dialog(), 0, 5, 323, 5, 0, 0); dialog_done(); const u32 n = checks; call<void>(0x2e3260, P, 0.1f); EXPECT_EQ(checks, n + 1); }},
      {0x2e33f0, [&] { put_u32(P + MCPANEL_MODE, 2); msgdlg_open(ctx, dialog(), 1, 5, 332, 5, 0, 0); dialog_done(); call<void>(0x2e33f0, P, 0.1f); EXPECT_EQ(get_u32(P + MCPANEL_SLOTS), slots); }},
      {0x2e3580, [&] { card[0] = 2; put_u8(MCPANEL_READ_FAILED, 1); call<void>(0x2e3580, P, 0.1f); EXPECT_EQ(get_u8(MCPANEL_READ_FAILED), 0); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports); }},
      {0x2e3660, [&] { msgdlg_open(ctx, dialog(), 2, 5, 12, 5, 0, 354); dialog_done(); call<void>(0x2e3660, P, 0.1f); EXPECT_FALSE(dialog_active()); }},
      {0x2e36a0, [&] { put_u32(SMC_RESULT, 1); msgdlg_open(ctx, dialog(), 6, 5, 313, 5, 0, 0); dialog_done(); call<void>(0x2e36a0, P, 0.1f); EXPECT_EQ(message_text(), u"s315"); }},
      {0x2e3780, [&] { put_u32(SMC_RESULT, 1); msgdlg_open(ctx, dialog(), 5, 5, 321, 0, 0, 0); dialog_done(); call<void>(0x2e3780, P, 0.1f); EXPECT_EQ(message_text(), u"s317"); }},
      {0x2e3890, [&] { put_u32(P + MCPANEL_MODE, 2); msgdlg_open(ctx, dialog(), 7, 4, 332, 5, 360, 359); dialog_done(2); call<void>(0x2e3890, P, 0.1f); EXPECT_EQ(get_u8(P + MCPANEL_DONE), 1); }},
      {0x2e39a0, [&] { msgdlg_open(ctx, dialog(), 8, 5, 310, 5, 353, 362); call<void>(0x2e39a0, P, 0.1f); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports) << "card usable now"; }},
      {0x2e3ab0, [&] { msgdlg_open(ctx, dialog(), 10, 5, 12, 5, 366, 367); dialog_done(1); call<void>(0x2e3ab0, P, 0.1f); EXPECT_EQ(get_u8(GST_B90), 1); }},
      {0x2e3b40, [&] { msgdlg_open(ctx, dialog(), 4, 5, 319, 5, 0, 354); dialog_done(); call<void>(0x2e3b40, P, 0.1f); EXPECT_FALSE(dialog_active()); }},
      {0x2e3b80, [&] { call<void>(0x2e3b80, P); EXPECT_EQ(get_u32(P + MCPANEL_PORTS), ports); }},
      {0x2e3c70, [&] { call<void>(0x2e3c70, P, 1u); EXPECT_EQ(sounds, std::vector<s32>{MENU_SOUND_UP}); }},
      {0x2e3d30, [&] { put_u32(P + MCPANEL_PORT, 1); call<void>(0x2e3d30, P, 101); EXPECT_EQ(get_u32(P + MCPANEL_PORT), 0u); EXPECT_EQ(tag(), 0); }},
      {0x2e3de0, [&] { attach_slots(); call<void>(0x2e3de0, P, 0); EXPECT_EQ(text_of(child(slots, 101)), u"s100"); }},
      {0x2e3ec0, [&] { attach_slots(); put_u8(child(slots, 31) + UE_HIDDEN, 0); call<void>(0x2e3ec0, P, 1); EXPECT_TRUE(hidden_child(slots, 31)); }},
      {0x2e3fb0, [&] { call<void>(0x2e3fb0, P); EXPECT_EQ(get_u32(P + MCPANEL_SLOTS), slots); }},
      {0x2e41c0, [&] { attach_slots(); put_u8(child(slots, 102) + UE_HIDDEN, 0); call<void>(0x2e41c0, P, 101); EXPECT_EQ(get_u32(slots + US_FOCUS), child(slots, 102)); }},
      {0x2e4260, [&] { attach_slots(); call<void>(0x2e4260, P, UI_INPUT_BACK); EXPECT_EQ(fade_state(slots), SF_FALLING); }},
      {0x2e4390, [&] { attach_slots(); call<void>(0x2e4390, P, 101); EXPECT_EQ(tag(), 7); }},
      {0x2e4630, [&] { put_u32(P + MCPANEL_FLOW, 1); put_words(CB, {MCPANEL_CB_VT, P, 0, u32(-1), 0x2e2890}); call<void>(0x2e4630, CB, 0u); EXPECT_EQ(get_u32(P + MCPANEL_FLOW), 0u); }},
      {0x2b7980, [&] { EXPECT_EQ(call<u32>(0x2b7980, 0u, 102), 1u); EXPECT_EQ(call<u32>(0x2e44e0, 0u, 103), 0u); }},
      {0x2b79a0, [&] { EXPECT_EQ(call<u32>(0x2b79a0, 0u, 103), 1u); EXPECT_EQ(call<u32>(0x2e4500, 0u, 102), 0u); }},
      {0x2b79c0, [&] { EXPECT_EQ(call<u32>(0x2b79c0, 0u, 1, 1), 104u); EXPECT_EQ(call<u32>(0x2e4520, 0u, 0, 1), 102u); }},
      {0x2b79d0, [&] { EXPECT_EQ(call<u32>(0x2b79d0, 0u, 4u, 101), 102u); EXPECT_EQ(call<u32>(0x2e4530, 0u, 1u, 101), 103u); }},
      {0x2b7a90, [&] { EXPECT_EQ(call<u32>(0x2b7a90, 0u, 8u), 1u); EXPECT_EQ(call<u32>(0x2e45f0, 0u, 0x100u), 0u); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // Checked before the call, so a missing registration is reported under its own address.
    EXPECT_TRUE(guest_function_exists(e.address));
    fresh();
    // The draw and sound entries compare whole lists, so records of earlier entries have to go
    // first.
    screen_draws.clear();
    sounds.clear();
    e.check();
  }
}

}  // namespace mc_panel_test
}  // namespace result_screens_test
}  // namespace menus_test
