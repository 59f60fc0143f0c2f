// Float-coordinate sprites and the image quad: positions truncated from 12.4 products on the
// state's origin, the DECAL and replace choices of the float sprite, the converted copies of
// the sprite record, and the image quad's packet, cursor and texture use around it (the image
// uploaded to transient GS memory, bound, drawn through the GS, released).
#include <cmath>
#include <vector>

#include "runtime/gs/raster.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace draw2d_float_sprites_test {

using namespace draw2d_test;

constexpr u32 SPRITE_RECORD = 0x1c0780, SPRITES_F = 0x1c02d0, IMAGE_QUAD = 0x1c08d0;
constexpr u32 HOLDER = 0x110000, F1 = 0x100000, F2 = 0x100010, QUAD = 0x100100;
constexpr u32 RESERVE = 0x110100, IMAGE = 0x120000;

class FloatSprites : public Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0, TEXTURE_GS});
    put_u32(HOLDER + 20, TEXTURE);
  }
  // The GS register writes of one draw.
  std::vector<GsWrite> sprite_writes(u32 entry, u32 a0, u32 a1, u32 a2) {
    test::gif_rec = {};
    begin(VIF1);
    call(entry, a0, a1, a2);
    run_vif1();
    return writes();
  }
  // GS memory below TEXTURE_GS kept on the persistent stack (the display's), so that transient
  // textures start there.
  void reserve_display_memory() {
    render_core_test::plant_surface(RESERVE, {640, 1344, 0, 1, 0, -1, 0});
    guest::gsmem_alloc_persistent(ctx, guest::GSMEM_AREA, RESERVE);
    ASSERT_EQ(guest::gsmem_persistent_top(ctx), TEXTURE_GS);
  }
  // The four corners of the image quad, GS coordinates (x0, y0)-(x1, y1), whole texture.
  void quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba) {
    vertex_f(QUAD, x0, y0, 0, 0, rgba);
    vertex_f(QUAD + 16, x1, y0, 1, 0, rgba);
    vertex_f(QUAD + 32, x0, y1, 0, 1, rgba);
    vertex_f(QUAD + 48, x1, y1, 1, 1, rgba);
  }
};

TEST_F(FloatSprites, PositionsTruncateTowardZeroOnTheOrigin) {
  vertex_f(F1, 10.53f, -20.27f, 30, 40, 0x11223344);
  vertex_f(F2, 100.99f, 200.01f, 3, 4, 0x55667788);
  // The 2D set-up's origin is (2048, 2048).
  const std::vector<GsWrite> w = sprite_writes(SPRITES_F, F1, F2, 0);
  std::vector<GsWrite> prim;
  for (const GsWrite& g : w)
    if (g.reg == 0x01 || g.reg == 0x03 || g.reg == 0x05 || g.reg == 0x0d) prim.push_back(g);
  constexpr u32 O = 2048 * 16;
  EXPECT_EQ(prim, (std::vector<GsWrite>{{0x01, rgbaq(0x11223344), {}},
                                        {0x03, uv(0x1e0, 0x280), {}},
                                        {0x0d, xyz(168 + O, O - 324), {}},
                                        {0x01, rgbaq(0x55667788), {}},
                                        {0x03, uv(0x30, 0x40), {}},
                                        {0x05, xyz(1615 + O, 3200 + O), {}}}));
}

struct SetUpCase {
  const char* name;
  u8 alpha_flag, blend_off;
  u64 tfx, ate, abe, alpha;
};

TEST_F(FloatSprites, AlphaFlagSelectsDecalAndBlendOffReplaces) {
  const SetUpCase cases[] = {
      {"both on", 1, 1, 1, 1, 0, 0x80000000a8ull},
      {"both off", 0, 0, 0, 0, 1 << 6, 0x44},
  };
  vertex_f(F1, 0, 0, 0, 0, 0);
  vertex_f(F2, 1, 1, 1, 1, 0);
  for (const SetUpCase& k : cases) {
    SCOPED_TRACE(k.name);
    put_u8(guest::DRAW2D_ALPHA_TEST_FLAG, k.alpha_flag);
    put_u8(guest::DRAW2D_BLEND_OFF, k.blend_off);
    const std::vector<GsWrite> w = sprite_writes(SPRITES_F, F1, F2, TEXTURE);
    ASSERT_EQ(w.size(), 6u + 15u + 6u + 15u + 5u);
    ASSERT_EQ(w[1].reg, GS_TEX0);  // behind the bind's TEXFLUSH
    EXPECT_EQ(w[1].value >> 35 & 3, k.tfx);
    const std::vector<GsWrite> set_up(w.begin() + 6, w.begin() + 21);
    EXPECT_EQ(values_of(set_up, 0x47)[0] & 1, k.ate);
    EXPECT_EQ(values_of(set_up, 0x1b)[0] & (1 << 6), k.abe);
    EXPECT_EQ(values_of(set_up, 0x42), (std::vector<u64>{k.alpha}));
  }
}

