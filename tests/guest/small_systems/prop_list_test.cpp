// The prop list's node pool: elements taken up to the pool's size and given back by owner, the
// collision pass that places each taking-part node by its owner's matrices and tests it, and the
// level start, reset and frame step at their guest entries.
#include <functional>

#include "guest/script_types_3/prop_types.h"
#include "guest/small_systems/small_systems.h"
#include "guest/world/world.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "tests/support/guest_fixture.h"

namespace prop_list_test {

using namespace guest;

constexpr u32 OWNER = 0x600000, OTHER = 0x601000, LOCALS = 0x602000, PART = 0x603000;
constexpr u32 BLOCK = 0x604000, ELEMENTS = 0x604100, QUERY = 0x608000;

class PropList : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    listmod_reset(ctx);
    for (u32 o : {OWNER, OTHER}) {
      put_mat4(o + GOBJ_MATRIX, translation(10, 0, 0));
      put_u32(o + ST35_LOCALS, LOCALS);
      put_u32(o + ST35_PART_COUNT, 2);  // the two local matrices at LOCALS
      put_u8(o + ST35_SHOWN, 1);
    }
    put_mat4(LOCALS, translation(0, 0, 0));
    put_mat4(LOCALS + 64, translation(0, 0, 3));
    put_mat4(PART, translation(0, 5, 0));
    put_u32(PART + MPART_ATTACH, BLOCK);
    put_u32(BLOCK + CEB_ELEMS, ELEMENTS);
  }
  static test::Mat4 translation(f32 x, f32 y, f32 z) {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
  }
  // `n` elements along x from (2i, 0, 0) to (2i + 1, 0, 0), their words numbered.
  void elements(u32 n) {
    put_u32(BLOCK + CEB_COUNT, n);
    for (u32 i = 0; i < n; ++i) {
      const u32 e = ELEMENTS + CEB_ELEM_BYTES * i;
      put_vec4(e, {f32(2 * i), 0, 0, 1});
      put_vec4(e + 16, {f32(2 * i + 1), 0, 0, 1});
      put_words(e + 32, {100 + i, 200 + i, 300 + i, 400 + i});
    }
  }
  std::vector<u32> active_nodes() {
    std::vector<u32> out;
    for (u32 n = get_u32(PLST_ACTIVE + PLST_LIST_HEAD); n != 0; n = get_u32(n + LMN_NEXT))
      out.push_back(n);
    return out;
  }
  // A point query at p with radius r (no wall condition), not hit yet.
  void query(test::Vec4 p, f32 r) {
    for (u32 w = 0; w < CQ_BYTES; w += 4) put_u32(QUERY + w, 0);
    put_vec4(QUERY + CQ_END, p);
    put_f32(QUERY + CQ_RADIUS, r);
    put_f32(QUERY + CQ_RADIUS_V, 1.0f);
  }
  test::Vec4 vec(u32 a) { return {get_f32(a), get_f32(a + 4), get_f32(a + 8), get_f32(a + 12)}; }
};

TEST_F(PropList, ElementsTakeNodesUntilThePoolRunsDry) {
  elements(70);
  listmod_add_elements(ctx, OWNER, PART, 1);
  const std::vector<u32> nodes = active_nodes();
  ASSERT_EQ(nodes.size(), 64u);
  EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 64u);
  EXPECT_EQ(get_u32(PLST_FREE_COUNT), 0u);
  // the first node: its element copied once, its owner, part and matrix index
  const u32 n = nodes[0];
  EXPECT_EQ(get_u32(n + LMN_ELEMENT), ELEMENTS);
  EXPECT_EQ(get_u32(n + LMN_OWNER), OWNER);
  EXPECT_EQ(get_u32(n + LMN_PART), PART);
  EXPECT_EQ(get_u32(n + LMN_INDEX), 1u);
  EXPECT_EQ(vec(n + LMN_POINT_B), (test::Vec4{1, 0, 0, 1}));
  EXPECT_EQ(get_u32(n + LMN_WORDS + 12), 400u);
  EXPECT_EQ(get_u32(nodes[63] + LMN_ELEMENT), ELEMENTS + CEB_ELEM_BYTES * 63);
}

