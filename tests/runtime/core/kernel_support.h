// Helpers for tests of kernel calls, threads, timers and the pump: the manual clock, kernel
// calls from any context, thread parameter records.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/kernel.h"
#include "runtime/core/pump.h"
#include "runtime/core/state.h"
#include "runtime/core/threads.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/support/guest_fixture.h"

namespace test {

constexpr int64_t MS = 1000000;

class KernelTest : public GuestTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(5 * host::NS_PER_SECOND);
    GuestTest::SetUp();  // takes the time base from the manual clock
    dmac_mask = 0;
    dmac_pending = 0;
  }
  void TearDown() override {
    GuestTest::TearDown();
    host::clock_use_real();
  }

  // A kernel call made from context c (v1 = number, negative for the interrupt forms).
  static s32 sys(GuestContext& c, s32 number, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0,
                 u32 pc = 0x100000) {
    reg_set_s32(c, R_V1, number);
    reg_set_u32(c, R_A0, a0);
    reg_set_u32(c, R_A1, a1);
    reg_set_u32(c, R_A2, a2);
    reg_set_u32(c, R_A3, a3);
    kernel_syscall(c, pc);
    return s32(reg_u32(c, R_V0));
  }
  // The same from the main test context (guest thread 1 unless another thread runs).
  s32 sys(s32 number, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0) {
    return sys(ctx, number, a0, a1, a2, a3);
  }

  // CreateThread with a parameter record at `param`; entry, priority, stack and gp given.
  s32 create_thread(u32 entry, s32 priority, u32 param = 0x10000, u32 gp = 0x3a0000) {
    put_words(param, {0, entry, 0x800000, 0x1000, gp, u32(priority), u32(priority), 0, 0});
    return sys(0x20, param);
  }

  // Steps guest time forward on the manual clock.
  static void advance(int64_t ns) { host::clock_advance_ns(ns); }

  std::vector<std::string> log;
};

}  // namespace test
