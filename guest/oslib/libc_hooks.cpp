// The C library's system hooks: write and read on the debug terminal for the standard
// descriptors, the heap break, file status, kill, the stubs that answer -1 with errno 5, and the
// two two-instruction bodies (answer -1, answer 1) that many guest functions share.
#include "guest/oslib/oslib_io.h"

namespace guest {
namespace hooks_detail {

constexpr u32 STAT_MODE = 4, STAT_TIME = 72;
constexpr u32 MODE_CHARACTER_DEVICE = 0x2000;

// Opens the terminal on first use; false when it cannot be opened (the next call tries again).
bool tty_ready(GuestContext& c) {
  if (mem_load32(OS_TTY_OPEN_FLAG) != 0) return true;
  if (os_tty_open(c) == 0) return false;
  mem_store32(OS_TTY_OPEN_FLAG, 1);
  return true;
}

}  // namespace hooks_detail

using namespace hooks_detail;

void os_tty_reset(GuestContext&) { mem_store32(OS_TTY_OPEN_FLAG, 0); }
GUEST_FUNCTION(os_tty_reset, 0x109760)

namespace hooks_detail {

// A buffer in the page at address 0 (or past its memory) is no one's: nothing is read or
// written through it and the hook fails.
bool buffer_usable(u32 buffer, s32 length) {
  if (length <= 0 || os_block_usable(buffer, u32(length))) return true;
  os_left_out("C library buffer at", buffer);
  return false;
}

}  // namespace hooks_detail

s32 os_sys_write(GuestContext& c, s32 fd, u32 buffer, s32 length) {
  if (fd != 1 && fd != 2) return -1;
  if (!buffer_usable(buffer, length)) return -1;
  if (!tty_ready(c)) return -1;
  return os_tty_write(c, buffer, length);
}
GUEST_FUNCTION(os_sys_write, 0x1098a8)

s32 os_sys_read(GuestContext& c, s32 fd, u32 buffer, s32 length) {
  if (fd != 0) return -1;
  if (!buffer_usable(buffer, length)) return -1;
  if (!tty_ready(c)) return -1;
  return os_tty_read(c, buffer, length);
}
GUEST_FUNCTION(os_sys_read, 0x109928)

// Interrupts stay off while the break is read, tested and moved.
s32 os_sys_sbrk(GuestContext& c, s32 increment) {
  constexpr u32 PC = 0x1099e0;
  const bool was_on = (os_status(c) & STATUS_EIE) != 0;
  if (was_on) {
    do os_di(c, PC);
    while (os_status(c) & STATUS_EIE);
  }
  u32 old = mem_load32(OS_HEAP_BREAK);
  u32 next = old + u32(increment);
  s32 result;
  if (u32(os_syscall32(c, PC, SYS_END_OF_HEAP)) < next) {
    errno_set(c, LIBC_ENOMEM);
    result = -1;
  } else {
    mem_store32(OS_HEAP_BREAK, next);
    result = s32(old);
  }
  if (was_on) os_ei(c, PC);
  return result;
}
GUEST_FUNCTION(os_sys_sbrk, 0x1099e0)

// A status record in the page at address 0 receives nothing: -1 with errno 5.
s32 os_sys_fstat(GuestContext& c, s32, u32 status) {
  if (!os_block_usable(status, STAT_TIME + 8)) {
    os_left_out("file status record at", status);
    errno_set(c, LIBC_EIO);
    return -1;
  }
  mem_store32(status + STAT_MODE, MODE_CHARACTER_DEVICE);
  mem_store64(status + STAT_TIME, 0);
  return 0;
}
GUEST_FUNCTION(os_sys_fstat, 0x109a98)

s32 os_sys_kill(GuestContext& c, s32 pid, s32 signal) {
  if (pid == 1) os_exit(c, signal);
  return 0;
}
GUEST_FUNCTION(os_sys_kill, 0x109ab8)

s32 os_sys_eio(GuestContext& c) {
  errno_set(c, LIBC_EIO);
  return -1;
}
GUEST_FUNCTION(os_sys_eio, 0x1099a0, 0x109ae0, 0x109b08)

s32 shared_return_minus_1(GuestContext&) { return -1; }
GUEST_FUNCTION(shared_return_minus_1,
               0x1099c8, 0x1099d0, 0x1099d8, 0x128ca0, 0x128cb0, 0x128cc0, 0x128cd0, 0x12ea50,
               0x12ea60, 0x12ea70, 0x1305b0, 0x131980, 0x131b00, 0x131b10, 0x134220, 0x134260,
               0x134b70, 0x135660, 0x135670, 0x135680, 0x1356a0, 0x1356e0, 0x135700, 0x135740,
               0x135760, 0x135770, 0x135780, 0x1357a0, 0x1357b0, 0x1357c0, 0x1357e0, 0x1359c0,
               0x1359e0, 0x1359f0, 0x135a00, 0x135a20, 0x135a30, 0x135a40, 0x135a60, 0x136220,
               0x1362c0, 0x136310, 0x136320, 0x136330, 0x177570, 0x17ad40, 0x1c2a70, 0x1c2a80,
               0x240280, 0x294140, 0x294a90, 0x294b30, 0x297c30, 0x2986c0, 0x2992a0, 0x299714,
               0x299810, 0x299820, 0x299830, 0x29b370, 0x29dc10, 0x29dc20, 0x29dc30, 0x2a1ec0,
               0x2a2570, 0x2a2e10, 0x2a2ee0, 0x2a3830, 0x2a3840, 0x2a3850, 0x2a3b00, 0x2a3b10,
               0x2aa260, 0x2aa270, 0x2aa280, 0x2aa2a0, 0x2aa300, 0x2acf20, 0x2ad230, 0x2adf90,
               0x2adfa0, 0x2adfb0, 0x2ae960, 0x2aea10, 0x2b2030, 0x2bb650, 0x2bb660, 0x2bb670,
               0x2bc500, 0x2bdc40, 0x2bdc50, 0x2bdc60, 0x2bdd40, 0x2bdd50, 0x2bdd60, 0x2bdd80,
               0x2bdd90, 0x2bdda0, 0x2bfb70, 0x2bfb80, 0x2caae0, 0x2d8b00, 0x2d8ca0, 0x2d8cb0,
               0x2da9e0, 0x2da9f0, 0x2dab50, 0x2dabf0, 0x2e1d30, 0x2e1d40, 0x2e1d50)

s32 shared_return_1(GuestContext&) { return 1; }
GUEST_FUNCTION(shared_return_1,
               0x109a90, 0x109ab0, 0x127ec0, 0x127ed0, 0x131730, 0x1496e0, 0x19fde0, 0x1a11c0,
               0x1bbc20, 0x1c34a0, 0x1c3ed0, 0x1c6fb0, 0x1cee80, 0x1e19c0, 0x220280, 0x2443d0,
               0x2463c0, 0x246480, 0x2464a0, 0x2465c0, 0x2465d0, 0x24f490, 0x24fdd0, 0x2611c0,
               0x28fa80, 0x2ac060, 0x2e0820, 0x2e2160, 0x2e2170)

}  // namespace guest
