// Costs of the vertical blank's display read-out, of handing a picture to the window, and of
// one profiler sample.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/profiler.h"
#include "runtime/gs/vram.h"
#include "runtime/host/window.h"

namespace {

void setup() {
  static bool done = [] {
    setenv("PS2_NOWINDOW", "1", 1);
    gs_init();
    host::win_init();
    return true;
  }();
  (void)done;
}

// One 640 x 448 picture read out of VRAM, converted and presented (frame buffer only).
template <u32 Psm>
void BM_display_output(benchmark::State& state) {
  setup();
  const u64 dispfb = 10ull << 9 | u64(Psm) << 15;
  const u64 display = 639ull << 32 | 447ull << 44;
  u32 frame = 0;
  for (auto _ : state) gs_display_output(++frame, 1, 0, dispfb, display);
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_display_output<PSMCT32>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_display_output<PSMCT16>)->Unit(benchmark::kMicrosecond);

void BM_window_present(benchmark::State& state) {
  setup();
  std::vector<u32> px(640 * 448, 0x123456);
  for (auto _ : state) host::window_present(px.data(), 640, 448);
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_window_present)->Unit(benchmark::kMicrosecond);

// Samples spread over a few thousand addresses, as a busy function mix gives.
void BM_profiler_record(benchmark::State& state) {
  u64 a = 0x400000;
  for (auto _ : state) {
    profiler_record(a);
    a = 0x400000 + ((a * 2654435761u) & 0x3FFF) * 4;
  }
  profiler_reset();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_profiler_record);

}  // namespace
