// The display read-out: each vertical blank's registers are queued for the GS consumer thread,
// which owns VRAM, so the picture is read between packets without racing the drawing.
#include "runtime/gs/display.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/state.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "runtime/gs_gpu/gpu_display.h"
#include "runtime/gs_gpu/gpu_kick.h"
#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"

// Turns the display registers of each vertical blank into a host picture, with optional logs,
// dumps and shots. gs_vsync snapshots the registers and pushes a request; gs_display_service pops
// requests in order and passes them to frame_work. That runs the diagnostics, waits for queued
// drawing that touches the shown rectangle, then calls the GPU or the software read-out. A lock
// covers the request ring, while the flip marks, cached settings and statistics bases are plain
// variables that rely on being used from the servicing thread.
u32 display_pixels[DISPLAY_MAX * DISPLAY_MAX];
int display_width = 0, display_height = 0;
std::atomic<u64> display_frames{0};
std::atomic<s32> display_max_interval_us{0};
GsStats gs_stats;

namespace gs_display {

// One vertical blank's display registers, as the guest had them at that blank.
struct VsyncRequest {
  u32 frame;
  u64 pmode, smode2, dispfb1, dispfb2, display1, display2;
};
// The GS thread may fall behind by a few blanks; beyond that the oldest are dropped.
constexpr int REQUEST_SLOTS = 16;
struct RequestRing {
  std::mutex lock;
  VsyncRequest slots[REQUEST_SLOTS];
  // head is the oldest request; the next free slot is (head + count) % REQUEST_SLOTS. With head 14
  // and count 3 the requests lie in slots 14, 15 and 0.
  int head = 0, count = 0;
  // Mirrors count, so that gs_display_pending can be asked in the GS thread's polling loops
  // without taking the lock.
  std::atomic<int> pending{0};
};
RequestRing ring;

// Flip statistics (GS thread).
s64 last_flip_ns = -1;
u64 last_dispfb = 0;

// Settings, read once.
bool settings_read = false;
s64 shot_interval = 0;
s64 fblog_start = -1;
s64 vramdump_frame = 0;

// Bases of the growth figures of the statistics report.
u64 fragments_base = 0;
double raster_base = 0.0;
struct GpuBase {
  u64 pairs, tiles, copies, bytes, timer_sets;
  u64 timer_ops[GPU_T_COUNT];
  double timer_ms[GPU_T_COUNT];
};
GpuBase gpu_base{};

// Both gs_display_service and gs_display_output call this, since the read-out can also be entered
// directly. The defaults switch each feature off: 0 for shots and the VRAM dump, -1 for the
// frame-buffer log, where frame 0 is a valid start.
void read_settings() {
  if (settings_read) return;
  settings_read = true;
  shot_interval = host::env_int("PS2_SHOT", 0);
  fblog_start = host::env_int("PS2_FBLOG", -1);
  vramdump_frame = host::env_int("PS2_VRAMDUMP", 0);
}

bool pop(VsyncRequest& out) {
  std::lock_guard<std::mutex> hold(ring.lock);
  if (ring.count == 0) return false;
  // Copied out, so the frame work runs without the lock and a long read-out does not hold up
  // gs_vsync.
  out = ring.slots[ring.head];
  ring.head = (ring.head + 1) % REQUEST_SLOTS;
  --ring.count;
  ring.pending.store(ring.count);
  return true;
}

void push(const VsyncRequest& r) {
  std::lock_guard<std::mutex> hold(ring.lock);
  // With head 5 and count 16, head becomes 6 and count 15; the new request goes to (6 + 15) % 16 =
  // 5, the slot just given up.
  if (ring.count == REQUEST_SLOTS) {  // drop the oldest
    ring.head = (ring.head + 1) % REQUEST_SLOTS;
    --ring.count;
  }
  ring.slots[(ring.head + ring.count) % REQUEST_SLOTS] = r;
  ++ring.count;
  ring.pending.store(ring.count);
}

void fb_log(const VsyncRequest& r) {
  // A window of 120 frames: a start of 300 logs frames 300 to 419.
  if (fblog_start >= 0 && s64(r.frame) >= fblog_start && s64(r.frame) < fblog_start + 120) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "[fb] f%d pmode=%llx dispfb1=%llx dispfb2=%llx draws:",
                          int(r.frame), (unsigned long long)r.pmode,
                          (unsigned long long)r.dispfb1, (unsigned long long)r.dispfb2);
    for (const GsFbTally& t : gs_fb_tally) {
      // snprintf returns the length it wanted to write, so n can pass the end of line. Stopping
      // here keeps the remaining size from wrapping to a huge unsigned value.
      if (!t.count || n >= int(sizeof line)) break;
      n += std::snprintf(line + n, sizeof line - size_t(n), " fbp%x x%u", t.fbp, t.count);
    }
    host::diag("%s\n", line);
  }
  // Cleared whether or not the line was logged, so a tally never carries over into a later
  // request's log.
  for (GsFbTally& t : gs_fb_tally) t = {};
}

