#include "tests/guest/startup/level_scenes.h"

#include <bit>
#include <string>
#include <vector>

#include "guest/front_end/game_modes.h"
#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_scenes {

using test::Op;

const std::u16string CAPTION_LINE = u"CCC";

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_ONE = 0x1a11c0, RETURN_VOID = 0x1247b0;
constexpr u32 SCRIPTABLE_MESSAGE = 0x23d450, SCRIPTABLE_IS_ENABLED = 0x23d440;
// Resource classes (their tables of virtual operations) and the entries planted in them.
constexpr u32 SCENE_CLASS = 0x395850, SCENE_FILE_CLASS = 0x395840, TIME_CLASS = 0x394bd0,
              ROUTINES_CLASS = 0x395880, FONT_CLASS = 0x394bc0;
constexpr u32 ROUTINE_LOAD_HOOK = 0x24f4d0, FONT_PREPARE = 0x1a1080;
// Key pairs and type ids of the level's directory.
constexpr u32 SCENES_KIND = 3, TRIGGERS_KIND = 16, FONTS_KIND = 21;
constexpr u32 TYPE_SCENE = 1003, TYPE_SCENE_FILE = 1005, TYPE_TIME = 5000, TYPE_ROUTINES = 9000,
              TYPE_FONT = 6005;
// The scene player's class: its class-creation entry (entry 15, kind 15), its case, the invoker
// of its bound methods and the scene-file name the descriptor gives.
constexpr u32 ST15_CREATE_NAME = 0x370b98, ST15_KIND = 15, ST15_CASE = 0x1a1710,
              CLASS_CASES = 0x370960, ST15_INVOKER = 0x158fc0;
constexpr u32 ST15_SELECT = 0x159790, ST15_PLAY = 0x1597e0;
constexpr const char* SCENE_PLAYER_CLASS = "ScenePlayer";
constexpr const char* SCENE_FILE_NAME = "LEVELS/SC01";
// The scene record's sound record: its tag (game data no document gives) and its loader.
constexpr u16 TAG_SOUND = 3004;
constexpr u32 SOUND_RECORD_LOADER = 0x1dc5e0;
constexpr u32 NO_TAG = 0xffffffff;  // a tag word no record's 16-bit tag equals
// Natives the script imports, by the addresses of their names.
constexpr u32 NAME_SCENE_START = 0x372c90, NAME_REQUEST_SUBMIT = 0x3720f0;
// The routine handler table's 25 command types; the four the player serves itself and their
// handlers (the others are the game's, installed by the start mode, or none).
constexpr u32 RT_HANDLER_TABLE = 0x35e170;
constexpr u32 RT_TYPES[25] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006,
                              0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                              0x3000, 0x3001, 0x3002, 0x3003, 0x3004,
                              0x4000, 0x4001, 0x4002, 0x4003, 0x4004};
constexpr u32 RT_WAIT = 0x1002, RT_FINISH = 0x3000, RT_CALL_OWNER = 0x3001, RT_ACTOR_SOUND = 0x3002;
constexpr u32 RT_WAIT_FN = 0x2463e0, RT_FINISH_FN = 0x2465e0, RT_CALL_OWNER_FN = 0x2464b0,
              RT_ACTOR_SOUND_FN = 0x246560;
constexpr u32 RT_LIBRARY_TAG = 0x3828b0, RT_FMT_BAD_TAG = 0x3828c0, RT_FMT_BAD_VERSION = 0x3828f0,
              RT_FINISHED_FUNCTION = 0x3828a8;
constexpr u32 RT_OWNER_FUNCTIONS[4] = {0x382888, 0x382890, 0x382898, 0x3828a0};
constexpr const char* CUE_FUNCTIONS[4] = {"OnCue0", "OnCue1", "OnCue2", "OnCue3"};
// The game's trigger commands the routine's other tracks test (installed by the start mode) and
// the cases of the comparisons' tables (their operators in the order less, less or equal, equal,
// not equal, greater or equal, greater).
constexpr u32 TRIG_PARTICIPANT_HEALTH = 0x1003, TRIG_PLAYER_HEALTH = 0x1004,
              TRIG_PARTICIPANT_STATE = 0x1005, TRIG_PLAYER_ACTIVE = 0x1006,
              TRIG_GROUP_TALLY = 0x2005, TRIG_PLAYER_ACTIVE_2 = 0x2007, TRIG_PLAYER_SOUND = 0x3004;
