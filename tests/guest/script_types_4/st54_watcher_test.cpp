// ScriptType54, the value watcher: its look at the watched value when enabled, the report of a
// change to its script (arguments in the order change, new value, second value), the pooled
// part it holds while enabled, and the watched object a native sets.
#include <climits>

#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st54.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st54_watcher_test {

constexpr u32 OBJ = 0x600000, WATCHED = 0x640000, OTHER = 0x650000;
constexpr u32 POOL_USED = 52, ELEMENT_SLOTS = 28, SLOT_BYTES = 12, PHASE_HEADS = 20;
constexpr u32 VALUE = 560, SECOND = 564;
// Script globals of the recorder: its call count, then its three arguments.
constexpr u32 G_COUNT = 0, G_ARGS = 4;

class St54Test : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    callback_pool(2);
    plant_table(ST54_VTABLE);
    put_words(ST54_CALLBACK, {0, 0xffffffff, 0x2c4250});  // the watcher's per-frame update
    st54_ctor(ctx, OBJ);
  }
  void watched(u32 object, s32 value, s32 second) {
    put_u32(object + VALUE, u32(value));
    put_u32(object + SECOND, u32(second));
  }
  // The object's script: "Changed" keeps its three arguments and counts its calls.
  void script() {
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    test::ScriptCode f;
    for (s32 i = 0; i < 3; ++i)
      f.op(Op::LOAD, -4 * (3 - i), test::FRAME).op(Op::STORE, s32(G_ARGS) + 4 * i, test::GLOBAL);
    f.op(Op::LOAD, s32(G_COUNT), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(G_COUNT), test::GLOBAL);
    f.ret(4, 0);
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Watcher";
    cls.native_name = "NWatcher";
    cls.states.push_back({{"Changed", f}});
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    put_string(ST54_FN_CHANGED, "Changed");
    img = test::write_script_image(T4_IMAGE, desc);
    ASSERT_NE(script_load_image(ctx, T4_IMAGE), 0u);
    put_u32(OBJ + SCRIPTABLE_INSTANCE, img.instances[0]);
    put_u32(img.instances[0] + SINST_NATIVE, OBJ);
  }
  u32 reports() { return get_u32(img.base + G_COUNT); }
  s32 arg(u32 i) { return s32(get_u32(img.base + G_ARGS + 4 * i)); }
  u32 used() { return get_u32(UPDSUB_POOL + POOL_USED); }
  void poll() { call<void>(0x2c4250, OBJ, 0.5f); }
};

TEST_F(St54Test, ConstructorClearsItsFieldsAndKeepsTheScriptableClass) {
  for (u32 w = 0; w < ST54_BYTES; w += 4) put_u32(OTHER + w, 0xabababab);
  EXPECT_EQ(call<u32>(0x2c4050, OTHER), OTHER);
  EXPECT_EQ(get_u32(OTHER + GOBJ_VTABLE), ST54_VTABLE);
  EXPECT_EQ(get_u32(OTHER + GOBJ_DESCRIPTOR), CLASS_SCRIPTABLE);
  EXPECT_EQ(get_u8(OTHER + SCRIPTABLE_ENABLED), 0u);
  for (u32 f : {ST54_ELEMENT, ST54_WATCHED, ST54_LAST}) EXPECT_EQ(get_u32(OTHER + f), 0u) << f;
}

TEST_F(St54Test, EachChangeIsReportedOnceWithChangeNewValueAndSecondValue) {
  struct Case {
    const char* name;
    s32 before, after, second, change;
  } cases[] = {
      {"falls from 10 to 7", 10, 7, 99, 3},
      {"rises from 7 to 10", 7, 10, -5, -3},
      {"the change wraps around", INT_MIN, 1, 0, INT_MAX},
      {"to a negative value", 0, -2, 12, 2},
  };
  script();
  u32 count = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    watched(WATCHED, k.before, k.second);
    put_u32(OBJ + ST54_WATCHED, WATCHED);
    call<void>(0x2c40a0, OBJ);  // enable: the look at the value
    EXPECT_EQ(s32(get_u32(OBJ + ST54_LAST)), k.before);
    poll();  // nothing changed yet
    EXPECT_EQ(reports(), count);
    watched(WATCHED, k.after, k.second);
    poll();
    ASSERT_EQ(reports(), ++count);
    EXPECT_EQ(arg(0), k.change);
    EXPECT_EQ(arg(1), k.after);
    EXPECT_EQ(arg(2), k.second);
    EXPECT_EQ(s32(get_u32(OBJ + ST54_LAST)), k.after);
    poll();  // the new value is the kept one now
    EXPECT_EQ(reports(), count);
    call<void>(0x2c4130, OBJ);
  }
}

