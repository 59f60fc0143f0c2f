// Translated pages against the interpreter on the same microprograms, started as the game starts
// them (vu1_start, vu0_start): the run loop with the page table in force, and the same starts
// with no page rows (every pair interpreted). Each case runs in alternating rounds (pages, then
// the interpreter, the order swapped every other round) and reports the median pairs a second
// both ways and the median of the rounds' ratios. Before timing, one run each way from the same
// state must end with the same pc, steps, registers, ACC and data memory.
// VU1 programs, each with MAC flags not tracked (as the run loop runs a program without
// status-flag instructions) and tracked (one planted at pair 2040):
//   transform-and-light loop: pages 8 and 9, the page-9 vertex loop over 100 vertices;
//   four-matrix blend loop: pages 2 to 6, the skinning routine at 182 over 40 records;
//   twelve-vertex blocks: pages 0 to 2, the quad set-up and one batch (straight-line pages 1, 2).
// VU0 programs (flags always tracked): the quaternion-to-matrix routine of page 7 (15 pairs), and
// the pose blend loop of pages 1 and 2 over eight layer records (about 600 pairs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "runtime/core/memory.h"
#include "runtime/core/startup.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "vu_pages/verify/vu_page_images.h"
#include "vu_pages/vu1_03_06/blend_format.h"

