// The credits roll: lines loaded from a string bank with the level markers, wrapped line heights,
// the two scrolling steps through a run of updates, the rewind, and the alpha over the box.
#include "guest/display/display.h"
#include "guest/front_end/credits_roll.h"
#include "guest/front_end/elements.h"
#include "guest/front_end/front_end.h"
#include "tests/guest/text_ui/text_fixture.h"

namespace text_ui_test {
namespace credits_roll_test {

using namespace guest;

// Drives the roll through its guest entry addresses and checks the fields each call leaves in the
// object at ROLL. The fixture plants fonts and one string bank, then constructs the roll; each
// test sets the box size before loading, because the load already measures the first line against
// the box width. Updates then feed the time step times the speed to the lead-in, the reveal and
// the top scroll. Some tests write fields such as CR_VISIBLE directly to reach a state without
// running the updates that lead to it.
constexpr u32 CTOR = 0x1e9850, REWIND = 0x1e98d0, SET_SIZE = 0x1e9900, LOAD = 0x1e9920,
              SET_SPEED = 0x1e9a60, UPDATE = 0x1e9a70, DRAW = 0x1e9af0, SCROLL_TOP = 0x1e9e20,
              REVEAL = 0x1e9f20, LINE_HEIGHT = 0x1e9ff0;
constexpr u32 ROLL = 0x540000, BANKS = 0x5b0000, BLOCK = 0x5b1000;
constexpr s32 BANK = 2;

class CreditsRoll : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    std::vector<Glyph> g = glyphs_of(u"abcdefx");
    g.push_back({u' ', 4, 5});
    make_font(g);  // lines 16 high, in slots 0 to 2
    text_set_font(ctx, 1, FONT);
    text_set_font(ctx, 2, FONT);
    put_u32(UI_BANK_COUNT, 4);
    put_u32(UI_BANK_TABLE, BANKS);
    for (u32 i = 0; i < 12; ++i) put_u32(BANKS + 4 * i, 0);
    put_u32(BANKS + UI_BANK_BYTES * BANK, BLOCK);
    // The markers 0 and 1 around a title; two names.
    bank({u"0", u"ab", u"1", u"cd", u"ef"});
    // Filled before the constructor runs, so a field it leaves alone keeps a recognisable value
    // instead of a lucky zero.
    for (u32 o = 0; o < CR_LINES + 4 * CRL_BYTES; o += 4) put_u32(ROLL + o, 0xdddddddd);
    call<u32>(CTOR, ROLL);
    put_words(ROLL + UE_X, {50, 60});
  }
  // An id-form block of strings with ids 1, 2, ...
  void bank(const std::vector<std::u16string>& texts) {
    const u32 n = u32(texts.size());
    // The block stores the last index, not the count, so texts must hold at least one string.
    put_u32(BLOCK + SB_LAST, n - 1);
    // Text offsets count from the start of the block, and the first string follows the last entry.
    u32 text = SB_ENTRIES + SB_ID_BYTES * n;
    for (u32 i = 0; i < n; ++i) {
      put_words(BLOCK + SB_ENTRIES + SB_ID_BYTES * i, {i + 1, text});
      put_u16string(BLOCK + text, texts[i]);
      // Two bytes for each character and two for the terminator: "ab" takes 6.
      text += 2 * u32(texts[i].size()) + 2;
    }
  }
  s32 word(u32 at) { return s32(get_u32(at)); }
  std::u16string line_text(s32 i) { return get_u16string(get_u32(roll_line(ROLL, i) + CRL_STRING)); }
  // Returns what was drawn since the previous call and starts a new list, so a call just before a
  // draw discards earlier output.
  std::vector<draw2d_test::GsWrite> sent() {
    run_vif1();
    const auto all = writes();
    test::gif_rec.path2.clear();
    begin(render_test::VIF1);
    return all;
  }
};

