// ScriptType38: set up from its keyed-table entry, active with a collision volume of its model's
// bounding sphere, drawn tinted by that volume, and given back whole when removed or destroyed.
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/system/system.h"
#include "guest/world/world_collision.h"
#include "runtime/host/diag.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace placed_model_test {

constexpr u32 MODEL = 0x600000, ENTRY = 0x610000, ASSET = 0x611000, RESOURCE = 0x612000;

class PlacedModel : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    pool272_construct(ctx, VOLUME_POOL);
    pool272_create(ctx, VOLUME_POOL, 2);
    put_words(VOLUME_POOL_TABLE + 8, {0x143d50, 0x143d90});  // the pool's attach and detach
    put_words(ST38_CONSTS_A, {F(1), F(2), F(3)});
    put_words(ST38_CONSTS_B, {F(4), F(5), F(6)});
    // the model's bounds: a box from (-1, 0, -1) to (1, 2, 1), radius 1.5
    put_vec4(RESOURCE + DRES_BOX_MIN, {-1, 0, -1, 0});
    put_vec4(RESOURCE + DRES_BOX_MAX, {1, 2, 1, 0});
    put_f32(RESOURCE + DRES_RADIUS, 1.5f);
    put_u32(ASSET + 20, RESOURCE);
    res_prepared_mark(RESOURCE);  // stands for a draw resource the directory prepared
    definition(ENTRY, 4, 5, {{7, 0}, {ST38_MODEL_KEY, ASSET}});
    put_string(ST38_MISSING_FORMAT, "no entry %d %d\n");
    EXPECT_EQ(call<u32>(0x2e4c70, MODEL), MODEL);
    for (u32 i = 0; i < 16; ++i) put_f32(MODEL + GOBJ_MATRIX + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    put_vec4(MODEL + GOBJ_MATRIX + 48, {10, 20, 30, 1});
  }
  u32 volume() { return get_u32(MODEL + ST38_VOLUME); }
  u32 item() { return get_u32(MODEL + ST38_ITEM); }
  u32 volumes_used() { return get_u32(VOLUME_POOL + VOLUME_POOL_COUNTERS.used); }
  test::Vec4 vec(u32 a) { return {get_f32(a), get_f32(a + 4), get_f32(a + 8), get_f32(a + 12)}; }
};

TEST_F(PlacedModel, SetUpFromItsEntryOrLoggedWhenMissing) {
  EXPECT_EQ(get_u32(MODEL + GOBJ_VTABLE), ST38_VTABLE);
  EXPECT_EQ(get_u32(MODEL + GOBJ_DESCRIPTOR), ST38_CLASS);
  EXPECT_EQ(item(), 0u);
  EXPECT_EQ(volume(), 0u);
  EXPECT_EQ(get_u8(MODEL + ST38_ACTIVE), 0u);
  st38_setup(ctx, MODEL, 7, 9);
  EXPECT_EQ(item(), 0u);
  EXPECT_EQ(get_u32(MODEL + ST38_ENTRY), 0u);
  ASSERT_FALSE(log_lines().empty());
  EXPECT_EQ(log_lines().back(), "no entry 7 9");
  st38_setup(ctx, MODEL, 4, 5);
  EXPECT_EQ(get_u32(MODEL + ST38_ENTRY), ENTRY);
  ASSERT_NE(item(), 0u);
  EXPECT_EQ(get_u32(item() + DITEM_RESOURCE), RESOURCE);
  EXPECT_EQ(get_f32(item() + DITEM_OPACITY), 1.0f);
}

