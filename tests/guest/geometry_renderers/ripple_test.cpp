// The ripple field: the set-up's palettes, brush, drop ring and packet records, the geometry
// blocks, the store passes, the prebuilt register packets (built once per buffer index, then only
// patched), the drops and the per-frame step.
#include "runtime/host/diag.h"
#include "tests/guest/geometry_renderers/geometry_fixture.h"
#include "tests/support/ripple_words.h"

namespace geometry_test {
namespace ripple_test {

constexpr u32 J_INIT = 0x25de30, J_PALETTES = 0x25d8b0, J_BIND = 0x25e550, J_REFRESH = 0x25e570;
constexpr u32 J_RELEASE = 0x25e5e0;
constexpr u32 J_STEP = 0x25e5f0, J_RESET = 0x25c8d0, J_UNPACK = 0x25cb40, J_PACK = 0x25cf30;
constexpr u32 J_GATHER = 0x25b3e0, J_BLUE_TO_ALPHA = 0x25c5c0, J_ACCUMULATE = 0x25b6a0;
constexpr u32 J_DROP_ADD = 0x25eb10, J_DROP_AGE = 0x25ec00, J_DROP_SPLAT = 0x25ec90;
constexpr u32 GS_A = 0x100000, GS_D = 0x110000, GS_C = 0x120000, GS_B = 0x130000;
constexpr u32 GS_P1 = 0x0c0000, GS_P2 = 0x0c0400;
constexpr u32 CLOCK = 0x399928, FRAME_STEP = 0x39992c;

// One A+D write of a register packet: register and data.
using Write = std::pair<u32, u64>;

// The module's game data planted (neighbour offsets, palette slope, the clock) on a heap top
// at 0x1800000; readers of its packets.
class RippleModule : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    put_u32(HEAP_TOP, 0x1800000);
    put_u32(HEAP_FREE, 0x100000);
    const s32 offsets[4][2] = {{1, 0}, {127, 0}, {0, 1}, {0, 127}};
    for (u32 e = 0; e < 4; ++e) {
      put_u32(guest::J_NEIGHBOUR_OFFSETS + 8 * e, u32(offsets[e][0]));
      put_u32(guest::J_NEIGHBOUR_OFFSETS + 8 * e + 4, u32(offsets[e][1]));
    }
    put_f32(guest::J_PALETTE_SLOPE, 1.0f);
    put_f32(CLOCK, 0.5f);
  }
  std::vector<Write> writes(u32 packet) {
    const u32 buffer = get_u32(packet), n = get_u16(get_u32(packet + 12)) & 0x7fff;
    std::vector<Write> out;
    for (u32 i = 0; i < n; ++i)
      out.push_back({u32(get_u64(buffer + 32 + 16 * i + 8)), get_u64(buffer + 32 + 16 * i)});
    return out;
  }
  // The blocks appended by reference (register packets submitted).
  std::vector<u32> refs(const std::vector<Tag>& tags) {
    std::vector<u32> out;
    for (const Tag& t : tags)
      if (t.id() == 3) out.push_back(t.addr);
    return out;
  }
  void step(f32 clock, f32 dt) {
    put_f32(CLOCK, clock);
    put_f32(FRAME_STEP, dt);
    ctx.fpr[12].f = dt;
    call<void>(J_STEP);
  }
};

class Ripple : public RippleModule {
 protected:
  void SetUp() override {
    RippleModule::SetUp();
    call<void>(J_INIT);
    a = get_u32(guest::J_SURF_A), d = get_u32(guest::J_SURF_D);
    c = get_u32(guest::J_SURF_C), b = get_u32(guest::J_SURF_B);
    // Where the frame's texture uses put them.
    put_u32(a + 60, GS_A), put_u32(d + 60, GS_D), put_u32(c + 60, GS_C), put_u32(b + 60, GS_B);
    put_u32(guest::J_PALETTE_P1 + 92, GS_P1);
    put_u32(guest::J_PALETTE_P2 + 92, GS_P2);
  }
  static u64 tex0(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tfx) {
    return u64(tbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw) << 26 | u64(th) << 30 |
           1ull << 34 | u64(tfx) << 35;
  }
  static u64 frame(u32 gs, u32 mask) { return u64(gs >> 13) | 2ull << 16 | u64(mask) << 32; }
  static u64 xy(u32 x, u32 y) { return u64(x) | u64(y) << 16; }
  u32 a = 0, d = 0, c = 0, b = 0;
};

