// The hit response: admission in its order, guard and clash, the damage operation's result, the
// reaction events by flags and by the angle the engine computes, stagger, double-team hits and the
// reports; the small admission tests it uses.
#include <algorithm>
#include <functional>

#include "guest/script/script.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/state_classes_1/hud_module.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"

namespace lobj_test {
namespace {

// Sends hits at OBJ, mostly through take(), while scripted answers stand in for the object's own
// operations such as guard, deflect and damage. The tests then compare the returned code, the
// recorded calls, the raised events in order and the fields left in memory. Across the cases 0
// means refused, 1 guarded or deflected, 2 immune or nothing dealt, and 3 damage dealt. Time is
// the float at LO_SLOTS8, which a test moves by hand; a second hit by the same hitter needs more
// than 1.0 in between.
constexpr u32 KOBJ = 0x7a0000, HIT_OBJ3 = 0x7a4000;


class LobjHitsResponse : public LobjHitsTest {
 protected:
  void SetUp() override {
    LobjHitsTest::SetUp();
    // A nonzero damage answer turns an admitted hit into result 3; with 0 it would be 2. Tests
    // that call fresh() rely on this answer being in force again afterwards.
    answers[{OBJ, LO_SLOT_DAMAGE}] = 10;
  }
  // Eight arguments go in registers, the last one telling whether a direction is given; two more
  // go on the stack, with the direction's address at sp + 8. Without dir the flag is 0 and the
  // response works with an angle of 180 degrees.
  u32 take(u32 attacker, u32 hitter, s32 amount, u32 d, u32 flags, u32 contact, const Vec4* dir = nullptr) {
    const u32 sp = reg_u32(ctx, R_SP);
    put_u32(sp, 0);
    put_u32(sp + 8, HDIR);
    if (dir != nullptr) put_vec4(HDIR, *dir);
    return call<u32>(0x16ce70, OBJ, attacker, hitter, u32(amount), d, flags, contact, dir != nullptr ? 1u : 0u);
  }
  size_t damage_calls() { return ops_of(OBJ, LO_SLOT_DAMAGE).size(); }
};

TEST_F(LobjHitsResponse, AdmissionInItsOrder) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    u32 contact;
    u32 result;
    bool damaged;
  };
  const Case cases[] = {
      {"hit immunity running", [&] { put_f32(OBJ + LO_HIT_IMMUNITY, 0.5f); }, 0, 0, false},
      {"ignorable contact, the test allows it", [&] { answers[{OBJ, LO_SLOT_IGNORE_TEST}] = 1; }, CONTACT_IGNORABLE, 0, false},
      {"ignorable contact, the test refuses", [] {}, CONTACT_IGNORABLE, 3, true},
      {"deflectable contact on an object that ignores them",
       [&] { put_u8(OBJ + LO_F492, LO_F492_NO_DEFLECTABLE); }, CONTACT_DEFLECTABLE, 0, false},
      {"full contact, the full test allows ignoring", [&] { answers[{OBJ, LO_SLOT_FULL_TEST}] = 1; }, CONTACT_FULL, 0, false},
      {"absolute immunity", [&] { put_u8(OBJ + LO_F490, LO_F490_IMMUNE); }, 0, 2, false},
      {"landed", [] {}, 0, 3, true},
      {"the damage operation deals nothing", [&] { answers[{OBJ, LO_SLOT_DAMAGE}] = 0; }, 0, 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    put_u32(OBJ + LO_HIT_FLAGS, 0xdead);
    k.setup();
    EXPECT_EQ(take(OBJ2, OBJ2, 10, data(0x51, k.contact), 0, k.contact), k.result);
    EXPECT_EQ(damage_calls(), k.damaged ? 1u : 0u);
    // Immunity is tested before the contact is stored, so that row (result 0, contact 0) keeps the
    // 0xdead marker. The ignorable, deflectable and full contacts are refused later: they also
    // return 0, but the field already holds their contact.
    EXPECT_EQ(get_u32(OBJ + LO_HIT_FLAGS), k.result == 0 && k.contact == 0 ? 0xdeadu : k.contact);
  }
}

TEST_F(LobjHitsResponse, TheSameHitterIsRefusedWithinOneSecond) {
  // An accepted hit clears this bit; it is set beforehand so that the 0 read below proves it.
  put_u8(OBJ + LO_F492, LO_F492_ALT_SOUND);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u);
  EXPECT_EQ(get_u8(OBJ + LO_F492), 0u);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 0u);
  put_f32(OBJ + LO_SLOTS8, 1.0f);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 0u) << "1.0 s is still close";
  put_f32(OBJ + LO_SLOTS8, 1.5f);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u);
  // Refused hits stop before the damage operation: of the four attempts only the first and the
  // last get there.
  EXPECT_EQ(damage_calls(), 2u);
}

