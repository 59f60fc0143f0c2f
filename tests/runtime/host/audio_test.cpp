/*
 * Plays numbered buffers through AudioOut in three settings: a manual device whose bytes the test
 * pulls itself, SDL's dummy driver, and a driver that can't be opened. A written buffer is not
 * done until its last byte has been played, and the event passed to open tells that one has
 * finished.
 */
#include "runtime/host/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> filled(int n, uint8_t v) { return std::vector<uint8_t>(size_t(n), v); }

TEST(AudioOut, BuffersPlayInWriteOrderAndComeBackDone) {
  host::audio_use_manual(true);
  host::AutoResetEvent played;
  host::AudioOut out;
  ASSERT_TRUE(out.open(3, 8, &played));
  // A buffer that was never written counts as done, so a caller looking for a free one can start
  // at once.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(out.buffer_done(i));
  out.write(2, filled(8, 0x22).data());
  out.write(0, filled(8, 0x11).data());
  EXPECT_FALSE(out.buffer_done(2));
  EXPECT_FALSE(out.buffer_done(0));
  EXPECT_TRUE(out.buffer_done(1));

  uint8_t got[12];
  out.pull(got, 12);  // all of buffer 2, half of buffer 0
  EXPECT_EQ(std::vector<uint8_t>(got, got + 12),
            (std::vector<uint8_t>{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11, 0x11,
                                  0x11}));
  EXPECT_TRUE(out.buffer_done(2));
  EXPECT_FALSE(out.buffer_done(0));
  // A wait of 0 only polls: the pull above has already set the event.
  EXPECT_TRUE(played.wait_for_ns(0));
  out.pull(got, 12);  // the rest of buffer 0, then silence
  EXPECT_EQ(std::vector<uint8_t>(got, got + 12),
            (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(out.buffer_done(0));
  EXPECT_FALSE(out.buffer_done(7)) << "no such buffer";
  host::audio_use_manual(false);
}

TEST(AudioOut, RealDeviceOnTheDummyDriverPlaysTheBuffers) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::AutoResetEvent played;
  host::AudioOut out;
  ASSERT_TRUE(out.open(2, 3840, &played));
  out.write(0, filled(3840, 1).data());
  bool done = false;
  // Up to 100 waits of 50 ms, so a stalled device fails the test after about 5 seconds instead of
  // hanging it.
  for (int i = 0; i < 100 && !done; ++i) done = played.wait_for_ns(50000000) && out.buffer_done(0);
  EXPECT_TRUE(done);
  out.close();
  EXPECT_FALSE(out.is_open());
}

TEST(AudioOut, NoDeviceMeansNoOutput) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  host::AudioOut out;
  EXPECT_FALSE(out.open(4, 3840, nullptr));
  EXPECT_FALSE(out.is_open());
  out.write(0, filled(3840, 1).data());  // ignored
  EXPECT_TRUE(out.buffer_done(0));
}

}  // namespace
