// The pair-move and avoid-turn states on a planted object, its partner and their pair
// definitions: the timed move, the partner checks, the entry's calls on the partner, the
// avoid-turn reader, entry, steering, obstacle probes and the turn around a partner.
#include <cmath>
#include <functional>

#include "tests/guest/state_classes_1/edge_hang_fixture.h"
#include "tests/support/low_memory.h"

namespace ehang_test {
namespace {

constexpr u32 DEF = 0x5cd000, PARTNER_DEF = 0x5cd400, PART_TABLE = 0x5cd800;
constexpr u32 COMPONENT = 0x5cd900, PARTNER_COMPONENT = 0x5cda00, CODE_RECORD = 0x5cdb00;
constexpr u32 PARTNER_RUNNER = 0x5ce000, PARTNER_STATE = 0x5ce100, PARTNER_ENTRIES = 0x5ce200;
constexpr u32 PARTNER_DATA = 0x5ce300, SPAWN_TABLE = 0x5ce400, SCRIPT_OBJECT = 0x5ce800;
constexpr u32 PART_OP = 0x01f30000;

struct Case {
  const char* what;
  std::function<void()> run;  // runs a frame of a state and checks its answer
};

class PairMove : public EdgeHangTest {
 protected:
  void SetUp() override {
    EdgeHangTest::SetUp();
    partner = large_object(1);
    put_u32(o.model + PAIRM_DEF, DEF);
    put_u32(partner.model + PAIRM_DEF, PARTNER_DEF);
    put_u32(partner.o + LOBJ_CONTROLLER, PARTNER_COMPONENT);
    put_u32(PARTNER_COMPONENT + PAIR_COMPONENT_PART, PART_TABLE);
    for (u32 slot : {PAIR_PART_OP_A, PAIR_PART_OP_B}) {
      put_u32(PART_TABLE + slot, PART_OP + slot);
      stub(PART_OP + slot);
    }
    put_u32(VT_LOBJ + PAIR_LOBJ_OP_228, op(PAIR_LOBJ_OP_228));
    stub(op(PAIR_LOBJ_OP_228));
  }
  void window(f32 start, f32 end) {
    put_f32(DEF + PAIRDEF_WINDOW_START, start);
    put_f32(DEF + PAIRDEF_WINDOW_END, end);
  }
  void def_events(u32 def, std::initializer_list<u32> codes) {
    put_u32(def + PAIRDEF_EVENT_COUNT, u32(codes.size()));
    u32 i = 0;
    for (u32 e : codes) put_u32(def + PAIRDEF_EVENTS + 4 * i++, e);
  }
  void partnered(u8 mode = 0) {
    put_u32(o.model + PAIRM_PARTNER, partner.o);
    put_u8(o.model + PAIRM_MODE, mode);
  }
  // The partner's component code (14 keeps the link).
  void partner_code(u32 code) {
    put_u32(PARTNER_COMPONENT + 52, CODE_RECORD);
    put_u32(CODE_RECORD + 8, code);
  }
  // The partner runs a state of kind `kind` whose data is PARTNER_DATA.
  void partner_state(u32 kind) {
    put_u32(partner.o + LOBJ_SUB_RUNNER, PARTNER_RUNNER);
    put_u32(PARTNER_RUNNER + RUNNER_CURRENT, PARTNER_STATE);
    put_u32(PARTNER_RUNNER + RUNNER_ENTRIES, PARTNER_ENTRIES);
    put_u32(PARTNER_RUNNER + RUNNER_DEF, PARTNER_RUNNER + 0x80);  // of one state
    put_u32(PARTNER_RUNNER + 0x80 + DEF_STATE_COUNT, 1);
    put_u32(PARTNER_STATE + STATE_KIND, kind);
    put_u32(PARTNER_STATE + STATE_POSITION, 0);
    put_u32(PARTNER_ENTRIES, PARTNER_DATA);
  }
  // The part operations, the partner's events and its operation 228, in the order they came.
  std::vector<u32> partner_calls() const {
    std::vector<u32> seen;
    for (const Call& c : log) {
      if (c.address == PART_OP + PAIR_PART_OP_A || c.address == PART_OP + PAIR_PART_OP_B)
        seen.push_back(c.address - PART_OP);
      if (c.address == op(LOBJ_OP_EVENT) && c.a[0] == partner.o) seen.push_back(c.a[1]);
      if (c.address == op(PAIR_LOBJ_OP_228)) seen.push_back(228);
    }
    return seen;
  }
  Obj partner;
};

// Window 1.0 s to 3.0 s, steps of 0.5 s: no move in the first two frames, then a quarter of the
// move vector per frame; the time stays at the window's end.
TEST_F(PairMove, MoveSpreadsTheVectorOverTheWindow) {
  window(1.0f, 3.0f);
  put_vec4(o.model + PAIRM_POINT_A, {0, 0, 0, 0});
  put_vec4(o.model + PAIRM_POINT_B, {4, 8, 0, 0});
  place({1, 1, 1, 1});
  call<s32>(0x298740, 0u, RUNNER);
  EXPECT_EQ(get_f32(P + PAIRMV_TIME), 0.0f);
  const f32 times[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f};
  const Vec4 at[] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {2, 3, 1, 1}, {3, 5, 1, 1},
                     {4, 7, 1, 1}, {5, 9, 1, 1}, {5, 9, 1, 1}};
  for (u32 i = 0; i < 7; ++i) {
    call<s32>(0x298a70, 0u, RUNNER, 0.5f);
    EXPECT_EQ(get_f32(P + PAIRMV_TIME), times[i]) << i;
    EXPECT_EQ(position(), at[i]) << i;
  }
}

TEST_F(PairMove, InvalidWindowPlacesTheObjectAtPointB) {
  struct Case {
    f32 start, end;
  };
  for (const Case& k : {Case{1, 1}, Case{-1, 3}, Case{1, -1}, Case{2, 1}}) {
    window(k.start, k.end);
    put_vec4(o.model + PAIRM_POINT_B, {7, 8, 9, 0});
    place({1, 1, 1, 1});
    call<s32>(0x298740, 0u, RUNNER);
    EXPECT_EQ(get_f32(P + PAIRMV_TIME), -1.0f);
    EXPECT_EQ(position(), (Vec4{7, 8, 9, 1}));
    call<s32>(0x298a70, 0u, RUNNER, 5.0f);
    EXPECT_EQ(position(), (Vec4{7, 8, 9, 1}));
    EXPECT_EQ(get_f32(P + PAIRMV_TIME), -1.0f);
  }
}

// The definition's events come every frame; the partner keeps its link while its component
// code is 14, and its life and health are checked even in the frame that drops it.
TEST_F(PairMove, UpdateWatchesThePartner) {
  window(-1, -1);
  put_f32(P + PAIRMV_TIME, -1.0f);
  def_events(DEF, {300, 301});
  put_u32(DEF + PAIRDEF_HEALTH, 5);
  struct Case {
    u32 code;
    s32 health;
    u8 mode;
    std::vector<u32> events;
    bool kept;
  };
  const Case cases[] = {
      {14, 10, 0, {300, 301, 162}, true},
      {14, 10, 1, {300, 301, 163}, true},
      {3, 10, 0, {300, 301}, false},
      {3, 0, 0, {300, 301, 181, 182}, false},
      {14, 5, 0, {300, 301, 162, 182}, true},
  };
  for (const Case& k : cases) {
    partnered(k.mode);
    partner_code(k.code);
    put_u32(partner.o + LOBJ_HEALTH, u32(k.health));
    log.clear();
    for (int frame = 0; frame < 2; ++frame) {
      call<s32>(0x298a70, 0u, RUNNER, 0.1f);
      EXPECT_EQ(events(o.o), k.events);
      EXPECT_EQ(get_u32(o.model + PAIRM_PARTNER), k.kept ? partner.o : 0u);
      log.clear();
      partnered(k.mode);
    }
  }
  // A partner that must be in the spawn table and is not counts as absent.
  partnered(0);
  partner_code(14);
  put_u8(o.model + PAIRM_SPAWN_CHECK, 1);
  call<s32>(0x298a70, 0u, RUNNER, 0.1f);
  EXPECT_EQ(get_u32(o.model + PAIRM_PARTNER), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{300, 301}));
}

