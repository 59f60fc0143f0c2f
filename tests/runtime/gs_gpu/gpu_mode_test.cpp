// The GS with the GPU rasterizer as its renderer: the primitive kick's GPU bookkeeping (batch
// splits, CLUT slots, page marks), the coherence of the two VRAM copies through transfers, CPU
// batches, the renderer switch and the coherence check, the verification against the software
// rasterizer, the rings and display copies of the submission side, and the staged display.
// Drawing goes through gs_prim_kick and gs_batch_flush as the GS does it; where a scene is drawn
// the result is compared with the software rasterizer's from the same VRAM.
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/state.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/transfer.h"
#include "runtime/gs_gpu/gpu_coherence.h"
#include "runtime/gs_gpu/gpu_display.h"
#include "runtime/gs_gpu/gpu_kick.h"
#include "runtime/gs_gpu/gpu_verify.h"
#include "tests/runtime/gs_gpu/gpu_render.h"

using namespace gputest;

namespace {

constexpr u32 kBlocks = VRAM_BYTES / 256;

class GpuMode : public GpuRender {
 protected:
  void SetUp() override {
    GpuRender::SetUp();
    if (skip()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
    gs_renderer.store(1);
  }
  void TearDown() override {
    for (const char* name : {"PS2_GPU_DISCARD", "PS2_GPUTIME", "PS2_GPU_DBG", "PS2_GPU_NOCOPY", "PS2_SHOT"})
      unsetenv(name);
    GpuRender::TearDown();
  }

  // The device again with other settings (read when it starts).
  void restart_with(const char* name, const char* value) {
    gpu_shutdown();
    setenv(name, value, 1);
    bring_up();
    gs_renderer.store(1);
  }

  // The CPU copy was written behind the flags' back: all of it goes up before the next dispatch.
  void upload_all() { gpu_sync_for_cpu_write(0, kBlocks); }

  // The GPU's copy of VRAM with everything pending applied.
  std::vector<u32> gpu_image() {
    gpu_scatter_flush();
    gpu_upload_pages();
    std::vector<u32> v(VRAM_WORDS);
    EXPECT_TRUE(gpu_vram_read(0, kBlocks, v.data()));
    return v;
  }

  std::vector<u32> cpu_image() const { return std::vector<u32>(g_vram, g_vram + VRAM_WORDS); }

  // What the software rasterizer draws from `before` (the renderer choice comes back after).
  template <class Draw>
  std::vector<u32> software(const std::vector<u32>& before, Draw draw) {
    std::copy(before.begin(), before.end(), g_vram);
    vram_pages_touch(0, kBlocks);
    gs_renderer.store(0);
    draw();
    gs_batch_flush();
    gs_renderer.store(1);
    return cpu_image();
  }

  // Draws a scene in GPU mode and with the software rasterizer from the same VRAM; expects the
  // same VRAM, and returns the words the scene changed.
  template <class Draw>
  int expect_scene_agrees(const char* what, Draw draw) {
    upload_all();
    const std::vector<u32> before = cpu_image();
    draw();
    gs_batch_flush();
    gpu_readback_all();
    const std::vector<u32> gpu = cpu_image();
    const std::vector<u32> cpu = software(before, draw);
    int n = 0;
    EXPECT_EQ(word_diffs(cpu, gpu, 8, &n), "") << what;
    int changed = 0;
    word_diffs(before, gpu, 0, &changed);
    return changed;
  }

  // A batch of the exact corpus queued in GPU mode, drawn through the flush, against the
  // software rasterizer's drawing of the same batch.
  void expect_corpus_agrees(u32 seed, u32 fpsm, u32 features) {
    char what[64];
    std::snprintf(what, sizeof what, "seed %u fpsm %02x features %x", seed, fpsm, features);
    SCOPED_TRACE(what);
    const u64 flushes = gs_flush_stats.flushes.load();
    Corpus g(seed);
    random_batch(g, fpsm, features, 80);
    ASSERT_EQ(gs_flush_stats.flushes.load(), flushes) << "the corpus batch stays whole";
    const std::vector<u32> before = cpu_image();  // the kick draws nothing yet
    upload_all();
    gs_batch_flush();
    gpu_readback_all();
    const std::vector<u32> gpu = cpu_image();
    const std::vector<u32> cpu = software(before, [&] {
      Corpus again(seed);
      random_batch(again, fpsm, features, 80);
    });
    int n = 0;
    EXPECT_EQ(word_diffs(cpu, gpu, 8, &n), "");
    int changed = 0;
    word_diffs(before, gpu, 0, &changed);
    EXPECT_GT(changed, 100);
  }

  u64 readbacks() const { return gpu_coherence_stats.readbacks.load(); }

  // A 32-bit sprite of one colour over [x0, x1) x [y0, y1) of the current frame.
  void fill(f32 x0, f32 y0, f32 x1, f32 y1, u32 rgba) {
    attr(0);
    sprite(vtx(x0, y0, 0, rgba), vtx(x1, y1, 0, rgba));
  }

  // A host-to-local transfer of 32-bit words of one value.
  void upload_words(u32 dbp, u32 dbw, u32 x, u32 y, u32 w, u32 h, u32 value) {
    gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(dbp, dbw, PSMCT32));
    gs_reg_write(GS_TRXPOS, gstest::trxpos(x, y));
    gs_reg_write(GS_TRXREG, gstest::trxreg(w, h));
    gs_reg_write(GS_TRXDIR, 0);
    const std::vector<u32> words(size_t(w) * h, value);
    gs_xfer_data(reinterpret_cast<const u8*>(words.data()), u32(words.size() * 4));
  }
};

// ---- The kick's bookkeeping ----

TEST_F(GpuMode, BatchSplitsWhereOneDispatchWouldDifferFromTheSoftwareRasterizer) {
  // The software kick does not split such batches (its band workers may then draw two views
  // of one range out of order): the reference is drawn as two batches.
  auto split_for_software = [] {
    if (gs_renderer.load() == 0) gs_batch_flush();
  };
  Corpus g(11);
  g.fill_vram();
  struct Case {
    const char* name;
    std::atomic<u64>* counter;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"the same range drawn in another format", &gpu_kick_stats.view_conflict_flushes,
       [this, split_for_software] {
         frame(0, 2, PSMCT32);
         scissor(0, 127, 0, 63);
         fill(0, 0, 40, 20, 0xFF102030u);
         split_for_software();
         frame(0, 2, PSMCT16);
         fill(8, 8, 60, 40, 0xFF405060u);
       }},
      {"drawing over what an earlier primitive sampled", &gpu_kick_stats.write_after_read_flushes,
       [this, split_for_software] {
         frame(0, 2, PSMCT32);
         scissor(0, 127, 0, 63);
         attr(A_TME | A_FST);
         tex0(tex0_value(CORPUS_TEX_BASE, 2, PSMCT32, 6, 5, 1, 1));
         sprite(vtx(0, 0, 0, 0x80808080u, 0, 0), vtx(64, 32, 0, 0x80808080u, 64, 32));
         split_for_software();
         frame(CORPUS_TEX_BASE / 32, 2, PSMCT32);
         fill(0, 0, 32, 16, 0xFF0000FFu);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u64 split = c.counter->load(), flushes = gs_flush_stats.flushes.load();
    int changed = expect_scene_agrees(c.name, [&] {
      c.draw();
      if (gs_renderer.load() == 1) {
        EXPECT_EQ(c.counter->load() - split, 1u);
        EXPECT_EQ(gs_flush_stats.flushes.load() - flushes, 1u);  // before the second primitive
      }
    });
    EXPECT_GT(changed, 500);
  }
}

// Each textured primitive keeps the CLUT it was queued with; the 65th distinct CLUT of a batch
// flushes the batch before it is copied.
TEST_F(GpuMode, SixtyFifthClutFlushesTheBatchFirst) {
  Corpus g(12);
  g.fill_vram();
  upload_all();
  frame(0, CORPUS_FBW, PSMCT32);
  scissor(0, 639, 0, 255);
  attr(A_TME | A_FST);
  tex0(tex0_value(CORPUS_TEX_BASE, 2, PSMT8, 6, 5, 1, 1));  // decal, colour and alpha
  const u32 index = vram_read(PSMT8, CORPUS_TEX_BASE, 2, 1, 1);
  std::vector<u32> want;
  const u64 flushes = gs_flush_stats.flushes.load();
  for (int i = 0; i < 65; ++i) {
    g.fill_clut();
    want.push_back(gs.clut32[index]);
    const f32 x = f32(i % 16 * 8), y = f32(i / 16 * 8);
    sprite(vtx(x, y, 0, 0x80808080u, 0, 0), vtx(x + 8, y + 8, 0, 0x80808080u, 8, 8));
    if (i == 63) {
      EXPECT_EQ(gs_flush_stats.flushes.load(), flushes);
      EXPECT_EQ(gpu_clut_slots.count, 64);
    }
  }
  EXPECT_EQ(gs_flush_stats.flushes.load() - flushes, 1u);
  EXPECT_EQ(gpu_clut_slots.count, 1);
  gs_batch_flush();
  gpu_readback_all();
  for (int i = 0; i < 65; ++i)
    EXPECT_EQ(vram_read(PSMCT32, 0, CORPUS_FBW, u32(i % 16 * 8 + 1), u32(i / 16 * 8 + 1)), want[size_t(i)])
        << "sprite " << i;
}

TEST_F(GpuMode, PageMarksCoverTheRectangleOfEachBuffer) {
  struct Case {
    const char* name;
    u32 bp, bw, psm;
    s32 x0, x1, y0, y1;
    std::vector<u32> pages;
  };
  const Case cases[] = {
      {"one 32-bit page", 0, 1, PSMCT32, 0, 63, 0, 31, {0}},
      {"a base inside a page marks the next one too", 16, 1, PSMCT32, 0, 63, 0, 31, {0, 1}},
      {"a width of 0 lays every row over the first row of pages", 0, 0, PSMCT32, 64, 127, 32, 63, {1}},
      {"16-bit pages are 64 rows high", 64, 2, PSMCT16, 0, 127, 0, 63, {2, 3}},
      {"8-bit-high pages are 32 rows high", 64, 2, PSMT8H, 0, 127, 0, 63, {2, 3, 4, 5}},
      {"columns past the width lie in later rows", 0, 1, PSMCT32, 128, 191, 0, 31, {2}},
      {"negative corners count as 0", 32, 4, PSMCT32, -50, 10, -3, 40, {1, 5}},
      {"an empty rectangle marks nothing", 0, 1, PSMCT32, 10, 9, 0, 31, {}},
      {"the page after the last is the first", 511 * 32 + 8, 1, PSMCT32, 0, 63, 0, 31, {0, 511}},
      {"rows past the last page wrap", 511 * 32, 1, PSMCT32, 0, 63, 0, 95, {0, 1, 511}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpu_kick_reset();
    gpu_pages_mark(c.bp, c.bw, c.psm, c.x0, c.x1, c.y0, c.y1);
    std::vector<u32> marked;
    for (u32 p = 0; p < VRAM_PAGES; ++p)
      if (gpu_page_marks[p].marked) marked.push_back(p);
    EXPECT_EQ(marked, c.pages);
    EXPECT_EQ(gpu_pages_any, !c.pages.empty());
  }
}

// Primitives inside an area that this batch marked already for the same targets mark nothing.
TEST_F(GpuMode, ManyPrimitivesInOneAreaMarkItsPagesOncePerFlush) {
  frame(0, 4, PSMCT32);
  scissor(0, 255, 0, 127);
  fill(0, 0, 8, 8, 0xFF0000FFu);
  ASSERT_TRUE(gpu_page_marks[0].marked);
  gpu_page_marks[0].marked = false;  // what a second marking would set again
  fill(10, 10, 60, 30, 0xFF00FF00u);
  fill(63, 31, 64, 32, 0xFF00FF00u);
  EXPECT_FALSE(gpu_page_marks[0].marked) << "the same 64 x 32 area was marked again";
  fill(70, 0, 80, 8, 0xFFFF0000u);  // the next page
  EXPECT_TRUE(gpu_page_marks[1].marked);
  fill(0, 0, 4, 4, 0xFFFF0000u);  // the cache now holds the other area
  EXPECT_TRUE(gpu_page_marks[0].marked);
  gs_batch_flush();
  EXPECT_FALSE(gpu_pages_any);
  EXPECT_TRUE(gpu_page_is_gpu_newer(0));
  EXPECT_TRUE(gpu_page_is_gpu_newer(1));
  EXPECT_FALSE(gpu_page_is_gpu_newer(2));
  // After a flush the same area is marked again.
  fill(10, 10, 20, 20, 0xFF00FF00u);
  EXPECT_TRUE(gpu_page_marks[0].marked);
}

// ---- Coherence ----

TEST_F(GpuMode, HostTransferIntoGpuNewerPagesNeedsNoReadback) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 63);
  fill(0, 0, 64, 64, 0xFF0000AAu);  // pages 0 and 1
  gs_batch_flush();
  ASSERT_TRUE(gpu_page_is_gpu_newer(0) && gpu_page_is_gpu_newer(1));
  EXPECT_NE(g_vram[0], 0xFF0000AAu) << "the CPU copy lags until a reader needs it";
  const u64 before = readbacks();
  upload_words(0, 1, 0, 0, 64, 32, 0x11223344u);   // page 0 whole
  upload_words(0, 1, 0, 32, 32, 32, 0x55667788u);  // the left half of page 1
  EXPECT_EQ(readbacks(), before);
  EXPECT_FALSE(gpu_page_is_gpu_newer(0));
  EXPECT_TRUE(cpu_newer[0]);
  EXPECT_TRUE(gpu_page_is_gpu_newer(1));
  EXPECT_TRUE(scatter_page[1]);
  EXPECT_EQ(gpu_scatter_pending(), 32 * 32);
  // The GPU's copy holds the transferred words beside the pixels it drew.
  const std::vector<u32> gpu = gpu_image();
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 5, 5), 0x11223344u);
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 5, 40), 0x55667788u);
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 40, 40), 0xFF0000AAu);
  gpu_readback_all();
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 63, 31), 0x11223344u);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 31, 63), 0x55667788u);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 32, 63), 0xFF0000AAu);
}

