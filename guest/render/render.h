// The render pipeline core: the DMA packet contexts through which every renderer hands its DMA
// tags, VIF codes and GIF packets to the DMA controller (VIF1, GIF and VIF0 channels), their
// ring buffers and staging windows, their frame cycle and DMAC interrupt handler, the choice of
// the texture transfer path and the PATH3 mask switch, the GS memory area, immediate DIRECT
// packets, the render state and texture state stacks and the render core's set-up. Translated
// guest functions that other translated code calls directly; records and buffers are guest
// addresses.
#pragma once
#include "guest/display/display.h"
#include "guest/platform/cxx.h"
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
// A ring the heap refused has no memory: its writers write into the run-time's sink, and its
// frames hold and send nothing.
inline bool dpk_ring_none(u32 ctx) { return mem_load32(ctx + DPK_BUF_BASE) == 0; }

// DMA tag words (word 0: ID in bits 28-30, IRQ in bit 31) and the VIF codes the contexts write.
constexpr u32 DMATAG_CNT = 0x10000000, DMATAG_NEXT = 0x20000000, DMATAG_REF = 0x30000000,
              DMATAG_REFS = 0x40000000, DMATAG_CALL = 0x50000000, DMATAG_RET = 0x60000000,
              DMATAG_END = 0x70000000, DMATAG_CNT_IRQ = 0x90000000, DMATAG_ID_MASK = 0x70000000;
constexpr u32 VIFCODE_FLUSH = 0x11000000;

// Kick modes: queued for the vertical blank, started at the end of the frame, synchronous.
constexpr u32 DPK_KICK_VBLANK = 0, DPK_KICK_AT_END = 1, DPK_KICK_SYNC = 2;

// Appenders: tags and blocks (the table's operations and the direct ones).
void dmapkt_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc);
void dmapkt_add_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc, u32 vif0, u32 vif1);
void dmapkt_call(GuestContext& c, u32 ctx, u32 chain);
void dmapkt_add_call(GuestContext& c, u32 ctx, u32 chain, u32 vif0, u32 vif1);
void dmapkt_add_vifcodes(GuestContext& c, u32 ctx, u32 vif0, u32 vif1);
u32 dmapkt_open(GuestContext& c, u32 ctx, u32 n);  // also the identical routine at 0x1c7a80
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
// Room of `qwc` qwords in the sink for a ring or buffer the heap refused; 0 with one line when
// the sink is too small for it.
u32 render_packet_sink(u32 qwc);
void dmapkt_advance(GuestContext& c, u32 ctx, u32 n);
void dmapkt_flush_frames(GuestContext& c, u32 ctx);
u32 dmapkt_is_busy(GuestContext& c, u32 ctx);
void dmapkt_track_dma(GuestContext& c, u32 ctx, u32 unused);

// Frame cycle, chain start and completion, start-up of the DMA layer. The kick-mode getter of
// the table is `task_get_word100` of the engine services; the reset hook is the empty function.
void dmapkt_set_kick_mode(GuestContext& c, u32 ctx, u32 mode);
void dmapkt_begin_frame(GuestContext& c, u32 ctx);
void dmapkt_end_frame(GuestContext& c, u32 ctx);
// What the frames of a level sent is its own: both contexts' peak frame size is the next level's
// to find, and each idle ring holds none of the level's packets past where the next frames write,
// as the heap's reset left it (a level's leave). Not a guest entry.
void dmapkt_forget_frames(GuestContext& c);
void dmapkt_forget_vif1_buffers(GuestContext& c);
void dmapkt_forget_vu1_data(GuestContext& c);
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

// ---- GS memory area (GsMemArea, 140 bytes) ----

// The one area, and the words of the texture use protocol the render core resets.
constexpr u32 GSMEM_AREA = 0x3d2a00;
constexpr u32 TEX_PENDING_UPLOADS = 0x399ad0;   // s32
constexpr u32 TEX_TRANSIENT_USES = 0x399ad4;    // u16
constexpr u32 TEX_PERSISTENT_USES = 0x399ad8;   // u16
constexpr u32 TEX_HALF_INDEX = 0x399adc;        // s32: 0 half 0, else half 1
constexpr u32 TEX_SYNC_PHASE = 0x399aec;        // s32

