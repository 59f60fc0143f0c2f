// The stance: its parameter stream, entry (animation start, duration, lock), the pad's
// vibration stop, the per-frame progress, one-shot action, turn and direction signals, and the
// group-centre range signals.
#include <cmath>

#include "tests/guest/state_classes_2/stance_fixture.h"
#include "tests/support/low_memory.h"

namespace sc2_test {
namespace stance_test {

constexpr u32 READ = 0x2ad8c0, ENTER = 0x2ad250, STOP_RUMBLE = 0x2ad870, UPDATE = 0x2ad390;
constexpr u32 GROUP_RANGE = 0x2acf30;
constexpr u32 INPUT = 504, INPUT_ON = 816, INPUT_STICK = 776, INPUT_LEVEL = 784;
constexpr u32 COUNTER = 1360, COUNTER_LIMIT = 1364, HOLD_DURATION_MS = 500;

class Stance : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    controlled();
  }
  // A float whose product with 57.29578 is exactly `deg` (the nearest such), for the borders.
  static f32 radians_for(f32 deg) {
    f32 x = deg / 57.29578f;
    for (int i = 0; i < 64 && x * 57.29578f != deg; ++i)
      x = std::nextafter(x, x * 57.29578f < deg ? 1e9f : -1e9f);
    return x;
  }
  void rumble_on() { call<void>(0x1c6470, 1u, 0u, 0.5f, 1.0f); }
  void trigger(f32 level) {
    put_u8(o.o + INPUT + INPUT_ON, 1);
    put_f32(o.o + INPUT + INPUT_LEVEL + 8, level);
    put_f32(o.o + INPUT + INPUT_STICK, 0.0f);  // the stick straight ahead
    put_f32(o.o + INPUT + INPUT_STICK + 4, 1.0f);
    put_f32(CAMSET + 1072, 0.0f);  // the camera looks along +y
    put_f32(CAMSET + 1076, -1.0f);
  }
};

TEST_F(Stance, ReadFieldsStoresLaterDefaultsOnlyAfterTheFirstThreeWords) {
  const u32 F = 0x400ccccd;  // 2.2
  struct Case {
    std::initializer_list<u32> words;
    u32 result, anim, flag, rate, arg, lock, no_progress, offset;
  };
  const u32 U = 0xabababab;  // untouched heap contents
  const Case cases[] = {
      {{7, 1, F, 0x4039999a, 1, 1}, 1, 7, 1, F, 0x4039999a, 1, 1, 0},
      {{7, 1, F, 0x4039999a, 1}, 0, 7, 1, F, 0x4039999a, 1, 0, 0},
      {{7, 1, F}, 0, 7, 1, F, f32_bits(-1.0f), 0, 0, 0},
      {{7, 1}, 0, 7, 1, U, U, 0xab, 0xab, U},
      {{}, 0, 0xffffffff, 0xab, U, U, 0xab, 0xab, U},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 48; i += 4) put_u32(D + i, U);
    data(k.words);
    EXPECT_EQ(read(READ), k.result);
    EXPECT_EQ(d32(PARAMS_FLAGS), 0u);
    EXPECT_EQ(d32(STH_ANIM), k.anim);
    EXPECT_EQ(d8(STH_FLAG), k.flag);
    EXPECT_EQ(d32(STH_RATE), k.rate);
    EXPECT_EQ(d32(STH_ARG), k.arg);
    EXPECT_EQ(d8(STH_LOCK), k.lock);
    EXPECT_EQ(d8(STH_NO_PROGRESS), k.no_progress);
    EXPECT_EQ(d32(STH_HEADING_OFFSET), k.offset);
  }
}

