// The display read-out at each vertical blank (display circuits through PMODE, DISPFB and
// DISPLAY into one host picture, shots, frame statistics), the frame capture and renderer
// switch, and the window overlay's statistics.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>

#include "runtime/core/types.h"
#include "runtime/gs/vram.h"

// The vertical-blank work: CSR bits, the frame number, then the read-out. The read-out and the
// frame diagnostics run where the GS state lives: on the GS consumer thread (woken here), or
// at once when the GS runs synchronously or has not started yet.
void gs_vsync();
// Runs what is pending for the GS thread: capture and switch requests, then every queued
// vertical blank's read-out. Returns 1 when it produced a picture.
int gs_display_service();
// True while vertical blanks wait for the GS thread.
bool gs_display_pending();
// Reads one picture out of VRAM and presents it; frame names the shot files.
void gs_display_output(u32 frame, u64 pmode, u64 smode2, u64 dispfb, u64 display);
// Whether read-outs make the host picture (on from the start; a process that looks at no
// picture, such as the sweeps, which compare GS memory, turns it off: the flips are still
// counted). Kept across gs_display_reset.
void gs_display_set_pictures(bool on);
// The blocks the read-out of one circuit reads: its buffer's span up to the shown rectangle's
// last column and row, from DBX and DBY on (past the buffer's width in later rows of pages), all
// of VRAM where it passes VRAM's end.
VramSpan display_span(u64 smode2, u64 dispfb, u64 display);

// A top-down 24-bit BMP of pixels (R | G << 8 | B << 16); false when the file cannot be written.
bool bmp_write(const char* path, const u32* pixels, int width, int height);
// Bytes of one BMP row of that width, padding included.
inline u32 bmp_row_bytes(int width) { return u32(width) * 3 + (u32(width) & 3); }

// The host picture of the last read-out.
constexpr int DISPLAY_MAX = 1024;
extern u32 display_pixels[DISPLAY_MAX * DISPLAY_MAX];
extern int display_width, display_height;
// Read-outs that showed a new picture, and the longest gap between two of them.
extern std::atomic<u64> display_frames;
extern std::atomic<s32> display_max_interval_us;
// Running totals for the frame statistics that no other block keeps.
struct GsStats {
  std::atomic<u64> transfers{0};   // TRXDIR transfers started
  std::atomic<u64> huge_prims{0};  // primitives wider or taller than 1024 pixels
};
extern GsStats gs_stats;
// Forgets the display state and the cached settings (GS start-up).
void gs_display_reset();

// Requests from the window (F9, F10) or the trigger frames; taken by gs_capture_poll.
extern std::atomic<int> capture_request;
extern std::atomic<int> renderer_switch_request;
// Triggers, the renderer switch, the end and the start of a capture, in that order.
void gs_capture_poll();
// The capture set's draw log while frame lies within its four frames, else none (inline: every
// primitive asks).
namespace gs_capture {
extern std::FILE* draw_log;
extern u32 first_frame;
}  // namespace gs_capture
inline std::FILE* gs_capture_draw_file(u32 frame) {
  using namespace gs_capture;
  if (!draw_log || frame < first_frame || u64(frame) > u64(first_frame) + 3) return nullptr;
  return draw_log;
}
// The BMP name of the capture picture for frame, or empty when frame is not one of them.
std::string gs_capture_frame_file(u32 frame);
// The renderer choice: -1 undecided, 0 software, 1 GPU.
extern std::atomic<int> gs_renderer;
// Settles an undecided renderer choice: the GPU rasterizer when its device comes up (the first
// call tries it), else the software rasterizer.
void gs_renderer_settle();
// Forgets the open capture and the trigger frames (GS start-up).
void gs_capture_reset();

// The two overlay lines (200 characters each) at the current host time.
void overlay_text(char* line1, char* line2);
// Forgets the overlay's measuring period and player search (GS start-up).
void overlay_reset();
// Installs the GS side's window hooks (F9, F10, overlay text).
void gs_window_hooks_install();
