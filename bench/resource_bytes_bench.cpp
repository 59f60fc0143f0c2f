// The cost of finding the pack resource that holds an address (the frame's check of each batch's
// data, every class's bound), with a level's worth of resources noted and with a menu's few,
// side by side: res_bytes_noted over probes spread across every noted resource, in address
// order as a frame's batches meet them, and in a scattered order. And the cost of measuring a
// resource's bytes in its pack as the keyed directory does for each resource it makes
// (pack_resource_bytes), in a pack of a thousand records and in one of ten thousand.
#include <benchmark/benchmark.h>

#include <vector>

#include "guest/system/system.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/threads.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr u32 FIRST = 0x600000, PROBES = 4096;

// `count` resources laid end to end from FIRST, of 256 to 3 KiB each as a level's files are, and
// PROBES addresses inside them, each resource probed in turn.
std::vector<u32> note_resources(u32 count, bool scattered) {
  guest_memory_init();
  std::vector<u32> starts;
  u32 at = FIRST, seed = 1;
  for (u32 i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const u32 bytes = 256 + (seed >> 8) % 2816;
    guest::res_bytes_note(3, at, bytes);
    starts.push_back(at);
    at += (bytes + 15) & ~15u;
  }
  std::vector<u32> probes;
  for (u32 i = 0; i < PROBES; ++i) {
    seed = seed * 1103515245u + 12345u;
    const u32 k = scattered ? (seed >> 4) % count : u32(u64(i) * count / PROBES);
    probes.push_back(starts[k] + (seed >> 16) % 256);
  }
  return probes;
}

void lookup(benchmark::State& state, bool scattered) {
  const std::vector<u32> probes = note_resources(u32(state.range(0)), scattered);
  u32 i = 0, bytes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guest::res_bytes_noted(probes[i], &bytes));
    i = (i + 1) % PROBES;
  }
  guest_memory_init();
}

void BM_resource_lookup_in_order(benchmark::State& state) { lookup(state, false); }
void BM_resource_lookup_scattered(benchmark::State& state) { lookup(state, true); }
BENCHMARK(BM_resource_lookup_in_order)->Arg(10)->Arg(10000);
BENCHMARK(BM_resource_lookup_scattered)->Arg(10)->Arg(10000);

constexpr u32 PACK = 0x100000, PACK_HANDLE = 0xff000;

// A pack as its load leaves it, of `count` files of 256 to 3 KiB each laid end to end behind its
// tables, each its directory entry's record; the files' starts.
std::vector<u32> plant_pack(u32 count) {
  guest_memory_init();
  startup_prepare_context(g_main_context);
  kernel_state_reset(g_main_context);
  std::vector<test::PackFile> files;
  u32 at = (PACK + guest::PACK_HEADER_BYTES + 24 * count + 15) & ~15u, seed = 1;
  for (u32 i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const u32 bytes = 256 + (seed >> 8) % 2816;
    files.push_back({i, at, bytes});
    at += (bytes + 15) & ~15u;
  }
  test::plant_loaded_pack(PACK, PACK_HANDLE, files);
  std::vector<u32> starts;
  for (const test::PackFile& f : files) starts.push_back(f.data);
  return starts;
}

// Each resource of the pack measured in turn, as a directory of its resources measures them;
// after the last, the pack is as if loaded again (what the measure kept of it goes, as a load
// makes it go), so what the measure gathers of a pack is gathered in each pass and its cost is in
// the figure.
void BM_pack_resource_bytes(benchmark::State& state) {
  const std::vector<u32> starts = plant_pack(u32(state.range(0)));
  size_t i = 0;
  u32 bytes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        guest::pack_resource_bytes(g_main_context, PACK_HANDLE, starts[i], &bytes));
    if (++i == starts.size()) {
      i = 0;
      guest::pack_measures_forget();
    }
  }
  guest_memory_init();
}
BENCHMARK(BM_pack_resource_bytes)->Arg(1000)->Arg(10000);

}  // namespace