TEST_F(Stance, EnterStartsTheAnimationAndMeasuresItsDuration) {
  struct Case {
    f32 arg, rate;
    bool instance;
    s32 anim;  // 2 has no entry: the resource's fallback is entry 0
    u32 expect_arg;
    f32 duration;
  };
  const Case cases[] = {
      {2.9f, 2.0f, true, 1, 2, 600.0f},
      {-1.5f, 2.0f, true, 1, 0xffffffff, 600.0f},
      {-1.0f, 0.0f, true, 1, 0xffffffff, 0.0f},
      {-1.0f, -1.0f, true, 1, 0xffffffff, 0.0f},
      {1e10f, 4.0f, false, 1, 0x7fffffff, 3000.0f},
  };
  for (const Case& k : cases) {
    log.clear();
    put_u32(o.model + guest::MO_INSTANCE, 0);
    if (k.instance) anim_lengths({900, 1200});
    put_u32(D + STH_ANIM, u32(k.anim));
    put_f32(D + STH_RATE, k.rate);
    put_u8(D + STH_FLAG, 1);
    put_f32(D + STH_ARG, k.arg);
    put_u8(D + STH_FIRED, 1);
    put_u8(D + STH_HOLD, 1);
    put_f32(o.o + STH_OBJ_PROGRESS, 0.5f);
    put_f32(STH_CLOCK_TIME, 12.5f);
    EXPECT_EQ(run(ENTER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{u32(k.anim), k.expect_arg, 1, k.rate, 0}}));
    EXPECT_EQ(get_f32(D + STH_DURATION), k.duration);
    EXPECT_EQ(get_f32(D + STH_START_TIME), 12.5f);
    EXPECT_EQ(get_f32(o.o + STH_OBJ_PROGRESS), 0.0f);
    EXPECT_EQ(d8(STH_FIRED) | d8(STH_HOLD), 0u);
    EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 0u);
  }
  // An animation the resource lacks: -1 x (1 / rate); lock requested; progress not tracked.
  anim_lengths({});
  put_u32(INSTANCE + guest::MINST_RESOURCE, 0);
  put_f32(D + STH_RATE, 2.0f);
  put_u8(D + STH_LOCK, 1);
  run(ENTER);
  EXPECT_EQ(get_f32(D + STH_DURATION), -0.5f);
  EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 1u);
  put_u8(D + STH_NO_PROGRESS, 1);
  put_f32(D + STH_DURATION, 77.0f);
  put_f32(o.o + STH_OBJ_PROGRESS, 0.5f);
  run(ENTER);
  EXPECT_EQ(get_f32(D + STH_DURATION), 77.0f);
  EXPECT_EQ(get_f32(o.o + STH_OBJ_PROGRESS), 0.5f);
}

TEST_F(Stance, StopRumbleClearsOnlyAnActivePlayersPad) {
  for (u8 active : {1, 0}) {
    rumble_on();
    registry_slot(0, o.o, active);
    EXPECT_EQ(run(STOP_RUMBLE), -1);
    EXPECT_EQ(rumbles(1).empty(), active == 1);
  }
  // A negative pad number leaves the pad alone.
  rumble_on();
  registry_slot(0, o.o, 1);
  put_u32(REGISTRY + 8, 0xffffffff);
  run(STOP_RUMBLE);
  EXPECT_FALSE(rumbles(1).empty());
}

