// The path ride's world-collision step on the real world sweeps (a world of squares planted for
// each test): the probes' scrapes, the push out of solid triangles and the impact with its
// throttled effects, on the plain frames (object at (x, 10, z)).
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
  // A square of the world, 400 on a side, in the plane x = `x` facing -x (toward the object) with
  // the given triangle flags (0x4000: solid; 1: a surface).
  void wall_at(f32 x, u16 flags) {
    world.quad(5, {x, -190, -200, 1}, {0, 0, 400, 0}, {0, 400, 0, 0}, flags);
  }
  // A 2 x 2 square of surface (flags 1) in the plane x = m.x, centred on m, facing -x: a probe
  // moving +x through m crosses it. The probes' squares lie far from the object's sweeps.
  u32 probe_surface(Vec4 m) {
    return world.quad(6, {m[0], m[1] - 1, m[2] - 1, 1}, {0, 0, 2, 0}, {0, 2, 0, 0}, 1);
  }
  void move_probe_surface(u32 tri, Vec4 m) {
    world.move_quad(tri, {m[0], m[1] - 1, m[2] - 1, 1}, {0, 0, 2, 0}, {0, 2, 0, 0});
  }
  std::vector<u32> event_words() {
    std::vector<u32> out;
    for (const Call& k : calls(op(PRH_OBJ_OP_EVENT_CALL))) out.push_back(k.a[3]);
    return out;
  }
  // Velocity and acceleration re-derived from offset x against the state's zero values.
  void expect_rederived(f32 x) {
    EXPECT_FLOAT_EQ(get_f32(OFF), x);
    EXPECT_FLOAT_EQ(get_f32(VEL), x / DT);
    EXPECT_FLOAT_EQ(get_f32(ACC), x / DT / DT);
  }
  void expect_unmoved(f32 x) {
    EXPECT_EQ(get_f32(OFF), x);
    EXPECT_EQ(get_f32(VEL), 1.0f);
    EXPECT_EQ(get_f32(ACC), 3.0f);
  }
  static Vec4 mid(Vec4 a, Vec4 b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 1}; }
};

// Before settling the probes are recorded and nothing is swept: neither the surfaces the probes
// crossed nor the solid wall in the object's way do anything.
TEST_F(WorldStep, BeforeSettlingOnlyTheProbesAreRecorded) {
  const Vec4 a = {101, 2, 3, 1}, b = {104, 5, 6, 1};
  probes(a, b);
  put_vec4(D + PRH_PROBE1, {98, -1, 0, 1});
  put_vec4(D + PRH_PROBE2, {101, 2, 3, 1});
  probe_surface(mid(a, {98, -1, 0, 1}));
  probe_surface(mid(b, {101, 2, 3, 1}));
  wall_at(10, 0x4000);
  put_u8(D + PRH_SETTLED, 0);
  step();
  EXPECT_EQ(v(PRH_PROBE1), a);
  EXPECT_EQ(v(PRH_PROBE2), b);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_TRUE(event_words().empty());
  expect_unmoved(4.0f);
}

