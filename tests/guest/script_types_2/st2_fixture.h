// Fixture of the second group of script object types, over the first group's: large, controlled
// and weapon-piece objects (descriptor chains as the executable holds them), their tables of
// operations pointing at the recorders (the weapon piece's is-enabled operation answering its
// enabled byte) and state runners.
#pragma once
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/script_types_2/script_types_2.h"
#include "tests/guest/script_types_1/types_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace st2_test {

using namespace guest;
using natives_test::OpCall;

constexpr u32 RUNNERS = 0x7b0000, PIECES = 0x7b8000, KEYED = 0x7c8000, RECORDS = 0x7cc000;
constexpr u32 BIND_CALLBACK = 0x0e9f00;
constexpr u32 KEYED_SLOT3 = 0x3ba840 + 12;

class St2Test : public types1_test::TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    put_words(ST14_CLASS, {0, natives_test::SCRIPTABLE});
    for (u32 s = 0; s < natives_test::OP_SLOTS; ++s)
      put_u32(ST14_VTABLE + 4 * s, natives_test::FN_OPS + 4 * s);
    on_call(natives_test::FN_OPS + ST14_SLOT_IS_ENABLED, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0);
      ops.push_back({o, ST14_SLOT_IS_ENABLED, {0, 0, 0}, {0, 0}});
      reg_set_u32(c, R_V0, get_u8(o + SCRIPTABLE_ENABLED));
    });
    // the bind of an instance tells the game's callback about the object
    put_u32(SCRIPT_BIND_CALLBACK, BIND_CALLBACK);
    stub(BIND_CALLBACK);
  }

  // Object i as a large object whose state runner counts `changes` (no runner for -1).
  u32 large(u32 i, s32 changes = 0, u32 descriptor = natives_test::LARGE) {
    const u32 o = make(i, descriptor);
    put_u32(o + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
    const u32 runner = changes < 0 ? 0 : RUNNERS + 0x40 * i;
    if (runner != 0) put_u32(runner + ST2_RUNNER_CHANGES, u32(changes));
    put_u32(o + ST2_LOBJ_RUNNER, runner);
    return o;
  }
  u32 controlled(u32 i, s32 index, s32 changes = 0) {
    const u32 o = large(i, changes, natives_test::CONTROLLED);
    put_u32(o + ST2_COBJ_INDEX, u32(index));
    return o;
  }
  // Keyed table slot 3 holding these records (sorted by their two keys).
  void keyed3(const std::vector<u32>& records) {
    put_u32(KEYED_SLOT3, KEYED);
    put_u32(KEYED + KIMAGE_COUNT, u32(records.size()));
    for (u32 i = 0; i < records.size(); ++i) put_u32(KEYED + KIMAGE_RECORDS + 4 * i, records[i]);
  }
  // A counted record at `at`: two keys, then {key, value} items, each value the object the
  // directory made for its item.
  u32 keyrec(u32 at, s32 key1, s32 key2, const std::vector<std::pair<s32, u32>>& items) {
    put_words(at, {u32(key1), u32(key2), u32(items.size())});
    for (u32 j = 0; j < items.size(); ++j) {
      put_words(at + KRECORD_ITEMS + KITEM_BYTES * j, {u32(items[j].first), 0, 0, items[j].second});
      test::note_entry_value(u32(items[j].first), items[j].second);
    }
    return at;
  }
  // A script object at `object` whose one function counts its calls at the image's word 0; the
  // texts at `names` name that function.
  test::ScriptImage counting_object(u32 object, const std::vector<u32>& names) {
    for (u32 n : names) put_string(n, "Ev");
    const test::ScriptImage image = load(test::counting_image_desc("Thing", "Ev"));
    put_u32(object + SCRIPTABLE_INSTANCE, image.instances[0]);
    return image;
  }
  // A constructed weapon piece in cell i of the test's own block.
  u32 piece(u32 i, u32 owner = 0) {
    const u32 p = PIECES + ST14_BYTES * i;
    st14_ctor(ctx, p);
    put_u32(p + ST14_OWNER, owner);
    return p;
  }
};

}  // namespace st2_test
