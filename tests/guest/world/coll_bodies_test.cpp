// The per-body steps of the queries: motion correction and the bound rejects, the segment,
// ellipsoid, first-hit, box and touching-bodies tests by shape kind.
#include <cmath>

#include "tests/guest/world/coll_fixture.h"

namespace world_test {
namespace {

using namespace guest;

class CollBodies : public CollTest {
 protected:
  // A body of kind `kind` at `pos` with bound radius 10 and owner item 6.
  u32 shaped(u32 kind, Vec4 pos) {
    const u32 b = body(kind, pos, 6);
    put_f32(b + CB_BOUND, 10.0f);
    return b;
  }
  u32 segment(Vec4 s, Vec4 e) {
    const u32 q = query(s, e);
    call<void>(0x229a60, q, 0);
    return q;
  }
};

TEST_F(CollBodies, MotionAndBoundRejects) {
  const u32 b = body(SHAPE_SPHERE, {1, 2, 3, 1});
  put_mat4(b + CB_PREVIOUS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 2, 3, 1}}});
  const u32 out = alloc(16), p = alloc(16);
  put_vec4(p, {5, 5, 5, 0});
  call<void>(0x23b690, out, b, p);
  EXPECT_EQ(get_vec4(out), (Vec4{1, 0, 0, 0}));  // moved 1 along x
  put_u8(b + CB_STATIC, 1);
  call<void>(0x23b690, out, b, p);
  EXPECT_EQ(get_vec4(out), (Vec4{0, 0, 0, 0}));

  // Bound radius 1 about (1, 2, 3).
  put_f32(b + CB_BOUND, 1.0f);
  const u32 s = alloc(16), d = alloc(16);
  struct Case {
    Vec4 s, d;
    f32 grow;
    u32 miss;
  } cases[] = {{{1, 2, 0, 0}, {0, 0, 2, 0}, 0, 0},    // the end is exactly on the sphere
               {{1, 2, 0, 0}, {0, 0, 1.9f, 0}, 0, 1},
               {{-5, 3, 3, 0}, {10, 0, 0, 0}, 0, 0},  // passes 1 from the centre
               {{-5, 3.1f, 3, 0}, {10, 0, 0, 0}, 0, 1},
               {{-5, 3.1f, 3, 0}, {10, 0, 0, 0}, 0.2f, 0},
               {{5, 2, 3, 0}, {10, 0, 0, 0}, 0, 1}};  // moving away behind its start
  for (const Case& k : cases) {
    put_vec4(s, k.s), put_vec4(d, k.d);
    EXPECT_EQ(call<u32>(0x23b7c0, b, s, d, k.grow), k.miss) << k.s[0] << "," << k.s[1];
  }
  put_vec4(p, {1, 2, 4.5f, 0});
  EXPECT_EQ(call<u32>(0x23b770, b, p, 0.5f), 0u);
  EXPECT_EQ(call<u32>(0x23b770, b, p, 0.4f), 1u);
}

