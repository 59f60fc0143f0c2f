// The message box: its construction and set-up, the height fitted to the measured caption and
// items, the wrapped caption, the frame image border and the nine placements.
#include <limits>

#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/message_box.h"
#include "guest/system/system.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/guest/text_ui/widget_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace text_ui_test {
namespace message_box_test {

using namespace guest;

// The tests run these entries by address through call, so the arguments given there must keep each
// entry's own order and types.
constexpr u32 CTOR_AT = 0x2cab00, SETUP = 0x2cab70, FIT = 0x2cac90, CAPTION_OP = 0x2cad70,
              ITEMS = 0x2cae90, FRAME = 0x2caea0, PLACE = 0x2cb190, UPDATE_AT = 0x2cb2a0,
              TIMEOUT = 0x2cb2b0;
// Reference entries: the output of ITEMS and FRAME is compared with what these draw from the same
// input.
constexpr u32 WIDGET_ITEMS = 0x1e87d0, IMAGE_RECT = 0x291010;
// Y_WORD is passed by address and moved on by the caption and item entries, so a test sets it
// again before a call that must start at a known y.
constexpr u32 Y_WORD = 0x560000, COLOUR = 0x560010, TEXT_A = 0x561000, TEXT_B = 0x561100;
constexpr u32 IMAGE_OBJECT = 0x571000, IMAGE_VT = 0x571100, TEXEL_SIZE = 0x5f1300, SURFACE = 0x572000;
// Case addresses of the placement table, in the order of their code.
constexpr u32 CASES[] = {0x2cb1c0, 0x2cb1d0, 0x2cb1e0, 0x2cb1f0, 0x2cb200, 0x2cb210, 0x2cb220, 0x2cb230,
                         0x2cb240};

// Gives the box a display and a font with round figures, so that expected heights and positions
// can be worked out by hand. The tests start from build() or the inherited construct(), except the
// first, which runs the constructor and set-up itself.
class MessageBox : public WidgetTestOn<TextTest> {
 protected:
  void SetUp() override {
    WidgetTestOn<TextTest>::SetUp();
    // The size is planted both as floats and as whole numbers, and the two must agree. The
    // placement figures below rest on 640 x 448 and the margins of 32.
    put_f32(DISP_WIDTH_F, 640.0f);
    put_f32(DISP_HEIGHT_F, 448.0f);
    put_words(DISP_WIDTH, {640});
    put_words(DISP_HEIGHT, {448});
    put_words(DISP_SAFE_X, {32, 32});
    // Letters 10 wide, a blank advancing 5, lines 16 high.
    std::vector<Glyph> g = glyphs_of(u"abcdefx");
    // The caption "abc abc" is then 30 + 5 + 30 = 65 wide on one line, and each of its words 30.
    // The wrapping tests choose widths on either side of 65.
    g.push_back({u' ', 4, 5});
    make_font(g);
    put_u16string(CAPTION, u"abc abc");
    put_u16string(TEXT_A, u"ab");
    put_u16string(TEXT_B, u"ab\nab");
    // Anchor 9 shares the centre's case.
    put_jump_table(MSGBOX_PLACEMENTS, {CASES[0], CASES[1], CASES[2], CASES[3], CASES[4], CASES[5],
                                       CASES[6], CASES[7], CASES[8], CASES[8]});
  }
  // The set-up must follow the constructor: it supplies the 320 width, the position and the flags
  // that the tests then change one by one.
  void build() {
    call<u32>(CTOR_AT, WIDGET);
    call<void>(SETUP, WIDGET);
  }
  // Runs the queued packets and returns the GS writes made since the last call, then clears the
  // record and opens a new packet. Calling it and dropping the result discards earlier drawing
  // before a comparison.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // Signed, since a position can be negative, as in the last step of NinePlacements.
  s32 word(u32 at) { return s32(get_u32(at)); }
};

TEST_F(MessageBox, EveryEntryDoesItsOwnWork) {
  // Non-zero values are planted first, so the zeros read back below can only come from the
  // constructor.
  put_u32(WIDGET + MB_ANCHOR, 77);
  put_u32(WIDGET + W_CAPTION_FONT, 3);
  EXPECT_EQ(call<u32>(CTOR_AT, WIDGET), WIDGET);
  EXPECT_EQ(get_u32(WIDGET + W_VTABLE), MSGBOX_VT);
  EXPECT_EQ(get_u32(WIDGET + MB_ANCHOR), 0u);
  EXPECT_EQ(get_u32(WIDGET + W_CAPTION_FONT), 0u);
  EXPECT_EQ(get_u32(WIDGET + W_CLOSE_LISTENER), 0u);

  call<void>(SETUP, WIDGET);
  EXPECT_EQ(get_u32(WIDGET + W_VTABLE), MSGBOX_VT);
  // Centred as a 320 x 200 box, 50 high until fitted; closed; every pad slot.
  EXPECT_EQ(word(WIDGET + W_X), 160);
  // (448 - 200) / 2 = 124. Centring by the stored height of 50 would give 199 instead.
  EXPECT_EQ(word(WIDGET + W_Y), 124);
  EXPECT_EQ(word(WIDGET + W_WIDTH), 320);
  EXPECT_EQ(word(WIDGET + W_HEIGHT), 50);
  EXPECT_EQ(state(), UIW_CLOSING);
  EXPECT_EQ(word(WIDGET + W_INPUT_MODE), WIDGET_INPUT_ALL);
  EXPECT_EQ(get_f32(WIDGET + W_FADE + WF_RATE), 4.0f);
  EXPECT_EQ(get_u32(WIDGET + W_CAPTION_FONT), 0u);
  EXPECT_EQ(get_u32(WIDGET + W_ITEM_FONT), 0u);
  EXPECT_EQ(get_u32(WIDGET + W_COLOR5), 0x64141450u);
  EXPECT_EQ(get_u32(WIDGET + W_COLOR6), 0x64141450u);
  const std::pair<u32, u8> flags[] = {{W_BACK_CLOSES, 0}, {W_FRAME_ON, 1}, {W_BACKDROP_ON, 0},
                                      {W_TEXT_SHADOW, 1}, {W_DROP_SHADOW, 0}};
  for (auto [at, value] : flags) EXPECT_EQ(get_u8(WIDGET + at), value) << at;

  put_u32(WIDGET + W_CAPTION, CAPTION);
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_CAPTION_H), 16);
  EXPECT_EQ(word(WIDGET + W_HEIGHT), 16 + 16);

  put_u32(Y_WORD, 100);
  put_u32(COLOUR, 0xffffffff);
  // The caption advances y by its measured height and a gap of 6, so FIT has to run first: 100 +
  // 16 + 6 = 122.
  call<void>(CAPTION_OP, WIDGET, 40, Y_WORD, 16, COLOUR);
  EXPECT_EQ(word(Y_WORD), 100 + 16 + 6);
  EXPECT_FALSE(sent().empty());

  call<void>(PLACE, WIDGET, 0);
  EXPECT_EQ(word(WIDGET + W_X), 32);
  EXPECT_EQ(word(WIDGET + W_Y), 32);

  put_u8(WIDGET + W_FRAME_ON, 0);
  // The caption's writes were already taken by sent() above, so anything found here would be the
  // frame's.
  call<void>(FRAME, WIDGET);
  EXPECT_TRUE(sent().empty());

  call<void>(TIMEOUT, WIDGET, 2.5f);
  EXPECT_EQ(get_f32(WIDGET + W_TIMEOUT), 2.5f);
  EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 1);

  call<void>(UPDATE_AT, WIDGET, 3.0f);  // the timeout runs out
  EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 0);
}

