// The VIF0 packet context: the operations of the DMA packet contexts on a plain linear buffer
// for DMA channel 0, which checks every append against the end of its buffer (two qwords stay
// free for the end tag) and stops the game when one would pass it. It also owns the direct
// VIF0 transfer through which the VU0 programs and data are sent.
#include "guest/oslib/oslib_io.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace vif0_packet_detail {

constexpr s32 V0_DEFAULT_SIZE = -1, V0_BUFFER_BYTES = 0x4000;
constexpr u32 V0_ALIGNMENT = 128;
constexpr u32 V0_UNCACHED_ACCEL = 0x30000000;
constexpr u32 V0_END_SPARE = 32;  // room for the end tag

constexpr u32 V0_D0_CHCR = 0x10008000, V0_D0_MADR = 0x10008010, V0_D0_QWC = 0x10008020,
              V0_D0_TADR = 0x10008030;
constexpr u32 V0_VIF0_STAT = 0x10003800, V0_FIFO_COUNT_BITS = 0x1f000000;
constexpr u32 V0_CHCR_CHAIN_IDLE = 0x4;     // source chain, not started
constexpr u32 V0_CHCR_CHAIN_START = 0x105;  // from memory, chain, start
constexpr u32 V0_CHCR_NORMAL_START = 0x101;
constexpr u32 V0_PCR_CH0_CONDITION = 0x1;   // channel 0's end sets the COP0 condition
constexpr u32 V0_STAT_CH0 = 0x1;

// Guest entries of the appenders (where the assertion stops the game) and of the waits.
constexpr u32 V0_REF = 0x1c6ae0, V0_CALL = 0x1c6b70, V0_OPEN = 0x1c6c00, V0_OPEN_CALL = 0x1c6cc0,
              V0_RESERVE = 0x1c6da0, V0_COMMIT = 0x1c6de0, V0_COMMIT_TO = 0x1c6e50;
constexpr u32 V0_WAIT = 0x1c69c0, V0_SEND = 0x1c6a60;

// A buffer the heap refused has no memory: its appenders write into the run-time's sink and
// its frames hold and send nothing.
bool v0_none(u32 ctx) { return mem_load32(ctx + V0K_START) == 0; }
u32 v0_at(u32 ctx) { return v0_none(ctx) ? owned::PACKET_SINK : mem_load32(ctx + V0K_WRITE_PTR); }
// The room rule: m more qwords and the end tag fit before the end of the buffer; otherwise the
// game's assertion in the appender at `entry` stops it. Without a buffer, whether the sink holds
// them.
bool v0_room(GuestContext& c, u32 entry, u32 ctx, s64 m) {
  if (v0_none(ctx)) return render_packet_sink(m < 0 ? 0u : m > 0xffff ? 0xffffu : u32(m)) != 0;
  const s64 end = s64(mem_load32(ctx + V0K_START)) + 16 * s64(mem_load32(ctx + V0K_SIZE_QWC));
  if (s64(mem_load32(ctx + V0K_WRITE_PTR)) + 16 * m + V0_END_SPARE > end)
    guest_break(c, entry, 0);
  return true;
}
void v0_put(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  if (at == 0) return;  // an open block the sink had no room for
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
void v0_advance(u32 ctx, s32 qwc) {
  if (v0_none(ctx)) return;
  mem_store32(ctx + V0K_WRITE_PTR, mem_load32(ctx + V0K_WRITE_PTR) + 16 * u32(qwc));
}
// Synchronous mode sends and waits after every append.
void v0_after_append(GuestContext& c, u32 ctx) {
  if (mem_load32(ctx + V0K_KICK_MODE) == DPK_KICK_SYNC)
    cxx_vcall(c, ctx, DPK_OP_WAIT);
}
s32 v0_block_qwc(u32 ctx, u32 end) { return s32(end - mem_load32(ctx + V0K_OPEN_TAG)) / 16; }
// Spins on the COP0 condition that channel 0's end sets, then on the VIF0 FIFO.
void v0_wait_channel(GuestContext& c, u32 head) {
  while (!cop0_cond_true()) guest_back_edge(c, head);
  while ((mem_load32(V0_VIF0_STAT) & V0_FIFO_COUNT_BITS) != 0) guest_back_edge(c, head);
}

}  // namespace vif0_packet_detail

using namespace vif0_packet_detail;

void vif0pkt_set_kick_mode(GuestContext&, u32 ctx, u32 mode) {
  mem_store32(ctx + V0K_KICK_MODE, mode);
}
GUEST_FUNCTION(vif0pkt_set_kick_mode, 0x1c6890)

u32 vif0pkt_get_kick_mode(GuestContext&, u32 ctx) { return mem_load32(ctx + V0K_KICK_MODE); }
GUEST_FUNCTION(vif0pkt_get_kick_mode, 0x1c6f90)

