#include "tests/guest/oslib/oslib_test_support.h"
#include "tests/support/low_memory.h"

namespace dma_test {

using namespace guest;
// The library's own register names, ahead of the run-time DMAC's of the same names.
using guest::D_CTRL, guest::D_STAT, guest::D_PCR, guest::D_SQWC, guest::D_RBSR, guest::D_RBOR,
    guest::D_ENABLER, guest::D_ENABLEW;

constexpr u32 CH3 = 0x1000b000, CH5 = 0x1000c000, ENV = 0x1000, CUR = 0x2000, BUF = 0x3000;

class DmaLib : public oslib_test::OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    const u32 blocks[10] = {0x10008000, 0x10009000, 0x1000a000, 0x1000b000, 0x1000b400,
                            0x1000c000, 0x1000c400, 0x1000c800, 0x1000d000, 0x1000d400};
    for (u32 i = 0; i < 10; ++i) {
      put_u32(DMA_CHANNEL_BLOCKS + 4 * i, blocks[i]);
      put_u32(DMA_RESET_FLAGS + 4 * i, i == 5 ? 0 : 1);  // channel 5 is left alone
      put_u8(DMA_STS_CODES + i, u8(i % 4));
      put_u8(DMA_STD_CODES + i, u8((i * 3) % 4));
      put_u8(DMA_MFD_CODES + i, u8((i * 2) % 4));
    }
    put_string(DMA_TIMEOUT_FORMAT, "dma timeout\n");
  }
  void env(u8 source, u8 drain, u8 mfifo, u8 release) {
    put_bytes(ENV, {source, drain, mfifo, release});
    put_u16(ENV + 4, 0x1234);
    put_u16(ENV + 6, 0x5678);
    put_u16(ENV + 8, 0x9abc);
    put_u16(ENV + 10, 0x0def);
    put_u32(ENV + 12, 0x100000);
    put_u32(ENV + 16, 0xfff0);
  }
  u32 reg(u32 a) { return get_u32(a); }
};

TEST_F(DmaLib, EnvironmentRecordsAreCheckedThenWritten) {
  struct Case { u8 source, drain, mfifo, release; s32 result; };
  const Case bad[] = {{10, 0, 0, 0, -1}, {0, 10, 0, 0, -2}, {0, 0, 10, 0, -3}, {0, 0, 0, 7, -4}, {10, 10, 10, 7, -1}};
  put_u32(D_CTRL, 0x700);
  for (const Case& k : bad) {
    env(k.source, k.drain, k.mfifo, k.release);
    EXPECT_EQ(call<s32>(0x108818, ENV), k.result);
    EXPECT_EQ(reg(D_CTRL), 0x700u);  // nothing written
    EXPECT_EQ(reg(D_PCR), 0u);
    EXPECT_EQ(get_u32(DMA_ENV_COPY), 0u);
  }
  env(3, 1, 2, 1);  // STS code 3, STD code 3, MFD code 0; release on with RCYC 0
  EXPECT_EQ(call<s32>(0x108818, ENV), 0);
  EXPECT_EQ(reg(D_CTRL), 3u << 4 | 3u << 6 | 0u << 2 | 2u);
  EXPECT_EQ(reg(D_PCR), 0x12345678u);
  EXPECT_EQ(reg(D_SQWC), 0x0def9abcu);
  EXPECT_EQ(reg(D_RBOR), 0x100000u);
  EXPECT_EQ(reg(D_RBSR), 0xfff0u);
  for (u32 i = 0; i < DMA_ENV_BYTES; ++i) EXPECT_EQ(get_u8(DMA_ENV_COPY + i), get_u8(ENV + i)) << i;
  EXPECT_EQ(call<u32>(0x1089f0, 0x5000u), 0x5000u);
  for (u32 i = 0; i < DMA_ENV_BYTES; ++i) EXPECT_EQ(get_u8(0x5000 + i), get_u8(ENV + i)) << i;
  // Release codes: 6 then 2 leave RCYC 1; 0 clears RELE and keeps RCYC.
  env(0, 0, 0, 6);
  call<s32>(0x108818, ENV);
  EXPECT_EQ(reg(D_CTRL) & 0x702, 0x502u);
  env(0, 0, 0, 2);
  call<s32>(0x108818, ENV);
  EXPECT_EQ(reg(D_CTRL) & 0x702, 0x102u);
  env(0, 0, 0, 0);
  call<s32>(0x108818, ENV);
  EXPECT_EQ(reg(D_CTRL) & 0x702, 0x100u);
}

