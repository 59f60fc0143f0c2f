// The guest's DMA channel library: the controller and channel reset, the controller environment
// from a 20-byte record, transfer starts per kind, waits with a poll budget and a forced stop,
// and a cursor that appends words to a DMA packet. Every register access is a 32-bit guest load
// or store that reaches the DMAC model.
#include "guest/oslib/oslib_io.h"

namespace guest {
namespace dma_detail {

constexpr u32 CHCR_DIR = 1, CHCR_MOD = 0x0c, CHCR_STR = 0x100;
constexpr u32 POLL_BUDGET = 0x1000000;
constexpr u32 ENABLE_SUSPEND = 0x10000;
// DmaEnv fields.
constexpr u32 ENV_STALL_SOURCE = 0, ENV_STALL_DRAIN = 1, ENV_MFIFO_DRAIN = 2, ENV_RELEASE = 3,
              ENV_PCR_HIGH = 4, ENV_PCR_LOW = 6, ENV_SQWC_LOW = 8, ENV_SQWC_HIGH = 10,
              ENV_RBOR = 12, ENV_RBSR = 16;
// The stack frame that holds a cleared environment record (its 20 bytes rounded to 16).
constexpr u32 DMA_ENV_FRAME = 32;

// The ten channels' register blocks (in any view of the register space): anything else names no
// channel, and the routines touch nothing for it.
constexpr u32 CHANNEL_BLOCKS[10] = {0x10008000, 0x10009000, 0x1000a000, 0x1000b000, 0x1000b400,
                                    0x1000c000, 0x1000c400, 0x1000c800, 0x1000d000, 0x1000d400};
bool is_channel(u32 ch) {
  for (u32 b : CHANNEL_BLOCKS)
    if ((ch & 0x1fffffff) == b) return true;
  return false;
}
bool channel(u32 ch) {
  if (is_channel(ch)) return true;
  os_left_out("DMA channel block", ch);
  return false;
}

u32 reg(u32 ch, u32 offset) { return mem_load32(ch + offset); }
void set_reg(u32 ch, u32 offset, u32 v) { mem_store32(ch + offset, v); }

// Waits while `busy` holds, at most budget + 1 polls; then the message and a forced stop, after
// which the wait ends (a stopped channel's address never reaches the target, so waiting on
// would never end). The watchdog sees the loop as `loop_head`: the waiting function's entry.
template <typename Busy>
void wait_with_budget(GuestContext& c, u32 ch, u32 budget, u32 loop_head, Busy busy) {
  s32 n = s32(budget);
  if (!busy()) return;
  for (--n;; --n) {
    if (n < 0) {
      GuestVaList none = GuestVaList::from_values({});
      os_kprintf(c, DMA_TIMEOUT_FORMAT, none);
      os_dma_force_stop(c, ch);
      busy();
      return;
    }
    if (!busy()) return;
    guest_back_edge(c, loop_head);
  }
}

// The common start of a transfer: wait for the channel, the address register unless it reads
// all ones, QWC, then CHCR with MOD cleared and `set` / `clear` applied.
void start_transfer(GuestContext& c, u32 ch, u32 address_reg, u32 address, u32 qwc, u32 set,
                    u32 clear) {
  if (!channel(ch)) return;
  os_dma_wait_idle(c, ch);
  if (address_reg != 0 && reg(ch, address_reg) != 0xffffffffu) set_reg(ch, address_reg, address);
  u32 chcr = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_QWC, qwc);
  set_reg(ch, DCH_CHCR, ((chcr & ~CHCR_MOD) | set) & ~clear);
}

}  // namespace dma_detail

using namespace dma_detail;

void os_dma_wait_idle(GuestContext& c, u32 ch) {
  if (!channel(ch)) return;
  wait_with_budget(c, ch, POLL_BUDGET, 0x1085b8, [&] { return (reg(ch, DCH_CHCR) & CHCR_STR) != 0; });
}
GUEST_FUNCTION(os_dma_wait_idle, 0x1085b8)

