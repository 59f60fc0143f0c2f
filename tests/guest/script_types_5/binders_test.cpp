// The binding builders on a loaded script image, through ScriptType13's builder and its copies of
// the member setter and invoker: bindings made and filed in table order, nothing without an image
// or from a heap that cannot give a record, and the member call each binding makes (plain,
// adjusted, through the object's own table) on the script system's call path.
#include <string>
#include <vector>

#include "guest/script_types_5/st13.h"
#include "tests/guest/script_types_5/types5_fixture.h"
#include "tests/support/script_asm.h"

namespace types5_test {
namespace binders_test {

constexpr u32 BIND = 0x2c5cc0, SET_MEMBER = 0x2c64e0, INVOKE = 0x2c6500;
// The class builders the game's start-up runs, in its order.
constexpr u32 CLASS_BINDERS[] = {
    0x23d580, 0x179680, 0x2c7310, 0x2c6940, 0x2c7d20, 0x185bf0, 0x2b4f80, 0x2a3180,
    0x2bd400, 0x2e4940, 0x2e1970, 0x2c50e0, 0x2d5f00, 0x2c5cc0, 0x15d690, 0x1937c0,
    0x196cb0, 0x18fb80, 0x18e7a0, 0x166830, 0x159910, 0x163650, 0x15a880, 0x2ba270,
    0x12f4c0, 0x139c70, 0x2a2930, 0x2cb560, 0x29cd10, 0x2ac9b0, 0x1577d0, 0x164160,
    0x1573a0, 0x2da5f0, 0x15de20, 0x15d940, 0x167b50, 0x164a90, 0x165710, 0x2b8d20,
    0x2b93c0, 0x2cf8c0, 0x2bd0f0, 0x2cf730, 0x2cff30, 0x2d95b0, 0x2d1f20, 0x2df9a0,
    0x2bed70, 0x2e0e50, 0x2e1610, 0x2ba7c0, 0x2d1a20, 0x2c0c80, 0x2c43a0};
constexpr u32 IMAGE = 0x900000, OBJ = 0x600000, OBJ2 = 0x604000, TABLE_A = 0x610000,
              TABLE_B = 0x611000, BINDING = 0x620000;
constexpr u32 FN_A = 0x7c0000, FN_B = 0x7c0100, FN_C = 0x7c0200;
constexpr u32 T5B_HEAP_RESERVE = 16;  // the engine heap never hands out its last 16 bytes
constexpr u32 UNBOUND = 0xffffffff;

class BindersTest : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    for (u32 i = 0; i < ST13_METHOD_COUNT; ++i) {
      put_string(ST13_METHOD_NAMES[i], "Method" + std::to_string(i));
      put_words(ST13_MEMBERS + 16 * i, {i, 0xffffffff, FN_A + 4 * i});
    }
    put_string(ST13_CLASS_NAME, "ScriptType13");
    put_u32(ST13_INVOKERS + 8, INVOKE);
    for (u32 fn : {FN_A, FN_B, FN_C})
      on_call(fn, [this, fn](GuestContext& c) { seen.push_back({fn, reg_u32(c, R_A0)}); });
  }
  // An image with one class of the given native name, importing every method of the class.
  void image(const std::string& native_name) {
    test::script_plant_handlers();
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Thing";
    cls.native_name = native_name;
    cls.states.push_back({});
    for (u32 i = 0; i < ST13_METHOD_COUNT; ++i) cls.methods.push_back("Method" + std::to_string(i));
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    desc.instances.push_back(self);
    img = test::write_script_image(IMAGE, desc);
    ASSERT_NE(script_load_image(ctx, IMAGE), 0u);
  }
  u32 filed(u32 i) { return get_u32(img.method_cells[0][i]); }
  u32 bottom() { return get_u32(T5_HEAP_BOTTOM_AT); }