TEST_F(DmaLib, ResetClearsFlaggedChannelsAndMasks) {
  for (u32 ch : {CH3, CH5}) {
    for (u32 r : {DCH_MADR, DCH_TADR, DCH_ASR0, DCH_ASR1, DCH_SADR, DCH_QWC}) put_u32(ch + r, 0x1230);
  }
  put_u32(D_STAT, 0x3ffu << 16);  // every channel's mask bit on
  put_u32(D_CTRL, 0xffc);
  EXPECT_EQ(call<s32>(0x108738, 0), 0);
  EXPECT_EQ(reg(D_CTRL) & 1, 0u);
  EXPECT_EQ(reg(D_STAT) >> 16, 0xe0u);  // channels 5-7 keep theirs
  for (u32 r : {DCH_MADR, DCH_TADR, DCH_ASR0, DCH_ASR1, DCH_SADR}) {
    EXPECT_EQ(reg(CH3 + r), 0u) << r;
    EXPECT_EQ(reg(CH5 + r), 0x1230u) << r;
  }
  EXPECT_EQ(reg(CH3 + DCH_QWC), 0x1230u);  // QWC is not written
  EXPECT_EQ(reg(D_CTRL), 0xf00u);          // a zero environment; RCYC kept
  EXPECT_EQ(reg(D_PCR), 0u);
  EXPECT_EQ(call<s32>(0x108738, 1), 0);
  EXPECT_EQ(reg(D_CTRL) & 1, 1u);
  EXPECT_EQ(call<s32>(0x108738, 0), 1);  // returns the bit on entry, and keeps it
  EXPECT_EQ(reg(D_CTRL) & 1, 1u);
}

