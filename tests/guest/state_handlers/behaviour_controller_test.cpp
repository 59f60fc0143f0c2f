// The behaviour controller: its construction and machines, the conditions it sets itself, the
// hold of the main machine's transitions, orders, areas and the sub-runner switch.
#include <algorithm>

#include "guest/script_natives/script_natives.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "guest/state_handlers/target_queries.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_handlers/runner_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace sh_test {
namespace behaviour_controller_test {

constexpr u32 CTOR = 0x12d200, RESET_FN = 0x12d2d0, UPDATE = 0x12d580, ENTER_PENDING = 0x12d5f0;
constexpr u32 SET_BLOCK = 0x12d6a0, SET_CONDITIONS = 0x12d6b0, STEP = 0x12dac0;
constexpr u32 SELECT_SUB = 0x12dba0, SET_ORDER = 0x12dc00, SET_AREA = 0x12dc70;
constexpr u32 CTL = 0x5d0000, RESOURCES = 0x5d4000, SUB_RESOURCE = 0x5d5000, ORDER = 0x5d6000;
constexpr u32 VALUE_NODES = 0x5d7000, SCRIPT = 0x5d9000, BLOCK_SOURCE = 0x5da000, QUERY = 0x5dc000;
constexpr u32 CENTRE = OBJ_BASE + 3 * OBJ_STRIDE;
constexpr u32 CONDITIONS = 200, TABLE_ID = 77;
constexpr u32 G_STEPS = 0, G_ORDER_SET = 4, G_ORDER_CLEARED = 8;

class Controller : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    o = large_object(0);
    put_u32(o.o + LOBJ_HEALTH, 1);  // alive
    // The object's target query record, as its initialisation makes it.
    guest::objkind_query_init(ctx, QUERY, o.o);
    put_u32(o.o + LOBJ_QUERY, QUERY);
    // The game's list of condition names: its length sizes the controller's byte array.
    for (u32 i = 0; i < CONDITIONS; ++i) put_u32(CONDITION_LIST + 4 * i, 0x1000 + i);
    put_u32(CONDITION_LIST + 4 * CONDITIONS, 0);
    // Main machine: S0 kind 1 (with a sub-machine), S1 kind 0, S2 kind 2 (none in the table).
    define({{1, {}}, {0, {}}, {2, {}}});
    for (u32 k = 0; k < 27; ++k) put_u32(HANDLER_KIND_TABLE + 4 * k, 0x12e534);
    // Sub-machine of kind 1: one state of parameter kind 0 (a 12-byte record, table 0x392850).
    put_u32(SUB_RESOURCE + 24 + DEF_STATE_COUNT, 1);
    put_u32(SUB_RESOURCE + 24 + DEF_STATES, SUB_RESOURCE + 0x80);
    put_u32(SUB_RESOURCE + 0x80, SUB_RESOURCE + 0x100);
    put_u32(0x366e00, 0x128070);
    put_u32(0x392850 + 8, 0x01f60000);
    stub(0x01f60000);
    put_u32(o.o + LOBJ_RESOURCES, RESOURCES);
    put_words(RESOURCES + 8, {2, 100, 0, 0, DEF - 24, 101, 0, 0, SUB_RESOURCE});
    // The machines' keyed data entries, as the directory makes the two entries' objects.
    test::note_entry_value(100, DEF - 24);
    test::note_entry_value(101, SUB_RESOURCE);
    // The value tables' lists 0 to 3 each hold a node for the record id of the object's
    // resources, as the tables' build leaves them; node k's data is 0xaa00 + k.
    put_u32(RESOURCES + guest::VALTAB_RECORD_ID, TABLE_ID);
    for (u32 k = 0; k < 4; ++k) {
      const u32 node = VALUE_NODES + 16 * k;
      put_words(node, {0xaa00 + k, TABLE_ID, 0});
      put_u32(guest::VALTAB_HEADS + 4 * k, node);
    }
  }
  // The controller made and held by its object, as the object's initialisation does.
  void build() {
    call<void>(CTOR, CTL, o.o);
    put_u32(o.o + LOBJ_CONTROLLER, CTL);
    clear_conditions();
  }
  // The controller's byte array of conditions: the ones set, in index order; cleared; set.
  std::vector<u32> conditions() {
    std::vector<u32> out;
    const u32 block = get_u32(CTL + BCTL_CONDITIONS);
    for (u32 i = 0; i < CONDITIONS; ++i) {
      const u8 b = get_u8(block + guest::FLAGS_BYTES + i);
      EXPECT_LE(b, 1u) << i;
      if (b != 0) out.push_back(i);
    }
    return out;
  }
  void clear_conditions() {
    for (u32 i = 0; i < CONDITIONS; ++i) put_u8(get_u32(CTL + BCTL_CONDITIONS) + guest::FLAGS_BYTES + i, 0);
  }
  void conditions_on(const std::vector<u32>& on) {
    clear_conditions();
    for (u32 i : on) put_u8(get_u32(CTL + BCTL_CONDITIONS) + guest::FLAGS_BYTES + i, 1);
  }
  // The object's target query times down while the owner lives.
  f32 query_timer() { return get_f32(QUERY + guest::OKQ_TIMER); }
  Obj o;
};

