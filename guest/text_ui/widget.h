// UiWidget: the list-and-dialog widget (framed panel, caption, body text, up to 32 items moved
// through with the pad) and its 76-byte item cells. Other translated code reads and writes the
// record at these offsets.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- UiWidget record ----
constexpr u32 W_VTABLE = 0, W_CHANGE_CB = 4, W_CHANGE_TAG = 8, W_RESERVED12 = 12, W_RESERVED16 = 16,
              W_CAPTION_FONT = 20, W_COLOR1 = 24, W_ITEM_FONT = 28, W_COLOR2 = 32, W_COLOR3 = 36,
              W_COLOR4 = 40, W_X = 44, W_Y = 48, W_WIDTH = 52, W_HEIGHT = 56, W_VALUE_COLUMN = 60,
              W_CAPTION = 64, W_BODY = 68, W_SCALE = 72, W_ALPHA = 76, W_TIMEOUT = 80, W_STATE = 84,
              W_COUNT = 88, W_FREE = 92, W_HEAD = 96, W_TAIL = 100, W_CURRENT = 104, W_CELLS = 108,
              W_INDEX = 2540, W_FADE = 2544, W_BACKDROP_FADE = 2564, W_COLOR5 = 2584,
              W_COLOR6 = 2588, W_FRAME_IMAGE = 2592, W_FRAME_ALPHA = 2596, W_BOX_W = 2600,
              W_BOX_H = 2604, W_HIGHLIGHT = 2608, W_PULSE_PHASE = 2612, W_COLOR7 = 2616,
              W_SHADOW_DX = 2620, W_SHADOW_DY = 2624, W_INDENT = 2628, W_INPUT_MODE = 2632,
              W_EXCLUDED_SLOT = 2636, W_EVENT_MASK = 2640;
// Flag bytes.
constexpr u32 W_TEXT_SHADOW = 2644, W_BACK_CLOSES = 2645, W_CANCEL_CLOSES = 2646,
              W_FRAME_ON = 2647, W_DROP_SHADOW = 2648, W_BACKDROP_ON = 2649, W_ARROW_ON = 2650,
              W_CAPTION_MARGIN_ON = 2651, W_IDLE = 2652, W_EDIT_MODE = 2653, W_INPUT_ON = 2654,
              W_TIMEOUT_ARMED = 2655, W_CONFIRM_CLOSES_EMPTY = 2656;
constexpr u32 W_OPEN_LISTENER = 2660, W_CLOSE_LISTENER = 2664, W_BYTES = 2668;
// Slots of the widget's table of operations.
constexpr u32 WIDGET_OP_UPDATE = 12, WIDGET_OP_CAPTION = 16, WIDGET_OP_FRAME = 20;
// A listener object's operation.
constexpr u32 LISTENER_OP = 8;
// The widget's embedded ScreenFade records.
constexpr u32 WF_STATE = 0, WF_LEVEL = 4, WF_SCALE = 8, WF_RATE = 12;
constexpr s32 WF_RISING = 1, WF_SHOWN = 2, WF_FALLING = 3;

// ---- UiItem cell (options of an option item are cells of the same layout) ----
constexpr u32 UI_PREV = 0, UI_NEXT = 4, UI_OPT_FIRST = 8, UI_OPT_LAST = 12, UI_OPT_CURRENT = 16,
              UI_OPT_COUNT = 20, UI_OPT_INDEX = 24, UI_KIND = 28, UI_ID = 32, UI_ABS_X = 36,
              UI_ABS_Y = 40, UI_TEXT = 44, UI_VALUE = 48, UI_VALIGN = 52, UI_HALIGN = 56,
              UI_VALUE_MIN = 60, UI_VALUE_MAX = 64, UI_CLOSES = 68, UI_SELECTABLE = 69,
              UI_DELAY = 72, UI_BYTES = 76;
constexpr u32 WIDGET_CELLS = 32;
inline u32 widget_cell(u32 widget, u32 i) { return widget + W_CELLS + UI_BYTES * i; }

