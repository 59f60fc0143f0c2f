// The guest heaps' refusal switch, for tests and the heap sweep. Each allocator of guest memory
// that can answer none numbers the blocks it gives, from 1 at the machine's start
// (guest_memory_init); the one a test names (a heap and a number) answers none instead, as the
// heap does when it has no room, the heap unchanged. Off by default: a block given costs one count
// and one test, nothing else.
#pragma once
#include <cstddef>

#include "runtime/core/types.h"

enum class GuestHeap : u8 {
  BOTTOM,    // the engine heap's bottom allocator (heap_alloc, heap_alloc_aligned, no arena)
  TOP,       // the engine heap's top allocator (heap_alloc_top)
  ARENA,     // an arena selected on the engine heap (the sequencer's, a spawn table's)
  LEND,      // the sequencer arena's top end lent to a script object (seq_arena_lend)
  MOVIE,     // the movie decoder's arena (movie_mem_alloc)
  IOP,       // the IOP heap the game asks through the SIF (the "iopheap" server's allocation)
  COUNT,
};
constexpr const char* GUEST_HEAP_NAMES[size_t(GuestHeap::COUNT)] = {"bottom", "top",   "arena",
                                                                    "lend",   "movie", "iop"};

struct HeapRefusal {
  u64 given[size_t(GuestHeap::COUNT)] = {};  // blocks each heap was asked for and had room for
  GuestHeap heap = GuestHeap::COUNT;         // the heap whose block `nth` answers none
  u64 nth = 0;                               // 0: none
  // Asked at each block instead of the test above when set (the heap sweep's, which forks its
  // runs there): true, the block answers none.
  bool (*watch)(GuestHeap heap, u64 nth, u32 bytes) = nullptr;
};
inline HeapRefusal heap_refusal;

// Called by a heap that has room for a block of `bytes`, before it gives it: true when this block
// answers none (the heap gives nothing and changes nothing).
inline bool heap_refused(GuestHeap h, u32 bytes) {
  const u64 n = ++heap_refusal.given[size_t(h)];
  if (heap_refusal.watch != nullptr) [[unlikely]]
    return heap_refusal.watch(h, n, bytes);
  return n == heap_refusal.nth && h == heap_refusal.heap;
}

// Block `nth` of heap `h`, counted from the machine's start, answers none (0: none does).
inline void heap_refuse(GuestHeap h, u64 nth) {
  heap_refusal.heap = h;
  heap_refusal.nth = nth;
}

// The machine's start: every count from 0, nothing refused, no watch.
inline void heap_refusal_reset() { heap_refusal = HeapRefusal{}; }
