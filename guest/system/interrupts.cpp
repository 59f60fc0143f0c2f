// The engine's interrupt handlers and its frame queue. The packet builders queue each finished
// frame's DMA chains; the vertical-blank handler starts the oldest queued frame on the GIF and
// VIF1 channels once both have finished their previous transfer, so that transfers and the
// displayed picture stay locked to the vertical blank. The GS, timer 1 and VIF1 handlers only
// acknowledge their causes.
#include "guest/oslib/oslib.h"
#include "guest/oslib/oslib_io.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace interrupts_detail {

using namespace display_support;

// Handler-id words: -1 in the executable's data until the installer has run.
constexpr u32 IRQ_ID_GS = 0x3991f0, IRQ_ID_TIMER1 = 0x3991f4, IRQ_ID_VBLANK = 0x3991f8,
              IRQ_ID_VIF1 = 0x3991fc;
constexpr u32 IRQ_ID_NONE = 0xffffffff;

constexpr u32 IRQ_INTC_GS = 0, IRQ_INTC_VBLANK_START = 2, IRQ_INTC_VIF1 = 5, IRQ_INTC_TIMER1 = 10;

// Guest entries of the handlers and of the routines that make kernel calls.
constexpr u32 IRQ_GS_IRQ = 0x1d4080, IRQ_TIMER1_IRQ = 0x1d41e0, IRQ_VBLANK_IRQ = 0x1d4400,
              IRQ_VIF1_IRQ = 0x1d4610;
constexpr u32 IRQ_INSTALL_GS = 0x1d4010, IRQ_INSTALL_TIMER1 = 0x1d4100,
              IRQ_INSTALL_VBLANK = 0x1d4200;
constexpr u32 IRQ_INSTALL_VIF1 = 0x1d45b0, IRQ_FRAME_QUEUE_SUBMIT = 0x1d42a0;

// FrameQueue: four slots of {VIF1 chain, GIF chain}, a read index and a count.
constexpr u32 IRQ_FQ_SLOTS = 0x3d3f80;
constexpr u32 IRQ_FQ_SLOT_BYTES = 8, IRQ_FQ_VIF1 = 0, IRQ_FQ_GIF = 4;
constexpr s32 IRQ_FQ_SLOT_COUNT = 4;
constexpr u32 IRQ_FQ_READ = 0x399b1c, IRQ_FQ_COUNT = 0x399b20;
constexpr u32 IRQ_VBLANKS_TOTAL = 0x399b24, IRQ_VBLANKS_SINCE_KICK = 0x399b28;
constexpr u32 IRQ_VBLANK_FLAG = 0x399b2c, IRQ_TWO_VBLANK_MODE = 0x399b30;

constexpr u32 IRQ_TIMER1_RATE_REQUESTED = 0x399b14, IRQ_TIMER1_RATE_OBTAINED = 0x399b18;
constexpr s32 IRQ_TIMER1_CLOCK = 9216000;  // bus clock / 16
constexpr u32 IRQ_T1_COUNT = 0x10000800, IRQ_T1_MODE = 0x10000810, IRQ_T1_COMP = 0x10000820;
// Bus clock / 16, zero return on compare, count enable, compare interrupt, equal flag cleared.
constexpr u32 IRQ_T1_MODE_RUN = 0x5c1;
constexpr u32 IRQ_T1_MODE_EQUAL_FLAG = 0x400;

constexpr u32 IRQ_GS_CSR = 0x12001000;
constexpr u32 IRQ_CSR_SIGNAL = 1, IRQ_CSR_FINISH = 2;
constexpr u32 IRQ_IMR_SIGNAL = 0x100, IRQ_IMR_FINISH = 0x200, IRQ_IMR_BIT0 = 0x1;

constexpr u32 IRQ_VIF1_FBRST = 0x10003c10, IRQ_VIF1_ERR = 0x10003c20, IRQ_VIF1_MARK = 0x10003c30;
constexpr u32 IRQ_FBRST_STC = 8;
constexpr u32 IRQ_VIF_ERR_MASK_TAG_AND_CODE = 6;

