#include "tests/guest/startup/level_scene_records.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/world/world_collision.h"
#include "tests/guest/model_draw/anim_builder.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_scene_records {

using test::Op;

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_VOID = 0x1247b0, LINKED_NOTIFY = 0x237770, STORE_MATRIX = 0x2378d0;

// The record loaders the scene's chain reaches, each under a tag of its own in the record
// table (which tag selects which loader is the table's, game data: these are our assignment;
// the list-3 creator's two own layouts take the tags that select them).
enum Loader : u32 {
  FADE_TRACK = 0x1dfd70, RENDER_TRACK = 0x1dfd80, SCALE_TRACK = 0x1dfdd0, COLOUR_TRACK = 0x1e00f0,
  CAM_PATH = 0x1dc640, CAM_ROT = 0x1dc7d0, CAM_FOV = 0x1dc830, CAM_TARGET = 0x1dc880,
  MANAGER_CALL = 0x1dc960, CAM_PARAM = 0x1dc990, CAM_SNAPSHOT = 0x1dc9e0,
  L2_CREATE = 0x1deb40, L2_SHOW = 0x1deca0, L2_POS = 0x1deda0, L2_ROT = 0x1deeb0,
  L4_CREATE = 0x1df9d0, L4_SWITCH = 0x1dfaf0, L4_POS = 0x1dfbc0, L4_COLOUR = 0x1dfcd0,
  L4_RANGE = 0x1dfd20, L4_LOOKUP = 0x1dfd60,
  L3_CREATE = 0x1def00, L3_POS = 0x1df380, L3_ROT = 0x1df510, L3_LOOKUP = 0x1df5f0,
  L3_COMP2_FLAG = 0x1df780, L3_COMMAND = 0x1df7e0, L3_SWITCH = 0x1df860,
  L3_RESTORE_POSE = 0x1df8d0, L3_RESTORE_INDEX = 0x1df990,
  HOST_SWITCH = 0x1dfe20, DTYPE_FLAG = 0x1dfe80, RENDER_E = 0x1dfec0, RENDER_N = 0x1dff20,
  HOST_OP9 = 0x1dff70, SCRIPT_EVENT_A = 0x1dffb0, SCRIPT_EVENT_B = 0x1e0050,
};
constexpr u16 TAG_L3_WITH_WORD = 1280, TAG_L3_THREE_WORDS = 1300;
struct TagOf {
  u16 tag;
  u32 loader;
};
constexpr TagOf TAGS[] = {
    {0x5001, FADE_TRACK},    {0x5002, RENDER_TRACK},    {0x5003, SCALE_TRACK},
    {0x5004, COLOUR_TRACK},  {0x5010, CAM_PATH},        {0x5011, CAM_ROT},
    {0x5012, CAM_FOV},       {0x5013, CAM_TARGET},      {0x5014, MANAGER_CALL},
    {0x5015, CAM_PARAM},     {0x5016, CAM_SNAPSHOT},    {0x5020, L2_CREATE},
    {0x5021, L2_SHOW},       {0x5022, L2_POS},          {0x5023, L2_ROT},
    {0x5040, L4_CREATE},     {0x5041, L4_SWITCH},       {0x5042, L4_POS},
    {0x5043, L4_COLOUR},     {0x5044, L4_RANGE},        {0x5045, L4_LOOKUP},
    {0x5030, L3_CREATE},     {TAG_L3_WITH_WORD, L3_CREATE}, {0x5031, L3_POS},
    {0x5032, L3_ROT},        {0x5033, L3_LOOKUP},       {0x5034, L3_COMP2_FLAG},
    {0x5035, L3_COMMAND},    {0x5036, L3_SWITCH},       {0x5037, L3_RESTORE_POSE},
    {0x5038, L3_RESTORE_INDEX}, {0x5050, HOST_SWITCH},  {0x5051, DTYPE_FLAG},
    {0x5052, RENDER_E},      {0x5053, RENDER_N},        {0x5054, HOST_OP9},
    {0x5055, SCRIPT_EVENT_A}, {0x5056, SCRIPT_EVENT_B},
};
u16 tag_of(u32 loader) {
  for (const TagOf& t : TAGS)
    if (t.loader == loader) return t.tag;
  return 0;
}