TEST_F(PropList, RemovalGivesBackOnlyTheOwnersNodes) {
  elements(3);
  listmod_add_elements(ctx, OWNER, PART, 0);
  listmod_add_elements(ctx, OTHER, PART, 0);
  listmod_add_elements(ctx, OWNER, PART, 0);
  listmod_remove_elements(ctx, OWNER);
  const std::vector<u32> nodes = active_nodes();
  ASSERT_EQ(nodes.size(), 3u);
  for (u32 n : nodes) EXPECT_EQ(get_u32(n + LMN_OWNER), OTHER);
  EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 3u);
  EXPECT_EQ(get_u32(PLST_FREE_COUNT), 61u);
  EXPECT_EQ(get_u32(PLST_FREE), 61u);  // the list's own count agrees
  // with the count at 0 the lists are left alone, even holding the owner's nodes
  listmod_add_elements(ctx, OWNER, PART, 0);
  put_u32(PLST_ACTIVE_COUNT, 0);
  listmod_remove_elements(ctx, OWNER);
  EXPECT_EQ(active_nodes().size(), 6u);
}

// Each point goes through the owner's local matrix, then the part, then the owner's world
// matrix: (x, 0, 0) + (0, 0, 3) + (0, 5, 0) + (10, 0, 0).
TEST_F(PropList, TheCollisionPassPlacesTheNodesAndTestsThem) {
  elements(2);
  listmod_add_elements(ctx, OWNER, PART, 1);
  const std::vector<u32> nodes = active_nodes();
  query({12.5f, 5.0f, 3.25f, 1.0f}, 0.5f);
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(vec(nodes[0] + LMN_POINT_A), (test::Vec4{10, 5, 3, 1}));
  EXPECT_EQ(vec(nodes[0] + LMN_POINT_B), (test::Vec4{11, 5, 3, 1}));
  EXPECT_EQ(vec(nodes[1] + LMN_POINT_A), (test::Vec4{12, 5, 3, 1}));
  EXPECT_EQ(vec(nodes[1] + LMN_POINT_B), (test::Vec4{13, 5, 3, 1}));
  EXPECT_EQ(get_u32(nodes[1] + LMN_WORDS), 101u);
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(QUERY + CQ_ELEMENT), nodes[1] + LMN_POINT_A);
  EXPECT_NEAR(get_f32(QUERY + CQ_T), 0.25f, 1e-6f);
  // The owner moves: the points follow from the source elements, the found hit stays.
  put_mat4(OWNER + GOBJ_MATRIX, translation(20, 0, 0));
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(vec(nodes[0] + LMN_POINT_A), (test::Vec4{20, 5, 3, 1}));
  EXPECT_EQ(vec(nodes[1] + LMN_POINT_B), (test::Vec4{23, 5, 3, 1}));
  EXPECT_EQ(get_u32(QUERY + CQ_ELEMENT), nodes[1] + LMN_POINT_A);
  EXPECT_NEAR(get_f32(QUERY + CQ_T), 0.25f, 1e-6f);
}

TEST_F(PropList, AnOwnerOutOfCollisionsKeepsItsNodesButIsNotTested) {
  elements(1);
  listmod_add_elements(ctx, OWNER, PART, 0);
  put_u8(OWNER + ST35_SHOWN, 0);
  query({10.5f, 5.0f, 0.0f, 1.0f}, 1.0f);
  listmod_apply_vec(ctx, QUERY);
  const u32 n = active_nodes().at(0);
  EXPECT_EQ(vec(n + LMN_POINT_A), (test::Vec4{0, 0, 0, 1}));  // not placed
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
  put_u8(OWNER + ST35_SHOWN, 1);
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 1u);
  EXPECT_EQ(get_u32(QUERY + CQ_ELEMENT), n + LMN_POINT_A);
}

