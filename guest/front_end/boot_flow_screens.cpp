// The boot flow's screens on its UiWidget: the region menu (a framed region image beside each
// region's name; the choice sets the languages and the save names and re-enters the flow), the
// language menu (one entry per distinct language variant), and the memory-card check, the
// dialog shown while no card is usable, and the autoload of the saved game.
#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/front_end/front_end.h"
#include "guest/front_end/game_modes.h"
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/text_ui/text_ui.h"
#include "guest/text_ui/widget.h"
#include "runtime/core/jump_cases.h"
#include "runtime/host/diag.h"

namespace guest {
namespace boot_flow_screens_detail {

s32 bfs_word(u32 at) { return s32(mem_load32(at)); }
void bfs_set_state(u32 flow, s32 state) { mem_store32(flow + BF_STATE, u32(state)); }
void set_fade(u32 flow, s32 state) { mem_store32(flow + BF_FADE_STATE, u32(state)); }
s32 fade_of(u32 flow) { return bfs_word(flow + BF_FADE_STATE); }

// The menus and the dialog: the widget's constructor with every pad slot as its input.
void build_widget(GuestContext& c, u32 flow, s32 x, s32 y, s32 width, s32 height, u32 body) {
  GuestFrame f(c, 16);
  mem_store32(f.at(0), u32(WIDGET_INPUT_ALL));
  widget_ctor(c, flow + BF_WIDGET, x, y, width, height, 0, body, 1, BF_WIDGET_FADE);
}

// widget_add_item with the vertical alignment (3) as its ninth argument.
void add_item(GuestContext& c, u32 flow, s32 id, s32 x, s32 y, u32 text) {
  GuestFrame f(c, 16);
  mem_store32(f.at(0), 3);
  widget_add_item(c, flow + BF_WIDGET, id, x, y, text, 1, 1, 1, 0.0f);
}

// A box centred on the display's float extents.
s32 centred(u32 extent, s32 size) {
  return fpu_cvt_w(fpu_div(fpu_sub(mem_loadf(extent), fpu_cvt_s(size)), 2.0f));
}

// Colour bytes with their alpha times the widget's fade level.
u32 faded(u32 rgba, f32 level) {
  const s32 alpha = fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(rgba >> 24)), level));
  return (rgba & 0xffffff) | u32(alpha) << 24;
}

constexpr u32 REGION_BOX_COLOUR = 0xff101010, REGION_TINT = 0xffffffff;
constexpr s32 REGION_ITEM_X = 288, REGION_WIDGET_W = 180;
constexpr s32 LANGUAGE_MARGIN = 64, DIALOG_MARGIN = 100;

// The dialog's fade cases in the order of their code: faded out, fully shown, the rest.
enum DialogFadeCase : s32 { DIALOG_FADED_OUT, DIALOG_SHOWN, DIALOG_OTHER };

// The card message in its buffer: its parts come from the game's string files, so each is
// appended only as far as the buffer holds it, and the text always ends inside the buffer.
class CardText {
 public:
  explicit CardText(u32 buffer) : buffer_(buffer) {
    while (used_ < LAST && mem_load16(at(used_)) != 0) ++used_;
    mem_store16(at(used_), 0);
  }
  ~CardText() {
    static host::DiagLimit limit(4);
    if (cut_ && limit.take())
      host::diag("[boot] the card message is cut to its %u-byte buffer\n", BF_MESSAGE_BYTES);
  }
  // 16-bit characters up to their 0.
  void text(u32 s) {
    for (u32 i = 0;; ++i)
      if (!put(mem_load16(s + 2 * i))) return;
  }
  // 8-bit characters up to their 0, each widened with its sign as the 16-bit routines do.
  void text8(u32 s) {
    for (u32 i = 0;; ++i)
      if (!put(u16(s16(s8(mem_load8(s + i)))))) return;
  }
  void blank() { put(u16(' ')); }
  void number(GuestContext& c, s32 value) {
    GuestFrame digits(c, 32);
    u16str_from_int(c, digits.at(0), value);
    text(digits.at(0));
  }

