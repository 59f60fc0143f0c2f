// Interpolating cubic spline over at most 64 points of y(x): build (natural or clamped ends)
// and evaluation of the value, or the value and the slope. Scalar FPU arithmetic throughout.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "runtime/host/diag.h"

namespace guest {

namespace spline_detail {

constexpr u32 SPLINE_X = 4, SPLINE_Y = 260, SPLINE_Y2 = 516;
constexpr u32 SPLINE_POINTS = 64;
constexpr u32 NATURAL_LIMIT = 0x7147edcd;  // 9.9e29: a larger slope asks for a natural end

inline f32 at(u32 base, s32 i) { return mem_loadf(base + 4 * u32(i)); }
inline void put(u32 base, s32 i, f32 v) { mem_storef(base + 4 * u32(i), v); }

// Interval of t: the first k >= 1 with x[k] > t, u its fraction; else the last one with u = 1.
inline void find_segment(u32 s, s32 n, f32 t, s32& k, f32& u) {
  u32 x = s + SPLINE_X;
  for (k = 1; k < n; ++k) {
    if (at(x, k) > t) {
      u = fpu_div(fpu_sub(t, at(x, k - 1)), fpu_sub(at(x, k), at(x, k - 1)));
      return;
    }
  }
  k = n - 1;
  u = 1.0f;
}

// The count of a record the evaluators may use: 0 to 64, which is all a build writes. Any other
// count (a record no build wrote) is read as an empty spline, with one line.
s32 built_count(u32 s) {
  const s32 n = s32(mem_load32(s));
  if (n >= 0 && n <= s32(SPLINE_POINTS)) return n;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[spline] 0x%08x holds a count of %d, not 0 to 64: evaluated as empty\n", s, n);
  return 0;
}

struct Segment {
  f32 a, b, h, y0, y1, d0, d1;
};

inline Segment segment(u32 s, s32 k, f32 u) {
  Segment g;
  g.a = fpu_sub(1.0f, u);
  g.b = fpu_sub(1.0f, g.a);
  g.h = fpu_sub(at(s + SPLINE_X, k), at(s + SPLINE_X, k - 1));
  g.y0 = at(s + SPLINE_Y, k - 1);
  g.y1 = at(s + SPLINE_Y, k);
  g.d0 = at(s + SPLINE_Y2, k - 1);
  g.d1 = at(s + SPLINE_Y2, k);
  return g;
}

inline f32 segment_value(const Segment& g) {
  f32 lin = fpu_add(fpu_mul(g.a, g.y0), fpu_mul(g.b, g.y1));
  f32 a3 = fpu_sub(fpu_mul(fpu_mul(g.a, g.a), g.a), g.a);
  f32 b3 = fpu_sub(fpu_mul(fpu_mul(g.b, g.b), g.b), g.b);
  f32 bracket = fpu_add(fpu_mul(b3, g.d1), fpu_mul(a3, g.d0));
  return fpu_add(lin, fpu_div(fpu_mul(bracket, fpu_mul(g.h, g.h)), 6.0f));
}

}  // namespace spline_detail

using namespace spline_detail;

u32 math_spline_init(GuestContext&, u32 s) {
  mem_store32(s, 0);  // the game's shared zero-store routine
  return s;
}
GUEST_FUNCTION(math_spline_init, 0x1b7320)

void math_spline_second_derivs(GuestContext&, u32, u32 x, u32 y, s32 n, u32 y2, f32 yp1, f32 ypn) {
  // The work array holds 64 points and the end steps need two: other counts are not built.
  if (n < 2 || n > s32(SPLINE_POINTS)) return;
  f32 u[SPLINE_POINTS];
  const f32 limit = f32_from_bits(NATURAL_LIMIT);
  if (yp1 <= limit) {
    f32 dx = fpu_sub(at(x, 1), at(x, 0));
    put(y2, 0, -0.5f);
    u[0] = fpu_mul(fpu_sub(fpu_div(fpu_sub(at(y, 1), at(y, 0)), dx), yp1), fpu_div(3.0f, dx));
  } else {
    put(y2, 0, 0.0f);
    u[0] = 0.0f;
  }
  for (s32 i = 1; i <= n - 2; ++i) {
    f32 span = fpu_sub(at(x, i + 1), at(x, i - 1));
    f32 sig = fpu_div(fpu_sub(at(x, i), at(x, i - 1)), span);
    f32 p = fpu_add(fpu_mul(sig, at(y2, i - 1)), 2.0f);
    put(y2, i, fpu_div(fpu_sub(sig, 1.0f), p));
    f32 d = fpu_sub(fpu_div(fpu_sub(at(y, i + 1), at(y, i)), fpu_sub(at(x, i + 1), at(x, i))),
                    fpu_div(fpu_sub(at(y, i), at(y, i - 1)), fpu_sub(at(x, i), at(x, i - 1))));
    u[i] = fpu_div(fpu_sub(fpu_div(fpu_mul(6.0f, d), span), fpu_mul(sig, u[i - 1])), p);
  }
  f32 qn = 0.0f, un = 0.0f;
  if (ypn <= limit) {
    f32 dx = fpu_sub(at(x, n - 1), at(x, n - 2));
    qn = 0.5f;
    un = fpu_mul(fpu_sub(ypn, fpu_div(fpu_sub(at(y, n - 1), at(y, n - 2)), dx)), fpu_div(3.0f, dx));
  }
  put(y2, n - 1,
      fpu_div(fpu_sub(un, fpu_mul(qn, u[n - 2])), fpu_add(fpu_mul(qn, at(y2, n - 2)), 1.0f)));
  for (s32 k = n - 2; k >= 0; --k) put(y2, k, fpu_add(fpu_mul(at(y2, k), at(y2, k + 1)), u[k]));
}
GUEST_FUNCTION(math_spline_second_derivs, 0x1b7750)

// The record holds 64 points: a count above that builds the first 64, a negative one an empty
// spline (one line each). One point has no curve to solve: its second derivative is 0.
void math_spline_build(GuestContext& c, u32 s, s32 n, u32 xs, u32 ys, f32 yp1, f32 ypn) {
  if (n < 0 || n > s32(SPLINE_POINTS)) {
    static host::DiagLimit limit(8);
    const s32 kept = n < 0 ? 0 : s32(SPLINE_POINTS);
    if (limit.take())
      host::diag("[spline] 0x%08x built from %d points: %d kept, the record holds 64\n", s, n, kept);
    n = kept;
  }
  mem_store32(s, u32(n));
  for (s32 i = 0; i < n; ++i) {
    mem_store32(s + SPLINE_X + 4 * u32(i), mem_load32(xs + 4 * u32(i)));
    mem_store32(s + SPLINE_Y + 4 * u32(i), mem_load32(ys + 4 * u32(i)));
  }
  if (n == 1) mem_storef(s + SPLINE_Y2, 0.0f);
  math_spline_second_derivs(c, 0, s + SPLINE_X, s + SPLINE_Y, n, s + SPLINE_Y2, yp1, ypn);
}
GUEST_FUNCTION(math_spline_build, 0x1b7360)

// A one-point spline is its value everywhere (its segments would start before the point).
f32 math_spline_eval(GuestContext&, u32 s, f32 t) {
  const s32 n = built_count(s);
  if (n == 0) return 0.0f;
  if (n == 1) return at(s + SPLINE_Y, 0);
  s32 k;
  f32 u;
  find_segment(s, n, t, k, u);
  return segment_value(segment(s, k, u));
}
GUEST_FUNCTION(math_spline_eval, 0x1b74b0)

// A one-point spline is constant: its value, slope 0.
void math_spline_eval_slope(GuestContext&, u32 s, u32 value_out, u32 slope_out, f32 t) {
  const s32 n = built_count(s);
  if (n <= 1) {
    mem_storef(value_out, n == 0 ? 0.0f : at(s + SPLINE_Y, 0));
    mem_storef(slope_out, 0.0f);
    return;
  }
  s32 k;
  f32 u;
  if (at(s + SPLINE_X, 0) > t) {
    k = 1;
    u = 0.0f;
  } else {
    find_segment(s, n, t, k, u);
  }
  Segment g = segment(s, k, u);
  mem_storef(value_out, segment_value(g));
  f32 ta = fpu_sub(fpu_mul(fpu_mul(g.a, 3.0f), g.a), 1.0f);
  f32 tb = fpu_sub(fpu_mul(fpu_mul(g.b, 3.0f), g.b), 1.0f);
  f32 slope = fpu_sub(fpu_div(fpu_sub(g.y1, g.y0), g.h), fpu_div(fpu_mul(fpu_mul(ta, g.h), g.d0), 6.0f));
  slope = fpu_add(slope, fpu_div(fpu_mul(fpu_mul(tb, g.h), g.d1), 6.0f));
  mem_storef(slope_out, slope);
}
GUEST_FUNCTION(math_spline_eval_slope, 0x1b75c0)

}  // namespace guest
