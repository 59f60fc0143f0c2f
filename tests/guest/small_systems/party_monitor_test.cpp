// The party monitor on the world tests' set-up (a world of one present item whose collision tree
// holds the segment probe's triangle and bodies, the collision queries' VU0 programs planted):
// two players in the object slot table, large objects on the global list, the link set, the
// profile entry and the tuning record planted where the game keeps them; the players' and
// boss's operations recorded.
#include <map>
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/party_monitor.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/guest/world/coll_programs.h"
#include "tests/guest/world/world_module_fixture.h"

namespace world_module_test {
namespace party_monitor_test {

constexpr u32 P0 = 0x700000, P1 = 0x704000, VT = 0x5e0000, FN = 0x0f0000;
constexpr u32 DEFS = 0x740000, COMPONENTS = 0x748000, LINKS = 0x74c000, ENGAGED = 0x74e000;
constexpr u32 OWNER_BODY = 0x74f000, TAGS_0 = 0x5a5a0001, TAGS_1 = 0x5a5a0002;
constexpr u32 TUNE = PARTY_TUNING_RECORD;

struct Call {
  u32 object, slot, value;
};

class PartyMonitor : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(1);
    world_test::plant_collision_programs(PROGRAMS);
    // Item 0's collision tree: one node over the probes' space with a triangle batch of one
    // record the probes can meet (the segment program reports it by the record's data).
    put_vec4(node(0) + CN_BOX_MIN, {-20, -20, -20, 0});
    put_vec4(node(0) + CN_BOX_MAX, {20, 20, 20, 0});
    put_u32(node(0) + CN_TRI_BATCH, TRIS);
    put_u32(TRIS + CTB_COUNT, 1), put_u32(TRIS + CTB_TRIS, TRIS + 0x40);
    put_words(LO_CLASS, {0, 0});
    put_words(CONTROLLED_OBJECT_CLASS, {0, LO_CLASS});
    for (u32 s = 0; s < 512; s += 4) {
      put_u32(VT + s, FN + s);
      on_call(FN + s, [this, s](GuestContext& c) {
        calls.push_back({reg_u32(c, R_A0), s, reg_u32(c, R_A1)});
        const auto it = answers.find({reg_u32(c, R_A0), s});
        reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
      });
    }
    put_words(PARTY_MEMBER_TAGS, {TAGS_0, TAGS_1});
    for (u32 i = 0; i < 2; ++i) {
      const u32 p = i == 0 ? P0 : P1;
      large(p, 0, {0, 10.0f * f32(i), 0, 1}, 100, 100);
      put_u32(p + GOBJ_DESCRIPTOR, CONTROLLED_OBJECT_CLASS);
      put_u32(p + PARTY_OBJ_PLAYER_INDEX, i);
      slot(i, i, p, true);
    }
    // Tuning: weak lead 30 %, critical 10 %, 1 threat, assist range 100 (10 units), probe 4,
    // healthy lead 80 %, weak member 40 %, boss target time 2 s.
    put_f32(TUNE + PTUNE_WEAK_LEAD, 30.0f);
    put_f32(TUNE + PTUNE_CRITICAL_LEAD, 10.0f);
    put_u32(TUNE + PTUNE_THREAT_COUNT, 1);
    put_f32(TUNE + PTUNE_ASSIST_RANGE_SQ, 100.0f);
    put_f32(TUNE + PTUNE_PROBE_LENGTH, 4.0f);
    put_f32(TUNE + PTUNE_HEALTHY_LEAD, 80.0f);
    put_f32(TUNE + PTUNE_WEAK_MEMBER, 40.0f);
    put_f32(TUNE + PTUNE_BOSS_TIME, 2.0f);
    put_u32(LOBJL_ENABLED_HEAD, 0);
    party_start(ctx, 1);
  }
  // A large object at `o` with its own definition record of `side`, alive with `health` of
  // `most`, its movement component in state 4.
  u32 large(u32 o, s32 side, test::Vec4 at, s32 health, s32 most) {
    const u32 d = DEFS + 0x400 * defs, comp = COMPONENTS + 0x100 * defs;
    ++defs;
    put_u32(o + GOBJ_DESCRIPTOR, LO_CLASS);
    put_u32(o + GOBJ_VTABLE, VT);
    put_vec4(o + LO_POSITION, at);
    put_u32(o + LO_DEFINITION, d);
    put_u32(d + LODEF_SIDE, u32(side));
    put_u32(o + LO_VITALITY + VITAL_HEALTH, u32(health));
    put_u32(o + LO_VITALITY + VITAL_HEALTH_MAX, u32(most));
    put_u32(o + LO_COMPONENT, comp);
    put_u32(comp + LOC_STATE, comp + 0x40);
    put_u32(comp + 0x40 + LOSTATE_KIND, PARTY_CONTACT_CODE);
    return o;
  }
  // Hostile i (side 2) at `at`, reach 3, on the global list and in the link set unless told.
  u32 hostile(u32 i, test::Vec4 at, bool linked = true) {
    const u32 o = large(0x720000 + 0x4000 * i, 2, at, 10, 10);
    put_f32(get_u32(o + LO_DEFINITION) + PDEF_REACH, 3.0f);
    put_f32(get_u32(o + LO_DEFINITION) + PDEF_PROBE_RANGE, 20.0f);
    put_u32(o + LO_GLOBAL_NEXT, get_u32(LOBJL_ENABLED_HEAD));
    put_u32(LOBJL_ENABLED_HEAD, o);
    if (linked) {
      const u32 r = LINKS + 0x40 * i;
      put_u32(r + state_classes_1::REC56_OWNER, o);
      put_u32(r + CLINK_CHAIN, get_u32(PARTY_LINKSET + CMGR_CHAIN));
      put_u32(PARTY_LINKSET + CMGR_CHAIN, r);
    }
    return o;
  }
  void slot(u32 i, s32 key, u32 object, bool active) {
    const u32 s = REGISTRY_SLOTS + RSLOTREC_BYTES * i;
    put_words(s, {u32(key), object, 0});
    put_u8(s + RSLOTREC_ACTIVE, active ? 1 : 0);
  }
  // The contact list of `o`: the given objects, first first.
  void contacts(u32 o, const std::vector<u32>& objects) {
    u32 next = 0;
    for (u32 i = u32(objects.size()); i-- > 0;) {
      const u32 node = 0x760000 + 0x20 * i + 0x400 * (o == P0 ? 0 : 1);
      put_u32(node + PARTY_CONTACT_NEXT, next);
      put_u32(node + PARTY_CONTACT_OBJECT, objects[i]);
      next = node;
    }
    put_u32(o + PARTY_OBJ_CONTACTS, next);
  }
  void health(u32 o, s32 value) { put_u32(o + LO_VITALITY + VITAL_HEALTH, u32(value)); }
  u32 member(u32 i) { return PARTY + PARTY_MEMBERS + PMEM_BYTES * i; }
  void frame(f32 step = 0.1f) {
    calls.clear();
    party_frame(ctx, step);
  }
  std::vector<u32> values(u32 object, u32 slot) const {
    std::vector<u32> out;
    for (const Call& k : calls)
      if (k.object == object && k.slot == slot) out.push_back(k.value);
    return out;
  }