// The pool runs the update through the element's phase-2 member pointer each frame.
TEST_F(St54Test, TheEnabledWatcherReportsFromThePoolsPhaseTwo) {
  script();
  watched(WATCHED, 10, 4);
  put_u32(OBJ + ST54_WATCHED, WATCHED);
  call<void>(0x2c40a0, OBJ);
  pool188_frame(ctx, UPDSUB_POOL, 0.1f);
  EXPECT_EQ(reports(), 0u);
  watched(WATCHED, 7, 4);
  pool188_frame(ctx, UPDSUB_POOL, 0.1f);
  ASSERT_EQ(reports(), 1u);
  EXPECT_EQ(arg(0), 3);
  call<void>(0x2c4130, OBJ);
  watched(WATCHED, 1, 4);
  pool188_frame(ctx, UPDSUB_POOL, 0.1f);
  EXPECT_EQ(reports(), 1u);  // disabled: off the phase list
}

TEST_F(St54Test, WithoutAWatchedObjectNothingIsReadOrReported) {
  script();
  put_u32(OBJ + ST54_LAST, 55);
  call<void>(0x2c40a0, OBJ);
  EXPECT_EQ(get_u32(OBJ + ST54_LAST), 55u);  // no look taken
  poll();
  EXPECT_EQ(reports(), 0u);
  EXPECT_EQ(get_u32(OBJ + ST54_LAST), 55u);
}

TEST_F(St54Test, EnableTakesOneElementWithTheUpdateInPhaseTwo) {
  put_words(ST54_CALLBACK, {4, 0xffffffff, 0x2c4250});
  call<void>(0x2c40a0, OBJ);
  const u32 e = get_u32(OBJ + ST54_ELEMENT);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(e + CLINK_OWNER), OBJ);
  for (u32 phase = 0; phase < 7; ++phase) {
    const bool mine = phase == ST54_CALLBACK_PHASE;
    const u32 slot = e + ELEMENT_SLOTS + SLOT_BYTES * phase;
    EXPECT_EQ(get_u32(slot), mine ? 4u : 0u) << phase;
    EXPECT_EQ(get_u32(slot + 4), mine ? 0xffffffffu : 0u) << phase;
    EXPECT_EQ(get_u32(slot + 8), mine ? 0x2c4250u : 0u) << phase;
    EXPECT_EQ(get_u32(UPDSUB_POOL + PHASE_HEADS + 4 * phase) != 0, mine) << phase;
  }
  call<void>(0x2c40a0, OBJ);  // already enabled: no second element
  EXPECT_EQ(used(), 1u);
  EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), e);
}

TEST_F(St54Test, DisableAndTeardownGiveTheElementBackOnce) {
  call<void>(0x2c4130, OBJ);  // never enabled: nothing happens
  EXPECT_TRUE(ops_at(GOBJ_SLOT_NOTIFY).empty());
  call<void>(0x2c40a0, OBJ);
  call<void>(0x2c4130, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), 0u);
  EXPECT_EQ(used(), 0u);
  call<void>(0x2c4130, OBJ);
  EXPECT_EQ(used(), 0u);

  call<void>(0x2c40a0, OBJ);
  EXPECT_EQ(used(), 1u);
  call<void>(0x2c41a0, OBJ);  // teardown, whatever the enable state
  EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), 0u);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(get_u32(OBJ + GOBJ_COMPONENTS), 0u);
  call<void>(0x2c4130, OBJ);  // still enabled, but no element left to give back
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
  EXPECT_EQ(used(), 0u);
  call<void>(0x2c41a0, OBJ);
  EXPECT_EQ(used(), 0u);
}