// The fixed camera controller's table (the camera director switches to it for a scene that
// drives the camera): transition begins (its own empty function), activate, update, world item
// and world item for a view.
constexpr u32 FIXED_TABLE = 0x393110;
constexpr u32 FIXED_OPS[5] = {0x14ec00, 0x14ebb0, 0x14ebc0, 0x14ec10, 0x14c780};
// The list-3 members' definition: the statue's mesh and skin (the pack's resources 5 and 6) with
// an animation resource of animations of their own, so the members are animated props that play.
constexpr u32 PROP_KEY1 = 41, PROP_KEY2 = 1;
constexpr s32 STATUE_MESH = 5, STATUE_SKIN = 6;
// The animated props' per-frame channels and their table's slots for them: the constants their
// element copies (game data no document gives) as member pointers to slots 96 and 100 of the
// class's own table (slots no code calls otherwise, as the world level has them), which hold the
// animated prop's update and pose; and the model object's advance and pose (+20, +24), its frame
// step and its pose.
constexpr u32 SLOT_UPDATE = 96, SLOT_POSE = 100;
constexpr u32 ST36_UPDATE = 0x18f970, ST36_POSE = 0x18fa50;
constexpr u32 MODEL_ADVANCE = 0x233ee0, MODEL_POSE = 0x234030;
// The camera's shake node (the host's shake, for the record that calls the host's slot +32): its
// table's apply operation.
constexpr u32 SHAKE_NODE_TABLE = 0x3930e8, SHAKE_NODE_APPLY = 0x14e570;
// The animated prop's table (the list-3 members' class): its slots the scene objects' host
// calls that no document gives an entry for (destroy, refresh, the moved notice, the host's link,
// find and unlink hooks): nothing of their own here; its world item setter and its set-matrix operation,
// the game object's.
constexpr u32 ST36_TABLE = 0x3947a0;
constexpr std::pair<u32, u32> ST36_SLOTS[] = {{8, RETURN_VOID},  {12, RETURN_VOID},
                                              {16, RETURN_VOID},
                                              {44, LINKED_NOTIFY}, {52, STORE_MATRIX},
                                              {60, RETURN_VOID},
                                              {80, RETURN_VOID}, {84, RETURN_VOID},
                                              {SLOT_UPDATE, ST36_UPDATE}, {SLOT_POSE, ST36_POSE}};
// The breakable prop's table (ScriptType34, the class the host makes for a definition that
// names none of the others, or for none): its definition's application and its collision at the
// slots the code calls; the scriptable object's message, is-enabled, world item setter and
// set-matrix operations; nothing of its own in the other slots its set-up and the host reach
// (which of its operations fill them is the game's table).
constexpr u32 ST34_TABLE = 0x3948c0, SCRIPTABLE_MESSAGE = 0x23d450, SCRIPTABLE_IS_ENABLED = 0x23d440;
constexpr std::pair<u32, u32> ST34_SLOTS[] = {
    {8, RETURN_VOID},         {12, RETURN_VOID},  {16, RETURN_VOID},  {20, RETURN_VOID},
    {32, SCRIPTABLE_MESSAGE}, {36, RETURN_VOID},  {40, RETURN_VOID},  {44, LINKED_NOTIFY},
    {52, STORE_MATRIX},       {60, RETURN_VOID},  {64, RETURN_VOID},  {68, SCRIPTABLE_IS_ENABLED},
    {72, 0x1929e0},           {80, RETURN_VOID},  {84, RETURN_VOID},  {124, 0x192690}};