TEST_F(Controller, TheConstructorBuildsTheMachines) {
  put_u32(CTL + BCTL_ALLOW, 3);
  build();
  EXPECT_EQ(get_u32(CTL + BCTL_OWNER), o.o);
  EXPECT_EQ(get_u32(CTL + BCTL_ALLOW), 0u);
  const u32 block = get_u32(CTL + BCTL_CONDITIONS);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(get_u32(block + NBA_COUNT), CONDITIONS);
  EXPECT_EQ(get_u32(block + NBA_LIST), CONDITION_LIST);
  const u32 runner = CTL + BCTL_RUNNER;
  EXPECT_EQ(get_u32(runner), VT_CONTROLLER_RUNNER);
  EXPECT_EQ(get_u32(runner + RUNNER_DEF), DEF);
  EXPECT_EQ(get_u32(runner + RUNNER_CONDITIONS), block);
  EXPECT_EQ(get_u32(runner + RUNNER_OWNER), o.o);
  EXPECT_EQ(get_u32(runner + RUNNER_CURRENT), state(0));
  EXPECT_EQ(get_u32(get_u32(get_u32(runner + RUNNER_ENTRIES)) ), 0x392920u);  // kind tables' case
  const u32 subs = get_u32(CTL + BCTL_SUB_RUNNERS);
  const u32 sub = get_u32(subs);
  ASSERT_NE(sub, 0u);
  EXPECT_EQ(get_u32(subs + 4), 0u);  // kind 0: no sub-machine
  EXPECT_EQ(get_u32(subs + 8), 0u);  // kind 2: no resource
  EXPECT_EQ(get_u32(sub), VT_SUB_RUNNER);
  EXPECT_EQ(get_u32(sub + RUNNER_OWNER), o.o);
  EXPECT_EQ(get_u32(sub + RUNNER_CONDITIONS), block);
  EXPECT_EQ(get_u32(sub + RUNNER_DEF), SUB_RESOURCE + 24);
  EXPECT_EQ(get_u32(sub + RUNNER_CURRENT), SUB_RESOURCE + 0x100);
  EXPECT_EQ(last(0x01f60000).a[1], SUB_RESOURCE + 0x100);  // the record read its fields
  EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), sub);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u32(CTL + BCTL_TABLES + 4 * k), 0xaa00 + k);
}

TEST_F(Controller, NoMachineWithoutItsResource) {
  put_words(RESOURCES + 8, {0});
  put_string(BCTL_FMT_NO_MACHINE, "no machine");
  build();
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_DEF), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_SUB_RUNNERS), 0u);
  put_u32(o.o + LOBJ_RESOURCES, 0);
  put_u32(CTL + BCTL_RUNNER + RUNNER_CONDITIONS, 0);
  build();
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_CONDITIONS), 0u);  // stopped before anything
}

// A machine's entry whose object is no keyed data entry the directory made holds no machine, one
// line: the main one leaves the controller without a machine, a state's leaves it without its
// sub-machine.
TEST_F(Controller, AMachineTheDirectoryDidNotMakeIsNone) {
  guest::res_object_forget(SUB_RESOURCE);
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  build();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[bctl] state machine refused: 005d5000 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_DEF), DEF);
  EXPECT_EQ(get_u32(get_u32(CTL + BCTL_SUB_RUNNERS)), 0u) << "no sub-machine";
  guest::res_object_forget(DEF - 24);
  put_string(BCTL_FMT_NO_MACHINE, "no machine");
  put_u32(CTL + BCTL_RUNNER + RUNNER_DEF, 0);
  put_u32(CTL + BCTL_SUB_RUNNERS, 0);
  testing::internal::CaptureStderr();
  build();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[bctl] state machine refused: 005bffe8 is no resource object the directory made\n");
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_DEF), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_SUB_RUNNERS), 0u);
}