constexpr u32 IRQ_D1_CHCR = 0x10009000, IRQ_D1_QWC = 0x10009020, IRQ_D1_TADR = 0x10009030;
constexpr u32 IRQ_D2_CHCR = 0x1000a000, IRQ_D2_QWC = 0x1000a020, IRQ_D2_TADR = 0x1000a030;
constexpr u32 IRQ_CHCR_GIF_CHAIN_START = 0x105;   // from memory, chain mode, start
constexpr u32 IRQ_CHCR_VIF1_CHAIN_START = 0x145;  // the same with tag transfer

inline bool irq_installed(u32 id_word) { return mem_load32(id_word) != IRQ_ID_NONE; }

// AddIntcHandler as the kernel-call stub makes it: cause, handler, next (0), argument.
s32 irq_add_handler(GuestContext& c, u32 pc, u32 cause, u32 handler, u32 arg) {
  return os_syscall32(c, pc, SYS_ADD_INTC_HANDLER, cause, handler, 0, arg);
}

inline u32 fq_slot(s32 slot, u32 field) {
  return IRQ_FQ_SLOTS + u32(slot) * IRQ_FQ_SLOT_BYTES + field;
}

inline bool fq_context_idle(u32 context) {
  return mem_load32(context + DS_DPC_FINISHED) == mem_load32(context + DS_DPC_STARTED);
}

// Waits until the vertical-blank handler has taken every queued frame. The game spins a delay
// between its looks at the count; only the event pump's vertical blank changes it, so each look
// waits for the pump's next pass.
void fq_wait_empty(GuestContext& c) {
  while (mem_load32(IRQ_FQ_COUNT) != 0) guest_wait_edge(c, IRQ_FRAME_QUEUE_SUBMIT);
}

}  // namespace interrupts_detail

using namespace interrupts_detail;

void sys_intr_install_gs(GuestContext& c) {
  if (irq_installed(IRQ_ID_GS)) return;
  mem_store32(IRQ_ID_GS, u32(irq_add_handler(c, IRQ_INSTALL_GS, IRQ_INTC_GS, IRQ_GS_IRQ, 0)));
  mem_store64(IRQ_GS_CSR, IRQ_CSR_SIGNAL | IRQ_CSR_FINISH);
  os_gs_set_imr(c, os_gs_get_imr(c) & ~(IRQ_IMR_SIGNAL | IRQ_IMR_FINISH | IRQ_IMR_BIT0));
  os_intc_enable(c, IRQ_INTC_GS);
}
GUEST_FUNCTION(sys_intr_install_gs, 0x1d4010)

s32 sys_gs_irq(GuestContext& c, u32) {
  const u32 csr = u32(mem_load64(IRQ_GS_CSR));
  if (csr & IRQ_CSR_FINISH) mem_store64(IRQ_GS_CSR, IRQ_CSR_FINISH);
  if (csr & IRQ_CSR_SIGNAL) {
    mem_store64(IRQ_GS_CSR, IRQ_CSR_SIGNAL);
    // Masked and unmasked again, which re-arms SIGNAL.
    os_gs_set_imr_intr(c, os_gs_get_imr_intr(c) | IRQ_IMR_SIGNAL);
    os_gs_set_imr_intr(c, os_gs_get_imr_intr(c) & ~(IRQ_IMR_SIGNAL | IRQ_IMR_BIT0));
  }
  os_ei(c, IRQ_GS_IRQ);
  return 0;
}
GUEST_FUNCTION(sys_gs_irq, 0x1d4080)

void sys_intr_install_timer1(GuestContext& c) {
  if (irq_installed(IRQ_ID_TIMER1)) return;
  os_intc_disable(c, IRQ_INTC_TIMER1);
  mem_store32(IRQ_ID_TIMER1, u32(irq_add_handler(c, IRQ_INSTALL_TIMER1, IRQ_INTC_TIMER1,
                                                 IRQ_TIMER1_IRQ, IRQ_ID_NONE)));
  sys_timer1_set_rate(c, 0);
}
GUEST_FUNCTION(sys_intr_install_timer1, 0x1d4100)