TEST_F(Ripple, SetUpMakesPalettesBrushRingAndEmptyPackets) {
  for (u32 s : {a, d, c, b}) {
    EXPECT_EQ(get_u16(s + 8), 128);
    EXPECT_EQ(get_u16(s + 10), 128);
  }
  EXPECT_EQ(get_u16(get_u32(guest::J_BRUSH) + 8), 16);
  // table 0 and (k = 1) table 2 are the identity; table 1 follows the cosine
  for (u32 i = 0; i < 256; ++i) {
    EXPECT_EQ(get_u32(0x548000 + 4 * i), i * 0x01010101u) << i;
    EXPECT_EQ(get_u32(0x548800 + 4 * i), i * 0x01010101u) << i;
  }
  const std::pair<u32, u32> wave[] = {{0, 64}, {127, 127}, {128, 128}, {255, 191}};
  for (auto [i, v] : wave) EXPECT_EQ(get_u32(0x548400 + 4 * i), v * 0x01010101u) << i;
  put_f32(guest::J_PALETTE_SLOPE, 0.0f);
  call<void>(J_PALETTES);
  for (u32 i = 0; i < 256; i += 17) EXPECT_EQ(get_u32(0x548800 + 4 * i), 0x80808080u) << i;

  // the brush: first row and column 0; d2 = 16 gets pass 1 only; the centre 100
  const u32 px = get_u32(guest::J_BRUSH) + 128;
  auto pixel = [&](u32 x, u32 y) { return get_u32(px + 4 * (16 * y + x)); };
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_EQ(pixel(i, 0), 0u) << i;
    EXPECT_EQ(pixel(0, i), 0u) << i;
  }
  EXPECT_EQ(pixel(8, 4), 38 * 0x01010101u);
  EXPECT_EQ(pixel(7, 8), 97 * 0x01010101u);
  EXPECT_EQ(pixel(8, 8), 100 * 0x01010101u);

  // statics and records
  EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS), 1);
  EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS + 1), 1);
  EXPECT_EQ(get_u32(guest::J_DROPS_LEFT), 20u);
  EXPECT_EQ(get_u8(guest::J_RESET_REQUEST), 1);
  EXPECT_EQ(get_f32(guest::J_CLOCK_SEEN), 0.5f);
  const std::pair<u32, u32> records[] = {{0x547930 + 28, 8},  {0x547d30, 73},
                                         {0x547df0 + 28, 73}, {0x5479b0 + 224 + 28 * 7, 6},
                                         {0x547b70 + 28 * 3, 6}};
  for (auto [r, capacity] : records) {
    EXPECT_EQ(get_u32(r + 4), capacity) << std::hex << r;
    EXPECT_TRUE(writes(r).empty()) << std::hex << r;
  }
}

TEST_F(Ripple, GeometryBlocksCoverTheFieldAndOnePage) {
  const auto n = writes(0x547970);
  ASSERT_EQ(n.size(), 32u);
  // offset (127, 0): the second strip of the second copy
  EXPECT_EQ(n[12], (Write{0x03, xy((127 + 64) * 16 + 8, 8)}));
  EXPECT_EQ(n[13], (Write{0x0d, xy(64 * 16, 0)}));
  EXPECT_EQ(n[14], (Write{0x03, xy((127 + 128) * 16 + 8, 128 * 16 + 8)}));
  EXPECT_EQ(n[15], (Write{0x05, xy(128 * 16, 128 * 16)}));
  const auto p = writes(0x547990);
  ASSERT_EQ(p.size(), 384u);
  const u64 first[] = {0x00080088, 0, 0x00280188, 0x00200100};
  const u64 pair2[] = {0x00480048, 0x00200000, 0x006800c8, 0x00400080};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].second, first[i]) << i;
    EXPECT_EQ(p[16 + i].second, pair2[i]) << i;  // after the four sprites of row pair 0
  }
}

TEST_F(Ripple, SetUpWritesNothingThroughABlockItCouldNotHave) {
  put_u32(guest::J_SURF_A, 0);
  put_u32(HEAP_FREE, 300);  // room for two Surface headers only
  for (u32 i = 0; i < 64; i += 4) put_u32(i, 0xdeadbeef);
  call<void>(J_INIT);
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(get_u32(i), 0xdeadbeefu) << i;
  EXPECT_NE(get_u32(guest::J_SURF_A), 0u);
}

