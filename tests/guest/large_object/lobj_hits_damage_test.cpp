// Damage and health: the chain of factors, the minimum of one, the fraction reports, the extra
// life, the kill and its killer, the refusals and the damage report to the attacker.
#include <functional>

#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "tests/guest/large_object/lobj_hits_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 DMG_CAT21 = 0x746000, DMG_OWNER = 0x7c0000;
// DMG_STATE_FLAGS and DMG_OBJSLOT0 are globals the damage code itself reads, so their addresses
// are fixed; the other addresses hold records the tests plant.
constexpr u32 DMG_STB1 = 0x7a8000, DMG_PCSET = 0x7d0000, DMG_STATE_FLAGS = 0x3ab9b4, DMG_OBJSLOT0 = 0x3997d0;

class LobjHitsDamage : public LobjHitsTest {
 protected:
  // The victim is OBJ in every call. The amount travels as its 32-bit pattern, so a negative one
  // arrives intact, and the result is the health removed.
  s32 damage(u32 attacker, u32 d, s32 amount, u32 flags = 0) {
    return call<s32>(0x16e320, OBJ, attacker, d, u32(amount), flags);
  }
  // Selects a category-21 row. Its first word indexes the attacker definition's own factors, while
  // the float at +12 is applied when the victim is controlled.
  void difficulty(u32 index, f32 factor) {
    put_u32(DMG_CAT21 + 0, index);
    put_f32(DMG_CAT21 + 12, factor);
    put_u32(TABLE21_SELECTED, DMG_CAT21);
  }
};

