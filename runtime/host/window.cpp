/*
 * Runs the window on a detached thread that owns the SDL window objects, while other threads reach
 * it through the locked frame buffer, a few atomics and a posted repaint event. A presented
 * picture is converted into the frame buffer, the event wakes the loop, and paint uploads the
 * buffer to a texture and draws the overlay over it. Each turn of the loop also publishes the
 * input state. win_init comes first: until it has allocated the buffer, window_present does
 * nothing.
 */
#include "runtime/host/window.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/host/env.h"
#include "runtime/host/input.h"
#include "runtime/host/sdl_api.h"

namespace host {
namespace {

constexpr const char* WINDOW_TITLE = "Tarvek (PS2 static recompilation)";
constexpr const char* WINDOW_CLASS = "velkorun";
constexpr const char* OVERLAY_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int OVERLAY_FONT_POINTS = 13;

// The frame buffer and its size, guarded by the frame lock.
std::mutex g_frame_lock;
std::vector<uint32_t> g_pixels;  // WINDOW_MAX_PIXELS once allocated
constexpr int32_t FIRST_WIDTH = 640, FIRST_HEIGHT = 448;  // until the first picture
int32_t g_width = FIRST_WIDTH, g_height = FIRST_HEIGHT;

// Raised by the window thread once the window and the repaint event number exist; request_repaint
// makes no SDL call before that.
std::atomic<bool> g_ready{false};
bool g_thread_started = false;  // under the frame lock; a window thread is never started twice
std::atomic<bool> g_overlay{true};
// True while a repaint event waits in the queue, so many presents between two paints post a single
// event.
std::atomic<bool> g_repaint_queued{false};
std::atomic<uint64_t> g_paints{0};
uint32_t g_repaint_event = 0;  // set before g_ready

std::mutex g_hooks_lock;
WindowHooks g_hooks;

std::array<std::atomic<void (*)()>, 16> g_flushes{};
std::atomic<int> g_flush_count{0};

// Returns a copy so that a hook runs with the lock released and may itself call window_set_hooks
// without deadlock.
WindowHooks hooks() {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  return g_hooks;
}

// Lives on the window thread's stack and is touched by that thread alone, so it needs no lock.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;
  TTF_Font* font = nullptr;
  SDL_GameController* controller = nullptr;
  SDL_JoystickID controller_id = -1;
};

void draw_overlay(Window& w) {
  WindowHooks h = hooks();
  if (!h.overlay_text || !w.font) return;
  // Zeroed first, so a line the hook leaves untouched is an empty string and is skipped below.
  char lines[2][OVERLAY_LINE_CHARS] = {};
  h.overlay_text(lines[0], lines[1]);
  const SDL_Color yellow{0xff, 0xff, 0x50, 0xff}, black{0, 0, 0, 0xff};
  const int line_height = ttf().TTF_FontHeight(w.font);
  for (int i = 0; i < 2; ++i) {
    if (!lines[i][0]) continue;
    SDL_Surface* s = ttf().TTF_RenderText_Shaded(w.font, lines[i], yellow, black);
    if (!s) continue;
    if (SDL_Texture* t = sdl().SDL_CreateTextureFromSurface(w.renderer, s)) {
      // The second line starts one font height plus 2 pixels lower: with a height of 16, the lines
      // sit at y 6 and 24.
      SDL_Rect at{6, 6 + i * (line_height + 2), s->w, s->h};
      sdl().SDL_RenderCopy(w.renderer, t, nullptr, &at);
      sdl().SDL_DestroyTexture(t);
    }
    sdl().SDL_FreeSurface(s);
  }
}

void paint(Window& w) {
  // Cleared before the pixels are read: a present that arrives during this paint then queues a new
  // event, and its picture is not left unshown.
  g_repaint_queued.store(false);
  {
    std::lock_guard<std::mutex> hold(g_frame_lock);
    // The texture is kept while the picture size stays the same. If creating it fails, the paint
    // shows black and the next one tries again.
    if (!w.texture || w.tex_w != g_width || w.tex_h != g_height) {
      if (w.texture) sdl().SDL_DestroyTexture(w.texture);
      w.texture = sdl().SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, g_width, g_height);
      w.tex_w = g_width;
      w.tex_h = g_height;
    }
    // The last argument is the row length in bytes, 2560 for a picture 640 wide.
    if (w.texture) sdl().SDL_UpdateTexture(w.texture, nullptr, g_pixels.data(), g_width * 4);
  }
  // Drawing happens after the frame lock is released, because presenting can block until the
  // display's refresh and would hold up window_present.
  sdl().SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 0xff);
  sdl().SDL_RenderClear(w.renderer);
  if (w.texture) sdl().SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);  // stretched
  if (g_overlay.load()) draw_overlay(w);
  sdl().SDL_RenderPresent(w.renderer);
  g_paints.fetch_add(1);
}

