// The GS compute program as the build carries it: the text of gs_gpu.comp and the SPIR-V of its
// two entry points, "main" and "scatter", compiled and validated at build time.
#pragma once
#include "runtime/core/types.h"

struct GpuShaderEntry {
  const char* name;
  const u32* code;  // SPIR-V words
  u32 words;
};

extern const char gs_gpu_shader_text[];
extern const GpuShaderEntry gs_gpu_shader_entries[];
extern const int gs_gpu_shader_entry_count;
