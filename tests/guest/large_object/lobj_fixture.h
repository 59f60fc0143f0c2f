// Fixture of the large object's tests: the object core's set-up (base classes, the helper pool's
// tables), the large object's table of operations, the model object's and the model parts'
// tables as recorders that answer from the test's settings, placers under the link helpers'
// nodes, the sound-cue module switched on so requested cues can be read back, and planters of
// the data the object reads (definition records, the selected named record, keyed resources,
// animation resources, pool records).
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_steering.h"
#include "guest/model/model.h"
#include "guest/pooled_records/softbody.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/named_records.h"
#include "guest/startup/startup.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/tables/tables.h"
#include "guest/tables/table_loader.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/script/object_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace lobj_test {

using namespace guest;
using test::Mat4;
using test::Vec4;

constexpr u32 OBJ = 0x710000, OBJ2 = 0x714000, MODEL = 0x718000, INST = 0x71c000;
constexpr u32 FN_LO = 0x0e4000, FN_MODEL = 0x0e5000, FN_PLACER = 0x0e6000, FN_REC = 0x0e7000;
constexpr u32 FN_PART = 0x0eb000, FN_COMPONENT_RUNNER = 0x0ec000, FN_GO464 = 0x0fa000;
constexpr u32 GO464_SLOTS = 16;
constexpr u32 PLACER_VT = 0x5a4000, SLOTS = 128;
constexpr u32 BASE_RUNNER_TABLE = 0x394cd0, RUNNER_RESET = 0x1aeee0;
constexpr u32 DEFS = 0x730000, DEFS_IMAGE = 0x72f000, DEFS20 = 0x734000, DEFS20_IMAGE = 0x72f100;
// Scratch records of the tests.
constexpr u32 OUT = 0x724000, COMPONENT = 0x721000, ENTRY = 0x722000, DEF = 0x723000;
constexpr u32 RUNNER = 0x720000, NAMED = 0x74e000;
constexpr u32 ANIM = 0x738000, BONES = 0x73c000, SOCKETS = 0x73d000, TEXT = 0x73f000;

// A call that reached a recorded table operation.
struct Op {
  u32 object, slot;
  u32 a[3];
  f32 f;
};

