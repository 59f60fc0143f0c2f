// A level of scene records, on the scenes level (level_scenes.h): a third scene record (type
// 1003, group (3, 2)) whose chain holds a record for each loader of the sequencer's record table
// that scene data can reach without an object class no document gives: the slot's fade, render
// value, time-scale and colour tracks; the camera's path, rotation, field of view, target, view
// parameter and snapshot and the host's shake; a list-2 member (an effect of the level's effect
// data, shown, moved and turned along its tracks, hidden again); a list-4 light (switched on,
// moved, coloured and ranged along its tracks, switched off); list-3 members, animated props of a
// definition of the statue's mesh and skin with animations of their own (stepped and posed each
// frame, as the statue now is), their tracks, their animations started by the object commands,
// their switches and restore states; the renderer and
// host settings and the owner's two script events. The level's instance "records" starts it
// twice, placed by its own matrix and by its position (the scene's point record), so both
// placement modes run, and owns both runs; the scene runs to its end record within the frames.
// A fourth scene record (group (3, 3)) takes the game over and waits: the level's instance
// "holder" starts it under its own name and, by its timer, asks its elapsed time and length and
// resets it.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_scenes.h"

namespace level_scene_records {

using level_fixture::Gif;

// The scene's number (its group's second key) and its member ids.
constexpr u32 RECORDS_SCENE = 2;
constexpr s32 MEMBER = 1;
// The script's global that counts the owner's script events.
constexpr u32 EVENT_GLOBAL = 32;
// The held scene's number, and the globals that keep its start's answer and its length.
constexpr u32 HELD_SCENE = 3, HELD_GLOBAL = 36, LENGTH_GLOBAL = 40;

class LevelSceneRecords : public level_scenes::LevelScenes {
 protected:
  explicit LevelSceneRecords(Gif gif = Gif::NOWHERE) : LevelScenes(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

 public:
  // The scene's data.
  static std::vector<u8> scene_data();
  // The animation resource of the list-3 members' definition.
  static std::vector<u8> prop_anim_file();
  // The held scene's data.
  static std::vector<u8> held_scene_data();

 private:
  void add_resetter(test::ScriptImageDesc& desc);
};

}  // namespace level_scene_records
