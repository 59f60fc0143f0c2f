#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <vector>

#include "runtime/host/fiber.h"

namespace {

struct PingPong {
  host::Fiber* main = nullptr;
  host::Fiber* other = nullptr;
  std::vector<int> trace;
  unsigned fiber_mxcsr = 0;
  unsigned fiber_mxcsr_after = 0;
};

void fiber_body(void* arg) {
  auto* p = static_cast<PingPong*>(arg);
  volatile int local = 42;  // lives on the fiber's own stack across switches
  char big[64 * 1024];      // deeper than a thread's default guard would allow
  big[0] = 1;
  big[sizeof big - 1] = 2;
  p->trace.push_back(1);
  _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x6000u);  // round toward zero in this fiber
  p->fiber_mxcsr = _mm_getcsr();
  host::fiber_switch(p->main);
  p->trace.push_back(local + big[0] + big[sizeof big - 1]);
  p->fiber_mxcsr_after = _mm_getcsr();
  host::fiber_switch(p->main);
  for (;;) host::fiber_switch(p->main);
}

TEST(HostFiber, SwitchKeepsStackAndControlWord) {
  PingPong p;
  p.main = host::fiber_current();
  p.other = host::fiber_create(fiber_body, &p);
  ASSERT_NE(p.other, nullptr);
  unsigned main_csr = _mm_getcsr();

  host::fiber_switch(p.other);
  EXPECT_EQ(p.trace, std::vector<int>({1}));
  EXPECT_EQ(_mm_getcsr(), main_csr) << "the fiber's rounding mode leaked into the main fiber";

  host::fiber_switch(p.other);
  EXPECT_EQ(p.trace, std::vector<int>({1, 45}));
  EXPECT_EQ(p.fiber_mxcsr_after, p.fiber_mxcsr) << "the fiber lost its own rounding mode";
  EXPECT_EQ(_mm_getcsr(), main_csr);

  EXPECT_EQ(host::fiber_current(), p.main);
  host::fiber_delete(p.other);
}

void chain_body(void* arg) {
  auto** fibers = static_cast<host::Fiber**>(arg);
  // fibers[0] main, [1] a, [2] b: a hands over to b directly, b returns to main.
  if (host::fiber_current() == fibers[1]) {
    host::fiber_switch(fibers[2]);
  }
  for (;;) host::fiber_switch(fibers[0]);
}

TEST(HostFiber, FibersSwitchAmongThemselves) {
  host::Fiber* fibers[3];
  fibers[0] = host::fiber_current();
  fibers[1] = host::fiber_create(chain_body, fibers);
  fibers[2] = host::fiber_create(chain_body, fibers);
  host::fiber_switch(fibers[1]);  // a -> b -> main
  EXPECT_EQ(host::fiber_current(), fibers[0]);
  host::fiber_switch(fibers[1]);  // a resumes after its switch to b, then back to main
  EXPECT_EQ(host::fiber_current(), fibers[0]);
  host::fiber_delete(fibers[1]);
  host::fiber_delete(fibers[2]);
  host::fiber_delete(fibers[0]);  // the thread's own fiber is never freed
  EXPECT_EQ(host::fiber_current(), fibers[0]);
}

}  // namespace
