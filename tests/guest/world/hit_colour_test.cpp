#include "guest/display/display.h"
#include "tests/guest/world/world_module_fixture.h"
#include "tests/support/low_memory.h"

namespace world_module_test {
namespace hit_colour_cases {

constexpr u32 TRI = 0x5b0000, POINT = 0x5b0100, OUT = 0x5b0200, REC = 0x5b1000;
constexpr u32 TEX = 0x5b2000, SURF = 0x5b3000, PIXELS = 0x5b4000, PALETTE = 0x5b5000;
constexpr u32 RECORD_ID = 3, ITEM = 2;

class HitColour : public WorldModuleTest {
 protected:
  void SetUp() override {
    WorldModuleTest::SetUp();
    world(3);
    // record 3 of item 2; texture ids 7 and 8 are registered
    put_u32(item(ITEM) + WI_REC96, REC - REC96_BYTES * RECORD_ID);
    materials(TEX, {{7, SURF}, {8, SURF + 0x100}});
    put_u16(TRI + CTRI_REC96, RECORD_ID);
    put_vec4(OUT, {9, 9, 9, 9});
  }
  // A Surface of `format`, w x h texels at PIXELS, palette at PALETTE.
  void surface(u32 s, u32 format, u16 w, u16 h) {
    put_u16(s + SURFACE_WIDTH, w);
    put_u16(s + SURFACE_HEIGHT, h);
    put_u32(s + SURFACE_FORMAT, format);
    put_u32(s + SURFACE_STORED_FORMAT, format);
    put_u32(s + SURFACE_LEVEL_DATA, PIXELS);
    put_u32(s + SURFACE_PALETTE_DATA, PALETTE);
  }
  // The patch: origin 0, axes x and y with their scales, multipliers 1 and offsets 0.
  void patch(f32 scale_a, f32 scale_b) {
    put_vec4(REC + SCR_AXIS_A, {1, 0, 0, scale_a});
    put_vec4(REC + SCR_AXIS_B, {0, 1, 0, scale_b});
    put_words(REC + SCR_MUL1, {F(1), F(1), 0, 0, F(1), F(1), 0, 0});
  }
  Vec4 colour(Vec4 point, u32 item = ITEM) {
    put_vec4(POINT, point);
    call<void>(0x21df60, TRI, POINT, 0u, OUT, item);
    return get_vec4(OUT);
  }
};

TEST_F(HitColour, PatchTextureColourChannels) {
  surface(SURF, 0, 4, 4);
  for (u32 i = 0; i < 16; ++i) put_u32(PIXELS + 4 * i, 0x10101 * i);
  put_u32(PIXELS + 4 * 9, 0x00ff4080);  // texel (1, 2): red 128, green 64, blue 255
  put_u32(REC + SCR_TEX1, 7);
  put_u32(REC + SCR_TEX2, 8);  // the first source wins
  patch(1.0f, 1.0f);
  surface(SURF + 0x100, 4, 4, 4);  // texture 8 would give grey
  EXPECT_EQ(colour({0.5f, 0.9f, 4, 1}), (Vec4{1.0f, 0.5f, 1.0f, 9}));
  // u scaled by the square of the axis scale and clamped: texel (2, 2)
  patch(2.0f, 1.0f);
  put_u32(PIXELS + 4 * 10, 0x00204080);
  EXPECT_EQ(colour({0.3f, 0.9f, 0, 1}), (Vec4{1.0f, 0.5f, 0.25f, 9}));
  put_u32(REC + SCR_TEX1, 9);  // not registered: white
  EXPECT_EQ(colour({0.3f, 0.9f, 0, 1}), (Vec4{1, 1, 1, 0}));
  // A texture registered without a Surface had its format read in the page at address 0: white.
  materials(TEX, {{7, 0}});
  put_u32(REC + SCR_TEX1, 7);
  EXPECT_TRUE(test::low_memory_kept([&] {
    EXPECT_EQ(colour({0.3f, 0.9f, 0, 1}), (Vec4{1, 1, 1, 0}));
  }));
}

TEST_F(HitColour, ProjectedTextureAlphaWrapsItsCoordinates) {
  surface(SURF + 0x100, 4, 4, 4);  // 8-bit indexed: texel x has palette entry x
  for (u32 i = 0; i < 16; ++i) put_u8(PIXELS + i, u8(i % 4));
  for (u32 x = 0; x < 4; ++x) put_u32(PALETTE + 4 * x, (60 * x) << 24);
  put_u32(REC + SCR_TEX2, 8);
  put_mat4(WORLD_STATE + WS_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // s = -1.0 wraps to 1.0: columns 2 and 3, alphas 120 and 180
  const f32 g = fpu_div(150.0f, 255.0f);
  EXPECT_EQ(colour({-1.0f, 0.5f, 0, 1}), (Vec4{g, g, g, 9}));
  EXPECT_EQ(colour({2.5f, 0.5f, 0, 1}), colour({0.5f, 0.5f, 0, 1}));
  for (u32 x = 0; x < 4; ++x) put_u32(PALETTE + 4 * x, 0);
  EXPECT_EQ(colour({0.5f, 0.5f, 0, 1}), (Vec4{0.2f, 0.2f, 0.2f, 9}));
  put_u32(SURF + 0x100 + SURFACE_FORMAT, 0);  // a format this source does not sample
  EXPECT_EQ(colour({0.5f, 0.5f, 0, 1}), (Vec4{1, 1, 1, 9}));
}

TEST_F(HitColour, PatchTextureAlphaAndAMissingTexture) {
  surface(SURF, 6, 1, 1);  // 4-bit indexed
  put_u8(PIXELS, 0x01);
  put_u32(PALETTE + 4, 0x33000000);
  put_u32(REC + SCR_TEX3, 7);
  patch(0.0f, 0.0f);
  const f32 g = fpu_div(51.0f, 255.0f);
  EXPECT_EQ(colour({0.5f, 0.5f, 0, 1}), (Vec4{g, g, g, 9}));
  put_u32(REC + SCR_TEX3, 1);  // id 1 is not registered: out as it was, clamped
  put_vec4(OUT, {0.1f, 0.5f, 3.0f, 9});
  put_vec4(POINT, {0, 0, 0, 1});
  call<void>(0x21df60, TRI, POINT, 0u, OUT, ITEM);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0.2f, 0.5f, 1.0f, 9}));
}

TEST_F(HitColour, VertexColoursWithoutARecord) {
  put_vec4(TRI, {0, 0, 0, 0});
  put_vec4(TRI + 16, {1, 0, 0, 0});
  put_vec4(TRI + 32, {0, 1, 0, 0});
  for (u32 k = 0; k < 3; ++k) put_u8(TRI + 16 + CT_COLOUR + k, u8(255 - 127 * k));  // 255,128,1
  put_u16(TRI + CTRI_REC96, 0xffff);  // id -1: no record
  EXPECT_EQ(colour({1, 0, 0, 1}),
            (Vec4{1.0f, fpu_mul(128.0f, 0.003921569f), 0.2f, 0}));  // vertex 1's colour
  for (u32 k = 0; k < 3; ++k) put_u8(TRI + 16 + CT_COLOUR + k, 0);
  EXPECT_EQ(colour({1, 0, 0, 1}), (Vec4{0.2f, 0.2f, 0.2f, 0}));
  put_u16(TRI + CTRI_REC96, RECORD_ID);  // a record without texture ids
  EXPECT_EQ(colour({1, 0, 0, 1}), (Vec4{0.2f, 0.2f, 0.2f, 0}));
}

}  // namespace hit_colour_cases
}  // namespace world_module_test
