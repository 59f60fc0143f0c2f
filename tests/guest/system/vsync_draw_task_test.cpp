#include <algorithm>
#include <string>
#include <vector>

#include "tests/guest/system/draw_task_test_support.h"

namespace vsync_draw_task_test {

using namespace draw_task_test;
using system_test::LOG_BLINK, system_test::LOG_FLAGS, system_test::LOG_NESTING;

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
    on_call(CALLBACK_FN, [this](GuestContext& c) { callbacks.push_back(reg_u32(c, R_A0)); });
  }

  s32 priority(u32 thread) { return guest_threads[thread].priority; }
  bool log_sema_mode() { return (get_u8(LOG_FLAGS) & LOG_SEMA_FLAG) != 0; }
  int vblank_handlers() {
    int n = 0;
    for (const IrqHandler& h : intc_handlers) n += h.in_use && h.cause == 2 && h.handler == IRQ;
    return n;
  }
  // The sum of `n` steps of `step`, as the console's timer adds them.
  static f32 ticked(int n, f32 step) {
    f32 t = 0.0f;
    for (int i = 0; i < n; ++i) t = fpu_add(t, step);
    return t;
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
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rate);
    if (!first) {  // a fresh machine for the next case
      TearDown();
      SetUp();
    }
    first = false;
    guest::os_syscall32(ctx, TEST_SYSCALL_PC, guest::SYS_CHANGE_THREAD_PRIORITY, 0,
                        u32(k.caller_priority));
    put_f32(REFRESH_RATE, k.rate);
    kick_modes(guest::DPK_KICK_SYNC);  // what the caller had: given back at the stop
    put_u8(PAD_ACTIVE, 1);
    call<u32>(INIT, 0u);
    call<u32>(SET_LOG_OVERLAY, 1u);
    call<u32>(START, 1u);

    EXPECT_EQ(get_u8(RUNNING), 1);
    EXPECT_EQ(get_u32(FADE), 2u);  // risen
    EXPECT_EQ(get_f32(FADE_LEVEL), 1.0f);
    EXPECT_EQ(frames, k.rise_frames);
    ASSERT_EQ(frame_writes.size(), size_t(k.rise_frames));
    for (const std::vector<GsWrite>& w : frame_writes) EXPECT_TRUE(has_log_background(w));
    EXPECT_EQ(pad_updates, k.rise_frames);
    // The console ticked once a frame by the frame time.
    EXPECT_EQ(get_f32(CONSOLE_BLINK_TIMER), ticked(k.rise_frames, fpu_div(1.0f, k.rate)));
    // The frames start at the end of each frame; what was sent before is waited for.
    EXPECT_EQ(calls, (std::vector<std::string>{"dmapkt_get(3cfe80)", "dmapkt_set(3cfe80,1)",
                                               "dmapkt_set(3cff00,1)", "dmapkt_wait(3cff00)",
                                               "dmapkt_wait(3cfe80)"}));
    EXPECT_EQ(get_u32(SAVED), guest::DPK_KICK_SYNC);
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
    put_u32(CONSOLE_COUNT, 3);  // text queued on the console
    const int before = frames;
    call<u32>(STOP);
    EXPECT_EQ(get_u8(RUNNING), 0);
    EXPECT_EQ(get_u32(FADE), 0u);
    EXPECT_EQ(get_f32(FADE_LEVEL), 0.0f);
    EXPECT_EQ(frames - before, k.rise_frames + 2);  // falling, fallen, resetting
    EXPECT_EQ(pad_updates, frames + 1);  // and once more before the thread leaves
    EXPECT_EQ(calls, (std::vector<std::string>{"dmapkt_wait(3cff00)", "dmapkt_wait(3cfe80)",
                                               "dmapkt_set(3cfe80,2)", "dmapkt_set(3cff00,2)"}));
    for (u32 context : {render_test::VIF1, render_test::GIF})
      EXPECT_EQ(kick_mode(context), guest::DPK_KICK_SYNC);
    EXPECT_EQ(get_u32(CONSOLE_COUNT), 0u);  // the console was reset
    EXPECT_FALSE(log_sema_mode());
    EXPECT_EQ(priority(1), 1);
    EXPECT_FALSE(guest_threads[draw].in_use);  // the draw thread deleted itself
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

