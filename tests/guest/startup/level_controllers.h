// A level of camera controllers, on the camera records' level (level_cameras.h): besides its path
// camera, a controller selector (ScriptType22) of the level's script for each controller class
// the selectors make (follow, pivot, path pair, orbit, point, path eye, follow quad, focus quad,
// cone, behind-path, the state-handler classes' offset, anchor, rail, follow and aim, and segment
// path; the path pair, the focus quad and the cone twice, in each of their modes), each over its
// script instance's data as the class's parameter record, whose subject cells (and, for the
// state-handler classes, first listener cell) name the selector's own instance. At the level's start each selector makes its
// controller and activates it (the director runs its activation and asks its world item), in
// that order; the last one then tracks itself and the first as targets, adds a zoom and a shake
// node, saves its view, blends to the path pair's controller and (queued) back to the saved
// view, and its timers blend to the path eye's and then to the focus quad's controller, the
// second also giving up the first selector as a target; the state-handler classes' selectors
// each start a timer of their own, whose handler stops it and blends at once to its controller,
// one frame after another: the frames run the transitions (each incoming controller's
// transition-begins operation), the modifier nodes and the framing.
#pragma once
#include <string>
#include <vector>

#include "tests/guest/startup/level_cameras.h"

namespace level_controllers {

using level_fixture::Gif;

// How many selectors the level adds (one per entry of its class list).
constexpr u32 SELECTORS = 19;
// The blend's duration (seconds): within the swept frames.
constexpr f32 BLEND_SECONDS = 0.05f;

class LevelControllers : public level_cameras::LevelCameras {
 protected:
  explicit LevelControllers(Gif gif = Gif::NOWHERE) : LevelCameras(gif) {}

  void more_game_data() override;
  void more_script(test::ScriptImageDesc& desc) override;
};

}  // namespace level_controllers