// An upload that a sprite over its rectangle interrupts (interrupted_upload): the sprite is drawn
// on the GPU before the data after it, which lies on top in both copies of VRAM (the pages drawn
// over take the rest of the data as scatter records, a page the rest covers whole is written
// by the CPU again).
TEST_F(GpuMode, AnUploadsDataAfterASpriteOverItsRectangleLiesOnTop) {
  constexpr u32 kGreen = 0x8000FF00u, kRed = 0x800000FFu;
  for (const gstest::InterruptedUpload& c : gstest::interrupted_uploads) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.before << " quadwords before");
    std::memset(g_vram, 0, VRAM_BYTES);
    upload_all();
    gstest::submit(1, gstest::interrupted_upload(c, kGreen, kRed));
    gs_batch_flush();
    const std::vector<u32> gpu = gpu_image();
    EXPECT_EQ(gstest::interrupted_upload_diffs(c, kGreen, kRed, [&](u32 x, u32 y) {
                return image_pixel(gpu, PSMCT32, 0, 1, x, y);
              }), "") << "the GPU's copy";
    gpu_readback_all();
    EXPECT_EQ(gstest::interrupted_upload_diffs(c, kGreen, kRed,
                                               [](u32 x, u32 y) { return vram_read(PSMCT32, 0, 1, x, y); }),
              "") << "the CPU's copy";
  }
}

