/*
 * Runs the guest library's alarm calls and its reboot callback tables, checking the returned codes
 * and the records left in guest memory. The fixture starts the timers, and a hook at ALARM_FN logs
 * the arguments of an alarm call and gives a chosen result. A test sets an alarm, lets emulated
 * time pass with run_for, then compares the log, the free list and the count of counters in use.
 * An alarm holds one alarm record and one counter, so a leak in either pool shows. The reboot
 * tests need no time to pass: they set a table, register callbacks and run them directly.
 */
#include "tests/guest/oslib/kernel_lib_support.h"
#include "tests/support/low_memory.h"

namespace {

using test::OslibTest;
using namespace test::os;

constexpr u32 ALARM_FN = 0x300000;
constexpr u32 REBOOT_SET_TABLE = 0x115398, REBOOT_REGISTER = 0x115418,
              REBOOT_UNREGISTER = 0x1154d0, REBOOT_RUN = 0x115528;

// One logged call of the alarm function, in the order of the registers a0 to a3, then gp. The hook
// fills it by position, so the field order must match the braces there.
struct AlarmCall {
  u32 id;
  u64 target, value;
  u32 arg, gp;
};

class OsAlarm : public OslibTest {
 protected:
  void SetUp() override {
    OslibTest::SetUp();
    timer_up();
  }
  // The alarm function at ALARM_FN returns `result` after `during` had its say.
  void alarm_returns(u64 result) {
    // The result is captured by value because the hook runs long after this method has returned.
    // `during` is read through `this` at the time of the call, so a test may set it before or
    // after calling alarm_returns.
    on_call(ALARM_FN, [this, result](GuestContext& h) {
      calls.push_back({reg_u32(h, R_A0), reg_u64(h, R_A1), reg_u64(h, R_A2), reg_u32(h, R_A3),
                       reg_u32(h, R_GP)});
      if (during) during(h);
      reg_set_u64(h, R_V0, result);
    });
  }
  u32 free_alarms() {
    u32 n = 0;
    // The first word of a free record is the address of the next one, and 0 ends the list. The
    // bound stops a list that loops: it would count 65, which no test expects, instead of hanging.
    for (u32 r = get_u32(guest::ALARM_FREE_HEAD); r != 0 && n <= 64; r = get_u32(r)) ++n;
    return n;
  }

