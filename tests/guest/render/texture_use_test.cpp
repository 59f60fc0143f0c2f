// The texture use protocol: acquires on both roads (GS memory, uploads queued, the PATH3 windows
// and their closing in the VIF1 stream, the GIF filler), the palette kinds per format, binding
// with and without a palette holder, releases and the swap of the transient halves; and a
// texture with its palette uploaded, bound and drawn through the run-time's DMAC, VIF, GIF and
// GS on each road.
#include <cstdio>
#include <string>

#include "tests/guest/render/texture_test_support.h"

namespace texture_use_test {

using namespace texture_test;

constexpr u32 ACQUIRE = 0x1ca350, BIND = 0x1cabf0, RELEASE_A = 0x1cad40, RELEASE_B = 0x1cae40;
constexpr u32 TS_SET_TFX = 0x1ca220;
constexpr u32 PENDING_UPLOADS = 0x399ad0, TRANSIENT_USES = 0x399ad4,
              PERSISTENT_USES = 0x399ad8, HALF_INDEX = 0x399adc, SYNC_PHASE = 0x399aec;
constexpr u32 AREA = 0x3d2a00, TS_STACK = 0x3d2b00;
constexpr u32 S = 0x200000, S2 = 0x200200, S3 = 0x200400, DATA = 0x100000, PAL = 0x180000;

class TextureUse : public TextureTest {
 protected:
  // A 64 x 64 32-bit image (16 KiB, no filler on the GIF road).
  void image(u32 s, u32 data = DATA) { surface(s, {64, 64, 0, 1, 0, -1, 1}, {data}); }
  // A 16 x 16 image of 8-bit indices with `palettes` own 256-colour palettes.
  void indexed(u32 s, u8 palettes = 1) {
    surface(s, {16, 16, 4, 1, palettes, -1, 2}, {DATA}, PAL);
  }
  std::vector<Tag> vif1_tags() { return tags(VIF1, RING_VIF1); }
  std::vector<Tag> gif_tags() { return tags(GIF, RING_GIF); }
};

TEST_F(TextureUse, AcquireWithoutPartsOnlyAllocates) {
  for (bool gif : {false, true}) {
    SCOPED_TRACE(gif ? "GIF road" : "VIF road");
    SetUp();
    start(gif);
    image(S);
    call(ACQUIRE, S, 0u, 0u, 0u, 0u);
    EXPECT_EQ(get_u16(TRANSIENT_USES), 1u);
    EXPECT_EQ(get_u32(PENDING_UPLOADS), gif ? 0u : 1u);
    EXPECT_EQ(get_u32(S + 60), 0u);  // half 0 starts at the bottom of GS memory
    EXPECT_TRUE(vif1_tags().empty());
    EXPECT_TRUE(gif_tags().empty());
  }
}

TEST_F(TextureUse, GifRoadQueuesWindowsAndAPersistentUploadClosesTheRun) {
  start(true);
  image(S);
  image(S2);
  image(S3);
  call(ACQUIRE, S, 0u, 1u, 0u, 0u);
  call(ACQUIRE, S2, 0u, 1u, 0u, 0u);
  std::vector<Tag> v = vif1_tags();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ((std::vector<u32>{v[0].id, v[0].addr, v[0].qwc, v[0].vif0}),
            (std::vector<u32>{3, 0x3d0200, 36, 0x11000000}));
  for (u32 i : {1u, 2u})
    EXPECT_EQ((std::vector<u32>{v[i].id, v[i].addr, v[i].qwc, v[i].vif0}),
              (std::vector<u32>{3, 0x3d0480, 41, 0}));
  EXPECT_EQ(get_u32(TEX_PENDING), pos(VIF1) - 16);
  EXPECT_EQ(get_u32(PENDING_UPLOADS), 2u);
  EXPECT_EQ(get_u32(SYNC_PHASE), 1u);
  // The images themselves go in the GIF chain: two transfers of 256 qwords.
  u32 refs = 0;
  for (const Tag& t : gif_tags()) refs += t.id == 3 && t.qwc == 1024;
  EXPECT_EQ(refs, 2u);

  call(ACQUIRE, S3, 1u, 1u, 0u, 0u);
  v = vif1_tags();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ((std::vector<u32>{v[3].id, v[3].addr, v[3].qwc}),
            (std::vector<u32>{3, 0x3d2800, 5}));  // the new window, closed at once
  EXPECT_EQ((std::vector<u32>{v[4].id, v[4].qwc, v[4].vif0}), (std::vector<u32>{1, 0, 0x11000000}));
  EXPECT_EQ((std::vector<u32>{v[5].id, v[5].addr, v[5].qwc}), (std::vector<u32>{3, 0x3d2800, 5}));
  EXPECT_EQ(get_u32(TEX_PENDING), 0u);
  EXPECT_EQ(get_u32(PENDING_UPLOADS), 0u);
  EXPECT_EQ(get_u32(SYNC_PHASE), 2u);
  EXPECT_EQ(get_u32(HALF_INDEX), 0u);
  EXPECT_EQ(get_u16(PERSISTENT_USES), 1u);
  EXPECT_EQ(get_u32(S3 + 60), 0u);  // the bottom of the persistent stack
}

TEST_F(TextureUse, SmallTransientImageOnTheGifRoadIsPrecededByTheFiller) {
  start(true);
  surface(S, {16, 16, 0, 1, 0, -1, 1}, {DATA});  // 1 KiB
  call(ACQUIRE, S, 0u, 1u, 0u, 0u);
  const std::vector<Tag> g = gif_tags();
  ASSERT_FALSE(g.empty());
  EXPECT_EQ((std::vector<u32>{g[0].id, g[0].addr, g[0].qwc}), (std::vector<u32>{3, 0x3d0780, 513}));
  EXPECT_EQ(g[1].id, 1u);  // then the transfer header
}

TEST_F(TextureUse, ReleasingTheLastTransientUseEmptiesTheHalfAndSwaps) {
  start();
  image(S);
  image(S2);
  call(ACQUIRE, S, 0u, 1u, 0u, 0u);
  call(ACQUIRE, S2, 0u, 1u, 0u, 0u);
  EXPECT_EQ(get_u32(S2 + 60), 0x4000u);
  call(RELEASE_A, S);
  EXPECT_EQ(get_u32(HALF_INDEX), 0u);
  EXPECT_EQ(get_u32(AREA + 116), 0x4000u);  // half 0 tail past the first image
  call(RELEASE_A, S2);
  EXPECT_EQ(get_u16(TRANSIENT_USES), 0u);
  EXPECT_EQ(get_u32(HALF_INDEX), 1u);
  EXPECT_EQ(get_u32(AREA + 116), get_u32(AREA + 108));
  EXPECT_EQ(get_u32(AREA + 120), get_u32(AREA + 108));
  EXPECT_EQ(get_u32(S + 60), 0xffffffffu);
  // The next transient image goes into half 1.
  call(ACQUIRE, S, 0u, 1u, 0u, 0u);
  EXPECT_EQ(get_u32(S + 60), 0x200000u);
}

// A Surface the GS memory area cannot hold where its use would make it resident is left out of
// that use, with one line the first time: a transient image with a block as large as the
// emptied half (here a level of 2 MiB in a half of 2 MiB: a block never ends at the half's end),
// a persistent one that would pass the end of GS memory, or an eleventh on a stack of ten. Its
// acquire counts, allocates and queues nothing, its bind leaves the texture state as it was, its
// release gives nothing back; the run goes on, and a Surface that fits is placed as before.
TEST_F(TextureUse, ASurfaceGsMemoryCannotHoldIsLeftOutOfItsUse) {
  constexpr u32 STACK = 0x201000;  // ten small persistent Surfaces, 0x200 apart
  const struct {
    const char* what;
    u32 pool;
    SurfaceDesc desc;
    u32 stacked;  // persistent Surfaces pushed before
    const char* why;
  } cases[] = {
      {"a level as large as the half", 0, {2048, 256, 0}, 0, "2097152 bytes of GS memory, a block "
                                                             "as large as the transient half"},
      {"a level as large as the half, indexed", 0, {4096, 512, 4, 1, 1}, 0,
       "2097152 bytes of GS memory, a block as large as the transient half"},
      {"past GS memory on the stack", 1, {2048, 1024, 0}, 0,
       "8388608 bytes of GS memory, past the end of GS memory on the persistent stack"},
      {"an eleventh on the stack", 1, {64, 64, 0}, 10,
       "16384 bytes of GS memory, the persistent stack full"},
  };
  auto get_bytes = [](u32 a, u32 n) {
    std::vector<u8> v(n);
    mem_read_block(a, v.data(), n);
    return v;
  };
  for (bool gif : {false, true}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (gif ? ", GIF road" : ", VIF road"));
      SetUp();
      start(gif);
      for (u32 i = 0; i < k.stacked; ++i) {
        image(STACK + 0x200 * i);
        call(ACQUIRE, STACK + 0x200 * i, 1u, 0u, 0u, 0u);
      }
      const std::vector<u8> area = get_bytes(AREA, guest::GSM_AREA_BYTES);
      const u32 uses[2] = {get_u16(TRANSIENT_USES), get_u16(PERSISTENT_USES)};
      const u32 vif1_at = pos(VIF1), gif_at = pos(GIF);
      surface(S, k.desc, {DATA}, PAL);
      const u64 tex0 = get_u64(TS_STACK + 32);
      testing::internal::CaptureStderr();
      for (u32 twice = 0; twice < 2; ++twice) {
        call(ACQUIRE, S, k.pool, 3u, 0u, 0u);
        EXPECT_EQ(pos(VIF1), vif1_at) << "nothing queued";
        EXPECT_EQ(pos(GIF), gif_at) << "nothing queued";
        EXPECT_EQ(get_u32(S + 60), 0xffffffffu) << "not resident";
        EXPECT_EQ(get_bytes(AREA, guest::GSM_AREA_BYTES), area) << "no GS memory taken";
        EXPECT_EQ(get_u16(TRANSIENT_USES), uses[0]);
        EXPECT_EQ(get_u16(PERSISTENT_USES), uses[1]);
        call(BIND, S, 0u, 0u);
        EXPECT_EQ(get_u64(TS_STACK + 32), tex0) << "nothing bound";
        call(k.pool == 0 ? RELEASE_A : RELEASE_B, S);
        EXPECT_EQ(get_bytes(AREA, guest::GSM_AREA_BYTES), area) << "nothing given back";
        EXPECT_EQ(get_u16(TRANSIENT_USES), uses[0]);
        EXPECT_EQ(get_u16(PERSISTENT_USES), uses[1]);
      }
      const std::string err = testing::internal::GetCapturedStderr();
      char line[160];
      std::snprintf(line, sizeof line, "[render] texture Surface 0x%08x (%u x %u, format %d) left "
                    "out: %s\n", S, k.desc.width, k.desc.height, k.desc.format, k.why);
      EXPECT_EQ(err, line) << "one line, the first time";
      // A Surface that fits is placed as ever: the half's start, or the stack's top (one Surface
      // off a full stack first).
      if (k.stacked != 0) call(RELEASE_B, STACK + 0x200 * (k.stacked - 1));
      image(S2);
      const u32 top = get_u32(AREA + guest::GSM_PERSISTENT_TOP);
      call(ACQUIRE, S2, k.pool, 0u, 0u, 0u);
      EXPECT_EQ(get_u32(S2 + 60), k.pool == 0 ? get_u32(AREA + guest::GSM_HALF0_START) : top);
    }
  }
}

