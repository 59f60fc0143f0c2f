/*
 * Tests the guest's frame timer, which turns horizontal blanks counted by timer 0 into the steps
 * and totals of three clocks: game, second and real. UPDATE takes the blanks since the last update
 * and divides them by the display's line rate. The real clock follows that time directly, while
 * the game and second clocks also obey a hold, a fixed step and pauses of their own. The tests
 * plant blanks and mode words in guest memory, call the routines and read the floats back, with
 * the host clock set by hand so that timer 0 does not run on by itself.
 */
#include <cmath>
#include <vector>

#include "runtime/core/kernel.h"
#include "runtime/core/pump.h"
#include "runtime/core/timers.h"
#include "runtime/host/clock.h"
#include "tests/guest/system/system_test_data.h"

namespace frame_timer_test {

constexpr u32 IRQ = 0x1b7eb0, INIT = 0x1b7ef0, RESET = 0x1b7f70, UPDATE = 0x1b7fe0;
constexpr u32 PAUSE_A = 0x1b8240, RESUME_A = 0x1b8250, PAUSE_B = 0x1b8260, RESUME_B = 0x1b8270;
constexpr u32 SET_SCALE_PAUSE = 0x1b8280, HOLD = 0x1b82b0, FIXED_ON = 0x1b82c0, FIXED_OFF = 0x1b82d0;

// The clock words from here up to REAL_STEP_S at 0x399964 lie in one run, which the clearing loops
// in the tests rely on. The run includes the three pause words, so clearing it also ends every
// pause, but HOLD_WORD and FIXED_WORD lie behind it.
constexpr u32 GAME_MS = 0x39991c, GAME_STEP_MS = 0x399920, GAME_OFFSET_MS = 0x399924;
constexpr u32 GAME_S = 0x399928, GAME_STEP_S = 0x39992c, GAME_OFFSET_S = 0x399930;
constexpr u32 PAUSE_A_WORD = 0x399934, PAUSE_B_WORD = 0x399938;
constexpr u32 SECOND_MS = 0x39993c, SECOND_STEP_MS = 0x399940, SECOND_S = 0x399948;
constexpr u32 SECOND_STEP_S = 0x39994c, SECOND_PAUSE = 0x399954;
constexpr u32 REAL_MS = 0x399958, REAL_STEP_MS = 0x39995c, REAL_S = 0x399960, REAL_STEP_S = 0x399964;
constexpr u32 HOLD_WORD = 0x399968, FIXED_WORD = 0x39996c, IRQ_ID = 0x399970;
constexpr u32 COUNT = 0x399974, PREVIOUS = 0x399978;
// FACTOR scales the game step while pause B is set, and FIXED_MS is the step in milliseconds while
// FIXED_WORD is set.
constexpr u32 FACTOR = 0x3991c0, FIXED_MS = 0x3991c4;
// Lines a second are LINES_FRAME x FIELDS on a progressive display and LINES_FIELD x FIELDS on an
// interlaced one.
constexpr u32 PROGRESSIVE = 0x3999f8, LINES_FRAME = 0x3999cc, LINES_FIELD = 0x3999d0, FIELDS = 0x3999d4;
constexpr u32 T0_COUNT = 0x10000000, T0_MODE = 0x10000010, T0_COMP = 0x10000020;

// This sets how fast the host clock makes timer 0 count. UPDATE does not use it: it divides by the
// rate from the display words, so one second of host time need not be one second on the guest's
// clocks.
constexpr double HBLANK_RATE = 15734.25;  // the run-time's timer clock

class FrameTimer : public system_test::SystemTest {
 protected:
  void SetUp() override {
    host::clock_use_manual(5 * host::NS_PER_SECOND);  // timer 0 stands still unless moved
    SystemTest::SetUp();
    // At this rate 3125 blanks are 0.1 s, the step most tests below work with.
    display(true, 625.0f, 312.0f, 50.0f);  // PAL progressive: 31250 lines a second
  }
  // The base class is torn down while the clock is still manual, and only then does real time come
  // back.
  void TearDown() override {
    SystemTest::TearDown();
    host::clock_use_real();
  }
  void display(bool progressive, f32 frame_lines, f32 field_lines, f32 fields) {
    put_u8(PROGRESSIVE, progressive ? 1 : 0);
    put_f32(LINES_FRAME, frame_lines);
    put_f32(LINES_FIELD, field_lines);
    put_f32(FIELDS, fields);
  }
  // Horizontal blanks since the last update: the overflow handler's part and the counter's.
  void hblanks(u32 n) {
    // 100000 blanks are 0x186a0, so COUNT grows by 0x10000 and the counter gets 0x86a0. The
    // counter is overwritten, not added to, so call UPDATE before planting more blanks or the
    // earlier low part is lost.
    put_u32(COUNT, get_u32(COUNT) + (n & ~0xffffu));
    put_u32(T0_COUNT, n & 0xffff);
  }
  // UPDATE adds the counter to COUNT, clears the counter and keeps the sum in PREVIOUS, so each
  // call measures only its own n blanks.
  void update(u32 n) {
    hblanks(n);
    call<u32>(UPDATE);
  }
  f32 f(u32 a) { return get_f32(a); }
};

TEST_F(FrameTimer, StepsFromTheDisplayLineRate) {
  struct Case {
    bool progressive;
    f32 frame_lines, field_lines, fields;
    u32 hblanks;
    f32 step_s, step_ms;
  };
  // The first row is 31250 / (625 x 50) = 1 s. The interlaced row takes the field's lines instead:
  // 7800 / (312 x 50) = 0.5 s.
  const Case cases[] = {
      {true, 625.0f, 312.0f, 50.0f, 31250, 1.0f, 1000.0f},
      {true, 625.0f, 312.0f, 50.0f, 15625, 0.5f, 500.0f},
      {false, 625.0f, 312.0f, 50.0f, 7800, 0.5f, 500.0f},  // 312 x 50 a second interlaced
      {true, 625.0f, 312.0f, 50.0f, 0, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    for (u32 a = 0x39991c; a < 0x399968; a += 4) put_u32(a, 0);
    // Both start at 0, so PREVIOUS must end up equal to the blanks of the case.
    put_u32(PREVIOUS, 0);
    put_u32(COUNT, 0);
    display(k.progressive, k.frame_lines, k.field_lines, k.fields);
    update(k.hblanks);
    EXPECT_EQ(f(REAL_STEP_S), k.step_s) << k.hblanks;
    EXPECT_EQ(f(REAL_STEP_MS), k.step_ms) << k.hblanks;
    EXPECT_EQ(f(GAME_STEP_S), k.step_s) << k.hblanks;
    EXPECT_EQ(f(GAME_STEP_MS), k.step_ms) << k.hblanks;
    EXPECT_EQ(f(SECOND_STEP_S), k.step_s) << k.hblanks;
    EXPECT_EQ(get_u32(T0_COUNT), 0u);
    EXPECT_EQ(get_u32(PREVIOUS), k.hblanks);
  }
  // NTSC interlaced: 262 x 59.94 = 15704.28 lines a second
  display(false, 525.0f, 262.0f, 59.94f);
  update(15704);
  // 59.94 has no exact float value, so this step is compared with a tolerance.
  EXPECT_NEAR(f(REAL_STEP_S), 15704.0 / 15704.28, 1e-6);

  // the real total accumulates in seconds; milliseconds are derived from it
  display(true, 625.0f, 312.0f, 50.0f);
  // Only the total in seconds is planted. Adding 500 to the old REAL_MS could not give 2500, so a
  // match shows which total leads.
  put_f32(REAL_S, 2.0f);
  update(15625);
  EXPECT_EQ(f(REAL_S), 2.5f);
  EXPECT_EQ(f(REAL_MS), 2500.0f);
  EXPECT_EQ(f(GAME_S), 2.5f);  // offsets 0: the game clock follows
}

TEST_F(FrameTimer, NoHorizontalBlankGivesStepZero) {
  // Leaves nonzero steps behind, so the zeros below must come from the second update.
  update(3125);
  update(0);
  for (u32 a : {REAL_STEP_S, REAL_STEP_MS, GAME_STEP_S, GAME_STEP_MS, SECOND_STEP_S, SECOND_STEP_MS})
    EXPECT_EQ(f(a), 0.0f) << std::hex << a;
}

TEST_F(FrameTimer, PauseAFreezesTheGameClockAndResumeCatchesUp) {
  update(3125);  // 0.1 s
  const f32 frozen = f(GAME_S), frozen_ms = f(GAME_MS);
  call<u32>(PAUSE_A);
  EXPECT_EQ(get_u32(PAUSE_A_WORD), 1u);
  for (int i = 0; i < 3; ++i) {
    update(3125);
    EXPECT_EQ(f(GAME_STEP_S), 0.0f);
    EXPECT_EQ(f(GAME_STEP_MS), 0.0f);
    EXPECT_FLOAT_EQ(f(GAME_S), frozen);
    EXPECT_FLOAT_EQ(f(GAME_MS), frozen_ms);
    EXPECT_EQ(f(SECOND_STEP_S), f(REAL_STEP_S));  // the second clock goes on
  }
  // The real clock has counted all four updates, including the three during which the game clock
  // stood.
  EXPECT_FLOAT_EQ(f(REAL_S), 0.4f);
  hblanks(6250);
  // The pause ends before the update is done, so the 6250 blanks since the last update count for
  // the game clock: 0.1 + 0.2 = 0.3 s. The 0.3 s of the paused updates are not made up.
  call<u32>(RESUME_A);  // updates at once
  EXPECT_EQ(get_u32(PAUSE_A_WORD), 0u);
  EXPECT_EQ(f(GAME_STEP_S), 0.2f);
  EXPECT_FLOAT_EQ(f(GAME_S), 0.3f);
}

TEST_F(FrameTimer, PauseBScalesTheGameClock) {
  struct Case {
    f32 factor, step_s, step_ms;
  };
  const Case cases[] = {{0.5f, 0.05f, 50.0f}, {2.0f, 0.2f, 200.0f}};
  for (const Case& k : cases) {
    for (u32 a = 0x39991c; a < 0x399968; a += 4) put_u32(a, 0);
    // One call both stores the factor and sets the pause-B word.
    call<u32>(SET_SCALE_PAUSE, k.factor);
    EXPECT_EQ(f(FACTOR), k.factor);
    EXPECT_EQ(get_u32(PAUSE_B_WORD), 1u);
    update(3125);
    update(3125);
    EXPECT_EQ(f(GAME_STEP_S), k.step_s) << k.factor;
    EXPECT_EQ(f(GAME_STEP_MS), k.step_ms) << k.factor;
    // Two real steps of 0.1 s at a factor of 0.5 give 2 x 0.05 = 0.1 s of game time.
    EXPECT_FLOAT_EQ(f(GAME_S), 2 * k.step_s) << k.factor;
    EXPECT_EQ(f(REAL_STEP_S), 0.1f);
    hblanks(3125);
    call<u32>(RESUME_B);
    EXPECT_EQ(get_u32(PAUSE_B_WORD), 0u);
    // The blanks counted before the resume are taken at full speed, because the pause word is
    // cleared before the update.
    EXPECT_EQ(f(GAME_STEP_S), 0.1f);
  }
}

TEST_F(FrameTimer, HoldThenFixedStepTakePrecedence) {
  put_f32(FIXED_MS, 16.0f);
  struct Case {
    u32 hold, fixed, pause_a, pause_b;
    f32 step_s, step_ms;
  };
  // The first row sets all four modes and the hold wins. Without the hold the fixed step wins,
  // even over pause A, which alone would give a step of 0.
  const Case cases[] = {
      {1, 1, 1, 1, 0.0f, 0.0f},     {1, 0, 0, 0, 0.0f, 0.0f},
      {0, 1, 1, 1, 0.016f, 16.0f},  {0, 1, 0, 0, 0.016f, 16.0f},
  };
  for (const Case& k : cases) {
    // Nonzero words everywhere show which ones the update sets to 0. The pause words lie in this
    // range, so they have to be set after the loop.
    for (u32 a = 0x39991c; a < 0x399968; a += 4) put_u32(a, 0x3f800000);  // 1.0 everywhere
    put_u32(HOLD_WORD, k.hold);
    put_u32(FIXED_WORD, k.fixed);
    put_u32(PAUSE_A_WORD, k.pause_a);
    put_u32(PAUSE_B_WORD, k.pause_b);
    put_u32(SECOND_PAUSE, 0);
    update(3125);
    EXPECT_EQ(f(GAME_STEP_S), k.step_s);
    EXPECT_EQ(f(GAME_STEP_MS), k.step_ms);
    EXPECT_EQ(f(SECOND_STEP_S), k.step_s);
    EXPECT_EQ(f(SECOND_STEP_MS), k.step_ms);
    // Under a hold or a fixed step the game and second clocks lose their totals as well as their
    // offsets.
    for (u32 a : {GAME_MS, GAME_OFFSET_MS, GAME_S, GAME_OFFSET_S, SECOND_MS, SECOND_S})
      EXPECT_EQ(f(a), 0.0f) << std::hex << a;
    EXPECT_EQ(get_u32(PAUSE_A_WORD), k.pause_a);  // the pause words are kept
    EXPECT_EQ(f(REAL_STEP_S), 0.1f);              // the real clock goes on
  }
  // a fixed step whatever the real time; switching it off updates at once
  put_u32(HOLD_WORD, 0);
  put_u32(FIXED_WORD, 0);
  put_u32(PAUSE_A_WORD, 0);
  put_u32(PAUSE_B_WORD, 0);
  call<u32>(FIXED_ON);
  // No blanks at all and 100000 of them, which would be 3.2 s, must give the same step.
  for (u32 n : {0u, 100000u}) {
    update(n);
    EXPECT_EQ(f(GAME_STEP_S), 0.016f);
    EXPECT_EQ(f(GAME_STEP_MS), 16.0f);
  }
  hblanks(3125);
  call<u32>(FIXED_OFF);
  EXPECT_EQ(f(GAME_STEP_S), 0.1f);
  call<u32>(HOLD);
  EXPECT_EQ(get_u32(HOLD_WORD), 1u);
}

// What would make a clock's step negative, NaN or the largest value measures no time: display
// words that give no line rate (0 or negative fields a second), a pause-B factor below 0 or NaN,
// a fixed step below 0 or NaN.
// The steps are 0 and every total keeps its value (the game clock's under pause B and the fixed
// step; all three under a rate of none).
TEST_F(FrameTimer, WhatGivesNoTimeStepsNoTime) {
  const f32 nan = std::nanf("");
  struct Case {
    const char* what;
    f32 fields, factor, fixed_ms;
    bool all_clocks;  // the real and second clocks stand too
  };
  const Case cases[] = {
      {"no fields a second", 0.0f, 1.0f, 0.0f, true},
      {"negative fields a second", -50.0f, 1.0f, 0.0f, true},
      {"a negative pause-B factor", 50.0f, -0.5f, 0.0f, false},
      {"a NaN pause-B factor", 50.0f, nan, 0.0f, false},
      {"a negative fixed step", 50.0f, 1.0f, -16.0f, false},
      {"a NaN fixed step", 50.0f, 1.0f, nan, false},
  };
  for (const Case& k : cases) {
    for (u32 a = 0x39991c; a < 0x399968; a += 4) put_u32(a, 0);
    put_u32(PAUSE_B_WORD, 0);
    // The loop above stops short of this word, so a fixed step left by the previous case has to be
    // switched off here.
    put_u32(FIXED_WORD, 0);
    display(true, 625.0f, 312.0f, 50.0f);
    // Makes every step nonzero and every total 0.1 s, so a step left standing or a changed total
    // can be seen.
    update(3125);  // 0.1 s on every clock
    display(true, 625.0f, 312.0f, k.fields);
    // A factor of 1 and a fixed step of 0 mean that the case does not use that mode. NaN differs
    // from both, so the NaN rows do switch theirs on.
    if (k.factor != 1.0f) call<u32>(SET_SCALE_PAUSE, k.factor);
    put_f32(FIXED_MS, k.fixed_ms);
    if (k.fixed_ms != 0.0f) call<u32>(FIXED_ON);
    const f32 game = f(GAME_S), second = f(SECOND_S), real = f(REAL_S);
    update(3125);
    // The raw bits are compared, so a step of negative zero would fail as well as a NaN.
    EXPECT_EQ(get_u32(GAME_STEP_S), 0u) << k.what;
    EXPECT_EQ(get_u32(GAME_STEP_MS), 0u) << k.what;
    if (k.fixed_ms == 0.0f) {
      EXPECT_EQ(f(GAME_S), game) << k.what;
    }
    if (k.all_clocks) {
      for (u32 a : {REAL_STEP_S, REAL_STEP_MS, SECOND_STEP_S, SECOND_STEP_MS})
        EXPECT_EQ(get_u32(a), 0u) << k.what << " " << std::hex << a;
      EXPECT_EQ(f(REAL_S), real) << k.what;
      EXPECT_EQ(f(SECOND_S), second) << k.what;
    } else {
      EXPECT_EQ(f(REAL_STEP_S), 0.1f) << k.what << ": the real clock goes on";
    }
    if (k.fixed_ms != 0.0f) {
      EXPECT_EQ(get_u32(SECOND_STEP_S), 0u) << k.what;
      EXPECT_EQ(get_u32(SECOND_STEP_MS), 0u) << k.what;
    }
  }
}

TEST_F(FrameTimer, SecondClockPauseFreezesOnlyIt) {
  update(3125);
  // The pause word is written directly, and the game clock beside it must keep its full step of
  // 0.1 s.
  put_u32(SECOND_PAUSE, 1);
  const f32 frozen = f(SECOND_S);
  update(3125);
  EXPECT_EQ(f(SECOND_STEP_S), 0.0f);
  EXPECT_FLOAT_EQ(f(SECOND_S), frozen);
  EXPECT_EQ(f(GAME_STEP_S), 0.1f);
}

TEST_F(FrameTimer, WrappedCountIsOneShort) {
  // COUNT wraps from 0xfffffff0 to 0x10. The step expected below counts 31 blanks: 15 from
  // 0xfffffff0 to 0xffffffff and the 16 that COUNT holds after the wrap.
  put_u32(COUNT, 0xfffffff0);
  put_u32(PREVIOUS, 0xfffffff0);
  put_u32(T0_COUNT, 0x20);  // the true difference is 32
  call<u32>(UPDATE);
  EXPECT_EQ(get_u32(COUNT), 0x10u);
  EXPECT_EQ(get_u32(PREVIOUS), 0x10u);
  // The expected value goes through fpu_div so that it is rounded as the guest's own division is,
  // which allows an exact comparison.
  EXPECT_EQ(f(REAL_STEP_S), fpu_div(31.0f, 31250.0f));
}

TEST_F(FrameTimer, InitProgramsTimerZeroAndInstallsTheOverflowHandler) {
  // The cause is masked off beforehand, so finding it enabled must be the work of INIT.
  intc_mask &= ~(1u << 9);
  ie_flag = true;
  // Marks every word up to IRQ_ID with 1.0, so the lists below can tell the words INIT clears from
  // those it keeps.
  for (u32 a = 0x39991c; a < 0x399970; a += 4) put_u32(a, 0x3f800000);
  call<u32>(INIT);
  EXPECT_EQ(intc_mask & (1u << 9), 1u << 9);  // the timer 0 cause is enabled
  EXPECT_TRUE(ie_flag);                        // and the interrupt lock left open
  // The mask leaves out the flags above bit 9, such as the overflow flag 0x800, which are not part
  // of the setting.
  EXPECT_EQ(get_u32(T0_MODE) & 0x3ff, 0x283u);
  EXPECT_EQ(get_u32(T0_COMP), 1u);
  const s32 id = s32(get_u32(IRQ_ID));
  ASSERT_GE(id, 1);
  // Handler ids count from 1 and the table from 0.
  EXPECT_EQ(intc_handlers[id - 1].handler, IRQ);
  EXPECT_EQ(intc_handlers[id - 1].cause, 9u);
  EXPECT_EQ(intc_handlers[id - 1].arg, 0xffffffffu);
  for (u32 a : {REAL_MS, REAL_S, SECOND_MS, SECOND_S, GAME_MS, GAME_S, GAME_OFFSET_S, PAUSE_A_WORD, PAUSE_B_WORD})
    EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
  for (u32 a : {REAL_STEP_S, GAME_STEP_S, HOLD_WORD, FIXED_WORD, SECOND_PAUSE})
    EXPECT_EQ(get_u32(a), 0x3f800000u) << std::hex << a;  // kept

  // 65536 horizontal blanks without an update: the handler carries them into the count word
  for (u32 a = 0x39991c; a < 0x399970; a += 4) put_u32(a, 0);
  // Rounded up to a whole nanosecond, so that the last tick is reached and not missed by a
  // fraction.
  const auto ticks_ns = [](double ticks) { return int64_t(std::ceil(ticks / HBLANK_RATE * 1e9)); };
  host::clock_advance_ns(ticks_ns(65536));
  // No UPDATE has run since INIT, so the wrap found in COUNT was put there by the interrupt
  // handler that this pump delivers.
  event_pump(ctx, false);
  EXPECT_EQ(get_u32(COUNT), 0x10000u);
  EXPECT_EQ(get_u32(T0_MODE) & 0x800, 0u);  // the overflow flag was cleared
  host::clock_advance_ns(ticks_ns(100));
  call<u32>(UPDATE);
  // The rounding of the two advances may shift the counter by one tick.
  EXPECT_NEAR(double(get_u32(COUNT)), 0x10000 + 100, 1);
  EXPECT_NEAR(f(REAL_STEP_S), (0x10000 + 100) / 31250.0, 1e-4);
}

TEST_F(FrameTimer, OverflowHandlerAddsAWrapAndReenablesInterrupts) {
  put_u32(COUNT, 5);
  put_u32(T0_MODE, 0x283);
  put_u32(T0_COUNT, 0x1234);
  // Interrupts start off, so finding them on afterwards must be the handler's doing.
  ie_flag = false;
  EXPECT_EQ(call<s32>(IRQ, 9u), -1);
  EXPECT_EQ(get_u32(COUNT), 0x10005u);
  EXPECT_EQ(get_u32(T0_COUNT), 0u);
  EXPECT_TRUE(ie_flag);
}

TEST_F(FrameTimer, ResetClearsClocksAndCountsWithInterruptsOff) {
  // The timer 0 counter is cleared under the interrupt lock: its register write sees them off.
  static std::vector<bool> ie_at_clear;
  // Static because the replacement below is a plain function pointer: its lambda can capture
  // nothing but may use statics.
  static bool (*timer_write)(u32, u32) = nullptr;
  timer_write = io_handlers.timer_intc_write;
  // Notes the interrupt state at each write of the counter and then passes the write on, so the
  // timer behaves as usual.
  io_handlers.timer_intc_write = [](u32 a, u32 v) {
    if (a == T0_COUNT) ie_at_clear.push_back(ie_flag);
    return timer_write(a, v);
  };
  // Run with interrupts on and off before the call, since a lock that simply enabled them at its
  // end would pass the first case only.
  for (bool enabled_before : {true, false}) {
    ie_flag = enabled_before;
    for (u32 a = 0x39991c; a < 0x39997c; a += 4) put_u32(a, 0x3f800000);
    put_u32(T0_COUNT, 0x55);
    ie_at_clear.clear();
    call<u32>(RESET);
    // Exactly one write, made with interrupts off. An overflow taken in the middle of the reset
    // could otherwise add its wrap to a COUNT that was just cleared.
    EXPECT_EQ(ie_at_clear, std::vector<bool>{false}) << enabled_before;
    EXPECT_EQ(ie_flag, enabled_before);  // the lock gives back what it found
    // The three ranges leave out the pause words at 0x399934, 0x399938 and 0x399954: RESET clears
    // the time but keeps the modes.
    for (u32 a = 0x39991c; a < 0x399934; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
    for (u32 a = 0x39993c; a < 0x399954; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
    for (u32 a = 0x399958; a < 0x399968; a += 4) EXPECT_EQ(get_u32(a), 0u) << std::hex << a;
    for (u32 a : {PAUSE_A_WORD, PAUSE_B_WORD, SECOND_PAUSE, HOLD_WORD, FIXED_WORD})
      EXPECT_EQ(get_u32(a), 0x3f800000u) << std::hex << a;
    EXPECT_EQ(get_u32(COUNT), 0u);
    EXPECT_EQ(get_u32(PREVIOUS), 0u);
    EXPECT_EQ(get_u32(T0_COUNT), 0u);
  }
  // The table of handlers outlives this body, so the original write routine has to be put back.
  io_handlers.timer_intc_write = timer_write;
}

}  // namespace frame_timer_test
