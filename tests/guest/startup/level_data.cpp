#include "tests/guest/startup/level_data.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "guest/front_end/front_end.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/startup/startup.h"
#include "guest/startup/startup_private.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/front_end/movie_file.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_data {

using test::Op;

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_VOID = 0x1247b0;
// The level's group of the data tables: the type of each category's table.
constexpr u32 TYPE_TABLE[24] = {3000, 3001, 3009, 3004, 3003, 3002, 3005, 0, 3007, 3008, 3010, 3011,
                                3012, 3013, 3014, 3015, 3016, 3017, 0, 3019, 3020, 3021, 3022, 3023};
// Columns of the categories (the addresses of their names in the game's data).
constexpr u32 COL1_NAME = 0x36c778, COL1_ID = 0x36c780, COL1_SCALE = 0x36c788, COL1_BITS = 0x36c7b0,
              COL1_AX = 0x36c7e8, COL1_BX = 0x36c7f8, COL1_AY = 0x36c808, COL1_BY = 0x36c818,
              COL1_AZ = 0x36c828, COL1_BZ = 0x36c838, COL1_COLOURS = 0x36c940;
constexpr u32 COL2_ID = 0x36c0a0, COL2_SHARED = 0x36c0a8, COL2_PAIR2_FIRST = 0x36c0d0,
              COL2_BOX_MIN = 0x36c180, COL2_BOX_MAX = 0x36c1b0, COL2_FLAG = 0x36c270,
              COL2_MASK_1 = 0x36c2a0;
constexpr u32 COL4_SUBJECTS = 0x36b408, COL4_SECONDS = 0x36b420, COL4_FIRSTS = 0x36b430,
              COL4_RESULT = 0x36b5f8;
constexpr u32 COL8_ID = 0x36c5e0, COL8_BANK = 0x36c610, COL8_EVENT = 0x36c620,
              COL8_LAUNCH_EVENT = 0x36c650, COL8_SHOT_EVENT = 0x36c660, COL8_DEFINITION = 0x36c6f0,
              COL8_ATTACK = 0x36c700, FMT8_EFFECT = 0x36c720;
constexpr u32 COL9_ID = 0x369990, COL9_BLOCKS = 0x369998;
constexpr u32 COL10[6] = {0x36c328, 0x36c330, 0x36c338, 0x36c348, 0x36c350, 0x36c360};
constexpr u32 COL11_NAME = 0x36af70, COL11_ID = 0x36af78, COL11_FIRST = 0x36af80,
              COL11_LAST = 0x36af90;
constexpr u32 COL14_NAME = 0x369718, COL14_TEXT_A = 0x369720, COL14_FLOAT_A = 0x369730;
constexpr u32 COL15_FIRST = 0x369b10, COL15_COUNT = 0x369b90, COL15_SQUARED = 0x369bb0;
constexpr u32 COL16_A = 0x36af18, COL16_B = 0x36af20;
constexpr u32 COL17_NAME = 0x36b370, COL17_A = 0x36b380, COL17_B = 0x36b3a0,
              TEXT17_DESIGNATED = 0x36b3b8;
constexpr u32 COL20_NAME = 0x36b6c8, TEXT20_SEPARATOR_A = 0x36b6b0, TEXT20_SEPARATOR_B = 0x36b6b8,
              TEXT20_EXTENSION = 0x36b6c0, TEXT20_PREFIX_A = 0x35b8f0, TEXT20_PREFIX_B = 0x35b970;
