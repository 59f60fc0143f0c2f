// System settings: a mode id, three setting ids that each select a record of the executable's
// constant table of mode records (overridable by record name through named variables), the list
// of records the system start-up hands over, the console's own screen, date and time settings,
// and the two switches of the file-service client taken from named variables.
#include "guest/oslib/oslib_io.h"
#include "guest/platform/libc.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace settings_detail {

constexpr u32 SYS_SETTINGS = 0x3bac50;
constexpr u32 SYS_SET_MODE_ID = 0, SYS_SET_IDS = 4, SYS_SET_RECORD_COUNT = 16, SYS_SET_RECORDS = 20;
constexpr u32 SYS_SETTING_IDS = 3;
// StartupVarRecord copies.
constexpr u32 STARTUP_RECORD_BYTES = 68, STARTUP_RECORD_CAPACITY = 5;
constexpr u32 STARTUP_REC_ID = 0, STARTUP_REC_TEXT1 = 4, STARTUP_REC_TEXT2 = 36,
              STARTUP_REC_TEXT_BYTES = 32;

// SysModeRecord table of the executable, ended by the record whose key is SYS_MODE_END_KEY.
constexpr u32 SYS_MODE_TABLE = 0x3734a0;
constexpr u32 SYS_MODE_RECORD_BYTES = 24;
constexpr s32 SYS_MODE_END_KEY = 13;
constexpr u32 SYS_MODE_KEY = 0, SYS_MODE_NAME = 4, SYS_MODE_WORD8 = 8, SYS_MODE_BYTE12 = 12,
              SYS_MODE_FIELD20 = 20;

// Named variables whose texts select the setting ids, and the log formats.
constexpr u32 SYS_SETTING_VAR_NAMES[SYS_SETTING_IDS] = {0x3735f0, 0x373600, 0x373610};
constexpr u32 SYS_FMT_THREE_MODES = 0x373620, SYS_FMT_ONE_MODE = 0x373660;

// The file-service client's switches and their named variables.
constexpr u32 SYS_FILE_SWITCH_A = 0x39999c, SYS_FILE_SWITCH_B = 0x3991cc;
constexpr u32 SYS_VAR_FILE_SWITCH_A = 0x3738e8, SYS_VAR_FILE_SWITCH_B = 0x3738f8;

constexpr s32 SYS_SCREEN_WIDE = 2;

constexpr u32 SYS_SET_BY_NAME_ENTRY = 0x1b8700, SYS_MODE_FIND_ENTRY = 0x1b8790;

inline u32 startup_record_at(u32 index) {
  return SYS_SETTINGS + SYS_SET_RECORDS + STARTUP_RECORD_BYTES * index;
}
inline s32 sys_setting_id(u32 k) { return s32(mem_load32(SYS_SETTINGS + SYS_SET_IDS + 4 * k)); }

// Whether k names one of the three setting ids; one line otherwise.
bool sys_setting_known(u32 k, const char* routine) {
  if (k < SYS_SETTING_IDS) return true;
  static host::DiagLimit limit(4);
  if (limit.take()) host::diag("[system] %s: setting %d: there are three: none\n", routine, s32(k));
  return false;
}

// The record that setting id k selects, or 0 when the table holds no record with that key or
// there is no setting k.
u32 sys_setting_record(GuestContext& c, u32 k) {
  if (!sys_setting_known(k, "mode record")) return 0;
  return sys_mode_find(c, SYS_SETTINGS, sys_setting_id(k));
}

// The start-up record of an index, or 0 for an index past the list's five records.
u32 sys_startup_record(s32 index) {
  if (u32(index) < STARTUP_RECORD_CAPACITY) return startup_record_at(u32(index));
  static host::DiagLimit limit(4);
  if (limit.take()) host::diag("[system] start-up record %d: the list holds five: none\n", index);
  return 0;
}

// Name of a mode record for the log; 0 (printed as "(null)") when there is no record.
u64 sys_mode_record_name(u32 record) {
  return record != 0 ? mem_load32(record + SYS_MODE_NAME) : 0;
}

}  // namespace settings_detail

using namespace settings_detail;

void sys_records_clear(GuestContext&) { mem_store32(SYS_SETTINGS + SYS_SET_RECORD_COUNT, 0); }
GUEST_FUNCTION(sys_records_clear, 0x1b82e0)

