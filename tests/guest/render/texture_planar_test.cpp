// Texture use of three-plane Surfaces: the composite held in the persistent pool, the planes
// uploaded, drawn into it by the three passes and given back; binding and releases; and the
// composite the GS assembles from the planes.
#include "tests/guest/render/texture_test_support.h"

namespace texture_planar_test {

using namespace texture_test;

constexpr u32 ACQUIRE = 0x1ca350, BIND = 0x1cabf0, RELEASE_A = 0x1cad40, RELEASE_B = 0x1cae40;
constexpr u32 PERSISTENT_USES = 0x399ad8, TS_STACK = 0x3d2b00;
constexpr u32 S = 0x200000, A = 0x200200, B = 0x200400, C = 0x200600;
constexpr u32 DATA_A = 0x100000, DATA_B = 0x102000, DATA_C = 0x104000;

class TexturePlanar : public TextureTest {
 protected:
  void planar(s32 format, s32 plane_c_format = 0) {
    surface(S, {64, 32, format, 1, 0, -1, 1});
    put_u32(S + 128, A);
    put_u32(S + 132, B);
    put_u32(S + 136, C);
    surface(A, {64, 32, 0, 1, 0, -1, 1}, {DATA_A});
    surface(B, {64, 32, 0, 1, 0, -1, 1}, {DATA_B});
    surface(C, {64, 32, plane_c_format, 1, u8(plane_c_format == 4 ? 2 : 0), -1, 1}, {DATA_C},
            0x106000);
  }
  // FRAME_1 and TEX0_1 values of the passes' DIRECT packets, in order.
  struct Pass {
    u64 frame;
    std::vector<u64> tex0;
  };
  std::vector<Pass> passes() {
    std::vector<Pass> out;
    for (const Tag& t : tags(VIF1, RING_VIF1)) {
      if (t.id != 1 || t.data.size() < 3 || (t.data[0][3] >> 24) != 0x50 || t.data[2][2] != 0x4c)
        continue;
      Pass p{u64(t.data[2][0]) | u64(t.data[2][1]) << 32, {}};
      for (const Qword& q : t.data)
        if (q[2] == 0x06) p.tex0.push_back(u64(q[0]) | u64(q[1]) << 32);
      out.push_back(p);
    }
    return out;
  }
};

TEST_F(TexturePlanar, AcquireUploadsThePlanesDrawsTheThreePassesAndFreesThePlanes) {
  start();
  planar(12);
  call(ACQUIRE, S, 0u, 1u, 0u, 0u);  // pool, parts and levels are not used
  // The composite at the bottom of the persistent stack; the planes were above it.
  EXPECT_EQ(get_u32(S + 60), 0u);
  for (u32 plane : {A, B, C}) EXPECT_EQ(get_u32(plane + 60), 0xffffffffu);
  EXPECT_EQ(get_u16(PERSISTENT_USES), 1u);
  EXPECT_EQ(get_u32(0x3d2a00 + 104), 0x2000u);  // only the composite remains

  // Three plane uploads (header cnt blocks carrying BITBLTBUF) before the passes.
  std::vector<u32> uploads;
  for (const Tag& t : tags(VIF1, RING_VIF1))
    if (t.id == 1 && t.data.size() == 8) uploads.push_back(t.data[3][1] & 0x3fff);
  EXPECT_EQ(uploads, (std::vector<u32>{0x20, 0x40, 0x60}));
  const std::vector<Pass> p = passes();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].frame, 1ull << 16 | 0xff000000ull << 32);
  EXPECT_EQ(p[1].frame, 1ull << 16 | 0x00ffffffull << 32);
  EXPECT_EQ(p[2].frame, 1ull << 16 | 0xff000000ull << 32);
  // Plane A, then C, then B as the texture.
  EXPECT_EQ(p[0].tex0.at(0) & 0x3fff, 0x20u);
  EXPECT_EQ(p[1].tex0.at(0) & 0x3fff, 0x60u);
  EXPECT_EQ(p[2].tex0.at(0) & 0x3fff, 0x40u);
  EXPECT_EQ(p[1].tex0.size(), 1u);
}

TEST_F(TexturePlanar, FormatFifteenSplitsPlaneCThroughItsTwoPalettes) {
  start();
  planar(15, 4);
  call(ACQUIRE, S, 0u, 0u, 0u, 0u);
  const std::vector<Pass> p = passes();
  ASSERT_EQ(p.size(), 3u);
  ASSERT_EQ(p[1].tex0.size(), 2u);
  EXPECT_EQ(((p[1].tex0[1] >> 37) & 0x3fff) - ((p[1].tex0[0] >> 37) & 0x3fff), 4u);
}

TEST_F(TexturePlanar, BindAndReleases) {
  start();
  planar(13);
  call(ACQUIRE, S, 0u, 0u, 0u, 0u);
  // Bound as its own format, whatever holder and mode the caller gives.
  call(BIND, S, A, 1u);
  const u64 tex0 = get_u64(TS_STACK + 32);
  EXPECT_EQ((tex0 >> 20) & 0x3f, 0u);
  EXPECT_EQ(tex0 >> 37, 0u);
  EXPECT_EQ(get_u32(S + 12), 13u);
  call(RELEASE_B, S);
  EXPECT_EQ(get_u32(S + 60), 0u);
  EXPECT_EQ(get_u16(PERSISTENT_USES), 1u);
  call(RELEASE_A, S);
  EXPECT_EQ(get_u32(S + 60), 0xffffffffu);
  EXPECT_EQ(get_u16(PERSISTENT_USES), 0u);
  EXPECT_EQ(get_u32(0x3d2a00 + 104), 0u);
}

// Plane A's colour mixed toward plane B's by plane C's alpha, which the composite keeps.
TEST_F(TexturePlanar, GsAssemblesTheComposite) {
  use_real_gs();
  render_core_test::clear_vram();
  start();
  planar(12);
  for (u32 i = 0; i < 64 * 32; ++i) {
    const u32 x = i % 64;
    put_u32(DATA_A + 4 * i, 0x7f0000ff);  // red, alpha never written
    put_u32(DATA_B + 4 * i, 0x11ff0000);  // blue
    put_u32(DATA_C + 4 * i, (x < 16 ? 0x80u : x < 32 ? 0x40u : 0u) << 24 | 0x123456);
  }
  call(ACQUIRE, S, 0u, 0u, 0u, 0u);
  finish_frame();
  for (u32 y : {0u, 31u}) {
    EXPECT_EQ(vram_read(PSMCT32, 0, 1, 3, y), 0x80ff0000u) << y;   // all B
    EXPECT_EQ(vram_read(PSMCT32, 0, 1, 20, y), 0x407f007fu) << y;  // half way, rounded down
    EXPECT_EQ(vram_read(PSMCT32, 0, 1, 63, y), 0x000000ffu) << y;  // all A
  }
}

}  // namespace texture_planar_test