TEST_F(Ripple, StorePassesWriteTheStoresTopByte) {
  u32 from = ring_pos();
  call<void>(J_RESET, 0u, 0u, 256u, 128u, 128u);
  auto reset = directs(tags_since(from), 0x4c);
  ASSERT_EQ(reset.size(), 1u);
  const u64 store_frame = 0x118 | 10ull << 16 | 0x00ffffffull << 32;
  EXPECT_EQ(ad_writes(reset[0]), (std::vector<Write>{{0x4c, store_frame},
                                                    {0x01, 0x80000000},
                                                    {0x0d, 0},
                                                    {0x05, xy(256 * 16, 128 * 16)}}));
  // unpack the velocity half into C's blue byte
  from = ring_pos();
  call<void>(J_UNPACK, c, 128u, 0u, 128u, 128u, 0xff00ffffu);
  auto unpack = directs(tags_since(from), 0x3f);
  ASSERT_EQ(unpack.size(), 1u);
  auto w = ad_writes(unpack[0]);
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w[1], (Write{0x4c, frame(GS_C, 0xff00ffff)}));
  EXPECT_EQ(w[3], (Write{0x06, tex0(0x2300, 10, 0x1b, 10, 9, 1) | u64(GS_P1 >> 8) << 37 |
                                   1ull << 61}));
  EXPECT_EQ(w[4], (Write{0x03, xy(128 * 16, 0)}));
  EXPECT_EQ(w[10], (Write{0x03, xy(256 * 16, 128 * 16)}));
  EXPECT_EQ(w[11], (Write{0x05, xy(128 * 16, 128 * 16)}));
  // narrower than a strip: the registers alone
  from = ring_pos();
  call<void>(J_UNPACK, c, 0u, 0u, 63u, 128u, 0u);
  unpack = directs(tags_since(from), 0x3f);
  ASSERT_EQ(unpack.size(), 1u);
  EXPECT_EQ(ad_writes(unpack[0]).size(), 4u);
  EXPECT_EQ(ad_writes(unpack[0])[1].second >> 32, 0u);  // mask 0: the whole pixel
  // pack C back: only the store's alpha byte
  from = ring_pos();
  call<void>(J_PACK, 128u, 0u, 128u, 128u, c);
  auto pack = directs(tags_since(from), 0x4c);
  ASSERT_EQ(pack.size(), 1u);
  w = ad_writes(pack[0]);
  ASSERT_EQ(w.size(), 11u);
  EXPECT_EQ(w[0], (Write{0x4c, store_frame}));
  EXPECT_EQ(w[2], (Write{0x06, tex0(0x1200, 2, 0, 7, 7, 1)}));
  EXPECT_EQ(w[4], (Write{0x0d, xy(128 * 16, 0)}));
  EXPECT_EQ(w[10], (Write{0x05, xy(256 * 16, 128 * 16)}));
}

TEST_F(Ripple, AccumulateIsBuiltOnceThenOnlyPatched) {
  const u32 r = 0x547d30;
  u32 from = ring_pos();
  call<void>(J_ACCUMULATE, a, d, b, r, u64(0x400000), 0xff00ffffu, 1u);
  auto w = writes(r);
  ASSERT_EQ(w.size(), 71u);  // 31 registers and 40 vertices
  EXPECT_EQ(w[0], (Write{0x4c, frame(GS_B, 0xff00ffff)}));
  EXPECT_EQ(w[3], (Write{0x06, tex0(0x1100, 2, 0, 7, 7, 1)}));
  EXPECT_EQ(w[6], (Write{0x03, xy(1032, 2056)}));
  EXPECT_EQ(w[14], (Write{0x42, 0xa1 | 0x80ull << 32}));
  EXPECT_EQ(w[22], (Write{0x06, tex0(0x1300, 2, 0, 7, 7, 0)}));
  EXPECT_EQ(w[25], (Write{0x42, 0xa1 | 0x81ull << 32}));  // subtract the positive part
  EXPECT_EQ(w[26], (Write{0x01, 0x400000}));
  EXPECT_EQ(w[36], (Write{0x00, 0x106}));
  EXPECT_EQ(w[61], (Write{0x42, 0x68 | 0x80ull << 32}));  // add the negative part
  const auto sent = refs(tags_since(from));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), get_u32(r));

  // adding: the blend equations swap
  call<void>(J_ACCUMULATE, c, a, b, r + 64, u64(0x100000), 0xff00ffffu, 0u);
  auto add = writes(r + 64);
  EXPECT_EQ(add[25].second, 0x68 | 0x81ull << 32);
  EXPECT_EQ(add[61].second, 0xa1 | 0x80ull << 32);

  // built: a later call patches the eight addresses and nothing else
  put_u8(guest::J_BUILD_FLAGS, 0);
  call<void>(J_ACCUMULATE, c, a, d, r, u64(0x7f0000), 0xffffffffu, 0u);
  const std::pair<u32, u32> patched[] = {{0, GS_D >> 13}, {3, GS_A >> 8},  {20, GS_C >> 13},
                                         {22, GS_D >> 8}, {35, GS_D >> 13}, {44, GS_A >> 8},
                                         {56, GS_C >> 13}, {58, GS_D >> 8}};
  for (auto [i, v] : patched) w[i].second = (w[i].second & ~u64(w[i].first == 0x4c ? 0xffff : 0x3fff)) | v;
  EXPECT_EQ(writes(r), w);
}