  struct Seen {
    u32 fn, self;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  test::ScriptImage img;
};

TEST_F(BindersTest, EveryMethodGetsItsBindingInTableOrder) {
  image("ScriptType13");
  const u32 start = bottom();
  call<void>(BIND);
  EXPECT_EQ(bottom(), start + 16 * ST13_METHOD_COUNT);
  for (u32 i = 0; i < ST13_METHOD_COUNT; ++i) {
    SCOPED_TRACE(i);
    const u32 b = start + 16 * i;
    EXPECT_EQ(get_u32(b), ST13_INVOKERS);  // never the base binding table
    EXPECT_EQ(get_u32(b + 4), i);
    EXPECT_EQ(get_u32(b + 8), 0xffffffffu);
    EXPECT_EQ(get_u32(b + 12), FN_A + 4 * i);
    EXPECT_EQ(filed(i), b);
  }
}

// Every class's builder the game runs at start-up that is translated so far, in its order.
TEST_F(BindersTest, WithoutAnImageNoBuilderTakesOrFilesAnything) {
  ASSERT_EQ(get_u32(SCRIPT_IMAGE), 0u);
  const u32 start = bottom(), free = get_u32(T5_HEAP_FREE_AT);
  u32 ran = 0;
  for (u32 binder : CLASS_BINDERS) {
    if (!guest_function_exists(binder)) continue;
    call<void>(binder);
    ++ran;
  }
  EXPECT_GE(ran, 2u);  // ScriptType13's and ScriptType54's at least
  EXPECT_EQ(bottom(), start);
  EXPECT_EQ(get_u32(T5_HEAP_FREE_AT), free);
}

// The image is searched by name: a class it does not hold binds nothing, but the records are
// made all the same.
TEST_F(BindersTest, AClassTheImageDoesNotHoldStillTakesItsRecords) {
  image("SomeOtherClass");
  const u32 start = bottom();
  call<void>(BIND);
  EXPECT_EQ(bottom(), start + 16 * ST13_METHOD_COUNT);
  for (u32 i = 0; i < ST13_METHOD_COUNT; ++i) EXPECT_EQ(filed(i), UNBOUND) << i;
}

// A method already bound keeps its first binding; the builder goes on with the next.
TEST_F(BindersTest, ASecondRunLeavesTheFirstBindings) {
  image("ScriptType13");
  const u32 start = bottom();
  call<void>(BIND);
  call<void>(BIND);
  EXPECT_EQ(bottom(), start + 2 * 16 * ST13_METHOD_COUNT);
  for (u32 i = 0; i < ST13_METHOD_COUNT; ++i) EXPECT_EQ(filed(i), start + 16 * i) << i;
}

// A heap that cannot give a record leaves that method unbound: nothing is built or filed at
// guest address 0.
TEST_F(BindersTest, AShortHeapBindsWhatItHasRoomFor) {
  image("ScriptType13");
  put_words(0, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
  const u32 start = bottom();
  put_u32(T5_HEAP_FREE_AT, 2 * 16 + T5B_HEAP_RESERVE);
  call<void>(BIND);
  EXPECT_EQ(bottom(), start + 32);
  EXPECT_EQ(filed(0), start);
  EXPECT_EQ(filed(1), start + 16);
  for (u32 i = 2; i < ST13_METHOD_COUNT; ++i) EXPECT_EQ(filed(i), UNBOUND) << i;
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(get_u32(4 * w), 0x11111111u * (w + 1)) << w;
}

// The member call through the class's invoker, from the script system's binding call: a plain
// member gets the object (or the object advanced by the adjustment); a virtual one is the entry
// of the table read from the (advanced) object, so each object reaches its own class's.
TEST_F(BindersTest, TheInvokerCallsTheMemberOnTheNativeObject) {
  image("ScriptType13");
  put_u32(img.instances[0] + SINST_NATIVE, OBJ);
  put_u32(OBJ + GOBJ_VTABLE, TABLE_A);
  put_u32(OBJ2 + GOBJ_VTABLE, TABLE_B);
  put_u32(TABLE_A + 12, FN_B);
  put_u32(TABLE_B + 12, FN_C);
  put_u32(OBJ + 16 + 4, TABLE_B);  // a table pointer inside the adjusted part
  struct Case {
    const char* name;
    u32 native;
    std::vector<u32> member;
    Seen want;
  } cases[] = {
      {"plain member", OBJ, {0, 0xffffffff, FN_A}, {FN_A, OBJ}},
      {"adjusted plain member", OBJ, {8, 0xffffffff, FN_A}, {FN_A, OBJ + 8}},
      {"virtual member of the first class", OBJ, {0, 12, GOBJ_VTABLE}, {FN_B, OBJ}},
      {"the same member on the second class", OBJ2, {0, 12, GOBJ_VTABLE}, {FN_C, OBJ2}},
      {"virtual member of an adjusted part", OBJ, {16, 12, 4}, {FN_C, OBJ + 16}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seen.clear();
    put_u32(BINDING, ST13_INVOKERS);
    put_words(BINDING + 4, {k.member[0], k.member[1], k.member[2]});
    put_u32(img.instances[0] + SINST_NATIVE, k.native);
    script_bound_pair(img.instances[0], k.native);  // as the bind pairs them
    EXPECT_EQ(script_call_binding_this(ctx, BINDING, img.instances[0], 0), 0);
    EXPECT_EQ(seen, (std::vector<Seen>{k.want}));
  }
}

// What the member pushes is what the script gets back; the binding stays in v0 when the member
// leaves v0 alone.
TEST_F(BindersTest, TheScriptGetsThePushedCellsAndTheInvokerKeepsTheBinding) {
  image("ScriptType13");
  put_u32(img.instances[0] + SINST_NATIVE, OBJ);
  script_bound_pair(img.instances[0], OBJ);  // the bind's pairing
  on_call(FN_A, [](GuestContext& c) {
    script_push_int(c, 5);
    script_push_int(c, 6);
  });
  put_u32(BINDING, ST13_INVOKERS);
  put_words(BINDING + 4, {0, 0xffffffff, FN_A});
  const u32 top = get_u32(VM_TOP);
  EXPECT_EQ(script_call_binding_this(ctx, BINDING, img.instances[0], 0), 2);
  EXPECT_EQ(get_u32(top), 5u);
  EXPECT_EQ(get_u32(top + 4), 6u);
  on_call(FN_B, [](GuestContext&) {});
  put_words(BINDING + 4, {0, 0xffffffff, FN_B});
  EXPECT_EQ(call<u32>(INVOKE, BINDING, OBJ), BINDING);
}

// The setter reads all three words before it stores one, so a source that overlaps the
// binding's own words is copied as it was.
TEST_F(BindersTest, TheMemberSetterCopiesAnOverlappingSourceWhole) {
  put_words(BINDING, {0xa0, 0xa1, 0xa2, 0xa3});
  call<void>(SET_MEMBER, BINDING, BINDING);
  EXPECT_EQ(get_u32(BINDING + 4), 0xa0u);
  EXPECT_EQ(get_u32(BINDING + 8), 0xa1u);
  EXPECT_EQ(get_u32(BINDING + 12), 0xa2u);
}

}  // namespace binders_test
}  // namespace types5_test
