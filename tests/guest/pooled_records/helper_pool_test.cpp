/*
 * Checks two fixed pools kept in guest memory, one of nodes and one of bindings, each with a free
 * list, a used list and a count. Allocation moves a record from the free list to the head of the
 * used list, and freeing moves it back to the head of the free list. The tests follow the links
 * directly after each call, so they depend on the order of the lists as well as on the returned
 * addresses. INIT has to run before any allocation, which SetUp does.
 */
#include "guest/pooled_records/pooled_records.h"
#include "tests/support/guest_fixture.h"

namespace pooled_records_test {
namespace helper_pool_test {

using namespace guest;

constexpr u32 INIT = 0x250ad0, RESET = 0x250b30, ALLOC = 0x250ce0, ALLOC_BINDING = 0x250d80;
constexpr u32 FREE = 0x250e30, FREE_BINDING = 0x250ed0, OWNER = 0x1f20000;
constexpr u32 P = OBJHELPER_POOL;

class HelperPool : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Only the first record is dirtied, because it is the one the first allocation returns. Its
    // parent must read 0 by then.
    put_u32(XNODE_ARRAY + XNODE_PARENT, 0xdead);  // left over from an earlier use
    EXPECT_EQ(call<u32>(INIT, P), P);
  }
  // The records on a list from `head` through the link at `next`.
  std::vector<u32> list(u32 head, u32 next) {
    std::vector<u32> out;
    // The size bound ends the walk if the links form a loop, so a damaged list fails a comparison
    // instead of hanging the test.
    for (u32 r = get_u32(head); r != 0 && out.size() <= HELPER_POOL_SIZE; r = get_u32(r + next))
      out.push_back(r);
    return out;
  }
};

TEST_F(HelperPool, AllocationHandsOutConstructedRecordsInAddressOrder) {
  const u32 a = call<u32>(ALLOC, P), b = call<u32>(ALLOC, P);
  // The addresses are fixed: nodes lie 0xb0 bytes apart, and the bindings below 0x20 apart.
  EXPECT_EQ(a, 0x522840u);
  EXPECT_EQ(b, 0x5228f0u);
  EXPECT_EQ(get_u32(a + XNODE_VTABLE), XNODE_VT);
  EXPECT_EQ(get_u32(a + XNODE_PARENT), 0u) << "constructed";
  EXPECT_EQ(get_u32(a + XNODE_PARENT_INDEX), 0xffffffffu);
  const test::Mat4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(get_mat4(a + XNODE_LOCAL), identity);
  EXPECT_EQ(get_mat4(a + XNODE_WORLD), identity);
  EXPECT_EQ(list(XNODE_POOL_USED, XNODE_POOL_NEXT), (std::vector<u32>{b, a})) << "newest first";
  // The used list is newest first, so a record's previous link leads to the one allocated after
  // it.
  EXPECT_EQ(get_u32(a + XNODE_POOL_PREV), b);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), 2u);
  const u32 x = call<u32>(ALLOC_BINDING, P, OWNER), y = call<u32>(ALLOC_BINDING, P, 0u);
  EXPECT_EQ(x, 0x533050u);
  EXPECT_EQ(y, 0x533070u);
  EXPECT_EQ(get_u32(x + XBIND_VTABLE), XBIND_VT);
  EXPECT_EQ(get_u32(x + XBIND_OWNER), OWNER);
  EXPECT_EQ(get_u32(x + XBIND_NODE), 0u);
  EXPECT_EQ(get_u32(XBIND_POOL_COUNT), 2u);
}

TEST_F(HelperPool, ExhaustionFreeingAndReset) {
  std::vector<u32> nodes;
  for (u32 i = 0; i < HELPER_POOL_SIZE; ++i) nodes.push_back(call<u32>(ALLOC, P));
  EXPECT_EQ(nodes.back(), XNODE_ARRAY + XNODE_BYTES * 383);
  EXPECT_EQ(call<u32>(ALLOC, P), 0u);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), HELPER_POOL_SIZE);
  // The head of the used list, then one in the middle.
  call<void>(FREE, P, nodes[383]);
  // Here the newest record was the head, so the next older one takes its place and must lose its
  // previous link.
  EXPECT_EQ(get_u32(XNODE_POOL_USED), nodes[382]);
  EXPECT_EQ(get_u32(nodes[382] + XNODE_POOL_PREV), 0u);
  call<void>(FREE, P, nodes[100]);
  // Unlinking from the middle joins the neighbours in both directions: 101, the newer, now leads
  // to 99, and 99 leads back to 101.
  EXPECT_EQ(get_u32(nodes[101] + XNODE_POOL_NEXT), nodes[99]);
  EXPECT_EQ(get_u32(nodes[99] + XNODE_POOL_PREV), nodes[101]);
  EXPECT_EQ(list(XNODE_POOL_USED, XNODE_POOL_NEXT).size(), 382u);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), 382u);
  EXPECT_EQ(call<u32>(ALLOC, P), nodes[100]) << "the last freed first";
  call<void>(FREE, P, 0u);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), 383u) << "freeing 0 does nothing";
  // Bindings the same way.
  const u32 b = call<u32>(ALLOC_BINDING, P, OWNER), d = call<u32>(ALLOC_BINDING, P, OWNER);
  call<void>(FREE_BINDING, P, b);
  EXPECT_EQ(list(XBIND_POOL_USED, XBIND_POOL_NEXT), std::vector<u32>{d});
  EXPECT_EQ(get_u32(XBIND_POOL_FREE), b);
  // A reset while records are in use.
  call<void>(RESET, 0u);
  EXPECT_EQ(get_u32(XNODE_POOL_COUNT), 0u);
  EXPECT_EQ(get_u32(XBIND_POOL_COUNT), 0u);
  EXPECT_EQ(get_u32(XNODE_POOL_USED), 0u);
  EXPECT_EQ(list(XNODE_POOL_FREE, XNODE_POOL_NEXT).size(), HELPER_POOL_SIZE);
  EXPECT_EQ(list(XBIND_POOL_FREE, XBIND_POOL_NEXT).size(), HELPER_POOL_SIZE);
  // Before the reset the free list held only the last node. Getting the first one here shows that
  // the list was rebuilt in address order.
  EXPECT_EQ(call<u32>(ALLOC, P), XNODE_ARRAY);
}

}  // namespace helper_pool_test
}  // namespace pooled_records_test
