// Guest data that the engine services read from the executable, planted for their tests, and
// the log ring's line slots as text.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "guest/oslib/oslib.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/core/kernel.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"
#include "runtime/host/clock.h"
#include "tests/support/guest_fixture.h"

namespace system_test {

constexpr u32 LOG_RING = 0x3bdb50;
constexpr u32 LOG_FLAGS = LOG_RING, LOG_SEMA_ID = LOG_RING + 4, LOG_PAGE_TOP = LOG_RING + 12;
constexpr u32 LOG_TICK_CURRENT = LOG_RING + 16, LOG_OLDEST = LOG_RING + 20;
constexpr u32 LOG_CURRENT = LOG_RING + 24, LOG_COLUMN = LOG_RING + 28;
constexpr u32 LOG_VISIBLE = LOG_RING + 32, LOG_LINE_HEIGHT = LOG_RING + 40;
constexpr u32 LOG_PROGRESS = LOG_RING + 44, LOG_BLINK = LOG_RING + 48;
constexpr u32 LOG_TOP_MARGIN = LOG_RING + 52, LOG_BOTTOM_MARGIN = LOG_RING + 56;
constexpr u32 LOG_NESTING = LOG_RING + 60, LOG_SLOTS = LOG_RING + 64;

// Console library routines the services call by guest address.
constexpr u32 OS_INTC_ENABLE = 0x109e28, OS_INTR_DISABLE = 0x1133a0, OS_INTR_ENABLE = 0x1133f0;
constexpr u32 DRAW2D_FADE_RECT = 0x1bf8a0;
// The kernel library's thread request server, started by its system initialisation.
constexpr u32 OS_THREAD_REQ_INIT = 0x10a0b8, OS_THREAD_SERVER_ID = 0x3576b0;

// Engine and game routines the application class, the draw task and the start-up call by guest
// address while they are not translated.
constexpr u32 DISP_INIT_SURFACES = 0x1bd4f0;
constexpr u32 DISP_MODE_APPLY = 0x1bda80;
constexpr u32 DISP_FRAME_BEGIN = 0x1bdae0, DISP_FRAME_END = 0x1bde60, DISP_PRESENT = 0x1bdf50;
constexpr u32 DISP_WAIT_PACKETS = 0x1be0b0, DISP_CLEAR_SURFACE = 0x1be160;
constexpr u32 DISP_CLIP_RESET = 0x1bf430;
constexpr u32 SYS_RECORDS_CLEAR = 0x1b82e0, SYS_VARS_CONFIGURE = 0x1b82f0, SYS_RECORD_ADD = 0x1b8450;
constexpr u32 SYS_IS_WIDESCREEN = 0x1b86c0, SYS_VARS_RESET = 0x1b8c20, SYS_VARS_LOAD_DEFAULT = 0x1b8c60;
constexpr u32 SYS_VAR_FIND = 0x1b8cb0;
constexpr u32 LOG_LAYOUT = 0x1b9380, LOG_DRAW = 0x1b9870;
constexpr u32 CON_INIT = 0x1ba1d0, CON_COLOUR_SLOT = 0x1ba340, CON_RESET = 0x1ba370;
constexpr u32 CONSOLE_PRINTF = 0x1ba380, CONSOLE_TICK = 0x1ba430;
constexpr u32 IOPCMD_FILE_CD_INIT = 0x1bbc30, IOPCMD_FILE_INIT = 0x1bbcc0;
constexpr u32 IOPCMD_FILE_READ_SETTINGS = 0x1bbe80, IOPCMD_FILE_SET_RATE = 0x1bc090;
constexpr u32 DBG_SWITCHES_INIT = 0x1c1e70, PAD_START = 0x1c28a0, PAD_UPDATE = 0x1c29b0;
constexpr u32 PADREC_INIT = 0x1c5d60, RUMBLE_INIT = 0x1c6260, DMA_SYSTEM_INIT = 0x1c6fc0;
constexpr u32 RENDER_TEX_USES_GIF = 0x1c9fb0;
constexpr u32 RENDER_SET_VIF_MODE = 0x1cc530;
constexpr u32 SYS_INTR_INSTALL_GS = 0x1d4010, SYS_INTR_INSTALL_TIMER1 = 0x1d4100;
constexpr u32 SYS_INTR_INSTALL_VBLANK = 0x1d4200, SYS_INTR_INSTALL_VIF1 = 0x1d45b0;
constexpr u32 VU0PROG_TABLE_INIT = 0x1d4630, VU0PROG_RESET_COUNTERS = 0x1d4740;
constexpr u32 VU1PROG_INIT = 0x1d4880, VU1PROG_RESET = 0x1d4a80;
constexpr u32 IOP_LINK_RESET = 0x1d4f10, IOP_LINK_BIND = 0x1d5080, IOP_MODULE_LOAD = 0x1d5190;
constexpr u32 SAVE_MC_INIT = 0x1d6160;
constexpr u32 SEQ_TABLE_LOAD = 0x1d80b0, SEQ_TABLE_CLEAR = 0x1d8220;
constexpr u32 COND_TREE_EVAL = 0x1aea50;
constexpr u32 TEXT_SYSTEM_INIT = 0x1e31b0, RLIST_INIT = 0x1ec960, RLIST_FRAME = 0x1ecd60;
constexpr u32 DRAW_VU1_RENDER_A = 0x220fc0, DRAW_METHOD_INIT = 0x22d180;
constexpr u32 VU1DRAW_C_INIT = 0x254510, VU1DRAW_E_INIT = 0x255910, VU1DRAW_F_INIT = 0x256250;
constexpr u32 VU1DRAW_G_INIT = 0x258dc0, VU1DRAW_H_INIT = 0x259170, VU1DRAW_L_INIT = 0x260ab0;
constexpr u32 VU1DRAW_M_INIT = 0x260b90, VU1DRAW_N_INIT = 0x262060, VU1DRAW_N_CLEAR = 0x262e40;
constexpr u32 SOUND_INIT = 0x2659a0, SOUND_STOP = 0x265a50;
constexpr u32 FXR_OVERLAY_INIT = 0x272310, FXR_MODULE_INIT = 0x2742b0;
constexpr u32 MCFLOW_INIT = 0x273910, MCFLOW_SET_SIZE1 = 0x273a60, MCFLOW_SET_SIZE2 = 0x273a80;
constexpr u32 MCFLOW_SET_SIZE3 = 0x273a90, MCFLOW_SET_PARAM1 = 0x273f30, MCFLOW_SET_PARAM2 = 0x273f40;
constexpr u32 MOVIE_MODULE_INIT = 0x28f4e0, MOVIE_MODULE_STOP = 0x28f5a0;
constexpr u32 UI_STRING_BANKS_INIT = 0x290970, UI_STATE_CLEAR = 0x293060;

// The DMA packet contexts of channels 1 and 2, their addresses in these words.
constexpr u32 DMAPKT_VIF1_WORD = 0x399ab0, DMAPKT_GIF_WORD = 0x399ab4;
constexpr u32 DMAPKT_VIF1 = 0x3cfe80, DMAPKT_GIF = 0x3cff00, DMAPKT_TABLE = 0x3950a0;
// Stand-ins for the packet contexts' slots +8 (set) and +12 (get).
constexpr u32 DMAPKT_SET_STANDIN = 0x600000, DMAPKT_GET_STANDIN = 0x600010;
// The reserve and commit slots of the packet contexts' table and stand-ins for them, with the
// scratch space the reserve hands out.
constexpr u32 DMAPKT_RESERVE = 60, DMAPKT_COMMIT_TO = 68;
constexpr u32 DMAPKT_RESERVE_STANDIN = 0x600020, DMAPKT_COMMIT_STANDIN = 0x600030;
constexpr u32 DMAPKT_SCRATCH = 0x610000;

// A little over one period of the run-time's vertical blank.
constexpr int64_t FRAME_NS = 16683351;
// Where the tests' own kernel calls (`guest::os_syscall32`) say they come from.
constexpr u32 TEST_SYSCALL_PC = 0x100000;
// The engine's blank handler: its id word and its count of blanks; a test routine that paces
// the blanks.
constexpr u32 ENGINE_VBLANK_ID = 0x3991f8, ENGINE_VBLANKS = 0x399b24, ENGINE_VBLANK_FLAG = 0x399b2c;
constexpr u32 BLANK_PACER = 0x63f000;
// The engine's table of named variables: count, entries (first value's address, name).
constexpr u32 NAMED_VARS = 0x3bb610, NAMED_VARS_COUNT = 552, NAMED_VARS_ENTRIES = 556;
constexpr u32 NAMED_VAR_BYTES = 76, NAMED_VAR_FIRST = 8, NAMED_VAR_NAME = 12;

// A named variable `name` whose first value is at `first`, put into the engine's table as its
// loader leaves an entry.
inline void plant_named_var(const std::string& name, u32 first) {
  const u32 count = mem_load32(NAMED_VARS + NAMED_VARS_COUNT);
  const u32 entry = NAMED_VARS + NAMED_VARS_ENTRIES + NAMED_VAR_BYTES * count;
  mem_store32(entry + NAMED_VAR_FIRST, first);
  for (size_t i = 0; i <= name.size(); ++i)
    mem_store8(entry + NAMED_VAR_NAME + u32(i), i < name.size() ? u8(name[i]) : 0);
  mem_store32(NAMED_VARS + NAMED_VARS_COUNT, count + 1);
}

// The lexer's two tables of cases and its token kind names, as the executable holds them.
inline void plant_lexer_tables() {
  const std::pair<u32, std::vector<u32>> tables[] = {
      {0x373780, {0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818, 0x1bb6e0, 0x1bb7a0, 0x1bb668, 0x1bb570}},
      {0x373810, {0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918}}};
  for (const auto& [at, cases] : tables) {
    u32 a = at;
    for (u32 w : cases) mem_store32(a, w), a += 4;
  }
  const std::pair<u32, const char*> texts[] = {
      {0x3737a0, "none"},   {0x3737a8, "read"},   {0x3737b0, "char"}, {0x3737b8, "string"},
      {0x3737c0, "code 4"}, {0x3737d0, "code 5"}, {0x3737d8, "other"}, {0x3737e0, " line "},
      {0x3737f0, "%d"},     {0x3737f8, " col "}};
  for (auto [at, text] : texts)
    for (u32 i = 0;; ++i) {
      mem_store8(at + i, u8(text[i]));
      if (text[i] == 0) break;
    }
}

// Vertical blanks on the manual clock, one at every pass of the event pump, seen by the engine's
// own blank handler (installed here unless the code under test installs it), which sets the flag
// that the blank waits take and counts the blanks in ENGINE_VBLANKS. A pacer runs first at each
// blank: it notes whether the last blank's flag was taken and makes the next blank due; `each`
// runs there besides.
class EngineBlanks {
 public:
  void start(GuestContext& c, std::function<void()> each = {}, bool install_engine_handler = true) {
    host::clock_use_manual(host::clock_now_ns());  // the run-time's time base stays behind it
    mem_store8(ENGINE_VBLANK_FLAG, 0);
    guest_function_override(BLANK_PACER, [this, each](GuestContext&) {
      if (seen_++ > 0 && mem_load8(ENGINE_VBLANK_FLAG) == 0) ++flags_taken_;
      host::clock_advance_ns(FRAME_NS);
      if (each) each();
    });
    guest::os_syscall32(c, TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER, 2, BLANK_PACER);
    mem_store32(ENGINE_VBLANK_ID, 0xffffffff);  // not installed yet
    if (install_engine_handler) guest::sys_intr_install_vblank(c);
    host::clock_advance_ns(FRAME_NS);
  }
  // The blanks that a wait took (their flag cleared), the last one included.
  u32 taken() const { return flags_taken_ + (seen_ > 0 && mem_load8(ENGINE_VBLANK_FLAG) == 0 ? 1 : 0); }
  u32 seen() const { return seen_; }