void os_dma_wait_addr(GuestContext& c, u32 ch, u32 address, u32 limit) {
  if (!channel(ch)) return;
  wait_with_budget(c, ch, limit ? limit : POLL_BUDGET, 0x108628,
                   [&] { return reg(ch, DCH_MADR) < address; });
}
GUEST_FUNCTION(os_dma_wait_addr, 0x108628)

u32 os_dma_mem_addr(GuestContext&, u32 address) {
  return address >> 28 == 7 ? (address & 0x0fffffff) | 0x80000000u : address;
}
GUEST_FUNCTION(os_dma_mem_addr, 0x1086b0)

void os_dma_clear_bytes(GuestContext& c, u32 address, u32 count) { memset(c, address, 0, count); }
GUEST_FUNCTION(os_dma_clear_bytes, 0x1086d8)

u32 os_dma_channel_regs(GuestContext&, u32 channel) {
  return channel < 10 ? mem_load32(DMA_CHANNEL_BLOCKS + 4 * channel) : 0;
}
GUEST_FUNCTION(os_dma_channel_regs, 0x108710)

s32 os_dma_reset(GuestContext& c, s32 enable) {
  s32 was_enabled = s32(mem_load32(D_CTRL) & 1);
  for (u32 i = 0; i < 10; ++i) {
    if (mem_load32(DMA_RESET_FLAGS + 4 * i) == 0) continue;
    u32 b = mem_load32(DMA_CHANNEL_BLOCKS + 4 * i);
    if (!channel(b)) continue;  // a table word that names no channel clears nothing
    for (u32 offset : {DCH_SADR, DCH_CHCR, DCH_TADR, DCH_MADR, DCH_ASR1, DCH_ASR0}) set_reg(b, offset, 0);
  }
  mem_store32(D_STAT, 0xff1f);
  mem_store32(D_STAT, mem_load32(D_STAT) & (0xff1fu << 16));
  const u32 env = os_frame_push(c, DMA_ENV_FRAME);
  os_dma_clear_bytes(c, env, DMA_ENV_BYTES);
  os_dma_put_env(c, env);
  os_frame_pop(c, DMA_ENV_FRAME);
  if (enable == 1) mem_store32(D_CTRL, mem_load32(D_CTRL) | 1);
  return was_enabled;
}
GUEST_FUNCTION(os_dma_reset, 0x108738)

s32 os_dma_put_env(GuestContext& c, u32 env) {
  u32 ctrl = mem_load32(D_CTRL);
  for (u32 r : {D_PCR, D_SQWC, D_RBOR, D_RBSR}) mem_load32(r);
  const u8 source = mem_load8(env + ENV_STALL_SOURCE), drain = mem_load8(env + ENV_STALL_DRAIN);
  const u8 mfifo = mem_load8(env + ENV_MFIFO_DRAIN), release = mem_load8(env + ENV_RELEASE);
  if (source >= 10) return -1;
  if (drain >= 10) return -2;
  if (mfifo >= 10) return -3;
  if (release >= 7) return -4;
  ctrl = (ctrl & ~0x30u) | (u32(mem_load8(DMA_STS_CODES + source)) << 4);
  ctrl = (ctrl & ~0xc0u) | (u32(mem_load8(DMA_STD_CODES + drain)) << 6);
  ctrl = (ctrl & ~0x0cu) | (u32(mem_load8(DMA_MFD_CODES + mfifo)) << 2);
  if (release == 0)
    ctrl &= ~2u;
  else
    ctrl = (ctrl & ~0x700u) | 2u | (u32(release - 1) << 8);
  mem_store32(D_CTRL, ctrl);
  mem_store32(D_PCR, u32(mem_load16(env + ENV_PCR_HIGH)) << 16 | mem_load16(env + ENV_PCR_LOW));
  mem_store32(D_SQWC, u32(mem_load16(env + ENV_SQWC_HIGH)) << 16 | mem_load16(env + ENV_SQWC_LOW));
  mem_store32(D_RBOR, mem_load32(env + ENV_RBOR));
  mem_store32(D_RBSR, mem_load32(env + ENV_RBSR));
  memcpy(c, DMA_ENV_COPY, env, DMA_ENV_BYTES);
  return 0;
}
GUEST_FUNCTION(os_dma_put_env, 0x108818)

