// The two ribbon renderers: every particle with a trail becomes one strip record in a ribbon
// batch. Trail ribbons run through the particle and its trail nodes with one colour; curve
// ribbons take them as the control points of a Bezier curve, sample it at the particle's point
// count with a random jitter, and run from a head colour to a tail colour.
#include <algorithm>

#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace ribbon_renderers_detail {

constexpr u32 TRAIL = 0x2038a0, CURVE = 0x203c40;
constexpr f32 RIBBON_COLOUR_SCALE = 128.0f, HEAD_W = 32768.0f, CURVE_POINT_W = 2.0f;
// The particle and at most this many nodes are a curve's control points.
constexpr u32 CURVE_MAX_NODES = 15;

struct Vec3 {
  f32 x, y, z;
};

Vec3 load3(u32 at) { return {mem_loadf(at), mem_loadf(at + 4), mem_loadf(at + 8)}; }

// Blend by the emitter's mode, texturing on, blending as the particle system says; emitted.
void ribbon_state(GuestContext& c, u32 params) {
  switch (mem_load8(params + EP_FREE_KIND) >> 4) {
    case 0: rstate_set_blend_preset(c, 1); break;
    case 1: rstate_set_blend(c, 0, 2, 0, 1, 0); break;
    case 2: rstate_set_blend(c, 0, 1, 2, 2, 128); break;
    default: break;
  }
  rstate_set_texture_enable(c, 1);
  rstate_set_blend_enable(c, mem_load8(PS_BLEND_FLAG));
  rstate_emit(c);
}

// The texture rectangle's s0, t0, t1 and its width in s.
struct Rect {
  f32 s0, t0, t1, width_s;
};

// The open batch of a renderer and what its strips have added.
struct Strips {
  u32 matrix, out = 0, strips = 0, extra = 0;
};

// Takes room for a strip of n points, closing the batch and opening the next when it is full.
// False when the strip fits no batch: the batch is closed and the emitter is done.
bool take_room(GuestContext& c, Strips& s, s32 n) {
  if (fx_ribbon_batch_fits(c, n) == 0) {
    fx_ribbon_batch_close(c, s.strips, s.extra, s.out);
    if (fx_ribbon_batch_fits(c, n) == 0) return false;
    s.out = fx_ribbon_batch_open(c, s.matrix);
    s.strips = 0;
    s.extra = 0;
  }
  fx_ribbon_batch_take(c, n);
  s.strips += 1;
  return true;
}

// A trail count below zero would write more than the strip took: such a particle is not drawn.
bool has_trail(u32 p) {
  return mem_load32(p + PT_CHAIN_FIRST) != 0 && s32(mem_load32(p + PT_CHAIN_COUNT)) >= 0;
}

// A curve needs a trail and at least one point of its own.
bool has_curve(u32 p) {
  return s32(mem_load32(p + PT_CHAIN_COUNT)) > 0 && mem_load32(p + PT_CHAIN_FIRST) != 0 &&
         s32(mem_load32(p + PT_CURVE_POINTS)) > 0;
}

// The curve through points[0..m) at t, by repeated linear steps.
Vec3 bezier(const Vec3* points, u32 m, f32 t) {
  Vec3 q[CURVE_MAX_NODES + 1];
  std::copy(points, points + m, q);
  auto lerp = [t](f32 a, f32 b) { return fpu_add(a, fpu_mul(fpu_sub(b, a), t)); };
  for (u32 level = m; level >= 2; --level)
    for (u32 i = 0; i + 1 < level; ++i)
      q[i] = {lerp(q[i].x, q[i + 1].x), lerp(q[i].y, q[i + 1].y), lerp(q[i].z, q[i + 1].z)};
  return q[0];
}

