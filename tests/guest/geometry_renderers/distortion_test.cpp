// Distortion patches: the strips and random tables at start-up, the wave table, registration
// (grid counts, side steps, projection, strips, the near limit, a full pool), the screen grab's
// packet, and the draw pass's begin packet and per-patch parameter blocks for VU1 program 39.
#include "guest/math/math_approx.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"

namespace geometry_test {
namespace distortion_test {

constexpr u32 INIT = 0x256250, RESET = 0x256240, WAVES = 0x256360, ADD = 0x256580;
constexpr u32 GRAB = 0x256fb0, BEGIN = 0x256060, END = 0x256200, DRAW_PATCH = 0x257bb0;
constexpr u32 STRIPS = 0x540c80, PATCHES = 0x540ec0, POS = 0x5b0000;

class Distortion : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    // A camera at the origin looking along +y: screen x = 100 x + 2048, y = -100 z + 2048, w = y.
    put_mat4(CAMERA + 1376, {{{100, 0, 0, 0}, {2048, 2048, 0, 1}, {0, -100, 0, 0}, {0, 0, 0, 0}}});
    put_vec4(CAMERA + 1680, {0, 0, 0, 1});
    put_u16(CAMERA + 1900, 1728);
    put_u16(CAMERA + 1902, 1824);
    put_u32(CAMERA, 0xcafe);
  }
  void add(Vec4 position, f32 a, f32 b, f32 cc, f32 d, f32 e, f32 f = 0.25f, f32 g = 0.75f) {
    put_vec4(POS, position);
    const f32 fl[7] = {a, b, cc, d, e, f, g};
    for (u32 i = 0; i < 7; ++i) ctx.fpr[12 + i].f = fl[i];
    call<void>(ADD, POS, CAMERA);
  }
};

TEST_F(Distortion, StartUpSetsStripsAndRandomTables) {
  put_u16(0x3ce288, 640);
  put_u16(0x3ce28a, 448);
  put_u32(0x3991bc, 99);
  put_f32(0x399fa0, 3.0f);
  call<void>(INIT);
  EXPECT_EQ(get_u32(0x399fa0), 0u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(get_u16(STRIPS + 256 * i + 8), 384) << i;
    EXPECT_EQ(get_u16(STRIPS + 256 * i + 10), 448);
    EXPECT_EQ(get_u32(STRIPS + 256 * i + 128), 256 * i);
  }
  // phase offsets are every other value of the random sequence; signs from the others
  u32 seed = 99;
  auto next = [&seed] {
    seed = seed * 0x19fb4787u + 0x37ed14ffu;
    return f32(seed & 0x7fffffff) * (1.0f / 2147483648.0f);
  };
  for (u32 i = 0; i < 32; ++i) {
    EXPECT_EQ(get_f32(0x540950 + 4 * i), next()) << i;
    EXPECT_EQ(get_f32(0x5409d0 + 4 * i), next() <= 0.5f ? -1.0f : 1.0f) << i;
  }
}

TEST_F(Distortion, WaveVectorsRotateWithThePhase) {
  put_f32(0x3837d0, 0.5f);
  for (u32 i = 0; i < 32; ++i) put_f32(0x540950 + 4 * i, i == 0 ? 0.0f : 0.25f);
  ctx.fpr[12].f = 2.0f;
  call<void>(WAVES);  // phase 1.0: entry 0 is an exact integer, t = -pi
  EXPECT_EQ(get_f32(0x399fa0), 1.0f);
  EXPECT_NEAR(get_f32(0x540a50), -1.0f, 1e-3f);
  EXPECT_NEAR(get_f32(0x540a58), 0.0f, 1e-3f);
  EXPECT_EQ(get_u32(0x540a54), 0u);
  // entry 1: f = 0.25, t = -pi/2: (0, -1)
  EXPECT_NEAR(get_f32(0x540a60), 0.0f, 1e-3f);
  EXPECT_NEAR(get_f32(0x540a68), -1.0f, 1e-3f);
  const Vec4 before = get_vec4(0x540a60);
  ctx.fpr[12].f = 0.0f;
  call<void>(WAVES);
  EXPECT_EQ(get_vec4(0x540a60), before);
}

