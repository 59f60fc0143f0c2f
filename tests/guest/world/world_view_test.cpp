#include <cmath>

#include "guest/effect_renderers/effect_renderers.h"
#include "tests/guest/world/view_fixture.h"

namespace world_module_test {
namespace view_cases {

constexpr u32 DRAW_VIEW = 0x2278f0, TRAVERSE = 0x227ae0, VISIT_MARK = 0x226490;
constexpr u32 TOUCH = 0x226780, LINK_CAMERA = 0x2275d0, SLOT_ADD = 0x2288b0;
constexpr u32 SLOT_CAMERA = 0x225660, SLOT_CURRENT = 0x225810, SLOT_SELECT = 0x225820;
constexpr u32 PASS_CLEAR = 0x224fc0, SET_OPEN = 0x225840, SEGMENT = 0x226680;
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
  void draw() { call<void>(DRAW_VIEW, IMG, 0, cam); }
  u32 cam = 0;
};

TEST_F(WorldView, PortalDepthFromTheCameraItemBoundsTheChain) {
  struct Case {
    s32 depth;
    std::vector<u32> drawn;
    u32 cameras_of_item1;
  };
  for (const Case& k : {Case{0, {0xe0}, 1}, Case{1, {0xe0, 0xe1}, 1},
                        Case{2, {0xe0, 0xe1, 0xe2}, 1}, Case{3, {0xe0, 0xe1, 0xe2, 0xe3}, 1}}) {
    SCOPED_TRACE(k.depth);
    seen.clear();
    put_u32(WORLD_FRAME_COUNTER, get_u32(WORLD_FRAME_COUNTER) + 1);
    for (u32 b = 0; b < 8; ++b) put_u32(HEADS + 4 * b, 0);
    put_u32(DEDUP_POOL_USED, 0);
    call<void>(0x226430, WORLD_STATE + WS_VISIT_LIST);
    put_u32(surface(0) + WP_DEPTH_0, u32(k.depth));
    draw();
    EXPECT_EQ(submitted(), k.drawn);
    EXPECT_EQ(stored(1), k.cameras_of_item1);  // entered even when it shows nothing
    EXPECT_EQ(stored(0), 1u);  // the portal the chain came through is not taken back
    EXPECT_EQ(visit(1, VIS_VISIBLE), k.depth >= 1 ? 1u : 0u);
    EXPECT_EQ(get_u32(WORLD_VU1_CAMERA), cam);
  }
}

TEST_F(WorldView, HiddenCameraItemDrawsOnlyTheAlwaysDrawnItemsWithoutTheirPortals) {
  put_u32(item(0) + WI_HIDE, 1);
  put_u32(IMG + WD_ALWAYS_DRAWN, 1u << 2);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{0xe2});
  EXPECT_EQ(visit(0, VIS_VISIBLE), 0u);
  EXPECT_EQ(visit(3, VIS_VISIBLE), 0u);
}

TEST_F(WorldView, AnItemReachedTwiceSubmitsOnceButStoresBothCameras) {
  put_u32(IMG + WD_ALWAYS_DRAWN, 1u << 1);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe1}));
  EXPECT_EQ(stored(1), 2u);  // the working copy behind p0 and the frame camera itself
  EXPECT_EQ(calls_to(DTYPE_SET_CURRENT).size(), 3u);
  EXPECT_EQ(calls_to(DTYPE_SET_CURRENT)[2].a[0], cam);
}

TEST_F(WorldView, AbsentOrClosedTargetsEndTheBranch) {
  put_u32(surface(0) + WP_DEPTH_0, 3);
  put_u16(surface(1) + WP_OPEN, 0);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe1}));
  seen.clear();
  put_u16(surface(1) + WP_OPEN, 1);
  put_u32(WORLD_DRIVER_STATES + WORLD_DRIVER_STATE_STRIDE * 1, 0);
  put_u32(WORLD_FRAME_COUNTER, 7);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{0xe0});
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
  EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe2}));
  EXPECT_EQ(stored(0) + stored(2), 2u);
  EXPECT_EQ(stored(1) + stored(3), 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(visit(i, VIS_CAMERA_INDEX), 0xffffffffu);
  EXPECT_TRUE(calls_to(DTYPE_SET_CURRENT).empty());
}

