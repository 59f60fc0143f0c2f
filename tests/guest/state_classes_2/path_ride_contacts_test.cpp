// The path ride's contact strikes: the held object, the real body sweep (the struck objects' bodies
// are spheres of the collision world), the HitRecord from the data table, the throttled effects
// and the rider's message queue (the real ScriptType06 queue) of struck objects with the side bit.
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_contacts_test {

constexpr u32 STRIKE = 0x2b0640;
constexpr u32 OFF = SCRATCH + 0x100, SPAWN_TABLE = 0x5c7400;
constexpr u32 SPAWN_POINTER = 0x3998a8, SPAWN_COUNT = 0x3998b4;
constexpr u32 WORD_OTHER = 0xaaa, WORD_LARGE = 0xbbb, HIT_ID = 77;
constexpr f32 DT = 0.125f;

class Strikes : public RideTest {
 protected:
  void SetUp() override {
    RideTest::SetUp();
    plain_frames();
    put_u32(D + PRH_DEF, o.def);
    put_u8(D + PRH_SETTLED, 1);
    put_vec4(D + PRH_LAST_POS, {0, 4, 0, 1});
    put_f32(D + PRH_EFFECT_TIME, NOW);
    put_f32(OFF, 0);
    put_f32(OFF + 4, 0);
    put_u32(PRH_EVENT_WORD_OTHER, WORD_OTHER);
    put_u32(PRH_EVENT_WORD_LARGE, WORD_LARGE);
    put_u32(SPAWN_POINTER, SPAWN_TABLE);
    put_u32(o.def + PRH_LDEF_HIT_NORMAL, HIT_ID);
    put_u32(o.def + PRH_LDEF_HIT_SLOW, HIT_ID);
    put_u32(o.def + PRH_LDEF_HIT_BOOST, u32(-1));
    profiles({HIT_ID});
    put_u32(PROFILES + PRH_HITDEF_KIND, 0x31);
    put_u32(PROFILES + PRH_HITDEF_AMOUNT, 25);
  }
  // Bodies (spheres of radius 1 with a mask the strike takes) of these owners, in this order,
  // where the sweep from the last point (0, 4, 0) to the object (0, 10, 0) meets them.
  void struck(std::initializer_list<u32> owners, u32 mask = 4) {
    for (u32 owner : owners) world.sphere(owner, {0, 7, 0, 1}, 1.0f, mask);
  }
  // A struck LargeObject: in the spawn table, with health and the events byte as given.
  u32 large(u32 i, s32 health = 10, u8 events = 1, bool spawned = true) {
    const Obj x = large_object(i);
    put_u32(x.o + PRH_STRUCK_HEALTH, u32(health));
    put_u8(x.def + PRH_STRUCK_LDEF_EVENTS, events);
    if (spawned) {
      const u32 n = get_u32(SPAWN_COUNT);
      put_u32(SPAWN_TABLE + 16 * n, x.o);
      put_u32(SPAWN_COUNT, n + 1);
    }
    return x.o;
  }
  // A plain GameObject.
  u32 game_object(u32 i) {
    const u32 g = OBJ_BASE + OBJ_STRIDE * i;
    put_u32(g + 8, 0x382660);
    return g;
  }
  void strike() { call<void>(STRIKE, HANDLER, RUNNER, OFF, DT); }
  std::vector<u32> event_words() {
    std::vector<u32> out;
    for (const Call& k : calls(op(PRH_OBJ_OP_EVENT_CALL))) {
      EXPECT_EQ(k.a[0], o.o);
      out.push_back(k.a[3]);
    }
    return out;
  }
  // The messages queued on the rider (the HitRecord's payload: source, amount, record, kind).
  struct Queued {
    u32 target, amount, def, kind;
    bool operator==(const Queued&) const = default;
  };
  std::vector<Queued> queued() {
    std::vector<Queued> out;
    for (u32 i = 0; i < get_u32(o.o + guest::ST06_QUEUE_COUNT); ++i) {
      const u32 slot = o.o + guest::ST06_QUEUE + guest::ST06_SLOT_BYTES * i;
      const u32 m = slot + guest::ST06_SLOT_MESSAGE;
      EXPECT_EQ(get_u32(m + HITR_SOURCE), o.o);
      out.push_back({get_u32(slot + guest::ST06_SLOT_TARGET), get_u32(m + HITR_AMOUNT),
                     get_u32(m + HITR_DEF), get_u32(m + HITR_KIND)});
    }
    return out;
  }
  void clear_queue() { put_u32(o.o + guest::ST06_QUEUE_COUNT, 0); }
};

TEST_F(Strikes, TheHeldObjectIsLetGo) {
  const u32 held = large(1);
  struck({large(2), game_object(3)});
  struct Case {
    bool spawned;
    f32 hold, hold_after;
    bool released, kept;
  };
  const Case cases[] = {
      {true, 0.5f, 0.375f, false, true},    // still held
      {true, 0.1f, 0.1f - DT, true, false},  // time out: released
      {false, 0.5f, 0.375f, false, false},   // left the spawn table: dropped, not released
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hold);
    put_u32(SPAWN_TABLE + 4, k.spawned ? 0 : 1);  // the entry's free byte
    put_u32(D + PRH_HELD, held);
    put_f32(D + PRH_HOLD_TIME, k.hold);
    put_u8(D + PRH_SETTLED, 0);
    log.clear();
    strike();
    EXPECT_EQ(f(PRH_HOLD_TIME), k.hold_after);
    EXPECT_EQ(count(op(PRH_OBJ_OP_RELEASE)), k.released ? 1u : 0u);
    if (k.released) {
      EXPECT_EQ(last(op(PRH_OBJ_OP_RELEASE)).a[0], held);
    }
    EXPECT_EQ(get_u32(D + PRH_HELD), k.kept ? held : 0u);
    EXPECT_TRUE(queued().empty()) << "not settled: no sweep";
    EXPECT_TRUE(event_words().empty());
  }
}

