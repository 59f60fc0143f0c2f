// Named engine variables: a small text file of switches and settings read at start-up into a
// fixed table, then looked up by name (case-insensitively) for the address of a variable's first
// value. The table is itself the tokenizer: a TextLexer whose characters come from a buffered
// stream reader of the file-service client. Values keep no type tags; integers and floats are
// aligned words, words and strings their text with its terminator. The run-time keeps the kind
// of each value the loader stores in a record of its own beside the data area, from which the
// variables it reads for the game are read by their declared type (config_values.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/config_values.h"
#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"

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

static_assert(owned::CONFIG_KINDS_END - owned::CONFIG_KINDS == VARS_DATA_BYTES);

// Notes the `bytes` bytes stored at `at` in the record of kinds: `mark` at the first, 0 at the
// others (the table's own data area only).
void vars_note(u32 table, u32 at, u32 bytes, u8 mark) {
  if (table != VARS_TABLE) return;
  for (u32 k = 0; k < bytes; ++k) {
    const u32 offset = at + k - (table + NV_DATA);
    if (offset < VARS_DATA_BYTES) mem_store8(owned::CONFIG_KINDS + offset, k == 0 ? mark : 0);
  }
}

// Marks the definition at `entry` as cut short (`why`), at its first value; one that kept no
// value gives none and needs no mark.
void vars_note_cut(u32 table, u32 entry, u8 why) {
  if (table != VARS_TABLE || why == 0 || mem_load32(entry + NV_VALUES) == 0) return;
  const u32 offset = mem_load32(entry + NV_FIRST) - (table + NV_DATA);
  if (offset < VARS_DATA_BYTES) {
    const u32 at = owned::CONFIG_KINDS + offset;
    mem_store8(at, mem_load8(at) | why);
  }
}

}  // namespace named_vars_detail

using namespace named_vars_detail;

