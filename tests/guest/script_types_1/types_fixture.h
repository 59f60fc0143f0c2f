// Fixture of the first group of script object types: the native-module fixture (a loaded script
// image, bound instances, recording object operations and an engine heap), the effect objects'
// and pick-ups' tables of operations pointing at those recorders (the set-matrix operation also
// moves the object), and an effect data image whose effect types have no emitter records.
#pragma once
#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world.h"
#include "tests/guest/script_natives/natives_fixture.h"

namespace types1_test {

using namespace guest;
using natives_test::OpCall;

constexpr u32 EFFECT_DATA = 0x7d0000, EFFECT_DEFS = 0x7d0100, EMPTY_PARAMS = 0x7d8000,
              IDLE_RECORD = 0x7d9000, IDLE_BEHAVIOUR = 0x0ea000;
constexpr u32 SLOT_SET_MATRIX = 52;
constexpr u32 LISTENER_CLASS = 0x6f0900;

class TypesTest : public natives_test::NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    // The classes' tables lie close together in the game's data: each gets the slots up to the
    // next one.
    const std::pair<u32, u32> tables[] = {{EOBJ_VTABLE, 20}, {ST30_VTABLE, 32}, {TPO_VTABLE, 64}};
    for (auto [table, slots] : tables)
      for (u32 s = 0; s < slots; ++s) put_u32(table + 4 * s, natives_test::FN_OPS + 4 * s);
    on_call(natives_test::FN_OPS + SLOT_SET_MATRIX, [this](GuestContext& c) {
      const u32 object = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      ops.push_back({object, SLOT_SET_MATRIX, {m, 0, 0}, {0, 0}});
      for (u32 w = 0; w < 64; w += 4) put_u32(object + 48 + w, get_u32(m + w));
      for (u32 w = 0; w < 12; w += 4) put_u32(object + 112 + w, get_u32(m + 48 + w));
    });
    put_string(HREG_NAME_FORMAT, "fx%02d");
    put_u32(HREG_NEXT_ID, 1);
    effect_types({5, 6, 9});
    put_u32(IDLE_RECORD + BR_FUNCTION, IDLE_BEHAVIOUR);
    on_call(IDLE_BEHAVIOUR, [](GuestContext& c) { reg_set_u32(c, R_V0, 1); });
  }

  // The effect table: these ids, each with an empty definition record.
  void effect_types(const std::vector<s32>& ids) {
    put_u32(PS_EFFECT_DATA, EFFECT_DATA);
    put_u32(EFFECT_DATA + ED_EFFECT_COUNT, u32(ids.size()));
    put_u32(EFFECT_DATA + ED_EFFECTS, 0x40);
    for (u32 i = 0; i < ids.size(); ++i)
      put_words(EFFECT_DATA + 0x40 + 8 * i, {u32(ids[i]), EFFECT_DEFS + 0x40 * i});
  }

  // Emitter 0 of an effect object's group becomes configured (with an empty parameter record and
  // a behaviour record whose stand-in does nothing and answers "handled") and stopping, so the effect is not finished until its emitter ends or is killed.
  void keep_running(u32 effect) {
    const u32 e = get_u32(effect + EOBJ_GROUP + FI_EMITTERS);
    put_u32(e + EM_SPAWNER, IDLE_RECORD);
    put_u32(e + EM_REC_B, IDLE_RECORD);
    put_u32(e + EM_KILL, IDLE_RECORD);  // a bound emitter has its particle test too
    put_u32(e + EM_PARAMS, EMPTY_PARAMS);
    fx_emitter_set_state(e, EMS_STOPPING);
  }

  // The handle registry's records on a list, head first.
  std::vector<u32> list_records(u32 list) {
    std::vector<u32> out;
    for (u32 r = get_u32(list + PLIST_HEAD); r != 0 && out.size() < 200; r = get_u32(r + 4))
      out.push_back(r);
    return out;
  }
  s32 create(s32 type, u32 list = 0, f32 lifetime = -1.0f) {
    put_vec4(0x7e0000, {1.0f, 2.0f, 3.0f, 1.0f});
    put_vec4(0x7e0010, {0.0f, 0.0f, 0.0f, 0.0f});
    return handle_create(ctx, type, 0x7e0000, 0x7e0010, 0x1234, list, lifetime);
  }
  // The argument cells of an object native called from translated code, first argument first,
  // below the frame. Without a loaded image's value stack what the native pushes goes on from
  // the frame, as in the interpreter.
  void native_args(const std::vector<u32>& cells) {
    constexpr u32 FRAME = 0x7f8100;
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, FRAME);
    if (get_u32(VM_TOP) == 0) put_u32(VM_TOP, FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(FRAME - 4 * (n - k), cells[k]);
  }
  // A collision-body pool of one body, and the collision volume class's table whose is-enabled
  // operation answers the object's enabled byte.
  void body_pool_of_one() {
    pool384_construct(ctx, BODY_POOL);
    pool384_create(ctx, BODY_POOL, 1);
    put_words(BODY_POOL_TABLE + 8, {0x142fe0, 0x143050});  // the pool's attach and detach
    for (u32 s = 0; s < 32; ++s) put_u32(ST24_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    on_call(natives_test::FN_OPS + ST24_SLOT_IS_ENABLED, [this](GuestContext& c) {
      reg_set_u32(c, R_V0, get_u8(reg_u32(c, R_A0) + SCRIPTABLE_ENABLED));
    });
  }
  size_t op_count(u32 object, u32 slot) const {
    size_t n = 0;
    for (const OpCall& k : ops) n += k.object == object && k.slot == slot;
    return n;
  }
};

}  // namespace types1_test
