// What the state handlers take from a caller, a record or the game's data is held to what it
// names: a state without its data object does nothing, an object whose name found no definition
// record reads that record's words as zeros, an index is held to its table, an object of another
// class than the routine reads is none, and no word of 0 is followed. Address 0 up holds a
// pattern in these runs: a read there would give the routine a word of it, a write would change
// it (and the page's watch fails the test).
#include <functional>
#include <string>

#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/held_cases.h"
#include "tests/support/null_page.h"

namespace sh_test {
namespace held_words_test {

using Case = test::HeldCase;

class HeldWords : public Handlers {
 protected:
  // Runs each case after a fresh set-up and `prepare`, watching the page at address 0 (no load
  // or store there, no byte of it changed); the standard error of all of them.
  std::string each_case(const std::vector<Case>& cases, const std::function<void()>& prepare) {
    return test::run_held_cases(cases, [&] {
      SetUp();
      prepare();
    });
  }
  s32 op_call(u32 entry, f32 dt = 0.1f) { return call<s32>(entry, 0u, RUNNER, dt); }
  static constexpr u32 OUT = 0x5d5000, POS = 0x5d5010, P0 = 0x5d5020, STEP = 0x5d5030;
  static constexpr u32 NORMAL = 0x5d5040, GROUND = 0x5d5050, HIT = 0x5d5054, AIR = 0x5d5058;
  static constexpr u32 Q = 0x5d5060, CTL = 0x5d6000, ORDER = 0x5d6400, BLOCK = 0x5d6800;
  static constexpr u32 QUERY = 0x5d7000;
  void step(test::Vec4 v) {
    put_vec4(POS, v);
    put_vec4(P0, {0, 0, 0, 1});
    put_vec4(STEP, v);
  }
};

// A state operation of every class that reads its data object, on a runner whose current state
// has none: the entry is 0 (the heap had no room), the array is 0, the state's position lies past
// the definition's states or before them (a word there would be taken for the data), or the
// runner has no definition. Nothing is started, the data object's word is not touched and
// nothing is read from address 0 up.
TEST_F(HeldWords, AStateWithoutItsDataObjectDoesNothing) {
  const std::pair<const char*, std::function<void()>> no_data[] = {
      {"entry 0", [&] { put_words(ENTRIES, {0, 0}); }},
      {"no array", [&] { put_u32(RUNNER + RUNNER_ENTRIES, 0); }},
      {"position past the states", [&] { put_u32(STATE + STATE_POSITION, 2); put_u32(ENTRIES + 8, P); }},
      {"position below 0", [&] { put_u32(STATE + STATE_POSITION, 0xffffffff); put_u32(ENTRIES - 4, P); }},
      {"no definition", [&] { put_u32(RUNNER + RUNNER_DEF, 0); }},
  };
  const std::vector<Case> ops = {
      {"clip mark", [&] { op_call(0x1304e0); }},
      {"flag set", [&] { op_call(0x131870); op_call(0x131930); }},
      {"clip script", [&] { op_call(0x131a30); }},
      {"clip cycle", [&] {
         op_call(0x12faf0);
         op_call(0x12fbf0);
         op_call(0x12fca0);
         call<void>(0x12fd60, 0u, RUNNER, 1);
       }},
      {"clip halt, clip, launch", [&] {
         for (u32 entry : {0x134180u, 0x134340u, 0x134400u, 0x1344a0u, 0x134620u, 0x134af0u}) op_call(entry);
       }},
      {"wall contact, fall", [&] {
         for (u32 entry : {0x130690u, 0x130a30u, 0x132400u, 0x1325a0u}) op_call(entry);
       }},
      {"leap", [&] {
         for (u32 entry : {0x131bd0u, 0x131ce0u, 0x131e10u}) op_call(entry);
         call<void>(0x131e70, OUT, 0u, RUNNER);
       }},
      {"aimed jump", [&] {
         op_call(0x132800);
         op_call(0x132900);
         call<void>(0x132af0, 0u, RUNNER);
         call<void>(0x132e30, OUT, 0u, RUNNER);
         call<void>(0x1331a0, OUT, 0u, RUNNER);
       }},
      {"lunge", [&] { op_call(0x133bb0); op_call(0x133dc0); }},
      {"pad locomotion", [&] {
         op_call(0x134c90);
         op_call(0x134d90);
         call<void>(0x135200, 0u, RUNNER, 0.5f);
         call<void>(0x135400, 0u, RUNNER, 0.0f, 1.0f, 1.0f, 0.1f);
       }},
      {"steering", [&] {
         for (u32 entry : {0x12fec0u, 0x1301c0u, 0x133700u, 0x1338b0u}) op_call(entry);
       }},
      {"target track", [&] {
         for (u32 entry : {0x131190u, 0x131330u, 0x131780u}) op_call(entry);
       }},
      {"query kind swap", [&] {
         put_u32(o.o + LOBJ_QUERY, QUERY);
         op_call(0x136240);
         op_call(0x1362d0);
       }},
      {"state flags", [&] {
         call<void>(0x129640, 0u, RUNNER, 3u);
         EXPECT_EQ(call<u32>(0x1295f0, 0u, RUNNER, 3u), 0u);
         call<void>(0x129680, 0u, RUNNER, 3u);
         call<void>(0x1296d0, 0u, RUNNER);
       }},
  };
  for (const auto& [variant, take_away] : no_data) {
    SCOPED_TRACE(variant);
    std::vector<Case> checked;
    for (const Case& k : ops)
      checked.push_back({k.what, [&, run = k.run] {
                           run();
                           EXPECT_TRUE(clips().empty());
                           EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0xffffffffu);
                         }});
    const std::string err = each_case(checked, [&] {
      put_u32(P + PARAMS_FLAGS, 0xffffffff);  // the data object's flags, were it taken
      take_away();
    });
    EXPECT_NE(err.find("its current state has no data object: the state does nothing"),
              std::string::npos)
        << err;
  }
}

// The routines that read the object's definition record, for an object whose name found none:
// its words are the zeros that object's load gave (no radius, height, mass, rate, range, times
// or side).
TEST_F(HeldWords, ADefinitionOfNoRecordReadsAsZeros) {
  const std::vector<Case> cases = {
      {"collision step", [&] {
         step({1, 0, 0, 0});
         call<u32>(0x12c360, o.o, POS, P0, STEP, NORMAL, GROUND, HIT, AIR, 0.5f);
       }},
      {"object and body pushes", [&] {
         const Obj x = large_object(1);
         step({1, 0, 0, 0});
         add_component(o.o, COMPONENT_KEY_MOVER);
         put_vec4(x.o + LOBJ_POSITION, {0.5f, 0, 0, 1});
         put_u32(x.o + LOBJ_DEF, 0);
         scanned({x.o});
         call<u32>(0x12acb0, o.o, POS, STEP);
         call<u32>(0x12b240, o.o, POS, STEP, 0.5f);
       }},
      {"rigid body push", [&] {
         const Obj x = large_object(1);
         constexpr u32 BODY = 0x5d7400, ENTITY = 0x5d7800;
         step({1, 0, 0, 0});
         put_u32(add_component(x.o, COMPONENT_KEY_RIGID) + RIGID_BODY, BODY);
         put_f32(BODY, 1.0f);
         put_u32(ENTITY + ENTITY_OWNER, x.o);
         put_vec4(Q, {0, 0, 3, 1});
         call<u32>(0x12bd20, o.o, Q, ENTITY, STEP, 0.5f);
         EXPECT_EQ(get_f32(BODY + 208), 0.0f);  // a mass of 0: no force
       }},
      {"paired collision", [&] {
         const Obj x = large_object(1);
         put_u32(x.o + LOBJ_DEF, 0);
         step({1, 0, 0, 0});
         put_vec4(OUT, {1, 0, 0, 0});
         const u32 sp = reg_u32(ctx, R_SP);
         put_u32(sp, HIT);
         put_u32(sp + 8, AIR);
         call<u32>(0x12c7c0, o.o, x.o, 0u, 0u, P0, P0, STEP, OUT, 0.5f);
       }},
      {"lift push", [&] {
         put_vec4(OUT, {0, 0, 0, 0});
         call<u32>(0x12a040, o.o, 0u, OUT, 0.5f);
       }},
      {"steer turn", [&] {
         put_f32(o.o + LOBJ_HEADING, 0.5f);
         call<void>(0x130220, 0u, RUNNER, 0.0f, 0.0f, 0.0f, 0.5f);
         EXPECT_EQ(get_f32(o.o + LOBJ_HEADING), 0.5f);  // no rate: no turn
       }},
      {"pad steering", [&] { call<void>(0x135400, 0u, RUNNER, 0.0f, 1.0f, 1.0f, 0.1f); }},
      {"wall contact", [&] { op_call(0x130690); op_call(0x130a30); }},
      {"aimed velocity", [&] {
         const Obj x = large_object(1);
         put_f32(JUMP_GRAVITY, 10.0f);
         put_f32(o.o + LOBJ_VELOCITY_Z, 5.0f);
         put_u32(P + LEAP_MODE, 0);
         stub(op(LOBJ_OP_CURRENT_TARGET), x.o);
         call<void>(0x131e70, OUT, 0u, RUNNER);
       }},
      {"lunge approach and strike", [&] {
         const Obj x = large_object(1);
         put_u32(x.o + LOBJ_DEF, 0);
         put_u32(P + LUNGE_TARGET, x.o);
         op_call(0x133dc0);
         put_u8(P + LUNGE_ENGAGED, 1);
         put_f32(RUNNER + RUNNER_TIME, 1.0f);
         op_call(0x133dc0);
       }},
      {"target track", [&] {
         const Obj x = large_object(1);
         put_u32(o.o + guest::GOBJ_DESCRIPTOR, CLASS_CONTROLLED_OBJECT);
         put_u32(o.o + LOBJ_TARGET_3544, x.o);
         put_vec4(x.o + LOBJ_POSITION, {100, 0, 0, 1});
         stub(op(LOBJ_OP_GAIT_SLOW), 1);  // the far clip plays: the object turns
         op_call(0x131330);
       }},
  };
  each_case(cases, [&] { put_u32(o.o + LOBJ_DEF, 0); });
}

// The main machine's and the controller's indices and words of the game's data: a kind past the
// definition's handler count has no handler, a state's position past its states names no flag
// byte, no sub-machine and no chance, a transition list of 0 has no transition, and chance and
// value tables of no arrays hold no value.
TEST_F(HeldWords, TheControllersIndicesAreHeldToItsMachine) {
  constexpr u32 DEF = 0x5d8000, STATES = 0x5d8100, RECORD = 0x5d8200, HANDLERS = 0x5d8300;
  constexpr u32 FLAGS = 0x5d8400, SUBS = 0x5d8500, TABLE = 0x5d8600, VALUES = 0x5d8700;
  constexpr u32 SUB = 0x5d8800, SUB_STATE = 0x5d8900, ROWS = 0x5d8a00, HANDLER = 0x5d8b00;
  constexpr u32 VT_HANDLER = 0x5d8c00, HANDLER_FN = 0x01f60000;
  const u32 runner = CTL + BCTL_RUNNER;
  auto machine = [&] {
    put_u32(o.o + LOBJ_CONTROLLER, CTL);
    put_u32(CTL + BCTL_OWNER, o.o);
    put_u32(runner + RUNNER_VTABLE, VT_CONTROLLER_RUNNER);
    put_u32(runner + RUNNER_OWNER, o.o);
    put_u32(runner + RUNNER_DEF, DEF);
    put_u32(DEF + DEF_STATE_COUNT, 1);
    put_u32(DEF + DEF_STATES, STATES);
    put_u32(STATES, RECORD);
    put_u32(DEF + DEF_HANDLERS, HANDLERS);
    put_u32(DEF + DEF_HANDLER_COUNT, 1);
    put_u32(HANDLERS, HANDLER);
    put_u32(HANDLERS + 4, HANDLER);  // a word past the count
    put_u32(HANDLER, VT_HANDLER);
    for (u32 slot : {8u, 16u}) {
      put_u32(VT_HANDLER + slot, HANDLER_FN + slot);
      stub(HANDLER_FN + slot);
    }
    put_u32(runner + RUNNER_CURRENT, RECORD);
    put_u32(runner + CRUN_FLAGS, FLAGS);
    put_u32(CTL + BCTL_SUB_RUNNERS, SUBS);
    put_words(SUBS, {0, SUB});  // a sub-runner past the states
    put_u32(SUB, VT_SUB_RUNNER);
    put_u32(SUB + RUNNER_CURRENT, SUB_STATE);
    for (u32 t = 0; t < 3; ++t) put_u32(CTL + BCTL_TABLES + 4 * t, TABLE);
    put_words(TABLE, {0, ROWS});
    put_words(ROWS, {1, 1, 0});
  };
  const std::vector<Case> cases = {
      {"a kind past the handler count", [&] {
         put_u32(RECORD + STATE_KIND, 1);
         put_u32(runner + RUNNER_PENDING, RECORD);
         call<void>(0x12ee60, runner);
         call<void>(0x12efd0, runner, 0u);
         EXPECT_EQ(count(HANDLER_FN + 8) + count(HANDLER_FN + 16), 0u);
       }},
      {"flag bytes past the states", [&] {
         put_u8(FLAGS + 1, 0xff);
         call<void>(0x12f120, runner, 1, 2u);
         call<void>(0x12f150, runner, 1, 0u);
         EXPECT_EQ(call<u32>(0x12f180, runner, 1, 1u), 0u);
         call<void>(0x12f120, runner, -1, 2u);
         EXPECT_EQ(get_u8(FLAGS + 1), 0xffu);
         EXPECT_EQ(get_u8(FLAGS - 1), 0u);
       }},
      {"a sub-runner past the states", [&] {
         put_u32(o.o + LOBJ_SUB_RUNNER, 0x5d8d00);
         call<void>(0x12dba0, CTL, 1);
         EXPECT_EQ(get_u32(o.o + LOBJ_SUB_RUNNER), 0u);
       }},
      {"a chance past the states", [&] {
         put_u32(RECORD + STATE_POSITION, 1);
         EXPECT_EQ(call<u32>(0x12dc90, CTL, 0), 0u);
         EXPECT_EQ(call<u32>(0x12ded0, CTL, 0, 7u), 0u);
       }},
      {"a chance table of no bytes", [&] {
         put_words(TABLE, {ROWS});
         put_words(SUBS, {SUB});
         EXPECT_EQ(call<u32>(0x12ddb0, CTL, 0), 0u);
       }},
      {"a transition list of 0", [&] {
         put_u32(RECORD + STATE_TRANSITION_COUNT, 3);
         put_u32(RECORD + STATE_TRANSITIONS, 0);
         put_u32(runner + CRUN_DEPTH, 1);
         put_u32(runner + CRUN_STACK, RECORD);
         EXPECT_EQ(call<s32>(0x12ebd0, runner), -1);
       }},
      {"a value table of no arrays", [&] {
         put_u32(CTL + BCTL_VALUE_TABLE, VALUES);
         put_words(VALUES, {2, 2, 0, 0});
         EXPECT_EQ(call<f32>(0x12e010, CTL, 0, 0), -1.0f);
       }},
      {"a condition block the heap could not give", [&] {
         put_u32(CTL + BCTL_CONDITIONS, 0);
         call<void>(0x12d6a0, CTL, 0u);
         call<void>(0x12d6a0, CTL, RECORD);
         call<void>(0x12d6a0, 0u, 0u);
       }},
      {"no object to accept", [&] { EXPECT_EQ(call<u32>(0x12e0a0, CTL, 0u), 0u); }},
  };
  each_case(cases, machine);
}

// A controller's order is a ScriptType16: any other object a script handed over (the end object
// of an order, say) is none. Its conditions, the order state's work, the order's point of
// interest and the jumps' candidate are those of no order; the order state of an object of no
// controller, definition or query record does nothing of theirs.
TEST_F(HeldWords, AnOrderOfAnotherClassIsNone) {
  const Obj x = large_object(1);
  auto ordered = [&] {
    put_u32(o.o + LOBJ_CONTROLLER, CTL);
    put_u32(CTL + BCTL_OWNER, o.o);
    put_u32(CTL + BCTL_CONDITIONS, BLOCK);
    put_u32(BLOCK + guest::FLAGS_COUNT, 200);
    put_u32(CTL + BCTL_ORDER, x.o);  // a large object, no order
    put_u32(x.o + ST16_MODE, 0);
    put_u32(x.o + ST16_DURATION, f32_bits(0.5f));
    put_u32(BCTL_ORDER_CASES, 0x12d730);
  };
  auto conditions = [&] {
    u32 n = 0;
    for (u32 i = 0; i < 200; ++i) n += get_u8(BLOCK + guest::FLAGS_BYTES + i);
    return n;
  };
  const std::vector<Case> cases = {
      {"conditions", [&] { call<void>(0x12d6b0, CTL); EXPECT_EQ(conditions(), 0u); }},
      {"order state", [&] {
         put_f32(CTL + BCTL_ORDER_TIME, 1.0f);
         call<s32>(0x135a70, 0u, RUNNER, 0.5f);
         EXPECT_EQ(conditions(), 0u);
         EXPECT_EQ(get_f32(CTL + BCTL_ORDER_TIME), 1.0f);
         EXPECT_EQ(count(op(LOBJ_OP_TAKE_OBJECT)), 0u);
       }},
      {"order state without a controller", [&] {
         put_u32(o.o + LOBJ_CONTROLLER, 0);
         call<s32>(0x135a70, 0u, RUNNER, 0.5f);
       }},
      {"order state without a definition or a query", [&] {
         put_u32(ORDER + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
         put_u32(ORDER + ST16_MODE, 8);
         put_u32(CTL + BCTL_ORDER, ORDER);
         put_u32(o.o + LOBJ_DEF, 0);
         put_u32(o.o + LOBJ_QUERY, 0);
         call<s32>(0x135a70, 0u, RUNNER, 0.5f);
         put_u32(ORDER + ST16_MODE, 1);
         call<s32>(0x135a70, 0u, RUNNER, 0.5f);
       }},
      {"point of interest", [&] {
         put_u32(POI_CASES + 4, 0x12d104);
         put_u32(OUT, 5);
         EXPECT_EQ(call<u32>(0x12d090, o.o, 1u, OUT + 16, OUT, 0u), 0u);
         EXPECT_EQ(get_u32(OUT), 0u);
       }},
      {"jump candidate", [&] {
         put_f32(o.o + LOBJ_VELOCITY_Z, 5.0f);
         put_u32(P + LEAP_MODE, 1);
         put_u32(x.o + CANDIDATE_KIND, CANDIDATE_POINT_KIND);
         call<void>(0x131e70, OUT, 0u, RUNNER);
         EXPECT_EQ(get_vec4(OUT), get_vec4(o.o + LOBJ_VELOCITY));  // no target: the velocity
       }},
  };
  const std::string err = each_case(cases, ordered);
  EXPECT_NE(err.find("is no order object: none is carried out"), std::string::npos) << err;
}

// Objects a scan, a hit or a record gives: a scanned object of another class than LargeObject
// has no controller to hear an event and is no lunge target, a target of another class is aimed
// at where it stands, a body of no owner pushes nothing, a model object of no
// owner places nothing, a mover without a hit word learns of no body, an object without a query
// record swaps no query kind, and a list of no owner measures no distance.
TEST_F(HeldWords, FoundObjectsOfAnotherClassOrOfNoOwnerAreNone) {
  constexpr u32 ENTITY = 0x5d7800, LIST = 0x5d7c00, NODE = 0x5d7d00, NAME = 0x5d7e00;
  const std::vector<Case> cases = {
      {"scanned object of another class", [&] {
         // Its word +1720 (another class's, not a controller) names an object whose script
         // would count the event.
         constexpr u32 SCRIPT_OBJECT = 0x5d6c00;
         const Obj x = large_object(1, CLASS_SCRIPT_TYPE_BASE1);
         put_vec4(x.o + LOBJ_POSITION, {2, 0, 0, 1});
         put_u32(x.o + LOBJ_CONTROLLER, CTL);
         put_u32(CTL + BCTL_SCRIPT, SCRIPT_OBJECT);
         put_string(NAME, "Ev");
         const test::ScriptImage img = counting_script(SCRIPT_OBJECT, {{"Ev", 0}}, 4);
         scanned({x.o});
         call<void>(0x12ce30, o.o, NAME, 0u, 0u, 0u, 3.0f, 2.0f);
         EXPECT_EQ(script_global(img, 0), 0u);
       }},
      {"lunge candidate of another class", [&] {
         const Obj x = large_object(1, CLASS_SCRIPT_TYPE_BASE1);
         put_vec4(x.o + LOBJ_POSITION, {0.5f, 0, 0, 1});
         put_u8(x.o + LOBJ_FLAGS488, F488_TARGETABLE);
         put_u32(x.o + LOBJ_HEALTH, 5);
         put_u32(x.o + LOBJ_DEF, 0);
         put_f32(LUNGE_RADIUS, 5.0f);
         put_f32(LUNGE_HEIGHT, 5.0f);
         scanned({x.o});
         op_call(0x133bb0);
         EXPECT_EQ(get_u32(P + LUNGE_TARGET), 0u);
       }},
      {"rigid body of no owner", [&] {
         put_u32(ENTITY + ENTITY_OWNER, 0);
         step({1, 0, 0, 0});
         EXPECT_EQ(call<u32>(0x12bd20, o.o, Q, ENTITY, STEP, 0.5f), 0u);
       }},
      {"model object of no owner", [&] {
         put_u32(o.model + MODEL_HEADING_RECORD, 0);
         put_vec4(OUT, {1, 2, 3, 1});
         call<void>(0x129d80, o.model, OUT);
         EXPECT_EQ(count(op(52)), 0u);
       }},
      {"collision step without a hit word", [&] {
         wall({0.8f, 0, 3.05f, 1}, {-1, 0, 0, 0});
         step({1, 0, 0, 0});
         call<u32>(0x12c360, o.o, POS, P0, STEP, NORMAL, GROUND, 0u, AIR, 0.5f);
       }},
      {"query kind swap without a query", [&] {
         put_u32(o.o + LOBJ_QUERY, 0);
         op_call(0x136240);
         op_call(0x1362d0);
         op_call(0x1356b0);
       }},
      {"list of no owner", [&] {
         const Obj x = large_object(1);
         call<void>(0x139490, LIST, 0u);
         put_u32(NODE + 12, x.o);
         call<void>(0x1395f0, LIST, NODE);
         EXPECT_EQ(get_u32(LIST + 4), NODE);
       }},
  };
  each_case(cases, [] {});
}

}  // namespace held_words_test
}  // namespace sh_test