// The model object's table: its advance and pose (above); whether looking is vetoed and whether
// a new animation may start (yes/no queries no document fills: the game's shared answers of 0
// and 1 stand in) and its stop hook (nothing of its own).
constexpr u32 MODEL_OBJECT_TABLE = 0x395340, RETURN_ONE = 0x1a11c0;
constexpr u32 RETURN_ZERO = 0x12ffc0;
constexpr std::pair<u32, u32> MODEL_OBJECT_SLOTS[] = {{8, RETURN_ZERO},        {20, MODEL_ADVANCE},
                                                      {24, MODEL_POSE},        {64, RETURN_ONE},
                                                      {68, RETURN_VOID}};
// The model object's event interface's table: its event entry (+8); the animation events' jump
// table of their eight kinds to the four fill-ins (which kind selects which is the game's: the
// four in their order, twice, here) and the events' name.
constexpr u32 MODEL_EVENT_TABLE = 0x395398, MODEL_EVENT_ENTRY = 0x2365e0;
constexpr u32 EVENT_FILLS = 0x3825a0, EVENT_NAME = 0x382590;
constexpr u32 EVENT_FILL_CASES[4] = {0x2347fc, 0x234804, 0x234824, 0x234860};
// The animation mixer's channel objects' tables: the layer's, the dual-bone layer's and the
// bone-list controller's drive query, time step and fade step (slots +8, +12, +16).
constexpr std::pair<u32, std::array<u32, 3>> CHANNEL_TABLES[] = {
    {0x395290, {0x219e50, 0x21b260, 0x21b3e0}},
    {0x3952b0, {0x21b730, 0x21b950, 0x21b9b0}},
    {0x395270, {0x2192c0, 0x2194c0, 0x2194e0}}};
// Texts of the game's data the loaders use: the created objects' name format, the owner's two
// script functions.
constexpr u32 OBJECT_NAME_FORMAT = 0x381140, EVENT_A_NAME = 0x381160, EVENT_B_NAME = 0x381180;
constexpr const char* EVENT_FUNCTIONS[2] = {"OnSceneA", "OnSceneB"};
// The scene natives the holder calls, by the addresses of their names.
constexpr std::pair<u32, const char*> SCENE_NATIVES[] = {
    {0x372cc0, "SceneReset"}, {0x372ce0, "SceneElapsed"}, {0x372d00, "SceneLength"}};
// When the holder's timer resets the held scene (seconds).
constexpr f32 RESET_AT = 0.06f;
// The effect data of the effects level (its one effect, the list-2 member's object) and the
// effect objects' table, as that level plants it.
constexpr u32 TYPE_EFFECTS = 1002;

u32 f(f32 v) { return std::bit_cast<u32>(v); }

}  // namespace

