// Fixture of the tests of the attachment pool, the trigger handlers, the volley and the task-pool
// tasks: the start-up fixture with the real modules these reach set up as their start-up leaves
// them when a test asks: the engine heap, the sound manager (the listener at the origin, banks
// made ready with positional events), the task pool, the effect handle registry (pooled effect
// objects whose table of operations is planted with recording stand-ins: game data), the camera
// controller slots, the controlled-object registry; and scene objects whose set-matrix slot moves
// them.
#pragma once
#include <array>
#include <map>
#include <vector>

#include "guest/startup/attacher_tasks_private.h"
#include "guest/system/system.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/startup/startup_test.h"

namespace startup_test {

// The class each block of the attachment construction builds: its table, where it keeps the kind
// and its kind operation.
struct AttClass {
  u32 table, kind_at, kind_op;
};
inline constexpr AttClass ATT_BUILT[] = {
    {0x398240, 24, 0x2d3640}, {0x394af0, 16, 0x19a160}, {0x394a90, 12, 0x199500},
    {0x394a50, 28, 0x1980f0}, {0x394ab0, 12, 0x1999d0}, {0x394a70, 12, 0x199510},
    {0x394a30, 28, 0x198cf0}, {0x394ab0, 12, 0x1999d0}, {0x394a10, 80, 0x197c30},
    {0x394ad0, 80, 0x199c10}};

class AttacherTasksTest : public sound_test::SoundFixture<StartupTest> {
 protected:
  void SetUp() override;
  // The start-up fixture's record of calls (the sound fixture's list of end callbacks shares
  // the name).
  std::vector<Call> calls(u32 address) const { return StartupTest::calls(address); }

  // The engine heap over an arena of `bytes` free bytes at ARENA.
  static constexpr u32 ARENA = 0x700000, ARENA_FREE = 0x6ffff0;
  void arena(u32 bytes);

  // A scene object at `object` with its table at +24 and an identity world matrix: slot +52
  // (set matrix) takes the matrix's translation as the object's position; further slots
  // record.
  void scene_object(u32 object, std::initializer_list<u32> slots = {});
  u32 object_slot(u32 object, u32 slot) { return get_u32(get_u32(object + 24) + slot); }
  // The matrices handed to an object's set-matrix slot, in order.
  std::map<u32, std::vector<test::Mat4>> matrices;

  // Registry slots {key, object, pad, active} of keys 0 and 1, and the count of objects.
  void registry(u32 object0, u32 object1, bool active0 = true, bool active1 = true);

  // The keyed resource directory of keyed-table slot `slot`: `records` (sorted by their key
  // pair) in an image at `image`.
  static constexpr u32 KEYED_DIRECTORIES = 0x3ba840;  // the level driver's four directory words
  void keyed_directory(u32 slot, u32 image, const std::vector<u32>& records);

  // ---- sounds ----
  // Bank `bank` ready with positional events of these ids, audible everywhere.
  void sound_bank(u32 bank, std::initializer_list<u32> events);
  // The sound manager's live instances: the bank and event ids, the position, whether keyed
  // on, the volume fade (start, target, rate).
  struct Playing {
    u32 handle, bank, event;
    test::Vec4 position;
    bool keyed_on;
    f32 fade, fade_target, fade_rate;
  };
  std::vector<Playing> playing();

  // ---- the task pool ----
  // `n` task records of 128 bytes on the engine heap, all free.
  void task_pool(u32 n);
  u32 task(u32 i);
  bool task_in_use(u32 node) { return (get_u8(node + guest::TASK_FLAGS) & guest::TASK_IN_USE) != 0; }
  // The tasks on the pool's active list, newest first.
  std::vector<u32> active_tasks();

  // ---- effects ----
  // The effect handle registry with `n` pooled effect objects of empty definitions of these
  // effect ids; their table's slots are recording stand-ins (fx_op(slot)), the set-matrix slot
  // moving the object as a scene object's does.
  void effects(std::initializer_list<s32> ids, u32 n);
  u32 fx_op(u32 slot) const { return FX_OPS + slot; }
  // The effect ids lent out and their objects, evictable list first.
  struct LiveEffect {
    s32 id, type;
    u32 object;
  };
  std::vector<LiveEffect> live_effects();
  static constexpr u32 FX_OPS = 0x01e40000;

  // ---- attachment classes ----
  // The tables of the classes the attachment construction builds (ATT_BUILT), as the game holds
  // them (two run-time words, then the operations): each class's own kind operation, the others
  // recording stand-ins shared by all classes (att_op(slot)).
  void attacher_classes();
  static constexpr u32 ATT_OPS = 0x01e80000;
  static u32 att_op(u32 slot) { return ATT_OPS + slot; }

  // ---- camera controllers ----
  // The controller slots: these controllers in order.
  void controllers(const std::vector<u32>& list);

 private:
  void record_matrix(GuestContext& c);
};

}  // namespace startup_test
