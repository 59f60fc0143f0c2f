// Frame capture (F9, PS2_CAPTURE_AT) and the renderer switch (F10, PS2_TOGGLE_GPU_AT). The
// window only raises the request flags; the work happens here, on the thread that owns the GS
// state, between packets.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

// Serves capture and renderer-switch requests when gs_capture_poll runs. The poll turns a frame
// trigger that has come due into the same atomic flag a key press raises, then handles the switch,
// closes a finished draw log and last starts a new capture. capture_start writes the memory images
// and summary and opens draw_log, which also marks a capture as running. gs_capture_frame_file
// then names the images of the frames that follow.
std::atomic<int> capture_request{0};
std::atomic<int> renderer_switch_request{0};
// -1 means undecided; once settled, 1 is the GPU renderer and 0 the CPU one.
std::atomic<int> gs_renderer{-1};

namespace gs_capture {

// The pad-controlled game object's class descriptor and its position fields: facts of the
// game's memory image, used only by the capture summary.
constexpr u32 PLAYER_DESCRIPTOR = 0x38B408;
constexpr u32 OBJECT_SCAN_FROM = 0x400000;
constexpr u32 OBJECT_SPAN = 2304;
constexpr u32 OBJECT_POS = 112;

bool triggers_read = false;
s64 capture_at = -1, toggle_at = -1;
u32 capture_next = 0;
std::FILE* draw_log = nullptr;
u32 first_frame = 0;
char frame_name[96] = "";

// An unset variable gives -1, which disables the trigger. Text without a number gives 0, which
// fires at the first poll.
s64 trigger(const char* name) {
  const char* v = host::env_get(name);
  return v ? s64(std::atoi(v)) : -1;
}

bool exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

void write_file(const char* path, const void* data, size_t bytes) {
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, bytes, f);
    std::fclose(f);
  }
}

void write_info(const char* path, u32 frame) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return;
  std::fprintf(f, "frame %d renderer %s\n", int(frame), gs_renderer.load() == 1 ? "gpu" : "cpu");
  std::fprintf(f, "pmode %llx dispfb1 %llx dispfb2 %llx display1 %llx\n",
               (unsigned long long)gs_priv.pmode.load(), (unsigned long long)gs_priv.dispfb1.load(),
               (unsigned long long)gs_priv.dispfb2.load(),
               (unsigned long long)gs_priv.display1.load());
  // The bound keeps a whole object span inside RAM. Every match is written, not just the first.
  for (u32 a = OBJECT_SCAN_FROM; a + OBJECT_SPAN < RAM_SIZE; a += 16) {
    if (mem_load32(a + 8) != PLAYER_DESCRIPTOR) continue;
    std::fprintf(f, "tarvek obj %08x pos %.3f %.3f %.3f\n", a, double(mem_loadf(a + OBJECT_POS)),
                 double(mem_loadf(a + OBJECT_POS + 4)), double(mem_loadf(a + OBJECT_POS + 8)));
  }
  std::fclose(f);
}

void capture_start(u32 frame) {
  // Batched drawing has to be flushed before the VRAM image is prepared and saved, or the image
  // would lack it.
  gs_batch_flush();
  gpu_capture_prepare();  // the VRAM image holds what the GPU drew
  ::mkdir("capture", 0777);
  // The info file alone marks a number as taken, so captures from earlier runs keep theirs.
  u32 n = capture_next;
  char path[64];
  for (;; ++n) {
    std::snprintf(path, sizeof path, "capture/%02u_info.txt", n);
    if (!exists(path)) break;
  }
  std::snprintf(path, sizeof path, "capture/%02u_ram.bin", n);
  write_file(path, g_ram, RAM_SIZE);
  std::snprintf(path, sizeof path, "capture/%02u_vram.raw", n);
  write_file(path, vram_base(), VRAM_BYTES);
  std::snprintf(path, sizeof path, "capture/%02u_info.txt", n);
  write_info(path, frame);
  std::snprintf(path, sizeof path, "capture/%02u_draws.txt", n);
  draw_log = std::fopen(path, "w");
  first_frame = frame + 1;
  std::snprintf(frame_name, sizeof frame_name, "capture/%02u_frame.bmp", n);
  host::diag("[gs] F9: capture %02u (frame %d)\n", n, int(first_frame));
  capture_next = n + 1;
}

}  // namespace gs_capture

using namespace gs_capture;

// The exchange succeeds only from -1, so a choice made meanwhile by another thread stands.
void gs_renderer_settle() {
  if (gs_renderer.load() != -1) return;
  int undecided = -1;
  gs_renderer.compare_exchange_strong(undecided, gpu_available() ? 1 : 0);
}

void gs_capture_reset() {
  if (draw_log) std::fclose(draw_log);
  draw_log = nullptr;
  triggers_read = false;
  capture_at = toggle_at = -1;
  capture_next = 0;
  first_frame = 0;
  frame_name[0] = 0;
  gs_renderer.store(-1);
  capture_request.store(0);
  renderer_switch_request.store(0);
}

void gs_capture_poll() {
  const u32 frame = vsync_count.load();
  if (!triggers_read) {
    triggers_read = true;
    capture_at = trigger("PS2_CAPTURE_AT");
    toggle_at = trigger("PS2_TOGGLE_GPU_AT");
  }
  // The comparison is >= so that a skipped frame number cannot miss the trigger; setting it to -1
  // makes it fire once.
  if (capture_at >= 0 && s64(frame) >= capture_at) {
    capture_at = -1;
    capture_request.store(1);
  }
  if (toggle_at >= 0 && s64(frame) >= toggle_at) {
    toggle_at = -1;
    renderer_switch_request.store(1);
  }

  if (renderer_switch_request.exchange(0)) {
    gs_batch_flush();
    gpu_renderer_switch();
  }

  // A capture started at frame 100 has first_frame 101, and its log closes at the first poll from
  // frame 105 on.
  if (draw_log && first_frame + 3 < frame) {
    std::fclose(draw_log);
    draw_log = nullptr;
    host::diag("[gs] F9: capture done\n");
  }

  if (draw_log || !capture_request.exchange(0)) return;  // a running capture keeps it pending
  capture_start(frame);
}

// Returns an empty string before any capture and outside the four frames after first_frame. With
// first_frame 101, frame 102 of capture 3 gives capture/03_frame_1.bmp. The 64-bit sum avoids
// wrapping.
std::string gs_capture_frame_file(u32 frame) {
  const size_t len = std::strlen(frame_name);
  if (len < 4 || frame <= first_frame || u64(frame) > u64(first_frame) + 4) return {};
  char name[128];
  std::snprintf(name, sizeof name, "%.*s_%d.bmp", int(len - 4), frame_name,
                int(frame - first_frame));
  return name;
}
