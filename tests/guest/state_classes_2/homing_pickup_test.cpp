// The homing pickup on the kind objects' fixture (real object core, sound manager, pools and
// effect registry): construction, the pool element, the launch ring, the flight with its speed
// limit and arrival, the collection and the trail's release.
#include <cmath>

#include "guest/small_systems/named_records.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"

namespace sc2_test {
namespace homing_pickup_test {

using namespace kind_test;
using namespace guest::state_classes_2;
using test::Vec4;

constexpr u32 CONSTRUCT = 0x2c8770, ENABLE = 0x2c87c0, DISABLE = 0x2c8830, LAUNCH = 0x2c8880;
constexpr u32 RELEASE = 0x2c8d60, UPDATE = 0x2c8da0, COLLECT = 0x2c9000;
constexpr u32 PK = 0x7b0000, SRC = 0x7b1000, SHARED0 = 0x7b2000, SHARED_VT = 0x7b3000;
constexpr u32 FN_TARGET = 0x0eb000, FN_SHARED = 0x0eb100;
constexpr u32 REGISTRY = 0x3ac9b0;
// The selected named record and its two values the collection reads.
constexpr u32 NAMED_RECORD = 0x7b8000;
constexpr f32 RECORD_F116 = 2.0f, RECORD_F120 = 10.0f;
constexpr s32 BURST = 5, TRAIL = 6, COLLECTED = 7;
constexpr Vec4 SOURCE_AT = {1, 2, 3, 1};

class HomingPickup : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    recorders(HPK_VTABLE_ADDRESS, FN_KOB);
    recorders(guest::EOBJ_VTABLE, FN_KOB);
    plant_effects(ctx, FN_KOB, {BURST, TRAIL, COLLECTED}, 16);
    ready_bank(10, {sound_test::EventDesc{.id = 2020}, sound_test::EventDesc{.id = 2025}});
    put_u8(sound_test::M + guest::SM_EVENTS_ENABLED, 1);
    EXPECT_EQ(call<u32>(CONSTRUCT, PK), PK);
    put_u32(SRC + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
    put_mat4(SRC + KOB_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, SOURCE_AT}});
    put_u32(SRC + KOB_LINKED, 0x66);
    target = large(1, {0, 100, 0, 1});
    put_u32(LARGE_VT + HPK_TARGET_OP_SHARED, FN_TARGET);
    on_call(FN_TARGET, [this](GuestContext& c) { reg_set_u32(c, R_V0, shared); });
    put_u32(guest::NAMEDREC_SELECTED, NAMED_RECORD);
    put_f32(NAMED_RECORD + guest::NREC_F116, RECORD_F116);
    put_f32(NAMED_RECORD + guest::NREC_F120, RECORD_F120);
    put_u32(SHARED_VT + HPK_SHARED_OP_GET, FN_SHARED);
    put_u32(SHARED_VT + HPK_SHARED_OP_SET, FN_SHARED + 4);
    on_call(FN_SHARED, [this](GuestContext& c) { c.fpr[0].f = get_f32(reg_u32(c, R_A0) + 0x100); });
    on_call(FN_SHARED + 4, [this](GuestContext& c) { put_f32(reg_u32(c, R_A0) + 0x100, c.fpr[12].f); });
    put_u32(SHARED0 + KOB_VTABLE, SHARED_VT);
  }
  void launch(u32 index, u32 count, f32 value = 2.0f, s32 burst = BURST) {
    call<void>(LAUNCH, PK, SRC, target, index, count, burst, TRAIL, COLLECTED, value);
  }
  // The pickup placed at `at`, its launch point and velocity given, flight time 0.
  void flying(Vec4 at, Vec4 velocity) {
    launch(0, 1);
    put_vec4(PK + KOB_POSITION, at);
    put_vec4(PK + HPK_LAUNCH_POS, at);
    put_vec4(PK + HPK_LAUNCH_VEL, velocity);
    put_f32(PK + HPK_TIME, 0.0f);
  }
  // Positions compared by x, y and z.
  static Vec4 xyz(Vec4 v) { return {v[0], v[1], v[2], 0}; }
  Vec4 at() { return xyz(get_vec4(PK + KOB_POSITION)); }
  f32 level() { return get_f32(target + HPK_TARGET_LEVEL + guest::VITAL_LEVEL); }
  u32 target = 0, shared = 0;
};