TEST_F(CollBodies, SegmentHitsByShape) {
  struct Case {
    const char* what;
    std::function<u32()> make;
    Vec4 s, e;
    f32 t;
    Vec4 n;
  } cases[] = {
      {"sphere", [this]() {
         const u32 b = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
         put_f32(b + CB_SPHERE_RADIUS, 1.0f);
         return b;
       }, {0, 0, 5, 0}, {0, 0, -5, 0}, 0.4f, {0, 0, 1, 0}},
      {"spheroid", [this]() {
         const u32 b = shaped(SHAPE_SPHEROID, {0, 0, 0, 1});
         put_vec4(b + CB_SPHEROID_RECIP, {0.5f, 0.5f, 0.25f, 1});
         return b;
       }, {0, 0, 10, 0}, {0, 0, -10, 0}, 0.3f, {0, 0, 1, 0}},
      {"box turned 90 degrees", [this]() {
         const u32 b = shaped(SHAPE_BOX, {0, 0, 0, 1});
         put_mat4(b + CB_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
         put_mat4(b + CB_PREVIOUS, get_mat4(b + CB_MATRIX));
         put_vec4(b + CB_BOX_HALF, {1, 1, 1, 0});
         return b;
       }, {0, 5, 0, 0}, {0, -5, 0, 0}, 0.4f, {0, 1, 0, 0}},
      {"flat, from its front", [this]() {
         const u32 b = shaped(SHAPE_FLAT, {0, 0, 0, 1});
         put_f32(b + CB_FLAT_HX, 2), put_f32(b + CB_FLAT_HY, 2), put_u8(b + CB_FLAT_ONE_SIDED, 1);
         return b;
       }, {0, 0, 5, 0}, {0, 0, -5, 0}, 0.5f, {0, 0, 1, 0}},
      {"cylinder", [this]() {
         const u32 b = shaped(SHAPE_CYLINDER, {0, 0, 0, 1});
         put_f32(b + CB_CYL_RADIUS, 1), put_f32(b + CB_CYL_HEIGHT, 2);
         put_vec4(b + CB_FOOT, {0, 0, 0, 0});
         return b;
       }, {-4, 0, 1, 0}, {4, 0, 1, 0}, 0.375f, {-1, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    const u32 b = k.make();
    const u32 q = segment(k.s, k.e);
    call<void>(0x2388f0, b, q);
    EXPECT_EQ(get_u32(q + CQ_HIT), 1u) << k.what;
    EXPECT_NEAR(get_f32(q + CQ_T), k.t, 1e-6) << k.what;
    const Vec4 n = get_vec4(q + CQ_NORMAL);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], k.n[i], 1e-6) << k.what;
    EXPECT_EQ(get_u32(q + CQ_BODY), b) << k.what;
    EXPECT_EQ(get_u32(q + CQ_ITEM), 6u) << k.what;
    EXPECT_EQ(get_u32(q + CQ_TRI), 0u) << k.what;
  }
}

TEST_F(CollBodies, SegmentAcceptanceRules) {
  const u32 b = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
  put_f32(b + CB_SPHERE_RADIUS, 1.0f);
  // A hit at exactly 1.0 is taken; beyond it nothing changes.
  u32 q = segment({0, 0, 3, 0}, {0, 0, 1, 0});
  call<void>(0x2388f0, b, q);
  EXPECT_EQ(get_f32(q + CQ_T), 1.0f);
  q = segment({0, 0, 3, 0}, {0, 0, 1.5f, 0});
  call<void>(0x2388f0, b, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  // Two bodies at the same fraction: the first stays. A stored nearer hit is kept.
  const u32 twin = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
  put_f32(twin + CB_SPHERE_RADIUS, 1.0f);
  q = segment({0, 0, 5, 0}, {0, 0, -5, 0});
  call<void>(0x2388f0, b, q);
  call<void>(0x2388f0, twin, q);
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  put_f32(q + CQ_T, 0.1f);
  call<void>(0x2388f0, twin, q);
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  // No kind yet: never hit. A one-sided flat crossed along its z axis: passed over.
  put_u32(b + CB_KIND, 0xffffffff);
  q = segment({0, 0, 5, 0}, {0, 0, -5, 0});
  call<void>(0x2388f0, b, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  const u32 flat = shaped(SHAPE_FLAT, {0, 0, 0, 1});
  put_f32(flat + CB_FLAT_HX, 2), put_f32(flat + CB_FLAT_HY, 2), put_u8(flat + CB_FLAT_ONE_SIDED, 1);
  q = segment({0, 0, -5, 0}, {0, 0, 5, 0});
  call<void>(0x2388f0, flat, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 0u);
  // A body that moved: the segment is taken relative to it, its motion reported.
  const u32 mover = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
  put_f32(mover + CB_SPHERE_RADIUS, 1.0f);
  put_mat4(mover + CB_PREVIOUS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -2, 1}}});
  q = segment({0, 0, 5, 0}, {0, 0, -5, 0});
  call<void>(0x2388f0, mover, q);
  EXPECT_EQ(get_vec4(q + CQ_MOTION), (Vec4{0, 0, 2, 0}));
  EXPECT_NEAR(get_f32(q + CQ_T), 6.0f / 12.0f, 1e-6);  // from z = 7 down to -5
}

