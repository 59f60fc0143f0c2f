/*
 * Builds small trees of transform nodes in guest memory, runs the guest's routines on them and
 * reads the matrices back. SetUp fills the class tables the routines call through and turns the
 * owners' set-matrix operation and the visitor's two operations into host callbacks, which log to
 * pushed and visited. Matrices act on row vectors, so a child's world is its local times its
 * parent's world, with a matrix from the parent's array in between if it hangs from one. Setting a
 * world matrix works back to the local, then updates the subtree and pushes to the owners bound to
 * its nodes.
 */
#include <string>
#include <utility>

#include "guest/pooled_records/pooled_records.h"
#include "tests/support/guest_fixture.h"

namespace pooled_records_test {
namespace transform_nodes_test {

using namespace guest;
using test::Mat4;

constexpr u32 SET_PARENT = 0x250350, SET_PARENT_INDEXED = 0x250430, SET_LOCAL = 0x2504c0;
constexpr u32 SET_WORLD = 0x250550, WALK = 0x2506a0, FIND_BINDING = 0x250790;
constexpr u32 MATRIX_ARRAY = 0x250810, COMPUTE_WORLD = 0x2508b0, PROPAGATE = 0x250970;
constexpr u32 ATTACH = 0x250160, SLIST12_REMOVE = 0x2509f0;
// Owner objects whose set-matrix operation records the matrix; a visitor with scripted answers.
constexpr u32 OWNER_VTABLE = 0x1f50000, SET_MATRIX = 0x1f50100, OWNERS = 0x1f51000;
constexpr u32 VISITOR = 0x1f52000, VISITOR_VTABLE = 0x1f52100, VISIT_NODE = 0x1f52200;
constexpr u32 VISIT_BINDING = 0x1f52300, MATS = 0x1f53000, MAT = 0x1f54000;

const Mat4 IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Mat4 translation(f32 x, f32 y, f32 z) { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }
// A rigid transform: a quarter turn about z, then a translation.
Mat4 turned(f32 x, f32 y, f32 z) { return {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }
// Applies a first and b second. With a = translation(1, 0, 0) and b = turned(5, 6, 7) the last row
// is (0, 1, 0) + (5, 6, 7) = (5, 7, 7). r must start at zero because the products are added up in
// it.
Mat4 mul(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

class TransformNodes : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    call<u32>(0x250ad0, OBJHELPER_POOL);
    const std::pair<u32, u32> node_slots[] = {
        {8, 0x250350},  {12, 0x250430}, {16, 0x250870}, {20, 0x2504c0}, {24, 0x250550}, {28, 0x2506a0},
        {32, 0x2507e0}, {36, 0x2507d0}, {40, 0x250800}, {44, 0x2507f0}, {48, 0x2508b0}, {52, 0x250970}};
    for (auto [slot, fn] : node_slots) put_u32(XNODE_VT + slot, fn);
    put_words(XBIND_VT + 8, {0x250160, 0x250220, 0x2501d0});
    put_u32(OWNER_VTABLE + OBJ_SLOT_SET_MATRIX, SET_MATRIX);
    on_call(SET_MATRIX, [this](GuestContext& c) {
      pushed.push_back(reg_u32(c, R_A0));
      // Owners pile up in pushed, whereas the matrix of the last push alone is kept.
      pushed_matrix = get_mat4(reg_u32(c, R_A1));
    });
    put_words(VISITOR_VTABLE + 8, {VISIT_NODE, VISIT_BINDING});
    on_call(VISIT_NODE, [this](GuestContext& c) {
      visited.push_back(reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, node_answer);
    });
    on_call(VISIT_BINDING, [this](GuestContext& c) {
      visited.push_back(reg_u32(c, R_A1));
      reg_set_u32(c, R_V0, binding_answer);
    });
    put_u32(VISITOR, VISITOR_VTABLE);
  }
  u32 node() { return call<u32>(0x250ce0, OBJHELPER_POOL); }
  // A binding of owner object i attached to `n`.
  u32 binding(u32 n, u32 i) {
    const u32 owner = OWNERS + 0x100 * i;
    put_u32(owner + OBJ_VTABLE, OWNER_VTABLE);
    const u32 b = call<u32>(0x250d80, OBJHELPER_POOL, owner);
    call<void>(ATTACH, b, n);
    return b;
  }
  void set_world(u32 n, const Mat4& m) {
    put_mat4(MAT, m);
    call<void>(SET_WORLD, n, MAT);
  }
  // Allows a tolerance, since a local matrix solved from a world matrix is subject to rounding and
  // its product may not come out exact.
  void expect_near(const Mat4& got, const Mat4& want) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5f) << i << "," << j;
  }
  std::vector<u32> pushed, visited;
  Mat4 pushed_matrix{};
  // Read by the callbacks at the time of the call. 2 lets a walk go on, so the defaults give a
  // full walk.
  u32 node_answer = 2, binding_answer = 2;
};

