#include "runtime/dma_vif_vu/dmac.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/stage_clock.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"

std::atomic<u32> dmac_pending{0};
u32 dmac_mask = 0;
DmaChannel dma_channels[DMA_CHANNELS];
DmacStats dmac_stats;

GifLink gif_link;

void gif_link_reset() {
  gif_link = {gif_submit,        gif_path2_push,   gif_path2_flush, gif_path3_write,
              gif_path3_release, gif_set_mskpath3, gs_priv_write,   gs_priv_read,
              gif_fifo_read};
}

namespace {

constexpr u32 CHANNEL_BASES[DMA_CHANNELS] = {0x10008000, 0x10009000, 0x1000a000, 0x1000b000,
                                             0x1000b400, 0x1000c000, 0x1000c400, 0x1000c800,
                                             0x1000d000, 0x1000d400};
constexpr u32 DMA_TAG_LIMIT = 1000000;
constexpr u32 GIF_STAT_ADDR = 0x10003020;
constexpr u32 VIF0_STAT_ADDR = 0x10003800;
constexpr u32 VIF1_STAT_ADDR = 0x10003c00;

struct DmacControl {
  u32 ctrl, pcr, sqwc, rbsr, rbor, enable;
};
DmacControl dmac_ctl;

bool dma_trace() {
  static host::EnvFlag on("PS2_TRACE");
  return on.on();
}
bool vif_trace_on() {
  static host::EnvFlag on("PS2_VIFTRACE");
  return on.on();
}

// Channel number and register offset for an address inside a channel block, else -1.
int channel_of(u32 a, u32* offset) {
  for (int ch = 0; ch < DMA_CHANNELS; ++ch) {
    if (a >= CHANNEL_BASES[ch] && a < CHANNEL_BASES[ch] + 0x100) {
      *offset = a - CHANNEL_BASES[ch];
      return ch;
    }
  }
  return -1;
}

u32* control_word(u32 a) {
  switch (a) {
    case D_CTRL: return &dmac_ctl.ctrl;
    case D_PCR: return &dmac_ctl.pcr;
    case D_SQWC: return &dmac_ctl.sqwc;
    case D_RBSR: return &dmac_ctl.rbsr;
    case D_RBOR: return &dmac_ctl.rbor;
    default: return nullptr;
  }
}

// A transfer's bytes in main memory, as the page at address 0's report sees them (the scratchpad
// is no RAM).
void dma_reach(u32 address, size_t bytes, bool store) {
  if (!(address & 0x80000000) && bytes != 0) mem_reach(address & 0x1fffff0, bytes, store);
}

// Whether a channel's normal transfer or chain data goes into memory: the IPU's output, the IOP's
// to the EE, and SIF2 with DIR clear (the scratchpad's channels and VIF1 towards memory say
// their own direction).
bool towards_memory(int channel, u32 chcr) {
  return channel == DMA_FROM_IPU || channel == DMA_SIF0 ||
         (channel == DMA_SIF2 && !(chcr & CHCR_DIR));
}

// The number of quadwords a transfer of qwc at this address may really move: guest counts
// never reach past the end of RAM or the scratchpad.
u32 clip_count(int channel, u32 address, u32 qwc, u32 left) {
  if (qwc <= left) return qwc;
  static host::DiagLimit limit(20);
  if (limit.take())
    host::diag("[dmac] ch%d transfer at %08x of %u qw clipped to %u\n", channel, address, qwc,
               left);
  return left;
}

// Copies qwc quadwords between a DMA address and the scratchpad at SADR (wrapping there).
u32 spr_copy(DmaChannel& c, int channel, u32 address, u32 qwc, bool to_spr) {
  u32 left = 0;
  u8* mem = dmac_resolve(address, &left);
  u32 n = clip_count(channel, address, qwc, left);
  dma_reach(address, 16 * size_t(n), !to_spr);
  if (!(address & 0x80000000)) {
    // Main memory and the scratchpad do not overlap: a run up to the scratchpad's end at a
    // time, in the order the quadwords would go one by one.
    for (u32 j = 0; j < n;) {
      const u32 at = (c.sadr + 16 * j) & 0x3ff0;
      const u32 run = std::min(n - j, (SPR_SIZE - at) / 16);
      if (to_spr)
        std::memcpy(g_spr + at, mem + 16 * size_t(j), 16 * size_t(run));
      else
        std::memcpy(mem + 16 * size_t(j), g_spr + at, 16 * size_t(run));
      j += run;
    }
    c.sadr = (c.sadr + 16 * qwc) & 0x3ff0;
    return n;
  }
  for (u32 j = 0; j < n; ++j) {
    u8* spr = g_spr + ((c.sadr + 16 * j) & 0x3ff0);
    if (to_spr)
      std::memmove(spr, mem + 16 * j, 16);
    else
      std::memmove(mem + 16 * j, spr, 16);
  }
  c.sadr = (c.sadr + 16 * qwc) & 0x3ff0;
  return n;
}

void walk_chain(int channel) {
  DmaChannel& c = dma_channels[channel];
  u32 asp = (c.chcr >> CHCR_ASP_SHIFT) & 3;
  if (c.qwc != 0) {
    dmac_normal_copy(channel, c.madr, c.qwc);
    c.madr += 16 * c.qwc;
    c.qwc = 0;
  }
  u64 moved = 0;  // by the tags, towards DMA_KICK_QWORD_LIMIT
  for (u32 tags = 0; tags < DMA_TAG_LIMIT; ++tags) {
    u32 left = 0;
    const u8* tp = dmac_resolve(c.tadr, &left);
    dma_reach(c.tadr, 16, false);
    alignas(16) u8 tag_qw[16];
    std::memcpy(tag_qw, tp, 16);
    u64 tag;
    std::memcpy(&tag, tag_qw, 8);
    u32 lo = u32(tag), hi = u32(tag >> 32);
    c.chcr = (c.chcr & 0xffff) | (lo & 0xffff0000);
    if (c.chcr & CHCR_TTE) {
      dmac_stats.qwords[channel] += 1;
      if (channel == DMA_VIF0 || channel == DMA_VIF1) vif_feed(channel, tag_qw, 1, 1);
    }
    u32 n = lo & 0xffff;
    u32 id = (lo >> 28) & 7;
    bool irq = (lo >> 31) != 0;
    u32 a = (hi & 0x7ffffff0) | (hi & 0x80000000);
    u32 next = c.tadr + 16;
    bool end = false;
    switch (id) {
      case 0:  // refe
        moved += dmac_normal_copy(channel, a, n);
        c.tadr = next;
        end = true;
        break;
      case 1:  // cnt
        moved += dmac_normal_copy(channel, next, n);
        c.tadr = next + 16 * n;
        break;
      case 2:  // next
        moved += dmac_normal_copy(channel, next, n);
        c.tadr = a;
        break;
      case 3:  // ref
      case 4:  // refs
        moved += dmac_normal_copy(channel, a, n);
        c.tadr = next;
        break;
      case 5: {  // call
        moved += dmac_normal_copy(channel, next, n);
        u32 ret = next + 16 * n;
        c.tadr = a;
        if (asp == 0) {
          c.asr0 = ret;
          asp = 1;
        } else {
          ++asp;
          c.asr1 = ret;
        }
        if (asp > 2) {
          host::diag("[dmac] ch%d call stack overflow\n", channel);
          end = true;
        }
        break;
      }
      case 6:  // ret
        moved += dmac_normal_copy(channel, next, n);
        if (asp == 0) {
          end = true;
        } else {
          c.tadr = asp == 2 ? c.asr1 : c.asr0;
          --asp;
          if (asp == 0) c.tadr = c.asr0;
        }
        break;
      default:  // 7 end
        moved += dmac_normal_copy(channel, next, n);
        end = true;
        break;
    }
    // MADR is left after the last quadword the tag moved, as the console's DMAC leaves it: the
    // game's DMA handler takes its ring position from it at end and sync tags.
    c.madr = ((id == 0 || id == 3 || id == 4) ? a : next) + 16 * n;
    if (end) break;
    if (irq && (c.chcr & CHCR_TIE)) break;
    if (moved >= DMA_KICK_QWORD_LIMIT) {
      static host::DiagLimit limit(10);
      if (limit.take())
        host::diag("[dmac] ch%d chain cut after %llu qw (limit %u), next tag at %08x\n", channel,
                   (unsigned long long)moved, DMA_KICK_QWORD_LIMIT, c.tadr);
      break;
    }
  }
  c.chcr = (c.chcr & ~(3u << CHCR_ASP_SHIFT)) | ((asp & 3) << CHCR_ASP_SHIFT);
  if (dma_trace() && channel != DMA_VIF1 && channel != DMA_GIF)
    host::diag("[dma] ch%d chain done chcr=%08x tadr=%08x madr=%08x\n", channel, c.chcr, c.tadr,
               c.madr);
}

// Channel 1 towards memory (DIR clear): VIF1's output FIFO, which a GS local-to-host transfer
// fills, into memory at MADR. QWC is the count; what the FIFO lacks is not written. The
// registers end as after any normal transfer.
void vif1_to_memory(DmaChannel& c) {
  u32 left = 0;
  u8* dst = dmac_resolve(c.madr, &left);
  const u32 n = clip_count(DMA_VIF1, c.madr, c.qwc, left);
  dma_reach(c.madr, 16 * size_t(n), true);
  const u32 moved = n ? gif_link.fifo_read(dst, n) : 0;
  dmac_stats.qwords[DMA_VIF1] += moved;
  if (moved < c.qwc) {
    static host::DiagLimit limit(10);
    if (limit.take())
      host::diag("[dmac] ch1 read %u of %u qw from the VIF1 FIFO into %08x\n", moved, c.qwc,
                 c.madr);
  }
  c.madr += 16 * c.qwc;
  c.qwc = 0;
}

bool io_reg_read64(u32 address, u64* value) { return dmac_reg_read64(address, value); }
bool io_reg_write(u32 address, u64 value) { return dmac_reg_write(address, value); }
bool io_fifo_write(u32 address, const void* qword) { return dmac_fifo_write(address, qword); }

}  // namespace

