// One frame of an active emitter: its clock and timed stop, its behaviours (spawning, moving,
// the default behaviour when no mover handled the frame), then every particle aged, tested,
// animated through its texture frames, faded while the emitter stops, and the emitter finished
// once its last particle is gone.
#include "guest/effects/effects.h"
#include "guest/math/math.h"
#include "guest/startup/startup.h"

namespace guest {
namespace emitter_step_detail {

constexpr u32 STEP = 0x2055e0;

void copy_bounds(u32 e, u32 min_at, u32 max_at) {
  for (u32 i = 0; i < 12; i += 4) {
    mem_store32(e + EM_BOX_MIN + i, mem_load32(min_at + i));
    mem_store32(e + EM_BOX_MAX + i, mem_load32(max_at + i));
  }
  mem_store32(e + EM_BOX_MIN + 12, 0);
  mem_store32(e + EM_BOX_MAX + 12, 0);
}

// The frame after k: held on the last or wrapped.
s32 frame_limit(s32 k, s32 n, bool hold) {
  if (k < n) return k;
  return hold ? n - 1 : k % n;
}

// A frame before the first (a negative age or period, or an offset that wraps the count) would
// be read in front of the frame table: it is the first frame.
void animate(u32 params, u32 p, s32 n) {
  const u8 bits = mem_load8(params + EP_FRAME_FLAGS);
  const f32 t = fpu_mul(fpu_div(mem_loadf(p + PT_AGE), mem_loadf(params + EP_FRAME_TIME)),
                        f32(n));
  s32 k = fpu_cvt_w(t);
  mem_store8(p + PT_FRAME_BLEND, u8(fpu_cvt_w(fpu_mul(fpu_sub(t, f32(k)), 255.0f))));
  if (bits & EPA_RANDOM_PHASE) k = s32(u32(k) + mem_load8(p + PT_FRAME_OFFSET));
  if (k < 0) {
    fx_left_out("animation frame before the frame table", params, k);
    k = 0;
  }
  const bool hold = (bits & EPA_HOLD) != 0;
  k = frame_limit(k, n, hold);
  mem_store8(p + PT_SLOT, mem_load8(params + EP_FRAMES + 4 * u32(k)));
  const s32 k2 = frame_limit(s32(u32(k) + 1), n, hold);
  mem_store8(p + PT_SLOT_NEXT, mem_load8(params + EP_FRAMES + 4 * u32(k2)));
}

// Unlinks p (after prev, or the head) and gives it back; the particle that followed it.
u32 remove_particle(GuestContext& c, u32 e, u32 prev, u32 p, u32 kind) {
  mem_store16(e + EM_LIVE, u16(mem_load16(e + EM_LIVE) - 1));
  const u32 next = mem_load32(p + PT_NEXT);
  mem_store32(prev != 0 ? prev + PT_NEXT : e + EM_HEAD, next);
  particle_release(c, p, kind);
  return next;
}

}  // namespace emitter_step_detail

using namespace emitter_step_detail;

void fx_emitter_step(GuestContext& c, u32 e, f32 dt, f32 alpha) {
  shared_return_void(c);
  const u16 id_a = mem_load16(e + EM_SPAWNER_ID);
  const u32 a = mem_load32(e + EM_SPAWNER);
  if (id_a == BEHAVIOUR_BOX_A)
    copy_bounds(e, a + BOX_A_MIN, a + BOX_A_MAX);
  else if (id_a == BEHAVIOUR_BOX_B)
    copy_bounds(e, a + BOX_B_MIN, a + BOX_B_MAX);
  else
    fx_store_empty_bounds(e + EM_BOX_MIN, e + EM_BOX_MAX);
  mem_store32(e + EM_UNUSED, 0);
  const f32 time = fpu_add(mem_loadf(e + EM_AGE), dt);
  mem_storef(e + EM_AGE, time);
  const u32 params = mem_load32(e + EM_PARAMS);
  if (fx_emitter_state(e) == EMS_EMITTING &&
      (mem_load8(params + EP_END_MODE) >> 4) == STOP_TIMED &&
      !(mem_loadf(params + EP_STOP_ARG) > time))
    fx_emitter_stop(c, e);

  ps2_invoke<void>(c, mem_load32(a + BR_FUNCTION), e, a, dt);
  bool handled = false;
  for (u32 off : {EM_REC_B, EM_REC_C}) {
    const u32 rec = mem_load32(e + off);
    if (rec != 0 && u8(ps2_invoke<u32>(c, mem_load32(rec + BR_FUNCTION), e, rec, dt)) != 0)
      handled = true;
  }
  if (!handled) {
    GuestFrame frame(c, 16);
    const u32 copy = frame.at(0);
    mem_store32(copy + BR_ID, mem_load32(PS_DEFAULT_BEHAVIOUR + BR_ID));
    mem_store32(copy + BR_FUNCTION, mem_load32(PS_DEFAULT_BEHAVIOUR + BR_FUNCTION));
    const u32 fn = particle_behaviour_lookup(c, mem_load16(copy + BR_ID));
    mem_store32(copy + BR_FUNCTION, fn);
    ps2_invoke<void>(c, fn, e, copy, dt);
  }

  // Particle pass.
  const u32 p_params = mem_load32(e + EM_PARAMS);
  const s32 n = mem_load8(p_params + EP_FRAME_COUNT);
  // Only particles of a kind that keeps sprite values have frames to animate: a chain's, a node
  // list's or a model particle's words there are its own.
  const bool animated = n >= 2 && !(mem_load8(p_params + EP_FRAME_FLAGS) & EPA_RANDOM_FIXED) &&
                        fx_kind_has_frames(mem_load8(p_params + EP_FREE_KIND) & 15);
  // Without a per-particle test (no record D) every particle lives.
  const u32 d = mem_load32(e + EM_KILL);
  const u32 test = d != 0 ? mem_load32(d + BR_FUNCTION) : 0;
  const u32 kind = mem_load8(p_params + EP_FREE_KIND) & 15;
  u32 prev = 0;
  for (u32 p = mem_load32(e + EM_HEAD); p != 0; guest_back_edge(c, STEP)) {
    mem_storef(p + PT_AGE, fpu_add(mem_loadf(p + PT_AGE), dt));
    mem_storef(p + PT_ALPHA, fpu_mul(mem_loadf(p + PT_ALPHA), alpha));
    if (test != 0 && ps2_invoke<u32>(c, test, e, mem_load32(e + EM_KILL), p) != 0) {
      p = remove_particle(c, e, prev, p, kind);
      continue;
    }
    if (animated) animate(p_params, p, n);
    prev = p;
    p = mem_load32(p + PT_NEXT);
  }

  // Fade-out while stopping.
  if (fx_emitter_state(e) == EMS_STOPPING && (mem_load8(p_params + EP_FLAGS) & EPF_FADE_OUT) &&
      mem_load32(e + EM_HEAD) != 0) {
    const f32 f = fpu_mul(dt, 0.25f);
    prev = 0;
    for (u32 p = mem_load32(e + EM_HEAD); p != 0; guest_back_edge(c, STEP)) {
      const f32 a2 = fpu_sub(mem_loadf(p + PT_ALPHA), f);
      mem_storef(p + PT_ALPHA, a2);
      if (a2 < 0.0f) {
        p = remove_particle(c, e, prev, p, kind);
        continue;
      }
      prev = p;
      p = mem_load32(p + PT_NEXT);
    }
  }
  if (fx_emitter_state(e) == EMS_STOPPING && mem_load16(e + EM_LIVE) == 0)
    fx_emitter_set_state(e, EMS_FINISHED);
}
GUEST_FUNCTION(fx_emitter_step, 0x2055e0)

}  // namespace guest
