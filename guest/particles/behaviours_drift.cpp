// The directed drifts: one direction per call, drawn from the first-slot record's angle range and
// turned into the emitter's frame, pushes particles (with jitter and a droop), trail nodes (then
// clipped at the colliders and re-spaced along a smooth curve) or node-list nodes (rising,
// wandering with a velocity redrawn at a steady rate, clipped at the colliders).
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/particles/behaviours.h"

namespace guest {
namespace behaviours_drift_detail {

constexpr u32 DIRECTED = 0x1fce90, TRAIL_DRIFT = 0x1fc9e0, SUBLIST_DRIFT = 0x1fd5f0,
              CLIP = 0x204e30, RESAMPLE = 0x1fc460;
constexpr f32 MIN_STEP = 0.0001f, SIXTIETH = 0.016666668f, DROOP_SCALE = 12.8f,
              JITTER_CENTRE = 0.5f, TIMER_PERIOD = 1.0f;

void dr_load(u32 at, f32 out[3]) {
  for (u32 k = 0; k < 3; ++k) out[k] = mem_loadf(at + 4 * k);
}
void dr_store(u32 at, const f32 v[3]) {
  for (u32 k = 0; k < 3; ++k) mem_storef(at + 4 * k, v[k]);
}
void dr_copy_qword(u32 to, u32 from) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(to + i, mem_load32(from + i));
}
f32 dr_dot(const f32 a[3], const f32 b[3], u32 n = 3) {
  f32 s = fpu_mul(a[0], b[0]);
  for (u32 k = 1; k < n; ++k) s = fpu_add(s, fpu_mul(a[k], b[k]));
  return s;
}
// Euclidean distance between the points at a and b (x, y, z).
f32 dr_distance(u32 a, u32 b) {
  f32 p[3], q[3], d[3];
  dr_load(a, p);
  dr_load(b, q);
  for (u32 k = 0; k < 3; ++k) d[k] = fpu_sub(q[k], p[k]);
  return fpu_sqrt(dr_dot(d, d));
}
u32 dr_kind(u32 e) { return mem_load8(mem_load32(e + EM_PARAMS) + EP_FREE_KIND) & 0xf; }

// The call's direction: Euler angles drawn once from the first-slot record's range, as a
// rotation composed with the emitter's matrix. Rows 0-2 of q; the drift runs along row 2.
struct Direction {
  f32 q[3][3];
};
Direction dr_direction(GuestContext& c, u32 e) {
  const u32 first = mem_load32(e + EM_SPAWNER);
  const f32 r = math_random_float(c);
  f32 angle[3];
  for (u32 k = 0; k < 3; ++k) {
    const f32 lo = mem_loadf(first + DR_ANGLE_MIN + 4 * k);
    const f32 hi = mem_loadf(first + DR_ANGLE_MAX + 4 * k);
    angle[k] = fpu_mul(fpu_add(lo, fpu_mul(fpu_sub(hi, lo), r)), pbhv::DEG_TO_RAD);
  }
  GuestFrame frame(c, 64);
  const u32 m = frame.at(0);
  mat4_from_euler(c, m, angle[0], angle[1], angle[2]);
  mat4_mul_inplace(c, m, e + EM_MATRIX);
  Direction d;
  for (u32 row = 0; row < 3; ++row) dr_load(m + 16 * row, d.q[row]);
  return d;
}

// Jitter about the centre of the amplitudes at rec +8: drawn for x, y, z.
void dr_jitter(GuestContext& c, u32 rec, f32 out[3]) {
  f32 r[3];
  for (u32 k = 0; k < 3; ++k) r[k] = math_random_float(c);
  for (u32 k = 0; k < 3; ++k)
    out[k] = fpu_mul(mem_loadf(rec + DR_JITTER + 4 * k), fpu_sub(r[k], JITTER_CENTRE));
}

f32 dr_droop(u32 rec, f32 x) {
  f32 d = fpu_mul(DROOP_SCALE, mem_loadf(rec + DR_DROOP));
  d = fpu_mul(fpu_mul(fpu_mul(d, x), x), x);
  return fpu_mul(d, SIXTIETH);
}

// One drift step of the point at `at` into out: (step + jitter / 60) + (0, 0, droop).
void dr_push(GuestContext& c, u32 rec, const Direction& d, f32 droop, u32 at, f32 out[3]) {
  const f32 speed = fpu_mul(mem_loadf(rec + DR_DRIFT), SIXTIETH);
  f32 j[3];
  dr_jitter(c, rec, j);
  const f32 lift[3] = {0.0f, 0.0f, droop};
  for (u32 k = 0; k < 3; ++k) {
    const f32 move = fpu_add(fpu_add(fpu_mul(d.q[2][k], speed), fpu_mul(j[k], SIXTIETH)), lift[k]);
    out[k] = fpu_add(mem_loadf(at + 4 * k), move);
  }
}

// Clips the move a -> b against one sphere (or, with n = 2, a cylinder along z).
void dr_clip_round(u32 slot, const f32 a[3], f32 b[3], u32 n) {
  f32 centre[3], m[3], d[3];
  dr_load(slot + PC_CENTRE, centre);
  for (u32 k = 0; k < 3; ++k) m[k] = fpu_sub(a[k], centre[k]), d[k] = fpu_sub(b[k], a[k]);
  const f32 r = mem_loadf(slot + PC_RADIUS);
  const f32 qa = dr_dot(d, d, n), qb = fpu_mul(2.0f, dr_dot(m, d, n));
  const f32 qc = fpu_sub(dr_dot(m, m, n), fpu_mul(r, r));
  const f32 disc = fpu_sub(fpu_mul(qb, qb), fpu_mul(fpu_mul(qa, 4.0f), qc));
  if (disc <= 0.0f) return;
  const f32 w = fpu_sqrt(disc), twice = fpu_mul(2.0f, qa);
  const f32 t1 = fpu_div(fpu_sub(fpu_neg(qb), w), twice), t2 = fpu_div(fpu_sub(w, qb), twice);
  if (t2 <= 0.0f || t1 >= 1.0f) return;
  for (u32 k = 0; k < 3; ++k) b[k] = fpu_add(a[k], fpu_mul(d[k], t1));
}

void dr_clip_plane(u32 slot, const f32 a[3], f32 b[3]) {
  f32 normal[3];
  dr_load(slot + PC_NORMAL, normal);
  const f32 dist = mem_loadf(slot + PC_DISTANCE);
  const f32 ha = fpu_add(dr_dot(a, normal), dist);
  if (ha < 0.0f) {
    for (u32 k = 0; k < 3; ++k) b[k] = fpu_sub(a[k], fpu_mul(normal[k], ha));
    return;
  }
  const f32 hb = fpu_add(dr_dot(b, normal), dist);
  if (!(hb < 0.0f)) return;
  const f32 inv = fpu_div(1.0f, fpu_sub(ha, hb));
  for (u32 k = 0; k < 3; ++k)
    b[k] = fpu_add(a[k], fpu_mul(fpu_mul(fpu_sub(b[k], a[k]), ha), inv));
}

// Hermite basis at u: (h1, h2, h3, h4).
void dr_hermite(f32 u, f32 h[4]) {
  const f32 u2 = fpu_mul(u, u), u3 = fpu_mul(u2, u);
  h[0] = fpu_add(fpu_sub(fpu_mul(2.0f, u3), fpu_mul(3.0f, u2)), 1.0f);
  h[1] = fpu_add(fpu_mul(-2.0f, u3), fpu_mul(3.0f, u2));
  h[2] = fpu_add(fpu_sub(u3, fpu_mul(2.0f, u2)), u);
  h[3] = fpu_sub(u3, u2);
}

u32 dr_point(s32 j) { return TRAIL_POINTS + 16 * u32(j); }
u32 dr_out(s32 j) { return TRAIL_OUT + 16 * u32(j); }
u32 dr_length(s32 j) { return TRAIL_LENGTHS + 4 * u32(j); }

// (P[to] - P[from]) * k.
void dr_tangent(s32 to, s32 from, f32 k, f32 out[3]) {
  f32 a[3], b[3];
  dr_load(dr_point(to), a);
  dr_load(dr_point(from), b);
  for (u32 i = 0; i < 3; ++i) out[i] = fpu_mul(fpu_sub(a[i], b[i]), k);
}

}  // namespace behaviours_drift_detail

