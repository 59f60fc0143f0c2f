// Mip levels made on the GS: each level is drawn as one bilinear sprite from the level above at
// half its size, so only level 0 of such a texture is stored and sent. The sprite samples the
// source at the corner shared by each 2 x 2 block of texels, where the filter averages them.
#include "guest/render/render.h"

namespace guest {
namespace gen_mips_detail {

constexpr u64 MIPS_TEX1_BILINEAR = 0x60;       // MMAG and MMIN linear, MXL 0
constexpr u64 MIPS_TEX0_TCC_DECAL = 12ull << 32;  // TCC 1, TFX 1
constexpr u64 MIPS_WHITE = 0xffffffffull;
constexpr u64 MIPS_FAR_Z = 0xffffffffull << 32;

// A Surface records seven level addresses; more levels come only from damaged data, and would
// also run the packet past its room.
constexpr u32 MIPS_LEVEL_LIMIT = 7;

// Unmasked, as the game writes them: U of a 1024-texel source is 1025.0, one past the field,
// and the GS ignores the bits above it.
u64 mips_xy(u32 x16, u32 y16) { return u64(x16) | u64(y16) << 16 | MIPS_FAR_Z; }
u64 mips_uv(u32 u16x, u32 v16x) { return u64(u16x) | u64(v16x) << 16; }

}  // namespace gen_mips_detail

void render_tex_gen_mips(GuestContext& c, u32 s) {
  using namespace gen_mips_detail;
  u32 levels = mem_load8(s + SURFACE_LEVEL_COUNT);
  if (levels == 1) return;
  if (levels > MIPS_LEVEL_LIMIT) levels = MIPS_LEVEL_LIMIT;
  rstate_push(c);
  texstate_push(c);
  rstate_load_defaults(c);
  rstate_set_prim_type(c, 6, 1);
  rstate_set_fog_enable(c, 0);
  rstate_set_blend_enable(c, 0);
  rstate_set_viewport(c, 0, 0, 3);
  rstate_set_depth_test(c, 1);
  rstate_set_depth_write(c, 0);
  rstate_emit(c);

  const u32 psm = surface_format_psm(s32(mem_load32(s + SURFACE_FORMAT)));
  direct_pkt_open(c);
  direct_pkt_ad(GSR_TEX1_1, MIPS_TEX1_BILINEAR);
  u32 w = mem_load16(s + SURFACE_WIDTH), h = mem_load16(s + SURFACE_HEIGHT);
  for (u32 level = 0; level + 1 < levels; ++level) {
    const u32 w2 = w >> 1, h2 = h >> 1;
    const u32 src = mem_load32(s + SURFACE_LEVEL_GS_ADDR + 4 * level);
    const u32 dst = mem_load32(s + SURFACE_LEVEL_GS_ADDR + 4 * (level + 1));
    direct_pkt_ad(GSR_TEX0_1, u64(src / 256 & 0x3fff) | u64(((w + 63) >> 6) & 0x3f) << 14 |
                                  u64(psm) << 20 | u64(tex_bit_length(w - 1) & 0xf) << 26 |
                                  u64(tex_bit_length(h - 1) & 0xf) << 30 | MIPS_TEX0_TCC_DECAL);
    direct_pkt_ad(GSR_FRAME_1, u64((dst & ~0x1fffu) / 8192 & 0x1ff) |
                                   u64(((w2 + 63) >> 6) & 0x3f) << 16 | u64(psm) << 24);
    direct_pkt_ad(GSR_TEXFLUSH, 1);
    direct_pkt_ad(GSR_UV, mips_uv(0x10, 0x10));
    direct_pkt_ad(GSR_RGBAQ, MIPS_WHITE);
    direct_pkt_ad(GSR_XYZ3, mips_xy(0, 0));
    direct_pkt_ad(GSR_UV, mips_uv(16 * w + 16, 16 * h + 16));
    direct_pkt_ad(GSR_RGBAQ, MIPS_WHITE);
    direct_pkt_ad(GSR_XYZ2, mips_xy(16 * w2, 16 * h2));
    w = w2;
    h = h2;
  }
  direct_pkt_close(c);
  texstate_pop(c);
  texstate_emit(c);
  rstate_pop(c);
  rstate_emit(c);
}
GUEST_FUNCTION(render_tex_gen_mips, 0x1cc0a0)

}  // namespace guest