// The start both renderers share, on a strip set whose matrix is in place: the render state
// and the emitter's frame, the texture rectangle of the list's first particle, then the first
// particle that `drawn` takes and whose strip of (word at `points`) points fits; its batch is
// opened. 0 when nothing is to be drawn.
template <typename Drawn>
u32 first_strip(GuestContext& c, u32 e, Strips& s, Rect& rect, Drawn&& drawn, u32 points,
                u32 loop) {
  if (mem_load16(e + EM_LIVE) == 0) return 0;
  const u32 params = mem_load32(e + EM_PARAMS);
  ribbon_state(c, params);
  fx_emitter_frame(c, e, params, s.matrix);
  u32 p = mem_load32(e + EM_HEAD);
  if (p == 0) return 0;
  const u32 r = particle_slot_addr(c, s32(mem_load32(p + PT_SLOT_WORD)));
  for (; p != 0; p = mem_load32(p + PT_NEXT), guest_back_edge(c, loop))
    if (drawn(p) && fx_ribbon_batch_fits(c, s32(mem_load32(p + points))) != 0) break;
  if (p == 0) return 0;
  const f32 s0 = mem_loadf(r);
  rect = {s0, mem_loadf(r + 4), mem_loadf(r + 12), fpu_sub(mem_loadf(r + 8), s0)};
  s.out = fx_ribbon_batch_open(c, s.matrix);
  return p;
}

}  // namespace ribbon_renderers_detail

using namespace ribbon_renderers_detail;

void fx_render_trail_ribbons(GuestContext& c, u32 e, u32) {
  GuestFrame frame(c, 64);
  Strips s{frame.at(0)};
  Rect tex;
  u32 p = first_strip(c, e, s, tex, has_trail, PT_CHAIN_COUNT, TRAIL);
  if (p == 0) return;
  for (; p != 0; p = mem_load32(p + PT_NEXT), guest_back_edge(c, TRAIL)) {
    if (!has_trail(p)) continue;
    const u32 first = mem_load32(p + PT_CHAIN_FIRST);
    const s32 count = s32(mem_load32(p + PT_CHAIN_COUNT));
    if (!take_room(c, s, count)) return;
    const u32 r = s.out;
    fx_store_floats(r + RS_COLOUR, fpu_mul(RIBBON_COLOUR_SCALE, mem_loadf(p + PT_COLOUR)),
                    fpu_mul(RIBBON_COLOUR_SCALE, mem_loadf(p + PT_COLOUR + 4)),
                    fpu_mul(RIBBON_COLOUR_SCALE, mem_loadf(p + PT_COLOUR + 8)),
                    fpu_mul(RIBBON_COLOUR_SCALE, mem_loadf(p + PT_ALPHA)));
    fx_store_floats(r + RS_STEP, 0.0f, 0.0f, 0.0f, 0.0f);
    fx_store_floats(r + RS_TEXTURE, tex.s0, tex.t0, tex.t1,
                    fpu_div(tex.width_s, fpu_cvt_s(count)));
    fx_store_floats(r + RS_COUNTS, 0.0f, 0.0f, 0.0f, mem_loadf(p + PT_SIZE));
    const Vec3 head = load3(p + PT_POSITION), point1 = load3(first + PT_POSITION);
    fx_store_floats(r + RS_HEAD, head.x, head.y, head.z, HEAD_W);
    fx_store_floats(r + RS_POINTS, point1.x, point1.y, point1.z, 1.0f);
    s.extra += 2;
    s.out += RS_POINTS + 16;
    // The strip took room for `count` nodes: a longer chain is cut there.
    s32 k = 0;
    for (u32 n = first; n != 0 && k < count;
         n = mem_load32(n + PN_NEXT), guest_back_edge(c, TRAIL)) {
      const Vec3 v = load3(n + PT_POSITION);
      fx_store_floats(s.out, v.x, v.y, v.z, 1.0f);
      s.out += 16;
      s.extra += 1;
      k += 1;
    }
    mem_storef(r + RS_COUNTS, fpu_cvt_s(k));
  }
  fx_ribbon_batch_close(c, s.strips, s.extra, s.out);
}
GUEST_FUNCTION(fx_render_trail_ribbons, 0x2038a0)

