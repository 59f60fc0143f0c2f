// Fixture of the tests of lobj_secondary.h: the large object's fixture plus a journal script
// (one class whose functions note when they ran on which instance and what arguments they got),
// chance tables of a component, the camera, and onlookers in the body pool for the notices an
// object sends around it.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "guest/large_object/lobj_secondary.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/state_handlers/state_handlers.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {

constexpr u32 LOSEC_CAMERA = 0x7a0000, LOSEC_CAMERA_SLOT0 = 0x3997d0;  // the object slot table
constexpr u32 LOSEC_CHANCES = 0x7a8000, LOSEC_PART = 0x7a9000, LOSEC_MSG = 0x7aa000;
constexpr u32 LOSEC_DATA = 0x7ab000, LOSEC_DEF2 = 0x7ac000;
constexpr u32 LOSEC_CONTROLLED_CLASS = 0x36f088, LOSEC_SET_MATRIX_SLOT = 52;
// The onlookers: their bodies, owners, behaviour controllers and script objects.
constexpr u32 LOSEC_BODIES = 0x7b2000, LOSEC_ONLOOKERS = 0x7b8000, LOSEC_CONTROLLERS = 0x7b4000;
constexpr u32 LOSEC_SCRIPT_OBJECTS = 0x7b5000;

