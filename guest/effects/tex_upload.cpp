// Upload of the effect textures page by page: one image transfer into the VIF1 packet for each
// 8 KiB page that the frame's draw collection flagged, built from the start-up's template with
// the page's destination and a reference to its texels in RAM.
#include <algorithm>

#include "guest/draw_methods/draw_items.h"
#include "guest/effects/effects.h"
#include "guest/particles/particles.h"
#include "guest/render/render.h"
#include "guest/system/system.h"

namespace guest {
namespace tex_upload_detail {

constexpr u32 UPLOAD = 0x204690;
constexpr u32 BITBLT_DATA = 48;  // the BITBLTBUF value in a transfer
constexpr u32 BITBLT_LOW = 0x00010000, BITBLT_HIGH = 0x00010000;  // SBW 1; DBW 1
constexpr u32 TAG_TEMPLATE = DMATAG_CNT | 8, TAG_PAGE = DMATAG_REF | 512,
              VIF_DIRECT_PAGE = 0x50000200;

// Whether page i of the surface's texels lies in the bytes the surface came in (behind its
// header): a surface whose levels no layout placed (its level data still a file's word, 0 for
// one of no levels) names no texels of its own, and none is sent from elsewhere in RAM.
bool page_owned(u32 surface, u32 image, s32 i) {
  const u64 from = u64(image) + u64(TEX_PAGE_BYTES) * u32(i);
  const u64 end = u64(surface) + res_bytes_left(surface);
  return image >= surface + SURFACE_BYTES && from + TEX_PAGE_BYTES <= end;
}

// Transfers for the flagged pages, at most as many as the counter reserved room for (flags
// set without raising the counter would otherwise run past the reservation), and no flag past
// the block's array however many pages the surface has.
void upload(GuestContext& c, u32 block, u32 surface, u32 flags, u32 counter, u32 limit) {
  const s32 pages = s32(u32(mem_load16(surface + 8)) * mem_load16(surface + 10)) /
                    s32(TEX_PAGE_TEXELS);
  const u32 image = mem_load32(surface + SURFACE_IMAGE);
  const u32 a = mem_load32(surface + SURFACE_VRAM) >> 2;
  // The counter counts flags set from 0, so it never exceeds the flag array.
  const u32 n = std::min(mem_load32(block + counter), limit);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, TEX_UPLOAD_QWORDS * n);
  u32 written = 0;
  for (s32 i = 0; i < pages && u32(i) < limit && written < n; ++i, guest_back_edge(c, UPLOAD)) {
    if (mem_load8(block + flags + u32(i)) == 0) continue;
    if (!page_owned(surface, image, i)) {
      fx_left_out("texture page outside its surface's bytes, page", surface, i);
      continue;
    }
    mem_store32(p, TAG_TEMPLATE);
    for (u32 w = 4; w < 16; w += 4) mem_store32(p + w, 0);
    draw_copy_qwords(p + 16, UPLOAD_TEMPLATE, 8);
    mem_store32(p + BITBLT_DATA, BITBLT_LOW);
    mem_store32(p + BITBLT_DATA + 4, ((a + TEX_PAGE_TEXELS * u32(i)) >> 6) | BITBLT_HIGH);
    const u32 ref = p + 16 * 9;
    mem_store32(ref, TAG_PAGE);
    mem_store32(ref + 4, image + TEX_PAGE_BYTES * u32(i));
    mem_store32(ref + 8, 0);
    mem_store32(ref + 12, VIF_DIRECT_PAGE);
    p += 16 * TEX_UPLOAD_QWORDS;
    ++written;
  }
  cxx_vcall(c, ctx, DPK_OP_COMMIT_TO, p);
}

}  // namespace tex_upload_detail

using namespace tex_upload_detail;

void fx_tex_upload_pages(GuestContext& c, u32 block, u32 surface) {
  upload(c, block, surface, FRB_PAGE_FLAGS_A, FRB_PAGE_COUNT_A, FRB_PAGES_A);
}
GUEST_FUNCTION(fx_tex_upload_pages, 0x204690)

void fx_tex_upload_pages2(GuestContext& c, u32 block, u32 surface) {
  upload(c, block, surface, FRB_PAGE_FLAGS_B, FRB_PAGE_COUNT_B, FRB_PAGES_B);
}
GUEST_FUNCTION(fx_tex_upload_pages2, 0x204910)

}  // namespace guest