// A mesh body: its triangles are tested in the body's frame through a local query.
TEST_F(CollBodies, MeshBodiesGoThroughTheBatchTests) {
  const u32 b = shaped(SHAPE_MESH, {10, 0, 0, 1});
  put_u32(b + CB_MESH, batch({{{}, {}, {}, 1, {1, 0.25f, 0, 0}}}));
  u32 q = segment({10, 0, 5, 0}, {10, 0, -5, 0});
  call<void>(0x2388f0, b, q);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  EXPECT_EQ(get_f32(q + CQ_T), 0.25f);
  // The program saw the query in the body's frame: direction (0, 0, -10), start x 0.
  EXPECT_EQ(get_vec4(q + CQ_NORMAL), (Vec4{0, 0, -10, 0}));
  EXPECT_EQ(get_u32(q + CQ_BODY), b);
  EXPECT_EQ(get_u32(q + CQ_TRI), get_u32(get_u32(b + CB_MESH) + CTB_TRIS));
  // The ellipsoid query tests mesh bodies only, with the corrected direction, then restores it.
  const Tri floor = {{-5, -5, 0, 0}, {5, -5, 0, 0}, {0, 5, 0, 0}};
  put_u32(b + CB_MESH, batch({floor}));
  q = query({10, 0, 5, 0}, {10, 0, -5, 0});
  put_f32(q + CQ_RADIUS_H, 1.0f), put_f32(q + CQ_RADIUS_V, 1.0f), put_f32(q + CQ_RADIUS, 1.0f);
  call<void>(0x229a60, q, 2);
  EXPECT_EQ(call<u32>(0x239520, b, q), 1u);
  EXPECT_NEAR(get_f32(q + CQ_T), 0.4f, 1e-6);
  EXPECT_EQ(get_vec4(q + CQ_DIR), (Vec4{0, 0, -10, 0}));
  EXPECT_EQ(get_u32(q + CQ_ITEM), 6u);
  const u32 sphere = shaped(SHAPE_SPHERE, {10, 0, 0, 1});
  put_f32(sphere + CB_SPHERE_RADIUS, 1.0f);
  EXPECT_EQ(call<u32>(0x239520, sphere, q), 0u);
}

TEST_F(CollBodies, FirstHitByShape) {
  struct Case {
    const char* what;
    std::function<u32()> make;
    Vec4 s, e;
    u32 hit;
    Vec4 n;
  } cases[] = {
      {"sphere", [this]() {
         const u32 b = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
         put_f32(b + CB_SPHERE_RADIUS, 1.0f);
         return b;
       }, {0, 0, 1.2f, 0}, {0, 0, 0.9f, 0}, 1, {0, 0, -1, 0}},
      {"cylinder, moving toward its axis", [this]() {
         const u32 b = shaped(SHAPE_CYLINDER, {0, 0, 0, 1});
         put_f32(b + CB_CYL_RADIUS, 1), put_f32(b + CB_CYL_HEIGHT, 2);
         return b;
       }, {3, 0, 1, 0}, {1.2f, 0, 1, 0}, 1, {1, 0, 0, 0}},
      {"cylinder, moving away", [this]() {
         const u32 b = shaped(SHAPE_CYLINDER, {0, 0, 0, 1});
         put_f32(b + CB_CYL_RADIUS, 1), put_f32(b + CB_CYL_HEIGHT, 2);
         return b;
       }, {1, 0, 1, 0}, {1.2f, 0, 1, 0}, 0, {}},
      {"box, approached", [this]() {
         const u32 b = shaped(SHAPE_BOX, {0, 0, 0, 1});
         put_vec4(b + CB_BOX_HALF, {1, 1, 1, 0});
         return b;
       }, {0, 0, 3, 0}, {0, 0, 1.4f, 0}, 1, {0, 0, 1, 0}},
      {"box, left behind", [this]() {
         const u32 b = shaped(SHAPE_BOX, {0, 0, 0, 1});
         put_vec4(b + CB_BOX_HALF, {1, 1, 1, 0});
         return b;
       }, {0, 0, 1.1f, 0}, {0, 0, 1.3f, 0}, 0, {}},
      {"beyond the bound", [this]() {
         const u32 b = shaped(SHAPE_SPHERE, {0, 0, 0, 1});
         put_f32(b + CB_SPHERE_RADIUS, 1.0f), put_f32(b + CB_BOUND, 1.0f);
         return b;
       }, {0, 0, 3, 0}, {0, 0, 1.6f, 0}, 0, {}},
  };
  for (const auto& k : cases) {
    const u32 b = k.make();
    const u32 q = query(k.s, k.e);
    put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 0.5f);
    call<void>(0x229a60, q, 1);
    EXPECT_EQ(call<u32>(0x238fb0, b, q), k.hit) << k.what;
    if (!k.hit) {
      EXPECT_EQ(get_u32(q + CQ_HIT), 0u) << k.what;
      continue;
    }
    EXPECT_EQ(get_f32(q + CQ_T), 0.0f) << k.what;
    const Vec4 n = get_vec4(q + CQ_NORMAL);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], k.n[i], 1e-6) << k.what;
    EXPECT_EQ(get_u32(q + CQ_BODY), b) << k.what;
  }
  // A spheroid body is tested as a sphere of its larger radius, which it keeps.
  const u32 s = shaped(SHAPE_SPHEROID, {0, 0, 0, 1});
  put_f32(s + CB_SPHEROID_H, 0.5f), put_f32(s + CB_SPHEROID_V, 2.0f);
  const u32 q = query({0, 0, 2.4f, 0}, {0, 0, 2.2f, 0});
  put_f32(q + CQ_RADIUS_H, 0.5f), put_f32(q + CQ_RADIUS_V, 0.5f);
  EXPECT_EQ(call<u32>(0x238fb0, s, q), 1u);
  EXPECT_EQ(get_f32(s + CB_SPHERE_RADIUS), 2.0f);
}

