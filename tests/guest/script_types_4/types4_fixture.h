// The fourth script-type group's fixture: an engine heap, the per-frame callback pool, class
// tables whose slots are recorded stand-ins (answers chosen per slot), natives called directly
// with their argument cells, a movement component in a chosen state, the sound-cue module (the
// cues asked for read back) and a
// script image whose one function counts its calls.
#pragma once
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/world/world.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace types4_test {

using namespace guest;

constexpr u32 T4_HEAP = 0x800000, T4_HEAP_BOTTOM_AT = 0x399a60, T4_HEAP_FREE_AT = 0x399a64;
constexpr u32 T4_OPS = 0x7e0000;  // recorded stand-in of table slot s at T4_OPS + s
constexpr u32 T4_FRAME = 0x7f8100, T4_IMAGE = 0x900000;
constexpr u32 T4_COMPONENT = 0x7a0000, T4_STATE_RECORD = 0x7a0100, T4_STATES = 0x7a0200,
              T4_STATE_OBJECT = 0x7a1000;
constexpr u32 T4_OP_SLOTS = 512;

struct T4Op {
  u32 object, slot, a1, a2;
  f32 f12, f13;
  f32 row3[3];  // the set-matrix operation's translation row
};


class Types4Test : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(T4_HEAP_BOTTOM_AT, T4_HEAP);
    put_u32(T4_HEAP_FREE_AT, 0x100000);
    for (u32 s = 0; s < T4_OP_SLOTS; s += 4)
      on_call(T4_OPS + s, [this, s](GuestContext& c) {
        T4Op op{reg_u32(c, R_A0), s, reg_u32(c, R_A1), reg_u32(c, R_A2), c.fpr[12].f, c.fpr[13].f, {}};
        if (s == GOBJ_SLOT_SET_MATRIX)
          for (u32 i = 0; i < 3; ++i) op.row3[i] = mem_loadf(op.a1 + 48 + 4 * i);
        ops.push_back(op);
        const auto a = answers.find(s);
        reg_set_u32(c, R_V0, a != answers.end() ? a->second : 0);
      });
    cue_test::plant_cue_requests();
  }
  // The sound cues asked for since the set-up or the last clear, in index order.
  static std::vector<s32> cues() { return cue_test::requested_cues(); }
  static bool cued(s32 cue) {
    const std::vector<s32> v = cues();
    return std::find(v.begin(), v.end(), cue) != v.end();
  }
  static void clear_cues() { cue_test::clear_cue_requests(); }
  // A class table of recorded stand-ins; is-enabled answers the object's enabled byte.
  void plant_table(u32 table) {
    for (u32 s = 0; s < T4_OP_SLOTS; s += 4) put_u32(table + s, T4_OPS + s);
    put_u32(table + GOBJ_SLOT_IS_ENABLED, 0x23d440);
  }
  // The per-frame callback pool with room for `room` elements.
  void callback_pool(u32 room) {
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0, 0, 0x144b70});
    pool188_construct(ctx, UPDSUB_POOL);
    pool188_create(ctx, UPDSUB_POOL, room);
  }
  // Argument cells of a native called directly, first argument first.
  // A class's binder: nothing taken from the heap without a script image; with one, one binding
  // per method in table order, naming the class's invoker table and its member record's function.
  // Returns where the bindings start.
  u32 expect_binder(u32 binder, u32 invokers, u32 members, u32 count) {
    constexpr u32 FN = 0x2c0000;
    for (u32 i = 0; i < count; ++i) put_words(members + 16 * i, {0, 0xffffffff, FN + 16 * i});
    put_u32(SCRIPT_IMAGE, 0);
    const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT), before);
    put_u32(SCRIPT_IMAGE, 0x700000);
    call<void>(binder);
    EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT), before + 16 * count);
    for (u32 i = 0; i < count; ++i) {
      EXPECT_EQ(get_u32(before + 16 * i), invokers) << i;
      EXPECT_EQ(get_u32(before + 16 * i + 8), 0xffffffffu) << i;
      EXPECT_EQ(get_u32(before + 16 * i + 12), FN + 16 * i) << i;
    }
    return before;
  }
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, T4_FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(T4_FRAME - 4 * (n - k), cells[k]);
  }
  // The object's movement component in state `code`, whose current state object is returned.
  u32 component_state(u32 object, u32 code) {
    put_u32(object + 1720, T4_COMPONENT);
    put_u32(T4_COMPONENT + 52, T4_STATE_RECORD);
    put_u32(T4_STATE_RECORD + 4, 1);
    put_u32(T4_STATE_RECORD + 8, code);
    put_u32(T4_COMPONENT + 84, T4_STATES);
    put_u32(T4_STATES + 4, T4_STATE_OBJECT);
    return T4_STATE_OBJECT;
  }
  // A script image with one instance whose function "Ev" counts its calls; the text at each
  // given address names it. The instance is bound to `object`.
  void counting_script(u32 object, const std::vector<u32>& names) {
    test::script_plant_handlers();
    test::script_plant_value_forms();
    test::ScriptImageDesc desc = test::counting_image_desc("Thing", "Ev");
    for (u32 n : names) put_string(n, "Ev");
    img = test::write_script_image(T4_IMAGE, desc);
    EXPECT_NE(script_load_image(ctx, T4_IMAGE), 0u);
    put_u32(object + SCRIPTABLE_INSTANCE, img.instances[0]);
    put_u32(img.instances[0] + SINST_NATIVE, object);
  }
  u32 script_calls() { return get_u32(img.base); }
  // The reference cell of a script instance at `instance` bound to `object`: the one instance of
  // an image whose script memory holds it (written and loaded).
  u32 instance_cell(u32 instance, u32 object) {
    const test::ScriptImage image = test::write_instances_image(instance - 0x40, 1, 7);
    EXPECT_EQ(script_load_image(ctx, image.image), 1u);
    put_u32(instance + SINST_NATIVE, object);
    return instance - image.base;
  }
  std::vector<T4Op> ops_at(u32 slot) const {
    std::vector<T4Op> out;
    for (const T4Op& k : ops)
      if (k.slot == slot) out.push_back(k);
    return out;
  }
  static u32 F(f32 v) { return f32_bits(v); }
  // A trigger object of a path's list: a recorded table, enabled, with its trigger time.
  void trigger(u32 object, u32 table, f32 time, bool enabled = true) {
    plant_table(table);
    put_u32(object + GOBJ_VTABLE, table);
    put_u8(object + SCRIPTABLE_ENABLED, enabled ? 1 : 0);
    put_f32(object + 212, time);
    put_u32(object + 208, 0);
  }

  std::vector<T4Op> ops;
  std::map<u32, u32> answers;  // slot -> v0 of its stand-in
  test::ScriptImage img;
};

}  // namespace types4_test