u32 os_dma_get_env(GuestContext& c, u32 dst) {
  memcpy(c, dst, DMA_ENV_COPY, DMA_ENV_BYTES);
  return dst;
}
GUEST_FUNCTION(os_dma_get_env, 0x1089f0)

u32 os_dma_put_stall_addr(GuestContext&, u32 address) {
  u32 old = mem_load32(D_STADR);
  mem_store32(D_STADR, address);
  return old;
}
GUEST_FUNCTION(os_dma_put_stall_addr, 0x108a28)

void os_dma_send_chain(GuestContext& c, u32 ch, u32 tag) {
  start_transfer(c, ch, DCH_TADR, os_dma_mem_addr(c, tag), 0, 0x105, 0);
}
GUEST_FUNCTION(os_dma_send_chain, 0x108a40)

void os_dma_send_normal(GuestContext& c, u32 ch, u32 address, u32 qwc) {
  start_transfer(c, ch, DCH_MADR, os_dma_mem_addr(c, address), qwc, 0x101, 0);
}
GUEST_FUNCTION(os_dma_send_normal, 0x108aa8)

void os_dma_send_interleave(GuestContext& c, u32 ch, u32 address, u32 qwc) {
  start_transfer(c, ch, DCH_MADR, os_dma_mem_addr(c, address), qwc, 0x109, 0);
}
GUEST_FUNCTION(os_dma_send_interleave, 0x108b20)

// The receive forms clear DIR before setting STR.
void os_dma_recv_chain(GuestContext& c, u32 ch) {
  if (!channel(ch)) return;
  os_dma_wait_idle(c, ch);
  u32 chcr = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_QWC, 0);
  set_reg(ch, DCH_CHCR, (((chcr & ~CHCR_MOD) | 4) & ~CHCR_DIR) | CHCR_STR);
}
GUEST_FUNCTION(os_dma_recv_chain, 0x108b98)

void os_dma_recv_normal(GuestContext& c, u32 ch, u32 address, u32 qwc) {
  if (!channel(ch)) return;
  os_dma_wait_idle(c, ch);
  address = os_dma_mem_addr(c, address);
  if (reg(ch, DCH_MADR) != 0xffffffffu) set_reg(ch, DCH_MADR, address);
  u32 chcr = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_QWC, qwc);
  set_reg(ch, DCH_CHCR, ((chcr & ~CHCR_MOD) & ~CHCR_DIR) | CHCR_STR);
}
GUEST_FUNCTION(os_dma_recv_normal, 0x108be0)

void os_dma_recv_interleave(GuestContext& c, u32 ch, u32 address, u32 qwc) {
  if (!channel(ch)) return;
  os_dma_wait_idle(c, ch);
  address = os_dma_mem_addr(c, address);
  if (reg(ch, DCH_MADR) != 0xffffffffu) set_reg(ch, DCH_MADR, address);
  u32 chcr = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_QWC, qwc);
  set_reg(ch, DCH_CHCR, (((chcr & ~CHCR_MOD) | 8) & ~CHCR_DIR) | CHCR_STR);
}
GUEST_FUNCTION(os_dma_recv_interleave, 0x108c60)

