// The timer counter library on EE timer 2: a 64-bit time base in bus clocks from the 16-bit
// count and a count of its wraps, a pool of 128 software counters addressed by tagged ids, and
// per-counter handlers run from the timer's interrupt when a counter reaches its target. Armed,
// counting counters sit in a schedule list ordered by due time; one compare interrupt serves
// every counter due within TIMER_COMPARE_WINDOW of the one before it.
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"

namespace guest {
namespace os_timer_detail {

constexpr u32 T2_COUNT = 0x10001000, T2_MODE = 0x10001010;
constexpr u32 T2_COUNT_K = 0xb0001000, T2_MODE_K = 0xb0001010, T2_COMP_K = 0xb0001020;
constexpr u32 T3_MODE = 0x10001810;
constexpr u32 MODE_CLKS = 0x3, MODE_CUE = 0x80, MODE_CMPE = 0x100, MODE_OVFE = 0x200,
              MODE_EQUF = 0x400, MODE_OVFF = 0x800;
constexpr u32 TIMER_IRQ_ENTRY = 0x114250;

// Shift of a timer count into bus clocks by clock source: the time base's table and the
// interrupt's table (4 x source), which differ for the H-blank source.
constexpr u32 NOW_SHIFT[4] = {0, 4, 8, 16};
u32 irq_shift(u32 mode) { return 4 * (mode & MODE_CLKS); }

// The alarm kernel patch: vector pairs, code and the six kCall entries of the game's data.
constexpr u32 APATCH_VEC_A = 0x358d20, APATCH_VEC_B = 0x358d28, APATCH_KCALL = 0x358d30;
constexpr u32 APATCH_CODE = 0x3585b8, APATCH_DEST = 0x80076000, APATCH_BYTES = 1856;
constexpr u32 APATCH_CODE2 = 0x358cf8, APATCH_DEST2 = 0x82000, APATCH_BYTES2 = 40;

u32 state_word(u32 field) { return mem_load32(TIMER_STATE + field); }
void state_set(u32 field, u32 v) { mem_store32(TIMER_STATE + field, v); }

u64 due_time(u32 r) {
  return mem_load64(r + TC_TARGET) + mem_load64(r + TC_START) - mem_load64(r + TC_ACCUM);
}

u32 counter_id(u32 r) { return (r << 4) | mem_load32(r + TC_TAG); }

// The record of an accepted id, else 0. Beyond the tag test, the record must be one of the
// pool's and the tag not 0, so an id the library never produced cannot reach other memory or a
// free record.
u32 counter_record(u32 id) {
  if (s32(id) < 0) return 0;
  const u32 r = (id >> 10) << 6;
  if (r < TIMER_POOL || r >= TIMER_POOL + TIMER_COUNTERS * TIMER_RECORD_BYTES) return 0;
  const u32 tag = id & 0x3ff;
  if (tag == 0 || mem_load32(r + TC_TAG) != tag) return 0;
  return r;
}

bool is_running(u32 id) { return s32(state_word(TLS_RUNNING)) == s32(id); }

bool in_schedule(u32 flags) { return (flags & (TC_COUNTING | TC_ARMED)) == (TC_COUNTING | TC_ARMED); }

// A wrap seen in the mode word is counted and acknowledged; the count is then read again.
// The compare flag is written back as 0 and so left pending.
u32 take_wrap(GuestContext& c, u32 mode, u32 count) {
  if (!(mode & MODE_OVFF)) return count;
  mem_store64(TIMER_STATE + TLS_OVERFLOWS, mem_load64(TIMER_STATE + TLS_OVERFLOWS) + 1);
  os_timer_put_mode(c, mode & ~MODE_EQUF);
  return mem_load32(T2_COUNT) & 0xffff;
}

u64 irq_now(u32 mode, u32 count) {
  return ((mem_load64(TIMER_STATE + TLS_OVERFLOWS) << 16) | count) << irq_shift(mode);
}

// The four steps of every thread-context wrapper around an interrupt-context body.
template <typename R, typename... A>
R locked(GuestContext& c, R (*body)(GuestContext&, A...), A... args) {
  const s32 was_on = os_intr_disable(c);
  const R r = body(c, args...);
  if (was_on) os_intr_enable(c);
  return r;
}

}  // namespace os_timer_detail

using namespace os_timer_detail;

// The timer registers are written in kernel mode: ERL set and EXL clear around the store, and
// ERET back to the caller. EIE is written back as it was on entry; in this run-time, where IE
// and EIE always agree, the ERET's return to that state turns interrupts back on when they were
// on, as the console does.
void os_timer_kstore32(GuestContext& c, u32 address, u32 value) {
  constexpr u32 PC = 0x113c10;
  const u32 eie = os_status(c) & STATUS_EIE;
  if (eie) {
    do {
      os_di(c, PC);
    } while (os_status(c) & STATUS_EIE);
  }
  const u32 status = ((os_status(c) | STATUS_ERL | STATUS_EXL) ^ STATUS_EXL) | eie;
  cop0_mtc0(c, COP0_STATUS, status);
  mem_store32(address, value);
  cop0_mtc0(c, COP0_ERROREPC, reg_u32(c, R_RA));
  // ERET: ERL cleared, the interrupt state as the Status word now says.
  c.cop0[COP0_STATUS] &= ~STATUS_ERL;
  if (c.cop0[COP0_STATUS] & STATUS_EIE) os_ei(c, PC);
}
GUEST_FUNCTION(os_timer_kstore32, 0x113c10)

void os_timer_put_count(GuestContext& c, u32 value) { os_timer_kstore32(c, T2_COUNT_K, value); }
GUEST_FUNCTION(os_timer_put_count, 0x113c80)

void os_timer_put_mode(GuestContext& c, u32 value) { os_timer_kstore32(c, T2_MODE_K, value); }
GUEST_FUNCTION(os_timer_put_mode, 0x113c90)

void os_timer_put_comp(GuestContext& c, u32 value) { os_timer_kstore32(c, T2_COMP_K, value); }
GUEST_FUNCTION(os_timer_put_comp, 0x113ca0)

s32 os_timer_init(GuestContext& c, u32 source) {
  constexpr u32 PC = 0x113cb0;
  if (s32(state_word(TLS_HANDLER_ID)) >= 0) return TIMER_E_NOT_READY;
  mem_store64(TIMER_STATE + TLS_OVERFLOWS, 0);
  state_set(TLS_IN_USE, 0);
  memset(c, TIMER_POOL, 0, TIMER_COUNTERS * TIMER_RECORD_BYTES);
  state_set(TLS_FREE_HEAD, TIMER_POOL);
  for (u32 i = 0; i < TIMER_COUNTERS; ++i) {
    const u32 r = TIMER_POOL + TIMER_RECORD_BYTES * i;
    mem_store32(r + TC_NEXT, i + 1 < TIMER_COUNTERS ? r + TIMER_RECORD_BYTES : 0);
  }
  os_alarm_pool_init(c);
  const s32 id = os_syscall32(c, PC, SYS_ADD_INTC_HANDLER, INTC_TIMER2, TIMER_IRQ_ENTRY, 0, 0);
  if (id < 0) return TIMER_E_INTC;
  state_set(TLS_HANDLER_ID, u32(id));

  const s32 was_on = os_intr_disable(c);
  // Both interrupt enables; the flags go back as read, which clears any pending one.
  u32 mode = (mem_load32(T2_MODE) & ~MODE_CLKS) | source | MODE_CMPE | MODE_OVFE;
  if (!(mode & MODE_CUE)) {
    mode |= 0xf80;
    os_timer_put_count(c, 0);
    os_timer_put_comp(c, 0xffff);
  }
  os_timer_put_mode(c, mode);
  os_intc_enable(c, INTC_TIMER2);
  if (was_on) os_intr_enable(c);
  return 0;
}
GUEST_FUNCTION(os_timer_init, 0x113cb0)

s32 os_timer_end(GuestContext& c) {
  constexpr u32 PC = 0x113e08;
  if (s32(state_word(TLS_HANDLER_ID)) < 0) return TIMER_E_NOT_READY;
  if (s32(state_word(TLS_IN_USE)) > 0) return TIMER_E_BUSY;
  const s32 was_on = os_intr_disable(c);
  if (os_syscall32(c, PC, SYS_REMOVE_INTC_HANDLER, INTC_TIMER2, state_word(TLS_HANDLER_ID)) == 0) {
    os_intc_disable(c, INTC_TIMER2);
    os_timer_put_mode(c, MODE_EQUF | MODE_OVFF);
    os_timer_put_count(c, 0);
  }
  mem_store64(TIMER_STATE + TLS_OVERFLOWS, 0);
  state_set(TLS_HANDLER_ID, u32(-1));
  if (was_on) os_intr_enable(c);
  return 0;
}
GUEST_FUNCTION(os_timer_end, 0x113e08)

s32 os_timer_clock_source(GuestContext&) {
  if (s32(state_word(TLS_HANDLER_ID)) < 0) return TIMER_E_NOT_READY;
  return s32(mem_load32(T2_MODE) & MODE_CLKS);
}
GUEST_FUNCTION(os_timer_clock_source, 0x113ec0)

s32 os_timer_start(GuestContext& c) {
  const s32 was_on = os_intr_disable(c);
  const u32 m = mem_load32(T2_MODE);
  s32 r = 1;
  if (!(m & MODE_CUE)) {
    os_timer_put_mode(c, (m & ~(MODE_EQUF | MODE_OVFF)) | MODE_CUE);
    os_timer_program_compare(c, os_timer_now_intr(c));
    r = 0;
  }
  if (was_on) os_intr_enable(c);
  return r;
}
GUEST_FUNCTION(os_timer_start, 0x113ef0)

s32 os_timer_stop(GuestContext& c) {
  const s32 was_on = os_intr_disable(c);
  const u32 m = mem_load32(T2_MODE);
  s32 r = 0;
  if (m & MODE_CUE) {
    os_timer_put_mode(c, m & ~(MODE_EQUF | MODE_OVFF | MODE_CUE));
    r = 1;
  }
  if (was_on) os_intr_enable(c);
  return r;
}
GUEST_FUNCTION(os_timer_stop, 0x113f80)

// The time base without the lock: a wrap still pending between the two reads is added locally.
u64 os_timer_now_intr(GuestContext&) {
  u32 count = mem_load32(T2_COUNT) & 0xffff;
  const u32 mode = mem_load32(T2_MODE);
  u64 overflows = mem_load64(TIMER_STATE + TLS_OVERFLOWS);
  if (mode & MODE_OVFF) {
    count = mem_load32(T2_COUNT) & 0xffff;
    overflows += 1;
  }
  return ((overflows << 16) | count) << NOW_SHIFT[mode & MODE_CLKS];
}
GUEST_FUNCTION(os_timer_now_intr, 0x1144f8)

u64 os_timer_now(GuestContext& c) { return locked(c, os_timer_now_intr); }
GUEST_FUNCTION(os_timer_now, 0x114548)

// Programs the compare for the leading run of the schedule list, or for the next wrap when the
// list is empty. A handler walk programs it itself when it ends.
void os_timer_program_compare(GuestContext& c, u64 now) {
  if (s32(state_word(TLS_RUNNING)) >= 0) return;
  const u32 m = mem_load32(T2_MODE);
  u32 r = state_word(TLS_SCHED_HEAD);
  if (r == 0) {
    os_timer_put_comp(c, 0);
    os_timer_put_mode(c, m & ~MODE_OVFF);
    return;
  }
  u64 target = due_time(r);
  for (r = mem_load32(r + TC_NEXT); r != 0; r = mem_load32(r + TC_NEXT)) {
    const u64 due = due_time(r);
    if (due >= target + TIMER_COMPARE_WINDOW) break;
    target = due;
    guest_back_edge(c, 0x114000);
  }
  const u32 shift = irq_shift(m);
  if (s64(target - now) >= s64(TIMER_COMPARE_WINDOW)) {
    os_timer_put_mode(c, m & ~MODE_OVFF);
    os_timer_put_comp(c, u32(target >> shift));
  } else {
    os_timer_put_comp(c, (mem_load32(T2_COUNT) & 0xffff) + (TIMER_COMPARE_WINDOW >> shift));
    os_timer_put_mode(c, m & ~MODE_OVFF);
  }
}
GUEST_FUNCTION(os_timer_program_compare, 0x114000)

void os_timer_sched_insert(GuestContext& c, u32 record) {
  const u64 due = due_time(record);
  u32 prev = 0, next = state_word(TLS_SCHED_HEAD);
  while (next != 0 && due_time(next) <= due) {
    prev = next;
    next = mem_load32(next + TC_NEXT);
    guest_back_edge(c, 0x114190);
  }
  mem_store32(record + TC_PREV, prev);
  mem_store32(record + TC_NEXT, next);
  if (next != 0) mem_store32(next + TC_PREV, record);
  if (prev != 0)
    mem_store32(prev + TC_NEXT, record);
  else
    state_set(TLS_SCHED_HEAD, record);
}
GUEST_FUNCTION(os_timer_sched_insert, 0x114190)

u32 os_timer_sched_remove(GuestContext&, u32 record) {
  const u32 prev = mem_load32(record + TC_PREV), next = mem_load32(record + TC_NEXT);
  if (prev == 0)
    state_set(TLS_SCHED_HEAD, next);
  else
    mem_store32(prev + TC_NEXT, next);
  if (next != 0) mem_store32(next + TC_PREV, prev);
  mem_store32(record + TC_PREV, 0);
  return next;
}
GUEST_FUNCTION(os_timer_sched_remove, 0x114218)

// The timer's interrupt handler (cause 11): runs the handlers of every counter now due, counts
// wraps, reprograms the compare.
s32 os_timer_irq(GuestContext& c, u32, u32, u32 data) {
  constexpr u32 PC = 0x114250;
  const u32 handler_t0 = data;
  if ((mem_load32(T2_MODE) & MODE_EQUF) && state_word(TLS_SCHED_HEAD) != 0) {
    for (u32 r = state_word(TLS_SCHED_HEAD); r != 0;) {
      u32 count = mem_load32(T2_COUNT) & 0xffff;
      const u32 m = mem_load32(T2_MODE);
      const u64 due = due_time(r);
      count = take_wrap(c, m, count);
      const u64 now = irq_now(m, count);
      if (now < due) break;

      const u32 next = os_timer_sched_remove(c, r);
      const u32 id = counter_id(r);
      state_set(TLS_RUNNING, id);
      reg_set_u32(c, R_GP, mem_load32(r + TC_GP));
      reg_set_u32(c, R_T0, handler_t0);
      const u64 value = mem_load64(r + TC_ACCUM) + now - mem_load64(r + TC_START);
      const u64 v = ps2_invoke<u64>(c, mem_load32(r + TC_HANDLER), id, mem_load64(r + TC_TARGET),
                                    value, mem_load32(r + TC_ARG));
      if (v == 0) {
        mem_store32(r + TC_FLAGS, mem_load32(r + TC_FLAGS) & ~TC_ARMED);
      } else if (v == ~u64(0)) {
        mem_store32(r + TC_TAG, 0);
        mem_store32(r + TC_FLAGS, 0);
        mem_store32(r + TC_NEXT, state_word(TLS_FREE_HEAD));
        state_set(TLS_FREE_HEAD, r);
        state_set(TLS_IN_USE, state_word(TLS_IN_USE) - 1);
      } else {
        const u64 step = v > TIMER_MIN_REARM - 1 ? v : TIMER_MIN_REARM;
        mem_store64(r + TC_TARGET, mem_load64(r + TC_TARGET) + step);
        os_timer_sched_insert(c, r);
      }
      r = next;
      guest_back_edge(c, PC);
    }
  }
  state_set(TLS_RUNNING, u32(-1));

  u32 count = mem_load32(T2_COUNT) & 0xffff;
  u32 m = mem_load32(T2_MODE);
  count = take_wrap(c, m, count);
  os_timer_program_compare(c, irq_now(m, count));
  count = mem_load32(T2_COUNT) & 0xffff;
  m = mem_load32(T2_MODE);
  take_wrap(c, m, count);
  os_ei(c, PC);
  return 0;
}
GUEST_FUNCTION(os_timer_irq, 0x114250)

s32 os_counter_alloc_intr(GuestContext&) {
  const u32 f = state_word(TLS_FREE_HEAD);
  if (f == 0) return TIMER_E_NO_RECORD;
  mem_store32(f + TC_HANDLER, 0);
  state_set(TLS_IN_USE, state_word(TLS_IN_USE) + 1);
  mem_store32(f + TC_FLAGS, 0);
  state_set(TLS_FREE_HEAD, mem_load32(f + TC_NEXT));
  const u32 serial = state_word(TLS_SERIAL) + 1;
  state_set(TLS_SERIAL, serial);
  mem_store64(f + TC_ACCUM, 0);
  const u32 tag = ((serial << 1) & 0x3fe) + 1;
  mem_store32(f + TC_TAG, tag);
  return s32((f << 4) | tag);
}
GUEST_FUNCTION(os_counter_alloc_intr, 0x1145c8)

s32 os_counter_alloc(GuestContext& c) { return locked(c, os_counter_alloc_intr); }
GUEST_FUNCTION(os_counter_alloc, 0x114638)

s32 os_counter_free_intr(GuestContext& c, u32 id) {
  const u32 r = counter_record(id);
  if (r == 0) return TIMER_E_BAD_ID;
  if (is_running(id)) return TIMER_E_BUSY;
  if (in_schedule(mem_load32(r + TC_FLAGS))) os_timer_sched_remove(c, r);
  mem_store32(r + TC_TAG, 0);
  mem_store32(r + TC_FLAGS, 0);
  mem_store32(r + TC_NEXT, state_word(TLS_FREE_HEAD));
  state_set(TLS_FREE_HEAD, r);
  state_set(TLS_IN_USE, state_word(TLS_IN_USE) - 1);
  return 0;
}
GUEST_FUNCTION(os_counter_free_intr, 0x114680)

s32 os_counter_free(GuestContext& c, u32 id) { return locked(c, os_counter_free_intr, id); }
GUEST_FUNCTION(os_counter_free, 0x114720)

s32 os_counter_usage_intr(GuestContext&, u32 in_use, u32 free) {
  if (s32(state_word(TLS_HANDLER_ID)) < 0) return TIMER_E_NOT_READY;
  const u32 used = state_word(TLS_IN_USE);
  if (in_use != 0) mem_store32(in_use, used);
  if (free != 0) mem_store32(free, TIMER_COUNTERS - used);
  return 0;
}
GUEST_FUNCTION(os_counter_usage_intr, 0x114770)

s32 os_counter_usage(GuestContext& c, u32 in_use, u32 free) {
  return locked(c, os_counter_usage_intr, in_use, free);
}
GUEST_FUNCTION(os_counter_usage, 0x1147c0)

s32 os_counter_start_intr(GuestContext& c, u32 id) {
  const u32 r = counter_record(id);
  if (r == 0) return TIMER_E_BAD_ID;
  if (is_running(id)) return TIMER_E_BUSY;
  const u32 flags = mem_load32(r + TC_FLAGS);
  if (flags & TC_COUNTING) return 1;
  const u64 start = os_timer_now_intr(c);
  mem_store64(r + TC_START, start);
  mem_store32(r + TC_FLAGS, flags | TC_COUNTING);
  if (flags & TC_ARMED) {
    os_timer_sched_insert(c, r);
    os_timer_program_compare(c, start);
  }
  return 0;
}
GUEST_FUNCTION(os_counter_start_intr, 0x114820)

s32 os_counter_start(GuestContext& c, u32 id) { return locked(c, os_counter_start_intr, id); }
GUEST_FUNCTION(os_counter_start, 0x1148d0)

s32 os_counter_stop_intr(GuestContext& c, u32 id) {
  const u32 r = counter_record(id);
  if (r == 0) return TIMER_E_BAD_ID;
  if (is_running(id)) return TIMER_E_BUSY;
  const u32 flags = mem_load32(r + TC_FLAGS);
  if (!(flags & TC_COUNTING)) return 0;
  const u64 now = os_timer_now_intr(c);
  mem_store64(r + TC_ACCUM, mem_load64(r + TC_ACCUM) + now - mem_load64(r + TC_START));
  mem_store32(r + TC_FLAGS, flags & ~TC_COUNTING);
  if (flags & TC_ARMED) {
    os_timer_sched_remove(c, r);
    os_timer_program_compare(c, now);
  }
  return 1;
}
GUEST_FUNCTION(os_counter_stop_intr, 0x114920)

s32 os_counter_stop(GuestContext& c, u32 id) { return locked(c, os_counter_stop_intr, id); }
GUEST_FUNCTION(os_counter_stop, 0x1149e8)

// Sets a counter's value in place: it keeps its place in the schedule list and the compare is
// not reprogrammed.
u64 os_counter_set_value(GuestContext& c, u32 id, u64 value) {
  const s32 was_on = os_intr_disable(c);
  u64 old = ~u64(0);
  const u32 r = counter_record(id);
  if (r != 0 && !is_running(id)) {
    old = mem_load64(r + TC_ACCUM);
    if (mem_load32(r + TC_FLAGS) & TC_COUNTING) {
      const u64 now = os_timer_now_intr(c);
      old += now - mem_load64(r + TC_START);
      mem_store64(r + TC_START, now);
    }
    mem_store64(r + TC_ACCUM, value);
  }
  if (was_on) os_intr_enable(c);
  return old;
}
GUEST_FUNCTION(os_counter_set_value, 0x114a38)

u64 os_counter_start_time_intr(GuestContext&, u32 id) {
  const u32 r = counter_record(id);
  if (r == 0) return ~u64(0);
  if (!(mem_load32(r + TC_FLAGS) & TC_COUNTING)) return 0;
  return mem_load64(r + TC_START) - mem_load64(r + TC_ACCUM);
}
GUEST_FUNCTION(os_counter_start_time_intr, 0x114b08)

u64 os_counter_start_time(GuestContext& c, u32 id) {
  return locked(c, os_counter_start_time_intr, id);
}
GUEST_FUNCTION(os_counter_start_time, 0x114b50)

u64 os_counter_value_intr(GuestContext& c, u32 id) {
  const u32 r = counter_record(id);
  if (r == 0) return ~u64(0);
  u64 value = mem_load64(r + TC_ACCUM);
  if (mem_load32(r + TC_FLAGS) & TC_COUNTING) value += os_timer_now_intr(c) - mem_load64(r + TC_START);
  return value;
}
GUEST_FUNCTION(os_counter_value_intr, 0x114ba0)

u64 os_counter_value(GuestContext& c, u32 id) { return locked(c, os_counter_value_intr, id); }
GUEST_FUNCTION(os_counter_value, 0x114c10)

// The target is a counter value, not a delay: on a fresh counter started afterwards the handler
// runs target bus clocks after the start.
s32 os_counter_set_handler_intr(GuestContext& c, u32 id, u64 target, u32 handler, u32 arg) {
  const u32 r = counter_record(id);
  if (r == 0) return TIMER_E_BAD_ID;
  if (is_running(id)) return TIMER_E_BUSY;
  u32 flags = mem_load32(r + TC_FLAGS);
  if (in_schedule(flags)) os_timer_sched_remove(c, r);
  mem_store32(r + TC_HANDLER, handler);
  if (handler == 0) {
    flags &= ~TC_ARMED;
    mem_store32(r + TC_FLAGS, flags);
  } else {
    flags |= TC_ARMED;
    mem_store32(r + TC_FLAGS, flags);
    mem_store64(r + TC_TARGET, target);
    mem_store32(r + TC_GP, reg_u32(c, R_GP));
    mem_store32(r + TC_ARG, arg);
    if (flags & TC_COUNTING) os_timer_sched_insert(c, r);
  }
  os_timer_program_compare(c, os_timer_now_intr(c));
  return 0;
}
GUEST_FUNCTION(os_counter_set_handler_intr, 0x114c60)

s32 os_counter_set_handler(GuestContext& c, u32 id, u64 target, u32 handler, u32 arg) {
  return locked(c, os_counter_set_handler_intr, id, target, handler, arg);
}
GUEST_FUNCTION(os_counter_set_handler, 0x114d58)

void os_timer_clocks_to_time(GuestContext&, u64 clocks, u32 seconds, u32 usec) {
  const u32 s = u32(clocks / BUS_CLOCKS_PER_SECOND);
  if (seconds != 0) mem_store32(seconds, s);
  if (usec != 0) {
    const u64 rem = clocks - u64(s) * BUS_CLOCKS_PER_SECOND;
    mem_store32(usec, u32(rem * 1000000 / BUS_CLOCKS_PER_SECOND));
  }
}
GUEST_FUNCTION(os_timer_clocks_to_time, 0x114dd8)

u64 os_timer_time_to_clocks(GuestContext&, u32 seconds, u32 usec) {
  return u64(seconds) * BUS_CLOCKS_PER_SECOND + u64(usec) * BUS_CLOCKS_PER_SECOND / 1000000;
}
GUEST_FUNCTION(os_timer_time_to_clocks, 0x114e80)

f32 os_timer_clocks_to_hz(GuestContext&, u64 clocks) {
  // The compiler run-time's signed conversion; from 2^63 up, twice that of the halved value with
  // its low bit kept for the rounding.
  f32 period;
  if (s64(clocks) >= 0) {
    period = f32(s64(clocks));
  } else {
    const f32 half = f32(s64((clocks >> 1) | (clocks & 1)));
    period = fpu_add(half, half);
  }
  return fpu_div(f32(BUS_CLOCKS_PER_SECOND), period);
}
GUEST_FUNCTION(os_timer_clocks_to_hz, 0x114ef0)

// The compiler run-time's float to unsigned 64-bit conversion: truncation; negative values give
// 0 and values from 2^64 up the largest count.
u64 os_timer_hz_to_clocks(GuestContext&, f32 hz) {
  const f32 clocks = fpu_div(f32(BUS_CLOCKS_PER_SECOND), hz);
  if (!(clocks > 0.0f)) return 0;
  if (clocks >= 18446744073709551616.0f) return ~u64(0);
  return u64(clocks);
}
GUEST_FUNCTION(os_timer_hz_to_clocks, 0x114f48)

// Patches the kernel's own alarms when its timer 3 has no compare interrupt. The run-time shows
// that interrupt enabled, so nothing is patched in this system.
void os_alarm_kernel_patch(GuestContext& c) {
  constexpr u32 PC = 0x113b38;
  if (mem_load32(T3_MODE) & MODE_CMPE) return;
  os_syscall(c, PC, SYS_SET_SYSCALL, mem_load32(APATCH_VEC_A), mem_load32(APATCH_VEC_A + 4));
  os_syscall(c, PC, SYS_KCOPY, APATCH_DEST, APATCH_CODE, APATCH_BYTES);
  os_syscall(c, PC, SYS_KCOPY, APATCH_DEST2, APATCH_CODE2, APATCH_BYTES2);
  os_syscall(c, PC, SYS_FLUSH_CACHE, 0);
  os_syscall(c, PC, SYS_FLUSH_CACHE, 2);
  os_syscall(c, PC, SYS_SET_SYSCALL, mem_load32(APATCH_VEC_B), mem_load32(APATCH_VEC_B + 4));
  for (u32 i = 0; i < 6; ++i) {
    const u32 n = mem_load32(APATCH_KCALL + 8 * i);
    os_syscall(c, PC, SYS_SET_SYSCALL, n, os_syscall32(c, PC, SYS_KCALL, n));
  }
}
GUEST_FUNCTION(os_alarm_kernel_patch, 0x113b38)

}  // namespace guest
