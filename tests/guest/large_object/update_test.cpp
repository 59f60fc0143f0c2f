// The large object's per-frame update, its contact probe and attachment step, and the small
// operations beside it (velocity, fall check, timeline, attachment slots, hitter call).
#include <algorithm>

#include "guest/game_state/game_state.h"
#include "guest/menus/menus.h"
#include "guest/script/script.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

constexpr u32 LINKED_NODE = 0x728000, ATTACHMENT = 0x729000;

class LobjUpdate : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made();
    put_words(LO_CLASS, {0, script_test::SCRIPTABLE_CLASS});
    put_u32(OBJ + LO_MODEL, model());
    put_u32(OBJ + LO_DEFINITION, DEF);
    put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 10);
    put_words(OBJ + LO_VITALITY + VITAL_COUNTER, {0, 5});
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = 3;  // standing still: no sound, no ground effect
  }
  void update(f32 dt) { call(0x177580, OBJ, dt); }
  std::vector<u32> raised() {
    std::vector<u32> v;
    for (const Op& op : ops_of(OBJ, LO_SLOT_RAISE)) v.push_back(op.a[0]);
    return v;
  }
  bool has(u32 id) {
    const std::vector<u32> v = raised();
    return std::find(v.begin(), v.end(), id) != v.end();
  }
};

TEST_F(LobjUpdate, AFrozenObjectOnlyStepsItsModelAndVolumes) {
  put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
  put_u32(OBJ + LO_RUNNER, RUNNER);
  recorders(0x72a000, 0x0ef000, 8);
  put_u32(RUNNER, 0x72a000);
  put_f32(OBJ + LO_HIT_IMMUNITY, 0.5f);
  put_f32(OBJ + LO_FOLLOWER + SREC_VELOCITY, 4.0f);
  update(2.0f);
  EXPECT_EQ(get_f32(OBJ + LO_HIT_IMMUNITY), -1.5f);
  update(2.0f);
  EXPECT_EQ(get_f32(OBJ + LO_HIT_IMMUNITY), -1.5f);  // stops once below 0
  const auto steps = ops_of(MODEL, LO_MODEL_SLOT_STEP);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].a[0], 0u);
  EXPECT_TRUE(ops_of(RUNNER, 20).empty());
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_AMOUNT).empty());
  EXPECT_EQ(get_f32(OBJ + LO_FOLLOWER + SREC_VELOCITY), 4.0f) << "the steering is neither reset nor run";
  EXPECT_EQ(get_f32(OBJ + LO_SLOTS8), 4.0f);  // the hit clock runs
  EXPECT_EQ(get_u8(OBJ + LO_F495) & 0x10, 0x10);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_LATE_STEP).size(), 2u);
}

// The model's table is game data: an operation the update calls that it holds none of (its
// step, its movement mode, its box) is left out, and the rest of the frame runs.
TEST_F(LobjUpdate, AModelTableWithoutTheOperationsLeavesThemOut) {
  for (u32 slot : {LO_MODEL_SLOT_STEP, LO_MODEL_SLOT_MODE, LO_MODEL_SLOT_BUSY, LO_MODEL_SLOT_BOX})
    put_u32(MO_TABLE + slot, 0);
  put_f32(OBJ + LO_HIT_IMMUNITY, 0.5f);
  update(0.25f);
  EXPECT_TRUE(ops_of(MODEL, LO_MODEL_SLOT_STEP).empty());
  EXPECT_EQ(get_f32(OBJ + LO_HIT_IMMUNITY), 0.25f);
  EXPECT_EQ(get_u8(OBJ + LO_F495) & 0x10, 0x10) << "the frame ended as updated";
}

