// The names the translated code gives the game's static data (its address constants), generated
// by tools/gen_guest_symbols.py: what the sweeps' reports name a word of it by.
#pragma once
#include <string>

#include "runtime/core/types.h"

namespace sweep {

struct GuestSymbol {
  u32 address;
  const char* name;
  const char* source;  // the file below guest/ that declares it
};
// Sorted by address; an address two declarations name has both, the first the one said.
extern const GuestSymbol guest_symbols[];
extern const u32 guest_symbol_count;

// "NAME+0x8 (guest/render/render.h)" for the nearest name at or below `address` within `reach`
// bytes, or empty.
std::string guest_symbol_near(u32 address, u32 reach = 0x1000);
// The address a name declares, or 0 when none or more than one does.
u32 guest_symbol_address(const char* name);

}  // namespace sweep