// A timeout of a negative or NaN number of seconds is not armed, and a negative or NaN frame
// time runs no timeout down.
TEST_F(MessageBox, TimesOfNoTimeArmAndRunDownNoTimeout) {
  // Every ordered comparison with NaN is false, so a check for seconds below zero alone would let
  // it through. That is why it is tried beside -1.
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  build();
  for (f32 seconds : {-1.0f, nan}) {
    // Cleared in each round, so a flag left by an earlier round cannot be mistaken for this one's.
    put_u8(WIDGET + W_TIMEOUT_ARMED, 0);
    call<void>(TIMEOUT, WIDGET, seconds);
    EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 0) << seconds;
  }
  for (f32 dt : {-1.0f, nan}) {
    call<void>(TIMEOUT, WIDGET, 2.5f);
    call<void>(UPDATE_AT, WIDGET, dt);
    EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 1) << dt;
    // The remaining time must be untouched, not just unexpired: subtracting -1 would lengthen it
    // to 3.5.
    EXPECT_EQ(get_f32(WIDGET + W_TIMEOUT), 2.5f) << dt;
  }
}

TEST_F(MessageBox, ItemsDrawAsThePlainWidgets) {
  construct(1, 0, 0.5f, CAPTION, 0);
  for (s32 id : {1, 2}) put_u32(add(id) + UI_TEXT, TEXT_A);
  put_u32(Y_WORD, 50);
  // Drops whatever the construction queued, so that drawn holds the items alone.
  sent();
  call<void>(ITEMS, WIDGET, 40, Y_WORD, 16);
  const auto drawn = sent();
  const s32 y = word(Y_WORD);
  // The first call moved y on; both entries must start from 50 for their writes to match.
  put_u32(Y_WORD, 50);
  call<void>(WIDGET_ITEMS, WIDGET, 40, Y_WORD, 16);
  EXPECT_EQ(drawn, sent());
  EXPECT_EQ(y, word(Y_WORD));
  // With the check below, this keeps the comparison from passing when both entries draw nothing.
  EXPECT_GT(y, 50);
  EXPECT_FALSE(drawn.empty());
}