TEST_F(CreditsRoll, EveryEntryDoesItsOwnWork) {
  EXPECT_EQ(get_u32(ROLL + UE_VTABLE), CREDITS_ROLL_VT);
  EXPECT_EQ(get_f32(ROLL + UE_ALPHA), 1.0f);
  EXPECT_EQ(word(ROLL + CR_LINE_COUNT), 0);
  EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), fpu_cvt_s(s32(0xdddddddd)));  // box_h as the memory held it
  EXPECT_EQ(word(ROLL + CR_ZERO), 0);

  // Marks the element's own size, to show that SET_SIZE writes only the roll's box.
  put_words(ROLL + UE_W, {7, 8});
  call<void>(SET_SIZE, ROLL, 40, 32);
  EXPECT_EQ(word(ROLL + CR_BOX_W), 40);
  EXPECT_EQ(word(ROLL + CR_BOX_H), 32);
  EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), 32.0f);
  EXPECT_EQ(word(ROLL + UE_W), 7);

  call<void>(LOAD, ROLL, BANK);
  EXPECT_EQ(word(ROLL + CR_LINE_COUNT), 3);
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 16.0f);

  call<void>(SET_SPEED, ROLL, 8.0f);
  EXPECT_EQ(get_f32(ROLL + CR_SPEED), 8.0f);
  // Half a second at speed 8 moves 4: the lead-in goes from 32 to 28 and the reveal from 16 to 12.
  call<void>(UPDATE, ROLL, 0.5f);
  EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), 28.0f);
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 12.0f);

  // Less than the first line's 16, so it stays as an offset and no line leaves.
  call<void>(SCROLL_TOP, ROLL, 3.0f);
  EXPECT_EQ(get_f32(ROLL + CR_TOP_OFFSET), 3.0f);
  call<void>(REVEAL, ROLL, 2.0f);
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 10.0f);
  EXPECT_EQ(call<s32>(LINE_HEIGHT, ROLL, roll_line(ROLL, 0)), 16);

  // The reveal still has 10 to go, so no line would be visible yet without this.
  put_u32(ROLL + CR_VISIBLE, 1);
  sent();
  call<void>(DRAW, ROLL);
  EXPECT_FALSE(sent().empty());
  EXPECT_EQ(word(DRAW2D_CLIP_X1), 639);  // the clip back to the whole display
  EXPECT_EQ(word(DRAW2D_CLIP_Y1), 447);

  call<void>(REWIND, ROLL);
  EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), 32.0f);
  EXPECT_EQ(get_f32(ROLL + CR_TOP_OFFSET), 0.0f);
  // Rewinding leaves 0 here, unlike a load, which puts in the first line's height.
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 0.0f);
  EXPECT_EQ(word(ROLL + CR_VISIBLE), 0);
}

TEST_F(CreditsRoll, MarkersSetTheLevelOfTheLinesAfterThem) {
  call<void>(SET_SIZE, ROLL, 100, 32);
  call<void>(LOAD, ROLL, BANK);
  ASSERT_EQ(word(ROLL + CR_LINE_COUNT), 3);
  const std::pair<s32, std::u16string> expected[] = {{0, u"ab"}, {1, u"cd"}, {1, u"ef"}};
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(word(roll_line(ROLL, i) + CRL_LEVEL), expected[i].first) << i;
    EXPECT_EQ(get_u32(roll_line(ROLL, i) + CRL_COLOUR), 0xffffffffu);
    EXPECT_EQ(line_text(i), expected[i].second);
  }
  // A bank without string 1 gives an empty roll.
  call<void>(LOAD, ROLL, 3);
  EXPECT_EQ(word(ROLL + CR_LINE_COUNT), 0);
  EXPECT_EQ(word(ROLL + CR_BANK), 3);
}

TEST_F(CreditsRoll, WrappedLineIsSeveralLinesHigh) {
  bank({u"ab ab ab", u"cd"});
  call<void>(SET_SIZE, ROLL, 25, 32);
  call<void>(LOAD, ROLL, BANK);
  // At width 25 each "ab" gets a row of its own: 3 rows of 16.
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 48.0f);
  EXPECT_EQ(call<s32>(LINE_HEIGHT, ROLL, roll_line(ROLL, 0)), 48);
  EXPECT_EQ(get_u32(field(TLS_FONT_SLOT)), 0u);
  // The wrapped line leaves the top only once its whole height has passed.
  put_u32(ROLL + CR_VISIBLE, 2);
  call<void>(SCROLL_TOP, ROLL, 47.0f);
  EXPECT_EQ(word(ROLL + CR_FIRST), 0);
  // With the 47 already held this makes 64, exactly 48 + 16, so both lines leave and no offset
  // remains.
  call<void>(SCROLL_TOP, ROLL, 1.0f + 16.0f);  // and the next line with it
  EXPECT_EQ(word(ROLL + CR_FIRST), 2);
  EXPECT_EQ(word(ROLL + CR_VISIBLE), 0);
  EXPECT_EQ(get_f32(ROLL + CR_TOP_OFFSET), 0.0f);
}

