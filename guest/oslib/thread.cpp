// Thread helpers over the kernel's threads and semaphores: a request server thread of the most
// urgent priority that wakes, suspends or rotates threads on behalf of interrupt handlers, a
// microsecond sleep on an alarm-signalled semaphore, and a thread start that clears the register
// frame at the top of the thread's stack. Every wait is a kernel call, which switches guest
// fibers; the host thread never waits here.
#include "guest/oslib/oslib.h"

namespace guest {
namespace os_thread_detail {

constexpr u32 RING_SEMA = OS_THREAD_RING + 0;
constexpr u32 RING_READ = OS_THREAD_RING + 8;
constexpr u32 RING_WRITE = OS_THREAD_RING + 12;
constexpr u32 RING_DATA = OS_THREAD_RING + 16;
constexpr u32 RING_MASK = 0x1ff;
constexpr u32 SERVER_STACK = 0x39a3b0, SERVER_STACK_SIZE = 1024;
constexpr u32 SERVER_ENTRY = 0x109fe0;
constexpr u32 SERVER_OPTION = 0x365790, DELAY_SEMA_OPTION = 0x3657a8;
constexpr u32 MSG_BAD_REQUEST = 0x365768;
constexpr u32 ALARM_SIGNAL_SEMA = 0x10a598;

enum RequestKind : u8 { REQ_WAKEUP = 0, REQ_ROTATE = 1, REQ_SUSPEND = 2 };

// SemaParamRecord and ThreadParamRecord fields.
constexpr u32 SEMA_MAX = 4, SEMA_INIT = 8, SEMA_OPTION = 20;
constexpr u32 TP_STATUS = 0, TP_ENTRY = 4, TP_STACK = 8, TP_STACK_SIZE = 12, TP_GP = 16,
              TP_PRIORITY = 20, TP_OPTION = 32;
constexpr u32 THREAD_RECORD_BYTES = 48;

// The register frame at the top of a thread's stack.
constexpr u32 FRAME_BYTES = 0x2a0;
constexpr u32 FRAME_A0 = 0x40;
constexpr u32 FRAME_GP = 0x1c0, FRAME_SP = 0x1d0, FRAME_FP = 0x1e0, FRAME_RA = 0x1f0;
constexpr u32 THREAD_DORMANT = 16;

constexpr s32 DELAY_E_INTR_OFF = s32(0x80008008);
constexpr s32 DELAY_E_NO_SEMA = s32(0x80008003);

// A semaphore from a parameter record built in the caller's frame.
s32 sema_create(GuestContext& c, u32 pc, u32 max, u32 init, u32 option) {
  const u32 rec = os_frame_push(c, 32);
  mem_store32(rec + SEMA_MAX, max);
  mem_store32(rec + SEMA_INIT, init);
  mem_store32(rec + SEMA_OPTION, option);
  const s32 id = os_syscall32(c, pc, SYS_CREATE_SEMA, rec);
  os_frame_pop(c, 32);
  return id;
}

// One request into the ring for the server; interrupt handlers are its only writers.
s32 request_queue(GuestContext& c, u32 pc, u8 kind, u32 arg) {
  const u32 j = mem_load32(RING_WRITE) & RING_MASK;
  mem_store32(RING_WRITE, j + 1);
  mem_store8(RING_DATA + 2 * j, kind);
  mem_store8(RING_DATA + 2 * j + 1, u8(arg));
  os_syscall(c, pc, SYS_ISIGNAL_SEMA, mem_load32(RING_SEMA));
  return s32(arg);
}

// WakeupThread and SuspendThread for a handler: another thread directly, the interrupted one
// through the server, which acts once the handler has returned.
s32 request_for_thread(GuestContext& c, u32 pc, u32 t, s32 direct_call, u8 kind) {
  const u32 current = u32(os_syscall32(c, pc, SYS_IGET_THREAD_ID));
  if (t != current) return os_syscall32(c, pc, direct_call, t);
  if (current >= 256 || mem_load32(OS_THREAD_SERVER_ID) == 0) return -1;
  return request_queue(c, pc, kind, current);
}

}  // namespace os_thread_detail

using namespace os_thread_detail;

s32 os_thread_req_init(GuestContext& c) {
  constexpr u32 PC = 0x10a0b8;
  if (s32(mem_load32(OS_THREAD_SERVER_ID)) > 0) return -1;
  const s32 sema = sema_create(c, PC, 255, 0, SERVER_OPTION);
  mem_store32(RING_SEMA, u32(sema));
  if (sema < 0) return -1;

  const u32 rec = os_frame_push(c, THREAD_RECORD_BYTES);
  mem_store32(rec + TP_ENTRY, SERVER_ENTRY);
  mem_store32(rec + TP_STACK, SERVER_STACK);
  mem_store32(rec + TP_STACK_SIZE, SERVER_STACK_SIZE);
  mem_store32(rec + TP_GP, OS_GP);
  mem_store32(rec + TP_PRIORITY, 0);
  mem_store32(rec + TP_OPTION, SERVER_OPTION);
  const s32 id = os_syscall32(c, PC, SYS_CREATE_THREAD, rec);
  os_frame_pop(c, THREAD_RECORD_BYTES);
  mem_store32(OS_THREAD_SERVER_ID, u32(id));
  if (id < 0) {
    os_syscall(c, PC, SYS_DELETE_SEMA, mem_load32(RING_SEMA));
    return -1;
  }
  mem_store32(RING_READ, 0);
  mem_store32(RING_WRITE, 0);
  os_thread_start_fresh(c, u32(id), RING_READ);
  // The calling thread steps behind the server, which runs at once and waits for requests.
  os_syscall(c, PC, SYS_CHANGE_THREAD_PRIORITY, u32(os_syscall32(c, PC, SYS_GET_THREAD_ID)), 1);
  return s32(mem_load32(OS_THREAD_SERVER_ID));
}
GUEST_FUNCTION(os_thread_req_init, 0x10a0b8)

void os_thread_req_server(GuestContext& c, u32) {
  constexpr u32 PC = 0x109fe0;
  for (;;) {
    os_syscall(c, PC, SYS_WAIT_SEMA, mem_load32(RING_SEMA));
    const u32 i = mem_load32(RING_READ) & RING_MASK;
    mem_store32(RING_READ, i + 1);
    const u8 kind = mem_load8(RING_DATA + 2 * i);
    const u32 arg = mem_load8(RING_DATA + 2 * i + 1);
    switch (kind) {
      case REQ_WAKEUP: os_syscall(c, PC, SYS_WAKEUP_THREAD, arg); break;
      case REQ_ROTATE: os_syscall(c, PC, SYS_ROTATE_THREAD_READY_QUEUE, arg); break;
      case REQ_SUSPEND: os_syscall(c, PC, SYS_SUSPEND_THREAD, arg); break;
      default: os_kprint(MSG_BAD_REQUEST); break;
    }
    guest_back_edge(c, PC);
  }
}
GUEST_FUNCTION(os_thread_req_server, 0x109fe0)

s32 os_wakeup_thread_intr(GuestContext& c, u32 thread) {
  return request_for_thread(c, 0x10a1a8, thread, SYS_IWAKEUP_THREAD, REQ_WAKEUP);
}
GUEST_FUNCTION(os_wakeup_thread_intr, 0x10a1a8)

s32 os_rotate_ready_queue_intr(GuestContext& c, u32 priority) {
  if (priority >= 128 || mem_load32(OS_THREAD_SERVER_ID) == 0) return -1;
  return request_queue(c, 0x10a240, REQ_ROTATE, priority);
}
GUEST_FUNCTION(os_rotate_ready_queue_intr, 0x10a240)

s32 os_suspend_thread_intr(GuestContext& c, u32 thread) {
  return request_for_thread(c, 0x10a2c0, thread, SYS_ISUSPEND_THREAD, REQ_SUSPEND);
}
GUEST_FUNCTION(os_suspend_thread_intr, 0x10a2c0)

// Sleeps on a private semaphore until an alarm us microseconds ahead signals it.
s32 os_delay_usec(GuestContext& c, u32 usec) {
  constexpr u32 PC = 0x10a358;
  if (!(os_status(c) & STATUS_EIE)) return DELAY_E_INTR_OFF;
  const s32 sema = sema_create(c, PC, 1, 0, DELAY_SEMA_OPTION);
  if (sema < 0) return DELAY_E_NO_SEMA;
  const u64 delay = os_timer_time_to_clocks(c, 0, usec);
  const s32 r = os_alarm_set(c, delay, ALARM_SIGNAL_SEMA, u32(sema));
  if (r < 0) {
    os_syscall(c, PC, SYS_DELETE_SEMA, u32(sema));
    return r;
  }
  os_syscall(c, PC, SYS_WAIT_SEMA, u32(sema));
  os_syscall(c, PC, SYS_DELETE_SEMA, u32(sema));
  return 0;
}
GUEST_FUNCTION(os_delay_usec, 0x10a358)

s32 os_thread_start_fresh(GuestContext& c, u32 thread, u64 arg) {
  constexpr u32 PC = 0x10a420;
  if (os_intr_disabled(c)) return -1;
  if (!os_intr_disable(c)) return -1;
  const u32 rec = os_frame_push(c, THREAD_RECORD_BYTES);
  const s32 st = os_syscall32(c, PC, SYS_REFER_THREAD_STATUS, thread, rec);
  const u32 status = mem_load32(rec + TP_STATUS);
  const u32 stack = mem_load32(rec + TP_STACK), stack_size = mem_load32(rec + TP_STACK_SIZE);
  os_frame_pop(c, THREAD_RECORD_BYTES);
  if (st < 0) {
    os_intr_enable(c);
    return st;
  }
  if (status != THREAD_DORMANT) {
    os_intr_enable(c);
    return -1;
  }
  // The frame is written only inside the thread's own stack: a stack the heap could not give
  // (0), one smaller than the frame or one past its memory keeps no frame (the run-time starts
  // the thread from a context of its own and never reads it).
  const u32 f = stack + stack_size - FRAME_BYTES;
  if (stack != 0 && stack_size >= FRAME_BYTES && u64(stack) + stack_size <= 0x100000000ull &&
      os_block_usable(stack, stack_size)) {
    const u64 zero[2] = {0, 0};
    for (u32 q = 0; q < 0x1c0; q += 16) mem_store128(f + q, zero);
    for (u32 q = 0x200; q < 0x280; q += 16) mem_store128(f + q, zero);
    mem_store64(f + FRAME_A0, arg);
    // The kernel's gp, sp, fp and ra stay; only their upper bits are cleared.
    for (u32 slot : {FRAME_GP, FRAME_SP, FRAME_FP, FRAME_RA}) {
      mem_store64(f + slot, u64(s64(s32(mem_load32(f + slot)))));
      mem_store64(f + slot + 8, 0);
    }
  } else {
    os_left_out("register frame of a thread whose stack is at", stack);
  }
  os_intr_enable(c);
  return os_syscall32(c, PC, SYS_START_THREAD, thread, u32(arg));
}
GUEST_FUNCTION(os_thread_start_fresh, 0x10a420)

// The alarm callback of os_delay_usec, in interrupt context: signals the sleeper's semaphore
// and ends the alarm.
u64 os_alarm_signal_sema(GuestContext& c, u32, u64, u64, u32 sema) {
  os_syscall(c, ALARM_SIGNAL_SEMA, SYS_ISIGNAL_SEMA, sema);
  os_ei(c, ALARM_SIGNAL_SEMA);
  return 0;
}
GUEST_FUNCTION(os_alarm_signal_sema, 0x10a598)

}  // namespace guest
