// The controlled object's binding text read into its pad input record, then one frame of pad
// input on the record it filled.
//
// Input: the text bytes placed at 0x100000 (an end-marker line follows them, so most inputs end
// there; the run to the end of memory without one is a unit test's). The syntax (comment "//",
// end "END", scan format "%s", options "HOLD" and "REPEAT"), three buttons and four commands are
// fixed, in a syntax record of the target's own (the game's parse takes its syntax from the
// engine configuration: the padsyntax target).
#include <initializer_list>

#include "guest/controlled_objects/controlled_objects.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 TEXT = 0x100000, TEXT_RECORD = 0x0f0000, RECORD = 0x0f1000, COMMANDS = 0x0f2000;
constexpr u32 STRINGS = 0x0f3000, TABLES = 0x0f4000, SYNTAX = 0x0f5000;
constexpr size_t MAX_TEXT = 0x8000;
constexpr u32 STACK_TOP = 0x1800000;

// Null-ended string table at `table`, its texts from `strings`; the address after the texts.
u32 put_names(u32 table, u32 strings, std::initializer_list<const char*> names) {
  u32 i = 0;
  for (const char* n : names) {
    fuzz::put_text(strings, n);
    mem_store32(table + 4 * i++, strings);
    strings += 0x20;
  }
  mem_store32(table + 4 * i, 0);
  return strings;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_TEXT, &n);
  mem_write_block(TEXT, bytes, n);
  fuzz::put_text(TEXT + u32(n), "\nEND\n");
  u32 s = STRINGS;
  const char* syntax[] = {"//", "END", "%s", "HOLD", "REPEAT"};
  for (u32 i = 0; i < 5; ++i, s += 0x20) {
    fuzz::put_text(s, syntax[i]);
    mem_store32(SYNTAX + 4 * i, s);
  }
  s = put_names(TABLES, s, {"CROSS", "CIRCLE", "L1"});
  mem_store32(SYNTAX + guest::PIRS_BUTTONS, TABLES);
  for (u32 i = 0; i < 3; ++i) mem_store32(TABLES + 0x100 + 4 * i, 0x100u << i);
  mem_store32(SYNTAX + guest::PIRS_MASKS, TABLES + 0x100);
  put_names(TABLES + 0x200, s, {"none", "jump", "fire", "guard"});
  mem_store32(COMMANDS + guest::PIR_NAMES, TABLES + 0x200);
  mem_store32(TEXT_RECORD + guest::PIR_TEXT, TEXT);
  guest::cobj_input_parse_syntax(c, RECORD, TEXT_RECORD, COMMANDS, SYNTAX);
  guest::cobj_input_set_enabled(c, RECORD, 1, 0);
  guest::cobj_input_clear_latches(c, RECORD, 0);
  return 0;
}
