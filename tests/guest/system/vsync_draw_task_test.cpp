#include <string>
#include <vector>

#include "tests/guest/system/system_test_data.h"

namespace vsync_draw_task_test {

using namespace system_test;

constexpr u32 INIT = 0x1b87e0, START = 0x1b8850, GET_WORD100 = 0x1b8960, SET_LOG_OVERLAY = 0x1b8970;
constexpr u32 SET_DRAW_CALLBACK = 0x1b8980, STOP = 0x1b8990, IRQ = 0x1b8a10, THREAD = 0x1b8a40;
constexpr u32 WAIT_FADE_SETTLED = 0x1b8b50, DRAW_OVERLAY = 0x1b8b80;

constexpr u32 TASK = 0x3badc0;
constexpr u32 MODE = TASK + 2048, CALLER = TASK + 2052, DRAW_THREAD = TASK + 2056;
constexpr u32 IRQ_ID = TASK + 2060, CALLBACK = TASK + 2068, FADE = TASK + 2072;
constexpr u32 FADE_LEVEL = FADE + 4, FADE_RATE = FADE + 12, SAVED = TASK + 2092;
constexpr u32 RUNNING = TASK + 2096, OVERLAY = TASK + 2097, BYTE_2098 = TASK + 2098;

constexpr u32 REFRESH_RATE = 0x3999d4, PAD_ACTIVE = 0x3ce4cc;
constexpr u32 LOG_SEMA_FLAG = 2;
constexpr u32 CALLBACK_FN = 0x630000, INIT_FN = 0x630010;

class VsyncTask : public DrawTaskTest {
 protected:
  void SetUp() override {
    DrawTaskTest::SetUp();
    record(DISP_WAIT_PACKETS, "disp_wait_packets");
    record(CON_RESET, "con_reset");
    on_call(CALLBACK_FN, [this](GuestContext& c) { callbacks.push_back(reg_u32(c, R_A0)); });
  }

  s32 priority(u32 thread) { return guest_threads[thread].priority; }
  bool log_sema_mode() { return (get_u8(LOG_FLAGS) & LOG_SEMA_FLAG) != 0; }
  int vblank_handlers() {
    int n = 0;
    for (const IrqHandler& h : intc_handlers) n += h.in_use && h.cause == 2 && h.handler == IRQ;
    return n;
  }

  std::vector<u32> callbacks;
};

TEST_F(VsyncTask, InitClearsTheRecordAndCallsItsFunction) {
  for (u32 a = MODE; a < TASK + 2100; a += 4) put_u32(a, 0xffffffff);
  int called = 0;
  on_call(INIT_FN, [&](GuestContext&) { ++called; });
  call<u32>(INIT, INIT_FN);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(get_f32(FADE_RATE), 3.0f);
  EXPECT_EQ(get_u32(FADE), 0u);
  EXPECT_EQ(get_f32(FADE_LEVEL), 0.0f);
  EXPECT_EQ(get_u32(MODE), 0u);
  EXPECT_EQ(get_u32(CALLBACK), 0u);
  EXPECT_EQ(get_u8(RUNNING), 0);
  EXPECT_EQ(get_u8(OVERLAY), 0);
  EXPECT_EQ(get_u8(BYTE_2098), 0);
  EXPECT_EQ(get_u32(CALLER), 0xffffffffu);  // thread ids are left as they were
  call<u32>(INIT, 0u);
  EXPECT_EQ(called, 1);
}

TEST_F(VsyncTask, SettersAndTheWord100Accessor) {
  call<u32>(SET_LOG_OVERLAY, 0x101u);
  EXPECT_EQ(get_u8(OVERLAY), 1);
  call<u32>(SET_DRAW_CALLBACK, CALLBACK_FN);
  EXPECT_EQ(get_u32(CALLBACK), CALLBACK_FN);
  put_u32(0x240064, 0xabcd);
  EXPECT_EQ(call<u32>(GET_WORD100, 0x240000u), 0xabcdu);
}

// A start that fades in over real frames and a stop that fades out and hands the screen back,
// at both refresh rates and from two starting priorities of the caller.
TEST_F(VsyncTask, StartFadesInOnTheDrawThreadAndStopHandsTheScreenBack) {
  struct Case {
    f32 rate;
    s32 caller_priority;
    int rise_frames;  // 3.0 a second: a third of a second of frames
  };
  const Case cases[] = {{59.94f, 0, 20}, {50.0f, 30, 17}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rate);
    fresh_kernel();
    guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CHANGE_THREAD_PRIORITY, 0,
                        u32(k.caller_priority));
    put_f32(REFRESH_RATE, k.rate);
    calls.clear();
    frames = pad_updates = log_draws = 0;
    ticks.clear();
    put_u8(PAD_ACTIVE, 1);
    call<u32>(INIT, 0u);
    call<u32>(SET_LOG_OVERLAY, 1u);
    call<u32>(START, 1u);

