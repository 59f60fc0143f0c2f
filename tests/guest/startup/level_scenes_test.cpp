// The level of scenes and routines (level_scenes.h) loaded, played, left and loaded again: each
// of its records is read in play. The scene record's scene starts in a sequencer slot, waits and
// ends; the scene player reads the scene file its descriptor names into the sequencer's lent
// buffer and plays it with its time record, whose caption the frames lay out in font 3; the
// routine library's routine runs and its track calls the script back.
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world.h"
#include "tests/guest/startup/level_scenes.h"

namespace level_scenes {
namespace {

namespace gs = guest::startup;

class LevelScenesTest : public LevelScenes {
 protected:
  static constexpr int FRAMES = 30;
  static constexpr u32 APP_REWIND_SLOT = 20, RETURN_VOID = 0x1247b0;
  u32 global(u32 at) { return get_u32(get_u32(guest::VM_BASE) + at); }
  // The slot of the sequencer's table that runs `scene`, or 0.
  u32 slot_running(u32 scene) {
    using namespace guest;
    const u32 table = get_u32(SEQ_TABLE);
    if (table == 0) return 0;
    for (u32 i = 0; i < get_u32(SEQ_SLOT_COUNT) && i < 16; ++i) {
      const u32 s = table + SEQSLOT_BYTES * i;
      if (s32(get_u32(s + SEQSLOT_KIND)) == SEQ_KIND_SCENE && get_u32(s + SEQSLOT_SCENE) == scene)
        return s;
    }
    return 0;
  }
  std::vector<u8> bytes_at(u32 at, u32 n) {
    std::vector<u8> b(n);
    for (u32 i = 0; i < n; ++i) b[i] = get_u8(at + i);
    return b;
  }

  void check_played() {
    using namespace guest;
    // The scene record's scene started at the level's start and, its wait over, ended.
    EXPECT_EQ(global(STARTED_GLOBAL), 1u) << "SceneStart's answer";
    const u32 record_scene = get_u32(record(3, 0, 1003) + gs::RES_DATA);
    ASSERT_NE(record_scene, 0u);
    EXPECT_EQ(slot_running(record_scene), 0u) << "its wait over, the scene ended";
    // The scene player's scene: the file, read into the lent buffer, plays with its time record.
    const u32 companion = record(3, 1, 5000);
    ASSERT_NE(companion, 0u);
    const u32 table = get_u32(SEQ_TABLE);
    ASSERT_NE(table, 0u);
    u32 file_slot = 0;
    for (u32 i = 0; i < get_u32(SEQ_SLOT_COUNT) && i < 16; ++i) {
      const u32 s = table + SEQSLOT_BYTES * i;
      if (s32(get_u32(s + SEQSLOT_KIND)) == SEQ_KIND_SCENE) file_slot = s;
    }
    ASSERT_NE(file_slot, 0u) << "the scene file plays";
    EXPECT_EQ(get_u32(file_slot + SEQSLOT_TIME_RECORD), companion);
    const u32 scene = get_u32(file_slot + SEQSLOT_SCENE);
    EXPECT_EQ(get_u32(scene + SEQSCENE_RECORDS), scene + 32) << "its chain relocated";
    // The caption, laid out in font 3 by the frame's last text.
    const u32 captions = get_u32(companion + gs::RES_DATA);
    const u32 caption =
        captions + get_u32(captions + CTABLE_CAPTIONS + CAPTION_BYTES + CAPTION_TEXT);
    ASSERT_EQ(get_u32(TEXT_STATE + TLS_LINE_COUNT), 1u);
    EXPECT_EQ(get_u32(text_line(TEXT_STATE, 0) + TL_START), caption);
    EXPECT_EQ(get_u32(text_line(TEXT_STATE, 0) + TL_WIDTH), 8 * u32(CAPTION_LINE.size()));
    // The routine ran: its track called OnCue0; of the game's trigger conditions only player 0
    // inactive held (the level has no player), and its track, not armed again, fired once.
    EXPECT_GE(global(CUE_GLOBAL), 1u);
    EXPECT_EQ(global(CUE1_GLOBAL), 1u) << "player 0 inactive, once";
    EXPECT_EQ(global(CUE2_GLOBAL), 0u) << "no other trigger condition held";
  }
};

TEST_F(LevelScenesTest, EachRecordIsReadInPlayAndAgainAfterTheLevelIsLeft) {
  using namespace guest;
  boot();
  make_play_phase();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "the first load" : "loaded again");
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
    // The scene record's scene runs from the level's start; its sound, the bank's event 2 (an
    // alias of event 1), plays after its first wait, before the level's timer plays any.
    const u32 record_scene = get_u32(record(3, 0, 1003) + gs::RES_DATA);
    ASSERT_NE(record_scene, 0u);
    EXPECT_NE(slot_running(record_scene), 0u) << "the scene started";
    EXPECT_EQ(get_u32(SOUND_MANAGER + SM_INST_ACTIVE), 0u);
    ASSERT_TRUE(frames(4));
    ASSERT_EQ(get_u32(SOUND_MANAGER + SM_INST_ACTIVE), 1u) << "the scene's sound";
    EXPECT_EQ(get_u32(get_u32(sound_instance_at(SOUND_MANAGER, 0) + SI_EVENT) + SE_ID), 1u);
    played();
    check_played();
    leave_level();
  }
}

