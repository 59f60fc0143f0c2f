// ScriptType06's damage rules, death, path start, caught notice, flags and saved values.
#include <cstring>

#include "guest/script_types_4/script_types_4.h"
#include "guest/small_systems/named_records.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st06_rules_test {

// Checks what ScriptType06 does when it is hit, killed, caught or put on a path, and its small
// flag and value entries. Most damage tests go through `damage`, whose outcome depends on the
// level word, the selected records and the hit record's name, all planted in guest memory
// beforehand. Death and damage meet in one operation of the object's table, so its recorded calls
// show when a blow kills. Tests that look for calls or cues clear the recorders first, since these
// keep adding up.
constexpr u32 OBJ = 0x600000, LINKED = 0x640000, LINKED_TABLE = 0x641000, SOURCE = 0x642000;
constexpr u32 RECORD = 0x643000, NAMED = 0x644000, SELECTED21 = 0x645000, SET = 0x650000;
constexpr u32 PROFILE = 0x3aa354, TABLE21_SELECTED_AT = 0x3995ec;
constexpr u32 OBJSLOT_ENTRY0_AT = 0x3997d0, CTRL_NODES = 0x3a9ec0, SET_MODIFIERS = 3784;
constexpr u32 REGISTRY = 0x3ac9b0, RUMBLE_ENABLED_AT = 0x399a9c, RUMBLE_EFFECTS = 0x3cfd00;

class St06RulesTest : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    st06_ctor(ctx, OBJ);
    plant_table(ST06_VTABLE);
    plant_table(LINKED_TABLE);
    put_u32(LINKED + GOBJ_VTABLE, LINKED_TABLE);
    put_u32(OBJ + ST06_HEALTH + 4, 100);  // maximum health
    // The names the code compares with are planted here, so a test picks a rule by giving its
    // record the same text.
    put_string(ST06_NAME_HIT_CUE, "Bite");
    put_string(ST06_NAME_CONTROL, "Grab");
    put_string(ST06_RECORD_NAME_A, "Cave");
    put_string(ST06_RECORD_NAME_B, "Dock");
    put_u32(TABLE21_SELECTED_AT, SELECTED21);
  }
  s32 damage(s32 health, u32 source, u32 record, s32 amount) {
    // Health is set anew on each call, so one case's loss does not carry over to the next.
    put_u32(OBJ + ST06_HEALTH, u32(health));
    return call<s32>(0x2b4170, OBJ, source, record, amount, 0u);
  }
  // The name starts 4 bytes into the record, as it does in `NAMED`.
  void record_name(const char* text) { put_string(RECORD + 4, text); }
  // The level's selected named record (a row of the game's data), or none.
  void select_named(u32 record) { put_u32(NAMEDREC_SELECTED, record); }
};

TEST_F(St06RulesTest, LevelRulesHalveTheAmountTowardZero) {
  put_string(NAMED + 4, "Dock");
  // Level 14 halves while the selected record's first word is 0, and level 22 while the selected
  // named record is "Dock". An amount of 7 becomes 3, so the half is cut off rather than rounded
  // up.
  struct Case {
    u32 level, named_record, selected_word;
    s32 amount, taken;
  } cases[] = {{14, 0, 0, 7, 3},      {14, 0, 1, 7, 7},     {22, NAMED, 0, 6, 3},
               {22, 0, 0, 7, 7},      {18, 0, 0, 7, 7},     {5, 0, 0, 7, 7}};
  for (const Case& k : cases) {
    put_u32(PROFILE, k.level);
    select_named(k.named_record);
    put_u32(SELECTED21, k.selected_word);
    damage(50, 0, 0, k.amount);
    EXPECT_EQ(s32(get_u32(OBJ + ST06_HEALTH)), 50 - k.taken) << k.level << " " << k.amount;
  }
  // No settings record selected (a level whose table has none for the game's id): nothing is
  // read at address 0, whose word happens to be 0 here, and the amount is not halved.
  put_u32(PROFILE, 14);
  put_u32(TABLE21_SELECTED_AT, 0);
  put_u32(0, 0);
  damage(50, 0, 0, 7);
  EXPECT_EQ(s32(get_u32(OBJ + ST06_HEALTH)), 43);
}

