// The pause menu's paged entry list: up to 40 entries of bank 3 (a label and a text each, or a
// blank row), eight to a page, chosen from the progress value and the owner's player each time
// the list is rebuilt. The accept bit pages forward, the back bit back; paging past either end
// closes the panel.
#include "guest/front_end/front_end.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/menu_panels.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"

namespace guest {
namespace paged_list_detail {

constexpr s32 PLS_BANK = 3, PLS_CAPTION_BANK = 5;
constexpr u32 PLS_LABEL_OFFSET = 20000;
constexpr s32 PLS_LABEL_CHILD = 10, PLS_TEXT_CHILD = 30, PLS_CAPTION_CHILD = 50,
              PLS_HINT_CHILD = 51;
constexpr u32 PLS_CAPTION_FIRST = 347, PLS_CAPTION_LATER = 348, PLS_HINT_MORE = 398,
              PLS_HINT_LAST = 399;
// Progress values with their own list.
constexpr s32 PLS_SPECIAL_A = 18, PLS_SPECIAL_B = 14, PLS_SPECIAL_C = 5;

u32 pls_count(u32 p) { return mem_load8(p + PLS_COUNT); }
u32 pls_id(u32 p, u32 index) { return mem_load32(p + PLS_IDS + 4 * index); }

void pls_append(u32 p, u32 condition, u32 id) {
  const u32 n = pls_count(p);
  if (condition == 0 || n >= PLS_MAX) return;
  mem_store32(p + PLS_IDS + 4 * n, id);
  mem_store8(p + PLS_COUNT, u8(n + 1));
}

// A row of the page: its child's row word cleared, then its text (a missing child is skipped).
void pls_write_row(GuestContext& c, u32 p, s32 child_id, u32 text) {
  const u32 child = spanel_find_child(c, p, child_id);
  if (child == 0) return;
  mem_store32(child + SPN_CHILD_ROW_WORD, 0);
  mem_store32(child + SPN_CHILD_TEXT, text);
}

void pls_set_text(GuestContext& c, u32 p, s32 child_id, u32 text) {
  if (const u32 child = spanel_find_child(c, p, child_id); child != 0)
    mem_store32(child + SPN_CHILD_TEXT, text);
}

// The progress value: word +0 of the profile record.
s32 pls_progress(GuestContext& c) {
  return s32(field_get_w00(c, state_get_profile(c, GAME_STATE)));
}

void pls_rebuild(GuestContext& c, u32 p) {
  plist_build(c, p, pls_progress(c));
  plist_show_page(c, p);
}

}  // namespace paged_list_detail

using namespace paged_list_detail;

u32 plist_ctor(GuestContext& c, u32 p, s32 key) {
  spanel_ctor(c, p, PLS_SCREEN, key);
  mem_store32(p + SPN_VTABLE, PLS_VT);
  mem_store8(p + PLS_PAGE, 1);
  return p;
}
GUEST_FUNCTION(plist_ctor, 0x2dace0)

// The back bit wins over the accept bit; the page byte wraps at 8 bits.
void plist_on_input(GuestContext& c, u32 p, u32 bits) {
  if ((bits & SPN_IN_BACK) != 0) {
    cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_CLOSE);
    mem_store8(p + PLS_PAGE, u8(mem_load8(p + PLS_PAGE) - 1));
  } else if ((bits & SPN_IN_ACCEPT) != 0) {
    cxx_vcall(c, p, SPN_OP_SOUND, SPN_SOUND_OPEN);
    mem_store8(p + PLS_PAGE, u8(mem_load8(p + PLS_PAGE) + 1));
  }
  if (plist_show_page(c, p) == 0) cxx_vcall(c, p, SPN_OP_CLOSE);
}
GUEST_FUNCTION(plist_on_input, 0x2dad30)

void plist_open(GuestContext& c, u32 p) {
  spanel_open(c, p);
  mem_store8(p + PLS_PAGE, 1);
  pls_rebuild(c, p);
}
GUEST_FUNCTION(plist_open, 0x2dadd0)

void plist_draw(GuestContext& c, u32 p, f32 v) { spanel_draw(c, p, v); }
GUEST_FUNCTION(plist_draw, 0x2dae20)

// The list is rebuilt for the new owner on the current page.
void plist_set_owner_key(GuestContext& c, u32 p, s32 key) {
  spanel_set_owner_key(c, p, key);
  pls_rebuild(c, p);
}
GUEST_FUNCTION(plist_set_owner_key, 0x2daea0)