TEST_F(Ripple, GatherAndChannelMoveBuildThenPatch) {
  u32 from = ring_pos();
  call<void>(J_GATHER, a, d, 0xff00ffffu);
  const u32 g = 0x547930;
  EXPECT_EQ(writes(g), (std::vector<Write>{{0x4c, frame(GS_A, 0xff00ffff)},
                                          {0x3f, 1},
                                          {0x06, tex0(0x1100, 2, 0, 7, 7, 0)},
                                          {0x14, 0},
                                          {0x01, 0x20202020}}));
  EXPECT_EQ(refs(tags_since(from)), (std::vector<u32>{get_u32(g), get_u32(0x547970)}));

  from = ring_pos();
  call<void>(J_BLUE_TO_ALPHA, 0x5479b0u, d, guest::J_PALETTE_P2);
  for (u32 k = 0; k < 8; ++k) {
    const u32 page = (GS_D >> 2) + 2048 * k;
    EXPECT_EQ(writes(0x5479b0 + 28 * k),
              (std::vector<Write>{{0x4c, u64(page >> 11) | 2ull << 16 | 0x00ffffffull << 32},
                                  {0x3f, 1},
                                  {0x06, tex0(page >> 6, 2, 0x13, 7, 8, 1) |
                                             u64(GS_P2 >> 8) << 37 | 1ull << 61}}))
        << k;
  }
  const auto sent = refs(tags_since(from));
  ASSERT_EQ(sent.size(), 16u);
  EXPECT_EQ(sent[1], get_u32(0x547990));
  EXPECT_EQ(sent[14], get_u32(0x5479b0 + 28 * 7));

  // built: the Surface and palette addresses are patched in
  put_u8(guest::J_BUILD_FLAGS, 0);
  call<void>(J_GATHER, c, b, 0u);
  EXPECT_EQ(writes(g)[0].second, frame(GS_C, 0xff00ffff));
  EXPECT_EQ(writes(g)[2].second, tex0(0x1300, 2, 0, 7, 7, 0));
  call<void>(J_BLUE_TO_ALPHA, 0x5479b0u, c, guest::J_PALETTE_P1);
  const u32 page = (GS_C >> 2) + 2048 * 5;
  const auto w = writes(0x5479b0 + 28 * 5);
  EXPECT_EQ(w[0].second, u64(page >> 11) | 2ull << 16 | 0x00ffffffull << 32);
  EXPECT_EQ(w[2].second,
            tex0(page >> 6, 2, 0x13, 7, 8, 1) | u64(GS_P1 >> 8) << 37 | 1ull << 61);
}

TEST_F(Ripple, DropsWaitInTheRingAndAge) {
  const std::pair<f32, u32> cells[] = {{-1.0f, 127}, {127.5f, 127}, {300.0f, 44}};
  for (auto [v, cell] : cells) {
    const u32 h = get_u32(guest::J_RING_HEAD);
    ctx.fpr[12].f = v, ctx.fpr[13].f = 2.0f, ctx.fpr[14].f = 0.5f;
    call<void>(J_DROP_ADD);
    EXPECT_EQ(get_u32(guest::J_DROPS + 20 * h), cell) << v;
    EXPECT_EQ(get_u32(guest::J_DROPS + 20 * h + 4), 2u);
    EXPECT_EQ(get_f32(guest::J_DROPS + 20 * h + 16), 0.5f);
  }
  for (u32 i = 3; i < 127; ++i) call<void>(J_DROP_ADD);
  EXPECT_EQ(get_u32(guest::J_RING_HEAD), 127u);
  call<void>(J_DROP_ADD);  // full: lost
  EXPECT_EQ(get_u32(guest::J_RING_HEAD), 127u);
  EXPECT_EQ(get_u32(guest::J_RING_TAIL), 0u);
  // a frame step of 0 ages nothing past the maximum age 0
  put_f32(FRAME_STEP, 0.0f);
  call<void>(J_DROP_AGE);
  EXPECT_EQ(get_u32(guest::J_RING_TAIL), 0u);
  put_f32(guest::J_MAX_AGE, 0.25f);
  put_f32(guest::J_DROPS + 12, 0.25f);  // the oldest is older
  put_f32(FRAME_STEP, 0.125f);
  call<void>(J_DROP_AGE);
  EXPECT_EQ(get_u32(guest::J_RING_TAIL), 1u);
  EXPECT_EQ(get_f32(guest::J_DROPS + 20 * 126 + 12), 0.125f);
}