// The scene: its point record (where the scene stands when it is placed by an object's
// position), the set-up records, a wait, the changes and the hiding, a wait, the end.
std::vector<u8> LevelSceneRecords::scene_data() {
  using guest::SEQ_INTERP_HERMITE, guest::SEQ_INTERP_LINEAR, guest::SEQ_INTERP_SPLINE;
  std::vector<test::SceneRecord> r;
  auto add = [&r](u32 loader, const Body& b) { r.push_back({tag_of(loader), b.w}); };
  constexpr f32 WAIT_MS = 60.0f, KEY_MS = 40.0f;
  r.push_back({guest::SEQTAG_POINT, Body().word(0).word(0).word(0).vec(0.5f, 0.5f, 0).w});
  // The slot's tracks.
  // (Each track's first key is met at once: a track starts from 0, which as a time scale would
  // all but stop the frame clock.)
  add(FADE_TRACK, Body().word(0).scalars({{0.0f, 0.5f}, {KEY_MS, 0.0f}}));
  add(RENDER_TRACK, Body().word(0).scalars({{0.0f, 0.5f}, {KEY_MS, 0.0f}}));
  add(SCALE_TRACK, Body().word(0).scalars({{0.0f, 1.0f}, {KEY_MS, 0.75f}, {KEY_MS, 1.0f}}));
  add(COLOUR_TRACK, Body().word(SEQ_INTERP_LINEAR)
                        .vectors({{KEY_MS, 1.0f, 0.5f, 0.25f}, {KEY_MS, 0.0f, 0.0f, 0.0f}}));
  // The camera.
  add(CAM_PATH, Body().text("", 16).word(SEQ_INTERP_SPLINE)
                    .vectors({{KEY_MS, 0, -12, 6}, {KEY_MS, 4, -10, 5}}));
  add(CAM_ROT, Body().word(SEQ_INTERP_LINEAR)
                   .rotations({{KEY_MS, 0, 0, 0, 1}, {KEY_MS, 0, 0, 0.38268343f, 0.9238795f}}));
  add(CAM_FOV, Body().scalars({{KEY_MS, 50.0f}, {KEY_MS, 40.0f}}));
  add(CAM_TARGET, Body().word(SEQ_INTERP_LINEAR).word(2).word(0)
                      .vector_keys({{KEY_MS, 0, 0, 1}, {KEY_MS, 1, 0, 1}}));
  add(CAM_PARAM, Body().scalars({{KEY_MS, 1.0f}, {KEY_MS, 0.5f}}));
  add(CAM_SNAPSHOT, Body().vec(0, -12, 6).quat(0, 0, 0, 1).text("", 16));
  // The host's shake: its displacements are random, so of no size (a level played again shows
  // what it showed, whatever the random generator has come to).
  add(MANAGER_CALL, Body().real(0.0f).real(0.0f).real(0.0f).real(0.1f).real(20.0f));
  // A list-2 member: the effect, shown, its tracks.
  add(L2_CREATE, Body().word(level_effects::EFFECT_ID).word(u32(MEMBER)).vec(1, 1, 0)
                     .quat(0, 0, 0, 1));
  add(L2_SHOW, Body().word(u32(MEMBER)).word(1));
  add(L2_POS, Body().word(u32(MEMBER)).text("", 16).word(SEQ_INTERP_SPLINE)
                  .vectors({{KEY_MS, 1, 1, 0}, {KEY_MS, 2, 1, 0}, {KEY_MS, 2, 2, 0}}));
  add(L2_ROT, Body().word(u32(MEMBER)).word(SEQ_INTERP_LINEAR)
                  .rotations({{KEY_MS, 0, 0, 0, 1}, {KEY_MS, 0, 0, 0.38268343f, 0.9238795f}}));
  // A list-4 light: switched on, its tracks.
  add(L4_CREATE, Body().word(u32(MEMBER)));
  add(L4_SWITCH, Body().word(u32(MEMBER)).word(1));
  add(L4_POS, Body().word(u32(MEMBER)).text("", 16).word(SEQ_INTERP_HERMITE)
                  .vectors({{KEY_MS, 0, 0, 2}, {KEY_MS, 1, 0, 2}}));
  add(L4_COLOUR, Body().word(u32(MEMBER)).word(SEQ_INTERP_LINEAR)
                     .vectors({{KEY_MS, 1, 0.5f, 0.5f}, {KEY_MS, 0.5f, 0.5f, 1}}));
  add(L4_RANGE, Body().word(u32(MEMBER)).word(0).scalars({{KEY_MS, 8.0f}, {KEY_MS, 4.0f}}));
  add(L4_LOOKUP, Body().word(u32(MEMBER)));
  // List-3 members made from the statue's definition: the plain layout, and the one whose word
  // goes to the host after registration.
  add(L3_CREATE, Body().word(u32(MEMBER)).word(0).word(PROP_KEY1).word(PROP_KEY2)
                     .vec(-2, 2, 0).quat(0, 0, 0, 1).text("", 16));
  r.push_back({TAG_L3_WITH_WORD, Body().word(u32(MEMBER + 1)).word(0).word(PROP_KEY1)
                                     .word(PROP_KEY2).word(0).vec(2, 2, 0).quat(0, 0, 0, 1)
                                     .text("", 16).w});
  add(L3_POS, Body().word(u32(MEMBER)).text("", 16).word(SEQ_INTERP_HERMITE)
                  .vectors({{KEY_MS, -2, 2, 0}, {KEY_MS, -1, 2, 0}}));
  add(L3_ROT, Body().word(u32(MEMBER)).word(SEQ_INTERP_LINEAR)
                  .rotations({{KEY_MS, 0, 0, 0, 1}, {KEY_MS, 0, 0, 0.38268343f, 0.9238795f}}));
  add(L3_LOOKUP, Body().word(u32(MEMBER)));
  add(L3_COMP2_FLAG, Body().word(u32(MEMBER)).word(1));
  add(L3_COMMAND, Body().word(u32(MEMBER)).word(0).word(0).real(1.0f).word(0).word(0).word(1));
  add(L3_COMMAND, Body().word(u32(MEMBER + 1)).word(1).word(0).real(1.0f).word(0).word(0).word(0));
  add(L3_SWITCH, Body().word(u32(MEMBER)).word(1));
  add(L3_RESTORE_POSE, Body().word(u32(MEMBER)).vec(-2, 2, 0).quat(0, 0, 0, 1).text("", 16));
  add(L3_RESTORE_INDEX, Body().word(u32(MEMBER + 1)).word(u32(-1)));
  // Settings and the owner's events.
  add(HOST_SWITCH, Body().word(0).real(0.5f));
  add(HOST_SWITCH, Body().word(1).real(0.5f));
  add(DTYPE_FLAG, Body().word(1));
  add(RENDER_E, Body().word(1).real(0.5f).real(0.25f));
  add(RENDER_N, Body().word(1).real(0.5f));
  add(HOST_OP9, Body().word(0).real(0.1f).real(0.2f));
  add(SCRIPT_EVENT_A, Body().word(7));
  add(SCRIPT_EVENT_B, Body().word(9));
  r.push_back({guest::SEQTAG_WAIT, {f(WAIT_MS)}});
  // The changes: the effect and the light off, the prop switched off.
  add(L2_SHOW, Body().word(u32(MEMBER)).word(0));
  add(L4_SWITCH, Body().word(u32(MEMBER)).word(0));
  add(L3_SWITCH, Body().word(u32(MEMBER)).word(0));
  r.push_back({guest::SEQTAG_WAIT, {f(WAIT_MS)}});
  r.push_back({guest::SEQTAG_END, {}});
  return test::scene_data_file(r, 32, 1, 0);
}