TEST_F(FloatSprites, SpriteRecordConvertsColoursAndDrawsTheHoldersSurface) {
  vertex_f(F1, 1.0f, 2.0f, 5, 6, 0xff7f80ff);
  vertex_f(F2, 3.0f, 4.0f, 7, 8, 0xff7f80ff);
  const std::vector<GsWrite> w = sprite_writes(SPRITE_RECORD, HOLDER, F1, F2);
  EXPECT_EQ(values_of(w, 0x01), (std::vector<u64>{rgbaq(0x40404080), rgbaq(0x40404080)}));
  EXPECT_EQ(values_of(w, 0x03), (std::vector<u64>{uv(5 * 16, 6 * 16), uv(7 * 16, 8 * 16)}));
  const std::vector<u64> tex0 = values_of(w, GS_TEX0);
  ASSERT_EQ(tex0.size(), 2u);  // bound, then the caller's state
  EXPECT_EQ(tex0_base(tex0[0]), TEXTURE_GS);
  EXPECT_EQ(get_u32(F1 + 8), 0xff7f80ffu);
}

// NaN and infinities become the largest finite value, and the product saturates.
TEST_F(FloatSprites, NonFiniteAndHugePositionsSaturate) {
  vertex_f(F1, std::nanf(""), -INFINITY, 0, 0, 0);
  vertex_f(F2, 1e30f, -1e30f, 0, 0, 0);
  const std::vector<u64> xyz_writes = [&] {
    std::vector<u64> out;
    for (const GsWrite& g : sprite_writes(SPRITES_F, F1, F2, 0))
      if (g.reg == 0x05 || g.reg == 0x0d) out.push_back(g.value);
    return out;
  }();
  constexpr u32 O = 2048 * 16;
  EXPECT_EQ(xyz_writes, (std::vector<u64>{xyz((0x7fffffffu + O) & 0xffff, (0x80000000u + O) & 0xffff),
                                          xyz((0x7fffffffu + O) & 0xffff, (0x80000000u + O) & 0xffff)}));
}