TEST_F(Distortion, RegistrationBuildsTheGridAndFilesTheStrips) {
  put_u16(0x3ce288, 640);
  put_u16(0x3ce28a, 448);
  put_u8(0x399f9c, 1);
  call<void>(INIT);
  add({0, 50, 0, 1}, 4, 2, 6, 8, 3);
  ASSERT_EQ(get_u32(0x399fb0), 1u);
  EXPECT_EQ(get_vec4(PATCHES), (Vec4{-1, 0, 6, 0}));
  EXPECT_EQ(get_vec4(PATCHES + 16), (Vec4{1, 0, 6, 0}));
  EXPECT_EQ(get_f32(PATCHES + 32), (-2.0f - -1.0f) * (1.0f / 6.0f));
  EXPECT_EQ(get_f32(PATCHES + 40), -6.0f * (1.0f / 6.0f));
  EXPECT_EQ(get_u32(PATCHES + 64), 8u);
  EXPECT_EQ(get_u32(PATCHES + 68), 6u);
  EXPECT_EQ(get_f32(PATCHES + 72), 0.25f);
  EXPECT_EQ(get_f32(PATCHES + 76), 0.75f);
  // facing the camera: side (1, 0, 0), facing (0, 1, 0), z, position
  EXPECT_EQ(get_vec4(PATCHES + 80), (Vec4{1, -0.0f, 0, 0}));
  EXPECT_EQ(get_vec4(PATCHES + 96), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(get_vec4(PATCHES + 128), (Vec4{0, 50, 0, 1}));
  // the box spans the middle of the screen: both strips take it, with the camera copied
  EXPECT_EQ(get_u32(0x399fa8), 1u);
  EXPECT_EQ(get_u32(0x399fac), 1u);
  EXPECT_EQ(get_u32(0x5463c0), PATCHES);
  EXPECT_EQ(get_u32(0x5463c0 + 40), PATCHES);
  EXPECT_EQ(get_u32(PATCHES + 192), 0xcafeu);
  // left of the screen: strip 0 only
  add({-100, 50, 0, 1}, 2, 2, 2, 1, 1);
  EXPECT_EQ(get_u32(0x399fb0), 2u);
  EXPECT_EQ(get_u32(0x399fa8), 2u);
  EXPECT_EQ(get_u32(0x399fac), 1u);
  // a corner nearer than 10: not registered at all
  add({0, 9, 0, 1}, 2, 2, 2, 1, 1);
  EXPECT_EQ(get_u32(0x399fb0), 2u);
  // R = 0: the largest float in the steps, no rows
  add({0, 50, 0, 1}, 4, 2, 0, 1, 0);
  EXPECT_EQ(get_u32(PATCHES + 2 * 2176 + 68), 0u);
  EXPECT_EQ(get_u32(PATCHES + 2 * 2176 + 32), 0xff7fffffu);
  // the pool holds ten: an eleventh in the frame is dropped
  for (u32 i = 0; i < 10; ++i) add({0, 50, 0, 1}, 2, 2, 2, 1, 1);
  EXPECT_EQ(get_u32(0x399fb0), 10u);
  EXPECT_EQ(get_u32(0x399fa8), 10u);
  EXPECT_EQ(get_u32(0x399fac), 9u);
  call<void>(RESET);
  EXPECT_EQ(get_u32(0x399fb0), 0u);
  EXPECT_EQ(get_u32(0x399fa8), 0u);
}

TEST_F(Distortion, GrabCopiesTheScreenInColumnsWithABorder) {
  call<void>(INIT);
  const u32 s = STRIPS + 256;  // 384 x 448
  put_u32(s + 60, 0x1a0000);
  const u32 from = ring_pos();
  call<void>(GRAB, s, 256u, 0u);
  const auto d = directs(tags_since(from), 0x3f);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].qwc(), 40u);
  EXPECT_EQ(d[0].data[0][3], 0x50000027u);
  const auto w = ad_writes(d[0]);
  ASSERT_EQ(w.size(), 38u);
  EXPECT_EQ(w[0], (std::pair<u32, u64>{0x3f, 1}));
  EXPECT_EQ(w[1].second, u64(0x1a0000 >> 13) | 6ull << 16);
  EXPECT_EQ(w[2].second, u64(0x118000 >> 8) | 10ull << 14 | 10ull << 26 | 9ull << 30);
  EXPECT_EQ(w[4].second, 0x3f80000080808080ull);
  EXPECT_EQ(w[5], (std::pair<u32, u64>{0x03, 4104u | 8u << 16}));
  EXPECT_EQ(w[8], (std::pair<u32, u64>{0x05, 1024u | (16u * 448) << 16}));
  EXPECT_EQ(w[29].second, 0x3f80000000808080ull);
  EXPECT_EQ(w[37], (std::pair<u32, u64>{0x05, (16u * 384) | (16u * 448) << 16}));
}

