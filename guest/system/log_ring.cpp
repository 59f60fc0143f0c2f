// The engine's debug log: formatted messages appended character by character to a ring of 200
// lines of 128 bytes in guest RAM, which the log overlay draws and the run-time's watchdog prints
// from its own host thread without a lock. Every store keeps each slot a terminated string at
// every instant, so that reader never sees a slot without its terminator.
#include <atomic>

#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace log_ring_detail {

constexpr u32 LOG_RING = 0x3bdb50;
constexpr u32 LOG_FLAGS = LOG_RING + 0;  // u8
constexpr u32 LOG_SEMA_ID = LOG_RING + 4;
constexpr u32 LOG_VIEW_LINE = LOG_RING + 8;
constexpr u32 LOG_PAGE_TOP = LOG_RING + 12;
constexpr u32 LOG_TICK_CURRENT = LOG_RING + 16;
constexpr u32 LOG_OLDEST = LOG_RING + 20;
constexpr u32 LOG_CURRENT = LOG_RING + 24;
constexpr u32 LOG_COLUMN = LOG_RING + 28;
constexpr u32 LOG_VISIBLE_LINES = LOG_RING + 32;
constexpr u32 LOG_LINE_HEIGHT = LOG_RING + 40;
constexpr u32 LOG_PROGRESS = LOG_RING + 44;
constexpr u32 LOG_BLINK = LOG_RING + 48;
constexpr u32 LOG_TOP_MARGIN = LOG_RING + 52;
constexpr u32 LOG_BOTTOM_MARGIN = LOG_RING + 56;
constexpr u32 LOG_SEMA_NESTING = LOG_RING + 60;
constexpr u32 LOG_SLOTS = LOG_RING + 64;

constexpr u8 LOG_FLAG_VIEW_LOCK = 1, LOG_FLAG_SEMA = 2, LOG_FLAG_PROGRESS = 4;
constexpr s32 LOG_LINES = 200;
constexpr s32 LOG_LINE_BYTES = 128;
constexpr s32 LOG_LINE_CHARS = LOG_LINE_BYTES - 1;

constexpr s32 MARGIN_NTSC = 16, MARGIN_OTHER = 32;

// log_printf's stack frame: the text buffer, then the seven argument slots of its varargs.
constexpr u32 LOG_TEXT_BYTES = 280;
constexpr u32 LOG_ARG_SLOTS = 7;
constexpr u32 LOG_FRAME_BYTES = LOG_TEXT_BYTES + 8 * LOG_ARG_SLOTS;

// SemaParam record of CreateSema.
constexpr u32 SEMA_PARAM_MAX = 4, SEMA_PARAM_INIT = 8, SEMA_PARAM_ATTR = 16, SEMA_PARAM_OPTION = 20;
constexpr u32 SEMA_PARAM_BYTES = 32;

constexpr u32 LOG_INIT_ENTRY = 0x1b92a0, LOG_PRINTF_ENTRY = 0x1b95b0;

// Keeps the compiler from reordering the ring's stores: the watchdog thread reads them in order.
inline void log_store_order() { std::atomic_signal_fence(std::memory_order_seq_cst); }

inline u32 log_slot(s32 line) { return LOG_SLOTS + u32(line) * LOG_LINE_BYTES; }

inline void set_flag(u8 bit, bool on) {
  const u8 flags = mem_load8(LOG_FLAGS);
  mem_store8(LOG_FLAGS, on ? u8(flags | bit) : u8(flags & ~bit));
}

// Ends the current line: the next slot is emptied before the current index moves to it.
void log_newline() {
  s32 n = s32(mem_load32(LOG_CURRENT)) + 1;
  if (n == LOG_LINES) n = 0;
  mem_store32(LOG_COLUMN, 0);
  mem_store8(log_slot(n), 0);
  log_store_order();
  s32 oldest = s32(mem_load32(LOG_OLDEST));
  if (oldest == n) {
    if (++oldest == LOG_LINES) oldest = 0;
    mem_store32(LOG_OLDEST, u32(oldest));
  }
  mem_store32(LOG_CURRENT, u32(n));
}

// Appends one character; the terminator goes in ahead of it. Past 127 characters it is dropped.
void log_put_char(u8 ch) {
  const s32 column = s32(mem_load32(LOG_COLUMN));
  if (column >= LOG_LINE_CHARS) return;
  const u32 slot = log_slot(s32(mem_load32(LOG_CURRENT)));
  mem_store8(slot + u32(column) + 1, 0);
  log_store_order();
  mem_store8(slot + u32(column), ch);
  mem_store32(LOG_COLUMN, u32(column + 1));
}

}  // namespace log_ring_detail

using namespace log_ring_detail;

