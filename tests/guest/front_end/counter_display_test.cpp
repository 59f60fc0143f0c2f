// The counter display: its text (label, blank, value), measuring from the icon or the text,
// placement from either edge, the fades and the icon and text drawing.
#include <limits>

#include "guest/display/display.h"
#include "guest/front_end/counter_display.h"
#include "guest/front_end/elements.h"
#include "guest/system/system.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace text_ui_test {
namespace counter_display_test {

using namespace guest;

constexpr u32 DTOR = 0x2e0020, PLACE = 0x2e0070, FADE_TIMES = 0x2e0120, SHOW = 0x2e0130,
              MEASURE = 0x2e01e0, UPDATE = 0x2e02b0, DRAW_ICON = 0x2e0300, DRAW_TEXT = 0x2e0490;
constexpr u32 IMAGE_RECT = 0x291010;
constexpr u32 DISPLAY = 0x540000, RECORD = 0x541000, LABEL = 0x542000, COLOUR = 0x543000;
constexpr u32 ICON = 0x571000, ICON_VT = 0x571100, PIXEL_SIZE = 0x5f1300, SURFACE = 0x572000;
constexpr u32 FADE_STATE_TABLE = 0x373a90;

class Counter : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    put_jump_table(FADE_STATE_TABLE, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});
    put_f32(DISP_WIDTH_F, 640.0f);
    put_f32(DISP_HEIGHT_F, 448.0f);
    // Letters and digits 10 wide, a blank advancing 5, lines 16 high.
    std::vector<Glyph> g = glyphs_of(u"ab0123456789");
    g.push_back({u' ', 4, 5});
    make_font(g);
    put_u16string(LABEL, u"ab");
    // As the owner's constructor leaves it, bound to a record showing 42.
    for (u32 o = 0; o < CD_BYTES; o += 4) put_u32(DISPLAY + o, 0);
    put_u32(DISPLAY + CD_VTABLE, COUNTER_VT);
    fade_init(ctx, DISPLAY + CD_FADE);
    put_u32(DISPLAY + CD_FADE + SF_STATE, SF_SHOWN);
    put_f32(DISPLAY + CD_FADE + SF_LEVEL, 1.0f);
    put_u32(DISPLAY + CD_RECORD, RECORD);
    put_u32(RECORD + CD_RECORD_VALUE, 42);
    put_u32(DISPLAY + CD_LABEL, LABEL);
    render_core_test::plant_surface(SURFACE, {8, 8, 0, 1, 0, -1, 0, 0xffffffff});
    test::plant_holder(ICON, guest::RES_CLASS_SURFACE, SURFACE, ICON_VT);
    test::note_image_surface(SURFACE);  // the icon is a directory object's
    put_vtable(ICON_VT, {0, 0, 0, 0, 0, PIXEL_SIZE});
    on_call(PIXEL_SIZE, [this](GuestContext& c) {
      put_u32(reg_u32(c, R_A1), 24);
      put_u32(reg_u32(c, R_A2), 12);
    });
  }
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
  s32 word(u32 at) { return s32(get_u32(at)); }
  s32 fade_state() { return word(DISPLAY + CD_FADE + SF_STATE); }
};

TEST_F(Counter, EveryEntryDoesItsOwnWork) {
  put_u32(DISPLAY + CD_VTABLE, 0x395ee8);
  EXPECT_EQ(call<u32>(DTOR, DISPLAY, 0), DISPLAY);
  EXPECT_EQ(get_u32(DISPLAY + CD_VTABLE), COUNTER_VT);
  const u32 low = get_u32(0);
  EXPECT_EQ(call<u32>(DTOR, 0, 1), 0u);
  EXPECT_EQ(get_u32(0), low);

  call<void>(MEASURE, DISPLAY);  // "ab 42": the last digit adds its width
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 45);
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_H), 16);

  put_f32(DISPLAY + CD_FRAC_X, 0.25f);
  put_f32(DISPLAY + CD_FRAC_Y, 0.5f);
  call<void>(PLACE, DISPLAY);
  EXPECT_EQ(get_f32(DISPLAY + CD_X), 160.0f);
  EXPECT_EQ(get_f32(DISPLAY + CD_Y), 224.0f);

  call<void>(FADE_TIMES, DISPLAY, 0.5f, 0.25f);
  EXPECT_EQ(get_f32(DISPLAY + CD_FADE_IN), 0.5f);
  EXPECT_EQ(get_f32(DISPLAY + CD_FADE_OUT), 0.25f);
  call<void>(SHOW, DISPLAY, 0);
  EXPECT_EQ(fade_state(), SF_FALLING);
  EXPECT_EQ(get_f32(DISPLAY + CD_FADE + SF_RATE), 4.0f);

  call<void>(UPDATE, DISPLAY, 0.125f);  // half faded, drawn
  EXPECT_EQ(get_f32(DISPLAY + CD_FADE + SF_LEVEL), 0.5f);
  EXPECT_FALSE(sent().empty());

  call<void>(DRAW_TEXT, DISPLAY);
  EXPECT_EQ(get_u32(field(TLS_COLOUR)), 0x7fffffffu);
  EXPECT_FALSE(sent().empty());

  put_u32(DISPLAY + CD_ICON, ICON);
  call<void>(DRAW_ICON, DISPLAY);
  EXPECT_EQ(draw2d_test::corners(sent()).size(), 2u);
}

