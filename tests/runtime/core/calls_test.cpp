/*
 * Checks how a guest address turns into a host function and what surrounds such a call: the table
 * lookup, dispatch with overrides, the fatal path for an address that starts no function, handler
 * runs and the loop hook. The plain lookup tests use a small table of their own or walk
 * guest_function_table. The Calls tests install host lambdas with on_call and then enter them by
 * address. Registers travel through the fixture's ctx, so most checks read it once the call has
 * returned.
 */
#include "tests/support/guest_fixture.h"

#include "runtime/core/state.h"

namespace {

using test::GuestTest;
using Calls = GuestTest;

// A synthetic table: the lookup is the same code the production table goes through.
void noop(GuestContext&) {}
void other(GuestContext&) {}
// Starts ascend and each row begins where the one before ends. noop stands in two rows so that one
// body can be looked up from two starts.
const GuestFunctionEntry TABLE[] = {
    {0x100000, 0x100010, noop}, {0x100010, 0x100100, other}, {0x100100, 0x100200, noop}};

TEST(GuestFunctionLookup, UpperBoundCountsStartsAtOrBelow) {
  struct Case {
    u32 pc;
    u32 count;
  } cases[] = {{0x0, 0}, {0xffffc, 0}, {0x100000, 1}, {0x100004, 1},
               {0x100010, 2}, {0x100100, 3}, {0xffffffff, 3}};
  // The result is a count, so the matching row is count - 1: 0x100004 gives 1, which is row 0. The
  // end column plays no part, since 0xffffffff still gives 3 although the last row ends at
  // 0x100200.
  for (const Case& c : cases)
    EXPECT_EQ(guest_function_upper_bound(TABLE, 3, c.pc), c.count) << std::hex << c.pc;
  EXPECT_EQ(guest_function_upper_bound(TABLE, 0, 0x100000), 0u);
}

TEST(GuestFunctionTable, IsSortedWithUniqueStarts) {
  ASSERT_GT(guest_function_count, 0u);
  // The strict comparison rejects duplicate starts as well as rows out of order. An upper bound
  // only has a meaning on ascending starts.
  for (u32 i = 1; i < guest_function_count; ++i)
    EXPECT_LT(guest_function_table[i - 1].start, guest_function_table[i].start);
  EXPECT_EQ(guest_boot_address, 0x293b70u);
}

TEST_F(Calls, CallReachesTheEntryAndRecordsIt) {
  int hits = 0;
  on_call(0x200000, [&](GuestContext& c) {
    ++hits;
    reg_set_u32(c, R_V0, reg_u32(c, R_A0) + 1);
  });
  // The argument arrives in a0 and the result is read from v0, so 41 comes back as 42.
  EXPECT_EQ(call<u32>(0x200000, 41u), 42u);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(ctx.cur_func, 0x200000u);
}

// The two starts give n = 1 and n = 3. The rows differ but hold the same function pointer.
TEST(GuestFunctionLookup, SharedBodyIsFoundAtEachStart) {
  for (u32 pc : {0x100000u, 0x100100u}) {
    u32 n = guest_function_upper_bound(TABLE, 3, pc);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(TABLE[n - 1].start, pc);
    EXPECT_EQ(TABLE[n - 1].fn, &noop);
  }
}

TEST_F(Calls, ExistsForTableEntriesAndOverridesOnly) {
  ASSERT_GT(guest_function_count, 0u);
  const u32 first = guest_function_table[0].start;
  EXPECT_TRUE(guest_function_exists(first));
  // first + 4 may be an entry in its own right, so the expected value is taken from
  // guest_function_find instead of being fixed.
  EXPECT_EQ(guest_function_exists(first + 4), guest_function_find(first + 4) != nullptr);
  EXPECT_FALSE(guest_function_exists(0x000ff000));
  EXPECT_FALSE(guest_function_exists(0xffffffff));
  on_call(0x000ff000, [](GuestContext&) {});
  EXPECT_TRUE(guest_function_exists(0x000ff000));
}

TEST_F(Calls, ProductionEntriesAreFoundByExactStartOnly) {
  for (u32 i = 0; i < guest_function_count; ++i) {
    EXPECT_EQ(guest_function_find(guest_function_table[i].start), guest_function_table[i].fn);
    // The next word is no entry, unless a one-instruction stub starts right before its target.
    const bool next_is_entry = i + 1 < guest_function_count &&
                               guest_function_table[i + 1].start == guest_function_table[i].start + 4;
    if (!next_is_entry) {
      EXPECT_EQ(guest_function_find(guest_function_table[i].start + 4), nullptr);
    }
  }
}

TEST_F(Calls, NonEntryAddressDumpsRamAndNamesTheNearestEntry) {
  // This marker goes into RAM before the fatal call so that it can be found again in the dump.
  put_u32(0x1000, 0xcafef00d);
  ASSERT_GT(guest_function_count, 0u);
  const u32 first = guest_function_table[0].start;
  reg_set_u32(ctx, R_RA, 0x00112233);
  EXPECT_GUEST_FATAL(
      {
        ps2_call(ctx, first + 4);
      },
      "ps2_call: no function starts at 0x[0-9a-f]{8} \\(nearest 0x[0-9a-f]{8}, ra=0x00112233\\); RAM "
      "saved to ramdump.bin");
  char expect[96];
  // The pattern is built at run time because the nearest start depends on the table. The
  // parentheses are escaped because it is matched as a regular expression.
  std::snprintf(expect, sizeof expect, "no function starts at 0x%08x \\(nearest 0x%08x,", first + 4,
                first);
  EXPECT_GUEST_FATAL(ps2_call(ctx, first + 4), expect);
  // Below the first entry there is no nearest entry.
  EXPECT_GUEST_FATAL(ps2_call(ctx, 0x4), "starts at 0x00000004 \\(nearest 0x00000000,");
  // The death test's child left the RAM image behind.
  std::FILE* f = std::fopen("ramdump.bin", "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), long(RAM_SIZE));
  u32 word = 0;
  // The dump is a flat image from guest address 0, so the file offset equals the address of the
  // marker.
  std::fseek(f, 0x1000, SEEK_SET);
  ASSERT_EQ(std::fread(&word, 4, 1, f), 1u);
  EXPECT_EQ(word, 0xcafef00du);
  std::fclose(f);
}

TEST_F(Calls, HandlerRunKeepsRegistersButPassesVu0Back) {
  reg_set_u32(ctx, R_S0, 0x1111);
  reg_set_u32(ctx, R_SP, 0x1ffe000);
  reg_set_u32(ctx, R_RA, 0x123400);
  u32 seen[6] = {};
  on_call(0x400000, [&](GuestContext& h) {
    seen[0] = reg_u32(h, R_A0);
    seen[1] = reg_u32(h, R_A1);
    seen[2] = reg_u32(h, R_A2);
    seen[3] = reg_u32(h, R_GP);
    seen[4] = reg_u32(h, R_SP);
    seen[5] = reg_u32(h, R_RA);
    EXPECT_EQ(h.gpr[R_A0].d[0], 0xffffffff80000000ull);  // sign-extended
    reg_set_u32(h, R_S0, 0x2222);
    reg_set_u32(h, R_SP, 0x500);
    h.vf[5].f[2] = 3.5f;
    h.vi[VI_Q] = 0x40000000;
  });
  // After the entry come gp and then the values for a0, a1 and a2.
  guest_run_handler(ctx, 0x400000, 0x3a0000, 0x80000000, 2, 3);
  EXPECT_EQ(seen[0], 0x80000000u);
  EXPECT_EQ(seen[1], 2u);
  EXPECT_EQ(seen[2], 3u);
  EXPECT_EQ(seen[3], 0x3a0000u);
  // The handler gets a stack pointer of its own, not the 0x1ffe000 of the interrupted code.
  EXPECT_EQ(seen[4], 0xff000u);
  EXPECT_EQ(seen[5], 0u);
  // The handler wrote 0x2222 to s0 and 0x500 to sp, and neither may reach the interrupted context.
  // Its VU0 writes, checked below, must.
  EXPECT_EQ(reg_u32(ctx, R_S0), 0x1111u);
  EXPECT_EQ(reg_u32(ctx, R_SP), 0x1ffe000u);
  EXPECT_EQ(reg_u32(ctx, R_RA), 0x123400u);
  EXPECT_EQ(ctx.vf[5].f[2], 3.5f);
  EXPECT_EQ(ctx.vi[VI_Q], 0x40000000u);
}

TEST_F(Calls, LoopHookReloadsTheBudgetAndSkipsThePumpWithInterruptsOff) {
  ie_flag = false;
  in_pump = false;
  // With a budget of 1 the first back edge counts down to 0 and only records the pc. The second
  // one passes zero and triggers the reload.
  loop_budget = 1;
  guest_back_edge(ctx, 0x123456);
  EXPECT_EQ(loop_budget.load(), 0);
  EXPECT_EQ(loop_pc.load(), 0x123456u);
  guest_back_edge(ctx, 0x123456);  // goes negative: the hook runs and reloads
  EXPECT_EQ(loop_budget.load(), LOOP_BUDGET_RELOAD);
  EXPECT_FALSE(in_pump);
}

}  // namespace
