#include <cmath>
#include <vector>

#include "guest/math/geometry.h"
#include "tests/support/guest_fixture.h"

namespace clip_test {

using test::Vec4;

constexpr u32 CLIP = 0x1b0a50, INTERSECT = 0x1b0c50, F = 0x100000, V = 0x101000, FLAG = 0x102000;
constexpr u32 PLANE = 0x102010, P0 = 0x102020, P1 = 0x102030;

// The cube from -1 to 1 as six outward planes (n.p + w <= 0 inside).
class Clip : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const Vec4 planes[6] = {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1},
                            {0, -1, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}};
    for (u32 k = 0; k < 6; ++k) put_vec4(F + 320 + 16 * k, planes[k]);
  }
  s32 clip(const std::vector<Vec4>& poly) {
    for (u32 i = 0; i < poly.size(); ++i) put_vec4(V + 16 * i, poly[i]);
    put_u8(FLAG, 9);
    return call<s32>(CLIP, F, s32(poly.size()), V, FLAG);
  }
};

TEST_F(Clip, PolygonsInsideComeBackRotatedBySix) {
  std::vector<Vec4> tri = {{0.5f, 0, 0, 7}, {0, 0.5f, 0, 8}, {0, 0, 0.5f, 9}};
  EXPECT_EQ(clip(tri), 3);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_vec4(V + 16 * i), tri[i]) << i;
  EXPECT_EQ(get_u8(FLAG), 0);

  std::vector<Vec4> quad = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 2},
                            {-0.5f, 0.5f, 0, 3}};
  EXPECT_EQ(clip(quad), 4);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_vec4(V + 16 * i), quad[(i + 2) % 4]) << i;
}

TEST_F(Clip, WhollyOutsideEndsAfterThatPlane) {
  EXPECT_EQ(clip({{1.5f, 0, 0, 0}, {2, 1, 0, 0}, {2, -1, 0, 0}}), 0);
  EXPECT_EQ(get_u32(F + 852), 0u);
  EXPECT_EQ(get_u32(F + 856), F + 864);  // the passes' buffer swap never ran
  EXPECT_EQ(get_u8(FLAG), 0);
}

TEST_F(Clip, VertexInsideTheToleranceSurvivesWithBothCrossings) {
  put_u16(F + 850, 0);
  EXPECT_EQ(clip({{1.0005f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, -0.5f, 0, 0}}), 5);
  EXPECT_EQ(get_u8(FLAG), 1);
  EXPECT_EQ(get_u16(F + 850), 1);
  // pass order rotates the five vertices by six: crossing, v1, v2, crossing, v0
  std::vector<Vec4> got;
  for (u32 i = 0; i < 5; ++i) got.push_back(get_vec4(V + 16 * i));
  int kept_outside = 0, on_plane = 0;
  for (const Vec4& v : got) {
    if (v[0] == 1.0005f) ++kept_outside;
    if (std::abs(v[0] - 1.0f) < 1e-6f) ++on_plane;
  }
  EXPECT_EQ(kept_outside, 1);
  EXPECT_EQ(on_plane, 2);
}

TEST_F(Clip, CutByALaterPlaneLeavesTheFlagClear) {
  put_u16(F + 850, 0);
  EXPECT_EQ(clip({{0, 2, 0, 0}, {0.5f, 0, 0, 0}, {-0.5f, 0, 0, 0}}), 4);  // plane 2: y <= 1
  EXPECT_EQ(get_u8(FLAG), 0);
  EXPECT_EQ(get_u16(F + 850), 0);
  for (u32 i = 0; i < 4; ++i) EXPECT_LE(get_vec4(V + 16 * i)[1], 1.0f);
}

TEST_F(Clip, DegenerateResultsReturnZero) {
  // an edge lying in plane 0 with the third corner outside leaves two vertices
  EXPECT_EQ(clip({{1, 0.5f, 0, 0}, {1, -0.5f, 0, 0}, {2, 0, 0, 0}}), 0);
  EXPECT_EQ(get_u32(F + 852), 0u);
}

TEST_F(Clip, IntersectionNeedsACrossingStrictlyInsideTheEdge) {
  put_vec4(PLANE, {-1, 0, 0, 1});  // the negated plane x <= 1
  put_u32(F + 852, 0);
  put_u32(F + 856, F + 864);
  struct Case { Vec4 p0, p1; bool emitted; };
  const Case cases[] = {
      {{0, 0, 0, 0}, {2, 0, 0, 0}, true},   // crosses at t = 0.5
      {{0, 0, 0, 0}, {0, 5, 0, 0}, false},  // parallel: den = 0
      {{1, 0, 0, 0}, {2, 0, 0, 0}, false},  // t = 0
      {{0, 0, 0, 0}, {1, 0, 0, 0}, false},  // t = 1
  };
  u32 expected = 0;
  for (const Case& k : cases) {
    put_vec4(P0, k.p0);
    put_vec4(P1, k.p1);
    call<u32>(INTERSECT, F, PLANE, P0, P1);
    expected += k.emitted;
    EXPECT_EQ(get_u32(F + 852), expected);
  }
  EXPECT_EQ(get_vec4(F + 864)[0], 1.0f);
  EXPECT_EQ(get_u16(F + 848), 1);
}

TEST_F(Clip, WorkBufferNeverRunsPastTheRecord) {
  put_vec4(PLANE, {-1, 0, 0, 1});
  put_vec4(P0, {0, 0, 0, 0});
  put_vec4(P1, {2, 0, 0, 0});
  put_u32(F + 852, 0);
  put_u32(F + 856, F + 864);
  put_u32(F + 1024, 0x12345678);
  for (int i = 0; i < 12; ++i) call<u32>(INTERSECT, F, PLANE, P0, P1);
  EXPECT_EQ(get_u32(F + 852), 10u);
  EXPECT_EQ(get_u32(F + 1024), 0x12345678u);
}

// A count of 0 or below has no vertices: nothing is clipped, vertex -1 (in front of the
// caller's array) is not read, the flag byte and the first-plane flag stay clear.
TEST_F(Clip, NoVerticesClipNothing) {
  for (s32 count : {0, -5}) {
    SCOPED_TRACE(count);
    put_vec4(V - 16, {5, 0, 0, 0});  // in front of the array: an edge from it would cross plane 0
    put_vec4(V, {0, 0, 0, 0});
    put_u16(F + 850, 0);
    put_u8(FLAG, 9);
    EXPECT_EQ(call<s32>(CLIP, F, count, V, FLAG), 0);
    EXPECT_EQ(get_u32(F + 852), 0u);
    EXPECT_EQ(get_u8(FLAG), 0);
    EXPECT_EQ(get_u16(F + 850), 0);
    EXPECT_EQ(get_u16(F + 848), 0);
    EXPECT_EQ(get_u32(F + 856), F + 864);  // nothing written to the work buffer
  }
}

}  // namespace clip_test
