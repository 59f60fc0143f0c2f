// The window overlay's two lines (frame rate and the player's position) and the hooks that
// connect the window's keys to the GS requests.
#include <cstdio>
#include <mutex>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/clock.h"
#include "runtime/host/window.h"

namespace gs_overlay {

constexpr u32 PLAYER_DESCRIPTOR = 0x38b408;
constexpr u32 SEARCH_FROM = 0x400000;
constexpr u32 SEARCH_SPAN = 2304;
constexpr u32 POSITION = 112;
constexpr s64 SEARCH_INTERVAL_NS = 999 * 1000000ll;

// Painted only by the window thread; the lock keeps tests and the window apart.
std::mutex lock;
bool started = false;
s64 period_start = 0;
u64 frames_start = 0;
u32 vsync_start = 0;
double fps = 0, ms_per_frame = 0, worst_ms = 0, vsync_per_s = 0;
u32 player = 0;  // guest RAM offset of the player object, 0 = none
bool searched = false;
s64 last_search = 0;

// Guest RAM is read while the guest runs: word loads that may see torn or stale values, as
// the overlay accepts.
u32 ram_word(u32 offset) { return __atomic_load_n(reinterpret_cast<u32*>(g_ram + offset), __ATOMIC_RELAXED); }
f32 ram_float(u32 offset) { return f32_from_bits(ram_word(offset)); }

void measure(s64 now) {
  const u64 frames = display_frames.load();
  const u32 vsyncs = vsync_count.load();
  if (!started) {
    started = true;
    period_start = now;
    frames_start = frames;
    vsync_start = vsyncs;
    display_max_interval_us.exchange(0);
    return;
  }
  const double elapsed = double(now - period_start) / double(host::NS_PER_SECOND);
  if (elapsed < 0.5) return;
  const u64 shown = frames - frames_start;
  fps = double(shown) / elapsed;
  ms_per_frame = shown ? elapsed * 1000.0 / double(shown) : 0.0;
  worst_ms = double(display_max_interval_us.exchange(0)) * 0.001;
  vsync_per_s = double(vsyncs - vsync_start) / elapsed;
  period_start = now;
  frames_start = frames;
  vsync_start = vsyncs;
}

void find_player(s64 now) {
  if (player && ram_word(player + 8) == PLAYER_DESCRIPTOR) return;
  player = 0;
  if (searched && now - last_search <= SEARCH_INTERVAL_NS) return;
  searched = true;
  last_search = now;
  for (u32 a = SEARCH_FROM; a + SEARCH_SPAN <= RAM_SIZE - 1; a += 16)
    if (ram_word(a + 8) == PLAYER_DESCRIPTOR) {
      player = a;
      return;
    }
}

void capture_key() { capture_request.exchange(1); }
void renderer_switch_key() { renderer_switch_request.exchange(1); }

}  // namespace gs_overlay

using namespace gs_overlay;

void overlay_text(char* line1, char* line2) {
  std::lock_guard<std::mutex> hold(lock);
  const s64 now = host::clock_now_ns();
  measure(now);
  std::snprintf(line1, host::OVERLAY_LINE_CHARS,
                " FPS %5.1f   frame %6.1f ms (worst %6.1f ms)   vsync/s %5.1f   %s ", fps,
                ms_per_frame, worst_ms, vsync_per_s, gs_renderer_name());
  find_player(now);
  const int vsync = int(vsync_count.load());
  if (player)
    std::snprintf(line2, host::OVERLAY_LINE_CHARS,
                  " Tarvek  x %.2f  y %.2f  z %.2f   vsync %d   (F8 hides) ",
                  double(ram_float(player + POSITION)), double(ram_float(player + POSITION + 4)),
                  double(ram_float(player + POSITION + 8)), vsync);
  else
    std::snprintf(line2, host::OVERLAY_LINE_CHARS,
                  " Tarvek: not in a level   vsync %d   (F8 hides) ", vsync);
}

void overlay_reset() {
  std::lock_guard<std::mutex> hold(lock);
  started = searched = false;
  period_start = last_search = 0;
  frames_start = 0;
  vsync_start = 0;
  fps = ms_per_frame = worst_ms = vsync_per_s = 0;
  player = 0;
}

void gs_window_hooks_install() {
  host::WindowHooks h;
  h.capture_key = capture_key;
  h.renderer_switch_key = renderer_switch_key;
  h.overlay_text = overlay_text;
  host::window_set_hooks(h);
}
