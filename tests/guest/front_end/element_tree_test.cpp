// The widget tree (construction, adding and removing children, lookups, propagation) and the
// screen table with its fraction conversions.
#include "guest/display/display.h"
#include "tests/guest/front_end/element_fixture.h"

namespace front_end_test {
namespace element_tree_test {

using namespace guest;

// Builds small widget trees in guest memory and checks them through the guest entries that add,
// remove, find and pass on calls. A node holds its children in a fixed row of slots, and their
// order decides which child a lookup finds first and the order in which calls reach them. Probe
// elements log the calls they receive in a shared list, so tests clear it after set-up, before the
// step they look at. The screen table is a similar fixed row of 64 registered screens, searched by
// id, and lookups of nodes on a screen start from it.
constexpr u32 CTOR = 0x293100, FIND = 0x293180, FIND_STUB = 0x29317c, CHILD_AT = 0x2931d0,
              CHILD_INDEX = 0x293200, ADD = 0x293230, REMOVE = 0x293330, CLEAR = 0x293370;
// The screen table's entries, followed by the two that turn a fraction of the display into pixels.
constexpr u32 TABLE_CLEAR = 0x2cb770, FIND_NODE = 0x2cb7c0, FIND_SCREEN = 0x2cb800,
              REGISTER = 0x2cb860, FRAC_Y = 0x2cb8c0, FRAC_X = 0x2cb8e0;

// Fixture for nodes made by the guest constructor; the children are mostly the base fixture's
// probes.
class Tree : public ElementTest {
 protected:
  // A node built by the real constructor over memory that holds the heap's fill byte.
  u32 make_node(u32 at, s32 id) {
    for (u32 o = 0; o < WN_BYTES; o += 4) put_u32(at + o, 0xbbbbbbbb);
    EXPECT_EQ(call<u32>(CTOR, at), at);
    // The id is written after construction, so nothing the constructor does can replace it.
    put_u32(at + UE_ID, u32(id));
    return at;
  }
};

TEST_F(Tree, ConstructionWritesTheDefaultsAndStartsEmpty) {
  make_node(NODE, 7);
  EXPECT_EQ(get_u32(NODE), UI_NODE_VT);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_INIT_HOOK, NODE, 0, 0.0f}}));
  EXPECT_EQ(get_f32(NODE + UE_ALPHA), 1.0f);
  // The memory held 0xbb bytes before, so a 0 here was written by the constructor and not simply
  // found.
  for (u32 field : {UE_FOCUS_STATE, UE_LISTENER, UE_LINK_ID, UE_ALIGN, UE_OFFSET_X, UE_OFFSET_Y,
                    UE_SIZE_W, UE_SIZE_H, UE_LINK})
    EXPECT_EQ(get_u32(NODE + field), 0u) << field;
  EXPECT_EQ(get_u8(NODE + UE_HIDDEN) | get_u8(NODE + UE_OFFSET_PX) | get_u8(NODE + UE_SIZE_PX), 0);
  // Position and size keep the fill: construction does not set them, and code that reads them
  // earlier than their first write gets whatever the memory held.
  for (u32 field : {UE_X, UE_Y, UE_W, UE_H}) EXPECT_EQ(get_u32(NODE + field), 0xbbbbbbbbu);
  for (u32 i = 0; i < WN_SLOTS; ++i) EXPECT_EQ(slot(NODE, i), 0u);
}

TEST_F(Tree, AddsFillTheFirstHoleAndAFullNodeRefuses) {
  make_node(NODE, 1);
  // Construction has logged its init hook; without this the count of attach calls below would be
  // one too high.
  calls.clear();
  for (u32 i = 0; i < WN_SLOTS; ++i) EXPECT_EQ(call<u32>(ADD, NODE, probe(i, s32(i))), 1u);
  const u32 extra = probe(70, 70);
  // Every slot is taken, so the child is refused and gets no attach call; a null child is refused
  // too.
  EXPECT_EQ(call<u32>(ADD, NODE, extra), 0u);
  EXPECT_EQ(call<u32>(ADD, NODE, 0u), 0u);
  EXPECT_EQ(calls.size(), WN_SLOTS);  // attached once per accepted child
  EXPECT_EQ(calls[5], (Call{OP_ATTACHED, probe(5, 5), 0, 0.0f}));
  for (u32 i = 0; i < WN_SLOTS; ++i) EXPECT_EQ(slot(NODE, i), ELEMENTS + ELEMENT_STRIDE * i);

  // The refused child was never stored, so removing it finds nothing and answers 0.
  EXPECT_EQ(call<u32>(REMOVE, NODE, extra), 0u);
  EXPECT_EQ(call<u32>(REMOVE, NODE, slot(NODE, 3)), 1u);
  EXPECT_EQ(slot(NODE, 3), 0u);
  // Slot 3 is the only hole, and the new child must land there: removal leaves the others in place
  // and does not close the gap.
  EXPECT_EQ(call<u32>(ADD, NODE, extra), 1u);
  EXPECT_EQ(slot(NODE, 3), extra);

  call<void>(CLEAR, NODE);
  for (u32 i = 0; i < WN_SLOTS; ++i) EXPECT_EQ(slot(NODE, i), 0u);
}