namespace {

const VuPageEntry no_pages[1] = {};
constexpr u32 END_LOWER = 0x8000033c, END_UPPER = 0x400002ff;  // NOP with the E bit
constexpr u32 FSAND_VI01_0 = 0x2c010000;                          // a status-flag instruction
u64 kicked = 0;

void setup() {
  static bool done = [] {
    guest_memory_init();
    startup_prepare_context(g_main_context);
    dmac_init();
    gif_link.submit = [](int, const void*, u32 count) -> u32 {
      kicked += count;
      return count;
    };
    return true;
  }();
  (void)done;
}

void put_pair(int unit, u32 pair, u32 lower, u32 upper) {
  std::memcpy(g_vu_code[unit] + 8 * pair, &lower, 4);
  std::memcpy(g_vu_code[unit] + 8 * pair + 4, &upper, 4);
  vu_code_dirty[unit] = true;
}

void load(int unit, u8 page, u64 hash) {
  const VuPageImage* img = vu_page_image_find(u8(unit), page, hash);
  if (img) std::memcpy(g_vu_code[unit] + 512 * page, img->image, 512);
  vu_code_dirty[unit] = true;
}

// VU1 code memory of end pairs, then the pages; a status-flag instruction at 2040 or not.
void vu1_code(std::initializer_list<std::pair<u8, u64>> pages, bool flags) {
  for (u32 pair = 0; pair < VU1_MEM_SIZE / 8; ++pair) put_pair(1, pair, END_LOWER, END_UPPER);
  for (auto [page, hash] : pages) load(1, page, hash);
  if (flags) put_pair(1, 2040, FSAND_VI01_0, 0x000002ff);
  std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
  std::memset(vu1_vf, 0, sizeof vu1_vf);
  std::memset(vu1_vi, 0, sizeof vu1_vi);
  std::memset(vu1_acc, 0, sizeof vu1_acc);
  vu1_vf[0][3] = 1.0f;
}

void putf(u32 qw, f32 x, f32 y, f32 z, f32 w) {
  const f32 v[4] = {x, y, z, w};
  std::memcpy(g_vu_data[1] + 16 * qw, v, 16);
}
void putw(u32 qw, u32 x, u32 y, u32 z, u32 w) {
  const u32 v[4] = {x, y, z, w};
  std::memcpy(g_vu_data[1] + 16 * qw, v, 16);
}
void set_vf(int r, f32 x, f32 y, f32 z, f32 w) {
  vu1_vf[r][0] = x, vu1_vf[r][1] = y, vu1_vf[r][2] = z, vu1_vf[r][3] = w;
}

u64 start1(u32 addr) {
  vu_work_begin();
  const u64 before = vu_stats.instrs;
  vu1_start(addr);
  return vu_stats.instrs - before;
}

// ---- the programs ----

void light_prepare(bool flags) {
  vu1_code({{8, 0x199f680cab3115e4}, {9, 0x1a859413f4ae5158}}, flags);
  vif_state[1].top = 600;
  putf(1, 1, 0, 0, 1), putf(2, 0, 1, 0, 0), putf(3, 0, 0, 1, 0), putf(4, 0, 0, 0, 2);
  putf(13, 1, 0, 0, 0), putf(14, 0, 1, 0, 0), putf(15, 0, 0, 1, 0);
  constexpr u32 VERTICES = 100;
  putw(600, 0, VERTICES, 0, 0);
  for (u32 i = 0; i < VERTICES; ++i) {
    putf(601 + 3 * i, f32(i % 7 + 1), f32(2 * (i % 5)), 3, 0);
    putw(602 + 3 * i, f32_bits(0.25f * f32(i % 3)), f32_bits(1), 0, 200 + 3 * i);
    putf(603 + 3 * i, 1.0f - 0.125f * f32(i % 9), 0.5f, -0.25f + 0.0625f * f32(i % 11), 0);
  }
  putw(12, 1, 0, 0, 0);  // the tail goes on at 695, two pairs from the end
}
u64 light_run() {
  set_vf(2, 0.5f, 0, 0, 0), set_vf(3, 0, 0.5f, 0, 0), set_vf(4, 0, 0, 0.5f, 0);
  set_vf(5, 1, 1, 1, 0), set_vf(6, 0.1f, 0.1f, 0.1f, 0), set_vf(1, 0.5f, 0.5f, 0.5f, 0);
  set_vf(7, 0, 0, 0, 0.75f);
  return start1(550 * 8);
}

constexpr u32 BLEND_IN = 100, BLEND_OUT = 300, BLEND_LINK = 1000, BLEND_RECORDS = 40;
void blend_prepare(bool flags) {
  vu1_code({{2, 0xa185a0a9a1eb2dc6}, {3, 0x6e94068463f34979}, {4, 0xe218d1550e7691f4},
            {5, 0x047eb5f2d52e3cdb}, {6, 0x60fdc551b74f4d9c}},
           flags);
  const u32 bases[4] = {500, 520, 540, 560};
  for (int k = 0; k < 4; ++k)
    for (u32 r = 0; r < 4; ++r)
      putf(bases[k] + BLEND_MATRIX_ROW_X + r, f32((r * 7 + k * 5) % 9) - 4, f32((r + 3 * k) % 5),
           0.5f * f32(r + k), f32(r == 3));
  for (u32 v = 0; v <= BLEND_RECORDS; ++v) {  // one record read ahead
    const s32 i = s32(v);
    const BlendVertexRecord r = {{i % 7 - 3, i % 5, 2 - i % 3}, 0x3f800000u + v,
                                 {1024, -2048, 1024 + 64 * (i % 8), 1024 - 32 * (i % 5)},
                                 {1, i % 3 - 1, 0}, 512, {bases[0], bases[1], bases[2], bases[3]}};
    std::memcpy(g_vu_data[1] + 16 * (BLEND_IN + 4 * v), &r, sizeof r);
  }
}
u64 blend_run() {
  vu1_vi[1] = BLEND_IN;
  vu1_vi[3] = BLEND_OUT;
  vu1_vi[11] = BLEND_RECORDS;
  vu1_vi[15] = BLEND_LINK;
  vu1_vf[10][2] = 0.5f;
  vu1_vf[10][3] = 0.25f;
  return start1(182 * 8);
}

constexpr u32 QUAD_TOP = 500;
void quad_prepare(bool flags) {
  vu1_code({{0, 0xa33b541593212ba4}, {1, 0x8f7b9956dd0c37d7}, {2, 0x73794f26db2e2dc3}}, flags);
  putf(0, 0, 0, 0, 0), putf(1, 8, 0, 0, 0), putf(2, 0, 8, 0, 0), putf(3, 8, 8, 0, 0);
  putw(QUAD_TOP, 20, 0, 0, f32_bits(3.0f));
  putw(QUAD_TOP + 1, 0xabc0, 0xabc1, 0xabc2, 0xabc3);
  putf(QUAD_TOP + 2, 500, 0, -0.5f, 0.125f);
  putf(QUAD_TOP + 3, 0, 600, -0.5f, 0.0625f);
  putf(QUAD_TOP + 4, 0, 0, 1, 0);
  putf(QUAD_TOP + 5, -1000, 0, 4, 1);
  putf(QUAD_TOP + 6, 1.0f, 0.5f, 2.0f, 0.25f);
  putf(QUAD_TOP + 7, 0.25f, 0.5f, 0, 0);
  putf(QUAD_TOP + 8, 1, 0, 0, 0);
  putf(QUAD_TOP + 9, 0, 1, 0, 0);
  putf(QUAD_TOP + 10, 1, 1, 0, 0);
  vif_state[1].top = QUAD_TOP;
}
// The set-up program, then one batch from where it ended.
u64 quad_run() { return start1(0) + start1(0xffffffff); }

void quat_prepare(bool) { load(0, 7, 0x0f7825e856bfa2a2); }
u64 quat_run() {
  GuestContext& c = g_main_context;
  c.vf[1].f[0] = 0.1f, c.vf[1].f[1] = 0.2f, c.vf[1].f[2] = 0.3f, c.vf[1].f[3] = 0.927f;
  const u64 before = vu_stats.instrs;
  vu0_start(c, 474 * 8);
  return vu_stats.instrs - before;
}

constexpr u32 POSE_RECORDS = 8;
void pose_prepare(bool) {
  load(0, 1, 0x94e87f977d6cc10b);
  load(0, 2, 0x2ca3a37cd5a5b885);
  put_pair(0, 192, END_LOWER, END_UPPER);
  for (u32 r = 0; r < POSE_RECORDS; ++r) {
    u32* q = reinterpret_cast<u32*>(g_vu_data[0] + 16 * (6 + 5 * r));
    const u32 rec[20] = {1000 * r, 2000, 3000, f32_bits(1.0f), 4000, 100 * r, 9000, f32_bits(-1.0f),
                         128 * r, 256, 384, 0, 512, 640 * r, 768, 0,
                         f32_bits(0.3f), f32_bits(0.25f), f32_bits(0.75f), 0};
    std::memcpy(q, rec, sizeof rec);
  }
}
u64 pose_run() {
  GuestContext& c = g_main_context;
  for (int l = 0; l < 3; ++l) {
    c.vu_acc.f[l] = c.vf[8].f[l] = 1.0f + f32(l);
    c.vf[1].f[l] = 4.0f - f32(l);
    c.vf[2].w[l] = 1000u * u32(l);
    c.vf[10].w[l] = 3000u - 700u * u32(l);
  }
  c.vf[2].f[3] = c.vf[10].f[3] = 1.0f;
  c.vf[9].f[1] = 0.4f, c.vf[9].f[2] = 0.6f;
  c.vf[29].f[0] = 1.0f / 128, c.vf[29].f[1] = c.vf[29].f[2] = 1.0f / 32768, c.vf[29].f[3] = 1;
  for (int l = 0; l < 4; ++l) c.vf[31].f[l] = 1.0f;
  c.vf[30].f[3] = 2.0f;
  c.vi[1] = POSE_RECORDS + 1;
  c.vi[3] = 0;
  const u64 before = vu_stats.instrs;
  vu0_start(c, 64 * 8);
  return vu_stats.instrs - before;
}

// ---- measuring ----

// The registers and data memory of a unit, to start every run from the same state and to
// compare the two ways.
struct UnitState {
  int unit;
  std::vector<u8> regs, data;
  void take(int u) {
    unit = u;
    data.assign(g_vu_data[u], g_vu_data[u] + (u ? VU1_MEM_SIZE : VU0_MEM_SIZE));
    regs.clear();
    append(regs);
  }
  void append(std::vector<u8>& out) const {
    auto add = [&](const void* p, size_t n) {
      const u8* b = static_cast<const u8*>(p);
      out.insert(out.end(), b, b + n);
    };
    if (unit) {
      add(vu1_vf, sizeof vu1_vf), add(vu1_vi, sizeof vu1_vi), add(vu1_acc, sizeof vu1_acc);
    } else {
      const GuestContext& c = g_main_context;
      add(c.vf, sizeof c.vf), add(c.vi, sizeof c.vi), add(&c.vu_acc, sizeof c.vu_acc);
    }
    add(&vu_saved_pc[unit], 4), add(&vu_saved_p[unit], 4);
  }
  void restore() const {
    const u8* p = regs.data();
    auto get = [&](void* dst, size_t n) {
      std::memcpy(dst, p, n);
      p += n;
    };
    if (unit) {
      get(vu1_vf, sizeof vu1_vf), get(vu1_vi, sizeof vu1_vi), get(vu1_acc, sizeof vu1_acc);
    } else {
      GuestContext& c = g_main_context;
      get(c.vf, sizeof c.vf), get(c.vi, sizeof c.vi), get(&c.vu_acc, sizeof c.vu_acc);
    }
    get(&vu_saved_pc[unit], 4), get(&vu_saved_p[unit], 4);
  }
  void restore_all() const {
    restore();
    std::memcpy(g_vu_data[unit], data.data(), data.size());
  }
};

void use_pages(bool pages) { vu_page_table_use(pages ? nullptr : no_pages, 0); }

// Runs the program `runs` times; pairs a second, or 0 when a run took another number of pairs
// than `expect` (each run sets the registers its program reads and must do the same work).
double rate(u64 (*run)(), u32 runs, u64 expect) {
  u64 pairs = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (u32 i = 0; i < runs; ++i) pairs += run();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return pairs == expect * runs ? double(pairs) / s : 0;
}

void measure(benchmark::State& state, int unit, bool flags, void (*prepare)(bool), u64 (*run)()) {
  setup();
  prepare(flags);
  UnitState start;
  start.take(unit);
  // The same run both ways must leave the same state.
  u64 pairs[2];
  std::vector<u8> after[2];
  for (int way = 0; way < 2; ++way) {
    use_pages(way == 0);
    start.restore_all();
    kicked = 0;
    pairs[way] = run();
    if (unit == 1 && !flags) {
      // with MAC flags not tracked the pages leave some out: the flag registers may differ
      vu1_vi[VU_REG_MAC] = vu1_vi[VU_REG_STATUS] = 0;
    }
    UnitState end;
    end.take(unit);
    after[way] = end.regs;
    after[way].insert(after[way].end(), end.data.begin(), end.data.end());
    after[way].push_back(u8(kicked));
  }
  if (pairs[0] != pairs[1] || after[0] != after[1] || pairs[0] < 10) {
    state.SkipWithError("pages and interpreter disagree");
    return;
  }
  // Runs of about 20 ms each way.
  u32 runs[2];
  for (int way = 0; way < 2; ++way) {
    use_pages(way == 0);
    start.restore_all();
    run();
    runs[way] = std::max(1u, u32(0.02 * rate(run, 50, pairs[0]) / double(pairs[0])));
  }
  constexpr int ROUNDS = 21;
  std::vector<double> page, interp, ratio;
  for (auto _ : state) {
    for (int r = 0; r < ROUNDS; ++r) {
      double got[2];
      for (int k = 0; k < 2; ++k) {
        const int way = (r & 1) ? 1 - k : k;
        use_pages(way == 0);
        start.restore_all();
        run();  // the page lookup after the switch, untimed
        got[way] = rate(run, runs[way], pairs[0]);
      }
      if (got[0] == 0 || got[1] == 0) {
        state.SkipWithError("a run took another number of pairs");
        return;
      }
      page.push_back(got[0]);
      interp.push_back(got[1]);
      ratio.push_back(got[0] / got[1]);
    }
  }
  use_pages(true);
  state.counters["pairs/run"] = double(pairs[0]);
  state.counters["page_pairs/s"] = bench::median(page);
  state.counters["interp_pairs/s"] = bench::median(interp);
  state.counters["ratio"] = bench::median(ratio);
}

#define VU_CASE(name, unit, flags, prepare, run)                                  \
  void BM_##name(benchmark::State& state) { measure(state, unit, flags, prepare, run); } \
  BENCHMARK(BM_##name)->Iterations(1)->Unit(benchmark::kMillisecond)

VU_CASE(vu1_light_loop, 1, false, light_prepare, light_run);
VU_CASE(vu1_light_loop_flags, 1, true, light_prepare, light_run);
VU_CASE(vu1_blend_loop, 1, false, blend_prepare, blend_run);
VU_CASE(vu1_blend_loop_flags, 1, true, blend_prepare, blend_run);
VU_CASE(vu1_quad_blocks, 1, false, quad_prepare, quad_run);
VU_CASE(vu1_quad_blocks_flags, 1, true, quad_prepare, quad_run);
VU_CASE(vu0_quat_to_mat4, 0, true, quat_prepare, quat_run);
VU_CASE(vu0_pose_blend, 0, true, pose_prepare, pose_run);

}  // namespace
