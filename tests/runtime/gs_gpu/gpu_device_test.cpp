// The device's start-up and the renderer decision, the pipeline cache files, the GPU's first
// VRAM contents and the scatter entry.
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include "runtime/gs_gpu/gpu_shader.h"

#include "tests/runtime/gs_gpu/gpu_fixture.h"

using namespace gputest;

namespace {

class GpuDevice : public GpuTest {};

int count_lines(const std::string& s, const std::string& prefix) {
  int n = 0;
  for (size_t at = 0; (at = s.find(prefix, at)) != std::string::npos; ++at)
    if (at == 0 || s[at - 1] == '\n') ++n;
  return n;
}

TEST_F(GpuDevice, DisabledByPs2GpuZeroWithoutAnyLine) {
  setenv("PS2_GPU", "0", 1);
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(gpu_available());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gpu_state, 0);
  EXPECT_FALSE(gpu_available());  // decided once
}

TEST_F(GpuDevice, ComesUpWhenAskedAndCachesBothPipelines) {
  REQUIRE_VULKAN_LOADER();
  bring_up();
  EXPECT_EQ(count_lines(log_, "[gpu] shader 'main' compiled in "), 1) << log_;
  EXPECT_EQ(count_lines(log_, "[gpu] shader 'scatter' compiled in "), 1) << log_;
  EXPECT_EQ(count_lines(log_, "[gpu] GS rasterizer on "), 1) << log_;
  EXPECT_EQ(count_lines(log_, "[gpu] ring buffers with NO_OVERWRITE"), 1) << log_;
  EXPECT_EQ(gpu_pipeline_compiles, 2);
  char main_path[96], scatter_path[96];
  gpu_cache_path(main_path, sizeof main_path, "main");
  gpu_cache_path(scatter_path, sizeof scatter_path, "scatter");
  EXPECT_TRUE(std::filesystem::exists(main_path)) << main_path;
  EXPECT_TRUE(std::filesystem::exists(scatter_path)) << scatter_path;

  // A second start finds both files and compiles nothing.
  gpu_shutdown();
  EXPECT_EQ(gpu_state, -1);
  bring_up();
  EXPECT_EQ(log_.find("compiled"), std::string::npos) << log_;
  EXPECT_EQ(gpu_pipeline_cache_loads, 2);
  EXPECT_EQ(gpu_pipeline_compiles, 2);
}

// Without PS2_GPU the device is used on hardware only; a CPU implementation such as lavapipe
// leaves the software rasterizer with one line that says so.
TEST_F(GpuDevice, CpuImplementationOnlyWhenAsked) {
  REQUIRE_VULKAN_LOADER();
  unsetenv("PS2_GPU");
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  const bool up = gpu_available();
  const std::string out = testing::internal::GetCapturedStderr();
  if (up) {
    EXPECT_NE(gpu.properties.deviceType, VK_PHYSICAL_DEVICE_TYPE_CPU);
  } else {
    EXPECT_EQ(count_lines(out, "[gpu] "), 1) << out;
    EXPECT_EQ(out.rfind("[gpu] no hardware Vulkan device (", 0), 0u) << out;
    EXPECT_NE(out.find("runs on the CPU; PS2_GPU=1 uses it); using the software rasterizer\n"),
              std::string::npos) << out;
    EXPECT_EQ(gpu_state, 0);
  }
}

TEST_F(GpuDevice, DiscardSwitchTurnsOffNoOverwriteAppends) {
  REQUIRE_VULKAN_LOADER();
  setenv("PS2_GPU_DISCARD", "", 1);
  bring_up();
  unsetenv("PS2_GPU_DISCARD");
  EXPECT_EQ(ring_no_overwrite, 0);
  EXPECT_EQ(count_lines(log_, "[gpu] ring buffers with DISCARD only\n"), 1) << log_;
}

// A cache file that is damaged, cut short or made for another device is not handed to the
// driver: the pipeline is built afresh and the file rewritten.
TEST_F(GpuDevice, UnusableCacheFilesAreRebuilt) {
  REQUIRE_VULKAN_LOADER();
  bring_up();
  gpu_shutdown();
  char path[96];
  gpu_cache_path(path, sizeof path, "main");
  std::string good;
  {
    std::ifstream f(path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(f), {});
  }
  ASSERT_GE(good.size(), 24u + 32u);  // our header, then at least the driver's
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good, other_device = good, cut = good.substr(0, good.size() - 1);
  flipped.back() ^= 0x40;
  other_device[24 + 16] ^= 1;  // the driver header's cache UUID (our header is 24 bytes)
  const Damage damages[] = {{"flipped byte", flipped}, {"cut short", cut}, {"empty", ""},
                            {"another device", other_device}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << d.bytes;
    }
    if (d.bytes == other_device) {
      // Re-sealed, so that only the driver header is wrong.
      u64 h = 0x14650FB0739D0383ull;
      for (size_t i = 24; i < d.bytes.size(); ++i) h = (h ^ u8(d.bytes[i])) * 0x100000001B3ull;
      std::string sealed = d.bytes;
      std::memcpy(&sealed[16], &h, 8);
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << sealed;
    }
    const int compiles = gpu_pipeline_compiles;
    bring_up();
    EXPECT_NE(log_.find("[gpu] shader 'main' compiled in "), std::string::npos) << log_;
    EXPECT_EQ(log_.find("'scatter' compiled"), std::string::npos) << log_;
    EXPECT_EQ(gpu_pipeline_compiles, compiles + 1);
    gpu_shutdown();
    std::ifstream f(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}).size(), good.size());
  }
}

