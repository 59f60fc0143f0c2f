#include "runtime/core/threads.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/core/calls.h"
#include "runtime/core/diagnostics.h"
#include "runtime/core/fatal.h"
#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/gs/profiler.h"
#include "runtime/host/clock.h"
#include "runtime/host/fiber.h"
#include "runtime/iop/sif.h"

GuestThread guest_threads[THREAD_SLOTS];
u32 current_thread_id = 1;
u64 ready_stamp = 0;
bool dispatch_disabled = false;
std::mutex thread_slots_lock;

namespace {

constexpr u32 THREAD_STACK_RESERVE = 672;  // the kernel keeps this much below the stack top

// Highest slot ever handed out: the scheduler's scans stop there.
u32 g_slot_high = 1;
// Threads that ExitDeleteThread deleted and whose slots are not freed yet.
u32 g_deleted_count = 0;

void thread_fiber_entry(void* arg);

void thread_slot_free(GuestThread& t) {
  if (!t.in_use) return;
  GuestContext* context = nullptr;
  {
    std::lock_guard<std::mutex> hold(thread_slots_lock);
    if (t.owns_context) context = t.context;
    host::fiber_delete(t.fiber);
    t = GuestThread{};
  }
  delete context;
}

// Frees the slots of deleted threads, except the one whose fiber runs this: a fiber cannot free
// its own stack.
void free_deleted_slots() {
  if (g_deleted_count == 0) return;
  host::Fiber* const self = host::fiber_current();
  for (u32 i = 2; i <= g_slot_high; ++i) {
    GuestThread& t = guest_threads[i];
    if (!t.in_use || !t.deleted || t.fiber == self) continue;
    thread_slot_free(t);
    --g_deleted_count;
  }
}

// The time that is left until the earliest deadline is slept away, then the pump runs even
// with interrupts disabled, so that vertical blanks, alarms and timers still wake threads.
void idle_wait() {
  double wait = next_deadline() - time_now();
  if (wait > 0) host::sleep_ns(int64_t(std::ceil(wait * double(host::NS_PER_SECOND))));
  event_pump(guest_current_context(), true);
}

[[noreturn]] void jump_to_exit(GuestThread& t) {
  if (!t.exit_jump_set) guest_fatal("guest thread has no exit point");
  std::longjmp(t.exit_jump, 1);
}

// Body of every created thread's fiber. Comes back to the jump point on ExitThread and on a
// restart; waits while dormant, then runs the entry with a fresh context.
void thread_fiber_entry(void* arg) {
  const u32 id = u32(reinterpret_cast<uintptr_t>(arg));
  GuestThread& t = guest_threads[id];
  setjmp(t.exit_jump);
  t.exit_jump_set = true;
  for (;;) {
    free_deleted_slots();
    while (t.status == THS_DORMANT) thread_switch();
    // Starting from the entry anyway: a restart asked for before the first run is consumed.
    t.restart = 0;
    GuestContext& c = *t.context;
    u8* ram = c.ram;
    u8* spr = c.spr;
    Reg128 vf[32];
    u32 vi[32];
    Reg128 acc = c.vu_acc;
    std::memcpy(vf, c.vf, sizeof vf);
    std::memcpy(vi, c.vi, sizeof vi);
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.vf, vf, sizeof vf);
    std::memcpy(c.vi, vi, sizeof vi);
    c.vu_acc = acc;
    c.ram = ram;
    c.spr = spr;
    c.vf[0].w[3] = 0x3f800000;
    reg_set_u32(c, R_A0, t.start_arg);
    reg_set_u32(c, R_GP, t.gp);
    reg_set_u32(c, R_RA, 0);
    reg_set_u32(c, R_SP, t.stack + t.stack_size - THREAD_STACK_RESERVE);
    ps2_call(c, t.entry);
    t.status = THS_DORMANT;
  }
}

}  // namespace

void kernel_state_reset(GuestContext& main) {
  for (u32 i = 2; i < THREAD_SLOTS; ++i) thread_slot_free(guest_threads[i]);
  guest_threads[0] = GuestThread{};
  GuestThread& t = guest_threads[1];
  std::lock_guard<std::mutex> hold(thread_slots_lock);
  t = GuestThread{};
  t.in_use = 1;
  t.status = THS_RUN;
  t.started = 1;
  t.context = &main;
  t.fiber = host::fiber_current();
  g_slot_high = 1;
  g_deleted_count = 0;
  current_thread_id = 1;
  ready_stamp = 0;
  dispatch_disabled = false;
  resched_request = false;
  kernel_records_reset();
  timers_init();
  pump_reset();
}