// The scene that takes the game over (it drives the camera and locks the player's input) and
// waits: only a reset ends it; a fade track meanwhile.
std::vector<u8> LevelSceneRecords::held_scene_data() {
  std::vector<test::SceneRecord> r;
  r.push_back({tag_of(FADE_TRACK), Body().word(0).scalars({{0.0f, 0.25f}, {40.0f, 0.5f}}).w});
  r.push_back({guest::SEQTAG_WAIT, {f(10000.0f)}});
  r.push_back({guest::SEQTAG_END, {}});
  return test::scene_data_file(r, 32, 1, 1);
}

// The props' animation resource (its description, and the resource built of it): the statue's one
// bone, two animations of three keys each (a
// turn and a rise), the first with an event and a timed record.
model_test::Desc LevelSceneRecords::prop_anim_desc() {
  model_test::Desc d;
  d.bones = 1;
  d.channels = {model_test::bones_set({0})};  // one channel of the one bone: the mixer's
  d.box_min = {-0.5f, -0.5f, -0.5f};
  d.box_max = {0.5f, 0.5f, 0.5f};
  model_test::Entry turn;
  turn.length = 100;
  turn.tracks.push_back(model_test::Track{{{0, 0, 0, 0}, {50, 0, 0, 8000}, {100, 0, 0, 16000}},
                                          {{0, 0, 0, 0}, {100, 0, 0, 64}}});
  turn.events.push_back({50, 1});
  turn.timed.push_back(25);
  model_test::Entry rise;
  rise.length = 100;
  rise.tracks.push_back(model_test::Track{{{0, 0, 0, 0}, {100, 4000, 0, 0}},
                                          {{0, 0, 0, 0}, {50, 0, 0, 32}, {100, 0, 0, 96}}});
  d.entries = {turn, rise};
  return d;
}
std::vector<u8> LevelSceneRecords::prop_anim_file() { return model_test::build(prop_anim_desc(), 0).bytes; }