// frame_work calls this on frames divisible by 120, which is why the per-vsync figures divide by
// 120. Some figures are running totals, others growth since the last report, so the bases may move
// only after they have been used.
void stats_report(const VsyncRequest& r) {
  using ull = unsigned long long;
  host::diag(
      "[gs] f%d pmode=%llx smode2=%llx dispfb1=%llx display1=%llx dispfb2=%llx display2=%llx "
      "prims=%d frame1=%llx frame2=%llx\n",
      int(r.frame), ull(r.pmode), ull(r.smode2), ull(r.dispfb1), ull(r.display1), ull(r.dispfb2),
      ull(r.display2), gs.vertex_kicks, ull(gs.ctx[0].frame), ull(gs.ctx[1].frame));
  const u64 flushes = gs_flush_stats.flushes.load(), flushed = gs_flush_stats.prims.load();
  const double raster_s = gs_flush_stats.seconds.load();
  host::diag(
      "[gs]   transfers %llu, image bytes %llu, GS time %.1f s, raster %.1f s, huge prims %llu, "
      "texcache %llu hits %llu builds, %llu flushes (%.1f prims each)\n",
      ull(gs_stats.transfers.load()), ull(gs_image_bytes.load()), gif_queue.seconds.load(),
      raster_s, ull(gs_stats.huge_prims.load()), ull(tex_cache_uses.load()),
      ull(tex_cache_decodes.load()), ull(flushes), flushes ? double(flushed) / double(flushes) : 0.0);
  const u64 fragments = raster_fragment_total();
  const u64 d = fragments - fragments_base;
  // Growth of 24,000,000 fragments in 0.5 s of raster time prints as 0.20 M per vsync and 48.0
  // Mfrag/s.
  const double dt = raster_s - raster_base;
  host::diag(
      "[gs]   fragments: %.2f M per vsync, %.1f Mfrag/s of raster time; GPU view-conflict "
      "flushes %llu, write-after-read flushes %llu, VRAM copies %llu\n",
      double(d) / 120 / 1000000, dt > 0 ? double(d) / dt / 1000000 : 0.0,
      ull(gpu_kick_stats.view_conflict_flushes.load()), ull(gpu_kick_stats.write_after_read_flushes.load()),
      ull(gpu_build_stats.copy_ranges.load()));
  const GpuCoherenceStats& cs = gpu_coherence_stats;
  host::diag(
      "[gs]   readbacks by site: clut %llu fallback %llu partial-upload %llu local-copy %llu "
      "display %llu\n",
      ull(cs.by_site[RB_CLUT].load()), ull(cs.by_site[RB_FALLBACK].load()),
      ull(cs.by_site[RB_PARTIAL_UPLOAD].load()), ull(cs.by_site[RB_LOCAL_COPY].load()),
      ull(cs.by_site[RB_DISPLAY].load()));
  const GpuSubmitStats& ss = gpu_submit_stats;
  host::diag("[gs]   GPU waits: %llu readbacks %.1f s, dynamic Map %.1f s, uploads %.1f s, dispatch %.1f s\n",
             ull(cs.readbacks.load()), cs.readback_seconds.load(), ss.map_seconds.load(),
             ss.upload_seconds.load(), ss.dispatch_seconds.load());
  const u64 pairs = gpu_build_stats.tile_prims.load(), tiles = gpu_build_stats.tiles.load();
  const u64 copies = gpu_build_stats.copy_ranges.load(), bytes = ss.copied_bytes.load();
  host::diag("[gs]   GPU work: %.1f k tile-prim pairs, %.1f k tiles, %.1f texture copies (%.2f MB) per vsync\n",
             double(pairs - gpu_base.pairs) / 120 / 1000, double(tiles - gpu_base.tiles) / 120 / 1000,
             double(copies - gpu_base.copies) / 120, double(bytes - gpu_base.bytes) / 120 / 1048576);
  gpu_base.pairs = pairs;
  gpu_base.tiles = tiles;
  gpu_base.copies = copies;
  gpu_base.bytes = bytes;
  const u64 sets = ss.timer_sets.load(std::memory_order_acquire);
  // An unchanged set count means no new timer samples: the line is left out and the timer bases
  // stay, so the next line covers the whole gap.
  if (sets != gpu_base.timer_sets) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "[gs]   GPU time per 120 vsyncs (sampled):");
    for (int c = 0; c < GPU_T_COUNT && n < int(sizeof line); ++c) {
      const u64 ops = ss.timer_ops[c].load(std::memory_order_acquire);
      const double ms = ss.timer_ms[c].load(std::memory_order_acquire);
      n += std::snprintf(line + n, sizeof line - size_t(n), " %s %.0f ms (%llu ops)", gpu_timer_names[c],
                         ms - gpu_base.timer_ms[c], ull(ops - gpu_base.timer_ops[c]));
      gpu_base.timer_ms[c] = ms;
      gpu_base.timer_ops[c] = ops;
    }
    host::diag("%s\n", line);
    gpu_base.timer_sets = sets;
  }
  // Uses the values read above, not fresh ones, so growth during the printing falls into the next
  // report.
  fragments_base = fragments;
  raster_base = raster_s;
}

