/*
 * Answers environment queries from one map that lookup fills on demand, with an empty optional for
 * a name that is not set, so absence is remembered too. One lock covers the search and the insert.
 */
#include "runtime/host/env.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace host {
namespace {

std::mutex g_lock;
std::map<std::string, std::optional<std::string>, std::less<>> g_cache;

const std::optional<std::string>& lookup(const char* name) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_cache.find(name);
  if (it == g_cache.end()) {
    const char* v = std::getenv(name);
    it = g_cache.emplace(name, v ? std::optional<std::string>(v) : std::nullopt).first;
  }
  return it->second;  // map nodes are stable; entries are never erased while in use
}

}  // namespace

const char* env_get(const char* name) {
  const auto& v = lookup(name);
  return v ? v->c_str() : nullptr;
}

bool env_set(const char* name) { return lookup(name).has_value(); }

int64_t env_int(const char* name, int64_t fallback) {
  const char* v = env_get(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  // Base 0 lets strtoll pick the base from the prefix: 0x10 gives 16. Text after the digits is
  // ignored, so 12ab gives 12.
  long long n = std::strtoll(v, &end, 0);
  return end == v ? fallback : int64_t(n);
}

std::atomic<uint32_t> env_generation{0};

void env_reset_cache() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_cache.clear();
  // Bumped after the clear, so a flag that sees the new generation cannot be answered from an old
  // entry.
  env_generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace host
