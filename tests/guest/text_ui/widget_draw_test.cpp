// UiWidget drawing: the metrics, the highlight pulse, the draw entry, the caption, body and item
// boxes handed to the real text module, and the slider and arrow as they reach the GIF.
#include <cmath>

#include "tests/guest/text_ui/text_fixture.h"
#include "tests/guest/text_ui/widget_fixture.h"

namespace text_ui_test {
namespace widget_draw_test {

using namespace guest;
using draw2d_test::Corner;

constexpr u32 DRAW = 0x1e6180, GET_ALPHA = 0x1e6510, PULSE = 0x1e7160, BODY_AT = 0x1e7ec0,
              CAPTION_AT = 0x1e86c0, ITEMS_AT = 0x1e87d0, ARROW = 0x1e8930, ITEM = 0x1e8a00,
              SLIDER = 0x1e93d0, PAD_X = 0x1e9710, PAD_Y = 0x1e9730, MARGIN = 0x1e9750,
              INNER = 0x1e9780, GAP = 0x1e97b0, LINE = 0x1bf590;
constexpr u32 WIDGET_TABLE = 0x560000, FRAME_OP = 0x5f1200, CAPTION_OP = 0x5f1210;
constexpr u32 Y_WORD = 0x570000, COLOUR_AT = 0x570010;

// Runs the widget over the real text module, so most results are read from the shared text state.
// That state holds only the last box set, so after several pieces are drawn box() tells of the
// last one.
class WidgetDraw : public WidgetTestOn<TextTest> {
 protected:
  void SetUp() override {
    WidgetTestOn<TextTest>::SetUp();
    make_font(glyphs_of(u"Hi xyz"), 1, {}, 16);
    text_set_font(ctx, 1, FONT);
    construct(1, 0, 0.5f, 0, 0);
    put_f32(WIDGET + W_FADE + WF_LEVEL, 1.0f);
    // Set after construct, so the recording operations below are in place whatever table
    // construction left.
    put_u32(WIDGET, WIDGET_TABLE);
    put_vtable(WIDGET_TABLE, {0, 0, 0, 0, CAPTION_OP, FRAME_OP});
    on_call(FRAME_OP, [this](GuestContext& c) { frames.push_back(reg_u32(c, R_A0)); });
    // Stands in for the caption operation: y and the colour come by address, and y is moved on for
    // whatever is drawn next. The advance of 20 differs from the real caption's 16 + 6 = 22, which
    // shows whether a caller uses the returned y or works out its own.
    on_call(CAPTION_OP, [this](GuestContext& c) {
      const u32 y_at = reg_u32(c, R_A2);
      captions.push_back({reg_u32(c, R_A1), get_u32(y_at), reg_u32(c, R_A3), get_u32(reg_u32(c, R_T0))});
      put_u32(y_at, get_u32(y_at) + 20);
    });
  }
  u32 tls(u32 offset) { return get_u32(TEXT_STATE + offset); }
  std::vector<s32> box() {
    return {s32(tls(TLS_BOX_X)), s32(tls(TLS_BOX_Y)), s32(tls(TLS_BOX_W)), s32(tls(TLS_BOX_H))};
  }
  // Runs the queued drawing, takes its GS writes, then clears the record and starts a new list. A
  // call whose result is dropped discards earlier output, so that the next call returns only what
  // was drawn in between.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  std::vector<u32> frames;
  std::vector<std::array<u32, 4>> captions;  // x, y, line height, colour
};

// The frame costs 8 on each side, so the inner width is 300 - 2 x 8 = 284. The caption margin is
// the indent of 5, and only with the frame off and the margin flag on.
TEST_F(WidgetDraw, MetricsFollowTheFrameFlags) {
  struct Case {
    u8 frame, margin;
    s32 pad_x, pad_y, inner, caption_margin;
  };
  put_u32(WIDGET + W_INDENT, 5);
  for (const Case& k : {Case{1, 1, 8, 3, 284, 0}, Case{0, 1, 0, 0, 300, 5}, Case{0, 0, 0, 0, 300, 0}}) {
    put_u8(WIDGET + W_FRAME_ON, k.frame);
    put_u8(WIDGET + W_CAPTION_MARGIN_ON, k.margin);
    EXPECT_EQ(call<s32>(PAD_X, WIDGET), k.pad_x);
    EXPECT_EQ(call<s32>(PAD_Y, WIDGET), k.pad_y);
    EXPECT_EQ(call<s32>(INNER, WIDGET), k.inner);
    EXPECT_EQ(call<s32>(MARGIN, WIDGET), k.caption_margin);
    EXPECT_EQ(call<s32>(GAP, WIDGET), 6);
  }
}

TEST_F(WidgetDraw, HighlightPulse) {
  struct Case {
    s32 state;
    f32 phase, dt;
    u32 colour2, colour4;
    f32 phase_after;
    u32 highlight;
  };
  const Case cases[] = {
      {UIW_FROZEN, 0.3f, 0.1f, 0xffffffff, 0x40102030, 0.5f, 0x40102030},  // held at color4
      {UIW_ACTIVE, 0.95f, 0.05f, 0xffffffff, 0xff0000ff, 0.0f, 0xff7f7fff},  // restarts: half-way
      {UIW_ACTIVE, 0.5f, 0.0f, 0xffffffff, 0x800000ff, 0.5f, 0xff0000ff},    // the peak: color4
      {UIW_ACTIVE, 0.2f, 0.0f, 0x07ff00ff, 0x22ff00ff, 0.2f, 0xffff00ff},    // equal colours
      // a time below 0 or NaN is no time: the phase stands
      {UIW_ACTIVE, 0.5f, -0.1f, 0xffffffff, 0x800000ff, 0.5f, 0xff0000ff},
      {UIW_ACTIVE, 0.5f, std::nanf(""), 0xffffffff, 0x800000ff, 0.5f, 0xff0000ff},
  };
  for (const Case& k : cases) {
    put_u32(WIDGET + W_STATE, u32(k.state));
    put_f32(WIDGET + W_PULSE_PHASE, k.phase);
    put_u32(WIDGET + W_COLOR2, k.colour2);
    put_u32(WIDGET + W_COLOR4, k.colour4);
    call<void>(PULSE, WIDGET, WIDGET + W_PULSE_PHASE, WIDGET + W_HIGHLIGHT, k.dt);
    EXPECT_EQ(get_f32(WIDGET + W_PULSE_PHASE), k.phase_after) << k.phase;
    EXPECT_EQ(get_u32(WIDGET + W_HIGHLIGHT), k.highlight) << k.phase;
  }
}

TEST_F(WidgetDraw, AlphaIsTheClampedFadeTimesTheWidgetAlpha) {
  put_f32(WIDGET + W_ALPHA, 0.5f);
  // The fade level is clamped to 0..1 before the product: level 2 counts as 1 and gives 0.5.
  for (auto [level, alpha] : {std::pair{0.5f, 0.25f}, {2.0f, 0.5f}, {-1.0f, 0.0f}}) {
    put_f32(WIDGET + W_FADE + WF_LEVEL, level);
    EXPECT_EQ(call<f32>(GET_ALPHA, WIDGET), alpha) << level;
  }
}

TEST_F(WidgetDraw, NothingAtFadeLevelZero) {
  put_f32(WIDGET + W_FADE + WF_LEVEL, 0.0f);
  put_f32(WIDGET + W_PULSE_PHASE, 0.25f);
  // At level 0 the draw ends before the pulse as well as before the frame, so the phase stays at
  // 0.25.
  call<void>(DRAW, WIDGET, 0.1f);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(get_f32(WIDGET + W_PULSE_PHASE), 0.25f);
  put_f32(WIDGET + W_FADE + WF_LEVEL, 0.5f);
  // Both are set to values the draw must change, so the checks below cannot pass on leftovers.
  put_u32(TEXT_STATE + TLS_ALIGN_X, 0);
  put_u8(TEXT_STATE + TLS_WORD_MODE, 1);
  call<void>(DRAW, WIDGET, 0.1f);
  EXPECT_EQ(frames, std::vector<u32>{WIDGET});
  EXPECT_EQ(get_f32(WIDGET + W_PULSE_PHASE), 0.25f + 0.1f * 1.1f);
  EXPECT_EQ(tls(TLS_ALIGN_X), 1u);
  EXPECT_EQ(tls(TLS_ALIGN_Y), 3u);
  EXPECT_EQ(get_u8(TEXT_STATE + TLS_WORD_MODE), 0);
  EXPECT_EQ(tls(TLS_FONT_SLOT), 0u);  // the item font stays selected
  // The shadow as the widget sets it: its colour scaled, the alpha by the fade.
  EXPECT_EQ(get_u8(TEXT_STATE + TLS_SHADOW_ON), 1);
  EXPECT_EQ(tls(TLS_SHADOW_COLOUR), 0x7f000000u);
  EXPECT_EQ(tls(TLS_SHADOW_X), 2u);
}

// With the scale at 0.5 each colour channel of 0xff becomes 0x7f, while the alpha stays 0xff.
TEST_F(WidgetDraw, CaptionBodyAndItemsStackDown) {
  put_u32(WIDGET + W_CAPTION, STR);
  put_u32(WIDGET + W_BODY, STR2);
  put_u16string(STR, u"Hi");
  put_u16string(STR2, u"Hi");
  put_f32(WIDGET + W_SCALE, 0.5f);
  const u32 row = add(1);
  put_u32(row + UI_TEXT, STR);
  put_u32(WIDGET + W_INDEX, 5);  // no row selected
  call<void>(BODY_AT, WIDGET);
  // The caption operation gets the inset origin, the caption line height and the scaled colour.
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], (std::array<u32, 4>{48, 63, 16, 0xff7f7f7f}));
  // The row comes after the caption (20 here), one body line and the body margin.
  EXPECT_EQ(box(), (std::vector<s32>{48, 63 + 20 + 16 + 8, 284, 16}));
  EXPECT_EQ(tls(TLS_COLOUR), 0xff7f7f7fu);
  EXPECT_EQ(get_u8(TEXT_STATE + TLS_WORD_MODE), 0);
}

