#include "tests/guest/startup/level_keyed.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/tables/nav_mesh.h"
#include "guest/tables/tables.h"
#include "tests/guest/tables/nav_fixture.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_keyed {

using test::Op;

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_ONE = 0x1a11c0;
// Resource classes (their tables of virtual operations) and the entries planted in them: the
// cell tables', the keyed data entries' (type 100, types 101 to 126), the navigation mesh's, the
// cue table's (its prepare the data-block prepare, which its 32 bytes have room for) and the
// plain classes of types 4, 151, 10000 and of the fallback types 7, 8010 and 8600.
constexpr u32 CELL_CLASS = 0x3959a0, KEYED_CLASS_B = 0x392fb0, KEYED_CLASS_A = 0x392f90,
              NAV_CLASS = 0x395860, CUE_CLASS = 0x394c40, CUE_BASE_CLASS = 0x394c50;
constexpr u32 CELL_LOAD = 0x272dc0, KEYED_LOAD_A = 0x142d60, KEYED_LOAD_B = 0x142e10,
              BLOCK_PREPARE = 0x1a1100;
constexpr u32 PLAIN_CLASSES[] = {0x392840, 0x394c60, 0x394c20};
constexpr u32 PLAIN_TYPES[] = {4, 151, 7, 8010, 8600};
// The track set's class (type 10000): no document says what its preparation is; the set is read
// as a grouped table (grouptab_res_data), and the grouped tables' load stands in for it.
constexpr u32 TRACKS_CLASS = 0x3959b0, GROUPED_LOAD = 0x273880;
// The level's group of the data tables; the types of the three tables of this level.
constexpr u32 TYPE_TABLE_0 = 3000, TYPE_TABLE_6 = 3005, TYPE_TABLE_21 = 3021, TYPE_TABLE_22 = 3022,
              TYPE_TABLE_23 = 3023;
// Columns of the three categories (the addresses of their names in the game's data).
constexpr u32 COL0_ID = 0x369fd8, COL0_NAME = 0x369fd0, COL0_COUNT = 0x369ff8,
              COL0_SWITCH = 0x36a3d0, COL0_BLOCKS = 0x36aeb8;
constexpr u32 COL6_NAME = 0x36b728, COL6_ID = 0x36b730, COL6_BASE = 0x36b738;
constexpr u32 COL21_ID = 0x3699f8, COL21_SCALE_0 = 0x369a20, COL21_SCALE_6 = 0x369a90;
constexpr u32 COL22_NAME = 0x38a738, COL22_LIST_A = 0x38a980, COL23_ID = 0x38cb38;
// The cue definitions' line-list columns: the game's table of their names' addresses (twelve,
// one a character), and the names, placed here below the program where nothing of the game
// lives.
constexpr u32 CUE_LINE_COLUMNS = 0x364840, CUE_LINE_NAMES = 0x000e3000, CUE_CHARACTERS = 12;
// Texts and words of the game's data the records' loads read: the cell tables' tag, the data
// blocks' signature, the navigation mesh's signature (a word naming its text, placed here below
// the program where nothing of the game lives) and the cue native's log line.
constexpr u32 NAV_SIGNATURE = 0x000e3100, BLOCK_SIGNATURE = 0x3705f8;
constexpr u32 FMT_NO_CUE_TABLE = 0x371d30;
// Natives the script imports, by the addresses of their names.
constexpr u32 NAME_NAV_LINK = 0x372280, NAME_NAV_SWITCH = 0x3722a0, NAME_SOUND_CUE = 0x371fa8,
              NAME_SOUND_QUEUE = 0x372270;
// The cue table's block: the signature, version 1, the row count and the rows' offset, one row.
constexpr u32 CUE_ROW = 16, CUE_ROW_BYTES = 88, CUE_ROW_KEY = 64;

u32 f(f32 v) { return std::bit_cast<u32>(v); }