    EXPECT_EQ(get_u8(RUNNING), 1);
    EXPECT_EQ(get_u32(FADE), 2u);  // risen
    EXPECT_EQ(get_f32(FADE_LEVEL), 1.0f);
    EXPECT_EQ(frames, k.rise_frames);
    EXPECT_EQ(log_draws, k.rise_frames);
    EXPECT_EQ(pad_updates, k.rise_frames);
    ASSERT_EQ(ticks.size(), size_t(k.rise_frames));
    EXPECT_EQ(ticks[0], fpu_div(1.0f, k.rate));
    EXPECT_EQ(calls, (std::vector<std::string>{"dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)",
                                               "dmapkt_set(3cff00,1)", "disp_wait_packets"}));
    EXPECT_EQ(get_u32(SAVED), 0x55u);
    EXPECT_TRUE(log_sema_mode());
    EXPECT_EQ(get_u32(CALLER), 1u);
    EXPECT_EQ(priority(1), 10);
    const u32 draw = get_u32(DRAW_THREAD);
    ASSERT_GT(draw, 1u);
    EXPECT_EQ(priority(draw), 9);
    EXPECT_EQ(guest_threads[draw].status, u32(THS_WAIT));  // asleep until the next blank
    EXPECT_EQ(guest_threads[draw].stack, TASK);
    EXPECT_EQ(guest_threads[draw].stack_size, 0x800u);
    EXPECT_EQ(guest_threads[draw].entry, THREAD);
    EXPECT_EQ(vblank_handlers(), 1);
    const u32 irq_id = get_u32(IRQ_ID);
    ASSERT_GE(irq_id, 1u);
    EXPECT_EQ(intc_handlers[irq_id - 1].handler, IRQ);

    calls.clear();
    const int before = frames;
    call<u32>(STOP);
    EXPECT_EQ(get_u8(RUNNING), 0);
    EXPECT_EQ(get_u32(FADE), 0u);
    EXPECT_EQ(get_f32(FADE_LEVEL), 0.0f);
    EXPECT_EQ(frames - before, k.rise_frames + 2);  // falling, fallen, resetting
    EXPECT_EQ(pad_updates, frames + 1);  // and once more before the thread leaves
    EXPECT_EQ(calls, (std::vector<std::string>{"disp_wait_packets", "con_reset", "dmapkt_set(3cfe80,55)",
                                               "dmapkt_set(3cff00,55)"}));
    EXPECT_FALSE(log_sema_mode());
    EXPECT_EQ(priority(1), 1);
    EXPECT_EQ(guest_threads[draw].status, u32(THS_DORMANT));
    EXPECT_EQ(vblank_handlers(), 0);
    EXPECT_EQ(current_thread_id, 1u);
  }
}

TEST_F(VsyncTask, ASecondStartOnlyReplacesTheModeAndAStopWhenStoppedDoesNothing) {
  const s32 before = priority(1);
  call<u32>(STOP);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(priority(1), before);

  call<u32>(INIT, 0u);
  call<u32>(START, 1u);
  const u32 draw = get_u32(DRAW_THREAD);
  guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CHANGE_THREAD_PRIORITY, 0, 12);
  calls.clear();
  call<u32>(START, 2u);
  EXPECT_EQ(get_u32(MODE), 2u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(get_u32(DRAW_THREAD), draw);
  EXPECT_EQ(priority(1), 12);
  EXPECT_EQ(vblank_handlers(), 1);
  EXPECT_EQ(get_u32(LOG_NESTING), 1u);  // the log's semaphore mode raised once
}

