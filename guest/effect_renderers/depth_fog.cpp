// The depth fog: its parameter block and setters, the timed transition between two parameter
// sets, the per-frame step and pass, the palette indices that follow the camera, and the
// 256-entry palette that the render lists' full-screen pass looks each pixel's depth up in.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/math/math_approx.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/render_lists/render_lists.h"
#include "guest/system/system.h"

namespace guest {
namespace depth_fog_detail {

const f32 FOG_INV_65535 = f32_from_bits(0x37800080);  // 1.525902e-05, a hair above 2^-16
// e^-x as 1 / P(x)^4, P of degree 6.
constexpr u32 FOG_EXP_COEFFS[6] = {0x3e7fffa8, 0x3d0007f4, 0x3b29d3ff,
                                   0x3933e553, 0x36b63510, 0x353961ac};
// The factor of a first entry in a mode without a curve: the guest reads a register it never set.
constexpr f32 FOG_UNSET_FACTOR = 0.0f;

// The loop sums the terms x to x^6 onto 1, and the two squarings raise the sum to the fourth
// power. At x = 0 the result is exactly 1; at x = 1 it is about 0.368.
f32 fog_exp(f32 x) {
  f32 p = 1.0f, power = 1.0f;
  for (u32 k : FOG_EXP_COEFFS) {
    power = fpu_mul(power, x);
    p = fpu_add(p, fpu_mul(f32_from_bits(k), power));
  }
  p = fpu_mul(p, p);
  p = fpu_mul(p, p);
  return fpu_div(1.0f, p);
}

f32 blend(f32 origin, f32 target, f32 f) { return fpu_add(origin, fpu_mul(fpu_sub(target, origin), f)); }

// The difference is taken in signed integers, so a falling channel works too: 200 to 100 at f =
// 0.25 gives 175.
s32 blend_channel(s32 origin, s32 target, f32 f) {
  return fpu_cvt_w(fpu_add(fpu_cvt_s(origin), fpu_mul(fpu_cvt_s(target - origin), f)));
}

void copy_rgb(u32 dst, u32 src) {
  for (u32 i = 0; i < 12; i += 4) mem_store32(dst + i, mem_load32(src + i));
}

// The palette index of a view depth: the upper byte of its depth-buffer value.
u32 depth_index(GuestContext& c, u32 camera, f32 depth) {
  // A depth value of 0x8040 gives index 0x80, so each palette entry covers 256 neighbouring depth
  // values.
  return u32(camera_depth_to_z(c, camera, depth)) >> 8 & 0xff;
}

}  // namespace depth_fog_detail

void fxr_fog_reset(GuestContext&) {
  for (u32 b : {FOG_START_INDEX, FOG_CAMERA_START, FOG_ENABLE, FOG_RAMP_INDEX, FOG_ACTIVE,
                FOG_STRIPES})
    mem_store8(b, 0);
  // These two loops clear by address range and so depend on the layout of the constants: the first
  // covers the mode, start colours and range, the second runs from density through the
  // transition's data to the ramp distance. The word between range and density is left as it is.
  for (u32 a = FOG_MODE; a <= FOG_RANGE; a += 4) mem_store32(a, 0);
  for (u32 a = FOG_DENSITY; a <= FOG_RAMP_DISTANCE; a += 4) mem_store32(a, 0);
  mem_store32(FOG_CAMERA, 0);
}
GUEST_FUNCTION(fxr_fog_reset, 0x272450)

void fxr_fog_step(GuestContext& c, u32 enable, f32 dt) {
  using namespace depth_fog_detail;
  // A transition advances only while the fog is enabled; switching the fog off freezes it where it
  // stands.
  if (enable != 0 && mem_load8(FOG_ACTIVE) != 0) {
    // A negative or NaN time moves no transition.
    const f32 elapsed = fpu_add(mem_loadf(FOG_ELAPSED), sys_time_step(dt));
    mem_storef(FOG_ELAPSED, elapsed);
    const f32 duration = mem_loadf(FOG_DURATION);
    // The strict comparison keeps a zero duration away from the division: such a transition lands
    // on its targets at the first enabled step.
    if (duration > elapsed) {
      const f32 f = fpu_div(elapsed, duration);
      for (u32 i = 0; i < 12; i += 4) {
        // Each step blends from the stored origin, not from the current value, so integer rounding
        // does not build up over the frames.
        mem_store32(FOG_START_RGB + i, u32(blend_channel(s32(mem_load32(FOG_START_ORIGIN + i)),
                                                         s32(mem_load32(FOG_START_TARGET + i)), f)));
        mem_store32(FOG_END_RGB + i, u32(blend_channel(s32(mem_load32(FOG_END_ORIGIN + i)),
                                                       s32(mem_load32(FOG_END_TARGET + i)), f)));
      }
      mem_storef(FOG_RANGE, blend(mem_loadf(FOG_RANGE_ORIGIN), mem_loadf(FOG_RANGE_TARGET), f));
      mem_storef(FOG_DENSITY,
                 blend(mem_loadf(FOG_DENSITY_ORIGIN), mem_loadf(FOG_DENSITY_TARGET), f));
    } else {
      // The end copies the targets themselves, so the final values are exact whatever the last
      // fraction was.
      copy_rgb(FOG_START_RGB, FOG_START_TARGET);
      copy_rgb(FOG_END_RGB, FOG_END_TARGET);
      mem_store32(FOG_RANGE, mem_load32(FOG_RANGE_TARGET));
      mem_store32(FOG_DENSITY, mem_load32(FOG_DENSITY_TARGET));
      mem_store8(FOG_ACTIVE, 0);
    }
  }
  // Runs on every step, also with the fog disabled, and passes the range just updated above.
  rlist_depth_palette_setup(c, mem_load32(FOG_CAMERA), enable, mem_loadf(FOG_RANGE));
}
GUEST_FUNCTION(fxr_fog_step, 0x2724e0)

void fxr_fog_frame(GuestContext& c) {
  // The step comes before the draw, so the pass uses this frame's blended parameters.
  fxr_fog_step(c, mem_load8(FOG_ENABLE), mem_loadf(FOG_FRAME_STEP));
  rlist_depth_palette_draw(c, mem_load8(FOG_ENABLE));
}
GUEST_FUNCTION(fxr_fog_frame, 0x272720)

void fxr_fog_build_clut(GuestContext&, u32 palette, u32 alpha, u32 off_a, u32 off_r, u32 off_g,
                        u32 off_b) {
  using namespace depth_fog_detail;
  // Byte 3 of all 256 entries gets the plain alpha first. The loop below starts at s, so entries
  // under the start index keep this alpha and their old colour bytes.
  for (u32 i = 0; i < 256; ++i) mem_store8(palette + 4 * i + 3, u8(alpha));
  const s32 s = mem_load8(FOG_START_INDEX), b = mem_load8(FOG_RAMP_INDEX);
  const s32 mode = s32(mem_load32(FOG_MODE));
  const f32 d = mem_loadf(FOG_DENSITY), scale = f32(alpha);
  // The start index is a byte, so the divisor is at least 1.
  const f32 inv = fpu_div(1.0f, fpu_cvt_s(256 - s));
  const bool stripes = mem_load8(FOG_STRIPES) != 0;
  f32 f = FOG_UNSET_FACTOR;
  for (s32 i = s; i < 256; ++i) {
    const f32 u = fpu_mul(fpu_cvt_s(i - s), inv);
    // This is the distance from the last depth value of entry i to 65535: 65280 for entry 0, 32512
    // for entry 128 and 0 for entry 255. Scaled, w falls from about 0.996 to 0.
    const f32 rem = fpu_cvt_s(65535 - (256 * i + 255));
    const f32 w = fpu_mul(rem, FOG_INV_65535);
    if (mode == 0) {
      // Equals 1 - d * w: with density 1, entry 128 gets about 0.504 and entry 255 gets 1.
      f = fpu_mul(fpu_sub(65535.0f, fpu_mul(d, rem)), FOG_INV_65535);
    } else if (mode == 1) {
      f = fog_exp(fpu_mul(d, w));
    } else if (mode == 2) {
      const f32 x = fpu_mul(d, w);
      f = fog_exp(fpu_mul(x, x));
    } else if (mode == 3) {
      // The factor stays at 1 - d below the ramp index, then rises linearly to 1 at entry 255.
      // With b = 55 and d = 0.5, entry 155 gets 1 - 0.5 * 0.5 = 0.75.
      f = i < b ? fpu_sub(1.0f, d)
                : fpu_sub(1.0f, fpu_mul(d, fpu_sub(1.0f, fpu_div(fpu_cvt_s(i - b),
                                                                 fpu_cvt_s(255 - b)))));
    }
    // A density above 1 can push the factor below 0: mode 0 with density 2 gives about -0.99 at
    // entry 0, which becomes 0.
    if (mode >= 0 && mode <= 3) f = fpu_min(fpu_max(f, 0.0f), 1.0f);
    const u32 e = palette + 4 * u32(i);
    if (!stripes) {
      // The colour moves from start to end by position in the palette, independently of the
      // factor. With s = 0 the last entry has u = 255 / 256, just short of the end colour.
      const f32 v = fpu_sub(1.0f, u);
      const u32 channels[3][2] = {{off_r, 0}, {off_g, 4}, {off_b, 8}};
      for (const auto& ch : channels) {
        const f32 from = fpu_cvt_s(s32(mem_load32(FOG_START_RGB + ch[1])));
        const f32 to = fpu_cvt_s(s32(mem_load32(FOG_END_RGB + ch[1])));
        mem_store8(e + ch[0], u8(fpu_cvt_w(fpu_add(fpu_mul(v, from), fpu_mul(u, to)))));
      }
      mem_store8(e + off_a, u8(fpu_cvt_w(fpu_mul(scale, f))));
    } else {
      // Stripes show the factor as bands of pure colour chosen by k modulo 3: 0 is red, 1 blue, 2
      // green. A k of 64 gives blue.
      const s32 k = fpu_cvt_w(fpu_mul(scale, f));
      mem_store8(e + off_r, k % 3 == 0 ? 255 : 0);
      mem_store8(e + off_g, (k + 1) % 3 == 0 ? 255 : 0);
      mem_store8(e + off_b, (k + 2) % 3 == 0 ? 255 : 0);
      mem_store8(e + off_a, 0);
    }
  }
}
GUEST_FUNCTION(fxr_fog_build_clut, 0x272750)

void fxr_fog_set_mode(GuestContext&, u32 mode) {
  // The low 16 bits hold the mode and bit 17 the camera-start flag: 0x20001 sets mode 1 with the
  // flag on. Bit 16 is ignored.
  mem_store32(FOG_MODE, mode & 0xffff);
  mem_store8(FOG_CAMERA_START, (mode >> 17 & 1) != 0 ? 1 : 0);
}
GUEST_FUNCTION(fxr_fog_set_mode, 0x272bf0)

void fxr_fog_set_end_color(GuestContext&, u32 red, u32 green, u32 blue) {
  // Writes the current colour, not a target, so a running transition replaces it at its next
  // enabled step.
  mem_store32(FOG_END_RGB, red & 0xff);
  mem_store32(FOG_END_RGB + 4, green & 0xff);
  mem_store32(FOG_END_RGB + 8, blue & 0xff);
}
GUEST_FUNCTION(fxr_fog_set_end_color, 0x272c10)

void fxr_fog_set_depth_range(GuestContext&, f32 range) { mem_storef(FOG_RANGE, range); }
GUEST_FUNCTION(fxr_fog_set_depth_range, 0x272c30)

void fxr_fog_set_ramp_distance(GuestContext&, f32 distance) {
  // The palette sees a new distance only after fxr_fog_update_indices has turned it into a ramp
  // index.
  mem_storef(FOG_RAMP_DISTANCE, distance);
}
GUEST_FUNCTION(fxr_fog_set_ramp_distance, 0x272c40)

void fxr_param_flag_set(GuestContext&, u32 on) { mem_store8(FOG_ENABLE, u8(on)); }
GUEST_FUNCTION(fxr_param_flag_set, 0x272c60)

void fxr_fog_set_density(GuestContext&, f32 density) { mem_storef(FOG_DENSITY, density); }
GUEST_FUNCTION(fxr_fog_set_density, 0x272c70)

void fxr_fog_set_camera(GuestContext&, u32 camera) {
  mem_store32(FOG_CAMERA, camera);
  // A running transition keeps its clock across a change of camera.
  if (mem_load8(FOG_ACTIVE) != 0) return;
  mem_storef(FOG_ELAPSED, 0.0f);
  mem_storef(FOG_DURATION, 0.0f);
}
GUEST_FUNCTION(fxr_fog_set_camera, 0x272c80)

void fxr_fog_start_transition(GuestContext&, u32 end_r, u32 end_g, u32 end_b, u32 start_r,
                              u32 start_g, u32 start_b, f32 range, f32 density, f32 duration) {
  using namespace depth_fog_detail;
  mem_storef(FOG_ELAPSED, 0.0f);
  const u32 ends[3] = {end_r, end_g, end_b}, starts[3] = {start_r, start_g, start_b};
  for (u32 i = 0; i < 3; ++i) {
    mem_store32(FOG_END_TARGET + 4 * i, ends[i] & 0xff);
    mem_store32(FOG_START_TARGET + 4 * i, starts[i] & 0xff);
  }
  mem_storef(FOG_RANGE_TARGET, range);
  mem_storef(FOG_DENSITY_TARGET, density);
  // The origins are the current values, so a transition started during another continues from the
  // colours reached so far, without a jump.
  copy_rgb(FOG_END_ORIGIN, FOG_END_RGB);
  copy_rgb(FOG_START_ORIGIN, FOG_START_RGB);
  mem_store32(FOG_RANGE_ORIGIN, mem_load32(FOG_RANGE));
  mem_store32(FOG_DENSITY_ORIGIN, mem_load32(FOG_DENSITY));
  mem_store8(FOG_ACTIVE, 1);
  mem_storef(FOG_DURATION, duration);
}
GUEST_FUNCTION(fxr_fog_start_transition, 0x272ca0)

void fxr_fog_update_indices(GuestContext& c) {
  using namespace depth_fog_detail;
  const u32 camera = mem_load32(FOG_CAMERA);
  // Without a registered camera there is no depth to follow: both ramps start at index 0.
  if (camera == 0) {
    mem_store8(FOG_START_INDEX, 0);
    mem_store8(FOG_RAMP_INDEX, 0);
    return;
  }
  // With the flag clear the colour ramp spans the whole palette; otherwise it starts at the depth
  // of the camera's own ramp distance.
  mem_store8(FOG_START_INDEX,
             mem_load8(FOG_CAMERA_START) == 0
                 ? 0
                 : u8(depth_index(c, camera, mem_loadf(camera + FOG_CAMERA_RAMP))));
  // The palette build uses this index only in mode 3.
  mem_store8(FOG_RAMP_INDEX, u8(depth_index(c, camera, mem_loadf(FOG_RAMP_DISTANCE))));
}
GUEST_FUNCTION(fxr_fog_update_indices, 0x272d30)

}  // namespace guest
