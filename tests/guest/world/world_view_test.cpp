// The world view traversal through portals with real cameras into the real draw types: what is
// queued for which view and view slot, the camera table, clipped and linked passages; the draw
// tree's culling, light narrowing (seen in the light pass's lists) and node pass; fog and
// overlay into the effect renderers.
#include <cmath>
#include <string>

#include "guest/effect_renderers/effect_renderers.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "runtime/host/diag.h"
#include "tests/guest/world/view_fixture.h"
#include "tests/support/low_memory.h"

namespace world_module_test {
namespace view_cases {

constexpr u32 DRAW_VIEW = 0x2278f0, TRAVERSE = 0x227ae0, VISIT_MARK = 0x226490;
constexpr u32 TOUCH = 0x226780, LINK_CAMERA = 0x2275d0, SLOT_ADD = 0x2288b0;
constexpr u32 SLOT_CAMERA = 0x225660, SLOT_CURRENT = 0x225810, SLOT_SELECT = 0x225820;
constexpr u32 SET_OPEN = 0x225840, SEGMENT = 0x226680;
constexpr u32 TRAV_INIT = 0x2264e0, IS_FLAT = 0x224f90, DRAW_ENABLED = 0x224fa0;
constexpr u32 SET_CAMERA = 0x221a40;
constexpr u32 DRAW_TREE = 0x226600, VISIT = 0x22cc30, MASK = 0x22aba0, SUBMIT = 0x22abe0;
constexpr u32 PARTS = 0x226a60, LOD = 0x22aa80, FOG = 0x2284d0, OVERLAY = 0x2285f0;
constexpr u32 CELLIST_BUILD = 0x1ed1a0, LIGHT_HEAD = 0x40df84, LOD_PRODUCTS = 0x35dff0;
constexpr u32 ENABLE = 0x6c3000, LIST = 0x6c4000, Q = 0x6c5000, M = 0x6c6000, OBJ = 0x6c7000;

class WorldView : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    world(4, 3);
    for (u32 i = 0; i < 4; ++i) drawable(i);
    // A chain of rooms: 0 -p0- 1 -p1- 2 -p2- 3.
    portal(0, 0, 1, 1, 1);
    portal(1, 1, 2, 9, 9);
    portal(2, 2, 3, 9, 9);
    refs(0, {0});
    refs(1, {0, 1});
    refs(2, {1, 2});
    refs(3, {2});
    cam = camera(0, {0, 0, 0, 1});
  }
  // The per-view draw makes the camera the draw types' current view before the world draws.
  void draw() {
    dtype_set_current(ctx, cam, 1);
    call<void>(DRAW_VIEW, IMG, 0, cam);
  }
  u32 cam = 0;
};

TEST_F(WorldView, PortalDepthFromTheCameraItemBoundsTheChain) {
  struct Case {
    s32 depth;
    std::vector<u32> drawn;
  };
  for (const Case& k : {Case{0, {set_of(0)}}, Case{1, {set_of(0), set_of(1)}},
                        Case{2, {set_of(0), set_of(1), set_of(2)}},
                        Case{3, {set_of(0), set_of(1), set_of(2), set_of(3)}}}) {
    SCOPED_TRACE(k.depth);
    new_frame();
    put_u32(surface(0) + WP_DEPTH_0, u32(k.depth));
    draw();
    EXPECT_EQ(submitted(), k.drawn);
    ASSERT_EQ(stored(1).size(), 1u);  // entered even when it shows nothing
    EXPECT_EQ(stored(0), std::vector<u32>{get_u32(HEADS)});  // no camera taken back through p0
    EXPECT_EQ(visit(1, VIS_VISIBLE), k.depth >= 1 ? 1u : 0u);
    EXPECT_EQ(get_u32(WORLD_VU1_CAMERA), cam);
    // Each item is queued for the camera it is seen with: the frame's camera for its own item,
    // the camera table's copy for the others; none through a view slot.
    const std::vector<Queued> q = queued();
    ASSERT_EQ(q.size(), k.drawn.size());
    EXPECT_EQ(q[0].view, cam);
    if (q.size() > 1) {
      EXPECT_EQ(q[1].view, stored(1)[0]);
    }
    for (const Queued& n : q) EXPECT_EQ(n.slot, -1);
  }
}

TEST_F(WorldView, HiddenCameraItemDrawsOnlyTheAlwaysDrawnItemsWithoutTheirPortals) {
  put_u32(item(0) + WI_HIDE, 1);
  put_u32(IMG + WD_ALWAYS_DRAWN, 1u << 2);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{set_of(2)});
  EXPECT_EQ(visit(0, VIS_VISIBLE), 0u);
  EXPECT_EQ(visit(3, VIS_VISIBLE), 0u);
}

