// The save panel menu screen on planted screens, slot records and card states: the menu object,
// the manual path screen by screen (port, checking, reading, slots, questions, writing), the
// automatic path over the remembered card, card 0 and card 1, and its registration.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/guest/menus/result_screens_fixture.h"

namespace menus_test {
namespace result_screens_test {
namespace save_panel_test {

// Drives the save panel and the menu object that holds it through planted screens, card states and
// save memory. The manual path starts at the port screen and goes on through a message dialog,
// whose tag selects the handler for the next step: checking, reading, a question, writing. The
// automatic path has no choices; a flow number moves it from card to card until one can take the
// save or the port screen is shown. Tests set the dialog, flow and card values by hand to enter
// either path at one step, then read the same values back. The last test reaches the entries by
// address.
constexpr u32 M = MENU_SYSTEM + MSYS_SAVE, P = M + SAVEMENU_PANEL;

// Holds one panel with both paths ready to run. The helpers read and change the dialog embedded in
// the panel, since nearly all steps show their outcome there.
class SavePanel : public ResultScreensTest {
 protected:
  void SetUp() override {
    ResultScreensTest::SetUp();
    // Children 102 and 103 are ports 0 and 1, so a chosen id turns into a port by taking 102 away.
    ports = rscreen(0, SPNL_PORTS_ID, {102, 103});
    // Children 101 to 104 are the rows of slots 0 to 3, and 30 to 33 belong to the same slots:
    // 0x2b7550 with slot 2 acts on child 32.
    slots = rscreen(1, SPNL_SLOTS_ID, {101, 102, 103, 104, 30, 31, 32, 33, 106, 107});
    message = rscreen(2, MSGDLG_SCREEN_ID, {100, 101, 102});
    plant_cards();
    // These strings carry their own number as text, so a check can tell which one was picked: the
    // empty slot 1 reads "s101".
    numbered(4, {100, 101, 102, 103, 201, 332, 333, 339, 340});
    numbered(2, {1});
    put_u32(MCF_PACK, RESTORE);
    // Slot images lie one stride apart from here, so slot 1 has its name at IMAGES + IMAGE_STRIDE
    // + SIMG_NAME.
    put_u32(MCF_SLOTS, IMAGES);
    put_u32(MCF_SLOT_SIZE, IMAGE_STRIDE);
    // The name that a write puts into the slot image, and so the proof that the image was filled
    // in.
    strings(3, {{0, u"Stage"}});
    // Indexed by the flow number: 1 tries the remembered card, 2 and 3 try cards 0 and 1, and 4
    // and 5 follow the reads of those cards. Numbers 0, 8 and 10 lead to the idle case, where the
    // flow waits or is off.
    put_jump_table(SPNL_FLOW_TABLE,
                   {SPNL_CASE_IDLE, SPNL_CASE_LAST_CARD, SPNL_CASE_TRY0, SPNL_CASE_TRY1,
                    SPNL_CASE_READ0, SPNL_CASE_READ1, SPNL_CASE_CURRENT, SPNL_CASE_CURRENT_READ,
                    SPNL_CASE_IDLE, SPNL_CASE_LAST_READ, SPNL_CASE_IDLE});
    // Indexed by the dialog tag, 0 to 9. Tags 7 and 9, the questions for an empty and for a used
    // slot, share one answer handler, because yes writes in both cases.
    put_jump_table(SPNL_TAG_TABLE,
                   {SPNL_CASE_CHECKING, SPNL_CASE_READING, SPNL_CASE_ERROR, SPNL_CASE_DAMAGED,
                    SPNL_CASE_NOTICE, SPNL_CASE_SAVING, SPNL_CASE_FORMATTING,
                    SPNL_CASE_SAVE_ANSWER, SPNL_CASE_FORMAT_ANSWER, SPNL_CASE_SAVE_ANSWER});
    // With -1 in both words no port and no slot is remembered; a finished write puts the port into
    // the first and the slot into the second.
    put_u32(GST_W88, u32(-1));
    put_u32(GST_W84, u32(-1));
    savepanel_ctor(ctx, P);
    // The need is asked from the code and not written as a number, so the cases on free room stay
    // exactly at the boundary.
    need = u32(mcflow_blocks_needed(ctx));
  }
  u32 dialog() { return P + SPNL_DIALOG; }
  // Read as signed, to compare with the plain tag numbers. A closed dialog may still hold its last
  // tag, so dialog_active answers a different question.
  s32 tag() { return s32(get_u32(dialog() + MSGDLG_TAG)); }
  bool dialog_active() { return get_u8(dialog()) != 0; }
  std::u16string message_text() { return text_of(child(message, MSGDLG_CHILD_TEXT)); }
  // Puts the dialog into the state after its screen has faded away, with the player's answer in
  // it. Handlers act only then; 1 is yes, 2 is no and 0 suits a dialog that asks nothing. The tag
  // and the active byte stay untouched, so the handler still sees its dialog.
  void gone(s32 answer = 0) {
    put_u32(dialog() + MSGDLG_SCREEN, 0);
    put_u32(dialog() + MSGDLG_ANSWER, u32(answer));
  }
  // The first three are screen addresses in guest memory; need is a number of card blocks.
  u32 ports = 0, slots = 0, message = 0, need = 0;
};

// Follows the menu object through its whole life: reset, enter, update, leave and destruction,
// each of which passes on to the panel inside it.
TEST_F(SavePanel, MenuObjectOpensOnTheRememberedPortAndFinishes) {
  // A flow other than 0 is planted first, or the check after the reset would hold even if the
  // reset did nothing.
  put_u32(P + SPNL_FLOW, 3);
  savemenu_reset(ctx, M);
  EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u);
  EXPECT_EQ(get_u32(M + MOBJ_NEXT_MODE), 2u);
  // Port 1 is remembered, so the focus must go to child 102 + 1 = 103.
  put_u32(GST_W88, 1);
  savemenu_enter(ctx, M, 5);
  EXPECT_EQ(get_u32(M + MOBJ_NEXT_MODE), 5u);
  EXPECT_EQ(get_u32(P + SPNL_PORTS), ports);
  EXPECT_EQ(get_u32(ports + US_FOCUS), child(ports, 103));
  EXPECT_EQ(get_u32(child(ports, 102) + UE_LISTENER), P + SPNL_PORTS_CHOOSE_CB);
  EXPECT_EQ(get_u32(ports + US_INPUT_LISTENER), P + SPNL_PORTS_INPUT_CB);
  put_u32(GST_W88, u32(-1));
  // Entering a second time without leaving must choose the port afresh and not keep port 1 from
  // before.
  savemenu_enter(ctx, M, 5);
  EXPECT_EQ(get_u32(P + SPNL_PORT), 0u) << "no remembered port: port 0";
  EXPECT_EQ(get_u32(ports + US_FOCUS), child(ports, 102));
  // Back: the screen fades out and the panel finishes once it is hidden.
  savepanel_ports_on_input(ctx, P, UI_INPUT_BACK);
  EXPECT_EQ(fade_state(ports), SF_FALLING);
  // While the screen is still fading the update answers 0, so the menu system stays in this mode;
  // only the hidden screen below turns the answer into 1.
  EXPECT_EQ(savemenu_update(ctx, M, 0.1f), 0u);
  hidden(ports);
  EXPECT_EQ(savemenu_update(ctx, M, 0.1f), 1u);
  // Leaving closes whatever was under way.
  savepanel_ports_on_choose(ctx, P, 102);
  // The choice above opened a dialog, and flow 7 is planted beside it, so leaving has both to
  // clear.
  put_u32(P + SPNL_FLOW, 7);
  savemenu_leave(ctx, M);
  EXPECT_FALSE(dialog_active());
  EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u);
  EXPECT_EQ(savemenu_dtor(ctx, M, 0), M);
  EXPECT_EQ(get_u32(M), MENU_OBJECT_VT);
}

// Checks which dialog follows the check of a card. Port 1 is used throughout because the message
// number grows with the port: 310, 308, 305 and 323 become 311, 309, 306 and 324.
TEST_F(SavePanel, CheckingLeadsByCardStateAndRoom) {
  struct Case {
    const char* what;
    s32 state;
    // The value 0xffffffff is replaced by the exact need in the loop, as that number is known only
    // at run time.
    u32 free;
    s32 tag;
    const char16_t* text;
  };
  // The expected tags name the next step: 8 asks whether to format, 2 is an error and 1 is
  // reading. Room equal to the need is enough here, while the automatic path wants more than that.
  const Case cases[] = {
      {"unformatted: format?", 1, 1000, 8, u"s311"},
      {"no card", 2, 1000, 2, u"s309"},
      {"no file, no room", 0, 0, 2, u"s306"},
      {"no file, room equal to the need", 0, 0xffffffff, 1, u"s324"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Opening the panel again returns it to the port screen, so the dialog of the case before does
    // not leak into this one.
    savepanel_open(ctx, P, 0);
    // Set before the port is chosen, so the state is already in place when the check of the card
    // starts.
    card[1] = k.state;
    free_blocks = k.free == 0xffffffff ? need : k.free;
    savepanel_ports_on_choose(ctx, P, 103);
    EXPECT_EQ(get_u32(P + SPNL_PORT), 1u);
    EXPECT_EQ(tag(), 0);
    EXPECT_EQ(message_text(), u"s333") << "332 of port 1";
    // The first call finds the dialog still on the screen and only starts its fade; the card's
    // state is acted on in the second call, after gone.
    savepanel_on_checking(ctx, P);
    EXPECT_EQ(fade_state(message), SF_FALLING) << "first hidden";
    gone();
    savepanel_on_checking(ctx, P);
    EXPECT_EQ(tag(), k.tag);
    EXPECT_EQ(message_text(), k.text);
  }
}

// Covers what follows a read: the slot rows, the question for each kind of slot, the write after
// yes, and the error when the card is no longer there.
TEST_F(SavePanel, ReadingOpensTheSlotsAndTheQuestions) {
  used_slot(2, u"Hero", 0);
  savepanel_open(ctx, P, 0);
  put_u32(P + SPNL_PORT, 0);
  // Opens the dialog that the checking step would have left, with tag 1 and message 323, so the
  // test can start at the reading step.
  msgdlg_open(ctx, dialog(), 1, 5, 323, 0, 0, 1);
  gone();
  savepanel_on_reading(ctx, P);
  EXPECT_FALSE(dialog_active());
  EXPECT_EQ(get_u32(P + SPNL_SLOTS), slots);
  EXPECT_EQ(text_of(child(slots, 101)), u"s100");
  EXPECT_EQ(text_of(child(slots, 102)), u"s101") << "empty slots by their number";
  // Only the first ten characters are compared, the name, "s201" and the spaces; what comes after
  // them in the row is left open.
  EXPECT_EQ(text_of(child(slots, 103)).substr(0, 10), u"Hero s201 ");
  EXPECT_EQ(get_u32(slots + US_FOCUS), child(slots, 101));
  EXPECT_TRUE(hidden_child(slots, 106));
  EXPECT_FALSE(hidden_child(slots, 107));
  // A used slot asks to overwrite, an empty one to save; yes writes.
  savepanel_slots_on_choose(ctx, P, 103);
  // Row 103 is slot 2, the used one, hence tag 9. Row 101 below is slot 0, which is empty, hence
  // tag 7.
  EXPECT_EQ(tag(), 9);
  // The port is 0 here, so 333 is the overwrite question's own number and not 332 raised by port 1
  // as in the checking test.
  EXPECT_EQ(message_text(), u"s333");
  EXPECT_EQ(text_of(child(message, MSGDLG_CHILD_ANSWER1)), u"s339");
  savepanel_slots_on_choose(ctx, P, 101);
  EXPECT_EQ(tag(), 7);
  // Answer 1 is yes. The handler then fills the image of slot 0 and opens the writing dialog with
  // tag 5.
  gone(1);
  savepanel_on_save_answer(ctx, P);
  EXPECT_EQ(tag(), 5) << "writing";
  EXPECT_EQ(get_u16string(IMAGES + SIMG_NAME), u"Stage");
  // A card that went away: 308.
  put_u32(SMC_STATE, SMC_IDLE);  // the write started above left the manager busy
  // With port 0 the error keeps its base number, 308, where port 1 would give 309.
  put_u32(MC_PORT_RECORDS + MCP_STATUS, 2);  // as the last check left it
  msgdlg_open(ctx, dialog(), 1, 5, 323, 0, 0, 1);
  gone();
  savepanel_on_reading(ctx, P);
  EXPECT_EQ(message_text(), u"s308");
}

// The writing dialog stays up for a minimum time, counted in frame steps, even if the card has
// finished earlier. Only after it are port and slot remembered and the saved flag set.
TEST_F(SavePanel, WritingWaitsForTheFrameClockThenRemembers) {
  struct Case {
    s32 flow;
    bool notice;
  };
  // With flow 0 the dialog simply closes at the end; on the automatic path a notice with text 320
  // takes its place.
  for (const Case& k : {Case{0, false}, Case{SPNL_FLOW_SAVING, true}}) {
    savepanel_open(ctx, P, 0);
    put_u32(P + SPNL_PORT, 1);
    put_u32(P + SPNL_SLOT, 2);
    put_u32(P + SPNL_FLOW, u32(k.flow));
    put_f32(FRAME_TIME_STEP, 0.5f);
    msgdlg_open(ctx, dialog(), 5, 5, 322, 0, 0, 0);
    put_f32(P + SPNL_ELAPSED, 0.0f);
    // Two steps of 0.5 bring the time to 1.0, which is not yet enough. The third valid step
    // further down reaches 1.5 and ends the wait.
    for (int i = 0; i < 2; ++i) savepanel_on_saving(ctx, P);
    EXPECT_EQ(tag(), 5) << "1.0 s: still writing";
    EXPECT_TRUE(dialog_active());
    // A frame step below 0 or NaN is no time: the dialog's time stands.
    for (u32 bits : {f32_bits(-0.5f), 0x7fc00000u, 0xffc00000u}) {
      // The step is written as raw bits so that a NaN of either sign arrives unchanged. Adding one
      // to the elapsed time would make it NaN for good, and no later comparison with the minimum
      // would then succeed.
      put_u32(FRAME_TIME_STEP, bits);
      savepanel_on_saving(ctx, P);
      EXPECT_EQ(get_f32(P + SPNL_ELAPSED), 1.0f) << std::hex << bits;
      EXPECT_TRUE(dialog_active()) << std::hex << bits;
    }
    // The loop above leaves a NaN behind, so a valid step must be restored before time can go on.
    put_f32(FRAME_TIME_STEP, 0.5f);
    savepanel_on_saving(ctx, P);
    // Slot 2 and port 1 from the top of the loop must land in their own words; using two different
    // numbers shows a mix-up of the two.
    EXPECT_EQ(get_u32(GST_W84), 2u);
    EXPECT_EQ(get_u32(GST_W88), 1u);
    EXPECT_EQ(get_u8(P + SPNL_SAVED), 1);
    EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u);
    EXPECT_EQ(dialog_active(), k.notice);
    if (k.notice) {
      EXPECT_EQ(message_text(), u"s320");
    }
  }
  // A failed automatic write shows 317 and ends the flow so the panel can finish.
  savepanel_open(ctx, P, 0);
  put_u32(P + SPNL_PORT, 0);
  put_u32(P + SPNL_FLOW, u32(SPNL_FLOW_SAVING));
  put_u32(SMC_RESULT, 1);
  // The time is already past the minimum, so a single call reaches the result of the write.
  put_f32(P + SPNL_ELAPSED, 2.0f);
  // The successful writes above set this flag, so it is cleared to let the last check show that a
  // failure leaves it alone.
  put_u8(P + SPNL_SAVED, 0);
  savepanel_on_saving(ctx, P);
  EXPECT_EQ(message_text(), u"s317");
  EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u);
  EXPECT_EQ(get_u8(P + SPNL_SAVED), 0);
}

