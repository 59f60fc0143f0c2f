// Fixture of the frame cycle, 2D drawing and copy pass tests: the render core's fixture (the
// real packet contexts and DMAC, the GIF recorder or the real GS) with a 640 x 448 display, its
// three Surfaces placed in GS memory, the render and texture states initialised, and the real
// texture-use and frame-hook routines. What reaches the GIF is read back as an ordered list of GS
// register writes.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"

namespace draw2d_test {

using render_test::Qword;
using render_test::VIF1;

// GS registers of the texture state as a bind sends it.
constexpr u32 GS_TEX0 = 0x06, GS_TEXFLUSH = 0x3f;
// An IMAGE transfer in the write list: its qword count as the value.
constexpr u32 GS_IMAGE = 0x200;

// Where the display Surfaces live in GS memory here.
constexpr u32 BACK_GS = 0x000000, FRONT_GS = 0x118000, DEPTH_GS = 0x230000;
constexpr u32 TEXTURE = 0x300000, TEXTURE_GS = 0x348000;  // a spare Surface for textures

// One GS register write as it reached the GIF: A+D by register address; other PACKED
// descriptors as 0x100 | descriptor with the raw qword; an IMAGE transfer as GS_IMAGE.
struct GsWrite {
  u32 reg;
  u64 value;
  Qword raw;
  bool operator==(const GsWrite&) const = default;
};

// The display Surfaces: back and depth w x h, front fw x fh.
inline void plant_display(u16 w, u16 h, u16 fw, u16 fh) {
  using render_core_test::plant_surface;
  plant_surface(guest::DISP_BACK, {w, h, 0, 1, 0, -1, 0, BACK_GS});
  plant_surface(guest::DISP_DEPTH, {w, h, 9, 1, 0, -1, 0, DEPTH_GS});
  plant_surface(guest::DISP_FRONT, {fw, fh, 0, 1, 0, -1, 0, FRONT_GS});
}

// On the render data (render_test::plant_render_data): a 640 x 448 display with its Surfaces
// placed, the render and texture states initialised, the 2D clip reset and the DMA layer up.
inline void bring_up_display(GuestContext& c) {
  render_core_test::plant_format_tables();
  guest::disp_set_video_standard(c, 0, 0, 0);
  plant_display(640, 448, 640, 448);
  guest::render_core_init(c);
  guest::rstate_init(c);
  guest::disp_clip_reset(c);
  guest::dma_system_init(c);
}

class Draw2dTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    bring_up_display(ctx);
  }

  void plant_display(u16 w, u16 h, u16 fw, u16 fh) { draw2d_test::plant_display(w, h, fw, fh); }

  // TEX0_1 of a resident Surface as the texture use protocol gives it, without TCC and TFX.
  static u64 tex0_of(u32 s) {
    const u32 w = mem_load16(s + guest::SURFACE_WIDTH), h = mem_load16(s + guest::SURFACE_HEIGHT);
    u32 tw = 0, th = 0;
    while ((1u << tw) < w) ++tw;
    while ((1u << th) < h) ++th;
    const u32 psm = guest::surface_format_psm(s32(mem_load32(s + guest::SURFACE_FORMAT)));
    return u64(mem_load32(s + guest::SURFACE_LEVEL_GS_ADDR) >> 8) |
           u64(std::max(1u, w / 64)) << 14 | u64(psm) << 20 | u64(tw) << 26 | u64(th) << 30;
  }

  // Image data of a one-level 32-bit Surface at `data`: texel(x, y) for each texel, ready to be
  // uploaded by an acquire.
  template <typename F>
  void texture_data(u32 s, u32 data, F&& texel) {
    const u32 w = mem_load16(s + guest::SURFACE_WIDTH), h = mem_load16(s + guest::SURFACE_HEIGHT);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) put_u32(data + 4 * (y * w + x), texel(x, y));
    put_u32(s + guest::SURFACE_LEVEL_DATA, data);
    put_u32(s + guest::SURFACE_IMAGE_BYTES, 4 * w * h);
  }
  // The texture base (TBP0) of a TEX0_1 value, in bytes.
  static u32 tex0_base(u64 tex0) { return u32(tex0 & 0x3fff) * 256; }

  // Runs the VIF1 frame begun with begin(VIF1) through the DMAC.
  void run_vif1() {
    end(VIF1);
    wait(VIF1);
  }

  // The GS register writes that reached the GIF by PATH2, in order (REGLIST data skipped).
  static std::vector<GsWrite> writes() {
    std::vector<GsWrite> out;
    const std::vector<Qword>& q = test::gif_rec.path2;
    size_t i = 0;
    while (i < q.size()) {
      const Qword tag = q[i++];
      const u32 nloop = tag[0] & 0x7fff, flg = (tag[1] >> 26) & 3;
      const u32 nreg = ((tag[1] >> 28) & 0xf) == 0 ? 16 : (tag[1] >> 28) & 0xf;
      const u64 regs = u64(tag[2]) | u64(tag[3]) << 32;
      if (flg == 2) {
        out.push_back({GS_IMAGE, nloop, {}});
        i += nloop;
        continue;
      }
      if (flg != 0) {
        i += (nloop * nreg + 1) / 2;
        continue;
      }
      for (u32 l = 0; l < nloop && i < q.size(); ++l)
        for (u32 r = 0; r < nreg && i < q.size(); ++r) {
          const Qword d = q[i++];
          const u32 desc = (regs >> (4 * r)) & 0xf;
          if (desc == 0xe)
            out.push_back({d[2] & 0xff, u64(d[0]) | u64(d[1]) << 32, {}});
          else
            out.push_back({0x100 | desc, 0, d});
        }
    }
    return out;
  }
  // The writes of register `reg`, in order.
  static std::vector<u64> values_of(const std::vector<GsWrite>& w, u32 reg) {
    std::vector<u64> out;
    for (const GsWrite& g : w)
      if (g.reg == reg) out.push_back(g.value);
    return out;
  }
  // The registers written, in order.
  static std::vector<u32> regs_of(const std::vector<GsWrite>& w) {
    std::vector<u32> out;
    for (const GsWrite& g : w) out.push_back(g.reg);
    return out;
  }

  // A colour in guest memory: four bytes red, green, blue, alpha.
  u32 colour(u32 at, u32 rgba_word) {
    put_u32(at, rgba_word);
    return at;
  }
  // A Draw2dVertex.
  u32 vertex(u32 at, u16 x, u16 y, u16 u, u16 v, u32 rgba_word) {
    put_u16(at, x);
    put_u16(at + 2, y);
    put_u16(at + 4, u);
    put_u16(at + 6, v);
    put_u32(at + 8, rgba_word);
    return at;
  }
  // A Draw2dVertexF.
  u32 vertex_f(u32 at, f32 x, f32 y, u16 u, u16 v, u32 rgba_word) {
    put_f32(at, x);
    put_f32(at + 4, y);
    put_u32(at + 8, rgba_word);
    put_u16(at + 12, u);
    put_u16(at + 14, v);
    return at;
  }
};

// The A+D value of a vertex as the 2D drawers write it.
constexpr u64 xyz(u32 x16, u32 y16, u32 z = 0xffffffff) {
  return u64(x16) | u64(y16) << 16 | u64(z) << 32;
}
constexpr u64 uv(u32 u16x, u32 v16x) { return u64(u16x) | u64(v16x) << 16; }
constexpr u64 rgbaq(u32 word) { return u64(word) | 0x3f800000ull << 32; }

// The vertices of the primitives sent, as (x, y, colour word, XYZ register) from the RGBAQ and
// XYZ writes, positions on the screen (offset 2048 taken off).
struct Corner {
  u32 x, y, colour, xyz_reg;
  bool operator==(const Corner&) const = default;
};
inline std::vector<Corner> corners(const std::vector<GsWrite>& w) {
  std::vector<Corner> out;
  u32 colour = 0;
  for (const GsWrite& g : w) {
    if (g.reg == 0x01) colour = u32(g.value);
    if (g.reg == 0x05 || g.reg == 0x0d)
      out.push_back({u32(g.value & 0xffff) / 16 - 2048, u32(g.value >> 16 & 0xffff) / 16 - 2048,
                     colour, g.reg});
  }
  return out;
}

}  // namespace draw2d_test