// The view's item is a number a script gives the camera director: one that names none of the
// world's items is no place to look from. Only the items drawn from everywhere are drawn, with
// none of their portals passed (as for a hidden item); nothing is read past the item table or
// through the word it would hold.
TEST_F(WorldView, AStartNamingNoItemDrawsOnlyTheAlwaysDrawnItems) {
  put_u32(IMG + WD_ALWAYS_DRAWN, 1u << 2);
  for (s32 start : {4, -1, 0x7fffffff, s32(0x80000000)}) {
    SCOPED_TRACE(start);
    new_frame();
    dtype_set_current(ctx, cam, 1);
    EXPECT_TRUE(test::low_memory_kept([&] { call<void>(DRAW_VIEW, IMG, u32(start), cam); }));
    EXPECT_EQ(submitted(), std::vector<u32>{set_of(2)});
    EXPECT_EQ(visit(0, VIS_VISIBLE), 0u);
  }
}

TEST_F(WorldView, AnItemReachedTwiceSubmitsOnceButStoresBothCameras) {
  put_u32(IMG + WD_ALWAYS_DRAWN, 1u << 1);
  // The frame's camera in pass 0: the working copy, tagged for pass 1 once its item is drawn,
  // is another camera to the camera table.
  put_u32(cam + CAMERA_TAG, 0);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(1)}));
  const std::vector<u32> item1 = stored(1);
  ASSERT_EQ(item1.size(), 2u);  // the working copy behind p0 and the frame camera itself
  // The draw types' views: the frame camera, then the copy, then the frame camera again for
  // the always-drawn pass (its render-list bucket found again).
  EXPECT_EQ(get_u32(DTYPE_VIEW), cam);
  EXPECT_EQ(get_u32(RLIST_USED), 2u);
  EXPECT_EQ(queued()[1].view, get_u32(HEADS + 4));
}

TEST_F(WorldView, AbsentOrClosedTargetsEndTheBranch) {
  put_u32(surface(0) + WP_DEPTH_0, 3);
  put_u16(surface(1) + WP_OPEN, 0);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(1)}));
  new_frame();
  put_u16(surface(1) + WP_OPEN, 1);
  put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * 1, 0);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{set_of(0)});
}

TEST_F(WorldView, FlatWorldDrawsEnabledPresentItemsAndMarksNoVisit) {
  put_u8(WORLD_STATE + WS_FLAT, 1);
  put_u32(WORLD_STATE + WS_DRAW_ENABLE, ENABLE);
  put_bytes(ENABLE, {1, 0, 1, 1});
  put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * 3, 0);
  put_u32(IMG + WD_ALWAYS_DRAWN, 0xf);
  EXPECT_EQ(call<u32>(IS_FLAT), 1u);
  EXPECT_EQ(call<u32>(DRAW_ENABLED, 1), 0u);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(2)}));
  EXPECT_EQ(stored(0).size() + stored(2).size(), 2u);
  EXPECT_EQ(stored(1).size() + stored(3).size(), 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(visit(i, VIS_CAMERA_INDEX), 0xffffffffu);
  // No view of its own is made current: the items go to the draw types under the view the
  // per-view draw made current.
  EXPECT_EQ(get_u32(DTYPE_VIEW), cam);
  for (const Queued& q : queued()) EXPECT_EQ(q.view, cam);
}

// A flat world whose item flags the heap could not give (its word 0): no item is drawn, and no
// flag is read in the page at address 0 (the fixture's watch).
TEST_F(WorldView, FlatWorldWithoutItsItemFlagsDrawsNoItem) {
  put_u8(WORLD_STATE + WS_FLAT, 1);
  put_u32(WORLD_STATE + WS_DRAW_ENABLE, 0);
  put_u32(IMG + WD_ALWAYS_DRAWN, 0xf);
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(call<u32>(DRAW_ENABLED, i), 0u) << i;
  draw();
  EXPECT_TRUE(submitted().empty());
  for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(stored(i).empty()) << i;
}

TEST_F(WorldView, ClippedPortalIsPassedOnlyWhenSomethingIsLeft) {
  put_u16(surface(0) + WP_FLAGS, WP_FLAG_CLIP);
  // Facing away from the portal 25 ahead of it, nothing of it is left in view.
  cam = camera(0, {0, -20, 0, 1}, 3.14159274f);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{set_of(0)});
  EXPECT_TRUE(stored(1).empty());
  // Facing it: item 1 is drawn with the view narrowed to the portal (1 to each side at 25).
  new_frame();
  cam = camera(0, {0, -20, 0, 1});
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(1)}));
  ASSERT_EQ(stored(1).size(), 1u);
  const Vec4 narrowed = slopes(stored(1)[0]), frame = slopes(cam);
  EXPECT_GT(frame[0], 0.3f);
  EXPECT_NEAR(narrowed[0], 1.0f / 25, 1e-3f);
  EXPECT_NEAR(narrowed[2], 1.0f / 25, 1e-3f);
  EXPECT_EQ(queued()[1].view, stored(1)[0]);
}

