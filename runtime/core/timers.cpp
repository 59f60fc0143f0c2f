/*
 * Guest time here is seconds since a host-clock base, and nothing ticks: a timer stores a count
 * with the time it was valid, and readers derive the current count from the two. Each timer
 * register write and each fired event ends in ee_timer_update, which turns compare and wrap into
 * absolute times. next_deadline then merges those with vertical blank and alarms, so an idle
 * thread knows how long it may sleep. Interrupt state is shared through intc_stat, intc_mask and
 * ie_flag, while intc_pending collects causes from other host threads.
 */
#include "runtime/core/timers.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/calls.h"
#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/clock.h"

std::atomic<u32> intc_pending{0};
u32 intc_stat = 0;
u32 intc_mask = 0;
EeTimer ee_timers[4];

namespace {

int64_t g_time_base_ns = 0;

// Clock rates by mode bits 0-1: bus clock, bus/16, bus/256, H-blank.
constexpr double TIMER_RATES[4] = {147456000.0, 9216000.0, 576000.0, 15734.25};
// Twice the bus clock of TIMER_RATES.
constexpr double COP0_COUNT_RATE = 294912000.0;
constexpr u32 COP0_COUNT = 9, COP0_STATUS = 12, COP0_PRID = 15;
constexpr u32 STATUS_IE_BITS = 0x10001;  // IE and EIE
constexpr u32 PRID_R5900 = 0x2e20;

double timer_rate(int n) { return TIMER_RATES[ee_timers[n].mode & TM_CLKS]; }

// Timer register: bit 28 set, inside the first 8 KiB of the block, bits 6-10 clear.
bool is_timer_reg(u32 address, u32 limit_mask) {
  // Masking drops the segment bits, so 0xb0001810 is the same register as 0x10001810. There bits
  // 11-12 give timer 3 and bits 4-5 give the mode register.
  return (address & 0x10000000) && (address & limit_mask) < 0x10002000 && (address & 0x7c0) == 0;
}

}  // namespace

void timers_init() {
  g_time_base_ns = host::clock_now_ns();
  // Stored start and event times are relative to the base, so they cannot outlive a new one.
  for (EeTimer& t : ee_timers) t = EeTimer{};
  intc_pending.store(0);
  intc_stat = 0;
  intc_mask = 0;
  ie_flag = true;
  io_handlers.timer_intc_read = ee_timer_intc_read;
  io_handlers.timer_intc_write = ee_timer_intc_write;
}

double time_now() { return double(host::clock_now_ns() - g_time_base_ns) / double(host::NS_PER_SECOND); }

u32 ee_timer_count(int n) {
  const EeTimer& t = ee_timers[n];
  if (!(t.mode & TM_CUE)) return t.count;
  // Going through s64 keeps the low bits of a long run: a stored count of 0xfff0 plus 32 elapsed
  // ticks reads 0x10.
  double ticks = std::trunc((time_now() - t.start) * timer_rate(n));
  return (u32(s64(ticks)) + t.count) & 0xffff;
}

void ee_timer_update(int n) {
  EeTimer& t = ee_timers[n];
  // Cleared first, so that a stopped timer or one without interrupts leaves no stale event behind.
  t.next_event = t.next_compare = t.next_wrap = 0;
  if (!(t.mode & TM_CUE) || !(t.mode & (TM_CMPE | TM_OVFE))) return;
  const u32 c = ee_timer_count(n);
  const double now = time_now();
  if (t.mode & TM_CMPE) {
    s64 delta = s64(t.compare) - s64(c);
    // A compare equal to the count lies a whole wrap ahead: count 0x100 with compare 0x100 waits
    // 0x10000 ticks, with compare 0x180 only 0x80.
    if (t.compare <= c) delta += 0x10000;
    t.next_compare = now + double(delta) / timer_rate(n);
  }
  // With both interrupts enabled each event comes at its own time: a library that counts wraps
  // for a long time base needs the overflow flag also while it uses the compare.
  if (t.mode & TM_OVFE) t.next_wrap = now + double(0x10000 - s64(c)) / timer_rate(n);
  // Zero means no event, so a plain minimum would pick the missing one.
  t.next_event = t.next_compare == 0 ? t.next_wrap
                 : t.next_wrap == 0  ? t.next_compare
                                     : std::min(t.next_compare, t.next_wrap);
}

void ee_timer_fire(GuestContext& c, int n) {
  EeTimer& t = ee_timers[n];
  const double now = time_now();
  // A late pump may find both events passed: each sets its own flag.
  u32 flags = 0;
  if (t.next_compare != 0 && t.next_compare <= now) flags |= TM_EQUF;
  if (t.next_wrap != 0 && t.next_wrap <= now) flags |= TM_OVFF;
  // Called before either time was reached: the nearer event still gets its flag.
  if (flags == 0) flags = t.next_event == t.next_compare ? TM_EQUF : TM_OVFF;
  t.mode |= flags;
  if (t.mode & TM_ZRET) {
    t.start = now;
    t.count = 0;
  }
  // The new event times stand before the guest handler runs, as it may write these registers and
  // reschedule again.
  ee_timer_update(n);
  intc_handlers_run(c, INTC_TIMER0 + u32(n));
}

