// The controller's main runner: calls, returns and go-tos over the state stack, pass-through
// states, the messages and handler calls of entering and leaving, and the stack and flag bytes.
#include "guest/large_object/large_object.h"
#include "tests/guest/state_handlers/runner_fixture.h"

namespace sh_test {
namespace controller_runner_test {

constexpr u32 RESET = 0x12ea90, INIT = 0x12eb00, START = 0x12eb80, UPDATE = 0x12ebc0;
constexpr u32 TRANSITIONS_FN = 0x12ebd0, ENTER = 0x12ee60, EXIT = 0x12efd0, PUSH = 0x12f0c0;
constexpr u32 POP = 0x12f0f0, FLAG_SET = 0x12f120, FLAG_CLEAR = 0x12f150, FLAG_TEST = 0x12f180;
constexpr u32 RUNNER = 0x5d0000, CONTROLLER = 0x5d1000, SUBS = 0x5d1100, FACTORY = 0x01f40000;
constexpr u32 CONDITIONS = 0x5d2000;

class ControllerRunner : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    o = large_object(0);
    put_u32(o.o + LOBJ_CONTROLLER, CONTROLLER);
    put_u32(CONTROLLER + BCTL_OWNER, o.o);
    put_u32(CONTROLLER + BCTL_SUB_RUNNERS, SUBS);
    put_u32(RUNNER + RUNNER_VTABLE, VT_CONTROLLER_RUNNER);
    put_u32(RUNNER + RUNNER_CONDITIONS, CONDITIONS);
    condition_array(CONDITIONS);
    put_u32(RUNNER + RUNNER_OWNER, o.o);
    put_string(CRUN_FMT_ENTER, "in %s");
    put_string(CRUN_FMT_LEAVE, "out %s");
    stub(FACTORY, 0x5e9000);
    stub_with(op(32), [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      EXPECT_EQ(get_u32(m + OMSG_VTABLE), CRUN_MSG_VTABLE);
      EXPECT_EQ(get_u32(m + OMSG_CODE), 1u | 32u << 16);
      EXPECT_EQ(get_u32(m + 20), o.o);  // the owner is the target
      texts.push_back(get_string(get_u32(m + 12)));
    });
  }
  // The machine built and its first state entered, as the controller's first frame leaves it.
  void start(const std::vector<StateDesc>& states) {
    define(states);
    call<void>(INIT, RUNNER, DEF, FACTORY);
    call<void>(ENTER, RUNNER);
    log.clear();
    texts.clear();
  }
  // One frame of the machine: transitions, then entering the pending state.
  void frame() {
    EXPECT_EQ(call<s32>(TRANSITIONS_FN, RUNNER), -1);
    call<void>(ENTER, RUNNER);
  }
  u32 depth() { return get_u32(RUNNER + CRUN_DEPTH); }
  u32 top() { return get_u32(RUNNER + CRUN_STACK + 4 * (depth() - 1)); }
  u32 current() { return get_u32(RUNNER + RUNNER_CURRENT); }
  // The owner's event queue holds one event (id 5) of the kind an entered state fires.
  void queue_entered_event() {
    put_u32(o.o + guest::LO_EVENT_COUNT, 1);
    put_u16(o.o + guest::LO_EVENTS, u16(2 | 5u << guest::LO_EVENT_ID_SHIFT));
  }
  u32 queued() { return get_u32(o.o + guest::LO_EVENT_COUNT); }
  Obj o;
  std::vector<std::string> texts;
};

TEST_F(ControllerRunner, InitMakesTheFlagBytesAndStartsWithTheFirstStateOnTheStack) {
  start({{1, {}}, {2, {}}, {3, {}}});
  EXPECT_EQ(current(), state(0));
  EXPECT_EQ(get_u32(RUNNER + RUNNER_PENDING), 0u);
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(top(), state(0));
  const u32 flags = get_u32(RUNNER + CRUN_FLAGS);
  ASSERT_NE(flags, 0u);
  EXPECT_EQ(get_u32(get_u32(RUNNER + RUNNER_ENTRIES) + 8), 0x5e9000u);  // the callback's objects
  call<void>(RESET, RUNNER);
  EXPECT_EQ(depth(), 0u);
  EXPECT_EQ(get_u32(RUNNER + CRUN_FLAGS), 0u);
  EXPECT_EQ(current(), 0u);
  EXPECT_EQ(get_u32(RUNNER + RUNNER_DEF), 0u);
}

