/*
 * Delivers the guest's asynchronous events from a single entry, event_pump, in a fixed order:
 * vertical blank, alarms, INTC causes, IOP packet, DMAC channels, timers. One reading of the time
 * serves the whole pass, and in_pump stops a handler that reaches the pump again from nesting
 * another pass. The vertical blank also drives two debugging aids set by environment variables,
 * which are looked up at the first blank after a reset and then remembered.
 */
#include "runtime/core/pump.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/calls.h"
#include "runtime/core/fatal.h"
#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/gs/display.h"
#include "runtime/iop/sif.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/iop/pad.h"

double vsync_deadline = VSYNC_PERIOD;
std::atomic<u32> vblank_count{0};

namespace {

constexpr u32 INTC_CAUSES_DELIVERED = 15;  // causes 0..14
constexpr u32 DMAC_CHANNELS = 10;

// PS2_TELEPORT "frame,x,y,z": at that vertical blank every object of the player's kind is
// moved once. The kind word and the position offsets are facts of the game's memory image.
constexpr u32 TELEPORT_KIND = 0x38b408;
constexpr u32 TELEPORT_SCAN_FROM = 0x400000;
constexpr u32 TELEPORT_OBJECT_BYTES = 0x910;
constexpr u32 TELEPORT_NODE_FIELD = 0x1d4;

// `read` records that the variable has been looked up, `armed` that a valid setting still waits
// for its blank. A setting without all four numbers never arms.
struct Teleport {
  bool read = false;
  bool armed = false;
  s32 frame = 0;
  f32 x = 0, y = 0, z = 0;
} g_teleport;

void teleport_check(u32 count) {
  if (!g_teleport.read) {
    g_teleport.read = true;
    if (const char* v = host::env_get("PS2_TELEPORT")) {
      int frame;
      float x, y, z;
      if (std::sscanf(v, "%d,%f,%f,%f", &frame, &x, &y, &z) == 4)
        g_teleport = {true, true, frame, x, y, z};
    }
  }
  // Both sides are widened to s64 so that a negative frame counts as already reached instead of
  // turning into a huge unsigned number.
  if (!g_teleport.armed || s64(count) < s64(g_teleport.frame)) return;
  const Teleport t = g_teleport;
  g_teleport.armed = false;
  // Only addresses on 16-byte boundaries are tried, and the bound keeps a whole object's bytes
  // inside RAM.
  for (u32 a = TELEPORT_SCAN_FROM; a + TELEPORT_OBJECT_BYTES < RAM_SIZE; a += 16) {
    if (mem_load32(a + 8) != TELEPORT_KIND) continue;
    // The mask reduces the guest pointer to an offset in RAM. If it is null or too near the end,
    // only the object's own position is written.
    const u32 node = mem_load32(a + TELEPORT_NODE_FIELD) & (RAM_SIZE - 1);
    if (node != 0 && node + 0x50 < RAM_SIZE) {
      mem_storef(node + 0x40, t.x);
      mem_storef(node + 0x44, t.y);
      mem_storef(node + 0x48, t.z);
    }
    mem_storef(a + 0x70, t.x);
    mem_storef(a + 0x74, t.y);
    mem_storef(a + 0x78, t.z);
    host::diag("[teleport] Tarvek obj %08x node %08x -> %.3f %.3f %.3f\n", a, node, double(t.x),
               double(t.y), double(t.z));
  }
}

// PS2_RAMDUMP_AT "n,m,...": guest RAM to "ramdump_<n>.bin" at those vertical blanks.
struct RamdumpAt {
  bool read = false;
  char list[256] = "";  // ",<value>," so that each number is found between commas
} g_ramdump_at;

void ramdump_check(u32 count) {
  if (!g_ramdump_at.read) {
    g_ramdump_at.read = true;
    if (const char* v = host::env_get("PS2_RAMDUMP_AT"))
      std::snprintf(g_ramdump_at.list, sizeof g_ramdump_at.list, ",%s,", v);
  }
  if (!g_ramdump_at.list[0]) return;
  char key[16];
  // The commas on both sides keep blank 12 from matching 112 or 120. The list must hold no spaces,
  // since ", 12," does not contain ",12,".
  std::snprintf(key, sizeof key, ",%u,", count);
  if (!std::strstr(g_ramdump_at.list, key)) return;
  char file_name[32];
  std::snprintf(file_name, sizeof file_name, "ramdump_%u.bin", count);
  guest_ramdump_to(file_name);
}

void vertical_blank(GuestContext& c, double now) {
  const u32 count = vblank_count.fetch_add(1, std::memory_order_relaxed) + 1;
  gs_vsync();
  pad_write_records(count);
  teleport_check(count);
  // Runs after the teleport and before the guest's handlers, so a dump shows the moved position
  // but none of this blank's handler work.
  ramdump_check(count);
  intc_handlers_run(c, INTC_VBLANK_START);
  intc_handlers_run(c, INTC_VBLANK_END);
  // Missed blanks are dropped, never replayed.
  vsync_deadline += VSYNC_PERIOD;
  // If the deadline was 1.000 and now is 1.050, one period more gives about 1.017, still past, so
  // the next blank is set to about 1.067.
  if (vsync_deadline < now) vsync_deadline = now + VSYNC_PERIOD;
}

void run_alarms(GuestContext& c, double now) {
  if (guest_alarm_count == 0) return;
  for (u32 i = 0; i < KERNEL_ALARM_COUNT; ++i) {
    GuestAlarm& a = guest_alarms[i];
    if (!a.in_use || now < a.due) continue;
    // The handler is called from this copy, as its record may already hold another alarm by then.
    const GuestAlarm fired = a;
    a.in_use = 0;  // freed first: the handler may set a new alarm in this record
    --guest_alarm_count;
    guest_run_handler(c, fired.handler, fired.gp, i + 1, fired.ticks, fired.arg);
  }
}

}  // namespace

// Clearing in_pump matters when a pass was left before its end: event_pump would otherwise return
// at once from then on.
void pump_reset() {
  g_teleport = Teleport{};
  g_ramdump_at = RamdumpAt{};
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
      // Cleared before the handlers run, so that the same cause raised again meanwhile stays
      // pending for the next pass instead of being wiped.
      intc_pending.fetch_and(~(1u << cause));
      intc_handlers_run(c, cause);
    }
  }

  sif_deliver_packet();

  // A channel that dmac_mask excludes keeps its pending bit and is delivered once the mask admits
  // it.
  if (u32 due = dmac_mask & dmac_pending.load()) {
    for (u32 ch = 0; ch < DMAC_CHANNELS; ++ch) {
      if (!(due & (1u << ch))) continue;
      dmac_pending.fetch_and(~(1u << ch));
      dmac_handlers_run(c, ch);
    }
  }

  // A next_event of 0 means nothing is scheduled; without that test it would count as due on every
  // pass.
  for (int n = 0; n < 4; ++n)
    if (ee_timers[n].next_event != 0 && ee_timers[n].next_event <= now) ee_timer_fire(c, n);

  in_pump = false;
}