// Writes a headerless 1024 by 1024 image of 32-bit pixels, 4,194,304 bytes, replacing any earlier
// dump. The width argument 16 counts units of 64 pixels.
void vram_dump() {
  std::FILE* f = std::fopen("vram.raw", "wb");
  if (!f) return;
  static u32 row[1024];
  for (u32 y = 0; y < 1024; ++y) {
    for (u32 x = 0; x < 1024; ++x) row[x] = vram_read(PSMCT32, 0, 16, x, y);
    std::fwrite(row, 4, 1024, f);
  }
  std::fclose(f);
}

// What one read-out shows: the displayed rectangle of the buffer.
struct DisplayGeometry {
  u32 base, psm, fbw, dbx, dby, width, height;
};
// Decodes the registers into pixels and blocks. Both display_span and gs_display_output use it, so
// the area waited for is the area read.
DisplayGeometry display_geometry(u64 smode2, u64 dispfb, u64 display) {
  DisplayGeometry g;
  // The field counts pages of 32 blocks: a value of 70 gives block 2240.
  g.base = u32(dispfb & 0x1FF) * 32;
  g.psm = u32((dispfb >> 15) & 0x1F);
  g.dbx = u32((dispfb >> 32) & 0x7FF);
  g.dby = u32((dispfb >> 43) & 0x7FF);
  g.fbw = u32((dispfb >> 9) & 0x3F);
  const u32 magh = u32((display >> 23) & 0xF), magv = u32((display >> 27) & 3);
  const u32 dw = u32((display >> 32) & 0xFFF), dh = u32((display >> 44) & 0x7FF);
  // The display size is in output units, the magnification fields hold the factor less one. DW
  // 2559 with MAGH 3 gives 2560 / 4 = 640 columns.
  g.height = (dh + 1) / (magv + 1);
  // Done before the range check below, so a height of 1 becomes 0 here and takes the fallback
  // size.
  if ((smode2 & 3) == 1) g.height &= ~1u;  // interlaced frame mode shows line pairs
  g.width = (dw + 1) / (magh + 1);
  // Keeps the picture within display_pixels and both sides nonzero, which display_span needs for
  // its subtractions. One bad side replaces both.
  if (g.width == 0 || g.height == 0 || g.width > DISPLAY_MAX || g.height > DISPLAY_MAX) {
    g.width = 640;
    g.height = 448;
  }
  // Rounds up to whole units of 64 pixels, after the fallback has settled the width: 640 gives 10.
  if (g.fbw == 0) g.fbw = (g.width + 63) >> 6;
  return g;
}

}  // namespace gs_display

VramSpan display_span(u64 smode2, u64 dispfb, u64 display) {
  const gs_display::DisplayGeometry g = gs_display::display_geometry(smode2, dispfb, display);
  return psm_area_span(g.psm, g.base, g.fbw, g.dbx + g.width - 1, g.dby + g.height - 1);
}