TEST_F(LobjHitsResponse, ReactionEventsByFlagsAndAngle) {
  struct Case {
    u32 flags, contact;
    bool with_dir;
    Vec4 dir;
    std::vector<u32> events;
  };
  // Events come in a fixed order: 130 for the stagger, one of 140 to 144, one of 136 to 139,
  // extras, then the side the hit came from. Within a group the highest flag wins: in the second
  // row 0x10 beats 0x4 and gives 144, and 0x100 beats 0x40 and gives 139. With no flag of a group
  // set, its lowest event applies, 140 or 136.
  const Case cases[] = {
      {0, 0, false, {}, {130, 140, 136}},
      {0x10 | 0x4 | 0x40 | 0x100, 0, false, {}, {130, 144, 139}},
      {0x8 | 0x80 | HITF_DEF_FACTOR | HITF_EVENT146, CONTACT_FULL, false, {}, {130, 143, 138, 151, 145, 146}},
      {0x2, 0, true, {0, -1, 0, 0}, {130, 141, 136, 133}},
      {0, 0, true, {1, 0, 0, 0}, {130, 140, 136, 135}},
      {0, 0, true, {-1, 0, 0, 0}, {130, 140, 136, 134}},
      {0, 0, true, {0, 1, 0, 0}, {130, 140, 136}},
      // The engine's arctangent gives 45.0007 degrees here: past the front arc.
      {0, 0, true, {1, -1, 0, 0}, {130, 140, 136, 135}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.flags << " " << k.dir[0] << "," << k.dir[1]);
    fresh();
    EXPECT_EQ(take(OBJ2, OBJ2, 10, data(0x51, k.contact), k.flags, k.contact, k.with_dir ? &k.dir : nullptr), 3u);
    EXPECT_EQ(raised(), k.events);
    ASSERT_EQ(ops_of(OBJ, LO_SLOT_HIT_NOTICE).size(), 1u);
    EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_NOTICE)[0].a[0], k.flags);
  }
}

TEST_F(LobjHitsResponse, TheHeadingTurnsTheSideEvent) {
  // With the heading at 0 this direction gives 135 in the table above; a quarter turn makes it
  // 133, so the angle is taken relative to the object.
  put_f32(OBJ + LO_ROTATION + 8, 1.5707964f);  // facing +x: a hit along +x comes from behind
  const Vec4 dir{1, 0, 0, 0};
  take(OBJ2, OBJ2, 10, 0, 0, 0, &dir);
  EXPECT_EQ(raised().back(), 133u);
}

