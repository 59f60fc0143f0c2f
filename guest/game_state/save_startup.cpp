// The save manager's start-up: the save names (engine variables may replace them), the card
// library, the icon description every save writes beside its data, and a first card check run
// to its end, one step per vertical blank.
#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"

namespace guest {
namespace save_startup_impl {

constexpr u32 FMT_START = 0x380980, FMT_DONE = 0x380a08, FMT_NAMES = 0x380a10;
constexpr u32 VAR_DIR = 0x3809a0, VAR_TITLE1 = 0x3809b0, VAR_TITLE2 = 0x3809c0;
constexpr u32 ICON_COLOURS[4][4] = {{0, 0, 0, 32}, {0, 0, 0, 32}, {0, 0, 128, 32}, {0, 0, 128, 32}};
constexpr f32 ICON_LIGHTS[7][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0},
                                   {0, 0, 0, 0}, {1, 1, 1, 0}, {0.75f, 0.75f, 0.75f, 0}};
// Name buffers: buffer, capacity, format, and whether the directory name is given twice.
struct NameBuffer {
  u32 at, bytes, format;
  bool twice;
};
constexpr NameBuffer NAMES[] = {{SAVE_DIR_NAME, 32, 0x3809d0, false},
                                {SAVE_ICON_INFO_NAME, 32, 0x3809d8, false},
                                {SAVE_ICON_NAME, 32, 0x3809e8, false},
                                {SAVE_EMPTY_NAME, 48, 0x3809f8, true},
                                {SAVE_LIST_PATTERN, 32, 0x380a00, false}};

void icon_constants() {
  const u32 info = SAVE_ICON_INFO;
  mem_store8(info + SIC_MAGIC, 'P');
  mem_store8(info + SIC_MAGIC + 1, 'S');
  mem_store8(info + SIC_MAGIC + 2, '2');
  mem_store8(info + SIC_MAGIC + 3, 'D');
  mem_store16(info + 4, 0);
  mem_store32(info + 8, 0);
  mem_store32(info + SIC_TRANSPARENCY, 112);
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) mem_store32(info + SIC_COLOURS + 16 * i + 4 * j, ICON_COLOURS[i][j]);
  for (u32 i = 0; i < 7; ++i)
    for (u32 j = 0; j < 4; ++j) mem_storef(info + SIC_LIGHTS + 16 * i + 4 * j, ICON_LIGHTS[i][j]);
}

}  // namespace save_startup_impl

u32 save_title_char(GuestContext&, u32 ch) {
  const u32 k = ch & 0xff;
  auto ranged = [](u32 entry, u32 k) {
    return u32(k + mem_load16(entry) - mem_load16(entry + 2)) & 0xffff;
  };
  if (k >= '0' && k <= '9') return ranged(SAVE_CHARS_DIGITS, k);
  if (k >= 'A' && k <= 'Z') return ranged(SAVE_CHARS_UPPER, k);
  if (k >= 'a' && k <= 'z') return ranged(SAVE_CHARS_LOWER, k);
  u32 index;
  if (k >= 0x20 && k <= 0x2f) index = k - 0x20;
  else if (k >= 0x3a && k <= 0x40) index = k - 0x3a + 16;
  else if (k >= 0x5b && k <= 0x60) index = k - 0x5b + 23;
  else if (k >= 0x7b && k <= 0x7e) index = k - 0x7b + 29;
  else return 0;
  return mem_load16(SAVE_CHARS_OTHER + 4 * index);
}
GUEST_FUNCTION(save_title_char, 0x1d7b80)

void save_title_convert(GuestContext& c, u32 source, u32 destination) {
  const u32 n = strlen(c, source);
  for (u32 i = 0; i < n; ++i) {
    const u32 code = save_title_char(c, mem_load8(source + i));
    mem_store8(destination + 2 * i, u8(code >> 8));
    mem_store8(destination + 2 * i + 1, u8(code));
  }
  mem_store16(destination + 2 * n, 0);
}
GUEST_FUNCTION(save_title_convert, 0x1d7ce0)

// Each part is bounded to its 32-byte buffer, and the second to the room the first leaves in the
// title's 68 bytes (33 codes and the terminator), so the title stays inside its own field: the
// icon file names follow it.
void save_icon_set_title(GuestContext& c, u32 part1, u32 part2) {
  snprintf_args(c, SAVE_TITLE_PART1, SAVE_TITLE_PART_BYTES, SAVE_TITLE_FORMAT, {part1});
  snprintf_args(c, SAVE_TITLE_PART2, SAVE_TITLE_PART_BYTES, SAVE_TITLE_FORMAT, {part2});
  const u32 n1 = strlen(c, SAVE_TITLE_PART1);
  if (const u32 room = SAVE_TITLE_CODES - n1; strlen(c, SAVE_TITLE_PART2) > room)
    mem_store8(SAVE_TITLE_PART2 + room, 0);
  mem_store16(SAVE_ICON_INFO + SIC_LINE_BREAK, u16(2 * n1));
  save_title_convert(c, SAVE_TITLE_PART1, SAVE_ICON_INFO + SIC_TITLE);
  save_title_convert(c, SAVE_TITLE_PART2, SAVE_ICON_INFO + SIC_TITLE + 2 * n1);
  for (u32 field : {SIC_ICON_NAME, SIC_COPY_NAME, SIC_DELETE_NAME})
    strcpy(c, SAVE_ICON_INFO + field, SAVE_ICON_FILE_TEXT);
}
GUEST_FUNCTION(save_icon_set_title, 0x1d64e0)

// Names made from the directory name (an engine variable may give it) are bounded to their
// buffers.
void save_mc_init(GuestContext& c, u32 dir, u32 part1, u32 part2) {
  using namespace save_startup_impl;
  log_printf(c, FMT_START);
  if (const u32 v = sys_var_find(c, VAR_DIR)) dir = v;
  if (const u32 v = sys_var_find(c, VAR_TITLE1)) part1 = v;
  if (const u32 v = sys_var_find(c, VAR_TITLE2)) part2 = v;
  mc_init(c);
  mem_store32(SMC_STATE, SMC_IDLE);
  mem_store32(SMC_RESULT, 0);
  mem_store32(SMC_ICON_BLOCK, 0);
  mem_store32(SMC_ICON_SIZE, 0);
  icon_constants();
  for (const NameBuffer& n : NAMES) {
    if (n.twice) snprintf_args(c, n.at, n.bytes, n.format, {dir, dir});
    else snprintf_args(c, n.at, n.bytes, n.format, {dir});
  }
  save_icon_set_title(c, part1, part2);
  save_mc_start_check(c);
  do {
    disp_wait_vblank(c);
    save_mc_step(c);
  } while (!save_mc_is_idle(c));
  log_printf(c, FMT_DONE);
  log_printf(c, FMT_NAMES, dir, part1, part2);
}
GUEST_FUNCTION(save_mc_init, 0x1d6160)

}  // namespace guest
