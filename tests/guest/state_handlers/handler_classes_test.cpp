// The state-handler classes of the clip, flag and steering states: their parameter readers, their
// enter, update, move and exit methods, and the members they share.
#include <string>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/state_handlers/target_queries.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sh_test {
namespace handler_classes_test {

constexpr u32 DAMP = 0x130550, MOVE = 0x12fd30, CHAIN_LAST = 0x1300a0;
constexpr u32 CLIPMARK_ENTER = 0x1304e0, CLIPMARK_READ = 0x1305c0;
constexpr u32 FLAGSET_ENTER = 0x131870, FLAGSET_MOVE = 0x131930, FLAGSET_READ = 0x131990;
constexpr u32 CLIPSCRIPT_ENTER = 0x131a30, CLIPSCRIPT_READ = 0x131b20;
constexpr u32 CYCLE_ENTER = 0x12faf0, CYCLE_HOLD = 0x12fbf0, CYCLE_STEP = 0x12fca0;
constexpr u32 CYCLE_ADVANCE = 0x12fd60, CYCLE_READ = 0x12fea0;
constexpr u32 STEER_ENTER = 0x12fec0, STEER_UPDATE = 0x12ffd0, STEER_EXIT = 0x1301c0;
constexpr u32 STEER_TURN = 0x130220, STEER_READ = 0x1303c0;
constexpr u32 DRIFT_ENTER = 0x133700, DRIFT_UPDATE = 0x1337c0, DRIFT_EXIT = 0x1338b0;
constexpr u32 DRIFT_TURN = 0x133910, DRIFT_READ = 0x133ab0;

TEST_F(Handlers, SharedMembersDampAndMove) {
  put_vec4(o.o + LOBJ_VELOCITY, {10, 10, 3, 0});
  for (u32 entry : {0x130550u, 0x130a00u, 0x131900u, 0x131ad0u}) {
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER, 0.0f), -1);
    EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f);
  }
  call<s32>(DAMP, 0u, RUNNER, 1.0f);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 3, 0}));
  set_model_position(o, {0, 0, 50, 1});
  for (u32 entry : {0x12fd30u, 0x130190u, 0x130580u, 0x131750u}) {
    placed.clear();
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER, 0.5f), -1);
    ASSERT_EQ(placed.size(), 1u) << std::hex << entry;
  }
  // The descriptor getters and the methods that only answer a constant.
  const std::pair<u32, u32> descriptors[] = {{0x12feb0, 0x3690e8}, {0x1304d0, 0x3690f8},
                                             {0x130680, 0x369110}, {0x131180, 0x369128},
                                             {0x131860, 0x369138}, {0x131a20, 0x369148},
                                             {0x131bc0, 0x369160}};
  for (auto [entry, descriptor] : descriptors) EXPECT_EQ(call<u32>(entry, P), descriptor);
  for (u32 entry : {0x12ffc0u, 0x131170u, 0x131740u}) EXPECT_EQ(call<s32>(entry, P), 0);
  EXPECT_EQ(call<s32>(0x131730, P), 1);
  for (u32 entry : {0x1305b0u, 0x131980u, 0x131b00u, 0x131b10u}) EXPECT_EQ(call<s32>(entry, P), -1);
}

TEST_F(Handlers, TheChainEndsAtTheLastControllingObject) {
  const Obj a = large_object(1), b = large_object(2);
  EXPECT_EQ(call<u32>(CHAIN_LAST, o.o), o.o + LOBJ_INPUT);
  put_u32(o.o + LOBJ_CONTROLLING, a.o);
  put_u32(a.o + LOBJ_CONTROLLING, b.o);
  EXPECT_EQ(call<u32>(CHAIN_LAST, o.o), b.o + LOBJ_INPUT);
}

