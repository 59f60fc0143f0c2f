// Keyframe tracks: set-up from key arrays, the three segment players with their eases and
// interpolation kinds, the pollers, and the spline that kind-6 vector tracks follow.
#include <cmath>

#include "guest/math/math.h"
#include "tests/guest/sequencer/seq_fixture.h"

namespace seq_test {
namespace tracks_test {

using namespace guest;

constexpr u32 CLEAR = 0x1e2320, CLEAR_ROT = 0x1e2330, SPLINE_ALLOC = 0x1e2380;
constexpr u32 INIT = 0x1e23e0, INIT_KIND = 0x1e2580, INIT_VEC = 0x1e2400;
constexpr u32 PLAY_SCALAR = 0x1e26c0, PLAY_VEC = 0x1e2800, PLAY_ROT = 0x1e2ca0;
constexpr u32 POLL_VEC = 0x1e25b0, POLL_ROT = 0x1e2630, SPLINE_EVAL = 0x1e0da0;
constexpr u32 V = SEQKEY_VEC_BYTES, R = SEQKEY_ROT_BYTES, S = SEQKEY_SCALAR_BYTES;

class Tracks : public SeqTest {
 protected:
  // A cleared vector track of `kind` (with its spline block when kind 6) set up on the keys.
  void vec_track(s16 kind, const std::vector<Key>& list) {
    keys(V, list, SEQKEY_VEC_TANGENT);
    call<void>(CLEAR, TRACK);
    call<void>(SPLINE_ALLOC, TRACK, s32(kind));
    call<void>(INIT_VEC, TRACK, s32(kind), COUNT, KEYS);
  }
  u32 spline() { return get_u32(TRACK + SEQTRK_SPLINE); }
  f32 second(u32 i, u32 k) { return get_f32(spline() + SEQSPL_SECOND + 16 * i + 4 * k); }
  Vec4 xyz(Vec4 v) { return {v[0], v[1], v[2], 0}; }
};

// ---- set-up ----

TEST_F(Tracks, ClearingAndPlainSetUp) {
  for (u32 i = 0; i < SEQTRK_BYTES; i += 4) put_u32(TRACK + i, 0xffffffff);
  call<void>(CLEAR_ROT, TRACK);
  EXPECT_EQ(out(), (Vec4{0, 0, 0, 1}));
  for (u32 i = 0; i < SEQTRK_OUT; i += 4) EXPECT_EQ(get_u32(TRACK + i), 0u) << i;
  call<void>(CLEAR, TRACK);
  EXPECT_EQ(out(), (Vec4{0, 0, 0, 0}));

  // a freshly cleared header keeps kind 0 and total 0; one key leaves none after next
  put_f32(TRACK + SEQTRK_TIME, 3.0f);
  put_u32(TRACK + SEQTRK_REPORTED, 0x1234);
  put_u32(COUNT, 1);
  call<void>(INIT, TRACK, COUNT, KEYS);
  EXPECT_EQ(kind(), 0);
  EXPECT_EQ(get_f32(TRACK + SEQTRK_TOTAL), 0.0f);
  EXPECT_EQ(get_u16(TRACK + SEQTRK_REMAINING), 0u);
  EXPECT_EQ(next(), KEYS);
  EXPECT_EQ(from(), 0u);
  EXPECT_EQ(get_u32(TRACK + SEQTRK_REPORTED), 0u);
  EXPECT_EQ(get_f32(TRACK + SEQTRK_TIME), 0.0f);
  put_u32(COUNT, 5);
  call<void>(INIT_KIND, TRACK, 4, COUNT, KEYS);
  EXPECT_EQ(kind(), 4);
  EXPECT_EQ(get_u16(TRACK + SEQTRK_REMAINING), 4u);

  // a track without keys is set up as ended, so no player reads a key
  put_u32(COUNT, 0);
  put_vec4(TRACK + SEQTRK_OUT, {7, 7, 7, 7});
  call<void>(INIT_KIND, TRACK, 2, COUNT, KEYS);
  EXPECT_EQ(next(), 0u);
  call<void>(PLAY_VEC, TRACK, 1.0f);
  EXPECT_EQ(out(), (Vec4{7, 7, 7, 7}));
}

TEST_F(Tracks, VectorSetUpAdjustsTheKind) {
  struct Case {
    const char* what;
    s16 kind;
    std::vector<f32> durations;
    bool block;
    s16 expect;
    f32 total;
  } cases[] = {
      {"auto with two keys", 5, {0, 1}, false, 2, 1.0f},
      {"auto with one key", 5, {1}, false, 5, 1.0f},
      {"auto too short", 5, {0.00003f, 0.00003f}, false, 5, 0.00006f},
      {"spline without a block", 6, {0, 1}, false, 3, 1.0f},
      {"spline with one key", 6, {2}, true, 6, 2.0f},
      {"hold stays", 1, {0, 1}, false, 1, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Key> list;
    for (f32 d : k.durations) list.push_back({1, d, {1, 2, 3}, {}});
    keys(V, list);
    call<void>(CLEAR, TRACK);
    if (k.block) call<void>(SPLINE_ALLOC, TRACK, 6);
    call<void>(INIT_VEC, TRACK, s32(k.kind), COUNT, KEYS);
    EXPECT_EQ(kind(), k.expect);
    EXPECT_EQ(get_f32(TRACK + SEQTRK_TOTAL), k.total);
    if (k.block) {
      EXPECT_EQ(get_u32(spline() + SEQSPL_COUNT), 0u);  // not built
    }
  }
}

TEST_F(Tracks, SplineBlockIsTakenOncePerHeaderFromTheHeap) {
  call<void>(CLEAR, TRACK);
  call<void>(SPLINE_ALLOC, TRACK, 3);
  EXPECT_EQ(spline(), 0u);
  put_u32(HEAP_START, 0xdead);
  call<void>(SPLINE_ALLOC, TRACK, 6);
  EXPECT_EQ(spline(), HEAP_START);
  EXPECT_EQ(get_u32(HEAP_START + SEQSPL_COUNT), 0u);
  EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START + SEQSPL_BYTES);
  call<void>(SPLINE_ALLOC, TRACK, 6);
  EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START + SEQSPL_BYTES);
  // a heap that refuses leaves no block, and the spline plays as a Hermite curve
  call<void>(CLEAR, TRACK);
  put_u32(HEAP_FREE, 100);
  vec_track(6, {{1, 0, {0, 0, 0}, {}}, {1, 1, {1, 1, 1}, {}}});
  EXPECT_EQ(spline(), 0u);
  EXPECT_EQ(kind(), SEQ_INTERP_HERMITE);
}

TEST_F(Tracks, SplineEndsFollowTheEaseOfTheFirstAndLastKeys) {
  // two knots at 0 and 1, values 0 -> 2 on x (and 0 -> 4 on y)
  struct Case {
    u32 first_ease, last_ease;
    f32 d0x, d1x, d0y;
  } cases[] = {
      {1, 1, 0, 0, 0},       // natural ends: a straight line
      {4, 1, 6, 0, 12},      // clamped start: 3 (y1 - y0) / h^2
      {4, 3, 12, -12, 24},   // both clamped
      {1, 3, 0, -6, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first_ease << "/" << k.last_ease);
    call<void>(CLEAR, TRACK);
    vec_track(6, {{k.first_ease, 0, {0, 0, 5}, {}}, {k.last_ease, 1, {2, 4, 5}, {}}});
    ASSERT_NE(spline(), 0u);
    EXPECT_EQ(kind(), SEQ_INTERP_SPLINE);
    EXPECT_EQ(get_u32(spline() + SEQSPL_COUNT), 2u);
    EXPECT_EQ(get_u32(spline() + SEQSPL_KEYS), KEYS);
    EXPECT_EQ(get_f32(spline() + SEQSPL_KNOT_TIME + 4), 1.0f);
    EXPECT_FLOAT_EQ(second(0, 0), k.d0x);
    EXPECT_FLOAT_EQ(second(1, 0), k.d1x);
    EXPECT_FLOAT_EQ(second(0, 1), k.d0y);
    EXPECT_EQ(second(0, 2), 0.0f);  // z is constant
  }
}

// ---- spline tracks ----

TEST_F(Tracks, TwoKeySplineMovesLinearlyThenEndsOnTheLastKey) {
  vec_track(6, {{1, 0, {0, 0, 0}, {}}, {1, 2, {2, 4, 6}, {}}});
  put_f32(TRACK + SEQTRK_OUT + 12, 9.0f);
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(out(), (Vec4{0.5f, 1, 1.5f, 9}));  // w is never written
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 0u);  // splines report no keys
  call<void>(PLAY_VEC, TRACK, 1.0f);
  EXPECT_EQ(out(), (Vec4{1.5f, 3, 4.5f, 9}));
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(out(), (Vec4{2, 4, 6, 9}));
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(from(), 0u);
  EXPECT_EQ(kind(), SEQ_INTERP_SPLINE);
  EXPECT_EQ(get_u16(TRACK + SEQTRK_REMAINING), 1u);
  put_vec4(TRACK + SEQTRK_OUT, {0, 0, 0, 0});
  call<void>(PLAY_VEC, TRACK, 0.5f);  // ended for good
  EXPECT_EQ(out(), (Vec4{0, 0, 0, 0}));
}