TEST_F(CollBodies, BoxQueryContacts) {
  const u32 q = alloc(CBQ_BYTES);
  put_mat4(q + CBQ_FRAME, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(q + CBQ_HALF, {1, 1, 1, 0});
  put_u32(q + CBQ_TRI_INCLUDE, 0xffffffff);
  call<void>(0x229b30, q);
  // A box body overlapping the query's box: its faces are tested as twelve triangles.
  const u32 box = shaped(SHAPE_BOX, {1.5f, 0, 0, 1});
  put_vec4(box + CB_BOX_HALF, {1, 1, 1, 0});
  call<void>(0x239640, box, q);
  EXPECT_EQ(get_u32(q + CBQ_HIT), 1u);
  const u32 n = get_u32(q + CBQ_COUNT);
  EXPECT_GT(n, 0u);
  for (u32 i = 0; i < n; ++i) EXPECT_EQ(get_u32(q + CBQ_CONTACTS + CONTACT_BYTES * i + CONTACT_BODY), box);
  // A spheroid body reaching the box: one contact at its centre, the normal toward the box.
  call<void>(0x229b30, q);
  const u32 sph = shaped(SHAPE_SPHEROID, {0, 0, 1.5f, 1});
  put_vec4(sph + CB_SPHEROID_RECIP, {1, 1, 1, 1});
  call<void>(0x239640, sph, q);
  EXPECT_EQ(get_u32(q + CBQ_COUNT), 1u);
  const u32 e = q + CBQ_CONTACTS;
  EXPECT_EQ(get_vec4(e + CONTACT_A), (Vec4{0, 0, 1.5f, 0}));
  EXPECT_EQ(get_vec4(e + CONTACT_B), (Vec4{0, 0, -1, 0}));
  EXPECT_EQ(get_u32(e + CONTACT_BODY), sph);
  // Full: nothing more, the hit flag as it was. Other kinds add nothing.
  put_u32(q + CBQ_COUNT, 16);
  put_u32(q + CBQ_HIT, 0);
  call<void>(0x239640, sph, q);
  EXPECT_EQ(get_u32(q + CBQ_COUNT), 16u);
  EXPECT_EQ(get_u32(q + CBQ_HIT), 0u);
  put_u32(q + CBQ_COUNT, 0);
  for (u32 kind : {SHAPE_SPHERE, SHAPE_CYLINDER, SHAPE_FLAT, SHAPE_MESH}) {
    const u32 other = shaped(kind, {0, 0, 0, 1});
    call<void>(0x239640, other, q);
    EXPECT_EQ(get_u32(q + CBQ_COUNT), 0u) << kind;
  }
}

TEST_F(CollBodies, TouchingBodies) {
  // Segment along z through the origin, sweep radius 0.5.
  auto touch = [&](u32 b, Vec4 s, Vec4 e) {
    const u32 q = query(s, e);
    put_f32(q + CQ_RADIUS, 0.5f);
    call<void>(0x239aa0, b, q);
    return get_u32(q + CQ_TOUCH_COUNT);
  };
  const u32 sphere = shaped(SHAPE_SPHERE, {1.5f, 0, 0, 1});
  put_f32(sphere + CB_SPHERE_RADIUS, 1.0f);
  EXPECT_EQ(touch(sphere, {0, 0, 5, 0}, {0, 0, -5, 0}), 1u);  // exactly radius + r away
  put_vec4(sphere + CB_CENTRE, {1.6f, 0, 0, 0});
  EXPECT_EQ(touch(sphere, {0, 0, 5, 0}, {0, 0, -5, 0}), 0u);
  const u32 box = shaped(SHAPE_BOX, {0, 0, 0, 1});
  put_vec4(box + CB_BOX_HALF, {1, 1, 1, 0});
  EXPECT_EQ(touch(box, {0, 0, 0.5f, 0}, {0, 0, -0.5f, 0}), 1u);  // wholly inside
  const u32 cyl = shaped(SHAPE_CYLINDER, {0, 0, 0, 1});
  put_f32(cyl + CB_CYL_RADIUS, 1), put_f32(cyl + CB_CYL_HEIGHT, 2);
  EXPECT_EQ(touch(cyl, {-5, 0, 1, 0}, {-3, 0, 1, 0}), 0u);  // its side lies beyond the end
  EXPECT_EQ(touch(cyl, {-5, 0, 1, 0}, {0, 0, 1, 0}), 1u);
  const u32 flat = shaped(SHAPE_FLAT, {0, 0, 0, 1});
  put_f32(flat + CB_FLAT_HX, 2), put_f32(flat + CB_FLAT_HY, 2), put_u8(flat + CB_FLAT_ONE_SIDED, 1);
  EXPECT_EQ(touch(flat, {0, 0, -3, 0}, {0, 0, 3, 0}), 0u);  // along its z axis
  EXPECT_EQ(touch(flat, {0, 0, 3, 0}, {0, 0, -3, 0}), 1u);
  const u32 mesh = shaped(SHAPE_MESH, {0, 0, 0, 1});
  put_vec4(mesh + CB_MESH_MIN, {4, -1, -1, 0}), put_vec4(mesh + CB_MESH_MAX, {6, 1, 1, 0});
  EXPECT_EQ(touch(mesh, {0, 0, 3, 0}, {0, 0, -3, 0}), 0u);  // its box lies at x 4 to 6
  EXPECT_EQ(touch(mesh, {5, 0, 3, 0}, {5, 0, -3, 0}), 1u);
  const u32 spheroid = shaped(SHAPE_SPHEROID, {0, 2, 0, 1});
  put_f32(spheroid + CB_SPHEROID_H, 1), put_f32(spheroid + CB_SPHEROID_V, 3);
  put_vec4(spheroid + CB_SPHEROID_RECIP, {1, 1, 1.0f / 3, 1});
  EXPECT_EQ(touch(spheroid, {0, 0, 5, 0}, {0, 0, -5, 0}), 0u);  // 1 beyond its side, r 0.5
  EXPECT_EQ(touch(spheroid, {0, 0.6f, 5, 0}, {0, 0.6f, -5, 0}), 1u);
  // The ninth touching body is not listed.
  const u32 q = query({0, 0, 5, 0}, {0, 0, -5, 0});
  put_f32(q + CQ_RADIUS, 0.5f);
  for (int i = 0; i < 9; ++i) call<void>(0x239aa0, box, q);
  EXPECT_EQ(get_u32(q + CQ_TOUCH_COUNT), 8u);
  EXPECT_EQ(get_u32(q + CQ_HIT), 1u);
  // The closest point of a segment.
  const u32 out = alloc(16), s = alloc(16), d = alloc(16), p = alloc(16);
  put_vec4(s, {1, 1, 1, 0}), put_vec4(d, {0, 0, 0, 0}), put_vec4(p, {5, 5, 5, 0});
  call<void>(0x23b5a0, out, s, d, p);
  EXPECT_EQ(get_vec4(out), (Vec4{1, 1, 1, 0}));
  put_vec4(d, {4, 0, 0, 0});
  call<void>(0x23b5a0, out, s, d, p);
  EXPECT_EQ(get_vec4(out), (Vec4{5, 1, 1, 0}));
  put_vec4(p, {3, 7, 7, 0});
  call<void>(0x23b5a0, out, s, d, p);
  EXPECT_EQ(get_vec4(out), (Vec4{3, 1, 1, 0}));
}

}  // namespace
}  // namespace world_test