TEST_F(Controller, OrderModesSetTheirConditions) {
  build();
  const u32 entries[16] = {0x12d730, 0x12d768, 0x12d7a0, 0x12d7b8, 0x12d7d0, 0x12d7e8,
                           0x12d800, 0x12d830, 0x12d860, 0x12d898, 0x12d8c8, 0x12d8f8,
                           0x12d910, 0x12d928, 0x12d940, 0x12d958};
  for (u32 m = 0; m < 16; ++m) put_u32(BCTL_ORDER_CASES + 4 * m, entries[m]);
  const std::vector<u32> expected[16] = {{31, 34, 42}, {31, 32, 42}, {31, 35}, {31, 33},
                                         {31, 37},     {31, 43},     {31, 38, 99}, {31, 39, 99},
                                         {31, 40, 41}, {31, 44, 99}, {31, 45, 99}, {31, 46},
                                         {31, 47},     {31, 48},     {31, 49},     {31, 50}};
  put_u32(CTL + BCTL_ORDER, ORDER);
  put_u32(ORDER + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
  put_u8(ORDER + ST16_FLAG, 1);
  put_u32(ORDER + ST16_WORD236, 3);
  for (u32 m = 0; m < 16; ++m) {
    clear_conditions();
    put_u32(ORDER + ST16_MODE, m);
    call<void>(SET_CONDITIONS, CTL);
    EXPECT_EQ(conditions(), expected[m]) << m;
  }
  put_u8(ORDER + ST16_FLAG, 0);
  put_u32(ORDER + ST16_WORD220, 1);
  for (u32 m : {0u, 8u}) {
    clear_conditions();
    put_u32(ORDER + ST16_MODE, m);
    call<void>(SET_CONDITIONS, CTL);
    EXPECT_EQ(conditions().size(), 2u) << m;  // no second condition
  }
  for (u32 m : {16u, 0xffffffffu}) {
    clear_conditions();
    put_u32(ORDER + ST16_MODE, m);
    call<void>(SET_CONDITIONS, CTL);
    EXPECT_EQ(conditions(), (std::vector<u32>{31})) << m;
  }
  // A case address the code does not hold continues there.
  stub(0x01f61000);
  put_u32(BCTL_ORDER_CASES, 0x01f61000);
  put_u32(ORDER + ST16_MODE, 0);
  call<void>(SET_CONDITIONS, CTL);
  EXPECT_EQ(last(0x01f61000).a[0], CTL);
}

TEST_F(Controller, ThePlayerAndTheAreaSetTheirConditions) {
  build();
  registry_slot(0, o.o, 1);
  put_u32(CENTRE + 8, CLASS_LARGE_OBJECT);
  put_u32(CTL + BCTL_AREA_CENTRE, CENTRE);
  put_f32(CTL + BCTL_AREA_INNER, 3.0f);
  put_f32(CTL + BCTL_AREA_OUTER, 6.0f);
  put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
  const struct {
    test::Vec4 centre;
    std::vector<u32> conditions;
    std::vector<u32> events;
  } cases[] = {
      {{0, 4, 50, 1}, {55, 57, 185}, {EV_AREA_AHEAD}},  // ahead (row 1 = +y); z not counted
      {{0, -2, 0, 1}, {55, 56, 57, 185}, {}},           // behind
      {{-7, 1, 0, 1}, {55, 185}, {EV_AREA_RIGHT}},      // to -x: row0 . d < 0
      {{7, 1, 0, 1}, {55, 185}, {EV_AREA_LEFT}},
      {{0, 6, 0, 1}, {55, 185}, {EV_AREA_AHEAD}},       // on the outer radius: not inside
  };
  for (const auto& k : cases) {
    clear_conditions();
    log.clear();
    put_vec4(CENTRE + LOBJ_POSITION, k.centre);
    call<void>(SET_CONDITIONS, CTL);
    EXPECT_EQ(conditions(), k.conditions) << k.centre[0] << " " << k.centre[1];
    EXPECT_EQ(events(o.o), k.events) << k.centre[0] << " " << k.centre[1];
  }
  put_u32(CTL + BCTL_AREA_CENTRE, 0);
  clear_conditions();
  log.clear();
  call<void>(SET_CONDITIONS, CTL);
  EXPECT_EQ(conditions(), (std::vector<u32>{185}));
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(Controller, TheSubStateHoldsTheTransitionsBack) {
  build();
  constexpr u32 VT_TEST = 0x5d8000, SUB = 0x5d8100, SUB_STATE = 0x5d8200;
  put_u32(CTL + BCTL_RUNNER, VT_TEST);
  put_u32(VT_TEST + RUNNER_OP_UPDATE, 0x01f62000);
  put_u32(VT_TEST + RUNNER_OP_TRANSITIONS, 0x01f62004);
  stub(0x01f62000);
  stub(0x01f62004);
  put_u32(o.o + LOBJ_SUB_RUNNER, SUB);
  put_u32(SUB + RUNNER_CURRENT, SUB_STATE);
  const struct {
    u32 hold;
    std::vector<u32> on;
    size_t transitions;
  } cases[] = {{0, {}, 1}, {1, {}, 0}, {1, {162}, 1}, {1, {163}, 1}};
  for (const auto& k : cases) {
    log.clear();
    put_u32(SUB_STATE + STATE_HOLD, k.hold);
    conditions_on(k.on);
    put_f32(QUERY + guest::OKQ_TIMER, 10.0f);
    call<void>(STEP, CTL, 0.25f);
    EXPECT_EQ(count(0x01f62004), k.transitions) << k.hold;
    EXPECT_EQ(last(0x01f62000).f[0], 0.25f);
    EXPECT_EQ(query_timer(), 9.75f);
  }
  // Without a sub-runner, or one without a state, nothing holds them back.
  for (u32 sub : {0u, SUB}) {
    log.clear();
    put_u32(o.o + LOBJ_SUB_RUNNER, sub);
    put_u32(SUB + RUNNER_CURRENT, 0);
    call<void>(STEP, CTL, 0.25f);
    EXPECT_EQ(count(0x01f62004), 1u);
  }
  // A dead owner's query is not updated.
  put_u32(o.o + LOBJ_HEALTH, 0);
  put_f32(QUERY + guest::OKQ_TIMER, 10.0f);
  call<void>(STEP, CTL, 0.25f);
  EXPECT_EQ(query_timer(), 10.0f);
  // The query is the record the object's word names, not the word itself; an owner the heap
  // gave no query record has none to update, and the machine steps all the same.
  put_u32(o.o + LOBJ_HEALTH, 1);
  const f32 word_timer = get_f32(o.o + LOBJ_QUERY + guest::OKQ_TIMER);
  call<void>(STEP, CTL, 0.25f);
  EXPECT_EQ(query_timer(), 9.75f);
  EXPECT_EQ(get_f32(o.o + LOBJ_QUERY + guest::OKQ_TIMER), word_timer);
  put_u32(o.o + LOBJ_QUERY, 0);
  log.clear();
  call<void>(STEP, CTL, 0.25f);
  EXPECT_EQ(query_timer(), 9.75f);
  EXPECT_EQ(count(0x01f62004), 1u);
}

TEST_F(Controller, UpdateStepsTheScriptObjectOfAnInactiveOwner) {
  build();
  // The controller's script object (a ScriptType20 on the object) counts its step function.
  put_u32(CTL + BCTL_SCRIPT, SCRIPT);
  put_u32(SCRIPT + guest::state_classes_1::ST20_TARGET, o.o);
  put_string(guest::state_classes_1::ST20_STEP_FUNCTION, "Step");
  const test::ScriptImage img = counting_script(SCRIPT, {{"Step", G_STEPS}}, 1);
  put_f32(QUERY + guest::OKQ_TIMER, 10.0f);
  call<void>(UPDATE, CTL, 0.5f);
  EXPECT_EQ(script_global(img, G_STEPS), 1u);
  EXPECT_EQ(query_timer(), 9.5f);  // and the machine stepped
  registry_slot(0, o.o, 1);
  call<void>(UPDATE, CTL, 0.5f);
  EXPECT_EQ(script_global(img, G_STEPS), 1u);
  const std::vector<u32> set = conditions();
  EXPECT_NE(std::find(set.begin(), set.end(), COND_PLAYER), set.end());
}

TEST_F(Controller, OrdersAreasAndSubRunners) {
  build();
  // The script object hears the order set and cleared by the game's two names.
  put_string(BCTL_EVENT_ORDER_SET, "set");
  put_string(BCTL_EVENT_ORDER_CLEARED, "cleared");
  const test::ScriptImage img =
      counting_script(SCRIPT, {{"set", G_ORDER_SET}, {"cleared", G_ORDER_CLEARED}});
  put_u32(CTL + BCTL_SCRIPT, SCRIPT);
  put_f32(CTL + BCTL_ORDER_TIME, 3.0f);
  put_u32(CTL + BCTL_ORDER_COUNT, 4);
  call<void>(SET_ORDER, CTL, ORDER);
  EXPECT_EQ(get_u32(CTL + BCTL_ORDER), ORDER);
  EXPECT_EQ(script_global(img, G_ORDER_SET), 1u);
  EXPECT_EQ(script_global(img, G_ORDER_CLEARED), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_ORDER_TIME), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_ORDER_COUNT), 0u);
  call<void>(SET_ORDER, CTL, 0u);
  EXPECT_EQ(script_global(img, G_ORDER_CLEARED), 1u);

  call<void>(SET_AREA, CTL, CENTRE, 0x101u, 1.5f, 4.5f);
  EXPECT_EQ(get_u32(CTL + BCTL_AREA_CENTRE), CENTRE);
  EXPECT_EQ(get_f32(CTL + BCTL_AREA_INNER), 1.5f);
  EXPECT_EQ(get_f32(CTL + BCTL_AREA_OUTER), 4.5f);
  EXPECT_EQ(get_u8(CTL + BCTL_AREA_FLAG), 1u);

  const u32 sub = get_u32(get_u32(CTL + BCTL_SUB_RUNNERS));
  put_u32(o.o + LOBJ_START_STATE, 0);
  call<void>(SELECT_SUB, CTL, 1);  // no sub-machine: none current
  EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), 0u);
  call<void>(SELECT_SUB, CTL, 0);
  EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), sub);
  EXPECT_EQ(get_u32(sub + RUNNER_CURRENT), SUB_RESOURCE + 0x100);

  // The block replaces all the conditions at once.
  for (u32 i = 0; i < guest::FLAGS_BLOCK; ++i) put_u8(BLOCK_SOURCE + i, u8(i % 3 == 0));
  call<void>(SET_BLOCK, CTL, BLOCK_SOURCE);
  const u32 block = get_u32(CTL + BCTL_CONDITIONS);
  for (u32 i = 0; i < guest::FLAGS_BLOCK; ++i)
    EXPECT_EQ(get_u8(block + guest::FLAGS_BYTES + i), u32(i % 3 == 0)) << i;

  // Entering the pending main state goes to the runner's own operation.
  put_u32(CTL + BCTL_RUNNER + RUNNER_PENDING, state(2));
  call<void>(ENTER_PENDING, CTL);
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_CURRENT), state(2));

  call<void>(RESET_FN, CTL);
  EXPECT_EQ(get_u32(CTL + BCTL_OWNER), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_CONDITIONS), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_AREA_CENTRE), 0u);
  EXPECT_EQ(get_u32(CTL + BCTL_RUNNER + RUNNER_CURRENT), 0u);
}

// A controller whose sub-runner table the heap could not give selects none: no word of low
// memory is taken for a runner and called.
TEST_F(Controller, WithoutItsSubRunnerTableNoneIsSelected) {
  put_u32(CTL + BCTL_OWNER, o.o);
  put_u32(CTL + BCTL_SUB_RUNNERS, 0);
  put_u32(o.o + LOBJ_SUB_RUNNER, 0x1234);
  put_u32(4, SUB_RESOURCE);  // where entry 1 of a table at address 0 would lie
  call<void>(SELECT_SUB, CTL, 1);
  EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), 0u);
}

}  // namespace behaviour_controller_test
}  // namespace sh_test
