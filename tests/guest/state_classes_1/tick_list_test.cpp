// The tick list: order, adding twice, removal, clearing, and ticks that change the list while
// it is run.
#include <functional>
#include <map>

#include "tests/guest/state_classes_1/class_fixture.h"

namespace sc1_test {
namespace tick_list_test {

constexpr u32 CLEAR = 0x29a8f0, RUN = 0x29a900, ADD = 0x29a960, REMOVE = 0x29a9a0;
constexpr u32 TABLE = 0x5db000, TICK = 0x01f30000, NODES = 0x5da000;

class TickList : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    put_u32(TABLE + TICK_OP_TICK, TICK);
    stub_with(TICK, [this](GuestContext& c) {
      const u32 node = reg_u32(c, R_A0);
      ticked.push_back(node);
      steps.push_back(c.fpr[12].f);
      c.fpr[12].f = 99.0f;  // the next tick still gets the run's step
      if (on_tick.count(node)) on_tick[node]();
    });
    call<void>(CLEAR);
  }
  // Node i, freshly built: its table and no link.
  u32 node(u32 i) {
    const u32 n = NODES + 16 * i;
    put_u32(n, TABLE);
    return n;
  }
  void add(u32 n) { call<void>(ADD, n); }
  void remove(u32 n) { call<void>(REMOVE, n); }
  std::vector<u32> run() {
    ticked.clear();
    steps.clear();
    call<void>(RUN, 0.25f);
    for (f32 s : steps) EXPECT_EQ(s, 0.25f);
    return ticked;
  }
  std::vector<u32> ticked;
  std::vector<f32> steps;
  std::map<u32, std::function<void()>> on_tick;
};

// A node of a class whose table holds no tick (a slot of 0, or no table) is passed over; the
// nodes after it still tick.
TEST_F(TickList, ANodeWithoutATickIsPassedOver) {
  constexpr u32 EMPTY_TABLE = 0x5db400;
  const u32 a = node(0), b = node(1), c = node(2);
  put_u32(b, EMPTY_TABLE);
  put_u32(c, 0);
  for (u32 n : {a, b, c}) add(n);
  EXPECT_EQ(run(), (std::vector<u32>{a}));
}

TEST_F(TickList, NewestFirstOnceEachAndRemovalUnlinks) {
  const u32 a = node(0), b = node(1), c = node(2);
  EXPECT_EQ(run(), (std::vector<u32>{}));
  add(a);
  add(b);
  add(c);
  add(b);  // already there: unchanged, at its first place
  EXPECT_EQ(run(), (std::vector<u32>{c, b, a}));
  remove(b);
  EXPECT_EQ(run(), (std::vector<u32>{c, a}));
  EXPECT_EQ(get_u32(b + TICK_NEXT), a);  // the removed node keeps its link
  remove(b);                              // not listed: nothing changes
  remove(c);                              // the head
  EXPECT_EQ(run(), (std::vector<u32>{a}));
  EXPECT_EQ(get_u32(TICKLIST_HEAD), a);
  remove(a);
  EXPECT_EQ(get_u32(TICKLIST_HEAD), 0u);
  remove(a);  // an empty list
  EXPECT_EQ(get_u32(TICKLIST_HEAD), 0u);
}

TEST_F(TickList, ClearingLeavesTheNodesLinks) {
  const u32 a = node(0), b = node(1);
  add(a);
  add(b);
  call<void>(CLEAR);
  EXPECT_EQ(run(), (std::vector<u32>{}));
  EXPECT_EQ(get_u32(b + TICK_NEXT), a);
  add(a);  // absent after clearing: added again, its stale link overwritten
  EXPECT_EQ(get_u32(a + TICK_NEXT), 0u);
  EXPECT_EQ(run(), (std::vector<u32>{a}));
}

TEST_F(TickList, TicksMayChangeTheListWhileItRuns) {
  const u32 a = node(0), b = node(1), c = node(2), d = node(3), e = node(4);
  add(a);
  add(b);
  add(c);
  add(d);  // d c b a
  on_tick[d] = [&] { remove(d); };    // removing itself: the walk goes on to c
  on_tick[c] = [&] { remove(b); };    // removing the next: b is not ticked
  on_tick[a] = [&] { add(e); };       // added at the head: not ticked in this run
  EXPECT_EQ(run(), (std::vector<u32>{d, c, a}));
  on_tick.clear();
  EXPECT_EQ(run(), (std::vector<u32>{e, c, a}));
}

}  // namespace tick_list_test
}  // namespace sc1_test
