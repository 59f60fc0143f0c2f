// The component menu: one page (screen 5) around the memory-card panel, whose outcome becomes the
// next menu mode; and the MenuObject deleting destructor.
#include "guest/front_end/elements.h"
#include "guest/front_end/menus.h"
#include "guest/menus/menus.h"
#include "guest/menus/result_screens.h"
#include "guest/platform/cxx.h"

namespace guest {

// Runs a UI page and a memory-card panel together: activation looks up the page and opens the
// panel, and an update steps the panel while it is active, then the page. When the panel finishes,
// its result is stored and the page starts to close; the update returns 1 once that page is
// hidden. The stored page address, 0 for none, is what update and draw go by.
u32 component_menu_ctor(GuestContext& c, u32 menu) {
  menu_base_ctor(c, menu);
  mem_store32(menu, COMPONENT_MENU_VT);
  mcpanel_ctor(c, menu + CM_PANEL);
  return menu;
}
GUEST_FUNCTION(component_menu_ctor, 0x2a4530)

u32 menu_object_dtor(GuestContext& c, u32 menu, u32 flags) {
  if (menu == 0) return 0;
  mem_store32(menu, MENU_OBJECT_VT);
  // The flag counts as a signed 16-bit value: 1 frees the memory, while 0 and 0xffff (-1) leave it
  // to the caller.
  if (s16(flags) > 0) operator_delete(c, menu);
  return menu;
}
GUEST_FUNCTION(menu_object_dtor, 0x2a4570)

void component_menu_activate(GuestContext& c, u32 menu, u32) {
  const u32 page = ui_screen_find(c, CM_SCREEN);
  mem_store32(menu + CM_PAGE, page);
  if (page != 0) ui_node_transition_in(c, page);
  mcpanel_open(c, menu + CM_PANEL, 0, 0u, 0u);
}
GUEST_FUNCTION(component_menu_activate, 0x2a45d0)

// The page closes as soon as the panel finishes; the menu is done once the page has faded out.
u32 component_menu_update(GuestContext& c, u32 menu, f32 dt) {
  dt = fe_frame_time(dt);
  const u32 panel = menu + CM_PANEL;
  if (mcpanel_is_active(c, panel) != 0 && u8(mcpanel_update(c, panel, dt)) != 0) {
    // The panel's outcome is read before mcpanel_close, so it does not depend on what closing
    // leaves in the panel.
    mem_store32(menu + MENU_RESULT,
                u32(mem_load8(panel + MCPANEL_DONE) != 0 ? CM_RESULT_DONE : CM_RESULT_LEFT));
    mcpanel_close(c, panel);
    if (const u32 page = mem_load32(menu + CM_PAGE); page != 0) ui_node_close(c, page, 1);
  }
  const u32 page = mem_load32(menu + CM_PAGE);
  if (page == 0) return 0;
  cxx_vcall(c, page, UE_OP_UPDATE, dt);
  if (ui_node_is_hidden(c, page) == 0) return 0;
  ui_node_set_visible(c, page, 0);
  // Forgetting the page makes the 1 a single answer: later updates return 0 until the next
  // activation.
  mem_store32(menu + CM_PAGE, 0);
  return 1;
}
GUEST_FUNCTION(component_menu_update, 0x2a4640)

void component_menu_draw(GuestContext& c, u32 menu, f32 dt) {
  if (const u32 page = mem_load32(menu + CM_PAGE); page != 0) cxx_vcall(c, page, UE_OP_DRAW, dt);
  mcpanel_draw(c, menu + CM_PANEL, dt);
}
GUEST_FUNCTION(component_menu_draw, 0x2a4710)

u32 component_menu_dtor(GuestContext& c, u32 menu, u32 flags) {
  if (menu == 0) return 0;
  mem_store32(menu, COMPONENT_MENU_VT);
  return menu_object_dtor(c, menu, flags);
}
GUEST_FUNCTION(component_menu_dtor, 0x2a4760)

}  // namespace guest
