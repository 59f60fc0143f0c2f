// What the fuzz targets share: the run-time brought up once for fuzzing (synchronous GS with one
// raster worker, no window, no sound, a scratch working directory and data root), and a reader
// that takes fields from the front of the input, zeros once it runs dry.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "guest/system/system.h"
#include "runtime/core/context.h"
#include "runtime/core/memory.h"
#include "runtime/core/types.h"

namespace fuzz {

// The target's handling of one input, called by libFuzzer's entry (fuzz_entry.cpp: a fatal stop
// of the run-time ends the input, and the campaign goes on) or by the replay program.
int one_input(const u8* data, size_t size);

// Brings the run-time up on the first call; later calls do nothing. From then on every access of
// game code at the page at address 0 aborts (a finding); the target's own planting and reading
// there is not counted while a NullPageQuiet scope lives.
void runtime_once();
// Zeroes the low 2 MiB of guest RAM (where the targets put their data) and the scratchpad, and
// forgets the resources the run-time knew.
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

// The engine's text lexer fed a text in guest memory as the file-service stream feeds the
// configuration's loader: the derived class's operations (read a character, give one back, the
// input status) are stand-ins at LEXER_FEED_OPS +16, +20 and +24 that read the text at
// LEXER_FEED_TEXT, and the scanner's jump table, its messages and the variable-name format are
// planted as the executable holds them. Giving back more than one character at a time is a
// finding (the lexer never does).
constexpr u32 LEXER_FEED_OPS = 0x101000, LEXER_FEED_TEXT = 0x110000, LEXER_FEED_MAX = 0x4000;
// Plants the tables and the operations' table; the text is the n bytes at LEXER_FEED_TEXT.
void lexer_feed_start(u32 n);
// The text's length, for the bound below.
u32 lexer_feed_length();
// The engine's table of named variables read from the fed text as the configuration's loader
// reads its file (the table is the lexer); more tokens than the text has characters, or values
// past the table's data area, are a finding.
inline void lexer_feed_load_variables(GuestContext& c, bool newline_tokens) {
  constexpr u32 VARS_TABLE = 0x3bb610, VARS_TABLE_BYTES = 9532;
  constexpr u32 LEX_KIND = 4, LEX_NEWLINE_TOKENS = 8, LEX_KEYWORDS = 548;
  constexpr u32 NV_WRITE = 9520, NV_DATA = 5424, NV_DATA_BYTES = 4096;
  constexpr s32 TOKEN_WORD = 4, TOKEN_END = 5;
  std::memset(mem_host_ptr(VARS_TABLE), 0, VARS_TABLE_BYTES);
  guest::sys_vars_reset(c);
  mem_store32(VARS_TABLE, LEXER_FEED_OPS);
  guest::lex_reset(c, VARS_TABLE);
  mem_store8(VARS_TABLE + LEX_NEWLINE_TOKENS, newline_tokens ? 1 : 0);
  mem_store32(VARS_TABLE + LEX_KEYWORDS, 0);
  for (u32 tokens = 0;; ++tokens) {
    if (tokens > lexer_feed_length() + 2) std::abort();  // every token consumes input
    guest::lex_next_token(c, VARS_TABLE);
    const s32 kind = s32(mem_load32(VARS_TABLE + LEX_KIND));
    if (kind == TOKEN_END) break;
    if (kind != TOKEN_WORD || guest::sys_var_parse(c, VARS_TABLE) == 0) break;
  }
  if (mem_load32(VARS_TABLE + NV_WRITE) > VARS_TABLE + NV_DATA + NV_DATA_BYTES) std::abort();
}

// Places up to `max` bytes of the input so that they end where guest RAM ends (16-byte aligned
// start; the 2 x max bytes below the end zeroed first); their guest address.
u32 place_at_ram_end(Input& in, size_t max);
// The same, `behind` bytes short of the end of RAM (those zeroed too); how many bytes in `*got`.
u32 place_before_ram_end(Input& in, size_t max, u32 behind, size_t* got);

// The `before` bytes of guest RAM below the `n` bytes at `at` and the `after` bytes behind them
// (cut at the ends of RAM), as they were when the watch was made: whether any of them has changed
// since.
class Watch {
 public:
  Watch(u32 at, u32 n, u32 around) : Watch(at, n, around, around) {}
  Watch(u32 at, u32 n, u32 before, u32 after)
      : lo_(at > before ? at - before : 0), end_(u64(at) + n),
        hi_(std::min<u64>(end_ + after, RAM_SIZE)), at_(at), bytes_(read()) {}
  bool changed() const { return read() != bytes_; }

 private:
  std::vector<u8> read() const {
    std::vector<u8> b(at_ - lo_ + (hi_ > end_ ? hi_ - end_ : 0));
    mem_read_block(lo_, b.data(), at_ - lo_);
    if (hi_ > end_) mem_read_block(u32(end_), b.data() + (at_ - lo_), size_t(hi_ - end_));
    return b;
  }
  u32 lo_;
  u64 end_, hi_;
  u32 at_;
  std::vector<u8> bytes_;
};

// Writes a NUL-terminated text into guest memory.
inline void put_text(u32 at, const char* text) {
  for (size_t i = 0;; ++i) {
    mem_store8(at + u32(i), u8(text[i]));
    if (text[i] == 0) break;
  }
}

// A pack resource of `n` bytes at `data` under a second id too: after the object `first` took it,
// `load` makes the second id's object `second` of the same class over the same bytes and runs its
// class's operation, as the keyed directory does for another record naming the file. A class
// makes its file once: the second operation answers `answer`, as the first did, the second object
// holds at each offset of `product` what the first holds, and no byte of the file changes;
// anything else is a finding.
template <typename Load>
void second_id_takes_the_first(u32 data, u32 n, u32 first, u32 second, u32 answer, Load load,
                               std::initializer_list<u32> product) {
  const Watch file(data, 0, 0, n);
  if (load() != answer || file.changed()) std::abort();
  for (u32 at : product)
    if (mem_load32(second + at) != mem_load32(first + at)) std::abort();
}

}  // namespace fuzz
