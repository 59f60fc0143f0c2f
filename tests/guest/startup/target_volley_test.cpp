// The sort by distance and the volley launch.
#include <cfloat>
#include <set>

#include "guest/math/math.h"
#include "guest/tables/tables.h"
#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {
namespace target_volley_cases {

constexpr u32 SORT = 0x19ab10, VOLLEY = 0x19ac30;

constexpr u32 LAUNCHER = 0x620000, MATRIX = 0x621000, POINT = 0x621100, ARRAY = 0x621200;
constexpr u32 TARGETS = 0x630000;  // target i at TARGETS + 0x100 i
constexpr u32 IMG8 = 0x640000, REC8 = 0x640100, IMG5 = 0x641000, REC5 = 0x641100;
constexpr s32 VOLLEY_ID = 500, QUIET_ID = 501, PROJECTILE_ID = 900;
constexpr u32 ACCEPT = 132, PREFERRED = 196;
constexpr u32 FIRST_PROJECTILE = 0x6f0000;

u32 target(u32 i) { return TARGETS + 0x100 * i; }

struct Shot {
  u32 launcher, target, definition, t0, record, t2, t3;
  std::array<f32, 6> f;
  test::Mat4 m;
};

class Volley : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    scene_object(LAUNCHER, {});
    put_u32(get_u32(LAUNCHER + 24) + ACCEPT, fake());
    stub_with(object_slot(LAUNCHER, ACCEPT), [this](GuestContext& c) {
      reg_set_u32(c, R_V0, rejected.count(reg_u32(c, R_A1)) ? 0 : 1);
    });
    put_u32(get_u32(LAUNCHER + 24) + PREFERRED, fake());
    stub_with(object_slot(LAUNCHER, PREFERRED),
              [this](GuestContext& c) { reg_set_u32(c, R_V0, preferred); });
    put_vec4(LAUNCHER + 112, {0.0f, 0.0f, 0.0f, 1.0f});
    put_mat4(MATRIX, {{{1.0f, 0.0f, 0.0f, 0.0f},
                       {0.0f, 1.0f, 0.0f, 0.0f},
                       {0.0f, 0.0f, 1.0f, 0.0f},
                       {10.0f, 20.0f, 30.0f, 1.0f}}});
    // Volley records (category 8, 100 bytes) and the projectile definition (category 5).
    const u32 slot8 = guest::TABLE_REGISTRY + guest::TSLOT_BYTES * 8;
    put_words(slot8, {IMG8, REC8, 100});
    put_u32(IMG8 + 12, 2);
    put_u32(REC8, u32(VOLLEY_ID));
    put_words(REC8 + 12, {7});
    put_words(REC8 + 28, {70, 71});
    put_u32(REC8 + 76, u32(PROJECTILE_ID));
    put_u32(REC8 + 100, u32(QUIET_ID));
    put_u32(REC8 + 100 + 12, 8);
    put_u32(REC8 + 100 + 28, 80);
    put_u32(REC8 + 100 + 76, u32(PROJECTILE_ID));
    put_u32(guest::TABLE5_IMAGE, IMG5);
    put_u32(guest::TABLE5_RECORDS, REC5);
    put_u32(IMG5 + 12, 1);
    put_u32(REC5, u32(PROJECTILE_ID));
    // The sector query as the collector saw it; the kind objects with their start matrices.
    stub_with(AT_POOL384_COLLECT_CYLINDER, [this](GuestContext& c) {
      const u32 q = reg_u32(c, R_A1);
      pool = reg_u32(c, R_A0);
      query = {mem_load32(q), mem_load32(q + 4), mem_load32(q + 8), mem_load32(q + 12),
               mem_load32(q + 16), mem_load8(q + 20), mem_load32(q + 24)};
      mem_store32(q + 24, u32(sector_hits.size()));
      for (u32 i = 0; i < sector_hits.size(); ++i) mem_store32(q + 28 + 4 * i, sector_hits[i]);
      reg_set_u32(c, R_V0, sector_hits.empty() ? 0 : 1);
    });
    stub_with(AT_KOBJ_CREATE, [this](GuestContext& c) {
      Shot s;
      s.launcher = reg_u32(c, R_A0), s.target = reg_u32(c, R_A2), s.definition = reg_u32(c, R_A3);
      s.t0 = reg_u32(c, R_T0), s.record = reg_u32(c, R_T1), s.t2 = reg_u32(c, R_T2);
      s.t3 = reg_u32(c, R_T3);
      for (u32 i = 0; i < 6; ++i) s.f[i] = c.fpr[12 + i].f;
      s.m = get_mat4(reg_u32(c, R_A1));
      shots.push_back(s);
      reg_set_u32(c, R_V0, next_projectile);
      if (next_projectile != 0) next_projectile += 0x100;
    });
  }
  // Target i at (x, y, z).
  void place(u32 i, f32 x, f32 y, f32 z) { put_vec4(target(i) + 112, {x, y, z, 1.0f}); }
  // The launch matrix rotated by `angle` about z before it, as the math library does it.
  test::Mat4 rotated(f32 angle) {
    constexpr u32 M = 0x660000;
    put_mat4(M, get_mat4(MATRIX));
    guest::mat4_prerotate_euler(ctx, M, 0.0f, 0.0f, angle);
    return get_mat4(M);
  }
  std::vector<u32> shot_targets() {
    std::vector<u32> out;
    for (const Shot& s : shots) out.push_back(s.target);
    return out;
  }

  std::set<u32> rejected;
  u32 preferred = 0;
  u32 pool = 0;
  std::array<u32, 7> query{};
  std::vector<Shot> shots;
};

