// The whole road of one frame with no game code: a DMA chain in guest RAM feeds VIF1, which
// loads a microprogram, uploads a texture through PATH2 and unpacks a GS packet into VU1
// memory; MSCAL runs the program in the interpreter and its XGKICK sends a textured sprite and
// a Gouraud triangle to the GIF; the GS draws them; the vertical blank of the event pump reads
// the frame out into a BMP and the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs_gpu/gpu_device.h"
#include "runtime/gs_gpu/gpu_display.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "runtime/host/window.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

constexpr u32 CHAIN = 0x100000;
constexpr int FB_W = 64, FB_H = 32;

// Texel (x, y) of the 8 x 8 texture, as stored (red in the low byte).
u32 texel(int x, int y) { return 0x80C00000u | u32(0x10 + y * 0x20) << 8 | u32(0x10 + x * 0x20); }

// The triangle: pixel centres, colours.
struct Vertex {
  float x, y;
  int r, g, b;
};
const Vertex TRI[3] = {{16, 2, 255, 0, 0}, {62, 2, 0, 255, 0}, {16, 30, 0, 0, 255}};

// Barycentric weights of a pixel centre in the triangle (all >= 0 inside).
void weights(float px, float py, float w[3]) {
  const Vertex &a = TRI[0], &b = TRI[1], &c = TRI[2];
  const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
  w[0] = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / d;
  w[1] = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / d;
  w[2] = 1 - w[0] - w[1];
}

struct Words {
  std::vector<u32> w;
  void add(std::initializer_list<u32> words) { w.insert(w.end(), words); }
  void qword(u64 lo, u64 hi) { add({u32(lo), u32(lo >> 32), u32(hi), u32(hi >> 32)}); }
  // NOPs until the next word is at position `phase` of a quadword.
  void align(size_t phase) {
    while (w.size() % 4 != phase) w.push_back(0);
  }
};

u64 giftag(u32 nloop, u32 flg, u32 nreg, u64 regs, bool eop, u32 prim = 0, bool pre = false) {
  return u64(nloop) | u64(eop) << 15 | u64(pre) << 46 | u64(prim) << 47 | u64(flg) << 58 |
         u64(nreg) << 60 | 0 * regs;
}

// The GS packet the microprogram kicks: draw state, the sprite, the triangle.
std::vector<u32> gs_packet() {
  Words p;
  const std::pair<u32, u64> state[] = {
      {GS_FRAME_1, u64(1) << 16},                                    // FBP 0, FBW 1, PSMCT32
      {GS_SCISSOR_1, u64(63) << 16 | u64(31) << 48},
      {GS_XYOFFSET_1, 0},
      {GS_TEST_1, 1ull << 16 | 1ull << 17},                          // depth test: always
      {GS_ZBUF_1, 10 | 1ull << 32},                                  // depth writes masked
      {GS_TEX0_1, 64 | 1ull << 14 | 3ull << 26 | 3ull << 30 | 1ull << 34 | 1ull << 35},
      {GS_TEX1_1, 0},
      {GS_CLAMP_1, 0},
      {GS_PRMODECONT, 1},
      {GS_COLCLAMP, 1},
  };
  p.qword(giftag(std::size(state), 0, 1, 0, false), 0xE);
  for (auto& [reg, value] : state) p.qword(value, reg);
  // Sprite: textured, UV addressing; UV, XYZ2, UV, XYZ2.
  p.qword(giftag(1, 0, 4, 0, false, 6 | 1 << 4 | 1 << 8, true), 0x5353);
  p.add({0, 0, 0, 0});
  p.add({0, 0, 0, 0});
  p.add({8 << 4, 8 << 4, 0, 0});
  p.add({8 << 4, 8 << 4, 0, 0});
  // Triangle: Gouraud; RGBAQ, XYZ2 per vertex. Centres are reached at +0.5 by the rasterizer.
  p.qword(giftag(3, 0, 2, 0, true, 3 | 1 << 3, true), 0x51);
  for (const Vertex& v : TRI) {
    p.add({u32(v.r), u32(v.g), u32(v.b), 0x80});
    p.add({u32(v.x * 16 - 8), u32(v.y * 16 - 8), 0, 0});
  }
  return p.w;
}