  std::vector<AlarmCall> calls;
  std::function<void(GuestContext&)> during;
};

TEST_F(OsAlarm, RefusalsTakeNothingAndSixtyFourIsTheLimit) {
  // A function address of 0 is refused by both entries before a record is taken, which the count
  // of 64 free alarms then shows.
  EXPECT_EQ(call<s32>(ALARM_SET, u64(1000), 0u, 0u), s32(0x80000016));
  EXPECT_EQ(call<s32>(ALARM_SET_INTR, u64(1000), 0u, 0u), s32(0x80000016));
  EXPECT_EQ(free_alarms(), 64u);

  alarm_returns(0);
  // No time passes in this test, so none of the 64 alarms runs and gives its record back before
  // the 65th is tried.
  for (u32 i = 0; i < 64; ++i) ASSERT_GE(call<s32>(ALARM_SET, u64(147456000), ALARM_FN, i), 0);
  EXPECT_EQ(call<s32>(ALARM_SET, u64(1000), ALARM_FN, 0u), s32(0x80008005));
  // Still 64 counters, one for each alarm: the refused 65th left none in use.
  EXPECT_EQ(state(guest::TLS_IN_USE), 64u);
}

TEST_F(OsAlarm, WithoutACounterTheAlarmRecordGoesBack) {
  // Takes all 128 counters while the 64 alarm records stay free, so the next set-up can fail only
  // for want of a counter.
  for (u32 i = 0; i < 128; ++i) ASSERT_GE(call<s32>(COUNTER_ALLOC), 0);
  EXPECT_EQ(call<s32>(ALARM_SET, u64(1000), ALARM_FN, 0u), s32(0x80008005));
  EXPECT_EQ(call<s32>(ALARM_SET_INTR, u64(1000), ALARM_FN, 0u), s32(0x80008005));
  EXPECT_EQ(free_alarms(), 64u);
  // The count alone would not show the order: the record that was taken and returned is at the
  // head of the list again.
  EXPECT_EQ(get_u32(guest::ALARM_FREE_HEAD), guest::ALARM_POOL);
}

TEST_F(OsAlarm, AnAlarmReturningZeroRunsOnceAndGivesBothRecordsBack) {
  alarm_returns(0);
  reg_set_u32(ctx, R_GP, 0x3a10f0);
  const s32 id = call<s32>(ALARM_SET, u64(147456), ALARM_FN, 0x77u);
  ASSERT_GT(id, 0);
  EXPECT_EQ(free_alarms(), 63u);
  // Changes gp between setting and running, so the value logged below can only be the one saved
  // when the alarm was set.
  reg_set_u32(ctx, R_GP, 0);
  run_for(5 * test::MS, test::MS / 10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, u32(id));
  EXPECT_EQ(calls[0].target, 147456u);
  // The counter value may be past the target, since time advances in steps of a tenth of a
  // millisecond and the alarm is noticed at the end of a step.
  EXPECT_GE(calls[0].value, 147456u);
  EXPECT_EQ(calls[0].arg, 0x77u);
  EXPECT_EQ(calls[0].gp, 0x3a10f0u);  // the gp of the code that set it
  EXPECT_EQ(free_alarms(), 64u);
  EXPECT_EQ(state(guest::TLS_IN_USE), 0u);
  // The id went stale when the alarm returned 0, so both release entries refuse it instead of
  // freeing the record a second time.
  EXPECT_EQ(call<s32>(ALARM_RELEASE, u32(id)), s32(0x80008002));
  EXPECT_EQ(call<s32>(ALARM_RELEASE_INTR, u32(id)), s32(0x80008002));
}

TEST_F(OsAlarm, RepeatingAlarmsRunAgainFromTheirPreviousTarget) {
  struct Case {
    // The alarm function's result is the distance to the next target, in the same ticks as the
    // target itself: 147456 is one millisecond, 147456000 one second.
    u64 result;
    int64_t run_ms, step_us;
    std::vector<u64> targets;
  } cases[] = {
      {1000, 2, 100, {147456, 147456 + 14745, 147456 + 2 * 14745}},  // at least 14745 apart
      {147456000, 2500, 1000, {147456, 147456 + 147456000, 147456 + 2 * 147456000ull}},
  };
  for (const Case& k : cases) {
    calls.clear();
    alarm_returns(k.result);
    const s32 id = call<s32>(ALARM_SET, u64(147456), ALARM_FN, 0u);
    run_for(k.run_ms * test::MS, k.step_us * 1000);
    ASSERT_GE(calls.size(), k.targets.size()) << k.result;
    for (size_t i = 0; i < k.targets.size(); ++i) EXPECT_EQ(calls[i].target, k.targets[i]) << i;
    if (k.result == 147456000) {
      // The targets lie at 1, 1001 and 2001 ms, and the fourth at 3001 ms is beyond the 2500 ms
      // run. The short period has no exact count, only a minimum.
      EXPECT_EQ(calls.size(), 3u);
    }
    EXPECT_EQ(call<s32>(ALARM_RELEASE, u32(id)), 0);
    EXPECT_EQ(free_alarms(), 64u);
    EXPECT_EQ(state(guest::TLS_IN_USE), 0u);
  }
}

TEST_F(OsAlarm, AllOnesEndsTheCounterButKeepsTheAlarmRecord) {
  alarm_returns(~u64(0));
  const s32 id = call<s32>(ALARM_SET, u64(147456), ALARM_FN, 0u);
  run_for(3 * test::MS, test::MS / 10);
  ASSERT_EQ(calls.size(), 1u);
  // The counter is free while the alarm record is not: 63 of 64 remain, and the refused release
  // below does not bring the record back.
  EXPECT_EQ(state(guest::TLS_IN_USE), 0u);
  EXPECT_EQ(free_alarms(), 63u);
  EXPECT_EQ(call<s32>(ALARM_RELEASE, u32(id)), s32(0x80008002));
  EXPECT_EQ(free_alarms(), 63u);
}

TEST_F(OsAlarm, ReleaseFromItsOwnFunctionIsRefused) {
  s32 id = 0, from_handler = 0;
  // Captures `id` by reference because it is assigned only after the alarm is set. The function
  // first runs inside run_for, when the id is known.
  during = [&](GuestContext& h) { from_handler = ps2_invoke<s32>(h, ALARM_RELEASE_INTR, u32(id)); };
  // The next run is a second away, so the alarm is still set after 2 ms and can be released from
  // outside.
  alarm_returns(147456000);
  id = call<s32>(ALARM_SET, u64(147456), ALARM_FN, 0u);
  run_for(2 * test::MS, test::MS / 10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(from_handler, s32(0x80000010));
  EXPECT_EQ(state(guest::TLS_IN_USE), 1u);  // still set
  EXPECT_EQ(call<s32>(ALARM_RELEASE, u32(id)), 0);
  EXPECT_EQ(call<s32>(ALARM_RELEASE, u32(id)), s32(0x80008002));
  EXPECT_EQ(call<s32>(ALARM_RELEASE, 0x80000001u), s32(0x80008002));
  EXPECT_EQ(call<s32>(ALARM_RELEASE, (0x100000u << 4) | 1), s32(0x80008002));  // not a record
}

TEST_F(OsAlarm, AlarmIdCarriesTheCounterIdsLowByte) {
  put_u32(guest::TIMER_STATE + guest::TLS_SERIAL, 2);  // the next counter's tag is 7
  // The id is the record's address shifted left by 4 with the tag in the low bits: 0x3a1a80 << 4 |
  // 7 = 0x3a1a807. The tag comes from the counter's id, which the word at offset 4 of the record
  // holds.
  EXPECT_EQ(call<u32>(ALARM_SET_INTR, u64(147456), ALARM_FN, 0u), 0x3a1a807u);
  EXPECT_EQ(get_u32(0x3a1a80 + 4), (0x39fa80u << 4) | 7);
  EXPECT_EQ(call<s32>(ALARM_RELEASE_INTR, 0x3a1a807u), 0);
  // A release clears the stored counter id.
  EXPECT_EQ(get_u32(0x3a1a80 + 4), 0u);
}

TEST_F(OsAlarm, RebootCallbackTables) {
  struct Case {
    u32 index;
    s32 registered, unregistered;
  } cases[] = {
      {0x80000000, 0, 0}, {0x8000001f, 0, 0}, {0x80000020, s32(0x80000069), -105},
      {0, s32(0x80000069), -105},  // no user table yet
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call<s32>(REBOOT_REGISTER, k.index, 0x400000u, 1u), k.registered) << std::hex << k.index;
    EXPECT_EQ(call<s32>(REBOOT_UNREGISTER, k.index), k.unregistered) << std::hex << k.index;
  }

  // The fill makes both sides visible: three entries of 16 bytes take 48 bytes, so the last
  // cleared word is at offset 44.
  put_bytes(0x50000, std::vector<u8>(64, 0xee));
  EXPECT_EQ(call<u32>(REBOOT_SET_TABLE, 0x50000u, 3u), 0u);
  EXPECT_EQ(get_u32(0x50000 + 44), 0u);           // the table is cleared
  EXPECT_EQ(get_u32(0x50000 + 48), 0xeeeeeeeeu);  // and nothing past it
  std::vector<std::array<u32, 4>> runs;
  for (u32 f : {0x400000u, 0x400100u, 0x400200u})
    on_call(f, [&runs, f](GuestContext& h) {
      runs.push_back({f, reg_u32(h, R_A0), reg_u32(h, R_A1), reg_u32(h, R_GP)});
    });
  reg_set_u32(ctx, R_GP, 0x111);
  // Entry 2 is registered before entry 0, and with another gp, so the run below shows that index
  // order counts and that a callback gets the gp of its own registration.
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 2u, 0x400200u, 22u), 0);
  reg_set_u32(ctx, R_GP, 0x222);
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 0u, 0x400000u, 20u), 0);
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 3u, 0x400100u, 23u), s32(0x80000069));
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 0x80000005u, 0x400100u, 5u), 0);
  reg_set_u32(ctx, R_GP, 0x333);
  call<u32>(REBOOT_RUN, 0u, 9u);  // the user table, in index order, the empty entry skipped
  EXPECT_EQ(runs, (std::vector<std::array<u32, 4>>{{0x400000, 9, 20, 0x222},
                                                   {0x400200, 9, 22, 0x111}}));
  // The run gives the caller its own gp back after the callbacks had theirs.
  EXPECT_EQ(reg_u32(ctx, R_GP), 0x333u);
  runs.clear();
  call<u32>(REBOOT_RUN, 1u, 1u);  // the built-in table
  EXPECT_EQ(runs, (std::vector<std::array<u32, 4>>{{0x400100, 1, 5, 0x222}}));
  EXPECT_EQ(call<s32>(REBOOT_UNREGISTER, 0x80000005u), 0);
  runs.clear();
  call<u32>(REBOOT_RUN, 1u, 0u);
  EXPECT_TRUE(runs.empty());
  // Setting a table returns the address of the one before it.
  EXPECT_EQ(call<u32>(REBOOT_SET_TABLE, 0u, 0u), 0x50000u);  // no user callbacks any more
  runs.clear();
  call<u32>(REBOOT_RUN, 0u, 0u);
  EXPECT_TRUE(runs.empty());
}