// The weapon piece (ScriptType14): its class-create name and case, its methods' member
// functions (the set-up and the record's naming) and their invoker.
constexpr u32 PIECE_CREATE_NAME = 0x370b88, PIECE_CASE = 0x1a16d4, PIECE_KIND = 14;
constexpr u32 PIECE_SETUP = 0x1667a0, PIECE_SET_RECORD = 0x1667e0, PIECE_INVOKER = 0x1678c0;
constexpr const char* PIECE_CLASS = "WeaponPiece";
// The key pair the weapon piece sets itself up from: no group of the directory has it.
constexpr s32 PIECE_KEY1 = 77, PIECE_KEY2 = 3;
// The link structure (ScriptType27): its class-create name and case, its binding row 0's member
// function (the keyed entry's set-up) and the class's invoker; the keyed entries' group of its
// entry (category 14 of slot 3) and the plain resource class of the entry's render parameter
// (type 8010).
constexpr u32 LINK_CREATE_NAME = 0x370c50, LINK_CASE = 0x1a1ad0, LINK_KIND = 27;
constexpr u32 LINK_SET_ENTRY = 0x163580, LINK_INVOKER = 0x163a60, LINK_METHOD_NAME = 0x36e150;
constexpr const char* LINK_CLASS = "LinkStructure";
constexpr u32 LINK_GROUP = 14, TYPE_RENDER_PARAM = 8010, PLAIN_CLASS = 0x394c20, RETURN_ONE = 0x1a11c0;
// The spawn native's name; the script function run on an instance as it is bound.
constexpr u32 NAME_SPAWN = 0x36e6c0, TEXT_BOUND_FUNCTION = 0x382be8;
// The application's start-up record: its movie flag.
constexpr u32 START_MOVIE_FLAG = 36;

}  // namespace

u32 LevelData::column(u32 at) {
  char name[8];
  std::snprintf(name, sizeof name, "c%05x", at & 0xfffff);
  put_string(at, name);
  return test::script_hash(name);
}