TEST_F(Tracks, SplineEvaluationAtKnotsInsideAndBeforeTheFirstKnot) {
  // knots at 1, 3, 4: a first-key delay of 1
  vec_track(6, {{1, 1, {0, 0, 0}, {}}, {1, 2, {4, 8, 12}, {}}, {1, 1, {4, 0, 2}, {}}});
  const u32 block = spline();
  call<void>(SPLINE_EVAL, OUT, block, 3.0f);  // the knot that starts the second segment
  EXPECT_EQ(xyz(get_vec4(OUT)), (Vec4{4, 8, 12, 0}));
  call<void>(SPLINE_EVAL, OUT, block, 9.0f);  // past the end: the last key
  EXPECT_EQ(xyz(get_vec4(OUT)), (Vec4{4, 0, 2, 0}));
  // inside the first segment against the natural cubic spline in double precision
  const double x[3] = {1, 3, 4}, y[3] = {0, 8, 0};
  // natural ends, three knots: d1 = 6 ((y2 - y1)/h1 - (y1 - y0)/h0) / (2 (h0 + h1))
  const double d1 = 6 * ((y[2] - y[1]) / (x[2] - x[1]) - (y[1] - y[0]) / (x[1] - x[0])) /
                 (2 * (x[2] - x[0]));
  EXPECT_NEAR(second(1, 1), d1, 1e-5);
  const double T = 2.0, h = x[1] - x[0], a = (x[1] - T) / h, b = 1 - a;
  const double want = a * y[0] + b * y[1] + ((b * b * b - b) * d1) * h * h / 6;
  call<void>(SPLINE_EVAL, OUT, block, f32(T));
  EXPECT_NEAR(get_f32(OUT + 4), want, 1e-4);
  // before the first knot the first segment's cubic is extrapolated
  call<void>(CLEAR, TRACK);
  vec_track(6, {{1, 1, {0, 0, 0}, {}}, {1, 2, {4, 8, 12}, {}}});
  call<void>(SPLINE_EVAL, OUT, spline(), 0.5f);
  EXPECT_EQ(xyz(get_vec4(OUT)), (Vec4{-1, -2, -3, 0}));
  // with the first two knots at one time, key 0's value
  call<void>(CLEAR, TRACK);
  vec_track(6, {{1, 1, {1, 2, 3}, {}}, {1, 0, {4, 8, 12}, {}}, {1, 1, {0, 0, 0}, {}}});
  call<void>(SPLINE_EVAL, OUT, spline(), 0.5f);
  EXPECT_EQ(xyz(get_vec4(OUT)), (Vec4{1, 2, 3, 0}));
}

