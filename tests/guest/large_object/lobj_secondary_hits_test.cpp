// The facing reaction, the timed-hit message and the small accessors of the hit code.
#include <algorithm>
#include <functional>

#include "guest/large_object/lobj_hits.h"
#include "tests/guest/large_object/lobj_secondary_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 SEED = 0x3991bc, STATE = 0x7b0000, RUN = 0x7b0100;

class LobjSecondaryFacing : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    put_words(LO_ST06_CLASS, {0, 0});
    put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
    sides(2, 2);
  }
  // The sides of the two objects' definitions (both below 2: the hitter is not faced).
  void sides(u32 own, u32 hitter) {
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(DEF + LODEF_SIDE, own);
    put_u32(OBJ2 + LO_DEFINITION, LOSEC_DEF2);
    put_u32(LOSEC_DEF2 + LODEF_SIDE, hitter);
  }
  void place(u32 o, f32 x, f32 y, f32 heading) {
    put_vec4(o + LO_POSITION, {x, y, 0, 1});
    put_f32(o + LOSEC_HEADING, heading);
  }
  // Whether the object was turned once, to `yaw`.
  bool turned_to(f32 yaw) {
    if (set_matrices.size() != 1) return false;
    return set_matrices[0].first == OBJ && set_matrices[0].second == rotation(OBJ, yaw);
  }
};

TEST_F(LobjSecondaryFacing, EveryAdmissionTestCanStopTheTurn) {
  struct Case {
    const char* what;
    std::function<void()> set;
    bool turns;
  };
  const std::vector<Case> cases = {
      {"admitted", [] {}, true},
      {"no hitter", [&] { put_u32(OUT, 1); }, false},
      {"immune", [&] { put_u8(OBJ + LO_F490, LO_F490_IMMUNE); }, false},
      {"immune to these flags", [&] {
         put_u8(OBJ + LO_F490, LO_F490_IMMUNE_IF);
         put_u32(OBJ + LO_IMMUNITY_ALL, 0x40);
       }, false},
      {"immune to other flags", [&] {
         put_u8(OBJ + LO_F490, LO_F490_IMMUNE_IF);
         put_u32(OBJ + LO_IMMUNITY_ALL, 0x80);
       }, true},
      {"own gate", [&] { answers[{OBJ, LOSEC_HIT_GATE_SLOT}] = 1; }, false},
      {"mode word", [&] { put_u32(OBJ + LO_MODE_WORD, 1); }, false},
      {"negative mode word", [&] { put_u32(OBJ + LO_MODE_WORD, u32(-4)); }, true},
      {"component in state 14", [&] {
         put_u32(OBJ + LO_COMPONENT, COMPONENT);
         put_u32(COMPONENT + LOC_STATE, STATE);
         put_words(STATE, {0, 0, 14});
       }, false},
      {"dead", [&] { put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 0); }, false},
      {"dead but turns anyway", [&] {
         put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 0);
         put_u8(OBJ + LO_F492, LOSEC_F492_TURN_DEAD);
       }, true},
      {"never turns (+488)", [&] { put_u8(OBJ + LO_F488, LOSEC_F488_NO_TURN); }, false},
      {"both sides below 2", [&] { sides(1, 0); }, false},
      {"own side below 2 only", [&] { sides(1, 2); }, true},
      {"never turns (+489)", [&] { put_u8(OBJ + LO_F489, LOSEC_F489_NO_TURN); }, false},
      {"state 22", [&] {
         put_u32(OBJ + LO_RUNNER, RUN);
         put_u32(RUN + LORUNNER_STATE, STATE);
         put_words(STATE, {0, 0, 22});
       }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    made(OBJ);
    put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 10);
    sides(2, 2);
    put_u32(OUT, 0);
    answers.clear();
    set_matrices.clear();
    place(OBJ2, 0, -5, 0);
    k.set();
    call(0x1700c0, OBJ, get_u32(OUT) != 0 ? 0u : OBJ2, 0x40u);
    EXPECT_EQ(set_matrices.size(), k.turns ? 1u : 0u);
  }
}

