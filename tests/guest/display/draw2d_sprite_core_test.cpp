// The 2D sprite core: the sprite packet and the 2D set-up with and without a texture, the blend
// switch and alpha-test settings, the clip words and scissor, the quad's strip order on the
// caller's state, and a sprite drawn through DMAC, VIF1 and GIF into the GS.
#include "runtime/gs/raster.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace draw2d_sprite_core_test {

using namespace draw2d_test;
using render_test::VIF1;

constexpr u32 SPRITES = 0x1be730, SPRITE_PACKET = 0x1beb70, QUAD = 0x1bee80,
              CLIP_RESET = 0x1bf430, RESET_CLIP = 0x1c02a0, SET_CLIP = 0x1c0270,
              SET_BLEND = 0x1bf460, GET_BLEND = 0x1bf470, SET_ALPHA_TEST = 0x1bf480,
              SET_ALPHA_METHOD = 0x1bf490, SET_ALPHA_REF = 0x1bf4a0;
constexpr u32 V1 = 0x100000, V2 = 0x100010, V3 = 0x100020, V4 = 0x100030;
constexpr u32 PRIM = 0x00, TEX0 = 0x06, XYOFFSET = 0x18, PRMODE = 0x1b, SCISSOR = 0x40,
              ALPHA = 0x42, TEST = 0x47, ZBUF = 0x4e, FRAME = 0x4c;
constexpr u64 PRMODE_IIP = 1 << 3, PRMODE_TME = 1 << 4, PRMODE_FGE = 1 << 5,
              PRMODE_ABE = 1 << 6, PRMODE_FST = 1 << 8;
constexpr u64 ALPHA_PRESET1 = 0x44;  // (Cs - Cd) x As + Cd

class SpriteCore : public Draw2dTest {
 protected:
  // The writes between the first RGBAQ and the following register set: the primitive.
  static std::vector<GsWrite> primitive(const std::vector<GsWrite>& w, size_t count) {
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i].reg == 0x01) return {w.begin() + i, w.begin() + i + count};
    return {};
  }
};

TEST_F(SpriteCore, UntexturedSpriteFollowsTheFullSetUpAndRestoresTheState) {
  vertex(V1, 10, 20, 3, 5, 0x44332211);
  vertex(V2, 110, 120, 33, 55, 0x88776655);
  begin(VIF1);
  guest::rstate_emit(ctx);  // the caller's state, as it stands before the draw
  const u32 depth = get_u32(guest::RSTATE_DEPTH);
  call(SPRITES, V1, V2, 0u);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), depth);
  run_vif1();

  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 15u + 15u + 6u + 15u);
  const std::vector<GsWrite> caller(w.begin(), w.begin() + 15);
  const std::vector<GsWrite> restored(w.end() - 15, w.end());
  EXPECT_EQ(restored, caller);
  EXPECT_EQ(primitive(w, 6), (std::vector<GsWrite>{{0x01, rgbaq(0x44332211), {}},
                                                    {0x03, uv(0x30, 0x50), {}},
                                                    {0x0d, 0xffffffff814080a0ull, {}},
                                                    {0x01, rgbaq(0x88776655), {}},
                                                    {0x03, uv(0x210, 0x370), {}},
                                                    {0x05, 0xffffffff878086e0ull, {}}}));
  // The 2D state: SPRITE with UV, Gouraud, blending on, no texture, depth always and written.
  const std::vector<GsWrite> set_up(w.begin() + 15, w.begin() + 30);
  EXPECT_EQ(values_of(set_up, PRMODE), (std::vector<u64>{PRMODE_IIP | PRMODE_ABE | PRMODE_FST}));
  EXPECT_EQ(values_of(set_up, PRIM)[0] & 7, 6u);
  EXPECT_EQ(values_of(set_up, ALPHA), (std::vector<u64>{ALPHA_PRESET1}));
  EXPECT_EQ(values_of(set_up, XYOFFSET), (std::vector<u64>{0x0000800000008000ull}));
  EXPECT_EQ(values_of(set_up, SCISSOR), (std::vector<u64>{0x01bf0000027f0000ull}));
  const u64 test = values_of(set_up, TEST)[0];
  EXPECT_EQ(test >> 14 & 1, 0u);  // DATE off
  EXPECT_EQ(test >> 16 & 7, 3u);  // ZTE, ZTST ALWAYS
  EXPECT_EQ(values_of(set_up, ZBUF)[0] >> 32 & 1, 0u);  // depth written
  // The sprite's packet: DIRECT 7 of a PACKED tag with NLOOP 6 and one A+D register.
  EXPECT_NE(std::find(test::gif_rec.path2.begin(), test::gif_rec.path2.end(),
                      Qword{0x8006, 0x10000000, 0xe, 0}),
            test::gif_rec.path2.end());
  EXPECT_TRUE(values_of(w, TEX0).empty());  // no texture bound
}

