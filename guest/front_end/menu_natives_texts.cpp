// The menu natives that create texts, labels, option selectors and level meters and set their
// styles, option strings, value box and pip row.
#include "guest/front_end/front_end.h"
#include "guest/front_end/menu_natives.h"
#include "guest/system/system.h"

namespace guest {

using namespace menu_natives;

namespace {

// The arguments shared by the label, choice and meter creators, in pop order.
struct LabelArgs {
  s32 screen, node;
  f32 x, y, w, h;
  s32 h_align, v_align;
  u8 wrap;
  s32 bank, string;
};
// The reads must stay in the script's argument order. Three natives share this list, so a change
// here changes the arguments of labels, choices and meters alike.
LabelArgs pop_label_args(NativeArgs& a) {
  LabelArgs r{};
  r.screen = a.integer();
  r.node = a.integer();
  r.x = a.real();
  r.y = a.real();
  r.w = a.real();
  r.h = a.real();
  r.h_align = a.integer();
  r.v_align = a.integer();
  r.wrap = a.flag();
  r.bank = a.integer();
  r.string = a.integer();
  return r;
}

// The arguments of a style native (the style index only for the classes with four).
struct StyleArgs {
  s32 screen, node, index, font;
  // colour and shadow are guest addresses of colours, not the colours themselves; write_style
  // copies from them.
  u32 colour;
  s32 dx, dy;
  u32 shadow;
};
StyleArgs pop_style_args(NativeArgs& a, bool indexed) {
  StyleArgs r{};
  r.screen = a.integer();
  r.node = a.integer();
  // Nothing is popped when the class has a single style, so the font is then the third argument
  // and not the fourth. A caller passing the wrong flag would shift every value after the node.
  r.index = indexed ? a.integer() : 0;
  r.font = a.integer();
  r.colour = a.colour_at();
  r.dx = a.integer();
  r.dy = a.integer();
  r.shadow = a.colour_at();
  return r;
}

// Takes the address of the style block itself, not of the element, so one writer serves the four
// focus styles, a text's only style and a choice's value style.
void write_style(u32 style, const StyleArgs& r) {
  mem_store32(style + UTS_FONT, u32(r.font));
  copy_colour(style + UTS_COLOUR, r.colour);
  mem_store32(style + UTS_SHADOW_X, u32(r.dx));
  mem_store32(style + UTS_SHADOW_Y, u32(r.dy));
  copy_colour(style + UTS_SHADOW_COLOUR, r.shadow);
}

// The four focus-state styles of a label, choice or meter, all at +76. An index outside them is
// left alone: the write would land in the class's other fields.
void set_indexed_style(GuestContext& c, u32 screen_format, u32 node_format, const char* native) {
  NativeArgs a(c);
  // All arguments are popped before the first exit, so a missing screen or node does not change
  // how many are read.
  const StyleArgs r = pop_style_args(a, true);
  const u32 screen = screen_or_log(c, r.screen, screen_format);
  if (screen == 0) return;
  const u32 node = node_or_log(c, screen, r.node, node_format);
  // The index is tested while signed, because the cast to u32 below would make a negative one
  // huge. A bad index is dropped without a log line, unlike a missing screen or node.
  if (node == 0 || r.index < 0 || r.index >= s32(UI_FOCUS_STATES)) return;
  // The three classes keep their four styles at one place.
  if (!node_of(node, {UI_LABEL_VT, UI_CHOICE_VT, UI_METER_VT}, native)) return;
  // Index 0 writes at +76 and each further index one style block later. The main menu's
  // MM_ENTRY_COLOUR, 80, points at the colour inside style 0, so moving the styles or their fields
  // means changing that constant as well.
  write_style(node + ULB_STYLES + UTS_BYTES * u32(r.index), r);
}

// Used for labels and meters, which have no constructor call in their natives; a choice goes
// through ui_choice_ctor instead.
void default_styles(u32 e) {
  for (u32 i = 0; i < UI_FOCUS_STATES; ++i) ui_style_default(e + ULB_STYLES + UTS_BYTES * i);
}

}  // namespace

void ui_native_add_text(GuestContext& c) {
  NativeArgs a(c);
  const PlacedArgs r = pop_placed_args(a);
  // These follow the placed arguments that pop_placed_args has already taken, so they must be read
  // after it and in this order.
  const s32 h_align = a.integer(), v_align = a.integer();
  const u8 wrap = a.flag();
  const s32 bank = a.integer(), string = a.integer();
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_TEXT);
  if (screen == 0) return;
  const u32 text = heap_alloc(c, UTX_BYTES);
  if (text == 0) return;
  text_init(text);
  mem_store32(text + UE_ID, u32(r.node));
  // The raw size arguments, until the placement on attach puts the pixel size in their place.
  mem_store32(text + UTX_BOX + UTB_W, u32(fpu_cvt_w(r.w)));
  // The box holds integers, so a fraction such as 0.5 cannot survive here. The float sizes are
  // still in r, and place passes those on for the real size.
  mem_store32(text + UTX_BOX + UTB_H, u32(fpu_cvt_w(r.h)));
  mem_store32(text + UTX_BOX + UTB_ALIGN_X, u32(h_align));
  mem_store32(text + UTX_BOX + UTB_ALIGN_Y, u32(v_align));
  mem_store8(text + UTX_BOX + UTB_WORD_MODE, wrap);
  // The string is set before attach, so the text is complete by the time it joins the screen.
  mem_store32(text + UTX_STRING, ui_string_get(c, bank, u32(string)));
  place(text, r);
  attach(c, screen, text);
}
GUEST_FUNCTION(ui_native_add_text, 0x2cd0c0)

