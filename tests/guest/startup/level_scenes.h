// A level of scenes and routines, on the level fixture's machine (level_fixture.h): a scene
// record (type 1003, group (3, 0)) that the level's script starts in the sequencer; a scene
// player (ScriptType15) whose scene, group (3, 1), is a scene file (type 1005: its descriptor
// names the file SCENE_FILE below the data root, read into the sequencer's lent buffer) with a
// time record (type 5000: a caption table) drawn in font 3 (group (21, 4)); and a routine library
// (type 9000, the trigger definitions of group (16, 0)) whose routine the script submits, its
// tracks calling back the script's OnCue0 on a wait and OnCue1 on the game's trigger conditions. Before the play phase the front end's start mode has
// named the sequencer's host and installed the game's routine handlers, as it does before any
// level.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_scenes {

using level_fixture::Gif;

// The scene record: a wait of SOUND_AT_MS, the fixture's bank's event SCENE_EVENT, a wait of
// SCENE_WAIT_MS, the end (the scene's sound comes after the level's start, whose sounds are
// dropped).
constexpr u32 SCENE_EVENT = 2;
constexpr f32 SOUND_AT_MS = 20.0f, SCENE_WAIT_MS = 30.0f;
// The scene file: a wait of FILE_WAIT_MS (the level's frames end before it) and the end; its
// caption from its start.
constexpr const char* SCENE_FILE = "LEVELS/SC01.SCN";
constexpr f32 FILE_WAIT_MS = 10000.0f;
extern const std::u16string CAPTION_LINE;
constexpr char GLYPH = 'C';
// The routine: its id, and the script's globals that its tracks' calls of OnCue0, OnCue1 and
// OnCue2 count; the first track fires on a random wait of ROUTINE_WAIT seconds (its least and
// its most), the others on the game's trigger conditions (level_scenes.cpp).
constexpr u32 ROUTINE_ID = 7, CUE_GLOBAL = 20, CUE1_GLOBAL = 28, CUE2_GLOBAL = 32;
constexpr u32 CUE_GLOBALS[3] = {CUE_GLOBAL, CUE1_GLOBAL, CUE2_GLOBAL};
constexpr f32 ROUTINE_WAIT = 0.05f;
// The script's global that keeps SceneStart's answer.
constexpr u32 STARTED_GLOBAL = 24;

class LevelScenes : public level_fixture::LevelMachine {
 protected:
  explicit LevelScenes(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override;
  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
  void front_end() override;

  // The record of the level's slot under the group {key1, key2} and id.
  u32 record(u32 key1, u32 key2, u32 id);
};

}  // namespace level_scenes
