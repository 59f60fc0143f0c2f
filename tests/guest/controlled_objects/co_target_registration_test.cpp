// Every guest entry of the controlled object's targeting is in the function table and does its
// own work when reached through ps2_call.
#include <functional>

#include "tests/guest/controlled_objects/co_target_fixture.h"

namespace co_target_test {
namespace {

TEST_F(CoTargetTest, CoTargetEntriesReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    std::function<void(u32)> check;
  };
  put_vec4(PTS, {0, 0, 0, 1});
  put_vec4(PTS + 16, {0, -10, 0, 1});
  put_vec4(PTS + 32, {10, 0, 0, 1});
  put_mat4(VIEW, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  const std::vector<Entry> entries = {
      {0x17fbe0, [&](u32 a) { EXPECT_EQ(call<s32>(a, PTS, PTS + 16), 1); }},
      {0x17fda0, [&](u32 a) {
         EXPECT_EQ(call<s32>(a, VIEW, PTS + 16), 1);
         EXPECT_EQ(call<s32>(a, VIEW, PTS + 32), 0);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.address);
    e.check(e.address);
  }
}

}  // namespace
}  // namespace co_target_test
