/*
 * Drives the guest pad device against two port objects whose method table mixes real bookkeeping
 * functions with scripted answers. A test sets ports[i], calls start() and then frame(), and
 * checks guest memory along with the log in calls. Through start and the per-frame update the
 * device opens, binds, drops and reopens ports and moves the selection. Those paths share the
 * enable, open and announced masks and LOST_SELECTION. Constructing the device again brings the
 * real port method tables back, so the stub table must be written again after each
 * construct_device().
 */
#include "tests/guest/system/pad_test_world.h"

namespace pad_device_test {

using namespace pad_test;

// A port class whose controller-facing operations are stand-ins with a state per port object, so
// that a test decides which controllers open, are ready, or are lost and how.
constexpr u32 VT_STUB_PORT = 0x00e10000;
constexpr u32 OP_OPEN = 0x00e11000, OP_UPDATE = 0x00e11100, OP_READY = 0x00e11200;
constexpr u32 OP_STATUS = 0x00e11300, OP_VALUE = 0x00e11400, OP_TAKE = 0x00e11500;
constexpr u32 OP_SLOT72 = 0x00e11600, OP_MOTOR = 0x00e11700;

// The defaults describe a controller that opens and is ready, so a test writes only what departs
// from that. Ready is derived from status and cannot disagree with it: status 3 answers ready 1,
// status 2 answers 0.
struct StubPort {
  u32 opens = 1;   // port +20 result
  s32 status = 3;  // port +56 result; ready (+32) follows it
  f32 value = 0.0f;
};

class PadDevice : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    put_words(VT_STUB_PORT, {});
    // Activation and the index and slot binding stay real, because the tests read their effects
    // from the port's own words, such as PORT_INDEX and PORT_ACTIVE.
    const std::pair<u32, u32> real[] = {{12, PADPORT_IS_ACTIVE}, {16, PADPORT_SET_ACTIVE},
                                        {40, GET_INDEX},         {44, GET_SLOT},
                                        {48, SET_INDEX},         {52, SET_SLOT}};
    for (const auto& [slot, fn] : real) put_u32(VT_STUB_PORT + slot, fn);
    const std::pair<u32, u32> stand_ins[] = {{20, OP_OPEN},   {28, OP_UPDATE}, {32, OP_READY},
                                             {56, OP_STATUS}, {60, OP_VALUE},  {64, OP_TAKE},
                                             {72, OP_SLOT72}, {104, OP_MOTOR}};
    for (const auto& stand_in : stand_ins) {
      const u32 slot = stand_in.first, fn = stand_in.second;  // a lambda captures no binding
      put_u32(VT_STUB_PORT + slot, fn);
      on_call(fn, [this, fn](GuestContext& c) {
        const u32 p = reg_u32(c, R_A0);
        // The call is logged before it is answered, with four integer arguments and the float in
        // f12, so order, target object and arguments can all be checked later.
        calls.push_back({fn, {p, reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)},
                         c.fpr[12].f});
        // Every pointer other than PORT0 takes the second entry; which object was really addressed
        // is checked through the logged a[0].
        const StubPort& s = ports[p == PORT0 ? 0 : 1];
        // Operations without a branch here, such as the update and the motor call, answer 0. The
        // value operation answers in the float register f0 instead.
        reg_set_u32(c, R_V0, fn == OP_OPEN     ? s.opens
                             : fn == OP_READY  ? u32(s.status == 3)
                             : fn == OP_STATUS ? u32(s.status)
                                               : 0);
        c.fpr[0].f = fn == OP_VALUE ? s.value : 0.0f;
      });
    }
    // This must follow construct_device(), which stores the real port table in the first word of
    // both objects.
    put_u32(PORT0, VT_STUB_PORT);
    put_u32(PORT1, VT_STUB_PORT);
  }

  void start() { call<void>(PAD_START, DEVICE, 0u); }
  void frame() { call<void>(PAD_UPDATE, DEVICE, 0u, 0u); }
  void notify(u32 on) { call<void>(PAD_SET_NOTIFY, DEVICE, on); }
  void callbacks() { call<void>(PAD_SET_CALLBACKS, DEVICE, CB_LOST, CB_CONNECTED, CB_SELECTED); }
  s32 selected() { return s32(get_u32(DEVICE + DEV_SELECTED)); }
  s32 lost_selection() { return s32(get_u32(LOST_SELECTION)); }
  u8 open_mask() { return get_u8(DEVICE + DEV_OPEN); }
  u8 announced_mask() { return get_u8(DEVICE + DEV_ANNOUNCED); }
  // Collects the first argument of each call in call order. A deselection therefore appears as
  // u32(-1), not as a signed -1.
  std::vector<u32> callback_args(u32 cb) {
    std::vector<u32> v;
    for (const Call& k : calls_to(cb)) v.push_back(k.a[0]);
    return v;
  }

  StubPort ports[2];
};

