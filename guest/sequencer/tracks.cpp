// Keyframe track headers: clearing, set-up from a key array in the scene data, and the cubic
// spline that a vector track of kind 6 follows through all its keys (knots at the times the keys
// are reached, second derivatives solved once at set-up, evaluated on VU0 every frame).
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/platform/libc.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"

namespace guest {

namespace {

constexpr u32 SPLINE_WORK_BYTES = 4 * SEQSPL_MAX_KNOTS;  // one work array of the solver

inline f32 key_duration(u32 key) { return mem_loadf(key + SEQKEY_DURATION); }

// Knots a spline block can hold: its arrays and the solver's work arrays have 32 entries.
inline s32 spline_knots(s32 count) {
  return count < 0 ? 0 : (count > s32(SEQSPL_MAX_KNOTS) ? s32(SEQSPL_MAX_KNOTS) : count);
}

// A key's x, y, z (not 16-byte aligned in the scene data) into lanes of vf `r`.
inline void load_xyz(GuestContext& c, u32 r, u32 address) {
  for (u32 i = 0; i < 3; ++i) c.vf[r].w[i] = mem_load32(address + 4 * i);
}

}  // namespace

void seq_track_clear(GuestContext& c, u32 track) { memset(c, track, 0, SEQTRK_BYTES); }
GUEST_FUNCTION(seq_track_clear, 0x1e2320)

void seq_track_clear_rot(GuestContext& c, u32 track) {
  seq_track_clear(c, track);
  mem_storef(track + SEQTRK_OUT + 12, 1.0f);
}
GUEST_FUNCTION(seq_track_clear_rot, 0x1e2330)

void seq_track_spline_alloc(GuestContext& c, u32 track, s32 kind) {
  if (kind != SEQ_INTERP_SPLINE || mem_load32(track + SEQTRK_SPLINE) != 0) return;
  u32 block = heap_alloc(c, SEQSPL_BYTES);
  if (block != 0) block = seq_spline_construct(c, block);
  mem_store32(track + SEQTRK_SPLINE, block);
}
GUEST_FUNCTION(seq_track_spline_alloc, 0x1e2380)

void seq_track_init(GuestContext&, u32 track, u32 count, u32 keys) {
  const s32 n = s32(mem_load32(count));
  mem_store16(track + SEQTRK_REMAINING, u16(n - 1));
  mem_store32(track + SEQTRK_FROM, 0);
  // A track without keys has nothing to move towards: it is set up as ended, so no player
  // reads a key the count does not cover.
  mem_store32(track + SEQTRK_NEXT, n > 0 ? keys : 0);
  mem_store32(track + SEQTRK_REPORTED, 0);
  mem_storef(track + SEQTRK_TIME, 0.0f);
}
GUEST_FUNCTION(seq_track_init, 0x1e23e0)

void seq_track_init_kind(GuestContext& c, u32 track, s32 kind, u32 count, u32 keys) {
  mem_store16(track + SEQTRK_KIND, u16(kind));
  seq_track_init(c, track, count, keys);
}
GUEST_FUNCTION(seq_track_init_kind, 0x1e2580)

void seq_track_init_vec(GuestContext& c, u32 track, s32 kind, u32 count, u32 keys) {
  seq_track_init_kind(c, track, kind, count, keys);
  const s32 n = s32(mem_load32(count));
  f32 total = 0.0f;
  // The sum stops where the key array would leave the bytes that hold it.
  const u32 held = res_bytes_left(keys) / SEQKEY_VEC_BYTES;
  s32 inside = 0;
  for (; inside < n; ++inside) {
    guest_back_edge(c, 0x1e2400);
    if (u32(inside) >= held) break;
    total = fpu_add(total, key_duration(keys + SEQKEY_VEC_BYTES * u32(inside)));
  }
  mem_storef(track + SEQTRK_TOTAL, total);
  if (total < f32_from_bits(SEQ_TRACK_MIN_TOTAL) || n < 2) return;
  if (kind == SEQ_INTERP_AUTO) {
    mem_store16(track + SEQTRK_KIND, u16(SEQ_INTERP_LINEAR));
    return;
  }
  if (kind != SEQ_INTERP_SPLINE) return;
  const u32 block = mem_load32(track + SEQTRK_SPLINE);
  // More keys than a spline block holds, or a key array that leaves guest memory, play as
  // without a block: a Hermite curve through the keys' own tangents.
  if (block == 0 || n > s32(SEQSPL_MAX_KNOTS) || inside < n) {
    mem_store16(track + SEQTRK_KIND, u16(SEQ_INTERP_HERMITE));
    return;
  }
  const f32 natural = f32_from_bits(SEQSPL_NATURAL_SLOPE);
  const u32 last = keys + SEQKEY_VEC_BYTES * u32(n - 1);
  const f32 start = mem_load32(keys + SEQKEY_EASE) == SEQ_EASE_IN ? 0.0f : natural;
  const f32 end = mem_load32(last + SEQKEY_EASE) == SEQ_EASE_OUT ? 0.0f : natural;
  shared_store_zero(c, block + SEQSPL_COUNT);
  seq_spline_build(c, block, n, keys, start, end);
}
GUEST_FUNCTION(seq_track_init_vec, 0x1e2400)

// ---- spline tracks ----

u32 seq_spline_construct(GuestContext& c, u32 block) {
  shared_store_zero(c, block + SEQSPL_COUNT);
  return block;
}
GUEST_FUNCTION(seq_spline_construct, 0x1e0c00)

void seq_spline_build(GuestContext& c, u32 block, s32 count, u32 keys, f32 start_slope,
                      f32 end_slope) {
  // The block's arrays end at 32 knots; a longer key array is built on its first 32 keys.
  const s32 n = spline_knots(count);
  mem_store32(block + SEQSPL_COUNT, u32(n));
  mem_store32(block + SEQSPL_KEYS, keys);
  f32 s = 0.0f;
  for (s32 i = 0; i < n; ++i) {
    s = fpu_add(s, key_duration(keys + SEQKEY_VEC_BYTES * u32(i)));
    mem_storef(block + SEQSPL_KNOT_TIME + 4 * u32(i), s);
  }
  seq_spline_solve_xyz(c, block, block + SEQSPL_KNOT_TIME, keys, n, block + SEQSPL_SECOND,
                       start_slope, end_slope);
}
GUEST_FUNCTION(seq_spline_build, 0x1e0c40)

void seq_spline_solve_xyz(GuestContext& c, u32 block, u32 knot_time, u32 keys, s32 count,
                          u32 second, f32 start_slope, f32 end_slope) {
  const s32 n = spline_knots(count);
  GuestFrame frame(c, 3 * SPLINE_WORK_BYTES);
  const u32 value = frame.at(0), derivs = frame.at(SPLINE_WORK_BYTES);
  const u32 scratch = frame.at(2 * SPLINE_WORK_BYTES);
  for (u32 k = 0; k < 3; ++k) {
    for (s32 i = 0; i < n; ++i)
      mem_store32(value + 4 * u32(i),
                  mem_load32(keys + SEQKEY_VEC_BYTES * u32(i) + SEQKEY_VALUE + 4 * k));
    seq_spline_solve(c, block, knot_time, value, n, derivs, scratch, start_slope, end_slope);
    for (s32 i = 0; i < n; ++i)
      mem_store32(second + 16 * u32(i) + 4 * k, mem_load32(derivs + 4 * u32(i)));
  }
}
GUEST_FUNCTION(seq_spline_solve_xyz, 0x1e1000)

// The same tridiagonal solve as the math library's spline (natural end above 9.9e29); its
// scratch array stays inside that routine.
void seq_spline_solve(GuestContext& c, u32 block, u32 x, u32 y, s32 n, u32 d, u32,
                      f32 start_slope, f32 end_slope) {
  math_spline_second_derivs(c, block, x, y, n, d, start_slope, end_slope);
}
GUEST_FUNCTION(seq_spline_solve, 0x1e15f0)

void seq_spline_eval(GuestContext& c, u32 dst, u32 block, f32 time) {
  using namespace vu0;
  const s32 count = spline_knots(s32(mem_load32(block + SEQSPL_COUNT)));
  const u32 keys = mem_load32(block + SEQSPL_KEYS);
  auto knot = [block](s32 i) { return mem_loadf(block + SEQSPL_KNOT_TIME + 4 * u32(i)); };
  if (count == 0) {
    const u32 zero[4] = {0, 0, 0, 0};
    mem_store128(dst, zero);
    return;
  }
  s32 i = 1;
  f32 t = 1.0f;
  for (; i < count; ++i) {
    if (knot(i) > time) {
      const f32 h = fpu_sub(knot(i), knot(i - 1));
      t = h == 0.0f ? 0.0f : fpu_div(fpu_sub(time, knot(i - 1)), h);
      break;
    }
  }
  if (i >= count) i = count - 1;
  if (i == 0) {
    const u32 q[4] = {mem_load32(keys + SEQKEY_VALUE), mem_load32(keys + SEQKEY_VALUE + 4),
                      mem_load32(keys + SEQKEY_VALUE + 8), 0};
    mem_store128(dst, q);
    return;
  }
  const f32 h = fpu_sub(knot(i), knot(i - 1));
  const f32 a = fpu_sub(1.0f, t), b = fpu_sub(1.0f, a);
  const f32 wa = fpu_sub(fpu_mul(fpu_mul(a, a), a), a);
  const f32 wb = fpu_sub(fpu_mul(fpu_mul(b, b), b), b);
  load_xyz(c, 1, keys + SEQKEY_VEC_BYTES * u32(i - 1) + SEQKEY_VALUE);
  load_xyz(c, 2, keys + SEQKEY_VEC_BYTES * u32(i) + SEQKEY_VALUE);
  lqc2(c, 3, block + SEQSPL_SECOND + 16 * u32(i - 1));
  lqc2(c, 4, block + SEQSPL_SECOND + 16 * u32(i));
  set_x(c, 5, wa);
  set_x(c, 6, wb);
  set_x(c, 7, fpu_mul(h, h));
  set_x(c, 8, f32_from_bits(SEQSPL_SIXTH));
  set_x(c, 9, a);
  set_x(c, 10, b);
  vmulbc(c, XYZ, 3, 3, 5, BX);  // cubic part
  vmulbc(c, XYZ, 4, 4, 6, BX);
  vadd(c, XYZ, 3, 3, 4);
  vmulbc(c, XYZ, 3, 3, 7, BX);
  vmulbc(c, XYZ, 3, 3, 8, BX);
  vmulbc(c, XYZ, 1, 1, 9, BX);  // linear part
  vmulbc(c, XYZ, 2, 2, 10, BX);
  vadd(c, XYZ, 1, 1, 2);
  vadd(c, XYZ, 1, 1, 3);
  sqc2(c, 1, dst);
}
GUEST_FUNCTION(seq_spline_eval, 0x1e0da0)

void seq_track_play_spline(GuestContext& c, u32 track, f32 dt) {
  const u32 next = mem_load32(track + SEQTRK_NEXT);
  if (next == 0) return;
  const f32 time = fpu_add(mem_loadf(track + SEQTRK_TIME), dt);
  mem_storef(track + SEQTRK_TIME, time);
  const u32 out = track + SEQTRK_OUT;
  if (mem_loadf(track + SEQTRK_TOTAL) > time) {
    const u32 block = mem_load32(track + SEQTRK_SPLINE);
    // A block that is missing, or still holds the knots of an earlier key array, is not this
    // track's curve: the track shows the origin until it reaches its last key.
    if (block == 0 || mem_load32(block + SEQSPL_KEYS) != next) {
      for (u32 k = 0; k < 3; ++k) mem_store32(out + 4 * k, 0);
      return;
    }
    GuestFrame frame(c, 16);
    seq_spline_eval(c, frame.at(0), block, time);
    for (u32 k = 0; k < 3; ++k) mem_store32(out + 4 * k, mem_load32(frame.at(4 * k)));
    return;
  }
  const s16 remaining = s16(mem_load16(track + SEQTRK_REMAINING));
  const s64 last_at = s64(SEQKEY_VEC_BYTES) * remaining + SEQKEY_VALUE;
  // A last key outside the bytes that hold the keys (a track of fewer keys than its count) is
  // not shown.
  if (last_at >= 0 && res_bytes_left(next) >= u64(last_at) + 12)
    for (u32 k = 0; k < 3; ++k) mem_store32(out + 4 * k, mem_load32(next + u32(last_at) + 4 * k));
  mem_store32(track + SEQTRK_FROM, 0);
  mem_store32(track + SEQTRK_NEXT, 0);
}
GUEST_FUNCTION(seq_track_play_spline, 0x1e2be0)

}  // namespace guest