TEST_F(Stance, ProgressGrowsWithTheTimeAndStopsAtOne) {
  put_f32(D + STH_DURATION, f32(HOLD_DURATION_MS));
  put_f32(o.o + STH_OBJ_PROGRESS, 0.0f);
  const f32 expect[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
  for (f32 e : expect) {
    run(UPDATE, 0.1f);
    EXPECT_NEAR(get_f32(o.o + STH_OBJ_PROGRESS), e, 1e-6f);
  }
  // A zero duration finishes at once; with tracking off nothing changes.
  put_f32(D + STH_DURATION, 0.0f);
  put_f32(o.o + STH_OBJ_PROGRESS, 0.0f);
  run(UPDATE, 0.01f);
  EXPECT_EQ(get_f32(o.o + STH_OBJ_PROGRESS), 1.0f);
  put_u8(D + STH_NO_PROGRESS, 1);
  put_f32(o.o + STH_OBJ_PROGRESS, 0.25f);
  run(UPDATE, 0.5f);
  EXPECT_EQ(get_f32(o.o + STH_OBJ_PROGRESS), 0.25f);
}

TEST_F(Stance, OneShotActionFiresOnceWhenBothQueriesAndTheCounterAgree) {
  struct Case {
    u32 a108, a274;
    s32 counter;
    bool fires;
  };
  const Case cases[] = {
      {1, 1, 4, false}, {0, 1, 5, false}, {1, 0, 9, false}, {1, 1, 5, true}};
  for (const Case& k : cases) {
    log.clear();
    put_u8(D + STH_FIRED, 0);
    answers = {{108, k.a108}, {274, k.a274}};
    put_u32(o.o + COUNTER, u32(k.counter));
    put_u32(o.o + COUNTER_LIMIT, 5);
    run(UPDATE, 0.0f);
    std::vector<std::pair<u32, u32>> actions;
    for (const Call& c : calls(op(96))) actions.push_back({c.a[1], c.a[2]});
    using Pairs = std::vector<std::pair<u32, u32>>;
    EXPECT_EQ(actions, k.fires ? (Pairs{{0, 0}, {1, 1}}) : Pairs{});
    EXPECT_EQ(events(o.o), (k.fires ? std::vector<u32>{278} : std::vector<u32>{}));
  }
  // Once fired: signalled every frame, the action not again.
  log.clear();
  run(UPDATE, 0.0f);
  run(UPDATE, 0.0f);
  EXPECT_EQ(count(op(96)), 0u);
  EXPECT_EQ(events(o.o), (std::vector<u32>{278, 278}));
}

TEST_F(Stance, TurnsTowardTheTargetOutsideTheHoldBand) {
  target = t.o;
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  put_u8(o.o + STH_OBJ_LOCK, 1);
  // The target along -x, measured from the target to the object: 3 pi / 2, a quarter turn
  // back. At 90 deg/s and dt 0.5 the heading moves pi/4 of that difference.
  struct Step {
    f32 distance;
    u32 hold;
    bool turns;
  };
  const Step steps[] = {{20, 0, true}, {0.5f, 1, false}, {10, 1, false}, {16, 1, false},
                        {16.5f, 0, true}};
  for (const Step& s : steps) {
    log.clear();
    place(t, {-s.distance, 0, 5, 1});
    run(UPDATE, 0.5f);
    EXPECT_EQ(d8(STH_HOLD), s.hold) << s.distance;
    EXPECT_EQ(count(op(52)), s.turns ? 1u : 0u) << s.distance;
    if (s.turns) {
      EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 0u);
      EXPECT_NEAR(heading_set(), -1.5707964f * 0.7853982f, 2e-3f);
    }
  }
  // The heading offset adds to the target heading: a full turn is no turn.
  put_f32(D + STH_HEADING_OFFSET, 90.0f);
  put_u8(D + STH_HOLD, 0);
  log.clear();
  run(UPDATE, 0.5f);
  EXPECT_NEAR(heading_set(), 0.0f, 2e-3f);
}

TEST_F(Stance, TriggerAndStickSignalTheDirectionRelativeToTheCamera) {
  struct Case {
    f32 deg;
    u32 code;
  };
  const Case cases[] = {{0, 214},    {45, 213},    {-45, 212},  {135, 213}, {-135, 212},
                        {44, 214},   {-44, 214},   {136, 215},  {-136, 215}, {90, 213},
                        {-90, 212},  {179, 215}};
  for (const Case& k : cases) {
    log.clear();
    trigger(0.8f);
    put_f32(o.o + LOBJ_HEADING, radians_for(k.deg));
    run(UPDATE, 0.0f);
    EXPECT_EQ(events(o.o), (std::vector<u32>{211, k.code})) << k.deg;
  }
  // The trigger at exactly 0.75, or an input source that is off: no signals.
  log.clear();
  trigger(0.75f);
  run(UPDATE, 0.0f);
  put_u8(o.o + INPUT + INPUT_ON, 0);
  put_f32(o.o + INPUT + INPUT_LEVEL + 8, 1.0f);
  run(UPDATE, 0.0f);
  EXPECT_TRUE(events(o.o).empty());
  // A chained object gives the input: the last of the chain.
  const Obj x = large_object(2);
  put_u32(o.o + LOBJ_CONTROLLING, x.o);
  put_u8(x.o + INPUT + INPUT_ON, 1);
  put_f32(x.o + INPUT + INPUT_LEVEL + 8, 1.0f);
  put_f32(x.o + INPUT + INPUT_STICK + 4, 1.0f);
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  run(UPDATE, 0.0f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{211, 214}));
}

// Without a model object (the heap gave none) the object is its own model's owner, and without a
// director the stick is read against the world's own axes: the signals are as for a camera
// looking along +y. Nothing is read or written from address 0 up, where low memory holds a
// pattern.
TEST_F(Stance, WithoutAModelObjectOrADirectorTheSignalsGoByTheObjectAndTheWorld) {
  for (bool director : {true, false}) {
    SCOPED_TRACE(director);
    trigger(0.8f);
    put_u32(o.o + LOBJ_MODEL, 0);
    put_u32(OBJSLOT_ENTRY0, director ? CAMSET : 0);
    for (auto [deg, code] : {std::pair{45.0f, 213u}, {-136.0f, 215u}}) {
      log.clear();
      put_f32(o.o + LOBJ_HEADING, radians_for(deg));
      EXPECT_TRUE(test::low_memory_kept([&] { run(UPDATE, 0.0f); }));
      EXPECT_EQ(events(o.o), (std::vector<u32>{211, code})) << deg;
    }
  }
}

