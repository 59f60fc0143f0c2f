// The menu natives that create and change the credits roll, bars, rectangles, lines, images and
// buttons.
#include "guest/display/display.h"
#include "guest/front_end/credits_roll.h"
#include "guest/front_end/menu_natives.h"
#include "guest/platform/cxx.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

using namespace menu_natives;

namespace {

// The image a script names by (table slot, key, sub-key): the image-record entry of the keyed
// table, then the image stored in it under the sub-key. No record means no image, and so does a
// slot that is none of the keyed tables' (one line).
u32 image_lookup(GuestContext& c, s32 slot, s32 key, s32 sub_key) {
  // The slot is checked while still signed: the u32 cast below would turn a script's -1 into
  // 4294967295, far past the last keyed table.
  if (slot < 0 || slot >= s32(startup::KEY_SLOTS)) {
    // The limiter is static, so all calls draw on one budget of lines; a script that repeats a bad
    // slot does not get a fresh budget per image.
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[ui] an image names keyed table %d: there is no such table\n", slot);
    return 0;
  }
  const u32 record = game_keytable_find(c, u32(slot), MN_IMAGE_KIND, key);
  return record != 0 ? table16_find(c, record, sub_key) : 0;
}

// The image's size in texels (its class's size query); 0 x 0 for no image or one of no Surface of
// its own, which draws nothing.
void image_size(GuestContext& c, NativeArgs& a, u32 image, s32& w, s32& h) {
  // Both outputs are cleared before the early exit, so a caller may pass uninitialised variables
  // and still get a defined size.
  w = h = 0;
  if (image == 0) return;
  // The size query writes through guest addresses, not host references, so it gets two scratch
  // words: the width at out and the height four bytes on.
  const u32 out = a.space(8);
  keyed_image_size(c, image, out, out + 4);
  w = s32(mem_load32(out));
  h = s32(mem_load32(out + 4));
}

// The last two values are edges, not a width and height. They equal the texel size only where the
// caller starts at 0, 0, as the image and button creators do.
void set_source_rect(u32 image, f32 left, f32 top, f32 right, f32 bottom) {
  mem_storef(image + UIM_SRC_LEFT, left);
  mem_storef(image + UIM_SRC_TOP, top);
  mem_storef(image + UIM_SRC_RIGHT, right);
  mem_storef(image + UIM_SRC_BOTTOM, bottom);
}

// The arguments of the two image-creating natives, in pop order.
struct ImageArgs {
  s32 screen, node, link, align;
  u8 offset_px, size_px;
  f32 x, y, w, h;
  u32 colour;
  s32 slot, key, sub_key;
};
// Each read takes the next script argument, so the order of these statements is the argument
// order. Swapping two of them, or dropping one, gives every later field the wrong value. Separate
// statements also fix the order, which the operands of a single call would not.
ImageArgs pop_image_args(NativeArgs& a) {
  ImageArgs r{};
  r.screen = a.integer();
  r.node = a.integer();
  r.link = a.integer();
  r.align = a.integer();
  r.offset_px = a.flag();
  r.size_px = a.flag();
  r.x = a.real();
  r.y = a.real();
  r.w = a.real();
  r.h = a.real();
  r.colour = a.colour_at();
  r.slot = a.integer();
  r.key = a.integer();
  r.sub_key = a.integer();
  return r;
}

// Both image natives: the class constructor differs, the rest is one sequence. The size comes
// from the record's source rectangle, which holds the texel size.
void add_image(GuestContext& c, u32 (*ctor)(GuestContext&, u32)) {
  NativeArgs a(c);
  const ImageArgs r = pop_image_args(a);
  // The screen is looked up before anything is allocated, so this exit has nothing to free.
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_IMAGE);
  if (screen == 0) return;
  const u32 image = heap_alloc(c, UIM_BYTES);
  if (image == 0) return;
  // The constructor runs before any script value is stored, so nothing it initialises can
  // overwrite the fields set below.
  ctor(c, image);
  mem_store32(image + UE_ID, u32(r.node));
  copy_colour(image + UIM_COLOUR, r.colour);
  mem_store8(image + UIM_MODE, 0);
  // The lookup may give 0. The element is still created and attached, with an empty source
  // rectangle, so later natives can find it by its id.
  mem_store32(image + UIM_IMAGE, image_lookup(c, r.slot, r.key, r.sub_key));
  s32 tw, th;
  image_size(c, a, mem_load32(image + UIM_IMAGE), tw, th);
  // The whole image is the default source: one of 64 x 32 texels gets the rectangle 0, 0, 64, 32.
  // This must come before the size is chosen, because a zero size is read back from these fields.
  set_source_rect(image, 0.0f, 0.0f, fpu_cvt_s(tw), fpu_cvt_s(th));
  // Exact zero asks for the texel size, whatever the size-in-pixels flag says.
  const f32 w = r.w == 0.0f ? mem_loadf(image + UIM_SRC_RIGHT) : r.w;
  // Each axis is tested by itself: a 64 x 32 image given w = 0 and h = 100 ends up with 64 and
  // 100.
  const f32 h = r.h == 0.0f ? mem_loadf(image + UIM_SRC_BOTTOM) : r.h;
  place(image, r.link, r.align, r.x, r.y, w, h, r.offset_px, r.size_px);
  // Attaching comes last, because the placement it triggers works from what place has just
  // recorded.
  attach(c, screen, image);
}

}  // namespace