void sys_timer1_set_rate(GuestContext& c, s32 rate) {
  os_intc_disable(c, IRQ_INTC_TIMER1);
  if (rate == 0) {
    mem_store32(IRQ_T1_COUNT, 1);
    mem_store32(IRQ_T1_COMP, 0);
    mem_store32(IRQ_T1_MODE, 0);
    return;
  }
  mem_store32(IRQ_TIMER1_RATE_REQUESTED, u32(rate));
  const s32 compare = ds_div_s32(IRQ_TIMER1_CLOCK, rate);
  mem_store32(IRQ_TIMER1_RATE_OBTAINED, u32(ds_div_s32(IRQ_TIMER1_CLOCK, compare)));
  mem_store32(IRQ_T1_COUNT, 0);
  mem_store32(IRQ_T1_COMP, u32(compare));
  mem_store32(IRQ_T1_MODE, IRQ_T1_MODE_RUN);
  os_intc_enable(c, IRQ_INTC_TIMER1);
}
GUEST_FUNCTION(sys_timer1_set_rate, 0x1d4150)

s32 sys_timer1_irq(GuestContext& c, u32) {
  mem_store32(IRQ_T1_MODE, mem_load32(IRQ_T1_MODE) | IRQ_T1_MODE_EQUAL_FLAG);
  os_ei(c, IRQ_TIMER1_IRQ);
  return -1;
}
GUEST_FUNCTION(sys_timer1_irq, 0x1d41e0)

void sys_intr_install_vblank(GuestContext& c) {
  if (irq_installed(IRQ_ID_VBLANK)) return;
  mem_store32(IRQ_FQ_COUNT, 0);
  mem_store32(IRQ_FQ_READ, 0);
  for (s32 i = 0; i < IRQ_FQ_SLOT_COUNT; ++i) {
    mem_store32(fq_slot(i, IRQ_FQ_VIF1), 0);
    mem_store32(fq_slot(i, IRQ_FQ_GIF), 0);
  }
  mem_store32(IRQ_ID_VBLANK, u32(irq_add_handler(c, IRQ_INSTALL_VBLANK, IRQ_INTC_VBLANK_START,
                                                 IRQ_VBLANK_IRQ, 0)));
  os_intc_enable(c, IRQ_INTC_VBLANK_START);
}
GUEST_FUNCTION(sys_intr_install_vblank, 0x1d4200)

// The GIF chain of a frame comes before its VIF1 chain; only the VIF1 chain counts the frame. A
// chain in the page at address 0 (a word of 0) is none: a GIF chain of none leaves the frame
// without one, and a VIF1 chain of none queues no frame (its DMA would start from address 0).
void frame_queue_submit(GuestContext& c, u32 chain, u32 channel) {
  if (mem_null_page(chain)) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[system] frame queue: a %s chain at %08x, in the page at address 0: none\n",
                 channel == 2 ? "GIF" : "VIF1", chain);
    if (channel != 2) return;
    chain = 0;
  }
  fq_wait_empty(c);
  const u32 kicked_before = mem_load32(mem_load32(DS_VIF1_PACKET_CONTEXT) + DS_DPC_STARTED);
  os_intr_disable(c);
  const s32 count = s32(mem_load32(IRQ_FQ_COUNT));
  s32 slot = s32(mem_load32(IRQ_FQ_READ)) + count;
  if (slot >= IRQ_FQ_SLOT_COUNT) slot -= IRQ_FQ_SLOT_COUNT;
  mem_store32(fq_slot(slot, channel == 2 ? IRQ_FQ_GIF : IRQ_FQ_VIF1), chain);
  if (channel == 1) mem_store32(IRQ_FQ_COUNT, u32(count + 1));
  os_intr_enable(c);
  // From the second frame on, the caller returns only once the frame has been started.
  if (kicked_before != 0) fq_wait_empty(c);
}
GUEST_FUNCTION(frame_queue_submit, 0x1d42a0)