// Each row changes one or two inputs of an otherwise neutral hit by OBJ2 on OBJ, then checks that
// the returned amount and the drop in health agree.
TEST_F(LobjHitsDamage, TheChainOfFactors) {
  struct Case {
    const char* name;
    s32 amount;
    u32 flags;
    std::function<void()> setup;
    // The contact record is planted for every row, but the call receives it only when this is set;
    // otherwise it gets 0.
    bool with_data;
    s32 removed;
  };
  // The minimum of one holds for positive amounts only: 1 * (1 - 0.9) = 0.1 would round to 0 and
  // becomes 1, while 0 and -5 remove nothing. Halving for a boosted victim truncates, so 7 gives
  // 3.
  const Case cases[] = {
      {"one against a defence of 0.9 still removes one", 1, 0, [&] { floats[{OBJ, LO_SLOT_DEFENCE}] = 0.9f; }, false, 1},
      {"nothing", 0, 0, [] {}, false, 0},
      {"a negative amount", -5, 0, [] {}, false, 0},
      {"defence rounds to nearest", 10, 0, [&] { floats[{OBJ, LO_SLOT_DEFENCE}] = 0.5f; }, false, 5},
      {"defence skipped", 10, HITF_NO_DEFENCE, [&] { floats[{OBJ, LO_SLOT_DEFENCE}] = 0.5f; }, false, 10},
      {"damage-taken factor", 10, 0, [&] { put_f32(OBJ + LO_DAMAGE_FACTOR, 2.0f); }, false, 20},
      {"armour without piercing", 50, 0, [&] { put_u8(DEF + LODEF_ARMOURED, 1); }, true, 1},
      {"armour pierced", 50, 0,
       [&] {
         // Armour cuts 50 down to 1 unless the contact kind is the piercing one, which lets the
         // full 50 through.
         put_u8(DEF + LODEF_ARMOURED, 1);
         put_u32(HDATA + CDATA_CONTACT, CONTACT_PIERCING);
       },
       true, 50},
      {"definition factor of the flag", 10, HITF_DEF_FACTOR, [&] { put_f32(DEF + LODEF_FLAG_FACTOR, 1.5f); }, false, 15},
      {"a boosted victim halves", 7, 0, [&] { answers[{OBJ, LO_SLOT_BOOSTED}] = 1; }, false, 3},
      {"a boosted attacker multiplies by the truncated factor", 10, 0,
       [&] {
         // The boost of 3.9 is cut to 3 before it multiplies: 10 * 3 = 30, not 39.
         answers[{OBJ2, LO_SLOT_BOOSTED}] = 1;
         put_f32(HDATA + CDATA_BOOST, 3.9f);
       },
       true, 30},
      {"an inactive controlled attacker, then its attack factor", 10, 0,
       [&] {
         // Both factors belong to the attacker: 10 * 0.5 = 5, then 5 * 3 = 15.
         controlled(OBJ2);
         put_f32(HDEF2 + LODEF_INACTIVE_FACTOR, 0.5f);
         floats[{OBJ2, LO_SLOT_ATTACK_FACTOR}] = 3.0f;
       },
       false, 15},
      {"the attacker's factor by difficulty", 10, 0,
       [&] {
         // Index 1 picks the second float of the attacker's definition, giving 10 * 3 = 30. The
         // row's own 9.0 stays out because the victim is not controlled.
         difficulty(1, 9.0f);
         put_f32(HDEF2 + LODEF_DIFFICULTY + 4, 3.0f);
       },
       false, 30},
      {"a difficulty index past 2 scales nothing", 10, 0,
       [&] {
         // A 3.0 is planted where a fourth factor would lie, so reading past the three entries
         // would show up as 30.
         difficulty(3, 9.0f);
         put_f32(HDEF2 + LODEF_DIFFICULTY + 12, 3.0f);
       },
       false, 10},
      {"a controlled victim: the record's factor rounded, then the difficulty", 10, 0,
       [&] {
         // The rounding between the two factors matters: 10 * 0.45 = 4.5 becomes 5, then 5 * 2 =
         // 10, where a single rounding at the end would give 9. The row's factor applies even at
         // index 5, which is too high for the attacker's factors.
         controlled(OBJ);
         put_f32(HDATA + CDATA_VICTIM_FACTOR, 0.45f);
         difficulty(5, 2.0f);
       },
       true, 10},
      {"the handicap at a quarter of health", 10, 0,
       [&] {
         // 25 of 100 is exactly a quarter and still takes the low factor: 10 * 2 = 20. The middle
         // factor would give 40.
         controlled(OBJ);
         put_u8(OBJ + LO_F493, LO_F493_HANDICAP);
         put_u32(OBJ + LO_HEALTH, 25);
         put_f32(DEF + LODEF_HANDICAP_LOW, 2.0f);
         put_f32(DEF + LODEF_HANDICAP_MID, 4.0f);
       },
       false, 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    data();
    k.setup();
    // Read after the row's set-up, since the handicap row changes the health itself.
    const s32 before = s32(get_u32(OBJ + LO_HEALTH));
    EXPECT_EQ(damage(OBJ2, k.with_data ? HDATA : 0, k.amount, k.flags), k.removed);
    EXPECT_EQ(s32(get_u32(OBJ + LO_HEALTH)), before - k.removed);
  }
}

// An amount of 0 removes no health, yet the contact record's hit value is still added to the
// victim's.
TEST_F(LobjHitsDamage, HitValueAccumulates) {
  put_f32(HDATA + CDATA_HIT_VALUE, 0.25f);
  put_f32(OBJ + LO_HIT_VALUE, 1.0f);
  damage(OBJ2, HDATA, 0);
  EXPECT_EQ(get_f32(OBJ + LO_HIT_VALUE), 1.25f);
}

TEST_F(LobjHitsDamage, FractionCrossingsAreReportedOnceInOrder) {
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  // The reports are script functions called by name on the component's script object, so the names
  // planted here must match those of the script below.
  put_u32(COMPONENT + LOC_SCRIPT, HPART);
  put_string(LO_HEALTH_EVENT_75, "At75");
  put_string(LO_HEALTH_EVENT_50, "At50");
  put_string(LO_HEALTH_EVENT_25, "At25");
  const test::ScriptImage img = ordering_script({{HPART, {"At75", "At50", "At25"}}});
  auto events = [&] {
    std::vector<u32> v;
    for (u32 g = 0; g <= 12; g += 4) v.push_back(get_u32(img.base + g));
    return v;  // the count, then when each ran
  };
  // From 80 to 20 of 100, one hit passes 75, 50 and 25 together. The next goes from 20 to 15 and
  // passes none of them.
  put_u32(OBJ + LO_HEALTH, 80);
  EXPECT_EQ(damage(OBJ2, 0, 60), 60);
  EXPECT_EQ(events(), (std::vector<u32>{3, 1, 2, 3}));  // each once, in order
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{15, 30}));  // half, then a quarter left
  cue_test::clear_cue_requests();
  EXPECT_EQ(damage(OBJ2, 0, 5), 5);
  EXPECT_EQ(events(), (std::vector<u32>{3, 1, 2, 3}));  // nothing more
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

TEST_F(LobjHitsDamage, AnExtraLifeIsNotAKill) {
  put_u32(OBJ + LO_HEALTH, 1);
  answers[{OBJ, LO_SLOT_EXTRA_LIFE}] = 1;
  // The health falls to -4 before the life is spent and refills it to 100. The caller still gets
  // the full 5.
  EXPECT_EQ(damage(OBJ2, 0, 5), 5);
  EXPECT_EQ(get_u32(OBJ + LO_HEALTH), 100u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_SPEND_LIFE).size(), 1u);
  EXPECT_TRUE(raised().empty());
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_DEATH).empty());
  EXPECT_EQ(get_u32(OBJ + LO_KILLER), 0u);
}