TEST_F(Handlers, ClipMarkReadsStartsAndMarks) {
  for (u32 w = 0; w < 24; w += 4) put_u32(P + w, 0xcccccccc);
  data({7, 1, f32_bits(2.5f), 9});
  EXPECT_EQ(read(CLIPMARK_READ), 1u);
  EXPECT_EQ(get_u32(P + PARAMS_FLAGS), 0u);
  EXPECT_EQ(get_u32(P + CLIPMARK_ANIM), 7u);
  EXPECT_EQ(get_u8(P + CLIPMARK_FLAG), 1u);
  EXPECT_EQ(get_f32(P + CLIPMARK_RATE), 2.5f);
  EXPECT_EQ(get_u8(P + CLIPMARK_STARTED), 0u);
  EXPECT_EQ(get_u32(P + CLIPMARK_WORD20), 9u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call<s32>(CLIPMARK_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{7, 0xffffffff, 1, 2.5f}, {7, 0xffffffff, 1, 2.5f}}));
  EXPECT_EQ(get_u8(P + CLIPMARK_STARTED), 1u);
  // Short data: the fields after the last whole word keep what they held, +20 too.
  for (u32 w = 0; w < 24; w += 4) put_u32(P + w, 0xcccccccc);
  data({7, 0});
  put_u32(STATE + STATE_DATA_BYTES, 10);
  EXPECT_EQ(read(CLIPMARK_READ), 0u);
  EXPECT_EQ(get_u32(P + PARAMS_FIRST), 7u);
  EXPECT_EQ(get_u8(P + CLIPMARK_FLAG), 0u);
  EXPECT_EQ(get_u32(P + CLIPMARK_RATE), 0xccccccccu);
  EXPECT_EQ(get_u32(P + CLIPMARK_WORD20), 0xccccccccu);
  EXPECT_EQ(get_u8(P + CLIPMARK_STARTED), 0u);
}

TEST_F(Handlers, FlagSetDefaultsAndEntry) {
  data({});
  EXPECT_EQ(read(FLAGSET_READ), 0u);
  EXPECT_EQ(get_u32(P + PARAMS_FIRST), 0xffffffffu);
  EXPECT_EQ(get_u8(P + FLAGSET_NO_MOVE), 0u);
  EXPECT_EQ(get_f32(P + FLAGSET_VALUE), 1.5f);
  put_u8(o.o + LOBJ_FLAGS488, 0x0b);
  EXPECT_EQ(call<s32>(FLAGSET_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(last(op(168)).f[0], 1.5f);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0x23u);
  set_model_position(o, {0, 0, 50, 1});
  call<s32>(FLAGSET_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(placed.size(), 1u);
  data({1, f32_bits(3.0f)});
  EXPECT_EQ(read(FLAGSET_READ), 1u);
  EXPECT_EQ(get_f32(P + FLAGSET_VALUE), 3.0f);
  EXPECT_EQ(call<s32>(FLAGSET_MOVE, 0u, RUNNER, 0.5f), -1);
  EXPECT_EQ(placed.size(), 1u);  // switched off
}

TEST_F(Handlers, ClipScriptStartsAClipAndResetsTheRotation) {
  data({4, 0, f32_bits(1.25f)});
  EXPECT_EQ(read(CLIPSCRIPT_READ), 1u);
  put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
  test::Mat4 handed{};
  stub_with(op(52), [&](GuestContext& c) { handed = get_mat4(reg_u32(c, R_A1)); });
  put_u32(o.o + LOBJ_SCRIPT_INSTANCE, 0);  // no instance: no script call
  EXPECT_EQ(call<s32>(CLIPSCRIPT_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{4, 0xffffffff, 0, 1.25f}}));
  EXPECT_EQ(handed[3], (test::Vec4{1, 2, 3, 1}));
  EXPECT_NEAR(handed[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(handed[1][1], 1.0f, 1e-5f);
}

class ClipCycle : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    // A draw object that hears of layer changes.
    put_u32(o.model + DRAW_OBJECT_WORD, 0x5d7000);
    put_u32(0x5d7000, 0x5d7100);
    put_u32(0x5d7100 + 16, 0x01f71000);
    stub(0x01f71000);
    put_u32(VT_MODEL + MODEL_OP_CLIP_TEST, 0x01f70000);
    stub_with(0x01f70000, [this](GuestContext& c) {
      const s32 index = s32(reg_u32(c, R_A1));
      tested.push_back(index);
      reg_set_u32(c, R_V0, std::count(accepted.begin(), accepted.end(), index) ? 1 : 0);
    });
    call<u32>(CYCLE_READ, P, STATE);
  }
  void advance(s32 step) { call<void>(CYCLE_ADVANCE, 0u, RUNNER, step); }
  s32 index() { return s32(get_u32(P + CLIPCYCLE_INDEX)); }
  std::vector<s32> tested, accepted;
};

TEST_F(ClipCycle, EntrySearchesFromTheKeptIndexAndSavesThePose) {
  accepted = {2};
  put_vec4(o.o + LOBJ_MATRIX, {5, 6, 7, 8});
  EXPECT_EQ(call<s32>(CYCLE_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(tested, (std::vector<s32>{-1, 0, 1, 2}));
  EXPECT_EQ(clips(), (std::vector<Clip>{{2, 0, 1, 1.0f}}));
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_EQ(get_vec4(P + CLIPCYCLE_MATRIX), (test::Vec4{5, 6, 7, 8}));
  tested.clear();
  call<s32>(CYCLE_ENTER, 0u, RUNNER);
  EXPECT_EQ(tested, (std::vector<s32>{2}));  // the kept index first, without moving on
  // The hold puts the saved matrix back.
  test::Mat4 handed{};
  stub_with(op(52), [&](GuestContext& c) { handed = get_mat4(reg_u32(c, R_A1)); });
  EXPECT_EQ(call<s32>(CYCLE_HOLD, 0u, RUNNER), -1);
  EXPECT_EQ(handed[0], (test::Vec4{5, 6, 7, 8}));
}

TEST_F(ClipCycle, TheIndexWrapsBothWays) {
  accepted = {0, 512};
  put_u32(P + CLIPCYCLE_INDEX, 510);
  advance(5);
  EXPECT_EQ(tested, (std::vector<s32>{515, 0}));  // the first step is not wrapped
  tested.clear();
  put_u32(P + CLIPCYCLE_INDEX, 0);
  accepted = {512};
  advance(-1);
  EXPECT_EQ(tested, (std::vector<s32>{-1, 512}));
  EXPECT_EQ(index(), 512);
}

TEST_F(ClipCycle, NoClipWithoutAModelOrWhenNoIndexIsAccepted) {
  put_u32(o.model + DRAW_OBJECT_WORD, 0);
  advance(1);
  EXPECT_TRUE(tested.empty());
  EXPECT_EQ(index(), -1);
  put_u32(o.model + DRAW_OBJECT_WORD, 0x5d7000);
  advance(1);  // nothing accepted: the search gives up
  EXPECT_EQ(tested.size(), size_t(CLIPCYCLE_SEARCH_LIMIT));
  EXPECT_TRUE(clips().empty());
}

TEST_F(ClipCycle, TheStepMovesOnOnlyWithAStepValue) {
  accepted = {0, 3};
  put_u32(P + CLIPCYCLE_INDEX, 0);
  put_vec4(o.o + LOBJ_VELOCITY, {10, 0, 0, 0});
  EXPECT_EQ(call<s32>(CYCLE_STEP, 0u, RUNNER, 1.0f), -1);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f);
  EXPECT_TRUE(tested.empty());
  put_u32(HANDLER_GLOBAL, 3);
  call<s32>(CYCLE_STEP, 0u, RUNNER, 1.0f);
  EXPECT_EQ(tested, (std::vector<s32>{3}));
  EXPECT_EQ(last(op(52)).a[0], o.o);  // the pose put back
}

TEST_F(ClipCycle, TheModelFlagIsRefreshedForOtherObjects) {
  accepted = {0};
  put_u8(o.model + 2340, 0x40);  // a named part
  put_u32(o.model + 2276 + 16 + 4, 1);  // the second surface
  call<s32>(CYCLE_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.model + 2340), 0x44u);
  put_u8(o.model + 2340, 0x40);
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  call<s32>(CYCLE_HOLD, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.model + 2340), 0x40u);
}

