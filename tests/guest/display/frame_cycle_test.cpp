// The frame cycle: the order of the packet contexts' operations in begin, end and the packet
// wait (the texture words reset before the frames begin, a pending PATH3 window closed before
// they end), the vertical-blank wait on the real handler, the present step's copy or stretch and
// its letterbox bars, and the clear's packet, depth rule and pixels in the GS.
#include "runtime/core/timers.h"
#include "runtime/gs/raster.h"
#include "guest/world/world.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace frame_cycle_test {

using namespace draw2d_test;
using render_test::GIF;

constexpr u32 FRAME_BEGIN = 0x1bdae0, FRAME_END = 0x1bde60, PRESENT = 0x1bdf50,
              CLEAR = 0x1be160, WAIT_PACKETS = 0x1be0b0, WAIT_VBLANK = 0x1be0f0,
              TWO_VBLANK_MODE = 0x1be150, TWO_VBLANK_MODE_TWIN = 0x1d4290;
constexpr u32 VBLANK_COUNTER = 0x399b24;
// Spies placed in the contexts' table of operations.
constexpr u32 SPY_BEGIN = 0x01f00000, SPY_END = 0x01f00010, SPY_WAIT = 0x01f00020;

class FrameCycle : public Draw2dTest {
 protected:
  // Replaces table slots +24, +28 and +32 with spies that note (slot, context) and the
  // texture transfer words as they stand, and go on to the real operation.
  void spy_on_frame_operations() {
    const std::pair<u32, u32> spies[] = {{24, SPY_BEGIN}, {28, SPY_END}, {32, SPY_WAIT}};
    for (auto [slot, spy] : spies) {
      const u32 real = get_u32(render_test::OPS + slot);
      put_u32(render_test::OPS + slot, spy);
      on_call(spy, [this, slot, real](GuestContext& c) {
        ops.push_back({slot, reg_u32(c, R_A0)});
        tex_words.push_back(texture_words());
        ps2_call(c, real);
      });
    }
  }
  std::vector<std::pair<u32, u32>> ops;
  // Pending uploads, transient and persistent uses, half, pending tag and phase.
  std::vector<u32> texture_words() {
    return {get_u32(guest::TEX_PENDING_UPLOADS), get_u16(guest::TEX_TRANSIENT_USES),
            get_u16(guest::TEX_PERSISTENT_USES), get_u32(guest::TEX_HALF_INDEX),
            get_u32(guest::TEX_PENDING_TAG),     get_u32(guest::TEX_SYNC_PHASE)};
  }
  std::vector<std::vector<u32>> tex_words;

  // The clear's packet: the writes between its state emission and the restore.
  std::vector<GsWrite> clear_packet(u32 r, u32 g, u32 b, u32 depth) {
    test::gif_rec = {};
    begin(VIF1);
    call(CLEAR, r, g, b, depth);
    run_vif1();
    all = writes();
    if (all.size() < 30) return {};
    return {all.begin() + 15, all.end() - 15};
  }
  std::vector<GsWrite> all;
};

TEST_F(FrameCycle, BeginEndAndWaitOrderTheContexts) {
  spy_on_frame_operations();
  op(VIF1, 8, 1u);  // chains start at the end of the frame
  op(GIF, 8, 1u);
  // The last frame's texture words, and a PATH3 window left pending in this one.
  constexpr u32 PENDING = 0x100000;
  put_u32(guest::TEX_PENDING_UPLOADS, 3);
  put_u16(guest::TEX_TRANSIENT_USES, 2);
  put_u16(guest::TEX_PERSISTENT_USES, 1);
  put_u32(guest::TEX_HALF_INDEX, 1);
  put_u32(guest::TEX_PENDING_TAG, 0x200000);
  put_u32(guest::TEX_SYNC_PHASE, 2);
  call(FRAME_BEGIN);
  put_qword(PENDING, {0x11, 0x22, 0x33, 0x44});
  put_qword(PENDING + 16, {0x55, 0x66, 0x77, 0x88});
  put_u32(guest::TEX_PENDING_UPLOADS, 1);
  put_u32(guest::TEX_PENDING_TAG, PENDING);
  put_u32(guest::TEX_SYNC_PHASE, 1);
  call(FRAME_END);
  call(WAIT_PACKETS);
  EXPECT_EQ(ops, (std::vector<std::pair<u32, u32>>{{24, render_test::VIF1}, {24, GIF},
                                                   {28, GIF}, {28, render_test::VIF1},
                                                   {32, GIF}, {32, render_test::VIF1}}));
  // Reset before both frames begin; the window closed (a 'ref' to the closing block, the
  // uploads still counted) before either ends.
  const std::vector<u32> zero(6, 0), closed{1, 0, 0, 0, 0, 1};
  EXPECT_EQ(tex_words, (std::vector<std::vector<u32>>{zero, zero, closed, closed, closed,
                                                      closed}));
  EXPECT_EQ(get_qword(PENDING), (Qword{guest::DMATAG_REF | guest::TEX_WINDOW_CLOSE_QWC,
                                       guest::TEX_WINDOW_CLOSE_BLOCK, 0, 0}));
  EXPECT_EQ(get_qword(PENDING + 16), (Qword{0x55, 0x66, 0x77, 0x88}));
  for (u32 c : {render_test::VIF1, GIF}) EXPECT_EQ(field(c, render_test::DONE_COUNT), 1u);
}