  std::vector<Call> calls;
  std::map<std::pair<u32, u32>, u32> answers;
  void TearDown() override {
    world_test::remove_collision_programs();
    WorldModuleTest::TearDown();
  }
  // The tree's triangle: met by the probe at 0.9 of its length when `hit`, of `flags`.
  void triangle(bool hit, u16 flags = 0x100) {
    put_vec4(TRIS + 0x40 + CTRI_DATA, {hit ? 1.0f : 0.0f, 0.9f, 0, 0});
    put_u16(TRIS + 0x40 + CTRI_FLAGS, flags);  // within the data quadword
  }
  // A sphere body of radius 0.5 at `at` in the tree, with its flag word and owner.
  void sphere(u32 b, test::Vec4 at, u32 mask, u32 owner) {
    for (u32 k = 0; k < CB_BYTES; k += 4) put_u32(b + k, 0);
    put_u32(b + CB_KEY, PARTY_COMPONENT_BODY);
    put_u32(b + CB_OWNER, owner);
    put_u32(b + CB_KIND, SHAPE_SPHERE);
    put_u32(b + CB_MASK, mask);
    const test::Mat4 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at[0], at[1], at[2], 1}}};
    put_mat4(b + CB_MATRIX, m), put_mat4(b + CB_PREVIOUS, m);
    put_vec4(b + CB_CENTRE, {at[0], at[1], at[2], 0});
    put_f32(b + CB_BOUND, 0.5f), put_f32(b + CB_SPHERE_RADIUS, 0.5f);
    const u32 link = LINKS_OF_BODIES + 0x20 * bodies_;
    put_u32(link + CLNK_RECORD, b);
    put_u32(link + CLNK_NEXT, get_u32(node(0) + CN_BODY_HEAD));
    put_u32(node(0) + CN_BODY_HEAD, link);
    put_u32(node(0) + CN_BODY_COUNT, ++bodies_);
  }
  void no_bodies() {
    put_u32(node(0) + CN_BODY_HEAD, 0), put_u32(node(0) + CN_BODY_COUNT, 0);
    bodies_ = 0;
  }
  static constexpr u32 PROGRAMS = 0x0e0000, TRIS = 0x7f0000, LINKS_OF_BODIES = 0x7f1000;
  u32 defs = 0, bodies_ = 0;
};

