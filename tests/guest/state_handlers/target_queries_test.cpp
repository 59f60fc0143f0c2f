#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "tests/guest/state_handlers/target_fixture.h"

namespace state_handlers_test {
namespace target_queries_test {

constexpr u32 UPDATE = 0x139ea0, BY_KIND = 0x13a220, SIGHT = 0x13b720, SET = 0x13a480;
constexpr u32 FORCE = 0x139e40, CLEAR = 0x13a400, REVALIDATE = 0x13a580, RELATION = 0x13a410;
constexpr u32 AHEAD = 0x13a610, POSITION = 0x13a9f0, REACH = 0x13aa20;
constexpr u32 SEED2 = 0x399918;

class TargetQueries : public TargetTest {
 protected:
  // Owner 0 at the origin (side 0, kind 4 unless set) with targetable candidates around it.
  void SetUp() override {
    TargetTest::SetUp();
    owner = large(0, 0, 0, 0);
    q = query(0);
    put_u32(q + OKQ_KIND, OKQ_KIND_ANY_SIDE);
  }
  u32 candidate(u32 i, f32 x, f32 y) {
    const u32 o = large(i, x, y, 0, 2);
    targetable(o, 2);
    in_pool({o});
    return o;
  }
  u32 owner = 0, q = 0;
};

TEST_F(TargetQueries, TakesTheBestScoredCandidateAndNotifiesIt) {
  const u32 a = candidate(1, 5, 0), b = candidate(2, 0, 3);
  call<void>(BY_KIND, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), b);
  EXPECT_EQ(notices, (std::vector<Notice>{{b, owner, TNOTICE_TARGETED}}));
  // a better candidate replaces it: the old target is released, the owner told
  put_vec4(a + LOBJ_POSITION, {1, 0, 0, 1});
  notices.clear();
  call<void>(BY_KIND, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  EXPECT_EQ(notices, (std::vector<Notice>{{b, owner, TNOTICE_RELEASED},
                                          {owner, b, TNOTICE_REPLACED},
                                          {a, owner, TNOTICE_TARGETED}}));
  // re-selecting the current target sends nothing
  notices.clear();
  call<void>(BY_KIND, q);
  EXPECT_TRUE(notices.empty());
}

TEST_F(TargetQueries, ClearsTheTargetWhenNothingIsTaken) {
  const u32 a = candidate(1, 5, 0);
  call<void>(BY_KIND, q);
  ASSERT_EQ(get_u32(q + OKQ_TARGET), a);
  for (u32 kind : {7u, OKQ_KIND_ANY_SIDE}) {
    if (kind == OKQ_KIND_ANY_SIDE) {  // every candidate out of sight
      call<void>(SET, q, a, 0u);
      put_u8(q + OKQ_SIGHT, 1);
      blocked = [](test::Vec4) { return true; };
    }
    put_u32(q + OKQ_KIND, kind);
    notices.clear();
    call<void>(BY_KIND, q);
    EXPECT_EQ(get_u32(q + OKQ_TARGET), 0u) << kind;
    EXPECT_EQ(notices,
              (std::vector<Notice>{{a, owner, TNOTICE_RELEASED}, {owner, a, TNOTICE_REPLACED}}))
        << kind;
  }
}

TEST_F(TargetQueries, LockedOrDeadOwnersKeepTheirTarget) {
  const u32 a = candidate(1, 5, 0), b = candidate(2, 1, 0);
  call<void>(FORCE, q, a, 1u, u8(0));  // a forced target locks even with lock 0
  EXPECT_EQ(get_u8(q + OKQ_LOCK), 1u);
  notices.clear();
  call<void>(BY_KIND, q);
  call<void>(REVALIDATE, q);
  call<void>(UPDATE, q, -5.0f);
  call<void>(SET, q, b, 1u);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  EXPECT_TRUE(notices.empty());
  // only the next force changes it; with no target it stores the lock and zeroes the timer
  put_f32(q + OKQ_TIMER, 3.0f);
  call<void>(CLEAR, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), 0u);
  EXPECT_EQ(get_u8(q + OKQ_LOCK), 0u);
  EXPECT_EQ(get_f32(q + OKQ_TIMER), 0.0f);
  call<void>(FORCE, q, 0u, 0u, u8(5));
  EXPECT_EQ(get_u8(q + OKQ_LOCK), 5u);
  // an owner that is not alive keeps its target and sends nothing
  put_u8(q + OKQ_LOCK, 0);
  call<void>(SET, q, a, 1u);
  kill(owner);
  notices.clear();
  call<void>(BY_KIND, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  EXPECT_TRUE(notices.empty());
  put_u32(owner + guest::state_handlers::LOBJ_HEALTH, 1);
  call<void>(BY_KIND, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), b);
}

TEST_F(TargetQueries, EqualScoresAreTriedInCollectionOrder) {
  const u32 a = candidate(1, 0, 4);
  candidate(2, 4, 0);
  candidate(3, 2, 0);
  put_u8(q + OKQ_SIGHT, 1);
  put_f32(def(0) + 508, 1.5f);
  // the nearest is out of sight: of the two equal ones the first collected is taken
  blocked = [](test::Vec4 aim) { return aim[0] == 2.0f; };
  call<void>(BY_KIND, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].first, (test::Vec4{0, 0, 1.5f, 1}));  // the owner's eye
  EXPECT_EQ(segments[1].second, (test::Vec4{0, 4, 0, 1}));    // a's eye (no eye height)
}