// The scene record after the scenes level's files, the props' definition, and the effects
// level's effect data in place of the fixture's.
void LevelSceneRecords::more_level_files(std::vector<std::string>& files,
                                         std::vector<test::DirGroup>& groups) {
  LevelScenes::more_level_files(files, groups);
  make_file("LEVELS/SCENE2.SEQ", scene_data());
  files.push_back("LEVELS/SCENE2.SEQ");
  groups.push_back({3, RECORDS_SCENE, {{1003, s32(files.size() - 1)}}});
  make_file("LEVELS/SCENE3.SEQ", held_scene_data());
  files.push_back("LEVELS/SCENE3.SEQ");
  groups.push_back({3, HELD_SCENE, {{1003, s32(files.size() - 1)}}});
  make_file("LEVELS/PROP.ANI", prop_anim_file());
  files.push_back("LEVELS/PROP.ANI");
  groups.push_back(
      {PROP_KEY1, PROP_KEY2, {{1, s32(files.size() - 1)}, {0, STATUE_MESH}, {2, STATUE_SKIN}}});
  make_file("LEVELS/EFFECTS.FX", test::effect_data_with_effect(
                                     level_effects::EFFECT_ID,
                                     {level_effects::BEHAVIOUR_SPAWN, level_effects::BEHAVIOUR_CURVES,
                                      0, level_effects::BEHAVIOUR_TEST}));
  files.push_back("LEVELS/EFFECTS.FX");
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries)
        if (e.type == TYPE_EFFECTS) e.key = s32(files.size() - 1);
}

// Game data no document gives that the scene's records reach, besides the scenes level's: the
// record table's entries for the loaders (tags of our choice, as above; each a plain function,
// its member pointer in the table's source the static initialisers copy); the fixed camera
// controller's table and the shake node's apply; the animated prop's and the breakable prop's
// slots the host calls and the model object's two (above); the name format of the
// objects the list-3 records make and the owner's script functions' names; the names of the
// scene natives the holder calls; the effect objects' table, as the effects level plants it.
void LevelSceneRecords::more_game_data() {
  using namespace guest;
  LevelScenes::more_game_data();
  for (u32 i = 0; i < std::size(TAGS); ++i) {
    const u32 n = i + 1;  // entry 0 is the scenes level's sound record
    put_u32(gs::SEQ_HANDLER_TABLE + gs::SEQ_HANDLER_STRIDE * n + gs::SEQH_TAG, TAGS[i].tag);
    put_words(gs::SEQ_HANDLER_SOURCE + gs::SEQ_HANDLER_SOURCE_STRIDE * n,
              {0, 0xffffffff, TAGS[i].loader});
  }
  for (u32 i = 0; i < 5; ++i) put_u32(FIXED_TABLE + 8 + 4 * i, FIXED_OPS[i]);
  put_u32(SHAKE_NODE_TABLE + 8, SHAKE_NODE_APPLY);
  for (auto [slot, fn] : ST36_SLOTS) put_u32(ST36_TABLE + slot, fn);
  for (auto [slot, fn] : ST34_SLOTS) put_u32(ST34_TABLE + slot, fn);
  for (auto [slot, fn] : MODEL_OBJECT_SLOTS) put_u32(MODEL_OBJECT_TABLE + slot, fn);
  put_u32(MODEL_EVENT_TABLE + 8, MODEL_EVENT_ENTRY);
  for (u32 k = 0; k < 8; ++k) put_u32(EVENT_FILLS + 4 * k, EVENT_FILL_CASES[k % 4]);
  put_string(EVENT_NAME, "AnimEvent");
  for (const auto& [table, ops] : CHANNEL_TABLES)
    for (u32 i = 0; i < 3; ++i) put_u32(table + 8 + 4 * i, ops[i]);
  put_words(STB1_ELEMENT_VECTORS, {0, SLOT_UPDATE, GOBJ_VTABLE});
  put_words(STB1_ELEMENT_VECTORS + 16, {0, SLOT_POSE, GOBJ_VTABLE});
  put_string(OBJECT_NAME_FORMAT, "S%d");
  put_string(EVENT_A_NAME, EVENT_FUNCTIONS[0]);
  for (auto [at, name] : SCENE_NATIVES) put_string(at, name);
  put_string(EVENT_B_NAME, EVENT_FUNCTIONS[1]);
  for (auto [slot, fn] : {std::pair<u32, u32>{EOBJ_SLOT_RESET, RETURN_VOID},
                          {EOBJ_SLOT_REFRESH, RETURN_VOID}, {GOBJ_SLOT_MOVED, RETURN_VOID},
                          {20, RETURN_VOID}, {36, RETURN_VOID}, {40, RETURN_VOID},
                          {EOBJ_SLOT_SET_LINK, LINKED_NOTIFY}, {GOBJ_SLOT_SET_MATRIX, STORE_MATRIX}})
    put_u32(EOBJ_VTABLE + slot, fn);
}