bool ee_timer_intc_read(u32 address, u32* value) {
  if (is_timer_reg(address, 0x1ffffffc)) {
    int n = int((address >> 11) & 3);
    const EeTimer& t = ee_timers[n];
    switch (address & 0x30) {
      case 0x00: *value = ee_timer_count(n); break;
      case 0x10: *value = t.mode | (n == 3 ? TM_CMPE : 0); break;
      case 0x20: *value = t.compare; break;
      default: *value = t.hold; break;
    }
    return true;
  }
  switch (address & 0x1ffffffc) {
    case INTC_STAT_ADDR: *value = intc_stat; return true;
    case INTC_MASK_ADDR: *value = intc_mask; return true;
    default: return false;
  }
}

bool ee_timer_intc_write(u32 address, u32 value) {
  if (is_timer_reg(address, 0x1fffffff)) {
    int n = int((address >> 11) & 3);
    EeTimer& t = ee_timers[n];
    switch (address & 0x30) {
      case 0x00:
        t.count = value & 0xffff;
        t.start = time_now();
        break;
      case 0x10: {
        // Read under the old mode, before the rate changes: 576 ticks gathered at bus/256 would
        // otherwise turn into 9216 at bus/16.
        u32 count = ee_timer_count(n);
        // Bits 10 and 11 are cleared by writing one; counting goes on without a jump.
        t.mode = (t.mode & ~u32(0x3ff)) & ~(value & (TM_EQUF | TM_OVFF));
        // Stored 0xc80 written with 0x480 gives 0x880: the compare flag goes, the overflow flag
        // stays.
        t.mode = (t.mode & ~u32(0x3ff)) | (value & 0x3ff);
        t.count = count;
        t.start = time_now();
        break;
      }
      case 0x20: t.compare = value & 0xffff; break;
      default: t.hold = value & 0xffff; break;
    }
    ee_timer_update(n);
    return true;
  }
  switch (address & 0x1ffffffc) {
    // Ones written to the status clear bits; ones written to the mask toggle them, so writing the
    // same mask twice restores it.
    case INTC_STAT_ADDR: intc_stat &= ~value; return true;
    case INTC_MASK_ADDR: intc_mask ^= value; return true;
    default: return false;
  }
}

void intc_raise(u32 cause) {
  // The cause is recorded before the budget is zeroed, so a pump run that this triggers finds it.
  intc_pending.fetch_or(1u << (cause & 31));
  loop_budget.store(0);
}

void intc_handlers_run(GuestContext& c, u32 cause) {
  // The status bit is set even for a masked cause, so a guest that polls still sees it.
  intc_stat |= 1u << (cause & 31);
  if (!(intc_mask & (1u << (cause & 31)))) return;
  for (const IrqHandler& h : intc_handlers) {
    if (h.in_use && h.enabled && h.cause == cause)
      guest_run_handler(c, h.handler, h.gp, cause, h.pass_arg ? h.arg : 0, 0);
  }
}

void dmac_handlers_run(GuestContext& c, u32 channel) {
  if (!(dmac_mask & (1u << (channel & 31)))) return;
  for (const IrqHandler& h : dmac_handlers) {
    if (h.in_use && h.enabled && h.cause == channel)
      guest_run_handler(c, h.handler, h.gp, channel, h.arg, 0);
  }
}

double next_deadline() {
  double d = vsync_deadline;
  if (guest_alarm_count)
    for (const GuestAlarm& a : guest_alarms)
      if (a.in_use && a.due < d) d = a.due;
  // The test for 0 keeps timers without an event from becoming the earliest deadline.
  for (const EeTimer& t : ee_timers)
    if (t.next_event != 0 && t.next_event < d) d = t.next_event;
  return d;
}

u32 cop0_mfc0(GuestContext& c, u32 reg) {
  switch (reg & 31) {
    // The u64 step makes the counter wrap at 32 bits, about every 14.6 seconds.
    case COP0_COUNT: return u32(u64(time_now() * COP0_COUNT_RATE));
    case COP0_STATUS:
      // EI and DI change only ie_flag, so the two enable bits are merged in at each read.
      return ie_flag ? (c.cop0[COP0_STATUS] | STATUS_IE_BITS) : (c.cop0[COP0_STATUS] & ~STATUS_IE_BITS);
    case COP0_PRID: return PRID_R5900;
    default: return c.cop0[reg & 31];
  }
}

void cop0_mtc0(GuestContext& c, u32 reg, u32 value) {
  c.cop0[reg & 31] = value;
  // Both bits are required: 0x10000 alone disables interrupts.
  if ((reg & 31) == COP0_STATUS) ie_flag = (value & STATUS_IE_BITS) == STATUS_IE_BITS;
}

void cop0_ei_di(GuestContext&, u32, u32 funct) {
  if ((funct & 0x3f) == 0x38) ie_flag = true;
  if ((funct & 0x3f) == 0x39) ie_flag = false;
}
