// The large object's death, reward, fade tasks and script natives, on the real script system,
// task pool, registry and lists.
#include <algorithm>

#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/script_types_4/st53.h"
#include "tests/guest/large_object/lobj_natives_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace lobj_test {
namespace {

constexpr u32 REL_A = 0x7c0000, REL_B = 0x7c1000, KILLER = 0x7c2000, RECEIVER = 0x7c3000;
constexpr u32 SCRIPT_OBJ = 0x7c4000;

class LonDeath : public LonTest {
 protected:
  // Whether cue `cue` was asked for (the death's own and the killer's differ).
  static bool cued(u32 cue) {
    const std::vector<s32> v = cue_test::requested_cues();
    return std::find(v.begin(), v.end(), s32(cue)) != v.end();
  }
  void health(s32 h) { put_u32(OBJ + LON_HEALTH, u32(h)); }
};

TEST_F(LonDeath, DieSendsItsEventsOnceAndEndsEveryTime) {
  put_u32(OBJ + LO_RELATED_A, related(REL_A, 1));
  put_u32(OBJ + LO_RELATED_B, related(REL_B, 2));
  put_u32(COMPONENT + LOC_SCRIPT, related(SCRIPT_OBJ, 1));  // the component's script object
  put_u32(OBJ + LO_KILLER, KILLER);
  health(40);
  for (int round = 0; round < 2; ++round) {
    link_into_set(OBJ);
    call(0x171570, OBJ);
    EXPECT_EQ(get_u32(OBJ + LON_HEALTH), 0u);
    EXPECT_TRUE(get_u8(OBJ + LO_F492) & LON_F492_DEAD);
    EXPECT_TRUE(get_u8(OBJ + LO_F495) & LON_F495_EVENTS_SENT);
    EXPECT_FALSE(in_set(OBJ)) << "the link record goes at every death";
    EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_CHAIN), 0u);
  }
  EXPECT_EQ(global(LON_G_DEATH), 1u);
  EXPECT_EQ(global(LON_G_RELATED), 2u);  // both related objects, once
  EXPECT_EQ(global(LON_G_COMPONENT_DEATH), 1u);  // the component's death event, once
  EXPECT_EQ(global(LON_G_COMPONENT_SCRIPTED), 0u);
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{s32(LON_CUE_DEATH), s32(LON_CUE_KILLER)}));
}

TEST_F(LonDeath, DeathWithoutRelatedObjectsOrLinkRecord) {
  call(0x171570, OBJ);
  EXPECT_EQ(global(LON_G_DEATH), 1u);
  EXPECT_EQ(global(LON_G_RELATED), 0u);
  EXPECT_EQ(global(LON_G_COMPONENT_DEATH), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_LINK12 + CLINK_MANAGER), 0u);  // never linked, never touched
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{s32(LON_CUE_DEATH)});  // no killer, no killer's cue
}

TEST_F(LonDeath, ClearOnDeathBitClearsTwoFlags) {
  for (bool set : {false, true}) {
    put_u8(OBJ + LO_F494, set ? 0x80 : 0x7f);
    put_u8(OBJ + LO_F488, 0xff);
    put_u8(OBJ + LO_F495, 0xdf);  // events not sent yet
    call(0x171570, OBJ);
    EXPECT_EQ(get_u8(OBJ + LO_F488), set ? 0xf7 : 0xff);
    EXPECT_EQ(get_u8(OBJ + LO_F495) & 0xdf, set ? 0xde : 0xdf) << set;
  }
}