constexpr u32 CMP_EQ = 2, CMP_GE = 4;
constexpr u32 EXPECT_ACTIVE = 2, EXPECT_INACTIVE = 3;
constexpr u32 RT_FLOAT_CASES = 0x382940, RT_INT_CASES = 0x382960;
constexpr u32 RT_FLOAT_CASE_ADDRS[6] = {0x246d30, 0x246d48, 0x246d60, 0x246d78, 0x246d90, 0x246da8};
constexpr u32 RT_INT_CASE_ADDRS[6] = {0x246e00, 0x246e10, 0x246e20, 0x246e30, 0x246e40, 0x246e50};
// The application's world start at a level start (its table's slot +24), and the stand-in for
// it below the program.
constexpr u32 APP_WORLD_START_SLOT = 24, WORLD_START = 0x000e2600;
// The host of the sequencer (its table's operations at byte 4k, as the host's descriptions give
// them).
constexpr std::pair<u32, u32> HOST_OPS[] = {
    {2, 0x151980},  {3, 0x1519c0},  {4, 0x1519f0},  {5, 0x151a10},  {6, 0x151a60},
    {7, 0x151ac0},  {8, 0x151b10},  {9, 0x151c20},  {10, 0x151cb0}, {11, 0x151d00},
    {12, 0x151d10}, {13, 0x151da0}, {14, 0x151e40}, {15, 0x152070}, {16, 0x1520b0},
    {17, 0x152130}, {18, 0x152180}, {19, 0x152210}, {20, 0x152280}, {21, 0x1523a0},
    {22, 0x152400}, {23, 0x152490}, {24, 0x1524c0}, {25, 0x152500}, {26, 0x1525b0},
    {27, 0x1525c0}, {28, 0x152690}, {29, 0x152760}, {30, 0x152770}, {31, 0x1527b0},
    {32, 0x152830}, {33, 0x152890}, {34, 0x152980}, {35, 0x152990}, {36, 0x1529a0},
    {37, 0x1529b0}, {38, 0x152a40}, {39, 0x152a50}, {40, 0x152a60}, {41, 0x152ad0},
    {42, 0x152b60}, {43, 0x152b70}, {44, 0x152bb0}};

u32 f(f32 v) { return std::bit_cast<u32>(v); }

}  // namespace