TEST_F(WorldView, TouchTestCountsADistanceOfExactlyTheReach) {
  put_f32(Q + CQ_RADIUS_SQ, 1.0f);
  struct Case {
    f32 y;
    u32 hit;
  };
  for (const Case& k : {Case{4.0f, 1}, Case{3.9f, 0}, Case{5.5f, 1}}) {
    SCOPED_TRACE(k.y);
    put_u32(Q + CQ_HIT, 0);
    put_vec4(Q + CQ_START, {0.5f, k.y, -0.5f, 0});
    call<void>(TOUCH, surface(0), Q);
    EXPECT_EQ(get_u32(Q + CQ_HIT), k.hit);
  }
  // A camera that touches a clip-flagged portal passes it without clipping: item 1 is drawn
  // with the camera's whole view.
  put_u16(surface(0) + WP_FLAGS, WP_FLAG_CLIP);
  cam = camera(0, {0, 4.5f, 0, 1});
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(1)}));
  ASSERT_EQ(stored(1).size(), 1u);
  EXPECT_EQ(slopes(stored(1)[0]), slopes(cam));
}

TEST_F(WorldView, LinkedPortalAddsAViewSlotThatTheItemIsMarkedWith) {
  // p0 leads to portal 2: both frames unturned, portal 2 ten to the right.
  portal(0, 0, 1, 1, 1, WP_FLAG_LINKED);
  put_words(surface(0) + WP_LINK_0, {2, 2, 0, 0});
  put_mat4(surface(0) + WP_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}});
  put_mat4(surface(2) + WP_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 5, 0, 1}}});
  put_u32(WORLD_STATE + WS_SLOT_COUNT, 0);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{set_of(0), set_of(1)}));
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_COUNT), 1u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_PORTALS), surface(0));
  EXPECT_EQ(visit(1, VIS_CAMERA_FLAG), 1u);
  EXPECT_EQ(visit(1, VIS_CAMERA_INDEX), 0u);
  EXPECT_EQ(visit(0, VIS_CAMERA_FLAG), 0u);
  // Item 1 went to the draw types while view slot 0 was current, item 0 under none.
  EXPECT_EQ(queued()[0].slot, -1);
  EXPECT_EQ(queued()[1].slot, 0);
  EXPECT_EQ(call<s32>(SLOT_CURRENT), 0);  // the last item drawn was seen through slot 0
  const u32 after = call<u32>(SLOT_CAMERA, 0);
  EXPECT_EQ(after, WORLD_STATE + WS_SLOT_AFTER);
  EXPECT_EQ(get_u32(after + CAMERA_TAG), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_BEFORE + CAMERA_TAG), 1u);  // the working camera
  EXPECT_EQ(call<u32>(SLOT_CAMERA, -1), 0u);
  EXPECT_EQ(call<u32>(SLOT_CAMERA, 1), 0u);
  // A full slot table refuses the linked passage.
  new_frame();
  put_u32(WORLD_STATE + WS_SLOT_COUNT, VIEW_SLOT_LIMIT);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{set_of(0)});
  EXPECT_EQ(call<s32>(SLOT_ADD, WORLD_STATE, surface(0), cam, cam, M), -1);
}

