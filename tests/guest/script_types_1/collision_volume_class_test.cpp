/*
 * Drives a scripted collision volume from construction to teardown against a pool that holds a
 * single collision body. Arguments are loaded with native_args before each setter call; the
 * setters change the object, and the next enable turns the stored kind and size into fields of a
 * body taken from the pool. Disable and teardown give that body back, so the order of enables and
 * disables decides which object can own it.
 */
#include "guest/world/world.h"
#include "tests/guest/script_types_1/types_fixture.h"

namespace types1_test {
namespace collision_volume_class_test {

using script_test::F;
constexpr u32 OBJECT = 0x7a0000;

class CollisionVolumeClass : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    // With one body, two objects are enough to empty the pool, and a loop that enables repeatedly
    // works only if each disable really returned the body.
    body_pool_of_one();
    // Both templates must be in place before the constructor, which copies the default one. Their
    // distinct words show which was copied last: third word 3 after construction, first word 7
    // after the frame callback is registered.
    put_words(DEFAULT_MEMBER, {1, 2, 3});
    put_words(ST24_CALLBACK_MEMBER, {7, 8, 9});
    st24_ctor(ctx, OBJECT);
    put_u32(OBJECT + GOBJ_PROPERTY, 0x31);
  }
  u32 body() { return get_u32(OBJECT + ST24_BODY); }
  void shape(s32 kind, f32 width, f32 height) {
    native_args({u32(kind)});
    st24_set_shape_kind(ctx, OBJECT);
    native_args({F(width), F(height), 1});
    st24_set_size(ctx, OBJECT);
  }
};

TEST_F(CollisionVolumeClass, ConstructedDisabledWithDefaults) {
  EXPECT_EQ(get_u32(OBJECT + GOBJ_VTABLE), ST24_VTABLE);
  EXPECT_EQ(get_u32(OBJECT + GOBJ_DESCRIPTOR), ST24_CLASS);
  EXPECT_EQ(get_u32(OBJECT + ST24_FLAGS), 0x40u);
  EXPECT_EQ(get_u32(OBJECT + ST24_NODE_KEY), 4u);
  EXPECT_EQ(get_u32(OBJECT + ST24_CALLBACK + 8), 3u);
  st24_disable(ctx, OBJECT);  // never enabled: nothing
  EXPECT_EQ(body(), 0u);
}

TEST_F(CollisionVolumeClass, EnableShapesByKindAndDisableGivesTheBodyBack) {
  struct Row {
    s32 kind;
    f32 width, height;
    u32 shape;
  } rows[] = {{1, 4.0f, 3.0f, 1}, {0, 4.0f, 3.0f, 4}, {2, 6.0f, 2.0f, 4}};
  for (const Row& r : rows) {
    shape(r.kind, r.width, r.height);
    st24_enable(ctx, OBJECT);
    // Kept in a local because body() reads 0 after the disable, while the released body's owner
    // word still has to be checked.
    const u32 b = body();
    ASSERT_NE(b, 0u) << r.kind;
    EXPECT_EQ(get_u32(b + CB_KIND), r.shape) << r.kind;
    EXPECT_EQ(get_u32(b + CB_MASK), 0x40u);
    EXPECT_EQ(get_u8(b + CB_STATIC), 1u);
    EXPECT_EQ(get_u32(b + CB_ITEM), 0x31u);
    EXPECT_EQ(get_u32(b + CB_OWNER), OBJECT);
    // Width 4 and height 3 give a cylinder of radius 2 and height 6 with no offset, but a flat
    // shape of half extents 2 and 1.5, raised by 1.5.
    if (r.shape == 1) {
      EXPECT_EQ(get_f32(b + CB_CYL_RADIUS), r.width / 2);
      EXPECT_EQ(get_f32(b + CB_CYL_HEIGHT), 2 * r.height);
      EXPECT_EQ(get_f32(b + CB_OFFSET + 4), 0.0f);
    } else {
      EXPECT_EQ(get_f32(b + CB_FLAT_HX), r.width / 2);
      EXPECT_EQ(get_f32(b + CB_FLAT_HY), r.height / 2);
      EXPECT_EQ(get_u8(b + CB_FLAT_ONE_SIDED), 1u);
      EXPECT_EQ(get_f32(b + CB_OFFSET + 4), r.height / 2);
    }
    // a second enable changes nothing; a changed size waits for the next enable
    st24_enable(ctx, OBJECT);
    native_args({F(100.0f), F(100.0f), 0});
    st24_set_size(ctx, OBJECT);
    EXPECT_EQ(body(), b);
    EXPECT_NE(get_f32(b + CB_BOUND), 0.0f);
    st24_disable(ctx, OBJECT);
    EXPECT_EQ(body(), 0u);
    EXPECT_EQ(get_u32(b + CB_OWNER), 0u);
  }
}

