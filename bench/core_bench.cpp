// Costs of the hottest run-time paths: calls by guest address and RAM loads and stores.
#include <benchmark/benchmark.h>

#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"

namespace {

void setup() {
  static bool done = [] {
    guest_memory_init();
    startup_prepare_context(g_main_context);
    return true;
  }();
  (void)done;
}

void BM_ps2_call(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    // strlen of an empty string keeps the callee itself trivial.
    reg_set_u32(g_main_context, R_A0, 0x100);
    ps2_call(g_main_context, 0x0011f728);
    benchmark::DoNotOptimize(g_main_context.gpr[R_V0].d[0]);
  }
}
BENCHMARK(BM_ps2_call);

void BM_mem_load32(benchmark::State& state) {
  setup();
  u32 a = 0x100000;
  u32 sum = 0;
  for (auto _ : state) {
    sum += mem_load32(a);
    a = (a + 4) & 0xffffc;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_mem_load32);

void BM_mem_store32(benchmark::State& state) {
  setup();
  u32 a = 0x100000;
  for (auto _ : state) {
    mem_store32(a, a);
    a = (a + 4) & 0xffffc;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_mem_store32);

}  // namespace