void ui_native_add_credits(GuestContext& c) {
  NativeArgs a(c);
  // Declarators in one declaration are evaluated from left to right, so the screen is popped
  // before the node. The same holds for the longer lists of floats and colours in these natives.
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 x = a.real(), y = a.real(), w = a.real(), h = a.real(), speed = a.real();
  const s32 bank = a.integer();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_CREDITS);
  if (screen == 0) return;
  const u32 roll = heap_alloc(c, CR_BYTES);
  if (roll == 0) return;
  roll_ctor(c, roll);
  mem_store32(roll + UE_ID, u32(node_id));
  roll_load_lines(c, roll, bank);
  // The same fractions are used twice: converted to pixels here, then handed to place with both
  // pixel flags 0, so that the recorded placement is in fractions too.
  set_position_frac(c, roll, x, y);
  set_size_frac(c, roll, w, h);
  roll_set_speed(c, roll, speed);
  place(roll, 0, 0, x, y, w, h, 0, 0);
  attach(c, screen, roll);
}
GUEST_FUNCTION(ui_native_add_credits, 0x2cbb30)

void ui_native_add_bar(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 x = a.real(), y = a.real(), w = a.real(), h = a.real();
  const u32 colour1 = a.colour_at(), colour2 = a.colour_at();
  const u8 gradient = a.flag();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_BAR);
  if (screen == 0) return;
  const u32 bar = heap_alloc(c, UBR_BYTES);
  if (bar == 0) return;
  ui_bar_ctor(c, bar);
  mem_store32(bar + UE_ID, u32(node_id));
  // ui_bar_setup takes the size by guest address, as two words of pixels: width first, then
  // height.
  const u32 size = a.space(8);
  mem_store32(size, u32(ui_frac_to_px_x(c, w)));
  mem_store32(size + 4, u32(ui_frac_to_px_y(c, h)));
  set_position_frac(c, bar, x, y);
  ui_bar_setup(c, bar, size, colour1, colour2, gradient != 0 ? 1 : 0);
  place(bar, 0, 0, x, y, w, h, 0, 0);
  attach(c, screen, bar);
}
GUEST_FUNCTION(ui_native_add_bar, 0x2cbca0)

void ui_native_set_bar_fill(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 dx = a.real(), dy = a.real(), w = a.real(), h = a.real();
  const u32 colour1 = a.colour_at(), colour2 = a.colour_at();
  const u8 gradient = a.flag();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_BAR_FILL_SCREEN);
  if (screen == 0) return;
  const u32 bar = node_or_log(c, screen, node_id, MN_FMT_BAR_FILL_NODE);
  // A script can name any node of the screen, so its class is tested before fields that belong to
  // a bar are changed.
  if (bar == 0 || !node_of(bar, {UI_BAR_VT}, "ui_native_set_bar_fill")) return;
  // The four words form two pairs: the fill's offset in the first eight bytes and its size in the
  // next eight. The call receives the address of each pair.
  const u32 pairs = a.space(16);
  mem_store32(pairs, u32(ui_frac_to_px_x(c, dx)));
  mem_store32(pairs + 4, u32(ui_frac_to_px_y(c, dy)));
  mem_store32(pairs + 8, u32(ui_frac_to_px_x(c, w)));
  mem_store32(pairs + 12, u32(ui_frac_to_px_y(c, h)));
  ui_bar_set_fill(c, bar, pairs, pairs + 8, colour1, colour2, gradient != 0 ? 1 : 0);
}
GUEST_FUNCTION(ui_native_set_bar_fill, 0x2cbe30)

