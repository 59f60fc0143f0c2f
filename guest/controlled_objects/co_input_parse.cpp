// The binding text of a controlled object: one line per binding (button name, command name,
// options), comment lines, and an end-marker line, read into the pad input record. The text is
// data: it is read only inside the bytes that hold it (those its pack read for it, else its
// memory region: res_bytes_left) and never past the end marker; a
// line longer than the line buffer, one whose words do not fit the word buffer or whose button
// or command is not named, and bindings past the record's 48 are refused line by line. The
// game's syntax record is not located: the syntax comes from the engine configuration's
// variables, each read by its type, checked and built into the run-time's memory; without them,
// or with a value that cannot serve, binding texts are refused whole and leave the record
// without bindings.
#include <cstdio>

#include "guest/controlled_objects/controlled_objects.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/config_values.h"
#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace co_input_parse_detail {

// Names searched in a null-ended table at most this far (the game's tables are short).
constexpr u32 PARSE_NAME_LIMIT = 1024;

static_assert(owned::CO_PAD_SYNTAX + PIRS_BUILT_BYTES <= owned::CO_PAD_SYNTAX_END);

// Reads the line at text + *pos into `line` (NUL-terminated, without its line feed) and moves
// *pos past the line feed. False at the end of the text's bytes (no line feed there). A line
// that does not fit the buffer is cut to nothing; its characters are skipped.
bool read_line(u32 text, u32& pos, u32 line) {
  const u32 left = res_bytes_left(text);
  u32 n = 0;
  bool fits = true;
  for (;; ++pos) {
    if (pos >= left) return false;
    const u8 ch = mem_load8(text + pos);
    if (ch == '\n') break;
    if (n + 1 < PIR_LINE_BYTES)
      mem_store8(line + n++, ch);
    else
      fits = false;
  }
  ++pos;
  mem_store8(line + (fits ? n : 0), 0);
  return true;
}

// Scans the first word at s (inside the line) with the format into `word`, a buffer as long as
// the line, so the format's one %s cannot overrun it; false when there is none or it does not
// fit the word buffer.
bool scan_word(GuestContext& c, u32 s, u32 format, u32 word) {
  GuestVaList args = GuestVaList::from_values({word});
  return vsscanf(c, s, format, args) >= 1 && strlen(c, word) + 1 <= PIR_WORD_BYTES;
}

// The index of `name` in a null-ended table of string pointers, -1 when absent.
s32 name_index(GuestContext& c, u32 table, u32 name) {
  for (u32 i = 0; i < PARSE_NAME_LIMIT; ++i) {
    const u32 entry = mem_load32(table + 4 * i);
    if (entry == 0) return -1;
    if (strcmp(c, entry, name) == 0) return s32(i);
  }
  return -1;
}

// ---- the syntax from the configuration ----

// The length of the text at p when it ends inside its memory region within `limit` characters,
// else -1.
s32 text_length(u32 p, u32 limit) {
  const u32 left = mem_region_left(p);
  for (u32 n = 0; n < left && n <= limit; ++n)
    if (mem_load8(p + n) == 0) return s32(n);
  return -1;
}

// Whether the format scans one word: literal characters and "%%" around exactly one %s
// conversion (an optional field width allowed), the one argument the parse hands it.
bool one_word_format(u32 format) {
  u32 words = 0;
  for (u32 i = 0; mem_load8(format + i) != 0; ++i) {
    if (mem_load8(format + i) != '%') continue;
    ++i;
    if (mem_load8(format + i) == '%') continue;
    while (mem_load8(format + i) >= '0' && mem_load8(format + i) <= '9') ++i;
    if (mem_load8(format + i) != 's') return false;
    ++words;
  }
  return words == 1;
}

// Why a syntax could not be built: what the configuration gives of the variable at fault.
struct Refusal {
  char said[sizeof CfgValues::said] = {};
};

// The syntax's texts: the record's field, the variable, and the exact length its comparison
// reads with the refusal of another (0: any length from 1 up to a line's).
struct SyntaxText {
  u32 field;
  const char* variable;
  u32 width;
  const char* not_width;
};
constexpr SyntaxText SYNTAX_TEXTS[] = {
    {PIRS_COMMENT, CO_PAD_COMMENT_VAR, PIRS_COMMENT_WIDTH, "is not the 2 characters a line's start is compared with"},
    {PIRS_END, CO_PAD_END_VAR, PIRS_END_WIDTH, "is not the 3 characters a line's start is compared with"},
    {PIRS_FORMAT, CO_PAD_FORMAT_VAR, 0, nullptr},
    {PIRS_HOLD, CO_PAD_HOLD_VAR, 0, nullptr},
    {PIRS_REPEAT, CO_PAD_REPEAT_VAR, 0, nullptr},
};
static_assert(PIRS_COMMENT_WIDTH == 2 && PIRS_END_WIDTH == 3, "the refusals above say the widths");