// GsMemArea fields. A transient half is four words {start, end, tail, head}; half 1 follows
// half 0, and the working fields have the same order.
constexpr u32 GSM_TRANSIENT_COUNT = 0, GSM_FREE_SLOT = 4, GSM_PLACE_SLOT = 8, GSM_PLACED = 12,
              GSM_PERSISTENT_COUNT = 44, GSM_PERSISTENT = 48, GSM_WORK_START = 88,
              GSM_WORK_END = 92, GSM_WORK_TAIL = 96, GSM_WORK_HEAD = 100,
              GSM_PERSISTENT_TOP = 104, GSM_HALF0_START = 108, GSM_HALF0_END = 112,
              GSM_HALF0_TAIL = 116, GSM_HALF0_HEAD = 120, GSM_HALF1_START = 124,
              GSM_HALF1_END = 128, GSM_HALF1_TAIL = 132, GSM_HALF1_HEAD = 136;
constexpr u32 GSM_AREA_BYTES = 140, GSM_RING_SLOTS = 8, GSM_PERSISTENT_SLOTS = 10;
constexpr u32 GSM_HALF_START = 0, GSM_HALF_END = 4, GSM_HALF_TAIL = 8, GSM_HALF_HEAD = 12;
constexpr u32 GSM_HALF_STRIDE = GSM_HALF1_START - GSM_HALF0_START;

// GS local memory: 4 MiB of 8 KiB pages; the palettes of a Surface share one page.
constexpr u32 GS_MEMORY_BYTES = 0x400000, GS_PAGE_BYTES = 8192;

u32 gsmem_area_construct(GuestContext& c, u32 area);
void gsmem_area_init(GuestContext& c, u32 area);
void gsmem_alloc_transient(GuestContext& c, u32 area, u32 s);
void gsmem_free_transient(GuestContext& c, u32 area, u32 s);
void gsmem_alloc_persistent(GuestContext& c, u32 area, u32 s);
void gsmem_free_persistent(GuestContext& c, u32 area, u32 s);
u32 gsmem_image_bytes(GuestContext& c, u32 unused, u32 width, u32 height, u32 psm);
u32 gsmem_take(GuestContext& c, u32 area, u32 n);
void gsmem_give(GuestContext& c, u32 area, u32 n);
// Not guest entries: the uses the area cannot hold. A Surface is left out of a use in the
// transient pool when one of its blocks (a level, the palettes' page) is as large as the
// emptied current half (a block that large never fits: the game's images keep below it), and of
// a use on the persistent stack when its blocks would pass GS memory or the stack holds its ten
// Surfaces already; one line the first time a Surface is left out. Such a use takes no GS memory,
// queues no upload and binds nothing; its release gives nothing back. The run-time keeps the
// uses it refused itself (never in the Surface) until their release, the transient ones until
// the frame's texture uses end, all of them until the area is initialised again.
bool gsmem_use_refused(u32 area, u32 s, u32 pool);
// Whether this release ends a use of `pool` that was refused (and forgets it).
bool gsmem_release_refused(u32 s, u32 pool);
// Whether a refused use of the Surface is live.
bool gsmem_refused(u32 s);
// Whether a persistent slot below the count names the Surface: a persistent release of one the
// stack does not hold (a draw's flag that asks to release what its begin never acquired) would
// pop another's memory and take the count below 0.
bool gsmem_persistent_holds(u32 area, u32 s);
// The frame's transient uses ended (the texture protocol's frame begin).
void gsmem_refused_forget_transient();
// The transient pool's ring records the Surfaces placed in it in turn, and its two slot numbers
// count the placements and the releases: how many a level placed is its own, and its Surfaces lie
// in memory the heap takes back. With none of them resident, the ring starts again at slot 0 with
// no record, as a level's leave asks.
void gsmem_forget_transient_ring(u32 area);
// A persistent slot above the count still names the Surface last pushed there, often a level's,
// which lies in memory the heap takes back: at a level's leave those slots name nothing. The slots
// below the count (the display's Surfaces, pushed once at set-up) are kept.
void gsmem_forget_persistent_above_count(u32 area);
// The persistent stack as a level's load found it (its count, slots and top, kept by the
// run-time), and put back as the level is left: a Surface a level pushed and never popped (a
// draw whose end never came) lies in memory the heap takes back, and the next level would place
// its own above it. A stack past its slots is not kept; nothing is put back without a keep.
void gsmem_keep_level_stack(u32 area);
void gsmem_restore_level_stack(u32 area);
// render_clut_swizzle (the CSM1 palette reorder) is declared with the Surface record.

