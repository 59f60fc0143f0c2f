// Guest memory and the one way to touch it. Translated code and the run-time reach guest RAM,
// the scratchpad and the VU memories only through these helpers; addresses that map to no
// memory are hardware registers and go to the I/O dispatch.
//
// Every region is allocated with MEM_PAD spare bytes behind it, so an access that starts inside
// a region but whose width crosses its end stays inside host memory (the spare bytes read as
// zero and absorb the stray write). The masks keep every start address inside its region.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/core/context.h"
#include "runtime/core/types.h"

constexpr u32 RAM_SIZE = 0x2000000;   // 32 MiB
constexpr u32 SPR_SIZE = 0x4000;      // 16 KiB scratchpad
constexpr u32 VU0_MEM_SIZE = 0x1000;  // 4 KiB code, 4 KiB data
constexpr u32 VU1_MEM_SIZE = 0x4000;  // 16 KiB code, 16 KiB data
constexpr u32 MEM_PAD = 16;

// Host storage of guest memory, allocated once by guest_memory_init and never freed.
extern u8* g_ram;
extern u8* g_spr;
extern u8* g_vu_code[2];
extern u8* g_vu_data[2];
// Set whenever a pointer into VU code memory is handed out; the VU page lookup clears it.
extern bool vu_code_dirty[2];

// Allocates (first call) and zero-fills all guest memory, and starts the heaps' refusal switch
// afresh (heap_refusal.h). False when allocation fails.
bool guest_memory_init();
// Counts the starts of guest memory: state the run-time keeps of what memory holds (the pack
// resources' bytes) is dropped when this has moved on.
extern u32 guest_memory_epoch;

// Host pointer for a guest address outside the first 32 MiB, or nullptr for I/O.
u8* mem_host_ptr_slow(u32 address);

// Guest address to host pointer, or nullptr when the address is I/O. No width check.
inline u8* mem_host_ptr(u32 address) {
  if (address < RAM_SIZE) [[likely]]
    return g_ram + address;
  return mem_host_ptr_slow(address);
}
// The run-time's own name for the same mapping.
inline u8* mem_host_ptr_rt(u32 address) { return mem_host_ptr(address); }

// Bytes from address to the end of the memory region it lies in (0 for I/O). Bulk copies of
// the run-time clamp to this.
u32 mem_region_left(u32 address);

// Copies between host buffers and guest memory, clamped to the region of the start address.
// They return the number of bytes copied; bytes beyond the region are not touched (reads
// leave the rest of the host buffer zeroed).
size_t mem_read_block(u32 address, void* out, size_t length);
size_t mem_write_block(u32 address, const void* in, size_t length);

// I/O paths: registers of the DMAC, timers, interrupt controller, GIF/VIF and GS.
u64 mem_io_load(u32 address, int bits);
inline u8 mem_io_load8(u32 a) { return u8(mem_io_load(a, 8)); }
inline u16 mem_io_load16(u32 a) { return u16(mem_io_load(a, 16)); }
inline u32 mem_io_load32(u32 a) { return u32(mem_io_load(a, 32)); }
inline u64 mem_io_load64(u32 a) { return mem_io_load(a, 64); }
void mem_io_load128(void* out, u32 address);
void mem_io_store(u32 address, u64 value, int bits);
inline void mem_io_store8(u32 a, u8 v) { mem_io_store(a, v, 8); }
inline void mem_io_store16(u32 a, u16 v) { mem_io_store(a, v, 16); }
inline void mem_io_store32(u32 a, u32 v) { mem_io_store(a, v, 32); }
inline void mem_io_store64(u32 a, u64 v) { mem_io_store(a, v, 64); }
void mem_io_store128(u32 address, const void* qword);

// Handlers of the hardware blocks, filled in by each block when it starts. A handler returns
// true when the address is its own. Unset handlers take nothing.
struct IoHandlers {
  bool (*reg_read64)(u32 address, u64* value);  // DMAC, D_ENABLER, GS privileged registers
  bool (*reg_write)(u32 address, u64 value);
  bool (*fifo_write)(u32 address, const void* qword);  // VIF0, VIF1, GIF FIFO windows
  bool (*timer_intc_read)(u32 address, u32* value);
  bool (*timer_intc_write)(u32 address, u32 value);
  void (*gif_set_m3r)(u32 m3r);
};
extern IoHandlers io_handlers;

// Loads and stores that neither memory nor a device took, counted whether or not their "[io]"
// line was printed (one per address slot and process): a span of guest work that counts none
// read no word and wrote none outside guest memory and the devices. With the address of the
// latest of each.
struct IoUnclaimed {
  std::atomic<u64> loads{0}, stores{0};
  std::atomic<u32> last_load{0}, last_store{0};
};
extern IoUnclaimed io_unclaimed;

