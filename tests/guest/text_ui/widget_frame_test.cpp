// The plain UiWidget's frame as it reaches the GIF: the backdrop, the built-in panel with its
// drop shadow, and the frame image that replaces the panel.
#include "guest/system/system.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/guest/text_ui/widget_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace text_ui_test {
namespace widget_frame_test {

using namespace guest;

// Checks the guest frame routine by comparison: it runs on a prepared widget, the same picture is
// then drawn by direct calls, and the two recordings of GS writes must agree. Both halves pass
// through sent(), which returns what was recorded since its last call and starts afresh. A test
// therefore calls it before the frame to drop leftovers, after the frame, and again after the
// reference drawing.
constexpr u32 FRAME = 0x1e74e0, IMAGE_RECT = 0x291010;
constexpr u32 COLOURS = 0x570000, IMAGE_OBJECT = 0x571000, IMAGE_VT = 0x571100, TEXEL_SIZE = 0x5f1300,
              SURFACE = 0x572000;

class WidgetFrame : public WidgetTestOn<TextTest> {
 protected:
  void SetUp() override {
    WidgetTestOn<TextTest>::SetUp();
    construct(1, 0, 0.5f, 0, 0);  // box 40, 60, 300 x 200
    // Construction leaves the fade in state 1 at level 0, so the shown state and full level are
    // set by hand to make the frame visible.
    put_u32(WIDGET + W_FADE + WF_STATE, WF_SHOWN);
    put_f32(WIDGET + W_FADE + WF_LEVEL, 1.0f);
    put_f32(WIDGET + W_ALPHA, 1.0f);
    put_f32(WIDGET + W_SCALE, 1.0f);
    put_u32(WIDGET + W_COLOR5, 0xff000030);
    put_u32(WIDGET + W_COLOR6, 0xff000018);
    put_u32(WIDGET + W_COLOR7, 0xff000000);
    put_u32(WIDGET + W_FRAME_IMAGE, 0);
    for (u32 flag : {W_FRAME_ON, W_DROP_SHADOW, W_BACKDROP_ON}) put_u8(WIDGET + flag, 1);
    fade_init(ctx, WIDGET + W_BACKDROP_FADE);
  }
  // The writes are copied before the recording is cleared; in the other order they would be lost.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // The drawing calls take colours by guest address, so the word is stored in cell i first. Two
  // colours of one call need different cells, while passing COLOURS alone reuses what cell 0 last
  // received.
  u32 colour(u32 i, u32 word) {
    put_u32(COLOURS + 4 * i, word);
    return COLOURS + 4 * i;
  }
};

TEST_F(WidgetFrame, PanelWithShadowAndBackdrop) {
  for (u8 shadow : {1, 0}) {
    put_u8(WIDGET + W_DROP_SHADOW, shadow);
    sent();
    call<void>(FRAME, WIDGET);
    const auto drawn = sent();
    // The frame sets the level to 0.2 and the fade draws the complement: 0.8 x 255 = 204.
    EXPECT_EQ(get_f32(WIDGET + W_BACKDROP_FADE + WF_LEVEL), 1.0f - 0.8f);
    fade_draw(ctx, WIDGET + W_BACKDROP_FADE, 1.0f);  // alpha 204
    if (shadow != 0) {
      // The shadow is shifted by 16 both ways. The right strip starts at 40 + 300 = 340, 60 + 16 =
      // 76; the bottom one spans x 56 to 56 + 284 = 340, so the strips meet without blending the
      // corner twice.
      draw2d_fill_rect(ctx, 340, 76, 16, 200, colour(0, 0x7f000000));  // half the alpha: 127
      draw2d_fill_rect(ctx, 56, 260, 284, 16, COLOURS);
    }
    draw2d_fill_rect_hgrad(ctx, 40, 60, 300, 200, colour(1, 0xff000030), colour(2, 0xff000018));
    EXPECT_EQ(drawn, sent()) << int(shadow);
    // Two empty recordings would also compare equal.
    EXPECT_FALSE(drawn.empty());
  }
  // Half visible, scaled, no backdrop.
  put_u8(WIDGET + W_DROP_SHADOW, 1);
  put_u8(WIDGET + W_BACKDROP_ON, 0);
  put_f32(WIDGET + W_FADE + WF_LEVEL, 0.5f);
  put_f32(WIDGET + W_SCALE, 0.5f);
  put_u32(WIDGET + W_COLOR7, 0x80204080);
  sent();
  call<void>(FRAME, WIDGET);
  const auto drawn = sent();
  // The colour bytes are halved as well, 0x204080 to 0x102040, but the rectangles keep their size:
  // the scale does not touch the geometry.
  draw2d_fill_rect(ctx, 340, 76, 16, 200, colour(0, 0x20102040));  // (128 / 2) x 0.5
  draw2d_fill_rect(ctx, 56, 260, 284, 16, COLOURS);
  // 255 x 0.5 is cut to 127, and the two blues go from 0x30 to 0x18 and from 0x18 to 0x0c.
  draw2d_fill_rect_hgrad(ctx, 40, 60, 300, 200, colour(1, 0x7f000018), colour(2, 0x7f00000c));
  EXPECT_EQ(drawn, sent());
}

TEST_F(WidgetFrame, FrameOffDrawsNothing) {
  put_u8(WIDGET + W_FRAME_ON, 0);
  // The backdrop flag is still on, so an unchanged 0.7 shows that the frame flag also gates the
  // backdrop's level.
  put_f32(WIDGET + W_BACKDROP_FADE + WF_LEVEL, 0.7f);
  sent();
  call<void>(FRAME, WIDGET);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(get_f32(WIDGET + W_BACKDROP_FADE + WF_LEVEL), 0.7f);
}

TEST_F(WidgetFrame, FrameImageReplacesThePanel) {
  render_core_test::plant_surface(SURFACE, {8, 8, 0, 1, 0, -1, 0, 0xffffffff});
  test::plant_holder(IMAGE_OBJECT, guest::RES_CLASS_SURFACE, SURFACE, IMAGE_VT);
  test::note_image_surface(SURFACE);  // the frame image is a directory object's
  put_vtable(IMAGE_VT, {0, 0, 0, 0, 0, TEXEL_SIZE});
  // The image reports its size through the two pointers; 64 and 32 come back as the last texture
  // coordinates of the expected call.
  on_call(TEXEL_SIZE, [this](GuestContext& c) {
    put_u32(reg_u32(c, R_A1), 64);
    put_u32(reg_u32(c, R_A2), 32);
  });
  put_u32(WIDGET + W_FRAME_IMAGE, IMAGE_OBJECT);
  put_f32(WIDGET + W_FRAME_ALPHA, 0.5f);
  // The odd width tests the rounding: 199 / 2 is cut to 99.
  put_words(WIDGET + W_BOX_W, {101, 50});
  put_u8(WIDGET + W_BACKDROP_ON, 0);
  sent();
  call<void>(FRAME, WIDGET);
  const auto drawn = sent();
  // Centred: 40 + (300 - 101) / 2 = 139, 60 + 75; white at half the widget alpha.
  call<void>(IMAGE_RECT, IMAGE_OBJECT, 139, 135, 101, 50, colour(0, 0x7fffffff), 0u, 255u, 0.0f, 0.0f,
             64.0f, 32.0f);
  const auto expected = sent();
  EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(expected));
  EXPECT_EQ(values_of(drawn, 0x03), values_of(expected, 0x03));
  // One pair of corners means the image alone was drawn, without the panel or the shadow, whose
  // flag is still on.
  EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);
}

}  // namespace widget_frame_test
}  // namespace text_ui_test
