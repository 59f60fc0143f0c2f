// The ring buffer of a DMA packet context and its staging windows. Writers get room through a
// window (in the ring itself, or in the scratchpad from where one fromSPR transfer moves it into
// the ring when it closes); the room search watches how far the DMA controller has read, waits
// for it, sends the written part of the open frames early when the ring is idle but full, and
// wraps to the ring base with a next tag.
#include "guest/oslib/oslib_io.h"
#include "guest/render/render.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace dpk_ring_detail {

constexpr u32 RING_WINDOW_QWC = 1024;  // the whole scratchpad
constexpr u32 RING_SPARE_QWC = 2;      // end, next and sync tags go here unchecked
constexpr u32 RING_TADR_WAIT = 1024, RING_WRAP_WAIT = 8192;
constexpr u32 RING_QUEUED_FRAMES = 0x399b20;

constexpr u32 RING_D1_TADR = 0x10009030, RING_D2_TADR = 0x1000a030;
constexpr u32 RING_D8_CHCR = 0x1000d000, RING_D8_MADR = 0x1000d010, RING_D8_QWC = 0x1000d020,
              RING_D8_SADR = 0x1000d080, RING_D9_CHCR = 0x1000d400;
constexpr u32 RING_CHCR_STR = 0x100;

// Guest entries that the wait loops name as their heads.
constexpr u32 RING_WINDOW_CLOSE = 0x1c7eb0, RING_MAKE_ROOM = 0x1c7fe0, RING_TRACK_DMA = 0x1c8440;

void ring_spin(GuestContext& c, u32 head, u32 passes) {
  for (u32 i = 0; i < passes; ++i) guest_back_edge(c, head);
}

u32 ring_len(u32 ctx) { return mem_load32(ctx + DPK_SIZE_BYTES) & ~15u; }
u32 ring_end(u32 ctx) { return mem_load32(ctx + DPK_BUF_BASE) + ring_len(ctx); }
bool ring_in_flight(u32 ctx) {
  return mem_load32(ctx + DPK_KICK_COUNT) != mem_load32(ctx + DPK_DONE_COUNT);
}
bool ring_inside(u32 ctx, u32 p) {
  return mem_load32(ctx + DPK_BUF_BASE) <= p && p < ring_end(ctx);
}

// One pass of waiting for the DMA when the ring has no room: when nothing is in flight or
// queued, the second such pass sends the written part of the open frames.
void ring_wait_once(GuestContext& c, u32 ctx, bool& idle, bool spin_first) {
  if (dmapkt_is_busy(c, ctx) == 0) {
    if (idle) dmapkt_flush_frames(c, ctx);
    idle = true;
    return;
  }
  if (spin_first) ring_spin(c, RING_MAKE_ROOM, RING_WRAP_WAIT);
  dmapkt_track_dma(c, ctx, 0);
}

}  // namespace dpk_ring_detail

using namespace dpk_ring_detail;

u32 render_packet_sink(u32 qwc) {
  if (qwc <= (owned::PACKET_SINK_END - owned::PACKET_SINK) / 16) return owned::PACKET_SINK;
  static host::DiagLimit limit(8);
  if (limit.take())
    host::diag("[render] no room for %u qwords on a packet ring without memory: none given\n", qwc);
  return 0;
}

u32 dmapkt_reserve(GuestContext& c, u32 ctx, u32 n) {
  if (dpk_ring_none(ctx)) {
    // Every reserve starts the sink afresh: what is written there is never sent.
    const u32 sink = render_packet_sink(n);
    mem_store32(ctx + DPK_WIN_PTR, sink);
    mem_store32(ctx + DPK_WIN_LEFT, sink != 0 ? n : 0);
    mem_store32(ctx + DPK_WIN_USED, 0);
    return sink;
  }
  if (mem_load32(ctx + DPK_WIN_LEFT) >= n) return mem_load32(ctx + DPK_WIN_PTR);
  dmapkt_window_close(c, ctx);
  u32 size = RING_WINDOW_QWC, window;
  if (n > RING_WINDOW_QWC) {
    // Large reservations always go straight into the ring.
    window = dmapkt_make_room(c, ctx, n);
    size = n;
  } else if (mem_load32(ctx + DPK_STAGING_MODE) != 0) {
    window = dmapkt_make_room(c, ctx, RING_WINDOW_QWC);
  } else {
    window = mem_load32(ctx + DPK_SPR_BASE);
  }
  mem_store32(ctx + DPK_WIN_PTR, window);
  mem_store32(ctx + DPK_WIN_LEFT, size);
  mem_store32(ctx + DPK_WIN_USED, 0);
  return window;
}
GUEST_FUNCTION(dmapkt_reserve, 0x1c7cd0)