TEST_F(VsyncTask, FramesOfOtherModesCarryOnlyTheClearedTargetAndTheFade) {
  call<u32>(INIT, 0u);
  call<u32>(SET_LOG_OVERLAY, 1u);
  call<u32>(SET_DRAW_CALLBACK, CALLBACK_FN);
  call<u32>(START, 2u);
  EXPECT_EQ(frames, 20);
  for (int n : {frame_begins, presents, clears, state_loads, state_emits, fade_rects}) EXPECT_EQ(n, 20);
  EXPECT_EQ(log_draws, 0);
  EXPECT_TRUE(ticks.empty());
  EXPECT_TRUE(callbacks.empty());
  EXPECT_EQ(pad_updates, 0);  // the pad device is not running
}

TEST_F(VsyncTask, TheOverlayIsTheLogAndConsoleOrTheCallback) {
  struct Case {
    s32 mode;
    u8 overlay;
    u32 callback;
    int log_draws;
    size_t callbacks;
  };
  const Case cases[] = {{1, 1, CALLBACK_FN, 1, 0}, {1, 0, CALLBACK_FN, 0, 1}, {1, 0, 0, 0, 0},
                        {2, 1, CALLBACK_FN, 0, 0}, {0, 0, CALLBACK_FN, 0, 0}};
  const u32 record = 0x240000;
  put_f32(REFRESH_RATE, 50.0f);
  for (const Case& k : cases) {
    log_draws = 0;
    ticks.clear();
    callbacks.clear();
    put_u32(LOG_BLINK, 0);
    put_u32(record + 2048, u32(k.mode));
    put_u8(record + 2097, k.overlay);
    put_u32(record + 2068, k.callback);
    call<u32>(DRAW_OVERLAY, record);
    EXPECT_EQ(log_draws, k.log_draws) << k.mode << int(k.overlay);
    EXPECT_EQ(ticks, std::vector<f32>(size_t(k.log_draws), 0.02f));
    EXPECT_EQ(get_f32(LOG_BLINK), k.log_draws ? 0.02f : 0.0f);  // the log ticked with the frame time
    EXPECT_EQ(callbacks, std::vector<u32>(k.callbacks, record));
  }
}

TEST_F(VsyncTask, TheBlankHandlerWakesTheDrawThreadAndEnablesInterrupts) {
  std::vector<std::string> steps;
  on_call(0x630040, [&](GuestContext& c) {
    steps.push_back("asleep");
    guest::os_syscall32(c, TEST_SYSCALL_PC, guest::SYS_SLEEP_THREAD);
    steps.push_back("woken");
  });
  put_u32(0x20000, 0);
  put_words(0x20004, {0x630040, 0x800000, 0x1000, 0x3a0000, 5, 5, 0, 0});
  const s32 thread = guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CREATE_THREAD, 0x20000);
  guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_START_THREAD, u32(thread));
  // The thread runs up to its sleep.
  guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CHANGE_THREAD_PRIORITY, 0, 20);
  ASSERT_EQ(steps, std::vector<std::string>{"asleep"});
  put_u32(DRAW_THREAD, u32(thread));
  ie_flag = false;
  EXPECT_EQ(call<s32>(IRQ, 2u), 0);
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(guest_threads[thread].status, u32(THS_READY));
  guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CHANGE_THREAD_PRIORITY, 0, 30);
  EXPECT_EQ(steps, (std::vector<std::string>{"asleep", "woken"}));
}

// The wait spins through the loop-budget hook, so the blank's handlers run meanwhile.
TEST_F(VsyncTask, WaitFadeSettledSpinsUntilTheFadeIsIdleOrRisen) {
  const u32 record = 0x240000;
  for (u32 settled : {0u, 2u}) {
    int blanks = 0;
    on_call(0x630020, [&](GuestContext&) {
      host::clock_advance_ns(FRAME_NS);  // the next blank is due at the next pass of the pump
      if (++blanks == 3) put_u32(record + 2072, settled);
    });
    const s32 id =
        guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER, 2, 0x630020);
    put_u32(record + 2072, settled == 0 ? 3 : 1);
    host::clock_advance_ns(FRAME_NS);
    call<u32>(WAIT_FADE_SETTLED, record);
    EXPECT_EQ(blanks, 3) << settled;
    guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_REMOVE_INTC_HANDLER, 2, u32(id));
  }
}

}  // namespace vsync_draw_task_test
