// The PATH3 mask switch. On the GIF texture road the VIF1 stream keeps PATH3 masked and opens it
// only inside the windows the texture transfers queue; while the VIF1 context sends
// synchronously PATH3 stays open. Each switch is a small frame of its own on the VIF1 context,
// a ref to a prebuilt block ending in MSKPATH3, sent and waited for before the call returns.
#include "guest/render/render.h"

namespace guest {

void render_vif_path3_open(GuestContext& c) {
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, vif1, DPK_OP_REF, VIF_PATH3_OPEN_BLOCK, VIF_PATH3_OPEN_QWC);
}
GUEST_FUNCTION(render_vif_path3_open, 0x1cc4f0)

void render_vif_path3_mask(GuestContext& c) {
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, vif1, DPK_OP_REF, VIF_PATH3_MASK_BLOCK, VIF_PATH3_MASK_QWC);
}
GUEST_FUNCTION(render_vif_path3_mask, 0x1cc510)

void render_set_vif_mode(GuestContext& c, s32 mode) {
  if (mode == s32(mem_load32(VIF_PATH3_MODE))) return;
  mem_store32(VIF_PATH3_MODE, u32(mode));
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, vif1, DPK_OP_BEGIN_FRAME);
  if (mode == 0)
    render_vif_path3_mask(c);
  else
    render_vif_path3_open(c);
  cxx_vcall(c, vif1, DPK_OP_END_FRAME);
  cxx_vcall(c, vif1, DPK_OP_WAIT);
}
GUEST_FUNCTION(render_set_vif_mode, 0x1cc530)

}  // namespace guest
