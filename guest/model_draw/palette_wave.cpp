// The draw callback of models whose 256-colour palette shimmers: a travelling sine wave rewrites
// the palette each call, two more waves pulse the alpha-test reference and the ambient light,
// and a preset picks the texture function, wave kind and blend mode.
#include <cmath>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace palette_wave_detail {

// Draws a model after shifting its texture's 256 palette entries along a sine wave.
// mdraw_draw_palette_wave runs the chain: it applies a newly requested preset, rewrites the
// palette, pulses the alpha reference and ambient, then sets texture and render state, sends
// matrices and parameters and kicks the mesh. The steps share the PW_ words in guest memory, so
// the preset must come before the palette step that reads its amplitude and kind, and before the
// pulse that overrides its reference and ambient. The palette step starts from a float snapshot,
// not from the palette it wrote last time.
constexpr f32 PW_PI = 3.1415927f, PW_HALF_PI = 1.5707964f, PW_TWO_PI = 6.2831855f;

f32 pw_clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One preset row; negative fields are left unchanged.
struct PwPreset {
  s32 pulse, aref;
  f32 amplitude, alpha_base, alpha_swing, ambient;
  bool set_pulse_values, set_ambient;
  s32 tfx, kind, blend;
};
// Rows with the pulse switch off fix the ambient instead; the others supply the wave height and
// the alpha range. In row 3 the alpha runs from 0.9 down to 0.55, a reference between about 229
// and 140.
constexpr PwPreset PW_PRESETS[5] = {
    {0, 1, 0, 0, 0, 1.0f, false, true, 3, 0, 0},
    {1, 1, 48.0f, 0.9f, -0.35f, 0, true, false, 3, 1, 1},
    {1, 1, 64.0f, 0.5f, 0.5f, 0, true, false, 3, 1, 0},
    {1, 16, 48.0f, 0.9f, -0.35f, 0, true, false, 0, 3, 0},
    {0, 1, 0, 0, 0, 1.0f, false, true, 0, 0, 0},
};

void pw_apply_preset(s32 preset) {
  // An unknown preset changes nothing, so the values of the last valid one stay in use.
  if (preset < 0 || preset >= 5) return;
  const PwPreset& p = PW_PRESETS[preset];
  mem_store32(PW_PULSE_SWITCH, u32(p.pulse));
  mem_store32(PW_AREF, u32(p.aref));
  if (p.set_pulse_values) {
    mem_storef(PW_AMPLITUDE, p.amplitude);
    mem_storef(PW_ALPHA_BASE, p.alpha_base);
    mem_storef(PW_ALPHA_SWING, p.alpha_swing);
  }
  if (p.set_ambient) mem_storef(PW_AMBIENT, p.ambient);
  mem_store32(PW_TFX, u32(p.tfx));
  mem_store32(PW_KIND, u32(p.kind));
  mem_store32(PW_BLEND, u32(p.blend));
}

// Counts the stored entries at or above the threshold; the ramp step is one over that count.
void pw_count(f32 threshold) {
  s32 count = 0;
  for (u32 i = 0; i < 256; ++i) {
    if (mem_loadf(PW_BASE_PALETTE + 16 * i + 12) >= threshold) ++count;
  }
  // With 200 entries counted the step is 0.005, so one full sine period spans just the entries
  // that take part.
  mem_storef(PW_RAMP_STEP, fpu_div(1.0f, fpu_cvt_s(count)));
}

}  // namespace palette_wave_detail

f32 mdraw_wave_sin(f32 x) {
  using namespace palette_wave_detail;
  // sin(x) equals sin(pi - x), which turns a negative angle into a positive one before whole turns
  // are removed.
  if (x < 0.0f) x = fpu_sub(PW_PI, x);
  const f32 a = std::fabs(x);
  const s32 k = fpu_cvt_w(fpu_mul(a, 0.15915494f));
  f32 r = fpu_sub(a, fpu_mul(PW_TWO_PI, fpu_cvt_s(k)));
  if (r <= PW_PI) {
    if (r > PW_HALF_PI) r = fpu_sub(PW_PI, r);
  } else {
    // Folds the upper half turn into -pi/2..pi/2, where the polynomial holds: 4.0 becomes -2.283,
    // then -0.858, whose sine is also -0.757.
    r = fpu_sub(r, PW_TWO_PI);
    if (r < -PW_HALF_PI) r = fpu_sub(-PW_PI, r);
  }
  const f32 r2 = fpu_mul(r, r);
  const f32 inner = fpu_sub(fpu_mul(0.00761f, r2), 0.16605f);
  return fpu_mul(r, fpu_add(1.0f, fpu_mul(r2, inner)));
}

