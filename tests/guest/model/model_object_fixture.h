// Fixture of the model object tests: an object, its owner (a game object with a table of
// operations), a small instance record, a hand-made animation resource, the object's class
// tables planted at their guest addresses, and recorders for the neighbours called by address.
#pragma once
#include <vector>

#include "guest/model/model.h"
#include "guest/system/system.h"
#include "tests/guest/model_draw/model_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace model_test {

using namespace guest;
using test::Mat4;
using test::Vec4;

struct Recorded {
  u32 address;
  std::vector<u32> ints;  // a0..t3
  std::vector<f32> floats;  // f12..f14
};

class ModelObjectTest : public ModelTest {
 protected:
  static constexpr u32 OBJ = 0x5c0000, OWNER = 0x5c1000, OWNER_TABLE = 0x5c1100;
  static constexpr u32 INST = 0x5c1200, SECOND = 0x5c1400, ARES = 0x5c2000;
  static constexpr u32 DRAW = 0x5c1800, DRAW_TABLE = 0x5c1900, MESH_HOLDER = 0x5c1a00;
  static constexpr u32 ANIM_HOLDER = 0x5c1a40, TEX_HOLDER = 0x5c1a80, SURFACE = 0x5c1ac0;
  // Guest addresses of the stand-ins for operations reached through tables.
  static constexpr u32 OP_ATTACH = 0xf00000, OP_MAY_START = 0xf00010, OP_STOP_HOOK = 0xf00020;
  static constexpr u32 OP_SET_MATRIX = 0xf00030, OP_REFRESH = 0xf00040, OP_MESSAGE = 0xf00050;
  static constexpr u32 OP_DRAW_LAYER = 0xf00060;

  void SetUp() override {
    ModelTest::SetUp();
    for (u32 i = 0; i < MO_BYTES; i += 4) put_u32(OBJ + i, 0);
    for (u32 i = 0; i < 320; i += 4) put_u32(INST + i, 0);
    put_u32(MO_TABLE + MO_SLOT_MAY_START, OP_MAY_START);
    put_u32(MO_TABLE + MO_SLOT_STOP_HOOK, OP_STOP_HOOK);
    put_u32(MO_TABLE + MO_SLOT_ATTACH, OP_ATTACH);
    put_u32(OBJ + MO_VTABLE, MO_TABLE);
    put_u32(OBJ + MO_OWNER, OWNER);
    put_u32(OBJ + MO_INSTANCE, INST);
    put_u32(OWNER + GOBJ_VTABLE, OWNER_TABLE);
    put_u32(OWNER_TABLE + GOBJ_SLOT_SET_MATRIX, OP_SET_MATRIX);
    put_u32(OWNER_TABLE + GOBJ_SLOT_REFRESH, OP_REFRESH);
    put_u32(OWNER_TABLE + GOBJ_SLOT_MESSAGE, OP_MESSAGE);
    put_u32(OWNER + GOBJ_XFORM_HELPER, 0);
    put_u32(DRAW + MDRAW_TABLE, DRAW_TABLE);
    put_u32(DRAW_TABLE + MDRAW_SLOT_LAYER_CHANGED, OP_DRAW_LAYER);
    test::plant_holder(ANIM_HOLDER, res_type_class(MODEL_ANIM_TYPE), ARES);
    test::plant_holder(TEX_HOLDER, RES_CLASS_SURFACE, SURFACE);
    // The skin as a pack's resource, its bytes noted as the resource directory notes them.
    test::note_image_surface(SURFACE, 0x40);
    record_at(OP_ATTACH);
    record_at(OP_STOP_HOOK);
    record_at(OP_SET_MATRIX);
    record_at(OP_REFRESH);
    record_at(OP_DRAW_LAYER);
    may_start(1);
  }

  // Records every call of the function at `address`; `result` goes to v0.
  void record_at(u32 address, u32 result = 0) {
    on_call(address, [this, address, result](GuestContext& c) {
      Recorded r{address, {}, {}};
      for (u32 i = 0; i < 8; ++i) r.ints.push_back(reg_u32(c, i < 4 ? R_A0 + i : R_T0 + i - 4));
      for (u32 i = 0; i < 3; ++i) r.floats.push_back(c.fpr[12 + i].f);
      calls.push_back(r);
      reg_set_u32(c, R_V0, result);
    });
  }
  void may_start(u32 answer) { record_at(OP_MAY_START, answer); }
  std::vector<Recorded> calls_to(u32 address) const {
    std::vector<Recorded> out;
    for (const Recorded& r : calls)
      if (r.address == address) out.push_back(r);
    return out;
  }

  // A hand-made animation resource: n entries at ARES + 0x100 + 0x80 k, set count 1.
  u32 plant_entries(u32 n) {
    for (u32 i = 0; i < 0x100 + 0x80 * n; i += 4) put_u32(ARES + i, 0);
    put_u16(ARES + ANIM_RES_ENTRIES, u16(n));
    put_u16(ARES + ANIM_RES_SETS, 1);
    put_u32(ARES + ANIM_RES_ENTRY_TABLE, 0x40);
    for (u32 k = 0; k < n; ++k) put_u32(ARES + 0x40 + 4 * k, 0x100 + 0x80 * k);
    put_u32(INST + MINST_RESOURCE, ARES);
    return ARES + 0x100;
  }
  static u32 entry_at(u32 k) { return ARES + 0x100 + 0x80 * k; }
  u8 flags() { return mem_load8(OBJ + MO_FLAGS); }

  std::vector<Recorded> calls;
};

}  // namespace model_test
