// The console system libraries' configuration, display, DMA, debug-output and C-library-hook
// routines: translated guest functions that other translated code calls directly. Records and
// buffers are guest addresses.
#pragma once
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "runtime/core/guest.h"

namespace guest {

// Reads up to `max` bytes of the game file named by the guest text at `name` into guest memory
// at `dst`, as the library's open, read and close through the file service do. Names go through
// the root-confined mapping below the data root (a device prefix such as "rom0:" names that
// root). Returns the bytes read, or -1 when the file cannot be opened.
s32 io_file_read(u32 name, u32 dst, u32 max);

// ---- system configuration and clock conversion ----
constexpr u32 OS_CONFIG_CACHE = 0x357620;
constexpr u32 OS_SYSVER_TEXT = 0x357628;
constexpr u32 OS_SYSVER_PATH = 0x364d40;
constexpr u32 OS_MONTH_DAYS = 0x364d50;
// RtcClock fields.
constexpr u32 RTC_SECOND = 1, RTC_MINUTE = 2, RTC_HOUR = 3, RTC_DAY = 5, RTC_MONTH = 6,
              RTC_YEAR = 7;

u32 os_sysver_load(GuestContext& c);
s32 os_sysver_letter_is_t(GuestContext& c);
u32 os_config_language(GuestContext& c);
void os_config_cache_set(GuestContext& c, u32 src);
u32 os_config_screen_type(GuestContext& c);
u32 os_config_bit0(GuestContext& c);
s32 os_config_timezone(GuestContext& c);
u32 os_config_date_notation(GuestContext& c);
u32 os_config_summer_time(GuestContext& c);
u32 os_config_time_notation(GuestContext& c);
u32 os_bin_to_bcd(GuestContext& c, u32 v);
u32 os_bcd_to_bin(GuestContext& c, u32 v);
void os_clock_from_bcd(GuestContext& c, u32 r);
void os_clock_to_bcd(GuestContext& c, u32 r);
void os_clock_next_day(GuestContext& c, u32 r);
void os_clock_prev_day(GuestContext& c, u32 r);
void os_clock_next_hour(GuestContext& c, u32 r);
void os_clock_prev_hour(GuestContext& c, u32 r);
void os_clock_add_minutes(GuestContext& c, u32 r, s32 minutes);
void os_clock_rtc_to_utc(GuestContext& c, u32 r);
void os_clock_rtc_to_local(GuestContext& c, u32 r);

// ---- GS display reset and set-up ----
constexpr u32 GS_DISPLAY_PARAMS = 0x357650;
constexpr u32 GS_SYSDATE_PATH = 0x3656b0;
constexpr u32 GS_BAD_MODE_FORMAT = 0x3656c0;
constexpr u32 GS_CSR = 0x12001000;
// GsDisplayParams fields.
constexpr u32 GDP_INTERLACE = 0, GDP_VIDEO_MODE = 2, GDP_FIELD_MODE = 4, GDP_REVISION = 6,
              GDP_VBLANK_HANDLER_SET = 8, GDP_VBLANK_HANDLER_ID = 12;

void os_gs_reset(GuestContext& c, s16 mode, s16 interlace, s16 video_mode, s16 field);
u32 os_gs_display_params(GuestContext& c);
s32 os_gs_sysdate_check(GuestContext& c);
void os_gs_display_env_init(GuestContext& c, u32 env, s16 psm, s16 width, s16 height, s16 x,
                            s16 y);
u32 os_gs_set_imr(GuestContext& c, u32 mask);
u32 os_gs_get_imr(GuestContext& c);
u32 os_gs_set_imr_intr(GuestContext& c, u32 mask);
u32 os_gs_get_imr_intr(GuestContext& c);

// ---- DMA channel library ----
constexpr u32 DMA_CHANNEL_BLOCKS = 0x357670;
constexpr u32 DMA_RESET_FLAGS = 0x365710;
constexpr u32 DMA_STS_CODES = 0x365738, DMA_STD_CODES = 0x365748, DMA_MFD_CODES = 0x365758;
constexpr u32 DMA_ENV_COPY = 0x39a398;
constexpr u32 DMA_TIMEOUT_FORMAT = 0x3656f8;
constexpr u32 D_CTRL = 0x1000e000, D_STAT = 0x1000e010, D_PCR = 0x1000e020, D_SQWC = 0x1000e030,
              D_RBSR = 0x1000e040, D_RBOR = 0x1000e050, D_STADR = 0x1000e060,
              D_ENABLER = 0x1000f520, D_ENABLEW = 0x1000f590;
// Channel register offsets.
constexpr u32 DCH_CHCR = 0x00, DCH_MADR = 0x10, DCH_QWC = 0x20, DCH_TADR = 0x30, DCH_ASR0 = 0x40,
              DCH_ASR1 = 0x50, DCH_SADR = 0x80;
constexpr u32 DMA_ENV_BYTES = 20;
// DmaPacketCursor fields.
constexpr u32 DPC_POS = 0, DPC_START = 4, DPC_TAG = 8;

s32 os_dma_reset(GuestContext& c, s32 enable);
s32 os_dma_put_env(GuestContext& c, u32 env);
u32 os_dma_get_env(GuestContext& c, u32 dst);
u32 os_dma_put_stall_addr(GuestContext& c, u32 address);
void os_dma_send_chain(GuestContext& c, u32 ch, u32 tag);
void os_dma_send_normal(GuestContext& c, u32 ch, u32 address, u32 qwc);
void os_dma_send_interleave(GuestContext& c, u32 ch, u32 address, u32 qwc);
void os_dma_recv_chain(GuestContext& c, u32 ch);
void os_dma_recv_normal(GuestContext& c, u32 ch, u32 address, u32 qwc);
void os_dma_recv_interleave(GuestContext& c, u32 ch, u32 address, u32 qwc);
s32 os_dma_sync(GuestContext& c, u32 ch, s32 mode);
s32 os_dma_sync_addr(GuestContext& c, u32 ch, u32 address, s32 mode, u32 limit);
u32 os_dma_put_chcr(GuestContext& c, u32 ch, u32 chcr);
u32 os_dma_force_stop(GuestContext& c, u32 ch);
void os_dma_wait_idle(GuestContext& c, u32 ch);
void os_dma_wait_addr(GuestContext& c, u32 ch, u32 address, u32 limit);
u32 os_dma_mem_addr(GuestContext& c, u32 address);
void os_dma_clear_bytes(GuestContext& c, u32 address, u32 count);
u32 os_dma_channel_regs(GuestContext& c, u32 channel);
void os_dma_pkt_init(GuestContext& c, u32 cursor, u32 buffer);
u32 os_dma_pkt_reset(GuestContext& c, u32 cursor);
u32 os_dma_pkt_close(GuestContext& c, u32 cursor);
void os_dma_pkt_put32(GuestContext& c, u32 cursor, u32 word);
void os_dma_pkt_put64(GuestContext& c, u32 cursor, u64 value);

// ---- debug output ----
constexpr u32 TTY_CHANNEL = 0x39ad10;
constexpr u32 TTY_PACKET = 0x39ad40;
constexpr u32 TTY_PACKET_UNCACHED = 0x2039ad40;
constexpr u32 TTY_RECV_BUFFER = 0x2039ae80;
constexpr u32 TTY_RING = 0x39ac00;
constexpr u32 DECI2_LINE_BUFFER = 0x39afc0;
constexpr u32 DECI2_LINE_COUNT = 0x3576b8;
constexpr u32 DECI2_OPEN_AREA = 0x2039abc0;
constexpr u32 TTY_PROTOCOL = 0x210;
constexpr u32 TTY_TEXT_MAX = 256;
constexpr u32 TTY_RECV_BYTES = 320;
constexpr u32 TTY_MSG_SEND_FAILED = 0x365800, TTY_MSG_SEND_LEFT = 0x365818,
              TTY_MSG_RECV_OVERFLOW = 0x3657c0, TTY_MSG_RECV_FAILED = 0x3657e8;
constexpr u32 SIO_ISR = 0x1000f130, SIO_TXFIFO = 0x1000f180;
// TtyChannel fields.
constexpr u32 TTY_SOCKET = 0, TTY_SEND_LEFT = 4, TTY_RECEIVED = 8, TTY_BUSY = 12, TTY_SEND_NEXT = 16,
              TTY_RECV_ADDR = 20, TTY_RING_ADDR = 24;
// TtyRing fields.
constexpr u32 RING_CAPACITY = 0, RING_COUNT = 4, RING_READ = 8, RING_WRITE = 12, RING_DATA = 16;

s32 os_deci2_open(GuestContext& c, u32 protocol, u32 user, u32 handler);
s32 os_deci2_op2(GuestContext& c, u32 socket);
s32 os_deci2_send_request(GuestContext& c, u32 socket, u32 destination);
s32 os_deci2_poll(GuestContext& c, u32 socket);
s32 os_deci2_op32(GuestContext& c, u32 a0, u32 a1, u32 a2);
s32 os_deci2_op33(GuestContext& c, u32 a0);
s32 os_deci2_recv(GuestContext& c, u32 socket, u32 buffer, u32 length);
s32 os_deci2_send(GuestContext& c, u32 socket, u32 buffer, u32 length);
s32 os_deci2_op_m7(GuestContext& c, u32 a0, u32 a1);
s32 os_deci2_op_m8(GuestContext& c, u32 a0);
s32 os_deci2_op_m9(GuestContext& c, u32 a0);
s32 os_deci2_puts(GuestContext& c, u32 text);
s32 os_tty_open(GuestContext& c);
s32 os_tty_write(GuestContext& c, u32 text, s32 length);
s32 os_tty_read(GuestContext& c, u32 dst, s32 max);
void os_tty_event(GuestContext& c, s32 event, u32 param, u32 channel);
u32 os_tty_ring_init(GuestContext& c, u32 capacity);
void os_tty_ring_push_advance(GuestContext& c, u32 ring);
void os_tty_ring_pop_advance(GuestContext& c, u32 ring);
void os_deci2_putc_buffered(GuestContext& c, s32 ch);
void os_sio_putc(GuestContext& c, s32 ch);
void os_sio_putc_crlf(GuestContext& c, s32 ch);

// The kernel library's printf: the format and its arguments as the C library formats them, each
// character through the DECI2 line buffer or the serial port.
s32 os_kprintf(GuestContext& c, u32 fmt, GuestVaList& args);
s32 os_kprintf_sio(GuestContext& c, u32 fmt, GuestVaList& args);

// ---- C library system hooks ----
constexpr u32 OS_TTY_OPEN_FLAG = 0x3576a8;
constexpr u32 OS_HEAP_BREAK = 0x3576ac;

void os_tty_reset(GuestContext& c);
s32 os_sys_write(GuestContext& c, s32 fd, u32 buffer, s32 length);
s32 os_sys_read(GuestContext& c, s32 fd, u32 buffer, s32 length);
s32 os_sys_sbrk(GuestContext& c, s32 increment);
s32 os_sys_fstat(GuestContext& c, s32 fd, u32 status);
s32 os_sys_kill(GuestContext& c, s32 pid, s32 signal);
s32 os_sys_eio(GuestContext& c);
s32 shared_return_minus_1(GuestContext& c);
s32 shared_return_1(GuestContext& c);

}  // namespace guest