TEST_F(ControllerRunner, ACallAndItsReturnComeBackToTheCaller) {
  start({{1, {{1, 1}}}, {2, {{TRANS_RETURN, 0}}}});
  hold(0);
  queue_entered_event();
  frame();
  EXPECT_EQ(current(), state(1));
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(texts, (std::vector<std::string>{"out S0", "in S1"}));
  EXPECT_EQ(last(HANDLER_FN + 16).a[2], 2u);  // the next state's kind
  EXPECT_EQ(queued(), 0u);  // the owner's entered events fired
  EXPECT_EQ(last(op(guest::LO_SLOT_FIRED)).a[1], 5u);
  holds_only({1});
  frame();
  EXPECT_EQ(current(), state(0));
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(handled(8), (std::vector<u32>{2, 1}));
  EXPECT_EQ(handled(16), (std::vector<u32>{1, 2}));
}

TEST_F(ControllerRunner, AGoToKeepsTheDepth) {
  start({{1, {{TRANS_GOTO, 1}}}, {2, {}}});
  hold(0);
  frame();
  EXPECT_EQ(current(), state(1));
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(top(), state(1));
}

TEST_F(ControllerRunner, ASkippedTransitionNeverFires) {
  start({{1, {{TRANS_SKIP, 1}, {1, 2}}}, {2, {}}, {3, {}}});
  hold(0);
  frame();
  EXPECT_EQ(current(), state(0));
  EXPECT_TRUE(texts.empty());
  hold(1);
  frame();
  EXPECT_EQ(current(), state(2));
}

TEST_F(ControllerRunner, PassThroughStatesAreFollowedAtOnce) {
  start({{1, {{TRANS_GOTO, 1}}}, {0, {{TRANS_GOTO, 2}}}, {0, {{TRANS_GOTO, 3}}}, {3, {}, 2, 2}});
  holds_only({0, 1, 2});
  frame();
  EXPECT_EQ(current(), state(3));
  EXPECT_EQ(texts, (std::vector<std::string>{"out S0", "in S3"}));
  EXPECT_EQ(get_f32(RUNNER + RUNNER_DURATION), 2.0f);
  EXPECT_EQ(get_u32(RUNNER + RUNNER_ENTRY_COUNT), 2u);  // S0 at the start, then S3
}

TEST_F(ControllerRunner, APassThroughStateThatGoesNowhereStaysPending) {
  start({{1, {{TRANS_GOTO, 1}}}, {0, {{TRANS_GOTO, 2}}}, {0, {{TRANS_GOTO, 1}}}});
  holds_only({0});
  EXPECT_EQ(call<s32>(TRANSITIONS_FN, RUNNER), -1);
  EXPECT_EQ(get_u32(RUNNER + RUNNER_PENDING), state(1));  // no transition of S1 holds
  holds_only({0, 1, 2});                       // S1 and S2 lead to each other
  EXPECT_EQ(call<s32>(TRANSITIONS_FN, RUNNER), -1);
  const u32 pending = get_u32(RUNNER + RUNNER_PENDING);
  EXPECT_TRUE(pending == state(1) || pending == state(2));
}

TEST_F(ControllerRunner, AReturnFromTheLastEntryLeavesWithoutANextState) {
  start({{1, {{TRANS_RETURN, 0}}}});
  hold(0);
  frame();
  EXPECT_EQ(depth(), 0u);
  EXPECT_EQ(current(), state(0));
  EXPECT_EQ(last(HANDLER_FN + 16).a[2], 0xffffffffu);
  EXPECT_EQ(count(HANDLER_FN + 8), 0u);
}

TEST_F(ControllerRunner, ANewMainStateSwitchesTheSubMachine) {
  constexpr u32 OLD_SUB = 0x5d3000, NEW_SUB = 0x5d3100, VT_SUB = 0x5d3200;
  start({{1, {{1, 1}}}, {2, {}}});
  put_u32(CONTROLLER + BCTL_RUNNER + RUNNER_DEF, DEF);  // the controller's machine is this one
  for (u32 sub : {OLD_SUB, NEW_SUB}) put_u32(sub, VT_SUB);
  put_u32(VT_SUB + 16, 0x01f50010);
  put_u32(VT_SUB + 32, 0x01f50020);
  stub(0x01f50010);
  stub(0x01f50020);
  put_u32(OLD_SUB + RUNNER_CURRENT, 0x5d3300);
  put_u32(o.o + LOBJ_SUB_RUNNER, OLD_SUB);
  put_u32(SUBS + 4, NEW_SUB);
  put_u32(o.o + LOBJ_START_STATE, 0x5d3400);
  hold(0);
  call<s32>(TRANSITIONS_FN, RUNNER);
  const std::vector<Call> starts = calls(0x01f50010);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(last(0x01f50020).a[0], OLD_SUB);  // the old sub-state is left...
  EXPECT_EQ(last(0x01f50020).a[1], 0x5d3300u);
  EXPECT_EQ(starts[0].a[0], OLD_SUB);          // ...restarted with no name...
  EXPECT_EQ(starts[0].a[1], 0u);
  EXPECT_EQ(starts[1].a[0], NEW_SUB);          // ...and the new one starts by the owner's name
  EXPECT_EQ(starts[1].a[1], 0x5d3400u);
  EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), NEW_SUB);
}

