// The precipitation drawing pass: the bracket and render states of each mode, and the VU1
// uploads of programs 11, 13 (drops) and 12 (hits): constant blocks, chunking and element words.
#include "tests/guest/effect_renderers/effect_fixture.h"

namespace effect_test {
namespace precipitation_draw_test {

constexpr u32 DRAW = 0x26f6d0, LINES = 0x26f870, SPRITES = 0x2705d0, HITS = 0x26fe60;
constexpr u32 DROPS = 0x5d0000, HIT_RECORDS = 0x5d8000, TEXTURE = 0x5d9000;
constexpr u32 FALL = guest::PRECIP_FALL_POOL, HIT = guest::PRECIP_HIT_POOL;

class PrecipDraw : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    for (s32 p : {11, 12, 13}) plant_program(p, 0x5c8000 + 0x100 * u32(p));
    guest::vu1prog_reset(ctx);
    put_u32(FALL + guest::PPOOL_BASE, DROPS);
    put_u32(HIT + guest::PPOOL_BASE, HIT_RECORDS);
    put_f32(FALL + guest::PFALL_ALPHA1, 40.0f);
    put_f32(FALL + guest::PFALL_ALPHA2, 10.0f);
    put_f32(HIT + guest::PHIT_ALPHA1, 48.0f);
    put_f32(HIT + guest::PHIT_SLOPE, -96.0f);
    put_vec4(guest::PRECIP_COLOR, {100, 101, 102, 0});
    put_u8(guest::PRECIP_ENABLED, 1);
    for (u32 r = 0; r < 4; ++r) put_vec4(CAMERA + 1376 + 16 * r, {f32(r), 2, 3, 4});
    put_u32(CAMERA, 0x12345678);
    put_f32(CAMERA + 1060, 0.0f);
    put_f32(CAMERA + 1076, 3.0f);
    put_f32(CAMERA + 1092, 4.0f);
    render_core_test::plant_surface(TEXTURE, {32, 32, 0, 1, 0, -1, 0, 0x300000});
    put_u32(guest::PRECIP_TEXTURE, TEXTURE);
  }
  void drops(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      const u32 d = DROPS + 48 * i;
      put_vec4(d, {f32(i), 1, 2, 3});
      put_vec4(d + 16, {0, 0, -1, 5});
      put_f32(d + 32, 30.0f);
      put_u32(d + 36, 0xdead);
      put_f32(d + 40, 0.25f * f32(i));
      put_f32(d + 44, 9.0f);
    }
    put_u32(FALL + guest::PPOOL_LIVE, n);
    put_u32(FALL + guest::PPOOL_END, DROPS + 48 * n);
  }
  void hits(const std::vector<u32>& details) {
    for (u32 i = 0; i < details.size(); ++i) {
      const u32 h = HIT_RECORDS + 32 * i;
      put_vec4(h, {f32(i), 7, 0, 0});
      put_f32(h + 16, 0.125f);
      put_f32(h + 20, 0.375f);
      put_u32(h + 24, details[i]);
    }
    put_u32(HIT + guest::PPOOL_LIVE, u32(details.size()));
    put_u32(HIT + guest::PPOOL_END, HIT_RECORDS + 32 * u32(details.size()));
  }
  std::vector<Tag> run(u32 entry) {
    const u32 pos = ring_pos();
    call<void>(entry, CAMERA);
    return tags_since(pos);
  }
  static std::vector<Tag> unpacks(const std::vector<Tag>& tags, u32 mask, u32 code) {
    std::vector<Tag> out;
    for (const Tag& t : tags)
      if (t.id() == 1 && !t.data.empty() && (t.data[0][3] & mask) == code) out.push_back(t);
    return out;
  }
  static std::vector<Tag> chunks(const std::vector<Tag>& tags) {
    return unpacks(tags, 0xff00ffff, 0x6c00c000);
  }
  u32 staging() { return op(VIF1, guest::DPK_OP_GET_STAGING); }
};

