#include "tests/guest/model/model_obj_extras_fixture.h"

namespace model_extras_test {
namespace decal_composition_test {

constexpr u32 RECTS = 1228, TEX_HOLDERS = 1712, COUNTS = 1724;
constexpr u32 VIF1_WORD = 0x399ab0, CONTEXT = 0x690000, OPS = 0x691000, BUF = 0x6a0000;
constexpr u32 WIN_PTR = 44, WIN_LEFT = 52;
constexpr u32 OP_OPEN = 0x1c7900, OP_CLOSE = 0x1c7940, OP_RESERVE = 0x1c7cd0;
constexpr u32 OP_COMMIT = 0x1c7d90, OP_COMMIT_TO = 0x1c7e10;
constexpr u32 TEX_ACQUIRE = 0x1ca350, TEX_BIND = 0x1cabf0, TEX_RELEASE_A = 0x1cad40;
constexpr u32 TARGET = 0x6b0000, HOLDERS = 0x6b1000, SURFACES = 0x6b2000;
constexpr u32 RSTATE_QW = 17, TEXSTATE_QW = 8;  // the texture state opens its own tag

class Decals : public ModelObjTest {
 protected:
  std::vector<std::string> texture_calls;

  void SetUp() override {
    ModelObjTest::SetUp();
    // a VIF1 packet context writing straight into BUF
    put_u32(VIF1_WORD, CONTEXT);
    put_u32(CONTEXT, OPS);
    put_u32(OPS + 44, OP_OPEN);
    put_u32(OPS + 48, OP_CLOSE);
    put_u32(OPS + 60, OP_RESERVE);
    put_u32(OPS + 64, OP_COMMIT);
    put_u32(OPS + 68, OP_COMMIT_TO);
    put_u32(CONTEXT + WIN_PTR, BUF);
    put_u32(CONTEXT + WIN_LEFT, 0x1000);
    for (u32 a = BUF; a < BUF + 0x1000; a += 4) put_u32(a, 0xaaaaaaaa);
    auto record = [this](const char* name) {
      return [this, name](GuestContext& c) {
        std::string s = std::string(name) + " " + std::to_string(reg_u32(c, R_A0) - SURFACES);
        if (std::string(name) == "acquire")
          for (u32 r : {R_A1, R_A2, R_A3, R_T0}) s += " " + std::to_string(reg_u32(c, r));
        texture_calls.push_back(s);
      };
    };
    on_call(TEX_ACQUIRE, record("acquire"));
    on_call(TEX_BIND, record("bind"));
    on_call(TEX_RELEASE_A, record("release"));
    for (u32 k = 0; k < 3; ++k) {
      put_u32(OBJ + TEX_HOLDERS + 4 * k, HOLDERS + 32 * k);
      put_u32(HOLDERS + 32 * k + 20, SURFACES + 0x100 * k);
    }
  }
  void put_rect(u32 k, u32 j, s32 x1, s32 y1, s32 x2, s32 y2) {
    put_words(OBJ + RECTS + 160 * k + 16 * j, {u32(x1), u32(y1), u32(x2), u32(y2)});
  }
  u32 written() { return get_u32(CONTEXT + WIN_PTR) - BUF; }
  void draw() { guest::model_obj_draw_decals(ctx, OBJ, TARGET); }
};

TEST_F(Decals, NoRectanglesEmitOnlyTheRenderState) {
  draw();
  EXPECT_EQ(written(), 16 * RSTATE_QW);
  EXPECT_TRUE(texture_calls.empty());
  // the state: depth always passes without writes, textured sprites with S, T, Q
  const u64 test = get_u64(BUF + 64), zbuf = get_u64(BUF + 80), prim = get_u64(BUF + 208);
  EXPECT_EQ(test >> 17 & 3, 1u);
  EXPECT_EQ(zbuf >> 32 & 1, 1u);
  EXPECT_EQ(prim & 7, 6u);
  EXPECT_EQ(prim >> 4 & 1, 1u);
  EXPECT_EQ(prim >> 8 & 1, 0u);
}

TEST_F(Decals, OnePacketOfSpritesPerSourceWithRectangles) {
  put_u32(OBJ + COUNTS + 4, 1);
  put_rect(1, 0, 0, 0, 256, 256);
  put_u32(OBJ + COUNTS + 8, 2);
  put_rect(2, 0, 16, 32, 128, 64);
  put_rect(2, 1, 300, 10, 20, 30);
  draw();
  EXPECT_EQ(texture_calls, (std::vector<std::string>{"acquire 256 0 3 0 0", "bind 256", "release 256",
                                                      "acquire 512 0 3 0 0", "bind 512",
                                                      "release 512"}));
  const u32 first = BUF + 16 * (RSTATE_QW + TEXSTATE_QW);
  const u32 second = first + 16 * 8 + 16 * TEXSTATE_QW;
  EXPECT_EQ(written(), second + 16 * 14 - BUF);
  struct Packet {
    u32 at, n;
  } packets[] = {{first, 1}, {second, 2}};
  for (const Packet& p : packets) {
    const u32 q = 6 * p.n + 1;
    EXPECT_EQ(get_vec4(p.at), (test::Vec4{f32_from_bits(0x10000000 | q), 0, 0,
                                          f32_from_bits(0x50000000 | q)}));
    EXPECT_EQ(get_u32(p.at + 16), 0x8000 | 2 * p.n);
    EXPECT_EQ(get_u32(p.at + 20), 0x30000000u);
    EXPECT_EQ(get_u32(p.at + 24), 0x412u);
    EXPECT_EQ(get_u32(p.at + 28), 0u);
  }
  struct Sprite {
    u32 at;
    u32 x1, y1, x2, y2;
  } sprites[] = {
      {first + 32, 4096, 4096, 0, 0},
      {second + 32, (256 - 16) << 4, (256 - 32) << 4, (256 - 128) << 4, (256 - 64) << 4},
      {second + 32 + 96, u32(256 - 300) << 4, (256 - 10) << 4, (256 - 20) << 4, (256 - 30) << 4},
  };
  for (const Sprite& s : sprites) {
    EXPECT_EQ(get_f32(s.at), 0.0f);
    EXPECT_EQ(get_f32(s.at + 4), 0.0f);
    EXPECT_EQ(get_f32(s.at + 8), 1.0f);
    EXPECT_EQ(get_u32(s.at + 12), 0xaaaaaaaau);  // words not written keep the buffer's
    EXPECT_EQ(get_vec4(s.at + 16)[0], f32_from_bits(0xaaaaaaaa));
    EXPECT_EQ(get_u32(s.at + 32), s.x1);
    EXPECT_EQ(get_u32(s.at + 36), s.y1);
    EXPECT_EQ(get_u32(s.at + 40), 0xaaaaaaaau);
    EXPECT_EQ(get_u32(s.at + 44), 0x8000u);
    EXPECT_EQ(get_f32(s.at + 48), 1.0f);
    EXPECT_EQ(get_f32(s.at + 52), 1.0f);
    EXPECT_EQ(get_f32(s.at + 56), 1.0f);
    EXPECT_EQ(get_u32(s.at + 80), s.x2);
    EXPECT_EQ(get_u32(s.at + 84), s.y2);
    EXPECT_EQ(get_u32(s.at + 92), 0u);
  }
}

}  // namespace decal_composition_test
}  // namespace model_extras_test
