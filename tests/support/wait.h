// Waiting for another host thread or process (the audio mixer, the GS consumer, a window on an X
// server) to reach a state: short sleeps until done() holds, with no bound of its own, so a test
// never fails for a slow or loaded machine. A hang is ended by the test runner's timeout.
#pragma once
#include <chrono>
#include <thread>

namespace test {

template <class F>
void wait_until(F done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace test