// A missing node is left alone (this native has no log line for it).
void ui_native_set_text_style(GuestContext& c) {
  NativeArgs a(c);
  // A text has one style, so no index is popped.
  const StyleArgs r = pop_style_args(a, false);
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_TEXT_STYLE);
  if (screen == 0) return;
  const u32 text = ui_node_find_child(c, screen, r.node);
  // Only a real text passes: its style is at UTX_STYLE, a different field from the style array
  // that labels, choices and meters share.
  if (text == 0 || !node_of(text, {UI_TEXT_VT}, "ui_native_set_text_style")) return;
  write_style(text + UTX_STYLE, r);
}
GUEST_FUNCTION(ui_native_set_text_style, 0x2cd2c0)

void ui_native_add_label(GuestContext& c) {
  NativeArgs a(c);
  const LabelArgs r = pop_label_args(a);
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_LABEL);
  if (screen == 0) return;
  const u32 label = heap_alloc(c, ULB_BYTES);
  if (label == 0) return;
  // There is no constructor call for a label, so the native does that work itself: common setup,
  // class table, empty string, default styles and a cleared box, before any script value goes in.
  ui_element_init(label);
  mem_store32(label + UE_VTABLE, UI_LABEL_VT);
  mem_store32(label + ULB_STRING, 0);
  default_styles(label);
  // The words in front of the word mode are cleared in steps of four. The word mode is a single
  // byte and gets its own byte store, since a word store would also touch the three bytes after
  // it.
  for (u32 o = 0; o < UTB_WORD_MODE; o += 4) mem_store32(label + ULB_BOX + o, 0);
  mem_store8(label + ULB_BOX + UTB_WORD_MODE, 0);
  mem_store32(label + UE_ID, u32(r.node));
  set_position_frac(c, label, r.x, r.y);
  set_size_frac(c, label, r.w, r.h);
  // Alignment and wrap go through the label's setters, and only after the box has been cleared;
  // clearing it later would undo them.
  ui_label_set_align(c, label, r.h_align, r.v_align);
  ui_label_set_wrap(c, label, r.wrap);
  // The string replaces the 0 stored above only now, so the size, alignment and wrap setters all
  // run on a label without text.
  mem_store32(label + ULB_STRING, ui_string_get(c, r.bank, u32(r.string)));
  // The placement gets the original fractions with both pixel flags 0, beside the pixel values
  // already set.
  place(label, 0, 0, r.x, r.y, r.w, r.h, 0, 0);
  attach(c, screen, label);
}
GUEST_FUNCTION(ui_native_add_label, 0x2cd3b0)

void ui_native_set_label_style(GuestContext& c) {
  // The two formats give a missing screen and a missing node their own log lines; the native's
  // name goes to the class check.
  set_indexed_style(c, MN_FMT_LABEL_STYLE_SCREEN, MN_FMT_LABEL_STYLE_NODE, "ui_native_set_label_style");
}
GUEST_FUNCTION(ui_native_set_label_style, 0x2cd780)