// A caption takes 16 + 6 = 22 off the body's height, but the body's y comes from the caption
// operation: 63 + 20 = 83.
TEST_F(WidgetDraw, BodyBoxLeavesRoomForTheCaption) {
  put_u32(WIDGET + W_BODY, STR2);
  put_u16string(STR2, u"Hi xyz");
  for (u32 caption : {0u, STR}) {
    put_u32(WIDGET + W_CAPTION, caption);
    put_u16string(STR, u"Hi");
    captions.clear();
    call<void>(BODY_AT, WIDGET);
    EXPECT_EQ(box(), (std::vector<s32>{48, caption != 0 ? 83 : 63, 284, caption != 0 ? 200 - 8 - 22 : 192}));
    EXPECT_EQ(captions.size(), caption != 0 ? 1u : 0u);
  }
}

// Without a frame only the indent counts: x is 30 + 5 and the width 300 - 5. The colour is used as
// passed, and y moves on by the line height and the gap to 92.
TEST_F(WidgetDraw, CaptionBoxAndAdvance) {
  put_u8(WIDGET + W_FRAME_ON, 0);
  put_u32(WIDGET + W_INDENT, 5);
  put_u32(WIDGET + W_CAPTION, STR);
  put_u16string(STR, u"Hi");
  put_u32(Y_WORD, 70);
  put_u32(COLOUR_AT, 0x11223344);
  call<void>(CAPTION_AT, WIDGET, 30, Y_WORD, 16, COLOUR_AT);
  EXPECT_EQ(box(), (std::vector<s32>{35, 70, 295, 16}));
  EXPECT_EQ(tls(TLS_COLOUR), 0x11223344u);
  EXPECT_EQ(tls(TLS_FONT_SLOT), 1u);
  EXPECT_EQ(get_u32(Y_WORD), 70u + 16 + 6);
  EXPECT_EQ(tls(TLS_LINE_COUNT), 1u);
}

