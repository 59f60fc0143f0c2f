// The on-screen console: fonts loaded from planted images, text queued and drawn as glyph
// sprites through the real packet contexts and DMAC, decoded back from what reaches the GIF into
// positions, texels and colours; one draw goes on into the GS.
#include <cmath>
#include <string>
#include <vector>

#include "tests/guest/system/console_test_support.h"

namespace console_test {

using namespace console_test_support;

constexpr u32 INIT = 0x1ba1d0, PRINTF = 0x1ba380, TICK = 0x1ba430, ACQUIRE = 0x1ba480;
constexpr u32 DRAW = 0x1ba510, RELEASE = 0x1bab70, RESET = 0x1ba370, CLEAR = 0x1bad50;
constexpr u32 ADD_TEXT = 0x1bada0, DRAW_GLYPH = 0x1ba000, FONT_CONSTRUCT = 0x1bac10;
constexpr u32 LOAD_BUILTIN = 0x1ba280, FONT_LOAD = 0x1bac20, FONT_GLYPH = 0x1bad00;
constexpr u32 FONT_GLYPH_WIDTH = 0x1bacc0, FONT_LINE_HEIGHT = 0x1bacf0, FONT_SURFACE = 0x1bad40;
constexpr u32 FONT_SURFACE_TWIN = 0x249fb0, GLYPH_WIDTH = 0x1ba2e0, LINE_HEIGHT = 0x1ba300;
constexpr u32 DISPLAY_WIDTH = 0x1ba320, DISPLAY_HEIGHT = 0x1ba330, COLOUR_SLOT = 0x1ba340;
constexpr u32 LAST_X = 0x1babf0, LAST_Y = 0x1bac00, POOL_ALLOC = 0x1bae90, POOL_RESET = 0x1baeb0;

constexpr u32 COUNT = STATE + 16, FONT = STATE + 20, DEPTH = STATE + 24;
constexpr u32 STACK = STATE + 36, DIGITS = STATE + 100, BLINK_TIMER = STATE + 140;
constexpr u32 BLINK_PHASE = STATE + 144, LISTS = STATE + 148, ENTRIES = STATE + 2204;
constexpr u32 POOL = STATE + 4252;
constexpr u32 FMT = 0x380000;

using Console = ConsoleTest;

TEST_F(Console, InitLoadsBothFontsAndResetsTheState) {
  for (u32 a = STATE; a < STATE + 4252 + 4; a += 4) put_u32(a, 0x33333333);
  EXPECT_EQ(call<u32>(INIT), 1u);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(FONT), 1u);
  EXPECT_EQ(get_u32(DEPTH), 0u);
  EXPECT_EQ(get_u32(STACK), DEFAULT);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(get_u32(DIGITS + 4 * i), DEFAULT) << i;
  EXPECT_EQ(get_f32(BLINK_TIMER), 0.0f);
  EXPECT_EQ(get_u32(BLINK_PHASE), 0u);
  EXPECT_EQ(get_u32(POOL), 0u);
  EXPECT_EQ(get_u32(LISTS), 0u);
  EXPECT_EQ(get_u32(LISTS + 1028), 0u);
  const u32 images[2] = {FONT0_IMAGE, FONT1_IMAGE};
  for (u32 f = 0; f < 2; ++f) {
    const u32 image = images[f];
    EXPECT_EQ(get_u32(STATE + 8 * f), image);
    EXPECT_EQ(get_u32(STATE + 8 * f + 4), 0u);
    EXPECT_EQ(get_u32(image + 12), image + IMG_TABLE);
    EXPECT_EQ(get_u32(image + 16), image + IMG_SURFACE);
    EXPECT_EQ(get_u32(image + IMG_TABLE + 8), image + IMG_GLYPHS);
    const u32 g = glyph(image, 'B');  // right and bottom made exclusive
    EXPECT_EQ(get_u32(g + 8), 8 * 34u + 8);
    EXPECT_EQ(get_u32(g + 12), get_u32(g + 4) + get_u16(image + 10));
  }
  // Each font's texture is laid out: level 0's data after the header, not resident, its width
  // in 64-texel units.
  for (u32 image : images) {
    const u32 s = image + IMG_SURFACE;
    EXPECT_EQ(get_u32(s + guest::SURFACE_LEVEL_DATA), s + guest::SURFACE_HEADER_BYTES);
    EXPECT_EQ(get_u32(s + guest::SURFACE_LEVEL_GS_ADDR), guest::SURFACE_NOT_RESIDENT);
    EXPECT_EQ(get_u8(s + guest::SURFACE_LEVEL_TBW), 2);
    put_u32(s + guest::SURFACE_LEVEL_GS_ADDR, 0);
  }

