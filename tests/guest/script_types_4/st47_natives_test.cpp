// ScriptType47's natives and binder: targets, tracked object and bar source from script
// instances, the image loading, show and hide through the class table, and the bindings.
#include "tests/guest/script_types_4/st47_fixture.h"

namespace st47_test {
namespace st47_natives_test {

// Script instances are bound to plain guest addresses, and the natives must turn those references
// into object pointers stored in the overlay. Each test queues its arguments with native_args,
// calls a native by address and reads the overlay's fields back. Show and hide are also followed
// through the class table, once with the class's own operations and once with recorded ones. The
// last two tests run the binder and then call a native through a binding it built.
constexpr u32 O = S47_OBJ;
constexpr u32 A = 0x660000, B = 0x661000, C = 0x662000, D = 0x663000;
constexpr u32 SET_TARGETS = 0x2be4f0, SET_TRACKED = 0x2be540, LOAD = 0x2be570, SHOW = 0x2be580,
              HIDE = 0x2be590, SET_SOURCE = 0x2be5a0, BIND = 0x2bed70, INVOKE = 0x2bf150;

class St47NativesTest : public St47Test {
 protected:
  // The base setup must come first, since it fills the class table through which the constructor
  // reaches the layout.
  void SetUp() override {
    St47Test::SetUp();
    construct();
  }
};

TEST_F(St47NativesTest, TargetsTakeTheSixObjectsInScriptOrder) {
  // A nonzero value in each slot shows that the null and detached arguments really store zero.
  for (u32 i = 0; i < ST47_SLOTS; ++i) put_u32(O + ST47_TARGETS + 4 * i, 0x99);
  // This stage belongs to slot 2, whose target becomes null below; the native must still leave it
  // alone.
  put_u32(O + ST47_STAGES + 8, 3);
  const u32 a = instance(0, A), b = instance(1, B, true), c = instance(2, C), d = instance(3, D);
  // Object A is passed first and last, and both slots keep it: duplicates are not merged.
  native_args({a, 0, b, c, d, a});
  call<void>(SET_TARGETS, O);
  const u32 want[6] = {A, 0, 0, C, D, A};  // a detached instance empties its slot
  for (u32 i = 0; i < ST47_SLOTS; ++i) EXPECT_EQ(get_u32(O + ST47_TARGETS + 4 * i), want[i]) << i;
  EXPECT_EQ(get_u32(O + ST47_STAGES + 8), 3u);
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
}

TEST_F(St47NativesTest, TrackedObjectAndBarSourceTakeOneObjectEach) {
  struct Case {
    u32 entry, field;
  } cases[] = {{SET_TRACKED, ST47_TRACKED}, {SET_SOURCE, ST47_BAR_SOURCE}};
  for (const Case& k : cases) {
    native_args({instance(0, A)});
    call<void>(k.entry, O);
    EXPECT_EQ(get_u32(O + k.field), A) << k.entry;
    native_args({instance(1, B, true)});
    call<void>(k.entry, O);
    EXPECT_EQ(get_u32(O + k.field), 0u) << k.entry;
    // The detached case has just left zero here, so a nonzero value is needed to show that a null
    // reference clears the field too.
    put_u32(O + k.field, 5);
    native_args({0});
    call<void>(k.entry, O);
    EXPECT_EQ(get_u32(O + k.field), 0u) << k.entry;
  }
  EXPECT_EQ(get_u32(O + ST47_TARGETS), 0u);
}

TEST_F(St47NativesTest, LoadRunsTheImageLoader) {
  all_images();
  call<void>(LOAD, O);
  EXPECT_EQ(get_u8(O + ST47_LOADED), 1u);
  EXPECT_EQ(get_u32(O + ST47_MAP + SIMG_IMAGE), s47_image(ST47_ID_MAP));
  // Fourteen nodes are the map, the centre marker, six target markers and six warnings; the bar
  // joins the list at the enable.
  EXPECT_EQ(tick_list().size(), 14u);
}

TEST_F(St47NativesTest, ShowAndHideGoThroughTheClassTable) {
  call<void>(HIDE, O);  // never enabled: only the shown byte
  EXPECT_EQ(get_u8(O + ST47_SHOWN), 0u);
  EXPECT_EQ(get_u8(O + ST47_ENABLED), 0u);
  call<void>(SHOW, O);
  EXPECT_EQ(get_u8(O + ST47_SHOWN), 1u);
  EXPECT_EQ(get_u8(O + ST47_ENABLED), 1u);
  EXPECT_NE(get_u32(O + ST47_ELEMENT), 0u);
  EXPECT_TRUE(listed(O + ST47_BAR));
  call<void>(HIDE, O);
  EXPECT_EQ(get_u8(O + ST47_SHOWN), 0u);
  EXPECT_EQ(get_u32(O + ST47_ELEMENT), 0u);
  EXPECT_FALSE(listed(O + ST47_BAR));
  // a table whose slots name other operations: show and hide follow the table
  put_u32(ST47_VTABLE + ST4_SLOT_ENABLE, T4_OPS + 200);
  put_u32(ST47_VTABLE + ST4_SLOT_DISABLE, T4_OPS + 204);
  ops.clear();
  call<void>(SHOW, O);
  call<void>(HIDE, O);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].slot, 200u);
  EXPECT_EQ(ops[1].slot, 204u);
  EXPECT_EQ(ops[1].object, O);
}

TEST_F(St47NativesTest, BinderBindsSixMethodsWhileAnImageIsLoaded) {
  // The returned address is where these bindings begin. They take 16 bytes each, so six of them
  // plus the one that still fits below end at heap + 112.
  const u32 heap = expect_binder(BIND, ST47_INVOKERS, ST47_MEMBERS, ST47_METHOD_COUNT);
  // room for one more binding: the rest are skipped, none built at address 0
  put_u32(T4_HEAP_FREE_AT, 16 + 16);
  call<void>(BIND);
  EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT), heap + 16 * (ST47_METHOD_COUNT + 1));
  for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(w), 0u);
}

TEST_F(St47NativesTest, ABindingReachesItsNativeThroughTheClassInvoker) {
  // The second method's constant is pointed at SET_TRACKED, which is why the binding to call is
  // the second one, at heap + 16.
  put_words(ST47_MEMBERS + 16, {0, 0xffffffff, SET_TRACKED});
  put_u32(SCRIPT_IMAGE, 0x700000);
  // The heap bottom has to be read before the binder runs, because each new binding moves it up.
  const u32 heap = get_u32(T4_HEAP_BOTTOM_AT);
  call<void>(BIND);
  const u32 binding = heap + 16;
  native_args({instance(0, C)});
  call<void>(INVOKE, binding, O);
  EXPECT_EQ(get_u32(O + ST47_TRACKED), C);
}

}  // namespace st47_natives_test
}  // namespace st47_test