TEST_F(Ripple, SplatsWrapPastTheRightAndBottomEdges) {
  u32 from = ring_pos();
  call<void>(J_DROP_SPLAT, c);
  EXPECT_TRUE(tags_since(from).empty());  // empty ring: not even the state
  struct Case {
    f32 x, y;
    u32 sprites;
  } cases[] = {{64, 64, 1}, {124, 64, 2}, {64, 124, 2}, {124, 124, 4}};
  for (const Case& k : cases) {
    put_u32(guest::J_RING_HEAD, 0), put_u32(guest::J_RING_TAIL, 0);
    ctx.fpr[12].f = k.x, ctx.fpr[13].f = k.y, ctx.fpr[14].f = 1.0f;
    call<void>(J_DROP_ADD);
    from = ring_pos();
    call<void>(J_DROP_SPLAT, c);
    const auto t = tags_since(from);
    auto regs = directs(t, 0x4c);
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(ad_writes(regs[0])[0].second, frame(GS_C, 0xff00ffff));
    EXPECT_EQ(ad_writes(regs[0])[2], (Write{0x14, 0x60}));
    auto sprites = directs(t, 0x03);
    ASSERT_EQ(sprites.size(), 1u);
    const auto w = ad_writes(sprites[0]);
    ASSERT_EQ(w.size(), 4 * k.sprites) << k.x << " " << k.y;
    const u32 x0 = u32(k.x) - 8, y0 = u32(k.y) - 8;
    EXPECT_EQ(w[0].second, xy(16, 16));
    EXPECT_EQ(w[1].second, xy(x0 * 16, y0 * 16));
    const u32 xe = std::min(x0 + 16, 128u), ye = std::min(y0 + 16, 128u);
    EXPECT_EQ(w[2].second, xy((xe - x0) * 16, (ye - y0) * 16));
    EXPECT_EQ(w[3].second, xy(xe * 16, ye * 16));
  }
  // the corner case's pieces: right, bottom, corner, each starting after the 12 cut texels
  const auto w = ad_writes(directs(tags_since(from), 0x03)[0]);
  EXPECT_EQ(w[4].second, xy(12 * 16 + 16, 16));
  EXPECT_EQ(w[5].second, xy(0, 116 * 16));
  EXPECT_EQ(w[6].second, xy(16 * 16, 12 * 16));
  EXPECT_EQ(w[7].second, xy(4 * 16, 128 * 16));
  EXPECT_EQ(w[12].second, xy(12 * 16 + 16, 12 * 16 + 16));
  EXPECT_EQ(w[13].second, 0u);
  EXPECT_EQ(w[15].second, xy(4 * 16, 4 * 16));
}

TEST_F(Ripple, HeightTextureIsRefreshedBoundAndReleased) {
  u32 from = ring_pos();
  call<void>(J_REFRESH);
  auto unpack = directs(tags_since(from), 0x3f);
  ASSERT_EQ(unpack.size(), 1u);
  EXPECT_EQ(ad_writes(unpack[0])[1].second, frame(get_u32(d + 60), 0));
  call<void>(J_BIND, 0x2000u);
  const u64 tex0 = get_u64(guest::texstate_current() + guest::TS_TEX0);
  EXPECT_EQ(tex0 >> 20 & 0x3f, 0x1bu);
  EXPECT_EQ(tex0 >> 37 & 0x3fff, 0x20u);
}

class RippleStep : public Ripple {
 protected:
  // The DIRECT packets of the store unpack (they open with TEXFLUSH).
  size_t unpacks(const std::vector<Tag>& t) { return directs(t, 0x3f).size(); }
};