TEST_F(PairMove, EntryTriggersThePartnerAndTellsTheScript) {
  window(0, 1);
  partnered(0);
  def_events(PARTNER_DEF, {400});
  put_u32(o.o + LOBJ_CONTROLLER, COMPONENT);
  put_u32(COMPONENT + EHANG_COMPONENT_RECORD, SCRIPT_OBJECT);
  // The script object's functions named by the game's two texts count their calls.
  put_string(PAIR_EVENT_PLAIN, "Paired");
  put_string(PAIR_EVENT_MODE, "PairedHeld");
  const test::ScriptImage img = counting_script(SCRIPT_OBJECT, {{"Paired", 0}, {"PairedHeld", 4}});
  put_f32(o.model + PAIRM_VALUE48, 2.5f);
  put_u8(o.o + LOBJ_PAIR_FLAGS, 0x0b);
  call<s32>(0x298740, 0u, RUNNER);
  EXPECT_EQ(partner_calls(), (std::vector<u32>{228, 28, 163, 400, 24, 28}));
  EXPECT_EQ(get_u8(o.o + LOBJ_PAIR_FLAGS), 0x73u);
  EXPECT_EQ(last(model_op(PAIR_MODEL_OP_48)).f[0], 2.5f);
  EXPECT_EQ(last(model_op(PAIR_MODEL_OP_68)).f[0], 1.0f);
  EXPECT_EQ(script_global(img, 0), 1u);
  EXPECT_EQ(script_global(img, 4), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), 1u);
  // In the other mode the partner is left alone and the script hears the other name.
  log.clear();
  partnered(1);
  call<s32>(0x298740, 0u, RUNNER);
  EXPECT_EQ(count(op(PAIR_LOBJ_OP_228)), 0u);
  EXPECT_EQ(script_global(img, 0), 1u);
  EXPECT_EQ(script_global(img, 4), 1u);
}

