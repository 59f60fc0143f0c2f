/*
 * Exercises a fixed pool of 32 pick-up objects from spawn to release. A drop kind selects a rule,
 * the rule gives a type, and the type's definition record supplies healing, lifetime, touch and
 * attraction values. Updates then let an object expire, drift towards a collector or be collected,
 * and a notified object hears of it by message. The fixture plants all tables, strings and pools
 * in guest memory before the pool starts; tests then edit the records or the clock and read back
 * lists, recorded slot calls, cues and messages.
 */
#include "guest/large_object/large_object.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_1/types_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/low_memory.h"

namespace types1_test {
namespace tagged_pool_test {

constexpr u32 DEFS_IMAGE = 0x7d4000, DEFS = 0x7d4100, SPAWNER = 0x7a0000, NOTIFIED = 0x7a1000;
constexpr u32 COLLECTOR = 0x7a2000, COLLECTOR_DEF = 0x7a3000, TASK_NODES = 0x7a6000;
// Which behaviour each drop kind selects.
constexpr u32 CASES[11] = {TPOOL_CASE_CHANCE, TPOOL_CASE_FIXED0, TPOOL_CASE_HEALTH,
                           TPOOL_CASE_HEALTH, TPOOL_CASE_FIXED1, TPOOL_CASE_FIXED2,
                           TPOOL_CASE_FIXED3, TPOOL_CASE_FIXED4, TPOOL_CASE_FIXED5,
                           TPOOL_CASE_FIXED6, TPOOL_CASE_NONE};

// Holds the guest state the tests share: six definition records, a spawner, an object that records
// the messages it receives, and a task pool of two nodes. Since the records are written afresh in
// SetUp, a test may change def(n) freely.
class TaggedPool : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    handle_registry_startup(ctx);
    put_string(TPOOL_NAME_FORMAT, "pick%d");
    put_string(TPO_FMT_NO_DEF, "no pick-up type\n");
    // The table is indexed by the drop kind itself, so kinds 0 to 10 have an entry and 11 or -1
    // fall outside it.
    for (u32 k = 0; k < 11; ++k) put_u32(TPOOL_DECIDE_CASES + 4 * k, CASES[k]);
    // types 1 to 6: heal 25 (and a spawn effect on type 3); type 0 has no record
    put_u32(DEFS_IMAGE + TIMAGE_ROW_COUNT, 6);
    table_register(ctx, TPO_DEF_CATEGORY, 172, DEFS_IMAGE, DEFS);
    for (u32 i = 0; i < 6; ++i) {
      put_u32(def(i + 1), i + 1);
      put_u32(def(i + 1) + TPD_HEAL, 25);
      // A lifetime of -1 never runs out and a cue of -1 requests nothing, so a test sees expiry or
      // cues only after setting them itself.
      put_f32(def(i + 1) + TPD_LIFETIME, -1.0f);
      put_u32(def(i + 1) + TPD_CUE, u32(-1));
    }
    put_u32(def(3) + TPD_SPAWN_EFFECT, 5);
    put_u32(SPAWNER + GOBJ_DESCRIPTOR, natives_test::PLAIN);
    put_mat4(SPAWNER + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_vec4(SPAWNER + GOBJ_POSITION, {10.0f, 20.0f, 30.0f, 1.0f});
    put_u32(NOTIFIED + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
    cue_test::plant_cue_requests();
    // Fade tasks come from this pool; the first one taken is the node at TASK_NODES itself, which
    // the expiry test relies on.
    put_u32(TASK_POOL_BASE, TASK_NODES);
    put_u32(TASK_POOL_STRIDE, 64);
    put_u32(TASK_POOL_COUNT, 2);
    // Comes after the name format is planted, because start-up builds the names pick0 to pick31
    // from it.
    tagpool_startup(ctx);
    // messages are records on the sender's stack: their name text is kept at the call
    on_call(natives_test::FN_OPS + OBJ_SLOT_RECEIVE, [this](GuestContext& c) {
      // Keeps the receiver and the address of the name text, not the text, so messages are later
      // compared with the TPO_MSG_ addresses.
      names.push_back({reg_u32(c, R_A0), get_u32(reg_u32(c, R_A1) + 12)});
    });
  }
  std::vector<std::pair<u32, u32>> names;
  // Types count from 1 while records count from 0: def(3) is DEFS + 344. Type 0 has no record, so
  // it must not be passed here.
  static u32 def(u32 type) { return DEFS + 172 * (type - 1); }
  // For the fixed kinds from 4 on, the type is the kind less 3, so the default kind 6 gives type
  // 3, the one with a spawn effect.
  u32 spawn(s32 kind = 6) { return tagpool_spawn(ctx, SPAWNER, kind); }
  // The collector X: a LargeObject in registry slot 0 with health and a definition record.
  void collector(s32 health, s32 max, f32 x = 10.0f) {
    put_u32(COLLECTOR + GOBJ_DESCRIPTOR, natives_test::LARGE);
    put_u32(COLLECTOR + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
    put_vec4(COLLECTOR + GOBJ_POSITION, {x, 20.0f, 30.0f, 1.0f});
    put_u32(COLLECTOR + LARGE_DEF, COLLECTOR_DEF);
    put_u32(COLLECTOR + LARGE_HEALTH, u32(health));
    put_u32(COLLECTOR + LARGE_HEALTH_MAX, u32(max));
    put_words(REGISTRY_SLOTS, {0, COLLECTOR, 0, 0, 5, 0, 0, 0});
    // Until this count is set no collector is found. Calling the helper again rewrites the same
    // slot, so there is still one collector, with new health.
    put_u32(REGISTRY_COUNT, 1);
  }
  std::vector<u32> messages_to(u32 object) {
    std::vector<u32> out;
    for (auto [to, text] : names)
      if (to == object) out.push_back(text);
    return out;
  }
};

TEST_F(TaggedPool, StartUpMakesThirtyTwoFreeObjects) {
  EXPECT_EQ(get_u32(TPOOL_FREE + PLIST_COUNT), TPOOL_SIZE);
  EXPECT_EQ(get_u32(TPOOL_ACTIVE + PLIST_COUNT), 0u);
  // The free list keeps creation order, so its head is the first object made and its tail the
  // last.
  const u32 first = get_u32(get_u32(TPOOL_FREE + PLIST_HEAD) + TPOOL_NODE_OBJECT);
  const u32 last = get_u32(get_u32(TPOOL_FREE + PLIST_TAIL) + TPOOL_NODE_OBJECT);
  EXPECT_EQ(get_string(get_u32(first + GOBJ_NAME)), "pick0");
  EXPECT_EQ(get_string(get_u32(last + GOBJ_NAME)), "pick31");
  EXPECT_EQ(get_u32(first + GOBJ_VTABLE), TPO_VTABLE);
  EXPECT_EQ(get_u32(first + GOBJ_DESCRIPTOR), TPO_CLASS);
  EXPECT_EQ(get_f32(first + TPO_ITEM + 160), 1.0f);  // the draw item's defaults
}

TEST_F(TaggedPool, DropRulesByKind) {
  struct Row {
    s32 kind;
    u32 result;
    s32 type;
  } rows[] = {{1, 1, 0}, {4, 1, 1}, {5, 1, 2}, {9, 1, 6}, {10, 0, -7}, {11, 0, -7}, {-1, 0, -7},
              {2, 1, 2}, {3, 1, 2}};
  for (const Row& r : rows) {
    // Both outputs start at -7 so that a rule which decides nothing can be seen to leave them
    // untouched, as for kinds 10, 11 and -1.
    put_u32(0x7e0000, u32(-7));
    put_u32(0x7e0004, u32(-7));
    EXPECT_EQ(tagpool_spawn_decide(ctx, r.kind, SPAWNER, 0x7e0000, 0x7e0004), r.result) << r.kind;
    EXPECT_EQ(s32(get_u32(0x7e0000)), r.type) << r.kind;
    EXPECT_EQ(s32(get_u32(0x7e0004)), r.type) << r.kind;
  }
  EXPECT_TRUE(cue_test::requested_cues().empty());  // no registered object: no cue
  // with a collector: below 90 % of its maximum gives type 1, else 2; each kind its cue
  collector(89, 100);
  EXPECT_EQ(tagpool_spawn_decide(ctx, 2, SPAWNER, 0x7e0000, 0x7e0004), 1u);
  EXPECT_EQ(get_u32(0x7e0000), 1u);
  // 90 of 100 is exactly 90 % and no longer counts as below it, so the type changes from 1 to 2
  // between 89 and 90.
  collector(90, 100);
  EXPECT_EQ(tagpool_spawn_decide(ctx, 3, SPAWNER, 0x7e0000, 0x7e0004), 1u);
  EXPECT_EQ(get_u32(0x7e0000), 2u);
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{38, 39}));
}

// A rule whose case word is 0 (a table the level does not hold) decides nothing and spawns
// nothing, one line: it was called through address 0.
TEST_F(TaggedPool, ARuleOfACaseWordOf0SpawnsNothing) {
  for (s32 kind : {0, 1, 6}) {
    SCOPED_TRACE(kind);
    put_u32(TPOOL_DECIDE_CASES + 4 * u32(kind), 0);
    put_u32(0x7e0000, u32(-7));
    // Resetting the diagnostic limits lets the line appear again for each kind; otherwise a later
    // pass could capture nothing.
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    // Both start at 2, which neither call returns here, so the zeros checked below must come from
    // the calls.
    u32 decided = 2, spawned = 2;
    EXPECT_TRUE(test::low_memory_kept([&] {
      decided = tagpool_spawn_decide(ctx, kind, SPAWNER, 0x7e0000, 0x7e0004);
      spawned = spawn(kind);
    }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("has a case word of 0: nothing spawned"), std::string::npos) << err;
    EXPECT_EQ(decided, 0u);
    EXPECT_EQ(spawned, 0u);
    EXPECT_EQ(s32(get_u32(0x7e0000)), -7);
    EXPECT_EQ(get_u32(TPOOL_ACTIVE + PLIST_COUNT), 0u);
  }
}

TEST_F(TaggedPool, SpawnSetsUpFromTheSpawnerAndType) {
  const u32 o = spawn(6);  // type 3, with a spawn effect
  ASSERT_NE(o, 0u);
  // A spawned object is linked in at the head of the global object list.
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), o);
  EXPECT_EQ(get_f32(o + GOBJ_POSITION + 4), 20.0f);
  EXPECT_EQ(get_u32(o + TPO_DEF), def(3));
  EXPECT_EQ(get_u8(o + TPO_HAS_RESOURCE), 0u);
  EXPECT_EQ(get_u32(o + TPO_SPAWNER_WORD), 0u);  // the spawner is no LargeObject
  EXPECT_EQ(op_count(o, TPO_SLOT_SPAWNER_WORD), 0u);
  const test::Vec4 white = {1.0f, 1.0f, 1.0f, 0.0f};
  EXPECT_EQ(get_vec4(o + TPO_COLOUR), white);  // no ground below
  const s32 effect = s32(get_u32(o + TPO_EFFECT));
  ASSERT_NE(effect, 0);
  EXPECT_EQ(get_f32(handle_get_object(ctx, effect) + GOBJ_POSITION), 10.0f);

