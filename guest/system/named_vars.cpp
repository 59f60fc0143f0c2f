// Named engine variables: a small text file of switches and settings read at start-up into a
// fixed table, then looked up by name (case-insensitively) for the address of a variable's first
// value. The table is itself the tokenizer: a TextLexer whose characters come from a buffered
// stream reader of the file-service client. Values keep no type tags; integers and floats are
// aligned words, words and strings their text with its terminator.
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace named_vars_detail {

constexpr u32 VARS_TABLE = 0x3bb610;
// NamedVarTable fields (the TextLexer base first).
constexpr u32 NV_OPS = 0, NV_KIND = 4, NV_INT = 12, NV_FLOAT = 16, NV_TEXT = 20, NV_LINE = 276,
              NV_COLUMN = 280, NV_KEYWORDS = 548, NV_COUNT = 552, NV_ENTRIES = 556, NV_USED = 5420,
              NV_DATA = 5424, NV_WRITE = 9520, NV_STREAM = 9524, NV_INPUT_STATUS = 9528;
constexpr u32 VARS_DATA_BYTES = 4096;
constexpr u32 VARS_MAX_ENTRIES = 64;
// NamedVar entries.
constexpr u32 VAR_ENTRY_BYTES = 76;
constexpr u32 NV_VALUES = 0, NV_BYTES = 4, NV_FIRST = 8, NV_NAME = 12;
constexpr u32 VAR_NAME_BYTES = 64;

constexpr u32 VARS_OPS = 0x394d10;
constexpr u32 VARS_LEX_BASE_OPS = 0x394d30;
constexpr u32 VARS_OP_INPUT_STATUS = 24;

// Token kinds of the lexer and its input status at the end of input.
constexpr s32 VAR_TOKEN_INT = 2, VAR_TOKEN_FLOAT = 3, VAR_TOKEN_WORD = 4, VAR_TOKEN_END = 5,
              VAR_TOKEN_LPAREN = 6, VAR_TOKEN_RPAREN = 7;
constexpr u32 VARS_INPUT_END = 2;

// Texts of the executable.
constexpr u32 VARS_DEFAULT_FILE = 0x373688, VARS_FMT_NAME = 0x373698;
constexpr u32 VARS_LOG_LOADING = 0x3736a0, VARS_LOG_NOT_OPENED = 0x3736c8,
              VARS_LOG_LOADED = 0x3736d8, VARS_LOG_FAILED = 0x3736e0;

constexpr u32 VAR_LOOKUP_ENTRY = 0x1b9170, VAR_PARSE_ENTRY = 0x1b8ce0, VARS_LOAD_ENTRY = 0x1b8f70;

inline u32 var_entry_at(u32 table, u32 i) { return table + NV_ENTRIES + VAR_ENTRY_BYTES * i; }

}  // namespace named_vars_detail

using namespace named_vars_detail;

void sys_vars_reset(GuestContext&) {
  mem_store32(VARS_TABLE + NV_USED, 0);
  mem_store32(VARS_TABLE + NV_COUNT, 0);
  mem_store32(VARS_TABLE + NV_WRITE, VARS_TABLE + NV_DATA);
  mem_store32(VARS_TABLE + NV_STREAM, 0);
}
GUEST_FUNCTION(sys_vars_reset, 0x1b8c20)

u32 sys_vars_load_default(GuestContext& c) {
  return sys_vars_load(c, VARS_TABLE, VARS_DEFAULT_FILE);
}
GUEST_FUNCTION(sys_vars_load_default, 0x1b8c60)

s32 sys_var_count(GuestContext& c, u32 name) {
  const u32 entry = sys_var_lookup(c, VARS_TABLE, name);
  return entry != 0 ? s32(mem_load32(entry + NV_VALUES)) : 0;
}
GUEST_FUNCTION(sys_var_count, 0x1b8c80)

u32 sys_var_find(GuestContext& c, u32 name) {
  const u32 entry = sys_var_lookup(c, VARS_TABLE, name);
  return entry != 0 ? mem_load32(entry + NV_FIRST) : 0;
}
GUEST_FUNCTION(sys_var_find, 0x1b8cb0)