enum UiItemKind : s32 {
  UIITEM_PLAIN = 0,
  UIITEM_CYCLE = 1,
  UIITEM_SLIDER = 3,
  UIITEM_LIST = 4,
  UIITEM_EDIT_LIST = 6,
  UIITEM_EDIT_VALUE = 8,
  UIITEM_EDIT_CHOICE = 9,
};
constexpr s32 UIITEM_VALUE_TOP = 10;  // values run 0..10

enum UiWidgetState : s32 {
  UIW_ACTIVE = 0,
  UIW_CHOSEN = 1,
  UIW_CANCELLED = 2,
  UIW_CLOSING = 3,
  UIW_CHOSEN_WAIT = 4,
  UIW_FADED = 5,
  UIW_DONE_CANCELLED = 6,
  UIW_DONE_CLOSED = 7,
  UIW_DONE_CHOSEN = 8,
  UIW_FROZEN = 9,
};

enum UiWidgetEvent : s32 {
  UIW_EV_OPEN = 0,
  UIW_EV_CLOSE = 1,
  UIW_EV_UP = 4,
  UIW_EV_DOWN = 5,
  UIW_EV_CONFIRM = 8,
  UIW_EV_CANCEL = 10,
  UIW_EV_BACK = 11,
  UIW_EV_OPTION = 13,
  UIW_EV_AT_MIN = 14,
  UIW_EV_AT_MAX = 15,
  UIW_EV_DEC = 16,
  UIW_EV_INC = 17,
};

// The program-wide event hook (a function of one integer, 0 = none).
constexpr u32 WIDGET_EVENT_HOOK = 0x399be0;
// Input modes: every slot, or every slot but the excluded one.
constexpr s32 WIDGET_INPUT_ALL = -1, WIDGET_INPUT_ALL_BUT = -3;
constexpr s32 WIDGET_INPUT_SLOTS = 4;

// ---- record and items ----
void widget_ctor(GuestContext& c, u32 w, s32 x, s32 y, s32 width, s32 height, u32 caption,
                 u32 body, u32 open_now, f32 fade_seconds);
void widget_clear_items(GuestContext& c, u32 w);
u32 widget_add_item(GuestContext& c, u32 w, s32 id, s32 abs_x, s32 abs_y, u32 text, u32 closes,
                    u32 selectable, s32 halign, f32 delay);
void widget_select_item(GuestContext& c, u32 w, s32 id);
s32 widget_current_item_id(GuestContext& c, u32 w);
s32 widget_get_state(GuestContext& c, u32 w);
u32 widget_item_alloc(GuestContext& c, u32 w);
void widget_item_link(GuestContext& c, u32 w, u32 item);
f32 widget_get_fade(GuestContext& c, u32 w);
void widget_set_x(GuestContext& c, u32 w, s32 x);
void widget_set_timeout(GuestContext& c, u32 w, f32 seconds);

// ---- states, opening, closing and events ----
void widget_update(GuestContext& c, u32 w, f32 dt);
void widget_items_tick(GuestContext& c, u32 w, f32 dt);
void widget_open(GuestContext& c, u32 w);
void widget_close(GuestContext& c, u32 w);
void widget_fire_event(GuestContext& c, u32 w, s32 event);
void widget_tick_timeout(GuestContext& c, u32 w, f32 dt);

// ---- pad input ----
void widget_input(GuestContext& c, u32 w, s32 slot, f32 dt);
void widget_notify_change(GuestContext& c, u32 w);

// ---- drawing ----
void widget_draw(GuestContext& c, u32 w, f32 dt);
f32 widget_get_alpha(GuestContext& c, u32 w);
void widget_pulse_highlight(GuestContext& c, u32 w, u32 phase_at, u32 colour, f32 dt);
void widget_draw_body(GuestContext& c, u32 w);
void widget_draw_caption(GuestContext& c, u32 w, s32 x, u32 y_at, s32 lh, u32 colour);
void widget_draw_items(GuestContext& c, u32 w, s32 x, u32 y_at, s32 lh);
void widget_draw_selection_arrow(GuestContext& c, u32 w, s32 x, s32 y, u32 colour);
void widget_draw_item(GuestContext& c, u32 w, s32 x, s32 y, s32 lh, u32 selected, u32 item);
void widget_draw_slider(GuestContext& c, u32 w, s32 x, s32 y, s32 value, u32 selected);
s32 widget_pad_x(GuestContext& c, u32 w);
s32 widget_pad_y(GuestContext& c, u32 w);
s32 widget_caption_margin(GuestContext& c, u32 w);
s32 widget_inner_width(GuestContext& c, u32 w);
s32 widget_caption_gap(GuestContext& c, u32 w);
void widget_draw_frame(GuestContext& c, u32 w);
// The screen darkened behind the widget as it fades in (when its backdrop byte is set).
void widget_draw_backdrop(GuestContext& c, u32 w);
// `to` = the colour at `from` with R, G and B times the widget's scale and A times its alpha.
void widget_scaled_colour(GuestContext& c, u32 w, u32 to, u32 from);

