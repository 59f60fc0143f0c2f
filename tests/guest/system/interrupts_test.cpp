// The interrupt handlers and the frame queue, installed through the real kernel calls and
// delivered by the run-time's interrupt controller; the kicked DMA chains go through the real
// DMAC to the GIF recorder.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/kernel.h"
#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/host/clock.h"
#include "tests/guest/system/display_test_support.h"

namespace interrupts_test {

using namespace display_test;
using test::gif_rec;

constexpr u32 INSTALL_GS = 0x1d4010, GS_IRQ = 0x1d4080, INSTALL_TIMER1 = 0x1d4100;
constexpr u32 TIMER1_SET_RATE = 0x1d4150, TIMER1_IRQ = 0x1d41e0, INSTALL_VBLANK = 0x1d4200;
constexpr u32 SUBMIT = 0x1d42a0, VBLANK_IRQ = 0x1d4400, INSTALL_VIF1 = 0x1d45b0, VIF1_IRQ = 0x1d4610;

constexpr u32 ID_GS = 0x3991f0, ID_TIMER1 = 0x3991f4, ID_VBLANK = 0x3991f8, ID_VIF1 = 0x3991fc;
constexpr u32 SLOTS = 0x3d3f80, READ = 0x399b1c, COUNT = 0x399b20;
constexpr u32 TOTAL = 0x399b24, SINCE_KICK = 0x399b28, FLAG = 0x399b2c, TWO_VBLANK = 0x399b30;
constexpr u32 RATE_REQUESTED = 0x399b14, RATE_OBTAINED = 0x399b18;
constexpr u32 T1_COUNT = 0x10000800, T1_MODE = 0x10000810, T1_COMP = 0x10000820;
constexpr u32 VIF1_FBRST = 0x10003c10, VIF1_ERR = 0x10003c20, VIF1_MARK = 0x10003c30;
constexpr u32 CTX_LAST = 72, CTX_STARTED = 76, CTX_FINISHED = 84;

// Writes that reach the register blocks the run-time does not keep: (address, value).
std::vector<std::pair<u32, u64>> reg_writes;
bool (*next_reg_write)(u32, u64) = nullptr;
bool (*next_timer_write)(u32, u32) = nullptr;

class Interrupts : public DisplayTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(5 * host::NS_PER_SECOND);  // no vertical blank unless a test asks
    DisplayTest::SetUp();
    for (u32 id : {ID_GS, ID_TIMER1, ID_VBLANK, ID_VIF1}) put_u32(id, 0xffffffff);
    reg_writes.clear();
    next_reg_write = io_handlers.reg_write;
    io_handlers.reg_write = [](u32 a, u64 v) {
      if (a >= VIF1_FBRST && a <= VIF1_MARK) reg_writes.push_back({a, v});
      return next_reg_write(a, v);
    };
    next_timer_write = io_handlers.timer_intc_write;
    io_handlers.timer_intc_write = [](u32 a, u32 v) {
      if (a >= T1_COUNT && a <= T1_COMP) reg_writes.push_back({a, v});
      return next_timer_write(a, v);
    };
    // GsGetIMR / GsPutIMR (either form) on a mask kept here.
    hook_kernel(0x70, [this](GuestContext& c) { reg_set_u32(c, R_V0, imr); });
    hook_kernel(0x71, [this](GuestContext& c) {
      imr_puts.push_back({s32(reg_u32(c, R_V1)), reg_u32(c, R_A0)});
      imr = reg_u32(c, R_A0);
      reg_set_u32(c, R_V0, 0);
    });
  }
  void TearDown() override {
    DisplayTest::TearDown();
    host::clock_use_real();
  }

  void hook_kernel(u32 number, std::function<void(GuestContext&)> fn) {
    const u32 at = 0x01f00000 + 8 * number;
    on_call(at, std::move(fn));
    put_u32(SYSCALL_OVERRIDE_TABLE + 4 * number, at);
  }

  const IrqHandler* handler_for(u32 cause) {
    for (const IrqHandler& h : intc_handlers)
      if (h.in_use && h.cause == cause) return &h;
    return nullptr;
  }
  u32 handler_count() {
    u32 n = 0;
    for (const IrqHandler& h : intc_handlers) n += h.in_use;
    return n;
  }
  std::vector<std::pair<u32, u64>> writes_in(u32 from, u32 to) {
    std::vector<std::pair<u32, u64>> out;
    for (auto& w : reg_writes)
      if (w.first >= from && w.first <= to) out.push_back(w);
    return out;
  }

  // A queued frame planted directly: slot i with its two chains.
  void plant_queue(u32 read, u32 count) {
    put_u32(READ, read);
    put_u32(COUNT, count);
  }
  void plant_slot(u32 i, u32 vif1_chain, u32 gif_chain) {
    put_u32(SLOTS + 8 * i, vif1_chain);
    put_u32(SLOTS + 8 * i + 4, gif_chain);
  }
  void busy(u32 context, u32 started, u32 finished) {
    put_u32(context + CTX_STARTED, started);
    put_u32(context + CTX_FINISHED, finished);
  }

  // DMA chains whose data identify them: a GIF chain of one PACKED A+D packet (path 3), and a
  // VIF1 chain whose tag carries DIRECT 2 for the same kind of packet (path 2).
  void put_gif_chain(u32 at, u32 id) {
    put_tag(at, 7, 2, 0);  // end: the two quadwords follow the tag
    put_words(at + 16, {1, 0x10008000, 0xe, 0});  // GIF tag: NLOOP 1, EOP, A+D
    put_words(at + 32, {id, 0, GS_LABEL, 0});
  }
  void put_vif1_chain(u32 at, u32 id) {
    put_tag(at, 7, 2, 0, false, 0, 0x50000002);
    put_words(at + 16, {1, 0x10008000, 0xe, 0});
    put_words(at + 32, {id, 0, GS_LABEL, 0});
  }
  // First words of the A+D data quadwords each path received.
  static std::vector<u32> labels(const std::vector<test::Qword>& qs) {
    std::vector<u32> out;
    for (size_t i = 1; i < qs.size(); i += 2) out.push_back(qs[i][0]);
    return out;
  }

  struct Imr {
    s32 number;
    u32 mask;
    bool operator==(const Imr&) const = default;
  };
  u32 imr = 0xff0f;  // GsGetIMR's answer
  std::vector<Imr> imr_puts;
};