class StanceGroup : public Stance {
 protected:
  void SetUp() override {
    Stance::SetUp();
    put_u32(CONTROLLER + STH_RECORD_GROUP, GROUP);
    put_u32(o.o + STH_OBJ_CENTRE_RECORD, CENTRE_RECORD);
    answers = {{241, 1}};
  }
  void members(std::initializer_list<std::pair<u32, u32>> entries) {
    put_u32(GROUP + STH_GROUP_COUNT, u32(entries.size()));
    u32 i = 0;
    for (auto [m, key] : entries) put_words(GROUP + STH_GROUP_ENTRIES + 8 * i++, {m, key});
  }
};

TEST_F(StanceGroup, SignalsTheRangeToTheMostCentralMember) {
  const Obj a = large_object(2), b = large_object(3);
  place(o, {0, 0, 0, 1});
  place(t, {1, 0, 0, 1});
  place(a, {2, 0, 0, 1});
  place(b, {9, 9, 9, 1});
  members({{o.o, 4}, {b.o, 5}, {t.o, 4}, {a.o, 4}});
  // The centre is t at 1.0: gap = 1 - (1 + 1) = -1.
  struct Case {
    f32 thresholds[3];
    std::vector<u32> signals;
  };
  const Case cases[] = {{{0, -1, -0.5f}, {153, 155}}, {{-2, -1, -1}, {}}, {{5, 5, 5}, {153, 154, 155}}};
  for (const Case& k : cases) {
    log.clear();
    for (u32 i = 0; i < 3; ++i) put_f32(o.o + STH_OBJ_THRESHOLDS + 4 * i, k.thresholds[i]);
    EXPECT_EQ(run(GROUP_RANGE), -1);
    EXPECT_EQ(events(o.o), k.signals);
    EXPECT_EQ(get_vec4(CENTRE_RECORD + STH_CENTRE_POINT), (Vec4{1, 0, 0, 1}));
  }
  // The object alone in its key is the centre: gap -(2 x radius); without a definition 0.
  members({{o.o, 4}, {t.o, 5}});
  put_f32(o.o + STH_OBJ_THRESHOLDS, -1.5f);
  log.clear();
  run(GROUP_RANGE);
  EXPECT_EQ(events(o.o), (std::vector<u32>{153, 154, 155}));
  EXPECT_EQ(get_vec4(CENTRE_RECORD + STH_CENTRE_POINT), (Vec4{0, 0, 0, 1}));
  put_u32(o.o + LOBJ_DEF, 0);
  put_f32(o.o + STH_OBJ_THRESHOLDS + 4, 0.5f);
  log.clear();
  run(GROUP_RANGE);
  EXPECT_EQ(events(o.o), (std::vector<u32>{154, 155}));
}

TEST_F(StanceGroup, QueriesDecideWhetherTheRangeIsMeasured) {
  place(o, {3, 0, 0, 1});
  members({{t.o, 2}});
  struct Case {
    std::map<u32, u32> answers;
    std::vector<u32> asked;
    bool measured;
  };
  const Case cases[] = {
      {{{239, 1}}, {239}, false},
      {{{240, 1}}, {239, 240}, false},
      {{}, {239, 240, 241, 242, 243}, false},
      {{{242, 1}}, {239, 240, 241, 242}, false},
      {{{241, 1}}, {239, 240, 241}, true},
  };
  for (const Case& k : cases) {
    log.clear();
    asked.clear();
    answers = k.answers;
    put_vec4(CENTRE_RECORD + STH_CENTRE_POINT, {7, 7, 7, 7});
    EXPECT_EQ(run(GROUP_RANGE), -1);
    EXPECT_EQ(asked, k.asked);
    // Not a member: key 0, which no member has: only the three signals, the record kept.
    EXPECT_EQ(events(o.o), (k.measured ? std::vector<u32>{153, 154, 155} : std::vector<u32>{}));
    EXPECT_EQ(get_vec4(CENTRE_RECORD + STH_CENTRE_POINT), (Vec4{7, 7, 7, 7}));
  }
  // No group: 0 and nothing asked.
  put_u32(CONTROLLER + STH_RECORD_GROUP, 0);
  asked.clear();
  EXPECT_EQ(run(GROUP_RANGE), 0);
  EXPECT_TRUE(asked.empty());
}

}  // namespace stance_test
}  // namespace sc2_test