// A material without a Surface, or with one that holds no palette (a mesh's data may give any
// model this draw), has no colours to move: the step is left out with one line.
void mdraw_palette_wave_step(GuestContext& c, u32 tex) {
  using namespace palette_wave_detail;
  if (tex == 0 || mem_load32(tex + SURFACE_PALETTE_DATA) == 0) {
    static host::DiagOnce once(16);  // one line for each Surface, as every frame draws it
    if (once.take(tex))
      host::diag("[model] palette wave of Surface %08x: no palette: the wave is left out\n", tex);
    return;
  }
  const f32 threshold = mem_loadf(PW_THRESHOLD);
  // The untouched colours are saved once, before the loop below first overwrites them; offsets
  // added to already shifted colours would pile up from call to call. The byte guards one shared
  // snapshot, not one for each texture.
  if (mem_load8(MDRAW_CLOCK_BYTE) == 0) {
    mem_store8(MDRAW_CLOCK_BYTE, 1);
    const u32 data = surface_data_ptr(c, tex, 0);
    for (u32 i = 0; i < 256; ++i) {
      for (u32 j = 0; j < 4; ++j) {
        mem_storef(PW_BASE_PALETTE + 16 * i + 4 * j, fpu_cvt_s(s32(mem_load8(data + 4 * i + j))));
      }
    }
    pw_count(threshold);
  } else if (threshold != mem_loadf(PW_COUNTED_THRESHOLD)) {
    mem_storef(PW_COUNTED_THRESHOLD, threshold);
    pw_count(threshold);
  }
  if (mem_load8(PW_GUARD_MAX) == 0) {
    mem_store8(PW_GUARD_MAX, 1);
    for (u32 j = 0; j < 4; ++j) mem_storef(PW_MAX_VECTOR + 4 * j, 255.0f);
  }
  if (mem_load8(PW_GUARD_MIN) == 0) {
    mem_store8(PW_GUARD_MIN, 1);
    for (u32 j = 0; j < 4; ++j) mem_storef(PW_MIN_VECTOR + 4 * j, 0.0f);
  }
  const u32 data = surface_data_ptr(c, tex, 0);
  const f32 amp = mem_loadf(PW_AMPLITUDE), step = mem_loadf(PW_RAMP_STEP);
  const f32 phase = fpu_mul(mem_loadf(PW_SPEED), mem_loadf(MDRAW_CLOCK));
  const s32 kind = s32(mem_load32(PW_KIND));
  f32 pos = 0.0f;
  for (u32 i = 0; i < 256; ++i, guest_back_edge(c, 0x20ab40)) {
    f32 e[4], d[4] = {0, 0, 0, 0};
    for (u32 j = 0; j < 4; ++j) e[j] = mem_loadf(PW_BASE_PALETTE + 16 * i + 4 * j);
    const f32 s = mdraw_wave_sin(fpu_add(fpu_mul(pos, PW_TWO_PI), phase));
    // An entry below the alpha threshold keeps its bytes and does not advance pos, so the wave has
    // no gap where entries are skipped.
    if (e[3] < threshold) continue;
    if (kind == 0) {
      // Each channel moves by the square of its own brightness: 64 with amplitude 48 and s 0.5
      // moves by 0.25 * 24 = 6.
      const f32 sa = fpu_mul(s, amp);
      for (u32 j = 0; j < 4; ++j) {
        const f32 q = fpu_div(e[j], 128.0f);
        d[j] = fpu_mul(fpu_mul(q, q), sa);
      }
      if (s >= 0.0f) {
        d[0] = fpu_mul(d[0], 1.5f);
      } else {
        d[0] = -d[0];
        d[3] = fpu_mul(d[3], 1.5f);
      }
    } else if (kind == 1 || kind == 2) {
      // These kinds weight all four channels by alpha alone, squared, or cubed below 64: an alpha
      // of 32 gives 0.0156 instead of 0.0625.
      const f32 k = fpu_div(e[3], 128.0f);
      f32 w = fpu_mul(k, k);
      if (e[3] < 64.0f) w = fpu_mul(w, k);
      f32 o;
      if (kind == 1) {
        o = fpu_mul(fpu_mul(w, s), amp);
      } else {
        // Kind 2 maps the sine to 0..1, so the offset keeps the sign of the amplitude instead of
        // swinging both ways.
        o = fpu_mul(fpu_mul(w, fpu_div(fpu_add(s, 1.0f), 2.0f)), amp);
      }
      if (o >= 0.0f) {
        d[0] = fpu_mul(1.5f, o), d[1] = o, d[2] = fpu_mul(0.75f, o), d[3] = o;
      } else {
        // An offset of -8 gives +6, -12, -18 and -8: the first channel rises against the rest. A
        // kind other than 0, 1 and 2 leaves d at zero, and the saved colours are written back.
        d[0] = fpu_mul(-0.75f, o), d[1] = fpu_mul(1.5f, o), d[2] = fpu_mul(2.25f, o), d[3] = o;
      }
    }
    for (u32 j = 0; j < 4; ++j) {
      // Clamping comes before the cast to a byte, which would otherwise wrap: 250 + 12 must end as
      // 255, not 6.
      const f32 n = pw_clamp(fpu_add(e[j], d[j]), mem_loadf(PW_MIN_VECTOR + 4 * j),
                             mem_loadf(PW_MAX_VECTOR + 4 * j));
      mem_store8(data + 4 * i + j, u8(mdraw_f2u(n)));
    }
    pos = fpu_add(pos, step);
  }
}