// A persistent release of a Surface the stack does not hold (a draw's end releasing what its
// begin never acquired) is left out with one line: the stack's count never goes below 0 and a
// Surface on it keeps its memory, which its own release then gives back.
TEST_F(TextureUse, APersistentReleaseOfASurfaceTheStackDoesNotHoldIsLeftOut) {
  auto get_bytes = [](u32 a, u32 n) {
    std::vector<u8> v(n);
    mem_read_block(a, v.data(), n);
    return v;
  };
  for (bool gif : {false, true}) {
    for (bool held_first : {false, true}) {
      SCOPED_TRACE(std::string(held_first ? "another Surface on the stack" : "an empty stack") +
                   (gif ? ", GIF road" : ", VIF road"));
      SetUp();
      start(gif);
      image(S);
      image(S2);
      if (held_first) call(ACQUIRE, S, 1u, 0u, 0u, 0u);
      const std::vector<u8> area = get_bytes(AREA, guest::GSM_AREA_BYTES);
      const u32 uses = get_u16(PERSISTENT_USES);
      testing::internal::CaptureStderr();
      call(RELEASE_B, S2);
      call(RELEASE_B, S2);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(get_bytes(AREA, guest::GSM_AREA_BYTES), area) << "nothing given back";
      EXPECT_EQ(get_u16(PERSISTENT_USES), uses);
      char line[160];
      std::snprintf(line, sizeof line, "[render] texture Surface 0x%08x released from the "
                    "persistent stack, which does not hold it: left out\n", S2);
      EXPECT_EQ(err, std::string(line) + line);
      if (!held_first) continue;
      EXPECT_EQ(get_u32(S + 60), 0u) << "the Surface on the stack keeps its memory";
      call(RELEASE_B, S);
      EXPECT_EQ(get_u32(AREA + guest::GSM_PERSISTENT_COUNT), 0u);
      EXPECT_EQ(get_u32(AREA + guest::GSM_PERSISTENT_TOP), 0u);
      EXPECT_EQ(get_u32(S + 60), 0xffffffffu);
      EXPECT_EQ(get_u16(PERSISTENT_USES), 0u);
    }
  }
}

