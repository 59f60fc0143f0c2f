// A level entered after the menus or after the boot flow, on the real code: the menus' data load
// (keyed-table slot 2) or the boot flow's (slot 1) over a pack of the front end whose string
// block lies where the level's resources will, then the front end's or the flow's exit, which
// resets the heap, then the level. The level has the drawn shot and a scene record whose file
// holds 8 bytes of its scene, the rest of the scene in the file right after it (a file placed
// with no gap), and an element table in a file of its own after the shot's. The string block
// once outlived its memory and bounded the level's resources there: the scene record was taken
// whole and its chain word, 4 bytes past its file, rewritten; a shot whose element table is that
// next file was prepared, rewriting the table; the sound shot's one batch, whose element starts
// before the string block did, was left out of the frames. Each resource is held to its own file
// here: the level plays as it does with no front end before it. And fifty round trips from the
// menus to the level and back, each level drawing the same. And what the game keeps of a level
// or of the menus once they are left: a level without save data, or the menus without it, after
// a level or the menus with it once saved the bytes where the first one's save data lay (the next
// one's files) to the card as the icon file; the level slot's directory and the script image's
// words outlived the level into the menus, and so did its data tables where the menus' data give
// none of their own (the menus' natives then read the menus' own files as table rows).
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). Planted here besides, game data no document gives: the texts the two loads
// name (the front-end packs' paths, the localised paths' formats, their log lines), the boot
// flow's six {image index, key} pairs and its list of intro movies (empty), and the prepare and
// finish slots of the scene record's, the string block's and the save data's classes (each
// answers 1, as the level fixture's resource classes do), the save's names on the card and the
// column names of the menus' tables. The packs of the front end hold one string block each (the
// menus' the save data and their tables too, where a test says) and nothing else the loads look
// up. What reaches the GIF goes nowhere: the frames are compared by what VIF1 received.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/menus/menus.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/render/render.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "tests/guest/game_state/card_manager_cases.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/script_asm.h"