TEST_F(WorldView, ClippedPortalIsPassedOnlyWhenSomethingIsLeft) {
  put_u16(surface(0) + WP_FLAGS, WP_FLAG_CLIP);
  cam = camera(0, {0, -20, 0, 1});
  put_vec4(cam + WCAM_FRUSTUM, {0.1f, 0.1f, 0.1f, 0});
  for (u32 left : {0u, 3u}) {
    SCOPED_TRACE(left);
    seen.clear();
    clip_left = left;
    put_u32(WORLD_FRAME_COUNTER, get_u32(WORLD_FRAME_COUNTER) + 1);
    draw();
    EXPECT_EQ(calls_to(CAMERA_CLIP_POLYGON).size(), 2u);
    const auto fits = calls_to(CAMERA_FIT_POINTS);
    if (left == 0) {
      EXPECT_EQ(submitted(), std::vector<u32>{0xe0});
      EXPECT_TRUE(fits.empty());
    } else {
      EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe1}));
      ASSERT_EQ(fits.size(), 1u);
      EXPECT_EQ(fits[0].a[1], 6u);  // three vertices of each triangle
    }
  }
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
  // A camera that touches a clip-flagged portal passes it without clipping.
  put_u16(surface(0) + WP_FLAGS, WP_FLAG_CLIP);
  cam = camera(0, {0, 4.5f, 0, 1});
  put_vec4(cam + WCAM_FRUSTUM, {1, 0, 0, 0});
  draw();
  EXPECT_TRUE(calls_to(CAMERA_CLIP_POLYGON).empty());
  EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe1}));
}

TEST_F(WorldView, LinkedPortalAddsAViewSlotThatTheItemIsMarkedWith) {
  portal(0, 0, 1, 1, 1, WP_FLAG_LINKED);
  put_words(surface(0) + WP_LINK_0, {2, 2, 0, 0});
  put_u32(WORLD_STATE + WS_SLOT_COUNT, 0);
  draw();
  EXPECT_EQ(submitted(), (std::vector<u32>{0xe0, 0xe1}));
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_COUNT), 1u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_SLOT_PORTALS), surface(0));
  EXPECT_EQ(visit(1, VIS_CAMERA_FLAG), 1u);
  EXPECT_EQ(visit(1, VIS_CAMERA_INDEX), 0u);
  EXPECT_EQ(visit(0, VIS_CAMERA_FLAG), 0u);
  EXPECT_EQ(call<s32>(SLOT_CURRENT), 0);  // the last item drawn was seen through slot 0
  const u32 after = call<u32>(SLOT_CAMERA, 0);
  EXPECT_EQ(after, WORLD_STATE + WS_SLOT_AFTER);
  EXPECT_EQ(get_u32(after + 24), 0u);
  EXPECT_EQ(call<u32>(SLOT_CAMERA, -1), 0u);
  EXPECT_EQ(call<u32>(SLOT_CAMERA, 1), 0u);
  // A full slot table refuses the linked passage.
  seen.clear();
  put_u32(WORLD_STATE + WS_SLOT_COUNT, VIEW_SLOT_LIMIT);
  put_u32(WORLD_FRAME_COUNTER, 9);
  draw();
  EXPECT_EQ(submitted(), std::vector<u32>{0xe0});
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
  put_f32(src + WCAM_NEAR, 1.0f);
  for (const Case& k : {Case{0, 0, -1, 10}, Case{0, 1, 1, -10}, Case{1, 1, -1, 10}}) {
    SCOPED_TRACE(k.side * 2 + k.link_side);
    put_words(surface(0) + WP_LINK_0, {2, 2, k.link_side, k.link_side});
    EXPECT_EQ(call<u32>(LINK_CAMERA, IMG, k.side, surface(0), src, dst, M), 1u);
    const Mat4 m = get_mat4(M);
    EXPECT_NEAR(m[0][0], k.r0x, 1e-4);
    EXPECT_NEAR(m[3][0], k.r3x, 1e-4);
    EXPECT_NEAR(m[3][1], 5.0f, 1e-4);  // the game's sine of the half turn
    EXPECT_EQ(get_f32(dst + WCAM_NEAR), 23.0f);  // distance 25 to the box centre less its size 2
  }
  EXPECT_EQ(calls_to(CAMERA_PREMUL_VIEW).back().a[1], M);
  // A camera inside the portal box keeps its near distance; a missing link builds nothing.
  put_vec4(src + CAM_POINT, {0, 5, 0, 1});
  put_f32(dst + WCAM_NEAR, 0.5f);
  seen.clear();
  call<u32>(LINK_CAMERA, IMG, 0u, surface(0), src, dst, M);
  EXPECT_TRUE(calls_to(CAMERA_SET_NEAR).empty());
  put_u32(surface(0) + WP_LINK_0, 0xffffffff);
  seen.clear();
  EXPECT_EQ(call<u32>(LINK_CAMERA, IMG, 0u, surface(0), src, dst, M), 0u);
  EXPECT_TRUE(calls_to(CAMERA_COPY).empty());
}

