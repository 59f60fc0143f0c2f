// Entry points of the GS blocks that are not built yet: the display read-out, the profiler,
// the capture set and the renderer choice. The register, transfer and primitive code calls
// them where they belong; gs_later.cpp holds minimal stand-ins that record what reaches them.
#pragma once
#include <atomic>
#include <cstdio>
#include <thread>

#include "runtime/core/types.h"
#include "runtime/gs/gs_regs.h"

// Runs the display read-out when a request is pending.
void gs_display_service();
// True while a display request is pending.
bool gs_display_pending();
// Hands the GS consumer thread to the sampling profiler.
void profiler_target_gs_thread(std::thread::native_handle_type thread);
// The capture set's open draw file while frame lies within the frames it names, else none.
std::FILE* gs_capture_draw_file(u32 frame);
// The renderer choice: -1 undecided, 0 software, 1 GPU.
extern std::atomic<int> gs_renderer;

// What reached the stand-ins (read by tests).
struct GsLaterLog {
  u64 display_services;
  std::FILE* capture_file;  // what gs_capture_draw_file answers
};
extern GsLaterLog gs_later_log;