TEST_F(CollisionVolumeClass, EmptyPoolEnablesWithoutABody) {
  st24_enable(ctx, OBJECT);
  constexpr u32 OTHER = 0x7a4000;
  st24_ctor(ctx, OTHER);
  st24_enable(ctx, OTHER);
  EXPECT_EQ(get_u8(OTHER + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(get_u32(OTHER + ST24_BODY), 0u);
  // Enabling an object that is already enabled does nothing, so OTHER has to be disabled before
  // its later enable can pick up the body OBJECT returns.
  st24_disable(ctx, OTHER);
  EXPECT_EQ(get_u8(OTHER + SCRIPTABLE_ENABLED), 0u);
  st24_teardown(ctx, OBJECT);  // the body goes back without a detach
  EXPECT_EQ(body(), 0u);
  st24_enable(ctx, OTHER);
  EXPECT_NE(get_u32(OTHER + ST24_BODY), 0u);
}

TEST_F(CollisionVolumeClass, FlagsFollowTheirArguments) {
  native_args({0, 0, 0, 0});
  st24_set_flags(ctx, OBJECT);
  EXPECT_EQ(get_u32(OBJECT + ST24_FLAGS), 0u);
  native_args({1, 1, 1, 1});
  st24_set_flags(ctx, OBJECT);
  EXPECT_EQ(get_u32(OBJECT + ST24_FLAGS), 0xc140u);
  // The four bits of 0xc140 are 0x8000, 0x4000, 0x100 and 0x40. Dropping the middle two arguments
  // leaves 0x8100, so those two control 0x4000 and 0x40.
  native_args({1, 0, 0, 1});
  st24_set_flags(ctx, OBJECT);
  EXPECT_EQ(get_u32(OBJECT + ST24_FLAGS), 0x8100u);
}

TEST_F(CollisionVolumeClass, FrameCallbackAndRotation) {
  constexpr u32 LIST_TABLE = 0x7e0400, ATTACH = 0x0ea100;
  put_u32(VIEWCB_LIST, LIST_TABLE);
  put_u32(LIST_TABLE + FRAMECB_SLOT_ATTACH, ATTACH);
  stub(ATTACH);
  st24_register_frame_callback(ctx, OBJECT);
  EXPECT_EQ(get_u32(OBJECT + ST24_CALLBACK), 7u);
  ASSERT_EQ(calls_to(ATTACH).size(), 1u);
  EXPECT_EQ(calls_to(ATTACH)[0].a[0], VIEWCB_LIST);
  EXPECT_EQ(calls_to(ATTACH)[0].a[1], OBJECT + ST24_NODE);
  EXPECT_EQ(calls_to(ATTACH)[0].a[2], OBJECT);

  put_u32(OBJECT + GOBJ_VTABLE, ST24_VTABLE);
  native_args({F(0), F(0), F(0)});
  // Counted beforehand so that only the matrix calls made by the rotation itself are compared.
  const size_t sets = op_count(OBJECT, SLOT_SET_MATRIX);
  st24_set_rotation(ctx, OBJECT);
  EXPECT_EQ(op_count(OBJECT, SLOT_SET_MATRIX), sets + 2);
  EXPECT_EQ(op_count(OBJECT, EOBJ_SLOT_REFRESH), 1u);
}

}  // namespace collision_volume_class_test
}  // namespace types1_test
