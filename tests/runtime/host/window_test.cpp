/*
 * Drives the window code with PS2_NOWINDOW set, so no display is needed. Presented pictures still
 * land in a frame buffer that window_frame returns, and keys are fed in by calling
 * window_key_down. The fixture sets the environment and the hooks before a test calls win_init.
 * The last test covers ending the process with open files.
 */
#include "runtime/host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/host/env.h"
#include "runtime/host/input.h"

namespace {

// The hook lambdas capture nothing, so they count in globals, which SetUp zeroes for each test.
int g_captures = 0, g_switches = 0;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PS2_NOWINDOW", "1", 1);
    // Without the reset a value cached earlier could hide the variable just set.
    host::env_reset_cache();
    g_captures = g_switches = 0;
    host::WindowHooks h;
    h.capture_key = [] { ++g_captures; };
    h.renderer_switch_key = [] { ++g_switches; };
    host::window_set_hooks(h);
  }
};

TEST_F(Window, NoWindowStillFillsTheFrameBuffer) {
  host::win_init();
  EXPECT_FALSE(host::window_handle());
  EXPECT_FALSE(host::input_snapshot().window_exists);
  host::WindowFrame f = host::window_frame();
  EXPECT_EQ(f.width, 640);  // until the first picture
  EXPECT_EQ(f.height, 448);
  const uint32_t px[3] = {0x00112233, 0xFF0000FF, 0x00FFFFFF};
  host::window_present(px, 3, 1);
  f = host::window_frame();
  ASSERT_EQ(f.width, 3);
  ASSERT_EQ(f.height, 1);
  EXPECT_EQ(f.pixels[0], 0x00332211u);  // red and blue swapped, the top byte cleared
  EXPECT_EQ(f.pixels[1], 0x00FF0000u);
  EXPECT_EQ(f.pixels[2], 0x00FFFFFFu);
  // No pixels and no size: the 3 x 1 frame stays and its pixels turn to 0.
  host::window_present(nullptr, 0, 0);  // clears at the last size
  f = host::window_frame();
  EXPECT_EQ(f.width, 3);
  EXPECT_EQ(f.pixels[1], 0u);
}

TEST_F(Window, PresentBeforeInitDoesNothing) {
  const uint32_t px[1] = {0x123456};
  host::window_present(px, 1, 1);
  // The default width of 640 comes with win_init, so before it the width is 0.
  EXPECT_EQ(host::window_frame().width, 0);
}

TEST_F(Window, FunctionKeys) {
  host::win_init();
  EXPECT_TRUE(host::overlay_enabled());
  host::window_key_down(SDLK_F8);
  EXPECT_FALSE(host::overlay_enabled());
  host::window_key_down(SDLK_F8);
  EXPECT_TRUE(host::overlay_enabled());
  host::window_key_down(SDLK_F9);
  host::window_key_down(SDLK_F10);
  host::window_key_down(SDLK_F10);
  // A key without a function must leave both counters alone.
  host::window_key_down(SDLK_a);
  EXPECT_EQ(g_captures, 1);
  EXPECT_EQ(g_switches, 2);
}

TEST_F(Window, OverlayOffFromTheEnvironment) {
  setenv("PS2_OVERLAY", "0", 1);
  host::env_reset_cache();
  host::win_init();
  EXPECT_FALSE(host::overlay_enabled());
  // The variable only picks the starting state; F8 still toggles it.
  host::window_key_down(SDLK_F8);
  EXPECT_TRUE(host::overlay_enabled());
}

// A global because the flush function registered below captures nothing.
std::FILE* g_dump = nullptr;

TEST_F(Window, ClosingFlushesFilesBeingWritten) {
  const std::string path = ::testing::TempDir() + "window_exit_flush.bin";
  // A file left by an earlier run must not satisfy the check.
  std::remove(path.c_str());
  // The block runs in a child process, which really exits; the parent then reads what reached the
  // disk.
  EXPECT_EXIT(
      {
        // Buffered writes and one held back by a registered flush both reach the file.
        g_dump = std::fopen(path.c_str(), "wb");
        std::fputs("buffered ", g_dump);
        host::exit_flush_register([] { std::fputs("and flushed", g_dump); });
        host::exit_with_flush(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "buffered and flushed");
}

}  // namespace