TEST_F(LobjHitsDamage, TheKillAndItsKiller) {
  struct Case {
    const char* name;
    std::function<u32()> setup;  // the attacker a1
    u32 killer;
  };
  // Credit goes to the attacker's owner if it has one, else to the attacker. A scripted prop
  // credits the object registered under key 0.
  const Case cases[] = {
      {"the attacking object", [] { return OBJ2; }, OBJ2},
      {"the attacking object's owner", [&] { put_u32(OBJ2 + LO_OWNER, DMG_OWNER); return OBJ2; }, DMG_OWNER},
      {"a scripted prop: the registry's key-0 object", [&] {
         put_words(startup::DESC_SCRIPT_TYPE_BASE1, {0, 0});
         put_u32(DMG_STB1 + LO_DESCRIPTOR, startup::DESC_SCRIPT_TYPE_BASE1);
         registered(0, DMG_OWNER, 0, 0, 0);
         return DMG_STB1;
       }, DMG_OWNER},
      {"no attacker keeps the killer word", [&] { put_u32(OBJ + LO_KILLER, 0x1234); return 0u; }, 0x1234},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    put_u32(OBJ + LO_HEALTH, 10);
    const u32 a1 = k.setup();
    // The result is not limited to the health that was left: 20 is returned although only 10
    // remained.
    EXPECT_EQ(damage(a1, 0, 20), 20);
    EXPECT_EQ(get_u32(OBJ + LO_KILLER), k.killer);
    EXPECT_EQ(raised(), (std::vector<u32>{132}));
    EXPECT_EQ(ops_of(OBJ, LO_SLOT_DEATH).size(), 1u);
  }
  // Health already gone: not a kill again.
  fresh();
  // Only the step from positive health to none counts as a kill, so later damage goes on lowering
  // the number without a second event.
  put_u32(OBJ + LO_HEALTH, 0);
  EXPECT_EQ(damage(OBJ2, 0, 20), 20);
  EXPECT_TRUE(raised().empty());
  EXPECT_EQ(s32(get_u32(OBJ + LO_HEALTH)), -20);
}

TEST_F(LobjHitsDamage, AControlledVictimHandsTheCameraOver) {
  controlled(OBJ);
  put_u32(OBJ + LO_HEALTH, 10);
  put_u32(DMG_OBJSLOT0, DMG_PCSET);
  EXPECT_EQ(damage(OBJ2, 0, 20), 20);
  EXPECT_EQ(raised(), (std::vector<u32>{132}));
  // Event 132 is raised as for other victims, but the death operation is not called; the set
  // behind DMG_OBJSLOT0 gets a flag byte and the victim instead.
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_DEATH).empty());
  EXPECT_EQ(get_u8(DMG_PCSET + 3809), 1u);
  EXPECT_EQ(get_u32(DMG_PCSET + 3812), OBJ);
  fresh();
  controlled(OBJ);
  put_u32(OBJ + LO_HEALTH, 10);
  put_u32(OBJ + LO_OWNER, DMG_OWNER);
  put_u32(DMG_OBJSLOT0, DMG_PCSET);
  damage(OBJ2, 0, 20);
  EXPECT_EQ(get_u8(DMG_PCSET + 3809), 0u) << "an owned object hands nothing over";
}

TEST_F(LobjHitsDamage, RefusalsChangeNothing) {
  // The state flag protects a controlled victim and also a victim whose owner is controlled. The
  // immune bit needs neither.
  const std::function<void()> refusals[] = {
      [&] { put_u8(OBJ + LO_F490, LO_F490_IMMUNE); },
      [&] {
        controlled(OBJ);
        put_u32(DMG_STATE_FLAGS, 1);
      },
      [&] {
        made(DMG_OWNER);
        controlled(DMG_OWNER);
        put_u32(OBJ + LO_OWNER, DMG_OWNER);
        put_u32(DMG_STATE_FLAGS, 1);
      },
  };
  for (const auto& setup : refusals) {
    fresh();
    setup();
    EXPECT_EQ(damage(OBJ2, 0, 20), 0);
    EXPECT_EQ(get_u32(OBJ + LO_HEALTH), 100u);
    // A refused hit sends the attacker no report either.
    EXPECT_TRUE(ops_of(OBJ2, LO_SLOT_RECEIVE).empty());
  }
  fresh();
  put_u32(DMG_STATE_FLAGS, 1);
  EXPECT_EQ(damage(OBJ2, 0, 20), 20) << "the pause flag stops only players' damage";
}

TEST_F(LobjHitsDamage, TheAttackerGetsADamageReport) {
  EXPECT_EQ(damage(OBJ2, 0, 7), 7);
  const auto reports = ops_of(OBJ2, LO_SLOT_RECEIVE);
  ASSERT_EQ(reports.size(), 1u);
  // The first argument after the object is the message. Its victim word is at +32 and the amount
  // at +36, which ends the 40 bytes.
  const u32 m = reports[0].a[0];
  EXPECT_EQ(get_u32(m + OMSG_TABLE), DREPORT_TABLE);
  EXPECT_EQ(get_u16(m + OMSG_CODE), 22u);
  EXPECT_EQ(get_u16(m + OMSG_SIZE), 40u);
  EXPECT_EQ(get_u32(m + 32), OBJ);
  EXPECT_EQ(get_u32(m + 36), 7u);
  calls.clear();
  ops.clear();
  damage(0x7a8000, 0, 7);
  EXPECT_TRUE(ops_of(0x7a8000, LO_SLOT_RECEIVE).empty()) << "no report without a large object";
}

}  // namespace
}  // namespace lobj_test
