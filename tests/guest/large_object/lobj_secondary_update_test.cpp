// The secondary update (pair queue, script flags, input reset), the model set-up, the moving code
// and the camera-relative heading.
#include "guest/large_object/lobj_actions.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/guest/large_object/lobj_secondary_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 RUNNER_VT = 0x5a6000, FN_RUNNER = 0x0ed000, PAIR_RECORD = 0x7ad000;

class LobjSecondaryUpdate : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    recorders(RUNNER_VT, FN_RUNNER, 16);
    put_u32(RUNNER, RUNNER_VT);
    model();
    put_u32(OBJ + LO_MODEL, MODEL);
    put_u8(OBJ + LO_F495, LOSEC_F495_UPDATED);
    // The pair test answers by request: the requests in `forms` form a pair.
    on_call(FN_LO + LOSEC_PAIR_SLOT, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), LOSEC_PAIR_SLOT, {reg_u32(c, R_A1), reg_u32(c, R_A2), 0}, 0.0f});
      reg_set_u32(c, R_V0, forms.count(reg_u32(c, R_A2)));
    });
    put_u32(MODEL + PLINK_RECORD, PAIR_RECORD);
    put_words(PAIR_RECORD + PAIRREC_EVENTS, {301, 302});
    put_u32(PAIR_RECORD + PAIRREC_EVENT_COUNT, 2);
    call(0x17b330, OBJ + LO_PARTS, OBJ);  // the behaviour set, owned by the object
  }
  // The behaviour set's scan timer: the behaviours' update counts it down by the step.
  f32 scan_timer() { return get_f32(OBJ + LO_PARTS + BSET_SCAN_TIMER); }
  void requests(const std::vector<u32>& r) {
    put_u32(OBJ + LO_PAIR_COUNT, u32(r.size()));
    for (u32 i = 0; i < r.size(); ++i) put_u32(OBJ + LOSEC_PAIR_REQUESTS + 4 * i, r[i]);
  }
  std::map<u32, u32> forms;
};

TEST_F(LobjSecondaryUpdate, RunsOnlyAfterTheMainUpdateAndWhileNotFrozen) {
  struct Case {
    u8 f495, f488;
    bool runs;
  } cases[] = {{0, 0, false}, {LOSEC_F495_UPDATED, LO_F488_SUSPENDED, false}, {LOSEC_F495_UPDATED, 0, true}};
  for (const Case& k : cases) {
    put_f32(OBJ + LO_PARTS + BSET_SCAN_TIMER, 5.0f);
    put_u8(OBJ + LO_F495, k.f495);
    put_u8(OBJ + LO_F488, k.f488);
    requests({1});
    call(0x178610, OBJ, 0.25f);
    EXPECT_EQ(scan_timer(), k.runs ? 4.75f : 5.0f) << "the behaviours stepped";
    EXPECT_EQ(get_u32(OBJ + LO_PAIR_COUNT), k.runs ? 0u : 1u);
  }
}