// A vertical blank between two pieces of an upload copies the shown picture out after writing
// the CPU-newer pages up, the upload's among them: the second piece reaches the GPU's copy too.
TEST_F(GpuMode, AnUploadsDataAfterAVerticalBlankReachesTheGpu) {
  gs_display_reset();
  gs_priv.pmode.store(1);
  gs_priv.dispfb1.store(1ull << 9);                        // FBP 0, FBW 1, PSMCT32
  gs_priv.display1.store(u64(63) << 32 | u64(31) << 44);  // 64 x 32
  upload_all();
  const std::vector<u32> first(32, 0x11111111u), second(32, 0x22222222u);
  start_upload(0, 1, PSMCT32, 0, 0, 8, 8);
  gs_xfer_data(reinterpret_cast<const u8*>(first.data()), 128);  // rows 0-3
  gs_vsync();
  gpu_display_ring_drain();
  gs_xfer_data(reinterpret_cast<const u8*>(second.data()), 128);  // rows 4-7
  const std::vector<u32> gpu = gpu_image();
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 3, 2), 0x11111111u);
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 3, 6), 0x22222222u);
}

TEST_F(GpuMode, BatchIntoAnIndexedTargetIsDrawnByTheCpu) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  fill(0, 0, 64, 32, 0xFF0000AAu);
  gs_batch_flush();
  ASSERT_TRUE(gpu_page_is_gpu_newer(0));
  const u64 fallback = gpu_coherence_stats.by_site[RB_FALLBACK].load();
  frame(8, 2, PSMT8);  // block 256, page 8
  scissor(0, 127, 0, 63);
  fill(0, 0, 128, 64, 0x5Au);
  gs_batch_flush();
  EXPECT_EQ(gpu_coherence_stats.by_site[RB_FALLBACK].load() - fallback, 1u);
  EXPECT_FALSE(gpu_page_is_gpu_newer(0)) << "read back before the CPU drew";
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 10, 10), 0xFF0000AAu);
  EXPECT_EQ(vram_read(PSMT8, 256, 2, 100, 50), 0x5Au);
  EXPECT_TRUE(cpu_newer[8]);
  // The next GPU batch takes the CPU's pixels up first.
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  fill(0, 0, 4, 4, 0xFF00BB00u);
  gs_batch_flush();
  EXPECT_FALSE(cpu_newer[8]);
  EXPECT_EQ(image_pixel(gpu_image(), PSMT8, 256, 2, 100, 50), 0x5Au);
}