void sys_vars_configure(GuestContext& c, s32 id0, s32 id1, s32 id2) {
  mem_store32(SYS_SETTINGS + SYS_SET_MODE_ID, 0);
  mem_store32(SYS_SETTINGS + SYS_SET_IDS + 0, u32(id0));
  mem_store32(SYS_SETTINGS + SYS_SET_IDS + 4, u32(id1));
  mem_store32(SYS_SETTINGS + SYS_SET_IDS + 8, u32(id2));
  for (u32 k = 0; k < SYS_SETTING_IDS; ++k)
    if (const u32 value = sys_var_find(c, SYS_SETTING_VAR_NAMES[k]))
      sys_mode_set_id_by_name(c, SYS_SETTINGS, k, value);
  if (sys_ids_differ(c) == 1)
    log_printf(c, SYS_FMT_THREE_MODES, sys_mode_record_name(sys_setting_record(c, 0)),
               sys_mode_record_name(sys_setting_record(c, 1)),
               sys_mode_record_name(sys_setting_record(c, 2)));
  else
    log_printf(c, SYS_FMT_ONE_MODE, sys_mode_record_name(sys_setting_record(c, 0)));
}
GUEST_FUNCTION(sys_vars_configure, 0x1b82f0)

// The list holds five records of two 32-byte texts: a sixth record is dropped and a longer text
// is cut.
void sys_record_add(GuestContext&, s32 id, u32 text1, u32 text2) {
  const u32 i = mem_load32(SYS_SETTINGS + SYS_SET_RECORD_COUNT);
  if (i >= STARTUP_RECORD_CAPACITY) return;
  mem_store32(SYS_SETTINGS + SYS_SET_RECORD_COUNT, i + 1);
  const u32 record = startup_record_at(i);
  mem_store32(record + STARTUP_REC_ID, u32(id));
  iop_layout::iop_copy_bounded(record + STARTUP_REC_TEXT1, text1, STARTUP_REC_TEXT_BYTES);
  iop_layout::iop_copy_bounded(record + STARTUP_REC_TEXT2, text2, STARTUP_REC_TEXT_BYTES);
}
GUEST_FUNCTION(sys_record_add, 0x1b8450)

s32 sys_record_count(GuestContext&) { return s32(mem_load32(SYS_SETTINGS + SYS_SET_RECORD_COUNT)); }
GUEST_FUNCTION(sys_record_count, 0x1b84c0)

// An index past the list's room names no record: id 0 and no texts (0).
s32 sys_record_id(GuestContext&, s32 index) {
  const u32 record = sys_startup_record(index);
  return record != 0 ? s32(mem_load32(record + STARTUP_REC_ID)) : 0;
}
GUEST_FUNCTION(sys_record_id, 0x1b84d0)

u32 sys_record_text1(GuestContext&, s32 index) {
  const u32 record = sys_startup_record(index);
  return record != 0 ? record + STARTUP_REC_TEXT1 : 0;
}
GUEST_FUNCTION(sys_record_text1, 0x1b84f0)

u32 sys_record_text2(GuestContext&, s32 index) {
  const u32 record = sys_startup_record(index);
  return record != 0 ? record + STARTUP_REC_TEXT2 : 0;
}
GUEST_FUNCTION(sys_record_text2, 0x1b8510)

u32 sys_ids_differ(GuestContext&) {
  return sys_setting_id(0) == sys_setting_id(1) && sys_setting_id(0) == sys_setting_id(2) ? 0 : 1;
}
GUEST_FUNCTION(sys_ids_differ, 0x1b8530)

u32 sys_ids_differ_01(GuestContext&) { return sys_setting_id(0) != sys_setting_id(1) ? 1 : 0; }
GUEST_FUNCTION(sys_ids_differ_01, 0x1b8570)

u32 sys_ids_differ_02(GuestContext&) { return sys_setting_id(0) != sys_setting_id(2) ? 1 : 0; }
GUEST_FUNCTION(sys_ids_differ_02, 0x1b8590)

s32 sys_get_mode_id(GuestContext&) { return s32(mem_load32(SYS_SETTINGS + SYS_SET_MODE_ID)); }
GUEST_FUNCTION(sys_get_mode_id, 0x1b85b0)