// No pixel values here: the placement on attach computes the rectangle.
void ui_native_add_rect(GuestContext& c) {
  NativeArgs a(c);
  const PlacedArgs r = pop_placed_args(a);
  const u32 colour1 = a.colour_at(), colour2 = a.colour_at();
  const u8 horizontal = a.flag();
  const u32 screen = screen_or_log(c, r.screen, MN_FMT_RECT);
  if (screen == 0) return;
  const u32 rect = heap_alloc(c, URC_BYTES);
  if (rect == 0) return;
  // The common element setup comes first and the rectangle's own table after it, so the table
  // stored last is the one in force when attach is called.
  ui_element_init(rect);
  mem_store32(rect + UE_VTABLE, UI_RECT_VT);
  // The starting mode is stored before ui_rect_set_colours receives the gradient direction; stored
  // after it, flat would replace whatever mode that call leaves.
  mem_store32(rect + URC_MODE, u32(UI_RECT_FLAT));
  mem_store32(rect + UE_ID, u32(r.node));
  ui_rect_set_colours(c, rect, colour1, colour2,
                      horizontal != 0 ? UI_RECT_LEFT_RIGHT : UI_RECT_TOP_BOTTOM);
  place(rect, r);
  attach(c, screen, rect);
}
GUEST_FUNCTION(ui_native_add_rect, 0x2cc140)

void ui_native_add_line(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 x1 = a.real(), y1 = a.real(), x2 = a.real(), y2 = a.real();
  const u32 colour1 = a.colour_at(), colour2 = a.colour_at();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_LINE);
  if (screen == 0) return;
  const u32 line = heap_alloc(c, ULN_BYTES);
  if (line == 0) return;
  ui_element_init(line);
  mem_store32(line + UE_VTABLE, UI_LINE_VT);
  mem_store32(line + ULN_TWO_COLOURS, 0);
  mem_store32(line + UE_ID, u32(node_id));
  set_position_frac(c, line, x1, y1);
  // The end point is kept as a position of its own in pixels, while place below gets the distance
  // from the first point.
  mem_store32(line + ULN_END_X, u32(ui_frac_to_px_x(c, x2)));
  mem_store32(line + ULN_END_Y, u32(ui_frac_to_px_y(c, y2)));
  copy_colour(line + ULN_COLOUR1, colour1);
  copy_colour(line + ULN_COLOUR2, colour2);
  // The extents are signed: x1 = 0.75 and x2 = 0.25 give a width of -0.5, which keeps the line's
  // direction.
  place(line, 0, 0, x1, y1, fpu_sub(x2, x1), fpu_sub(y2, y1), 0, 0);
  // colour1 and colour2 are guest addresses, so the words behind them are compared. Two equal
  // colours stored in different places still count as one, and a difference in any byte counts as
  // two.
  if (mem_load32(colour1) != mem_load32(colour2)) mem_store32(line + ULN_TWO_COLOURS, 1);
  attach(c, screen, line);
}
GUEST_FUNCTION(ui_native_add_line, 0x2cc2f0)

void ui_native_add_image(GuestContext& c) { add_image(c, ui_image_ctor); }
GUEST_FUNCTION(ui_native_add_image, 0x2cc4f0)

void ui_native_add_anim_image(GuestContext& c) { add_image(c, ui_anim_image_ctor); }
GUEST_FUNCTION(ui_native_add_anim_image, 0x2cc7e0)

void ui_native_set_image_uv(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 left = a.real(), top = a.real(), right = a.real(), bottom = a.real();
  // The lookup takes both ids at once and gives 0 for a failure, so the log line names both and
  // cannot tell a missing screen from a missing node.
  const u32 image = ui_screen_find_node(c, screen_id, node_id);
  if (image == 0) {
    // The ids are sign-extended before the unsigned cast, so -1 stays -1 as a 64-bit argument and
    // does not become 4294967295.
    log_printf(c, MN_FMT_IMAGE_NODE, u64(s64(node_id)), u64(s64(screen_id)));
    return;
  }
  // Still and animated images are both accepted, because add_image gives both classes the same
  // source rectangle fields.
  if (!node_of(image, {UI_IMAGE_VT, UI_ANIM_IMAGE_VT}, "ui_native_set_image_uv")) return;
  // Only the source rectangle changes. The placement is left as it was, even if the element took
  // its size from the full image when it was created.
  set_source_rect(image, left, top, right, bottom);
}
GUEST_FUNCTION(ui_native_set_image_uv, 0x2cc6f0)

void ui_native_set_image_mode(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const u8 mode = a.flag();
  const u32 image = ui_screen_find_node(c, screen_id, node_id);
  if (image == 0) {
    log_printf(c, MN_FMT_IMAGE_NODE, u64(s64(node_id)), u64(s64(screen_id)));
    return;
  }
  if (!node_of(image, {UI_IMAGE_VT, UI_ANIM_IMAGE_VT}, "ui_native_set_image_mode")) return;
  // The flag is stored just as it was popped; new images start with 0 here.
  mem_store8(image + UIM_MODE, mode);
}
GUEST_FUNCTION(ui_native_set_image_mode, 0x2cc780)