void publish_input(Window& w) {
  InputSnapshot s;
  s.window_exists = true;
  s.window_focused = sdl().SDL_GetKeyboardFocus() == w.window;
  int count = 0;
  const Uint8* keys = sdl().SDL_GetKeyboardState(&count);
  for (int i = 0; i < count && i < INPUT_KEYS; ++i) s.keys[size_t(i)] = keys[i] != 0;
  if (w.controller) {
    s.controller = true;
    // The limit of 32 keeps the shift inside the 32-bit button mask.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
      if (sdl().SDL_GameControllerGetButton(w.controller, SDL_GameControllerButton(b)))
        s.buttons |= 1u << b;
    for (int a = 0; a < INPUT_AXES && a < SDL_CONTROLLER_AXIS_MAX; ++a)
      s.axes[size_t(a)] = sdl().SDL_GameControllerGetAxis(w.controller, SDL_GameControllerAxis(a));
  }
  input_publish(s);
}

// Keeps the first controller opened and ignores others while it is held. SDL puts a device index
// in cdevice.which when a device is added but an instance id when it is removed, so the id is
// stored at opening for the later comparison.
void controller_event(Window& w, const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED && !w.controller) {
    w.controller = sdl().SDL_GameControllerOpen(e.cdevice.which);
    if (w.controller)
      w.controller_id =
          sdl().SDL_JoystickInstanceID(sdl().SDL_GameControllerGetJoystick(w.controller));
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED && w.controller &&
             e.cdevice.which == w.controller_id) {
    sdl().SDL_GameControllerClose(w.controller);
    w.controller = nullptr;
    w.controller_id = -1;
  }
}

bool open_window(Window& w) {
  // Ctrl-C and SIGTERM keep their usual effect instead of arriving as a window close.
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return false;
  sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  w.window = sdl().SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED,
                                    SDL_WINDOWPOS_UNDEFINED, WINDOW_CLIENT_WIDTH,
                                    WINDOW_CLIENT_HEIGHT, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!w.window) return false;
  // Tries a renderer synchronised to the display first and falls back to software drawing. A font
  // that cannot be loaded is not a failure: the window then runs without overlay text.
  w.renderer = sdl().SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!w.renderer) w.renderer = sdl().SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) return false;
  if (ttf().TTF_WasInit() || ttf().TTF_Init() == 0)
    w.font = ttf().TTF_OpenFont(OVERLAY_FONT, OVERLAY_FONT_POINTS);
  // Reserves an event number for repaint requests; SDL returns all ones when none is left.
  g_repaint_event = sdl().SDL_RegisterEvents(1);
  return g_repaint_event != uint32_t(-1);
}

void window_thread(std::promise<bool>* started) {
  Window w;
  if (!open_window(w)) {
    started->set_value(false);
    return;
  }
  // Raised before the promise is fulfilled, so window_handle is already true when win_init returns
  // with a window.
  g_ready.store(true);
  started->set_value(true);
  bool dirty = true;
  for (;;) {
    SDL_Event e;
    // The 20 ms limit keeps input being published when no event arrives. The wait has already
    // taken one event, hence the do loop, which then drains the queue so that a burst of events
    // costs one paint.
    if (sdl().SDL_WaitEventTimeout(&e, 20)) {
      do {
        switch (e.type) {
          case SDL_QUIT:
            exit_with_flush(0);
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) exit_with_flush(0);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
              dirty = true;
            break;
          case SDL_KEYDOWN:
            if (!e.key.repeat) window_key_down(e.key.keysym.sym);
            break;
          case SDL_CONTROLLERDEVICEADDED:
          case SDL_CONTROLLERDEVICEREMOVED:
            controller_event(w, e);
            break;
          default:
            if (e.type == g_repaint_event) dirty = true;
            break;
        }
      } while (sdl().SDL_PollEvent(&e));
    }
    publish_input(w);
    if (dirty) paint(w);
    dirty = false;
  }
}

void request_repaint() {
  // The exchange both tests and claims the flag, so of several threads asking at once only one
  // posts. If the push fails the flag is dropped again, or later requests would all be swallowed.
  if (!g_ready.load() || g_repaint_queued.exchange(true)) return;
  SDL_Event e{};
  e.type = g_repaint_event;
  if (sdl().SDL_PushEvent(&e) != 1) g_repaint_queued.store(false);
}

}  // namespace

