// Display Surfaces and the GS display mode: the display registers for each video mode and the
// circuit blend, the Surface shown by index (and the fatal stop for a bad one), and the whole
// start-up and mode change on the real packet contexts and vertical blank: Surfaces placed on
// the persistent GS memory stack in the order back, depth, front, the log lines, the GS reset
// and the kick modes restored.
#include "guest/oslib/oslib_io.h"
#include "guest/system/system.h"
#include "runtime/host/clock.h"
#include "tests/guest/display/draw2d_test_support.h"

namespace display_surfaces_test {

using namespace draw2d_test;
using render_test::GIF;

constexpr u32 INIT_SURFACES = 0x1bd4f0, RESET_DISPLAY = 0x1bd7e0, BLANK = 0x1bd760,
              MODE_APPLY = 0x1bda80, SHOW_SURFACE = 0x1bdec0, SET_DISPLAY_REGS = 0x1be4a0,
              STUB_NOP = 0x1bd750;
constexpr u32 PMODE = 0x12000000, SMODE2 = 0x12000020, DISPFB1 = 0x12000070,
              DISPLAY1 = 0x12000080, DISPFB2 = 0x12000090, DISPLAY2 = 0x120000a0,
              EXTWRITE = 0x120000d0, BGCOLOR = 0x120000e0;
constexpr u32 LOG_SLOTS = 0x3bdb50 + 64;

constexpr u64 display(u32 dx, u32 dy, u32 magh, u32 dw, u32 dh) {
  return u64(dx) | u64(dy) << 12 | u64(magh) << 23 | u64(dw) << 32 | u64(dh) << 44;
}
constexpr u64 dispfb(u32 gs, u32 fbw, u32 psm, u32 dby = 0) {
  return u64(gs >> 13) | u64(fbw) << 9 | u64(psm) << 15 | u64(dby) << 43;
}

class DisplaySurfaces : public Draw2dTest {
 protected:
  // The privileged writes of the display programming, in order (the GS reset's CSR left out).
  static std::vector<std::pair<u32, u64>> display_writes() {
    std::vector<std::pair<u32, u64>> out;
    for (const auto& [address, value] : test::gif_rec.priv_writes)
      if (address != 0x12001000) out.push_back({address, value});
    return out;
  }
  static std::vector<std::pair<u32, u64>> expected(u64 pmode, u64 smode2, u64 fb, u64 disp) {
    return {{PMODE, pmode},
            {SMODE2, smode2},
            {DISPFB1, fb},
            {DISPFB2, fb | 1ull << 43},
            {DISPLAY1, disp},
            {DISPLAY2, disp - (1ull << 44)},
            {BGCOLOR, 0},
            {EXTWRITE, 0}};
  }
  // The log's lines from the first slot.
  std::vector<std::string> log_lines(u32 n) {
    std::vector<std::string> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_string(LOG_SLOTS + 128 * i, 128));
    return out;
  }
  // For the start-up: the real clock and vertical-blank handler and the log's formats.
  void live_display() {
    host::clock_use_real();
    call(render_test::INSTALL_VBLANK);
    put_string(0x373980, "front %dx%d %d bpp back %dx%d %d\n");
    put_string(0x3739d0, "used %d\n");
    put_string(0x373a10, "reserved %d\n");
    put_string(0x373a50, "free %d\n");
  }
  // Width, height, format and GS address of a Surface.
  std::vector<u32> placed(u32 s) {
    return {get_u16(s + guest::SURFACE_WIDTH), get_u16(s + guest::SURFACE_HEIGHT),
            get_u32(s + guest::SURFACE_FORMAT), render_core_test::level_gs(s, 0)};
  }
  // The Surfaces on the persistent stack, bottom first.
  std::vector<u32> persistent_stack() {
    std::vector<u32> out;
    for (u32 i = 0; i < get_u32(guest::GSMEM_AREA + guest::GSM_PERSISTENT_COUNT); ++i)
      out.push_back(get_u32(guest::GSMEM_AREA + guest::GSM_PERSISTENT + 4 * i));
    return out;
  }
};

struct RegsCase {
  const char* name;
  s16 interlace, mode, field;
  u16 width, height;
  s32 format;
  u8 blend;
  u64 pmode, smode2, fb, disp;
};

