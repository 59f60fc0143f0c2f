// A level whose main pack is missing, cut to its first 8 bytes or filled with 0xbb, on the real
// code: the play phase's load finds no pack. Its buffer, which took all the heap had but 256
// bytes, once stayed taken, the phase started the level's modules all the same and the soft
// bodies' pools, finding no heap, ended the run. The level has none now, with one line: the
// buffer goes back to the heap, no module is started, the phase is done at its first update and
// leaves for the menus, and the next load of the sound level plays as on a fresh machine.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere: the frames are compared by what VIF1
// received.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_main_pack_test {

using namespace level_fixture;

// The heap's bottom pointer (a word of the executable's data) and the pack buffer's alignment,
// the most a buffer given back leaves behind it.
constexpr u32 HEAP_BOTTOM = 0x399a60, PACK_ALIGNMENT = 128;
constexpr int FRAMES = 8;
constexpr const char* MAIN_PACK = "LEVELS/L01.PAK";

class LevelMainPack : public LevelMachine {
 protected:
  LevelMainPack() : LevelMachine(Gif::NOWHERE) {}

  std::vector<u8> main_pack() { return file(MAIN_PACK); }
  std::vector<u8> file(const char* name) {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The level booted and entered over the files as a case left them: it has none, as `line`
  // says (the one "[level]" line); what its packs took is given back, no module is started, and
  // the phase plays nothing: done at its first update, it leaves for the menus.
  void enter_expecting_no_level(const std::string& line) {
    using namespace guest;
    boot();
    make_play_phase();
    const u32 bottom = get_u32(HEAP_BOTTOM);
    testing::internal::CaptureStderr();
    enter_level();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines_with(err, "[level]"), 1u) << err;
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[softbody]"), 0u) << err;
    EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u) << "no pack";
    EXPECT_LT(get_u32(HEAP_BOTTOM) - bottom, PACK_ALIGNMENT) << "the packs' memory given back";
    EXPECT_NE(get_u32(WORLD_STATE + WS_STATE), 1u) << "no world";
    EXPECT_EQ(game_keytable_find(ctx, 3, 1, 0), 0u) << "no directory left";
    EXPECT_EQ(objslot_get(ctx, 0), 0u) << "no module started: no camera rig";
    EXPECT_EQ(cxx_vcall<u32>(ctx, gs::PLAY_PHASE, gs::PHASE_UPDATE), 1u);
    testing::internal::CaptureStderr();
    cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PHASE_NEXT), 3u);
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_MODE), 0u);
  }
  // The sound level entered and played: what VIF1 received over its first frames.
  u64 sound_level_frames() {
    enter_level();
    EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    EXPECT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
    const u64 before = dmac_stats.qwords[1];
    EXPECT_TRUE(frames(FRAMES));
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    return dmac_stats.qwords[1] - before;
  }
};

TEST_F(LevelMainPack, AMainPackMissingOrRefusedGivesTheLevelNoneAndTheRunGoesOn) {
  using namespace guest;
  boot();
  make_play_phase();
  const u64 fresh = sound_level_frames();
  ASSERT_GT(fresh, 0u);
  const std::vector<u8> sound = main_pack();
  ASSERT_GT(sound.size(), 8u);
  struct Case {
    const char* what;
    bool missing;
    std::vector<u8> bytes;
  };
  const Case cases[] = {{"missing", true, {}},
                        {"cut to 8 bytes", false, {sound.begin(), sound.begin() + 8}},
                        {"filled with 0xbb", false, std::vector<u8>(sound.size(), 0xbb)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    host::diag_limits_reset();
    if (k.missing)
      std::filesystem::remove(root / MAIN_PACK);
    else
      make_file(MAIN_PACK, k.bytes);
    enter_expecting_no_level(
        "[level] main pack \"LEVELS/L01.PAK\" is missing or refused: the level has none");
    // The next load, of the sound level, plays as on a fresh machine.
    make_file(MAIN_PACK, sound);
    EXPECT_EQ(sound_level_frames(), fresh);
  }
}

// The main pack's resource directory refused as it is attached (cut to 8 bytes, filled with
// 0xbb: a negative group count): the game idled for ever in the level's load. The level has
// none now, as with a main pack refused: one line, what the packs took goes back to the heap,
// the phase leaves for the menus, and the sound level plays after it as on a fresh machine.
TEST_F(LevelMainPack, ADirectoryThatCannotBeBuiltGivesTheLevelNone) {
  using namespace guest;
  constexpr const char* DIRECTORY = "LEVELS/DIR.KEY";
  boot();
  make_play_phase();
  const u64 fresh = sound_level_frames();
  ASSERT_GT(fresh, 0u);
  const std::vector<u8> sound = file(DIRECTORY);
  ASSERT_GT(sound.size(), 8u);
  const std::pair<const char*, std::vector<u8>> cases[] = {
      {"cut to 8 bytes", {sound.begin(), sound.begin() + 8}},
      {"filled with 0xbb", std::vector<u8>(sound.size(), 0xbb)}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    restart();
    host::diag_limits_reset();
    make_file(DIRECTORY, bytes);
    enter_expecting_no_level(
        "[level] main pack \"LEVELS/L01.PAK\": its resource directory cannot be built: the "
        "level has none");
    make_file(DIRECTORY, sound);
    EXPECT_EQ(sound_level_frames(), fresh);
  }
}

// An entry of a type the directory knows no class for is made of the fallback class, whose
// table this machine's game data leaves empty: its preparation was a call through 0, which ended
// the run. An operation of 0 is not called: the object is kept as made, a line for each
// operation, and the level loads and plays.
TEST_F(LevelMainPack, AnObjectWhoseClassHasNoOperationIsKeptAsMade) {
  using namespace guest;
  constexpr const char* DIRECTORY = "LEVELS/DIR.KEY";
  constexpr u32 FALLBACK_CLASS = 0x394c20;
  ASSERT_EQ(get_u32(FALLBACK_CLASS + gs::RES_PREPARE), 0u) << "the class's table is not planted";
  std::vector<u8> bytes = file(DIRECTORY);
  // The first group's first entry (its type word), as directory_image lays it out: the tag, the
  // version, the count of groups and their offsets, then each group's key pair, count and
  // 16-byte entries.
  auto word = [&bytes](u32 at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | u32(bytes[at + 3]) << 24;
  };
  ASSERT_GT(word(8), 0u);
  const u32 type_at = word(12) + gs::DGROUP_ENTRIES + gs::DENTRY_TYPE;
  ASSERT_LE(type_at + 4, bytes.size());
  for (u32 i = 0; i < 4; ++i) bytes[type_at + i] = 0xff;
  make_file(DIRECTORY, bytes);
  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(err, "[keytable] object"), 2u) << err;
  EXPECT_EQ(lines_with(err, "(00394c20) has no prepare operation: kept as made"), 1u) << err;
  EXPECT_EQ(lines_with(err, "(00394c20) has no finish operation: kept as made"), 1u) << err;
  EXPECT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
  EXPECT_TRUE(frames(FRAMES));
}

}  // namespace level_main_pack_test