// The files after the fixture's: the scene record, the scene file's descriptor, the time
// record's caption table, the caption's font and the routine library, in the main pack; the scene
// file itself below the data root, where the descriptor names it. The sequencer starts a scene's
// time record at caption 1: the table's first caption is never shown.
void LevelScenes::more_level_files(std::vector<std::string>& files,
                                   std::vector<test::DirGroup>& groups) {
  auto add = [this, &files](const std::string& name, const std::vector<u8>& bytes) {
    make_file(name, bytes);
    files.push_back(name);
    return s32(files.size() - 1);
  };
  const s32 scene = add("LEVELS/SCENE0.SEQ",
                        test::scene_data_file({{guest::SEQTAG_WAIT, {f(SOUND_AT_MS)}},
                                               {TAG_SOUND, {level_fixture::BANK, SCENE_EVENT}},
                                               {guest::SEQTAG_WAIT, {f(SCENE_WAIT_MS)}},
                                               {guest::SEQTAG_END, {}}}));
  const std::vector<u8> scene_file =
      test::scene_data_file({{guest::SEQTAG_WAIT, {f(FILE_WAIT_MS)}}, {guest::SEQTAG_END, {}}});
  make_file(SCENE_FILE, scene_file);
  std::vector<u8> desc(guest::ST15_DESC_SIZE + 4, 0);
  std::copy_n(SCENE_FILE_NAME, std::string(SCENE_FILE_NAME).size(), desc.begin() + guest::ST15_DESC_NAME);
  test::put_le32(desc, guest::ST15_DESC_SIZE, u32(scene_file.size()));
  const s32 descriptor = add("LEVELS/SCENE1.DSC", desc);
  const s32 captions = add("LEVELS/CAPTION.TBL",
                           test::caption_table_file({{0.0f, 0.0f, 0, u""},
                                                     {0.0f, 100.0f, 1, CAPTION_LINE}}));
  const s32 font = add("LEVELS/FONT3.FNT", test::glyph_font_file(GLYPH, 8));
  using test::RoutineCommand;
  const RoutineCommand always{RT_WAIT, 0, {f(0.0f), f(0.0f)}};
  // Behind the track of the wait, tracks whose fire conditions are the game's: the health of
  // actor 0 (the owner, no object of health) and of player 0 (none), actor 0's participant state,
  // player 0 active; each calls OnCue2. Last, player 0 inactive calls OnCue1, armed again only
  // while player 0 is active: it fires once. The idle action tests the group tally; the continue
  // command is the player sound on player 0, an action done at once.
  const RoutineCommand never_cue{RT_CALL_OWNER, 0, {2}};
  const RoutineCommand not_rearmed{TRIG_PLAYER_ACTIVE_2, 0, {0, EXPECT_ACTIVE}};
  const s32 routines = add(
      "LEVELS/TRIGGERS.LIB",
      test::routine_library_file(
          {{ROUTINE_ID,
            {{always, {RT_WAIT, 0, {f(ROUTINE_WAIT), f(ROUTINE_WAIT)}}, {RT_CALL_OWNER, 0, {0}}},
             {always, {TRIG_PARTICIPANT_HEALTH, 0, {0, CMP_GE, f(0.5f)}}, never_cue},
             {always, {TRIG_PLAYER_HEALTH, 0, {0, CMP_GE, f(0.5f)}}, never_cue},
             {always, {TRIG_PARTICIPANT_STATE, 0, {0, CMP_EQ, 1}}, never_cue},
             {always, {TRIG_PLAYER_ACTIVE, 0, {0, EXPECT_ACTIVE}}, never_cue},
             {not_rearmed, {TRIG_PLAYER_ACTIVE, 0, {0, EXPECT_INACTIVE}}, {RT_CALL_OWNER, 0, {1}}}},
            {TRIG_GROUP_TALLY, 0, {CMP_GE, 0}},
            {TRIG_PLAYER_SOUND, 0, {0, level_fixture::BANK, SCENE_EVENT}}}}));
  groups.push_back({SCENES_KIND, 0, {{TYPE_SCENE, scene}}});
  groups.push_back({SCENES_KIND, 1, {{TYPE_SCENE_FILE, descriptor}, {TYPE_TIME, captions}}});
  groups.push_back({TRIGGERS_KIND, 0, {{TYPE_ROUTINES, routines}}});
  groups.push_back({FONTS_KIND, 4, {{TYPE_FONT, font}}});
}

