// The machine's state as the sweeps compare a run's with a fresh machine's, beside its pictures:
// the words of guest RAM that the game keeps (the run-time's part of low RAM, the program image's
// code and static data, the engine heap) and the kernel's records (threads, alarms, semaphores,
// interrupt and DMAC handlers). Left out: what carries the machine's history by design (the frame
// clocks, the random seeds, the clock-seen word, the game's log of its lines, the IOP command
// batches' largest count, an alarm's due time, a thread's place in the ready queue), the stacks
// (the main thread's and the handlers'), whose words are whatever the last call left, and the
// memory below the program image, the kernel's and the run-time's own (the C library's errno and
// seed among it).
#pragma once
#include <string>

#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"

namespace sweep {

struct MachineState {
  struct Thread {
    u32 in_use, status, wait_type, wait_id;
    s32 priority, init_priority;
    u32 wakeup_count, entry, stack, stack_size, gp, attr, option, start_arg, started, restart;
    bool deleted;
  };
  struct Alarm {
    u32 in_use, handler, arg, gp;
    u16 ticks;
  };
  struct Handler {
    u32 in_use, cause, handler, arg, gp, enabled;
  };
  Thread threads[THREAD_SLOTS];
  Alarm alarms[KERNEL_ALARM_COUNT];
  GuestSema semas[KERNEL_SEMA_COUNT];
  Handler intc[KERNEL_HANDLER_COUNT], dmac[KERNEL_HANDLER_COUNT];
  u64 taken = 0;  // how many times state_take filled it: the worker's reckoning of its pages goes by it
  u8 ram[RAM_SIZE];
};

// Whether the comparison of RAM takes the byte at RAM offset `address` (a region of it; a word
// set aside there is taken all the same).
bool state_compared(u32 address);
// The state now (`*s` may lie in memory a forked child shares).
void state_take(MachineState* s);
// How the machine now differs from `fresh`, in one line, or empty when it does not. The first
// `list` differing words are said on standard error besides, one "[sweep] state:" line each.
// With `ram` false, only the kernel's records are compared.
std::string state_difference(const MachineState& fresh, int list = 32, u32* first_word = nullptr,
                             bool ram = true);

// In the worker, just before it forks a run (sweep_runner.cpp): which of its pages of guest RAM
// differ from each shared state's, brought up to date from the pages written since the last fork,
// so that the run's child compares only those and the pages it wrote itself (sweep_state.cpp).
void state_before_fork();
// The pages of guest RAM the last state_difference in this process compared (every page of the
// state's regions when it could not tell which a run changed).
u32 state_pages_compared();
// Whether this process keeps track of the pages it writes (the shortcut's worker side): false
// where the kernel gives no such tracking, or before the first fork of a run.
bool state_pages_tracked();

// A state in memory that forked children share (a fresh machine's, which a reference run's child
// takes), or nullptr (with `*why`) when there is none.
MachineState* state_shared(std::string* why);
void state_unshare(MachineState* s);
// In a run: a STATE_DIFFERS fault (sweep_runner.h) when the machine's state is not `fresh`'s, its
// line said after `when` ("after frame 8 of the sound level"), about its first word of RAM that
// differs (run::fault_word: the routine of its last store is named).
void state_check(const MachineState& fresh, const std::string& when, bool ram = true);

// Where a run's next level starts from, as a fresh machine's does: its guest time, the frame
// clocks' words and the H-blank counter they read (a game clock paused for other times before, a
// clock updated more or less often), the random generators' seeds (the game's and the C
// library's), the object lists' node counts and the counters that number what the game makes (object serials, registry handles,
// the SIF's call serials and the file service's request serials, the sound manager's serials, the IOP's voice serials and file handles, the SIF's transfer ids
// and the command channel's batch counts).
struct Handover {
  int64_t ns = 0;
  u32 words[16] = {};  // by handed_over_words' order
  u32 clocks[24] = {};  // the frame clocks' words, by clock_words' order
  u32 voice_serial = 0;
  u16 file_serial = 0;  // the file service's request serial
  EeTimer timer0 = {};  // the H-blank counter the frame clocks read: its count and phase
  u32 file_handle = 0;  // the IOP's next file handle
  u32 transfer = 0;     // the SIF's next transfer id
  u32 batch_index = 0;  // which of the command channel's two batches is being filled
};
void handover_take(Handover* h);
// In a run, as its next level is about to load: whether its guest time is the fresh machine's
// `h` (its state can be compared with that machine's only then: every clock, and what the game
// keeps of them, differs else, as it should); and if it is, the clocks' words, the seeds and
// counters are set to the fresh machine's, so that what the level draws and numbers is too (a run whose level drew or
// made less before would otherwise differ in every number it draws and every object it makes).
bool handover_join(const Handover& h);

// Where a word of guest RAM lies, as the state's lines name it: its symbol (guest_symbols.h) and
// region, or the heap block it lies in.
std::string state_place(u32 address);

}  // namespace sweep