// The track set (a grouped table, version 4): one track table (its group) of one command list
// (its set, id TRACK_LIST) of one play command of the track TRACK_NUMBER (its item; a play
// command's value is relocated as the item's reference is).
std::vector<u8> track_set_file() {
  constexpr u32 GROUP = 0x20, SET = 0x30, ITEM = 0x40, ITEM_BYTES = 40, END = ITEM + ITEM_BYTES;
  std::vector<u8> b(END, 0);
  test::put_le32(b, guest::GT_VERSION, guest::GROUPTAB_VERSION);
  test::put_le32(b, guest::GT_GROUPS, 1);
  test::put_le32(b, guest::GT_GROUP_SLOTS, GROUP);
  test::put_le32(b, GROUP + guest::GG_REF, GROUP);
  test::put_le32(b, GROUP + guest::GG_SETS, 1);
  test::put_le32(b, GROUP + guest::GG_SET_SLOTS, SET);
  test::put_le32(b, SET + guest::GS_ID, TRACK_LIST);
  test::put_le32(b, SET + guest::GS_ITEMS, 1);
  test::put_le32(b, SET + guest::GS_ITEM_SLOTS, ITEM);
  test::put_le32(b, ITEM + guest::TCMD_KIND, u32(guest::TCMD_PLAY));
  test::put_le32(b, ITEM + guest::TCMD_VALUE, TRACK_NUMBER);
  test::put_le32(b, ITEM + guest::TCMD_LEVEL, f(-6.0f));
  return b;
}

std::vector<u8> cue_table_file() {
  std::vector<u8> b(CUE_ROW + CUE_ROW_BYTES, 0);
  std::memcpy(b.data(), "CUES", 4);
  test::put_le32(b, 4, 1);
  test::put_le32(b, 8, 1);
  test::put_le32(b, 12, CUE_ROW);
  test::put_le32(b, CUE_ROW + CUE_ROW_KEY, CUE_KEY);
  test::put_le32(b, CUE_ROW + CUE_ROW_KEY + 4, 1);               // mode
  test::put_le32(b, CUE_ROW + CUE_ROW_KEY + 8, f(0.5f));         // depths
  test::put_le32(b, CUE_ROW + CUE_ROW_KEY + 12, f(0.5f));
  return b;
}

}  // namespace

u32 LevelKeyed::column(u32 at) {
  char name[8];
  std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
  put_string(at, name);
  return test::script_hash(name);
}

