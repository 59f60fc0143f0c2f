// The event log's records: builders that stamp gameplay events with the game time and the class
// kinds of the objects involved, and the append into the 10240-byte buffer that a flush writes
// out as text.
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/system/system.h"

namespace guest {
namespace event_log_detail {

// evlog_format_record switches on these numbers, so a value changed here must change there too.
// Types 0 to 2 are built as 12-byte records, type 3 as a 10-byte one without the word at
// EVR_VALUE.
constexpr u8 EVR_TYPE0 = 0, EVR_TYPE1 = 1, EVR_TYPE2 = 2, EVR_TYPE3 = 3;
// Each sub-code is an index into the name table SUB_NAMES that evlog_format_type3 reads, so the
// numbers are tied to that table's order.
constexpr u8 SUB_PAIR = 0, SUB_PAIR2 = 2, SUB_SINGLE3 = 3, SUB_SINGLE = 4;
// Stored by evlog_add_type0 when it gets no id address. The formatter looks it up like any other
// id and prints its fallback text if the table has no such record.
constexpr u32 NO_ID = 0xffff;
// 255 lies above the four named byte values, so evlog_format_type1 prints no byte text for it.
constexpr u8 NOT_CONTROLLED = 255;
// Same size as EVL_LINE_BYTES, the area the flush formats a line into.
constexpr u32 ECHO_LINE_BYTES = 256;
// Object fields that hold the data-table record of each class family.
constexpr u32 LARGE_RECORD = 476, BASE1_RECORD = 376, ST27_RECORD = 256, ST14_RECORD = 208,
              KIND_RECORD = 1024;

bool logging() { return mem_load8(EVL_ENABLE) != 0; }

// Tenths of a second of game time, low 16 bits (it wraps after 6553.6 s).
u16 time_stamp() {
  // The conversion yields a signed 32-bit integer, so a product of 2^31 or more is first lowered
  // by 2^31 and gets its top bit back afterwards. Example: 12.34 s gives 123.4, stored as 123.
  const f32 t = fpu_mul(mem_loadf(EVL_TIME), 10.0f);
  if (t >= 2147483648.0f) return u16(u32(fpu_cvt_w(fpu_sub(t, 2147483648.0f))) | 0x80000000u);
  return u16(fpu_cvt_w(t));
}

// The common head in the builder's own work area.
void head(u32 r, u8 type, u8 size) {
  // The size byte is what evlog_append copies by and what evlog_flush steps by, so it must match
  // the fields the builder fills in.
  mem_store8(r + EVR_TYPE, type);
  mem_store8(r + EVR_SIZE, size);
  mem_store16(r + EVR_STAMP, time_stamp());
}

// With b = 0 the second kind is stored as 0, which evlog_format_type3 takes as "no second object".
// Unlike the other builders this one does not refuse a = 0; the record is then logged with kind 0.
void add_pair(GuestContext& c, u8 type, u32 a, u32 b, u8 sub) {
  if (!logging()) return;
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  head(r, type, EVR_SHORT_BYTES);
  mem_store16(r + EVR_KIND_A, u16(evlog_object_kind(c, a)));
  mem_store16(r + EVR_KIND_B, b != 0 ? u16(evlog_object_kind(c, b)) : 0);
  mem_store8(r + EVR_FIELD8, sub);
  evlog_append(c, r);
}

// A data-table record starts with its id; a missing record counts as id 0.
u32 record_id(u32 record) { return record != 0 ? mem_load32(record) : 0; }

}  // namespace event_log_detail

using namespace event_log_detail;

// The buffer address is 0 until the allocation returns, and evlog_append drops records while it is
// 0.
void evlog_startup(GuestContext& c) {
  mem_storef(EVL_TIME, 0.0f);
  mem_store32(EVL_BUFFER, 0);
  mem_store32(EVL_USED, 0);
  mem_store32(EVL_BUFFER, heap_alloc(c, EVL_BUFFER_BYTES));
}
GUEST_FUNCTION(evlog_startup, 0x155840)

void evlog_advance_time(GuestContext&, f32 step) {
  mem_storef(EVL_TIME, fpu_add(mem_loadf(EVL_TIME), step));
}
GUEST_FUNCTION(evlog_advance_time, 0x155c60)

u32 evlog_object_kind(GuestContext& c, u32 object) {
  if (object == 0) return 0;
  u32 id = 0, code = 0;
  // The first matching class wins, so the order of these tests decides the result for an object
  // that passes more than one of them.
  if (obj_is_kind_of(c, object, EVL_DESC_LARGE)) {
    id = record_id(mem_load32(object + LARGE_RECORD));
    code = 1;
    // Codes 2 and 3 replace 1 only for an object that passed the large test as well; 3 means the
    // registry has an active entry for it.
    if (obj_is_kind_of(c, object, EVL_DESC_CONTROLLED))
      code = registry_active_by_object(c, object) != 0 ? 3 : 2;
  } else if (obj_is_kind_of(c, object, EVL_DESC_BASE1)) {
    id = record_id(mem_load32(object + BASE1_RECORD)), code = 4;
  } else if (obj_is_kind_of(c, object, EVL_DESC_ST14)) {
    id = record_id(mem_load32(object + ST14_RECORD)), code = 6;
  } else if (obj_is_kind_of(c, object, EVL_DESC_KIND)) {
    id = record_id(mem_load32(object + KIND_RECORD)), code = 7;
  } else if (obj_is_kind_of(c, object, EVL_DESC_ST27)) {
    id = record_id(mem_load32(object + ST27_RECORD)), code = 5;
  } else {
    // An object of no listed class gives 0, the same answer as no object.
    return 0;
  }
  // The id takes the upper 12 bits and the code the lower 4: id 37 with code 3 gives 592 + 3 = 595
  // (0x253). Ids of 4096 and more lose their upper bits here.
  return ((id << 4) + code) & 0xffff;
}
GUEST_FUNCTION(evlog_object_kind, 0x1569c0)

void evlog_add_type0(GuestContext& c, u32 a, u32 b, u32 id_word, u32 value) {
  // Only the first object is required; b may be 0 and is then stored as kind 0.
  if (!logging() || a == 0) return;
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  head(r, EVR_TYPE0, EVR_BYTES);
  mem_store16(r + EVR_KIND_A, u16(evlog_object_kind(c, a)));
  mem_store16(r + EVR_KIND_B, u16(evlog_object_kind(c, b)));
  // id_word is the guest address of a word holding the id, not the id itself.
  mem_store16(r + EVR_FIELD8, id_word != 0 ? u16(mem_load32(id_word)) : u16(NO_ID));
  mem_store16(r + EVR_VALUE, u16(value));
  evlog_append(c, r);
}
GUEST_FUNCTION(evlog_add_type0, 0x155d30)

void evlog_add_type1(GuestContext& c, u32 a, u32 b, u32 byte_value, u32 value) {
  if (!logging() || a == 0) return;
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  head(r, EVR_TYPE1, EVR_BYTES);
  mem_store16(r + EVR_KIND_A, u16(evlog_object_kind(c, a)));
  mem_store16(r + EVR_KIND_B, u16(evlog_object_kind(c, b)));
  // The byte is kept only when b is of the controlled class.
  const bool controlled = b != 0 && obj_is_kind_of(c, b, EVL_DESC_CONTROLLED);
  mem_store8(r + EVR_FIELD8, controlled ? u8(byte_value) : NOT_CONTROLLED);
  mem_store16(r + EVR_VALUE, u16(value));
  evlog_append(c, r);
}
GUEST_FUNCTION(evlog_add_type1, 0x155e10)

// +8: X x Y; +10: X x F in 8.8 fixed point, rounded.
void evlog_add_type2(GuestContext& c, u32 a, u32 b, s32 x, s32 y, f32 f) {
  if (!logging() || a == 0) return;
  GuestFrame frame(c, 16);
  const u32 r = frame.at(0);
  head(r, EVR_TYPE2, EVR_BYTES);
  mem_store16(r + EVR_KIND_A, u16(evlog_object_kind(c, a)));
  mem_store16(r + EVR_KIND_B, u16(evlog_object_kind(c, b)));
  // Only the low 16 bits stay: 300 x 300 = 90000 is stored as 24464.
  mem_store16(r + EVR_FIELD8, u16(u32(x) * u32(y)));
  // The added 0.5 turns the cut to an integer into rounding: x = 3, f = 0.1 gives 76.8 + 0.5 =
  // 77.3, stored as 77.
  const f32 fixed = fpu_add(fpu_mul(fpu_mul(fpu_cvt_s(x), f), 256.0f), 0.5f);
  mem_store16(r + EVR_VALUE, u16(fpu_cvt_w(fixed)));
  evlog_append(c, r);
}
GUEST_FUNCTION(evlog_add_type2, 0x155f20)

void evlog_add_type3_pair(GuestContext& c, u32 a, u32 b) { add_pair(c, EVR_TYPE3, a, b, SUB_PAIR); }
GUEST_FUNCTION(evlog_add_type3_pair, 0x156040)
void evlog_add_type3_pair2(GuestContext& c, u32 a, u32 b) {
  add_pair(c, EVR_TYPE3, a, b, SUB_PAIR2);
}
GUEST_FUNCTION(evlog_add_type3_pair2, 0x1560f0)
void evlog_add_type3_single3(GuestContext& c, u32 a) { add_pair(c, EVR_TYPE3, a, 0, SUB_SINGLE3); }
GUEST_FUNCTION(evlog_add_type3_single3, 0x1561b0)
void evlog_add_type3_single(GuestContext& c, u32 a) { add_pair(c, EVR_TYPE3, a, 0, SUB_SINGLE); }
GUEST_FUNCTION(evlog_add_type3_single, 0x156260)

void evlog_append(GuestContext& c, u32 record) {
  const u32 size = mem_load8(record + EVR_SIZE);
  // A record that fits exactly still goes in: with 10228 bytes used, 12 are left and 12 < 12 is
  // false. The used count is read again below because a flush sets it to 0.
  if (s32(EVL_BUFFER_BYTES) - s32(mem_load32(EVL_USED)) < s32(size)) evlog_flush(c);
  const u32 buffer = mem_load32(EVL_BUFFER);
  if (buffer == 0) return;
  const u32 used = mem_load32(EVL_USED);
  memcpy(c, buffer + used, record, size);
  mem_store32(EVL_USED, used + size);
  if (mem_load8(EVL_ECHO) != 0) {
    // The echo renders the line and keeps it nowhere.
    GuestFrame frame(c, ECHO_LINE_BYTES);
    // The formatter appends to text, so the area starts out as an empty string.
    memset(c, frame.at(0), 0, ECHO_LINE_BYTES);
    evlog_format_record(c, record, frame.at(0));
  }
}
GUEST_FUNCTION(evlog_append, 0x1563a0)

}  // namespace guest