TEST_F(LobjSecondaryFacing, AnOrdinaryHitterIsFacedOrGivenTheBack) {
  struct Case {
    const char* what;
    f32 heading, x, y;
    bool back;  // the hitter behind: the heading from the hitter to the object
  } cases[] = {
      {"in front", 0.0f, 0, -5, false},
      {"behind", 0.0f, 0, 5, true},
      {"beside", 0.0f, 5, 0, false},
      {"behind, facing +x", MATH_HALF_PI, -5, 0.5f, true},
      {"in front, facing +x", MATH_HALF_PI, 5, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    set_matrices.clear();
    place(OBJ, 0, 0, k.heading);
    place(OBJ2, k.x, k.y, 0);
    call(0x1700c0, OBJ, OBJ2, 0u);
    const f32 yaw = k.back ? vec3_xy_angle_between(ctx, OBJ2 + LO_POSITION, OBJ + LO_POSITION)
                           : vec3_xy_angle_between(ctx, OBJ + LO_POSITION, OBJ2 + LO_POSITION);
    EXPECT_TRUE(turned_to(yaw));
    // The line through both: facing the hitter, or facing straight away from it.
    const f32 fx = std::sin(yaw), fy = -std::cos(yaw), len = std::hypot(k.x, k.y);
    EXPECT_NEAR(fx * k.x / len + fy * k.y / len, k.back ? -1.0f : 1.0f, 1e-3f);
  }
  EXPECT_TRUE(raised(OBJ).empty());
}

TEST_F(LobjSecondaryFacing, AScriptType06HitterLendsItsHeading) {
  put_u32(OBJ2 + LO_DESCRIPTOR, LO_ST06_CLASS);
  struct Case {
    u32 seed;
    Vec4 own_row1, hitter_row1;
    bool opposite;
  } cases[] = {
      {12345, {0, 1, 0, 0}, {0, 1, 0, 0}, false},
      {777, {0, 1, 0, 0}, {0.2f, 0.9f, 0, 0}, false},
      {99, {0, 1, 0, 0}, {0, -1, 0, 0}, true},
      {4242, {1, 0, 0, 0}, {0, 1, 0, 0}, true},  // at right angles: dot 0
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seed);
    ops.clear();
    set_matrices.clear();
    place(OBJ2, 0, -5, 0.75f);
    put_vec4(OBJ + LOSEC_ROW1, k.own_row1);
    put_vec4(OBJ2 + LOSEC_ROW1, k.hitter_row1);
    // The two draws the turn takes from the game's generator.
    put_u32(SEED, k.seed);
    const f32 r1 = math_random_float(ctx), r2 = math_random_float(ctx);
    put_u32(SEED, k.seed);
    const f32 offset = r2 <= 0.5f ? -2.0f * r1 : 2.0f * r1;
    ASSERT_LT(std::fabs(offset), 2.0f);
    call(0x1700c0, OBJ, OBJ2, 0u);
    const f32 yaw = k.opposite ? fpu_add(fpu_add(0.75f, offset), MATH_PI) : fpu_add(0.75f, offset);
    EXPECT_TRUE(turned_to(yaw));
    const auto fired = ops_of(OBJ, LO_SLOT_FIRED);
    EXPECT_EQ(raised(OBJ), k.opposite ? std::vector<u32>{} : std::vector<u32>{133});
    ASSERT_EQ(fired.size(), k.opposite ? 1u : 0u);
    if (k.opposite) {
      EXPECT_EQ(fired[0].a[0], 133u);
    }
  }
}

