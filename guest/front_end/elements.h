// Front-end elements: the widget tree (WidgetNode), the menu page (UiScreen) with its focus and
// pad routing, the screen table, and the element classes the menu natives build. Every element
// begins with the UiElement record of guest/text_ui/widget.h; other translated code reads these
// records at the offsets named here.
#pragma once
#include "guest/front_end/front_end.h"
#include "guest/text_ui/widget.h"

namespace guest {

// Tables of virtual operations the constructors install (game data: only their addresses here).
constexpr u32 UI_ELEMENT_VT = 0x3951e0, UI_NODE_VT = 0x395ba0, UI_SCREEN_VT = 0x395a10,
              UI_LINE_VT = 0x395be0, UI_BUTTON_VT = 0x395c10, UI_ANIM_IMAGE_VT = 0x395c50,
              UI_IMAGE_VT = 0x395a50, UI_TEXT_VT = 0x395b40;

// Writes the UiElement defaults with the base table (id, rectangle and children left alone).
void ui_element_init(u32 e);

// Whether a node or screen a caller hands over names one. A word of 0 (a screen or node that no
// lookup found) names none: the tree's and the screens' operations given it do nothing and
// answer as for an empty node or a hidden screen (one line naming the operation).
bool ui_node_given(u32 node, const char* operation);

// ---- WidgetNode: an element with 64 child slots ----
constexpr u32 WN_CHILDREN = 72, WN_SLOTS = 64, WN_BYTES = 328;
inline u32 ui_node_slot(u32 node, u32 i) { return node + WN_CHILDREN + 4 * i; }

u32 ui_node_ctor(GuestContext& c, u32 node);
u32 ui_node_find_child(GuestContext& c, u32 node, s32 id);
u32 ui_node_child_at(GuestContext& c, u32 node, s32 index);
s32 ui_node_child_index(GuestContext& c, u32 node, u32 child);
u32 ui_node_add_child(GuestContext& c, u32 node, u32 child);
u32 ui_node_remove_child(GuestContext& c, u32 node, u32 child);
void ui_node_clear_children(GuestContext& c, u32 node);
void ui_node_on_attach(GuestContext& c, u32 node);
void ui_node_update(GuestContext& c, u32 node, f32 dt);
void ui_node_draw(GuestContext& c, u32 node, f32 d);

// ---- UiScreen: the menu page ----
constexpr u32 US_VISIBLE = 328, US_SHOW_FADE = 332, US_TRANSITION_RATE = 352, US_PULSE_FADE = 356,
              US_PULSE_FLOOR = 376, US_PULSE_RATE = 380, US_LAST_BITS = 384, US_INPUT_PAD = 388,
              US_ALL_PADS = 392, US_INPUT_LISTENER = 396, US_FOCUS_LISTENER = 400, US_FOCUS = 404,
              US_LINK_ID = 408, US_ALIGN = 412, US_OFFSET_X = 416, US_OFFSET_Y = 420,
              US_SIZE_W = 424, US_SIZE_H = 428, US_OFFSET_PX = 432, US_SIZE_PX = 433,
              US_FIXED_PAD = 436, US_NAVIGATION = 440, US_BYTES = 444;
// ScreenFade fields and states.
constexpr u32 SF_STATE = 0, SF_LEVEL = 4, SF_SCALE = 8, SF_RATE = 12;
constexpr s32 SF_IDLE = 0, SF_RISING = 1, SF_SHOWN = 2, SF_FALLING = 3;
// The focus-area debug byte and the name of the engine variable that sets it (game data).
constexpr u32 UI_FOCUS_DEBUG = 0x39a1b0, UI_FOCUS_DEBUG_VAR = 0x388fb0;
// Action bits of a pad read.
constexpr u32 UI_INPUT_PREV = 0x1, UI_INPUT_NEXT = 0x2, UI_INPUT_DECREASE = 0x4,
              UI_INPUT_INCREASE = 0x8, UI_INPUT_CONFIRM = 0x100, UI_INPUT_BACK = 0x800;
// Pad slot operations the screen asks.
constexpr u32 PADSLOT_OP_INDEX = 40, PADSLOT_OP_BUTTON = 64, PADSLOT_OP_REPEAT = 68,
              PADSLOT_OP_AXIS = 84;
constexpr u32 PAD_AXIS_VERTICAL = 0x8000000, PAD_AXIS_HORIZONTAL = 0x4000000;

u32 ui_screen_ctor(GuestContext& c, u32 screen);
u32 ui_screen_add_child(GuestContext& c, u32 screen, u32 child);
u32 ui_screen_remove_child(GuestContext& c, u32 screen, u32 child);
void ui_screen_clear_children(GuestContext& c, u32 screen);
void ui_screen_update(GuestContext& c, u32 screen, f32 dt);
void ui_screen_draw(GuestContext& c, u32 screen, f32 d);
void ui_node_transition_in(GuestContext& c, u32 screen);
void ui_node_transition_out(GuestContext& c, u32 screen);
void ui_node_close(GuestContext& c, u32 screen, u32 at_once);
u32 ui_node_is_hidden(GuestContext& c, u32 screen);
u32 ui_node_is_shown(GuestContext& c, u32 screen);
void ui_node_set_visible(GuestContext& c, u32 screen, u32 flag);

void ui_node_set_focus(GuestContext& c, u32 screen, u32 child);
void ui_node_clear_focus(GuestContext& c, u32 screen);
u32 ui_node_focus_child(GuestContext& c, u32 screen, s32 id);
u32 ui_node_next_focusable(GuestContext& c, u32 screen, u32 current, u32 backward);
u32 ui_screen_read_pad(GuestContext& c, u32 pad_slot);
u32 ui_screen_route_input(GuestContext& c, u32 screen, u32 pad_slot, f32 dt);

// ---- screen table ----
constexpr u32 UI_SCREEN_TABLE = 0x5ca160, UI_SCREEN_TABLE_SLOTS = 64;

void ui_screen_table_clear(GuestContext& c);
u32 ui_screen_register(GuestContext& c, u32 node);
u32 ui_screen_find(GuestContext& c, s32 id);
u32 ui_screen_find_node(GuestContext& c, s32 screen_id, s32 node_id);
s32 ui_frac_to_px_x(GuestContext& c, f32 fraction);
s32 ui_frac_to_px_y(GuestContext& c, f32 fraction);

// ---- UiLine, UiButton, UiAnimImage ----
constexpr u32 ULN_TWO_COLOURS = 72, ULN_END_X = 76, ULN_END_Y = 80, ULN_COLOUR1 = 84,
              ULN_COLOUR2 = 88, ULN_BYTES = 92;
constexpr u32 UB_TEXTS = 72, UB_TEXT_BYTES = 120, UB_IMAGES = 552, UB_IMAGE_BYTES = 104,
              UB_PARTS = 4, UB_BYTES = 968;
// The image's Surface fields that the animation steps.
constexpr u32 SURF_FRAME_COUNT = 100, SURF_FRAME = 111, SURF_FRAME_TIME = 112,
              SURF_FRAME_LEFT = 116;

void ui_line_draw(GuestContext& c, u32 line, f32 d);
void ui_button_draw(GuestContext& c, u32 button, f32 d);
void ui_button_set_alpha(GuestContext& c, u32 button, f32 alpha);
u32 ui_button_input(GuestContext& c, u32 button, u32 bit);
void ui_button_set_position(GuestContext& c, u32 button, s32 x, s32 y);
u32 ui_anim_image_ctor(GuestContext& c, u32 image);
u32 ui_anim_image_dtor(GuestContext& c, u32 image, u32 flag);
void ui_anim_image_update(GuestContext& c, u32 image, f32 dt);
void ui_anim_image_draw(GuestContext& c, u32 image, f32 d);

// ---- UiImage ----
constexpr u32 UIM_COLOUR = 72, UIM_SRC_LEFT = 76, UIM_SRC_TOP = 80, UIM_SRC_RIGHT = 84,
              UIM_SRC_BOTTOM = 88, UIM_ALPHA_REF = 92, UIM_MODE = 96, UIM_IMAGE = 100,
              UIM_BYTES = 104;
constexpr u32 UIM_ALPHA_TEST_OFF = 255;

u32 ui_image_ctor(GuestContext& c, u32 image);
void ui_image_draw(GuestContext& c, u32 image, f32 d);
void ui_image_draw_rect(GuestContext& c, u32 object, s32 x, s32 y, s32 w, s32 h, u32 colour,
                        u32 mode, u32 alpha_ref, f32 left, f32 top, f32 right, f32 bottom);

// A colour's byte scaled by an element alpha: the low 8 bits of the truncated product.
u8 ui_scale_byte(u8 byte, f32 alpha);
// The four colour bytes at `from` stored at `to` with the alpha byte scaled.
void ui_scaled_alpha(u32 to, u32 from, f32 alpha);
// Tells the element's listener (when it has one) the element's id.
void ui_tell_listener(GuestContext& c, u32 e);
// A signed word of a record.
inline s32 ui_s32(u32 at) { return s32(mem_load32(at)); }

// ---- text elements: styled text, UiLabel, UiText, UiChoice, UiMeter ----
constexpr u32 UI_LABEL_VT = 0x395ab0, UI_CHOICE_VT = 0x395ae0, UI_METER_VT = 0x395b10;
// UiTextStyle (20 bytes) and UiTextBox (20 bytes), embedded in the text elements.
constexpr u32 UTS_FONT = 0, UTS_COLOUR = 4, UTS_SHADOW_X = 8, UTS_SHADOW_Y = 12,
              UTS_SHADOW_COLOUR = 16, UTS_BYTES = 20;
constexpr u32 UTB_W = 0, UTB_H = 4, UTB_ALIGN_X = 8, UTB_ALIGN_Y = 12, UTB_WORD_MODE = 16,
              UTB_BYTES = 20;
constexpr u32 UI_FOCUS_STATES = 4;
// UiLabel (176 bytes) and UiText (120 bytes).
constexpr u32 ULB_STRING = 72, ULB_STYLES = 76, ULB_BOX = 156, ULB_BYTES = 176;
constexpr u32 UTX_STRING = 72, UTX_BOX = 76, UTX_STYLE = 96, UTX_FLAG = 116, UTX_BYTES = 120;
// UiChoice (296 bytes).
constexpr u32 UCH_LABEL = 72, UCH_STYLES = 76, UCH_VALUE_STYLE = 156, UCH_OPTIONS = 176,
              UCH_VALUE_DX = 240, UCH_VALUE_DY = 244, UCH_COUNT = 248, UCH_INDEX = 252,
              UCH_VALUE_BOX = 256, UCH_LABEL_BOX = 276, UCH_BYTES = 296;
constexpr u32 UCH_OPTION_SLOTS = 16;
// UiMeter (220 bytes).
constexpr u32 UMT_LABEL = 72, UMT_STYLES = 76, UMT_ROW_DX = 156, UMT_ROW_DY = 160,
              UMT_PIP_W = 164, UMT_PIP_H = 168, UMT_GAP = 172, UMT_OFF_COLOUR = 176,
              UMT_ON_COLOUR = 180, UMT_LEVEL = 184, UMT_PIPS = 188, UMT_SPARE = 192,
              UMT_SPARE2 = 196, UMT_LABEL_BOX = 200, UMT_BYTES = 220;

// A style as the element constructors leave it: font 0, opaque white, no shadow.
void ui_style_default(u32 style);

void ui_layout_on_attach(GuestContext& c, u32 e);
void ui_text_draw_styled(GuestContext& c, u32 string, s32 x, s32 y, u32 box, u32 style, f32 alpha);
void ui_label_draw(GuestContext& c, u32 label, f32 d);
u32 ui_label_input(GuestContext& c, u32 label, u32 bit);
void ui_label_set_size(GuestContext& c, u32 label, s32 w, s32 h);
void ui_label_set_align(GuestContext& c, u32 label, s32 horizontal, s32 vertical);
void ui_label_set_wrap(GuestContext& c, u32 label, u32 mode);
u32 ui_element_can_focus(GuestContext& c, u32 e);
void ui_text_draw(GuestContext& c, u32 text, f32 d);

u32 ui_choice_ctor(GuestContext& c, u32 choice);
u32 ui_choice_clear(GuestContext& c, u32 choice);
u32 ui_choice_add(GuestContext& c, u32 choice, u32 string);
u32 ui_node_set_index(GuestContext& c, u32 choice, s32 index);
void ui_choice_draw(GuestContext& c, u32 choice, f32 d);
void ui_choice_set_state(GuestContext& c, u32 choice, s32 state);
u32 ui_choice_input(GuestContext& c, u32 choice, u32 bit);
void ui_choice_set_size(GuestContext& c, u32 choice, s32 w, s32 h);
void ui_choice_set_label_align(GuestContext& c, u32 choice, s32 horizontal, s32 vertical);
void ui_choice_set_label_wrap(GuestContext& c, u32 choice, u32 mode);
void ui_choice_set_value_size(GuestContext& c, u32 choice, s32 w, s32 h);
void ui_choice_set_value_align(GuestContext& c, u32 choice, s32 horizontal, s32 vertical);
void ui_choice_set_value_wrap(GuestContext& c, u32 choice, u32 mode);

void ui_meter_draw(GuestContext& c, u32 meter, f32 d);
u32 ui_meter_input(GuestContext& c, u32 meter, u32 bit);
u32 ui_meter_set_box(GuestContext& c, u32 meter, u32 box);
void ui_meter_setup(GuestContext& c, u32 meter, s32 dx, s32 dy, s32 pip_w, s32 pip_h, s32 gap,
                    u32 on_colour, u32 off_colour);

// ---- UiRect and UiBar ----
constexpr u32 UI_RECT_VT = 0x395b70, UI_BAR_VT = 0x395a80;
constexpr u32 URC_MODE = 72, URC_COLOUR1 = 76, URC_COLOUR2 = 80, URC_BYTES = 84;
enum UiRectMode : s32 { UI_RECT_FLAT = 0, UI_RECT_LEFT_RIGHT = 1, UI_RECT_TOP_BOTTOM = 2 };
constexpr u32 UBR_VALUE = 72, UBR_BACK = 88, UBR_FILL = 172, UBR_FULL_W = 256, UBR_FILL_DX = 260,
              UBR_FILL_DY = 264, UBR_BYTES = 268;

void ui_rect_set_colours(GuestContext& c, u32 rect, u32 colour1, u32 colour2, s32 mode);
void ui_rect_draw_gradient(GuestContext& c, u32 rect, f32 d);
u32 ui_bar_ctor(GuestContext& c, u32 bar);
void ui_bar_setup(GuestContext& c, u32 bar, u32 size, u32 colour1, u32 colour2, s32 mode);
void ui_bar_set_fill(GuestContext& c, u32 bar, u32 offset, u32 size, u32 colour1, u32 colour2,
                     s32 mode);
void ui_bar_draw(GuestContext& c, u32 bar, f32 d);
void ui_bar_update(GuestContext& c, u32 bar, f32 dt);
void ui_bar_set_position(GuestContext& c, u32 bar, s32 x, s32 y);
void ui_bar_set_alpha(GuestContext& c, u32 bar, f32 alpha);

}  // namespace guest
