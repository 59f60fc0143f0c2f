#include <functional>

#include "guest/platform/libc.h"
#include "tests/support/guest_fixture.h"

namespace platform_entries_test {

// Every library function with a guest entry address answers through ps2_call there.
using PlatformEntries = test::GuestTest;

TEST_F(PlatformEntries, EveryAddressedLibraryFunctionAnswersThroughItsEntry) {
  put_string(0x1000, "abc");
  put_string(0x2000, "ABD");
  struct Entry { u32 address; u64 want; std::function<u64()> run; };
  const Entry entries[] = {
      {0x11cde8, 0x3000, [&] { return call<u32>(0x11cde8, 0x3000u, 0x1000u, 4u); }},
      {0x11ce98, 0x3001, [&] { return call<u32>(0x11ce98, 0x3001u, 0x3000u, 4u); }},
      {0x11f728, 3, [&] { return call<u32>(0x11f728, 0x1000u); }},
      {0x11f610, 0x4000, [&] { return call<u32>(0x11f610, 0x4000u, 0x1000u); }},
      {0x11f4c8, 1, [&] { return u64(call<s32>(0x11f4c8, 0x1000u, 0x2000u) > 0); }},
      {0x11f860, 0, [&] { return u64(call<s32>(0x11f860, 0x1000u, 0x4000u, 9u)); }},
      {0x11f168, 1, [&] { return u64(call<s32>(0x11f168, 0x1000u, 0x2000u) < 0); }},
      {0x11b268, guest::LIBC_ERRNO, [&] { return call<u32>(0x11b268); }},
      {0x104fa8, f32_bits(0.0f), [&] { return f32_bits(call<f32>(0x104fa8, 0.0f)); }},
      {0x107348, 0x3ff0000000000000ull, [&] { return call<u64>(0x107348, 1.0f); }},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    EXPECT_EQ(e.run(), e.want) << std::hex << e.address;
  }
  EXPECT_EQ(get_string(0x3001), "abc");
}

}  // namespace platform_entries_test
