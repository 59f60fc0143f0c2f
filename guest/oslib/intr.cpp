// The interrupt lock every library section runs under, the interrupt-controller and DMA enable
// wrappers, the vertical-blank waits and the data-cache walks. The lock is the run-time's
// interrupt-enable flag as COP0 Status shows it; it is not counted: callers re-enable only when
// their own disable returned 1, so sections nest.
#include "guest/oslib/oslib.h"

namespace guest {
namespace os_intr_detail {

constexpr u32 INTC_STAT = 0x1000f000;
constexpr u32 INTC_VBLANK_START_BIT = 4;

// Clears a pending vertical-blank start under the lock.
void vblank_clear(GuestContext& c) {
  const s32 was_on = os_intr_disable(c);
  mem_store32(INTC_STAT, INTC_VBLANK_START_BIT);
  if (was_on) os_intr_enable(c);
}

// The locked shape shared by the four thread-context enable/disable wrappers.
s32 locked_call(GuestContext& c, u32 pc, s32 number, u32 a0) {
  const u32 s = os_status(c) & STATUS_EIE;
  if (s) os_intr_disable(c);
  const s32 r = os_syscall32(c, pc, number, a0);
  if (s) os_intr_enable(c);
  return r;
}

// The walk selects each line of the 64 sets in both ways, reads its tag through TagLo and applies
// the cache operation to the lines whose address lies in [start, end]. No cache exists in this
// system: TagLo reads have no effect and the operation has nothing to act on, so guest memory is
// never touched and only the result remains.
s32 dcache_walk(GuestContext&, u32, u32) { return 0; }

}  // namespace os_intr_detail

using namespace os_intr_detail;

s32 os_intr_disable(GuestContext& c) {
  if (!(os_status(c) & STATUS_EIE)) return 0;
  do {
    os_di(c, 0x1133a0);
  } while (os_status(c) & STATUS_EIE);
  return 1;
}
GUEST_FUNCTION(os_intr_disable, 0x1133a0)

s32 os_intr_enable(GuestContext& c) {
  const u32 was = os_status(c) & STATUS_EIE;
  os_ei(c, 0x1133f0);
  return was ? 1 : 0;
}
GUEST_FUNCTION(os_intr_enable, 0x1133f0)

s32 os_intr_disabled(GuestContext& c) { return s32(~os_status(c) & STATUS_IE); }
GUEST_FUNCTION(os_intr_disabled, 0x109db0)

s32 os_intc_disable(GuestContext& c, u32 cause) {
  return locked_call(c, 0x109dc0, SYS_DISABLE_INTC, cause);
}
GUEST_FUNCTION(os_intc_disable, 0x109dc0)

s32 os_intc_enable(GuestContext& c, u32 cause) {
  return locked_call(c, 0x109e28, SYS_ENABLE_INTC, cause);
}
GUEST_FUNCTION(os_intc_enable, 0x109e28)

s32 os_dmac_disable(GuestContext& c, u32 channel) {
  return locked_call(c, 0x109e90, SYS_DISABLE_DMAC, channel);
}
GUEST_FUNCTION(os_dmac_disable, 0x109e90)

s32 os_dmac_enable(GuestContext& c, u32 channel) {
  return locked_call(c, 0x109ef8, SYS_ENABLE_DMAC, channel);
}
GUEST_FUNCTION(os_dmac_enable, 0x109ef8)

s32 os_intc_enable_intr(GuestContext& c, u32 cause) {
  return os_syscall32(c, 0x109f60, SYS_IENABLE_INTC, cause);
}
GUEST_FUNCTION(os_intc_enable_intr, 0x109f60)

s32 os_intc_disable_intr(GuestContext& c, u32 cause) {
  return os_syscall32(c, 0x109f80, SYS_IDISABLE_INTC, cause);
}
GUEST_FUNCTION(os_intc_disable_intr, 0x109f80)

// The FlushCache kernel call: mode 0 writes the data cache back.
void kcall_flush_cache(GuestContext& c, u32 mode) {
  os_syscall(c, 0x109560, SYS_FLUSH_CACHE, mode);
}
GUEST_FUNCTION(kcall_flush_cache, 0x109560)

s32 os_dmac_enable_intr(GuestContext& c, u32 channel) {
  return os_syscall32(c, 0x109fa0, SYS_IENABLE_DMAC, channel);
}
GUEST_FUNCTION(os_dmac_enable_intr, 0x109fa0)

s32 os_dmac_disable_intr(GuestContext& c, u32 channel) {
  return os_syscall32(c, 0x109fc0, SYS_IDISABLE_DMAC, channel);
}
GUEST_FUNCTION(os_dmac_disable_intr, 0x109fc0)

// Polls the interrupt controller: the loop's back-edges let the event pump raise the blank.
void os_vblank_wait(GuestContext& c) {
  vblank_clear(c);
  while (!(mem_load32(INTC_STAT) & INTC_VBLANK_START_BIT)) guest_back_edge(c, 0x109770);
  vblank_clear(c);
}
GUEST_FUNCTION(os_vblank_wait, 0x109770)

// The flag word and the doubleword live in this routine's frame; SetVSyncFlag is not served, so
// the result is whatever the doubleword's stack slot held.
u64 os_vblank_wait_flag(GuestContext& c) {
  constexpr u32 FRAME = 0x20, FLAG = 0x00, DOUBLEWORD = 0x08;
  const u32 sp = os_frame_push(c, FRAME);
  mem_store32(sp + FLAG, 0);
  os_syscall(c, 0x109800, SYS_SET_VSYNC_FLAG, sp + FLAG, sp + DOUBLEWORD);
  vblank_clear(c);
  while (!(mem_load32(INTC_STAT) & INTC_VBLANK_START_BIT) && mem_load32(sp + FLAG) == 0)
    guest_back_edge(c, 0x109800);
  vblank_clear(c);
  const u64 result = mem_load64(sp + DOUBLEWORD);
  os_frame_pop(c, FRAME);
  return result;
}
GUEST_FUNCTION(os_vblank_wait_flag, 0x109800)

s32 os_dcache_walk_a(GuestContext& c, u32 start, u32 end) { return dcache_walk(c, start, end); }
GUEST_FUNCTION(os_dcache_walk_a, 0x109b30)

s32 os_dcache_walk_b(GuestContext& c, u32 start, u32 end) { return dcache_walk(c, start, end); }
GUEST_FUNCTION(os_dcache_walk_b, 0x109c70)

void os_dcache_range_op(GuestContext& c, u32 start, u32 end) {
  const u32 s = os_status(c) & STATUS_EIE;
  if (s) os_intr_disable(c);
  os_dcache_walk_a(c, start & ~63u, end & ~63u);
  if (s) os_intr_enable(c);
}
GUEST_FUNCTION(os_dcache_range_op, 0x109bd8)

void os_dcache_range_op_nolock(GuestContext& c, u32 start, u32 end) {
  os_dcache_walk_a(c, start & ~63u, end & ~63u);
}
GUEST_FUNCTION(os_dcache_range_op_nolock, 0x109c58)

void os_dcache_range_op_b(GuestContext& c, u32 start, u32 end) {
  const u32 s = os_status(c) & STATUS_EIE;
  if (s) os_intr_disable(c);
  os_dcache_walk_b(c, start & ~63u, end & ~63u);
  if (s) os_intr_enable(c);
}
GUEST_FUNCTION(os_dcache_range_op_b, 0x109d18)

void os_dcache_range_op_b_nolock(GuestContext& c, u32 start, u32 end) {
  os_dcache_walk_b(c, start & ~63u, end & ~63u);
}
GUEST_FUNCTION(os_dcache_range_op_b_nolock, 0x109d98)

}  // namespace guest
