/*
 * Carries out the guest's kernel calls on the host. kernel_syscall takes the call number from v1
 * and the arguments from a0..a3, runs a guest replacement if one is installed, and otherwise
 * passes the call to one large switch that works on the handler, alarm, semaphore and thread
 * tables. Calls that block or change the thread order only update those records and set
 * resched_request or call thread_switch. A result normally goes to v0 at the end, except where a
 * blocked thread's v0 belongs to whoever wakes it.
 */
#include "runtime/core/kernel.h"

#include <cstring>

#include "runtime/core/calls.h"
#include "runtime/core/fatal.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/iop/sif.h"

IrqHandler intc_handlers[KERNEL_HANDLER_COUNT];
IrqHandler dmac_handlers[KERNEL_HANDLER_COUNT];
GuestAlarm guest_alarms[KERNEL_ALARM_COUNT];
// Number of guest_alarms slots in use. Setting and releasing an alarm must change it together with
// the slot's in_use flag.
u32 guest_alarm_count = 0;
// Slot 0 is never given out, so a semaphore id is its index and 0 is never a valid id.
GuestSema guest_semas[KERNEL_SEMA_COUNT];
u32 heap_end = 0;

namespace {

struct CallName {
  u32 number;
  const char* name;
};

// Used for messages only: a name here does not mean the call is handled. 0x06, for example, has a
// name but no case in builtin_call, so it is logged as unhandled.
constexpr CallName CALL_NAMES[] = {
    {0x02, "SetGsCrt"}, {0x04, "Exit"}, {0x06, "LoadExecPS2"}, {0x07, "ExecPS2"},
    {0x0a, "AddSbusIntcHandler"}, {0x0b, "RemoveSbusIntcHandler"}, {0x0c, "Interrupt2Iop"},
    {0x0d, "SetVTLBRefillHandler"}, {0x0e, "SetVCommonHandler"}, {0x0f, "SetVInterruptHandler"},
    {0x10, "AddIntcHandler"}, {0x11, "RemoveIntcHandler"}, {0x12, "AddDmacHandler"},
    {0x13, "RemoveDmacHandler"}, {0x14, "EnableIntc"}, {0x15, "DisableIntc"},
    {0x16, "EnableDmac"}, {0x17, "DisableDmac"}, {0x18, "SetAlarm(k)"}, {0x19, "ReleaseAlarm(k)"},
    {0x1a, "iEnableIntc"}, {0x1b, "iDisableIntc"}, {0x1c, "iEnableDmac"}, {0x1d, "iDisableDmac"},
    {0x20, "CreateThread"}, {0x21, "DeleteThread"}, {0x22, "StartThread"}, {0x23, "ExitThread"},
    {0x24, "ExitDeleteThread"}, {0x25, "TerminateThread"}, {0x26, "iTerminateThread"},
    {0x27, "DisableDispatchThread"}, {0x28, "EnableDispatchThread"},
    {0x29, "ChangeThreadPriority"}, {0x2a, "iChangeThreadPriority"},
    {0x2b, "RotateThreadReadyQueue"}, {0x2c, "iRotateThreadReadyQueue"},
    {0x2d, "ReleaseWaitThread"}, {0x2e, "iReleaseWaitThread"}, {0x2f, "GetThreadId"},
    {0x30, "ReferThreadStatus"}, {0x31, "iReferThreadStatus"}, {0x32, "SleepThread"},
    {0x33, "WakeupThread"}, {0x34, "iWakeupThread"}, {0x35, "CancelWakeupThread"},
    {0x36, "iCancelWakeupThread"}, {0x37, "SuspendThread"}, {0x38, "iSuspendThread"},
    {0x39, "ResumeThread"}, {0x3a, "iResumeThread"}, {0x3b, "JoinThread"}, {0x3c, "SetupThread"},
    {0x3d, "SetupHeap"}, {0x3e, "EndOfHeap"}, {0x40, "CreateSema"}, {0x41, "DeleteSema"},
    {0x42, "SignalSema"}, {0x43, "iSignalSema"}, {0x44, "WaitSema"}, {0x45, "PollSema"},
    {0x46, "iPollSema"}, {0x47, "ReferSemaStatus"}, {0x48, "iReferSemaStatus"},
    {0x4a, "SetOsdConfigParam"}, {0x4b, "GetOsdConfigParam"}, {0x4c, "GetGsHParam"},
    {0x4d, "GetGsVParam"}, {0x4e, "SetGsHParam"}, {0x4f, "SetGsVParam"},
    {0x55, "PutTLBEntry"}, {0x56, "SetTLBEntry"}, {0x57, "GetTLBEntry"}, {0x58, "ProbeTLBEntry"},
    {0x59, "ExpandScratchPad"}, {0x5a, "kCopy"}, {0x5b, "kCall"}, {0x5c, "EnableIntcHandler"},
    {0x5d, "DisableIntcHandler"}, {0x5e, "EnableDmacHandler"}, {0x5f, "DisableDmacHandler"},
    {0x60, "KSeg0"}, {0x61, "EnableCache"}, {0x62, "DisableCache"}, {0x63, "GetCop0"},
    {0x64, "FlushCache"}, {0x66, "CpuConfig"}, {0x67, "iGetCop0"}, {0x68, "iFlushCache"},
    {0x6a, "iCpuConfig"}, {0x6b, "sceSifStopDma"}, {0x6c, "SetCPUTimerHandler"},
    {0x6d, "SetCPUTimer"}, {0x6e, "SetOsdConfigParam2"}, {0x6f, "GetOsdConfigParam2"},
    {0x70, "GsGetIMR"}, {0x71, "GsPutIMR"}, {0x72, "SetPgifHandler"}, {0x73, "SetVSyncFlag"},
    {0x74, "SetSyscall"}, {0x75, "_print"}, {0x76, "sceSifDmaStat"}, {0x77, "sceSifSetDma"},
    {0x78, "sceSifSetDChain"}, {0x79, "sceSifSetReg"}, {0x7a, "sceSifGetReg"},
    {0x7b, "ExecOSD"}, {0x7c, "Deci2Call"}, {0x7d, "PSMode"}, {0x7e, "MachineType"},
    {0x7f, "GetMemorySize"}, {0xfc, "SetAlarm"}, {0xfd, "iSetAlarm"}, {0xfe, "ReleaseAlarm"},
    {0xff, "iReleaseAlarm"},
};

// Index by call number, built at compile time. Numbers without an entry stay null, which
// kernel_call_name turns into "?"; a number above 255 in the list would not compile.
struct NameTable {
  const char* names[256] = {};
  constexpr NameTable() {
    for (const CallName& n : CALL_NAMES) names[n.number] = n.name;
  }
};
constexpr NameTable NAME_TABLE;

// Calls that do nothing and return 0 without a message.
bool is_silent_call(u32 n) {
  // Asked only from the default case of builtin_call, so listing a number that has its own case
  // there changes nothing.
  switch (n) {
    case 0x02: case 0x37: case 0x38: case 0x39: case 0x3a: case 0x4a: case 0x59: case 0x5a:
    case 0x5b: case 0x60: case 0x61: case 0x62: case 0x64: case 0x66: case 0x68: case 0x6a:
    case 0x6e: case 0x71: case 0x73: case 0x75: case 0x78: case 0x79: case 0x7c: case 0x7d:
    case 0x7e:
      return true;
    default:
      return false;
  }
}

// Calls too frequent to trace.
bool is_untraced(u32 n) { return n == 0x2f || n == 0x32 || n == 0x33 || n == 0x34 || n == 0x64; }

// Takes the first free slot, whatever the cause, and returns its index plus one: with slots 0 and
// 1 taken the new id is 3. The gp of the registering caller is kept with the handler, which starts
// out enabled.
s32 handler_add(IrqHandler (&table)[KERNEL_HANDLER_COUNT], u32 cause, u32 handler, u32 arg, u32 gp) {
  for (u32 i = 0; i < KERNEL_HANDLER_COUNT; ++i) {
    if (table[i].in_use) continue;
    table[i] = IrqHandler{1, cause, handler, arg, gp, 1, 0};
    return s32(i + 1);
  }
  // The table is full; nothing was changed.
  return -1;
}

void handler_remove(IrqHandler (&table)[KERNEL_HANDLER_COUNT], u32 id) {
  // Ids are unsigned, so id 0 wraps to 0xffffffff and fails the same test as one that is too
  // large. A freed slot, and with it the id, is reused by a later handler_add.
  if (id - 1 < KERNEL_HANDLER_COUNT) table[id - 1].in_use = 0;
}

void handler_enable(IrqHandler (&table)[KERNEL_HANDLER_COUNT], u32 id, u32 enabled) {
  if (id - 1 < KERNEL_HANDLER_COUNT) table[id - 1].enabled = enabled;
}

// EnableIntc/EnableDmac: 1 when the bit was clear before.
s32 mask_enable(u32& mask, u32 bit) {
  // The bit number is taken modulo 32 to keep the shift defined. With mask 0x4 and bit 3 the mask
  // becomes 0xc and the result is 1; a second call returns 0.
  u32 m = 1u << (bit & 31);
  s32 was_clear = (mask & m) ? 0 : 1;
  mask |= m;
  return was_clear;
}

// DisableIntc/DisableDmac: the bit's previous value.
s32 mask_disable(u32& mask, u32 bit) {
  u32 m = 1u << (bit & 31);
  s32 was_set = (mask & m) ? 1 : 0;
  mask &= ~m;
  return was_set;
}

// Resolves a thread id where 0 names the current thread; 0 when invalid.
u32 thread_id_or_current(u32 id) {
  if (id == 0) return current_thread_id;
  return thread_id_valid(id) ? id : 0;
}

GuestSema* sema_find(u32 id) {
  // Valid ids run from 1 to KERNEL_SEMA_COUNT - 1. Id 0 wraps to the largest unsigned value and is
  // refused before the table is indexed.
  if (id - 1 >= KERNEL_SEMA_COUNT - 1 || !guest_semas[id].in_use) return nullptr;
  return &guest_semas[id];
}

// A thread that stops waiting on a semaphore leaves its waiter count.
void sema_leave(const GuestThread& t) {
  // Reads wait_type and wait_id, so callers must run this before they clear the wait type, or the
  // semaphore would keep counting a waiter that has gone.
  if (t.wait_type == TSW_SEMA && t.wait_id - 1 < KERNEL_SEMA_COUNT - 1) guest_semas[t.wait_id].waiters -= 1;
}

struct Result {
  u64 v0 = 0;
  bool write = true;  // false where the waker writes v0
};

// The two helpers differ only in the upper half of v0: 0x80000000 becomes 0xffffffff80000000 here
// and 0x0000000080000000 in word_result.
Result signed_result(s32 v) { return {u64(s64(v)), true}; }
Result word_result(u32 v) { return {u64(v), true}; }  // a0 handed back: zero-extended

void log_unhandled(const char* prefix, u32 number, const u32 a[4], u32 pc) {
  const char* name = kernel_call_name(number);
  host::diag("[syscall] unhandled %s%s (0x%02x) a0=%08x a1=%08x a2=%08x a3=%08x pc=%08x thread=%d\n",
             prefix, name, number, a[0], a[1], a[2], a[3], pc, int(current_thread_id));
}

// Interrupt variants share a case with their plain calls. Whether a switch may follow is decided
// in kernel_syscall by the sign of v1, not by the number used here.
Result builtin_call(GuestContext& c, u32 number, const u32 a[4], u32 pc, const char* prefix) {
  const u32 gp = reg_u32(c, R_GP);
  switch (number) {
    case 0x04: guest_fatal("guest Exit(%d)", s32(a[0]));
    case 0x10: return signed_result(handler_add(intc_handlers, a[0], a[1], a[3], gp));
    case 0x11: handler_remove(intc_handlers, a[1]); return signed_result(0);
    case 0x12: return signed_result(handler_add(dmac_handlers, a[0], a[1], a[3], gp));
    case 0x13: handler_remove(dmac_handlers, a[1]); return signed_result(0);
    case 0x14: case 0x1a: return signed_result(mask_enable(intc_mask, a[0]));
    case 0x15: case 0x1b: return signed_result(mask_disable(intc_mask, a[0]));
    case 0x16: case 0x1c: return signed_result(mask_enable(dmac_mask, a[0]));
    case 0x17: case 0x1d: return signed_result(mask_disable(dmac_mask, a[0]));
    case 0x18: case 0x1e: case 0xfc: case 0xfd: {
      // Only the low 16 bits count: a0 = 0x10005 asks for 5 ticks. The stored deadline is
      // absolute, the current time plus the ticks converted to seconds.
      const u16 ticks = u16(a[0]);
      for (u32 i = 0; i < KERNEL_ALARM_COUNT; ++i) {
        if (guest_alarms[i].in_use) continue;
        guest_alarms[i] = GuestAlarm{1, time_now() + ticks / ALARM_TICKS_PER_SECOND, a[1], a[2], gp, ticks};
        ++guest_alarm_count;
        return signed_result(s32(i + 1));
      }
      return signed_result(-1);
    }
    case 0x19: case 0x1f: case 0xfe: case 0xff:
      // The in_use test makes a second release of the same id return -1 instead of lowering
      // guest_alarm_count twice.
      if (a[0] - 1 < KERNEL_ALARM_COUNT && guest_alarms[a[0] - 1].in_use) {
        guest_alarms[a[0] - 1].in_use = 0;
        --guest_alarm_count;
        return word_result(a[0]);
      }
      return signed_result(-1);
    case 0x20: return signed_result(thread_create(a[0]));
    case 0x21: {
      if (!thread_id_valid(a[0]) || a[0] == current_thread_id) return signed_result(-1);
      GuestThread& t = guest_threads[a[0]];
      // Only a dormant thread can be deleted; one that still runs or waits has to exit or be
      // terminated first.
      if (t.status != THS_DORMANT) return signed_result(-1);
      thread_delete(a[0]);
      return signed_result(0);
    }
    case 0x22: {
      if (!thread_id_valid(a[0])) return signed_result(-1);
      GuestThread& t = guest_threads[a[0]];
      if (t.status != THS_DORMANT) return signed_result(-1);
      // A start begins afresh: a priority changed in an earlier run goes back to the initial one,
      // and left-over wakeups are dropped so that they cannot cut short the first sleep. The
      // restart flag is set only from the second start on.
      t.priority = t.init_priority;
      t.start_arg = a[1];
      t.wakeup_count = 0;
      if (t.started) t.restart = 1;
      t.started = 1;
      thread_make_ready(a[0]);
      return signed_result(0);
    }
    // No return follows, so control must not come back from this call or it would run into the
    // next case.
    case 0x23: thread_exit_current();
    case 0x24: thread_exit_delete_current();
    case 0x25: case 0x26: {
      if (!thread_id_valid(a[0]) || a[0] == current_thread_id) return signed_result(-1);
      GuestThread& t = guest_threads[a[0]];
      sema_leave(t);
      t.status = THS_DORMANT;
      t.wait_type = TSW_NONE;
      return signed_result(0);
    }
    case 0x27: dispatch_disabled = true; return signed_result(0);
    case 0x28: dispatch_disabled = false; return signed_result(0);
    case 0x29: case 0x2a: {
      u32 id = thread_id_or_current(a[0]);
      if (!id) return signed_result(-1);
      GuestThread& t = guest_threads[id];
      s32 old = t.priority;
      t.priority = s32(a[1]);
      // A ready thread gets a new, higher stamp, as if it had just become ready. Threads in other
      // states keep theirs.
      if (t.status == THS_READY) t.ready_stamp = ++ready_stamp;
      resched_request = true;
      return signed_result(old);
    }
    case 0x2b: case 0x2c: {
      const s32 prio = s32(a[0]);
      GuestThread& cur = guest_threads[current_thread_id];
      if (cur.priority == prio) {
        // The caller only goes back to READY here; the switch itself is left to the end of
        // kernel_syscall, after v0 has been stored.
        cur.status = THS_READY;
        cur.ready_stamp = ++ready_stamp;
      } else {
        for (u32 i = 1; i < THREAD_SLOTS; ++i) {
          GuestThread& t = guest_threads[i];
          if (t.in_use && t.status == THS_READY && t.priority == prio) {
            t.ready_stamp = ++ready_stamp;
            break;
          }
        }
      }
      resched_request = true;
      return signed_result(0);
    }
    case 0x2d: case 0x2e: {
      if (!thread_id_valid(a[0])) return signed_result(-1);
      GuestThread& t = guest_threads[a[0]];
      if (t.status != THS_WAIT) return signed_result(-1);
      sema_leave(t);
      t.wait_type = TSW_NONE;
      // The error goes straight into the waiting thread's saved v0. It survives because the sleep
      // and semaphore waits return with write false.
      reg_set_s32(*t.context, R_V0, KE_RELEASE_WAIT);
      thread_make_ready(a[0]);
      return signed_result(0);
    }
    case 0x2f: return signed_result(s32(current_thread_id));
    case 0x30: case 0x31: {
      u32 id = thread_id_or_current(a[0]);
      if (!id) return signed_result(-1);
      const GuestThread& t = guest_threads[id];
      // A null buffer is allowed and gives just the status; otherwise twelve words, 48 bytes, are
      // stored in this order.
      if (a[1] != 0) {
        const u32 words[12] = {t.status, t.entry, t.stack, t.stack_size, t.gp, u32(t.init_priority),
                               u32(t.priority), t.attr, t.option, t.wait_type, t.wait_id,
                               t.wakeup_count};
        for (u32 i = 0; i < 12; ++i) mem_store32_rt(a[1] + 4 * i, words[i]);
      }
      return signed_result(s32(t.status));
    }
    case 0x32: {
      GuestThread& t = guest_threads[current_thread_id];
      // Wakeups that came early are used up one at a time: with a count of 2 this call returns at
      // once and leaves 1.
      if (t.wakeup_count > 0) {
        t.wakeup_count -= 1;
        return signed_result(0);
      }
      // The normal result is set before the switch, so that a forced release can replace it with
      // KE_RELEASE_WAIT while the thread sleeps. Writing v0 afterwards would lose that code.
      reg_set_u64(c, R_V0, 0);
      t.status = THS_WAIT;
      t.wait_type = TSW_SLEEP;
      t.wait_id = 0;
      thread_switch();
      return Result{0, false};
    }
    case 0x33: case 0x34: {
      if (!thread_id_valid(a[0])) return signed_result(-1);
      GuestThread& t = guest_threads[a[0]];
      // Only a sleeping thread is woken. One that is ready, or waits on a semaphore, has the
      // wakeup counted for its next sleep.
      if (t.status == THS_WAIT && t.wait_type == TSW_SLEEP) {
        t.wait_type = TSW_NONE;
        thread_make_ready(a[0]);
      } else {
        t.wakeup_count += 1;
      }
      return signed_result(0);
    }
    case 0x35: case 0x36: {
      u32 id = thread_id_or_current(a[0]);
      if (!id) return signed_result(-1);
      s32 count = s32(guest_threads[id].wakeup_count);
      guest_threads[id].wakeup_count = 0;
      return signed_result(count);
    }
    case 0x3c: {
      // Sets up thread slot 1, whichever thread calls. A stack address of 0xffffffff puts the
      // stack at the end of RAM: with a size of 0x10000 the base is 0x1ff0000 and the result
      // 0x1fffd60.
      GuestThread& t = guest_threads[1];
      t.gp = a[0];
      reg_set_u32(c, R_GP, a[0]);
      t.stack_size = a[2];
      u32 top = a[1] == 0xffffffff ? RAM_SIZE : a[1] + a[2];
      t.stack = top - a[2];
      return signed_result(s32(top - 672));
    }
    case 0x3d:
      // A size of 0xffffffff lets the heap reach up to the base of thread 1's stack, so that stack
      // must have been set up by call 0x3c before.
      heap_end = a[1] == 0xffffffff ? guest_threads[1].stack : a[0] + a[1];
      return signed_result(s32(heap_end));
    case 0x3e: return signed_result(s32(heap_end));
    case 0x40: {
      for (u32 id = 1; id < KERNEL_SEMA_COUNT; ++id) {
        GuestSema& s = guest_semas[id];
        if (s.in_use) continue;
        s.in_use = 1;
        // The parameter block is read at offsets 4, 8, 16 and 20 only, and the current count
        // starts at the initial one.
        s.max_count = s32(mem_load32(a[0] + 4));
        s.init_count = s32(mem_load32(a[0] + 8));
        s.count = s.init_count;
        s.waiters = 0;
        s.attr = s32(mem_load32(a[0] + 16));
        s.option = s32(mem_load32(a[0] + 20));
        return signed_result(s32(id));
      }
      return signed_result(-1);
    }
    case 0x41: {
      GuestSema* s = sema_find(a[0]);
      if (!s) return signed_result(-1);
      // Waiters are released while the record still exists. The loop also ends when nobody could
      // be woken, so a waiter count above zero cannot keep it going for ever.
      while (s->waiters > 0 && sema_wake_one(a[0])) {
      }
      *s = GuestSema{};
      return word_result(a[0]);
    }
    case 0x42: case 0x43: {
      GuestSema* s = sema_find(a[0]);
      if (!s) return signed_result(-1);
      // A signal either wakes one waiter or raises the count, never both; a woken thread does not
      // pass through the decrement in the wait call.
      if (!sema_wake_one(a[0])) s->count += 1;
      return word_result(a[0]);
    }
    case 0x44: {
      GuestSema* s = sema_find(a[0]);
      if (!s) return signed_result(-1);
      if (s->count > 0) {
        s->count -= 1;
        return word_result(a[0]);
      }
      // The wait record must be complete before thread_switch, since other threads signal, release
      // or terminate this one by reading it. The v0 of this thread is left to the waker.
      s->waiters += 1;
      GuestThread& t = guest_threads[current_thread_id];
      t.ready_stamp = ++ready_stamp;
      t.status = THS_WAIT;
      t.wait_type = TSW_SEMA;
      t.wait_id = a[0];
      thread_switch();
      return Result{0, false};
    }
    case 0x45: case 0x46: {
      GuestSema* s = sema_find(a[0]);
      if (!s) return signed_result(-1);
      if (s->count > 0) {
        s->count -= 1;
        return word_result(a[0]);
      }
      // Polling never blocks: a count of zero gives this error and leaves the waiter count alone.
      return signed_result(KE_SEMA_ZERO);
    }
    case 0x47: case 0x48: {
      GuestSema* s = sema_find(a[0]);
      if (!s) return signed_result(-1);
      const s32 words[6] = {s->count, s->max_count, s->init_count, s->waiters, s->attr, s->option};
      for (u32 i = 0; i < 6; ++i) mem_store32_rt(a[1] + 4 * i, u32(words[i]));
      return word_result(a[0]);
    }
    case 0x4b: mem_store32_rt(a[0], 0x10000); return signed_result(0);
    case 0x55: case 0x56: case 0x57: case 0x58: return word_result(a[0]);
    case 0x5c: handler_enable(intc_handlers, a[1], 1); return signed_result(0);
    case 0x5d: handler_enable(intc_handlers, a[1], 0); return signed_result(0);
    case 0x5e: handler_enable(dmac_handlers, a[1], 1); return signed_result(0);
    case 0x5f: handler_enable(dmac_handlers, a[1], 0); return signed_result(0);
    case 0x63: case 0x67: return signed_result(s32(cop0_mfc0(c, a[0] & 31)));
    case 0x6f: mem_store32_rt(a[0], 0); return signed_result(0);
    case 0x70: return signed_result(0x7f00);
    case 0x74:
      // kernel_syscall reads this guest table at each call, so a replacement takes effect with the
      // next system call of that number.
      mem_store32_rt(SYSCALL_OVERRIDE_TABLE + 4 * (a[0] & 0xff), a[1]);
      return signed_result(0);
    case 0x76: return signed_result(-1);
    case 0x77: return signed_result(s32(sif_dma(a[0], a[1])));
    case 0x7a: return signed_result(s32(sif_get_reg(a[0])));
    case 0x7f: return signed_result(s32(RAM_SIZE));
    default:
      // An unknown call does not stop the guest: it is logged and answered with 0.
      if (!is_silent_call(number)) log_unhandled(prefix, number, a, pc);
      return signed_result(0);
  }
}

}  // namespace

