// Text elements on the real text module: the styled draw's state, the label and caption, the
// option selector and the level meter (its pips as they reach the GIF).
#include <string>

#include "guest/display/display.h"
#include "tests/guest/front_end/element_fixture.h"
#include "tests/guest/text_ui/text_fixture.h"

namespace front_end_test {
namespace element_texts_test {

using namespace guest;

// Calls the text elements' entries by guest address and checks what they leave in guest memory.
// The entries share one text layout state: a styled draw loads it with position, box, alignment
// and colours, so a test draws and then reads it back. For the meter's pips, and to show that
// nothing was drawn, the tests compare the GS writes that went out. Input entries are judged by
// their result, the stored index or level, and the listener calls recorded by the fixture. As the
// layout state outlives a draw, a test that expects no draw must first zero the colour there.
constexpr u32 ON_ATTACH = 0x2926c0, STYLED = 0x292440, LABEL_DRAW = 0x291ab0, LABEL_INPUT = 0x291b00,
              LABEL_SIZE = 0x291b50, LABEL_ALIGN = 0x291b70, LABEL_WRAP = 0x291b80,
              TEXT_DRAW = 0x2929d0, CHOICE_CTOR = 0x291ba0, CHOICE_SET_INDEX = 0x291e30,
              CHOICE_ADD = 0x291e70, CHOICE_CLEAR = 0x291ec0, CHOICE_DRAW = 0x291f10,
              CHOICE_STATE = 0x291fb0, CHOICE_INPUT = 0x292020, CHOICE_SIZE = 0x2920f0,
              CHOICE_LABEL_ALIGN = 0x292110, CHOICE_LABEL_WRAP = 0x292120,
              CHOICE_VALUE_ALIGN = 0x292130, CHOICE_VALUE_WRAP = 0x292140,
              CHOICE_VALUE_SIZE = 0x292150, METER_DRAW = 0x292170, METER_BOX = 0x2922e0,
              METER_SETUP = 0x292320, METER_INPUT = 0x292380;
// Four separate entries that must give the same answer for the same element, so the label test
// runs its check on each.
constexpr u32 CAN_FOCUS[] = {0x291b90, 0x292160, 0x292430, 0x2937c0};
constexpr u32 GET_FLAG[] = {0x292a10, 0x154f30};
// Guest addresses the tests use as scratch memory. The tables and the box and style records lie
// apart from the element, so filling an element does not reach them.
constexpr u32 ELEMENT = 0x430000, BOX = 0x431000, STYLE = 0x431100, COLOURS = 0x431200,
              TEXT_VT = 0x431300, METER_VT = 0x431400;

// Fixture that joins the element helpers to the text module's own fixture, with a font and two
// strings in guest memory.
class Texts : public ElementTestOn<text_ui_test::TextTest> {
 protected:
  void SetUp() override {
    ElementTestOn<text_ui_test::TextTest>::SetUp();
    // The font gets glyphs for the characters of both strings; a new string with other letters
    // needs them added here.
    make_font(text_ui_test::glyphs_of(u"Hi ab"));
    put_u16string(text_ui_test::STR, u"Hi");
    put_u16string(text_ui_test::STR2, u"ab");
  }
  // Reads one word of the shared layout state, which describes the latest styled draw and not a
  // particular element.
  u32 tls(u32 offset) { return get_u32(TEXT_STATE + offset); }
  // Runs the pending VIF1 data, takes the GS writes it gave, then empties the record and begins a
  // new VIF1 stream. Each call therefore returns just what was drawn since the one before, and a
  // call whose result is ignored discards earlier output.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  // Writes a five-word style: font 0, colour, the two shadow offsets and the shadow colour. With
  // both offsets left at 0 the style has no shadow.
  void style(u32 at, u32 colour, s32 sx = 0, s32 sy = 0, u32 shadow = 0) {
    put_words(at, {0, colour, u32(sx), u32(sy), shadow});
  }
  // Writes a text box: width, height and the two alignments as words, then the word mode as a
  // single byte.
  void box(u32 at, s32 w, s32 h, s32 ax, s32 ay, u8 mode) {
    put_words(at, {u32(w), u32(h), u32(ax), u32(ay)});
    put_u8(at + UTB_WORD_MODE, mode);
  }
};

TEST_F(Texts, StyledDrawLoadsTheLayoutState) {
  box(BOX, 200, 40, 1, 3, 1);
  struct Case {
    u32 colour;
    f32 alpha;
    u32 drawn, shadow;  // alpha bytes scaled
  };
  // Only the top byte is scaled, and the result is cut to a byte without a clamp. 0x80 at 0.5
  // gives 0x40, and the shadow's 0x40 gives 0x20. 0xff at 1.5 is 382, or 0x17e, of which 0x7e
  // stays.
  for (const Case& k : {Case{0x80112233, 0.5f, 0x40112233, 0x20000001}, Case{0x80112233, 0.0f, 0x00112233, 1},
                        Case{0x80112233, 1.0f, 0x80112233, 0x40000001},
                        Case{0xff112233, 1.5f, 0x7e112233, 0x60000001}}) {
    style(STYLE, k.colour, 2, 0, 0x40000001);  // one offset is enough for a shadow
    call<void>(STYLED, text_ui_test::STR, 30, 50, BOX, STYLE, k.alpha);
    EXPECT_EQ(tls(TLS_COLOUR), k.drawn);
    EXPECT_EQ(tls(TLS_SHADOW_COLOUR), k.shadow);
    EXPECT_EQ(get_u8(TEXT_STATE + TLS_SHADOW_ON), 1);
    EXPECT_EQ(tls(TLS_SHADOW_X), 2u);
    EXPECT_EQ(tls(TLS_SHADOW_Y), 0u);
  }
  // Position, box and alignment were the same in all four cases, so one check after the loop
  // covers them.
  EXPECT_EQ((std::vector<u32>{tls(TLS_BOX_X), tls(TLS_BOX_Y), tls(TLS_BOX_W), tls(TLS_BOX_H),
                              tls(TLS_ALIGN_X), tls(TLS_ALIGN_Y), get_u8(TEXT_STATE + TLS_WORD_MODE)}),
            (std::vector<u32>{30, 50, 200, 40, 1, 3, 1}));
  EXPECT_EQ(tls(TLS_LINE_COUNT), 1u);
  EXPECT_EQ(get_u32(text_ui_test::FONT + FONT_USES), 0u);  // acquired and released
  EXPECT_FALSE(sent().empty());

  // No shadow offsets: the shadow is off and the previous shadow settings stay.
  style(STYLE, 0xffffffff, 0, 0, 0x12345678);
  // This style's shadow colour has 0x345678 in its low bytes. Finding 0x000001 there afterwards,
  // and the old offset of 2, shows that a style without offsets writes neither setting.
  call<void>(STYLED, text_ui_test::STR, 0, 0, BOX, STYLE, 1.0f);
  EXPECT_EQ(get_u8(TEXT_STATE + TLS_SHADOW_ON), 0);
  EXPECT_EQ(tls(TLS_SHADOW_X), 2u);
  EXPECT_EQ(tls(TLS_SHADOW_COLOUR) & 0xffffff, 0x000001u);
}

TEST_F(Texts, LabelDrawsTheStyleOfItsStateAndReportsConfirm) {
  ui_element_init(ELEMENT);
  put_words(ELEMENT + UE_X, {12, 34});
  put_u32(ELEMENT + UE_ID, 6);
  put_u32(ELEMENT + ULB_STRING, text_ui_test::STR);
  // The colours differ in the last digit only, so the colour found after a draw tells which of the
  // four styles was used.
  for (u32 i = 0; i < 4; ++i) style(ELEMENT + ULB_STYLES + UTS_BYTES * i, 0xff000010 + i);
  call<void>(LABEL_SIZE, ELEMENT, 150, 20);
  call<void>(LABEL_ALIGN, ELEMENT, 2, 4);
  // The argument has bits above the low byte, and the byte stored must still be 1.
  call<void>(LABEL_WRAP, ELEMENT, 0x101u);
  // One size call has to fill both the element's own size and the label's box; if the two parted,
  // the text would be laid out in another area than the element covers.
  EXPECT_EQ((std::vector<u32>{get_u32(ELEMENT + UE_W), get_u32(ELEMENT + UE_H), get_u32(ELEMENT + ULB_BOX),
                              get_u32(ELEMENT + ULB_BOX + 4), get_u32(ELEMENT + ULB_BOX + 8),
                              get_u32(ELEMENT + ULB_BOX + 12), get_u8(ELEMENT + ULB_BOX + 16)}),
            (std::vector<u32>{150, 20, 150, 20, 2, 4, 1}));
  // Of these two states, 1 lets the element take focus and 3 does not, while the label is drawn in
  // both.
  for (u32 state : {1u, 3u}) {
    put_u32(ELEMENT + UE_FOCUS_STATE, state);
    call<void>(LABEL_DRAW, ELEMENT, 0.0f);
    EXPECT_EQ(tls(TLS_COLOUR), 0xff000010 + state);
    EXPECT_EQ(tls(TLS_BOX_X), 12u);
    EXPECT_EQ(tls(TLS_BOX_W), 150u);
    for (u32 entry : CAN_FOCUS) EXPECT_EQ(call<u32>(entry, ELEMENT), state == 3 ? 0u : 1u);
  }
  // Zero is a marker here: a styled draw would replace it with the colour of state 3, so it
  // survives only if the empty string stops the draw.
  put_u32(TEXT_STATE + TLS_COLOUR, 0);
  put_u32(ELEMENT + ULB_STRING, 0);
  call<void>(LABEL_DRAW, ELEMENT, 0.0f);
  EXPECT_EQ(tls(TLS_COLOUR), 0u);  // nothing drawn
  EXPECT_EQ(call<u32>(LABEL_INPUT, ELEMENT, 0x100u), 1u);  // no listener, still handled
  put_u32(ELEMENT + UE_LISTENER, LISTENER);
  // 0x101 contains the bit of 0x100 and is still refused, so confirm is matched as the whole input
  // value and not as one bit of it.
  EXPECT_EQ(call<u32>(LABEL_INPUT, ELEMENT, 0x101u), 0u);
  EXPECT_TRUE(listened.empty());
  EXPECT_EQ(call<u32>(LABEL_INPUT, ELEMENT, 0x100u), 1u);
  ASSERT_EQ(listened.size(), 1u);
  // The second word of a recorded call is the id of the element that reports.
  EXPECT_EQ(listened[0][1], 6u);
}

// The style a label, choice or meter draws its caption in is one of its four, by its focus state,
// in a font of the text module's five: a state past the four, or a font past the five, draws
// no text (and reads no style past the four), and a choice given such a state keeps its value's
// style.
TEST_F(Texts, AStateOrFontPastTheirTablesDrawsNoText) {
  struct Case {
    const char* what;
    u32 vtable, string_field, styles;
  };
  const Case classes[] = {{"label", UI_LABEL_VT, ULB_STRING, ULB_STYLES},
                          {"choice", UI_CHOICE_VT, UCH_LABEL, UCH_STYLES},
                          {"meter", UI_METER_VT, UMT_LABEL, UMT_STYLES}};
  // Kept in the same order as the classes above, because one index picks from both arrays.
  const u32 draws[] = {LABEL_DRAW, CHOICE_DRAW, METER_DRAW};
  for (u32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(classes[k].what);
    // The same memory serves all three classes in turn, so the fields of the last one are wiped
    // before the next is set up.
    for (u32 o = 0; o < 0x200; o += 4) put_u32(ELEMENT + o, 0);
    ui_element_init(ELEMENT);
    put_u32(ELEMENT, classes[k].vtable);
    put_words(ELEMENT + UE_X, {12, 34, 150, 20});
    put_u32(ELEMENT + classes[k].string_field, text_ui_test::STR);
    for (u32 i = 0; i < 4; ++i) style(ELEMENT + classes[k].styles + UTS_BYTES * i, 0xff000010 + i);
    // What lies where a fifth to eighth style would be: colours no style of the element has.
    for (u32 i = 4; i < 8; ++i) style(ELEMENT + classes[k].styles + UTS_BYTES * i, 0xff0000e0 + i);
    put_u32(ELEMENT + UMT_PIPS, 0);  // the meter's pips are not its caption
    // 4 is the first state past the table, and 0x80000000 is negative when read as signed, so a
    // check of the upper end alone on a signed value would let it through.
    for (u32 state : {4u, 7u, 0x80000000u}) {
      put_u32(ELEMENT + UE_FOCUS_STATE, state);
      put_u32(TEXT_STATE + TLS_COLOUR, 0);
      // Discards what earlier draws sent, so that the empty check below speaks of this draw alone.
      sent();
      call<void>(draws[k], ELEMENT, 0.0f);
      EXPECT_EQ(tls(TLS_COLOUR), 0u) << state;
      EXPECT_TRUE(sent().empty()) << state;
    }
    // Counter-check: the same element with a state inside the table does draw, so the silence
    // above comes from the state and not from the set-up.
    put_u32(ELEMENT + UE_FOCUS_STATE, 2);
    call<void>(draws[k], ELEMENT, 0.0f);
    EXPECT_EQ(tls(TLS_COLOUR), 0xff000012u) << "state 2 draws";
  }
  // The choice's value style keeps what it had for a state past the four.
  // (A fifth style would be the value style itself, and those after it the option words.)
  call<u32>(CHOICE_CTOR, ELEMENT);
  // Starts at 5 because slot 4 is the value style, which gets its own colour next. A read past the
  // table for state 5 would bring in 0xff0000e5.
  for (u32 i = 5; i < 8; ++i) style(ELEMENT + UCH_STYLES + UTS_BYTES * i, 0xff0000e0 + i);
  style(ELEMENT + UCH_VALUE_STYLE, 0xff123456);
  // The state itself is stored even though it has no style; only the copy into the value style is
  // left out.
  call<void>(CHOICE_STATE, ELEMENT, 5);
  EXPECT_EQ(get_u32(ELEMENT + UE_FOCUS_STATE), 5u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_VALUE_STYLE + UTS_COLOUR), 0xff123456u);

