// The level of effects (level_effects.h) loaded, played, left and loaded again: the effect data
// is relocated with its behaviours resolved, and the script's effect binds its emitter to the
// effect's definition and stays on the level's object through the frames.
#include <vector>

#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_effects.h"

namespace level_effects {
namespace {

namespace gs = guest::startup;

class LevelEffectsTest : public LevelEffects {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }

  void check_played() {
    using namespace guest;
    const u32 data = get_u32(PS_EFFECT_DATA);
    ASSERT_NE(data, 0u) << "the level's effect data";
    const u32 table = data + get_u32(data + ED_EFFECTS);
    ASSERT_EQ(get_u32(table), EFFECT_ID);
    const u32 def = get_u32(table + 4);
    const u32 emitter = get_u32(def);
    ASSERT_NE(emitter, 0u);
    // The behaviours resolved to functions of the behaviour table.
    for (u32 r : {EMD_A, EMD_B, EMD_D})
      EXPECT_NE(get_u32(get_u32(emitter + r) + BR_FUNCTION), 0u) << r;
    EXPECT_EQ(get_u32(emitter + EMD_C), 0u);
    // The script's effect: its task holds the effect object, started with the effect.
    const u32 node = global(TASK_GLOBAL);
    ASSERT_NE(node, 0u);
    const u32 object = get_u32(node + gs::GROUNDFX_OBJECT);
    ASSERT_NE(object, 0u);
    EXPECT_EQ(get_u32(object + EOBJ_TYPE), EFFECT_ID);
    EXPECT_EQ(get_u32(object + EOBJ_GROUP + FI_DEF), def);
    EXPECT_NE(get_u32(object + EOBJ_GROUP + FI_EMITTERS), 0u) << "its first emitter bound";
  }
};

TEST_F(LevelEffectsTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    played();
    check_played();
    leave_level();
  }
}

}  // namespace
}  // namespace level_effects
