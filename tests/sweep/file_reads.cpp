#include "tests/sweep/file_reads.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "runtime/core/memory.h"
#include "runtime/host/paths.h"
#include "runtime/iop/kvfile.h"
#include "tests/sweep/sweep_state.h"

namespace sweep {

namespace {

// The shared maps: a finished flag, then for each file a whole-read flag and one flag per byte.
struct ReadMaps {
  u8* base = nullptr;
  size_t bytes = 0;
  std::vector<size_t> at;     // each file's whole-read flag; its bytes' flags follow
  std::vector<u32> sizes;
};
ReadMaps g_maps;
std::map<std::string, size_t> g_read_index;  // a file's host path, made canonical -> its number

// The child's side.
struct ReadLanding {
  size_t file;
  u32 offset, bytes;
  u32 ram;  // where in RAM it landed
  ReadPlay play;
};
std::vector<ReadLanding> g_landings;
std::unordered_map<u32, std::vector<u32>> g_on_page;  // page -> the landings on it
std::vector<u8> g_protected;                           // by page
ReadPlay g_play = ReadPlay::NONE;
size_t g_page_bytes = 4096;
struct sigaction g_before_segv, g_before_bus;
std::unordered_map<std::string, size_t> g_read_known;  // a path as a reader gave it -> its file, or npos
// The pages a landing opened for its own write, and whether they were protected.
std::vector<std::pair<u32, bool>> g_opened;

constexpr size_t NO_FILE = ~size_t(0);

size_t file_of(const std::filesystem::path& p) {
  const std::string raw = p.string();
  if (const auto it = g_read_known.find(raw); it != g_read_known.end()) return it->second;
  std::error_code ec;
  const auto it = g_read_index.find(std::filesystem::weakly_canonical(p, ec).string());
  const size_t i = ec || it == g_read_index.end() ? NO_FILE : it->second;
  g_read_known.emplace(raw, i);
  return i;
}

void mark_read(size_t file, u32 offset, u32 n) {
  const u32 size = g_maps.sizes[file];
  if (offset >= size) return;
  std::memset(g_maps.base + g_maps.at[file] + 1 + offset, 1, std::min(n, size - offset));
}

// False when the page's protection could not be changed.
bool page_protect(u32 page, bool on) {
  if (mprotect(g_ram + size_t(page) * g_page_bytes, g_page_bytes, on ? PROT_NONE : PROT_READ | PROT_WRITE) != 0)
    return false;
  g_protected[page] = on;
  return true;
}

// Every landing on a page read, for its bytes there.
void page_read(u32 page) {
  const u64 from = u64(page) * g_page_bytes, to = from + g_page_bytes;
  if (const auto it = g_on_page.find(page); it != g_on_page.end())
    for (const u32 l : it->second) {
      const ReadLanding& d = g_landings[l];
      const u64 start = std::max<u64>(from, d.ram), end = std::min<u64>(to, u64(d.ram) + d.bytes);
      if (start < end) mark_read(d.file, d.offset + u32(start - d.ram), u32(end - start));
    }
}

// A page protected again, or, when it cannot be, what landed on it read (no touch of it would
// be seen).
void page_guard(u32 page) {
  if (!page_protect(page, true)) page_read(page);
}

// A reader's access to a protected page: every landing on it read there, the page open again
// (false when it is none of the map's, or cannot be opened: the fault goes on as any other).
bool page_touched(void* address) {
  const u8* a = static_cast<const u8*>(address);
  if (g_ram == nullptr || a < g_ram || a >= g_ram + RAM_SIZE) return false;
  const u32 page = u32(size_t(a - g_ram) / g_page_bytes);
  if (!g_protected[page]) return false;
  page_read(page);
  return page_protect(page, false);
}

void fault_chain(const struct sigaction& before, int sig, siginfo_t* info, void* context) {
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  } else {
    // The fault comes again as the access restarts, under what was there before.
    sigaction(sig, &before, nullptr);
  }
}

void on_fault(int sig, siginfo_t* info, void* context) {
  if (page_touched(info->si_addr)) return;
  fault_chain(sig == SIGBUS ? g_before_bus : g_before_segv, sig, info, context);
}

void landing_seen(const KvFileRead& piece) {
  const size_t file = file_of(piece.path);
  const u8* host = piece.in_ee && piece.bytes != 0 ? mem_host_ptr(piece.ee_address) : nullptr;
  const bool in_ram = host != nullptr && host >= g_ram && size_t(host - g_ram) + piece.bytes <= RAM_SIZE;
  if (!in_ram) {
    if (piece.landed && file != NO_FILE && g_play != ReadPlay::NONE) mark_read(file, u32(piece.offset), piece.bytes);
    return;
  }
  const u32 ram = u32(host - g_ram);
  const u32 first = u32(ram / g_page_bytes), last = u32((u64(ram) + piece.bytes - 1) / g_page_bytes);
  if (!piece.landed) {
    // Its own write is no reader's.
    g_opened.clear();
    for (u32 p = first; p <= last; ++p) {
      g_opened.emplace_back(p, g_protected[p] != 0);
      if (g_protected[p] && !page_protect(p, false)) page_read(p);  // the write will fault
    }
    return;
  }
  const bool mapped = file != NO_FILE && g_play != ReadPlay::NONE;
  if (mapped) {
    const u32 l = u32(g_landings.size());
    g_landings.push_back({file, u32(piece.offset), piece.bytes, ram, g_play});
    for (u32 p = first; p <= last; ++p) g_on_page[p].push_back(l);
  }
  for (const auto& [p, was] : g_opened)
    if (mapped || was) page_guard(p);
  g_opened.clear();
}

void path_mapped(const std::filesystem::path& p) {
  if (kvfile_service_mapping()) return;
  if (const size_t file = file_of(p); file != NO_FILE) g_maps.base[g_maps.at[file]] = 1;
}

}  // namespace