  // Another variant, or a font index past the two records, loads nothing.
  EXPECT_EQ(call<u32>(LOAD_BUILTIN, 0u, 1u), 0u);
  EXPECT_EQ(call<u32>(LOAD_BUILTIN, 2u, 0u), 0u);
  for (u32 image : images) EXPECT_EQ(get_u32(image + IMG_SURFACE + guest::SURFACE_LEVEL_GS_ADDR), 0u);
  EXPECT_EQ(get_u32(COUNT), 0u);
}

TEST_F(Console, FontQueriesAndSmallAccessors) {
  init();
  const u32 f1 = STATE + 8;
  put_u16(glyph(FONT1_IMAGE, '!') + 16, 5);
  struct Case {
    u32 code, glyph;
  };
  const Case cases[] = {{31, 0},   {32, glyph(FONT1_IMAGE, ' ')}, {127, glyph(FONT1_IMAGE, 127)},
                        {128, 0},  {0xff, 0},  {0x180 + 33, 0}, {0x100 + 33, glyph(FONT1_IMAGE, '!')}};
  for (const Case& k : cases) EXPECT_EQ(call<u32>(FONT_GLYPH, f1, k.code), k.glyph) << k.code;
  put_u32(FONT1_IMAGE + IMG_TABLE, 10);
  EXPECT_EQ(call<u32>(FONT_GLYPH, f1, 42u), 0u);  // 32 + the glyph count
  EXPECT_EQ(call<u32>(FONT_GLYPH, f1, 41u), glyph(FONT1_IMAGE, 41));
  EXPECT_EQ(call<u32>(FONT_GLYPH_WIDTH, f1, 1u), 5u);
  EXPECT_EQ(call<u32>(GLYPH_WIDTH, 1u), 5u);  // the current font is font 1
  EXPECT_EQ(call<u32>(FONT_LINE_HEIGHT, STATE), 12u);
  EXPECT_EQ(call<u32>(LINE_HEIGHT), 10u);
  EXPECT_EQ(call<u32>(FONT_SURFACE, f1), FONT1_IMAGE + IMG_SURFACE);
  EXPECT_EQ(call<u32>(FONT_SURFACE_TWIN, STATE), FONT0_IMAGE + IMG_SURFACE);
  EXPECT_EQ(call<s32>(DISPLAY_WIDTH), 640);
  EXPECT_EQ(call<s32>(DISPLAY_HEIGHT), 448);
  EXPECT_EQ(call<u32>(COLOUR_SLOT, u32('3')), DIGITS + 12);
  EXPECT_EQ(call<u32>(COLOUR_SLOT, 0x130u), DIGITS);  // a signed byte
  put_u32(STATE + 28, u32(-5));
  put_u32(STATE + 32, 77);
  EXPECT_EQ(call<s32>(LAST_X), -5);
  EXPECT_EQ(call<s32>(LAST_Y), 77);
  put_u32(0x260000, 100);
  EXPECT_EQ(call<u32>(POOL_ALLOC, 0x260000u, 6u), 0x260000u + 4 + 16384 - 106);
  EXPECT_EQ(get_u32(0x260000), 106u);
  call<u32>(POOL_RESET, 0x260000u);
  EXPECT_EQ(get_u32(0x260000), 0u);
  put_u32(0x260004, 9);
  EXPECT_EQ(call<u32>(FONT_CONSTRUCT, 0x260000u), 0x260000u);
  EXPECT_EQ(get_u32(0x260000), 0u);
  EXPECT_EQ(get_u32(0x260004), 9u);
}

