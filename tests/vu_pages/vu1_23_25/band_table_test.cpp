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
    {23, P23_VERTEX_A}, {23, P23_PAIRS},    {23, P23_CLIPPER}, {23, P23_POINTS},
    {23, P23_VERTEX_B}, {24, P24_VERTEX_A}, {24, P24_CLIPPER}, {24, P24_PAIRS},
    {24, P24_POINTS},   {24, P24_VERTEX_B}, {25, P25_VERTEX_A}, {25, P25_PAIRS},
    {25, P25_POINTS},   {25, P25_CLIPPER},  {25, P25_VERTEX_B},
};

using BandTable = Band2325;

TEST_F(BandTable, EveryContentIsFoundByItsHash) {
  for (const Entry& e : BAND) expect_in_game_table(e.page, e.hash);
}

TEST_F(BandTable, BothVertexSetsShareProgram1447sKicksAndTheEndPair) {
  const u8* a = vu_page_image_find(1, 23, P23_VERTEX_A)->image;
  const u8* b = vu_page_image_find(1, 23, P23_VERTEX_B)->image;
  EXPECT_EQ(std::memcmp(a + 8 * 6, b + 8 * 6, 8 * 17), 0);  // slots 6 to 22
  EXPECT_NE(std::memcmp(a, b, 8 * 6), 0);
}

// With tracked flags off, the pairs that queue a MAC value on a path through the page: the
// always form of the flag-reading rule (readers: FMAND, branches and the exits of the page),
// OPMULA and OPMSUB, and slot 0 of three pages (the point-pair page 23, the set-A and the
// single-point page 25), which the generator keeps because slot 0 may be the delay slot of a
// branch in the page before.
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
      {"single points, loop end and exit", 24, P24_POINTS, 1536, [this] { vi(5) = 1; },
       {1540, 1541, 1545, 1552, 1556, 1557, 1562}},
      {"program 1576", 24, P24_POINTS, 1576, none, {1596, 1597, 1598, 1599}},
      {"program 1547", 24, P24_VERTEX_B, 1547, none, {1591}},
      {"set A, page 25", 25, P25_VERTEX_A, 1600, [this] { vi(4) = 1; }, {1600, 1629, 1640}},
      {"set B, page 25", 25, P25_VERTEX_B, 1600, [this] { vi(4) = 1; }, {1630, 1641}},
      {"point pairs, page 25", 25, P25_PAIRS, 1600, [this] { vi(7) = 1; },
       {1636, 1637, 1638, 1639, 1642, 1643, 1644, 1645, 1649, 1652, 1653, 1654}},
      {"single points, page 25", 25, P25_POINTS, 1600, none,
       {1600, 1606, 1607, 1608, 1609, 1611, 1618, 1619, 1620, 1623, 1624, 1625, 1630, 1632, 1633,
        1647, 1648, 1649, 1650, 1655, 1657, 1658, 1661, 1663}},
      {"clipper intersection", 25, P25_CLIPPER, 1634, none, {1646, 1647, 1648, 1649}},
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

// A branch taken with the step limit reached in its delay slot: the delay slot does not run and
// the branch stays pending; the resumed call runs the delay slot, then goes to the target.
TEST_F(PageContract, TheStepLimitStopsInADelaySlotAndResumes) {
  struct Case {
    const char* what;
    u8 page;
    u64 hash;
    int reg;  // a counter the branch tests
    u32 value, start, steps, stop, target, kicks;  // kicks: by the delay slot (XGKICK vi03)
  } cases[] = {
      {"program 1495 to its end pair", 24, P24_VERTEX_A, 3, 263, 1542, 1, 1543, 1493, 1},
      {"set B's program 1495 to its end pair", 24, P24_VERTEX_B, 3, 263, 1543, 1, 1544, 1493, 1},
      {"point-pair loop", 24, P24_PAIRS, 7, 5, 1564, 3, 1567, 1508, 0},
      {"single-point loop", 24, P24_POINTS, 5, 3, 1542, 3, 1545, 1496, 0},
  };
  gif_tag(263, 0, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    kicks.clear();
    st = {};
    vi(k.reg) = k.value;
    call_fn(k.page, k.hash, k.start, k.steps);
    EXPECT_TRUE(kicks.empty());
    EXPECT_EQ(st.pc, k.stop);
    EXPECT_EQ(st.branch_pending, 1);
    EXPECT_EQ(st.branch_target, k.target);
    call_fn(k.page, k.hash, st.pc, 100);
    EXPECT_EQ(st.pc, k.target);
    EXPECT_EQ(st.branch_pending, 0);
    EXPECT_EQ(kicks.size(), k.kicks);
  }
}

TEST_F(PageContract, BranchInSlot63AndTheLimitOnEntry) {
  // Set B's page 25 with no triangle to clip: the branch in slot 63 is taken, the function returns
  // at the page end with it pending; the next page's slot 0 is its delay slot.
  vi(10) = 0;
  call_fn(25, P25_VERTEX_B, 1663, 100);
  EXPECT_EQ(st.pc, 1664u);
  EXPECT_EQ(st.branch_pending, 1);
  EXPECT_EQ(st.branch_target, 1545u);
  EXPECT_EQ(st.done, 0);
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