TEST_F(FrameCycle, WaitVblankReturnsAfterABlankSinceTheLastReturn) {
  put_u8(guest::VBLANK_FLAG, 1);
  call(WAIT_VBLANK);  // a blank came before: at once
  EXPECT_EQ(get_u8(guest::VBLANK_FLAG), 0u);
  EXPECT_EQ(get_u32(VBLANK_COUNTER), 0u);

  // None since: it waits until the handler has seen one.
  call(render_test::INSTALL_VBLANK);
  intc_raise(2);
  call(WAIT_VBLANK);
  EXPECT_EQ(get_u32(VBLANK_COUNTER), 1u);
  EXPECT_EQ(get_u8(guest::VBLANK_FLAG), 0u);
}

TEST_F(FrameCycle, TwoVblankModeAtBothEntries) {
  for (u32 entry : {TWO_VBLANK_MODE, TWO_VBLANK_MODE_TWIN}) {
    call(entry, 0x101u);
    EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 1u);
    call(entry, 0u);
    EXPECT_EQ(get_u8(guest::VBLANK_TWO_MODE), 0u);
  }
}

// The fill rectangles among the writes, as (x0, y0, x1, y1, colour).
std::vector<std::vector<u32>> bars(const std::vector<GsWrite>& w) {
  std::vector<std::vector<u32>> out;
  for (size_t i = 0; i + 5 < w.size(); ++i)
    if (w[i].reg == 0x01 && w[i + 2].reg == 0x0d && w[i + 5].reg == 0x05)
      out.push_back({u32(w[i + 2].value & 0xffff) / 16 - 2048, u32(w[i + 2].value >> 16 & 0xffff) / 16 - 2048,
                     u32(w[i + 5].value & 0xffff) / 16 - 2048, u32(w[i + 5].value >> 16 & 0xffff) / 16 - 2048,
                     u32(w[i].value)});
  return out;
}

struct PresentCase {
  const char* name;
  u8 standard;
  s32 aspect;
  bool stretched;
  std::vector<std::vector<u32>> bars;
};

TEST_F(FrameCycle, PresentCopiesOrStretchesAndAddsTheBars) {
  const PresentCase cases[] = {
      {"NTSC", 0, 0, false, {}},
      {"NTSC letterbox", 0, 2, false, {{0, 0, 640, 56, 0x80000000}, {0, 392, 640, 448, 0x80000000}}},
      {"PAL", 1, 0, true, {}},
      {"PAL letterbox", 1, 2, true, {{0, 0, 576, 64, 0x80000000}, {0, 448, 576, 512, 0x80000000}}},
  };
  for (const PresentCase& k : cases) {
    SCOPED_TRACE(k.name);
    test::gif_rec = {};
    guest::disp_set_video_standard(ctx, k.standard, 0, k.aspect);
    if (k.standard == 0)
      plant_display(640, 448, 640, 448);
    else
      plant_display(576, 512, 512, 512);
    guest::disp_clip_reset(ctx);
    begin(VIF1);
    call(PRESENT);
    run_vif1();
    const std::vector<GsWrite> w = writes();
    // The pass: FRAME of the front Surface, TEX0 of the back, then 10 strips or one sprite.
    const std::vector<u64> frames = values_of(w, 0x4c);
    ASSERT_GE(frames.size(), 2u);  // the pass's state (the back Surface), then its packet's
    EXPECT_EQ(frames[1], u64(FRONT_GS >> 13) | u64(k.standard == 0 ? 10 : 8) << 16);
    EXPECT_EQ(values_of(w, 0x06)[0] & 0x3fff, BACK_GS >> 8);
    const std::vector<u64> tex1 = values_of(w, 0x14);
    EXPECT_EQ(tex1[0], k.stretched ? 0x60u : 0u);
    EXPECT_EQ(values_of(w, 0x0d).size(), (k.stretched ? 1u : 10u) + k.bars.size());
    EXPECT_EQ(bars(w), k.bars);
  }
}