TEST_F(PadDevice, ConstructionLeavesNothingSelectedOrStarted) {
  EXPECT_EQ(get_u32(DEVICE), VT_DEVICE);
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(get_u32(DEVICE + DEV_ENABLE), 0xffffffffu);
  for (u32 f : {DEV_LOST_CB, DEV_CONNECTED_CB, DEV_SELECTED_CB}) EXPECT_EQ(get_u32(DEVICE + f), 0u);
  EXPECT_EQ(call<u32>(PAD_IS_STARTED, DEVICE), 0u);
  EXPECT_EQ(call<u32>(PAD_OPEN_COUNT, DEVICE, 0u), 0u);
  EXPECT_EQ(call<s32>(PAD_SLOT_COUNT, DEVICE, 0u), 2);
  // Group 1 answers -1 rather than 0, so a check of the form index < count refuses index 0 there
  // too.
  EXPECT_EQ(call<s32>(PAD_SLOT_COUNT, DEVICE, 1u), -1);
  EXPECT_EQ(call<u32>(PAD_HAS_SELECTION, DEVICE), 0u);
}

TEST_F(PadDevice, ConstructionBuildsBothPortObjectsThroughTheArrayConstructor) {
  put_u32(AREA1 + A_BUTTONS, 0x1234);  // construction clears every input area
  // The second construction also replaces the stub tables from SetUp, which is why the real
  // VT_PORT is expected below.
  construct_device();
  for (u32 p : {PORT0, PORT1}) {
    EXPECT_EQ(get_u32(p), VT_PORT);
    // The bit pattern is the float 0.37; comparing the word avoids any rounding question.
    EXPECT_EQ(get_u32(p + PORT_DEAD_ZONE), 0x3ebd70a4u);
    EXPECT_EQ(get_f32(p + PORT_PARAM40), 0.0f);
    EXPECT_EQ(get_u8(p + PORT_ACTIVE), 0);
  }
  EXPECT_EQ(get_u32(AREA1 + A_BUTTONS), 0u);
}

TEST_F(PadDevice, SlotsAreHandedOutForValidIndicesOfGroupZeroOnly) {
  EXPECT_EQ(call<u32>(PAD_GET_SLOT, DEVICE, 0u, 0), PORT0);
  // The second port object lies inside the device, 76 bytes from its start.
  EXPECT_EQ(call<u32>(PAD_GET_SLOT, DEVICE, 0u, 1), DEVICE + 76);
  EXPECT_EQ(call<u32>(PAD_GET_SLOT, DEVICE, 1u, 0), 0u);
  EXPECT_EQ(call<u32>(PAD_GET_SLOT, DEVICE, 0u, 2), 0u);
  EXPECT_EQ(call<u32>(PAD_GET_SLOT, DEVICE, 0u, -1), 0u);
  EXPECT_EQ(call<u32>(PAD_INDEX_VALID, DEVICE, 1u, 0), 0u) << "group 1 counts -1 ports";
}

