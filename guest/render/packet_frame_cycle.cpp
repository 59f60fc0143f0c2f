// The frame cycle of the DMA packet contexts: a frame's chain is collected between begin and
// end, closed with an end tag and either queued for the vertical blank or started at once; the
// DMAC interrupt handler counts finished chains and holds the VIF1 and GIF channels together at
// sync points. Also the start-up of the DMA layer: controller reset, the two contexts with their
// rings from the top of the engine heap, their DMAC handlers and the scratchpad channels.
#include "guest/oslib/oslib.h"
#include "guest/oslib/oslib_io.h"
#include "guest/platform/libc.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace dpk_cycle_detail {

constexpr u32 CYC_QUEUED_FRAMES = 0x399b20;
constexpr s32 CYC_DEFAULT_SIZE = -1;
constexpr s32 CYC_VIF1_RING_BYTES = 0x186000, CYC_GIF_RING_BYTES = 0x40000;
constexpr u32 CYC_RING_ALIGNMENT = 128;

constexpr u32 CYC_D1_CHCR = 0x10009000, CYC_D2_CHCR = 0x1000a000;
constexpr u32 CYC_CH_MADR = 0x10, CYC_CH_QWC = 0x20, CYC_CH_TADR = 0x30;
constexpr u32 CYC_D8_CHCR = 0x1000d000, CYC_D9_CHCR = 0x1000d400;
constexpr u32 CYC_VIF1_STAT = 0x10003c00, CYC_GIF_STAT = 0x10003020;
constexpr u32 CYC_FIFO_COUNT_BITS = 0x1f000000;  // FQC of VIF1_STAT and GIF_STAT
constexpr u32 CYC_VIF1_FIFO = 0x10005000;
constexpr u32 CYC_VIF_BASE_0 = 0x03000000, CYC_VIF_OFFSET_0 = 0x02000000, CYC_VIF_ITOP_0 = 0x04000000;
// The plain unpack cycle (STCYCL 4/4) and no addition (STMOD 0), as the game's packets leave them;
// UNPACK V4-32 of 256 quadwords (NUM 0) to VU1 data address 0; VU1's data memory in quadwords.
constexpr u32 CYC_VIF_STCYCL_4_4 = 0x01000404, CYC_VIF_STMOD_0 = 0x05000000;
constexpr u32 CYC_VIF_UNPACK_V4_32_256 = 0x6c000000, CYC_VU1_DATA_QWORDS = 1024;
constexpr u32 CYC_UNPACK_QWORDS = 256;
constexpr u32 CYC_CHCR_VIF1_CHAIN = 0x145;        // from memory, chain, tag transfer, start
constexpr u32 CYC_CHCR_GIF_CHAIN = 0x105;         // from memory, chain, start
constexpr u32 CYC_CHCR_TIE = 0x80, CYC_CHCR_STR = 0x100;
constexpr u32 CYC_STAT_BUS_ERROR = 0x8000;
constexpr u32 CYC_STAT_CLEAR_CH0_3 = 0xf, CYC_STAT_CLEAR_CH8 = 0x100, CYC_STAT_CLEAR_CH9 = 0x200;
constexpr u32 CYC_CTRL_RELE = 0x2;
constexpr u32 CYC_TAG_ID_END = 7, CYC_TAG_IRQ = 0x8000;
constexpr u32 CYC_PERF_SLOT_VIF1 = 1;
constexpr s32 CYC_SYS_ADD_DMAC_HANDLER = 0x12;  // AddDmacHandler
constexpr u32 CYC_FLUSH_DATA_CACHE = 0;

constexpr u32 CYC_INIT = 0x1c7040, CYC_END_FRAME = 0x1c73f0, CYC_WAIT = 0x1c75f0,
              CYC_WAIT_CHAIN = 0x1c8360, CYC_HANDLER = 0x1c8670;
constexpr u32 CYC_SHORT_WAIT = 1024, CYC_LONG_WAIT = 8192;

void cyc_spin(GuestContext& c, u32 head, u32 passes) {
  for (u32 i = 0; i < passes; ++i) guest_back_edge(c, head);
}
u32 cyc_chcr(u32 channel) { return channel == 1 ? CYC_D1_CHCR : CYC_D2_CHCR; }
void cyc_add(u32 address, u32 n) { mem_store32(address, mem_load32(address) + n); }

}  // namespace dpk_cycle_detail

using namespace dpk_cycle_detail;

