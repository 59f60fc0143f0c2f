// The level of living large objects hit and killed (level_lives.h), loaded and played 8 frames:
// every living object of the large object's family has lost its health, to a hit its script sent
// (one by one, or through the box a few frames on) or to its death method; each that is no
// controlled object, or whose class has a damage operation of its own, has died (its death events
// sent), while the large object's damage leaves a controlled object the hit's whole amount below
// its health and no death; the controlled objects' candidate lists hold what the script's list
// natives pushed, removed and cleared while they lived, a large object its word +456, and the
// object held and let go its body again.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "tests/guest/startup/level_lives.h"
#include "tests/support/script_asm.h"

namespace level_lives {
namespace {

class LevelLivesTest : public LevelLives {};

constexpr u8 DEAD = 0x02, DEATH_EVENTS_SENT = 0x20, REACTION_RUNNING = 0x80;
// The timed reaction's damage per repetition (a large object word); the large object's own class.
constexpr u32 REACTION_DAMAGE_AT = 2164, LARGE_OBJECT = 1;
// A large object's word +456 and its collision body.
constexpr u32 WORD456_AT = 456, BODY_AT = 344;

bool among(const std::vector<u32>& types, u32 type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool own_damage(u32 type) {
  for (const TableOp& op : life_ops())
    if (op.type == type && op.slot == SLOT_DAMAGE) return op.routine != LOBJ_APPLY_DAMAGE;
  return false;
}

TEST_F(LevelLivesTest, TheLivingObjectsLoseTheirHealthAndKeepWhatTheNativesSet) {
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
  ASSERT_TRUE(frames(8));
  u32 controlled = 0, died = 0;
  for (u32 type : level_classes::living_classes()) {
    SCOPED_TRACE(level_classes::instance_name(type));
    const u32 o = object_of(type);
    ASSERT_NE(o, 0u);
    const u32 v = o + guest::LO_VITALITY;
    const s32 health = s32(get_u32(v + guest::VITAL_HEALTH));
    const bool dead = (get_u8(o + guest::LO_F492) & DEAD) != 0;
    const bool death_events = (get_u8(o + guest::LO_F495) & DEATH_EVENTS_SENT) != 0;
    EXPECT_EQ(s32(get_u32(v + guest::VITAL_HEALTH_MAX)), 1) << "it lived, of its definition's health";
    if (guest::obj_is_kind_of(ctx, o, guest::COB_CLASS) && !own_damage(type)) {
      // Hit by the box: the large object's damage kills no controlled object.
      ++controlled;
      EXPECT_EQ(health, 1 - HIT_AMOUNT) << "the hit's whole amount taken";
      EXPECT_FALSE(death_events);
      continue;
    }
    ++died;
    EXPECT_TRUE(death_events);
    if (among(hit_at_start(), type)) {
      // Killed by its hit, which began its timed reaction; the box's hit, by the
      // same sender within a second, is refused, but not before it has cleared the dead flag as
      // every hit does. The large object's own update has run the reaction's repetitions, each
      // through the damage operation, and ended it.
      EXPECT_EQ(s32(get_u32(o + REACTION_DAMAGE_AT)), REACTION_DAMAGE) << "the reaction began";
      if (type == LARGE_OBJECT) {
        EXPECT_EQ(health, -REACTION_REPEATS * REACTION_DAMAGE);
        EXPECT_EQ(get_u8(o + guest::LO_F489) & REACTION_RUNNING, 0) << "the reaction ended";
      } else {
        EXPECT_LE(health, 0);
      }
      EXPECT_FALSE(dead);
    } else if (among(die_by_method(), type)) {
      // Dead by its method; the box's hit then takes the amount again, and is no second kill.
      EXPECT_EQ(health, -HIT_AMOUNT);
      EXPECT_FALSE(dead);
    } else {
      EXPECT_EQ(health, 0) << "killed by the box's hit";
      EXPECT_TRUE(dead);
    }
  }
  EXPECT_GT(controlled, 0u);
  EXPECT_GT(died, 0u);

  // The candidate lists as the script's steps left them while the controlled objects lived.
  const auto object = [&](u32 type) { return object_of(type); };
  const auto list = [&](u32 holder, u32 n) {
    return object(holder) + (n == 0 ? guest::CO_CAND_LIST0 : n == 1 ? guest::CO_CAND_LIST1 : guest::CO_CAND_LIST2);
  };
  struct Held {
    u32 holder, n, key;
    bool in;
  };
  // Class 2's: class 1's object pushed to all three, class 7's pushed to list 0 and removed;
  // class 3's: class 1's pushed to all, list 0 cleared.
  for (const Held& h : {Held{2, 0, 1, true}, Held{2, 1, 1, true}, Held{2, 2, 1, true},
                        Held{2, 0, 7, false}, Held{3, 1, 1, true}, Held{3, 2, 1, true}}) {
    const u32 at = list(h.holder, h.n), key = object(h.key);
    const bool in = h.n == 2 ? guest::cand_list4_contains(ctx, at, key) != 0
                             : guest::cand_list_contains(ctx, at, key) != 0;
    EXPECT_EQ(in, h.in) << "class " << h.key << " in list " << h.n << " of class " << h.holder;
  }
  EXPECT_EQ(get_u32(list(3, 0) + guest::CAND_COUNT), 0u) << "class 3's list 0 cleared";
  EXPECT_EQ(get_u32(object(WORD456_OF) + WORD456_AT), WORD456);
  EXPECT_NE(get_u32(object(HELD) + BODY_AT), 0u) << "let go, it has its body again";
}

}  // namespace
}  // namespace level_lives
