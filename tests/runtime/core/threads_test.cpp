/*
 * Drives the emulated kernel's thread and semaphore calls through sys and checks who runs when,
 * mostly by the order of strings in log. Guest code is played by lambdas that on_call places at
 * guest addresses; create_thread names such an address as a thread's entry. The test body itself
 * is the main thread, id 1, which starts at priority 0, and a smaller number is more urgent. A
 * started thread therefore stays ready until the body lowers itself to 20 with CHANGE_PRIO, and
 * that call returns only once the others have ended or wait. Checks placed before and after it
 * depend on this.
 */
#include "tests/runtime/core/kernel_support.h"

namespace {

using test::KernelTest;
using Threads = KernelTest;

// Numbers of the plain calls. The interrupt forms have negative numbers of their own, not these
// negated: WAKEUP is 0x33 but iWakeupThread is -0x34, and CHANGE_PRIO is 0x29 but
// iChangeThreadPriority is -0x2a.
constexpr s32 CREATE = 0x20, DELETE = 0x21, START = 0x22, EXIT_DELETE = 0x24, TERMINATE = 0x25,
              DISABLE_DISPATCH = 0x27,
              ENABLE_DISPATCH = 0x28, CHANGE_PRIO = 0x29, REFER_STATUS = 0x30, SLEEP = 0x32,
              WAKEUP = 0x33, CREATE_SEMA = 0x40, SIGNAL_SEMA = 0x42, WAIT_SEMA = 0x44,
              REFER_SEMA = 0x47;

TEST_F(Threads, EqualPrioritiesRunInReadyOrderAndAMoreUrgentThreadTakesOverAtTheEndOfTheCall) {
  s32 a = create_thread(0x200000, 10);
  s32 b = create_thread(0x200100, 10);
  s32 c5 = create_thread(0x200200, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("A1");
    // C has priority 5 against A's 10, so it runs before this call returns. A, once pre-empted,
    // goes behind B in the queue for priority 10, which is why B is logged before A2.
    sys(c, START, u32(c5), 0);
    log.push_back("A2");
  });
  on_call(0x200100, [&](GuestContext&) { log.push_back("B"); });
  on_call(0x200200, [&](GuestContext&) { log.push_back("C"); });
  EXPECT_EQ(sys(START, u32(a), 0), 0);
  EXPECT_EQ(sys(START, u32(b), 0), 0);
  EXPECT_TRUE(log.empty());  // the main thread (priority 0) keeps running
  // Thread id 0 stands for the caller. The result is the main thread's old priority, 0, although
  // three other threads run to their end before it is delivered.
  EXPECT_EQ(sys(CHANGE_PRIO, 0, 20), 0);  // old priority; now the others come first
  EXPECT_EQ(log, (std::vector<std::string>{"A1", "C", "B", "A2"}));
  EXPECT_EQ(current_thread_id, 1u);
  for (s32 id : {a, b, c5}) EXPECT_EQ(guest_threads[id].status, u32(THS_DORMANT)) << id;
}

TEST_F(Threads, ThreadMadeReadyInAHandlerRunsAfterThePumpAndInterruptFormsNeverSwitch) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("T sleeps");
    sys(c, SLEEP);
    log.push_back("T woke");
  });
  sys(START, u32(t), 0);
  sys(CHANGE_PRIO, 0, 20);
  ASSERT_EQ(log, (std::vector<std::string>{"T sleeps"}));
  on_call(0x300000, [&](GuestContext& h) {
    EXPECT_EQ(sys(h, -0x34, u32(t)), 0);  // iWakeupThread
    // The handler runs with the main thread still current. T, at priority 5, is already more
    // urgent than the main thread's 20, but may only take over once the handler has returned.
    log.push_back(current_thread_id == 1 ? "handler, no switch" : "handler switched");
  });
  sys(0x14, INTC_VBLANK_START);  // EnableIntc
  sys(0x10, INTC_VBLANK_START, 0x300000, 0, 0);
  advance(17 * test::MS);
  // With the budget used up, the next back edge enters the event pump, where the vertical blank
  // that 17 ms have made due is delivered.
  loop_budget = 0;
  guest_back_edge(ctx, 0x123400);
  EXPECT_EQ(log, (std::vector<std::string>{"T sleeps", "handler, no switch", "T woke"}));
}

