// Immediate DIRECT packets on the real VIF1 context: the packet words while open, the bytes a
// closed packet leaves in the ring (with and without data), and a packet that draws through
// DMAC, VIF1 and GIF into the GS.
#include "guest/render/render.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace direct_packet_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 RING = VIF1_RING | 0x20000000;

class DirectPacket : public RenderTest {};

TEST_F(DirectPacket, ClosedPacketsCarryDirectNPlusOneAndAPackedTag) {
  init();
  begin(VIF1);
  const u32 data = guest::direct_pkt_open(ctx);
  EXPECT_EQ(data, RING + 48);  // the cnt tag, the VIF qword and the GIF tag before it
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 0u);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_VIF), RING + 16);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_TAG), RING + 32);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_DATA), data);
  for (u32 i = 0; i < 6; ++i) guest::direct_pkt_ad(0x40 + i, 0x1111000000000000ull | i);
  EXPECT_EQ(get_u32(guest::DIRECT_PKT_COUNT), 6u);
  guest::direct_pkt_close(ctx);

  std::vector<Qword> expected = {{0x10000008, 0, 0, 0},
                                 {0, 0, 0, 0x50000007},
                                 {0x8006, 0x10000000, 0xe, 0}};
  for (u32 i = 0; i < 6; ++i) expected.push_back({i, 0x11110000, 0x40 + i, 0});
  EXPECT_EQ(qwords(RING, RING + 16 * 9), expected);

  // An empty packet still sends its VIF qword and a tag with NLOOP 0.
  guest::direct_pkt_open(ctx);
  guest::direct_pkt_close(ctx);
  EXPECT_EQ(qwords(RING + 16 * 9, RING + 16 * 12),
            (std::vector<Qword>{{0x10000002, 0, 0, 0},
                                {0, 0, 0, 0x50000001},
                                {0x8000, 0x10000000, 0xe, 0}}));
  EXPECT_EQ(field(VIF1, WIN_PTR), RING + 16 * 12);

  end(VIF1);
  wait(VIF1);
  std::vector<Qword> sent(expected.begin() + 2, expected.end());
  sent.push_back({0x8000, 0x10000000, 0xe, 0});
  EXPECT_EQ(gif_rec.path2, sent);
}

TEST_F(DirectPacket, PacketDrawsASpriteInTheGs) {
  use_real_gs();
  render_core_test::clear_vram();
  init();
  begin(VIF1);
  constexpr u64 FRAME = 1ull << 16;  // FBP 0, 64 pixels wide, PSMCT32
  constexpr u32 GREEN = 0xff00ff00;
  guest::direct_pkt_open(ctx);
  guest::direct_pkt_ad(0x4c, FRAME);
  guest::direct_pkt_ad(0x40, 63ull << 16 | 63ull << 48);
  guest::direct_pkt_ad(0x18, 0);
  guest::direct_pkt_ad(0x47, 0);
  guest::direct_pkt_ad(0x00, 6);  // sprite
  guest::direct_pkt_ad(0x01, GREEN);
  guest::direct_pkt_ad(0x05, (4 * 16) | u64(2 * 16) << 16);
  guest::direct_pkt_ad(0x05, (12 * 16) | u64(6 * 16) << 16);
  guest::direct_pkt_close(ctx);
  end(VIF1);
  wait(VIF1);
  gs_batch_flush();

  EXPECT_EQ(gs.ctx[0].frame, FRAME);
  EXPECT_EQ(gs.prim, 6u);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
      EXPECT_EQ(vram_read(PSMCT32, 0, 1, x, y), inside ? GREEN : 0u) << x << "," << y;
    }
}

}  // namespace direct_packet_test
