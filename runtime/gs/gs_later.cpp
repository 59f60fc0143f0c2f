// Minimal stand-ins for the GS blocks that are not built yet (see gs_later.h); each records
// that it was reached so the callers can be tested.
#include "runtime/gs/gs_later.h"


GsLaterLog gs_later_log{};
std::atomic<int> gs_renderer{-1};

// Will read out the displayed frame when the vertical blank has asked for it.
void gs_display_service() { ++gs_later_log.display_services; }

// Will report a pending display request.
bool gs_display_pending() { return false; }

// Will answer the draw file of the capture set in progress.
std::FILE* gs_capture_draw_file(u32) { return gs_later_log.capture_file; }

// Will let the sampling profiler sample the GS thread.
void profiler_target_gs_thread(std::thread::native_handle_type) {}
