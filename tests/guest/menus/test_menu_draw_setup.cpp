// The draw set-up of the menus on the real render state and packet contexts: the state it
// leaves current, what reaches the GS, and the 2D clip over the whole display.
#include "guest/menus/menus.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace menus_test {
namespace draw_setup_test {

using namespace draw2d_test;

constexpr u32 DRAW_SETUP = 0x2a9940;
constexpr u32 ALPHA = 0x42, ZBUF = 0x4e, PRMODE = 0x1b;
constexpr u64 ZBUF_ZMSK = u64(1) << 32, PRMODE_TME = 1 << 4, PRMODE_ABE = 1 << 6,
              ALPHA_PRESET1 = 0x44;

using DrawSetup = Draw2dTest;

TEST_F(DrawSetup, EmitsTheMenuStateAndClipsToTheDisplay) {
  for (u32 a = guest::DRAW2D_CLIP_X0; a < guest::DRAW2D_CLIP_X0 + 16; a += 4) put_u32(a, 77);
  put_u32(guest::DISP_WIDTH, 512);
  put_u32(guest::DISP_HEIGHT, 448);
  begin(VIF1);
  call<void>(DRAW_SETUP);
  run_vif1();
  const u32 r = guest::rstate_current();
  EXPECT_EQ(get_u32(r + guest::RS_VIEWPORT_WIDTH), 512u);
  EXPECT_EQ(get_u32(r + guest::RS_VIEWPORT_HEIGHT), 448u);
  const std::vector<GsWrite> w = writes();
  ASSERT_EQ(w.size(), 15u);
  auto value = [&](u32 reg) {
    for (const GsWrite& g : w)
      if (g.reg == reg) return g.value;
    ADD_FAILURE() << "no write of " << reg;
    return u64(0);
  };
  EXPECT_EQ(value(ALPHA), ALPHA_PRESET1);
  EXPECT_EQ(value(ZBUF) & ZBUF_ZMSK, ZBUF_ZMSK) << "depth writes masked";
  EXPECT_EQ(value(PRMODE) & (PRMODE_TME | PRMODE_ABE), PRMODE_ABE) << "blended, untextured";
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X0), 0u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X0 + 4), 0u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X0 + 8), 511u);
  EXPECT_EQ(get_u32(guest::DRAW2D_CLIP_X0 + 12), 447u);
}

}  // namespace draw_setup_test
}  // namespace menus_test