  // A style naming a font the text module has no slot for: nothing drawn (one line).
  box(BOX, 200, 40, 1, 3, 1);
  testing::internal::CaptureStderr();
  // The first font past the five slots, a negative one and one far outside, which would each index
  // beyond the font table.
  for (s32 font : {5, -1, 1000000}) {
    style(STYLE, 0xff445566);
    put_u32(STYLE + UTS_FONT, u32(font));
    put_u32(TEXT_STATE + TLS_COLOUR, 0);
    sent();
    call<void>(STYLED, text_ui_test::STR, 30, 50, BOX, STYLE, 1.0f);
    EXPECT_EQ(tls(TLS_COLOUR), 0u) << font;
    EXPECT_TRUE(sent().empty()) << font;
  }
  // Looks for the line about font 5, the first of the three tried.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[ui] a text style names font 5"),
            std::string::npos);
  // Counter-check with the same call and a valid font, so the refusals above are due to the font
  // number.
  style(STYLE, 0xff445566);
  call<void>(STYLED, text_ui_test::STR, 30, 50, BOX, STYLE, 1.0f);
  EXPECT_EQ(tls(TLS_COLOUR), 0xff445566u) << "font 0 draws";
}

TEST_F(Texts, CaptionBoxFollowsThePlacement) {
  ui_element_init(ELEMENT);
  put_vtable(TEXT_VT, {0, 0, 0, 0, 0x1ea0d0, 0x1ea430});
  put_u32(ELEMENT, TEXT_VT);
  put_f32(DISP_WIDTH_F, 640.0f);
  put_f32(DISP_HEIGHT_F, 448.0f);
  put_u32(ELEMENT + UE_ALIGN, UI_ALIGN_CENTRE);
  put_f32(ELEMENT + UE_SIZE_W, 0.5f);
  put_f32(ELEMENT + UE_SIZE_H, 0.25f);
  call<void>(ON_ATTACH, ELEMENT);
  // Half of 640 is 320 and a quarter of 448 is 112. Centring leaves (640 - 320) / 2 = 160 and (448
  // - 112) / 2 = 168, and the text box takes the same size as the element.
  EXPECT_EQ((std::vector<u32>{get_u32(ELEMENT + UE_X), get_u32(ELEMENT + UE_Y), get_u32(ELEMENT + UTX_BOX),
                              get_u32(ELEMENT + UTX_BOX + 4)}),
            (std::vector<u32>{160, 168, 320, 112}));
  put_u32(ELEMENT + UTX_STRING, text_ui_test::STR);
  box(ELEMENT + UTX_BOX, 320, 112, 0, 0, 0);
  style(ELEMENT + UTX_STYLE, 0xff00ff00);
  put_f32(ELEMENT + UE_ALPHA, 0.5f);
  call<void>(TEXT_DRAW, ELEMENT, 0.0f);
  // The element's alpha scales the style's: 0xff at 0.5 is 127.5, cut to 0x7f.
  EXPECT_EQ(tls(TLS_COLOUR), 0x7f00ff00u);
  EXPECT_EQ(tls(TLS_BOX_Y), 168u);
  EXPECT_EQ(tls(TLS_BOX_W), 320u);
  put_u8(ELEMENT + UTX_FLAG, 9);
  for (u32 entry : GET_FLAG) EXPECT_EQ(call<u32>(entry, ELEMENT), 9u);
}

