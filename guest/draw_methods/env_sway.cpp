// The two environment sway records: four rotation matrices each that move every period towards
// new random angle pairs, turned together about their third axis by the shared roll angle.
// Advanced once per frame by the world update; the sway draw type sends their matrices.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/system/system.h"

namespace guest {
namespace env_sway_detail {

// Bit patterns of the floats pi/64 (about 0.049) and pi/16 (about 0.196).
constexpr u32 PI_64 = 0x3d490fdb, PI_16 = 0x3e490fdb;
constexpr f32 SWAY_PERIOD = 0.25f, SWAY_WINDOW = 2.0f;

f32 random_signed(GuestContext& c) { return fpu_sub(fpu_mul(2.0f, math_random_float(c)), 1.0f); }

}  // namespace env_sway_detail

using namespace env_sway_detail;

// Clears every word below the matrices, the pending period and amplitude included, so
// env_sway_configure has to come after it.
void env_sway_reset(GuestContext& c, u32 s) {
  for (u32 i = 0; i < ESW_MATRICES; i += 4) mem_store32(s + i, 0);
  for (u32 i = 0; i < 4; ++i) mat4_identity(c, s + ESW_MATRICES + 64 * i);
}
GUEST_FUNCTION(env_sway_reset, 0x22ce30)

void env_sway_configure(GuestContext&, u32 s, f32, f32 amplitude, f32 period) {
  // Only the pending pair is written; env_sway_update adopts it once its window passes
  // SWAY_WINDOW. The first float argument is ignored.
  mem_storef(s + ESW_NEXT_PERIOD, period);
  mem_storef(s + ESW_NEXT_AMPLITUDE, amplitude);
}
GUEST_FUNCTION(env_sway_configure, 0x22ced0)

void env_sway_init_all(GuestContext& c) {
  env_sway_reset(c, ENV_SWAY_A);
  env_sway_configure(c, ENV_SWAY_A, 0.0f, f32_from_bits(PI_64), SWAY_PERIOD);
  env_sway_reset(c, ENV_SWAY_B);
  env_sway_configure(c, ENV_SWAY_B, 0.0f, f32_from_bits(PI_16), SWAY_PERIOD);
  mem_storef(ENV_SWAY_ROLL, 0.0f);
}
GUEST_FUNCTION(env_sway_init_all, 0x22d180)

void env_sway_update(GuestContext& c, u32 s) {
  const f32 dt = sys_clock_step(FRAME_TIME_STEP);
  mem_storef(s + ESW_WINDOW, fpu_add(mem_loadf(s + ESW_WINDOW), dt));
  if (mem_loadf(s + ESW_WINDOW) > SWAY_WINDOW) {
    mem_store32(s + ESW_PERIOD, mem_load32(s + ESW_NEXT_PERIOD));
    mem_store32(s + ESW_AMPLITUDE, mem_load32(s + ESW_NEXT_AMPLITUDE));
    mem_storef(s + ESW_WINDOW, 0.0f);
  }
  mem_storef(s + ESW_CYCLE, fpu_add(mem_loadf(s + ESW_CYCLE), dt));
  // A period of 0, as after a reset, passes this test on every update; the amplitude is then 0
  // too, so the angles stay at 0 until the first adoption.
  if (!(mem_loadf(s + ESW_CYCLE) < mem_loadf(s + ESW_PERIOD))) {
    for (u32 i = 0; i < 8; i += 2) {
      const f32 r1 = random_signed(c), r2 = random_signed(c);
      const f32 amplitude = mem_loadf(s + ESW_AMPLITUDE);
      for (u32 k = 0; k < 2; ++k) {
        const u32 a = 4 * (i + k);
        const f32 current = mem_loadf(s + ESW_CURRENT + a);
        mem_storef(s + ESW_START + a, current);
        // The change is target minus current, so a new swing starts without a jump: with amplitude
        // 0.196, r1 0.5 and current 0.02 the target is 0.098 and the change 0.078.
        mem_storef(s + ESW_CHANGE + a, fpu_sub(fpu_mul(k == 0 ? r1 : r2, amplitude), current));
      }
    }
    mem_storef(s + ESW_CYCLE, 0.0f);
  }
  const f32 period = mem_loadf(s + ESW_PERIOD);
  // The cycle restarts before q can reach 1, so a swing stops short of its target: with period
  // 0.25 and steps of 0.1, q runs 0.4, 0.8, then 0. The zero test avoids a division by a cleared
  // period.
  const f32 q = period != 0.0f ? fpu_div(mem_loadf(s + ESW_CYCLE), period) : 0.0f;
  for (u32 a = 0; a < 32; a += 4)
    mem_storef(s + ESW_CURRENT + a, fpu_add(mem_loadf(s + ESW_START + a),
                                            fpu_mul(q, mem_loadf(s + ESW_CHANGE + a))));
  for (u32 i = 0; i < 4; ++i) {
    const u32 m = s + ESW_MATRICES + 64 * i;
    // Starting from identity keeps the angles absolute; otherwise each update would add its
    // rotation to the last. Matrix i takes angle words 2i and 2i+1.
    mat4_identity(c, m);
    mat4_rotate_euler(c, m, mem_loadf(s + ESW_CURRENT + 8 * i), mem_loadf(s + ESW_CURRENT + 8 * i + 4),
                      mem_loadf(ENV_SWAY_ROLL));
  }
}
GUEST_FUNCTION(env_sway_update, 0x22cf10)

void env_sway_update_all(GuestContext& c) {
  env_sway_update(c, ENV_SWAY_A);
  env_sway_update(c, ENV_SWAY_B);
}
GUEST_FUNCTION(env_sway_update_all, 0x22d200)

}  // namespace guest