// A node of a part its owner keeps no matrix of is not placed and not tested: part 2 of an owner
// of two, and part 0 of an owner reset to no parts (no matrices: the local matrix was once read
// from address 0); the owner's parts 0 and 1 are.
TEST_F(PropList, ANodeOfAPartTheOwnerNoLongerHasIsNotPlaced) {
  elements(1);
  for (u32 k = 0; k < 3; ++k) listmod_add_elements(ctx, OWNER, PART, s32(k));
  const std::vector<u32> nodes = active_nodes();
  ASSERT_EQ(nodes.size(), 3u);
  query({10.5f, 5.0f, 40.0f, 1.0f}, 0.5f);  // far from every node
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(vec(nodes[0] + LMN_POINT_A), (test::Vec4{10, 5, 0, 1}));
  EXPECT_EQ(vec(nodes[1] + LMN_POINT_A), (test::Vec4{10, 5, 3, 1}));
  EXPECT_EQ(vec(nodes[2] + LMN_POINT_A), (test::Vec4{0, 0, 0, 1})) << "part 2: not placed";
  put_u32(OWNER + ST35_PART_COUNT, 0);
  put_u32(OWNER + ST35_LOCALS, 0);
  put_mat4(OWNER + GOBJ_MATRIX, translation(20, 0, 0));
  query({20.5f, 5.0f, 0.0f, 1.0f}, 1.0f);  // where part 0's node would now be placed
  listmod_apply_vec(ctx, QUERY);
  EXPECT_EQ(vec(nodes[0] + LMN_POINT_A), (test::Vec4{10, 5, 0, 1})) << "left where it was";
  EXPECT_EQ(get_u32(QUERY + CQ_HIT), 0u);
}

// The level start and reset empty the chains and the presence bytes and give every node back to
// the free list; the frame step records each item's presence.
TEST_F(PropList, LevelStartResetAndFrameStepAtTheirEntries) {
  constexpr u32 WDATA = 0x620000;
  const auto used = [&] {
    elements(5);
    listmod_add_elements(ctx, OWNER, PART, 0);
    put_u32(PLST_HEADS + 4 * 3, OWNER);
    put_u8(PLST_PRESENT + 3, 1);
  };
  const auto emptied = [&] {
    EXPECT_EQ(get_u32(PLST_HEADS + 4 * 3), 0u);
    EXPECT_EQ(get_u8(PLST_PRESENT + 3), 0u);
    EXPECT_TRUE(active_nodes().empty());
    EXPECT_EQ(get_u32(PLST_ACTIVE_COUNT), 0u);
    EXPECT_EQ(get_u32(PLST_FREE_COUNT), PLST_NODE_COUNT);
    EXPECT_EQ(get_u32(PLST_FREE + PLST_LIST_HEAD), PLST_NODES);  // in address order
    EXPECT_EQ(get_u32(PLST_FREE), PLST_NODE_COUNT);
  };
  struct Row {
    u32 entry;
    std::function<void()> run, check;
  };
  const Row rows[] = {
      {0x2c3980, [&] { used(); call<void>(0x2c3980); }, emptied},
      {0x2c3990, [&] { used(); call<void>(0x2c3990); }, emptied},
      {0x2c3a80,
       [&] {
         put_u32(WORLD_DATA_WORD, WDATA);
         put_u32(WDATA + WD_ITEM_COUNT, 3);
         put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * 1, WORLD_DRIVER_PRESENT);
         put_u8(PLST_PRESENT + 2, 1);  // item 2 went away
         call<void>(0x2c3a80, 0.02f);
       },
       [&] {
         EXPECT_EQ(get_u8(PLST_PRESENT + 0), 0u);
         EXPECT_EQ(get_u8(PLST_PRESENT + 1), 1u);
         EXPECT_EQ(get_u8(PLST_PRESENT + 2), 0u);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << r.entry);
    r.run();
    r.check();
  }
}

}  // namespace prop_list_test
