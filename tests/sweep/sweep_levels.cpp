#include "tests/sweep/sweep_levels.h"

#include "tests/guest/startup/level_cameras.h"
#include "tests/guest/startup/level_controllers.h"
#include "tests/guest/startup/level_classes.h"
#include "tests/guest/startup/level_data.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/guest/startup/level_front_end.h"
#include "tests/guest/startup/level_game_state.h"
#include "tests/guest/startup/level_keyed.h"
#include "tests/guest/startup/level_machines.h"
#include "tests/guest/startup/level_lives.h"
#include "tests/guest/startup/level_menus.h"
#include "tests/guest/startup/level_models.h"
#include "tests/guest/startup/level_particles.h"
#include "tests/guest/startup/level_scene_records.h"
#include "tests/guest/startup/level_scenes.h"
#include "tests/guest/startup/level_systems.h"
#include "tests/guest/startup/level_texts.h"
#include "tests/guest/startup/level_types.h"
#include "tests/guest/startup/level_world.h"

namespace sweep {

const std::vector<SweepLevel>& sweep_levels() {
  using level_fixture::Gif, level_fixture::LevelMachine, level_fixture::Shots;
  static const std::vector<SweepLevel> levels = {
      // The drawn level: the textured room, the animated statue, the script, its shot and bank.
      {"drawn", [] { return std::make_unique<Swept<LevelMachine>>(Gif::TO_GS, Shots::PLAIN); }},
      // The same with a drawn shot of three parts over the room's floor in the collision.
      {"drawn-shot",
       [] { return std::make_unique<Swept<LevelMachine>>(Gif::TO_GS, Shots::WITH_DRAWN_PARTS); }},
      // The levels of more content (tests/guest/startup/level_*.h).
      {"texts", [] { return std::make_unique<Swept<level_texts::LevelTexts>>(Gif::TO_GS); }},
      {"scenes", [] { return std::make_unique<Swept<level_scenes::LevelScenes>>(Gif::TO_GS); }},
      {"scene-records",
       [] { return std::make_unique<Swept<level_scene_records::LevelSceneRecords>>(Gif::TO_GS); }},
      {"keyed", [] { return std::make_unique<Swept<level_keyed::LevelKeyed>>(Gif::TO_GS); }},
      {"front-end", [] { return std::make_unique<Swept<level_front_end::LevelFrontEnd>>(Gif::TO_GS); }},
      // The front end as the game runs it: the boot flow and the menus, driven by the pad.
      {"menus", [] { return std::make_unique<Swept<level_menus::LevelMenus>>(Gif::TO_GS); }},
      // The same with the game state as the start leaves it and a save on the card.
      {"game-state",
       [] { return std::make_unique<Swept<level_game_state::LevelGameState>>(Gif::TO_GS); }},
      {"cameras", [] { return std::make_unique<Swept<level_cameras::LevelCameras>>(Gif::TO_GS); }},
      {"controllers",
       [] { return std::make_unique<Swept<level_controllers::LevelControllers>>(Gif::TO_GS); }},
      {"effects", [] { return std::make_unique<Swept<level_effects::LevelEffects>>(Gif::TO_GS); }},
      {"particles",
       [] { return std::make_unique<Swept<level_particles::LevelParticles>>(Gif::TO_GS); }},
      {"world", [] { return std::make_unique<Swept<level_world::WorldLevel>>(Gif::TO_GS); }},
      {"systems",
       [] { return std::make_unique<Swept<level_systems::LevelSystems>>(Gif::TO_GS); }},
      {"classes", [] { return std::make_unique<Swept<level_classes::LevelClasses>>(Gif::TO_GS); }},
      {"data", [] { return std::make_unique<Swept<level_data::LevelData>>(Gif::TO_GS); }},
      {"machines",
       [] { return std::make_unique<Swept<level_machines::LevelMachines>>(Gif::TO_GS); }},
      {"types", [] { return std::make_unique<Swept<level_types::LevelTypes>>(Gif::TO_GS); }},
      {"models", [] { return std::make_unique<Swept<level_models::LevelModels>>(Gif::TO_GS); }},
      {"lives", [] { return std::make_unique<Swept<level_lives::LevelLives>>(Gif::TO_GS); }},
  };
  return levels;
}

}  // namespace sweep