TEST_F(Tree, LookupsByIdIndexAndPointer) {
  make_node(NODE, 1);
  // Two children share id 9 so that the slot order decides between them.
  const u32 a = probe(0, 9), b = probe(1, 9), c = probe(2, 4);
  call<u32>(ADD, NODE, a);
  call<u32>(ADD, NODE, b);
  call<u32>(ADD, NODE, c);
  call<u32>(REMOVE, NODE, a);  // a hole before b
  // Both entries must skip the hole in slot 0 and go on to the children after it.
  for (u32 entry : {FIND, FIND_STUB}) {
    EXPECT_EQ(call<u32>(entry, NODE, 9), b);
    EXPECT_EQ(call<u32>(entry, NODE, 4), c);
    EXPECT_EQ(call<u32>(entry, NODE, 0), 0u);  // empty slots hold no id 0
  }
  call<u32>(ADD, NODE, a);  // back into slot 0: now found first
  EXPECT_EQ(call<u32>(FIND, NODE, 9), a);
  EXPECT_EQ(call<s32>(CHILD_INDEX, NODE, c), 2);
  // This probe has the id of two children but is not in the node, so the index is found by address
  // and not by id.
  EXPECT_EQ(call<s32>(CHILD_INDEX, NODE, probe(5, 9)), -1);
  EXPECT_EQ(call<u32>(CHILD_AT, NODE, 1), b);
  // Slot 3 is empty, while -1 and 64 lie just outside the slots; all three answer 0.
  EXPECT_EQ(call<u32>(CHILD_AT, NODE, 3), 0u);
  EXPECT_EQ(call<u32>(CHILD_AT, NODE, -1), 0u);
  EXPECT_EQ(call<u32>(CHILD_AT, NODE, 64), 0u);
}

TEST_F(Tree, LinksResolveToTheChildAndEarlierSiblings) {
  make_node(NODE, 1);
  const u32 a = probe(0, 5), b = probe(1, 7), self = probe(2, 8), none = probe(3, 9);
  put_u32(a + UE_LINK_ID, 7);  // b is added later
  put_u32(b + UE_LINK_ID, 5);
  put_u32(self + UE_LINK_ID, 8);
  put_u32(none + UE_LINK_ID, 99);
  // An old link value that adding must overwrite with 0 when no child has the wanted id.
  put_u32(none + UE_LINK, 0x1234);
  // A link is looked up once, as its child is added, among the children present by then, the new
  // one included. So a misses b, b finds a, and an element may link to itself.
  for (u32 e : {a, b, self, none}) call<u32>(ADD, NODE, e);
  EXPECT_EQ(get_u32(a + UE_LINK), 0u);
  EXPECT_EQ(get_u32(b + UE_LINK), a);
  EXPECT_EQ(get_u32(self + UE_LINK), self);
  EXPECT_EQ(get_u32(none + UE_LINK), 0u);
  call<u32>(REMOVE, NODE, a);
  // Adding again repeats the lookup, which is how a link to a later sibling gets filled in.
  call<u32>(ADD, NODE, a);  // added again: b is there now
  EXPECT_EQ(get_u32(a + UE_LINK), b);
}

