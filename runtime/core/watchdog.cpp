/*
 * A detached background thread wakes at a fixed period and logs a snapshot of the guest: its
 * current loop address, new game log lines and the state of its threads. One state object carries
 * over from pass to pass, so a pass can tell a stuck loop from a moving one and printed text from
 * new text. A loop address that stays put also triggers a RAM dump.
 */
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/core/diagnostics.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/gs/gif.h"


namespace {

constexpr int64_t WATCHDOG_PERIOD_NS = 3 * host::NS_PER_SECOND;

// Each byte is XORed in before the multiply, so the order of the bytes counts; a length of zero
// returns the starting value.
u32 fnv1a(const u8* text, size_t length) {
  u32 h = 0x811c9dc5;
  for (size_t i = 0; i < length; ++i) h = (h ^ text[i]) * 0x01000193;
  return h;
}

struct ThreadLine {
  u32 id, status, wait_type, wait_id, ra;
  s32 priority;
};

}  // namespace

void watchdog_pass(WatchdogState& s) {
  const u32 loop = loop_pc.load(std::memory_order_relaxed);
  // Counts repeats, not readings: after a different address, readings A, A, A, B, B give 0, 1, 2,
  // 0, 1, so the dump at the end runs on the second A and the second B.
  s.same = loop == s.prev_loop ? s.same + 1 : 0;
  s.prev_loop = loop;

  // Slots and contexts are read under the slot lock, so that a thread deleted meanwhile
  // cannot take its context away; the guest's registers themselves are read as they are.
  u32 a0 = 0, a1 = 0, ra = 0, current = 0;
  // Filled under the lock and printed after its release, so logging never holds up code waiting
  // for the slots.
  ThreadLine lines[THREAD_SLOTS];
  u32 line_count = 0;
  {
    std::lock_guard<std::mutex> hold(thread_slots_lock);
    current = std::atomic_ref<u32>(current_thread_id).load(std::memory_order_relaxed);
    // The id is unsigned, so this one bound also rejects a negative value before it indexes the
    // table.
    if (current < THREAD_SLOTS && guest_threads[current].context) {
      const GuestContext& c = *guest_threads[current].context;
      a0 = c.gpr[R_A0].w[0];
      a1 = c.gpr[R_A1].w[0];
      ra = c.gpr[R_RA].w[0];
    }
    for (u32 id = 1; id < THREAD_SLOTS; ++id) {
      const GuestThread& t = guest_threads[id];
      if (!t.in_use) continue;
      lines[line_count++] = {id, t.status, t.wait_type, t.wait_id,
                             t.context ? t.context->gpr[R_RA].w[0] : 0, t.priority};
    }
  }

  host::diag("[watch] t=%.0fs thread=%d loop=0x%08x%s vsyncs=%u a0=%08x a1=%08x ra=%08x\n",
             time_now(), int(current), loop, s.same > 0 ? " (same)" : "",
             vblank_count.load(std::memory_order_relaxed), a0, a1, ra);

  if (g_ram) {
    for (u32 i = 0; i < GAME_LOG_LINES; ++i) {
      // A copy: the game may be rewriting the line right now.
      u8 text[GAME_LOG_LINE_BYTES + 1];
      std::memcpy(text, g_ram + GAME_LOG_ADDR + i * GAME_LOG_LINE_BYTES, GAME_LOG_LINE_BYTES);
      text[GAME_LOG_LINE_BYTES] = 0;
      if (text[0] == 0) continue;
      const size_t length = std::strlen(reinterpret_cast<const char*>(text));
      const u32 h = fnv1a(text, length);
      // The flag is needed because a hash alone cannot mark a line as not yet printed. A line that
      // is blanked and later refilled with the same text stays silent, since blank lines leave the
      // stored hash alone.
      if (s.printed[i] && s.hash[i] == h) continue;
      s.printed[i] = true;
      s.hash[i] = h;
      host::diag("[game] %.128s\n", reinterpret_cast<const char*>(text));
      if (std::strstr(reinterpret_cast<const char*>(text), "Loading respawn ID")) {
        u32 expected = 0;
        // The exchange succeeds only while the mark is 0, so later sightings keep the first
        // nonzero frame.
        respawn_frame_mark.compare_exchange_strong(expected, vsync_count.load());
      }
    }
  }

  if (host::env_set("PS2_GFXSTATS")) {
    gif_stats_print();
    vif_stats_print();
    vu_stats_print();
  }

  for (u32 i = 0; i < line_count; ++i) {
    const ThreadLine& t = lines[i];
    host::diag("   thread %d prio=%d status=%d wait=%d/%d ra=%08x\n", int(t.id), t.priority,
               int(t.status), int(t.wait_type), int(t.wait_id), t.ra);
  }

  if (s.same == 1) guest_ramdump();  // once per stuck episode
}

void watchdog_start() {
  static std::once_flag started;
  std::call_once(started, [] {
    std::thread([] {
      static WatchdogState state;
      for (;;) {
        // Sleeping first puts the first report one full period after the start.
        host::sleep_ns(WATCHDOG_PERIOD_NS);
        watchdog_pass(state);
      }
    }).detach();
  });
}