TEST_F(GpuMode, LocalCopyReadsBackItsSourceAndUploadsItsDestination) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  fill(0, 0, 64, 32, 0xFF123456u);
  gs_batch_flush();
  const u64 local = gpu_coherence_stats.by_site[RB_LOCAL_COPY].load();
  gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(64, 1, PSMCT32, 0, 1, PSMCT32));
  gs_reg_write(GS_TRXPOS, gstest::trxpos(0, 0, 0, 0));
  gs_reg_write(GS_TRXREG, gstest::trxreg(64, 32));
  gs_reg_write(GS_TRXDIR, 2);
  EXPECT_EQ(gpu_coherence_stats.by_site[RB_LOCAL_COPY].load() - local, 1u);
  EXPECT_EQ(vram_read(PSMCT32, 64, 1, 7, 7), 0xFF123456u);
  EXPECT_TRUE(cpu_newer[2]);
  EXPECT_EQ(image_pixel(gpu_image(), PSMCT32, 64, 1, 7, 7), 0xFF123456u);
}

// A local-to-host transfer reads what the GPU drew: its source pages come back first.
TEST_F(GpuMode, LocalToHostReadsBackItsSource) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  fill(0, 0, 64, 32, 0xFF654321u);
  gs_batch_flush();
  const u64 local = gpu_coherence_stats.by_site[RB_LOCAL_COPY].load();
  gs_reg_write(GS_BITBLTBUF, gstest::bitbltbuf(0, 0, 0, 0, 1, PSMCT32));
  gs_reg_write(GS_TRXPOS, gstest::trxpos(0, 0, 5, 6));
  gs_reg_write(GS_TRXREG, gstest::trxreg(4, 1));
  gs_reg_write(GS_TRXDIR, 1);
  EXPECT_EQ(gpu_coherence_stats.by_site[RB_LOCAL_COPY].load() - local, 1u);
  u32 got[4] = {};
  ASSERT_EQ(gs_xfer_host_take(got, 1), 1u);
  for (u32 w : got) EXPECT_EQ(w, 0xFF654321u);
}