s32 sys_vblank_irq(GuestContext& c, u32) {
  mem_store32(IRQ_VBLANKS_TOTAL, mem_load32(IRQ_VBLANKS_TOTAL) + 1);
  mem_store32(IRQ_VBLANKS_SINCE_KICK, mem_load32(IRQ_VBLANKS_SINCE_KICK) + 1);
  const u32 vif1 = mem_load32(DS_VIF1_PACKET_CONTEXT), gif = mem_load32(DS_GIF_PACKET_CONTEXT);
  const s32 count = s32(mem_load32(IRQ_FQ_COUNT));
  const bool gap_passed =
      mem_load8(IRQ_TWO_VBLANK_MODE) == 0 || mem_load32(IRQ_VBLANKS_SINCE_KICK) >= 2;
  if (count != 0 && gap_passed && fq_context_idle(vif1) && fq_context_idle(gif)) {
    const s32 i = s32(mem_load32(IRQ_FQ_READ));
    const u32 g = mem_load32(fq_slot(i, IRQ_FQ_GIF));
    if (g != 0) {
      mem_store32(gif + DS_DPC_STARTED, mem_load32(gif + DS_DPC_STARTED) + 1);
      mem_store32(gif + DS_DPC_LAST_CHAIN, g);
      mem_store32(IRQ_D2_QWC, 0);
      mem_store32(IRQ_D2_TADR, g);
      mem_store32(IRQ_D2_CHCR, IRQ_CHCR_GIF_CHAIN_START);
    }
    const u32 v = mem_load32(fq_slot(i, IRQ_FQ_VIF1));
    mem_store32(vif1 + DS_DPC_STARTED, mem_load32(vif1 + DS_DPC_STARTED) + 1);
    mem_store32(vif1 + DS_DPC_LAST_CHAIN, v);
    mem_store32(fq_slot(i, IRQ_FQ_VIF1), 0);
    mem_store32(fq_slot(i, IRQ_FQ_GIF), 0);
    mem_store32(IRQ_FQ_READ, i + 1 >= IRQ_FQ_SLOT_COUNT ? 0 : u32(i + 1));
    mem_store32(IRQ_FQ_COUNT, u32(count - 1));
    mem_store32(IRQ_VBLANKS_SINCE_KICK, 0);
    mem_store32(IRQ_D1_QWC, 0);
    mem_store32(IRQ_D1_TADR, v);
    mem_store32(IRQ_D1_CHCR, IRQ_CHCR_VIF1_CHAIN_START);
  }
  mem_store8(IRQ_VBLANK_FLAG, 1);
  os_ei(c, IRQ_VBLANK_IRQ);
  return 0;
}
GUEST_FUNCTION(sys_vblank_irq, 0x1d4400)

void sys_intr_install_vif1(GuestContext& c) {
  if (irq_installed(IRQ_ID_VIF1)) return;
  mem_store32(IRQ_ID_VIF1,
              u32(irq_add_handler(c, IRQ_INSTALL_VIF1, IRQ_INTC_VIF1, IRQ_VIF1_IRQ, 0)));
  os_intc_enable(c, IRQ_INTC_VIF1);
  mem_store32(IRQ_VIF1_MARK, 0);
  mem_store32(IRQ_VIF1_ERR, IRQ_VIF_ERR_MASK_TAG_AND_CODE);
}
GUEST_FUNCTION(sys_intr_install_vif1, 0x1d45b0)

s32 sys_vif1_irq(GuestContext& c, u32) {
  mem_store32(IRQ_VIF1_FBRST,
              IRQ_FBRST_STC);  // cancels the stall a VIF code's interrupt bit raised
  os_ei(c, IRQ_VIF1_IRQ);
  return 0;
}
GUEST_FUNCTION(sys_vif1_irq, 0x1d4610)

}  // namespace guest