 private:
  static constexpr u32 LAST = BF_MESSAGE_BYTES / 2 - 1;  // the place of the final 0
  u32 at(u32 i) const { return buffer_ + 2 * i; }
  // Appends one character; false at the text's end or when the buffer is full.
  bool put(u16 ch) {
    if (ch == 0) return false;
    if (used_ == LAST) {
      cut_ = true;
      return false;
    }
    mem_store16(at(used_++), ch);
    mem_store16(at(used_), 0);
    return true;
  }
  u32 buffer_;
  u32 used_ = 0;
  bool cut_ = false;
};

}  // namespace boot_flow_screens_detail

using namespace boot_flow_screens_detail;

// ---- region menu ----

void flow_build_region_menu(GuestContext& c, u32 flow) {
  const u32 w = flow + BF_WIDGET;
  const s32 lh = s32(text_font_line_height(c, 1));
  const s32 h = bfs_word(DISP_HEIGHT);
  build_widget(c, flow, 0, 0, REGION_WIDGET_W, h, 0);
  field_set_w20(c, w, 1);
  field_set_w28(c, w, 1);
  widget_set_byte2645(c, w, 0);
  widget_set_byte2646(c, w, 0);
  widget_set_byte2647(c, w, 0);
  s32 y = (h - BF_REGION_SPAN) / 2 + (BF_REGION_ROW - lh) / 2;
  for (u32 i = 0; i < BF_REGION_ROWS; ++i) {
    add_item(c, flow, s32(i) + 1, REGION_ITEM_X, y, ui_string_get(c, 0, 16 + i));
    y += BF_REGION_ROW;
  }
  widget_select_item(c, w, 1);
}
GUEST_FUNCTION(flow_build_region_menu, 0x2aaa70)

u32 flow_region_step(GuestContext& c, u32 flow, f32 dt) {
  const u32 w = flow + BF_WIDGET;
  dt = fe_frame_time(dt);
  if (fade_of(flow) == GMODE_FADED_OUT) {
    // Faded out after a choice: leave and enter again in the region's language.
    mem_store32(flow + GMODE_NEXT, u32(GMODE_BOOT));
    return 1;
  }
  cxx_vcall(c, w, WIDGET_OP_UPDATE, dt);
  if (widget_get_state(c, w) == UIW_CHOSEN) {
    const s32 i = widget_current_item_id(c, w) - 1;
    const s32 code = sys_record_id(c, i);
    sys_vars_configure(c, code, code, code);
    save_icon_set_title(c, sys_record_text1(c, i), sys_record_text2(c, i));
    widget_close(c, w);
    set_fade(flow, GMODE_FADE_OUT);
  }
  text_font_acquire(c, 1);
  widget_draw(c, w, dt);
  text_font_release(c, 1);
  const f32 level = widget_get_fade(c, w);
  GuestFrame f(c, 16);
  const u32 highlight = f.at(0), box = f.at(4), tint = f.at(8);
  mem_store32(highlight, faded(mem_load32(w + W_HIGHLIGHT), level));
  mem_store32(box, faded(REGION_BOX_COLOUR, level));
  mem_store32(tint, faded(REGION_TINT, level));
  s32 y = (bfs_word(DISP_HEIGHT) - BF_REGION_SPAN) / 2;
  for (s32 i = 0; i < s32(BF_REGION_ROWS); ++i) {
    if (widget_current_item_id(c, w) - 1 == i) draw2d_fill_rect(c, 192, y + 6, 88, 61, highlight);
    draw2d_fill_rect(c, 194, y + 8, 84, 57, box);
    flow_draw_region_image(c, flow, 196, y + 10, tint, i);
    y += BF_REGION_ROW;
  }
  return 0;
}
GUEST_FUNCTION(flow_region_step, 0x2aabc0)

void flow_draw_region_image(GuestContext& c, u32 flow, s32 x, s32 y, u32 colour, s32 index) {
  // The flow's region images are its directory's objects: one that names no Surface is not
  // drawn, and an index past the six names none.
  if (index < 0 || index >= s32(BF_IMAGE_COUNT)) return;
  const u32 image = mem_load32(flow + BF_IMAGES + 4 * u32(index));
  if (keyed_image_surface(image) == 0) return;
  teximage_acquire(c, image);
  teximage_bind(c, image);
  draw2d_image_at(c, image, x, y, colour);
  teximage_release(c, image);
}
GUEST_FUNCTION(flow_draw_region_image, 0x2abdc0)