TEST_F(CreditsRoll, UpdatesRevealAndScrollTheLines) {
  call<void>(SET_SIZE, ROLL, 100, 32);
  call<void>(LOAD, ROLL, BANK);
  call<void>(SET_SPEED, ROLL, 16.0f);
  struct After {
    s32 visible, first;
    f32 lead_in, reveal_left;
  } steps[] = {{1, 0, 16.0f, 16.0f}, {2, 0, 0.0f, 16.0f}, {2, 1, 0.0f, 16.0f},
               {1, 2, 0.0f, 16.0f},  {0, 3, 0.0f, 16.0f}};
  for (const After& k : steps) {
    call<void>(UPDATE, ROLL, 1.0f);
    EXPECT_EQ(word(ROLL + CR_VISIBLE), k.visible) << k.first;
    EXPECT_EQ(word(ROLL + CR_FIRST), k.first);
    EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), k.lead_in);
    EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), k.reveal_left);
  }
  // Every line has left: the next scroll starts the roll over.
  call<void>(SCROLL_TOP, ROLL, 5.0f);
  EXPECT_EQ(get_f32(ROLL + CR_LEAD_IN), 32.0f);
  EXPECT_EQ(get_f32(ROLL + CR_REVEAL_LEFT), 0.0f);
  EXPECT_EQ(word(ROLL + CR_FIRST), 0);
  // The 5 is applied after the restart, not lost with it, and the lead-in does not absorb it.
  EXPECT_EQ(get_f32(ROLL + CR_TOP_OFFSET), 5.0f);
}

TEST_F(CreditsRoll, OpaqueAtTheCentreLineClearAtTheEdges) {
  call<void>(SET_SIZE, ROLL, 100, 100);  // box 50, 60, 100 x 100: centre line 110
  call<void>(LOAD, ROLL, BANK);
  // With a single visible line, the text colour left after the draw is that line's.
  put_u32(ROLL + CR_VISIBLE, 1);
  put_f32(ROLL + UE_ALPHA, 0.5f);
  // The line's top lies at 60 plus the lead-in. At 25 it is halfway to the centre line, so 0.5 x
  // 0.5 x 255 = 63.75, cut to 63; at 50 the element's alpha alone gives 127.
  struct Case {
    f32 lead_in;
    u8 alpha;
  } cases[] = {{50.0f, 127}, {0.0f, 0}, {100.0f, 0}, {25.0f, 63}};
  for (const Case& k : cases) {
    put_f32(ROLL + CR_LEAD_IN, k.lead_in);
    call<void>(DRAW, ROLL);
    EXPECT_EQ(get_u32(field(TLS_COLOUR)), 0x00ffffffu | u32(k.alpha) << 24) << k.lead_in;
  }
  sent();
}

TEST_F(CreditsRoll, HugeStepEnds) {
  call<void>(SET_SIZE, ROLL, 100, 32);
  call<void>(LOAD, ROLL, BANK);
  put_f32(ROLL + CR_LEAD_IN, 0.0f);
  // Taking 16 from 1e30 leaves the same float, so a loop that only counted the step down would
  // never end.
  call<void>(SCROLL_TOP, ROLL, 1.0e30f);
  call<void>(REVEAL, ROLL, 1.0e30f);
  EXPECT_LE(word(ROLL + CR_FIRST), 3);
  // A level whose slot holds no font gives a line of no height: it leaves, and the step ends.
  call<void>(REWIND, ROLL);
  // The fixture fills slots 0 to 2 only, so level 3 finds no font.
  put_u32(roll_line(ROLL, 0) + CRL_LEVEL, 3);
  EXPECT_EQ(call<s32>(LINE_HEIGHT, ROLL, roll_line(ROLL, 0)), 0);
  call<void>(SCROLL_TOP, ROLL, 5.0f);
  EXPECT_EQ(word(ROLL + CR_FIRST), 1);
  // The rest of the step is dropped: carried on to the next line, 16 high, it would have shown as
  // an offset of 5.
  EXPECT_EQ(get_f32(ROLL + CR_TOP_OFFSET), 0.0f);
}

}  // namespace credits_roll_test
}  // namespace text_ui_test
