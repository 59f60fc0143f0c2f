// Fixture of the tests of lobj_secondary.h: the large object's fixture plus a journal script
// (one class whose functions note when they ran on which instance and what arguments they got),
// chance tables of a component, the camera, and stand-ins for the operations of other
// subsystems and of the hit code that are reached by guest address.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "guest/large_object/lobj_secondary.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {

constexpr u32 LOSEC_CAMERA = 0x7a0000, LOSEC_CAMERA_SLOT0 = 0x3997d0;  // the object slot table
constexpr u32 LOSEC_COLLECT_HALFHEIGHT = 0x1437d0;  // the body collection of the notices around
constexpr u32 LOSEC_CHANCES = 0x7a8000, LOSEC_PART = 0x7a9000, LOSEC_MSG = 0x7aa000;
constexpr u32 LOSEC_DATA = 0x7ab000, LOSEC_DEF2 = 0x7ac000;
constexpr u32 LOSEC_CONTROLLED_CLASS = 0x36f088, LOSEC_SET_MATRIX_SLOT = 52;

// A call that reached a stand-in: its integer and float argument registers.
struct LobjSecondaryCall {
  u32 at;
  u32 a[8];
  f32 f[2];
  u32 stack[2];
  u32 at_a1[24];  // the record a1 points to, at the call
  f32 at_a2[4];   // the vector a2 points to
  std::string text;  // the text a1 names, for script events
};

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
    for (u32 at : {LOSEC_REC1724_STEP, LOSEC_CUE_AGAINST,
                   LOSEC_START_REACTION, LOSEC_PATH_CLEAR, LOSEC_COLLECT_HALFHEIGHT, LOSEC_SEGMENT_QUERY,
                   LOSEC_TAKE_HIT, LOSEC_PARTICIPANT_OK, LOSEC_IMMUNE_TEST, LOSEC_BOTH_SIDE_BELOW2,
                   LOSEC_ST21_MEMBER_INDEX, LOSEC_GET128_OR_ZERO})
      on_call(at, [this, at](GuestContext& c) {
        LobjSecondaryCall k{at, {}, {c.fpr[12].f, c.fpr[13].f}, {}, {}, {}, {}};
        for (u32 i = 0; i < 8; ++i) k.a[i] = reg_u32(c, R_A0 + i);
        for (u32 i = 0; i < 2; ++i) k.stack[i] = get_u32(reg_u32(c, R_SP) + 8 * i);
        for (u32 i = 0; i < 24; ++i) k.at_a1[i] = get_u32(reg_u32(c, R_A1) + 4 * i);
        for (u32 i = 0; i < 4; ++i) k.at_a2[i] = get_f32(reg_u32(c, R_A2) + 4 * i);
        stand_ins.push_back(k);
        reg_set_u32(c, R_V0, answer(c, k));
      });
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

  // What a stand-in answers.
  u32 answer(GuestContext& c, const LobjSecondaryCall& k) {
    switch (k.at) {
      case LOSEC_TAKE_HIT: return hit_result;
      case LOSEC_PARTICIPANT_OK: return refused.count(k.a[1]) != 0 ? 0 : 1;
      case LOSEC_PATH_CLEAR: return path_blocked ? 0 : 1;
      case LOSEC_IMMUNE_TEST: return immune;
      case LOSEC_BOTH_SIDE_BELOW2: return sides_below2;
      case LOSEC_ST21_MEMBER_INDEX: return u32(member_index);
      case LOSEC_GET128_OR_ZERO: return k.a[0] == 0 ? 0 : get_u32(k.a[0] + 128);
      case LOSEC_SEGMENT_QUERY: {
        // Ground at height 0, or `raised_z` under y = `raised_y`; none under y = `missing_y`.
        const u32 q = k.a[1];
        const f32 y = get_f32(q + 4), z = get_f32(q + 8);
        if (y == missing_y) return 0;
        put_u32(q + 148, 1);
        put_f32(q + 128, (z - (y == raised_y ? raised_z : 0.0f)) / 12.0f);
        return 0;
      }
      default: (void)c; return 0;
    }
  }
  std::vector<LobjSecondaryCall> stand_in_calls(u32 at) const {
    std::vector<LobjSecondaryCall> v;
    for (const LobjSecondaryCall& k : stand_ins)
      if (k.at == at) v.push_back(k);
    return v;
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

  std::vector<LobjSecondaryCall> stand_ins;
  std::vector<std::pair<u32, Mat4>> set_matrices;
  f32 pair_scale = 1.0f;
  std::map<u32, u32> refused;  // PairRecords the participant check refuses
  std::map<std::string, u32> slot_of;
  test::ScriptImage script;
  u32 hit_result = 0, immune = 0, sides_below2 = 0;
  s32 member_index = -1;
  bool path_blocked = false;
  f32 missing_y = 1e9f, raised_y = 1e9f, raised_z = 0.0f;
};

}  // namespace lobj_test