void window_set_hooks(const WindowHooks& h) {
  std::lock_guard<std::mutex> hold(g_hooks_lock);
  g_hooks = h;
}

void win_init() {
  {
    std::lock_guard<std::mutex> hold(g_frame_lock);
    if (!g_pixels.empty()) return;  // once
    g_pixels.assign(WINDOW_MAX_PIXELS, 0);
  }
  const char* overlay = env_get("PS2_OVERLAY");
  // Only the first character counts: 0 turns the overlay off, while an unset or empty variable
  // leaves it on.
  g_overlay.store(!(overlay && overlay[0] == '0'));
  if (env_set("PS2_NOWINDOW")) return;
  // No display server to talk to: run without a window rather than probe the console.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  // The window class of the X11 window (set before SDL or any other thread starts).
  setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
  {
    std::lock_guard<std::mutex> hold(g_frame_lock);
    // Set before the thread exists, so window_reset cannot release the frame buffer once the
    // thread may be painting from it.
    g_thread_started = true;
  }
  // Static because the detached thread holds its address and may still be inside set_value when
  // the wait below returns.
  static std::promise<bool> started;
  std::future<bool> up = started.get_future();
  std::thread(window_thread, &started).detach();  // lives until the process ends
  up.wait();
}

void window_present(const uint32_t* pixels, int32_t width, int32_t height) {
  {
    std::lock_guard<std::mutex> hold(g_frame_lock);
    if (g_pixels.empty()) return;
    if (!pixels) {
      std::memset(g_pixels.data(), 0, size_t(g_width) * size_t(g_height) * 4);
    } else {
      // The product is taken in 64 bits so that large sizes cannot overflow: 2048 by 512 just
      // fits. A refused picture leaves the old one in place and asks for no repaint.
      if (width <= 0 || height <= 0 || int64_t(width) * height > WINDOW_MAX_PIXELS) return;
      g_width = width;
      g_height = height;
      const size_t n = size_t(width) * size_t(height);
      uint32_t* out = g_pixels.data();
      for (size_t i = 0; i < n; ++i) {
        const uint32_t v = pixels[i];
        // Swaps red and blue and clears the top byte: 0x00332211 becomes 0x00112233.
        out[i] = (v & 0xff) << 16 | (v & 0xff00) | ((v >> 16) & 0xff);
      }
    }
  }
  request_repaint();
}

bool window_handle() { return g_ready.load(); }

void window_reset() {
  {
    std::lock_guard<std::mutex> hold(g_frame_lock);
    if (g_thread_started) return;
    // Swapping with an empty vector makes the buffer empty again, which is the test win_init uses
    // to decide whether to run.
    std::vector<uint32_t>().swap(g_pixels);
    g_width = FIRST_WIDTH;
    g_height = FIRST_HEIGHT;
  }
  input_publish(InputSnapshot{});
}

WindowFrame window_frame() {
  std::lock_guard<std::mutex> hold(g_frame_lock);
  WindowFrame f;
  if (g_pixels.empty()) return f;
  f.width = g_width;
  f.height = g_height;
  f.pixels.assign(g_pixels.data(), size_t(g_width) * size_t(g_height));
  return f;
}

bool overlay_enabled() { return g_overlay.load(); }
void overlay_set_enabled(bool on) { g_overlay.store(on); }

void window_key_down(int32_t key) {
  WindowHooks h = hooks();
  switch (key) {
    case SDLK_F8:
      g_overlay.store(!g_overlay.load());
      request_repaint();
      break;
    case SDLK_F9:
      if (h.capture_key) h.capture_key();
      break;
    case SDLK_F10:
      if (h.renderer_switch_key) h.renderer_switch_key();
      break;
    default:
      break;
  }
}

uint64_t window_paints() { return g_paints.load(); }

void exit_flush_register(void (*flush)()) {
  // The returned index is unique, so threads registering at once get different slots. The count
  // can pass the array size, which is why both functions check the bound.
  const int i = g_flush_count.fetch_add(1);
  if (i < int(g_flushes.size())) g_flushes[size_t(i)].store(flush);
}

void exit_with_flush(int code) {
  const int n = g_flush_count.load();
  for (int i = 0; i < n && i < int(g_flushes.size()); ++i)
    if (void (*f)() = g_flushes[size_t(i)].load()) f();
  std::fflush(nullptr);
  // _exit runs no destructors or atexit handlers and does not flush streams, hence the explicit
  // fflush before it.
  _exit(code);  // at once, whatever the other threads are doing
}

}  // namespace host
