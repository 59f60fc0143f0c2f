#include <cmath>

#include "tests/guest/state_handlers/target_fixture.h"
#include "tests/support/script_asm.h"

namespace state_handlers_test {
namespace target_collectors_test {

constexpr u32 IN_RANGE = 0x139f80, SECTOR = 0x1398c0, NEAREST = 0x13ab60, FACING = 0x13af10;
constexpr u32 REGISTERED = 0x13b390, GROUP = 0x13b430, ANY_SIDE = 0x13b5e0, SCORE = 0x13ae60;
constexpr u32 OUT = 0x6c0000, COUNT = 0x6c0200, SCAN = 0x6c0400;

class Collectors : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    owner = large(0, 0, 0, 0, 0, 10.0f);
    q = query(0);
  }
  // Runs a collector; the candidates as (object, score) pairs.
  std::vector<std::pair<u32, f32>> collect(u32 collector) {
    put_u32(COUNT, 0);
    call<void>(collector, q, OUT, COUNT);
    std::vector<std::pair<u32, f32>> out;
    for (u32 i = 0; i < get_u32(COUNT); ++i)
      out.push_back({get_u32(OUT + 12 * i), get_f32(OUT + 12 * i + 4)});
    return out;
  }
  std::vector<u32> scanned() {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(SCAN + OKS_COUNT); ++i)
      out.push_back(get_u32(SCAN + OKS_OBJECTS + 4 * i));
    return out;
  }
  u32 owner = 0, q = 0;
};

TEST_F(Collectors, AnAcceptablePreferredTargetIsTheOnlyCandidate) {
  const u32 p = large(1, 50, 0), other = large(2, 1, 0);
  targetable(other);
  in_pool({other});
  preferred[owner] = p;
  for (u32 collector : {NEAREST, FACING}) {
    EXPECT_EQ(collect(collector).size(), 1u);  // p has no link yet: the scan runs
    targetable(p);
    EXPECT_EQ(collect(collector), (std::vector<std::pair<u32, f32>>{{p, 0.0f}}));
    put_u32(p + 160, 0);
  }
  targetable(p);
  rejected.insert({owner, p});
  EXPECT_EQ(collect(NEAREST), (std::vector<std::pair<u32, f32>>{{other, 1.0f / 220.0f}}));
  preferred[owner] = owner;
  EXPECT_EQ(collect(NEAREST).size(), 1u);
}

TEST_F(Collectors, TheOwnersSideSelectsTheScanMask) {
  // One candidate per mask bit 0..3, its body meeting only that bit: the candidates collected
  // show the scan's mask.
  std::vector<u32> probes;
  for (u32 bit = 0; bit < 4; ++bit) {
    const u32 o = large(1 + bit, f32(bit + 1), 0);
    targetable(o);
    in_pool({o}, 1u << bit);
    probes.push_back(o);
  }
  auto mask = [&](u32 collector) {
    u32 m = 0;
    for (const auto& [o, score] : collect(collector))
      for (u32 bit = 0; bit < 4; ++bit)
        if (o == probes[bit]) m |= 1u << bit;
    return m;
  };
  struct Case {
    u32 side;
    bool registered, option;
    u32 mask;
  } cases[] = {{0, false, false, 4}, {0, true, false, 12}, {1, false, true, 5},
               {2, false, false, 1}, {2, false, true, 3},  {9, true, true, 3}};
  for (const Case& k : cases) {
    put_u32(def(0) + LDEF_SIDE, k.side);
    put_words(guest::REGISTRY_SLOTS, {1, k.registered ? owner : 0, 0, 1});
    put_u8(OBJKIND_RELATION_OPTION, k.option);
    EXPECT_EQ(mask(NEAREST), k.mask) << k.side;
  }
  EXPECT_EQ(mask(ANY_SIDE), 7u);
}

TEST_F(Collectors, NearestScoresDistanceWithTheEngagementPenalty) {
  const u32 a = large(1, 3, 4), b = large(2, 0, 6);
  const u32 la = targetable(a, 0, 2), lb = targetable(b, 0, 2);
  in_pool({a, b});
  engage(la, 2);  // full: penalty unless a is the current target
  engage(lb, 3);
  const f32 r = 110.0f;
  EXPECT_EQ(collect(NEAREST), (std::vector<std::pair<u32, f32>>{{a, (5.0f + r) / (r * 2.0f)},
                                                                {b, (6.0f + r) / (r * 2.0f)}}));
  put_u32(q + OKQ_TARGET, a);  // the current target is penalised only above its limit
  EXPECT_EQ(collect(NEAREST), (std::vector<std::pair<u32, f32>>{{a, 5.0f / (r * 2.0f)},
                                                                {b, (6.0f + r) / (r * 2.0f)}}));
  put_u8(owner + LOBJ_FLAGS494, LOBJ_NO_ENGAGE_PENALTY);
  EXPECT_EQ(collect(NEAREST)[1].second, 6.0f / (r * 2.0f));
  put_u8(owner + LOBJ_FLAGS494, 0);
  aware(owner, {}, {}, 1);  // an engaged awareness component exempts too
  EXPECT_EQ(collect(NEAREST)[1].second, 6.0f / (r * 2.0f));
}

