// A level of particle effects, on the effects level (level_effects.h): its effect data holds the
// effects level's effect EFFECT_ID, now with eight emitters, and a second effect
// SECOND_EFFECT_ID with six more, so that the emitters together carry every behaviour id of the
// behaviour table and every particle kind (sprites of each path and blend, trail and curve
// ribbons, model particles, oriented quads, particles with sub-lists), with start, stop and
// timed-stop conditions, frame animation and the effects' lights. The effect objects step their
// effects each frame (their update subscription) and draw them in the views (their collision
// volume's draw callback). Besides the ground effect of the effects level, the level's script
// starts the second effect at a point through the effect natives, moves and turns it, has it
// follow its object and stops it; and its instance "tasks" runs on its own object a task of each
// kind the task natives start (spins, a swing, an anchor, a turn, a path's move and turn, a
// wobble) and the two sound tasks, stopping and removing some of them by its timer.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_effects.h"

namespace level_particles {

using level_fixture::Gif;

constexpr u32 SECOND_EFFECT_ID = 8;
// The script's global that keeps the second effect's handle.
constexpr u32 HANDLE_GLOBAL = 28;
// The script's globals that keep the spin, swing and wobble task handles (stopped and removed by
// the tasks' timer, which clears them).
constexpr u32 SPIN_GLOBAL = 36, SWING_GLOBAL = 40, WOBBLE_GLOBAL = 44;
// The same for its two sounds (following the object, along a line of points: a task).
constexpr u32 FOLLOW_GLOBAL = 48, PATH_SOUND_GLOBAL = 52;

class LevelParticles : public level_effects::LevelEffects {
 protected:
  explicit LevelParticles(Gif gif = Gif::NOWHERE) : LevelEffects(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  void more_tasks(test::ScriptImageDesc& desc);

 public:
  // The level's effect data (LEVELS/PARTICLE.FX).
  static std::vector<u8> effect_data();
};

}  // namespace level_particles