TEST_F(DisplaySurfaces, DisplayRegistersForEachMode) {
  const RegsCase cases[] = {
      {"NTSC", 1, 2, 0, 640, 448, 0, 0, 0xff25, 1, dispfb(FRONT_GS, 10, 0),
       display(636, 50, 3, 2559, 447)},
      {"PAL", 1, 3, 0, 512, 512, 0, 0, 0xff25, 1, dispfb(FRONT_GS, 8, 0),
       display(656, 72, 4, 2559, 511)},
      {"progressive", 0, 0x50, 1, 640, 448, 0, 0, 0xff25, 2, dispfb(FRONT_GS, 10, 0),
       display(312, 35, 1, 1279, 447)},
      {"progressive, PAL size", 0, 0x50, 1, 512, 512, 0, 0, 0xff25, 2, dispfb(FRONT_GS, 8, 0),
       display(440, 35, 1, 1023, 511)},
      {"circuit blend, 16-bit", 1, 2, 0, 640, 448, 2, 1, 0x7f27, 1, dispfb(FRONT_GS, 10, 2),
       display(636, 50, 3, 2559, 447)},
      {"depth format as 32-bit", 1, 2, 0, 640, 448, 9, 0, 0xff25, 1, dispfb(FRONT_GS, 10, 0),
       display(636, 50, 3, 2559, 447)},
  };
  for (const RegsCase& k : cases) {
    SCOPED_TRACE(k.name);
    guest::os_gs_reset(ctx, 0, k.interlace, k.mode, k.field);
    render_core_test::plant_surface(guest::DISP_FRONT, {k.width, k.height, k.format, 1, 0, -1, 0, FRONT_GS});
    put_u8(guest::DISP_CIRCUIT_BLEND, k.blend);
    test::gif_rec = {};
    call(SET_DISPLAY_REGS, guest::DISP_FRONT);
    EXPECT_EQ(display_writes(), expected(k.pmode, k.smode2, k.fb, k.disp));
  }
}

TEST_F(DisplaySurfaces, ShowSurfaceByIndex) {
  guest::os_gs_reset(ctx, 0, 1, 2, 0);
  for (s32 index : {2, 1, 0}) {
    SCOPED_TRACE(index);
    test::gif_rec = {};
    put_u8(guest::VBLANK_FLAG, 1);
    call(SHOW_SURFACE, u32(index));
    EXPECT_EQ(get_u8(guest::VBLANK_FLAG), 0u);  // it waited for the blank
    EXPECT_EQ(get_u32(guest::DISP_SHOWN_INDEX), u32(index));
    const u32 gs[] = {FRONT_GS, BACK_GS, DEPTH_GS};
    EXPECT_EQ(display_writes()[2].second, dispfb(gs[index], 10, 0));  // depth shown as PSMCT32
  }
  put_u8(guest::VBLANK_FLAG, 1);
  EXPECT_GUEST_FATAL(call(SHOW_SURFACE, 3u), "break");
}

TEST_F(DisplaySurfaces, EmptyFunctionBesideTheSetUp) {
  EXPECT_EQ(guest_function_find(STUB_NOP), guest_function_find(0x1247b0));
}