TEST_F(Tracks, SplineWithoutABuiltBlockShowsTheOriginUntilItsEnd) {
  vec_track(6, {{1, 2, {3, 4, 5}, {}}});  // one key: a fresh block, never built
  put_vec4(TRACK + SEQTRK_OUT, {9, 9, 9, 9});
  call<void>(PLAY_VEC, TRACK, 1.0f);
  EXPECT_EQ(out(), (Vec4{0, 0, 0, 9}));
  call<void>(PLAY_VEC, TRACK, 1.0f);
  EXPECT_EQ(out(), (Vec4{3, 4, 5, 9}));
  EXPECT_EQ(next(), 0u);
  // an empty block reads as the origin, a one-knot block as its key
  put_u32(OUT2 + SEQSPL_COUNT, 0);
  put_u32(OUT2 + SEQSPL_KEYS, KEYS);
  put_vec4(OUT, {9, 9, 9, 9});
  call<void>(SPLINE_EVAL, OUT, OUT2, 1.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0, 0, 0, 0}));
  put_u32(OUT2 + SEQSPL_COUNT, 1);
  call<void>(SPLINE_EVAL, OUT, OUT2, 1.0f);
  EXPECT_EQ(get_vec4(OUT), (Vec4{3, 4, 5, 0}));
}