s32 thread_create(u32 p) {
  free_deleted_slots();
  u32 id = 2;
  while (id < THREAD_SLOTS && guest_threads[id].in_use) ++id;
  if (id >= THREAD_SLOTS) return -1;
  auto* context = new GuestContext{};
  context->ram = g_ram;
  context->spr = g_spr;
  std::lock_guard<std::mutex> hold(thread_slots_lock);
  GuestThread& t = guest_threads[id];
  t = GuestThread{};
  t.in_use = 1;
  t.status = THS_DORMANT;
  t.entry = mem_load32(p + 4);
  t.stack = mem_load32(p + 8);
  t.stack_size = mem_load32(p + 12);
  t.gp = mem_load32(p + 16);
  t.priority = t.init_priority = s32(mem_load32(p + 20));
  t.attr = mem_load32(p + 28);
  t.option = mem_load32(p + 32);
  t.context = context;
  t.owns_context = true;
  if (id > g_slot_high) g_slot_high = id;
  t.fiber = host::fiber_create(thread_fiber_entry, reinterpret_cast<void*>(uintptr_t(id)));
  if (!t.fiber) guest_fatal("CreateFiberEx failed");
  return s32(id);
}

void thread_delete(u32 id) { thread_slot_free(guest_threads[id]); }

bool thread_id_valid(u32 id) {
  return id - 1 < THREAD_SLOTS - 1 && guest_threads[id].in_use && !guest_threads[id].deleted;
}

void thread_make_ready(u32 id) {
  GuestThread& t = guest_threads[id];
  t.ready_stamp = ++ready_stamp;
  t.status = THS_READY;
  if (in_pump || t.priority < guest_threads[current_thread_id].priority) resched_request = true;
}

u32 thread_pick_next() {
  u32 best = 0;
  for (u32 i = 1; i <= g_slot_high; ++i) {
    const GuestThread& t = guest_threads[i];
    if (!t.in_use || (t.status != THS_RUN && t.status != THS_READY)) continue;
    if (best == 0) {
      best = i;
      continue;
    }
    const GuestThread& b = guest_threads[best];
    if (t.priority < b.priority || (t.priority == b.priority && t.ready_stamp < b.ready_stamp))
      best = i;
  }
  return best;
}

void thread_switch() {
  resched_request = false;
  const u32 self = current_thread_id;
  GuestThread& cur = guest_threads[self];
  if (dispatch_disabled && cur.status == THS_RUN) return;
  u32 next = thread_pick_next();
  while (next == 0) {
    idle_wait();
    next = thread_pick_next();
  }
  if (next == self) {
    cur.status = THS_RUN;
    return;
  }
  if (cur.status == THS_RUN) {
    cur.status = THS_READY;
    cur.ready_stamp = ++ready_stamp;
  }
  GuestThread& n = guest_threads[next];
  vu0_regs_copy(*n.context, *cur.context);
  current_thread_id = next;
  n.status = THS_RUN;
  host::fiber_switch(n.fiber);
  free_deleted_slots();
  // Picked again. A StartThread while this thread was away restarts it from its entry.
  if (cur.restart) {
    cur.restart = 0;
    jump_to_exit(cur);
  }
}

int sema_wake_one(u32 s) {
  u32 best = 0;
  for (u32 i = 1; i <= g_slot_high; ++i) {
    const GuestThread& t = guest_threads[i];
    if (!t.in_use || t.status != THS_WAIT || t.wait_type != TSW_SEMA || t.wait_id != s) continue;
    if (best == 0 || t.ready_stamp < guest_threads[best].ready_stamp) best = i;
  }
  if (best == 0) return 0;
  GuestThread& t = guest_threads[best];
  t.wait_type = TSW_NONE;
  reg_set_u64(*t.context, R_V0, s);
  if (s < KERNEL_SEMA_COUNT) guest_semas[s].waiters -= 1;
  thread_make_ready(best);
  return 1;
}

void thread_scheduler_loop() {
  for (;;) {
    guest_threads[1].status = THS_DORMANT;
    thread_switch();
  }
}

GuestContext& guest_current_context() { return *guest_threads[current_thread_id].context; }

void thread_exit_current() {
  GuestThread& t = guest_threads[current_thread_id];
  t.status = THS_DORMANT;
  jump_to_exit(t);
}

void thread_exit_delete_current() {
  GuestThread& t = guest_threads[current_thread_id];
  if (t.owns_context && !t.deleted) {
    t.deleted = true;
    ++g_deleted_count;
  }
  thread_exit_current();
}

void thread_system_init(GuestContext& main) {
  kernel_state_reset(main);
  iop_init();
  watchdog_start();
  profiler_start();
}