class LobjTest : public script_test::ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    recorders(LO_VTABLE_ADDRESS, FN_LO);
    recorders(MO_TABLE, FN_MODEL);
    recorders(PLACER_VT, FN_PLACER);
    recorders(PREC_VT_704, FN_REC);
    recorders(LAP_VTABLE, FN_PART);
    recorders(state_handlers::VT_CONTROLLER_RUNNER, FN_COMPONENT_RUNNER);
    put_u32(BASE_RUNNER_TABLE + 8, RUNNER_RESET);  // the components' machines start empty
    // The transform node that carries an object's link binding is the placer the large object
    // hangs and places: its operations are recorded here.
    recorders(XNODE_VT, FN_PLACER, 14);
    // The model parts' table of operations (game data): recorded.
    recorders(GO464_VTABLE, FN_GO464, GO464_SLOTS);
    // The sound-cue module on, so the cues the object asks for can be read back.
    cue_test::plant_cue_requests();
  }

  // The selected named record (a row of the game's data) with `value` at float `field`; no
  // record is selected until a test asks for one, and the record's getters then answer 0.0.
  void named_float(u32 field, f32 value) {
    put_u32(NAMEDREC_SELECTED, NAMED);
    put_f32(NAMED + field, value);
  }

  // Every slot of a table at `table` reaches a recorder at `fn` + slot.
  void recorders(u32 table, u32 fn, u32 slots = SLOTS) {
    for (u32 s = 0; s < slots; ++s) {
      const u32 slot = 4 * s;
      put_u32(table + slot, fn + slot);
      on_call(fn + slot, [this, slot](GuestContext& c) {
        Op op{reg_u32(c, R_A0), slot, {reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)}, c.fpr[12].f};
        ops.push_back(op);
        const auto it = answers.find({op.object, slot});
        reg_set_u32(c, R_V0, it == answers.end() ? 0 : it->second);
      });
    }
  }
  std::vector<Op> ops_of(u32 object, u32 slot) const {
    std::vector<Op> v;
    for (const Op& op : ops)
      if (op.object == object && op.slot == slot) v.push_back(op);
    return v;
  }

  // Whether the object is on the global list of enabled large objects.
  bool on_enabled_list(u32 o) {
    u32 x = get_u32(LOBJL_ENABLED_HEAD);
    for (u32 n = 0; x != 0 && n < 64; ++n, x = get_u32(x + ST2_LOBJ_ENABLED_NEXT))
      if (x == o) return true;
    return false;
  }

  // A constructed large object at `at`, its memory first filled with `fill`.
  u32 made(u32 at = OBJ, u8 fill = 0) {
    for (u32 k = 0; k < LO_BYTES; ++k) put_u8(at + k, fill);
    call(0x169970, at);
    return at;
  }

  // The category-0 definition records by name (556 bytes, name at +4) and their category-20
  // twins (44 bytes).
  u32 definition(u32 index, const char* name) {
    put_u32(TABLE0_IMAGE, DEFS_IMAGE);
    put_u32(DEFS_IMAGE + TIMAGE_ROW_COUNT, index + 1);
    put_u32(TABLE0_RECORDS, DEFS);
    put_string(DEFS + 556 * index + 4, name);
    return DEFS + 556 * index;
  }
  u32 definition20(u32 index, const char* name) {
    put_u32(TABLE20_IMAGE, DEFS20_IMAGE);
    put_u32(DEFS20_IMAGE + TIMAGE_ROW_COUNT, index + 1);
    put_u32(TABLE20_RECORDS, DEFS20);
    put_string(DEFS20 + 44 * index + 4, name);
    return DEFS20 + 44 * index;
  }
  // The keyed directory of `slot` with one record (k1, k2) holding (key, value) entries, each
  // value the object the directory made for its entry.
  u32 keyed_record(u32 slot, s32 k1, s32 k2, const std::vector<std::pair<u32, u32>>& items) {
    const u32 image = 0x7f0000 + 0x1000 * slot, record = image + 0x100;
    put_u32(startup::KEY_DIRS + 4 * slot, image);
    put_words(image + 8, {1, record});
    put_words(record, {u32(k1), u32(k2), u32(items.size())});
    for (u32 i = 0; i < items.size(); ++i) {
      put_words(record + 12 + 16 * i, {items[i].first, 0, 0, items[i].second});
      test::note_entry_value(items[i].first, items[i].second);
    }
    return record;
  }
  // A model object at MODEL whose instance has an animation resource with the index word +20
  // `kind` and `points` entries in its list 84, bone matrices at BONES and sockets at SOCKETS.
  u32 model(u32 kind = 0, u32 points = 0) {
    put_u32(MODEL + MO_VTABLE, MO_TABLE);
    put_u32(MODEL + MO_INSTANCE, INST);
    put_u32(INST + MINST_RESOURCE, ANIM);
    put_u32(INST + MINST_BONES, 16);  // room for 64 matrices at BONES
    put_u32(INST + MINST_BONE_MATRICES, BONES);
    put_u32(INST + MINST_SOCKETS, SOCKETS);
    const u32 skeleton = ANIM + 0x40, index = ANIM + 0x80, list = ANIM + 0x200;
    put_u32(ANIM + ANIM_RES_SKELETON, skeleton - ANIM);
    put_u32(skeleton + ANIM_SKEL_INDEX, index - skeleton);
    put_u32(index + ANIM_INDEX_SOCKET_COUNT, kind);
    put_u32(index + ANIM_INDEX_ATTACHMENTS, points != 0 ? list - index : 0);
    put_u32(list, points);
    for (u32 i = 0; i < points; ++i) put_u32(list + 4 * (1 + i), 0x100 + 0x10 * i);
    return MODEL;
  }
  // The eight kind-1 pool records free, their class's operations recorded.
  void free_chain_records() {
    u32 next = 0;
    for (u32 k = REC704_COUNT; k-- > 0;) {
      const u32 r = REC704_RECORDS + REC704_BYTES * k;
      put_u32(r + PREC_VTABLE, PREC_VT_704);
      put_u32(r + PREC_HANDLE, 0x10000 + k);
      put_u32(r + PREC_NEXT, next);
      next = r;
    }
    put_u32(REC_FREE_HEADS + 4, next);
    put_u32(REC_ACTIVE_HEADS + 4, 0);
  }

  // `o`'s link record of the global object set (+408) as its component 12, first on the set's
  // chain.
  void link_into_set(u32 o) {
    put_words(o + LO_LINK12, {get_u32(o + GOBJ_COMPONENTS), o, get_u32(LO_MANAGER12 + CMGR_CHAIN), 0,
                              LO_MANAGER12, 12});
    put_u32(o + GOBJ_COMPONENTS, o + LO_LINK12);
    put_u32(LO_MANAGER12 + CMGR_CHAIN, o + LO_LINK12);
  }
  // Whether `o`'s link record is still on the set's chain and among its components.
  bool in_set(u32 o) {
    const bool chained = get_u32(LO_MANAGER12 + CMGR_CHAIN) == o + LO_LINK12;
    const bool listed = get_u32(o + GOBJ_COMPONENTS) == o + LO_LINK12;
    EXPECT_EQ(chained, listed);
    return chained && listed && get_u32(o + LO_LINK12 + CLINK_MANAGER) == LO_MANAGER12;
  }

  // A script image of one class whose functions, named as given, count their calls at the
  // given globals; the scriptable object at `at` is bound to its instance.
  test::ScriptImage counting_script(u32 at, const std::vector<std::pair<std::string, u32>>& functions) {
    std::vector<test::ScriptFunctionDesc> state;
    for (const auto& [name, g] : functions) {
      script_test::ScriptCode f;
      f.op(script_test::Op::LOAD, s32(g), script_test::GLOBAL)
          .op(script_test::Op::INC)
          .op(script_test::Op::STORE, s32(g), script_test::GLOBAL);
      f.ret(1, 0);
      state.push_back({name, f});
    }
    script_test::ScriptImageDesc desc = script_test::one_class(state);
    desc.globals = 256;
    const test::ScriptImage img = load(desc);
    put_u32(at + SCRIPTABLE_INSTANCE, img.instances[0]);
    return img;
  }

  // A script image with one class per object given, the object bound to an instance of it. The
  // classes' functions, named as given, each keep at global 4 * (k + 1) (k counting the
  // functions of all classes in order) the image's running call number when they last ran;
  // global 0 counts every call.
  test::ScriptImage ordering_script(const std::vector<std::pair<u32, std::vector<std::string>>>& objects) {
    using script_test::GLOBAL;
    using script_test::Op;
    script_test::ScriptImageDesc desc;
    s32 g = 4;
    for (u32 i = 0; i < objects.size(); ++i) {
      test::ScriptClassDesc cls;
      cls.name = "Thing" + std::to_string(i);
      cls.native_name = "NThing" + std::to_string(i);
      std::vector<test::ScriptFunctionDesc> state;
      for (const std::string& name : objects[i].second) {
        script_test::ScriptCode f;
        f.op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL);
        f.op(Op::LOAD, 0, GLOBAL).op(Op::STORE, g, GLOBAL);
        f.ret(1, 0);
        state.push_back({name, f});
        g += 4;
      }
      cls.states.push_back(state);
      desc.classes.push_back(cls);
      test::ScriptInstanceDesc inst;
      inst.name = "i" + std::to_string(i);
      inst.cls = i;
      inst.members = {0, 0, 0, 0};
      desc.instances.push_back(inst);
    }
    desc.globals = 256;
    const test::ScriptImage img = load(desc);
    for (u32 i = 0; i < objects.size(); ++i) put_u32(objects[i].first + SCRIPTABLE_INSTANCE, img.instances[i]);
    return img;
  }

  std::vector<Op> ops;
  std::map<std::pair<u32, u32>, u32> answers;
};

}  // namespace lobj_test