TEST_F(Interrupts, InstallersRegisterOnceAndProgramTheirBlocks) {
  call<u32>(INSTALL_VBLANK);
  call<u32>(INSTALL_VIF1);
  call<u32>(INSTALL_GS);
  call<u32>(INSTALL_TIMER1);
  const std::pair<u32, std::pair<u32, u32>> installed[] = {
      {ID_VBLANK, {2, VBLANK_IRQ}}, {ID_VIF1, {5, VIF1_IRQ}}, {ID_GS, {0, GS_IRQ}},
      {ID_TIMER1, {10, TIMER1_IRQ}}};
  std::set<s32> ids;
  for (auto& [id_word, handler] : installed) {
    const IrqHandler* h = handler_for(handler.first);
    ASSERT_NE(h, nullptr) << handler.first;
    EXPECT_EQ(h->handler, handler.second);
    ids.insert(s32(get_u32(id_word)));
  }
  EXPECT_EQ(ids.size(), 4u);  // each handler's id, none of them -1
  EXPECT_GE(*ids.begin(), 0);
  EXPECT_EQ(handler_for(10)->arg, 0xffffffffu);
  EXPECT_EQ(intc_mask & (1u << 0 | 1u << 2 | 1u << 5 | 1u << 10), 1u << 0 | 1u << 2 | 1u << 5);
  EXPECT_EQ(gif_rec.priv_writes, (std::vector<std::pair<u32, u64>>{{0x12001000, 3}}));
  EXPECT_EQ(imr_puts, (std::vector<Imr>{{0x71, 0xfc0e}}));  // SIGNAL, FINISH and bit 0 unmasked
  EXPECT_EQ(writes_in(VIF1_FBRST, VIF1_MARK),
            (std::vector<std::pair<u32, u64>>{{VIF1_MARK, 0}, {VIF1_ERR, 6}}));
  EXPECT_EQ(get_u32(T1_COMP), 0u);  // timer 1 stopped
  EXPECT_EQ(get_u32(T1_MODE), 0u);

  // Again: nothing changes.
  const u32 handlers = handler_count();
  reg_writes.clear();
  gif_rec.priv_writes.clear();
  put_u32(COUNT, 1);
  for (u32 entry : {INSTALL_VBLANK, INSTALL_VIF1, INSTALL_GS, INSTALL_TIMER1}) call<u32>(entry);
  EXPECT_EQ(handler_count(), handlers);
  EXPECT_TRUE(reg_writes.empty());
  EXPECT_TRUE(gif_rec.priv_writes.empty());
  EXPECT_EQ(imr_puts.size(), 1u);
  EXPECT_EQ(get_u32(COUNT), 1u);  // the queue is not cleared again
}