TEST_F(RippleStep, RunsOncePerClockValueAndAlternatesItsPackets) {
  put_f32(guest::J_STEP_RATE, 0.0f);  // a period of the largest float
  put_u32(guest::J_SEED, 7);
  put_f32(guest::J_W1, 0.5f);
  u32 from = ring_pos();
  step(1.0f, 0.5f);
  auto t = tags_since(from);
  // the first call for index 0 builds: reset, both unpacks, a random drop splatted, and packs
  EXPECT_EQ(get_u8(guest::J_RESET_REQUEST), 0);
  EXPECT_EQ(directs(t, 0x4c).size(), 5u);  // reset, the clear of A, drop registers, two packs
  EXPECT_EQ(unpacks(t), 2u);
  EXPECT_EQ(get_u32(guest::J_BUFFER_INDEX), 1u);
  EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS), 0);
  EXPECT_EQ(get_u8(guest::J_BUILD_FLAGS + 1), 1);
  EXPECT_EQ(get_u32(guest::J_DROPS_LEFT), 19u);
  const u32 x1 = 7 * 0x19fb4787u + 0x37ed14ffu, x2 = x1 * 0x19fb4787u + 0x37ed14ffu;
  EXPECT_EQ(get_u32(guest::J_SEED), x2);
  EXPECT_EQ(get_u32(guest::J_DROPS), x1 % 123);
  EXPECT_EQ(get_u32(guest::J_DROPS + 4), x2 % 123);
  // the drop was aged past the maximum age 0 at the end of the call
  EXPECT_EQ(get_u32(guest::J_RING_TAIL), get_u32(guest::J_RING_HEAD));
  // the weight's colour: w1 x 128 in the blue byte
  EXPECT_EQ(writes(0x547d70)[26].second, 64ull << 16);
  const auto a_packet = writes(0x547d30);

  from = ring_pos();
  step(1.0f, 0.5f);  // the same clock: nothing
  EXPECT_TRUE(tags_since(from).empty());
  EXPECT_EQ(get_u32(guest::J_BUFFER_INDEX), 1u);

  step(2.0f, 0.5f);  // index 1 still to build: a full step
  EXPECT_EQ(get_u32(guest::J_BUFFER_INDEX), 0u);
  EXPECT_EQ(get_u32(guest::J_DROPS_LEFT), 18u);
  EXPECT_FALSE(writes(0x547d30 + 28).empty());

  from = ring_pos();
  step(3.0f, 0.5f);  // index 0 built, the timer short of the period: the height only
  t = tags_since(from);
  EXPECT_EQ(unpacks(t), 1u);
  // of the packets that open with FRAME_1 only the clear of A (all channels): no drops, no
  // packs
  ASSERT_EQ(directs(t, 0x4c).size(), 1u);
  EXPECT_EQ(ad_writes(directs(t, 0x4c)[0])[0].second >> 32, 0u);
  EXPECT_EQ(refs(t).size() >= 16, true);  // the height's channel move
  EXPECT_EQ(get_u32(guest::J_BUFFER_INDEX), 1u);
  EXPECT_EQ(get_f32(guest::J_STEP_TIMER), 0.5f);
  EXPECT_EQ(writes(0x547d30), a_packet);  // not rebuilt
}

// The step's timers (the simulation's and the drops', with the drops' ages) take a time below 0
// or NaN, given or the frame clock's, as no time.
TEST_F(RippleStep, ATimeBelowZeroOrNaNMovesNoTimer) {
  put_f32(guest::J_STEP_RATE, 0.0f);  // a period of the largest float: no simulation step
  put_f32(guest::J_MAX_AGE, 100.0f);
  step(1.0f, 0.5f);
  ctx.fpr[12].f = 3.0f, ctx.fpr[13].f = 4.0f, ctx.fpr[14].f = 0.5f;
  call<void>(J_DROP_ADD);
  const f32 timer = get_f32(guest::J_STEP_TIMER), drops = get_f32(guest::J_DROP_TIMER);
  const u32 head = get_u32(guest::J_RING_HEAD), tail = get_u32(guest::J_RING_TAIL);
  ASSERT_NE(head, tail);
  const f32 age = get_f32(guest::J_DROPS + 20 * tail + 12);
  f32 clock = 2.0f;
  for (u32 bits : {f32_bits(-0.5f), 0x7fc00000u, 0xffc00000u}) {
    put_f32(CLOCK, clock++);
    put_u32(FRAME_STEP, bits);
    ctx.fpr[12].u = bits;
    call<void>(J_STEP);
    EXPECT_EQ(get_f32(guest::J_STEP_TIMER), timer) << std::hex << bits;
    EXPECT_EQ(get_f32(guest::J_DROP_TIMER), drops) << std::hex << bits;
    EXPECT_EQ(get_u32(guest::J_RING_TAIL), tail) << std::hex << bits;
    EXPECT_EQ(get_f32(guest::J_DROPS + 20 * tail + 12), age) << std::hex << bits;
  }
}

