// The ELF loader over the input as the executable's bytes, then the binding step over the tables
// the loaded segments hold, as start-up runs it: whatever the tables hold, a bound address is one
// ps2_call reaches, never an entry of the generated table, and bound once (a game table's word
// never shadows an entry the run-time gave a built table's slot).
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
  const auto bound = guest_bindings_list();
  for (size_t i = 0; i < bound.size(); ++i) {
    const auto& [address, name] = bound[i];
    const u32 n = guest_function_upper_bound(guest_function_table, guest_function_count, address);
    if (guest_bound_find(address) == nullptr || name == nullptr ||
        (n > 0 && guest_function_table[n - 1].start == address) ||
        (i > 0 && bound[i - 1].first == address))
      std::abort();
  }
  guest_bindings_clear();
  return 0;
}