class FrameRoad : public test::GuestTest {
 protected:
  static void SetUpTestSuite() {
    setenv("PS2_GS_SYNC", "1", 1);
    setenv("PS2_VUINTERP", "1", 1);
    setenv("PS2_SHOT", "1", 1);
  }
  void SetUp() override {
    GuestTest::SetUp();
    host::env_reset_cache();
    dmac_init();
    gs_init();
  }
  void TearDown() override {
    gpu_shutdown();
    unsetenv("PS2_GPU");
    GuestTest::TearDown();
  }

  // The GS starts again with the GPU rasterizer on whatever Vulkan device there is.
  void use_gpu() {
    gpu_shutdown();
    setenv("PS2_GPU", "1", 1);
    host::env_reset_cache();
    gs_init();
  }

  // Plants the chain and the display registers, runs the DMA and one vertical blank.
  void drive_frame() {
    Words v;
    v.add({0x01u << 24 | 0x0101});  // STCYCL 1, 1
    v.align(1);
    v.add({0x4Au << 24 | 3u << 16 | 0});  // MPG 3 pairs at 0
    const u32 UNOP = 0x000002ff, LNOP = 0x8000033c, E = 0x40000000;
    const u32 iaddiu_vi1_0 = (0x08u << 25) | (1u << 16);
    const u32 xgkick_vi1 = (0x40u << 25) | (1u << 11) | ((108u >> 2) << 6) | 0x3c | (108u & 3);
    v.add({iaddiu_vi1_0, UNOP, xgkick_vi1, UNOP | E, LNOP, UNOP});
    // PATH2: the texture upload.
    Words t;
    t.qword(giftag(4, 0, 1, 0, false), 0xE);
    t.qword(64ull << 32 | 1ull << 48, GS_BITBLTBUF);
    t.qword(0, GS_TRXPOS);
    t.qword(8 | 8ull << 32, GS_TRXREG);
    t.qword(0, GS_TRXDIR);
    t.qword(giftag(16, 2, 0, 0, true), 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) t.add({texel(x, y)});
    v.align(3);
    v.add({0x50u << 24 | u32(t.w.size() / 4)});  // DIRECT
    v.w.insert(v.w.end(), t.w.begin(), t.w.end());
    // The GS packet into VU1 data memory at 0 (V4-32), then the program.
    const std::vector<u32> packet = gs_packet();
    v.add({0x6Cu << 24 | u32(packet.size() / 4) << 16 | 0});
    v.w.insert(v.w.end(), packet.begin(), packet.end());
    v.add({0x14u << 24 | 0});  // MSCAL 0
    v.align(0);

    const u32 qwc = u32(v.w.size() / 4);
    put_words(CHAIN, {1u << 28 | qwc, 0, 0, 0});  // CNT: the data follows the tag
    for (size_t i = 0; i < v.w.size(); ++i) put_u32(CHAIN + 16 + u32(i) * 4, v.w[i]);
    put_words(CHAIN + 16 + qwc * 16, {7u << 28, 0, 0, 0});  // END

    mem_store64(GS_PMODE_ADDR, 1);
    mem_store64(GS_SMODE2_ADDR, 0);
    mem_store64(GS_DISPFB1_ADDR, 1ull << 9);                         // FBP 0, FBW 1
    mem_store64(GS_DISPLAY1_ADDR, u64(FB_W - 1) << 32 | u64(FB_H - 1) << 44);

    mem_store32(D_CTRL, 1);
    mem_store32(dma_channel_base(DMA_VIF1) + 0x30, CHAIN);  // TADR
    mem_store32(dma_channel_base(DMA_VIF1) + 0x00, CHCR_STR | CHCR_MOD_CHAIN | 1);

    // One vertical blank of the event pump.
    host::clock_use_manual(1000);
    timers_init();
    pump_reset();
    ie_flag = true;
    host::clock_advance_ns(17 * 1000000);
    event_pump(ctx, true);
    host::clock_use_real();
  }
};