TEST_F(Threads, InterruptFormOfAKernelCallNeverSwitchesEvenOutsideThePump) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext&) { log.push_back("T"); });
  sys(START, u32(t), 0);  // priority 5 does not pre-empt the main thread's 0
  EXPECT_EQ(sys(-0x2a, 0, 20), 0);  // iChangeThreadPriority of the current thread: request only
  EXPECT_TRUE(resched_request);
  EXPECT_TRUE(log.empty());
  // GetThreadId still answers 1, the id of its caller, even though T runs between the call and its
  // return.
  EXPECT_EQ(sys(0x2f), 1);  // the next plain call switches at its end
  EXPECT_EQ(log, (std::vector<std::string>{"T"}));
}

TEST_F(Threads, DispatchDisabledHoldsTheMoreUrgentThreadBackUntilTheCurrentOneWaits) {
  // The semaphore starts with a count of 0, so a WaitSema made before any signal has to wait.
  put_words(0x20000, {0, 1, 0, 0, 0, 0});
  s32 sema = sys(CREATE_SEMA, 0x20000);
  s32 h = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("H");
    sys(c, SIGNAL_SEMA, u32(sema));
  });
  sys(CHANGE_PRIO, 0, 20);
  sys(DISABLE_DISPATCH);
  sys(START, u32(h), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(guest_threads[h].status, u32(THS_READY));
  // Dispatch is still disabled here. The switch happens because the current thread cannot go on,
  // not because H is more urgent, so a wait must look for another thread whatever
  // dispatch_disabled says.
  EXPECT_EQ(sys(WAIT_SEMA, u32(sema)), sema);  // waiting lets H run; H's signal wakes us
  EXPECT_EQ(log, (std::vector<std::string>{"H"}));
  sys(ENABLE_DISPATCH);
  EXPECT_FALSE(dispatch_disabled);
}

TEST_F(Threads, WaitSemaBlocksAndSignalSemaHandsTheIdToTheWaiter) {
  put_words(0x20000, {0, 1, 0, 0, 0, 0});
  s32 sema = sys(CREATE_SEMA, 0x20000);
  s32 w = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    s32 r = sys(c, WAIT_SEMA, u32(sema));
    log.push_back("woke with " + std::to_string(r));
  });
  sys(START, u32(w), 0);
  sys(CHANGE_PRIO, 0, 20);
  EXPECT_EQ(guest_threads[w].status, u32(THS_WAIT));
  EXPECT_EQ(guest_threads[w].wait_type, u32(TSW_SEMA));
  EXPECT_EQ(guest_semas[sema].waiters, 1);
  // The waiter, at 5, is more urgent than the caller at 20, so it has logged its result by the
  // time SignalSema returns.
  EXPECT_EQ(sys(SIGNAL_SEMA, u32(sema)), sema);
  EXPECT_EQ(log, (std::vector<std::string>{"woke with " + std::to_string(sema)}));
  EXPECT_EQ(guest_semas[sema].waiters, 0);
  EXPECT_EQ(guest_semas[sema].count, 0);  // handed to the waiter, not counted
}