// The check compares every page that is not GPU-newer: 0 after a mix of GPU and CPU work, and
// a word changed behind the flags' back is found.
TEST_F(GpuMode, CoherenceCheckFindsStalePagesOnlyWhereTheFlagsLie) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 63);
  fill(0, 0, 64, 64, 0xFF0000AAu);
  gs_batch_flush();
  upload_words(0, 1, 0, 32, 16, 8, 0x01020304u);
  frame(8, 2, PSMT8);
  fill(0, 0, 16, 16, 0x33u);
  gs_batch_flush();
  testing::internal::CaptureStderr();
  EXPECT_EQ(gpu_coherence_check(200), 0);
  g_vram[5 * 2048 + 17] ^= 1;
  EXPECT_EQ(gpu_coherence_check(400), 1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[cohere] f200: 0 stale CPU pages\n[cohere] f400: 1 stale CPU pages 5(1)\n");
}

TEST_F(GpuMode, RendererSwitchKeepsEveryPixelBothWays) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 63);
  fill(0, 0, 64, 32, 0xFF0000AAu);
  gs_batch_flush();
  testing::internal::CaptureStderr();
  renderer_switch_request.store(1);
  gs_capture_poll();
  EXPECT_EQ(gs_renderer.load(), 0);
  EXPECT_EQ(vram_read(PSMCT32, 0, 1, 30, 20), 0xFF0000AAu) << "what the GPU drew is in the CPU copy";
  fill(0, 32, 64, 64, 0xFF00BB00u);  // software
  gs_batch_flush();
  renderer_switch_request.store(1);
  gs_capture_poll();
  EXPECT_EQ(gs_renderer.load(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gs] F10: software rasterizer\n[gs] F10: GPU rasterizer\n");
  fill(0, 0, 8, 8, 0xFFCC0000u);  // GPU
  gs_batch_flush();
  const std::vector<u32> gpu = gpu_image();
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 30, 20), 0xFF0000AAu);
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 30, 40), 0xFF00BB00u);
  EXPECT_EQ(image_pixel(gpu, PSMCT32, 0, 1, 3, 3), 0xFFCC0000u);
}

