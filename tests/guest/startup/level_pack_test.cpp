// The level load over the run-time's real file service: the two packs read from files below the
// data root into the engine heap, the second pack's name built from the first one's path, the
// resource directory built from the main pack, and every step after it on the real modules: the
// world read from its file, the string banks, fonts, save buffer, data tables, script image and
// the particle system set up. The resource classes' tables (game data) accept every object.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "guest/game_state/game_state.h"
#include "guest/particles/particles.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/level_private.h"
#include "guest/tables/tables.h"
#include "guest/text_ui/text_ui.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/script/data_pack_fixture.h"
#include "tests/guest/startup/startup_test.h"
#include "tests/support/level_files.h"
#include "tests/guest/world/world_fixture.h"
#include "tests/support/script_asm.h"

namespace level_pack_test {

using namespace data_pack_test;
namespace gs = guest::startup;

constexpr u32 PACK_LOAD = 0x19e6c0, PACKS_LOAD = 0x19fc30;
constexpr u32 HEAP = 0x800000, HEAP_BYTES = 0x400000;
constexpr u32 PATH = 0x201300;
constexpr u32 MAIN_PACK = gs::GAME_LEVEL, SECOND_PACK = gs::GAME_LEVEL + 4;
constexpr u32 FONT_PREPARE = 0x1a1080;
constexpr u32 TABLE_SIGNATURE = 0x3698e0;

// Texts of the game's data that the load logs or builds names with, in our own wording.
const std::pair<u32, const char*> LEVEL_TEXTS[] = {
    {gs::FMT_LEVEL_LOAD, "level %s\n"},         {gs::FMT_LEVEL_DIRECTORY, "no directory\n"},
    {gs::FMT_LEVEL_NO_GROUP, "no level group\n"}, {gs::FMT_LEVEL_WORLD, "no world\n"},
    {gs::FMT_LEVEL_SCRIPT, "no script\n"},      {gs::FMT_LEVEL_TRIGGERS, "no triggers\n"},
    {gs::FMT_LEVEL_EFFECTS, "no effects\n"},    {gs::FMT_LEVEL_LOADED, "level loaded\n"},
    {gs::FMT_PACK_FAILED, "pack %s failed %d\n"}, {gs::FMT_SECOND_PACK, "%sM%d%s_%s"},
    {0x36fe80, "table 3000 failed\n"},          {0x370000, "table 3007 failed\n"},
    {gs::VAR_CLEAR_COLOUR, "ClearColour"},      {gs::VAR_LEVEL_BY_WORLD, "KeepLevel"}};

// Classes of the directory's entries: their tables' prepare and finish slots.
constexpr u32 VT_WORLD = 0x394c10, VT_SCRIPT = 0x394c00, VT_EFFECTS = 0x394bf0,
              VT_TABLE = 0x394be0, VT_SAVE = 0x394c70, VT_FONT = 0x394bc0, VT_DATA = 0x3927b0,
              VT_KEYITEM = 0x395880;
// The routine player's library list, where the trigger definitions are added.
constexpr u32 LIB_COUNT = guest::ROUTINE_PLAYER + guest::RPLAYER_LIB_COUNT;
constexpr u32 LIBS = guest::ROUTINE_PLAYER + guest::RPLAYER_LIBS;

// The directory and the packs are built with the level files' builders of the test support.
inline void put32(std::vector<u8>& b, u32 at, u32 v) { test::put_le32(b, at, v); }
using test::directory_image;
using test::DirEntry;
using test::DirGroup;
using test::file_pack;

// A data-table image of one row that every loader reads: the level record named "castle" with
// an effect capacity (the columns' names planted by the test), nothing the other categories
// know. `version` 1 is the format's.
constexpr u32 COLUMN_LEVEL_NAME = 0x369718, COLUMN_LEVEL_EFFECTS = 0x3698a0;
std::vector<u8> level_table(u32 effects, u32 version = 1) {
  constexpr u32 NAME = 20, ROW = 28;
  std::vector<u8> b(ROW + 20);
  std::memcpy(b.data(), "TBL!", 4);
  put32(b, 4, version);
  put32(b, 12, 1);
  std::memcpy(b.data() + NAME, "castle", 7);
  put32(b, 16, ROW);
  const u32 row = ROW;
  put32(b, row, 2);
  put32(b, row + 4, test::script_hash("LevelName"));
  put32(b, row + 8, 20);
  put32(b, row + 12, test::script_hash("Effects"));
  put32(b, row + 16, std::bit_cast<u32>(f32(effects)));
  return b;
}

// A world of one room, as its file holds it.
std::vector<u8> world_image() {
  world_test::WorldImage w;
  const u32 item = w.item("room");
  w.w32(item + guest::WI_COLL_ROOT, w.node(guest::CN_BYTES, 0, 0));
  w.finish();
  return w.bytes;
}

// A font file of one glyph in one bucket, without texture pages.
std::vector<u8> font_image() {
  std::vector<u8> b(guest::FH_BUCKET_TABLE + 4 + guest::FG_BYTES);
  b[guest::FH_GLYPH_COUNT] = 1;
  b[guest::FH_BUCKETS] = 1;
  b[guest::FH_LINE_HEIGHT] = 12;
  put32(b, guest::FH_GLYPHS, guest::FH_BUCKET_TABLE + 4);
  return b;
}


class LevelPack : public DataPackTest {
 protected:
  void SetUp() override {
    DataPackTest::SetUp();
    for (auto [a, text] : LEVEL_TEXTS) put_string(a, text);
    put_string(TABLE_SIGNATURE, "TBL!");
    put_string(COLUMN_LEVEL_NAME, "LevelName");
    put_string(COLUMN_LEVEL_EFFECTS, "Effects");
    put_string(0x383468, "KEYT");
    put_u32(0x399a54, HEAP_BYTES);  // the heap as its start-up leaves it
    put_u32(0x399a5c, HEAP);
    put_u32(0x399a60, HEAP + 16);
    put_u32(0x399a64, HEAP_BYTES - 16);
    put_u32(0x399a6c, HEAP + HEAP_BYTES);
    put_bytes(guest::WORLD_MAGIC, {'W', 'R', 'L', 'D'});
    const u32 accept = 0x0f0500;
    on_call(accept, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
    for (u32 vt : {VT_WORLD, VT_SCRIPT, VT_EFFECTS, VT_TABLE, VT_SAVE, VT_FONT, VT_DATA,
                    VT_KEYITEM}) {
      put_u32(vt + gs::RES_PREPARE, accept);
      put_u32(vt + gs::RES_FINISH, accept);
    }
    put_u32(VT_FONT + gs::RES_PREPARE, FONT_PREPARE);
  }

  // The level's packs: L01.PAK with the directory, the tables, the script, the effects, a font
  // and the save data; and, when `second`, the second pack with one resource of its own.
  void level_files(bool second = true) {
    make_file("LEVELS/DIR.KEY", directory_image(groups()));
    make_file("LEVELS/TABLE.TBL", level_table(3000));
    make_file("LEVELS/BAD.TBL", level_table(3000, 2));
    make_file("LEVELS/SCRIPT.BIN", test::build_script_image(0, {}).bytes);
    make_file("LEVELS/FX.BIN", effects_ok ? test::effect_data_image() : pattern(16, 3));
    make_file("LEVELS/FONT.BIN", font_image());
    if (world_loads) make_file("castle", world_image());
    make_file("LEVELS/SAVE.BIN", pattern(48, 7));
    make_file("LEVELS/L01.PAK",
              file_pack({"LEVELS/DIR.KEY", "LEVELS/TABLE.TBL", "LEVELS/SCRIPT.BIN",
                         "LEVELS/FX.BIN", "LEVELS/FONT.BIN", "LEVELS/SAVE.BIN",
                         "LEVELS/BAD.TBL"}));
    if (second && save_in_second) {
      // The second pack holds its resources; the last, key 7, is the save data, of 48 bytes
      // that its file entry claims to be 1 MiB.
      std::vector<std::vector<u8>> resources(7, pattern(16, 9));
      resources.push_back(pattern(48, 5));
      test::HoldingPack h = test::holding_pack(resources);
      put32(h.bytes, h.files + 16 * 7 + 4, 0x100000);
      make_file("LEVELS/M0A_L01.PAK", h.bytes);
    } else if (second) {
      make_file("LEVELS/EXTRA.BIN", pattern(16, 9));
      // keys 0-6 stand in for the main pack's (which wins); key 7 is its own
      make_file("LEVELS/M0A_L01.PAK",
                file_pack({"LEVELS/EXTRA.BIN", "LEVELS/EXTRA.BIN", "LEVELS/EXTRA.BIN",
                           "LEVELS/EXTRA.BIN", "LEVELS/EXTRA.BIN", "LEVELS/EXTRA.BIN",
                           "LEVELS/EXTRA.BIN", "LEVELS/EXTRA.BIN"}));
    }
  }
  std::vector<DirGroup> groups() const {
    std::vector<DirGroup> g = first_groups;
    DirGroup level{1, 0, {{1000, -1, "castle"}, {1001, 2}, {1002, 3}}};
    for (u32 id = 3000; id <= 3023; ++id)
      if (id != 3006 && id != 3018 && id != missing_table)
        level.entries.push_back({id, id == bad_table ? 6 : 1});
    g.push_back(level);
    // trigger group 0: its definition is resource 6 (the key a bad data table takes, which stops
    // the load before the triggers)
    g.push_back({16, 0, {{9000, 6}}});
    for (u32 n = 1; n <= 4; ++n) g.push_back({21, n, {{6005, 4}}});
    if (with_save) g.push_back({25, 1, {{30, save_in_second ? 7 : 5}}});
    g.push_back({30, 0, {{9500, 7}}});
    return g;
  }

  u32 load(const std::string& path = "LEVELS/L01.PAK") {
    put_string(PATH, path);
    guest::log_clear(ctx);
    testing::internal::CaptureStderr();
    const u32 r = call<u32>(PACK_LOAD, PATH, 0u);
    diag = testing::internal::GetCapturedStderr();
    return r;
  }
  bool logged(const std::string& line) {
    const auto lines = log_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  u32 group(s32 k1, s32 k2) { return guest::game_keytable_find(ctx, 3, k1, k2); }
  u32 data_of(s32 k1, s32 k2, s32 id) {
    return get_u32(guest::table16_find(ctx, group(k1, k2), id) + gs::RES_DATA);
  }

  bool world_loads = true, effects_ok = true, with_save = true, save_in_second = false;
  u32 missing_table = 0, bad_table = 0;
  std::vector<DirGroup> first_groups;  // ahead of the level's, in key order
};

TEST_F(LevelPack, ALevelLoadsFromItsTwoPacks) {
  level_files();
  EXPECT_EQ(load(), 1u);
  // both packs in the heap, the second named after the first
  const u32 main = get_u32(MAIN_PACK), second = get_u32(SECOND_PACK);
  EXPECT_EQ(main, HEAP + 128);  // the first 128-aligned block
  EXPECT_GT(second, main);
  EXPECT_TRUE(logged("load LEVELS/M0A_L01.PAK")) << testing::PrintToString(log_lines());
  EXPECT_TRUE(logged("level LEVELS/L01.PAK"));
  EXPECT_TRUE(logged("level loaded"));
  // the directory from resource 0 of the main pack
  EXPECT_EQ(get_u32(gs::KEY_DIRS + 12), guest::pack_entry_word8(ctx, MAIN_PACK, 0));
  // the world read from the file its object names, its one room ready
  EXPECT_EQ(get_string(guest::table16_find(ctx, group(1, 0), 1000) + gs::RES_DATA), "castle");
  EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u);
  ASSERT_NE(guest::world_data(), 0u);
  EXPECT_EQ(get_u32(guest::world_data() + guest::WD_ITEM_COUNT), 1u);
  // the resources' data: the second pack's own resource, the fonts, the save data, the effects
  EXPECT_EQ(data_of(30, 0, 9500), guest::pack_entry_word8(ctx, SECOND_PACK, 7));
  EXPECT_EQ(get_bytes(data_of(30, 0, 9500), 16), pattern(16, 9));
  // the save resource's words +20 and +24 (its size and its data) handed to the save manager
  EXPECT_EQ(get_u32(guest::SMC_ICON_SIZE), 48u);
  EXPECT_EQ(get_bytes(get_u32(guest::SMC_ICON_BLOCK), 48), pattern(48, 7));
  // one font object for the four groups, in the text module's four slots, built from its file
  const u32 font = guest::text_font_in_slot(0);
  ASSERT_NE(font, 0u);
  for (s32 n = 1; n < 4; ++n) EXPECT_EQ(guest::text_font_in_slot(n), font) << n;
  EXPECT_EQ(get_u32(font + guest::FONT_HEADER), guest::pack_entry_word8(ctx, MAIN_PACK, 4));
  // the particle system over the effect definitions
  EXPECT_EQ(get_u32(guest::PS_EFFECT_DATA), guest::pack_entry_word8(ctx, MAIN_PACK, 3));
  // the level record named after the world gives the effect capacity
  const u32 record = get_u32(gs::G_LEVEL_RECORD);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(get_string(record + 4), "castle");
  EXPECT_EQ(get_u32(guest::PS_PARTICLE_COUNT), 3000u);
  // every data table loaded, and the two loaders by address
  for (u32 category : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u,
                       17u, 19u, 20u, 21u})
    EXPECT_NE(get_u32(guest::TABLE_REGISTRY + 12 * category), 0u) << category;
  // the named records and the cue definitions through their own loaders
  EXPECT_NE(get_u32(guest::NAMEDREC_IMAGE), 0u);
  EXPECT_NE(get_u32(guest::CUE_DEF_IMAGE), 0u);
  // the trigger definition of group 0 handed to the routine player
  ASSERT_EQ(get_u32(LIB_COUNT), 1u);
  EXPECT_EQ(get_u32(LIBS), data_of(16, 0, 9000));
  EXPECT_NE(get_u32(guest::SCRIPT_IMAGE), 0u);
  // the heap mark: a one-byte block at the end of the load
  const u32 mark = get_u32(gs::GAME_LEVEL + gs::GL_HEAP_MARK);
  EXPECT_EQ(get_u32(0x399a60), mark + 16);
  EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_SET), 0);
}

