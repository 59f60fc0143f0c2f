// Float-coordinate sprites and the image quad: positions truncated from 12.4 products on the
// state's origin, the DECAL and replace choices of the float sprite, the converted copies of
// the sprite record, and the image quad's packet, cursor and texture use around it.
#include <cmath>
#include <vector>

#include "tests/guest/display/draw2d_test_support.h"

namespace draw2d_float_sprites_test {

using namespace draw2d_test;

constexpr u32 SPRITE_RECORD = 0x1c0780, SPRITES_F = 0x1c02d0, IMAGE_QUAD = 0x1c08d0;
constexpr u32 HOLDER = 0x110000, F1 = 0x100000, F2 = 0x100010, QUAD = 0x100100;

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
  u32 released_after_pop = 0xffffffff;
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
    ASSERT_EQ(w.size(), 5u + 15u + 6u + 15u + 5u);
    EXPECT_EQ(w[0].value >> 35 & 3, k.tfx);
    const std::vector<GsWrite> set_up(w.begin() + 5, w.begin() + 20);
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
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], TEXTURE);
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
  vertex_f(QUAD, 10.5f, 20.25f, 0, 0, 0xff7f80ff);
  vertex_f(QUAD + 16, 100.0f, 20.25f, 1, 0, 0xffffffff);
  vertex_f(QUAD + 32, 10.5f, 90.0f, 0, 1, 0);
  vertex_f(QUAD + 48, 100.0f, 90.0f, 1, 1, 0x01010101);
  const u32 depth = get_u32(guest::RSTATE_DEPTH), tex_depth = get_u32(guest::TEXSTATE_DEPTH);
  begin(VIF1);
  const u32 before = render_test::VIF1_RING | 0x20000000;  // the frame's first block
  // The render state's emission (17 qwords) comes between the bind's and the packet.
  on_call(TEX_RELEASE_A, [this](GuestContext& c) {
    record(TEX_RELEASE_A, c);
    released_after_pop = get_u32(guest::RSTATE_DEPTH);
  });
  call(IMAGE_QUAD, HOLDER, QUAD);
  EXPECT_EQ(entries(), (std::vector<u32>{TEX_ACQUIRE, TEX_BIND, TEX_RELEASE_A}));
  EXPECT_EQ(calls[0].args, (std::vector<u32>{TEXTURE, 0, 3, 0, 0}));
  EXPECT_EQ(calls[1].args, (std::vector<u32>{TEXTURE, 0, 0, 0, 0}));
  EXPECT_EQ(calls[2].args[0], TEXTURE);
  EXPECT_EQ(released_after_pop, depth);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), tex_depth);  // bound without a push

  // Texture state (tag + 7), render state (17), then the quad block: tag and 14 qwords.
  const u32 p = before + 16 * 8 + 16 * 17 + 16;
  EXPECT_EQ(get_u32(guest::DRAW2D_QUAD_CURSOR), p + 224);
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
  // The set-up: triangle strip with STQ, texture on, depth always and not written.
  const std::vector<GsWrite> w = writes();
  bool found = false;
  for (size_t i = 0; i + 15 <= w.size(); ++i) {
    if (w[i].reg != 0x46) continue;  // a render state emission starts with COLCLAMP
    const std::vector<GsWrite> s(w.begin() + i, w.begin() + i + 15);
    EXPECT_EQ(values_of(s, 0x00)[0] & 0x107, 4u);
    EXPECT_EQ(values_of(s, 0x1b)[0] & 0x110, 0x10u);
    EXPECT_EQ(values_of(s, 0x4e)[0] >> 32 & 1, 1u);
    found = true;
    break;
  }
  EXPECT_TRUE(found);
}

}  // namespace draw2d_float_sprites_test
