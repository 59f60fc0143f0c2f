// Spline paths: knot vectors, de Boor evaluation, the nearest-point search and the slot reads.
#include <cmath>

#include "runtime/core/fpu.h"
#include "tests/guest/paths/paths_fixture.h"
#include "tests/support/low_memory.h"

namespace paths_test {
namespace spline_path_test {

constexpr u32 P = WORK, OUT = WORK + 0x100, T_OUT = WORK + 0x200;

class SplinePath : public PathsTest {
 protected:
  void fill(std::initializer_list<Vec4> points) {
    call<void>(0x146980, PATH);
    for (const Vec4& p : points) {
      put_vec4(P, p);
      call<void>(0x146a60, PATH, P);
    }
  }
  Vec4 at(f32 t) {
    call<void>(0x146a50, OUT, PATH, t);
    return get_vec4(OUT);
  }
  static Vec4 xyz(Vec4 v) { return {v[0], v[1], v[2], 0}; }
  std::vector<f32> knots(u32 n) {
    std::vector<f32> k;
    for (u32 i = 0; i < n; ++i) k.push_back(get_f32(PATH + SPATH_CACHE + PCACHE_KNOTS + 4 * i));
    return k;
  }
};

TEST_F(SplinePath, AppendRebuildsTheCacheForTheCount) {
  fill({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
  EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 5u);
  EXPECT_EQ(get_u32(PATH + SPATH_CACHE + PCACHE_COUNT), 5u);
  EXPECT_EQ(get_u32(PATH + SPATH_CACHE + PCACHE_POINTS), PATH);
  EXPECT_EQ(knots(12), (std::vector<f32>{0, 0, 0, 0, 0.5f, 1, 1, 1, 1, 0, 0, 0}));
}

TEST_F(SplinePath, KnotVectorsOfEveryPathLength) {
  for (u32 n = 4; n <= 32; ++n) {
    call<void>(0x146150, WORK + 0x400);
    call<void>(0x1461a0, WORK + 0x400, n, PATH);
    for (u32 i = 0; i < 36; ++i) {
      f32 u = get_f32(WORK + 0x400 + PCACHE_KNOTS + 4 * i);
      f32 want = i <= 3 ? 0.0f : i <= n ? f32(i - 3) / f32(n - 3) : i <= n + 3 ? 1.0f : 0.0f;
      EXPECT_EQ(u, want) << n << " " << i;
    }
  }
}

// Called directly, the routine writes every knot of the vector into the caller's array.
TEST_F(SplinePath, KnotsBuiltIntoTheCallersArrayAreAllWritten) {
  constexpr u32 KNOTS = WORK + 0x800;
  constexpr u32 SENTINEL = 0x5a5a5a5a;
  struct Case {
    s32 m, p;
    std::vector<f32> head, tail;  // the first and the last knots written
    u32 count;                    // knots written
  } cases[] = {
      {40, 3, {0, 0, 0, 0, 1.0f / 38, 2.0f / 38}, {36.0f / 38, 37.0f / 38, 1, 1, 1, 1}, 45},
      {5, 2, {0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1}, {}, 9},
      {3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {}, 8},
      {-3, 0, {}, {}, 0},  // m + p + 2 <= 0: nothing
      {-2, 0, {}, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "m " << k.m << " p " << k.p);
    for (u32 i = 0; i < 64; ++i) put_u32(KNOTS + 4 * i, SENTINEL);
    call<void>(0x1460a0, KNOTS, k.m, k.p);
    for (u32 i = 0; i < 64; ++i) {
      if (i >= k.count) {
        EXPECT_EQ(get_u32(KNOTS + 4 * i), SENTINEL) << i;
        continue;
      }
      const s32 si = s32(i);
      const f32 want = si <= k.p       ? 0.0f
                       : si >= k.m + 2 ? 1.0f
                                       : fpu_div(fpu_cvt_s(si - k.p), fpu_cvt_s(k.m - k.p + 1));
      EXPECT_EQ(get_f32(KNOTS + 4 * i), want) << i;
      if (i < k.head.size()) {
        EXPECT_EQ(get_f32(KNOTS + 4 * i), k.head[i]) << i;
      }
      if (i + k.tail.size() >= k.count) {
        EXPECT_EQ(get_f32(KNOTS + 4 * i), k.tail[i + k.tail.size() - k.count]) << i;
      }
    }
  }
}

// A cache is its own knot array: a count past what it holds gets the first 36 knots of the
// count's vector, and nothing past the cache is written.
TEST_F(SplinePath, ACacheKeepsItsKnotsInsideItself) {
  constexpr u32 CACHE = WORK + 0x400, AFTER = CACHE + 152;
  for (s32 n : {33, 40, 0x7ffffff0}) {
    SCOPED_TRACE(n);
    for (u32 i = 0; i < 16; ++i) put_u32(AFTER + 4 * i, 0x5a5a5a5a);
    call<void>(0x146150, CACHE);
    call<void>(0x1461a0, CACHE, n, PATH);
    EXPECT_EQ(get_u32(CACHE + PCACHE_COUNT), u32(n));
    EXPECT_EQ(get_u32(CACHE + PCACHE_POINTS), PATH);
    for (u32 i = 0; i < 36; ++i) {
      const f32 want = i <= 3                  ? 0.0f
                       : s32(i) >= n + 1       ? 1.0f
                                               : fpu_div(fpu_cvt_s(s32(i) - 3), fpu_cvt_s(n - 3));
      EXPECT_EQ(get_f32(CACHE + PCACHE_KNOTS + 4 * i), want) << i;
    }
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_u32(AFTER + 4 * i), 0x5a5a5a5au) << i;
  }
}

TEST_F(SplinePath, FourPointsAreABezierCurve) {
  fill({{0, 0, 0, 9}, {8, 16, 0, 9}, {16, 0, 8, 9}, {24, 8, 8, 7}});
  // (P0 + 3 P1 + 3 P2 + P3) / 8
  EXPECT_EQ(xyz(at(0.5f)), (Vec4{12, 7, 4, 0}));
  EXPECT_EQ(xyz(at(0.0f)), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(at(1.0f), (Vec4{24, 8, 8, 7}));  // the last point whole, w included
  EXPECT_EQ(xyz(at(-3.0f)), xyz(at(0.0f)));
  EXPECT_EQ(at(7.0f), at(1.0f));
  EXPECT_EQ(at(NAN), at(1.0f));
}

TEST_F(SplinePath, FivePointsFindTheSecondSpan) {
  fill({{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}, {0, 4, 0, 0}, {0, 8, 0, 0}});
  // At t = 0.5 (span k = 4, the knot itself) the point is (P1 + 2 P2 + P3) / 4.
  Vec4 v = at(0.5f);
  EXPECT_FLOAT_EQ(v[0], 3.0f);
  EXPECT_FLOAT_EQ(v[1], 3.0f);
  EXPECT_EQ(xyz(at(0.0f)), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(at(1.0f), (Vec4{0, 8, 0, 0}));
}

TEST_F(SplinePath, AFullPathIgnoresFurtherAppends) {
  call<void>(0x146980, PATH);
  for (u32 i = 0; i < 33; ++i) {
    put_vec4(P, {f32(i), 0, 0, 0});
    call<void>(0x146a60, PATH, P);
  }
  EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 32u);
  call<void>(0x1469f0, OUT, PATH, 31);
  EXPECT_EQ(get_vec4(OUT), (Vec4{31, 0, 0, 0}));
}

TEST_F(SplinePath, ClearZeroesEverySlotAndReadsOutsideGiveZero) {
  fill({{1, 2, 3, 4}, {5, 6, 7, 8}});
  call<void>(0x146980, PATH);
  for (s32 i : {0, 1, 31, 40, -1}) {
    put_vec4(OUT, {9, 9, 9, 9});
    call<void>(0x1469f0, OUT, PATH, i);
    EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0})) << i;
  }
  EXPECT_EQ(get_u32(PATH + SPATH_COUNT), 0u);
  EXPECT_EQ(get_u32(PATH + SPATH_CACHE + PCACHE_POINTS), 0u);
  EXPECT_EQ(at(0.5f), (Vec4{0, 0, 0, 0}));  // no points: no curve
}