TEST_F(LevelPack, TheSecondPackIsOptional) {
  level_files(false);
  EXPECT_EQ(load(), 1u);
  EXPECT_EQ(get_u32(SECOND_PACK), 0u);
  // its resource is in neither pack: the object has no data
  EXPECT_EQ(data_of(30, 0, 9500), 0u);
}

TEST_F(LevelPack, AMissingMainPackFailsWithItsPathAndCode) {
  EXPECT_EQ(load("LEVELS/NONE.PAK"), 0u);
  EXPECT_TRUE(logged("pack LEVELS/NONE.PAK failed 1"));
  EXPECT_EQ(get_u32(MAIN_PACK), 0u);
  EXPECT_EQ(guest::text_font_in_slot(0), 0u) << "nothing after the packs";
}

// A main pack that does not load (missing, 8 bytes, or bytes of no pack) gives the level none, in
// one line: its buffer, which took all the heap had but 256 bytes, goes back to the heap (the
// bytes that aligned it aside), and nothing after the packs is done.
TEST_F(LevelPack, AMainPackThatDoesNotLoadGivesItsBufferBack) {
  const struct {
    const char* what;
    std::vector<u8> bytes;  // none: no file
  } cases[] = {{"missing", {}}, {"8 bytes", pattern(8, 1)}, {"no pack", pattern(4096, 0xbb)}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    host::diag_limits_reset();
    if (!k.bytes.empty()) make_file("LEVELS/BAD.PAK", k.bytes);
    const u32 bottom = get_u32(0x399a60), free = get_u32(0x399a64);
    EXPECT_EQ(load("LEVELS/BAD.PAK"), 0u);
    EXPECT_TRUE(logged("pack LEVELS/BAD.PAK failed 1"));
    EXPECT_EQ(get_u32(MAIN_PACK), 0u);
    EXPECT_LT(get_u32(0x399a60) - bottom, 128u) << "the buffer given back";
    EXPECT_LT(free - get_u32(0x399a64), 128u);
    EXPECT_EQ(diag.find("[level] main pack \"LEVELS/BAD.PAK\" is missing or refused: the level "
                        "has none\n"),
              diag.find("[level]"))
        << diag;
    EXPECT_EQ(diag.find("[level]", diag.find("[level]") + 1), std::string::npos) << diag;
    EXPECT_EQ(guest::text_font_in_slot(0), 0u) << "nothing after the packs";
    TearDown();
  }
}

