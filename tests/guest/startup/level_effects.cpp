#include "tests/guest/startup/level_effects.h"

#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world_collision.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_effects {

using test::Op;

namespace {

namespace gs = guest::startup;

constexpr u32 RETURN_VOID = 0x1247b0, LINKED_NOTIFY = 0x237770, STORE_MATRIX = 0x2378d0;
constexpr u32 TYPE_EFFECTS = 1002;
// The effect native's name, the ground effect task's step.
constexpr u32 NAME_EFFECT_ON_OBJECT = 0x371d90, GROUNDFX_STEP = 0x19b6a0;

}  // namespace

// The effect data after the fixture's files, named by the level's group in place of the
// fixture's.
void LevelEffects::more_level_files(std::vector<std::string>& files,
                                    std::vector<test::DirGroup>& groups) {
  make_file("LEVELS/EFFECTS.FX", test::effect_data_with_effect(
                                     EFFECT_ID, {BEHAVIOUR_SPAWN, BEHAVIOUR_CURVES, 0, BEHAVIOUR_TEST}));
  files.push_back("LEVELS/EFFECTS.FX");
  for (test::DirGroup& g : groups)
    if (g.key1 == 1 && g.key2 == 0)
      for (test::DirEntry& e : g.entries)
        if (e.type == TYPE_EFFECTS) e.key = s32(files.size() - 1);
}

// Game data no document gives that the effect reaches: the effect objects' table of virtual
// operations in the slots the registry calls as it starts one (its reset and refresh, its entering
// and leaving the game, its notice and its moved notice: nothing of their own here; its linked-value operation and
// its matrix store the game object's own), the ground effect task's table (its step, the game's), and the effect
// native's name.
void LevelEffects::more_game_data() {
  using namespace guest;
  for (auto [slot, fn] : {std::pair<u32, u32>{EOBJ_SLOT_RESET, RETURN_VOID},
                          {EOBJ_SLOT_REFRESH, RETURN_VOID}, {GOBJ_SLOT_MOVED, RETURN_VOID},
                          {20, RETURN_VOID}, {36, RETURN_VOID},
                          {40, RETURN_VOID}, {EOBJ_SLOT_SET_LINK, LINKED_NOTIFY},
                          {GOBJ_SLOT_SET_MATRIX, STORE_MATRIX}})
    put_u32(EOBJ_VTABLE + slot, fn);
  put_u32(gs::VT_TASK_GROUNDFX + gs::TASK_SLOT_STEP, GROUNDFX_STEP);
  put_string(NAME_EFFECT_ON_OBJECT, "EffectOnObject");
}

// The level's instance "effects": at the level's start it starts the effect on its own object.
void LevelEffects::more_script(test::ScriptImageDesc& desc) {
  desc.natives.push_back("EffectOnObject");
  test::ScriptClassDesc effects{"Effects", "Scriptable", 0, {}, {}};
  effects.states.push_back({{"LevelStart", test::ScriptCode()
                                               .op(Op::PUSHTHIS).push(EFFECT_ID).push(0).push(0)
                                               .pushf(EFFECT_SECONDS)
                                               .native(Op::CALLN, "EffectOnObject", 5)
                                               .op(Op::STORE, TASK_GLOBAL, test::GLOBAL)
                                               .ret(1, 0)}});
  desc.classes.push_back(effects);
  test::ScriptInstanceDesc inst;
  inst.name = "effects";
  inst.cls = u32(desc.classes.size() - 1);
  inst.native = test::script_hash("Scriptable");
  inst.members = {0, 0, 0, 0};
  desc.instances.push_back(inst);
}

}  // namespace level_effects