TEST_F(TextureUse, TwoOwnPalettesOnTheGifRoadEndWithTheSecond) {
  start(true);
  indexed(S, 2);
  call(ACQUIRE, S, 0u, 2u, 0u, 0u);
  const u32 pal = get_u32(S + 92);
  std::vector<u32> dbps, eops, sources;
  for (const Tag& t : gif_tags()) {
    if (t.id == 1) {
      dbps.push_back(t.data[2][1] & 0x3fff);
      eops.push_back(t.data[5][0] >> 15);
    }
    if (t.id == 3 && t.qwc == 64) sources.push_back(t.addr);
  }
  EXPECT_EQ(dbps, (std::vector<u32>{pal / 256, pal / 256 + 4}));
  EXPECT_EQ(eops, (std::vector<u32>{0, 1}));
  EXPECT_EQ(sources, (std::vector<u32>{PAL, PAL + 1024}));
}

// Each format's palette kind, with the kind tables holding kind numbers or case addresses.
TEST_F(TextureUse, PaletteKindsPerFormat) {
  struct Transfer {
    u32 source, count;
  };
  struct Case {
    s32 format;
    std::vector<Transfer> transfers;
  } const cases[] = {
      {3, {{0x3d2f80, 256}}}, {4, {{PAL, 256}}}, {5, {{0x3d2f80, 16}}},
      {6, {{PAL, 16}}},       {7, {{0x3d3380, 256}}}, {8, {{0x3d3380, 16}}},
      {9, {}},                {10, {{PAL, 256}}},  // the last one inline: no reference
  };
  for (bool addresses : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << (addresses ? " by address" : ""));
      SetUp();
      if (addresses)  // case addresses in the order of the kinds
        for (u32 i = 0; i < 8; ++i) put_u32(KINDS_VIF + 4 * i, 0x1ca800 + 0x40 * KINDS[i]);
      start();
      surface(S, {16, 16, c.format, 1, 1, -1, 2}, {DATA}, PAL);
      for (u32 i = 0; i < 256; ++i) put_u32(PAL + 4 * i, i);
      call(ACQUIRE, S, 0u, 2u, 0u, 0u);
      std::vector<Transfer> got;
      for (const Tag& t : vif1_tags()) {
        if (t.id == 1 && t.data.size() == 6) {
          const u32 rrw = t.data[4][0];
          got.push_back({0, rrw == 8 ? 16u : 256u});
        }
        if (t.id == 3) got.back().source = t.addr;
        if (t.id == 1 && t.qwc == 64) got.back().source = PAL;  // the inline copy
      }
      ASSERT_EQ(got.size(), c.transfers.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].source, c.transfers[i].source);
        EXPECT_EQ(got[i].count, c.transfers[i].count);
      }
    }
  }
}

