// The executable's per-format tables of the Surface record as the game holds them (game data no
// document places in a form we could load): pixel storage mode, bytes per texel, index bytes.
// Shared by the render core's tests, the level run and the frame benchmark.
#pragma once
#include "guest/render/render.h"
#include "runtime/core/memory.h"
#include "runtime/gs/vram.h"

namespace render_core_test {

// One row of the per-format tables.
struct FormatRow {
  s32 format;
  u32 psm;
  f32 texel_bytes, index_bytes;
};
constexpr FormatRow FORMATS[] = {
    {0, PSMCT32, 4.0f, 0.0f}, {1, PSMCT24, 3.0f, 0.0f}, {2, PSMCT16, 2.0f, 0.0f},
    {4, PSMT8, 1.0f, 1.0f},   {6, PSMT4, 0.5f, 0.5f},   {9, PSMZ24, 4.0f, 0.0f},
    {10, PSMT8, 1.0f, 1.0f},  {11, PSMCT32, 4.0f, 0.0f}};

inline void plant_format_tables() {
  for (const FormatRow& f : FORMATS) {
    mem_store8(guest::SURFACE_PSM_TABLE + u32(f.format), u8(f.psm));
    mem_storef(guest::SURFACE_TEXEL_BYTES_TABLE + 4 * u32(f.format), f.texel_bytes);
    mem_storef(guest::SURFACE_INDEX_BYTES_TABLE + 4 * u32(f.format), f.index_bytes);
  }
}

}  // namespace render_core_test