TEST_F(PartyMonitor, StartLooksUpTheMembersAndSwitchesTheUpdate) {
  for (u32 k = 0; k < PARTY_BYTES; k += 4) put_u32(PARTY + k, 0xa5a5a5a5);
  slot(1, 1, 0, false);
  party_start(ctx, 0x101);
  EXPECT_EQ(get_u8(PARTY_ENABLED), 1u);
  EXPECT_EQ(get_u32(PARTY + PARTY_TUNING), TUNE);
  EXPECT_EQ(get_u32(PARTY + PARTY_WORD4), 0u);
  EXPECT_EQ(get_u32(PARTY + PARTY_FOUND), 1u);
  EXPECT_EQ(get_u32(member(0) + PMEM_TAG), TAGS_0);
  EXPECT_EQ(get_u32(member(1) + PMEM_TAG), TAGS_1);
  EXPECT_EQ(get_u32(member(0) + PMEM_OBJECT), P0);
  EXPECT_EQ(get_u32(member(1) + PMEM_OBJECT), 0u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(get_f32(member(i) + PMEM_WINDOW_TIMER), 1.0f);
    for (u32 w : {PMEM_HEALTH, PMEM_COUNTER, PMEM_PREV_COUNTER, PMEM_AVERAGE, PMEM_TOTAL})
      EXPECT_EQ(get_u32(member(i) + w), 0u) << w;
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(get_u32(member(i) + PMEM_SLOTS + 4 * k), 0u);
    EXPECT_EQ(get_u8(member(i) + PMEM_CHANGED), 0u);
    EXPECT_EQ(get_u32(member(i) + PMEM_GAP0), 0xa5a5a5a5u);  // not set at start
  }
  for (u32 w : {PARTY_BOSS_TARGET, PARTY_BOSS_TIMER, PARTY_BOSS, PARTY_THREATS}) EXPECT_EQ(get_u32(PARTY + w), 0u);
  for (u32 b : {PARTY_TALLY_REACHED, PARTY_HOSTILES, PARTY_BYTE161, PARTY_BYTE162}) EXPECT_EQ(get_u8(PARTY + b), 0u);
  // Only the low byte of the flag counts; switched off, a frame does nothing.
  party_start(ctx, 0x100);
  frame();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(get_f32(member(0) + PMEM_HEALTH), 0.0f);
  party_start(ctx, 1);
  frame();
  EXPECT_EQ(values(P0, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0}));
  EXPECT_EQ(get_f32(member(0) + PMEM_HEALTH), 100.0f);
}

TEST_F(PartyMonitor, HealthPercentsAndGaps) {
  put_u32(P0 + LO_VITALITY + VITAL_HEALTH_MAX, 200);
  health(P0, 50);
  health(P1, 75);
  frame();
  EXPECT_EQ(get_f32(member(0) + PMEM_HEALTH), 25.0f);
  EXPECT_EQ(get_f32(member(1) + PMEM_HEALTH), 75.0f);
  EXPECT_EQ(get_f32(member(0) + PMEM_GAP0), 0.0f);
  EXPECT_EQ(get_f32(member(0) + PMEM_GAP1), 50.0f);
  EXPECT_EQ(get_f32(member(1) + PMEM_GAP0), -50.0f);
  EXPECT_EQ(get_f32(member(1) + PMEM_GAP1), 0.0f);
}