TEST_F(FloatSprites, ImageQuadPacketAndTextureUse) {
  reserve_display_memory();
  render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0});  // not resident
  texture_data(TEXTURE, IMAGE, [](u32 x, u32 y) { return y << 8 | x; });
  vertex_f(QUAD, 10.5f, 20.25f, 0, 0, 0xff7f80ff);
  vertex_f(QUAD + 16, 100.0f, 20.25f, 1, 0, 0xffffffff);
  vertex_f(QUAD + 32, 10.5f, 90.0f, 0, 1, 0);
  vertex_f(QUAD + 48, 100.0f, 90.0f, 1, 1, 0x01010101);
  const u32 depth = get_u32(guest::RSTATE_DEPTH), tex_depth = get_u32(guest::TEXSTATE_DEPTH);
  const u32 half = get_u32(guest::TEX_HALF_INDEX);
  begin(VIF1);
  call(IMAGE_QUAD, HOLDER, QUAD);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth);  // bound without a push
  // Given back: the last transient use of the half ended, so the next texture goes to the
  // other half.
  EXPECT_EQ(render_core_test::level_gs(TEXTURE, 0), guest::SURFACE_NOT_RESIDENT);
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0u);
  EXPECT_EQ(get_u32(guest::TEX_HALF_INDEX), half ^ 1);
  EXPECT_EQ(get_u32(guest::TEX_PENDING_UPLOADS), 1u);

  // The quad block closes the packets: tag and 14 qwords behind the render state (17 qwords).
  const u32 p = get_u32(guest::DRAW2D_QUAD_CURSOR) - 224;
  const std::vector<Qword> q = qwords(p, p + 224);
  EXPECT_EQ(q[0], (Qword{0, 0, 0, 0x5000000d}));
  EXPECT_EQ(q[1], (Qword{0x8004, 0x302e4000, 0x412, 0}));
  EXPECT_EQ(q[2], (Qword{0, 0, 0x3f800000, 0}));
  EXPECT_EQ(q[3], (Qword{0x80, 0x40, 0x40, 0x40}));
  EXPECT_EQ(q[4], (Qword{0xa8, 0x144, 0xffff, 0}));
  EXPECT_EQ(q[5], (Qword{0x3f800000, 0, 0x3f800000, 0}));
  EXPECT_EQ(q[6], (Qword{0x80, 0x80, 0x80, 0x40}));
  EXPECT_EQ(q[7], (Qword{1600, 0x144, 0xffff, 0}));
  EXPECT_EQ(q[12], (Qword{0x01, 0x01, 0x01, 0x00}));
  EXPECT_EQ(q[13], (Qword{1600, 1440, 0xffff, 0}));
  run_vif1();
  // The image (64 x 32 texels, 512 qwords), the bind, the set-up (triangle strip with STQ,
  // texture on, depth always and not written), the quad, the caller's render state.
  const std::vector<GsWrite> w = writes();
  const size_t i = size_t(std::find_if(w.begin(), w.end(),
                                       [](const GsWrite& g) { return g.reg == GS_IMAGE; }) -
                          w.begin());
  ASSERT_EQ(i, 4u);  // behind TRXPOS, BITBLTBUF, TRXREG, TRXDIR
  EXPECT_EQ(regs_of({w.begin(), w.begin() + 4}), (std::vector<u32>{0x51, 0x50, 0x52, 0x53}));
  // Placed in transient memory above the persistent stack (DBP), and bound there.
  EXPECT_EQ(w[1].value >> 32 & 0x3fff, TEXTURE_GS / 256);
  ASSERT_EQ(w.size(), 5u + 6u + 15u + 12u + 15u);
  EXPECT_EQ(w[4].value, 512u);
  EXPECT_EQ(w[5].reg, GS_TEXFLUSH);
  EXPECT_EQ(w[6].reg, GS_TEX0);
  EXPECT_EQ(tex0_base(w[6].value), TEXTURE_GS);
  const std::vector<GsWrite> s(w.begin() + 11, w.begin() + 26);
  EXPECT_EQ(s[0].reg, 0x46u);  // a render state emission starts with COLCLAMP
  EXPECT_EQ(values_of(s, 0x00)[0] & 0x107, 4u);
  EXPECT_EQ(values_of(s, 0x1b)[0] & 0x110, 0x10u);
  EXPECT_EQ(values_of(s, 0x4e)[0] >> 32 & 1, 1u);
  EXPECT_EQ(w[26].reg, 0x100u | 0x2);  // the quad's first STQ
}

// The image quad through the GS: the texture uploaded, bound and drawn 1:1 into the back
// Surface (2D blending off; colour 0xff modulates to the texel).
TEST_F(FloatSprites, ImageQuadDrawsTheUploadedImageInTheGs) {
  use_real_gs();
  render_core_test::clear_vram();
  reserve_display_memory();
  render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0});
  // One colour per 8 x 8 block.
  auto block = [](u32 x, u32 y) { return 0x80000000u | (y / 8) << 16 | (x / 8) << 8 | 0x40; };
  texture_data(TEXTURE, IMAGE, block);
  put_u8(guest::DRAW2D_BLEND_OFF, 1);
  constexpr f32 X0 = 2048 + 16, Y0 = 2048 + 8;
  quad(X0, Y0, X0 + 64, Y0 + 32, 0xffffffff);
  begin(VIF1);
  call(IMAGE_QUAD, HOLDER, QUAD);
  run_vif1();
  gs_batch_flush();
  // Block centres (away from the edges of the two triangles' texel rounding).
  for (u32 by = 0; by < 4; ++by)
    for (u32 bx = 0; bx < 8; ++bx) {
      const u32 x = 8 * bx + 4, y = 8 * by + 4;
      EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, 16 + x, 8 + y) & 0xffffff,
                block(x, y) & 0xffffff)
          << bx << "," << by;
    }
  EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, 15, 8), 0u);  // left of the quad
  EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, 16 + 64, 8), 0u);  // right of it
}

}  // namespace draw2d_float_sprites_test
