// The menu natives' registration, the two screen natives, the native that returns a value and
// what every native shares (lookups with their log lines, the placement block, attaching).
#include "guest/front_end/menu_natives.h"

#include "guest/platform/cxx.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

// Binds script names to guest entry points, creates screens and containers from script arguments,
// and holds the steps that the widget natives share. ui_register_natives hands each name and entry
// pair of the table to the script system. A creating native takes its arguments in order,
// allocates a record on the engine heap, constructs it, writes its id and placement, and registers
// it last. For child widgets the helpers cover the lookup by id, the class check, the placement
// block and the attaching. The placement has to be stored before attaching, because the layout is
// worked out from it then.
const MenuNativeRow MENU_NATIVES[MENU_NATIVE_COUNT] = {
    {0x38b7d0, 0x2cbf60}, {0x38b7e0, 0x2cc4f0}, {0x38b800, 0x2cc6f0}, {0x38b820, 0x2cc780},
    {0x38b840, 0x2cc7e0}, {0x38b860, 0x2cc2f0}, {0x38b880, 0x2cc140}, {0x38b8a0, 0x2cc9e0},
    {0x38b8c0, 0x2ccf80}, {0x38b8e0, 0x2cd0c0}, {0x38b900, 0x2cd2c0}, {0x38b920, 0x2cd3b0},
    {0x38b940, 0x2cd780}, {0x38b960, 0x2cd8d0}, {0x38b980, 0x2cdbd0}, {0x38b9a0, 0x2cdc80},
    {0x38b9c0, 0x2cda80}, {0x38b9e0, 0x2cdf30}, {0x38ba00, 0x2ce040}, {0x38ba20, 0x2ce460},
    {0x38ba40, 0x2ce590}, {0x38ba60, 0x2cbca0}, {0x38ba80, 0x2cbe30}, {0x38baa0, 0x2cbb30},
    {0x38bac0, 0x2cc070}, {0x38bad8, 0x2cbb20},
};

namespace menu_natives {

u32 screen_or_log(GuestContext& c, s32 screen_id, u32 format) {
  const u32 screen = ui_screen_find(c, screen_id);
  // The id is widened with its sign, so -1 reaches the formatter as a 64-bit -1 and not as
  // 4294967295.
  if (screen == 0) log_printf(c, format, u64(s64(screen_id)));
  return screen;
}

// The screen is not tested for 0 here; callers check the result of screen_or_log first.
u32 node_or_log(GuestContext& c, u32 screen, s32 node_id, u32 format) {
  const u32 node = ui_node_find_child(c, screen, node_id);
  if (node == 0) log_printf(c, format, u64(s64(node_id)));
  return node;
}

// The match is on the exact table address, so a class with a table of its own must be listed even
// if it extends a listed one. The node must not be 0, since its table is read at once.
bool node_of(u32 node, std::initializer_list<u32> tables, const char* native) {
  const u32 table = mem_load32(node + UE_VTABLE);
  for (u32 t : tables)
    if (table == t) return true;
  // The limiter is static, so all natives share one allowance of log lines; once it is spent, a
  // mismatch still returns false, but silently.
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[ui] %s: the node at %08x is of another class (table %08x): nothing is set\n",
               native, node, table);
  return false;
}

// Only stores the values: an element that is already laid out does not move until something lays
// it out again.
void place(u32 e, s32 link, s32 align, f32 x, f32 y, f32 w, f32 h, u8 offset_px, u8 size_px) {
  mem_store32(e + UE_LINK_ID, u32(link));
  mem_store32(e + UE_ALIGN, u32(align));
  mem_storef(e + UE_OFFSET_X, x);
  mem_storef(e + UE_OFFSET_Y, y);
  mem_storef(e + UE_SIZE_W, w);
  mem_storef(e + UE_SIZE_H, h);
  mem_store8(e + UE_OFFSET_PX, offset_px);
  mem_store8(e + UE_SIZE_PX, size_px);
}

// Each pop is its own statement because the order is the script's argument order; each pixel flag
// comes right after the pair it describes.
PlacedArgs pop_placed_args(NativeArgs& a) {
  PlacedArgs r{};
  r.screen = a.integer();
  r.node = a.integer();
  r.link = a.integer();
  r.align = a.integer();
  r.x = a.real();
  r.y = a.real();
  r.offset_px = a.flag();
  r.w = a.real();
  r.h = a.real();
  r.size_px = a.flag();
  return r;
}

void place(u32 e, const PlacedArgs& r) { place(e, r.link, r.align, r.x, r.y, r.w, r.h, r.offset_px, r.size_px); }

void attach(GuestContext& c, u32 screen, u32 node) { cxx_vcall(c, screen, UE_OP_ADD_CHILD, node); }

void set_position_frac(GuestContext& c, u32 e, f32 x, f32 y) {
  const s32 px = ui_frac_to_px_x(c, x), py = ui_frac_to_px_y(c, y);
  cxx_vcall(c, e, UE_OP_SET_POSITION, px, py);
}

void set_size_frac(GuestContext& c, u32 e, f32 w, f32 h) {
  const s32 pw = ui_frac_to_px_x(c, w), ph = ui_frac_to_px_y(c, h);
  cxx_vcall(c, e, UE_OP_SET_SIZE, pw, ph);
}

