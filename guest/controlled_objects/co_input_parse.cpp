// The binding text of a controlled object: one line per binding (button name, command name,
// options), comment lines, and an end-marker line, read into the pad input record. The text is
// data: it is read only inside the memory region that holds it and never past the end marker; a
// line longer than the line buffer, one whose words do not fit the word buffer or whose button
// or command is not named, and bindings past the record's 48 are refused line by line. The
// game's syntax record is not located: its binding texts are refused whole and leave the record
// without bindings.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "runtime/host/diag.h"

namespace guest {
namespace co_input_parse_detail {

// Names searched in a null-ended table at most this far (the game's tables are short).
constexpr u32 PARSE_NAME_LIMIT = 1024;

// Reads the line at text + *pos into `line` (NUL-terminated, without its line feed) and moves
// *pos past the line feed. False at the end of the text's memory region (no line feed there).
// A line that does not fit the buffer is cut to nothing; its characters are skipped.
bool read_line(u32 text, u32& pos, u32 line) {
  const u32 left = mem_region_left(text);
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

// The length of the first word the scan format will read at s (leading blanks skipped).
u32 word_length(u32 s) {
  u32 p = s;
  auto blank = [](u8 ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; };
  while (blank(mem_load8(p))) ++p;
  u32 n = 0;
  while (mem_load8(p + n) != 0 && !blank(mem_load8(p + n))) ++n;
  return n;
}

// Scans the first word at s into `word`; false when there is none or it does not fit.
bool scan_word(GuestContext& c, u32 s, u32 format, u32 word) {
  const u32 n = word_length(s);
  if (n == 0 || n + 1 > PIR_WORD_BYTES) return false;
  GuestVaList args = GuestVaList::from_values({word});
  return vsscanf(c, s, format, args) >= 1;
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

}  // namespace co_input_parse_detail

using namespace co_input_parse_detail;

void cobj_input_parse_syntax(GuestContext& c, u32 record, u32 text_record, u32 command_list,
                             u32 syntax) {
  const u32 text = mem_load32(text_record + PIR_TEXT);
  cobj_input_reset(c, record);
  if (text == 0) return;
  mem_store32(record + PIR_BINDING_COUNT, 0);
  if (syntax == 0) {
    static host::DiagLimit limit(1);
    if (limit.take())
      host::diag("[cobj] pad binding syntax not located: text %08x not read, record %08x has no bindings\n",
                 text, record);
    return;
  }
  GuestFrame frame(c, PIR_LINE_BYTES + PIR_WORD_BYTES);
  const u32 line = frame.at(0), word = frame.at(PIR_LINE_BYTES);
  const u32 comment = mem_load32(syntax + PIRS_COMMENT), end = mem_load32(syntax + PIRS_END);
  const u32 format = mem_load32(syntax + PIRS_FORMAT);
  u32 pos = 0;
  while (read_line(text, pos, line)) {
    if (strncmp(c, line, comment, 2) == 0 || mem_load8(line) == '\r') continue;
    if (strncmp(c, line, end, 3) == 0) return;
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

// The game's syntax record is not located: no syntax.
void cobj_input_parse(GuestContext& c, u32 record, u32 text_record, u32 command_list) {
  cobj_input_parse_syntax(c, record, text_record, command_list, 0);
}
GUEST_FUNCTION(cobj_input_parse, 0x1858a0)

}  // namespace guest
