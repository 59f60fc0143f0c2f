// A memory-card directory listing as the card reports it, searched for a save entry: the entry
// count and the names are the card's, so neither may lead the search out of the listing table.
//
// Input: u8 port (low bit), u32 count word, u32 port status, u8 name length (mod 40), the name,
// then the listing table's bytes.
#include <vector>

#include "guest/game_state/game_state.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 STACK_TOP = 0x1800000, NAME = 0x80000, OUT = 0x80100;
}

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u32 port = in.byte() & 1;
  mem_store32(port ? guest::SMC_COUNT1 : guest::SMC_COUNT0, in.word());
  mem_store32(guest::MC_PORT_RECORDS + guest::MCP_BYTES * port + guest::MCP_STATUS, in.word());
  size_t got = 0;
  const u8* name = in.bytes(in.byte() % 40, &got);
  mem_write_block(NAME, name, got);
  mem_store8(NAME + u32(got), 0);
  const u32 table = port ? guest::MC_LISTING1 : guest::MC_LISTING0;
  const u8* listing = in.bytes(guest::MC_LISTING_MAX * guest::MCD_BYTES, &got);
  mem_write_block(table, listing, got);
  // Whatever lies past the table must never match.
  const std::vector<u8> beyond(guest::MCD_BYTES * 4, 0);
  mem_write_block(table + guest::MC_LISTING_MAX * guest::MCD_BYTES, beyond.data(),
                  u32(beyond.size()));
  guest::save_mc_port_listing(c, port, OUT, OUT + 4);
  if (mem_load32(OUT + 4) != 0 && mem_load32(OUT) != table + 2 * guest::MCD_BYTES)
    __builtin_trap();
  const u32 found = guest::save_mc_has_entry(c, NAME, port);
  if (found > 1 || reg_u32(c, R_SP) != STACK_TOP) __builtin_trap();
  return 0;
}