// The first run is ended while it waits in WaitSema. The second must enter at the top with new
// registers: s0 reads 0 although the first run left 77 in it, and the line after the wait is never
// logged.
TEST_F(Threads, TerminateAndStartRestartsFromTheEntryWithAFreshContextAndVu0Kept) {
  put_words(0x20000, {0, 1, 0, 0, 0, 0});
  s32 sema = sys(CREATE_SEMA, 0x20000);
  s32 w = create_thread(0x200000, 5);
  int runs = 0;
  on_call(0x200000, [&](GuestContext& c) {
    ++runs;
    log.push_back("run a0=" + std::to_string(reg_u32(c, R_A0)) + " s0=" + std::to_string(reg_u32(c, R_S0)) +
                  " vf7.x=" + std::to_string(c.vf[7].f[0]));
    // The stack pointer starts 672 bytes below the top of the stack: 0x800000 + 0x1000 - 672 =
    // 0x800d60.
    EXPECT_EQ(reg_u32(c, R_SP), 0x800000u + 0x1000u - 672u);
    EXPECT_EQ(reg_u32(c, R_GP), 0x3a0000u);
    EXPECT_EQ(c.vf[0].f[3], 1.0f);
    if (runs == 1) {
      reg_set_u32(c, R_S0, 77);
      sys(c, WAIT_SEMA, u32(sema));
      log.push_back("returned into WaitSema");
    }
  });
  ctx.vf[7].f[0] = 2.5f;
  sys(START, u32(w), 11);
  sys(CHANGE_PRIO, 0, 20);
  ASSERT_EQ(guest_semas[sema].waiters, 1);
  // Terminating a waiting thread must also take it off the semaphore's count of waiters; otherwise
  // a later signal would be handed to a thread that no longer waits for it.
  EXPECT_EQ(sys(TERMINATE, u32(w)), 0);
  EXPECT_EQ(guest_semas[sema].waiters, 0);
  EXPECT_EQ(guest_threads[w].status, u32(THS_DORMANT));
  // VU0 registers are not reset with the rest of the context. A new run sees what the thread that
  // was switched away from left in vf7, here 4.5 instead of the 2.5 of the first run.
  ctx.vf[7].f[0] = 4.5f;  // handed over at the switch
  EXPECT_EQ(sys(START, u32(w), 22), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"run a0=11 s0=0 vf7.x=2.500000",
                                           "run a0=22 s0=0 vf7.x=4.500000"}));
  EXPECT_EQ(guest_threads[w].status, u32(THS_DORMANT));
}

TEST_F(Threads, ThreadReturningFromItsEntryIsDormantAndStartsAgainFromTheTop) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) { log.push_back("a0=" + std::to_string(reg_u32(c, R_A0))); });
  sys(START, u32(t), 1);  // priority 5 does not pre-empt the main thread's 0
  sys(CHANGE_PRIO, 0, 20);
  // ReferThreadStatus returns the status and also fills the block at the given address, where the
  // entry is at offset 4 and the initial priority at offset 20.
  EXPECT_EQ(sys(REFER_STATUS, u32(t), 0x30000), s32(THS_DORMANT));
  EXPECT_EQ(get_u32(0x30000 + 4), 0x200000u);  // entry
  EXPECT_EQ(get_u32(0x30000 + 20), 5u);         // initial priority
  EXPECT_EQ(sys(START, u32(t), 2), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a0=1", "a0=2"}));
  EXPECT_EQ(sys(START, 1), -1);  // the running main thread is not dormant
}

// The main thread stays at priority 0 through the start, terminate and second start, so the thread
// first runs with argument 2. A restart request left over from then would be taken when SLEEP
// returns, and "start 2" would be logged twice in place of "after sleep".
TEST_F(Threads, ARestartAskedForBeforeTheFirstRunIsNotTakenLater) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("start " + std::to_string(reg_u32(c, R_A0)));
    sys(c, SLEEP);
    log.push_back("after sleep");
  });
  sys(START, u32(t), 1);
  sys(TERMINATE, u32(t));
  sys(START, u32(t), 2);  // started before: asks for a restart, yet it never ran
  sys(CHANGE_PRIO, 0, 20);
  sys(WAKEUP, u32(t));
  EXPECT_EQ(log, (std::vector<std::string>{"start 2", "after sleep"}));
}

TEST_F(Threads, CreateThreadRefusesWhenAllSlotsAreInUseAndDeleteThreadChecksItsTarget) {
  // Ids 0 and 1 are not handed out: 1 is the main thread and the first thread created gets 2, so
  // this loop fills the table.
  for (u32 id = 2; id < THREAD_SLOTS; ++id) ASSERT_EQ(create_thread(0x200000, 10), s32(id));
  EXPECT_EQ(create_thread(0x200000, 10), -1);
  struct Case {
    u32 id;
    s32 result;
  } deletes[] = {{0, -1}, {1, -1}, {256, -1}, {0xffffffff, -1}, {7, 0}, {7, -1}};
  // The rows run in order. The first delete of 7 frees the slot and the second finds no thread
  // there; id 1 is refused because the main thread is running.
  for (const Case& c : deletes) EXPECT_EQ(sys(DELETE, c.id), c.result) << c.id;
  EXPECT_EQ(create_thread(0x200000, 10), 7);  // the freed slot is found again
  s32 sleeper = 9;
  on_call(0x200000, [&](GuestContext& c) { sys(c, SLEEP); });
  sys(START, u32(sleeper), 0);
  sys(CHANGE_PRIO, 0, 20);
  EXPECT_EQ(guest_threads[sleeper].status, u32(THS_WAIT));
  EXPECT_EQ(sys(DELETE, u32(sleeper)), -1);  // not dormant
}