// A font record without an image (not loaded yet) has no glyphs, lines or Surface, and a glyph
// record past the font's count has no width: each answers 0 and reads nothing.
TEST_F(Console, AFontWithoutTheGlyphAskedForAnswers0) {
  init();
  const u32 f1 = STATE + 8, bare = 0x260000;
  put_u32(bare, 0);
  put_u16(glyph(FONT1_IMAGE, 32 + 95) + 20 + 16, 9);  // where record 96 would be
  testing::internal::CaptureStderr();
  for (u32 index : {96u, 0x7fffffffu, 0xffffffffu})
    EXPECT_EQ(call<u32>(FONT_GLYPH_WIDTH, f1, index), 0u) << index;
  EXPECT_EQ(call<u32>(FONT_GLYPH_WIDTH, bare, 1u), 0u);
  EXPECT_EQ(call<u32>(FONT_LINE_HEIGHT, bare), 0u);
  EXPECT_EQ(call<u32>(FONT_SURFACE, bare), 0u);
  EXPECT_EQ(call<u32>(FONT_GLYPH, bare, u32('a')), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[system] console font 003c3f98: no glyph record 96: no width"),
            std::string::npos)
      << err;
  EXPECT_EQ(call<u32>(FONT_GLYPH_WIDTH, f1, 95u), 8u) << "the font's last glyph";
}

TEST_F(Console, PrintfQueuesFormattedTextInFont1) {
  init();
  put_u32(FONT, 0);
  put_string(0x270000, "ok");
  print(0x12345, -3, "n=%d %s", u64(s64(-42)), 0x270000);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(FONT), 1u);
  EXPECT_EQ(get_u16(ENTRIES), 0x2345);
  EXPECT_EQ(s16(get_u16(ENTRIES + 2)), -3);
  EXPECT_EQ(get_u32(ENTRIES + 4), POOL + 4 + 16384 - 9);  // from the top of the pool down
  EXPECT_EQ(entry_text(0), "n=-42 ok");
  EXPECT_EQ(get_u32(LISTS), 0u);
  EXPECT_EQ(get_u32(LISTS + 1028), 1u);
  EXPECT_EQ(get_u32(LISTS + 1028 + 4), ENTRIES);

  print(1, 2, "%s", 0x270002);  // empty: nothing queued
  EXPECT_EQ(get_u32(COUNT), 1u);
  print(1, 2, std::string(200, 'x'));  // cut to the 167 characters the buffer holds
  EXPECT_EQ(get_u32(COUNT), 2u);
  EXPECT_EQ(entry_text(1), std::string(167, 'x'));
  EXPECT_EQ(get_u32(POOL), 9u + 168u);
  EXPECT_EQ(get_u32(LISTS + 1028 + 8), ENTRIES + 8);

  call<u32>(RESET);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(POOL), 0u);
  EXPECT_EQ(get_u32(LISTS + 1028), 0u);
}

// Beyond the queue's 256 entries or the pool's 16384 bytes text is dropped, and the colour
// stack stays within its 16 entries.
TEST_F(Console, QueueLimitsAreKept) {
  init();
  for (int i = 0; i < 260; ++i) print(0, 0, "%d", u64(i));
  EXPECT_EQ(get_u32(COUNT), 256u);
  EXPECT_EQ(get_u32(LISTS + 1028), 256u);
  EXPECT_EQ(entry_text(255), "255");
  call<u32>(RESET);
  for (int i = 0; i < 100; ++i) print(0, 0, std::string(166, char('a' + i % 26)));
  EXPECT_EQ(get_u32(COUNT), 98u);  // 98 x 167 bytes fit in 16384
  EXPECT_EQ(get_u32(POOL), 98u * 167u);
  EXPECT_EQ(get_u32(ENTRIES + 8 * 97 + 4), POOL + 4 + 16384 - 98 * 167);
  call<u32>(RESET);

  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "{r";
  print(0, 0, deep + "z");
  std::string pops;
  for (int i = 0; i < 30; ++i) pops += "}\x01";  // '}' then a skipped code: one pop each
  print(0, 20, pops + "y");
  draw();
  const auto s = sprites();
  ASSERT_EQ(text(s), "zy");
  EXPECT_EQ(rgba(s[0]), rgba(0xff2020f0));
  EXPECT_EQ(rgba(s[1]), rgba(DEFAULT));
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(get_u32(DIGITS + 4 * i), DEFAULT) << i;
}

