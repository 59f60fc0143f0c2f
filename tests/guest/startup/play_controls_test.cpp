// The pause menu, the pad device's callbacks, the leave requests, the script natives' helpers
// and the listener thunks of the play phase, on the real widget, text module, string banks,
// game state, profile and movie player. Game data planted: the play phase's and its members'
// tables (recording stand-ins), the string banks, a font.
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/text_ui/widget.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace play_controls_cases {

constexpr u32 SUB8072 = 0x1277a0, PAUSE_OPEN = 0x1277b0, ON_PLAYER_DROP = 0x127900,
              PAD_ON_PAUSE = 0x127980, PAD_ON_CHANGE = 0x127a10, PAD_ON_SELECT = 0x127a20,
              SET_PENDING = 0x127a30, FLOW_COMMIT = 0x127a40, MARK_AND_CUE = 0x127ac0,
              LEAVE_3 = 0x127b40, LEAVE_1 = 0x127bd0, LEAVE_2 = 0x127c80,
              CALL_MODE_ZERO = 0x127d30, LISTENER_NOTIFY = 0x127d50, CALLBACK_INVOKE = 0x127db0;

constexpr u32 W = P + PP_WIDGET_B;
constexpr u32 OVERLAY = 0x640000, FLOW = 0x3a0000, PROFILE = guest::PROFILE_RECORD;
constexpr u32 REG0 = guest::REGISTRY_SLOTS, REG1 = guest::REGISTRY_SLOTS + 16;
constexpr u32 PLAYER0 = 0x630000, PLAYER1 = 0x631000;

class PlayControls : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    plant_tables();
    // The play phase as its constructor builds it; the listener records' table (game data)
    // holds the listener thunk, the members' tables recording stand-ins.
    call<u32>(PLAY_CTOR, P);
    for (u32 table : {VT_OPEN_LISTENER, VT_CLOSE_LISTENER}) put_u32(table + 8, LISTENER_NOTIFY);
    plant_play_members();
    put_u32(G_MACHINE_PTR, MACHINE);
    vobject(OVERLAY, new_vtable(), {MENU_CLOSE, MENU_ACTIVE, MENU_KEEP, MENU_OWNER_KEY});
    plant_fonts();
    // The pause menu's title and body texts.
    title = string_bank(3, {{51, u"A"}})[51];
    body = string_bank(5, {{101, u"AA"}})[101];
  }
  static constexpr u32 PADS = guest::GST_PAIR10;  // the game state's pads of players 0 and 1
  // The profile's current entry.
  static u32 entry() { return PROFILE + guest::PRF_ENTRIES + guest::PEN_BYTES * mem_load32(PROFILE); }
  bool widget_opened() { return get_u32(W + guest::W_FADE + guest::WF_STATE) == u32(guest::WF_RISING); }
  u32 title = 0, body = 0;
  u32 overlay(u32 slot) { return slot_fn(OVERLAY, slot); }
  // Keys 0 and 1 with their pads 0 and 1, both active.
  void registry() {
    put_words(REG0, {0, PLAYER0, 0, 1});
    put_words(REG1, {1, PLAYER1, 1, 1});
    put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 2);
  }
};

// ---- the pause menu ----

TEST_F(PlayControls, PauseMenuOpensFromThePlayStates) {
  struct Case {
    u32 state;
    bool opens;
    u32 saved;
  };
  const Case cases[] = {{1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 77},
                        {0, false, 77}, {5, false, 77}, {6, false, 77}, {7, false, 77}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state), put_u32(P + PP_SAVED_STATE, 77);
    put_u32(W + guest::W_FADE + guest::WF_STATE, 0);
    call<void>(PAUSE_OPEN, P);
    SCOPED_TRACE(k.state);
    EXPECT_EQ(get_u32(P + PP_STATE), k.opens ? PLAY_PAUSE_MENU : k.state);
    EXPECT_EQ(get_u32(P + PP_SAVED_STATE), k.saved);  // kept while already open
    EXPECT_EQ(widget_opened(), k.opens);
    EXPECT_EQ(count(PAUSE_SLOT), k.opens ? 1u : 0u);
  }
}