s32 mdraw_palette_preset(GuestContext&) {
  const s32 requested = s32(mem_load32(PW_REQUESTED));
  if (requested != s32(mem_load32(PW_IN_FORCE))) {
    mem_store32(PW_IN_FORCE, u32(requested));
    palette_wave_detail::pw_apply_preset(requested);
  }
  return requested;
}

void mdraw_palette_pulse(GuestContext&, s32 requested) {
  using namespace palette_wave_detail;
  if (mem_load32(PW_PULSE_SWITCH) == 1) {
    const f32 t = mem_loadf(MDRAW_CLOCK);
    const f32 s1 = mdraw_wave_sin(fpu_add(fpu_mul(PW_TWO_PI, mem_loadf(PW_PHASE1)),
                                          fpu_mul(t, mem_loadf(PW_SPEED1))));
    const f32 s2 = mdraw_wave_sin(fpu_add(fpu_mul(PW_TWO_PI, mem_loadf(PW_PHASE2)),
                                          fpu_mul(t, mem_loadf(PW_SPEED2))));
    // The sine's -1..1 becomes 0..1, so alpha travels between the base and the base plus the
    // swing.
    const f32 a = fpu_add(mem_loadf(PW_ALPHA_BASE),
                          fpu_div(fpu_mul(mem_loadf(PW_ALPHA_SWING), fpu_add(s1, 1.0f)), 2.0f));
    mem_store32(PW_AREF, u32(fpu_cvt_w(fpu_mul(255.0f, pw_clamp(a, 0.0f, 1.0f)))));
    mem_storef(PW_AMBIENT,
               fpu_add(mem_loadf(PW_AMBIENT_BASE),
                       fpu_div(fpu_mul(mem_loadf(PW_AMBIENT_SWING), fpu_add(s2, 1.0f)), 2.0f)));
  }
  if (requested == 0) {
    mem_store32(PW_AREF, 1);
    mem_storef(PW_AMBIENT, 0.25f);
  } else if (requested == 1 || requested == 2) {
    mem_store32(PW_AREF, 1);
    // The factor works on a value the pulse has just rewritten, since presets 1 and 2 turn the
    // switch on; scaling a value kept from the last call would fade the ambient toward zero.
    mem_storef(PW_AMBIENT, fpu_mul(mem_loadf(PW_AMBIENT), 0.32499999f));
  }
}

u32 mdraw_draw_palette_wave(GuestContext& c, u32 call) {
  using namespace palette_wave_detail;
  const u32 item = mem_load32(call + MDCALL_ITEM), camera = mem_load32(call + MDCALL_CAMERA);
  const u32 object = mem_load32(call + MDCALL_OBJECT), mesh = mem_load32(object + MDRAW_MESH);
  const u32 tex_a = mat_surface_word(mem_load32(item + MDITEM_MATERIAL), MAT_SURFACE);
  const u32 selector = mem_load32(mem_load32(item + 0) + 4) != 0 ? 1 : 0;
  GuestFrame f(c, 80);
  const u32 m = f.at(0), clip = f.at(64);
  if (!mdraw_callback_begin(c, call, m, clip, false)) return 1;
  mdraw_lod_setup(c, object, mem_load32(clip), camera, m);
  const s32 requested = mdraw_palette_preset(c);
  mdraw_palette_wave_step(c, tex_a);
  mdraw_palette_pulse(c, requested);
  texstate_push(c);
  texstate_set_tfx(c, mem_load32(PW_TFX));
  texstate_emit(c);
  texstate_pop(c);
  rstate_set_alpha_test(c, 1);
  rstate_set_alpha_method(c, 6);
  rstate_set_alpha_ref(c, mem_load32(PW_AREF) & 0xff);
  rstate_set_blend_enable(c, 1);
  switch (s32(mem_load32(PW_BLEND))) {
    case 0: rstate_set_blend(c, 0, 2, 0, 1, 0); break;
    case 1: rstate_set_blend(c, 1, 2, 0, 1, 0); break;
    default: rstate_set_blend(c, 0, 1, 0, 1, 0); break;
  }
  rstate_set_texture_enable(c, 1);
  rstate_emit(c);
  const u32 bones = mdraw_palette_a_to_spr(c, mem_load32(object + MDRAW_INSTANCE));
  mdraw_matrices_send(c, s32(mem_load16(mesh + MESH_PALETTE_A)), bones, 0);
  mdraw_params_set_matrices(c, camera, m);
  const f32 amb = mem_loadf(PW_AMBIENT);
  mdraw_params_set_ambient4(c, amb, amb, amb, amb);
  // The camera products and the ambient are only stored in the parameter block until this send, so
  // it has to follow their writers and precede the kick.
  mdraw_params_send(c);
  mdraw_kick_packets(c, mesh, object, selector);
  return 1;
}
GUEST_FUNCTION(mdraw_draw_palette_wave, 0x20ab40)

}  // namespace guest
