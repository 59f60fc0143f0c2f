// The sort by distance and the volley launch.
#include <cfloat>
#include <set>

#include "guest/kind_objects/kind_objects.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world.h"
#include "guest/tables/tables.h"
#include "tests/guest/startup/attacher_tasks_test.h"

namespace startup_test {
namespace target_volley_cases {

constexpr u32 SORT = 0x19ab10, VOLLEY = 0x19ac30;

constexpr u32 LAUNCHER = 0x620000, MATRIX = 0x621000, POINT = 0x621100, ARRAY = 0x621200;
constexpr u32 TARGETS = 0x630000;  // target i at TARGETS + 0x100 i
constexpr u32 IMG8 = 0x640000, REC8 = 0x640100, IMG5 = 0x641000, REC5 = 0x641100;
constexpr s32 VOLLEY_ID = 500, QUIET_ID = 501, PROJECTILE_ID = 900, ODD_PROJECTILE_ID = 902;
constexpr u32 ACCEPT = 132, PREFERRED = 196;

u32 target(u32 i) { return TARGETS + 0x100 * i; }

// What the kind object's initialiser was handed: the launcher, the placement, the target, the
// definition, a0..t3 beyond them, the six floats.
struct Shot {
  u32 object, launcher, target, definition, t0, record, t2, t3;
  std::array<f32, 6> f;
  test::Mat4 m;
};

// The volley on the real body pool scan, table lookups, kind object factory (over the kind slot
// pool as its start-up leaves it), sound manager and task pool. Planted (game data): the volley
// and projectile records, the class descriptor of the kind objects, and the tables of the
// kind-0 class and of the transform helpers, whose slots are recording stand-ins (the kind
// object's initialiser among them, which keeps what the volley hands on; the kind objects' own
// operations are tested on the game's tables in tests/guest/kind_objects/play_test.cpp and
// level_shot_test.cpp).
class Volley : public AttacherTasksTest {
 protected:
  static constexpr u32 CLASS_NAME = 0x642000, FN_KOB0 = 0x01e90000, FN_HELPERS = 0x01e91000;
  static constexpr u32 BODIES = 0x650000;
  void SetUp() override {
    AttacherTasksTest::SetUp();
    using namespace guest;
    arena(0x40000);
    task_pool(8);
    sound_bank(7, {70, 71, 80});
    scene_object(LAUNCHER, {});
    put_u32(get_u32(LAUNCHER + 24) + ACCEPT, fake());
    stub_with(object_slot(LAUNCHER, ACCEPT), [this](GuestContext& c) {
      reg_set_u32(c, R_V0, rejected.count(reg_u32(c, R_A1)) ? 0 : 1);
    });
    put_u32(get_u32(LAUNCHER + 24) + PREFERRED, fake());
    stub_with(object_slot(LAUNCHER, PREFERRED),
              [this](GuestContext& c) { reg_set_u32(c, R_V0, preferred); });
    put_vec4(LAUNCHER + 112, {0.0f, 0.0f, 0.0f, 1.0f});
    put_f32(LAUNCHER + 136, 1.5707964f);  // heading along +x
    put_mat4(MATRIX, {{{1.0f, 0.0f, 0.0f, 0.0f},
                       {0.0f, 1.0f, 0.0f, 0.0f},
                       {0.0f, 0.0f, 1.0f, 0.0f},
                       {10.0f, 20.0f, 30.0f, 1.0f}}});
    // Volley records (category 8, 100 bytes) and the projectile definitions (category 5).
    const u32 slot8 = TABLE_REGISTRY + TSLOT_BYTES * 8;
    put_words(slot8, {IMG8, REC8, 100});
    put_u32(IMG8 + 12, 2);
    put_u32(REC8, u32(VOLLEY_ID));
    put_words(REC8 + 12, {7});
    put_words(REC8 + 28, {70, 71});
    put_u32(REC8 + 76, u32(PROJECTILE_ID));
    put_u32(REC8 + 100, u32(QUIET_ID));
    put_u32(REC8 + 100 + 12, 7);
    put_u32(REC8 + 100 + 28, 80);
    put_u32(REC8 + 100 + 76, u32(PROJECTILE_ID));
    put_u32(TABLE5_IMAGE, IMG5);
    put_u32(TABLE5_RECORDS, REC5);
    put_u32(IMG5 + 12, 2);
    put_u32(REC5, u32(PROJECTILE_ID));  // kind 0
    put_u32(REC5 + TABLE5_RECORD_BYTES, u32(ODD_PROJECTILE_ID));
    put_u32(REC5 + TABLE5_RECORD_BYTES + KDEF_KIND, 99);  // a kind no class builds
    // The kind objects.
    kslot_pool_start(ctx);
    put_string(CLASS_NAME, "KindObject");
    put_words(KOB_CLASS, {CLASS_NAME, 0});
    for (u32 slot = 0; slot < 128; slot += 4) {
      put_u32(KOB0_VTABLE_ADDRESS + slot, FN_KOB0 + slot);
      stub(FN_KOB0 + slot);
    }
    for (u32 slot = 0; slot < 160; slot += 4) {  // the binding's table, then the node's
      put_u32(XBIND_VT + slot, FN_HELPERS + slot);
      stub(FN_HELPERS + slot);
    }
    stub_with(FN_KOB0 + KOB_SLOT_INIT, [this](GuestContext& c) {
      Shot s;
      s.object = reg_u32(c, R_A0), s.launcher = reg_u32(c, R_A1), s.target = reg_u32(c, R_A3);
      s.definition = reg_u32(c, R_T0), s.t0 = reg_u32(c, R_T1), s.record = reg_u32(c, R_T2);
      s.t2 = reg_u32(c, R_T3), s.t3 = mem_load32(reg_u32(c, R_SP));
      for (u32 i = 0; i < 6; ++i) s.f[i] = c.fpr[12 + i].f;
      s.m = get_mat4(reg_u32(c, R_A2));
      shots.push_back(s);
    });
    // The collision body pool: every mask bit possible, no bodies yet.
    put_u32(AT_COLLISION_BODIES + BPOOL_FLAG_OR, 0xffffffff);
    put_u32(AT_COLLISION_BODIES + CMGR_CHAIN, 0);
  }
  // Target i at (x, y, z), with a collision body of `mask` around it (extents 0.5).
  void place(u32 i, f32 x, f32 y, f32 z, u32 mask = 4) {
    using namespace guest;
    put_vec4(target(i) + 112, {x, y, z, 1.0f});
    const u32 b = BODIES + 0x200 * i;
    put_u32(b + CLINK_OWNER, target(i));
    put_u32(b + CB_MASK, mask);
    put_vec4(b + CB_CENTRE, {x, y, z, 0.0f});
    put_f32(b + CB_EXTENT_H, 0.5f);
    put_f32(b + CB_EXTENT_V, 0.5f);
    put_u32(b + CLINK_CHAIN, get_u32(AT_COLLISION_BODIES + CMGR_CHAIN));
    put_u32(AT_COLLISION_BODIES + CMGR_CHAIN, b);
  }
  // The launch matrix rotated by `angle` about z before it, as the math library does it.
  test::Mat4 rotated(f32 angle) {
    constexpr u32 M = 0x660000;
    put_mat4(M, get_mat4(MATRIX));
    guest::mat4_prerotate_euler(ctx, M, 0.0f, 0.0f, angle);
    return get_mat4(M);
  }
  std::set<u32> aimed() {
    std::set<u32> out;
    for (const Shot& s : shots) out.insert(s.target);
    return out;
  }
  std::vector<u32> shot_targets() {
    std::vector<u32> out;
    for (const Shot& s : shots) out.push_back(s.target);
    return out;
  }
  // The sounds that follow kind objects: the object each follows.
  std::vector<u32> followed() {
    std::vector<u32> out;
    for (u32 t : active_tasks())
      if (get_u16(t + guest::TASK_KIND) == guest::TASK_KIND_SOUND_FOLLOW)
        out.insert(out.begin(), get_u32(t + guest::TASK_OWNER));
    return out;
  }