void LevelKeyed::more_level_files(std::vector<std::string>& files,
                                  std::vector<test::DirGroup>& groups) {
  using test::TableCell;
  auto add = [this, &files](const std::string& name, const std::vector<u8>& bytes) {
    make_file(name, bytes);
    files.push_back(name);
    return s32(files.size() - 1);
  };
  // Category 0: one record with a block list of one element (two words and a vector block).
  test::TableImage t0;
  const u32 words = t0.words({11, 12});
  const u32 vector = t0.words({guest::T0EL_VECTOR_WORDS, f(1.0f), f(2.0f), f(3.0f), f(4.0f), f(5.0f)});
  const u32 blocks = t0.words({1, 2, words, vector});
  t0.row().cellf(column(COL0_ID), f32(HERO_ID)).cell(column(COL0_NAME), t0.text(HERO_NAME));
  t0.cellf(column(COL0_COUNT), f32(HERO_COUNT)).cellf(column(COL0_SWITCH), 1.0f);
  t0.cell(column(COL0_BLOCKS), blocks);
  test::TableImage t6;
  t6.row().cell(column(COL6_NAME), t6.text("Rule")).cellf(column(COL6_ID), f32(RULE_ID));
  t6.cellf(column(COL6_BASE), f32(RULE_BASE));
  test::TableImage t21;
  t21.row().cellf(column(COL21_ID), 0.0f).cellf(column(COL21_SCALE_0), SCALE_0);
  t21.cellf(column(COL21_SCALE_6), SCALE_6);
  const s32 table0 = add("LEVELS/TABLE0.TBL", t0.bytes());
  const s32 table6 = add("LEVELS/TABLE6.TBL", t6.bytes());
  const s32 table21 = add("LEVELS/TABLE21.TBL", t21.bytes());
  // Category 22: the named record of the level's stage name, its first list; category 23: cue
  // 0's definition and the lines of its first character.
  test::TableImage t22;
  t22.row().cell(column(COL22_NAME), t22.text(NAMED_RECORD)).cell(column(COL22_LIST_A),
                                                                   t22.text(NAMED_LIST));
  test::TableImage t23;
  t23.row().cellf(column(COL23_ID), 0.0f).cell(column(CUE_LINE_NAMES), t23.text(CUE_LINES));
  const s32 table22 = add("LEVELS/TABLE22.TBL", t22.bytes());
  const s32 table23 = add("LEVELS/TABLE23.TBL", t23.bytes());
  // The value tables: the byte grid (header row: column 1 names built column HEADER_COLUMN;
  // row 1: its name and its value there) and the float grid (its row names category 0's record).
  const s32 grid = add("LEVELS/GRID.CEL",
                       test::cell_table_file(2, 2, {{1, 0}, {1, u32(HEADER_COLUMN)},
                                                    {0, 0, ROW_NAME}, {1, u32(BYTE_VALUE)}}));
  const s32 float_grid = add("LEVELS/FGRID.CEL",
                             test::cell_table_file(2, 2, {{1, 0}, {1, 0},
                                                          {0, 0, HERO_NAME}, {2, f(FLOAT_VALUE)}}));
  const s32 items = add("LEVELS/ITEMS.KEY", test::keyed_image_file({{ROW_NAME, 1}}));
  const s32 sub = add("LEVELS/SUB1.KEY", test::keyed_image_file({{ROW_NAME, 0}}));
  // The navigation mesh: one region of two variants chosen by switch 0, one link in it.
  nav_test::MeshBuilder mesh;
  mesh.regions.push_back({NAV_REGION, {0}, {nav_test::strip(2), nav_test::strip(1)},
                          {0, 0, 0, 21, 11, 5}});
  mesh.links.push_back({NAV_REGION, 0, {5, 2, 0}, NAV_REGION, 3, {15, 8, 0}});
  mesh.switches = 1;
  const s32 nav = add("LEVELS/NAV.MSH", mesh.bytes());
  const s32 cues = add("LEVELS/CUES.TBL", cue_table_file());
  const s32 tracks = add("LEVELS/TRACKS.SET", track_set_file());
  std::vector<test::DirEntry> plain;
  for (u32 type : PLAIN_TYPES)
    plain.push_back({type, add("LEVELS/T" + std::to_string(type) + ".DAT", std::vector<u8>(16, u8(type)))});

  for (test::DirGroup& g : groups) {
    if (g.key1 != 1 || g.key2 != 0) continue;
    for (test::DirEntry& e : g.entries) {
      if (e.type == TYPE_TABLE_0) e.key = table0;
      if (e.type == TYPE_TABLE_6) e.key = table6;
      if (e.type == TYPE_TABLE_21) e.key = table21;
      if (e.type == TYPE_TABLE_22) e.key = table22;
      if (e.type == TYPE_TABLE_23) e.key = table23;
    }
    g.entries.push_back({guest::NAV_RES_TYPE, nav});
  }
  groups.push_back({0, VALUE_RECORD, {{100, items}, {101, sub}, {400, grid}, {401, grid},
                                      {402, grid}, {403, float_grid}}});
  groups.push_back({27, TRACK_GROUP, {{10000, tracks}}});
  groups.push_back({28, CUE_GROUP, {{10001, cues}}});
  groups.push_back({30, 0, plain});
}