TEST_F(LobjSecondaryUpdate, AtMostOnePairFormsAndEveryRequestIsDropped) {
  struct Case {
    const char* what;
    u32 target;
    u32 target_class;
    std::vector<u32> requests, forming;
    std::vector<u32> tried, events;
  } cases[] = {
      {"two that would form", OBJ2, LO_CLASS, {2, 3}, {2, 3}, {2}, {162, 301, 302}},
      {"the second forms", OBJ2, LO_CLASS, {1, 3}, {3}, {1, 3}, {162, 301, 302}},
      {"none forms", OBJ2, LO_CLASS, {1, 2}, {}, {1, 2}, {}},
      {"no target", 0, LO_CLASS, {2}, {2}, {}, {}},
      {"target not a large object", OBJ2, script_test::GAME_OBJECT_CLASS, {2}, {2}, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ops.clear();
    forms.clear();
    for (u32 f : k.forming) forms[f] = 1;
    answers[{OBJ, LOSEC_TARGET_SLOT}] = k.target;
    put_u32(OBJ2 + LO_DESCRIPTOR, k.target_class);
    requests(k.requests);
    call(0x178610, OBJ, 0.25f);
    std::vector<u32> tried;
    for (const Op& op : ops_of(OBJ, LOSEC_PAIR_SLOT)) {
      EXPECT_EQ(op.a[0], OBJ2);
      tried.push_back(op.a[1]);
    }
    EXPECT_EQ(tried, k.tried);
    EXPECT_EQ(raised(OBJ), k.events);
    EXPECT_EQ(get_u32(OBJ + LO_PAIR_COUNT), 0u);
  }
}

TEST_F(LobjSecondaryUpdate, ScriptFlagsAreHandedOverOnceInOrder) {
  put_string(LOSEC_FLAG_A_FUNCTION, "FlagA");
  put_string(LOSEC_FLAG_B_FUNCTION, "FlagB");
  put_string(LOSEC_FLAG_A_EVENT, "EventA");
  put_string(LOSEC_FLAG_B_EVENT, "EventB");
  put_string(LOSEC_FLAG_A_KEY, "Around");
  journal({{"FlagA", 0}, {"FlagB", 0}, {"EventA", 0}, {"EventB", 0}, {"Around", 4}}, 6);  // a float and a vector
  // The notice around the object reaches onlookers within 20.0 across and 5.0 up (the object
  // stands at the origin): the first only.
  onlookers({{{15, 0, 2.5f, 1}, instance(3)}, {{21, 0, 2.5f, 1}, instance(4)}, {{15, 0, 8.0f, 1}, instance(5)}});
  // The large target is of the other side; every class case of the game's jump table is cue 12's.
  put_u32(OBJ + LO_DEFINITION, DEF);
  put_u32(DEF + LODEF_SIDE, 1);
  put_u32(OBJ2 + LO_DEFINITION, LOSEC_DEF2);
  put_u32(LOSEC_DEF2 + LODEF_SIDE, 2);
  for (u32 i = 0; i < LOACT_CUE_CASE_COUNT; ++i) put_u32(LOACT_CUE_CASES + 4 * i, 0x17a900);
  put_u32(OBJ + LOSEC_INSTANCE, instance(0));
  put_u32(OBJ + LO_RELATED_B, OBJ2);
  put_u32(OBJ2 + LOSEC_INSTANCE, instance(1));
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_SCRIPT, LOSEC_PART);
  put_u32(LOSEC_PART + SCRIPTABLE_INSTANCE, instance(2));  // the component's script part
  answers[{OBJ, LOSEC_TARGET_SLOT}] = OBJ2;
  put_u32(OBJ + LO_SCRIPT_FLAGS_REQ, 3);
  call(0x178940, OBJ);
  // Each bit: the objects' functions, then the part's event.
  EXPECT_EQ(tick(instance(0), "FlagA"), 1u);
  EXPECT_EQ(tick(instance(1), "FlagA"), 2u);
  EXPECT_EQ(tick(instance(2), "EventA"), 3u);
  EXPECT_EQ(tick(instance(3), "Around"), 4u);  // the notice around follows bit 0's events
  EXPECT_EQ(tick(instance(1), "FlagB"), 5u);
  EXPECT_EQ(tick(instance(2), "EventB"), 6u);
  EXPECT_EQ(tick(instance(0), "FlagB"), 0u);  // bit 1 reaches the second object only
  EXPECT_EQ(arg("Around", 0), f32_bits(20.0f));  // the notice's reach
  EXPECT_EQ(tick(instance(4), "Around"), 0u);
  EXPECT_EQ(tick(instance(5), "Around"), 0u);
  // The cue against the large target (by the class case the game's table gives it).
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{12});
  EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), 3u);
  EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_REQ), 0u);

  // Bit 0 again: nothing; a new bit alone: only its calls.
  const u32 calls_so_far = get_u32(script.base);
  cue_test::clear_cue_requests();
  put_u32(OBJ + LO_SCRIPT_FLAGS_REQ, 1);
  call(0x178940, OBJ);
  EXPECT_EQ(get_u32(script.base), calls_so_far);
  EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_REQ), 0u);
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