  std::set<u32> rejected;
  u32 preferred = 0;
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
  call<void>(VOLLEY, LAUNCHER, 2, 3, MATRIX, 0xbadu, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  // The launch sound at the launch point, fire and forget.
  std::vector<Playing> p = playing();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].bank, 7u);
  EXPECT_EQ(p[0].event, 70u);
  EXPECT_EQ(p[0].position, (test::Vec4{10.0f, 20.0f, 30.0f, 1.0f}));
  EXPECT_EQ(get_u8(p[0].handle + guest::SI_FLAGS) & 1, 1);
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
    EXPECT_EQ(get_u32(s.object + guest::KOB_VTABLE), guest::KOB0_VTABLE_ADDRESS);
  }
  EXPECT_NE(shots[0].object, shots[1].object);
  // Each projectile is followed by its sound, ended with it.
  EXPECT_EQ(followed(), (std::vector<u32>{shots[0].object, shots[1].object, shots[2].object}));
  for (u32 i = 1; i < 4; ++i) {
    EXPECT_EQ(p[i].bank, 7u);
    EXPECT_EQ(p[i].event, 71u);
    EXPECT_TRUE(p[i].keyed_on);
  }
}

// The search: bodies of the volley's mask within the radius, the height and the sector about the
// launcher's heading, the launcher's own body never; an active player's volley also takes the
// bodies of mask 8.
TEST_F(Volley, TheSearchTakesTheBodiesOfTheSectorAndTheMask) {
  place(0, 10.0f, 0.0f, 0.0f);           // ahead
  place(1, 30.0f, 10.0f, 0.0f, 0x200);   // ahead, within the sector
  place(2, -10.0f, 0.0f, 0.0f);          // behind
  place(3, 50.0f, 0.0f, 0.0f);           // beyond the radius
  place(4, 10.0f, 0.0f, 20.0f);          // above the height
  place(5, 20.0f, 0.0f, 0.0f, 0x10);     // another mask
  place(6, 25.0f, 0.0f, 0.0f, 8);        // the players' bit
  place(7, 2.0f, 0.0f, 0.0f);
  put_u32(BODIES + 0x200 * 7 + guest::CLINK_OWNER, LAUNCHER);  // the launcher's own body
  call<void>(VOLLEY, LAUNCHER, 8, 8, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  ASSERT_EQ(shots.size(), 8u);
  EXPECT_EQ(aimed(), (std::set<u32>{target(0), target(1)}));
  shots.clear();
  registry(LAUNCHER, 0);  // the launcher holds an active player slot
  call<void>(VOLLEY, LAUNCHER, 8, 8, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(aimed(), (std::set<u32>{target(0), target(1), target(6)}));
  // A narrower sector leaves the side target out.
  shots.clear();
  call<void>(VOLLEY, LAUNCHER, 8, 8, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 10.0f);
  EXPECT_EQ(aimed(), (std::set<u32>{target(0), target(6)}));
}

TEST_F(Volley, ALimitOfOneKeepsEveryShotOnTheLaunchDirectionAndTheNearest) {
  place(0, 10.0f, 0.0f, 0.0f);
  place(1, 5.0f, 0.0f, 0.0f);
  call<void>(VOLLEY, LAUNCHER, 1, 3, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shot_targets(), (std::vector<u32>{target(1), target(1), target(1)}));
  for (const Shot& s : shots) EXPECT_EQ(s.m, rotated(0.0f));
}

TEST_F(Volley, OneFannedShotDividesZeroByZero) {
  place(0, 10.0f, 0.0f, 0.0f);
  call<void>(VOLLEY, LAUNCHER, 2, 1, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  ASSERT_EQ(shots.size(), 1u);
  const f32 angle = fpu_mul(FLT_MAX, f32_from_bits(0x3ec90fdb));
  EXPECT_EQ(shots[0].m, rotated(angle));
  EXPECT_EQ(shots[0].target, target(0));
}

TEST_F(Volley, ThePreferredObjectIsAimedAtFirst) {
  place(0, 10.0f, 0.0f, 0.0f);
  place(1, 35.0f, 0.0f, 0.0f);
  preferred = target(1);
  call<void>(VOLLEY, LAUNCHER, 5, 2, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(shot_targets(), (std::vector<u32>{target(1), target(0)}));
}

TEST_F(Volley, WithoutTargetsEveryShotFliesUnaimed) {
  struct Case {
    bool bodies;
    std::set<u32> rejected;
    s32 limit;
  };
  const Case cases[] = {{false, {}, 3},                      // nothing in the sector
                        {true, {target(0), target(1)}, 3},   // nothing accepted
                        {true, {}, 0},                       // a limit of 0
                        {true, {}, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.limit);
    shots.clear();
    put_u32(AT_COLLISION_BODIES + guest::CMGR_CHAIN, 0);
    if (k.bodies) place(0, 10.0f, 0.0f, 0.0f), place(1, 5.0f, 0.0f, 0.0f);
    rejected = k.rejected;
    call<void>(VOLLEY, LAUNCHER, k.limit, 3, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
    EXPECT_EQ(shot_targets(), (std::vector<u32>{0, 0, 0}));
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots[0].m, rotated(k.limit >= 2 ? -f32_from_bits(0x3ec90fdb) : 0.0f));
  }
}

TEST_F(Volley, NoRecordLaunchesNothingAndQuietRecordsFollowNothing) {
  place(0, 10.0f, 0.0f, 0.0f);
  call<void>(VOLLEY, LAUNCHER, 2, 3, MATRIX, 0u, 499, 40.0f, 8.0f, 90.0f);
  EXPECT_TRUE(playing().empty());
  EXPECT_TRUE(shots.empty());
  // A record without a projectile sound: the shots fly silent.
  call<void>(VOLLEY, LAUNCHER, 2, 2, MATRIX, 0u, QUIET_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_EQ(shots.size(), 2u);
  ASSERT_EQ(playing().size(), 1u);
  EXPECT_EQ(playing()[0].event, 80u);
  EXPECT_TRUE(followed().empty());
  // A definition of a kind no class builds: no projectile, so no sound follows one.
  put_u32(REC8 + 76, u32(ODD_PROJECTILE_ID));
  shots.clear();
  call<void>(VOLLEY, LAUNCHER, 2, 2, MATRIX, 0u, VOLLEY_ID, 40.0f, 8.0f, 90.0f);
  EXPECT_TRUE(shots.empty());
  EXPECT_TRUE(followed().empty());
  EXPECT_EQ(playing().size(), 2u);  // the launch sound all the same
}

}  // namespace target_volley_cases
}  // namespace startup_test