 private:
  u32 seen_ = 0, flags_taken_ = 0;
};

class SystemTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    plant_lexer_tables();
    put_words(0x373a90, {0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec});  // fade
  }

  void plant_lexer_tables() { system_test::plant_lexer_tables(); }

  std::string log_line(u32 slot) { return get_string(LOG_SLOTS + 128 * slot, 128); }

  // A stand-in at `address` that notes the call in `calls` as "name" or, with `args` > 0, as
  // "name(a0,a1,...)" in hexadecimal, and returns `result` in v0.
  void record(u32 address, const std::string& name, int args = 0, u32 result = 0) {
    on_call(address, [this, name, args, result](GuestContext& c) {
      std::string line = name;
      for (int i = 0; i < args; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%x", reg_u32(c, R_A0 + i));
        line += (i == 0 ? "(" : ",") + std::string(word);
      }
      if (args > 0) line += ")";
      calls.push_back(line);
      reg_set_u32(c, R_V0, result);
    });
  }

  // Both packet contexts, their set slot noted as "dmapkt_set(context,word)" and their get slot
  // returning `setting`.
  void plant_packet_contexts(u32 setting) {
    put_u32(DMAPKT_VIF1_WORD, DMAPKT_VIF1);
    put_u32(DMAPKT_GIF_WORD, DMAPKT_GIF);
    put_u32(DMAPKT_VIF1, DMAPKT_TABLE);
    put_u32(DMAPKT_GIF, DMAPKT_TABLE);
    put_u32(DMAPKT_TABLE + 8, DMAPKT_SET_STANDIN);
    put_u32(DMAPKT_TABLE + 12, DMAPKT_GET_STANDIN);
    record(DMAPKT_SET_STANDIN, "dmapkt_set", 2);
    record(DMAPKT_GET_STANDIN, "dmapkt_get", 1, setting);
  }

  // Vertical blanks at every pass of the event pump (see EngineBlanks).
  void engine_vblanks_each_pump(std::function<void()> each = {}) {
    blanks.start(ctx, std::move(each));
    manual_clock = true;
  }
  u32 blanks_taken() { return blanks.taken(); }
  EngineBlanks blanks;
  void TearDown() override {
    GuestTest::TearDown();
    if (manual_clock) host::clock_use_real();
  }
  bool manual_clock = false;

  // The calls noted whose text begins with `prefix`.
  std::vector<std::string> calls_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : calls)
      if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
  }

  std::vector<std::string> calls;
};

