// Fragments per second of the software rasterizer on scenes the size of a 640 x 448 frame with
// overdraw: (a) flat untextured triangles, (b) textured, bilinear, alpha-blended, depth-tested
// triangles, (c) large textured sprites; each with one worker and with all of them; and of
// post-processing passes of narrow strips; and a level's world (bilinear from a small repeating
// image, modulated, depth-tested), also over half the frame with its depth buffer cleared
// through a frame over its memory. Then frames per second of each scene on the software and the GPU rasterizer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "bench/raster_bench.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/host/env.h"

namespace {

using namespace rasterbench;

enum Scene { FLAT, TEXTURED, SPRITES, SMALL, WORLD, WORLD_ZCLEAR, STRIPS16, STRIPS_T8H };

// Queues the scene as one pending batch; every iteration draws it again.
void build(Scene scene) {
  static bool init = [] {
    gs_init();
    std::mt19937 rng(1);
    for (u32 y = 0; y < 256; ++y)  // 256 x 256 texture at block 0x2000
      for (u32 x = 0; x < 256; ++x) vram_write(PSMCT32, 0x2000, 4, x, y, rng() | 0x80000000u);
    return true;
  }();
  (void)init;
  gs_batch_reset();
  gs_reg_write(GS_FRAME_1, u64(0) | u64(10) << 16 | u64(PSMCT32) << 24);
  // Frame: pages 0-139 (640 x 448); texture: pages 256-287 (its extent, as the batch reckons
  // it, one page row more); depth buffer: pages 320-459.
  gs_reg_write(GS_ZBUF_1, u64(0x140) | u64(PSMZ24 & 0xF) << 24);
  gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
  gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(4) << 14 | u64(PSMCT32) << 20 | u64(8) << 26 |
                              u64(8) << 30 | u64(1) << 34);
  gs_reg_write(GS_CLAMP_1, 0);
  std::mt19937 rng(2);
  auto f = [&](f32 lo, f32 hi) { return lo + (hi - lo) * f32(rng() % 100000) / 100000.0f; };
  switch (scene) {
    case FLAT: {
      gs_reg_write(GS_TEST_1, 0);
      gs_reg_write(GS_PRIM, 3);
      // 1600 triangles of about 700 pixels: about 4x overdraw.
      for (int i = 0; i < 1600; ++i) {
        const f32 x = f(-20, 640), y = f(-20, 448), s = f(25, 50);
        const u32 c = rng() | 0xFF000000u;
        GsVertex a = vtx(x, y, 0, c), b = vtx(x + s, y + f(-10, 10), 0, c),
                 d = vtx(x + f(-10, 10), y + s, 0, c);
        gs_prim_kick(GS_KIND_TRIANGLE, &a, &b, &d);
      }
      break;
    }
    case TEXTURED: {
      gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);          // ZTE, GEQUAL
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
      gs_reg_write(GS_TEX1_1, 1 << 5);                      // bilinear
      gs_reg_write(GS_PRIM, 3 | 1 << 3 | 1 << 4 | 1 << 6 | 1 << 8);  // IIP, TME, ABE, FST
      for (int i = 0; i < 1600; ++i) {
        const f32 x = f(-20, 640), y = f(-20, 448), s = f(25, 50), u = f(0, 200), v = f(0, 200);
        const u32 z = rng() & 0xFFFFFF;
        GsVertex a = vtx(x, y, z, rng() | 0x60000000, u, v),
                 b = vtx(x + s, y + f(-10, 10), z, rng() | 0x60000000, u + s, v),
                 d = vtx(x + f(-10, 10), y + s, z, rng() | 0x60000000, u, v + s);
        gs_prim_kick(GS_KIND_TRIANGLE, &a, &b, &d);
      }
      break;
    }
    case SMALL: {
      // 12000 triangles of 3 to 12 pixels a side, perspective (Q from 0.5 to 2) and minified
      // about four times: texels too far apart for windows, as in a scene's distant models.
      gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
      gs_reg_write(GS_TEX1_1, 1 << 5 | 1 << 6);
      gs_reg_write(GS_PRIM, 3 | 1 << 3 | 1 << 4 | 1 << 6);  // IIP, TME, ABE, STQ
      for (int i = 0; i < 12000; ++i) {
        const f32 x = f(-4, 640), y = f(-4, 448), sz = f(3, 12);
        const f32 s0 = f(0, 1), t0 = f(0, 1), k = sz * 4.0f / 256.0f;
        const f32 q0 = f(0.5f, 2), q1 = f(0.5f, 2), q2 = f(0.5f, 2);
        const u32 z = rng() & 0xFFFFFF;
        GsVertex a = vtx(x, y, z, rng() | 0x60000000), b = vtx(x + sz, y + f(-3, 3), z + 4096, rng() | 0x60000000),
                 d = vtx(x + f(-3, 3), y + sz, z + 8192, rng() | 0x60000000);
        a.q = q0; a.s = s0 * q0; a.t = t0 * q0;
        b.q = q1; b.s = (s0 + k) * q1; b.t = t0 * q1;
        d.q = q2; d.s = s0 * q2; d.t = (t0 + k) * q2;
        gs_prim_kick(GS_KIND_TRIANGLE, &a, &b, &d);
      }
      break;
    }
    case WORLD:
    case WORLD_ZCLEAR: {
      // A level's world: the frame and depth buffer cleared, then 1200 triangles of 30 to 150
      // pixels a side (about 4x overdraw), perspective, bilinear from a 32 x 32 image under
      // REPEAT over several repeats, magnified (a texel over three to ten pixels, as the game's
      // menus draw it), modulated by gouraud colours, not blended, GEQUAL with depth written,
      // most of them passing.
      // WORLD_ZCLEAR: the top half of the frame, its depth buffer right after it (pages 70-139)
      // cleared through a 32-bit frame over its memory, depth off, as a level does: the batch
      // is drawn one primitive after the other.
      const bool zclear = scene == WORLD_ZCLEAR;
      auto texture = [] {
        gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(4) << 14 | u64(PSMCT32) << 20 | u64(5) << 26 |
                                    u64(5) << 30 | u64(1) << 34);
        gs_reg_write(GS_TEX1_1, 1 << 5 | 1 << 6);
      };
      if (zclear) {
        gs_reg_write(GS_ZBUF_1, u64(70) | u64(PSMZ24 & 0xF) << 24);
        gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(223) << 48);
        texture();  // before the clears, as a level's pass has it
      }
      gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);  // ZTE, ALWAYS
      gs_reg_write(GS_PRIM, 6);
      GsVertex c0 = vtx(0, 0, 0, 0xFF000000u), c1 = vtx(640, zclear ? 224 : 448, 0, 0xFF000000u);
      gs_prim_kick(GS_KIND_SPRITE, &c0, &c1, nullptr);
      if (zclear) {
        gs_reg_write(GS_FRAME_1, u64(70) | u64(10) << 16 | u64(PSMCT32) << 24);
        gs_reg_write(GS_TEST_1, 0);
        gs_prim_kick(GS_KIND_SPRITE, &c0, &c1, nullptr);
        gs_reg_write(GS_FRAME_1, u64(0) | u64(10) << 16 | u64(PSMCT32) << 24);
      }
      gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);  // ZTE, GEQUAL
      if (!zclear) texture();
      gs_reg_write(GS_PRIM, 3 | 1 << 3 | 1 << 4);  // IIP, TME, STQ
      auto colour = [&] {
        u32 rgba = 0x80000000u;
        for (int ch = 0; ch < 3; ++ch) rgba |= (100 + rng() % 26) << (8 * ch);
        return rgba;
      };
      for (int i = 0; i < 1200; ++i) {
        const f32 x = f(-40, 640), y = f(-40, 448), s = f(30, 150), k = f(0.1f, 0.35f);
        const f32 u = f(-64, 64), v = f(-64, 64);
        // Mostly in front of the ones drawn before (far to near): most pixels pass.
        const u32 z = 0x100000 + u32(i) * 0x400 + (rng() & 0x3FFF);
        GsVertex a = vtx(x, y, z, colour()), b = vtx(x + s, y + f(-20, 20), z + 0x400, colour()),
                 d = vtx(x + f(-20, 20), y + s, z + 0x800, colour());
        const f32 du[3] = {0, s * k, 0}, dv[3] = {0, 0, s * k};
        GsVertex* vs[3] = {&a, &b, &d};
        for (int j = 0; j < 3; ++j) {
          const f32 q = f(0.75f, 1.35f);
          vs[j]->q = q;
          vs[j]->s = (u + du[j]) / 32.0f * q;
          vs[j]->t = (v + dv[j]) / 32.0f * q;
        }
        gs_prim_kick(GS_KIND_TRIANGLE, &a, &b, &d);
      }
      break;
    }
    case STRIPS16:
    case STRIPS_T8H: {
      // A post-processing pass: strips 16 wide down the frame (640 x 448, width 10), each
      // texel a column and a row from its pixel, from a 1024 x 1024 texture (too large for the
      // decoded-texture cache: read from VRAM). STRIPS16: a 16-bit frame blended with its own
      // memory; STRIPS_T8H: a 32-bit frame from 8-bit indices in the top bytes of the words past
      // it (the depth buffer's memory), through a CLUT.
      const bool t8h = scene == STRIPS_T8H;
      gs_reg_write(GS_FRAME_1, u64(0) | u64(10) << 16 | u64(t8h ? PSMCT32 : PSMCT16) << 24);
      gs_reg_write(GS_ZBUF_1, u64(0x8C) | u64(PSMZ24 & 0xF) << 24 | u64(1) << 32);
      gs_reg_write(GS_TEST_1, 1 << 16 | 1 << 17);              // ZTE, ALWAYS
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
      gs_reg_write(GS_TEX1_1, 0);
      gs_reg_write(GS_TEX0_1, u64(t8h ? 0x1180 : 0) | u64(10) << 14 |
                                  u64(t8h ? PSMT8H : PSMCT16) << 20 | u64(10) << 26 |
                                  u64(10) << 30 | u64(1) << 34 | u64(0x2000) << 37 |
                                  u64(t8h) << 61);
      gs_reg_write(GS_PRIM, 6 | 1 << 4 | u32(!t8h) << 6 | 1 << 8);  // TME, ABE, FST
      for (int x = 0; x < 640; x += 16) {
        GsVertex a = vtx(f32(x), 0, 0, 0x60808080, f32(x + 1), 1),
                 b = vtx(f32(x + 16), 448, 0, 0x60808080, f32(x + 17), 449);
        gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr);
      }
      break;
    }
    case SPRITES: {
      gs_reg_write(GS_TEST_1, 0);
      gs_reg_write(GS_TEX1_1, 0);
      gs_reg_write(GS_PRIM, 6 | 1 << 4 | 1 << 8);  // TME, FST
      // 16 sprites of 320 x 224 texels stretched from the 256 x 256 texture: 4x overdraw.
      for (int i = 0; i < 16; ++i) {
        const f32 x = f32((i % 2) * 320), y = f32(((i / 2) % 2) * 224);
        GsVertex a = vtx(x, y, 0, 0x80808080, 0, 0), b = vtx(x + 320, y + 224, 0, 0x80808080, 256, 256);
        gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr);
      }
      break;
    }
  }
}

