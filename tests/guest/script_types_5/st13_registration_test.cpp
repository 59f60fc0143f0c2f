// Every guest entry of ScriptType13, reached through the function table, with its own effect.
#include <functional>

#include "guest/script_types_5/st13.h"
#include "tests/guest/script_types_5/types5_fixture.h"

namespace types5_test {
namespace st13_registration_test {

constexpr u32 OBJ = 0x600000, BINDING = 0x620000, MEMBER = 0x621000, MEMBER_FN = 0x7c0000;

// The checks run in table order on the same guest memory, so an entry may rely on what an earlier
// one left there.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St13RegTest : public Types5Test {};

TEST_F(St13RegTest, EveryEntryIsRegisteredWithItsEffect) {
  u32 member_self = 0;
  // Stands in for the bound member function and keeps the object address it receives in a0, which
  // the last entry checks.
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  // The two operations that only answer 0, whatever v0 held.
  const auto answers_zero = [&](u32 entry) {
    reg_set_u32(ctx, R_A0, OBJ);
    reg_set_u32(ctx, R_V0, 0x5a5a5a5a);
    ps2_call(ctx, entry);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0u);
  };
  const EntryCase cases[] = {
      {0x2c5c80, [&] {
         EXPECT_EQ(call<u32>(0x2c5c80, OBJ), OBJ);
         EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST13_CLASS);
         EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST13_VTABLE);
       }},
      {0x2c5cc0, [&] {
         put_u32(SCRIPT_IMAGE, 0x700000);
         const u32 before = get_u32(T5_HEAP_BOTTOM_AT);
         call<void>(0x2c5cc0);
         // The heap bottom moves up by 16 bytes per method, so the old bottom is where the new
         // records start.
         EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT) - before, 16 * ST13_METHOD_COUNT);
         EXPECT_EQ(get_u32(before), ST13_INVOKERS);
         // Cleared again so that the planted image address does not reach the entries after this
         // one.
         put_u32(SCRIPT_IMAGE, 0);
       }},
      {0x2c64c0, [&] { answers_zero(0x2c64c0); }},
      {0x2c64d0, [&] { answers_zero(0x2c64d0); }},
      {0x2c64e0, [&] {
         // The first word, 8, is the offset added to the object's address when the binding is
         // called.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         call<void>(0x2c64e0, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 4), 8u);
         EXPECT_EQ(get_u32(BINDING + 8), 0xffffffffu);
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2c6500, [&] {
         // Needs the binding filled by the entry before: OBJ 0x600000 plus the stored 8 makes the
         // function receive 0x600008.
         call<void>(0x2c6500, BINDING, OBJ);
         EXPECT_EQ(member_self, OBJ + 8);
       }},
  };
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.address);
    // A missing entry ends the whole test here, before its check could call an unregistered
    // address.
    ASSERT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

}  // namespace st13_registration_test
}  // namespace types5_test
