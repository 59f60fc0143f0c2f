#include <cmath>

#include "guest/script/script.h"
#include "tests/guest/text_ui/text_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace script_test {
namespace captions_test {

using namespace guest;

constexpr u32 UPDATE = 0x24f730, TABLE_SELECT = 0x24f6c0, DRAW = 0x24f520, SET_STATE = 0x24f8b0;
// The system settings' mode id, which picks the caption variant.
constexpr u32 SETTINGS_MODE_ID = 0x3bac50;
constexpr u32 OPTION = 0x399ed8, FRAME_STEP = 0x39992c;
constexpr u32 DISPLAY_W = 0x3999b4, DISPLAY_H = 0x3999bc, MARGIN_X = 0x3999dc, MARGIN_Y = 0x3999e0;
constexpr u32 TRACK = 0x1800000, TABLE = 0x1810000, TABLE_1 = 0x1820000, TABLE_2 = 0x1830000;
constexpr u32 INDEX = TRACK + 32, REMAINING = TRACK + 36, MODE = TRACK + 40;

struct Caption {
  f32 start, end;
  u32 always = 0;
};

// Captions drawn by the real text module: a font of the captions' characters in slot 3, over
// the 2-D drawing fixture's packet contexts and display.
class Captions : public text_ui_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    make_font(text_ui_test::glyphs_of(u"abcd"));
    text_set_font(ctx, 3, text_ui_test::FONT);
    put_u32(DISPLAY_W, 640);
    put_u32(DISPLAY_H, 448);
    put_u32(MARGIN_X, 32);
    put_u32(MARGIN_Y, 24);
    put_f32(FRAME_STEP, 0.5f);
    put_u8(OPTION, 1);
    put_words(TRACK + 20, {TABLE, 0, 0, 0, 0, 0});
    table(TABLE, {{1.0f, 4.0f}, {5.0f, 6.0f}, {6.5f, 7.0f}});
  }
  // A caption table; caption i's text (one UTF-16 unit) lies at table + 0x100 + 4 * i.
  void table(u32 at, const std::vector<Caption>& captions) {
    put_u32(at + 8, u32(captions.size()));
    for (u32 i = 0; i < captions.size(); ++i) {
      const u32 c = at + 20 + 20 * i;
      put_words(c, {0x100 + 4 * i, captions[i].always, f32_bits(captions[i].start), f32_bits(captions[i].end)});
      put_u32(at + 0x100 + 4 * i, 'a' + i);
    }
  }
  u32 text_of(u32 at, u32 i) { return at + 0x100 + 4 * i; }
  // One frame of the track; a caption the text module laid out and drew is noted by its text.
  void update(f32 t, u32 mode = 0) { frame([&] { call<u32>(UPDATE, TRACK, mode, t); }); }
  template <typename F>
  void frame(F&& run) {
    put_u32(TEXT_STATE + TLS_LINE_COUNT, 0);
    put_u32(TEXT_STATE + TLS_DRAWN, 0);
    run();
    if (get_u32(TEXT_STATE + TLS_LINE_COUNT) == 0) return;
    EXPECT_EQ(get_u32(TEXT_STATE + TLS_DRAWN), 1u) << "its one glyph drawn";
    drawn.push_back(get_u32(text_line(TEXT_STATE, 0) + TL_START));
  }

  std::vector<u32> drawn;
};

TEST_F(Captions, TableOfTheVariant) {
  struct Case {
    u32 variant;
    u32 t1, t2;
    u32 want;
  } cases[] = {
      {0, TABLE_1, TABLE_2, TABLE}, {1, TABLE_1, TABLE_2, TABLE_1}, {2, TABLE_1, TABLE_2, TABLE_2},
      {3, TABLE_1, TABLE_2, TABLE}, {1, 0, TABLE_2, TABLE},         {2, TABLE_1, 0, TABLE},
  };
  for (const Case& k : cases) {
    put_u32(SETTINGS_MODE_ID, k.variant);
    put_u32(TRACK + 24, k.t1);
    put_u32(TRACK + 28, k.t2);
    EXPECT_EQ(call<u32>(TABLE_SELECT, TRACK), k.want) << k.variant << " " << k.t1 << " " << k.t2;
  }
}

