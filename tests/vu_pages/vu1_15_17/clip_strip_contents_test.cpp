// The nine page contents of pages 15 to 17 of the clip-strip, copier, edge-quad and twin-strip
// programs as the run loop finds them (by unit, page and content hash), the pairs that several
// contents share, and the page-function contract on them: an entry outside the page, the step
// limit, and the MAC flags of the slots that keep them while tracking is off.
#include <algorithm>

#include "tests/vu_pages/vu1_15_17/clip_strip_programs.h"

namespace clip_strips {
namespace contents_15_17 {

using ClipStripContents = PageContents;

TEST_F(ClipStripContents, EveryContentIsFoundByItsHash) {
  expect_found_by_hash({{15, P15_CLIP_STRIP_LOOP},
                        {15, P15_EDGE_QUAD_2},
                        {16, P16_CLIP_STRIP_END},
                        {16, P16_COPIER_PREPASS},
                        {16, P16_COPIER_KICK_TAIL},
                        {16, P16_TWIN_STRIP_2},
                        {17, P17_COPIER_END},
                        {17, P17_TWIN_MATRIX},
                        {17, P17_EDGE_QUAD_2_3}});
}

TEST_F(ClipStripContents, SharedPairsHoldTheSameWords) {
  expect_shared({
      {16, P16_COPIER_PREPASS, 20, 16, P16_COPIER_KICK_TAIL, 20, 44, "pre-pass end and copier"},
      {16, P16_CLIP_STRIP_END, 0, 16, P16_COPIER_KICK_TAIL, 1, 19, "kick tail, one pair later"},
      {15, P15_EDGE_QUAD_2, 0, 17, P17_EDGE_QUAD_2_3, 19, 8, "an edge-quad instance's tail"},
      {15, P15_EDGE_QUAD_2, 8, 17, P17_EDGE_QUAD_2_3, 27, 37, "end stub and instance start"},
  });
}

// Page functions called directly, as the run loop calls them.
class ClipStripContract : public Vu1Band {
 protected:
  VuStep st{};
  void call(u8 page, u64 hash, u32 pc, u32 steps) {
    VuRunState& s = call_state(true);
    st = {};
    st.pc = pc;
    st.steps = steps;
    vu_page_image_find(1, page, hash)->fn(&s, &st);
  }
};

TEST_F(ClipStripContract, EntryOutsideThePageRunsNothing) {
  vi(6) = 5;
  call(16, P16_COPIER_PREPASS, 2048 + 600, 0);
  EXPECT_EQ(st.pc, 600u);
  EXPECT_EQ(st.steps, 0u);
  EXPECT_EQ(state.cycle, 0u);
  EXPECT_EQ(vi(6), 5u);
}

TEST_F(ClipStripContract, StepLimit) {
  // With one step left the pair runs (XTOP at 1025) and the next returns unexecuted.
  set_top(321);
  call(16, P16_COPIER_PREPASS, 1025, VU_STEP_LIMIT - 1);
  EXPECT_EQ(vi(6), 321u);
  EXPECT_EQ(st.pc, 1026u);
  EXPECT_EQ(st.steps, VU_STEP_LIMIT);
  EXPECT_EQ(st.done, 0);
  const u32 before = vi(7);
  put(321, 0, 0x1234, 0, 0);
  call(16, P16_COPIER_PREPASS, 1026, VU_STEP_LIMIT);
  EXPECT_EQ(vi(7), before);
  EXPECT_EQ(st.pc, 1026u);
}

TEST_F(ClipStripContract, MacAlwaysSlotsQueueWhileTrackingIsOff) {
  // The flag-tested parts of the pages keep their MAC flags with tracking off (the w tests and
  // the ops around them in the edge-quad set-ups, the pre-pass loop of the copier); the others
  // queue theirs only with tracking on.
  struct Case {
    u8 page;
    u64 hash;
    u32 from;
    std::vector<u32> always;
  } cases[] = {
      {15, P15_EDGE_QUAD_2, 970, {1012, 1013, 1014, 1015, 1018, 1019, 1020, 1021, 1022}},
      {16, P16_COPIER_PREPASS, 1039, {1048, 1049, 1050, 1052}},
      {17, P17_EDGE_QUAD_2_3, 1117, {1148, 1149, 1150, 1151}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::vector<u32> off = mac_pushes(*vu_page_image_find(1, c.page, c.hash), c.from, false);
    for (u32 pc : c.always) EXPECT_NE(std::find(off.begin(), off.end(), pc), off.end()) << pc;
    const std::vector<u32> on = mac_pushes(*vu_page_image_find(1, c.page, c.hash), c.from, true);
    EXPECT_GT(on.size(), off.size());
  }
}

}  // namespace contents_15_17
}  // namespace clip_strips
