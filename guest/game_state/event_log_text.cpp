// The event log's text: one line per record, a head with the time and the record type's name,
// then the type's own part, built by appending at the current end of the line. Every text and
// format is the game's data.
#include <bit>

#include "guest/game_state/game_state.h"
#include "guest/platform/libc.h"
#include "guest/tables/tables.h"

namespace guest {
namespace event_log_text_detail {

// Tables of text addresses: record type names, type-3 sub-code names, type-1 byte names.
constexpr u32 TYPE_NAMES = 0x35bd00, SUB_NAMES = 0x35bd20, BYTE_NAMES = 0x35bd40;
// Limits the lookup in BYTE_NAMES to its four entries.
constexpr u32 BYTE_NAME_COUNT = 4;
constexpr u32 KIND_HANDLERS = 0x36d730;  // jump table of the kind text, by code
constexpr u32 FMT_HEAD = 0x36d5c8;
constexpr u32 TXT_LINE_END = 0x36d610;
constexpr u32 T0_AFTER_A = 0x36d5d8, T0_AFTER_B = 0x36d5e8, T0_NO_RECORD = 0x36d5f0,
              T0_AFTER_NAME = 0x36d600, T0_FMT_VALUE = 0x36d608;
constexpr u32 T1_AFTER_A = 0x36d618, T1_FMT_BYTE = 0x36d628, T1_FMT_VALUE = 0x36d638;
constexpr u32 T2_AFTER_A = 0x36d650, T2_AFTER_B = 0x36d668, T2_FMT_FIXED = 0x36d670,
              T2_FMT_PRODUCT = 0x36d680;
constexpr u32 T3_FMT_SUB = 0x36d688, T3_AFTER_A = 0x36d690;
constexpr u32 T4_AFTER_A = 0x36d6a0, T4_FLAG_SET = 0x36d6a8, T4_FLAG_CLEAR = 0x36d6b8;
constexpr u32 KIND_UNKNOWN = 0x36d728, KIND_NO_OBJECT = 0x36d6c0, KIND_PREFIX2 = 0x36d6d0,
              KIND_PREFIX3 = 0x36d6d8, KIND_FMT4 = 0x36d6e0, KIND_FMT5 = 0x36d6e8,
              KIND_NO_RECORD6 = 0x36d6f8, KIND_NO_RECORD7 = 0x36d710;
// The handlers of the kind text, by their case addresses.
constexpr u32 CASE_NAME0 = 0x156c04, CASE_PREFIX2 = 0x156c38, CASE_PREFIX3 = 0x156c78,
              CASE_FMT4 = 0x156cb8, CASE_FMT5 = 0x156cd0, CASE_NAME1 = 0x156ce8,
              CASE_NAME5 = 0x156d1c, CASE_UNKNOWN = 0x156d50;

// Address of the terminating zero, which is where the next piece of the line goes.
u32 line_end(GuestContext& c, u32 s) { return s + strlen(c, s); }

// Needs a terminated string at end. Returning the new end lets the next append start there, so
// callers must carry the result forward.
u32 append(GuestContext& c, u32 end, u32 text) {
  strcat(c, end, text);
  return line_end(c, end);
}

// The formatted text overwrites the terminator at end and brings its own. Arguments are 64-bit
// values, so a floating-point one has to come through as_double as the bits of a double.
u32 append_format(GuestContext& c, u32 end, u32 format, std::initializer_list<u64> args) {
  sprintf_args(c, end, format, args);
  return line_end(c, end);
}

// A double argument of the formats, from a single.
u64 as_double(f32 v) { return std::bit_cast<u64>(double(v)); }

// The name of a data-table record, or the fallback text when there is none.
u32 append_record_name(GuestContext& c, u32 end, u32 category, s32 id, u32 fallback) {
  // The name text lies 4 bytes into the record, behind its id word.
  const u32 record = table_find(c, category, id);
  return append(c, end, record != 0 ? record + 4 : fallback);
}

// evlog_format_kind returns nothing, so the new end is measured afterwards.
u32 append_kind(GuestContext& c, u32 end, u32 kind) {
  evlog_format_kind(c, end, kind);
  return line_end(c, end);
}

}  // namespace event_log_text_detail

using namespace event_log_text_detail;

// end must be the end of the head that evlog_format_record has just written; the same holds for
// the other type formatters.
void evlog_format_type0(GuestContext& c, u32 r, u32 end) {
  end = append_kind(c, end, mem_load16(r + EVR_KIND_A));
  end = append(c, end, T0_AFTER_A);
  end = append_kind(c, end, mem_load16(r + EVR_KIND_B));
  end = append(c, end, T0_AFTER_B);
  // The id was cut to 16 bits when logged and is looked up in table category 3; NO_ID arrives here
  // as 65535.
  end = append_record_name(c, end, 3, s32(mem_load16(r + EVR_FIELD8)), T0_NO_RECORD);
  end = append(c, end, T0_AFTER_NAME);
  end = append_format(c, end, T0_FMT_VALUE, {mem_load16(r + EVR_VALUE)});
  append(c, end, TXT_LINE_END);
}
GUEST_FUNCTION(evlog_format_type0, 0x156580)

void evlog_format_type1(GuestContext& c, u32 r, u32 end) {
  end = append_kind(c, end, mem_load16(r + EVR_KIND_A));
  end = append(c, end, T1_AFTER_A);
  end = append_kind(c, end, mem_load16(r + EVR_KIND_B));
  const u32 byte = mem_load8(r + EVR_FIELD8);
  // Values from 4 up, among them the 255 stored for an object that is not controlled, leave this
  // piece out.
  if (byte < BYTE_NAME_COUNT)
    end = append_format(c, end, T1_FMT_BYTE, {mem_load32(BYTE_NAMES + 4 * byte)});
  end = append_format(c, end, T1_FMT_VALUE, {mem_load16(r + EVR_VALUE)});
  append(c, end, TXT_LINE_END);
}
GUEST_FUNCTION(evlog_format_type1, 0x156670)

void evlog_format_type2(GuestContext& c, u32 r, u32 end) {
  end = append_kind(c, end, mem_load16(r + EVR_KIND_A));
  end = append(c, end, T2_AFTER_A);
  end = append_kind(c, end, mem_load16(r + EVR_KIND_B));
  end = append(c, end, T2_AFTER_B);
  // Undoes the 8.8 fixed point of evlog_add_type2: a stored 1920 becomes 7.5. The word is read as
  // unsigned, so the result lies from 0 up to just under 256.
  const f32 fixed = fpu_div(fpu_cvt_s(s32(mem_load16(r + EVR_VALUE))), 256.0f);
  end = append_format(c, end, T2_FMT_FIXED, {as_double(fixed)});
  // The product comes second in the text although it lies first in the record.
  end = append_format(c, end, T2_FMT_PRODUCT, {mem_load16(r + EVR_FIELD8)});
  append(c, end, TXT_LINE_END);
}
GUEST_FUNCTION(evlog_format_type2, 0x156750)

void evlog_format_type3(GuestContext& c, u32 r, u32 end) {
  // The sub-code indexes the name table directly, so every code a builder stores needs an entry
  // there.
  end = append_format(c, end, T3_FMT_SUB, {mem_load32(SUB_NAMES + 4 * mem_load8(r + EVR_FIELD8))});
  end = append_kind(c, end, mem_load16(r + EVR_KIND_A));
  // A kind of 0 also results from an object of no known class, so such a pair prints like a
  // single.
  if (mem_load16(r + EVR_KIND_B) != 0) {
    end = append(c, end, T3_AFTER_A);
    end = append_kind(c, end, mem_load16(r + EVR_KIND_B));
  }
  append(c, end, TXT_LINE_END);
}
GUEST_FUNCTION(evlog_format_type3, 0x156870)

void evlog_format_type4(GuestContext& c, u32 r, u32 end) {
  // This type uses the byte at EVR_KIND_B as a flag, not as the low half of a kind word.
  end = append_kind(c, end, mem_load16(r + EVR_KIND_A));
  end = append(c, end, T4_AFTER_A);
  end = append(c, end, mem_load8(r + EVR_KIND_B) != 0 ? T4_FLAG_SET : T4_FLAG_CLEAR);
  append(c, end, TXT_LINE_END);
}
GUEST_FUNCTION(evlog_format_type4, 0x156920)

void evlog_format_record(GuestContext& c, u32 r, u32 line) {
  const u32 type = mem_load8(r + EVR_TYPE);
  // Turns the stamp back into seconds: 123 becomes 12.3. After the stamp wraps, the printed time
  // starts again from 0.
  const f32 time = fpu_mul(fpu_cvt_s(s32(mem_load16(r + EVR_STAMP))), 0.1f);
  // The type name is fetched before the switch, so a new type needs an entry in TYPE_NAMES as well
  // as a case below.
  sprintf_args(c, line, FMT_HEAD, {as_double(time), mem_load32(TYPE_NAMES + 4 * type)});
  const u32 end = line_end(c, line);
  switch (type) {
    case 0: evlog_format_type0(c, r, end); break;
    case 1: evlog_format_type1(c, r, end); break;
    case 2: evlog_format_type2(c, r, end); break;
    case 3: evlog_format_type3(c, r, end); break;
    case 4: evlog_format_type4(c, r, end); break;
    default: break;  // the head only
  }
}
GUEST_FUNCTION(evlog_format_record, 0x156450)

// code = kind & 15, id = kind >> 4; codes 0..7 go through the game's jump table.
void evlog_format_kind(GuestContext& c, u32 end, u32 kind) {
  // Reverses the packing of evlog_object_kind: 595 (0x253) gives code 3 and id 37.
  const u32 code = kind & 15, id = (kind & 0xffff) >> 4;
  // The jump table is read only for codes 0 to 7; 8 to 15 get the unknown text here.
  if (code >= 8) {
    append(c, end, KIND_UNKNOWN);
    return;
  }
  // The switch is on the address found in the table, not on the code, so the table's contents
  // decide which text a code gets.
  const u32 handler = mem_load32(KIND_HANDLERS + 4 * code);
  switch (handler) {
    case CASE_NAME0: append_record_name(c, end, 0, s32(id), KIND_NO_OBJECT); break;
    case CASE_PREFIX2:
      // The inner append puts the prefix down first and hands its new end to the name.
      append_record_name(c, append(c, end, KIND_PREFIX2), 0, s32(id), KIND_NO_OBJECT);
      break;
    case CASE_PREFIX3:
      append_record_name(c, append(c, end, KIND_PREFIX3), 0, s32(id), KIND_NO_OBJECT);
      break;
    // This case and the next print the id as a number, with no table lookup.
    case CASE_FMT4: append_format(c, end, KIND_FMT4, {id}); break;
    case CASE_FMT5: append_format(c, end, KIND_FMT5, {id}); break;
    // This case uses table category 1 and the next one category 5, each with its own fallback
    // text.
    case CASE_NAME1: append_record_name(c, end, 1, s32(id), KIND_NO_RECORD6); break;
    case CASE_NAME5: append_record_name(c, end, 5, s32(id), KIND_NO_RECORD7); break;
    case CASE_UNKNOWN: append(c, end, KIND_UNKNOWN); break;
    // An address without a case here is called as guest code, with the text end and the whole kind
    // word, not the split id, in the first two argument registers.
    default:
      reg_set_u32(c, R_A0, end);
      reg_set_u32(c, R_A1, kind);
      ps2_call_tail(c, handler);
      break;
  }
}
GUEST_FUNCTION(evlog_format_kind, 0x156bc0)

}  // namespace guest