// The palette Surface kind copies one palette of 256 colours into the packet: a Surface of that
// format with no palette (its data word 0) or with two sends none, one line, and its packet is
// the one a format without palettes (9) makes, nothing copied from address 0 into what was
// reserved for no colours; with its one palette it is copied as before.
TEST_F(TextureUse, APaletteSurfaceWithoutItsOnePaletteSendsNone) {
  start();
  surface(S, {16, 16, 9, 1, 1, -1, 2}, {DATA}, PAL);
  const u32 at = pos(VIF1);
  call(ACQUIRE, S, 0u, 2u, 0u, 0u);
  const u32 none = pos(VIF1) - at;
  const struct {
    u8 palettes;
    u32 data;
    bool sent;
  } cases[] = {{1, PAL, true}, {0, 0, false}, {2, PAL, false}, {1, 0, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.palettes) << " palettes at " << k.data);
    SetUp();
    start();
    surface(S, {16, 16, 10, 1, k.palettes, -1, 2}, {DATA}, k.data);
    put_u32(S + guest::SURFACE_PALETTE_DATA, k.data);
    for (u32 i = 0; i < 256; ++i) put_u32(PAL + 4 * i, i);
    const u32 from = pos(VIF1);
    for (u32 a = from; a < from + 0x1000; a += 4) put_u32(a, 0x5a5a5a5a);
    testing::internal::CaptureStderr();
    call(ACQUIRE, S, 0u, 2u, 0u, 0u);
    const std::string said = testing::internal::GetCapturedStderr();
    size_t copies = 0;
    for (const Tag& t : vif1_tags()) copies += t.id == 1 && t.qwc == 64 ? 1 : 0;
    EXPECT_EQ(copies, k.sent ? 1u : 0u);
    EXPECT_EQ(said.empty(), k.sent) << said;
    if (!k.sent) {
      EXPECT_EQ(pos(VIF1) - from, none);
    }
    for (u32 a = pos(VIF1); a < from + 0x1000; a += 4)
      ASSERT_EQ(get_u32(a), 0x5a5a5a5au) << std::hex << a << ": past the packet";
  }
}

