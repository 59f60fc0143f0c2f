#include "tests/guest/oslib/kernel_lib_support.h"
#include "tests/support/low_memory.h"

namespace {

using test::OslibTest;
using namespace test::os;
using OsThread = OslibTest;

constexpr u32 REQ_INIT = 0x10a0b8, WAKEUP_INTR = 0x10a1a8, ROTATE_INTR = 0x10a240,
              SUSPEND_INTR = 0x10a2c0, DELAY_USEC = 0x10a358, START_FRESH = 0x10a420;
constexpr u32 SERVER_ID = 0x3576b0, RING_SEMA = 0x39a7b0, RING_READ = 0x39a7b8,
              RING_WRITE = 0x39a7bc, RING_DATA = 0x39a7c0;

u32 semas_in_use() {
  u32 n = 0;
  for (const GuestSema& s : guest_semas) n += s.in_use ? 1 : 0;
  return n;
}

TEST_F(OsThread, RequestServerStartsOnceAndWaitsBeforeTheCaller) {
  const s32 server = call<s32>(REQ_INIT);
  ASSERT_GT(server, 1);
  EXPECT_EQ(s32(get_u32(SERVER_ID)), server);
  EXPECT_EQ(guest_threads[server].entry, 0x109fe0u);
  EXPECT_EQ(guest_threads[server].stack, 0x39a3b0u);
  EXPECT_EQ(guest_threads[server].stack_size, 1024u);
  EXPECT_EQ(guest_threads[server].gp, 0x3a10f0u);
  EXPECT_EQ(guest_threads[server].status, u32(THS_WAIT));  // it ran at once and now waits
  EXPECT_EQ(guest_threads[server].wait_id, get_u32(RING_SEMA));
  EXPECT_EQ(guest_semas[get_u32(RING_SEMA)].max_count, 255);
  EXPECT_EQ(guest_threads[1].priority, 1);
  EXPECT_EQ(get_u32(RING_READ), 0u);
  EXPECT_EQ(get_u32(RING_WRITE), 0u);

  const u32 semas = semas_in_use();
  EXPECT_EQ(call<s32>(REQ_INIT), -1);
  EXPECT_EQ(semas_in_use(), semas);
  EXPECT_EQ(s32(get_u32(SERVER_ID)), server);
}

TEST_F(OsThread, FailedServerCreationGivesItsSemaphoreBack) {
  while (create_thread(0x200000, 50) >= 0) {
  }
  EXPECT_EQ(call<s32>(REQ_INIT), -1);
  EXPECT_EQ(get_u32(SERVER_ID), 0xffffffffu);
  EXPECT_EQ(semas_in_use(), 0u);
}

TEST_F(OsThread, WakeupOfTheInterruptedThreadGoesThroughTheServer) {
  const s32 server = call<s32>(REQ_INIT);
  ASSERT_GT(server, 1);
  // Another thread: woken directly, nothing queued.
  const s32 t = create_thread(0x200000, 50);
  std::vector<std::string> seen;
  on_call(0x200000, [&](GuestContext& c) {
    sys(c, 0x32);  // SleepThread
    seen.push_back("woke");
  });
  sys(0x22, u32(t), 0);
  sys(0x29, 0, 60);  // the main thread steps back: t runs and sleeps
  sys(0x29, 0, 1);
  ASSERT_EQ(guest_threads[t].status, u32(THS_WAIT));
  EXPECT_EQ(call<s32>(WAKEUP_INTR, u32(t)), 0);  // iWakeupThread's result
  EXPECT_EQ(guest_threads[t].status, u32(THS_READY));
  EXPECT_EQ(get_u32(RING_WRITE), 0u);

  // The interrupted (current) thread: queued as kind 0 for the server.
  EXPECT_EQ(call<s32>(WAKEUP_INTR, 1u), 1);
  EXPECT_EQ(get_u32(RING_WRITE), 1u);
  EXPECT_EQ(get_u16(RING_DATA), 0x0100u);  // kind 0, argument 1
  EXPECT_EQ(guest_threads[1].wakeup_count, 0u);
  sys(0x2f);  // the next plain kernel call lets the server run
  EXPECT_EQ(guest_threads[1].wakeup_count, 1u);
  EXPECT_EQ(get_u32(RING_READ), 1u);
  EXPECT_EQ(guest_threads[server].status, u32(THS_WAIT));

  // Suspension of the interrupted thread queues kind 2; SuspendThread itself changes nothing.
  EXPECT_EQ(call<s32>(SUSPEND_INTR, 1u), 1);
  EXPECT_EQ(get_u16(RING_DATA + 2), 0x0102u);
  EXPECT_EQ(call<s32>(SUSPEND_INTR, u32(t)), 0);
}

TEST_F(OsThread, RingIndicesRunModulo512AndBadRequestsAreDropped) {
  put_u32(SERVER_ID, 9);  // a server is there; the ring semaphore is not
  put_u32(RING_WRITE, 511);
  EXPECT_EQ(call<s32>(ROTATE_INTR, 3u), 3);
  EXPECT_EQ(get_u32(RING_WRITE), 512u);
  EXPECT_EQ(get_u16(RING_DATA + 2 * 511), 0x0301u);
  EXPECT_EQ(call<s32>(ROTATE_INTR, 127u), 127);
  EXPECT_EQ(get_u32(RING_WRITE), 1u);
  EXPECT_EQ(get_u16(RING_DATA), 0x7f01u);
  EXPECT_EQ(call<s32>(ROTATE_INTR, 128u), -1);
  put_u32(SERVER_ID, 0);
  EXPECT_EQ(call<s32>(ROTATE_INTR, 3u), -1);
  EXPECT_EQ(call<s32>(WAKEUP_INTR, 1u), -1);  // the interrupted thread, no server
  EXPECT_EQ(get_u32(RING_WRITE), 1u);

  put_u32(SERVER_ID, 0);
  put_string(0x365768, "bad request");
  ASSERT_GT(call<s32>(REQ_INIT), 1);
  put_u16(RING_DATA, 0x0007);  // kind 7
  put_u32(RING_WRITE, 1);
  testing::internal::CaptureStderr();
  sys(-0x43, get_u32(RING_SEMA));
  sys(0x2f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[oslib] bad request"), std::string::npos) << err;
  EXPECT_EQ(get_u32(RING_READ), 1u);
}

TEST_F(OsThread, DelaySleepsOnAnAlarmSignalledSemaphore) {
  timer_up();
  const u32 semas = semas_in_use();
  ie_flag = false;
  EXPECT_EQ(call<s32>(DELAY_USEC, 1000u), s32(0x80008008));
  EXPECT_EQ(semas_in_use(), semas);
  ie_flag = true;

  const double before = time_now();
  EXPECT_EQ(call<s32>(DELAY_USEC, 5000u), 0);
  EXPECT_GE(time_now() - before, 0.005);
  EXPECT_LT(time_now() - before, 0.007);
  EXPECT_EQ(semas_in_use(), semas);                            // its semaphore is gone
  EXPECT_EQ(get_u32(guest::ALARM_FREE_HEAD), guest::ALARM_POOL);  // and its alarm ended
  EXPECT_EQ(state(guest::TLS_IN_USE), 0u);

  // Without a free alarm the alarm's error comes back and the semaphore is deleted.
  put_u32(guest::ALARM_FREE_HEAD, 0);
  EXPECT_EQ(call<s32>(DELAY_USEC, 10u), guest::TIMER_E_NO_RECORD);
  EXPECT_EQ(semas_in_use(), semas);
}

TEST_F(OsThread, FreshStartClearsTheRegisterFrame) {
  const s32 t = create_thread(0x200000, 50);  // stack 0x800000, 0x1000 bytes
  on_call(0x200000, [](GuestContext&) {});
  const u32 f = 0x801000 - 0x2a0;
  put_bytes(f, std::vector<u8>(0x2a0, 0xff));
  for (u32 slot : {0x1c0u, 0x1d0u, 0x1e0u, 0x1f0u}) put_u32(f + slot, 0x80001230 + slot);

  ie_flag = false;
  EXPECT_EQ(call<s32>(START_FRESH, u32(t), 0x77u), -1);
  EXPECT_FALSE(ie_flag);
  EXPECT_EQ(get_u32(f), 0xffffffffu);
  ie_flag = true;

  EXPECT_EQ(call<s32>(START_FRESH, u32(t), 0x77u), 0);
  EXPECT_EQ(guest_threads[t].status, u32(THS_READY));
  EXPECT_EQ(guest_threads[t].start_arg, 0x77u);
  EXPECT_TRUE(ie_flag);
  for (u32 r = 0; r < 28; ++r) {
    if (r == R_A0) continue;
    EXPECT_EQ(get_u64(f + 16 * r), 0u) << r;
    EXPECT_EQ(get_u64(f + 16 * r + 8), 0u) << r;
  }
  EXPECT_EQ(get_u64(f + 0x40), 0x77u);
  for (u32 slot : {0x1c0u, 0x1d0u, 0x1e0u, 0x1f0u}) {
    EXPECT_EQ(get_u64(f + slot), 0xffffffff80001230ull + slot) << slot;
    EXPECT_EQ(get_u64(f + slot + 8), 0u) << slot;
  }
  for (u32 q = 0x200; q < 0x280; q += 8) EXPECT_EQ(get_u64(f + q), 0u) << q;
  EXPECT_EQ(get_u32(f + 0x280), 0xffffffffu);  // the top 32 bytes are not touched

  EXPECT_EQ(call<s32>(START_FRESH, u32(t), 0x77u), -1);  // not dormant any more
  EXPECT_TRUE(ie_flag);
  EXPECT_EQ(call<s32>(START_FRESH, 300u, 0u), -1);  // no such thread: ReferThreadStatus's -1
}

// A thread whose stack the heap could not give (0), one smaller than the register frame, or one
// past the end of its memory: the thread starts, but no frame is written (one line); nothing
// lands in the page at address 0, in front of the stack or past RAM.
TEST_F(OsThread, FreshStartWritesNoFrameOutsideTheStack) {
  on_call(0x200000, [](GuestContext&) {});
  struct Case {
    u32 stack, size;
  } cases[] = {{0, 0x1000}, {0x100000, 0x100}, {0x1fffff00, 0x1000}, {0xfffff000, 0x2000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.stack << " + " << k.size);
    put_words(0x10000, {0, 0x200000, k.stack, k.size, 0x3a0000, 50, 50, 0, 0});
    const s32 t = sys(0x20, 0x10000);
    ASSERT_GT(t, 0);
    put_bytes(0xff000, std::vector<u8>(0x1000 + 0x200, 0xee));  // in front of the small stack
    test::low_page_plant();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<s32>(START_FRESH, u32(t), 0x77u), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[oslib] register frame of a thread"), std::string::npos) << err;
    EXPECT_EQ(guest_threads[t].status, u32(THS_READY));
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
    for (u32 a = 0xff000; a < 0x100200; a += 4) ASSERT_EQ(get_u32(a), 0xeeeeeeeeu) << std::hex << a;
  }
}

}  // namespace
