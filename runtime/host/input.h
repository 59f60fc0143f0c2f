// The input snapshot: keyboard state and one game controller, published by the window thread
// (which owns SDL's event loop) and read by the pad server at each vertical blank. Until a
// window publishes anything the snapshot is empty: no window, no controller.
#pragma once
#include <array>
#include <cstdint>

namespace host {

constexpr int INPUT_KEYS = 512;  // indexed by SDL_Scancode
constexpr int INPUT_AXES = 6;    // indexed by SDL_GameControllerAxis

struct InputSnapshot {
  bool window_exists = false;
  bool window_focused = false;  // keys count only while the window is in front
  std::array<bool, INPUT_KEYS> keys{};
  bool controller = false;  // a game controller is open
  uint32_t buttons = 0;     // bit n: SDL_GameControllerButton n is down
  std::array<int16_t, INPUT_AXES>
      axes{};  // SDL's ranges: sticks -32768..32767 (y down), triggers 0..32767
};

// Replaces the published snapshot (any thread).
void input_publish(const InputSnapshot& snapshot);
// A copy of the latest snapshot (any thread).
InputSnapshot input_snapshot();

}  // namespace host