TEST_F(TextureUse, ImageAlreadyInGsMemoryGetsLevelsButNoWindow) {
  start(true);
  surface(S, {64, 64, 11, 2, 0, -1, 1}, {DATA});
  put_u32(S + 64, 0x110000);
  call(ACQUIRE, S, 2u, 1u, 1u, 0u);  // no allocation: its addresses are set
  EXPECT_EQ(get_u32(TEX_PENDING), 0u);
  EXPECT_TRUE(gif_tags().empty());
  // The mip levels are drawn all the same: the pass's render state, packet and restores.
  const std::vector<Tag> v = vif1_tags();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].qwc, 12u);  // TEX1 and nine writes for one level
}

TEST_F(TextureUse, BindTakesThePaletteFromTheSurfaceOrTheHolder) {
  start();
  indexed(S);
  put_u32(S + 60, 0x100000);
  put_u32(S + 92, 0x2c0000);
  call(BIND, S, 0u, 0u);
  u64 tex0 = get_u64(TS_STACK + 32);
  EXPECT_EQ((tex0 >> 20) & 0x3f, 0x13u);
  EXPECT_EQ((tex0 >> 37) & 0x3fff, 0x2c00u);
  EXPECT_EQ(tex0 >> 61, 1u);

  // Mode 1: a 32-bit image read as 8-bit indices in its high bytes, through the holder's palette.
  image(S2);
  put_u32(S2 + 60, 0x180000);
  call(BIND, S2, S, 1u);
  tex0 = get_u64(TS_STACK + 32);
  EXPECT_EQ((tex0 >> 20) & 0x3f, 0x1bu);
  EXPECT_EQ((tex0 >> 37) & 0x3fff, 0x2c00u);
  EXPECT_EQ(get_u32(S2 + 12), 0u);  // its format is put back

  // An image without palette binds none.
  call(BIND, S2, 0u, 0u);
  tex0 = get_u64(TS_STACK + 32);
  EXPECT_EQ((tex0 >> 20) & 0x3f, 0u);
  EXPECT_EQ(tex0 >> 37, 0u);
}

