// The kernel library's debug channels: DECI2 call wrappers, the text terminal over DECI2 with
// its send packet, receive buffer and input ring, the line-buffered DECI2 put-character, the
// serial port's put-character, and the kernel library's printf over them.
//
// Nothing here answers DECI2 (the kernel call returns 0 and never runs the event handler) and
// the serial port has no model, so the terminal's text is shown on standard error instead: a
// tty write whose send nobody completes hands its packet text over as one "[tty]" line, the
// DECI2 put-string shows its line the same way, and a tty read with no input pending ends.
#include <string>

#include "guest/oslib/oslib_io.h"
#include "guest/platform/guest_bytes.h"
#include "runtime/host/diag.h"

namespace guest {
namespace tty_detail {

constexpr u32 OS_TTY_EVENT = 0x10a8a0;
constexpr u32 PACKET_HEADER = 12;
// Send packet fields.
constexpr u32 PKT_LENGTH = 0, PKT_ZERO = 2, PKT_PROTOCOL = 4, PKT_SOURCE = 6, PKT_DESTINATION = 7,
              PKT_RESERVED = 8;
constexpr u32 LINE_BYTES = 128, LINE_FLUSH_AT = 126;
constexpr u32 KPRINTF_MAX = 1024;

// Deci2Call(code, block of argument words on the stack).
s32 deci2_call(GuestContext& c, u32 pc, s32 code, std::initializer_list<u32> words) {
  const u32 sp = os_frame_push(c, 16);
  u32 i = 0;
  for (u32 w : words) mem_store32(sp + 4 * i++, w);
  const s32 r = os_syscall32(c, pc, SYS_DECI2_CALL, u32(code), sp);
  os_frame_pop(c, 16);
  return r;
}

u32 ch32(u32 channel, u32 field) { return mem_load32(channel + field); }
void set_ch32(u32 channel, u32 field, u32 v) { mem_store32(channel + field, v); }

// One line of guest text on standard error: carriage returns dropped, one line feed at the end.
// What it reads of the page at address 0 is said in one line with its caller's reads.
void show_text(u32 text, u32 length) {
  const libc_bytes::Call call;
  libc_bytes::View v(text, length);
  std::string line;
  for (u32 i = 0; i < length && i < v.n; ++i)
    if (v[i] != '\r') line += char(v[i]);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  host::diag("[tty] %s\n", line.c_str());
}

// A send that nobody completes: the packet's text goes to standard error and the send ends as
// the event handler would end it.
void deliver_to_host(u32 channel) {
  u32 length = mem_load16(TTY_PACKET + PKT_LENGTH);
  show_text(TTY_PACKET + PACKET_HEADER, length > PACKET_HEADER ? length - PACKET_HEADER : 0);
  set_ch32(channel, TTY_SEND_LEFT, 0);
  set_ch32(channel, TTY_BUSY, 0);
}

}  // namespace tty_detail

using namespace tty_detail;

s32 os_deci2_open(GuestContext& c, u32 protocol, u32 user, u32 handler) {
  return deci2_call(c, 0x10a5c0, 1, {protocol & 0xffff, user, handler, DECI2_OPEN_AREA});
}
GUEST_FUNCTION(os_deci2_open, 0x10a5c0)

s32 os_deci2_op2(GuestContext& c, u32 socket) { return deci2_call(c, 0x10a608, 2, {socket}); }
GUEST_FUNCTION(os_deci2_op2, 0x10a608)

s32 os_deci2_send_request(GuestContext& c, u32 socket, u32 destination) {
  return deci2_call(c, 0x10a630, 3, {socket, u32(s32(s8(destination)))});
}
GUEST_FUNCTION(os_deci2_send_request, 0x10a630)

s32 os_deci2_poll(GuestContext& c, u32 socket) { return deci2_call(c, 0x10a660, 4, {socket}); }
GUEST_FUNCTION(os_deci2_poll, 0x10a660)

s32 os_deci2_op32(GuestContext& c, u32 a0, u32 a1, u32 a2) {
  return deci2_call(c, 0x10a688, 0x20, {a0 & 0xff, a1, a2});
}
GUEST_FUNCTION(os_deci2_op32, 0x10a688)

s32 os_deci2_op33(GuestContext& c, u32 a0) { return deci2_call(c, 0x10a6b8, 0x21, {a0}); }
GUEST_FUNCTION(os_deci2_op33, 0x10a6b8)

s32 os_deci2_recv(GuestContext& c, u32 socket, u32 buffer, u32 length) {
  return deci2_call(c, 0x10a6e0, -5, {socket, buffer, length & 0xffff});
}
GUEST_FUNCTION(os_deci2_recv, 0x10a6e0)

s32 os_deci2_send(GuestContext& c, u32 socket, u32 buffer, u32 length) {
  return deci2_call(c, 0x10a718, -6, {socket, buffer, length & 0xffff});
}
GUEST_FUNCTION(os_deci2_send, 0x10a718)

s32 os_deci2_op_m7(GuestContext& c, u32 a0, u32 a1) {
  return deci2_call(c, 0x10a750, -7, {a0, u32(s32(s8(a1)))});
}
GUEST_FUNCTION(os_deci2_op_m7, 0x10a750)

s32 os_deci2_op_m8(GuestContext& c, u32 a0) { return deci2_call(c, 0x10a780, -8, {a0}); }
GUEST_FUNCTION(os_deci2_op_m8, 0x10a780)

s32 os_deci2_op_m9(GuestContext& c, u32 a0) { return deci2_call(c, 0x10a7a8, -9, {a0}); }
GUEST_FUNCTION(os_deci2_op_m9, 0x10a7a8)

// The text's length and its line are one call over guest bytes, which says one line for what
// they read of the page at address 0; it starts after the kernel call, so it holds no guest code.
s32 os_deci2_puts(GuestContext& c, u32 text) {
  s32 r = deci2_call(c, 0x10a7d0, 0x10, {text});
  const libc_bytes::Call call;
  show_text(text, libc_bytes::text_length(text, TTY_TEXT_MAX));
  return r;
}
GUEST_FUNCTION(os_deci2_puts, 0x10a7d0)

u32 os_tty_ring_init(GuestContext&, u32 capacity) {
  mem_store32(TTY_RING + RING_CAPACITY, capacity);
  mem_store32(TTY_RING + RING_READ, TTY_RING + RING_DATA);
  mem_store32(TTY_RING + RING_WRITE, TTY_RING + RING_DATA);
  mem_store32(TTY_RING + RING_COUNT, 0);
  return TTY_RING;
}
GUEST_FUNCTION(os_tty_ring_init, 0x10a7f8)

namespace tty_detail {
void ring_advance(u32 ring, u32 pointer, s32 step) {
  mem_store32(ring + RING_COUNT, mem_load32(ring + RING_COUNT) + u32(step));
  u32 p = mem_load32(ring + pointer) + 1;
  if (p == ring + RING_DATA + mem_load32(ring + RING_CAPACITY)) p = ring + RING_DATA;
  mem_store32(ring + pointer, p);
}
}  // namespace tty_detail

void os_tty_ring_push_advance(GuestContext&, u32 ring) { ring_advance(ring, RING_WRITE, 1); }
GUEST_FUNCTION(os_tty_ring_push_advance, 0x10a820)

void os_tty_ring_pop_advance(GuestContext&, u32 ring) { ring_advance(ring, RING_READ, -1); }
GUEST_FUNCTION(os_tty_ring_pop_advance, 0x10a860)

void os_tty_event(GuestContext& c, s32 event, u32 param, u32 channel) {
  const u32 socket = ch32(channel, TTY_SOCKET);
  GuestVaList none = GuestVaList::from_values({});
  if (event == 3) {
    s32 r = os_deci2_send(c, socket, ch32(channel, TTY_SEND_NEXT), ch32(channel, TTY_SEND_LEFT) & 0xffff);
    if (r < 0) {
      os_kprintf_sio(c, TTY_MSG_SEND_FAILED, none);
      set_ch32(channel, TTY_BUSY, 0);
    } else {
      set_ch32(channel, TTY_SEND_NEXT, ch32(channel, TTY_SEND_NEXT) + u32(r));
      set_ch32(channel, TTY_SEND_LEFT, ch32(channel, TTY_SEND_LEFT) - u32(r));
    }
  } else if (event == 4) {
    if (u32 left = ch32(channel, TTY_SEND_LEFT); left != 0) {
      GuestVaList args = GuestVaList::from_values({left});
      os_kprintf_sio(c, TTY_MSG_SEND_LEFT, args);
    }
    set_ch32(channel, TTY_BUSY, 0);
  } else if ((event == 1 || event == 2) && param != 0) {
    // Data that would pass the end of the receive buffer is cut to what still fits.
    u32 received = ch32(channel, TTY_RECEIVED);
    u32 length = param & 0xffff;
    if (received + param > TTY_RECV_BYTES) {
      os_kprintf_sio(c, TTY_MSG_RECV_OVERFLOW, none);
      length = received < TTY_RECV_BYTES ? std::min(length, TTY_RECV_BYTES - received) : 0;
    }
    s32 r = length ? os_deci2_recv(c, socket, ch32(channel, TTY_RECV_ADDR) + received, length) : 0;
    if (r < 0)
      os_kprintf_sio(c, TTY_MSG_RECV_FAILED, none);
    else
      set_ch32(channel, TTY_RECEIVED, received + u32(r));
  } else if (event == 1 || event == 2) {
    // A whole packet: its text goes to the input ring, which keeps at most its capacity.
    u32 buffer = ch32(channel, TTY_RECV_ADDR), ring = ch32(channel, TTY_RING_ADDR);
    u32 length = std::min<u32>(mem_load16(buffer), TTY_RECV_BYTES);
    for (u32 i = PACKET_HEADER; i < length; ++i) {
      if (mem_load32(ring + RING_COUNT) >= mem_load32(ring + RING_CAPACITY)) break;
      mem_store8(mem_load32(ring + RING_WRITE), mem_load8(buffer + i));
      os_tty_ring_push_advance(c, ring);
    }
    set_ch32(channel, TTY_RECEIVED, 0);
  }
}
GUEST_FUNCTION(os_tty_event, 0x10a8a0)

s32 os_tty_write(GuestContext& c, u32 text, s32 length) {
  if (ch32(TTY_CHANNEL, TTY_BUSY) != 0) return -1;
  s32 was_on = os_intr_disable(c);
  set_ch32(TTY_CHANNEL, TTY_BUSY, 1);
  set_ch32(TTY_CHANNEL, TTY_SEND_NEXT, TTY_PACKET_UNCACHED);
  const u32 out = TTY_PACKET + PACKET_HEADER;
  u32 k = 0;
  s32 consumed = 0;
  while (consumed < length) {
    u8 ch = mem_load8(text + u32(consumed));
    if (ch == 10) {
      mem_store8(out + k++, 13);
      if (k == TTY_TEXT_MAX) break;
    }
    mem_store8(out + k++, ch);
    ++consumed;
    if (k == TTY_TEXT_MAX) break;
  }
  set_ch32(TTY_CHANNEL, TTY_SEND_LEFT, k + PACKET_HEADER);
  mem_store16(TTY_PACKET + PKT_LENGTH, u16(k + PACKET_HEADER));
  const u32 socket = ch32(TTY_CHANNEL, TTY_SOCKET);
  if (os_deci2_send_request(c, socket, mem_load8(TTY_PACKET + PKT_DESTINATION)) < 0) {
    set_ch32(TTY_CHANNEL, TTY_BUSY, 0);
    if (was_on) os_intr_enable(c);
    return -1;
  }
  while (ch32(TTY_CHANNEL, TTY_BUSY) != 0) {
    os_deci2_poll(c, socket);
    if (ch32(TTY_CHANNEL, TTY_BUSY) != 0) deliver_to_host(TTY_CHANNEL);
  }
  if (was_on) os_intr_enable(c);
  return consumed;
}
GUEST_FUNCTION(os_tty_write, 0x10aa38)

// Stops at a line end or the maximum; with no input pending (none ever arrives here) the read
// ends with what it has.
s32 os_tty_read(GuestContext& c, u32 dst, s32 max) {
  if (max <= 0) return 0;
  const u32 ring = TTY_RING;
  for (s32 k = 1;; ++k) {
    if (mem_load32(ring + RING_COUNT) == 0) {
      os_deci2_poll(c, ch32(TTY_CHANNEL, TTY_SOCKET));
      if (mem_load32(ring + RING_COUNT) == 0) return k - 1;
    }
    u8 ch = mem_load8(mem_load32(ring + RING_READ));
    mem_store8(dst + u32(k - 1), ch);
    os_tty_ring_pop_advance(c, ring);
    if (ch == 10 || ch == 13 || k == max) return k;
  }
}
GUEST_FUNCTION(os_tty_read, 0x10abb0)

s32 os_tty_open(GuestContext& c) {
  os_syscall(c, 0x10ac80, SYS_FLUSH_CACHE, 0);
  s32 s = os_deci2_open(c, TTY_PROTOCOL, TTY_CHANNEL, OS_TTY_EVENT);
  set_ch32(TTY_CHANNEL, TTY_SOCKET, u32(s));
  if (s < 0) return 0;
  set_ch32(TTY_CHANNEL, TTY_BUSY, 0);
  set_ch32(TTY_CHANNEL, TTY_SEND_LEFT, 0);
  set_ch32(TTY_CHANNEL, TTY_RECEIVED, 0);
  set_ch32(TTY_CHANNEL, TTY_RECV_ADDR, TTY_RECV_BUFFER);
  set_ch32(TTY_CHANNEL, TTY_SEND_NEXT, TTY_PACKET);
  mem_store16(TTY_PACKET + PKT_PROTOCOL, TTY_PROTOCOL);
  mem_store8(TTY_PACKET + PKT_SOURCE, 0x45);
  mem_store8(TTY_PACKET + PKT_DESTINATION, 0x48);
  mem_store32(TTY_PACKET + PKT_RESERVED, 0);
  mem_store16(TTY_PACKET + PKT_ZERO, 0);
  set_ch32(TTY_CHANNEL, TTY_RING_ADDR, os_tty_ring_init(c, 256));
  return 1;
}
GUEST_FUNCTION(os_tty_open, 0x10ac80)

void os_sio_putc(GuestContext& c, s32 ch) {
  while (mem_load32(SIO_ISR) & 0x8000) guest_back_edge(c, 0x10ad40);
  mem_store8(SIO_TXFIFO, u8(ch));
}
GUEST_FUNCTION(os_sio_putc, 0x10ad40)

void os_deci2_putc_buffered(GuestContext& c, s32 ch) {
  u32 count = mem_load32(DECI2_LINE_COUNT);
  if (count >= LINE_FLUSH_AT) {
    mem_store8(DECI2_LINE_BUFFER + LINE_BYTES - 1, 0);
    count = 0;
    mem_store32(DECI2_LINE_COUNT, 0);
    os_deci2_puts(c, DECI2_LINE_BUFFER);
  }
  if (u8(ch) == 10) {
    mem_store32(DECI2_LINE_COUNT, 0);
    mem_store8(DECI2_LINE_BUFFER + count, 10);
    mem_store8(DECI2_LINE_BUFFER + count + 1, 0);
    os_deci2_puts(c, DECI2_LINE_BUFFER);
  } else {
    mem_store8(DECI2_LINE_BUFFER + count, u8(ch));
    mem_store32(DECI2_LINE_COUNT, count + 1);
  }
}
GUEST_FUNCTION(os_deci2_putc_buffered, 0x10ad78)

void os_sio_putc_crlf(GuestContext& c, s32 ch) {
  if (u8(ch) == 10) os_sio_putc(c, 13);
  os_sio_putc(c, ch);
}
GUEST_FUNCTION(os_sio_putc_crlf, 0x10ae28)

s32 os_kprintf(GuestContext& c, u32 fmt, GuestVaList& args) {
  char text[KPRINTF_MAX];
  u32 n = std::min<u32>(format_host(c, text, sizeof text, fmt, args), sizeof text - 1);
  for (u32 i = 0; i < n; ++i) os_deci2_putc_buffered(c, u8(text[i]));
  return s32(n);
}

s32 os_kprintf_sio(GuestContext& c, u32 fmt, GuestVaList& args) {
  char text[KPRINTF_MAX];
  u32 n = std::min<u32>(format_host(c, text, sizeof text, fmt, args), sizeof text - 1);
  for (u32 i = 0; i < n; ++i) os_sio_putc_crlf(c, u8(text[i]));
  return s32(n);
}

}  // namespace guest