TEST_F(LobjHitsResponse, GuardClashAndImmunity) {
  // The guard is asked when half the arc exceeds 180 minus the hit's angle: here 5 > 0. The low
  // byte of the answer 0x100 is 0, so the guard declines and the hit lands.
  put_f32(DEF + LODEF_GUARD_ARC, 10.0f);  // with no direction the angle is 180: any arc tests
  answers[{OBJ, LO_SLOT_GUARD}] = 0x100;   // a byte result: 0
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u);
  ASSERT_EQ(ops_of(OBJ, LO_SLOT_GUARD).size(), 1u);

  fresh();
  put_f32(DEF + LODEF_GUARD_ARC, 10.0f);
  answers[{OBJ, LO_SLOT_GUARD}] = 1;
  put_u8(OBJ + LO_F490, LO_F490_CLASH_ALL);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0x4, 0), 1u);
  EXPECT_EQ(damage_calls(), 0u);
  EXPECT_EQ(raised(OBJ2), (std::vector<u32>{152}));
  // The clash puts 131 where a landed hit has 130, yet the reaction events still follow: 0x4 gives
  // 142, and no flag of the other group gives 136.
  EXPECT_EQ(raised(), (std::vector<u32>{152, 131, 142, 136}));
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_NOTICE).size(), 1u);

  fresh();
  put_f32(DEF + LODEF_GUARD_ARC, 10.0f);
  answers[{OBJ, LO_SLOT_GUARD}] = 1;
  put_u8(OBJ + LO_F490, LO_F490_IMMUNE);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 2u) << "guarded and immune";
  EXPECT_TRUE(raised(OBJ2).empty()) << "no clash without the clash bit";

  // A guard arc that does not reach round to the hit's angle does not ask.
  fresh();
  put_f32(DEF + LODEF_GUARD_ARC, 90.0f);
  answers[{OBJ, LO_SLOT_GUARD}] = 1;
  const Vec4 side{1, 0, 0, 0};  // 90 degrees: half the arc (45) does not exceed 180 - 90
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0, &side), 3u);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_GUARD).empty());
}

TEST_F(LobjHitsResponse, KindObjectsAreDeflectedByChance) {
  made(KOBJ);
  kind_object(KOBJ);
  floats[{OBJ, LO_SLOT_DEFLECT}] = 1.0f;
  EXPECT_EQ(take(OBJ2, KOBJ, 10, 0, 0, 0), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DEFLECT).size(), 2u) << "the chance is read again after the draw";
  floats[{OBJ, LO_SLOT_DEFLECT}] = 0.0f;
  // Moves the clock past the one-second limit; otherwise a refusal of the same hitter could answer
  // 0 before the chance is read.
  put_f32(OBJ + LO_SLOTS8, 5.0f);
  EXPECT_EQ(take(OBJ2, KOBJ, 10, 0, 0, 0), 3u);
  floats[{OBJ, LO_SLOT_DEFLECT}] = 1.0f;
  put_f32(OBJ + LO_SLOTS8, 10.0f);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u) << "only kind objects are deflected";
}

