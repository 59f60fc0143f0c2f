// The real window on a private X server: what it shows, and closing it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/host/env.h"
#include "runtime/host/input.h"
#include "runtime/host/window.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* TITLE = "Tarvek (PS2 static recompilation)";

bool yellow(uint32_t v) { return v == 0xFFFF50; }

void overlay_lines(char* l1, char* l2) {
  std::snprintf(l1, host::OVERLAY_LINE_CHARS, " FPS  59.9   first line ");
  std::snprintf(l2, host::OVERLAY_LINE_CHARS, " second line ");
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::Xvfb::binary()) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(server_.start());
    unsetenv("PS2_NOWINDOW");
    host::env_reset_cache();
    host::WindowHooks h;
    h.overlay_text = overlay_lines;
    host::window_set_hooks(h);
  }
  test::Xvfb server_;
};

// Runs in a child process: the window thread holds its X connection until the process ends,
// so the server may only go away after it. Returns what went wrong, empty when all held.
std::string check_picture_and_overlay(const std::string& display) {
  std::string bad;
  auto expect = [&bad](bool ok, const char* what) {
    if (!ok) bad += std::string(what) + "\n";
    return ok;
  };
  host::win_init();
  if (!expect(host::window_handle(), "no window")) return bad;
  // Four columns and two rows, red in bits 0-7: each becomes a 240 x 336 block.
  const uint32_t px[8] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF,
                          0x808080, 0x00FFFF, 0xFF00FF, 0x000000};
  host::window_present(px, 4, 2);
  Display* d = XOpenDisplay(display.c_str());
  if (!expect(d != nullptr, "no X connection")) return bad;
  ::Window w = 0;
  test::wait_until([&] { return (w = test::find_window(d, TITLE)) != 0; });
  XClassHint hint{};
  if (expect(XGetClassHint(d, w, &hint) != 0, "no class hint")) {
    expect(hint.res_class && std::string(hint.res_class) == "velkorun", "window class");
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  test::Screenshot s;
  const uint32_t want[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                            0x808080, 0xFFFF00, 0xFF00FF, 0x000000};
  auto shows_picture = [&] {
    s = test::screenshot(d, w);
    if (s.width != host::WINDOW_CLIENT_WIDTH || s.height != host::WINDOW_CLIENT_HEIGHT) return false;
    for (int i = 0; i < 8; ++i)
      if (s.at(120 + 240 * (i % 4), 200 + 336 * (i / 4)) != want[i]) return false;
    return true;
  };
  test::wait_until(shows_picture);
  test::screenshot_save(s, (::testing::TempDir() + "window_shot.bmp").c_str());
  // Block edges fall where nearest scaling puts them.
  expect(s.at(239, 335) == want[0] && s.at(240, 335) == want[1] && s.at(239, 336) == want[4],
         "block edges");
  // The overlay: yellow text on black in the top-left corner, nowhere below its two lines.
  int text = 0, black = 0, below = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = s.at(x, y);
      if (y < 6 + 2 * 20 && x < 400) {
        text += yellow(v);
        black += v == 0;
      } else {
        below += yellow(v);
      }
    }
  expect(text > 100, "no overlay text");
  expect(black > 100, "no overlay background");
  expect(below == 0, "yellow outside the overlay");
  expect(host::input_snapshot().window_exists, "input snapshot without the window");

  // F8 hides the overlay: the corner shows the picture again.
  host::window_key_down(SDLK_F8);
  test::wait_until([&] {
    s = test::screenshot(d, w);
    return s.width > 100 && s.at(10, 12) == want[0] && s.at(60, 12) == want[0];
  });
  return bad;
}

TEST_F(RealWindow, ShowsThePictureStretchedWithTheOverlay) {
  EXPECT_EXIT(
      {
        const std::string bad = check_picture_and_overlay(server_.display());
        std::fputs(bad.c_str(), stderr);
        std::fflush(stderr);
        _exit(bad.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RealWindow, ClosingTheWindowEndsTheProgramAfterFlushing) {
  const std::string path = ::testing::TempDir() + "window_close_flush.txt";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        host::win_init();
        if (!host::window_handle()) _exit(2);
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("written before the close", f);  // still in the stream's buffer
        Display* d = XOpenDisplay(nullptr);
        ::Window w = 0;
        test::wait_until([&] { return (w = test::find_window(d, TITLE)) != 0; });
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "written before the close");
}

}  // namespace