TEST_F(LobjUpdate, ModelStepAndFollowerByDefinitionMode) {
  put_u32(OBJ + LO_RUNNER, RUNNER);
  recorders(0x72a000, 0x0ef000, 8);
  put_u32(RUNNER, 0x72a000);
  put_u32(RUNNER + LORUNNER_STATE, 0x72b000);
  put_words(0x72b000, {0, 1, 36});  // state kind 36, data entry 1
  put_u32(RUNNER + 40, 0x72b100);
  put_u32(0x72b100 + 4, 0x72b200);
  struct Case {
    u32 mode, flag;
    u8 step_byte;
    u32 step_arg;
    f32 velocity;  // a step halves it (damping 0.5), a reset clears it
  };
  // An active steering record of a mode without a step of its own: only the damping runs.
  put_u8(OBJ + LO_FOLLOWER + SREC_ACTIVE, 1);
  put_u32(OBJ + LO_FOLLOWER + SREC_MODE, 7);
  put_u32(OBJ + LO_FOLLOWER + SREC_OWNER, OBJ);
  put_u32(OBJ + LO_FOLLOWER + SREC_MODEL, MODEL);
  put_f32(OBJ + LO_FOLLOWER + SREC_DAMPING, 0.5f);
  for (const Case& k : std::vector<Case>{{1, 1, 0, 1, 2.0f}, {1, 0, 0, 1, 4.0f}, {0, 1, 1, 1, 2.0f}, {0, 0, 0, 0, 0.0f}}) {
    SCOPED_TRACE(k.mode * 10 + k.flag);
    put_u32(DEF + LODEF_MODE, k.mode);
    put_u8(0x72b200 + 28, u8(k.flag));
    put_u8(OBJ + LO_MODEL_STEP, k.step_byte);
    put_f32(OBJ + LO_FOLLOWER + SREC_VELOCITY, 4.0f);
    ops.clear();
    calls.clear();
    update(0.1f);
    EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_STEP).at(0).a[0], k.step_arg);
    EXPECT_EQ(get_f32(OBJ + LO_FOLLOWER + SREC_VELOCITY), k.velocity);
    EXPECT_EQ(ops_of(RUNNER, 20).at(0).f, 0.1f);
  }
}

TEST_F(LobjUpdate, PerSecondAmountResetsItsClock) {
  answers[{OBJ, LO_SLOT_AMOUNT}] = 2;
  put_u32(DEF + LODEF_AMOUNT, 3);
  for (auto [dt, frames, applied] : std::vector<std::tuple<f32, u32, size_t>>{{0.5f, 4, 2}, {1.5f, 3, 3}}) {
    put_f32(OBJ + LO_SECOND_CLOCK, 0.0f);
    ops.clear();
    for (u32 i = 0; i < frames; ++i) update(dt);
    const auto apply = ops_of(OBJ, LO_SLOT_AMOUNT_APPLY);
    ASSERT_EQ(apply.size(), applied) << dt;
    EXPECT_EQ(apply[0].a[1], 5u);
    EXPECT_EQ(get_f32(OBJ + LO_SECOND_CLOCK), 0.0f);
  }
  answers[{OBJ, LO_SLOT_AMOUNT}] = u32(-3);  // nothing left to apply
  ops.clear();
  update(1.0f);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_AMOUNT_APPLY).empty());
}

TEST_F(LobjUpdate, TimedReactionRepeatsThenEnds) {
  put_u8(OBJ + LO_F489, 0x80);
  put_words(OBJ + LO_REACTION_LEFT, {2, f32_bits(0.5f), 7, 0, 0, 0, 9});
  update(0.25f);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_REACTION_HIT).empty());
  update(0.25f);
  ASSERT_EQ(ops_of(OBJ, LO_SLOT_REACTION_HIT).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_REACTION_HIT)[0].a[0], 9u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_REACTION_HIT)[0].a[2], 7u);
  EXPECT_TRUE(has(287));
  EXPECT_EQ(get_f32(OBJ + LO_REACTION_INTERVAL), 0.5f);  // no jitter: the interval stays
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 1u);
  update(0.5f);
  EXPECT_EQ(get_u32(OBJ + LO_REACTION_LEFT), 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F489) & 0x80, 0);  // the last one ended the reaction
  // With jitter 1 the interval is drawn between half and one and a half of itself.
  put_u8(OBJ + LO_F489, 0x80);
  put_words(OBJ + LO_REACTION_LEFT, {5, f32_bits(1.0f), 7, f32_bits(1.0f), 0, 0, 9});
  update(1.0f);
  const f32 next = get_f32(OBJ + LO_REACTION_INTERVAL);
  EXPECT_GE(next, 0.5f);
  EXPECT_LT(next, 1.5f);
}