TEST_F(LobjHitsResponse, WeightBoostFlagsAndStagger) {
  const u32 d = data();
  put_u32(d + CDATA_WEIGHT, 7);
  put_f32(d + CDATA_STAGGER, 0.75f);
  put_u32(OBJ + LO_RANK, 100);
  // Both stagger flags are passed and 0x4000 is the one stored. The record's weight is added to
  // the rank, 100 + 7.
  EXPECT_EQ(take(OBJ2, OBJ2, 10, d, 0x4000 | 0x8000, 0), 3u);
  EXPECT_EQ(get_u32(OBJ + LO_RANK), 107u);
  EXPECT_EQ(get_u32(OBJ + LO_STAGGER), 0x4000u);
  EXPECT_EQ(get_f32(OBJ + LO_EVENT147), 0.75f);

  // A boosted attacker: its boost flags replace the record's flag bits, its weight is scaled.
  fresh();
  put_u32(d + CDATA_WEIGHT, 7);
  put_f32(d + CDATA_BOOST, 1.5f);
  // With the boost, the bits in CDATA_FLAGS are taken out of the caller's flags and the boost
  // flags put in: 0x2 | 0x40 without 0x1e is 0x40, and with 0x10 | 0x2000 it is 0x2050. Hence 144
  // from 0x10, 137 from 0x40 and the stagger 0x2000.
  put_u32(d + CDATA_FLAGS, 0x1e);
  put_u32(d + CDATA_BOOST_FLAGS, 0x10 | 0x2000);
  answers[{OBJ2, LO_SLOT_BOOSTED}] = 1;
  EXPECT_EQ(take(OBJ2, OBJ2, 10, d, 0x2 | 0x40, 0), 3u);
  EXPECT_EQ(get_u32(OBJ + LO_RANK), 10u);  // 7 x 1.5 truncated
  EXPECT_EQ(raised(), (std::vector<u32>{130, 144, 137}));
  EXPECT_EQ(get_u32(OBJ + LO_STAGGER), 0x2000u);
  EXPECT_EQ(get_f32(OBJ + LO_EVENT147), get_f32(d + CDATA_STAGGER));

  // Without contact data the stagger lasts 1.5 s; the no-stagger flag skips event 130.
  fresh();
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0x8000, 0), 3u);
  EXPECT_EQ(get_f32(OBJ + LO_EVENT147), 1.5f);
  put_f32(OBJ + LO_SLOTS8, 5.0f);
  put_f32(OBJ + LO_EVENT147, 0.0f);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0x8000 | HITF_NO_STAGGER, 0), 3u);
  EXPECT_EQ(get_f32(OBJ + LO_EVENT147), 0.0f);
  // raised() still holds the first hit's events, so the single 130 is that hit's.
  const std::vector<u32> events = raised();
  EXPECT_EQ(std::count(events.begin(), events.end(), 130u), 1);
}

TEST_F(LobjHitsResponse, ALightReactionSkipsTheStagger) {
  // The mask 0x8 has no bit in common with the flags 0x8000, which makes the reaction a light one:
  // 130 is gone, and the notice receives two added flags.
  put_u32(OBJ + LO_REACTION_MASK, 0x8);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0x8000, 0), 3u);
  EXPECT_EQ(raised(), (std::vector<u32>{140, 136}));
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_HIT_NOTICE)[0].a[0], 0x8000u | HITF_NO_STAGGER | HITF_LEAN);
}

TEST_F(LobjHitsResponse, DoubleTeamHitsTripleTheAmount) {
  made(HIT_OBJ3);
  controlled(HIT_OBJ3, 2);
  controlled(OBJ2, 1);
  // The other player's hit has to be on record before take(); with players 2 and 1 on the two
  // objects it makes this hit a double-team one.
  slot8_acquire(ctx, OBJ + LO_SLOTS8, HIT_OBJ3);  // another player's hit just now
  put_f32(DEF + LODEF_GAUGE_STEP, 2.0f);
  put_f32(DEF + LODEF_GAUGE_MAX, 3.0f);
  // 2.5 + 2.0 would be 4.5; the maximum of 3.0 caps it.
  put_f32(OBJ + LO_GAUGE, 2.5f);
  put_f32(state_classes_1::HUDM_COUNTDOWN, 0.0f);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u);
  ASSERT_EQ(damage_calls(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE)[0].a[2], 30u);
  EXPECT_EQ(get_f32(OBJ + LO_GAUGE), 3.0f);
  EXPECT_EQ(get_f32(state_classes_1::HUDM_COUNTDOWN), 3.25f);  // the shared countdown re-armed
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{32});  // the attacker's double-team cue
  // Player 1 again within 0.3 s is not a double team for player 1's own hits.
  fresh();
  controlled(OBJ2, 1);
  slot8_acquire(ctx, OBJ + LO_SLOTS8, OBJ2);
  // Past 1.0, so that the same-hitter refusal does not stop the hit before the damage operation.
  put_f32(OBJ + LO_SLOTS8, 1.2f);
  take(OBJ2, OBJ2, 10, 0, 0, 0);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DAMAGE).at(0).a[2], 10u);
}