TEST_F(SplinePath, NearestPointOnAStraightPath) {
  fill({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
  put_vec4(P, {1.5f, 5, 0, 0});
  call<void>(0x146a40, PATH, P, OUT, T_OUT);
  EXPECT_EQ(get_f32(T_OUT), 0.5f);
  EXPECT_EQ(xyz(get_vec4(OUT)), (Vec4{1.5f, 0, 0, 0}));
  put_vec4(P, {2.4f, -1, 0, 0});  // off the coarse grid: the refinement closes in
  call<void>(0x146a40, PATH, P, OUT, T_OUT);
  EXPECT_NEAR(get_f32(T_OUT), 0.8f, 1e-3f);
  EXPECT_NEAR(get_vec4(OUT)[0], 2.4f, 3e-3f);
}

TEST_F(SplinePath, NearestOnTooShortAPathIsTheFirstPoint) {
  fill({{1, 2, 3, 4}, {5, 6, 7, 8}});
  put_vec4(P, {5, 6, 7, 0});
  call<void>(0x146a40, PATH, P, OUT, T_OUT);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_f32(T_OUT), 0.0f);
}

// A path of no points has no first point to answer: the search answers (0,0,0,0) and 0 and reads
// nothing at address 0, where a cleared cache's point array would lie; so does a cache whose
// count is set but whose point array is 0.
TEST_F(SplinePath, NearestOnAPathOfNoPointsIsNoPointAndReadsNothing) {
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "a count without a point array" : "no points");
    call<void>(0x146980, PATH);
    if (counted) put_u32(PATH + SPATH_CACHE + PCACHE_COUNT, 2);
    put_vec4(OUT, {9, 9, 9, 9});
    put_f32(T_OUT, 9.0f);
    put_vec4(P, {5, 6, 7, 0});
    test::low_page_plant();
    call<void>(0x146a40, PATH, P, OUT, T_OUT);
    EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(get_f32(T_OUT), 0.0f);
  }
}

TEST_F(SplinePath, SamplingPassesWriteNothing) {
  fill({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
  std::vector<u32> before;
  for (u32 a = PATH; a < PATH + 668; a += 4) before.push_back(get_u32(a));
  call<void>(0x146ac0, PATH);
  call<void>(0x146b00, PATH);
  call<void>(0x1461c0, PATH + SPATH_CACHE);
  std::vector<u32> after;
  for (u32 a = PATH; a < PATH + 668; a += 4) after.push_back(get_u32(a));
  EXPECT_EQ(after, before);
}

}  // namespace spline_path_test
}  // namespace paths_test
