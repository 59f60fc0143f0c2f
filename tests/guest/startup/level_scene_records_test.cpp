// The level of scene records (level_scene_records.h) played: both runs of the scene reach their
// end record within the frames and are torn down, their light given back, their owner's two
// script events each run once a run, the list-3 members made as animated props; the held scene
// started, timed and reset by the holder's timer; nothing of the frames reads or writes outside
// what the records own.
#include <string>
#include <vector>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_scene_records.h"
#include "tests/support/level_files.h"

namespace level_scene_records {
namespace {

class LevelSceneRecordsTest : public LevelSceneRecords {
 protected:
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  // A scene's data as the directory loaded it (group (3, number)).
  u32 scene(u32 number = RECORDS_SCENE) { return get_u32(record(3, number, 1003) + 20); }
  bool running(u32 scene_data) {
    using namespace guest;
    const u32 table = get_u32(SEQ_TABLE);
    for (s32 i = 0; i < s32(get_u32(SEQ_SLOT_COUNT)); ++i)
      if (get_u32(table + SEQSLOT_BYTES * i + SEQSLOT_KIND) == u32(SEQ_KIND_SCENE) &&
          get_u32(table + SEQSLOT_BYTES * i + SEQSLOT_SCENE) == scene_data)
        return true;
    return false;
  }
  // Objects of the animated props' class in the global object list.
  u32 props() {
    u32 n = 0;
    for (u32 o = get_u32(guest::startup::G_OBJLIST_HEAD), k = 0; o != 0 && k < 256;
         o = get_u32(o), ++k)
      if (get_u32(o + guest::GOBJ_DESCRIPTOR) == 0x36f5f8) ++n;
    return n;
  }
};

// The props' animations queued key events as the level played; its leave leaves the queue empty,
// no entry keeping a word of them.
TEST_F(LevelSceneRecordsTest, ItsLeaveLeavesTheKeyEventQueueEmpty) {
  using namespace guest;
  auto queue = [this] { return get_words(KEY_EVQ, KEY_EVQ_ENTRIES + KEVQ_ENTRY_BYTES * KEY_EVQ_MAX); };
  const std::vector<u32> none(queue().size(), 0u);
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(8));
  ASSERT_NE(queue(), none) << "the level queued key events";
  leave_level();
  EXPECT_EQ(queue(), none);
}

// The props the scene's runs made keep their transform nodes and bindings past their end (their
// memory goes with the level's): the leave leaves the helper pool as the start left it, every
// record free and holding none of the level's words, so a level that made more helpers than the
// next leaves that one nothing of its own.
TEST_F(LevelSceneRecordsTest, ItsLeaveLeavesTheHelperPoolAsTheStartLeftIt) {
  using namespace guest;
  auto pool = [this] {
    std::vector<u32> words = get_words(XNODE_ARRAY, XNODE_BYTES * HELPER_POOL_SIZE);
    for (u32 w : {XNODE_POOL_COUNT, XNODE_POOL_FREE, XNODE_POOL_USED, XBIND_POOL_COUNT,
                  XBIND_POOL_FREE, XBIND_POOL_USED})
      words.push_back(get_u32(w));
    const std::vector<u32> bindings = get_words(XBIND_ARRAY, XBIND_BYTES * HELPER_POOL_SIZE);
    words.insert(words.end(), bindings.begin(), bindings.end());
    return words;
  };
  boot();
  make_play_phase();
  ASSERT_EQ(get_u8(OBJHELPER_GUARD), 1u) << "the pool started";
  const std::vector<u32> start = pool();
  enter_level();
  ASSERT_TRUE(frames(8));
  const u32 nodes = get_u32(XNODE_POOL_COUNT);
  ASSERT_GE(nodes, 6u) << "the statue's, the kind object's and the members' nodes";
  ASSERT_GE(get_u32(XBIND_POOL_COUNT), 6u);
  leave_level();
  level_fixture::expect_fresh_words(pool(), start);
  // The next level takes its helpers from the start again.
  enter_level();
  ASSERT_TRUE(frames(8));
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), nodes) << "as many nodes taken as the first time";
  EXPECT_EQ(get_u32(XNODE_ARRAY + XNODE_VTABLE), XNODE_VT) << "the first node taken first";
}