// Reads every variable by its type and checks every value, then writes the record and its
// tables: nothing is written unless all of them serve.
bool build_syntax(GuestContext& c, Refusal& why) {
  auto refuse = [&](CfgValues& v, const char* reason) {
    if (reason != nullptr) v.refuse(reason);
    std::snprintf(why.said, sizeof why.said, "%s", v.said);
    return false;
  };
  u32 texts[5];
  for (u32 k = 0; k < 5; ++k) {
    const SyntaxText& t = SYNTAX_TEXTS[k];
    CfgValues v = config_read(c, t.variable, CFG_TEXT, 1, 1);
    if (!v.given()) return refuse(v, nullptr);
    texts[k] = v.text(0);
    const s32 n = text_length(texts[k], PIR_LINE_BYTES - 1);
    if (t.width != 0 && n != s32(t.width)) return refuse(v, t.not_width);
    if (n < 1) return refuse(v, "is empty or longer than a line");
    if (t.field == PIRS_FORMAT && !one_word_format(texts[k])) return refuse(v, "holds other conversions than one %s");
  }
  CfgValues names = config_read(c, CO_PAD_BUTTONS_VAR, CFG_TEXT, 1, CFG_MAX_VALUES);
  if (!names.given()) return refuse(names, nullptr);
  CfgValues masks = config_read(c, CO_PAD_MASKS_VAR, CFG_INTEGER, 1, CFG_MAX_VALUES);
  if (!masks.given()) return refuse(masks, nullptr);
  if (names.count != masks.count) return refuse(names, "does not give one name per mask of pad_button_masks");
  static_assert(PIRS_BUTTON_CAPACITY == 64, "the refusal below says the capacity");
  if (names.count > PIRS_BUTTON_CAPACITY) return refuse(names, "holds more than 64 names");
  for (u32 i = 0; i < names.count; ++i) {
    const s32 n = text_length(names.text(i), PIR_WORD_BYTES - 1);
    if (n < 1) return refuse(names, "holds a name that is empty or longer than a word");
  }

  const u32 s = owned::CO_PAD_SYNTAX;
  for (u32 k = 0; k < 5; ++k) mem_store32(s + SYNTAX_TEXTS[k].field, texts[k]);
  mem_store32(s + PIRS_BUTTONS, s + PIRS_BUILT_NAMES);
  mem_store32(s + PIRS_MASKS, s + PIRS_BUILT_MASKS);
  for (u32 i = 0; i < names.count; ++i) {
    mem_store32(s + PIRS_BUILT_NAMES + 4 * i, names.text(i));
    mem_store32(s + PIRS_BUILT_MASKS + 4 * i, u32(masks.integer(i)));
  }
  mem_store32(s + PIRS_BUILT_NAMES + 4 * names.count, 0);
  return true;
}

}  // namespace co_input_parse_detail

using namespace co_input_parse_detail;

void cobj_input_parse_syntax(GuestContext& c, u32 record, u32 text_record, u32 command_list,
                             u32 syntax) {
  const u32 text = mem_load32(text_record + PIR_TEXT);
  cobj_input_reset(c, record);
  if (text == 0) return;
  mem_store32(record + PIR_BINDING_COUNT, 0);
  if (syntax == 0) return;
  GuestFrame frame(c, 2 * PIR_LINE_BYTES);
  const u32 line = frame.at(0), word = frame.at(PIR_LINE_BYTES);
  const u32 comment = mem_load32(syntax + PIRS_COMMENT), end = mem_load32(syntax + PIRS_END);
  const u32 format = mem_load32(syntax + PIRS_FORMAT);
  u32 pos = 0;
  while (read_line(text, pos, line)) {
    guest_back_edge(c, 0x1858a0);
    if (strncmp(c, line, comment, PIRS_COMMENT_WIDTH) == 0 || mem_load8(line) == '\r') continue;
    if (strncmp(c, line, end, PIRS_END_WIDTH) == 0) return;
    const u32 count = mem_load32(record + PIR_BINDING_COUNT);
    if (count >= PIR_MAX_BINDINGS || !scan_word(c, line, format, word)) continue;
    const u32 line_end = line + strlen(c, line);
    u32 rest = line + strlen(c, word) + 1;
    const s32 button = name_index(c, mem_load32(syntax + PIRS_BUTTONS), word);
    if (button < 0 || rest > line_end || !scan_word(c, rest, format, word)) continue;
    rest += strlen(c, word) + 1;
    const s32 command = name_index(c, mem_load32(command_list + PIR_NAMES), word);
    if (command < 0) continue;
    if (rest > line_end) rest = line_end;
    const u32 b = record + PIR_BINDINGS + PB_BYTES * count;
    mem_store32(b + PB_COMMAND, u32(command));
    mem_store32(b + PB_MASK, mem_load32(mem_load32(syntax + PIRS_MASKS) + 4 * u32(button)));
    if (strstr(c, rest, mem_load32(syntax + PIRS_HOLD)) != 0) mem_store8(b + PB_HOLD, 1);
    if (strstr(c, rest, mem_load32(syntax + PIRS_REPEAT)) != 0) mem_store8(b + PB_EDGE_ONLY, 0);
    mem_store32(record + PIR_BINDING_COUNT, count + 1);
  }
}

u32 cobj_input_syntax(GuestContext& c, u32 text, u32 record) {
  Refusal why;
  if (build_syntax(c, why)) return owned::CO_PAD_SYNTAX;
  static host::DiagLimit limit(1);
  if (limit.take())
    host::diag("[cobj] pad binding syntax %s: text %08x not read, record %08x has no bindings\n", why.said,
               text, record);
  return 0;
}

void cobj_input_parse(GuestContext& c, u32 record, u32 text_record, u32 command_list) {
  const u32 text = mem_load32(text_record + PIR_TEXT);
  const u32 syntax = text != 0 ? cobj_input_syntax(c, text, record) : 0;
  cobj_input_parse_syntax(c, record, text_record, command_list, syntax);
}
GUEST_FUNCTION(cobj_input_parse, 0x1858a0)

}  // namespace guest