TEST_F(Collectors, FacingScoreDividesTheDistanceByTheSquaredCosine) {
  const u32 v = 0x6c1000;
  put_vec4(v, {0, 0, 0, 0});        // origin
  put_vec4(v + 16, {0, -1, 0, 0});  // facing
  struct Case {
    test::Vec4 target;
    f32 score;
  } cases[] = {{{0, -4, 0, 1}, 4.0f},
               {{0, 5, 0, 1}, 5.0f / 1.0e-6f},  // straight behind
               {{3, 0, 4, 1}, 5.0f / 1.0e-6f},  // square: cosine 0
               {{3, -3, 0, 1}, std::sqrt(18.0f) / (0.70710677f * 0.70710677f)}};
  for (const Case& k : cases) {
    put_vec4(v + 32, k.target);
    EXPECT_FLOAT_EQ(call<f32>(SCORE, v + 32, v, v + 16, 99.0f), k.score);
  }
  // kind 1 faces along the owner's heading
  const u32 ahead = large(1, 0, -4), behind = large(2, 0, 4);
  targetable(ahead);
  targetable(behind);
  in_pool({behind, ahead});
  const auto got = collect(FACING);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, behind);
  EXPECT_FLOAT_EQ(got[0].second, 4.0f / 1.0e-6f);
  EXPECT_FLOAT_EQ(got[1].second, 4.0f);
}

TEST_F(Collectors, RegisteredAndAnySideCandidates) {
  const u32 a = large(1, 3, 0), b = large(2, 8, 0);
  targetable(a);
  put_words(guest::REGISTRY_SLOTS, {1, b, 0, 0, 2, a, 0, 0});
  EXPECT_EQ(collect(REGISTERED), (std::vector<std::pair<u32, f32>>{{a, 1.0f}}));
  rejected.insert({owner, a});
  EXPECT_TRUE(collect(REGISTERED).empty());
  // kind 4 takes what acceptance would refuse, never an object without a link
  in_pool({b, a});
  EXPECT_EQ(collect(ANY_SIDE), (std::vector<std::pair<u32, f32>>{{a, 3.0f / 220.0f}}));
}

TEST_F(Collectors, GroupOfTheFirstRegisteredObjectsTarget) {
  const u32 r = large(1, 0, 0), t = large(2, 9, 0);
  put_words(guest::REGISTRY_SLOTS, {1, r, 0, 1});
  current[r] = t;
  const u32 group = 0x6c2000, inst = 0x6c2100;
  aware(t, {});
  put_u32(t + AT_AWARE + AWARE_GROUP, group);
  put_u32(group + GROUP_INSTANCE, inst);
  // The members are instances of the script: instance j at 0x6c3000 + 0x40 j.
  const test::ScriptImage image = test::write_instances_image(0x6c3000 - 0x40, 42, 7);
  ASSERT_GT(image.image, inst + GROUP_MEMBERS + 4 * 42);
  ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
  // members: t itself, an instance without object, then 40 objects (the array holds 33)
  std::vector<u32> members = {0x6c3000, 0x6c3040};
  put_u32(0x6c3000 + 16, t);
  for (u32 i = 0; i < 40; ++i) {
    const u32 m = 0x6c3080 + 0x40 * i, o = large(3 + i, f32(i + 1), 0);
    put_u32(m + 16, o);
    members.push_back(m);
  }
  put_u32(inst + GROUP_COUNT, u32(members.size()));
  for (u32 i = 0; i < members.size(); ++i)  // instance offsets from the script base
    put_u32(inst + GROUP_MEMBERS + 4 * i, members[i] - image.base);
  EXPECT_TRUE(collect(GROUP).empty());  // r is in neither state
  states.insert({r, GROUP_STATE_A});
  EXPECT_TRUE(collect(GROUP).empty());
  states.insert({r, GROUP_STATE_B});
  const auto got = collect(GROUP);
  ASSERT_EQ(got.size(), OKC_MAX);
  EXPECT_EQ(got[0], (std::pair<u32, f32>{obj(3), 1.0f}));
  EXPECT_EQ(got[32], (std::pair<u32, f32>{obj(35), 33.0f * 33.0f}));
  current[r] = plain(60, 0, 0);  // a target that is no large object
  EXPECT_TRUE(collect(GROUP).empty());
}