// Game data no document gives that the level's scenes and routines reach:
// - the resource classes' tables of virtual operations: the scene record's, the scene file's and
//   the time record's (prepare and finish the resource classes' entry that answers 1), the
//   routine library's (its load hook as its prepare) and the font's (its own prepare);
// - the scene player's class: its class-creation name and case (kind 15), its table of virtual
//   operations in the slots the level reaches (as the fixture plants the animated prop's, its
//   message handler its own), its binder's class name, the invoker of its bound methods, the
//   names and member functions of its first two methods (its scene select and play natives; no
//   document says which member each constant designates), and its texts (the scene file's name
//   format and its log lines);
// - the sequencer's record handler table: the sound record's tag and the constant its loader's
//   entry is copied from (a plain function), the other entries a tag no record has; the host's
//   table of operations; the scene stream's default name and
//   format;
// - the routine player's handler table (its 25 command types, the four it serves itself with
//   their handlers), the cases its comparisons' tables name, the libraries' tag and log lines,
//   and the names of the owner's four cue functions and of its notice;
// - the text's two scales, floats of the executable's data (1.0 stands in for them);
// - the names of the natives the script imports;
// - the application's world start (its table's slot +24, which no document gives): this level's
//   stand-in binds the script statics as the fixture's does, but leaves the sequencer's slot table
//   its start makes (the fixture's clears it, so no scene could run).
void LevelScenes::more_game_data() {
  using namespace guest;
  for (u32 table : {SCENE_CLASS, SCENE_FILE_CLASS, TIME_CLASS}) {
    put_u32(table + gs::RES_PREPARE, RETURN_ONE);
    put_u32(table + gs::RES_FINISH, RETURN_ONE);
  }
  put_u32(ROUTINES_CLASS + gs::RES_PREPARE, ROUTINE_LOAD_HOOK);
  put_u32(ROUTINES_CLASS + gs::RES_FINISH, RETURN_ONE);
  put_u32(FONT_CLASS + gs::RES_PREPARE, FONT_PREPARE);
  put_u32(FONT_CLASS + gs::RES_FINISH, RETURN_ONE);
  // The scene player.
  put_string(ST15_CREATE_NAME, SCENE_PLAYER_CLASS);
  put_string(ST15_CLASS_NAME, SCENE_PLAYER_CLASS);
  put_u32(CLASS_CASES + 4 * ST15_KIND, ST15_CASE);
  for (auto [slot, fn] : {std::pair<u32, u32>{20, RETURN_VOID}, {32, 0x1590d0}, {36, RETURN_VOID},
                          {40, RETURN_VOID}, {68, SCRIPTABLE_IS_ENABLED}})
    put_u32(ST15_VTABLE + slot, fn);
  put_u32(ST15_INVOKERS + 8, ST15_INVOKER);
  put_string(ST15_METHOD_NAMES[0], "SelectScene");
  put_string(ST15_METHOD_NAMES[1], "Play");
  put_words(ST15_MEMBERS, {0, 0xffffffff, ST15_SELECT});
  put_words(ST15_MEMBERS + 16, {0, 0xffffffff, ST15_PLAY});
  put_string(ST15_NAME_FORMAT, "%s.SCN");
  put_string(ST15_LOG_LOADING, "scene %s\n");
  put_string(ST15_LOG_OPEN_FAILED, "scene %s not opened\n");
  put_string(ST15_LOG_POSTED, "posted\n");
  // The sequencer.
  for (u32 i = 0; i < gs::SEQ_HANDLER_COUNT; ++i) {
    put_u32(gs::SEQ_HANDLER_TABLE + gs::SEQ_HANDLER_STRIDE * i + gs::SEQH_TAG,
            i == 0 ? TAG_SOUND : NO_TAG);
    put_words(gs::SEQ_HANDLER_SOURCE + gs::SEQ_HANDLER_SOURCE_STRIDE * i,
              {0, 0xffffffff, i == 0 ? SOUND_RECORD_LOADER : 0});
  }
  put_string(SEQ_DEFAULT_STREAM_NAME, "");
  put_string(SEQ_STREAM_FORMAT, "%s");
  // The routine player.
  for (u32 i = 0; i < 25; ++i) {
    const u32 t = RT_TYPES[i];
    const u32 fn = t == RT_WAIT           ? RT_WAIT_FN
                   : t == RT_FINISH       ? RT_FINISH_FN
                   : t == RT_CALL_OWNER   ? RT_CALL_OWNER_FN
                   : t == RT_ACTOR_SOUND  ? RT_ACTOR_SOUND_FN
                                          : 0;
    put_words(RT_HANDLER_TABLE + 12 * i, {t, fn, 0});
  }
  put_string(RT_LIBRARY_TAG, "RLIB");
  put_string(RT_FMT_BAD_TAG, "routine library: bad tag\n");
  put_string(RT_FMT_BAD_VERSION, "routine library: bad version\n");
  put_string(RT_FINISHED_FUNCTION, "OnDone");
  for (u32 i = 0; i < 6; ++i) {
    put_u32(RT_FLOAT_CASES + 4 * i, RT_FLOAT_CASE_ADDRS[i]);
    put_u32(RT_INT_CASES + 4 * i, RT_INT_CASE_ADDRS[i]);
  }
  for (u32 i = 0; i < 4; ++i) put_string(RT_OWNER_FUNCTIONS[i], CUE_FUNCTIONS[i]);
  put_f32(TEXT_SCALE_X, 1.0f);
  put_f32(TEXT_SCALE_Y, 1.0f);
  // The natives.
  put_string(NAME_SCENE_START, "SceneStart");
  put_string(NAME_REQUEST_SUBMIT, "RequestSubmit");
  // The application's world start.
  put_u32(gs::VT_APP + APP_WORLD_START_SLOT, WORLD_START);
  on_call(WORLD_START, [](GuestContext& c) {
    // The arguments are read before the sequencer's start, whose calls of its host take the
    // argument registers.
    const u32 object = reg_u32(c, R_A0), scene = reg_u32(c, R_A1);
    seq_module_init(c, s32(scene));
    app_begin_world(c, object, scene, 1);
  });
}