u32 dma_channel_base(int channel) {
  return channel >= 0 && channel < DMA_CHANNELS ? CHANNEL_BASES[channel] : 0;
}

void dmac_init() {
  std::memset(dma_channels, 0, sizeof dma_channels);
  std::memset(&dmac_stats, 0, sizeof dmac_stats);
  dmac_ctl = {};
  dmac_pending = 0;
  dmac_mask = 0;
  vif_reset();
  vu_reset();
  gif_link_reset();
  io_handlers.reg_read64 = io_reg_read64;
  io_handlers.reg_write = io_reg_write;
  io_handlers.fifo_write = io_fifo_write;
  // The I/O dispatch serves the rest of the GIF/VIF status block itself.
  io_handlers.gif_set_m3r = gif_set_m3r;
}

u8* dmac_resolve(u32 address, u32* qwords_left) {
  if (address & 0x80000000) {
    u32 off = address & 0x3ff0;
    *qwords_left = (SPR_SIZE - off) / 16;
    return g_spr + off;
  }
  u32 off = address & 0x1fffff0;
  *qwords_left = (RAM_SIZE - off) / 16;
  return g_ram + off;
}

bool dmac_reg_read(u32 a, u64* out) {
  u32 offset = 0;
  int ch = channel_of(a, &offset);
  if (ch >= 0) {
    const DmaChannel& c = dma_channels[ch];
    switch (offset) {
      case 0x00: *out = c.chcr; break;
      case 0x10: *out = c.madr; break;
      case 0x20: *out = c.qwc; break;
      case 0x30: *out = c.tadr; break;
      case 0x40: *out = c.asr0; break;
      case 0x50: *out = c.asr1; break;
      case 0x80: *out = c.sadr; break;
      default: *out = 0; break;
    }
    return true;
  }
  if (a == D_STAT) {
    *out = (u64(dmac_mask) << 16) | dmac_pending.load();
    return true;
  }
  if (u32* w = control_word(a)) {
    *out = *w;
    return true;
  }
  if (a == D_ENABLER) {
    *out = dmac_ctl.enable;
    return true;
  }
  if (a == GIF_STAT_ADDR || a == VIF0_STAT_ADDR || a == VIF1_STAT_ADDR) {
    *out = 0;
    return true;
  }
  if (a >= DMAC_GS_PRIV_BEGIN && a < DMAC_GS_PRIV_END) {
    *out = gif_link.priv_read(a);
    return true;
  }
  return false;
}

