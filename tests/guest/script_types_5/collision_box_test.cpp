// ScriptType25: the panels built with the object, placed around the box when it is enabled and
// given back when it is disabled or torn down.
#include <cmath>

#include "guest/script_types_5/script_types_5.h"
#include "guest/world/world_collision.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace collision_box_test {

constexpr u32 BOX = 0x600000, OWNER_WORD = 0x4444;

class CollisionBox : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    plant_table(ST25_VTABLE);
    put_u32(ST25_VTABLE + 60, 0x2da1c0);  // the class's enable and disable
    put_u32(ST25_VTABLE + 64, 0x2da460);
    plant_table(ST25_PANEL_VTABLE);
    body_pool(3);
    EXPECT_EQ(call<u32>(0x2da110, BOX), BOX);
    put_u32(BOX + GOBJ_PROPERTY, OWNER_WORD);
  }
  u32 panel(u32 slot) { return get_u32(BOX + slot); }
  u32 body(u32 slot) { return get_u32(panel(slot) + ST25_PANEL_BODY); }
  void size(f32 w, f32 h, f32 d) {
    native_args({F(w), F(h), F(d)});
    call<void>(0x2da5b0, BOX);
  }
  // The matrix last handed to the panel.
  std::array<f32, 16> placed(u32 slot) {
    std::array<f32, 16> m{};
    for (const T5Op& k : ops_at(GOBJ_SLOT_SET_MATRIX))
      if (k.object == panel(slot)) m = k.matrix;
    return m;
  }
  u32 free_bodies() {
    return get_u32(BODY_POOL + BODY_POOL_COUNTERS.capacity) - get_u32(BODY_POOL + BODY_POOL_COUNTERS.used);
  }
};

TEST_F(CollisionBox, ConstructedWithThreeBareInvisiblePanels) {
  EXPECT_EQ(get_u32(BOX + GOBJ_VTABLE), ST25_VTABLE);
  EXPECT_EQ(get_u32(BOX + GOBJ_DESCRIPTOR), ST25_CLASS);
  EXPECT_EQ(get_u8(BOX + SCRIPTABLE_ENABLED), 0u);
  for (u32 f : {ST25_WIDTH, ST25_HEIGHT, ST25_DEPTH}) EXPECT_EQ(get_f32(BOX + f), 0.0f);
  for (u32 s : {ST25_LEFT, ST25_RIGHT, ST25_BACK}) {
    ASSERT_NE(panel(s), 0u);
    EXPECT_EQ(get_u32(panel(s) + GOBJ_VTABLE), ST25_PANEL_VTABLE);
    EXPECT_EQ(body(s), 0u);
  }
  EXPECT_GE(panel(ST25_RIGHT) - panel(ST25_LEFT), ST25_PANEL_BYTES);
}

struct PanelCase {
  u32 slot;
  f32 centre[3];
  f32 rx[3];  // the panel's x axis: turned about y
  f32 half[2];
};

// Size (4, 2, 6) on an identity frame: walls at x = -2 and 2 turned a quarter each way, the
// back at z = -3; each body flat, flagged, linked to its panel and the owner word.
TEST_F(CollisionBox, EnablingPlacesTheWallsAroundTheBox) {
  size(4, 2, 6);
  for (u32 i = 0; i < 16; ++i) put_f32(BOX + GOBJ_MATRIX + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  call<void>(get_u32(ST25_VTABLE + 60), BOX);
  EXPECT_EQ(get_u8(BOX + SCRIPTABLE_ENABLED), 1u);
  const PanelCase cases[] = {{ST25_LEFT, {-2, 1, 0}, {0, 0, -1}, {3, 1}},
                             {ST25_RIGHT, {2, 1, 0}, {0, 0, 1}, {3, 1}},
                             {ST25_BACK, {0, 1, -3}, {1, 0, 0}, {2, 1}}};
  for (const PanelCase& k : cases) {
    const std::array<f32, 16> m = placed(k.slot);
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_NEAR(m[12 + i], k.centre[i], 1e-5f) << k.slot << " centre " << i;
      EXPECT_NEAR(m[i], k.rx[i], 1e-5f) << k.slot << " x axis " << i;
    }
    const u32 b = body(k.slot);
    ASSERT_NE(b, 0u) << k.slot;
    EXPECT_EQ(get_u32(b + CB_KIND), 4u) << k.slot;
    EXPECT_EQ(get_f32(b + CB_FLAT_HX), k.half[0]) << k.slot;
    EXPECT_EQ(get_f32(b + CB_FLAT_HY), k.half[1]) << k.slot;
    EXPECT_EQ(get_u8(b + CB_FLAT_ONE_SIDED), 1u) << k.slot;
    EXPECT_EQ(get_u32(b + CB_MASK), ST25_BODY_FLAGS) << k.slot;
    EXPECT_EQ(get_u8(b + CB_STATIC), 1u) << k.slot;
    EXPECT_EQ(get_u32(b + CB_ITEM), OWNER_WORD) << k.slot;
    EXPECT_EQ(get_u32(b + CB_OWNER), panel(k.slot)) << k.slot;
  }
  std::vector<u32> told;
  for (const T5Op& k : ops_at(44)) told.push_back(k.a1);
  EXPECT_EQ(told, (std::vector<u32>{OWNER_WORD, OWNER_WORD, OWNER_WORD}));
}

