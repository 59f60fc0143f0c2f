// The later script object types' fixture: an engine heap, the collision-body pool, argument
// cells of a native called directly, and class tables whose slots are recorded stand-ins except
// where a test plants the class's own operations.
#pragma once
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/pack_file_notes.h"
#include "tests/support/script_asm.h"

namespace types5_test {

using namespace guest;

constexpr u32 T5_HEAP = 0x800000, T5_HEAP_BOTTOM_AT = 0x399a60, T5_HEAP_FREE_AT = 0x399a64;
constexpr u32 T5_OPS = 0x7e0000;  // recorded stand-in of table slot s at T5_OPS + s
constexpr u32 T5_IS_ENABLED = 0x23d440, T5_FRAME = 0x7f8100;
constexpr u32 T5_SCRIPT = 0x500000;  // script memory of the tests' instances

struct T5Op {
  u32 object, slot, a1;
  std::array<f32, 16> matrix;  // the set-matrix operation's matrix
};

class Types5Test : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(T5_HEAP_BOTTOM_AT, T5_HEAP);
    put_u32(T5_HEAP_FREE_AT, 0x100000);
    for (u32 s = 0; s < 128; s += 4)
      on_call(T5_OPS + s, [this, s](GuestContext& c) {
        T5Op op{reg_u32(c, R_A0), s, reg_u32(c, R_A1), {}};
        if (s == GOBJ_SLOT_SET_MATRIX)
          for (u32 i = 0; i < 16; ++i) op.matrix[i] = mem_loadf(reg_u32(c, R_A1) + 4 * i);
        ops.push_back(op);
        reg_set_u32(c, R_V0, 0);
      });
  }
  // Script memory at T5_SCRIPT of a loaded image of `count` instances (instance i at reference
  // 0x40 i + 0x40, no native object yet): what a native's reference cells name.
  void script_instances(u32 count = 4) {
    const test::ScriptImage image = test::write_instances_image(T5_SCRIPT, count, 7);
    ASSERT_EQ(script_load_image(ctx, image.image), 1u);
  }
  // A class table of stand-ins with the scriptable is-enabled operation.
  void plant_table(u32 table) {
    for (u32 s = 0; s < 128; s += 4) put_u32(table + s, T5_OPS + s);
    put_u32(table + GOBJ_SLOT_IS_ENABLED, T5_IS_ENABLED);
  }
  void body_pool(u32 capacity) {
    pool384_construct(ctx, BODY_POOL);
    pool384_create(ctx, BODY_POOL, capacity);
    put_words(BODY_POOL_TABLE + 8, {0x142fe0, 0x143050});  // the pool's attach and detach
  }
  // The 188-byte element pool with its attach and detach; its reset is a stand-in.
  void element_pool(u32 capacity) {
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, T5_OPS + 124);
    pool188_construct(ctx, POOL_ELEMENTS_188);
    pool188_create(ctx, POOL_ELEMENTS_188, capacity);
  }
  // Argument cells of a native called directly, first argument first.
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, T5_FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(T5_FRAME - 4 * (n - k), cells[k]);
  }
  std::vector<T5Op> ops_at(u32 slot) const {
    std::vector<T5Op> out;
    for (const T5Op& k : ops)
      if (k.slot == slot) out.push_back(k);
    return out;
  }
  static u32 F(f32 v) { return f32_bits(v); }
  // The one keyed-table entry (3, k1, k2) at `entry`, with the given (key, value) items, each value
  // the object the directory made for its item.
  void definition(u32 entry, s32 k1, s32 k2, std::initializer_list<std::pair<s32, u32>> items) {
    constexpr u32 IMAGE = 0x7d0000;
    put_u32(startup::KEY_DIRS + 4 * 3, IMAGE);
    put_u32(IMAGE + KIMAGE_COUNT, 1);
    put_u32(IMAGE + KIMAGE_RECORDS, entry);
    put_words(entry, {u32(k1), u32(k2), u32(items.size())});
    u32 i = 0;
    for (auto [key, value] : items) {
      put_u32(entry + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_KIND, u32(key));
      put_u32(entry + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_VALUE, value);
      test::note_entry_value(u32(key), value);
      ++i;
    }
  }

  std::vector<T5Op> ops;
};

}  // namespace types5_test