void sys_vars_reset(GuestContext&) {
  for (u32 k = owned::CONFIG_KINDS; k < owned::CONFIG_KINDS_END; k += 4) mem_store32(k, 0);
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
// data area ends the definition as a syntax error, with the values before it kept (the run-time's
// own reads refuse such a definition, and one whose list does not end).
u32 sys_var_parse(GuestContext& c, u32 table) {
  u32 result = 1;
  u32 entry = sys_var_lookup(c, table, table + NV_TEXT);
  if (entry == 0) {
    const u32 count = mem_load32(table + NV_COUNT);
    if (count >= VARS_MAX_ENTRIES) return 0;
    entry = var_entry_at(table, count);
    mem_store32(table + NV_COUNT, count + 1);
    snprintf_args(c, entry + NV_NAME, VAR_NAME_BYTES, VARS_FMT_NAME, {u64(table + NV_TEXT)});
  }
  mem_store32(entry + NV_VALUES, 0);
  mem_store32(entry + NV_BYTES, 0);
  mem_store32(entry + NV_FIRST, mem_load32(table + NV_WRITE));
  const u32 data_end = table + NV_DATA + VARS_DATA_BYTES;
  bool inside = false;
  u8 cut = 0;
  u8 first = CFG_MARK_FIRST;
  for (;;) {
    lex_next_token(c, table);
    const s32 kind = s32(mem_load32(table + NV_KIND));
    if (kind == VAR_TOKEN_WORD) {
      const u32 length = strlen(c, table + NV_TEXT) + 1;
      u32 w = mem_load32(table + NV_WRITE);
      if (w > data_end || length > data_end - w) {
        result = 0;
        cut = CFG_MARK_CUT_AREA;
        break;
      }
      vars_note(table, w, length, CFG_TEXT | first);
      first = 0;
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
        vars_note(table, w, skipped, 0);
        w += skipped;
        mem_store32(table + NV_WRITE, w);
        mem_store32(table + NV_USED, mem_load32(table + NV_USED) + skipped);
        mem_store32(entry + NV_FIRST, w);
      }
      if (w > data_end || 4 > data_end - w) {
        result = 0;
        cut = CFG_MARK_CUT_AREA;
        break;
      }
      vars_note(table, w, 4, (kind == VAR_TOKEN_FLOAT ? CFG_FLOAT : CFG_INTEGER) | first);
      first = 0;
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
      if (inside) cut = CFG_MARK_CUT_LIST;
      inside = false;
    }
    if (!inside) break;
    guest_back_edge(c, VAR_PARSE_ENTRY);
  }
  mem_store32(table + NV_USED, mem_load32(table + NV_USED) + mem_load32(entry + NV_BYTES));
  vars_note_cut(table, entry, cut);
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

// No name (0) names no variable, and the entries looked at are the table's 64 at most.
u32 sys_var_lookup(GuestContext& c, u32 table, u32 name) {
  if (name == 0) return 0;
  const s32 count = std::min(s32(mem_load32(table + NV_COUNT)), s32(VARS_MAX_ENTRIES));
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

// ---- the variables the run-time reads for the game, by their declared type ----
namespace {

const char* cfg_kind_name(u8 kind) {
  switch (kind) {
    case CFG_INTEGER: return "an integer";
    case CFG_FLOAT: return "a number with a decimal point";
    case CFG_TEXT: return "a text";
    default: return "a value of no kind";
  }
}

// The length of the text at p when its terminator lies below `end`, else -1.
s32 cfg_text_length(u32 p, u32 end) {
  for (u32 n = 0; p + n < end; ++n)
    if (mem_load8(p + n) == 0) return s32(n);
  return -1;
}

}  // namespace

void CfgValues::refuse(const char* reason) {
  status = CFG_REFUSED;
  std::snprintf(said, sizeof said, "refused (variable %s %s)", variable, reason);
}

CfgValues config_read(GuestContext& c, const char* variable, CfgKind kind, u32 min_count, u32 max_count) {
  CfgValues v;
  v.variable = variable;
  std::snprintf(v.said, sizeof v.said, "not configured (variable %s)", variable);
  const u32 n = u32(std::strlen(variable)) + 1;
  u32 entry = 0;
  {
    GuestFrame frame(c, (n + 15) & ~15u);
    mem_write_block(frame.at(0), variable, n);
    entry = sys_var_lookup(c, VARS_TABLE, frame.at(0));
  }
  const u32 count = entry != 0 ? mem_load32(entry + NV_VALUES) : 0;
  if (count == 0) return v;
  const u32 data = VARS_TABLE + NV_DATA, written = mem_load32(VARS_TABLE + NV_WRITE);
  const u32 end = written < data + VARS_DATA_BYTES ? written : data + VARS_DATA_BYTES;
  const auto mark_at = [&](u32 p) { return p >= data && p < end ? mem_load8(owned::CONFIG_KINDS + (p - data)) : 0; };
  // A definition the loader cut short gives fewer values than its file does.
  const u8 first_mark = mark_at(mem_load32(entry + NV_FIRST));
  if ((first_mark & (CFG_MARK_CUT_AREA | CFG_MARK_CUT_LIST)) != 0) {
    v.refuse((first_mark & CFG_MARK_CUT_AREA) != 0 ? "is cut short by the end of the data area"
                                                   : "is cut short: its list does not end");
    return v;
  }
  if (max_count > CFG_MAX_VALUES) max_count = CFG_MAX_VALUES;
  char reason[128];
  if (count < min_count || count > max_count) {
    const char* values = count == 1 ? "value" : "values";
    if (min_count == max_count)
      std::snprintf(reason, sizeof reason, "gives %u %s where %u %s read", count, values, min_count,
                    min_count == 1 ? "is" : "are");
    else
      std::snprintf(reason, sizeof reason, "gives %u %s where %u to %u are read", count, values, min_count,
                    max_count);
    v.refuse(reason);
    return v;
  }
  // The values lie one after another from the first, inside what the loader wrote, each with its
  // kind noted where it begins; their bytes add up to the definition's.
  u32 p = mem_load32(entry + NV_FIRST), bytes = 0;
  for (u32 i = 0; i < count; ++i) {
    const u8 mark = mark_at(p);
    const u8 found = mark & CFG_KIND_MASK;
    if (found == CFG_NONE || ((mark & CFG_MARK_FIRST) != 0) != (i == 0)) {
      v.refuse("mixes texts and numbers");
      return v;
    }
    if (found != kind) {
      std::snprintf(reason, sizeof reason, "gives %s as value %u where %s is read", cfg_kind_name(found), i + 1,
                    cfg_kind_name(kind));
      v.refuse(reason);
      return v;
    }
    u32 size = 4;
    if (kind == CFG_TEXT) {
      const s32 length = cfg_text_length(p, end);
      if (length < 0) {
        v.refuse("mixes texts and numbers");
        return v;
      }
      size = u32(length) + 1;
    }
    v.at[i] = p;
    p += size;
    bytes += size;
  }
  if (bytes != mem_load32(entry + NV_BYTES)) {
    v.refuse("mixes texts and numbers");
    return v;
  }
  v.status = CFG_GIVEN;
  v.count = count;
  v.said[0] = 0;
  return v;
}

CfgValues config_read_real(GuestContext& c, const char* variable, f32 low, f32 high, const char* outside) {
  CfgValues v = config_read(c, variable, CFG_FLOAT, 1, 1);
  if (v.given() && !(v.real(0) >= low && v.real(0) <= high)) v.refuse(outside);
  return v;
}

bool config_text_is(u32 text, const char* word) {
  for (u32 k = 0;; ++k) {
    const u8 ch = mem_load8(text + k);
    if (ch != u8(word[k])) return false;
    if (ch == 0) return true;
  }
}

}  // namespace guest
