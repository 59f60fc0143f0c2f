// The texture transfer path: one byte of the game's executable chooses, for the whole run,
// whether texture images reach GS memory inside the VIF1 packet (PATH2) or inside the GIF packet
// on its own DMA channel (PATH3). Any non-zero value means the GIF road.
#include "guest/render/render.h"

namespace guest {

u32 render_tex_uses_gif(GuestContext&) { return mem_load8(TEX_PATH_GIF); }
GUEST_FUNCTION(render_tex_uses_gif, 0x1c9fb0)

}  // namespace guest