void dmapkt_commit(GuestContext& c, u32 ctx, u32 n) {
  mem_store32(ctx + DPK_WIN_LEFT, mem_load32(ctx + DPK_WIN_LEFT) - n);
  mem_store32(ctx + DPK_WIN_USED, mem_load32(ctx + DPK_WIN_USED) + n);
  mem_store32(ctx + DPK_WIN_PTR, mem_load32(ctx + DPK_WIN_PTR) + 16 * n);
  mem_store32(ctx + DPK_FRAME_COMMIT_QWC, mem_load32(ctx + DPK_FRAME_COMMIT_QWC) + n);
  if (mem_load32(ctx + DPK_KICK_MODE) == DPK_KICK_SYNC) {
    dmapkt_window_close(c, ctx);
    cxx_vcall(c, ctx, DPK_OP_WAIT);
  }
}
GUEST_FUNCTION(dmapkt_commit, 0x1c7d90)

void dmapkt_commit_to(GuestContext& c, u32 ctx, u32 end) {
  const s32 n = s32(end - mem_load32(ctx + DPK_WIN_PTR)) / 16;
  dmapkt_commit(c, ctx, u32(n));
}
GUEST_FUNCTION(dmapkt_commit_to, 0x1c7e10)

void dmapkt_window_close(GuestContext& c, u32 ctx) {
  const u32 used = mem_load32(ctx + DPK_WIN_USED), window = mem_load32(ctx + DPK_WIN_PTR);
  if (used != 0 && window != 0 && !dpk_ring_none(ctx)) {
    if (dpk_is_scratchpad(window)) {
      const u32 dest = dmapkt_make_room(c, ctx, used);
      const u32 spr = mem_load32(ctx + DPK_SPR_BASE);
      mem_store32(RING_D8_MADR, dest & DPK_PHYSICAL_MASK);
      mem_store32(RING_D8_SADR, spr);
      mem_store32(RING_D8_QWC, used);
      mem_store32(RING_D8_CHCR, RING_CHCR_STR);
      while ((mem_load32(RING_D8_CHCR) & RING_CHCR_STR) != 0 ||
             (mem_load32(RING_D9_CHCR) & RING_CHCR_STR) != 0)
        guest_back_edge(c, RING_WINDOW_CLOSE);
      // A texture-transfer tag still to be rewritten moves with the window it lies in.
      const u32 pending = mem_load32(TEX_PENDING_TAG);
      if (render_tex_uses_gif(c) != 0 && ctx == mem_load32(DPK_VIF1_CONTEXT_WORD) &&
          dpk_is_scratchpad(pending))
        mem_store32(TEX_PENDING_TAG, dest + (pending - DPK_SPR_BITS));
    }
    dmapkt_advance(c, ctx, used);
  }
  mem_store32(ctx + DPK_WIN_PTR, 0);
  mem_store32(ctx + DPK_WIN_LEFT, 0);
  mem_store32(ctx + DPK_WIN_USED, 0);
}
GUEST_FUNCTION(dmapkt_window_close, 0x1c7eb0)

u32 dmapkt_make_room(GuestContext& c, u32 ctx, u32 n) {
  const u32 need = (n + RING_SPARE_QWC) * 16;
  bool idle = false;
  for (;;) {
    const u32 len = ring_len(ctx), base = mem_load32(ctx + DPK_BUF_BASE), end = base + len;
    u32 lim = mem_load32(ctx + DPK_DMA_POS);
    u32 w;
    for (;;) {
      w = mem_load32(ctx + DPK_WRITE_PTR);
      const u32 f = mem_load32(ctx + DPK_FRAME_START);
      const u32 a = w < lim ? lim : lim + len;
      const u32 b = w < f ? f : f + len;
      // Room before both the DMA position and this frame's own start, in ring order; or the
      // whole ring when nothing is in flight or queued and this frame holds nothing.
      if (w + need < a && w + need < b) break;
      if (dmapkt_is_busy(c, ctx) == 0 && w == f) break;
      ring_wait_once(c, ctx, idle, false);
      lim = mem_load32(ctx + DPK_DMA_POS);
      guest_back_edge(c, RING_MAKE_ROOM);
    }
    if (w + need < end) return w;
    // Wrap: a next tag sends the DMA back to the ring base.
    while (mem_load32(ctx + DPK_FRAME_MOVED_QWC) != 0 &&
           mem_load32(ctx + DPK_FRAME_START) < mem_load32(ctx + DPK_DMA_POS)) {
      ring_wait_once(c, ctx, idle, true);
      guest_back_edge(c, RING_MAKE_ROOM);
    }
    w = mem_load32(ctx + DPK_WRITE_PTR);
    mem_store32(w, DMATAG_NEXT);
    mem_store32(w + 4, base & DPK_PHYSICAL_MASK);
    mem_store32(w + 8, 0);
    mem_store32(w + 12, 0);
    mem_store32(ctx + DPK_WRITE_PTR, base);
    guest_back_edge(c, RING_MAKE_ROOM);
  }
}
GUEST_FUNCTION(dmapkt_make_room, 0x1c7fe0)

