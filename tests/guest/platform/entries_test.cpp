#include <functional>

#include "guest/platform/libc.h"
#include "tests/support/guest_fixture.h"

namespace platform_entries_test {

// Every library function with a guest entry address answers through ps2_call there.
using PlatformEntries = test::GuestTest;

constexpr u32 STAND_IN = 0x01f00000;

TEST_F(PlatformEntries, EveryAddressedLibraryFunctionAnswersThroughItsEntry) {
  put_string(0x1000, "abc");
  // Differs from "abc" in case and in the last letter: the compare that minds case answers above 0
  // ('a' after 'A'), the one that ignores it below 0 ('c' before 'd').
  put_string(0x2000, "ABD");
  // A stand-in that the run-time support calls: the calls are counted.
  u64 stand_in_calls = 0;
  on_call(STAND_IN, [&](GuestContext&) { ++stand_in_calls; });
  // (0x3926b4 - 0x3923f0) / 4 = 177 entries, the count wanted from 0x100000.
  for (u32 a = 0x3923f0; a < 0x3926b4; a += 4) put_u32(a, STAND_IN);
  auto run_table = [&](u32 entry, auto... args) {
    stand_in_calls = 0;
    call<void>(entry, args...);
    return stand_in_calls;
  };
  struct Entry { u32 address; u64 want; std::function<u64()> run; };
  // Keep the order: the second row moves the bytes the first one copied, onto an overlapping
  // range, and the compare with 0x4000 needs the string copied there two rows earlier.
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
      // compiler run-time support
      {0x100660, 0x5000, [&] { return call<u32>(0x100660, 0x5000u, 0x6000u, 0x7000u); }},
      {0x100000, 177, [&] { return run_table(0x100000); }},
      {0x100690, 2, [&] { return run_table(0x100690, 0x3923f0u, 0x3923f8u); }},
      {0x1000a0, 3, [&] { return run_table(0x1000a0, 0x8000u, STAND_IN, 0u, 16u, 3u); }},
      {0x100030, 4, [&] { return run_table(0x100030, 0x8000u, STAND_IN, 16u, 4u); }},
      {0x100710, 1, [&] {
         // A negative index marks a plain function, and delta 0 leaves the object as it is.
         put_words(0x9000, {0, 0xffffffff, STAND_IN});
         reg_set_u32(ctx, R_T9, 0x9000);
         return run_table(0x100710, 0x8000u);
       }},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    EXPECT_EQ(e.run(), e.want) << std::hex << e.address;
  }
  EXPECT_EQ(get_string(0x3001), "abc");
}

}  // namespace platform_entries_test
