// Environment switches (PS2_*). Each variable is read once, on first use, and cached for the
// life of the process, so a diagnostic test in a hot path costs one lookup.
#pragma once
#include <atomic>
#include <cstdint>

namespace host {

// The variable's text, or nullptr when it is not set.
const char* env_get(const char* name);
// True when the variable is set (to anything, even empty).
bool env_set(const char* name);
// The variable parsed as a number (decimal, or hex with 0x), else fallback.
int64_t env_int(const char* name, int64_t fallback);

// Test seam: forget every cached value so the next use reads the environment again (the
// EnvFlags' too).
void env_reset_cache();

// Bumped by env_reset_cache: an EnvFlag read in an older generation reads again.
extern std::atomic<uint32_t> env_generation;

// A switch that a hot path tests (a site-local static): env_set(name), read on first use and
// again after env_reset_cache, otherwise two loads.
class EnvFlag {
 public:
  explicit constexpr EnvFlag(const char* name) : name_(name) {}
  bool on() {
    const uint32_t g = env_generation.load(std::memory_order_acquire);
    if (read_in_.load(std::memory_order_acquire) != g) {
      on_.store(env_set(name_), std::memory_order_relaxed);
      read_in_.store(g, std::memory_order_release);
    }
    return on_.load(std::memory_order_relaxed);
  }

 private:
  const char* name_;
  std::atomic<uint32_t> read_in_{~0u};
  std::atomic<bool> on_{false};
};

}  // namespace host
