/*
 * Runs the guest's box-triangle routines by address and checks their results in guest memory. Each
 * test places three corners, has the triangle record built from them, then asks for a yes/no
 * overlap and, in most tests, for a contact point and normal. Both queries read the same record,
 * box matrix and half sizes, so these must be set first. Partly clipped triangles are checked
 * against a centroid computed separately on the host.
 */
#include <array>
#include <cmath>
#include <vector>

#include "guest/math/geometry.h"
#include "tests/guest/math/math_test_data.h"
#include "tests/support/guest_fixture.h"

namespace box_triangle_test {

using test::Mat4;
using test::Vec4;

constexpr u32 OVERLAP = 0x21c8a0, CONTACT = 0x21d590, INIT = 0x21bdf0;
// The box matrix fills the 64 bytes up to the half sizes, and the two output vectors are 16 bytes
// apart, so the blocks don't overlap.
constexpr u32 TRI = 0x100000, BOX = 0x100100, HALF = 0x100140, PT = 0x100200, NRM = 0x100210;
constexpr u32 PA = 0x100300, PB = 0x100310, PC = 0x100320;

using V3 = std::array<double, 3>;

// Area-weighted centroid of the triangle clipped to the unit cube, in double precision.
V3 reference_centroid(std::vector<V3> poly) {
  // Clips against one plane at a time, each pass taking the previous pass's polygon. This matches
  // the box only while it is the default cube set in SetUp.
  for (int k = 0; k < 3; ++k)
    for (double b : {-1.0, 1.0}) {
      std::vector<V3> out;
      for (size_t i = 0; i < poly.size(); ++i) {
        V3 cur = poly[i], nxt = poly[(i + 1) % poly.size()];
        double dc = cur[k] - b, dn = nxt[k] - b;
        // The strict sign test ignores an edge that merely ends on the plane. That endpoint is
        // kept by the inclusive test below, so it isn't added twice.
        if (dc * dn < 0) {
          double t = (b - cur[k]) / (nxt[k] - cur[k]);
          out.push_back({cur[0] + (nxt[0] - cur[0]) * t, cur[1] + (nxt[1] - cur[1]) * t,
                         cur[2] + (nxt[2] - cur[2]) * t});
        }
        if (b < 0 ? dn >= 0 : dn <= 0) out.push_back(nxt);
      }
      poly = out;
    }
  V3 sum{};
  double total = 0;
  // Fans the polygon out from its first vertex. The weight is twice each triangle's area, and the
  // factor 2 cancels in the division by the total, which requires a clipped polygon with nonzero
  // area.
  for (size_t j = 1; j + 1 < poly.size(); ++j) {
    V3 a, b;
    for (int i = 0; i < 3; ++i) a[i] = poly[j + 1][i] - poly[0][i], b[i] = poly[j][i] - poly[0][i];
    V3 cr = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double w = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    for (int i = 0; i < 3; ++i) sum[i] += (poly[0][i] + poly[j][i] + poly[j + 1][i]) * w / 3;
    total += w;
  }
  for (double& s : sum) s /= total;
  return sum;
}

class BoxTriangle : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_mat4(BOX, math_test::IDENTITY);
    half(1, 1, 1);
  }
  void half(f32 a, f32 b, f32 c) { put_f32(HALF, a), put_f32(HALF + 4, b), put_f32(HALF + 8, c); }
  void triangle(const Vec4& a, const Vec4& b, const Vec4& c) {
    put_vec4(PA, a), put_vec4(PB, b), put_vec4(PC, c);
    call<u32>(INIT, TRI, PA, PB, PC);
  }
  u32 overlap() { return call<u32>(OVERLAP, TRI, BOX, HALF); }
  u32 contact() {
    // Fills both outputs with 9 so that a call that writes nothing can be recognised.
    put_vec4(PT, {9, 9, 9, 9});
    put_vec4(NRM, {9, 9, 9, 9});
    return call<u32>(CONTACT, TRI, BOX, HALF, PT, NRM);
  }
  void expect_point(const V3& want, double tol = 1e-5) {
    Vec4 p = get_vec4(PT);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], want[i], tol) << "lane " << i;
  }
};

TEST_F(BoxTriangle, TriangleInsideTheCube) {
  triangle({-0.5f, -0.5f, 0.2f, 0}, {0.5f, -0.5f, 0.2f, 0}, {0, 0.5f, 0.2f, 0});
  EXPECT_EQ(overlap(), 1u);
  EXPECT_EQ(contact(), 1u);
  expect_point({0, -1.0 / 6, 0.2});
  EXPECT_EQ(get_vec4(NRM), (Vec4{0, 0, 1, 0}));
}