// The horizontal code shifts the box by none, half or all of the 280 column, the vertical code by
// none, half or all of the 16 line. A non-zero absolute position replaces the origin but still
// gets the indent: 7 + 4 = 11. Selection decides the colour before selectability does, as the last
// row shows.
TEST_F(WidgetDraw, ItemBoxesByAnchorAndColourBySelection) {
  put_u32(WIDGET + W_INDENT, 4);
  put_u32(WIDGET + W_HIGHLIGHT, 0xff0000ffu);
  struct Case {
    s32 halign, valign, abs_x, abs_y;
    u32 selected, selectable;
    s32 box_x, box_y;
    u32 colour;
  };
  // Column: 300 - indent 4 - 2 x 8.
  const Case cases[] = {{1, 3, 0, 0, 0, 1, 104, 50, 0xffffffff},
                        {0, 0, 0, 0, 0, 0, 104 - 140, 50 - 8, 0xff404040},
                        {2, 4, 0, 0, 1, 1, 104 - 280, 50 - 16, 0xff0000ff},
                        {1, 3, 7, 9, 1, 0, 11, 9, 0xff0000ff}};
  for (const Case& k : cases) {
    const u32 item = widget_cell(WIDGET, 0);
    // Clears the whole cell, so no field of the previous case carries over.
    for (u32 i = 0; i < UI_BYTES; i += 4) put_u32(item + i, 0);
    put_u32(item + UI_HALIGN, u32(k.halign));
    put_u32(item + UI_VALIGN, u32(k.valign));
    put_u32(item + UI_ABS_X, u32(k.abs_x));
    put_u32(item + UI_ABS_Y, u32(k.abs_y));
    put_u8(item + UI_SELECTABLE, u8(k.selectable));
    call<void>(ITEM, WIDGET, 100, 50, 16, k.selected, item);
    EXPECT_EQ(box(), (std::vector<s32>{k.box_x, k.box_y, 280, 16})) << k.halign << k.valign;
    EXPECT_EQ(tls(TLS_COLOUR), k.colour);
    EXPECT_EQ(tls(TLS_ALIGN_X), u32(k.halign));
  }
}

