/*
 * Calls guest routines by address and checks how values cross between script cells and native
 * code. The fixture loads an image with one class and one string, whose base and instance
 * addresses the expected results are computed from. Pop tests lay out argument cells, call a
 * routine that writes through OUT, and watch the shared argument count fall by one for each cell
 * taken. Push tests note the stack top first and compare whatever is appended after it. The last
 * test checks tagged records built in plain memory.
 */
#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace values_test {

constexpr u32 OUT = SCRATCH + 0x40;  // 16-byte aligned

class Values : public ScriptTest {
 protected:
  // A native's view: the argument cells below a fresh frame, the count set to their number.
  void args(const std::vector<u32>& cells) {
    // The first parameter is pushed first and so lies deepest. The cells must go in before the
    // frame is entered, or they would not lie below it.
    for (u32 v : cells) guest::script_push_int(ctx, s32(v));
    guest::script_frame_enter(ctx);
    put_u32(guest::SCRIPT_ARG_COUNT, u32(cells.size()));
  }
  s32 count() { return s32(get_u32(guest::SCRIPT_ARG_COUNT)); }
  std::vector<u32> pushed(u32 from) {
    // The top is a byte address, so the distance is divided by 4 to count cells. The caller must
    // read the starting top before its pushes.
    return cells(from, (vm(guest::VM_TOP) - from) / 4);
  }
  void SetUp() override {
    ScriptTest::SetUp();
    ScriptImageDesc desc = one_class({});
    desc.strings = {"hello"};
    img = load(desc);
  }
  ScriptImage img;
};

TEST_F(Values, PopsTakeTheArgumentsInParameterOrder) {
  args({7, F(2.5f), test::script_hash("hello")});
  call<u32>(0x247870, OUT);
  EXPECT_EQ(get_u32(OUT), 7u);
  EXPECT_EQ(count(), 2);
  call<u32>(0x2478d0, OUT);
  EXPECT_EQ(get_f32(OUT), 2.5f);
  call<u32>(0x247940, OUT);
  EXPECT_EQ(get_string(get_u32(OUT)), "hello");
  EXPECT_EQ(count(), 0);
}

TEST_F(Values, SingleCellPops) {
  const u32 base = img.base;
  struct Case {
    const char* name;
    // An instance cell is a byte offset from the image base, and gives 0 unless an instance lies
    // exactly there. A variable's offset is only cut to a multiple of 4 toward zero: 0x4a gives
    // 0x48, and -6 gives -4, below the base.
    u32 entry, cell, want;
  } cases[] = {
      {"int", 0x247870, 0xfffffff9, 0xfffffff9},
      {"int copy", 0x2478a0, 123, 123},
      {"float bits unchanged", 0x2478d0, 0x7fc00001, 0x7fc00001},
      {"bool of 0x100", 0x247900, 0x100, 1},
      {"bool of 0", 0x247900, 0, 0},
      {"string not in the table", 0x247940, 12345, 0},
      {"instance", 0x247a20, img.instances[0] - base, img.instances[0]},
      {"a reference that names no instance (a global's)", 0x247a20, 0x20, 0},
      {"a misaligned one", 0x247a20, img.instances[0] - base + 2, 0},
      {"a negative one", 0x247a20, I(-6), 0},
      {"null instance", 0x247a20, 0, 0},
      {"a variable's reference, rounding toward zero", 0x247af0, 0x4a, base + 0x48},
      {"a negative one", 0x247af0, I(-6), base - 4},
  };
  for (const Case& k : cases) {
    // The fill pattern exposes a pop that stores nothing, since no case expects it.
    put_u32(OUT, 0xcccccccc);
    args({k.cell});
    call<u32>(k.entry, OUT);
    // Only one byte of a bool result is compared; the rest of the word may still hold the fill.
    const u32 got = k.entry == 0x247900 ? get_u8(OUT) : get_u32(OUT);
    EXPECT_EQ(got, k.want) << k.name;
    EXPECT_EQ(count(), 0) << k.name;
  }
}