TEST_F(TransformNodes, WorldMatricesFollowTheParent) {
  const u32 p = node(), c = node();
  // Writing the field directly updates nothing else, so COMPUTE_WORLD has to follow.
  put_mat4(p + XNODE_LOCAL, translation(1, 2, 3));
  call<void>(COMPUTE_WORLD, p);
  EXPECT_EQ(get_mat4(p + XNODE_WORLD), translation(1, 2, 3)) << "a root's world is its local";
  set_world(p, turned(5, 6, 7));
  call<void>(SET_PARENT, c, p);
  EXPECT_EQ(get_mat4(c + XNODE_LOCAL), IDENTITY) << "a root attached keeps its local";
  expect_near(get_mat4(c + XNODE_WORLD), turned(5, 6, 7));
  set_world(c, translation(1, 2, 3));
  expect_near(get_mat4(c + XNODE_WORLD), translation(1, 2, 3));
  // This local puts the child at (-4, 4, -4) in the parent's frame: the quarter turn maps that to
  // (-4, -4, -4), and adding (5, 6, 7) gives (1, 2, 3).
  const Mat4 local = get_mat4(c + XNODE_LOCAL);
  set_world(p, turned(-2, 0, 4));
  // The local stays fixed, so the child lands at (-4, -4, -4) + (-2, 0, 4) = (-6, -4, 0).
  expect_near(get_mat4(c + XNODE_WORLD), mul(local, turned(-2, 0, 4)));  // moving the parent
  // Moving to another parent keeps the world matrix; detaching keeps both.
  const u32 q = node();
  set_world(q, translation(10, 0, 0));
  const Mat4 world = get_mat4(c + XNODE_WORLD);
  // Unlike a root, a node that already has a parent gets a new local: (-6, -4, 0) in the world
  // becomes (-16, -4, 0) under q.
  call<void>(SET_PARENT, c, q);
  expect_near(get_mat4(c + XNODE_WORLD), world);
  EXPECT_EQ(get_u32(p + XNODE_CHILDREN), 0u);
  EXPECT_EQ(get_u32(q + XNODE_CHILDREN), c);
  const Mat4 kept = get_mat4(c + XNODE_LOCAL);
  call<void>(SET_PARENT, c, 0u);
  EXPECT_EQ(get_mat4(c + XNODE_LOCAL), kept);
  expect_near(get_mat4(c + XNODE_WORLD), world);
  EXPECT_EQ(get_u32(q + XNODE_CHILDREN), 0u);
  // set_local applies the parent's world.
  call<void>(SET_PARENT, c, q);
  put_mat4(MAT, translation(0, 1, 0));
  call<void>(SET_LOCAL, c, MAT);
  EXPECT_EQ(get_mat4(c + XNODE_WORLD), translation(10, 1, 0));
}