class LobjSecondaryTimedHit : public LobjSecondaryTest {
 protected:
  void SetUp() override {
    LobjSecondaryTest::SetUp();
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(OBJ2 + LO_DEFINITION, LOSEC_DEF2);
    put_u32(DEF + LODEF_SIDE, 1);
    put_u32(LOSEC_DEF2 + LODEF_SIDE, 2);
    put_u32(LOSEC_MSG + LOSEC_MSG_OBJECT, OBJ2);
    put_u32(LOSEC_MSG + LOSEC_MSG_AMOUNT, 17);
    put_u32(LOSEC_MSG + LOSEC_MSG_RECORD, LOSEC_DATA);
    put_u32(LOSEC_MSG + LOSEC_MSG_FLAGS, 0x300);
    put_u8(LOSEC_MSG + LOSEC_MSG_HAS_DIRECTION, 1);
    put_u32(LOSEC_DATA + 128, 0x55);
    put_u32(LOSEC_DATA + LOSEC_DATA_OTHER_SIDE, 1);
    // The hit lands on the real hit response: a fresh table of recent hitters, the damage
    // operation dealing 17, the message's direction along +x (90 degrees from the object's heading).
    slot8_init(ctx, OBJ + LO_SLOTS8);
    answers[{OBJ, LO_SLOT_DAMAGE}] = 17;
    put_vec4(LOSEC_MSG + LOSEC_MSG_DIRECTION, {1, 0, 0, 0});
  }
  // Whether the hit response took the hit up (it keeps the contact data's flags +128).
  bool taken() { return get_u32(OBJ + LO_HIT_FLAGS) == 0x55; }
};

TEST_F(LobjSecondaryTimedHit, SideEnablesGateTheHit) {
  struct Case {
    u32 other_side, same_enable, other_enable;
    bool hits;
  } cases[] = {{2, 0, 1, true}, {2, 1, 0, false}, {1, 1, 0, true}, {1, 0, 1, false}};
  for (const Case& k : cases) {
    ops.clear();
    slot8_init(ctx, OBJ + LO_SLOTS8);
    put_u32(OBJ + LO_HIT_FLAGS, 0);
    put_u32(LOSEC_DEF2 + LODEF_SIDE, k.other_side);
    put_u32(LOSEC_DATA + LOSEC_DATA_SAME_SIDE, k.same_enable);
    put_u32(LOSEC_DATA + LOSEC_DATA_OTHER_SIDE, k.other_enable);
    call(0x1705f0, OBJ, LOSEC_MSG);
    EXPECT_EQ(taken(), k.hits) << k.other_side << k.same_enable;
    EXPECT_EQ(ops_of(OBJ, LOSEC_HIT_NOTIFY_SLOT).size(), k.hits ? 1u : 0u);
  }
}

TEST_F(LobjSecondaryTimedHit, TheHitGetsTheMessagesValues) {
  call(0x1705f0, OBJ, LOSEC_MSG);
  const auto notify = ops_of(OBJ, LOSEC_HIT_NOTIFY_SLOT);
  ASSERT_EQ(notify.size(), 1u);
  EXPECT_EQ((std::vector<u32>{notify[0].a[0], notify[0].a[1]}), (std::vector<u32>{OBJ2, 0x300}));
  // The hit response got the attacker, the contact data and the amount (the damage operation
  // sees them), the contact flags, and the message's direction: at 90 degrees it raises the side
  // event 135.
  EXPECT_TRUE(taken());
  const auto damage = ops_of(OBJ, LO_SLOT_DAMAGE);
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ((std::vector<u32>{damage[0].a[0], damage[0].a[1], damage[0].a[2]}), (std::vector<u32>{OBJ2, LOSEC_DATA, 17}));
  const std::vector<u32> events = raised(OBJ);
  EXPECT_NE(std::find(events.begin(), events.end(), 135u), events.end());
}