void sys_set_mode_id(GuestContext&, s32 id) {
  mem_store32(SYS_SETTINGS + SYS_SET_MODE_ID, u32(id));
}
GUEST_FUNCTION(sys_set_mode_id, 0x1b85c0)

u32 sys_mode_word8(GuestContext& c) { return sys_mode_word8_of(c, 0); }
GUEST_FUNCTION(sys_mode_word8, 0x1b85d0)

// The record accessors answer 0 for a setting id that no record has.
u32 sys_mode_field20(GuestContext& c) {
  const u32 record = sys_setting_record(c, 0);
  return record != 0 ? mem_load32(record + SYS_MODE_FIELD20) : 0;
}
GUEST_FUNCTION(sys_mode_field20, 0x1b85e0)

u32 sys_mode_byte12(GuestContext& c) { return sys_mode_byte12_of(c, 0); }
GUEST_FUNCTION(sys_mode_byte12, 0x1b8610)

u32 sys_mode_word8_of(GuestContext& c, u32 k) {
  const u32 record = sys_setting_record(c, k);
  return record != 0 ? mem_load32(record + SYS_MODE_WORD8) : 0;
}
GUEST_FUNCTION(sys_mode_word8_of, 0x1b8620)

u32 sys_mode_byte12_of(GuestContext& c, u32 k) {
  const u32 record = sys_setting_record(c, k);
  return record != 0 ? mem_load8(record + SYS_MODE_BYTE12) : 0;
}
GUEST_FUNCTION(sys_mode_byte12_of, 0x1b8660)

u32 sys_date_format(GuestContext& c) { return os_config_date_notation(c); }
GUEST_FUNCTION(sys_date_format, 0x1b86a0)

u32 sys_time_format(GuestContext& c) { return os_config_time_notation(c); }
GUEST_FUNCTION(sys_time_format, 0x1b86b0)

u32 sys_is_widescreen(GuestContext& c) {
  return os_config_screen_type(c) == u32(SYS_SCREEN_WIDE) ? 1 : 0;
}
GUEST_FUNCTION(sys_is_widescreen, 0x1b86c0)

// Every record whose name matches is taken: the last one wins. There are three setting ids, and
// no text (0) matches no name.
void sys_mode_set_id_by_name(GuestContext& c, u32 block, u32 k, u32 text) {
  if (!sys_setting_known(k, "setting by name") || text == 0) return;
  for (u32 record = SYS_MODE_TABLE; s32(mem_load32(record + SYS_MODE_KEY)) != SYS_MODE_END_KEY;
       record += SYS_MODE_RECORD_BYTES) {
    if (strcasecmp(c, mem_load32(record + SYS_MODE_NAME), text) == 0)
      mem_store32(block + SYS_SET_IDS + 4 * k, mem_load32(record + SYS_MODE_KEY));
    guest_back_edge(c, SYS_SET_BY_NAME_ENTRY);
  }
}
GUEST_FUNCTION(sys_mode_set_id_by_name, 0x1b8700)

u32 sys_mode_find(GuestContext& c, u32, s32 key) {
  for (u32 record = SYS_MODE_TABLE;; record += SYS_MODE_RECORD_BYTES) {
    const s32 k = s32(mem_load32(record + SYS_MODE_KEY));
    if (k == SYS_MODE_END_KEY) return 0;
    if (k == key) return record;
    guest_back_edge(c, SYS_MODE_FIND_ENTRY);
  }
}
GUEST_FUNCTION(sys_mode_find, 0x1b8790)

void iopcmd_file_read_settings(GuestContext& c) {
  if (sys_var_find(c, SYS_VAR_FILE_SWITCH_A) != 0) {
    const u32 v = mem_load32(sys_var_find(c, SYS_VAR_FILE_SWITCH_A));
    mem_store8(SYS_FILE_SWITCH_A, mem_load8(SYS_FILE_SWITCH_A) != 0 || v != 0 ? 1 : 0);
  }
  if (sys_var_find(c, SYS_VAR_FILE_SWITCH_B) != 0)
    mem_store8(SYS_FILE_SWITCH_B, mem_load32(sys_var_find(c, SYS_VAR_FILE_SWITCH_B)) != 0 ? 1 : 0);
}
GUEST_FUNCTION(iopcmd_file_read_settings, 0x1bbe80)

}  // namespace guest
