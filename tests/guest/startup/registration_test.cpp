// Every function of the module is reached through ps2_call at each of its guest entries.
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/small_systems.h"
#include "guest/sound/sound.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/startup/overlays_test.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace registration_cases {

// These addresses are free stretches of guest memory used as scratch. WORD holds the small objects
// that rows construct or fill, and the first test's loop clears its first two words before each
// row.
constexpr u32 M = MACHINE;
constexpr u32 FLOW = 0x3a0000, ARGV = 0x100000, WORD = 0x640000;
// The VU0 programs' selection word, which the system tick clears; the level table's records;
// where the heap of the unload lies.
constexpr u32 VU0_SELECT_STATE = 0x399b3c, RECORDS14 = 0x6c1000, HEAP_AT = 0x5a0000;

class Registration : public StartupTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because each step below writes to guest memory or calls
    // guest code.
    StartupTest::SetUp();
    plant_tables();
    // The play phase as its constructor builds it; the listener records' table holds the
    // listener thunk, the members' tables recording stand-ins.
    call<u32>(PLAY_CTOR, P);
    // 0x127d50 is the listener thunk that the second test calls directly with a record of its own.
    // Here it sits at offset 8 of both listener tables, so a menu that opens or closes can call
    // back into the play phase.
    for (u32 table : {VT_OPEN_LISTENER, VT_CLOSE_LISTENER}) put_u32(table + 8, 0x127d50);
    plant_play_members();
    plant_level_world();
    put_u32(G_FLOW_PTR, FLOW);
    vobject(FLOW, new_vtable(), {FLOW_PACK, FLOW_SET});
    vobject(G_APP, VT_APP, {APP_START, APP_DISPLAY_CHANGED, APP_FRAME});
    put_u32(G_APP_PTR, G_APP);
    // Phase 1 reports done at once and names no successor.
    vobject(M + FSM_PHASE1, VT_PHASE1, {PHASE_INIT, PHASE_ENTER, PHASE_LEAVE, PHASE_UPDATE});
    // A result of 1 from the update is what makes this phase report that it is done.
    stub(slot_fn(M + FSM_PHASE1, PHASE_UPDATE), 1);
    for (u32 ph : {M + FSM_PHASE2, M + FSM_PHASE3})
      vobject(ph, new_vtable(), {PHASE_INIT, PHASE_ENTER});
    // The play phase's init and enter slots are replaced after construction, so a machine that
    // initialises or enters its phases through the table does not run the real, much larger
    // functions. The rows for PLAY_INIT and PLAY_ENTER call those functions by address and are not
    // affected.
    for (u32 slot : {PHASE_INIT, PHASE_ENTER}) {
      put_u32(VT_PLAY + slot, fake());
      stub(get_u32(VT_PLAY + slot));
    }
    // The argument vector holds two string addresses. The first, 0x100100, is also passed to
    // FSM_START and later receives the pack path for PLAY_LOAD_TABLES.
    put_words(ARGV, {0x100100, 0x100200});
    // The machine needs a current phase before anything steps it. The FSM_START row sets this word
    // again after its call, for the frame step that follows.
    put_u32(M + FSM_CURRENT, M + FSM_PHASE1);
    // the level record the level's module start takes; a font
    level_record();
    plant_fonts();
  }
};

