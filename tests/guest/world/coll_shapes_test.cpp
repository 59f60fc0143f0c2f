// The segment shape tests, the spheroid-box and box-box overlap tests.
#include <cmath>

#include "tests/guest/world/coll_fixture.h"

namespace world_test {
namespace {

using namespace guest;

using CollShapes = CollTest;

const test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TEST_F(CollShapes, QuadraticRoots) {
  const u32 r1 = alloc(4), r2 = alloc(4);
  struct Case {
    f32 a, b, c;
    u32 found;
    f32 x1, x2;
  } cases[] = {{0, 2, -4, 1, 2, 2}, {0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {1, -2, 1, 1, 1, 1},
               {1, -3, 2, 1, 2, 1}, {-1, 3, -2, 1, 1, 2}};
  for (const Case& k : cases) {
    put_f32(r1, -99), put_f32(r2, -99);
    EXPECT_EQ(call<u32>(0x239fd0, r1, r2, k.a, k.b, k.c), k.found) << k.a << " " << k.b << " " << k.c;
    if (k.found == 0) continue;
    EXPECT_EQ(get_f32(r1), k.x1);
    EXPECT_EQ(get_f32(r2), k.x2);
  }
}

TEST_F(CollShapes, SegmentAgainstASphere) {
  const u32 s = alloc(16), d = alloc(16), centre = alloc(16), zero = alloc(16), t = alloc(4);
  put_vec4(centre, {5, 0, 0, 0});
  put_vec4(d, {10, 0, 0, 0});
  struct Case {
    Vec4 s;
    f32 grow;
    u32 hit;
    f32 t;
  } cases[] = {
      {{0, 0, 0, 0}, 0, 1, 0.4f},      // enters at 4
      {{5, 0, 0, 0}, 0, 1, 0.1f},      // starts inside: where it leaves
      {{0, 0, 0, 0}, 1, 1, 0.3f},      // grown by 1
      {{3.95f, 0, 0, 0}, 0, 1, 0.205f},  // 0.005 from the sphere: the entry is below 0.01
      {{6.5f, 0, 0, 0}, 0, 0, 0},      // the sphere lies behind the start
      {{0, 3, 0, 0}, 0, 0, 0},         // passes beside it
  };
  for (const Case& k : cases) {
    put_vec4(s, k.s);
    put_f32(t, -1);
    EXPECT_EQ(call<u32>(0x23b080, s, d, centre, zero, t, k.grow, 1.0f), k.hit) << k.s[0];
    if (k.hit) {
      EXPECT_NEAR(get_f32(t), k.t, 1e-6) << k.s[0];
    }
  }
}

TEST_F(CollShapes, SegmentAgainstABox) {
  const u32 s = alloc(16), d = alloc(16), m = alloc(64), half = alloc(16), n = alloc(16), t = alloc(4);
  put_mat4(m, IDENTITY);
  put_vec4(half, {1, 1, 1, 0});
  struct Case {
    Vec4 s, d;
    f32 grow;
    u32 hit;
    f32 t;
    Vec4 n;
  } cases[] = {
      {{0, 0, 5, 0}, {0, 0, -10, 0}, 0, 1, 0.4f, {0, 0, 1, 0}},
      {{0, 0, 0.9f, 0}, {0, 0, -10, 0}, 0, 1, -0.01f, {0, 0, 1, 0}},  // inside, near the face behind
      {{0, 0, -0.9f, 0}, {0, 0, -10, 0}, 0, 0, 0, {}},                // inside, near the face ahead
      {{0, 0, 5, 0}, {0, 0, -10, 0}, 1, 1, 0.3f, {0, 0, 1, 0}},       // grown by 1
      {{5, 5, 5, 0}, {-10, -10, -10, 0}, 0, 1, 0.4f, {1, 0, 0, 0}},   // equal entries: +x first
      {{3, 0.5f, 1.5f, 0}, {-10, 0, 0.02f, 0}, 0, 0, 0, {}},          // along the top, above it
      {{3, 0.5f, 0.5f, 0}, {-10, 0, 0.02f, 0}, 0, 1, 0.2f, {1, 0, 0, 0}},  // along it, inside its slab
      {{0, 0, 5, 0}, {0, 0, 0, 0}, 0, 0, 0, {}},                      // no direction
  };
  for (const Case& k : cases) {
    put_vec4(s, k.s), put_vec4(d, k.d);
    put_vec4(n, {9, 9, 9, 9});
    EXPECT_EQ(call<u32>(0x23a080, s, d, m, half, n, t, k.grow), k.hit) << k.s[0] << "," << k.s[2];
    if (!k.hit) continue;
    EXPECT_NEAR(get_f32(t), k.t, 1e-6) << k.s[0] << "," << k.s[2];
    EXPECT_EQ(get_vec4(n), k.n) << k.s[0] << "," << k.s[2];
  }
  // A box turned 90 degrees about z: the normal stays in the box's own frame.
  put_mat4(m, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_vec4(s, {0, 5, 0, 0}), put_vec4(d, {0, -10, 0, 0});
  EXPECT_EQ(call<u32>(0x23a080, s, d, m, half, n, t, 0.0f), 1u);
  EXPECT_EQ(get_vec4(n), (Vec4{1, 0, 0, 0}));
  EXPECT_NEAR(get_f32(t), 0.4f, 1e-6);
  // The touching form keeps a start inside, and leaves the segment in the box's frame.
  put_mat4(m, IDENTITY);
  put_vec4(s, {0, 0, -0.9f, 0}), put_vec4(d, {0, 0, -10, 0});
  EXPECT_EQ(call<u32>(0x23a710, s, d, m, half, n, t, 0.0f), 1u);
  put_vec4(m + 48, {2, 0, 0, 1});
  put_vec4(s, {2, 0, 5, 0}), put_vec4(d, {0, 0, -10, 0});
  EXPECT_EQ(call<u32>(0x23a710, s, d, m, half, n, t, 0.0f), 1u);
  EXPECT_EQ(get_vec4(s), (Vec4{0, 0, 5, 0}));
}

TEST_F(CollShapes, HalfSpaceClip) {
  const u32 n = alloc(16), seg = alloc(32), out = alloc(32);
  put_vec4(n, {0, 0, 1, 0});
  struct Case {
    Vec4 p0, p1;
    u32 count;
    Vec4 o0, o1;
  } cases[] = {
      {{0, 0, 1, 0}, {0, 0, 3, 0}, 2, {0, 0, 1, 0}, {0, 0, 3, 0}},
      {{0, 0, 1, 0}, {0, 0, -1, 0}, 2, {0, 0, 1, 0}, {0, 0, 0, 0}},
      {{0, 0, -1, 0}, {0, 0, 1, 0}, 2, {0, 0, 0, 0}, {0, 0, 1, 0}},
      {{0, 0, -1, 0}, {0, 0, -3, 0}, 0, {}, {}},
      {{0, 0, 0, 0}, {0, 0, 2, 0}, 2, {0, 0, 0, 0}, {0, 0, 0, 0}},  // on the plane: written twice
  };
  for (const Case& k : cases) {
    put_vec4(seg, k.p0), put_vec4(seg + 16, k.p1);
    EXPECT_EQ(call<u32>(0x23b270, n, seg, out, 0.0f), k.count) << k.p0[2] << " " << k.p1[2];
    if (k.count > 0) {
      EXPECT_EQ(get_vec4(out), k.o0);
    }
    if (k.count > 1) {
      EXPECT_EQ(get_vec4(out + 16), k.o1);
    }
  }
}

TEST_F(CollShapes, SegmentAgainstAnUprightCylinder) {
  const u32 s = alloc(16), d = alloc(16), foot = alloc(16), params = alloc(16), t = alloc(4);
  put_vec4(foot, {0, 0, 0, 0});
  put_vec4(params, {0, 2, 1, 0});  // bottom 0, top 2, radius 1
  struct Case {
    Vec4 s, d;
    f32 grow;
    u32 hit;
    f32 t;
  } cases[] = {
      {{0.5f, 0, 5, 0}, {0, 0, -10, 0}, 0, 1, 0},          // vertical, inside: fraction 0
      {{1.5f, 0, 5, 0}, {0, 0, -10, 0}, 0.6f, 1, 0},       // reached through the growth
      {{1.5f, 0, 5, 0}, {0, 0, -10, 0}, 0, 0, 0},
      {{-3, 0, 1, 0}, {6, 0, 0, 0}, 0, 1, 1.0f / 3},       // through the side
      {{0, 0, 3, 0}, {0.4f, 0, -2, 0}, 0, 1, -6},          // in through the top disc: from there
      {{-3, 0, 5, 0}, {6, 0, 1, 0}, 0, 0, 0},              // stays above the top
      {{-3, 0, 1, 0}, {1, 0, 0, 0}, 0, 0, 0},              // the side lies beyond the end
  };
  for (const Case& k : cases) {
    put_vec4(s, k.s), put_vec4(d, k.d);
    put_f32(t, -7);
    EXPECT_EQ(call<u32>(0x23b3d0, s, d, foot, params, 0u, t, k.grow), k.hit) << k.s[0] << "," << k.s[2];
    if (k.hit) {
      EXPECT_NEAR(get_f32(t), k.t, 1e-5) << k.s[0] << "," << k.s[2];
    }
  }
  // The side test in x and y only: a vertical segment never hits it.
  put_vec4(s, {0, 0, 5, 0}), put_vec4(d, {0, 0, -10, 0});
  EXPECT_EQ(call<u32>(0x23b190, s, d, foot, alloc(16), t, 0.0f, 1.0f), 0u);
  put_vec4(s, {0, 0, 0, 0}), put_vec4(d, {4, 0, 0, 0});
  EXPECT_EQ(call<u32>(0x23b190, s, d, foot, alloc(16), t, 0.0f, 1.0f), 1u);
  EXPECT_EQ(get_f32(t), -0.25f);  // starts inside
}

TEST_F(CollShapes, SpheroidAgainstABox) {
  const u32 p = alloc(16), v = alloc(16), radii = alloc(16), m = alloc(64), half = alloc(16), n = alloc(16);
  put_mat4(m, IDENTITY);
  put_vec4(half, {1, 1, 1, 0});
  const f32 s = 1.0f / std::sqrt(2.0f);
  struct Case {
    Vec4 p, v, r;
    u32 hit;
    Vec4 n;
  } cases[] = {
      {{0, 0, 1.5f, 0}, {}, {1, 1, 1, 0}, 1, {0, 0, 1, 0}},
      {{0, 0, 2.5f, 0}, {}, {1, 1, 1, 0}, 0, {}},
      {{0, 0, 2, 0}, {}, {1, 1, 1, 0}, 0, {}},                      // sum exactly 1
      {{1.5f, 1.5f, 0, 0}, {}, {1, 1, 1, 0}, 1, {s, s, 0, 0}},
      {{0, 0, 0.5f, 0}, {0, 0, -3, 0}, {1, 1, 1, 0}, 1, {0, 0, 1, 0}},  // moved in from above
      {{0, 0, 0.5f, 0}, {0, 0, -0.1f, 0}, {1, 1, 1, 0}, 0, {}},          // was inside already
      {{0, 0, 2.5f, 0}, {}, {1, 1, 2, 0}, 1, {0, 0, 1, 0}},          // 0.75 in its unit space
  };
  for (const Case& k : cases) {
    put_vec4(p, k.p), put_vec4(v, k.v), put_vec4(radii, k.r);
    put_vec4(n, {9, 9, 9, 9});
    EXPECT_EQ(call<u32>(0x23ad90, p, v, radii, m, half, n), k.hit) << k.p[0] << "," << k.p[2];
    const Vec4 got = get_vec4(n);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], k.n[i], 1e-6) << k.p[0] << "," << k.p[2];
  }
}

TEST_F(CollShapes, BoxAgainstBox) {
  const u32 a = alloc(64), b = alloc(64), ha = alloc(16), hb = alloc(16);
  put_mat4(a, IDENTITY);
  put_vec4(ha, {1, 1, 1, 0}), put_vec4(hb, {1, 1, 1, 0});
  auto place = [&](Mat4 m) {
    put_mat4(b, m);
    return call<u32>(0x23bec0, a, ha, b, hb);
  };
  EXPECT_EQ(place({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}}}), 1u);      // touching
  EXPECT_EQ(place({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2.01f, 0, 0, 1}}}), 0u);
  EXPECT_EQ(place({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1.9f, 1.9f, 1.9f, 1}}}), 1u);  // corners
  // Two boxes turned about different axes, edge to edge: only a cross axis separates them.
  const f32 c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  put_vec4(hb, {1, 1, 1, 0});
  put_mat4(a, {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  EXPECT_EQ(place({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 3.0f, 0, 1}}}), 0u);
  EXPECT_EQ(place({{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 2.5f, 0, 1}}}), 1u);
}

}  // namespace
}  // namespace world_test