TEST_F(LobjSecondaryTimedHit, SubCodesChooseTheScriptsArgumentsAndALandedHitStartsTheReaction) {
  put_string(LOSEC_TIMED_HIT_FUNCTION, "TimedHit");
  journal({{"TimedHit", 2}});
  put_u32(OBJ + LOSEC_INSTANCE, instance(0));
  // The contact data asks for a reaction of two repetitions; a landed hit starts it.
  put_u32(LOSEC_DATA + CDATA_REACT_COUNT, 2);
  // The hit response's outcome: 0 while the object's hit immunity runs, 1 guarded (a guard arc
  // all round and a guard that holds), 2 when the damage operation deals nothing, 3 landed.
  auto outcome = [&](u32 result) {
    put_f32(OBJ + LO_HIT_IMMUNITY, result == 0 ? 1.0f : 0.0f);
    put_f32(DEF + LODEF_GUARD_ARC, result == 1 ? 360.0f : 0.0f);
    answers[{OBJ, LO_SLOT_GUARD}] = result == 1 ? 1 : 0;
    answers[{OBJ, LO_SLOT_DAMAGE}] = result == 2 ? 0 : 17;
  };
  struct Case {
    s32 subcode;
    u32 result;
    bool called;
    f32 duration;
    u32 flag;
  } cases[] = {{10, 3, true, 3.0f, 0}, {19, 2, true, 3.0f, 0}, {23, 3, true, 3.0f, 1},
               {24, 1, true, 4.0f, 0}, {25, 3, true, 5.0f, 0}, {7, 3, false, 0, 0}, {26, 0, false, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.subcode);
    slot8_init(ctx, OBJ + LO_SLOTS8);
    put_u8(OBJ + LO_F489, 0);
    put_u32(OBJ + LO_REACTION_LEFT, 0);
    outcome(k.result);
    const u32 before = get_u32(script.base);
    put_u32(LOSEC_MSG + LOSEC_MSG_SUBCODE, u32(k.subcode));
    call(0x1705f0, OBJ, LOSEC_MSG);
    EXPECT_EQ(get_u32(script.base), before + (k.called ? 1 : 0));
    if (k.called) {
      EXPECT_EQ(arg("TimedHit", 0), f32_bits(k.duration));
      EXPECT_EQ(arg("TimedHit", 1), k.flag);
    }
    const bool reacting = (get_u8(OBJ + LO_F489) & LO_F489_REACTION) != 0;
    EXPECT_EQ(reacting, k.result == 3);
    EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), k.result == 3 ? 2u : 0u);
  }
}

TEST_F(LobjSecondaryTest, SmallAccessorsOfTheHitCode) {
  for (auto [timer, running] : {std::pair{0.0f, 0u}, {-0.0f, 0u}, {-1.0f, 0u}, {1e-6f, 1u}, {3.0f, 1u}}) {
    put_f32(OBJ + LO_ATTACH_TIMER, timer);
    EXPECT_EQ(call<u32>(0x16de80, OBJ), running) << timer;
  }
  for (auto [flags, bit] : {std::pair{0xfeu, 0u}, {0x01u, 1u}, {0xffu, 1u}}) {
    put_u8(OBJ + LO_F491, u8(flags));
    EXPECT_EQ(call<u32>(0x16de70, OBJ), bit) << flags;
  }
  // The byte array: four bytes, only indices inside are cleared.
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOSEC_COMP_BYTES, OUT);
  put_u32(OUT, 4);
  for (s32 index : {4, -1, 5, 3}) {
    put_words(OUT + 8, {0x09090909, 0x09090909});
    call(0x1705c0, OBJ, index);
    EXPECT_EQ(get_u32(OUT + 8), index == 3 ? 0x00090909u : 0x09090909u) << index;
    EXPECT_EQ(get_u32(OUT + 12), 0x09090909u);
  }
  put_u32(OBJ + LO_COMPONENT, 0);
  put_u32(OUT + 8, 0x09090909);
  call(0x1705c0, OBJ, 0);
  EXPECT_EQ(get_u32(OUT + 8), 0x09090909u);
}

}  // namespace
}  // namespace lobj_test
