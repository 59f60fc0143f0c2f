/*
 * Drives a guest log that keeps its text in a ring of 200 line slots of 128 bytes each, calling
 * its routines by address. A print formats into a buffer and appends to the current line; a
 * newline opens the next slot and, once the ring is full, drops the oldest line. A tick then turns
 * the current line and the visible row count into the page's first line. The tests seed and read
 * the log's words directly in guest memory, and the state carries over between calls within a
 * test, so later expectations build on earlier prints.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/kernel.h"
#include "tests/guest/system/system_test_data.h"

namespace log_ring_test {

using namespace system_test;

constexpr u32 INIT = 0x1b92a0, SET_SEMA_MODE = 0x1b9450, SEMA_ENABLED = 0x1b94f0, CLEAR = 0x1b9510;
constexpr u32 PRINTF = 0x1b95b0, SHOW_PROGRESS = 0x1b9750, SET_PROGRESS = 0x1b9780, TICK = 0x1b97b0;
constexpr u32 FMT = 0x380000, TEXT = 0x380400;

class LogRing : public SystemTest {
 protected:
  // log_printf of a text with no conversions.
  void print(const std::string& text) {
    // Going through "%s" keeps a percent sign in the text from being read as a conversion. Both
    // strings are rewritten on each call, so a test's own FMT or TEXT does not survive a print.
    put_string(TEXT, text);
    put_string(FMT, "%s");
    call<u32>(PRINTF, FMT, TEXT);
  }
  s32 word(u32 a) { return s32(get_u32(a)); }
  // Kernel calls with these numbers reach a recorder instead of the kernel.
  void record_kernel_calls(std::vector<std::string>& seen) {
    const u32 stub = 0x300000;
    // The lambda holds seen by reference, so the vector must outlive every guest call made after
    // this. Entries read "number:first argument", the number in decimal: 0x44 shows as 68 and 0x42
    // as 66.
    on_call(stub, [&seen](GuestContext& c) {
      seen.push_back(std::to_string(s32(reg_u32(c, R_V1))) + ":" + std::to_string(reg_u32(c, R_A0)));
    });
    put_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x44, stub);  // WaitSema
    put_u32(SYSCALL_OVERRIDE_TABLE + 4 * 0x42, stub);  // SignalSema
  }
};

TEST_F(LogRing, MessagesJoinUntilANewline) {
  print("abc");
  print("def\n");
  EXPECT_EQ(log_line(0), "abcdef");
  EXPECT_EQ(get_u8(LOG_SLOTS + 128), 0);
  EXPECT_EQ(word(LOG_CURRENT), 1);
  EXPECT_EQ(word(LOG_COLUMN), 0);
  EXPECT_EQ(word(LOG_OLDEST), 0);

  print("tab\there\rcr\n");  // control characters other than the newline are stored as they are
  EXPECT_EQ(log_line(1), "tab\there\rcr");
}

TEST_F(LogRing, ArgumentsAreFormattedFromTheVariadicSlots) {
  put_string(FMT, "%s=%d %x %c %5.2f %ld %u%%");
  put_string(TEXT, "name");
  double d = 3.14159;
  u64 bits;
  std::memcpy(&bits, &d, 8);
  // Arguments are passed as full 64-bit values: the double goes as its raw bits, and -5000000000
  // would not fit in 32.
  ps2_invoke<u32>(ctx, PRINTF, FMT, u64(TEXT), u64(s64(-42)), u64(0xbeef), u64('q'), bits,
                  u64(s64(-5000000000)), u64(7));
  EXPECT_EQ(log_line(0), "name=-42 beef q  3.14 -5000000000 7%");

  // The leading newline closes the line the previous print left open. 0x1ff under %hhd keeps only
  // its low byte, 0xff, hence -1.
  put_string(FMT, "\n[%s][%-4d][%03x][%hhd][%.2s]");
  call<u32>(PRINTF, FMT, 0u, 7u, 10u, 0x1ffu, TEXT);
  EXPECT_EQ(log_line(1), "[(null)][7   ][00a][-1][na]");

  put_string(FMT, "\na%nb");  // %n writes nothing
  put_u32(0x390000, 0x12345678);
  call<u32>(PRINTF, FMT, 0x390000u);
  EXPECT_EQ(log_line(2), "ab");
  EXPECT_EQ(get_u32(0x390000), 0x12345678u);
}

TEST_F(LogRing, LineLongerThan127IsCut) {
  print(std::string(130, 'x'));
  EXPECT_EQ(log_line(0), std::string(127, 'x'));
  EXPECT_EQ(get_u8(LOG_SLOTS + 127), 0);  // the terminator stays inside the slot
  EXPECT_EQ(word(LOG_COLUMN), 127);
  print("\nnext");
  EXPECT_EQ(log_line(1), "next");
  EXPECT_EQ(word(LOG_CURRENT), 1);
}

TEST_F(LogRing, MessageIsCutToItsBufferAndNothingBeyondIsWritten) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i % 10) + "...\n";  // 10 each
  const u32 sp = reg_u32(ctx, R_SP);
  // Zeroed first, so finding TEXT here afterwards proves that the call stored its argument and
  // that the long copy did not run over it.
  put_u64(sp - 56, 0);  // the first argument slot, just past the text buffer
  print(text);
  EXPECT_EQ(word(LOG_CURRENT), 27);  // 279 characters: 27 newlines
  // 27 full lines take 270 characters; the 9 left over are the 28th line without its newline.
  EXPECT_EQ(log_line(27), "line 7...");
  EXPECT_EQ(get_u64(sp - 56), TEXT);  // the argument slot still holds its argument
}

TEST_F(LogRing, FullRingDropsTheOldestLine) {
  // The first 199 newlines reach slot 199 and the 200th wraps to slot 0, pushing the oldest line
  // on to 1.
  for (int i = 0; i < 200; ++i) print("\n");
  EXPECT_EQ(word(LOG_CURRENT), 0);
  EXPECT_EQ(word(LOG_OLDEST), 1);
  print("\n");
  EXPECT_EQ(word(LOG_CURRENT), 1);
  EXPECT_EQ(word(LOG_OLDEST), 2);

  put_u8(LOG_SLOTS + 128 * 2, 'z');  // a line is emptied before it becomes current
  print("\n");
  EXPECT_EQ(get_u8(LOG_SLOTS + 128 * 2), 0);
}

TEST_F(LogRing, SemaphoreModeNestsAndBracketsEveryAppend) {
  struct Step {
    u32 on;
    u32 nesting, enabled;
  };
  // Two enables need two disables, and a disable at nesting 0 stays at 0 instead of wrapping below
  // it.
  const Step steps[] = {{0, 0, 0}, {1, 1, 1}, {1, 2, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 0}};
  for (const Step& s : steps) {
    call<u32>(SET_SEMA_MODE, s.on);
    EXPECT_EQ(get_u32(LOG_NESTING), s.nesting);
    EXPECT_EQ(call<u32>(SEMA_ENABLED), s.enabled);
    // The enabled state is mirrored in bit 1 of the flags, hence the shift.
    EXPECT_EQ(get_u8(LOG_FLAGS) & 2, s.enabled << 1);
  }

  put_u32(LOG_SEMA_ID, 7);
  std::vector<std::string> seen;
  record_kernel_calls(seen);
  print("plain");
  EXPECT_TRUE(seen.empty());
  call<u32>(SET_SEMA_MODE, 1u);
  print("");  // an empty message still takes and gives back the semaphore
  print("x");
  EXPECT_EQ(seen, (std::vector<std::string>{"68:7", "66:7", "68:7", "66:7"}));
  EXPECT_EQ(log_line(0), "plainx");
}

TEST_F(LogRing, InitEmptiesTheRingAndCreatesAOneHolderSemaphore) {
  for (u8 pal : {0, 1}) {
    put_u8(0x3999f4, pal);
    // Everything is seeded with values other than the expected ones, so a field that init skipped
    // would show. 0xff becomes 0xfa as bits 0 and 2 go.
    put_u8(LOG_FLAGS, 0xff);
    put_u32(LOG_VISIBLE, 38);
    put_u32(LOG_CURRENT, 5);
    put_u32(LOG_NESTING, 3);
    put_f32(LOG_BLINK, 0.5f);
    put_f32(LOG_PROGRESS, 0.5f);
    put_u8(LOG_SLOTS + 128 * 4, 'a');
    call<u32>(INIT);
    EXPECT_EQ(get_u8(LOG_FLAGS), 0xfa);  // progress and view lock cleared, the rest kept
    EXPECT_EQ(get_u32(LOG_VISIBLE), 0u);
    EXPECT_EQ(get_u32(LOG_LINE_HEIGHT), 1u);
    EXPECT_EQ(get_u32(LOG_NESTING), 0u);
    EXPECT_EQ(get_f32(LOG_BLINK), 0.0f);
    EXPECT_EQ(get_f32(LOG_PROGRESS), 0.0f);
    EXPECT_EQ(get_u32(LOG_TOP_MARGIN), pal ? 32u : 16u);
    EXPECT_EQ(get_u32(LOG_BOTTOM_MARGIN), pal ? 32u : 16u);
    EXPECT_EQ(get_u32(LOG_CURRENT), 0u);
    EXPECT_EQ(get_u8(LOG_SLOTS + 128 * 4), 0);
    const s32 id = s32(get_u32(LOG_SEMA_ID));
    // Must hold before the id is used as an index into guest_semas.
    ASSERT_GT(id, 0);
    EXPECT_EQ(guest_semas[id].max_count, 1);
    EXPECT_EQ(guest_semas[id].count, 1);
  }
}

TEST_F(LogRing, ClearLeavesLayoutAndProgress) {
  print("a\nb\nc");
  put_u8(LOG_FLAGS, 0x07);
  put_u32(LOG_VISIBLE, 38);
  put_f32(LOG_PROGRESS, 0.5f);
  call<u32>(CLEAR);
  // Only bit 0 is cleared; the semaphore and progress bits stay.
  EXPECT_EQ(get_u8(LOG_FLAGS), 0x06);
  for (u32 a : {LOG_PAGE_TOP, LOG_TICK_CURRENT, LOG_OLDEST, LOG_CURRENT, LOG_COLUMN})
    EXPECT_EQ(get_u32(a), 0u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(log_line(i), "");
  EXPECT_EQ(get_u32(LOG_VISIBLE), 38u);
  EXPECT_EQ(get_f32(LOG_PROGRESS), 0.5f);
}

TEST_F(LogRing, ProgressBarFlagAndClampedFraction) {
  call<u32>(SHOW_PROGRESS, 3u);
  EXPECT_EQ(get_u8(LOG_FLAGS) & 4, 4);
  call<u32>(SHOW_PROGRESS, 2u);  // bit 0 only
  EXPECT_EQ(get_u8(LOG_FLAGS) & 4, 0);
  const std::pair<f32, f32> cases[] = {{-0.5f, 0.0f}, {2.0f, 1.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
  for (auto [in, out] : cases) {
    call<u32>(SET_PROGRESS, in);
    EXPECT_EQ(get_f32(LOG_PROGRESS), out) << in;
  }
}

TEST_F(LogRing, TickBlinksAndPlacesThePageTop) {
  struct Case {
    f32 timer, step, after;
  };
  // The timer restarts only above 1: 0.9 + 0.2 gives 0, while 0.5 + 0.5 stays at exactly 1.
  const Case blink[] = {{0.9f, 0.2f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.0f, 0.25f, 0.25f},
                        // a time below 0 or NaN is no time
                        {0.5f, -0.1f, 0.5f}, {0.5f, std::nanf(""), 0.5f}, {0.5f, -2.0f, 0.5f}};
  for (const Case& k : blink) {
    put_f32(LOG_BLINK, k.timer);
    call<u32>(TICK, k.step);
    EXPECT_EQ(get_f32(LOG_BLINK), k.after) << k.timer << "+" << k.step;
  }

  struct Page {
    s32 oldest, current, visible, top;
  };
  // The top is current minus visible, wrapped into 0..199: 5 - 38 = -33 gives 167, 199 + 3 = 202
  // gives 2, and 10 - 300 = -290 needs two turns of the ring to give 110.
  const Page pages[] = {
      {0, 5, 38, 167},    // fewer lines than rows
      {0, 50, 38, 12},
      {11, 10, 38, 172},  // wrapped ring
      {0, 0, 0, 0},
      // A layout of fewer rows than none or more than the ring: still a line of the ring.
      {0, 199, -3, 2},
      {0, 5, 250, 155},
      {11, 10, 300, 110},
  };
  for (const Page& p : pages) {
    put_u32(LOG_OLDEST, u32(p.oldest));
    put_u32(LOG_CURRENT, u32(p.current));
    put_u32(LOG_VISIBLE, u32(p.visible));
    call<u32>(TICK, 0.0f);
    EXPECT_EQ(word(LOG_PAGE_TOP), p.top) << p.current;
    EXPECT_EQ(word(LOG_TICK_CURRENT), p.current);
  }
}

}  // namespace log_ring_test
