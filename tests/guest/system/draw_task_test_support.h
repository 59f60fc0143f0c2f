// Fixture of the vsync draw task's tests: the kernel's real threads and the real display (the 2D
// drawing fixture's packet contexts, render core and display Surfaces, what reaches the GIF read
// back), the kernel library's request server as its system initialisation starts it, and the
// vertical blank on the manual clock. Spies in the packet contexts' table of operations note the
// set, get and wait operations and go on to them; the end of each VIF1 frame keeps that frame's
// GS writes apart and takes a frame's time.
#pragma once
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "runtime/core/threads.h"
#include "tests/guest/display/draw2d_test_support.h"
#include "tests/guest/system/system_test_data.h"

namespace draw_task_test {

using draw2d_test::GsWrite;
using system_test::FRAME_NS, system_test::TEST_SYSCALL_PC;

// The draw task's record: its fade (state, level, scale, rate) and its callback.
constexpr u32 TASK = 0x3badc0;
constexpr u32 TASK_MODE = TASK + 2048, TASK_FADE = TASK + 2072;
// The pad device, its byte telling that it runs, and the slot of its table that a pad update
// reaches; the console's entry count and blink timer.
constexpr u32 PAD_DEVICE = 0x3ce450, PAD_ACTIVE = 0x3ce4cc, PAD_FRAME_UPDATE = 120;
constexpr u32 CONSOLE_COUNT = 0x3c3f90 + 16, CONSOLE_BLINK_TIMER = 0x3c3f90 + 140;
// Spies placed in the packet contexts' table, and the pad device's stand-ins.
constexpr u32 SPY_SET = 0x01f00000, SPY_GET = 0x01f00010, SPY_WAIT = 0x01f00020,
              SPY_END_FRAME = 0x01f00030;
constexpr u32 PAD_VTABLE = 0x268000, PAD_FRAME_UPDATE_FN = 0x01f00040;  // below the heap
// The log overlay's background, the top colour of its gradient as sent.
constexpr u32 LOG_BACKGROUND_TOP = 0x80600000;

class DrawTaskTest : public draw2d_test::Draw2dTest {
 protected:
  // False where the test brings the display up itself (the system start-up): the packet
  // contexts' tables and the format tables are planted, nothing is initialised.
  virtual bool display_ready() const { return true; }

  void SetUp() override {
    if (display_ready()) {
      Draw2dTest::SetUp();
    } else {
      RenderTest::SetUp();
      render_core_test::plant_format_tables();
    }
    calls.clear();
    frame_writes.clear();
    frames = pad_updates = 0;
    // As after boot: the request server behind the main thread, the vertical-blank cause
    // enabled (as the start-up's installer does).
    guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, 2);
    put_u32(system_test::OS_THREAD_SERVER_ID, 0);
    call<s32>(system_test::OS_THREAD_REQ_INIT);
    put_f32(guest::DISP_FIELD_RATE, 59.94f);
    put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
    spy(guest::DPK_OP_SET_KICK_MODE, SPY_SET, "dmapkt_set", true);
    spy(guest::DPK_OP_GET_KICK_MODE, SPY_GET, "dmapkt_get", false);
    spy(guest::DPK_OP_WAIT, SPY_WAIT, "dmapkt_wait", false);
    const u32 end_frame = get_u32(render_test::OPS + guest::DPK_OP_END_FRAME);
    put_u32(render_test::OPS + guest::DPK_OP_END_FRAME, SPY_END_FRAME);
    on_call(SPY_END_FRAME, [this, end_frame](GuestContext& c) {
      const u32 context = reg_u32(c, R_A0);
      ps2_call(c, end_frame);
      if (context != render_test::VIF1) return;
      ++frames;
      frame_writes.push_back(writes());
      test::gif_rec = {};
      host::clock_advance_ns(FRAME_NS);
    });
    put_u32(PAD_DEVICE, PAD_VTABLE);
    put_u32(PAD_VTABLE + PAD_FRAME_UPDATE, PAD_FRAME_UPDATE_FN);
    on_call(PAD_FRAME_UPDATE_FN, [this](GuestContext&) { ++pad_updates; });
  }

  // A spy in slot `slot` of the contexts' table: notes "name(context[,a1])" and goes on.
  void spy(u32 slot, u32 at, const std::string& name, bool with_word) {
    const u32 real = get_u32(render_test::OPS + slot);
    put_u32(render_test::OPS + slot, at);
    on_call(at, [this, real, name, with_word](GuestContext& c) {
      char line[48];
      if (with_word)
        std::snprintf(line, sizeof line, "%s(%x,%x)", name.c_str(), reg_u32(c, R_A0), reg_u32(c, R_A1));
      else
        std::snprintf(line, sizeof line, "%s(%x)", name.c_str(), reg_u32(c, R_A0));
      calls.push_back(line);
      ps2_call(c, real);
    });
  }

  // The kick mode of both contexts, as a game that ran before would have left it.
  void kick_modes(u32 mode) {
    for (u32 context : {render_test::VIF1, render_test::GIF})
      guest::cxx_vcall(ctx, context, guest::DPK_OP_SET_KICK_MODE, mode);
    calls.clear();
  }
  u32 kick_mode(u32 context) { return get_u32(context + render_test::KICK_MODE); }

  // Whether a frame's writes carry the log overlay's background.
  static bool has_log_background(const std::vector<GsWrite>& w) {
    for (const draw2d_test::Corner& k : draw2d_test::corners(w))
      if (k.x == 0 && k.y == 0 && k.colour == LOG_BACKGROUND_TOP) return true;
    return false;
  }

  // The columns of a clear among the writes: sprites 32 pixels wide from the top to the bottom
  // of the display, on the GS's own origin.
  static size_t clear_columns(const std::vector<GsWrite>& w) {
    size_t n = 0;
    u64 first = 0;
    for (const GsWrite& g : w) {
      if (g.reg == GS_XYZ3) first = g.value;
      if (g.reg == GS_XYZ2 && (first & 0xffff0000) == 0 &&
          (g.value & 0xffff) - (first & 0xffff) == 32 * 16 && (g.value >> 16 & 0xffff) == 448 * 16)
        ++n;
    }
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::vector<GsWrite>> frame_writes;
  int frames = 0, pad_updates = 0;
};

}  // namespace draw_task_test