TEST_F(LonDeath, KillIsSilentInTwoProfileStates) {
  struct Case {
    u32 profile;
    const char* record;  // name of the selected named record, or none
    bool silent;
  };
  const Case cases[] = {{14, nullptr, true}, {22, "quiet", true}, {22, "loud", false},
                        {22, nullptr, false}, {0, "quiet", false}};
  for (const Case& k : cases) {
    calls.clear();
    ops.clear();
    cue_test::clear_cue_requests();
    put_u32(guest::PROFILE_RECORD, k.profile);
    no_named();
    if (k.record) named(k.record, 0.0f);
    put_u32(OBJ + LO_KILLER, KILLER);
    health(25);
    put_u8(OBJ + LO_F495, 0);
    call(0x171420, OBJ);
    EXPECT_EQ(ops_of(OBJ, LON_SLOT_DIE).size(), k.silent ? 0u : 1u) << k.profile;
    EXPECT_EQ(get_u32(OBJ + LON_HEALTH), k.silent ? 0u : 25u) << k.profile;
    EXPECT_EQ(cued(LON_CUE_DEATH), k.silent);
    EXPECT_EQ(cued(LON_CUE_KILLER), k.silent);
    EXPECT_EQ(get_u8(OBJ + LO_F495) & LON_F495_EVENTS_SENT, 0);
    EXPECT_EQ(global(LON_G_DEATH), 0u);
  }
}

TEST_F(LonDeath, ScriptedDeathCallsTheClassDeathOnlyBeforeTheEvents) {
  put_u32(COMPONENT + LOC_SCRIPT, related(SCRIPT_OBJ, 1));
  u32 events = 0;
  for (u8 flags : {u8(0), LON_F495_EVENTS_SENT}) {
    ops.clear();
    calls.clear();
    health(9);
    put_u8(OBJ + LO_F495, flags);
    call(0x1716d0, OBJ);
    EXPECT_EQ(get_u32(OBJ + LON_HEALTH), 0u);
    EXPECT_EQ(ops_of(OBJ, LON_SLOT_DIE).size(), flags == 0 ? 1u : 0u);
    EXPECT_EQ(ops_of(OBJ, LON_SLOT_AFTER_DEATH).size(), 1u);
    EXPECT_EQ(global(LON_G_COMPONENT_SCRIPTED), ++events);  // the component's event every time
  }
  EXPECT_EQ(global(LON_G_COMPONENT_DEATH), 0u);
  EXPECT_EQ(global(LON_G_SCRIPTED), 2u);
  EXPECT_EQ(global(LON_G_DEATH), 0u);
}

TEST_F(LonDeath, RewardPickupsByAmountAndCap) {
  struct Case {
    f32 reward, extra;
    bool record;
    f32 cap;
    u32 pickups;  // 0: the spawner is not called
    f32 amount;
  };
  const Case cases[] = {{12.0f, 3.0f, true, 100.0f, 3, 15.0f},
                        {12.0f, 3.0f, true, 9.0f, 1, 9.0f},
                        {12.0f, 3.0f, false, 0.0f, 0, 0.0f},
                        {9.96f, 0.0f, true, 100.0f, 2, 9.96f},  // 1.992 + 0.01 reaches 2
                        {4.95f, 0.0f, true, 100.0f, 0, 0.0f}};  // 0.99 + 0.01 stays below 1 in floats
  controlled(RECEIVER);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.reward << " cap " << k.cap);
    spawnpool_start(ctx);  // every pickup free again
    no_named();
    if (k.record) named("any", k.cap);
    put_f32(OBJ + LO_HIT_VALUE, k.reward);
    put_f32(OBJ + LO_GAUGE, k.extra);
    put_words(OBJ + LO_REWARD_WORDS, {0, 0, 9});  // no burst or trail effect, collected with effect 9
    put_u8(OBJ + LO_F495, LON_F495_REWARD | 0x01);
    call(0x171c10, OBJ, RECEIVER);
    EXPECT_EQ(get_u8(OBJ + LO_F495), 0x01);  // no longer pending, even without pickups
    EXPECT_EQ(launched(), burst(k.pickups, RECEIVER, k.amount, 9));
  }
}

