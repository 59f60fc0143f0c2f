// Alarms and reboot callbacks. An alarm is a timer counter whose handler is the standard
// dispatcher plus a small record holding the caller's function and argument; it runs in the
// timer's interrupt through the run-time's interrupt machinery. Reboot callbacks are two tables
// of functions that the SIF library's IOP reboot runs at its start and end.
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "runtime/host/diag.h"

namespace guest {
namespace os_alarm_detail {

constexpr u32 ALARM_DISPATCH = 0x114fd0;
constexpr u32 ALARM_RECORD_BYTES = 16;
constexpr u32 REBOOT_TABLE_WORD = TIMER_STATE + TLS_REBOOT_TABLE;
constexpr u32 REBOOT_COUNT_WORD = TIMER_STATE + TLS_REBOOT_COUNT;
constexpr u32 RC_FUNCTION = 0, RC_ARG = 4, RC_GP = 8, REBOOT_ENTRY_BYTES = 16;
constexpr s32 REBOOT_E_UNREGISTER = -105;

u32 alarm_id(u32 record, u32 counter) { return (record << 4) | (counter & 0xfe) | 1; }

// The record of an accepted alarm id, else 0: the low byte must match the record's counter id
// (a free record holds 0), and the record must be one of the pool's, so an id the library never
// produced cannot reach other memory.
u32 alarm_record(u32 id) {
  if (s32(id) < 0) return 0;
  const u32 rec = (id >> 8) << 4;
  if (rec < ALARM_POOL || rec >= ALARM_POOL + ALARM_COUNT * ALARM_RECORD_BYTES) return 0;
  if ((id & 0xff) != (mem_load32(rec + TA_COUNTER) & 0xff)) return 0;
  return rec;
}

void alarm_record_free(u32 rec) {
  mem_store32(rec + TA_NEXT, mem_load32(ALARM_FREE_HEAD));
  mem_store32(ALARM_FREE_HEAD, rec);
  mem_store32(rec + TA_COUNTER, 0);
}

// Takes an alarm record and a counter, arms the counter with the dispatcher and starts it.
s32 alarm_set(GuestContext& c, u64 delay, u32 handler, u32 arg, bool thread_context) {
  const u32 rec = mem_load32(ALARM_FREE_HEAD);
  if (rec == 0) return TIMER_E_NO_RECORD;
  mem_store32(ALARM_FREE_HEAD, mem_load32(rec + TA_NEXT));
  const s32 id = thread_context ? os_counter_alloc(c) : os_counter_alloc_intr(c);
  if (id < 0) {
    alarm_record_free(rec);
    return id;
  }
  mem_store32(rec + TA_HANDLER, handler);
  mem_store32(rec + TA_ARG, arg);
  mem_store32(rec + TA_COUNTER, u32(id));
  if (thread_context) {
    os_counter_set_handler(c, u32(id), delay, ALARM_DISPATCH, rec);
    os_counter_start(c, u32(id));
  } else {
    os_counter_set_handler_intr(c, u32(id), delay, ALARM_DISPATCH, rec);
    os_counter_start_intr(c, u32(id));
  }
  return s32(alarm_id(rec, u32(id)));
}

s32 alarm_release(GuestContext& c, u32 id, bool thread_context) {
  const u32 rec = alarm_record(id);
  if (rec == 0) return TIMER_E_BAD_ID;
  const u32 counter = mem_load32(rec + TA_COUNTER);
  const s32 r = thread_context ? os_counter_free(c, counter) : os_counter_free_intr(c, counter);
  if (r != 0) return r;
  alarm_record_free(rec);
  return 0;
}

// The library's own records, which no caller's table may cover: its state record (whose last
// words are the user table's) and the counter pool, the alarm pool with its free list and the
// built-in table, which lie together.
constexpr u32 OWN_RANGES[2][2] = {
    {TIMER_STATE, REBOOT_COUNT_WORD + 4},
    {TIMER_POOL, REBOOT_BUILTIN_TABLE + REBOOT_BUILTIN_COUNT * REBOOT_ENTRY_BYTES}};

// Whether a caller's table of `count` entries is one: a count of 0 always is (no callbacks); else
// the count is not negative as the run reads it, the entries lie inside the memory the table
// starts in (so a count whose byte size passes 32 bits is refused too), and none lies in the page
// at address 0, in whatever view of RAM, or over the library's own records.
bool reboot_table_fits(u32 table, u32 count) {
  if (count == 0) return true;
  if (s32(count) < 0 || !os_block_usable(table, u64(count) * REBOOT_ENTRY_BYTES)) return false;
  const u8* p = mem_host_ptr(table);
  if (p < g_ram || p >= g_ram + RAM_SIZE) return true;
  const u64 from = u64(p - g_ram), to = from + u64(count) * REBOOT_ENTRY_BYTES;
  if (from < NULL_PAGE_END) return false;  // the kernel segment's view of the page
  for (const auto& r : OWN_RANGES)
    if (from < r[1] && to > r[0]) return false;
  return true;
}

void reboot_table_refused(u32 table, u32 count) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[oslib] reboot callback table 0x%08x of %d entries refused: no user callbacks\n",
               table, s32(count));
}