// Page 0 gives a first index past any count, so it shows nothing.
u32 plist_show_page(GuestContext& c, u32 p) {
  const u32 page = mem_load8(p + PLS_PAGE);
  const u32 first = (page - 1) * PLS_ROWS, end = first + PLS_ROWS;
  const u32 count = pls_count(p);
  if (first >= count) return 0;
  for (u32 i = first; i < end; ++i) {
    pls_write_row(c, p, plist_label_child_id(c, p, i), plist_entry_label(c, p, i));
    pls_write_row(c, p, plist_text_child_id(c, p, i), plist_entry_text(c, p, i));
  }
  u32 hint = 0;
  if (s32(end) < s32(count) - 1) hint = ui_string_get(c, PLS_BANK, PLS_HINT_MORE);
  else if (page >= 2) hint = ui_string_get(c, PLS_BANK, PLS_HINT_LAST);
  pls_set_text(c, p, PLS_HINT_CHILD, hint);
  pls_set_text(c, p, PLS_CAPTION_CHILD,
           ui_string_get(c, PLS_CAPTION_BANK, page < 2 ? PLS_CAPTION_FIRST : PLS_CAPTION_LATER));
  return 1;
}
GUEST_FUNCTION(plist_show_page, 0x2daef0)

s32 plist_label_child_id(GuestContext&, u32, u32 index) {
  return PLS_LABEL_CHILD + s32(index & (PLS_ROWS - 1));
}
GUEST_FUNCTION(plist_label_child_id, 0x2db0d0)

s32 plist_text_child_id(GuestContext&, u32, u32 index) {
  return PLS_TEXT_CHILD + s32(index & (PLS_ROWS - 1));
}
GUEST_FUNCTION(plist_text_child_id, 0x2db0e0)

u32 plist_entry_label(GuestContext& c, u32 p, u32 index) {
  if (index >= pls_count(p) || pls_id(p, index) == 0) return 0;
  return ui_string_get(c, PLS_BANK, pls_id(p, index) + PLS_LABEL_OFFSET);
}
GUEST_FUNCTION(plist_entry_label, 0x2db0f0)

u32 plist_entry_text(GuestContext& c, u32 p, u32 index) {
  if (index >= pls_count(p) || pls_id(p, index) == 0) return 0;
  return ui_string_get(c, PLS_BANK, pls_id(p, index));
}
GUEST_FUNCTION(plist_entry_text, 0x2db140)

void plist_clear(GuestContext&, u32 p) { mem_store8(p + PLS_COUNT, 0); }
GUEST_FUNCTION(plist_clear, 0x2db190)

void plist_add_blank(GuestContext&, u32 p, u32 condition) { pls_append(p, condition, 0); }
GUEST_FUNCTION(plist_add_blank, 0x2db1a0)

void plist_add(GuestContext&, u32 p, u32 condition, u32 id) { pls_append(p, condition, id); }
GUEST_FUNCTION(plist_add, 0x2db1e0)

// The entries for progress value `pv`; the extra ones need an owner object that allows them.
void plist_build(GuestContext& c, u32 p, s32 pv) {
  if (pv == PLS_SPECIAL_A || pv == PLS_SPECIAL_B || pv == PLS_SPECIAL_C) {
    plist_build_special(c, p, pv);
    return;
  }
  const u32 owner = registry_object_by_key(c, cxx_vcall<s32>(c, p, SPN_OP_OWNER));
  const bool e =
      owner != 0 &&
      (mem_load8(owner + PLS_OWNER_B4445) != 0 || mem_load8(owner + PLS_OWNER_B4446) != 0) &&
      mem_load32(owner + PLS_OWNER_W1364) != 0;
  plist_clear(c, p);
  plist_add(c, p, 1, 301);
  plist_add(c, p, 1, 302);
  plist_add(c, p, pv <= 0, 303);
  plist_add(c, p, pv > 0, 304);
  for (u32 id = 305; id <= 315; ++id) plist_add(c, p, 1, id);
  for (u32 id = 316; id <= 323; ++id) plist_add(c, p, pv > 0, id);
  const bool blanks = e && pv >= 2 && pv <= 8;
  plist_add_blank(c, p, blanks);
  plist_add_blank(c, p, blanks);
  for (u32 id : {324u, 341u, 325u, 326u, 327u, 328u}) plist_add(c, p, e && pv >= 2, id);
  plist_add(c, p, e && pv >= 4, 329);
  plist_add(c, p, e && pv >= 7, 330);
  plist_add(c, p, e && pv >= 9, 331);
}
GUEST_FUNCTION(plist_build, 0x2db220)

void plist_build_special(GuestContext& c, u32 p, s32 pv) {
  const bool a = registry_active_count(c) == 1 || cxx_vcall<s32>(c, p, SPN_OP_OWNER) == 1;
  const bool b = cxx_vcall<s32>(c, p, SPN_OP_OWNER) == 0;
  plist_clear(c, p);
  plist_add(c, p, a, 332);
  plist_add(c, p, b, 334);
  plist_add(c, p, b, 315);
  plist_add(c, p, b && pv >= 14, 339);
  plist_add(c, p, a && pv >= 14, 338);
  for (u32 id : {335u, 336u, 337u}) plist_add(c, p, a, id);
}
GUEST_FUNCTION(plist_build_special, 0x2db610)

u32 plist_dtor(GuestContext& c, u32 p, u32 flags) {
  return panel_destroy(c, p, flags, {PLS_VT, SPN_VT, SPN_VT_ROOT});
}
GUEST_FUNCTION(plist_dtor, 0x2db760)

}  // namespace guest
