// The play phase's dialog: one of its two embedded widgets filled as a centred 320 x 200 box
// with a title, a body, a backdrop image and, on request, two answer items.
#include "guest/front_end/front_end.h"
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/startup/startup_private.h"
#include "guest/text_ui/widget.h"

namespace guest {

using namespace startup;

namespace menu_layout_detail {

constexpr s32 DIALOG_W = 320, DIALOG_H = 200;
constexpr s32 NO_PAD = -2;
constexpr u32 BACKDROP_KIND = 23, BACKDROP_INDEX = 70, BACKDROP_ID = 7000, BACKDROP_SLOT = 3;
constexpr s32 BACKDROP_W = 370, BACKDROP_H = 250;
constexpr u32 ANSWER_BANK = 3, ANSWER_YES = 8, ANSWER_NO = 9;

u32 ui_string(GuestContext& c, u32 bank, u32 entry) { return ui_string_get(c, s32(bank), entry); }

// Item id, text; the ninth argument (3) goes in the outgoing stack area.
void add_answer(GuestContext& c, u32 w, u32 id, u32 text) {
  GuestFrame frame(c, 16);
  mem_store64(frame.at(0), 3);
  widget_add_item(c, w, s32(id), 0, 0, text, 1, 1, 1, 0.0f);
}

}  // namespace menu_layout_detail

using namespace menu_layout_detail;

void game_layout_menu(GuestContext& c, u32 p, u32, u32 title_entry, u32 title_bank,
                      u32 body_entry, u32 body_bank, u8 with_items, u32 second_widget) {
  const u32 w = p + (second_widget != 0 ? PP_WIDGET_B : PP_WIDGET_A);
  const s32 x = (fpu_cvt_w(mem_loadf(G_DISP_W)) - DIALOG_W) / 2;
  const s32 y = (fpu_cvt_w(mem_loadf(G_DISP_H)) - DIALOG_H) / 2;
  // The pad of the player who owns the menu drives the dialog.
  const u32 menu = p + PP_MENU_WIDGET;
  s32 pad = NO_PAD;
  if (cxx_vcall<u32>(c, menu, MENU_OWNER_KEY) != 0) {
    const u32 key = cxx_vcall<u32>(c, menu, MENU_OWNER_KEY);
    pad = registry_word8_by_key(c, key);
  }
  const u32 title = ui_string(c, title_bank, title_entry);
  const u32 body = ui_string(c, body_bank, body_entry);
  {
    GuestFrame frame(c, 16);  // the ninth argument, the pad, goes in the outgoing stack area
    mem_store64(frame.at(0), u64(s64(pad)));
    widget_ctor(c, w, x, y, DIALOG_W, DIALOG_H, title, body, 0, 0.25f);
  }
  field_set_w20(c, w, 0);
  field_set_w28(c, w, 0);
  widget_set_byte2645(c, w, 1);
  widget_set_byte2647(c, w, 1);
  widget_set_byte2649(c, w, 0);
  u32 image = 0;
  const u32 group = game_keytable_find(c, BACKDROP_SLOT, BACKDROP_KIND, BACKDROP_INDEX);
  if (group != 0) {
    image = table16_find(c, group, s32(BACKDROP_ID));
    if (image != 0) widget_set_word2592(c, p + PP_HUD_B, image);
  }
  widget_set_word2592(c, w, image);
  widget_set_box2600(c, w, BACKDROP_W, BACKDROP_H);
  if (with_items != 0) {
    add_answer(c, w, 1, ui_string(c, ANSWER_BANK, ANSWER_YES));
    add_answer(c, w, 2, ui_string(c, ANSWER_BANK, ANSWER_NO));
    widget_select_item(c, w, 2);
  }
}
GUEST_FUNCTION(game_layout_menu, 0x1267e0)

}  // namespace guest