TEST_F(Console, ColourCodesPushAndPopTheStack) {
  init();
  put_u32(call<u32>(COLOUR_SLOT, u32('3')), 0xff112233);
  struct Case {
    std::string text;
    std::string drawn;
    std::vector<u32> colours;
    std::vector<s32> x;
  };
  const u32 RED = 0xff2020f0, GREEN = 0xff00f000, SLOT3 = 0xff112233;
  const Case cases[] = {
      {"a{rb}c", "abc", {DEFAULT, RED, DEFAULT}, {0, 8, 16}},
      {"{{x}}", "{x}", {DEFAULT, DEFAULT, DEFAULT}, {0, 8, 16}},
      {"{3z}{Gz}{gz}", "zzz", {SLOT3, GREEN, GREEN}, {0, 8, 16}},
      {"{3z}{qz}", "zz", {SLOT3, SLOT3}, {0, 8}},  // an unknown code keeps the entry's colour
      {"{r{}z", "z", {DEFAULT}, {0}},               // "{}" undoes its push, then pops
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    restart();
    print(0, 0, k.text);
    draw();
    const auto s = sprites();
    EXPECT_EQ(text(s), k.drawn);
    EXPECT_EQ(xs(s), k.x);
    for (size_t i = 0; i < s.size() && i < k.colours.size(); ++i)
      EXPECT_EQ(rgba(s[i]), rgba(k.colours[i])) << i;
  }
  // A code left open stays in force for the entries that follow, until the draw ends.
  restart();
  print(0, 0, "a{r");
  print(0, 20, "b");
  draw();
  print(0, 40, "c");
  draw();
  const auto s = sprites();
  ASSERT_EQ(text(s), "abc");
  EXPECT_EQ(rgba(s[1]), rgba(RED));
  EXPECT_EQ(rgba(s[2]), rgba(DEFAULT));
}

TEST_F(Console, BlinkingColourFollowsThePhase) {
  init();
  for (u32 phase : {0u, 1u}) {
    restart();
    put_u32(BLINK_PHASE, phase);
    print(0, 0, "{fz");
    draw(1.0f);
    const auto s = sprites();
    ASSERT_EQ(text(s), "z");
    EXPECT_EQ(s[0].a, phase == 0 ? 0u : 63u);
    EXPECT_EQ(s[0].r, 0x78u);
  }
  // console_tick: the phase flips each time the timer reaches half a second; the excess is
  // dropped.
  put_u32(BLINK_PHASE, 0);
  // A time below 0 or NaN is no time.
  const std::pair<f32, u32> steps[] = {{0.3f, 0}, {0.3f, 1}, {0.3f, 1}, {0.2f, 0}, {0.49f, 0},
                                       {-0.1f, 0}, {std::nanf(""), 0}, {-std::nanf(""), 0}};
  const f32 timers[] = {0.3f, 0.0f, 0.3f, 0.0f, 0.49f, 0.49f, 0.49f, 0.49f};
  for (size_t i = 0; i < std::size(steps); ++i) {
    call<u32>(TICK, steps[i].first);
    EXPECT_EQ(get_u32(BLINK_PHASE), steps[i].second) << i;
    EXPECT_EQ(get_f32(BLINK_TIMER), timers[i]) << i;
  }
}

TEST_F(Console, TabsBlanksAndMissingGlyphsMoveTheCursor) {
  init();
  struct Case {
    s32 x;
    std::string text;
    std::vector<s32> x_drawn;
  };
  const Case cases[] = {
      {0, "\tA", {32}},   {31, "\tA", {32}}, {32, "\tA", {64}}, {-5, "\tA", {0}},
      {0, "a b", {0, 16}},                        // a blank advances without a sprite
      {0, "!\x7f!", {0, 8}},                      // no glyph for 127 here: no advance
      {0, "a\x01\x85" "b", {0, 8}},               // control codes and high bytes are skipped
  };
  put_u32(FONT1_IMAGE + IMG_TABLE, 95);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    restart();
    print(k.x, 0, k.text);
    draw();
    EXPECT_EQ(xs(sprites()), k.x_drawn);
  }
}