void dmapkt_set_kick_mode(GuestContext& c, u32 ctx, u32 mode) {
  const u32 old = mem_load32(ctx + DPK_KICK_MODE);
  mem_store32(ctx + DPK_KICK_MODE, mode);
  // Synchronous sending keeps PATH3 open; leaving it masks PATH3 again.
  if (render_tex_uses_gif(c) != 0 && ctx == mem_load32(DPK_VIF1_CONTEXT_WORD)) {
    if (mode == DPK_KICK_SYNC)
      render_set_vif_mode(c, 1);
    else if (old == DPK_KICK_SYNC)
      render_set_vif_mode(c, 0);
  }
}
GUEST_FUNCTION(dmapkt_set_kick_mode, 0x1c7290)

void dmapkt_begin_frame(GuestContext& c, u32 ctx) {
  if (dmapkt_is_busy(c, ctx) == 0) {
    const u32 base = dpk_ring_none(ctx) ? 0 : mem_load32(ctx + DPK_BUF_BASE) | DPK_UNCACHED;
    mem_store32(ctx + DPK_WRITE_PTR, base);
    mem_store32(ctx + DPK_DMA_POS, base);
  }
  mem_store32(ctx + DPK_FRAME_START, mem_load32(ctx + DPK_WRITE_PTR));
  mem_store32(ctx + DPK_FRAME_COMMIT_QWC, 0);
  mem_store32(ctx + DPK_FRAME_MOVED_QWC, 0);
  cyc_add(ctx + DPK_FRAMES_BEGUN, 1);
  mem_store32(ctx + DPK_FRAME_OPEN, 1);
}
GUEST_FUNCTION(dmapkt_begin_frame, 0x1c7380)

void dmapkt_end_frame(GuestContext& c, u32 ctx) {
  mem_store32(ctx + DPK_FRAME_OPEN, 0);
  dmapkt_window_close(c, ctx);
  const u32 kib = (mem_load32(ctx + DPK_FRAME_COMMIT_QWC) * 16) >> 10;
  mem_store32(ctx + DPK_FRAME_KIB, kib);
  if (mem_load32(ctx + DPK_PEAK_KIB) < kib) mem_store32(ctx + DPK_PEAK_KIB, kib);
  const u32 start = mem_load32(ctx + DPK_FRAME_START), w = mem_load32(ctx + DPK_WRITE_PTR);
  const u32 channel = mem_load32(ctx + DPK_CHANNEL);
  if (w == start) {
    // An empty frame starts nothing and counts as started and finished.
    cyc_add(ctx + DPK_KICK_COUNT, 1);
    mem_store32(ctx + DPK_KICK_ADDR, 0);
    cyc_add(ctx + DPK_DONE_COUNT, 1);
    mem_store32(ctx + DPK_DONE_ADDR, 0);
  } else {
    // VIF1 finishes its chain only once VU1 and PATH1/PATH2 are done.
    mem_store32(w, DMATAG_END);
    mem_store32(w + 4, 0);
    mem_store32(w + 8, 0);
    mem_store32(w + 12, channel == 1 ? VIFCODE_FLUSH : 0);
    mem_store32(ctx + DPK_WRITE_PTR, w + 16);
    os_syscall(c, CYC_END_FRAME, SYS_FLUSH_CACHE, CYC_FLUSH_DATA_CACHE);
    const u32 mode = mem_load32(ctx + DPK_KICK_MODE);
    if (mode == DPK_KICK_VBLANK) {
      frame_queue_submit(c, start & DPK_PHYSICAL_MASK, channel);
    } else if (mode == DPK_KICK_AT_END || mode == DPK_KICK_SYNC) {
      dmapkt_wait_chain(c, ctx);
      // No handler may see the channel started with a stale count.
      os_intr_disable(c);
      cyc_add(ctx + DPK_KICK_COUNT, 1);
      mem_store32(ctx + DPK_KICK_ADDR, start);
      if (channel == 2) {
        mem_store32(CYC_D2_CHCR + CYC_CH_QWC, 0);
        mem_store32(CYC_D2_CHCR + CYC_CH_TADR, start & DPK_PHYSICAL_MASK);
        mem_store32(CYC_D2_CHCR, CYC_CHCR_GIF_CHAIN);
      } else if (channel == 1) {
        mem_store32(CYC_D1_CHCR + CYC_CH_QWC, 0);
        mem_store32(CYC_D1_CHCR + CYC_CH_TADR, start & DPK_PHYSICAL_MASK);
        mem_store32(CYC_D1_CHCR, CYC_CHCR_VIF1_CHAIN);
      }
      os_intr_enable(c);
    }
  }
  mem_store32(ctx + DPK_FRAME_START, 0);
}
GUEST_FUNCTION(dmapkt_end_frame, 0x1c73f0)