TEST_F(LonDeath, RewardWaitsForAReceiverThatTakesIt) {
  put_f32(OBJ + LO_HIT_VALUE, 10.0f);
  named("any", 100.0f);
  controlled(RECEIVER);
  controlled(OBJ2);
  // Nothing pending: nothing given.
  call(0x171c10, OBJ, RECEIVER);
  EXPECT_TRUE(launched().empty());
  put_u8(OBJ + LO_F495, LON_F495_REWARD);
  // A receiver that refuses, and no receiver with none registered: still pending.
  put_u32(RECEIVER + LO_SWITCH_VALUE, 1);
  call(0x171c10, OBJ, RECEIVER);
  call(0x171c10, OBJ, 0u);
  EXPECT_TRUE(launched().empty());
  EXPECT_EQ(get_u8(OBJ + LO_F495), LON_F495_REWARD);
  // The nearest registered object takes it when the killer is unknown; the death passes its
  // killer word.
  put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, OBJ2);
  call(0x171570, OBJ);
  EXPECT_EQ(launched(), burst(2, OBJ2, 10.0f, 0));
  EXPECT_EQ(get_u8(OBJ + LO_F495) & LON_F495_REWARD, 0);
}

TEST_F(LonDeath, FadeOutStartsTaskAndJoinsThePendingList) {
  put_f32(OBJ + LO_FADE_CLOCK, 2.5f);
  put_u8(OBJ + LO_F489, LON_F489_FADE_SPAWN);
  // The tagged pool decides by its case table: kind 2 asks for the nearest registered object's
  // cue 38 (then finds no free node).
  put_u16(OBJ + LO_POOL_ID, 2);
  put_u32(TPOOL_DECIDE_CASES + 8, TPOOL_CASE_HEALTH);
  put_u32(REGISTRY_SLOTS + RSLOTREC_OBJECT, OBJ2);
  put_u8(LON_TASKS + TASK_FLAGS, 0x81);
  cue_test::plant_cue_requests();
  call(0x171750, OBJ, 0.75f);
  const u32 t = LON_TASKS;
  EXPECT_EQ(get_u16(t + TASK_KIND), LON_FADE_KIND);
  EXPECT_EQ(get_u8(t + TASK_FLAGS), 0x82);  // remove request cleared, in use, other bits kept
  EXPECT_EQ(get_u32(t + 16), LON_FADE_VTABLE);
  EXPECT_EQ(get_u32(t + TASK_OWNER), OBJ);
  EXPECT_EQ(get_u8(t + LON_FADE_NOTIFY), 1);
  EXPECT_EQ(get_f32(t + LON_FADE_START), 2.5f);
  EXPECT_EQ(get_f32(t + LON_FADE_FROM), 1.0f);
  EXPECT_EQ(get_f32(t + LON_FADE_TO), 0.0f);
  EXPECT_EQ(get_f32(t + LON_FADE_END), 3.25f);
  EXPECT_EQ(get_u32(t + LON_FADE_WORD20), 0u);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{38});
  EXPECT_EQ(get_u32(LOBJL_NEAR_HEAD), OBJ);
  EXPECT_TRUE(get_u8(OBJ + LO_F492) & 0x01);
}

TEST_F(LonDeath, FadesWithTheTaskPoolExhausted) {
  tasks(0);
  call(0x171750, OBJ, 1.0f);  // no task, no spawn flag: still joins the pending list
  EXPECT_EQ(get_u32(LOBJL_NEAR_HEAD), OBJ);
  EXPECT_EQ(get_u16(LON_TASKS + TASK_KIND), 0);
  call(0x1738a0, OBJ, 1.0f);
  EXPECT_EQ(get_u8(LON_TASKS + TASK_FLAGS), 0);
  tasks(2);
  call(0x1738a0, OBJ, 1.5f);
  const u32 t = LON_TASKS;
  EXPECT_EQ(get_u16(t + TASK_KIND), LON_FADE_KIND);
  EXPECT_EQ(get_u32(t + TASK_OWNER), OBJ);
  EXPECT_EQ(get_u8(t + LON_FADE_NOTIFY), 0);
  EXPECT_EQ(get_f32(t + LON_FADE_START), 0.0f);
  EXPECT_EQ(get_f32(t + LON_FADE_FROM), 0.0f);
  EXPECT_EQ(get_f32(t + LON_FADE_TO), 1.0f);
  EXPECT_EQ(get_f32(t + LON_FADE_END), 1.5f);
}

