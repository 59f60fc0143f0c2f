// What the target queries and the candidate collectors take is held to what it names: a query
// of 0 (an owner the heap gave no query record) queries, holds and tells nothing, no candidate
// is none to be seen, an owner of 0 hears nothing, a model of no owner reaches nothing, and an
// awareness entry, a group's script instance or a member of 0 is not followed. Address 0 up
// holds a pattern in these runs: a read there would give the routine a word of it, a write
// would change it.
#include <functional>
#include <string>

#include "runtime/host/diag.h"
#include "tests/guest/state_handlers/target_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/held_cases.h"
#include "tests/support/null_page.h"

namespace state_handlers_test {
namespace held_targets_test {

constexpr u32 INIT = 0x139e00, UPDATE = 0x139ea0, BY_KIND = 0x13a220, SIGHT = 0x13b720;
constexpr u32 SET = 0x13a480, FORCE = 0x139e40, CLEAR = 0x13a400, REVALIDATE = 0x13a580;
constexpr u32 RELATION = 0x13a410, AHEAD = 0x13a610, POSITION = 0x13a9f0, REACH = 0x13aa20;
constexpr u32 IN_RANGE = 0x139f80, GROUP = 0x13b430, NEAREST = 0x13ab60;
constexpr u32 OUT = 0x6c0000, COUNT = 0x6c0200, SCAN = 0x6c0400;

using Case = test::HeldCase;

class HeldTargets : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    owner = large(0, 0, 0, 0);
    q = query(0);
    put_u32(q + OKQ_KIND, OKQ_KIND_ANY_SIDE);
  }
  // Runs each case after a fresh set-up, watching the page at address 0 (no load or store
  // there, no byte of it changed); the standard error of all of them.
  std::string each_case(const std::vector<Case>& cases) {
    return test::run_held_cases(cases, [&] {
      TearDown();
      notices.clear();
      rejected.clear();
      states.clear();
      preferred.clear();
      current.clear();
      segments.clear();
      blocked = nullptr;
      bodies_ = engaging_ = 0;
      SetUp();
    });
  }
  u32 candidate(u32 i, f32 x, f32 y) {
    const u32 o = large(i, x, y, 0, 2);
    targetable(o, 2);
    in_pool({o});
    return o;
  }
  // The candidates a collector gives the query.
  u32 collected(u32 collector) {
    put_u32(COUNT, 0);
    call<void>(collector, q, OUT, COUNT);
    return get_u32(COUNT);
  }
  u32 owner = 0, q = 0;
};

// Every routine of the query on a query of 0: nothing is queried, set, told or written, the
// tests answer 0, and one line says so.
TEST_F(HeldTargets, AQueryOfNoRecordDoesNothing) {
  const std::vector<Case> cases = {
      {"set-up", [&] { call<void>(INIT, 0u, owner); }},
      {"update", [&] { call<void>(UPDATE, 0u, 0.5f); }},
      {"query by kind", [&] {
         candidate(1, 5, 0);
         call<void>(BY_KIND, 0u);
       }},
      {"line of sight", [&] { EXPECT_EQ(call<u32>(SIGHT, 0u, candidate(1, 5, 0)), 0u); }},
      {"set, force and clear", [&] {
         const u32 a = candidate(1, 5, 0);
         call<void>(SET, 0u, a, 1u);
         call<void>(FORCE, 0u, a, 1u, u8(1));
         call<void>(CLEAR, 0u);
       }},
      {"revalidation", [&] { call<void>(REVALIDATE, 0u); }},
      {"relation and ahead", [&] {
         EXPECT_EQ(call<u32>(RELATION, 0u), 0u);
         EXPECT_EQ(call<u32>(AHEAD, 0u), 0u);
       }},
      {"position", [&] {
         put_vec4(OUT, {7, 7, 7, 7});
         call<void>(POSITION, OUT, 0u);
         EXPECT_EQ(get_vec4(OUT), (test::Vec4{7, 7, 7, 7}));
       }},
      {"reach point", [&] { EXPECT_EQ(call<u32>(REACH, 0u, OUT), 0u); }},
  };
  std::vector<Case> told_nothing;
  for (const Case& k : cases)
    told_nothing.push_back({k.what, [&, run = k.run] {
                              run();
                              EXPECT_TRUE(notices.empty());
                            }});
  const std::string err = each_case(told_nothing);
  EXPECT_NE(err.find("of no target query (0): nothing done"), std::string::npos) << err;
}

