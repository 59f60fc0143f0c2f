// The path ride's world-collision step: the probes' scrapes, the push out of solid triangles and
// the impact with its throttled effects, on the plain frames (object at (x, 10, z)).
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_world_test {

constexpr u32 WORLD = 0x2b0ff0;
constexpr u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16;
constexpr u32 SCRAPE = 0xa01, IMPACT = 0xa02, IMPACT_SLOW2 = 0xa03;
constexpr f32 DT = 0.25f;
constexpr Vec4 LAST_POS = {0, 6, 0, 1};

class WorldStep : public RideTest {
 protected:
  void SetUp() override {
    RideTest::SetUp();
    plain_frames();
    put_u8(D + PRH_SETTLED, 1);
    put_vec4(D + PRH_LAST_POS, LAST_POS);
    put_f32(D + PRH_EFFECT_TIME, NOW);
    put_u32(PRH_EVENT_WORD_SCRAPE, SCRAPE);
    put_u32(PRH_EVENT_WORD_IMPACT, IMPACT);
    put_u32(PRH_EVENT_WORD_IMPACT_SLOW2, IMPACT_SLOW2);
    put_vec4(o.o + PRH_OBJ_ROTATION, {0, 0, 0.5f, 0});
    put_u32(o.o + PRH_OBJ_EFFECT_WORD, 0x77);
    effect_registry(2, {138});
    work(4, 0);
  }
  void work(f32 x, f32 z) {
    const f32 w[6] = {x, z, 1, 2, 3, 4};
    for (u32 i = 0; i < 6; ++i) put_f32(OFF + 4 * i, w[i]);
  }
  void step() { call<void>(WORLD, HANDLER, RUNNER, OFF, VEL, ACC, DT); }
  // The wall x = 10 seen from the object (normal -x: push direction u = -1) or its mirror image
  // (normal +x), and a floor whose normal runs along the path (no push direction).
  void wall(f32 k) { triangle(TRIANGLES, {10, -100, -100, 1}, {10, 100, -100, 1}, {10, 0, 100, 1}, k); }
  void hit_on(u32 include, f32 t = 0.5f) {
    capsule = [include, t, this](u32 q) {
      if (get_u32(q + guest::CQ_TRI_INCLUDE) != include) return;
      put_u32(q + guest::CQ_HIT, 1);
      put_u32(q + guest::CQ_TRI, TRIANGLES);
      put_f32(q + guest::CQ_T, t);
    };
  }
  std::vector<u32> event_words() {
    std::vector<u32> out;
    for (const Call& k : calls(op(PRH_OBJ_OP_EVENT_CALL))) out.push_back(k.a[3]);
    return out;
  }
  // Velocity and acceleration re-derived from offset x against the state's zero values.
  void expect_rederived(f32 x) {
    EXPECT_EQ(get_f32(OFF), x);
    EXPECT_EQ(get_f32(VEL), x / DT);
    EXPECT_EQ(get_f32(ACC), x / DT / DT);
  }
};

TEST_F(WorldStep, BeforeSettlingOnlyTheProbesAreRecorded) {
  probes({1, 2, 3, 1}, {4, 5, 6, 1});
  put_u8(D + PRH_SETTLED, 0);
  step();
  EXPECT_EQ(v(PRH_PROBE1), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(v(PRH_PROBE2), (Vec4{4, 5, 6, 1}));
  EXPECT_TRUE(sweeps.empty());
  EXPECT_EQ(count(PRH_CALL_COLL_QUERY_SEGMENT), 0u);
  EXPECT_EQ(get_f32(OFF + 8), 1.0f);
}

// A probe that crossed a surface scrapes; the second probe's scrape waits for the throttle.
TEST_F(WorldStep, ProbesScrapeOncePerHalfSecond) {
  probes({1, 2, 3, 1}, {4, 5, 6, 1});
  step();  // records nothing new: the state's probes start at zero
  struct Seg {
    Vec4 start, end;
    u32 exclude, include;
  };
  std::vector<Seg> segs;
  std::vector<bool> hits = {true, true};
  segment = [&](u32 q) {
    segs.push_back({get_vec4(q), get_vec4(q + 16), get_u32(q + guest::CQ_TRI_EXCLUDE),
                    get_u32(q + guest::CQ_TRI_INCLUDE)});
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(q + 32 + 4 * i), 3.0f);
    if (hits[segs.size() - 1]) put_u32(q + guest::CQ_HIT, 1);
  };
  struct Case {
    std::vector<bool> hits;
    f32 effect_time;
    std::vector<u32> signals;
  };
  const Case cases[] = {
      {{true, true}, NOW, {134}},
      {{false, true}, NOW, {135}},
      {{false, false}, NOW, {}},
      {{true, true}, NOW + 0.25f, {}},
  };
  Vec4 a = {1, 2, 3, 1}, b = {4, 5, 6, 1};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.signals.size());
    hits = k.hits;
    segs.clear();
    log.clear();
    for (u32 e = RUMBLE_EFFECTS; e < RUMBLE_EFFECTS + 240; e += 4) put_u32(e, 0);
    put_f32(D + PRH_EFFECT_TIME, k.effect_time);
    const Vec4 a2 = {a[0] + 3, a[1] + 3, a[2] + 3, 1}, b2 = {b[0] + 3, b[1] + 3, b[2] + 3, 1};
    move_probes(a2, b2);
    step();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].start, a);
    EXPECT_EQ(segs[0].end, a2);
    EXPECT_EQ(segs[1].start, b);
    EXPECT_EQ(segs[1].end, b2);
    for (const Seg& s : segs) {
      EXPECT_EQ(s.exclude, 0x5000u);
      EXPECT_EQ(s.include, 1u);
    }
    EXPECT_EQ(v(PRH_PROBE1), a2);
    EXPECT_EQ(v(PRH_PROBE2), b2);
    const bool played = !k.signals.empty();
    EXPECT_EQ(events(o.o), k.signals);
    EXPECT_EQ(event_words(), played ? std::vector<u32>{SCRAPE} : std::vector<u32>{});
    const std::vector<Rumble> pulse = {{1, 0.2f, 0.2f}};
    EXPECT_EQ(rumbles(1), played ? pulse : std::vector<Rumble>{});
    EXPECT_EQ(f(PRH_EFFECT_TIME), played ? NOW + 0.5f : k.effect_time);
    a = a2;
    b = b2;
  }
}