// A waiting item still takes up its row: y moves by 20 for each of the three, and the last one
// sits at 40 + 2 x 20 = 80.
TEST_F(WidgetDraw, RowsSkipWaitingItemsAndCentre) {
  put_u32(WIDGET + W_VALUE_COLUMN, 0);
  add(1, 1, 0.0f);
  const u32 waiting = add(2, 1, 1.0f);
  const u32 last = add(3);
  put_u32(last + UI_HALIGN, 0);
  put_u32(last + UI_VALIGN, 1);
  put_u32(waiting + UI_TEXT, STR);
  put_u32(Y_WORD, 40);
  call<void>(ITEMS_AT, WIDGET, 20, Y_WORD, 16);
  EXPECT_EQ(get_u32(Y_WORD), 40u + 3 * 20);
  // The last row, centred on the widget: centre 20 + 142, less half the column.
  EXPECT_EQ(box(), (std::vector<s32>{162 - 142, 80, 284, 16}));
}

TEST_F(WidgetDraw, SliderLightsOneSegment) {
  // Segments are numbered 0 to 10, so 11 lights none of them.
  for (s32 value : {3, 11}) {
    sent();
    call<void>(SLIDER, WIDGET, 100, 50, value, 0u);
    const std::vector<Corner> all = draw2d_test::corners(sent());
    ASSERT_EQ(all.size(), 44u);
    // Each segment gives four corners, two for its shadow and two for itself. Segments are 7 wide
    // at a step of 9, and the shadow lies 2 right and 2 down.
    for (u32 i = 0; i < 11; ++i) {
      // The shadow, then the segment; the 2-D drawer halves the alpha (128 here).
      EXPECT_EQ(all[4 * i], (Corner{102 + 9 * i, 54, 0x40000000, 0x0d}));
      const u32 lit = s32(i) == value ? 0x40ffffff : 0x407f7f7f;
      EXPECT_EQ(all[4 * i + 2], (Corner{100 + 9 * i, 52, lit, 0x0d})) << value << " " << i;
      EXPECT_EQ(all[4 * i + 3], (Corner{107 + 9 * i, 64, lit, 0x05}));
    }
  }
}

// The shaft runs from 6 left of the given point to 34 left. Each head stroke goes 12 back and 6 up
// or down, and is drawn twice, one pixel apart. The raw writes are compared, so the order of the
// lines counts too.
TEST_F(WidgetDraw, ArrowIsFiveLinesLeftOfTheTip) {
  sent();
  put_u32(COLOUR_AT, 0xff0000ff);
  call<void>(ARROW, WIDGET, 200, 100, COLOUR_AT);
  // Taken before the reference lines are drawn, or both sets would end up in one list.
  const auto arrow = sent();
  for (auto [x0, y0, x1, y1] : {std::array<s32, 4>{194, 100, 166, 100}, {194, 100, 182, 94},
                                {193, 100, 181, 94}, {194, 100, 182, 106}, {193, 100, 181, 106}})
    call<void>(LINE, x0, y0, x1, y1, COLOUR_AT);
  EXPECT_EQ(arrow, sent());
  // Two empty lists would compare equal, so the arrow must also have sent something.
  EXPECT_FALSE(arrow.empty());
}

}  // namespace widget_draw_test
}  // namespace text_ui_test
