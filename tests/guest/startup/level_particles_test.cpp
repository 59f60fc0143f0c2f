// The level of particle effects (level_particles.h) played: the ground effect's object steps its
// eight emitters (each of them under way, its first one through its timed stop) and has run its
// light out; the script's second effect was started and, by its timer, stopped, its handle
// forgotten, and its tasks' timer stopped the spin and the swing and removed the wobble; nothing
// of the frames left the memory the effect data and the pools own.
#include <string>

#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_particles.h"

namespace level_particles {
namespace {

namespace gs = guest::startup;

class LevelParticlesTest : public LevelParticles {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
};

TEST_F(LevelParticlesTest, EveryEmitterStepsAndTheScriptsEffectStops) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  for (u32 g : {SPIN_GLOBAL, SWING_GLOBAL, WOBBLE_GLOBAL, PATH_SOUND_GLOBAL})
    EXPECT_NE(global(g), 0u) << "the task of global " << g << " started";
  std::string err;
  played_vif1(&err);
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[effects]"), 0u) << err;
  const u32 node = global(level_effects::TASK_GLOBAL);
  ASSERT_NE(node, 0u);
  const u32 object = get_u32(node + gs::GROUNDFX_OBJECT);
  ASSERT_NE(object, 0u);
  const u32 group = object + EOBJ_GROUP;
  for (u32 i = 0; i < 8; ++i) {
    const u32 e = fx_instance_slot(group, i);
    ASSERT_NE(e, 0u) << i;
    EXPECT_NE(get_u32(e + EM_SPAWNER), 0u) << "emitter " << i << " bound";
    EXPECT_GT(get_f32(e + EM_AGE), 0.0f) << "emitter " << i << " emitting";
  }
  EXPECT_GE(fx_emitter_state(fx_instance_slot(group, 0)), 2u) << "the timed stop";
  EXPECT_EQ(get_u32(group + FI_LIGHT_STATE), 4u) << "the light ran out";
  EXPECT_EQ(s32(get_u32(group + FI_LIGHT_INDEX)), -1) << "and gave its entry back";
  EXPECT_EQ(global(HANDLE_GLOBAL), 0u) << "the second effect stopped and its handle cleared";
  for (u32 g : {SPIN_GLOBAL, SWING_GLOBAL, WOBBLE_GLOBAL, FOLLOW_GLOBAL, PATH_SOUND_GLOBAL})
    EXPECT_EQ(global(g), 0u) << "the task of global " << g << " stopped or removed";
}

}  // namespace
}  // namespace level_particles