  // a LargeObject spawner hands on its word +212; a type without a record logs
  put_u32(SPAWNER + GOBJ_DESCRIPTOR, natives_test::LARGE);
  put_u32(SPAWNER + LARGE_WORD212, 0x3c);
  const size_t lines = log_lines().size();
  // A missing record does not prevent the spawn: the object is returned with a definition of 0,
  // one log line and no effect.
  const u32 p = spawn(1);  // type 0
  EXPECT_EQ(get_u32(p + TPO_DEF), 0u);
  EXPECT_EQ(log_lines().size(), lines + 1);
  EXPECT_EQ(get_u32(p + TPO_SPAWNER_WORD), 0x3cu);
  EXPECT_EQ(ops_at(TPO_SLOT_SPAWNER_WORD).back().a[0], 0x3cu);
  EXPECT_EQ(get_u32(p + TPO_EFFECT), 0u);
}

TEST_F(TaggedPool, ThirtyThirdSpawnRecyclesTheOldest) {
  std::vector<u32> objects;
  for (u32 i = 0; i < TPOOL_SIZE; ++i) {
    // The rising clock stamps the objects 1 to 32, which makes their ages distinct and the oldest
    // one certain.
    put_f32(TPOOL_CLOCK, 1.0f + f32(i));
    objects.push_back(spawn(6));
  }
  const u32 oldest = objects[0];
  tagpool_obj_set_notify(ctx, oldest, NOTIFIED);
  const s32 effect = s32(get_u32(oldest + TPO_EFFECT));
  // The clock stands at 32 here, so objects[1] moves from stamp 2 to stamp 32 and is no longer
  // next in line.
  tagpool_obj_set_lifetime(ctx, objects[1], 2.0f);  // counts as stamped now
  put_f32(TPOOL_CLOCK, 50.0f);
  EXPECT_EQ(spawn(6), oldest);
  // Recycling runs the normal release first: the notified object is told and the old effect's
  // handle is gone before the object is used again.
  EXPECT_EQ(messages_to(NOTIFIED), std::vector<u32>{TPO_MSG_RELEASE});
  EXPECT_EQ(handle_find(ctx, effect), 0u);
  EXPECT_EQ(get_u32(TPOOL_ACTIVE + PLIST_COUNT), TPOOL_SIZE);
  // objects[0] is now stamped 50 and objects[1] 32, which leaves objects[2], stamped 3, as the
  // oldest.
  EXPECT_EQ(spawn(6), objects[2]);  // not objects[1]
}

