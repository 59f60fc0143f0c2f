// UiMessageBox: the widget's caption wrapped and centred over the whole box, the height fitted to
// the measured caption and items, a frame image that borders the box, and nine placements.
#include "guest/front_end/message_box.h"

#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "runtime/core/jump_cases.h"

namespace guest {
namespace message_box_detail {

constexpr s32 BOX_W = 320, BOX_H = 50, CENTRED_H = 200, CAPTION_GAP = 6, BOTTOM_GAP = 10, IMAGE_BORDER = 10;
constexpr f32 FADE_SECONDS = 0.25f;
// Read from the low byte up: 0x50 is 80, 0x14 is 20 twice, and the alpha in the top byte is 0x64,
// or 100.
constexpr u32 PANEL_COLOUR = 0x64141450;  // 80, 20, 20, 100

// The placements in the order of their code in msgbox_place.
enum Placement : s32 {
  // The order also matches the rows of the position table in msgbox_place, so a new or moved name
  // needs the same change there.
  TOP_LEFT, TOP_CENTRE, TOP_RIGHT, MIDDLE_LEFT, MIDDLE_RIGHT, BOTTOM_LEFT, BOTTOM_CENTRE,
  BOTTOM_RIGHT, CENTRE
};


}  // namespace message_box_detail

using namespace message_box_detail;

// The base widget's table is in force while the base fields are set, and the message box's own
// replaces it afterwards; the last store decides which operations run.
u32 msgbox_ctor(GuestContext& c, u32 o) {
  mem_store32(o + W_VTABLE, UI_WIDGET_VT);
  fade_init(c, o + W_FADE);
  fade_init(c, o + W_BACKDROP_FADE);
  mem_store32(o + W_OPEN_LISTENER, 0);
  mem_store32(o + W_CLOSE_LISTENER, 0);
  mem_store32(o + W_VTABLE, MSGBOX_VT);
  for (u32 f : {MB_CAPTION_H, MB_ITEMS_H, MB_ANCHOR}) mem_store32(o + f, 0);
  mem_store32(o + W_CAPTION_FONT, 0);
  return o;
}
GUEST_FUNCTION(msgbox_ctor, 0x2cab00)

void msgbox_setup(GuestContext& c, u32 m) {
  // On a display 640 wide this gives (640 - 320) / 2 = 160.
  const s32 x = (fpu_cvt_w(mem_loadf(DISP_WIDTH_F)) - BOX_W) / 2;
  // Centred as if 200 high: the fitted height is not known yet.
  const s32 y = (fpu_cvt_w(mem_loadf(DISP_HEIGHT_F)) - CENTRED_H) / 2;
  {
    // The inner block ends the frame right after the call that needs its argument word.
    GuestFrame f(c, 16);
    mem_store32(f.at(0), u32(WIDGET_INPUT_ALL));  // the ninth argument: every pad slot
    widget_ctor(c, m, x, y, BOX_W, BOX_H, 0, 0, 0, FADE_SECONDS);
  }
  // These settings follow widget_ctor so that its defaults cannot overwrite them.
  mem_store32(m + W_CAPTION_FONT, 0);
  mem_store32(m + W_ITEM_FONT, 0);
  mem_store8(m + W_BACK_CLOSES, 0);
  mem_store8(m + W_FRAME_ON, 1);
  mem_store8(m + W_BACKDROP_ON, 0);
  mem_store32(m + W_COLOR5, PANEL_COLOUR);
  mem_store32(m + W_COLOR6, PANEL_COLOUR);
  mem_store8(m + W_TEXT_SHADOW, 1);
  mem_store8(m + W_DROP_SHADOW, 0);
}
GUEST_FUNCTION(msgbox_setup, 0x2cab70)

void msgbox_fit_height(GuestContext& c, u32 m) {
  // Caption and items are measured at this one width, so the caption and both fonts have to be set
  // before this runs.
  const s32 width = widget_inner_width(c, m) - widget_caption_margin(c, m);
  const s32 caption = s32(text_layout_markup(c, mem_load32(m + W_CAPTION), ui_s32(m + W_CAPTION_FONT), width));
  mem_store32(m + MB_CAPTION_H, u32(caption));
  s32 items = 0;
  u32 item = mem_load32(m + W_HEAD);
  // The list never holds more than the widget's cells.
  for (s32 i = 0; i < ui_s32(m + W_COUNT) && i < s32(WIDGET_CELLS) && item != 0; ++i) {
    items += s32(text_layout_markup(c, mem_load32(item + UI_TEXT), ui_s32(m + W_ITEM_FONT), width));
    item = mem_load32(item + UI_NEXT);
  }
  mem_store32(m + MB_ITEMS_H, u32(items));
  // A caption of 40 and items of 60 give 40 + 6 + 60 + 10 = 116. The position is not touched, so a
  // box already centred or set against the bottom needs msgbox_place again.
  mem_store32(m + W_HEIGHT, u32(caption + CAPTION_GAP + items + BOTTOM_GAP));
}
GUEST_FUNCTION(msgbox_fit_height, 0x2cac90)

void msgbox_draw_caption(GuestContext& c, u32 m, s32 x, u32 y_at, s32, u32 colour) {
  text_select_font(c, ui_s32(m + W_CAPTION_FONT));
  mem_store32(TEXT_STATE + TLS_COLOUR, mem_load32(colour));
  mem_store32(TEXT_STATE + TLS_ALIGN_X, u32(TEXT_ALIGN_CENTRE));
  mem_store32(TEXT_STATE + TLS_BOX_X, u32(x + widget_caption_margin(c, m)));
  mem_store32(TEXT_STATE + TLS_BOX_Y, mem_load32(y_at));
  mem_store32(TEXT_STATE + TLS_BOX_W, u32(widget_inner_width(c, m)));
  mem_store32(TEXT_STATE + TLS_BOX_H, mem_load32(m + W_HEIGHT));
  text_reset_layout(c);
  // Wrapping is switched on after the reset, so the reset cannot undo it, and before the layout
  // that depends on it.
  mem_store8(TEXT_STATE + TLS_WORD_MODE, 1);
  text_layout(c, mem_load32(m + W_CAPTION));
  text_draw(c);
  // The text state is shared, so wrapping is switched off again for whatever is drawn next.
  mem_store8(TEXT_STATE + TLS_WORD_MODE, 0);
  // Moves the caller's y past the caption: 100 with a caption of 40 becomes 146. The height is the
  // one msgbox_fit_height measured, and the gap is the one it counted.
  mem_store32(y_at, u32(ui_s32(y_at) + ui_s32(m + MB_CAPTION_H) + CAPTION_GAP));
}
GUEST_FUNCTION(msgbox_draw_caption, 0x2cad70)

void msgbox_draw_items(GuestContext& c, u32 m, s32 x, u32 y_at, s32 lh) {
  widget_draw_items(c, m, x, y_at, lh);
}
GUEST_FUNCTION(msgbox_draw_items, 0x2cae90)

void msgbox_draw_frame(GuestContext& c, u32 m) {
  if (mem_load8(m + W_FRAME_ON) == 0) return;
  const u32 image = mem_load32(m + W_FRAME_IMAGE);
  if (image == 0) {
    widget_draw_frame(c, m);
    return;
  }
  widget_draw_backdrop(c, m);
  const u8 grey = ui_scale_byte(255, mem_loadf(m + W_SCALE));
  const f32 alpha = fpu_mul(widget_get_alpha(c, m), mem_loadf(m + W_FRAME_ALPHA));
  GuestFrame f(c, 16);
  // The scale dims the three colour bytes equally, and the widget's alpha times the frame's goes
  // into the top byte.
  mem_store32(f.at(0), u32(grey) | u32(grey) << 8 | u32(grey) << 16 | u32(ui_scale_byte(255, alpha)) << 24);
  keyed_image_size(c, image, f.at(4), f.at(8));
  // The image reaches 10 pixels beyond the box on every side: a box of 320 x 116 at 100, 100 is
  // drawn as 340 x 136 at 90, 90.
  ui_image_draw_rect(c, image, ui_s32(m + W_X) - IMAGE_BORDER, ui_s32(m + W_Y) - IMAGE_BORDER,
                     ui_s32(m + W_WIDTH) + 2 * IMAGE_BORDER, ui_s32(m + W_HEIGHT) + 2 * IMAGE_BORDER,
                     f.at(0), 0, UIM_ALPHA_TEST_OFF, 0.0f, 0.0f, fpu_cvt_s(ui_s32(f.at(4))),
                     fpu_cvt_s(ui_s32(f.at(8))));
}
GUEST_FUNCTION(msgbox_draw_frame, 0x2caea0)

void msgbox_place(GuestContext& c, u32 m, s32 anchor) {
  mem_store32(m + MB_ANCHOR, u32(anchor));
  const s32 dw = ui_s32(DISP_WIDTH), dh = ui_s32(DISP_HEIGHT), mx = ui_s32(DISP_SAFE_X), my = ui_s32(DISP_SAFE_Y);
  const s32 w = ui_s32(m + W_WIDTH), h = ui_s32(m + W_HEIGHT);
  // The far edges leave the safe margin free: with a display 640 wide, a box of 320 and a margin
  // of 32, right is 288.
  const s32 cx = (dw - w) / 2, cy = (dh - h) / 2, right = dw - w - mx, bottom = dh - h - my;
  s32 placement = CENTRE;
  // The unsigned comparison also catches negative anchors, which stay centred like those past the
  // table's end.
  if (u32(anchor) < MSGBOX_PLACEMENT_COUNT) {
    placement = jump_case_rank(MSGBOX_PLACEMENTS, MSGBOX_PLACEMENT_COUNT, u32(anchor), MSGBOX_PLACE_ENTRY,
                               MSGBOX_PLACE_END);
    if (placement < 0) {  // a case outside the routine
      // Such an entry is run as a routine of its own, with the box and anchor as its arguments,
      // and the placement below is skipped.
      reg_set_u32(c, R_A0, m);
      reg_set_u32(c, R_A1, u32(anchor));
      ps2_call_tail(c, mem_load32(MSGBOX_PLACEMENTS + 4 * u32(anchor)));
      return;
    }
  }
  static constexpr struct {
    s8 x, y;  // 0 margin, 1 centre, 2 far side
  } at[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {1, 1}};
  // The rank picks a row: BOTTOM_LEFT, 5, gives {0, 2}, which is the left margin and the bottom
  // edge. Anything above CENTRE is held to the last row.
  const auto& p = at[placement <= CENTRE ? placement : CENTRE];
  widget_set_x(c, m, p.x == 0 ? mx : p.x == 1 ? cx : right);
  field_set_w48(c, m, u32(p.y == 0 ? my : p.y == 1 ? cy : bottom));
}
GUEST_FUNCTION(msgbox_place, 0x2cb190)

void msgbox_update(GuestContext& c, u32 m, f32 dt) { widget_update(c, m, fe_frame_time(dt)); }
GUEST_FUNCTION(msgbox_update, 0x2cb2a0)

// A negative time leaves the timeout unarmed; so does a NaN, which is no time.
void msgbox_set_timeout(GuestContext& c, u32 m, f32 seconds) {
  if (seconds >= 0.0f) widget_set_timeout(c, m, seconds);
}
GUEST_FUNCTION(msgbox_set_timeout, 0x2cb2b0)

}  // namespace guest