// A killing blow reaches the death operation twice: from the large object's damage and then
// from the class's own step; a blow to an object already at 0 or below from neither.
TEST_F(St06RulesTest, DeathOperationOnlyWhenTheDamageKills) {
  struct Case {
    s32 health, amount;
    // The limit is 0 after the blow: 5 - 5 = 0 kills, while 5 - 4 = 1 does not. Health that starts
    // at 0 or -3 counts as dead already.
    size_t deaths;
  } cases[] = {{5, 10, 2}, {5, 5, 2}, {5, 4, 0}, {0, 10, 0}, {-3, 1, 0}};
  for (const Case& k : cases) {
    ops.clear();
    damage(k.health, 0, 0, k.amount);
    size_t calls = 0;
    // Calls on other objects are recorded too, so only those made on `OBJ` are counted.
    for (const T4Op& op : ops_at(ST06_SLOT_DIE)) calls += op.object == OBJ ? 1 : 0;
    EXPECT_EQ(calls, k.deaths) << k.health << " " << k.amount;
  }
}

TEST_F(St06RulesTest, HitCueNeedsTheSourceClassAndTheRecordName) {
  put_u32(SOURCE + GOBJ_DESCRIPTOR, 0x700000);
  // The word at +4 of a class descriptor names its parent, so the class check has to follow it to
  // match this source.
  put_u32(0x700000 + 4, ST06_HIT_SOURCE_CLASS);  // a subclass of the hit source
  struct Case {
    u32 source;
    const char* name;
    bool cue;
  } cases[] = {{SOURCE, "Bite", true}, {SOURCE, "Bitten", false}, {0, "Bite", false}, {OBJ, "Bite", false}};
  // The amount is 0 throughout, so the cue does not depend on health being lost. `OBJ` as the
  // source fails on its class although the name matches.
  for (const Case& k : cases) {
    record_name(k.name);
    clear_cues();
    damage(50, k.source, RECORD, 0);
    EXPECT_EQ(cued(66), k.cue) << k.name;
  }
}

TEST_F(St06RulesTest, ControlNodeReplacesTheSetsListUnderRuleA) {
  // The set reached through this first slot is the one whose modifier list the control rule
  // changes.
  put_u32(OBJSLOT_ENTRY0_AT, SET);
  put_vec4(OBJ + GOBJ_POSITION, {1, 2, 3, 1});
  record_name("Grab");
  put_u32(PROFILE, 14);  // rule B only: no node
  damage(50, 0, RECORD, 0);
  EXPECT_EQ(get_u32(SET + SET_MODIFIERS), 0u);
  put_u32(PROFILE, 18);
  damage(50, 0, RECORD, 0);
  // The list now starts at the first control record, and its byte at +4 marks it as taken.
  EXPECT_EQ(get_u32(SET + SET_MODIFIERS), CTRL_NODES);
  EXPECT_NE(get_u8(CTRL_NODES + 4), 0u);  // taken
  // with every record in use the list stays as it was
  for (u32 k = 0; k < 8; ++k) put_u8(CTRL_NODES + 128 * k + 4, 1);
  damage(50, 0, RECORD, 0);
  EXPECT_EQ(get_u32(SET + SET_MODIFIERS), CTRL_NODES);
}