using test::ripple_words;

// A level's leave puts the field back as the set-up left it, on the same blocks: the packets its
// steps built emptied (their quadwords the heap's fill again), both indexes to build again, the
// timers, drops, counter, index and reset request at their start; the clock value seen is the
// clock's. The next step resets the store and builds the same packets as the first did.
TEST_F(RippleStep, ALevelsLeavePutsTheFieldBackAsTheSetUpLeftIt) {
  put_f32(guest::J_STEP_RATE, 1000.0f);  // every call steps
  put_f32(guest::J_MAX_AGE, 100.0f);     // the drops stay in the ring
  put_u32(guest::J_SEED, 7);
  // The set-up again, on a heap top whose free memory holds the heap's fill, as its reset leaves
  // it: the same blocks.
  for (u32 at = 0x1800000 - 0x10000; at < 0x1800000; at += 4) put_u32(at, 0xbbbbbbbb);
  put_u32(HEAP_TOP, 0x1800000);
  call<void>(J_INIT);
  ASSERT_EQ(get_u32(guest::J_SURF_A), a);
  put_u32(a + 60, GS_A), put_u32(d + 60, GS_D), put_u32(c + 60, GS_C), put_u32(b + 60, GS_B);
  const std::vector<u32> start = ripple_words();
  step(1.0f, 0.5f);
  const auto first = writes(0x547d30);
  step(2.0f, 0.5f);
  step(3.0f, 0.5f);
  ASSERT_NE(ripple_words(), start);
  ASSERT_NE(get_u32(guest::J_RING_HEAD), 0u) << "drops wait in the ring";
  const u32 seed = get_u32(guest::J_SEED);

  put_f32(CLOCK, 7.0f);
  guest::vu1draw_j_forget_level(ctx);
  EXPECT_EQ(ripple_words(), start);
  EXPECT_EQ(get_f32(guest::J_CLOCK_SEEN), 7.0f);
  EXPECT_EQ(get_u32(guest::J_SEED), seed) << "the generator goes on";
  EXPECT_EQ(get_u32(guest::J_SURF_A), a);
  EXPECT_EQ(get_u32(guest::J_SURF_D), d);

  const u32 from = ring_pos();
  step(8.0f, 0.5f);
  EXPECT_EQ(get_u8(guest::J_RESET_REQUEST), 0);
  EXPECT_EQ(directs(tags_since(from), 0x4c).size(), 5u);  // reset, clear of A, drop, two packs
  EXPECT_EQ(writes(0x547d30), first);
}

TEST_F(RippleStep, DropsStopWhenTheCountRunsOut) {
  put_f32(guest::J_STEP_RATE, 1000.0f);  // every call steps
  put_u32(guest::J_DROPS_LEFT, 1);
  step(1.0f, 0.5f);
  EXPECT_EQ(get_u32(guest::J_DROPS_LEFT), 0u);
  const u32 head = get_u32(guest::J_RING_HEAD);
  for (u32 i = 2; i < 6; ++i) step(f32(i), 0.5f);
  EXPECT_EQ(get_u32(guest::J_RING_HEAD), head);
  EXPECT_EQ(get_f32(guest::J_DROP_TIMER), 2.0f);  // left to grow
}