TEST_F(Collectors, AwarenessPathSkipsAndBoundsItsEntries) {
  const u32 in = large(1, 3, 0), edge = large(2, 10, 0), seen_twice = large(3, 1, 0);
  const u32 e_in = entry(0, in), e_edge = entry(1, edge), e_twice = entry(2, seen_twice);
  const u32 e_dead = entry(3, in, false), e_null = entry(4, 0);
  aware(owner, {e_dead, e_null, e_twice, e_edge, e_in}, {e_twice});
  st17_at(50, 2, 0);
  in_pool({edge}, 4);  // at the sensing range, its body reaching into it
  put_u8(SCAN + OKS_CENTRED, 0);
  call<void>(IN_RANGE, SCAN, owner, 1u, u8(1), u8(1), u8(1));
  EXPECT_EQ(scanned(), (std::vector<u32>{in, obj(50)}));  // the pool was not asked
  // a registered owner takes the pool path
  put_words(guest::REGISTRY_SLOTS, {1, owner, 0, 1});
  call<void>(IN_RANGE, SCAN, owner, 0u, u8(0), u8(1), u8(0));
  EXPECT_EQ(get_u32(SCAN + OKS_MASK), 4u);
  EXPECT_EQ(scanned(), (std::vector<u32>{edge, obj(50)}));
  EXPECT_EQ(get_f32(SCAN + OKS_ANGLE), 360.0f * 0.017453292f);
  call<void>(IN_RANGE, SCAN, owner, 0u, u8(0), u8(0), u8(0));  // no mask: no pool scan
  EXPECT_EQ(scanned(), (std::vector<u32>{obj(50)}));
  // 32 objects from the pool fill the scan: no script-type-17 object is added
  in_pool(std::vector<u32>(39, edge));
  call<void>(IN_RANGE, SCAN, owner, 1u, u8(0), u8(0), u8(0));
  EXPECT_EQ(scanned(), std::vector<u32>(32, edge));
}

TEST_F(Collectors, SectorTestBoundaries) {
  const u32 point = 0x6c1000;
  put_vec4(point, {0, 0, 0, 1});
  struct Case {
    test::Vec4 at;
    f32 heading, radius, height, angle;
    u32 in;
  } cases[] = {
      {{0, 4.99f, 0, 1}, 0.0f, 5.0f, 2.0f, 7.0f, 1},  // 2 pi or more: any direction
      {{0, 5, 0, 1}, 0.0f, 5.0f, 2.0f, 7.0f, 0},      // exactly at the radius
      {{0, 1, 2, 1}, 0.0f, 5.0f, 2.0f, 7.0f, 0},      // exactly at the height
      {{0, 1, -1.9f, 1}, 0.0f, 5.0f, 2.0f, 7.0f, 1},
      {{0, -1, 0, 1}, 0.0f, 5.0f, 2.0f, 1.0f, 1},  // straight ahead of heading 0
      {{0, 1, 0, 1}, 0.0f, 5.0f, 2.0f, 1.0f, 0},   // behind
      {{1, 0, 0, 1}, guest::MATH_HALF_PI, 5.0f, 2.0f, 0.1f, 1},
      {{-1, 0, 0, 1}, -guest::MATH_HALF_PI, 5.0f, 2.0f, 0.1f, 1},
      {{1, 0, 0, 1}, 0.0f, 5.0f, 2.0f, guest::MATH_PI, 0},  // exactly half the angle away
      {{0, 1, 0, 1}, 20.0f * guest::MATH_PI, 5.0f, 2.0f, 1.0f, 0},
      {{0, -1, 0, 1}, 2.0e9f, 5.0f, 2.0f, 1.0f, 0},  // a heading too large to wrap
  };
  const u32 o = plain(1, 0, 0);
  for (const Case& k : cases) {
    put_vec4(o + LOBJ_POSITION, k.at);
    EXPECT_EQ(call<u32>(SECTOR, o, point, k.heading, k.radius, k.height, k.angle), k.in)
        << k.at[0] << "," << k.at[1] << "," << k.at[2] << " a=" << k.angle;
  }
}

}  // namespace target_collectors_test
}  // namespace state_handlers_test
