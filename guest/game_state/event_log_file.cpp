// The event log file: opened at each start of play (a file header once per run, then a play
// header while logging is on), appended to by every flush, and closed again after each write.
// Paths are built from the file service's root and reach the host through the file-I/O client.
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/host/diag.h"

namespace guest {
namespace event_log_file_detail {

constexpr u32 OPEN_READ = 1, OPEN_CREATE = 0x202, OPEN_APPEND = 0x102;
constexpr s32 SEEK_FROM_END = 2;
constexpr u32 STAT_BYTES = 64, STAT_SECOND = 29, STAT_MINUTE = 30, STAT_HOUR = 31, STAT_DAY = 32,
              STAT_MONTH = 33;
constexpr u32 PATH_BYTES = 256, NAME_BYTES = 64;
constexpr u32 FLOW_OP_VALUE = 76;

// Names of engine variables, formats and texts of the game's data.
constexpr u32 VAR_LOGGING = 0x36d3a8, VAR_ECHO = 0x36d3f0, VAR_BUILD = 0x36d478;
constexpr u32 FMT_LOG_PATH = 0x36d3c0, PAT_BOOT_BASE = 0x36d3d8, FMT_BOOT_PATH = 0x36d3e0;
constexpr u32 TXT_NO_BUILD = 0x36d480;
constexpr u32 LINE_RULE = 0x36d410, LINE_FILE_TITLE = 0x36d460, LINE_BUILD = 0x36d488,
              LINE_BASE = 0x36d498, LINE_DATE = 0x36d4b0, LINE_TIME = 0x36d4d0,
              LINE_BLANK = 0x36d4f0;
constexpr u32 PAT_NAME_BASE = 0x36d538, PAT_NAME_END = 0x36d540;
constexpr u32 LINE_PLAY_TITLE = 0x36d548, LINE_STAGE = 0x36d558, LINE_FLOW = 0x36d568,
              LINE_PLAY_END = 0x36d580;
constexpr u32 LINE_SLOT = 0x36d760, LINE_ITEM12 = 0x36d770, LINE_ITEM13 = 0x36d790;

// The text after the last occurrence of the pattern (all of it when there is none).
u32 after_last(GuestContext& c, u32 text, u32 pattern) {
  u32 result = text;
  const u32 skip = strlen(c, pattern);
  for (u32 at = strstr(c, text, pattern); at != 0; at = strstr(c, at + 1, pattern)) {
    result = at + skip;
    guest_back_edge(c, 0x155870);
    if (skip == 0) break;  // an empty pattern matches everywhere
  }
  return result;
}

void line(GuestContext& c, s32 fd, u32 format, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
  evlog_fprintf(c, fd, format, a0, a1, a2, 0, 0, 0);
}

// A player's list length as the lists keep it: never more than its capacity.
u32 listed(u32 count) { return s32(count) < 0 ? 0 : count < PSL_MAX_IDS ? count : PSL_MAX_IDS; }

// The file header, once per run: the log path, the base name and date of the boot file. Whether
// the opening goes on to the play header: not when the boot file or the log cannot be found or
// made (no log this run), though it does when only the append fails.
bool write_file_header(GuestContext& c) {
  mem_store8(EVL_FIRST_HEADER, 0);
  const u32 root = iopcmd_stream_table(c);
  snprintf_args(c, EVL_PATH, EVL_PATH_BYTES, FMT_LOG_PATH, {root});
  const u32 base = after_last(c, EVL_BOOT_PATH, PAT_BOOT_BASE);
  GuestFrame frame(c, PATH_BYTES + STAT_BYTES);
  const u32 path = frame.at(0), stat = frame.at(PATH_BYTES);
  snprintf_args(c, path, PATH_BYTES, FMT_BOOT_PATH, {root, base});
  if (fio_getstat(c, path, stat) != 0) return false;
  s32 fd = fio_open(c, EVL_PATH, OPEN_READ);
  if (fd < 0) fd = fio_open(c, EVL_PATH, OPEN_CREATE);
  if (fd < 0) return false;
  fio_close(c, fd);
  fd = fio_open(c, EVL_PATH, OPEN_APPEND);
  if (fd < 0) return true;
  fio_lseek(c, fd, 0, SEEK_FROM_END);
  mem_store8(EVL_ENABLE, 1);
  const u32 echo = sys_var_find(c, VAR_ECHO);
  if (echo != 0 && mem_load32(echo) != 0) mem_store8(EVL_ECHO, 1);
  const u32 build = sys_var_find(c, VAR_BUILD);
  line(c, fd, LINE_RULE);
  line(c, fd, LINE_FILE_TITLE);
  line(c, fd, LINE_BUILD, build != 0 ? build : TXT_NO_BUILD);
  line(c, fd, LINE_BASE, base);
  line(c, fd, LINE_DATE, mem_load8(stat + STAT_MONTH), mem_load8(stat + STAT_DAY));
  line(c, fd, LINE_TIME, mem_load8(stat + STAT_HOUR), mem_load8(stat + STAT_MINUTE),
       mem_load8(stat + STAT_SECOND));
  line(c, fd, LINE_BLANK);
  fio_close(c, fd);
  return true;
}

// Whether the front end's flow controller is there to give the play header its value: a word of
// 0 (no front end), or an object whose table holds no such operation, calls nothing, and the
// line is left out.
bool flow_answers(u32 flow) {
  if (flow != 0 && mem_load32(flow) != 0 && mem_load32(mem_load32(flow) + FLOW_OP_VALUE) != 0)
    return true;
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[evlog] no flow controller at %08x to ask: the play header leaves its value out\n",
               flow);
  return false;
}

// The play header: the stage's name, the front end's value and the players' items.
void write_play_header(GuestContext& c) {
  const s32 fd = fio_open(c, EVL_PATH, OPEN_APPEND);
  if (fd < 0) {
    mem_store8(EVL_ENABLE, 0);
    return;
  }
  fio_lseek(c, fd, 0, SEEK_FROM_END);
  // The name is formatted from game data: room for a long one, cut to the 63 characters kept. A
  // current stage that names no entry has no name.
  GuestFrame frame(c, PATH_BYTES);
  const u32 area = frame.at(0);
  memset(c, area, 0, PATH_BYTES);
  const u32 entry = profile_current_held(state_get_profile(c, GAME_STATE), "the log names no stage");
  if (entry != 0) pentry_format_name(c, entry, area);
  mem_store8(area + NAME_BYTES - 1, 0);
  const u32 name = after_last(c, area, PAT_NAME_BASE);
  const u32 cut = strstr(c, name, PAT_NAME_END);
  if (cut != 0) mem_store8(cut, 0);
  line(c, fd, LINE_RULE);
  line(c, fd, LINE_PLAY_TITLE);
  line(c, fd, LINE_STAGE, name);
  if (const u32 flow = mem_load32(EVL_FLOW_CONTROLLER); flow_answers(flow))
    line(c, fd, LINE_FLOW, cxx_vcall<u32>(c, flow, FLOW_OP_VALUE));
  line(c, fd, LINE_BLANK);
  evlog_write_slots(c, fd);
  line(c, fd, LINE_PLAY_END);
  fio_close(c, fd);
}

}  // namespace event_log_file_detail