bool reads_share(const std::vector<std::pair<std::filesystem::path, u32>>& files, std::string* why) {
  reads_unshare();
  size_t bytes = 1;
  for (const auto& [path, size] : files) {
    std::error_code ec;
    g_read_index[std::filesystem::weakly_canonical(path, ec).string()] = g_maps.at.size();
    g_maps.at.push_back(bytes);
    g_maps.sizes.push_back(size);
    bytes += 1 + size_t(size);
  }
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return *why = "no shared memory for the map of the bytes the readers read", false;
  g_maps.base = static_cast<u8*>(m);
  g_maps.bytes = bytes;
  return true;
}

void reads_unshare() {
  if (g_maps.base != nullptr) munmap(g_maps.base, g_maps.bytes);
  g_maps = {};
  g_read_index.clear();
}

void reads_start() {
  g_page_bytes = size_t(sysconf(_SC_PAGESIZE));
  g_protected.assign(RAM_SIZE / g_page_bytes, 0);
  g_landings.clear();
  g_on_page.clear();
  g_read_known.clear();
  g_play = ReadPlay::NONE;
  struct sigaction sa{};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, &g_before_segv);
  sigaction(SIGBUS, &sa, &g_before_bus);
  kvfile_read_observer = landing_seen;
  host::guest_path_mapped = path_mapped;
}

void reads_play(ReadPlay p) { g_play = p; }

void reads_paused(const std::function<void()>& f) {
  std::vector<u32> pages;
  for (u32 p = 0; p < g_protected.size(); ++p)
    if (g_protected[p]) {
      pages.push_back(p);
      if (!page_protect(p, false)) page_read(p);
    }
  f();
  for (const u32 p : pages) page_guard(p);
}

void reads_finish() {
  reads_paused([] {
    // A byte that landed in the first play where RAM is compared stays read unless the play
    // again lands the same byte of the file at the same address.
    for (const ReadLanding& a : g_landings) {
      if (a.play != ReadPlay::FIRST) continue;
      std::vector<std::pair<u32, u32>> again;  // file ranges the play again puts back
      for (const ReadLanding& b : g_landings)
        if (b.play == ReadPlay::AGAIN && b.file == a.file && u64(b.ram) - b.offset == u64(a.ram) - a.offset)
          again.emplace_back(b.offset, b.offset + b.bytes);
      for (u32 o = a.offset; o < a.offset + a.bytes; ++o) {
        const u32 ram = a.ram + (o - a.offset);
        const bool back = std::ranges::any_of(again, [o](const auto& r) { return o >= r.first && o < r.second; });
        if (!back && state_compared(ram)) mark_read(a.file, o, 1);
      }
    }
  });
  kvfile_read_observer = nullptr;
  host::guest_path_mapped = nullptr;
  g_maps.base[0] = 1;
}

bool reads_finished() { return g_maps.base != nullptr && g_maps.base[0] == 1; }

bool reads_any(size_t i, u32 offset, u32 n) {
  if (!reads_finished() || i >= g_maps.at.size()) return true;
  if (reads_whole(i)) return true;
  const u32 size = g_maps.sizes[i];
  const u8* flags = g_maps.base + g_maps.at[i] + 1;
  for (u32 o = offset; o < offset + n && o < size; ++o)
    if (flags[o] != 0) return true;
  return false;
}

bool reads_whole(size_t i) {
  return !reads_finished() || i >= g_maps.at.size() || g_maps.base[g_maps.at[i]] != 0;
}

}  // namespace sweep