// The rows share one guest memory and run in the order written, so a row may depend on what an
// earlier one left behind. A new row belongs before the last, which replaces the phases' tables,
// and has to put back any mode that would disturb its successors.
TEST_F(Registration, EveryEntryReachesItsFunction) {
  struct Row {
    // The entry is used for the lookup and the failure message. The act names the address again in
    // its own call, so the two must be kept the same.
    u32 entry;
    // The act sets up state and makes the call, and the check then looks at the effect. Where the
    // result itself is the evidence, the act tests it and the check is empty.
    std::function<void()> act, check;
  };
  // The lambdas capture by reference and run later in the loop, so building this table calls
  // nothing in the guest.
  const Row rows[] = {
      // (the game's main, which starts the whole system, is reached at its entry by the
      // main-loop tests)
      {FSM_START, [&] { call<void>(FSM_START, M, 0x100100u); put_u32(M + FSM_CURRENT, M + 8); },
       [&] { EXPECT_EQ(get_u32(M + FSM_INDEX), 1u); }},
      {FRAME_STEP,
       [&] {
         // Any non-zero value would do: it has to differ from the 0 that the check expects, or the
         // row would pass without the tick.
         put_u32(VU0_SELECT_STATE, 5);
         EXPECT_EQ(call<u32>(FRAME_STEP, M), 1u);
       },
       [&] { EXPECT_EQ(get_u32(VU0_SELECT_STATE), 0u); }},  // the system tick ran
      {PHASE_AT, [&] { EXPECT_EQ(call<u32>(PHASE_AT, M, 3u), M + FSM_PHASE3); }, [] {}},
      {0x124810, [&] { call<u32>(0x124810, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124480, [&] { call<u32>(0x124480, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124420, [&] { call<u32>(0x124420, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x1243c0, [&] { call<u32>(0x1243c0, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124360, [&] { call<u32>(0x124360, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PHASE_BASE); }},
      {0x124100, [&] { call<u32>(0x124100, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD + PP_MENU_OBJECT), VT_OBJ_BASE); }},
      {0x124b90, [&] { call<u32>(0x124b90, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {0x124c50, [&] { call<u32>(0x124c50, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {0x1247c0, [&] { call<u32>(0x1247c0, WORD, 0); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_OBJ_BASE); }},
      {PLAY_CTOR, [&] { call<u32>(PLAY_CTOR, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), VT_PLAY); }},
      {PLAY_INIT, [&] { put_f32(G_REQUEST_SCALE, 0.0f); call<void>(PLAY_INIT, P); },
       [&] { EXPECT_EQ(get_f32(G_REQUEST_SCALE), 1.0f); }},
      {PLAY_ENTER,
       [&] {
         load_screen_kernel();
         // The level's modules take memory while they start, so the heap is laid out afresh before
         // the phase is entered.
         plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
         put_u32(P + PP_MODE, 1);
         call<void>(PLAY_ENTER, P, 0u);
       },
       [&] { EXPECT_EQ(get_u8(G_ATT_READY), 1u); }},  // the level's modules started again
      {PLAY_LEAVE,
       [&] {
         // The notify flag starts at 1 so that the 0 found afterwards must come from the leave.
         put_u32(P + PP_EXIT_REASON, 9), put_u8(PAD_DEVICE + PAD_DEVICE_NOTIFY, 1);
         call<void>(PLAY_LEAVE, P);
       },
       [&] { EXPECT_EQ(pad_notify(), 0); }},
      {PLAY_UPDATE,
       [&] {
         put_u8(system_test::LOG_FLAGS, 2);  // the loading task runs: only the log moves
         // The blink clock starts from zero, so after the call it equals the length of the step.
         put_f32(system_test::LOG_BLINK, 0.0f);
         // a PAL display and a field's horizontal blanks since the frame timer's last update
         put_f32(guest::DISP_FIELD_LINES, 312.0f), put_f32(guest::DISP_FIELD_RATE, 50.0f);
         // This is the count register of the first EE timer, which here counts horizontal blanks.
         // The step is the count over lines times rate: 312 / (312 * 50) = 0.02 seconds, the value
         // the check expects in the log's blink clock.
         put_u32(0x10000000, 312);
         call<u32>(PLAY_UPDATE, P);
       },
       [&] {
         EXPECT_EQ(get_f32(system_test::LOG_BLINK), 0.02f);  // the log ticked by the step
         // The log's flag is taken down again here, since guest memory carries over and later rows
         // are not meant to run with the loading log up.
         put_u8(system_test::LOG_FLAGS, 0);
       }},
      {PLAY_RESET, [&] { put_u32(guest::WPOOL_IN_USE, 3); call<void>(PLAY_RESET, P); },
       [&] { EXPECT_EQ(get_u32(guest::WPOOL_IN_USE), 0u); }},  // the modules reset
      {PLAY_LOAD_TABLES,
       [&] {
         // The table's image gets a row count of 1, so a search through the records has exactly
         // one candidate.
         put_u32(RECORDS14 - 0x1000 + guest::TIMAGE_ROW_COUNT, 1);
         put_u32(guest::TABLE14_IMAGE, RECORDS14 - 0x1000);
         put_u32(guest::TABLE14_RECORDS, RECORDS14);
         // The record's name is at offset 4. It equals the file name in the path below without
         // directory and extension, and that is how \"host:data/L05.pak\" selects this record.
         put_string(RECORDS14 + 4, "L05");
         put_string(0x100100, "host:data/L05.pak");
         plant_heap(HEAP_AT, 64);  // no room for the pack: its load fails at once
         call<void>(PLAY_LOAD_TABLES, P, 0x100100u);
       },
       [&] { EXPECT_EQ(get_u32(guest::TABLE14_SELECTED), RECORDS14); }},  // the path's level
      {PLAY_LOAD,
       [&] {
         plant_heap(LEVEL_HEAP, LEVEL_HEAP_BYTES);
         // The lock byte is cleared first, so the 1 seen by the check is the load's own doing.
         put_u8(HEAP_LOCK_BYTE, 0);
         call<void>(PLAY_LOAD, P);
       },
       [&] { EXPECT_EQ(get_u8(HEAP_LOCK_BYTE), 1); }},
      {PLAY_UNLOAD,
       [&] {
         plant_heap(HEAP_AT, 0x10000);
         // The bottom stands at HEAP_AT + 64, or 0x5a0040, as if blocks had been taken. The reset
         // brings it back to 0x5a0010, which is 16 bytes above the heap's start and not the start
         // itself.
         put_u32(HEAP_BOTTOM_WORD, HEAP_AT + 64);  // something taken
         call<void>(PLAY_UNLOAD, P);
       },
       [&] { EXPECT_EQ(get_u32(HEAP_BOTTOM_WORD), HEAP_AT + 16); }},  // the heap reset
      {PLAY_INPUT_STEP,
       [&] {
         // The 5 stands for a handler left set, and the input step has to bring it back to 0.
         put_u32(guest::state_handlers::HANDLER_GLOBAL, 5);
         call<void>(PLAY_INPUT_STEP, P);
       },
       [&] { EXPECT_EQ(get_u32(guest::state_handlers::HANDLER_GLOBAL), 0u); }},
      {PLAY_IDLE, [&] { reg_set_u32(ctx, R_V0, 0x77); call<void>(PLAY_IDLE, P); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 0x77u); EXPECT_TRUE(log.empty()); }},
      {HUD_LAYOUT, [&] { call<void>(HUD_LAYOUT, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_HUD + guest::W_WIDTH), 320u); }},  // a message box
      {MSG_SET, [&] { call<void>(MSG_SET, WORD, 5u); },
       [&] { EXPECT_EQ(get_u32(WORD + 4), 5u); }},
      {FRAME_UPDATE,
       [&] {
         // The recorder's mode is 0 just for this frame, so that the frame counter moves and shows
         // that the update reached the recorder.
         put_u32(P + PP_TRANSITION, 5), put_u32(RECORDER_MODE, 0);
         plant_tick_nodes();
         call<u32>(FRAME_UPDATE, P);
       },
       [&] {
         EXPECT_EQ(get_u32(FRAME_COUNTER), 1u);  // the recorder saw the frame
         // The mode goes back to -1 once the counter has been read, because the next rows run in
         // the same memory.
         put_u32(RECORDER_MODE, u32(-1));
       }},
      {PLAY_REQUEST, [&] { call<void>(PLAY_REQUEST, 0u, 44u, 0u, 3.0f); },
       [&] { EXPECT_EQ(get_u32(G_REQUEST_INDEX), 44u); }},
      {MSG_TICK, [&] { put_f32(WORD, 1.0f); call<void>(MSG_TICK, WORD, 0.5f); },
       [&] { EXPECT_EQ(get_f32(WORD), 1.5f); }},
      {MSG_HOLD, [&] { put_f32(WORD, 1.0f); call<void>(MSG_HOLD, WORD); },
       [&] { EXPECT_EQ(get_u32(WORD), 0x40333333u); }},
      {MSG_DRAW,
       [&] {
         // The string lies 0x100 bytes past the message, clear of the two words that the loop
         // zeroes.
         put_u16string(WORD + 0x100, u"A");
         // A message is a float clock at offset 0 and a text address at offset 4. The rows above
         // use the same layout: MSG_SET writes the second word, MSG_TICK takes the clock from 1.0
         // to 1.5, and MSG_HOLD sets it to 0x40333333, which is 2.8.
         put_f32(WORD, 1.0f), put_u32(WORD + 4, WORD + 0x100);
         plant_fonts();  // the level clear before has emptied the text module's font slots
         // The layout is emptied so that the check finds this message's text alone and no text
         // laid out by an earlier row.
         guest::text_reset_layout(ctx);
         EXPECT_EQ(call<u32>(MSG_DRAW, WORD, 1, 1), 1u);
       },
       [&] { EXPECT_EQ(laid_out(), (std::vector<u32>{WORD + 0x100})); }},
      {PLAY_STEP, [&] { put_f32(G_ATT_CLOCK, 1.0f); call<void>(PLAY_STEP, P, 0.1f, 0.1f); },
       [&] { EXPECT_EQ(get_f32(G_ATT_CLOCK), fpu_add(1.0f, 0.1f)); }},  // the modules ran
      {PAUSE_STEP, [&] { put_f32(P + PP_FADE_SCALE, 0.0f); call<void>(PAUSE_STEP, P, 0.1f); },
       [&] { EXPECT_EQ(get_f32(P + PP_FADE_SCALE), 1.0f); }},  // the pause menu's fade is out
      {PICK_NEXT,
       [&] {
         // With the level record's address at zero there is nothing to pick from, and the expected
         // result is 0.
         put_u32(G_LEVEL_RECORD, 0);
         EXPECT_EQ(call<u32>(PICK_NEXT, P, 0u, 0u, 0u), 0u);
       },
       [] {}},
      {TRANSITION_STEP,
       [&] {
         put_u32(P + PP_TRANSITION, 6);
         // The streams start out blocked, so finding the flag at 0 shows that the transition step
         // released them.
         put_u8(guest::SOUND_MANAGER + guest::SM_STREAMS_BLOCKED, 1);
         EXPECT_EQ(call<u32>(TRANSITION_STEP, P, 0.1f), 1u);
       },
       [&] { EXPECT_EQ(get_u8(guest::SOUND_MANAGER + guest::SM_STREAMS_BLOCKED), 0u); }},
      {END_STEP,
       [&] {
         // With the fade's state at 0 the end step has no fade to wait for and returns 1 on its
         // first call.
         put_u32(P + PP_FADE_STATE, 0);
         EXPECT_EQ(call<u32>(END_STEP, P, 0.1f), 1u);
       },
       [] {}},
      {HUD_DRAW,
       [&] {
         // Both widgets are given a fade level of 1.0 so that they count as visible. Each then has
         // its frame operation called once, which gives the sum of 2 in the check.
         for (u32 w : {P + PP_HUD, P + PP_HUD_B}) put_f32(w + guest::W_FADE + guest::WF_LEVEL, 1.0f);
         call<void>(HUD_DRAW, P, 0.1f);
       },
       [&] {
         EXPECT_EQ(count(slot_fn(P + PP_HUD, guest::WIDGET_OP_FRAME)) +
                       count(slot_fn(P + PP_HUD_B, guest::WIDGET_OP_FRAME)),
                   2u);
       }},
      {LAYOUT_MENU, [&] { call<void>(LAYOUT_MENU, P, 0u, 1u, 2u, 3u, 4u, 0u, 0u); },
       [&] {  // the dialog laid out in the first widget
         EXPECT_EQ(get_u8(P + PP_WIDGET_A + guest::W_BACK_CLOSES), 1u);
         EXPECT_EQ(get_u8(P + PP_WIDGET_A + guest::W_FRAME_ON), 1u);
       }},
      // last: it takes the phases' tables down
      {0x1244d0, [&] { call<u32>(0x1244d0, M, 0); },
       [&] { EXPECT_EQ(get_u32(M + FSM_PHASE3), VT_PHASE_BASE); }},
  };
  // Each pass runs one row completely, act and then check, before the next row changes the shared
  // memory.
  for (const Row& r : rows) {
    // The trace stays in force until the end of the pass, so a failure inside either lambda is
    // reported with its entry address in hex.
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    // A missing entry ends the whole test here, before the act would try to call it.
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    // Checks that count calls or expect an empty log, as PLAY_IDLE does, must not see the calls of
    // the rows before.
    log.clear();
    // Several constructor rows in succession expect the same table address in WORD. Without this
    // clearing, the value left by one row would let the next pass even if its call did nothing.
    put_u32(WORD, 0), put_u32(WORD + 4, 0);
    r.act();
    r.check();
  }
}

// The pause, dialog, controls, listeners, handler factory, timed runner, surface accessors and
// camera destructors, each reached at every entry with a result that shows its own work.
TEST_F(Registration, EveryPlayControlFactoryAndRunnerEntryReachesItsFunction) {
  // The scratch objects are 0x1000 bytes apart. The highest fixed offset used in OBJ is 1958, well
  // inside that space, so writing to one object does not reach the next.
  constexpr u32 REC = 0x650000, OBJ = 0x651000, HOLDER = 0x652000, SURFACE = 0x653000;
  constexpr u32 RUNNER = 0x654000, STATE = 0x655000;
  vobject(P + PP_MENU_WIDGET, new_vtable(),
          {MENU_RESET, MENU_OPEN, MENU_SET_OWNER, MENU_ACTIVE, MENU_OWNER_KEY});
  vobject(P + PP_HUD_B, new_vtable(), {8, WIDGET_UPDATE});
  // Some entries take no phase as an argument: 0x127980 is given a port and yet is checked by P's
  // state. The machine therefore has to be reachable through a global.
  put_u32(G_MACHINE_PTR, M);
  // The surface accessors take a holder whose word at offset 20 is the surface's address, not the
  // surface itself.
  put_u32(HOLDER + 20, SURFACE);
  // The size is stored as two halfwords, width at 8 and height at 10. Unequal values tell them
  // apart: 0x127ef0 has to return 320, and 0x127e70 has to write 224 to its second output.
  put_u16(SURFACE + 8, 320), put_u16(SURFACE + 10, 224);
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  // These rows also run in order over shared memory, but the loop resets the play state, the
  // overlay, the request index and the start of REC. A row that needs another starting value, such
  // as state 1 or 2, sets it in its act.
  const Row rows[] = {
      {0x126a60, [&] { put_u32(P + PP_STATE, 1); call<void>(0x126a60, P, 1u, 0u, 0u); },
       [&] { EXPECT_EQ(get_u32(P + PP_STATE), 2u); }},
      {0x126cc0, [&] { call<void>(0x126cc0, P, 1u, 2u, 0u, 3u, 0u, 0u, 0.0f, 1.0f); },
       [&] {  // opened
         EXPECT_EQ(get_u32(P + PP_HUD_B + guest::W_FADE + guest::WF_STATE), u32(guest::WF_RISING));
       }},
      {0x126e60, [&] { put_u32(P + PP_STATE, 2); call<void>(0x126e60, P, u32(-1)); },
       [&] { EXPECT_EQ(count(PAUSE_SLOT), 1u); }},
      {0x126f70, [&] { put_u32(P + PP_STATE, 2); EXPECT_EQ(call<u32>(0x126f70, P), 1u); },
       [] {}},
      {0x126f80, [&] { call<void>(0x126f80, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_HUD_B + guest::W_CLOSE_LISTENER), P + PP_CLOSE_LISTENER); }},
      {0x126fd0,
       [&] {
         // The vertical blank mode starts at 0 so that the 1 in the check can be put down to this
         // call.
         put_u32(RECORDER_MODE, 1), put_u8(guest::VBLANK_TWO_MODE, 0);
         call<void>(0x126fd0, P);
       },
       [&] {
         EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 1);  // frames start every second blank
         put_u32(RECORDER_MODE, u32(-1));
       }},
      {0x127050, [&] { call<void>(0x127050, P, OBJ); },
       [&] { EXPECT_EQ(get_u32(P + PP_PAUSE_LISTENER), OBJ); }},
      {0x127060, [&] { put_u32(RECORDER_MODE, 1), put_u32(FRAME_COUNTER, 0);
                       // REC has just been zeroed by the loop, so the recorder is handed a blank
                       // record, and the counter going from 0 to 1 is the evidence.
                       call<void>(0x127060, P, REC); },
       [&] { EXPECT_EQ(get_u32(FRAME_COUNTER), 1u); put_u32(RECORDER_MODE, u32(-1)); }},
      {0x127120,
       [&] {
         put_u32(guest::REGISTRY_COUNT, 1), put_u8(PAD_DEVICE + PAD_DEVICE_OPEN_MASK, 1);
         call<void>(0x127120, P);
       },
       [&] { EXPECT_EQ(get_u32(G_REQUEST_INDEX), 31u); }},  // no player yet, one pad
      {0x1271b0,
       [&] {
         // The scale starts at 0.0 while a second is still left on the request, so the 1.0 found
         // afterwards must have been written by the call.
         put_f32(G_REQUEST_SCALE, 0.0f), put_f32(G_REQUEST_SECONDS, 1.0f);
         put_u8(G_REQUEST_PULSE, 0);
         call<void>(0x1271b0, P);
       },
       [&] { EXPECT_EQ(get_f32(G_REQUEST_SCALE), 1.0f); }},
      {0x127490,
       [&] {
         // The loop has just set the request index to 0, so a request has to be named here before
         // its time can run. A step of 0.5 then leaves 0.5 of the 1.0 second.
         put_u32(G_REQUEST_INDEX, 5), put_f32(G_REQUEST_SECONDS, 1.0f);
         put_f32(G_REQUEST_SCALE, 1.0f);
         call<void>(0x127490, 0.5f);
       },
       [&] { EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 0.5f); }},
      {0x1277a0, [&] { EXPECT_EQ(call<u32>(0x1277a0, P), P + 8072); }, [] {}},
      {0x1277b0, [&] { put_u32(P + PP_STATE, 1); call<void>(0x1277b0, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_STATE), 4u); }},
      {0x127900, [&] { call<void>(0x127900, P); },
       [&] { EXPECT_EQ(get_u32(G_REQUEST_INDEX), 30u); }},
      {0x127980, [&] { put_u32(P + PP_STATE, 1); call<void>(0x127980, 0u); },
       [&] { EXPECT_EQ(get_u32(P + PP_STATE), 4u); }},  // port 0 is key 0's
      {0x127a10, [&] { put_u32(G_REQUEST_INDEX, 0), put_f32(G_REQUEST_SECONDS, 0.0f);
                       // Both the index and the remaining time are zero before this call, so no
                       // request is pending that could stand in the way of the new one, 31.
                       call<void>(0x127a10); },
       [&] { EXPECT_EQ(get_u32(G_REQUEST_INDEX), 31u); }},
      {0x127a20, [&] { EXPECT_EQ(call<u32>(0x127a20, 1u), 1u); }, [] {}},
      {0x127a30, [&] { call<void>(0x127a30, u64(0x55)); },
       [&] { EXPECT_EQ(get_u8(G_SCRIPT_REQUEST_FLAG), 1); }},
      {0x127a40, [&] { stub(slot_fn(FLOW, 76), 1);
                       // The count of one FLOW_SET call belongs to this row, because the loop
                       // emptied the log just before.
                       call<void>(0x127a40, 0u, 2u); },
       [&] { EXPECT_EQ(count(slot_fn(FLOW, FLOW_SET)), 1u); }},
      {0x127ac0, [&] { cue_test::plant_cue_requests();
                       call<void>(0x127ac0, 0u, OBJ); },
       [&] { EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{40}); }},
      {0x127b40, [&] { call<void>(0x127b40, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 3u); }},
      {0x127bd0, [&] { call<void>(0x127bd0, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 1u); }},
      {0x127c80, [&] { call<void>(0x127c80, P); },
       [&] { EXPECT_EQ(get_u32(P + PP_EXIT_REASON), 2u); }},
      {0x127d30, [&] { call<void>(0x127d30, P); }, [&] { EXPECT_EQ(count(PAUSE_SLOT), 1u); }},
      {0x127d50, [&] { put_words(REC, {0, P, 0, u32(-1), PAUSE_SLOT});
                       // The record has its target object in the second word and the function to
                       // call in the fifth. The thunk's argument, 9, arrives as the callee's
                       // second argument, a[1], since the object takes the first place.
                       call<void>(0x127d50, REC, 9u); },
       [&] { EXPECT_EQ(last(PAUSE_SLOT).a[1], 9u); }},
      {0x127db0, [&] { put_words(REC, {P, 0, 0, u32(-1), PAUSE_SLOT});
                       // This thunk's record differs from the one above in where the object lies:
                       // P is in the first word here, not the second. Mixing up the two layouts
                       // would pass a zero object.
                       call<void>(0x127db0, REC, 8u); },
       [&] { EXPECT_EQ(last(PAUSE_SLOT).a[1], 8u); }},
      {0x128030, [&] { put_u32(REC + 8, 99); EXPECT_EQ(call<u32>(0x128030, REC), 0u); },
       [] {}},
      {0x128ce0, [&] { call<void>(0x128ce0, REC); },
       [&] { EXPECT_EQ(get_u32(REC + 8), u32(-1)); }},
      {0x128d00, [&] { call<void>(0x128d00, REC); },
       [&] { EXPECT_EQ(get_u32(REC + 8), u32(-1)); }},
      {0x12fea0, [&] { call<void>(0x12fea0, REC); },
       [&] { EXPECT_EQ(get_u32(REC + 8), u32(-1)); }},
      {0x128cf0, [&] { EXPECT_EQ(call<u32>(0x128cf0), 0x366ec0u); }, [] {}},
      {0x128d10, [&] { put_u32(RUNNER + 8, STATE); call<void>(0x128d10, RUNNER); },
       [&] { EXPECT_EQ(get_u32(RUNNER + 8), 0u); }},
      {0x128d20, [&] { EXPECT_EQ(call<s32>(0x128d20, RUNNER, 0.1f), 0); }, [] {}},
      {0x128de0,
       [&] {
         // The flags are reached in two steps, from OBJ + 1720 to REC and from REC + 168 to the
         // array at REC + 0x100. The loop zeroes just the first 32 bytes of REC, so neither
         // address is in its way.
         put_u32(OBJ + 1720, REC), put_u32(REC + 168, REC + 0x100);
         // Flag 2 is the one set, so the count of 4 keeps the index inside the array.
         put_u32(REC + 0x100 + guest::FLAGS_COUNT, 4);  // a byte array of four flags
         call<void>(0x128de0, OBJ, 2u);
       },
       [&] { EXPECT_EQ(get_u8(REC + 0x100 + guest::FLAGS_BYTES + 2), 1u); }},
      {0x128e10, [&] { EXPECT_EQ(call<s32>(0x128e10, RUNNER), 0); }, [] {}},
      {0x128e70,
       [&] {  // the runner's graph was given no handler table
         // The graph's address is at offset 4 of the runner, the wanted state at 12 and the
         // current one at 8. The step has to move STATE from 12 to 8 even though it finds nothing
         // to run for it.
         put_u32(RUNNER + 4, RUNNER + 0x100);
         put_u32(RUNNER + 12, STATE);
         call<void>(0x128e70, RUNNER);
       },
       [&] { EXPECT_EQ(get_u32(RUNNER + 8), STATE); }},  // no handler for it
      {0x128ff0, [&] { call<void>(0x128ff0, RUNNER, STATE); }, [&] { EXPECT_TRUE(log.empty()); }},
      {0x1290e0, [&] { put_u16(REC + 4, 30), put_u32(REC + 12, 0);
                       EXPECT_EQ(call<u32>(0x1290e0, REC), 0x366ee0u); },
       [] {}},
      {0x129380, [&] { put_words(OBJ, {1, 0}); call<void>(0x129380, REC, OBJ); },
       [&] { EXPECT_EQ(get_u32(REC + 20), 1u); }},
      {0x127e00, [&] { EXPECT_EQ(call<u32>(0x127e00, HOLDER), 1u); },
       [&] { EXPECT_EQ(get_u32(SURFACE + 92), 0xffffffffu); }},  // laid out
      {0x127e50, [&] { EXPECT_EQ(call<u32>(0x127e50, HOLDER), 0u); }, [] {}},
      {0x127e70, [&] { EXPECT_EQ(call<u32>(0x127e70, HOLDER, REC, REC + 4), 1u); },
       [&] { EXPECT_EQ(get_u32(REC + 4), 224u); }},
      {0x127ee0, [&] { call<void>(0x127ee0, OBJ, 5u); }, [&] { EXPECT_EQ(get_u32(OBJ + 96), 5u); }},
      {0x2e5af0, [&] { call<void>(0x2e5af0, OBJ, 6u); }, [&] { EXPECT_EQ(get_u32(OBJ + 96), 6u); }},
      {0x127ef0, [&] { EXPECT_EQ(call<u32>(0x127ef0, HOLDER, 0u), 320u); }, [] {}},
      {0x127f20, [&] { EXPECT_EQ(call<u32>(0x127f20, HOLDER), 0u); }, [] {}},
      {0x127f70, [&] { put_u16(OBJ + 1894, 1); EXPECT_EQ(call<u32>(0x127f70, OBJ, 0u), OBJ); },
       [&] { EXPECT_EQ(get_u16(OBJ + 1894), 0u); }},
      {0x127fd0, [&] { put_u16(OBJ + 1958, 1); EXPECT_EQ(call<u32>(0x127fd0, OBJ, 0u), OBJ); },
       [&] { EXPECT_EQ(get_u16(OBJ + 1958), 0u); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    log.clear();
    // Three rows in a row expect -1 at REC + 8, each from a different entry. Zeroing the record
    // before each keeps one entry's result from passing for the next one's.
    put_words(REC, {0, 0, 0, 0, 0, 0, 0, 0});
    // Rows that check a state or a request must not inherit it: 30 and 31 in the request index,
    // for example, have to come from the row's own call.
    put_u32(P + PP_STATE, 0), put_u32(P + PP_OVERLAY, 0), put_u32(G_REQUEST_INDEX, 0);
    r.act();
    r.check();
  }
}

// Many guest addresses have the same small body. The first group does nothing at all, and the
// second clears one word, so one set of checks serves each group.
TEST_F(Registration, SharedBodiesAtEveryEntry) {
  const u32 empty[] = {
      0x1247b0, 0x135690, 0x1356f0, 0x135750, 0x135790, 0x1357d0, 0x1359d0, 0x135a10, 0x135a50,
      0x136230, 0x136300, 0x136340, 0x146090, 0x146af0, 0x146b40, 0x146be0, 0x14ec00, 0x14ef80,
      0x14f4e0, 0x150260, 0x1503b0, 0x151040, 0x151220, 0x15a430, 0x15a710, 0x1616b0, 0x163ae0,
      0x166720, 0x167ed0, 0x1a11d0, 0x1a4a50, 0x1a6600, 0x1a7960, 0x1acd10, 0x1ad5b0, 0x1bbb90,
      0x291540,
      0x29a290, 0x29dc40, 0x29e130, 0x2a2ef0, 0x2a3770, 0x2a4920, 0x2a49d0, 0x2a5420, 0x2a55b0,
      0x2a5620, 0x2a5920, 0x2a6e20, 0x2aa290, 0x2aa310, 0x2ac320, 0x2b44c0, 0x2b6040, 0x2b6050,
      0x2b8520, 0x2b8990, 0x2b8a40, 0x2ba990, 0x2bdc70, 0x2bdd70, 0x2bddb0, 0x2bf0f0, 0x2bf100,
      0x2bf110, 0x2bf120, 0x2c4090, 0x2c4220, 0x2e1dc0,
      // the empty static initialisers
      0x38e190, 0x390840, 0x390970, 0x390ae0, 0x390ba0, 0x390c70, 0x390d40, 0x3916b0, 0x3921c0};
  // The function found at the first address is the reference. The comparison below then proves
  // that the other addresses lead to the same host function, not merely to one that behaves alike.
  const GuestFn void_body = guest_function_find(0x1247b0);
  for (u32 a : empty) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << a);
    EXPECT_EQ(guest_function_find(a), void_body);
    // Marker values go into the first argument's memory and into V0, the MIPS result register, so
    // that a body which wrote to either would be noticed.
    put_u32(WORD, 0x5555);
    reg_set_u32(ctx, R_V0, 0x1234);
    call<void>(a, WORD, 1u);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x1234u);  // no result written
    EXPECT_EQ(get_u32(WORD), 0x5555u);
  }
  // These entries are checked by effect and not by function pointer.
  for (u32 a : {0x124840u, 0x1b7350u, 0x1baeb0u, 0x1e0c30u, 0x24f030u, 0x29f4d0u}) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << a);
    // The second word is a guard: the body must zero four bytes at WORD and leave the 0x6666 after
    // them alone.
    put_u32(WORD, 0x5555), put_u32(WORD + 4, 0x6666);
    call<void>(a, WORD);
    EXPECT_EQ(get_u32(WORD), 0u);
    EXPECT_EQ(get_u32(WORD + 4), 0x6666u);
  }
}

}  // namespace registration_cases
}  // namespace startup_test

