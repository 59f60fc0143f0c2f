/*
 * Maps guest addresses to host storage and carries out the accesses that the header's inline fast
 * path does not take. One block holds RAM, the scratchpad and the VU memories. The slow loads and
 * stores ask mem_host_ptr for a place in it; a null answer sends them to the I/O dispatch, which
 * offers the address to the registered handlers in a fixed order. Accesses of the page at 0 and
 * past the scratchpad's end are counted and reported on the way, and still take effect.
 * guest_memory_init has to succeed before any guest access, since the region pointers are null
 * until then.
 */
#include "runtime/core/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runtime/core/calls.h"
#include "runtime/core/heap_refusal.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

// mem_plain_ram sends addresses below NULL_PAGE_END down the slow path, where they are reported. A
// larger bound would report the run-time's own library state as null accesses; a smaller one would
// let some stray accesses go unseen.
static_assert(NULL_PAGE_END == owned::LIBC_STATE, "the page ends where the run-time's first place begins");

u8* g_ram = nullptr;
u8* g_spr = nullptr;
u8* g_vu_code[2] = {nullptr, nullptr};
u8* g_vu_data[2] = {nullptr, nullptr};
bool vu_code_dirty[2] = {false, false};
u32 watch_granules[2] = {0, 0};
IoHandlers io_handlers = {};
IoUnclaimed io_unclaimed;
NullPageReach null_page_reach;
std::atomic<int> null_page_quiet{0};

namespace {

u8* g_block = nullptr;  // all regions in one allocation, each followed by MEM_PAD bytes

// The order has to match `slots` in guest_memory_init and `starts` in mem_region_left: they pair
// sizes with base pointers by index.
constexpr size_t REGION_BYTES[] = {RAM_SIZE, SPR_SIZE, VU0_MEM_SIZE, VU0_MEM_SIZE,
                                   VU1_MEM_SIZE, VU1_MEM_SIZE};

// "Already reported" flags of unknown I/O addresses, by a 16-bit hash of the address.
u8 g_io_read_seen[65536];
// Kept across guest_memory_init, so a slot is printed once per process, not once per machine
// start.
u8 g_io_write_seen[65536];
// The same of the addresses past the scratchpad's 16 KiB.
u8 g_scratch_read_seen[65536];
u8 g_scratch_write_seen[65536];

// Drops the low four bits, so registers within 16 bytes share a slot: 0x10003010 and 0x1000301c
// both give 0x0301 ^ 0x0100 = 0x0201. A collision costs a log line but no count.
u16 io_hash(u32 address) { return u16((address >> 4) ^ (address >> 20)); }

}  // namespace

u32 guest_memory_epoch = 0;

bool guest_memory_init() {
  size_t total = 0;
  for (size_t n : REGION_BYTES) total += n + MEM_PAD;
  if (!g_block) {
    // Zeroed pages, the block starting on one: RAM's pages can be protected on their own (the
    // file sweep's reference run sees which a reader touches).
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, (total + page - 1) / page * page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Failure leaves g_block null and the epoch unmoved, so a later call tries the mapping again.
    if (block == MAP_FAILED) return false;
    g_block = static_cast<u8*>(block);
    u8* p = g_block;
    u8** slots[] = {&g_ram, &g_spr, &g_vu_code[0], &g_vu_data[0], &g_vu_code[1], &g_vu_data[1]};
    for (size_t i = 0; i < 6; ++i) {
      *slots[i] = p;
      p += REGION_BYTES[i] + MEM_PAD;
    }
  } else {
    // A restart clears the same block in place, padding included, so host pointers taken earlier
    // stay valid.
    std::memset(g_block, 0, total);
  }
  vu_code_dirty[0] = vu_code_dirty[1] = false;
  heap_refusal_reset();  // the heaps number their blocks from the machine's start
  ++guest_memory_epoch;
  return true;
}