TEST_F(Console, EntriesOutsideTheDisplayAreCut) {
  init();
  // Vertical: an entry is drawn while any of its line is on the display.
  const std::pair<s32, bool> rows[] = {{-10, false}, {-9, true}, {447, true}, {448, false}};
  for (auto [y, drawn] : rows) {
    restart();
    put_u32(STATE + 32, 12345);
    print(0, y, "a");
    draw();
    EXPECT_EQ(sprites().size(), drawn ? 1u : 0u) << y;
    EXPECT_EQ(s32(get_u32(STATE + 32)), drawn ? y : 12345) << y;  // skipped: last y kept
  }
  // Horizontal: glyphs whose right edge is past 0 are drawn; the entry ends at the right edge,
  // codes beyond it included.
  restart();
  print(-20, 0, "abcde");
  draw();
  EXPECT_EQ(xs(sprites()), (std::vector<s32>{-4, 4, 12}));
  EXPECT_EQ(s32(get_u32(STATE + 28)), 12);
  restart();
  print(-16, 0, "abc");  // a right edge exactly at 0 is not drawn
  draw();
  EXPECT_EQ(xs(sprites()), (std::vector<s32>{0}));
  restart();
  print(624, 30, "ab{rcd");
  print(0, 40, "e");
  draw();
  const auto s = sprites();
  EXPECT_EQ(text(s), "abe");
  EXPECT_EQ(xs(s), (std::vector<s32>{624, 632, 0}));
  EXPECT_EQ(rgba(s[2]), rgba(DEFAULT));
  EXPECT_EQ(s32(get_u32(STATE + 28)), 0);
  EXPECT_EQ(s32(get_u32(STATE + 32)), 40);
}

TEST_F(Console, DrawSetsTheRenderStateBindsEachFontOnceAndEmptiesTheQueue) {
  init();
  call<u32>(ACQUIRE);  // both fonts resident, as the log overlay has them when it draws
  restart();
  put_u32(STATE + 20, 0);
  put_string(0x270000, "p");
  call<u32>(ADD_TEXT, STATE, 0u, 0u, 0x270000u);  // font 0 has an entry too
  print(0, 20, "q");
  print(0, 40, "r");
  // Filters on in the staged texture word, and a current record that strays from the defaults.
  put_u64(guest::TEXSTATE_STACK + guest::TS_STAGED_TEX1, 0x1e0);
  const u64 dither = get_u64(guest::RSTATE_DEFAULTS + guest::RS_DTHE);
  put_u64(guest::RSTATE_STACK + guest::RS_DTHE, dither ^ 1);
  draw();
  // The render state, then per font its texture bind (the bind's texture state and again with
  // the filters set) and glyphs, then the defaults.
  const std::vector<GsWrite> w = sent();
  ASSERT_EQ(kinds_of(w), "RTTGTTGGR");
  const std::vector<u64> prims = values_of(w, GS_PRIM), alphas = values_of(w, GS_ALPHA_1),
                         zbufs = values_of(w, GS_ZBUF_1), dthes = values_of(w, GS_DTHE),
                         tex0s = values_of(w, GS_TEX0_1), tex1s = values_of(w, GS_TEX1_1);
  ASSERT_EQ(prims.size(), 2u);
  EXPECT_EQ(prims[0] & 7, 6u);                  // sprites
  EXPECT_EQ(prims[0] >> 3 & 0x3f, 0x2bu);       // Gouraud, textured, blended, texel coordinates
  EXPECT_EQ(alphas[0], 0x44u);
  EXPECT_EQ(zbufs[0] >> 32 & 1, 1u);            // depth writes masked
  EXPECT_EQ(zbufs[1] >> 32 & 1, 0u);
  EXPECT_EQ(dthes[1], dither);
  ASSERT_EQ(tex0s.size(), 4u);                  // each font bound once, in font order
  for (u32 k : {0u, 1u}) EXPECT_EQ(tex0_base(tex0s[k]), font_gs(FONT0_SURFACE)) << k;
  for (u32 k : {2u, 3u}) EXPECT_EQ(tex0_base(tex0s[k]), font_gs(FONT1_SURFACE)) << k;
  ASSERT_EQ(tex1s.size(), 4u);
  for (u32 k : {1u, 3u}) EXPECT_EQ(tex1s[k] >> 5 & 0xf, 0u) << k;  // filters off
  const auto s = sprites_of(w);
  EXPECT_EQ(text(s), "pqr");
  EXPECT_EQ(s[0].y1 - s[0].y0, 12);  // font 0's line height
  EXPECT_EQ(s[1].y1 - s[1].y0, 10);
  EXPECT_EQ(s[0].v0, 0u);
  EXPECT_EQ(s[1].v0, 16u * 16u);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(LISTS), 0u);
  EXPECT_EQ(get_u32(LISTS + 1028), 0u);
  EXPECT_EQ(get_u32(POOL), 0u);

  // Nothing queued: no font is bound.
  draw();
  EXPECT_EQ(kinds_of(sent()), "RR");
  // A font without an image draws nothing of its list.
  call<u32>(FONT_CONSTRUCT, STATE + 8);
  print(0, 0, "x");
  draw();
  const std::vector<GsWrite> none = sent();
  EXPECT_EQ(kinds_of(none), "RR");
  EXPECT_TRUE(sprites_of(none).empty());
  EXPECT_EQ(get_u32(COUNT), 0u);
}

