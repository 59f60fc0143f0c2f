// Every guest entry of the menus library is in the function table and does its own work when
// reached through ps2_call.
#include <functional>

#include "guest/text_ui/text_ui.h"
#include "tests/guest/menus/menus_fixture.h"

namespace menus_test {
namespace registration_test {

// Separate scratch areas. D holds the dialog, chooser or sequence record under test, OBJ an object
// with a class table, OUT results written through a pointer. They lie apart so that an entry
// writing to one does not disturb another.
constexpr u32 D = 0x700000, OBJ = 0x720000, OUT = 0x710000, MEMBER_VT = 0x5f2000;
// FLAG_WORD is the guest word whose bits the entries 0x2e5250, 0x2e52b0 and 0x2e52c0 set, test and
// clear. POOL is the memory that nodes are handed out from, and NODE a node outside it. The checks
// use a node as four words: a number at 0, the link to the next node at 4, a count at 8 and one
// more value at 12.
constexpr u32 FLAG_WORD = 0x3ab9b4, POOL = 0x730000, NODE = 0x740000;

// Holds the state that the table of entries shares: three planted screens, a string bank, a node
// pool, and a class table for the menu object whose operations only record their slot. Entries
// that would otherwise need a full menu can so be reached with a few words of set-up.
class MenusRegistration : public MenusTest {
 protected:
  void SetUp() override {
    // Runs first because everything after it writes guest memory or registers handlers through the
    // base fixture.
    MenusTest::SetUp();
    plant_pads();
    // With the pool's count at 0, the next node taken is the one at POOL itself, which is why
    // several checks expect exactly that address.
    put_u32(BPROG_POOL_BASE, POOL);
    // Each screen is planted with its id and the child ids that its dialog looks up. The returned
    // guest addresses are kept, since the checks either store them in a record by hand or expect
    // an opening call to have found them by id, as 0x2dbd30 does with id 50.
    chooser = screen(0, CHOOSER_SCREEN_ID, {4, 5, 6, 10, 20});
    message = screen(1, MSGDLG_SCREEN_ID, {100, 101, 102});
    countdown = screen(2, 50, {200});
    // String 6 of bank 2 is the text that the message dialog's entries ask for with the pair 2, 6;
    // 0x2dc110 must put it on child 100.
    strings(2, {{6, u"Yes"}});
    // Every screen of the menu object: a class table whose operations record their slot.
    for (u32 slot = MOBJ_OP_RESET; slot <= MOBJ_OP_REFRESH; slot += 4) {
      // The table word and its handler use the same address, STUBS + 0x100 + slot, so a call
      // through any planted slot ends in the handler that knows that slot.
      put_u32(MEMBER_VT + slot, STUBS + 0x100 + slot);
      on_call(STUBS + 0x100 + slot, [this, slot](GuestContext& c) {
        ops.push_back(slot);
        // A fixed 3 lets the idle and update checks recognise the operation's own result, as
        // neither 0 nor 1 would be mistaken for it.
        reg_set_u32(c, R_V0, 3);
      });
    }
    for (u32 m : {MSYS_STARTCHK, MSYS_FE_A, MSYS_DIFFICULTY, MSYS_FE_B, MSYS_SAVE, MSYS_OPTIONS,
                  MSYS_TEXTVIEW, MSYS_RESULTS, MSYS_MOVLIST, MSYS_STAGESEL, MSYS_ENTSUM})
      put_u32(MENU_SYSTEM + m, MEMBER_VT);
    // Needed by the entries that turn a mode into a screen: 0x2a9640 with mode 9 must find
    // MSYS_STAGESEL, and 0x2a9e50 with mode 11 must find MSYS_STARTCHK.
    for (u32 mode = 0; mode < MENU_MODE_COUNT; ++mode)
      put_u32(MENU_MODE_TABLE + 4 * mode, MENU_MODE_CASE_FIRST + 8 * (mode < 12 ? mode : 0));
  }
  // A MenuCallback at D + 44 naming btnprog_advance on D: the invoker advances D's count.
  void invoke(u32 invoker) {
    // The second word, at D + 48, is the target, and the last is the address of the member to run.
    // The record lies beyond the count it changes, so advancing the count leaves the record intact
    // for the second call.
    put_words(D + 44, {0, D, 0, u32(-1), 0x2e58a0});
    put_u32(D + BPROG_COUNT, 4);
    call<void>(invoker, D + 44, 0u);
    // 4 becomes 5 only if both the target and the member address were taken from the record.
    EXPECT_EQ(get_u32(D + BPROG_COUNT), 5u);
    put_u32(D + 48, 0);  // no target: nothing called
    call<void>(invoker, D + 44, 0u);
    EXPECT_EQ(get_u32(D + BPROG_COUNT), 5u);
  }
  // Stores the screen directly and leaves the mode word alone, so that the operation entries do
  // not depend on mode selection working.
  void current(u32 member) { put_u32(MENU_SYSTEM + MSYS_SCREEN, MENU_SYSTEM + member); }
  u32 chooser = 0, message = 0, countdown = 0;
  // Slots in call order; several checks compare the whole vector, so one extra operation fails
  // them.
  std::vector<u32> ops;
};

// Walks a table of address and check pairs. For each it clears the shared records, confirms that
// the address is registered and runs the check, which calls the entry by number. A check shows
// that the address leads to the right routine; it is not a full test of that routine's behaviour.
TEST_F(MenusRegistration, EveryEntryIsReachedThroughPs2Call) {
  // The checks are held in std::function because each lambda has a type of its own. They capture
  // by reference, which is sound here because they run before the test body returns.
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // Checks plant little and look for one telling effect. 0x2e52c0 gets record bits 0x4 and flag
  // word 0x5 and must leave 0x1, so it clears its own bit only. 0x2dbf00 is given 0x100 and must
  // leave 0, which shows that only the low byte is stored. 0x2e5830 follows the link from a node
  // with count 3 to the last one and must return 7. A new entry may rely on the records cleared in
  // the loop below, but has to plant the rest itself.
  const Entry entries[] = {
      // ---- menu system and manager ----
      {0x2a6e30, [&] { EXPECT_EQ(call<u32>(0x2a6e30, OBJ), OBJ); EXPECT_EQ(get_u32(OBJ + 4), 2u); }},
      {0x2a9460, [&] { EXPECT_EQ(call<u32>(0x2a9460, 5), 0u); EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_LOOP_SOUND), 0u); }},
      {0x2a94d0, [&] { call<void>(0x2a94d0); EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_LOOP_SOUND), 0u); }},
      {0x2a9500, [&] { call<void>(0x2a9500); EXPECT_EQ(ops.size(), 11u); EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_MODE), 2u); }},
      {0x2a9640, [&] { call<void>(0x2a9640, 9); EXPECT_EQ(get_u32(MENU_SYSTEM + MSYS_SCREEN), MENU_SYSTEM + MSYS_STAGESEL); }},
      {0x2a9680, [&] { current(MSYS_SAVE); EXPECT_EQ(call<u32>(0x2a9680), 3u); }},
      {0x2a96d0, [&] { current(MSYS_SAVE); call<void>(0x2a96d0); EXPECT_EQ(ops, std::vector<u32>{MOBJ_OP_ENTER}); }},
      {0x2a9710, [&] { current(MSYS_SAVE); put_u32(MENU_SYSTEM + MSYS_SAVE + 4, 1); EXPECT_EQ(call<u32>(0x2a9710, OUT), 1u); EXPECT_EQ(get_u32(OUT), 1u); }},
      {0x2a97c0, [&] { current(MSYS_SAVE); EXPECT_EQ(call<u32>(0x2a97c0, 0.5f), 3u); }},
      {0x2a97e0, [&] { current(MSYS_SAVE); call<void>(0x2a97e0, 0.5f); EXPECT_EQ(ops, std::vector<u32>{MOBJ_OP_DRAW}); }},
      {0x2a9820, [&] { current(MSYS_SAVE); call<void>(0x2a9820); EXPECT_EQ(ops, std::vector<u32>{MOBJ_OP_REFRESH}); }},
      {0x2a9e50, [&] { EXPECT_EQ(call<u32>(0x2a9e50, OBJ, 11), OBJ + MSYS_STARTCHK); }},
      {0x2a9ef0, [&] { EXPECT_EQ(call<u32>(0x2a9ef0, OBJ, 0u), OBJ); EXPECT_EQ(get_u32(OBJ), MENU_OBJECT_VT); }},
      {0x2a9f50, [&] { EXPECT_EQ(call<u32>(0x2a9f50, 0u, 0u), 0u); EXPECT_EQ(call<u32>(0x2a9f50, OBJ, 0u), OBJ); }},
      {0x2a9fb0, [&] { put_u32(OBJ, 1); EXPECT_EQ(call<u32>(0x2a9fb0, OBJ, 0u), OBJ); EXPECT_EQ(get_u32(OBJ), MENU_OBJECT_VT); }},
      {0x2aa010, [&] { EXPECT_EQ(call<u32>(0x2aa010, OBJ, 0u), OBJ); EXPECT_EQ(get_u32(OBJ + MSYS_OPTIONS_PANEL), 0x392700u); }},
      {0x2aa2b0, [&] { put_u32(OBJ + 36, 0); EXPECT_EQ(s32(call<u32>(0x2aa2b0, 0u, OBJ)), -1); }},
      {0x2aa260, [&] { EXPECT_EQ(s32(call<u32>(0x2aa260)), -1); }},
      {0x2aa270, [&] { EXPECT_EQ(s32(call<u32>(0x2aa270)), -1); }},
      {0x2aa280, [&] { EXPECT_EQ(s32(call<u32>(0x2aa280)), -1); }},
      {0x2aa2a0, [&] { EXPECT_EQ(s32(call<u32>(0x2aa2a0)), -1); }},
      {0x2aa300, [&] { EXPECT_EQ(s32(call<u32>(0x2aa300)), -1); }},
      {0x2aa290, [&] { call<void>(0x2aa290); EXPECT_TRUE(ops.empty()); }},
      {0x2aa310, [&] { call<void>(0x2aa310); EXPECT_TRUE(ops.empty()); }},
      // ---- visit start ----
      {0x2a9840, [&] { put_u8(MENU_SYSTEM + MSYS_LOADED, 1); put_u8(MENU_VISIT_SAVED, 1); call<void>(0x2a9840); EXPECT_EQ(get_u8(MENU_VISIT_SAVED), 0); }},
      {0x2a9930, [&] { put_u8(MENU_SYSTEM + MSYS_LOADED, 1); call<void>(0x2a9930); EXPECT_EQ(get_u8(MENU_SYSTEM + MSYS_LOADED), 0); }},
      // No archive loads: the menus are left no bank (the set-up's is planted again after).
      {0x2a99b0, [&] {
         // A nonzero word is planted so that the 0 expected afterwards must have been written by
         // the call.
         put_u32(MENU_SYSTEM, 5);
         call<void>(0x2a99b0, MENU_SYSTEM);
         EXPECT_EQ(get_u32(MENU_SYSTEM), 0u);
         // UI_BANK_TABLE holds a pointer to the bank records, so it is read first; adding two
         // record sizes then reaches the first word of bank 2, where 0 means that no bank is left.
         EXPECT_EQ(get_u32(get_u32(UI_BANK_TABLE) + UI_BANK_BYTES * 2), 0u);
         // Entries further down still read this bank: without the string, 0x2dc110 could not put
         // "Yes" on the message. The order of the table matters here.
         strings(2, {{6, u"Yes"}});
       }},
      // ---- tag handler ----
      {0x2e2180, [&] { EXPECT_EQ(call<u32>(0x2e2180, OBJ), OBJ); EXPECT_EQ(get_u32(OBJ + 4), MENU_TAG_BASE_HANDLER); }},
      {0x2e21b0, [&] { EXPECT_EQ(call<u32>(0x2e21b0), MENU_TAG_HANDLER); }},
      {0x2e21c0, [&] { call<void>(0x2e21c0, OBJ, 9u); EXPECT_EQ(get_u32(OBJ + 4), 9u); }},
      {0x2e21f0, [&] {
         // String 53 of bank 3 is the replacement text that the handler is expected to write for
         // the first tag name.
         strings(3, {{53, u"A"}});
         // The stored name is lower case and the text at D upper case, so the match has to ignore
         // case for "A" to reach OUT.
         put_u16string(MENU_TAG_NAME_1, u"abc");
         put_u16string(D, u"ABC");
         // D holds the tag text and 3 is its length. A result of 0 goes with the replacement
         // having been written to OUT.
         EXPECT_EQ(call<u32>(0x2e21f0, OBJ, OUT, D, 3, 128, 3u), 0u);
         EXPECT_EQ(get_u16string(OUT), u"A");
       }},
      {0x2e23c0, [&] { EXPECT_EQ(call<u32>(0x2e23c0, OBJ, 0u), OBJ); EXPECT_EQ(get_u32(OBJ), TEXT_HANDLER_TABLE); }},
      // ---- countdown dialog ----
      {0x2dbcc0, [&] { EXPECT_EQ(call<u32>(0x2dbcc0, D), D); EXPECT_EQ(get_u8(D), 1); }},
      {0x2dbd30, [&] { call<void>(0x2dbd30, D, 50); EXPECT_EQ(get_u32(D + CDLG_SCREEN), countdown); }},
      {0x2dbd90, [&] { put_u32(D + CDLG_SCREEN, countdown); put_u8(countdown + US_VISIBLE, 1); EXPECT_EQ(call<u32>(0x2dbd90, D), 1u); }},
      {0x2dbdb0, [&] { put_u32(D + CDLG_SCREEN, 0); EXPECT_EQ(call<u32>(0x2dbdb0, D, 0.5f), 1u); }},
      {0x2dbec0, [&] { put_u32(D + CDLG_SCREEN, countdown); call<void>(0x2dbec0, D, 0.5f); EXPECT_EQ(screen_draws, std::vector<u32>{countdown}); }},
      {0x2dbef0, [&] { put_u8(D, 0x81); EXPECT_EQ(call<u32>(0x2dbef0, D), 0x81u); }},
      {0x2e07e0, [&] { put_u8(D, 0x82); EXPECT_EQ(call<u32>(0x2e07e0, D), 0x82u); }},
      {0x2dbf00, [&] { put_u8(D, 7); call<void>(0x2dbf00, D, 0x100u); EXPECT_EQ(get_u8(D), 0); }},
      {0x2dbf70, [&] { call<void>(0x2dbf70, D, 2.5f); EXPECT_EQ(get_f32(D + CDLG_LIMIT), 2.5f); }},
      // ---- three-way chooser ----
      {0x2db7d0, [&] { EXPECT_EQ(call<u32>(0x2db7d0, D), D); EXPECT_EQ(get_u32(D + CHOOSER_OPTION_CB + 4), D); }},
      {0x2db870, [&] { call<void>(0x2db870, D); EXPECT_EQ(get_u32(D + CHOOSER_SCREEN), chooser); }},
      {0x2db980, [&] { put_u32(D + CHOOSER_SCREEN, chooser); call<void>(0x2db980, D, 0u); EXPECT_EQ(get_u8(D + CHOOSER_INPUT_ON), 0); EXPECT_EQ(get_u8(child(chooser, 20) + UE_HIDDEN), 1); }},
      {0x2db9c0, [&] { put_u32(D + CHOOSER_SCREEN, chooser); call<void>(0x2db9c0, D, 0u); EXPECT_EQ(get_u8(child(chooser, 10) + UE_HIDDEN), 1); }},
      {0x2dba00, [&] { put_u32(D + CHOOSER_SCREEN, chooser); EXPECT_EQ(call<u32>(0x2dba00, D), 1u); }},
      {0x2dba10, [&] { put_u32(D + CHOOSER_SCREEN, chooser); hidden(chooser); EXPECT_EQ(call<u32>(0x2dba10, D, 0.5f), 1u); }},
      {0x2dba70, [&] { put_u32(D + CHOOSER_SCREEN, chooser); call<void>(0x2dba70, D); EXPECT_EQ(screen_draws, std::vector<u32>{chooser}); }},
      {0x2dbaa0, [&] { put_u32(D, 2); EXPECT_EQ(call<u32>(0x2dbaa0, D), 2u); }},
      {0x2dbab0, [&] { put_u8(D + CHOOSER_CANCELLED, 1); EXPECT_EQ(call<u32>(0x2dbab0, D), 1u); }},
      {0x2dbac0, [&] { put_u32(D + CHOOSER_SCREEN, chooser); call<void>(0x2dbac0, D, 6); EXPECT_EQ(get_u32(D), 2u); }},
      {0x2dbb80, [&] { put_u32(D + CHOOSER_SCREEN, chooser); put_u8(D + CHOOSER_INPUT_ON, 1); call<void>(0x2dbb80, D, 0x800u); EXPECT_EQ(get_u8(D + CHOOSER_CANCELLED), 1); }},
      {0x2dbc00, [&] { put_u32(D + CHOOSER_SCREEN, chooser); put_u32(chooser + US_INPUT_PAD, 1); put_u32(MENU_PAD_DEVICE + 8, 0); put_u32(0x3aa2d0, 9); call<void>(0x2dbc00, D); EXPECT_EQ(get_u32(0x3aa2d0), 9u); }},
      // ---- message dialog ----
      {0x2dbf90, [&] { EXPECT_EQ(call<u32>(0x2dbf90, D), D); EXPECT_EQ(get_u32(D + MSGDLG_CALLBACK), MSGDLG_VT); }},
      {0x2dbff0, [&] { call<void>(0x2dbff0, D, 4, 2, 6, 2, 6, 0); EXPECT_EQ(get_u8(D), 1); EXPECT_EQ(get_u32(D + MSGDLG_SCREEN), message); }},
      {0x2dc110, [&] { put_u32(D + MSGDLG_SCREEN, message); call<void>(0x2dc110, D, 2, 6); EXPECT_EQ(text_of(child(message, 100)), u"Yes"); }},
      {0x2dc170, [&] { put_u32(D + MSGDLG_SCREEN, message); call<void>(0x2dc170, D); EXPECT_EQ(fade_state(message), SF_FALLING); }},
      {0x2dc1b0, [&] { put_u8(D, 1); call<void>(0x2dc1b0, D); EXPECT_EQ(get_u8(D), 0); }},
      {0x2dc1e0, [&] { put_u8(D, 1); EXPECT_EQ(call<u32>(0x2dc1e0, D), 1u); }},
      {0x2dc1f0, [&] { put_u32(D + MSGDLG_SCREEN, message); put_u32(message + US_SHOW_FADE, SF_SHOWN); EXPECT_EQ(call<u32>(0x2dc1f0, D), 1u); }},
      {0x2dc220, [&] { put_u32(D + MSGDLG_SCREEN, message); EXPECT_EQ(call<u32>(0x2dc220, D, 0.5f), 0u); EXPECT_EQ(get_f32(D + MSGDLG_TIME), 0.5f); }},
      {0x2dc2a0, [&] { put_u32(D + MSGDLG_SCREEN, message); call<void>(0x2dc2a0, D); EXPECT_EQ(screen_draws, std::vector<u32>{message}); }},
      {0x2dc2d0, [&] { put_u32(D + 4, 2); EXPECT_EQ(call<u32>(0x2dc2d0, D), 2u); }},
      {0x2dc2e0, [&] { put_u32(D + 8, 5); EXPECT_EQ(call<u32>(0x2dc2e0, D), 5u); }},
      {0x2dc2f0, [&] { put_u32(D + MSGDLG_ANSWER2, 7); call<void>(0x2dc2f0, D, 0x100u); EXPECT_EQ(get_u32(D + 4), 2u); }},
      // The invokers: each calls the member its record names on its target.
      {0x2dc380, [&] { invoke(0x2dc380); }},
      {0x2dc3e0, [&] { invoke(0x2dc3e0); }},
      {0x2dbc60, [&] { invoke(0x2dbc60); }},
      // ---- button sequences ----
      {0x2e50f0, [&] { put_u32(OUT, 0x10); EXPECT_EQ(call<u32>(0x2e50f0, D, 1u, 2, OUT, 1u, 3u, 0x13u), D); EXPECT_EQ(get_u32(D + BSEQ_STEPS), 0x10u); }},
      {0x2e51c0, [&] { put_u32(D + BSEQ_HEAD, NODE); put_u32(NODE + 8, 1); EXPECT_EQ(call<u32>(0x2e51c0, D), 1u); }},
      {0x2e5200, [&] { put_u32(D + BSEQ_HEAD, NODE); put_u32(NODE + 8, 2); put_u32(D + BSEQ_STEP_COUNT, 2); EXPECT_EQ(call<u32>(0x2e5200, D), 1u); }},
      {0x2e5250, [&] { put_u32(D, 0x4); call<void>(0x2e5250, D); EXPECT_EQ(get_u32(FLAG_WORD), 0x4u); }},
      {0x2e52b0, [&] { put_u32(D, 0x4); put_u32(FLAG_WORD, 0x4); EXPECT_EQ(call<u32>(0x2e52b0, D), 1u); }},
      {0x2e52c0, [&] { put_u32(D, 0x4); put_u32(FLAG_WORD, 0x5); call<void>(0x2e52c0, D); EXPECT_EQ(get_u32(FLAG_WORD), 0x1u); }},
      {0x2e5300, [&] { put_u32(D + BSEQ_HEAD, NODE); put_u32(NODE + 8, 3); call<void>(0x2e5300, D); EXPECT_EQ(get_u32(NODE + 8), 0u); }},
      {0x2e5330, [&] { put_u32(D + BSEQ_HOLD, 1); call<void>(0x2e5330, D, 0); EXPECT_NE(get_u32(D + BSEQ_HEAD), 0u); }},
      {0x2e5410, [&] { put_u32(D + BSEQ_HOLD, 1); call<void>(0x2e5410, D); EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 2u); }},
      {0x2e54b0, [&] { EXPECT_EQ(call<u32>(0x2e54b0, D, 1), POOL); EXPECT_EQ(get_u32(POOL), 1u); }},
      {0x2e5500, [&] { held[0] = 0x5; put_u32(D + BSEQ_RELEVANT, 0x4); EXPECT_EQ(call<u32>(0x2e5500, D, NODE), 0x4u); }},
      {0x2e5600, [&] { put_u32(BSEQ_RECORD_A + BSEQ_HEAD, 1); put_u32(0x399a64, 0); call<void>(0x2e5600); EXPECT_EQ(get_u32(BSEQ_RECORD_A + BSEQ_HEAD), 0u); }},
      {0x2e5640, [&] { put_u32(NODE + 8, 3); EXPECT_EQ(call<u32>(0x2e5640, NODE, 4), NODE); EXPECT_EQ(get_u32(NODE + 8), 0u); }},
      {0x2e5660, [&] { EXPECT_EQ(call<u32>(0x2e5660, 2), POOL); EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 1u); }},
      {0x2e56c0, [&] { put_u32(NODE + 4, 1); EXPECT_EQ(call<u32>(0x2e56c0, NODE), 1u); }},
      {0x2e56d0, [&] { put_u32(NODE + 4, 9); EXPECT_EQ(call<u32>(0x2e56d0, NODE), 9u); }},
      {0x2e56e0, [&] { EXPECT_EQ(call<u32>(0x2e56e0, NODE, 3), POOL); EXPECT_EQ(get_u32(NODE + 4), POOL); }},
      {0x2e5710, [&] { put_u32(NODE + 8, 3); call<void>(0x2e5710, NODE); EXPECT_EQ(get_u32(NODE + 8), 0u); }},
      {0x2e5720, [&] { put_words(NODE, {0, POOL, 3}); put_words(POOL, {1, 0, 2}); call<void>(0x2e5720, NODE); EXPECT_EQ(get_u32(POOL + 8), 0u); }},
      {0x2e5770, [&] { put_u32(BPROG_POOL_COUNT, 5); call<void>(0x2e5770); EXPECT_EQ(get_u32(BPROG_POOL_COUNT), 0u); }},
      {0x2e57a0, [&] { put_words(NODE, {0, POOL}); put_words(POOL, {1, 0}); EXPECT_EQ(call<u32>(0x2e57a0, NODE, 1), POOL); }},
      {0x2e5810, [&] { put_u32(NODE, 6); EXPECT_EQ(call<u32>(0x2e5810, NODE), 6u); }},
      {0x2e5820, [&] { put_u32(NODE + 8, 6); EXPECT_EQ(call<u32>(0x2e5820, NODE), 6u); }},
      {0x2e5830, [&] { put_words(NODE, {0, POOL, 3}); put_words(POOL, {1, 0, 7}); EXPECT_EQ(call<u32>(0x2e5830, NODE), 7u); }},
      {0x2e58a0, [&] { put_u32(NODE + 8, 6); call<void>(0x2e58a0, NODE); EXPECT_EQ(get_u32(NODE + 8), 7u); }},
      {0x2e58b0, [&] { call<void>(0x2e58b0, NODE, 0x55u); EXPECT_EQ(get_u32(NODE + 12), 0x55u); }},
      {0x2e58c0, [&] { put_u32(NODE + 12, 0x66); EXPECT_EQ(call<u32>(0x2e58c0, NODE), 0x66u); }},
  };
  // Every entry starts from the same cleared records.
  for (const Entry& e : entries) {
    // Adds the entry's address in hex to a failure, which would otherwise only point into the
    // table with no sign of the loop step.
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An ASSERT, so the test stops at an unregistered address instead of going on to call it.
    ASSERT_TRUE(guest_function_exists(e.address));
    // The 128 bytes take in the callback record at D + 44 as well as the dialog fields, so counts,
    // screens and flags left by one entry do not reach the next. Memory at POOL is not cleared, so
    // checks that follow a link into it plant those nodes first.
    for (u32 a = D; a < D + 128; a += 4) put_u32(a, 0);
    for (u32 a = NODE; a < NODE + 16; a += 4) put_u32(a, 0);
    put_u32(OBJ, 0), put_u32(OBJ + 4, 0), put_u32(OUT, 0);
    // Puts the pool back to its first node. 0x2e5410 alone takes two, after which the entries that
    // expect POOL itself would get a later address.
    put_u32(BPROG_POOL_COUNT, 0), put_u32(BPROG_POOL_BASE, POOL), put_u32(FLAG_WORD, 0);
    // No screen is current until a check calls current(), so an operation cannot land on the
    // screen of the entry before.
    put_u32(MENU_SYSTEM + MSYS_SCREEN, 0);
    // Some checks change these fades: 0x2dc170 leaves the message falling and 0x2dc1f0 plants it
    // as shown. Setting them to rising again gives the next dialog entry a screen that is neither
    // hidden nor fully shown.
    for (u32 s : {chooser, message, countdown}) put_u32(s + US_SHOW_FADE, SF_RISING);
    // Needed because checks compare these logs whole; 0x2a9500, for one, expects exactly 11
    // operations. Buttons planted in held for 0x2e5500 are dropped here as well.
    ops.clear(), screen_draws.clear(), held.clear();
    e.check();
  }
  // The one entry whose effect needs the render state: it is reached here, checked in its test.
  EXPECT_TRUE(guest_function_exists(0x2a9940));
}

}  // namespace registration_test
}  // namespace menus_test
