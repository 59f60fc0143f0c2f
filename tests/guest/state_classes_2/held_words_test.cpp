// What the state kinds of this group take from the runner, the object and the game's data is
// held to what it names: a state without its data object does nothing, an object whose name
// found no definition reads its record's words as zeros, a path, a group or a target of another
// class is none, and no word of 0 is followed. Address 0 up holds a pattern in these runs: a read
// there would give the routine a word of it, a write would change it.
#include <functional>
#include <string>

#include "guest/script_types_4/st21.h"
#include "runtime/host/diag.h"
#include "tests/guest/state_classes_2/stance_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/held_cases.h"
#include "tests/support/null_page.h"

namespace sc2_test {
namespace held_words_test {

using Case = test::HeldCase;

class HeldWords : public StanceTest {
 protected:
  // Runs each case after a fresh set-up and `prepare`, watching the page at address 0 (no load
  // or store there, no byte of it changed); the standard error of all of them.
  std::string each_case(const std::vector<Case>& cases, const std::function<void()>& prepare) {
    return test::run_held_cases(cases, [&] {
      SetUp();
      prepare();
    });
  }
  s32 op_call(u32 entry, f32 dt = 0.1f) { return call<s32>(entry, HANDLER, RUNNER, dt); }
  static constexpr u32 OUT = 0x5d9000, OFFSETS = 0x5d9100, VELOCITIES = 0x5d9110;
  static constexpr u32 ACCELS = 0x5d9120, QUERY = 0x5d9200;
};

// Every state operation of the group that reads its data object, on a runner whose current state
// has none (its entry 0, or a position past the definition's states where a word would be taken
// for the data): nothing is started or placed and nothing read from address 0 up.
TEST_F(HeldWords, AStateWithoutItsDataObjectDoesNothing) {
  const std::pair<const char*, std::function<void()>> no_data[] = {
      {"entry 0", [&] { put_words(ENTRIES, {0, 0}); }},
      {"position past the states", [&] { put_u32(STATE + STATE_POSITION, 2); put_u32(ENTRIES + 8, D); }},
  };
  const std::vector<Case> ops = {
      {"stance", [&] { op_call(0x2ad250); op_call(0x2ad390); }},
      {"spin", [&] { op_call(0x2ae8e0); op_call(0x2ae970); }},
      {"follow target", [&] { for (u32 e : {0x2b2060u, 0x2b2170u, 0x2b2b30u}) op_call(e); }},
      {"face target", [&] { for (u32 e : {0x2b2f80u, 0x2b2ff0u, 0x2b3300u}) op_call(e); }},
      {"jump to point", [&] {
         for (u32 e : {0x2b34b0u, 0x2b35a0u, 0x2b3710u, 0x2b3830u}) op_call(e);
         call<void>(0x2b3880, HANDLER, RUNNER);
       }},
      {"segment traverse", [&] { op_call(0x2bf6b0); op_call(0x2bf930); }},
      {"stream fire, charge and aim", [&] {
         for (u32 e : {0x2ba9e0u, 0x2babb0u, 0x2bae90u, 0x2bb390u, 0x2bb440u, 0x2bb520u}) op_call(e);
       }},
      {"wander turn", [&] { op_call(0x2bc240); call<void>(0x2bc510, HANDLER, RUNNER, 0.0f, 10.0f); }},
      {"timed interaction", [&] { for (u32 e : {0x2bc7b0u, 0x2bca50u, 0x2bcd60u}) op_call(e); }},
      {"aiming kind", [&] {
         for (u32 e : {0x2d28c0u, 0x2d2950u, 0x2d2b30u, 0x2d2cc0u, 0x2d2f90u, 0x2d8820u, 0x2d8890u,
                       0x2d8b10u, 0x2d8be0u, 0x2d8c10u, 0x2da9a0u, 0x2daa00u, 0x2daae0u})
           op_call(e);
       }},
      {"path ride", [&] {
         op_call(0x2aeb10);
         op_call(0x2aec60);
         call<void>(0x2af550, HANDLER, RUNNER, 0.1f, 0.1f);
         call<void>(0x2afd40, HANDLER, RUNNER, 0.1f, 0.5f, 0.5f);
         call<void>(0x2afe90, OUT, HANDLER, RUNNER, OFFSETS);
         call<void>(0x2afe60, OUT, HANDLER, RUNNER, OFFSETS);
         for (u32 e : {0x2b1e70u, 0x2b19e0u, 0x2b02e0u, 0x2b0140u, 0x2b01c0u, 0x2b0240u, 0x2b0ff0u})
           call<void>(e, HANDLER, RUNNER, 0.1f, OFFSETS, VELOCITIES, ACCELS);
         call<void>(0x2b0640, HANDLER, RUNNER, OFFSETS, 0.1f);
         call<void>(0x2b1fc0, HANDLER, RUNNER);
         call<void>(0x2b1d40, HANDLER, RUNNER);
       }},
      {"path cruise", [&] {
         op_call(0x2c9180);
         op_call(0x2c9290);
         call<void>(0x2ca8b0, HANDLER, RUNNER);
         call<void>(0x2c95b0, HANDLER, RUNNER, 0.1f, 0.1f);
         call<void>(0x2c9be0, HANDLER, RUNNER, 0.1f, 0.5f, 0.5f);
         call<void>(0x2c9dc0, OUT, HANDLER, RUNNER, OFFSETS);
         call<void>(0x2c9d90, OUT, HANDLER, RUNNER, OFFSETS);
         call<void>(0x2ca920, HANDLER, RUNNER, 0.1f, OFFSETS, VELOCITIES, ACCELS);
         call<void>(0x2ca650, HANDLER, RUNNER, OFFSETS, VELOCITIES, ACCELS, 0.1f);
         call<void>(0x2ca070, HANDLER, RUNNER, OFFSETS, 0.1f);
         call<void>(0x2caa70, HANDLER, RUNNER);
       }},
  };
  for (const auto& [variant, take_away] : no_data) {
    SCOPED_TRACE(variant);
    std::vector<Case> checked;
    for (const Case& k : ops)
      checked.push_back({k.what, [&, run = k.run] {
                           run();
                           EXPECT_TRUE(clips().empty());
                           EXPECT_TRUE(forwards.empty());  // nothing placed or turned
                           EXPECT_EQ(get_u32(D + PARAMS_FLAGS), 0xffffffffu);
                         }});
    const std::string err = each_case(checked, [&] {
      put_u32(D + PARAMS_FLAGS, 0xffffffff);  // the data object's flags, were it taken
      take_away();
    });
    EXPECT_NE(err.find("its current state has no data object: the state does nothing"),
              std::string::npos)
        << err;
  }
}

// An object whose name found no definition record turns at no rate, probes from its feet and
// keeps no threshold: its record's words are zeros.
TEST_F(HeldWords, ADefinitionOfNoRecordReadsAsZeros) {
  const std::vector<Case> cases = {
      {"stance turn", [&] {
         controlled();
         target = t.o;
         place(t, {-20, 0, 0, 1});
         put_f32(o.o + LOBJ_HEADING, 0.25f);
         op_call(0x2ad390, 0.5f);
         EXPECT_NEAR(heading_set(), 0.25f, 1e-6f);  // no rate: no turn
       }},
      {"face target turn", [&] {
         put_u32(D + FCE_KEY, 3);
         put_u32(o.o + LOBJ_TARGET_2316, t.o);
         place(t, {-20, 0, 0, 1});
         put_f32(o.o + LOBJ_HEADING, 0.25f);
         op_call(0x2b2ff0, 0.5f);
         EXPECT_NEAR(heading_set(), 0.25f, 1e-6f);
       }},
      {"jump turn", [&] {
         put_vec4(D + JTP_TARGET, {-20, 0, 0, 1});
         put_f32(o.o + LOBJ_HEADING, 0.25f);
         op_call(0x2b35a0, 0.5f);
         EXPECT_NEAR(heading_set(), 0.25f, 1e-6f);
       }},
      {"follow threshold", [&] {
         target = t.o;
         place(t, {0, 20, 0, 1});
         put_u32(D + FTG_KEY, KEY_CURRENT_TARGET);
         put_f32(D + FTG_REPLAN, 0.0f);
         op_call(0x2b2170, 0.1f);
       }},
      {"path ride entry and update", [&] {
         op_call(0x2aeb10);
         op_call(0x2aec60, 0.1f);
       }},
      {"path cruise entry and update", [&] {
         op_call(0x2c9180);
         op_call(0x2c9290, 0.1f);
       }},
  };
  each_case(cases, [&] { put_u32(o.o + LOBJ_DEF, 0); });
}

// The stance's group is the ScriptType21 its component record names: without the record, or
// with a word of another class there, the object has no group (0, nothing asked); without its
// centre record (the heap gave it none) the range is signalled and the centre kept nowhere.
TEST_F(HeldWords, TheStancesGroupAndCentreRecords) {
  auto grouped = [&] {
    put_u32(CONTROLLER + STH_RECORD_GROUP, GROUP);
    put_u32(GROUP + STH_GROUP_COUNT, 1);
    put_words(GROUP + STH_GROUP_ENTRIES, {o.o, 0});
    put_u32(o.o + STH_OBJ_CENTRE_RECORD, CENTRE_RECORD);
    for (u32 i = 0; i < 3; ++i) put_f32(o.o + STH_OBJ_THRESHOLDS + 4 * i, 5.0f);
    answers = {{241, 1}};
    asked.clear();
  };
  const std::vector<Case> cases = {
      {"no component record", [&] {
         put_u32(o.o + LOBJ_CONTROLLER, 0);
         EXPECT_EQ(run(0x2acf30), 0);
         EXPECT_TRUE(asked.empty());
       }},
      {"a group of another class", [&] {
         put_u32(GROUP + guest::GOBJ_DESCRIPTOR, CLASS_LARGE_OBJECT);
         EXPECT_EQ(run(0x2acf30), 0);
         EXPECT_TRUE(asked.empty());
       }},
      {"no centre record", [&] {
         put_u32(o.o + STH_OBJ_CENTRE_RECORD, 0);
         EXPECT_EQ(run(0x2acf30), -1);
         EXPECT_EQ(events(o.o), (std::vector<u32>{153, 154, 155}));
       }},
  };
  each_case(cases, grouped);
}

// A path ride or cruise along no path object (0 from the object's operation, or an object of
// another class) stands: nothing is followed, placed or moved. A path of the base class has no
// height word: the eye stands on the path. A blend from no path object is none.
TEST_F(HeldWords, ARideAlongNoPathStands) {
  const std::vector<Case> cases = {
      {"no path object", [&] {
         stub(op(PRH_OBJ_OP_PATH), 0);
         op_call(0x2aeb10);
         EXPECT_EQ(op_call(0x2aec60, 0.1f), -1);
         op_call(0x2c9180);
         EXPECT_EQ(op_call(0x2c9290, 0.1f), -1);
       }},
      {"a path of another class", [&] {
         put_u32(PATH + guest::GOBJ_DESCRIPTOR, CLASS_LARGE_OBJECT);
         op_call(0x2aeb10);
         op_call(0x2aec60, 0.1f);
         op_call(0x2c9180);
         op_call(0x2c9290, 0.1f);
       }},
      {"a path of the base class", [&] {
         put_u32(PATH + guest::GOBJ_DESCRIPTOR, guest::ST39_CLASS);
         op_call(0x2aeb10);
         call<void>(0x2af550, HANDLER, RUNNER, 0.1f, 0.0f);
         EXPECT_EQ(get_vec4(D + PRH_EYE), get_vec4(D + PRH_POS));
       }},
      {"a blend from no path", [&] {
         op_call(0x2aeb10);
         put_u8(D + PRH_BLENDING, 1);
         put_u32(D + PRH_BLEND_PATH, 0);
         call<void>(0x2af550, HANDLER, RUNNER, 0.1f, 0.0f);
         EXPECT_EQ(get_u8(D + PRH_BLENDING), 0u);
       }},
  };
  const std::string err = each_case(cases, [&] { forwards.clear(); });
  EXPECT_TRUE(forwards.empty());
  EXPECT_NE(err.find("is no path object: the ride stands"), std::string::npos) << err;
}

// The ride is the pad-driven kind's: an object of another class (a plain large object) is not
// ridden, and the face-target sources that go through a controller or query record the object
// lacks, or an order of another class, give no target.
TEST_F(HeldWords, AnObjectOfAnotherKindOrWithoutItsRecordsIsNone) {
  const Vec4 p{0.3f, 0.4f, 7, 1};
  const std::vector<Case> cases = {
      {"a ride of a plain large object", [&] {
         put_u32(o.o + guest::GOBJ_DESCRIPTOR, CLASS_LARGE_OBJECT);
         op_call(0x2aeb10);
         forwards.clear();
         op_call(0x2aec60, 0.1f);
         EXPECT_TRUE(forwards.empty());
       }},
      {"face sources without a controller or query", [&] {
         put_u32(o.o + LOBJ_CONTROLLER, 0);
         put_u32(o.o + LOBJ_QUERY, 0);
         for (u32 key : {1u, 4u, 5u, 6u}) {
           put_u32(D + FCE_KEY, key);
           put_u8(D + FCE_ARRIVED, 0);
           op_call(0x2b2ff0);
           EXPECT_EQ(d8(FCE_ARRIVED), 0u) << key;
         }
       }},
      {"face source of an order of another class", [&] {
         put_u32(CONTROLLER + BCTL_ORDER, t.o);
         place(t, p);
         put_u32(D + FCE_KEY, 1);
         put_u8(D + FCE_ARRIVED, 0);
         op_call(0x2b2ff0);
         EXPECT_EQ(d8(FCE_ARRIVED), 0u);
       }},
  };
  each_case(cases, [] {});
}

}  // namespace held_words_test
}  // namespace sc2_test