TEST_F(HomingPickup, ConstructionAndThePoolElement) {
  EXPECT_EQ(get_u32(PK + KOB_VTABLE), HPK_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(PK + KOB_DESCRIPTOR), HPK_CLASS);
  for (u32 f : {HPK_TRAIL, HPK_ELEMENT}) EXPECT_EQ(get_u32(PK + f), 0u);
  EXPECT_EQ(get_u8(PK + HPK_FINISHED), 0u);
  EXPECT_EQ(get_vec4(PK + KOB_MATRIX + 48), (Vec4{0, 0, 0, 1})) << "the base's identity matrix";
  // Enabled: an element of the 188-byte pool with the game data's vector, attached.
  put_vec4(HPK_ELEMENT_VECTOR, {1.5f, 2.5f, 3.5f, 0});
  const u32 used = get_u32(KOB_ELEMENT_POOL + 52);
  call<void>(ENABLE, PK);
  const u32 e = get_u32(PK + HPK_ELEMENT);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(get_u32(KOB_ELEMENT_POOL + 52), used + 1);
  const u32 vectors = e + guest::CBTABLE_SLOTS;
  EXPECT_EQ((Vec4{get_f32(vectors), get_f32(vectors + 4), get_f32(vectors + 8), 0}),
            (Vec4{1.5f, 2.5f, 3.5f, 0}));
  call<void>(DISABLE, PK);
  EXPECT_EQ(get_u32(PK + HPK_ELEMENT), 0u);
  EXPECT_EQ(get_u32(KOB_ELEMENT_POOL + 52), used);
  // The pool empty: no element, and the disable gives nothing back.
  pools(0);
  call<void>(ENABLE, PK);
  EXPECT_EQ(get_u32(PK + HPK_ELEMENT), 0u);
  call<void>(DISABLE, PK);
  EXPECT_EQ(get_u32(KOB_ELEMENT_POOL + 52), 0u);
}

