// What the fuzz targets share: the run-time brought up once for fuzzing (synchronous GS with one
// raster worker, no window, no sound, a scratch working directory and data root), and a reader
// that takes fields from the front of the input, zeros once it runs dry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/types.h"

namespace fuzz {

// The target's handling of one input, called by libFuzzer's entry (fuzz_entry.cpp: a fatal stop
// of the run-time ends the input, and the campaign goes on) or by the replay program.
int one_input(const u8* data, size_t size);

// Brings the run-time up on the first call; later calls do nothing.
void runtime_once();
// Zeroes the low 2 MiB of guest RAM (where the targets put their data) and the scratchpad.
void clear_low_ram();
// Resets the DMAC, both VIFs and units (zeroing their memories) and the GS registers and GIF
// paths, and points the VU outputs (XGKICK, VIF DIRECT) at counters instead of the GS; PATH3
// and the privileged registers stay the GS's own.
void reset_dma_units();
// Quadwords that the counters above received.
extern u64 counted_path1, counted_path2;
// Guest RAM the targets write into, by offset: kept inside the low 2 MiB.
constexpr u32 LOW_RAM_MASK = 0x1fffff;

// While it lives, every access of the I/O space aborts: a reader of guest data that leaves guest
// RAM is a finding.
class IoTrap {
 public:
  IoTrap();
  ~IoTrap() { io_handlers = saved_; }
  IoTrap(const IoTrap&) = delete;
  IoTrap& operator=(const IoTrap&) = delete;

 private:
  IoHandlers saved_;
};

class Input {
 public:
  Input(const u8* data, size_t size) : p_(data), left_(size) {}
  bool empty() const { return left_ == 0; }
  size_t left() const { return left_; }
  u8 byte() { return u8(take(1)); }
  u16 half() { return u16(take(2)); }
  u32 word() { return u32(take(4)); }
  u64 dword() { return take(8); }
  // Up to n bytes; `got` says how many there were.
  const u8* bytes(size_t n, size_t* got) {
    const size_t k = n < left_ ? n : left_;
    const u8* at = p_;
    p_ += k;
    left_ -= k;
    *got = k;
    return at;
  }

 private:
  u64 take(size_t n) {
    u64 v = 0;
    const size_t k = n < left_ ? n : left_;
    std::memcpy(&v, p_, k);
    p_ += k;
    left_ -= k;
    return v;
  }
  const u8* p_;
  size_t left_;
};

// Places up to `max` bytes of the input so that they end where guest RAM ends (16-byte aligned
// start; the 2 x max bytes below the end zeroed first); their guest address.
u32 place_at_ram_end(Input& in, size_t max);

// Writes a NUL-terminated text into guest memory.
inline void put_text(u32 at, const char* text) {
  for (size_t i = 0;; ++i) {
    mem_store8(at + u32(i), u8(text[i]));
    if (text[i] == 0) break;
  }
}

}  // namespace fuzz
