// Fixture of the death, reward, fade and script-native tests of the large object: the large
// object fixture plus a script image whose functions named by the game's death texts count their
// calls, three instances (the object's and two related objects'), the selected named record, the
// spawn pool's pickups built (their table of operations, game data, recorded), a small task
// pool, and the argument cells of a native called directly.
#pragma once
#include <string>
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_natives.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/small_systems/named_records.h"
#include "guest/small_systems/spawn_pool.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {

// Script globals counting the calls of the death functions.
constexpr u32 LON_G_DEATH = 0x40, LON_G_RELATED = 0x44, LON_G_SCRIPTED = 0x48;
// ... and of the component events' functions.
constexpr u32 LON_G_COMPONENT_DEATH = 0x4c, LON_G_COMPONENT_SCRIPTED = 0x50;
constexpr u32 LON_TASKS = 0x7e0000, LON_TASK_STRIDE = 64;
constexpr u32 LON_NAMED = 0x7e9000, LON_ARGS_FRAME = 0x7ea100, LON_RESULTS = 0x7eb000;
constexpr u32 FN_PICKUP = 0x0fb000, PICKUP_SLOTS = 24;

// A pickup the spawn pool launched: whom it homes in on, its share of the value, the effect it
// shows when collected, its place in the burst (the ring angle) and the burst's size.
struct LonPickup {
  u32 target;
  f32 value;
  u32 collect_effect;
  f32 angle;
  bool operator==(const LonPickup&) const = default;
};

class LonTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    const std::pair<u32, const char*> names[] = {
        {LON_FN_DEATH, "Die"}, {LON_FN_DEATH_RELATED, "DieRel"}, {LON_FN_SCRIPTED, "Scr"},
        {LON_FN_DEATH_COMPONENT, "CDie"}, {LON_FN_SCRIPTED_COMPONENT, "CScr"}, {LON_SILENT_RECORD_NAME, "quiet"}};
    for (auto [at, name] : names) put_string(at, name);  // the texts lie 8 bytes apart
    script_test::ScriptImageDesc desc = script_test::one_class(
        {counter("Die", LON_G_DEATH), counter("DieRel", LON_G_RELATED), counter("Scr", LON_G_SCRIPTED),
         counter("CDie", LON_G_COMPONENT_DEATH), counter("CScr", LON_G_COMPONENT_SCRIPTED)});
    desc.globals = 256;
    // The class imports the 19 methods the binder registers ("m0".."m18").
    put_string(LON_CLASS_NAME, "Thing");
    for (u32 i = 0; i < LON_METHOD_COUNT; ++i) {
      put_string(LON_METHOD_NAMES[i], "m" + std::to_string(i));
      desc.classes[0].methods.push_back("m" + std::to_string(i));
    }
    for (const char* name : {"a", "b"}) {
      test::ScriptInstanceDesc inst;
      inst.name = name;
      inst.members = {0, 0, 0, 0};
      desc.instances.push_back(inst);
    }
    img = load(desc);
    // The spawn pool's 32 pickups, free.
    recorders(state_classes_2::HPK_VTABLE_ADDRESS, FN_PICKUP, PICKUP_SLOTS);
    put_string(SPOOL_NAME_FORMAT, "pickup%02d");
    spawnpool_start(ctx);
    made();
    put_u32(OBJ + LO_COMPONENT, COMPONENT);
    put_u32(OBJ + SCRIPTABLE_INSTANCE, img.instances[0]);
    tasks(2);
  }

  // A script function that counts its calls at global `g`.
  static test::ScriptFunctionDesc counter(const std::string& name, u32 g) {
    script_test::ScriptCode f;
    f.op(script_test::Op::LOAD, s32(g), script_test::GLOBAL)
        .op(script_test::Op::INC)
        .op(script_test::Op::STORE, s32(g), script_test::GLOBAL);
    f.ret(1, 0);
    return {name, f};
  }
  u32 global(u32 g) { return get_u32(img.base + g); }

  // A scriptable object bound to instance `i` (1: "a", 2: "b").
  u32 related(u32 at, u32 i) {
    put_u32(at + SCRIPTABLE_INSTANCE, img.instances[i]);
    return at;
  }
  // `n` free nodes in the task pool.
  void tasks(u32 n) {
    put_u32(TASK_POOL_BASE, LON_TASKS);
    put_u32(TASK_POOL_COUNT, n);
    put_u32(TASK_POOL_STRIDE, LON_TASK_STRIDE);
  }
  // The selected named record with this name (its text at +4) and cap.
  void named(const char* name, f32 f112) {
    put_string(LON_NAMED + NREC_NAME, name);
    put_f32(LON_NAMED + NREC_F112, f112);
    put_u32(NAMEDREC_SELECTED, LON_NAMED);
  }
  void no_named() { put_u32(NAMEDREC_SELECTED, 0); }
  // `object` becomes a ControlledObject: the spawn pool gives pickups to those only.
  void controlled(u32 object) {
    put_words(CONTROLLED_OBJECT_CLASS, {0, LO_CLASS});
    put_u32(object + GOBJ_DESCRIPTOR, CONTROLLED_OBJECT_CLASS);
  }
  // The pickups launched since the pool was built, in the order they were taken.
  std::vector<LonPickup> launched() {
    namespace sc2 = state_classes_2;
    std::vector<LonPickup> v;
    for (u32 w = get_u32(SPOOL_ACTIVE + 4); w != 0 && v.size() < SPOOL_COUNT; w = get_u32(w + SPW_NEXT)) {
      const u32 o = get_u32(w + SPW_OBJECT);
      v.push_back({get_u32(o + sc2::HPK_TARGET), get_f32(o + sc2::HPK_VALUE), get_u32(o + sc2::HPK_COLLECT_EFFECT),
                   get_f32(o + sc2::HPK_ANGLE)});
    }
    return v;
  }
  // A burst of `n` pickups for `target` sharing `amount`, collecting with effect `collect`.
  static std::vector<LonPickup> burst(u32 n, u32 target, f32 amount, u32 collect) {
    std::vector<LonPickup> v;
    for (u32 i = 0; i < n; ++i)
      v.push_back({target, amount / f32(n), collect, f32(i) / f32(n) * 2.0f * 3.1415927f});
    return v;
  }
  // Argument cells of a native called directly, first argument first; results pushed at
  // LON_RESULTS.
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, LON_ARGS_FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(LON_ARGS_FRAME - 4 * (n - k), cells[k]);
    put_u32(VM_TOP, LON_RESULTS);
  }

  script_test::ScriptImage img;
};

}  // namespace lobj_test