TEST_F(Texts, ChoiceOptionsIndexAndSteps) {
  // A fill that is not zero makes the fields the constructor clears differ from those it leaves
  // alone.
  for (u32 o = 0; o < UCH_BYTES; o += 4) put_u32(ELEMENT + o, 0xbbbbbbbb);
  EXPECT_EQ(call<u32>(CHOICE_CTOR, ELEMENT), ELEMENT);
  EXPECT_EQ(get_u32(ELEMENT), UI_CHOICE_VT);
  EXPECT_EQ(get_u32(ELEMENT + UCH_VALUE_STYLE + UTS_COLOUR), 0xffffffffu);
  EXPECT_EQ(get_u32(ELEMENT + UCH_STYLES + 3 * UTS_BYTES + UTS_SHADOW_COLOUR), 0u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_LABEL_BOX + UTB_ALIGN_Y), 0u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_VALUE_DX), 0xbbbbbbbbu);  // the native sets it
  // The sixteenth option word. At most fifteen options are accepted, so it stays 0 even when the
  // list is full.
  EXPECT_EQ(get_u32(ELEMENT + UCH_OPTIONS + 60), 0u);

  EXPECT_EQ(call<u32>(CHOICE_INPUT, ELEMENT, 0x8u), 0u);  // no options
  EXPECT_EQ(call<u32>(CHOICE_ADD, ELEMENT, 0u), 0u);
  // These option values are only stored and counted in this test, never drawn, so no strings need
  // to lie at the addresses.
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(call<u32>(CHOICE_ADD, ELEMENT, 0x700000 + i), 1u);
  EXPECT_EQ(call<u32>(CHOICE_ADD, ELEMENT, 0x700100u), 0u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_COUNT), 15u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_OPTIONS + 60), 0u);
  // Valid indices run from 0 to the count less one, here 0 to 14; a refused index answers 0.
  EXPECT_EQ(call<u32>(CHOICE_SET_INDEX, ELEMENT, 15), 0u);
  EXPECT_EQ(call<u32>(CHOICE_SET_INDEX, ELEMENT, -1), 0u);
  EXPECT_EQ(call<u32>(CHOICE_SET_INDEX, ELEMENT, 14), 1u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_INDEX), 14u);

  put_u32(ELEMENT + UE_LISTENER, LISTENER);
  put_u32(ELEMENT + UE_ID, 3);
  struct Case {
    u32 bit, result, index;
  };
  // The cases run in order and each starts from the index the last one left, at first 14. 0x8
  // steps on and wraps from 14 to 0, 0x4 steps back and wraps from 0 to 14, then goes to 13. Both
  // bits together, or another bit, change nothing.
  for (const Case& k : {Case{0x8, 1, 0}, Case{0x4, 1, 14}, Case{0x4, 1, 13}, Case{0xc, 0, 13}, Case{0x1, 0, 13}}) {
    listened.clear();
    EXPECT_EQ(call<u32>(CHOICE_INPUT, ELEMENT, k.bit), k.result);
    EXPECT_EQ(get_u32(ELEMENT + UCH_INDEX), k.index);
    // The result is 0 or 1, so it is also the number of listener calls expected.
    EXPECT_EQ(listened.size(), k.result);
  }
  EXPECT_EQ(call<u32>(CHOICE_CLEAR, ELEMENT), 1u);
  // The three words are joined with OR, so the sum is 0 only if every one was cleared.
  EXPECT_EQ(get_u32(ELEMENT + UCH_COUNT) | get_u32(ELEMENT + UCH_INDEX) | get_u32(ELEMENT + UCH_OPTIONS), 0u);
  call<u32>(CHOICE_ADD, ELEMENT, 0x700000u);
  for (u32 bit : {0x4u, 0x8u}) {
    listened.clear();
    EXPECT_EQ(call<u32>(CHOICE_INPUT, ELEMENT, bit), 1u);  // one option: stays at 0, still told
    EXPECT_EQ(get_u32(ELEMENT + UCH_INDEX), 0u);
    // The third word is taken from the recorded call itself, so this checks the number of calls,
    // the listener and the id, but not that word.
    EXPECT_EQ(listened, (std::vector<std::array<u32, 3>>{{LISTENER, 3, listened[0][2]}}));
  }
}