TEST_F(WorldView, SlotsPassClearAndOpenValues) {
  call<void>(SLOT_SELECT, 2);
  EXPECT_EQ(call<s32>(SLOT_CURRENT), 2);
  put_u32(WORLD_STATE + WS_SLOT_COUNT, 0);
  put_u32(WORLD_PASS_STATE, 0);
  call<void>(PASS_CLEAR);
  EXPECT_TRUE(calls_to(DISP_CLEAR_SURFACE).empty());
  EXPECT_EQ(call<s32>(SLOT_ADD, WORLD_STATE, surface(1), cam, cam, M), 0);
  put_u32(WORLD_PASS_STATE, 0xffffffff);
  call<void>(PASS_CLEAR);
  EXPECT_TRUE(calls_to(DISP_CLEAR_SURFACE).empty());
  put_u32(WORLD_PASS_STATE, 0);
  call<void>(PASS_CLEAR);
  EXPECT_EQ(calls_to(DISP_CLEAR_SURFACE).size(), 1u);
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
    put_vec4(Q + CQ_START, k.s), put_vec4(Q + CQ_END, k.e);
    put_vec4(Q + CQ_DIR, {k.e[0] - k.s[0], k.e[1] - k.s[1], k.e[2] - k.s[2], 0});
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

class DrawTree : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    world(1);
    cam = camera(0, {0, 0, 0, 1});
    root = draw_node(0, 0, -10, 10, 0xd0);
    child = draw_node(0, root, -1, 1, 0xd1);
    light(0, 0, {0, 0, 0, 0}, 1);
    light(1, 5, {15, 0, 0, 0}, 6);
    light(2, 3, {50, 0, 0, 0}, 1);
    call<void>(CELLIST_BUILD, LIST);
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
  u32 cam = 0, root = 0, child = 0;
};

TEST_F(DrawTree, EachNodeGetsTheLightsInItsReachAndItsClipFlags) {
  struct Case {
    bool inside;
    u32 flags;
  };
  for (const Case& k : {Case{true, 0}, Case{false, 0x3d}}) {
    SCOPED_TRACE(k.inside);
    seen.clear();
    camera(0, {0, 0, 0, 1}, -100, 100, k.inside);
    put_u32(WORLD_FRAME_COUNTER, get_u32(WORLD_FRAME_COUNTER) + 1);
    call<void>(VISIT, root, 0, cam, LIST, 1);
    const auto s = calls_to(DTYPE_PROCESS_ITEM);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].a[0], 0xd0u); EXPECT_EQ(s[0].a[3], 0x21u); EXPECT_EQ(s[0].a[1], k.flags);
    EXPECT_EQ(s[1].a[0], 0xd1u); EXPECT_EQ(s[1].a[3], 0x01u); EXPECT_EQ(s[1].a[2], 0u);
    EXPECT_EQ(cells(), 3u);  // every light taken out for a subtree is back
  }
}

TEST_F(DrawTree, ANodeSubmitsOncePerFrameAndOnlyWhenSeen) {
  put_u32(root + WDN_VISIT, WDN_VISIT_ATTACHED);
  camera(0, {0, 0, 0, 1}, 100, 200);
  call<void>(VISIT, root, 0, cam, LIST, 1);
  EXPECT_TRUE(submitted().empty());
  EXPECT_EQ(get_u32(root + WDN_VISIT), WDN_VISIT_ATTACHED);  // outside: not stamped
  camera(0, {0, 0, 0, 1});
  put_u32(WORLD_NODE_HOOK_ON, 1);
  call<void>(VISIT, root, 0, cam, LIST, 1);
  call<void>(VISIT, root, 0, cam, LIST, 1);
  EXPECT_EQ(submitted(), (std::vector<u32>{0xd0, 0xd1}));
  EXPECT_EQ(get_u32(root + WDN_VISIT), WDN_VISIT_ATTACHED | 1u);
  EXPECT_EQ(calls_to(VU1DRAW_NODE_HOOK).size(), 2u);
  EXPECT_EQ(calls_to(VU1DRAW_NODE_HOOK)[0].a[0], root);
  // A wholly visible root needs no box test below it: a child outside the view still submits.
  seen.clear();
  put_u32(WORLD_FRAME_COUNTER, 2);
  put_vec4(child + WDN_BOX_MIN, {500, 500, 500, 0}), put_vec4(child + WDN_BOX_MAX, {600, 600, 600, 0});
  call<void>(DRAW_TREE, item(0), cam);
  EXPECT_EQ(submitted(), (std::vector<u32>{0xd0, 0xd1}));
}

