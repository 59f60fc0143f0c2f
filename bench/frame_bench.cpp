// Frames per second of whole frames of the game's drawing path (bench/frame_scene.h): the
// typical and the heavy scene, with one raster worker and with all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/frame_scene.h"
#include "runtime/core/stage_clock.h"
#include "runtime/host/clock.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/host/env.h"

namespace {

using namespace frame_bench;

void gs_start() {
  static bool done = [] {
    setenv("PS2_GPU", "0", 1);
    host::env_reset_cache();
    gs_init();
    return true;
  }();
  (void)done;
}

// The back buffer as a BMP (FRAME_BENCH_SHOT=path), to look at what a scene draws.
void maybe_shot(const char* scene) {
  const char* base = std::getenv("FRAME_BENCH_SHOT");
  if (!base) return;
  static u32 pixels[640 * 448];
  for (u32 y = 0; y < 448; ++y)
    for (u32 x = 0; x < 640; ++x) pixels[y * 640 + x] = vram_read(PSMCT32, 0, 10, x, y) & 0xffffff;
  char path[512];
  std::snprintf(path, sizeof path, "%s_%s.bmp", base, scene);
  bmp_write(path, pixels, 640, 448);
}

int all_workers() {
  const int env = int(host::env_int("PS2_GS_THREADS", 0));
  if (env > 0) return env > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : env;
  const int n = int(std::thread::hardware_concurrency());
  return n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n < 1 ? 1 : n;
}

void BM_frame(benchmark::State& state, const SceneSpec* spec) {
  gs_start();
  const int workers = state.range(0) ? int(state.range(0)) : all_workers();
  raster_set_threads(workers);
  scene_build(*spec);
  for (int i = 0; i < 3; ++i) scene_frame();
  if (std::getenv("FRAME_BENCH_DEBUG"))
    for (int i = 0; i < 6; ++i) {
      scene_frame();
      std::fprintf(stderr, "hash %016llx frags %llu\n", (unsigned long long)vram_hash(),
                   (unsigned long long)scene_last_counts().fragments);
    }
  const u64 hash = vram_hash();
  maybe_shot(spec->name);
  for (auto _ : state) {
    scene_frame();
    state.PauseTiming();
    if (vram_hash() != hash) {
      state.SkipWithError("the GS memory differs from the first round");
      break;
    }
    state.ResumeTiming();
  }
  // Where the time goes: the same frames again with the stage clock running.
  constexpr int STAGE_FRAMES = 8;
  stage_clock_reset();
  stage_clock_on.store(true);
  const u64 flushes0 = gs_flush_stats.flushes.load(), prims0 = gs_flush_stats.prims.load();
  const s64 t0 = host::clock_now_ns();
  for (int i = 0; i < STAGE_FRAMES; ++i) scene_frame();
  const s64 wall = host::clock_now_ns() - t0;
  stage_clock_on.store(false);
  static const char* const NAMES[STAGE_COUNT] = {"guest", "dma_vif", "vu1", "gs_setup", "raster"};
  s64 total = 0;
  for (int s = 0; s < STAGE_COUNT; ++s) total += stage_clock_ns[s].load();
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const double ns = double(stage_clock_ns[s].load());
    state.counters[std::string(NAMES[s]) + "_ms"] = ns / STAGE_FRAMES * 1e-6;
    state.counters[std::string(NAMES[s]) + "%"] = total ? 100.0 * ns / double(total) : 0.0;
  }
  state.counters["staged_frame_ms"] = double(wall) / STAGE_FRAMES * 1e-6;
  state.counters["flushes"] = double(gs_flush_stats.flushes.load() - flushes0) / STAGE_FRAMES;
  state.counters["prims"] = double(gs_flush_stats.prims.load() - prims0) / STAGE_FRAMES;
  const FrameCounts n = scene_last_counts();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["workers"] = workers;
  state.counters["vu1_vertices"] = double(n.vu1_vertices);
  state.counters["Mpixels"] = double(n.fragments) * 1e-6;
  state.counters["draws"] = double(n.draw_calls);
}

BENCHMARK_CAPTURE(BM_frame, typical, &SCENE_TYPICAL)
    ->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_frame, heavy, &SCENE_HEAVY)
    ->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
