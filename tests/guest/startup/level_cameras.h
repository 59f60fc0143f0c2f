// A level of camera records, on the level fixture's machine (level_fixture.h): a controller
// selector (ScriptType22) of the level's script makes a path camera controller over its script
// instance's data (the parameter record, with its path points, held in the level's script image)
// and hands it to the camera director, whose frames then drive the view along the path.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tests/guest/startup/level_fixture.h"

namespace level_cameras {

using level_fixture::Gif;

// The path's points, all at the height PATH_Z; the curve bounds of the record are 0, so the camera
// keeps no distance from the path and stands on it.
constexpr f32 PATH_Z = 7.0f;
constexpr std::array<std::array<f32, 3>, 3> PATH = {{{-10, 4, PATH_Z}, {0, 5, PATH_Z}, {10, 4, PATH_Z}}};
// The record's height added to the focus point, and its zone: one zone up to the path's end,
// whose value (the world item the view is in) is item 0.
constexpr f32 FOCUS_HEIGHT = 1.5f;

class LevelCameras : public level_fixture::LevelMachine {
 protected:
  explicit LevelCameras(Gif gif = Gif::NOWHERE) : LevelMachine(gif) {}

  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;

  // The parameter record's words, as the level's script image holds them.
  static std::vector<u32> path_record();
};

}  // namespace level_cameras