TEST_F(LobjSecondaryUpdate, BitZeroWithoutSecondObjectComponentOrLargeTarget) {
  put_string(LOSEC_FLAG_A_FUNCTION, "FlagA");
  journal({{"FlagA", 0}});
  put_u32(OBJ + LOSEC_INSTANCE, instance(0));
  answers[{OBJ, LOSEC_TARGET_SLOT}] = OBJ2;
  put_u32(OBJ2 + LO_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
  put_u32(OBJ + LO_SCRIPT_FLAGS_REQ, 1);
  call(0x178940, OBJ);
  EXPECT_EQ(tick(instance(0), "FlagA"), 1u);
  EXPECT_EQ(get_u32(script.base), 1u);  // no component: no part's event
  EXPECT_TRUE(cue_test::requested_cues().empty());
  EXPECT_EQ(get_u32(OBJ + LO_SCRIPT_FLAGS_DONE), 1u);
}

TEST_F(LobjSecondaryUpdate, InputResetWhenTheRunnerAsks) {
  struct Case {
    const char* what;
    u32 runner_answer;
    bool controlled;
    u32 holders;
    u32 reset;  // the record whose held latch is cleared; 0: none
  } cases[] = {
      {"plain object without holders", 1, false, 0, 0},
      {"controlled object", 1, true, 0, OBJ + LO_PARAMS},
      {"chain of holders", 1, false, OBJ2, OBJ2 + LO_PARAMS},
      {"runner does not ask", 2, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(OBJ + LO_RUNNER, RUNNER);
    answers[{RUNNER, LOSEC_RUNNER_INPUT_SLOT}] = k.runner_answer;
    put_u32(OBJ + LO_DESCRIPTOR, k.controlled ? LOSEC_CONTROLLED_CLASS : LO_CLASS);
    put_u32(OBJ + LO_INPUT_HOLDERS, k.holders);
    for (const u32 r : {OBJ + LO_PARAMS, OBJ2 + LO_PARAMS}) {
      put_u32(r + PIR_BINDING_COUNT, 1);
      put_u8(r + PB_FIRED, 1);
      put_u8(r + PB_HOLD, 1);  // only a clear of every latch takes it
    }
    call(0x178610, OBJ, 0.25f);
    for (const u32 r : {OBJ + LO_PARAMS, OBJ2 + LO_PARAMS})
      EXPECT_EQ(get_u8(r + PB_FIRED), r == k.reset ? 0u : 1u) << r;
  }
}

TEST_F(LobjSecondaryUpdate, ModelSetupHandsTheTablesValuesToTheModel) {
  std::vector<u32> got;
  on_call(FN_MODEL + LOSEC_MODEL_SETUP_SLOT, [&](GuestContext& c) {
    got.clear();
    for (u32 r = R_A0; r <= R_T3; ++r) got.push_back(reg_u32(c, r));
    const u32 sp = reg_u32(c, R_SP);
    for (u32 s = 0; s < 11; ++s) got.push_back(get_u32(sp + 8 * s));
    for (u32 w = 0; w < 7; ++w) got.push_back(get_u32(get_u32(sp + 8 * 9) + 4 * w));
  });
  // Every key the set-up reads, each with a value of its own; two of the seven words are zero.
  std::vector<std::pair<u32, u32>> items;
  const u32 keys[] = {1, 0, 2, 3, 20, 21, 22, 23, 150, 151, 152, 153, 154, 155, 156};
  for (u32 k : keys) items.push_back({k, 1000 + k});
  for (u32 k = 8500; k < 8507; ++k) items.push_back({k, k == 8502 || k == 8505 ? 0 : k});
  const u32 table = TEXT;
  put_u32(table + 8, u32(items.size()));
  for (u32 i = 0; i < items.size(); ++i) put_words(table + 12 + 16 * i, {items[i].first, 0, 0, items[i].second});
  call(0x16bad0, OBJ, table);
  std::vector<u32> want = {MODEL};
  for (u32 k : keys) want.push_back(1000 + k);
  want.push_back(5);  // non-zero words
  want.push_back(0);  // their address, checked through the words below
  want.push_back(0);
  want.insert(want.end(), {8500, 8501, 0, 8503, 8504, 0, 8506});
  ASSERT_EQ(got.size(), want.size());
  want[17] = got[17];
  EXPECT_NE(got[17], 0u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(get_u32(OBJ + LO_MODEL_TABLE), table);

  // A table without any key: zeros, no word counted.
  put_u32(table + 8, 0);
  call(0x16bad0, OBJ, table);
  EXPECT_EQ(std::vector<u32>(got.begin() + 1, got.begin() + 16), std::vector<u32>(15, 0));
  EXPECT_EQ(got[16], 0u);
  EXPECT_EQ(std::vector<u32>(got.begin() + 19, got.end()), std::vector<u32>(7, 0));
}

TEST_F(LobjSecondaryUpdate, MovingCodeFollowsTheModelsMode) {
  for (auto [mode, code] : {std::pair{15u, 1u}, {16u, 7u}, {0u, 7u}}) {
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = mode;
    EXPECT_EQ(call<u32>(0x16bd90, OBJ), code) << mode;
  }
}

class LobjSecondaryCamera : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    put_f32(LOSEC_CAMERA_W_TOLERANCE, 0.1f);
    put_f32(LOSEC_CAMERA_ANGLE_TOLERANCE, 5.0f);  // degrees
    put_f32(OBJ + LOSEC_CAMERA_W, 100.0f);        // far from every input: the first call refreshes
  }
  void camera(const Vec4& row, u8 flags = 0) {
    put_vec4(LOSEC_CAMERA + LOSEC_CAMERA_ROW1, row);
    put_u8(LOSEC_CAMERA + LOSEC_CAMERA_FLAGS, flags);
  }
  f32 heading(f32 x, f32 y, f32 w = 0.0f) { return call<f32>(0x16b520, OBJ, x, y, w); }
};

TEST_F(LobjSecondaryCamera, WorkedExamples) {
  struct Case {
    f32 x, y;
    Vec4 row;
    f32 want;
  } cases[] = {
      {0, 1, {0, -1, 0, 0}, 0.0f},
      {1, 0, {0, -1, 0, 0}, -MATH_HALF_PI},
      {0, 0, {1, 0, 0, 0}, -MATH_HALF_PI},  // no input: the camera's heading alone
      {-1, 0, {-1, 0, 0, 0}, MATH_PI},      // pi/2 + pi/2 stays pi
  };
  for (const Case& k : cases) {
    put_f32(OBJ + LOSEC_CAMERA_W, 100.0f);
    camera(k.row);
    EXPECT_EQ(heading(k.x, k.y), k.want) << k.x << "," << k.y;
    EXPECT_EQ(get_f32(OBJ + LOSEC_CAMERA_W), 0.0f);
  }
}

// Without a director (the heap had no room for it) the input is read against the world's own
// axes; nothing is read from address 0, where low memory holds a camera row of heading pi/2.
TEST_F(LobjSecondaryCamera, WithoutADirectorTheInputIsReadAgainstTheWorld) {
  put_u32(LOSEC_CAMERA_SLOT0, 0);
  put_vec4(LOSEC_CAMERA_ROW1, {-1, 0, 0, 0});
  put_u8(LOSEC_CAMERA_FLAGS, LOSEC_CAMERA_KEEP);
  EXPECT_EQ(heading(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(heading(1.0f, 0.0f), -MATH_HALF_PI);
  EXPECT_EQ(get_u8(OBJ + LO_F495) & LOSEC_F495_CAMERA_CACHE, 0u) << "nothing kept for no camera";
}

TEST_F(LobjSecondaryCamera, TheCachedHeadingIsKeptOnlyWhereTheCameraAllows) {
  struct Case {
    const char* what;
    u8 flags;
    f32 x2, y2, w2;
    bool cached;  // the second call uses the first camera heading
  } cases[] = {
      {"steady input, camera allows", LOSEC_CAMERA_KEEP, 0.0f, 1.0f, 0.05f, true},
      {"steady input, camera does not allow", 0, 0.0f, 1.0f, 0.0f, false},
      {"third value moved", LOSEC_CAMERA_KEEP, 0.0f, 1.0f, 0.2f, false},
      {"input turned", LOSEC_CAMERA_KEEP, 1.0f, 1.0f, 0.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u8(OBJ + LO_F495, 0);
    put_f32(OBJ + LOSEC_CAMERA_W, 100.0f);
    camera({0, -1, 0, 0}, k.flags);
    EXPECT_EQ(heading(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(get_u8(OBJ + LO_F495) & LOSEC_F495_CAMERA_CACHE, 0u);  // refreshed, not yet kept
    camera({1, 0, 0, 0}, k.flags);                                    // the camera turned by -pi/2
    const f32 input = heading(k.x2, k.y2, k.w2) - (k.cached ? 0.0f : -MATH_HALF_PI);
    EXPECT_EQ(get_u8(OBJ + LO_F495) & LOSEC_F495_CAMERA_CACHE, k.cached ? LOSEC_F495_CAMERA_CACHE : 0u);
    EXPECT_NEAR(input, k.x2 == 0.0f ? 0.0f : -MATH_PI / 4, 2e-4f);
  }
}

}  // namespace
}  // namespace lobj_test

namespace lobj_test {
namespace {

TEST_F(LobjSecondaryUpdate, TheComponentStepsWhenTheObjectSaysSo) {
  // The component's script part (a ScriptType20) runs its step function with the frame's step.
  put_string(state_classes_1::ST20_STEP_FUNCTION, "Step");
  journal({{"Step", 1}}, 1);
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT, OBJ);  // owner
  put_u32(COMPONENT + LOC_SCRIPT, LOSEC_PART);
  put_u32(COMPONENT + LOC_RUNNER_PART, state_handlers::VT_CONTROLLER_RUNNER);
  put_u32(LOSEC_PART + SCRIPTABLE_INSTANCE, instance(0));
  put_u32(LOSEC_PART + state_classes_1::ST20_TARGET, OBJ);
  for (u8 flags : {u8(0), LOSEC_F488_STEP_COMPONENT}) {
    put_u8(OBJ + LO_F488, flags);
    call(0x178610, OBJ, 0.125f);
    EXPECT_EQ(tick(instance(0), "Step"), flags != 0 ? 1u : 0u);
  }
  EXPECT_EQ(arg("Step", 0), f32_bits(0.125f));
}

}  // namespace
}  // namespace lobj_test