// Enabling twice takes the bodies once; disabling twice gives them back once; a torn-down
// disabled box gives back nothing; an exhausted pool leaves the last panel bare.
TEST_F(CollisionBox, BodiesAreTakenAndGivenBackOnce) {
  size(1, 1, 1);
  const u32 vt_enable = get_u32(ST25_VTABLE + 60), vt_disable = get_u32(ST25_VTABLE + 64);
  call<void>(vt_enable, BOX);
  call<void>(vt_enable, BOX);
  EXPECT_EQ(free_bodies(), 0u);
  call<void>(vt_disable, BOX);
  call<void>(vt_disable, BOX);
  EXPECT_EQ(free_bodies(), 3u);
  for (u32 s : {ST25_LEFT, ST25_RIGHT, ST25_BACK}) EXPECT_EQ(body(s), 0u);
  call<void>(0x2da4e0, BOX);
  EXPECT_EQ(free_bodies(), 3u);
  // two bodies left for three panels
  pool384_take(ctx, BODY_POOL);
  call<void>(vt_enable, BOX);
  EXPECT_NE(body(ST25_LEFT), 0u);
  EXPECT_NE(body(ST25_RIGHT), 0u);
  EXPECT_EQ(body(ST25_BACK), 0u);
  call<void>(0x2da4e0, BOX);  // the teardown gives back what the panels hold
  EXPECT_EQ(free_bodies(), 2u);
}

TEST_F(CollisionBox, WithoutHeapThePanelsAreSkipped) {
  put_u32(T5_HEAP_FREE_AT, 0);
  call<u32>(0x2da110, BOX);
  for (u32 s : {ST25_LEFT, ST25_RIGHT, ST25_BACK}) EXPECT_EQ(panel(s), 0u);
  call<void>(get_u32(ST25_VTABLE + 60), BOX);
  EXPECT_EQ(get_u8(BOX + SCRIPTABLE_ENABLED), 1u);
  EXPECT_EQ(free_bodies(), 3u);
  call<void>(get_u32(ST25_VTABLE + 64), BOX);
  call<void>(0x2da4e0, BOX);
  EXPECT_EQ(free_bodies(), 3u);
}

// The rotation native (the collision volume's routine): the frame ends as Ry(pi) x Rx(pi/2) of
// the unrotated frame, its translation kept (the game's sine and cosine are close, not exact).
TEST_F(CollisionBox, RotationTurnsTheFrameUpright) {
  put_vec4(BOX + GOBJ_POSITION, {5, 6, 7, 1});
  put_vec4(BOX + GOBJ_MATRIX + 48, {5, 6, 7, 1});
  native_args({F(0), F(0), F(0)});
  call<void>(0x2da530, BOX);
  const std::vector<T5Op> set = ops_at(GOBJ_SLOT_SET_MATRIX);
  ASSERT_FALSE(set.empty());
  const std::array<f32, 16>& m = set.back().matrix;
  const f32 expected[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 5, 6, 7, 1};
  for (u32 i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5f) << i;
}

}  // namespace collision_box_test
}  // namespace types5_test
