/*
 * Checks the diagnostic output on stderr: reports of watched stores, the watchdog's periodic
 * status and the script log. The tests set guest memory, registers or an environment switch,
 * capture stderr around one action and compare the text. Switches are read through a cache, so a
 * changed variable takes effect after host::env_reset_cache. Watchdog tests carry a WatchdogState
 * from pass to pass, because much of its output depends on what the previous pass saw.
 */
#include <filesystem>

#include "runtime/core/diagnostics.h"
#include "tests/runtime/core/kernel_support.h"

namespace {

using test::KernelTest;
using WriteWatch = KernelTest;
using Watchdog = KernelTest;
using ScriptLog = KernelTest;

// Counts non-overlapping matches anywhere in the text, not just at line starts. The search moves
// on by the length of start, so start must not be empty or the loop would not end.
int count_lines(const std::string& text, const std::string& start) {
  int n = 0;
  for (size_t at = 0; (at = text.find(start, at)) != std::string::npos; at += start.size()) ++n;
  return n;
}

TEST_F(WriteWatch, ReportsStoresIntoTheWatchedGranuleOnly) {
  // Both slots hold the same granule, and a store into it is still reported once. The granule
  // covers 0x3bdb90 to 0x3bdb9f, so the three stores below fall inside it, just after it and just
  // before it.
  watch_granules[0] = watch_granules[1] = 0x3bdb90;
  testing::internal::CaptureStderr();
  put_u32(0x3bdb94, 0x3f800000);
  put_u32(0x3bdba0, 1);  // the next granule
  put_u8(0x3bdb8f, 1);   // the one before
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_lines(err, "[wstore]"), 1);
  // The fields are frame, address, size, the data as four words and the first three words as
  // floats; 0x3f800000 reads as 1. The call chain after "by" varies with the build, so only this
  // head is compared.
  const std::string head =
      "[wstore] f0 003bdb94 <- 4 bytes 3f800000 00000000 00000000 00000000 (1 0 0) by ";
  EXPECT_EQ(err.substr(0, head.size()), head);
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(err.find("mem_store"), std::string::npos);  // the store path is left out of the chain
}

TEST_F(WriteWatch, GoesSilentAfter400ReportsAndWaitsForItsFrame) {
  setenv("PS2_WATCH_FROM", "3", 1);
  host::env_reset_cache();
  watch_granules[0] = 0x100000;
  watch_granules[1] = 0x200000;
  testing::internal::CaptureStderr();
  put_u32(0x100000, 1);  // frame 0: too early
  vsync_count = 3;
  // One store more than the limit. All 400 reports come from this address, so the early store was
  // neither printed nor counted.
  for (int i = 0; i < 401; ++i) put_u64(0x200008, u64(i));
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_WATCH_FROM");
  EXPECT_EQ(count_lines(err, "[wstore] f3 00200008 <- 8 bytes"), 400);
  EXPECT_EQ(count_lines(err, "[wstore]"), 400);
  vsync_count = 0;
}

// Holds one WatchdogState for the whole test, so successive calls of pass() see each other's
// results.
class WatchdogPass : public KernelTest {
 protected:
  std::string pass() {
    testing::internal::CaptureStderr();
    watchdog_pass(state);
    return testing::internal::GetCapturedStderr();
  }
  // Log lines sit in fixed slots of 128 bytes; slot 5, for example, starts 640 bytes into the log.
  void put_log_line(u32 i, const std::string& text) { put_string(GAME_LOG_ADDR + 128 * i, text); }
  WatchdogState state;
};

TEST_F(WatchdogPass, StatusLinesGameLogAndThreads) {
  put_log_line(0, "hello");
  put_log_line(5, "Loading respawn ID 3");
  put_bytes(GAME_LOG_ADDR + 128 * 7, std::vector<u8>(128, 'x'));  // a full line, no terminator
  vsync_count = 7;
  loop_pc = 0x1234;
  // The thread is created but not started, which the listing below shows as status 16 with ra
  // still zero.
  s32 t = create_thread(0x200000, 9);
  reg_set_u32(ctx, R_A0, 0xa0);
  reg_set_u32(ctx, R_A1, 0xa1);
  reg_set_u32(ctx, R_RA, 0x2a);
  advance(3000 * test::MS);
  std::string first = pass();
  // The vsyncs field shows 0 although vsync_count is 7, so it is not the raw frame count. The 128
  // x's must end at the slot boundary and not run on into the next slot.
  EXPECT_EQ(first,
            "[watch] t=3s thread=1 loop=0x00001234 vsyncs=0 a0=000000a0 a1=000000a1 ra=0000002a\n"
            "[game] hello\n"
            "[game] Loading respawn ID 3\n"
            "[game] " + std::string(128, 'x') + "\n"
            "   thread 1 prio=0 status=1 wait=0/0 ra=0000002a\n"
            "   thread " + std::to_string(t) + " prio=9 status=16 wait=0/0 ra=00000000\n");
  EXPECT_EQ(respawn_frame_mark.load(), 7u);
  vsync_count = 0;
}

