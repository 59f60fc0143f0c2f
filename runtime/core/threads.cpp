#include "runtime/core/threads.h"

#include "runtime/core/pump.h"
#include "runtime/core/startup.h"
#include "runtime/core/state.h"
#include "runtime/host/clock.h"

// With one guest thread there is nothing else to run: the request is consumed.
void thread_switch() { resched_request = false; }

// No other guest thread exists yet: idle from one vertical blank to the next, forcing the pump.
void thread_scheduler_loop() {
  for (;;) {
    event_pump(g_main_context, true);
    host::sleep_ns(host::NS_PER_SECOND * 100 / 5994);
  }
}
