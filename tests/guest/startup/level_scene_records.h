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
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "guest/sequencer/sequencer.h"
#include "tests/guest/model_draw/anim_builder.h"
#include "tests/guest/startup/level_scenes.h"

namespace level_scene_records {

using level_fixture::Gif;

// A scene record's words, as the scene levels write them.
struct Body {
  std::vector<u32> w;
  Body& word(u32 v) { return w.push_back(v), *this; }
  Body& real(f32 v) { return word(std::bit_cast<u32>(v)); }
  Body& vec(f32 x, f32 y, f32 z) { return real(x).real(y).real(z); }
  Body& quat(f32 x, f32 y, f32 z, f32 q) { return vec(x, y, z).real(q); }
  // A NUL-terminated text padded to `bytes` (a multiple of 4).
  Body& text(const std::string& s, u32 bytes) {
    std::vector<u8> b(bytes, 0);
    std::memcpy(b.data(), s.data(), std::min<size_t>(s.size(), bytes - 1));
    for (u32 i = 0; i < bytes; i += 4)
      word(u32(b[i]) | u32(b[i + 1]) << 8 | u32(b[i + 2]) << 16 | u32(b[i + 3]) << 24);
    return *this;
  }
  // Key counts and keys: scalar keys (ease, duration, value), vector keys (ease, duration, x, y,
  // z and their tangents) and rotation keys (ease, duration, quaternion and its tangents).
  Body& scalars(std::initializer_list<std::pair<f32, f32>> keys) {
    word(u32(keys.size()));
    for (auto [ms, v] : keys) word(guest::SEQ_EASE_NONE).real(ms).real(v);
    return *this;
  }
  Body& vector_keys(std::initializer_list<std::array<f32, 4>> keys) {
    for (const auto& k : keys)
      word(guest::SEQ_EASE_SMOOTH).real(k[0]).vec(k[1], k[2], k[3]).vec(0, 0, 0);
    return *this;
  }
  Body& vectors(std::initializer_list<std::array<f32, 4>> keys) {
    return word(u32(keys.size())).vector_keys(keys);
  }
  Body& rotations(std::initializer_list<std::array<f32, 5>> keys) {
    word(u32(keys.size()));
    for (const auto& k : keys)
      word(guest::SEQ_EASE_NONE).real(k[0]).quat(k[1], k[2], k[3], k[4]).quat(0, 0, 0, 0);
    return *this;
  }
};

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
  static model_test::Desc prop_anim_desc();
  // The held scene's data.
  static std::vector<u8> held_scene_data();

 private:
  void add_resetter(test::ScriptImageDesc& desc);
};

}  // namespace level_scene_records
