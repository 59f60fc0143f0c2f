// Process start-up: the game's ELF into guest RAM, the main guest context, the call of the
// translated entry point.
#pragma once
#include <functional>

#include "runtime/core/context.h"

// The static context of guest thread 1.
extern GuestContext g_main_context;

// data_root = the directory part of the ELF path (cut at the later of the last '\' and the
// last '/'), or "." when it has none.
void startup_set_data_root(const char* elf_path);
// PS2_WATCH "%x,%x": granule 0 = first & 0x1ffffff0, granule 1 = (second or first) & 0x1ffffff0.
void startup_parse_watch(const char* value);
// Copies every loadable segment of the ELF into guest RAM; start-up failures are fatal. A segment
// that would write below owned::END (the run-time's memory) refuses the executable before
// anything is written, with one "[elf]" line naming the segment's range and the run-time's.
void startup_load_elf(const char* path);

// The loader over any source of the executable's bytes (a file, or a buffer for the fuzz
// target): `read` copies up to `length` bytes from `offset` into `out` and returns the bytes
// copied; `size` is the executable's length. Failures come back as the loader's message.
struct ElfSource {
  std::function<size_t(u64 offset, void* out, size_t length)> read;
  u64 size;
};
enum class ElfLoad {
  ok,
  not_elf,
  bad_program_header,
  segment_outside_ram,
  short_segment_read,
  segment_in_runtime_memory,
};
ElfLoad startup_load_elf_from(const ElfSource& source);
// The fatal message of a failed load ("%s" stands for the path where the message names it).
const char* startup_elf_message(ElfLoad result);

// ELF32 program headers are 32 bytes; loadable segments may claim at most four times guest
// RAM together (a real executable fills RAM at most once: overlapping segments are already
// odd). Both keep a hostile header table from rereading one header or zero-filling RAM
// without end.
constexpr u32 ELF_PHENTSIZE = 32;
constexpr u64 ELF_LOAD_LIMIT = 4ull * 0x2000000;
// Zeroes a context and points it at guest memory, with vf0 = (0, 0, 0, 1) and sp = 0x1fff000.
void startup_prepare_context(GuestContext& c);

// The whole start-up sequence; returns only in theory.
int runtime_main(int argc, char** argv);