// ---- immediate DIRECT packets on the VIF1 context ----

// The four words of the one packet open at a time, shared by every in-place writer.
constexpr u32 DIRECT_PKT_COUNT = 0x399af8;  // s32: A+D qwords written so far
constexpr u32 DIRECT_PKT_DATA = 0x399afc;   // first A+D qword
constexpr u32 DIRECT_PKT_VIF = 0x399b00;    // the qword with the DIRECT code
constexpr u32 DIRECT_PKT_TAG = 0x399b10;    // the GIF tag
constexpr u32 DIRECT_PKT_ROOM = 512;        // qwords every writer opens with
// A+D qwords that room holds: the VIF code and GIF tag qwords come first.
constexpr u32 DIRECT_PKT_AD_ROOM = DIRECT_PKT_ROOM - 2;

// Open (room for `qwords` A+D qwords; result: where the first one goes), append, close. Host
// helpers of the translated writers: the game writes these steps inline.
u32 direct_pkt_open(GuestContext& c, u32 qwords = DIRECT_PKT_ROOM);
void direct_pkt_ad(u32 reg, u64 value);
void direct_pkt_close(GuestContext& c);

// ---- render state (RenderState, 368 bytes) and its stack ----

constexpr u32 RSTATE_DEPTH = 0x399af4;     // s32: index of the current record
constexpr u32 RSTATE_DEFAULTS = 0x3d3780;  // directly below stack record 0
constexpr u32 RSTATE_STACK = 0x3d38f0;
constexpr u32 RSTATE_BYTES = 368, RSTATE_RECORDS = 4;

// RenderState fields: a ready-to-send chain element (cnt tag with FLUSH and DIRECT 16, GIF tag,
// fifteen A+D writes: value at the offset, register address 8 bytes on), then the targets,
// viewport and screen matrix.
constexpr u32 RS_CHAIN_HEADER = 0, RS_GIF_TAG = 16, RS_COLCLAMP = 32, RS_CLAMP = 48,
              RS_TEST = 64, RS_ZBUF = 80, RS_ALPHA = 96, RS_PABE = 112, RS_SCISSOR = 128,
              RS_DIMX = 144, RS_DTHE = 160, RS_XYOFFSET = 176, RS_PRMODECONT = 192,
              RS_PRIM = 208, RS_PRMODE = 224, RS_FRAME = 240, RS_FBA = 256;
constexpr u32 RS_PACKET_BYTES = 272, RS_PACKET_QWORDS = 17;
constexpr u32 RS_COLOR_TARGET = 272, RS_DEPTH_TARGET = 276, RS_VIEWPORT_WIDTH = 280,
              RS_VIEWPORT_HEIGHT = 284, RS_ORIGIN_X = 288, RS_ORIGIN_Y = 292,
              RS_RESERVED = 296, RS_SCREEN_MATRIX = 304;

// The current record, found through the depth word afresh.
inline u32 rstate_current() { return RSTATE_STACK + RSTATE_BYTES * mem_load32(RSTATE_DEPTH); }

void rstate_init(GuestContext& c);
void rstate_load_defaults(GuestContext& c);
void rstate_push(GuestContext& c);
void rstate_pop(GuestContext& c);
// Not a guest entry: the records above the current one hold nothing, as before any push reached
// them. Nothing reads them before a push fills them; a level's leave forgets what its pushes
// left there.
void rstate_forget_above_top();
void rstate_emit(GuestContext& c);
void rstate_set_viewport(GuestContext& c, s32 width, s32 height, s32 mode);
void rstate_set_viewport_explicit(GuestContext& c, s32 width, s32 height, s32 origin_x,
                                  s32 origin_y, u32 matrix);