class SteerTurn : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    profiles({0, 5});
    put_f32(o.def + LDEF_TURN_RATE, 90.0f);
    put_f32(o.def + LDEF_TARGET_RANGE, 10.0f);
    stick(o.o, 0, 0);
    // The headings handed to the object (rotation matrices about z, row 0 = (cos h, sin h)).
    stub_with(op(52), [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      headings.push_back(std::atan2(get_f32(m + 4), get_f32(m)));
    });
  }
  // The stick of an object's input record: direction x and tilt.
  void stick(u32 object, f32 x, f32 tilt) {
    put_u8(object + LOBJ_INPUT + guest::PIR_INPUT_ENABLED, 1);
    put_f32(object + LOBJ_INPUT + guest::PIR_STICK1_DIR_X, x);
    put_f32(object + LOBJ_INPUT + guest::PIR_STICK1_MAG, tilt);
  }
  std::vector<f32> headings;
};

TEST_F(SteerTurn, ReadsTheProfileByIdOrKeepsTheFirst) {
  data({3, 1, f32_bits(1.5f), 5, f32_bits(2.0f)});
  EXPECT_EQ(read(STEER_READ), 1u);
  EXPECT_EQ(get_u32(P + STEER_ANIM), 3u);
  EXPECT_EQ(get_u8(P + STEER_FLAG), 1u);
  EXPECT_EQ(get_f32(P + STEER_RATE), 1.5f);
  EXPECT_EQ(get_u32(P + STEER_PROFILE), PROFILES + 160);
  EXPECT_EQ(get_f32(P + STEER_CLIP_ARG), 2.0f);
  EXPECT_EQ(get_u32(P + STEER_CHOSEN), 0u);
  data({3, 1, f32_bits(1.5f), 0});
  EXPECT_EQ(read(STEER_READ), 0u);
  EXPECT_EQ(get_u32(P + STEER_PROFILE), PROFILES);  // id 0: the first lookup stays
  EXPECT_EQ(get_f32(P + STEER_CLIP_ARG), -1.0f);
}