TEST_F(Threads, WakeupCountsAndReleaseWait) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("sleep=" + std::to_string(sys(c, SLEEP)));  // a counted wakeup: no wait
    log.push_back("sleep=" + std::to_string(sys(c, SLEEP)));  // released: -418
  });
  EXPECT_EQ(sys(WAKEUP, u32(t)), 0);  // dormant: counted
  EXPECT_EQ(sys(0x35, u32(t)), 1);    // CancelWakeupThread gives the count and clears it
  EXPECT_EQ(sys(WAKEUP, u32(t)), 0);
  EXPECT_EQ(sys(WAKEUP, 300), -1);
  // One wakeup is counted before this start and one after it. Were the first not cleared, the
  // count would be 2 and both sleeps would return 0 without waiting; as it is, the second one
  // waits until ReleaseWaitThread ends it with -418.
  sys(START, u32(t), 0);  // StartThread clears the count
  sys(WAKEUP, u32(t));
  sys(CHANGE_PRIO, 0, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"sleep=0"}));
  EXPECT_EQ(sys(0x2d, 1), -1);  // the main thread does not wait
  EXPECT_EQ(sys(0x2d, u32(t)), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"sleep=0", "sleep=-418"}));
}

TEST_F(Threads, RotateReadyQueueLetsAnEqualPriorityThreadRun) {
  s32 t = create_thread(0x200000, 0);
  on_call(0x200000, [&](GuestContext&) { log.push_back("T"); });
  sys(START, u32(t), 0);
  EXPECT_TRUE(log.empty());  // equal priority does not pre-empt
  // Rotating the queue for priority 0 puts the main thread behind T, which runs to its end before
  // the call returns.
  EXPECT_EQ(sys(0x2b, 0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"T"}));
  EXPECT_EQ(sys(0x2f), 1);  // GetThreadId
}

TEST_F(Threads, WhenEveryThreadWaitsTheIdleLoopSleepsToTheNextDeadlineAndForcesThePump) {
  cop0_ei_di(ctx, 0, 0x39);  // DI
  ASSERT_FALSE(ie_flag);
  on_call(0x300000, [&](GuestContext& h) { sys(h, -0x34, 1); });  // iWakeupThread(main)
  sys(0x14, INTC_VBLANK_START);
  sys(0x10, INTC_VBLANK_START, 0x300000, 0, 0);
  const double before = time_now();
  // The only thread goes to sleep with interrupts disabled. The idle loop has to deliver the
  // vertical blank all the same, since nothing else could wake the main thread, and must leave
  // ie_flag clear as it found it.
  EXPECT_EQ(sys(SLEEP), 0);
  EXPECT_EQ(vblank_count.load(), 1u);
  EXPECT_NEAR(time_now() - before, VSYNC_PERIOD, 1e-6);  // slept to the deadline, no further
  EXPECT_FALSE(ie_flag);
  EXPECT_EQ(guest_threads[1].status, u32(THS_RUN));
}

TEST_F(Threads, IdleLoopWakesOnAnAlarmBeforeTheVerticalBlank) {
  on_call(0x300000, [&](GuestContext& h) { sys(h, -0x34, 1); });
  // The alarm is due well before the first vertical blank, so the idle loop must sleep to the
  // earlier of the two deadlines; vblank_count staying 0 shows that it did.
  EXPECT_EQ(sys(0xfc, 32, 0x300000, 0), 1);  // SetAlarm: 32 ticks, about 2 ms
  const double before = time_now();
  sys(SLEEP);
  EXPECT_NEAR(time_now() - before, 32 / ALARM_TICKS_PER_SECOND, 1e-6);
  EXPECT_EQ(vblank_count.load(), 0u);
}