// The directory part keeps its separator, a backslash before a slash; a path without one builds
// the name from the file name alone.
TEST_F(LevelPack, TheSecondPacksNameComesFromTheMainPacksPath) {
  level_files(false);
  make_file("A/LEVELS/L01.PAK", file_pack({}));
  struct Case {
    std::string path, second;
  };
  const Case cases[] = {{"LEVELS/L01.PAK", "load LEVELS/M0A_L01.PAK"},
                        {"LEVELS\\L01.PAK", "load LEVELS\\M0A_L01.PAK"},
                        {"A/LEVELS\\L01.PAK", "load A/LEVELS\\M0A_L01.PAK"}};
  for (const Case& k : cases) {
    put_string(PATH, k.path);
    put_u32(0x399a60, HEAP + 16), put_u32(0x399a64, HEAP_BYTES - 16);
    guest::log_clear(ctx);
    testing::internal::CaptureStderr();
    call<u32>(PACKS_LOAD, gs::GAME_LEVEL, PATH);
    diag = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(logged(k.second)) << k.path << testing::PrintToString(log_lines());
  }
}

TEST_F(LevelPack, FailuresAfterThePacksStopTheLoadWithTheirMessage) {
  enum Fault { WORLD, TABLE_3000, TABLE_3007, BAD_3007, TRIGGERS, EFFECTS };
  struct Case {
    Fault fault;
    const char* line;
  };
  const Case cases[] = {{WORLD, "no world"},          {TABLE_3000, "table 3000 failed"},
                        {TABLE_3007, "table 3007 failed"}, {BAD_3007, "table 3007 failed"},
                        {TRIGGERS, "no triggers"},       {EFFECTS, "no effects"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    SetUp();
    switch (k.fault) {
      case WORLD: world_loads = false; break;
      case TABLE_3000: missing_table = 3000; break;
      case TABLE_3007: missing_table = 3007; break;
      case BAD_3007: bad_table = 3007; break;
      case TRIGGERS: put_u32(LIB_COUNT, guest::ROUTINE_LIBRARY_MAX); break;  // no room left
      case EFFECTS: effects_ok = false; break;
    }
    level_files();
    EXPECT_EQ(load(), 0u);
    EXPECT_TRUE(logged(k.line)) << testing::PrintToString(log_lines());
    EXPECT_FALSE(logged("level loaded"));
    // the particle system is set up only after everything before it
    EXPECT_EQ(get_u32(guest::PS_EFFECT_DATA), 0u);
    EXPECT_EQ(get_u32(guest::PS_PARTICLE_COUNT) != 0, k.fault == EFFECTS);
    // the tables after a failing one (the named records among them) are not loaded
    const bool tables_loaded = k.fault == TRIGGERS || k.fault == EFFECTS;
    EXPECT_EQ(get_u32(guest::NAMEDREC_IMAGE) != 0, tables_loaded);
    EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_HEAP_MARK), 0u);
    if (k.fault == BAD_3007) {  // the tables loaded before it stay registered
      EXPECT_NE(get_u32(guest::TABLE_REGISTRY + 12 * 3), 0u);
      EXPECT_EQ(get_u32(guest::TABLE_REGISTRY + 12 * 8), 0u);
    }
    TearDown();
    world_loads = effects_ok = true;
    missing_table = bad_table = 0;
  }
}

