// The environment sway records' frame step over the frame clock's step: a step below 0 or NaN is
// no time, under which (as under a step of 0) a record keeps every word (its angles, matrices,
// cycle and window).
#include <cmath>
#include <vector>

#include "guest/draw_methods/draw_vu1.h"
#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"

namespace draw_methods_test {
namespace env_sway_test {

using namespace guest;

constexpr u32 INIT_ALL = 0x22d180, UPDATE = 0x22cf10;

class EnvSway : public test::GuestTest {
 protected:
  std::vector<u32> record(u32 s) {
    std::vector<u32> out;
    for (u32 a = 0; a < ENV_SWAY_BYTES; a += 4) out.push_back(get_u32(s + a));
    return out;
  }
};

TEST_F(EnvSway, AStepBelowZeroOrNaNKeepsTheRecord) {
  call<void>(INIT_ALL);
  put_f32(ENV_SWAY_ROLL, 0.3f);
  // Past the first window (its period taken), then partway into a cycle.
  put_f32(FRAME_TIME_STEP, 2.5f);
  call<void>(UPDATE, ENV_SWAY_A);
  put_f32(FRAME_TIME_STEP, 0.1f);
  call<void>(UPDATE, ENV_SWAY_A);
  call<void>(UPDATE, ENV_SWAY_A);
  ASSERT_EQ(get_f32(ENV_SWAY_A + ESW_PERIOD), 0.25f);
  ASSERT_GT(get_f32(ENV_SWAY_A + ESW_CYCLE), 0.0f);
  const std::vector<u32> held = record(ENV_SWAY_A);
  for (u32 bits : {0u, f32_bits(-0.1f), f32_bits(-3.0f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(FRAME_TIME_STEP, bits);
    call<void>(UPDATE, ENV_SWAY_A);
    EXPECT_EQ(record(ENV_SWAY_A), held) << std::hex << bits;
  }
  // With time it sways on.
  put_f32(FRAME_TIME_STEP, 0.05f);
  call<void>(UPDATE, ENV_SWAY_A);
  EXPECT_NE(record(ENV_SWAY_A), held);
}

}  // namespace env_sway_test
}  // namespace draw_methods_test
