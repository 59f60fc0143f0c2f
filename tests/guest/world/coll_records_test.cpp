// Collision bodies and volumes: shapes and world data, their registration in the item trees
// through the link table, the volumes' view test and fade, and the body collection tests.
#include <cmath>
#include <string>

#include "guest/pooled_records/pooled_records.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"
#include "tests/guest/world/coll_fixture.h"
#include "tests/support/null_page.h"

namespace world_test {
namespace {

using namespace guest;

constexpr u32 INIT = 0x237980, SPHERE = 0x237a80, CYLINDER = 0x237aa0, SPHEROID = 0x237ae0;
constexpr u32 BOX = 0x237b70, FLAT = 0x237be0, MESH = 0x237c30, MESH_RADIUS = 0x229400;
constexpr u32 MESH_BOX = 0x229520, COMPUTE = 0x237ce0, REFRESH = 0x2379f0, FRAME = 0x237a30;
constexpr u32 DETACH = 0x237a20, STORE_MATRIX = 0x2378d0, FORWARD = 0x237950;
constexpr u32 LINK_INIT = 0x2209e0, LINK_ALLOC = 0x220c20, LINK_FREE = 0x220c50, LINK_AT = 0x220c80;
constexpr u32 NODE_LINK = 0x22a280, NODE_UNLINK = 0x22a3b0;
constexpr u32 B_FITS = 0x238830, B_INSERT = 0x2386a0, B_PICK = 0x238770, B_REGISTER = 0x2384d0;
constexpr u32 B_UNREGISTER = 0x238520, B_REREGISTER = 0x238570;
constexpr u32 V_FITS = 0x23cf80, V_INSERT = 0x23cdf0, V_PICK = 0x23cec0, V_REGISTER = 0x23cc00;
constexpr u32 V_UNREGISTER = 0x23cc60, V_REREGISTER = 0x23ccb0;
constexpr u32 V_SET_BOX = 0x23c640, V_SET_ORIENTED = 0x23c680, V_SET_SPHERE = 0x23c6b0;
constexpr u32 V_SET_LOCAL = 0x23c760, V_VIEW = 0x23ca00, V_COMP2_INIT = 0x23cae0, V_FADE = 0x23cb00;
constexpr u32 SECTOR = 0x23b900, CYLINDER_TEST = 0x23bd30, COLUMN = 0x23bdd0, BOX_TEST = 0x23be20;

using Mat4 = test::Mat4;
constexpr Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

Mat4 placed(Vec4 t, bool quarter_turn = false) {
  Mat4 m = IDENTITY;
  if (quarter_turn) m[0] = {0, 1, 0, 0}, m[1] = {-1, 0, 0, 0};
  m[3] = {t[0], t[1], t[2], 1};
  return m;
}

class CollRecords : public CollTest {
 protected:
  void SetUp() override {
    CollTest::SetUp();
    call<void>(LINK_INIT);
  }
  // An owner object in item `item` placed by m, without body or volume link.
  u32 owner(u32 item, const Mat4& m = IDENTITY) {
    const u32 o = alloc(256);
    put_u32(o + GOBJ_ITEM, item);
    put_u32(o + GOBJ_BODY_LINK, 0xffffffff);
    put_u32(o + GOBJ_VOLUME_LINK, 0xffffffff);
    put_mat4(o + GOBJ_MATRIX, m);
    return o;
  }
  // A fresh body of owner o.
  u32 new_body(u32 o) {
    const u32 b = alloc(CB_BYTES);
    call<u32>(INIT, b);
    put_u32(b + CB_OWNER, o);
    return b;
  }
  u32 new_volume(u32 o) {
    const u32 v = alloc(CV_BYTES);
    put_u32(v + CB_KEY, KEY_VOLUME);
    put_u32(v + CV_KIND, 0xffffffff);
    put_u32(v + CB_OWNER, o);
    return v;
  }
  void box_of(u32 r, u32 lo_field, Vec4 lo, Vec4 hi) {
    put_vec4(r + lo_field, lo);
    put_vec4(r + lo_field + 16, hi);
  }
  u32 vec(Vec4 v) {
    const u32 a = alloc(16);
    put_vec4(a, v);
    return a;
  }
  Vec4 xyz(u32 a) {
    Vec4 v = get_vec4(a);
    v[3] = 0;
    return v;
  }
  u32 listed(u32 node, u32 head) {
    u32 n = 0;
    for (u32 e = get_u32(node + head); e != 0; e = get_u32(e + CLNK_NEXT)) ++n;
    return n;
  }
};

// ---- bodies and shapes ----

TEST_F(CollRecords, SettersStoreTheShapeAndItsBounds) {
  const u32 b = new_body(0);
  EXPECT_EQ(get_u32(b + CB_KEY), CB_KEY_BODY);
  EXPECT_EQ(get_u32(b + CB_MASK), 0xffffffffu);
  EXPECT_EQ(get_u32(b + CB_KIND), 0xffffffffu);
  const u32 half = vec({1, 2, 2, 0}), flat = vec({3, 4, 0, 0});
  struct Case {
    std::function<void()> set;
    u32 kind;
    f32 bound, h, v;
  };
  const Case cases[] = {
      {[&] { call<void>(SPHERE, b, 2.0f); }, SHAPE_SPHERE, 2, 2, 2},
      {[&] { call<void>(CYLINDER, b, 3.0f, 4.0f); }, SHAPE_CYLINDER, 5, 3, 2},
      {[&] { call<void>(SPHEROID, b, 2.0f, 4.0f); }, SHAPE_SPHEROID, 4, 2, 4},
      {[&] { call<void>(BOX, b, half); }, SHAPE_BOX, 3, std::sqrt(5.0f), 2},
      {[&] { call<void>(FLAT, b, flat, 1u); }, SHAPE_FLAT, 5, 5, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    k.set();
    EXPECT_EQ(get_u32(b + CB_KIND), k.kind);
    EXPECT_EQ(get_f32(b + CB_BOUND), k.bound);
    EXPECT_FLOAT_EQ(get_f32(b + CB_EXTENT_H), k.h);
    EXPECT_EQ(get_f32(b + CB_EXTENT_V), k.v);
  }
  EXPECT_EQ(get_vec4(b + CB_SPHEROID_RECIP), (Vec4{0.5f, 0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(get_vec4(b + CB_BOX_HALF), (Vec4{1, 2, 2, 0}));
  EXPECT_EQ(get_u8(b + CB_FLAT_ONE_SIDED), 1u);
  EXPECT_EQ(get_f32(b + CB_CYL_HEIGHT), 4.0f);
}

TEST_F(CollRecords, MeshBoundsFromItsVertices) {
  const u32 b = new_body(0);
  const u32 mesh = batch({{{1, 2, -2, 0}, {-3, 0, 1, 0}, {0, 4, 3, 0}},
                          {{2, -1, 0, 0}, {0, 0, -5, 0}, {1, 1, 1, 0}}});
  call<void>(MESH, b, mesh);
  EXPECT_EQ(get_u32(b + CB_KIND), SHAPE_MESH);
  EXPECT_EQ(get_u32(b + CB_MESH), mesh);
  EXPECT_EQ(get_f32(b + CB_BOUND), 5.0f);  // (0, 4, 3) and (0, 0, -5)
  EXPECT_EQ(get_vec4(b + CB_MESH_MIN), (Vec4{-3, -1, -5, 0}));
  EXPECT_EQ(get_vec4(b + CB_MESH_MAX), (Vec4{2, 4, 3, 0}));
  EXPECT_FLOAT_EQ(get_f32(b + CB_EXTENT_H), 0.5f * std::sqrt(25.0f + 25.0f));
  EXPECT_EQ(get_f32(b + CB_EXTENT_V), 5.0f);
  const u32 empty = batch({});
  call<void>(MESH, b, empty);
  for (u32 f : {CB_BOUND, CB_EXTENT_H, CB_EXTENT_V}) EXPECT_EQ(get_f32(b + f), 0.0f);
  EXPECT_EQ(get_vec4(b + CB_MESH_MAX), (Vec4{0, 0, 0, 0}));
  const u32 out = alloc(32);
  call<void>(MESH_RADIUS, mesh, out);
  EXPECT_EQ(get_f32(out), 5.0f);
  call<void>(MESH_BOX, mesh, out, out + 16);
  EXPECT_EQ(get_vec4(out), (Vec4{-3, -1, -5, 0}));
}

TEST_F(CollRecords, WorldDataFollowTheOwnerOnlyWhenItMoves) {
  const u32 o = owner(0, placed({10, 20, 30, 0}));
  const u32 b = new_body(o);
  call<void>(CYLINDER, b, 1.0f, 4.0f);
  put_vec4(b + CB_OFFSET, {0, 1, 0, 0});
  EXPECT_EQ(call<u32>(COMPUTE, b), 1u);
  EXPECT_EQ(get_mat4(b + CB_PREVIOUS), get_mat4(b + CB_MATRIX));  // no motion at first
  EXPECT_EQ(xyz(b + CB_FOOT), (Vec4{10, 21, 30, 0}));
  EXPECT_EQ(xyz(b + CB_CENTRE), (Vec4{10, 21, 32, 0}));
  EXPECT_EQ(xyz(b + CB_BOX_MIN), (Vec4{9, 20, 30, 0}));
  EXPECT_EQ(xyz(b + CB_BOX_MAX), (Vec4{11, 22, 34, 0}));
  // A new shape of a resting body keeps its world box; a w-only change is no move.
  call<void>(CYLINDER, b, 2.0f, 4.0f);
  put_f32(o + GOBJ_MATRIX + 12, 0.5f);
  EXPECT_EQ(call<u32>(COMPUTE, b), 0u);
  EXPECT_EQ(xyz(b + CB_BOX_MIN), (Vec4{9, 20, 30, 0}));
  put_mat4(o + GOBJ_MATRIX, placed({10, 20, 31, 0}, true));
  EXPECT_EQ(call<u32>(COMPUTE, b), 1u);
  EXPECT_EQ(get_mat4(b + CB_PREVIOUS)[3], (Vec4{10, 21, 30, 1}));
  EXPECT_EQ(xyz(b + CB_BOX_MIN), (Vec4{7, 18, 31, 0}));  // offset turned with the owner
  // No shape: reported as moved, nothing computed.
  const u32 none = new_body(o);
  EXPECT_EQ(call<u32>(COMPUTE, none), 1u);
  EXPECT_EQ(xyz(none + CB_CENTRE), (Vec4{0, 0, 0, 0}));
}

TEST_F(CollRecords, TurnedBoxGetsTheBoxOfItsCorners) {
  const u32 o = owner(0, placed({5, 5, 5, 0}, true));
  const u32 b = new_body(o);
  call<void>(BOX, b, vec({1, 2, 3, 0}));
  call<u32>(COMPUTE, b);
  EXPECT_EQ(xyz(b + CB_BOX_MIN), (Vec4{3, 4, 2, 0}));
  EXPECT_EQ(xyz(b + CB_BOX_MAX), (Vec4{7, 6, 8, 0}));
  EXPECT_EQ(xyz(b + CB_CENTRE), (Vec4{5, 5, 5, 0}));
  EXPECT_FLOAT_EQ(get_f32(b + CB_EXTENT_H), 0.5f * std::sqrt(20.0f));
  EXPECT_EQ(get_f32(b + CB_EXTENT_V), 3.0f);
  const u32 s = new_body(o);
  call<void>(SPHEROID, s, 2.0f, 1.0f);
  call<u32>(COMPUTE, s);
  EXPECT_EQ(xyz(s + CB_BOX_MIN), (Vec4{3, 3, 4, 0}));  // upright shapes keep the world axes
}

TEST_F(CollRecords, OwnerTableOperations) {
  constexpr u32 TABLE = 0x0e7400, MOVED = 0x0e7500, FORWARDED = 0x0e7510;
  const u32 o = owner(0), target = owner(0), self = alloc(16), msg = alloc(16);
  put_u32(o + GOBJ_TABLE, TABLE), put_u32(target + GOBJ_TABLE, TABLE);
  put_words(TABLE + GOBJ_SLOT_MOVED, {MOVED});
  put_words(TABLE + GOBJ_SLOT_FORWARD, {FORWARDED});
  std::vector<std::pair<u32, u32>> got;
  for (u32 fn : {MOVED, FORWARDED})
    on_call(fn, [&got, fn](GuestContext& c) { got.push_back({fn, reg_u32(c, R_A0) ^ reg_u32(c, R_A1)}); });
  const u32 m = alloc(64);
  put_mat4(m, placed({1, 2, 3, 0}));
  call<void>(STORE_MATRIX, o, m);
  EXPECT_EQ(get_mat4(o + GOBJ_MATRIX), get_mat4(m));
  EXPECT_EQ(get_vec4(o + GOBJ_POSITION), (Vec4{1, 2, 3, 1}));
  for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(get_f32(o + GOBJ_ANGLES + 4 * k), 0.0f, 1e-3f);
  put_u32(self + 4, 0x77), put_u32(msg + MSG_TARGET, target);
  EXPECT_EQ(call<u32>(FORWARD, self, msg), 2u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, MOVED);
  EXPECT_EQ(got[1], (std::pair<u32, u32>{FORWARDED, target ^ 0x77}));
}

// A table that holds no moved operation (or an object of no table): the matrix is stored and no
// call goes through the word of 0.
TEST_F(CollRecords, AMatrixStoredWithoutAMovedOperationTellsNoOne) {
  constexpr u32 TABLE = 0x0e7400;
  for (u32 table : {TABLE, 0u}) {
    SCOPED_TRACE(table);
    host::diag_limits_reset();  // the line is said once a table and slot
    const u32 o = owner(0), m = alloc(64);
    put_u32(o + GOBJ_TABLE, table);
    put_u32(TABLE + GOBJ_SLOT_MOVED, 0);
    put_mat4(m, placed({4, 5, 6, 0}));
    testing::internal::CaptureStderr();
    call<void>(STORE_MATRIX, o, m);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_mat4(o + GOBJ_MATRIX), get_mat4(m));
    EXPECT_EQ(get_vec4(o + GOBJ_POSITION), (Vec4{4, 5, 6, 1}));
    EXPECT_NE(err.find("holds no operation at +16"), std::string::npos) << err;
  }
}

// ---- link table and registration ----

TEST_F(CollRecords, LinkTableHandsOutAndTakesBackEntries) {
  EXPECT_EQ(get_u32(COLL_LINK_FREE), COLL_LINK_TABLE);
  const u32 last = call<u32>(LINK_AT, 1999);
  EXPECT_EQ(get_u32(last + CLNK_INDEX), 1999u);
  EXPECT_EQ(get_u32(last + CLNK_NEXT), 0u);
  EXPECT_EQ(get_u32(last + CLNK_PREV), call<u32>(LINK_AT, 1998));
  const u32 a = call<u32>(LINK_ALLOC), b = call<u32>(LINK_ALLOC);
  EXPECT_EQ(a, COLL_LINK_TABLE);
  EXPECT_EQ(b, COLL_LINK_TABLE + CLNK_BYTES);
  EXPECT_EQ(get_u32(b + CLNK_NEXT), 0u);
  EXPECT_EQ(get_u32(get_u32(COLL_LINK_FREE) + CLNK_PREV), 0u);
  EXPECT_EQ(get_u32(COLL_LINK_USED), 2u);
  put_u32(a + CLNK_RECORD, 0x55);
  call<void>(LINK_FREE, a);
  EXPECT_EQ(get_u32(COLL_LINK_FREE), a);
  EXPECT_EQ(get_u32(a + CLNK_RECORD), 0u);
  EXPECT_EQ(get_u32(a + CLNK_NEXT), COLL_LINK_TABLE + 2 * CLNK_BYTES);
  EXPECT_EQ(get_u32(COLL_LINK_USED), 1u);
  // An exhausted table hands out nothing, and a record then stays in no tree.
  put_u32(COLL_LINK_FREE, 0);
  EXPECT_EQ(call<u32>(LINK_ALLOC), 0u);
  const u32 root = node(0, {-9, -9, -9, 0}, {9, 9, 9, 0}, 0);
  world({root}, 1);
  const u32 o = owner(0), body = new_body(o);
  box_of(body, CB_BOX_MIN, {0, 0, 0, 0}, {1, 1, 1, 0});
  call<void>(B_REGISTER, body);
  EXPECT_EQ(get_u32(body + CB_NODE), 0u);
  EXPECT_EQ(get_u32(o + GOBJ_BODY_LINK), 0xffffffffu);
  EXPECT_EQ(get_u32(root + CN_BODY_COUNT), 0u);
}

TEST_F(CollRecords, NodeListsKeepTheirCountsAndTheAncestors) {
  const u32 root = node(0, {-9, -9, -9, 0}, {9, 9, 9, 0}, 0);
  const u32 mid = node(root, {-9, -9, -9, 0}, {0, 0, 0, 0}, 1), leaf = node(mid, {-9, -9, -9, 0}, {-5, -5, -5, 0}, 2);
  const u32 r[3] = {new_body(0), new_body(0), new_volume(0)};
  s32 idx[3];
  for (u32 i = 0; i < 3; ++i) idx[i] = call<s32>(NODE_LINK, leaf, -1, r[i]);
  EXPECT_EQ((std::vector<s32>{idx[0], idx[1], idx[2]}), (std::vector<s32>{0, 1, 2}));
  EXPECT_EQ(get_u32(leaf + CN_BODY_COUNT), 2u);
  EXPECT_EQ(get_u32(leaf + CN_VOLUME_COUNT), 1u);
  EXPECT_EQ(get_u32(mid + CN_BODY_BELOW), 2u);
  EXPECT_EQ(get_u32(root + CN_BODY_BELOW), 2u);
  EXPECT_EQ(get_u32(root + CN_VOLUME_BELOW), 1u);
  EXPECT_EQ(get_u32(leaf + CN_BODY_COUNT + 4), 0u);  // a node's own list is not below it
  // A link index kept by the owner is only re-pointed.
  EXPECT_EQ(call<s32>(NODE_LINK, leaf, idx[0], 0x1234u), idx[0]);
  EXPECT_EQ(get_u32(call<u32>(LINK_AT, idx[0]) + CLNK_RECORD), 0x1234u);
  EXPECT_EQ(get_u32(leaf + CN_BODY_COUNT), 2u);
  struct Case {
    u32 which;
    u32 left;
  };
  for (const Case& k : {Case{0, 1}, Case{1, 0}}) {  // the head, then the last one
    call<void>(NODE_UNLINK, leaf, idx[k.which], r[k.which]);
    EXPECT_EQ(listed(leaf, CN_BODY_HEAD), k.left);
    EXPECT_EQ(get_u32(root + CN_BODY_BELOW), k.left);
  }
  EXPECT_EQ(get_u32(leaf + CN_BODY_TAIL), 0u);
  EXPECT_EQ(listed(leaf, CN_VOLUME_HEAD), 1u);
  call<void>(NODE_UNLINK, leaf, -1, r[2]);
  EXPECT_EQ(listed(leaf, CN_VOLUME_HEAD), 1u);
  EXPECT_EQ(get_u32(COLL_LINK_USED), 1u);
}

TEST_F(CollRecords, RecordsGoToTheDeepestNodeOfTheFirstFitPath) {
  const u32 root0 = node(0, {-100, -100, -100, 0}, {100, 100, 100, 0}, 0);
  const u32 a = node(root0, {-100, -100, -100, 0}, {0, 0, 0, 0}, 1);
  const u32 b = node(root0, {-50, -50, -50, 0}, {50, 50, 50, 0}, 2);
  const u32 root1 = node(0, {200, 200, 200, 0}, {300, 300, 300, 0}, 1u << 16);
  world({root0, root1}, 0);  // presence is not consulted
  put_u32(WORLD_STATE, 1);
  struct Case {
    Vec4 lo, hi;
    u32 where;
    s32 item;
  };
  for (const Case& k : {Case{{-10, -10, -10, 0}, {-5, -5, -5, 0}, a, 0},  // a and b fit: a first
                        Case{{-10, -10, -10, 0}, {0, 0, 0, 0}, a, 0},    // touching faces fit
                        Case{{1, 1, 1, 0}, {2, 2, 2, 0}, b, 0},
                        Case{{-10, -10, -10, 0}, {500, 0, 0, 0}, root0, 0},  // fits no root
                        Case{{210, 210, 210, 0}, {220, 220, 220, 0}, root1, 1}}) {
    SCOPED_TRACE(k.lo[0] + k.hi[0]);
    for (bool volume : {false, true}) {
      const u32 o = owner(0);
      const u32 r = volume ? new_volume(o) : new_body(o);
      box_of(r, volume ? CV_BOX_MIN : CB_BOX_MIN, k.lo, k.hi);
      EXPECT_EQ(call<s32>(volume ? V_PICK : B_PICK, r), k.item);
      call<void>(volume ? V_REGISTER : B_REGISTER, r);
      EXPECT_EQ(get_u32(r + (volume ? CVOL_NODE : CB_NODE)), k.where);
      EXPECT_EQ(get_u32(r + (volume ? CV_BUCKET : CB_ITEM)), 0u);  // not written here
      const u32 link = call<u32>(LINK_AT, s32(get_u32(o + (volume ? GOBJ_VOLUME_LINK : GOBJ_BODY_LINK))));
      EXPECT_EQ(get_u32(link + CLNK_RECORD), r);
      call<void>(volume ? V_UNREGISTER : B_UNREGISTER, r);
      EXPECT_EQ(get_u32(r + (volume ? CVOL_NODE : CB_NODE)), 0u);
      EXPECT_EQ(get_u32(o + (volume ? GOBJ_VOLUME_LINK : GOBJ_BODY_LINK)), 0xffffffffu);
    }
  }
  EXPECT_EQ(get_u32(COLL_LINK_USED), 0u);
  // Without a world, a volume stays out of the trees.
  put_u32(WORLD_STATE, 0);
  const u32 v = new_volume(owner(0));
  box_of(v, CV_BOX_MIN, {1, 1, 1, 0}, {2, 2, 2, 0});
  call<void>(V_REGISTER, v);
  EXPECT_EQ(get_u32(v + CVOL_NODE), 0u);
  call<void>(V_INSERT, v, b);
  EXPECT_EQ(get_u32(v + CVOL_NODE), b);
  // An owner in an item without a tree, or in one the world does not have, is placed in the first
  // tree that holds its record, else in none; no tree is read through the missing root.
  world({0, root1}, 0);
  put_u32(WORLD_STATE, 1);
  const u64 reached = test::null_page_reached();
  for (bool volume : {false, true}) {
    for (u32 item : {0u, 5u}) {
      SCOPED_TRACE(testing::Message() << volume << " " << item);
      const u32 o = owner(item);
      const u32 r = volume ? new_volume(o) : new_body(o);
      const u32 lo = volume ? CV_BOX_MIN : CB_BOX_MIN, at = volume ? CVOL_NODE : CB_NODE;
      box_of(r, lo, {210, 210, 210, 0}, {220, 220, 220, 0});
      EXPECT_EQ(call<s32>(volume ? V_PICK : B_PICK, r), 1);
      call<void>(volume ? V_REGISTER : B_REGISTER, r);
      EXPECT_EQ(get_u32(r + at), root1);
      call<void>(volume ? V_UNREGISTER : B_UNREGISTER, r);
      box_of(r, lo, {1, 1, 1, 0}, {2, 2, 2, 0});
      EXPECT_EQ(call<s32>(volume ? V_PICK : B_PICK, r), s32(item));
      call<void>(volume ? V_REGISTER : B_REGISTER, r);
      EXPECT_EQ(get_u32(r + at), 0u);
    }
  }
  EXPECT_EQ(test::null_page_reached(), reached);
}

TEST_F(CollRecords, ReregistrationMovesDownOrBackToTheOwnersItem) {
  const u32 root0 = node(0, {-100, -100, -100, 0}, {100, 100, 100, 0}, 0);
  const u32 child = node(root0, {0, 0, 0, 0}, {50, 50, 50, 0}, 1);
  const u32 root1 = node(0, {200, 200, 200, 0}, {300, 300, 300, 0}, 1u << 16);
  world({root0, root1}, 3);
  const u32 o = owner(0, placed({250, 250, 250, 0}));
  const u32 b = new_body(o);
  call<void>(SPHERE, b, 1.0f);
  call<void>(REFRESH, b);  // the pool's attach: world data, then the first registration
  EXPECT_EQ(get_u32(b + CB_NODE), root1);  // owner in item 0, but the box fits item 1
  // The item field is still 0: a re-registration sees item 1 and goes to the owner's item.
  call<void>(B_REREGISTER, b);
  EXPECT_EQ(get_u32(b + CB_NODE), root0);  // linked at the root though it does not fit
  EXPECT_EQ(get_u32(root1 + CN_BODY_COUNT), 0u);
  struct Step {
    Vec4 at;
    u32 item, node, below;
  };
  for (const Step& k : {Step{{-10, -10, -10, 0}, 0, root0, 0},  // fits no child: stays
                        Step{{10, 10, 10, 0}, 0, child, 1},     // now fits the child: down
                        Step{{-20, 10, 10, 0}, 0, root0, 0},    // out of its node: from the root
                        Step{{250, 250, 250, 0}, 1, root1, 0}}) {  // owner changed item
    SCOPED_TRACE(k.at[0] + k.item);
    put_u32(o + GOBJ_ITEM, k.item);
    put_mat4(o + GOBJ_MATRIX, placed(k.at));
    call<void>(FRAME, b);
    EXPECT_EQ(get_u32(b + CB_NODE), k.node);
    EXPECT_EQ(get_u32(root0 + CN_BODY_BELOW), k.below);
  }
  EXPECT_EQ(get_u32(b + CB_ITEM), 1u);
  call<void>(DETACH, b);
  EXPECT_EQ(get_u32(b + CB_NODE), 0u);
  EXPECT_EQ(get_u32(COLL_LINK_USED), 0u);
  // A body without a world is not registered.
  put_u32(WORLD_DATA_WORD, 0);
  call<void>(B_REGISTER, b);
  EXPECT_EQ(get_u32(b + CB_NODE), 0u);
}

// ---- volumes ----

TEST_F(CollRecords, VolumeShapesKeepTheirWorldBox) {
  const u32 root = node(0, {-100, -100, -100, 0}, {100, 100, 100, 0}, 0);
  world({root}, 1);
  put_u32(WORLD_STATE, 1);
  const u32 o = owner(0, placed({1, 2, 3, 0}));
  // Unowned sphere: centre and radius only.
  const u32 free_v = new_volume(0);
  box_of(free_v, CV_BOX_MIN, {7, 7, 7, 0}, {8, 8, 8, 0});
  call<void>(V_SET_SPHERE, free_v, vec({1, 0, 0, 0}), 2.0f);
  EXPECT_EQ(get_f32(free_v + CVOL_RADIUS), 2.0f);
  EXPECT_EQ(xyz(free_v + CV_BOX_MIN), (Vec4{7, 7, 7, 0}));
  // Owned sphere: placed by the owner, registered; the radius lands in the centre's w, which is
  // the radius word.
  put_u32(free_v + CB_OWNER, o);
  call<void>(V_SET_SPHERE, free_v, vec({1, 0, 0, 0}), 4.0f);
  EXPECT_EQ(get_vec4(free_v + CVOL_SPHERE), (Vec4{2, 2, 3, 4}));
  EXPECT_EQ(xyz(free_v + CV_BOX_MIN), (Vec4{-2, -2, -1, 0}));
  EXPECT_EQ(get_f32(free_v + CVOL_RADIUS), 4.0f);
  EXPECT_EQ(get_u32(free_v + CVOL_NODE), root);
  const u32 m = alloc(64);
  put_mat4(m, placed({10, 0, 0, 0}));
  call<void>(V_SET_LOCAL, free_v, m);
  EXPECT_EQ(xyz(free_v + CV_BOX_MAX), (Vec4{15, 4, 4, 0}));
  // Oriented box turned a quarter about z.
  const u32 v = new_volume(o);
  call<void>(V_SET_ORIENTED, v, vec({1, 2, 3, 0}), vec({0, 0, 0, 0}), vec({0, 0, 0, 0}));
  EXPECT_EQ(get_u32(v + CVOL_NODE), 0u);  // not placed until the matrix comes
  put_mat4(m, placed({5, 5, 5, 0}, true));
  call<void>(V_SET_LOCAL, v, m);
  EXPECT_EQ(xyz(v + CV_BOX_MIN), (Vec4{3, 4, 2, 0}));
  EXPECT_EQ(xyz(v + CV_BOX_MAX), (Vec4{7, 6, 8, 0}));
  EXPECT_EQ(get_mat4(v + CVOL_MATRIX), get_mat4(m));
  EXPECT_EQ(get_u32(v + CVOL_NODE), root);
  // Plain box; a volume of no kind ignores the matrix.
  const u32 plain = new_volume(o);
  call<void>(V_SET_BOX, plain, vec({1, 1, 1, 0}), vec({2, 2, 2, 0}));
  EXPECT_EQ(get_u32(plain + CV_KIND), u32(VOLUME_BOX));
  EXPECT_EQ(get_u32(plain + CVOL_NODE), root);
  const u32 none = new_volume(o);
  call<void>(V_SET_LOCAL, none, m);
  EXPECT_EQ(xyz(none + CV_BOX_MAX), (Vec4{0, 0, 0, 0}));
}

TEST_F(CollRecords, VolumeViewTestAndFade) {
  const u32 cam = alloc(2048), f = cam + 32, flags = alloc(16);
  put_vec4(f + 144, {-100, -100, -100, 0}), put_vec4(f + 160, {100, 100, 100, 0});
  for (u32 p = 0; p < 6; ++p) put_vec4(f + 320 + 16 * p, {0, 0, 0, -1});
  const u32 v = new_volume(0);
  put_f32(v + CV_SIZE_A, 1.0f), put_f32(v + CV_SIZE_B, 1.0f);
  call<void>(V_SET_BOX, v, vec({1, 1, 1, 0}), vec({2, 2, 2, 0}));
  struct Case {
    f32 threshold;
    s32 kind;
    u32 seen, flags;
  };
  for (const Case& k : {Case{1.0f, 0, 0, 0x99}, Case{0.5f, 0, 1, 0}, Case{0.5f, -1, 0, 0}}) {
    put_f32(VOLUME_VIEW_THRESHOLD, k.threshold);
    put_u32(v + CV_KIND, u32(k.kind));
    put_u32(flags, 0x99);
    EXPECT_EQ(call<u32>(V_VIEW, v, cam, flags), k.seen);
    EXPECT_EQ(get_u32(flags), k.flags);
  }
  // The fade factor goes to the second opacity factor of the appearance component of the
  // object the volume's appearance block serves (an object outside the transform hierarchy).
  const u32 object = alloc(256), component = alloc(128);
  put_u32(object + GOBJ_COMPONENTS, component);
  put_u32(component + CLINK_OWNER, object);
  put_u32(component + CLINK_KEY, 2);
  put_u32(v + CVOL_FADE_HANDLE + APP_COMPONENT, component);
  put_f32(VOLUME_FADE_FAR, 100.0f), put_f32(VOLUME_FADE_NEAR, 10.0f);
  put_u32(v + CV_KIND, 0);
  put_u8(v + CVOL_FADE_ON, 1);
  std::vector<f32> factors;
  for (f32 x : {6.5f, 56.5f, 201.5f, 11.5f}) {  // distances 5, 55, 200, 10 from the box middle
    put_vec4(cam + 1680, {x, 1.5f, 1.5f, 1});  // the camera's position, its world row 3
    call<void>(V_FADE, v, cam);
    factors.push_back(get_f32(component + COMP2_F60));
  }
  EXPECT_EQ(factors, (std::vector<f32>{0.0f, 0.5f, 1.0f, 0.0f}));
  call<void>(V_COMP2_INIT, v, 0u);
  EXPECT_EQ(get_u8(v + CVOL_FADE_ON), 0u);
  EXPECT_EQ(get_f32(component + COMP2_F60), 1.0f);
  put_f32(component + COMP2_F60, 0.25f);
  call<void>(V_FADE, v, cam);  // switched off: the factor stays
  EXPECT_EQ(get_f32(component + COMP2_F60), 0.25f);
  // The re-registration twin moves a volume that no longer fits back to its owner's item.
  const u32 root = node(0, {-100, -100, -100, 0}, {100, 100, 100, 0}, 0);
  const u32 leaf = node(root, {0, 0, 0, 0}, {10, 10, 10, 0}, 1);
  world({root}, 1);
  put_u32(WORLD_STATE, 1);
  const u32 owned = new_volume(owner(0));
  call<void>(V_SET_BOX, owned, vec({1, 1, 1, 0}), vec({2, 2, 2, 0}));
  EXPECT_EQ(get_u32(owned + CVOL_NODE), leaf);
  box_of(owned, CV_BOX_MIN, {-5, -5, -5, 0}, {-4, -4, -4, 0});
  call<void>(V_REREGISTER, owned);
  EXPECT_EQ(get_u32(owned + CVOL_NODE), root);
  EXPECT_EQ(get_u32(root + CN_VOLUME_BELOW), 0u);
}

// ---- body collection tests ----

class Collect : public CollRecords {
 protected:
  u32 at(Vec4 centre, f32 eh, f32 ev, f32 bound = 1.0f) {
    const u32 b = alloc(CB_BYTES);
    put_vec4(b + CB_CENTRE, centre);
    put_f32(b + CB_EXTENT_H, eh), put_f32(b + CB_EXTENT_V, ev), put_f32(b + CB_BOUND, bound);
    return b;
  }
};

TEST_F(Collect, SectorAboutAHeading) {
  constexpr f32 PI = 3.14159274f, QUARTER = PI / 2;
  const u32 p = vec({0, 0, 0, 0});
  struct Case {
    Vec4 centre;
    f32 eh, heading, sector;
    u32 lower, pass;
  };
  const Case cases[] = {
      {{0, -5, 0, 0}, 0.5f, 0, QUARTER, 0, 1},        // straight along -y: angle 0
      {{5, 0, 0, 0}, 0.5f, 0, QUARTER, 0, 0},         // along +x: pi/2
      {{5, 0, 0, 0}, 0.5f, QUARTER, QUARTER, 0, 1},
      {{-5, 0, 0, 0}, 0.5f, -QUARTER, QUARTER, 0, 1},
      {{0, 5, 0, 0}, 0.5f, PI, QUARTER, 0, 1},         // +y: +/- pi, found across the turn
      {{0, 5, 0, 0}, 0.5f, 0, 2 * PI, 0, 1},           // a full sector is a cylinder test
      {{0, 2, 0, 0}, 3.0f, 0, 0.1f, 0, 1},             // the point lies inside the body
      {{5, -3, 0, 0}, 0.5f, 0, QUARTER, 0, 0},         // 59 degrees off
      {{5, -3, 0, 0}, 3.0f, 0, QUARTER, 0, 1},         // widened by the body's extent
      {{20, 0, 0, 0}, 0.5f, QUARTER, 2 * PI, 0, 0},    // out of reach
      {{0, -5, 4.5f, 0}, 0.5f, 0, QUARTER, 0, 0},      // above the height
      {{0, -5, 2.5f, 0}, 0.5f, 0, QUARTER, 0, 1},
      {{0, -5, -5.0f, 0}, 0.5f, 0, QUARTER, 1, 1},     // the point lowered by h/2 first
      {{0, -5, -5.0f, 0}, 0.5f, 0, QUARTER, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.centre[0] * 100 + k.centre[1]);
    const u32 b = at(k.centre, k.eh, 1.0f);
    EXPECT_EQ(call<u32>(SECTOR, b, p, k.lower, k.heading, 10.0f, 3.0f, k.sector), k.pass);
  }
  // f15 leaves holding the widened half sector.
  call<u32>(SECTOR, at({0, -5, 0, 0}, 2.5f, 1.0f), p, 0u, 0.0f, 10.0f, 3.0f, QUARTER);
  EXPECT_NEAR(ctx.fpr[15].f, QUARTER / 2 + std::asin(0.5f), 2e-4f);
}

TEST_F(Collect, CylinderColumnAndBox) {
  const u32 p = vec({0, 0, 0, 0});
  struct Case {
    Vec4 centre;
    u32 cylinder, column;
  };
  // Radius 2 + extent 1 = 3; height 4 about the middle z = 2: |dz| < 2 + ev 1.
  for (const Case& k : {Case{{2.9f, 0, 2, 0}, 1, 1}, Case{{3, 0, 2, 0}, 0, 0},
                        Case{{0, 0, 4.9f, 0}, 1, 1}, Case{{0, 0, 5, 0}, 0, 1},
                        Case{{0, 0, -0.9f, 0}, 1, 1}, Case{{0, 0, -1, 0}, 0, 1}}) {
    SCOPED_TRACE(k.centre[0] + 10 * k.centre[2]);
    const u32 b = at(k.centre, 1.0f, 1.0f);
    EXPECT_EQ(call<u32>(CYLINDER_TEST, b, p, 2.0f, 4.0f), k.cylinder);
    EXPECT_EQ(call<u32>(COLUMN, b, p, 2.0f), k.column);
  }
  // A box of half extents (2, 1, 1) at (10, 0, 0): world points go through its inverse.
  const u32 m = alloc(64), half = vec({2, 1, 1, 0});
  put_mat4(m, placed({-10, 0, 0, 0}));
  struct Box {
    Vec4 centre;
    u32 pass;
  };
  for (const Box& k : {Box{{13, 0, 0, 0}, 1}, Box{{13.1f, 0, 0, 0}, 0}, Box{{10, 2, 0, 0}, 1},
                       Box{{12.5f, 1.5f, 1.5f, 0}, 1}, Box{{10, 0, -2.5f, 0}, 0}}) {
    SCOPED_TRACE(k.centre[0] + k.centre[1] + k.centre[2]);
    EXPECT_EQ(call<u32>(BOX_TEST, at(k.centre, 0, 0, 1.0f), m, half), k.pass);
  }
}

}  // namespace
}  // namespace world_test