TEST_F(LobjUpdate, FlagsCountersAndTimersBecomeEvents) {
  put_f32(OBJ + LO_EVENT147, 0.3f);
  put_u32(OBJ + LO_STAGGER, 0x4000 | 0x8000);
  put_f32(OBJ + LO_SPAWN_TIMER, 0.15f);
  put_u8(OBJ + LO_F494, 0x60);
  put_u16(OBJ + LO_EVENT92, 0x800);
  put_u8(OBJ + LO_F493, 0x80);
  put_u8(OBJ + LO_F489, 0x20);
  put_u32(OBJ + LO_MODE_WORD, 2);
  put_u8(OBJ + LO_F490, 0x02);
  put_u8(OBJ + LO_F488, 0x40);  // bit 6 alone: nothing
  put_words(OBJ + LO_VITALITY + VITAL_COUNTER, {5, 5});
  // Two watched parts both on: one event 199.
  put_u8(OBJ + LO_F491, 0x40);
  put_words(OBJ + LO_ATTACHED_PARTS, {0x72c000, 0x72c400});
  put_u8(0x72c000 + LAP_ON, 1);
  put_u8(0x72c400 + LAP_ON, 1);
  put_u32(OBJ + LO_TARGET_LINK, 0x72d000);
  put_u8(0x72d000 + 37, 1);
  put_u32(0x72d000 + LO_TARGET_LINK_OBJECT, OBJ2);
  // A linked LargeObject gets event 179; a plain object does not.
  put_u32(OBJ + LO_LINKED_LIST + 4, LINKED_NODE);
  put_words(LINKED_NODE, {0, LINKED_NODE + 0x20, 0, OBJ2});
  put_words(LINKED_NODE + 0x20, {0, 0, 0, 0x72e000});
  put_u32(OBJ2 + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(OBJ2 + LO_DESCRIPTOR, LO_CLASS);
  put_u32(0x72e000 + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(0x72e000 + LO_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
  update(0.1f);
  EXPECT_EQ(raised(), (std::vector<u32>{147, 149, 273, 158, 159, 92, 186, 188, 196, 198, 199, 91}));
  EXPECT_EQ(ops_of(OBJ2, LO_SLOT_RAISE).at(0).a[0], 179u);
  EXPECT_TRUE(ops_of(0x72e000, LO_SLOT_RAISE).empty());
  // A controlled object with bit 11 of the word is exempt from event 92; timers run down.
  put_words(script_test::DERIVED_CLASS, {0, LO_CLASS});
  put_words(0x36f088, {0, LO_CLASS});
  put_u32(OBJ + LO_DESCRIPTOR, 0x36f088);
  put_u8(OBJ + LO_F488, 0x60);
  ops.clear();
  update(0.1f);
  EXPECT_FALSE(has(92));
  EXPECT_TRUE(has(28) && has(29));
  EXPECT_TRUE(has(273) && has(147));  // raised on every frame while they run
  EXPECT_LT(get_f32(OBJ + LO_SPAWN_TIMER), 0.0f);
  // The pad input record is read: a pending latch that does not hold is cleared.
  put_u32(OBJ + LO_PARAMS + PIR_BINDING_COUNT, 1);
  put_u8(OBJ + LO_PARAMS + PB_FIRED, 1);
  ops.clear();
  update(0.1f);
  EXPECT_FALSE(has(273));
  EXPECT_EQ(get_u8(OBJ + LO_PARAMS + PB_FIRED), 0u);
}

TEST_F(LobjUpdate, TrailEffectsByRate) {
  put_u8(LO_TRAIL_SWITCH, 1);
  put_u32(DEF + LODEF_TRAIL, 4);
  // List 8 of the model's resource must have an entry: no list, -1, no trail.
  put_f32(DEF + LODEF_TRAIL_RATE, 10.0f);
  update(0.2f);
  EXPECT_EQ(get_f32(OBJ + LO_TRAIL_TIMER), 0.0f);
  put_u8(LO_TRAIL_SWITCH, 0);
  update(0.2f);
  EXPECT_EQ(get_f32(OBJ + LO_TRAIL_TIMER), 0.0f);
}

TEST_F(LobjUpdate, MovementSoundFollowsTheModelMode) {
  put_u32(OBJ + LO_SOUND, 0x1234);
  put_vec4(OBJ + LO_VELOCITY, {3, 0, 0, 0});
  answers[{MODEL, LO_MODEL_SLOT_MODE}] = LO_MODE_STANDING;
  update(0.1f);
  EXPECT_EQ(get_u32(OBJ + LO_SOUND), 0x1234u);  // kept as it is
  answers[{MODEL, LO_MODEL_SLOT_MODE}] = LO_MODE_MOVING;
  put_vec4(OBJ + LO_VELOCITY, {1, 0, 0, 0});  // one unit per second is not moving
  update(0.1f);
  EXPECT_EQ(get_u32(OBJ + LO_SOUND), 0u);
  put_u32(OBJ + LO_SOUND, 0x1234);
  answers[{MODEL, LO_MODEL_SLOT_MODE}] = 7;
  update(0.1f);
  EXPECT_EQ(get_u32(OBJ + LO_SOUND), 0u);
  // Moving, no bank: nothing is created.
  answers[{MODEL, LO_MODEL_SLOT_MODE}] = LO_MODE_MOVING;
  put_vec4(OBJ + LO_VELOCITY, {3, 0, 0, 0});
  update(0.1f);
  EXPECT_EQ(get_u32(OBJ + LO_SOUND), 0u);
  // An object whose name found no definition record moves on the zeros its load gave: no
  // sound, no ground effect, its model stepped as in a mode other than 1.
  put_u32(OBJ + LO_DEFINITION, 0);
  ops.clear();
  update(0.1f);
  EXPECT_EQ(get_u32(OBJ + LO_SOUND), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_GROUND_EFFECT), 0u);
  EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_STEP).size(), 1u);
}