// A caller's table that is none: at address 0 (in any view of RAM), a negative count, entries
// past the end of the memory it starts in (also a count whose byte size passes 32 bits), or over
// the library's own records. Nothing is cleared, the user table is none afterwards (nothing
// registered in it, nothing run), one line says so; the page at address 0 holds its pattern.
TEST_F(OsAlarm, ARebootTableThatIsNoneClearsRegistersAndRunsNothing) {
  struct Case {
    u32 table, count;
  } cases[] = {
      {0, 4},                    {0x20000000, 4},      {0x80000040, 2},
      {0x50000, 0xffffffff},     {0x50000, 0x80000000}, {0x1fffff0, 2},
      {0x50000, 0x10000001},     {guest::ALARM_POOL, 1}, {guest::REBOOT_BUILTIN_TABLE - 8, 1},
      {guest::TIMER_STATE + 32, 1}, {0x10000000, 1},
  };
  on_call(0x400000, [](GuestContext&) { ADD_FAILURE() << "a callback of a table that is none ran"; });
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.table << " x " << k.count);
    // Filled again for every case: the good table set next clears the first 0x30 bytes, and the
    // rest must keep the pattern to the end.
    put_bytes(0x50000, std::vector<u8>(0x400, 0xee));
    ASSERT_EQ(call<u32>(REBOOT_SET_TABLE, 0x50000u, 3u), get_u32(guest::TIMER_STATE + 32));
    std::vector<u32> own;  // the library's state record, its pools and the built-in table
    for (u32 a = guest::TIMER_STATE; a < guest::TIMER_STATE + 40; a += 4) own.push_back(get_u32(a));
    for (u32 a = guest::TIMER_POOL; a < guest::REBOOT_BUILTIN_TABLE + 512; a += 4)
      own.push_back(get_u32(a));
    test::low_page_plant();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(REBOOT_SET_TABLE, k.table, k.count), 0x50000u);
    EXPECT_EQ(call<s32>(REBOOT_REGISTER, 0u, 0x400000u, 1u), s32(0x80000069));
    call<u32>(REBOOT_RUN, 0u, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests that the text starts with this prefix.
    EXPECT_EQ(err.rfind("[oslib] reboot callback table ", 0), 0u) << err;
    // One line for the set-up, the registration and the run together.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
    EXPECT_EQ(get_u32(guest::TIMER_STATE + 32), 0u);  // no user table
    EXPECT_EQ(get_u32(guest::TIMER_STATE + 36), 0u);
    // Words 8 and 9 of the snapshot are the state record's offsets 32 and 36, the user table's
    // address and count. They are the only ones the refused set-up may change, and it must make
    // them 0.
    own[8] = own[9] = 0;
    // The index runs on from the first loop into the second, in the order in which the snapshot
    // was taken.
    size_t i = 0;
    for (u32 a = guest::TIMER_STATE; a < guest::TIMER_STATE + 40; a += 4, ++i)
      ASSERT_EQ(get_u32(a), own[i]) << std::hex << a;
    for (u32 a = guest::TIMER_POOL; a < guest::REBOOT_BUILTIN_TABLE + 512; a += 4, ++i)
      ASSERT_EQ(get_u32(a), own[i]) << std::hex << a;
    for (u32 a = 0x50030; a < 0x50400; a += 4) ASSERT_EQ(get_u32(a), 0xeeeeeeeeu) << std::hex << a;
  }
  // The table that ends where RAM ends is one; so is the empty table at address 0, without a line.
  testing::internal::CaptureStderr();
  put_u32(0x1ffffe0, 0xeeeeeeee);
  // 0x1ffffe0 + 2 * 16 is exactly 0x2000000, the end of RAM, so both entries fit.
  EXPECT_EQ(call<u32>(REBOOT_SET_TABLE, 0x1ffffe0u, 2u), 0u);
  EXPECT_EQ(get_u32(0x1ffffe0), 0u);
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 1u, 0x400100u, 1u), 0);
  EXPECT_EQ(call<u32>(REBOOT_SET_TABLE, 0u, 0u), 0x1ffffe0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Words of the user table that no set-up gave (the count made negative behind the library):
// registering and running refuse the table as the set-up would.
TEST_F(OsAlarm, UserTableWordsThatGiveNoTableAreNone) {
  on_call(0x400000, [](GuestContext&) { ADD_FAILURE() << "a callback of a table that is none ran"; });
  ASSERT_EQ(call<u32>(REBOOT_SET_TABLE, 0x50000u, 3u), 0u);
  ASSERT_EQ(call<s32>(REBOOT_REGISTER, 0u, 0x400000u, 1u), 0);
  // The first count is negative. The second is positive, but 0x7fffffff entries of 16 bytes need
  // far more than 32 bits of address.
  for (u32 count : {0xffffffffu, 0x7fffffffu}) {
    put_u32(guest::TIMER_STATE + 36, count);
    testing::internal::CaptureStderr();
    // In 32 bits 0x10000000 * 16 is 0, so this index would land on entry 0, which holds a
    // callback. The refusal has to come before the address is computed.
    EXPECT_EQ(call<s32>(REBOOT_REGISTER, 0x10000000u, 0x400000u, 1u), s32(0x80000069));
    EXPECT_EQ(call<s32>(REBOOT_UNREGISTER, 0u), -105);
    call<u32>(REBOOT_RUN, 0u, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("reboot callback table 0x00050000"), std::string::npos) << err;
  }
  // Now the count is valid and the address is 0: entry 1 would lie in the page at address 0, which
  // must keep its pattern.
  put_u32(guest::TIMER_STATE + 32, 0);
  put_u32(guest::TIMER_STATE + 36, 3);
  test::low_page_plant();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<s32>(REBOOT_REGISTER, 1u, 0x400000u, 1u), s32(0x80000069));
  call<u32>(REBOOT_RUN, 0u, 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

}  // namespace