namespace level_round_trip_test {

using namespace level_fixture;

// The heap's bottom pointer (a word of the executable's data).
constexpr u32 HEAP_BOTTOM = 0x399a60;
// The objects of the two front-end modes that the exits are given, below the program where
// nothing of the game lives (the level fixture's flow controller is at 0xe0000).
constexpr u32 BOOT_FLOW = 0x000d0000, FRONT_END = 0x000d1000;
constexpr u32 RETURN_ONE = 0x1a11c0;  // the resource classes' entry that returns 1
constexpr u32 SCENE_CLASS = 0x395850, STRINGS_CLASS = 0x395870, SAVE_CLASS = 0x394c70;
// The string block of the front end's pack: the variant-0 entry of a string bank's key pair, (20,
// 2) for the menus' bank 1 in their slot 2, (20, 1) for the boot flow's bank 0 in its slot 1.
constexpr s32 STRINGS_KEY1 = 20, STRINGS_TYPE = 1006;
// The save data's group and record, the same in a level's pack and in the menus'.
constexpr u32 SAVE_KEY1 = 25, SAVE_KEY2 = 1, SAVE_TYPE = 30;
// The menus' table images' groups (22, 2) to (22, 5) and their record.
constexpr u32 TABLES_KEY1 = 22, TABLES_TYPE = 3014;
constexpr u32 DRAW_PREPARE = 0x1a10d0;  // res_draw_prepare, the drawn shot's class's prepare

// The level's files after the shot's (keys 8 to 10), the scene record's group and entry type.
constexpr u32 ELEMS_KEY = 8, SCENE_KEY = 9, SCENE_REST_KEY = 10;
constexpr u32 SCENE_GROUP = 3, SCENE_TYPE = 1003;
// The scene whose record file holds its first 8 bytes: a wait record and the end record, the
// chain 28 bytes in (its offset, the header's word +12, lies in the second file).
constexpr u32 SCENE_FILE_BYTES = 8, SCENE_CHAIN = 28, SCENE_BYTES = 48;
std::vector<u8> scene_bytes() {
  std::vector<u8> b(SCENE_BYTES);
  test::put_le32(b, guest::SEQSCENE_RECORDS, SCENE_CHAIN);
  test::put_le32(b, SCENE_CHAIN, 8 | u32(guest::SEQTAG_WAIT) << 16);
  test::put_le32(b, SCENE_CHAIN + 8, 4 | u32(guest::SEQTAG_END) << 16);
  return b;
}

// A string block of `bytes` bytes: one entry (id 1), its text filling the rest.
std::vector<u8> string_block(u32 bytes) {
  std::vector<u8> b(bytes, 'a');
  test::put_le32(b, guest::SB_LAST, 0);
  test::put_le32(b, guest::SB_ENTRIES, 1);
  const u32 text = guest::SB_ENTRIES + guest::SB_ID_BYTES;
  test::put_le32(b, guest::SB_ENTRIES + guest::SB_ID_OFFSET, text);
  b.back() = 0;
  return b;
}

// The drawn shot's file and the places of its records, by file offset.
struct ShotFile : FileBytes {
  ShotFile() : FileBytes{drawn_shot_file(Shots::WITH_DRAWN)} {}
  u32 list() const { return r32(r32(r32(guest::DRES_PARTS)) + guest::DPART_ELEMENTS); }
  u32 table() const { return r32(list() + guest::DELIST_TABLE); }
  u32 element() const { return r32(table()); }
  // The element table's words: one per element of the list.
  std::vector<u8> table_bytes() const {
    const u32 n = r32(list() + guest::DELIST_COUNT);
    return {bytes.begin() + table(), bytes.begin() + table() + 4 * n};
  }
  // The file with its element table in the file after it, which lies `at` bytes from its start.
  ShotFile with_table_at(u32 at) const {
    ShotFile f = *this;
    f.w32(list() + guest::DELIST_TABLE, at);
    return f;
  }
};

// The lines of `text` that the level's checks give (its resources', its draws').
std::string tagged(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    for (const char* tag : {"[scene]", "[draw]", "[res]"})
      if (line.starts_with(tag)) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// Which front end the level is entered after.
enum class Flow { MENUS, BOOT };
const char* name_of(Flow f) { return f == Flow::MENUS ? "the menus" : "the boot flow"; }
// Which shot the level has: the sound one, or one whose element table is the next file.
enum class Shot { SOUND, TABLE_PAST_ITS_FILE };

class LevelAfterFrontEnd : public LevelMachine {
 protected:
  LevelAfterFrontEnd() : LevelMachine(Gif::NOWHERE, Shots::WITH_DRAWN) {}

  void SetUp() override {
    LevelMachine::SetUp();
    // The scene's rest follows its record's file with no gap; the other files as the fixture
    // places them.
    write_level_pack();
    put_string(guest::MENU_ARCHIVE_PATH, "FE/MENUS.PAK");
    put_string(guest::MENU_ARCHIVE2_FORMAT, "%s%s/%s/%s");
    put_string(guest::MENU_FMT_LOAD_BEGIN, "menus loading\n");
    put_string(guest::MENU_FMT_LOAD_DONE, "menus loaded\n");
    put_string(guest::MENU_FMT_NO_KEYTABLE, "menus: no directory\n");
    put_string(guest::BF_COMMON_FILE, "BOOT/COMMON.PAK");
    put_string(guest::BF_LOCAL_PATH_FMT, "%s%s/%s/%s");
    put_string(guest::BF_FMT_LOAD_BEGIN, "boot data loading\n");
    put_string(guest::BF_FMT_LOAD_DONE, "boot data loaded\n");
    for (u32 i = 0; i < guest::BF_IMAGE_COUNT; ++i)
      put_words(guest::BF_IMAGE_PAIRS + 8 * i, {i, i + 1});
    put_u32(guest::BF_INTRO_MOVIES, 0);
    for (u32 vt : {SCENE_CLASS, STRINGS_CLASS, SAVE_CLASS}) {
      put_u32(vt + gs::RES_PREPARE, RETURN_ONE);
      put_u32(vt + gs::RES_FINISH, RETURN_ONE);
    }
  }

  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    const ShotFile shot;
    const std::vector<u8> scene = scene_bytes();
    make_file("LEVELS/ELEMS.TBL", shot.table_bytes());
    make_file("LEVELS/SCENE.SEQ", {scene.begin(), scene.begin() + SCENE_FILE_BYTES});
    make_file("LEVELS/SCENE.END", {scene.begin() + SCENE_FILE_BYTES, scene.end()});
    files.insert(files.end(), {"LEVELS/ELEMS.TBL", "LEVELS/SCENE.SEQ", "LEVELS/SCENE.END"});
    EXPECT_EQ(files.size(), SCENE_REST_KEY + 1);
    groups.push_back({SCENE_GROUP, 0, {{SCENE_TYPE, s32(SCENE_KEY)}}});
    files_ = files;
  }

  // The level's main pack from its files as they are below the data root: the scene's rest
  // right after its record's file, the other files as the fixture places them.
  void write_level_pack() {
    std::vector<u32> alignments(files_.size(), 16);
    alignments[SCENE_REST_KEY] = 0;
    make_file("LEVELS/L01.PAK", test::file_pack(files_, alignments));
  }

  // Where the level's resources lie, from the start of its pack.
  struct Layout {
    u32 shot = 0, elems = 0, scene = 0, scene_rest = 0;
  };
  Layout layout() {
    const u32 pack = get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN);
    auto at = [&](u32 key) {
      return guest::pack_entry_word8(ctx, gs::GAME_LEVEL + gs::GL_PACK_MAIN, key) - pack;
    };
    return {at(DRAWN_SHOT_RESOURCE), at(ELEMS_KEY), at(SCENE_KEY), at(SCENE_REST_KEY)};
  }
  static u32 scene_record(GuestContext& c) {
    return guest::table16_find(c, guest::game_keytable_find(c, 3, s32(SCENE_GROUP), 0),
                               s32(SCENE_TYPE));
  }

