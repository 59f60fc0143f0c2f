// Saved views, the modifier node pool, the node list and the modifier pass.
#include "tests/guest/paths/paths_fixture.h"

namespace paths_test {
namespace ctrl_modifiers_test {

// Covers two structures kept in the set at SET: a stack of saved views, and a doubly linked list
// of modifier nodes drawn from a fixed pool of eight. The view tests push and pop through the
// guest routines and compare the saved fields. The list tests take nodes from the pool, link them
// and run the pass, which calls each node through its table into a host callback that records what
// it saw and acts as the test asks. Results reach the next node, and at the end the set, through
// the modifier state.
constexpr u32 CTRL_OUT = WORK, EYE_OUT = WORK + 0x10, LOOK_OUT = WORK + 0x20;

u32 pool(u32 k) { return CTRL_NODE_POOL + CNODE_BYTES * k; }

class SavedViews : public PathsTest {
 protected:
  // Derives the whole view from one number, so a record shows which push made it: v = 2 gives eye
  // 2, look-at -2 and angles 42 and 52.
  void push(u32 ctrl, f32 v) {
    put_vec4(SET + PCS_EYE, {v, v, v, v});
    put_vec4(SET + PCS_LOOK_AT, {-v, -v, -v, -v});
    put_f32(SET + PCS_FOV, v + 40);
    put_f32(SET + PCS_FOV_H, v + 50);
    call<void>(0x14d930, SET, ctrl);
  }
};

TEST_F(SavedViews, AFourthPushDropsTheOldestAndPopsReturnNewestFirst) {
  push(CTRL_A, 1);
  push(CTRL_B, 2);
  push(CTRL_C, 3);
  push(OBJ_D, 4);
  // The stack holds three, so the fourth push moves CTRL_B into the bottom slot.
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK_COUNT), 3u);
  EXPECT_EQ(get_u32(SET + PCS_VIEW_STACK + CSV_CTRL), CTRL_B);
  EXPECT_EQ(get_f32(SET + PCS_VIEW_STACK + CSV_FOV), 42.0f);
  EXPECT_EQ(get_f32(SET + PCS_VIEW_STACK + CSV_FOV_H), 52.0f);
  const struct {
    u32 ctrl;
    f32 v;
  } want[] = {{OBJ_D, 4}, {CTRL_C, 3}, {CTRL_B, 2}};
  for (const auto& w : want) {
    put_f32(SET + PCS_FOV, 0);
    EXPECT_EQ(call<u32>(0x14da10, SET, CTRL_OUT, EYE_OUT, LOOK_OUT), 1u);
    EXPECT_EQ(get_u32(CTRL_OUT), w.ctrl);
    EXPECT_EQ(get_vec4(EYE_OUT), (Vec4{w.v, w.v, w.v, w.v}));
    EXPECT_EQ(get_vec4(LOOK_OUT), (Vec4{-w.v, -w.v, -w.v, -w.v}));
    EXPECT_EQ(get_f32(SET + PCS_FOV), 0.0f);  // the saved fov is not returned
  }
  // A marker: popping an empty stack returns 0 and leaves the output word as it was.
  put_u32(CTRL_OUT, 0x1234);
  EXPECT_EQ(call<u32>(0x14da10, SET, CTRL_OUT, EYE_OUT, LOOK_OUT), 0u);
  EXPECT_EQ(get_u32(CTRL_OUT), 0x1234u);
}

class Modifiers : public PathsTest {
 protected:
  struct NodeRun {
    u32 node;
    Vec4 eye, eye_start;
    f32 step;
  };
  std::vector<NodeRun> runs;
  // What each node does when applied: move the eye by dx, report remove, result.
  struct Behaviour {
    f32 dx = 0;
    u8 remove = 0;
    u32 result = 1;
    std::function<void()> also;
  };
  // Keyed by node address. A node without an entry gets the defaults on first use: no movement, no
  // removal, result 1.
  std::map<u32, Behaviour> behaviour;

