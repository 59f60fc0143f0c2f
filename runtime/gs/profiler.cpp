// Sampling profiler: SIGPROF from a per-thread CPU-independent timer (SIGEV_THREAD_ID) lands on
// the target thread; the handler pushes the interrupted address into a single-producer ring,
// the sampler thread folds the ring into the sample table and prints the reports. Symbols and
// lines come from libdwfl, with dladdr as the fallback.
#include "runtime/gs/profiler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/host/clock.h"
#include "runtime/host/diag.h"
#include "runtime/host/dynamic_library.h"
#include "runtime/host/env.h"

namespace gs_profiler {

// A slot with a count of zero is free, whatever its address says, so clearing the table to zero
// bytes empties it. On the sampling path the signal handler never touches the table: samples reach
// it through the ring, on the sampler thread, which is why its fields are not atomic.
struct Slot {
  u64 address;
  u32 count;
};
Slot table[PROFILER_SLOTS];
u32 total = 0;

struct FuncEntry {
  u64 address;
  u32 samples;
  char name[96];
};
constexpr int FUNC_ENTRIES = 4096;
// Scratch space for one report at a time. An entry is filled in when the report claims it, so
// nothing carries over from the report before.
FuncEntry funcs[FUNC_ENTRIES];

struct LineEntry {
  u32 line;
  char file[40];
  u32 samples;
};
constexpr int LINE_ENTRIES = 2048;
LineEntry lines[LINE_ENTRIES];

std::atomic<pid_t> target{0};
std::atomic<bool> sampling{false};
u64 window_lo = 0, window_hi = 0;  // read by the signal handler; set before the timer runs

// Samples travel from the signal handler (one producer: the target thread) to the sampler.
constexpr u32 RING = 1 << 16;
u64 ring[RING];
// Both indices run freely and wrap at 2^32, which RING divides, so the unsigned difference is the
// fill level even across the wrap: head 5 and tail 0xFFFFFFFE give 7.
std::atomic<u32> ring_head{0}, ring_tail{0};

// Runs on the interrupted thread at any instruction, so it takes no lock and allocates nothing.
void on_sample(int, siginfo_t*, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  const u64 ip = u64(uc->uc_mcontext.gregs[REG_RIP]);
  const u64 sp = u64(uc->uc_mcontext.gregs[REG_RSP]);
  u64 word = 0;
  // On x86-64 a call leaves the return address at RSP. The stack is read only for an address
  // inside the window, where that word can name the caller.
  if (ip >= window_lo && ip < window_hi && sp) std::memcpy(&word, reinterpret_cast<void*>(sp), 8);
  const u32 head = ring_head.load(std::memory_order_relaxed);
  if (head - ring_tail.load(std::memory_order_acquire) >= RING) return;  // full: dropped
  ring[head % RING] = profiler_attribute(ip, word);
  // Release publishes the stored sample before the new head; drain's acquire load of the head
  // pairs with it.
  ring_head.store(head + 1, std::memory_order_release);
}

void drain() {
  u32 tail = ring_tail.load(std::memory_order_relaxed);
  const u32 head = ring_head.load(std::memory_order_acquire);
  for (; tail != head; ++tail) profiler_record(ring[tail % RING]);
  // Hands the slots back only after they have been read; an earlier store would let the handler
  // overwrite samples not yet counted.
  ring_tail.store(tail, std::memory_order_release);
}

// The C library's memory copy and fill routines: time in them counts for their callers.
void find_library_window() {
  void* copy = dlsym(RTLD_DEFAULT, "memcpy");
  void* fill = dlsym(RTLD_DEFAULT, "memset");
  // With either routine missing the window keeps its bounds, and while these are equal every
  // sample counts at its own address.
  if (!copy || !fill) return;
  u64 lo = u64(copy) < u64(fill) ? u64(copy) : u64(fill);
  // Starts at the page of the lower routine and spans 128 KiB: a routine at 0x1a2b40 gives
  // 0x1a2000 up to, not including, 0x1c2000.
  profiler_set_library_window(lo & ~u64(0xFFF), (lo & ~u64(0xFFF)) + 0x20000);
}

// The clock is wall time, not CPU time, so the target is also sampled while it waits. ok tells the
// caller whether there is a timer to delete later.
timer_t arm_timer(pid_t tid, bool& ok) {
  timer_t id{};
  sigevent sev{};
  sev.sigev_notify = SIGEV_THREAD_ID;
  sev.sigev_signo = SIGPROF;
  sev._sigev_un._tid = tid;
  ok = timer_create(CLOCK_MONOTONIC, &sev, &id) == 0;
  if (!ok) return id;
  itimerspec every{};
  every.it_interval.tv_nsec = 1000000;
  // The first expiry must not be zero, as that would leave the timer disarmed.
  every.it_value.tv_nsec = 1000000;
  timer_settime(id, 0, &every, nullptr);
  return id;
}

void sampler_thread() {
  pid_t armed = 0;
  timer_t timer{};
  bool have_timer = false;
  s64 period_start = host::clock_now_ns();
  for (;;) {
    const pid_t want = target.load();
    // A change of target takes effect on the next pass, about 10 ms later. A failed arming is not
    // tried again until the target changes.
    if (want != armed) {
      if (have_timer) timer_delete(timer);
      timer = arm_timer(want, have_timer);
      armed = want;
    }
    // At one sample a millisecond a pass finds about ten, while the ring holds 65536, roughly 65
    // seconds' worth, so sampling goes on while a report is being printed.
    host::sleep_ns(10 * 1000000);
    drain();
    if (host::clock_now_ns() - period_start > 10 * host::NS_PER_SECOND) {
      profiler_report();
      period_start = host::clock_now_ns();
    }
  }
}

// Symbol of an address: name (demangled), start, module base.
struct Symbol {
  std::string name;
  u64 start = 0;
  u64 module_base = 0;
  bool found = false;
};

std::string demangle(const char* name) {
  int status = 0;
  // The result is allocated with malloc and freed here; a name that is not a mangled C++ one fails
  // the call and is returned as it stands.
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  std::free(d);
  return out;
}

// libdw, opened when the first report is printed (runtime/host/dynamic_library.h).
constexpr const char* DW_LIBRARY = "libdw.so.1";
#define GS_PROFILER_DW_FUNCTIONS(X)  \
  X(dwfl_begin)                      \
  X(dwfl_end)                        \
  X(dwfl_linux_proc_report)          \
  X(dwfl_report_end)                 \
  X(dwfl_addrmodule)                 \
  X(dwfl_module_info)                \
  X(dwfl_module_addrinfo)            \
  X(dwfl_module_getsrc)              \
  X(dwfl_lineinfo)                   \
  X(dwfl_linux_proc_find_elf)        \
  X(dwfl_standard_find_debuginfo)

struct DwApi {
// The member has the function's own name, so the leading :: is what makes decltype refer to the
// libdwfl declaration.
#define GS_PROFILER_DW_ENTRY(name) decltype(&::name) name = nullptr;
  GS_PROFILER_DW_FUNCTIONS(GS_PROFILER_DW_ENTRY)
#undef GS_PROFILER_DW_ENTRY
};

const DwApi& dw() {
  static const DwApi api = [] {
    DwApi a;
    void* library = host::library_open(DW_LIBRARY, "the profiler's symbols and lines");
#define GS_PROFILER_DW_LOAD(name) host::library_function(library, DW_LIBRARY, #name, a.name);
    GS_PROFILER_DW_FUNCTIONS(GS_PROFILER_DW_LOAD)
#undef GS_PROFILER_DW_LOAD
    return a;
  }();
  return api;
}

// Built afresh for each report, so modules loaded since the last one are seen. The session keeps
// pointers to callbacks and debuginfo_path, so the object must stay in place while it is open.
struct Symbols {
  Dwfl* dwfl = nullptr;
  Dwfl_Callbacks callbacks{};
  char* debuginfo_path = nullptr;