TEST_F(DmaLib, TransfersStartWithTheirModeAndAddresses) {
  struct Case { u32 entry; u32 args; u32 addr_reg; u32 qwc; u32 chcr; };
  put_u32(D_CTRL, 0);  // the controller off: a started channel stays started
  const Case cases[] = {
      {0x108a40, 1, DCH_TADR, 0, 0x105 | 0xf0}, {0x108aa8, 2, DCH_MADR, 7, 0x101 | 0xf0},
      {0x108b20, 2, DCH_MADR, 7, 0x109 | 0xf0}, {0x108b98, 0, 0, 0, 0x104 | 0xf0},
      {0x108be0, 2, DCH_MADR, 7, 0x100 | 0xf0}, {0x108c60, 2, DCH_MADR, 7, 0x108 | 0xf0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    put_u32(CH3 + DCH_CHCR, 0xfd);  // DIR and MOD set, other bits kept; STR clear
    put_u32(CH3 + DCH_MADR, 0), put_u32(CH3 + DCH_TADR, 0), put_u32(CH3 + DCH_QWC, 99);
    if (k.args == 0)
      call<u32>(k.entry, CH3);
    else
      call<u32>(k.entry, CH3, 0x70000020u, 7u);  // a scratchpad address becomes 0x80000020
    EXPECT_EQ(reg(CH3 + DCH_CHCR), k.chcr);
    EXPECT_EQ(reg(CH3 + DCH_QWC), k.qwc);
    if (k.addr_reg) {
      EXPECT_EQ(reg(CH3 + k.addr_reg), 0x80000020u);
    }
    EXPECT_EQ(call<s32>(0x108ce0, CH3, 1), 1);  // still running: the controller is off
  }
  // An address register that reads all ones is not written.
  put_u32(CH3 + DCH_CHCR, 0);
  put_u32(CH3 + DCH_MADR, 0xffffffff);
  call<u32>(0x108aa8, CH3, 0x4000u, 1u);
  EXPECT_EQ(reg(CH3 + DCH_MADR), 0xffffffffu);
  EXPECT_EQ(call<u32>(0x1086b0, 0x100000u), 0x100000u);
  EXPECT_EQ(call<u32>(0x1086b0, 0x70003ff0u), 0x80003ff0u);
}

TEST_F(DmaLib, ForcedStopSuspendsAndRestores) {
  put_u32(CH3 + DCH_CHCR, 0x145);
  put_u32(D_ENABLEW, 0x1201);
  ie_flag = true;
  EXPECT_EQ(call<u32>(0x108d50, CH3), 0x145u);
  EXPECT_EQ(reg(CH3 + DCH_CHCR), 0x45u);
  EXPECT_EQ(reg(D_ENABLER), 0x1201u);
  EXPECT_TRUE(ie_flag);
  ie_flag = false;  // interrupts off on entry stay off
  put_u32(CH3 + DCH_CHCR, 0x145);
  EXPECT_EQ(call<u32>(0x108d50, CH3), 0x145u);
  EXPECT_EQ(reg(CH3 + DCH_CHCR), 0x45u);
  EXPECT_FALSE(ie_flag);
  EXPECT_EQ(call<u32>(0x108de8, CH3, 0x100u), 0u);  // STR before
  EXPECT_EQ(call<u32>(0x108de8, CH3, 0u), 1u);
}

TEST_F(DmaLib, WaitsGiveUpAfterTheirBudget) {
  put_u32(CH3 + DCH_MADR, 0x1000);
  put_u32(CH3 + DCH_CHCR, 0x100);  // running, and nothing ever moves it
  testing::internal::CaptureStderr();
  call<u32>(0x108d18, CH3, 0x2000u, 0, 5u);  // wait for MADR to reach 0x2000, 6 polls at most
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[tty] dma timeout"), std::string::npos) << log;
  EXPECT_EQ(reg(CH3 + DCH_CHCR), 0u);  // stopped
  EXPECT_TRUE(ie_flag);                // the forced stop gave the interrupts back
  EXPECT_EQ(call<s32>(0x108d18, CH3, 0x1000u, 1, 0u), 0);
  EXPECT_EQ(call<s32>(0x108d18, CH3, 0x1001u, 1, 0u), 1);
  // Already done: no wait, no message, no forced stop.
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<s32>(0x108ce0, CH3, 0), 0);
  call<u32>(0x1085b8, CH3);
  call<u32>(0x108628, CH3, 0x800u, 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(call<u32>(0x108a28, 0x1234u), 0u);  // D_STADR has no register here
}

TEST_F(DmaLib, PacketCursor) {
  call<u32>(0x108e00, CUR, BUF);
  EXPECT_EQ(get_u32(CUR + DPC_POS), BUF);
  EXPECT_EQ(get_u32(CUR + DPC_START), BUF);
  EXPECT_EQ(get_u32(CUR + DPC_TAG), 0u);
  EXPECT_EQ(call<u32>(0x108e20, CUR), BUF);  // aligned: nothing written
  call<u32>(0x108e78, CUR, 0xaabbccddu);
  for (u32 i = 4; i < 16; i += 4) put_u32(BUF + i, 0xeeeeeeee);
  EXPECT_EQ(call<u32>(0x108e20, CUR), BUF + 16);
  EXPECT_EQ(get_u32(BUF), 0xaabbccddu);
  for (u32 i = 4; i < 16; i += 4) EXPECT_EQ(get_u32(BUF + i), 0u) << i;
  call<u32>(0x108e90, CUR, 0x1122334455667788ull);
  EXPECT_EQ(get_u32(BUF + 16), 0x55667788u);
  EXPECT_EQ(get_u32(BUF + 20), 0x11223344u);
  EXPECT_EQ(get_u32(CUR + DPC_POS), BUF + 24);
  // An open tag gets the quadword count of what follows it.
  put_u32(CUR + DPC_TAG, BUF + 16);
  put_u32(BUF + 16, 0x70000000);
  put_u32(CUR + DPC_POS, BUF + 52);
  EXPECT_EQ(call<u32>(0x108e20, CUR), BUF + 64);
  EXPECT_EQ(get_u32(BUF + 16), 0x70000002u);
  EXPECT_EQ(get_u32(CUR + DPC_TAG), 0u);
  EXPECT_EQ(call<u32>(0x108e10, CUR), BUF);
  EXPECT_EQ(get_u32(CUR + DPC_POS), BUF);
  put_u32(BUF + 100, 0xffffffff);
  call<u32>(0x1086d8, BUF + 99, 3u);
  EXPECT_EQ(get_u32(BUF + 100), 0xffff0000u);
  EXPECT_EQ(call<u32>(0x108710, 9u), 0x1000d400u);
  EXPECT_EQ(call<u32>(0x108710, 10u), 0u);
  EXPECT_EQ(call<u32>(0x108710, 0xffffffffu), 0u);
}

// A channel table word of 0, and channel arguments that name no channel's registers: nothing is
// cleared, started, waited on or stopped, in the page at address 0 or anywhere (one line each);
// the other channels are reset as before.
TEST_F(DmaLib, AddressesThatNameNoChannelTouchNothing) {
  put_u32(DMA_CHANNEL_BLOCKS + 4 * 2, 0);  // channel 2's block word: 0
  for (u32 r : {DCH_MADR, DCH_TADR, DCH_SADR}) put_u32(CH3 + r, 0x1230);
  test::low_page_plant();
  testing::internal::CaptureStderr();
  call<s32>(0x108738, 0);
  EXPECT_EQ(reg(CH3 + DCH_MADR), 0u);
  for (u32 ch : {0u, 0x40u, 0x10008008u, 0x1000e000u}) {
    SCOPED_TRACE(ch);
    call<u32>(0x108a40, ch, 0x4000u);
    call<u32>(0x108aa8, ch, 0x4000u, 3u);
    call<u32>(0x108b98, ch);
    call<u32>(0x108be0, ch, 0x4000u, 3u);
    call<u32>(0x1085b8, ch);
    call<u32>(0x108628, ch, 0x4000u, 0u);
    EXPECT_EQ(call<s32>(0x108ce0, ch, 1), 0);
    EXPECT_EQ(call<s32>(0x108d18, ch, 0x4000u, 1, 0u), 0);
    EXPECT_EQ(call<u32>(0x108d50, ch), 0u);
    EXPECT_EQ(call<u32>(0x108de8, ch, 0x101u), 0u);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[oslib] DMA channel block (0x00000000)"), std::string::npos) << err;
  EXPECT_EQ(err.find("[io]"), std::string::npos) << err;
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

}  // namespace dma_test