TEST_F(PadDevice, SelectionIsRangeAndEnableChecked) {
  struct Case {
    s32 index;
    u32 enable;
    u32 result;
    s32 selected;
  };
  // A refused call must leave the 7 in place. Enable 0xfffffffd has only bit 1 clear, so index 1
  // is refused. Index -1 means no selection and is accepted even with an enable mask of 0, while
  // -2 is out of range.
  const Case cases[] = {
      {2, 0xffffffff, 0, 7},  {-2, 0xffffffff, 0, 7}, {-1, 0xffffffff, 1, -1},
      {1, 0xfffffffd, 0, 7},  {1, 0xffffffff, 1, 1},  {0, 0, 0, 7}, {-1, 0, 1, -1},
  };
  for (const Case& k : cases) {
    // 7 is neither a port index nor -1, so a write by a refused call would show.
    put_u32(DEVICE + DEV_SELECTED, 7);
    put_u32(DEVICE + DEV_ENABLE, k.enable);
    EXPECT_EQ(call<u32>(PAD_SELECT, DEVICE, k.index), k.result) << k.index;
    EXPECT_EQ(selected(), k.selected) << k.index;
  }
  put_u32(DEVICE + DEV_ENABLE, 0xffffffff);
  EXPECT_EQ(call<u32>(PAD_SELECT_PORT, DEVICE, 1u, 1), 0u);
  EXPECT_EQ(call<u32>(PAD_SELECT_PORT, DEVICE, 0u, 1), 1u);
  EXPECT_EQ(call<u32>(PAD_HAS_SELECTION, DEVICE), 1u);
  EXPECT_EQ(call<u32>(PAD_DESELECT, DEVICE), 1u);
  EXPECT_EQ(selected(), -1);
}

TEST_F(PadDevice, EnableMaskChangesOnlyForPortsBelowTheCount) {
  // Both indices lie outside 0 to 1, so no bit may change, not even the one a wrapped shift of -1
  // would reach.
  call<void>(PAD_SET_ENABLED, DEVICE, 5, 0u);
  call<void>(PAD_SET_ENABLED, DEVICE, -1, 0u);
  EXPECT_EQ(get_u32(DEVICE + DEV_ENABLE), 0xffffffffu);
  call<void>(PAD_SET_ENABLED, DEVICE, 1, 0u);
  // Only bit 1 is cleared: 0xffffffff without 2 is 0xfffffffd.
  EXPECT_EQ(get_u32(DEVICE + DEV_ENABLE), 0xfffffffdu);
  EXPECT_EQ(call<u32>(PAD_IS_ENABLED, DEVICE, 1), 0u);
  EXPECT_EQ(call<u32>(PAD_IS_ENABLED, DEVICE, 0), 1u);
  // Any nonzero argument means on: 7 sets bit 1 alone and is not stored as a mask.
  call<void>(PAD_SET_ENABLED, DEVICE, 1, 7u);
  EXPECT_EQ(get_u32(DEVICE + DEV_ENABLE), 0xffffffffu);
}

TEST_F(PadDevice, SelectionReportsThroughTheCallbackOnlyWhileNotifying) {
  callbacks();
  // A 0 here stands for port 0 waiting to be selected again; -1 means that nothing is waiting.
  put_u32(LOST_SELECTION, 0);
  EXPECT_EQ(call<u32>(PAD_SELECT, DEVICE, -1), 1u);
  EXPECT_EQ(lost_selection(), 0) << "deselecting keeps a pending reselection";
  EXPECT_EQ(call<u32>(PAD_SELECT, DEVICE, 1), 1u);
  EXPECT_EQ(lost_selection(), -1) << "a new choice cancels it";
  EXPECT_TRUE(calls_to(CB_SELECTED).empty());

  put_u32(LOST_SELECTION, 0);
  notify(1);
  call<u32>(PAD_SELECT, DEVICE, 0);
  call<u32>(PAD_SELECT, DEVICE, -1);
  EXPECT_EQ(callback_args(CB_SELECTED), (std::vector<u32>{0, u32(-1)}));
  // While notifying, choosing port 0 left the pending reselection alone, unlike the silent choice
  // of port 1 above, which set it to -1.
  EXPECT_EQ(lost_selection(), 0);
  put_u32(DEVICE + DEV_SELECTED_CB, 0);  // cleared handlers are not called
  call<u32>(PAD_SELECT, DEVICE, 1);
  // The two calls are those from before the handler was cleared.
  EXPECT_EQ(calls_to(CB_SELECTED).size(), 2u);
}

