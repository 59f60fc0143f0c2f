// The world's animated values: the ramp table (one record per flagged portal, a value and a
// phase speed that can each be moved linearly to a target, and a phase advancing by the speed)
// and the phase module (the world clock and eight rows of three angles advancing at pi radians
// per second). The world module steps both once per frame; the drawing methods read them.
#include "guest/math/math.h"
#include "guest/math/math_approx.h"
#include "guest/system/system.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"

namespace guest {
namespace world_ramps_detail {

constexpr u32 RAMP_LOOP = 0x220e30;

// One linear ramp of a record: while running (elapsed >= 0) the value moves by the rate until
// the duration has passed, then takes the target exactly and the ramp stops.
void step_ramp(u32 r, u32 elapsed_f, u32 duration_f, u32 value_f, u32 rate_f, u32 target_f,
               f32 dt) {
  if (!(mem_loadf(r + elapsed_f) >= 0.0f)) return;
  const f32 elapsed = fpu_add(mem_loadf(r + elapsed_f), dt);
  mem_storef(r + elapsed_f, elapsed);
  if (mem_loadf(r + duration_f) >= elapsed) {
    mem_storef(r + value_f, fpu_add(mem_loadf(r + value_f), fpu_mul(dt, mem_loadf(r + rate_f))));
  } else {
    mem_storef(r + elapsed_f, -1.0f);
    mem_store32(r + value_f, mem_load32(r + target_f));
  }
}

}  // namespace world_ramps_detail

using namespace world_ramps_detail;

void world_ramp_init(GuestContext& c, s32 capacity) {
  mem_store32(WORLD_RAMP_CAPACITY, u32(capacity));
  mem_store32(WORLD_RAMP_COUNT, 0);
  const u32 array = capacity != 0 ? heap_alloc(c, RAMP_BYTES * u32(capacity)) : 0;
  mem_store32(WORLD_RAMP_ARRAY, array);
  static host::DiagLimit limit(4);
  if (capacity != 0 && array == 0 && limit.take())
    host::diag("[world] no room on the heap for %d portal ramps: their values stay still\n",
               capacity);
}
GUEST_FUNCTION(world_ramp_init, 0x220ca0)

// A table the heap could not give keeps no ramp.
void world_ramp_add(GuestContext&, u32 key, f32 value, f32 speed) {
  const u32 n = mem_load32(WORLD_RAMP_COUNT), array = mem_load32(WORLD_RAMP_ARRAY);
  if (array == 0) return;
  const u32 r = array + RAMP_BYTES * n;
  mem_store32(r + RAMP_KEY, key);
  mem_storef(r + RAMP_DURATION, 0.0f);
  mem_storef(r + RAMP_ELAPSED, -1.0f);
  mem_storef(r + RAMP_VALUE, value);
  mem_storef(r + RAMP_SPEED_DURATION, 0.0f);
  mem_storef(r + RAMP_SPEED_ELAPSED, -1.0f);
  mem_storef(r + RAMP_SPEED, speed);
  mem_storef(r + RAMP_PHASE, 0.0f);
  mem_store32(WORLD_RAMP_COUNT, n + 1);
}
GUEST_FUNCTION(world_ramp_add, 0x220ce0)

void world_ramp_update(GuestContext& c, f32 dt) {
  const u32 array = mem_load32(WORLD_RAMP_ARRAY);
  for (s32 i = 0; i < s32(mem_load32(WORLD_RAMP_COUNT)); ++i) {
    guest_back_edge(c, RAMP_LOOP);
    const u32 r = array + RAMP_BYTES * u32(i);
    step_ramp(r, RAMP_ELAPSED, RAMP_DURATION, RAMP_VALUE, RAMP_RATE, RAMP_TARGET, dt);
    step_ramp(r, RAMP_SPEED_ELAPSED, RAMP_SPEED_DURATION, RAMP_SPEED, RAMP_SPEED_RATE,
              RAMP_SPEED_TARGET, dt);
    const f32 p = fpu_add(mem_loadf(r + RAMP_PHASE), fpu_mul(dt, mem_loadf(r + RAMP_SPEED)));
    const s32 turns = fpu_cvt_w(fpu_mul(p, MATH_INV_TWO_PI));
    mem_storef(r + RAMP_PHASE, fpu_sub(p, fpu_mul(MATH_TWO_PI, fpu_cvt_s(turns))));
  }
}
GUEST_FUNCTION(world_ramp_update, 0x220e30)

void wphase_init(GuestContext& c) {
  mem_storef(WORLD_FRAME_TIME, 0.0f);
  mem_storef(WORLD_CLOCK, 0.0f);
  for (u32 i = 0; i < WORLD_WAVE_ROWS; ++i) {
    f32 angle[3];
    for (f32& a : angle) a = fpu_sub(fpu_mul(MATH_TWO_PI, math_random_float(c)), MATH_PI);
    const u32 row = WORLD_WAVE_PHASES + 16 * i;
    mem_storef(row + 0, angle[2]);
    mem_storef(row + 4, angle[1]);
    mem_storef(row + 8, angle[0]);
    mem_storef(row + 12, 0.0f);
  }
  mem_storef(DRAW_WAVE_SCALE_CACHE, -1.0f);
}
GUEST_FUNCTION(wphase_init, 0x22a5f0)

void wphase_update(GuestContext&, f32 dt) {
  mem_storef(WORLD_FRAME_TIME, dt);
  mem_storef(WORLD_CLOCK, fpu_add(mem_loadf(WORLD_CLOCK), dt));
  const f32 s = fpu_mul(dt, MATH_PI);
  for (u32 i = 0; i < WORLD_WAVE_ROWS; ++i)
    for (u32 k = 0; k < 3; ++k) {
      const u32 a = WORLD_WAVE_PHASES + 16 * i + 4 * k;
      mem_storef(a, fpu_add(mem_loadf(a), s));
    }
  mem_storef(DRAW_WAVE_SCALE_CACHE, -1.0f);
}
GUEST_FUNCTION(wphase_update, 0x22a6f0)

}  // namespace guest