// An engine variable of three words sets the clear-colour override (each value's low byte);
// one of any other size leaves it unset.
TEST_F(LevelPack, TheClearColourVariableSetsTheOverride) {
  constexpr u32 ENTRY = VARS + 556, VALUES = VARS + 5424;
  struct Case {
    u32 words;
    u8 set;
  };
  for (const Case& k : {Case{3, 1}, Case{2, 0}, Case{4, 0}}) {
    SCOPED_TRACE(k.words);
    SetUp();
    put_u32(VARS + 552, 1);
    put_words(ENTRY, {k.words, 4 * k.words, VALUES});
    put_string(ENTRY + 12, "clearcolour");
    put_words(VALUES, {255, 0, 0x180, 9});
    put_u8(gs::GAME_LEVEL + gs::GL_CLEAR_SET, 1 - k.set);
    level_files(false);
    EXPECT_EQ(load(), 1u);
    EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_SET), k.set);
    if (k.set) {
      EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_RGB), 255);
      EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_RGB + 1), 0);
      EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_RGB + 2), 0x80);
    }
    TearDown();
  }
}

// An engine variable whose first word is set keeps the level record unselected: the effects
// then get the default capacity; with the word 0 the record named after the world is selected.
TEST_F(LevelPack, WithoutALevelRecordTheEffectsGetTheDefaultCapacity) {
  constexpr u32 ENTRY = VARS + 556, VALUES = VARS + 5424;
  struct Case {
    u32 keep;
    bool selected;
    u32 capacity;
  };
  for (const Case& k : {Case{1, false, 2560}, Case{0, true, 3000}}) {
    SCOPED_TRACE(k.keep);
    SetUp();
    put_u32(VARS + 552, 1);
    put_words(ENTRY, {1, 4, VALUES});
    put_string(ENTRY + 12, "keeplevel");
    put_u32(VALUES, k.keep);
    level_files(false);
    EXPECT_EQ(load(), 1u);
    EXPECT_EQ(get_u32(gs::G_LEVEL_RECORD) != 0, k.selected);
    EXPECT_EQ(get_u32(guest::PS_PARTICLE_COUNT), k.capacity);
    TearDown();
  }
}

