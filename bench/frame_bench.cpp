// Frames per second of whole frames of the game's drawing path (bench/frame_scene.h): the
// typical and the heavy scene, with one raster worker and with the run-time's own team (workers:0:
// PS2_GS_THREADS, else the processors but one, as a player's run starts). Each round draws the
// same frame (its GS memory hash is checked against the first); after the warm-up rounds, frames
// with the stage clock running give each stage's share, and over them neither the guest's memory
// marks nor the host's heap and resident memory may grow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/frame_scene.h"
#include "runtime/core/stage_clock.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/host/clock.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/texture.h"
#include "runtime/gs/vram.h"
#include "runtime/host/env.h"
#include "tests/support/host_memory.h"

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

// The host's memory that is live between frames, the GS idle: the heap in use and the resident
// memory. Not the peak resident set: within a frame the packets queued to the GS thread come and
// go, up to a few MiB as far as the producer runs ahead of it, so the peak depends on the timing.
struct HostMarks {
  u64 rss_kib = 0, heap_bytes = 0;
};
HostMarks host_marks() { return {test::host_resident_kib(), test::host_heap_bytes()}; }

// A failed check names the run on standard error and in its label, the run goes on, and the
// program ends with status 1. (Runs stopped with an error beside runs that were not stop this
// library's statistics over repetitions, and the program with them.)
int failed_checks = 0;
void check_failed(benchmark::State& state, const SceneShape* shape, int workers, const char* why) {
  std::fprintf(stderr, "%s, %d workers: %s\n", shape->name, workers, why);
  state.SetLabel(why);
  ++failed_checks;
}

// The GS thread's scheduling so far: its processor time, its time runnable without a processor
// (the scheduler's statistics) and the times it was preempted.
struct GsThreadMarks {
  double cpu_ns = 0, waiting_ns = 0, preempted = 0;
};
GsThreadMarks gs_thread_marks() {
  GsThreadMarks m;
  const pid_t tid = gif_consumer_thread();
  if (!tid) return m;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(tid));
  if (FILE* f = std::fopen(path, "r")) {
    if (std::fscanf(f, "%lf %lf", &m.cpu_ns, &m.waiting_ns) != 2) m.cpu_ns = m.waiting_ns = 0;
    std::fclose(f);
  }
  std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(tid));
  if (FILE* f = std::fopen(path, "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "nonvoluntary_ctxt_switches: %lf", &m.preempted) == 1) break;
    std::fclose(f);
  }
  return m;
}

// Rounds before the first marks: the host's caches and buffers reach their size. Then the
// rounds with the stage clock running, over which no memory may grow either.
constexpr int WARM_UP_FRAMES = 16, STAGE_FRAMES = 16;
// A little slack for the host: buffers of the run-time that keep their largest size so far still
// grow now and then after the warm-up (a batch's band lists, by up to about 12 KiB over the
// staged frames on a loaded machine: their sizes depend on where the consumer's batches end,
// that is, on the timing), and the live heap's pages are not all full. A leak of more than 2 KiB
// a frame exceeds the heap's slack over the staged frames.
constexpr u64 HEAP_SLACK_BYTES = 32u << 10, RSS_SLACK_KIB = 256;