TEST_F(PadDevice, StartOpensBindsAndSelectsWithoutReporting) {
  callbacks();
  notify(1);
  start();
  EXPECT_EQ(call<u32>(PAD_IS_STARTED, DEVICE), 1u);
  // Bit i stands for port i, so 3 means that both are open.
  EXPECT_EQ(open_mask(), 3);
  EXPECT_EQ(announced_mask(), 3);
  EXPECT_EQ(call<u32>(PAD_OPEN_COUNT, DEVICE, 0u), 2u);
  EXPECT_EQ(call<u32>(PAD_OPEN_COUNT, DEVICE, 1u), 0u);
  EXPECT_EQ(selected(), 1) << "each ready port selects itself as it is activated";
  for (s32 i = 0; i < 2; ++i) {
    const u32 p = i ? PORT1 : PORT0;
    EXPECT_EQ(s32(get_u32(p + PORT_INDEX)), i);
    EXPECT_EQ(get_u32(p + PORT_SLOT), 0u);
    EXPECT_EQ(get_u8(p + PORT_ACTIVE), 1);
  }
  // Ports found at start count as announced already, so the connected handler stays quiet even
  // with notify on.
  EXPECT_TRUE(calls_to(CB_CONNECTED).empty());
  // Start first selects port 0, then port 0 selects itself on activation, then port 1 does. The
  // selected handler is told of all three, including the repeated 0.
  EXPECT_EQ(callback_args(CB_SELECTED), (std::vector<u32>{0, 0, 1}));
}

TEST_F(PadDevice, AControllerThatFailsToOpenStaysClosedAndUntracked) {
  ports[1].opens = 0;
  start();
  EXPECT_EQ(open_mask(), 1);
  EXPECT_EQ(announced_mask(), 1);
  EXPECT_EQ(get_u8(PORT1 + PORT_ACTIVE), 0);
  // Clears the calls made by start, so that the count below covers one frame only.
  calls.clear();
  frame();
  EXPECT_EQ(calls_to(OP_STATUS).size(), 1u) << "only port 0 is polled";
}

// Mode 1 marks the device as started and selects port 0 without opening a port, so both open bits
// stay clear.
TEST_F(PadDevice, StartInModeOneOnlySelects) {
  call<void>(PAD_START, DEVICE, 1u);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(open_mask(), 0);
  EXPECT_EQ(call<u32>(PAD_IS_STARTED, DEVICE), 1u);
  EXPECT_TRUE(calls_to(OP_OPEN).empty());
}

TEST_F(PadDevice, ALostSelectedControllerIsSelectedAgainWhenItReturns) {
  // With port 1 out of the way, port 0 keeps the selection that start gives it; otherwise port 1
  // would end up selected.
  ports[1].opens = 0;
  start();
  ports[0].status = 0;  // lost: no pad
  frame();
  // The loss moves the selection into LOST_SELECTION: selected goes from 0 to -1 and the pending
  // index becomes 0.
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(lost_selection(), 0);
  EXPECT_EQ(open_mask(), 0);
  EXPECT_EQ(announced_mask(), 1) << "with notify off a lost controller keeps its announced bit";
  EXPECT_EQ(s32(get_u32(PORT0 + PORT_INDEX)), -1);
  EXPECT_EQ(s32(get_u32(PORT0 + PORT_SLOT)), -1);
  EXPECT_EQ(get_u8(PORT0 + PORT_ACTIVE), 1) << "still polled";
  frame();  // the lost handling repeats and changes nothing
  EXPECT_EQ(lost_selection(), 0);
  EXPECT_TRUE(calls_to(OP_UPDATE).empty());

  ports[0].status = 3;
  calls.clear();
  // A ready status with the open bit clear leads, within one frame, to the reopen, the new
  // binding, the reselection and the port's update.
  frame();
  EXPECT_EQ(calls_to(OP_OPEN).size(), 1u) << "reopened";
  EXPECT_EQ(get_u32(PORT0 + PORT_INDEX), 0u);
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(lost_selection(), -1);
  EXPECT_EQ(open_mask(), 1);
  // A silent reconnection clears the announced bit, which leaves the connection to be reported
  // once notify is on.
  EXPECT_EQ(announced_mask(), 0);
  ASSERT_EQ(calls_to(OP_UPDATE).size(), 1u);
  EXPECT_EQ(calls_to(OP_UPDATE)[0].a[1], 0u);
}

