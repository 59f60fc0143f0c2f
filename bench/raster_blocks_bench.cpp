// Milliseconds per screen of the sprites a frame's clears, copies and fades are made of, on a
// 640 x 448 PSMCT32 frame at block 0 with its PSMZ32 depth buffer at block 0x1180: (a) a clear,
// 20 untextured strips 32 wide with depth written under ALWAYS; (b) the copy to the shown
// buffer, 10 strips 64 wide point-sampled one texel a pixel straight from the frame's VRAM into
// the buffer at block 0x2300, depth tested but not written (written, it would lie in the pages
// the 1024 x 512 image reaches, and every strip would make a batch of its own); (c) a fade, one untextured blended sprite over the
// screen. Each with one worker and with four. Then the same sprites as the game's levels draw
// them, over a PSMZ24 depth buffer (whose top bytes every depth write keeps): (d) the clear; (e)
// a clear of the frame's alpha alone (write mask 0xFFFFFF), depth neither tested nor written;
// (f) the fade with its depth written under ALWAYS.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/raster_bench.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/prim.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"

namespace {

using namespace rasterbench;

enum Scene { CLEAR, COPY, FADE, CLEAR_Z24, ALPHA_CLEAR, FADE_Z24 };

// Queues the scene as one pending batch; every iteration draws it again.
void build(Scene scene) {
  static bool init = [] {
    gs_init();
    std::mt19937 rng(1);
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = 0; x < 640; ++x) vram_write(PSMCT32, 0, 10, x, y, rng());
    return true;
  }();
  (void)init;
  gs_batch_reset();
  const bool z24 = scene == CLEAR_Z24 || scene == ALPHA_CLEAR || scene == FADE_Z24;
  const u32 fbp = scene == COPY ? 0x2300 : 0;  // blocks
  const u64 fbmsk = scene == ALPHA_CLEAR ? 0xFFFFFF : 0;
  gs_reg_write(GS_FRAME_1, u64(fbp / 32) | u64(10) << 16 | u64(PSMCT32) << 24 | fbmsk << 32);
  const u64 zmsk = scene == COPY || scene == ALPHA_CLEAR;
  gs_reg_write(GS_ZBUF_1,
               u64(0x1180 / 32) | u64((z24 ? PSMZ24 : PSMZ32) & 0xF) << 24 | zmsk << 32);
  gs_reg_write(GS_SCISSOR_1, u64(639) << 16 | u64(447) << 48);
  gs_reg_write(GS_TEST_1, scene == FADE ? 0 : 1 << 16 | 1 << 17);  // ZTE, ALWAYS
  gs_reg_write(GS_TEX1_1, 0);
  gs_reg_write(GS_CLAMP_1, 0);
  // Untextured strips of `width` across the screen, in one colour.
  const auto strips = [](f32 width, u32 colour) {
    gs_reg_write(GS_PRIM, 6);
    for (f32 x = 0; x < 640; x += width) {
      GsVertex a = vtx(x, 0, 0, colour), b = vtx(x + width, 448, 0, colour);
      gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr);
    }
  };
  switch (scene) {
    case CLEAR:
    case CLEAR_Z24:
      strips(32, 0x00000000);
      break;
    case ALPHA_CLEAR:
      strips(64, 0x80000000);
      break;
    case COPY:
      // The frame as a 1024 x 512 image, DECAL with its alpha.
      gs_reg_write(GS_TEX0_1, u64(0) | u64(10) << 14 | u64(PSMCT32) << 20 | u64(10) << 26 |
                                  u64(9) << 30 | u64(1) << 34 | u64(1) << 35);
      gs_reg_write(GS_PRIM, 6 | 1 << 4 | 1 << 8);  // TME, FST
      for (int i = 0; i < 10; ++i) {
        const f32 x = f32(64 * i);
        GsVertex a = vtx(x, 0, 0, 0x80808080, x, 0), b = vtx(x + 64, 448, 0, 0x80808080, x + 64, 448);
        gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr);
      }
      break;
    case FADE:
    case FADE_Z24: {
      gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);  // (Cs - Cd) As + Cd
      gs_reg_write(GS_PRIM, 6 | 1 << 6);                       // ABE
      GsVertex a = vtx(0, 0, 0, 0x40000000), b = vtx(640, 448, 0, 0x40000000);
      gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr);
      break;
    }
  }
}

// Argument: worker count.
void BM_blocks(benchmark::State& state, Scene scene) {
  const int n = int(state.range(0));
  build(scene);
  time_fragments(state, n, [] { raster_dispatch(); });
}

BENCHMARK_CAPTURE(BM_blocks, clear, CLEAR)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks, copy, COPY)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks, fade, FADE)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks, clear_z24, CLEAR_Z24)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks, alpha_clear, ALPHA_CLEAR)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_blocks, fade_z24, FADE_Z24)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