namespace gs_display {

// The frame work of one vertical blank, on the thread that owns the GS state.
void frame_work(const VsyncRequest& r) {
  // Called at every request even with logging off, because it also clears the tallies.
  fb_log(r);
  if (std::getenv("PS2_GFXSTATS") && r.frame % 120 == 0) stats_report(r);
  if (vramdump_frame != 0 && s64(r.frame) == vramdump_frame) {
    // Primitives still in the batch have not reached VRAM and would be missing from the dump.
    gs_batch_flush();
    vram_dump();
  }
  // Circuit 2 wins when both are enabled. With neither enabled circuit 1's registers are passed
  // on, and gs_display_output presents no picture.
  const bool two = (r.pmode & 2) != 0;
  const u64 dispfb = two ? r.dispfb2 : r.dispfb1, display = two ? r.display2 : r.display1;
  // The queued primitives that draw the shown rectangle belong in the picture; the others go
  // on. It reaches to the page of its last column and row (from DBX and DBY on), which past the
  // buffer's width lies in a later row of pages.
  const VramSpan shown = display_span(r.smode2, dispfb, display);
  gs_batch_wait_writes(shown.lo, shown.hi);
  if (gpu_renderer_active())
    gpu_display_frame(r.frame, r.pmode, r.smode2, dispfb, display);  // shown once staged
  else
    gs_display_output(r.frame, r.pmode, r.smode2, dispfb, display);
}

}  // namespace gs_display

using namespace gs_display;

// Queued blanks are discarded, and pending is zeroed with count under the lock so the two agree.
void gs_display_reset() {
  std::lock_guard<std::mutex> hold(ring.lock);
  ring.head = ring.count = 0;
  ring.pending.store(0);
  last_flip_ns = -1;
  last_dispfb = 0;
  settings_read = false;
  fragments_base = 0;
  raster_base = 0.0;
  gpu_base = GpuBase{};
  gpu_display_ring_reset();
  display_width = display_height = 0;
  display_frames.store(0);
  display_max_interval_us.store(0);
  gs_stats.transfers.store(0);
  gs_stats.huge_prims.store(0);
}

void gs_vsync() {
  gs_priv.csr.fetch_or(8);        // VSINT
  gs_priv.csr.fetch_xor(0x2000);  // FIELD
  const u32 frame = vsync_count.fetch_add(1) + 1;
  // The registers are copied on the calling thread, so later guest writes cannot change this
  // blank. The push comes before the wake-up, or the GS thread could find nothing pending and
  // sleep again.
  push({frame, gs_priv.pmode.load(), gs_priv.smode2.load(), gs_priv.dispfb1.load(),
        gs_priv.dispfb2.load(), gs_priv.display1.load(), gs_priv.display2.load()});
  // Before the first packet there is no GS thread: the state is this thread's.
  if (!gif_queue.initialised.load())
    gs_display_service();
  else
    gs_thread_kick();  // synchronous GS: runs the service here
}

// Capture and switch requests wait for the next vertical blank's wake-up: a request that must
// stay pending (a capture while one runs) would otherwise keep the GS thread spinning.
bool gs_display_pending() { return ring.pending.load() != 0; }

int gs_display_service() {
  read_settings();
  if (gs_renderer.load() == -1) gs_renderer_settle();  // the read-out needs the renderer choice
  gs_capture_poll();
  int produced = 0;
  VsyncRequest r;
  // The lock is taken per request, so blanks that arrive during frame_work are served in the same
  // call.
  while (pop(r)) {
    frame_work(r);
    produced = 1;
  }
  if (!produced && gpu_display_ring_pending()) gpu_display_ring_poll(false);
  return produced;
}