  // The front end's pack: its resource directory (resource 0, one group, the string bank's key
  // pair (20, key2)), bytes no entry names (resource 1) and the string block (resource 2), which
  // lies `from` to `to` bytes from the pack's start; with `save`, the save data (record 30 of group
  // (25, 1)) after it; with `tables`, the menus' four table images after those (record 3014 of
  // groups (22, 2) to (22, 5), in that order).
  static std::vector<u8> front_end_pack(u32 key2, u32 from, u32 to,
                                        const std::vector<u8>* save = nullptr,
                                        const std::vector<std::vector<u8>>* tables = nullptr) {
    std::vector<test::DirGroup> groups = {{u32(STRINGS_KEY1), key2, {{u32(STRINGS_TYPE), 2}}}};
    const s32 tables_at = save != nullptr ? 4 : 3;
    if (tables != nullptr)
      for (u32 i = 0; i < tables->size(); ++i)
        groups.push_back({TABLES_KEY1, 2 + i, {{TABLES_TYPE, tables_at + s32(i)}}});
    if (save != nullptr) groups.push_back({SAVE_KEY1, SAVE_KEY2, {{SAVE_TYPE, 3}}});
    std::vector<std::vector<u8>> r = {test::directory_image(groups), {}, string_block(to - from)};
    if (save != nullptr) r.push_back(*save);
    if (tables != nullptr) r.insert(r.end(), tables->begin(), tables->end());
    r[1].resize(from - test::holding_pack(r).contents[1]);
    const test::HoldingPack p = test::holding_pack(r);
    EXPECT_EQ(p.contents[2], from);
    return p.bytes;
  }

  // The front end `flow` loads its data from a pack whose string block lies at [from, to), the
  // heap as a reset leaves it, and exits, which resets the heap.
  void visit(Flow flow, u32 from, u32 to) {
    ASSERT_NO_FATAL_FAILURE(front_end_load(flow, from, to));
    front_end_exit(flow);
  }
  // The load of a visit; the menus' pack with `save` as its save data.
  void front_end_load(Flow flow, u32 from, u32 to, const std::vector<u8>* save = nullptr,
                      const std::vector<std::vector<u8>>* tables = nullptr) {
    using namespace guest;
    const u32 base = (get_u32(HEAP_BOTTOM) + 127) & ~127u;  // the pack's 128-aligned window
    ASSERT_GE(from, base);
    const u32 key2 = flow == Flow::MENUS ? 2 : 1, slot = flow == Flow::MENUS ? MENU_KEYTABLE_SLOT
                                                                                : BF_KEY_SLOT;
    make_file(flow == Flow::MENUS ? "FE/MENUS.PAK" : "BOOT/COMMON.PAK",
              front_end_pack(key2, from - base, to - base, save, tables));
    if (flow == Flow::MENUS) {
      menu_load_data(ctx, MENU_SYSTEM);
    } else {
      for (u32 a = BOOT_FLOW; a < BOOT_FLOW + BF_BYTES; a += 4) put_u32(a, 0);
      ASSERT_EQ(flow_load_data(ctx, BOOT_FLOW), 1u);
    }
    // The block is where the level's resources will be, noted for the slot.
    const u32 record = table16_find(
        ctx, game_keytable_find(ctx, slot, STRINGS_KEY1, s32(key2)), STRINGS_TYPE);
    ASSERT_NE(record, 0u);
    ASSERT_EQ(get_u32(record + gs::RES_DATA), from);
  }
  // The exit of a visit.
  void front_end_exit(Flow flow) {
    using namespace guest;
    if (flow == Flow::MENUS) {
      for (u32 a = FRONT_END; a < FRONT_END + 64; a += 4) put_u32(a, 0);
      put_u32(FRONT_END + FEM_OUTCOME, u32(FEM_OUTCOME_PLAY));
      frontend_exit(ctx, FRONT_END);
    } else {
      put_u32(BOOT_FLOW + GMODE_NEXT, u32(GMODE_FRONT_END));
      flow_exit(ctx, BOOT_FLOW);
    }
  }