TEST_F(MessageBox, HeightFitsCaptionAndItems) {
  build();
  put_u32(WIDGET + W_CAPTION, CAPTION);
  // No items: the caption + 16.
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_ITEMS_H), 0);
  EXPECT_EQ(word(WIDGET + W_HEIGHT), 16 + 16);
  // One line, two lines; a narrow box wraps the caption in two.
  put_u32(add(1) + UI_TEXT, TEXT_A);
  put_u32(add(2) + UI_TEXT, TEXT_B);
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_CAPTION_H), 16);
  // One line and two lines of 16 make 48. With items the height is caption, gap of 6, items and 10
  // more: 16 + 6 + 48 + 10 = 80.
  EXPECT_EQ(word(WIDGET + MB_ITEMS_H), 48);
  EXPECT_EQ(word(WIDGET + W_HEIGHT), 16 + 6 + 48 + 10);
  // The room for caption text at width 320. Taking it off 320 leaves the part of the width lost to
  // borders and margin, so adding 40 gives a box with exactly 40 for text: too little for 65,
  // enough for a 30 wide word.
  const s32 inner = widget_inner_width(ctx, WIDGET) - widget_caption_margin(ctx, WIDGET);
  put_u32(WIDGET + W_WIDTH, 320 - u32(inner) + 40);
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_CAPTION_H), 32);
  EXPECT_EQ(word(WIDGET + W_HEIGHT), 32 + 6 + 48 + 10);
  // A count beyond the linked items stops at the end of the list.
  put_u32(WIDGET + W_COUNT, 9);
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_ITEMS_H), 48);
}

TEST_F(MessageBox, CaptionWrapsCentredOverTheBox) {
  build();
  // No frame: the caption margin (the indent) narrows the measured width only.
  put_u8(WIDGET + W_FRAME_ON, 0);
  put_u8(WIDGET + W_CAPTION_MARGIN_ON, 1);
  put_u32(WIDGET + W_INDENT, 12);
  put_u32(WIDGET + W_CAPTION, CAPTION);
  // 70 holds the 65 wide caption, but 70 - 12 = 58 does not. FIT therefore measures two lines,
  // while the drawing below, given the full 70, lays out one.
  put_u32(WIDGET + W_WIDTH, 70);
  call<void>(FIT, WIDGET);
  EXPECT_EQ(word(WIDGET + MB_CAPTION_H), 32);
  put_u32(Y_WORD, 70);
  put_u32(COLOUR, 0x80402010);
  put_u32(field(TLS_ALIGN_X), 1);
  call<void>(CAPTION_OP, WIDGET, 20, Y_WORD, 16, COLOUR);
  EXPECT_EQ(get_u32(field(TLS_COLOUR)), 0x80402010u);
  EXPECT_EQ(get_u32(field(TLS_ALIGN_X)), u32(TEXT_ALIGN_CENTRE));
  EXPECT_EQ(word(field(TLS_BOX_X)), 32);
  EXPECT_EQ(word(field(TLS_BOX_Y)), 70);
  EXPECT_EQ(word(field(TLS_BOX_W)), 70);
  EXPECT_EQ(word(field(TLS_BOX_H)), 32 + 6 + 10);
  EXPECT_EQ(get_u32(field(TLS_LINE_COUNT)), 1u);  // the whole width holds both words
  EXPECT_EQ(get_u8(field(TLS_WORD_MODE)), 0);
  // The advance follows the height stored by FIT, not the single line drawn: 70 + 32 + 6 = 108.
  EXPECT_EQ(word(Y_WORD), 70 + word(WIDGET + MB_CAPTION_H) + 6);
}