// The value string starts at the label's right edge until the value box moves it.
void ui_native_add_choice(GuestContext& c) {
  NativeArgs a(c);
  const LabelArgs r = pop_label_args(a);
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_CHOICE);
  if (screen == 0) return;
  const u32 choice = heap_alloc(c, UCH_BYTES);
  if (choice == 0) return;
  // The constructor runs before the id, size and alignment are stored, so its defaults cannot
  // replace them.
  ui_choice_ctor(c, choice);
  mem_store32(choice + UE_ID, u32(r.node));
  set_position_frac(c, choice, r.x, r.y);
  set_size_frac(c, choice, r.w, r.h);
  ui_choice_set_label_align(c, choice, r.h_align, r.v_align);
  ui_choice_set_label_wrap(c, choice, r.wrap);
  // The width is read back in pixels, so this must follow set_size_frac. With a label 200 pixels
  // wide the value starts 200 pixels to the right and, with the vertical offset 0, level with it.
  // It is a copy of the width at this moment, not a link to it.
  mem_store32(choice + UCH_VALUE_DX, mem_load32(choice + UE_W));
  mem_store32(choice + UCH_VALUE_DY, 0);
  mem_store32(choice + UCH_LABEL, ui_string_get(c, r.bank, u32(r.string)));
  place(choice, 0, 0, r.x, r.y, r.w, r.h, 0, 0);
  attach(c, screen, choice);
}
GUEST_FUNCTION(ui_native_add_choice, 0x2cd8d0)

void ui_native_set_choice_style(GuestContext& c) {
  set_indexed_style(c, MN_FMT_CHOICE_STYLE_SCREEN, MN_FMT_CHOICE_STYLE_NODE, "ui_native_set_choice_style");
}
GUEST_FUNCTION(ui_native_set_choice_style, 0x2cda80)

// A sixteenth option is refused by the choice, silently.
void ui_native_add_choice_option(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer(), bank = a.integer(),
            string = a.integer();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_OPTION_SCREEN);
  if (screen == 0) return;
  const u32 choice = node_or_log(c, screen, node_id, MN_FMT_OPTION_NODE);
  // Options exist only in a choice, so a label or meter under this id is turned away before
  // ui_choice_add can treat it as one.
  if (choice == 0 || !node_of(choice, {UI_CHOICE_VT}, "ui_native_add_choice_option")) return;
  ui_choice_add(c, choice, ui_string_get(c, bank, u32(string)));
}
GUEST_FUNCTION(ui_native_add_choice_option, 0x2cdbd0)

void ui_native_set_choice_value_box(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 dx = a.real(), dy = a.real();
  // Here each flag follows the pair it describes, while the image natives pop both flags ahead of
  // the floats. Reading them in that other order would take a float for a flag.
  const u8 offset_px = a.flag();
  const f32 w = a.real(), h = a.real();
  const u8 size_px = a.flag();
  const s32 h_align = a.integer(), v_align = a.integer();
  const u8 wrap = a.flag();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_VALUE_BOX_SCREEN);
  if (screen == 0) return;
  const u32 choice = node_or_log(c, screen, node_id, MN_FMT_VALUE_BOX_NODE);
  if (choice == 0 || !node_of(choice, {UI_CHOICE_VT}, "ui_native_set_choice_value_box")) return;
  // Offset and size have separate flags, so an offset of 12 pixels can go with a width of 0.25
  // given as a fraction. Either way the fields receive pixels.
  mem_store32(choice + UCH_VALUE_DX, u32(pixels_x(c, dx, offset_px)));
  mem_store32(choice + UCH_VALUE_DY, u32(pixels_y(c, dy, offset_px)));
  ui_choice_set_value_size(c, choice, pixels_x(c, w, size_px), pixels_y(c, h, size_px));
  ui_choice_set_value_align(c, choice, h_align, v_align);
  ui_choice_set_value_wrap(c, choice, wrap);
}
GUEST_FUNCTION(ui_native_set_choice_value_box, 0x2cdc80)

void ui_native_set_choice_value_style(GuestContext& c) {
  NativeArgs a(c);
  const StyleArgs r = pop_style_args(a, false);
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_VALUE_STYLE_SCREEN);
  if (screen == 0) return;
  const u32 choice = node_or_log(c, screen, r.node, MN_FMT_VALUE_STYLE_NODE);
  if (choice == 0 || !node_of(choice, {UI_CHOICE_VT}, "ui_native_set_choice_value_style")) return;
  // The value has a single style of its own, apart from the four focus styles that
  // ui_native_set_choice_style changes.
  write_style(choice + UCH_VALUE_STYLE, r);
}
GUEST_FUNCTION(ui_native_set_choice_value_style, 0x2cdf30)