TEST_F(LobjUpdate, SlotObjectsAreHandedTheirActions) {
  for (u32 k = 0; k < 2; ++k) {
    const u32 x = OBJ2 + 0x1000 * k;
    put_u32(x + LO_VTABLE, LO_VTABLE_ADDRESS);
    put_u32(x + LO_VITALITY + VITAL_HEALTH, 1);
    put_f32(x + LO_VITALITY + VITAL_LEVEL, 0.5f);
  }
  for (u32 key = 0; key < 2; ++key) put_words(REGISTRY_SLOTS + RSLOTREC_BYTES * key, {key, OBJ2 + 0x1000 * key});
  ASSERT_EQ(registry_object_by_key(ctx, 1), OBJ2 + 0x1000);
  EXPECT_EQ(call<u32>(0x17ae30, 0u), 1u);
  put_f32(OBJ2 + 0x1000 + LO_VITALITY + VITAL_LEVEL, 0.4f);
  EXPECT_EQ(call<u32>(0x17ae30, 0u), 0u);
  put_f32(OBJ2 + 0x1000 + LO_VITALITY + VITAL_LEVEL, 0.5f);
  answers[{OBJ, LO_SLOT_CONDITION}] = 1;
  update(0.1f);
  EXPECT_EQ(ops_of(OBJ2, LO_SLOT_HELD_ACTION).size(), 1u);
  EXPECT_EQ(ops_of(OBJ2 + 0x1000, LO_SLOT_HELD_ACTION).size(), 1u);
  put_u32(OBJ2 + LO_VITALITY + VITAL_HEALTH, 0);  // a dead slot object: not full
  EXPECT_EQ(call<u32>(0x17ae30, 0u), 0u);
}

// ---- contact probe and attachments ----

TEST_F(LobjUpdate, ContactProbeWithoutDataDoesNothing) {
  put_u8(OBJ + LO_F488, 0x04);
  update(0.1f);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_RECEIVE).empty());
}

TEST_F(LobjUpdate, AttachmentTimerReleasesWhenItRunsOut) {
  put_u32(OBJ + LO_ATTACHMENTS + 4, ATTACHMENT);
  put_u32(OBJ + LO_EFFECT_A, 0);
  put_u32(ATTACHMENT + ST14_LEVEL, 9);
  call(0x178420, OBJ, 0.5f);  // idle at exactly 0
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_LEVEL), 9u);
  EXPECT_TRUE(ops_of(OBJ, LO_SLOT_CONDITION).empty());
  put_f32(OBJ + LO_ATTACH_TIMER, 1.0f);
  // The menu's state record names a game-state flag; while that flag is up the timer holds.
  put_u32(LO_MENU_STATE + BSEQ_FLAGS, 0x40);
  put_u32(GST_FLAGS, 0x41);
  call(0x178420, OBJ, 0.5f);
  EXPECT_EQ(get_f32(OBJ + LO_ATTACH_TIMER), 1.0f);  // the menu holds it
  put_u32(GST_FLAGS, 0x01);  // another flag does not hold it
  call(0x178420, OBJ, 0.5f);
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_LEVEL), 9u);
  call(0x178420, OBJ, 0.75f);
  EXPECT_EQ(get_f32(OBJ + LO_ATTACH_TIMER), -0.25f);
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_LEVEL), 0u) << "released";
  EXPECT_EQ(get_u32(OBJ + LO_ATTACHMENTS + 4), ATTACHMENT);  // the slot keeps it
  put_u32(ATTACHMENT + ST14_LEVEL, 9);
  call(0x178420, OBJ, 0.1f);  // below 0: released again
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_LEVEL), 0u);
}