// A level left leaves the sequencer no slot table: the scene file's scene still ran at the leave.
// What the heap holds next where the table lay (here words that read as running slots of scenes
// at 0xbbbbbbbb) is no slot: the end of every running scene that a movie's start asks for (as
// the front end's movies do after a level) ends none, and reads nothing outside guest memory.
TEST_F(LevelScenesTest, ALevelLeftLeavesTheSequencerNoSlotTable) {
  using namespace guest;
  boot();
  make_play_phase();
  enter_level();
  played();
  const u32 table = get_u32(SEQ_TABLE);
  ASSERT_NE(table, 0u);
  bool running = false;
  for (u32 i = 0; i < get_u32(SEQ_SLOT_COUNT) && i < 16; ++i)
    running |= s32(get_u32(table + SEQSLOT_BYTES * i + SEQSLOT_KIND)) == SEQ_KIND_SCENE;
  ASSERT_TRUE(running) << "a scene runs at the leave";
  leave_level();
  EXPECT_EQ(get_u32(SEQ_TABLE), 0u);
  for (u32 i = 0; i < get_u32(SEQ_SLOT_COUNT) && i < 16; ++i) {
    put_u32(table + SEQSLOT_BYTES * i + SEQSLOT_KIND, u32(SEQ_KIND_SCENE));
    put_u32(table + SEQSLOT_BYTES * i + SEQSLOT_SCENE, 0xbbbbbbbb);
  }
  const test::IoWatch io;
  seq_reset_all(ctx);
  io.expect_none("the scenes' end after the level");
  EXPECT_EQ(get_u32(table + SEQSLOT_KIND), u32(SEQ_KIND_SCENE)) << "nothing written there";
}

// The routine player's runs and libraries are the play's and the level's: a level left for the
// menus leaves the player no run and no library, and the next load of the level registers its own
// library alone (nine loads in a row each load whole: the player holds eight); a level played
// again (its retry) starts its routine afresh, the last play's run ended. In each play the one
// run is the level's own routine, read in its own library, and its owner is the play's script
// instance: no call reaches an instance outside script memory, and one run calls its owner's
// OnCue0 at most once a frame.
TEST_F(LevelScenesTest, ARoutineRunsOnlyInThePlayThatStartedIt) {
  using namespace guest;
  const struct {
    const char* what;
    u32 exit_reason;  // 3 for the menus, 0 for the retry
    int plays;
  } cases[] = {{"left for the menus and loaded again, nine times", 3, 9},
               {"played again", 0, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The application's operation at a replay's rewind (its table's slot +20, which no document
    // gives): a stand-in that does nothing.
    put_u32(gs::VT_APP + APP_REWIND_SLOT, RETURN_VOID);
    boot();
    make_play_phase();
    for (int play = 0; play < k.plays; ++play) {
      SCOPED_TRACE("play " + std::to_string(play));
      enter_level();
      ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
      const u32 library = get_u32(record(16, 0, 9000) + gs::RES_DATA);
      ASSERT_NE(library, 0u);
      EXPECT_EQ(get_u32(ROUTINE_PLAYER + RPLAYER_LIB_COUNT), 1u) << "the level's library alone";
      EXPECT_EQ(get_u32(ROUTINE_PLAYER + RPLAYER_LIBS), library);
      const u32 cues = global(CUE_GLOBAL);
      const u32 run = get_u32(ROUTINE_PLAYER + RPLAYER_SLOTS) + RSLOT_RUN;
      const f32 from = get_f32(run + RRUN_ELAPSED);
      testing::internal::CaptureStderr();
      const bool ran = frames(FRAMES);
      const std::string lines = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(ran);
      EXPECT_EQ(lines_with(lines, "[script]"), 0u) << lines;
      ASSERT_EQ(get_u32(ROUTINE_PLAYER + RPLAYER_ACTIVE), 1u) << "the play's own run";
      const u32 def = get_u32(get_u32(ROUTINE_PLAYER + RPLAYER_SLOTS) + RSLOT_RUN + RRUN_DEF);
      EXPECT_GE(def, library);
      EXPECT_LT(def, library + res_bytes_left(library)) << "its definition, in its library";
      EXPECT_GE(global(CUE_GLOBAL), cues + 1) << "the routine called its owner";
      EXPECT_LE(global(CUE_GLOBAL), cues + FRAMES) << "one run's calls";
      // Its track fires once a wait: at most once in each ROUTINE_WAIT of the run's time.
      const f32 ran_for = get_f32(run + RRUN_ELAPSED) - from;
      EXPECT_GT(ran_for, 2 * ROUTINE_WAIT);
      EXPECT_LE(f32(global(CUE_GLOBAL) - cues), ran_for / ROUTINE_WAIT)
          << "calls in " << ran_for << " seconds";
      put_u32(gs::PLAY_PHASE + gs::PP_EXIT_REASON, k.exit_reason);
      cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
      if (k.exit_reason == 3) {
        EXPECT_EQ(get_u32(ROUTINE_PLAYER + RPLAYER_ACTIVE), 0u) << "no run of the left level";
        EXPECT_EQ(get_u32(ROUTINE_PLAYER + RPLAYER_LIB_COUNT), 0u) << "no library of it";
      }
    }
    restart();
  }
}

}  // namespace
}  // namespace level_scenes
