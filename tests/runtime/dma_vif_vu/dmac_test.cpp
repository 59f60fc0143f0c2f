/*
 * Drives the DMA controller as guest code would, through stores to its registers, and checks where
 * the quadwords arrive and what the registers, pending causes and stderr show afterwards. A test
 * usually enables the controller, plants data or tags, fills in a channel's addresses and count,
 * and stores CHCR (offset 0x00) last, because STR starts the transfer with whatever the other
 * registers hold. The transfer has finished when that store returns, so the checks follow without
 * waiting. Results come from the recorder that SetUp empties, from the VIF state, or from RAM and
 * the scratchpad.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/host/diag.h"
#include "tests/runtime/dma_vif_vu/dma_fixture.h"

namespace test {
namespace {

using Dmac = DmaTest;

// Values of the tag's ID field, which put_tag shifts to bits 28-30 of the first word: a ref tag of
// 3 quadwords begins 0x30000003, and the IRQ bit sits above the field.
constexpr u32 ID_REFE = 0, ID_CNT = 1, ID_NEXT = 2, ID_REF = 3, ID_REFS = 4, ID_CALL = 5,
              ID_RET = 6, ID_END = 7;

// The offsets are MADR 0x10, QWC 0x20, TADR 0x30, the two return addresses 0x40 and 0x50, and SADR
// 0x80. CHCR is left out because a store there can start a transfer.
TEST_F(Dmac, ChannelRegistersReadBackAsStored) {
  for (int ch = 0; ch < DMA_CHANNELS; ++ch) {
    SCOPED_TRACE(ch);
    chan_write(ch, 0x10, 0x00123450);
    // QWC keeps 16 bits, so 0xabcd1234 reads back as 0x1234.
    chan_write(ch, 0x20, 0xabcd1234);
    chan_write(ch, 0x30, 0x00200010 + ch);
    chan_write(ch, 0x40, 0x11);
    chan_write(ch, 0x50, 0x22);
    // SADR keeps bits 4-13, a quadword-aligned offset within the 16 KiB scratchpad, so all ones
    // read back as 0x3ff0.
    chan_write(ch, 0x80, 0xffffffff);
    chan_write(ch, 0x60, 0x77);  // not a register: ignored, reads 0
    EXPECT_EQ(chan_read(ch, 0x10), 0x00123450u);
    EXPECT_EQ(chan_read(ch, 0x20), 0x1234u);
    EXPECT_EQ(chan_read(ch, 0x30), 0x00200010u + ch);
    EXPECT_EQ(chan_read(ch, 0x40), 0x11u);
    EXPECT_EQ(chan_read(ch, 0x50), 0x22u);
    EXPECT_EQ(chan_read(ch, 0x80), 0x3ff0u);
    EXPECT_EQ(chan_read(ch, 0x60), 0u);
  }
  const u32 plain[] = {D_CTRL, D_PCR, D_SQWC, D_RBSR, D_RBOR};
  for (u32 a : plain) {
    mem_store32(a, 0x5a000000 | a);
    EXPECT_EQ(mem_load32(a), 0x5a000000u | a);
  }
  // This register is written at one address and read at another.
  mem_store32(D_ENABLEW, 0x1201);
  EXPECT_EQ(mem_load32(D_ENABLER), 0x1201u);
  // Through the uncached mirror and with a byte offset in the doubleword.
  EXPECT_EQ(mem_load32(0xb0009010), 0x00123450u);
  // Channel 1's MADR holds 0x00123450; in little-endian order the halfword at byte offset 2 is its
  // upper half.
  EXPECT_EQ(mem_load16(0x10009012), 0x0012u);
}

TEST_F(Dmac, StrWithoutDmaeStoresButDoesNotTransfer) {
  put_ids(0x1000, {1, 2});
  chan_write(DMA_GIF, 0x10, 0x1000);
  chan_write(DMA_GIF, 0x20, 2);
  chan_write(DMA_GIF, 0x00, 0x100);
  EXPECT_EQ(chan_read(DMA_GIF, 0x00), 0x100u);
  EXPECT_TRUE(gif_rec.path3.empty());
  EXPECT_EQ(dmac_pending.load(), 0u);
  dma_enable();
  // MADR and QWC were not consumed by the refused start, so storing CHCR again is enough to move
  // both quadwords.
  chan_write(DMA_GIF, 0x00, 0x100);
  EXPECT_EQ(ids_of(gif_rec.path3), (std::vector<u32>{1, 2}));
}

// A transfer that reads or writes main memory at the page at address 0 follows a word of 0: its
// tag or data there is said ("[null]" lines), once, in the transfer's direction (a channel that
// moves data into memory stores there), and it still moves what it was asked to.
TEST_F(Dmac, TransfersAtThePageAtAddressZeroAreSaid) {
  dma_enable();
  // Builds a case that moves 2 quadwords, hence the 32 bytes in the expected lines. The inner
  // lambda captures by value because it runs after this call has returned.
  const auto normal = [](int channel, u32 madr, u32 chcr) {
    return [=](Dmac& t) {
      t.chan_write(channel, 0x10, madr);
      t.chan_write(channel, 0x20, 2);
      t.chan_write(channel, 0x00, chcr);
    };
  };
  // Direction depends on the channel: the GIF loads and the IPU output and SIF0 store although DIR
  // (CHCR bit 0) is clear in all of them, while SIF2 does either, storing for 0x100 and loading
  // for 0x101.
  struct Case {
    const char* what;
    std::function<void(Dmac&)> start;
    const char* line;  // "" for none
    bool store;
  } cases[] = {
      {"normal transfer from 0", normal(DMA_GIF, 0, 0x100), "[null] load of 32 bytes at 00000000",
       false},
      {"chain whose tag lies at 0x40", [](Dmac& t) {
         // With a count of 0 only the tag fetch touches the page, so 16 bytes are reported. The
         // cases share one set of registers: QWC was run down to 0 by the case before, so no
         // initial block precedes the tag.
         t.put_tag(0x40, ID_END, 0, 0);
         t.chan_write(DMA_GIF, 0x30, 0x40);
         t.chan_write(DMA_GIF, 0x00, 0x104);
       }, "[null] load of 16 bytes at 00000040", false},
      {"chain referring to 0x80", [](Dmac& t) {
         // Here the tag lies outside the page and its single data quadword inside it.
         t.put_tag(0x1000, ID_REFE, 1, 0x80);
         t.chan_write(DMA_GIF, 0x30, 0x1000);
         t.chan_write(DMA_GIF, 0x00, 0x104);
       }, "[null] load of 16 bytes at 00000080", false},
      {"the uncached view of 0x100", normal(DMA_GIF, 0x30000100, 0x100),
       "[null] load of 32 bytes at 00000100", false},
      {"the IPU's output into 0x100", normal(DMA_FROM_IPU, 0x100, 0x100),
       "[null] store of 32 bytes at 00000100", true},
      {"the IOP's SIF0 into 0x200", normal(DMA_SIF0, 0x200, 0x100),
       "[null] store of 32 bytes at 00000200", true},
      {"SIF2 towards memory into 0x300", normal(DMA_SIF2, 0x300, 0x100),
       "[null] store of 32 bytes at 00000300", true},
      {"SIF2 from memory at 0x300", normal(DMA_SIF2, 0x300, 0x101),
       "[null] load of 32 bytes at 00000300", false},
      {"SIF1 from memory at 0x400", normal(DMA_SIF1, 0x400, 0x101),
       "[null] load of 32 bytes at 00000400", false},
      {"normal transfer from 0x1000", normal(DMA_GIF, 0x1000, 0x100), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gif_rec = {};
    host::diag_limits_reset();  // each case's line is the DMAC's, one for each direction
    // The counters keep growing from case to case, so each case compares differences.
    const u64 loads = null_page_reach.loads.load(), stores = null_page_reach.stores.load();
    const NullPageExpected expected;
    testing::internal::CaptureStderr();
    c.start(*this);
    const std::string err = testing::internal::GetCapturedStderr();
    if (*c.line == '\0') {
      EXPECT_EQ(expected.reached(), 0u);
      EXPECT_EQ(err.find("[null]"), std::string::npos) << err;
    } else {
      EXPECT_EQ(null_page_reach.loads.load() - loads, c.store ? 0u : 1u);
      EXPECT_EQ(null_page_reach.stores.load() - stores, c.store ? 1u : 0u);
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
      // One newline means one line in total: no second report for the same transfer and no other
      // diagnostic.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

TEST_F(Dmac, NormalTransferFinishesAndRaisesItsCause) {
  dma_enable();
  put_ids(0x1000, {7, 8, 9});
  chan_write(DMA_GIF, 0x10, 0x1000);
  chan_write(DMA_GIF, 0x20, 3);
  chan_write(DMA_GIF, 0x00, 0x100);
  EXPECT_EQ(ids_of(gif_rec.path3), (std::vector<u32>{7, 8, 9}));
  // Checks all four words of the put_ids pattern, since ids_of looks at the first word alone.
  EXPECT_EQ(gif_rec.path3[1], (Qword{8, ~8u, 24, 0x5a5a0008}));
  // MADR ends just past the data: 0x1000 + 3 * 16 = 0x1030.
  EXPECT_EQ(chan_read(DMA_GIF, 0x10), 0x1030u);
  EXPECT_EQ(chan_read(DMA_GIF, 0x20), 0u);
  EXPECT_EQ(chan_read(DMA_GIF, 0x00), 0u);  // STR cleared
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_GIF);
  EXPECT_EQ(loop_budget.load(), LOOP_BUDGET_RELOAD);  // masked off: no pump request
  EXPECT_EQ(dmac_stats.qwords[DMA_GIF], 3u);

  // The upper half of D_STAT toggles mask bits. The low half is 0 here, so the cause left by the
  // first transfer stays pending.
  mem_store32(D_STAT, 1u << (16 + DMA_GIF));  // unmask channel 2
  chan_write(DMA_GIF, 0x10, 0x1000);
  chan_write(DMA_GIF, 0x20, 1);
  chan_write(DMA_GIF, 0x00, 0x108);  // interleave (bits 2-3 = 2) runs as a normal transfer
  EXPECT_EQ(gif_rec.path3.size(), 4u);
  // Once an unmasked cause is pending the loop budget is 0, which is how the pump is requested.
  EXPECT_EQ(loop_budget.load(), 0);
}

// Dropped data still counts as moved: the statistics grow, MADR advances by 5 * 16 = 0x50 and the
// cause is raised, so a guest waiting for completion goes on.
TEST_F(Dmac, NormalTransfersOnSifAndIpuChannelsAreDropped) {
  dma_enable();
  for (int ch : {3, 4, 5, 6, 7}) {
    chan_write(ch, 0x10, 0x2000);
    chan_write(ch, 0x20, 5);
    chan_write(ch, 0x00, 0x100);
    EXPECT_EQ(dmac_stats.qwords[ch], 5u);
    EXPECT_EQ(chan_read(ch, 0x10), 0x2050u);
  }
  EXPECT_TRUE(gif_rec.path3.empty());
  // Bits 3 to 7, one for each channel in the loop.
  EXPECT_EQ(dmac_pending.load(), 0xf8u);
}

TEST_F(Dmac, DStatClearsPendingAndTogglesMask) {
  // Set directly because a guest store to D_STAT can clear pending bits but not set them.
  dmac_pending = 0x3ff;
  mem_store32(D_STAT, 0x00020000);
  EXPECT_EQ(dmac_mask, 0x2u);
  EXPECT_EQ(mem_load32(D_STAT), 0x000203ffu);
  // Writing 1 to a low-half bit clears that cause: 0x3ff without bit 1 is 0x3fd. The mask half is
  // 0, so the mask does not change.
  mem_store32(D_STAT, 0x00000002);
  EXPECT_EQ(dmac_pending.load(), 0x3fdu);
  EXPECT_EQ(dmac_mask, 0x2u);
  // The mask is XORed, 0x002 ^ 0x306 = 0x304, so bit 1 goes off while 2, 8 and 9 come on. Pending
  // goes from 0x3fd to 0x3f8.
  mem_store32(D_STAT, 0x03060005);  // toggles 1, 2, 8, 9; clears 0 and 2
  EXPECT_EQ(dmac_mask, 0x304u);
  EXPECT_EQ(dmac_pending.load(), 0x3f8u);
  EXPECT_EQ(mem_load32(D_STAT), 0x030403f8u);
}

// One source chain and the state it must leave behind. The tags are planted by a plain function
// pointer, so the lambdas in the table capture nothing and take the fixture as an argument.
struct ChainCase {
  const char* name;
  void (*plant)(DmaTest&);  // tags at 0x1000...
  u32 chcr_extra;
  std::vector<u32> ids;  // data quadwords reaching PATH3, in order
  u32 tadr, madr, asp;  // madr: after the last quadword the last tag moved
};

const ChainCase CHAIN_CASES[] = {
    {"cnt_ref_end",
     [](DmaTest& t) {
       auto& c = t;
       // A cnt tag's data follows it and the next tag follows the data: 0x1000 + 16 + 2 * 16 =
       // 0x1030.
       c.put_tag(0x1000, ID_CNT, 2, 0);
       c.put_ids(0x1010, {1, 2});
       // A ref tag's data lies elsewhere, so the next tag is directly behind this one, at 0x1040.
       c.put_tag(0x1030, ID_REF, 3, 0x2000);
       c.put_ids(0x2000, {10, 11, 12});
       // The end tag ignores its address field: with no data, MADR is left just after the tag at
       // 0x1050, not at 0x5550. TADR stays on the end tag itself.
       c.put_tag(0x1040, ID_END, 0, 0x5550);
     },
     0, {1, 2, 10, 11, 12}, 0x1040, 0x1050, 0},
    {"next_then_end_with_data",
     [](DmaTest& t) {
       auto& c = t;
       // The data follows the tag as with cnt, but the address field names the next tag instead of
       // data.
       c.put_tag(0x1000, ID_NEXT, 1, 0x3000);
       c.put_ids(0x1010, {1});
       c.put_tag(0x3000, ID_END, 1, 0x9990);
       c.put_ids(0x3010, {2});
     },
     0, {1, 2}, 0x3000, 0x3020, 0},
    {"refe_ends",
     [](DmaTest& t) {
       auto& c = t;
       // Unlike end, refe moves TADR past itself, to 0x1010, before stopping.
       c.put_tag(0x1000, ID_REFE, 2, 0x2000);
       c.put_ids(0x2000, {10, 11});
       // Must not be run: with a count of 1 it would add a fourth-column entry to the ids, a
       // quadword after 10 and 11.
       c.put_tag(0x1010, ID_END, 1, 0);
     },
     0, {10, 11}, 0x1010, 0x2020, 0},
    {"refs_like_ref",
     [](DmaTest& t) {
       auto& c = t;
       c.put_tag(0x1000, ID_REFS, 1, 0x2000);
       c.put_ids(0x2000, {10});
       c.put_tag(0x1010, ID_END, 0, 0x40);
     },
     0, {10}, 0x1010, 0x1020, 0},
    {"call_call_ret_ret",
     [](DmaTest& t) {
       auto& c = t;
       // The return address is taken after the call's own data: 0x1000 + 16 + 1 * 16 = 0x1020.
       c.put_tag(0x1000, ID_CALL, 1, 0x3000);  // returns to 0x1020
       c.put_ids(0x1010, {1});
       c.put_tag(0x3000, ID_CALL, 0, 0x4000);  // returns to 0x3010
       // Sends its data first, then pops the inner return address 0x3010. The ret found there pops
       // 0x1020, which brings the stack depth from 2 back to 0.
       c.put_tag(0x4000, ID_RET, 1, 0);
       c.put_ids(0x4010, {3});
       c.put_tag(0x3010, ID_RET, 0, 0);
       c.put_tag(0x1020, ID_END, 1, 0x6600);
       c.put_ids(0x1030, {4});
     },
     0, {1, 3, 4}, 0x1020, 0x1040, 0},
    {"ret_at_depth_zero_ends",
     [](DmaTest& t) {
       auto& c = t;
       // With nothing to pop, ret moves its data and ends the chain. TADR stays at this tag and
       // the address field is ignored.
       c.put_tag(0x1000, ID_RET, 1, 0x7770);
       c.put_ids(0x1010, {1});
       c.put_tag(0x1020, ID_END, 1, 0);
       c.put_ids(0x1030, {2});
     },
     0, {1}, 0x1000, 0x1020, 0},
    {"irq_without_tie_goes_on",
     [](DmaTest& t) {
       auto& c = t;
       c.put_tag(0x1000, ID_CNT, 1, 0, true);
       c.put_ids(0x1010, {1});
       c.put_tag(0x1020, ID_END, 1, 0);
       c.put_ids(0x1030, {2});
     },
     0, {1, 2}, 0x1020, 0x1040, 0},
    {"irq_with_tie_stops",
     [](DmaTest& t) {
       auto& c = t;
       // The tag's data is still moved before the stop, and TADR already points at the tag not yet
       // run, so the guest can resume from there. MADR is also 0x1020 because the data ends where
       // that tag begins.
       c.put_tag(0x1000, ID_CNT, 1, 0, true);
       c.put_ids(0x1010, {1});
       c.put_tag(0x1020, ID_END, 1, 0);
       c.put_ids(0x1030, {2});
     },
     CHCR_TIE, {1}, 0x1020, 0x1020, 0},
    {"spr_bit_reads_scratchpad",
     [](DmaTest& t) {
       auto& c = t;
       // Bit 31 of the address selects the scratchpad, so 0x80000100 means offset 0x100, which the
       // guest sees at 0x70000100.
       c.put_tag(0x1000, ID_REF, 2, 0x80000100);
       c.put_ids(0x70000100, {21, 22});
       c.put_tag(0x1010, ID_END, 0, 0);
     },
     0, {21, 22}, 0x1010, 0x1020, 0},
    {"tag_in_scratchpad",
     [](DmaTest& t) {
       auto& c = t;
       // The SPR bit is kept in the registers: TADR ends as 0x80000200 and MADR as 0x80000200 + 16
       // + 16.
       c.put_tag(0x1000, ID_NEXT, 0, 0x80000200);
       c.put_tag(0x70000200, ID_END, 1, 0);
       c.put_ids(0x70000210, {31});
     },
     0, {31}, 0x80000200, 0x80000220, 0},
};

TEST_F(Dmac, SourceChainTagIds) {
  for (const ChainCase& k : CHAIN_CASES) {
    SCOPED_TRACE(k.name);
    // Run again for each case so that the recorder holds this chain's quadwords alone.
    SetUp();
    dma_enable();
    k.plant(*this);
    chan_write(DMA_GIF, 0x30, 0x1000);
    // 0x104 is STR plus chain mode (bits 2-3 = 1).
    chan_write(DMA_GIF, 0x00, 0x104 | k.chcr_extra);
    EXPECT_EQ(ids_of(gif_rec.path3), k.ids);
    EXPECT_EQ(chan_read(DMA_GIF, 0x30), k.tadr);
    EXPECT_EQ(chan_read(DMA_GIF, 0x10), k.madr);
    // Fields are picked out because the upper half of CHCR now holds bits from the last tag, which
    // differ between cases.
    u32 chcr = chan_read(DMA_GIF, 0x00);
    EXPECT_EQ((chcr >> 4) & 3, k.asp);
    EXPECT_EQ(chcr & CHCR_STR, 0u);
    EXPECT_EQ(dmac_pending.load(), 1u << DMA_GIF);
  }
}

TEST_F(Dmac, ChainKeepsLastTagUpperHalfAndReturnAddresses) {
  dma_enable();
  put_tag(0x1000, ID_CALL, 0, 0x3000);
  put_tag(0x3000, ID_RET, 0, 0);
  put_words(0x1010, {0x7abc0000 | 2, 0x4440, 0, 0});  // end with bits 16-27 set
  chan_write(DMA_GIF, 0x30, 0x1000);
  chan_write(DMA_GIF, 0x00, 0x105);
  // The upper half comes from the end tag 0x7abc0002; the lower half is the stored 0x105 without
  // STR.
  EXPECT_EQ(chan_read(DMA_GIF, 0x00), 0x7abc0005u);
  // The ret has popped this address, yet the register keeps it.
  EXPECT_EQ(chan_read(DMA_GIF, 0x40), 0x1010u);  // ASR0
}

// A QWC that is not 0 when a chain starts describes a block at MADR, which is sent before the
// first tag is read.
TEST_F(Dmac, InitialBlockGoesBeforeTheTags) {
  dma_enable();
  put_ids(0x5000, {50, 51});
  put_tag(0x1000, ID_END, 1, 0);
  put_ids(0x1010, {1});
  chan_write(DMA_GIF, 0x10, 0x5000);
  chan_write(DMA_GIF, 0x20, 2);
  chan_write(DMA_GIF, 0x30, 0x1000);
  chan_write(DMA_GIF, 0x00, 0x104);
  EXPECT_EQ(ids_of(gif_rec.path3), (std::vector<u32>{50, 51, 1}));
  EXPECT_EQ(chan_read(DMA_GIF, 0x20), 0u);
}

// Two return addresses fit. The third call sets the depth to 3 and stops the chain with TADR at
// its target, 0x4000. The tag there is not run, or MADR would be 0x4010.
TEST_F(Dmac, ThirdNestedCallOverflowsAndStops) {
  dma_enable();
  put_tag(0x1000, ID_CALL, 0, 0x2000);
  put_tag(0x2000, ID_CALL, 0, 0x3000);
  put_tag(0x3000, ID_CALL, 0, 0x4000);
  put_tag(0x4000, ID_END, 0, 0);
  testing::internal::CaptureStderr();
  chan_write(DMA_VIF1, 0x30, 0x1000);
  chan_write(DMA_VIF1, 0x00, 0x105);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dmac] ch1 call stack overflow\n");
  EXPECT_EQ(chan_read(DMA_VIF1, 0x30), 0x4000u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x10), 0x3010u);  // after the overflowing call tag
  EXPECT_EQ((chan_read(DMA_VIF1, 0x00) >> 4) & 3, 3u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x40), 0x1010u);
  // The second call had stored 0x2010 here; the overflowing one replaces it.
  EXPECT_EQ(chan_read(DMA_VIF1, 0x50), 0x3010u);
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_VIF1);
}

TEST_F(Dmac, IrqWithTieRaisesCauseForThePump) {
  dma_enable();
  mem_store32(D_STAT, 1u << (16 + DMA_VIF1));
  put_tag(0x1000, ID_CNT, 0, 0, true);
  put_tag(0x1010, ID_END, 0, 0);
  chan_write(DMA_VIF1, 0x30, 0x1000);
  // 0x185 is STR, TIE (0x80), chain mode and DIR, which channel 1 needs set to read from memory.
  chan_write(DMA_VIF1, 0x00, 0x185);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x30), 0x1010u);
  // Mask bit 17 and pending bit 1 both belong to channel 1.
  EXPECT_EQ(mem_load32(D_STAT), 0x00020002u);
  EXPECT_EQ(loop_budget.load(), 0);
}

// TTE is CHCR bit 6 (0x40). The order matters because STROW and STCOL take the four words that
// come after them: each command is the tag's last word, so its operands must be the data quadword
// that follows.
TEST_F(Dmac, TteHandsEachTagsUpperWordsToVifBeforeItsData) {
  dma_enable();
  // cnt tag carrying NOP, STROW; its one quadword of data is the row.
  put_tag(0x1000, ID_CNT, 1, 0, false, 0x00000000, 0x30000000);
  put_words(0x1010, {11, 22, 33, 44});
  // end tag carrying MARK 0x1234 and STCOL; data is the column.
  put_tag(0x1020, ID_END, 1, 0, false, 0x07001234, 0x31000000);
  put_words(0x1030, {5, 6, 7, 8});
  chan_write(DMA_VIF1, 0x30, 0x1000);
  chan_write(DMA_VIF1, 0x00, 0x145);
  const VifState& v = vif_state[1];
  EXPECT_EQ(v.row[0], 11u);
  EXPECT_EQ(v.row[3], 44u);
  EXPECT_EQ(v.mark, 0x1234u);
  EXPECT_EQ(v.col[2], 7u);
  EXPECT_EQ(dmac_stats.qwords[DMA_VIF1], 4u);  // two data quadwords and two tags
}

TEST_F(Dmac, WithoutTteTagWordsStayOutOfTheVif) {
  dma_enable();
  put_tag(0x1000, ID_END, 0, 0, false, 0x07001234, 0);
  chan_write(DMA_VIF1, 0x30, 0x1000);
  // The same start as above without bit 6: the MARK in the tag would set 0x1234 if it got through.
  chan_write(DMA_VIF1, 0x00, 0x105);
  EXPECT_EQ(vif_state[1].mark, 0u);
}

// Channel 1 with DIR clear runs towards memory: QWC quadwords of VIF1's output FIFO land at
// MADR, what is left waits for the next read, and a read the FIFO cannot fill writes only what
// it holds.
TEST_F(Dmac, ChannelOneTowardsMemoryMovesTheFifoIntoMemory) {
  dma_enable();
  gif_rec.fifo = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  // The filler covers both destinations and the memory behind them, so a quadword written too far
  // shows up.
  for (u32 a = 0x2000; a < 0x3040; a += 4) put_u32(a, 0xeeeeeeee);
  chan_write(DMA_VIF1, 0x10, 0x2000);
  chan_write(DMA_VIF1, 0x20, 2);
  chan_write(DMA_VIF1, 0x00, 0x100);
  EXPECT_EQ(qword(mem_host_ptr(0x2000)), (Qword{1, 2, 3, 4}));
  EXPECT_EQ(qword(mem_host_ptr(0x2010)), (Qword{5, 6, 7, 8}));
  EXPECT_EQ(get_u32(0x2020), 0xeeeeeeeeu);
  EXPECT_EQ(gif_rec.fifo.size(), 1u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x10), 0x2020u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x20), 0u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x00), 0u);  // STR cleared
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_VIF1);
  EXPECT_EQ(dmac_stats.qwords[DMA_VIF1], 2u);

  testing::internal::CaptureStderr();
  chan_write(DMA_VIF1, 0x10, 0x3000);
  chan_write(DMA_VIF1, 0x20, 2);
  chan_write(DMA_VIF1, 0x00, 0x100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[dmac] ch1 read 1 of 2 qw from the VIF1 FIFO into 00003000\n");
  EXPECT_EQ(qword(mem_host_ptr(0x3000)), (Qword{9, 10, 11, 12}));
  EXPECT_EQ(get_u32(0x3010), 0xeeeeeeeeu);
  // MADR moves on by the full count of 2 although a single quadword was written.
  EXPECT_EQ(chan_read(DMA_VIF1, 0x10), 0x3020u);
  EXPECT_EQ(gif_rec.fifo_reads, (std::vector<u32>{2, 2}));
  // A count past the end of RAM asks only for what fits.
  gif_rec.fifo = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // This is the last quadword of the 32 MiB of RAM, so 1 of the 2 requested fits.
  chan_write(DMA_VIF1, 0x10, 0x1fffff0);
  chan_write(DMA_VIF1, 0x20, 2);
  testing::internal::CaptureStderr();
  chan_write(DMA_VIF1, 0x00, 0x100);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gif_rec.fifo_reads.back(), 1u);
  EXPECT_EQ(qword(mem_host_ptr(0x1fffff0)), (Qword{1, 2, 3, 4}));
}

// Towards memory with nothing in the FIFO, memory stays as it is and none of it reaches VIF1,
// in normal or chain mode; the same words sent from memory (DIR set) do reach it.
TEST_F(Dmac, ChannelOneTowardsMemoryNeverFeedsMemoryIntoVif1) {
  dma_enable();
  // MARK 0x1234 and a DIRECT packet of one quadword, then its GIF tag; as a chain, an end tag
  // whose upper words carry MARK 0x4321.
  put_words(0x2000, {0x07001234, 0x50000001, 0, 0, 0x8001, 0x10000000, 0xe, 0});
  put_tag(0x3000, ID_END, 0, 0, false, 0x07004321, 0);
  // 0x1020 bytes from 0x2000 reach past the tag at 0x3000, so one comparison covers both the block
  // and the chain.
  std::vector<u8> before(0x1020);
  mem_read_block(0x2000, before.data(), before.size());
  testing::internal::CaptureStderr();
  chan_write(DMA_VIF1, 0x10, 0x2000);
  chan_write(DMA_VIF1, 0x20, 2);
  chan_write(DMA_VIF1, 0x00, 0x100);
  chan_write(DMA_VIF1, 0x30, 0x3000);
  // TTE is set and DIR clear: were the tag read as a source, its MARK would show in VIF1.
  chan_write(DMA_VIF1, 0x00, 0x144);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[dmac] ch1 read 0 of 2 qw from the VIF1 FIFO into 00002000\n"
            "[dmac] ch1 destination-chain not implemented\n");
  std::vector<u8> after(before.size());
  mem_read_block(0x2000, after.data(), after.size());
  EXPECT_EQ(after, before);
  EXPECT_EQ(vif_state[1].mark, 0u);
  EXPECT_TRUE(gif_rec.path2.empty());
  // Nothing was moved, so nothing is counted, even though MADR advances over the requested 2
  // quadwords.
  EXPECT_EQ(dmac_stats.qwords[DMA_VIF1], 0u);
  EXPECT_EQ(chan_read(DMA_VIF1, 0x10), 0x2020u);
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_VIF1);

  chan_write(DMA_VIF1, 0x10, 0x2000);
  chan_write(DMA_VIF1, 0x20, 2);
  // The same block with DIR set. The first quadword holds MARK, DIRECT and two NOPs, and the
  // second is the one that DIRECT passes to PATH2.
  chan_write(DMA_VIF1, 0x00, 0x101);
  EXPECT_EQ(vif_state[1].mark, 0x1234u);
  EXPECT_EQ(gif_rec.path2.size(), 1u);
  // TADR is not stored again; it still holds 0x3000 after the refused chain.
  chan_write(DMA_VIF1, 0x00, 0x145);
  EXPECT_EQ(vif_state[1].mark, 0x4321u);
}

TEST_F(Dmac, ScratchpadChannelsWrapAtTheScratchpadEnd) {
  dma_enable();
  put_ids(0x2000, {1, 2, 3, 4});
  // The transfer starts two quadwords before the end, so ids 3 and 4 land at offsets 0 and 0x10.
  // SADR wraps as well: 0x3fe0 + 0x40 = 0x4020 becomes 0x20.
  chan_write(DMA_TO_SPR, 0x80, 0x3fe0);
  chan_write(DMA_TO_SPR, 0x10, 0x2000);
  chan_write(DMA_TO_SPR, 0x20, 4);
  chan_write(DMA_TO_SPR, 0x00, 0x100);
  EXPECT_EQ(get_u32(0x70003fe0), 1u);
  EXPECT_EQ(get_u32(0x70003ff0), 2u);
  EXPECT_EQ(get_u32(0x70000000), 3u);
  EXPECT_EQ(get_u32(0x70000010), 4u);
  EXPECT_EQ(chan_read(DMA_TO_SPR, 0x80), 0x20u);
  EXPECT_EQ(chan_read(DMA_TO_SPR, 0x10), 0x2040u);

  // Reads back across the same edge: id 2 from 0x3ff0, then 3 and 4 from the start.
  chan_write(DMA_FROM_SPR, 0x80, 0x3ff0);
  chan_write(DMA_FROM_SPR, 0x10, 0x8000);
  chan_write(DMA_FROM_SPR, 0x20, 3);
  chan_write(DMA_FROM_SPR, 0x00, 0x100);
  EXPECT_EQ(get_u32(0x8000), 2u);
  EXPECT_EQ(get_u32(0x8010), 3u);
  EXPECT_EQ(get_u32(0x8020), 4u);
  EXPECT_EQ(get_u32(0x8024), ~4u);
  EXPECT_EQ(chan_read(DMA_FROM_SPR, 0x80), 0x20u);
  EXPECT_EQ(dmac_pending.load(), (1u << 8) | (1u << 9));
}

// Quadword j of a scratchpad transfer goes to SADR + 16 j, wrapped: a transfer of more than the
// scratchpad leaves the last quadwords written; one whose source is the scratchpad itself reads
// each quadword after the ones before it were written.
TEST_F(Dmac, ScratchpadCopiesGoInQuadwordOrder) {
  dma_enable();
  std::vector<u32> ids;
  // The scratchpad holds 1024 quadwords, so the last 2 of these 1026 go over the first 2.
  for (u32 j = 0; j < 1026; ++j) ids.push_back(1000 + j);
  for (u32 j = 0; j < 1026; ++j) put_ids(0x20000 + 16 * j, {ids[j]});
  chan_write(DMA_TO_SPR, 0x80, 0x3ff0);
  chan_write(DMA_TO_SPR, 0x10, 0x20000);
  chan_write(DMA_TO_SPR, 0x20, 1026);
  chan_write(DMA_TO_SPR, 0x00, 0x100);
  EXPECT_EQ(get_u32(0x70003ff0), 1024u + 1000u);  // written first by quadword 0, then by 1024
  EXPECT_EQ(get_u32(0x70000000), 1025u + 1000u);
  EXPECT_EQ(get_u32(0x70000010), 2u + 1000u);
  EXPECT_EQ(get_u32(0x70003fe0), 1023u + 1000u);
  // 0x3ff0 + 1026 * 16 = 0x8010, which wraps to 0x10.
  EXPECT_EQ(chan_read(DMA_TO_SPR, 0x80), 0x10u);

  put_ids(0x70000000, {1, 2, 3, 4, 5});
  chan_write(DMA_TO_SPR, 0x80, 0x10);
  // The source is scratchpad offset 0 and the destination one quadword further on, so each step
  // reads what the step before wrote and id 1 spreads through all five places. Copying the block
  // as a whole would leave 1, 1, 2, 3, 4.
  chan_write(DMA_TO_SPR, 0x10, 0x80000000);
  chan_write(DMA_TO_SPR, 0x20, 4);
  chan_write(DMA_TO_SPR, 0x00, 0x100);
  for (u32 j = 0; j < 5; ++j) EXPECT_EQ(get_u32(0x70000000 + 16 * j), 1u) << j;

  // Out of the scratchpad across its end, into memory.
  put_ids(0x70003fe0, {7, 8});
  put_ids(0x70000000, {9});
  chan_write(DMA_FROM_SPR, 0x80, 0x3fe0);
  chan_write(DMA_FROM_SPR, 0x10, 0x30000);
  chan_write(DMA_FROM_SPR, 0x20, 3);
  chan_write(DMA_FROM_SPR, 0x00, 0x100);
  EXPECT_EQ(qword(g_ram + 0x30000), (Qword{7, ~7u, 21, 0x5a5a0007}));
  EXPECT_EQ(get_u32(0x30010), 8u);
  EXPECT_EQ(get_u32(0x30020), 9u);
}

// The block at MADR comes first, then the data of each tag, packed without gaps. The tags
// themselves are not copied: three quadwords take SADR from 0x100 to 0x130.
TEST_F(Dmac, ToScratchpadSourceChainCopiesBlockAndTagData) {
  dma_enable();
  put_ids(0x5000, {50});
  put_tag(0x1000, ID_CNT, 1, 0);
  put_ids(0x1010, {1});
  put_tag(0x1020, ID_REF, 1, 0x6000);
  put_ids(0x6000, {60});
  put_tag(0x1030, ID_END, 0, 0);
  chan_write(DMA_TO_SPR, 0x80, 0x100);
  chan_write(DMA_TO_SPR, 0x10, 0x5000);
  chan_write(DMA_TO_SPR, 0x20, 1);
  chan_write(DMA_TO_SPR, 0x30, 0x1000);
  chan_write(DMA_TO_SPR, 0x00, 0x104);
  EXPECT_EQ(get_u32(0x70000100), 50u);
  EXPECT_EQ(get_u32(0x70000110), 1u);
  EXPECT_EQ(get_u32(0x70000120), 60u);
  EXPECT_EQ(chan_read(DMA_TO_SPR, 0x80), 0x130u);
}

TEST_F(Dmac, DestinationChainsAreReportedAndMoveNothing) {
  dma_enable();
  put_tag(0x1000, ID_CNT, 1, 0);
  put_ids(0x1010, {1});
  // A marker at the place channel 8 would read from. MADR points at the tag, so moving anything
  // would overwrite the word checked after the loop.
  put_words(0x70000000, {0xdead, 0, 0, 0});
  for (int ch : {DMA_SIF0, DMA_FROM_SPR}) {
    testing::internal::CaptureStderr();
    chan_write(ch, 0x30, 0x1000);
    chan_write(ch, 0x10, 0x1000);
    chan_write(ch, 0x00, 0x104);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[dmac] ch" + std::to_string(ch) + " destination-chain not implemented\n");
    EXPECT_EQ(chan_read(ch, 0x00) & CHCR_STR, 0u);
  }
  EXPECT_EQ(get_u32(0x1000), (ID_CNT << 28) | 1u);
  // A refused chain still raises its cause, here for channels 5 and 8, so that a guest waiting for
  // it is not stuck.
  EXPECT_EQ(dmac_pending.load(), (1u << 5) | (1u << 8));
}

TEST_F(Dmac, GuestCountsNeverReachPastTheirRegion) {
  dma_enable();
  put_ids(0x1fffff0, {77});
  // Normal transfer of 0xffff quadwords from the last quadword of RAM.
  testing::internal::CaptureStderr();
  chan_write(DMA_GIF, 0x10, 0x1fffff0);
  chan_write(DMA_GIF, 0x20, 0xffff);
  chan_write(DMA_GIF, 0x00, 0x100);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ids_of(gif_rec.path3), (std::vector<u32>{77}));
  EXPECT_NE(err.find("[dmac] ch2 transfer at 01fffff0 of 65535 qw clipped to 1"),
            std::string::npos);

  // A ref from near the scratchpad's end, a cnt whose data runs past RAM.
  gif_rec.path3.clear();
  put_ids(0x70003fe0, {91, 92});
  // A source address does not wrap at the scratchpad's end as SADR does: 2 of the 100 quadwords
  // are sent and the rest are cut.
  put_tag(0x1000, ID_REF, 100, 0x80003fe0);
  put_tag(0x1010, ID_NEXT, 0, 0x1ffffe0);
  // Its data starts at the last quadword of RAM, so 1 of 0xffff fits. The next tag address still
  // uses the full count: 0x1fffff0 + 0xffff0 wraps to 0xfffe0.
  put_tag(0x1ffffe0, ID_CNT, 0xffff, 0);
  put_ids(0x1fffff0, {78});
  testing::internal::CaptureStderr();
  chan_write(DMA_GIF, 0x30, 0x1000);
  chan_write(DMA_GIF, 0x00, 0x104);
  (void)testing::internal::GetCapturedStderr();
  // The cnt's next tag address wraps inside RAM; the chain ends there at a zero (refe) tag.
  EXPECT_EQ(ids_of(gif_rec.path3), (std::vector<u32>{91, 92, 78}));

  // Scratchpad copies clip on the RAM side.
  put_ids(0x70000000, {5, 6});
  chan_write(DMA_FROM_SPR, 0x80, 0);
  chan_write(DMA_FROM_SPR, 0x10, 0x1ffffe0);
  chan_write(DMA_FROM_SPR, 0x20, 0x400);
  testing::internal::CaptureStderr();
  chan_write(DMA_FROM_SPR, 0x00, 0x100);
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(0x1ffffe0), 5u);
  EXPECT_EQ(get_u32(0x1fffff0), 6u);
  // SADR advances by the requested count, not the clipped one: 0x400 * 16 = 0x4000 wraps to 0,
  // where the 2 quadwords moved would have given 0x20.
  EXPECT_EQ(chan_read(DMA_FROM_SPR, 0x80), 0u);
  EXPECT_EQ(dmac_pending.load() & (1u << 8), 1u << 8);
}

TEST_F(Dmac, RunawayChainIsCutAtTheTagLimit) {
  dma_enable();
  // With a count of 0 the chain moves no data, so a limit on quadwords could not stop it; the
  // limit on tags does, without a message. The channel then finishes like any other, with STR
  // clear and its cause raised.
  put_tag(0x1000, ID_NEXT, 0, 0x1000);  // points at itself
  chan_write(DMA_GIF, 0x30, 0x1000);
  testing::internal::CaptureStderr();
  chan_write(DMA_GIF, 0x00, 0x104);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(chan_read(DMA_GIF, 0x00) & CHCR_STR, 0u);
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_GIF);
}

// A self-pointing tag that carries 1 MiB each time (a terabyte within the tag limit) stops once
// the chain has moved the quadword limit, with its line.
TEST_F(Dmac, RunawayChainIsCutAtTheQuadwordLimit) {
  // Static so that the lambda can use it without a capture, and set to 0 separately because a
  // static keeps its value if the test is repeated.
  static u64 path3_qwords;
  path3_qwords = 0;
  // Counts instead of recording, which would copy more than 64 MiB into the recorder.
  gif_link.path3_write = [](const void*, u32 count) { path3_qwords += count; };
  dma_enable();
  put_tag(0x1000, ID_NEXT, 0xffff, 0x1000);
  chan_write(DMA_GIF, 0x30, 0x1000);
  testing::internal::CaptureStderr();
  chan_write(DMA_GIF, 0x00, 0x104);
  const std::string err = testing::internal::GetCapturedStderr();
  // Rounds up, because the tag that crosses the limit is still sent whole: 64 tags give 4194240,
  // just below 4194304, so the chain stops after 65 tags and 4259775 quadwords.
  const u64 tags = (DMA_KICK_QWORD_LIMIT + 0xfffe) / 0xffff;  // the tag that reaches the limit
  EXPECT_EQ(path3_qwords, tags * 0xffff);
  EXPECT_EQ(err, "[dmac] ch2 chain cut after " + std::to_string(tags * 0xffff) +
                     " qw (limit 4194304), next tag at 00001000\n");
  EXPECT_EQ(chan_read(DMA_GIF, 0x00) & CHCR_STR, 0u);
  EXPECT_EQ(dmac_pending.load(), 1u << DMA_GIF);
  // A chain below the limit is whole: 63 tags of 0xffff and an end tag.
  path3_qwords = 0;
  // 63 * 65535 = 4128705 quadwords stay below the limit. Each ref reads the same range, which lies
  // within RAM and so is not clipped.
  for (u32 i = 0; i < 63; ++i) put_tag(0x2000 + 16 * i, ID_REF, 0xffff, 0x100000);
  put_tag(0x2000 + 16 * 63, ID_END, 0, 0);
  chan_write(DMA_GIF, 0x30, 0x2000);
  testing::internal::CaptureStderr();
  chan_write(DMA_GIF, 0x00, 0x104);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(path3_qwords, 63u * 0xffff);
  EXPECT_EQ(chan_read(DMA_GIF, 0x30), 0x2000u + 16 * 63);
}

// A quadword stored in a FIFO window is handled at once, without a DMA channel, and the windows
// respond at more than their first address.
TEST_F(Dmac, FifoWindowsFeedVifsAndGif) {
  alignas(16) u32 q[4] = {0x30000000, 1, 2, 3};  // STROW, then three of its words
  // STROW needs four words and gets three here, so VIF1 has to keep the unfinished command until
  // the next store.
  mem_store128(0x10005000, q);
  alignas(16) u32 r[4] = {4, 0x07000042, 0, 0};  // last row word, MARK
  mem_store128(0x10005ff0, r);
  EXPECT_EQ(vif_state[1].row[3], 4u);
  EXPECT_EQ(vif_state[1].mark, 0x42u);
  alignas(16) u32 m[4] = {0x07000011, 0, 0, 0};
  mem_store128(0x10004010, m);
  EXPECT_EQ(vif_state[0].mark, 0x11u);
  alignas(16) u32 g[4] = {0x8001, 0, 0, 0};
  // The GIF window reached through the uncached mirror.
  mem_store128(0xb0006000, g);
  EXPECT_EQ(gif_rec.path3.size(), 1u);
  EXPECT_EQ(gif_rec.path3[0][0], 0x8001u);
}

TEST_F(Dmac, GsPrivilegedRangeGoesToTheGs) {
  mem_store64(0x12001000, 0x0000000100000200ull);
  mem_store32(0x120000a0, 0x77);
  ASSERT_EQ(gif_rec.priv_writes.size(), 2u);
  EXPECT_EQ(gif_rec.priv_writes[0], (std::pair<u32, u64>{0x12001000, 0x0000000100000200ull}));
  EXPECT_EQ(gif_rec.priv_writes[1].first, 0x120000a0u);
  // The GS is asked for the whole doubleword at 0x12001000, and the load at offset 4 takes the
  // upper half of the recorder's answer.
  EXPECT_EQ(mem_load32(0x12001004), 0xfeedfaceu);
  EXPECT_EQ(gif_rec.priv_reads, (std::vector<u32>{0x12001000}));
  testing::internal::CaptureStderr();
  mem_store32(0x12002000, 1);  // past the range: unknown I/O
  EXPECT_EQ(gif_rec.priv_writes.size(), 2u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[io] w32 12002000"), std::string::npos);
}

// A guest loop that waits for busy bits or FIFO counts here to reach zero therefore ends on its
// first read.
TEST_F(Dmac, StatusReadsOfGifAndVifAreZero) {
  for (u32 a : {0x10003020u, 0x10003800u, 0x10003c00u}) EXPECT_EQ(mem_load32(a), 0u);
}

TEST_F(Dmac, TraceLines) {
  setenv("PS2_TRACE", "1", 1);
  setenv("PS2_VIFTRACE", "1", 1);
  vsync_count = 1501;
  dma_enable();
  // A count of 0 keeps channel 9's output to the start and end of its chain.
  put_tag(0x1000, ID_END, 0, 0x40);
  testing::internal::CaptureStderr();
  chan_write(DMA_TO_SPR, 0x30, 0x1000);
  chan_write(DMA_TO_SPR, 0x00, 0x104);
  chan_write(DMA_GIF, 0x10, 0x2000);
  chan_write(DMA_GIF, 0x20, 2);
  chan_write(DMA_GIF, 0x00, 0x100);
  std::string err = testing::internal::GetCapturedStderr();
  // Unset before the checks so that tracing does not carry over into later tests of the same
  // process.
  unsetenv("PS2_TRACE");
  unsetenv("PS2_VIFTRACE");
  // The chain's closing line shows CHCR with the end tag's bits merged in and STR still set, so it
  // is written before STR is cleared. The GIF transfer adds its PATH3 line, with the vsync count
  // as the frame number.
  EXPECT_EQ(err,
            "[dma] ch9 start chcr=00000104 madr=00000000 qwc=0 tadr=00001000\n"
            "[dma] ch9 chain done chcr=70000104 tadr=00001000 madr=00001010\n"
            "[path3] f1501 2 qw\n");
}

}  // namespace
}  // namespace test