// What the front end's start mode does before any level that the level relies on: it names the
// sequencer's host (whose table of operations the static initialisers placed; its operations
// are planted here) and installs the game's routine handlers.
void LevelScenes::front_end() {
  using namespace guest;
  put_u32(STM_OBJECT_WORD, STM_OBJECT);
  const u32 host_table = get_u32(STM_OBJECT);
  for (auto [op, entry] : HOST_OPS) put_u32(host_table + 4 * op, entry);
  game_trigger_handlers_install(ctx);
}

// The level's instances "sequences" (it starts the scene record's scene, submits the routine and
// counts the routine's calls of OnCue0) and "scenes", the scene player, which selects scene 1 and
// plays it.
void LevelScenes::more_script(test::ScriptImageDesc& desc) {
  desc.natives.insert(desc.natives.end(), {"SceneStart", "RequestSubmit"});
  desc.globals = std::max(desc.globals, 64u);
  test::ScriptClassDesc sequences{"Sequences", "Scriptable", 0, {}, {}};
  sequences.states.push_back(
      {{"LevelStart", test::ScriptCode()
                          .push(0).op(Op::PUSHTHIS).push(0).push(0).push(0).push(0)
                          .native(Op::CALLN, "SceneStart", 6)
                          .op(Op::STORE, STARTED_GLOBAL, test::GLOBAL)
                          .push(ROUTINE_ID).op(Op::PUSHTHIS).op(Op::PUSHTHIS).push(0).push(0).push(0)
                          .native(Op::CALLN, "RequestSubmit", 6)
                          .ret(1, 0)}});
  for (u32 i = 0; i < 3; ++i)
    sequences.states.back().push_back({CUE_FUNCTIONS[i], test::ScriptCode()
                                                             .op(Op::LOAD, CUE_GLOBALS[i], test::GLOBAL)
                                                             .op(Op::INC)
                                                             .op(Op::STORE, CUE_GLOBALS[i], test::GLOBAL)
                                                             .ret(1, 0)});
  const u32 scenes_class = u32(desc.classes.size()) + 1;
  test::ScriptClassDesc scenes{"Scenes", SCENE_PLAYER_CLASS, 0, {}, {"SelectScene", "Play"}};
  scenes.states.push_back({{"LevelStart", test::ScriptCode()
                                              .push(1).method(Op::CALLBT, scenes_class, "SelectScene", 1)
                                              .method(Op::CALLBT, scenes_class, "Play", 0)
                                              .ret(1, 0)}});
  desc.classes.push_back(sequences);
  desc.classes.push_back(scenes);
  for (auto [name, cls, native] :
       {std::tuple<const char*, u32, const char*>{"sequences", scenes_class - 1, "Scriptable"},
        {"scenes", scenes_class, SCENE_PLAYER_CLASS}}) {
    test::ScriptInstanceDesc inst;
    inst.name = name;
    inst.cls = cls;
    inst.native = test::script_hash(native);
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }
}

u32 LevelScenes::record(u32 key1, u32 key2, u32 id) {
  return guest::table16_find(ctx, guest::game_keytable_find(ctx, 3, s32(key1), s32(key2)), s32(id));
}

}  // namespace level_scenes
