// What a texture upload reads of a laid-out Surface, seen through the upload itself, for the
// targets whose inputs bring Surfaces: its palettes and levels for each image its frame byte and
// frame count name (a three-plane image's planes, image 0 each, as its acquire uploads them),
// queued on the VIF road into a scratch packet context whose 'ref' tags are then read as the
// DMAC follows them. What the upload changes of the render core's words (the road, the pending
// uploads, the transfer templates, the VIF1 context word) and the palette kinds planted for it
// are put back after. The VIF road's palette kinds are game data no document gives: here each
// indexed format's stored palettes (256 colours for formats 4 and 10, 16 for format 6, none for
// the others).
#pragma once
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "guest/display/display.h"
#include "guest/render/render.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/memory.h"

namespace fuzz {

// The scratch packet context (the reserve and commit-to slots of its table are stand-ins that
// keep its write position at +4) and its packet, above the drawing path's records.
constexpr u32 UPLOAD_RESERVE = 0x0f3100, UPLOAD_COMMIT_TO = 0x0f3110;
constexpr u32 UPLOAD_CONTEXT = 0x1c00000, UPLOAD_AT = 4, UPLOAD_VTABLE = 0x1c00040;
constexpr u32 UPLOAD_PACKET = 0x1c00100, UPLOAD_PACKET_END = 0x1c80000;

namespace texture_reads_detail {

constexpr u32 POOL_NONE = 2;  // no GS memory taken: the Surface's addresses as they are
constexpr u32 KIND_OWN_256 = 0, KIND_OWN_16 = 1, KIND_NONE = 7;
constexpr u32 KIND_FORMATS = u32(guest::TEX_PALETTE_KIND_FORMATS);
constexpr u32 KINDS[KIND_FORMATS] = {KIND_NONE, KIND_OWN_256, KIND_NONE,
                                     KIND_OWN_16, KIND_NONE,   KIND_NONE,
                                     KIND_NONE,   KIND_OWN_256};  // formats 3 to 10
constexpr u32 FRAME_BYTE_VALUES = 256;

inline void stand_ins_once() {
  static bool done = false;
  if (done) return;
  done = true;
  guest_function_override(UPLOAD_RESERVE, [](GuestContext& c) {
    const u32 at = mem_load32(UPLOAD_CONTEXT + UPLOAD_AT);
    if (at + 16 * u64(reg_u32(c, R_A1)) > UPLOAD_PACKET_END) std::abort();  // scratch too small
    reg_set_u32(c, R_V0, at);
  });
  guest_function_override(UPLOAD_COMMIT_TO, [](GuestContext& c) {
    mem_store32(UPLOAD_CONTEXT + UPLOAD_AT, reg_u32(c, R_A1));
  });
}

// Whether every 'ref' of the scratch packet reads inside [lo, hi), as the DMAC takes its address.
inline bool refs_inside(u32 lo, u32 hi) {
  const u32 end = mem_load32(UPLOAD_CONTEXT + UPLOAD_AT);
  for (u32 q = UPLOAD_PACKET; q < end;) {
    const u32 tag = mem_load32(q), id = tag & guest::DMATAG_ID_MASK, qwc = tag & 0xffff;
    if (id == guest::DMATAG_CNT) {
      q += 16 * (1 + qwc);
      continue;
    }
    if (id != guest::DMATAG_REF) std::abort();  // the transfer builders write no other tag
    const u32 word = mem_load32(q + 4), a = (word & 0x7ffffff0) | (word & 0x80000000);
    if (qwc != 0 && (a < lo || u64(a) + 16 * qwc > hi)) return false;
    q += 16;
  }
  return true;
}

// The upload of image `image` of the Surface at s, its palettes and levels, read back.
inline bool one_inside(GuestContext& c, u32 s, u32 image, u32 lo, u32 hi) {
  mem_store32(UPLOAD_CONTEXT + UPLOAD_AT, UPLOAD_PACKET);
  guest::render_tex_upload_image(c, s, POOL_NONE, guest::TEX_PART_IMAGE | guest::TEX_PART_PALETTE,
                                 guest::TEX_LEVELS_ALL, image);
  return refs_inside(lo, hi);
}

inline bool surface_inside(GuestContext& c, u32 s, u32 lo, u32 hi) {
  using namespace guest;
  if (surface_format_is_planar(s32(mem_load32(s + SURFACE_FORMAT)))) {
    for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i)
      if (!one_inside(c, mem_load32(s + SURFACE_PLANES + 4 * i), 0, lo, hi)) return false;
    return true;
  }
  const u32 count = mem_load32(s + SURFACE_FRAME_COUNT), frame = mem_load8(s + SURFACE_FRAME);
  const u32 last = std::max(frame, count >= 2 ? std::min(count, FRAME_BYTE_VALUES) - 1 : 0);
  for (u32 n = 0; n <= last; ++n)
    if (!one_inside(c, s, n, lo, hi)) return false;
  return true;
}

}  // namespace texture_reads_detail

// Whether every byte the texture upload reads of the laid-out Surface at s lies in [lo, hi).
inline bool texture_reads_inside(GuestContext& c, u32 s, u32 lo, u32 hi) {
  using namespace guest;
  using namespace texture_reads_detail;
  stand_ins_once();
  const u8 road = mem_load8(TEX_PATH_GIF);
  const u32 pending = mem_load32(TEX_PENDING_UPLOADS), vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  std::vector<u32> kinds, templates;
  for (u32 i = 0; i < KIND_FORMATS; ++i)
    kinds.push_back(mem_load32(TEX_PALETTE_KINDS_VIF + 4 * i));
  for (u32 a = TEX_XFER_HEADER; a < TEX_XFER_IMAGE_TAG + 16; a += 4)
    templates.push_back(mem_load32(a));

  mem_store8(TEX_PATH_GIF, 0);
  mem_store32(DPK_VIF1_CONTEXT_WORD, UPLOAD_CONTEXT);
  mem_store32(UPLOAD_CONTEXT, UPLOAD_VTABLE);
  mem_store32(UPLOAD_VTABLE + DPK_OP_RESERVE, UPLOAD_RESERVE);
  mem_store32(UPLOAD_VTABLE + DPK_OP_COMMIT_TO, UPLOAD_COMMIT_TO);
  for (u32 i = 0; i < KIND_FORMATS; ++i)
    mem_store32(TEX_PALETTE_KINDS_VIF + 4 * i, KINDS[i]);
  const bool inside = surface_inside(c, s, lo, hi);

  mem_store8(TEX_PATH_GIF, road);
  mem_store32(TEX_PENDING_UPLOADS, pending);
  mem_store32(DPK_VIF1_CONTEXT_WORD, vif1);
  for (u32 i = 0; i < KIND_FORMATS; ++i)
    mem_store32(TEX_PALETTE_KINDS_VIF + 4 * i, kinds[i]);
  for (u32 i = 0; i < templates.size(); ++i) mem_store32(TEX_XFER_HEADER + 4 * i, templates[i]);
  return inside;
}

}  // namespace fuzz
