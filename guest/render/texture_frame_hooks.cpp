// Frame hooks of the texture transfers: the transfer words start every frame from zero (uses do
// not carry over a frame), and a PATH3 window still pending at the end of a frame is closed
// before the frame's chains go to the DMA controller.
#include "guest/render/render.h"

namespace guest {

void render_tex_frame_begin(GuestContext&) {
  mem_store32(TEX_PENDING_UPLOADS, 0);
  mem_store16(TEX_TRANSIENT_USES, 0);
  mem_store16(TEX_PERSISTENT_USES, 0);
  mem_store32(TEX_HALF_INDEX, 0);
  mem_store32(TEX_PENDING_TAG, 0);
  mem_store32(TEX_SYNC_PHASE, 0);
  gsmem_refused_forget_transient();
}
GUEST_FUNCTION(render_tex_frame_begin, 0x1cc5d0)

// Only the tag is rewritten: unlike a run closed inside the frame, no FLUSH follows it.
void render_tex_frame_end(GuestContext&) {
  const u32 tag = mem_load32(TEX_PENDING_TAG);
  if (tag == 0) return;
  mem_store64(tag, u64(TEX_WINDOW_CLOSE_BLOCK) << 32 | DMATAG_REF | TEX_WINDOW_CLOSE_QWC);
  mem_store64(tag + 8, 0);
  mem_store32(TEX_PENDING_TAG, 0);
}
GUEST_FUNCTION(render_tex_frame_end, 0x1cc600)

// The area's working start: the persistent stack's top after a push or pop on it.
u32 gsmem_persistent_top(GuestContext&) { return mem_load32(GSMEM_AREA + GSM_WORK_START); }
GUEST_FUNCTION(gsmem_persistent_top, 0x1cc650)

}  // namespace guest