TEST_F(Interrupts, VblankInstallerClearsTheQueue) {
  for (u32 a = SLOTS; a < SLOTS + 32; a += 4) put_u32(a, 0x1234);
  plant_queue(3, 2);
  call<u32>(INSTALL_VBLANK);
  for (u32 a = SLOTS; a < SLOTS + 32; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
  EXPECT_EQ(get_u32(READ), 0u);
  EXPECT_EQ(get_u32(COUNT), 0u);
}

TEST_F(Interrupts, Timer1RateProgramsCompareAndRecordsTheRateObtained) {
  struct Case {
    s32 rate;
    u32 compare, obtained;
  };
  const Case cases[] = {
      {60, 153600, 60},
      {7, 1316571, 7},
      {1000, 9216, 1000},
      {7000, 1316, 7003},      // 9216000 / 1316
      {10000000, 0, 0xffffffff},  // compare 0: the processor's divide by zero gives -1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rate);
    reg_writes.clear();
    call<u32>(TIMER1_SET_RATE, k.rate);
    EXPECT_EQ(get_u32(RATE_REQUESTED), u32(k.rate));
    EXPECT_EQ(get_u32(RATE_OBTAINED), k.obtained);
    EXPECT_EQ(reg_writes, (std::vector<std::pair<u32, u64>>{
                              {T1_COUNT, 0}, {T1_COMP, k.compare}, {T1_MODE, 0x5c1}}));
    EXPECT_NE(intc_mask & (1u << 10), 0u);
  }
  reg_writes.clear();
  call<u32>(TIMER1_SET_RATE, 0);
  EXPECT_EQ(reg_writes,
            (std::vector<std::pair<u32, u64>>{{T1_COUNT, 1}, {T1_COMP, 0}, {T1_MODE, 0}}));
  EXPECT_EQ(intc_mask & (1u << 10), 0u);
  EXPECT_EQ(get_u32(RATE_REQUESTED), 1000u * 10000u);  // a stop keeps the last rate words
}

TEST_F(Interrupts, AcknowledgingHandlersClearTheirCauses) {
  // GS: FINISH and SIGNAL are cleared; SIGNAL is masked and unmasked to re-arm it.
  struct Case {
    u64 csr;
    std::vector<std::pair<u32, u64>> writes;
    std::vector<Imr> puts;
  };
  const Case cases[] = {
      {0x551b0000, {}, {}},
      {0x551b0002, {{0x12001000, 2}}, {}},
      {0x551b0001, {{0x12001000, 1}}, {{-0x71, 0x7d0f}, {-0x71, 0x7c0e}}},
      {0x551b0003, {{0x12001000, 2}, {0x12001000, 1}}, {{-0x71, 0x7d0f}, {-0x71, 0x7c0e}}},
  };
  static u64 csr = 0;
  gif_link.priv_read = [](u32) { return csr; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.csr);
    csr = k.csr;
    imr = 0x7c0f;
    imr_puts.clear();
    gif_rec.priv_writes.clear();
    ie_flag = false;
    EXPECT_EQ(call<s32>(GS_IRQ, 0u), 0);
    EXPECT_TRUE(ie_flag);  // handlers end with EI
    EXPECT_EQ(gif_rec.priv_writes, k.writes);
    EXPECT_EQ(imr_puts, k.puts);
  }
  // Timer 1: the equal flag is written back; VIF1: the stall is cancelled.
  mem_store32(T1_MODE, 0x5c1);
  reg_writes.clear();
  ie_flag = false;
  EXPECT_EQ(call<s32>(TIMER1_IRQ, 10u), -1);
  EXPECT_TRUE(ie_flag);
  ASSERT_EQ(reg_writes.size(), 1u);
  EXPECT_EQ(reg_writes[0].first, T1_MODE);
  EXPECT_EQ(reg_writes[0].second & 0x400, 0x400u);
  reg_writes.clear();
  ie_flag = false;
  EXPECT_EQ(call<s32>(VIF1_IRQ, 5u), 0);
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(reg_writes, (std::vector<std::pair<u32, u64>>{{VIF1_FBRST, 8}}));
}