// ---- language menu ----

void flow_build_language_menu(GuestContext& c, u32 flow) {
  const u32 w = flow + BF_WIDGET;
  const s32 width = bfs_word(DISP_WIDTH) - 2 * bfs_word(DISP_SAFE_X) - LANGUAGE_MARGIN;
  const s32 height = (bfs_word(DISP_HEIGHT) - 2 * bfs_word(DISP_SAFE_Y)) / 2;
  build_widget(c, flow, centred(DISP_WIDTH_F, width), centred(DISP_HEIGHT_F, height), width,
               height, ui_string_get(c, 0, 4));
  field_set_w20(c, w, 0);
  field_set_w28(c, w, 0);
  widget_set_byte2645(c, w, 0);
  widget_set_byte2646(c, w, 0);
  widget_set_byte2647(c, w, 0);
  widget_set_byte2650(c, w, 1);
  add_item(c, flow, 1, 0, 0, ui_string_get_variant(c, 0, 5, 0));
  // The third entry is offered only after the second.
  if (sys_ids_differ_01(c) != 0) {
    add_item(c, flow, 2, 0, 0, ui_string_get_variant(c, 0, 5, 1));
    if (sys_ids_differ_02(c) != 0) add_item(c, flow, 3, 0, 0, ui_string_get_variant(c, 0, 5, 2));
  }
  widget_select_item(c, w, 1);
}
GUEST_FUNCTION(flow_build_language_menu, 0x2aaf90)

void flow_language_step(GuestContext& c, u32 flow, f32 dt) {
  const u32 w = flow + BF_WIDGET;
  dt = fe_frame_time(dt);
  if (fade_of(flow) == GMODE_FADED_OUT) {
    // The notices after the choice fade in as they do after enter.
    set_fade(flow, GMODE_FADE_IN);
    flow_enter_first_notice(c, flow);
    return;
  }
  cxx_vcall(c, w, WIDGET_OP_UPDATE, dt);
  if (widget_get_state(c, w) == UIW_CHOSEN) {
    const s32 id = widget_current_item_id(c, w);
    if (id >= 1 && id <= 3) sys_set_mode_id(c, id - 1);
    widget_close(c, w);
    set_fade(flow, GMODE_FADE_OUT);
  }
  text_font_acquire(c, 0);
  widget_draw(c, w, dt);
  text_font_release(c, 0);
}
GUEST_FUNCTION(flow_language_step, 0x2ab1c0)

// ---- memory-card check and dialog ----

void flow_card_check_step(GuestContext& c, u32 flow, f32 dt) {
  flow_card_check_draw(c, flow);
  const f32 t = fpu_add(mem_loadf(flow + BF_TIMER), fe_frame_time(dt));
  mem_storef(flow + BF_TIMER, t);
  if (t < BF_CARD_CHECK_SECONDS) return;
  mem_store32(flow + BF_PORT1_SEEN, u32(-1));
  mem_store32(flow + BF_PORT0_SEEN, u32(-1));
  mem_store8(flow + BF_SAVE_FOUND, 0);
  flow_card_message(c, flow);
  if (mem_load8(flow + BF_SAVE_FOUND) == 0) {
    set_fade(flow, GMODE_FADED_OUT);
    flow_build_card_dialog(c, flow);
    mem_store32(flow + BF_DIALOG_TARGET, u32(BF_CARD_DIALOG));
    bfs_set_state(flow, BF_CARD_DIALOG);
  } else {
    bfs_set_state(flow, BF_AUTOLOAD);
  }
}
GUEST_FUNCTION(flow_card_check_step, 0x2ab2c0)

void flow_card_check_draw(GuestContext& c, u32 flow) {
  flow_draw_page(c, flow, ui_string_get(c, 0, 30));
}
GUEST_FUNCTION(flow_card_check_draw, 0x2ab880)