TEST_F(St06RulesTest, DieKillsTheLinkedObjectFirst) {
  put_u32(OBJ + ST06_LINKED, LINKED);
  put_u32(OBJ + ST06_HEALTH, 10);
  call<void>(0x2b4100, OBJ);
  ASSERT_FALSE(ops.empty());
  // The order matters to this test: the linked object's death must be the first operation
  // recorded, before anything done on `OBJ` itself.
  EXPECT_EQ(ops[0].object, LINKED);
  EXPECT_EQ(ops[0].slot, ST06_SLOT_DIE);
  EXPECT_TRUE(cued(55));
  EXPECT_EQ(get_u32(OBJ + ST06_HEALTH), 0u);
  // no linked object: no cue 55
  put_u32(OBJ + ST06_LINKED, 0);
  // The cue from the first death would still be on record and make the next check fail.
  clear_cues();
  call<void>(0x2b4100, OBJ);
  EXPECT_FALSE(cued(55));
}

TEST_F(St06RulesTest, FollowPathUpdatesTriggersUnlessOnATimeline) {
  constexpr u32 PATH = 0x660000, TRIGGER = 0x6a0000, TRIGGER_TABLE = 0x6a1000;
  trigger(TRIGGER, TRIGGER_TABLE, 3.0f);
  put_u32(PATH + ST39_TRIGGERS, TRIGGER);
  const u32 state = component_state(OBJ, 22);
  // An earlier path and position are planted so that the call has something to replace.
  put_u32(state + 12, 0x670000);
  put_f32(state + 4, 1.5f);
  answers[ST06_SLOT_COMPONENT_DRIVEN] = 1;
  call<void>(0x2b4640, OBJ, PATH, 2u, 4.25f);
  auto updates = ops_at(ST39_TRIGGER_SLOT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].object, TRIGGER);
  EXPECT_EQ(updates[0].a1, 0u);
  EXPECT_EQ(f32_bits(updates[0].f12), 0xff7fffffu);  // from the lowest float
  EXPECT_EQ(updates[0].f13, 4.25f);
  // The new path and position go in at +12 and +4, the third argument becomes the byte at +468,
  // and the path that was there before, 0x670000, is kept at +476.
  EXPECT_EQ(get_u32(state + 12), PATH);
  EXPECT_EQ(get_f32(state + 4), 4.25f);
  EXPECT_EQ(get_u8(state + 468), 2u);
  EXPECT_EQ(get_u32(state + 476), 0x670000u);
  answers[ST06_SLOT_TIMELINE] = 1;
  call<void>(0x2b49b0, OBJ, PATH, 1.0f);
  // The recorder was not cleared, so a count still at 1 means that this second start, through a
  // different entry, updated no trigger.
  EXPECT_EQ(ops_at(ST39_TRIGGER_SLOT_UPDATE).size(), 1u);
}

TEST_F(St06RulesTest, CommandSixtyEndsThePhasesInAnyState) {
  for (u32 code : {22u, 7u}) {
    const u32 state = component_state(OBJ, code);
    put_u32(state + ST06_STATE22_PHASE, 1);
    put_u32(state + ST06_STATE22_COMMAND, 9);
    // The command number is the halfword at the start of the message; 60 is acted on and 61,
    // below, is not.
    put_u16(0x680000, 60);
    call<u32>(0x2b4a10, OBJ, 0x680000u, 0u, 0u);
    // The phase and command words are written at state 22's offsets even when the current state is
    // 7.
    EXPECT_EQ(get_u32(state + ST06_STATE22_PHASE), 4u);
    EXPECT_EQ(get_u32(state + ST06_STATE22_COMMAND), 0u);
  }
  const u32 state = component_state(OBJ, 22);
  put_u32(state + ST06_STATE22_PHASE, 1);
  put_u16(0x680000, 61);
  call<u32>(0x2b4a10, OBJ, 0x680000u, 0u, 0u);
  EXPECT_EQ(get_u32(state + ST06_STATE22_PHASE), 1u);
}

