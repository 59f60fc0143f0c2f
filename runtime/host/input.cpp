/*
 * Keeps one snapshot behind a mutex and copies it whole both ways, so a reader gets no
 * half-written state.
 */
#include "runtime/host/input.h"

#include <mutex>

namespace host {
namespace {

std::mutex g_input_lock;
InputSnapshot g_input;

}  // namespace

void input_publish(const InputSnapshot& snapshot) {
  std::lock_guard<std::mutex> hold(g_input_lock);
  g_input = snapshot;
}

InputSnapshot input_snapshot() {
  std::lock_guard<std::mutex> hold(g_input_lock);
  return g_input;
}

}  // namespace host