TEST_F(LobjHitsResponse, ReportsToScriptsStatisticsAndThePad) {
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_SCRIPT, HPART);
  put_u32(OBJ2 + LO_COMPONENT, COMPONENT + 0x200);
  put_u32(COMPONENT + 0x200 + LOC_SCRIPT, HPART2);
  // The object's part knows the four object events, the attacker's part the two attacker events:
  // each runs only where it was sent.
  const std::pair<u32, const char*> names[] = {
      {LO_HIT_EVENT, "Hit"},          {LO_HIT_EVENT_FULL, "Full"},  {LO_HIT_EVENT_PIERCING, "Pierce"},
      {LO_HIT_EVENT_DAMAGED, "Hurt"}, {LO_HIT_EVENT_ATTACKER, "Att"}, {LO_HIT_EVENT_ATTACKER_DAMAGED, "AttHurt"}};
  for (auto [at, name] : names) put_string(at, name);
  const test::ScriptImage img =
      ordering_script({{HPART, {"Hit", "Full", "Pierce", "Hurt"}}, {HPART2, {"Att", "AttHurt"}}});
  registered(0, OBJ2, 0, 1, 1);
  put_u8(RUMBLE_ENABLE + 1, 1);
  EXPECT_EQ(take(OBJ2, OBJ2, 10, data(0x51, CONTACT_FULL | CONTACT_PIERCING), 0, CONTACT_FULL | CONTACT_PIERCING), 3u);
  // The first word counts the script functions run, and each of the following words holds the turn
  // at which its function ran, in the order Hit, Full, Pierce, Hurt, Att, AttHurt.
  std::vector<u32> order;
  for (u32 g = 0; g <= 24; g += 4) order.push_back(get_u32(img.base + g));
  EXPECT_EQ(order, (std::vector<u32>{6, 1, 2, 3, 4, 5, 6}));  // six events, in this order
  // The attacker's pad (1) vibrates: motor 0 at 0.4 for 0.21 s.
  const u32 e = RUMBLE_EFFECTS + 120 * 1;
  EXPECT_EQ(get_u32(e), 0u);
  EXPECT_EQ(get_u32(e + 4), 0x3e570a3du);
  EXPECT_EQ(get_u32(e + 8), 0x3ecccccdu);

  // Nothing dealt: no damaged events.
  fresh();
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_SCRIPT, HPART);
  for (auto [at, name] : names) put_string(at, name);
  const test::ScriptImage again = ordering_script({{HPART, {"Hit", "Full", "Pierce", "Hurt"}}});
  answers[{OBJ, LO_SLOT_DAMAGE}] = 0;
  EXPECT_EQ(take(0x7a8000, OBJ2, 10, 0, 0, CONTACT_FULL), 2u) << "a1 not a large object";
  order.clear();
  for (u32 g = 0; g <= 16; g += 4) order.push_back(get_u32(again.base + g));
  EXPECT_EQ(order, (std::vector<u32>{1, 1, 0, 0, 0}));  // the hit event only
}

// The party monitor counts what a player's ControlledObject deals to a boss (or to anything
// without a definition record) for that player.
TEST_F(LobjHitsResponse, HitsOnABossCountForTheAttackersPlayer) {
  struct Case {
    const char* name;
    bool controlled, boss, definition;
    u32 counted;
  };
  const Case cases[] = {
      {"a player's hit on a boss", true, true, true, 10},
      {"a player's hit on an object without a definition", true, false, false, 10},
      {"a player's hit on an ordinary object", true, false, true, 0},
      {"an uncontrolled attacker", false, true, true, 0},
  };
  auto member = [](u32 i) { return PARTY + PARTY_MEMBERS + PMEM_BYTES * i; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    for (u32 i = 0; i < 2; ++i) {
      // Starting from 7 tells adding from overwriting: a counted hit of 10 leaves 17.
      put_u32(member(i) + PMEM_CURRENT, 7);
      put_u32(member(i) + PMEM_TOTAL, 7);
    }
    if (k.controlled) controlled(OBJ2, 1);
    put_u32(DEF + PDEF_BOSS, k.boss ? 1 : 0);
    if (!k.definition) put_u32(OBJ + LO_DEFINITION, 0);
    EXPECT_EQ(take(OBJ2, OBJ2, 10, 0, 0, 0), 3u);
    EXPECT_EQ(get_u32(member(1) + PMEM_CURRENT), 7 + k.counted);
    EXPECT_EQ(get_u32(member(1) + PMEM_TOTAL), 7 + k.counted);
    EXPECT_EQ(get_u32(member(0) + PMEM_CURRENT), 7u) << "the other player's tally";
  }
}