void flow_card_dialog_step(GuestContext& c, u32 flow, f32 dt) {
  const u32 w = flow + BF_WIDGET;
  dt = fe_frame_time(dt);
  cxx_vcall(c, w, WIDGET_OP_UPDATE, dt);
  // The card manager checks the cards over and over while the dialog lives.
  save_mc_step(c);
  if (save_mc_is_idle(c) == 1) save_mc_start_check(c);
  const s32 p0 = save_mc_port_word4(c, 0), p1 = save_mc_port_word4(c, 1);
  const u32 fade = u32(fade_of(flow));
  if (fade < BF_FADE_STATE_COUNT) {
    switch (jump_case_rank(BF_DIALOG_FADE_TABLE, BF_FADE_STATE_COUNT, fade, BF_DIALOG_ENTRY,
                           BF_DIALOG_END)) {
      case DIALOG_FADED_OUT: {
        const s32 target = bfs_word(flow + BF_DIALOG_TARGET);
        if (bfs_word(flow + BF_STATE) == target) {
          if (flow_card_message(c, flow) == 0)
            flow_build_card_dialog(c, flow);
          else
            bfs_set_state(flow, BF_AUTOLOAD);  // a card is usable now
        } else {
          bfs_set_state(flow, target);
        }
        set_fade(flow, GMODE_FADE_IN);
        break;
      }
      case DIALOG_SHOWN:
        // A card inserted or removed: close and check again.
        if (p0 != bfs_word(flow + BF_PORT0_SEEN) || p1 != bfs_word(flow + BF_PORT1_SEEN))
          set_fade(flow, GMODE_FADE_OUT);
        if (widget_get_state(c, w) == UIW_CHOSEN) {
          if (widget_current_item_id(c, w) == 1) {
            mem_store32(flow + BF_DIALOG_TARGET, u32(BF_NO_SAVE));
            state_set_b90(c, BF_GAME_STATE_OBJECT, 1);
          }
          widget_close(c, w);
          set_fade(flow, GMODE_FADE_OUT);
        }
        break;
      default: break;
    }
  }
  mem_store32(flow + BF_PORT0_SEEN, u32(p0));
  mem_store32(flow + BF_PORT1_SEEN, u32(p1));
}
GUEST_FUNCTION(flow_card_dialog_step, 0x2ab360)

void flow_card_dialog_draw(GuestContext& c, u32 flow, f32 dt) {
  widget_draw(c, flow + BF_WIDGET, fe_frame_time(dt));
}
GUEST_FUNCTION(flow_card_dialog_draw, 0x2ab4e0)

// Without its message block (the heap had no room) the card dialog's text is left out.
u32 flow_card_message(GuestContext& c, u32 flow) {
  const u32 message = mem_load32(flow + BF_MESSAGE);
  if (message != 0) mem_store16(message, 0);
  const s32 r0 = flow_card_port_status(c, flow, 0);
  const s32 r1 = flow_card_port_status(c, flow, 1);
  if (r0 == BF_CARD_USABLE || r1 == BF_CARD_USABLE) return 1;
  const u32 id = r0 == BF_CARD_FULL ? (r1 == BF_CARD_FULL ? 4 : 2) : r1 == BF_CARD_FULL ? 3 : 1;
  flow_compose_card_text(c, flow, 5, id);
  return 0;
}
GUEST_FUNCTION(flow_card_message, 0x2ab990)

// The save name word is 0 until the game's start names its save: a name of 0 is no file of
// any card (one line), so the status follows the free space.
s32 flow_card_port_status(GuestContext& c, u32 flow, u32 port) {
  const s32 word = save_mc_port_word4(c, port);
  if (word == 1) return save_mc_port_kind(c, port) == 1 ? BF_CARD_USABLE : BF_CARD_UNUSABLE;
  if (word != 0) return word;
  if (save_mc_port_kind(c, port) != 1) return BF_CARD_UNUSABLE;
  const u32 name = mcflow_get_name(c);
  if (name == 0) {
    static host::DiagLimit limit(1);
    if (limit.take()) host::diag("[boot] the save has no name yet: no card holds it\n");
  }
  const u32 found = name != 0 ? save_mc_has_entry(c, name, port) : 0;
  mem_store8(flow + BF_SAVE_FOUND, mem_load8(flow + BF_SAVE_FOUND) == 1 || found != 0 ? 1 : 0);
  if (found != 0) return BF_CARD_USABLE;
  return save_mc_port_value(c, port) < mcflow_blocks_needed(c) ? BF_CARD_FULL : BF_CARD_USABLE;
}
GUEST_FUNCTION(flow_card_port_status, 0x2aba70)

