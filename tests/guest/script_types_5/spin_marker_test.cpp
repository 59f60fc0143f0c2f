// SpinMarker: a model chosen by id (shown whether or not one is found), the steady turn, and the
// draw at the owner's place only, tinted with a full alpha and the shared draw factor.
#include "guest/draw_methods/draw_items.h"
#include "guest/game_state/game_state.h"
#include "guest/script_types_5/script_types_5.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace spin_marker_test {

constexpr u32 MARKER = 0x600000, ENTRY = 0x610000, ASSET = 0x611000, SELECTED = 0x612000;
constexpr u32 COLOUR = 0x613000, PLACEMENT = 0x614000, VEC = 0x615000;

class SpinMarker : public Types5Test {
 protected:
  void SetUp() override {
    Types5Test::SetUp();
    EXPECT_EQ(spinmarker_ctor(ctx, MARKER), MARKER);
    definition(ENTRY, 2, 17, {{SPINM_MODEL_KEY, ASSET}});
    put_u32(ASSET + 20, 0x4567);
    res_prepared_mark(0x4567);  // stands for a draw resource the directory prepared
    put_f32(SELECTED + SPINM_SELECTED_FACTOR, 0.75f);
    put_u32(TABLE14_SELECTED, SELECTED);
    put_vec4(COLOUR, {0.2f, 0.4f, 0.6f, 0.0f});
    // a turned and scaled placement: only its translation counts
    put_mat4(PLACEMENT, {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {7, 8, 9, 1}}});
  }
  u32 item() const { return MARKER + SPINM_ITEM; }
  f32 drawn_at(u32 i) { return get_f32(item() + DITEM_MATRIX + 4 * i); }
};

TEST_F(SpinMarker, BuiltHiddenAndSpinning) {
  EXPECT_EQ(get_u32(MARKER + GOBJ_VTABLE), SPINM_VTABLE);
  EXPECT_EQ(get_u32(MARKER + GOBJ_DESCRIPTOR), SPINM_CLASS);
  EXPECT_EQ(get_u8(MARKER + SPINM_VISIBLE), 0u);
  EXPECT_EQ(get_u8(MARKER + SPINM_SPINNING), 1u);
  EXPECT_EQ(get_f32(MARKER + SPINM_ANGLE), 0.0f);
  EXPECT_EQ(get_f32(item() + DITEM_OPACITY), 1.0f);  // the draw item made
  // never given a model: not drawn
  spinmarker_draw(ctx, MARKER, COLOUR, 1, PLACEMENT, 0, 0, VEC);
  EXPECT_EQ(drawn_at(12), 0.0f);
}

TEST_F(SpinMarker, TheModelIdShowsTheMarkerFoundOrNot) {
  spinmarker_set_model(ctx, MARKER, 99);  // no such entry
  EXPECT_EQ(get_u8(MARKER + SPINM_VISIBLE), 1u);
  EXPECT_EQ(get_u32(item() + DITEM_RESOURCE), 0u);
  EXPECT_EQ(get_f32(SPINM_DRAW_FACTOR), 0.75f);
  put_f32(item() + DITEM_OPACITY, 0.5f);
  spinmarker_set_model(ctx, MARKER, 17);
  EXPECT_EQ(get_u32(item() + DITEM_RESOURCE), 0x4567u);
  EXPECT_EQ(get_f32(item() + DITEM_OPACITY), 1.0f);
}

TEST_F(SpinMarker, TheTurnGrowsWithTheStepWhileSpinning) {
  spinmarker_update(ctx, MARKER, 0.5f);
  EXPECT_EQ(get_f32(MARKER + SPINM_ANGLE), 3.14f);
  put_u8(MARKER + SPINM_SPINNING, 0);
  spinmarker_update(ctx, MARKER, 0.5f);
  EXPECT_EQ(get_f32(MARKER + SPINM_ANGLE), 3.14f);
}

TEST_F(SpinMarker, DrawnAtThePlacementsTranslationTurnedByItsOwnAngle) {
  spinmarker_set_model(ctx, MARKER, 17);
  put_f32(SPINM_DRAW_FACTOR, 0.25f);
  put_f32(MARKER + SPINM_ANGLE, 0.0f);
  // with the game-state flag set nothing is drawn and the item is left alone
  put_u32(GST_FLAGS, SPINM_HIDDEN_FLAG);
  spinmarker_draw(ctx, MARKER, COLOUR, 1, PLACEMENT, 0x99, 0, VEC);
  EXPECT_EQ(get_f32(item() + DITEM_OPACITY), 1.0f);
  EXPECT_EQ(drawn_at(12), 0.0f);
  put_u32(GST_FLAGS, 0);
  spinmarker_draw(ctx, MARKER, COLOUR, 1, PLACEMENT, 0x99, 0, VEC);
  EXPECT_EQ(get_f32(item() + DITEM_OPACITY), 0.25f);
  EXPECT_EQ(get_f32(item() + DITEM_TINT + 4), 0.4f);
  EXPECT_EQ(get_f32(item() + DITEM_TINT + 12), 1.0f);
  EXPECT_EQ(get_u32(item() + DITEM_LIGHTS), 0x99u);
  const f32 expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  for (u32 i = 0; i < 16; ++i) EXPECT_NEAR(drawn_at(i), expected[i], 1e-5f) << i;  // the game's cosine
  // turned a quarter: its own x axis along y
  put_f32(MARKER + SPINM_ANGLE, 1.5707964f);
  spinmarker_draw(ctx, MARKER, COLOUR, 1, PLACEMENT, 0x99, 0, VEC);
  EXPECT_NEAR(drawn_at(1), 1.0f, 1e-5f);
  EXPECT_NEAR(drawn_at(0), 0.0f, 1e-5f);
  EXPECT_EQ(drawn_at(12), 7.0f);
}

}  // namespace spin_marker_test
}  // namespace types5_test