TEST_F(LobjHitsResponse, TheSimpleFormHasNoDirection) {
  put_f32(OBJ + LO_HIT_IMMUNITY, 0.25f);
  EXPECT_EQ(call<u32>(0x16cdd0, OBJ, OBJ2, OBJ2, 10u, 0u, 0u, 0u), 0u);
  EXPECT_EQ(damage_calls(), 0u);
  put_f32(OBJ + LO_HIT_IMMUNITY, 0.0f);
  // An arc of 1 is enough: half of it, 0.5, exceeds 180 - 180, so the guard is asked.
  put_f32(DEF + LODEF_GUARD_ARC, 1.0f);
  EXPECT_EQ(call<u32>(0x16cdd0, OBJ, OBJ2, OBJ2, 10u, 0u, 0u, 0u), 3u);
  EXPECT_EQ(raised(), (std::vector<u32>{130, 140, 136})) << "angle 180: no side event";
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_GUARD).size(), 1u);
}

TEST_F(LobjHitsResponse, GateTests) {
  struct Case {
    u32 address;
    u8 f490;
    u32 all_at, all, some_at, some, flags, expected;
  };
  // The pass flag opens a conditional gate (result 0) but not LO_F490_IMMUNE. Otherwise the flags
  // must contain every bit of `all`: with 3, flags 3 give 1 and flags 1 give 0. `some` works the
  // other way: with 3, flags 3 give 0, but flags 1 still give 1. A mask of 0 sets no condition.
  const Case cases[] = {
      {0x16cb10, LO_F490_IMMUNE, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 0, HITF_PASS_IMMUNITY, 1},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 0, HITF_PASS_IMMUNITY, 0},
      {0x16cb10, 0, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 0, 0, 0},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 3, LO_IMMUNITY_A, 0, 3, 1},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 3, LO_IMMUNITY_A, 0, 1, 0},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 0, 0, 1},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 3, 3, 0},
      {0x16cb10, LO_F490_IMMUNE_IF, LO_IMMUNITY_ALL, 0, LO_IMMUNITY_A, 3, 1, 1},
      {0x16cb90, LO_F490_GATE_B, LO_GATE_B_ALL, 4, LO_GATE_B_SOME, 0, 4 | HITF_PASS_GATE_B, 0},
      {0x16cb90, LO_F490_GATE_B, LO_GATE_B_ALL, 4, LO_GATE_B_SOME, 0, 4, 1},
      {0x16cb90, LO_F490_IMMUNE, LO_GATE_B_ALL, 0, LO_GATE_B_SOME, 0, 0, 0},
      {0x16cb90, LO_F490_GATE_B, LO_GATE_B_ALL, 0, LO_GATE_B_SOME, 8, 0, 1},
      {0x16cd60, LO_F490_GATE_C, LO_GATE_C_ALL, 0, LO_GATE_C_SOME, 8, 0, 1},
      {0x16cd60, LO_F490_GATE_C, LO_GATE_C_ALL, 0, LO_GATE_C_SOME, 8, HITF_PASS_IMMUNITY, 0},
      {0x16cd60, LO_F490_GATE_C, LO_GATE_C_ALL, 6, LO_GATE_C_SOME, 8, 6, 1},
      {0x16cd60, LO_F490_IMMUNE_IF, LO_GATE_C_ALL, 0, LO_GATE_C_SOME, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.address << " f490 " << u32(k.f490) << " flags " << k.flags);
    // There is no fresh() between rows, so a row writes the gate byte and both of its masks
    // itself.
    put_u8(OBJ + LO_F490, k.f490);
    put_u32(OBJ + k.all_at, k.all);
    put_u32(OBJ + k.some_at, k.some);
    EXPECT_EQ(call<u32>(k.address, OBJ, k.flags), k.expected);
  }
}

