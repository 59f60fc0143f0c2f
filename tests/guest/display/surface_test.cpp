// The Surface record: records made at run time, the layout of stored resource data (palettes,
// padding, levels, buffer widths, three-plane images and their bound on nesting; the record's
// seven levels and a resource's planes held to its bytes), the address of image n, and palette
// records with the CSM1 reorder.
#include <algorithm>
#include <cstdio>
#include <string>

#include "guest/display/display.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/null_page.h"

namespace surface_test {

constexpr u32 INIT = 0x1cfd30, LAYOUT = 0x1cec40, DATA_PTR = 0x1cee90, INIT_CLUT = 0x1cfeb0,
              SWIZZLE = 0x1cfe40, STUB_TRUE = 0x1cee80;
constexpr u32 PSM_TABLE = 0x35d070, TEXEL_BYTES = 0x35d080, INDEX_BYTES = 0x35d0c0;
constexpr u32 S = 0x200000;

// Header fields.
constexpr u32 IMAGE_BYTES = 4, WIDTH = 8, HEIGHT = 10, FORMAT = 12, LEVELS = 28, PALETTES = 29,
              LEVEL_DATA = 32, LEVEL_GS = 60, STORED_FORMAT = 88, PALETTE_GS = 92,
              PALETTE_DATA = 96, LEVEL_TBW = 104, PLANES = 128;

class Surface : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // format: bytes per texel, index bytes
    const std::pair<f32, f32> rows[16] = {{4, 0},   {3, 0}, {2, 0}, {0, 0}, {1, 1},
                                          {0, 0},   {0.5f, 0.5f}, {0, 0}, {0, 0}, {4, 0},
                                          {1, 1},   {4, 0}, {1.5f, 0}, {1.5f, 0}, {1.5f, 0},
                                          {1.5f, 0}};
    for (u32 f = 0; f < 16; ++f) {
      put_f32(TEXEL_BYTES + 4 * f, rows[f].first);
      put_f32(INDEX_BYTES + 4 * f, rows[f].second);
      put_u8(PSM_TABLE + f, 0);
    }
  }
  // A stored Surface as a resource gives it: header fields and level offsets.
  void stored(u32 s, u16 w, u16 h, s32 format, u8 levels, u8 palettes,
              std::vector<u32> offsets) {
    for (u32 i = 0; i < 128; i += 4) put_u32(s + i, 0);
    put_u16(s + WIDTH, w);
    put_u16(s + HEIGHT, h);
    put_u32(s + FORMAT, u32(format));
    put_u8(s + LEVELS, levels);
    put_u8(s + PALETTES, palettes);
    for (u32 i = 0; i < offsets.size(); ++i) put_u32(s + LEVEL_DATA + 4 * i, offsets[i]);
    for (u32 i = 0; i < 7; ++i) put_u32(s + LEVEL_GS + 4 * i, 0x1000 * i);
    put_u32(s + PALETTE_GS, 0x5000);
  }
  std::vector<u32> words(u32 a, u32 n) {
    std::vector<u32> w;
    for (u32 i = 0; i < n; ++i) w.push_back(get_u32(a + 4 * i));
    return w;
  }
  std::vector<u8> bytes(u32 a, u32 n) {
    std::vector<u8> b(n);
    mem_read_block(a, b.data(), n);
    return b;
  }
  // Lays the Surface at s out; the lines it wrote.
  std::string layout(u32 s) {
    testing::internal::CaptureStderr();
    call(LAYOUT, s);
    return testing::internal::GetCapturedStderr();
  }
  // The same, the Surface a pack's resource of n bytes (noted as the directory notes them).
  std::string layout_noted(u32 s, u32 n) {
    guest::res_bytes_note(3, s, n);
    const std::string err = layout(s);
    guest::res_bytes_forget(3);
    return err;
  }
  std::vector<u32> tbw(u32 s, u32 n) {
    std::vector<u32> t;
    for (u32 i = 0; i < n; ++i) t.push_back(get_u8(s + LEVEL_TBW + i));
    return t;
  }
};

