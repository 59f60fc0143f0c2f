// Guest threads on host fibers and their scheduler.
#pragma once

// Gives up the processor to the ready guest thread that should run next (if any).
void thread_switch();

// Runs the remaining guest threads for ever once guest thread 1 has ended.
[[noreturn]] void thread_scheduler_loop();