u8* mem_host_ptr_slow(u32 a) {
  // This test comes first because a mirror such as 0x71000000 would also match the VU test below:
  // masked with 0x1fffffff it is 0x11000000.
  if ((a >> 28) == 7) return g_spr + (a & (SPR_SIZE - 1));
  if ((a & 0x1e000000) == 0) return g_ram + (a & 0x1fffffff);
  if (((a & 0x1fffffff) >> 16) == 0x1100) {
    // Bits 14 and 15 pick one of four 16 KiB windows: 0x11008010 gives 2, VU1 code at offset 0x10.
    // VU0's 4 KiB memories repeat within theirs. The code cases set the dirty flag even for a
    // read, since the caller may write through the pointer.
    switch ((a >> 14) & 3) {
      case 0: vu_code_dirty[0] = true; return g_vu_code[0] + (a & (VU0_MEM_SIZE - 1));
      case 1: return g_vu_data[0] + (a & (VU0_MEM_SIZE - 1));
      case 2: vu_code_dirty[1] = true; return g_vu_code[1] + (a & (VU1_MEM_SIZE - 1));
      default: return g_vu_data[1] + (a & (VU1_MEM_SIZE - 1));
    }
  }
  // Bit 28 is left out of the mask, so the window at 0x30000000 passes: 0x30000100 - 0x20000000 =
  // 0x10000100, which masks to 0. The window at 0x20000000 was already taken above.
  if (((a - 0x20000000) & 0xee000000) == 0) return g_ram + (a & (RAM_SIZE - 1));
  return nullptr;
}

// Works on the host pointer, so mirrors need no case of their own: 0x81fffff0 lands 16 bytes
// before the end of RAM and gives 16. The padding does not count.
u32 mem_region_left(u32 a) {
  u8* p = mem_host_ptr(a);
  if (!p) return 0;
  u8* starts[] = {g_ram, g_spr, g_vu_code[0], g_vu_data[0], g_vu_code[1], g_vu_data[1]};
  for (size_t i = 0; i < 6; ++i)
    if (p >= starts[i] && p < starts[i] + REGION_BYTES[i])
      return u32(starts[i] + REGION_BYTES[i] - p);
  return 0;
}

// An I/O address has a region of 0 bytes, so the output is all zeros, the result is 0 and no
// device handler is asked.
size_t mem_read_block(u32 address, void* out, size_t length) {
  size_t n = std::min<size_t>(length, mem_region_left(address));
  if (n) {
    mem_reach(address, n, false);
    std::memcpy(out, mem_host_ptr(address), n);
  }
  if (n < length) std::memset(static_cast<u8*>(out) + n, 0, length - n);
  return n;
}

size_t mem_write_block(u32 address, const void* in, size_t length) {
  size_t n = std::min<size_t>(length, mem_region_left(address));
  if (n) {
    mem_reach(address, n, true);
    std::memcpy(mem_host_ptr(address), in, n);
  }
  return n;
}

// Copies into the low bytes of a zeroed value, which zero-extends narrower loads on a
// little-endian host. A load starting in a region's last bytes runs into its padding, not into the
// next region.
u64 mem_load_slow(u32 a, int bytes) {
  if (const u8* p = mem_host_ptr(a)) {
    mem_reach(a, size_t(bytes), false);
    u64 v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
  }
  return mem_io_load(a, bytes * 8);
}

void mem_load128_slow(void* out, u32 a) {
  if (const u8* p = mem_host_ptr(a)) {
    mem_reach(a, 16, false);
    std::memcpy(out, p, 16);
  } else {
    mem_io_load128(out, a);
  }
}

void mem_store_slow(u32 a, u64 value, int bytes) {
  if (u8* p = mem_host_ptr(a)) {
    mem_reach(a, size_t(bytes), true);
    std::memcpy(p, &value, size_t(bytes));
  } else {
    mem_io_store(a, value, bytes * 8);
  }
}

void mem_store128_slow(u32 a, const void* qword) {
  if (u8* p = mem_host_ptr(a)) {
    mem_reach(a, 16, true);
    std::memcpy(p, qword, 16);
  } else {
    mem_io_store128(a, qword);
  }
}

// ---- the page at address 0 ----