// The page at address 0: RAM below the first place the run-time owns in low memory (the C
// library's state, owned::LIBC_STATE). No one's data lies there, so a load or store at an address
// there, through any of RAM's views (RAM itself, the uncached mirrors at 0x20000000 and
// 0x30000000, the mirrors at 0x40000000 and 0x60000000, and the kernel segment's views from
// 0x80000000, 0xa0000000, 0xc0000000 and 0xe0000000), follows a word of 0. Each is counted
// (null_page_reach) and reported with one limited "[null]" line for each routine and direction,
// naming the translated function that made it where the run-time knows it; the access keeps its
// effect. The kernel segment is the kernel's own: an access there that no translated function
// made (the run-time's), or whose innermost translated function is the kernel library's (its
// searches and copies of kernel memory), is neither counted nor said.
constexpr u32 NULL_PAGE_END = 0x00000f00;
// The windows of 32 MiB that map to RAM, by their base.
constexpr u32 RAM_VIEW_BASES[] = {0x00000000, 0x20000000, 0x30000000, 0x40000000, 0x60000000,
                                  0x80000000, 0xa0000000, 0xc0000000, 0xe0000000};
// Whether an address lies in the page through one of those views (they are the addresses with
// bits 25-28 clear, and the mirror at 0x30000000).
inline bool mem_null_page(u32 address) {
  return (address & (RAM_SIZE - 1)) < NULL_PAGE_END &&
         ((address & 0x1e000000) == 0 || (address >> 25) == (0x30000000 >> 25));
}
// Whether any of `bytes` bytes from `address` (on past the end of the address space to 0) lies in
// the page through one of those views.
inline bool mem_null_page_span(u32 address, u32 bytes) {
  if (bytes == 0) return false;
  for (u32 base : RAM_VIEW_BASES)
    if (address - base < NULL_PAGE_END || base - address < bytes) return true;
  return false;
}
struct NullPageReach {
  std::atomic<u64> loads{0}, stores{0};
  std::atomic<u32> last_load{0}, last_store{0};
  // Called after each counted access when set (the fuzz targets make it a finding).
  void (*trap)(u32 address, u32 bytes, bool store) = nullptr;
  // The latest line said and the count of lines, for a report that did not see standard error.
  std::mutex latest_mutex;
  char latest_line[192] = {};
  u64 lines = 0;
};
extern NullPageReach null_page_reach;
// While above 0, accesses of the page are neither counted nor reported: the test support's and
// the fuzz targets' own planting and reading of guest memory, which is no game code's, in a
// NullPageQuiet scope.
extern std::atomic<int> null_page_quiet;
class NullPageQuiet {
 public:
  NullPageQuiet() { null_page_quiet.fetch_add(1, std::memory_order_relaxed); }
  ~NullPageQuiet() { null_page_quiet.fetch_sub(1, std::memory_order_relaxed); }
  NullPageQuiet(const NullPageQuiet&) = delete;
  NullPageQuiet& operator=(const NullPageQuiet&) = delete;
};
// One call of a library routine over guest bytes (the C library's): what it reaches of the page
// is counted access by access, and said when the outermost call ends, in one line for its loads
// and one for its stores, each naming the bytes from the lowest it reached to the highest. The
// routine calls no guest code while the scope lives.
struct NullPageCallState {
  int depth = 0;
  bool reached = false;  // an access of the page is waiting for its line
};
inline constinit thread_local NullPageCallState null_page_call{};
void mem_null_call_end();
class NullPageCall {
 public:
  NullPageCall() { ++null_page_call.depth; }
  ~NullPageCall() {
    if (--null_page_call.depth == 0 && null_page_call.reached) [[unlikely]]
      mem_null_call_end();
  }
  NullPageCall(const NullPageCall&) = delete;
  NullPageCall& operator=(const NullPageCall&) = delete;
};
void mem_null_report(u32 address, u32 bytes, bool store);

// The scratchpad is 16 KiB from 0x70000000; the map takes every address on to 0x7fffffff to it
// again (address & 0x3fff). No one's data lies past its 16 KiB: an access that reaches past them
// through those mirrors keeps its effect, and is unclaimed (counted in io_unclaimed) with one
// "[io]" line per address slot, as the I/O dispatch says its own, naming the routine that made it.
inline bool mem_scratch_past(u32 address, size_t bytes) {
  return (address >> 28) == 7 && (address & 0x0fffffff) + bytes > SPR_SIZE;
}
void mem_scratch_report(u32 address, u32 bytes, bool store);