// An object the heap gave no model object (0 at +468) has no pair: no definition's events, no
// window, no partner and no turn rate. Its states still run, and nothing is read or written from
// address 0 up, where low memory holds a pattern.
TEST_F(PairMove, WithoutAModelObjectThereIsNoPair) {
  put_u32(o.o + LOBJ_MODEL, 0);
  put_vec4(o.o + LOBJ_POSITION, {1, 1, 1, 1});
  registry_slot(0, o.o, 1);
  tilt(0.5f);
  input_heading = 1.0f;
  put_u8(o.o + LOBJ_PAIR_FLAGS, PAIR_F493_STEER);
  put_f32(o.o + LOBJ_HEADING, 0.25f);
  put_f32(o.o + LOBJ_PAIR_COUNTDOWN, 1.0f);
  data({30, 1, f32_bits(1.5f), f32_bits(-2.7f)});
  read(0x2995d0);
  const Case cases[] = {
      {"the move's entry", [&] {
         call<s32>(0x298740, 0u, RUNNER);
         EXPECT_EQ(get_f32(P + PAIRMV_TIME), -1.0f);
         EXPECT_EQ(count(model_op(PAIR_MODEL_OP_48)), 0u);
       }},
      {"the move: no definition's events", [&] {
         call<s32>(0x298a70, 0u, RUNNER, 0.5f);
         EXPECT_EQ(events(o.o), std::vector<u32>{});
       }},
      {"the move's leave", [&] { call<s32>(0x298ca0, 0u, RUNNER); }},
      {"the turn's entry: its own clip alone", [&] {
         call<s32>(0x298ce0, 0u, RUNNER);
         ASSERT_EQ(calls(op(124)).size(), 1u);
         EXPECT_EQ(calls(op(124))[0].a[0], o.o);
       }},
      {"the steering: no turn rate", [&] {
         call<s32>(0x298e00, 0u, RUNNER, 0.5f);
         EXPECT_EQ(get_f32(P + AVTURN_HEADING), 0.25f);
         EXPECT_EQ(get_f32(P + AVTURN_DELTA), 0.0f);
       }},
      {"the turn's move", [&] { call<s32>(0x298fe0, 0u, RUNNER, 0.1f); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    log.clear();
    EXPECT_TRUE(test::low_memory_kept(k.run)) << "written through address 0";
    EXPECT_EQ(position(), (Vec4{1, 1, 1, 1})) << "nothing moved it as a pair";
    EXPECT_EQ(count(op(PAIR_LOBJ_OP_228)), 0u) << "no partner";
  }
}

// A partner the heap gave no component has no part to call; the rest of the entry goes on.
TEST_F(PairMove, EntryWithAPartnerWithoutAComponentTellsNoPart) {
  window(0, 1);
  partnered(0);
  def_events(PARTNER_DEF, {400});
  put_u32(partner.o + LOBJ_CONTROLLER, 0);
  EXPECT_TRUE(test::low_memory_kept([&] { call<s32>(0x298740, 0u, RUNNER); }));
  EXPECT_EQ(partner_calls(), (std::vector<u32>{228, 163, 400}));
}

TEST_F(PairMove, LeaveClearsTheModelFlagTheEntrySet) {
  window(0, 1);
  give_instance(o);
  call<s32>(0x298740, 0u, RUNNER);
  EXPECT_TRUE(model_flag20(o));
  EXPECT_EQ(call<s32>(0x298ca0, 0u, RUNNER), -1);
  EXPECT_FALSE(model_flag20(o));
}

TEST_F(PairMove, AvoidTurnReaderAndEntry) {
  data({30, 1, f32_bits(1.5f)});
  EXPECT_EQ(read(0x2995d0), 0u);
  EXPECT_EQ(get_f32(P + AVTURN_COUNT), -1.0f);
  data({30, 1, f32_bits(1.5f), f32_bits(-2.7f)});
  EXPECT_EQ(read(0x2995d0), 1u);
  put_u32(partner.model + MODEL_DRAW_OBJECT, 1);
  partnered(0);
  put_f32(o.o + LOBJ_HEADING, 0.75f);
  put_u8(P + AVTURN_PROBED, 1);
  put_u8(P + AVTURN_FOUND, 1);
  call<s32>(0x298ce0, 0u, RUNNER);
  std::vector<std::pair<u32, Start>> got;
  for (const Call& c : calls(op(124))) got.push_back({c.a[0], {c.a[1], c.a[2], c.a[3], c.a[4], c.a[6]}});
  const Start start{30, u32(-2), 0, 1, 0};
  EXPECT_EQ(got, (std::vector<std::pair<u32, Start>>{{o.o, start}, {partner.o, start}}));
  EXPECT_EQ(last(op(124)).f[0], 1.5f);
  EXPECT_EQ(get_f32(P + AVTURN_HEADING), 0.75f);
  EXPECT_EQ(get_u8(P + AVTURN_PROBED), 0u);
  EXPECT_EQ(get_u8(P + AVTURN_FOUND), 0u);
  // In the partner's mode nothing starts.
  log.clear();
  put_u8(o.model + PAIRM_MODE, 1);
  call<s32>(0x298ce0, 0u, RUNNER);
  EXPECT_EQ(count(op(124)), 0u);
}

TEST_F(PairMove, SteeringTurnsTowardsThePadAtTheDefinitionsRate) {
  registry_slot(0, o.o, 1);
  put_u8(o.o + LOBJ_PAIR_FLAGS, PAIR_F493_STEER);
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  put_f32(o.o + LOBJ_PAIR_COUNTDOWN, 1.0f);
  tilt(0.5f);
  input_heading = 1.0f;
  struct Case {
    f32 rate;  // degrees per second
    f32 turned;
  };
  for (const Case& k : {Case{0.0f, 0.0f}, Case{57.29578f, 0.5f}}) {
    put_f32(DEF + PAIRDEF_TURN_RATE, k.rate);
    call<s32>(0x298e00, 0u, RUNNER, 0.5f);
    EXPECT_NEAR(get_f32(P + AVTURN_HEADING), k.turned, 1e-5f);
    EXPECT_EQ(get_f32(P + AVTURN_DELTA), get_f32(P + AVTURN_HEADING));
  }
  EXPECT_EQ(get_f32(o.o + LOBJ_PAIR_COUNTDOWN), 0.0f);
  EXPECT_EQ(events(o.o), std::vector<u32>{});
  call<s32>(0x298e00, 0u, RUNNER, 0.5f);
  EXPECT_EQ(events(o.o), std::vector<u32>{PAIR_EV_COUNTDOWN});
  // Without the steering bit only the countdown runs.
  put_u8(o.o + LOBJ_PAIR_FLAGS, 0);
  put_f32(P + AVTURN_HEADING, 9.0f);
  call<s32>(0x298e00, 0u, RUNNER, 0.5f);
  EXPECT_EQ(get_f32(P + AVTURN_DELTA), 0.0f);
  EXPECT_EQ(get_f32(P + AVTURN_HEADING), 9.0f);
}

// Eight probes of length 10 around the object, two sizes above its feet: the hit nearest in x
// and y wins; the target heading points from it towards the object; without hits it stays.
TEST_F(PairMove, ProbesPointAwayFromTheNearestObstacle) {
  place({0, 0, 0, 1});
  put_f32(AVTURN_PROBE_LENGTH, 10.0f);
  put_f32(o.o + LOBJ_HEADING, 0.3f);
  // Walls facing the object, 10 * first away along -y (where probe 0 looks: row 1 is +y) and
  // 10 * second away along +x.
  const auto walls = [&](f32 first, f32 second) {
    reset_world();
    if (first > 0) wall({0, -10 * first, 4, 1}, {0, 1, 0, 0}, u16(AVTURN_PROBE_MASK));
    if (second > 0) wall({10 * second, 0, 4, 1}, {-1, 0, 0, 0}, u16(AVTURN_PROBE_MASK));
  };
  walls(0, 0);
  call<void>(0x2992b0, 0u, RUNNER);
  EXPECT_EQ(get_f32(P + AVTURN_TARGET), 0.3f);
  EXPECT_EQ(get_u8(P + AVTURN_PROBED), 1u);
  // The wall 3 away is the obstacle, whichever of the two it is.
  for (auto [first, second] : {std::pair{0.3f, 0.5f}, std::pair{0.5f, 0.3f}}) {
    log.clear();
    put_u8(P + AVTURN_FOUND, 0);
    walls(first, second);
    call<void>(0x2992b0, 0u, RUNNER);
    const Vec4 obstacle = get_vec4(P + AVTURN_OBSTACLE);
    EXPECT_NEAR(std::hypot(obstacle[0], obstacle[1]), 3.0f, 1e-4f);
    EXPECT_NEAR(obstacle[2], 4.0f, 1e-6f);  // probes start two sizes above the feet
    EXPECT_EQ(obstacle[1] < -2.9f, first < second);
    EXPECT_EQ(get_u8(P + AVTURN_FOUND), 1u);
  }
  // From the obstacle behind (-y) the heading towards the object is 0.
  walls(0.3f, 0);
  put_u8(P + AVTURN_FOUND, 0);
  log.clear();
  call<void>(0x2992b0, 0u, RUNNER);
  EXPECT_NEAR(get_f32(P + AVTURN_TARGET), 0.0f, 1e-5f);
}

TEST_F(PairMove, MoveCarriesTheObjectAroundATurningPartner) {
  partnered(1);
  partner_state(PAIR_STATE_PAIRED);
  put_f32(PARTNER_DATA + AVTURN_DELTA, 1.5707964f);
  put_vec4(PARTNER_DATA + AVTURN_POSITION, {0, 0, 0, 0});
  place({1, 0, 0, 1});
  for (f32 step : {0.5f, 0.0f}) {
    put_vec4(o.o + LOBJ_VELOCITY, {9, 9, 7, 0});
    log.clear();
    call<s32>(0x298fe0, 0u, RUNNER, step);
    const Vec4 v = velocity();
    EXPECT_NEAR(v[0], step > 0 ? -2.0f : 0.0f, 1e-3f);
    EXPECT_NEAR(v[1], step > 0 ? 2.0f : 0.0f, 1e-3f);
  }
  // Linked in the partner's mode: the pair step moves both models; unlinked, the object alone.
  put_u8(o.o + LOBJ_PAIR_FLAGS, PAIR_F493_LINKED);
  put_u8(partner.o + LOBJ_PAIR_FLAGS, PAIR_F493_LINKED);
  placed.clear();
  call<s32>(0x298fe0, 0u, RUNNER, 0.1f);
  EXPECT_EQ(placed.size(), 2u);
  put_u8(partner.o + LOBJ_PAIR_FLAGS, 0);
  placed.clear();
  call<s32>(0x298fe0, 0u, RUNNER, 0.1f);
  EXPECT_LE(placed.size(), 1u);
}

TEST_F(PairMove, MoveTurnsByTheSteeringStepWhateverTheGuard) {
  size_t placements[2] = {};
  for (u32 i = 0; i < 2; ++i) {
    put_f32(P + AVTURN_DELTA, i == 0 ? 0.25f : 0.0f);
    put_u8(o.o + LOBJ_BYTE144, 1);
    put_vec4(o.o + LOBJ_VELOCITY, {3, 4, 5, 0});
    log.clear();
    call<s32>(0x298fe0, 0u, RUNNER, 0.1f);
    placements[i] = count(op(52));
    EXPECT_EQ(get_u8(o.o + LOBJ_BYTE144), 1u);
    EXPECT_EQ(velocity()[0], 0.0f);
    EXPECT_EQ(velocity()[1], 0.0f);
  }
  EXPECT_EQ(placements[0], placements[1] + 1);  // the turn's own matrix
}

}  // namespace
}  // namespace ehang_test