TEST_F(PartyMonitor, HostilesCountOnlyWhenOnTheListOpposedAndLinked) {
  const struct {
    const char* name;
    s32 side;
    bool definition, linked, hostiles;
  } cases[] = {{"opposed and linked", 2, true, true, true},
               {"same side", 0, true, true, false},
               {"not in the link set", 2, true, false, false},
               {"no definition", 2, false, true, false}};
  for (const auto& k : cases) {
    put_u32(LOBJL_ENABLED_HEAD, 0);
    put_u32(PARTY_LINKSET + CMGR_CHAIN, 0);
    const u32 h = hostile(0, {50, 50, 0, 1}, k.linked);
    put_u32(get_u32(h + LO_DEFINITION) + LODEF_SIDE, u32(k.side));
    if (!k.definition) put_u32(h + LO_DEFINITION, 0);
    frame();
    EXPECT_EQ(get_u8(PARTY + PARTY_HOSTILES), k.hostiles ? 1u : 0u) << k.name;
  }
}

// A weak lead (key 0) pressed by more hostiles than the tuning allows hands its target to the
// other player, who is told it is far when beyond the assist range.
TEST_F(PartyMonitor, ThreatsPressingAWeakLeadBringTheOtherPlayer) {
  answers[{P0, PARTY_SLOT_TARGET}] = 0x7ff000;
  health(P0, 20);  // between critical and weak
  const u32 near1 = hostile(0, {2, 0, 0, 1}), near2 = hostile(1, {0, 3, 0, 1}), far = hostile(2, {3, 3, 0, 1});
  const u32 same = large(0x730000, 0, {1, 0, 0, 1}, 10, 10), dead = hostile(3, {1, 0, 0, 1});
  health(dead, 0);
  const u32 busy = hostile(4, {1, 0, 0, 1});
  put_u32(get_u32(busy + LO_COMPONENT) + 0x40 + LOSTATE_KIND, 5);
  contacts(P0, {near1, same, far, dead, near2, busy});
  frame();
  EXPECT_EQ(get_u32(PARTY + PARTY_THREATS), 2u);  // reach 3: 2 and exactly 3 count, 18 does not
  EXPECT_EQ(values(P1, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0, 0x7ff000}));
  EXPECT_EQ(values(P1, PARTY_SLOT_EVENT), (std::vector<u32>{}));  // 10 away: within range
  put_vec4(P1 + LO_POSITION, {0, 10.5f, 0, 1});
  frame();
  EXPECT_EQ(values(P1, PARTY_SLOT_EVENT), (std::vector<u32>{PARTY_EVENT_FAR}));
  // Two threats is not more than 2: only a critical lead is helped.
  put_u32(TUNE + PTUNE_THREAT_COUNT, 2);
  frame();
  EXPECT_EQ(values(P1, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0}));
  health(P0, 10);
  frame();
  EXPECT_EQ(values(P1, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0, 0x7ff000}));
  // Above the weak percent nobody is helped.
  put_u32(TUNE + PTUNE_THREAT_COUNT, 0);
  health(P0, 31);
  frame();
  EXPECT_EQ(values(P1, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0}));
}

TEST_F(PartyMonitor, HealthyLeadWarnsWeakMembersEvenWithoutHostiles) {
  health(P1, 40);
  frame();
  EXPECT_EQ(get_u8(PARTY + PARTY_HOSTILES), 0u);
  EXPECT_EQ(values(P1, PARTY_SLOT_EVENT), (std::vector<u32>{PARTY_EVENT_WEAK}));
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
  health(P1, 41);
  frame();
  EXPECT_TRUE(values(P1, PARTY_SLOT_EVENT).empty());
  health(P1, 40);
  health(P0, 79);
  frame();
  EXPECT_TRUE(values(P1, PARTY_SLOT_EVENT).empty());
  // The lead is the lowest active key: with slot 0 inactive, player 1 leads and warns player 0.
  health(P0, 10);
  health(P1, 90);
  slot(0, 0, P0, false);
  frame();
  EXPECT_EQ(values(P0, PARTY_SLOT_EVENT), (std::vector<u32>{PARTY_EVENT_WEAK}));
}

