// The video standard and display metrics: the globals of each standard bit for bit, the aspect
// modes and the order that makes the first letterbox bar 0, and the rectangle queries for each
// standard and aspect mode.
#include "guest/display/display.h"
#include "tests/support/guest_fixture.h"

namespace video_standard_test {

// These are addresses of routines in guest memory. The tests run each one with call and then read
// its results back from guest memory.
constexpr u32 SET_STANDARD = 0x1bd380, SET_PROGRESSIVE = 0x1bda70, SET_ASPECT = 0x1be670,
              GET_METRICS = 0x1bddc0, GET_PICTURE = 0x1bdb40, GET_CENTER = 0x1bde10,
              GET_CIRCUIT_BLEND = 0x1be490;
// Addresses of the globals the routines leave behind. STANDARD, PROGRESSIVE and CIRCUIT_BLEND are
// single bytes here, and the others are 32-bit words, some holding integers and some f32 values.
constexpr u32 STANDARD = 0x3999f4, PROGRESSIVE = 0x3999f8, WIDTH = 0x3999b4, HEIGHT = 0x3999bc,
              HALF_WIDTH = 0x3999b8, HALF_HEIGHT = 0x3999c0, WIDTH_F = 0x3999c4,
              HEIGHT_F = 0x3999c8, FIELD_LINES = 0x3999d0, FRAME_LINES = 0x3999cc,
              FIELD_RATE = 0x3999d4, FRAME_PERIOD = 0x3999d8, SAFE_X = 0x3999dc,
              SAFE_Y = 0x3999e0, FRONT_FORMAT = 0x3999ac, ASPECT_MODE = 0x3999e8,
              ASPECT_RATIO = 0x3999ec, ASPECT_SCALE = 0x3999f0, BAR = 0x3999b0,
              CIRCUIT_BLEND = 0x3991d0;
constexpr u32 OUT = 0x100000;  // four result words

constexpr f32 RATIO_4_3 = 1.33333337306976318359375f;  // bits 0x3faaaaab
constexpr f32 RATIO_16_9 = 1.77777779102325439453125f;  // bits 0x3fe38e39

class VideoStandard : public test::GuestTest {
 protected:
  std::vector<s32> rect(u32 query) {
    // The filler makes a word the query never wrote stand out, because 0xdddddddd is not a
    // plausible coordinate. The test of modes 4 and 9 depends on it.
    for (u32 i = 0; i < 4; ++i) put_u32(OUT + 4 * i, 0xdddddddd);
    // The four pointers go in the order left, right, top, bottom, so a result reads {left, right,
    // top, bottom}.
    call(query, OUT, OUT + 4, OUT + 8, OUT + 12);
    std::vector<s32> r;
    for (u32 i = 0; i < 4; ++i) r.push_back(s32(get_u32(OUT + 4 * i)));
    return r;
  }
  // A snapshot of the four globals an aspect change can touch, taken together so that a case also
  // shows which of them kept their old values.
  struct Aspect {
    u32 mode;
    f32 ratio, scale;
    u32 bar;
  };
  Aspect aspect() {
    return {get_u32(ASPECT_MODE), get_f32(ASPECT_RATIO), get_f32(ASPECT_SCALE), get_u32(BAR)};
  }
};

TEST_F(VideoStandard, EachStandardWritesItsColumn) {
  struct Column {
    u8 standard;
    u32 width, height, half_width, half_height;
    f32 width_f, height_f, field_lines, frame_lines, field_rate;
    // The expected period is computed from field_rate in the loop below, not taken from this
    // column.
    u32 frame_period_bits;
  } const columns[] = {
      {0, 640, 448, 320, 224, 640.0f, 448.0f, 262.0f, 525.0f, 59.94f, 0},
      {1, 576, 512, 288, 256, 576.0f, 512.0f, 312.0f, 625.0f, 50.0f, 0},
      {2, 576, 512, 288, 256, 576.0f, 512.0f, 312.0f, 625.0f, 50.0f, 0},
      {255, 576, 512, 288, 256, 576.0f, 512.0f, 312.0f, 625.0f, 50.0f, 0},
  };
  for (const Column& k : columns) {
    SCOPED_TRACE(int(k.standard));
    // A nonzero value is planted on every pass, so the check for 0 at the end of the loop proves
    // that this call cleared the word.
    put_u32(FRONT_FORMAT, 7);
    // The arguments are the standard, the progressive flag and the aspect mode. The standard is
    // stored as given: 2 and 255 select the same column as 1, but the byte still reads 2 or 255.
    call(SET_STANDARD, u32(k.standard), 1u, 0u);
    EXPECT_EQ(get_u8(STANDARD), k.standard);
    EXPECT_EQ(get_u8(PROGRESSIVE), 1u);
    EXPECT_EQ(get_u32(WIDTH), k.width);
    EXPECT_EQ(get_u32(HEIGHT), k.height);
    EXPECT_EQ(get_u32(HALF_WIDTH), k.half_width);
    EXPECT_EQ(get_u32(HALF_HEIGHT), k.half_height);
    EXPECT_EQ(get_f32(WIDTH_F), k.width_f);
    EXPECT_EQ(get_f32(HEIGHT_F), k.height_f);
    EXPECT_EQ(get_f32(FIELD_LINES), k.field_lines);
    EXPECT_EQ(get_f32(FRAME_LINES), k.frame_lines);
    EXPECT_EQ(get_f32(FIELD_RATE), k.field_rate);
    // A frame is two fields, so the period is the inverse of half the field rate: 50 gives 1/25 =
    // 0.04 and 59.94 gives 1/29.97 = 0.0333667.
    EXPECT_EQ(get_f32(FRAME_PERIOD), 1.0f / (k.field_rate / 2.0f));
    EXPECT_EQ(get_u32(SAFE_X), 32u);
    EXPECT_EQ(get_u32(SAFE_Y), 32u);
    EXPECT_EQ(get_u32(FRONT_FORMAT), 0u);
  }
  call(SET_STANDARD, 0u, 0u, 0u);
  EXPECT_NEAR(get_f32(FRAME_PERIOD), 0.0333667f, 1e-7f);
  // The byte is kept whole: 0x80 reads back as 0x80 and is not reduced to 1.
  call(SET_PROGRESSIVE, 0x80u);
  EXPECT_EQ(get_u8(PROGRESSIVE), 0x80u);
}

// The bar is computed from the height global before the set-up stores the new height, so each call
// uses the height left by the call before it. The bar is just under an eighth of that height, cut
// to an integer: 512 gives 63, not 64.
TEST_F(VideoStandard, LetterboxBarTakesTheHeightOfThePreviousSetUp) {
  call(SET_STANDARD, 1u, 0u, 2u);  // the first call of the program: the height is still 0
  EXPECT_EQ(get_u32(BAR), 0u);
  EXPECT_EQ(get_u32(ASPECT_MODE), 2u);
  call(SET_STANDARD, 1u, 0u, 2u);
  EXPECT_EQ(get_u32(BAR), 63u);
  call(SET_STANDARD, 0u, 0u, 2u);  // still the PAL height
  EXPECT_EQ(get_u32(BAR), 63u);
  // Setting the aspect alone now finds the 448 stored by the previous call, so the bar finally
  // matches the current standard.
  call(SET_ASPECT, 2u);
  EXPECT_EQ(get_u32(BAR), 55u);  // 448 x k is just under 56
}

TEST_F(VideoStandard, AspectModesSetRatioScaleAndBar) {
  // This stores the height of 448 that the bars below are computed from.
  call(SET_STANDARD, 0u, 0u, 0u);
  // The cases run in sequence and share state, so their order matters. Modes 3, 7 and 0xffffffff
  // show 55 because mode 2 ran before them.
  struct Case {
    u32 mode;
    Aspect after;
  } const cases[] = {
      {2, {2, RATIO_16_9, 1.0f, 55}},
      {3, {3, RATIO_16_9, 1.0f, 55}},  // the bar of mode 2 stays
      {4, {4, RATIO_4_3, RATIO_4_3, 0}},
      {2, {2, RATIO_16_9, 1.0f, 55}},
      {7, {7, RATIO_16_9, 1.0f, 55}},  // only the mode word changes
      {0xffffffff, {0xffffffff, RATIO_16_9, 1.0f, 55}},
      {1, {1, RATIO_4_3, 1.0f, 0}},
      {0, {0, RATIO_4_3, 1.0f, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    call(SET_ASPECT, k.mode);
    const Aspect a = aspect();
    EXPECT_EQ(a.mode, k.after.mode);
    // Comparing bits demands the exact float, so a ratio off by one unit in the last place fails.
    EXPECT_EQ(f32_bits(a.ratio), f32_bits(k.after.ratio));
    EXPECT_EQ(f32_bits(a.scale), f32_bits(k.after.scale));
    EXPECT_EQ(a.bar, k.after.bar);
  }
  EXPECT_EQ(f32_bits(RATIO_4_3), 0x3faaaaabu);
  EXPECT_EQ(f32_bits(RATIO_16_9), 0x3fe38e39u);
}

// Metrics insets the screen by the safe margins, so 640 gives 32 and 608. The center is half the
// size plus the margin, 320 + 32 = 352. The picture's left edge in modes 1 to 3 is three quarters
// of the margin plus about an eighth of the width: 24 + 80 comes out just under 104 and is cut to
// 103. Mode 0 spans the full width and insets only the top and bottom.
TEST_F(VideoStandard, RectanglesForEachStandardAndAspectMode) {
  struct Case {
    u8 standard;
    u32 mode;
    std::vector<s32> picture, metrics, center;
  } const cases[] = {
      {0, 3, {103, 537, 32, 416}, {32, 608, 32, 416}, {352, 256}},
      {0, 1, {103, 537, 80, 368}, {32, 608, 32, 416}, {352, 256}},
      {0, 2, {103, 537, 80, 368}, {32, 608, 32, 416}, {352, 256}},
      {0, 0, {0, 640, 55, 393}, {32, 608, 32, 416}, {352, 256}},
      {1, 3, {95, 481, 32, 480}, {32, 544, 32, 480}, {320, 288}},
      {1, 1, {95, 481, 88, 424}, {32, 544, 32, 480}, {320, 288}},
      {1, 2, {95, 481, 88, 424}, {32, 544, 32, 480}, {320, 288}},
      {1, 0, {0, 576, 63, 449}, {32, 544, 32, 480}, {320, 288}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.standard) << " mode " << k.mode);
    // The standard is set again for every case, which also puts the size globals in place before
    // the queries read them.
    call(SET_STANDARD, u32(k.standard), 0u, k.mode);
    EXPECT_EQ(rect(GET_PICTURE), k.picture);
    EXPECT_EQ(rect(GET_METRICS), k.metrics);
    put_u32(OUT, 0);
    put_u32(OUT + 4, 0);
    call(GET_CENTER, OUT, OUT + 4);
    EXPECT_EQ((std::vector<s32>{s32(get_u32(OUT)), s32(get_u32(OUT + 4))}), k.center);
  }
  // Mode 4 and others leave the caller's words alone.
  for (u32 mode : {4u, 9u}) {
    // All four words must still hold the filler, so a caller that does not initialise them gets no
    // rectangle in these modes.
    call(SET_ASPECT, mode);
    EXPECT_EQ(rect(GET_PICTURE), std::vector<s32>(4, s32(0xdddddddd)));
  }
}

// The far sides use the near sides as stored, so one word given twice holds the last result.
TEST_F(VideoStandard, FarSidesReadTheStoredNearSides) {
  call(SET_STANDARD, 0u, 0u, 1u);
  put_u32(SAFE_X, 48);
  put_u32(SAFE_Y, 0xfffffff0);  // -16
  // The margins are signed: a top of -16 moves the bottom out to 448 + 16 = 464, beyond the screen
  // height.
  EXPECT_EQ(rect(GET_METRICS), (std::vector<s32>{48, 592, -16, 464}));
  // Left and right share one word, and top and bottom another. The near side is stored first, then
  // read back and overwritten by the far side. A margin of 48 gives left 36 + 79 = 115, so the
  // word ends as 640 - 115 = 525.
  call(GET_PICTURE, OUT, OUT, OUT + 8, OUT + 8);
  EXPECT_EQ(s32(get_u32(OUT)), 640 - (36 + 79));
  EXPECT_EQ(s32(get_u32(OUT + 8)), 448 - (-12 + 55));
}

TEST_F(VideoStandard, CircuitBlendIsTheExecutablesByte) {
  // 0xfe shows that the byte comes back zero-extended and is neither sign-extended nor reduced to
  // 0 or 1.
  for (u8 v : {0, 1, 0xfe}) {
    put_u8(CIRCUIT_BLEND, v);
    EXPECT_EQ(call(GET_CIRCUIT_BLEND), u32(v));
  }
}

}  // namespace video_standard_test