void dmapkt_wait(GuestContext& c, u32 ctx) {
  if (mem_load8(ctx + DPK_IN_WAIT) != 0) return;
  mem_store8(ctx + DPK_IN_WAIT, 1);
  const bool reopen = mem_load32(ctx + DPK_FRAME_OPEN) == 1;
  if (reopen) cxx_vcall(c, ctx, DPK_OP_END_FRAME);
  dmapkt_wait_chain(c, ctx);
  // Both FIFOs drain, whichever context this is.
  while (((mem_load32(CYC_VIF1_STAT) | mem_load32(CYC_GIF_STAT)) & CYC_FIFO_COUNT_BITS) != 0)
    cyc_spin(c, CYC_WAIT, CYC_LONG_WAIT);
  if (reopen) cxx_vcall(c, ctx, DPK_OP_BEGIN_FRAME);
  mem_store8(ctx + DPK_IN_WAIT, 0);
}
GUEST_FUNCTION(dmapkt_wait, 0x1c75f0)

void dmapkt_wait_chain(GuestContext& c, u32 ctx) {
  while (mem_load32(CYC_QUEUED_FRAMES) != 0) cyc_spin(c, CYC_WAIT_CHAIN, CYC_SHORT_WAIT);
  auto done = [ctx] {
    return mem_load32(ctx + DPK_KICK_COUNT) == mem_load32(ctx + DPK_DONE_COUNT);
  };
  if (done()) return;
  const u32 other = mem_load32(DPK_BY_CHANNEL + 4 * (3 - mem_load32(ctx + DPK_CHANNEL)));
  u32 k = mem_load32(other + DPK_KICK_COUNT);
  for (;;) {
    // Stopped at a sync point that the idle other channel can never reach.
    if (mem_load32(other + DPK_DONE_COUNT) == k && mem_load8(ctx + DPK_SYNC_WAIT) != 0)
      guest_break(c, CYC_WAIT_CHAIN, 0);
    cyc_spin(c, CYC_WAIT_CHAIN, CYC_LONG_WAIT);
    if (done()) return;
    k = mem_load32(other + DPK_KICK_COUNT);
  }
}
GUEST_FUNCTION(dmapkt_wait_chain, 0x1c8360)

s32 dmapkt_dmac_handler(GuestContext& c, u32 channel) {
  const u32 ctx = channel == 1 || channel == 2 ? mem_load32(DPK_BY_CHANNEL + 4 * channel) : 0;
  if ((mem_load32(D_STAT) & CYC_STAT_BUS_ERROR) == 0 && ctx != 0) {
    const u32 chcr = cyc_chcr(channel);
    const u32 tag = mem_load16(chcr + 2);  // upper half of the last tag's first word
    const u32 position = mem_load32(chcr + CYC_CH_MADR) | DPK_UNCACHED;
    if (((tag >> 12) & 7) == CYC_TAG_ID_END) {
      mem_store32(ctx + DPK_DMA_POS, position);
      cyc_add(ctx + DPK_DONE_COUNT, 1);
      mem_store32(ctx + DPK_DONE_ADDR, mem_load32(ctx + DPK_KICK_ADDR));
      if (channel == 1) sys_perf_end(c, CYC_PERF_SLOT_VIF1);
    } else if ((tag & CYC_TAG_IRQ) != 0) {
      mem_store32(ctx + DPK_DMA_POS, position);
      cyc_add(ctx + DPK_SYNC_COUNT, 1);
      const u32 vif1 = mem_load32(DPK_BY_CHANNEL + 4), gif = mem_load32(DPK_BY_CHANNEL + 8);
      if (mem_load32(vif1 + DPK_SYNC_COUNT) == mem_load32(gif + DPK_SYNC_COUNT)) {
        // Both channels have reached this sync point: this one goes on first.
        const u32 other = cyc_chcr(3 - channel);
        mem_store32(chcr, mem_load32(chcr) | CYC_CHCR_STR);
        mem_store32(other, mem_load32(other) | CYC_CHCR_STR);
        mem_store8(vif1 + DPK_SYNC_WAIT, 0);
        mem_store8(gif + DPK_SYNC_WAIT, 0);
      } else {
        mem_store8(ctx + DPK_SYNC_WAIT, 1);
      }
    }
  }
  os_ei(c, CYC_HANDLER);
  return -1;
}
GUEST_FUNCTION(dmapkt_dmac_handler, 0x1c8670)

