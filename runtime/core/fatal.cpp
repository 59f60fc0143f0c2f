#include "runtime/core/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/core/fatal_stop.h"
#include "runtime/core/memory.h"

#ifdef TARVEK_FUZZING
#include <atomic>

#include "runtime/host/fiber.h"

namespace {
// Scopes alive on any host thread, and the fiber of the innermost one on this thread.
std::atomic<int> g_stop_scopes{0};
thread_local void* t_stop_fiber = nullptr;
}  // namespace

GuestFatalScope::GuestFatalScope() : saved_(t_stop_fiber) {
  t_stop_fiber = host::fiber_current();
  ++g_stop_scopes;
}
GuestFatalScope::~GuestFatalScope() {
  --g_stop_scopes;
  t_stop_fiber = saved_;
}
#endif

void guest_fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
#ifdef TARVEK_FUZZING
  if (g_stop_scopes > 0) {
    if (t_stop_fiber == host::fiber_current()) throw GuestFatalStop{};
    std::abort();
  }
#endif
  std::_Exit(1);  // no clean-up: other host threads may still be touching guest state
}

namespace {
// The watchdog and a fatal path may dump at the same moment: one file is written at a time.
std::mutex g_ramdump_lock;
}  // namespace

void guest_ramdump_to(const char* file_name) {
  if (!g_ram) return;
  std::lock_guard<std::mutex> hold(g_ramdump_lock);
  std::FILE* f = std::fopen(file_name, "wb");
  if (!f) return;
  std::fwrite(g_ram, 1, RAM_SIZE, f);
  std::fclose(f);
}

void guest_ramdump() { guest_ramdump_to("ramdump.bin"); }

void guest_break(GuestContext& c, u32 pc, u32 code) {
  guest_ramdump();
  guest_fatal("break 0x%x at 0x%08x (ra=0x%08x)", code, pc, reg_u32(c, R_RA));
}

void guest_unimplemented(GuestContext& c, u32 pc, u32 word, const char* name) {
  guest_ramdump();
  guest_fatal("unimplemented %s (%08x) at 0x%08x (ra=0x%08x)", name, word, pc, reg_u32(c, R_RA));
}