  // What a level entered and played gave: the lines of its load and frames, what VIF1 received.
  struct Played {
    std::string lines;
    u64 vif1 = 0;
  };
  // The level entered, then `n` passes of the main loop, every chain they kicked ended.
  Played enter_and_play(int n) {
    using namespace guest;
    Played p;
    testing::internal::CaptureStderr();
    enter_level();
    const u64 before = dmac_stats.qwords[1];
    const bool ran = frames(n);
    p.lines = testing::internal::GetCapturedStderr();
    p.vif1 = dmac_stats.qwords[1] - before;
    EXPECT_TRUE(ran);
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD);
    EXPECT_EQ(get_u32(vif1 + DPK_DONE_COUNT), get_u32(vif1 + DPK_KICK_COUNT));
    return p;
  }

  // The passes of the main loop each level plays.
  int frames_ = 30;
  // The machine up and its level entered and played once, then left (which resets the heap):
  // what it gave in `*first`; where its resources lie in `*at`.
  void first_level(Played* first, Layout* at) {
    boot();
    make_play_phase();
    *first = enter_and_play(frames_);
    *at = layout();
    leave_level();
  }
  // The string block of the front end's pack, for a level whose pack lies at `base` (the heap's
  // reset window): over the sound shot's batch, not its element, or over the whole shot, and
  // over the scene and past it.
  static std::pair<u32, u32> block_over(Shot shot, u32 base, const Layout& at) {
    // The batch follows its element's header; the pack places its resources 16-aligned.
    const u32 batch = base + at.shot + ShotFile{}.element() + guest::DELEM_HEADER_BYTES;
    const u32 from = shot == Shot::SOUND ? batch & ~15u : base + at.shot;
    return {from, base + at.scene + SCENE_BYTES + 16};
  }
  // The level entered after a front end: its pack at `base` as the first one's offsets say, and
  // each resource held to its own file: the scene record refused with the scene as its files
  // gave it, the sound shot prepared, one whose element table is the next file refused with the
  // shot and that file as loaded; the lines and what VIF1 received as the first level's.
  void expect_held(const Played& p, const Played& first, Shot shot, u32 base, const Layout& at) {
    using namespace guest;
    ASSERT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), base);
    const u32 scene = base + at.scene, resource = base + at.shot;
    char line[96];
    std::snprintf(line, sizeof line, "[scene] scene record at 0x%08x refused", scene);
    EXPECT_EQ(lines_with(p.lines, line), 1u) << tagged(p.lines);
    EXPECT_EQ(get_u32(scene_record(ctx) + gs::RES_DATA), 0u) << "the object keeps no data";
    std::vector<u8> bytes(SCENE_BYTES);
    mem_read_block(scene, bytes.data(), SCENE_BYTES);
    EXPECT_EQ(bytes, scene_bytes()) << "the scene as its two files gave it";
    if (shot == Shot::SOUND) {
      EXPECT_EQ(get_u8(resource + DRES_PREPARED), 1u);
      EXPECT_EQ(lines_with(p.lines, "[draw]"), 0u) << tagged(p.lines);
    } else {
      std::snprintf(line, sizeof line, "[draw] resource %08x refused: bad element table",
                    resource);
      EXPECT_EQ(lines_with(p.lines, line), 1u) << tagged(p.lines);
      EXPECT_EQ(lines_with(p.lines, "[draw]"), 1u) << tagged(p.lines);
      const ShotFile file = ShotFile{}.with_table_at(at.elems - at.shot);
      bytes.resize(file.bytes.size());
      mem_read_block(resource, bytes.data(), u32(bytes.size()));
      EXPECT_EQ(bytes, file.bytes) << "the shot as its file gave it";
      const std::vector<u8> table = ShotFile{}.table_bytes();
      bytes.resize(table.size());
      mem_read_block(base + at.elems, bytes.data(), u32(bytes.size()));
      EXPECT_EQ(bytes, table) << "the next file as loaded";
    }
    for (const char* tag : {"[scene]", "[draw]", "[res]"})
      EXPECT_EQ(lines_with(p.lines, tag), lines_with(first.lines, tag)) << tag << tagged(p.lines);
    EXPECT_EQ(p.vif1, first.vif1) << "the frames drew as the first level's did";
  }

  std::vector<std::string> files_;  // the level pack's files
};

TEST_F(LevelAfterFrontEnd, EachResourceIsHeldToItsOwnFileWhereTheFrontEndsBlockLay) {
  struct Case {
    Flow flow;
    Shot shot;
  };
  const Case cases[] = {{Flow::MENUS, Shot::SOUND},
                        {Flow::MENUS, Shot::TABLE_PAST_ITS_FILE},
                        {Flow::BOOT, Shot::SOUND},
                        {Flow::BOOT, Shot::TABLE_PAST_ITS_FILE}};
  const u32 elems = (u32(ShotFile{}.bytes.size()) + 15) & ~15u;  // the file after the shot's
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("after ") + name_of(k.flow) +
                 (k.shot == Shot::SOUND ? ", the sound shot" : ", the shot's table past it"));
    host::diag_limits_reset();
    if (k.shot == Shot::TABLE_PAST_ITS_FILE)
      make_file("LEVELS/SHOT.DRS", ShotFile{}.with_table_at(elems).bytes);
    Played first;
    Layout at;
    ASSERT_NO_FATAL_FAILURE(first_level(&first, &at));
    ASSERT_EQ(at.elems - at.shot, elems);
    ASSERT_EQ(at.scene + SCENE_FILE_BYTES, at.scene_rest) << "the scene's rest right after it";
    const u32 base = (get_u32(HEAP_BOTTOM) + 127) & ~127u;
    const auto [from, to] = block_over(k.shot, base, at);
    ASSERT_NO_FATAL_FAILURE(visit(k.flow, from, to));
    host::diag_limits_reset();
    const Played p = enter_and_play(frames_);
    expect_held(p, first, k.shot, base, at);
    leave_level();
    restart();
  }
}

