// Particle allocation for the emitting behaviours: a record from the main or model pool at the
// front of the emitter's list with size, colour and lifetime drawn from the emitter's
// parameters; the sprite start values (frame, mirror flags, roll, spin rates); the chain form
// with the first texture slot. Random draws come in a fixed order so one generator state gives
// one sequence of particles.
#include "guest/effects/effects.h"
#include "guest/math/math.h"

namespace guest {
namespace particle_alloc_detail {

constexpr f32 INV_255 = 0.003921569f;  // 0x3b808081
constexpr f32 FULL_TURN = 6.28f;       // 0x40c8f5c3

// lo + (hi - lo) * r, each step clamped.
f32 lerp(f32 lo, f32 hi, f32 r) { return fpu_add(lo, fpu_mul(fpu_sub(hi, lo), r)); }

void spawn_sprite_values(GuestContext& c, u32 p, u32 params);
u32 spawn_spin_rates(GuestContext& c, u32 e, u32 p);

u32 alloc_from(GuestContext& c, u32 e, f32 age, u32 p) {
  if (p == 0) return 0;
  mem_store32(p + PT_NEXT, mem_load32(e + EM_HEAD));
  mem_store32(e + EM_HEAD, p);
  mem_store16(e + EM_LIVE, u16(mem_load16(e + EM_LIVE) + 1));
  const u32 params = mem_load32(e + EM_PARAMS);
  const f32 size = lerp(mem_loadf(params + EP_SIZE), mem_loadf(params + EP_SIZE + 4),
                        math_random_float(c));
  mem_storef(p + PT_BASE_SIZE, size);
  mem_storef(p + PT_SIZE, size);
  const f32 r = math_random_float(c);
  for (u32 i = 0; i < 4; ++i) {
    const f32 a = fpu_mul(f32(mem_load8(params + EP_COLOUR_A + i)), INV_255);
    const f32 b = fpu_mul(f32(mem_load8(params + EP_COLOUR_B + i)), INV_255);
    mem_storef(p + PT_COLOUR + 4 * i, lerp(a, b, r));
  }
  mem_store32(p + PT_SPAWN_ALPHA, mem_load32(p + PT_ALPHA));
  mem_storef(p + PT_AGE, age);
  mem_storef(p + PT_LIFETIME, lerp(mem_loadf(params + EP_LIFETIME),
                                   mem_loadf(params + EP_LIFETIME + 4), math_random_float(c)));
  // A record is taken as its last owner left it: a particle of a chain or node kind starts with
  // none (whatever spawner made it), so no walk follows a word of another particle's.
  if (fx_kind_has_chain(mem_load8(params + EP_FREE_KIND) & 15))
    for (u32 w : {PT_CHAIN_FIRST, PT_CHAIN_LAST, PT_CHAIN_COUNT}) mem_store32(p + w, 0);
  return p;
}

}  // namespace particle_alloc_detail

using namespace particle_alloc_detail;

u32 fx_particle_alloc(GuestContext& c, u32 e, f32 age) {
  return alloc_from(c, e, age, particle_pool_take(c));
}
GUEST_FUNCTION(fx_particle_alloc, 0x205c80)

u32 fx_model_particle_alloc(GuestContext& c, u32 e, f32 age) {
  return alloc_from(c, e, age, particle_model_pool_take(c));
}
GUEST_FUNCTION(fx_model_particle_alloc, 0x2062c0)

// A draw of exactly 1.0 would pick the entry behind the frame table: it takes the last frame.
// Without a frame table (no frames) the word behind the record is not read: slot 0.
u32 fx_particle_spawn(GuestContext& c, u32 e, f32 age) {
  const u32 p = fx_particle_alloc(c, e, age);
  if (p == 0) return 0;
  const u32 params = mem_load32(e + EM_PARAMS);
  // A particle of a chain or node kind keeps its chain where a sprite's values would go.
  if (!fx_kind_has_chain(mem_load8(params + EP_FREE_KIND) & 15)) spawn_sprite_values(c, p, params);
  return spawn_spin_rates(c, e, p);
}
GUEST_FUNCTION(fx_particle_spawn, 0x205f60)

namespace particle_alloc_detail {

void spawn_sprite_values(GuestContext& c, u32 p, u32 params) {
  mem_store8(p + PT_FRAME_OFFSET, 0);
  const s32 n = mem_load8(params + EP_FRAME_COUNT);
  if (n != 1 && (mem_load8(params + EP_FRAME_FLAGS) & (EPA_RANDOM_FIXED | EPA_RANDOM_PHASE))) {
    s32 k = fpu_cvt_w(fpu_mul(f32(n), math_random_float(c)));
    if (n > 0 && k >= n) k = n - 1;
    mem_store8(p + PT_SLOT, n > 0 ? mem_load8(params + EP_FRAMES + 4 * u32(k)) : 0);
    mem_store8(p + PT_FRAME_OFFSET, u8(k));
  } else {
    mem_store8(p + PT_SLOT, n > 0 ? mem_load8(params + EP_FRAMES) : 0);
  }
  const u8 flags = mem_load8(params + EP_FLAGS);
  u8 mirror1 = 0, mirror2 = 1;
  if (flags & EPF_MIRROR1) mirror1 = math_random_float(c) <= 0.5f ? 0 : 1;
  mem_store8(p + PT_MIRROR1, mirror1);
  if (flags & EPF_MIRROR2) mirror2 = math_random_float(c) <= 0.5f ? 1 : 0;
  mem_store8(p + PT_MIRROR2, mirror2);
  mem_storef(p + PT_ROTATION,
             (flags & EPF_RANDOM_ROTATION) ? fpu_mul(FULL_TURN, math_random_float(c)) : 0.0f);
}

u32 spawn_spin_rates(GuestContext& c, u32 e, u32 p) {
  const u16 id_b = mem_load16(e + EM_ID_B), id_c = mem_load16(e + EM_ID_C);
  if (id_b == BEHAVIOUR_NO_SPIN || id_c == BEHAVIOUR_NO_SPIN) return p;
  u32 rec;
  if (id_b == BEHAVIOUR_SPIN_CURVES)
    rec = mem_load32(e + EM_REC_B);
  else if (id_c == BEHAVIOUR_SPIN_CURVES)
    rec = mem_load32(e + EM_REC_C);
  else
    return p;
  const f32 first = lerp(mem_loadf(rec + BR_SPIN1_MIN), mem_loadf(rec + BR_SPIN1_MAX),
                         math_random_float(c));
  mem_storef(p + PT_SPIN_RATE1, first);
  const f32 change = lerp(mem_loadf(rec + BR_SPIN2_MIN), mem_loadf(rec + BR_SPIN2_MAX),
                          math_random_float(c));
  f32 second = fpu_add(change, first);
  if ((first < 0.0f && second > 0.0f) || (first > 0.0f && second < 0.0f)) second = 0.0f;
  mem_storef(p + PT_SPIN_RATE2, second);
  return p;
}

}  // namespace particle_alloc_detail

u32 fx_particle_alloc_with_slot(GuestContext& c, u32 e, f32 age) {
  const u32 p = fx_particle_alloc(c, e, age);
  if (p == 0) return 0;
  const u32 params = mem_load32(e + EM_PARAMS);
  mem_store32(p + PT_SLOT_WORD,
              mem_load8(params + EP_FRAME_COUNT) != 0 ? mem_load32(params + EP_FRAMES) : 0);
  return p;
}
GUEST_FUNCTION(fx_particle_alloc_with_slot, 0x206280, 0x2065a0)

f32 fx_emitter_param24(GuestContext&, u32 e) {
  return f32(mem_load16(mem_load32(e + EM_PARAMS) + EP_RATE));
}
GUEST_FUNCTION(fx_emitter_param24, 0x2065e0)

}  // namespace guest