TEST_F(WorldView, LinkCameraTurnsHalfWhenTheLinkedSideEqualsTheSide) {
  struct Case {
    u32 side, link_side;
    f32 r0x, r3x;
  };
  Mat4 p = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}};
  Mat4 other = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
  put_mat4(surface(0) + WP_FRAME, p);
  put_mat4(surface(2) + WP_FRAME, other);
  const u32 src = camera(1, {0, -20, 0, 1}), dst = camera(2, {0, 0, 0, 1});
  for (const Case& k : {Case{0, 0, -1, 10}, Case{0, 1, 1, -10}, Case{1, 1, -1, 10}}) {
    SCOPED_TRACE(k.side * 2 + k.link_side);
    put_words(surface(0) + WP_LINK_0, {2, 2, k.link_side, k.link_side});
    EXPECT_EQ(call<u32>(LINK_CAMERA, IMG, k.side, surface(0), src, dst, M), 1u);
    const Mat4 m = get_mat4(M);
    EXPECT_NEAR(m[0][0], k.r0x, 1e-4);
    EXPECT_NEAR(m[3][0], k.r3x, 1e-4);
    EXPECT_NEAR(m[3][1], 5.0f, 1e-4);  // the game's sine of the half turn
    EXPECT_EQ(get_f32(dst + WCAM_NEAR), 23.0f);  // distance 25 to the box centre less its size 2
    // The destination sees through the link: its view is M times the source's.
    put_mat4(OBJ, m);
    mat4_mul_inplace(ctx, OBJ, src + CAMERA_VIEW);
    const Mat4 want = get_mat4(OBJ), got = get_mat4(dst + CAMERA_VIEW);
    for (u32 r = 0; r < 4; ++r)
      for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-3) << r << c;
    EXPECT_EQ(get_u16(dst + CAMERA_VIEWPORT), 640u);  // the source's screen area
  }
  // A camera inside the portal box keeps the source's near distance; a missing link builds
  // nothing.
  camera(1, {0, 5, 0, 1});
  call<u32>(LINK_CAMERA, IMG, 0u, surface(0), src, dst, M);
  EXPECT_EQ(get_f32(dst + WCAM_NEAR), get_f32(src + WCAM_NEAR));
  put_u32(surface(0) + WP_LINK_0, 0xffffffff);
  put_f32(dst + WCAM_NEAR, 0.5f);
  EXPECT_EQ(call<u32>(LINK_CAMERA, IMG, 0u, surface(0), src, dst, M), 0u);
  EXPECT_EQ(get_f32(dst + WCAM_NEAR), 0.5f);
}

TEST_F(WorldView, SlotsAndOpenValues) {
  call<void>(SLOT_SELECT, 2);
  EXPECT_EQ(call<s32>(SLOT_CURRENT), 2);
  put_u32(WORLD_STATE + WS_SLOT_COUNT, 0);
  EXPECT_EQ(call<s32>(SLOT_ADD, WORLD_STATE, surface(1), cam, cam, M), 0);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_COUNT), 1u);
  EXPECT_EQ(get_f32(WORLD_STATE + WS_SLOT_AFTER + CAM_POINT + 4), get_f32(cam + CAM_POINT + 4));
  struct Case {
    s32 index;
    u32 value;
    u16 open0, open2;
  };
  put_u16(surface(0) + WP_OPEN, 0);
  for (const Case& k : {Case{0, 0x101, 1, 1}, Case{-1, 0, 1, 1}, Case{3, 0, 1, 1}, Case{2, 0, 1, 0}}) {
    SCOPED_TRACE(k.index);
    call<void>(SET_OPEN, k.index, k.value);
    EXPECT_EQ(get_u16(surface(0) + WP_OPEN), k.open0);
    EXPECT_EQ(get_u16(surface(2) + WP_OPEN), k.open2);
  }
}

TEST_F(WorldView, SegmentThroughAPortalReportsItsSide) {
  struct Case {
    Vec4 s, e;
    u32 hit, front;
  };
  for (const Case& k : {Case{{0.5f, 0, -0.5f, 0}, {0.5f, 10, -0.5f, 0}, 1, 0},
                        Case{{0.5f, 10, -0.5f, 0}, {0.5f, 0, -0.5f, 0}, 1, 1},
                        Case{{5, 0, 0, 0}, {5, 10, 0, 0}, 0, 0}}) {
    SCOPED_TRACE(k.s[1]);
    segment(Q, k.s, k.e);
    put_u32(Q + CQ_HIT, 0), put_u32(Q + CQ_ITEM, 7);
    call<void>(SEGMENT, surface(0), Q);
    EXPECT_EQ(get_u32(Q + CQ_HIT), k.hit);
    EXPECT_EQ(get_u32(Q + CQ_ITEM), k.hit ? k.front : 7u);
    if (k.hit) {
      EXPECT_EQ(get_f32(Q + CQ_T), 0.5f);
      EXPECT_EQ(get_u32(Q + CQ_TRI), surface(0) + WP_TRI_0);
    }
  }
}