// The on-screen overlays: pulse screen, caption slots and their natives, voice subtitles.
namespace overlays_test {
namespace registration_cases {

// IMAGE_SURFACE is the offset in an image of the address of its Surface; the rows build images at
// WORD and WORD + 0x40 with just that field set.
constexpr u32 R = PULSE_SCREEN, WORD = 0x640000, IMAGE_SURFACE = 20;

// The caption rows form one story and cannot be reordered freely. The initialiser sets the next id
// to 1, the first caption takes id 1, the direct allocation takes 2 and the native's caption 3,
// and each is released before the next needs slot 0.
TEST_F(OverlayTest, EveryOverlayEntryReachesItsFunction) {
  struct Row {
    u32 entry;
    std::function<void()> act, check;
  };
  // The slot is looked up at each use. Checks can rely on slot 0 because a new caption takes the
  // first free slot and the previous one has been freed by then.
  auto slot0 = [] { return slot_at(0); };
  // The rows that draw a frame come before the row that tests this entry, so the Surfaces must
  // already be named when the loop starts.
  call<void>(PULSE_SET_SURFACES);  // the pulse screen's Surfaces, as its initialiser names them
  // The rows are built here but run after the set-up below. Two updates of 0.1 show the caption
  // fade's rate: its level reaches 0.5 after STEXT_UPDATE_ALL and 1.0 after STEXT_UPDATE, so a
  // full rise takes 0.2 seconds.
  const Row rows[] = {
      {PULSE_BEGIN_STATIC, [&] { call<void>(PULSE_BEGIN_STATIC); },
       [&] { EXPECT_EQ(get_u32(R + PULSE_FADE + FADE_STATE), 2u); }},
      {PULSE_FRAME_STATIC, [&] { put_u32(R + PULSE_PHASE, 9); call<void>(PULSE_FRAME_STATIC); },
       // the clear, six images (each its rectangle and texture state); the fade, risen at its
       // full scale, draws nothing
       [&] { EXPECT_EQ(direct.size(), 1u + 6 * 2); }},
      {PULSE_INIT, [&] { EXPECT_EQ(call<u32>(PULSE_INIT, R), R); },
       [&] { EXPECT_EQ(get_f32(R + PULSE_REVEAL), 255.0f); }},
      {PULSE_DTOR, [&] { EXPECT_EQ(call<u32>(PULSE_DTOR, R, 0u), R); }, [] {}},
      {PULSE_BEGIN, [&] { call<void>(PULSE_BEGIN, R); },
       [&] { EXPECT_EQ(get_f32(R + PULSE_FADE + FADE_LEVEL), 1.0f); }},
      {PULSE_PLACE, [&] { put_u32(G_SCREEN_CX, 300); call<void>(PULSE_PLACE, R); },
       [&] { EXPECT_EQ(get_u16(R + PULSE_SMALL_TL + CORNER_X), 236); }},
      {PULSE_UPDATE, [&] { put_u32(R + PULSE_PHASE, 9); call<void>(PULSE_UPDATE, R, 0.5f); },
       [&] { EXPECT_EQ(get_f32(R + PULSE_BANK), 0.5f); }},
      {PULSE_FRAME, [&] { call<void>(PULSE_FRAME, R); },
       [&] { EXPECT_EQ(emits(), 15u); }},  // the draw's state, the clear's two, two per image
      {PULSE_DRAW_LAYERS,
       [&] {
         // The two images must point at different Surfaces, the large and the small one, because
         // the draw uses the second image for its layers.
         put_u32(WORD + IMAGE_SURFACE, PULSE_SURFACE_LARGE);
         put_u32(WORD + 0x40 + IMAGE_SURFACE, PULSE_SURFACE_SMALL);
         put_words(R + PULSE_IMAGE_A, {WORD, WORD + 0x40});
         call<void>(PULSE_DRAW_LAYERS, R);
       },
       [&] { EXPECT_EQ(binds(), 6u); }},  // the image and five layers, each with its texture
      {PULSE_HAS_CALLBACK, [&] { put_u32(R + PULSE_CALLBACK, 0x123); },
       [&] { EXPECT_EQ(call<u32>(PULSE_HAS_CALLBACK, R), 1u); }},
      {PULSE_RUN_CALLBACK,
       [&] { put_u32(R + PULSE_CALLBACK, 0); call<void>(PULSE_RUN_CALLBACK, R, 0.1f); },
       [&] { EXPECT_TRUE(seen.empty()); }},
      {PULSE_NEXT_PHASE, [&] { put_words(PULSE_SEQUENCE, {4, 8}); put_u32(R + PULSE_PHASE, 8);
                               // With 4 and 8 planted as the sequence, stepping on from 8 leads
                               // back to 4, so this covers the wrap as well as the entry.
                               call<void>(PULSE_NEXT_PHASE, R); },
       [&] { EXPECT_EQ(get_u32(R + PULSE_PHASE), 4u); }},
      {PULSE_ANIMATE, [&] { put_u32(R + PULSE_PHASE, 9); put_f32(R + PULSE_BANK, 0.0f);
                            // The bank starts from zero, so a step of 0.25 in phase 9 can be read
                            // off directly.
                            call<void>(PULSE_ANIMATE, R, 0.25f); },
       [&] { EXPECT_EQ(get_f32(R + PULSE_BANK), 0.25f); }},
      {PULSE_SET_SURFACES, [&] { put_u32(G_PULSE_SURFACE_B, 0); call<void>(PULSE_SET_SURFACES); },
       [&] { EXPECT_EQ(get_u32(G_PULSE_SURFACE_B), 0x2f6000u); }},
      {PULSE_LAYOUT_SURFACES,
       [&] {
         // 0x2f6000 is the second Surface, as the row above shows. Its palette address is set to 0
         // so that the all-ones value can only come from the layout call.
         put_u32(0x2f6000 + guest::SURFACE_PALETTE_GS_ADDR, 0);
         call<void>(PULSE_LAYOUT_SURFACES);
       },
       [&] { EXPECT_EQ(get_u32(0x2f6000 + guest::SURFACE_PALETTE_GS_ADDR), 0xffffffffu); }},
      {PULSE_DRAW, [&] { call<void>(PULSE_DRAW, R); },
       [&] { EXPECT_EQ(emits(), 15u); }},
      {NOMINAL_FRAME_TIME, [&] { put_f32(G_NOMINAL_RATE, 50.0f); },
       [&] { EXPECT_EQ(call<f32>(NOMINAL_FRAME_TIME), 0.02f); }},
      {PULSE_DRAW_LAYER,
       [&] {  // a layer of the small image, which the draw names while it draws its layers
         put_u32(WORD + 0x40 + IMAGE_SURFACE, PULSE_SURFACE_SMALL);
         put_u32(R + PULSE_IMAGE_B, WORD + 0x40);
         // The last argument, 8, becomes the alpha reference. The PULSE_ALPHA_REF row adds that
         // high bits are dropped on the way: 0x104 is stored as 4.
         call<void>(PULSE_DRAW_LAYER, R, 7, 8);
       },
       [&] { EXPECT_EQ(get_u32(guest::DRAW2D_ALPHA_REF), 8u); }},
      {PULSE_ALPHA_MODE, [&] { call<void>(PULSE_ALPHA_MODE, R, 1u); },
       [&] { EXPECT_EQ(get_u32(guest::DRAW2D_ALPHA_METHOD), 6u); }},
      {PULSE_ALPHA_REF, [&] { call<void>(PULSE_ALPHA_REF, R, 0x104u); },
       [&] { EXPECT_EQ(get_u32(guest::DRAW2D_ALPHA_REF), 4u); }},
      {STEXT_DESC_INIT, [&] { EXPECT_EQ(call<u32>(STEXT_DESC_INIT, WORD), WORD); },
       [&] { EXPECT_EQ(get_u32(WORD + STD_KIND), 2u); }},
      {STEXT_INIT, [&] { call<void>(STEXT_INIT); },
       [&] { EXPECT_EQ(get_u32(STEXT_TABLE + STEXT_NEXT_ID), 1u); }},
      {STEXT_CREATE,
       [&] {
         put_u16string(WORD + 0x100, u"A");
         // The descriptor holds the text's address and not the text, so the string has to stay in
         // place while the caption is drawn by later rows.
         put_u32(WORD + STD_TEXT, WORD + 0x100), put_u32(WORD + STD_KIND, 2);
         // The id is 1 because the row before has just reset the next id to 1.
         EXPECT_EQ(call<u32>(STEXT_CREATE, WORD), 1u);
       },
       [&] { EXPECT_EQ(get_u8(slot0() + ST_FREE), 0); }},
      {STEXT_SHOW, [&] { call<void>(STEXT_SHOW, 1u); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_MODE), ST_SHOWN); }},
      {STEXT_UPDATE_ALL, [&] { call<void>(STEXT_UPDATE_ALL, 0.1f); },
       [&] { EXPECT_EQ(get_f32(slot0() + ST_FADE + FADE_LEVEL), 0.5f); }},
      {STEXT_DRAW_ALL, [&] { guest::text_reset_layout(ctx); call<void>(STEXT_DRAW_ALL); },
       [&] { EXPECT_FALSE(laid_out().empty()); }},
      {STEXT_DRAW,
       [&] {
         // The row before has laid out the same caption. Without the reset its text would still be
         // there, and the check would pass even if this call drew nothing.
         guest::text_reset_layout(ctx);
         EXPECT_EQ(call<u32>(STEXT_DRAW, slot0(), 10, 10), 0u);
       },
       [&] { EXPECT_FALSE(laid_out().empty()); }},
      {STEXT_UPDATE, [&] { call<void>(STEXT_UPDATE, slot0(), 0.1f); },
       [&] { EXPECT_EQ(get_f32(slot0() + ST_FADE + FADE_LEVEL), 1.0f); }},
      {STEXT_HIDE, [&] { call<void>(STEXT_HIDE, 1u); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_FADE + FADE_STATE), 3u); }},
      {STEXT_SHOW_FOR, [&] { put_u32(WORD, 1); call<void>(STEXT_SHOW_FOR, WORD, 2.0f); },
       [&] { EXPECT_EQ(get_f32(slot0() + ST_SECONDS), 2.0f); }},
      {STEXT_FIND, [] {}, [&] { EXPECT_EQ(call<u32>(STEXT_FIND, STEXT_TABLE, 1u), slot0()); }},
      {STEXT_RELEASE, [&] { put_u32(WORD, 1); call<void>(STEXT_RELEASE, WORD); },
       [&] { EXPECT_EQ(get_u8(slot0() + ST_FREE), 1); }},
      {STEXT_ALLOC, [&] { EXPECT_EQ(call<u32>(STEXT_ALLOC, STEXT_TABLE, WORD), slot0()); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_ID), 2u); }},
      {STEXT_FREE, [&] { call<void>(STEXT_FREE, STEXT_TABLE, slot0()); },
       [&] { EXPECT_EQ(get_u8(slot0() + ST_FREE), 1); }},
      {STEXT_REGISTER, [&] { call<void>(STEXT_REGISTER); },
       [&] { EXPECT_EQ(get_u32(img.native_cells[0]), NATIVE_CREATE); }},
      // bank 6 has no string 1: its fallback is captioned, in the first free slot, as id 3
      {NATIVE_CREATE, [&] { run_native("TextCreate", {1, 2}); },
       [&] { EXPECT_EQ(result(), 3u); EXPECT_EQ(get_u32(slot0() + ST_ID), 3u); }},
      {NATIVE_SHOW, [&] { run_native("TextShow", {3}); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_MODE), ST_SHOWN); }},
      {NATIVE_HIDE, [&] { run_native("TextHide", {3}); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_MODE), ST_IDLE); }},
      {NATIVE_DISMISS, [&] { run_native("TextDismiss", {3}); },
       [&] { EXPECT_EQ(get_u32(slot0() + ST_MODE), ST_TIMED); }},
      {NATIVE_RELEASE, [&] { put_u8(slot0() + ST_FREE, 0); set_var(3);
                             // The other natives get the id 3 itself, but this one gets a
                             // reference to the variable that holds it, because it sets the
                             // variable to 0 besides freeing the slot. The slot is marked as in
                             // use first, so that the free flag shows the release.
                             run_native("TextRelease", {VAR}); },
       [&] { EXPECT_EQ(get_u8(slot0() + ST_FREE), 1); EXPECT_EQ(var(), 0u); }},
      {SUBTITLES_INIT, [&] { put_u32(SUBTITLE_COUNT, 3); call<void>(SUBTITLES_INIT); },
       [&] { EXPECT_EQ(get_u32(SUBTITLE_COUNT), 0u); }},
      {SUBTITLE_EVENT,
       [&] {
         put_u16string(WORD + 0x200, u"A");
         // The bank's key is LINE0 while the event names LINE01.VAG in the VO directory. To find
         // the text, the lookup has to leave out the directory, the extension and the last digit.
         name_bank(7, {{"LINE0", WORD + 0x200}});
         put_string(WORD, "VO\\LINE01.VAG");
         call<void>(SUBTITLE_EVENT, 0u, WORD);
       },
       [&] { EXPECT_EQ(get_u32(SUBTITLE_COUNT), 1u); }},
      {SUBTITLES_DRAW, [&] { guest::text_reset_layout(ctx); call<void>(SUBTITLES_DRAW); },
       [&] { EXPECT_FALSE(laid_out().empty()); }},
  };
  // The natives are registered and the caption table initialised before any row runs; the rows
  // above hold lambdas that have not been called yet.
  setup(STEXT_NATIVES, STEXT_INIT);
  // The rate is 60 until the NOMINAL_FRAME_TIME row sets it to 50 and expects 1 / 50 = 0.02. It
  // stays at 50 for the rows after that.
  put_f32(G_NOMINAL_RATE, 60.0f);
  // Ten consecutive words get the same placement, so a caption that picks any of these ten is
  // placed in the same way.
  for (u32 k = 0; k < 10; ++k) put_u32(STEXT_PLACEMENTS + 4 * k, 0x19de00);
  call<u32>(PULSE_INIT, R);  // as the static initialiser does before the game starts
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    ASSERT_NE(guest_function_find(r.entry), nullptr);
    // Just the record of calls is emptied here. WORD and the caption slots keep their contents,
    // because the later caption rows build on them.
    seen.clear();
    r.act();
    r.check();
  }
}

}  // namespace registration_cases
}  // namespace overlays_test