  Symbols() {
    callbacks.find_elf = dw().dwfl_linux_proc_find_elf;
    callbacks.find_debuginfo = dw().dwfl_standard_find_debuginfo;
    callbacks.debuginfo_path = &debuginfo_path;
    dwfl = dw().dwfl_begin(&callbacks);
    // Both calls return 0 on success. On failure the session is closed and left null, which sends
    // lookup to dladdr and makes line_of return false.
    if (dwfl && (dw().dwfl_linux_proc_report(dwfl, getpid()) != 0 ||
                 dw().dwfl_report_end(dwfl, nullptr, nullptr) != 0)) {
      dw().dwfl_end(dwfl);
      dwfl = nullptr;
    }
  }
  ~Symbols() {
    if (dwfl) dw().dwfl_end(dwfl);
  }

  Symbol lookup(u64 address) {
    Symbol s;
    if (Dwfl_Module* m = dwfl ? dw().dwfl_addrmodule(dwfl, address) : nullptr) {
      Dwarf_Addr base = 0;
      dw().dwfl_module_info(m, nullptr, &base, nullptr, nullptr, nullptr, nullptr, nullptr);
      s.module_base = base;
      GElf_Off offset = 0;
      GElf_Sym sym;
      if (const char* name =
              dw().dwfl_module_addrinfo(m, address, &offset, &sym, nullptr, nullptr, nullptr)) {
        s.name = demangle(name);
        // The offset is the distance into the symbol: address 0x401234 with offset 0x34 starts at
        // 0x401200. The report groups samples by this start.
        s.start = address - offset;
        s.found = true;
        return s;
      }
    }
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(address), &info)) {
      s.module_base = u64(info.dli_fbase);
      if (info.dli_sname) {
        s.name = demangle(info.dli_sname);
        s.start = u64(info.dli_saddr);
        s.found = true;
      }
    }
    return s;
  }

  // File name (after the last '/') and line of an address, when known.
  bool line_of(u64 address, std::string& file, u32& line) {
    Dwfl_Module* m = dwfl ? dw().dwfl_addrmodule(dwfl, address) : nullptr;
    Dwfl_Line* l = m ? dw().dwfl_module_getsrc(m, address) : nullptr;
    if (!l) return false;
    int lineno = 0;
    const char* path = dw().dwfl_lineinfo(l, nullptr, &lineno, nullptr, nullptr, nullptr);
    if (!path) return false;
    const char* slash = std::strrchr(path, '/');
    file = slash ? slash + 1 : path;
    line = u32(lineno);
    return true;
  }
};