// A table of each category the fixture's shared table leaves at its defaults, and the level's
// record of category 14, in the level's group in place of the shared table; the movie below the
// data root; the second bank.
void LevelData::more_level_files(std::vector<std::string>& files,
                                 std::vector<test::DirGroup>& groups) {
  std::vector<std::pair<u32, s32>> tables;  // category, resource key
  auto add = [this, &files, &tables](u32 category, const test::TableImage& t) {
    const std::string name = "LEVELS/TABLE" + std::to_string(category) + ".TBL";
    make_file(name, t.bytes());
    files.push_back(name);
    tables.push_back({category, s32(files.size() - 1)});
  };
  // Category 1: the weapon record, its blade's points scaled by the record's scale, its first
  // colour.
  {
    test::TableImage t;
    t.row().cell(column(COL1_NAME), t.text(WEAPON_NAME)).cellf(column(COL1_ID), f32(COLOUR_ID));
    t.cellf(column(COL1_SCALE), WEAPON_SCALE).cell(column(COL1_BITS), t.text("0 3 33"));
    const u32 from[3] = {COL1_AX, COL1_AY, COL1_AZ}, to[3] = {COL1_BX, COL1_BY, COL1_BZ};
    for (u32 k = 0; k < 3; ++k)
      t.cellf(column(from[k]), BLADE_FROM[k]).cellf(column(to[k]), BLADE_TO[k]);
    for (u32 k = 0; k < 4; ++k) t.cellf(column(COL1_COLOURS + 32 * k), f32(10 * (k + 1)));
    add(1, t);
  }
  // Category 2: the statue's definition, with a box, the shared first of the pairs and one mask.
  {
    test::TableImage t;
    t.row().cellf(column(COL2_ID), f32(DEFINITION_ID)).cellf(column(COL2_SHARED), 7.0f);
    t.cellf(column(COL2_PAIR2_FIRST), 3.0f).cellf(column(COL2_FLAG), 1.0f);
    t.cell(column(COL2_MASK_1), t.text("1 2"));
    for (u32 k = 0; k < 3; ++k)
      t.cellf(column(COL2_BOX_MIN + 16 * k), DEFINITION_BOX_MIN[k])
          .cellf(column(COL2_BOX_MAX + 16 * k), DEFINITION_BOX_MAX[k]);
    add(2, t);
  }
  // Category 4: the pair of the two kinds, seen from each as the subject.
  {
    test::TableImage t;
    const std::string first = std::to_string(PAIR_FIRST), second = std::to_string(PAIR_SECOND);
    for (const std::string& subject : {first, second}) {
      t.row().cell(column(COL4_SUBJECTS), t.text(subject)).cell(column(COL4_FIRSTS), t.text(first));
      t.cell(column(COL4_SECONDS), t.text(second)).cellf(column(COL4_RESULT), f32(PAIR_RESULT));
    }
    add(4, t);
  }
  // Category 8: a volley record: the level's bank and its event, the shot's definition and its
  // damage row, its first effect.
  {
    test::TableImage t;
    t.row().cellf(column(COL8_ID), f32(VOLLEY_ID)).cellf(column(COL8_BANK), f32(level_fixture::BANK));
    t.cellf(column(COL8_EVENT), 1.0f).cellf(column(COL8_LAUNCH_EVENT), 1.0f);
    t.cellf(column(COL8_SHOT_EVENT), 2.0f);
    t.cellf(column(COL8_DEFINITION), f32(level_fixture::SHOT_DEFINITION));
    t.cellf(column(COL8_ATTACK), f32(level_fixture::SHOT_DEFINITION));
    t.cellf(test::script_hash("fx0"), 7.0f);
    add(8, t);
  }
  // Category 9: one element of two words and a vector block of eight.
  {
    test::TableImage t;
    const u32 words = t.words({21, 22});
    const u32 vector = t.words({8, 31, 32, 33, 34, 35, 36, 37, 38});
    const u32 blocks = t.words({1, 2, words, vector});
    t.row().cellf(column(COL9_ID), f32(HIT_SOUNDS_ID)).cell(column(COL9_BLOCKS), blocks);
    add(9, t);
  }
  // Category 10: six integers.
  {
    test::TableImage t;
    t.row().cellf(column(COL10[0]), f32(LINK_ID));
    for (u32 k = 1; k < 6; ++k) t.cellf(column(COL10[k]), f32(k));
    add(10, t);
  }
  // Category 11: a named record, its first and last numbers.
  {
    test::TableImage t;
    t.row().cellf(column(COL11_ID), f32(NAMED_ID)).cell(column(COL11_NAME), t.text("Eleven"));
    t.cellf(column(COL11_FIRST), 0.5f).cellf(column(COL11_LAST), 6.0f);
    add(11, t);
  }
  // Category 14: the level record of the level's pack, the movie of its first entry and the
  // entry's end time, the fixture's pool capacities.
  {
    test::TableImage t;
    t.row().cell(column(COL14_NAME), t.text("L01")).cell(column(COL14_TEXT_A), t.text(MOVIE_NAME));
    t.cellf(column(COL14_FLOAT_A), MOVIE_END_TIME);
    for (u32 k = 0; k < 4; ++k)
      t.cellf(test::script_hash(k == 0 ? "Subs" : k == 1 ? "Volumes" : k == 2 ? "Bodies" : "Links"),
              f32(pool_capacity(k)));
    add(14, t);
  }
  // Category 15: the one record, a value that is squared.
  {
    test::TableImage t;
    t.row().cellf(column(COL15_FIRST), 60.0f).cellf(column(COL15_COUNT), 3.0f);
    t.cellf(column(COL15_SQUARED), 15.0f);
    add(15, t);
  }
  // Category 16: two integers.
  {
    test::TableImage t;
    t.row().cellf(column(COL16_A), 16.0f).cellf(column(COL16_B), 17.0f);
    add(16, t);
  }
  // Category 17: a named record and the designated one.
  {
    test::TableImage t;
    t.row().cell(column(COL17_NAME), t.text(RUNNER_NAME)).cellf(column(COL17_A), 1.0f);
    t.cellf(column(COL17_B), 2.0f);
    t.row().cell(column(COL17_NAME), t.text(DESIGNATED_NAME)).cellf(column(COL17_A), 3.0f);
    add(17, t);
  }
  // Category 20: a named record with the values of the level's pack's base name.
  {
    test::TableImage t;
    t.row().cell(column(COL20_NAME), t.text(WALKER_NAME));
    t.cellf(test::script_hash("A_L01"), f32(WALKER_A)).cellf(test::script_hash("B_L01"), f32(WALKER_B));
    add(20, t);
  }
  // The link structure's keyed entry: its render parameter.
  make_file("LEVELS/LINK.DAT", std::vector<u8>(16, 0x27));
  files.push_back("LEVELS/LINK.DAT");
  groups.push_back({LINK_GROUP, u32(LINK_ID), {{TYPE_RENDER_PARAM, s32(files.size() - 1)}}});
  for (test::DirGroup& g : groups) {
    if (g.key1 != 1 || g.key2 != 0) continue;
    for (test::DirEntry& e : g.entries)
      for (auto [category, key] : tables)
        if (e.type == TYPE_TABLE[category]) e.key = key;
  }
  // The movie, as the path format places it; the second bank.
  std::filesystem::create_directories(root / "MOVIES");
  if (!movie_test_file::write_movie((root / "MOVIES" / (std::string(MOVIE_NAME) + ".NUT")).string(),
                                    {.width = MOVIE_WIDTH, .height = MOVIE_HEIGHT,
                                     .frames = MOVIE_FRAMES, .rate = MOVIE_RATE, .sound_tracks = 0}))
    ADD_FAILURE() << "the movie was not written";
  make_file(BANK_2_FILE, test::sound_bank_file(BANK_2, BANK_2_SAMPLE_BYTES));
}

