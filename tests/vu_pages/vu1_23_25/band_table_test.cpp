// The band's page-table rows, the pieces two contents share, the pairs that queue MAC flags
// while the run loop keeps tracked flags off, and the page-function contract at the step limit.
#include <cstring>
#include <functional>

#include "tests/vu_pages/vu1_23_25/band_fixture.h"

namespace band2325 {
namespace {

struct Entry {
  u8 page;
  u64 hash;
};
constexpr Entry BAND[] = {
    {23, P23_VERTEX_A}, {23, P23_PAIRS},   {23, P23_CLIPPER},  {23, P23_POINTS},
    {23, P23_VERTEX_B}, {24, P24_VERTEX_A}, {24, P24_CLIPPER}, {24, P24_PAIRS},
};

using BandTable = Band2325;

TEST_F(BandTable, EveryContentIsFoundByItsHash) {
  for (const Entry& e : BAND) expect_game_page(e.page, e.hash);
}

TEST_F(BandTable, BothVertexSetsShareProgram1447sKicksAndTheEndPair) {
  const u8* a = vu_page_image_find(1, 23, P23_VERTEX_A)->image;
  const u8* b = vu_page_image_find(1, 23, P23_VERTEX_B)->image;
  EXPECT_EQ(std::memcmp(a + 8 * 6, b + 8 * 6, 8 * 17), 0);  // slots 6 to 22
  EXPECT_NE(std::memcmp(a, b, 8 * 6), 0);
}

// With tracked flags off, the pairs that queue a MAC value on a path through the page: the
// always form of the flag-reading rule (readers: FMAND, branches and the exits of the page),
// OPMULA and OPMSUB, and slot 0 of the point-pair page, which the generator keeps because it may
// be the delay slot of a branch in page 22.
TEST_F(BandTable, OnlyAlwaysFormsQueueWithTrackedFlagsOff) {
  struct Case {
    const char* what;
    u8 page;
    u64 hash;
    u32 start;
    std::function<void()> prepare;
    std::vector<u32> pushes;
  };
  auto none = [] {};
  auto one_vertex = [this] { put(0, 1, 0, 0, 0); };
  const std::vector<Case> cases = {
      {"set A, program 1447 tail", 23, P23_VERTEX_A, 1472, none, {1474, 1475, 1476, 1477}},
      {"set A, program 1495", 23, P23_VERTEX_A, 1495, one_vertex, {1523, 1526}},
      {"set B, program 1447 tail", 23, P23_VERTEX_B, 1472, none, {1474, 1475, 1476, 1477}},
      {"set B, program 1495", 23, P23_VERTEX_B, 1495, one_vertex, {1524, 1527}},
      {"point pairs, fill", 23, P23_PAIRS, 1472, [this] { vi(7) = 1; },
       {1472, 1489, 1490, 1491, 1492, 1495, 1496, 1497, 1498, 1502, 1505, 1506, 1507}},
      {"point pairs, loop half", 23, P23_PAIRS, 1508, none, {1508, 1509, 1532, 1534, 1535}},
      {"single points", 23, P23_POINTS, 1472, none,
       {1472, 1474, 1477, 1478, 1479, 1485, 1486, 1487, 1488, 1489, 1490, 1495, 1498, 1514, 1515,
        1516, 1517, 1522, 1524, 1525, 1528, 1532, 1533}},
      {"program 1546", 24, P24_VERTEX_A, 1546, none, {1590}},
      {"point pairs, second half and exit", 24, P24_PAIRS, 1536, [this] { vi(7) = 1; },
       {1548, 1549, 1550, 1551, 1555, 1556, 1558, 1562, 1565, 1566, 1567, 1568, 1574}},
      {"clipper", 23, P23_CLIPPER, 1472, [this] { vi(11) = 3; }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    k.prepare();
    EXPECT_EQ(mac_pushes(*vu_page_image_find(1, k.page, k.hash), k.start, false), k.pushes);
  }
}

// A page function called as the run loop calls it, with the step record of the run.
class PageContract : public Band2325 {
 protected:
  VuStep st{};
  void call_fn(u8 page, u64 hash, u32 pc, u32 steps_left) {
    VuRunState& s = call_state(false);
    st.pc = pc;
    st.steps = VU_STEP_LIMIT - steps_left;
    st.done = 0;
    vu_page_image_find(1, page, hash)->fn(&s, &st);
  }
};

TEST_F(PageContract, TheStepLimitStopsInADelaySlotAndResumes) {
  // Program 1495's branch to its end pair (page 24, slot 6) with one step left: the delay slot
  // does not run, the branch stays pending; resumed, the kick runs and control goes to 1493.
  load(24, P24_VERTEX_A);
  gif_tag(263, 0, 1);
  vi(3) = 263;
  call_fn(24, P24_VERTEX_A, 1542, 1);
  EXPECT_EQ(st.pc, 1543u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(st.branch_target, 1493u);
  EXPECT_TRUE(kicks.empty());
  call_fn(24, P24_VERTEX_A, st.pc, 100);
  EXPECT_EQ(st.pc, 1493u);
  EXPECT_EQ(st.branch_pending, 0);
  EXPECT_EQ(kicks.size(), 1u);

  // The point-pair loop branch (page 24, slot 30) taken with one step left.
  st = {};
  vi(7) = 5;
  call_fn(24, P24_PAIRS, 1564, 3);
  EXPECT_EQ(st.pc, 1567u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(vi(7), 4u);
  call_fn(24, P24_PAIRS, st.pc, 100);
  EXPECT_EQ(st.pc, 1508u);

  // At the limit on entry nothing runs; a pc beyond the code size is taken modulo it.
  st = {};
  call_fn(23, P23_PAIRS, 1507, 0);
  EXPECT_EQ(st.pc, 1507u);
  EXPECT_EQ(st.steps, VU_STEP_LIMIT);
  call_fn(24, P24_VERTEX_A, 2048 + 1544, 10);
  EXPECT_EQ(st.done, 1);
  EXPECT_EQ(st.pc, 1546u);
}

}  // namespace
}  // namespace band2325