TEST_F(SteerTurn, EntryChoosesTheProfileStartsTheClipAndStops) {
  data({3, 1, f32_bits(1.5f), 5, f32_bits(2.9f)});
  read(STEER_READ);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  EXPECT_EQ(call<s32>(STEER_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(last(op(304)).a[1], 5u);
  EXPECT_EQ(get_u32(P + STEER_CHOSEN), PROFILES + 160);  // the object gave none
  EXPECT_EQ(clips(), (std::vector<Clip>{{3, 2, 1, 1.5f}}));
  EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), PROFILES + 160);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 3, 0}));
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 0u);
  // A profile of the object's own that locks the rotation; no clip for a negative animation.
  log.clear();
  profile_choice = 0x5d5000;
  put_u32(0x5d5000 + PROFILE_ROTATION_LOCK, 1);
  put_u32(P + STEER_ANIM, u32(-1));
  call<s32>(STEER_ENTER, 0u, RUNNER);
  EXPECT_TRUE(clips().empty());
  EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0x5d5000u);
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_EQ(call<s32>(STEER_EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(count(op(212)), 1u);
  EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0u);
  EXPECT_EQ(get_u32(P + STEER_CHOSEN), 0u);
}

// A state whose profile lookup found no record: the object is not asked, none is chosen or
// installed, no rotation lock; the clip still starts (one line).
TEST_F(SteerTurn, WithoutTheStatesProfileRecordNoneIsChosen) {
  for (u32 entry : {STEER_ENTER, DRIFT_ENTER}) {
    SCOPED_TRACE(entry);
    data({3, 1, f32_bits(1.5f), 5});
    read(entry == STEER_ENTER ? STEER_READ : DRIFT_READ);
    const u32 profile_at = entry == STEER_ENTER ? STEER_PROFILE : DRIFT_PROFILE;
    const u32 chosen_at = entry == STEER_ENTER ? STEER_CHOSEN : DRIFT_CHOSEN;
    put_u32(P + profile_at, 0);
    put_u32(P + chosen_at, 0x5d5000);
    put_u32(o.o + LOBJ_PROFILE, 0x5d5000);
    log.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<s32>(entry, 0u, RUNNER), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(op(304)), 0u);
    EXPECT_EQ(get_u32(P + chosen_at), 0u);
    EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0u);
    EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 0u);
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_NE(err.find("its state names no profile record: none is chosen"), std::string::npos) << err;
  }
}