// ---- Verification ----

class GpuVerify : public GpuMode {
 protected:
  void SetUp() override {
    GpuMode::SetUp();
    if (IsSkipped()) return;
    setenv("PS2_GPUVERIFY", "1", 1);
    host::env_reset_cache();
    gpu_verify_reset();
    respawn_frame_mark.store(100);
    vsync_count.store(401);
  }
  void TearDown() override {
    unsetenv("PS2_GPUVERIFY");
    unsetenv("PS2_GPUVERIFY_X0");
    GpuMode::TearDown();
  }
};

TEST_F(GpuVerify, StartsOnlyThreeHundredFramesAfterTheRespawnMark) {
  vsync_count.store(400);
  EXPECT_FALSE(gpu_verify_due());
  vsync_count.store(401);
  EXPECT_TRUE(gpu_verify_due());
  respawn_frame_mark.store(0);
  EXPECT_FALSE(gpu_verify_due());
}

TEST_F(GpuVerify, SyntheticCorpusShowsNoDifference) {
  testing::internal::CaptureStderr();
  const u64 verified = gpu_verify_stats.verified.load(), differing = gpu_verify_stats.differing.load();
  u32 seed = 500;
  for (u32 fpsm : {PSMCT32, PSMCT16})
    for (const FeatureSet& f : kFeatureSets) expect_corpus_agrees(seed++, fpsm, f.features);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_verify_stats.verified.load() - verified, 2 * std::size(kFeatureSets));
  EXPECT_EQ(gpu_verify_stats.differing.load(), differing);
  EXPECT_EQ(log.find("[gpuverify]"), std::string::npos) << log;
}