// A front end's flow left, the heap takes its memory back: its directory slot names none of it
// (a level's script may look any slot up), nor does the save data the menus handed on.
TEST_F(LevelAfterFrontEnd, AFlowLeftNamesNothingOfItsMemory) {
  using namespace guest;
  for (const Flow flow : {Flow::MENUS, Flow::BOOT}) {
    SCOPED_TRACE(name_of(flow));
    const u32 slot = flow == Flow::MENUS ? MENU_KEYTABLE_SLOT : BF_KEY_SLOT;
    boot();
    make_play_phase();
    const u32 base = (get_u32(HEAP_BOTTOM) + 127) & ~127u;
    ASSERT_NO_FATAL_FAILURE(front_end_load(flow, base + 0x400, base + 0x500));
    ASSERT_NE(get_u32(gs::KEY_DIRS + 4 * slot), 0u);
    ASSERT_NE(get_u32(gs::KEY_LISTS + 4 * slot), 0u);
    put_u32(SMC_ICON_BLOCK, base + 0x400);
    put_u32(SMC_ICON_SIZE, 0x100);
    front_end_exit(flow);
    EXPECT_EQ(get_u32(gs::KEY_DIRS + 4 * slot), 0u);
    EXPECT_EQ(get_u32(gs::KEY_LISTS + 4 * slot), 0u);
    EXPECT_EQ(game_keytable_find(ctx, slot, STRINGS_KEY1, flow == Flow::MENUS ? 2 : 1), 0u);
    if (flow == Flow::MENUS) {
      EXPECT_EQ(get_u32(SMC_ICON_BLOCK), 0u);
      EXPECT_EQ(get_u32(SMC_ICON_SIZE), 0u);
    }
    restart();
  }
}

// Fifty times over, the menus load and are left for the level, which is played and left for the
// menus: every level draws as the first one did, each resource held to its own file.
TEST_F(LevelAfterFrontEnd, FiftyRoundTripsFromTheMenusDrawTheLevelAlike) {
  constexpr int ROUNDS = 50;
  // Each load and exit fades the screen over tens of vertical blanks, each scanned out: a few
  // passes each round keep the fifty rounds short.
  frames_ = 6;
  Played first;
  Layout at;
  ASSERT_NO_FATAL_FAILURE(first_level(&first, &at));
  const u32 base = (get_u32(HEAP_BOTTOM) + 127) & ~127u;
  const auto [from, to] = block_over(Shot::SOUND, base, at);
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE(round);
    host::diag_limits_reset();
    ASSERT_NO_FATAL_FAILURE(visit(Flow::MENUS, from, to));
    const Played p = enter_and_play(frames_);
    ASSERT_NO_FATAL_FAILURE(expect_held(p, first, Shot::SOUND, base, at));
    if (HasFailure()) break;
    leave_level();
  }
  ASSERT_NO_FATAL_FAILURE(visit(Flow::MENUS, from, to));
}

// ---- what the game keeps of a left level ----

// The level's pack in two forms over the same files: with its save data (record 30 of group (25,
// 1), the file after the scene's) or without it, that file then named by a group no load looks
// up, (25, 2), so that the directory keeps its size and a second level's files lie where the
// first one's did; and the card the run-time's card server keeps below the working directory,
// written by a save of the card manager's save sequence as the save flow starts one (a data
// block of the test's).
constexpr u32 LEVEL_SAVE_KEY = SCENE_REST_KEY + 1, SAVE_DATA_BYTES = 48, UNUSED_SAVE_KEY2 = 2;
constexpr u32 CARD_ENTRY = 0x000d2000, CARD_BLOCK = 0x000d2100, CARD_BLOCK_BYTES = 64;
constexpr u8 FIRST_SEED = 0x51, SECOND_SEED = 0x73;

