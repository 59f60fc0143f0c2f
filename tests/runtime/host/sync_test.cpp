/*
 * Checks that a set event stays set until one wait consumes it, on one thread and between two.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/host/sync.h"

namespace {

TEST(HostAutoResetEvent, SetBeforeWaitIsKeptAndClearsOnWake) {
  host::AutoResetEvent ev;
  EXPECT_FALSE(ev.wait_for_ns(1000));
  ev.set();
  ev.set();  // two sets before a wait count once
  EXPECT_TRUE(ev.wait_for_ns(1000));
  EXPECT_FALSE(ev.wait_for_ns(1000));
}

TEST(HostAutoResetEvent, WakesAWaiterOnAnotherThread) {
  host::AutoResetEvent ready, done;
  int value = 0;
  std::thread worker([&] {
    ready.wait();
    // A plain int is enough: the two events order this write before the read.
    value = 5;
    done.set();
  });
  ready.set();
  done.wait();
  EXPECT_EQ(value, 5);
  worker.join();
}

}  // namespace