TEST_F(Counter, TextIsLabelBlankAndValue) {
  struct Case {
    u32 label;
    s32 value, width;
  } cases[] = {{LABEL, 42, 45}, {0, 42, 20}, {0, 0, 10}, {LABEL, 1234, 65}};
  for (const Case& k : cases) {
    put_u32(DISPLAY + CD_LABEL, k.label);
    put_u32(RECORD + CD_RECORD_VALUE, u32(k.value));
    call<void>(MEASURE, DISPLAY);
    EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), k.width) << k.value;
  }
}

// A label too long for the text's 256-character buffer is cut so that the blank and the value
// still fit; the callers' frames above the buffer stay as they were, and the measured and the
// drawn text are the same.
TEST_F(Counter, LongLabelIsCutToTheTextBuffer) {
  constexpr u32 GUARD = 0x5a17c0de, GUARD_BYTES = 256, NUMBER = 0x544000;
  struct Case {
    u32 label_chars;
    s32 value;
    u32 shown_chars;  // of the label
  } cases[] = {
      {2, 42, 2},       {252, 42, 252},  // fits: 256 characters with the terminator
      {253, 42, 252},   {300, 42, 252},  {300, 7, 253},
      {300, -2147483647 - 1, 244},      // the longest value: ten characters
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.label_chars << " characters, value " << k.value);
    put_u16string(LABEL, std::u16string(k.label_chars, u'a'));
    put_u32(RECORD + CD_RECORD_VALUE, u32(k.value));
    u16str_from_int(ctx, NUMBER, k.value);  // the value as the text module writes it
    const std::u16string expected =
        std::u16string(k.shown_chars, u'a') + u" " + get_u16string(NUMBER);
    // The callers' frames: guard words right above the stack pointer the display runs with.
    const u32 sp = reg_u32(ctx, R_SP);
    reg_set_u32(ctx, R_SP, sp - GUARD_BYTES);
    for (u32 o = 0; o < GUARD_BYTES; o += 4) put_u32(sp - GUARD_BYTES + o, GUARD);
    call<void>(MEASURE, DISPLAY);
    call<void>(DRAW_TEXT, DISPLAY);
    u32 changed = 0;
    for (u32 o = 0; o < GUARD_BYTES; o += 4) changed += get_u32(sp - GUARD_BYTES + o) != GUARD;
    reg_set_u32(ctx, R_SP, sp);
    EXPECT_EQ(changed, 0u);
    // The drawn line is the whole text, and it is the one measured.
    const u32 line = text_line(TEXT_STATE, 0);
    std::u16string drawn;
    for (u32 p = get_u32(line + TL_START); p < get_u32(line + TL_END) && drawn.size() < 512; p += 2)
      drawn += char16_t(get_u16(p));
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(get_u32(field(TLS_LINE_COUNT)), 1u);
    EXPECT_EQ(word(field(TLS_BOX_W)), word(DISPLAY + CD_CONTENT_W));
    if (k.value == 42) {
      EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), s32(10 * k.shown_chars + 25));
    }
  }
}