TEST_F(Tracks, SplineOfMoreKeysThanABlockHoldsPlaysAsHermite) {
  std::vector<Key> list;
  for (int i = 0; i < 33; ++i) list.push_back({1, 1, {f32(i), 0, 0}, {}});
  vec_track(6, list);
  EXPECT_EQ(kind(), SEQ_INTERP_HERMITE);
  EXPECT_EQ(get_u32(spline() + SEQSPL_COUNT), 0u);
  // the build itself stops at 32 knots: the gap after the knot times and the word after the
  // block are not written
  const u32 block = spline();
  put_u32(block + SEQSPL_KNOT_TIME + 4 * 32, 0xabcd);
  put_u32(block + SEQSPL_BYTES, 0xabcd);
  call<void>(0x1e0c40, block, 33, KEYS, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(block + SEQSPL_COUNT), 32u);
  EXPECT_EQ(get_f32(block + SEQSPL_KNOT_TIME + 4 * 31), 32.0f);
  EXPECT_EQ(get_u32(block + SEQSPL_KNOT_TIME + 4 * 32), 0xabcdu);
  EXPECT_EQ(get_u32(block + SEQSPL_BYTES), 0xabcdu);
}

// A key array that runs past the end of guest memory (scene data at its end, a count claiming
// more keys than are there): a spline track plays as a Hermite curve, and the player ends the
// track at the last key that is there, showing its value.
TEST_F(Tracks, KeysPastTheEndOfMemoryEndTheTrack) {
  const u32 at = RAM_SIZE - 2 * V;
  put_u32(COUNT, 5);
  for (u32 i = 0; i < 2; ++i) {
    put_u32(at + V * i, 1);
    put_f32(at + V * i + 4, 1.0f);
    put_vec4(at + V * i + 8, {10.0f * f32(i + 1), 1, 2, 0});
  }
  call<void>(CLEAR, TRACK);
  call<void>(SPLINE_ALLOC, TRACK, 6);
  call<void>(INIT_VEC, TRACK, 6, COUNT, at);
  EXPECT_EQ(kind(), SEQ_INTERP_HERMITE);
  EXPECT_EQ(get_u32(spline() + SEQSPL_COUNT), 0u);
  EXPECT_EQ(get_f32(TRACK + SEQTRK_TOTAL), 2.0f);  // the keys that are there
  call<void>(PLAY_VEC, TRACK, 5.0f);
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(from(), 0u);
  EXPECT_EQ(xyz(out()), (Vec4{20, 1, 2, 0}));
  call<void>(PLAY_VEC, TRACK, 1.0f);  // ended: nothing changes
  EXPECT_EQ(xyz(out()), (Vec4{20, 1, 2, 0}));
}

// ---- segment players ----

TEST_F(Tracks, ScalarSegmentWithItsEase) {
  const struct {
    u32 ease;
    f32 expect;
  } cases[] = {{1, 12.5f}, {2, 11.5625f}, {3, 10.0f + 10.0f * (0.25f + 0.0625f * 0.75f)},
               {4, 10.0f + 10.0f * (0.0625f * 1.75f)}, {9, 12.5f}};
  for (auto k : cases) {
    SCOPED_TRACE(k.ease);
    keys(S, {{1, 0, {10}, {}}, {k.ease, 2, {20}, {}}});
    call<void>(CLEAR, TRACK);
    call<void>(INIT, TRACK, COUNT, KEYS);
    call<void>(PLAY_SCALAR, TRACK, 0.5f);
    EXPECT_EQ(from(), KEYS);  // the first key, of duration 0, is reached at once
    EXPECT_EQ(get_f32(TRACK + SEQTRK_TIME), 0.5f);
    EXPECT_EQ(get_f32(TRACK + SEQTRK_OUT), k.expect);
  }
}