// NTSC start-up: Surfaces placed back, depth, front from the persistent pool; the log; the GS
// reset and display programming; both contexts in the VIF1 context's earlier kick mode.
TEST_F(DisplaySurfaces, StartUpPlacesTheSurfacesAndShowsTheFront) {
  live_display();
  guest::log_init(ctx);
  op(render_test::VIF1, 8, 1u);
  op(GIF, 8, 2u);
  put_u32(guest::DISP_SHOWN_INDEX, 0);
  call(INIT_SURFACES);

  EXPECT_EQ(placed(guest::DISP_BACK), (std::vector<u32>{640, 448, 0, 0}));
  EXPECT_EQ(placed(guest::DISP_DEPTH), (std::vector<u32>{640, 448, 9, 0x118000}));
  EXPECT_EQ(placed(guest::DISP_FRONT), (std::vector<u32>{640, 448, 0, 0x230000}));
  EXPECT_EQ(persistent_stack(),
            (std::vector<u32>{guest::DISP_BACK, guest::DISP_DEPTH, guest::DISP_FRONT}));
  EXPECT_EQ(guest::gsmem_persistent_top(ctx), 0x348000u);
  // Transient textures take the rest.
  EXPECT_EQ(get_u32(guest::GSMEM_AREA + guest::GSM_HALF0_START), 0x348000u);
  EXPECT_EQ(log_lines(3), (std::vector<std::string>{"front 640x448 32 bpp back 640x448 32",
                                                    "used 3360", "free 736"}));
  // The GS library's mode: interlaced NTSC fields.
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS), 1u);
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS + 2), 2u);
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS + 4), 0u);
  EXPECT_EQ(display_writes(), expected(0xff25, 1, dispfb(0x118000 * 2, 10, 0),
                                       display(636, 50, 3, 2559, 447)));
  EXPECT_EQ(field(render_test::VIF1, render_test::KICK_MODE), 1u);
  EXPECT_EQ(field(GIF, render_test::KICK_MODE), 1u);
  EXPECT_EQ(get_u32(guest::RSTATE_DEPTH), 0u);
  EXPECT_EQ(get_u32(guest::rstate_current() + guest::RS_COLOR_TARGET), guest::DISP_BACK);
  // The placement frame, four black frames and the transfer set-up frame went out.
  EXPECT_EQ(field(render_test::VIF1, render_test::DONE_COUNT), 6u);
}

// PAL keeps 32 KiB more back in a 128 x 128 Surface that lives only on the stack.
TEST_F(DisplaySurfaces, PalStartUpReservesMoreGsMemory) {
  live_display();
  guest::log_init(ctx);
  guest::disp_set_video_standard(ctx, 1, 0, 0);
  op(render_test::VIF1, 8, 1u);
  call(INIT_SURFACES);
  const std::vector<u32> stack = persistent_stack();
  ASSERT_EQ(stack.size(), 4u);
  EXPECT_EQ(placed(stack[0]), (std::vector<u32>{576, 512, 0, 0}));
  EXPECT_EQ(placed(stack[1]), (std::vector<u32>{576, 512, 9, 0x120000}));
  EXPECT_EQ(placed(stack[2]), (std::vector<u32>{512, 512, 0, 0x240000}));
  EXPECT_EQ(stack[2], guest::DISP_FRONT);
  // The reserve: 32 KiB in a 128 x 128 16-bit Surface on the stack frame.
  EXPECT_EQ(placed(stack[3]), (std::vector<u32>{128, 128, 2, 0x340000}));
  EXPECT_EQ(guest::gsmem_persistent_top(ctx), 0x348000u);
  EXPECT_EQ(log_lines(4), (std::vector<std::string>{"front 512x512 32 bpp back 576x512 32",
                                                    "used 3328", "reserved 32", "free 736"}));
  EXPECT_EQ(display_writes()[4].second, display(656, 72, 4, 2559, 511));
}

// A change to progressive output, applied: both Surfaces blanked first, the display rebuilt
// and reprogrammed for 480 lines, the Surface shown before shown again.
TEST_F(DisplaySurfaces, ModeApplyRebuildsForProgressiveOutput) {
  live_display();
  op(render_test::VIF1, 8, 1u);
  put_u32(guest::DISP_SHOWN_INDEX, 1);
  guest::disp_set_progressive(ctx, 1);
  call(MODE_APPLY);
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS), 0u);
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS + 2), 0x50u);
  EXPECT_EQ(get_u16(guest::GS_DISPLAY_PARAMS + 4), 1u);
  const auto w = display_writes();
  ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(w[1].second, 2u);
  EXPECT_EQ(w[2].second, dispfb(0, 10, 0));  // the back Surface, shown before
  EXPECT_EQ(w[4].second, display(312, 35, 1, 1279, 447));
  EXPECT_EQ(get_u32(guest::DISP_SHOWN_INDEX), 1u);
  // Blank, placement, four black frames, the transfer set-up frame.
  EXPECT_EQ(field(render_test::VIF1, render_test::DONE_COUNT), 7u);
}

}  // namespace display_surfaces_test