// Ten pips of 2 x 2 pixels with gaps of 2, white on dark grey, until the pip row is set.
void ui_native_add_meter(GuestContext& c) {
  NativeArgs a(c);
  const LabelArgs r = pop_label_args(a);
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_METER);
  if (screen == 0) return;
  const u32 meter = heap_alloc(c, UMT_BYTES);
  if (meter == 0) return;
  ui_element_init(meter);
  mem_store32(meter + UE_VTABLE, UI_METER_VT);
  default_styles(meter);
  // Ten pips 2 wide with nine gaps of 2 between them come to 38 pixels.
  mem_store32(meter + UMT_PIP_W, 2);
  mem_store32(meter + UMT_PIP_H, 2);
  mem_store32(meter + UMT_GAP, 2);
  // The top byte is the alpha, so both the unlit and the lit colour start fully opaque.
  mem_store32(meter + UMT_OFF_COLOUR, 0xff444444);
  mem_store32(meter + UMT_ON_COLOUR, 0xffffffff);
  // A new meter shows level 0 out of its ten pips.
  mem_store32(meter + UMT_LEVEL, 0);
  mem_store32(meter + UMT_PIPS, 10);
  mem_store32(meter + UMT_SPARE, 0);
  mem_store32(meter + UMT_SPARE2, 10);
  for (u32 o = 0; o < UTB_WORD_MODE; o += 4) mem_store32(meter + UMT_LABEL_BOX + o, 0);
  mem_store8(meter + UMT_LABEL_BOX + UTB_WORD_MODE, 0);
  mem_store32(meter + UE_ID, u32(r.node));
  set_position_frac(c, meter, r.x, r.y);
  // ui_meter_set_box takes a whole box by guest address, so one is built in scratch memory, with
  // the size already in pixels. Label and choice pass the same values through separate setters.
  const u32 box = a.space(UTB_BYTES);
  mem_store32(box + UTB_W, u32(ui_frac_to_px_x(c, r.w)));
  mem_store32(box + UTB_H, u32(ui_frac_to_px_y(c, r.h)));
  mem_store32(box + UTB_ALIGN_X, u32(r.h_align));
  mem_store32(box + UTB_ALIGN_Y, u32(r.v_align));
  mem_store8(box + UTB_WORD_MODE, r.wrap);
  ui_meter_set_box(c, meter, box);
  mem_store32(meter + UMT_LABEL, ui_string_get(c, r.bank, u32(r.string)));
  // As for the label, the fractions are recorded as well as the pixel values, and this has to
  // precede attach.
  place(meter, 0, 0, r.x, r.y, r.w, r.h, 0, 0);
  attach(c, screen, meter);
}
GUEST_FUNCTION(ui_native_add_meter, 0x2ce040)

void ui_native_set_meter_style(GuestContext& c) {
  set_indexed_style(c, MN_FMT_METER_STYLE_SCREEN, MN_FMT_METER_STYLE_NODE, "ui_native_set_meter_style");
}
GUEST_FUNCTION(ui_native_set_meter_style, 0x2ce460)

// The pip sizes and the gap are popped as colours are, and are plain integers.
void ui_native_set_meter_pips(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 dx = a.real(), dy = a.real();
  const u8 in_pixels = a.flag();
  // colour_at gives an address, so the integer is the word found there. The three reads happen in
  // the order width, height, gap.
  const s32 pip_w = s32(mem_load32(a.colour_at())), pip_h = s32(mem_load32(a.colour_at())),
            gap = s32(mem_load32(a.colour_at()));
  // The lit colour comes before the unlit one, both in the script's arguments and in the call
  // below.
  const u32 on = a.colour_at(), off = a.colour_at();
  const s32 count = a.integer();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_PIPS_SCREEN);
  if (screen == 0) return;
  const u32 meter = node_or_log(c, screen, node_id, MN_FMT_PIPS_NODE);
  if (meter == 0 || !node_of(meter, {UI_METER_VT}, "ui_native_set_meter_pips")) return;
  // One flag covers both coordinates. The pip sizes and the gap skip this conversion and are
  // passed on as they are.
  const s32 x = pixels_x(c, dx, in_pixels), y = pixels_y(c, dy, in_pixels);
  // The pip count is the ninth argument: the first word of the outgoing area.
  GuestFrame out(c, 16);
  // The word must be written before the call and the frame must outlive it, which it does by
  // lasting to the end of the function. The eight arguments from the meter to the off colour
  // travel the normal way.
  mem_store32(out.at(0), u32(count));
  ui_meter_setup(c, meter, x, y, pip_w, pip_h, gap, on, off);
}
GUEST_FUNCTION(ui_native_set_meter_pips, 0x2ce590)

}  // namespace guest