void BM_frame(benchmark::State& state, const SceneShape* shape) {
  gs_start();
  const int workers = state.range(0) ? int(state.range(0)) : raster_default_threads();
  raster_set_threads(workers);
  scene_build(*shape);
  for (int i = 0; i < WARM_UP_FRAMES; ++i) scene_frame();
  const u64 hash = vram_hash();
  maybe_shot(shape->name);
  // The frame's GS memory once per scene and worker count: the same with any worker count, and
  // from build to build while the run-time's results stay the same.
  static std::set<std::pair<const SceneShape*, int>> shown;
  if (shown.insert({shape, workers}).second)
    std::fprintf(stderr, "%s, %d workers: GS memory hash %016llx\n", shape->name, workers,
                 (unsigned long long)hash);
  const GuestMarks guest0 = guest_marks();
  const HostMarks host0 = host_marks();

  // Where the time goes: frames with the stage clock running.
  u64 heap_peak = host0.heap_bytes;
  // FRAME_BENCH_CPU=1: the GS thread's processor time in its stages too (a system call at each
  // of its stage marks, so its wall figures grow a little then).
  const bool cpu = host::env_set("FRAME_BENCH_CPU");
  stage_clock_reset();
  raster_times_reset();
  const GsThreadMarks gs0 = gs_thread_marks();
  const u64 flushes0 = gs_flush_stats.flushes.load(), prims0 = gs_flush_stats.prims.load();
  const u64 decodes0 = tex_cache_decodes.load();
  const VuStats vu0 = vu_stats;
  s64 wall = 0;
  bool same = true;
  // Each staged frame's stages too: a frame the host stalled (this benchmark's machines are
  // shared) moves the means over the staged frames, not their medians.
  std::vector<double> frame_ns[STAGE_COUNT], main_ns;
  for (int i = 0; i < STAGE_FRAMES; ++i) {
    s64 before[STAGE_COUNT];
    for (int s = 0; s < STAGE_COUNT; ++s) before[s] = stage_clock_ns[s].load();
    stage_clock_cpu_on.value.store(cpu);
    stage_clock_on.value.store(true);
    const s64 t0 = host::clock_now_ns();
    scene_frame();
    wall += host::clock_now_ns() - t0;
    stage_clock_on.value.store(false);
    stage_clock_cpu_on.value.store(false);
    for (int s = 0; s < STAGE_COUNT; ++s) frame_ns[s].push_back(double(stage_clock_ns[s].load() - before[s]));
    main_ns.push_back(frame_ns[STAGE_GUEST].back() + frame_ns[STAGE_DMA_VIF].back() +
                      frame_ns[STAGE_VU1].back());
    heap_peak = std::max(heap_peak, test::host_heap_bytes());
    if (vram_hash() != hash) same = false;
  }
  const GsThreadMarks gs1 = gs_thread_marks();
  const u64 flushes = gs_flush_stats.flushes.load() - flushes0;
  const u64 prims = gs_flush_stats.prims.load() - prims0;
  const u64 decodes = tex_cache_decodes.load() - decodes0;
  const VuStats vu1 = vu_stats;
  const HostMarks host1 = host_marks();
  if (!(guest_marks() == guest0))
    check_failed(state, shape, workers, "the guest's memory use grew after the first rounds");
  if (host1.rss_kib > host0.rss_kib + RSS_SLACK_KIB ||
      heap_peak > host0.heap_bytes + HEAP_SLACK_BYTES) {
    std::fprintf(stderr, "resident memory %llu -> %llu KiB, heap %llu -> %llu bytes\n",
                 (unsigned long long)host0.rss_kib, (unsigned long long)host1.rss_kib,
                 (unsigned long long)host0.heap_bytes, (unsigned long long)heap_peak);
    check_failed(state, shape, workers, "the host's memory use grew after the first rounds");
  }

  for (auto _ : state) {
    scene_frame();
    state.PauseTiming();
    if (vram_hash() != hash) same = false;
    state.ResumeTiming();
  }
  if (!same) check_failed(state, shape, workers, "the GS memory differs from the first round");

  static const char* const NAMES[STAGE_COUNT] = {"guest", "dma_vif", "vu1", "gs_setup", "raster"};
  s64 total = 0;
  for (int s = 0; s < STAGE_COUNT; ++s) total += stage_clock_ns[s].load();
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const double ns = double(stage_clock_ns[s].load());
    state.counters[std::string(NAMES[s]) + "_ms"] = ns / STAGE_FRAMES * 1e-6;
    state.counters[std::string(NAMES[s]) + "%"] = total ? 100.0 * ns / double(total) : 0.0;
    state.counters[std::string(NAMES[s]) + "_med_ms"] = bench::median(frame_ns[s]) * 1e-6;
  }
  // The main thread's own work per frame: guest code, DMA/VIF and VU1.
  state.counters["main_med_ms"] = bench::median(main_ns) * 1e-6;
  // The GS thread's own part of the set-up (the rest is the producers' copying and queueing of
  // packets), its processor time in it, and over the staged frames its processor time, its
  // time without a processor while runnable, and its preemptions.
  state.counters["gs_setup_gs_ms"] = double(stage_clock_own_ns[STAGE_GS_SETUP].load()) / STAGE_FRAMES * 1e-6;
  if (cpu)
    state.counters["gs_setup_cpu_ms"] =
        double(stage_clock_own_cpu_ns[STAGE_GS_SETUP].load()) / STAGE_FRAMES * 1e-6;
  state.counters["gs_cpu_ms"] = (gs1.cpu_ns - gs0.cpu_ns) / STAGE_FRAMES * 1e-6;
  state.counters["gs_runnable_ms"] = (gs1.waiting_ns - gs0.waiting_ns) / STAGE_FRAMES * 1e-6;
  state.counters["gs_preempted"] = (gs1.preempted - gs0.preempted) / STAGE_FRAMES;
  state.counters["staged_frame_ms"] = double(wall) / STAGE_FRAMES * 1e-6;
  // The pipeline: the GS thread's waits for the team and its sleep for want of packets, and the
  // share of the team's time it had no batch to draw (the GS thread's own when it is alone).
  state.counters["gs_wait_ms"] = double(raster_times.gs_wait_ns.load()) / STAGE_FRAMES * 1e-6;
  state.counters["gs_idle_ms"] = double(raster_times.gs_idle_ns.load()) / STAGE_FRAMES * 1e-6;
  const double team_ns = double(wall) * (workers > 1 ? workers - 1 : 1);
  const double busy_ns = double(workers > 1 ? raster_times.team_busy_ns.load() : raster_times.gs_help_ns.load());
  state.counters["team_idle%"] = team_ns > 0 ? 100.0 * (1.0 - busy_ns / team_ns) : 0.0;
  state.counters["flushes"] = double(flushes) / STAGE_FRAMES;
  // VU1's work: the pairs it ran, those the interpreter ran, and what XGKICK handed the GIF.
  const auto per_frame = [](u64 a, u64 b) { return double(b - a) / STAGE_FRAMES; };
  state.counters["vu1_starts"] = per_frame(vu0.vu1_starts, vu1.vu1_starts);
  state.counters["vu1_pairs"] = per_frame(vu0.unit_instrs[1], vu1.unit_instrs[1]);
  state.counters["vu1_interp_pairs"] = per_frame(vu0.interp_instrs[1], vu1.interp_instrs[1]);
  state.counters["vu1_kicks"] = per_frame(vu0.xgkicks, vu1.xgkicks);
  state.counters["vu1_kick_qw"] = per_frame(vu0.kick_qwords, vu1.kick_qwords);
  state.counters["prims"] = double(prims) / STAGE_FRAMES;
  state.counters["decodes"] = double(decodes) / STAGE_FRAMES;
  const FrameCounts n = scene_last_counts();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["workers"] = workers;
  state.counters["vu1_vertices"] = double(n.vu1_vertices);
  state.counters["Mpixels"] = double(n.fragments) * 1e-6;
  state.counters["draws"] = double(n.draw_calls);
  state.counters["particles"] = double(n.particles);
  state.counters["heap_growth_kib"] = (double(heap_peak) - double(host0.heap_bytes)) / 1024.0;
  state.counters["rss_growth_kib"] = double(host1.rss_kib) - double(host0.rss_kib);
}

BENCHMARK_CAPTURE(BM_frame, typical, &SCENE_TYPICAL)
    ->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_frame, heavy, &SCENE_HEAVY)
    ->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return failed_checks == 0 ? 0 : 1;
}
