// Drawing through the primitive kick: register set-up for a 32-bit frame buffer, vertices and
// pixel read-back, for the rasterizer, pixel pipeline and texture tests.
#pragma once
#include "runtime/gs/pixel.h"
#include "tests/runtime/gs/gs_fixture.h"
#include "tests/runtime/gs/vertex.h"

namespace gstest {

// Perspective for vertex p on a tw x th image: q, and s and t its texel coordinates' shares of
// the image times q.
inline void set_perspective(GsVertex& p, f32 q, f32 tw, f32 th) {
  p.q = q;
  p.s = p.u / tw * q;
  p.t = p.v / th * q;
}

class RasterTest : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    for (RasterCounter& c : raster_fragments) c.n = 0;
    frame(0, 1, PSMCT32);
    gs_reg_write(GS_SCISSOR_1, u64(63) << 16 | u64(63) << 48);
    gs_reg_write(GS_TEST_1, 0);
    gs_reg_write(GS_PRIM, 0);
  }
  // Frame buffer at block fbp x 32, width fbw x 64.
  void frame(u32 fbp, u32 fbw, u32 psm, u32 fbmsk = 0) {
    gs_reg_write(GS_FRAME_1, u64(fbp) | u64(fbw) << 16 | u64(psm) << 24 | u64(fbmsk) << 32);
    fbp_ = fbp * 32;
    fbw_ = fbw;
    fpsm_ = psm;
  }
  void zbuf(u32 zbp, u32 psm, bool zmsk = false) {
    gs_reg_write(GS_ZBUF_1, u64(zbp) | u64(psm & 0xF) << 24 | u64(zmsk) << 32);
    zbp_ = zbp * 32;
    zpsm_ = psm;
  }
  // The vector-path comparisons' target: a 256 x 128 frame at block 0, its depth buffer at block
  // 0x40, the scissor over all of it.
  void target(u32 zpsm) {
    frame(0, 4, PSMCT32);
    zbuf(0x40, zpsm);
    gs_reg_write(GS_SCISSOR_1, u64(255) << 16 | u64(127) << 48);
  }
  // GEQUAL, bilinear and blended, (Cs - Cd) As + Cd, a 32-bit image of 2^log_w x 2^log_h texels at
  // block 0x2000 under REPEAT (wrap 0) or CLAMP (1).
  void bilinear_state(u32 log_w, u32 log_h, u32 wrap) {
    gs_reg_write(GS_TEST_1, 1 << 16 | 2 << 17);
    gs_reg_write(GS_TEX0_1, u64(0x2000) | u64(2) << 14 | u64(PSMCT32) << 20 | u64(log_w) << 26 |
                                u64(log_h) << 30 | u64(1) << 34);
    gs_reg_write(GS_TEX1_1, 1 << 5);
    gs_reg_write(GS_CLAMP_1, wrap | wrap << 2);
    gs_reg_write(GS_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
  }

 public:
  // PRIM attribute bits (IIP 3, TME 4, ABE 6, FST 8).
  void attr(u32 bits) { gs_reg_write(GS_PRIM, bits); }
  void tri(const GsVertex& a, const GsVertex& b, const GsVertex& c) {
    gs_prim_kick(GS_KIND_TRIANGLE, &a, &b, &c);
  }
  void sprite(const GsVertex& a, const GsVertex& b) { gs_prim_kick(GS_KIND_SPRITE, &a, &b, nullptr); }
  void line(const GsVertex& a, const GsVertex& b) { gs_prim_kick(GS_KIND_LINE, &a, &b, nullptr); }
  void point(const GsVertex& a) { gs_prim_kick(GS_KIND_POINT, &a, nullptr, nullptr); }

 protected:
  u32 px(s32 x, s32 y) const { return vram_read(fpsm_, fbp_, fbw_, u32(x), u32(y)); }
  void set_px(s32 x, s32 y, u32 v) { vram_write(fpsm_, fbp_, fbw_, u32(x), u32(y), v); }
  u32 zpx(s32 x, s32 y) const { return vram_read(zpsm_, zbp_, fbw_, u32(x), u32(y)); }
  void set_zpx(s32 x, s32 y, u32 v) { vram_write(zpsm_, zbp_, fbw_, u32(x), u32(y), v); }
  // Pixels of the w x h corner that are not zero, as a row-major string of '#' and '.'.
  std::string cover(int w, int h) const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) s += px(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

  u32 fbp_ = 0, fbw_ = 1, fpsm_ = PSMCT32, zbp_ = 0, zpsm_ = PSMZ32;
};

}  // namespace gstest