bool dmac_reg_read64(u32 address, u64* out) { return dmac_reg_read(address & 0x1ffffff0, out); }

bool dmac_reg_write(u32 address, u64 value) {
  u32 a = address & 0x1ffffff0;
  u32 v = u32(value);
  u32 offset = 0;
  int ch = channel_of(a, &offset);
  if (ch >= 0) {
    DmaChannel& c = dma_channels[ch];
    switch (offset) {
      case 0x00:
        c.chcr = v;
        if ((v & CHCR_STR) && (dmac_ctl.ctrl & 1)) dmac_transfer(ch);
        break;
      case 0x10: c.madr = v; break;
      case 0x20: c.qwc = v & 0xffff; break;
      case 0x30: c.tadr = v; break;
      case 0x40: c.asr0 = v; break;
      case 0x50: c.asr1 = v; break;
      case 0x80: c.sadr = v & 0x3ff0; break;
      default: break;
    }
    return true;
  }
  if (a == D_STAT) {
    dmac_pending.fetch_and(~(v & 0x3ff));
    dmac_mask ^= (v >> 16) & 0x3ff;
    return true;
  }
  if (u32* w = control_word(a)) {
    *w = v;
    return true;
  }
  if (a == D_ENABLEW) {
    dmac_ctl.enable = v;
    return true;
  }
  if (a >= DMAC_GS_PRIV_BEGIN && a < DMAC_GS_PRIV_END) {
    gif_link.priv_write(address & 0x1fffffff, value);
    return true;
  }
  return false;
}

