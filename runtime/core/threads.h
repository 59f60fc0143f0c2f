// Guest threads on host fibers and their scheduler. Every guest thread runs as a fiber on the
// main host thread, so exactly one runs at a time and switches happen only at kernel calls that
// block or wake, at the end of a thread, at the loop-budget hook and in the idle loop.
#pragma once
#include <csetjmp>
#include <mutex>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

namespace host {
struct Fiber;
}

constexpr u32 THREAD_SLOTS = 256;  // ids 1..255; slot 0 is never used, slot 1 is the main thread

enum ThreadStatus : u32 {
  THS_RUN = 1,
  THS_READY = 2,
  THS_WAIT = 4,
  THS_DORMANT = 16,
};

enum ThreadWait : u32 {
  TSW_NONE = 0,
  TSW_SLEEP = 1,
  TSW_SEMA = 2,
};

struct GuestThread {
  u32 in_use;
  u32 status;
  u32 wait_type;
  u32 wait_id;
  s32 priority;       // current; lower value = more urgent
  s32 init_priority;
  u32 wakeup_count;
  u32 entry, stack, stack_size, gp, attr, option, start_arg;
  u64 ready_stamp;
  GuestContext* context;
  host::Fiber* fiber;
  std::jmp_buf exit_jump;
  u32 started;
  u32 restart;
  bool owns_context;   // false for the main thread's static context
  bool exit_jump_set;
  bool deleted;        // ExitDeleteThread ended it: freed once its fiber is left
};

extern GuestThread guest_threads[THREAD_SLOTS];
extern u32 current_thread_id;
extern u64 ready_stamp;
extern bool dispatch_disabled;
// Held while a slot gains or loses its context, and by the watchdog while it reads the slots.
extern std::mutex thread_slots_lock;

// Start-up of threading: the time base and the first vertical-blank deadline, the main host
// thread as the fiber of guest thread 1 with `main` as its context, the timer and interrupt
// registers, and the watchdog.
void thread_system_init(GuestContext& main);
// The same without the host threads: fresh kernel state with `main` as thread 1 (also what a
// test starts from). Fibers of other threads are deleted.
void kernel_state_reset(GuestContext& main);

// CreateThread on the guest's parameter record; the thread id or -1.
s32 thread_create(u32 param);
void thread_make_ready(u32 id);
// Gives up the processor to the thread that should run next; sleeps and pumps events while
// no thread can run. Returns when this thread is picked again.
void thread_switch();
u32 thread_pick_next();
bool thread_id_valid(u32 id);
// DeleteThread: frees the slot, its fiber and its context.
void thread_delete(u32 id);
// Wakes the longest-waiting thread of semaphore s; 1 when one was woken.
int sema_wake_one(u32 s);
// Slot 1 becomes dormant and the other threads run for ever.
[[noreturn]] void thread_scheduler_loop();
// The current guest thread's context.
GuestContext& guest_current_context();
// ExitThread: the current thread becomes dormant and leaves through its exit jump point.
[[noreturn]] void thread_exit_current();
// ExitDeleteThread: the same, and a created thread is deleted: its id names no thread from now
// on, and its slot, fiber and context are freed as soon as another fiber runs.
[[noreturn]] void thread_exit_delete_current();

// The exit jump point of thread 1, set by main (a longjmp there enters the scheduler loop).
inline std::jmp_buf& thread_main_exit_jump() { return guest_threads[1].exit_jump; }