TEST_F(Tree, PropagationSkipsOnlyHiddenChildrenWhenDrawing) {
  make_node(NODE, 1);
  const u32 inner = make_node(0x482000, 2);
  const u32 a = probe(0, 1), hidden = probe(1, 2), grandchild = probe(2, 3);
  put_u8(hidden + UE_HIDDEN, 1);
  // Done before the log is cleared, so the grandchild's first attach call does not count below.
  call<u32>(ADD, inner, grandchild);
  call<u32>(ADD, NODE, a);
  call<u32>(ADD, NODE, hidden);
  calls.clear();
  call<u32>(ADD, NODE, inner);  // attaching a node attaches its subtree
  EXPECT_EQ(calls, (std::vector<Call>{{OP_ATTACHED, grandchild, 0, 0.0f}}));
  calls.clear();
  // The hidden child is still updated; being hidden matters to drawing alone.
  call<void>(NODE_UPDATE, NODE, 0.25f);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_UPDATE, a, 0, 0.25f},
                                      {OP_UPDATE, hidden, 0, 0.25f},
                                      {OP_UPDATE, grandchild, 0, 0.25f}}));
  calls.clear();
  call<void>(NODE_DRAW, NODE, 3.0f);
  EXPECT_EQ(calls, (std::vector<Call>{{OP_DRAW, a, f32_bits(1.0f), 3.0f},
                                      {OP_DRAW, grandchild, f32_bits(1.0f), 3.0f}}));
}

TEST_F(Tree, ScreenTable) {
  const u32 screens = 0x440000;
  // The ids are 0, 0, 102, 103 and so on up to 164, at 16 bytes apart. Only the id word is filled
  // in.
  for (u32 i = 0; i < 65; ++i) put_u32(screens + 16 * i + UE_ID, i < 2 ? 0 : 100 + i);
  // A leftover entry that clearing has to remove before the lookups below run.
  put_u32(UI_SCREEN_TABLE + 8, 0x123);
  call<void>(TABLE_CLEAR);
  for (s32 id : {0, 0x123}) EXPECT_EQ(call<u32>(FIND_SCREEN, id), 0u);
  EXPECT_EQ(call<u32>(REGISTER, 0u), 0u);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(call<u32>(REGISTER, screens + 16 * i), 1u);
  EXPECT_EQ(call<u32>(REGISTER, screens + 16 * 64), 0u);
  EXPECT_EQ(get_u32(UI_SCREEN_TABLE + 4 * 63), screens + 16 * 63);
  EXPECT_EQ(call<u32>(FIND_SCREEN, 0), screens);  // two with id 0: the first registered
  EXPECT_EQ(call<u32>(FIND_SCREEN, 140), screens + 16 * 40);
  // 164 is the id of the sixty-fifth screen, which the full table refused.
  EXPECT_EQ(call<u32>(FIND_SCREEN, 164), 0u);

  // Nodes on a screen, by screen id and node id.
  call<void>(TABLE_CLEAR);
  make_node(NODE, 31);
  const u32 child = probe(0, 6);
  call<u32>(ADD, NODE, child);
  call<u32>(REGISTER, NODE);
  EXPECT_EQ(call<u32>(FIND_NODE, 31, 6), child);
  EXPECT_EQ(call<u32>(FIND_NODE, 31, 7), 0u);
  // 6 is the id of a child and not of a registered screen, so the lookup ends at the screen.
  EXPECT_EQ(call<u32>(FIND_NODE, 6, 6), 0u);
}

TEST_F(Tree, FractionsOfTheDisplayInWholePixels) {
  put_u32(DISP_WIDTH, 640);
  put_u32(DISP_HEIGHT, 448);
  struct Case {
    f32 fraction;
    s32 x, y;
  };
  // Results are cut toward zero: 640 / 3 is 213.33 and gives 213, and -0.0016 gives -1.024 and
  // -0.717, so -1 and 0. Products too large for 32 bits stop at the largest or smallest integer
  // and do not wrap.
  for (const Case& k : {Case{0.5f, 320, 224}, Case{1.0f / 3.0f, 213, 149}, Case{-0.0016f, -1, 0},
                        Case{1e10f, 2147483647, 2147483647}, Case{-1e10f, s32(0x80000000), s32(0x80000000)}}) {
    EXPECT_EQ(call<s32>(FRAC_X, k.fraction), k.x) << k.fraction;
    EXPECT_EQ(call<s32>(FRAC_Y, k.fraction), k.y) << k.fraction;
  }
}

}  // namespace element_tree_test
}  // namespace front_end_test