TEST_F(Values, VectorPopsTakeThreeCells) {
  args({F(1), F(2), F(3), F(4), F(5), F(6)});
  // The fourth component starts at 1 so that reading 0 afterwards proves this pop overwrites it.
  // The other pop must leave it alone, which the 0x77 below checks.
  put_vec4(OUT, {9, 9, 9, 1.0f});
  call<u32>(0x2479d0, OUT + 4);  // the aligned quadword below is written
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 3, 0}));
  put_u32(OUT + 0x1c, 0x77);
  call<u32>(0x247990, OUT + 0x10);
  EXPECT_EQ(get_vec4(OUT + 0x10), (test::Vec4{4, 5, 6, f32_from_bits(0x77)}));
  EXPECT_EQ(count(), 0);
}

TEST_F(Values, NativeObjectOfAPoppedInstance) {
  const u32 p = img.instances[0], ref = p - img.base;
  // Records a reference may land on that are no instance of the image, each written as a bound
  // instance of an object would be: a global's place, a cell of the value stack (one the
  // native's own arguments lie in) and the word just past script memory.
  const u32 global = img.base + 8, cell = img.stack + 0x200, past = img.stack_end;
  struct Case {
    const char* name;
    u32 record, ref;
    u8 flags26, flags27;
    u32 want;
  } cases[] = {
      {"attached", p, ref, 0, 0, 0x700000},
      {"detached", p, ref, 2, 0, 0},
      {"detached but bound", p, ref, 2, 0x40, 0x700000},
      {"bound", p, ref, 0, 0x40, 0x700000},
      {"null", p, 0, 0, 0, 0},
      {"reference out of RAM", p, 0x7ffffff0, 0, 0, 0},
      {"a global's place", global, global - img.base, 0, 0x40, 0},
      {"a cell of the value stack", cell, cell - img.base, 0, 0x40, 0},
      {"past script memory", past, past - img.base, 0, 0x40, 0},
  };
  for (const Case& k : cases) {
    // The object word is at offset 16. Bit 2 of byte 26 hides the object, unless bit 0x40 of byte
    // 27 is set too.
    put_u32(k.record + 16, 0x700000);
    put_u8(k.record + 26, k.flags26);
    put_u8(k.record + 27, k.flags27);
    args({k.ref});
    call<u32>(0x247a80, OUT);
    EXPECT_EQ(get_u32(OUT), k.want) << k.name;
  }
}

TEST_F(Values, InstanceAssignStoresThroughThePointerStore) {
  // The instance pop answers 0 for this same offset; here it is stored as base + 0x20 without that
  // check.
  args({0x20});
  call<u32>(0x247b50, OUT);
  EXPECT_EQ(get_u32(OUT), img.base + 0x20);
  EXPECT_EQ(count(), 0);
}

TEST_F(Values, ConversionsBetweenReferencesAndPointers) {
  EXPECT_EQ(call<u32>(0x247e30, 0u), 0u);
  // The offset is cut to a multiple of 4, so 6 becomes base + 4, while 0 stays null instead of
  // becoming the base.
  EXPECT_EQ(call<u32>(0x247e30, 6u), img.base + 4);
  EXPECT_EQ(call<u32>(0x247e30, 0x100u), img.base + 0x100);
  EXPECT_EQ(get_string(call<u32>(0x247df0, test::script_hash("hello"))), "hello");
  EXPECT_EQ(call<u32>(0x247df0, 1u), 0u);
  // With this word cleared, a hash that was found just above gives 0.
  put_u32(guest::SCRIPT_STR, 0);
  EXPECT_EQ(call<u32>(0x247df0, test::script_hash("hello")), 0u);
}