// A program that only marks coverage (PS2_GPU_DBG=1) leaves every pixel as it was: each drawn
// pixel differs, and the report names the flush, the pixel and the primitive. With
// PS2_GPUVERIFY_X0 = 8 the columns 0 to 7 of the picture are not compared.
TEST_F(GpuVerify, DifferencesAreReportedOutsideTheIgnoredColumns) {
  restart_with("PS2_GPU_DBG", "1");
  setenv("PS2_GPUVERIFY_X0", "8", 1);
  host::env_reset_cache();
  gpu_verify_reset();
  Corpus g(13);
  g.fill_vram();
  upload_all();
  frame(0, 10, PSMCT32);
  scissor(0, 639, 0, 447);
  const u64 verified = gpu_verify_stats.verified.load(), differing = gpu_verify_stats.differing.load();
  testing::internal::CaptureStderr();
  fill(0, 0, 8, 16, 0xFF0000AAu);
  gs_batch_flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gpu_verify_stats.differing.load(), differing);

  testing::internal::CaptureStderr();
  fill(20, 4, 24, 6, 0xFF0000AAu);
  gs_batch_flush();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_verify_stats.verified.load() - verified, 2u);
  EXPECT_EQ(gpu_verify_stats.differing.load() - differing, 1u);
  const u32 w = vram_addr32(0, 10, 20, 4);
  char head[200];
  std::snprintf(head, sizeof head,
                "[gpuverify] flush %llu (1 prims): 8 words differ, first at word %05x (block %04x): cpu ff0000aa "
                "gpu %08x\n   pixel 20,4 (frame)\n",
                (unsigned long long)(verified + 2), w, w >> 6, g_vram[w]);
  EXPECT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_NE(log.find("     y 4 x 20..23\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   diverges at prim 0: "), std::string::npos) << log;
  EXPECT_NE(log.find("   target: fbp 00000 fbw 10 fpsm 00"), std::string::npos) << log;
  EXPECT_NE(log.find("   prim 0 type 6 fbp 00000"), std::string::npos) << log;
  // The GPU's result stays.
  gpu_readback_all();
  EXPECT_NE(vram_read(PSMCT32, 0, 10, 21, 5), 0xFF0000AAu);
}

// ---- Submission ----

TEST_F(GpuMode, RingTooSmallForARequestIsRecreatedAtFourTimesIt) {
  const u64 count = GPU_RING_MIN_PRIM + 40;
  std::vector<u32> words(count, 0);
  u64 start = 99;
  ASSERT_TRUE(gpu_ring_upload(GPU_RING_PRIM, 4, GPU_RING_MIN_PRIM, words.data(), count, &start));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(gpu.ring[GPU_RING_PRIM].capacity, 4 * count);
  ASSERT_TRUE(gpu_ring_upload(GPU_RING_PRIM, 4, GPU_RING_MIN_PRIM, words.data(), 8, &start));
  EXPECT_EQ(start, count) << "appended behind the first request";
  expect_corpus_agrees(21, PSMCT32, CF_TEXTURE | CF_DEPTH);
}

TEST_F(GpuMode, DiscardOnEveryAppendDrawsTheSame) {
  restart_with("PS2_GPU_DISCARD", "1");
  EXPECT_EQ(ring_no_overwrite, 0);
  expect_corpus_agrees(22, PSMCT32, CF_TEXTURE | CF_BLEND);
  expect_corpus_agrees(23, PSMCT16, CF_DEPTH | CF_ALPHA_TEST);
}

// A draw that samples its own target reads the copy made before the dispatch; with
// PS2_GPU_NOCOPY no copy is made and it reads what earlier copies left (here: none).
TEST_F(GpuMode, NoCopySamplesWhatTheCopyBufferHeld) {
  for (bool no_copy : {false, true}) {
    SCOPED_TRACE(no_copy ? "PS2_GPU_NOCOPY" : "copies");
    if (no_copy) restart_with("PS2_GPU_NOCOPY", "1");
    Corpus g(15);
    g.fill_vram();
    upload_all();
    frame(0, CORPUS_FBW, PSMCT32);
    scissor(0, 639, 0, 255);
    attr(A_TME | A_FST);
    tex0(tex0_value(0, CORPUS_FBW, PSMCT32, 6, 6, 1, 1));  // decal of the frame itself
    const u32 corner = vram_read(PSMCT32, 0, CORPUS_FBW, 0, 0);
    const u64 bytes = gpu_submit_stats.copied_bytes.load();
    sprite(vtx(8, 4, 0, 0, 0, 0), vtx(72, 68, 0, 0, 64, 64));
    gs_batch_flush();
    EXPECT_EQ(gpu_submit_stats.copied_bytes.load() - bytes, no_copy ? 0u : 2u * 8192u);
    const u32 drawn = image_pixel(gpu_image(), PSMCT32, 0, CORPUS_FBW, 8, 4);
    if (no_copy)
      EXPECT_NE(drawn, corner);
    else
      EXPECT_EQ(drawn, corner);
  }
}