// The button takes the image's texel size at the pixel offset (x, y); the script's third and
// fourth floats are not used. Every state shows the first image until one is set.
void ui_native_add_button(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer();
  const f32 x = a.real(), y = a.real();
  // The two unused floats must still be popped, or the colour and the image key would be read from
  // the wrong arguments.
  a.real();
  a.real();
  const u32 colour = a.colour_at();
  const s32 slot = a.integer(), key = a.integer(), sub_key = a.integer();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_BUTTON);
  if (screen == 0) return;
  const u32 button = heap_alloc(c, UB_BYTES);
  if (button == 0) return;
  ui_element_init(button);
  mem_store32(button + UE_VTABLE, UI_BUTTON_VT);
  // The texts and images are not blocks of their own: they lie inside the button at fixed strides,
  // so each is initialised in place.
  for (u32 i = 0; i < UB_PARTS; ++i) text_init(button + UB_TEXTS + UB_TEXT_BYTES * i);
  for (u32 i = 0; i < UB_PARTS; ++i) ui_image_ctor(c, button + UB_IMAGES + UB_IMAGE_BYTES * i);
  mem_store32(button + UB_IMAGE0_WORD, image_lookup(c, slot, key, sub_key));
  s32 tw, th;
  image_size(c, a, mem_load32(button + UB_IMAGE0_WORD), tw, th);
  const f32 w = fpu_cvt_s(tw), h = fpu_cvt_s(th);
  // Both pixel flags are 1 here, unlike the credits and bars, because w and h are texel counts and
  // x and y are pixel offsets.
  place(button, 1, 0, x, y, w, h, 1, 1);
  mem_store32(button + UE_ID, u32(node_id));
  attach(c, screen, button);
  const u32 first = button + UB_IMAGES;
  // The first image takes its position from the button's UE_X and UE_Y, so this has to follow the
  // button's attach, which places it.
  cxx_vcall(c, first, UE_OP_SET_POSITION, mem_load32(button + UE_X), mem_load32(button + UE_Y));
  place(first, 1, 0, x, y, w, h, 1, 1);
  copy_colour(first + UIM_COLOUR, colour);
  set_source_rect(first, 0.0f, 0.0f, w, h);
  // The inner image never goes through attach, so its attached operation is called by hand, once
  // its placement, colour and source rectangle are ready.
  cxx_vcall(c, first, UE_OP_ATTACHED);
  // The loop stops at 1 so that the first image is not copied onto itself; with four parts it
  // fills 3, 2 and 1. It runs last, so the copies include what the attached operation left in the
  // first image.
  for (u32 i = UB_PARTS - 1; i >= 1; --i) {
    const u32 member = button + UB_IMAGES + UB_IMAGE_BYTES * i;
    // Copying starts at UE_ID and goes word by word to the end of the image; what lies before
    // UE_ID stays as ui_image_ctor left it.
    for (u32 o = UE_ID; o < UIM_BYTES; o += 4) mem_store32(member + o, mem_load32(first + o));
  }
}
GUEST_FUNCTION(ui_native_add_button, 0x2cc9e0)

// A missing button or a state other than the four is left alone: the write would land outside
// the button.
void ui_native_set_button_image(GuestContext& c) {
  NativeArgs a(c);
  const s32 screen_id = a.integer(), node_id = a.integer(), state = a.integer();
  const u32 colour = a.colour_at();
  const s32 slot = a.integer(), key = a.integer(), sub_key = a.integer();
  const u32 screen = screen_or_log(c, screen_id, MN_FMT_BUTTON);
  if (screen == 0) return;
  const u32 button = ui_node_find_child(c, screen, node_id);
  // The button comes from a plain child lookup, so a missing one gets no log line here, while a
  // missing screen does.
  if (button == 0 || state < 0 || state >= s32(UB_PARTS)) return;
  if (!node_of(button, {UI_BUTTON_VT}, "ui_native_set_button_image")) return;
  const u32 member = button + UB_IMAGES + UB_IMAGE_BYTES * u32(state);
  copy_colour(member + UIM_COLOUR, colour);
  // Only the colour and the image change. The new image is not measured, so the state keeps the
  // size and source rectangle copied from the first image when the button was created.
  mem_store32(member + UIM_IMAGE, image_lookup(c, slot, key, sub_key));
  // The attached operation is called again so that the member takes account of its new image, as
  // in ui_native_add_button.
  cxx_vcall(c, member, UE_OP_ATTACHED);
}
GUEST_FUNCTION(ui_native_set_button_image, 0x2ccf80)

}  // namespace guest
