// Fixture of the tests of the attachment pool, the trigger handlers, the volley and the task-pool
// tasks: the start-up fixture plus recording stand-ins for every service these reach by guest
// address, behaving stand-ins for the pool's node helpers, scene objects whose set-matrix slot
// moves them, and a snapshot of the sound requests handed over.
#pragma once
#include <array>
#include <map>
#include <vector>

#include "guest/startup/attacher_tasks_private.h"
#include "guest/system/system.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {

// A SoundRequest as a stand-in saw it.
struct SoundSeen {
  u32 address = 0;
  std::array<f32, 4> position{};
  u32 word16 = 0, bank = 0, event = 0;
  u8 flag = 0;
};

class AttacherTasksTest : public StartupTest {
 protected:
  void SetUp() override;

  // Heap memory for the pool's nodes: an arena of `bytes` free bytes.
  static constexpr u32 ARENA = 0x700000, ARENA_FREE = 0x6ffff0;
  void arena(u32 bytes);

  // A scene object at `object` with its table at +24 and an identity world matrix: slot +52
  // (set matrix) takes the matrix's translation as the object's position; further slots
  // record.
  void scene_object(u32 object, std::initializer_list<u32> slots = {});
  u32 object_slot(u32 object, u32 slot) { return get_u32(get_u32(object + 24) + slot); }
  // The matrices handed to an object's set-matrix slot, in order.
  std::map<u32, std::vector<test::Mat4>> matrices;

  // The sound requests seen by sound_play and sound_create, in call order.
  std::vector<SoundSeen> sounds;

  // Registry slots {key, object, pad, active} of keys 0 and 1, and the count of objects.
  void registry(u32 object0, u32 object1, bool active0 = true, bool active1 = true);

  // The keyed resource directory of keyed-table slot `slot`: `records` (sorted by their key
  // pair) in an image at `image`. The lookup by guest address answers from it as the directory
  // does.
  static constexpr u32 KEYED_DIRECTORIES = 0x3ba840;  // the level driver's four directory words
  void keyed_directory(u32 slot, u32 image, const std::vector<u32>& records);

  // The seven floats of each fx_view_draw call.
  std::vector<std::array<f32, 7>> view_draws;

  // What the stand-ins answer.
  u32 sound_handle = 0;               // sound_create
  u32 task_node = 0;                  // rec_task_alloc
  u32 effect_handle = 0, effect_object = 0;  // handle_create, handle_get_object
  std::vector<u32> controllers;       // objslot_get by index; objslot_count
  u32 param_result = 1;               // the strand fade
  u32 in_view = 1;                    // volume_view_test
  u32 tally = 0;                      // group_tally_apply
  std::vector<u32> sector_hits;       // what the sector collector finds
  u32 ground_hit = 0;                 // the segment query's hit word
  f32 ground_t = 0.0f;                // and its nearest-hit parameter
  u32 next_projectile = 0x6f0000;     // kind objects created, 0x100 apart (0: none)

 private:
  void record_matrix(GuestContext& c);
};

}  // namespace startup_test