// The cache files' names: the text's FNV-1a hash and the entry point.
TEST_F(GpuDevice, CacheFileNamesFollowTheTextHash) {
  EXPECT_EQ(gpu_shader_hash(""), 0x14650FB0739D0383ull);
  EXPECT_EQ(gpu_shader_hash("a"), (0x14650FB0739D0383ull ^ 'a') * 0x100000001B3ull);
  std::string text = gs_gpu_shader_text;
  const u64 h = gpu_shader_hash(text.c_str());
  text[text.size() / 2] ^= 1;
  EXPECT_NE(gpu_shader_hash(text.c_str()), h);
  char path[96], want[96];
  gpu_cache_path(path, sizeof path, "scatter");
  std::snprintf(want, sizeof want, "gs_gpu_%016llx_scatter.cso", (unsigned long long)h);
  EXPECT_STREQ(path, want);
  EXPECT_EQ(std::strlen(path), 7 + 16 + 12u);
}

// The GPU's VRAM starts as the CPU's; VRAM ranges move both ways at block granularity.
TEST_F(GpuDevice, VramStartsAsTheCpuCopyAndMovesByBlocks) {
  REQUIRE_VULKAN_LOADER();
  for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = i * 2654435761u;
  bring_up();
  std::vector<u32> image(VRAM_WORDS, 0);
  ASSERT_TRUE(gpu_vram_read(0, VRAM_BYTES / 256, image.data()));
  EXPECT_EQ(word_diffs(std::vector<u32>(g_vram, g_vram + VRAM_WORDS), image, 4), "");

  std::vector<u32> zeros(VRAM_WORDS, 0);
  ASSERT_TRUE(gpu_vram_write(3, 5, zeros.data()));        // blocks 3 and 4
  ASSERT_TRUE(gpu_vram_write(16383, 20000, zeros.data()));  // the last block; cut at 4 MiB
  ASSERT_TRUE(gpu_vram_read(0, VRAM_BYTES / 256, image.data()));
  for (u32 i = 0; i < VRAM_WORDS; ++i) {
    const bool cleared = (i >= 3 * 64 && i < 5 * 64) || i >= 16383 * 64;
    ASSERT_EQ(image[i], cleared ? 0u : g_vram[i]) << i;
  }
}

// Masked word writes through the "scatter" entry: only the masked bits change; a record with
// mask 0 changes nothing; many records of one word apply in turn when their masks are apart.
TEST_F(GpuDevice, ScatterAppliesMaskedWrites) {
  REQUIRE_VULKAN_LOADER();
  for (u32 i = 0; i < VRAM_WORDS; ++i) g_vram[i] = ~i;
  bring_up();
  std::vector<GpuScatter> records;
  std::vector<u32> want(g_vram, g_vram + VRAM_WORDS);
  for (u32 k = 0; k < 300; ++k) {
    const u32 word = (k * 7919u) & (VRAM_WORDS - 1), value = k * 0x9E3779B9u;
    const u32 mask = k % 5 == 0 ? 0u : k % 5 == 1 ? 0xFFFFFFFFu : k % 5 == 2 ? 0xFFFFu : 0xFF00FF00u;
    records.push_back({word, value, mask, 0});
    want[word] = (want[word] & ~mask) | (value & mask);
  }
  // Two halves of one word in separate records.
  records.push_back({0x1234, 0xAAAA5555u, 0x0000FFFFu, 0});
  records.push_back({0x1234, 0x5555AAAAu, 0xFFFF0000u, 0});
  want[0x1234] = 0x55555555u;
  ASSERT_TRUE(gpu_scatter_dispatch(records.data(), int(records.size())));
  std::vector<u32> image(VRAM_WORDS);
  ASSERT_TRUE(gpu_vram_read(0, VRAM_BYTES / 256, image.data()));
  EXPECT_EQ(word_diffs(want, image, 8), "");
}

}  // namespace