TEST_F(Captions, CaptionPickedUpLateStaysForItsDuration) {
  update(2.0f);  // one second after the start
  EXPECT_EQ(get_f32(REMAINING), 3.0f);
  for (f32 t = 2.5f; t < 20.0f; t += 0.5f) update(t);
  // 3.0 of frame time at 0.5 a frame: six frames, whatever the clock says
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), text_of(TABLE, 0)), 6);
  EXPECT_EQ(get_u32(MODE), 0u);
}

// A frame step below 0 or NaN is no time: the shown caption's time stands, and it is shown.
TEST_F(Captions, AFrameStepBelowZeroOrNaNIsNoTime) {
  update(2.0f);
  ASSERT_EQ(get_f32(REMAINING), 3.0f);
  for (u32 bits : {f32_bits(-0.5f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(FRAME_STEP, bits);
    drawn.clear();
    update(2.0f);
    EXPECT_EQ(get_f32(REMAINING), 3.0f) << std::hex << bits;
    EXPECT_EQ(drawn, std::vector<u32>{text_of(TABLE, 0)}) << std::hex << bits;
    EXPECT_EQ(get_u32(INDEX), 0u) << std::hex << bits;
  }
}

TEST_F(Captions, DrawingFollowsTheOptionAndTheAlwaysFlag) {
  table(TABLE, {{1.0f, 2.0f, 0}, {2.0f, 3.0f, 1}});
  put_u8(OPTION, 0);
  std::vector<u32> index, texts;
  std::vector<f32> remaining;
  for (f32 t = 1.0f; t <= 3.0f; t += 0.5f) {
    update(t);
    index.push_back(get_u32(INDEX));
    remaining.push_back(get_f32(REMAINING));
  }
  // only the second caption is drawn, but both advance as with the option on
  EXPECT_EQ(drawn, (std::vector<u32>{text_of(TABLE, 1), text_of(TABLE, 1)}));
  EXPECT_EQ(index, (std::vector<u32>{0, 0, 1, 1, 2}));
  EXPECT_EQ(remaining, (std::vector<f32>{1.0f, 0.5f, 1.0f, 0.5f, 0.0f}));
  put_u8(OPTION, 1);
  frame([&] { call<u32>(DRAW, TABLE + 0x100, 0, 0); });
  EXPECT_EQ(drawn.size(), 3u);
}

// A caption table its pack read (the track's resource, type 5000): one whose captions do not
// all lie in its file, or a caption whose text lies behind it, is not drawn, although the bytes
// behind the file hold them; the same table holding them is drawn as before.
TEST_F(Captions, ATableHoldsItsCaptionsAndTextsToItsFile) {
  constexpr u32 PACK = 0x1808000, HANDLE = 0x1808100;
  struct Case {
    u32 file;
    bool drawn;
    const char* line;
  };
  const Case cases[] = {
      {0x10c, true, ""},
      {40, false, "[captions] table 01810000 refused: captions beyond its bytes, count (3), 40 bytes "
                  "hold it\n"},
      {0x100, false, "[captions] table 01810000 refused: a text beyond its bytes, at (256), 256 "
                     "bytes hold it\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    res_bytes_forget(3);
    test::note_pack_file(ctx, PACK, HANDLE, TABLE, k.file);
    drawn.clear();
    put_u32(INDEX, 0);
    put_f32(REMAINING, 0.0f);
    testing::internal::CaptureStderr();
    update(1.5f);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_EQ(drawn, k.drawn ? std::vector<u32>{text_of(TABLE, 0)} : std::vector<u32>{});
    EXPECT_EQ(diag.substr(0, std::string(k.line).size()), k.line);
  }
}

TEST_F(Captions, BetweenCaptionsNothingChanges) {
  update(1.0f);
  put_f32(REMAINING, 0.25f);
  update(4.5f);  // the first has run out: the index moves to the second, not yet due
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), -0.25f);
  drawn.clear();
  for (f32 t : {4.6f, 4.9f}) update(t);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), -0.25f);
  update(5.0f);
  EXPECT_EQ(drawn, std::vector<u32>{text_of(TABLE, 1)});
}