  void SetUp() override {
    PathsTest::SetUp();
    place_set();
    // The pass calls the third entry of the table.
    put_vtable(NODE_TABLE, {0, 0, NODE_APPLY});
    on_call(NODE_APPLY, [this](GuestContext& c) {
      u32 node = reg_u32(c, R_A0), ms = reg_u32(c, R_A1);
      Vec4 eye = get_vec4(ms + CMS_EYE);
      // Recorded before the callback changes anything, so a run shows what the node received.
      runs.push_back({node, eye, get_vec4(ms + CMS_EYE_START), get_f32(ms + CMS_STEP)});
      Behaviour& b = behaviour[node];
      put_vec4(ms + CMS_OUT_EYE, {eye[0] + b.dx, eye[1], eye[2], eye[3]});
      put_vec4(ms + CMS_OUT_LOOK_AT, get_vec4(ms + CMS_LOOK_AT));
      // Adds one degree for each run, so the set's final angle counts the runs whose outputs were
      // taken.
      put_f32(ms + CMS_FOV, get_f32(ms + CMS_FOV) + 1);
      put_u8(ms + CMS_REMOVE, b.remove);
      if (b.also) b.also();
      reg_set_u32(c, R_V0, b.result);
    });
    call<void>(0x14de50);
  }
  // Takes a free record, runs the base constructor on it and then points its table at NODE_TABLE,
  // so the pass reaches the callback. Returns 0 when the pool is empty.
  u32 make() {
    u32 n = call<u32>(0x14df10);
    if (n == 0) return 0;
    EXPECT_EQ(call<u32>(0x14df70, n), n);
    put_u32(n + CNODE_TABLE, NODE_TABLE);
    return n;
  }
  void insert(u32 n) { call<void>(0x14cba0, SET, n); }
  std::vector<u32> list() {
    std::vector<u32> v;
    // Stops at 16, twice the pool size, so a loop in the links cannot hang the test.
    for (u32 n = get_u32(SET + PCS_MODIFIERS); n != 0 && v.size() < 16; n = get_u32(n + CNODE_NEXT))
      v.push_back(n);
    return v;
  }
};

TEST_F(Modifiers, PoolHandsOutEightRecordsAndTheBaseMarksThem) {
  // A stale link, which must be 0 once the record has been taken and constructed.
  put_u32(pool(3) + CNODE_PREV, 0x77);
  std::vector<u32> got;
  for (u32 k = 0; k < 8; ++k) got.push_back(make());
  EXPECT_EQ(got, (std::vector<u32>{pool(0), pool(1), pool(2), pool(3), pool(4), pool(5), pool(6),
                                   pool(7)}));
  EXPECT_EQ(get_u32(pool(3) + CNODE_PREV), 0u);
  EXPECT_EQ(call<u32>(0x14df10), 0u);
  // Record 5 is now the one free record, so the next request must find it.
  call<void>(0x14df60, pool(5));
  EXPECT_EQ(call<u32>(0x14df10), pool(5));
  // The reset frees all and keeps the table word and the previous link.
  put_u32(pool(2) + CNODE_PRIORITY, 9);
  put_u32(pool(2) + CNODE_NEXT, 0x55);
  put_u32(pool(2) + CNODE_PREV, 0x66);
  call<void>(0x14de50);
  EXPECT_EQ(get_u8(pool(2) + CNODE_IN_USE), 0);
  EXPECT_EQ(get_u32(pool(2) + CNODE_PRIORITY), 0u);
  EXPECT_EQ(get_u32(pool(2) + CNODE_NEXT), 0u);
  EXPECT_EQ(get_u32(pool(2) + CNODE_PREV), 0x66u);
  EXPECT_EQ(get_u32(pool(2) + CNODE_TABLE), NODE_TABLE);
  EXPECT_EQ(get_u32(pool(0) + CNODE_TABLE), NODE_TABLE);
}