TEST_F(PartyMonitor, WithoutAnActiveSlotThereIsNoLead) {
  slot(0, 0, P0, false);
  slot(1, 1, P1, false);
  health(P0, 5);
  health(P1, 5);
  const u32 h = hostile(0, {1, 0, 0, 1});
  contacts(P0, {h});
  contacts(P1, {h});
  frame();
  EXPECT_EQ(get_u8(PARTY + PARTY_HOSTILES), 1u);
  EXPECT_EQ(get_u32(PARTY + PARTY_THREATS), 0u);
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
  EXPECT_TRUE(values(P1, PARTY_SLOT_EVENT).empty());
  EXPECT_EQ(values(P1, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0}));
}

TEST_F(PartyMonitor, ProfileCountersAreFollowedEachFrame) {
  put_u32(PROFILE_RECORD, 2);
  const u32 entry = PROFILE_RECORD + 4 + 128 * 2;
  put_words(entry + 16, {3, 7});
  frame();
  EXPECT_EQ(get_u32(member(0) + PMEM_COUNTER), 3u);
  EXPECT_EQ(get_u32(member(1) + PMEM_COUNTER), 7u);
  EXPECT_EQ(get_u8(member(0) + PMEM_CHANGED), 1u);
  put_u32(entry + 16, 4);
  frame();
  EXPECT_EQ(get_u32(member(0) + PMEM_PREV_COUNTER), 3u);
  EXPECT_EQ(get_u8(member(0) + PMEM_CHANGED), 1u);
  EXPECT_EQ(get_u8(member(1) + PMEM_CHANGED), 0u);
  EXPECT_EQ(get_u32(member(1) + PMEM_PREV_COUNTER), 7u);
}

TEST_F(PartyMonitor, HitWindowShiftsOncePerWholeSecond) {
  const u32 m = member(1);
  const struct {
    std::vector<f32> steps;
    std::vector<s32> slots;
    s32 average;
    f32 timer;
  } cases[] = {
      {{0.4f, 0.4f}, {1, 2, 3, 4, 5}, 0, 0.2f},
      {{0.4f, 0.4f, 0.4f}, {2, 3, 4, 5, 0}, 2, 0.8f},
      {{2.5f}, {3, 4, 5, 0, 0}, 2, 0.5f},  // two shifts in one frame
      {{1.0f}, {2, 3, 4, 5, 0}, 2, 1.0f},
      {{1.0e30f}, {0, 0, 0, 0, 0}, 0, 1.0f},  // a step beyond reason starts a fresh window
  };
  for (const auto& k : cases) {
    put_words(m + PMEM_SLOTS, {1, 2, 3, 4, 5});
    put_u32(m + PMEM_AVERAGE, 0);
    put_f32(m + PMEM_WINDOW_TIMER, 1.0f);
    for (f32 s : k.steps) party_roll_hit_window(ctx, m, s);
    std::vector<s32> got;
    for (u32 i = 0; i < 5; ++i) got.push_back(s32(get_u32(m + PMEM_SLOTS + 4 * i)));
    EXPECT_EQ(got, k.slots) << k.steps[0];
    EXPECT_EQ(s32(get_u32(m + PMEM_AVERAGE)), k.average) << k.steps[0];
    EXPECT_NEAR(get_f32(m + PMEM_WINDOW_TIMER), k.timer, 1e-6f) << k.steps[0];
  }
  // The average truncates toward zero.
  put_words(m + PMEM_SLOTS, {0, u32(-2), u32(-3), u32(-4), 0});
  put_f32(m + PMEM_WINDOW_TIMER, 0.5f);
  party_roll_hit_window(ctx, m, 0.5f);
  EXPECT_EQ(s32(get_u32(m + PMEM_AVERAGE)), -1);
}

