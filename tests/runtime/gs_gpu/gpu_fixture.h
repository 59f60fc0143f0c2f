// The GS in synchronous mode (as the rasterizer tests set it up) plus the GPU rasterizer's
// device, and drawing one batch both ways from the same VRAM: the software rasterizer, which
// is the reference, and the compute program.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/gs/display.h"
#include "runtime/gs_gpu/gpu_batch.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/gs_gpu/gpu_dispatch.h"
#include "tests/runtime/gs/raster_fixture.h"

// Tests that need a Vulkan device skip only where the system has no Vulkan loader at all.
#define REQUIRE_VULKAN_LOADER()                                                        \
  do {                                                                                 \
    if (!gpu_loader_present())                                                         \
      GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1): the GPU rasterizer's tests " \
                      "need one (mesa-vulkan-drivers brings lavapipe)";                \
  } while (0)

namespace gputest {

// Queued primitive i's draw state, made its own (primitives of one draw share an entry of the
// batch's table), for a test to set what the GPU-mode kick would have chosen for it alone.
inline GsDrawCtx& own_state(int i) {
  GsDrawCtx& e = gs_batch.states[gs_batch.state_count++];
  e = *gs_batch.prims[i].state;
  e.reg = &e.regs;
  gs_batch.prims[i].state = &e;
  return e;
}

// Both renderers' VRAM after one batch.
struct Rendered {
  std::vector<u32> cpu, gpu;
};

class GpuTest : public gstest::RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    gpu_clut_slots_reset();
    gpu_pipeline_cache_loads = gpu_pipeline_compiles = 0;  // counted per process
  }
  void TearDown() override {
    gpu_shutdown();
    unsetenv("PS2_GPU");
    host::env_reset_cache();
    RasterTest::TearDown();
  }

  // The device on whatever Vulkan device there is (PS2_GPU=1 lets a CPU implementation serve).
  void bring_up() {
    setenv("PS2_GPU", "1", 1);
    host::env_reset_cache();
    testing::internal::CaptureStderr();
    const bool ok = gpu_available();
    log_ = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << log_;
    ASSERT_EQ(gpu_state, 1);
    // These tests hand batches to the program themselves: the kick queues as for software.
    gs_renderer.store(0);
  }

  // The CLUT slot of every textured primitive queued since the last call, from the CLUT as it
  // is now (what the primitive kick does in GPU mode).
  void take_clut_slots() {
    for (; slotted_ < gs_batch.count; ++slotted_) {
      GsDrawCtx& c = own_state(slotted_);
      if (c.tme) c.gpu_clut_slot = gpu_clut_slot_take();
    }
  }

  // Draws the pending batch on the GPU from the current VRAM, then with the software
  // rasterizer from the same VRAM, and empties the batch. VRAM keeps the software result.
  Rendered render_both() {
    take_clut_slots();
    Rendered out;
    const std::vector<u32> before(g_vram, g_vram + VRAM_WORDS);
    EXPECT_TRUE(gpu_vram_write(0, VRAM_BYTES / 256, before.data()));
    gs_gpu_build_batch();
    out.gpu.resize(VRAM_WORDS);
    EXPECT_TRUE(gpu_vram_read(0, VRAM_BYTES / 256, out.gpu.data()));
    raster_batch(0, 1);
    out.cpu.assign(g_vram, g_vram + VRAM_WORDS);
    gs_batch_reset();
    gpu_clut_slots_reset();
    slotted_ = 0;
    return out;
  }

  std::string log_;
  int slotted_ = 0;
};

// A pixel of an image other than the current VRAM.
inline u32 image_pixel(const std::vector<u32>& image, u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
  u32* const saved = g_vram;
  g_vram = const_cast<u32*>(image.data());
  const u32 v = vram_read(psm, bp, bw, x, y);
  g_vram = saved;
  return v;
}

// The words where two images differ, described for a failure message (at most `limit`).
inline std::string word_diffs(const std::vector<u32>& a, const std::vector<u32>& b, int limit,
                              int* count = nullptr) {
  std::string s;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (n++ < limit) {
      char line[80];
      std::snprintf(line, sizeof line, "  word %05zx: cpu %08x gpu %08x\n", i, a[i], b[i]);
      s += line;
    }
  }
  if (count) *count = n;
  return s;
}

}  // namespace gputest