// ---- natives ----

class LonNatives : public LonTest {
 protected:
  // The object's operation at `slot` keeps a0..t3 of its call.
  // The object's operation at `slot` keeps a0..t3 of its call and the vectors whose addresses
  // are in the argument registers `at`.
  void keep_args(u32 slot, std::vector<u32> at) {
    on_call(FN_LO + slot, [this, at](GuestContext& c) {
      std::vector<u32> v;
      for (u32 i = 0; i < 8; ++i) v.push_back(reg_u32(c, R_A0 + i));
      for (u32 i : at) vectors.push_back(get_vec4(v[i]));
      args.push_back(v);
    });
  }
  std::vector<std::vector<u32>> args;
  std::vector<Vec4> vectors;
};

TEST_F(LonNatives, PassArgumentsInScriptOrder) {
  using script_test::F;
  const u32 text = 0x7d0000, strings = 0x7d1000;
  put_string(text, "lever");
  put_u32(SCRIPT_STR, strings);
  put_words(strings + 4, {1, 33, text});
  struct Case {
    u32 entry, slot;
    std::vector<u32> cells;
    std::vector<u32> expected;  // a1..t3; the vectors' registers are not compared
    std::vector<u32> vector_regs;
  };
  const std::vector<Case> cases = {
      {0x1792f0, LON_SLOT_72, {5, u32(-3), 33}, {0, 5, u32(-3), text}, {}},
      {0x179360, LON_SLOT_84,
       {1, 2, 3, F(1.5f), F(2.5f), F(3.5f), F(-1), F(-2), F(-3), 8, 9}, {1, 2, 3, 0, 0, 8, 9}, {4, 5}},
      {0x1793f0, LON_SLOT_92,
       {1, 2, 3, 4, F(1.5f), F(2.5f), F(3.5f), F(-1), F(-2), F(-3)}, {1, 2, 3, 4, 0, 0}, {5, 6}}};
  for (const Case& k : cases) {
    args.clear();
    vectors.clear();
    keep_args(k.slot, k.vector_regs);
    native_args(k.cells);
    call(k.entry, OBJ);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u) << k.slot;  // every cell consumed
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0][0], OBJ);
    for (u32 i = 0; i < k.expected.size(); ++i) {
      if (std::find(k.vector_regs.begin(), k.vector_regs.end(), i + 1) == k.vector_regs.end()) {
        EXPECT_EQ(args[0][1 + i], k.expected[i]) << k.slot << " a" << i + 1;
      }
    }
    if (!k.vector_regs.empty()) {
      ASSERT_EQ(vectors.size(), 2u);
      EXPECT_EQ(vectors[0], (Vec4{1.5f, 2.5f, 3.5f, 0.0f}));
      EXPECT_EQ(vectors[1], (Vec4{-1.0f, -2.0f, -3.0f, 0.0f}));
    }
  }
}

TEST_F(LonNatives, JumpsAndPlainCallsReachTheirOperation) {
  struct Case {
    u32 entry, slot;
  };
  for (const Case& k : {Case{0x179350, LON_SLOT_12}, Case{0x179670, LON_SLOT_200}, Case{0x1791d0, LON_SLOT_DIE}}) {
    ops.clear();
    call(k.entry, OBJ);
    ASSERT_EQ(ops_of(OBJ, k.slot).size(), 1u) << k.slot;
  }
  // The death native also logs the object (type 3, code 3) while the log is on.
  constexpr u32 LOG = 0x7d3000;
  put_u8(EVL_ENABLE, 1);
  put_u32(EVL_BUFFER, LOG);
  call(0x1791d0, OBJ);
  EXPECT_EQ(get_u32(EVL_USED), 10u);
  EXPECT_EQ(get_u8(LOG), 3);
  EXPECT_EQ(get_u8(LOG + 8), 3);
}