s32 rstate_get_viewport_width(GuestContext& c);
s32 rstate_get_viewport_height(GuestContext& c);
s32 rstate_get_origin_x(GuestContext& c);
s32 rstate_get_origin_y(GuestContext& c);
u32 rstate_get_screen_matrix(GuestContext& c);
u32 rstate_get_target_width(GuestContext& c);
u32 rstate_get_target_height(GuestContext& c);
u64 rstate_get_frame(GuestContext& c);
u32 rstate_construct(GuestContext& c, u32 record);

// Register setters: one field (or a small group) of one register value of the current record.
void rstate_set_color_clamp(GuestContext& c, u32 on);
void rstate_set_wrap_s(GuestContext& c, u32 mode);
void rstate_set_wrap_t(GuestContext& c, u32 mode);
void rstate_set_clamp_min_u(GuestContext& c, u32 u);
void rstate_set_clamp_max_u(GuestContext& c, u32 u);
void rstate_set_clamp_min_v(GuestContext& c, u32 v);
void rstate_set_clamp_max_v(GuestContext& c, u32 v);
void rstate_set_alpha_test(GuestContext& c, u32 on);
void rstate_set_alpha_method(GuestContext& c, u32 method);
void rstate_set_alpha_ref(GuestContext& c, u32 ref);
void rstate_set_alpha_fail(GuestContext& c, u32 mode);
void rstate_set_dest_alpha_test(GuestContext& c, u32 on);
void rstate_set_dest_alpha_mode(GuestContext& c, u32 mode);
void rstate_set_depth_test(GuestContext& c, u32 method);
void rstate_set_depth_write(GuestContext& c, u32 on);
void rstate_set_depth_target(GuestContext& c, u32 surface);
void rstate_set_blend(GuestContext& c, u32 a, u32 b, u32 cc, u32 d, u32 fix);
void rstate_set_blend_preset(GuestContext& c, s32 preset);
void rstate_set_scissor(GuestContext& c, u32 x0, u32 y0, u32 x1, u32 y1);
void rstate_set_dither(GuestContext& c, u32 on);
void rstate_set_xy_offset(GuestContext& c, u32 x, u32 y);
void rstate_set_prim_type(GuestContext& c, u32 type, u32 fst);
void rstate_set_gouraud(GuestContext& c, u32 on);
void rstate_set_texture_enable(GuestContext& c, u32 on);
void rstate_set_fog_enable(GuestContext& c, u32 on);
void rstate_set_blend_enable(GuestContext& c, u32 on);
void rstate_set_antialias(GuestContext& c, u32 on);
void rstate_set_color_target(GuestContext& c, u32 surface);
void rstate_set_frame_mask(GuestContext& c, u32 mask);
void rstate_set_alpha_correction(GuestContext& c, u32 on);

// ---- texture state (TextureState, 128 bytes) stack and the render core's set-up ----

constexpr u32 TEXSTATE_STACK = 0x3d2b00, TEXSTATE_DEPTH = 0x399af0;
constexpr u32 TEXSTATE_BYTES = 128, TEXSTATE_RECORDS = 9;

// TextureState fields: a 7-qword packet fragment (FLUSH and DIRECT 6, GIF tag, five A+D
// writes: value at the offset, register address 8 bytes on), then the staged TEX0 and TEX1
// bits that override theirs at each emission.
constexpr u32 TS_VIFCODES = 0, TS_GIF_TAG = 16, TS_TEX0 = 32, TS_TEX1 = 48, TS_MIPTBP1 = 64,
              TS_MIPTBP2 = 80, TS_TEXA = 96, TS_STAGED_TEX0 = 112, TS_STAGED_TEX1 = 120;
constexpr u32 TS_PACKET_QWORDS = 7;

inline u32 texstate_current() {
  return TEXSTATE_STACK + TEXSTATE_BYTES * mem_load32(TEXSTATE_DEPTH);
}