TEST_F(PartyMonitor, HitsCountForTheControlledSourceOnBossesOnly) {
  const u32 boss = hostile(0, {0, 0, 0, 1}), plain = hostile(1, {0, 0, 0, 1}), bare = 0x7f0000;
  put_u32(get_u32(boss + LO_DEFINITION) + PDEF_BOSS, 1);
  const struct {
    const char* name;
    u32 source, struck;
    s32 amount;
    s32 m0, m1;
  } cases[] = {
      {"player 0 on a boss", P0, boss, 5, 5, 0},
      {"player 1 on an object without definition", P1, bare, 7, 0, 7},
      {"on an object that is no boss", P0, plain, 5, 0, 0},
      {"no amount", P0, boss, 0, 0, 0},
      {"no source", 0, boss, 5, 0, 0},
      {"source not controlled", boss, boss, 5, 0, 0},
      {"nothing struck", P0, 0, 5, 0, 0},
      {"negative amounts count too", P1, boss, -2, 0, -2},
  };
  for (const auto& k : cases) {
    for (u32 i = 0; i < 2; ++i) {
      put_u32(member(i) + PMEM_CURRENT, 0);
      put_u32(member(i) + PMEM_TOTAL, 0);
    }
    call<void>(0x1363c0, k.source, k.struck, u32(k.amount));
    EXPECT_EQ(s32(get_u32(member(0) + PMEM_CURRENT)), k.m0) << k.name;
    EXPECT_EQ(s32(get_u32(member(0) + PMEM_TOTAL)), k.m0) << k.name;
    EXPECT_EQ(s32(get_u32(member(1) + PMEM_CURRENT)), k.m1) << k.name;
    EXPECT_EQ(s32(get_u32(member(1) + PMEM_TOTAL)), k.m1) << k.name;
  }
  put_u32(member(1) + PMEM_TOTAL, 0);
  put_u32(P1 + PARTY_OBJ_PLAYER_INDEX, 2);  // an index beyond the two members
  call<void>(0x1363c0, P1, boss, 9u);
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL) + get_u32(member(1) + PMEM_TOTAL), 0u);
}

// The boss is the first living object with the boss mark; a new boss zeroes the tallies, even
// the hits of the same frame.
TEST_F(PartyMonitor, ANewBossStartsTheTalliesAfresh) {
  const u32 h = hostile(0, {50, 0, 0, 1});
  const u32 boss = hostile(1, {60, 0, 0, 1}), boss2 = hostile(2, {70, 0, 0, 1});
  put_u32(get_u32(boss + LO_DEFINITION) + PDEF_BOSS, 1);
  put_u32(get_u32(boss2 + LO_DEFINITION) + PDEF_BOSS, 1);
  for (u32 b : {boss, boss2})
    for (u32 w : {PDEF_TARGET_LIMIT, PDEF_AVERAGE_LIMIT, PDEF_TOTAL_LIMIT})
      put_u32(get_u32(b + LO_DEFINITION) + w, u32(-1));
  party_report_hit(ctx, P0, boss, 6);
  frame();
  EXPECT_EQ(get_u32(PARTY + PARTY_BOSS), boss2);  // first on the list
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL), 0u);
  party_report_hit(ctx, P0, boss, 6);
  frame();
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL), 6u);  // same boss: kept
  health(boss2, 0);
  frame();
  EXPECT_EQ(get_u32(PARTY + PARTY_BOSS), boss);
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL), 0u);
  // Without hostiles about there is no boss, and the tallies stay.
  party_report_hit(ctx, P0, boss, 6);
  put_u32(PARTY_LINKSET + CMGR_CHAIN, 0);
  frame();
  EXPECT_EQ(get_u32(PARTY + PARTY_BOSS), 0u);
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL), 6u);
  (void)h;
}