TEST_F(TargetQueries, LineOfSightAimsAtTheCandidatesKind) {
  put_u8(q + OKQ_SIGHT, 1);
  const u32 with_body = plain(1, 3, 0), bare = plain(2, 4, 0);
  put_u32(with_body + AT_BODY + 20, CB_KEY_BODY);
  put_vec4(with_body + AT_BODY + CB_CENTRE, {3, 0, 2, 1});
  put_u32(with_body + 160, with_body + AT_BODY);
  EXPECT_EQ(call<u32>(SIGHT, q, with_body), 1u);
  EXPECT_EQ(call<u32>(SIGHT, q, bare), 1u);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].second, (test::Vec4{3, 0, 2, 1}));
  EXPECT_EQ(segments[1].second, (test::Vec4{4, 0, 0, 1}));
  blocked = [](test::Vec4) { return true; };
  EXPECT_EQ(call<u32>(SIGHT, q, bare), 0u);
  put_u32(owner + LOBJ_DEF, 0);
  EXPECT_EQ(call<u32>(SIGHT, q, bare), 0u);  // no definition: no eye
  EXPECT_EQ(segments.size(), 3u);
  put_u8(q + OKQ_SIGHT, 0);
  EXPECT_EQ(call<u32>(SIGHT, q, bare), 1u);
}

TEST_F(TargetQueries, TimerRequeriesOnceBelowZero) {
  candidate(1, 5, 0);
  put_f32(def(0) + LDEF_REQUERY_BASE, 2.0f);
  put_f32(def(0) + LDEF_REQUERY_SPREAD, 0.5f);
  put_f32(q + OKQ_TIMER, 1.0f);
  call<void>(UPDATE, q, 1.0f);  // exactly 0: no query yet
  EXPECT_EQ(get_f32(q + OKQ_TIMER), 0.0f);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), 0u);
  put_u32(SEED2, 12345);
  const f32 r = guest::math_random_float2(ctx);
  put_u32(SEED2, 12345);
  call<void>(UPDATE, q, 0.25f);
  EXPECT_EQ(get_f32(q + OKQ_TIMER), 2.0f + r * 0.5f);
  EXPECT_NE(get_u32(q + OKQ_TARGET), 0u);
  // a registered owner re-queries every 0.1 to 0.25 seconds
  put_words(guest::REGISTRY_SLOTS, {1, owner, 0, 1});
  put_u32(SEED2, 777);
  const f32 r2 = guest::math_random_float2(ctx);
  put_u32(SEED2, 777);
  call<void>(UPDATE, q, 10.0f);
  EXPECT_EQ(get_f32(q + OKQ_TIMER), 0.1f + r2 * 0.15f);
  // an owner without a definition record re-queries on its zeros: at once again
  put_words(guest::REGISTRY_SLOTS, {0, 0, 0, 0});
  put_u32(owner + LOBJ_DEF, 0);
  put_f32(q + OKQ_TIMER, 0.0f);
  call<void>(UPDATE, q, 0.25f);
  EXPECT_EQ(get_f32(q + OKQ_TIMER), 0.0f);
}

TEST_F(TargetQueries, KindTwoQueriesAtEveryUpdate) {
  const u32 a = candidate(1, 5, 0);
  put_words(guest::REGISTRY_SLOTS, {1, a, 0, 0});
  put_u32(q + OKQ_KIND, OKQ_KIND_REGISTERED);
  put_f32(q + OKQ_TIMER, 100.0f);
  call<void>(UPDATE, q, 1.0f);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
}

