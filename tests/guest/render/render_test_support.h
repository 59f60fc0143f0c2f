// Fixture of the render pipeline core's tests: the tables of operations of the packet contexts
// as the game's executable holds them, the static initialisers that point the contexts at them,
// an engine heap to take the rings from, and the manual clock (no vertical blank unless a test
// raises one). The chains the contexts build run through the run-time's DMAC into the VIFs and
// the GIF recorder of the DMA fixture, or into the real GS on request.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

namespace render_test {

using test::Qword;

// Operations of the DMA packet contexts (table slots +8 .. +76) and the direct ones.
constexpr u32 SET_KICK_MODE = 0x1c7290, GET_KICK_MODE = 0x1b8960, SET_STAGING = 0x1c7310,
              GET_STAGING = 0x1c87d0, BEGIN_FRAME = 0x1c7380, END_FRAME = 0x1c73f0,
              WAIT = 0x1c75f0, REF = 0x1c76d0, CALL = 0x1c7800, OPEN = 0x1c7900, CLOSE = 0x1c7940,
              OPEN_CALL = 0x1c7bc0, CLOSE_CALL = 0x1c7c10, RESERVE = 0x1c7cd0, COMMIT = 0x1c7d90,
              COMMIT_TO = 0x1c7e10, SYNC_POINT = 0x1c7c60, SET_BUFFER = 0x1c85e0;
constexpr u32 ADD_REF = 0x1c7760, ADD_CALL = 0x1c7870, OPEN_CNT = 0x1c79a0, CLOSE_CNT = 0x1c7a10,
              OPEN_CNT_LATE = 0x1c7a80, CLOSE_CNT_CODES = 0x1c7ac0, ADD_VIFCODES = 0x1c7b30;
constexpr u32 WINDOW_CLOSE = 0x1c7eb0, MAKE_ROOM = 0x1c7fe0, ADVANCE = 0x1c8210,
              FLUSH_FRAMES = 0x1c8230, IS_BUSY = 0x1c8330, TRACK_DMA = 0x1c8440;
constexpr u32 WAIT_CHAIN = 0x1c8360, DMAC_HANDLER = 0x1c8670, DMAPKT_INIT = 0x1c7040,
              DMAPKT_CREATE = 0x1c7140, DMAPKT_CONSTRUCT = 0x1c71a0, DMA_SYSTEM_INIT = 0x1c6fc0,
              DMA_SPR_INIT = 0x1c87e0, RESET_HOOK = 0x1c7020;

// Operations of the VIF0 context.
constexpr u32 V0_SET_KICK_MODE = 0x1c6890, V0_GET_KICK_MODE = 0x1c6f90, V0_SET_STAGING = 0x1c6fa0,
              V0_GET_STAGING = 0x1c6fb0, V0_BEGIN_FRAME = 0x1c68a0, V0_END_FRAME = 0x1c68c0,
              V0_WAIT = 0x1c69c0, V0_REF = 0x1c6ae0, V0_CALL = 0x1c6b70, V0_OPEN = 0x1c6c00,
              V0_CLOSE = 0x1c6c40, V0_OPEN_CALL = 0x1c6cc0, V0_CLOSE_CALL = 0x1c6d10,
              V0_RESERVE = 0x1c6da0, V0_COMMIT = 0x1c6de0, V0_COMMIT_TO = 0x1c6e50,
              V0_SYNC_POINT = 0x1c6ee0, V0_SET_BUFFER = 0x1c6f30;
constexpr u32 V0_INIT = 0x1c6770, V0_CREATE = 0x1c67e0, V0_SEND_WAIT = 0x1c6a60;

constexpr u32 TEX_USES_GIF = 0x1c9fb0, PATH3_OPEN = 0x1cc4f0, PATH3_MASK = 0x1cc510,
              SET_VIF_MODE = 0x1cc530;

// The game's data: the two tables of operations and the static initialisers that install them.
constexpr u32 OPS = 0x3950a0, V0_OPS = 0x395050;
constexpr u32 SINIT_VIF0_TABLE = 0x38f7d0, SINIT_DMAPKT_TABLES = 0x38f7f0;

// Guest words.
constexpr u32 VIF1_WORD = 0x399ab0, GIF_WORD = 0x399ab4, VIF1 = 0x3cfe80, GIF = 0x3cff00;
constexpr u32 BY_CHANNEL = 0x3cfe30, V0_WORD = 0x399aa4, VIF0 = 0x3cfdf0;
constexpr u32 QUEUED = 0x399b20, TEX_PATH = 0x3991e8, PATH3_MODE = 0x3991ec;
constexpr u32 TEX_PENDING = 0x399ae8;
constexpr u32 OPEN_BLOCK = 0x3cff80, OPEN_BLOCK_LAST = 0x3d01a0, MASK_BLOCK = 0x3d01c0;
constexpr u32 VBLANK_ID = 0x3991f8, INSTALL_VBLANK = 0x1d4200;
constexpr u32 PERF_SLOTS = 0x35cc30;  // the engine's profiling slots, 28 bytes each
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP = 0x399a6c, HEAP_TOP_LOCK = 0x399a84;

// DmaPacketContext fields.
constexpr u32 FRAME_START = 4, WRITE_PTR = 8, DMA_POS = 12, SIZE_BYTES = 16, CHANNEL = 20,
              CALL_TARGET = 24, OPEN_TAG = 28, BUF_BASE = 36, FRAME_MOVED = 40, WIN_PTR = 44,
              SPR_BASE = 48, WIN_LEFT = 52, WIN_USED = 56, SYNC_COUNT = 60, HANDLER_ID = 64,
              FRAMES_BEGUN = 68, KICK_ADDR = 72, KICK_COUNT = 76, DONE_ADDR = 80,
              DONE_COUNT = 84, OPEN_VIF0 = 88, OPEN_VIF1 = 92, STAGING = 96, KICK_MODE = 100,
              FRAME_COMMIT = 104, FRAME_KIB = 108, PEAK_KIB = 112, FRAME_OPEN = 116,
              SYNC_WAIT = 121, IN_WAIT = 122;
// Vif0PacketContext fields.
constexpr u32 V0_WRITE = 4, V0_START = 8, V0_BYTES = 12, V0_QWC = 16, V0_CALL_TARGET = 20,
              V0_OPEN_TAG = 24, V0_FRAME_KIB = 36, V0_PEAK_KIB = 40, V0_STATE = 44,
              V0_KICK_MODE = 48;

// Where the rings land with the fixture's heap (top of RAM, taken downwards).
constexpr u32 RAM_TOP = 0x2000000;
constexpr u32 VIF1_RING = RAM_TOP - 0x186000, GIF_RING = VIF1_RING - 0x40000;
constexpr u32 VIF0_BUFFER = GIF_RING - 0x4000;

// Channel registers.
constexpr u32 D0_CHCR = 0x10008000, D1_CHCR = 0x10009000, D2_CHCR = 0x1000a000;
constexpr u32 D8_CHCR = 0x1000d000, D9_CHCR = 0x1000d400;
constexpr u32 CH_MADR = 0x10, CH_QWC = 0x20, CH_TADR = 0x30;

// VIF codes.
constexpr u32 vif_stcycl(u32 cl, u32 wl) { return 0x01000000u | wl << 8 | cl; }
constexpr u32 vif_unpack_v4_32(u32 num, u32 addr) { return 0x6c000000u | num << 16 | addr; }
constexpr u32 vif_mscal(u32 addr) { return 0x14000000u | addr; }
constexpr u32 vif_mpg(u32 pairs, u32 addr) { return 0x4a000000u | pairs << 16 | addr; }
constexpr u32 vif_direct(u32 qwc) { return 0x50000000u | qwc; }
constexpr u32 vif_mskpath3(bool masked) { return 0x06000000u | (masked ? 0x8000u : 0u); }
constexpr u32 VIF_FLUSHA = 0x13000000, VIF_FLUSH = 0x11000000;

// GIF tags: {low word, word 1, register descriptors low, high}.
inline Qword gif_tag(u32 nloop, u32 flg, u32 nreg, u32 regs, bool eop = true, u32 prim = 0,
                     bool pre = false) {
  return {nloop | (eop ? 0x8000u : 0u),
          (pre ? 1u << 14 : 0u) | (prim & 0x7ff) << 15 | flg << 26 | nreg << 28, regs, 0};
}
inline Qword ad(u32 reg, u64 value) { return {u32(value), u32(value >> 32), reg, 0}; }

// The game's data the render core runs on: the two tables of operations, installed by their
// static initialisers, an engine heap over the top 16 MiB of RAM, no blank handler yet.
inline void plant_render_data(GuestContext& c) {
  const std::pair<u32, std::vector<u32>> tables[] = {
      {OPS, {0, 0, SET_KICK_MODE, GET_KICK_MODE, SET_STAGING, GET_STAGING, BEGIN_FRAME, END_FRAME,
             WAIT, REF, CALL, OPEN, CLOSE, OPEN_CALL, CLOSE_CALL, RESERVE, COMMIT, COMMIT_TO,
             SYNC_POINT, SET_BUFFER}},
      {V0_OPS, {0, 0, V0_SET_KICK_MODE, V0_GET_KICK_MODE, V0_SET_STAGING, V0_GET_STAGING,
                V0_BEGIN_FRAME, V0_END_FRAME, V0_WAIT, V0_REF, V0_CALL, V0_OPEN, V0_CLOSE,
                V0_OPEN_CALL, V0_CLOSE_CALL, V0_RESERVE, V0_COMMIT, V0_COMMIT_TO, V0_SYNC_POINT,
                V0_SET_BUFFER}}};
  for (const auto& [at, words] : tables)
    for (size_t i = 0; i < words.size(); ++i) mem_store32(at + 4 * u32(i), words[i]);
  ps2_call(c, SINIT_VIF0_TABLE);
  ps2_call(c, SINIT_DMAPKT_TABLES);
  mem_store32(HEAP_TOP, RAM_TOP);
  mem_store32(HEAP_FREE, 0x1000000);
  mem_store32(VBLANK_ID, 0xffffffff);
}

class RenderTest : public test::DmaTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(5 * host::NS_PER_SECOND);  // no vertical blank unless a test asks
    DmaTest::SetUp();
    plant_render_data(ctx);
  }
  void TearDown() override {
    DmaTest::TearDown();
    host::clock_use_real();
  }

 public:
  // Public, so that tables of cases can drive the fixture.
  using test::GuestTest::call;
  using test::GuestTest::get_u32;
  using test::GuestTest::put_u32;

  // The DMA layer as the game's start-up brings it up.
  void init() { call<u32>(DMA_SYSTEM_INIT); }
  // Rebuilds a context with a ring of `bytes` from the heap.
  void small_ring(u32 ctx, u32 channel, u32 bytes) {
    call<u32>(DMAPKT_CONSTRUCT, ctx, channel, bytes);
  }

  // Operation `slot` of a context, through its table.
  template <typename R = u32, typename... A>
  R op(u32 ctx, u32 slot, A... args) {
    return call<R>(get_u32(get_u32(ctx) + slot), ctx, args...);
  }
  void begin(u32 ctx) { op(ctx, 24); }
  void end(u32 ctx) { op(ctx, 28); }
  void wait(u32 ctx) { op(ctx, 32); }
  u32 field(u32 ctx, u32 offset) { return get_u32(ctx + offset); }

  // Qwords from `from` (any mirror) up to `to`.
  std::vector<Qword> qwords(u32 from, u32 to) {
    std::vector<Qword> out;
    for (u32 a = from; a < to; a += 16) out.push_back(get_qword(a));
    return out;
  }
  Qword get_qword(u32 a) { return {get_u32(a), get_u32(a + 4), get_u32(a + 8), get_u32(a + 12)}; }
  // Writes qwords from `at` on; the address after them.
  u32 put_qwords(u32 at, const std::vector<Qword>& qs) {
    for (const Qword& q : qs) {
      put_qword(at, q);
      at += 16;
    }
    return at;
  }
  // Qwords whose first word identifies them.
  static std::vector<Qword> id_qwords(std::initializer_list<u32> ids) {
    std::vector<Qword> out;
    for (u32 id : ids) out.push_back({id, ~id, id * 3, 0x5a5a0000u | id});
    return out;
  }

  // Lets the event pump run (delivering pending DMAC and interrupt causes).
  void pump() {
    loop_budget = 0;
    guest_back_edge(ctx, 0);
  }

  // What reaches the GIF goes to the run-time's GS, interpreted at once.
  void use_real_gs() {
    setenv("PS2_GS_SYNC", "1", 1);
    host::env_reset_cache();
    gif_link_reset();
    gs_init();
  }
};

}  // namespace render_test