TEST_F(Interrupts, VblankKicksTheOldestFrameWhenBothChannelsAreIdle) {
  call<u32>(INSTALL_VBLANK);
  put_gif_chain(0x100000, 0xa1);
  put_vif1_chain(0x100100, 0xb1);
  put_gif_chain(0x100200, 0xa2);
  put_vif1_chain(0x100300, 0xb2);
  plant_queue(3, 2);  // slot 3, then slot 0: the read index wraps
  plant_slot(3, 0x100100, 0x100000);
  plant_slot(0, 0x100300, 0x100200);
  mem_store32(D_CTRL, 1);

  // Through the interrupt controller as the pump delivers it.
  intc_handlers_run(ctx, 2);
  EXPECT_EQ(labels(gif_rec.path3), (std::vector<u32>{0xa1}));
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1}));
  EXPECT_EQ(get_u32(READ), 0u);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(SLOTS + 24), 0u);
  EXPECT_EQ(get_u32(SLOTS + 28), 0u);
  EXPECT_EQ(get_u32(VIF1_CONTEXT + CTX_STARTED), 1u);
  EXPECT_EQ(get_u32(VIF1_CONTEXT + CTX_LAST), 0x100100u);
  EXPECT_EQ(get_u32(GIF_CONTEXT + CTX_STARTED), 1u);
  EXPECT_EQ(get_u32(GIF_CONTEXT + CTX_LAST), 0x100000u);
  EXPECT_EQ(get_u32(SINCE_KICK), 0u);
  EXPECT_EQ(get_u32(TOTAL), 1u);
  EXPECT_EQ(get_u8(FLAG), 1);

  // The transfers have not been counted finished: the next frame waits, the flag is still set.
  for (int blank = 0; blank < 2; ++blank) {
    put_u8(FLAG, 0);
    intc_handlers_run(ctx, 2);
    EXPECT_EQ(get_u8(FLAG), 1);
    EXPECT_EQ(get_u32(COUNT), 1u);
  }
  busy(VIF1_CONTEXT, 1, 1);  // VIF1 done, GIF still busy
  intc_handlers_run(ctx, 2);
  EXPECT_EQ(get_u32(COUNT), 1u);
  busy(GIF_CONTEXT, 1, 1);
  intc_handlers_run(ctx, 2);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(READ), 1u);
  EXPECT_EQ(labels(gif_rec.path3), (std::vector<u32>{0xa1, 0xa2}));
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1, 0xb2}));
  EXPECT_EQ(get_u32(TOTAL), 5u);
  EXPECT_EQ(get_u32(SINCE_KICK), 0u);

  // An empty queue: the flag only.
  put_u8(FLAG, 0);
  intc_handlers_run(ctx, 2);
  EXPECT_EQ(get_u8(FLAG), 1);
  EXPECT_EQ(labels(gif_rec.path2).size(), 2u);
}

TEST_F(Interrupts, FrameWithoutGifChainStartsOnlyVif1) {
  put_vif1_chain(0x100100, 0xb1);
  put_u32(dma_channel_base(DMA_GIF) + 0x30, 0x5550);
  mem_store32(D_CTRL, 1);
  plant_queue(0, 1);
  plant_slot(0, 0x100100, 0);
  EXPECT_EQ(call<s32>(VBLANK_IRQ, 2u), 0);
  EXPECT_TRUE(gif_rec.path3.empty());
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1}));
  EXPECT_EQ(get_u32(dma_channel_base(DMA_GIF) + 0x30), 0x5550u);  // channel 2 untouched
  EXPECT_EQ(get_u32(GIF_CONTEXT + CTX_STARTED), 0u);
  EXPECT_EQ(get_u32(VIF1_CONTEXT + CTX_STARTED), 1u);
}