TEST_F(Surface, InitMakesARenderTargetRecord) {
  for (u32 i = 0; i < 160; i += 4) put_u32(S + i, 0xeeeeeeee);
  call(INIT, S, 1u, 640u, 448u, 0u);
  EXPECT_EQ(get_u8(S), 0x70u);
  EXPECT_EQ(get_u8(S + 1), 0x62u);
  EXPECT_EQ(get_u16(S + 2), 5u);
  EXPECT_EQ(get_u32(S + IMAGE_BYTES), 640u * 448 * 4);
  EXPECT_EQ(get_u16(S + WIDTH), 640u);
  EXPECT_EQ(get_u16(S + HEIGHT), 448u);
  EXPECT_EQ(get_u32(S + FORMAT), 0u);
  EXPECT_EQ(words(S + 16, 3), (std::vector<u32>{1, 1, 0}));
  EXPECT_EQ(get_u8(S + LEVELS), 1u);
  EXPECT_EQ(get_u8(S + PALETTES), 0u);
  EXPECT_EQ(get_u8(S + 30), 0u);
  EXPECT_EQ(get_u32(S + LEVEL_DATA), S + 128);
  EXPECT_EQ(get_u32(S + LEVEL_GS), 0xffffffffu);
  EXPECT_EQ(get_u32(S + LEVEL_GS + 4), 0u);  // the header was zeroed
  EXPECT_EQ(get_u32(S + STORED_FORMAT), 0u);
  EXPECT_EQ(get_u32(S + PALETTE_GS), 0xffffffffu);
  EXPECT_EQ(get_u32(S + PALETTE_DATA), 0u);
  EXPECT_EQ(get_u32(S + 100), 1u);
  EXPECT_EQ(get_u8(S + LEVEL_TBW), 10u);
  EXPECT_EQ(get_u32(S + 124), 0u);
  EXPECT_EQ(get_u32(S + 128), 0xeeeeeeeeu);  // nothing past the header

  // Indexed 8-bit: one palette; 4-bit: bytes per texel 0.5, no palette counted.
  call(INIT, S, 3u, 100u, 50u, 4u);
  EXPECT_EQ(get_u8(S + PALETTES), 1u);
  EXPECT_EQ(get_u32(S + IMAGE_BYTES), 5000u);
  EXPECT_EQ(get_u32(S + PALETTE_DATA), S + 128);
  EXPECT_EQ(get_u32(S + LEVEL_DATA), S + 128 + 1024);
  EXPECT_EQ(tbw(S, 3), (std::vector<u32>{2, 2, 2}));
  call(INIT, S, 1u, 33u, 7u, 6u);
  EXPECT_EQ(get_u8(S + PALETTES), 0u);
  EXPECT_EQ(get_u32(S + IMAGE_BYTES), 115u);  // 231 x 0.5, truncated
  call(INIT, S, 1u, 0x10000u | 4u, 4u, 0u);   // the width field keeps its low 16 bits
  EXPECT_EQ(get_u16(S + WIDTH), 4u);
}