std::vector<u8> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture of a top-down 24-bit BMP as 0xRRGGBB.
std::vector<u32> bmp_pixels(const std::vector<u8>& b, int w, int h) {
  std::vector<u32> out;
  const size_t row = size_t(w) * 3 + (size_t(w) & 3);
  if (b.size() != 54 + row * size_t(h)) return out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const u8* p = b.data() + 54 + row * size_t(y) + size_t(x) * 3;
      out.push_back(u32(p[2]) << 16 | u32(p[1]) << 8 | p[0]);
    }
  return out;
}

// What is wrong with a picture of the frame (0xRRGGBB pixels), empty when it matches; `at`
// maps a frame pixel to the picture's pixel, `skip` leaves out pixels that something covers.
template <class At, class Skip>
std::string check_frame(At at, Skip skip) {
  std::string bad;
  char line[160];
  for (int y = 0; y < FB_H; ++y)
    for (int x = 0; x < FB_W; ++x) {
      if (skip(x, y)) continue;
      const u32 got = at(x, y);
      float w[3];
      weights(float(x) + 0.5f, float(y) + 0.5f, w);
      const float margin = 0.06f;  // pixels near an edge may go either way
      if (x < 8 && y < 8) {
        const u32 t = texel(x, y);
        const u32 want = (t & 0xFF) << 16 | (t & 0xFF00) | ((t >> 16) & 0xFF);
        if (got != want) std::snprintf(line, sizeof line, "sprite %d,%d: %06x, not %06x\n", x, y, got, want);
        else continue;
      } else if (w[0] > margin && w[1] > margin && w[2] > margin) {
        int want[3];
        for (int c = 0; c < 3; ++c)
          want[c] = int(std::lround(TRI[0].r * (c == 0) * w[0] + TRI[1].g * (c == 1) * w[1] +
                                    TRI[2].b * (c == 2) * w[2]));
        const int g[3] = {int(got >> 16), int((got >> 8) & 0xFF), int(got & 0xFF)};
        bool ok = true;
        for (int c = 0; c < 3; ++c) ok = ok && std::abs(g[c] - want[c]) <= 12;
        if (!ok)
          std::snprintf(line, sizeof line, "triangle %d,%d: %06x, not about %02x%02x%02x\n", x,
                        y, got, want[0], want[1], want[2]);
        else
          continue;
      } else if (w[0] < -margin || w[1] < -margin || w[2] < -margin) {
        if (got != 0) std::snprintf(line, sizeof line, "background %d,%d: %06x\n", x, y, got);
        else continue;
      } else {
        continue;
      }
      if (bad.size() < 2000) bad += line;
    }
  return bad;
}