bool dmac_fifo_write(u32 address, const void* qword) {
  const StageScope stage(STAGE_DMA_VIF);
  u32 a = address & 0x1fffffff;
  vu_work_begin();  // each store is a transfer of its own
  if (a >= 0x10004000 && a < 0x10005000) {
    vif_feed(0, qword, 1, 0);
  } else if (a >= 0x10005000 && a < 0x10006000) {
    vif_feed(1, qword, 1, 0);
  } else if (a >= 0x10006000 && a < 0x10007000) {
    gif_link.path3_write(qword, 1);
  } else {
    return false;
  }
  gif_packet_flush();  // the guest runs on: what the store's microprograms kicked is queued
  return true;
}

void dmac_feed(int channel, const void* source, u32 qwc, int is_tag) {
  if (channel < 0 || channel >= DMA_CHANNELS) return;
  dmac_stats.qwords[channel] += qwc;
  if (channel == DMA_VIF0 || channel == DMA_VIF1) {
    vif_feed(channel, source, qwc, is_tag);
  } else if (channel == DMA_GIF && !is_tag) {
    static int lines = 0;
    if (vif_trace_on() && vsync_count.load() > 1500 && lines < 200) {
      ++lines;
      host::diag("[path3] f%d %u qw\n", int(vsync_count.load()), qwc);
    }
    gif_link.path3_write(source, qwc);
  }
  // SIF traffic travels through the kernel's SIF calls; the IPU is not emulated.
}

u32 dmac_normal_copy(int channel, u32 address, u32 qwc) {
  if (qwc == 0) return 0;
  DmaChannel& c = dma_channels[channel];
  if (channel == DMA_FROM_SPR || channel == DMA_TO_SPR)
    return spr_copy(c, channel, address, qwc, channel == DMA_TO_SPR);
  u32 left = 0;
  const u8* source = dmac_resolve(address, &left);
  const u32 n = clip_count(channel, address, qwc, left);
  dma_reach(address, 16 * size_t(n), towards_memory(channel, c.chcr));
  dmac_feed(channel, source, n, 0);
  return n;
}

void dmac_transfer(int channel) {
  if (channel < 0 || channel >= DMA_CHANNELS) return;
  const StageScope stage(STAGE_DMA_VIF);
  DmaChannel& c = dma_channels[channel];
  vu_work_begin();  // the microprograms this kick's VIF stream starts share one budget
  if (dma_trace() && channel != DMA_VIF1 && channel != DMA_GIF)
    host::diag("[dma] ch%d start chcr=%08x madr=%08x qwc=%x tadr=%08x\n", channel, c.chcr,
               c.madr, c.qwc, c.tadr);
  if (channel == DMA_VIF1 && !(c.chcr & CHCR_DIR)) {
    // Towards memory: only the FIFO's data moves, never memory into VIF1.
    if (c.chcr & CHCR_MOD_CHAIN)
      host::diag("[dmac] ch%d destination-chain not implemented\n", channel);
    else
      vif1_to_memory(c);
  } else if (!(c.chcr & CHCR_MOD_CHAIN)) {
    dmac_normal_copy(channel, c.madr, c.qwc);
    c.madr += 16 * c.qwc;
    c.qwc = 0;
  } else if (channel == DMA_SIF0 || channel == DMA_FROM_SPR) {
    host::diag("[dmac] ch%d destination-chain not implemented\n", channel);
  } else {
    walk_chain(channel);
  }
  gif_packet_flush();  // the guest runs on: what the transfer's microprograms kicked is queued
  c.chcr &= ~CHCR_STR;
  dmac_pending.fetch_or(1u << channel);
  if (dmac_mask & (1u << channel)) loop_budget.store(0);
}