TEST_F(WorldView, SmallEntriesDoTheirOwnWork) {
  put_words(LIST, {0xaa, 0xbb, 0xcc, 0xdd, 0xee});
  EXPECT_EQ(call<u32>(TRAV_INIT, LIST), LIST);
  EXPECT_EQ(get_u32(LIST + WTR_ITEM), 0xaau);
  EXPECT_EQ(get_u8(LIST + WTR_INSIDE), 0u);
  EXPECT_EQ(get_u32(LIST + WTR_DEPTH), 0u);
  EXPECT_EQ(get_u32(LIST + WTR_SLOT), 0xffffffffu);
  call<void>(SET_CAMERA, 0x1234u);
  EXPECT_EQ(get_u32(WORLD_VU1_CAMERA), 0x1234u);
  put_u32(item(2) + WI_INDEX, 2);
  call<void>(VISIT_MARK, WORLD_STATE + WS_VISIT_LIST, item(2), 3);
  EXPECT_EQ(visit(2, VIS_VISIBLE), 1u);
  EXPECT_EQ(visit(2, VIS_CAMERA_FLAG), 1u);
  EXPECT_EQ(visit(2, VIS_CAMERA_INDEX), 3u);
  // A list whose count is 0 is left alone.
  put_u32(WORLD_STATE + WS_VISIT_COUNT, 0);
  call<void>(0x226430, WORLD_STATE + WS_VISIT_LIST);
  EXPECT_EQ(visit(2, VIS_VISIBLE), 1u);
  // Traversal of a record with the inside flag and depth 0 draws nothing.
  put_words(LIST, {item(1), 0, 1, 0, 0xffffffff});
  call<void>(TRAVERSE, IMG, LIST, cam);
  EXPECT_TRUE(submitted().empty());
}

// ---- draw-tree culling, lights and submission ----

// Each node's set: a batch of draw type 0x1012 (queued with the node's flags and placement)
// and one of the light pass's type 0x1040 (queued in the light lists its mask names), both
// with the node's data word.
class DrawTree : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    world(1);
    cam = camera(0, {0, 0, 0, 1});
    dtype_set_current(ctx, cam, 1);  // as the traversal does before an item's tree
    root = draw_node(0, 0, -10, 10, node_set(0xd0));
    child = draw_node(0, root, -1, 1, node_set(0xd1));
    light(0, 0, {0, 0, 0, 0}, 1);
    light(1, 5, {15, 0, 0, 0}, 6);
    light(2, 3, {50, 0, 0, 0}, 1);
    call<void>(CELLIST_BUILD, LIST);
  }
  u32 node_set(u32 data) { return batch_set(ctx, SETS + 0x100 * sets_++, 1, {0x1012, 0x1040}, data); }
  // A new frame of the draw types (which leaves no current view) and the camera current again,
  // as the traversal makes it before an item's tree.
  void next_frame() {
    clear_queued(ctx);
    dtype_set_current(ctx, cam, 1);
  }
  void light(u32 k, u32 index, Vec4 at, f32 radius) {
    const u32 l = LIGHTS + 0x100 * k;
    put_u32(l, index);
    put_vec4(l + 16, at);
    put_f32(l + 92, radius);
    put_u32(l + 128, get_u32(LIGHT_HEAD));
    put_u32(LIGHT_HEAD, l);
  }
  u32 cells() {
    u32 n = 0;
    for (u32 cell = get_u32(LIST + WLL_USED); cell != 0; cell = get_u32(cell + WLL_CELL_NEXT)) ++n;
    return n;
  }
  // The lights whose list of the light pass holds the batch with data `data`, and the flags of
  // its record there.
  std::vector<u32> lit(u32 data) {
    std::vector<u32> out;
    const u32 block = RPASS_LIGHT_LISTS + RPASS_LIGHT_LIST_BLOCK * get_u32(cam + CAMERA_TAG);
    for (u32 i = 0; i < LIGHT_COUNT; ++i)
      for (u32 r = get_u32(block + 4 * i); r != 0; r = get_u32(r + LDR_NEXT))
        if (get_u32(r + LDR_DATA) == data) out.push_back(i);
    return out;
  }
  void new_lights() {
    put_u32(RPASS_LIGHT_POOL_USED, 0);
    for (u32 k = 0; k < 2 * RPASS_LIGHT_LIST_BLOCK; k += 4) put_u32(RPASS_LIGHT_LISTS + k, 0);
  }
  // The clip flags the box test gives a node's box for the camera, less bit 1.
  u32 clip_flags(u32 node) {
    put_u32(OBJ, 0);
    view_test_box(ctx, cam + WCAM_FRUSTUM, node + WDN_BOX_MIN, node + WDN_BOX_MAX, OBJ);
    return get_u32(OBJ) & ~2u;
  }
  u32 cam = 0, root = 0, child = 0, sets_ = 0;
};