TEST_F(ControllerRunner, UpdateRunsTheHandlerAndCountsTheTime) {
  start({{4, {}}});
  put_f32(RUNNER + RUNNER_TIME, 1.0f);
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), -1);
  EXPECT_EQ(handled(12), (std::vector<u32>{4}));
  EXPECT_EQ(get_f32(RUNNER + RUNNER_TIME), 1.5f);
}

TEST_F(ControllerRunner, TheStackHoldsSixteenAndFlagBytesTakeTheLowFiveBits) {
  start({{1, {}}});
  for (u32 i = 0; i < 20; ++i) call<void>(PUSH, RUNNER, 0x100u + i);
  EXPECT_EQ(depth(), 16u);
  EXPECT_EQ(top(), 0x100u + 14);  // the first push after the start's entry is the 2nd slot
  for (u32 i = 0; i < 16; ++i) call<u32>(POP, RUNNER);
  EXPECT_EQ(depth(), 0u);
  EXPECT_EQ(call<u32>(POP, RUNNER), 0u);
  const u32 flags = get_u32(RUNNER + CRUN_FLAGS);
  call<void>(FLAG_SET, RUNNER, 0u, 33u);  // bit 1
  EXPECT_EQ(get_u8(flags), 2u);
  EXPECT_EQ(call<u32>(FLAG_TEST, RUNNER, 0u, 1u), 1u);
  EXPECT_EQ(call<u32>(FLAG_TEST, RUNNER, 0u, 0u), 0u);
  call<void>(FLAG_CLEAR, RUNNER, 0u, 1u);
  EXPECT_EQ(get_u8(flags), 0u);
}

// Flag bytes the heap had no room for: the runner keeps no flag and writes none from address 0
// up.
TEST_F(ControllerRunner, WithoutItsFlagBytesNoFlagIsKept) {
  for (u32 a = 0; a < 64; a += 4) put_u32(a, 0);
  put_u32(HEAP_ARENA_FREE, 16);  // the heap keeps its reserve: no room at all
  start({{1, {}}, {2, {}}});
  EXPECT_EQ(get_u32(RUNNER + CRUN_FLAGS), 0u);
  EXPECT_EQ(current(), state(0));
  call<void>(FLAG_SET, RUNNER, 1u, 3u);
  EXPECT_EQ(call<u32>(FLAG_TEST, RUNNER, 1u, 3u), 0u);
  for (u32 a = 0; a < 64; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
  for (u32 a = 0; a < 64; a += 4) put_u32(a, 0xffffffff);
  call<void>(FLAG_CLEAR, RUNNER, 1u, 3u);
  for (u32 a = 0; a < 64; a += 4) EXPECT_EQ(get_u32(a), 0xffffffffu) << a;
}

TEST_F(ControllerRunner, AStateWithoutHandlerIsEnteredAndLeftQuietly) {
  start({{1, {{TRANS_GOTO, 1}}}, {5, {{TRANS_GOTO, 0}}}});
  put_u32(DEF + 0x200 + 4 * 5, 0);  // kind 5 has no handler
  hold(0);
  queue_entered_event();
  frame();
  EXPECT_EQ(current(), state(1));
  EXPECT_EQ(count(HANDLER_FN + 8), 0u);
  EXPECT_EQ(queued(), 1u);  // no entered events fired
  EXPECT_EQ(texts, (std::vector<std::string>{"out S0", "in S1"}));  // entered with its message
  holds_only({1});
  texts.clear();
  call<void>(EXIT, RUNNER, state(0));
  EXPECT_TRUE(texts.empty());
}

}  // namespace controller_runner_test
}  // namespace sh_test