TEST_F(Surface, LayoutRelocatesLevelsPastPalettesAndPadding) {
  struct Case {
    const char* name;
    s32 format;
    u8 palettes;
    u32 first_level;  // offset of level 0's data from the Surface
    bool has_palette;
  } const cases[] = {
      {"format 6, three 16-colour palettes and padding", 6, 3, 128 + 192 + 64, true},
      {"format 6, two palettes", 6, 2, 128 + 128, true},
      {"format 4, one 256-colour palette", 4, 1, 128 + 1024, true},
      {"format 10, two 256-colour palettes", 10, 2, 128 + 2048, true},
      {"format 4 without palettes", 4, 0, 128, false},
      {"format 0 ignores a palette count", 0, 3, 128, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    stored(S, 64, 32, k.format, 3, k.palettes, {0, 0x800, 0xa00});
    call(LAYOUT, S);
    const u32 base = S + k.first_level;
    EXPECT_EQ(words(S + LEVEL_DATA, 4), (std::vector<u32>{base, base + 0x800, base + 0xa00, 0}));
    EXPECT_EQ(words(S + LEVEL_GS, 4), (std::vector<u32>{~0u, ~0u, ~0u, 0x3000}));
    EXPECT_EQ(get_u32(S + PALETTE_DATA), k.has_palette ? S + 128 : 0u);
    EXPECT_EQ(get_u32(S + PALETTE_GS), 0xffffffffu);
  }
}

TEST_F(Surface, BufferWidthsOfIndexedFormatsAreEven) {
  for (auto [format, expected] : {std::pair<s32, std::vector<u32>>{4, {2, 2, 2}},
                                  {6, {2, 2, 2}},
                                  {0, {2, 1, 1}},
                                  {10, {2, 1, 1}}}) {
    SCOPED_TRACE(format);
    stored(S, 100, 100, format, 3, 0, {0, 0x100, 0x200});
    call(LAYOUT, S);
    EXPECT_EQ(tbw(S, 4), (std::vector<u32>{expected[0], expected[1], expected[2], 0}));
  }
}

TEST_F(Surface, SecondLayoutKeepsThePointersAndClearsResidencyAgain) {
  stored(S, 64, 64, 4, 2, 1, {0, 0x1000});
  call(LAYOUT, S);
  const std::vector<u32> data = words(S + LEVEL_DATA, 2);
  put_u32(S + LEVEL_GS, 0x2000);
  put_u32(S + LEVEL_GS + 4, 0x4000);
  put_u32(S + PALETTE_GS, 0x6000);
  call(LAYOUT, S);
  EXPECT_EQ(words(S + LEVEL_DATA, 2), data);
  EXPECT_EQ(words(S + LEVEL_GS, 2), (std::vector<u32>{~0u, ~0u}));
  EXPECT_EQ(get_u32(S + PALETTE_GS), 0xffffffffu);
}

TEST_F(Surface, ThreePlaneImagesLayOutTheirPlanes) {
  constexpr u32 P0 = 0x300, P1 = 0x400, P2 = 0x500;  // offsets from the Surface
  stored(S, 64, 64, 12, 0, 0, {});
  put_u32(S + PLANES, P0);
  put_u32(S + PLANES + 4, P1);
  put_u32(S + PLANES + 8, P2);
  stored(S + P0, 64, 64, 6, 1, 1, {0});
  stored(S + P1, 32, 32, 0, 1, 0, {0});
  stored(S + P2, 32, 32, 4, 1, 1, {0});
  call(LAYOUT, S);
  EXPECT_EQ(words(S + PLANES, 3), (std::vector<u32>{S + P0, S + P1, S + P2}));
  EXPECT_EQ(get_u32(S + P0 + LEVEL_DATA), S + P0 + 128 + 64 + 64);
  EXPECT_EQ(get_u32(S + P1 + LEVEL_DATA), S + P1 + 128);
  EXPECT_EQ(get_u32(S + P2 + LEVEL_DATA), S + P2 + 128 + 1024);
  EXPECT_EQ(get_u32(S + P2 + PALETTE_DATA), S + P2 + 128);
  EXPECT_EQ(get_u32(S + PALETTE_GS), 0xffffffffu);
}

// Damaged data whose planes are three-plane images again, each naming the next: the chain is
// followed a few levels and then refused, with one line.
TEST_F(Surface, NestedThreePlaneChainIsCutOff) {
  constexpr u32 STEP = 0x200, PLAIN = 0x100;
  for (u32 i = 0; i < 12; ++i) {
    const u32 s = S + STEP * i;
    stored(s, 8, 8, 13, 0, 0, {});
    stored(s + PLAIN, 8, 8, 0, 1, 0, {0});
    put_u32(s + PLANES, STEP);  // the next in the chain
    put_u32(s + PLANES + 4, PLAIN);
    put_u32(s + PLANES + 8, PLAIN);
  }
  testing::internal::CaptureStderr();
  call(LAYOUT, S);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[surface] three-plane image"), std::string::npos) << err;
  // Levels 0 to 4 were relocated; level 5's planes keep their stored offsets.
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(get_u32(S + STEP * i + PLANES), S + STEP * (i + 1)) << i;
  EXPECT_EQ(get_u32(S + STEP * 5 + PLANES), STEP);
}

// The level words hold seven levels: a stored count of 8 to 255 is refused whole with one line,
// and nothing of the record or past it is written. Seven are laid out.
TEST_F(Surface, MoreThanSevenLevelsAreRefusedWhole) {
  constexpr u32 WATCHED = 0x800;
  for (u32 levels : {7u, 8u, 9u, 100u, 255u}) {
    SCOPED_TRACE(levels);
    for (u32 i = 0; i < WATCHED; i += 4) put_u32(S + i, 0);
    stored(S, 64, 64, 0, u8(levels), 0, {0, 0x100, 0x200});
    const std::vector<u8> before = bytes(S, WATCHED);
    const std::string err = layout(S);
    if (levels == 7) {
      EXPECT_EQ(words(S + LEVEL_DATA, 3), (std::vector<u32>{S + 128, S + 128 + 0x100, S + 128 + 0x200}));
      EXPECT_EQ(words(S + LEVEL_GS, 7), std::vector<u32>(7, ~0u));
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(bytes(S, WATCHED), before) << "nothing written";
    char line[80];
    std::snprintf(line, sizeof line, "[surface] Surface at %08x refused", S);
    EXPECT_EQ(err.rfind(line, 0), 0u) << err;
    EXPECT_NE(err.find("more than 7 levels"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// A resource's three-plane image, in the bytes its pack read (noted as the directory notes
// them): its planes lie in those bytes, at or after the image. A plane past them, before the
// image, over another record's words or naming the image itself is refused with the image whole:
// nothing of it, its planes or round it is written. The same planes with room for them are laid
// out (plain images of 4 x 4 texels, which follow their headers).
TEST_F(Surface, AResourcesPlanesLieInItsBytes) {
  constexpr u32 BYTES = 0x300, BEFORE = 0x100, AFTER = 0x400;
  const struct {
    const char* what;
    u32 planes[3];
    u32 bytes;
    bool laid_out;
  } cases[] = {
      {"planes in its bytes, two the same plain image", {0x100, 0x200, 0x200}, BYTES, true},
      {"the last plane's header ending at its end", {0x100, 0x200, BYTES - 128}, BYTES, true},
      {"a plane past its bytes", {0x100, 0x200, BYTES}, BYTES, false},
      {"a plane whose header runs past them", {0x100, 0x200, BYTES - 0x40}, BYTES, false},
      {"the same planes, the pack having read less", {0x100, 0x200, 0x200}, 0x270, false},
      {"a plane before the image", {0x100, 0x200, u32(-0x100)}, BYTES, false},
      {"a plane over the image's own words", {0x100, 0x200, 0x40}, BYTES, false},
      {"a plane that is the image itself", {0x100, 0x200, 0}, BYTES, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < BEFORE + BYTES + AFTER; i += 4) put_u32(S - BEFORE + i, 0);
    stored(S, 64, 64, 12, 0, 0, {});
    for (u32 i = 0; i < 3; ++i) put_u32(S + PLANES + 4 * i, k.planes[i]);
    for (u32 at : {0x100u, 0x200u}) stored(S + at, 4, 4, 0, 1, 0, {0});
    stored(S - BEFORE, 4, 4, 0, 1, 0, {0});
    stored(S + BYTES, 4, 4, 0, 1, 0, {0});
    guest::res_bytes_note(3, S, k.bytes);
    const std::vector<u8> before = bytes(S - BEFORE, BEFORE + BYTES + AFTER);
    const std::string err = layout(S);
    guest::res_bytes_forget(3);
    if (k.laid_out) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(S + PLANES), S + 0x100);
      EXPECT_EQ(get_u32(S + 0x200 + LEVEL_DATA), S + 0x200 + 128);
      EXPECT_EQ(get_u32(S + k.planes[2] + PALETTE_GS), ~0u);
      continue;
    }
    EXPECT_EQ(bytes(S - BEFORE, BEFORE + BYTES + AFTER), before) << "nothing written";
    EXPECT_NE(err.find("[surface] Surface at"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// A resource's three-plane image: each plane's texels lie in its bytes, and a plane that is a
// three-plane image again, which its image's use uploads as a plain one, has its own levels held
// too. Each is laid out with the resource ending at its last texel and refused a byte shorter.
TEST_F(Surface, AResourcesPlanesTexelsLieInItsBytes) {
  constexpr u32 A = 0x100, B = 0x200, C = 0x300, D = 0x400, WATCHED = 0x800;
  const struct {
    const char* what;
    bool nested;  // the last plane a three-plane image of two levels whose planes are D's image
    u32 end;
  } cases[] = {{"a plain last plane", false, C + 128 + 64},
               {"a three-plane last plane", true, C + 128 + 0x200 + 6}};
  for (const auto& k : cases) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(testing::Message() << k.what << (whole ? "" : ", a byte short"));
      for (u32 i = 0; i < WATCHED; i += 4) put_u32(S + i, 0);
      stored(S, 64, 64, 12, 1, 0, {0});  // its own image lives in GS memory: no texels stored
      put_words(S + PLANES, {A, B, C});
      for (u32 at : {A, B, C, D}) stored(S + at, 4, 4, 0, 1, 0, {0});  // 64 bytes each
      if (k.nested) {
        stored(S + C, 4, 4, 13, 2, 0, {0, 0x200});  // 24 and 6 bytes
        put_u32(S + C + STORED_FORMAT, 13);
        put_words(S + C + PLANES, {D - C, D - C, D - C});
      }
      const std::vector<u8> before = bytes(S, WATCHED);
      const std::string err = layout_noted(S, whole ? k.end : k.end - 1);
      if (whole) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(get_u32(S + C + LEVEL_DATA), S + C + 128);
        continue;
      }
      EXPECT_EQ(bytes(S, WATCHED), before) << "nothing written";
      EXPECT_NE(err.find("a level's texels do not lie in its bytes"), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

// Guards what must not change: a Surface no resource holds (the run-time's, a world file's) is
// held to its memory region, where a plane before the image lies too.
TEST_F(Surface, APlaneOfASurfaceNoResourceHoldsLiesInItsMemory) {
  stored(S, 64, 64, 12, 0, 0, {});
  put_words(S + PLANES, {u32(-0x100), 0x100, 0x200});
  for (u32 at : {0x100u, 0x200u}) stored(S + at, 32, 32, 0, 1, 0, {0});
  stored(S - 0x100, 32, 32, 0, 1, 0, {0});
  EXPECT_EQ(layout(S), "");
  EXPECT_EQ(get_u32(S + PLANES), S - 0x100);
  EXPECT_EQ(get_u32(S - 0x100 + LEVEL_DATA), S - 0x100 + 128);
  // ... but not in the page at address 0, which is no one's: a plane whose offset lands there
  // refuses the Surface whole, nothing written.
  stored(S, 64, 64, 12, 0, 0, {});
  put_words(S + PLANES, {0x100 - S, 0x100, 0x200});
  const std::vector<u32> planes = words(S + 0x100, 64);
  EXPECT_EQ(layout(S), "[surface] Surface at 00200000 refused (31457280 bytes): its header does "
                       "not lie in its bytes\n");
  EXPECT_EQ(get_u32(S + PLANES), 0x100 - S);
  EXPECT_EQ(words(S + 0x100, 64), planes);
}

// The page at address 0 is the page through every view of RAM: a Surface named through an
// uncached view, whose plane's offset lands in the page through that view, is refused whole as
// one named through RAM itself is, nothing written and nothing of the page read.
TEST_F(Surface, APlaneInThePageAtAddressZeroIsRefusedThroughEveryViewOfRam) {
  for (const u32 view : {0u, 0x20000000u, 0x30000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << view);
    host::diag_limits_reset();
    stored(S, 64, 64, 12, 0, 0, {});
    put_words(S + PLANES, {0x100 - S, 0x100, 0x200});  // the first plane at view + 0x100
    stored(0x100, 32, 32, 0, 1, 0, {0});               // a plane's header planted there
    const std::vector<u32> page = words(0x100, 64), planes = words(S + 0x100, 64);
    const u64 reached = test::null_page_reached();
    char line[128];
    std::snprintf(line, sizeof line, "[surface] Surface at %08x refused (31457280 bytes): its "
                  "header does not lie in its bytes\n", view + S);
    EXPECT_EQ(layout(view + S), line);
    EXPECT_EQ(test::null_page_reached(), reached) << "the page was read";
    EXPECT_EQ(words(0x100, 64), page);
    EXPECT_EQ(get_u32(S + PLANES), 0x100 - S);
    EXPECT_EQ(words(S + 0x100, 64), planes);
  }
}

// A resource's Surface, in the bytes its pack read: its palettes and the texels of each level of
// every image texture uses may ask for lie in those bytes, where its layout puts them (the bytes
// by format and level, its halvings, the padding, a stored 32-bit view, the frames). Each is laid
// out with its resource ending at its last byte, and refused whole with one line, nothing written,
// with the resource one byte shorter. An image that lives only in GS memory has no data.
TEST_F(Surface, AResourcesPalettesAndTexelsLieInItsBytes) {
  constexpr u32 WATCHED = 0x1000, FRAMES = 100, FRAME = 111;
  const char *const LEVELS_OUT = "a level's texels do not lie in its bytes",
                    *const PALETTES_OUT = "its palettes do not lie in its bytes",
                    *const HEADER_OUT = "its header does not lie in its bytes";
  const struct {
    const char* what;
    u16 w, h;
    s32 format, stored;
    u8 levels, palettes;
    std::vector<u32> offsets;  // of the levels, from past the palettes
    u32 frames, frame;
    u32 end;  // of its last byte, from the Surface
    const char* why;  // one byte short
  } cases[] = {
      {"32-bit, one level", 8, 8, 0, 0, 1, 0, {0}, 0, 0, 128 + 256, LEVELS_OUT},
      {"32-bit, three levels", 16, 8, 0, 0, 3, 0, {0, 512, 640}, 0, 0, 128 + 640 + 32, LEVELS_OUT},
      {"24-bit, two levels", 8, 8, 1, 1, 2, 0, {0, 192}, 0, 0, 128 + 192 + 48, LEVELS_OUT},
      {"16-bit, seven levels", 64, 64, 2, 2, 7, 0, {0, 8192, 10240, 10752, 10880, 10912, 10920}, 0,
       0, 128 + 10920 + 2, LEVELS_OUT},
      {"8-bit and its palette, two levels", 16, 16, 4, 4, 2, 1, {0, 256}, 0, 0,
       128 + 1024 + 256 + 64, LEVELS_OUT},
      {"4-bit, three palettes and the padding, two levels", 8, 8, 6, 6, 2, 3, {0, 32}, 0, 0,
       128 + 192 + 64 + 32 + 8, LEVELS_OUT},
      {"4-bit, a level of two texels' bytes", 4, 1, 6, 6, 1, 2, {0}, 0, 0, 128 + 128 + 2, LEVELS_OUT},
      {"indexed with two 256-colour palettes", 8, 8, 10, 10, 1, 2, {0}, 0, 0, 128 + 2048 + 64,
       LEVELS_OUT},
      {"8-bit stored as its 32-bit view", 16, 16, 4, 0, 2, 1, {0, 256}, 0, 0,
       128 + 1024 + 256 + 64, LEVELS_OUT},
      {"4-bit stored as its 32-bit view", 16, 16, 6, 0, 1, 1, {0}, 0, 0, 128 + 64 + 64 + 128,
       LEVELS_OUT},
      {"an 8-bit palette and no levels", 8, 8, 4, 4, 0, 1, {}, 0, 0, 128 + 1024, PALETTES_OUT},
      {"two frames of an 8-bit image, each its palette and pixels", 8, 8, 4, 4, 1, 1, {0}, 2, 0,
       128 + 1024 + (64 + 1024) + 64, LEVELS_OUT},
      {"four frames of a 32-bit image", 8, 4, 0, 0, 1, 0, {0}, 4, 0, 128 + 3 * 128 + 128, LEVELS_OUT},
      {"the frame byte at 2 of an image without frames", 8, 4, 0, 0, 1, 0, {0}, 1, 2,
       128 + 2 * 128 + 128, LEVELS_OUT},
      {"an image that lives only in GS memory", 64, 64, 11, 11, 1, 0, {0}, 0, 0, 128, HEADER_OUT},
  };
  for (const auto& k : cases) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(testing::Message() << k.what << (whole ? "" : ", one byte short"));
      for (u32 i = 0; i < WATCHED; i += 4) put_u32(S + i, 0);
      stored(S, k.w, k.h, k.format, k.levels, k.palettes, k.offsets);
      put_u32(S + STORED_FORMAT, u32(k.stored));
      put_u32(S + FRAMES, k.frames);
      put_u8(S + FRAME, u8(k.frame));
      const std::vector<u8> before = bytes(S, WATCHED);
      const std::string err = layout_noted(S, whole ? k.end : k.end - 1);
      if (whole) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(get_u32(S + LEVEL_GS), k.levels != 0 ? ~0u : 0u) << "laid out";
        continue;
      }
      EXPECT_EQ(bytes(S, WATCHED), before) << "nothing written";
      char line[128];
      std::snprintf(line, sizeof line, "[surface] Surface at %08x refused (%u bytes): %s\n", S,
                    k.end - 1, k.why);
      EXPECT_EQ(err, line);
    }
  }
}

// A resource's Surface whose texture uses would read the format tables past their rows, or
// whose level words, laid out already or offsets wrapping past 4 GiB, name bytes outside its own,
// is refused whatever its size; one laid out already that names its own is laid out again.
TEST_F(Surface, AResourcesSurfaceNamingDataOutsideItIsRefused) {
  constexpr u32 BYTES = 0x800;
  const char *const TABLES = "its format is none of the format tables'",
                    *const LEVELS_OUT = "a level's texels do not lie in its bytes";
  const struct {
    const char* what;
    s32 format, stored;
    std::vector<u32> words;  // of its two levels: 256 and 64 bytes
    const char* why;         // nullptr: laid out
  } cases[] = {
      {"format 16", 16, 0, {0, 256}, TABLES},
      {"stored format 0x40000000", 0, 0x40000000, {0, 256}, TABLES},
      {"a level's offset wrapping to before it", 0, 0, {0, 0xffffff00}, LEVELS_OUT},
      {"levels laid out already in its bytes", 0, 0, {S + 0x400, S + BYTES - 64}, nullptr},
      {"a level laid out already before it", 0, 0, {S + 0x400, S - 0x100}, LEVELS_OUT},
      {"a level laid out already past its bytes", 0, 0, {S + 0x400, S + BYTES - 63}, LEVELS_OUT},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    stored(S, 16, 4, k.format, 2, 0, k.words);
    put_u32(S + STORED_FORMAT, u32(k.stored));
    const std::string err = layout_noted(S, BYTES);
    if (k.why == nullptr) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(words(S + LEVEL_DATA, 2), k.words);
      continue;
    }
    char line[128];
    std::snprintf(line, sizeof line, "[surface] Surface at %08x refused (%u bytes): %s\n", S,
                  BYTES, k.why);
    EXPECT_EQ(err, line);
  }
}

TEST_F(Surface, DataPointerOfImageN) {
  struct Case {
    s32 format;
    u16 w, h;
    s32 n;
    u32 offset;
  } const cases[] = {
      {6, 64, 64, 2, 2 * (2048 + 128)},
      {6, 63, 3, 1, 94 + 128},  // 189 / 2 truncated
      {4, 64, 64, 3, 3 * (4096 + 1024)},
      {4, 64, 64, 0, 0},
      {0, 64, 64, 5, 0},
      {10, 64, 64, 5, 0},
      {4, 16, 16, -1, u32(-(256 + 1024))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.format << " image " << k.n);
    stored(S, k.w, k.h, k.format, 1, 1, {0});
    put_u32(S + PALETTE_DATA, 0x280000);
    EXPECT_EQ(call(DATA_PTR, S, k.n), 0x280000u + k.offset);
  }
}

TEST_F(Surface, PaletteRecordsReorderOnlyFormatFour) {
  constexpr u32 COLOURS = 0x210000, PALETTE = 0x220000;
  for (u32 i = 0; i < 256; ++i) put_u32(COLOURS + 4 * i, 0xab000000u | i);
  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0x11111111);
  const u32 sp = reg_u32(ctx, R_SP);
  call(INIT_CLUT, S, COLOURS, 4u, PALETTE);
  EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  EXPECT_EQ(get_u32(PALETTE + 32), 0xab000000u | 16);  // word 8: colour 16
  EXPECT_EQ(get_u32(PALETTE + 64), 0xab000000u | 8);   // word 16: colour 8
  EXPECT_EQ(get_u32(PALETTE + 4 * 255), 0xab000000u | 255);
  EXPECT_EQ(get_u8(S), 0x70u);
  EXPECT_EQ(get_u16(S + 2), 5u);
  EXPECT_EQ(words(S + 4, 6), (std::vector<u32>{0, 0, 4, 1, 1, 1}));
  EXPECT_EQ(get_u8(S + LEVELS), 0u);
  EXPECT_EQ(get_u8(S + PALETTES), 1u);
  EXPECT_EQ(get_u32(S + LEVEL_GS), 0xffffffffu);
  EXPECT_EQ(get_u32(S + STORED_FORMAT), 4u);
  EXPECT_EQ(get_u32(S + PALETTE_GS), 0xffffffffu);
  EXPECT_EQ(get_u32(S + PALETTE_DATA), PALETTE);
  EXPECT_EQ(get_u32(S + 100), 1u);

  // In place: the colours are the palette itself.
  call(INIT_CLUT, S, PALETTE, 4u, PALETTE);
  for (u32 i = 0; i < 256; ++i) EXPECT_EQ(get_u32(PALETTE + 4 * i), 0xab000000u | i) << i;

  for (u32 i = 0; i < 256; ++i) put_u32(PALETTE + 4 * i, 0x11111111);
  call(INIT_CLUT, S, COLOURS, 10u, PALETTE);
  EXPECT_EQ(get_u32(PALETTE + 32), 0x11111111u);  // other formats copy nothing
  EXPECT_EQ(get_u32(S + FORMAT), 10u);
}

TEST_F(Surface, SwizzleEntryAndStub) {
  constexpr u32 SRC = 0x210000, DST = 0x230000;
  for (u32 i = 0; i < 256; ++i) put_u32(SRC + 4 * i, i);
  call(SWIZZLE, DST, SRC);
  EXPECT_EQ(get_u32(DST + 4 * 8), 16u);
  EXPECT_EQ(get_u32(DST + 4 * 23), 15u);
  EXPECT_EQ(get_u32(DST + 4 * 24), 24u);
  EXPECT_EQ(call(STUB_TRUE, 0u, 0u), 1u);
}

}  // namespace surface_test
