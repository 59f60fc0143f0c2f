// The menus' markup-tag handler: two tag names become strings 53 and 54 of bank 3, with blanks
// around them unless the flags say otherwise; any other tag goes to the parent handler.
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/menus/menus.h"
#include "guest/platform/cxx.h"
#include "guest/text_ui/text_ui.h"

namespace guest {
namespace menu_tags_detail {

constexpr s32 TAG_BANK = 3, TAG_STRING_1 = 53, TAG_STRING_2 = 54;
constexpr u32 NAME_BYTES = 2 * MENU_TAG_NAME_CHARS;

// The replacement: [blank] string [blank], cut to the capacity (terminator included).
void write_replacement(GuestContext& c, u32 out, u32 s, s32 capacity, u32 flags) {
  const u32 before = (flags & MENU_TAG_FLAG_NO_BLANK_BEFORE) == 0 ? 1 : 0;
  const u32 after = (flags & MENU_TAG_FLAG_NO_BLANK_AFTER) == 0 ? 1 : 0;
  const u32 length = u16str_len(c, s);
  if (capacity > 0 && before + length + after < u32(capacity)) {
    mem_store16(out, 0);
    if (before != 0) u16str_append_space(c, out);
    u16str_cat(c, out, s);
    if (after != 0) u16str_append_space(c, out);
    return;
  }
  // Too long for the entry: as much as fits, then the terminator.
  const u32 room = capacity > 0 ? u32(capacity) - 1 : 0;
  u32 n = 0;
  if (before != 0 && n < room) mem_store16(out + 2 * n++, ' ');
  for (u32 i = 0; i < length && n < room; ++i) mem_store16(out + 2 * n++, mem_load16(s + 2 * i));
  if (after != 0 && n < room) mem_store16(out + 2 * n++, ' ');
  if (capacity > 0) mem_store16(out + 2 * n, 0);
}

}  // namespace menu_tags_detail

using namespace menu_tags_detail;

u32 tagh_ctor(GuestContext&, u32 handler) {
  mem_store32(handler + MTAG_VTABLE, TEXT_HANDLER_TABLE);
  mem_store32(handler + MTAG_VTABLE, MENU_TAG_HANDLER_VT);
  mem_store32(handler + MTAG_PARENT, MENU_TAG_BASE_HANDLER);
  return handler;
}
GUEST_FUNCTION(tagh_ctor, 0x2e2180)

u32 menu_singleton_get(GuestContext&) { return MENU_TAG_HANDLER; }
GUEST_FUNCTION(menu_singleton_get, 0x2e21b0)

void tagh_set_parent(GuestContext&, u32 handler, u32 parent) {
  mem_store32(handler + MTAG_PARENT, parent != 0 ? parent : MENU_TAG_BASE_HANDLER);
}
GUEST_FUNCTION(tagh_set_parent, 0x2e21c0)

// The game writes the replacement whatever the capacity; here it is cut to the capacity.
u32 tagh_handle(GuestContext& c, u32 handler, u32 out, u32 tag, s32 length, s32 capacity,
                u32 flags) {
  GuestFrame frame(c, 2 * NAME_BYTES);
  const u32 name1 = frame.at(0), name2 = frame.at(NAME_BYTES);
  for (u32 i = 0; i < NAME_BYTES; i += 2) {
    mem_store16(name1 + i, mem_load16(MENU_TAG_NAME_1 + i));
    mem_store16(name2 + i, mem_load16(MENU_TAG_NAME_2 + i));
  }
  u32 s = 0;
  if (u16str_ncasecmp(c, tag, name1, s32(MENU_TAG_COMPARED)) == 0)
    s = ui_string_get(c, TAG_BANK, TAG_STRING_1);
  if (s == 0 && u16str_ncasecmp(c, tag, name2, s32(MENU_TAG_COMPARED)) == 0)
    s = ui_string_get(c, TAG_BANK, TAG_STRING_2);
  if (s == 0) {
    const u32 parent = mem_load32(handler + MTAG_PARENT);
    return cxx_vcall<u32>(c, parent, TEXT_HANDLER_EXPAND, out, tag, length, capacity, flags);
  }
  write_replacement(c, out, s, capacity, flags);
  return 0;
}
GUEST_FUNCTION(tagh_handle, 0x2e21f0)

u32 tagh_dtor(GuestContext& c, u32 handler, u32 flags) {
  if (handler == 0) return 0;
  mem_store32(handler + MTAG_VTABLE, MENU_TAG_HANDLER_VT);
  mem_store32(handler + MTAG_VTABLE, TEXT_HANDLER_TABLE);
  if (s16(flags) > 0) operator_delete(c, handler);
  return handler;
}
GUEST_FUNCTION(tagh_dtor, 0x2e23c0)

}  // namespace guest