TEST_F(PrecipDraw, BracketAndModes) {
  drops(3);
  op(VIF1, guest::DPK_OP_SET_STAGING, 7u);
  put_u8(guest::PRECIP_ENABLED, 0);
  EXPECT_TRUE(run(DRAW).empty());
  EXPECT_EQ(staging(), 7u);  // not even the bracket
  put_u8(guest::PRECIP_ENABLED, 1);
  put_u32(guest::PRECIP_MODE, 2);
  EXPECT_TRUE(chunks(run(DRAW)).empty());
  EXPECT_EQ(staging(), 1u);

  // mode 0 with empty pools: both render states, no VU1 packet
  drops(0);
  put_u32(guest::PRECIP_MODE, 0);
  const auto empty = run(DRAW);
  EXPECT_FALSE(empty.empty());
  EXPECT_TRUE(unpacks(empty, 0xff00ffff, 0x6c004000).empty());
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);

  drops(2);
  hits({8});
  const auto both = run(DRAW);
  EXPECT_EQ(unpacks(both, 0xffffffff, 0x6c074000).size(), 1u);  // drop lines' constants
  EXPECT_EQ(unpacks(both, 0xffffffff, 0x6c0c4000).size(), 1u);  // hits' constants
  EXPECT_EQ(chunks(both).size(), 2u);

  // mode 1: textured drop sprites, the texture acquired and released within the pass
  put_u32(guest::PRECIP_MODE, 1);
  const auto sprites = run(DRAW);
  const auto c = chunks(sprites);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].data[1], (Qword{0x8002, 0x60000000, 0x421421, 0}));
  EXPECT_EQ(get_u16(guest::TEX_TRANSIENT_USES), 0);
  EXPECT_EQ(get_u32(guest::TEXSTATE_DEPTH), 0u);
  drops(0);
  EXPECT_TRUE(unpacks(run(DRAW), 0xff00ffff, 0x6c004000).empty());

  put_u32(guest::PRECIP_MODE, 0);
  drops(2);
  const u32 pos = ring_pos();
  call<void>(DRAW, 0u);  // no camera registered: nothing drawn
  EXPECT_TRUE(tags_since(pos).empty());
}

TEST_F(PrecipDraw, DropConstantsAndElements) {
  drops(2);
  // What the ring held before (another frame's packets) shows in no word of the drops' chunk.
  const u32 ring = ring_pos() & guest::DPK_PHYSICAL_MASK;
  for (u32 a = 0; a < 1024; a += 4) put_u32(ring + a, 0xa5a5a5a5);
  const auto lines = run(LINES);
  const auto k = unpacks(lines, 0xffffffff, 0x6c074000);
  ASSERT_EQ(k.size(), 1u);
  const auto& q = k[0].data;
  ASSERT_EQ(q.size(), 9u);
  for (u32 r = 0; r < 4; ++r) EXPECT_EQ(q[1 + r], get_qword(CAMERA + 1376 + 16 * r));
  EXPECT_EQ(q[5], (Qword{0, 0, 0, f32_bits(30.0f)}));  // alpha start - alpha end
  EXPECT_EQ(q[6], (Qword{0, 0, 0, 0x12345678}));
  EXPECT_EQ(q[7], (Qword{f32_bits(100), f32_bits(101), f32_bits(102), f32_bits(10.0f)}));
  EXPECT_EQ(q[8], (Qword{guest::vu1prog_mscal(ctx, 11, 0), 0x11000000, 0, 0}));
  const auto c = chunks(lines);
  ASSERT_EQ(c.size(), 1u);
  const auto& d = c[0].data;
  ASSERT_EQ(d.size(), 9u);  // 3n + 3
  EXPECT_EQ(d[0][3], 0x6c07c000u);
  EXPECT_EQ(d[1], (Qword{0x8002, 0x40000000, 0x4141, 0}));
  EXPECT_EQ(d[5], get_qword(DROPS + 48));
  EXPECT_EQ(d[6], (Qword{f32_bits(0.25f), f32_bits(30.0f), 0, 0}));  // age, speed
  EXPECT_EQ(d[3], (Qword{0, f32_bits(30.0f), 0, 0}));
  EXPECT_EQ(d[7], get_qword(DROPS + 48 + 16));
  EXPECT_EQ(d[8], (Qword{0x17000000, 0x11000000, 0, 0}));

  // the sprites' block differs in two quadwords; the elements are the same
  const auto sprites = run(SPRITES);
  const auto ks = unpacks(sprites, 0xffffffff, 0x6c074000);
  ASSERT_EQ(ks.size(), 1u);
  EXPECT_EQ(ks[0].data[5], (Qword{0, f32_bits(0.6f), f32_bits(0.8f), 0x3dcccccd}));
  EXPECT_EQ(ks[0].data[6], (Qword{f32_bits(2.0f), 0, 0, 0x12345678}));
  EXPECT_EQ(ks[0].data[8][0], guest::vu1prog_mscal(ctx, 13, 0));
  const auto cs = chunks(sprites);
  ASSERT_EQ(cs.size(), 1u);
  for (u32 i : {2u, 4u, 5u, 7u}) EXPECT_EQ(cs[0].data[i], d[i]) << i;
}