void fx_render_curve_ribbons(GuestContext& c, u32 e, u32) {
  GuestFrame frame(c, 64);
  Strips s{frame.at(0)};
  Rect tex;
  u32 p = first_strip(c, e, s, tex, has_curve, PT_CURVE_POINTS, CURVE);
  if (p == 0) return;
  const u32 rec = mem_load32(e + EM_SPAWNER);
  for (; p != 0; p = mem_load32(p + PT_NEXT), guest_back_edge(c, CURVE)) {
    if (!has_curve(p)) continue;
    const s32 n = s32(mem_load32(p + PT_CURVE_POINTS));
    if (!take_room(c, s, n)) return;
    const u32 r = s.out;
    const f32 fn = fpu_cvt_s(n), inv = fpu_div(1.0f, fn);
    f32 c1[3], step[3];
    for (u32 i = 0; i < 3; ++i) {
      const f32 pc = mem_loadf(p + PT_COLOUR + 4 * i);
      c1[i] = fpu_mul(0.5f, fpu_mul(pc, mem_loadf(rec + BR_CURVE_HEAD + 4 * i)));
      const f32 c2 = fpu_mul(0.5f, fpu_mul(pc, mem_loadf(rec + BR_CURVE_TAIL + 4 * i)));
      step[i] = fpu_mul(fpu_sub(c2, c1[i]), inv);
    }
    fx_store_floats(r + RS_COLOUR, c1[0], c1[1], c1[2],
                    fpu_mul(RIBBON_COLOUR_SCALE, mem_loadf(p + PT_ALPHA)));
    fx_store_floats(r + RS_STEP, step[0], step[1], step[2], 0.0f);
    fx_store_floats(r + RS_TEXTURE, tex.s0, tex.t0, tex.t1,
                    n > 0 ? fpu_div(tex.width_s, fn) : 0.0f);
    fx_store_floats(r + RS_COUNTS, fn, 0.0f, 0.0f, mem_loadf(p + PT_SIZE));

    // Control points: the particle, then its nodes in chain order, no more than it counts and
    // than the curve holds.
    Vec3 points[CURVE_MAX_NODES + 1];
    points[0] = load3(p + PT_POSITION);
    u32 m = 1;
    const u32 limit = std::min(u32(mem_load32(p + PT_CHAIN_COUNT)), CURVE_MAX_NODES);
    for (u32 node = mem_load32(p + PT_CHAIN_FIRST); node != 0 && m <= limit;
         node = mem_load32(node + PN_NEXT), guest_back_edge(c, CURVE))
      points[m++] = load3(node + PT_POSITION);

    // The jitter is switched off while the frame clock stands; its draws are made anyway.
    const f32 j = sys_clock_step(FRAME_TIME_STEP) == 0.0f ? 0.0f : 1.0f;
    const Vec3 a = load3(p + PT_CURVE_OFFSET), box = load3(p + PT_CURVE_BOX);
    const Vec3 d = {fpu_sub(box.x, a.x), fpu_sub(box.y, a.y), fpu_sub(box.z, a.z)};
    auto point = [&](f32 t, u32 at) {
      const Vec3 b = bezier(points, m, t);
      const f32 r1 = math_random_float(c), r2 = math_random_float(c), r3 = math_random_float(c);
      fx_store_floats(at, fpu_add(fpu_add(b.x, a.x), fpu_mul(j, fpu_mul(d.x, r3))),
                      fpu_add(fpu_add(b.y, a.y), fpu_mul(j, fpu_mul(d.y, r2))),
                      fpu_add(fpu_add(b.z, a.z), fpu_mul(j, fpu_mul(d.z, r1))),
                      fpu_add(CURVE_POINT_W, j));
    };
    const Vec3 head = load3(p + PT_POSITION);
    fx_store_floats(r + RS_HEAD, head.x, head.y, head.z, HEAD_W);
    point(inv, r + RS_POINTS);
    draw_copy_qwords(r + RS_POINTS + 16, r + RS_POINTS, 1);
    s.extra += 3;
    s.out += RS_POINTS + 32;
    for (s32 k = 2; k <= n; ++k, guest_back_edge(c, CURVE)) {
      point(fpu_div(fpu_cvt_s(k), fn), s.out);
      s.out += 16;
      s.extra += 1;
    }
  }
  fx_ribbon_batch_close(c, s.strips, s.extra, s.out);
}
GUEST_FUNCTION(fx_render_curve_ribbons, 0x203c40)

}  // namespace guest