void log_init(GuestContext& c) {
  mem_store32(LOG_VISIBLE_LINES, 0);
  mem_store32(LOG_LINE_HEIGHT, 1);
  set_flag(LOG_FLAG_PROGRESS, false);
  mem_storef(LOG_BLINK, 0.0f);
  mem_storef(LOG_PROGRESS, 0.0f);
  mem_store32(LOG_SEMA_NESTING, 0);
  const s32 margin = mem_load8(DISP_VIDEO_STANDARD) == 0 ? MARGIN_NTSC : MARGIN_OTHER;
  mem_store32(LOG_TOP_MARGIN, u32(margin));
  mem_store32(LOG_BOTTOM_MARGIN, u32(margin));
  {
    GuestFrame frame(c, SEMA_PARAM_BYTES);
    const u32 param = frame.at(0);
    for (u32 i = 0; i < SEMA_PARAM_BYTES; i += 4) mem_store32(param + i, 0);
    mem_store32(param + SEMA_PARAM_MAX, 1);
    mem_store32(param + SEMA_PARAM_INIT, 1);
    mem_store32(param + SEMA_PARAM_ATTR, 0);
    mem_store32(param + SEMA_PARAM_OPTION, 0);
    const s32 id = os_syscall32(c, LOG_INIT_ENTRY, SYS_CREATE_SEMA, param);
    mem_store32(LOG_SEMA_ID, u32(id));
  }
  log_clear(c);
  log_tick(c, 0.0f);
}
GUEST_FUNCTION(log_init, 0x1b92a0)

void log_set_sema_mode(GuestContext&, u32 on) {
  u32 nesting = mem_load32(LOG_SEMA_NESTING);
  if (on != 0)
    ++nesting;
  else if (nesting != 0)
    --nesting;
  mem_store32(LOG_SEMA_NESTING, nesting);
  set_flag(LOG_FLAG_SEMA, nesting != 0);
}
GUEST_FUNCTION(log_set_sema_mode, 0x1b9450)

u32 log_sema_enabled(GuestContext&) { return (mem_load8(LOG_FLAGS) & LOG_FLAG_SEMA) != 0 ? 1 : 0; }
GUEST_FUNCTION(log_sema_enabled, 0x1b94f0)

void log_clear(GuestContext&) {
  mem_store32(LOG_PAGE_TOP, 0);
  mem_store32(LOG_TICK_CURRENT, 0);
  mem_store32(LOG_OLDEST, 0);
  mem_store32(LOG_CURRENT, 0);
  mem_store32(LOG_COLUMN, 0);
  mem_store32(LOG_VIEW_LINE, 0);
  set_flag(LOG_FLAG_VIEW_LOCK, false);
  for (s32 i = 0; i < LOG_LINES; ++i) mem_store8(log_slot(i), 0);
}
GUEST_FUNCTION(log_clear, 0x1b9510)

// The message is cut to the 279 characters its buffer holds.
void log_printf(GuestContext& c, u32 format, u64 a1, u64 a2, u64 a3, u64 t0, u64 t1, u64 t2, u64 t3) {
  GuestFrame frame(c, LOG_FRAME_BYTES);
  const u32 text = frame.at(0), args = frame.at(LOG_TEXT_BYTES);
  const u64 slots[LOG_ARG_SLOTS] = {a1, a2, a3, t0, t1, t2, t3};
  for (u32 i = 0; i < LOG_ARG_SLOTS; ++i) mem_store64(args + 8 * i, slots[i]);
  vsnprintf(c, text, LOG_TEXT_BYTES, format, args);

  if (mem_load8(LOG_FLAGS) & LOG_FLAG_SEMA)
    os_syscall32(c, LOG_PRINTF_ENTRY, SYS_WAIT_SEMA, mem_load32(LOG_SEMA_ID));
  for (u32 i = 0; i < LOG_TEXT_BYTES; ++i) {
    const u8 ch = mem_load8(text + i);
    if (ch == 0) break;
    if (ch == '\n')
      log_newline();
    else
      log_put_char(ch);
  }
  if (mem_load8(LOG_FLAGS) & LOG_FLAG_SEMA)
    os_syscall32(c, LOG_PRINTF_ENTRY, SYS_SIGNAL_SEMA, mem_load32(LOG_SEMA_ID));
}
GUEST_FUNCTION(log_printf, 0x1b95b0)

void log_show_progress(GuestContext&, u32 on) { set_flag(LOG_FLAG_PROGRESS, (on & 1) != 0); }
GUEST_FUNCTION(log_show_progress, 0x1b9750)

void log_set_progress(GuestContext&, f32 fraction) {
  if (fraction < 0.0f)
    fraction = 0.0f;
  else if (fraction > 1.0f)
    fraction = 1.0f;
  mem_storef(LOG_PROGRESS, fraction);
}
GUEST_FUNCTION(log_set_progress, 0x1b9780)

void log_tick(GuestContext&, f32 step) {
  f32 blink = fpu_add(mem_loadf(LOG_BLINK), sys_time_step(step));
  if (blink > 1.0f) blink = 0.0f;
  mem_storef(LOG_BLINK, blink);
  const s32 current = s32(mem_load32(LOG_CURRENT));
  mem_store32(LOG_TICK_CURRENT, u32(current));
  const s32 visible = s32(mem_load32(LOG_VISIBLE_LINES));
  // The game's two branches (on whether the history holds the visible rows) give (current -
  // visible) modulo 200 for a visible count of 0 to 200; a layout of more rows (a font of low
  // lines) or of fewer than none (a display lower than its margins) gets the same, so that the
  // page top always names a line of the ring.
  const s32 top = s32((s64(current) - visible) % LOG_LINES + LOG_LINES) % LOG_LINES;
  mem_store32(LOG_PAGE_TOP, u32(top));
}
GUEST_FUNCTION(log_tick, 0x1b97b0)

}  // namespace guest
