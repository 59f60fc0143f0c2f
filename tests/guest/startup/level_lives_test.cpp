// The level of living large objects hit and killed (level_lives.h), loaded and played: every
// living object of the large object's family has taken the hit its script sent and lost its
// health to it; each that is no controlled object, or whose class has a damage operation of its
// own, has died of it (the death's flag set, its death events sent, its health left at 0), while
// the large object's damage leaves a controlled object's health below 1 and no death.
#include <string>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/script/script.h"
#include "tests/guest/startup/level_lives.h"
#include "tests/support/script_asm.h"

namespace level_lives {
namespace {

class LevelLivesTest : public LevelLives {
 protected:
  u32 object_of(const std::string& name) {
    const u32 table = get_u32(guest::SCRIPT_STATICS);
    const u32 hash = test::script_hash(name);
    for (u32 i = 0; i < get_u32(table); ++i) {
      const u32 p = get_u32(table + 4 + 4 * i);
      if (get_u32(p + guest::SINST_NAME_ID) == hash) return get_u32(p + guest::SINST_NATIVE);
    }
    return 0;
  }
};

constexpr u8 DEAD = 0x02, DEATH_EVENTS_SENT = 0x20;

bool own_damage(u32 type) {
  for (const TableOp& op : life_ops())
    if (op.type == type && op.slot == SLOT_DAMAGE) return op.routine != LOBJ_APPLY_DAMAGE;
  return false;
}

TEST_F(LevelLivesTest, EveryLivingObjectIsHitAndLosesItsHealth) {
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
  ASSERT_TRUE(frames(8));
  u32 controlled = 0, died = 0;
  for (u32 type : level_classes::living_classes()) {
    SCOPED_TRACE(level_classes::instance_name(type));
    const u32 o = object_of(level_classes::instance_name(type));
    ASSERT_NE(o, 0u);
    const u32 v = o + guest::LO_VITALITY;
    const s32 health = s32(get_u32(v + guest::VITAL_HEALTH));
    EXPECT_EQ(s32(get_u32(v + guest::VITAL_HEALTH_MAX)), 1) << "it lived, of its definition's health";
    if (guest::obj_is_kind_of(ctx, o, guest::COB_CLASS) && !own_damage(type)) {
      ++controlled;
      EXPECT_EQ(health, 1 - HIT_AMOUNT) << "the hit's whole amount taken";
      EXPECT_EQ(get_u8(o + guest::LO_F495) & DEATH_EVENTS_SENT, 0);
    } else {
      ++died;
      EXPECT_EQ(health, 0) << "its death left no health";
      EXPECT_NE(get_u8(o + guest::LO_F492) & DEAD, 0);
      EXPECT_NE(get_u8(o + guest::LO_F495) & DEATH_EVENTS_SENT, 0);
    }
  }
  EXPECT_GT(controlled, 0u);
  EXPECT_GT(died, 0u);
}

}  // namespace
}  // namespace level_lives