// A directory that cannot be built gives the level none (the load once idled here for ever):
// the message is logged, the load says no, and neither pack nor any of the directory is left.
TEST_F(LevelPack, ADirectoryThatCannotBeBuiltGivesTheLevelNone) {
  level_files(false);
  std::vector<u8> dir = directory_image(groups());
  dir[3] = 'X';  // not the directory's signature
  make_file("LEVELS/DIR.KEY", dir);
  put_string(PATH, "LEVELS/L01.PAK");
  guest::log_clear(ctx);
  put_string(gs::FMT_LEVEL_LOAD, "");
  EXPECT_EQ(call<u32>(PACK_LOAD, PATH, 0u), 0u);
  EXPECT_TRUE(logged("no directory")) << testing::PrintToString(log_lines());
  EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
  EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_SECOND), 0u);
  EXPECT_EQ(guest::game_keytable_find(ctx, 3, 1, 0), 0u);
}

// The save data's record claims more than its pack holds: its object's size, and what the save
// manager is handed to write as the icon, is what the pack read.
TEST_F(LevelPack, TheSaveDataIsWhatItsPackReadThoughItsRecordClaimsMore) {
  save_in_second = true;
  level_files();
  EXPECT_EQ(load(), 1u);
  const u32 data = guest::pack_entry_word8(ctx, SECOND_PACK, 7);
  ASSERT_NE(data, 0u);
  ASSERT_EQ(guest::pack_entry_word4(ctx, SECOND_PACK, 7), 0x100000u) << "its record's claim";
  const u32 save = guest::table16_find(ctx, group(25, 1), 30);
  EXPECT_EQ(get_u32(save + 20), 48u);
  EXPECT_EQ(get_u32(save + 24), data);
  EXPECT_EQ(get_u32(guest::SMC_ICON_BLOCK), data);
  EXPECT_EQ(get_u32(guest::SMC_ICON_SIZE), 48u);
  EXPECT_EQ(get_bytes(data, 48), pattern(48, 5));
}