// Runs one flow step per case. A card that can take the save leads to writing, card 0 otherwise
// leads to card 1, and card 1 otherwise leads to the port screen, where the player takes over.
TEST_F(SavePanel, AutomaticPathTriesCard0ThenCard1) {
  struct Case {
    const char* what;
    // The flow number before the step, that is, which card is tried; the field flow below is the
    // number after it.
    u32 state;
    s32 card0, card1;
    u32 free;  // relative to the need: 0 below, 1 equal, 2 above
    s32 flow;
    bool ports_shown;
  };
  // The second case marks the boundary: free blocks equal to the need are not enough here, there
  // must be at least one more. The last case has no remembered port, so flow 1 passes straight on
  // to 2.
  const Case cases[] = {
      {"card 0 with room: writes slot 0", 2, 0, 0, 2, SPNL_FLOW_SAVING, false},
      {"card 0 just full: on to card 1", 2, 0, 0, 1, 3, false},
      {"card 0 unusable: on to card 1", 2, 2, 0, 2, 3, false},
      {"card 1 unusable: the port screen", 3, 0, 2, 2, 0, true},
      {"no remembered card: card 0", 1, 0, 0, 2, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    msgdlg_close(ctx, dialog());
    put_u32(SMC_STATE, SMC_IDLE);  // a write of the case before left the manager busy
    // Cleared because the check on the port screen compares this pointer, and one from an earlier
    // case would look like a screen opened by this step.
    put_u32(P + SPNL_PORTS, 0);
    savepanel_open(ctx, P, 1);
    EXPECT_EQ(get_u32(P + SPNL_FLOW), 1u);
    // Opening in automatic mode starts at flow 1; the number is then overwritten to enter at the
    // step under test.
    put_u32(P + SPNL_FLOW, k.state);
    card[0] = k.card0;
    card[1] = k.card1;
    // Turns the small number into blocks: 0 gives need - 1, 1 gives exactly the need and 2 gives
    // need + 1.
    free_blocks = need - 1 + k.free;
    savepanel_flow_step(ctx, P);
    EXPECT_EQ(s32(get_u32(P + SPNL_FLOW)), k.flow);
    EXPECT_EQ(get_u32(P + SPNL_PORTS), k.ports_shown ? ports : 0u);
    if (k.flow == SPNL_FLOW_SAVING) {
      // The card has no save file yet, so the first slot is taken without reading anything.
      EXPECT_EQ(get_u32(P + SPNL_SLOT), 0u);
      EXPECT_EQ(tag(), 5);
    }
  }
}

// The rows form the pairs 101, 102 and 103, 104. Each input is checked from a focus set by hand,
// so the cases do not build on one another.
TEST_F(SavePanel, SlotInputMovesWithinAndAcrossPairs) {
  savepanel_show_slots(ctx, P);
  struct Case {
    u32 mask;
    s32 from, to;
  };
  // Bit 0x8 moves within the pair, 101 to 102, and 0x2 moves across, 102 to 104. With 0x4 and 0x1
  // held together the focus stays in the pair and goes from 104 to 103. Bit 0x100 moves nothing.
  const Case cases[] = {{0x8, 101, 102}, {0x2, 102, 104}, {0x4 | 0x1, 104, 103}, {0x100, 103, 103}};
  for (const Case& k : cases) {
    ui_node_focus_child(ctx, slots, k.from);
    savepanel_slots_on_input(ctx, P, k.mask);
    EXPECT_EQ(get_u32(slots + US_FOCUS), child(slots, k.to)) << k.mask;
  }
  savepanel_slots_on_input(ctx, P, UI_INPUT_BACK);
  EXPECT_EQ(fade_state(slots), SF_FALLING);
  EXPECT_EQ(get_u32(P + SPNL_PORTS), ports) << "back to the port screen";
}

// The panel over the save block as mcflow_init leaves it for a heap top without room, for one
// slot and for four: rows the block does not hold are empty, a save into one ends in the write
// error with no card save started, the automatic path writes only into a slot the block holds,
// and nothing outside the blocks changes.
TEST_F(SavePanel, SlotsTheSaveBlockDoesNotHold) {
  struct Case {
    const char* what;
    s32 count;
    // The space offered to the save block. With 64 the block holds no slot at all, although four
    // are asked for.
    u32 room;
    s32 picked;  // the automatic path's slot after the card's file was read, -1: none
  };
  const Case cases[] = {{"no room", 4, 64, -1}, {"one slot", 1, 0x10000, 0},
                        {"four slots", 4, 0x10000, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The copy is taken before the block is built, so the comparison at the end also covers what
    // building the block writes.
    const std::vector<u8> before = ram();
    save_block(k.count, k.room);
    // Gives the address of a slot's stream, reading the base at each call because it belongs to
    // the block just built.
    auto stream = [&](s32 slot) { return get_u32(MCF_STREAMS) + SST_BYTES * u32(slot); };
    savepanel_open(ctx, P, 0);
    put_u32(P + SPNL_PORT, 0);
    savepanel_show_slots(ctx, P);
    for (s32 i = 0; i < 4; ++i)
      EXPECT_EQ(text_of(child(slots, 101 + i)), u"s10" + std::u16string(1, char16_t(u'0' + i)));
    // The save script comes from the fixture; these five lambdas connect it to this panel.
    // Choosing a row asks the question, yes answers it, and tag and text show where the panel
    // ended up.
    save_into_slots_3_and_0({.choose = [&](s32 id) { savepanel_slots_on_choose(ctx, P, id); },
                             .yes = [&] { gone(1), savepanel_on_save_answer(ctx, P); },
                             .tag = [&] { return tag(); },
                             .text = [&] { return message_text(); },
                             .close = [&] { msgdlg_close(ctx, dialog()); }});
    // The automatic path once card 0's file was read: the last empty slot the block holds.
    put_u32(SMC_STATE, SMC_IDLE);
    // The saves above may have filled slots, and the automatic path looks for an empty one, so all
    // are emptied again.
    mcflow_clear_slots(ctx);
    mcflow_save(ctx, 1, 0);  // a block that verifies
    put_u32(SMC_STATE, SMC_IDLE);
    // Emptied so that the list holds only what the automatic step below restores.
    restored.clear();
    // Flow 4 is the step after card 0's file was read. Without a usable slot it must go on to flow
    // 3, the try of card 1.
    put_u32(P + SPNL_FLOW, 4);
    savepanel_flow_step(ctx, P);
    EXPECT_EQ(s32(get_u32(P + SPNL_FLOW)), k.picked == -1 ? 3 : SPNL_FLOW_SAVING);
    if (k.picked != -1) {
      // The search ends on the highest empty slot: 3 in a block of four and 0 in a block of one.
      EXPECT_EQ(s32(get_u32(P + SPNL_SLOT)), k.picked);
      EXPECT_EQ(restored, std::vector<u32>{stream(k.picked)});
      EXPECT_EQ(get_u32(SMC_STATE), u32(SMC_SAVE));
    }
    EXPECT_EQ(changed_outside_save_block(before), 0u);
    msgdlg_close(ctx, dialog());
    // Flow and card manager are set back to rest, or the next case would start in the middle of
    // this write.
    put_u32(P + SPNL_FLOW, 0);
    put_u32(SMC_STATE, SMC_IDLE);
  }
}

using ResultScreensSaveRegistration = SavePanel;

// Uses the same fixture under a second name. Unlike the tests above, which call the functions
// directly, this one goes through the guest addresses.
TEST_F(ResultScreensSaveRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // The constructor runs on an address of its own, so the panel built in SetUp keeps its state for
  // the rows that follow.
  constexpr u32 P2 = 0x730000, CB = 0x700200;
  // Brings panel, cards and card manager back to rest before each row. The slot number, the
  // elapsed time and the saved flag are not touched, so rows that depend on the slot or the time
  // write them first.
  auto fresh = [&] {
    msgdlg_close(ctx, dialog());
    for (u32 o : {SPNL_PORTS, SPNL_SLOTS, SPNL_FLOW}) put_u32(P + o, 0);
    put_u32(P + SPNL_PORT, 0);
    card[0] = card[1] = 0;
    put_u32(MC_PORT_RECORDS + MCP_STATUS, 0);
    // The second port's record lies MCP_BYTES after the first; both are set to 0, or a card
    // reported missing in one row would still be missing in the next.
    put_u32(MC_PORT_RECORDS + MCP_BYTES + MCP_STATUS, 0);
    put_u32(SMC_RESULT, 0);
    put_u32(SMC_STATE, SMC_IDLE);
  };
  // Rows for dialog handlers open a dialog with the matching tag and then call gone, because a
  // handler only fades a dialog that is still shown. Message numbers follow the port, so 0x2b6450
  // turns 305 into 306 for port 1. Row 0x2b6590 shows that each slot has its own label buffer:
  // slot 3 writes "s103" at three label sizes past the start.
  const Entry entries[] = {
      {0x2a6cf0, [&] { put_u32(P + SPNL_FLOW, 2); call<void>(0x2a6cf0, M); EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u); }},
      {0x2a6d20, [&] { call<void>(0x2a6d20, M, 6); EXPECT_EQ(get_u32(M + MOBJ_NEXT_MODE), 6u); EXPECT_EQ(get_u32(P + SPNL_PORTS), ports); }},
      {0x2a6d50, [&] { put_u32(P + SPNL_FLOW, 2); call<void>(0x2a6d50, M); EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u); }},
      {0x2a6d60, [&] { EXPECT_EQ(call<u32>(0x2a6d60, M, 0.1f), 1u); }},
      {0x2a6d80, [&] { put_u32(P + SPNL_PORTS, ports); call<void>(0x2a6d80, M, 0.1f); EXPECT_EQ(screen_draws, std::vector<u32>{ports}); }},
      {0x2a6dc0, [&] { put_u32(M, 1); EXPECT_EQ(call<u32>(0x2a6dc0, M, 0u), M); EXPECT_EQ(get_u32(M), MENU_OBJECT_VT); }},
      {0x2a6d70, [&] { EXPECT_EQ(call<u32>(0x2a6d70), 0u); }},
      {0x2b6060, [&] { EXPECT_EQ(call<u32>(0x2b6060, P2), P2); EXPECT_EQ(get_u32(P2 + SPNL_SLOTS_CHOOSE_CB + 4), P2); }},
      {0x2b6190, [&] { put_u32(P + SPNL_SLOTS, 5); call<void>(0x2b6190, P); EXPECT_EQ(get_u32(P + SPNL_SLOTS), 0u); }},
      {0x2b6310, [&] { call<void>(0x2b6310, P, 1u); EXPECT_EQ(get_u32(P + SPNL_FLOW), 1u); }},
      {0x2b6380, [&] { put_u32(P + SPNL_FLOW, 4); call<void>(0x2b6380, P); EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u); }},
      {0x2b61b0, [&] { put_u32(P + SPNL_PORTS, ports); hidden(ports); EXPECT_EQ(call<u32>(0x2b61b0, P, 0.1f), 1u); EXPECT_EQ(get_u32(P + SPNL_PORTS), 0u); }},
      {0x2b6290, [&] { put_u32(P + SPNL_SLOTS, slots); call<void>(0x2b6290, P, 0.1f); EXPECT_EQ(screen_draws, std::vector<u32>{slots}); }},
      {0x2b63f0, [&] { put_u32(P + SPNL_FLOW, 10); EXPECT_EQ(call<u32>(0x2b63f0, P), 1u); }},
      {0x2b6450, [&] { put_u32(P + SPNL_PORT, 1); EXPECT_EQ(call<u32>(0x2b6450, P, 305), 306u); }},
      {0x2b6470, [&] { put_u32(P + SPNL_SLOT, 1); call<void>(0x2b6470, P); EXPECT_EQ(tag(), 5); EXPECT_EQ(get_u16string(IMAGES + IMAGE_STRIDE + SIMG_NAME), u"Stage"); }},
      {0x2b6590, [&] { EXPECT_EQ(call<u32>(0x2b6590, P, 3), P + SPNL_LABELS + 3 * MCPANEL_LABEL_BYTES); EXPECT_EQ(get_u16string(P + SPNL_LABELS + 3 * MCPANEL_LABEL_BYTES), u"s103"); }},
      {0x2b7550, [&] { put_u32(P + SPNL_SLOTS, slots); put_u8(child(slots, 32) + UE_HIDDEN, 1); call<void>(0x2b7550, P, 2); EXPECT_FALSE(hidden_child(slots, 32)); }},
      {0x2b66d0, [&] { put_u32(P + SPNL_FLOW, 3); card[1] = 2; call<void>(0x2b66d0, P); EXPECT_EQ(get_u32(P + SPNL_PORTS), ports); }},
      {0x2b6bb0, [&] { msgdlg_open(ctx, dialog(), 2, 5, 308, 0, 0, 1); gone(); call<void>(0x2b6bb0, P, 0.1f); EXPECT_FALSE(dialog_active()); EXPECT_EQ(get_u32(P + SPNL_PORTS), ports); }},
      {0x2b6cc0, [&] { msgdlg_open(ctx, dialog(), 0, 5, 332, 0, 0, 0); gone(); card[0] = 2; call<void>(0x2b6cc0, P); EXPECT_EQ(message_text(), u"s308"); }},
      {0x2b6eb0, [&] { msgdlg_open(ctx, dialog(), 1, 5, 323, 0, 0, 1); gone(); call<void>(0x2b6eb0, P); EXPECT_EQ(get_u32(P + SPNL_SLOTS), slots); }},
      {0x2b6fd0, [&] { msgdlg_open(ctx, dialog(), 3, 5, 334, 4, 339, 340); gone(2); call<void>(0x2b6fd0, P); EXPECT_EQ(get_u32(P + SPNL_PORTS), ports); }},
      {0x2b7040, [&] { msgdlg_open(ctx, dialog(), 2, 5, 308, 0, 0, 1); gone(); call<void>(0x2b7040, P); EXPECT_FALSE(dialog_active()); }},
      {0x2b7080, [&] { msgdlg_open(ctx, dialog(), 6, 5, 313, 0, 0, 0); put_u32(SMC_RESULT, 1); call<void>(0x2b7080, P); EXPECT_EQ(message_text(), u"s315"); }},
      {0x2b7160, [&] { msgdlg_open(ctx, dialog(), 5, 5, 321, 0, 0, 0); put_f32(P + SPNL_ELAPSED, 2.0f); call<void>(0x2b7160, P); EXPECT_EQ(get_u8(P + SPNL_SAVED), 1); }},
      {0x2b7260, [&] { msgdlg_open(ctx, dialog(), 7, 4, 332, 4, 339, 340); gone(2); call<void>(0x2b7260, P); EXPECT_EQ(get_u32(P + SPNL_SLOTS), slots); }},
      {0x2b72d0, [&] { msgdlg_open(ctx, dialog(), 8, 5, 310, 4, 339, 340); gone(1); call<void>(0x2b72d0, P); EXPECT_EQ(tag(), 6); }},
      {0x2b7370, [&] { msgdlg_open(ctx, dialog(), 4, 5, 319, 0, 0, 1); gone(); call<void>(0x2b7370, P); EXPECT_FALSE(dialog_active()); }},
      {0x2b73b0, [&] { call<void>(0x2b73b0, P); EXPECT_EQ(get_u32(P + SPNL_PORTS), ports); }},
      {0x2b7450, [&] { put_u32(P + SPNL_PORTS, ports); call<void>(0x2b7450, P, UI_INPUT_BACK); EXPECT_EQ(fade_state(ports), SF_FALLING); }},
      {0x2b74b0, [&] { call<void>(0x2b74b0, P, 103); EXPECT_EQ(get_u32(P + SPNL_PORT), 1u); EXPECT_EQ(tag(), 0); }},
      {0x2b7600, [&] { call<void>(0x2b7600, P); EXPECT_EQ(get_u32(P + SPNL_SLOTS), slots); }},
      {0x2b77a0, [&] { put_u32(P + SPNL_SLOTS, slots); ui_node_focus_child(ctx, slots, 101); call<void>(0x2b77a0, P, 8u); EXPECT_EQ(get_u32(slots + US_FOCUS), child(slots, 102)); }},
      {0x2b7880, [&] { call<void>(0x2b7880, P, 104); EXPECT_EQ(get_u32(P + SPNL_SLOT), 3u); EXPECT_EQ(tag(), 7); }},
      {0x2b7ad0, [&] { put_u32(P + SPNL_FLOW, 4); put_words(CB, {SPNL_CB_VT, P, 0, u32(-1), 0x2b6380}); call<void>(0x2b7ad0, CB, 0u); EXPECT_EQ(get_u32(P + SPNL_FLOW), 0u); }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    EXPECT_TRUE(guest_function_exists(e.address));
    // Runs before the row and not after it, so the first row also starts from the resting state
    // and not from what SetUp left.
    fresh();
    screen_draws.clear();
    e.check();
  }
}

}  // namespace save_panel_test
}  // namespace result_screens_test
}  // namespace menus_test
