#include <functional>
#include <string>
#include <vector>

#include "runtime/host/diag.h"
#include "tests/guest/system/system_test_data.h"

namespace list_test {

constexpr u32 POP_FRONT = 0x1baec0, POP_BACK = 0x1baf50, PUSH_BACK = 0x1bafc0;
constexpr u32 PUSH_FRONT = 0x1bb040, INSERT_BEFORE = 0x1bb0c0, FIND = 0x1bb150, REMOVE = 0x1bb180;

constexpr u32 LIST = 0x200000, OTHER = 0x200100;
constexpr u32 A = 0x201000, B = 0x201100, C = 0x201200, X = 0x201300;

struct Node {
  u32 linked, next, prev;
  bool operator==(const Node&) const = default;
};

class List : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    for (u32 n : {A, B, C, X}) put_u32(n + 12, 0xabcdef);  // the element's own payload
  }
  Node node(u32 n) { return {get_u32(n), get_u32(n + 4), get_u32(n + 8)}; }
  // The list's order walked both ways, after checking the header against both walks.
  std::vector<u32> order(u32 list = LIST) {
    std::vector<u32> forward, backward;
    for (u32 n = get_u32(list + 4); n != 0 && forward.size() < 10; n = get_u32(n + 4)) forward.push_back(n);
    for (u32 n = get_u32(list + 8); n != 0 && backward.size() < 10; n = get_u32(n + 8))
      backward.insert(backward.begin(), n);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(s32(get_u32(list)), s32(forward.size()));
    for (u32 n : forward) EXPECT_EQ(get_u32(n), 1u);
    return forward;
  }
  void push_back(u32 n) { call<u32>(PUSH_BACK, LIST, n); }
  void push_front(u32 n) { call<u32>(PUSH_FRONT, LIST, n); }
};

TEST_F(List, PopsOfAnEmptyListReturnZeroAndWriteNothing) {
  for (u32 pop : {POP_FRONT, POP_BACK}) {
    EXPECT_EQ(call<u32>(pop, LIST), 0u);
    EXPECT_EQ(get_u32(LIST) | get_u32(LIST + 4) | get_u32(LIST + 8), 0u);
  }
  put_u32(LIST, 0xffffffff);  // a negative count is empty too
  put_u32(LIST + 4, A);
  EXPECT_EQ(call<u32>(POP_FRONT, LIST), 0u);
  EXPECT_EQ(node(A), (Node{0, 0, 0}));
}

TEST_F(List, OneNodeInAndOutAtEitherEnd) {
  for (u32 push : {PUSH_BACK, PUSH_FRONT}) {
    for (u32 pop : {POP_FRONT, POP_BACK}) {
      put_words(A, {0, 0x5555, 0x6666});  // stale links are overwritten
      call<u32>(push, LIST, A);
      EXPECT_EQ(node(A), (Node{1, 0, 0}));
      EXPECT_EQ(order(), std::vector<u32>{A});
      EXPECT_EQ(call<u32>(pop, LIST), A);
      EXPECT_EQ(node(A), (Node{0, 0, 0}));
      EXPECT_EQ(get_u32(LIST) | get_u32(LIST + 4) | get_u32(LIST + 8), 0u);
      EXPECT_EQ(get_u32(A + 12), 0xabcdefu);  // only the first 12 bytes are the list's
    }
  }
}

TEST_F(List, QueueAndStackOrders) {
  for (u32 n : {A, B, C}) push_back(n);
  EXPECT_EQ(order(), (std::vector<u32>{A, B, C}));
  for (u32 n : {A, B, C}) EXPECT_EQ(call<u32>(POP_FRONT, LIST), n);

  for (u32 n : {A, B, C}) push_front(n);
  EXPECT_EQ(order(), (std::vector<u32>{C, B, A}));
  EXPECT_EQ(call<u32>(POP_BACK, LIST), A);
  EXPECT_EQ(order(), (std::vector<u32>{C, B}));
  for (u32 n : {C, B}) EXPECT_EQ(call<u32>(POP_FRONT, LIST), n);
}

TEST_F(List, RemoveAnywhere) {
  struct Case {
    u32 removed;
    std::vector<u32> left;
  };
  const Case cases[] = {{B, {A, C}}, {A, {B, C}}, {C, {A, B}}};
  for (const Case& k : cases) {
    for (u32 w = LIST; w < LIST + 12; w += 4) put_u32(w, 0);
    for (u32 n : {A, B, C}) push_back(n);
    call<u32>(REMOVE, LIST, k.removed);
    EXPECT_EQ(order(), k.left);
    EXPECT_EQ(node(k.removed), (Node{0, 0, 0}));
    EXPECT_EQ(get_u32(get_u32(LIST + 4) + 8), 0u);  // head.prev
    EXPECT_EQ(get_u32(get_u32(LIST + 8) + 4), 0u);  // tail.next
  }
  call<u32>(REMOVE, LIST, A);
  call<u32>(REMOVE, LIST, B);  // the only one left
  EXPECT_EQ(get_u32(LIST) | get_u32(LIST + 4) | get_u32(LIST + 8), 0u);
  push_back(B);  // a removed node starts clean
  EXPECT_EQ(order(), std::vector<u32>{B});
}