TEST_F(GpuMode, TimingCreatesQueriesOnlyWhenAsked) {
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  for (int i = 0; i < 4; ++i) {
    fill(0, 0, 8, 8, 0xFF000000u + u32(i));
    gs_batch_flush();
  }
  for (const GpuTimerSet& t : gpu.timer) EXPECT_EQ(t.pool, VkQueryPool(VK_NULL_HANDLE));
  if (gpu.timestamp_bits == 0) GTEST_SKIP() << "the device has no timestamps";
  restart_with("PS2_GPUTIME", "1");
  // Two sets of 256 pairs: the first is collected when the second closes.
  const u64 sets = gpu_submit_stats.timer_sets.load();
  for (int i = 0; i < 2 * GPU_TIMER_PAIRS + 8 && gpu_submit_stats.timer_sets.load() == sets; ++i) {
    fill(0, 0, 8, 8, 0xFF000000u + u32(i));
    gs_batch_flush();
  }
  EXPECT_NE(gpu.timer[0].pool, VkQueryPool(VK_NULL_HANDLE));
  EXPECT_GT(gpu_submit_stats.timer_sets.load(), sets);
  EXPECT_GT(gpu_submit_stats.timer_ops[GPU_T_RASTER].load(), 0u);
  EXPECT_EQ(gpu_submit_stats.timer_ops[GPU_T_SPAN].load(), 0u);
}

TEST_F(GpuMode, DisplayCopyIsClampedToVramAndRefusesAnEmptyRange) {
  Corpus g(14);
  g.fill_vram();
  upload_all();
  ASSERT_TRUE(gpu_display_copy_begin(0, 16000, 20000));
  const u32* staged = gpu_display_map(0, true);
  ASSERT_NE(staged, nullptr);
  EXPECT_TRUE(std::equal(g_vram + 16000 * 64, g_vram + VRAM_WORDS, staged + 16000 * 64));
  gpu_display_unmap(0);
  EXPECT_FALSE(gpu_display_copy_begin(1, 16384, 16500));
  EXPECT_FALSE(gpu_display_copy_begin(3, 0, 32));
}

// ---- The staged display ----

std::vector<u8> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each vertical blank's picture is copied out when the blank comes and shown later: every
// frame's file holds what was drawn before its own blank, in order, even when the drawing of
// the next frames has changed VRAM since.
TEST_F(GpuMode, StagedPicturesKeepTheirFramesAndOrder) {
  setenv("PS2_SHOT", "1", 1);
  host::env_reset_cache();
  gs_display_reset();
  gs_priv.pmode.store(1);
  gs_priv.dispfb1.store(1ull << 9);                         // FBP 0, FBW 1, PSMCT32
  gs_priv.display1.store(u64(63) << 32 | u64(31) << 44);  // 64 x 32
  frame(0, 1, PSMCT32);
  scissor(0, 63, 0, 31);
  const u32 first = vsync_count.load() + 1;
  int most_pending = 0;
  for (u32 i = 0; i < 6; ++i) {
    fill(0, 0, 64, 32, 0xFF000010u + i);
    gs_vsync();
    most_pending = std::max(most_pending, gpu_display_ring_pending());
  }
  gpu_display_ring_drain();
  EXPECT_LE(most_pending, GPU_DISPLAY_SLOTS);
  EXPECT_EQ(gpu_display_ring_pending(), 0);
  for (u32 i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/f%05u.bmp", first + i);
    const std::vector<u8> b = file_bytes(name);
    ASSERT_EQ(b.size(), 54u + 64 * 32 * 3) << name;
    EXPECT_EQ(b[54 + 2], 0x10 + i) << name;  // red of the first pixel
  }
}

}  // namespace
