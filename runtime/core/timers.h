// EE timers, the interrupt controller, the time base and COP0.
#pragma once
#include <atomic>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

// Interrupt causes raised and not yet delivered; changed from other host threads too, so only
// by atomic OR (raise) and AND-NOT (delivery).
extern std::atomic<u32> intc_pending;
extern u32 intc_stat;
extern u32 intc_mask;

constexpr u32 INTC_GS = 0;
constexpr u32 INTC_VBLANK_START = 2;
constexpr u32 INTC_VBLANK_END = 3;
constexpr u32 INTC_TIMER0 = 9;  // timers 0..3 are causes 9..12

constexpr u32 INTC_STAT_ADDR = 0x1000f000;
constexpr u32 INTC_MASK_ADDR = 0x1000f010;

// Timer mode bits.
constexpr u32 TM_CLKS = 0x3;
constexpr u32 TM_ZRET = 0x40;
constexpr u32 TM_CUE = 0x80;
constexpr u32 TM_CMPE = 0x100;
constexpr u32 TM_OVFE = 0x200;
constexpr u32 TM_EQUF = 0x400;
constexpr u32 TM_OVFF = 0x800;

struct EeTimer {
  u32 mode;
  u32 compare;
  u32 hold;
  double start;  // time of the stored count
  u32 count;     // count at `start`
  double next_event;  // 0 = none
  // Times of the next compare and the next wrap while their interrupts are enabled (0 = none);
  // next_event is the earlier of the two.
  double next_compare;
  double next_wrap;
};
extern EeTimer ee_timers[4];

// Takes the time base (now is 0) and resets timers and interrupt controller; registers the
// timer/INTC I/O handlers.
void timers_init();
// Seconds since the time base, from the host clock.
double time_now();

bool ee_timer_intc_read(u32 address, u32* value);
bool ee_timer_intc_write(u32 address, u32 value);
u32 ee_timer_count(int n);
void ee_timer_update(int n);
// A due timer event: flag, zero-return, rescheduling, then INTC cause 9 + n.
void ee_timer_fire(GuestContext& c, int n);

// Raises an interrupt-controller cause (any host thread) and asks for the event pump soon.
void intc_raise(u32 cause);
// Delivery of one cause / one DMAC channel to the registered guest handlers.
void intc_handlers_run(GuestContext& c, u32 cause);
void dmac_handlers_run(GuestContext& c, u32 channel);

// Earliest pending deadline: vertical blank, alarms, timer events.
double next_deadline();

// COP0 as translated code uses it.
u32 cop0_mfc0(GuestContext& c, u32 reg);
void cop0_mtc0(GuestContext& c, u32 reg, u32 value);
void cop0_ei_di(GuestContext& c, u32 pc, u32 funct);
inline bool cop0_cond_true() { return true; }  // DMA-wait loops end at once
