// Every guest entry of the object group, the large-object variant and the touch part, reached
// through the function table, with its own effect.
#include <functional>

#include "guest/kind_objects/kind_objects.h"
#include "guest/script_types_4/st21.h"
#include "tests/guest/script_types_4/st21_fixture.h"

namespace types4_test {
namespace st21_registration_test {

// Runs a table of guest addresses, each paired with a lambda that calls the address and checks
// what it leaves in guest memory, the registers or the recorded operations. The fixture is set up
// once and the lambdas run in table order on the same memory, so the rows form one sequence: the
// group is constructed, filled, queried and emptied by successive rows. Moving or removing a row
// can therefore break the ones after it.
constexpr u32 A = 0x610000, COMP_A = 0x611000, OBJ = 0x640000, PART = 0x650000, PART_X = 0x658000,
              BINDING = 0x660000, MEMBER = 0x661000, MEMBER_FN = 0x7c0000, SLOT = 0x670000,
              KOBJ = 0x671000, KOBJ_TABLE = 0x672000, KOBJ_MOTION = 0x673000;

// The address just labels a failure; the lambda in `check` names it again for the call itself, so
// both have to be changed together.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St21RegTest : public St21Test {};

TEST_F(St21RegTest, EveryEntryIsRegisteredWithItsEffect) {
  // Receives the first argument of the recorded member function, which the binding rows at the end
  // compare with the object plus the member's offset.
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  put_u32(A + GOBJ_DESCRIPTOR, LO_CLASS);
  put_u32(A + GOBJ_VTABLE, S21_MEMBER_TABLE);
  put_u32(A + ST21_MEMBER_COMPONENT, COMP_A);
  put_u32(A + SCRIPTABLE_INSTANCE, S21_INSTANCES + 0x1040);
  // The touched group's one kind object, whose deflection is recorded.
  u32 deflected = 0;
  put_u32(KSLOT_USED + KLIST_HEAD, SLOT);
  put_words(SLOT, {0, 0, 0, KOBJ});
  put_u32(KOBJ + KOB_VTABLE, KOBJ_TABLE);
  // The touch row links its part to OBJ, so this id has to be OBJ as well for the kind object to
  // be found.
  put_u32(KOBJ + KOB_OWNER_ID, OBJ);
  // Fills two consecutive table entries: the motion slot, answered with an address, and the one
  // right after it, whose calls count as deflections.
  put_words(KOBJ_TABLE + KOB_SLOT_MOTION, {0x7e9300, 0x7e9400});
  on_call(0x7e9300, [](GuestContext& c) { reg_set_u32(c, R_V0, KOBJ_MOTION); });
  on_call(0x7e9400, [&](GuestContext&) { ++deflected; });
  // The large-object variant with one ready part (its start is not reached here).
  put_u32(OBJ + GOBJ_VTABLE, S21_MEMBER_TABLE);
  put_u32(OBJ + ST08_PARTS, PART_X);
  put_u8(OBJ + ST08_PART_FLAGS, 1 << ST08_PART_SHIFT);
  // A binder is checked by the room it takes: the heap bottom has to rise by 16 bytes for each
  // method, so 3 methods would move it by 48.
  const auto bound = [&](u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT) - before, 16 * methods);
  };
  const auto returns_minus_1 = [&](u32 entry) { EXPECT_EQ(call<s32>(entry), -1); };
  const auto returns_nothing = [&](u32 entry) {
    // A marker in the result register shows that the entry leaves it alone, and the stack pointer
    // has to come back unchanged.
    reg_set_u32(ctx, R_V0, 0x5a5a);
    const u32 sp = reg_u32(ctx, R_SP);
    call<void>(entry, S21_GROUP);
    EXPECT_EQ(reg_u32(ctx, R_V0), 0x5a5au);
    EXPECT_EQ(reg_u32(ctx, R_SP), sp);
  };
  const auto add_a = [&] {
    native_args({arg(A)});
    call<void>(0x2ac480, S21_GROUP);
  };
  const EntryCase cases[] = {
      // ScriptType21
      {0x2ac070, [&] { EXPECT_EQ(call<u32>(0x2ac070, S21_GROUP), S21_GROUP); EXPECT_EQ(get_u32(S21_GROUP + GOBJ_DESCRIPTOR), ST21_CLASS); }},
      {0x2ac110, [&] { call<void>(0x2ac110, S21_GROUP); EXPECT_EQ(elements_used(), 1u); }},
      {0x2ac190, [&] { call<void>(0x2ac190, S21_GROUP); EXPECT_EQ(elements_used(), 0u); }},
      {0x2ac0c0, [&] {
         call<void>(0x2ac110, S21_GROUP);
         call<void>(0x2ac0c0, S21_GROUP);
         EXPECT_EQ(get_u32(S21_GROUP + ST21_ELEMENT), 0u);
         EXPECT_EQ(elements_used(), 0u);
         // No disable follows the teardown in this row, so the enabled byte is cleared by hand
         // before the group is used further.
         put_u8(S21_GROUP + SCRIPTABLE_ENABLED, 0);
       }},
      {0x2ac480, [&] { add_a(); EXPECT_EQ(count(), 1u); EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), S21_GROUP); }},
      {0x2ac200, [&] { EXPECT_EQ(call<s32>(0x2ac200, S21_GROUP, A), 0); }},
      {0x2ac820, [&] { native_args({0, 3}); call<void>(0x2ac820, S21_GROUP); EXPECT_EQ(value_at(0), 3u); }},
      {0x2ac240, [&] { EXPECT_EQ(call<s32>(0x2ac240, S21_GROUP, A), 3); }},
      {0x2ac330, [&] {
         // Drops what earlier rows recorded, so the count below covers this call alone.
         ops.clear();
         call<void>(0x2ac330, S21_GROUP, 0.5f);
         // A failed ASSERT leaves just this lambda, which keeps the index below in range while the
         // remaining rows still run.
         ASSERT_EQ(ops_at(ST21_SLOT_EVENT).size(), 1u);
         EXPECT_EQ(ops_at(ST21_SLOT_EVENT)[0].a1, 241u);
       }},
      {0x2ac280, [&] {
         counting_script(S21_GROUP, {0x7ea000});
         call<void>(0x2ac280, S21_GROUP, 0x7ea000u, 1.0f);
         EXPECT_EQ(script_calls(), 1u);
         put_u32(S21_GROUP + SCRIPTABLE_INSTANCE, 0);
         script_instances();
       }},
      {0x2ac750, [&] { call<void>(0x2ac750, S21_GROUP); EXPECT_EQ(pushed(), (std::vector<u32>{1})); }},
      {0x2ac760, [&] { native_args({0}); call<void>(0x2ac760, S21_GROUP); EXPECT_EQ(pushed(), (std::vector<u32>{ref(S21_INSTANCES + 0x1040)})); }},
      {0x2ac7e0, [&] { native_args({arg(A)}); call<void>(0x2ac7e0, S21_GROUP); EXPECT_EQ(pushed(), (std::vector<u32>{0})); }},
      {0x2ac880, [&] {
         answers[ST21_SLOT_LINKED] = A;
         native_args({arg(A)});
         call<void>(0x2ac880, S21_GROUP);
         EXPECT_EQ(pushed(), (std::vector<u32>{ref(S21_INSTANCES + 0x1040)}));
       }},
      {0x2ac950, [&] {
         // From the origin this point lies sqrt(0 + 9 + 16) = 5 away, the number the native has to
         // push.
         put_vec4(OBJ + GOBJ_POSITION, {0, 3, 4, 1});
         native_args({arg(A), arg(OBJ)});
         call<void>(0x2ac950, S21_GROUP);
         EXPECT_EQ(pushed(), (std::vector<u32>{F(5.0f)}));
       }},
      {0x2ac590, [&] { native_args({arg(A)}); call<void>(0x2ac590, S21_GROUP); EXPECT_EQ(count(), 0u); EXPECT_EQ(elements_used(), 0u); }},
      {0x2ac6d0, [&] {
         // The row before removed A, so it is added again to give this call something to clear.
         add_a();
         call<void>(0x2ac6d0, S21_GROUP);
         EXPECT_EQ(count(), 0u);
         EXPECT_EQ(get_u32(COMP_A + ST21_COMPONENT_GROUP), 0u);
       }},
      {0x2ac9b0, [&] { bound(0x2ac9b0, ST21_METHOD_COUNT); }},
      {0x2ac320, [&] { returns_nothing(0x2ac320); }},
      {0x2acf20, [&] { returns_minus_1(0x2acf20); }},
      // ScriptType08
      {0x2bd1e0, [&] { EXPECT_EQ(call<u32>(0x2bd1e0, BINDING), BINDING); EXPECT_EQ(get_u32(BINDING + GOBJ_VTABLE), ST08_VTABLE); }},
      {0x2bd220, [&] { EXPECT_EQ(call<f32>(0x2bd220, OBJ), 1.0f); }},
      {0x2bd270, [&] {
         put_u32(PART_X + ST08_PART_STATE, 0);
         // One above the default chance makes the draw fail: the call answers 0 and the part's
         // state stays 0.
         next_draw(ST08_CHANCE_DEFAULT + 1);
         EXPECT_EQ(call<u32>(0x2bd270, OBJ, 0u), 0u);
         EXPECT_EQ(get_u32(PART_X + ST08_PART_STATE), 0u);
       }},
      {0x2bd370, [&] { EXPECT_EQ(call<u32>(0x2bd370, OBJ, ST08_FLAG_REFUSE), 0u); put_u8(OBJ + LO_F490, 0x10); EXPECT_EQ(call<u32>(0x2bd370, OBJ, 0u), 1u); }},
      {0x2bd400, [&] { bound(0x2bd400, ST08_METHOD_COUNT); }},
      {0x2bdc40, [&] { returns_minus_1(0x2bdc40); }},
      {0x2bdc50, [&] { returns_minus_1(0x2bdc50); }},
      {0x2bdc60, [&] { returns_minus_1(0x2bdc60); }},
      {0x2bdc70, [&] { returns_nothing(0x2bdc70); }},
      // the touch part
      {0x2bdc80, [&] { EXPECT_EQ(call<u32>(0x2bdc80, PART), PART); EXPECT_EQ(get_u32(PART + GOBJ_DESCRIPTOR), ST23_TOUCH_CLASS); }},
      {0x2bdcd0, [&] {
         // The link is written after the constructor row because construction zeroes the owner.
         put_u32(PART + ST23_TOUCH_OWNER, OBJ);
         call<void>(0x2bdcd0, PART, 1.0f);
         EXPECT_EQ(deflected, 1u);
       }},
      {0x2bdd40, [&] { returns_minus_1(0x2bdd40); }},
      {0x2bdd50, [&] { returns_minus_1(0x2bdd50); }},
      {0x2bdd60, [&] { returns_minus_1(0x2bdd60); }},
      {0x2bdd80, [&] { returns_minus_1(0x2bdd80); }},
      {0x2bdd90, [&] { returns_minus_1(0x2bdd90); }},
      {0x2bdda0, [&] { returns_minus_1(0x2bdda0); }},
      {0x2bdd70, [&] { returns_nothing(0x2bdd70); }},
      {0x2bddb0, [&] { returns_nothing(0x2bddb0); }},
      // the classes' copies of the binding's two operations
      {0x2acee0, [&] { put_words(MEMBER, {8, 0xffffffff, MEMBER_FN}); call<void>(0x2acee0, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN); }},
      {0x2acf00, [&] { call<void>(0x2acf00, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 8); }},
      {0x2bdc00, [&] { put_u32(MEMBER, 4); call<void>(0x2bdc00, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 4u); }},
      {0x2bdc20, [&] { call<void>(0x2bdc20, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 4); }},
  };
  // The trace prints the address in decimal, so a failure in the row of 0x2ac070 is reported under
  // 2801776.
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace st21_registration_test
}  // namespace types4_test