// A model value whose data the run-time never prepared as a draw resource (another class's
// object made first for its key, or a refused resource's place), or an entry with no model: the
// item holds no resource, and the activation's sphere is the point at the object, its bounds
// read from no resource at all (the words planted at low addresses would give radius 9).
TEST_F(PlacedModel, WithoutAPreparedModelTheItemHoldsNoneAndTheSphereIsAPoint) {
  struct Case {
    const char* what;
    u32 value;  // the model key's value: ASSET, or 0 for none
    bool prepared;
  };
  const Case cases[] = {{"a model the run-time never prepared", ASSET, false},
                        {"no model", 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    res_bytes_reset();
    if (k.prepared) res_prepared_mark(RESOURCE);
    definition(ENTRY, 4, 5, {{7, 0}, {ST38_MODEL_KEY, k.value}});
    put_vec4(DRES_BOX_MIN, {-9, -9, -9, 0});
    put_vec4(DRES_BOX_MAX, {9, 9, 9, 0});
    put_f32(DRES_RADIUS, 9.0f);
    testing::internal::CaptureStderr();
    st38_setup(ctx, MODEL, 4, 5);
    st38_activate(ctx, MODEL);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(item(), 0u);
    EXPECT_EQ(get_u32(item() + DITEM_RESOURCE), 0u);
    ASSERT_NE(volume(), 0u);
    EXPECT_EQ(get_f32(volume() + CVOL_RADIUS), 0.0f);
    EXPECT_EQ(vec(volume() + CVOL_LOCAL_CENTRE), (test::Vec4{0, 0, 0, 0}));
    EXPECT_EQ(err.find("is no draw resource the run-time prepared") != std::string::npos,
              !k.prepared)
        << err;
    st38_deactivate(ctx, MODEL);
  }
}

// The volume is a sphere about the model's centre placed by the world matrix, with the game's
// six constants; a second activation takes none; after a deactivation a fresh one is set again.
TEST_F(PlacedModel, ActivationTakesOneVolumeOfTheModelsSphere) {
  st38_setup(ctx, MODEL, 4, 5);
  st38_activate(ctx, MODEL);
  const u32 v = volume();
  ASSERT_NE(v, 0u);
  EXPECT_EQ(get_u8(MODEL + ST38_ACTIVE), 1u);
  EXPECT_EQ(get_u32(v + CV_KIND), u32(VOLUME_SPHERE));
  EXPECT_EQ(vec(v + CVOL_LOCAL_CENTRE), (test::Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_f32(v + CVOL_RADIUS), 1.5f);
  EXPECT_EQ(get_f32(v + CVOL_SPHERE + 4), 21.0f);
  EXPECT_EQ(get_f32(v + CV_BOX_MIN), 8.5f);
  EXPECT_EQ(get_f32(v + ST38_VOL_CONST_A + 8), 3.0f);
  EXPECT_EQ(get_f32(v + ST38_VOL_CONST_B), 4.0f);
  EXPECT_EQ(get_u32(v + CB_OWNER), MODEL);
  st38_activate(ctx, MODEL);
  EXPECT_EQ(volumes_used(), 1u);
  st38_deactivate(ctx, MODEL);
  st38_deactivate(ctx, MODEL);
  EXPECT_EQ(volume(), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  EXPECT_EQ(get_u32(v + CB_OWNER), 0u);
  put_f32(v + ST38_VOL_CONST_B, 0.0f);
  st38_activate(ctx, MODEL);
  ASSERT_NE(volume(), 0u);
  EXPECT_EQ(get_f32(volume() + ST38_VOL_CONST_B), 4.0f);
}

TEST_F(PlacedModel, WithoutADrawItemTheSphereIsAPointAtTheOrigin) {
  st38_activate(ctx, MODEL);
  const u32 v = volume();
  ASSERT_NE(v, 0u);
  EXPECT_EQ(vec(v + CVOL_LOCAL_CENTRE), (test::Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(v + CVOL_RADIUS), 0.0f);
  EXPECT_EQ(get_f32(v + CVOL_SPHERE), 10.0f);
  // no item: drawing does nothing
  call<void>(0x2e4fc0, MODEL, 1u, 0u);
  EXPECT_EQ(get_u32(MODEL + ST38_ITEM), 0u);
}

// The volume's colour, factors and two bytes become the item's tint, opacity and options; the
// item is drawn at the world matrix with the draw word as its light set.
TEST_F(PlacedModel, DrawingTakesItsTintFromTheVolume) {
  st38_setup(ctx, MODEL, 4, 5);
  call<void>(0x2e4fc0, MODEL, 1u, 0u);  // inactive: no volume, nothing drawn
  EXPECT_EQ(get_f32(item() + DITEM_MATRIX + 48), 0.0f);
  st38_activate(ctx, MODEL);
  const u32 v = volume();
  put_vec4(v + ST38_VOL_COLOUR, {0.2f, 0.4f, 0.6f, 0.0f});
  put_f32(v + CV_SIZE_A, 2.0f);
  put_f32(v + CV_SIZE_B, 0.25f);
  put_u8(v + ST38_VOL_BYTE68, 1);
  put_u8(v + ST38_VOL_BYTE69, 0);
  put_u32(MODEL + ST38_DRAW_WORD, 0x1234);
  call<void>(0x2e4fc0, MODEL, 1u, 0u);
  const u32 i = item();
  EXPECT_EQ(vec(i + DITEM_TINT), (test::Vec4{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(get_f32(i + DITEM_OPACITY), 0.5f);
  EXPECT_EQ(get_u8(i + DITEM_OPTION_A), 1u);
  EXPECT_EQ(get_u8(i + DITEM_OPTION_B), 0u);
  EXPECT_EQ(get_u32(i + DITEM_LIGHTS), 0x1234u);
  EXPECT_EQ(vec(i + DITEM_MATRIX + 48), (test::Vec4{10, 20, 30, 1}));
}

// Destroying an active model detaches its volume (through the object's lists) and gives it
// back; a new matrix moves the held volume and tags it with the object's item.
TEST_F(PlacedModel, DestroyAndPlaceKeepThePoolWhole) {
  st38_setup(ctx, MODEL, 4, 5);
  st38_activate(ctx, MODEL);
  put_u32(MODEL + GOBJ_PROPERTY, 6);
  test::Mat4 m{};
  for (u32 r = 0; r < 4; ++r) m[r][r] = 1.0f;
  m[3] = {0, 0, 5, 1};
  put_mat4(0x620000, m);
  call<void>(0x2e4f90, MODEL, 0x620000u);
  const u32 v = volume();
  EXPECT_EQ(get_u32(v + CV_BUCKET), 6u);
  EXPECT_EQ(vec(v + CVOL_SPHERE), (test::Vec4{0, 1, 5, 1.5f}));
  call<void>(0x2e4d50, MODEL);
  EXPECT_EQ(volume(), 0u);
  EXPECT_EQ(get_u32(v + CB_OWNER), 0u);
  EXPECT_EQ(volumes_used(), 0u);
  call<void>(0x2e4f90, MODEL, 0x620000u);  // no volume: nothing
  EXPECT_EQ(volume(), 0u);
}

}  // namespace placed_model_test
}  // namespace types5_test