void dmapkt_init(GuestContext& c) {
  if (mem_load8(DPK_INIT_ONCE) != 0) return;
  mem_store32(DPK_VIF1_CONTEXT_WORD, DPK_VIF1_CONTEXT);
  mem_store32(DPK_GIF_CONTEXT_WORD, DPK_GIF_CONTEXT);
  dmapkt_create(c, CYC_DEFAULT_SIZE, CYC_DEFAULT_SIZE);
  for (u32 channel : {1u, 2u}) {
    const u32 ctx = mem_load32(channel == 1 ? DPK_VIF1_CONTEXT_WORD : DPK_GIF_CONTEXT_WORD);
    mem_store32(D_STAT, 1u << channel);
    mem_store32(ctx + DPK_DMAC_HANDLER_ID,
                u32(os_syscall32(c, CYC_INIT, CYC_SYS_ADD_DMAC_HANDLER, channel, CYC_HANDLER, 0)));
    os_dmac_enable(c, channel);
    const u32 chcr = cyc_chcr(channel);
    mem_store32(chcr, mem_load32(chcr) | CYC_CHCR_TIE);
    cxx_vcall(c, ctx, DPK_OP_SET_KICK_MODE, DPK_KICK_AT_END);
  }
  mem_store8(DPK_INIT_ONCE, 1);
}
GUEST_FUNCTION(dmapkt_init, 0x1c7040)

void dmapkt_create(GuestContext& c, s32 vif1_bytes, s32 gif_bytes) {
  if (vif1_bytes == CYC_DEFAULT_SIZE) vif1_bytes = CYC_VIF1_RING_BYTES;
  if (gif_bytes == CYC_DEFAULT_SIZE) gif_bytes = CYC_GIF_RING_BYTES;
  dmapkt_construct(c, mem_load32(DPK_VIF1_CONTEXT_WORD), 1, vif1_bytes);
  dmapkt_construct(c, mem_load32(DPK_GIF_CONTEXT_WORD), 2, gif_bytes);
}
GUEST_FUNCTION(dmapkt_create, 0x1c7140)

void dmapkt_construct(GuestContext& c, u32 ctx, u32 channel, s32 bytes) {
  mem_store32(DPK_BY_CHANNEL + 4 * channel, ctx);
  const u32 buffer = heap_alloc_top(c, u32(bytes), CYC_RING_ALIGNMENT);
  // A refused ring is a ring without memory: its frames hold and send nothing.
  if (buffer == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[render] no room in the engine heap for the packet ring of DMA channel %u "
                 "(%d bytes): the channel sends nothing\n", channel, bytes);
  }
  mem_store32(ctx + DPK_BUF_BASE, buffer == 0 ? 0 : buffer | DPK_UNCACHED);
  for (u32 field : {DPK_WRITE_PTR, DPK_DMA_POS, DPK_SIZE_BYTES, DPK_FRAME_START,
                    DPK_CALL_TARGET, DPK_WORD_32, DPK_FRAME_OPEN, DPK_FRAMES_BEGUN,
                    DPK_KICK_ADDR, DPK_KICK_COUNT, DPK_DONE_ADDR, DPK_DONE_COUNT,
                    DPK_SYNC_COUNT, DPK_FRAME_MOVED_QWC, DPK_WIN_PTR, DPK_SPR_BASE,
                    DPK_WIN_LEFT, DPK_WIN_USED, DPK_PEAK_KIB})
    mem_store32(ctx + field, 0);
  for (u32 byte : {DPK_BYTE_120, DPK_SYNC_WAIT, DPK_IN_WAIT}) mem_store8(ctx + byte, 0);
  mem_store32(ctx + DPK_CHANNEL, channel);
  mem_store32(ctx + DPK_STAGING_MODE, 1);
  if (buffer != 0)
    cxx_vcall(c, ctx, DPK_OP_SET_BUFFER, mem_load32(ctx + DPK_BUF_BASE), u32(bytes / 16));
}
GUEST_FUNCTION(dmapkt_construct, 0x1c71a0)