// Game data no document gives that the level's records reach: the resource classes' tables of
// virtual operations (the cell table's load, the keyed data entries' two loads and the cue
// table's data-block prepare as their prepares; the navigation mesh's and the plain classes'
// prepare and finish the resource classes' entry that answers 1), the cue definitions' table of
// their line-list columns' names (and the names, our own), the cell tables' tag, the data
// blocks' signature, the navigation mesh's signature (its word and its text), the cue native's
// log line, the format of the music tracks' stream names and the names of the natives the script
// imports; and the track set's preparation (see TRACKS_CLASS). The tables' column names are our own
// (column()).
void LevelKeyed::more_game_data() {
  using namespace guest;
  put_u32(CELL_CLASS + gs::RES_PREPARE, CELL_LOAD);
  put_u32(KEYED_CLASS_A + gs::RES_PREPARE, KEYED_LOAD_A);
  put_u32(KEYED_CLASS_B + gs::RES_PREPARE, KEYED_LOAD_B);
  put_u32(CUE_CLASS + gs::RES_PREPARE, BLOCK_PREPARE);
  for (u32 table : {CELL_CLASS, KEYED_CLASS_A, KEYED_CLASS_B, CUE_CLASS, CUE_BASE_CLASS})
    put_u32(table + gs::RES_FINISH, RETURN_ONE);
  put_u32(CUE_BASE_CLASS + gs::RES_PREPARE, RETURN_ONE);
  put_u32(TRACKS_CLASS + gs::RES_PREPARE, GROUPED_LOAD);
  put_u32(TRACKS_CLASS + gs::RES_FINISH, RETURN_ONE);
  for (u32 table : {NAV_CLASS, PLAIN_CLASSES[0], PLAIN_CLASSES[1], PLAIN_CLASSES[2]}) {
    put_u32(table + gs::RES_PREPARE, RETURN_ONE);
    put_u32(table + gs::RES_FINISH, RETURN_ONE);
  }
  for (u32 k = 0; k < CUE_CHARACTERS; ++k) {
    put_u32(CUE_LINE_COLUMNS + 4 * k, CUE_LINE_NAMES + 16 * k);
    put_string(CUE_LINE_NAMES + 16 * k, "lines" + std::to_string(k));
  }
  put_string(CELLTAB_TAG, "CELL");
  put_string(BLOCK_SIGNATURE, "CUES");
  put_string(NAV_SIGNATURE, "NAVMESH");
  put_u32(NAV_SIGNATURE_TEXT, NAV_SIGNATURE);
  put_string(FMT_NO_CUE_TABLE, "no cue table %d %d\n");
  put_string(NAME_NAV_LINK, "NavLinkSet");
  put_string(NAME_NAV_SWITCH, "NavSwitchSet");
  put_string(NAME_SOUND_CUE, "SoundCue");
  put_string(NAME_SOUND_QUEUE, "SoundQueue");
  put_string(SOUND_FMT_TRACK_NAME, "TRACK%d");
}

// The level's instance "keyed": at the level's start it sets the mesh's switch 1 and its link 1
// off, plays the cue of the cue table and one of a group the level lacks, and queues the track
// set on its music channel.
void LevelKeyed::more_script(test::ScriptImageDesc& desc) {
  desc.natives.insert(desc.natives.end(), {"NavLinkSet", "NavSwitchSet", "SoundCue", "SoundQueue"});
  test::ScriptClassDesc keyed{"Keyed", "Scriptable", 0, {}, {}};
  keyed.states.push_back({{"LevelStart", test::ScriptCode()
                                             .push(1).push(1).native(Op::CALLN, "NavSwitchSet", 2)
                                             .push(1).push(0).native(Op::CALLN, "NavLinkSet", 2)
                                             .push(CUE_GROUP).push(CUE_KEY)
                                             .native(Op::CALLN, "SoundCue", 2)
                                             .push(NO_CUE_GROUP).push(CUE_KEY)
                                             .native(Op::CALLN, "SoundCue", 2)
                                             .push(TRACK_CHANNEL).push(TRACK_GROUP)
                                             .native(Op::CALLN, "SoundQueue", 2)
                                             .ret(1, 0)}});
  desc.classes.push_back(keyed);
  test::ScriptInstanceDesc inst;
  inst.name = "keyed";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

u32 LevelKeyed::record(u32 key1, u32 key2, u32 id) {
  return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, s32(key1), s32(key2)), s32(id));
}

}  // namespace level_keyed