TEST_F(PartyMonitor, BossTargetsTheHardestHitterForTheTunedTime) {
  const u32 boss = hostile(0, {60, 0, 0, 1});
  const u32 d = get_u32(boss + LO_DEFINITION);
  put_u32(d + PDEF_BOSS, 1);
  const struct {
    const char* name;
    s32 target_limit, average_limit, total_limit;
    s32 a0, a1, t0, t1;
    u32 chosen;
    bool reached;
  } cases[] = {
      {"equal averages: member 0", 5, -1, -1, 5, 5, 0, 0, P0, false},
      {"member 1 higher", 5, -1, -1, 4, 6, 0, 0, P1, false},
      {"below the limit", 7, -1, -1, 4, 6, 0, 0, 0, false},
      {"negative limits off", -1, -1, -1, 100, 100, 100, 100, 0, false},
      {"zero limits pass", 0, 0, -1, 0, 0, 0, 0, P0, true},
      {"sum of averages", -1, 9, -1, 4, 5, 0, 0, 0, true},
      {"sum of totals", -1, -1, 20, 0, 0, 10, 10, 0, true},
  };
  const auto fresh = [&] {
    party_start(ctx, 1);
    put_words(d + PDEF_TARGET_LIMIT, {u32(-1), u32(-1), u32(-1)});
    frame();  // finds the boss
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    put_words(d + PDEF_TARGET_LIMIT, {u32(k.target_limit), u32(k.average_limit), u32(k.total_limit)});
    put_u32(member(0) + PMEM_AVERAGE, u32(k.a0));
    put_u32(member(1) + PMEM_AVERAGE, u32(k.a1));
    put_u32(member(0) + PMEM_TOTAL, u32(k.t0));
    put_u32(member(1) + PMEM_TOTAL, u32(k.t1));
    put_f32(member(0) + PMEM_WINDOW_TIMER, 100.0f);  // member 0's window does not shift here
    frame(0.5f);
    EXPECT_EQ(get_u32(PARTY + PARTY_BOSS_TARGET), k.chosen);
    EXPECT_EQ(get_u8(PARTY + PARTY_TALLY_REACHED), k.reached ? 1u : 0u);
    if (k.chosen != 0) {
      EXPECT_EQ(values(boss, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0, k.chosen}));
      EXPECT_EQ(get_f32(PARTY + PARTY_BOSS_TIMER), 1.5f);
    } else {
      EXPECT_EQ(values(boss, PARTY_SLOT_SET_TARGET), (std::vector<u32>{0}));
    }
  }
  // The chosen target is kept while the timer runs (1.5 s left), then the boss is left free.
  fresh();
  put_words(d + PDEF_TARGET_LIMIT, {5, u32(-1), u32(-1)});
  put_u32(member(0) + PMEM_AVERAGE, 5);
  put_f32(member(0) + PMEM_WINDOW_TIMER, 100.0f);
  frame(0.5f);
  put_words(d + PDEF_TARGET_LIMIT, {u32(-1), u32(-1), u32(-1)});
  for (const std::vector<u32>& expected : {std::vector<u32>{0, P0}, std::vector<u32>{0, P0}, std::vector<u32>{0}}) {
    frame(1.0f);
    EXPECT_EQ(values(boss, PARTY_SLOT_SET_TARGET), expected);
  }
}

// Member 0's hit window alone moves each frame, and only while hostiles are about.
TEST_F(PartyMonitor, OnlyMemberZerosWindowMoves) {
  hostile(0, {50, 0, 0, 1});
  put_words(member(1) + PMEM_SLOTS, {1, 1, 1, 1, 1});
  put_words(member(0) + PMEM_SLOTS, {1, 1, 1, 1, 1});
  frame(1.0f);
  EXPECT_EQ(get_u32(member(0) + PMEM_AVERAGE), 0u);  // (1 + 1 + 1 + 1) / 5
  EXPECT_EQ(get_u32(member(0) + PMEM_CURRENT), 0u);
  EXPECT_EQ(get_u32(member(1) + PMEM_CURRENT), 1u);
  EXPECT_EQ(get_f32(member(1) + PMEM_WINDOW_TIMER), 1.0f);
  put_u32(PARTY_LINKSET + CMGR_CHAIN, 0);
  frame(1.0f);
  EXPECT_EQ(get_u32(member(0) + PMEM_SLOTS + 12), 1u);  // no shift without hostiles
}