// Acquiring makes both font textures resident in GS memory and queues their uploads once;
// releasing gives the memory back once the last use ends.
TEST_F(Console, FontTexturesAreAcquiredAndReleasedOnce) {
  init();
  const u32 uploads = get_u32(guest::TEX_PENDING_UPLOADS);
  call<u32>(ACQUIRE);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 2u);
  EXPECT_EQ(get_u32(guest::TEX_PENDING_UPLOADS), uploads + 2);
  for (u32 surface : {FONT0_SURFACE, FONT1_SURFACE})
    EXPECT_NE(font_gs(surface), guest::SURFACE_NOT_RESIDENT) << std::hex << surface;
  EXPECT_NE(font_gs(FONT0_SURFACE), font_gs(FONT1_SURFACE));
  call<u32>(ACQUIRE);  // nested: nothing more is taken or uploaded
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 2u);
  EXPECT_EQ(get_u32(guest::TEX_PENDING_UPLOADS), uploads + 2);
  EXPECT_EQ(get_u32(STATE + 4), 2u);
  EXPECT_EQ(values_of(sent(), draw2d_test::GS_IMAGE).size(), 2u);  // one image transfer each
  call<u32>(RELEASE);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 2u);  // still in use
  call<u32>(RELEASE);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  call<u32>(RELEASE);  // already released: nothing
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  EXPECT_EQ(get_u32(STATE + 4), 0u);
  // A font without an image still counts its uses, and is never acquired nor released.
  call<u32>(FONT_CONSTRUCT, STATE);
  call<u32>(ACQUIRE);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 1u);
  call<u32>(RELEASE);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  EXPECT_EQ(get_u32(STATE + 4), 1u);
  EXPECT_EQ(values_of(sent(), draw2d_test::GS_IMAGE).size(), 1u);
}

TEST_F(Console, GlyphSpriteWordsAreExact) {
  init();
  display(641, 449);  // odd sizes: the halves truncate
  put_u32(0x270000, 0xff2020f0);
  const u32 g = glyph(FONT1_IMAGE, 'A');
  call<u32>(DRAW_GLYPH, g, 10, 10, -3, 0x270000u, 0.5f);
  const u32 t = get_u32(render_test::VIF1 + render_test::OPEN_TAG) & 0x0fffffff, d = t + 16;
  EXPECT_EQ(get_u32(t), 0x10000007u);
  EXPECT_EQ(get_u32(t + 8), 0u);
  EXPECT_EQ(get_u32(t + 12), 0x50000007u);
  const std::vector<u32> expect = {
      // GIF tag and register list
      0x00008002, 0x30000000, 0x413, 0,
      // vertex 0: UV, RGBAQ, XYZ
      8 * 33 * 16, 16 * 16, 0, 0,
      0x78, 0x10, 0x10, 127 >> 2,
      u32((10 + 2048 - 320) * 16 + 8), u32((-3 + 2048 - 224) * 16 + 8), 0xffffffff, 0,
      // vertex 1
      (8 * 33 + 8) * 16, (16 + 10) * 16, 0, 0,
      0x78, 0x10, 0x10, 127 >> 2,
      u32((18 + 2048 - 320) * 16 + 8), u32((7 + 2048 - 224) * 16 + 8), 0xffffffff, 0};
  for (u32 i = 0; i < expect.size(); ++i) EXPECT_EQ(get_u32(d + 4 * i), expect[i]) << i;
}

TEST_F(Console, DrawnGlyphsReachTheGs) {
  use_real_gs();
  init();
  print(100, 50, "{gA");
  draw(1.0f);
  const s32 kicks = gs.vertex_kicks;
  run_vif1();
  const u32 g = glyph(FONT1_IMAGE, 'A');
  EXPECT_EQ(gs.uv, u64(get_u32(g + 8) * 16) | u64(get_u32(g + 12) * 16) << 16);
  EXPECT_EQ(gs.rgbaq & 0xffffffff, 0x3f007800ull);  // green halved, alpha quartered
  EXPECT_EQ(gs.vertex_kicks - kicks, 2);
}

}  // namespace console_test