// A label cut for the buffer inside a markup tag ends before the tag's '{' (the text module would
// run the open tag over the blank and the value); one cut before or after a tag keeps the tags
// it holds whole. A label whose own tag does not close ends there too. The blank and the value
// are always drawn, and measured as drawn.
TEST_F(Counter, ALabelNeverEndsInsideATag) {
  constexpr s32 KEPT = 252;  // the label characters the buffer keeps beside " 42"
  std::vector<Glyph> g = glyphs_of(u"ab0123456789{}color=9");
  g.push_back({u' ', 4, 5});
  make_font(g);
  plant_keywords();
  const std::u16string tag = u"{color r=9}";
  const std::u16string a(240, u'a'), b(40, u'b');
  struct Case {
    const char* what;
    std::u16string label, shown;
  } cases[] = {
      {"cut inside the tag", a + std::u16string(10, u'a') + tag + b, a + std::u16string(10, u'a')},
      {"cut right after the tag's '{'", a + std::u16string(11, u'a') + tag + b,
       a + std::u16string(11, u'a')},
      {"cut right after the tag", a + u"a" + tag + b, a + u"a" + tag},
      {"cut before the tag", a + std::u16string(12, u'a') + tag + b, a + std::u16string(12, u'a')},
      {"a short label with a tag", u"ab" + tag + u"ab", u"ab" + tag + u"ab"},
      {"a short label whose tag stays open", u"ab{color r=9", u"ab"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_LE(k.shown.size(), size_t(KEPT));
    put_u16string(LABEL, k.label);
    call<void>(MEASURE, DISPLAY);
    call<void>(DRAW_TEXT, DISPLAY);
    const u32 line = text_line(TEXT_STATE, 0);
    std::u16string drawn;
    for (u32 p = get_u32(line + TL_START); p < get_u32(line + TL_END) && drawn.size() < 512; p += 2)
      drawn += char16_t(get_u16(p));
    EXPECT_EQ(drawn, k.shown + u" 42");
    // the tags measure nothing: every letter and digit 10 wide, the blank 5
    s32 letters = 0;
    for (size_t i = 0; i < k.shown.size(); ++i) {
      if (k.shown[i] == u'{') i = k.shown.find(u'}', i);
      else ++letters;
    }
    EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 10 * letters + 5 + 20);
    EXPECT_EQ(word(field(TLS_BOX_W)), word(DISPLAY + CD_CONTENT_W));
  }
}

// A display no record is bound to yet shows its label alone: nothing is read at the record's
// place in low memory (one line).
TEST_F(Counter, WithoutABoundRecordTheValueIsLeftOut) {
  put_u32(DISPLAY + CD_RECORD, 0);
  put_u32(CD_RECORD_VALUE, 42);  // what low memory holds where a record at 0 would keep its value
  testing::internal::CaptureStderr();
  call<void>(MEASURE, DISPLAY);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[counter]"), std::string::npos);
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 20) << "\"ab\" alone";
  put_u32(DISPLAY + CD_LABEL, 0);
  call<void>(MEASURE, DISPLAY);
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 0);
}

TEST_F(Counter, PlacedFromEitherEdgeByItsContent) {
  put_f32(DISPLAY + CD_FRAC_X, 0.25f);
  put_f32(DISPLAY + CD_FRAC_Y, 0.5f);
  put_u8(DISPLAY + CD_FROM_RIGHT, 1);
  put_u8(DISPLAY + CD_FROM_BOTTOM, 1);
  call<void>(PLACE, DISPLAY);
  EXPECT_EQ(get_f32(DISPLAY + CD_X), 640.0f - 160.0f - 45.0f);
  EXPECT_EQ(get_f32(DISPLAY + CD_Y), 448.0f - 224.0f - 16.0f);
  // The icon's size, not the text's.
  put_u32(DISPLAY + CD_ICON, ICON);
  call<void>(PLACE, DISPLAY);
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 24);
  EXPECT_EQ(get_f32(DISPLAY + CD_X), 640.0f - 160.0f - 24.0f);
  EXPECT_EQ(get_f32(DISPLAY + CD_Y), 448.0f - 224.0f - 12.0f);
}

TEST_F(Counter, ShortFadesSwitchAtOnce) {
  struct Case {
    u32 flag;
    f32 time;
    s32 state;
    f32 level, rate;
  } cases[] = {{1, 0.005f, SF_SHOWN, 1.0f, 0.0f},  {1, 0.01f, SF_RISING, 0.5f, 100.0f},
               {0, 0.0f, SF_IDLE, 0.0f, 0.0f},     {0, 0.5f, SF_FALLING, 0.5f, 2.0f},
               {1, -1.0f, SF_SHOWN, 1.0f, 0.0f},
               // A NaN fade time is no time either: at once.
               {1, std::numeric_limits<f32>::quiet_NaN(), SF_SHOWN, 1.0f, 0.0f},
               {0, std::numeric_limits<f32>::quiet_NaN(), SF_IDLE, 0.0f, 0.0f}};
  for (const Case& k : cases) {
    put_f32(DISPLAY + CD_FADE + SF_LEVEL, 0.5f);
    put_f32(DISPLAY + CD_FADE + SF_RATE, 0.0f);
    call<void>(FADE_TIMES, DISPLAY, k.time, k.time);
    call<void>(SHOW, DISPLAY, k.flag);
    EXPECT_EQ(fade_state(), k.state) << k.time;
    EXPECT_EQ(get_f32(DISPLAY + CD_FADE + SF_LEVEL), k.level) << k.time;
    EXPECT_EQ(get_f32(DISPLAY + CD_FADE + SF_RATE), k.rate) << k.time;
  }
}