// A probe that crossed a surface since the last frame scrapes; the second probe's scrape waits
// for the throttle.
TEST_F(WorldStep, ProbesScrapeOncePerHalfSecond) {
  Vec4 a = {101, 2, 3, 1}, b = {104, 5, 6, 1};
  probes(a, b);
  step();  // crosses nothing: no surface yet
  EXPECT_TRUE(event_words().empty());
  const Vec4 far = {500, 500, 500, 1};
  const u32 s1 = probe_surface(far), s2 = probe_surface(far);
  struct Case {
    bool hit1, hit2;
    f32 effect_time;
    std::vector<u32> signals;
  };
  const Case cases[] = {
      {true, true, NOW, {134}},
      {false, true, NOW, {135}},
      {false, false, NOW, {}},
      {true, true, NOW + 0.25f, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.signals.size());
    log.clear();
    for (u32 e = RUMBLE_EFFECTS; e < RUMBLE_EFFECTS + 240; e += 4) put_u32(e, 0);
    put_f32(D + PRH_EFFECT_TIME, k.effect_time);
    const Vec4 a2 = {a[0] + 3, a[1] + 3, a[2] + 3, 1}, b2 = {b[0] + 3, b[1] + 3, b[2] + 3, 1};
    move_probe_surface(s1, k.hit1 ? mid(a, a2) : far);
    move_probe_surface(s2, k.hit2 ? mid(b, b2) : far);
    move_probes(a2, b2);
    step();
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

// A probe whose node the model lacks is neither recorded nor swept; the other one scrapes.
TEST_F(WorldStep, AMissingProbeIsNeitherSweptNorRecorded) {
  const Vec4 b = {104, 5, 6, 1}, b2 = {107, 8, 9, 1};
  probes({101, 2, 3, 1}, b);
  put_words(MODEL_RES + 0x40 + 0x90, {1, 0x55});  // list 20 names a node the model lacks
  put_u8(D + PRH_SETTLED, 0);
  step();
  EXPECT_EQ(v(PRH_PROBE1), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(v(PRH_PROBE2), b);
  put_u8(D + PRH_SETTLED, 1);
  probe_surface(mid(b, b2));
  move_probes({101, 2, 3, 1}, b2);
  step();
  EXPECT_EQ(v(PRH_PROBE1), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(events(o.o), std::vector<u32>{135});
  EXPECT_EQ(event_words(), std::vector<u32>{SCRAPE});
}

// Out of a solid triangle met by the sphere (radius 8) swept from the last point to the object:
// the offsets moved by the linear estimate along the triangle's normal on the side and up axes.
TEST_F(WorldStep, SolidTrianglesPushTheOffsetsOut) {
  // The wall x = 10 facing the object lies 6 from it and 9 after the trial step of 3 along -x:
  // 2 / 3 of the step brings it to 8.
  wall_at(10, 0x4000);
  step();
  expect_rederived(4.0f + (2.0f / 3.0f) * (1.0f - 4.0f));
  EXPECT_TRUE(event_words().empty()) << "a solid triangle is no impact";
}

TEST_F(WorldStep, ASolidTriangleThatDoesNotClearIsLeft) {
  struct Case {
    const char* what;
    f32 x;
    bool along_path;
  };
  const Case cases[] = {
      // Through the wall x = 10 to x = 12: the trial step brings the object nearer to it.
      {"past the wall: farther in", 12.0f, false},
      // A wall y = 15 facing back along the path: no push direction.
      {"normal along the path", 4.0f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    world.reset();
    if (k.along_path) world.quad(5, {-200, 15, -200, 1}, {400, 0, 0, 0}, {0, 0, 400, 0}, 0x4000);
    else wall_at(10, 0x4000);
    work(k.x, 0);
    step();
    expect_unmoved(k.x);
  }
}

// The sweep ends at the object's point for the offsets: a solid wall beyond the sphere's reach
// there is not met, nor one whose flags the solid sweep does not take.
TEST_F(WorldStep, TheSolidSweepEndsAtTheObject) {
  wall_at(12.5f, 0x4000);  // 8.5 from (4, 10, 0)
  step();
  expect_unmoved(4.0f);
  world.reset();
  wall_at(10, 0x0800);
  step();
  expect_unmoved(4.0f);
}

// The impact with a surface: its effects by speed mode when due, and the 3-unit push whether or
// not. The sphere swept from (0, 6, 0) to (4, 10, 0) meets the wall x = 10 halfway.
TEST_F(WorldStep, ImpactsPlayTheirEffectsAndPushTheObject) {
  wall_at(10, 1);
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
    // Effect 138 where the sweep met the wall.
    const auto fx = live_effects();
    ASSERT_EQ(fx.size(), played ? 1u : 0u);
    if (played) {
      EXPECT_TRUE(near(fx[0].at, {2, 8, 0, 1}, 1e-3f));
      EXPECT_EQ(fx[0].at[3], 1.0f);
    }
    // Pushed 3 units away from the wall whether or not the effects played.
    expect_rederived(1.0f);
  }
}

// The impact sweep ends at the object's point after the push out of the solid triangles: the
// solid wall x = 11 (7 from the object) takes the offset to 3, from where the sphere no longer
// reaches the surface x = 11.5 it would have met from 4.
TEST_F(WorldStep, TheImpactSweepRunsAfterThePush) {
  wall_at(11, 0x4000);
  wall_at(11.5f, 1);
  step();
  expect_rederived(3.0f);
  EXPECT_TRUE(event_words().empty());
}

}  // namespace path_ride_world_test
}  // namespace sc2_test