TEST_F(TaggedPool, NearestUntaggedHealingObject) {
  put_vec4(SPAWNER + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  // The first four are type 1 and heal; the last is type 0, without a record, so it is passed over
  // although it lies exactly at the seeker.
  const u32 a = spawn(4), b = spawn(4), far = spawn(4), high = spawn(4), none = spawn(1);
  put_vec4(a + GOBJ_POSITION, {3.0f, 4.0f, 0.5f, 1.0f});
  put_vec4(b + GOBJ_POSITION, {-4.0f, 3.0f, -0.5f, 1.0f});  // the same distance
  put_vec4(far + GOBJ_POSITION, {30.0f, 0.0f, 0.0f, 1.0f});
  put_vec4(high + GOBJ_POSITION, {0.1f, 0.0f, 5.0f, 1.0f});
  put_vec4(none + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  constexpr u32 SEEKER = 0x7a5000;
  put_vec4(SEEKER + GOBJ_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
  // The last argument limits the height difference: high is nearly overhead but 5 up, beyond 2. a
  // and b are both 5 away on the ground, and the tie goes to a.
  EXPECT_EQ(tagpool_find_nearest(ctx, SEEKER, 0, 2.0f), a);
  tagpool_obj_add_tag(ctx, a, SEEKER);
  EXPECT_EQ(tagpool_find_nearest(ctx, SEEKER, 0, 2.0f), b);
  // Four foreign tags fill b, so the seeker's own tag finds no room and b goes on being offered to
  // it.
  for (u32 t = 1; t <= 4; ++t) tagpool_obj_add_tag(ctx, b, 0x7a7000 + t);
  tagpool_obj_add_tag(ctx, b, SEEKER);  // a fifth tag is not kept
  EXPECT_EQ(tagpool_obj_has_tag(ctx, b, SEEKER), 0u);
  EXPECT_EQ(tagpool_find_nearest(ctx, SEEKER, 0, 2.0f), b);
  // With a limit of 0.25 the height of b, 0.5 below the seeker, rules it out, and far is chosen at
  // a distance of 30.
  EXPECT_EQ(tagpool_find_nearest(ctx, SEEKER, 0, 0.25f), far);
}

TEST_F(TaggedPool, ExpiryNotifiesAndFadesOnce) {
  const u32 o = spawn(6);
  tagpool_obj_set_notify(ctx, o, NOTIFIED);
  // A lifetime of 0 has run out by the first update. The second update must add neither another
  // message nor another fade.
  put_f32(def(3) + TPD_LIFETIME, 0.0f);
  put_f32(def(3) + TPD_FADE, 0.75f);
  tagpool_obj_update(ctx, o, 0.1f);
  tagpool_obj_update(ctx, o, 0.1f);
  EXPECT_EQ(messages_to(NOTIFIED), std::vector<u32>{TPO_MSG_EXPIRY});
  const u32 task = get_u32(o + TPO_FADE_TASK);
  ASSERT_EQ(task, TASK_NODES);
  EXPECT_EQ(get_u16(task), 2u);
  EXPECT_EQ(get_u32(task + 16), TPO_FADE_TASK_TABLE);
  EXPECT_EQ(get_f32(task + 24), 0.75f);
  EXPECT_EQ(get_f32(task + 32), 1.0f);
  EXPECT_EQ(get_u32(task + 12), o);
  // Expiry asks the spawn effect to stop but does not destroy it, so its handle still resolves.
  EXPECT_EQ(get_u8(handle_get_object(ctx, s32(get_u32(o + TPO_EFFECT))) + EOBJ_GROUP + FI_STOP),
            1u);
  // the override replaces the record's lifetime
  const u32 p = spawn(4);
  // The record alone would make this object expire as above; the override of -1 is what keeps the
  // fade task at 0.
  put_f32(def(1) + TPD_LIFETIME, 0.0f);
  tagpool_obj_set_lifetime(ctx, p, -1.0f);
  tagpool_obj_update(ctx, p, 0.1f);
  EXPECT_EQ(get_u32(p + TPO_FADE_TASK), 0u);
}

TEST_F(TaggedPool, HealAppliesAPercentageOfTheMaximum) {
  const u32 o = spawn(4);
  collector(100, 150);
  // With a last argument of 1 the call only answers whether the object would apply; with 0 it also
  // carries out the effect.
  EXPECT_EQ(tagpool_obj_apply(ctx, o, COLLECTOR, 1), 1u);
  EXPECT_TRUE(ops_at(LARGE_SLOT_HEAL).empty());
  EXPECT_EQ(tagpool_obj_apply(ctx, o, COLLECTOR, 0), 1u);
  ASSERT_EQ(ops_at(LARGE_SLOT_HEAL).size(), 1u);
  EXPECT_EQ(ops_at(LARGE_SLOT_HEAL)[0].a[0], o);
  // 25 % of the maximum of 150 is 37.5, cut to 37. The current health of 100 plays no part in the
  // amount.
  EXPECT_EQ(ops_at(LARGE_SLOT_HEAL)[0].a[1], 37u);
  collector(150, 150);  // at full health healing does not apply
  EXPECT_EQ(tagpool_obj_apply(ctx, o, COLLECTOR, 1), 0u);
  // the amount is raised up to its maximum, and the cue requested
  put_u32(def(1) + TPD_AMOUNT, 10);
  put_u32(def(1) + TPD_CUE, 12);
  put_u32(COLLECTOR + LARGE_AMOUNT, 95);
  put_u32(COLLECTOR + LARGE_AMOUNT_MAX, 100);
  EXPECT_EQ(tagpool_obj_apply(ctx, o, COLLECTOR, 0), 1u);
  EXPECT_EQ(get_u32(COLLECTOR + LARGE_AMOUNT), 100u);
  EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{12});
}

TEST_F(TaggedPool, TouchCollectsAndTheNextUpdateReleases) {
  const u32 o = spawn(4);
  tagpool_obj_set_notify(ctx, o, NOTIFIED);
  put_f32(def(1) + TPD_TOUCH, 1.0f);
  // Half a unit from the object, inside the touch distance of 1.
  collector(10, 100, 10.5f);
  tagpool_obj_update(ctx, o, 0.1f);
  // The object's own update only marks it for release and starts the fade; it leaves the active
  // list in the pool's update below, which sends the second message.
  EXPECT_EQ(get_u8(o + TPO_RELEASE), 1u);
  EXPECT_EQ(ops_at(LARGE_SLOT_HEAL).size(), 1u);
  EXPECT_EQ(messages_to(NOTIFIED), std::vector<u32>{TPO_MSG_COLLECT});
  EXPECT_NE(get_u32(o + TPO_FADE_TASK), 0u);
  tagpool_update(ctx, 0.1f);
  EXPECT_EQ(messages_to(NOTIFIED), (std::vector<u32>{TPO_MSG_COLLECT, TPO_MSG_RELEASE}));
  EXPECT_EQ(get_u32(TPOOL_ACTIVE + PLIST_COUNT), 0u);
}

// The collect sound of an event that is not positional plays at the request's neutral levels,
// not at what its frame held.
class TaggedPoolSound : public sound_test::SoundFixture<TaggedPool> {};

TEST_F(TaggedPoolSound, ACollectSoundThatIsNotPositionalPlaysAtNeutralLevels) {
  ready_bank(3, {{.id = 9, .kind = sound_test::K_PLAIN}});
  const u32 o = spawn(4);
  put_f32(def(1) + TPD_TOUCH, 1.0f);
  // Bank and event must name the pair readied above, or the collection would have no sound to
  // play.
  put_words(def(1) + TPD_BANK, {3});
  put_words(def(1) + TPD_EVENT, {9});
  collector(10, 100, 10.5f);
  // Leaves stray values where the sound request will be built, so a level that is not set
  // explicitly would show up in the check.
  dirty_stack();
  tagpool_obj_update(ctx, o, 0.1f);
  // Without a collection there would be no sound, and the levels below would say nothing about
  // one.
  ASSERT_EQ(get_u8(o + TPO_RELEASE), 1u);
  expect_neutral_levels();
}

TEST_F(TaggedPool, AttractionAcceleratesAndRespectsTheHealthLimit) {
  const u32 o = spawn(4);
  put_f32(def(1) + TPD_TOUCH, -10.0f);  // never touches
  put_f32(def(1) + TPD_ATTRACT, 8.0f);
  put_u32(def(1) + TPD_HEALTH_LIMIT, 100);
  // 5 units away, inside the attraction range of 8, and at 10 % health, under the limit of 100.
  collector(10, 100, 15.0f);
  tagpool_obj_update(ctx, o, 0.25f);
  EXPECT_EQ(get_f32(o + GOBJ_POSITION), 10.0f);  // speed 0 on the first frame
  // Each frame moves by the old speed and then adds 20 a second: 0.25 s gives 5, so the next frame
  // moves 5 * 0.25 = 1.25.
  EXPECT_EQ(get_f32(o + TPO_SPEED), 5.0f);
  tagpool_obj_update(ctx, o, 0.25f);
  EXPECT_EQ(get_f32(o + GOBJ_POSITION), 10.0f + 1.25f);
  for (int i = 0; i < 3; ++i) tagpool_obj_update(ctx, o, 0.25f);
  // Speeds run 5, 10, 15, 20 over four updates, and the fifth stays at 20, the ceiling.
  EXPECT_EQ(get_f32(o + TPO_SPEED), 20.0f);
  // a limit of 30 % stops attraction towards a collector at 31 %
  put_u32(def(1) + TPD_HEALTH_LIMIT, 30);
  // The object has moved meanwhile, so the collector is placed 6 units from it, again within
  // range; only health can then decide.
  put_vec4(COLLECTOR + GOBJ_POSITION, {get_f32(o + GOBJ_POSITION) + 6.0f, 20.0f, 30.0f, 1.0f});
  put_u32(COLLECTOR + LARGE_HEALTH, 31);
  tagpool_obj_update(ctx, o, 0.25f);
  EXPECT_EQ(get_f32(o + TPO_SPEED), 0.0f);
  put_u32(COLLECTOR + LARGE_HEALTH, 30);
  tagpool_obj_update(ctx, o, 0.25f);
  // The limit itself still attracts, and the speed builds up from 0 again instead of resuming at
  // 20.
  EXPECT_EQ(get_f32(o + TPO_SPEED), 5.0f);
}

TEST_F(TaggedPool, MessagesAndClaims) {
  const u32 o = spawn(4);
  constexpr u32 MSG = 0x7e0200, MSG_TABLE = 0x7e0300, NAME = 0x7e0400;
  put_string(TPO_MSG_GO, "PickUp_Go");
  // The same text at a second address: the match has to come from comparing characters, not
  // pointers.
  put_string(NAME, "PickUp_Go");
  put_u32(MSG, MSG_TABLE);
  // The name is obtained by calling through the message's class table, here a hook that returns
  // NAME.
  put_u32(MSG_TABLE + TPO_MSG_SLOT_NAME, 0x0e9000);
  on_call(0x0e9000, [](GuestContext& c) { reg_set_u32(c, R_V0, NAME); });
  put_u16(MSG + OBJMSG_KIND, 4);
  EXPECT_EQ(tagpool_obj_on_message(ctx, o, MSG), 1u);
  // The name already matches, but kind 4 does not release; the same message as kind 5 does. Both
  // are answered with 1.
  EXPECT_EQ(get_u8(o + TPO_RELEASE), 0u);
  put_u16(MSG + OBJMSG_KIND, 5);
  EXPECT_EQ(tagpool_obj_on_message(ctx, o, MSG), 1u);
  EXPECT_EQ(get_u8(o + TPO_RELEASE), 1u);

  collector(10, 100);
  put_u32(COLLECTOR + LO_WORD2336, o + 4);  // another object's claim stays
  tagpool_obj_drop_claims(ctx, o);
  EXPECT_EQ(get_u32(COLLECTOR + LO_WORD2336), o + 4);
  // Only a claim that equals the object's own address is cleared.
  put_u32(COLLECTOR + LO_WORD2336, o);
  tagpool_obj_drop_claims(ctx, o);
  EXPECT_EQ(get_u32(COLLECTOR + LO_WORD2336), 0u);
}

// A named message with no class table has no name, whatever text low memory holds: it releases
// nothing.
TEST_F(TaggedPool, ANamedMessageWithNoClassTableReleasesNothing) {
  const u32 o = spawn(4);
  constexpr u32 MSG = 0x7e0200;
  put_string(TPO_MSG_GO, "go");
  // Text equal to the release name is put at address 0, so a missing name read as a pointer of 0
  // would match and release the object.
  put_string(0, "go");
  put_u32(MSG, MSG_NO_TABLE);
  put_u16(MSG + OBJMSG_KIND, 5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(tagpool_obj_on_message(ctx, o, MSG), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[msg] messages of code 5 carry no class table: calls through it are left out, "
            "answering 0\n");
  EXPECT_EQ(get_u8(o + TPO_RELEASE), 0u);
}

}  // namespace tagged_pool_test
}  // namespace types1_test