void dma_spr_init(GuestContext&) {
  if (mem_load8(DPK_SPR_ONCE) != 0) return;
  mem_store32(D_STAT, CYC_STAT_CLEAR_CH9);
  mem_store32(CYC_D9_CHCR, mem_load32(CYC_D9_CHCR) & ~CYC_CHCR_TIE);
  mem_store32(D_STAT, CYC_STAT_CLEAR_CH8);
  mem_store32(CYC_D8_CHCR, mem_load32(CYC_D8_CHCR) & ~CYC_CHCR_TIE);
  mem_store32(D_CTRL, mem_load32(D_CTRL) & ~CYC_CTRL_RELE);
  mem_store8(DPK_SPR_ONCE, 1);
}
GUEST_FUNCTION(dma_spr_init, 0x1c87e0)

void dma_system_init(GuestContext& c) {
  if (mem_load8(DPK_SYSTEM_ONCE) != 0) return;
  os_dma_reset(c, 1);
  heap_mark_top(c);  // the rings come from the top of the heap
  dmapkt_init(c);
  vif0pkt_init(c);
  dma_spr_init(c);
  mem_store32(D_STAT, CYC_STAT_CLEAR_CH0_3);
  mem_store8(DPK_SYSTEM_ONCE, 1);
}
GUEST_FUNCTION(dma_system_init, 0x1c6fc0)

void dmapkt_forget_frames(GuestContext& c) {
  for (u32 ctx : {DPK_VIF1_CONTEXT, DPK_GIF_CONTEXT}) {
    mem_store32(ctx + DPK_PEAK_KIB, 0);
    // A chain still queued or running reads its ring: it keeps what it holds.
    if (dpk_ring_none(ctx) || mem_load32(ctx + DPK_FRAME_OPEN) != 0 || dmapkt_is_busy(c, ctx) != 0)
      continue;
    const u32 base = mem_load32(ctx + DPK_BUF_BASE) & DPK_PHYSICAL_MASK;
    memset(c, base, HEAP_RESET_FILL, mem_load32(ctx + DPK_SIZE_BYTES) & ~15u);
  }
}

// VIF1's double-buffer base and offset and its ITOPS are what the last packet that set them left:
// a model's packet sets them from its mesh, and the packets of the game's own draws after it unpack
// at the buffer they give. The next level's draws before its first model find them as the
// machine's start has them. A chain still queued or running owns VIF1: it keeps them.
void dmapkt_forget_vif1_buffers(GuestContext& c) {
  const u32 ctx = DPK_VIF1_CONTEXT;
  if (dpk_ring_none(ctx) || mem_load32(ctx + DPK_FRAME_OPEN) != 0 || dmapkt_is_busy(c, ctx) != 0)
    return;
  Reg128 codes{};
  codes.w[0] = CYC_VIF_BASE_0;
  codes.w[1] = CYC_VIF_OFFSET_0;  // the buffer given is the base's; the next MSCAL takes it
  codes.w[2] = CYC_VIF_ITOP_0;
  mem_store128(CYC_VIF1_FIFO, &codes);
}

// VU1's data memory holds what the level's frames unpacked there: its models' parameters and
// state blocks and whatever its meshes' packets wrote below the double buffer. The next level's
// programs would read those words where its own set-up has not written yet; they find VU1's data
// memory cleared, as the machine's start has it, each quadword written as zero whatever unpack
// settings the level left. A chain still queued or running owns VIF1: it keeps it.
void dmapkt_forget_vu1_data(GuestContext& c) {
  const u32 ctx = DPK_VIF1_CONTEXT;
  if (dpk_ring_none(ctx) || mem_load32(ctx + DPK_FRAME_OPEN) != 0 || dmapkt_is_busy(c, ctx) != 0)
    return;
  const Reg128 zero{};
  for (u32 at = 0; at < CYC_VU1_DATA_QWORDS; at += CYC_UNPACK_QWORDS) {
    Reg128 codes{};
    codes.w[0] = CYC_VIF_STCYCL_4_4;
    codes.w[1] = CYC_VIF_STMOD_0;
    codes.w[3] = CYC_VIF_UNPACK_V4_32_256 | at;
    mem_store128(CYC_VIF1_FIFO, &codes);
    for (u32 q = 0; q < CYC_UNPACK_QWORDS; ++q) mem_store128(CYC_VIF1_FIFO, &zero);
  }
}

}  // namespace guest