// A time below 0 or NaN is no time: inside its segment a track stands (the segment step that
// every player takes first).
TEST_F(Tracks, ATimeBelowZeroOrNaNMovesNoTrack) {
  keys(S, {{1, 0, {10}, {}}, {1, 2, {20}, {}}});
  call<void>(CLEAR, TRACK);
  call<void>(INIT, TRACK, COUNT, KEYS);
  call<void>(PLAY_SCALAR, TRACK, 0.5f);
  ASSERT_EQ(get_f32(TRACK + SEQTRK_OUT), 12.5f);
  for (f32 dt : {-0.5f, -5.0f, std::nanf(""), -std::nanf("")}) {
    call<void>(PLAY_SCALAR, TRACK, dt);
    EXPECT_EQ(get_f32(TRACK + SEQTRK_TIME), 0.5f) << dt;
    EXPECT_EQ(get_f32(TRACK + SEQTRK_OUT), 12.5f) << dt;
    EXPECT_EQ(from(), KEYS) << dt;
    EXPECT_EQ(next(), key(S, 1)) << dt;
  }
  vec_track(1, {{1, 0, {1, 2, 3}, {}}, {1, 2, {5, 6, 7}, {}}});
  call<void>(PLAY_VEC, TRACK, 0.5f);
  const Vec4 halfway = out();
  for (f32 dt : {-0.5f, std::nanf(""), -std::nanf("")}) {
    call<void>(PLAY_VEC, TRACK, dt);
    EXPECT_EQ(get_f32(TRACK + SEQTRK_TIME), 0.5f) << dt;
    EXPECT_EQ(out(), halfway) << dt;
  }
}

TEST_F(Tracks, OneStepPassesSeveralKeysAndEndsExactlyOnTheLast) {
  keys(S, {{1, 0, {0}, {}}, {1, 1, {10}, {}}, {1, 1, {20}, {}}, {1, 1, {30}, {}}});
  call<void>(CLEAR, TRACK);
  call<void>(INIT, TRACK, COUNT, KEYS);
  call<void>(PLAY_SCALAR, TRACK, 2.5f);
  EXPECT_EQ(from(), key(S, 2));
  EXPECT_EQ(next(), key(S, 3));
  EXPECT_EQ(get_u16(TRACK + SEQTRK_REMAINING), 0u);
  EXPECT_EQ(get_f32(TRACK + SEQTRK_OUT), 25.0f);
  call<void>(PLAY_SCALAR, TRACK, 0.5f);  // reaches the last key's time exactly
  EXPECT_EQ(get_f32(TRACK + SEQTRK_OUT), 30.0f);
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(from(), 0u);
  EXPECT_EQ(get_u32(TRACK + SEQTRK_REPORTED), key(S, 3));
  EXPECT_EQ(get_f32(TRACK + SEQTRK_TIME), 0.0f);
}

TEST_F(Tracks, BeforeTheFirstKeyOutKeepsItsValueAndHoldKindsJump) {
  vec_track(1, {{1, 1, {1, 2, 3}, {}}, {1, 1, {4, 5, 6}, {}}});
  put_vec4(TRACK + SEQTRK_OUT, {7, 7, 7, 7});
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(out(), (Vec4{7, 7, 7, 7}));
  EXPECT_EQ(from(), 0u);
  call<void>(PLAY_VEC, TRACK, 0.75f);
  EXPECT_EQ(out(), (Vec4{1, 2, 3, 7}));
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(out(), (Vec4{1, 2, 3, 7}));  // held inside the segment
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(out(), (Vec4{4, 5, 6, 7}));
  EXPECT_EQ(next(), 0u);
}

