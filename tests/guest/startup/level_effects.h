// A level of effects, on the level fixture's machine (level_fixture.h): its effect data (type
// 1002 of the level's group, in place of the fixture's, which holds no effect) holds effect
// EFFECT_ID, one emitter of three behaviour records, relocated and resolved as the level starts;
// the level's script starts the effect on its object (a ground effect task, which keeps it on the
// ground under the object each frame), and the effect registry's object binds the effect's
// emitter.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_effects {

using level_fixture::Gif;

constexpr u32 EFFECT_ID = 7;
// The emitter's behaviour records: its spawn, its curves and its test (ids of the behaviour
// table).
constexpr u16 BEHAVIOUR_SPAWN = 1000, BEHAVIOUR_CURVES = 2003, BEHAVIOUR_TEST = 3000;
// How long the script's ground effect lasts (seconds: longer than the level's frames).
constexpr f32 EFFECT_SECONDS = 100.0f;
// The script's global that keeps the effect task's node.
constexpr u32 TASK_GLOBAL = 16;

class LevelEffects : public level_fixture::LevelMachine {
 protected:
  explicit LevelEffects(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
};

}  // namespace level_effects