// Percentage of all samples in the period; an empty period divides by 1 instead of 0.
double share(u32 samples) { return 100.0 / double(total ? total : 1) * double(samples); }

}  // namespace gs_profiler

using namespace gs_profiler;

u64 profiler_attribute(u64 ip, u64 word_at_sp) {
  return ip >= window_lo && ip < window_hi && word_at_sp ? word_at_sp : ip;
}

void profiler_set_library_window(u64 lo, u64 hi) {
  window_lo = lo;
  window_hi = hi;
}

bool profiler_record(u64 address) {
  // Instructions are spread by address / 4: 0x1000 gives 1024 * 31153 = 31900672, whose low 16
  // bits are slot 50176. The mask needs PROFILER_SLOTS to be a power of two.
  u32 slot = u32(u32(address >> 2) * 31153u) & (PROFILER_SLOTS - 1);
  bool stored = false;
  for (u32 probe = 0; probe < PROFILER_PROBES; ++probe, slot = (slot + 1) & (PROFILER_SLOTS - 1)) {
    Slot& s = table[slot];
    // Slots are never freed one by one, so the first free slot proves the address is not further
    // along.
    if (s.count == 0 || s.address == address) {
      s.address = address;
      ++s.count;
      stored = true;
      break;
    }
  }
  // Counts dropped samples too, so the shares in a report stay relative to everything sampled.
  ++total;
  return stored;
}

u32 profiler_total() { return total; }

void profiler_reset() {
  std::memset(table, 0, sizeof table);
  total = 0;
  target.store(0);
  window_lo = window_hi = 0;
  ring_head.store(0);
  ring_tail.store(0);
}