TEST_F(PlayControls, PauseMenuIsLaidOutAndSetUpThenPausesTheGame) {
  registry();
  put_u32(P + PP_STATE, PLAY_RUNNING);
  put_u32(PAD_SELECTED, u32(-1));
  call<void>(PAUSE_OPEN, P);
  // the dialog layout in the second widget, with the pause texts and no answer items, set up
  // for the pause and opened
  using namespace guest;
  EXPECT_EQ(get_u32(W + W_CAPTION), title);
  EXPECT_EQ(get_u32(W + W_BODY), body);
  EXPECT_EQ(get_u32(W + W_COUNT), 0u);
  EXPECT_EQ(get_u8(W + W_CANCEL_CLOSES), 1u);
  EXPECT_EQ(get_u8(W + W_BACK_CLOSES), 0u);  // the layout's 1 set back
  EXPECT_EQ(get_u32(W + W_INPUT_MODE), u32(-3));
  EXPECT_EQ(get_u32(W + W_EXCLUDED_SLOT), 1u);  // player 1's pad
  EXPECT_EQ(get_u8(W + W_CONFIRM_CLOSES_EMPTY), 0u);
  EXPECT_EQ(get_u32(W + W_OPEN_LISTENER), P + PP_OPEN_LISTENER);
  EXPECT_EQ(get_u32(W + W_CLOSE_LISTENER), P + PP_CLOSE_LISTENER);
  EXPECT_EQ(get_f32(W + W_ALPHA), 1.0f);
  EXPECT_TRUE(widget_opened());
  EXPECT_EQ(get_u32(W + W_STATE), u32(UIW_ACTIVE));
  const Call pause = last(PAUSE_SLOT);
  EXPECT_EQ(pause.a[0], P);
  EXPECT_EQ(pause.a[1], 1u);
  EXPECT_EQ(pause.a[2], 8u);
  EXPECT_EQ(pause.a[3], 0u);
  // with a pad selected no pad is excluded
  log.clear();
  put_u32(PAD_SELECTED, 0);
  put_u32(P + PP_STATE, PLAY_RUNNING);
  call<void>(PAUSE_OPEN, P);
  EXPECT_EQ(get_u32(W + guest::W_EXCLUDED_SLOT), u32(-1));
}

// ---- the pad device's callbacks ----

TEST_F(PlayControls, PausePadOfAPlayerOrOfPlayerZerosPort) {
  struct Case {
    s32 port;
    s32 player0_port;  // the game state's pad of player 0
    bool menu, player1_left;
  };
  const Case cases[] = {
      {0, 0, true, false},    // player 0's pad
      {1, 0, false, true},    // player 1's pad: that player leaves
      {5, 5, true, false},    // no player's pad, but player 0's port
      {6, 5, false, false},   // no player's pad: nothing
  };
  for (const Case& k : cases) {
    log.clear();
    SCOPED_TRACE(k.port);
    registry();
    put_u32(P + PP_STATE, PLAY_RUNNING);
    put_u32(G_REQUEST_INDEX, 0);
    put_words(PADS, {u32(k.player0_port), 1});
    call<void>(PAD_ON_PAUSE, u32(k.port));
    EXPECT_EQ(get_u32(P + PP_STATE), k.menu ? PLAY_PAUSE_MENU : PLAY_RUNNING);
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), k.player1_left ? 30u : 0u);
    EXPECT_EQ(get_u8(REG1 + 12), k.player1_left ? 0 : 1);  // key 1 deactivated
    EXPECT_EQ(get_u32(PADS + 4), k.player1_left ? u32(-1) : 1u);  // player 1's pad forgotten
    if (k.player1_left) {
      EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 3.0f);
    }
  }
}

TEST_F(PlayControls, ChangeAndSelectCallbacks) {
  // a pad that connects may bring the join prompt
  put_u32(guest::REGISTRY_COUNT, 2), put_u32(guest::REGISTRY_ACTIVE_COUNT_WORD, 1);
  put_u8(PAD_DEVICE + PAD_DEVICE_OPEN_MASK, 3);
  call<void>(PAD_ON_CHANGE);
  EXPECT_EQ(get_u32(G_REQUEST_INDEX), 31u);
  // a selected pad becomes player 0's
  registry();
  put_words(PADS, {0, 1});
  EXPECT_EQ(call<u32>(PAD_ON_SELECT, 3u), 1u);
  EXPECT_EQ(get_u32(REG0 + 8), 3u);
  EXPECT_EQ(get_u32(PADS), 3u);
  EXPECT_EQ(call<u32>(PAD_ON_SELECT, 1u), 1u);  // player 1's pad: the two swap
  EXPECT_EQ(get_u32(REG0 + 8), 1u);
  EXPECT_EQ(get_u32(REG1 + 8), 3u);
  EXPECT_EQ(call<u32>(PAD_ON_SELECT, u32(-1)), 0u);
  EXPECT_EQ(get_u32(REG0 + 8), 1u);
}

