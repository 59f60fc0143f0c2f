// The keyframe players: one frame of a scalar, vector or rotation track (pass the keys whose time
// has come, then interpolate inside the segment ahead with the ease of the key that ends it), the
// ease curves by mode, and the pollers that report each newly reached key once.
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/sequencer/sequencer.h"
#include "guest/system/system.h"

namespace guest {

namespace {

struct KeyLayout {
  u32 size;     // key bytes
  u32 lanes;    // floats of a value
  u32 tangent;  // offset of the tangent (Hermite kinds)
  u32 player;   // the player of these keys (its key loop)
};
constexpr KeyLayout SCALAR_KEYS{SEQKEY_SCALAR_BYTES, 1, 0, 0x1e26c0};
constexpr KeyLayout VEC_KEYS{SEQKEY_VEC_BYTES, 3, SEQKEY_VEC_TANGENT, 0x1e2800};
constexpr KeyLayout ROT_KEYS{SEQKEY_ROT_BYTES, 4, SEQKEY_ROT_TANGENT, 0x1e2ca0};

inline void copy_value(u32 track, u32 key, u32 lanes) {
  for (u32 k = 0; k < lanes; ++k)
    mem_store32(track + SEQTRK_OUT + 4 * k, mem_load32(key + SEQKEY_VALUE + 4 * k));
}

// A key the track reaches that does not lie in the bytes that hold the key before it (or, for
// the first, in its own: scene data near its end) ends the track there, keeping the value it
// shows.
bool key_missing(u32 track, u32 key, const KeyLayout& layout) {
  const u32 from = mem_load32(track + SEQTRK_FROM);
  const u32 held = from != 0 && from < key ? from : key;
  if (res_bytes_left(held) >= u64(key - held) + layout.size) return false;
  mem_store32(track + SEQTRK_NEXT, 0);
  mem_store32(track + SEQTRK_FROM, 0);
  return true;
}

// Steps 1 to 6 of every segment player: the keys passed this frame and the eased segment
// parameter. False when there is nothing to interpolate (no key reached yet, or the end).
bool segment_step(GuestContext& c, u32 track, f32 dt, const KeyLayout& layout, f32& t) {
  u32 next = mem_load32(track + SEQTRK_NEXT);
  if (next == 0 || key_missing(track, next, layout)) return false;
  // A time below 0 or NaN is none: no track runs back or jumps to its end by it.
  f32 time = fpu_add(mem_loadf(track + SEQTRK_TIME), sys_time_step(dt));
  while (time >= mem_loadf(next + SEQKEY_DURATION)) {
    guest_back_edge(c, layout.player);
    time = fpu_sub(time, mem_loadf(next + SEQKEY_DURATION));
    const s16 remaining = s16(mem_load16(track + SEQTRK_REMAINING));
    if (remaining == 0) {
      copy_value(track, next, layout.lanes);
      mem_store32(track + SEQTRK_REPORTED, next);
      mem_store32(track + SEQTRK_NEXT, 0);
      mem_store32(track + SEQTRK_FROM, 0);
      break;
    }
    mem_store16(track + SEQTRK_REMAINING, u16(remaining - 1));
    mem_store32(track + SEQTRK_FROM, next);
    next += layout.size;
    mem_store32(track + SEQTRK_NEXT, next);
    copy_value(track, mem_load32(track + SEQTRK_FROM), layout.lanes);
    if (key_missing(track, next, layout)) return false;
  }
  mem_storef(track + SEQTRK_TIME, time);
  if (mem_load32(track + SEQTRK_FROM) == 0) return false;
  GuestFrame frame(c, 16);
  mem_storef(frame.at(0), fpu_div(time, mem_loadf(next + SEQKEY_DURATION)));
  seq_ease_apply(c, track, mem_load32(next + SEQKEY_EASE), frame.at(0));
  t = mem_loadf(frame.at(0));
  return true;
}

// `lanes` floats at `address` (scene data, not 16-byte aligned) into vf `r`.
inline void load_lanes(GuestContext& c, u32 r, u32 address, u32 lanes) {
  for (u32 i = 0; i < lanes; ++i) c.vf[r].w[i] = mem_load32(address + 4 * i);
}

// out = ((h00 P0 + h10 T0) + h01 P1) + h11 T1 on VU0, over `lanes` lanes.
void hermite(GuestContext& c, u32 track, const KeyLayout& layout, f32 t) {
  using namespace vu0;
  const u32 from = mem_load32(track + SEQTRK_FROM), next = mem_load32(track + SEQTRK_NEXT);
  const u32 dest = layout.lanes == 4 ? XYZW : XYZ;
  const f32 t2 = fpu_mul(t, t), t3 = fpu_mul(t, t2);
  const f32 h11 = fpu_sub(t3, t2);
  const f32 h01 = fpu_add(fpu_mul(-2.0f, t3), fpu_mul(3.0f, t2));
  const f32 h10 = fpu_add(fpu_sub(t3, fpu_mul(2.0f, t2)), t);
  const f32 h00 = fpu_add(fpu_sub(fpu_mul(2.0f, t3), fpu_mul(3.0f, t2)), 1.0f);
  load_lanes(c, 1, from + SEQKEY_VALUE, layout.lanes);
  load_lanes(c, 2, from + layout.tangent, layout.lanes);
  load_lanes(c, 3, next + SEQKEY_VALUE, layout.lanes);
  load_lanes(c, 4, next + layout.tangent, layout.lanes);
  set_x(c, 5, h00);
  set_x(c, 6, h10);
  set_x(c, 7, h01);
  set_x(c, 8, h11);
  vmulbc(c, dest, 1, 1, 5, BX);
  vmulbc(c, dest, 2, 2, 6, BX);
  vmulbc(c, dest, 3, 3, 7, BX);
  vmulbc(c, dest, 4, 4, 8, BX);
  vadd(c, dest, 1, 1, 2);
  vadd(c, dest, 1, 1, 3);
  vadd(c, dest, 1, 1, 4);
  for (u32 k = 0; k < layout.lanes; ++k) mem_store32(track + SEQTRK_OUT + 4 * k, c.vf[1].w[k]);
}

// Pollers: the newly reached key's value once, w = 0 for a vector key.
u32 poll(u32 track, u32 dst, u32 lanes) {
  const u32 from = mem_load32(track + SEQTRK_FROM);
  if (from == mem_load32(track + SEQTRK_REPORTED)) return 0;
  const u32 key = from != 0 ? from : mem_load32(track + SEQTRK_REPORTED);
  u32 q[4] = {0, 0, 0, 0};
  for (u32 k = 0; k < lanes; ++k) q[k] = mem_load32(key + SEQKEY_VALUE + 4 * k);
  mem_store128(dst, q);
  mem_store32(track + SEQTRK_REPORTED, from);
  return 1;
}

}  // namespace

void seq_track_play_scalar(GuestContext& c, u32 track, f32 dt) {
  f32 t;
  if (!segment_step(c, track, dt, SCALAR_KEYS, t)) return;
  const u32 from = mem_load32(track + SEQTRK_FROM), next = mem_load32(track + SEQTRK_NEXT);
  const f32 a = mem_loadf(from + SEQKEY_VALUE), b = mem_loadf(next + SEQKEY_VALUE);
  mem_storef(track + SEQTRK_OUT, fpu_add(fpu_mul(fpu_sub(b, a), t), a));
}
GUEST_FUNCTION(seq_track_play_scalar, 0x1e26c0)

void seq_track_play_vec(GuestContext& c, u32 track, f32 dt) {
  const s16 kind = s16(mem_load16(track + SEQTRK_KIND));
  if (kind == SEQ_INTERP_SPLINE) {
    seq_track_play_spline(c, track, dt);
    return;
  }
  f32 t;
  if (!segment_step(c, track, dt, VEC_KEYS, t)) return;
  if (kind == SEQ_INTERP_LINEAR || kind == SEQ_INTERP_BLEND) {
    const u32 from = mem_load32(track + SEQTRK_FROM), next = mem_load32(track + SEQTRK_NEXT);
    const f32 s = fpu_sub(1.0f, t);
    for (u32 k = 0; k < 3; ++k) {
      const f32 towards = fpu_mul(t, mem_loadf(next + SEQKEY_VALUE + 4 * k));
      mem_storef(track + SEQTRK_OUT + 4 * k,
                 fpu_add(fpu_mul(s, mem_loadf(from + SEQKEY_VALUE + 4 * k)), towards));
    }
  } else if (kind == SEQ_INTERP_HERMITE) {
    hermite(c, track, VEC_KEYS, t);
  }
}
GUEST_FUNCTION(seq_track_play_vec, 0x1e2800)

void seq_track_play_rot(GuestContext& c, u32 track, f32 dt) {
  f32 t;
  if (!segment_step(c, track, dt, ROT_KEYS, t)) return;
  const s16 kind = s16(mem_load16(track + SEQTRK_KIND));
  const u32 from = mem_load32(track + SEQTRK_FROM) + SEQKEY_VALUE;
  const u32 next = mem_load32(track + SEQTRK_NEXT) + SEQKEY_VALUE;
  if (kind == SEQ_INTERP_HERMITE || kind == SEQ_INTERP_SPLINE) {
    hermite(c, track, ROT_KEYS, t);
  } else if (kind == SEQ_INTERP_LINEAR || kind == SEQ_INTERP_BLEND) {
    // The blends read and write whole quadwords: the keys are copied to aligned scratch first.
    GuestFrame frame(c, 48);
    for (u32 k = 0; k < 4; ++k) {
      mem_store32(frame.at(4 * k), mem_load32(from + 4 * k));
      mem_store32(frame.at(16 + 4 * k), mem_load32(next + 4 * k));
    }
    if (kind == SEQ_INTERP_LINEAR)
      quat_interp_vu0_be8(c, frame.at(0), frame.at(16), frame.at(32), t);
    else
      quat_interp_vu0_d18(c, frame.at(0), frame.at(16), frame.at(32), t);
    for (u32 k = 0; k < 4; ++k)
      mem_store32(track + SEQTRK_OUT + 4 * k, mem_load32(frame.at(32 + 4 * k)));
  }
}
GUEST_FUNCTION(seq_track_play_rot, 0x1e2ca0)

void seq_ease_apply(GuestContext& c, u32, u32 mode, u32 t_address) {
  const f32 t = mem_loadf(t_address);
  if (mode == SEQ_EASE_IN)
    mem_storef(t_address, math_ease_in_cubic(c, t));
  else if (mode == SEQ_EASE_OUT)
    mem_storef(t_address, math_ease_out_cubic(c, t));
  else if (mode == SEQ_EASE_SMOOTH)
    mem_storef(t_address, math_smoothstep(c, t));
}
GUEST_FUNCTION(seq_ease_apply, 0x1e3130)

u32 seq_track_poll_vec(GuestContext&, u32 track, u32 dst) { return poll(track, dst, 3); }
GUEST_FUNCTION(seq_track_poll_vec, 0x1e25b0)

u32 seq_track_poll_rot(GuestContext&, u32 track, u32 dst) { return poll(track, dst, 4); }
GUEST_FUNCTION(seq_track_poll_rot, 0x1e2630)

}  // namespace guest