TEST_F(FrameRoad, DmaToVu1ToGsToBmp) {
  setenv("PS2_NOWINDOW", "1", 1);
  host::env_reset_cache();
  host::win_init();
  drive_frame();
  EXPECT_EQ(vsync_count.load(), 1u);
  EXPECT_EQ(display_width, FB_W);
  EXPECT_EQ(display_height, FB_H);
  const std::vector<u32> px = bmp_pixels(file_bytes("frames/f00001.bmp"), FB_W, FB_H);
  std::error_code ec;  // kept for looking at
  std::filesystem::copy_file("frames/f00001.bmp", ::testing::TempDir() + "frame_road_frame.bmp",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_EQ(px.size(), size_t(FB_W * FB_H));
  const std::string bad =
      check_frame([&](int x, int y) { return px[size_t(y * FB_W + x)]; }, [](int, int) { return false; });
  EXPECT_EQ(bad, "");
  // The window's frame buffer holds the same picture (blue first).
  host::WindowFrame f = host::window_frame();
  ASSERT_EQ(f.width, FB_W);
  const u32 t = texel(3, 5);
  EXPECT_EQ(f.pixels[5 * FB_W + 3], (t & 0xFF) << 16 | (t & 0xFF00) | ((t >> 16) & 0xFF));
}

// The same road with the GPU rasterizer: the picture is copied out of the GPU's VRAM at its
// vertical blank and shown once the copy has landed; it is the software rasterizer's picture.
TEST_F(FrameRoad, BothRenderersShowTheSamePicture) {
  if (!gpu_loader_present()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  setenv("PS2_NOWINDOW", "1", 1);
  host::env_reset_cache();
  host::win_init();
  drive_frame();
  EXPECT_EQ(gs_renderer.load(), 0);
  const std::vector<u8> software = file_bytes("frames/f00001.bmp");
  ASSERT_EQ(software.size(), 54u + FB_W * FB_H * 3);

  use_gpu();
  drive_frame();
  ASSERT_EQ(gs_renderer.load(), 1) << "the GPU rasterizer did not come up";
  gpu_display_ring_drain();  // shown one to three blanks later
  const std::vector<u8> gpu = file_bytes("frames/f00002.bmp");
  ASSERT_EQ(gpu.size(), software.size());
  const std::vector<u32> px = bmp_pixels(gpu, FB_W, FB_H), sw = bmp_pixels(software, FB_W, FB_H);
  EXPECT_EQ(check_frame([&](int x, int y) { return px[size_t(y * FB_W + x)]; }, [](int, int) { return false; }), "");
  int differing = 0;
  for (size_t i = 0; i < px.size(); ++i) differing += px[i] != sw[i];
  EXPECT_EQ(differing, 0);
}

// F10 during a run: GPU to software and back between vertical blanks. Every blank still shows
// a picture, each whole, none lost.
TEST_F(FrameRoad, RendererSwitchLosesNoFrame) {
  if (!gpu_loader_present()) GTEST_SKIP() << "no Vulkan loader (libvulkan.so.1)";
  setenv("PS2_NOWINDOW", "1", 1);
  use_gpu();
  host::win_init();
  const int renderer_at[7] = {0, 1, 1, 0, 0, 1, 1};  // the renderer that draws each frame
  for (int f = 1; f <= 6; ++f) {
    if (f > 1 && renderer_at[f] != renderer_at[f - 1]) renderer_switch_request.store(1);
    drive_frame();
    EXPECT_EQ(gs_renderer.load(), renderer_at[f]) << "frame " << f;
  }
  gpu_display_ring_drain();
  EXPECT_EQ(display_frames.load(), 6u);
  for (int f = 1; f <= 6; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/f%05d.bmp", f);
    const std::vector<u32> px = bmp_pixels(file_bytes(name), FB_W, FB_H);
    ASSERT_EQ(px.size(), size_t(FB_W * FB_H)) << name;
    EXPECT_EQ(check_frame([&](int x, int y) { return px[size_t(y * FB_W + x)]; }, [](int, int) { return false; }), "")
        << name;
  }
}

TEST_F(FrameRoad, TheWindowShowsTheFrameAndTheOverlay) {
  test::Xvfb server;
  if (!test::Xvfb::binary()) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(server.start());
  unsetenv("PS2_NOWINDOW");
  host::env_reset_cache();
  // In a child: the window's X connection lives until its process ends.
  EXPECT_EXIT(
      {
        std::string bad;
        host::win_init();
        if (!host::window_handle()) bad = "no window\n";
        drive_frame();
        Display* d = XOpenDisplay(server.display().c_str());
        if (!d) bad += "no X connection\n";
        ::Window w = 0;
        if (d && host::window_handle())
          test::wait_until([&] {
            return (w = test::find_window(d, "Tarvek (PS2 static recompilation)")) != 0;
          });
        // 64 x 32 stretched over 960 x 672: 15 x 21 window pixels per frame pixel; the
        // overlay covers the top 45 rows and the left 520 columns of them.
        test::Screenshot s;
        auto at = [&](int x, int y) { return s.at(x * 15 + 7, y * 21 + 10); };
        auto under_overlay = [](int x, int y) { return y * 21 + 10 < 45 && x * 15 + 7 < 520; };
        std::string frame_bad = "not shown";
        if (w)
          test::wait_until([&] {
            s = test::screenshot(d, w);
            frame_bad = s.width == 960 && s.height == 672 ? check_frame(at, under_overlay)
                                                           : "wrong size";
            return frame_bad.empty();
          });
        bad += frame_bad;
        int text = 0;
        for (int y = 0; y < 45 && !s.pixels.empty(); ++y)
          for (int x = 0; x < 520; ++x) text += s.at(x, y) == 0xFFFF50;
        if (text < 100) bad += "no overlay text\n";
        test::screenshot_save(s, (::testing::TempDir() + "frame_road_window.bmp").c_str());
        std::fputs(bad.c_str(), stderr);
        std::fflush(stderr);
        _exit(bad.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
