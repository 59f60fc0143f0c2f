#include "tests/sweep/sweep_levels.h"

namespace sweep {

const std::vector<SweepLevel>& sweep_levels() {
  using level_fixture::Gif, level_fixture::LevelMachine, level_fixture::Shots;
  static const std::vector<SweepLevel> levels = {
      // The drawn level: the textured room, the animated statue, the script, its shot and bank.
      {"drawn", [] { return std::make_unique<Swept<LevelMachine>>(Gif::TO_GS, Shots::PLAIN); }},
      // The same with a drawn shot of three parts over the room's floor in the collision.
      {"drawn-shot",
       [] { return std::make_unique<Swept<LevelMachine>>(Gif::TO_GS, Shots::WITH_DRAWN_PARTS); }},
  };
  return levels;
}

}  // namespace sweep