// For the vsync draw task on the kernel's real threads: the vertical blank on the manual clock,
// the kernel library's request server as its system initialisation starts it, and stand-ins
// for the drawing routines of a frame that count their calls, each frame taking one frame's time.
class DrawTaskTest : public SystemTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(5 * host::NS_PER_SECOND);
    SystemTest::SetUp();
    fresh_kernel();
    put_f32(0x3999d4, 59.94f);  // the display's refresh rate
    plant_packet_contexts(0x55);
    const std::pair<u32, int*> counted[] = {
        {DISP_FRAME_BEGIN, &frame_begins}, {DISP_PRESENT, &presents}, {LOG_DRAW, &log_draws},
        {DRAW2D_FADE_RECT, &fade_rects}, {PAD_UPDATE, &pad_updates}};
    for (auto [address, counter] : counted) on_call(address, [counter](GuestContext&) { ++*counter; });
    // The clear leaves the current render state off its defaults (in DTHE); an emit of the
    // render state (17 quadwords reserved on the VIF1 context) notes whether the defaults were
    // loaded again before it.
    on_call(DISP_CLEAR_SURFACE, [this](GuestContext&) {
      ++clears;
      put_u64(guest::rstate_current() + guest::RS_DTHE,
              get_u64(guest::RSTATE_DEFAULTS + guest::RS_DTHE) ^ 1);
    });
    put_u32(DMAPKT_TABLE + DMAPKT_RESERVE, DMAPKT_RESERVE_STANDIN);
    put_u32(DMAPKT_TABLE + DMAPKT_COMMIT_TO, DMAPKT_COMMIT_STANDIN);
    on_call(DMAPKT_RESERVE_STANDIN, [this](GuestContext& c) {
      if (reg_u32(c, R_A0) == DMAPKT_VIF1 && reg_u32(c, R_A1) == guest::RS_PACKET_QWORDS) {
        ++state_emits;
        state_loads += get_u64(guest::rstate_current() + guest::RS_DTHE) ==
                       get_u64(guest::RSTATE_DEFAULTS + guest::RS_DTHE);
      }
      reg_set_u32(c, R_V0, DMAPKT_SCRATCH);
    });
    on_call(DMAPKT_COMMIT_STANDIN, [](GuestContext&) {});
    on_call(DISP_FRAME_END, [this](GuestContext&) {
      ++frames;
      host::clock_advance_ns(FRAME_NS);
    });
    on_call(CONSOLE_TICK, [this](GuestContext& c) { ticks.push_back(c.fpr[12].f); });
  }
  void TearDown() override {
    SystemTest::TearDown();
    host::clock_use_real();
  }

  // Threads, handlers and the pump as after boot: the main thread alone at priority 1 behind the
  // request server, the vertical-blank cause enabled (as the start-up's installer does).
  void fresh_kernel() {
    kernel_state_reset(ctx);
    guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, 2);
    put_u32(OS_THREAD_SERVER_ID, 0);
    call<s32>(OS_THREAD_REQ_INIT);
  }

  int frames = 0, frame_begins = 0, presents = 0, clears = 0, state_loads = 0, state_emits = 0;
  int log_draws = 0, fade_rects = 0, pad_updates = 0;
  std::vector<f32> ticks;
};

}  // namespace system_test