using namespace event_log_file_detail;

void evlog_open(GuestContext& c) {
  const u32 logging = sys_var_find(c, VAR_LOGGING);
  if (logging == 0 || mem_load32(logging) == 0) return;
  if (mem_load8(EVL_FIRST_HEADER) != 0 && !write_file_header(c)) return;
  if (mem_load8(EVL_ENABLE) != 0) write_play_header(c);
}
GUEST_FUNCTION(evlog_open, 0x155870)

// Formats into its 288-byte area (longer text is cut) and writes the text.
void evlog_fprintf(GuestContext& c, s32 fd, u32 format, u32 a0, u32 a1, u32 a2, u32 a3, u32 a4,
                   u32 a5) {
  GuestFrame frame(c, EVL_FPRINTF_BYTES);
  const u32 area = frame.at(0);
  snprintf_args(c, area, EVL_FPRINTF_BYTES, format, {a0, a1, a2, a3, a4, a5});
  fio_write(c, fd, area, strlen(c, area));
}
GUEST_FUNCTION(evlog_fprintf, 0x156310)

// An id whose record is missing from its table gives no line.
void evlog_write_slots(GuestContext& c, s32 fd) {
  const u32 profile = state_get_profile(c, GAME_STATE);
  for (s32 i = 0; i < 2; ++i) {
    const u32 slot = profile_slot(c, profile, i);
    line(c, fd, LINE_SLOT, mem_load32(EVL_SLOT_LABELS + 4 * u32(i)), pslot_get_w412(c, slot));
    const u32 n12 = listed(pslot_count12(c, slot));
    for (u32 j = 0; j < n12; ++j) {
      const u32 r = table_find(c, ITEM_CAT12, s32(mem_load32(pslot_id12_at(c, slot, s32(j)))));
      if (r != 0) line(c, fd, LINE_ITEM12, j, mem_load32(r), r + 4);
    }
    const u32 n13 = listed(field_get_w04(c, slot));
    for (u32 j = 0; j < n13; ++j) {
      const u32 r = table_find(c, ITEM_CAT13, s32(mem_load32(pslot_id13_at(c, slot, s32(j)))));
      if (r != 0) line(c, fd, LINE_ITEM13, j, mem_load32(r), r + 4);
    }
  }
}
GUEST_FUNCTION(evlog_write_slots, 0x156d80)

// Every buffered record becomes one line; the buffer is emptied whether or not the file opened.
void evlog_flush(GuestContext& c) {
  const s32 used = s32(mem_load32(EVL_USED));
  if (used <= 0) return;
  const s32 fd = fio_open(c, EVL_PATH, OPEN_APPEND);
  if (fd >= 0) {
    fio_lseek(c, fd, 0, SEEK_FROM_END);
    GuestFrame frame(c, EVL_LINE_BYTES);
    const u32 text = frame.at(0), buffer = mem_load32(EVL_BUFFER);
    // The records lie in the buffer; a size byte of 0 would never move on.
    const s32 end = used < s32(EVL_BUFFER_BYTES) ? used : s32(EVL_BUFFER_BYTES);
    for (s32 offset = 0; offset < end;) {
      const u32 record = buffer + u32(offset);
      const u32 size = mem_load8(record + EVR_SIZE);
      if (size == 0) break;
      evlog_format_record(c, record, text);
      fio_write(c, fd, text, strlen(c, text));
      offset += s32(size);
    }
    fio_close(c, fd);
  }
  mem_store32(EVL_USED, 0);
}
GUEST_FUNCTION(evlog_flush, 0x155c70)

}  // namespace guest