class LobjSecondaryTest : public LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    put_words(LO_CLASS, {0, script_test::SCRIPTABLE_CLASS});
    put_words(LOSEC_CONTROLLED_CLASS, {0, LO_CLASS});
    made(OBJ);
    made(OBJ2);
    put_u32(OBJ + LO_VITALITY + VITAL_HEALTH, 10);
    put_u32(OBJ2 + LO_VITALITY + VITAL_HEALTH, 10);
    put_u32(LOSEC_CAMERA_SLOT0, LOSEC_CAMERA);
    // The object's set-matrix operation keeps the matrices; the pair value's scale answers a float.
    on_call(FN_LO + LOSEC_SET_MATRIX_SLOT, [this](GuestContext& c) {
      set_matrices.push_back({reg_u32(c, R_A0), get_mat4(reg_u32(c, R_A1))});
    });
    on_call(FN_LO + LOSEC_PAIR_SCALE_SLOT, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), LOSEC_PAIR_SCALE_SLOT, {}, 0.0f});
      c.fpr[0].f = pair_scale;
    });
    put_u32(LO_VTABLE_ADDRESS + LOSEC_PAIR_SCALE_SLOT, FN_LO + LOSEC_PAIR_SCALE_SLOT);
  }

  // The matrix of a reset rotation to `yaw` at the object's position.
  Mat4 rotation(u32 o, f32 yaw) {
    guest::mat4_from_euler(ctx, OUT + 0x800, 0.0f, 0.0f, yaw);
    Mat4 m = get_mat4(OUT + 0x800);
    m[3] = get_vec4(o + LO_POSITION);
    m[3][3] = 1.0f;
    return m;
  }

  std::vector<u32> raised(u32 object) const {
    std::vector<u32> ids;
    for (const Op& op : ops)
      if (op.object == object && op.slot == LO_SLOT_RAISE) ids.push_back(op.a[0]);
    return ids;
  }
  std::string get_string(u32 at) {
    std::string s;
    for (u32 i = 0; i < 128 && get_u8(at + i) != 0; ++i) s += char(get_u8(at + i));
    return s;
  }

  // A component at COMPONENT of `o` whose three chance tables give the percentages, all columns
  // alike, and whose script part is LOSEC_PART.
  void chances(u32 o, u8 rear, u8 quadrant, u8 keep) {
    const u32 state = LOSEC_CHANCES, r = state + 0x20, u = state + 0x40, rows = state + 0x60;
    put_u32(o + LO_COMPONENT, COMPONENT);
    put_u32(COMPONENT + LOC_SCRIPT, LOSEC_PART);
    put_u32(COMPONENT + LOC_STATE, state);
    put_words(state, {0, 0, 0});
    put_u32(COMPONENT + LOC_STATE - 4, state + 0xc0);  // the main machine's definition, of one state
    put_u32(state + 0xc0 + 12, 1);
    put_u32(COMPONENT + 164, rows);
    put_u32(rows, r);
    put_u32(r + 8, u);
    put_u32(u + 4, 0);
    const u8 p[3] = {rear, quadrant, keep};
    for (u32 j = 0; j < 3; ++j) {
      const u32 t = state + 0x100 + 0x20 * j, data = t + 0x10;
      put_u32(COMPONENT + 172 + 4 * j, t);
      put_u32(t, t + 4);
      put_words(t + 4, {1, 4, data});
      for (u32 k = 0; k < 4; ++k) put_u8(data + k, p[j]);
    }
  }

  // The journal script: one class with a function per name, each noting the call's tick in its
  // member slot of the instance it ran on and its argument cells in the globals.
  struct JournalFn {
    std::string name;
    u32 args;  // argument cells after the instance
  };
  void journal(const std::vector<JournalFn>& fns, u32 instances = 3) {
    using script_test::Op;
    test::ScriptImageDesc desc;
    desc.globals = 1024;
    test::ScriptClassDesc cls;
    cls.name = "Journal";
    cls.native_name = "NJournal";
    std::vector<test::ScriptFunctionDesc> state;
    for (u32 k = 0; k < fns.size(); ++k) {
      test::ScriptCode f;
      f.op(Op::LOAD, 0, test::GLOBAL).op(Op::INC).op(Op::STORE, 0, test::GLOBAL);
      f.op(Op::LOAD, 0, test::GLOBAL).op(Op::STORE, s32(36 + 4 * k), test::MEMBER);
      const s32 cells = s32(fns[k].args) + 1;
      for (s32 a = 0; a < s32(fns[k].args); ++a)
        f.op(Op::LOAD, -4 * (cells - 1 - a), test::FRAME).op(Op::STORE, s32(4 * (8 + 4 * k + u32(a))), test::GLOBAL);
      f.ret(cells, 0);
      state.push_back({fns[k].name, f});
      slot_of[fns[k].name] = k;
    }
    cls.states.push_back(state);
    desc.classes.push_back(cls);
    for (u32 i = 0; i < instances; ++i) {
      test::ScriptInstanceDesc self;
      self.name = "journal" + std::to_string(i);
      self.members.assign(16, 0);
      desc.instances.push_back(self);
    }
    script = load(desc);
  }
  // The tick of the last call of `name` on `instance` (0: never).
  u32 tick(u32 instance, const std::string& name) { return get_u32(instance + 36 + 4 * slot_of.at(name)); }
  u32 arg(const std::string& name, u32 a) { return get_u32(script.base + 4 * (8 + 4 * slot_of.at(name) + a)); }
  u32 instance(u32 i) const { return script.instances.at(i); }

  // Onlookers for the notices an object sends around it: each a body of the body pool at its
  // place (no extent) owned by an object there, whose behaviour controller's script object runs
  // on the instance given; the pool holds these bodies only, in this order.
  void onlookers(const std::vector<std::pair<Vec4, u32>>& list) {
    namespace sh = state_handlers;
    put_u32(LO_POOL384 + CMGR_CHAIN, list.empty() ? 0 : LOSEC_BODIES);
    put_u32(LO_POOL384 + BPOOL_FLAG_OR, 0xffffffffu);
    for (u32 i = 0; i < list.size(); ++i) {
      const u32 body = LOSEC_BODIES + 0x200 * i, owner = LOSEC_ONLOOKERS + 0x800 * i;
      const u32 controller = LOSEC_CONTROLLERS + 0x40 * i, script_object = LOSEC_SCRIPT_OBJECTS + 0x100 * i;
      put_u32(body + CLINK_OWNER, owner);
      put_u32(body + CLINK_CHAIN, i + 1 < list.size() ? body + 0x200 : 0);
      put_u32(body + CB_MASK, 0xffffffffu);
      put_vec4(body + CB_CENTRE, list[i].first);
      put_vec4(owner + GOBJ_POSITION, list[i].first);
      put_u32(owner + GOBJ_DESCRIPTOR, LO_CLASS);  // a large object, whose controller hears
      put_u32(owner + sh::LOBJ_CONTROLLER, controller);
      put_u32(controller + sh::BCTL_SCRIPT, script_object);
      put_u32(script_object + SCRIPTABLE_INSTANCE, list[i].second);
    }
  }

  std::vector<std::pair<u32, Mat4>> set_matrices;
  f32 pair_scale = 1.0f;
  std::map<std::string, u32> slot_of;
  test::ScriptImage script;
};

}  // namespace lobj_test