TEST_F(Distortion, DrawPassSendsTheWavesAndOneBlockPerPatch) {
  plant_program(39, 0x5c8000);
  guest::vu1prog_reset(ctx);
  call<void>(INIT);
  for (u32 i = 0; i < 32; ++i) put_vec4(0x540a50 + 16 * i, {f32(i), 0, 1, 0});
  put_u32(0x399c58, 1);
  u32 from = ring_pos();
  call<void>(BEGIN);
  call<void>(END);
  EXPECT_TRUE(tags_since(from).empty());  // no patch
  put_u32(0x399fb0, 1);
  put_u32(0x399c58, 0);
  call<void>(BEGIN);
  EXPECT_TRUE(tags_since(from).empty());  // pass 0
  put_u32(0x399c58, 1);
  from = ring_pos();
  call<void>(BEGIN);
  auto t = tags_since(from);
  ASSERT_EQ(t.back().qwc(), 35u);
  EXPECT_EQ(t.back().data[0], (Qword{0x11000000, 0x01000101, 0x20000000, 0}));
  EXPECT_EQ(t.back().data[1], (Qword{0x05000000, 0, 0, 0x6c204000}));
  EXPECT_EQ(t.back().data[2 + 31][0], f32_bits(31));
  EXPECT_EQ(t.back().data[34], (Qword{0, 0, 0, 0x14000000u | 800}));

  // one patch: 5 columns, 7 rows
  const u32 p = PATCHES;
  put_u32(p + 64, 5);
  put_u32(p + 68, 7);
  put_vec4(p, {1, 2, 3, 9});
  put_mat4(p + 80, IDENTITY);
  for (u32 i = 0; i < 1984; i += 4) put_u32(p + 192 + i, get_u32(CAMERA + i));
  put_u32(0x399fa8, 1);
  put_u32(0x5463c0, p);
  from = ring_pos();
  call<void>(END);
  t = tags_since(from);
  const Tag* block = nullptr;
  for (const Tag& k : t)
    if (k.qwc() == 16 && k.data[0][3] == 0x6c0ec000) block = &k;
  ASSERT_NE(block, nullptr);
  const auto& d = block->data;
  EXPECT_EQ(d[1][0], f32_bits(100));  // frame x camera
  EXPECT_EQ(d[5], (Qword{0, 0, 0, 0xcafe}));
  EXPECT_EQ(d[6], (Qword{f32_bits(1), f32_bits(2), f32_bits(3), f32_bits(1)}));
  EXPECT_EQ(d[10], (Qword{f32_bits(0.5f - 1728), f32_bits(0.5f - 1824), 0, 0}));
  EXPECT_EQ(d[11], (Qword{f32_bits(0.001953125f), f32_bits(0.001953125f), 0, 0}));
  EXPECT_EQ(d[13], (Qword{f32_bits(0.2f), f32_bits(1.0f / 7), 5, 7}));
  EXPECT_EQ(d[14], (Qword{0x8000 | 12, 0x30000000, 0x412, 0}));
  EXPECT_EQ(d[15], (Qword{0, 0, 0, 0x17000000}));
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
}

}  // namespace distortion_test
}  // namespace geometry_test
