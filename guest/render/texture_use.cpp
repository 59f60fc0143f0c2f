// The texture use protocol every drawing routine follows: acquire (GS memory for the Surface,
// and its palettes and levels queued for upload into the frame's packets), bind (the top texture
// state pointed at it and emitted), release (the memory given back). There is no residency
// cache: an acquire that asks for an upload queues one. Transient textures take one half of the
// free GS memory while the GS may still read the other; the halves swap when the last
// transient use of the current half ends.
//
// On the GIF road the uploads travel on PATH3, which the VIF1 stream keeps masked: each upload
// is matched by a window in the VIF1 stream that lets PATH3 through while PATH2 idles. The last
// window of a run stays pending and becomes a 'ref' to the closing block when the run ends.
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace tex_use_detail {

// Palette upload kinds, in the order the game's tables name them.
enum PaletteKind : u32 {
  PAL_OWN_256,
  PAL_OWN_16,
  PAL_GREY_256,
  PAL_GREY_16,
  PAL_SURFACE,  // the Surface's palette data, reordered while copied into the packet
  PAL_ALPHA_256,
  PAL_ALPHA_16,
  PAL_NONE,
  PAL_KIND_COUNT
};

constexpr u64 TAG_WINDOW = u64(TEX_WINDOW_BLOCK) << 32 | DMATAG_REF | TEX_WINDOW_QWC;
constexpr u64 TAG_CLOSE = u64(TEX_WINDOW_CLOSE_BLOCK) << 32 | DMATAG_REF | TEX_WINDOW_CLOSE_QWC;
constexpr u32 SMALL_IMAGE_BYTES = 0x2000;  // below it the GIF filler goes first
constexpr u32 PALETTE_COPY_BYTES = 1024;   // 256 colours copied into the packet

u32 use_vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }
bool use_gif_road() { return mem_load8(TEX_PATH_GIF) != 0; }
bool use_synchronous() { return mem_load32(use_vif1() + DPK_KICK_MODE) == DPK_KICK_SYNC; }
void use_add16(u32 word, s32 delta) { mem_store16(word, u16(mem_load16(word) + delta)); }
void use_add32(u32 word, s32 delta) { mem_store32(word, mem_load32(word) + u32(delta)); }

// The pending window tag becomes a 'ref' to the closing block.
void use_close_pending_tag() {
  const u32 tag = mem_load32(TEX_PENDING_TAG);
  mem_store64(tag, TAG_CLOSE);
  mem_store64(tag + 8, 0);
  mem_store32(TEX_PENDING_TAG, 0);
}

// The kind a table entry names. The tables hold one word per format: a kind number, or (as a
// switch's table of cases does) a case address, whose rank among the table's distinct case
// addresses gives the kind in the same order.
u32 use_palette_kind(u32 table, s32 format) {
  if (format < TEX_PALETTE_KIND_FIRST_FORMAT ||
      format >= TEX_PALETTE_KIND_FIRST_FORMAT + TEX_PALETTE_KIND_FORMATS)
    return PAL_NONE;
  const u32 entry = mem_load32(table + 4 * u32(format - TEX_PALETTE_KIND_FIRST_FORMAT));
  if (entry < PAL_KIND_COUNT) return entry;
  u32 rank = 0;
  for (s32 i = 0; i < TEX_PALETTE_KIND_FORMATS; ++i) {
    const u32 other = mem_load32(table + 4 * u32(i));
    bool earlier_duplicate = false;
    for (s32 j = 0; j < i; ++j) earlier_duplicate |= mem_load32(table + 4 * u32(j)) == other;
    if (!earlier_duplicate && other >= PAL_KIND_COUNT && other < entry) ++rank;
  }
  return rank < PAL_KIND_COUNT ? rank : PAL_NONE;
}

