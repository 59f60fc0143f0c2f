// The engine's text lexer and the named-variable reader built on it (the engine configuration
// file): tokens read until the end of the text or an error, or the variable definitions read as
// the configuration load does, then every defined name looked up again and read by each of the
// run-time's types.
//
// Input: u8 flags (bit 0: newline tokens; bit 1: read variable definitions, else plain tokens),
// u8 keyword count (at most 8 are used), that many keyword texts (each up to 31 bytes, ended by a
// NUL; keyword i is token kind 20 + i), then the text (at most 16 KiB). The text lies in a buffer
// in guest memory; the lexer's derived operations (read a character, give one back, input
// status) are stand-ins that read that buffer, as the file-service stream does.
//
// Every token consumes input, so more tokens than the text has characters (plus the end) is a
// finding; so is any access that reaches the I/O dispatch, and a value the typed reader gives
// that does not lie whole in the table's data area.
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/system/config_values.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz_lexer_detail {

constexpr size_t MAX_KEYWORDS = 8, MAX_KEYWORD = 31;
constexpr u32 LEXER = 0x100000, KEYWORDS = 0x102000, KEYWORD_TEXTS = 0x102100;
constexpr u32 NAMES = 0x120000;
constexpr u32 VARS_TABLE = 0x3bb610;
constexpr u32 STACK_TOP = 0x1800000;

// TextLexer and NamedVarTable fields the target reads.
constexpr u32 LEX_KIND = 4, LEX_NEWLINE_TOKENS = 8, LEX_KEYWORD_COUNT = 544, LEX_KEYWORDS = 548;
constexpr u32 NV_COUNT = 552, NV_ENTRIES = 556, NV_ENTRY_BYTES = 76, NV_NAME = 12;
constexpr u32 NV_DATA = 5424, NV_DATA_BYTES = 4096;

// Whether every value the typed reader gives lies whole in the data area.
bool values_inside(const guest::CfgValues& v, guest::CfgKind kind) {
  const u32 begin = VARS_TABLE + NV_DATA, end = begin + NV_DATA_BYTES;
  for (u32 i = 0; i < v.count; ++i) {
    u32 p = v.at[i];
    if (p < begin || p >= end) return false;
    if (kind != guest::CFG_TEXT) {
      if (p + 4 > end) return false;
      continue;
    }
    while (p < end && mem_load8(p) != 0) ++p;
    if (p >= end) return false;
  }
  return true;
}
constexpr s32 TOKEN_END = 5;

}  // namespace fuzz_lexer_detail

int fuzz::one_input(const u8* data, size_t size) {
  using namespace fuzz_lexer_detail;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);

  fuzz::Input in(data, size);
  const u8 flags = in.byte();
  const u32 keyword_count = in.byte() % (MAX_KEYWORDS + 1);
  u32 text_at = KEYWORD_TEXTS;
  for (u32 k = 0; k < keyword_count; ++k) {
    std::string word;
    while (!in.empty()) {
      const char ch = char(in.byte());
      if (ch == 0) break;
      if (word.size() < MAX_KEYWORD) word += ch;
    }
    mem_write_block(text_at, word.c_str(), word.size() + 1);
    mem_store32(KEYWORDS + 8 * k, 20 + k);
    mem_store32(KEYWORDS + 8 * k + 4, text_at);
    text_at += 32;
  }
  size_t n = 0;
  const u8* text = in.bytes(fuzz::LEXER_FEED_MAX, &n);
  mem_write_block(fuzz::LEXER_FEED_TEXT, text, n);
  fuzz::lexer_feed_start(u32(n));

  const fuzz::IoTrap trap;
  const u32 token_limit = u32(n) + 2;
  if ((flags & 2) == 0) {
    guest::lex_construct(c, LEXER);
    mem_store32(LEXER, fuzz::LEXER_FEED_OPS);
    guest::lex_reset(c, LEXER);
    mem_store8(LEXER + LEX_NEWLINE_TOKENS, flags & 1);
    mem_store32(LEXER + LEX_KEYWORD_COUNT, keyword_count);
    mem_store32(LEXER + LEX_KEYWORDS, keyword_count ? KEYWORDS : 0);
    for (u32 tokens = 0;; ++tokens) {
      if (tokens > token_limit) std::abort();
      if (guest::lex_next_token(c, LEXER) != 1) break;
      if (s32(mem_load32(LEXER + LEX_KIND)) == TOKEN_END) break;
    }
  } else {
    // The configuration load over the buffer: the table is the lexer.
    fuzz::lexer_feed_load_variables(c, (flags & 1) != 0);
    const u32 count = mem_load32(VARS_TABLE + NV_COUNT);
    for (u32 i = 0; i < count && i < 64; ++i) {
      const u32 name = VARS_TABLE + NV_ENTRIES + NV_ENTRY_BYTES * i + NV_NAME;
      guest::sys_var_count(c, name);
      guest::sys_var_find(c, name);
      char host_name[65] = {};
      for (u32 k = 0; k < 64; ++k) host_name[k] = char(mem_load8(name + k));
      for (guest::CfgKind kind : {guest::CFG_INTEGER, guest::CFG_FLOAT, guest::CFG_TEXT})
        if (!values_inside(guest::config_read(c, host_name, kind, 1, guest::CFG_MAX_VALUES), kind)) std::abort();
    }
    mem_write_block(NAMES, "missing", 8);
    guest::sys_var_find(c, NAMES);
  }
  return 0;
}
