// Write watch: every store into a watched 16-byte granule is reported with the host call chain
// that made it (PS2_WATCH=addr[,addr], from frame PS2_WATCH_FROM on). The page at address 0's
// report names the translated function that reached it from the same chain.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

namespace {

constexpr int WATCH_REPORT_LIMIT = 400;
host::DiagLimit g_report_limit(WATCH_REPORT_LIMIT);

// Demangled name of a host code address, or "?".
std::string symbol_name(void* pc) {
  Dl_info info;
  if (!dladdr(pc, &info) || !info.dli_sname) return "?";
  int status = 0;
  char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : info.dli_sname;
  std::free(plain);
  size_t paren = name.find('(');  // the name without its parameter list
  if (paren != std::string::npos) name.resize(paren);
  return name;
}

// The same, kept for each code address met: every access of the page asks for its routine (its
// line is one per routine), and a loop that reaches it asks from the same places each time.
std::mutex g_names_mutex;
std::unordered_map<void*, std::string> g_names;
std::string symbol_name_kept(void* pc) {
  const std::lock_guard hold(g_names_mutex);
  if (auto it = g_names.find(pc); it != g_names.end()) return it->second;
  if (g_names.size() >= 4096) g_names.clear();
  return g_names.emplace(pc, symbol_name(pc)).first->second;
}

// The run-time's own store path and ps2_call say nothing about who stored.
bool is_store_path(const std::string& name) {
  return name.starts_with("mem_store") || name.starts_with("void mem_store") ||
         name.find("mem_watch") != std::string::npos || name == "ps2_call";
}

// The (first) guest entry of the translated function of that name, 0 for none.
u32 guest_entry_named(const std::string& name) {
  static const std::unordered_map<std::string, u32> entries = [] {
    std::unordered_map<std::string, u32> by_name;
    for (u32 i = 0; i < guest_function_count; ++i)
      by_name.emplace(guest_function_names[i], guest_function_table[i].start);
    return by_name;
  }();
  const auto it = entries.find(name);
  return it == entries.end() ? 0 : it->second;
}

}  // namespace

std::string mem_access_origin(AccessRoutine* innermost) {
  void* frames[32];
  const int n = backtrace(frames, 32);
  std::string first, chain, last;
  int named = 0;
  AccessRoutine found;
  // Past the chain's third name only while the innermost routine of the table is still sought.
  for (int i = 1; i < n && (named < 3 || (innermost != nullptr && found.entry == 0)); ++i) {
    std::string name = symbol_name_kept(frames[i]);  // frame 0 is this function
    if (name == "?" || name.starts_with("mem_") || name.find(" mem_") != std::string::npos ||
        name.find("::libc_bytes::") != std::string::npos)
      continue;
    const size_t ns = name.find("guest::");
    if (ns == std::string::npos) {
      if (first.empty()) first = name;
      continue;
    }
    // The innermost translated functions, or guest library routines, that reached it: the first
    // made the access, the next two called it. A table entry's wrapper is named by its body,
    // which it may hold inlined, and is not named again after it.
    if (name.ends_with("_entry")) name.resize(name.size() - 6);
    if (name == last) continue;
    last = name;
    found.translated = true;
    const u32 entry = guest_entry_named(name.substr(ns + 7));
    if (found.entry == 0) found.entry = entry;
    if (named >= 3) continue;
    if (named == 0 && entry != 0) {
      char at[24];
      std::snprintf(at, sizeof at, " (%08x)", entry);
      name += at;
    }
    chain += (named++ == 0 ? "" : " < ") + name;
  }
  if (innermost != nullptr) *innermost = found;
  return chain.empty() ? first : chain;
}

void (*mem_watch_hook)(u32 address, const void* data, u32 length) = nullptr;

void mem_watch_report(u32 address, const void* data, u32 length) {
  if (mem_watch_hook != nullptr) return mem_watch_hook(address, data, length);
  const int64_t from_frame = host::env_int("PS2_WATCH_FROM", 0);
  if (int64_t(vsync_count.load(std::memory_order_relaxed)) < from_frame) return;
  if (!g_report_limit.take()) return;

  void* frames[25];
  int n = backtrace(frames, 25);
  std::string chain;
  for (int i = 1; i < n && chain.size() < 600; ++i) {  // frame 0 is this function
    std::string name = symbol_name(frames[i]);
    if (is_store_path(name)) continue;
    if (!chain.empty()) chain += " < ";
    chain += name;
  }
  if (chain.size() > 639) chain.resize(639);

  u32 words[4] = {0, 0, 0, 0};
  std::memcpy(words, data, length < 16 ? length : 16);
  host::diag("[wstore] f%d %08x <- %d bytes %08x %08x %08x %08x (%g %g %g) by %s\n",
             int(vsync_count.load(std::memory_order_relaxed)), address, int(length), words[0],
             words[1], words[2], words[3], double(f32_from_bits(words[0])),
             double(f32_from_bits(words[1])), double(f32_from_bits(words[2])), chain.c_str());
}
