// Fixture of the attachment object, the pursuer, the kind-4/8 constructors and ScriptType11: an
// engine heap, the real callback-element and volume pools, class tables of recorded stand-ins
// (with the scriptable is-enabled test and the game object's matrix store), the model object's
// table of recorded stand-ins (its world box answers a fixed box), argument cells of natives
// called directly, and a script image whose functions count their calls.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "guest/model/model.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/script/script.h"
#include "guest/script_types_4/st53.h"
#include "guest/startup/startup.h"
#include "guest/world/world.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/pack_file_notes.h"
#include "tests/support/script_asm.h"

namespace st53_test {

using namespace guest;

constexpr u32 S53_HEAP = 0x800000, S53_HEAP_BOTTOM_AT = 0x399a60, S53_HEAP_FREE_AT = 0x399a64;
constexpr u32 S53_OPS = 0x7e0000;        // recorded stand-in of object table slot s at +s
constexpr u32 S53_MODEL_OPS = 0x7e4000;  // recorded stand-in of model table slot s at +s
constexpr u32 S53_IS_ENABLED = 0x23d440, S53_STORE_MATRIX = 0x2378d0;
constexpr u32 S53_FRAME = 0x7f8100, S53_IMAGE = 0x900000;
// The helper pool's first transform node, which an object takes as its helper; the tables of
// the pool's records record like the objects' own.
constexpr u32 S53_HELPER = XNODE_ARRAY;
// Script globals: calls of "Leave", "Gone" (and its argument), "Caught".
constexpr u32 S53_G_LEAVE = 0, S53_G_GONE = 4, S53_G_GONE_ARG = 8, S53_G_CAUGHT = 12;
constexpr f32 S53_BOX_MIN[4] = {-1.0f, -2.0f, -3.0f, 1.0f}, S53_BOX_MAX[4] = {4.0f, 5.0f, 6.0f, 1.0f};

struct S53Call {
  u32 object, slot;
  std::array<u32, 7> a;
  std::array<f32, 2> f;
  std::array<u32, 11> stack;  // the outgoing slots (low words) of an 18-argument call
  std::array<u32, 7> words;   // the set-up's word list, read during the call
};

inline u32 F(f32 v) { return f32_bits(v); }

class St53Test : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(S53_HEAP_BOTTOM_AT, S53_HEAP);
    put_u32(S53_HEAP_FREE_AT, 0x100000);
    for (u32 s = 0; s < 1024; s += 4) {
      on_call(S53_OPS + s, [this, s](GuestContext& c) {
        ops.push_back(capture(c, s));
        reg_set_u32(c, R_V0, s == object_answer_slot ? object_answer : 0);
      });
      on_call(S53_MODEL_OPS + s, [this, s](GuestContext& c) {
        model_ops.push_back(capture(c, s));
        if (s == ST4M_SLOT_WORLD_BOX)
          for (u32 i = 0; i < 4; ++i) {
            mem_storef(reg_u32(c, R_A2) + 4 * i, S53_BOX_MIN[i]);
            mem_storef(reg_u32(c, R_A3) + 4 * i, S53_BOX_MAX[i]);
          }
        reg_set_u32(c, R_V0, s == ST4M_SLOT_PASS ? 0x5151 : 0);
      });
    }
    for (u32 s = 0; s < 128; s += 4) put_u32(MO_TABLE + s, S53_MODEL_OPS + s);
    for (u32 s = 0; s < 32; s += 4) put_u32(XBIND_VT + s, S53_OPS + s);
    for (u32 s = 0; s < 64; s += 4) put_u32(XNODE_VT + s, S53_OPS + s);
    pools(4);
    test::plant_sincos_table();  // the rotations the objects' headings are built from
  }

  S53Call capture(GuestContext& c, u32 slot) {
    S53Call k{reg_u32(c, R_A0), slot, {}, {c.fpr[12].f, c.fpr[13].f}, {}, {}};
    for (u32 i = 0; i < 7; ++i) k.a[i] = reg_u32(c, R_A1 + i);
    for (u32 i = 0; i < 11; ++i) k.stack[i] = mem_load32(reg_u32(c, R_SP) + 8 * i);
    if (slot == ST4M_SLOT_SETUP)
      for (u32 i = 0; i < 7; ++i) k.words[i] = mem_load32(k.stack[9] + 4 * i);
    return k;
  }

  // The real element and volume pools with `room` elements each, and their registries' operations.
  void pools(u32 room) {
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});
    put_words(UPDSUB_TABLE + 8, {0x144a20, 0x144ac0});
    put_u32(UPDSUB_TABLE + REGISTRY_SLOT_RESET, 0x144b70);
    pool272_construct(ctx, ST4P_VOLUME_POOL);
    pool272_create(ctx, ST4P_VOLUME_POOL, room);
    pool188_construct(ctx, ST4P_ELEMENT_POOL);
    pool188_create(ctx, ST4P_ELEMENT_POOL, room);
  }
  u32 elements_used() { return get_u32(ST4P_ELEMENT_POOL + UPDSUB_POOL_COUNTERS.used); }
  u32 volumes_used() { return get_u32(ST4P_VOLUME_POOL + VOLUME_POOL_COUNTERS.used); }

  // A class table of `bytes` of stand-ins with the scriptable is-enabled test and the matrix
  // store (the game's tables lie close together: each plants only its own length).
  void plant_table(u32 table, u32 bytes = 96) {
    for (u32 s = 0; s < bytes; s += 4) put_u32(table + s, S53_OPS + s);
    put_u32(table + GOBJ_SLOT_IS_ENABLED, S53_IS_ENABLED);
    put_u32(table + GOBJ_SLOT_SET_MATRIX, S53_STORE_MATRIX);
  }
  // Argument cells of a native called directly, first argument first.
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, S53_FRAME);
    put_u32(SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(S53_FRAME - 4 * (n - k), cells[k]);
  }
  std::vector<S53Call> calls(const std::vector<S53Call>& from, u32 slot) const {
    std::vector<S53Call> out;
    for (const S53Call& k : from)
      if (k.slot == slot) out.push_back(k);
    return out;
  }
  // The one keyed-table entry (3, k1, k2) at `entry`, with the given (key, value) items, each value
  // the object the directory made for its item.
  void definition(u32 entry, s32 k1, s32 k2, const std::vector<std::pair<s32, u32>>& items) {
    constexpr u32 IMAGE = 0x7d0000;
    put_u32(startup::KEY_DIRS + 4 * 3, IMAGE);
    put_u32(IMAGE + KIMAGE_COUNT, 1);
    put_u32(IMAGE + KIMAGE_RECORDS, entry);
    put_words(entry, {u32(k1), u32(k2), u32(items.size())});
    for (u32 i = 0; i < items.size(); ++i) {
      put_u32(entry + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_KIND, u32(items[i].first));
      put_u32(entry + KRECORD_ITEMS + KITEM_BYTES * i + KITEM_VALUE, items[i].second);
      test::note_entry_value(u32(items[i].first), items[i].second);
    }
  }

  // A script image of one class whose instance "self" has "Leave", "Gone" (keeps its argument)
  // and "Caught", each counting its calls; the game's texts name them.
  test::ScriptImage script() {
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    const auto counter = [](u32 g) {
      return test::ScriptCode().op(Op::LOAD, s32(g), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(g), test::GLOBAL);
    };
    test::ScriptCode gone = counter(S53_G_GONE);
    gone.op(Op::LOAD, -4, test::FRAME).op(Op::STORE, s32(S53_G_GONE_ARG), test::GLOBAL).ret(2, 0);
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Pursuer";
    cls.native_name = "NPursuer";
    cls.states.push_back({{"Leave", counter(S53_G_LEAVE).ret(1, 0)},
                          {"Gone", gone},
                          {"Caught", counter(S53_G_CAUGHT).ret(1, 0)}});
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    put_string(ST53_FN_LEAVE, "Leave");
    put_string(ST53_FN_GONE, "Gone");
    put_string(ST53_FN_CAUGHT, "Caught");
    img = test::write_script_image(S53_IMAGE, desc);
    EXPECT_NE(script_load_image(ctx, S53_IMAGE), 0u);
    return img;
  }
  u32 global(u32 g) { return get_u32(img.base + g); }
  // Binds `object` to the image's instance "self".
  void bind(u32 object) {
    put_u32(object + SCRIPTABLE_INSTANCE, img.instances[0]);
    put_u32(img.instances[0] + SINST_NATIVE, object);
  }

  std::vector<S53Call> ops, model_ops;
  u32 object_answer_slot = 0xffffffff, object_answer = 0;
  test::ScriptImage img;
};

}  // namespace st53_test