TEST_F(TextureUse, PersistentReleaseClosesAnOpenRun) {
  for (bool gif : {true, false}) {
    SCOPED_TRACE(gif ? "GIF road" : "VIF road");
    SetUp();
    start(gif);
    image(S);
    image(S2);
    call(ACQUIRE, S, 1u, 0u, 0u, 0u);  // persistent, nothing sent
    // A window left open by an upload.
    const u32 tag = call(RESERVE, VIF1, 1u);
    put_u64(tag, 0x003d048030000029ull);
    call(COMMIT, VIF1, 1u);
    put_u32(TEX_PENDING, tag);
    put_u32(PENDING_UPLOADS, 1);
    call(RELEASE_B, S);
    EXPECT_EQ(get_u64(tag), 0x003d280030000005ull);
    EXPECT_EQ(get_u32(TEX_PENDING), 0u);
    EXPECT_EQ(get_u32(PENDING_UPLOADS), 0u);
    EXPECT_EQ(get_u16(PERSISTENT_USES), 0u);
    EXPECT_EQ(get_u32(S + 60), 0xffffffffu);
    const std::vector<Tag> v = vif1_tags();
    EXPECT_EQ(v.back().id, gif ? 1u : 3u);  // the FLUSH only on the GIF road
  }
}

TEST_F(TextureUse, ReleaseWithoutPendingUploadsLeavesTheTag) {
  start(true);
  image(S);
  call(ACQUIRE, S, 1u, 0u, 0u, 0u);
  put_u32(TEX_PENDING, RING_VIF1);
  call(RELEASE_B, S);
  EXPECT_EQ(get_u32(TEX_PENDING), RING_VIF1);
  EXPECT_EQ(get_u16(PERSISTENT_USES), 0u);
}

// An indexed texture and its palette go up on each road and are drawn through the GS.
TEST_F(TextureUse, UploadedTextureDrawsWithItsPalette) {
  auto colour = [](u32 i) { return 0x40000000u | i << 16 | (255 - i) << 8 | (i ^ 0x5a); };
  auto index = [](u32 x, u32 y) { return ((x + 16 * y) ^ 0x33) & 0xff; };
  constexpr u32 FB = 0x1c0;  // frame buffer at 0x380000, 64 pixels wide
  for (bool gif : {false, true}) {
    SCOPED_TRACE(gif ? "GIF road" : "VIF road");
    SetUp();
    use_real_gs();
    render_core_test::clear_vram();
    start(gif);
    indexed(S);
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x) put_u8(DATA + 16 * y + x, u8(index(x, y)));
    // The Surface holds its palette in the GS's CSM1 order.
    for (u32 i = 0; i < 256; ++i) put_u32(0x190000 + 4 * i, colour(i));
    guest::render_clut_swizzle(ctx, PAL, 0x190000);

    call(ACQUIRE, S, 0u, 3u, 0u, 0u);
    call(TS_SET_TFX, 1u);  // DECAL
    call(BIND, S, 0u, 0u);
    guest::direct_pkt_open(ctx);
    guest::direct_pkt_ad(0x4c, FB | 1ull << 16);              // FRAME_1
    guest::direct_pkt_ad(0x4e, 0x1e0 | 1ull << 32);           // ZBUF_1, no depth writes
    guest::direct_pkt_ad(0x40, 63ull << 16 | 63ull << 48);    // SCISSOR_1
    guest::direct_pkt_ad(0x18, 0);                            // XYOFFSET_1
    guest::direct_pkt_ad(0x47, 0);                            // TEST_1
    guest::direct_pkt_ad(0x00, 6 | 1 << 4 | 1 << 8);          // sprite, textured, UV
    guest::direct_pkt_ad(0x03, 0);
    guest::direct_pkt_ad(0x05, 0);
    guest::direct_pkt_ad(0x03, 256 | 256ull << 16);
    guest::direct_pkt_ad(0x05, 256 | 256ull << 16);
    guest::direct_pkt_close(ctx);
    call(RELEASE_A, S);
    finish_frame();

    EXPECT_EQ(get_u32(S + 60), 0xffffffffu);  // released
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x)
        ASSERT_EQ(vram_read(PSMCT32, FB * 32, 1, x, y), colour(index(x, y))) << x << "," << y;
    EXPECT_EQ(vram_read(PSMCT32, FB * 32, 1, 16, 0), 0u);
    for (u32 c : {GIF, VIF1}) EXPECT_EQ(field(c, KICK_COUNT), field(c, DONE_COUNT));
  }
}

}  // namespace texture_use_test
