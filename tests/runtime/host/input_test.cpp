/*
 * Publishes an input state from one thread and reads it back as a snapshot on another, after
 * checking that the state starts out empty.
 */
#include "runtime/host/input.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Input, SnapshotIsEmptyUntilPublishedAndCopiedWhole) {
  host::InputSnapshot empty = host::input_snapshot();
  EXPECT_FALSE(empty.window_exists);
  EXPECT_FALSE(empty.controller);
  host::InputSnapshot s;
  s.window_exists = s.window_focused = true;
  s.keys[40] = true;
  s.controller = true;
  s.buttons = 0x41;
  s.axes[1] = -123;
  std::thread writer([&] { host::input_publish(s); });
  // Joining first makes sure the publish has happened before the snapshot is taken.
  writer.join();
  host::InputSnapshot got = host::input_snapshot();
  EXPECT_TRUE(got.window_focused);
  EXPECT_TRUE(got.keys[40]);
  EXPECT_FALSE(got.keys[41]);
  EXPECT_EQ(got.buttons, 0x41u);
  EXPECT_EQ(got.axes[1], -123);
}

}  // namespace
