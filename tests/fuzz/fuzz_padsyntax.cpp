// The controlled object's pad binding syntax taken from the engine configuration: the
// configuration text read into the table of named variables as its loader reads the file, then
// the game's binding text parse, which builds the syntax from the variables in the run-time's
// memory and reads a binding text with it, then one frame's latch step on the record it filled.
//
// Input: u16 n, n bytes of configuration text (at most 16 KiB are read), then the binding text
// (at most 32 KiB), placed so that it ends where guest RAM ends. Four commands are fixed
// ("none", "jump", "fire", "guard").
//
// A write past the run-time's memory of the syntax, more bindings than the record holds, or any
// access that reaches the I/O dispatch is a finding.
#include <initializer_list>

#include "guest/controlled_objects/controlled_objects.h"
#include "runtime/core/owned_memory.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 TEXT_RECORD = 0x0f0000, RECORD = 0x0f1000, COMMANDS = 0x0f2800, STRINGS = 0x0f3000;
constexpr u32 NAMES = 0x0f4000;
constexpr size_t MAX_TEXT = 0x8000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 GUARD_BYTES = 64;
constexpr u8 GUARD = 0xa5;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const size_t config_bytes = in.half();
  size_t n = 0;
  const u8* config = in.bytes(config_bytes, &n);
  if (n > fuzz::LEXER_FEED_MAX) n = fuzz::LEXER_FEED_MAX;
  mem_write_block(fuzz::LEXER_FEED_TEXT, config, n);
  fuzz::lexer_feed_start(u32(n));
  // The command names.
  u32 s = STRINGS, i = 0;
  for (const char* name : {"none", "jump", "fire", "guard"}) {
    fuzz::put_text(s, name);
    mem_store32(NAMES + 4 * i++, s);
    s += 0x20;
  }
  mem_store32(NAMES + 4 * i, 0);
  mem_store32(COMMANDS + guest::PIR_NAMES, NAMES);
  const u32 text = fuzz::place_at_ram_end(in, MAX_TEXT);
  mem_store32(TEXT_RECORD + guest::PIR_TEXT, text);
  for (u32 k = 0; k < GUARD_BYTES; ++k) mem_store8(owned::CO_PAD_SYNTAX_END + k, GUARD);

  const fuzz::IoTrap trap;
  fuzz::lexer_feed_load_variables(c, false);
  guest::cobj_input_parse(c, RECORD, TEXT_RECORD, COMMANDS);
  for (u32 k = 0; k < GUARD_BYTES; ++k)
    if (mem_load8(owned::CO_PAD_SYNTAX_END + k) != GUARD) std::abort();
  if (mem_load32(RECORD + guest::PIR_BINDING_COUNT) > guest::PIR_MAX_BINDINGS) std::abort();
  guest::cobj_input_set_enabled(c, RECORD, 1, 0);
  guest::cobj_input_clear_latches(c, RECORD, 0);
  return 0;
}