using namespace behaviours_drift_detail;

u32 particle_directed_drift(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (dt < MIN_STEP) return 0;
  const Direction d = dr_direction(c, e);
  pbhv::each_particle(c, e, DIRECTED, [&](u32 p) {
    f32 pos[3];
    dr_push(c, rec, d, dr_droop(rec, mem_loadf(p + PT_AGE)), p + PT_POSITION, pos);
    dr_store(p + PT_POSITION, pos);
  });
  return 0;
}
GUEST_FUNCTION(particle_directed_drift, 0x1fce90)

// Each trail hangs from the emitter position; its nodes stream along the direction, sag with
// the cube of their distance along the trail, are clipped link by link and then re-spaced.
u32 particle_trail_drift(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (dr_kind(e) != PK_CHAIN || dt < MIN_STEP) return 0;
  const Direction d = dr_direction(c, e);
  const f32 unit = mem_loadf(rec + DR_DRIFT);
  GuestFrame frame(c, 16);
  const u32 cand = frame.at(0);
  pbhv::each_particle(c, e, TRAIL_DRIFT, [&](u32 p) {
    const u32 first = mem_load32(p + PT_CHAIN_FIRST);
    if (first != 0) {
      dr_copy_qword(p + PT_POSITION, e + EM_POSITION);
      f32 s = dr_distance(p + PT_POSITION, first);
      u32 prev = 0;
      for (u32 n = first; n != 0; guest_back_edge(c, TRAIL_DRIFT)) {
        const f32 q = fpu_div(fpu_mul(2.0f, s), unit);
        f32 pos[3];
        dr_push(c, rec, d, dr_droop(rec, q), n, pos);
        dr_store(cand, pos);
        mem_store32(cand + 12, mem_load32(n + 12));
        if (prev != 0) fx_collider_clip(c, prev, cand);
        dr_copy_qword(n, cand);
        const u32 next = mem_load32(n + PN_NEXT);
        if (next != 0) s = fpu_add(s, dr_distance(n, next));
        prev = n;
        n = next;
      }
    }
    particle_trail_resample(c, p, rec, SIXTIETH);
  });
  return 0;
}
GUEST_FUNCTION(particle_trail_drift, 0x1fc9e0)