TEST_F(TransformNodes, NodesHangFromAMatrixOfTheirParent) {
  const u32 p = node(), c = node();
  // A matrix takes 64 bytes, so offset 128 is entry 2 of the array.
  put_mat4(MATS + 128, translation(1, 0, 0));
  call<void>(MATRIX_ARRAY, p, 3u, MATS);
  EXPECT_EQ(get_u32(p + XNODE_MATRIX_COUNT), 3u);
  // A local that SET_PARENT_INDEXED has to replace with identity, where SET_PARENT keeps the local
  // of a root.
  put_mat4(c + XNODE_LOCAL, translation(0, 0, 9));
  call<void>(SET_PARENT_INDEXED, c, p, 2u);
  EXPECT_EQ(get_u32(c + XNODE_PARENT_INDEX), 2u);
  EXPECT_EQ(get_mat4(c + XNODE_WORLD), translation(1, 0, 0)) << "identity local";
  set_world(p, translation(0, 5, 0));
  EXPECT_EQ(get_mat4(c + XNODE_WORLD), translation(1, 5, 0));
  set_world(c, translation(3, 5, 0));
  // Solved against matrix 2 and the parent's world together: (3, 5, 0) - (1, 5, 0) = (2, 0, 0).
  EXPECT_EQ(get_mat4(c + XNODE_LOCAL), translation(2, 0, 0));
  EXPECT_EQ(get_mat4(c + XNODE_WORLD), translation(3, 5, 0));
  call<void>(SET_PARENT, c, 0u);
  EXPECT_EQ(get_u32(c + XNODE_PARENT_INDEX), 0xffffffffu);
  // An index past the parent's matrices, or a parent without any: the node hangs from the
  // parent's world matrix alone (one line each time).
  const u32 bare = node();
  set_world(bare, translation(0, 7, 0));
  // p holds matrices 0 to 2, so 3 is the first index past them; bare has none, so even 0 is out of
  // range.
  for (auto [parent, index] : {std::pair{p, 3u}, std::pair{bare, 0u}}) {
    SCOPED_TRACE(index);
    put_mat4(c + XNODE_LOCAL, translation(0, 0, 9));
    testing::internal::CaptureStderr();
    call<void>(SET_PARENT_INDEXED, c, parent, index);
    EXPECT_EQ(get_mat4(c + XNODE_WORLD), get_mat4(parent + XNODE_WORLD)) << "identity local";
    set_world(c, translation(3, 5, 0));
    EXPECT_EQ(get_mat4(c + XNODE_WORLD), translation(3, 5, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("holds no matrix " + std::to_string(index) +
                       ": it hangs from the parent's world matrix"),
              std::string::npos)
        << err;
    // Makes c a root again, so that both cases start alike.
    call<void>(SET_PARENT, c, 0u);
  }
}

TEST_F(TransformNodes, BindingsPushTheWorldMatrixNewestFirst) {
  const u32 n = node(), k = node();
  const u32 b0 = binding(n, 0), b1 = binding(n, 1);
  call<void>(SET_PARENT, k, n);
  const u32 b2 = binding(k, 2);
  EXPECT_EQ(get_u32(n + XNODE_BINDINGS), b1);
  EXPECT_EQ(get_u32(b0 + XBIND_NODE), n);
  // Drops whatever the set-up pushed, so that the log holds the pushes of the next call alone.
  pushed.clear();
  set_world(n, translation(4, 0, 0));
  // b1 comes before b0 because a new binding goes to the head of its node's list; the child's b2
  // follows once the node's own are done.
  EXPECT_EQ(pushed, (std::vector<u32>{OWNERS + 0x100, OWNERS, OWNERS + 0x200}));
  EXPECT_EQ(pushed_matrix, translation(4, 0, 0)) << "the child's owner last";
  // Bindings found up the tree; detaching a binding.
  const u32 g = node();
  call<void>(SET_PARENT, g, k);
  // g has no binding of its own, so the search climbs to k.
  EXPECT_EQ(call<u32>(FIND_BINDING, g), b2);
  call<void>(ATTACH, b2, 0u);
  EXPECT_EQ(call<u32>(FIND_BINDING, g), b1) << "the grandparent's first";
  EXPECT_EQ(get_u32(b2 + XBIND_NODE), 0u);
  call<void>(SLIST12_REMOVE, 0u, n + XNODE_BINDINGS, b2);
  EXPECT_EQ(get_u32(n + XNODE_BINDINGS), b1) << "not on the list: nothing changes";
  // b0 is the tail, so unlinking it must leave b1 with a zero link.
  call<void>(SLIST12_REMOVE, 0u, n + XNODE_BINDINGS, b0);
  EXPECT_EQ(get_u32(b1 + XBIND_NEXT), 0u);
  pushed.clear();
  call<void>(PROPAGATE, n);
  EXPECT_EQ(pushed, (std::vector<u32>{OWNERS + 0x100}));
}

// A binding whose owner has no set-matrix operation (an owner of 0, of no table, or a table
// without the operation) pushed through 0 and the run ended: it pushes nothing, one line each,
// and the other bindings are placed.
TEST_F(TransformNodes, ABindingWhoseOwnerCannotBePlacedPushesNothing) {
  // The test writes no operation into this table, so its set-matrix slot reads 0.
  constexpr u32 BARE_TABLE = 0x1f55000;
  const u32 n = node();
  // Attached first, it sits behind the case's binding in the list, so its push shows that the loop
  // went past the one without an operation.
  const u32 placed = binding(n, 0);
  const struct {
    const char* what;
    u32 owner, table;
  } cases[] = {{"no owner", 0, 0}, {"no table", OWNERS + 0x100, 0},
               {"no operation", OWNERS + 0x200, BARE_TABLE}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 b = binding(n, 1);
    // binding() attaches with a complete owner; the case's owner replaces it afterwards, and a
    // table is written just when there is an owner to hold it.
    put_u32(b + XBIND_OWNER, k.owner);
    if (k.owner != 0) put_u32(k.owner + OBJ_VTABLE, k.table);
    pushed.clear();
    testing::internal::CaptureStderr();
    set_world(n, translation(2, 0, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("has no set-matrix operation: no matrix pushed"), std::string::npos) << err;
    EXPECT_EQ(pushed, std::vector<u32>{get_u32(placed + XBIND_OWNER)});
    // Leaves placed alone on the node, so the next case adds one faulty binding and not a second.
    call<void>(ATTACH, b, 0u);
  }
}

TEST_F(TransformNodes, WalksStopAndSkipAsTheVisitorAnswers) {
  const u32 root = node(), kid = node();
  call<void>(SET_PARENT, kid, root);
  const u32 b0 = binding(root, 0), b1 = binding(kid, 1);
  // A node is visited first, then its bindings, then its children. An answer of 2 goes on. An
  // answer of 1 from a node skips its bindings and children, yet the walk still returns 2. The
  // other answers tried, 0 and 7, end the walk at once and become its result.
  struct Case {
    u32 node_answer, binding_answer, result;
    std::vector<u32> visited;
  } cases[] = {
      {2, 2, 2, {root, b0, kid, b1}},
      {1, 2, 2, {root}},
      {0, 2, 0, {root}},
      {2, 0, 0, {root, b0}},
      {2, 7, 7, {root, b0}},
  };
  for (const Case& k : cases) {
    node_answer = k.node_answer, binding_answer = k.binding_answer;
    visited.clear();
    EXPECT_EQ(call<u32>(WALK, root, VISITOR), k.result);
    EXPECT_EQ(visited, k.visited) << k.node_answer << " " << k.binding_answer;
  }
}

// A table the game's data leaves without the operation the walk calls (its slot 0): the visitor
// without its visit-node operation visits nothing; a binding without its accept operation or a
// child without its walk is passed over while the rest is walked; one line, nothing called at 0.
TEST_F(TransformNodes, AWalkCallsNoOperationItsTableLacks) {
  const u32 root = node(), kid = node();
  call<void>(SET_PARENT, kid, root);
  const u32 b0 = binding(root, 0), b1 = binding(kid, 1);
  // Bindings share one table, so clearing the accept slot passes over b0 and b1 alike. Clearing
  // the walk slot loses kid but not root, because the test calls WALK on root by address and the
  // table is used for the child.
  struct Case {
    u32 slot_word;
    const char* what;
    std::vector<u32> visited;
  } cases[] = {
      {VISITOR_VTABLE + XVISIT_SLOT_NODE, "visitor", {}},
      {XBIND_VT + XBIND_SLOT_ACCEPT, "binding", {root, kid}},
      {XNODE_VT + XNODE_SLOT_WALK, "child node", {root, b0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 kept = get_u32(k.slot_word);
    put_u32(k.slot_word, 0);
    visited.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(WALK, root, VISITOR), 2u);
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the next case, so that one operation at a time is lacking and the full walk
    // at the end finds complete tables.
    put_u32(k.slot_word, kept);
    EXPECT_EQ(visited, k.visited);
    EXPECT_NE(err.find(std::string("[xnode] the walk's ") + k.what), std::string::npos) << err;
  }
  visited.clear();
  EXPECT_EQ(call<u32>(WALK, root, VISITOR), 2u);
  EXPECT_EQ(visited, (std::vector<u32>{root, b0, kid, b1}));
}

}  // namespace transform_nodes_test
}  // namespace pooled_records_test
