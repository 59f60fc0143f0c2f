// The fade-toggle record: display-derived words around a screen fade that a flip starts in one
// direction and then the other.
#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/system/system.h"

namespace guest {

void fadetoggle_init(GuestContext& c) {
  mem_storef(FADETOGGLE_FADE + FADE_RATE, 5.0f);
  mem_store32(FADETOGGLE_FADE + FADE_STATE, 0);
  mem_storef(FADETOGGLE_FADE + FADE_LEVEL, 0.0f);
  const s32 w = s32(mem_load32(DISP_WIDTH)), h = s32(mem_load32(DISP_HEIGHT));
  const s32 lower = h - h / 2;
  const s32 words[8] = {0, lower, s32(mem_load32(DISP_SAFE_X)), lower + 3, w, h / 2, 0, 0};
  for (u32 i = 0; i < 8; ++i) mem_store32(FADETOGGLE_RECORD + 4 * i, u32(words[i]));
  const u32 var = sys_var_find(c, FADETOGGLE_VAR_NAME);
  if (var != 0 && mem_load32(var) != 0) fadetoggle_flip(c);
}
GUEST_FUNCTION(fadetoggle_init, 0x2742b0)

void fadetoggle_flip(GuestContext&) {
  const bool first = mem_load8(FADETOGGLE_DIRECTION) == 0;
  mem_store32(FADETOGGLE_FADE + FADE_STATE, first ? 1 : 3);
  mem_store8(FADETOGGLE_DIRECTION, first ? 1 : 0);
}
GUEST_FUNCTION(fadetoggle_flip, 0x274380)

}  // namespace guest
