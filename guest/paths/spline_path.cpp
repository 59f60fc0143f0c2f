// Spline paths: clamped uniform cubic B-splines through up to 32 control points, each path with
// its evaluation cache (point count, point array and knot vector, rebuilt at every append).
// Evaluation is de Boor's scheme on VU0; the nearest-point search samples the curve coarsely and
// then halves its step ten times.
#include "guest/math/vu0_ops.h"
#include "guest/paths/paths.h"
#include "guest/startup/startup.h"

namespace guest {
namespace spline_path_detail {
constexpr f32 FAR_DISTANCE = 999999.0f;  // 0x497423f0
constexpr s32 DEGREE = 3, REFINE_STEPS = 10, SAMPLES_PER_POINT = 8;
constexpr s32 MAX_SPAN = s32(PCACHE_KNOT_COUNT) - 4;  // u[k+3] stays inside the knot vector
constexpr u32 KNOTS_LOOP = 0x1460a0;  // path_knots_build's loop

f32 knot(u32 knots, s32 i) { return mem_loadf(knots + 4 * u32(i)); }

// blend = a * (1 - w) + b * w on x, y, z, into vf `out` (vf10 and vf11 are scratch).
void blend(GuestContext& c, u32 out, u32 a, u32 b, f32 w) {
  using namespace vu0;
  set_x(c, 12, fpu_sub(1.0f, w));
  set_x(c, 13, w);
  vmulbc(c, XYZ, 10, a, 12, BX);
  vmulbc(c, XYZ, 11, b, 13, BX);
  vadd(c, XYZ, out, 10, 11);
}

// Squared xyz distance between two points, summed as (dx*dx + dy*dy) + dz*dz.
f32 distance2(GuestContext& c, u32 p, u32 q) {
  using namespace vu0;
  lqc2(c, 1, p);
  lqc2(c, 2, q);
  vsub(c, XYZ, 3, 1, 2);
  return dot(c, 4, 3, 3);
}

// The knots of a clamped uniform B-spline over points 0..m of degree p: m + p + 2 of them, as the
// guest's 32-bit sums give it.
s32 knot_count(s32 m, s32 p) { return s32(u32(m) + u32(p) + 2u); }
// Knots 0 .. count - 1 of that vector (count at most the vector's).
void knots_write(GuestContext& c, u32 knots, s32 m, s32 p, s32 count) {
  const s32 last_inner = s32(u32(m) + 2u), span = s32(u32(m) - u32(p) + 1u);
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, KNOTS_LOOP)) {
    f32 u;
    if (i <= p)
      u = 0.0f;
    else if (i >= last_inner)
      u = 1.0f;
    else
      u = fpu_div(fpu_cvt_s(s32(u32(i) - u32(p))), fpu_cvt_s(span));
    mem_storef(knots + 4 * u32(i), u);
  }
}

// A cache whose count the knot vector cannot describe is searched as a path of too few points.
bool searchable(s32 n) { return n >= 4 && n <= s32(SPATH_MAX_POINTS); }
}  // namespace spline_path_detail
using namespace spline_path_detail;

void path_cache_reset(GuestContext&, u32 cache) {
  for (u32 k = 0; k < 2 + PCACHE_KNOT_COUNT; ++k) mem_store32(cache + 4 * k, 0);
}
GUEST_FUNCTION(path_cache_reset, 0x146150)

void path_knots_build(GuestContext& c, u32 knots, s32 m, s32 p) {
  knots_write(c, knots, m, p, knot_count(m, p));
}
GUEST_FUNCTION(path_knots_build, 0x1460a0)

// The cache holds the knots of at most 32 points: a longer vector is cut at the cache's end.
void path_cache_set_count(GuestContext& c, u32 cache, s32 n, u32 points) {
  mem_store32(cache + PCACHE_COUNT, u32(n));
  mem_store32(cache + PCACHE_POINTS, points);
  const s32 m = s32(u32(n) - 1);
  if (knot_count(m, DEGREE) <= s32(PCACHE_KNOT_COUNT))
    path_knots_build(c, cache + PCACHE_KNOTS, m, DEGREE);
  else
    knots_write(c, cache + PCACHE_KNOTS, m, DEGREE, PCACHE_KNOT_COUNT);
}
GUEST_FUNCTION(path_cache_set_count, 0x1461a0)

