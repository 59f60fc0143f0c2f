// What the script-side classes of this group follow is held to what it names: a listener
// without a target drives nothing, a target the heap gave no controller or query record names
// no listener, order, controller word or pair word, an order of another class is none, an
// object of 0 finds no zone and nothing is nearest to no target, an object without its
// controller raises no zone flag and signals around nothing, a tick node of 0 is no node and a
// listed node of no object is told nothing. Address 0 up holds a pattern in these runs: a read
// there would give the routine a word of it, a write would change it.
#include <functional>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/state_classes_1/sc1_types_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/held_cases.h"
#include "tests/support/null_page.h"

namespace sc1_types_test {
namespace held_records_test {

using Case = test::HeldCase;

constexpr u32 ST = LISTENERS, ZONE = 0x6a0000, QUERY = 0x5e7300, TICK_NODE = 0x5e7500;
constexpr u32 LINK12 = 408;  // the LargeObject's key-12 record
constexpr u32 SET_TARGET = 0x29c3f0, UPDATE = 0x29c030, HOOK = 0x29c380;
constexpr u32 ATTACHED = 0x29c5c0, HAS_ATTACHED = 0x29c6d0, HAS_COMP8 = 0x29c780;
constexpr u32 SET_PAIR = 0x29c870, GET_PAIR = 0x29c8b0, NEAREST = 0x29cbd0;

class HeldRecords : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    call<u32>(0x29bfc0, ST);
    t = large_object(1);
    comp = component(t);
    put_string(ST20_HOOK_NAME, "H");
  }
  // Runs each case after a fresh set-up, watching the page at address 0 (no load or store
  // there, no byte of it changed); the standard error of all of them.
  std::string each_case(const std::vector<Case>& cases) {
    return test::run_held_cases(cases, [&] {
      SetUp();
    });
  }
  std::vector<u32> run(u32 entry, const std::vector<u32>& cells = {}) { return native(entry, ST, cells); }
  void target() { put_u32(ST + ST20_TARGET, t.o); }
  Obj t;
  u32 comp = 0;
};

TEST_F(HeldRecords, AListenerDrivesOnlyWhatItsTargetHolds) {
  const std::vector<Case> cases = {
      {"an update with no target", [&] {
         put_u32(ST + ST20_WANTED, 4);
         put_f32(ST + ST20_RADIUS1, 10.0f);
         call<void>(UPDATE, ST, 0.1f);
         EXPECT_TRUE(calls(op(LOBJ_OP_EVENT)).empty());
       }},
      {"a target with no controller", [&] {
         put_u32(t.o + LOBJ_CONTROLLER, 0);
         run(SET_TARGET, {ref(t.o)});
         EXPECT_EQ(get_u32(ST + ST20_TARGET), t.o);  // attached, with nowhere to be named
         EXPECT_EQ(run(ATTACHED), (std::vector<u32>{0}));
         EXPECT_EQ(run(HAS_ATTACHED), (std::vector<u32>{0}));
         EXPECT_EQ(run(HAS_COMP8), (std::vector<u32>{0}));
       }},
      {"an order of another class", [&] {
         const Obj other = large_object(2);
         target();
         put_u32(comp + ST20C_ATTACHED, other.o);
         put_u32(other.o + ST20_ATTACHED_KIND_WORD, ST20_ATTACHED_KIND);
         put_u32(comp + ST20C_COUNTER, 0);
         EXPECT_EQ(run(ATTACHED), (std::vector<u32>{0}));
         EXPECT_EQ(run(HAS_ATTACHED), (std::vector<u32>{0}));
         call<void>(HOOK, ST, ST20_HOOK_NAME);
         EXPECT_EQ(get_u32(comp + ST20C_COUNTER), 0u);
       }},
      {"a target with no query record", [&] {
         target();
         put_u32(t.o + LOBJ_QUERY, 0);
         EXPECT_EQ(run(SET_PAIR, {9}), (std::vector<u32>{}));
         EXPECT_EQ(run(GET_PAIR), (std::vector<u32>{0xffffffffu}));
         put_u32(t.o + LOBJ_QUERY, QUERY);  // with one, the word is its first
         run(SET_PAIR, {9});
         EXPECT_EQ(run(GET_PAIR), (std::vector<u32>{9}));
       }},
      {"the nearest listed to no target", [&] {
         put_u32(ST20_LOBJ_NEAR_HEAD, t.o);
         put_u32(t.o + ST20_LOBJ_NEAR_NEXT, 0);
         EXPECT_EQ(run(NEAREST), (std::vector<u32>{0}));
       }},
  };
  const std::string err = each_case(cases);
  for (const char* line : {"has no target: no state is asked and no flag raised",
                           "has no query record: no pair word", "is no order object"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
}

TEST_F(HeldRecords, ZonesSignalsTicksAndListsFollowNothingThroughZero) {
  const std::vector<Case> cases = {
      {"a zone for an object of 0", [&] {
         put_u32(ST18_VTABLE + 68, 0x23d440);  // is-enabled: the scriptable body
         put_u32(ST18_VTABLE + 20, op(20));    // the enable's notice
         stub(op(20));
         call<u32>(0x2a2690, ZONE);
         put_vec4(ZONE + 48, {1, 0, 0, 0});
         native(0x2a2790, ZONE, {0, F(100), F(360)});
         call<void>(0x2a26f0, ZONE);
         EXPECT_EQ(call<u32>(0x2a2c80, 0u, t.o), 0u);
         EXPECT_EQ(call<u32>(0x2a2c80, t.o, 0u), 0u);
         EXPECT_EQ(call<u32>(0x2a2c80, t.o, t.o), ZONE);  // both given: the zone holds it
       }},
      {"zone flags of an object with no controller", [&] {
         put_u32(o.o + ST20_LOBJ_ZONE, t.o);
         put_u32(o.o + LOBJ_CONTROLLER, 0);
         EXPECT_EQ(call<s32>(0x2a2e20, 0u, RUNNER), -1);
       }},
      {"a linked signal with no controller", [&] {
         const Obj s = large_object(3);
         put_u32(s.o + LOBJ_CONTROLLER, 0);
         call<void>(0x2a3110, s.o);
         EXPECT_EQ(get_u8(s.o + LOBJ_FLAGS494) & 0x20, 0u);  // no mark, no copy
       }},
      {"tick nodes of 0", [&] {
         call<void>(0x29a8f0);
         call<void>(0x29a9a0, 0u);  // from the empty list
         call<void>(0x29a960, TICK_NODE);
         call<void>(0x29a960, 0u);
         call<void>(0x29a9a0, 0u);
         EXPECT_EQ(get_u32(TICKLIST_HEAD), TICK_NODE);  // the list is kept
       }},
      {"a listed node of no object", [&] {
         const u32 rec = o.o + LINK12;
         call<u32>(0x2998f0, rec);
         call<void>(0x139490, rec + REC56_LIST, o.o);  // objlist_init
         call<u32>(0x139500, rec + REC56_LIST, t.o);   // objlist_add_unique
         put_u32(get_u32(rec + REC56_LIST_HEAD) + REC56_NODE_OBJECT, 0);
         call<void>(0x299a80, rec);
         EXPECT_EQ(get_u32(rec + REC56_LIST_HEAD), 0u);  // emptied
         EXPECT_TRUE(calls(op(LOBJ_OP_MESSAGE)).empty());
       }},
  };
  const std::string err = each_case(cases);
  EXPECT_NE(err.find("[tick] an add of a node of 0: nothing changes"), std::string::npos) << err;
}

}  // namespace held_records_test
}  // namespace sc1_types_test
