// The engine's text lexer and the named-variable reader built on it (the engine configuration
// file): tokens read until the end of the text or an error, or the variable definitions read as
// the configuration load does, then every defined name looked up again.
//
// Input: u8 flags (bit 0: newline tokens; bit 1: read variable definitions, else plain tokens),
// u8 keyword count (at most 8 are used), that many keyword texts (each up to 31 bytes, ended by a
// NUL; keyword i is token kind 20 + i), then the text (at most 16 KiB). The text lies in a buffer
// in guest memory; the lexer's derived operations (read a character, give one back, input
// status) are stand-ins that read that buffer, as the file-service stream does.
//
// Every token consumes input, so more tokens than the text has characters (plus the end) is a
// finding; so is any access that reaches the I/O dispatch.
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz_lexer_detail {

constexpr size_t MAX_TEXT = 0x4000, MAX_KEYWORDS = 8, MAX_KEYWORD = 31;
constexpr u32 LEXER = 0x100000, OPS = 0x101000, KEYWORDS = 0x102000, KEYWORD_TEXTS = 0x102100;
constexpr u32 TEXT = 0x110000, NAMES = 0x120000;
constexpr u32 VARS_TABLE = 0x3bb610, VARS_TABLE_BYTES = 9532;
constexpr u32 READ_CHAR = 0x0f2000, UNGET_CHAR = 0x0f2010, INPUT_STATUS = 0x0f2020;
constexpr u32 STACK_TOP = 0x1800000;

// TextLexer and NamedVarTable fields the target reads.
constexpr u32 LEX_KIND = 4, LEX_NEWLINE_TOKENS = 8, LEX_KEYWORD_COUNT = 544, LEX_KEYWORDS = 548;
constexpr u32 NV_COUNT = 552, NV_ENTRIES = 556, NV_ENTRY_BYTES = 76, NV_NAME = 12;
constexpr u32 NV_WRITE = 9520, NV_DATA = 5424;
constexpr s32 TOKEN_WORD = 4, TOKEN_END = 5;

// The buffer the stand-ins read: position, end, the characters given back, the input status.
u32 pos = 0, end = 0;
std::vector<u8> given_back;
s32 status = 0;

void install_stand_ins() {
  guest_function_override(READ_CHAR, [](GuestContext& c) {
    u8 ch;
    if (!given_back.empty()) {
      ch = given_back.back();
      given_back.pop_back();
    } else if (pos < end) {
      ch = mem_load8(TEXT + pos++);
    } else {
      status = 2;
      reg_set_u32(c, R_V0, 0);
      return;
    }
    status = 0;
    mem_store8(reg_u32(c, R_A1), ch);
    reg_set_u32(c, R_V0, 1);
  });
  // As the stream reader: nothing is given back once the input has ended.
  guest_function_override(UNGET_CHAR, [](GuestContext& c) {
    if (status != 2) given_back.push_back(u8(reg_u32(c, R_A1)));
    if (given_back.size() > 16) std::abort();  // the lexer gives back one character at a time
    reg_set_u32(c, R_V0, 1);
  });
  guest_function_override(INPUT_STATUS, [](GuestContext& c) { reg_set_u32(c, R_V0, u32(status)); });
}

// The scanner's jump table, the texts of its error messages and the variable-name format (game
// data).
void plant_lexer_tables() {
  const u32 states[] = {0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818,
                        0x1bb6e0, 0x1bb7a0, 0x1bb668, 0x1bb570};
  for (u32 i = 0; i < 8; ++i) mem_store32(0x373780 + 4 * i, states[i]);
  const u32 errors[] = {0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918};
  for (u32 i = 0; i < 6; ++i) mem_store32(0x373810 + 4 * i, errors[i]);
  const std::pair<u32, const char*> texts[] = {
      {0x3737a0, "none"},   {0x3737a8, "read"},   {0x3737b0, "char"}, {0x3737b8, "string"},
      {0x3737c0, "code 4"}, {0x3737d0, "code 5"}, {0x3737d8, "other"}, {0x3737e0, " line "},
      {0x3737f0, "%d"},     {0x3737f8, " col "},  {0x373698, "%s"}};
  for (const auto& [at, s] : texts) mem_write_block(at, s, std::strlen(s) + 1);
}

}  // namespace fuzz_lexer_detail

int fuzz::one_input(const u8* data, size_t size) {
  using namespace fuzz_lexer_detail;
  static const bool once = [] {
    fuzz::runtime_once();
    install_stand_ins();
    return true;
  }();
  (void)once;
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  plant_lexer_tables();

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
  const u8* text = in.bytes(MAX_TEXT, &n);
  mem_write_block(TEXT, text, n);
  pos = 0;
  end = u32(n);
  given_back.clear();
  status = 0;
  // The derived class's table: read, give back and status at +16, +20, +24.
  mem_store32(OPS + 16, READ_CHAR);
  mem_store32(OPS + 20, UNGET_CHAR);
  mem_store32(OPS + 24, INPUT_STATUS);

  const fuzz::IoTrap trap;
  const u32 token_limit = u32(n) + 2;
  if ((flags & 2) == 0) {
    guest::lex_construct(c, LEXER);
    mem_store32(LEXER, OPS);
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
    std::memset(g_ram + VARS_TABLE, 0, VARS_TABLE_BYTES);
    guest::sys_vars_reset(c);
    mem_store32(VARS_TABLE, OPS);
    guest::lex_reset(c, VARS_TABLE);
    mem_store8(VARS_TABLE + LEX_NEWLINE_TOKENS, flags & 1);
    mem_store32(VARS_TABLE + LEX_KEYWORDS, 0);
    for (u32 tokens = 0;; ++tokens) {
      if (tokens > token_limit) std::abort();
      guest::lex_next_token(c, VARS_TABLE);
      const s32 kind = s32(mem_load32(VARS_TABLE + LEX_KIND));
      if (kind == TOKEN_END) break;
      if (kind != TOKEN_WORD || guest::sys_var_parse(c, VARS_TABLE) == 0) break;
    }
    if (mem_load32(VARS_TABLE + NV_WRITE) > VARS_TABLE + NV_DATA + 4096) std::abort();
    const u32 count = mem_load32(VARS_TABLE + NV_COUNT);
    for (u32 i = 0; i < count && i < 64; ++i) {
      const u32 name = VARS_TABLE + NV_ENTRIES + NV_ENTRY_BYTES * i + NV_NAME;
      guest::sys_var_count(c, name);
      guest::sys_var_find(c, name);
    }
    mem_write_block(NAMES, "missing", 8);
    guest::sys_var_find(c, NAMES);
  }
  return 0;
}