namespace {
// The conversion drops the fraction, so half is added away from zero first: 2.5 becomes 3.0 and
// gives 3, -2.5 becomes -3.0 and gives -3, and 2.4 becomes 2.9 and gives 2.
s32 round_half_away(f32 v) { return fpu_cvt_w(v < 0.0f ? fpu_sub(v, 0.5f) : fpu_add(v, 0.5f)); }
}  // namespace

s32 pixels_x(GuestContext& c, f32 v, u8 in_pixels) {
  return in_pixels != 0 ? round_half_away(v) : ui_frac_to_px_x(c, v);
}

s32 pixels_y(GuestContext& c, f32 v, u8 in_pixels) {
  return in_pixels != 0 ? round_half_away(v) : ui_frac_to_px_y(c, v);
}

void text_init(u32 text) {
  ui_element_init(text);
  // Stored after the base initialisation, so the text's own operations are the ones that remain.
  mem_store32(text + UE_VTABLE, UI_TEXT_VT);
  // The range is inclusive and runs in words from the string to the box's vertical alignment; the
  // byte-sized fields are cleared separately.
  for (u32 o = UTX_STRING; o <= UTX_BOX + UTB_ALIGN_Y; o += 4) mem_store32(text + o, 0);
  mem_store8(text + UTX_BOX + UTB_WORD_MODE, 0);
  mem_store32(text + UTX_STYLE + UTS_FONT, 0);
  mem_store32(text + UTX_STYLE + UTS_COLOUR, 0xffffffff);
  for (u32 o = UTS_SHADOW_X; o <= UTS_SHADOW_COLOUR; o += 4) mem_store32(text + UTX_STYLE + o, 0);
  mem_store8(text + UTX_FLAG, 0);
}

}  // namespace menu_natives

using namespace menu_natives;

void ui_register_natives(GuestContext& c) {
  // The loop covers the declared count, so if the count grows without a new row, a zero-filled row
  // would be registered too.
  for (const MenuNativeRow& r : MENU_NATIVES) script_register_native(c, r.name, r.entry);
}
GUEST_FUNCTION(ui_register_natives, 0x2cb900)

void ui_native_return_zero(GuestContext& c) { script_push_int(c, 0); }
GUEST_FUNCTION(ui_native_return_zero, 0x2cbb20)

// The last four arguments are popped and not used. A screen id is never taken twice here.
void ui_native_add_screen(GuestContext& c) {
  NativeArgs a(c);
  const s32 id = a.integer();
  // Declarators are initialised left to right, which fixes the pop order; pops written as
  // arguments of one call would have no such guarantee.
  const f32 x = a.real(), y = a.real(), w = a.real(), h = a.real();
  const s32 align = a.integer();
  const u8 offset_px = a.flag();
  a.flag();
  a.real();
  a.real();
  a.real();
  // The test follows the pops, so a refused call has still consumed its arguments.
  if (ui_screen_find(c, id) != 0) {
    log_printf(c, MN_FMT_SCREEN_EXISTS, u64(s64(id)));
    return;
  }
  const u32 s = heap_alloc(c, MN_SCREEN_BYTES);
  if (s == 0) return;
  ui_screen_ctor(c, s);
  mem_store32(s + UE_ID, u32(id));
  mem_store32(s + US_LINK_ID, 0);
  mem_store32(s + US_ALIGN, u32(align));
  mem_storef(s + US_OFFSET_X, x);
  mem_storef(s + US_OFFSET_Y, y);
  mem_storef(s + US_SIZE_W, w);
  mem_storef(s + US_SIZE_H, h);
  mem_store8(s + US_OFFSET_PX, offset_px);
  // Width and height are always taken as display fractions here; the script's pixel flag affects
  // only the offset.
  mem_store8(s + US_SIZE_PX, 0);
  // A full table leaves the screen allocated and unregistered.
  if (ui_screen_register(c, s) == 0) log_printf(c, MN_FMT_TABLE_FULL, u64(s64(id)));
}
GUEST_FUNCTION(ui_native_add_screen, 0x2cbf60)

// No test for an existing id: an earlier screen with it stays the one found.
void ui_native_add_container(GuestContext& c) {
  // The order differs from the screen native: the offset's flag comes before the size, and there
  // is no alignment argument, so link and alignment are stored as 0.
  NativeArgs a(c);
  const s32 id = a.integer();
  const f32 x = a.real(), y = a.real();
  const u8 offset_px = a.flag();
  const f32 w = a.real(), h = a.real();
  const u8 size_px = a.flag();
  const u32 node = heap_alloc(c, MN_CONTAINER_BYTES);
  if (node == 0) return;
  ui_node_ctor(c, node);
  mem_store32(node + UE_ID, u32(id));
  place(node, 0, 0, x, y, w, h, offset_px, size_px);
  // A failed registration is only logged; the node is not freed here.
  if (ui_screen_register(c, node) == 0) log_printf(c, MN_FMT_TABLE_FULL, u64(s64(id)));
}
GUEST_FUNCTION(ui_native_add_container, 0x2cc070)

}  // namespace guest