TEST_F(Tracks, VectorLinearAndHermiteSegments) {
  const std::vector<Key> list = {{1, 0, {0, 0, 0}, {1, 2, 3}}, {1, 2, {4, 4, 4}, {1, 1, 1}}};
  for (s16 k : {SEQ_INTERP_LINEAR, SEQ_INTERP_BLEND}) {
    vec_track(k, list);
    call<void>(PLAY_VEC, TRACK, 0.5f);
    EXPECT_EQ(xyz(out()), (Vec4{1, 1, 1, 0})) << k;
  }
  vec_track(SEQ_INTERP_HERMITE, list);
  call<void>(PLAY_VEC, TRACK, 1.0f);  // t = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125
  EXPECT_EQ(xyz(out()), (Vec4{2, 2.125f, 2.25f, 0}));
}

TEST_F(Tracks, RotationKindsBlendOrFollowTheHermiteCurve) {
  const f32 h = std::sqrt(0.5f);
  const std::vector<Key> list = {{1, 0, {0, 0, 0, 1}, {1, 0, 0, 0}},
                                 {1, 2, {0, 0, h, h}, {0, 0, 0, 1}}};
  keys(R, list, SEQKEY_ROT_TANGENT);
  // the blends get the two keys and the eased t, and all four lanes reach out
  put_vec4(OUT, {0, 0, 0, 1});
  put_vec4(OUT + 16, {0, 0, h, h});
  const struct {
    s16 kind;
    void (*blend)(GuestContext&, u32, u32, u32, f32);
  } blends[] = {{SEQ_INTERP_LINEAR, quat_interp_vu0_be8}, {SEQ_INTERP_BLEND, quat_interp_vu0_d18}};
  for (auto b : blends) {
    SCOPED_TRACE(b.kind);
    call<void>(CLEAR_ROT, TRACK);
    call<void>(INIT_KIND, TRACK, s32(b.kind), COUNT, KEYS);
    call<void>(PLAY_ROT, TRACK, 0.5f);
    b.blend(ctx, OUT, OUT + 16, OUT + 32, 0.25f);
    EXPECT_EQ(out(), get_vec4(OUT + 32));
    EXPECT_NE(out(), (Vec4{0, 0, 0, 1}));
  }
  for (s16 k : {SEQ_INTERP_HERMITE, SEQ_INTERP_SPLINE}) {
    call<void>(CLEAR_ROT, TRACK);
    call<void>(INIT_KIND, TRACK, s32(k), COUNT, KEYS);
    call<void>(PLAY_ROT, TRACK, 1.0f);
    const Vec4 want = {0.125f, 0, 0.5f * h, 0.5f + 0.5f * h - 0.125f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out()[i], want[i], 1e-6f) << k << " lane " << i;
  }
  call<void>(CLEAR_ROT, TRACK);
  call<void>(INIT_KIND, TRACK, 5, COUNT, KEYS);  // auto holds on rotations
  call<void>(PLAY_ROT, TRACK, 1.0f);
  EXPECT_EQ(out(), (Vec4{0, 0, 0, 1}));
}

TEST_F(Tracks, PollersReportEachReachedKeyOnce) {
  vec_track(2, {{1, 0, {1, 2, 3}, {}}, {1, 1, {4, 5, 6}, {}}, {1, 1, {7, 8, 9}, {}}});
  put_vec4(OUT, {5, 5, 5, 5});
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 0u);  // nothing reached yet
  call<void>(PLAY_VEC, TRACK, 0.5f);
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 0u);
  call<void>(PLAY_VEC, TRACK, 2.0f);  // passes the second key and ends on the third
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 0u);
  call<void>(PLAY_VEC, TRACK, 1.0f);
  EXPECT_EQ(call<u32>(POLL_VEC, TRACK, OUT), 0u);

  keys(R, {{1, 0, {1, 2, 3, 4}, {}}, {1, 1, {5, 6, 7, 8}, {}}});
  call<void>(CLEAR_ROT, TRACK);
  call<void>(INIT_KIND, TRACK, 1, COUNT, KEYS);
  call<void>(PLAY_ROT, TRACK, 0.5f);
  EXPECT_EQ(call<u32>(POLL_ROT, TRACK, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(call<u32>(POLL_ROT, TRACK, OUT), 0u);
}

}  // namespace tracks_test
}  // namespace seq_test