// Each frame: the picture presented to the front Surface, the target cleared, the render state
// back on its defaults, the fade over everything; in mode 2 nothing of the overlay.
TEST_F(VsyncTask, FramesOfOtherModesCarryOnlyTheClearedTargetAndTheFade) {
  // The current render state strays from the defaults in a register the frame does not set.
  const u64 dither = get_u64(guest::RSTATE_DEFAULTS + guest::RS_DTHE);
  put_u64(guest::RSTATE_STACK + guest::RS_DTHE, dither ^ 1);
  call<u32>(INIT, 0u);
  put_f32(FADE + 8, 1.0f);  // the fade's scale, as the game's record holds it
  call<u32>(SET_LOG_OVERLAY, 1u);
  call<u32>(SET_DRAW_CALLBACK, CALLBACK_FN);
  call<u32>(START, 2u);
  EXPECT_EQ(frames, 20);
  ASSERT_EQ(frame_writes.size(), 20u);
  const u64 front_frame = u64(draw2d_test::FRONT_GS >> 13) | u64(10) << 16;
  u32 last_alpha = 0x100;
  for (size_t i = 0; i < frame_writes.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<GsWrite>& w = frame_writes[i];
    const std::vector<u64> targets = values_of(w, GS_FRAME_1);
    EXPECT_NE(std::find(targets.begin(), targets.end(), front_frame), targets.end());  // presented
    EXPECT_EQ(clear_columns(w), 20u);  // the target cleared
    // After the clear gave back the caller's state, the frame's own state is the defaults: the
    // last state sent (the fade's restore, or the frame's own when nothing is faded) has them.
    const std::vector<u64> dthes = values_of(w, GS_DTHE);
    ASSERT_FALSE(dthes.empty());
    EXPECT_EQ(dthes.back(), dither);
    EXPECT_FALSE(has_log_background(w));
    // The fade, last: black over the display, clearer each frame until it has risen.
    const std::vector<draw2d_test::Corner> k = draw2d_test::corners(w);
    if (i + 1 == frame_writes.size()) continue;  // risen in the last frame: nothing covers
    ASSERT_GE(k.size(), 2u);
    const draw2d_test::Corner &a = k[k.size() - 2], &b = k.back();
    EXPECT_EQ(a.x, 0u);
    EXPECT_EQ(a.y, 0u);
    EXPECT_EQ(b.x, 640u);
    EXPECT_EQ(b.y, 448u);
    EXPECT_EQ(a.colour & 0xffffff, 0u);
    EXPECT_LT(a.colour >> 24, last_alpha);
    last_alpha = a.colour >> 24;
  }
  EXPECT_EQ(get_f32(CONSOLE_BLINK_TIMER), 0.0f);  // no console tick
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
    SCOPED_TRACE(testing::Message() << k.mode << int(k.overlay));
    callbacks.clear();
    put_u32(LOG_BLINK, 0);
    put_f32(CONSOLE_BLINK_TIMER, 0.0f);
    put_u32(record + 2048, u32(k.mode));
    put_u8(record + 2097, k.overlay);
    put_u32(record + 2068, k.callback);
    begin(render_test::VIF1);
    call<u32>(DRAW_OVERLAY, record);
    run_vif1();  // the frame's writes are kept apart at its end
    ASSERT_FALSE(frame_writes.empty());
    EXPECT_EQ(has_log_background(frame_writes.back()), k.log_draws == 1);
    // The log and the console ticked with the frame time.
    EXPECT_EQ(get_f32(CONSOLE_BLINK_TIMER), k.log_draws ? 0.02f : 0.0f);
    EXPECT_EQ(get_f32(LOG_BLINK), k.log_draws ? 0.02f : 0.0f);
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
