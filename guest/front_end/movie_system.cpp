// Movie system set-up: the decoder's IOP module, its private memory arena (a stack of blocks),
// its IOP link and sound output, and the frame buffer the pictures are copied into.
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/front_end.h"
#include "guest/platform/iop_clients.h"
#include "guest/system/system.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/core/memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace movie_system_detail {

void no_room(const char* what, u32 bytes, const char* left_out) {
  static host::DiagLimit limit(2);
  if (limit.take())
    host::diag("[movie] no room on the heap top for the %s (%u bytes): %s\n", what, bytes,
               left_out);
}

}  // namespace movie_system_detail

using namespace movie_system_detail;

u32 movie_system_init(GuestContext& c) {
  if (movie_impl::movies_off(c)) return 1;
  log_printf(c, MOVIE_FMT_INIT);
  mem_store32(MOVIE_ARENA_SIZE, 0);
  mem_store32(MOVIE_ARENA_USED, 0);
  const u32 base = heap_alloc_top(c, MOVIE_ARENA_BYTES, 16);
  mem_store32(MOVIE_ARENA_BASE, base);
  mem_store32(MOVIE_ARENA_TOP, base);
  // Without its arena (no room on the heap top) the decoder gets no memory: no movie opens.
  mem_store32(MOVIE_ARENA_SIZE, base != 0 ? MOVIE_ARENA_BYTES : 0);
  if (base == 0) no_room("decoder arena", MOVIE_ARENA_BYTES, "no movie plays");
  bink_set_allocator(c, MOVIE_MEM_ALLOC_ENTRY, MOVIE_MEM_FREE_ENTRY);
  if (movie_sound_init(c) == 0) return 0;
  log_printf(c, MOVIE_FMT_READY);
  return 1;
}
GUEST_FUNCTION(movie_system_init, 0x28f4e0)

u32 movie_sound_init(GuestContext& c) {
  mem_store32(MOVIE_PLAYER + MP_HANDLE, 0);
  const u32 n = bink_iop_buffer_size(c, 2);
  const u32 iop = iopheap_alloc(c, n);
  if (iop == 0) log_printf(c, MOVIE_FMT_NO_IOP_MEMORY, n);
  if (bink_iop_open(c, 1, 2, iop, 18) == 0) {
    log_printf(c, MOVIE_FMT_IOP_FAILED, bink_last_error(c));
    return 0;
  }
  bink_iop_set_levels(c, 1, 0x3fff, 0x3fff, 0x7fff, 0x7fff);
  if (bink_sound_output_open(c, MOVIE_IOP_SOUND_ROUTINE, 1) == 0) {
    log_printf(c, MOVIE_FMT_SOUND_FAILED, bink_last_error(c));
    return 0;
  }
  const u32 buffer = heap_alloc_top(c, MOVIE_BUFFER_BYTES, 128);
  if (buffer == 0) no_room("frame buffer", MOVIE_BUFFER_BYTES, "movies play without pictures");
  mem_store32(MOVIE_PLAYER + MP_FRAME_BUFFER, buffer);
  mem_store32(MOVIE_PLAYER + MP_BUFFER_SIZE, MOVIE_BUFFER_BYTES);
  fxr_fade_set_buffer(c, buffer);
  return 1;
}
GUEST_FUNCTION(movie_sound_init, 0x28e650)

void movie_iop_module_load(GuestContext& c) { bink_iop_module_load(c); }
GUEST_FUNCTION(movie_iop_module_load, 0x28e770)

void movie_iop_start(GuestContext& c) {
  movie_iop_module_load(c);
  mem_store32(MOVIE_EVENT_RECORD, 0);
}
GUEST_FUNCTION(movie_iop_start, 0x28f5a0)

// A block past the arena's end is none: what would not fit is refused (one line).
u32 movie_mem_alloc(GuestContext&, u32 n) {
  const u32 base = mem_load32(MOVIE_ARENA_BASE);
  if (base == 0) return 0;  // no arena: no block
  const u32 size = (((n + 4) >> 4) + 1) * 16;
  const u32 block = mem_load32(MOVIE_ARENA_TOP);
  if (n > 0xffffffe0u || u64(block) + size > u64(base) + mem_load32(MOVIE_ARENA_SIZE)) {
    static host::DiagLimit limit(2);
    if (limit.take()) host::diag("[movie] the decoder arena has no room for %u bytes\n", n);
    return 0;
  }
  if (heap_refused(GuestHeap::MOVIE, n)) return 0;
  mem_store32(MOVIE_ARENA_TOP, block + size);
  mem_store32(block, size);
  mem_store32(MOVIE_ARENA_USED, mem_load32(MOVIE_ARENA_USED) + size);
  return block + 4;
}
GUEST_FUNCTION(movie_mem_alloc, 0x28f3b0)

// Only a block of the arena goes back: an address outside its live blocks releases nothing.
void movie_mem_free(GuestContext&, u32 p) {
  const u32 base = mem_load32(MOVIE_ARENA_BASE), top = mem_load32(MOVIE_ARENA_TOP);
  if (base == 0 || p < base + 4 || p >= top) return;
  const u32 size = mem_load32(p - 4);
  if (size > top - base) return;
  mem_store32(MOVIE_ARENA_TOP, mem_load32(MOVIE_ARENA_TOP) - size);
  mem_store32(MOVIE_ARENA_USED, mem_load32(MOVIE_ARENA_USED) - size);
}
GUEST_FUNCTION(movie_mem_free, 0x28f400)

u32 movie_mem_free_bytes(GuestContext&) {
  return mem_load32(MOVIE_ARENA_SIZE) - mem_load32(MOVIE_ARENA_USED);
}
GUEST_FUNCTION(movie_mem_free_bytes, 0x28f9b0)

u32 movie_mem_top(GuestContext&) { return mem_load32(MOVIE_ARENA_TOP); }
GUEST_FUNCTION(movie_mem_top, 0x28f9d0)

}  // namespace guest