// Game data no document gives that the level reaches: the start-up record's movie flag (set, as
// on a machine that plays movies), the movie path's format (its files below the data root), the
// delimiters of the bit lists, the numbered format of category 8's effect columns, category 17's designated name, category 20's
// separators, extension and prefixes, the spawn native's name, the name of the function run on a
// bound instance; the weapon piece's class: its class-create name and case, its name and its
// first two method names with their member functions and invoker; the link structure's: its
// class-create name and case, its name and its first method's name with its member function
// (our assignment of the rows: which binding calls which member is the game's constants), its
// invoker; both classes' tables (their operations as the scriptable object's); the plain
// resource class's prepare and finish (the resource classes' entry that answers 1). The tables'
// column names are our own (column()).
void LevelData::more_game_data() {
  using namespace guest;
  put_u8(gs::APP_START_TEXT + START_MOVIE_FLAG, 1);
  put_string(MOVIE_PATH_FMT_A, "cdrom0:\\MOVIES\\%s.NUT;1");
  put_string(state_handlers::BIT_LIST_DELIMITERS, " ,");
  put_string(FMT8_EFFECT, "fx%d");
  put_string(TEXT17_DESIGNATED, DESIGNATED_NAME);
  put_string(TEXT20_SEPARATOR_A, "/");
  put_string(TEXT20_SEPARATOR_B, "\\");
  put_string(TEXT20_EXTENSION, ".");
  put_string(TEXT20_PREFIX_A, "A_");
  put_string(TEXT20_PREFIX_B, "B_");
  put_string(NAME_SPAWN, "Spawn");
  put_string(TEXT_BOUND_FUNCTION, "OnBound");
  put_string(PIECE_CREATE_NAME, PIECE_CLASS);
  put_u32(gs::CLASS_CREATE_JUMP_TABLE + 4 * PIECE_KIND, PIECE_CASE);
  put_string(ST14_CLASS_NAME, PIECE_CLASS);
  put_string(ST14_METHOD_NAMES[0], "Setup");
  put_string(ST14_METHOD_NAMES[1], "SetRecord");
  put_words(ST14_MEMBERS, {0, 0xffffffff, PIECE_SETUP, 0, 0, 0xffffffff, PIECE_SET_RECORD, 0});
  put_u32(ST14_INVOKERS + 8, PIECE_INVOKER);
  put_string(LINK_CREATE_NAME, LINK_CLASS);
  put_u32(gs::CLASS_CREATE_JUMP_TABLE + 4 * LINK_KIND, LINK_CASE);
  put_string(ST27_CLASS_NAME, LINK_CLASS);
  put_string(LINK_METHOD_NAME, "SetEntry");
  put_words(ST27_MEMBERS, {0, 0xffffffff, LINK_SET_ENTRY});
  put_u32(ST27_INVOKERS + 8, LINK_INVOKER);
  for (u32 table : {ST14_VTABLE, ST27_VTABLE})
    for (auto [slot, word] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x23d450},
                              {36, RETURN_VOID}, {40, RETURN_VOID}, {68, 0x23d440}})
      put_u32(table + slot, word);
  put_u32(PLAIN_CLASS + gs::RES_PREPARE, RETURN_ONE);
  put_u32(PLAIN_CLASS + gs::RES_FINISH, RETURN_ONE);
}