void dmapkt_advance(GuestContext&, u32 ctx, u32 n) {
  mem_store32(ctx + DPK_WRITE_PTR, mem_load32(ctx + DPK_WRITE_PTR) + 16 * n);
  mem_store32(ctx + DPK_FRAME_MOVED_QWC, mem_load32(ctx + DPK_FRAME_MOVED_QWC) + n);
}
GUEST_FUNCTION(dmapkt_advance, 0x1c8210)

void dmapkt_flush_frames(GuestContext& c, u32 ctx) {
  const u32 gif = mem_load32(DPK_GIF_CONTEXT_WORD), vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  dmapkt_window_close(c, gif);
  dmapkt_window_close(c, vif1);
  const u32 saved = mem_load32(ctx + DPK_KICK_MODE);
  mem_store32(ctx + DPK_KICK_MODE, DPK_KICK_AT_END);
  // Only an open frame holds data: ending a context between frames would start a chain from
  // its cleared frame start, address 0.
  auto holds_data = [](u32 p) {
    return mem_load32(p + DPK_FRAME_OPEN) == 1 &&
           mem_load32(p + DPK_FRAME_START) != mem_load32(p + DPK_WRITE_PTR);
  };
  const bool gif_data = holds_data(gif), vif1_data = holds_data(vif1);
  if (gif_data) cxx_vcall(c, gif, DPK_OP_END_FRAME);
  if (vif1_data) cxx_vcall(c, vif1, DPK_OP_END_FRAME);
  if (gif_data) cxx_vcall(c, gif, DPK_OP_BEGIN_FRAME);
  if (vif1_data) cxx_vcall(c, vif1, DPK_OP_BEGIN_FRAME);
  mem_store32(ctx + DPK_KICK_MODE, saved);
}
GUEST_FUNCTION(dmapkt_flush_frames, 0x1c8230)

u32 dmapkt_is_busy(GuestContext&, u32 ctx) {
  return mem_load32(RING_QUEUED_FRAMES) != 0 || ring_in_flight(ctx) ? 1 : 0;
}
GUEST_FUNCTION(dmapkt_is_busy, 0x1c8330)

// Everything before the tag the DMA controller has moved past has been read.
void dmapkt_track_dma(GuestContext& c, u32 ctx, u32) {
  while (mem_load32(RING_QUEUED_FRAMES) != 0) ring_spin(c, RING_TRACK_DMA, RING_TADR_WAIT);
  const u32 channel = mem_load32(ctx + DPK_CHANNEL);
  if (channel != 1 && channel != 2) return;
  const u32 tadr = channel == 1 ? RING_D1_TADR : RING_D2_TADR;
  u32 p = mem_load32(tadr) | DPK_UNCACHED;
  while (ring_in_flight(ctx) && !ring_inside(ctx, p)) {
    ring_spin(c, RING_TRACK_DMA, RING_TADR_WAIT);
    p = mem_load32(tadr) | DPK_UNCACHED;
  }
  u32 q = mem_load32(tadr) | DPK_UNCACHED;
  while (ring_in_flight(ctx) && !(q != p && ring_inside(ctx, q))) {
    ring_spin(c, RING_TRACK_DMA, RING_TADR_WAIT);
    q = mem_load32(tadr) | DPK_UNCACHED;
  }
  if (ring_in_flight(ctx)) mem_store32(ctx + DPK_DMA_POS, p);
}
GUEST_FUNCTION(dmapkt_track_dma, 0x1c8440)

void dmapkt_set_staging(GuestContext& c, u32 ctx, u32 mode) {
  dmapkt_window_close(c, ctx);
  mem_store32(ctx + DPK_STAGING_MODE, mode);
  if (mode == 1) {
    if (mem_load32(ctx + DPK_SPR_BASE) != 0) mem_store32(ctx + DPK_SPR_BASE, 0);
  } else if (mode == 0) {
    mem_store32(ctx + DPK_SPR_BASE, DPK_SPR_BITS);
  }
}
GUEST_FUNCTION(dmapkt_set_staging, 0x1c7310)

u32 dmapkt_get_staging(GuestContext&, u32 ctx) { return mem_load32(ctx + DPK_STAGING_MODE); }
GUEST_FUNCTION(dmapkt_get_staging, 0x1c87d0)

// Both contexts finish their chains first; the ring base itself is the constructor's.
void dmapkt_set_buffer(GuestContext& c, u32 ctx, u32 base, u32 qwords) {
  for (u32 word : {DPK_VIF1_CONTEXT_WORD, DPK_GIF_CONTEXT_WORD}) {
    const u32 p = mem_load32(word);
    if (p != 0) cxx_vcall(c, p, DPK_OP_WAIT);
  }
  mem_store32(ctx + DPK_WRITE_PTR, base | DPK_UNCACHED);
  mem_store32(ctx + DPK_DMA_POS, base | DPK_UNCACHED);
  mem_store32(ctx + DPK_SIZE_BYTES, qwords * 16);
}
GUEST_FUNCTION(dmapkt_set_buffer, 0x1c85e0)

}  // namespace guest
