// Costs of the DMA and VIF paths the renderers lean on: a big UNPACK and a chain walk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"

namespace {

void setup() {
  static bool done = [] {
    guest_memory_init();
    startup_prepare_context(g_main_context);
    dmac_init();
    // Keep the GIF out of the measurement.
    gif_link.path2_flush = [] {};
    gif_link.path3_release = [] {};
    gif_link.path3_write = [](const void*, u32) {};
    return true;
  }();
  (void)done;
}

// VIF1 UNPACK V4-32 of 256 quadwords (NUM 0), CL = WL: one DMA block of code and data.
void BM_vif1_unpack_v4_32_256(benchmark::State& state) {
  setup();
  std::vector<u32> block(4 + 1024, 0);
  block[0] = 0x01000404;  // STCYCL 4, 4
  block[3] = 0x6c000000;  // UNPACK V4-32, NUM 256, ADDR 0
  for (u32 i = 0; i < 1024; ++i) block[4 + i] = i;
  for (auto _ : state) {
    vif_feed(1, block.data(), u32(block.size() / 4), 0);
    benchmark::DoNotOptimize(g_vu_data[1][16]);
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_vif1_unpack_v4_32_256);

// The same through the masked path (M set, a mask of data everywhere but w from ROW).
void BM_vif1_unpack_v4_32_256_masked(benchmark::State& state) {
  setup();
  std::vector<u32> block(8 + 1024, 0);
  block[0] = 0x01000404;
  block[1] = 0x20000000;  // STMASK
  block[2] = 0x40404040;  // w of every row: ROW
  block[7] = 0x7c000000;  // UNPACK V4-32 with M
  for (u32 i = 0; i < 1024; ++i) block[8 + i] = i;
  for (auto _ : state) {
    vif_feed(1, block.data(), u32(block.size() / 4), 0);
    benchmark::DoNotOptimize(g_vu_data[1][16]);
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_vif1_unpack_v4_32_256_masked);

// A VIF1 source chain of 256 cnt tags with 4 quadwords each, then end: the walk, the tag
// reads and the VIF's word loop over NOP data.
void BM_dma_chain_walk(benchmark::State& state) {
  setup();
  const u32 tags = 256, base = 0x100000;
  u32 a = base;
  for (u32 t = 0; t < tags; ++t) {
    u32 tag[4] = {(1u << 28) | 4, 0, 0, 0};
    std::memcpy(g_ram + a, tag, 16);
    std::memset(g_ram + a + 16, 0, 64);
    a += 16 * 5;
  }
  u32 end[4] = {7u << 28, 0, 0, 0};
  std::memcpy(g_ram + a, end, 16);
  mem_store32(D_CTRL, 1);
  const u32 chan = dma_channel_base(DMA_VIF1);
  for (auto _ : state) {
    mem_store32(chan + 0x30, base);
    mem_store32(chan + 0x00, 0x104);
  }
  state.SetItemsProcessed(state.iterations() * (tags + 1));
}
BENCHMARK(BM_dma_chain_walk);

// A VU1 loop in the interpreter: 1000 passes of ADD, MUL + ISUBIU, MADD + IBNE, delay slot.
void BM_vu1_interpreter_loop(benchmark::State& state) {
  setup();
  const u32 code[][2] = {
      {0x100103e8, 0x000002ff},  // iaddiu vi1, vi0, 1000
      {0x8000033c, 0x01e208e8},  // add.xyzw vf3, vf1, vf2
      {0x12010801, 0x01e2092a},  // isubiu vi1, vi1, 1 | mul.xyzw vf4, vf1, vf2
      {0x52000ffd, 0x01e20969},  // ibne vi0, vi1 -> 1 | madd.xyzw vf5, vf1, vf2
      {0x8000033c, 0x01e2092a},  // delay slot: mul
      {0x8000033c, 0x400002ff},  // nop [e]
      {0x8000033c, 0x000002ff},
  };
  std::memcpy(g_vu_code[1], code, sizeof code);
  vu_code_dirty[1] = true;
  for (int l = 0; l < 4; ++l) vu1_vf[1][l] = 1.5f, vu1_vf[2][l] = 0.25f;
  u64 before = vu_stats.instrs;
  for (auto _ : state) vu1_start(0);
  state.SetItemsProcessed(int64_t(vu_stats.instrs - before));
}
BENCHMARK(BM_vu1_interpreter_loop);

}  // namespace
