// The widget tree: the element defaults, WidgetNode construction, child lookup and the
// propagation of update, draw and attach; and the screen table that finds root nodes by id.
#include "guest/display/display.h"
#include "guest/front_end/elements.h"
#include "guest/platform/cxx.h"
#include "runtime/host/diag.h"

namespace guest {

// Called first by the constructors of the derived elements, which then store their own vtable over
// this one.
void ui_element_init(u32 e) {
  mem_store32(e + UE_VTABLE, UI_ELEMENT_VT);
  mem_store32(e + UE_FOCUS_STATE, 0);
  mem_store32(e + UE_LISTENER, 0);
  mem_storef(e + UE_ALPHA, 1.0f);
  mem_store8(e + UE_HIDDEN, 0);
  // Clears a run of fields by address, so every field between these two must be a four-byte word.
  // A new field in that range is cleared without further code.
  for (u32 field = UE_LINK_ID; field <= UE_SIZE_H; field += 4) mem_store32(e + field, 0);
  mem_store8(e + UE_OFFSET_PX, 0);
  mem_store8(e + UE_SIZE_PX, 0);
  mem_store32(e + UE_LINK, 0);
}

bool ui_node_given(u32 node, const char* operation) {
  if (node != 0) return true;
  // One limiter serves all the operations, so repeated calls of one can use up the messages of the
  // others.
  static host::DiagLimit limit(8);
  if (limit.take()) host::diag("[ui] %s given no node: nothing is done\n", operation);
  return false;
}

// The product is cut toward zero and then to a byte: 255 at 0.5 gives 127. Alpha is expected
// between 0 and 1, as 200 at 1.5 would give 300 and be stored as 44.
u8 ui_scale_byte(u8 byte, f32 alpha) { return u8(fpu_cvt_w(fpu_mul(fpu_cvt_s(byte), alpha))); }

// Copies the colour word and scales only byte 3. Callers pass a scratch address as the target, so
// that the stored colour keeps its full alpha for the next draw.
void ui_scaled_alpha(u32 to, u32 from, f32 alpha) {
  mem_store32(to, mem_load32(from));
  mem_store8(to + 3, ui_scale_byte(mem_load8(from + 3), alpha));
}

// The listener is handed only the element's id, so elements that share a listener need different
// ids to be told apart. An element without a listener is simply silent.
void ui_tell_listener(GuestContext& c, u32 e) {
  if (const u32 listener = mem_load32(e + UE_LISTENER); listener != 0)
    cxx_vcall(c, listener, LISTENER_OP, mem_load32(e + UE_ID));
}

u32 ui_node_ctor(GuestContext& c, u32 node) {
  ui_element_init(node);
  mem_store32(node + UE_VTABLE, UI_NODE_VT);
  // Creators hand over engine-heap memory, which is not cleared: a new node starts empty.
  ui_node_clear_children(c, node);
  // Called last, when the node's vtable is stored and its slots are empty. Earlier, the call would
  // go through the plain element's vtable, and children added by the hook would be wiped.
  cxx_vcall(c, node, UE_OP_INIT_HOOK);
  return node;
}
GUEST_FUNCTION(ui_node_ctor, 0x293100)

u32 ui_node_find_child(GuestContext&, u32 node, s32 id) {
  if (!ui_node_given(node, "ui_node_find_child")) return 0;
  // Looks at direct children only, without going down into their own. Empty slots are passed over
  // because removals leave holes, and with duplicate ids the lowest slot wins.
  for (u32 i = 0; i < WN_SLOTS; ++i) {
    const u32 child = mem_load32(ui_node_slot(node, i));
    if (child != 0 && s32(mem_load32(child + UE_ID)) == id) return child;
  }
  return 0;
}
GUEST_FUNCTION(ui_node_find_child, 0x293180, 0x29317c)

u32 ui_node_child_at(GuestContext&, u32 node, s32 index) {
  if (!ui_node_given(node, "ui_node_child_at")) return 0;
  if (index < 0 || index >= s32(WN_SLOTS)) return 0;
  // The index is a slot number and not a position among the children present, so a valid index can
  // still return 0.
  return mem_load32(ui_node_slot(node, u32(index)));
}
GUEST_FUNCTION(ui_node_child_at, 0x2931d0)

s32 ui_node_child_index(GuestContext&, u32 node, u32 child) {
  if (!ui_node_given(node, "ui_node_child_index")) return -1;
  for (u32 i = 0; i < WN_SLOTS; ++i)
    if (mem_load32(ui_node_slot(node, i)) == child) return s32(i);
  return -1;
}
GUEST_FUNCTION(ui_node_child_index, 0x293200)

u32 ui_node_add_child(GuestContext& c, u32 node, u32 child) {
  if (child == 0 || !ui_node_given(node, "ui_node_add_child")) return 0;
  for (u32 i = 0; i < WN_SLOTS; ++i) {
    // Takes the first hole, so a child added after a removal may land before older siblings and
    // then be updated and drawn ahead of them.
    if (mem_load32(ui_node_slot(node, i)) != 0) continue;
    mem_store32(ui_node_slot(node, i), child);
    // Looked up after the store: the child can link to itself and to earlier siblings only.
    mem_store32(child + UE_LINK, ui_node_find_child(c, node, s32(mem_load32(child + UE_LINK_ID))));
    // Told last, when both its slot and its link are set and can be used by the attach handler.
    cxx_vcall(c, child, UE_OP_ATTACHED);
    return 1;
  }
  // All slots are taken: the child has not been stored, linked or told.
  return 0;
}
GUEST_FUNCTION(ui_node_add_child, 0x293230)

void ui_node_on_attach(GuestContext& c, u32 node) {
  if (!ui_node_given(node, "ui_node_on_attach")) return;
  // Passes the attach on to the children. They were already told once when added to this node, so
  // an element's attach handler must stand being run more than once. Links are not looked up again
  // here.
  for (u32 i = 0; i < WN_SLOTS; ++i)
    if (const u32 child = mem_load32(ui_node_slot(node, i)); child != 0)
      cxx_vcall(c, child, UE_OP_ATTACHED);
}
GUEST_FUNCTION(ui_node_on_attach, 0x2932d0)

u32 ui_node_remove_child(GuestContext&, u32 node, u32 child) {
  if (!ui_node_given(node, "ui_node_remove_child")) return 0;
  for (u32 i = 0; i < WN_SLOTS; ++i)
    if (mem_load32(ui_node_slot(node, i)) == child) {
      // Only the slot is emptied. The child is not destroyed, and the links that siblings hold to
      // it stay as they are, so the caller must deal with both before freeing it.
      mem_store32(ui_node_slot(node, i), 0);
      return 1;
    }
  return 0;
}
GUEST_FUNCTION(ui_node_remove_child, 0x293330)

void ui_node_clear_children(GuestContext&, u32 node) {
  if (!ui_node_given(node, "ui_node_clear_children")) return;
  // Forgets the children without destroying them or calling them.
  for (u32 i = 0; i < WN_SLOTS; ++i) mem_store32(ui_node_slot(node, i), 0);
}
GUEST_FUNCTION(ui_node_clear_children, 0x293370)

void ui_node_update(GuestContext& c, u32 node, f32 dt) {
  if (!ui_node_given(node, "ui_node_update")) return;
  dt = fe_frame_time(dt);
  // Hidden children are updated too, so their animations run on while they are not drawn.
  for (u32 i = 0; i < WN_SLOTS; ++i)
    if (const u32 child = mem_load32(ui_node_slot(node, i)); child != 0)
      cxx_vcall(c, child, UE_OP_UPDATE, dt);
}
GUEST_FUNCTION(ui_node_update, 0x2933b0)

void ui_node_draw(GuestContext& c, u32 node, f32 d) {
  if (!ui_node_given(node, "ui_node_draw")) return;
  // Slot order is drawing order, so later slots are painted over earlier ones. A hidden child is
  // never asked to draw, which leaves out whatever it would have drawn below itself.
  for (u32 i = 0; i < WN_SLOTS; ++i) {
    const u32 child = mem_load32(ui_node_slot(node, i));
    if (child != 0 && mem_load8(child + UE_HIDDEN) == 0) cxx_vcall(c, child, UE_OP_DRAW, d);
  }
}
GUEST_FUNCTION(ui_node_draw, 0x293420)

// ---- screen table ----

void ui_screen_table_clear(GuestContext&) {
  for (u32 i = 0; i < UI_SCREEN_TABLE_SLOTS; ++i) mem_store32(UI_SCREEN_TABLE + 4 * i, 0);
}
GUEST_FUNCTION(ui_screen_table_clear, 0x2cb770)

u32 ui_screen_register(GuestContext&, u32 node) {
  if (node == 0) return 0;
  // Takes the first free slot without looking for the node elsewhere, so registering a node twice
  // uses two slots. A full table returns 0.
  for (u32 i = 0; i < UI_SCREEN_TABLE_SLOTS; ++i)
    if (mem_load32(UI_SCREEN_TABLE + 4 * i) == 0) {
      mem_store32(UI_SCREEN_TABLE + 4 * i, node);
      return 1;
    }
  return 0;
}
GUEST_FUNCTION(ui_screen_register, 0x2cb860)

u32 ui_screen_find(GuestContext&, s32 id) {
  for (u32 i = 0; i < UI_SCREEN_TABLE_SLOTS; ++i) {
    const u32 node = mem_load32(UI_SCREEN_TABLE + 4 * i);
    if (node != 0 && s32(mem_load32(node + UE_ID)) == id) return node;
  }
  return 0;
}
GUEST_FUNCTION(ui_screen_find, 0x2cb800)

u32 ui_screen_find_node(GuestContext& c, s32 screen_id, s32 node_id) {
  const u32 screen = ui_screen_find(c, screen_id);
  // Finds the node only if it is a direct child of the screen; a deeper one gives 0, just as an
  // unknown screen does.
  return screen == 0 ? 0 : ui_node_find_child(c, screen, node_id);
}
GUEST_FUNCTION(ui_screen_find_node, 0x2cb7c0)

s32 ui_frac_to_px_x(GuestContext&, f32 fraction) {
  // The fraction of a pixel is dropped: a width of 640 at 0.333 is 213.12 and gives 213.
  return fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(mem_load32(DISP_WIDTH))), fraction));
}
GUEST_FUNCTION(ui_frac_to_px_x, 0x2cb8e0)

s32 ui_frac_to_px_y(GuestContext&, f32 fraction) {
  // Same rule against the display height: 450 at 0.25 is 112.5 and gives 112.
  return fpu_cvt_w(fpu_mul(fpu_cvt_s(s32(mem_load32(DISP_HEIGHT))), fraction));
}
GUEST_FUNCTION(ui_frac_to_px_y, 0x2cb8c0)

}  // namespace guest
