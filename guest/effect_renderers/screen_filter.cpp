// The full-screen colour filter's setter: the one writer of its enable byte and factors.
#include "guest/effect_renderers/effect_renderers.h"

namespace guest {

void fxr_overlay_color_set(GuestContext&, u32 enable, u32 red, u32 green, u32 blue) {
  if (mem_load8(FXR_FILTER_OVERRIDE) == 0) {
    mem_store8(FXR_FILTER_ENABLE, u8(enable));
    mem_store8(FXR_FILTER_RED, u8(red));
    mem_store8(FXR_FILTER_GREEN, u8(green));
    mem_store8(FXR_FILTER_BLUE, u8(blue));
    return;
  }
  mem_store8(FXR_FILTER_RED, mem_load8(FXR_OVERRIDE_RED));
  mem_store8(FXR_FILTER_GREEN, mem_load8(FXR_OVERRIDE_GREEN));
  mem_store8(FXR_FILTER_BLUE, mem_load8(FXR_OVERRIDE_BLUE));
}
GUEST_FUNCTION(fxr_overlay_color_set, 0x271210)

}  // namespace guest