TEST_F(PadDevice, NotifyingReportsEachConnectionAndLossOnce) {
  struct Case {
    s32 lost_status;
    size_t lost_reports;
  };
  // Statuses 0 and 1 count as a loss. Statuses 2 and 7 do not, so the selection stays at 0 and no
  // connection is reported afterwards.
  for (const Case& k : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{7, 0}}) {
    calls.clear();
    construct_device();
    put_u32(PORT0, VT_STUB_PORT);
    put_u32(PORT1, VT_STUB_PORT);
    // Assigning {} restores the defaults, opens 1 and status 3, since the previous case changed
    // them.
    ports[0] = {};
    ports[1] = {};
    ports[1].opens = 0;
    start();
    callbacks();
    notify(1);
    ports[0].status = k.lost_status;
    // Two frames follow each status change: the first may report, and the second shows that the
    // report is not repeated.
    frame();
    frame();
    EXPECT_EQ(calls_to(CB_LOST).size(), k.lost_reports) << k.lost_status;
    EXPECT_EQ(selected(), k.lost_reports ? -1 : 0) << k.lost_status;
    ports[0].status = 3;
    frame();
    frame();
    const std::vector<u32> connected = k.lost_reports ? std::vector<u32>{0} : std::vector<u32>{};
    EXPECT_EQ(callback_args(CB_CONNECTED), connected) << k.lost_status;
  }
}

TEST_F(PadDevice, AReconnectionWhileSilentIsReportedOnceNotifyingStarts) {
  ports[1].opens = 0;
  start();
  callbacks();
  ports[0].status = 0;
  frame();
  ports[0].status = 3;
  frame();
  EXPECT_TRUE(calls_to(CB_CONNECTED).empty());
  notify(1);
  // The reconnection cleared the announced bit while notify was off, so the first of these frames
  // reports port 0 and the second adds nothing.
  frame();
  frame();
  EXPECT_EQ(callback_args(CB_CONNECTED), (std::vector<u32>{0}));
}

TEST_F(PadDevice, LostHandlingAlwaysAnswersOne) {
  start();
  // The last argument is the status. With 2 the port stays open; with 0 below, port 1's bit is
  // cleared and the mask goes from 3 to 1. Repeating the loss changes neither the answer nor the
  // mask.
  EXPECT_EQ(call<u32>(PAD_ON_LOST, DEVICE, 0, 0u, 2u), 1u);
  EXPECT_EQ(open_mask(), 3);
  EXPECT_EQ(call<u32>(PAD_ON_LOST, DEVICE, 1, 0u, 0u), 1u);
  EXPECT_EQ(open_mask(), 1);
  EXPECT_EQ(call<u32>(PAD_ON_LOST, DEVICE, 1, 0u, 0u), 1u);
}

// An index that names neither of the two port objects (whose bit of the masks is port 0's or 1's
// by the shift's five bits) calls no operation on the device's words past them as a port's.
TEST_F(PadDevice, AnIndexPastTheTwoPortsNamesNoPort) {
  start();
  const s32 chosen = selected();
  calls.clear();
  // Taken modulo 32, index 32 falls on bit 0 and 33 and -31 on bit 1, both open here, so a test of
  // the mask alone would accept them. 2 and -1 fall on bits 2 and 31.
  for (s32 index : {32, 33, -31, 2, -1}) {
    EXPECT_EQ(call<u32>(PAD_ON_LOST, DEVICE, index, 0u, 0u), 1u) << index;
    call<void>(PAD_PORT_ACTIVATE, DEVICE, index, 0u);
  }
  notify(1);
  stub(PROMPT_DONE, 1);
  for (u32 choice : {2u, 0xffffffffu}) {
    stub(PROMPT_CHOICE, choice);
    // A finished prompt step sets the state back to 0, so each choice needs it set to 1 again.
    put_u8(PROMPT_STATE, 1);
    call<u32>(PAD_PROMPT_STEP, DEVICE, 3u, 4u);
  }
  for (const Call& k : calls) {
    if (k.fn >= OP_OPEN && k.fn <= OP_MOTOR) {
      EXPECT_TRUE(k.a[0] == PORT0 || k.a[0] == PORT1) << std::hex << k.fn;
    }
  }
  EXPECT_TRUE(calls_to(OP_TAKE).empty());
  EXPECT_EQ(open_mask(), 3);
  EXPECT_EQ(selected(), chosen);
}