TEST_F(DrawTree, EachNodeGetsTheLightsInItsReachAndItsClipFlags) {
  struct Case {
    Vec4 at;
    bool inside;
  };
  // From 50 behind, the whole tree lies inside the view: no node is tested below the root and
  // no plane is straddled; from within the root's box its planes are.
  for (const Case& k : {Case{{0, -50, 0, 1}, true}, Case{{0, 0, 0, 1}, false}}) {
    SCOPED_TRACE(k.inside);
    next_frame();
    new_lights();
    camera(0, k.at);
    dtype_set_current(ctx, cam, 1);
    put_u32(WORLD_FRAME_COUNTER, get_u32(WORLD_FRAME_COUNTER) + 1);
    call<void>(VISIT, root, 0, cam, LIST, 1);
    const std::vector<Queued> q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].set, SETS);
    EXPECT_EQ(q[1].set, SETS + 0x100);
    const u32 f = k.inside ? 0u : clip_flags(root);
    if (!k.inside) {
      EXPECT_NE(f, 0u);
    }
    EXPECT_EQ(q[0].flags, f);
    EXPECT_EQ(q[1].flags, k.inside ? 0u : clip_flags(child));
    EXPECT_EQ(q[0].owner, 0u);  // no placement
    EXPECT_EQ(q[0].view, cam);
    EXPECT_EQ(lit(0xd0), (std::vector<u32>{0, 5}));  // lights 0 and 5 reach the root
    EXPECT_EQ(lit(0xd1), std::vector<u32>{0});        // only light 0 the child
    EXPECT_EQ(cells(), 3u);  // every light taken out for a subtree is back
  }
}

TEST_F(DrawTree, ANodeSubmitsOncePerFrameAndOnlyWhenSeen) {
  put_u32(root + WDN_VISIT, WDN_VISIT_ATTACHED);
  camera(0, {0, 50, 0, 1});  // looking away from the tree
  call<void>(VISIT, root, 0, cam, LIST, 1);
  EXPECT_TRUE(submitted().empty());
  EXPECT_EQ(get_u32(root + WDN_VISIT), WDN_VISIT_ATTACHED);  // outside: not stamped
  // The texture projectors' node pass: one projector at the origin, the root's resource holding
  // a projectable batch; each stamped node in its reach gets a copy queued with its flags.
  vu1draw_b_init(ctx);
  put_u32(root + WDN_RES, 0);
  const u32 res = TREES + 0x8000, list = res + 0x40;
  const u32 projectable = batch_set(ctx, SETS + 0x800, 1, {0x1011}, 0x77);
  put_u32(res + DRES_COUNT, 1), put_u32(res + DRES_ENTRIES, list), put_u32(list, projectable);
  put_u32(root + WDN_RES, res);
  put_u32(B_PROJECTORS + TPROJ_IN_USE, 1);
  put_u32(B_PROJECTORS + TPROJ_HOLDER, OBJ);
  put_u32(OBJ + 20, 0x5150);  // the holder's texture Surface
  put_u32(WORLD_NODE_HOOK_ON, 1);
  camera(0, {0, 0, 0, 1});
  call<void>(VISIT, root, 0, cam, LIST, 1);
  call<void>(VISIT, root, 0, cam, LIST, 1);
  EXPECT_EQ(get_u32(root + WDN_VISIT), WDN_VISIT_ATTACHED | get_u32(WORLD_FRAME_COUNTER));
  EXPECT_EQ(get_u32(B_COPY_COUNT), 1u);  // the root's batch, once: the child has none
  const std::vector<u32> sets = submitted();
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0], projectable);
  EXPECT_EQ(sets[1], B_COPY_ELEMENTS);  // the projector's copy, after the root's own
  EXPECT_EQ(get_u32(B_COPY_BATCHES + DB_DATA), 0x77u);
  EXPECT_EQ(get_u32(B_COPY_TEXTURES + 4), 0x5150u);
  EXPECT_EQ(sets[2], SETS + 0x100);
  // A wholly visible root needs no box test below it: a child outside the view still submits.
  next_frame();
  put_u32(WORLD_NODE_HOOK_ON, 0);
  put_u32(WORLD_FRAME_COUNTER, 7);
  camera(0, {0, -50, 0, 1});
  put_vec4(child + WDN_BOX_MIN, {500, 500, 500, 0}), put_vec4(child + WDN_BOX_MAX, {600, 600, 600, 0});
  call<void>(DRAW_TREE, item(0), cam);
  EXPECT_EQ(submitted(), (std::vector<u32>{projectable, SETS + 0x100}));
}