TEST_F(Threads, ExitThreadLeavesFromAnyDepthAndTheThreadCanStartAgain) {
  s32 t = create_thread(0x200000, 5);
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("entry a0=" + std::to_string(reg_u32(c, R_A0)));
    ps2_call(c, 0x200100);
    log.push_back("not reached");
  });
  on_call(0x200100, [&](GuestContext& c) {
    sys(c, 0x23);  // ExitThread, one call deep
    log.push_back("not reached either");
  });
  sys(START, u32(t), 1);
  sys(CHANGE_PRIO, 0, 20);
  EXPECT_EQ(guest_threads[t].status, u32(THS_DORMANT));
  // Unlike EXIT_DELETE, ExitThread keeps the slot, so the same id can be started again.
  EXPECT_TRUE(guest_threads[t].in_use);
  sys(START, u32(t), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"entry a0=1", "entry a0=2"}));
}

// As the vsync draw task ends at each level load: a thread that deletes itself, far more often
// than there are slots. Its id names no thread afterwards, and its slot serves the next one.
TEST_F(Threads, ExitDeleteThreadDeletesTheThreadAndItsSlotServesTheNextOne) {
  on_call(0x200000, [&](GuestContext& c) {
    log.push_back("T");
    ps2_call(c, 0x200100);
  });
  on_call(0x200100, [&](GuestContext& c) {
    sys(c, EXIT_DELETE);  // one call deep
    log.push_back("not reached");
  });
  s32 first = 0;
  // Twice as many rounds as there are slots: if a round failed to give its slot back,
  // create_thread would run out and return -1 before the loop ends.
  for (u32 round = 0; round < 2 * THREAD_SLOTS; ++round) {
    const s32 t = create_thread(0x200000, 5);
    ASSERT_GT(t, 1) << round;
    if (round == 0) first = t;
    ASSERT_EQ(t, first) << round;
    EXPECT_EQ(sys(START, u32(t), 0), 0);
    sys(CHANGE_PRIO, 0, 20);  // it runs and ends
    // Back to priority 0, so that the thread started in the next round again waits for the
    // explicit drop to 20.
    sys(CHANGE_PRIO, 0, 0);
    ASSERT_EQ(current_thread_id, 1u);
    EXPECT_EQ(sys(START, u32(t), 0), -1) << round;
    EXPECT_EQ(sys(REFER_STATUS, u32(t), 0), -1) << round;
    EXPECT_EQ(sys(DELETE, u32(t)), -1) << round;
  }
  EXPECT_EQ(log, std::vector<std::string>(2 * THREAD_SLOTS, "T"));
}

TEST_F(Threads, DeleteSemaReleasesEveryWaiterWithTheId) {
  put_words(0x20000, {0, 1, 0, 0, 0, 0});
  s32 sema = sys(CREATE_SEMA, 0x20000);
  for (u32 entry : {0x200000u, 0x200100u}) {
    s32 t = create_thread(entry, 5);
    // entry is captured by value because the loop variable is gone by the time the thread runs,
    // after the loop.
    on_call(entry, [&, entry](GuestContext& c) {
      s32 r = sys(c, WAIT_SEMA, u32(sema));
      log.push_back(std::to_string(entry) + " got " + std::to_string(r));
    });
    sys(START, u32(t), 0);
  }
  sys(CHANGE_PRIO, 0, 20);
  EXPECT_EQ(guest_semas[sema].waiters, 2);
  // Both waiters get the semaphore's id, the same value a successful wait returns, and they resume
  // in the order in which they began to wait.
  EXPECT_EQ(sys(0x41, u32(sema)), sema);
  const std::string id = std::to_string(sema);
  EXPECT_EQ(log, (std::vector<std::string>{std::to_string(0x200000) + " got " + id,
                                           std::to_string(0x200100) + " got " + id}));
  EXPECT_EQ(guest_semas[sema].in_use, 0);
}

}  // namespace