TEST_F(Texts, ChoiceDrawsCaptionThenValueInTheCaptionStyle) {
  call<u32>(CHOICE_CTOR, ELEMENT);
  put_words(ELEMENT + UE_X, {40, 60});
  // The value's offset from the element: with the element at 40, 60 the value belongs at 140, 65.
  put_words(ELEMENT + UCH_VALUE_DX, {100, 5});
  // The shadow offset varies with the state as well as the colour, so the check after the state
  // change shows that more of the style than its colour is copied.
  for (u32 i = 0; i < 4; ++i) style(ELEMENT + UCH_STYLES + UTS_BYTES * i, 0xff000020 + i, 0, i, 0x11);
  call<void>(CHOICE_SIZE, ELEMENT, 90, 16);
  call<void>(CHOICE_LABEL_ALIGN, ELEMENT, 2, 4);
  call<void>(CHOICE_LABEL_WRAP, ELEMENT, 1u);
  call<void>(CHOICE_VALUE_SIZE, ELEMENT, 70, 14);
  call<void>(CHOICE_VALUE_ALIGN, ELEMENT, 0, 1);
  call<void>(CHOICE_VALUE_WRAP, ELEMENT, 0u);
  EXPECT_EQ(get_u32(ELEMENT + UE_W), 90u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_LABEL_BOX + UTB_W), 90u);
  EXPECT_EQ(get_u8(ELEMENT + UCH_LABEL_BOX + UTB_WORD_MODE), 1);
  call<void>(CHOICE_STATE, ELEMENT, 1);
  EXPECT_EQ(get_u32(ELEMENT + UE_FOCUS_STATE), 1u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_VALUE_STYLE + UTS_COLOUR), 0xff000021u);
  EXPECT_EQ(get_u32(ELEMENT + UCH_VALUE_STYLE + UTS_SHADOW_Y), 1u);

  // Caption only: the value slot is empty.
  put_u32(ELEMENT + UCH_LABEL, text_ui_test::STR);
  // The layout state keeps one draw only, so caption and value are each drawn alone to be seen.
  call<void>(CHOICE_DRAW, ELEMENT, 0.0f);
  EXPECT_EQ((std::vector<u32>{tls(TLS_BOX_X), tls(TLS_BOX_W), tls(TLS_ALIGN_X), tls(TLS_COLOUR)}),
            (std::vector<u32>{40, 90, 2, 0xff000021}));
  // Value with no caption: beside the element, in the value box.
  call<u32>(CHOICE_ADD, ELEMENT, text_ui_test::STR2);
  put_u32(ELEMENT + UCH_LABEL, 0);
  // Going back to state 0 changes the value's colour from 0xff000021 to 0xff000020, which tells
  // this draw from the previous one.
  call<void>(CHOICE_STATE, ELEMENT, 0);
  call<void>(CHOICE_DRAW, ELEMENT, 0.0f);
  EXPECT_EQ((std::vector<u32>{tls(TLS_BOX_X), tls(TLS_BOX_Y), tls(TLS_BOX_W), tls(TLS_ALIGN_Y), tls(TLS_COLOUR)}),
            (std::vector<u32>{140, 65, 70, 1, 0xff000020}));
}