// The instances "data" (a scriptable object), "blade" (the weapon piece), "spawned" (an animated
// prop, detached: the load binds no object to it, the spawn does) and "link" (the link
// structure).
void LevelData::more_script(test::ScriptImageDesc& desc) {
  using test::GLOBAL, test::script_hash;
  desc.natives.push_back("Spawn");
  desc.strings.insert(desc.strings.end(), {BANK_2_FILE, WEAPON_NAME});
  const u32 spawned_cls = u32(desc.classes.size()) + 2;
  const u32 spawned_inst = u32(desc.instances.size()) + 2;
  // The script's reference of an instance is its offset from the base of script memory, which
  // the layout fixes: the code is laid out once to learn it (a push is as long whatever it
  // pushes).
  auto data_replay = [&](u32 spawned_ref) {
    return test::ScriptCode()
        .push(spawned_ref).native(Op::CALLNI, "Spawn", 1).op(Op::STORE, SPAWNED_GLOBAL, GLOBAL)
        .ret(1, 0);
  };
  test::ScriptClassDesc data{"Data", "Scriptable", 0, {}, {}};
  data.states.push_back(
      {{"LevelStart", test::ScriptCode()
                          .push(BANK_2).push(BANK_2_SAMPLE_BYTES).native(Op::CALLN, "BankRegister", 2)
                          .push(BANK_2).push(script_hash(BANK_2_FILE)).native(Op::CALLN, "BankLoad", 2)
                          .push(BANK_2).push(1).pushf(0.0f).pushf(0.0f).native(Op::CALLN, "SoundPlay", 4)
                          .ret(1, 0)},
       {"Replay", data_replay(0)}});
  const u32 blade_cls = u32(desc.classes.size()) + 1;
  test::ScriptClassDesc blade{"Blade", PIECE_CLASS, 0, {}, {"Setup", "SetRecord"}};
  blade.states.push_back({{"LevelStart", test::ScriptCode()
                                             .push(script_hash(WEAPON_NAME))
                                             .method(Op::CALLBT, blade_cls, "SetRecord", 1)
                                             .push(u32(PIECE_KEY1)).push(u32(PIECE_KEY2))
                                             .method(Op::CALLBT, blade_cls, "Setup", 2)
                                             .ret(1, 0)}});
  test::ScriptClassDesc spawned{"Spawned", level_fixture::STATUE_CLASS, 0, {}, {"Init", "Enable"}};
  spawned.states.push_back({{"OnBound", test::ScriptCode()
                                            .push(level_fixture::STATUE_KEY1)
                                            .push(level_fixture::STATUE_KEY2).push(0)
                                            .method(Op::CALLBT, spawned_cls, "Init", 3)
                                            .method(Op::CALLBT, spawned_cls, "Enable", 0)
                                            .ret(1, 0)}});
  const u32 link_cls = spawned_cls + 1;
  test::ScriptClassDesc link{"Link", LINK_CLASS, 0, {}, {"SetEntry"}};
  link.states.push_back({{"LevelStart", test::ScriptCode()
                                            .push(u32(LINK_ID))
                                            .method(Op::CALLBT, link_cls, "SetEntry", 1)
                                            .ret(1, 0)}});
  desc.classes.insert(desc.classes.end(), {data, blade, spawned, link});
  auto instance = [](const char* name, u32 cls, const char* native) {
    test::ScriptInstanceDesc inst;
    inst.name = name;
    inst.cls = cls;
    inst.native = script_hash(native);
    inst.members = {0, 0, 0, 0};
    return inst;
  };
  desc.instances.push_back(instance("data", spawned_cls - 2, "Scriptable"));
  desc.instances.push_back(instance("blade", blade_cls, PIECE_CLASS));
  test::ScriptInstanceDesc detached = instance("spawned", spawned_cls, level_fixture::STATUE_CLASS);
  detached.flags = guest::SINST_DETACHED;
  desc.instances.push_back(detached);
  desc.instances.push_back(instance("link", link_cls, LINK_CLASS));
  const test::ScriptImage laid = test::build_script_image(0, desc);
  desc.classes[spawned_cls - 2].states[0][1].code = data_replay(laid.instances[spawned_inst] - laid.base);
}

}  // namespace level_data
