// Shared data of the render core's tests: the executable's per-format tables
// (tests/support/format_tables.h) and Surface records planted field by field.
#pragma once
#include <cstring>

#include "guest/render/render.h"
#include "runtime/gs/vram.h"
#include "tests/support/format_tables.h"
#include "tests/support/guest_fixture.h"

namespace render_core_test {

// The fields of a Surface the GS memory area and the render state read.
struct SurfaceDesc {
  u16 width, height;
  s32 format;
  u8 levels = 1, palettes = 0;
  s32 stored_format = -1;  // -1: as `format`
  u8 tbw0 = 0;             // 0: (width + 63) / 64
  u32 gs_addr = 0xffffffff;
};

inline void plant_surface(u32 s, const SurfaceDesc& desc) {
  for (u32 i = 0; i < guest::SURFACE_HEADER_BYTES; i += 4) mem_store32(s + i, 0);
  mem_store16(s + guest::SURFACE_WIDTH, desc.width);
  mem_store16(s + guest::SURFACE_HEIGHT, desc.height);
  mem_store32(s + guest::SURFACE_FORMAT, u32(desc.format));
  mem_store8(s + guest::SURFACE_LEVEL_COUNT, desc.levels);
  mem_store8(s + guest::SURFACE_PALETTE_COUNT, desc.palettes);
  mem_store32(s + guest::SURFACE_STORED_FORMAT,
              u32(desc.stored_format < 0 ? desc.format : desc.stored_format));
  mem_store8(s + guest::SURFACE_LEVEL_TBW,
             desc.tbw0 != 0 ? desc.tbw0 : u8((desc.width + 63) / 64));
  for (u32 i = 0; i < 7; ++i) mem_store32(s + guest::SURFACE_LEVEL_GS_ADDR + 4 * i, 0xffffffff);
  mem_store32(s + guest::SURFACE_LEVEL_GS_ADDR, desc.gs_addr);
  mem_store32(s + guest::SURFACE_PALETTE_GS_ADDR, 0xffffffff);
  // Its texels lie behind its header, as a laid-out Surface's do; an upload reads them there
  // (the tests that look at them plant their own).
  for (u32 i = 0; i < desc.levels && i < 7; ++i)
    mem_store32(s + guest::SURFACE_LEVEL_DATA + 4 * i, s + guest::SURFACE_HEADER_BYTES);
}

// GS memory keeps what earlier tests of the same process drew.
inline void clear_vram() { std::memset(vram_base(), 0, VRAM_BYTES); }

inline u32 level_gs(u32 s, u32 level) {
  return mem_load32(s + guest::SURFACE_LEVEL_GS_ADDR + 4 * level);
}
inline u32 palette_gs(u32 s) { return mem_load32(s + guest::SURFACE_PALETTE_GS_ADDR); }

}  // namespace render_core_test