TEST_F(SpriteCore, TexturedSpriteBindsFirstAndPopsTheTextureStateLast) {
  render_core_test::plant_surface(TEXTURE, {64, 32, 0, 1, 0, -1, 0, TEXTURE_GS});
  vertex(V1, 0, 0, 0, 0, 0x80808080);
  vertex(V2, 64, 32, 64, 32, 0x80808080);
  const u32 tex_depth = get_u32(guest::TEXSTATE_DEPTH);
  begin(VIF1);
  call(SPRITES, V1, V2, TEXTURE);
  run_vif1();
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth);

  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 6u + 15u + 6u + 15u + 5u);
  // The bind (TEXFLUSH, then the texture state: TEX0 of the Surface with TCC, TFX MODULATE,
  // nearest filtering), the 2D state with TME, the sprite, the caller's render state, then the
  // caller's texture state.
  EXPECT_EQ(w[0].reg, GS_TEXFLUSH);
  EXPECT_EQ(w[1].reg, TEX0);
  EXPECT_EQ(w[1].value & ~(7ull << 34), tex0_of(TEXTURE));
  EXPECT_EQ(w[1].value >> 34 & 7, 1u);  // TCC 1, TFX 0
  EXPECT_EQ(w[2].value & 0x1e0, 0u);  // TEX1_1 MMAG, MMIN nearest
  const std::vector<GsWrite> set_up(w.begin() + 6, w.begin() + 21);
  EXPECT_EQ(values_of(set_up, PRMODE)[0] & PRMODE_TME, PRMODE_TME);
  EXPECT_EQ(w[21].reg, 0x01u);
  EXPECT_EQ(w[42].reg, TEX0);
  EXPECT_EQ(w[42].value, 0u);  // entry 0 as the render core left it
}

struct SettingCase {
  const char* name;
  u8 blend_off, alpha_flag;
  u32 method, ref;
  u64 prmode_abe, test_low12;
};

TEST_F(SpriteCore, BlendSwitchAndAlphaTestSettingsReachTheState) {
  const SettingCase cases[] = {
      {"blending on, no alpha test", 0, 0, 0, 0, PRMODE_ABE, 0},
      {"blending off keeps preset 1", 1, 0, 0, 0, 0, 0},
      {"alpha test GEQUAL 0x34 from 0x1234", 0, 1, 5, 0x1234, PRMODE_ABE, 1 | 5 << 1 | 0x34 << 4},
      {"flag bit 0 only", 0, 2, 6, 0x80, PRMODE_ABE, 6 << 1 | 0x80 << 4},
  };
  vertex(V1, 0, 0, 0, 0, 0);
  vertex(V2, 1, 1, 0, 0, 0);
  for (const SettingCase& k : cases) {
    SCOPED_TRACE(k.name);
    test::gif_rec = {};
    call(SET_BLEND, 0x100u | k.blend_off);  // the low byte is stored
    call(SET_ALPHA_TEST, u32(k.alpha_flag));
    call(SET_ALPHA_METHOD, k.method);
    call(SET_ALPHA_REF, k.ref);
    EXPECT_EQ(call(GET_BLEND), u32(k.blend_off));
    begin(VIF1);
    call(SPRITES, V1, V2, 0u);
    run_vif1();
    const std::vector<GsWrite> w = writes();
    ASSERT_EQ(w.size(), 36u);
    const std::vector<GsWrite> set_up(w.begin(), w.begin() + 15);
    EXPECT_EQ(values_of(set_up, PRMODE)[0] & PRMODE_ABE, k.prmode_abe);
    EXPECT_EQ(values_of(set_up, ALPHA), (std::vector<u64>{ALPHA_PRESET1}));
    EXPECT_EQ(values_of(set_up, TEST)[0] & 0xfff, k.test_low12);
  }
}

TEST_F(SpriteCore, ClipWordsResetAndScissor) {
  put_u32(guest::DISP_WIDTH, 512);
  put_u8(guest::DRAW2D_BLEND_OFF, 7);
  put_u8(guest::DRAW2D_ALPHA_TEST_FLAG, 1);
  put_u32(guest::DRAW2D_ALPHA_METHOD, 3);
  put_u32(guest::DRAW2D_ALPHA_REF, 9);
  call(CLIP_RESET);
  EXPECT_EQ((std::vector<u32>{get_u32(0x3999fc), get_u32(0x399a00), get_u32(0x399a04),
                              get_u32(0x399a08), get_u8(0x399a0c), get_u32(0x399a10),
                              get_u32(0x399a14), get_u8(0x399a18)}),
            (std::vector<u32>{0, 0, 511, 447, 0, 0, 0, 7}));

  begin(VIF1);
  call(SET_CLIP, 1u, 2u, 3u, 4u);
  run_vif1();
  EXPECT_EQ((std::vector<u32>{get_u32(0x3999fc), get_u32(0x399a00), get_u32(0x399a04),
                              get_u32(0x399a08)}),
            (std::vector<u32>{1, 2, 3, 4}));
  EXPECT_EQ(values_of(writes(), SCISSOR), (std::vector<u64>{1 | 3ull << 16 | 2ull << 32 | 4ull << 48}));

  put_u32(guest::DRAW2D_ALPHA_METHOD, 3);
  call(RESET_CLIP);
  EXPECT_EQ((std::vector<u32>{get_u32(0x3999fc), get_u32(0x399a00), get_u32(0x399a04),
                              get_u32(0x399a08), get_u32(0x399a10)}),
            (std::vector<u32>{0, 0, 511, 447, 3}));
}