TEST_F(St06RulesTest, CaughtCountsCallsTheScriptAndRumblesBothPads) {
  counting_script(OBJ, {ST06_FN_CAUGHT});
  put_u32(PROFILE, 1);
  // The profile's first word selects entry 1. Entries are 128 bytes and follow that word, so the
  // counter is at 4 + 128 * 1 plus its own offset.
  const u32 catches = PROFILE + 4 + 128 + ST06_PROFILE_CATCHES;
  put_u32(OBJ + ST06_LINKED, LINKED);
  put_words(REGISTRY, {0, OBJ, 1, 1});
  put_words(REGISTRY + 16, {1, LINKED, 0, 1});
  put_u8(RUMBLE_ENABLED_AT, 1);
  put_u8(RUMBLE_ENABLED_AT + 1, 1);
  // An argument of 0 counts nothing and does not reach the script.
  call<void>(0x2b44d0, OBJ, 0u);
  EXPECT_EQ(get_u32(catches), 0u);
  EXPECT_EQ(script_calls(), 0u);
  // The second call finds the caught byte already set and still counts and calls the script, so
  // neither is limited to the first catch.
  for (u32 n = 1; n <= 2; ++n) {
    call<void>(0x2b44d0, OBJ, 1u);
    EXPECT_EQ(get_u8(OBJ + ST06_CAUGHT), 1u);
    EXPECT_EQ(get_u32(catches), n);
    EXPECT_EQ(script_calls(), n);
  }
  // Each pad's effect record is 120 bytes on from the last. The second pad gets its effect with
  // the linked object set and registered.
  for (u32 pad : {0u, 1u}) {
    EXPECT_EQ(get_u32(RUMBLE_EFFECTS + 120 * pad + 4), 0x3e4ccccdu) << pad;  // 0.2 s
    EXPECT_EQ(get_u32(RUMBLE_EFFECTS + 120 * pad + 8), 0x3dcccccdu) << pad;  // strength 0.1
  }
}

TEST_F(St06RulesTest, FlagsPairAndRate) {
  counting_script(OBJ, {ST06_FN_B4827});
  call<void>(0x2b45b0, OBJ, 0u);
  EXPECT_EQ(script_calls(), 1u);  // whatever the value
  call<void>(0x2b45b0, OBJ, 1u);
  EXPECT_EQ(get_u8(OBJ + ST06_B4827), 1u);
  call<void>(0x2b45d0, OBJ, 1u);
  EXPECT_EQ(get_u8(OBJ + ST06_B4828), 1u);
  // These two entries set and clear the byte that keeps the per-frame step from refilling the
  // gauge.
  call<void>(0x2b4710, OBJ);
  EXPECT_EQ(get_u8(OBJ + ST06_REFILL_STOP), 1u);
  call<void>(0x2b4720, OBJ);
  EXPECT_EQ(get_u8(OBJ + ST06_REFILL_STOP), 0u);
  call<void>(0x2b4f70, OBJ);
  EXPECT_EQ(get_u8(OBJ + ST06_B4831), 1u);
  // The pair goes in from one address and comes out at another, so the values read back must have
  // been stored in the object.
  put_words(0x690000, {F(1.25f), F(-2.0f)});
  call<void>(0x2b4e50, OBJ, 0x690000u);
  call<void>(0x2b4e30, OBJ, 0x690100u);
  EXPECT_EQ(get_f32(0x690100), 1.25f);
  EXPECT_EQ(get_f32(0x690104), -2.0f);
  // the path rate: the state-22 object's rate, else 1.0
  const u32 state = component_state(OBJ, 22);
  put_f32(state + ST06_STATE_RATE, 0.375f);
  EXPECT_EQ(call<f32>(0x2b4db0, OBJ), 1.0f);  // not component-driven
  answers[ST06_SLOT_COMPONENT_DRIVEN] = 1;
  EXPECT_EQ(call<f32>(0x2b4db0, OBJ), 0.375f);
  // The object is still driven here, so it is state 21 alone that brings the rate back to 1.0.
  component_state(OBJ, 21);
  EXPECT_EQ(call<f32>(0x2b4db0, OBJ), 1.0f);
}

}  // namespace st06_rules_test
}  // namespace types4_test