TEST_F(DrawTree, SlotsWithoutResourcesAreSkipped) {
  const u32 slots = TREES + 0x8000, s1 = slots + 0x100, s2 = slots + 0x200, res = slots + 0x300;
  put_u32(root + WDN_SLOT_COUNT, 3);
  put_u32(root + WDN_SLOTS, slots);
  put_words(slots, {0, s1, s2});
  put_u32(s2 + DSLOT_RES, res);
  put_words(res + DRES_COUNT, {2});
  put_u32(res + DRES_ENTRIES, res + 0x40);
  put_words(res + 0x40, {0xf1, 0xf2});
  put_u32(child + NODE_CHILD_COUNT, 0);
  put_u32(root + NODE_CHILD_COUNT, 0);
  call<void>(VISIT, root, 0, cam, LIST, 0);
  const auto s = calls_to(DTYPE_PROCESS_ITEM);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].a[0], 0xf1u); EXPECT_EQ(s[1].a[2], s2);
  EXPECT_EQ(s[2].a[0], 0xf2u); EXPECT_EQ(s[2].a[2], s2);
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
    std::vector<u32> entries;
  };
  for (const Case& k : {Case{0, 2, {}}, Case{1, 0, {}}, Case{1, 2, {0xd0, 0xd1}}}) {
    seen.clear();
    put_u32(OBJ + OBJ_PARTS_ON, k.on);
    put_u32(rec + PARTS_COUNT, k.count);
    call<void>(PARTS, OBJ, 0, 0x5u, 0x30u, M);
    EXPECT_EQ(submitted(), k.entries);
  }
  const auto s = calls_to(DTYPE_PROCESS_ITEM);
  EXPECT_EQ(s[1].a[2], M + 64); EXPECT_EQ(s[1].a[1], 0x30u); EXPECT_EQ(s[1].a[3], 0x5u);
  seen.clear();
  call<void>(SUBMIT, get_u32(root + WDN_RES), 0, 0x7u, 0x9u, 0x44u);
  EXPECT_EQ(calls_to(DTYPE_PROCESS_ITEM)[0].a[2], 0x44u);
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
    stubs({FXR_FOG_SET_MODE, FXR_PARAM_FLAG_SET, FXR_FOG_SET_PARAM_A, FXR_FOG_SET_PARAM_B,
           FXR_FOG_SET_PARAM_C, FXR_FOG_START_BLEND});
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
};

TEST_F(FogOverlay, FogChangesOnlyWhenTheItemNamesAnotherEntry) {
  struct Case {
    std::vector<s32> items;
    std::vector<f32> blends;
  };
  for (const Case& k : {Case{{0, 1, 0}, {0.0f}}, Case{{0, 2, 0}, {0.0f, 2.0f, 2.0f}},
                        Case{{1, 1}, {}}}) {
    seen.clear();
    put_u32(WORLD_STATE + WS_FOG_CURRENT, 0xffffffff);
    for (s32 i : k.items) call<void>(FOG, IMG, i);
    std::vector<f32> blends;
    for (const auto& s : calls_to(FXR_FOG_START_BLEND)) blends.push_back(s.f[2]);
    EXPECT_EQ(blends, k.blends);
  }
  // What a change to entry 5 hands over.
  seen.clear();
  call<void>(FOG, IMG, 2);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), 5u);
  EXPECT_EQ(calls_to(FXR_FOG_SET_MODE)[0].a[0], 0x30007u);
  EXPECT_EQ(calls_to(FXR_PARAM_FLAG_SET)[0].a[0], 1u);
  EXPECT_EQ(calls_to(FXR_FOG_SET_PARAM_A)[0].f[0], 1.5f);
  EXPECT_EQ(calls_to(FXR_FOG_SET_PARAM_B)[0].f[0], 2.5f);
  EXPECT_EQ(calls_to(FXR_FOG_SET_PARAM_C)[0].f[0], 9.0f);
  const auto b = calls_to(FXR_FOG_START_BLEND)[0];
  EXPECT_EQ((std::vector<u32>(b.a, b.a + 6)), (std::vector<u32>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  EXPECT_EQ(b.f[0], 1.5f); EXPECT_EQ(b.f[1], 2.5f);
  // A world without a fog table keeps the fog in force.
  put_u32(IMG + WD_FOG_TABLE, 0);
  call<void>(FOG, IMG, 0);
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

}  // namespace view_cases
}  // namespace world_module_test
