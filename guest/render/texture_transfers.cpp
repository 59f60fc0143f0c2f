// Texture image and palette transfers: each is the GS host-to-local sequence (a PACKED header of
// TRXPOS, BITBLTBUF, TRXREG and TRXDIR, then IMAGE data) queued into a packet context. The fixed
// parts come from the render core's templates, patched per transfer (the patches stay there and
// start the next transfer); the data itself is referenced in place by 'ref' tags, except for the
// one palette that must be reordered on the way. On the VIF1 context every GIF packet is led by a
// qword of VIF codes ending in DIRECT; on the GIF road one call's transfers make one PATH3 packet
// whose EOP comes only with its last IMAGE tag.
#include "guest/render/render.h"
#include "runtime/host/diag.h"

namespace guest {
namespace tex_xfer_detail {

constexpr u32 XFER_EOP_BYTE = 1;  // bit 7 of byte 1 of a GIF tag
constexpr u32 PALETTE_INLINE_BYTES = 1024;
constexpr u32 PSM_CT32 = 0x00, PSM_T8 = 0x13, PSM_T4 = 0x14;
// A level larger than GS memory comes only from damaged data; its reference chunks would run
// past the fixed reservation of its transfer.
constexpr u32 LEVEL_QWC_LIMIT = GS_MEMORY_BYTES / 16;

void xfer_qword(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
void xfer_copy(u32 to, u32 from, u32 qwords) {
  alignas(16) u8 q[16];
  for (u32 i = 0; i < qwords; ++i) {
    mem_load128(q, from + 16 * i);
    mem_store128(to + 16 * i, q);
  }
}
void xfer_set_eop(u32 tag, bool eop) {
  const u8 b = mem_load8(tag + XFER_EOP_BYTE);
  mem_store8(tag + XFER_EOP_BYTE, u8(eop ? (b | 0x80) : (b & 0x7f)));
}
void xfer_set_nloop(u32 tag, u32 n) {
  mem_store16(tag, u16((mem_load16(tag) & 0x8000) | (n & 0x7fff)));
}
void xfer_rect(u32 dbp, u32 dbw, u32 dpsm, u32 rrw, u32 rrh) {
  mem_store64(TEX_XFER_BITBLTBUF,
              u64(dbp & 0x3fff) << 32 | u64(dbw & 0x3f) << 48 | u64(dpsm & 0x3f) << 56);
  mem_store64(TEX_XFER_TRXREG, u64(rrw & 0xfff) | u64(rrh & 0xfff) << 32);
}
// A palette of fewer than four colours (a Surface of no palettes) fills no quadword: its IMAGE
// tag takes no data and no reference is sent (on the VIF road it would be led by a DIRECT of 0,
// which VIF1 reads as 65536 quadwords).
void no_palette_data(u32 count) {
  static host::DiagLimit limit(4);
  if (limit.take())
    host::diag("[render] palette of %u colours holds no quadword: no data sent\n", count);
}
bool xfer_is_vif1(u32 ctx) { return ctx == mem_load32(DPK_VIF1_CONTEXT_WORD); }
bool xfer_gif_road() { return mem_load8(TEX_PATH_GIF) != 0; }

}  // namespace tex_xfer_detail

void render_tex_xfer_palette(GuestContext& c, u32 ctx, u32 src, u32 dst, u32 inline_copy,
                             u32 last, u32 count) {
  using namespace tex_xfer_detail;
  const u32 n = count * 4 / 16;
  u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, inline_copy != 0 ? 41 + n : 41);
  if (count == 16) xfer_rect(dst / 256, 1, 0, 8, 2);
  else if (count == 256) xfer_rect(dst / 256, 4, 0, 16, 16);
  auto put_colours = [&] {
    render_clut_swizzle(c, p, src);
    p += PALETTE_INLINE_BYTES;
  };
  if (!xfer_gif_road()) {
    const u32 v = xfer_is_vif1(ctx) ? 1 : 0;
    xfer_qword(p, DMATAG_CNT | (5 + v), 0, 0, 0);
    p += 16;
    xfer_copy(p, TEX_XFER_HEADER + 16 * (1 - v), 5 + v);
    p += 16 * (5 + v);
    if (v != 0) mem_store32(TEX_XFER_DIRECT + 12, vifcode_direct(1));
    xfer_set_nloop(TEX_XFER_IMAGE_TAG, n);
    xfer_qword(p, DMATAG_CNT | (1 + v), 0, 0, 0);
    p += 16;
    xfer_copy(p, TEX_XFER_IMAGE_TAG - 16 * v, 1 + v);
    p += 16 * (1 + v);
    if (n == 0) {
      no_palette_data(count);
    } else if (inline_copy == 0) {
      xfer_qword(p, DMATAG_REF | n, src, 0, v != 0 ? vifcode_direct(n) : 0);
      p += 16;
    } else {
      xfer_qword(p, DMATAG_CNT | n, 0, 0, v != 0 ? vifcode_direct(n) : 0);
      p += 16;
      put_colours();
    }
  } else {
    xfer_qword(p, DMATAG_CNT | (inline_copy != 0 ? 6 + n : 6), 0, 0, 0);
    p += 16;
    xfer_set_eop(TEX_XFER_HEADER_TAG, false);
    xfer_copy(p, TEX_XFER_HEADER_TAG, 5);
    p += 16 * 5;
    xfer_set_nloop(TEX_XFER_IMAGE_TAG, n);
    xfer_set_eop(TEX_XFER_IMAGE_TAG, last != 0);
    xfer_copy(p, TEX_XFER_IMAGE_TAG, 1);
    p += 16;
    if (n == 0) {
      no_palette_data(count);
    } else if (inline_copy == 0) {
      xfer_qword(p, DMATAG_REF | n, src, 0, 0);
      p += 16;
    } else {
      put_colours();
    }
  }
  cxx_vcall(c, ctx, DPK_OP_COMMIT_TO, p);
}
GUEST_FUNCTION(render_tex_xfer_palette, 0x1caf60)

void render_tex_xfer_levels(GuestContext& c, u32 ctx, u32 s, u32 levels, u32 image) {
  using namespace tex_xfer_detail;
  if (s32(mem_load32(s + SURFACE_FORMAT)) == SURFACE_FMT_IN_GS) return;
  // Not the same format: the stored data is the 32-bit view of the indexed image.
  SurfaceLevels size(s);
  const bool same = size.same;
  const u32 psm = surface_format_psm(size.stored);
  const f32 k = size.index_bytes;
  const bool gif = xfer_gif_road();
  const u32 v = xfer_is_vif1(ctx) ? 1 : 0;
  const u32 head = 5 + v, img = 1 + v;
  u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, 70 * levels);
  for (u32 level = 0; level < levels; ++level, size.next()) {
    const u32 w = size.w, h = size.h;
    const u32 tbw = mem_load8(s + SURFACE_LEVEL_TBW + level);
    const u32 bw = same ? tbw : (w + 63) >> 6;
    const u32 bytes = size.bytes();
    u32 q = bytes >> 4;
    if (q > LEVEL_QWC_LIMIT) {
      static host::DiagLimit limit(4);
      if (limit.take())
        host::diag("[render] texture level of %u qwords (Surface 0x%08x) cut to GS memory\n", q,
                   s);
      q = LEVEL_QWC_LIMIT;
    }
    u32 a = mem_load32(s + SURFACE_LEVEL_DATA + 4 * level) + image * size.stride(bytes);
    const u32 dbp = mem_load32(s + SURFACE_LEVEL_GS_ADDR + 4 * level) / 256;
    // Small or oddly shaped levels of an indexed image go in their own format at full size.
    if (!same && k == 1.0f && (w < 9 || h < 9 || (h != w && h != w >> 1 && h != 2 * w)))
      xfer_rect(dbp, tbw, PSM_T8, 2 * w, 2 * h);
    else if (!same && k == 0.5f && (w < 9 || h < 9 || (h != w && h != w >> 1 && w < 65)))
      xfer_rect(dbp, bw, PSM_T4, 2 * w, 4 * h);
    else
      xfer_rect(dbp, bw, !same && (k == 1.0f || k == 0.5f) ? PSM_CT32 : psm, w, h);

    xfer_qword(p, DMATAG_CNT | (head + img), 0, 0, 0);
    p += 16;
    if (gif) xfer_set_eop(TEX_XFER_HEADER_TAG, false);
    xfer_copy(p, TEX_XFER_HEADER + 16 * (1 - v), head);
    p += 16 * head;
    u32 rem = q;
    for (;;) {
      const u32 chunk = rem < TEX_XFER_CHUNK_QWC + 1 ? rem : TEX_XFER_CHUNK_QWC;
      if (gif) xfer_set_eop(TEX_XFER_IMAGE_TAG, chunk == rem && level + 1 == levels);
      xfer_set_nloop(TEX_XFER_IMAGE_TAG, chunk);
      if (v != 0) mem_store32(TEX_XFER_DIRECT + 12, vifcode_direct(1));
      xfer_copy(p, TEX_XFER_IMAGE_TAG - 16 * v, img);
      p += 16 * img;
      if (chunk == 0) {
        // A level of no whole quadword (a Surface of no width or height, or of a few texels):
        // its IMAGE tag takes no data, and no reference is sent: VIF1 reads a DIRECT of 0 as
        // 65536 quadwords and would pass every packet after it to the GIF as image data.
        static host::DiagLimit limit(4);
        if (limit.take())
          host::diag("[render] texture level %u of %u x %u (Surface 0x%08x) holds no quadword: "
                     "no data sent\n",
                     level, w, h, s);
        break;
      }
      xfer_qword(p, DMATAG_REF | chunk, a, 0, v != 0 ? vifcode_direct(chunk) : 0);
      p += 16;
      if (chunk == rem) break;
      rem -= chunk;
      a += 16 * chunk;
      xfer_qword(p, DMATAG_CNT | img, 0, 0, 0);
      p += 16;
      guest_back_edge(c, 0x1cb3b0);
    }
  }
  cxx_vcall(c, ctx, DPK_OP_COMMIT_TO, p);
}
GUEST_FUNCTION(render_tex_xfer_levels, 0x1cb3b0)

}  // namespace guest
