// The parameter-reading state kinds' tests: the ride fixture's runner, object and controller set
// (a camera at the origin looking along +y, so its frustum sees +y), a target object, answers
// of the object's query operation by code, the game data's jump tables of the target sources,
// an animation resource with chosen lengths, and recorders in the object's and pad slots' tables.
#pragma once
#include <map>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/script_types_4/st21.h"
#include "guest/state_classes_2/stance_handlers.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {

constexpr u32 POI_TABLE = 0x368e40, FACE_TABLE = 0x389f00;
constexpr u32 RESOURCE = 0x5ca000, INSTANCE = 0x5cb000;
constexpr u32 GROUP = 0x5cc000, CENTRE_RECORD = 0x5cc400, CONTROLLER = 0x5cc800;
constexpr u32 TASK_POOL = 0x5cd000, TASK_STRIDE = 64;
constexpr u32 ORDER = 0x5ce000, ORDER_INSTANCE = 0x5ce100;
constexpr u32 PAD_OP_MOTOR_SET = 104;
// Target-source keys of the object queries' jump table as the fixture plants it.
constexpr u32 KEY_CURRENT_TARGET = 0, KEY_WORD_2316 = 3, KEY_QUERY_POINT = 6;

class StanceTest : public RideTest {
 protected:
  void SetUp() override {
    RideTest::SetUp();
    t = large_object(1);
    // The object queries' eight sources in the order of their code.
    const u32 poi[8] = {0x12d0ec, 0x12d104, 0x12d124, 0x12d150,
                        0x12d158, 0x12d178, 0x12d184, 0x12d198};
    for (u32 k = 0; k < 8; ++k) put_u32(POI_TABLE + 4 * k, poi[k]);
    // The face-target update's sources: key k selects the k-th source.
    for (u32 k = 0; k < 8; ++k) put_u32(FACE_TABLE + 4 * k, 0x2b3000 + 0x20 * k);
    for (u32 slot : {80u, 96u, 500u}) {
      put_u32(VT_LOBJ + slot, op(slot));
      stub(op(slot));
    }
    stub_with(op(196), [this](GuestContext& c) { reg_set_u32(c, R_V0, target); });
    stub_with(op(224), [this](GuestContext& c) {
      const u32 code = reg_u32(c, R_A1);
      asked.push_back(code);
      reg_set_u32(c, R_V0, answers.count(code) != 0 ? answers[code] : 0);
    });
    cue_test::plant_cue_requests();
    // The pad slots' motor setting (the vibration reset turns both motors off).
    put_u32(VT_PAD_SLOT + PAD_OP_MOTOR_SET, PAD_OP_BASE + PAD_OP_MOTOR_SET);
    stub(PAD_OP_BASE + PAD_OP_MOTOR_SET);
    // The matrices the objects' set-matrix operation receives: forward row and position.
    stub_with(op(52), [this](GuestContext& c) {
      const u32 m = reg_u32(c, R_A1);
      forwards.push_back(get_vec4(m + 16));
      positions.push_back(get_vec4(m + 48));
    });
    put_u32(o.o + LOBJ_CONTROLLER, CONTROLLER);
    put_f32(o.def + LDEF_TURN_RATE, 90.0f);
    // A large object of its own (the ride's pad-driven kind is the path tests'); the group a
    // controller names is a ScriptType21.
    put_u32(o.o + guest::GOBJ_DESCRIPTOR, CLASS_LARGE_OBJECT);
    put_u32(GROUP + guest::GOBJ_DESCRIPTOR, guest::ST21_CLASS);
  }
  // The controller's order: a ScriptType16 whose target instance's object is x, its flag byte
  // as given.
  void order_of(u32 x, u8 flag) {
    put_u32(CONTROLLER + BCTL_ORDER, ORDER);
    put_u32(ORDER + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
    put_u32(ORDER + ST16_TARGET, ORDER_INSTANCE);
    put_u32(ORDER_INSTANCE + SINSTANCE_NATIVE, x);
    put_u8(ORDER + ST16_FLAG, flag);
  }
  // The object as a controlled object, whose words hold the stance's animation progress.
  void controlled() { put_u32(o.o + guest::GOBJ_DESCRIPTOR, CLASS_CONTROLLED_OBJECT); }

  // The object's animation resource: entry i lasts lengths[i].
  void anim_lengths(std::initializer_list<s32> lengths) {
    put_u32(o.model + guest::MO_INSTANCE, INSTANCE);
    put_u32(INSTANCE + guest::MINST_RESOURCE, RESOURCE);
    put_u16(RESOURCE + guest::ANIM_RES_ENTRIES, u16(lengths.size()));
    put_u16(RESOURCE + guest::ANIM_RES_SETS, 1);
    put_u32(RESOURCE + guest::ANIM_RES_ENTRY_TABLE, 0x40);
    u32 i = 0;
    for (s32 length : lengths) {
      put_u32(RESOURCE + 0x40 + 4 * i, 0x800 + 0x20 * i);
      put_u32(RESOURCE + 0x800 + 0x20 * i + guest::ANIM_ENTRY_LENGTH, u32(length));
      ++i;
    }
  }
  // Positions.
  void place(const Obj& x, Vec4 p) { put_vec4(x.o + LOBJ_POSITION, p); }
  Vec4 pos(const Obj& x) { return get_vec4(x.o + LOBJ_POSITION); }
  f32 heading() { return get_f32(o.o + LOBJ_HEADING); }
  // The object's heading as the last set-matrix operation (+52) left it: the angle of row 1.
  f32 heading_set() {
    EXPECT_FALSE(forwards.empty());
    return forwards.empty() ? 0.0f : std::atan2(-forwards.back()[0], forwards.back()[1]);
  }
  u32 d8(u32 field) { return get_u8(D + field); }
  u32 d32(u32 field) { return get_u32(D + field); }
  s32 run(u32 entry) { return call<s32>(entry, HANDLER, RUNNER); }
  s32 run(u32 entry, f32 dt) { return call<s32>(entry, HANDLER, RUNNER, dt); }

  Obj t;
  u32 target = 0;  // the object's current target (operation +196)
  std::map<u32, u32> answers;
  std::vector<u32> asked;
  std::vector<Vec4> forwards, positions;
};

}  // namespace sc2_test