TEST_F(PadDevice, PromptStepRunsOnlyWhileNotifying) {
  EXPECT_EQ(call<u32>(PAD_PROMPT_STEP, DEVICE, 3u, 4u), 0u);
  EXPECT_TRUE(calls.empty());

  notify(1);
  stub(PROMPT_AVAILABLE, 0);
  // An answer of 1 means that the prompt is still in progress. The two arguments, 3 and 4, are
  // handed on to the prompt's start.
  EXPECT_EQ(call<u32>(PAD_PROMPT_STEP, DEVICE, 3u, 4u), 1u);
  ASSERT_EQ(calls_to(PROMPT_START).size(), 1u);
  EXPECT_EQ(calls_to(PROMPT_START)[0].a[1], 3u);
  EXPECT_EQ(calls_to(PROMPT_START)[0].a[2], 4u);
  EXPECT_EQ(call<u32>(PAD_NONE_SELECTABLE, DEVICE), 1u);

  stub(PROMPT_AVAILABLE, 1);
  stub(PROMPT_DONE, 1);
  stub(PROMPT_CHOICE, 1);
  EXPECT_EQ(call<u32>(PAD_PROMPT_STEP, DEVICE, 3u, 4u), 0u);
  EXPECT_EQ(get_u8(PROMPT_STATE), 0);
  // The chosen port is told to take key 0x10, the same key that the active slot query looks for,
  // and the step answers 0 as finished.
  ASSERT_EQ(calls_to(OP_TAKE).size(), 1u);
  EXPECT_EQ(calls_to(OP_TAKE)[0].a[0], PORT1);
  EXPECT_EQ(calls_to(OP_TAKE)[0].a[1], 0x10u);
  EXPECT_EQ(call<u32>(PAD_NONE_SELECTABLE, DEVICE), 0u);
}

TEST_F(PadDevice, TheActiveSlotIsTheSelectionOrTheFirstPortPressingTheChoiceKey) {
  start();
  call<u32>(PAD_SELECT, DEVICE, 0);
  EXPECT_EQ(call<u32>(PAD_GET_ACTIVE_SLOT, DEVICE), PORT0);
  call<u32>(PAD_DESELECT, DEVICE);
  EXPECT_EQ(call<u32>(PAD_GET_ACTIVE_SLOT, DEVICE), 0u) << "no key down";
  ports[1].value = 16.0f;
  EXPECT_EQ(call<u32>(PAD_GET_ACTIVE_SLOT, DEVICE), PORT1);
  // The query has a side effect: the port found by its key press becomes the selection.
  EXPECT_EQ(selected(), 1);
  for (const Call& k : calls_to(OP_VALUE)) EXPECT_EQ(k.a[1], 0x10u);
}

TEST_F(PadDevice, ReadyQueriesSkipTheSelectionAndSelectWhenNoneIs) {
  start();
  call<u32>(PAD_SELECT, DEVICE, 0);
  EXPECT_EQ(call<u32>(PAD_FIND_OTHER_READY, DEVICE, 0u), PORT1);
  // With a selection present, the search passes over port 0 and returns port 1 without moving the
  // selection.
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(call<u32>(PAD_FIND_OTHER_READY, DEVICE, 1u), 0u);
  call<u32>(PAD_DESELECT, DEVICE);
  // With no selection, the search starts at port 0 and also selects the port it finds.
  EXPECT_EQ(call<u32>(PAD_FIND_OTHER_READY, DEVICE, 0u), PORT0);
  EXPECT_EQ(selected(), 0);
  ports[1].status = 2;
  // Port 0 is selected and therefore skipped, and port 1 has status 2, so nothing is left to
  // return.
  EXPECT_EQ(call<u32>(PAD_FIND_OTHER_READY, DEVICE, 0u), 0u);

  // Unlike the search above, this query counts the selected port, so port 0 alone is enough.
  EXPECT_EQ(call<u32>(PAD_ANY_READY, DEVICE, 0u), 1u);
  EXPECT_EQ(call<u32>(PAD_ANY_READY, DEVICE, 1u), 0u);
  ports[0].status = 0;
  EXPECT_EQ(call<u32>(PAD_ANY_READY, DEVICE, 0u), 0u);
  EXPECT_EQ(call<u32>(PAD_SELECT_FIRST_READY, DEVICE, 0u), 0u);
  ports[1].status = 3;
  call<u32>(PAD_DESELECT, DEVICE);
  EXPECT_EQ(call<u32>(PAD_SELECT_FIRST_READY, DEVICE, 0u), 1u);
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(call<u32>(PAD_SELECT_FIRST_READY, DEVICE, 1u), 0u);
}