// A ring of four leaves at quarter turns with the polynomial's near-unit outward speeds; one
// pickup goes straight up.
TEST_F(HomingPickup, LaunchesPlacePickupsOnARing) {
  struct Case {
    u32 index, count;
    f32 angle, vx, vy;
  };
  const Case cases[] = {{0, 1, 0, 0, 0},
                        {0, 4, 0, 2, 0},
                        {1, 4, 1.5707964f, 0, 2},
                        {2, 4, 3.1415927f, -2, 0},
                        {3, 4, 4.712389f, 0, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    put_u8(target + HPK_TARGET_FLAGS, u8(k.index << 2));  // bit 2 on the odd indices
    ops.clear();
    const size_t effects = live_effects().size();
    const u32 sounds = active_instances();
    launch(k.index, k.count, 2.5f, k.index == 2 ? 0 : BURST);
    EXPECT_EQ(get_f32(PK + HPK_ANGLE), k.angle);
    const Vec4 v = get_vec4(PK + HPK_LAUNCH_VEL);
    EXPECT_NEAR(v[0], k.vx, 2e-3f);
    EXPECT_NEAR(v[1], k.vy, 2e-3f);
    EXPECT_GE(v[2], 5.0f);
    EXPECT_LT(v[2], 10.0f);
    if (k.count == 1) {
      EXPECT_EQ(v[0], 0.0f);
      EXPECT_EQ(v[1], 0.0f);
    }
    // On the source, with its place as the launch point.
    EXPECT_EQ(at(), xyz(SOURCE_AT));
    EXPECT_EQ(xyz(get_vec4(PK + HPK_LAUNCH_POS)), xyz(SOURCE_AT));
    EXPECT_EQ(get_mat4(PK + KOB_MATRIX), get_mat4(SRC + KOB_MATRIX));
    EXPECT_EQ(ops_of(PK, HPK_OP_REFRESH).size(), 1u);
    ASSERT_EQ(ops_of(PK, HPK_OP_LINK).size(), 1u);
    EXPECT_EQ(ops_of(PK, HPK_OP_LINK)[0].a[0], 0x66u);
    EXPECT_EQ(get_u32(PK + HPK_TARGET), target);
    EXPECT_EQ(get_u8(PK + HPK_SPAWN_END), k.index & 1);
    EXPECT_EQ(get_f32(PK + HPK_VALUE), 2.5f);
    EXPECT_EQ(get_u32(PK + HPK_COLLECT_EFFECT), u32(COLLECTED));
    EXPECT_EQ(get_f32(PK + HPK_TIME), 0.0f);
    // The burst (when there is one) and the kept trail; the launch sound.
    const auto fx = live_effects();
    ASSERT_EQ(fx.size(), effects + (k.index == 2 ? 1 : 2));
    EXPECT_EQ(get_u32(PK + HPK_TRAIL), u32(fx.back().id));
    EXPECT_EQ(active_instances(), sounds + 1);
  }
}

TEST_F(HomingPickup, ALargeSourceGivesItsModelMatrix) {
  const u32 src = large(2, {7, 8, 9, 1});
  call<void>(LAUNCH, PK, src, target, 0u, 1u, 0, 0, 0, 1.0f);
  EXPECT_EQ(at(), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(get_u32(PK + HPK_TRAIL), 0u) << "no trail effect id";
}

// The pull grows with the flight time; the speed is held at 50; a step past the aim point ends
// on it and collects; the launch velocity never changes.
TEST_F(HomingPickup, FlightSteersToTheTarget) {
  flying({0, 0, 0, 1}, {0, 0, 5, 0});
  call<void>(UPDATE, PK, 0.1f);
  const f32 vy = 100.0f * 0.1f;  // launch distance x flight time
  const Vec4 first = at();
  EXPECT_NEAR(first[0], 0.0f, 1e-6f);
  EXPECT_NEAR(first[1], vy * 0.1f, 1e-5f);
  EXPECT_NEAR(first[2], 5.0f * 0.1f, 1e-6f);
  EXPECT_EQ(get_u8(PK + HPK_FINISHED), 0u);
  // A long step: (0, 100 x 1.1, 5) is held to 50.
  call<void>(UPDATE, PK, 1.0f);
  const Vec4 p = at();
  const f32 moved = std::sqrt(p[0] * p[0] + std::pow(p[1] - first[1], 2.0f) + std::pow(p[2] - first[2], 2.0f));
  EXPECT_NEAR(moved, 50.0f, 1e-3f);
  EXPECT_EQ(get_vec4(PK + HPK_LAUNCH_VEL), (Vec4{0, 0, 5, 0}));
  EXPECT_EQ(get_f32(PK + HPK_TIME), 1.1f);
  // The trail follows and hears the pickup's word.
  const u32 trail = guest::handle_get_object(ctx, s32(get_u32(PK + HPK_TRAIL)));
  EXPECT_EQ(xyz(get_vec4(trail + KOB_POSITION)), p);
  // Arrival: the aim point 2 above the target (its definition's aim height).
  put_f32(kind_test::LARGE_DEF + HPK_TDEF_AIM_HEIGHT, 2.0f);
  put_vec4(target + KOB_POSITION, {p[0], p[1] + 1, p[2], 1});
  const f32 before = level();
  const u32 sounds = active_instances();
  call<void>(UPDATE, PK, 0.5f);
  EXPECT_EQ(at(), (Vec4{p[0], p[1] + 1, p[2] + 2, 0}));
  EXPECT_EQ(get_u8(PK + HPK_FINISHED), 1u);
  EXPECT_EQ(level(), before + 2.0f / RECORD_F116) << "collected once";
  EXPECT_EQ(active_instances(), sounds + 1);
}

TEST_F(HomingPickup, TheSpawnTableEndsTheFlightInPlace) {
  flying({0, 0, 0, 1}, {0, 0, 5, 0});
  put_u8(PK + HPK_SPAWN_END, 1);
  spawned(target);
  call<void>(UPDATE, PK, 0.1f);
  EXPECT_EQ(get_u8(PK + HPK_FINISHED), 1u);
  EXPECT_EQ(at(), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(level(), 0.0f);
  // Out of the table: the flight goes on.
  put_u8(PK + HPK_FINISHED, 0);
  put_u32(guest::SPAWNT_COUNT, 0);
  call<void>(UPDATE, PK, 0.1f);
  EXPECT_NE(at(), (Vec4{0, 0, 0, 0}));
}

// The value raises the target's own level, or a capped gain of the registered objects.
TEST_F(HomingPickup, CollectionHandsTheValueOver) {
  launch(0, 1, 8.0f);
  put_words(REGISTRY, {0, SHARED0, 0, 1});
  put_words(REGISTRY + 16, {1, 0, 1, 1});  // key 1 holds no object
  struct Case {
    u32 shared;
    f32 f116, level, value;
  };
  const Case cases[] = {
      {0, 16.0f, 0.5f, 3.0f},   // the level rises by 8 / 16
      {1, 4.0f, 0.0f, 10.0f},   // 3 + (8 / 4) x 10, capped at 10
      {1, 32.0f, 0.0f, 5.5f},   // 3 + 2.5
      {1, 0.0f, 0.0f, 3.0f},    // nothing shared
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.f116);
    shared = k.shared;
    put_f32(NAMED_RECORD + guest::NREC_F116, k.f116);
    put_f32(target + HPK_TARGET_LEVEL + guest::VITAL_LEVEL, 0.0f);
    put_f32(SHARED0 + 0x100, 3.0f);
    const size_t effects = live_effects().size();
    const u32 sounds = active_instances();
    call<void>(COLLECT, PK, target);
    EXPECT_EQ(level(), k.level);
    EXPECT_EQ(get_f32(SHARED0 + 0x100), k.value);
    EXPECT_EQ(live_effects().size(), effects + 1) << "the collect effect";
    EXPECT_EQ(active_instances(), sounds + 1);
  }
}

TEST_F(HomingPickup, TheTrailFadesOutOnRelease) {
  launch(0, 1);
  const s32 trail = s32(get_u32(PK + HPK_TRAIL));
  ASSERT_NE(trail, 0);
  call<void>(RELEASE, PK);
  EXPECT_EQ(get_u32(PK + HPK_TRAIL), 0u);
  EXPECT_NE(guest::handle_get_object(ctx, trail), 0u) << "the record stays while it fades";
  call<void>(RELEASE, PK);  // nothing left to release
  EXPECT_EQ(get_u32(PK + HPK_TRAIL), 0u);
}

}  // namespace homing_pickup_test
}  // namespace sc2_test