// The level's instance "records": it starts the scene twice at the level's start, placed by its
// matrix and by its position, owning both; its two event functions count in a global.
void LevelSceneRecords::more_script(test::ScriptImageDesc& desc) {
  LevelScenes::more_script(desc);
  test::ScriptClassDesc cls{"Records", "Scriptable", 0, {}, {}};
  test::ScriptCode start;
  for (u32 use_matrix : {1u, 0u})
    start.push(RECORDS_SCENE).op(Op::PUSHTHIS).op(Op::PUSHTHIS).push(0).op(Op::PUSHTHIS)
        .push(use_matrix).native(Op::CALLN, "SceneStart", 6);
  std::vector<test::ScriptFunctionDesc> state;
  state.emplace_back("LevelStart", start.ret(1, 0));
  for (const char* fn : EVENT_FUNCTIONS)
    state.emplace_back(fn, test::ScriptCode()
                               .op(Op::LOAD, EVENT_GLOBAL, test::GLOBAL).op(Op::INC)
                               .op(Op::STORE, EVENT_GLOBAL, test::GLOBAL)
                               .ret(2, 0));  // its one argument
  cls.states.push_back(state);
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc inst;
  inst.name = "records";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
  add_resetter(desc);
}

// The level's instance "holder": at the level's start it starts the held scene under its own
// name; its timer asks the scene's elapsed time and length and then resets it.
void LevelSceneRecords::add_resetter(test::ScriptImageDesc& desc) {
  for (auto [at, name] : SCENE_NATIVES) desc.natives.push_back(name);
  test::ScriptClassDesc cls{"Holder", "Scriptable", 0, {}, {}};
  test::ScriptCode start;
  start.push(HELD_SCENE).op(Op::PUSHTHIS).push(0).push(0).op(Op::PUSHTHIS).push(0)
      .native(Op::CALLN, "SceneStart", 6).op(Op::STORE, HELD_GLOBAL, test::GLOBAL)
      .op(Op::PUSHTHIS).pushf(RESET_AT).push(test::script_hash("OnReset"))
      .native(Op::CALLN, "TimerStartNamed", 3);
  // (The timer fires again and again: only its first firing finds the scene.)
  test::ScriptCode reset;
  reset.op(Op::LOAD, LENGTH_GLOBAL, test::GLOBAL).jump(Op::JT, "done")
      .op(Op::PUSHTHIS).native(Op::CALLN, "SceneElapsed", 1).op(Op::STORE, 0, test::TOP)
      .op(Op::PUSHTHIS).native(Op::CALLN, "SceneLength", 1)
      .op(Op::STORE, LENGTH_GLOBAL, test::GLOBAL)
      .op(Op::PUSHTHIS).native(Op::CALLN, "SceneReset", 1)
      .label("done");
  cls.states.push_back({{"LevelStart", start.ret(1, 0)}, {"OnReset", reset.ret(1, 0)}});
  desc.strings.push_back("OnReset");
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc inst;
  inst.name = "holder";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

}  // namespace level_scene_records
