// Module c, the refraction sphere: a unit sphere of ten latitude bands, prebuilt once as ready
// VIF code streams, drawn through VU1 with the picture behind it as texture. A game object starts
// it with a centre, an axis, a duration and a time scale; five envelopes over the effect's time
// give the shift, size, wobble speed, wobble amplitude and overlay scale, and 32 wobble vectors
// turn every frame.
#include "guest/draw_methods/draw_items.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/math/vu0_ops.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"

namespace guest {
namespace refraction_sphere_detail {

// The UNPACK carries 81 qwords (0x51) to the current double-buffer base: one GIF tag plus 20
// segments of 4 qwords. The tag's low word holds NLOOP 40 with EOP, two vertices for each segment,
// and its registers are ST, RGBAQ and XYZF2. A change of C_SEGMENTS must change both counts.
constexpr u32 C_BAND_UNPACK = 0x6c51c000, C_GIF_TAG_LOW = 0x00008028, C_GIF_TAG_HIGH = 0x30000000,
              C_GIF_REGS = 0x412;
constexpr u32 C_START_ANGLE_BITS = 0xbfc90fdb;  // -pi/2
constexpr u32 C_BAND_STEP_BITS = 0x3ea0d97c;    // pi/10
// Twenty columns need only 19 steps for a full turn, so the last column lands on the first and
// closes the band.
constexpr u32 C_SEGMENT_STEP_BITS = 0x3ea950b8; // 2 pi/19
constexpr u32 C_ST_SCALE_BITS = 0x3dcccccd;     // 0.1
// The closing qword follows the UNPACK qword, the GIF tag and the segments: 32 + 20 x 64 = 1312.
constexpr u32 C_SEGMENTS = 20, C_SEGMENT_BYTES = 64, C_BAND_CLOSE = 1312;
constexpr f32 C_OVERLAY_START = 30.0f, C_OVERLAY_PEAK = 1.0f;
constexpr u32 C_ITEM_KIND = 9, C_DRAW_TYPE = 0x8050;
constexpr u32 C_ITEM_BEGIN = 0x255450, C_ITEM_END = 0x255680;

// The vertex seed: the position's weighted sum as an integer, through one step of the math
// library's random generator.
u32 c_seed(f32 x, f32 y, f32 z) {
  // On a unit sphere the sum stays near one million at most, well within a signed word. Equal
  // positions give equal seeds, so the edge shared by two bands gets the same seeds in both.
  const f32 sum = fpu_add(fpu_add(fpu_mul(10000.0f, x), fpu_mul(1000000.0f, z)), fpu_mul(100.0f, y));
  // The product is meant to wrap modulo 2^32.
  return u32(fpu_cvt_w(sum)) * 0x19fb4787u + 0x37ed14ffu;
}

// (0, 0, 1, 0) through the matrix at `m` (its third row, by the VU0 multiply-adds).
void c_pole(GuestContext& c, u32 m, u32 out) {
  // Overwrites vf1 to vf6, so a caller can't keep values there across the call. `out` first holds
  // the input vector and then the result.
  for (u32 i = 0; i < 4; ++i) vu0::lqc2(c, 1 + i, m + 16 * i);
  geo_qword(out, 0, 0, f32_bits(1.0f), 0);
  vu0::lqc2(c, 5, out);
  vu0::mat_row(c, 6, 1, 2, 3, 4, 5);
  vu0::sqc2(c, 6, out);
}

// A vertex: its ST (polar coordinates on the disc, ring n) and its position with the seed.
void c_vertex(GuestContext& c, u32 st, u32 pos, u32 m, u32 mc, u32 n, u32 work) {
  c_pole(c, m, pos);
  // The seed takes the w lane, so it has to be stored after c_pole, which writes all four lanes of
  // `pos`.
  mem_store32(pos + 12, c_seed(mem_loadf(pos), mem_loadf(pos + 4), mem_loadf(pos + 8)));
  c_pole(c, mc, work);
  const f32 ring = fpu_cvt_s(s32(n)), scale = f32_from_bits(C_ST_SCALE_BITS);
  // `mc` turns about y only, so `work` is the column's direction on the equator, and its x and z
  // scaled by n / 10 place the vertex on a flat disc. Ring 0 is the centre, ring 5 has radius 0.5
  // and ring 10 radius 1.0.
  mem_storef(st, fpu_neg(fpu_mul(scale, fpu_mul(ring, mem_loadf(work)))));
  mem_storef(st + 4, fpu_neg(fpu_mul(scale, fpu_mul(ring, mem_loadf(work + 8)))));
  mem_storef(st + 8, 1.0f);
  mem_storef(st + 12, 0.0f);
}

// The first four arguments are addresses and the last four their values, in the same order: end
// value, plateau value, end of the rise, start of the fall.
void c_set_envelope(u32 s, u32 p, u32 tr, u32 tf, f32 vs, f32 vp, f32 vtr, f32 vtf) {
  mem_storef(s, vs);
  mem_storef(p, vp);
  mem_storef(tr, vtr);
  mem_storef(tf, vtf);
}

f32 c_evaluate(GuestContext& c, u32 s, u32 p, u32 tr, u32 tf, f32 t) {
  return vu1draw_c_envelope(c, mem_loadf(s), mem_loadf(p), mem_loadf(tr), mem_loadf(tf), t);
}

}  // namespace refraction_sphere_detail

void vu1draw_c_init_random(GuestContext& c) {
  geo_random_floats(c, C_PHASE_OFFSETS, C_WOBBLE_COUNT);
}
GUEST_FUNCTION(vu1draw_c_init_random, 0x254200)

void vu1draw_c_init(GuestContext& c) {
  using namespace refraction_sphere_detail;
  vu1draw_c_init_random(c);
  mem_store8(C_ACTIVE, 0);
  GuestFrame f(c, 208);
  const u32 ma = f.at(0), mb = f.at(64), mc = f.at(128), work = f.at(192);
  const f32 band_step = f32_from_bits(C_BAND_STEP_BITS), segment_step = f32_from_bits(C_SEGMENT_STEP_BITS);
  f32 q = f32_from_bits(C_START_ANGLE_BITS);
  for (u32 k = 0; k < C_BAND_COUNT; ++k, guest_back_edge(c, 0x254510)) {
    const u32 band = C_BANDS + C_BAND_BYTES * k;
    // The VIF code sits in the last word of its qword, so the data it unpacks starts on the next
    // qword boundary. The MSCNT at the end resumes the VU1 program once for each band, after the
    // draw packet's MSCAL has started it.
    geo_qword(band, 0, 0, 0, C_BAND_UNPACK);
    geo_qword(band + 16, C_GIF_TAG_LOW, C_GIF_TAG_HIGH, C_GIF_REGS, 0);
    geo_qword(band + C_BAND_CLOSE, 0, 0, 0, VIFCODE_MSCNT);
    mat4_identity(c, ma);
    // The tilt about x sets the latitude and the later turns about y the longitude. `ma` is the
    // band's first edge, `mb` its second, and `mc` stays untilted for the ST.
    mat4_rotate_x(c, ma, q);
    mat4_identity(c, mb);
    mat4_rotate_x(c, mb, fpu_add(q, band_step));
    mat4_identity(c, mc);
    for (u32 j = 0; j < C_SEGMENTS; ++j, guest_back_edge(c, 0x254510)) {
      const u32 g = band + 32 + C_SEGMENT_BYTES * j;
      // The two edges alternate, which is the order a triangle strip needs.
      c_vertex(c, g, g + 16, ma, mc, k, work);
      c_vertex(c, g + 32, g + 48, mb, mc, k + 1, work);
      // All three matrices turn together, otherwise the ST direction would drift from the vertex's
      // longitude.
      mat4_rotate_y(c, ma, segment_step);
      mat4_rotate_y(c, mb, segment_step);
      mat4_rotate_y(c, mc, segment_step);
    }
    // The same addition that tilted `mb`, so the next band's first edge repeats this band's second
    // edge exactly and no gap opens.
    q = fpu_add(q, band_step);
  }
  // The draw record: one item of draw type 0x8050 whose per-draw routine is the sphere's draw.
  geo_one_batch_element(C_RECORD, C_RECORD_ITEM, C_ITEM_KIND, C_DRAW_TYPE, C_ITEM_BEGIN, C_DRAW,
                        C_ITEM_END);
  mem_store32(C_RECORD_ITEM + 40, 0);  // the two words after the item
  mem_store32(C_RECORD_ITEM + 44, 0);
  dtype_bind_records(c, C_RECORD, 0);
  mem_store32(C_OVERLAY, 0);
  mem_store8(C_ACTIVE, 0);
}
GUEST_FUNCTION(vu1draw_c_init, 0x254510)

f32 vu1draw_c_envelope(GuestContext&, f32 s, f32 p, f32 rise_end, f32 fall_start, f32 t) {
  // Runs from s to p, holds p, then returns to s at t = 1. With s 30, p 1, rise_end 0.25 and
  // fall_start 0.75, t = 0.125 gives 30 - 29 x 0.5 = 15.5, and t = 0.875 gives 15.5 again. A
  // rise_end of 0 skips the first leg for t >= 0, so its division is not reached.
  if (t < rise_end) return fpu_add(s, fpu_div(fpu_mul(fpu_sub(p, s), t), rise_end));
  if (t < fall_start) return p;
  return fpu_add(p, fpu_div(fpu_mul(fpu_sub(s, p), fpu_sub(t, fall_start)), fpu_sub(1.0f, fall_start)));
}
GUEST_FUNCTION(vu1draw_c_envelope, 0x254c50)

void vu1draw_c_update_wobble(GuestContext& c, f32 dt) {
  // The phase accumulates speed x dt, so a change of speed bends the motion without making it
  // jump.
  const f32 phase = fpu_add(mem_loadf(C_PHASE), fpu_mul(dt, mem_loadf(C_SPEED)));
  mem_storef(C_PHASE, phase);
  const f32 a = mem_loadf(C_AMPLITUDE);
  for (u32 i = 0; i < C_WOBBLE_COUNT; ++i, guest_back_edge(c, 0x254250)) {
    const f32 t = geo_wave_angle(fpu_add(phase, mem_loadf(C_PHASE_OFFSETS + 4 * i)));
    const f32 sin = math_sin_approx(t), cos = math_cos_approx(t);
    const u32 v = C_WOBBLES + 16 * i;
    // At angle 0 the vector is (a, 0, 0), at a quarter turn (0, -a, a); its length therefore
    // varies between a and about 1.41 a.
    mem_storef(v, fpu_mul(a, cos));
    mem_storef(v + 4, fpu_neg(fpu_mul(a, sin)));
    mem_storef(v + 8, fpu_mul(a, sin));
    mem_storef(v + 12, 0.0f);
  }
}
GUEST_FUNCTION(vu1draw_c_update_wobble, 0x254250)

void vu1draw_c_frame(GuestContext& c, f32 dt) {
  using namespace refraction_sphere_detail;
  // Runs even while no effect is active, and uses the speed and amplitude stored by an earlier
  // active frame.
  vu1draw_c_update_wobble(c, dt);
  if (mem_load8(C_ACTIVE) == 0) return;
  const f32 elapsed = fpu_add(mem_loadf(C_ELAPSED), dt);
  mem_storef(C_ELAPSED, elapsed);
  // A frame that lands exactly on the duration is still drawn; the one that passes it returns
  // before anything is queued.
  if (elapsed > mem_loadf(C_DURATION)) {
    mem_store8(C_ACTIVE, 0);
    return;
  }
  const u32 overlay = mem_load32(C_OVERLAY);
  if (overlay != 0) anim_frame_step(c, mem_load32(overlay + C_OVERLAY_SURFACE), dt);
  // The time scale maps elapsed time to envelope time, while the duration alone decides when the
  // effect ends.
  const f32 t = fpu_div(elapsed, mem_loadf(C_TIME_SCALE));
  mem_storef(C_SHIFT, c_evaluate(c, C_ENV_SHIFT_S, C_ENV_SHIFT_P, C_ENV_SHIFT_TR, C_ENV_SHIFT_TF, t));
  mem_storef(C_SIZE, c_evaluate(c, C_ENV_SIZE_S, C_ENV_SIZE_P, C_ENV_SIZE_TR, C_ENV_SIZE_TF, t));
  mem_storef(C_SPEED, c_evaluate(c, C_ENV_SPEED_S, C_ENV_SPEED_P, C_ENV_SPEED_TR, C_ENV_SPEED_TF, t));
  mem_storef(C_AMPLITUDE, c_evaluate(c, C_ENV_AMP_S, C_ENV_AMP_P, C_ENV_AMP_TR, C_ENV_AMP_TF, t));
  mem_storef(C_OVERLAY_SCALE, c_evaluate(c, C_ENV_OVL_S, C_ENV_OVL_P, C_ENV_OVL_TR, C_ENV_OVL_TF, t));
  // Queued after the envelopes are stored, because the draw routine reads shift, size and overlay
  // scale from those globals.
  dtype_process_item(c, C_RECORD, 0, 0, 0);
}
GUEST_FUNCTION(vu1draw_c_frame, 0x255330)

void vu1draw_c_start(GuestContext&, u32 centre, u32 axis, f32 duration, f32 time_scale) {
  // A start during a running effect is ignored; the flag must first be cleared or the duration run
  // out.
  if (mem_load8(C_ACTIVE) != 0) return;
  mem_storef(C_DURATION, duration);
  mem_storef(C_TIME_SCALE, time_scale);
  mem_storef(C_ELAPSED, 0.0f);
  geo_copy_qword(C_CENTRE, centre);
  // The axis may have any length except zero, since the draw divides by its length.
  geo_copy_qword(C_AXIS, axis);
  mem_store8(C_ACTIVE, 1);
}
GUEST_FUNCTION(vu1draw_c_start, 0x254d70)

void vu1draw_c_set_points(GuestContext&, u32 centre, u32 axis) {
  // Moves a running effect only; points given while it is idle are dropped, as a start brings its
  // own.
  if (mem_load8(C_ACTIVE) == 0) return;
  geo_copy_qword(C_CENTRE, centre);
  geo_copy_qword(C_AXIS, axis);
}
GUEST_FUNCTION(vu1draw_c_set_points, 0x254dc0)

void vu1draw_c_clear_flag(GuestContext&) { mem_store8(C_ACTIVE, 0); }
GUEST_FUNCTION(vu1draw_c_clear_flag, 0x254db0)

void vu1draw_c_set_overlay(GuestContext&, u32 record) { mem_store32(C_OVERLAY, record); }
GUEST_FUNCTION(vu1draw_c_set_overlay, 0x254cc0)

void vu1draw_c_set_shift_env(GuestContext&, f32 s, f32 p, f32 tr, f32 tf) {
  // Only stores the parameters: the next active frame evaluates them, and they stay in force for
  // later starts.
  refraction_sphere_detail::c_set_envelope(C_ENV_SHIFT_S, C_ENV_SHIFT_P, C_ENV_SHIFT_TR, C_ENV_SHIFT_TF, s, p, tr, tf);
}
GUEST_FUNCTION(vu1draw_c_set_shift_env, 0x254d50)

void vu1draw_c_set_size_env(GuestContext&, f32 s, f32 p, f32 tr, f32 tf) {
  refraction_sphere_detail::c_set_envelope(C_ENV_SIZE_S, C_ENV_SIZE_P, C_ENV_SIZE_TR, C_ENV_SIZE_TF, s, p, tr, tf);
}
GUEST_FUNCTION(vu1draw_c_set_size_env, 0x254d30)

void vu1draw_c_set_speed_env(GuestContext&, f32 s, f32 p, f32 tr, f32 tf) {
  refraction_sphere_detail::c_set_envelope(C_ENV_SPEED_S, C_ENV_SPEED_P, C_ENV_SPEED_TR, C_ENV_SPEED_TF, s, p, tr, tf);
}
GUEST_FUNCTION(vu1draw_c_set_speed_env, 0x254cf0)

void vu1draw_c_set_amplitude_env(GuestContext&, f32 s, f32 p, f32 tr, f32 tf) {
  refraction_sphere_detail::c_set_envelope(C_ENV_AMP_S, C_ENV_AMP_P, C_ENV_AMP_TR, C_ENV_AMP_TF, s, p, tr, tf);
}
GUEST_FUNCTION(vu1draw_c_set_amplitude_env, 0x254d10)

void vu1draw_c_set_overlay_times(GuestContext&, f32 tr, f32 tf) {
  using namespace refraction_sphere_detail;
  // The caller chooses the times only. The scale goes from 30 to 1 and back, which the overlay
  // pass halves to 15 and 0.5 for its texture matrix.
  c_set_envelope(C_ENV_OVL_S, C_ENV_OVL_P, C_ENV_OVL_TR, C_ENV_OVL_TF, C_OVERLAY_START, C_OVERLAY_PEAK, tr, tf);
}
GUEST_FUNCTION(vu1draw_c_set_overlay_times, 0x254cd0)

}  // namespace guest
