// The frame timer: horizontal blanks counted on EE timer 0 become, at each update, three clocks
// in seconds and milliseconds: the real clock, the game clock (frozen, scaled, fixed or held on
// request; its step is the game's time step) and a second game clock.
#include "guest/display/display.h"
#include "guest/oslib/oslib.h"
#include "guest/system/system.h"

namespace guest {
namespace frame_timer_detail {

// Game clock.
constexpr u32 GAME_MS = 0x39991c, GAME_STEP_MS = 0x399920, GAME_OFFSET_MS = 0x399924;
// An offset is how far a clock lies behind the real clock, and each normal update sets clock =
// real - offset: with real at 10 s and an offset of 3 s the game clock reads 7 s.
constexpr u32 GAME_S = 0x399928, GAME_STEP_S = FRAME_TIME_STEP, GAME_OFFSET_S = 0x399930;
constexpr u32 PAUSE_A = 0x399934, PAUSE_B = 0x399938;
// Second clock.
constexpr u32 SECOND_MS = 0x39993c, SECOND_STEP_MS = 0x399940, SECOND_OFFSET_MS = 0x399944;
constexpr u32 SECOND_S = 0x399948, SECOND_STEP_S = 0x39994c, SECOND_OFFSET_S = 0x399950;
constexpr u32 SECOND_PAUSE = 0x399954;
// Real clock.
constexpr u32 REAL_MS = 0x399958, REAL_STEP_MS = 0x39995c, REAL_S = 0x399960, REAL_STEP_S = 0x399964;
constexpr u32 HOLD = 0x399968, FIXED_STEP = 0x39996c, IRQ_ID = 0x399970;
constexpr u32 HBLANK_COUNT = 0x399974, HBLANK_PREVIOUS = 0x399978;
// Initialised data of the executable.
constexpr u32 SCALE_FACTOR = 0x3991c0, FIXED_STEP_MS = 0x3991c4;

constexpr u32 T0_COUNT = 0x10000000, T0_MODE = 0x10000010, T0_COMP = 0x10000020;
constexpr u32 T0_MODE_HBLANK_OVERFLOW_IRQ = 0x283;  // H-blank clock, count, overflow interrupt
constexpr u32 T0_MODE_OVERFLOW_FLAG = 0x800;
constexpr u32 TIMER0_CAUSE = 9;
constexpr u32 TIMER_IRQ_ENTRY = 0x1b7eb0;
constexpr u32 TIMER_COUNT_WRAP = 0x10000;

// A zero word is also the float 0.0, so one helper clears counts, flags and clock values alike.
void zero(std::initializer_list<u32> words) {
  for (u32 a : words) mem_store32(a, 0);
}

// An unsigned 32-bit count as a float, rounded to nearest.
f32 count_to_f32(u32 v) { return f32(v); }

}  // namespace frame_timer_detail

using namespace frame_timer_detail;

s32 sys_timer_irq(GuestContext& c, u32) {
  // The hardware counter is 16 bits wide, so one overflow stands for 65536 lines; the upper part
  // of the count lives in this word.
  mem_store32(HBLANK_COUNT, mem_load32(HBLANK_COUNT) + TIMER_COUNT_WRAP);
  mem_store32(T0_COUNT, 0);
  // The flag is cleared by writing a 1 to it; the OR keeps the mode bits, so the timer goes on
  // counting.
  mem_store32(T0_MODE, mem_load32(T0_MODE) | T0_MODE_OVERFLOW_FLAG);
  os_ei(c, TIMER_IRQ_ENTRY);
  return -1;
}
GUEST_FUNCTION(sys_timer_irq, 0x1b7eb0)

void sys_timer_init(GuestContext& c) {
  mem_store32(T0_COUNT, 0);
  // The mode below enables neither the compare interrupt nor the return to zero on compare, so
  // this value does not affect the count.
  mem_store32(T0_COMP, 1);
  mem_store32(T0_MODE, T0_MODE_HBLANK_OVERFLOW_IRQ);
  // Both pause words of the game clock are cleared here, whereas sys_timer_reset leaves them as
  // they are.
  zero({REAL_MS, REAL_S, SECOND_OFFSET_MS, SECOND_OFFSET_S, SECOND_MS, SECOND_S, GAME_OFFSET_MS,
        GAME_OFFSET_S, GAME_MS, GAME_S, PAUSE_A, PAUSE_B});
  const s32 id =
      os_syscall32(c, 0x1b7ef0, SYS_ADD_INTC_HANDLER, TIMER0_CAUSE, TIMER_IRQ_ENTRY, 0, u32(-1));
  mem_store32(IRQ_ID, u32(id));
  // The cause is enabled last, once the handler that serves it has been added.
  os_intc_enable(c, TIMER0_CAUSE);
}
GUEST_FUNCTION(sys_timer_init, 0x1b7ef0)

void sys_timer_reset(GuestContext& c) {
  zero({REAL_MS, REAL_STEP_MS, REAL_S, REAL_STEP_S});
  zero({SECOND_MS, SECOND_STEP_MS, SECOND_OFFSET_MS, SECOND_S, SECOND_STEP_S, SECOND_OFFSET_S});
  zero({GAME_MS, GAME_STEP_MS, GAME_OFFSET_MS, GAME_S, GAME_STEP_S, GAME_OFFSET_S});
  // An overflow between these stores would add 65536 lines to a half-cleared count, so interrupts
  // are off until the count, its previous value and the hardware counter are all zero.
  const s32 was_enabled = os_intr_disable(c);
  mem_store32(HBLANK_COUNT, 0);
  mem_store32(HBLANK_PREVIOUS, 0);
  mem_store32(T0_COUNT, 0);
  // Restores the caller's state: interrupts that were already off stay off.
  if (was_enabled != 0) os_intr_enable(c);
}
GUEST_FUNCTION(sys_timer_reset, 0x1b7f70)

void sys_timer_update(GuestContext&) {
  const u32 t = mem_load32(HBLANK_COUNT) + mem_load32(T0_COUNT);
  // The hardware count is folded into the total and restarted, so the overflow handler runs only
  // when 65536 lines pass without an update.
  mem_store32(HBLANK_COUNT, t);
  mem_store32(T0_COUNT, 0);
  const u32 l = mem_load32(HBLANK_PREVIOUS);
  const u32 d = t >= l ? t - l : t + (0xffffffffu - l);  // one short after a wrap
  mem_store32(HBLANK_PREVIOUS, t);

  const f32 lines = mem_load8(DISP_PROGRESSIVE) != 0 ? mem_loadf(DISP_FRAME_LINES)
                                                      : mem_loadf(DISP_FIELD_LINES);
  // Lines per second: 262.5 lines at 60 fields a second would give 15750, so 525 counted blanks
  // make a step of 0.0333 s.
  const f32 rate = fpu_mul(lines, mem_loadf(DISP_FIELD_RATE));
  // Display words that give no line rate (0, negative or NaN) measure no time: the division
  // would give the largest step or one that runs the clocks backwards.
  const f32 step_s = rate > 0.0f ? fpu_div(count_to_f32(d), rate) : 0.0f;
  const f32 step_ms = fpu_mul(step_s, 1000.0f);
  mem_storef(REAL_STEP_MS, step_ms);
  mem_storef(REAL_STEP_S, step_s);
  const f32 real_s = fpu_add(mem_loadf(REAL_S), step_s);
  mem_storef(REAL_S, real_s);
  // Derived from the seconds rather than summed from step_ms, so the two real clock words cannot
  // drift apart.
  const f32 real_ms = fpu_mul(real_s, 1000.0f);
  mem_storef(REAL_MS, real_ms);

  // Hold wins over the fixed step and the pauses. The real clock has already advanced; the other
  // two read 0 instead of keeping their last values.
  if (mem_load32(HOLD) != 0) {
    zero({GAME_MS, GAME_STEP_MS, GAME_OFFSET_MS, GAME_S, GAME_STEP_S, GAME_OFFSET_S});
    zero({SECOND_MS, SECOND_STEP_MS, SECOND_OFFSET_MS, SECOND_S, SECOND_STEP_S, SECOND_OFFSET_S});
    return;
  }
  // Only the steps carry time in this mode: 20 ms gives steps of 0.02 s while both clocks stay at
  // 0, and the pause words are not looked at.
  if (mem_load32(FIXED_STEP) != 0) {
    const f32 f = sys_time_step(mem_loadf(FIXED_STEP_MS));  // a negative or NaN step is none
    zero({GAME_MS, GAME_S, GAME_OFFSET_MS, GAME_OFFSET_S, SECOND_MS, SECOND_S, SECOND_OFFSET_MS,
          SECOND_OFFSET_S});
    const f32 fs = fpu_div(f, 1000.0f);
    mem_storef(GAME_STEP_S, fs);
    mem_storef(SECOND_STEP_S, fs);
    mem_storef(GAME_STEP_MS, f);
    mem_storef(SECOND_STEP_MS, f);
    return;
  }
  // The offset grows by what the real clock gained, so the subtraction below returns the old
  // value: game 7 and real 10.5 give offset 3.5, and 10.5 - 3.5 is 7 again. This pause wins over
  // PAUSE_B.
  if (mem_load32(PAUSE_A) != 0) {
    mem_storef(GAME_STEP_S, 0.0f);
    mem_storef(GAME_STEP_MS, 0.0f);
    mem_storef(GAME_OFFSET_S, fpu_sub(real_s, mem_loadf(GAME_S)));
    mem_storef(GAME_OFFSET_MS, fpu_sub(real_ms, mem_loadf(GAME_MS)));
  } else if (mem_load32(PAUSE_B) != 0) {
    const f32 k = sys_time_step(mem_loadf(SCALE_FACTOR));  // a negative or NaN factor stops it
    // The offset absorbs the part of the step that scaling removes: with factor 0.5, step 0.04,
    // game 7 and real 10.04 the offset becomes 3.02 and the clock 7.02.
    const f32 s = fpu_mul(k, step_s);
    const f32 m = fpu_mul(k, step_ms);
    mem_storef(GAME_OFFSET_S, fpu_sub(real_s, fpu_add(mem_loadf(GAME_S), s)));
    mem_storef(GAME_OFFSET_MS, fpu_sub(real_ms, fpu_add(mem_loadf(GAME_MS), m)));
    mem_storef(GAME_STEP_S, s);
    mem_storef(GAME_STEP_MS, m);
  } else {
    // The offset is left alone, so after a pause the clock goes on from where it stood, without a
    // jump.
    mem_storef(GAME_STEP_S, step_s);
    mem_storef(GAME_STEP_MS, step_ms);
  }
  mem_storef(GAME_S, fpu_sub(real_s, mem_loadf(GAME_OFFSET_S)));
  mem_storef(GAME_MS, fpu_sub(real_ms, mem_loadf(GAME_OFFSET_MS)));

  // This clock has its own pause word and no scaling; it keeps running while PAUSE_A or PAUSE_B
  // acts on the game clock.
  if (mem_load32(SECOND_PAUSE) != 0) {
    mem_storef(SECOND_STEP_S, 0.0f);
    mem_storef(SECOND_STEP_MS, 0.0f);
    mem_storef(SECOND_OFFSET_S, fpu_sub(real_s, mem_loadf(SECOND_S)));
    mem_storef(SECOND_OFFSET_MS, fpu_sub(real_ms, mem_loadf(SECOND_MS)));
  } else {
    mem_storef(SECOND_STEP_S, step_s);
    mem_storef(SECOND_STEP_MS, step_ms);
  }
  mem_storef(SECOND_S, fpu_sub(real_s, mem_loadf(SECOND_OFFSET_S)));
  mem_storef(SECOND_MS, fpu_sub(real_ms, mem_loadf(SECOND_OFFSET_MS)));
}
GUEST_FUNCTION(sys_timer_update, 0x1b7fe0)

void sys_timer_pause_a(GuestContext&) { mem_store32(PAUSE_A, 1); }
GUEST_FUNCTION(sys_timer_pause_a, 0x1b8240)

void sys_timer_resume_a(GuestContext& c) {
  // Cleared before the update, so the blanks since the previous update count as running time, and
  // the next step starts from here.
  mem_store32(PAUSE_A, 0);
  sys_timer_update(c);
}
GUEST_FUNCTION(sys_timer_resume_a, 0x1b8250)

void sys_timer_pause_b(GuestContext&) { mem_store32(PAUSE_B, 1); }
GUEST_FUNCTION(sys_timer_pause_b, 0x1b8260)

void sys_timer_resume_b(GuestContext& c) {
  mem_store32(PAUSE_B, 0);
  sys_timer_update(c);
}
GUEST_FUNCTION(sys_timer_resume_b, 0x1b8270)

void sys_timer_set_scale_pause(GuestContext& c, f32 factor) {
  // The factor is read at each update, so a new one also takes effect while scaling is already on.
  // sys_timer_resume_b ends the scaling but leaves the factor stored.
  mem_storef(SCALE_FACTOR, factor);
  if (mem_load32(PAUSE_B) == 0) sys_timer_pause_b(c);
}
GUEST_FUNCTION(sys_timer_set_scale_pause, 0x1b8280)

void sys_timer_hold(GuestContext&) { mem_store32(HOLD, 1); }
GUEST_FUNCTION(sys_timer_hold, 0x1b82b0)

void sys_timer_fixed_step_on(GuestContext&) { mem_store32(FIXED_STEP, 1); }
GUEST_FUNCTION(sys_timer_fixed_step_on, 0x1b82c0)

void sys_timer_fixed_step_off(GuestContext& c) {
  // Updates made in fixed-step mode leave the offsets at 0, so after them this update sets a
  // running, unscaled clock to the full real time, not to its value from before the mode.
  mem_store32(FIXED_STEP, 0);
  sys_timer_update(c);
}
GUEST_FUNCTION(sys_timer_fixed_step_off, 0x1b82d0)

}  // namespace guest
