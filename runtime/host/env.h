// Environment switches (PS2_*). Each variable is read once, on first use, and cached for the
// life of the process, so a diagnostic test in a hot path costs one lookup.
#pragma once
#include <cstdint>

namespace host {

// The variable's text, or nullptr when it is not set.
const char* env_get(const char* name);
// True when the variable is set (to anything, even empty).
bool env_set(const char* name);
// The variable parsed as a number (decimal, or hex with 0x), else fallback.
int64_t env_int(const char* name, int64_t fallback);

// Test seam: forget every cached value so the next use reads the environment again.
void env_reset_cache();

}  // namespace host
