// The render pipeline core: the DMA packet contexts through which every renderer hands its DMA
// tags, VIF codes and GIF packets to the DMA controller (VIF1, GIF and VIF0 channels), their
// ring buffers and staging windows, their frame cycle and DMAC interrupt handler, the choice of
// the texture transfer path and the PATH3 mask switch. Translated guest functions that other
// translated code calls directly; records and buffers are guest addresses.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- DMA packet contexts (DmaPacketContext, 128 bytes) ----

// Guest words: the two contexts, the words that hold their addresses, the contexts by DMA
// channel (VIF0, VIF1, GIF) and the table of operations the game's data gives them.
constexpr u32 DPK_VIF1_CONTEXT_WORD = 0x399ab0, DPK_GIF_CONTEXT_WORD = 0x399ab4;
constexpr u32 DPK_VIF1_CONTEXT = 0x3cfe80, DPK_GIF_CONTEXT = 0x3cff00;
constexpr u32 DPK_BY_CHANNEL = 0x3cfe30;
constexpr u32 DPK_OPS_TABLE = 0x3950a0;
constexpr u32 DPK_SYSTEM_ONCE = 0x399aa8, DPK_INIT_ONCE = 0x399aac, DPK_SPR_ONCE = 0x399ab8;

// DmaPacketContext fields.
constexpr u32 DPK_VTABLE = 0, DPK_FRAME_START = 4, DPK_WRITE_PTR = 8, DPK_DMA_POS = 12,
              DPK_SIZE_BYTES = 16, DPK_CHANNEL = 20, DPK_CALL_TARGET = 24, DPK_OPEN_TAG = 28,
              DPK_WORD_32 = 32, DPK_BUF_BASE = 36, DPK_FRAME_MOVED_QWC = 40, DPK_WIN_PTR = 44,
              DPK_SPR_BASE = 48, DPK_WIN_LEFT = 52, DPK_WIN_USED = 56, DPK_SYNC_COUNT = 60,
              DPK_DMAC_HANDLER_ID = 64, DPK_FRAMES_BEGUN = 68, DPK_KICK_ADDR = 72,
              DPK_KICK_COUNT = 76, DPK_DONE_ADDR = 80, DPK_DONE_COUNT = 84, DPK_OPEN_VIF0 = 88,
              DPK_OPEN_VIF1 = 92, DPK_STAGING_MODE = 96, DPK_KICK_MODE = 100,
              DPK_FRAME_COMMIT_QWC = 104, DPK_FRAME_KIB = 108, DPK_PEAK_KIB = 112,
              DPK_FRAME_OPEN = 116, DPK_BYTE_120 = 120, DPK_SYNC_WAIT = 121, DPK_IN_WAIT = 122;

// Byte offsets of the operations in the table at +0 of a packet context (VIF0 context alike).
constexpr u32 DPK_OP_SET_KICK_MODE = 8, DPK_OP_GET_KICK_MODE = 12, DPK_OP_SET_STAGING = 16,
              DPK_OP_GET_STAGING = 20, DPK_OP_BEGIN_FRAME = 24, DPK_OP_END_FRAME = 28,
              DPK_OP_WAIT = 32, DPK_OP_REF = 36, DPK_OP_CALL = 40, DPK_OP_OPEN = 44,
              DPK_OP_CLOSE = 48, DPK_OP_OPEN_CALL = 52, DPK_OP_CLOSE_CALL = 56,
              DPK_OP_RESERVE = 60, DPK_OP_COMMIT = 64, DPK_OP_COMMIT_TO = 68,
              DPK_OP_SYNC_POINT = 72, DPK_OP_SET_BUFFER = 76;

// Address conventions: ring positions in the uncached mirror, DMA addresses physical, and the
// scratchpad recognised by bits 28-30.
constexpr u32 DPK_UNCACHED = 0x20000000, DPK_PHYSICAL_MASK = 0xcfffffff;
constexpr u32 DPK_SPR_BITS = 0x70000000;
inline bool dpk_is_scratchpad(u32 address) { return (address & DPK_SPR_BITS) == DPK_SPR_BITS; }