// The sweep runs from the last point (0, 4, 0) to the object (0, 10, 0) with radius 8: a body of
// radius 1 is met within 9 of that segment, if its mask has one of the bits 0x100c and not
// 0x20000.
TEST_F(Strikes, TheSweepRunsFromTheLastPointToThisOne) {
  const u32 behind = game_object(1), ahead = game_object(2), beyond = game_object(3);
  const u32 beside = game_object(4), excluded = game_object(5), other = game_object(6);
  world.sphere(behind, {0, -4.5f, 0, 1}, 1.0f, 0x1000);
  world.sphere(ahead, {0, 18.5f, 0, 1}, 1.0f, 0x8);
  world.sphere(beyond, {0, 19.5f, 0, 1}, 1.0f, 0x4);
  world.sphere(beside, {8.5f, 7, 0, 1}, 1.0f, 0x4);
  world.sphere(excluded, {0, 7, 0, 1}, 1.0f, 0x20004);
  world.sphere(other, {0, 7, 0, 1}, 1.0f, 0x10);
  strike();
  std::vector<u32> targets;
  for (const Queued& q : queued()) targets.push_back(q.target);
  EXPECT_EQ(targets, (std::vector<u32>{behind, ahead, beside}));
  // Nothing met: nothing else, the effect time kept.
  world.clear_bodies();
  clear_queue();
  put_f32(D + PRH_EFFECT_TIME, NOW);
  for (u32 a = RUMBLE_EFFECTS; a < RUMBLE_EFFECTS + 240; a += 4) put_u32(a, 0);
  strike();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(f(PRH_EFFECT_TIME), NOW);
  EXPECT_TRUE(rumbles(1).empty());
}