TEST_F(PrecipDraw, DropsInChunksOf56) {
  const std::pair<u32, std::vector<u32>> cases[] = {
      {0, {}}, {1, {1}}, {56, {56}}, {57, {56, 1}}, {112, {56, 56}}, {113, {56, 56, 1}}};
  for (const auto& [n, sizes] : cases) {
    SCOPED_TRACE(n);
    drops(n);
    const auto tags = run(LINES);
    const auto c = chunks(tags);
    ASSERT_EQ(c.size(), sizes.size());
    u32 first = 0;
    for (u32 k = 0; k < c.size(); ++k) {
      const u32 m = sizes[k];
      EXPECT_EQ(c[k].data[0][3], 0x6c00c000u + ((3 * m + 1) << 16));
      EXPECT_EQ(c[k].data[1][0], m | 0x8000);
      EXPECT_EQ(c[k].data[2][0], f32_bits(f32(first)));  // pool order across chunks
      EXPECT_EQ(c[k].data.back(),
                (Qword{0x17000000, k + 1 == c.size() ? 0x11000000u : 0u, 0, 0}));
      first += m;
    }
    if (n == 0) {
      EXPECT_TRUE(tags.empty());
    }
  }
}

TEST_F(PrecipDraw, HitsRotationChunksAndLoopCounts) {
  hits({});
  EXPECT_TRUE(run(HITS).empty());
  EXPECT_EQ(get_u8(guest::PRECIP_HIT_ROTATION_READY), 1);
  EXPECT_EQ(get_qword(guest::PRECIP_HIT_ROTATION), (Qword{0xbf350481, 0xbf350481, 0, 0}));
  EXPECT_EQ(get_qword(guest::PRECIP_HIT_ROTATION + 16), (Qword{0x3f350481, 0xbf350481, 0, 0}));
  EXPECT_EQ(get_vec4(guest::PRECIP_HIT_ROTATION + 48), (Vec4{0, 0, 0, 1}));
  put_u32(guest::PRECIP_HIT_ROTATION, 0);  // never written again
  EXPECT_TRUE(run(HITS).empty());
  EXPECT_EQ(get_u32(guest::PRECIP_HIT_ROTATION), 0u);
  put_u8(guest::PRECIP_HIT_ROTATION_READY, 0);

  std::vector<u32> details(15, 4);
  details[0] = 8;
  details[1] = 1;
  hits(details);
  const auto tags = run(HITS);
  const auto k = unpacks(tags, 0xffffffff, 0x6c0c4000);
  ASSERT_EQ(k.size(), 1u);
  ASSERT_EQ(k[0].data.size(), 14u);
  EXPECT_EQ(k[0].data[5], (Qword{f32_bits(1.0f), f32_bits(1.0f), 0, 0}));
  EXPECT_EQ(k[0].data[6], (Qword{0, 0, 0, 0x12345678}));
  EXPECT_EQ(k[0].data[7], (Qword{0xbf350481, 0xbf350481, 0, 0}));
  EXPECT_EQ(k[0].data[11], (Qword{f32_bits(100), f32_bits(101), f32_bits(102), f32_bits(48.0f)}));
  EXPECT_EQ(k[0].data[12], (Qword{0, 0, 0, f32_bits(-96.0f)}));
  const auto c = chunks(tags);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].data.size(), 32u);  // 2n + 4
  EXPECT_EQ(c[0].data[0][3], 0x6c1ec000u);
  EXPECT_EQ(c[0].data[1], (Qword{0x8000 | (8 + 1 + 12 * 4), 0x40000000, 0x4141, 0}));
  EXPECT_EQ(c[0].data[2], (Qword{14, 0, 0, 0}));
  EXPECT_EQ(c[0].data[3], get_qword(HIT_RECORDS));
  EXPECT_EQ(c[0].data[4], (Qword{f32_bits(0.375f), f32_bits(0.125f), 8, f32_bits(1.0f)}));
  EXPECT_EQ(c[0].data.back(), (Qword{0x17000000, 0, 0, 0}));
  EXPECT_EQ(c[1].data[1][0], 0x8004u);
  EXPECT_EQ(c[1].data[2], (Qword{1, 0, 0, 0}));
  EXPECT_EQ(c[1].data[3], get_qword(HIT_RECORDS + 32 * 14));
  EXPECT_EQ(c[1].data.back(), (Qword{0x17000000, 0x11000000, 0, 0}));
}

}  // namespace precipitation_draw_test
}  // namespace effect_test