TEST_F(PlayControls, PlayerDropResumesTheSecondPlayersPause) {
  struct Case {
    u32 state, overlay, owner;
    bool resumed;
  };
  const Case cases[] = {{PLAY_PAUSED, OVERLAY, 1, true}, {PLAY_PAUSED, OVERLAY, 0, false},
                        {PLAY_PAUSED, 0, 1, false}, {PLAY_PAUSE_MENU, OVERLAY, 1, false}};
  for (const Case& k : cases) {
    log.clear();
    put_u32(P + PP_STATE, k.state), put_u32(P + PP_OVERLAY, k.overlay);
    put_u32(G_REQUEST_INDEX, 0);
    stub(overlay(MENU_OWNER_KEY), k.owner);
    call<void>(ON_PLAYER_DROP, P);
    EXPECT_EQ(count(PAUSE_SLOT), k.resumed ? 1u : 0u) << k.state << k.overlay << k.owner;
    EXPECT_EQ(get_u32(G_REQUEST_INDEX), 30u);  // in every case
    EXPECT_EQ(get_f32(G_REQUEST_SECONDS), 3.0f);
  }
}

// ---- script natives' helpers ----

TEST_F(PlayControls, NativeHelpers) {
  EXPECT_EQ(call<u32>(SUB8072, P), P + 8072);
  put_u8(G_SCRIPT_REQUEST_FLAG, 0);
  call<void>(SET_PENDING, u64(0x1122334455667788ull));
  EXPECT_EQ(get_u64(G_SCRIPT_REQUEST), 0x1122334455667788ull);
  EXPECT_EQ(get_u8(G_SCRIPT_REQUEST_FLAG), 1);
}

// The game state always has its profile (the state's record): a new value is committed, the
// profile's current entry kept as its backup.
TEST_F(PlayControls, FlowCommitOnlyForANewValue) {
  struct Case {
    u32 current, value;
    bool commits;
  };
  const Case cases[] = {{3, 4, true}, {4, 4, false}};
  put_u32(G_FLOW_PTR, FLOW);
  vobject(FLOW, new_vtable(), {FLOW_SET, 76});
  put_u32(PROFILE + guest::PRF_CURRENT, 2);
  for (const Case& k : cases) {
    log.clear();
    put_f32(G_MSG_2, 3.0f);
    put_u32(entry(), 0xabcd0000 + k.current);
    put_u32(PROFILE + guest::PRF_BACKUP_ENTRY, 0);
    stub(slot_fn(FLOW, 76), k.current);
    call<void>(FLOW_COMMIT, 0u, k.value);
    EXPECT_EQ(count(slot_fn(FLOW, FLOW_SET)), k.commits ? 1u : 0u) << k.current;
    EXPECT_EQ(get_u32(PROFILE + guest::PRF_BACKUP_ENTRY), k.commits ? 0xabcd0000 + k.current : 0u);
    EXPECT_EQ(get_f32(G_MSG_2), k.commits ? 0.0f : 3.0f);  // the second message shows
    if (k.commits) {
      EXPECT_EQ(last(slot_fn(FLOW, FLOW_SET)).a[1], k.value);
    }
  }
}

// The profile's current entry is marked, the bonus cue requested for the object or the
// registry's first.
TEST_F(PlayControls, ProfileMarkAndCue) {
  struct Case {
    u32 object, key0;
    u32 cued;  // 0 = no cue
  };
  cue_test::plant_cue_requests();
  const Case cases[] = {
      {PLAYER1, PLAYER0, PLAYER1},
      {0, PLAYER0, PLAYER0},  // the registry's first object
      {0, 0, 0},
  };
  put_u32(PROFILE + guest::PRF_CURRENT, 3);
  for (const Case& k : cases) {
    log.clear();
    cue_test::clear_cue_requests();
    put_words(REG0, {0, k.key0, 0, 1});
    put_f32(G_MSG_3, 3.0f);
    put_u8(entry() + guest::PEN_BONUS, 0);
    call<void>(MARK_AND_CUE, 0u, k.object);
    SCOPED_TRACE(k.object);
    EXPECT_EQ(get_u8(entry() + guest::PEN_BONUS), 1u);
    EXPECT_EQ(cue_test::requested_cues(), k.cued != 0 ? std::vector<s32>{40} : std::vector<s32>{});
    EXPECT_EQ(get_f32(G_MSG_3), 0.0f);
  }
}

// ---- leave requests ----

