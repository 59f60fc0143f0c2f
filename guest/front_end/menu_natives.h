// The menu natives: the script-callable functions through which the front-end scripts create
// screens and the widgets on them, and change the look of widgets they created. Every widget is
// addressed by (screen id, node id); a missing screen or node is one debug-log line and no
// change, and nothing is pushed for the script (but by the one native that returns a value).
#pragma once
#include "guest/front_end/elements.h"
#include "guest/script/native_args.h"

#include <initializer_list>

namespace guest {

// Sizes of the records the creating natives take from the engine heap.
constexpr u32 MN_SCREEN_BYTES = US_BYTES, MN_CONTAINER_BYTES = WN_BYTES;
// Key kind of the image records in the keyed tables.
constexpr s32 MN_IMAGE_KIND = 23;
// A UiButton's image member 0 word (the image its states show until one is set).
constexpr u32 UB_IMAGE0_WORD = UB_IMAGES + UIM_IMAGE;

// Log formats of the natives (game data: used by address).
constexpr u32 MN_FMT_SCREEN_EXISTS = 0x38bc30, MN_FMT_TABLE_FULL = 0x38bc70,
              MN_FMT_CREDITS = 0x38baf0, MN_FMT_BAR = 0x38bb40, MN_FMT_BAR_FILL_SCREEN = 0x38bb90,
              MN_FMT_BAR_FILL_NODE = 0x38bbe0, MN_FMT_RECT = 0x38bcc0, MN_FMT_LINE = 0x38bd10,
              MN_FMT_IMAGE = 0x38bd60, MN_FMT_IMAGE_NODE = 0x38bdb0, MN_FMT_BUTTON = 0x38be00,
              MN_FMT_TEXT = 0x38be50, MN_FMT_TEXT_STYLE = 0x38bea0, MN_FMT_LABEL = 0x38bef0,
              MN_FMT_LABEL_STYLE_SCREEN = 0x38bf40, MN_FMT_LABEL_STYLE_NODE = 0x38bf90,
              MN_FMT_CHOICE = 0x38bfe0, MN_FMT_CHOICE_STYLE_SCREEN = 0x38c020,
              MN_FMT_CHOICE_STYLE_NODE = 0x38c070, MN_FMT_OPTION_SCREEN = 0x38c0b0,
              MN_FMT_OPTION_NODE = 0x38c100, MN_FMT_VALUE_BOX_SCREEN = 0x38c150,
              MN_FMT_VALUE_BOX_NODE = 0x38c1a0, MN_FMT_VALUE_STYLE_SCREEN = 0x38c1f0,
              MN_FMT_VALUE_STYLE_NODE = 0x38c240, MN_FMT_METER = 0x38c290,
              MN_FMT_METER_STYLE_SCREEN = 0x38c2e0, MN_FMT_METER_STYLE_NODE = 0x38c330,
              MN_FMT_PIPS_SCREEN = 0x38c380, MN_FMT_PIPS_NODE = 0x38c3c0;

// One row of the registration: the guest address of the native's name text and its entry.
struct MenuNativeRow {
  u32 name, entry;
};
constexpr u32 MENU_NATIVE_COUNT = 26;
extern const MenuNativeRow MENU_NATIVES[MENU_NATIVE_COUNT];

void ui_register_natives(GuestContext& c);
void ui_native_return_zero(GuestContext& c);
void ui_native_add_screen(GuestContext& c);
void ui_native_add_container(GuestContext& c);

void ui_native_add_credits(GuestContext& c);
void ui_native_add_bar(GuestContext& c);
void ui_native_set_bar_fill(GuestContext& c);
void ui_native_add_rect(GuestContext& c);
void ui_native_add_line(GuestContext& c);
void ui_native_add_image(GuestContext& c);
void ui_native_add_anim_image(GuestContext& c);
void ui_native_set_image_uv(GuestContext& c);
void ui_native_set_image_mode(GuestContext& c);
void ui_native_add_button(GuestContext& c);
void ui_native_set_button_image(GuestContext& c);

void ui_native_add_text(GuestContext& c);
void ui_native_set_text_style(GuestContext& c);
void ui_native_add_label(GuestContext& c);
void ui_native_set_label_style(GuestContext& c);
void ui_native_add_choice(GuestContext& c);
void ui_native_set_choice_style(GuestContext& c);
void ui_native_add_choice_option(GuestContext& c);
void ui_native_set_choice_value_box(GuestContext& c);
void ui_native_set_choice_value_style(GuestContext& c);
void ui_native_add_meter(GuestContext& c);
void ui_native_set_meter_style(GuestContext& c);
void ui_native_set_meter_pips(GuestContext& c);

// What the natives share.
namespace menu_natives {
// The screen with that id, or 0 after one log line (format, screen id).
u32 screen_or_log(GuestContext& c, s32 screen_id, u32 format);
// The child with that id of the screen, or 0 after one log line (format, node id).
u32 node_or_log(GuestContext& c, u32 screen, s32 node_id, u32 format);
// Whether a setting native may write its class's fields of the node: its table of virtual
// operations is one of the classes' (the natives built it). A node of another class is left
// alone (one line naming the native): those fields would lie in its other fields or past it.
bool node_of(u32 node, std::initializer_list<u32> tables, const char* native);
// The placement block the element is laid out from when it is attached.
void place(u32 e, s32 link, s32 align, f32 x, f32 y, f32 w, f32 h, u8 offset_px, u8 size_px);
// The leading arguments of the natives that add a rectangle or a text: screen, node, the
// element it is placed against and how, its offset and its size (each flagged as pixels or not).
struct PlacedArgs {
  s32 screen, node, link, align;
  f32 x, y;
  u8 offset_px;
  f32 w, h;
  u8 size_px;
};
PlacedArgs pop_placed_args(NativeArgs& a);
void place(u32 e, const PlacedArgs& r);
// The screen's add-child operation: the node enters the tree and lays itself out.
void attach(GuestContext& c, u32 screen, u32 node);
// The element's set-position and set-size operations with fractions of the display.
void set_position_frac(GuestContext& c, u32 e, f32 x, f32 y);
void set_size_frac(GuestContext& c, u32 e, f32 w, f32 h);
// A whole pixel count: the display fraction, or the value rounded half away from zero.
s32 pixels_x(GuestContext& c, f32 v, u8 in_pixels);
s32 pixels_y(GuestContext& c, f32 v, u8 in_pixels);
// The four colour bytes at `from` stored at `to`.
inline void copy_colour(u32 to, u32 from) { mem_store32(to, mem_load32(from)); }
// A UiText as the creators write it out (no constructor of its own).
void text_init(u32 text);
}  // namespace menu_natives

}  // namespace guest
