// The device's start-up and the renderer decision, the pipeline cache files, the GPU's first
// VRAM contents and the scatter entry.
#include <filesystem>
#include <fstream>
#include <chrono>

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
  fprintf(stdout, "LOG1 %s", log_.c_str());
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
  auto t0 = std::chrono::steady_clock::now();
  bring_up();
  fprintf(stdout, "second %f\n", std::chrono::duration<double>(std::chrono::steady_clock::now()-t0).count());
  EXPECT_EQ(log_.find("compiled"), std::string::npos) << log_;
  EXPECT_EQ(gpu_pipeline_cache_loads, 2);
  EXPECT_EQ(gpu_pipeline_compiles, 2);
}
}  // namespace