// The set-up on a heap top with room for only some of its blocks, then the water's frames: the
// height texture refreshed, the step (a simulation step every frame: both buffer indexes built,
// then patched), the texture bound and released, the frame's chain sent through the DMAC.
class RippleRooms : public RippleModule {
 protected:
  static constexpr u32 TOP = 0x1800000;
  // What the set-up takes from the heap top: the four Surfaces and the brush (1,664 bytes), the
  // neighbour and page blocks, and per buffer index the gather, the four accumulate and the
  // sixteen page records, each with its patch table; with the alignment waste between them.
  static constexpr u32 FULL_NEED = 24352;
  // Guest bytes no block of the heap holds: from 0 up, below the heap top's blocks and above
  // them.
  static constexpr u32 LOW_BYTES = 8192, BESIDE = 0x2000, BELOW = TOP - FULL_NEED - BESIDE;
  static u32 pattern(u32 at) { return at * 0x9e3779b9u ^ 0x5a5a5a5au; }
  void fill(u32 from, u32 to) {
    for (u32 at = from; at < to; at += 4) put_u32(at, pattern(at));
  }
  // The first word from `from` up to `to` that is no longer the pattern; `to` when none.
  u32 changed(u32 from, u32 to) {
    for (u32 at = from; at < to; at += 4)
      if (get_u32(at) != pattern(at)) return at;
    return to;
  }
  // The module as before its set-up: statics and packet records 0.
  void fresh_module(u32 room) {
    for (u32 at = guest::J_BUILD_FLAGS; at < guest::J_DROP_TIMER + 4; at += 4) put_u32(at, 0);
    for (u32 at = guest::J_PK_GATHER; at < guest::J_PK_ACCUMULATE[3] + 56; at += 4) put_u32(at, 0);
    put_u32(HEAP_TOP, TOP);
    put_u32(HEAP_FREE, room);
    put_f32(CLOCK, 0.5f);
  }
};

TEST_F(RippleRooms, SetUpAndFramesWriteOnlyTheBlocksTheHeapGave) {
  put_f32(guest::J_STEP_RATE, 1000.0f);  // every frame steps
  // refs: the blocks a frame of index 0 and of index 1 sends by reference: the brush image's
  // upload, and register packets and geometry blocks (a full step sends 38: the gather and its
  // block, the four accumulate packets, sixteen pages and their block for each channel move).
  struct Case {
    u32 room;
    bool fields;  // all four working Surfaces
    u32 refs[2];
  } cases[] = {{0, false, {0, 0}},    {128, false, {0, 0}},
               {1664, true, {1, 1}},  {4000, true, {4, 1}},
               {8512, true, {7, 1}},  {FULL_NEED - 32, true, {39, 37}},
               {FULL_NEED, true, {39, 39}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.room);
    fresh_module(k.room);
    fill(0, LOW_BYTES);
    fill(BELOW, TOP + BESIDE);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(J_INIT);
    const u32 low = get_u32(HEAP_TOP);
    if (k.room == FULL_NEED) {  // the whole need taken, every block given
      EXPECT_EQ(low, TOP - FULL_NEED);
      EXPECT_EQ(get_u32(HEAP_FREE), 0u);
    }
    for (u32 f = 0; f < 4; ++f) {
      const u32 from = ring_pos();
      call<void>(J_REFRESH);
      step(f32(f + 1), 0.5f);
      call<void>(J_BIND, 0x2000u);
      call<void>(J_RELEASE);
      const auto t = tags_since(from);
      u32 sent = 0;
      for (const Tag& tag : t) {
        // The palettes' colours go by reference too, sent by their texture uses.
        const bool colours = tag.addr >= guest::J_PALETTE_COLOURS &&
                             tag.addr < guest::J_PALETTE_COLOURS + 3 * 1024;
        if (tag.id() != 3 || colours) continue;
        ++sent;
        EXPECT_GE(tag.addr, low) << f;  // a block the heap gave, and only its own bytes
        EXPECT_LE(u64(tag.addr) + 16 * tag.qwc(), u64(TOP)) << f;
      }
      EXPECT_EQ(sent, k.refs[f % 2]) << f;
      EXPECT_EQ(get_u32(guest::J_BUFFER_INDEX), k.fields ? (f + 1) % 2 : 0u) << f;
      end(VIF1);
      wait(VIF1);
      begin(VIF1);
    }
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(changed(0, LOW_BYTES), LOW_BYTES);
    EXPECT_EQ(changed(BELOW, low), low);
    EXPECT_EQ(changed(TOP, TOP + BESIDE), TOP + BESIDE);
    // One line for each record left without a buffer, however often it was used.
    for (size_t at = lines.find("[regpkt] record at "); at != std::string::npos;
         at = lines.find("[regpkt] record at ", at + 1)) {
      const std::string record = lines.substr(at, 27);
      EXPECT_EQ(lines.find(record, at + 1), std::string::npos) << record;
    }
    EXPECT_EQ(lines.find("[regpkt]") == std::string::npos, k.room == FULL_NEED) << lines;
  }
}

}  // namespace ripple_test
}  // namespace geometry_test