void use_upload_palettes(GuestContext& c, u32 s, u32 ctx, bool gif, bool image_follows,
                         u32 image) {
  const u32 kind = use_palette_kind(gif ? TEX_PALETTE_KINDS_GIF : TEX_PALETTE_KINDS_VIF,
                                    s32(mem_load32(s + SURFACE_FORMAT)));
  const u32 n = mem_load8(s + SURFACE_PALETTE_COUNT);
  const u32 pal = mem_load32(s + SURFACE_PALETTE_GS_ADDR);
  // The last flag ends the PATH3 packet when no image transfer follows.
  const u32 last_flag = gif && !image_follows ? 1 : 0;
  auto one = [&](u32 src, u32 inline_copy, u32 entries) {
    render_tex_xfer_palette(c, ctx, src, pal, inline_copy, last_flag, entries);
  };
  switch (kind) {
    case PAL_OWN_256:
    case PAL_OWN_16: {
      const u32 src = surface_data_ptr(c, s, s32(image));
      const bool big = kind == PAL_OWN_256;
      for (u32 i = 0; i < n; ++i)
        render_tex_xfer_palette(c, ctx, src + (big ? 1024 : 64) * i, pal + 1024 * i, 0,
                                i + 1 == n ? last_flag : 0, big ? 256 : 16);
      break;
    }
    case PAL_GREY_256: one(TEX_GREY_RAMP, 0, 256 * n); break;
    case PAL_GREY_16: one(TEX_GREY_RAMP, 0, 16 * n); break;
    case PAL_SURFACE: {
      // The copy into the packet is one palette of 256 colours, whatever the count: a Surface
      // without its one palette's data in memory sends none (the copy would read it at 0 and
      // write past what the packet reserved for no colours).
      const u32 data = mem_load32(s + SURFACE_PALETTE_DATA);
      if (n == 1 && res_bytes_hold(data, PALETTE_COPY_BYTES)) {
        one(data, 1, 256);
      } else {
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[render] Surface 0x%08x: %u palettes at 0x%08x, no one palette to copy: none "
                     "sent\n",
                     s, n, data);
      }
      break;
    }
    case PAL_ALPHA_256: one(TEX_ALPHA_RAMP, 0, 256 * n); break;
    case PAL_ALPHA_16: one(TEX_ALPHA_RAMP, 0, 16 * n); break;
    default: break;
  }
}

}  // namespace tex_use_detail

