// The texture transfer path byte and the PATH3 mask switch: each switch is a VIF1 chain of its
// own, sent and finished before the call returns; on the real GIF, PATH3 data waits while masked
// and reaches the GS once the switch opens PATH3.
#include <algorithm>
#include <string>

#include "tests/guest/render/render_test_support.h"

namespace path3_mask_test {

using namespace render_test;
using test::gif_rec;

constexpr u32 RING = VIF1_RING | 0x20000000;

class Path3Mask : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    put_qword(OPEN_BLOCK_LAST, {0, 0, 0, vif_mskpath3(false)});
    put_qword(MASK_BLOCK, {0, 0, 0, vif_mskpath3(true)});
  }
  // The render core's start-up leaves PATH3 open.
  void start() {
    init();
    put_u32(PATH3_MODE, 1);
  }
  std::vector<std::string> masks() {
    std::vector<std::string> out;
    for (const std::string& e : gif_rec.events)
      if (e.rfind("msk", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(Path3Mask, AnyNonZeroByteChoosesTheGifRoad) {
  for (u8 v : {0, 1, 0x80, 0xff}) {
    put_u8(TEX_PATH, v);
    EXPECT_EQ(call(TEX_USES_GIF), u32(v));
  }
}

TEST_F(Path3Mask, EachSwitchIsOneWaitedChainAndRepeatsSendNothing) {
  start();
  call(SET_VIF_MODE, 0u);
  EXPECT_EQ(get_u32(PATH3_MODE), 0u);
  EXPECT_EQ(qwords(RING, RING + 32),
            (std::vector<Qword>{{0x30000001, MASK_BLOCK, 0, 0}, {0x70000000, 0, 0, 0x11000000}}));
  EXPECT_EQ(masks(), (std::vector<std::string>{"msk1"}));
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(field(VIF1, DONE_COUNT), 1u);  // finished before the call returned
  EXPECT_EQ(field(VIF1, FRAME_OPEN), 0u);

  call(SET_VIF_MODE, 0u);
  EXPECT_EQ(field(VIF1, KICK_COUNT), 1u);
  EXPECT_EQ(masks().size(), 1u);

  const u64 vif1_qwords = dmac_stats.qwords[1];
  call(SET_VIF_MODE, 1u);
  EXPECT_EQ(get_u32(PATH3_MODE), 1u);
  EXPECT_EQ(get_qword(RING), (Qword{0x30000023, OPEN_BLOCK, 0, 0}));
  EXPECT_EQ(masks(), (std::vector<std::string>{"msk1", "msk0"}));
  EXPECT_EQ(dmac_stats.qwords[1] - vif1_qwords, 2u + 35u);  // two tags and the block
  EXPECT_EQ(field(VIF1, DONE_COUNT), 2u);

  call(SET_VIF_MODE, 5u);  // any other non-zero mode also differs from 1 and opens
  EXPECT_EQ(get_u32(PATH3_MODE), 5u);
  EXPECT_EQ(masks(), (std::vector<std::string>{"msk1", "msk0", "msk0"}));
}

TEST_F(Path3Mask, HalvesAppendTheirBlocks) {
  start();
  begin(VIF1);
  call(PATH3_MASK);
  call(PATH3_OPEN);
  EXPECT_EQ(qwords(RING, RING + 32), (std::vector<Qword>{{0x30000001, MASK_BLOCK, 0, 0},
                                                         {0x30000023, OPEN_BLOCK, 0, 0}}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 2u);
}

TEST_F(Path3Mask, MaskedPath3DataWaitsForTheSwitch) {
  use_real_gs();
  start();
  put_u8(TEX_PATH, 1);
  call(SET_VIF_MODE, 0u);
  begin(GIF);
  u32 p = op(GIF, 44, 2u);
  op(GIF, 48, put_qwords(p, {gif_tag(1, 0, 1, 0xe), ad(0x3d, 0x123456)}));  // FOGCOL
  end(GIF);
  wait(GIF);
  EXPECT_EQ(gs.fogcol, 0u);
  EXPECT_EQ(gif_path3_held(), 2u);

  // Synchronous sending keeps PATH3 open: the switch lets the held packet through.
  op(VIF1, 8, 2u);
  EXPECT_EQ(get_u32(PATH3_MODE), 1u);
  EXPECT_EQ(gs.fogcol, 0x123456u);
  EXPECT_EQ(gif_path3_held(), 0u);

  op(VIF1, 8, 1u);
  EXPECT_EQ(get_u32(PATH3_MODE), 0u);
  begin(GIF);
  p = op(GIF, 44, 2u);
  op(GIF, 48, put_qwords(p, {gif_tag(1, 0, 1, 0xe), ad(0x3d, 0x654321)}));
  end(GIF);
  EXPECT_EQ(gs.fogcol, 0x123456u);
  EXPECT_EQ(gif_path3_held(), 2u);
}

}  // namespace path3_mask_test