TEST_F(WorldStep, AMissingProbeIsNeitherSweptNorRecorded) {
  probes({1, 2, 3, 1}, {4, 5, 6, 1});
  put_words(MODEL_RES + 0x40 + 0x90, {1, 0x55});  // list 20 names a node the model lacks
  put_u8(D + PRH_SETTLED, 0);
  step();
  EXPECT_EQ(v(PRH_PROBE1), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(v(PRH_PROBE2), (Vec4{4, 5, 6, 1}));
  put_u8(D + PRH_SETTLED, 1);
  u32 segments = 0;
  segment = [&](u32) { ++segments; };
  step();
  EXPECT_EQ(segments, 1u);
}

// Out of a solid triangle: the sweeps, and the offsets moved by the linear estimate.
TEST_F(WorldStep, SolidTrianglesPushTheOffsetsOut) {
  struct Case {
    const char* what;
    f32 k;      // the wall's normal scale
    bool moved;
  };
  const Case cases[] = {
      {"away from the wall", -1.0f / 40000, true},
      {"toward the wall: farther in", 1.0f / 40000, false},
      {"normal along the path", 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    work(4, 0);
    sweeps.clear();
    if (k.k != 0) {
      wall(k.k);
    } else {
      triangle(TRIANGLES, {0, 10, 0, 1}, {1, 10, 0, 1}, {0, 10, 1, 1}, 1.0f);
    }
    hit_on(0x5000);
    step();
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(sweeps[0].start, LAST_POS);
    EXPECT_EQ(sweeps[0].end, (Vec4{4, DISTANCE, 0, 1}));
    EXPECT_EQ(sweeps[0].radius, 8.0f);
    EXPECT_EQ(sweeps[0].exclude, 0u);
    EXPECT_EQ(sweeps[0].include, 0x5000u);
    // The wall lies 6 from the object and 9 after the trial step: 2 / 3 of it brings it to 8.
    const f32 x = k.moved ? 4.0f + (2.0f / 3.0f) * (1.0f - 4.0f) : 4.0f;
    if (k.moved) {
      expect_rederived(x);
    } else {
      EXPECT_EQ(get_f32(OFF), 4.0f);
      EXPECT_EQ(get_f32(VEL), 1.0f);
      EXPECT_EQ(get_f32(ACC), 3.0f);
    }
    EXPECT_EQ(sweeps[1].start, LAST_POS);
    EXPECT_EQ(sweeps[1].end, (Vec4{x, DISTANCE, 0, 1}));
    EXPECT_EQ(sweeps[1].exclude, 0x5000u);
    EXPECT_EQ(sweeps[1].include, 1u);
  }
}

// The impact: its effects by speed mode when due, and the 3-unit push whether or not.
TEST_F(WorldStep, ImpactsPlayTheirEffectsAndPushTheObject) {
  wall(-1.0f / 40000);
  hit_on(1, 0.25f);
  struct Case {
    s32 mode;
    f32 effect_time;
    std::vector<u32> words, signals;
    std::vector<Rumble> pulse;
  };
  const Case cases[] = {
      {PRH_MODE_NORMAL, NOW, {IMPACT}, {131}, {{0, 1.0f, 0.5f}}},
      {PRH_MODE_SLOW2, NOW, {IMPACT_SLOW2}, {}, {{1, 0.5f, 0.3f}}},
      {PRH_MODE_COOL, NOW - 1, {IMPACT}, {131}, {{0, 1.0f, 0.5f}}},
      {PRH_MODE_NORMAL, NOW + 0.125f, {}, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    effect_registry(2, {138});
    for (u32 e = RUMBLE_EFFECTS; e < RUMBLE_EFFECTS + 240; e += 4) put_u32(e, 0);
    put_u32(D + PRH_MODE, u32(k.mode));
    put_f32(D + PRH_EFFECT_TIME, k.effect_time);
    work(4, 0);
    log.clear();
    step();
    const bool played = !k.words.empty();
    EXPECT_EQ(event_words(), k.words);
    EXPECT_EQ(events(o.o), k.signals);
    EXPECT_EQ(rumbles(1), k.pulse);
    EXPECT_EQ(f(PRH_EFFECT_TIME), played ? NOW + 0.5f : k.effect_time);
    // Effect 138 at the sweep's point a quarter of the way from the last point to (4, 10, 0).
    const auto fx = live_effects();
    ASSERT_EQ(fx.size(), played ? 1u : 0u);
    if (played) {
      EXPECT_EQ(fx[0].at, (Vec4{1, 7, 0, 1}));
    }
    // Pushed 3 units away from the wall whether or not the effects played.
    expect_rederived(1.0f);
  }
}

// A hit without a triangle record pushes nothing.
TEST_F(WorldStep, AHitWithoutATriangleIsIgnored) {
  capsule = [this](u32 q) { put_u32(q + guest::CQ_HIT, 1); };
  step();
  EXPECT_EQ(get_f32(OFF), 4.0f);
  EXPECT_EQ(get_f32(VEL), 1.0f);
  EXPECT_TRUE(event_words().empty());
  EXPECT_EQ(f(PRH_EFFECT_TIME), NOW);
}

}  // namespace path_ride_world_test
}  // namespace sc2_test