namespace {

// What the outermost library call reached of the page in one direction, until its line is said:
// the bytes from the lowest to the highest by their place in RAM, and the address the lowest was
// reached at.
struct CallReach {
  bool any = false;
  u32 lowest = 0;
  u64 low = 0, high = 0;
  std::string by;
};
// Indexed by direction, loads 0 and stores 1. Each thread gathers its own calls, so no lock is
// needed.
thread_local CallReach g_call_reach[2];

// One line for each routine and direction, for the first 64 met; an access that names no routine
// has the line of its place and direction.
void say(u32 address, u64 bytes, bool store, const std::string& by) {
  static host::DiagOnce once(64);
  // Keys on the origin up to its first " < ", so origins that differ only after that share a line.
  // The direction goes into the lowest bit.
  const u32 place = by.empty() ? address : u32(std::hash<std::string>{}(by.substr(0, by.find(" < "))));
  if (!once.take((place << 1) | u32(store))) return;
  char line[sizeof null_page_reach.latest_line];
  std::snprintf(line, sizeof line, "[null] %s of %llu bytes at %08x%s%s", store ? "store" : "load",
                (unsigned long long)bytes, address, by.empty() ? "" : " by ", by.c_str());
  host::diag("%s\n", line);
  std::lock_guard hold(null_page_reach.latest_mutex);
  std::memcpy(null_page_reach.latest_line, line, sizeof line);
  ++null_page_reach.lines;
}

// The kernel segment's view of the page, reached by the kernel's own code: the run-time's (no
// translated function made it) or the kernel library's. Its origin is then the one the line would
// name, in `*by`.
bool kernel_own(u32 address, std::string* by) {
  if (address < 0x80000000u) return false;
  AccessRoutine innermost;
  *by = mem_access_origin(&innermost);
  return !innermost.translated || guest_function_of_kernel(innermost.entry);
}

}  // namespace

// Counts the access, then either adds it to the span of the running library call or says it at
// once. Quiet scopes and the kernel's own accesses return before any count.
void mem_null_report(u32 address, u32 bytes, bool store) {
  if (null_page_quiet.load(std::memory_order_relaxed) > 0) return;
  std::string kernel_by;
  if (kernel_own(address, &kernel_by)) return;
  // Called only where a line needs the origin; a kernel segment address reuses the one kernel_own
  // has already found.
  const auto origin = [&] { return address >= 0x80000000u ? kernel_by : mem_access_origin(); };
  if (store) {
    null_page_reach.stores.fetch_add(1, std::memory_order_relaxed);
    null_page_reach.last_store.store(address, std::memory_order_relaxed);
  } else {
    null_page_reach.loads.fetch_add(1, std::memory_order_relaxed);
    null_page_reach.last_load.store(address, std::memory_order_relaxed);
  }
  if (null_page_call.depth > 0) {
    CallReach& r = g_call_reach[store];
    // Offsets within RAM let different views merge into one span: 4-byte loads at 0x10 and
    // 0x20000020 become 20 bytes at 00000010. 64 bits keep low + bytes from wrapping.
    const u64 low = address & (RAM_SIZE - 1), high = low + bytes;
    if (!r.any) {
      r = {true, address, low, high, origin()};
    } else {
      if (low < r.low) r.low = low, r.lowest = address;
      r.high = std::max(r.high, high);
    }
    null_page_call.reached = true;
    if (null_page_reach.trap) mem_null_call_end();  // the line before the finding
  } else {
    say(address, bytes, store, origin());
  }
  if (auto trap = null_page_reach.trap) trap(address, bytes, store);
}

// Clearing each record lets the next access start a fresh span, even when a trap ended this one
// while the call is still running.
void mem_null_call_end() {
  null_page_call.reached = false;
  for (bool store : {false, true}) {
    CallReach& r = g_call_reach[store];
    if (!r.any) continue;
    say(r.lowest, r.high - r.low, store, r.by);
    r = {};
  }
}

// ---- I/O dispatch ----

namespace {

constexpr u32 GIF_MODE = 0x10003010;
constexpr u32 GIF_STAT = 0x10003020;
constexpr u32 VIF0_STAT = 0x10003800;
constexpr u32 VIF1_STAT = 0x10003c00;

bool in_gif_vif_block(u32 a) { return (a & 0xfffff000) == 0x10003000; }

// Shifting a 64-bit value by 64 is undefined, so widths of 64 and 128 return it whole.
u64 truncate(u64 v, int bits) { return bits >= 64 ? v : v & ((u64(1) << bits) - 1); }

}  // namespace