// An access of `bytes` from `address` (a DMA transfer's: its physical address) is reported when it
// starts in the page, or reaches past the scratchpad through its mirrors.
inline void mem_reach(u32 address, size_t bytes, bool store) {
  if (mem_null_page(address)) [[unlikely]]
    mem_null_report(address, u32(std::min<size_t>(bytes, 0xffffffffu)), store);
  else if (mem_scratch_past(address, bytes)) [[unlikely]]
    mem_scratch_report(address, u32(std::min<size_t>(bytes, 0xffffffffu)), store);
}

// Accesses that do not start in RAM above the page: the page itself, the other regions and the
// mirrors of RAM, and I/O.
u64 mem_load_slow(u32 address, int bytes);
void mem_load128_slow(void* out, u32 address);
void mem_store_slow(u32 address, u64 value, int bytes);
void mem_store128_slow(u32 address, const void* qword);
// The one test of the fast path: RAM above the page.
inline bool mem_plain_ram(u32 address) { return address - NULL_PAGE_END < RAM_SIZE - NULL_PAGE_END; }

// Write watch: granule addresses (masked with 0x1ffffff0); 0 in the first means off.
extern u32 watch_granules[2];
// Each store into a watched granule is reported (below), or, when this is set, handed to it.
extern void (*mem_watch_hook)(u32 address, const void* data, u32 length);
void mem_watch_report(u32 address, const void* data, u32 length);
// The translated function (or, without one, the host function) that made the access being
// reported, from the host call chain; empty when the chain names none. With `innermost`, what it
// tells of the chain's translated functions: whether it has one, and the guest entry of the
// innermost one the function table holds (0 for none: the chain's are the test support's own).
struct AccessRoutine {
  bool translated = false;
  u32 entry = 0;
};
std::string mem_access_origin(AccessRoutine* innermost = nullptr);

inline void mem_watch_test(u32 address, const void* data, u32 length) {
  if (watch_granules[0] != 0) [[unlikely]] {
    u32 g = address & 0x1ffffff0;
    if (g == watch_granules[0] || g == watch_granules[1]) mem_watch_report(address, data, length);
  }
}

template <typename T>
inline T mem_load(u32 address) {
  if (mem_plain_ram(address)) [[likely]] {
    T v;
    std::memcpy(&v, g_ram + address, sizeof v);
    return v;
  }
  return T(mem_load_slow(address, int(sizeof(T))));
}

template <typename T>
inline void mem_store(u32 address, T value) {
  mem_watch_test(address, &value, sizeof value);
  if (mem_plain_ram(address)) [[likely]]
    std::memcpy(g_ram + address, &value, sizeof value);
  else
    mem_store_slow(address, u64(value), int(sizeof(T)));
}

inline u8 mem_load8(u32 a) { return mem_load<u8>(a); }
inline u16 mem_load16(u32 a) { return mem_load<u16>(a); }
inline u32 mem_load32(u32 a) { return mem_load<u32>(a); }
inline u64 mem_load64(u32 a) { return mem_load<u64>(a); }
inline void mem_load128(void* out, u32 address) {
  if (mem_plain_ram(address)) [[likely]]
    std::memcpy(out, g_ram + address, 16);
  else
    mem_load128_slow(out, address);
}
inline f32 mem_loadf(u32 a) { return f32_from_bits(mem_load32(a)); }

inline void mem_store8(u32 a, u8 v) { mem_store<u8>(a, v); }
inline void mem_store16(u32 a, u16 v) { mem_store<u16>(a, v); }
inline void mem_store32(u32 a, u32 v) { mem_store<u32>(a, v); }
inline void mem_store64(u32 a, u64 v) { mem_store<u64>(a, v); }
inline void mem_store32_rt(u32 a, u32 v) { mem_store<u32>(a, v); }
inline void mem_store128(u32 address, const void* qword) {
  alignas(16) u8 data[16];
  std::memcpy(data, qword, 16);  // the watch report sees what is stored
  mem_watch_test(address, data, 16);
  if (mem_plain_ram(address)) [[likely]]
    std::memcpy(g_ram + address, data, 16);
  else
    mem_store128_slow(address, data);
}
inline void mem_storef(u32 a, f32 v) { mem_store32(a, f32_bits(v)); }

// Unaligned loads and stores (LDL, LDR, LWL, LWR, SDL, SDR, SWL, SWR), little-endian, on the
// register file of a context. Loads into r0 read memory but write nothing.
void mem_ldl(GuestContext& c, int rt, u32 address);
void mem_ldr(GuestContext& c, int rt, u32 address);
void mem_lwl(GuestContext& c, int rt, u32 address);
void mem_lwr(GuestContext& c, int rt, u32 address);
void mem_sdl(GuestContext& c, int rt, u32 address);
void mem_sdr(GuestContext& c, int rt, u32 address);
void mem_swl(GuestContext& c, int rt, u32 address);
void mem_swr(GuestContext& c, int rt, u32 address);