void vif0pkt_begin_frame(GuestContext&, u32 ctx) {
  mem_store32(ctx + V0K_WRITE_PTR, mem_load32(ctx + V0K_START));
  mem_store32(ctx + V0K_WORD_32, 0);
  mem_store32(ctx + V0K_FRAME_STATE, V0K_OPEN);
}
GUEST_FUNCTION(vif0pkt_begin_frame, 0x1c68a0)

void vif0pkt_end_frame(GuestContext&, u32 ctx) {
  const u32 start = mem_load32(ctx + V0K_START), w = mem_load32(ctx + V0K_WRITE_PTR);
  if (w == start) {
    mem_store32(ctx + V0K_WRITE_PTR, 0);
    mem_store32(ctx + V0K_FRAME_STATE, V0K_NO_FRAME);
    return;
  }
  const u32 kib = u32(s32(w - start) / 1024);
  mem_store32(ctx + V0K_FRAME_KIB, kib);
  if (mem_load32(ctx + V0K_PEAK_KIB) < kib) mem_store32(ctx + V0K_PEAK_KIB, kib);
  v0_put(w, DMATAG_END, 0, 0, 0);
  mem_store32(ctx + V0K_WRITE_PTR, w + 16);
  const u32 mode = mem_load32(ctx + V0K_KICK_MODE);
  if (mode == DPK_KICK_AT_END || mode == DPK_KICK_SYNC) {
    mem_store32(D_PCR, mem_load32(D_PCR) | V0_PCR_CH0_CONDITION);
    mem_store32(D_STAT, V0_STAT_CH0);
    mem_store32(V0_D0_QWC, 0);
    mem_store32(V0_D0_TADR, start & DPK_PHYSICAL_MASK);
    mem_store32(V0_D0_CHCR, V0_CHCR_CHAIN_START);
  }
  mem_store32(ctx + V0K_FRAME_STATE, V0K_CLOSED);
  mem_store32(ctx + V0K_WRITE_PTR, 0);
}
GUEST_FUNCTION(vif0pkt_end_frame, 0x1c68c0)

// An open frame is sent and goes on from the buffer start.
void vif0pkt_wait(GuestContext& c, u32 ctx) {
  if (mem_load32(ctx + V0K_FRAME_STATE) == V0K_OPEN) {
    cxx_vcall(c, ctx, DPK_OP_END_FRAME);
    mem_store32(ctx + V0K_WRITE_PTR, mem_load32(ctx + V0K_START));
    mem_store32(ctx + V0K_FRAME_STATE, V0K_OPEN);
  } else {
    mem_store32(ctx + V0K_FRAME_STATE, V0K_NO_FRAME);
  }
  v0_wait_channel(c, V0_WAIT);
}
GUEST_FUNCTION(vif0pkt_wait, 0x1c69c0)

void vif0pkt_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc) {
  if (!v0_room(c, V0_REF, ctx, 1)) return;
  v0_put(v0_at(ctx), DMATAG_REF + qwc, address, 0, 0);
  v0_advance(ctx, 1);
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_ref, 0x1c6ae0)

void vif0pkt_call(GuestContext& c, u32 ctx, u32 chain) {
  if (!v0_room(c, V0_CALL, ctx, 1)) return;
  v0_put(v0_at(ctx), DMATAG_CALL, chain, 0, 0);
  v0_advance(ctx, 1);
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_call, 0x1c6b70)

u32 vif0pkt_open(GuestContext& c, u32 ctx, u32 n) {
  if (!v0_room(c, V0_OPEN, ctx, s64(n) + 1)) return 0;
  const u32 w = v0_at(ctx);
  mem_store32(ctx + V0K_OPEN_TAG, w);
  return w + 16;
}
GUEST_FUNCTION(vif0pkt_open, 0x1c6c00)

void vif0pkt_close(GuestContext& c, u32 ctx, u32 end) {
  const s32 k = v0_block_qwc(ctx, end);
  v0_put(mem_load32(ctx + V0K_OPEN_TAG), DMATAG_CNT + u32(k - 1), 0, 0, 0);
  v0_advance(ctx, k);
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_close, 0x1c6c40)

u32 vif0pkt_open_call(GuestContext& c, u32 ctx, u32 chain, u32 n) {
  if (!v0_room(c, V0_OPEN_CALL, ctx, s64(n) + 1)) return 0;
  const u32 w = v0_at(ctx);
  mem_store32(ctx + V0K_OPEN_TAG, w);
  mem_store32(ctx + V0K_CALL_TARGET, chain);
  return w + 16;
}
GUEST_FUNCTION(vif0pkt_open_call, 0x1c6cc0)

void vif0pkt_close_call(GuestContext& c, u32 ctx, u32 end) {
  const s32 k = v0_block_qwc(ctx, end);
  v0_put(mem_load32(ctx + V0K_OPEN_TAG), DMATAG_CALL + u32(k - 1),
         mem_load32(ctx + V0K_CALL_TARGET), 0, 0);
  v0_advance(ctx, k);
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_close_call, 0x1c6d10)