// DMA tag words (word 0: ID in bits 28-30, IRQ in bit 31) and the VIF codes the contexts write.
constexpr u32 DMATAG_CNT = 0x10000000, DMATAG_NEXT = 0x20000000, DMATAG_REF = 0x30000000,
              DMATAG_CALL = 0x50000000, DMATAG_END = 0x70000000, DMATAG_CNT_IRQ = 0x90000000;
constexpr u32 VIFCODE_FLUSH = 0x11000000;

// The guest address of operation `slot` of a packet context's table.
inline u32 dpk_op(u32 context, u32 slot) { return mem_load32(mem_load32(context) + slot); }

// Kick modes: queued for the vertical blank, started at the end of the frame, synchronous.
constexpr u32 DPK_KICK_VBLANK = 0, DPK_KICK_AT_END = 1, DPK_KICK_SYNC = 2;

// Appenders: tags and blocks (the table's operations and the direct ones).
void dmapkt_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc);
void dmapkt_add_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc, u32 vif0, u32 vif1);
void dmapkt_call(GuestContext& c, u32 ctx, u32 chain);
void dmapkt_add_call(GuestContext& c, u32 ctx, u32 chain, u32 vif0, u32 vif1);
void dmapkt_add_vifcodes(GuestContext& c, u32 ctx, u32 vif0, u32 vif1);
u32 dmapkt_open(GuestContext& c, u32 ctx, u32 n);
// Its twin, `dmapkt_open_cnt_late`, shares the body.
inline u32 dmapkt_open_cnt_late(GuestContext& c, u32 ctx, u32 n) { return dmapkt_open(c, ctx, n); }
u32 dmapkt_open_cnt(GuestContext& c, u32 ctx, u32 n, u32 vif0, u32 vif1);
void dmapkt_close(GuestContext& c, u32 ctx, u32 end);
void dmapkt_close_cnt(GuestContext& c, u32 ctx, u32 end);
void dmapkt_close_cnt_codes(GuestContext& c, u32 ctx, u32 end, u32 vif0, u32 vif1);
u32 dmapkt_open_call(GuestContext& c, u32 ctx, u32 chain, u32 n);
void dmapkt_close_call(GuestContext& c, u32 ctx, u32 end);
u32 dmapkt_sync_point(GuestContext& c, u32 ctx);

// Ring buffer and staging windows.
u32 dmapkt_reserve(GuestContext& c, u32 ctx, u32 n);
void dmapkt_commit(GuestContext& c, u32 ctx, u32 n);
void dmapkt_commit_to(GuestContext& c, u32 ctx, u32 end);
void dmapkt_set_staging(GuestContext& c, u32 ctx, u32 mode);
u32 dmapkt_get_staging(GuestContext& c, u32 ctx);
void dmapkt_set_buffer(GuestContext& c, u32 ctx, u32 base, u32 qwords);
void dmapkt_window_close(GuestContext& c, u32 ctx);
u32 dmapkt_make_room(GuestContext& c, u32 ctx, u32 n);
void dmapkt_advance(GuestContext& c, u32 ctx, u32 n);
void dmapkt_flush_frames(GuestContext& c, u32 ctx);
u32 dmapkt_is_busy(GuestContext& c, u32 ctx);
void dmapkt_track_dma(GuestContext& c, u32 ctx, u32 unused);

// Frame cycle, chain start and completion, start-up of the DMA layer. The kick-mode getter of
// the table is `task_get_word100` of the engine services; the reset hook is the empty function.
void dmapkt_set_kick_mode(GuestContext& c, u32 ctx, u32 mode);
void dmapkt_begin_frame(GuestContext& c, u32 ctx);
void dmapkt_end_frame(GuestContext& c, u32 ctx);
void dmapkt_wait(GuestContext& c, u32 ctx);
void dmapkt_wait_chain(GuestContext& c, u32 ctx);
s32 dmapkt_dmac_handler(GuestContext& c, u32 channel);
void dmapkt_init(GuestContext& c);
void dmapkt_create(GuestContext& c, s32 vif1_bytes, s32 gif_bytes);
void dmapkt_construct(GuestContext& c, u32 ctx, u32 channel, s32 bytes);
void dma_system_init(GuestContext& c);
void dma_spr_init(GuestContext& c);