TEST_F(Modifiers, InsertionKeepsPriorityOrderAndInsertionOrderAmongEquals) {
  u32 x = make(), y = make(), z = make(), w = make();
  insert(x);
  insert(y);
  insert(z);
  EXPECT_EQ(list(), (std::vector<u32>{x, y, z}));
  EXPECT_EQ(get_u32(y + CNODE_PREV), x);
  EXPECT_EQ(get_u32(z + CNODE_PREV), y);
  // Stored as 0xffffffff, this goes in front only if priorities are compared as signed numbers.
  put_u32(w + CNODE_PRIORITY, u32(-1));
  insert(w);  // a lower priority goes to the front
  EXPECT_EQ(list(), (std::vector<u32>{w, x, y, z}));
  EXPECT_EQ(get_u32(x + CNODE_PREV), w);
  // Emptying the list also returns its nodes to the pool.
  call<void>(0x14cc20, SET);
  EXPECT_EQ(get_u32(SET + PCS_MODIFIERS), 0u);
  for (u32 n : {x, y, z, w}) EXPECT_EQ(get_u8(n + CNODE_IN_USE), 0) << n;
}

TEST_F(Modifiers, PassRunsNodesInOrderAndRemovesFinishedOnes) {
  u32 x = make(), y = make(), z = make();
  insert(x);
  insert(y);
  insert(z);
  behaviour[x].dx = 1;
  behaviour[y].dx = 10;
  behaviour[y].remove = 1;  // finished, but its outputs still count
  behaviour[z].dx = 100;
  behaviour[z].result = 0;  // declines: outputs not taken
  put_vec4(SET + PCS_EYE, {0, 0, 0, 0});
  put_f32(SET + PCS_FOV, 45.0f);
  // The eye goes 0, 1, 11. The third node offers 111 but declines, so the set keeps 11, and its
  // angle is 45 + 1 + 1 = 47.
  call<void>(0x14da70, SET, 0.25f);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].eye, (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(runs[2].eye, (Vec4{11, 0, 0, 0}));
  // The start values stay those of the whole pass, whatever earlier nodes did.
  EXPECT_EQ(runs[2].eye_start, (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(runs[0].step, 0.25f);
  EXPECT_EQ(get_vec4(SET + PCS_EYE), (Vec4{11, 0, 0, 0}));
  EXPECT_EQ(get_f32(SET + PCS_FOV), 47.0f);
  EXPECT_EQ(list(), (std::vector<u32>{x, z}));
  EXPECT_EQ(get_u32(z + CNODE_PREV), x);
  EXPECT_EQ(get_u8(y + CNODE_IN_USE), 0);
}

TEST_F(Modifiers, NodesLinkedBehindTheCurrentOneRunInTheSamePass) {
  u32 x = make(), y = make();
  insert(x);
  // Links y while x is being applied. The pass must read x's next link after the call returns, or
  // y would wait for the next pass.
  behaviour[x].also = [&] { insert(y); };
  behaviour[y].remove = 1;
  call<void>(0x14da70, SET, 0.1f);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].node, y);
  EXPECT_EQ(list(), (std::vector<u32>{x}));
}

TEST_F(Modifiers, UnlinkFixesTheNeighboursAndTheHead) {
  u32 x = make(), y = make(), z = make();
  insert(x);
  insert(y);
  insert(z);
  call<void>(0x14db90, SET, x);
  EXPECT_EQ(list(), (std::vector<u32>{y, z}));
  EXPECT_EQ(get_u32(y + CNODE_PREV), 0u);
  EXPECT_EQ(get_u32(x + CNODE_NEXT), y);  // the node's own links stay
  // Removes the tail, leaving y as both head and end of the list.
  call<void>(0x14db90, SET, z);
  EXPECT_EQ(list(), (std::vector<u32>{y}));
}

}  // namespace ctrl_modifiers_test
}  // namespace paths_test
