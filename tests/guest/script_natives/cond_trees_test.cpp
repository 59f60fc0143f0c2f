#include "guest/script_natives/script_natives.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace script_natives_test {
namespace cond_trees_test {

using namespace guest;

constexpr u32 EVAL = 0x1aea50, SET = 0x1aec20, GET = 0x1aec50, WORDS = 0x1aec80;
constexpr u32 BLOCK = 0x1aeca0, FLAGS = 0x600000, NODES = 0x601000, SOURCE = 0x602000;

// Case addresses inside the evaluator, in the order of its cases: OR, AND, XOR, leaf, sub-tree,
// true, false, false. The table gives kinds 3, 4, 5 AND, XOR, OR and kinds 0, 1, 2, 6, 7 leaf,
// sub-tree, true, false, false.
constexpr u32 CASE_OR = 0x1aeb00, CASE_AND = 0x1aeb10, CASE_XOR = 0x1aeb20, CASE_LEAF = 0x1aeb30;
constexpr u32 CASE_SUB = 0x1aeb40, CASE_TRUE = 0x1aeb50, CASE_F1 = 0x1aeb60, CASE_F2 = 0x1aeb70;
enum : u8 { LEAF = 0, SUB = 1, TRUE = 2, AND = 3, XOR = 4, OR = 5, FALSE = 6 };

class CondTrees : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_words(COND_HANDLERS,
              {CASE_LEAF, CASE_SUB, CASE_TRUE, CASE_AND, CASE_XOR, CASE_OR, CASE_F1, CASE_F2});
    put_u32(FLAGS, 16);
  }
  void node(u32 i, u8 kind, u8 left = 0, u8 right = 0, bool neg_left = false,
            bool neg_right = false) {
    put_u8(NODES + 4 * i, u8(kind | (neg_left ? 0x20 : 0) | (neg_right ? 0x40 : 0)));
    put_u8(NODES + 4 * i + 1, 0);
    put_u8(NODES + 4 * i + 2, left);
    put_u8(NODES + 4 * i + 3, right);
  }
  void leaf(u32 i, u32 flag, bool junk_bits = false) {
    put_u16(NODES + 4 * i, u16(LEAF | (junk_bits ? 0x60 : 0) | (flag << 7)));
  }
  s32 eval(s32 root) { return call<s32>(EVAL, FLAGS, NODES, root); }
};

TEST_F(CondTrees, HandlersFollowTheTableAndNegations) {
  put_u8(FLAGS + 8 + 3, 2);  // flag 3 holds 2
  leaf(1, 3, true);          // the leaf kind ignores bits 5 and 6
  leaf(2, 4);                // flag 4 is 0
  EXPECT_EQ(eval(1), 2);
  struct Case {
    u8 kind;
    bool nl, nr;
    s32 result;
  } cases[] = {{AND, false, false, 0},  {AND, false, true, 1},    {XOR, false, false, 1},
               {XOR, true, false, 0},   {OR, true, false, 0},     {OR, false, false, 1},
               {TRUE, false, false, 1}, {FALSE, false, false, 0}, {7, false, false, 0}};
  for (const Case& k : cases) {
    node(0, k.kind, 1, 2, k.nl, k.nr);
    EXPECT_EQ(eval(0), k.result) << int(k.kind) << k.nl << k.nr;
  }
  node(0, SUB, 1);
  EXPECT_EQ(eval(0), 2);
  node(0, SUB, 1, 0, true);
  EXPECT_EQ(eval(0), 0);
  node(0, SUB, 2, 0, true);
  EXPECT_EQ(eval(0), 1);
  // a leaf beyond the array's count is false; a null node address is true
  leaf(3, 300);
  EXPECT_EQ(eval(3), 0);
  EXPECT_EQ(call<s32>(EVAL, FLAGS, 0u, 0), 1);
}

TEST_F(CondTrees, BothChildrenAreEvaluatedAndCyclesStop) {
  // a deep right spine of ANDs over one true leaf: every level evaluated
  put_u8(FLAGS + 8, 1);
  leaf(0, 0);
  for (u32 i = 1; i < 200; ++i) node(i, AND, 0, u8(i - 1));
  EXPECT_EQ(eval(199), 1);
  node(5, OR, 5, 0);  // names itself: the evaluation stops instead of recursing for ever
  testing::internal::CaptureStderr();
  EXPECT_EQ(eval(5), 1);  // the cut branch is false, the other true
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[cond]"), std::string::npos);
}

// A flag array the heap could not give (0, as its holder keeps it) holds no flag, whatever
// address 0 holds where an array's count would lie.
TEST_F(CondTrees, AFlagArrayAtZeroHoldsNoFlag) {
  put_u32(FLAGS_COUNT, 16);
  put_u8(FLAGS_BYTES + 2, 5);
  call<void>(SET, 0u, 3, u8(9));
  EXPECT_EQ(get_u8(FLAGS_BYTES + 3), 0u);
  EXPECT_EQ(call<u32>(GET, 0u, 2), 0u);
}

// A block set into a flag array of 0 (a controller the heap gave none) writes nothing, from a
// source or as the clearing.
TEST_F(CondTrees, ABlockSetIntoAnArrayOfZeroWritesNothing) {
  for (u32 i = 0; i < 300; ++i) put_u8(SOURCE + i, u8(i + 1));
  const test::NullPageExpected page;
  EXPECT_TRUE(test::low_memory_kept([&] {
    call<void>(BLOCK, 0u, SOURCE);
    call<void>(BLOCK, 0u, 0u);
  }));
  EXPECT_EQ(page.reached(), 0u);
}

TEST_F(CondTrees, FlagArraysAreBoundedWordsAreNot) {
  put_u32(FLAGS + 4, 0x77);
  for (s32 i : {-1, 16, 17}) {
    call<void>(SET, FLAGS, i, u8(9));
    EXPECT_EQ(call<u32>(GET, FLAGS, i), 0u) << i;
  }
  call<void>(SET, FLAGS, 15, u8(9));
  EXPECT_EQ(call<u32>(GET, FLAGS, 15), 9u);
  EXPECT_EQ(get_u8(FLAGS + 8 + 16), 0u);
  for (u32 i = 0; i < 300; ++i) put_u8(SOURCE + i, u8(i + 1));
  put_u8(FLAGS + 8 + 293, 0xaa);
  call<void>(BLOCK, FLAGS, SOURCE);
  EXPECT_EQ(get_u8(FLAGS + 8), 1u);
  EXPECT_EQ(get_u8(FLAGS + 8 + 292), 293 & 0xff);
  EXPECT_EQ(get_u8(FLAGS + 8 + 293), 0xaau);
  call<void>(BLOCK, FLAGS, 0u);
  for (u32 i = 0; i < 293; ++i) ASSERT_EQ(get_u8(FLAGS + 8 + i), 0u) << i;
  EXPECT_EQ(get_u8(FLAGS + 8 + 293), 0xaau);
  EXPECT_EQ(get_u32(FLAGS), 16u);
  EXPECT_EQ(get_u32(FLAGS + 4), 0x77u);
  put_words(0x603000, {0, 0x604000});
  put_words(0x604000, {11, 22, 33});
  EXPECT_EQ(call<u32>(WORDS, 0x603000u, 2), 33u);
}

}  // namespace cond_trees_test
}  // namespace script_natives_test