TEST_F(LonNatives, Slot484OnlyForWeaponPieces) {
  constexpr u32 ST14_DERIVED = 0x7d2000;
  put_words(LON_ST14_CLASS, {0, 0});
  put_words(ST14_DERIVED, {0, LON_ST14_CLASS});
  // Instance "a" carries the native object REL_A.
  const u32 inst = img.instances[1];
  put_u32(inst + SINST_NATIVE, REL_A);
  put_u8(inst + SINST_FLAGS2, SINST_BOUND);
  const u32 ref = inst - img.base;
  for (u32 descriptor : {LON_ST14_CLASS, ST14_DERIVED, 0x382660u, 0u}) {
    ops.clear();
    put_u32(REL_A + GOBJ_DESCRIPTOR, descriptor);
    native_args({4, ref, 6});
    call(0x1794e0, OBJ);
    const auto done = ops_of(OBJ, LON_SLOT_484);
    const bool weapon = descriptor == LON_ST14_CLASS || descriptor == ST14_DERIVED;
    ASSERT_EQ(done.size(), weapon ? 1u : 0u) << descriptor;
    if (weapon) {
      EXPECT_EQ((std::vector<u32>{done[0].a[0], done[0].a[1], done[0].a[2]}), (std::vector<u32>{4, REL_A, 6}));
    }
  }
  // A detached instance pops as no object.
  put_u8(inst + SINST_FLAGS2, 0);
  put_u8(inst + SINST_FLAGS, SINST_DETACHED);
  put_u32(REL_A + GOBJ_DESCRIPTOR, LON_ST14_CLASS);
  ops.clear();
  native_args({4, ref, 6});
  call(0x1794e0, OBJ);
  EXPECT_TRUE(ops_of(OBJ, LON_SLOT_484).empty());
}

TEST_F(LonNatives, FlagsFromBoolsAndHealthPushed) {
  put_u8(OBJ + LO_F488, 0xa6);
  native_args({5});
  call(0x179570, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_F488), 0xa7);
  native_args({0});
  call(0x179570, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_F488), 0xa6);
  native_args({5});
  call(0x1795f0, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_VOLUME_BYTE), 1);
  native_args({0});
  call(0x1795f0, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_VOLUME_BYTE), 0);
  put_u32(OBJ + LON_HEALTH, u32(-12));
  put_u32(OBJ + LON_HEALTH_MAX, 300);
  native_args({});
  call(0x1795c0, OBJ);
  call(0x1795d0, OBJ);
  EXPECT_EQ(get_u32(LON_RESULTS), u32(-12));
  EXPECT_EQ(get_u32(LON_RESULTS + 4), 300u);
  EXPECT_EQ(get_u32(VM_TOP), LON_RESULTS + 8);
}

TEST_F(LonNatives, ChildAndModelPartsThroughTheirOperations) {
  Vec4 placed{};
  on_call(FN_PLACER + LO_PLACER_SLOT_LOCAL, [&](GuestContext& c) { placed = get_vec4(reg_u32(c, R_A1) + 48); });
  native_args({u32(-1), 1, 6, script_test::F(1), script_test::F(2), script_test::F(3), 0, 0, 0});
  call(0x179470, OBJ);
  EXPECT_EQ((get_u8(OBJ + LO_F495) & LO_F495_CHILDREN_MASK) >> LO_F495_CHILDREN_SHIFT, 1u);
  const u32 child = get_u32(OBJ + LO_CHILDREN);
  EXPECT_EQ(get_u32(child + GOBJ_DESCRIPTOR), ATTOBJ_CLASS);  // an attachment object
  EXPECT_EQ(get_u32(child + ATTOBJ_MODEL), 0u);               // a negative key: no resource, no model
  EXPECT_EQ(placed, (Vec4{1, 2, 3, 1}));
  // The model's list of points: one handle per point.
  put_u32(OBJ + LO_MODEL, model(0, 1));
  free_chain_records();
  call(0x1795e0, OBJ);
  EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 1u);
}

}  // namespace
}  // namespace lobj_test