TEST_F(Values, PushesAppendCells) {
  const u32 p = img.instances[0], obj = 0x700000, lone = 0x700400;
  // The object push finds the instance through this word and pushes that instance's offset.
  put_u32(obj + 196, p);
  put_vec4(SCRATCH, {1.5f, -2, 3, 4});
  const u32 top = vm(guest::VM_TOP);
  call<u32>(0x247bc0, -5);
  call<u32>(0x247ca0, 6);
  call<u32>(0x247bf0, 1.25f);
  call<u32>(0x247cd0, -0.5f);
  // The low byte is pushed as it is, not reduced to 0 or 1: 0x100 gives 0 and 0x1ff gives 0xff.
  call<u32>(0x247d00, 0x100);
  call<u32>(0x247d00, 0x1ff);
  call<u32>(0x247c20, 0x1ff);
  call<u32>(0x247d90, p);
  call<u32>(0x247d90, 0u);
  call<u32>(0x247c50, p);
  call<u32>(0x247dd0, obj);
  call<u32>(0x247dd0, 0u);
  call<u32>(0x247dd0, lone);  // an object whose instance word is 0
  call<u32>(0x247d10, SCRATCH);
  call<u32>(0x247d50, SCRATCH);
  const u32 ref = p - img.base;
  EXPECT_EQ(pushed(top), (std::vector<u32>{I(-5), 6, F(1.25f), F(-0.5f), 0, 0xff, 0xff, ref, 0, ref,
                                           ref, 0, 0, F(1.5f), F(-2), F(3), F(1.5f), F(-2), F(3)}));
}

TEST_F(Values, TheIfLoadedPushesNeedAnImage) {
  call<u32>(VM_RESET);
  // Read after the reset, because the reset may move the top.
  const u32 top = vm(guest::VM_TOP);
  call<u32>(0x247c20, 1);
  call<u32>(0x247c50, img.instances[0]);
  EXPECT_EQ(vm(guest::VM_TOP), top);
  call<u32>(0x247d90, img.instances[0]);
  call<u32>(0x247d00, 1);
  EXPECT_EQ(pushed(top), (std::vector<u32>{img.instances[0] - img.base, 1}));
}

TEST_F(Values, BuildersFillTheRecordAndReturnIt) {
  const u32 v = SCRATCH + 0x100;
  put_vec4(SCRATCH, {1, 2, 3, 4});
  auto fresh = [&] {
    // Five words are refilled before each build, so any word a builder leaves alone still shows
    // the pattern.
    for (u32 w = 0; w < 20; w += 4) put_u32(v + w, 0xeeeeeeee);
    return v;
  };
  EXPECT_EQ(call<u32>(0x246f10, fresh(), -3), v);
  EXPECT_EQ(cells(v, 3), (std::vector<u32>{0, I(-3), 0xeeeeeeee}));
  EXPECT_EQ(call<u32>(0x246f20, fresh(), 2.5f), v);
  EXPECT_EQ(cells(v, 3), (std::vector<u32>{1, F(2.5f), 0xeeeeeeee}));
  EXPECT_EQ(call<u32>(0x246f40, fresh(), 0x1234), v);
  EXPECT_EQ(cells(v, 2), (std::vector<u32>{2, 0xeeeeee34}));  // only the byte
  EXPECT_EQ(call<u32>(0x246f60, fresh(), SCRATCH), v);
  EXPECT_EQ(cells(v, 5), (std::vector<u32>{5, F(1), F(2), F(3), 0xeeeeeeee}));
  for (u32 entry : {0x246f90u, 0x246fb0u}) {
    EXPECT_EQ(call<u32>(entry, fresh(), img.instances[0]), v);
    // The record keeps the instance's full address, whereas a pushed cell holds its offset from
    // the base.
    EXPECT_EQ(cells(v, 3), (std::vector<u32>{8, img.instances[0], 0xeeeeeeee}));
  }
}

}  // namespace values_test
}  // namespace script_test