TEST_F(MessageBox, FrameImageBordersTheBox) {
  build();
  render_core_test::plant_surface(SURFACE, {8, 8, 0, 1, 0, -1, 0, 0xffffffff});
  test::plant_holder(IMAGE_OBJECT, guest::RES_CLASS_SURFACE, SURFACE, IMAGE_VT);
  test::note_image_surface(SURFACE);  // the frame image is a directory object's
  put_vtable(IMAGE_VT, {0, 0, 0, 0, 0, TEXEL_SIZE});
  // Stands in for the image's size query and writes 64 x 32 through the two pointers it is given.
  // These come back as the last two arguments of the expected rectangle.
  on_call(TEXEL_SIZE, [this](GuestContext& c) {
    put_u32(reg_u32(c, R_A1), 64);
    put_u32(reg_u32(c, R_A2), 32);
  });
  put_u32(WIDGET + W_FRAME_IMAGE, IMAGE_OBJECT);
  put_f32(WIDGET + W_FRAME_ALPHA, 0.5f);
  // Scale, alpha and fade level are all 1, which leaves the frame alpha of 0.5 as the only factor:
  // 0.5 * 255 cut to 127, the 0x7f of the expected colour.
  put_f32(WIDGET + W_SCALE, 1.0f);
  put_f32(WIDGET + W_ALPHA, 1.0f);
  put_u32(WIDGET + W_FADE + WF_STATE, WF_SHOWN);
  put_f32(WIDGET + W_FADE + WF_LEVEL, 1.0f);
  sent();
  call<void>(FRAME, WIDGET);
  const auto drawn = sent();
  put_u32(COLOUR, 0x7fffffff);
  // The image reaches 10 beyond the box on every side: the box at 160, 124 of 320 x 50 becomes
  // 150, 114 of 340 x 70.
  call<void>(IMAGE_RECT, IMAGE_OBJECT, 150, 114, 340, 70, COLOUR, 0u, 255u, 0.0f, 0.0f, 64.0f, 32.0f);
  const auto expected = sent();
  EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(expected));
  EXPECT_EQ(values_of(drawn, 0x03), values_of(expected, 0x03));
  // Two corners are one sprite, so the image is stretched over the box in a single piece.
  EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);
  // Without an image: the plain panel.
  put_u32(WIDGET + W_FRAME_IMAGE, 0);
  call<void>(FRAME, WIDGET);
  const auto panel = sent();
  widget_draw_frame(ctx, WIDGET);
  EXPECT_EQ(panel, sent());
  EXPECT_FALSE(panel.empty());
}

TEST_F(MessageBox, NinePlacements) {
  build();
  // The free space is 320 across and 348 down. Across, that gives 32, 320 / 2 = 160 and 320 - 32 =
  // 288; down, 32, 348 / 2 = 174 and 348 - 32 = 316. An anchor outside the table falls back to the
  // centre but is still stored as given.
  put_u32(WIDGET + W_HEIGHT, 100);  // box 320 x 100 on 640 x 448, margins 32
  struct Case {
    s32 anchor, x, y;
  } cases[] = {{0, 32, 32},    {1, 160, 32},   {2, 288, 32},   {3, 32, 174},  {4, 288, 174},
               {5, 32, 316},   {6, 160, 316},  {7, 288, 316},  {8, 160, 174}, {9, 160, 174},
               {10, 160, 174}, {-1, 160, 174}, {99, 160, 174}};
  for (const Case& k : cases) {
    // Moved away first, so a position left by the previous case cannot satisfy this one.
    put_u32(WIDGET + W_X, 1);
    put_u32(WIDGET + W_Y, 1);
    call<void>(PLACE, WIDGET, k.anchor);
    EXPECT_EQ(word(WIDGET + MB_ANCHOR), k.anchor);
    EXPECT_EQ(word(WIDGET + W_X), k.x) << k.anchor;
    EXPECT_EQ(word(WIDGET + W_Y), k.y) << k.anchor;
  }
  // As wide as the display, at a right-hand position.
  put_u32(WIDGET + W_WIDTH, 640);
  // 640 - 640 - 32 = -32: the right margin is kept and x is not held at the left edge.
  call<void>(PLACE, WIDGET, 2);
  EXPECT_EQ(word(WIDGET + W_X), -32);
}

TEST_F(MessageBox, NegativeTimeoutLeavesItUnarmed) {
  // Not build(), which leaves the box in UIW_CLOSING: the checks below need one that starts
  // active.
  construct();
  call<void>(TIMEOUT, WIDGET, -1.0f);
  EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 0);
  call<void>(UPDATE_AT, WIDGET, 0.016f);
  EXPECT_EQ(state(), UIW_ACTIVE);
  // Zero expires at the next update.
  call<void>(TIMEOUT, WIDGET, 0.0f);
  EXPECT_EQ(get_u8(WIDGET + W_TIMEOUT_ARMED), 1);
  call<void>(UPDATE_AT, WIDGET, 0.016f);
  // Running out does more than clear the armed flag: it cancels the box.
  EXPECT_EQ(state(), UIW_CANCELLED);
}

}  // namespace message_box_test
}  // namespace text_ui_test