// A path without points has no curve: its point is (0,0,0,0).
void path_deboor_eval(GuestContext& c, u32 u, s32 n, u32 points, u32 out, f32 t) {
  using namespace vu0;
  if (n <= 0) {
    const u8 zero[16] = {};
    mem_store128(out, zero);
    return;
  }
  if (t == 1.0f) {
    u8 last[16];
    mem_load128(last, points + 16 * u32(n - 1));
    mem_store128(out, last);
    return;
  }
  s32 k = 3;
  if (knot(u, 4) <= t) {
    do {
      ++k;
    } while (k < MAX_SPAN && knot(u, k + 1) <= t);
  }
  f32 d2 = fpu_sub(t, knot(u, k - 2)), d1 = fpu_sub(t, knot(u, k - 1));
  f32 d0 = fpu_sub(t, knot(u, k));
  for (s32 j = 0; j < 4; ++j) lqc2(c, u32(1 + j), points + 16 * u32(k - 3 + j));
  // vf1..vf4 = P[k-3..k]; first level into vf5..vf7.
  blend(c, 5, 1, 2, fpu_div(d2, fpu_sub(knot(u, k + 1), knot(u, k - 2))));
  blend(c, 6, 2, 3, fpu_div(d1, fpu_sub(knot(u, k + 2), knot(u, k - 1))));
  blend(c, 7, 3, 4, fpu_div(d0, fpu_sub(knot(u, k + 3), knot(u, k))));
  blend(c, 8, 5, 6, fpu_div(d1, fpu_sub(knot(u, k + 1), knot(u, k - 1))));
  blend(c, 9, 6, 7, fpu_div(d0, fpu_sub(knot(u, k + 2), knot(u, k))));
  blend(c, 14, 8, 9, fpu_div(d0, fpu_sub(knot(u, k + 1), knot(u, k))));
  sqc2(c, 14, out);
}
GUEST_FUNCTION(path_deboor_eval, 0x146550)

// t is clamped to [0, 1]; a NaN becomes 1.
void path_cache_eval(GuestContext& c, u32 out, u32 cache, f32 t) {
  if (t < 0.0f)
    t = 0.0f;
  else if (!(t <= 1.0f))
    t = 1.0f;
  GuestFrame frame(c, 16);
  path_deboor_eval(c, cache + PCACHE_KNOTS, s32(mem_load32(cache + PCACHE_COUNT)),
                   mem_load32(cache + PCACHE_POINTS), frame.at(0), t);
  u8 v[16];
  mem_load128(v, frame.at(0));
  mem_store128(out, v);
}
GUEST_FUNCTION(path_cache_eval, 0x146730)

// A path of fewer than four points answers its first point; one of none (or a cache that names
// no point array) has no point to answer: (0,0,0,0), nothing read.
void path_cache_find_nearest(GuestContext& c, u32 cache, u32 target, u32 out, u32 t_out) {
  s32 n = s32(mem_load32(cache + PCACHE_COUNT));
  if (!searchable(n)) {
    u8 first[16] = {};
    const u32 points = mem_load32(cache + PCACHE_POINTS);
    if (n > 0 && points != 0) mem_load128(first, points);
    mem_store128(out, first);
    mem_storef(t_out, 0.0f);
    return;
  }
  GuestFrame frame(c, 48);
  const u32 p = frame.at(0), up = frame.at(16), down = frame.at(32);
  f32 step = fpu_div(1.0f, fpu_mul(fpu_cvt_s(n), 4.0f));
  f32 best = FAR_DISTANCE, best_t = 0.0f, t = 0.0f;
  do {
    path_cache_eval(c, p, cache, t);
    f32 d = distance2(c, p, target);
    if (d < best) best = d, best_t = t;
    t = fpu_add(t, step);
    guest_back_edge(c, 0x146290);
  } while (t < 1.0f);
  path_cache_eval(c, p, cache, best_t);
  best = distance2(c, p, target);
  for (s32 i = 0; i < REFINE_STEPS; ++i) {
    f32 t_up = ctrl_clamp01(fpu_add(best_t, step)), t_down = ctrl_clamp01(fpu_sub(best_t, step));
    path_cache_eval(c, up, cache, t_up);
    f32 d_up = distance2(c, up, target);
    path_cache_eval(c, down, cache, t_down);
    f32 d_down = distance2(c, down, target);
    if (d_up < best || d_down < best) {
      u8 v[16];
      if (d_up < d_down) {
        best_t = t_up, best = d_up;
        mem_load128(v, up);
      } else {
        best_t = t_down, best = d_down;
        mem_load128(v, down);
      }
      mem_store128(p, v);
    }
    step = fpu_mul(step, 0.5f);
  }
  u8 v[16];
  mem_load128(v, p);
  mem_store128(out, v);
  mem_storef(t_out, best_t);
}
GUEST_FUNCTION(path_cache_find_nearest, 0x146290)

