// The ELF loader over the input as the executable's bytes.
#include <algorithm>

#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  ElfSource source{[&](u64 offset, void* out, size_t length) -> size_t {
                     if (offset >= size) return 0;
                     const size_t n = std::min<u64>(length, size - offset);
                     std::memcpy(out, data + offset, n);
                     return n;
                   },
                   size};
  startup_load_elf_from(source);
  return 0;
}
