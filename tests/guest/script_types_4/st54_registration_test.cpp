// Every guest entry of ScriptType54, reached through the function table, with its own effect.
#include <functional>
#include <vector>

#include "guest/script_types_4/st54.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st54_registration_test {

// Walks a table of guest addresses, asserting that each is registered before its check calls it
// and looks for that entry's own effect. The checks share one object at OBJ, constructed once
// before the loop, and run in table order. Later checks rely on state left by earlier ones: the
// disable needs the preceding enable, and the invoker needs the binding that the setter has just
// filled.
constexpr u32 OBJ = 0x600000, WATCHED = 0x640000, BINDING = 0x620000, MEMBER = 0x621000,
              MEMBER_FN = 0x7c0000, WORDS = 0x630000;

struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St54RegTest : public Types4Test {};

TEST_F(St54RegTest, EveryEntryIsRegisteredWithItsEffect) {
  callback_pool(2);
  plant_table(ST54_VTABLE);
  // A member constant: this-adjustment 0, 0xffffffff for a plain, non-virtual member, then the
  // function address.
  put_words(ST54_CALLBACK, {0, 0xffffffff, 0x2c4250});
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  const auto words = [&](u32 a, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_u32(a + 4 * i));
    return out;
  };
  // An empty member: the object and v0 stay as they were.
  const auto unchanged = [&](u32 entry) {
    const std::vector<u32> before = words(OBJ, ST54_BYTES / 4);
    reg_set_u32(ctx, R_A0, OBJ);
    // An arbitrary marker, so a body that wrote any result to v0 would show.
    reg_set_u32(ctx, R_V0, 0x5a5a5a5a);
    ps2_call(ctx, entry);
    EXPECT_EQ(words(OBJ, ST54_BYTES / 4), before);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x5a5a5a5au);
  };
  const EntryCase cases[] = {
      {0x2c4030, [&] {
         put_words(WORDS, {1, 2, 3, 4});
         EXPECT_EQ(call<u32>(0x2c4030, WORDS), WORDS);
         EXPECT_EQ(words(WORDS, 4), (std::vector<u32>{0, 0, 0, 4}));
       }},
      {0x2c4050, [&] {
         EXPECT_EQ(call<u32>(0x2c4050, OBJ), OBJ);
         EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST54_VTABLE);
       }},
      {0x2c4090, [&] { unchanged(0x2c4090); }},
      {0x2c40a0, [&] {
         put_u32(WATCHED + 560, 21);
         put_u32(OBJ + ST54_WATCHED, WATCHED);
         call<void>(0x2c40a0, OBJ);
         EXPECT_NE(get_u32(OBJ + ST54_ELEMENT), 0u);
         EXPECT_EQ(get_u32(OBJ + ST54_LAST), 21u);
       }},
      {0x2c4130, [&] {
         call<void>(0x2c4130, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), 0u);
         EXPECT_EQ(get_u8(OBJ + SCRIPTABLE_ENABLED), 0u);
       }},
      {0x2c41a0, [&] {
         // Takes an element only because the previous case left the object disabled; enabling an
         // enabled object takes none.
         call<void>(0x2c40a0, OBJ);
         call<void>(0x2c41a0, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST54_ELEMENT), 0u);
         // The pool's count of elements in use.
         EXPECT_EQ(get_u32(UPDSUB_POOL + 52), 0u);
         // Teardown returns the element but leaves the enabled byte set, so it is cleared by hand.
         put_u8(OBJ + SCRIPTABLE_ENABLED, 0);
       }},
      {0x2c41f0, [&] {
         native_args({0});
         call<void>(0x2c41f0, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST54_WATCHED), 0u);
       }},
      {0x2c4220, [&] { unchanged(0x2c4220); }},
      {0x2c4230, [&] {
         ops.clear();
         call<void>(0x2c4230, OBJ, 77u);
         // Guards the [0] below; a failure leaves only this lambda, and the loop goes on to the
         // next entry.
         ASSERT_EQ(ops_at(60).size(), 1u);
         EXPECT_EQ(ops_at(60)[0].object, OBJ);
         EXPECT_EQ(ops_at(60)[0].a1, 77u);
       }},
      {0x2c4240, [&] {
         ops.clear();
         call<void>(0x2c4240, OBJ, 78u);
         ASSERT_EQ(ops_at(64).size(), 1u);
         EXPECT_EQ(ops_at(64)[0].a1, 78u);
       }},
      {0x2c4250, [&] {
         put_u32(OBJ + ST54_WATCHED, WATCHED);
         put_u32(WATCHED + 560, 30);
         put_u32(OBJ + ST54_LAST, 25);
         call<void>(0x2c4250, OBJ, 0.1f);  // no script instance: only the kept value moves
         EXPECT_EQ(get_u32(OBJ + ST54_LAST), 30u);
       }},
      {0x2c43a0, [&] {
         // The builder does nothing while this word is zero; any nonzero value gets its records
         // made, so no image is planted here.
         put_u32(SCRIPT_IMAGE, 0x700000);
         const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
         call<void>(0x2c43a0);
         // One 16-byte record per method: four methods move the heap bottom by 64.
         EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT) - before, 16 * ST54_METHOD_COUNT);
         EXPECT_EQ(get_u32(before), ST54_INVOKERS);
         put_u32(SCRIPT_IMAGE, 0);
       }},
      {0x2c4600, [&] {
         // Adjustment 8 makes the invoker case below call MEMBER_FN with OBJ + 8, 0x600008.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         call<void>(0x2c4600, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 4), 8u);
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2c4620, [&] {
         call<void>(0x2c4620, BINDING, OBJ);
         EXPECT_EQ(member_self, OBJ + 8);
       }},
  };
  st54_ctor(ctx, OBJ);
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.address);
    // Stops the whole test at the first unregistered address, before its check could call it.
    ASSERT_TRUE(guest_function_exists(k.address));
    k.check();
  }
}

}  // namespace st54_registration_test
}  // namespace types4_test