// A name longer than the 64-byte name field is kept cut; a value that would run past the 4096-byte
// data area ends the definition as a syntax error, with the values before it kept.
u32 sys_var_parse(GuestContext& c, u32 table) {
  u32 result = 1;
  u32 entry = sys_var_lookup(c, table, table + NV_TEXT);
  if (entry == 0) {
    const u32 count = mem_load32(table + NV_COUNT);
    if (count == VARS_MAX_ENTRIES) return 0;
    entry = var_entry_at(table, count);
    mem_store32(table + NV_COUNT, count + 1);
    snprintf_args(c, entry + NV_NAME, VAR_NAME_BYTES, VARS_FMT_NAME, {u64(table + NV_TEXT)});
  }
  mem_store32(entry + NV_VALUES, 0);
  mem_store32(entry + NV_BYTES, 0);
  mem_store32(entry + NV_FIRST, mem_load32(table + NV_WRITE));
  const u32 data_end = table + NV_DATA + VARS_DATA_BYTES;
  bool inside = false;
  for (;;) {
    lex_next_token(c, table);
    const s32 kind = s32(mem_load32(table + NV_KIND));
    if (kind == VAR_TOKEN_WORD) {
      const u32 length = strlen(c, table + NV_TEXT) + 1;
      u32 w = mem_load32(table + NV_WRITE);
      if (w > data_end || length > data_end - w) {
        result = 0;
        break;
      }
      for (u32 i = 0; i < length; ++i) {
        mem_store8(w, mem_load8(table + NV_TEXT + i));
        w += 1;
        mem_store32(table + NV_WRITE, w);
        mem_store32(entry + NV_BYTES, mem_load32(entry + NV_BYTES) + 1);
      }
      mem_store32(entry + NV_VALUES, mem_load32(entry + NV_VALUES) + 1);
    } else if (kind == VAR_TOKEN_FLOAT || kind == VAR_TOKEN_INT) {
      u32 w = mem_load32(table + NV_WRITE);
      if ((w & 3) != 0) {
        const u32 skipped = 4 - (w & 3);
        w += skipped;
        mem_store32(table + NV_WRITE, w);
        mem_store32(table + NV_USED, mem_load32(table + NV_USED) + skipped);
        mem_store32(entry + NV_FIRST, w);
      }
      if (w > data_end || 4 > data_end - w) {
        result = 0;
        break;
      }
      mem_store32(w, mem_load32(table + (kind == VAR_TOKEN_FLOAT ? NV_FLOAT : NV_INT)));
      mem_store32(table + NV_WRITE, w + 4);
      mem_store32(entry + NV_BYTES, mem_load32(entry + NV_BYTES) + 4);
      mem_store32(entry + NV_VALUES, mem_load32(entry + NV_VALUES) + 1);
    } else if (kind == VAR_TOKEN_LPAREN) {
      inside = true;
    } else if (kind == VAR_TOKEN_RPAREN) {
      if (inside)
        inside = false;
      else
        result = 0;
    } else {
      result = 0;
      inside = false;
    }
    if (!inside) break;
    guest_back_edge(c, VAR_PARSE_ENTRY);
  }
  mem_store32(table + NV_USED, mem_load32(table + NV_USED) + mem_load32(entry + NV_BYTES));
  return result;
}
GUEST_FUNCTION(sys_var_parse, 0x1b8ce0)

u32 sys_vars_load(GuestContext& c, u32 table, u32 name) {
  lex_reset(c, table);
  mem_store32(table + NV_KEYWORDS, 0);
  mem_store32(table + NV_INPUT_STATUS, 0);
  const u32 handle = iopcmd_file_stream_open(c, name);
  mem_store32(table + NV_STREAM, handle);
  log_printf(c, VARS_LOG_LOADING, name);
  if (handle == 0) {
    log_printf(c, VARS_LOG_NOT_OPENED);
    return 0;
  }
  u32 ok = 1;
  for (;;) {
    lex_next_token(c, table);
    const s32 kind = s32(mem_load32(table + NV_KIND));
    if (kind == VAR_TOKEN_END) break;
    if (kind == VAR_TOKEN_WORD) {
      ok = sys_var_parse(c, table);
      if (ok == 0) break;
    } else {
      ok = 0;
    }
    guest_back_edge(c, VARS_LOAD_ENTRY);
  }
  iopcmd_file_read_sync(c, table + NV_STREAM);
  mem_store32(table + NV_STREAM, 0);
  if (ok == 0)
    log_printf(c, VARS_LOG_FAILED, u64(s64(s32(mem_load32(table + NV_LINE)))),
               u64(s64(s32(mem_load32(table + NV_COLUMN)))));
  else
    log_printf(c, VARS_LOG_LOADED);
  return 1;
}
GUEST_FUNCTION(sys_vars_load, 0x1b8f70)

u32 sys_vars_read_char(GuestContext& c, u32 table, u32 out) {
  if (iopcmd_file_stream_read(c, mem_load32(table + NV_STREAM), out, 1) != 0) {
    mem_store32(table + NV_INPUT_STATUS, 0);
    return 1;
  }
  mem_store32(table + NV_INPUT_STATUS, VARS_INPUT_END);
  return 0;
}
GUEST_FUNCTION(sys_vars_read_char, 0x1b90a0)

u32 sys_vars_unget_char(GuestContext& c, u32 table, u32 ch) {
  if (cxx_vcall<u32>(c, table, VARS_OP_INPUT_STATUS) == VARS_INPUT_END) return 1;
  return iopcmd_file_stream_unget(c, mem_load32(table + NV_STREAM), ch & 0xff) != 0 ? 1 : 0;
}
GUEST_FUNCTION(sys_vars_unget_char, 0x1b90f0)

u32 sys_vars_input_status(GuestContext&, u32 table) { return mem_load32(table + NV_INPUT_STATUS); }
GUEST_FUNCTION(sys_vars_input_status, 0x1b9160)

u32 sys_var_lookup(GuestContext& c, u32 table, u32 name) {
  const s32 count = s32(mem_load32(table + NV_COUNT));
  for (s32 i = 0; i < count; ++i) {
    const u32 entry = var_entry_at(table, u32(i));
    if (strcasecmp(c, entry + NV_NAME, name) == 0) return entry;
    guest_back_edge(c, VAR_LOOKUP_ENTRY);
  }
  return 0;
}
GUEST_FUNCTION(sys_var_lookup, 0x1b9170)

u32 sys_vars_destroy(GuestContext& c, u32 table, u32 flags) {
  if (table == 0) return table;
  mem_store32(table + NV_OPS, VARS_OPS);
  mem_store32(table + NV_OPS, VARS_LEX_BASE_OPS);
  if (s16(flags) > 0) operator_delete(c, table);
  return table;
}
GUEST_FUNCTION(sys_vars_destroy, 0x1b91f0)

}  // namespace guest