// ---- sort ----

TEST_F(Volley, SortIsAscendingWithThePreferredFirstAndTiesNeverExchanged) {
  put_vec4(POINT, {1.0f, 1.0f, 1.0f, 0.0f});
  place(0, 4.0f, 5.0f, 1.0f);   // 5
  place(1, 1.0f, 4.0f, 5.0f);   // 5 (3, 4 in y and z)
  place(2, 1.0f, 1.0f, 4.0f);   // 3
  place(3, 1.0f, 1.0f, 10.0f);  // 9, preferred
  put_words(ARRAY, {target(0), target(1), target(2), target(3), 0xdead});
  call<void>(SORT, POINT, 4, ARRAY, target(3));
  // d = [5, 5, 3, 0]: the equal pair is never exchanged, so it keeps its order.
  EXPECT_EQ(get_u32(ARRAY), target(3));
  EXPECT_EQ(get_u32(ARRAY + 4), target(2));
  EXPECT_EQ(get_u32(ARRAY + 8), target(0));
  EXPECT_EQ(get_u32(ARRAY + 12), target(1));
  EXPECT_EQ(get_u32(ARRAY + 16), 0xdeadu);
  // Equal distances keep their order when nothing else moves them.
  put_words(ARRAY, {target(1), target(0)});
  call<void>(SORT, POINT, 2, ARRAY, 0u);
  EXPECT_EQ(get_u32(ARRAY), target(1));
  // Nothing to sort.
  put_words(ARRAY, {target(3), target(2)});
  call<void>(SORT, POINT, 0, ARRAY, 0u);
  call<void>(SORT, POINT, -3, ARRAY, 0u);
  EXPECT_EQ(get_u32(ARRAY), target(3));
}

TEST_F(Volley, SortTakesAtMostThirtyTwoObjects) {
  put_vec4(POINT, {0.0f, 0.0f, 0.0f, 0.0f});
  for (u32 i = 0; i < 40; ++i) {
    place(i, f32(40 - i), 0.0f, 0.0f);
    put_u32(ARRAY + 4 * i, target(i));
  }
  call<void>(SORT, POINT, 40, ARRAY, 0u);
  EXPECT_EQ(get_u32(ARRAY), target(31));       // the nearest of the first 32
  EXPECT_EQ(get_u32(ARRAY + 4 * 31), target(0));
  EXPECT_EQ(get_u32(ARRAY + 4 * 32), target(32));  // the rest untouched
}

// ---- volley ----

TEST_F(Volley, ThreeShotsWithALimitOfTwoFanOutOverTheTwoNearest) {
  place(0, 10.0f, 0.0f, 0.0f);
  place(1, 5.0f, 0.0f, 0.0f);
  place(2, 20.0f, 0.0f, 0.0f);
  place(3, 1.0f, 0.0f, 0.0f);
  rejected = {target(3)};
  sector_hits = {target(0), target(3), target(1), target(2)};
  call<void>(VOLLEY, LAUNCHER, 2, 3, MATRIX, 0xbadu, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  // The query.
  EXPECT_EQ(pool, AT_COLLISION_BODIES);
  EXPECT_EQ(query[0], LAUNCHER);
  EXPECT_EQ(f32_from_bits(query[1]), 40.0f);
  EXPECT_EQ(f32_from_bits(query[2]), 8.0f);
  EXPECT_EQ(query[3], f32_bits(90.0f * f32_from_bits(0x3c8efa35)));
  EXPECT_EQ(query[4], 0x204u);
  EXPECT_EQ(query[5], 0u);
  // The launch sound at the launch point, fire and forget.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].bank, 7u);
  EXPECT_EQ(sounds[0].event, 70u);
  EXPECT_EQ(sounds[0].position, (std::array<f32, 4>{10.0f, 20.0f, 30.0f, 1.0f}));
  EXPECT_EQ(count(AT_SOUND_PLAY), 1u);
  // Three shots: nearest, second nearest, nearest again; -pi/8, 0, +pi/8.
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shot_targets(), (std::vector<u32>{target(1), target(0), target(1)}));
  const f32 eighth = f32_from_bits(0x3ec90fdb);
  const f32 angles[] = {-eighth, 0.0f, eighth};
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Shot& s = shots[i];
    EXPECT_EQ(s.m, rotated(angles[i]));
    EXPECT_EQ(s.launcher, LAUNCHER);
    EXPECT_EQ(s.definition, REC5);
    EXPECT_EQ(s.t0, 0u);
    EXPECT_EQ(s.record, u32(VOLLEY_ID));
    EXPECT_EQ(s.t2, u32(-1));
    EXPECT_EQ(s.t3, 0u);
    EXPECT_EQ(s.f, (std::array<f32, 6>{1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f}));
  }
  EXPECT_NE(shots[0].m, shots[1].m);
  // Each projectile is followed by its sound.
  const auto followed = calls(AT_REC_TASK_SOUND_START);
  ASSERT_EQ(followed.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(followed[i].a[0], FIRST_PROJECTILE + 0x100 * i);
    EXPECT_EQ(followed[i].a[1], 7u);
    EXPECT_EQ(followed[i].a[2], 71u);
    EXPECT_EQ(followed[i].a[3], 1u);
  }
}