TEST_F(DrawTree, SlotsWithoutResourcesAreSkipped) {
  const u32 slots = TREES + 0x8000, s1 = slots + 0x100, s2 = slots + 0x200, res = slots + 0x300;
  const u32 f1 = batch_set(ctx, SETS + 0x800, 1, {0x1012}), f2 = batch_set(ctx, SETS + 0x900, 1, {0x1012});
  put_u32(root + WDN_SLOT_COUNT, 3);
  put_u32(root + WDN_SLOTS, slots);
  put_words(slots, {0, s1, s2});
  put_u32(s2 + DSLOT_RES, res);
  put_words(res + DRES_COUNT, {2});
  put_u32(res + DRES_ENTRIES, res + 0x40);
  put_words(res + 0x40, {f1, f2});
  put_u32(root + NODE_CHILD_COUNT, 0);
  call<void>(VISIT, root, 0, cam, LIST, 0);
  const std::vector<Queued> q = queued();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[1].set, f1); EXPECT_EQ(q[1].owner, s2);  // placed by their slot
  EXPECT_EQ(q[2].set, f2); EXPECT_EQ(q[2].owner, s2);
  EXPECT_EQ(call<u32>(MASK, 0, 0, 0, 0, 0u), 0u);
  EXPECT_EQ(call<u32>(MASK, 0, 0, 0, 0, LIST), 0x29u);
}

TEST_F(DrawTree, ObjectPartsSubmitEachPartWithItsMatrix) {
  const u32 rec = OBJ + 0x100, table = OBJ + 0x200;
  put_u32(OBJ + OBJ_PARTS_RECORD, rec);
  put_u32(rec + PARTS_RES, table);
  put_words(table, {get_u32(root + WDN_RES), get_u32(child + WDN_RES)});
  struct Case {
    u32 on, count;
    std::vector<u32> sets;
  };
  for (const Case& k : {Case{0, 2, {}}, Case{1, 0, {}}, Case{1, 2, {SETS, SETS + 0x100}}}) {
    next_frame();
    new_lights();
    put_u32(OBJ + OBJ_PARTS_ON, k.on);
    put_u32(rec + PARTS_COUNT, k.count);
    call<void>(PARTS, OBJ, 0, 0x21u, 0x30u, M);
    EXPECT_EQ(submitted(), k.sets);
  }
  const std::vector<Queued> q = queued();
  EXPECT_EQ(q[1].owner, M + 64);
  EXPECT_EQ(q[1].flags, 0x30u);
  EXPECT_EQ(lit(0xd1), (std::vector<u32>{0, 5}));  // the parts' light mask
  next_frame();
  call<void>(SUBMIT, get_u32(root + WDN_RES), 0, 0x7u, 0x9u, 0x44u);
  EXPECT_EQ(queued()[0].owner, 0x44u);
  EXPECT_EQ(queued()[0].flags, 0x7u);
}

TEST_F(DrawTree, LodFactorsOfAFortyFiveDegreeView) {
  put_f32(WORLD_ENV_SCALE, 2.0f);
  call<void>(LOD, cam);
  for (u32 i = 0; i < WORLD_LOD_ENTRIES; ++i) {
    SCOPED_TRACE(i);
    const f32 want = -0.9f * std::log2(680.0f / f32(1u << i));
    EXPECT_NEAR(get_f32(WORLD_LOD_TABLE + 4 * i), want, 1e-4f);
    EXPECT_EQ(get_f32(LOD_PRODUCTS + 4 * i), get_f32(WORLD_LOD_TABLE + 4 * i) * 2.0f);
  }
}

// ---- fog and overlay ----

class FogOverlay : public ViewTest {
 protected:
  static constexpr u32 FOGS = 0x6c8000, OVERLAYS = 0x6c9000;
  void SetUp() override {
    ViewTest::SetUp();
    world(4);
    put_u32(WORLD_STATE + WS_FOG_CURRENT, 0xffffffff);
    put_u32(IMG + WD_FOG_TABLE, FOGS);
    put_u32(IMG + WD_OVERLAY_TABLE, OVERLAYS);
    const s32 fog[4] = {3, -1, 5, 3};
    for (u32 i = 0; i < 4; ++i) {
      put_u32(item(i) + WI_FOG_INDEX, u32(fog[i]));
      put_u32(item(i) + WI_OVERLAY_INDEX, i == 1 ? 0xffffffff : i);
    }
    const u32 e = FOGS + FE_BYTES * 5;
    put_words(e, {0x30007, f32_bits(2.5f), f32_bits(1.5f), 0x302010, 0x605040, f32_bits(9.0f)});
    put_u32(OVERLAYS + OVERLAY_BYTES * 2, 0xff203040);
  }
  // The fog's transition time when this call started one, else -1.
  f32 blend(s32 item) {
    put_u8(FOG_ACTIVE, 0);
    call<void>(FOG, IMG, item);
    return get_u8(FOG_ACTIVE) != 0 ? get_f32(FOG_DURATION) : -1.0f;
  }
};