// A Surface the GS memory area cannot hold in its pool is left out of this use: nothing is
// counted, allocated or queued (gsmem_use_refused).
void render_tex_upload_image(GuestContext& c, u32 s, u32 pool, u32 parts, u32 level_mode,
                             u32 image) {
  using namespace tex_use_detail;
  if ((pool == TEX_POOL_TRANSIENT || pool == TEX_POOL_PERSISTENT) &&
      gsmem_use_refused(GSMEM_AREA, s, pool))
    return;
  bool want_palette = parts == 2 || parts == 3;
  bool want_image = parts == 1 || parts == 3;
  const s32 format = s32(mem_load32(s + SURFACE_FORMAT));
  const bool gif = use_gif_road();
  const u32 vif1 = use_vif1();
  if (!gif) {
    if (pool == TEX_POOL_PERSISTENT) {
      use_add16(TEX_PERSISTENT_USES, 1);
      gsmem_alloc_persistent(c, GSMEM_AREA, s);
    } else if (pool == TEX_POOL_TRANSIENT) {
      use_add16(TEX_TRANSIENT_USES, 1);
      gsmem_alloc_transient(c, GSMEM_AREA, s);
    }
    use_add32(TEX_PENDING_UPLOADS, 1);
  } else {
    if (format == SURFACE_FMT_IN_GS) want_image = false;
    bool sync = false;
    if (!use_synchronous() && (want_image || want_palette)) {
      if (mem_load32(TEX_PENDING_UPLOADS) == 0)
        dmapkt_add_ref(c, vif1, TEX_WINDOW_FIRST_BLOCK, TEX_WINDOW_FIRST_QWC, VIFCODE_FLUSH, 0);
      const u32 tag = cxx_vcall<u32>(c, vif1, DPK_OP_RESERVE, 1);
      mem_store64(tag, TAG_WINDOW);
      mem_store64(tag + 8, 0);
      cxx_vcall(c, vif1, DPK_OP_COMMIT, 1);
      mem_store32(TEX_PENDING_TAG, tag);
      mem_store32(TEX_SYNC_PHASE, TEX_SYNC_WINDOW);
      sync = true;
    }
    if (pool == TEX_POOL_PERSISTENT) {
      use_add16(TEX_PERSISTENT_USES, 1);
      // A persistent image ends the run: its memory may overlap what transient uploads used.
      if (mem_load32(TEX_PENDING_TAG) != 0) {
        use_close_pending_tag();
        dmapkt_add_vifcodes(c, vif1, VIFCODE_FLUSH, 0);
        mem_store32(TEX_PENDING_UPLOADS, 0);
      }
      gsmem_alloc_persistent(c, GSMEM_AREA, s);
      mem_store32(TEX_HALF_INDEX, 0);
      if (mem_load32(TEX_SYNC_PHASE) != TEX_SYNC_CLOSED) {
        cxx_vcall(c, vif1, DPK_OP_REF, TEX_WINDOW_CLOSE_BLOCK, TEX_WINDOW_CLOSE_QWC);
        mem_store32(TEX_SYNC_PHASE, TEX_SYNC_CLOSED);
      }
    } else if (pool == TEX_POOL_TRANSIENT) {
      gsmem_alloc_transient(c, GSMEM_AREA, s);
      use_add16(TEX_TRANSIENT_USES, 1);
      if (sync) {
        use_add32(TEX_PENDING_UPLOADS, 1);
        if (mem_load32(s + SURFACE_IMAGE_BYTES) < SMALL_IMAGE_BYTES)
          cxx_vcall(c, mem_load32(DPK_GIF_CONTEXT_WORD), DPK_OP_REF, TEX_GIF_FILLER_BLOCK,
                    TEX_GIF_FILLER_QWC);
      }
    }
  }
  const u32 ctx = mem_load32(gif ? DPK_GIF_CONTEXT_WORD : DPK_VIF1_CONTEXT_WORD);
  const bool image_follows =
      want_image && (level_mode == TEX_LEVELS_ALL || level_mode == TEX_LEVELS_GENERATE);
  if (want_palette) use_upload_palettes(c, s, ctx, gif, image_follows, image);
  if (format == SURFACE_FMT_IN_GS) want_image = true;
  if (!want_image) return;
  if (level_mode == TEX_LEVELS_GENERATE) render_tex_xfer_levels(c, ctx, s, 1, image);
  else if (level_mode == TEX_LEVELS_ALL)
    render_tex_xfer_levels(c, ctx, s, mem_load8(s + SURFACE_LEVEL_COUNT), image);
  if (level_mode == TEX_LEVELS_GENERATE) render_tex_gen_mips(c, s);
}
GUEST_FUNCTION(render_tex_upload_image, 0x1ca3c0)

void render_tex_acquire(GuestContext& c, u32 s, u32 pool, u32 parts, u32 level_mode, u32 image) {
  if (surface_format_is_planar(s32(mem_load32(s + SURFACE_FORMAT))))
    render_tex_acquire_planar(c, s);
  else
    render_tex_upload_image(c, s, pool, parts, level_mode, image);
}
GUEST_FUNCTION(render_tex_acquire, 0x1ca350)