// A chain in the page at address 0 is none: a VIF1 chain of none queues no frame (the blank
// would start channel 1 from address 0), a GIF chain of none leaves the frame without one.
TEST_F(Interrupts, AChainOf0IsNone) {
  call<u32>(INSTALL_VBLANK);
  mem_store32(D_CTRL, 1);
  put_vif1_chain(0x100100, 0xb1);
  for (u32 chain : {0u, 0x40u}) {
    call<u32>(SUBMIT, chain, 1u);
    ASSERT_EQ(get_u32(COUNT), 0u) << chain;  // a queued frame would hold the next submission
    EXPECT_EQ(get_u32(SLOTS), 0u) << chain;
    call<u32>(SUBMIT, chain, 2u);
    EXPECT_EQ(get_u32(SLOTS + 4), 0u) << chain;
  }
  call<u32>(SUBMIT, 0x100100u, 1u);
  intc_handlers_run(ctx, 2);
  EXPECT_TRUE(gif_rec.path3.empty());
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1}));
  EXPECT_EQ(get_u32(VIF1_CONTEXT + CTX_LAST), 0x100100u);
}

TEST_F(Interrupts, TwoVblankModeWaitsForTheSecondBlankAfterAKick) {
  put_vif1_chain(0x100100, 0xb1);
  put_vif1_chain(0x100300, 0xb2);
  mem_store32(D_CTRL, 1);
  put_u8(TWO_VBLANK, 1);
  put_u32(SINCE_KICK, 5);
  plant_queue(0, 1);
  plant_slot(0, 0x100100, 0);
  call<s32>(VBLANK_IRQ, 2u);  // long since the last kick: started at once
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1}));
  busy(VIF1_CONTEXT, 1, 1);
  plant_queue(1, 1);
  plant_slot(1, 0x100300, 0);
  call<s32>(VBLANK_IRQ, 2u);  // first blank after the kick
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(SINCE_KICK), 1u);
  call<s32>(VBLANK_IRQ, 2u);  // second
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(labels(gif_rec.path2), (std::vector<u32>{0xb1, 0xb2}));
}

TEST_F(Interrupts, SubmitQueuesAndFromTheSecondFrameWaitsForTheKick) {
  static std::string order;
  gif_link.path3_write = [](const void*, u32 count) { order += "G" + std::to_string(count); };
  gif_link.path2_push = [](const void*) { order += "V"; };
  call<u32>(INSTALL_VBLANK);
  mem_store32(D_CTRL, 1);
  put_gif_chain(0x100000, 0xa1);
  put_vif1_chain(0x100100, 0xb1);
  put_gif_chain(0x100200, 0xa2);
  put_vif1_chain(0x100300, 0xb2);

  // First frame: nothing was ever kicked, so submitting returns with the frame queued.
  call<u32>(SUBMIT, 0x100000u, 2u);
  EXPECT_EQ(get_u32(COUNT), 0u);  // the GIF chain does not count the frame
  call<u32>(SUBMIT, 0x100100u, 1u);
  EXPECT_EQ(get_u32(COUNT), 1u);
  EXPECT_EQ(get_u32(SLOTS), 0x100100u);
  EXPECT_EQ(get_u32(SLOTS + 4), 0x100000u);
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(order, "");

  // The vertical blank starts it: the GIF chain first.
  intc_handlers_run(ctx, 2);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(order, "G2VV");

  // Second frame: the DMA-end handlers counted the transfers; the submission returns only once
  // the vertical blank (raised here, delivered while it spins) has started the frame.
  busy(VIF1_CONTEXT, 1, 1);
  busy(GIF_CONTEXT, 1, 1);
  call<u32>(SUBMIT, 0x100200u, 2u);
  EXPECT_EQ(get_u32(SLOTS + 8 + 4), 0x100200u);
  intc_raise(2);
  call<u32>(SUBMIT, 0x100300u, 1u);
  EXPECT_EQ(get_u32(COUNT), 0u);
  EXPECT_EQ(get_u32(READ), 2u);
  EXPECT_EQ(order, "G2VVG2VV");
  EXPECT_EQ(get_u32(GIF_CONTEXT + CTX_LAST), 0x100200u);
  EXPECT_EQ(get_u32(VIF1_CONTEXT + CTX_LAST), 0x100300u);
}

}  // namespace interrupts_test