// Handlers answer with a whole register unit, and the shift picks the bytes asked for: a 16-bit
// load at offset 2 of a 32-bit unit shifts by 16.
u64 mem_io_load(u32 a, int bits) {
  u64 v64;
  if (io_handlers.reg_read64 && io_handlers.reg_read64(a, &v64))
    return truncate(v64 >> ((a & 7) * 8), bits);
  u32 aligned = a & ~u32(3);
  // These read as 0 without counting as unclaimed, unless reg_read64 has answered first.
  if (aligned == GIF_STAT || aligned == VIF0_STAT || aligned == VIF1_STAT) return 0;
  u32 v32;
  if (io_handlers.timer_intc_read && io_handlers.timer_intc_read(a, &v32))
    return truncate(v32 >> ((a & 3) * 8), bits);
  io_unclaimed.loads.fetch_add(1, std::memory_order_relaxed);
  io_unclaimed.last_load.store(a, std::memory_order_relaxed);
  u16 h = io_hash(a);
  if (!g_io_read_seen[h]) {
    g_io_read_seen[h] = 1;
    host::diag("[io] r%d %08x\n", bits, a);
  }
  return 0;
}

void mem_scratch_report(u32 a, u32 bytes, bool store) {
  (store ? io_unclaimed.stores : io_unclaimed.loads).fetch_add(1, std::memory_order_relaxed);
  (store ? io_unclaimed.last_store : io_unclaimed.last_load).store(a, std::memory_order_relaxed);
  u8& seen = (store ? g_scratch_write_seen : g_scratch_read_seen)[io_hash(a)];
  if (seen) return;
  seen = 1;
  const std::string by = mem_access_origin();
  host::diag("[io] %c%u %08x past the scratchpad's 16 KiB%s%s\n", store ? 'w' : 'r', bytes * 8, a,
             by.empty() ? "" : " by ", by.c_str());
}

// A device supplies at most 64 bits here; the upper half reads as 0.
void mem_io_load128(void* out, u32 address) {
  u64 q[2] = {mem_io_load(address, 128), 0};
  std::memcpy(out, q, 16);
}

namespace {

// The first taker ends the store. Only a 128-bit store has a qword to offer to the FIFO windows;
// if none takes it, it goes on with its low 64 bits.
void io_store(u32 a, u64 value, int bits, const void* qword) {
  if (qword && io_handlers.fifo_write && io_handlers.fifo_write(a, qword)) return;
  if (io_handlers.reg_write && io_handlers.reg_write(a, value)) return;
  if (in_gif_vif_block(a)) {  // GIF_MODE reaches the GIF; the rest of the block is ignored
    if ((a & ~u32(3)) == GIF_MODE && io_handlers.gif_set_m3r) io_handlers.gif_set_m3r(u32(value) & 1);
    return;
  }
  if (io_handlers.timer_intc_write && io_handlers.timer_intc_write(a, u32(value))) return;
  io_unclaimed.stores.fetch_add(1, std::memory_order_relaxed);
  io_unclaimed.last_store.store(a, std::memory_order_relaxed);
  u16 h = io_hash(a);
  if (!g_io_write_seen[h]) {
    g_io_write_seen[h] = 1;
    host::diag("[io] w%d %08x = %08x\n", bits, a, u32(value));
  }
}

}  // namespace

void mem_io_store(u32 address, u64 value, int bits) { io_store(address, value, bits, nullptr); }

void mem_io_store128(u32 address, const void* qword) {
  u64 low;
  std::memcpy(&low, qword, 8);
  io_store(address, low, 128, qword);
}

// ---- unaligned loads and stores ----

namespace {

u64 load_dword(u32 aligned) { return mem_load64(aligned); }
u32 load_word(u32 aligned) { return mem_load32(aligned); }

// The unit an unaligned store merges its bytes into. Reading memory there is part of the store,
// not a load of its own; a register's read is what the device sees.
template <typename T>
T merge_unit(u32 aligned) {
  T v;
  if (mem_plain_ram(aligned)) [[likely]] {
    std::memcpy(&v, g_ram + aligned, sizeof v);
  } else if (const u8* p = mem_host_ptr(aligned)) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = T(mem_io_load(aligned, int(8 * sizeof v)));
  }
  return v;
}

}  // namespace

