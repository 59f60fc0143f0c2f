// The level of scene records (level_scene_records.h) played: both runs of the scene reach their
// end record within the frames and are torn down, their light given back, their owner's two
// script events each run once a run, the list-3 members made as animated props of the statue's
// definition; nothing of the frames reads or writes outside what the records own.
#include <string>

#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_scene_records.h"

namespace level_scene_records {
namespace {

class LevelSceneRecordsTest : public LevelSceneRecords {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  // The scene's data as the directory loaded it (group (3, RECORDS_SCENE)).
  u32 scene() { return get_u32(record(3, RECORDS_SCENE, 1003) + 20); }
  // Objects of the animated props' class in the global object list.
  u32 props() {
    u32 n = 0;
    for (u32 o = get_u32(guest::startup::G_OBJLIST_HEAD), k = 0; o != 0 && k < 256;
         o = get_u32(o), ++k)
      if (get_u32(o + guest::GOBJ_DESCRIPTOR) == 0x36f5f8) ++n;
    return n;
  }
};

TEST_F(LevelSceneRecordsTest, BothRunsPlayEveryRecordToTheEnd) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  EXPECT_EQ(props(), 1u + 2 * 2) << "the statue and each run's two list-3 members";
  std::string err;
  played_vif1(&err);
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[xnode]"), 0u) << err;
  const u32 table = get_u32(SEQ_TABLE);
  for (s32 i = 0; i < s32(get_u32(SEQ_SLOT_COUNT)); ++i)
    EXPECT_FALSE(get_u32(table + SEQSLOT_BYTES * i + SEQSLOT_KIND) == u32(SEQ_KIND_SCENE) &&
                 get_u32(table + SEQSLOT_BYTES * i + SEQSLOT_SCENE) == scene())
        << "slot " << i << " still runs the scene";
  EXPECT_EQ(global(EVENT_GLOBAL), 4u) << "each run's two script events";
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u) << "the scene's light given back";
  EXPECT_EQ(props(), 1u) << "the members the runs made, unlinked at their end";
}

}  // namespace
}  // namespace level_scene_records
