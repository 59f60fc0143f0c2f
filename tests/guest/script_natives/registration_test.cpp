#include <functional>

#include "guest/script_natives/script_natives.h"
#include "tests/guest/script/script_fixture.h"

namespace script_natives_test {
namespace registration_test {

using Registration = script_test::ScriptTest;

// Every entry of the script native bindings is in the function table and does its own work when
// reached through ps2_call.
TEST_F(Registration, EveryEntryIsReachedThroughPs2Call) {
  constexpr u32 A = 0x6c0000, B = 0x6c1000, OWNER = 0x6c2000, VTABLE = 0x6c3000;
  u32 received = 0;
  put_u32(OWNER + 24, VTABLE);
  put_u32(VTABLE + 32, 0x0e1000);
  on_call(0x0e1000, [&](GuestContext& c) { received = get_u16(reg_u32(c, R_A1) + 4); });
  const u32 heap = get_u32(script_test::HEAP_FREE_WORD);
  put_u32(A + 12, OWNER);
  put_f32(A + 24, 0.5f);
  put_u32(A + 28, text("Tick"));
  put_u32(B, 4);
  put_u32(B + 4, 0x6c4000);
  put_words(0x6c4000, {5, 6});
  // kind 0 is the sixth case of the evaluator: true
  put_words(guest::COND_HANDLERS,
            {0x1aeb50, 0x1aeb00, 0x1aeb10, 0x1aeb20, 0x1aeb30, 0x1aeb40, 0x1aeb60, 0x1aeb70});
  struct Entry {
    u32 address;
    std::function<void()> run, check;
  };
  Entry entries[] = {
      // the class binders run; without a loaded image none of them binds anything
      {0x1a9b20, [&] { call<void>(0x1a9b20); },
       [&] { EXPECT_EQ(get_u32(script_test::HEAP_FREE_WORD), heap); }},
      {0x1aa5c0, [&] { call<void>(0x1aa5c0, A, 1.0f); }, [&] { EXPECT_EQ(received, 1u); }},
      {0x1aa510,
       [&] {
         received = 0;
         put_f32(guest::TIMER_SCALE, 1.0f);
         call<void>(0x1aa510, A, 1.0f);
       },
       [&] { EXPECT_EQ(received, 1u); }},
      {0x1aa660, [&] { call<void>(0x1aa660, A, 1.0f); }, [&] { EXPECT_EQ(received, 4u); }},
      {0x1aec20, [&] { call<void>(0x1aec20, B, 2, u8(7)); },
       [&] { EXPECT_EQ(get_u8(B + 10), 7u); }},
      {0x1aec50,
       [&] {
         reg_set_u32(ctx, R_V0, 0);
         call<u32>(0x1aec50, B, 2);
       },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 7u); }},
      {0x1aec80, [&] { call<u32>(0x1aec80, B, 1); }, [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 6u); }},
      {0x1aeca0, [&] { call<void>(0x1aeca0, B, 0u); }, [&] { EXPECT_EQ(get_u8(B + 10), 0u); }},
      {0x1aea50, [&] { call<s32>(0x1aea50, B, 0x6c5000u, 0); },
       [&] { EXPECT_EQ(reg_u32(ctx, R_V0), 1u); }},
  };
  for (Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    e.run();
    e.check();
    if (HasFailure()) FAIL() << std::hex << e.address;
  }
}

}  // namespace registration_test
}  // namespace script_natives_test
