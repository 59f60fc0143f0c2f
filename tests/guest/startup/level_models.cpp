#include "tests/guest/startup/level_models.h"

#include <bit>
#include <string>
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "tests/guest/startup/level_classes.h"
#include "tests/guest/startup/level_effects.h"
#include "tests/support/drawn_level.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_models {

using level_scene_records::Body;
using test::Op;

namespace {

namespace gs = guest::startup;

// The list-1 record loaders the scene's chain reaches, each under a tag of its own in the record
// table (which tag selects which loader is the table's, game data: these are our assignment).
enum Loader : u32 {
  L1_CREATE = 0x1dca80, L1_POS = 0x1dd0a0, L1_ROT = 0x1dd240, L1_WALK = 0x1dd320,
  L1_TURN = 0x1dd420, L1_TARGET = 0x1dde70, L1_COMP = 0x1de180, L1_SCALAR = 0x1de270,
  L1_ANIM = 0x1dd490, L1_START_POSE = 0x1dea30, L1_SOUND = 0x1ddd50, L1_LOOKUP = 0x1dddf0,
  L1_SWITCH = 0x1dde10, L1_FLAG_BIT2 = 0x1ddf80, L1_COMP68 = 0x1ddfe0, L1_COMP69 = 0x1de3c0,
  L1_COMP69_ALL = 0x1de050, L1_COMP71 = 0x1de350, L1_PALETTE = 0x1de120,
  L1_MANAGER_FLAG = 0x1de8a0, L1_MESSAGE = 0x1de910, L1_ATTACH_MEMBER = 0x1de5d0,
  L1_ATTACH_WORLD = 0x1dda60, L1_ATTACH_OBJECT = 0x1dd760, L1_EFFECT_SLOT = 0x1de430,
  L1_ANIM_RES = 0x1dd010,
};
constexpr Loader LOADERS[] = {
    L1_CREATE,    L1_POS,       L1_ROT,      L1_WALK,     L1_TURN,       L1_TARGET,
    L1_COMP,      L1_SCALAR,    L1_ANIM,     L1_START_POSE, L1_SOUND,    L1_LOOKUP,
    L1_SWITCH,    L1_FLAG_BIT2, L1_COMP68,   L1_COMP69,   L1_COMP69_ALL, L1_COMP71,
    L1_PALETTE,   L1_MANAGER_FLAG, L1_MESSAGE, L1_ATTACH_MEMBER, L1_ATTACH_WORLD,
    L1_ATTACH_OBJECT, L1_EFFECT_SLOT, L1_ANIM_RES};
constexpr u16 FIRST_TAG = 0x5060, DATA_TAG = 0x5fff;
u16 tag_of(Loader l) {
  for (u32 i = 0; i < std::size(LOADERS); ++i)
    if (LOADERS[i] == l) return u16(FIRST_TAG + i);
  return 0;
}
constexpr u32 NO_TAG = 0xffffffff;  // the scenes level's word for an unused entry
constexpr u32 TYPE_SCENE = 1003;
// The large object's resource: the statue's mesh and skin (the pack's resources 5 and 6) and the
// props' animations with a chain (a file of its own).
constexpr s32 STATUE_MESH = 5, STATUE_SKIN = 6;
// The scene's sound record: the fixture's bank and the scenes level's event.
constexpr u32 SOUND_EVENT = 2;
constexpr u32 STORE_MATRIX = 0x2378d0;

// The chain body's table of operations (the handle pools' kind-1 records): the operations its
// documents place in it (build, step, the base's point attach, release).
constexpr u32 CHAIN_BODY_TABLE = 0x395520;
constexpr std::pair<u32, u32> CHAIN_BODY_SLOTS[] = {
    {8, 0x23fa20}, {20, 0x2401b0}, {32, 0x244440}, {40, 0x240120}};
constexpr const char* ACTOR_ANIM_FILE = "LEVELS/ACTOR.ANI";

u32 f(f32 v) { return std::bit_cast<u32>(v); }

// The large object's chain: a kind-1 soft-body description of three points in one chain hanging
// down from the model's origin, the first giving the chain's direction. (No constraints: the
// constraint kinds' tables of operations are game data whose slots the documents give only in
// part.)
std::vector<u32> chain_description() {
  constexpr u32 CHAIN = 1u << 16;
  std::vector<u32> d = {0, 0, 3, 0, f(-9.8f), 0, 0, 0, 0xffff, 0, 0, 0};  // header: 48 bytes
  for (u32 i = 0; i < 3; ++i) {
    const u32 flag = i == 0 ? 1 : 0;
    d.insert(d.end(), {CHAIN | i, flag, f(1.0f), f(0.5f), f(0.0f), f(0.0f), f(-0.3f * f32(i)),
                       f(0.0f), f(0.0f), f(-1.0f), u32(-1), f(0.5f)});
  }
  return d;
}

}  // namespace

