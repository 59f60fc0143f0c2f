// A level of scene-driven models, on the scene records level (level_scene_records.h): a fifth
// scene record (type 1003, group (3, 4)) whose chain makes a list-1 member, a large object the
// sequencer's host creates (its resource, group (0, ACTOR_KIND), the statue's mesh and skin with
// the props' animations and a chain, a soft body of three points its creation builds), and
// drives it: its position, rotation, target, component and scalar
// tracks, its start pose, an animation, a walk and a turn, the one-off records of its model and
// object (an animation resource of the scene's own, switch, flag, component bytes, palette, the
// host's flag, a sound, a lookup, a message) and what hangs on its model: a second member, the level's effect, an object the host
// makes and its effect node. The level's instance "models" starts the scene at the level's start; the scene runs
// to its end record within the frames, which hands the member back to the host.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_scene_records.h"

namespace level_models {

using level_fixture::Gif;

// The scene's number (its group's second key), its member's id and the key its creator record
// gives the host (the second key of the large object's resource group, whose first is 0).
constexpr u32 MODELS_SCENE = 4;
constexpr s32 ACTOR = 3;
constexpr u32 ACTOR_KIND = 7;
// The second member (of the same resource), which the first carries, and its key.
constexpr s32 CARRIED = 4;
constexpr u32 CARRIED_KEY = 9;
// Where in the scene's data the animation resource of its own lies, which a record sets on the
// member's model.
constexpr u32 AUX_ANIM_AT = 48;
// Where the creator record puts the member (its position track starts there).
constexpr f32 ACTOR_AT[3] = {1.0f, -1.0f, 0.0f};

class LevelModels : public level_scene_records::LevelSceneRecords {
 protected:
  explicit LevelModels(Gif gif = Gif::NOWHERE) : LevelSceneRecords(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

 public:
  // The scene's data.
  static std::vector<u8> models_scene_data();
  // The large object's animation resource.
  static std::vector<u8> actor_anim_file();
};

}  // namespace level_models