// Evaluates the curve at stepped parameters and keeps nothing.
void path_cache_sample_points(GuestContext& c, u32 cache) {
  s32 n = s32(mem_load32(cache + PCACHE_COUNT));
  if (!searchable(n)) return;
  GuestFrame frame(c, 16);
  s32 samples = n * SAMPLES_PER_POINT;
  f32 step = fpu_div(1.0f, fpu_cvt_s(samples)), t = 0.0f;
  path_cache_eval(c, frame.at(0), cache, t);
  for (s32 i = 0; i < samples; ++i) {
    t = fpu_add(t, step);
    path_cache_eval(c, frame.at(0), cache, t);
  }
}
GUEST_FUNCTION(path_cache_sample_points, 0x1461c0)

void path_clear(GuestContext& c, u32 path) {
  const u8 zero[16] = {};
  for (u32 i = 0; i < SPATH_MAX_POINTS; ++i) mem_store128(path + SPATH_POINTS + 16 * i, zero);
  mem_store32(path + SPATH_COUNT, 0);
  path_cache_reset(c, path + SPATH_CACHE);
}
GUEST_FUNCTION(path_clear, 0x146980)

void path_append(GuestContext& c, u32 path, u32 point) {
  s32 count = s32(mem_load32(path + SPATH_COUNT));
  if (count >= s32(SPATH_MAX_POINTS)) return;
  if (count < 0) return;  // a damaged count names no slot
  mem_store32(path + SPATH_COUNT, u32(count + 1));
  u8 v[16];
  mem_load128(v, point);
  mem_store128(path + SPATH_POINTS + 16 * u32(count), v);
  path_cache_reset(c, path + SPATH_CACHE);
  path_cache_set_count(c, path + SPATH_CACHE, count + 1, path);
}
GUEST_FUNCTION(path_append, 0x146a60)

void path_evaluate(GuestContext& c, u32 out, u32 path, f32 t) {
  path_cache_eval(c, out, path + SPATH_CACHE, t);
}
GUEST_FUNCTION(path_evaluate, 0x146a50)

void path_find_nearest(GuestContext& c, u32 path, u32 target, u32 out, u32 t_out) {
  path_cache_find_nearest(c, path + SPATH_CACHE, target, out, t_out);
}
GUEST_FUNCTION(path_find_nearest, 0x146a40)

// The count is not consulted: any of the 32 slots can be read.
void path_get_point(GuestContext&, u32 out, u32 path, s32 index) {
  u8 v[16] = {};
  if (index >= 0 && index < s32(SPATH_MAX_POINTS))
    mem_load128(v, path + SPATH_POINTS + 16 * u32(index));
  mem_store128(out, v);
}
GUEST_FUNCTION(path_get_point, 0x1469f0)

void path_sample_points(GuestContext& c, u32 path) {
  path_cache_sample_points(c, path + SPATH_CACHE);
}
GUEST_FUNCTION(path_sample_points, 0x146b00)

void path_sample_pass(GuestContext& c, u32 path) {
  reg_set_u32(c, R_A0, path);
  shared_return_void(c);
  path_sample_points(c, path);
}
GUEST_FUNCTION(path_sample_pass, 0x146ac0)

}  // namespace guest