TEST_F(Captions, PassingTwoCaptionsInOneCall) {
  put_u32(INDEX, 0);
  update(6.2f);  // past the end of caption 0 and of caption 1, before caption 2
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_TRUE(drawn.empty());
  update(6.2f);
  EXPECT_EQ(get_u32(INDEX), 2u);
  // past the end of caption 0 and inside caption 1: caption 1 is picked up at once
  put_u32(INDEX, 0);
  update(5.5f);
  EXPECT_EQ(get_u32(INDEX), 1u);
  EXPECT_EQ(get_f32(REMAINING), 1.0f);
  EXPECT_EQ(drawn, std::vector<u32>{text_of(TABLE, 1)});
  // the last caption passed: the index reaches the count and nothing more is drawn
  put_f32(REMAINING, 0.0f);
  put_u32(INDEX, 2);
  update(8.0f);
  EXPECT_EQ(get_u32(INDEX), 3u);
  update(6.6f);
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(Captions, NanTimeDrawsNothing) {
  update(std::nanf(""));
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(get_u32(INDEX), 0u);
}

TEST_F(Captions, LayoutStateAndTextBox) {
  struct Case {
    u32 mode;
    s32 x, width;
  } cases[] = {{0, 32, 576}, {1, 32, 576}, {2, 96, 448}, {0xffffffff, 96, 448}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    put_f32(REMAINING, 0.0f);
    put_u32(INDEX, 0);
    put_u32(TEXT_STATE + TLS_FONT_SLOT, 0);
    update(1.5f, k.mode);
    EXPECT_EQ(get_u32(MODE), k.mode);
    ASSERT_EQ(drawn.size(), 1u);
    drawn.clear();
    const u32 t = TEXT_STATE;
    EXPECT_EQ(get_u32(t + TLS_FONT_SLOT), 3u) << "the captions' font";
    EXPECT_EQ(get_u32(t + TLS_ALIGN_X), 0u);
    EXPECT_EQ(get_u32(t + TLS_ALIGN_Y), 4u);
    EXPECT_EQ(get_u32(t + TLS_COLOUR), 0xffffffffu);
    EXPECT_EQ(get_u32(t + TLS_SHADOW_COLOUR), 0xff000000u);
    EXPECT_EQ(s32(get_u32(t + TLS_BOX_X)), k.x);
    EXPECT_EQ(get_u32(t + TLS_BOX_Y), 24u);  // the vertical margin
    EXPECT_EQ(s32(get_u32(t + TLS_BOX_W)), k.width);
    EXPECT_EQ(get_u32(t + TLS_BOX_H), 400u);
    EXPECT_EQ(get_u32(t + TLS_SHADOW_X), 2u);
    EXPECT_EQ(get_u32(t + TLS_SHADOW_Y), 1u);
    EXPECT_EQ(get_u8(t + TLS_WORD_MODE), 1);
    EXPECT_EQ(get_u8(t + TLS_SHADOW_ON), 0);  // cleared after drawing
  }
}

TEST_F(Captions, SetState) {
  put_u8(0x399ee0, 7);
  put_u32(0x399edc, 7);
  call<u32>(SET_STATE, 5);
  EXPECT_EQ(get_u8(0x3992fc), 5);
  EXPECT_EQ(get_u8(0x399ee0), 7);
  call<u32>(SET_STATE, 0x100);  // the low byte counts
  EXPECT_EQ(get_u8(0x3992fc), 0);
  EXPECT_EQ(get_u8(0x399ee0), 0);
  EXPECT_EQ(get_f32(0x3992f8), -1.0f);
  EXPECT_EQ(get_u32(0x399edc), 0u);
}

}  // namespace captions_test
}  // namespace script_test
