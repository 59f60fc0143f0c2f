/*
 * Checks the guest's state runner by calling its functions at their guest addresses on a machine
 * planted word by word in guest memory. The fixture lays out the runner, its graph, the handlers
 * and the condition flags, and its helpers fill in the state and transition records a test needs.
 * A test then sets runner fields, calls a guest function and reads back the fields, the recorded
 * calls, the guest log or stderr. The functions share the runner's fields: start sets the pending
 * state, apply-pending enters it, update and dispatch reach its handler, and check-transitions
 * chooses the next pending one. Planted memory stays between the cases of one test, so a loop over
 * cases must clear or replant it.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "guest/script_natives/script_natives.h"
#include "guest/tables/tables.h"
#include "tests/guest/system/system_test_data.h"

namespace state_runner_test {

using namespace system_test;

// Guest addresses handed to call. RESET, INIT and START are also planted as slots of the runner's
// table, so guest code can reach them through the object as well.
constexpr u32 CONSTRUCT = 0x1aeea0, RESET = 0x1aeee0, INIT = 0x1aef00, START = 0x1aeff0;
constexpr u32 APPLY_PENDING = 0x1af0c0, DISPATCH = 0x1af170, PICK_TARGET = 0x1af1c0;
constexpr u32 UPDATE = 0x1af370, CHECK_TRANSITIONS = 0x1af3f0, GRAPH_CONSTRUCT = 0x1af6a0;
constexpr u32 CHAIN_COUNT = 0x1af6d0;
constexpr u32 HEAP_INIT = 0x1c3810, HEAP_RESET = 0x1c3960;

constexpr u32 RUNNER_TABLE = 0x394cd0, GRAPH_TABLE = 0x394d00;
// Texts that give a pseudo-state its special meaning in check-transitions. SetUp plants them at
// these addresses, and the match depends on the state's name and on its having no handler.
constexpr u32 SKIP_NAME = 0x3730f0, STOP_NAME = 0x373100;
constexpr u32 NO_OBJECT_FORMAT = 0x373090, RESOLVING_FORMAT = 0x373110;
// The word holding the random generator's state. Writing it fixes the next draw, and finding it
// unchanged shows that nothing was drawn.
constexpr u32 RANDOM_SEED = 0x399918;

// Runner fields.
constexpr u32 GRAPH = 4, CURRENT = 8, PENDING = 12, PREVIOUS = 16, TIME = 20, DURATION = 24;
// Byte offsets into a runner of 48 bytes. TIME and DURATION hold floats, ENTRIES counts how often
// the current state was entered, and OBJECTS points to an array with one word per state.
constexpr u32 ENTRIES = 28, CONDITION_CONTEXT = 32, OWNER = 36, OBJECTS = 40, FACTORY = 44;

// The planted machine.
constexpr u32 RUNNER = 0x200000, OWNER_OBJECT = 0x200100, OWNER_NAME = 0x200200;
// The graph keeps its state count at +12, the state list at +16, the handler count at +20 and the
// handler table at +24.
constexpr u32 GRAPH_AT = 0x201000, STATE_LIST = 0x201100, HANDLER_LIST = 0x201200;
// The strides bound what a test may plant. States 0 to 15 fit before TRANSITIONS, and although 64
// transition records would fit before TARGETS, only transitions 0 to 15 have room for their
// targets before LISTS.
constexpr u32 STATES = 0x202000;       // StateRecord i at STATES + 0x100 * i
constexpr u32 TRANSITIONS = 0x203000;  // StateTransition k at TRANSITIONS + 0x40 * k
constexpr u32 TARGETS = 0x204000;      // the targets of transition k at TARGETS + 0x100 * k
// A stride of 0x40 leaves room for 16 transition addresses per state; a longer list would run into
// that of the next state.
constexpr u32 LISTS = 0x205000;        // the transition list of state i at LISTS + 0x40 * i
constexpr u32 NAMES = 0x206000;        // the name of state i at NAMES + 0x20 * i
constexpr u32 HANDLERS = 0x207000;     // handler h at HANDLERS + 0x10 * h
constexpr u32 HANDLER_TABLE = 0x207800, FACTORS = 0x208000, EVENT = 0x208100;
constexpr u32 CONTEXT = 0x20a000;
// Stand-ins.
constexpr u32 ENTER = 0x620000, HANDLER_UPDATE = 0x620010, HANDLER_EVENT = 0x620020;
// Addresses where the tests hook host functions in place of guest code. The recorded ones add a
// line such as "enter(207010,200000)" to calls, with the arguments in hex.
constexpr u32 NOTICE = 0x620030, FACTORY_FN = 0x620040;

u32 state(u32 i) { return STATES + 0x100 * i; }
u32 transition(u32 k) { return TRANSITIONS + 0x40 * k; }

// One entry of a transition's target array, 12 bytes in the guest: record at +0, weight at +4,
// flags at +8. Flag bit 0 scales the weight by factor A; bit 1 scales it by factor B when bit 0 is
// clear.
struct Target {
  u32 record;
  f32 weight;
  u32 flags;
};

// The seed of the second generator that makes its next value exactly `r` (r x 2^31 an integer).
u32 seed_for(f32 r) {
  // Multiplier and increment of the generator, whose step is next = a * seed + b modulo 2^32. The
  // multiplier must be odd, or it would have no inverse to step back with.
  const u32 a = 0x19fb4787, b = 0x37ed14ff;
  u32 inverse = a;
  // Newton's method for the inverse of a modulo 2^32. The square of an odd number is 1 modulo 8,
  // so a itself is right in its low 3 bits, and each round doubles that: 6, 12, 24, 48. The fourth
  // round covers the 32 bits already; the fifth changes nothing.
  for (int i = 0; i < 5; ++i) inverse *= 2 - a * inverse;
  // Undoes one step: for r = 0.25 the next state must be 0x20000000, so the seed is (0x20000000 -
  // b) * inverse. The unsigned subtraction may wrap, which is right modulo 2^32. The product is
  // formed in double so that no bit of r is lost.
  return (u32(double(r) * 2147483648.0) - b) * inverse;
}

// Gives each test a runner whose graph, owner and condition context are already set, so START can
// be called without INIT. The graph has no states until add_state plants some.
class StateRunner : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    // Position in the list is the slot number: reset, init and start follow two words of 0, and
    // slot 8 is the notice that check-transitions sends when it takes a transition.
    put_vtable(RUNNER_TABLE, {0, 0, RESET, INIT, START, 0, 0, 0, NOTICE});
    put_string(SKIP_NAME, "skip");
    put_string(STOP_NAME, "stop");
    put_string(NO_OBJECT_FORMAT, "no object for %s of %s\n");
    put_string(RESOLVING_FORMAT, "resolving %s of %s\n");
    put_string(OWNER_NAME, "walker");
    put_u32(OWNER_OBJECT + 12, OWNER_NAME);
    put_u32(RUNNER, RUNNER_TABLE);
    put_u32(RUNNER + GRAPH, GRAPH_AT);
    put_u32(RUNNER + OWNER, OWNER_OBJECT);
    put_u32(RUNNER + CONDITION_CONTEXT, CONTEXT);
    put_u32(GRAPH_AT + 16, STATE_LIST);
    put_u32(GRAPH_AT + 24, HANDLER_TABLE);
    put_u32(GRAPH_AT + 20, 4);  // four entries
    // A state with handler index 0 therefore has no handler, which makes it a pseudo-state:
    // check-transitions resolves it further through its own transitions.
    put_u32(HANDLER_TABLE, 0);  // index 0: pseudo-states
    for (u32 h = 1; h < 4; ++h) {
      put_u32(HANDLER_TABLE + 4 * h, HANDLERS + 0x10 * h);
      put_u32(HANDLERS + 0x10 * h, 0x207f00);
    }
    put_vtable(0x207f00, {0, 0, ENTER, HANDLER_UPDATE, HANDLER_EVENT});
    record(ENTER, "enter", 2);
    record(NOTICE, "notice", 2);
    // Reads the runner's time at the moment of the call, so the recorded text shows whether the
    // step was added before or after the handler ran.
    on_call(HANDLER_UPDATE, [this](GuestContext& c) {
      calls.push_back("update time " + std::to_string(get_f32(reg_u32(c, R_A1) + TIME)));
    });
    // Transition conditions are one-leaf trees over the runner's condition context, a byte
    // array of 64 flags; the evaluator's cases by node kind are game data.
    put_words(guest::COND_HANDLERS, {0x1aeb30, 0x1aeb40, 0x1aeb50, 0x1aeb10, 0x1aeb20, 0x1aeb00,
                                     0x1aeb60, 0x1aeb70});
    // The context starts with its count of flags; the flag bytes themselves begin at +8, where
    // add_transition writes them.
    put_u32(CONTEXT, 64);
    put_u32(guest::TABLE21_SELECTED, 0);  // no selected record of table 21
  }

 public:
  // State i named `name`, with its handler index and transitions.
  void add_state(u32 i, const std::string& name, u32 handler, std::initializer_list<u32> transitions = {},
                 f32 min = 0.0f, f32 max = 0.0f) {
    // Takes the address from the index, so a state can be named as a target or expected value
    // through state(i) before it is planted, or without being planted at all.
    const u32 s = state(i);
    put_string(NAMES + 0x20 * i, name);
    put_u32(s + 0, NAMES + 0x20 * i);
    put_u32(s + 4, i);
    put_u32(s + 8, handler);
    // Range of the duration drawn on entry. With the defaults of 0 the duration is 0 whatever the
    // random value.
    put_f32(s + 16, min);
    put_f32(s + 20, max);
    put_u32(s + 28, u32(transitions.size()));
    put_u32(s + 32, LISTS + 0x40 * i);
    u32 n = 0;
    // Stores addresses only, so the transitions may be planted afterwards. Their order in the list
    // is the order in which check-transitions tries them.
    for (u32 k : transitions) put_u32(LISTS + 0x40 * i + 4 * n++, transition(k));
    put_u32(STATE_LIST + 4 * i, s);
    // The count only grows: planting state 2 makes it 3, and planting state 0 again leaves it 3. A
    // test that wants fewer states in a later case has to zero the word first.
    put_u32(GRAPH_AT + 12, std::max(get_u32(GRAPH_AT + 12), i + 1));
  }

  // Transition k: its condition and targets.
  void add_transition(u32 k, bool holds, std::initializer_list<Target> targets) {
    // Each transition owns its target array and its flag, both found from k, so planting k again
    // replaces the old condition and targets.
    const u32 t = transition(k);
    put_u32(t + 8, u32(targets.size()));
    put_u32(t + 12, TARGETS + 0x100 * k);
    put_u32(t + 24, 0);
    // The flag's index sits above the low 7 bits of the node: k = 3 gives 0x180. The low bits stay
    // 0, which selects the node kind that tests one flag.
    put_u16(t + 28, u16(k << 7));  // node 0: the leaf of flag k
    put_u8(CONTEXT + 8 + k, holds ? 1 : 0);
    u32 n = 0;
    for (const Target& g : targets) {
      const u32 at = TARGETS + 0x100 * k + 12 * n++;
      put_u32(at, g.record);
      put_f32(at + 4, g.weight);
      put_u32(at + 8, g.flags);
    }
  }

  // Must come right before the call that draws, since a draw in between would use up the planted
  // value.
  void next_random(f32 r) { put_u32(RANDOM_SEED, seed_for(r)); }
};

// The tests with a planted random value rest on seed_for, so it is checked here against the
// guest's own generator. The values are exact binary fractions, which allows comparison without a
// tolerance.
TEST_F(StateRunner, TheTestSeedGivesTheWantedRandomValue) {
  for (f32 r : {0.0f, 0.25f, 0.5f, 0.75f}) {
    next_random(r);
    EXPECT_EQ(call<f32>(0x1b1690), r);
  }
}

TEST_F(StateRunner, ConstructRunsTheResetSlotAndGraphConstructClearsItsFields) {
  // Fills the whole object, table word included, so a field that reads 0 afterwards was cleared by
  // the call and one that still reads the pattern was left alone.
  for (u32 a = RUNNER; a < RUNNER + 48; a += 4) put_u32(a, 0xdeadbeef);
  EXPECT_EQ(call<u32>(CONSTRUCT, RUNNER), RUNNER);
  EXPECT_EQ(get_u32(RUNNER), RUNNER_TABLE);
  for (u32 field : {GRAPH, CURRENT, PENDING, PREVIOUS}) EXPECT_EQ(get_u32(RUNNER + field), 0u) << field;
  EXPECT_EQ(get_u32(RUNNER + TIME), 0xdeadbeefu);  // reset leaves the rest

  for (u32 a = GRAPH_AT; a < GRAPH_AT + 44; a += 4) put_u32(a, 0xdeadbeef);
  EXPECT_EQ(call<u32>(GRAPH_CONSTRUCT, GRAPH_AT), GRAPH_AT);
  EXPECT_EQ(get_u32(GRAPH_AT), GRAPH_TABLE);
  EXPECT_EQ(get_u32(GRAPH_AT + 36), 0u);
  // The guest is little-endian, so clearing the byte at +40 changes the low two hex digits and
  // leaves the other three bytes of the word.
  EXPECT_EQ(get_u32(GRAPH_AT + 40), 0xdeadbe00u);  // only the byte +40
  EXPECT_EQ(get_u32(GRAPH_AT + 12), 0xdeadbeefu);
}

TEST_F(StateRunner, InitMakesOneObjectPerStateLogsAMissingOneAndStartsTheFirstState) {
  // Init allocates the per-state array from the guest heap, so the heap has to be set up first.
  call<u32>(HEAP_INIT);
  call<u32>(HEAP_RESET);
  add_state(0, "idle", 1);
  add_state(1, "walk", 2);
  add_state(2, "run", 3);
  std::vector<u32> asked;
  on_call(FACTORY_FN, [&](GuestContext& c) {
    const u32 record = reg_u32(c, R_A0);
    asked.push_back(record);
    // A result of 0 for state 1 stands for an object that could not be made. The others get an
    // address derived from their record, so the array shows which record each object was made for.
    reg_set_u32(c, R_V0, record == state(1) ? 0 : record + 0x10000);
  });
  // A value that is no state, so finding state 0 in the field later proves that init replaced it.
  put_u32(RUNNER + CURRENT, 0x1234);
  call<u32>(INIT, RUNNER, GRAPH_AT, FACTORY_FN);

  EXPECT_EQ(asked, (std::vector<u32>{state(0), state(1), state(2)}));
  EXPECT_EQ(get_u32(RUNNER + GRAPH), GRAPH_AT);
  EXPECT_EQ(get_u32(RUNNER + FACTORY), FACTORY_FN);
  const u32 objects = get_u32(RUNNER + OBJECTS);
  ASSERT_NE(objects, 0u);
  EXPECT_EQ(get_u32(objects), state(0) + 0x10000);
  EXPECT_EQ(get_u32(objects + 4), 0u);
  EXPECT_EQ(get_u32(objects + 8), state(2) + 0x10000);
  bool logged = false;
  // Searches the log instead of expecting a fixed line, as other calls may have logged too.
  for (u32 line = 0; line < 200; ++line) logged |= log_line(line) == "no object for walk of walker";
  EXPECT_TRUE(logged);
  EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0));
  EXPECT_EQ(get_u32(RUNNER + PENDING), state(0));
  // Init leaves state 0 both current and pending. Entering it is left to apply-pending, so no
  // handler has run yet.
  EXPECT_TRUE(calls.empty());  // started, not entered
}

TEST_F(StateRunner, InitWithoutRoomForThePerStateArrayMakesNoObjects) {
  add_state(0, "idle", 1);
  put_u8(0x399a80, 1);  // the heap's bottom is locked: every allocation is refused
  int made = 0;
  on_call(FACTORY_FN, [&](GuestContext& c) {
    ++made;
    reg_set_u32(c, R_V0, 0x5000);
  });
  // A marker at address 0. If init took the refused array's address 0 as a real one, clearing or
  // filling the array would overwrite it.
  put_u32(0, 0x77);
  call<u32>(INIT, RUNNER, GRAPH_AT, FACTORY_FN);
  EXPECT_EQ(get_u32(RUNNER + OBJECTS), 0u);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(get_u32(0), 0x77u);  // nothing written from address 0 on
  // The refused array does not stop init: the first state is still started.
  EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0));
}

TEST_F(StateRunner, StartSelectsTheNamedStateOrTheFirst) {
  add_state(0, "idle", 1);
  add_state(1, "walk", 2);
  add_state(2, "walk", 3);
  put_string(0x209000, "walk");
  put_string(0x209010, "Walk");
  put_string(0x209020, "swim");
  // The two states named "walk" show that the first match wins. "Walk" differs in case and "swim"
  // is unknown, so both fall back to the first state, as does a name of 0.
  const std::pair<u32, u32> cases[] = {{0x209000, state(1)}, {0x209010, state(0)}, {0x209020, state(0)},
                                       {0, state(0)}};
  for (auto [name, expected] : cases) {
    // Values other than 0, planted again for each case, so the checks below show that start itself
    // resets the time, duration and entry count.
    put_f32(RUNNER + TIME, 5.0f);
    put_f32(RUNNER + DURATION, 6.0f);
    put_u32(RUNNER + ENTRIES, 7);
    call<u32>(START, RUNNER, name);
    EXPECT_EQ(get_u32(RUNNER + CURRENT), expected) << std::hex << name;
    EXPECT_EQ(get_u32(RUNNER + PENDING), expected);
    EXPECT_EQ(get_f32(RUNNER + TIME), 0.0f);
    EXPECT_EQ(get_f32(RUNNER + DURATION), 0.0f);
    EXPECT_EQ(get_u32(RUNNER + ENTRIES), 0u);
  }
  EXPECT_TRUE(calls.empty());
}

// A graph of no states (no count, no list) starts none, and a runner without a current state
// takes no event; a graph that was given no handler list has a handler for none of its states.
TEST_F(StateRunner, AGraphOfNoStatesOrNoHandlersStartsAndRunsNothing) {
  put_u32(GRAPH_AT + 16, 0);
  for (u32 name : {0u, 0x209000u}) {
    put_string(0x209000, "walk");
    // Leftovers of an earlier run; start has to clear both fields instead of leaving the runner on
    // a state outside its graph.
    put_u32(RUNNER + CURRENT, 0x1234), put_u32(RUNNER + PENDING, 0x1234);
    testing::internal::CaptureStderr();
    call<u32>(START, RUNNER, name);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(RUNNER + CURRENT), 0u) << std::hex << name;
    EXPECT_EQ(get_u32(RUNNER + PENDING), 0u);
    EXPECT_NE(err.find("[system] runner 00200000: its graph 00201000 has no states"),
              std::string::npos)
        << err;
  }
  EXPECT_EQ(call<u32>(DISPATCH, RUNNER, EVENT), 0u);
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), 0);
  EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 0);

  put_u32(GRAPH_AT + 16, STATE_LIST);
  add_state(0, "idle", 1);
  // Removes the table while the count at +20 still says 4, so the index of state 0 is in range and
  // the missing table alone has to stop the lookup.
  put_u32(GRAPH_AT + 24, 0);
  call<u32>(START, RUNNER, 0u);
  EXPECT_EQ(get_u32(RUNNER + PENDING), state(0));
  call<u32>(APPLY_PENDING, RUNNER);
  EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0));
  EXPECT_EQ(get_u32(RUNNER + ENTRIES), 0u) << "not entered";
  EXPECT_EQ(call<u32>(DISPATCH, RUNNER, EVENT), 0u);
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(StateRunner, ApplyPendingEntersOnceAndDrawsTheDuration) {
  add_state(0, "idle", 1, {}, 2.0f, 6.0f);
  call<u32>(START, RUNNER, 0u);
  // Duration is min + r * (max - min): 2 + 0.25 * (6 - 2) = 3.
  next_random(0.25f);
  call<u32>(APPLY_PENDING, RUNNER);
  EXPECT_EQ(calls, (std::vector<std::string>{"enter(207010,200000)"}));
  EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0));
  EXPECT_EQ(get_u32(RUNNER + PENDING), 0u);
  EXPECT_EQ(get_f32(RUNNER + TIME), 0.0f);
  EXPECT_EQ(get_f32(RUNNER + DURATION), 3.0f);
  EXPECT_EQ(get_u32(RUNNER + ENTRIES), 1u);

  // With nothing pending the second call must neither enter the state again nor draw a number, so
  // the seed stays as it is here.
  const u32 seed = get_u32(RANDOM_SEED);
  call<u32>(APPLY_PENDING, RUNNER);  // nothing pending
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(get_u32(RANDOM_SEED), seed);
}

TEST_F(StateRunner, ApplyPendingOfAStateWithoutHandlerOnlyMakesItCurrent) {
  add_state(0, "idle", 1);
  add_state(1, "bare", 5);  // handler table entry 5 is 0
  // Raises the count to 6 so that index 5 is inside the table and its word is read. An index
  // outside the table is a different case with its own test.
  put_u32(GRAPH_AT + 20, 6);
  put_u32(HANDLER_TABLE + 16, 0);
  put_u32(HANDLER_TABLE + 20, 0);
  put_u32(RUNNER + PENDING, state(1));
  put_f32(RUNNER + TIME, 4.0f);
  put_u32(RUNNER + ENTRIES, 3);
  call<u32>(APPLY_PENDING, RUNNER);
  EXPECT_EQ(get_u32(RUNNER + CURRENT), state(1));
  EXPECT_EQ(get_u32(RUNNER + PENDING), 0u);
  // Entry is what resets the time and raises the entry count, and a state without a handler is not
  // entered, so both keep their planted values.
  EXPECT_EQ(get_f32(RUNNER + TIME), 4.0f);
  EXPECT_EQ(get_u32(RUNNER + ENTRIES), 3u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(StateRunner, UpdateRunsTheHandlerBeforeAddingTheStep) {
  add_state(0, "idle", 1);
  add_state(1, "bare", 0);
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), 0);  // no current state
  put_u32(RUNNER + CURRENT, state(1));
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), 0);  // no handler
  put_u32(RUNNER + CURRENT, state(0));
  put_f32(RUNNER + TIME, 1.0f);
  // The result tells the cases apart: -1 when the current state's handler ran, 0 when there was no
  // state or no handler.
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), -1);
  EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.25f), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"update time 1.000000", "update time 1.500000"}));
  // 1.0 + 0.5 + 0.25. The calls saw 1.0 and 1.5, the times before their own step was added.
  EXPECT_EQ(get_f32(RUNNER + TIME), 1.75f);
}

TEST_F(StateRunner, DispatchHandsTheEventToTheCurrentHandler) {
  add_state(0, "idle", 2);
  add_state(1, "bare", 0);
  // Dispatch reads the word at +8 of the event and passes it as the third argument, with the event
  // itself as the fourth.
  put_u32(EVENT + 8, 0x44);
  on_call(HANDLER_EVENT, [&](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A0), HANDLERS + 0x20);
    EXPECT_EQ(reg_u32(c, R_A1), RUNNER);
    EXPECT_EQ(reg_u32(c, R_A2), 0x44u);
    EXPECT_EQ(reg_u32(c, R_A3), EVENT);
    reg_set_u32(c, R_V0, 77);
  });
  put_u32(RUNNER + CURRENT, state(0));
  // The handler's own result comes back unchanged; without a handler the result is 0.
  EXPECT_EQ(call<u32>(DISPATCH, RUNNER, EVENT), 77u);
  put_u32(RUNNER + CURRENT, state(1));
  EXPECT_EQ(call<u32>(DISPATCH, RUNNER, EVENT), 0u);
}

// The threshold is r times the sum of the scaled weights, and the first target whose running sum
// exceeds it is chosen. For weights 1, 1, 2 and r = 0.49 the threshold is 1.96, and the sums 1, 2
// stop at b. At r = 0.5 it is 2, which the sum 2 does not exceed, so c is taken.
TEST_F(StateRunner, PickTargetChoosesByScaledWeight) {
  struct Case {
    const char* what;
    std::vector<Target> targets;
    f32 r;
    bool factors;  // a selected record with A = 0, B = 10
    u32 expected;
  };
  // With weights all 0 no sum exceeds the threshold of 0, and the first target is the fallback.
  // With flags 3, A = 0 turns the first weight into 0, so b is taken even at r = 0. With flags 2
  // the weights are 1 and 10, and r = 0.5 gives 5.5, which is passed at b.
  const u32 a = state(0), b = state(1), c = state(2);
  const Case cases[] = {
      {"middle of three", {{a, 1.0f, 0}, {b, 1.0f, 0}, {c, 2.0f, 0}}, 0.49f, false, b},
      {"strictly above the threshold", {{a, 1.0f, 0}, {b, 1.0f, 0}, {c, 2.0f, 0}}, 0.5f, false, c},
      {"first at r 0", {{a, 1.0f, 0}, {b, 1.0f, 0}}, 0.0f, false, a},
      {"all weights 0", {{a, 0.0f, 0}, {b, 0.0f, 0}}, 0.75f, false, a},
      {"flags 3 scale by A only", {{a, 1.0f, 3}, {b, 1.0f, 0}}, 0.0f, true, b},
      {"flags 2 scale by B", {{a, 1.0f, 0}, {b, 1.0f, 2}}, 0.0f, true, a},
      {"flags 2 scale by B, later", {{a, 1.0f, 0}, {b, 1.0f, 2}}, 0.5f, true, b},
      {"no selected record: factors 1", {{a, 1.0f, 1}, {b, 1.0f, 2}}, 0.5f, false, b},
  };
  // The selected record holds factor A at +16 and factor B at +20.
  put_f32(FACTORS + 16, 0.0f);
  put_f32(FACTORS + 20, 10.0f);
  for (const Case& k : cases) {
    put_u32(guest::TABLE21_SELECTED, k.factors ? FACTORS : 0);
    const u32 t = transition(0);
    put_u32(t + 8, u32(k.targets.size()));
    put_u32(t + 12, TARGETS);
    for (size_t i = 0; i < k.targets.size(); ++i) {
      put_u32(TARGETS + 12 * u32(i), k.targets[i].record);
      put_f32(TARGETS + 12 * u32(i) + 4, k.targets[i].weight);
      put_u32(TARGETS + 12 * u32(i) + 8, k.targets[i].flags);
    }
    next_random(k.r);
    EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, t), k.expected) << k.what;
  }
}

TEST_F(StateRunner, PickTargetOfOneOrNoTargetsDrawsNoRandomNumber) {
  put_u32(RANDOM_SEED, 1234);
  EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, 0u), 0u);
  add_transition(0, true, {});
  EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, transition(0)), 0u);
  // The count is signed: -3 must mean no targets, not a huge number of them.
  put_u32(transition(0) + 8, u32(-3));
  EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, transition(0)), 0u);
  // A single target is taken whatever its weight, even 0, and without a draw. State 4 is not
  // planted, as the pick returns the address without needing the record.
  add_transition(0, true, {{state(4), 0.0f, 0}});
  EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, transition(0)), state(4));
  EXPECT_EQ(get_u32(RANDOM_SEED), 1234u);
  EXPECT_TRUE(calls.empty());  // nor calls anything
}

// Current state 0 with the outer transitions 0.. of each case; states 1.. as the case plants.
TEST_F(StateRunner, CheckTransitionsTakesTheFirstTransitionThatResolvesToAState) {
  struct Case {
    const char* what;
    // The helpers are reached through a reference of the base type, which gives no access to
    // protected members; that is why add_state and add_transition are public.
    void (*plant)(StateRunner&);
    s32 result;
    u32 pending;  // and the notice's target
  };
  // A result of 1 means a transition was taken and -1 that none was. A state with handler index 0
  // is resolved instead of taken: "stop" ends the search, "skip" moves on to the next transition,
  // and any other name is followed through its own transitions.
  const Case cases[] = {
      {"no transitions", [](StateRunner& t) { t.add_state(0, "idle", 1); }, -1, 0},
      {"none holds",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "walk", 2);
         t.add_transition(0, false, {{state(1), 1.0f, 0}});
         t.add_transition(1, false, {{state(1), 1.0f, 0}});
       },
       -1, 0},
      {"second holds",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "walk", 2);
         t.add_state(2, "run", 3);
         t.add_transition(0, false, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
       },
       1, state(2)},
      {"stop ends the evaluation",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "stop", 0);
         t.add_state(2, "run", 3);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
       },
       -1, 0},
      {"skip goes on to the next transition",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "skip", 0);
         t.add_state(2, "run", 3);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
       },
       1, state(2)},
      {"a real state named skip is taken",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "skip", 2);
         t.add_state(2, "run", 3);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
       },
       1, state(1)},
      {"a pseudo-state passes over an inner skip that is not its last",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0});
         t.add_state(1, "choose", 0, {1, 2});
         t.add_state(2, "skip", 0);
         t.add_state(3, "run", 3);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
         t.add_transition(2, true, {{state(3), 1.0f, 0}});
       },
       1, state(3)},
      {"an inner skip of the last transition skips the outer one",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 3});
         t.add_state(1, "choose", 0, {1, 2});
         t.add_state(2, "skip", 0);
         t.add_state(3, "run", 3);
         t.add_state(4, "walk", 2);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, false, {{state(3), 1.0f, 0}});
         t.add_transition(2, true, {{state(2), 1.0f, 0}});
         t.add_transition(3, true, {{state(4), 1.0f, 0}});
       },
       1, state(4)},
      {"a chain of pseudo-states",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0});
         t.add_state(1, "first", 0, {1});
         t.add_state(2, "second", 0, {2});
         t.add_state(3, "run", 3);
         t.add_transition(0, true, {{state(1), 1.0f, 0}});
         t.add_transition(1, true, {{state(2), 1.0f, 0}});
         t.add_transition(2, true, {{state(3), 1.0f, 0}});
       },
       1, state(3)},
      {"a holding transition without targets is taken with 0",
       [](StateRunner& t) {
         t.add_state(0, "idle", 1, {0, 1});
         t.add_state(1, "run", 3);
         t.add_transition(0, true, {});
         t.add_transition(1, true, {{state(1), 1.0f, 0}});
       },
       1, 0},
  };
  for (const Case& k : cases) {
    // Clears the eight state records and the count, because a case may plant fewer states than the
    // one before. Transitions are not cleared; each case plants those it lists.
    for (u32 a = STATES; a < STATES + 0x800; a += 4) put_u32(a, 0);
    put_u32(GRAPH_AT + 12, 0);
    calls.clear();
    k.plant(*this);
    put_u32(RUNNER + CURRENT, state(0));
    // Markers that are no states, so the checks can tell a field left alone from one that was
    // written.
    put_u32(RUNNER + PENDING, 0x5555);
    put_u32(RUNNER + PREVIOUS, 0x6666);
    EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), k.result) << k.what;
    // Taking a transition leaves the current state in place. The new one becomes current later, in
    // apply-pending.
    EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0)) << k.what;
    if (k.result == 1) {
      char notice[64];
      std::snprintf(notice, sizeof notice, "notice(200000,%x)", k.pending);
      EXPECT_EQ(calls, (std::vector<std::string>{notice})) << k.what;
      EXPECT_EQ(get_u32(RUNNER + PENDING), k.pending) << k.what;
      EXPECT_EQ(get_u32(RUNNER + PREVIOUS), state(0)) << k.what;
    } else {
      EXPECT_TRUE(calls.empty()) << k.what;
      EXPECT_EQ(get_u32(RUNNER + PENDING), 0x5555u) << k.what;
      EXPECT_EQ(get_u32(RUNNER + PREVIOUS), 0x6666u) << k.what;
    }
  }
  put_u32(RUNNER + CURRENT, 0);
  EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 0);
}

// The guest would resolve these for ever; each is given up with one log line per pass from the
// ninth on, and the next transition is looked at.
TEST_F(StateRunner, CheckTransitionsGivesUpAPseudoStateThatCannotBeResolved) {
  struct Case {
    const char* what;
    bool cycle;
    size_t lines;
  };
  // In the cycle, states 1 and 2 lead to each other. At one line per pass from the ninth on, 55
  // lines are passes 9 to 63. Without a holding inner transition a single line is logged.
  const Case cases[] = {{"no inner transition holds", false, 1}, {"two pseudo-states in a cycle", true, 55}};
  for (const Case& k : cases) {
    // The lines are counted below, so those of the earlier case must be gone.
    call<u32>(0x1b9510);  // log_clear
    calls.clear();
    add_state(0, "idle", 1, {0, 3});
    add_state(1, "choose", 0, {1});
    add_state(2, "again", 0, {2});
    add_state(3, "run", 3);
    add_state(4, "walk", 2);
    add_transition(0, true, {{state(1), 1.0f, 0}});
    add_transition(1, k.cycle, {{state(2), 1.0f, 0}});
    add_transition(2, true, {{state(1), 1.0f, 0}});
    add_transition(3, true, {{state(4), 1.0f, 0}});
    put_u32(RUNNER + CURRENT, state(0));
    // The log line names the pending state, here "run", and not the pseudo-state being resolved.
    // State 3 is planted for that name alone; no transition leads to it.
    put_u32(RUNNER + PENDING, state(3));
    EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 1) << k.what;
    // Transition 0 is given up and the outer search goes on to transition 3, which leads to state
    // 4.
    EXPECT_EQ(get_u32(RUNNER + PENDING), state(4)) << k.what;
    size_t lines = 0;
    for (u32 line = 0; line < 200; ++line) {
      const std::string text = log_line(line);
      if (text.empty()) continue;
      EXPECT_EQ(text, "resolving run of walker") << k.what;
      ++lines;
    }
    EXPECT_EQ(lines, k.lines) << k.what;
  }
}

// Pending is 0 in the owner's own order (start, enter, check): the line names no state. A chain
// that passes the ninth step says it in the same way.
TEST_F(StateRunner, AResolutionLineOfNothingPendingNamesNoState) {
  struct Case {
    const char* what;
    bool cycle;
    size_t lines;
  };
  const Case cases[] = {{"no inner transition holds", false, 1},
                        {"two pseudo-states in a cycle", true, 55}};
  for (const Case& k : cases) {
    call<u32>(0x1b9510);  // log_clear
    add_state(0, "idle", 1, {0, 3});
    add_state(1, "choose", 0, {1});
    add_state(2, "again", 0, {2});
    add_state(3, "walk", 2);
    add_transition(0, true, {{state(1), 1.0f, 0}});
    add_transition(1, k.cycle, {{state(2), 1.0f, 0}});
    add_transition(2, true, {{state(1), 1.0f, 0}});
    add_transition(3, true, {{state(3), 1.0f, 0}});
    call<u32>(START, RUNNER, 0u);
    // Entering state 0 clears the pending word, so the log line has no state to name and prints
    // "(null)" in its place.
    call<u32>(APPLY_PENDING, RUNNER);
    ASSERT_EQ(get_u32(RUNNER + PENDING), 0u) << k.what;
    EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 1) << k.what;
    EXPECT_EQ(get_u32(RUNNER + PENDING), state(3)) << k.what;
    size_t lines = 0;
    for (u32 line = 0; line < 200; ++line) {
      const std::string text = log_line(line);
      if (text.empty()) continue;
      EXPECT_EQ(text, "resolving (null) of walker") << k.what;
      ++lines;
    }
    EXPECT_EQ(lines, k.lines) << k.what;
  }
}

// A handler index at the table's count or past it, or below 0, names no handler: the state is
// one without a handler (the words there are planted as handlers the fault would run).
TEST_F(StateRunner, AHandlerIndexPastTheTableNamesNoHandler) {
  // The byte offset is index * 4 modulo 2^32: 0x7fffffff and 0xffffffff both give 0xfffffffc,
  // which is -4. Handler 1 is planted there, so a lookup without a range check would run it and
  // leave a recorded call.
  put_u32(HANDLER_TABLE - 4, HANDLERS + 0x10);  // where 0x7fffffff and -1 land, 4 bytes wrapped
  put_u32(HANDLER_TABLE + 16, HANDLERS + 0x20);
  put_u32(HANDLER_TABLE + 20, HANDLERS + 0x30);
  put_u32(HANDLERS + 0x30, 0x207f00);
  on_call(HANDLER_EVENT, [this](GuestContext& c) {
    calls.push_back("event");
    reg_set_u32(c, R_V0, 77);
  });
  testing::internal::CaptureStderr();
  // With a table of 4 the first bad index is 4. The last value is -1 when read as signed, which a
  // comparison against the count alone would let through if it were signed.
  for (u32 index : {4u, 5u, 0x7fffffffu, 0xffffffffu}) {
    calls.clear();
    add_state(0, "odd", index, {}, 2.0f, 6.0f);
    put_u32(RUNNER + PENDING, state(0));
    put_u32(RUNNER + ENTRIES, 3);
    put_f32(RUNNER + TIME, 4.0f);
    call<u32>(APPLY_PENDING, RUNNER);
    EXPECT_EQ(call<s32>(UPDATE, RUNNER, 0.5f), 0) << index;
    EXPECT_EQ(call<u32>(DISPATCH, RUNNER, EVENT), 0u) << index;
    // The streamed text is evaluated only when the check fails, so calls.front() is not reached
    // while calls is empty.
    EXPECT_TRUE(calls.empty()) << index << ": " << calls.front();
    EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0)) << index;
    EXPECT_EQ(get_u32(RUNNER + ENTRIES), 3u) << index;
    EXPECT_EQ(get_f32(RUNNER + TIME), 4.0f) << index;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[system] runner 00200000: state 00202000 names handler 5 of a table of 4: it "
                     "has none"),
            std::string::npos)
      << err;
}

// Words of 0 where the graph, a record or the owner holds an address: nothing is read, called or
// compared through them (each would read the page at address 0).
TEST_F(StateRunner, WordsOf0InTheGraphAreNothing) {
  // Several cases run init, which allocates the per-state array.
  call<u32>(HEAP_INIT);
  call<u32>(HEAP_RESET);
  struct Case {
    const char* what;
    // Runs before the current and pending fields are set below, while check runs after them. Both
    // capture the fixture, which a plain function pointer could not do.
    std::function<void()> plant;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a missing object of a runner without an owner",
       [this] {
         add_state(0, "walk", 1);
         put_u32(RUNNER + OWNER, 0);
       },
       [this] {
         on_call(FACTORY_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
         call<u32>(INIT, RUNNER, GRAPH_AT, FACTORY_FN);
         EXPECT_EQ(get_u32(get_u32(RUNNER + OBJECTS)), 0u);
         EXPECT_EQ(log_line(0), "no object for walk of (null)");
       }},
      {"a graph without its list of states, and a record of 0 in the list",
       [this] {
         add_state(0, "walk", 1);
         add_state(1, "run", 2);
         put_u32(STATE_LIST, 0);
       },
       [this] {
         // The stub refers to this local, so it is good only while this check runs. The later case
         // that calls init passes a factory of 0.
         int made = 0;
         on_call(FACTORY_FN, [&](GuestContext& c) {
           ++made;
           reg_set_u32(c, R_V0, 0x5000);
         });
         call<u32>(INIT, RUNNER, GRAPH_AT, FACTORY_FN);
         const u32 objects = get_u32(RUNNER + OBJECTS);
         EXPECT_EQ(get_u32(objects), 0u);
         EXPECT_EQ(get_u32(objects + 4), 0x5000u);
         EXPECT_EQ(made, 1);
         put_string(0x209000, "run");
         call<u32>(START, RUNNER, 0x209000u);
         // The search by name steps over the word of 0 in the list and still finds "run" behind
         // it.
         EXPECT_EQ(get_u32(RUNNER + CURRENT), state(1));
         // Drops the list but keeps the count of 2: the array is still made, with 0 in its slots,
         // and the factory is not asked again.
         put_u32(GRAPH_AT + 16, 0);
         call<u32>(INIT, RUNNER, GRAPH_AT, FACTORY_FN);
         EXPECT_EQ(get_u32(get_u32(RUNNER + OBJECTS) + 4), 0u);
         EXPECT_EQ(made, 1);
       }},
      {"a runner without a factory",
       [this] { add_state(0, "walk", 1); },
       [this] {
         call<u32>(INIT, RUNNER, GRAPH_AT, 0u);
         EXPECT_EQ(get_u32(get_u32(RUNNER + OBJECTS)), 0u);
         EXPECT_EQ(get_u32(RUNNER + CURRENT), state(0));
       }},
      {"a count of transitions without their list",
       [this] {
         add_state(0, "idle", 1, {0, 1});
         // The count still says 2, yet the missing list makes the state behave like one without
         // transitions.
         put_u32(state(0) + 32, 0);
       },
       [this] { EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), -1); }},
      {"a transition word of 0 in the list",
       [this] {
         add_state(0, "idle", 1, {0, 1});
         add_state(1, "run", 3);
         // Blanks the first list entry after add_state has written it. The search passes over it
         // and takes transition 1.
         put_u32(LISTS, 0);
         add_transition(1, true, {{state(1), 1.0f, 0}});
       },
       [this] {
         EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 1);
         EXPECT_EQ(get_u32(RUNNER + PENDING), state(1));
       }},
      {"a pseudo-state whose holding transition has no targets and is not its last",
       [this] {
         add_state(0, "idle", 1, {0});
         add_state(1, "choose", 0, {1, 2});
         add_state(2, "run", 3);
         add_transition(0, true, {{state(1), 1.0f, 0}});
         // Having no target differs from leading to "skip": the search ends here with pending 0,
         // and transition 2, which would give state 2, is not tried.
         add_transition(1, true, {});
         add_transition(2, true, {{state(2), 1.0f, 0}});
       },
       [this] {
         EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 1);
         // Taken with none, as a holding transition without targets is.
         EXPECT_EQ(get_u32(RUNNER + PENDING), 0u);
       }},
      {"a pseudo-state with a count of transitions without their list, and one of no name",
       [this] {
         add_state(0, "idle", 1, {0, 1});
         add_state(1, "choose", 0, {2});
         add_state(2, "", 0, {2});
         add_state(3, "run", 3);
         // State 1 keeps its count of 1 without a list, so it cannot be resolved and the outer
         // search moves on. State 2 has no name to compare with "skip" or "stop", so it is
         // followed through transition 2 to state 3.
         put_u32(state(1) + 32, 0);
         put_u32(state(2) + 0, 0);
         add_transition(0, true, {{state(1), 1.0f, 0}});
         add_transition(1, true, {{state(2), 1.0f, 0}});
         add_transition(2, true, {{state(3), 1.0f, 0}});
       },
       [this] {
         EXPECT_EQ(call<s32>(CHECK_TRANSITIONS, RUNNER), 1);
         EXPECT_EQ(get_u32(RUNNER + PENDING), state(3));
       }},
      {"a count of targets without their array",
       [this] { add_transition(0, true, {{state(1), 1.0f, 0}, {state(2), 1.0f, 0}}); },
       [this] {
         put_u32(transition(0) + 12, 0);
         EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, transition(0)), 0u);
         // Repeated with a count of 1, since a single target is taken without a draw and must be
         // tested for a missing array too.
         put_u32(transition(0) + 8, 1);
         EXPECT_EQ(call<u32>(PICK_TARGET, RUNNER, transition(0)), 0u);
       }},
      {"an event of 0",
       [this] { add_state(0, "idle", 2); },
       [this] { EXPECT_EQ(call<u32>(DISPATCH, RUNNER, 0u), 0u); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Puts back what the cases remove: records, state count, state list and owner. Without it a
    // later case would run on the gaps of an earlier one.
    for (u32 a = STATES; a < STATES + 0x800; a += 4) put_u32(a, 0);
    put_u32(GRAPH_AT + 12, 0);
    put_u32(GRAPH_AT + 16, STATE_LIST);
    put_u32(RUNNER + OWNER, OWNER_OBJECT);
    call<u32>(0x1b9510);  // log_clear
    calls.clear();
    k.plant();
    put_u32(RUNNER + CURRENT, state(0));
    put_u32(RUNNER + PENDING, 0);
    k.check();
    EXPECT_TRUE(calls_of("enter").empty());
  }
}

TEST_F(StateRunner, ChainCountToHeadCountsTheHandlersBeforeTheZeroWord) {
  // The words after the zero must not be counted, so the lists give 3 and 0. The entries are plain
  // numbers, as the count looks at no more than whether a word is 0.
  put_words(0x209000, {0x111, 0x222, 0x333, 0, 0x444});
  put_words(0x209100, {0, 0x555});
  const std::pair<u32, u32> cases[] = {{0x209000, 3}, {0x209100, 0}};
  for (auto [list, count] : cases) {
    call<u32>(CHAIN_COUNT, GRAPH_AT, list);
    EXPECT_EQ(get_u32(GRAPH_AT + 24), list);
    EXPECT_EQ(get_u32(GRAPH_AT + 20), count);
  }
  call<u32>(CHAIN_COUNT, GRAPH_AT, 0u);
  // A list of 0 leaves the former table address in place; the count reads 0.
  EXPECT_EQ(get_u32(GRAPH_AT + 24), 0x209100u);
  EXPECT_EQ(get_u32(GRAPH_AT + 20), 0u);
}

}  // namespace state_runner_test