TEST_F(St54Test, AnExhaustedPoolStillEnablesAndTakesTheLook) {
  const u32 first = 0x660000;
  st54_ctor(ctx, first);
  callback_pool(1);
  st54_enable(ctx, first);
  watched(WATCHED, 8, 0);
  put_u32(OBJ + ST54_WATCHED, WATCHED);
  call<void>(0x2c40a0, OBJ);
  EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), 0u);
  EXPECT_EQ(get_u32(OBJ + ST54_LAST), 8u);
  EXPECT_EQ(get_u32(ELEMENT_SLOTS + SLOT_BYTES * 2 + 8), 0u);  // nothing written at address 0
  call<void>(0x2c4130, OBJ);
  EXPECT_EQ(used(), 1u);  // the first watcher keeps its element
}

// The native takes the next argument's native object; a detached instance or none gives 0.
// The new watched object gets no look of its own.
TEST_F(St54Test, TheNativeSetsTheWatchedObjectWithoutALook) {
  constexpr u32 BASE = 0x6a0000, LIVE = 0x100, DETACHED = 0x200;
  // Instances 3 and 7 of an image whose script memory starts at BASE.
  const test::ScriptImage image = test::write_instances_image(BASE, 8, 7);
  ASSERT_EQ(script_load_image(ctx, image.image), 1u);
  put_u32(BASE + LIVE + SINST_NATIVE, OTHER);
  put_u32(BASE + DETACHED + SINST_NATIVE, OTHER);
  put_u8(BASE + DETACHED + SINST_FLAGS, SINST_DETACHED);
  struct Case {
    const char* name;
    u32 cell, stored;
  } cases[] = {{"a live instance", LIVE, OTHER}, {"no instance", 0, 0}, {"a detached instance", DETACHED, 0}};
  watched(OTHER, 4, 2);
  put_u32(OBJ + ST54_LAST, 77);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_u32(OBJ + ST54_WATCHED, 0x12345678);
    native_args({k.cell});
    call<void>(0x2c41f0, OBJ);
    EXPECT_EQ(get_u32(OBJ + ST54_WATCHED), k.stored);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
    EXPECT_EQ(get_u32(OBJ + ST54_LAST), 77u);  // no look at the new object's value
  }
}

TEST_F(St54Test, AChangeOfWatchedObjectComparesWithTheKeptValue) {
  script();
  watched(WATCHED, 10, 1);
  watched(OTHER, 4, 2);
  put_u32(OBJ + ST54_WATCHED, WATCHED);
  call<void>(0x2c40a0, OBJ);
  put_u32(OBJ + ST54_WATCHED, OTHER);
  poll();
  ASSERT_EQ(reports(), 1u);
  EXPECT_EQ(arg(0), 6);
  EXPECT_EQ(arg(1), 4);
  EXPECT_EQ(arg(2), 2);
  EXPECT_EQ(get_u32(OBJ + ST54_LAST), 4u);
}

// Four bindings of the class's invoker table, each with its member constant as the game holds it.
TEST_F(St54Test, TheBuilderMakesOneBindingPerNativeInOrder) {
  for (u32 i = 0; i < ST54_METHOD_COUNT; ++i)
    put_words(ST54_MEMBERS + 16 * i, {4 * i, i == 1 ? 60u : 0xffffffffu, 0x2c41f0 + i});
  const u32 start = get_u32(T4_HEAP_BOTTOM_AT), free = get_u32(T4_HEAP_FREE_AT);
  call<void>(0x2c43a0);  // no image: nothing
  EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT), start);
  EXPECT_EQ(get_u32(T4_HEAP_FREE_AT), free);
  put_u32(SCRIPT_IMAGE, T4_IMAGE);
  call<void>(0x2c43a0);
  ASSERT_EQ(get_u32(T4_HEAP_BOTTOM_AT), start + 16 * ST54_METHOD_COUNT);
  for (u32 i = 0; i < ST54_METHOD_COUNT; ++i) {
    const u32 b = start + 16 * i;
    EXPECT_EQ(get_u32(b), ST54_INVOKERS) << i;
    for (u32 w = 0; w < 12; w += 4) EXPECT_EQ(get_u32(b + 4 + w), get_u32(ST54_MEMBERS + 16 * i + w)) << i;
  }
}

}  // namespace st54_watcher_test
}  // namespace types4_test