// ---- VIF0 packet context (Vif0PacketContext, 64 bytes) ----

constexpr u32 V0K_CONTEXT_WORD = 0x399aa4, V0K_CONTEXT = 0x3cfdf0, V0K_OPS_TABLE = 0x395050;
constexpr u32 V0K_INIT_ONCE = 0x399aa0;
constexpr u32 V0K_VTABLE = 0, V0K_WRITE_PTR = 4, V0K_START = 8, V0K_SIZE_BYTES = 12,
              V0K_SIZE_QWC = 16, V0K_CALL_TARGET = 20, V0K_OPEN_TAG = 24, V0K_WORD_28 = 28,
              V0K_WORD_32 = 32, V0K_FRAME_KIB = 36, V0K_PEAK_KIB = 40, V0K_FRAME_STATE = 44,
              V0K_KICK_MODE = 48;
// vif0_frame_state values.
constexpr u32 V0K_CLOSED = 0, V0K_NO_FRAME = 1, V0K_OPEN = 2;

void vif0pkt_set_kick_mode(GuestContext& c, u32 ctx, u32 mode);
u32 vif0pkt_get_kick_mode(GuestContext& c, u32 ctx);
void vif0pkt_begin_frame(GuestContext& c, u32 ctx);
void vif0pkt_end_frame(GuestContext& c, u32 ctx);
void vif0pkt_wait(GuestContext& c, u32 ctx);
void vif0pkt_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc);
void vif0pkt_call(GuestContext& c, u32 ctx, u32 chain);
u32 vif0pkt_open(GuestContext& c, u32 ctx, u32 n);
void vif0pkt_close(GuestContext& c, u32 ctx, u32 end);
u32 vif0pkt_open_call(GuestContext& c, u32 ctx, u32 chain, u32 n);
void vif0pkt_close_call(GuestContext& c, u32 ctx, u32 end);
u32 vif0pkt_reserve(GuestContext& c, u32 ctx, u32 n);
void vif0pkt_commit(GuestContext& c, u32 ctx, u32 n);
void vif0pkt_commit_to(GuestContext& c, u32 ctx, u32 end);
u32 vif0pkt_sync_point(GuestContext& c, u32 ctx);
void vif0pkt_set_buffer(GuestContext& c, u32 ctx, u32 base, u32 qwords);
void vif0pkt_init(GuestContext& c);
void vif0pkt_create(GuestContext& c, s32 bytes);
void vif0_dma_send_wait(GuestContext& c, u32 ctx, u32 address, u32 qwc);

// ---- texture transfer path and PATH3 masking ----

// Non-zero: texture images travel in the GIF packet (PATH3), else in the VIF1 packet (PATH2).
constexpr u32 TEX_PATH_GIF = 0x3991e8;
// Position of a texture-transfer tag still to be rewritten, inside the VIF1 chain.
constexpr u32 TEX_PENDING_TAG = 0x399ae8;
u32 render_tex_uses_gif(GuestContext& c);

// PATH3 mode word and the two prebuilt VIF1 blocks that open and mask PATH3.
constexpr u32 VIF_PATH3_MODE = 0x3991ec;
constexpr u32 VIF_PATH3_OPEN_BLOCK = 0x3cff80, VIF_PATH3_OPEN_QWC = 35;
constexpr u32 VIF_PATH3_MASK_BLOCK = 0x3d01c0, VIF_PATH3_MASK_QWC = 1;
void render_set_vif_mode(GuestContext& c, s32 mode);
void render_vif_path3_open(GuestContext& c);
void render_vif_path3_mask(GuestContext& c);

}  // namespace guest