// Which struck objects get the record, and the effects of each speed mode.
TEST_F(Strikes, StruckObjectsAreQueuedAndTheEffectsPlayed) {
  const u32 alive = large(1), quiet = large(2, 10, 0), dead = large(3, 0), gone = large(4, 10, 1, false);
  const u32 held = large(5), plain = game_object(6);
  put_u32(D + PRH_HELD, held);
  put_f32(D + PRH_HOLD_TIME, 5.0f);
  struck({alive, quiet, 0, plain, dead, gone, held});
  struct Case {
    s32 mode;
    std::vector<u32> words;
    bool signal;
    Rumble pulse;
    u32 amount, def, kind;
  };
  const Case cases[] = {
      {PRH_MODE_NORMAL,
       {WORD_LARGE, WORD_OTHER, WORD_OTHER, WORD_LARGE, WORD_LARGE, WORD_LARGE},
       true, {0, 0.75f, 0.5f}, 25, PROFILES, 0x31},
      {PRH_MODE_SLOW2,
       {WORD_OTHER, WORD_OTHER, WORD_OTHER, WORD_OTHER, WORD_OTHER, WORD_OTHER},
       false, {1, 0.3f, 0.3f}, 25, PROFILES, 0x31},
      {PRH_MODE_COOL,  // no table record
       {WORD_LARGE, WORD_OTHER, WORD_OTHER, WORD_LARGE, WORD_LARGE, WORD_LARGE},
       true, {0, 0.75f, 0.5f}, 0, 0, 258},
      {PRH_MODE_BOOST,  // the boost's id is -1: no record
       {WORD_LARGE, WORD_OTHER, WORD_OTHER, WORD_LARGE, WORD_LARGE, WORD_LARGE},
       true, {0, 0.75f, 0.5f}, 0, 0, 258},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    for (u32 a = RUMBLE_EFFECTS; a < RUMBLE_EFFECTS + 240; a += 4) put_u32(a, 0);
    put_u32(D + PRH_MODE, u32(k.mode));
    put_f32(D + PRH_EFFECT_TIME, NOW);
    log.clear();
    clear_queue();
    strike();
    EXPECT_EQ(event_words(), k.words);
    EXPECT_EQ(events(o.o), k.signal ? std::vector<u32>{131} : std::vector<u32>{});
    EXPECT_EQ(rumbles(1), std::vector<Rumble>{k.pulse});
    EXPECT_EQ(f(PRH_EFFECT_TIME), NOW + 0.5f);
    // The living large objects in the spawn table (not the held one) and the plain object;
    // the rider is ahead of both heading lines, so the side bit is set.
    const u32 kind = k.kind | 0x400;
    EXPECT_EQ(queued(), (std::vector<Queued>{{alive, k.amount, k.def, kind},
                                           {quiet, k.amount, k.def, kind},
                                           {plain, k.amount, k.def, kind}}));
  }
  // Within half a second of the last effects: queued again, nothing played.
  log.clear();
  clear_queue();
  for (u32 a = RUMBLE_EFFECTS; a < RUMBLE_EFFECTS + 240; a += 4) put_u32(a, 0);
  strike();
  EXPECT_EQ(queued().size(), 3u);
  EXPECT_TRUE(event_words().empty());
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_TRUE(rumbles(1).empty());
}

// The sweep keeps the first eight bodies it meets.
TEST_F(Strikes, OnlyTheFirstEightBodiesCount) {
  std::vector<u32> owners;
  for (u32 i = 0; i < 9; ++i) owners.push_back(game_object(1 + i));
  for (u32 owner : owners) struck({owner});
  strike();
  const auto q = queued();
  ASSERT_EQ(q.size(), 8u);
  EXPECT_EQ(q.back().target, owners[7]);
}

// The side bit: the rider behind the struck object's heading line (heading 0, at the origin).
TEST_F(Strikes, TheSideOfTheHeadingLineMarksTheRecord) {
  const u32 target = large(1);
  struck({target, game_object(2)});
  put_vec4(target + 112, {0, 0, 0, 1});
  put_f32(target + 136, 0.0f);
  put_vec4(D + PRH_EYE, {-10, -10, 0, 1});  // the rider at (-10, 0): on the line
  strike();
  auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].kind, 0x31u);
  EXPECT_EQ(q[1].kind, 0x31u);
  put_vec4(D + PRH_EYE, {0, 0, 0, 1});  // the rider at (0, 10)
  clear_queue();
  strike();
  q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].kind, 0x431u);
  EXPECT_EQ(q[1].kind, 0x431u) << "the bit stays for the rest of the frame";
}

}  // namespace path_ride_contacts_test
}  // namespace sc2_test