TEST_F(WatchdogPass, LogLinesArePrintedWhenTheyChange) {
  put_log_line(0, "one");
  pass();
  // Writing the same text again is no change, because the contents are compared and not the act of
  // writing.
  put_log_line(0, "one");
  EXPECT_EQ(count_lines(pass(), "[game]"), 0);
  put_log_line(0, "two");
  EXPECT_EQ(pass().find("[game] two\n") != std::string::npos, true);
  // "one" is printed a second time because a slot is compared with its last seen text, not with
  // everything it has held.
  put_log_line(0, "one");
  EXPECT_EQ(count_lines(pass(), "[game] one"), 1);
}

// A first pass at a pc only remembers it. The second pass at the same pc marks it "(same)" and
// writes the dump, and later passes repeat the mark without a dump until the pc changes.
TEST_F(WatchdogPass, OneRamDumpPerStuckLoop) {
  loop_pc = 0x5000;
  EXPECT_EQ(pass().find("(same)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("ramdump.bin"));
  EXPECT_NE(pass().find("loop=0x00005000 (same) vsyncs"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));
  // The file has to go, or the check after the next pass could not tell a new dump from the old
  // one.
  std::filesystem::remove("ramdump.bin");
  EXPECT_NE(pass().find("(same)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("ramdump.bin"));  // still the same episode
  loop_pc = 0x6000;
  EXPECT_EQ(pass().find("(same)"), std::string::npos);
  EXPECT_NE(pass().find("(same)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("ramdump.bin"));  // a new episode
}

TEST_F(WatchdogPass, SurvivesThreadsComingAndGoingMeanwhile) {
  // The watchdog runs beside a guest that creates and deletes threads.
  std::atomic<bool> stop{false};
  std::thread watchdog([&] {
    // A state of its own keeps this thread off the fixture's state member; what the two threads
    // contend for is the guest thread table.
    WatchdogState s;
    while (!stop) {
      // googletest allows one stderr capture at a time, so the main thread captures nothing while
      // this loop runs.
      testing::internal::CaptureStderr();
      watchdog_pass(s);
      testing::internal::GetCapturedStderr();
    }
  });
  for (int round = 0; round < 200; ++round) {
    s32 t = create_thread(0x200000, 9);
    ASSERT_GT(t, 1);
    // Deleting in the same round keeps the thread table from filling up over the 200 rounds.
    EXPECT_EQ(sys(0x21, u32(t)), 0);
  }
  stop = true;
  watchdog.join();
}

TEST_F(ScriptLog, OffUnlessSet) {
  put_string(0x200000, "Native");
  reg_set_u32(ctx, R_A0, 0x200000);
  reg_set_u32(ctx, R_A1, 0x150000);
  testing::internal::CaptureStderr();
  script_log_hook(ctx, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(script_log_active, 0);
}

TEST_F(ScriptLog, NativesAreRecordedByNameAndFollowedThroughCalls) {
  setenv("PS2_SCRIPTLOG", "1", 1);
  host::env_reset_cache();
  const std::string name63(63, 'N'), name64(64, 'M');
  // A native is recorded when its name has 1 to 63 printable characters and its code address is
  // plausible: 0x150000 is accepted, 0x0ff000 and 0x600000 are not.
  struct Case {
    std::string name;
    u32 code;
    bool recorded;
  } cases[] = {
      {"PlayerGetHealth", 0x150000, true}, {name63, 0x150100, true}, {name64, 0x150200, false},
      {"Low", 0x0ff000, false},            {"High", 0x600000, false}, {"Bad\x01", 0x150300, false},
      {"", 0x150400, false},
  };
  for (const Case& c : cases) {
    put_string(0x200000, c.name);
    reg_set_u32(ctx, R_A0, 0x200000);
    reg_set_u32(ctx, R_A1, c.code);
    testing::internal::CaptureStderr();
    script_log_hook(ctx, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // recording prints nothing
  }
  // The cache is not reset here, and the natives recorded above go on being reported in the second
  // loop.
  unsetenv("PS2_SCRIPTLOG");
  for (const Case& c : cases) {
    on_call(c.code, [](GuestContext& g) {
      reg_set_u32(g, R_V0, 0x11);
      reg_set_u32(g, R_V1, 0x22);
    });
    testing::internal::CaptureStderr();
    ps2_call(ctx, c.code);
    ps2_call(ctx, c.code);  // the same pc again: no second entry line
    std::string err = testing::internal::GetCapturedStderr();
    if (!c.recorded) {
      EXPECT_EQ(err, "") << c.name;
    } else if (c.name == "PlayerGetHealth") {
      // The entry line appears once for the repeated pc, while the result line appears after both
      // calls.
      EXPECT_EQ(err,
                "[sau] v0 PlayerGetHealth\n"
                "[sau] v0 PlayerGetHealth -> v0=00000011 v1=00000022\n"
                "[sau] v0 PlayerGetHealth -> v0=00000011 v1=00000022\n");
    } else {
      // This native gets its entry line but no result lines, unlike PlayerGetHealth.
      EXPECT_EQ(err, "[sau] v0 " + c.name + "\n");
    }
  }
}

TEST_F(ScriptLog, MethodRegistrationsArePrintedOnceEach) {
  setenv("PS2_SCRIPTLOG", "1", 1);
  host::env_reset_cache();
  put_string(0x200000, "Door");
  put_string(0x200100, "Open");
  reg_set_u32(ctx, R_A0, 0x200000);
  reg_set_u32(ctx, R_A1, 0x200100);
  reg_set_u32(ctx, R_A2, 0x150000);
  testing::internal::CaptureStderr();
  script_log_hook(ctx, 2);
  script_log_hook(ctx, 2);  // the same text: not repeated
  reg_set_u32(ctx, R_A1, 0x10);  // no string there
  script_log_hook(ctx, 2);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("PS2_SCRIPTLOG");
  // Repeats are judged by the whole text, so the third call, with "-" in place of the unreadable
  // name, counts as new.
  EXPECT_EQ(err, "[script] v0 2 Door Open a2=00150000\n[script] v0 2 Door - a2=00150000\n");
}

TEST(GuestCstr, NeverReadsPastTheEndOfRam) {
  // There is no fixture here, so the test has to set up guest RAM itself.
  ASSERT_TRUE(guest_memory_init());
  std::memset(g_ram + RAM_SIZE - 8, 'A', 8);
  EXPECT_EQ(guest_cstr(RAM_SIZE - 8), nullptr);
  // A terminator in the very last byte is enough: the same address now holds a string of seven
  // characters.
  g_ram[RAM_SIZE - 1] = 0;
  EXPECT_NE(guest_cstr(RAM_SIZE - 8), nullptr);
  EXPECT_EQ(guest_cstr(0x0ff000), nullptr);  // bits 20-24 clear: never a string
}

}  // namespace

namespace {

class WatchdogGfxStats : public KernelTest {};

TEST_F(WatchdogGfxStats, PrintedOnlyWhileTheSwitchIsSet) {
  WatchdogState state;
  unsetenv("PS2_GFXSTATS");
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  watchdog_pass(state);
  std::string without = testing::internal::GetCapturedStderr();
  EXPECT_EQ(without.find("[vif"), std::string::npos);

  setenv("PS2_GFXSTATS", "", 1);
  host::env_reset_cache();
  testing::internal::CaptureStderr();
  watchdog_pass(state);
  std::string with = testing::internal::GetCapturedStderr();
  unsetenv("PS2_GFXSTATS");
  // Both units are listed even when all their counters are zero.
  EXPECT_NE(with.find("[vif0] unpack 0, direct qw 0, mscal 0, mpg 0\n"), std::string::npos) << with;
  EXPECT_NE(with.find("[vif1] unpack 0, direct qw 0, mscal 0, mpg 0\n"), std::string::npos) << with;
}

}  // namespace