// The props' animations with the chain among the resource's attachments.
std::vector<u8> LevelModels::actor_anim_file() {
  model_test::Desc d = prop_anim_desc();
  d.attachments = {0};
  d.attachment_words = chain_description();
  return model_test::build(d, 0).bytes;
}

// The member made, placed and driven: its tracks and start pose, a wait, an animation started,
// an animation resource of the scene's own set on its model and the one-off records, a wait, a walk and a turn, a wait, the end (which hands the member
// back).
std::vector<u8> LevelModels::models_scene_data() {
  using guest::SEQ_INTERP_LINEAR, guest::SEQ_INTERP_HERMITE;
  std::vector<test::SceneRecord> r;
  auto add = [&r](Loader l, const Body& b) { r.push_back({tag_of(l), b.w}); };
  constexpr f32 KEY_MS = 40.0f, WAIT_MS = 60.0f;
  const u32 id = u32(ACTOR);
  // First, a record no loader takes (a tag the table has none for): its body holds an animation
  // resource at AUX_ANIM_AT from the scene's start (the chain starts at 32; the record's header
  // and three words of padding put it on a quadword).
  {
    const std::vector<u8> anim = prop_anim_file();
    Body data = Body().word(0).word(0).word(0);
    for (size_t i = 0; i + 4 <= anim.size(); i += 4)
      data.word(u32(anim[i]) | u32(anim[i + 1]) << 8 | u32(anim[i + 2]) << 16 | u32(anim[i + 3]) << 24);
    r.push_back({DATA_TAG, data.w});
  }
  add(L1_CREATE, Body().word(id).word(0).word(ACTOR_KIND).vec(ACTOR_AT[0], ACTOR_AT[1], ACTOR_AT[2])
                     .quat(0, 0, 0, 1).text("", 16));
  add(L1_CREATE, Body().word(u32(CARRIED)).word(CARRIED_KEY).word(ACTOR_KIND).vec(0, 0, 0)
                     .quat(0, 0, 0, 1).text("", 16));
  add(L1_START_POSE, Body().word(id).vec(ACTOR_AT[0], ACTOR_AT[1], ACTOR_AT[2]).quat(0, 0, 0, 1)
                         .word(0).word(0).word(0).text("", 16));
  add(L1_POS, Body().word(id).text("", 16).word(SEQ_INTERP_HERMITE)
                  .vectors({{0.0f, ACTOR_AT[0], ACTOR_AT[1], ACTOR_AT[2]}, {KEY_MS, 2, -1, 0}}));
  add(L1_ROT, Body().word(id).word(SEQ_INTERP_LINEAR)
                  .rotations({{0.0f, 0, 0, 0, 1}, {KEY_MS, 0, 0, 0.38268343f, 0.9238795f}}));
  add(L1_TARGET, Body().word(id).real(0.01f).real(0.01f).word(SEQ_INTERP_LINEAR)
                     .vectors({{0.0f, 0, 0, 1}, {KEY_MS, 1, 0, 1}}));
  add(L1_COMP, Body().word(id).word(SEQ_INTERP_LINEAR)
                   .vectors({{0.0f, 0, 0, 0}, {KEY_MS, 0.5f, 0.5f, 0.5f}}));
  add(L1_SCALAR, Body().word(id).word(SEQ_INTERP_LINEAR).scalars({{0.0f, 1.0f}, {KEY_MS, 0.5f}}));
  r.push_back({guest::SEQTAG_WAIT, {std::bit_cast<u32>(WAIT_MS)}});
  // Animation 1 of the props' resource, on every channel, its end putting the tracks' values.
  add(L1_ANIM, Body().word(id).word(1).word(0).real(1.0f).word(0).word(0).word(1).word(1));
  add(L1_ANIM_RES, Body().word(id).word(AUX_ANIM_AT));
  add(L1_SWITCH, Body().word(id).word(1));
  add(L1_FLAG_BIT2, Body().word(id).word(1));
  add(L1_COMP68, Body().word(id).word(1));
  add(L1_COMP69, Body().word(id).word(1));
  add(L1_COMP69_ALL, Body().word(id).word(0));
  add(L1_COMP71, Body().word(id).word(1));
  add(L1_PALETTE, Body().word(id).real(0.5f).real(0.25f));
  add(L1_MANAGER_FLAG, Body().word(id).word(1));
  add(L1_SOUND, Body().word(id).word(level_fixture::BANK).word(SOUND_EVENT));
  add(L1_LOOKUP, Body().word(id));
  add(L1_MESSAGE, Body().word(id).word(0).word(1).word(0x11223344));
  // What hangs on the member's model: the second member, the level's effect (made by the host
  // in the world), an object the host makes (of no definition: none), and its effect node.
  const Body offset = Body().vec(0, 0, 0.5f).vec(0, 0, 90);
  Body carried = Body().word(id).word(CARRIED_KEY).word(0).word(1);
  carried.w.insert(carried.w.end(), offset.w.begin(), offset.w.end());
  add(L1_ATTACH_MEMBER, carried);
  Body effect = Body().word(id).word(level_effects::EFFECT_ID).word(1).word(1);
  effect.w.insert(effect.w.end(), offset.w.begin(), offset.w.end());
  add(L1_ATTACH_WORLD, effect);
  Body object = Body().word(id).word(0).word(0).word(2).word(1);
  object.w.insert(object.w.end(), offset.w.begin(), offset.w.end());
  add(L1_ATTACH_OBJECT, object);
  add(L1_EFFECT_SLOT, Body().word(id).word(1).real(1.0f).real(0.5f).real(0.25f).real(1.0f).word(3));
  r.push_back({guest::SEQTAG_WAIT, {std::bit_cast<u32>(WAIT_MS)}});
  // A walk to a point and a turn.
  add(L1_WALK, Body().word(id).word(1).word(0).real(1.0f).word(0)
                   .vectors({{0.0f, 2, 0, 0}, {KEY_MS, 3, 1, 0}}));
  add(L1_TURN, Body().word(id).rotations({{0.0f, 0, 0, 0, 1}, {KEY_MS, 0, 0, 0.7071068f, 0.7071068f}}));
  r.push_back({guest::SEQTAG_WAIT, {std::bit_cast<u32>(WAIT_MS)}});
  r.push_back({guest::SEQTAG_END, {}});
  return test::scene_data_file(r, 32, 1, 0);
}

