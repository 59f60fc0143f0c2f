// Costs of VRAM pixel access and of image uploads into VRAM.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"

namespace {

void setup() {
  static bool done = [] {
    gs_init();
    return true;
  }();
  (void)done;
}

// One pixel per iteration, walking a 640 x 448 buffer row by row. The format is hidden from
// the compiler, so the per-format dispatch is part of the cost.
template <u32 Psm>
void BM_vram_write(benchmark::State& state) {
  setup();
  u32 psm = Psm;
  benchmark::DoNotOptimize(psm);
  u32 x = 0, y = 0, v = 0;
  for (auto _ : state) {
    vram_write(psm, 0, 10, x, y, v++);
    if (++x == 640) x = 0, y = (y + 1) % 448;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

template <u32 Psm>
void BM_vram_read(benchmark::State& state) {
  setup();
  u32 psm = Psm;
  benchmark::DoNotOptimize(psm);
  u32 x = 0, y = 0, sum = 0;
  for (auto _ : state) {
    sum += vram_read(psm, 0, 10, x, y);
    if (++x == 640) x = 0, y = (y + 1) % 448;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_vram_write, PSMCT32)->Name("BM_vram_write/PSMCT32");
BENCHMARK_TEMPLATE(BM_vram_read, PSMCT32)->Name("BM_vram_read/PSMCT32");
BENCHMARK_TEMPLATE(BM_vram_write, PSMT4)->Name("BM_vram_write/PSMT4");
BENCHMARK_TEMPLATE(BM_vram_read, PSMT4)->Name("BM_vram_read/PSMT4");

// A 256 x 256 PSMCT32 image as one GIF packet: the transfer registers, then an IMAGE tag.
void BM_upload_256x256_ct32(benchmark::State& state) {
  setup();
  const u32 w = 256, h = 256, data_qw = w * h / 4;
  std::vector<u64> q;
  auto push = [&q](u64 lo, u64 hi) { q.push_back(lo), q.push_back(hi); };
  push(4 | 1ull << 15 | 0ull << 58 | 1ull << 60, 0xE);  // PACKED, 4 loops of A+D
  push(u64(0x200) << 32 | u64(4) << 48 | u64(PSMCT32) << 56, GS_BITBLTBUF);
  push(0, GS_TRXPOS);
  push(u64(w) | u64(h) << 32, GS_TRXREG);
  push(0, GS_TRXDIR);
  push(data_qw | 1ull << 15 | 2ull << 58, 0);  // IMAGE
  for (u32 i = 0; i < data_qw; ++i) push(u64(i) * 0x0000000100000001ull, ~u64(i));
  const u32 count = u32(q.size() / 2);
  for (auto _ : state) {
    gif_process(3, q.data(), count);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(w * h * 4));
  state.SetItemsProcessed(state.iterations() * int64_t(w * h));
}
BENCHMARK(BM_upload_256x256_ct32);

}  // namespace