// Argument: worker count, 0 for all (the processors of the machine, at most 16).
void BM_raster(benchmark::State& state, Scene scene) {
  const int n = state.range(0) ? int(state.range(0))
                               : int(std::thread::hardware_concurrency()) > RASTER_MAX_THREADS
                                     ? RASTER_MAX_THREADS
                                     : int(std::thread::hardware_concurrency());
  build(scene);
  const u64 frags = time_fragments(state, n, [] { raster_dispatch(); });
  state.counters["frags/s/worker"] =
      benchmark::Counter(double(frags) / n, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_raster, flat, FLAT)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_raster, textured_blend_depth, TEXTURED)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_raster, sprites, SPRITES)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Named "workers:N", so the peer's filter on the scenes it has does not pick it up.
BENCHMARK_CAPTURE(BM_raster, small_minified, SMALL)
    ->ArgName("workers")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_raster, world, WORLD)
    ->ArgName("workers")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_raster, world_zclear, WORLD_ZCLEAR)
    ->ArgName("workers")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fragments per second of a strip pass, queued and drawn whole every iteration: a strip that
// reads what the ones before it drew is a batch of its own. Argument: worker count.
void BM_strips(benchmark::State& state, Scene scene) {
  const int n = int(state.range(0));
  build(scene);
  gs_batch_reset();
  time_fragments(state, n, [scene] {
    build(scene);
    gs_batch_flush();
  });
}
BENCHMARK_CAPTURE(BM_strips, strips16, STRIPS16)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_strips, strips_t8h, STRIPS_T8H)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames per second of the same scenes on both renderers, a frame being the GS's own road: the
// scene queued through the primitive kick (in GPU mode with its bookkeeping and whatever batch
// splits that brings) and the batch flush, waited for. The software rasterizer uses all
// workers; the GPU rasterizer (argument 1) whatever Vulkan device there is (PS2_GPU=1 lets
// lavapipe serve).
void BM_frame(benchmark::State& state, Scene scene) {
  const bool on_gpu = state.range(0) == 1;
  build(scene);  // the GS's start-up, once
  gs_batch_reset();
  if (on_gpu && gpu_state != 1) {
    gpu_shutdown();  // decided afresh with PS2_GPU set
    setenv("PS2_GPU", "1", 1);
    host::env_reset_cache();
    if (!gpu_available()) {
      state.SkipWithError("no Vulkan device");
      return;
    }
  }
  gs_renderer.store(on_gpu ? 1 : 0);
  if (on_gpu) gpu_sync_for_cpu_write(0, VRAM_BYTES / 256);  // the texture goes up
  const int n = int(std::thread::hardware_concurrency());
  raster_set_threads(n > RASTER_MAX_THREADS ? RASTER_MAX_THREADS : n);
  auto frame = [&] {
    build(scene);
    gs_batch_flush();
    if (on_gpu) gpu_finish();
  };
  frame();  // uploads, and the driver's compiling of the program
  const u64 flushes = gs_flush_stats.flushes.load();
  for (auto _ : state) frame();
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["flushes/frame"] = double(gs_flush_stats.flushes.load() - flushes) / double(state.iterations());
  state.SetLabel(on_gpu ? gpu.properties.deviceName : "software, all workers");
  gs_batch_reset();
  gs_renderer.store(0);
}

// Named "gpu:N", so the peer's filter on the raster scenes' worker counts does not pick it up.
BENCHMARK_CAPTURE(BM_frame, flat, FLAT)
    ->ArgName("gpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_frame, textured_blend_depth, TEXTURED)
    ->ArgName("gpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_frame, sprites, SPRITES)
    ->ArgName("gpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
