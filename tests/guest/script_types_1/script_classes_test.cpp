/*
 * Runs two script-facing classes through their native functions and checks the results in guest
 * memory. One owns an effect through a stored handle and creates, moves, links, stops and destroys
 * it; the other stores parameters taken from script arguments. Natives that take arguments read
 * what native_args queued just before the call, so the two calls stay paired. A last test measures
 * what binding the natives takes from the heap.
 */
#include "guest/system/system.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace script_classes_test {

using script_test::F;
constexpr u32 OWNER = 0x7a0000;

class Classes : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    handle_registry_startup(ctx);
    st30_ctor(ctx, OWNER);
    put_vec4(OWNER + GOBJ_POSITION, {9.0f, 8.0f, 7.0f, 1.0f});
    put_u32(OWNER + GOBJ_PROPERTY, 0x66);
  }
  // 0 until an effect is created. It is a handle, so it has to go through handle_get_object before
  // any effect field can be read.
  s32 owned() { return s32(get_u32(OWNER + ST30_HANDLE)); }
};

TEST_F(Classes, EffectOwnerCreatesForwardsAndEnds) {
  EXPECT_EQ(get_u32(OWNER + GOBJ_VTABLE), ST30_VTABLE);
  EXPECT_EQ(get_u32(OWNER + GOBJ_DESCRIPTOR), ST30_CLASS);
  EXPECT_EQ(owned(), 0);
  st30_stop_effect(ctx, OWNER);  // never created: matches no record
  st30_refresh_effect(ctx, OWNER);
  // Every registry record is still free, so a handle of 0 took none.
  EXPECT_EQ(get_u32(HREG_FREE + PLIST_COUNT), HREG_POOL);

  native_args({5});
  st30_create_effect(ctx, OWNER);
  const s32 first = owned();
  ASSERT_NE(first, 0);
  const u32 effect = handle_get_object(ctx, first);
  EXPECT_EQ(get_f32(effect + GOBJ_POSITION), 9.0f);
  EXPECT_EQ(ops_at(EOBJ_SLOT_SET_LINK).back().a[0], 0x66u);
  native_args({6});
  st30_create_effect_persistent(ctx, OWNER);
  // The second create overwrites the handle without ending the first effect, which from here on is
  // reachable only through the saved value.
  EXPECT_NE(owned(), first);
  EXPECT_EQ(handle_get_object(ctx, first), effect);  // left running, unowned
  EXPECT_EQ(get_u32(HREG_PERSISTENT + PLIST_COUNT), 1u);
  const u32 second = handle_get_object(ctx, owned());

  st30_refresh_effect(ctx, OWNER);
  EXPECT_EQ(op_count(second, EOBJ_SLOT_REFRESH), 2u);  // at its create and now
  // The last row is the translation; its third value, -3, is the z read back at position + 8.
  put_mat4(0x7e0100, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}});
  st30_set_matrix(ctx, OWNER, 0x7e0100);
  EXPECT_EQ(get_f32(second + GOBJ_POSITION + 8), -3.0f);
  st30_set_link_value(ctx, OWNER, 0x67);
  EXPECT_EQ(get_u32(OWNER + GOBJ_PROPERTY), 0x67u);
  EXPECT_EQ(ops_at(EOBJ_SLOT_SET_LINK).back().object, second);
  EXPECT_EQ(ops_at(EOBJ_SLOT_SET_LINK).back().a[0], 0x67u);

  keep_running(second);
  st30_stop_effect(ctx, OWNER);
  // Stopping only raises a flag; the object still exists until the destroy below, after which the
  // same handle resolves to 0.
  EXPECT_EQ(get_u8(second + EOBJ_GROUP + FI_STOP), 1u);
  const s32 h = owned();
  st30_destroy_effect(ctx, OWNER);
  EXPECT_EQ(owned(), h);  // the dead handle stays
  EXPECT_EQ(handle_get_object(ctx, h), 0u);
}

TEST_F(Classes, ParameterNativeCallsFirstThenStores) {
  static constexpr u32 OBJECT = 0x7a4000;
  put_u32(OBJECT + GOBJ_VTABLE, natives_test::OBJ_VTABLE);
  // The check sits inside the slot call because the order is visible only there: once the native
  // returns, the integer is already stored.
  on_call(natives_test::FN_OPS + PARAMCLS_SLOT_BEFORE, [this](GuestContext& c) {
    EXPECT_EQ(reg_u32(c, R_A0), OBJECT);
    EXPECT_EQ(get_u32(OBJECT + PARAMCLS_INT), 0u);  // nothing stored yet
    ops.push_back({OBJECT, PARAMCLS_SLOT_BEFORE, {}, {}});
  });
  native_args({u32(-4), F(1.5f), F(2.5f), F(-3.0f), F(4.0f), F(0.25f)});
  paramcls_set_params(ctx, OBJECT);
  EXPECT_EQ(op_count(OBJECT, PARAMCLS_SLOT_BEFORE), 1u);
  EXPECT_EQ(s32(get_u32(OBJECT + PARAMCLS_INT)), -4);
  const f32 want[] = {1.5f, 2.5f, -3.0f, 4.0f, 0.25f};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_f32(OBJECT + PARAMCLS_FLOATS + 4 * i), want[i]);
  // The native consumes its arguments, so the next one does not start with leftovers.
  EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
}

// The binders take one binding record per method while an image is loaded, none without.
TEST_F(Classes, BindersAllocateOneBindingPerMethodOnlyWithAnImage) {
  struct Row {
    void (*bind)(GuestContext&);
    u32 methods;
  } rows[] = {{st30_bind_natives, 7}, {paramcls_bind_natives, 4}};
  for (const Row& r : rows) {
    const u32 image = get_u32(SCRIPT_IMAGE);
    put_u32(SCRIPT_IMAGE, 0);
    u32 before = get_u32(script_test::HEAP_FREE_WORD);
    r.bind(ctx);
    EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), before);
    // The binder only needs a nonzero word here to take its loaded path, so an address is supplied
    // where there was none.
    put_u32(SCRIPT_IMAGE, image == 0 ? 0x600000 : image);
    before = get_u32(script_test::HEAP_FREE_WORD);
    r.bind(ctx);
    // The free word falls by 16 bytes a method: 112 for the seven of the first row, 64 for the
    // four of the second.
    EXPECT_EQ(before - get_u32(script_test::HEAP_FREE_WORD), 16 * r.methods);
  }
}

}  // namespace script_classes_test
}  // namespace types1_test