TEST_F(PadDevice, MotorsStopOnActivePortsAndSlot72RunsOnEveryValidPort) {
  ports[1].opens = 0;
  start();
  call<void>(PAD_STOP_MOTORS, DEVICE);
  const auto motors = calls_to(OP_MOTOR);
  // Both calls go to port 0, one per motor key with strength 0; port 1 failed to open and is
  // inactive, so it gets none.
  ASSERT_EQ(motors.size(), 2u);
  EXPECT_EQ(motors[0].a[0], PORT0);
  EXPECT_EQ(motors[0].a[1], 0x40000000u);
  EXPECT_EQ(motors[1].a[1], 0x80000000u);
  EXPECT_EQ(motors[1].f12, 0.0f);
  call<void>(VCALL_SLOT60, DEVICE);
  const auto slot72 = calls_to(OP_SLOT72);
  // This operation depends on the index being valid and not on activation, so the inactive port 1
  // is included.
  ASSERT_EQ(slot72.size(), 2u);
  EXPECT_EQ(slot72[0].a[0], PORT0);
  EXPECT_EQ(slot72[1].a[0], PORT1);
}

TEST_F(PadDevice, UpdateRunsTheFrameOperationForGroupZeroOnly) {
  start();
  call<void>(PAD_UPDATE, DEVICE, 1u, 0u);
  EXPECT_TRUE(calls_to(OP_UPDATE).empty());
  call<void>(PAD_UPDATE, DEVICE, 0u, 9u);
  ASSERT_EQ(calls_to(OP_UPDATE).size(), 2u);
  // The update's third argument, 9, arrives as the port's a[3], after the object, index and slot.
  EXPECT_EQ(calls_to(OP_UPDATE)[1].a[3], 9u) << "the update argument reaches the port";
}

TEST_F(PadDevice, DestructionUnwindsEveryClassLastPortFirst) {
  std::vector<u32> order;
  // The hook notes the object and then runs the real destructor, so the unwinding still happens
  // and the table words below can be checked.
  on_call(PADPORT_DTOR, [&](GuestContext& c) {
    order.push_back(reg_u32(c, R_A0));
    EXPECT_EQ(s32(reg_u32(c, R_A1)), -1);
    reg_set_u32(c, R_V0, guest::padport_dtor(c, reg_u32(c, R_A0), reg_u32(c, R_A1)));
  });
  EXPECT_EQ(call<u32>(PAD_DEVICE_DTOR, DEVICE, 0u), DEVICE);
  EXPECT_EQ(order, (std::vector<u32>{PORT1, PORT0}));
  // Each destructor level stores its own class table, so the base table remains once the last
  // level has run.
  EXPECT_EQ(get_u32(DEVICE), VT_DEVICE_BASE);
  EXPECT_EQ(get_u32(PORT0), VT_PORT_BASE);
  // A null object is answered with 0, even when the second argument is 1.
  EXPECT_EQ(call<u32>(PAD_DEVICE_DTOR, 0u, 1u), 0u);
  EXPECT_EQ(call<u32>(PADDEV_BASE_DTOR, DEVICE, 0u), DEVICE);
  EXPECT_EQ(call<u32>(PADPORT_MID_DTOR, PORT0, 0u), PORT0);
  EXPECT_EQ(get_u32(PORT0), VT_PORT_BASE);
  EXPECT_EQ(call<u32>(PADPORT_BASE_DTOR, 0u, 1u), 0u);
}

}  // namespace pad_device_test