TEST_F(TargetQueries, RevalidatesAMissingOrRefusedTarget) {
  const u32 a = candidate(1, 5, 0), b = candidate(2, 6, 0);
  call<void>(REVALIDATE, q);  // no target
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  rejected.insert({owner, a});
  call<void>(REVALIDATE, q);  // any-side queries ignore acceptance: a again
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
  put_u32(q + OKQ_KIND, OKQ_KIND_NEAREST);
  call<void>(REVALIDATE, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), b);
  put_u32(b + 160, 0);  // b loses its link component
  rejected.clear();
  call<void>(REVALIDATE, q);
  EXPECT_EQ(get_u32(q + OKQ_TARGET), a);
}

TEST_F(TargetQueries, RelationAheadAndPositionTests) {
  const u32 a = candidate(1, 0, -3);
  EXPECT_EQ(call<u32>(RELATION, q), 0u);
  call<void>(POSITION, 0x6c0000u, q);
  EXPECT_EQ(get_vec4(0x6c0000), get_vec4(owner + LOBJ_POSITION));
  call<void>(SET, q, a, 1u);
  call<void>(POSITION, 0x6c0000u, q);
  EXPECT_EQ(get_vec4(0x6c0000), (test::Vec4{0, -3, 0, 1}));
  // sides 0 and 2 relate; 2 and 2 do not
  EXPECT_EQ(call<u32>(RELATION, q), a);
  put_u32(def(0) + LDEF_SIDE, 2);
  EXPECT_EQ(call<u32>(RELATION, q), 0u);
  // heading 0 faces -y: 3 along it is ahead, 0.9 is not
  EXPECT_EQ(call<u32>(AHEAD, q), 1u);
  put_vec4(a + LOBJ_POSITION, {0, -0.9f, 0, 1});
  EXPECT_EQ(call<u32>(AHEAD, q), 0u);
  put_f32(owner + LOBJ_HEADING, guest::MATH_PI);
  put_vec4(a + LOBJ_POSITION, {0.5f, 2, 0, 1});
  EXPECT_EQ(call<u32>(AHEAD, q), 1u);
  EXPECT_EQ(guest::math_sin_approx(1.9634955f), 0.92385936f);
}

TEST_F(TargetQueries, ReachPointOfATargetsFirstBone) {
  const u32 a = candidate(1, 2, 0);
  const u32 model = 0x6c1000, inst = 0x6c1100, res = 0x6c1200, bones = 0x6c1800;
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 0u);  // no target
  call<void>(SET, q, a, 1u);
  put_u32(a + LOBJ_MODEL, 0);
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 0u);  // no model
  const u32 plain_target = plain(3, 7, 8, 9);
  call<void>(FORCE, q, plain_target, 0u, u8(0));
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 1u);
  EXPECT_EQ(get_vec4(0x6c0000), (test::Vec4{7, 8, 9, 1}));
  call<void>(FORCE, q, a, 0u, u8(0));
  // the model: busy answer 0, resource with one socket record, bone 0 at (2, 3, 1)
  put_u32(a + LOBJ_MODEL, model);
  put_u32(model, 0x6c1f00);
  put_u32(0x6c1f00 + 8, 0x0e1100);
  u32 busy = 0;
  on_call(0x0e1100, [&](GuestContext& c) { reg_set_u32(c, R_V0, busy); });
  put_u32(model + 1784, inst);
  put_u32(model + LMODEL_HOLDER, a);
  put_u32(inst + 136, res);
  put_u32(inst + 128, bones);
  put_u32(res + 12, 0x40);         // skeleton at res + 0x40
  put_u32(res + 0x40 + 20, 0x40);  // index block at res + 0x80
  put_vec4(bones + 48, {2, 3, 1, 1});
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 0u);  // no records
  put_u32(res + 0x80 + 20, 1);
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 1u);  // 3 * 3 <= 10
  EXPECT_EQ(get_vec4(0x6c0000), (test::Vec4{2, 3, 1, 1}));
  put_vec4(bones + 48, {2, 3.2f, 1, 1});
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 0u);
  EXPECT_EQ(get_vec4(0x6c0000), (test::Vec4{2, 3.2f, 1, 1}));  // written all the same
  busy = 1;
  EXPECT_EQ(call<u32>(REACH, q, 0x6c0000u), 0u);
}

}  // namespace target_queries_test
}  // namespace state_handlers_test