TEST_F(Volley, ALimitOfOneKeepsEveryShotOnTheLaunchDirectionAndTheNearest) {
  place(0, 10.0f, 0.0f, 0.0f);
  place(1, 5.0f, 0.0f, 0.0f);
  sector_hits = {target(0), target(1)};
  registry(LAUNCHER, 0);  // the launcher holds an active player slot
  call<void>(VOLLEY, LAUNCHER, 1, 3, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(query[4], 0x20cu);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shot_targets(), (std::vector<u32>{target(1), target(1), target(1)}));
  for (const Shot& s : shots) EXPECT_EQ(s.m, rotated(0.0f));
}

TEST_F(Volley, OneFannedShotDividesZeroByZero) {
  sector_hits = {target(0)};
  call<void>(VOLLEY, LAUNCHER, 2, 1, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  ASSERT_EQ(shots.size(), 1u);
  const f32 angle = fpu_mul(FLT_MAX, f32_from_bits(0x3ec90fdb));
  EXPECT_EQ(shots[0].m, rotated(angle));
  EXPECT_EQ(shots[0].target, target(0));
}

TEST_F(Volley, ThePreferredObjectIsAimedAtFirst) {
  place(0, 10.0f, 0.0f, 0.0f);
  place(1, 50.0f, 0.0f, 0.0f);
  sector_hits = {target(0), target(1)};
  preferred = target(1);
  call<void>(VOLLEY, LAUNCHER, 5, 2, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(shot_targets(), (std::vector<u32>{target(1), target(0)}));
}

TEST_F(Volley, WithoutTargetsEveryShotFliesUnaimed) {
  struct Case {
    std::vector<u32> hits;
    std::set<u32> rejected;
    s32 limit;
  };
  const Case cases[] = {{{}, {}, 3},                          // nothing in the sector
                        {{target(0)}, {target(0)}, 3},        // nothing accepted
                        {{target(0), target(1)}, {}, 0},      // a limit of 0
                        {{target(0), target(1)}, {}, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    shots.clear();
    sector_hits = k.hits, rejected = k.rejected;
    call<void>(VOLLEY, LAUNCHER, k.limit, 3, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
    EXPECT_EQ(shot_targets(), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(shots[0].m, rotated(k.limit >= 2 ? -f32_from_bits(0x3ec90fdb) : 0.0f));
  }
}

TEST_F(Volley, NoRecordLaunchesNothingAndQuietRecordsFollowNothing) {
  sector_hits = {target(0)};
  call<void>(VOLLEY, LAUNCHER, 2, 3, MATRIX, 0u, 499, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(count(AT_POOL384_COLLECT_CYLINDER), 1u);  // the search still ran
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(shots.empty());
  // A record without a projectile sound: the shots fly silent.
  call<void>(VOLLEY, LAUNCHER, 2, 2, MATRIX, 0u, QUIET_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(shots.size(), 2u);
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].event, 80u);
  EXPECT_EQ(count(AT_REC_TASK_SOUND_START), 0u);
  // A missing definition is passed on as 0; projectiles not created get no sound.
  put_u32(REC8 + 76, 901);
  next_projectile = 0;
  shots.clear();
  call<void>(VOLLEY, LAUNCHER, 2, 2, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].definition, 0u);
  EXPECT_EQ(count(AT_REC_TASK_SOUND_START), 0u);
}

}  // namespace target_volley_cases
}  // namespace startup_test