const char* kernel_call_name(u32 number) {
  const char* name = NAME_TABLE.names[number & 0xff];
  return name ? name : "?";
}

// Clears the tables declared above along with the alarm count, which has to match its table.
// Thread records and the interrupt masks are not touched here.
void kernel_records_reset() {
  for (IrqHandler& h : intc_handlers) h = IrqHandler{};
  for (IrqHandler& h : dmac_handlers) h = IrqHandler{};
  for (GuestAlarm& a : guest_alarms) a = GuestAlarm{};
  guest_alarm_count = 0;
  for (GuestSema& s : guest_semas) s = GuestSema{};
  heap_end = 0;
}

void kernel_syscall(GuestContext& c, u32 pc) {
  const s32 n = s32(reg_u32(c, R_V1));
  const bool interrupt_form = n < 0;
  // A negative v1 marks the interrupt form: -0x43 gives number 0x43 with the prefix "i:" in
  // messages.
  const u32 number = u32(interrupt_form ? -n : n) & 0xff;
  const char* prefix = interrupt_form ? "i:" : "";
  const u32 a[4] = {reg_u32(c, R_A0), reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3)};

  static host::EnvFlag trace("PS2_TRACE");
  if (trace.on() && !is_untraced(number))
    host::diag("[sys] %s%s(%08x, %08x, %08x, %08x) pc=%08x t=%d\n", prefix, kernel_call_name(number),
               a[0], a[1], a[2], a[3], pc, int(current_thread_id));

  u32 replacement;
  std::memcpy(&replacement, g_ram + SYSCALL_OVERRIDE_TABLE + 4 * number, 4);
  // Accepts 1 to 0x7fffffff in one unsigned test: an empty entry wraps to 0xffffffff, and that one
  // and addresses from 0x80000000 up fall through to the built-in call.
  if (replacement - 1 < 0x7fffffffu) {
    const u64 ra = reg_u64(c, R_RA);
    // The replacement is entered like a function that returns behind the syscall instruction. The
    // caller's ra is put back afterwards because a system call does not change it. The replacement
    // sets v0 itself, and no reschedule is done on this path.
    reg_set_u32(c, R_RA, pc + 4);
    ps2_call(c, replacement);
    reg_set_u64(c, R_RA, ra);
    return;
  }

  Result r = builtin_call(c, number, a, pc, prefix);
  if (r.write) reg_set_u64(c, R_V0, r.v0);
  // Must come after v0 is stored, because other threads may run before thread_switch returns. In
  // the pump or the interrupt form the request is left standing.
  if (resched_request && !in_pump && !interrupt_form) thread_switch();
}
