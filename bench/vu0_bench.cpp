// Cost of one VU0 macro operation as translated code issues it: decode and execute a typical
// word (a multiply-add to the ACC, a broadcast multiply with flags, a division into Q), and
// the translated matrix product built from them.
#include <benchmark/benchmark.h>

#include "guest/math/math.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/core/vu0_macro.h"

namespace {

void setup() {
  static bool done = [] {
    guest_memory_init();
    startup_prepare_context(g_main_context);
    for (int r = 1; r < 8; ++r)
      for (int i = 0; i < 4; ++i) g_main_context.vf[r].f[i] = 0.25f * f32(r + i);
    return true;
  }();
  (void)done;
}

void run(benchmark::State& state, u32 word) {
  setup();
  GuestContext& c = g_main_context;
  for (auto _ : state) {
    vu0_macro_exec(c, 0x100000, word);
    benchmark::DoNotOptimize(c.vu_acc);
    benchmark::ClobberMemory();
  }
}

void BM_vu0_madda(benchmark::State& state) { run(state, vu0_word2(VU0_MADDABC + VU0_BC_Y, VU0_XYZW, 1, 2)); }
BENCHMARK(BM_vu0_madda);

void BM_vu0_mulbc(benchmark::State& state) { run(state, vu0_word(VU0_MULBC + VU0_BC_W, VU0_XYZ, 3, 1, 2)); }
BENCHMARK(BM_vu0_mulbc);

void BM_vu0_add(benchmark::State& state) { run(state, vu0_word(VU0_ADD, VU0_XYZW, 4, 1, 2)); }
BENCHMARK(BM_vu0_add);

void BM_vu0_div(benchmark::State& state) { run(state, vu0_word_div(VU0_DIV, 1, VU0_BC_X, 2, VU0_BC_Y)); }
BENCHMARK(BM_vu0_div);

// A whole translated 4x4 product: eight quadword loads, sixteen macro operations, four stores.
void BM_mat4_mul_inplace(benchmark::State& state) {
  setup();
  GuestContext& c = g_main_context;
  guest::mat4_identity(c, 0x100000);
  guest::mat4_identity(c, 0x100040);
  for (auto _ : state) {
    guest::mat4_mul_inplace(c, 0x100000, 0x100040);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_mat4_mul_inplace);

}  // namespace
