#include "runtime/core/pump.h"
#include "tests/guest/oslib/kernel_lib_support.h"

namespace {

using test::OslibTest;
using namespace test::os;
using OsIntr = OslibTest;

constexpr u32 INTC_STAT = 0x1000f000;

TEST_F(OsIntr, TheLockNestsThroughTheCallersHabit) {
  EXPECT_EQ(call<s32>(INTR_DISABLED), 0);
  EXPECT_EQ(call<s32>(INTR_DISABLE), 1);  // it turned interrupts off
  EXPECT_FALSE(ie_flag);
  EXPECT_EQ(call<s32>(INTR_DISABLED), 1);
  EXPECT_EQ(call<s32>(INTR_DISABLE), 0);  // already off: the inner section will not re-enable
  EXPECT_EQ(call<s32>(INTR_ENABLE), 0);   // they were off before
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(call<s32>(INTR_ENABLE), 1);  // already on
  EXPECT_TRUE(ie_flag);
}

TEST_F(OsIntr, LockedWrappersPassResultsThroughAndLeaveTheInterruptStateAsTheyFoundIt) {
  struct Case {
    u32 entry;
    bool dmac;    // the DMA-channel mask, else the interrupt-cause mask
    bool enable;  // sets the bit, else clears it
  } cases[] = {
      {0x109e28, false, true},  {0x109dc0, false, false}, {0x109ef8, true, true},
      {0x109e90, true, false},  {0x109f60, false, true},  {0x109f80, false, false},
      {0x109fa0, true, true},   {0x109fc0, true, false},
  };
  for (bool interrupts_on : {true, false}) {
    for (const Case& k : cases) {
      u32& mask = k.dmac ? dmac_mask : intc_mask;
      mask = k.enable ? 0 : 1u << 5;
      ie_flag = interrupts_on;
      EXPECT_EQ(call<s32>(k.entry, 5u), 1) << std::hex << k.entry;  // the bit changed
      EXPECT_EQ(mask, k.enable ? 1u << 5 : 0u) << std::hex << k.entry;
      EXPECT_EQ(call<s32>(k.entry, 5u), 0) << std::hex << k.entry;  // it had nothing to change
      EXPECT_EQ(ie_flag, interrupts_on) << std::hex << k.entry;
    }
  }
}

TEST_F(OsIntr, CacheRangeOperationsReturnAndKeepTheInterruptState) {
  put_u32(0x40000, 0x12345678);
  ctx.cop0[28] = 0x40000;  // TagLo as a cache walk would read it
  for (u32 entry : {0x109bd8u, 0x109c58u, 0x109d18u, 0x109d98u}) {
    for (bool interrupts_on : {true, false}) {
      ie_flag = interrupts_on;
      call<u32>(entry, 0x40040u, 0x40000u);  // start above end
      call<u32>(entry, 0x40000u, 0x40080u);
      EXPECT_EQ(ie_flag, interrupts_on) << std::hex << entry;
    }
  }
  EXPECT_EQ(call<s32>(0x109b30, 0x40000u, 0x40040u), 0);
  EXPECT_EQ(call<s32>(0x109c70, 0x40000u, 0x40040u), 0);
  EXPECT_EQ(get_u32(0x40000), 0x12345678u);  // no cache: memory is never affected
}

// The vertical blank comes from the event pump on the host clock: these run in real time.
using OsVblank = test::GuestTest;

TEST_F(OsVblank, WaitReturnsAfterTheNextBlankEvenWithOneAlreadyPending) {
  intc_stat |= 1u << INTC_VBLANK_START;  // a blank already pending when the wait starts
  const u32 before = vblank_count.load();
  call<u32>(0x109770);
  EXPECT_GT(vblank_count.load(), before);
  EXPECT_EQ(get_u32(INTC_STAT) & 4, 0u);  // the blank it waited for is consumed
  EXPECT_TRUE(ie_flag);

  intc_stat |= 1u << INTC_VBLANK_START;
  const u32 before_flag = vblank_count.load();
  call<u64>(0x109800);
  EXPECT_GT(vblank_count.load(), before_flag);
  EXPECT_EQ(get_u32(INTC_STAT) & 4, 0u);
}

}  // namespace