TEST_F(List, InsertBefore) {
  call<u32>(INSERT_BEFORE, LIST, X, 0u);  // empty list, member 0: a push to the front
  EXPECT_EQ(order(), std::vector<u32>{X});
  call<u32>(REMOVE, LIST, X);

  push_back(A);
  push_back(B);
  call<u32>(INSERT_BEFORE, LIST, X, A);  // before the head: a push to the front
  EXPECT_EQ(order(), (std::vector<u32>{X, A, B}));
  call<u32>(REMOVE, LIST, X);
  call<u32>(INSERT_BEFORE, LIST, X, B);
  EXPECT_EQ(order(), (std::vector<u32>{A, X, B}));
  EXPECT_EQ(node(X), (Node{1, B, A}));
}

TEST_F(List, FindWalksFromTheHead) {
  EXPECT_EQ(call<u32>(FIND, LIST, A), 0u);  // empty list
  push_back(A);
  push_back(B);
  call<u32>(PUSH_BACK, OTHER, C);
  EXPECT_EQ(call<u32>(FIND, LIST, B), B);
  EXPECT_EQ(call<u32>(FIND, LIST, A), A);
  EXPECT_EQ(call<u32>(FIND, LIST, C), 0u);  // a node of another list
  EXPECT_EQ(order(OTHER), std::vector<u32>{C});
}

// A list or node of 0 (a block the heap refused) takes part in nothing, and a header whose count
// names nodes its head or tail word does not (one no push wrote) gives no node from address 0:
// nothing is read or written in the page at address 0, and the list keeps its order.
TEST_F(List, WordsOf0AreNoListNodeOrLink) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"push a node of 0 at either end", [this] { push_back(0); push_front(0); }},
      {"push onto a list of 0",
       [this] { call<u32>(PUSH_BACK, 0u, X), call<u32>(PUSH_FRONT, 0u, X); }},
      {"insert a node of 0, or before a member of 0 that is not the head",
       [this] { call<u32>(INSERT_BEFORE, LIST, 0u, B); call<u32>(INSERT_BEFORE, LIST, X, 0u); }},
      {"remove a node of 0, or from a list of 0",
       [this] { call<u32>(REMOVE, LIST, 0u); call<u32>(REMOVE, 0u, B); }},
      {"find and pop in a list of 0", [this] {
         EXPECT_EQ(call<u32>(FIND, 0u, A), 0u);
         EXPECT_EQ(call<u32>(POP_FRONT, 0u), 0u);
         EXPECT_EQ(call<u32>(POP_BACK, 0u), 0u);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 n : {LIST, A, B, C, X}) put_words(n, {0, 0, 0});
    push_back(A);
    push_back(B);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    k.run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(order(), (std::vector<u32>{A, B}));
    EXPECT_EQ(node(X), (Node{0, 0, 0}));
    EXPECT_NE(err.find("in the page at address 0, is none"), std::string::npos) << err;
  }
  // A count of two with no head or tail: the pops give none and change nothing; a push links
  // its node without writing through the missing tail.
  put_words(LIST, {2, 0, 0});
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(POP_FRONT, LIST), 0u);
  EXPECT_EQ(call<u32>(POP_BACK, LIST), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(LIST), 2u);
  put_words(X, {0, 0, 0});
  push_back(X);
  EXPECT_EQ(get_u32(LIST + 8), X);
  EXPECT_EQ(node(X), (Node{1, 0, 0}));
  put_words(LIST, {2, 0, 0});
  push_front(X);
  EXPECT_EQ(get_u32(LIST + 4), X);
  // A head whose next word is 0 although it is not the tail: the pop leaves no head behind.
  put_words(LIST, {2, A, B});
  put_words(A, {1, 0, 0});
  EXPECT_EQ(call<u32>(POP_FRONT, LIST), A);
  EXPECT_EQ(get_u32(LIST + 4), 0u);
  put_words(LIST, {2, A, B});
  put_words(B, {1, 0, 0});
  EXPECT_EQ(call<u32>(POP_BACK, LIST), B);
  EXPECT_EQ(get_u32(LIST + 8), 0u);
}

}  // namespace list_test