TEST_F(SteerTurn, TheInputTurnsAnActivePlayer) {
  input_heading = 1.0f;
  stick(o.o, 0, 1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {10, 0, 0, 0});
  EXPECT_EQ(call<s32>(STEER_UPDATE, 0u, RUNNER, 0.5f), -1);
  EXPECT_EQ(count(op(108)), 0u);  // neither active nor controlled: no input
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f - 10.0f * 1.0f);  // damped (dt * 6 >= 1)
  registry_slot(0, o.o, 1);
  headings.clear();
  call<s32>(STEER_UPDATE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(last(op(108)).f[2], 1.0f);  // the object's own tilt
  // Turned from 0 towards 1.0 by dt x rate (0.5 x pi/2); then, without a target, to the
  // heading the object holds (the stand-in keeps it at 0).
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_NEAR(headings[0], 0.7853982f, 1e-4f);
  EXPECT_NEAR(headings[1], 0.0f, 1e-6f);
  // A controlled object reads the input of the chain's last object.
  const Obj other = large_object(1);
  stick(other.o, 0, 0.25f);
  put_u32(o.o + LOBJ_CONTROLLING, other.o);
  call<s32>(STEER_UPDATE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(last(op(108)).f[2], 0.25f);
}

TEST_F(SteerTurn, NoInputTurnWithoutZ) {
  registry_slot(0, o.o, 1);
  input_heading = 1.0f;
  stick(o.o, 5.0f, 0);
  put_f32(o.o + LOBJ_HEADING, 4.0f);
  headings.clear();
  call<s32>(STEER_UPDATE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(count(op(108)), 0u);
  // The target step alone: no target, so the heading wrapped into [-pi, pi].
  ASSERT_EQ(headings.size(), 1u);
  EXPECT_NEAR(headings[0], 4.0f - 6.2831855f, 1e-4f);
}

TEST_F(SteerTurn, TheTargetTurnNeedsRangeAndTheRelation) {
  // Facing -y from the origin; the query's target T is ahead when its displacement along the
  // heading passes sin(5 pi / 8).
  const Obj t = large_object(1);
  constexpr u32 QUERY = 0x5d6000;
  put_u32(o.o + LOBJ_QUERY, QUERY);
  put_u32(QUERY + guest::OKQ_OWNER, o.o);
  put_u32(QUERY + guest::OKQ_TARGET, t.o);
  put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
  const struct {
    test::Vec4 at;
    bool turns;
  } cases[] = {
      {{-3, -4, 0, 1}, true},  {{-6, -8, 0, 1}, false},  // at the range: no turn
      {{-3, 4, 0, 1}, false},  {{-5, 0, 0, 1}, false},   // behind, abeam: not ahead
  };
  for (const auto& k : cases) {
    put_vec4(t.o + LOBJ_POSITION, k.at);
    headings.clear();
    call<void>(STEER_TURN, 0u, RUNNER, 0.0f, 0.0f, 0.0f, 0.5f);
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_EQ(std::fabs(headings[0]) > 0.1f, k.turns) << k.at[0] << " " << k.at[1];
  }
}

TEST_F(SteerTurn, SteerDriftLooksUpItsProfileByAnIdFromZero) {
  profiles({7, 0, 5});
  const struct {
    std::initializer_list<u32> words;
    u32 profile;
  } cases[] = {
      {{3, 1, f32_bits(1.5f)}, PROFILES + 160},  // no id: the record of id 0
      {{3, 1, f32_bits(1.5f), u32(-4)}, PROFILES + 160},
      {{3, 1, f32_bits(1.5f), 5}, PROFILES + 320},
      {{3, 1, f32_bits(1.5f), 9}, 0},
  };
  for (const auto& k : cases) {
    data(k.words);
    EXPECT_EQ(read(DRIFT_READ), k.profile);
    EXPECT_EQ(get_u32(P + DRIFT_PROFILE), k.profile);
  }
  data({3, 1});
  put_u32(P + DRIFT_PROFILE, 0xcccccccc);
  EXPECT_EQ(read(DRIFT_READ), 0u);
  EXPECT_EQ(get_u32(P + DRIFT_PROFILE), 0xccccccccu);
}

TEST_F(SteerTurn, SteerDriftTakesTheObjectsOwnProfileAndLeavesTheMotion) {
  data({3, 1, f32_bits(1.5f), 5});
  read(DRIFT_READ);
  profile_choice = 0x5d5000;
  put_u32(0x5d5000 + PROFILE_ROTATION_LOCK, 1);
  EXPECT_EQ(call<s32>(DRIFT_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(last(op(304)).a[1], 5u);
  EXPECT_EQ(clips(), (std::vector<Clip>{{3, 0xffffffff, 1, 1.5f}}));
  EXPECT_EQ(get_u32(P + DRIFT_CHOSEN), 0x5d5000u);
  EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0x5d5000u);
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  // No input, no target: the heading stays and the motion is not damped.
  registry_slot(0, o.o, 1);
  put_u8(o.o + guest::GOBJ_ROTATION_LOCK, 0);
  put_f32(o.o + LOBJ_HEADING, 0.5f);
  put_vec4(o.o + LOBJ_VELOCITY, {10, 0, 0, 0});
  headings.clear();
  EXPECT_EQ(call<s32>(DRIFT_UPDATE, 0u, RUNNER, 0.5f), -1);
  EXPECT_EQ(count(op(108)), 0u);
  ASSERT_EQ(headings.size(), 1u);
  EXPECT_NEAR(headings[0], 0.5f, 1e-6f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f);
  // The input turns through the second copy of the turn.
  input_heading = 1.0f;
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  headings.clear();
  call<void>(DRIFT_TURN, 0u, RUNNER, 0.0f, 0.0f, 1.0f, 0.5f);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_NEAR(headings[0], 0.7853982f, 1e-4f);
  EXPECT_EQ(call<s32>(DRIFT_EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(count(op(212)), 1u);
  EXPECT_EQ(get_u32(o.o + LOBJ_PROFILE), 0u);
  EXPECT_EQ(get_u32(P + DRIFT_CHOSEN), 0u);
}

}  // namespace handler_classes_test
}  // namespace sh_test