class LevelLeft : public LevelAfterFrontEnd {
 protected:
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    LevelAfterFrontEnd::more_level_files(files, groups);
    files.push_back("LEVELS/SAVE.BIN");
    files_ = files;
    groups_ = groups;
    write_save_file(FIRST_SEED);
  }
  void write_save_file(u8 seed) { make_file("LEVELS/SAVE.BIN", pattern(SAVE_DATA_BYTES, seed)); }
  // The level's pack with or without its save data, that file's bytes from `seed`.
  void level_pack(bool save, u8 seed) {
    std::vector<test::DirGroup> groups = groups_;
    groups.push_back({SAVE_KEY1, save ? SAVE_KEY2 : UNUSED_SAVE_KEY2,
                      {{SAVE_TYPE, s32(LEVEL_SAVE_KEY)}}});
    std::ranges::sort(groups, {}, [](const test::DirGroup& g) { return std::pair(g.key1, g.key2); });
    make_file("LEVELS/DIR.KEY", test::directory_image(groups));
    write_save_file(seed);
    write_level_pack();
  }
  // The menus' string block, somewhere past their pack's directory.
  void menus_load(const std::vector<u8>* save,
                  const std::vector<std::vector<u8>>* tables = nullptr) {
    const u32 base = (get_u32(HEAP_BOTTOM) + 127) & ~127u;
    front_end_load(Flow::MENUS, base + 0x400, base + 0x500, save, tables);
  }
  // The machine up, the save's names on the card as its start-up would make them and the data
  // path's format (game data); then the menus without save data, left as the game leaves them for
  // its first level (the heap reset, so that every level's pack lies where the first one's did).
  void start() {
    boot();
    make_play_phase();
    game_state_test::plant_card_names();
    put_string(guest::SAVE_PATH_FORMAT, "%s/%s");
    ASSERT_NO_FATAL_FAILURE(menus_load(nullptr));
    front_end_exit(Flow::MENUS);
  }
  // A save started as the save flow starts one and stepped as the menus step it until the card
  // manager is idle again: the icon file it left on the card of port 0.
  std::string saved_icon() {
    using namespace guest;
    const std::filesystem::path dir = std::filesystem::path("memcard") / "mc0" / "GAMESAVE";
    std::filesystem::remove_all(dir);
    put_string(CARD_ENTRY, "SLOTS");
    put_bytes(CARD_BLOCK, pattern(CARD_BLOCK_BYTES, 3));
    save_file_write(ctx, 0, CARD_ENTRY, CARD_BLOCK, CARD_BLOCK_BYTES, 0);
    for (int step = 0; step < 500 && save_mc_is_idle(ctx) == 0; ++step) save_mc_step(ctx);
    EXPECT_EQ(save_mc_is_idle(ctx), 1u);
    EXPECT_EQ(save_mc_result(ctx), SMC_OK);
    EXPECT_TRUE(std::filesystem::exists(dir / "icon.ico"));
    std::ifstream f(dir / "icon.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static std::string text(const std::vector<u8>& b) { return {b.begin(), b.end()}; }

  std::vector<test::DirGroup> groups_;  // the level's groups but the save data's
};

// A save writes as the icon file the save data that the level or the menus it is made in handed
// on, or none (an empty icon file, as with no block): never the bytes where the save data of a
// level or of the menus left before lay, memory the heap has given since to what was loaded
// after (the second level's save file, there for no entry, where the first level's lay). A level
// with its own save data hands it on.
TEST_F(LevelLeft, ASaveWritesNoIconBytesOfWhatWasLeft) {
  enum Where { LEVEL, MENUS };
  const struct {
    const char* what;
    Where first, then;
    bool then_save;
  } cases[] = {{"a level with save data, then a level without", LEVEL, LEVEL, false},
               {"the menus with save data, then a level without", MENUS, LEVEL, false},
               {"a level with save data, then the menus without", LEVEL, MENUS, false},
               {"the menus with save data, then the menus without", MENUS, MENUS, false},
               {"a level with save data, then one with its own", LEVEL, LEVEL, true}};
  const std::vector<u8> first = pattern(SAVE_DATA_BYTES, FIRST_SEED);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(start());
    if (k.first == LEVEL) {
      level_pack(true, FIRST_SEED);
      enter_level();
    } else {
      ASSERT_NO_FATAL_FAILURE(menus_load(&first));
    }
    const u32 block = get_u32(guest::SMC_ICON_BLOCK);
    ASSERT_NE(block, 0u);
    ASSERT_EQ(get_u32(guest::SMC_ICON_SIZE), SAVE_DATA_BYTES);
    ASSERT_EQ(get_bytes(block, SAVE_DATA_BYTES), first);
    if (k.first == LEVEL) leave_level();
    else front_end_exit(Flow::MENUS);

    if (k.then == LEVEL) {
      level_pack(k.then_save, SECOND_SEED);
      enter_level();
      ASSERT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
    } else {
      ASSERT_NO_FATAL_FAILURE(menus_load(nullptr));
    }
    const std::string icon = saved_icon();
    EXPECT_EQ(icon, k.then_save ? text(pattern(SAVE_DATA_BYTES, SECOND_SEED)) : "");
    if (k.then == LEVEL) leave_level();
    else front_end_exit(Flow::MENUS);
    restart();
  }
}