// A negative or NaN frame time is no time: a fade on its way stays where it is.
TEST_F(Counter, TimesOfNoTimeMoveNoFade) {
  for (f32 dt : {-0.5f, std::numeric_limits<f32>::quiet_NaN()}) {
    put_u32(DISPLAY + CD_FADE + SF_STATE, SF_RISING);
    put_f32(DISPLAY + CD_FADE + SF_LEVEL, 0.5f);
    put_f32(DISPLAY + CD_FADE + SF_RATE, 2.0f);
    call<void>(UPDATE, DISPLAY, dt);
    EXPECT_EQ(fade_state(), SF_RISING) << dt;
    EXPECT_EQ(get_f32(DISPLAY + CD_FADE + SF_LEVEL), 0.5f) << dt;
  }
}

TEST_F(Counter, HiddenDisplayIsNotMeasuredOrDrawn) {
  put_u32(DISPLAY + CD_FADE + SF_STATE, SF_IDLE);
  put_u32(DISPLAY + CD_CONTENT_W, 777);
  sent();
  call<void>(UPDATE, DISPLAY, 0.1f);
  EXPECT_EQ(word(DISPLAY + CD_CONTENT_W), 777);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Counter, TextBoxCentredOnTheOffsetPosition) {
  put_f32(DISPLAY + CD_X, 100.7f);
  put_f32(DISPLAY + CD_Y, 50.9f);
  put_f32(DISPLAY + CD_TEXT_DX, 3.9f);
  put_f32(DISPLAY + CD_TEXT_DY, -2.5f);
  put_f32(DISPLAY + CD_FADE + SF_LEVEL, 0.25f);  // alpha 63
  call<void>(DRAW_TEXT, DISPLAY);
  EXPECT_EQ(word(field(TLS_BOX_X)), 100 + 3 - 45 / 2);
  EXPECT_EQ(word(field(TLS_BOX_Y)), 50 - 2);
  EXPECT_EQ(word(field(TLS_BOX_W)), 45);
  EXPECT_EQ(word(field(TLS_BOX_H)), 16);
  EXPECT_EQ(get_u32(field(TLS_COLOUR)), 0x3fffffffu);
  EXPECT_EQ(get_u32(field(TLS_SHADOW_COLOUR)), 0x3f000000u);
  EXPECT_EQ(get_u8(field(TLS_SHADOW_ON)), 1);
  EXPECT_EQ(word(field(TLS_SHADOW_X)), 2);
  EXPECT_EQ(word(field(TLS_SHADOW_Y)), 1);
  EXPECT_EQ(get_u32(field(TLS_LINE_COUNT)), 1u);
  EXPECT_EQ(get_u32(field(TLS_CHAR_COUNT)), 5u);
}

TEST_F(Counter, IconDrawsAsAnImageRectangle) {
  put_u32(DISPLAY + CD_ICON, ICON);
  put_f32(DISPLAY + CD_X, 30.8f);
  put_f32(DISPLAY + CD_Y, 40.2f);
  put_f32(DISPLAY + CD_FADE + SF_LEVEL, 0.5f);
  sent();
  call<void>(DRAW_ICON, DISPLAY);
  const auto drawn = sent();
  put_u32(COLOUR, 0x7fffffff);
  call<void>(IMAGE_RECT, ICON, 30, 40, 24, 12, COLOUR, 0u, 255u, 0.0f, 0.0f, 24.0f, 12.0f);
  const auto expected = sent();
  EXPECT_EQ(draw2d_test::corners(drawn), draw2d_test::corners(expected));
  EXPECT_EQ(values_of(drawn, 0x03), values_of(expected, 0x03));
  EXPECT_EQ(draw2d_test::corners(drawn).size(), 2u);
  // An icon not loaded yet draws nothing.
  put_u32(ICON + IMAGE_HOLDER_SURFACE, 0);
  call<void>(DRAW_ICON, DISPLAY);
  EXPECT_TRUE(sent().empty());
}

}  // namespace counter_display_test
}  // namespace text_ui_test