// Prebuilt packet blocks of the texture transfers, written once by render_core_init.
constexpr u32 TEX_WINDOW_FIRST_BLOCK = 0x3d0200, TEX_WINDOW_FIRST_QWC = 36;
constexpr u32 TEX_WINDOW_BLOCK = 0x3d0480, TEX_WINDOW_QWC = 41;
constexpr u32 TEX_GIF_FILLER_BLOCK = 0x3d0780, TEX_GIF_FILLER_QWC = 513;
constexpr u32 TEX_WINDOW_CLOSE_BLOCK = 0x3d2800, TEX_WINDOW_CLOSE_QWC = 5;
constexpr u32 TEX_XFER_HEADER = 0x3d2880, TEX_XFER_HEADER_QWC = 6;
constexpr u32 TEX_XFER_DIRECT = 0x3d2900, TEX_XFER_IMAGE_TAG = 0x3d2910;
constexpr u32 TEX_FLUSH_BLOCK = 0x3d2980, TEX_FLUSH_QWC = 3;
constexpr u32 TEX_GREY_RAMP = 0x3d2f80, TEX_ALPHA_RAMP = 0x3d3380;  // 256 colours each, CSM1

void render_core_init(GuestContext& c);
void texstate_push(GuestContext& c);
void texstate_pop(GuestContext& c);
// Not a guest entry: the entries above the current one hold nothing, as before any push reached
// them. Nothing reads them before a push fills them; a level's leave forgets what its pushes
// left there.
void texstate_forget_above_top();
void texstate_emit(GuestContext& c);
void texstate_set_tfx(GuestContext& c, u32 tfx);
void texstate_set_tcc(GuestContext& c, u32 tcc);
void texstate_set_filter(GuestContext& c, u32 min_filter, u32 mag_filter);
void texstate_set_lod(GuestContext& c, u32 l, f32 k);

// GS register addresses and GIF tag words the render core writes.
constexpr u32 GSR_PRIM = 0x00, GSR_TEX0_1 = 0x06, GSR_CLAMP_1 = 0x08, GSR_TEX1_1 = 0x14,
              GSR_XYOFFSET_1 = 0x18, GSR_PRMODECONT = 0x1a, GSR_PRMODE = 0x1b,
              GSR_MIPTBP1_1 = 0x34, GSR_MIPTBP2_1 = 0x36, GSR_TEXA = 0x3b, GSR_TEXFLUSH = 0x3f,
              GSR_SCISSOR_1 = 0x40, GSR_ALPHA_1 = 0x42, GSR_DIMX = 0x44, GSR_DTHE = 0x45,
              GSR_COLCLAMP = 0x46, GSR_TEST_1 = 0x47, GSR_PABE = 0x49, GSR_FBA_1 = 0x4a,
              GSR_FRAME_1 = 0x4c, GSR_ZBUF_1 = 0x4e, GSR_BITBLTBUF = 0x50, GSR_TRXPOS = 0x51,
              GSR_TRXREG = 0x52, GSR_TRXDIR = 0x53, GSR_NOP_REG = 0x7f;
constexpr u64 GIFTAG_EOP = 0x8000, GIFTAG_NREG1 = 1ull << 60, GIFTAG_FLG_IMAGE = 2ull << 58;
constexpr u64 GIFTAG_REGS_AD = 0xe;
// The low half of a PACKED tag with one A+D descriptor: NLOOP, EOP, NREG 1.
constexpr u64 giftag_ad(u32 nloop, bool eop) {
  return (nloop & 0x7fff) | (eop ? GIFTAG_EOP : 0) | GIFTAG_NREG1;
}
constexpr u32 VIFCODE_FLUSHA = 0x13000000;
constexpr u32 vifcode_direct(u32 qwc) { return 0x50000000u | qwc; }
constexpr u32 vifcode_mskpath3(bool masked) { return 0x06000000u | (masked ? 0x8000u : 0u); }

// ---- texture use: acquire, bind, release; image and palette transfers; register values; mip
// levels; three-plane textures; frame hooks ----