// ---- velocity, fall check, attachment slots ----

TEST_F(LobjUpdate, VelocityFromTheModelTranslation) {
  put_vec4(OBJ + LO_POSITION, {2, 0, 0, 1});
  put_vec4(MODEL + LO_MODEL_TRANSLATION, {0, 0, 0, 1});
  call(0x178840, OBJ, 0.5f);  // never updated: nothing
  EXPECT_EQ(get_vec4(OBJ + LO_VELOCITY), (Vec4{0, 0, 0, 0}));
  put_u8(OBJ + LO_F495, 0x10);
  put_u8(DEF + LODEF_NO_DISTANCE_FACTOR, 1);
  call(0x178840, OBJ, 0.5f);
  EXPECT_EQ(get_vec4(OBJ + LO_VELOCITY), (Vec4{4, 0, 0, 0}));
  EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_SETTLE).size(), 1u);
  call(0x178840, OBJ, 0.0f);  // no step: the plain difference
  EXPECT_EQ(get_vec4(OBJ + LO_VELOCITY), (Vec4{2, 0, 0, 0}));
}

TEST_F(LobjUpdate, AttachmentSlotsAndEventVectors) {
  EXPECT_EQ(call<s32>(0x178be0, OBJ, 0u), -1);  // null, although slots are empty
  put_u32(ATTACHMENT + LO_VTABLE, LO_VTABLE_ADDRESS);
  put_u32(OBJ + LO_WORLD_ITEM, 12);
  call(0x1790b0, OBJ, 3u, ATTACHMENT, 33u);
  EXPECT_EQ(call<s32>(0x178be0, OBJ, ATTACHMENT), 3);
  EXPECT_EQ(ops_of(ATTACHMENT, LO_SLOT_ATTACH_DISABLE).size(), 1u);  // the owner is not enabled
  EXPECT_EQ(ops_of(ATTACHMENT, LO_SLOT_ATTACH_ITEM).at(0).a[0], 12u);
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_OWNER), OBJ);
  EXPECT_EQ(get_u32(ATTACHMENT + ST14_ATTACH), 33u);
  call(0x1790b0, OBJ, 3u, 0u, 0u);
  EXPECT_EQ(call<s32>(0x178be0, OBJ, ATTACHMENT), -1);
  put_vec4(OUT, {1, 2, 3, 4});
  put_u8(OBJ + LO_F494, 0x01);
  call(0x178ae0, OBJ, OUT);
  call(0x178b10, OBJ, OUT);
  EXPECT_EQ(get_u8(OBJ + LO_F494), 0x61);
  EXPECT_EQ(get_vec4(OBJ + LO_EVENT158_VECTOR), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(OBJ + LO_EVENT159_VECTOR), (Vec4{1, 2, 3, 4}));
}

TEST_F(LobjUpdate, TimelineFiresOnlyForKinds21And22) {
  put_u32(OBJ + LO_COMPONENT, COMPONENT);
  put_u32(COMPONENT + LOC_STATE, 0x72b000);
  put_u32(COMPONENT + LOC_ENTRIES, 0x72b100);
  put_u32(0x72b100, ENTRY);
  put_words(ENTRY, {0, f32_bits(3.0f), f32_bits(1.0f)});
  // The timeline: a path whose enabled triggers lie at times 2 (inside the entry's window
  // [1, 3)) and 3 (outside it).
  constexpr u32 PATH = 0x7c0000, TRIG_IN = 0x7c2000, TRIG_OUT = 0x7c2400, TRIG_VT = 0x7c3000;
  recorders(TRIG_VT, 0x0f0000, 24);
  for (auto [trigger, time] : {std::pair{TRIG_IN, 2.0f}, {TRIG_OUT, 3.0f}}) {
    put_u32(trigger + GOBJ_VTABLE, TRIG_VT);
    put_f32(trigger + ST39_TRIGGER_TIME, time);
    answers[{trigger, ST39_TRIGGER_SLOT_ENABLED}] = 1;
  }
  put_u32(PATH + ST39_TRIGGERS, TRIG_IN);
  put_u32(TRIG_IN + ST39_TRIGGER_NEXT, TRIG_OUT);
  answers[{OBJ, LO_SLOT_TIMELINE}] = PATH;
  answers[{OBJ, LO_SLOT_COMPONENT_DRIVEN}] = 1;
  for (auto [kind, fired] : std::vector<std::pair<u32, size_t>>{{20, 0}, {23, 0}, {21, 1}, {22, 2}}) {
    put_words(0x72b000, {0, 0, kind});
    call(0x178310, OBJ);
    EXPECT_EQ(ops_of(TRIG_IN, ST39_TRIGGER_SLOT_FIRE).size(), fired) << kind;
    EXPECT_TRUE(ops_of(TRIG_OUT, ST39_TRIGGER_SLOT_FIRE).empty()) << kind;
  }
  // fired with the object as the value, and the path
  EXPECT_EQ(ops_of(TRIG_IN, ST39_TRIGGER_SLOT_FIRE)[0].a[0], OBJ);
  EXPECT_EQ(ops_of(TRIG_IN, ST39_TRIGGER_SLOT_FIRE)[0].a[1], PATH);
}

