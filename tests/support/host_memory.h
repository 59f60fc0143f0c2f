// The host process's memory as the tests and benchmarks that look for growth read it: the heap
// in use and the resident set of what is live.
#pragma once
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/types.h"

namespace test {

// Under the sanitizers the allocator is theirs: it holds freed blocks back for a while and keeps
// books of its own, so what these read is not the program's use.
#if defined(TARVEK_ASAN)
constexpr bool HOST_MEMORY_READABLE = false;
#else
constexpr bool HOST_MEMORY_READABLE = true;
#endif

// Bytes the allocator has handed out and not taken back: its heaps' blocks and the ones it maps
// on their own.
inline u64 host_heap_bytes() {
  const struct mallinfo2 mi = mallinfo2();
  return u64(mi.uordblks) + u64(mi.hblkhd);
}

// The resident memory of what is live, in KiB: anonymous memory only (pages of files, such as
// the libraries' code, come and go with the machine's use of its memory). The allocator first
// gives back the pages of its free blocks (freed memory it keeps would count, as much as its
// largest use so far), and huge pages are left out: the kernel may turn a sparsely used region
// into one in the background, which is no growth of the program's.
inline u64 host_resident_kib() {
  malloc_trim(0);
  u64 rss = 0, huge = 0;
  FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
  const char* rss_key = "Anonymous:";
  if (!f) {  // a kernel without the summary
    f = std::fopen("/proc/self/status", "r");
    rss_key = "RssAnon:";
  }
  if (!f) return 0;
  char line[256];
  const size_t rss_len = std::strlen(rss_key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, rss_key, rss_len) == 0)
      rss = std::strtoull(line + rss_len, nullptr, 10);
    else if (std::strncmp(line, "AnonHugePages:", 14) == 0)
      huge = std::strtoull(line + 14, nullptr, 10);
  }
  std::fclose(f);
  return rss > huge ? rss - huge : 0;
}

}  // namespace test