// A list shorter than the emitter's live count, or a node list shorter than its particle's
// count, ends the walk at its end rather than treat address 0 as a record.
u32 particle_sublist_drift(GuestContext& c, u32 e, u32 rec, f32 dt) {
  if (mem_load16(e + EM_LIVE) == 0 || dr_kind(e) != PK_NODES) return 0;
  const Direction d = dr_direction(c, e);
  const f32 rise[3] = {0.0f, 0.0f, fpu_mul(dt, mem_loadf(rec + DR_DRIFT))};
  const f32 gain = fpu_mul(dt, mem_loadf(rec + DR_JITTER_RATE));
  f32 origin[3] = {0.0f, 0.0f, 0.0f};
  if (!(mem_load8(mem_load32(e + EM_PARAMS) + EP_FLAGS) & EPF_LOCAL))
    dr_load(e + EM_POSITION, origin);
  const f32 scale = mem_loadf(rec + DR_DROOP);
  GuestFrame frame(c, 16);
  const u32 cand = frame.at(0);
  u32 p = mem_load32(e + EM_HEAD);
  for (u32 i = 0; i < mem_load16(e + EM_LIVE) && p != 0;
       ++i, p = mem_load32(p + PT_NEXT), guest_back_edge(c, SUBLIST_DRIFT)) {
    u32 n = mem_load32(p + PT_CHAIN_FIRST);
    for (s32 j = 0; j < s32(mem_load32(p + PT_NODE_COUNT)) && n != 0;
         ++j, n = mem_load32(n + PT_NEXT), guest_back_edge(c, SUBLIST_DRIFT)) {
      const f32 timer = fpu_add(mem_loadf(n + SN_TIMER), gain);
      mem_storef(n + SN_TIMER, timer);
      f32 pos[3], off[3], vel[3], u[3];
      dr_load(n + SN_POSITION, pos);
      for (u32 k = 0; k < 3; ++k) off[k] = fpu_sub(pos[k], origin[k]);
      const f32 ratio = fpu_div(fpu_sqrt(dr_dot(off, off)), scale), s = fpu_mul(ratio, ratio);
      for (u32 k = 0; k < 3; ++k) vel[k] = fpu_mul(mem_loadf(n + SN_VELOCITY + 4 * k), gain);
      if (timer >= TIMER_PERIOD) {
        f32 j3[3];
        dr_jitter(c, rec, j3);
        j3[0] = fpu_mul(j3[0], s);
        j3[1] = fpu_mul(j3[1], s);
        for (u32 k = 0; k < 3; ++k) mem_storef(n + SN_VELOCITY + 4 * k, fpu_mul(j3[k], dt));
        mem_storef(n + SN_TIMER, 0.0f);
      }
      for (u32 k = 0; k < 3; ++k) u[k] = fpu_add(rise[k], vel[k]);
      for (u32 k = 0; k < 3; ++k) {
        f32 move = fpu_mul(u[0], d.q[0][k]);
        move = fpu_add(move, fpu_mul(u[1], d.q[1][k]));
        move = fpu_add(move, fpu_mul(u[2], d.q[2][k]));
        pos[k] = fpu_add(pos[k], move);
      }
      dr_store(cand, pos);
      mem_store32(cand + 12, mem_load32(n + SN_POSITION + 12));
      fx_collider_clip(c, n + SN_POSITION, cand);
      dr_copy_qword(n + SN_POSITION, cand);
      dr_load(cand, pos);
      pbhv::bounds_grow(e, pos, pos);
    }
  }
  return 1;
}
GUEST_FUNCTION(particle_sublist_drift, 0x1fd5f0)