TEST_F(BoxTriangle, CrossingAndCuttingTriangles) {
  const std::array<Vec4, 3> cases[] = {
      {{{0, -0.5f, 0.3f, 0}, {3, -0.5f, 0.3f, 0}, {0, 0.5f, 0.3f, 0}}},    // one face
      {{{-3, -2, 0.1f, 0}, {3, -2, -0.2f, 0}, {0, 3, 0.4f, 0}}},           // through the box
      {{{-2.5f, -0.4f, -2.5f, 0}, {2.5f, -0.2f, -1.5f, 0}, {0.3f, 0.5f, 3, 0}}},
  };
  for (const auto& t : cases) {
    triangle(t[0], t[1], t[2]);
    EXPECT_EQ(overlap(), 1u);
    // Stops the test here on failure, since the point would still hold the filler.
    ASSERT_EQ(contact(), 1u);
    std::vector<V3> poly;
    for (const Vec4& v : t) poly.push_back({v[0], v[1], v[2]});
    expect_point(reference_centroid(poly), 1e-4);
  }
}

TEST_F(BoxTriangle, SeparatingAxes) {
  // the plane passes beside the corner: the normal separates
  triangle({3.5f, 0, 0, 0}, {0, 3.5f, 0, 0}, {0, 0, 3.5f, 0});
  // The plane is x + y + z = 3.5, while the cube's corner reaches only 3.
  EXPECT_EQ(overlap(), 0u);
  // beside a face: a box axis separates
  triangle({1.5f, -1, -1, 0}, {3, 1, 0, 0}, {1.5f, 1, 1, 0});
  EXPECT_EQ(overlap(), 0u);
  // beside the edge x = y = 1: only an edge-cross axis separates
  triangle({2.2f, 0, 0, 0}, {0, 2.2f, 0, 0}, {5, 5, 3, 0});
  // Along (1, 1, 0) the cube reaches 2 and the triangle starts at 2.2; at 1.9 below, the ranges
  // overlap.
  EXPECT_EQ(overlap(), 0u);
  triangle({1.9f, 0, 0, 0}, {0, 1.9f, 0, 0}, {5, 5, 3, 0});  // moved in: it cuts the corner
  EXPECT_EQ(overlap(), 1u);
}

TEST_F(BoxTriangle, TouchingAndLyingOnAFace) {
  // Touching counts as overlap, but a single point has no area, so contact returns 0 and leaves
  // its outputs alone.
  triangle({1, 0, 0, 0}, {2, 0.5f, 0, 0}, {2, -0.5f, 0, 0});  // one corner on the face
  EXPECT_EQ(overlap(), 1u);
  EXPECT_EQ(contact(), 0u);
  EXPECT_EQ(get_vec4(PT)[0], 9.0f);
  EXPECT_EQ(get_vec4(NRM)[0], 9.0f);
  triangle({-0.5f, -0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}, {0, 0.5f, 1, 0});  // in the face z = 1
  EXPECT_EQ(overlap(), 1u);
  EXPECT_EQ(contact(), 1u);
  expect_point({0, -1.0 / 6, 1});
}

TEST_F(BoxTriangle, TurnedAndStretchedBox) {
  const f32 s = 0.70710677f;
  // The box is turned 45 degrees about z and centred at x = 10; the half sizes apply along its own
  // axes.
  put_mat4(BOX, {{{s, s, 0, 0}, {-s, s, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  half(2, 1, 0.5f);
  // inside: contact is the centroid, and the normal is the triangle's own whichever the side
  triangle({10, 0, 0.25f, 0}, {10.5f, 0.5f, 0.25f, 0}, {10, 0.5f, -0.25f, 0});
  EXPECT_EQ(overlap(), 1u);
  EXPECT_EQ(contact(), 1u);
  expect_point({(10 + 10.5 + 10) / 3, 1.0 / 3, 0.25 / 3}, 1e-5);
  Vec4 n = get_vec4(NRM);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5);
  EXPECT_EQ(n[3], 0.0f);
  // along the long axis 1.9 out is inside, along the short axis it is not
  triangle({10 + 1.9f * s, 1.9f * s, 0, 0}, {10 + 1.9f * s, 1.9f * s, 0.1f, 0},
           {10 + 1.8f * s, 1.8f * s, 0, 0});
  EXPECT_EQ(overlap(), 1u);
  // The nearest corner is 1.8 out against a half size of 1. Together with the previous case, this
  // would expose swapped box axes.
  triangle({10 - 1.9f * s, 1.9f * s, 0, 0}, {10 - 1.9f * s, 1.9f * s, 0.1f, 0},
           {10 - 1.8f * s, 1.8f * s, 0, 0});
  EXPECT_EQ(overlap(), 0u);
}

}  // namespace box_triangle_test