// After a level's leave, the words the game kept of its resources name nothing: the level slot's
// directory and object list (the menus' scripts may name any slot), the script image and the
// words made from it (the menus, without a script image of their own, bind the statics the
// script words name), the save data's icon block and the data tables' images, records and
// selections (the menus' screens and natives look tables up). The menus' load over the level's
// memory then finds nothing in the level's slot, neither the level's groups nor the menus' own.
TEST_F(LevelLeft, ALeftLevelsResourcesAreNamedByNothing) {
  using namespace guest;
  ASSERT_NO_FATAL_FAILURE(start());
  level_pack(true, FIRST_SEED);
  enter_level();
  const struct {
    const char* what;
    u32 word;
  } words[] = {{"the level slot's directory", gs::KEY_DIRS + 4 * 3},
               {"the level slot's objects", gs::KEY_LISTS + 4 * 3},
               {"the script image", SCRIPT_IMAGE},
               {"the script header", SCRIPT_HEADER},
               {"the script statics", SCRIPT_STATICS},
               {"the script's tables of operations", SCRIPT_VTL},
               {"the icon block", SMC_ICON_BLOCK},
               {"the icon block's size", SMC_ICON_SIZE},
               {"category 12's image", TABLE12_IMAGE},
               {"category 13's records", TABLE13_RECORDS},
               {"category 13's registry slot", TABLE_REGISTRY + TSLOT_BYTES * 13},
               {"category 0's registry slot", TABLE_REGISTRY},
               {"the level record", TABLE14_SELECTED},
               {"the named records", NAMEDREC_RECORDS}};
  for (const auto& w : words) ASSERT_NE(get_u32(w.word), 0u) << w.what << ", in the level";
  ASSERT_NE(game_keytable_find(ctx, 3, 1, 0), 0u);
  leave_level();
  for (const auto& w : words) EXPECT_EQ(get_u32(w.word), 0u) << w.what;
  ASSERT_NO_FATAL_FAILURE(menus_load(nullptr));
  EXPECT_EQ(game_keytable_find(ctx, 3, 1, 0), 0u);
  EXPECT_EQ(game_keytable_find(ctx, 3, STRINGS_KEY1, 2), 0u);
  EXPECT_EQ(game_keytable_find_object(ctx, 3, 0), 0u);
  front_end_exit(Flow::MENUS);
}

// ---- the menus' data tables after a level ----

// The columns of the menus' tables (game data: their names, ours), and the rows of the four
// images the menus' pack holds: category 12's, 13's, 19's and the named records' (22).
constexpr u32 COL12_ID = 0x36c3b8, COL12_NAME = 0x36c3b0, COL13_ID = 0x36b138,
              COL13_NAME = 0x36b130, COL19_ID = 0x3696b8, COL19_BANK = 0x3696c0,
              COL19_EVENT = 0x3696c8, COL22_NAME = 0x38a738;
constexpr s32 MENU_ID12 = 1201, MENU_ID13 = 1301, MENU_SOUND = 1901;
constexpr u32 PLAY_SOUND_NEXT = 0x13c190;  // table_play_sound_next, the hook the sound table sets
// The level's category-12 and 13 records are named by no column of its table: their names are
// empty, as the lookups' empty name finds them.
constexpr u32 EMPTY_NAME = 0x000d3000, MENU_NAME = 0x000d3010;

class MenusTables : public LevelLeft {
 protected:
  void SetUp() override {
    LevelLeft::SetUp();
    const std::pair<u32, const char*> columns[] = {
        {COL12_ID, "Id12"},     {COL12_NAME, "Name12"}, {COL13_ID, "Id13"},
        {COL13_NAME, "Name13"}, {COL19_ID, "Sound"},    {COL19_BANK, "Bank"},
        {COL19_EVENT, "Event"}, {COL22_NAME, "Name22"}};
    for (auto [at, name] : columns) put_string(at, name);
  }
  // The menus' own tables of the image format `version` (1, the loaders'): one row each, named
  // "Menu".
  static std::vector<std::vector<u8>> menu_tables(u32 version) {
    using test::script_hash;
    std::vector<std::vector<u8>> out;
    test::TableImage t12, t13, t19, t22;
    const u32 n12 = t12.text("Menu"), n13 = t13.text("Menu"), n22 = t22.text("Menu");
    t12.row().cellf(script_hash("Id12"), f32(MENU_ID12)).cell(script_hash("Name12"), n12);
    t13.row().cellf(script_hash("Id13"), f32(MENU_ID13)).cell(script_hash("Name13"), n13);
    t19.row().cellf(script_hash("Sound"), f32(MENU_SOUND)).cellf(script_hash("Bank"), 3.0f)
        .cellf(script_hash("Event"), 4.0f);
    t22.row().cell(script_hash("Name22"), n22);
    for (const test::TableImage* t : {&t12, &t13, &t19, &t22}) out.push_back(t->bytes(version));
    return out;
  }
  // The table words of the categories the menus load: the registry slots and the globals.
  struct Category {
    u32 category, key2, image, records;
  };
  static constexpr Category MENU_CATEGORIES[] = {
      {12, 2, guest::TABLE12_IMAGE, guest::TABLE12_RECORDS},
      {13, 3, guest::TABLE13_IMAGE, guest::TABLE13_RECORDS},
      {19, 4, guest::TABLE19_IMAGE, guest::TABLE19_RECORDS},
      {22, 5, guest::NAMEDREC_IMAGE, guest::NAMEDREC_RECORDS}};
  static u32 slot(u32 category, u32 field) {
    return guest::TABLE_REGISTRY + guest::TSLOT_BYTES * category + field;
  }
};