// Texture transfer words beside those above: the pending uploads count is TEX_PENDING_UPLOADS,
// the use counters TEX_TRANSIENT_USES / TEX_PERSISTENT_USES, the half TEX_HALF_INDEX, the open
// PATH3 window tag TEX_PENDING_TAG and its phase TEX_SYNC_PHASE (1 window queued, 2 closed by a
// persistent upload).
constexpr u32 TEX_SYNC_WINDOW = 1, TEX_SYNC_CLOSED = 2;
// Pools of render_tex_acquire; parts bits; level modes.
constexpr u32 TEX_POOL_TRANSIENT = 0, TEX_POOL_PERSISTENT = 1;
constexpr u32 TEX_PART_IMAGE = 1, TEX_PART_PALETTE = 2;
constexpr u32 TEX_LEVELS_ALL = 0, TEX_LEVELS_GENERATE = 1;
// The game's palette-upload kind per format 3..10, one word each: VIF road and GIF road.
constexpr u32 TEX_PALETTE_KINDS_VIF = 0x373db0, TEX_PALETTE_KINDS_GIF = 0x373dd0;
constexpr s32 TEX_PALETTE_KIND_FIRST_FORMAT = 3, TEX_PALETTE_KIND_FORMATS = 8;
// The format and PSM an 8-bit palette index in the high byte of a 32-bit texel is read as.
constexpr u32 PSM_T8H = 0x1b;

// Texture use protocol.
void render_tex_acquire(GuestContext& c, u32 s, u32 pool, u32 parts, u32 level_mode, u32 image);
void render_tex_upload_image(GuestContext& c, u32 s, u32 pool, u32 parts, u32 level_mode,
                             u32 image);
void render_tex_bind(GuestContext& c, u32 s, u32 holder, u32 mode);
void render_tex_bind_image(GuestContext& c, u32 s, u32 holder, u32 mode);
void render_tex_release_a(GuestContext& c, u32 s);
void render_tex_release_image_a(GuestContext& c, u32 s);
void render_tex_release_b(GuestContext& c, u32 s);
void render_tex_release_image_b(GuestContext& c, u32 s);

// Image and palette transfers into a packet context.
void render_tex_xfer_palette(GuestContext& c, u32 ctx, u32 src, u32 dst, u32 inline_copy,
                             u32 last, u32 count);
void render_tex_xfer_levels(GuestContext& c, u32 ctx, u32 s, u32 levels, u32 image);
// Fields of the transfer templates the builders patch.
constexpr u32 TEX_XFER_HEADER_TAG = TEX_XFER_HEADER + 16;
constexpr u32 TEX_XFER_BITBLTBUF = TEX_XFER_HEADER + 48, TEX_XFER_TRXREG = TEX_XFER_HEADER + 64;
constexpr u32 TEX_FLUSH_AD = TEX_FLUSH_BLOCK + 32;  // A+D TEXFLUSH
constexpr u32 TEX_XFER_CHUNK_QWC = 32766;           // IMAGE qwords per GIF tag at most

// Texture register values for a Surface.
void texstate_bind_surface(GuestContext& c, u32 s, u32 psm, u32 palette, u32 has_palette);
void texstate_surface_regs(GuestContext& c, u32 s, u32 tex0_out, u32 tex1_out);
u64 texstate_get_reg(GuestContext& c, s32 index);
// Bit length of n: the TW/TH of a size is that of size - 1.
inline u32 tex_bit_length(u32 n) {
  u32 k = 0;
  while (k < 32 && (n >> k) != 0) ++k;
  return k;
}

// Mip levels drawn on the GS from level 0.
void render_tex_gen_mips(GuestContext& c, u32 s);

// Three-plane Surfaces (formats 12-15); their persistent release is the empty function.
void render_tex_acquire_planar(GuestContext& c, u32 s);
void render_tex_bind_planar(GuestContext& c, u32 s);
void render_tex_release_planar(GuestContext& c, u32 s);

// Frame hooks of the texture transfers and the persistent pool's end.
void render_tex_frame_begin(GuestContext& c);
void render_tex_frame_end(GuestContext& c);
u32 gsmem_persistent_top(GuestContext& c);

// GS registers of vertices and of the colour.
constexpr u32 GSR_RGBAQ = 0x01, GSR_UV = 0x03, GSR_XYZ2 = 0x05, GSR_XYZ3 = 0x0d;
// ---- GS image download, VU1 vertex batches, VU1 and VU0 microprogram management ----