s32 os_dma_sync(GuestContext& c, u32 ch, s32 mode) {
  if (!channel(ch)) return 0;
  if (mode == 1) return (reg(ch, DCH_CHCR) & CHCR_STR) != 0 ? 1 : 0;
  os_dma_wait_idle(c, ch);
  return 0;
}
GUEST_FUNCTION(os_dma_sync, 0x108ce0)

s32 os_dma_sync_addr(GuestContext& c, u32 ch, u32 address, s32 mode, u32 limit) {
  if (!channel(ch)) return 0;
  if (mode == 1) return reg(ch, DCH_MADR) < address ? 1 : 0;
  os_dma_wait_addr(c, ch, address, limit);
  return 0;
}
GUEST_FUNCTION(os_dma_sync_addr, 0x108d18)

// Under a controller-wide suspend with interrupts held off; both are restored afterwards.
u32 os_dma_force_stop(GuestContext& c, u32 ch) {
  if (!channel(ch)) return 0;
  s32 was_on = os_intr_disable(c);
  u32 enable = mem_load32(D_ENABLER);
  if ((enable & ENABLE_SUSPEND) == 0) mem_store32(D_ENABLEW, enable | ENABLE_SUSPEND);
  mem_load32(D_CTRL);
  u32 chcr = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_CHCR, chcr & ~CHCR_STR);
  mem_store32(D_ENABLEW, enable);
  if (was_on) os_intr_enable(c);
  return chcr;
}
GUEST_FUNCTION(os_dma_force_stop, 0x108d50)

u32 os_dma_put_chcr(GuestContext&, u32 ch, u32 chcr) {
  if (!channel(ch)) return 0;
  u32 old = reg(ch, DCH_CHCR);
  set_reg(ch, DCH_CHCR, chcr);
  return (old >> 8) & 1;
}
GUEST_FUNCTION(os_dma_put_chcr, 0x108de8)

void os_dma_pkt_init(GuestContext&, u32 cursor, u32 buffer) {
  mem_store32(cursor + DPC_POS, buffer);
  mem_store32(cursor + DPC_TAG, 0);
  mem_store32(cursor + DPC_START, buffer);
}
GUEST_FUNCTION(os_dma_pkt_init, 0x108e00)

u32 os_dma_pkt_reset(GuestContext&, u32 cursor) {
  u32 start = mem_load32(cursor + DPC_START);
  mem_store32(cursor + DPC_TAG, 0);
  mem_store32(cursor + DPC_POS, start);
  return start;
}
GUEST_FUNCTION(os_dma_pkt_reset, 0x108e10)

// Pads to a quadword and completes an open tag's quadword count.
u32 os_dma_pkt_close(GuestContext& c, u32 cursor) {
  u32 p = mem_load32(cursor + DPC_POS);
  while ((p & 0x0c) != 0) {
    mem_store32(p, 0);
    p += 4;
    guest_back_edge(c, 0x108e20);
  }
  if (u32 tag = mem_load32(cursor + DPC_TAG); tag != 0)
    mem_store32(tag, mem_load32(tag) + u32((s32(p - tag) >> 4) - 1));
  mem_store32(cursor + DPC_TAG, 0);
  mem_store32(cursor + DPC_POS, p);
  return p;
}
GUEST_FUNCTION(os_dma_pkt_close, 0x108e20)

void os_dma_pkt_put32(GuestContext&, u32 cursor, u32 word) {
  u32 p = mem_load32(cursor + DPC_POS);
  mem_store32(p, word);
  mem_store32(cursor + DPC_POS, p + 4);
}
GUEST_FUNCTION(os_dma_pkt_put32, 0x108e78)

void os_dma_pkt_put64(GuestContext&, u32 cursor, u64 value) {
  u32 p = mem_load32(cursor + DPC_POS);
  mem_store32(p, u32(value));
  mem_store32(p + 4, u32(value >> 32));
  mem_store32(cursor + DPC_POS, p + 8);
}
GUEST_FUNCTION(os_dma_pkt_put64, 0x108e90)

}  // namespace guest