TEST_F(PlayControls, LeaveRequestsInformTheGameAndSetTheExitReason) {
  struct Variant {
    u32 entry, reason;
    bool movie;
  };
  const Variant variants[] = {{LEAVE_1, 1, true}, {LEAVE_2, 2, true}, {LEAVE_3, 3, false}};
  struct Case {
    u32 overlay, active, keep, transition;
    bool closed;
  };
  const Case cases[] = {
      {0, 0, 0, 6, false},              // only +36 and +28 change
      {0, 0, 0, 2, false},
      {OVERLAY, 1, 0, 6, true},         // the game closes its menu
      {OVERLAY, 1, 1, 2, false},        // the menu keeps itself
      {OVERLAY, 0, 0, 2, false},        // a finished menu is not told
  };
  for (const Variant& v : variants)
    for (const Case& k : cases) {
      log.clear();
      SCOPED_TRACE(testing::Message() << v.reason << " " << k.overlay << k.active << k.keep
                                      << " " << k.transition);
      put_u32(P + PP_OVERLAY, k.overlay), put_u32(P + PP_TRANSITION, k.transition);
      put_u32(P + PP_STATE, PLAY_RUNNING), put_u32(P + PP_EXIT_REASON, 0);
      put_u32(guest::MOVIE_EVENT_RECORD, 1);
      stub(overlay(MENU_ACTIVE), k.active);
      stub(overlay(MENU_KEEP), k.keep);
      call<void>(v.entry, P);
      EXPECT_EQ(get_u32(P + PP_EXIT_REASON), v.reason);
      EXPECT_EQ(get_u32(P + PP_STATE), PLAY_LEAVING);
      EXPECT_EQ(count(overlay(MENU_CLOSE)), k.closed ? 1u : 0u);
      // a movie closed: the movie player's event record forgotten
      EXPECT_EQ(get_u32(guest::MOVIE_EVENT_RECORD), v.movie && k.transition != 6 ? 0u : 1u);
      EXPECT_EQ(get_u32(P + PP_TRANSITION), v.movie ? 6u : k.transition);
      EXPECT_EQ(get_u32(P + PP_OVERLAY), k.overlay);
    }
}

TEST_F(PlayControls, ModeZeroCallsSlot28WithZeros) {
  const u32 object = 0x650000;
  vobject(object, new_vtable(), {28});
  reg_set_u32(ctx, R_A1, 5), reg_set_u32(ctx, R_A2, 6), reg_set_u32(ctx, R_A3, 7);
  call<void>(CALL_MODE_ZERO, object);
  const Call k = last(slot_fn(object, 28));
  EXPECT_EQ(k.a[0], object);
  EXPECT_EQ(k.a[1] | k.a[2] | k.a[3], 0u);
}

// ---- listener thunks ----

TEST_F(PlayControls, ListenersCallTheirMemberFunctionWhenComplete) {
  constexpr u32 RECORD = 0x660000, TARGET = 0x661000, MEMBER = 0x01f80000;
  stub(MEMBER);
  struct Entry {
    u32 address, target_offset;
  };
  const Entry entries[] = {{LISTENER_NOTIFY, 4}, {CALLBACK_INVOKE, 0}};
  struct Case {
    u32 target;
    u32 pmf[3];
    bool called;
  };
  const Case cases[] = {
      {TARGET, {0, u32(-1), MEMBER}, true},
      {TARGET, {8, u32(-1), MEMBER}, true},  // the object adjusted by the delta
      {0, {0, u32(-1), MEMBER}, false},      // no target
      {TARGET, {0, 0, 0}, false},            // an empty member-function record
  };
  for (const Entry& e : entries)
    for (const Case& k : cases) {
      log.clear();
      put_words(RECORD, {0, 0, 0, 0, 0});
      put_u32(RECORD + e.target_offset, k.target);
      put_words(RECORD + 8, {k.pmf[0], k.pmf[1], k.pmf[2]});
      call<void>(e.address, RECORD, 0x77u);
      SCOPED_TRACE(testing::Message() << std::hex << e.address << " " << k.target << " "
                                      << k.pmf[0]);
      ASSERT_EQ(count(MEMBER), k.called ? 1u : 0u);
      if (k.called) {
        EXPECT_EQ(last(MEMBER).a[0], TARGET + k.pmf[0]);
        EXPECT_EQ(last(MEMBER).a[1], 0x77u);
      }
    }
}

TEST_F(PlayControls, ListenerReachesAVirtualMember) {
  // A member-function record naming slot +12 of the table at +0 of the target.
  constexpr u32 LISTENER = 0x660000, TARGET = 0x661000;
  vobject(TARGET, new_vtable(), {12});
  put_words(LISTENER, {0, TARGET, 0, 12, 0});
  call<void>(LISTENER_NOTIFY, LISTENER, 5u);
  EXPECT_EQ(last(slot_fn(TARGET, 12)).a[0], TARGET);
  EXPECT_EQ(last(slot_fn(TARGET, 12)).a[1], 5u);
}

}  // namespace play_controls_cases
}  // namespace startup_test
