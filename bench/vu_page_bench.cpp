// A translated page function against the interpreter on the same microprogram: the run loop
// with the page table in force, and the same start with no page rows (every pair interpreted).
// Programs: the quaternion-to-matrix routine of VU0 page 7 (15 pairs), and the pose blend loop
// of VU0 pages 1 and 2 over eight layer records (about 600 pairs).
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/vu.h"
#include "vu_pages/verify/vu_page_images.h"

namespace {

const VuPageEntry no_pages[1] = {};

void setup() {
  static bool done = [] {
    guest_memory_init();
    startup_prepare_context(g_main_context);
    dmac_init();
    return true;
  }();
  (void)done;
}

void load(u8 page, u64 hash) {
  const VuPageImage* img = vu_page_image_find(0, page, hash);
  if (img) std::memcpy(g_vu_code[0] + 512 * page, img->image, 512);
  vu_code_dirty[0] = true;
}

void end_at(u32 pair) {
  const u32 lower = 0x8000033c, upper = 0x400002ff;
  std::memcpy(g_vu_code[0] + 8 * pair, &lower, 4);
  std::memcpy(g_vu_code[0] + 8 * pair + 4, &upper, 4);
  vu_code_dirty[0] = true;
}

void use_pages(bool pages) {
  vu_page_table_use(pages ? nullptr : no_pages, 0);
}

void BM_quat_to_mat4(benchmark::State& state) {
  setup();
  use_pages(state.range(0) != 0);
  load(7, 0x0f7825e856bfa2a2);
  GuestContext& c = g_main_context;
  u64 pairs = 0;
  for (auto _ : state) {
    c.vf[1].f[0] = 0.1f, c.vf[1].f[1] = 0.2f, c.vf[1].f[2] = 0.3f, c.vf[1].f[3] = 0.927f;
    const u64 before = vu_stats.instrs;
    vu0_start(c, 474 * 8);
    pairs += vu_stats.instrs - before;
    benchmark::DoNotOptimize(c.vf[24]);
  }
  state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
  use_pages(true);
}
BENCHMARK(BM_quat_to_mat4)->Arg(1)->Arg(0)->ArgName("pages");

void BM_pose_blend(benchmark::State& state) {
  setup();
  use_pages(state.range(0) != 0);
  load(1, 0x94e87f977d6cc10b);
  load(2, 0x2ca3a37cd5a5b885);
  end_at(192);
  GuestContext& c = g_main_context;
  constexpr u32 RECORDS = 8;
  for (u32 r = 0; r < RECORDS; ++r) {
    u32* q = reinterpret_cast<u32*>(g_vu_data[0] + 16 * (6 + 5 * r));
    const u32 rec[20] = {1000 * r, 2000, 3000, f32_bits(1.0f), 4000, 100 * r, 9000, f32_bits(-1.0f),
                         128 * r, 256, 384, 0, 512, 640 * r, 768, 0,
                         f32_bits(0.3f), f32_bits(0.25f), f32_bits(0.75f), 0};
    std::memcpy(q, rec, sizeof rec);
  }
  u64 pairs = 0;
  for (auto _ : state) {
    for (int l = 0; l < 3; ++l) {
      c.vu_acc.f[l] = c.vf[8].f[l] = 1.0f + l;
      c.vf[1].f[l] = 4.0f - l;
      c.vf[2].w[l] = 1000u * l;
      c.vf[10].w[l] = 3000u - 700u * l;
    }
    c.vf[2].f[3] = c.vf[10].f[3] = 1.0f;
    c.vf[9].f[1] = 0.4f, c.vf[9].f[2] = 0.6f;
    c.vf[29].f[0] = 1.0f / 128, c.vf[29].f[1] = c.vf[29].f[2] = 1.0f / 32768, c.vf[29].f[3] = 1;
    for (int l = 0; l < 4; ++l) c.vf[31].f[l] = 1.0f;
    c.vf[30].f[3] = 2.0f;
    c.vi[1] = RECORDS + 1;
    c.vi[3] = 0;
    const u64 before = vu_stats.instrs;
    vu0_start(c, 64 * 8);
    pairs += vu_stats.instrs - before;
    benchmark::DoNotOptimize(c.vf[17]);
  }
  state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
  use_pages(true);
}
BENCHMARK(BM_pose_blend)->Arg(1)->Arg(0)->ArgName("pages");

}  // namespace