TEST_F(FogOverlay, FogChangesOnlyWhenTheItemNamesAnotherEntry) {
  struct Case {
    std::vector<s32> items;
    std::vector<f32> blends;
  };
  for (const Case& k : {Case{{0, 1, 0}, {0.0f, -1, -1}}, Case{{0, 2, 0}, {0.0f, 2.0f, 2.0f}},
                        Case{{1, 1}, {-1, -1}}}) {
    put_u32(WORLD_STATE + WS_FOG_CURRENT, 0xffffffff);
    std::vector<f32> blends;
    for (s32 i : k.items) blends.push_back(blend(i));
    EXPECT_EQ(blends, k.blends);
  }
  // What a change to entry 5 hands over to the depth fog.
  EXPECT_EQ(blend(2), 0.0f);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 5u);
  EXPECT_EQ(get_u32(FOG_MODE), 7u);
  EXPECT_EQ(get_u8(FOG_CAMERA_START), 1u);
  EXPECT_EQ(get_u8(FOG_ENABLE), 1u);
  EXPECT_EQ(get_f32(FOG_RANGE), 1.5f);
  EXPECT_EQ(get_f32(FOG_DENSITY), 2.5f);
  EXPECT_EQ(get_f32(FOG_RAMP_DISTANCE), 9.0f);
  auto rgb = [&](u32 at) {
    return std::vector<u32>{get_u32(at), get_u32(at + 4), get_u32(at + 8)};
  };
  EXPECT_EQ(rgb(FOG_END_TARGET), (std::vector<u32>{0x10, 0x20, 0x30}));
  EXPECT_EQ(rgb(FOG_START_TARGET), (std::vector<u32>{0x40, 0x50, 0x60}));
  EXPECT_EQ(get_f32(FOG_RANGE_TARGET), 1.5f);
  EXPECT_EQ(get_f32(FOG_DENSITY_TARGET), 2.5f);
  // A world without a fog table keeps the fog in force.
  put_u32(IMG + WD_FOG_TABLE, 0);
  EXPECT_EQ(blend(0), -1.0f);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 5u);
}

TEST_F(FogOverlay, OverlayFollowsTheItemEveryFrame) {
  put_u8(FXR_FILTER_OVERRIDE, 0);
  call<void>(OVERLAY, IMG, 2);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 1u);
  EXPECT_EQ(get_u8(FXR_FILTER_RED), 0x40u);
  EXPECT_EQ(get_u8(FXR_FILTER_GREEN), 0x30u);
  EXPECT_EQ(get_u8(FXR_FILTER_BLUE), 0x20u);
  call<void>(OVERLAY, IMG, 1);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);
  EXPECT_EQ(get_u8(FXR_FILTER_RED), 0u);
  call<void>(OVERLAY, IMG, 2);
  put_u32(IMG + WD_OVERLAY_TABLE, 0);
  call<void>(OVERLAY, IMG, 2);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);
}

// An index below -1 names no entry (the world check holds the tables to the entries at 0 and
// above that the items name): the item's fog is not applied and its overlay is off, one line for
// each table; nothing before either table is read (the words there were once taken as an entry:
// mode 0x7777 and fog on from the fog table, the overlay's colour from the word before its
// table). So is an item index that names no item, as in a world of no items, whose item table
// word is 0: fog and overlay read no item (they once read the table at 0 and the item at 0x6c).
TEST_F(FogOverlay, AnIndexOutsideItsTableAndAnItemOfNoneAreNoEntry) {
  put_words(FOGS - 2 * FE_BYTES, {0x17777, f32_bits(2.5f), f32_bits(1.5f), 0x302010, 0x605040});
  put_u32(OVERLAYS - 2 * OVERLAY_BYTES, 0xff203040);
  put_u32(item(0) + WI_FOG_INDEX, u32(-2));
  put_u32(item(0) + WI_OVERLAY_INDEX, u32(-2));
  host::diag_limits_reset();
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    put_u8(FXR_FILTER_ENABLE, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(blend(0), -1.0f) << "no fog applied";
    call<void>(OVERLAY, IMG, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 0xffffffffu);
    EXPECT_EQ(get_u8(FOG_ENABLE), 0u);
    EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u) << "the overlay off";
    EXPECT_EQ(err, frame == 0 ? "[world] item 0 names fog entry -2: it has none\n"
                                "[world] item 0 names overlay entry -2: it has none\n"
                              : "");
  }
  // No items: the item table word 0 (reading it would reach the page at address 0).
  put_u32(IMG + WD_ITEM_COUNT, 0);
  put_u32(IMG + WD_ITEMS, 0);
  put_u8(FXR_FILTER_ENABLE, 1);
  EXPECT_EQ(blend(0), -1.0f);
  call<void>(OVERLAY, IMG, 0);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 0xffffffffu);
}

}  // namespace view_cases
}  // namespace world_module_test