// The user table as its two words give it; none (count 0) when they give no table.
u32 user_table(u32* count) {
  const u32 table = mem_load32(REBOOT_TABLE_WORD);
  *count = mem_load32(REBOOT_COUNT_WORD);
  if (!reboot_table_fits(table, *count)) {
    reboot_table_refused(table, *count);
    *count = 0;
  }
  return table;
}

// The table an index names: bit 31 the built-in one, else the caller's; false when out of range.
bool reboot_entry(u32 index, u32* entry) {
  u32 table, count;
  if (index & 0x80000000) {
    table = REBOOT_BUILTIN_TABLE;
    count = REBOOT_BUILTIN_COUNT;
    index &= 0x7fffffff;
  } else {
    table = user_table(&count);
  }
  if (index >= count) return false;
  *entry = table + REBOOT_ENTRY_BYTES * index;
  return true;
}

}  // namespace os_alarm_detail

using namespace os_alarm_detail;

s32 os_alarm_pool_init(GuestContext&) {
  mem_store32(ALARM_FREE_HEAD, ALARM_POOL);
  for (u32 i = 0; i < ALARM_COUNT; ++i) {
    const u32 rec = ALARM_POOL + ALARM_RECORD_BYTES * i;
    mem_store32(rec + TA_NEXT, i + 1 < ALARM_COUNT ? rec + ALARM_RECORD_BYTES : 0);
  }
  return 0;
}
GUEST_FUNCTION(os_alarm_pool_init, 0x114f80)

// The counter handler of every alarm: calls the alarm's function with the alarm id and its
// argument; a 0 result ends the alarm (its record back to the pool, -1 frees the counter).
u64 os_alarm_dispatch(GuestContext& c, u32 counter_id, u64 target, u64 value, u32 alarm) {
  const u64 v = ps2_invoke<u64>(c, mem_load32(alarm + TA_HANDLER), alarm_id(alarm, counter_id),
                                target, value, mem_load32(alarm + TA_ARG));
  if (v != 0) return v;
  alarm_record_free(alarm);
  return ~u64(0);
}
GUEST_FUNCTION(os_alarm_dispatch, 0x114fd0)

s32 os_alarm_set(GuestContext& c, u64 delay, u32 handler, u32 arg) {
  if (handler == 0) return TIMER_E_INVALID;
  const s32 was_on = os_intr_disable(c);
  const s32 r = alarm_set(c, delay, handler, arg, true);
  if (was_on) os_intr_enable(c);
  return r;
}
GUEST_FUNCTION(os_alarm_set, 0x115030)