TEST_F(FrameCycle, ClearPacketColumnsAndDepth) {
  std::vector<GsWrite> p = clear_packet(0x111, 0x222, 0x333, 0);
  ASSERT_EQ(p.size(), 41u);
  EXPECT_EQ(p[0].reg, 0x01u);
  EXPECT_EQ(p[0].value, 0x3f80000000332211ull);
  for (u32 i = 0; i < 20; ++i) {
    EXPECT_EQ(p[1 + 2 * i].reg, 0x0du);
    EXPECT_EQ(p[1 + 2 * i].value, xyz(32 * i * 16, 0, 0));
    EXPECT_EQ(p[2 + 2 * i].reg, 0x05u);
    EXPECT_EQ(p[2 + 2 * i].value, xyz((32 * i + 32) * 16, 7168, 0));
  }
  // The clear's state: sprites from 0, depth always and written, no texture, flat.
  const std::vector<GsWrite> state(all.begin(), all.begin() + 15);
  EXPECT_EQ(values_of(state, 0x18), (std::vector<u64>{0}));
  EXPECT_EQ(values_of(state, 0x47)[0] >> 14 & 1, 0u);  // DATE 0
  EXPECT_EQ(values_of(state, 0x47)[0] >> 16 & 7, 3u);  // ZTE, ZTST ALWAYS
  EXPECT_EQ(values_of(state, 0x4e)[0] >> 32 & 1, 0u);
  EXPECT_EQ(values_of(state, 0x1b)[0] & 0x118, 0x100u);          // FST, no IIP, no TME

  struct DepthCase {
    u32 depth, z;
  } depths[] = {{511, 255}, {255, 0xffffffff}, {0x12345678, 0x3455ff}};
  for (const DepthCase& d : depths) {
    SCOPED_TRACE(d.depth);
    p = clear_packet(0, 0, 0, d.depth);
    ASSERT_EQ(p.size(), 41u);
    EXPECT_EQ(p[1].value >> 32, d.z);
  }
}

TEST_F(FrameCycle, ClearLeavesTheBarsInLetterboxMode) {
  guest::disp_set_video_standard(ctx, 0, 0, 2);
  put_u32(guest::DISP_BAR_HEIGHT, 55);
  const std::vector<GsWrite> p = clear_packet(0, 0, 0, 0);
  ASSERT_EQ(p.size(), 41u);
  EXPECT_EQ(p[1].value, xyz(0, 55 * 16, 0));
  EXPECT_EQ(p[2].value, xyz(32 * 16, 393 * 16, 0));
}

// In a draw-type pass while the world has cameras, the destination alpha test keeps marked
// pixels.
TEST_F(FrameCycle, ClearKeepsMarkedPixelsDuringDrawTypePasses) {
  struct Case {
    s32 pass;
    s32 cameras;
    u32 date;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 3, 1}, {1, -1, 0}, {-1, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.pass << " " << k.cameras);
    put_u32(guest::RENDER_PASS_INDEX, u32(k.pass));
    put_u32(guest::WORLD_STATE + guest::WS_CAMERA_COUNT, u32(k.cameras));
    clear_packet(0, 0, 0, 0);
    const std::vector<GsWrite> state(all.begin(), all.begin() + 15);
    const u64 test = values_of(state, 0x47)[0];
    EXPECT_EQ(test >> 14 & 1, k.date);
    if (k.date != 0) {
      EXPECT_EQ(test >> 15 & 1, 0u);  // DATM 0
    }
  }
}

// A clear through the GS: colour with alpha 0 in the back Surface and Z in the depth Surface,
// over the whole display.
TEST_F(FrameCycle, ClearFillsColourAndDepthInTheGs) {
  use_real_gs();
  render_core_test::clear_vram();
  begin(VIF1);
  call(CLEAR, 0x11u, 0x22u, 0x33u, 0x12345600u);
  run_vif1();
  gs_batch_flush();
  for (auto [x, y] : {std::pair{0u, 0u}, {639u, 447u}, {320u, 200u}, {31u, 32u}}) {
    EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, x, y), 0x00332211u) << x << "," << y;
    EXPECT_EQ(vram_read(PSMZ24, DEPTH_GS / 256, 10, x, y) & 0xffffff, 0x3455ffu) << x << "," << y;
  }
  EXPECT_EQ(vram_read(PSMCT32, BACK_GS / 256, 10, 0, 448), 0u);  // the row below the display
}

// The 1:1 present through the GS: the front Surface receives the back image.
TEST_F(FrameCycle, PresentCopiesTheBackImageInTheGs) {
  use_real_gs();
  render_core_test::clear_vram();
  plant_display(128, 64, 128, 64);
  auto texel = [](u32 x, u32 y) { return 0x80000000u | y << 8 | x; };
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 128; ++x) vram_write(PSMCT32, BACK_GS / 256, 2, x, y, texel(x, y));
  begin(VIF1);
  call(PRESENT);
  run_vif1();
  gs_batch_flush();
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 128; ++x)
      ASSERT_EQ(vram_read(PSMCT32, FRONT_GS / 256, 2, x, y), texel(x, y)) << x << "," << y;
}

}  // namespace frame_cycle_test
