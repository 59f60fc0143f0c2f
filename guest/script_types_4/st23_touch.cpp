// The touch part a ScriptType23 object embeds at +256: the game object a controlled object
// touches. A touch tells the owning group anchor (once it has linked itself) and plays the touch
// sound at the part's own place, fire and forget.
#include "guest/math/math.h"
#include "guest/script/script.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_4/st21.h"
#include "guest/sound/sound.h"

namespace guest {

u32 touchpart_ctor(GuestContext& c, u32 part) {
  obj_constructor(c, part);
  mem_store32(part + GOBJ_VTABLE, ST23_TOUCH_VTABLE);
  mem_store32(part + GOBJ_DESCRIPTOR, ST23_TOUCH_CLASS);
  mem_store32(part + ST23_TOUCH_OWNER, 0);
  return part;
}
GUEST_FUNCTION(touchpart_ctor, 0x2bdc80)

// The toucher hands its direction along (a1); the part does not read it. The request's two
// levels, read when the event is not positional, are 0 dB: never what the frame held.
void touchpart_on_touch(GuestContext& c, u32 part, u32, f32 value) {
  if (const u32 owner = mem_load32(part + ST23_TOUCH_OWNER); owner != 0)
    st23_group_apply(c, owner, value);
  GuestFrame frame(c, SR_BYTES);
  const u32 request = frame.at(0);
  for (u32 k = 0; k < 16; k += 4)
    mem_store32(request + SR_POSITION + k, mem_load32(part + GOBJ_POSITION + k));
  mem_store32(request + SR_PARAM, ST23_TOUCH_SOUND_PARAM);
  mem_storef(request + SR_VOLUME_L, 0.0f);
  mem_storef(request + SR_VOLUME_R, 0.0f);
  mem_store32(request + SR_BANK, ST23_TOUCH_SOUND_BANK);
  mem_store32(request + SR_EVENT, ST23_TOUCH_SOUND_EVENT);
  mem_store8(request + SR_POSITIONAL, 1);
  sound_play(c, request);
}
GUEST_FUNCTION(touchpart_on_touch, 0x2bdcd0)

}  // namespace guest
