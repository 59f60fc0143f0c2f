#include "runtime/core/pump.h"

#include "runtime/core/calls.h"
#include "runtime/core/kernel.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/iop/sif.h"

double vsync_deadline = VSYNC_PERIOD;
std::atomic<u32> vblank_count{0};

namespace {

constexpr u32 INTC_CAUSES_DELIVERED = 15;  // causes 0..14
constexpr u32 DMAC_CHANNELS = 10;

void vertical_blank(GuestContext& c, double now) {
  vblank_count.fetch_add(1, std::memory_order_relaxed);
  intc_handlers_run(c, INTC_VBLANK_START);
  intc_handlers_run(c, INTC_VBLANK_END);
  // Missed blanks are dropped, never replayed.
  vsync_deadline += VSYNC_PERIOD;
  if (vsync_deadline < now) vsync_deadline = now + VSYNC_PERIOD;
}

void run_alarms(GuestContext& c, double now) {
  for (u32 i = 0; i < KERNEL_ALARM_COUNT; ++i) {
    GuestAlarm& a = guest_alarms[i];
    if (!a.in_use || now < a.due) continue;
    const GuestAlarm fired = a;
    a.in_use = 0;  // freed first: the handler may set a new alarm in this record
    guest_run_handler(c, fired.handler, fired.gp, i + 1, fired.ticks, fired.arg);
  }
}

}  // namespace

void pump_reset() {
  vsync_deadline = VSYNC_PERIOD;
  vblank_count.store(0);
  in_pump = false;
}

void event_pump(GuestContext& c, bool force) {
  if (in_pump || (!ie_flag && !force)) return;
  in_pump = true;
  const double now = time_now();

  if (now >= vsync_deadline) vertical_blank(c, now);

  run_alarms(c, now);

  if (u32 pending = intc_pending.load()) {
    for (u32 cause = 0; cause < INTC_CAUSES_DELIVERED; ++cause) {
      if (!(pending & (1u << cause))) continue;
      intc_pending.fetch_and(~(1u << cause));
      intc_handlers_run(c, cause);
    }
  }

  sif_deliver_packet();

  if (u32 due = dmac_mask & dmac_pending.load()) {
    for (u32 ch = 0; ch < DMAC_CHANNELS; ++ch) {
      if (!(due & (1u << ch))) continue;
      dmac_pending.fetch_and(~(1u << ch));
      dmac_handlers_run(c, ch);
    }
  }

  for (int n = 0; n < 4; ++n)
    if (ee_timers[n].next_event != 0 && ee_timers[n].next_event <= now) ee_timer_fire(c, n);

  in_pump = false;
}
