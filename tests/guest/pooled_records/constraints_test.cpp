// The constraint kinds' relax, matching and attachment operations, and the collider pool.
#include "guest/script/script.h"
#include "tests/guest/pooled_records/softbody_fixture.h"

namespace pooled_records_test {
namespace constraints_test {

using namespace softbody_test;

constexpr u32 OUT = 0x1e20000, KEY = 0x10001, MAT = 0x1e21000, NAME = 0x1e22000;

class Constraints : public SoftBodyTest {
 protected:
  u32 create(u32 kind) { return soft_create(ctx, KEY, kind, OUT); }
  // A distance constraint between two new points.
  u32 segment(Vec4 a, Vec4 b, f32 rest, f32 ma = 1, f32 mb = 1) {
    const u32 r = create(0), pa = point(a, ma, KEY), pb = point(b, mb, KEY);
    soft_bind_point(ctx, r, pa);
    soft_dist_bind(ctx, r, pb, 0, rest);
    return r;
  }
  Vec4 at(u32 r, u32 field) { return pos(get_u32(r + field)); }
  // A collider at `centre` with radius r (world matrix identity).
  u32 sphere(Vec4 centre, f32 r) {
    put_vec4(SCRATCH + 0x200, centre);
    return collider_alloc(ctx, 1, SCRATCH + 0x200, 0, NAME, r);
  }
};

TEST_F(Constraints, DistanceWeldAndRungRelax) {
  // Equal masses stretched to twice the rest length: each moves a quarter of the distance.
  const u32 d = segment({0, 0, 0, 0}, {4, 0, 0, 0}, 2.0f);
  call<void>(0x245ce0, d);
  EXPECT_EQ(at(d, SCON_POINT), (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(at(d, SCON_DIST_POINT_B), (Vec4{3, 0, 0, 0}));
  EXPECT_EQ(get_vec4(get_u32(d + SCON_POINT) + SPT_PREVIOUS), (Vec4{0, 0, 0, 0}));
  // The heavier point moves less.
  const u32 h = segment({0, 0, 0, 0}, {4, 0, 0, 0}, 2.0f, 3, 1);
  call<void>(0x245ce0, h);
  EXPECT_EQ(at(h, SCON_POINT), (Vec4{0.5f, 0, 0, 0}));
  EXPECT_EQ(at(h, SCON_DIST_POINT_B), (Vec4{2.5f, 0, 0, 0}));
  // Weld: both meet at A x (1 - g) + B x g, g = mA / (mA + mB).
  const u32 w = create(5), a = point({0, 0, 0, 0}, 3), b = point({4, 0, 0, 0}, 1);
  put_u32(w + SCON_POINT, a), put_u32(w + SCON_PAIR_POINT_B, b);
  call<void>(0x245970, w);
  EXPECT_EQ(pos(a), (Vec4{3, 0, 0, 0}));
  EXPECT_EQ(pos(b), (Vec4{3, 0, 0, 0}));
  // Rung: A and B pulled to the rest length, the next segments made parallel.
  const u32 r = create(6), ra = point({0, 0, 0, 0}), rb = point({4, 0, 0, 0});
  const u32 an = point({0, 2, 0, 0}), bn = point({4, 2, 0, 0});
  put_u32(ra + SPT_NEXT, an), put_u32(rb + SPT_NEXT, bn);
  put_u32(r + SCON_POINT, ra), put_u32(r + SCON_PAIR_POINT_B, rb);
  put_f32(r + SCON_RUNG_REST, 2.0f);
  call<void>(0x245a50, r);
  EXPECT_EQ(pos(ra), (Vec4{1, 0, 0, 0}));
  EXPECT_EQ(pos(rb), (Vec4{3, 0, 0, 0}));
  // w = the mean of the two unit directions, (0, 2 / sqrt 5, 0); each end moves along w by its
  // segment's old length.
  const Vec4 na = pos(an), nb = pos(bn);
  EXPECT_NEAR(na[0], 1.0f, 1e-6f);
  EXPECT_NEAR(na[1], 2.0f, 1e-5f);
  EXPECT_NEAR(nb[0], 3.0f, 1e-6f);
  EXPECT_NEAR(nb[1], 2.0f, 1e-5f);
  // At a chain's end nothing happens.
  put_u32(rb + SPT_NEXT, 0);
  put_vec4(ra, {0, 0, 0, 0});
  call<void>(0x245a50, r);
  EXPECT_EQ(pos(ra), (Vec4{0, 0, 0, 0}));
  // The rung's normal: (B - A) x (N - A), normalised, in vf1.
  put_u32(rb + SPT_NEXT, bn);
  put_vec4(ra, {0, 0, 0, 0}), put_vec4(rb, {2, 0, 0, 0}), put_vec4(an, {0, 3, 0, 0});
  call<void>(0x245bd0, r);
  EXPECT_EQ(ctx.vf[1].f[2], 1.0f);
}

TEST_F(Constraints, CollisionKeepsSegmentsOutOfSpheres) {
  collider_pool_reset(ctx);
  const u32 k = create(1);
  EXPECT_EQ(get_u32(k + SCON_COLL_COUNT), 0u);
  const u32 d = segment({-2, 1, 0, 0}, {2, 1, 0, 0}, 4.0f);
  const u32 far = segment({-2, 9, 0, 0}, {2, 9, 0, 0}, 4.0f);
  const u32 s = sphere({0, 0, 0, 0}, 2.0f);
  soft_collide_add(ctx, k, s, KEY);
  put_mat4(s + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  call<void>(0x2453a0, k);
  // The segment's middle was inside: both ends moved by the same vector, out to the sphere.
  EXPECT_EQ(at(d, SCON_POINT), (Vec4{-2, 2, 0, 0}));
  EXPECT_EQ(at(d, SCON_DIST_POINT_B), (Vec4{2, 2, 0, 0}));
  EXPECT_EQ(at(far, SCON_POINT), (Vec4{-2, 9, 0, 0})) << "wholly outside";
  EXPECT_EQ(get_u32(SOFT_VISIT_COUNTER), 1u);
  EXPECT_EQ(get_u32(get_u32(d + SCON_POINT) + SPT_STAMP), 1u);
  // An end inside beyond the segment's span is pushed out along its own direction.
  const u32 e = segment({-3, 0, 5, 0}, {-1, 0, 5, 0}, 2.0f);
  put_mat4(s + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}});  // the centre at z 5
  call<void>(0x2453a0, k);
  EXPECT_EQ(at(e, SCON_DIST_POINT_B), (Vec4{-2, 0, 5, 0}));
  EXPECT_EQ(at(e, SCON_POINT), (Vec4{-3, 0, 5, 0}));
  // A first point shared by two segments is handled once per collider: with the newest
  // segment, the older one is skipped.
  const u32 shared = get_u32(e + SCON_POINT);
  const u32 e2 = create(0), tip = point({-1.5f, 0, 5, 0}, 1, KEY);
  soft_bind_point(ctx, e2, shared);
  soft_dist_bind(ctx, e2, tip, 0, 1.5f);
  put_vec4(get_u32(e + SCON_DIST_POINT_B), {-0.5f, 0, 5, 0});
  call<void>(0x2453a0, k);
  EXPECT_EQ(pos(tip), (Vec4{-2, 0, 5, 0}));
  EXPECT_EQ(at(e, SCON_DIST_POINT_B), (Vec4{-0.5f, 0, 5, 0}));
  EXPECT_EQ(get_u32(SOFT_VISIT_COUNTER), 3u);
}

TEST_F(Constraints, PinMatchAndAttachment) {
  const u32 p = point({0, 0, 0, 0}, 1, 0);
  const u32 pin = create(2);
  soft_bind_point(ctx, pin, p);
  EXPECT_EQ(get_u32(pin + SCON_KEY), 0u) << "the point's owner";
  put_vec4(SCRATCH + 0x100, {1, 2, 3, 9});
  call<void>(0x245de0, pin, SCRATCH + 0x100, 0u, 4u);
  put_mat4(REC128_RECORD + PREC_TRANSFORM, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  put_vec4(p, {0, 0, 0, 6});
  call<void>(0x245e00, pin);
  EXPECT_EQ(pos(p), (Vec4{11, 2, 3, 6}));
  put_u32(pin + SCON_KEY, 0x20000);
  put_vec4(p, {0, 0, 0, 6});
  call<void>(0x245e00, pin);
  EXPECT_EQ(pos(p), (Vec4{0, 0, 0, 6})) << "no record for the key";
  // Matching on the point's owner and tag.
  put_u32(p + SPT_TAG, 8);
  EXPECT_EQ(call<u32>(0x245690, pin, 0u, 8u), 1u);
  EXPECT_EQ(call<u32>(0x245690, pin, 1u, 8u), 0u);
  const u32 w = create(5), q = point({0, 0, 0, 0}, 1, 3);
  put_u32(q + SPT_TAG, 2);
  put_u32(w + SCON_POINT, p), put_u32(w + SCON_PAIR_POINT_B, q);
  EXPECT_EQ(call<u32>(0x245910, w, 3u, 2u), 1u);
  EXPECT_EQ(call<u32>(0x2459f0, w, 0u, 8u), 1u);
  EXPECT_EQ(call<u32>(0x2459f0, w, 3u, 8u), 0u);
  // The attachment's carried object: its world matrix times R, set through the object.
  constexpr u32 BIND = 0x1f70300, MOVED = 0x1f70310, OBJ_VT = 0x1e23000;
  std::vector<u32> seen;
  on_call(BIND, [&](GuestContext& c) {
    seen.push_back(reg_u32(c, R_A1));
    reg_set_u32(c, R_V0, 0x99);
  });
  on_call(MOVED, [&](GuestContext& c) { seen.push_back(reg_u32(c, R_A0)); });
  const u32 att = create(4), obj = get_u32(att + SCON_ATT_OBJECT);
  EXPECT_EQ(obj, att + SCON_ATT_EMBEDDED);
  put_u32(obj + GOBJ_VTABLE, OBJ_VT);
  put_u32(OBJ_VT + SCON_ATT_SLOT_BIND, BIND);
  put_u32(OBJ_VT + SCON_ATT_SLOT_MOVED, MOVED);
  put_u32(OBJ_VT + GOBJ_SLOT_SET_MATRIX, 0x1f70320);
  on_call(0x1f70320, [&](GuestContext& c) { put_mat4(reg_u32(c, R_A0) + GOBJ_MATRIX, get_mat4(reg_u32(c, R_A1))); });
  put_u32(SCRATCH + 0x300 + 96, 0x55);
  EXPECT_EQ(call<u32>(0x2451e0, att, SCRATCH + 0x300, 7u), 0x99u);
  put_mat4(obj + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  put_mat4(MAT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}});
  call<void>(0x245240, att, MAT);
  EXPECT_EQ(get_mat4(obj + GOBJ_MATRIX)[3], (Vec4{1, 2, 13, 1}));
  EXPECT_EQ(seen, (std::vector<u32>{0x55, obj}));
  // Snap copies the object's position into the first point.
  soft_bind_point(ctx, att, p);
  put_vec4(obj + GOBJ_POSITION, {4, 5, 6, 1});
  call<void>(0x245200, att);
  EXPECT_EQ(pos(p), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(get_vec4(p + SPT_PREVIOUS), (Vec4{4, 5, 6, 1}));
}

// A constraint whose build found no point for one of its words (0) moves nothing, matches
// nothing and reads nothing at address 0; the other point keeps its place.
TEST_F(Constraints, AConstraintWithoutItsPointsMovesAndMatchesNothing) {
  const u32 p = point({1, 2, 3, 0}, 1, KEY);
  put_u32(p + SPT_TAG, 4);
  put_u32(p + SPT_NEXT, point({1, 5, 3, 0}, 1, KEY));
  struct Case {
    u32 kind, second, relax, match;  // the kind, its second point's field, relax and match
  };
  for (const Case k : {Case{0, SCON_DIST_POINT_B, 0x245ce0, 0x245c80},
                       Case{5, SCON_PAIR_POINT_B, 0x245970, 0x245910},
                       Case{6, SCON_PAIR_POINT_B, 0x245a50, 0x2459f0}}) {
    for (bool first_missing : {true, false}) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << (first_missing ? ", A" : ", B"));
      const u32 r = create(k.kind);
      put_u32(r + SCON_POINT, first_missing ? 0 : p);
      put_u32(r + k.second, first_missing ? p : 0);
      call<void>(k.relax, r);
      EXPECT_EQ(pos(p), (Vec4{1, 2, 3, 0}));
      EXPECT_EQ(call<u32>(0x245690, r, KEY, 4u), first_missing ? 0u : 1u);
      EXPECT_EQ(call<u32>(k.match, r, KEY, 4u), 1u) << "the point that is there matches";
      if (k.kind == 0 && first_missing) {
        EXPECT_EQ(call<u32>(0x245da0, r, KEY, 0u, 5.0f), 0u);
        put_vec4(SCRATCH + 0x100, {7, 7, 7, 7});
        EXPECT_EQ(call<u32>(0x245e60, r, KEY, 0u, SCRATCH + 0x100), 0u);
      }
      if (k.kind == 6) {
        ctx.vf[1].f[0] = 9.0f;
        call<void>(0x245bd0, r);  // the rung's normal: none
        EXPECT_EQ(ctx.vf[1].f[0], 0.0f);
      }
    }
  }
  // A pin and an attachment without their point, and a collision constraint whose list holds
  // a collider of 0 and whose key's distance constraint has no second point.
  const u32 pin = create(2);
  put_u32(pin + SCON_KEY, 0);
  put_mat4(REC128_RECORD + PREC_TRANSFORM, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  call<void>(0x245e00, pin);
  const u32 att = create(4);
  call<void>(0x245200, att);
  collider_pool_reset(ctx);
  const u32 d = create(0);
  soft_bind_point(ctx, d, p);
  const u32 k = create(1);
  soft_collide_add(ctx, k, 0, KEY);
  soft_collide_add(ctx, k, sphere({1, 2, 3, 0}, 2.0f), KEY);
  const u32 stamp = get_u32(p + SPT_STAMP);
  call<void>(0x2453a0, k);
  EXPECT_EQ(pos(p), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_u32(p + SPT_STAMP), stamp) << "its segment is passed over";
}

TEST_F(Constraints, ColliderPool) {
  EXPECT_EQ(get_u32(COLLIDER_TABLE + 4 * 63), COLLIDER_ARRAY + 63 * COLLIDER_BYTES);
  EXPECT_EQ(get_u32(COLLIDER_ARRAY + GOBJ_VTABLE), COLLIDER_VT);
  EXPECT_EQ(get_u32(COLLIDER_ARRAY + GOBJ_DESCRIPTOR), COLLIDER_DESCRIPTOR);
  put_string(NAME, "abc");
  put_vec4(SCRATCH, {1, 2, 3, 4});
  const u32 k = call<u32>(0x2457e0, 5u, SCRATCH, 9u, NAME, 0.5f);
  EXPECT_EQ(k, COLLIDER_ARRAY);
  EXPECT_EQ(get_u32(k + GOBJ_NAME_HASH), 0x14e2u);
  EXPECT_EQ(get_vec4(k + COLL_CENTRE), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_u32(COLLIDER_IN_USE_COUNT), 1u);
  put_vec4(SCRATCH, {1, 2, 3, 99});
  EXPECT_EQ(call<u32>(0x2458a0, k, 5u, SCRATCH, 9u, 0.5f), 1u) << "w is not compared";
  EXPECT_EQ(call<u32>(0x2458a0, k, 5u, SCRATCH, 9u, 0.50001f), 0u);
  EXPECT_EQ(call<u32>(0x2458a0, k, 5u, SCRATCH, 8u, 0.5f), 0u);
  put_f32(SCRATCH + 4, 2.5f);
  EXPECT_EQ(call<u32>(0x2458a0, k, 5u, SCRATCH, 9u, 0.5f), 0u);
  call<void>(0x245880, k);
  EXPECT_EQ(get_u32(COLLIDER_IN_USE_COUNT), 0u);
  put_u8(NAME, 0);
  EXPECT_EQ(call<u32>(0x2457e0, 5u, SCRATCH, 9u, NAME, 0.5f), k) << "freed, taken again";
  EXPECT_EQ(get_u32(k + GOBJ_NAME_HASH), 0u);
  // An owner with no name (0) names the collider nothing: no text at address 0 is hashed.
  call<void>(0x245880, k);
  put_string(0, "abc");
  EXPECT_EQ(call<u32>(0x2457e0, 5u, SCRATCH, 9u, 0u, 0.5f), k);
  EXPECT_EQ(get_u32(k + GOBJ_NAME), 0u);
  EXPECT_EQ(get_u32(k + GOBJ_NAME_HASH), 0u);
  put_u32(0, 0);
  for (u32 i = 1; i < 64; ++i) call<u32>(0x2457e0, 5u, SCRATCH, 9u, NAME, 0.5f);
  EXPECT_EQ(call<u32>(0x2457e0, 5u, SCRATCH, 9u, NAME, 0.5f), 0u);
  EXPECT_EQ(get_u32(COLLIDER_IN_USE_COUNT), 64u);
  // The six-word request record the script natives fill.
  put_words(OUT, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(call<u32>(0x245ea0, OUT), OUT);
  EXPECT_EQ(get_vec4(OUT + 4), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(OUT + 24), 7u);
}

}  // namespace constraints_test
}  // namespace pooled_records_test