TEST_F(Texts, MeterPipsAndLevel) {
  ui_element_init(ELEMENT);
  put_vtable(METER_VT, {0, 0, 0, 0, 0x1ea0d0, 0x1ea430});
  put_u32(ELEMENT, METER_VT);
  put_words(ELEMENT + UE_X, {10, 20});
  put_u32(ELEMENT + UE_ID, 8);
  put_u32(ELEMENT + UMT_LEVEL, 0);
  box(BOX, 50, 12, 1, 1, 1);
  call<u32>(METER_BOX, ELEMENT, BOX);  // the set size answers nothing
  EXPECT_EQ(get_u32(ELEMENT + UE_W), 50u);
  EXPECT_EQ(get_u8(ELEMENT + UMT_LABEL_BOX + UTB_WORD_MODE), 1);
  // The defaults of the native: 10 pips of 2 x 2, gap 2, off 44 44 44 FF, on FF FF FF FF.
  put_u32(reg_u32(ctx, R_SP), 10);
  // The element and seven settings fill the eight argument registers. The pip count is the ninth
  // argument and is read from the stack, so it has to be stored there before this call.
  call<void>(METER_SETUP, ELEMENT, 3, 4, 2, 2, 2, colour(COLOURS, 0xffffffff), colour(COLOURS + 4, 0xff444444));
  EXPECT_EQ(get_u32(ELEMENT + UMT_PIPS), 10u);
  EXPECT_EQ(get_u32(ELEMENT + UMT_LEVEL), 0u);
  struct Case {
    s32 level, pips;
    f32 alpha;
  };
  // No pip lit, all lit, some lit at half alpha, and a level above the pip count, where all three
  // pips are lit and no more are drawn.
  for (const Case& k : {Case{0, 10, 1.0f}, Case{10, 10, 1.0f}, Case{4, 10, 0.5f}, Case{7, 3, 1.0f}}) {
    put_u32(ELEMENT + UMT_LEVEL, u32(k.level));
    put_u32(ELEMENT + UMT_PIPS, u32(k.pips));
    put_f32(ELEMENT + UE_ALPHA, k.alpha);
    sent();
    call<void>(METER_DRAW, ELEMENT, 0.0f);  // no caption: pips only
    const auto drawn = sent();
    for (s32 i = 0; i < k.pips; ++i) {
      const u32 c = i < k.level ? 0xffffffff : 0xff444444;
      // Builds the expected output with the plain rectangle draw. A pip starts at element x 10 +
      // box width 50 + offset 3, then 4 further for each one (2 wide, gap 2), so the second is at
      // 67; y is 20 + 4. Alpha 0.5 turns 0xff into 0x7f.
      draw2d_fill_rect(ctx, 10 + 50 + 3 + 4 * i, 24, 2, 2,
                       colour(COLOURS + 8, (c & 0xffffff) | u32(k.alpha == 1.0f ? 0xff : 0x7f) << 24));
    }
    // The meter's own writes were taken before the loop, so this second take holds just the
    // expected rectangles.
    EXPECT_EQ(drawn, sent()) << k.level;
  }
  put_u32(ELEMENT + UMT_PIPS, 10);
  put_u32(ELEMENT + UE_LISTENER, LISTENER);
  struct Step {
    s32 from;
    u32 bit, result;
    s32 to;
  };
  // Unlike the choice, the meter stops at its ends: 0 does not step down and 10 does not step up,
  // and the listener hears nothing. A level of 12, above the 10 pips, steps down to 11 and is not
  // pulled into range first.
  for (const Step& k : {Step{0, 0x4, 0, 0}, Step{0, 0x8, 1, 1}, Step{10, 0x8, 0, 10}, Step{10, 0x4, 1, 9},
                        Step{12, 0x4, 1, 11}, Step{5, 0x100, 0, 5}}) {
    put_u32(ELEMENT + UMT_LEVEL, u32(k.from));
    listened.clear();
    EXPECT_EQ(call<u32>(METER_INPUT, ELEMENT, k.bit), k.result);
    EXPECT_EQ(s32(get_u32(ELEMENT + UMT_LEVEL)), k.to);
    EXPECT_EQ(listened.size(), k.result);
    if (k.result != 0) {
      EXPECT_EQ(listened[0][1], 8u);
    }
  }
}

}  // namespace element_texts_test
}  // namespace front_end_test
