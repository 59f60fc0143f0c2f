// The engine heap: a bottom allocator growing up from the end of the program image and a top
// allocator growing down from the end of RAM, both taking from one free count. Blocks have no
// header and are never freed one by one: the bottom allocator is reset or rewound to a mark,
// the top allocator never gives memory back. A selected arena serves bottom allocations instead.
// Each block given is numbered for the refusal switch of tests and the heap sweep
// (runtime/core/heap_refusal.h).
#include <algorithm>

#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/host/diag.h"

namespace guest {
namespace heap_detail {

constexpr u32 HEAP_SIZE = 0x399a54;
constexpr u32 HEAP_RAM_END = 0x399a58;
constexpr u32 HEAP_BASE = 0x399a5c;
constexpr u32 HEAP_BOTTOM = 0x399a60;
constexpr u32 HEAP_FREE = 0x399a64;
constexpr u32 HEAP_TOP_USED = 0x399a68;
constexpr u32 HEAP_TOP = 0x399a6c;
constexpr u32 HEAP_MARK_TOP_USED = 0x399a70;
constexpr u32 HEAP_MARK_TOP = 0x399a74;
constexpr u32 HEAP_ARENA = 0x399a78;            // current pointer of the selected arena, 0 = none
constexpr u32 HEAP_ARENA_FREE_WORD = 0x399a7c;  // address of the arena's free-byte word
constexpr u32 HEAP_BOTTOM_LOCK = 0x399a80;      // u8
constexpr u32 HEAP_TOP_LOCK = 0x399a84;         // u8
constexpr u32 HEAP_TAG = 0x399a88;

constexpr u32 PROGRAM_IMAGE_END = 0x5eab80;
constexpr u32 RAM_TOP = 0x2000000;
constexpr u32 REGION_SIZE = RAM_TOP - PROGRAM_IMAGE_END;
// Bytes every bottom allocation leaves free, and never handed out at the region's start.
constexpr u32 HEAP_RESERVE = 16;

// Log formats in the executable's data.
constexpr u32 FMT_MAP_CODE = 0x373ae0, FMT_MAP_STATIC = 0x373af8, FMT_MAP_DATA = 0x373b08;
constexpr u32 FMT_MAP_STACK = 0x373b18, FMT_MAP_KERNEL = 0x373b30, FMT_MAP_HEAP = 0x373b50;
constexpr u32 FMT_MAP_RAM = 0x373b60;
constexpr u32 FMT_RESET = 0x373b90, FMT_LOCK = 0x373bb0, FMT_UNLOCK = 0x373be0;
constexpr u32 RAM_ABOVE_1M = 0x1f00000;

// Sizes are computed in 64 bits: a request near 4 GiB can never wrap into a small one.
inline u64 round_up(u64 size, u64 alignment) { return (size + alignment - 1) / alignment * alignment; }

// An arena selected without its free-byte word (an address in the page at address 0) has no
// room: its allocations are refused, one line.
bool arena_free_word_given(u32 free_word) {
  if (!mem_null_page(free_word)) return true;
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[system] heap arena with its free-byte word at %08x: no room\n", free_word);
  return false;
}

}  // namespace heap_detail

using namespace heap_detail;

u32 heap_init(GuestContext& c) {
  log_printf(c, FMT_MAP_CODE, 0x257600 / 1024);
  log_printf(c, FMT_MAP_STATIC, 262);
  log_printf(c, FMT_MAP_DATA, 2241);
  log_printf(c, FMT_MAP_STACK, 64);
  log_printf(c, FMT_MAP_KERNEL, 64);
  log_printf(c, FMT_MAP_HEAP, REGION_SIZE / 1024);
  log_printf(c, FMT_MAP_RAM, RAM_ABOVE_1M / 1024, 0);  // the span in KiB, and nothing left over
  mem_store32(HEAP_SIZE, REGION_SIZE);
  mem_store32(HEAP_BASE, PROGRAM_IMAGE_END);
  const u32 ram_end = RAM_TOP - (RAM_TOP & 15);
  mem_store32(HEAP_RAM_END, ram_end);
  mem_store32(HEAP_TOP, ram_end);
  mem_store32(HEAP_ARENA, 0);
  mem_store32(HEAP_ARENA_FREE_WORD, 0);
  mem_store32(HEAP_TOP_USED, 0);
  heap_reset(c);
  heap_mark_top(c);
  heap_lock(c);
  return 1;
}
GUEST_FUNCTION(heap_init, 0x1c3810)

u32 heap_reset(GuestContext& c) {
  log_printf(c, FMT_RESET);
  const u32 bottom = mem_load32(HEAP_BASE);
  const u32 free = mem_load32(HEAP_SIZE) - mem_load32(HEAP_TOP_USED);
  mem_store32(HEAP_BOTTOM, bottom);
  mem_store32(HEAP_FREE, free);
  // Every pack the bottom held goes back, and what the run-time knew of its resources; the input
  // recorder lets go of a recording in it.
  padrec_heap_released(c, bottom, mem_load32(HEAP_TOP));
  res_bytes_release(bottom, mem_load32(HEAP_TOP));
  mem_store32(bottom, 0);
  memset(c, bottom, HEAP_RESET_FILL, free);
  mem_store8(HEAP_BOTTOM_LOCK, 0);
  mem_store32(HEAP_FREE, free - HEAP_RESERVE);
  mem_store32(HEAP_BOTTOM, bottom + HEAP_RESERVE);
  return 1;
}
GUEST_FUNCTION(heap_reset, 0x1c3960)

u32 heap_free_bytes(GuestContext&) { return mem_load32(HEAP_FREE); }
GUEST_FUNCTION(heap_free_bytes, 0x1c39d0)

void heap_set_tag(GuestContext&, u32 tag) { mem_store32(HEAP_TAG, tag); }
GUEST_FUNCTION(heap_set_tag, 0x1c39e0)

void heap_lock(GuestContext& c) {
  mem_store8(HEAP_BOTTOM_LOCK, 1);
  log_printf(c, FMT_LOCK, mem_load32(HEAP_FREE));
}
GUEST_FUNCTION(heap_lock, 0x1c39f0)

void heap_unlock(GuestContext& c) {
  mem_store8(HEAP_BOTTOM_LOCK, 0);
  log_printf(c, FMT_UNLOCK, mem_load32(HEAP_FREE));
}
GUEST_FUNCTION(heap_unlock, 0x1c3a20)

u32 heap_alloc(GuestContext&, u32 size) {
  const u64 n = round_up(size, 16);
  const u32 arena = mem_load32(HEAP_ARENA);
  if (arena != 0) {
    const u32 free_word = mem_load32(HEAP_ARENA_FREE_WORD);
    if (!arena_free_word_given(free_word)) return 0;
    const u32 free = mem_load32(free_word);
    if (free < n + HEAP_RESERVE || heap_refused(GuestHeap::ARENA, size)) return 0;
    mem_store32(HEAP_ARENA, arena + u32(n));
    mem_store32(free_word, free - u32(n));
    return arena;
  }
  if (mem_load8(HEAP_BOTTOM_LOCK) != 0) return 0;
  const u32 free = mem_load32(HEAP_FREE);
  if (free < n + HEAP_RESERVE || heap_refused(GuestHeap::BOTTOM, size)) return 0;
  const u32 block = mem_load32(HEAP_BOTTOM);
  mem_store32(HEAP_FREE, free - u32(n));
  mem_store32(HEAP_BOTTOM, block + u32(n));
  return block;
}
GUEST_FUNCTION(heap_alloc, 0x1c3a50)

u32 heap_alloc_aligned(GuestContext&, u32 size, u32 alignment) {
  if (alignment == 0) return 0;  // no block is aligned to 0; the guest division would trap
  const u64 n = round_up(size, alignment);
  const u32 arena = mem_load32(HEAP_ARENA);
  u32 pointer_word, free_word;
  if (arena != 0) {
    pointer_word = HEAP_ARENA;
    free_word = mem_load32(HEAP_ARENA_FREE_WORD);
    if (!arena_free_word_given(free_word)) return 0;
  } else {
    if (mem_load8(HEAP_BOTTOM_LOCK) != 0) return 0;
    pointer_word = HEAP_BOTTOM;
    free_word = HEAP_FREE;
  }
  u32 p = mem_load32(pointer_word);
  u32 free = mem_load32(free_word);
  const u32 r = p % alignment;
  const u32 skip = r != 0 ? alignment - r : 0;
  if (free < n + HEAP_RESERVE + skip) return 0;
  if (heap_refused(arena != 0 ? GuestHeap::ARENA : GuestHeap::BOTTOM, size)) return 0;
  p += skip;
  free -= skip;
  const u32 block = p;
  mem_store32(pointer_word, p + u32(n));
  mem_store32(free_word, free - u32(n));
  return block;
}
GUEST_FUNCTION(heap_alloc_aligned, 0x1c3ae0)

// Rewinds by the distance to the mark, truncated to 16 bytes. A mark the bottom allocator never
// handed out cannot move it outside its own range: below the region's reserved start it would
// give out the program image, above the top pointer the top allocations.
void heap_release_to(GuestContext& c, u32 mark) {
  const u32 bottom = mem_load32(HEAP_BOTTOM);
  s32 d = s32(bottom - mark);
  d -= d % 16;
  const s64 low = s64(mem_load32(HEAP_BASE)) + HEAP_RESERVE, high = mem_load32(HEAP_TOP);
  if (low > high) return;  // no region set up: nothing was handed out
  const u32 next = u32(std::clamp(s64(bottom) - d, low, high));
  padrec_heap_released(c, next, u32(high));
  res_bytes_release(next, u32(high));
  mem_store32(HEAP_BOTTOM, next);
  mem_store32(HEAP_FREE, mem_load32(HEAP_FREE) + (bottom - next));
}
GUEST_FUNCTION(heap_release_to, 0x1c3be0)

void heap_set_arena(GuestContext&, u32 arena_pointer, u32 arena_free_word) {
  mem_store32(HEAP_ARENA, arena_pointer);
  mem_store32(HEAP_ARENA_FREE_WORD, arena_free_word);
}
GUEST_FUNCTION(heap_set_arena, 0x1c3c30)

void heap_mark_top(GuestContext&) {
  mem_store32(HEAP_MARK_TOP_USED, mem_load32(HEAP_TOP_USED));
  mem_store32(HEAP_MARK_TOP, mem_load32(HEAP_TOP));
}
GUEST_FUNCTION(heap_mark_top, 0x1c3c40)

void heap_lock_top(GuestContext&) { mem_store8(HEAP_TOP_LOCK, 1); }
GUEST_FUNCTION(heap_lock_top, 0x1c3c60)

// The block is the size below the top pointer, moved down to the alignment. A request that
// fails leaves the heap as it was, also when only the alignment waste does not fit.
u32 heap_alloc_top(GuestContext&, u32 size, u32 alignment) {
  if (alignment == 0) return 0;
  const u32 free = mem_load32(HEAP_FREE);
  if (mem_load8(HEAP_TOP_LOCK) != 0 || free < size) return 0;
  const u32 t = mem_load32(HEAP_TOP) - size;
  const u32 waste = t % alignment;
  if (free - size < waste || heap_refused(GuestHeap::TOP, size)) return 0;
  const u32 block = t - waste;
  mem_store32(HEAP_FREE, free - size - waste);
  mem_store32(HEAP_TOP_USED, mem_load32(HEAP_TOP_USED) + size + waste);
  mem_store32(HEAP_TOP, block);
  return block;
}
GUEST_FUNCTION(heap_alloc_top, 0x1c3c70)

}  // namespace guest