void flow_build_card_dialog(GuestContext& c, u32 flow) {
  const u32 w = flow + BF_WIDGET;
  const s32 width = bfs_word(DISP_WIDTH) - 2 * bfs_word(DISP_SAFE_X) - DIALOG_MARGIN;
  const s32 height = bfs_word(DISP_HEIGHT) - 2 * bfs_word(DISP_SAFE_Y) - DIALOG_MARGIN;
  build_widget(c, flow, centred(DISP_WIDTH_F, width), centred(DISP_HEIGHT_F, height), width,
               height, mem_load32(flow + BF_MESSAGE));
  field_set_w20(c, w, 0);
  field_set_w28(c, w, 0);
  widget_set_color2(c, w, BF_TEXT_COLOUR);
  widget_set_byte2645(c, w, 0);
  widget_set_byte2646(c, w, 0);
  widget_set_byte2647(c, w, 0);
  widget_set_byte2650(c, w, 0);
  add_item(c, flow, 1, 0, 0, ui_string_get(c, 0, 2));  // go on without saving
  add_item(c, flow, 2, 0, 0, ui_string_get(c, 0, 3));  // check again
  widget_select_item(c, w, 2);
}
GUEST_FUNCTION(flow_build_card_dialog, 0x2abb70)

void flow_compose_card_text(GuestContext& c, u32 flow, s32 bank, u32 id) {
  const u32 b = mem_load32(flow + BF_MESSAGE);
  if (b == 0) return;
  CardText text(b);
  if (id != 0) {
    text.text(ui_string_get(c, bank, id));
    text.text8(BF_CARD_JOIN_TEXT);
  }
  text.text(ui_string_get(c, 0, 14));
  text.blank();
  // The blocks to ask for: the next multiple of 5 above what the save needs.
  const s32 n = mcflow_blocks_needed(c);
  text.number(c, (n + 5) - (n + 5) % 5);
  text.text(ui_string_get(c, 5, 5));
}
GUEST_FUNCTION(flow_compose_card_text, 0x2abd10)

// ---- autoload ----

void flow_autoload_step(GuestContext& c, u32 flow) {
  if (bfs_word(flow + BF_CARD_STEP) == BF_AUTO_FINISHED) {
    bfs_set_state(flow, BF_FINAL_NOTICE);
    return;
  }
  const s32 port = bfs_word(flow + BF_CARD_PORT);
  if (port >= 2) {
    bfs_set_state(flow, BF_FINAL_NOTICE);
    mem_store32(flow + BF_CARD_STEP, u32(BF_AUTO_FINISHED));
    return;
  }
  save_mc_step(c);
  if (save_mc_is_idle(c) != 1) return;  // next frame
  bool next_port = false;
  switch (bfs_word(flow + BF_CARD_STEP)) {
    case BF_AUTO_CHECK:
      save_mc_start_check(c);
      // The check runs to its end within this frame.
      do {
        save_mc_step(c);
        guest_back_edge(c, 0x2ab4f0);
      } while (save_mc_is_idle(c) != 1);
      if (save_mc_port_word4(c, u32(port)) != 0) {
        next_port = true;
      } else {
        mcflow_begin(c, 1, u32(port));
        mem_store32(flow + BF_CARD_STEP, u32(BF_AUTO_QUERY));
      }
      break;
    case BF_AUTO_QUERY:
      if (mcflow_query(c, 1, u32(port)) == 0) {
        mem_store32(flow + BF_CARD_STEP, u32(BF_AUTO_CHECK));
        next_port = true;
      } else {
        mem_store32(flow + BF_CARD_STEP, u32(BF_AUTO_LOAD));
        mcflow_begin(c, 1, u32(port));
      }
      break;
    case BF_AUTO_LOAD:
      if (mcflow_verify(c) != 0) state_load_bits(c);
      mem_store32(flow + BF_CARD_STEP, u32(BF_AUTO_CHECK));
      next_port = true;
      break;
    default: break;
  }
  if (next_port) mem_store32(flow + BF_CARD_PORT, u32(port + 1));
}
GUEST_FUNCTION(flow_autoload_step, 0x2ab4f0)

}  // namespace guest