s32 os_alarm_set_intr(GuestContext& c, u64 delay, u32 handler, u32 arg) {
  if (handler == 0) return TIMER_E_INVALID;
  return alarm_set(c, delay, handler, arg, false);
}
GUEST_FUNCTION(os_alarm_set_intr, 0x115160)

s32 os_alarm_release(GuestContext& c, u32 alarm_id) {
  const s32 was_on = os_intr_disable(c);
  const s32 r = alarm_release(c, alarm_id, true);
  if (was_on) os_intr_enable(c);
  return r;
}
GUEST_FUNCTION(os_alarm_release, 0x115250)

s32 os_alarm_release_intr(GuestContext& c, u32 alarm_id) {
  return alarm_release(c, alarm_id, false);
}
GUEST_FUNCTION(os_alarm_release_intr, 0x1152f8)

void os_reboot_cb_init(GuestContext& c) {
  mem_store32(REBOOT_TABLE_WORD, 0);
  mem_store32(REBOOT_COUNT_WORD, 0);
  memset(c, REBOOT_BUILTIN_TABLE, 0, REBOOT_BUILTIN_COUNT * REBOOT_ENTRY_BYTES);
}
GUEST_FUNCTION(os_reboot_cb_init, 0x115370)

// A table that is none (at address 0, a negative count, entries past its memory or over the
// library's records) leaves no user table: nothing is cleared, registered or run through it.
u32 os_reboot_cb_set_table(GuestContext& c, u32 table, u32 count) {
  const s32 was_on = os_intr_disable(c);
  const u32 old = mem_load32(REBOOT_TABLE_WORD);
  if (!reboot_table_fits(table, count)) {
    reboot_table_refused(table, count);
    table = 0;
    count = 0;
  }
  mem_store32(REBOOT_COUNT_WORD, count);
  mem_store32(REBOOT_TABLE_WORD, table);
  if (count != 0) memset(c, table, 0, count * REBOOT_ENTRY_BYTES);
  if (was_on) os_intr_enable(c);
  return old;
}
GUEST_FUNCTION(os_reboot_cb_set_table, 0x115398)

s32 os_reboot_cb_register(GuestContext& c, u32 index, u32 function, u32 arg) {
  u32 entry;
  if (!reboot_entry(index, &entry)) return REBOOT_E_RANGE;
  const s32 was_on = os_intr_disable(c);
  mem_store32(entry + RC_FUNCTION, function);
  mem_store32(entry + RC_ARG, arg);
  mem_store32(entry + RC_GP, reg_u32(c, R_GP));
  if (was_on) os_intr_enable(c);
  return 0;
}
GUEST_FUNCTION(os_reboot_cb_register, 0x115418)

s32 os_reboot_cb_unregister(GuestContext&, u32 index) {
  u32 entry;
  if (!reboot_entry(index, &entry)) return REBOOT_E_UNREGISTER;
  mem_store32(entry + RC_FUNCTION, 0);
  return 0;
}
GUEST_FUNCTION(os_reboot_cb_unregister, 0x1154d0)

void os_reboot_cb_run(GuestContext& c, u32 table, u32 value) {
  const u32 gp = reg_u32(c, R_GP);
  u32 user_count = 0;
  const u32 base = table == 0 ? user_table(&user_count) : REBOOT_BUILTIN_TABLE;
  const s32 count = table == 0 ? s32(user_count) : s32(REBOOT_BUILTIN_COUNT);
  for (s32 i = 0; i < count; ++i) {
    const u32 entry = base + REBOOT_ENTRY_BYTES * u32(i);
    const u32 function = mem_load32(entry + RC_FUNCTION);
    if (function != 0) {
      reg_set_u32(c, R_GP, mem_load32(entry + RC_GP));
      ps2_invoke(c, function, value, mem_load32(entry + RC_ARG));
    }
    guest_back_edge(c, 0x115528);
  }
  reg_set_u32(c, R_GP, gp);
}
GUEST_FUNCTION(os_reboot_cb_run, 0x115528)

}  // namespace guest