// A rectangle of GS memory read back into main memory (outside the frame packets).
void render_download_image(GuestContext& c, u32 dest, u32 sbp, u32 psm, u32 x, u32 y, u32 width,
                           u32 height, u32 buffer_width);

// VU1 vertex batches for VU1 program 15: module statics and the output GIF tag template.
constexpr u32 VU1BATCH_PARAM = 0x399a20;       // f32, word 3 of every batch header
constexpr u32 VU1BATCH_READY = 0x399a24;       // u8
constexpr u32 VU1BATCH_IN_QWORDS = 0x399a28;   // s32 qwords per input record
constexpr u32 VU1BATCH_OUT_QWORDS = 0x399a2c;  // s32 GIF writes per output vertex
constexpr u32 VU1BATCH_FORMAT = 0x399a30;      // s32 vertex format
constexpr u32 VU1BATCH_GIFTAG = 0x3ce380;      // 16 bytes
void vu1batch_clear_tag(GuestContext& c);
void vu1batch_begin(GuestContext& c);
void vu1batch_set_matrix(GuestContext& c, u32 m, f32 p);
void vu1batch_set_vectors(GuestContext& c, u32 v);
void vu1batch_set_format(GuestContext& c, s32 format);
void vu1batch_forget_format(GuestContext& c);
void vu1batch_send(GuestContext& c, u32 records, u32 n);
void vu1batch_draw(GuestContext& c, u32 unused, s32 format, u32 records, s32 count);
u32 vu1batch_build(GuestContext& c, u32 unused, s32 format, s32 count);
u32 vu1batch_record_addr(GuestContext& c, u32 handle, s32 index, s32 format);
void vu1batch_submit(GuestContext& c, u32 handle);

// VU1 microprogram cache: the game's descriptor table (28-byte records), the per-program state
// (20-byte records), the two slots' owners, the next slot and the current group.
constexpr u32 VU1PROG_DESCRIPTORS = 0x35d170, VU1PROG_DESC_BYTES = 28;
constexpr u32 VPD_CODE = 4, VPD_CODE_END = 8, VPD_GROUP = 12, VPD_SHARED = 16,
              VPD_SHARED_END = 20;
constexpr u32 VU1PROG_STATES = 0x3d3fa0, VU1PROG_STATE_BYTES = 20, VU1PROG_COUNT = 66;
constexpr u32 VP_CODE_BYTES = 0, VP_SHARED_BYTES = 4, VP_WORD_8 = 8, VP_WORD_12 = 12,
              VP_RESIDENT_SLOT = 16;
constexpr u32 VU1PROG_SLOT_OWNER = 0x399208;  // s32[2], -1 = empty
constexpr u32 VU1PROG_NEXT_SLOT = 0x399b48, VU1PROG_GROUP = 0x399b4c;
void vu1prog_init(GuestContext& c);
void vu1prog_reset(GuestContext& c);
// The slot the next miss fills counts the misses since start-up: how many programs a level drew
// is its own. The cache empties and its next miss fills slot 0 again, as a fresh machine's first
// does (a level's leave). Not a guest entry.
void vu1prog_forget_slots(GuestContext& c);
void vu1prog_upload(GuestContext& c, u32 dest, u32 src, u32 size);
u32 vu1prog_acquire(GuestContext& c, s32 id);
s32 vu1prog_slot_offset(GuestContext& c, s32 id);
// The MSCAL code that starts program `id` at its own instruction `entry` where the cache placed
// it (instruction 800 + 624 x slot + entry). Packets that start a program after acquiring it
// give the program's entries as these immediates; this one place makes them reach the slot.
// A program that is not resident keeps the immediate as given. Not a guest entry.
u32 vu1prog_mscal(GuestContext& c, s32 id, u32 entry);

// VU0 microprogram selection: the game's upload records (16 bytes) and the loaded index.
constexpr u32 VU0PROG_RECORDS = 0x35d100, VU0PROG_RECORD_BYTES = 16, VU0PROG_CURRENT = 0x399200;
void vu0prog_select(GuestContext& c, u32 label, s32 index);
void vu0prog_release(GuestContext& c, u32 label);

}  // namespace guest
