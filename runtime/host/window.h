// The host window: one SDL2 window owned by a window thread, showing the latest presented
// picture stretched over its client area with an optional two-line text overlay. The window
// thread also publishes the keyboard and game-controller state to the input snapshot, and turns
// F8 (overlay), F9 and F10 into requests. Closing the window ends the program.
#pragma once
#include <cstdint>
#include <string>

namespace host {

constexpr int WINDOW_CLIENT_WIDTH = 960;
constexpr int WINDOW_CLIENT_HEIGHT = 672;
constexpr int WINDOW_MAX_PIXELS = 1024 * 1024;
constexpr int OVERLAY_LINE_CHARS = 200;

// What the window asks of the blocks above it; each may be null.
struct WindowHooks {
  void (*capture_key)() = nullptr;          // F9
  void (*renderer_switch_key)() = nullptr;  // F10
  // Fills the two overlay lines (OVERLAY_LINE_CHARS each) at a paint with the overlay on.
  void (*overlay_text)(char* line1, char* line2) = nullptr;
};
void window_set_hooks(const WindowHooks& hooks);

// Allocates the frame buffer, reads PS2_OVERLAY and, unless PS2_NOWINDOW is set, opens the
// window on its own thread. Returns once the window is up or known to be unavailable (no
// display): the program then runs without one.
void win_init();
// Copies a picture (pixels red in bits 0-7, green 8-15, blue 16-23) into the frame buffer and
// asks for a repaint; a null picture clears the frame buffer at its current size.
void window_present(const uint32_t* pixels, int32_t width, int32_t height);
// True while the window exists.
bool window_handle();
// Test seam: in a process that has started no window thread, forgets the frame buffer and the
// input snapshot, so the next win_init starts again (a window thread, once started, lives until
// the process ends).
void window_reset();

// The frame buffer as the window paints it (blue in bits 0-7, green 8-15, red 16-23): a copy
// with its size (tests, screenshots).
struct WindowFrame {
  int32_t width = 0, height = 0;
  std::basic_string<uint32_t> pixels;
};
WindowFrame window_frame();
bool overlay_enabled();
void overlay_set_enabled(bool on);
// A key went down (SDL keycode): F8, F9 and F10 as the window thread handles them. Repeats
// must be filtered by the caller.
void window_key_down(int32_t sdl_keycode);
// Number of paints done so far (tests wait for one after a present).
uint64_t window_paints();

// Work to do before the process ends from the window (closing it): flush files being written.
void exit_flush_register(void (*flush)());
// Runs the registered flushes, flushes every C stream and ends the process with the code.
[[noreturn]] void exit_with_flush(int code);

}  // namespace host