// A Surface left out of its use binds nothing: the draw keeps the texture state it had.
void render_tex_bind_image(GuestContext& c, u32 s, u32 holder, u32 mode) {
  if (gsmem_refused(s)) return;
  const u32 format = mem_load32(s + SURFACE_FORMAT);
  u32 palette = 0, has_palette = 0;
  if (format == 3 || format == 4 || format == 6 || format == 7 || format == 10) {
    if (holder == 0) holder = s;
    palette = mem_load32(holder + SURFACE_PALETTE_GS_ADDR);
    has_palette = 1;
  }
  if (mode == 1) {
    // The high byte of each 32-bit texel read as an 8-bit index, bound as an indexed Surface.
    palette = mem_load32(holder + SURFACE_PALETTE_GS_ADDR);
    mem_store32(s + SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
    texstate_bind_surface(c, s, PSM_T8H, palette, 1);
    mem_store32(s + SURFACE_FORMAT, format);
    return;
  }
  texstate_bind_surface(c, s, surface_format_psm(s32(format)), palette, has_palette);
}
GUEST_FUNCTION(render_tex_bind_image, 0x1cac60)

void render_tex_bind(GuestContext& c, u32 s, u32 holder, u32 mode) {
  if (surface_format_is_planar(s32(mem_load32(s + SURFACE_FORMAT))))
    render_tex_bind_planar(c, s);
  else
    render_tex_bind_image(c, s, holder, mode);
}
GUEST_FUNCTION(render_tex_bind, 0x1cabf0)

void render_tex_release_image_a(GuestContext& c, u32 s) {
  if (gsmem_release_refused(s, TEX_POOL_TRANSIENT)) return;
  gsmem_free_transient(c, GSMEM_AREA, s);
  tex_use_detail::use_add16(TEX_TRANSIENT_USES, -1);
  if (mem_load16(TEX_TRANSIENT_USES) != 0) return;
  // The current half is empty: reset it and send new textures to the other one.
  const u32 half = GSMEM_AREA + (mem_load32(TEX_HALF_INDEX) == 0 ? GSM_HALF0_START
                                                                  : GSM_HALF1_START);
  const u32 start = mem_load32(half + GSM_HALF_START);
  mem_store32(half + GSM_HALF_TAIL, start);
  mem_store32(half + GSM_HALF_HEAD, start);
  mem_store32(TEX_HALF_INDEX, mem_load32(TEX_HALF_INDEX) ^ 1);
}
GUEST_FUNCTION(render_tex_release_image_a, 0x1cadb0)

void render_tex_release_a(GuestContext& c, u32 s) {
  if (surface_format_is_planar(s32(mem_load32(s + SURFACE_FORMAT))))
    render_tex_release_planar(c, s);
  else
    render_tex_release_image_a(c, s);
}
GUEST_FUNCTION(render_tex_release_a, 0x1cad40)

void render_tex_release_image_b(GuestContext& c, u32 s) {
  using namespace tex_use_detail;
  if (gsmem_release_refused(s, TEX_POOL_PERSISTENT)) return;
  if (!gsmem_persistent_holds(GSMEM_AREA, s)) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[render] texture Surface 0x%08x released from the persistent stack, which does "
                 "not hold it: left out\n",
                 s);
    return;
  }
  gsmem_free_persistent(c, GSMEM_AREA, s);
  if (mem_load16(TEX_PERSISTENT_USES) != 0 && mem_load32(TEX_PENDING_UPLOADS) != 0 &&
      mem_load32(TEX_PENDING_TAG) != 0 && !use_synchronous()) {
    use_close_pending_tag();
    if (use_gif_road()) dmapkt_add_vifcodes(c, use_vif1(), VIFCODE_FLUSH, 0);
    mem_store32(TEX_PENDING_UPLOADS, 0);
  }
  use_add16(TEX_PERSISTENT_USES, -1);
}
GUEST_FUNCTION(render_tex_release_image_b, 0x1caeb0)

void render_tex_release_b(GuestContext& c, u32 s) {
  // A three-plane Surface's persistent release does nothing.
  if (surface_format_is_planar(s32(mem_load32(s + SURFACE_FORMAT)))) return;
  render_tex_release_image_b(c, s);
}
GUEST_FUNCTION(render_tex_release_b, 0x1cae40)

}  // namespace guest