// The contact message: the sender, its side, the contact data's amount and flags, and the flag of
// a sender behind the receiver (against its facing (sin yaw, -cos yaw)).
TEST_F(LobjUpdate, ContactMessageTellsWhetherTheSenderIsBehind) {
  constexpr u32 DATA = 0x72c000, MSG = 0x72c100;
  put_words(DATA + CONTACT_DATA_FLAGS, {0x11, 25});
  put_u32(DEF + LODEF_SIDE, 2);
  put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
  struct Case {
    Vec4 receiver;
    f32 yaw;
    u32 flags;
  };
  for (const Case& k : std::vector<Case>{
           {{0, 5, 0, 1}, 0.0f, 0x11},            // facing -y, towards the sender
           {{0, -5, 0, 1}, 0.0f, 0x411},          // facing -y, away from the sender
           {{5, 0, 0, 1}, 0.0f, 0x11},            // side by side: not behind
           {{-5, 0, 0, 1}, 1.5707964f, 0x11},     // facing +x, towards the sender
           {{5, 0, 0, 1}, 1.5707964f, 0x411}}) {  // facing +x, the sender at its back
    SCOPED_TRACE(k.receiver[0] * 10 + k.receiver[1]);
    put_vec4(OBJ2 + LO_POSITION, k.receiver);
    put_f32(OBJ2 + LO_ROTATION + 8, k.yaw);
    put_u32(MSG + 8, 0xdead);
    lobj_contact_message(MSG, OBJ, DATA, OBJ2);
    EXPECT_EQ(get_u32(MSG), LO_CONTACT_MESSAGE_TABLE);
    EXPECT_EQ(get_u16(MSG + 4), CMSG_CODE);
    EXPECT_EQ(get_u16(MSG + 6), CMSG_BYTES);
    EXPECT_EQ(get_u32(MSG + 8), 0u);
    EXPECT_EQ(get_u32(MSG + CMSG_SENDER), OBJ);
    EXPECT_EQ(get_u32(MSG + CMSG_SIDE), 2u);
    EXPECT_EQ(get_u32(MSG + CMSG_AMOUNT), 25u);
    EXPECT_EQ(get_u32(MSG + CMSG_DATA), DATA);
    EXPECT_EQ(get_u32(MSG + CMSG_FLAGS), k.flags);
  }
}

TEST_F(LobjUpdate, FallOutOnlyStrictlyBelowTheWorld) {
  put_u8(OBJ + LO_F495, 0x10);
  put_u32(OBJ + LO_WORLD_ITEM, 0);
  put_u32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);  // item 0 is in the world
  struct Case {
    f32 z;
    s32 health;
    u32 owner;
    size_t falls;
  };
  for (const Case& k : std::vector<Case>{{-1000.0f, 5, 0, 0}, {-1000.5f, 5, 0, 1}, {-2000.0f, 0, 0, 0}, {-2000.0f, 5, 1, 0}}) {
    SCOPED_TRACE(k.z);
    ops.clear();
    put_f32(OBJ + LO_POSITION + 8, k.z);
    put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, u32(k.health));
    put_u32(OBJ + LO_OWNER, k.owner);
    put_u16(OBJ + LO_EVENT92, 7);
    call(0x178540, OBJ, 0.1f);
    EXPECT_EQ(ops_of(OBJ, LO_SLOT_FALL_OUT).size(), k.falls);
    EXPECT_EQ(get_u16(OBJ + LO_EVENT92), 0);
  }
}

}  // namespace
}  // namespace lobj_test