// The directory's first group makes the object of a key the level's load takes data from an
// object of another class, which every entry of that key then shares: a save-data object (its
// word +20 the resource's size) for the script image's, the data tables' or the effect data's
// key, a world object (its words +20 and +24 the start of its name) for the save data's. No
// such word is a pack resource's start, and the loaders once took each for their data: an object
// of another class is now asked nothing, none of its words read. The load stops with the step's
// message, as for a wrong tag, or, for the save data, goes on and leaves the save buffer as it
// was; one "[keytable]" line each, naming the object's class.
TEST_F(LevelPack, DataThatIsNoPackResourceStopsTheLoadOrIsLeftOut) {
  const struct {
    const char* what;
    DirEntry first;
    s32 id;
    const char* message;  // nullptr: the level loads
  } cases[] = {{"the script image's key", {30, 2}, 1001, "no script"},
               {"the data tables' key", {30, 1}, 3000, "table 3000 failed"},
               {"the effect data's key", {30, 3}, 1002, "no effects"},
               {"the save data's key", {1000, 5, "savedata"}, 30, nullptr}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    host::diag_limits_reset();
    first_groups = {{0, 0, {k.first}}};
    with_save = k.id == 30;  // the save group only where it is the save data's key that is shared
    level_files(false);
    put_u32(guest::SMC_ICON_BLOCK, 0x1234), put_u32(guest::SMC_ICON_SIZE, 0x5678);
    EXPECT_EQ(load(), k.message == nullptr ? 1u : 0u);
    if (k.message != nullptr) {
      EXPECT_TRUE(logged(k.message)) << testing::PrintToString(log_lines());
      EXPECT_FALSE(logged("level loaded"));
    }
    EXPECT_EQ(get_u32(guest::SMC_ICON_BLOCK), 0x1234u) << "the save buffer left";
    EXPECT_EQ(get_u32(guest::SMC_ICON_SIZE), 0x5678u);
    const u32 object = guest::table16_find(ctx, group(0, 0), s32(k.first.type));
    char line[128];
    std::snprintf(line, sizeof line,
                  "[keytable] entry %d: its object at %08x is of another class (%08x): no data\n",
                  k.id, object, guest::res_type_class(k.first.type));
    EXPECT_NE(diag.find(line), std::string::npos) << diag;
    size_t lines = 0;
    for (size_t at = diag.find("[keytable]"); at != std::string::npos;
         at = diag.find("[keytable]", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << diag;
    TearDown();
    first_groups.clear();
    with_save = true;
  }
}

// The save-data group may be missing: the save buffer is then left alone.
TEST_F(LevelPack, WithoutTheSaveGroupTheSaveBufferIsLeft) {
  with_save = false;
  level_files(false);
  put_u32(guest::SMC_ICON_BLOCK, 0x1234), put_u32(guest::SMC_ICON_SIZE, 0x5678);
  EXPECT_EQ(load(), 1u);
  EXPECT_EQ(get_u32(guest::SMC_ICON_BLOCK), 0x1234u);
  EXPECT_EQ(get_u32(guest::SMC_ICON_SIZE), 0x5678u);
}

}  // namespace level_pack_test