// ---- UiElement: the record that begins every front-end element ----
// UiElement (72 bytes): the tree and placement fields other translated code reads.
constexpr u32 UE_VTABLE = 0, UE_ID = 4, UE_FOCUS_STATE = 8, UE_LISTENER = 12, UE_X = 16, UE_Y = 20,
              UE_W = 24, UE_H = 28, UE_ALPHA = 32, UE_HIDDEN = 36, UE_LINK_ID = 40,
              UE_ALIGN = 44, UE_OFFSET_X = 48, UE_OFFSET_Y = 52, UE_SIZE_W = 56, UE_SIZE_H = 60,
              UE_OFFSET_PX = 64, UE_SIZE_PX = 65, UE_LINK = 68, UE_BYTES = 72;
// Slots of an element's table of operations.
constexpr u32 UE_OP_DRAW = 8, UE_OP_UPDATE = 12, UE_OP_SET_POSITION = 16, UE_OP_SET_SIZE = 20,
              UE_OP_FOCUS_CHANGED = 24, UE_OP_INPUT = 28, UE_OP_CAN_FOCUS = 32,
              UE_OP_SET_ALPHA = 40, UE_OP_ATTACHED = 44, UE_OP_ADD_CHILD = 48,
              UE_OP_INIT_HOOK = 56;
// Placement alignment codes.
enum UiAlign : s32 { UI_ALIGN_RIGHT = 1, UI_ALIGN_BOTTOM = 2, UI_ALIGN_CORNER = 3, UI_ALIGN_CENTRE = 4 };
// UiApproach: a float gliding toward a target.
constexpr u32 UA_CURRENT = 0, UA_START = 4, UA_TARGET = 8, UA_RATE = 12, UA_BYTES = 16;

void ui_elem_place(GuestContext& c, u32 e);
void ui_elem_set_position(GuestContext& c, u32 e, s32 x, s32 y);
void ui_elem_set_size(GuestContext& c, u32 e, s32 w, s32 h);
void ui_elem_set_alpha(GuestContext& c, u32 e, f32 alpha);
void ui_tween_step(GuestContext& c, u32 t, f32 dt);

// ---- one-field setters the boot flow's menus use ----
void widget_set_color2(GuestContext& c, u32 w, u32 colour);
void widget_set_byte2645(GuestContext& c, u32 w, u32 flag);
void widget_set_byte2646(GuestContext& c, u32 w, u32 flag);
void widget_set_byte2647(GuestContext& c, u32 w, u32 flag);
void widget_set_byte2650(GuestContext& c, u32 w, u32 flag);

// ---- the setters the play phase's dialogs and pause menu use ----
void widget_set_input_mode(GuestContext& c, u32 w, s32 mode);
void widget_set_caption(GuestContext& c, u32 w, u32 caption);
void widget_set_byte2649(GuestContext& c, u32 w, u32 flag);
void widget_set_word2592(GuestContext& c, u32 w, u32 image);
void widget_set_box2600(GuestContext& c, u32 w, s32 width, s32 height);
void widget_set_byte2656(GuestContext& c, u32 w, u32 flag);
void widget_set_alpha(GuestContext& c, u32 w, f32 alpha);
void widget_set_open_listener(GuestContext& c, u32 w, u32 listener);
void widget_set_close_listener(GuestContext& c, u32 w, u32 listener);
void widget_set_excluded_slot(GuestContext& c, u32 w, s32 slot);

}  // namespace guest