bool bmp_write(const char* path, const u32* pixels, int width, int height) {
  // Checked before the file is opened, so an empty picture leaves an existing file untouched.
  if (width <= 0 || height <= 0) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // Rows are padded to a multiple of 4 bytes: width 5 takes 15 + 1 = 16.
  const u32 row_bytes = bmp_row_bytes(width);
  u8 h[54] = {};
  auto put16 = [&h](int at, u32 v) {
    h[at] = u8(v);
    h[at + 1] = u8(v >> 8);
  };
  auto put32 = [&h](int at, u32 v) {
    for (int i = 0; i < 4; ++i) h[at + i] = u8(v >> (8 * i));
  };
  put16(0, 0x4D42);
  put32(2, 54 + u32(height) * row_bytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, u32(width));
  put32(22, u32(-height));  // top-down rows
  put16(26, 1);
  put16(28, 24);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  // Zeroed once; the pixel loop never writes the padding bytes, so they stay zero in every row.
  u8* row = static_cast<u8*>(std::calloc(row_bytes, 1));
  for (int y = 0; ok && row && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const u32 v = pixels[size_t(y) * size_t(width) + size_t(x)];
      // BMP stores blue first, while the pixel has red in its low byte: 0x332211 is written as 33
      // 22 11.
      row[x * 3] = u8(v >> 16);
      row[x * 3 + 1] = u8(v >> 8);
      row[x * 3 + 2] = u8(v);
    }
    ok = std::fwrite(row, 1, row_bytes, f) == row_bytes;
  }
  std::free(row);
  // fclose comes first in the test so the file is closed after a failed write too, and data that
  // fails to reach the file at closing also gives false.
  return std::fclose(f) == 0 && ok;
}

namespace gs_display {
std::atomic<bool> pictures{true};
}  // namespace gs_display

// Relaxed order is enough: the flag publishes no other data.
void gs_display_set_pictures(bool on) { pictures.store(on, std::memory_order_relaxed); }

void gs_display_output(u32 frame, u64 pmode, u64 smode2, u64 dispfb, u64 display) {
  read_settings();
  // Flip rule: a new buffer shown, or the shown buffer drawn into, is a new picture.
  if (dispfb != last_dispfb || display_drawn.load()) {
    display_frames.fetch_add(1);
    const s64 now = host::clock_now_ns();
    if (last_flip_ns >= 0) {
      const s64 us = (now - last_flip_ns) / 1000;
      // Clamped before narrowing, so a very long gap cannot turn negative.
      const s32 interval = us > 0x7FFFFFFF ? 0x7FFFFFFF : s32(us);
      if (interval > display_max_interval_us.load()) display_max_interval_us.exchange(interval);
    }
    last_flip_ns = now;
  }
  last_dispfb = dispfb;
  // Cleared before the early returns below, so flips are counted the same with pictures off or
  // both circuits disabled.
  display_drawn.store(false);
  if (!pictures.load(std::memory_order_relaxed)) return;

  if ((pmode & 3) == 0) {
    host::window_present(nullptr, 0, 0);
    return;
  }

  const DisplayGeometry g = display_geometry(smode2, dispfb, display);
  const u32 psm = g.psm, base = g.base, fbw = g.fbw, dbx = g.dbx, dby = g.dby;
  const u32 width = g.width, height = g.height;
  const bool c16 = psm == PSMCT16 || psm == PSMCT16S;
  for (u32 y = 0; y < height; ++y) {
    // Rows are packed at the picture's own width, not at DISPLAY_MAX: at width 640 row 2 starts at
    // index 1280. bmp_write expects the same layout.
    u32* out = display_pixels + size_t(y) * width;
    for (u32 x = 0; x < width; ++x) {
      const u32 v = vram_read(psm, base, fbw, dbx + x, dby + y);
      // Each 5-bit channel moves to the top of its byte with the low bits zero, and bit 15 is
      // dropped: 0x7FFF becomes 0xF8F8F8.
      out[x] = c16 ? (v & 0x1F) << 3 | ((v >> 5) & 0x1F) << 11 | ((v >> 10) & 0x1F) << 19
                   : v & 0xFFFFFF;
    }
  }
  display_width = int(width);
  display_height = int(height);

  std::string name = gs_capture_frame_file(frame);
  // A capture's name takes precedence, so a frame that is due for both writes one file. An
  // interval of 60 names frame 120 frames/f00120.bmp.
  if (name.empty() && shot_interval > 0 && frame % u64(shot_interval) == 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "frames/f%05d.bmp", int(frame));
    name = buf;
  }
  if (!name.empty()) {
    // The result is ignored because the call fails whenever the directory already exists.
    if (name.starts_with("frames/")) ::mkdir("frames", 0777);
    bmp_write(name.c_str(), display_pixels, int(width), int(height));
  }
  host::window_present(display_pixels, s32(width), s32(height));
}