// After a level, the menus' load of their own data tables: with the records, each of the four
// categories is the menus' image as before, its lookups finding the menus' rows; without them, or
// with images the loaders refuse (of another version), each category is empty (one line each): no
// word names the left level's images or records, memory the menus' own files hold now, and the
// lookups the large objects' natives make by name find nothing. The menus left, no word names
// their tables either.
TEST_F(MenusTables, NoneNamesTheLeftLevelsMemory) {
  using namespace guest;
  enum Records { NONE, OWN, REFUSED };
  const struct {
    const char* what;
    Records records;
  } cases[] = {{"without their records", NONE},
               {"with their records", OWN},
               {"with records the loaders refuse", REFUSED}};
  const std::vector<std::vector<u8>> own = menu_tables(1), refused = menu_tables(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(start());
    put_string(EMPTY_NAME, "");
    put_string(MENU_NAME, "menu");
    level_pack(true, FIRST_SEED);
    enter_level();
    for (const Category& k : MENU_CATEGORIES)
      ASSERT_NE(get_u32(k.records), 0u) << "category " << k.category << ", in the level";
    ASSERT_NE(table_find_13_by_name(ctx, EMPTY_NAME), 0u);
    ASSERT_NE(table_find_12_by_name(ctx, EMPTY_NAME), 0u);
    leave_level();
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(menus_load(
        nullptr, c.records == NONE ? nullptr : c.records == OWN ? &own : &refused));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(table_find_13_by_name(ctx, EMPTY_NAME), 0u);
    EXPECT_EQ(table_find_12_by_name(ctx, EMPTY_NAME), 0u);
    EXPECT_EQ(namedrec_find(ctx, EMPTY_NAME), 0u);
    for (const Category& k : MENU_CATEGORIES) {
      SCOPED_TRACE(k.category);
      char line[80];
      std::snprintf(line, sizeof line, "no table of category %u", k.category);
      if (c.records == OWN) {
        const u32 record = table16_find(
            ctx, game_keytable_find(ctx, MENU_KEYTABLE_SLOT, s32(TABLES_KEY1), s32(k.key2)),
            s32(TABLES_TYPE));
        ASSERT_NE(record, 0u);
        EXPECT_EQ(get_u32(k.image), get_u32(record + gs::RES_DATA)) << "the menus' image";
        EXPECT_EQ(get_u32(slot(k.category, TSLOT_IMAGE)), get_u32(record + gs::RES_DATA));
        EXPECT_EQ(get_u32(slot(k.category, TSLOT_RECORDS)), get_u32(k.records));
        EXPECT_EQ(lines_with(lines, line), 0u) << lines;
      } else {
        EXPECT_EQ(get_u32(k.image), 0u);
        EXPECT_EQ(get_u32(k.records), 0u);
        EXPECT_EQ(get_u32(slot(k.category, TSLOT_IMAGE)), 0u);
        EXPECT_EQ(get_u32(slot(k.category, TSLOT_RECORDS)), 0u);
        EXPECT_EQ(table_row_count(ctx, k.category), 0);
        EXPECT_EQ(lines_with(lines, line), 1u) << lines;
      }
    }
    if (c.records == OWN) {
      const u32 r12 = table_find_12_by_name(ctx, MENU_NAME);
      const u32 r13 = table_find_13_by_name(ctx, MENU_NAME);
      ASSERT_NE(r12, 0u);
      ASSERT_NE(r13, 0u);
      EXPECT_EQ(s32(get_u32(r12 + T12_ID)), MENU_ID12);
      EXPECT_EQ(s32(get_u32(r13 + T13_ID)), MENU_ID13);
      EXPECT_EQ(table_find(ctx, 13, MENU_ID13), r13);
      EXPECT_NE(namedrec_find(ctx, MENU_NAME), 0u);
      const u32 sound = table_find_19(ctx, MENU_SOUND);
      ASSERT_NE(sound, 0u);
      EXPECT_EQ(get_u32(sound + T19_BANK), 3u);
      EXPECT_EQ(get_u32(UI_SOUND_HOOK), PLAY_SOUND_NEXT) << "the widgets' sound hook set again";
    } else {
      EXPECT_EQ(table_find_19(ctx, -1), 0u);
      EXPECT_EQ(get_u32(UI_SOUND_HOOK), 0u);
    }
    // the menus left for a level: their tables, in memory the heap takes back, are forgotten
    front_end_exit(Flow::MENUS);
    for (const Category& k : MENU_CATEGORIES) {
      EXPECT_EQ(get_u32(k.image) | get_u32(k.records), 0u) << "category " << k.category;
      EXPECT_EQ(get_u32(slot(k.category, TSLOT_IMAGE)) | get_u32(slot(k.category, TSLOT_RECORDS)),
                0u);
    }
    EXPECT_EQ(get_u32(UI_SOUND_HOOK), 0u);
    restart();
  }
}

}  // namespace level_round_trip_test