TEST_F(LobjHitsResponse, StreakGuardWindow) {
  put_u32(DEF + LODEF_STREAK, 1);
  put_f32(DEF + LODEF_STREAK_FREE, 1.0f);
  put_f32(DEF + LODEF_STREAK_BLOCKED, 2.0f);
  // Has to come before controlled(OBJ2): an ordinary object is let through and not remembered.
  EXPECT_EQ(call<u32>(0x16cc00, OBJ, OBJ2), 0u) << "not a ControlledObject";
  EXPECT_EQ(get_u32(OBJ + LO_STREAK_ATTACKER), 0u);
  controlled(OBJ2);
  // The window opens at the first call, clock 0: free until 1.0, then blocked for 2.0. At 3.0 it
  // restarts from there, so 3.5 is free and 4.0 is blocked again.
  const std::pair<f32, u32> steps[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 1}, {2.9f, 1}, {3.0f, 0}, {3.5f, 0}, {4.0f, 1}};
  for (auto [clock, expected] : steps) {
    SCOPED_TRACE(clock);
    put_f32(OBJ + LO_SLOTS8, clock);
    EXPECT_EQ(call<u32>(0x16cc00, OBJ, OBJ2), expected);
  }
  EXPECT_EQ(get_f32(OBJ + LO_STREAK_TIME), 3.0f) << "restarted at the window's end";
  // The clock is still 4.0, which answered 1 in the loop, so the 0 comes from this switch.
  put_u32(DEF + LODEF_STREAK, 0);
  EXPECT_EQ(call<u32>(0x16cc00, OBJ, OBJ2), 0u);
}

TEST_F(LobjHitsResponse, SidesAndTheLightReaction) {
  // Equal sides match, and so does 0 on the other object (-3 against 0). The last two rows repeat
  // the equal pair 1, 1 with no object and with an address not built as a large object; both give
  // 0.
  const std::tuple<s32, s32, u32, u32> sides[] = {{1, 1, OBJ2, 1}, {1, 2, OBJ2, 0}, {2, 1, OBJ2, 0}, {-3, 0, OBJ2, 1},
                                                  {1, 1, 0, 0}, {1, 1, KOBJ, 0}};
  for (auto [mine, theirs, other, expected] : sides) {
    put_u32(DEF + LODEF_SIDE, u32(mine));
    put_u32(HDEF2 + LODEF_SIDE, u32(theirs));
    EXPECT_EQ(call<u32>(0x16ccc0, OBJ, other), expected) << mine << " " << theirs;
  }
  // Rows are mask, flags, defence, contact, expected. A nonzero mask that shares no bit with the
  // flags makes the reaction light, and a shared bit prevents it. With mask 0 a defence of 0.5
  // does it too, except on full contact.
  const std::tuple<u32, u32, f32, u32, u32> light[] = {
      {0x8, 0x1, 0.0f, 0, 1}, {0x8, 0x8, 0.0f, 0, 0}, {0, 0, 0.5f, 0, 1}, {0, 0, 0.5f, CONTACT_FULL, 0}, {0, 0, 0.0f, 0, 0}};
  for (auto [mask, flags, defence, contact, expected] : light) {
    put_u32(OBJ + LO_REACTION_MASK, mask);
    floats[{OBJ, LO_SLOT_DEFENCE}] = defence;
    EXPECT_EQ(call<u32>(0x173470, OBJ, flags, contact), expected) << mask << " " << flags << " " << defence;
  }
}

}  // namespace
}  // namespace lobj_test