// Corners given around the quad go out in strip order; the quad edits a copy of the caller's
// state (its frame mask survives) with no alpha test, and the caller's state comes back.
TEST_F(SpriteCore, QuadSendsAStripOnTheCallersState) {
  vertex(V1, 10, 0, 0, 0, 0x01);
  vertex(V2, 110, 0, 0, 0, 0x02);
  vertex(V3, 210, 0, 0, 0, 0x03);
  vertex(V4, 310, 0, 0, 0, 0x04);
  put_u8(guest::DRAW2D_ALPHA_TEST_FLAG, 1);
  guest::rstate_set_frame_mask(ctx, 0xff000000);
  guest::rstate_set_alpha_test(ctx, 1);
  begin(VIF1);
  guest::rstate_emit(ctx);
  call(QUAD, V1, V2, V3, V4, 0u);
  run_vif1();
  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 15u + 15u + 12u + 15u);
  const std::vector<GsWrite> caller(w.begin(), w.begin() + 15);
  EXPECT_EQ(std::vector<GsWrite>(w.end() - 15, w.end()), caller);
  const std::vector<GsWrite> set_up(w.begin() + 15, w.begin() + 30);
  EXPECT_EQ(values_of(set_up, FRAME)[0] >> 32, 0xff000000u);
  EXPECT_EQ(values_of(set_up, TEST)[0] & 1, 0u);
  EXPECT_EQ(values_of(set_up, PRIM)[0] & 7, 4u);
  std::vector<u32> regs, xs, colours;
  for (const GsWrite& g : primitive(w, 12)) {
    regs.push_back(g.reg);
    if (g.reg == 0x05 || g.reg == 0x0d) xs.push_back(u32(g.value & 0xffff) / 16 - 2048);
    if (g.reg == 0x01) colours.push_back(u32(g.value));
  }
  EXPECT_EQ(regs, (std::vector<u32>{1, 3, 0x0d, 1, 3, 0x0d, 1, 3, 5, 1, 3, 5}));
  EXPECT_EQ(xs, (std::vector<u32>{10, 110, 310, 210}));
  EXPECT_EQ(colours, (std::vector<u32>{1, 2, 4, 3}));
}

// The packet alone, on whatever state is current (origin at the 2D viewport's 2048, 2048).
TEST_F(SpriteCore, SpritePacketUsesTheCurrentOrigin) {
  vertex(V1, 0, 0, 0, 0, 0);
  vertex(V2, 2047, 1, 1023, 2, 0);
  guest::rstate_set_viewport(ctx, 640, 448, 1);
  begin(VIF1);
  call(SPRITE_PACKET, V1, V2);
  run_vif1();
  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[2].value, 0xffffffff80008000ull);
  EXPECT_EQ(w[4].value, uv(0x3ff0, 0x20));
  EXPECT_EQ(w[5].value, xyz(0xfff0, 0x8010));
}

// A coordinate past the GS range is cut to its own 16-bit field instead of spilling into Y.
TEST_F(SpriteCore, OversizedCoordinatesStayInTheirFields) {
  vertex(V1, 0xffff, 0, 0xffff, 0, 0);
  vertex(V2, 0, 0, 0, 0, 0);
  begin(VIF1);
  call(SPRITES, V1, V2, 0u);
  run_vif1();
  const std::vector<GsWrite> w = primitive(writes(), 6);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[1].value, uv(0xfff0, 0));
  EXPECT_EQ(w[2].value, xyz((0xffffu + 2048) << 4 & 0xffff, 2048 * 16));
}

// A 2D rectangle lands in the back Surface at its screen pixels, inside the clip rectangle.
TEST_F(SpriteCore, SpriteDrawsIntoTheBackSurfaceInsideTheClip) {
  use_real_gs();
  render_core_test::clear_vram();
  vertex(V1, 4, 2, 0, 0, 0x80332211);
  vertex(V2, 20, 10, 0, 0, 0x80332211);
  put_u32(guest::DRAW2D_CLIP_X1, 15);  // pixels 0..15 only
  begin(VIF1);
  call(SPRITES, V1, V2, 0u);
  run_vif1();
  gs_batch_flush();
  for (u32 y = 0; y < 14; ++y)
    for (u32 x = 0; x < 24; ++x) {
      const bool inside = x >= 4 && x < 16 && y >= 2 && y < 10;
      EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, x, y), inside ? 0x80332211u : 0u)
          << x << "," << y;
    }
}

}  // namespace draw2d_sprite_core_test
