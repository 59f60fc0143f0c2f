/*
 * Runs the guest's object-list routines and checks their results in guest memory. Nodes come from
 * one shared pool, and a list header at LIST links them by guest address. The fixture prepares the
 * pool first and then the header, because adding to a list draws a node from the pool. Adding,
 * deleting and re-sorting are then judged by walking the links.
 */
#include "tests/guest/state_handlers/target_fixture.h"

namespace state_handlers_test {
namespace object_lists_test {

constexpr u32 LIST = 0x6d0000, POOL_INIT = 0x1392f0, ALLOC = 0x139370, FREE = 0x1393c0;
constexpr u32 INIT = 0x139490, FREE_ALL = 0x1394b0, ADD = 0x139500, DELETE = 0x139580;
constexpr u32 RESORT = 0x1396c0;

class ObjectLists : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    // Both counters are seeded by hand before the pool is built; 320 matches the free list's
    // length, so two allocations leave 318.
    put_u32(OBJL_IN_USE, 0);
    put_u32(OBJL_FREE_COUNT, 320);
    call<void>(POOL_INIT);
    owner = plain(0, 0, 0, 0);
    call<void>(INIT, LIST, owner);
  }
  // Follows the links from the head at header +4 through each node's +4 until 0, collecting the
  // object at node +12, so the result shows list order.
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 n = get_u32(LIST + 4); n != 0; n = get_u32(n + 4)) out.push_back(get_u32(n + 12));
    return out;
  }
  u32 owner = 0;
};

TEST_F(ObjectLists, PoolHandsOutNodesLastInFirstOut) {
  EXPECT_EQ(get_u32(OBJL_FREE_LIST), 320u);
  EXPECT_EQ(get_u32(OBJL_FREE_LIST + 4), OBJL_POOL_NODES);  // address order
  const u32 a = call<u32>(ALLOC), b = call<u32>(ALLOC);
  EXPECT_EQ(a, OBJL_POOL_NODES);
  EXPECT_EQ(b, OBJL_POOL_NODES + 16);
  EXPECT_EQ(get_u32(OBJL_IN_USE), 2u);
  EXPECT_EQ(get_u32(OBJL_FREE_COUNT), 318u);
  call<void>(FREE, a);
  call<void>(FREE, 0u);  // nothing
  EXPECT_EQ(call<u32>(ALLOC), a);
  EXPECT_EQ(get_u32(OBJL_IN_USE), 2u);
}

TEST_F(ObjectLists, AddsOnceRemovesByValueAndRunsOutOfNodes) {
  const u32 x = plain(1, 1, 0), y = plain(2, 2, 0);
  EXPECT_EQ(call<u32>(ADD, LIST, x), 1u);
  EXPECT_EQ(call<u32>(ADD, LIST, x), 1u);
  EXPECT_EQ(call<u32>(ADD, LIST, y), 1u);
  EXPECT_EQ(listed(), (std::vector<u32>{x, y}));
  EXPECT_EQ(call<u32>(DELETE, LIST, owner), 0u);
  EXPECT_EQ(call<u32>(DELETE, LIST, x), 1u);
  EXPECT_EQ(listed(), (std::vector<u32>{y}));
  // Drains the pool, including the node that deleting x gave back, so the next add of a new object
  // must fail.
  while (call<u32>(ALLOC) != 0) {
  }
  EXPECT_EQ(call<u32>(ADD, LIST, x), 0u);
  EXPECT_EQ(listed(), (std::vector<u32>{y}));
  EXPECT_EQ(call<u32>(ADD, LIST, y), 1u);  // listed already: no node needed
  call<void>(FREE_ALL, LIST);
  EXPECT_EQ(get_u32(LIST), 0u);
  // The pool was empty, so the single free node is the one that held y.
  EXPECT_EQ(get_u32(OBJL_FREE_LIST), 1u);
}

// Distances from the owner at the origin are 5, 3, 1 and 3 in list order.
TEST_F(ObjectLists, ResortsByDistanceOncePerSecondKeepingTies) {
  const u32 far = plain(1, 5, 0), near = plain(2, 0, 1), tie_a = plain(3, 3, 0),
            tie_b = plain(4, 0, -3);
  call<u32>(ADD, LIST, far);
  call<void>(RESORT, LIST, 5.0f);  // one node: the timer does not advance
  EXPECT_EQ(get_f32(LIST + 16), 0.0f);
  for (u32 o : {tie_a, near, tie_b}) call<u32>(ADD, LIST, o);
  call<void>(RESORT, LIST, 0.6f);
  EXPECT_EQ(listed(), (std::vector<u32>{far, tie_a, near, tie_b}));
  call<void>(RESORT, LIST, 0.4f);  // reaches 1.0
  EXPECT_EQ(listed(), (std::vector<u32>{near, tie_a, tie_b, far}));
  EXPECT_EQ(get_f32(LIST + 16), 0.0f);
  EXPECT_EQ(get_u32(LIST), 4u);
  // The tail link at header +8 must follow the new order too.
  EXPECT_EQ(get_u32(get_u32(LIST + 8) + 12), far);
}

TEST_F(ObjectLists, InitAndClearSetTheHeader) {
  put_words(LIST + 0x40, {7, 7, 7, 7, 7, 7});
  call<void>(INIT, LIST + 0x40, 0x1234u);
  EXPECT_EQ(get_u32(LIST + 0x40 + 12), 0x1234u);
  EXPECT_EQ(get_u32(LIST + 0x40 + 20), 1u);
  for (u32 k : {0u, 4u, 8u, 16u}) EXPECT_EQ(get_u32(LIST + 0x40 + k), 0u);
  // Four entry points share one contract: zero the first three words, keep the fourth and return
  // the header's address.
  for (u32 entry : {0x139470u, 0x189210u, 0x249d50u, 0x2c4030u}) {
    put_words(LIST + 0x80, {5, 6, 7, 8});
    EXPECT_EQ(call<u32>(entry, LIST + 0x80), LIST + 0x80);
    EXPECT_EQ(get_u32(LIST + 0x80) | get_u32(LIST + 0x84) | get_u32(LIST + 0x88), 0u);
    EXPECT_EQ(get_u32(LIST + 0x8c), 8u);
  }
}

}  // namespace object_lists_test
}  // namespace state_handlers_test