// The scene records level's files, the scene and the large object's resource group.
void LevelModels::more_level_files(std::vector<std::string>& files,
                                   std::vector<test::DirGroup>& groups) {
  LevelSceneRecords::more_level_files(files, groups);
  make_file("LEVELS/SCENE4.SEQ", models_scene_data());
  files.push_back("LEVELS/SCENE4.SEQ");
  groups.push_back({3, MODELS_SCENE, {{TYPE_SCENE, s32(files.size() - 1)}}});
  make_file(ACTOR_ANIM_FILE, actor_anim_file());
  files.push_back(ACTOR_ANIM_FILE);
  groups.push_back(
      test::statue_group(0, ACTOR_KIND, s32(files.size() - 1), STATUE_MESH, STATUE_SKIN));
}

// Game data no document gives that the member reaches, besides the scene records level's: the
// record table's entries for the list-1 loaders (in entries the scenes level leaves unused; tags
// of our choice, as above); the large object's class table and what its life reaches, as the
// classes level plants them (a slot planted already is left), and its set-matrix operation the
// game object's (as the scene records level has the animated prop's); the chain body's table;
// the created object's name and the
// name its definition is looked up by (texts of our own).
void LevelModels::more_game_data() {
  using namespace guest;
  LevelSceneRecords::more_game_data();
  u32 n = 0;
  for (Loader l : LOADERS) {
    while (n < gs::SEQ_HANDLER_COUNT &&
           get_u32(gs::SEQ_HANDLER_TABLE + gs::SEQ_HANDLER_STRIDE * n + gs::SEQH_TAG) != NO_TAG)
      ++n;
    ASSERT_LT(n, gs::SEQ_HANDLER_COUNT) << "the record table has room for the list-1 loaders";
    put_u32(gs::SEQ_HANDLER_TABLE + gs::SEQ_HANDLER_STRIDE * n + gs::SEQH_TAG, tag_of(l));
    put_words(gs::SEQ_HANDLER_SOURCE + gs::SEQ_HANDLER_SOURCE_STRIDE * n, {0, 0xffffffff, l});
  }
  for (auto [at, word] : level_classes::large_object_words())
    if (get_u32(at) == 0) put_u32(at, word);
  put_u32(LO_VTABLE_ADDRESS + GOBJ_SLOT_SET_MATRIX, STORE_MATRIX);
  for (auto [slot, fn] : CHAIN_BODY_SLOTS) put_u32(CHAIN_BODY_TABLE + slot, fn);
  put_string(SEQHOST_LOBJ_NAME, "Actor");
  put_string(SEQHOST_LOBJ_INIT_TEXT, "ActorDef");
}

// The level's instance "models": it starts the scene at the level's start under its own name.
void LevelModels::more_script(test::ScriptImageDesc& desc) {
  LevelSceneRecords::more_script(desc);
  test::ScriptClassDesc cls{"Models", "Scriptable", 0, {}, {}};
  cls.states.push_back({{"LevelStart", test::ScriptCode()
                                           .push(MODELS_SCENE).op(Op::PUSHTHIS).push(0).push(0)
                                           .op(Op::PUSHTHIS).push(0)
                                           .native(Op::CALLN, "SceneStart", 6)
                                           .ret(1, 0)}});
  desc.classes.push_back(cls);
  test::ScriptInstanceDesc inst;
  inst.name = "models";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

}  // namespace level_models