u32 vif0pkt_reserve(GuestContext& c, u32 ctx, u32 n) {
  if (!v0_room(c, V0_RESERVE, ctx, n)) return 0;
  return v0_at(ctx);
}
GUEST_FUNCTION(vif0pkt_reserve, 0x1c6da0)

void vif0pkt_commit(GuestContext& c, u32 ctx, u32 n) {
  if (!v0_room(c, V0_COMMIT, ctx, n)) return;
  v0_advance(ctx, s32(n));
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_commit, 0x1c6de0)

void vif0pkt_commit_to(GuestContext& c, u32 ctx, u32 end) {
  const s32 k = s32(end - v0_at(ctx)) / 16;
  if (!v0_room(c, V0_COMMIT_TO, ctx, k)) return;
  v0_advance(ctx, k);
  v0_after_append(c, ctx);
}
GUEST_FUNCTION(vif0pkt_commit_to, 0x1c6e50)

// The only append without the room check.
u32 vif0pkt_sync_point(GuestContext&, u32 ctx) {
  if (mem_load32(ctx + V0K_KICK_MODE) == DPK_KICK_SYNC || v0_none(ctx)) return 0;
  const u32 w = mem_load32(ctx + V0K_WRITE_PTR);
  v0_put(w, DMATAG_CNT_IRQ, 0, 0, 0);
  v0_advance(ctx, 1);
  return w & DPK_PHYSICAL_MASK;
}
GUEST_FUNCTION(vif0pkt_sync_point, 0x1c6ee0)

void vif0pkt_set_buffer(GuestContext& c, u32 ctx, u32 base, u32 qwords) {
  cxx_vcall(c, ctx, DPK_OP_WAIT);
  mem_store32(ctx + V0K_START, base | V0_UNCACHED_ACCEL);
  mem_store32(ctx + V0K_SIZE_BYTES, 16 * qwords);
  mem_store32(ctx + V0K_SIZE_QWC, qwords);
}
GUEST_FUNCTION(vif0pkt_set_buffer, 0x1c6f30)

void vif0pkt_init(GuestContext& c) {
  if (mem_load8(V0K_INIT_ONCE) != 0) return;
  mem_store32(V0K_CONTEXT_WORD, V0K_CONTEXT);
  vif0pkt_create(c, V0_DEFAULT_SIZE);
  mem_store32(D_STAT, V0_STAT_CH0);
  mem_store32(V0_D0_CHCR, V0_CHCR_CHAIN_IDLE);
  const u32 ctx = mem_load32(V0K_CONTEXT_WORD);
  cxx_vcall(c, ctx, DPK_OP_SET_KICK_MODE, DPK_KICK_AT_END);
  mem_store8(V0K_INIT_ONCE, 1);
}
GUEST_FUNCTION(vif0pkt_init, 0x1c6770)

void vif0pkt_create(GuestContext& c, s32 bytes) {
  if (bytes == V0_DEFAULT_SIZE) bytes = V0_BUFFER_BYTES;
  const u32 ctx = mem_load32(V0K_CONTEXT_WORD);
  mem_store32(DPK_BY_CHANNEL, ctx);
  const u32 buffer = heap_alloc_top(c, u32(bytes), V0_ALIGNMENT);
  // A refused buffer is a buffer without memory: its frames hold and send nothing.
  if (buffer == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[render] no room in the engine heap for the VIF0 packet buffer (%d bytes): "
                 "VIF0 is sent nothing\n", bytes);
  }
  for (u32 field : {V0K_WRITE_PTR, V0K_START, V0K_SIZE_BYTES, V0K_SIZE_QWC, V0K_CALL_TARGET,
                    V0K_OPEN_TAG, V0K_WORD_28, V0K_FRAME_KIB, V0K_PEAK_KIB})
    mem_store32(ctx + field, 0);
  mem_store32(ctx + V0K_FRAME_STATE, V0K_NO_FRAME);
  if (buffer != 0)
    cxx_vcall(c, ctx, DPK_OP_SET_BUFFER, buffer | V0_UNCACHED_ACCEL, u32(bytes / 16));
}
GUEST_FUNCTION(vif0pkt_create, 0x1c67e0)

// Sends qwc qwords to VIF0 in normal mode and waits until VIF0 has taken them.
void vif0_dma_send_wait(GuestContext& c, u32, u32 address, u32 qwc) {
  mem_store32(D_PCR, mem_load32(D_PCR) | V0_PCR_CH0_CONDITION);
  mem_store32(D_STAT, V0_STAT_CH0);
  mem_store32(V0_D0_QWC, qwc);
  mem_store32(V0_D0_MADR, address & DPK_PHYSICAL_MASK);
  mem_store32(V0_D0_CHCR, V0_CHCR_NORMAL_START);
  v0_wait_channel(c, V0_SEND);
}
GUEST_FUNCTION(vif0_dma_send_wait, 0x1c6a60)

}  // namespace guest