u32 fx_collider_clip(GuestContext&, u32 a_at, u32 b_at) {
  f32 a[3], b[3];
  dr_load(a_at, a);
  dr_load(b_at, b);
  for (u32 i = 0; i < PARTICLE_COLLIDER_COUNT; ++i) {
    const u32 slot = PARTICLE_COLLIDERS + PARTICLE_COLLIDER_BYTES * i;
    const s32 kind = s32(mem_load32(slot + PC_KIND));
    if (kind == PCK_PLANE) dr_clip_plane(slot, a, b);
    else if (kind == PCK_SPHERE) dr_clip_round(slot, a, b, 3);
    else if (kind == PCK_CYLINDER) dr_clip_round(slot, a, b, 2);
  }
  dr_store(b_at, b);
  return b_at;
}
GUEST_FUNCTION(fx_collider_clip, 0x204e30)

// Trails longer than the scratch arrays are re-spaced over their first 128 nodes; the rest keep
// their positions (the arrays have no room for more, and the words after them are other state).
void particle_trail_resample(GuestContext& c, u32 p, u32 rec, f32) {
  if (p == 0) return;
  const u32 first = mem_load32(p + PT_CHAIN_FIRST);
  if (first == 0) return;
  dr_copy_qword(first, p + PT_POSITION);
  s32 n = 0;
  f32 total = 0.0f;
  for (u32 node = first; node != 0 && n < s32(TRAIL_MAX_NODES);
       node = mem_load32(node + PN_NEXT), ++n, guest_back_edge(c, RESAMPLE)) {
    dr_copy_qword(dr_point(n), node);
    dr_copy_qword(dr_out(n), node);
    if (n >= 1) {
      const f32 len = dr_distance(dr_point(n - 1), dr_point(n));
      mem_storef(dr_length(n - 1), len);
      total = fpu_add(total, len);
    }
  }
  f32 h = fpu_div(total, fpu_cvt_s(n));
  h = fpu_min(h, mem_loadf(rec + DR_SPACING_MAX));
  h = fpu_max(h, mem_loadf(rec + DR_SPACING_MIN));

  s32 i = 0, e = 1;
  f32 pos = 0.0f, a = 0.0f, b = mem_loadf(dr_length(0));
  f32 l = b, room = b, count = 0.0f;
  f32 sum[3] = {0.0f, 0.0f, 0.0f};
  for (;; guest_back_edge(c, RESAMPLE)) {
    const s32 ip = i >= 1 ? i - 1 : 0, in = i < n - 1 ? i + 1 : i;
    const f32 k = mem_loadf(rec + DR_TENSION);
    f32 t[3];
    dr_tangent(in, ip, k, t);
    for (u32 x = 0; x < 3; ++x) sum[x] = fpu_add(sum[x], t[x]);
    count = fpu_add(count, 1.0f);
    if (h > room) {
      if (i < n - 2) {
        ++i;
        a = b;
        l = mem_loadf(dr_length(i));
        b = fpu_add(b, l);
        room = fpu_add(room, l);
        continue;
      }
      for (s32 j = e; j < n; ++j) dr_copy_qword(dr_out(j), dr_point(j));
      break;
    }
    if (e >= n) break;
    pos = fpu_min(fpu_add(pos, h), b);
    const f32 u = fpu_min(fpu_div(fpu_sub(pos, a), l), 1.0f);
    const f32 inv = fpu_div(1.0f, count);
    const s32 in2 = in < n - 1 ? in + 1 : in;
    f32 t1[3], h4[4], p0[3], p1[3];
    dr_tangent(in2, i, k, t1);
    dr_hermite(u, h4);
    dr_load(dr_point(i), p0);
    dr_load(dr_point(in), p1);
    f32 o[3];
    for (u32 x = 0; x < 3; ++x) {
      f32 v = fpu_add(fpu_mul(p0[x], h4[0]), fpu_mul(p1[x], h4[1]));
      v = fpu_add(v, fpu_mul(fpu_mul(sum[x], inv), h4[2]));
      o[x] = fpu_add(v, fpu_mul(t1[x], h4[3]));
    }
    dr_store(dr_out(e), o);
    ++e;
    room = fpu_sub(room, h);
    sum[0] = sum[1] = sum[2] = 0.0f;
    count = 0.0f;
  }
  s32 j = 1;
  for (u32 node = mem_load32(first + PN_NEXT); node != 0 && j < n;
       node = mem_load32(node + PN_NEXT), ++j, guest_back_edge(c, RESAMPLE))
    dr_copy_qword(node, dr_out(j));
}
GUEST_FUNCTION(particle_trail_resample, 0x1fc460)

}  // namespace guest