// What a query is given or finds that names nothing: no candidate is not in sight, an owner of
// 0 is told nothing while its target is, a model of no owner is within reach of nothing, an
// awareness entry of 0 is passed over, a group of no script instance or a member of 0 gives no
// candidate, and an owner of no definition record scans as side 0.
TEST_F(HeldTargets, WhatNamesNothingIsNone) {
  const std::vector<Case> cases = {
      {"line of sight to no candidate", [&] {
         put_u8(q + OKQ_SIGHT, 1);
         EXPECT_EQ(call<u32>(SIGHT, q, 0u), 0u);
       }},
      {"a query of no owner", [&] {
         const u32 a = candidate(1, 5, 0), b = candidate(2, 0, 3);
         call<void>(INIT, q, 0u);
         call<void>(SET, q, a, 0u);
         call<void>(SET, q, b, 1u);  // a is released; the owner is told nothing of it
         EXPECT_EQ(get_u32(q + OKQ_TARGET), b);
         EXPECT_EQ(notices, (std::vector<Notice>{{a, 0, TNOTICE_TARGETED},
                                                 {a, 0, TNOTICE_RELEASED},
                                                 {b, 0, TNOTICE_TARGETED}}));
       }},
      {"a reach point of a model of no owner", [&] {
         const u32 a = candidate(1, 2, 0);
         const u32 model = 0x6c1000, inst = 0x6c1100, res = 0x6c1200, bones = 0x6c1800;
         call<void>(FORCE, q, a, 0u, u8(0));
         put_u32(a + LOBJ_MODEL, model);
         put_u32(model, 0x6c1f00);
         put_u32(0x6c1f00 + 8, 0x0e1100);
         on_call(0x0e1100, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
         put_u32(model + 1784, inst);
         put_u32(model + LMODEL_HOLDER, 0);
         put_u32(inst + 136, res);
         put_u32(inst + 128, bones);
         put_u32(res + 12, 0x40);
         put_u32(res + 0x40 + 20, 0x40);
         put_u32(res + 0x80 + 20, 1);
         put_vec4(bones + 48, {2, 3, 1, 1});
         EXPECT_EQ(call<u32>(REACH, q, OUT), 0u);
       }},
      {"an awareness entry of 0", [&] {
         const u32 in = large(1, 3, 0);
         aware(owner, {0u, entry(0, in)});
         put_u8(SCAN + OKS_CENTRED, 0);
         call<void>(IN_RANGE, SCAN, owner, 1u, u8(1), u8(1), u8(1));
         ASSERT_EQ(get_u32(SCAN + OKS_COUNT), 1u);
         EXPECT_EQ(get_u32(SCAN + OKS_OBJECTS), in);
       }},
      {"a group of no script instance, or of a member of 0", [&] {
         const u32 r = large(1, 0, 0), t = large(2, 9, 0), group = 0x6c2000, inst = 0x6c2100;
         put_words(guest::REGISTRY_SLOTS, {1, r, 0, 1});
         current[r] = t;
         states.insert({r, GROUP_STATE_A});
         states.insert({r, GROUP_STATE_B});
         aware(t, {});
         put_u32(t + AT_AWARE + AWARE_GROUP, group);
         put_u32(group + GROUP_INSTANCE, 0);
         EXPECT_EQ(collected(GROUP), 0u);
         put_u32(group + GROUP_INSTANCE, inst);
         put_u32(inst + GROUP_COUNT, 1);
         put_u32(inst + GROUP_MEMBERS, 0);
         EXPECT_EQ(collected(GROUP), 0u);
       }},
      {"an owner of no definition record", [&] {
         const u32 a = candidate(1, 5, 0);
         put_u32(owner + LOBJ_DEF, 0);
         EXPECT_EQ(collected(NEAREST), 1u);
         EXPECT_EQ(get_u32(OUT), a);
       }},
  };
  each_case(cases);
}

}  // namespace held_targets_test
}  // namespace state_handlers_test