void profiler_report() {
  Symbols symbols;
  int func_count = 0;
  for (const Slot& s : table) {
    if (!s.count) continue;
    Symbol sym = symbols.lookup(s.address);
    const char* name = sym.found ? sym.name.c_str() : "?";
    // Far from the symbol's start, the nearest symbol may not be the function that was running, so
    // the raw offsets are printed as well.
    if (sym.found && s.address - sym.start > 4096 && s.count > 2)
      host::diag("[prof] raw %u samples at %s+0x%llx (module rva 0x%llx)\n", s.count, name,
                 (unsigned long long)(s.address - sym.start),
                 (unsigned long long)(s.address - sym.module_base));
    // Addresses in one function merge under its start; one without a symbol stands alone, under
    // the name "?".
    const u64 key = sym.found ? sym.start : s.address;
    int i = 0;
    while (i < func_count && funcs[i].address != key) ++i;
    if (i == func_count) {
      if (func_count == FUNC_ENTRIES) continue;  // dropped
      funcs[i].address = key;
      funcs[i].samples = 0;
      std::snprintf(funcs[i].name, sizeof funcs[i].name, "%s", name);
      ++func_count;
    }
    funcs[i].samples += s.count;
  }
  host::diag("[prof] %u samples, top functions:\n", total);
  for (int n = 0; n < 25; ++n) {
    int best = -1;
    for (int i = 0; i < func_count; ++i)
      if (funcs[i].samples && (best < 0 || funcs[i].samples > funcs[best].samples)) best = i;
    if (best < 0) break;
    host::diag("[prof] %5.1f%%  %s\n", share(funcs[best].samples), funcs[best].name);
    // Zeroing the printed entry lets the next pass find the runner-up, without sorting. Among
    // equals the earlier entry wins.
    funcs[best].samples = 0;
  }

  const char* mode = host::env_get("PS2_PROFILE");
  if (mode && std::strcmp(mode, "lines") == 0) {
    int line_count = 0;
    for (const Slot& s : table) {
      std::string file;
      u32 line = 0;
      // Samples with no known line are left out here but stay in the total, so these shares may
      // add up to less than 100.
      if (!s.count || !symbols.line_of(s.address, file, line)) continue;
      int i = 0;
      while (i < line_count && !(lines[i].line == line && file == lines[i].file)) ++i;
      if (i == line_count) {
        if (line_count == LINE_ENTRIES) continue;
        lines[i].line = line;
        lines[i].samples = 0;
        std::snprintf(lines[i].file, sizeof lines[i].file, "%s", file.c_str());
        ++line_count;
      }
      lines[i].samples += s.count;
    }
    for (int n = 0; n < 30; ++n) {
      int best = -1;
      for (int i = 0; i < line_count; ++i)
        if (lines[i].samples && (best < 0 || lines[i].samples > lines[best].samples)) best = i;
      if (best < 0) break;
      host::diag("[prof]   %5.1f%%  %s:%lu\n", share(lines[best].samples), lines[best].file,
                 (unsigned long)lines[best].line);
      lines[best].samples = 0;
    }
  }
  // Cleared only now because the line pass walks the table again. Samples still in the ring count
  // towards the next report.
  std::memset(table, 0, sizeof table);
  total = 0;
}

void profiler_target_gs_thread(pid_t thread) {
  if (host::env_set("PS2_PROFILE_GS")) target.store(thread);
}

void profiler_start() {
  // The environment is tested first, so the flag is set only when profiling is wanted; the
  // exchange lets a single call go on.
  if (!host::env_set("PS2_PROFILE") || sampling.exchange(true)) return;
  // A target already chosen by the GS thread is kept.
  if (target.load() == 0) target.store(gettid());
  find_library_window();
  struct sigaction sa{};
  sa.sa_sigaction = on_sample;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  // The handler must be in place before the sampler thread arms the timer, since an unhandled
  // SIGPROF ends the process. SA_RESTART resumes interrupted system calls where the kernel allows
  // it.
  sigaction(SIGPROF, &sa, nullptr);
  std::thread(sampler_thread).detach();  // runs until the process ends
}