// A segment from the engaged hostile away from player 0, 4 long and 1 up (from (3, 4, 1) to
// (5.4, 7.2, 1)): a hit on the world, or on a flagged body's owner, tells the player. The probe
// meets world triangles of its masks' flags and bodies of flag word 8, but never the player's
// own body.
TEST_F(PartyMonitor, ProbeBehindTheEngagedHostile) {
  const u32 t = hostile(0, {3, 4, 0, 1});
  put_u32(P0 + PARTY_OBJ_ENGAGED, ENGAGED);
  put_u32(ENGAGED + PARTY_ENGAGED_OBJECT, t);
  const u32 body_node = 0x7fe000;  // the player's body component
  put_u32(body_node + CLINK_KEY, PARTY_COMPONENT_BODY);
  put_u32(P0 + GOBJ_COMPONENTS, body_node);
  slot(0, 0, P0, false);  // player 0 is not the first active object
  const test::Vec4 on_the_probe = {4.2f, 5.6f, 1, 0};
  const struct {
    const char* name;
    bool triangle;
    u16 flags;
    test::Vec4 at;
    u32 mask;
    u32 body;
    u8 flag;
    bool event;
  } cases[] = {
      {"no hit", false, 0x100, {}, 0, 0, 0, false},
      {"hit without a body", true, 0x100, {}, 0, 0, 0, true},
      {"a triangle the masks leave out", true, 0x80, {}, 0, 0, 0, false},
      {"hit on an unflagged owner's body", true, 0x100, on_the_probe, 8, 0x7fd000, 0, false},
      {"hit on a flagged owner's body", false, 0x100, on_the_probe, 8, 0x7fd000, 1, true},
      {"a flagged body of another flag word", false, 0x100, on_the_probe, 1, 0x7fd000, 1, false},
      {"a flagged body past the probe's end", false, 0x100, {6.6f, 8.8f, 1, 0}, 8, 0x7fd000, 1, false},
      {"a flagged body below the probe", false, 0x100, {4.2f, 5.6f, -0.5f, 0}, 8, 0x7fd000, 1, false},
      {"the player's own body, flagged", false, 0x100, on_the_probe, 8, body_node, 1, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    triangle(k.triangle, k.flags);
    no_bodies();
    if (k.body != 0) sphere(k.body, k.at, k.mask, OWNER_BODY);
    put_u32(body_node + CLINK_KEY, PARTY_COMPONENT_BODY);
    put_u8(OWNER_BODY + PARTY_OBJ_HIT_FLAG, k.flag);
    frame();
    EXPECT_EQ(values(P0, PARTY_SLOT_EVENT), k.event ? std::vector<u32>{PARTY_EVENT_BLOCKED} : std::vector<u32>{});
  }
  // Beyond the hostile's probe range, or while player 0 is the first active object: no probe
  // (a probe would meet the triangle).
  triangle(true);
  no_bodies();
  put_f32(get_u32(t + LO_DEFINITION) + PDEF_PROBE_RANGE, 4.9f);
  frame();
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
  put_f32(get_u32(t + LO_DEFINITION) + PDEF_PROBE_RANGE, 5.0f);
  frame();
  EXPECT_EQ(values(P0, PARTY_SLOT_EVENT), std::vector<u32>{PARTY_EVENT_BLOCKED});
  slot(0, 0, P0, true);
  frame();
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
  // A hostile without a definition has no probe range; a player without its target link no
  // engaged hostile: no probe either way.
  slot(0, 0, P0, false);
  const u32 def = get_u32(t + LO_DEFINITION);
  put_u32(t + LO_DEFINITION, 0);
  frame();
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
  put_u32(t + LO_DEFINITION, def);
  put_u32(P0 + PARTY_OBJ_ENGAGED, 0);
  frame();
  EXPECT_TRUE(values(P0, PARTY_SLOT_EVENT).empty());
}

TEST_F(PartyMonitor, NativeResetsTheTallyAndIsRegisteredByName) {
  put_u8(PARTY + PARTY_TALLY_REACHED, 1);
  put_u32(member(0) + PMEM_TOTAL, 5);
  put_u32(member(1) + PMEM_TOTAL, 6);
  put_u32(member(1) + PMEM_AVERAGE, 3);
  call<void>(0x137240);
  EXPECT_EQ(get_u8(PARTY + PARTY_TALLY_REACHED), 0u);
  EXPECT_EQ(get_u32(member(0) + PMEM_TOTAL), 0u);
  EXPECT_EQ(get_u32(member(1) + PMEM_TOTAL), 0u);
  EXPECT_EQ(get_u32(member(1) + PMEM_AVERAGE), 3u);
  test::ScriptImageDesc desc;
  desc.natives = {"PartyReset", "Other"};
  put_string(PARTY_NATIVE_NAME, "PartyReset");
  const test::ScriptImage img = load(desc);
  call<void>(0x136380);  // the registrar, as the start-up's native registration list reaches it
  EXPECT_EQ(get_u32(img.native_cells[0]), 0x137240u);
  EXPECT_NE(get_u32(img.native_cells[1]), 0x137240u);
}

}  // namespace party_monitor_test
}  // namespace world_module_test