// Fills the register's top with the bytes from the aligned start up to the address. At offset 2
// the mask keeps the low 5 bytes, and memory bytes 0 to 2 move up 40 bits.
void mem_ldl(GuestContext& c, int rt, u32 address) {
  u32 s = address & 7;
  u64 dword = load_dword(address & ~u32(7));
  u64 v = (c.gpr[rt].d[0] & (0x00ffffffffffffffull >> (8 * s))) | (dword << (56 - 8 * s));
  reg_set_u64(c, rt, v);
}

// The other half of mem_ldl: a doubleword at 0x1003 takes its low 5 bytes from here, and its top 3
// from mem_ldl at 0x100a.
void mem_ldr(GuestContext& c, int rt, u32 address) {
  u32 s = address & 7;
  u64 dword = load_dword(address & ~u32(7));
  u64 keep = s ? c.gpr[rt].d[0] & (0xffffffffffffff00ull << (56 - 8 * s)) : 0;
  reg_set_u64(c, rt, keep | (dword >> (8 * s)));
}

void mem_lwl(GuestContext& c, int rt, u32 address) {
  u32 s = address & 3;
  u32 word = load_word(address & ~u32(3));
  u32 v = (c.gpr[rt].w[0] & (0x00ffffffu >> (8 * s))) | (word << (24 - 8 * s));
  reg_set_s32(c, rt, s32(v));
}

void mem_lwr(GuestContext& c, int rt, u32 address) {
  u32 s = address & 3;
  u32 word = load_word(address & ~u32(3));
  // Offset 0 sets the register through reg_set_s32; a partial load changes only its low 32 bits,
  // and tests for r0 itself because it writes the register directly.
  if (s == 0) {
    reg_set_s32(c, rt, s32(word));
  } else if (rt != R_ZERO) {
    c.gpr[rt].w[0] = ((0xffffff00u << (24 - 8 * s)) & c.gpr[rt].w[0]) | (word >> (8 * s));
  }
}

// Puts the register's top bytes at the address and below, then writes the whole aligned doubleword
// back, so a write watch or device sees 8 bytes. At offset 2, three bytes are replaced and bytes 3
// to 7 kept.
void mem_sdl(GuestContext& c, int rt, u32 address) {
  u32 s = address & 7;
  u32 aligned = address & ~u32(7);
  u64 dword = merge_unit<u64>(aligned);
  u64 rv = c.gpr[rt].d[0];
  u64 keep = s == 7 ? 0 : dword & (0xffffffffffffff00ull << (8 * s));
  mem_store64(aligned, (rv >> (56 - 8 * s)) | keep);
}

// Puts the register's low bytes at the address and above: offset 2 keeps bytes 0 and 1 and shifts
// the register up 16 bits.
void mem_sdr(GuestContext& c, int rt, u32 address) {
  u32 s = address & 7;
  u32 aligned = address & ~u32(7);
  u64 dword = merge_unit<u64>(aligned);
  u64 keep = s ? dword & (0x00ffffffffffffffull >> (56 - 8 * s)) : 0;
  mem_store64(aligned, keep | (c.gpr[rt].d[0] << (8 * s)));
}

// At offset 1 the register's upper halfword lands in bytes 0 and 1, and bytes 2 and 3 are kept.
void mem_swl(GuestContext& c, int rt, u32 address) {
  u32 s = address & 3;
  u32 aligned = address & ~u32(3);
  u32 word = merge_unit<u32>(aligned);
  u32 keep = s == 3 ? 0 : word & (0xffffff00u << (8 * s));
  mem_store32(aligned, (c.gpr[rt].w[0] >> (24 - 8 * s)) | keep);
}

// At offset 1 byte 0 is kept and the register's low 3 bytes fill the rest.
void mem_swr(GuestContext& c, int rt, u32 address) {
  u32 s = address & 3;
  u32 aligned = address & ~u32(3);
  u32 word = merge_unit<u32>(aligned);
  u32 keep = s ? word & (0x00ffffffu >> (24 - 8 * s)) : 0;
  mem_store32(aligned, keep | (c.gpr[rt].w[0] << (8 * s)));
}
