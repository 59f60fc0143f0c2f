// The fourteen page contents of pages 18 to 22 as the run loop finds them (by unit, page and
// content hash), the pairs that contents share with each other and with pages 15 and 17, and a
// branch in a page's last slot, whose delay slot runs in the next page.
#include "tests/vu_pages/vu1_18_22/strip_program_pages.h"

namespace strip_pages {
namespace contents_18_22 {

using StripContents = PageContents;

TEST_F(StripContents, EveryContentIsFoundByItsHash) {
  expect_found_by_hash({{18, P18_STRIP_SETUP},
                        {18, P18_TWIN_STRIP},
                        {18, P18_EDGE_QUAD},
                        {19, P19_DRAW_PASS},
                        {19, P19_DRAW_PASS_NO_FACING},
                        {19, P19_EDGE_QUAD_END},
                        {20, P20_CLIP_SCAN},
                        {21, P21_PROJECT_PASS},
                        {22, P22_TEX_BATCH},
                        {22, P22_FIXED_ALPHA},
                        {22, P22_PAIR_BATCH},
                        {22, P22_STRIP_CLIP_SCAN},
                        {22, P22_TEX_BATCH_OVER_SCAN},
                        {22, P22_PLANE_PROJECT}});
}

TEST_F(StripContents, SharedPairsHoldTheSameWords) {
  expect_shared({
      {19, P19_DRAW_PASS, 2, 19, P19_DRAW_PASS_NO_FACING, 2, 62, "the two forms of page 19"},
      {19, P19_DRAW_PASS, 46, 19, P19_EDGE_QUAD_END, 46, 18, "draw pass beneath the edge quads"},
      {19, P19_EDGE_QUAD_END, 19, 17, P17_EDGE_QUAD_2_3, 0, 27, "an edge-quad instance's end"},
      {15, P15_EDGE_QUAD_2, 45, 18, P18_EDGE_QUAD, 0, 19, "an edge-quad instance's prologue"},
      {22, P22_TEX_BATCH, 16, 22, P22_TEX_BATCH_OVER_SCAN, 16, 48, "stubs and tex batch"},
      {22, P22_STRIP_CLIP_SCAN, 0, 22, P22_FIXED_ALPHA, 0, 16, "clip scan remains"},
      {22, P22_STRIP_CLIP_SCAN, 0, 22, P22_PAIR_BATCH, 0, 16, "clip scan remains"},
      {22, P22_STRIP_CLIP_SCAN, 0, 22, P22_TEX_BATCH_OVER_SCAN, 0, 16, "clip scan remains"},
      {22, P22_STRIP_CLIP_SCAN, 0, 22, P22_PLANE_PROJECT, 0, 16, "clip scan remains"},
  });
}

TEST_F(StripContents, BranchInTheLastSlotLeavesItsDelaySlotPending) {
  // The twin strip's last pair branches to 1085; the page function returns before the delay
  // slot, which the next page runs.
  VuRunState& s = call_state(true);
  VuStep st{};
  st.pc = 1215;
  vu_page_image_find(1, 18, P18_TWIN_STRIP)->fn(&s, &st);
  EXPECT_EQ(st.pc, 1216u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(st.branch_target, 1085u);
  EXPECT_EQ(st.steps, 1u);
}

}  // namespace contents_18_22
}  // namespace strip_pages