TEST_F(LevelSceneRecordsTest, BothRunsPlayEveryRecordToTheEnd) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  EXPECT_EQ(props(), 1u + 2 * 2) << "the statue and each run's two list-3 members";
  EXPECT_EQ(global(HELD_GLOBAL), 1u) << "the held scene started";
  EXPECT_TRUE(running(scene(HELD_SCENE)));
  std::string err;
  played_vif1(&err);
  EXPECT_EQ(lines_with(err, "[io]"), 0u) << err;
  EXPECT_EQ(lines_with(err, "[xnode]"), 0u) << err;
  EXPECT_FALSE(running(scene())) << "a run of the scene still plays";
  EXPECT_FALSE(running(scene(HELD_SCENE))) << "the held scene was reset";
  EXPECT_EQ(get_f32(get_u32(VM_BASE) + LENGTH_GLOBAL), 10.0f) << "its length, in seconds";
  EXPECT_EQ(global(EVENT_GLOBAL), 4u) << "each run's two script events";
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u) << "the scene's light given back";
  EXPECT_EQ(props(), 1u) << "the members the runs made, unlinked at their end";
}

// The words of what a level's scene may leave to the next: the screen jitter's and blend's, the
// texture state stack's entries and the sound manager's instance table and records (but their
// serials and voices, which number every sound the machine and the IOP made).
std::vector<u32> left_words() {
  using namespace guest;
  std::vector<u32> words = {mem_load32(E_MAGNITUDE), mem_load32(E_PERIOD), mem_load8(E_ACTIVE),
                            mem_load32(N_BLEND_AMOUNT), mem_load8(N_BLEND_ON)};
  for (auto [from, bytes] : {std::pair<u32, u32>{E_OFFSETS, 64},
                             {TEXSTATE_STACK, TEXSTATE_BYTES * TEXSTATE_RECORDS},
                             {SOUND_MANAGER + SM_INST_TABLE, 4 * SOUND_INSTANCE_COUNT}})
    for (u32 a = 0; a < bytes; a += 4) words.push_back(mem_load32(from + a));
  for (u32 a = 0; a < SI_BYTES * SOUND_INSTANCE_COUNT; a += 4)
    if (a % SI_BYTES != SI_SERIAL && a % SI_BYTES != SI_VOICE)
      words.push_back(mem_load32(SOUND_MANAGER + SM_INSTANCES + a));
  return words;
}

// The level drawn: its frames' draws reach the GS.
class LevelSceneRecordsDrawn : public LevelSceneRecords {
 protected:
  LevelSceneRecordsDrawn() : LevelSceneRecords(Gif::TO_GS) {}
};

// A scene whose header word at +24 takes the game over (its world item and input lock bytes set)
// runs on to its renderer records within the frames, so its level turns the screen jitter and
// blend on, draws them and sets their magnitude and amount; one whose time-scale track's keys are
// huge runs the level's clock on, so its kind objects make and end sounds the plain scene's frames
// do not. The next level, the plain scene, starts from a fresh machine's: after its frames its
// renderers' words, its texture state stack and its sound instance records are a fresh machine's
// next level's.
TEST_F(LevelSceneRecordsDrawn, ALevelOfAChangedSceneLeavesTheNextTheRenderersAndSoundsOfAFreshMachine) {
  constexpr int FRAMES = 8;
  struct Change {
    u32 at, value;
    const char* what;
  };
  const Change changes[] = {{0x18, 0x101, "the scene takes the game over"},
                            {0x98, 0x7f000000, "a huge time scale"}};
  boot();
  make_play_phase();
  enter_level();
  ASSERT_TRUE(frames(FRAMES));
  ASSERT_TRUE(play_again(FRAMES));
  const std::vector<u32> fresh = left_words();
  leave_level();

  for (const Change& k : changes) {
    SCOPED_TRACE(k.what);
    restart();
    test::FileImage changed;
    changed.bytes = scene_data();
    changed.w32(k.at, k.value);
    std::string err;
    ASSERT_TRUE(entered_over("LEVELS/SCENE2.SEQ", changed.bytes, &err)) << err;
    ASSERT_TRUE(frames(FRAMES));
    ASSERT_NE(left_words(), fresh) << "the changed scene's level left other words";
    leave_level();
    make_file("LEVELS/SCENE2.SEQ", scene_data());
    enter_level();
    ASSERT_TRUE(frames(FRAMES));
    level_fixture::expect_fresh_words(left_words(), fresh);
    leave_level();
  }
}

}  // namespace
}  // namespace level_scene_records
