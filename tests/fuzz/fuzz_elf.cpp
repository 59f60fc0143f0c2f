// The ELF loader over the input as the executable's bytes, then the binding step over the tables
// the loaded segments hold, as start-up runs it: whatever the tables hold, a bound address is one
// ps2_call reaches and never an entry of the generated table.
#include <algorithm>
#include <cstdlib>

#include "runtime/core/bindings.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  ElfSource source{[&](u64 offset, void* out, size_t length) -> size_t {
                     if (offset >= size) return 0;
                     const size_t n = std::min<u64>(length, size - offset);
                     std::memcpy(out, data + offset, n);
                     return n;
                   },
                   size};
  if (startup_load_elf_from(source) != ElfLoad::ok) return 0;
  guest_bind_tables();
  for (const auto& [address, name] : guest_bindings_list()) {
    const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, address);
    if (guest_bound_find(address) == nullptr || name == nullptr ||
        (n > 0 && guest_function_table[n - 1].start == address))
      std::abort();
  }
  guest_bindings_clear();
  return 0;
}
