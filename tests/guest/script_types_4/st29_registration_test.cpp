// Every guest entry of the scene trigger area and the parameter object, reached through the
// function table, with its own effect.
#include <functional>

#include "tests/guest/script_types_4/st29_fixture.h"

namespace st29_test {
namespace st29_registration_test {

// Calls guest functions by address and checks a visible effect of each, such as a changed word, a
// moved count or a call passed on to a handler. The test first plants its handlers and a message,
// then builds pairs of address and check, and runs them in list order. The checks share one guest
// memory, so some rest on what an earlier one left behind: the calls through BINDING need the
// binding that the case before them copied. Moving or dropping a case can therefore change the
// result of a later one.
constexpr u32 AREA2 = 0x690000, OBJ51 = 0x6a0000, BINDING = 0x6a1000, MEMBER = 0x6a1100,
              MEMBER_FN = 0x7c3000, MESSAGE = 0x6a2000, MESSAGE_TABLE = 0x6a2100,
              MESSAGE_FN = 0x7c3100, CALLBACK_FN = 0x7c3200;

// The address serves as the label of a failure; the check makes the call itself and repeats the
// same number, so both have to be changed together.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St29RegTest : public St29Test {};

TEST_F(St29RegTest, EveryEntryIsRegisteredWithItsEffect) {
  // The MEMBER_FN handler writes here through a reference, so it holds the object of the latest
  // member call. The two cases that run a binding read it straight after their call.
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  // a message whose name operation answers the first releasing name and whose base answers 9
  put_string(ST29_MSG_NAME_A, "SeqEnded");
  put_u32(MESSAGE, MESSAGE_TABLE);
  put_u16(MESSAGE + ST29_MSG_CODE, 1);
  // The two words land at offsets 8 and 12 of the message's table, so the handler answering 9 sits
  // at the first and the one answering the name at the second.
  put_words(MESSAGE_TABLE + 8, {MESSAGE_FN, MESSAGE_FN + 4});
  on_call(MESSAGE_FN, [](GuestContext& c) { reg_set_u32(c, R_V0, 9); });
  on_call(MESSAGE_FN + 4, [](GuestContext& c) { reg_set_u32(c, R_V0, ST29_MSG_NAME_A); });
  // Measures how far the heap bottom moves while the binder runs, at 16 bytes for each method: 3
  // methods would have to move it by 48. A binder that gains a method without its count constant
  // being raised fails here.
  const auto bound = [&](u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    const u32 before = get_u32(types4_test::T4_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(types4_test::T4_HEAP_BOTTOM_AT) - before, 16 * methods);
  };
  const auto elements = [&] { return get_u32(UPDSUB_POOL + 52); };
  plant_table(ST51_VTABLE);
  st51_ctor(ctx, OBJ51);
  const EntryCase cases[] = {
      // the scene trigger area
      {0x2b99c0, [&] {
         // The lock is taken beforehand, so reading 0 after the call shows that construction
         // itself releases it.
         put_u8(ST29_LOCK, 1);
         EXPECT_EQ(call<u32>(0x2b99c0, AREA2), AREA2);
         EXPECT_EQ(get_u32(AREA2 + GOBJ_DESCRIPTOR), ST29_CLASS);
         EXPECT_EQ(get_u8(ST29_LOCK), 0u);
       }},
      {0x2b9aa0, [&] {
         put_f32(S29_AREA + ST29_COUNTDOWN, 4.0f);
         call<void>(0x2b9aa0, S29_AREA);
         EXPECT_EQ(elements(), 1u);
         EXPECT_EQ(countdown(), 0.0f);
       }},
      {0x2b9b20, [&] { call<void>(0x2b9b20, S29_AREA); EXPECT_EQ(get_u32(S29_AREA + ST29_ELEMENT), 0u); EXPECT_EQ(elements(), 0u); }},
      {0x2b9a50, [&] {
         st29_enable(ctx, S29_AREA);
         call<void>(0x2b9a50, S29_AREA);
         EXPECT_EQ(elements(), 0u);
         EXPECT_EQ(get_u32(S29_AREA + GOBJ_COMPONENTS), 0u);
         // Cleared by hand so that later cases find the area marked disabled, whatever the call
         // above left in the flag.
         put_u8(S29_AREA + SCRIPTABLE_ENABLED, 0);
       }},
      {0x2b9b90, [&] {
         put_u8(ST29_LOCK, 1);
         EXPECT_EQ(call<u32>(0x2b9b90, S29_AREA, MESSAGE), 9u);
         EXPECT_EQ(get_u8(ST29_LOCK), 0u);
         // Enabling left the countdown at 0, so a value of 2 or more shows that the message set it
         // again.
         EXPECT_GE(countdown(), 2.0f);
       }},
      {0x2b9c80, [&] {
         put_f32(S29_AREA + ST29_COUNTDOWN, 2.0f);
         call<void>(0x2b9c80, S29_AREA, 0.5f);
         EXPECT_EQ(countdown(), 1.5f);
       }},
      {0x2ba110, [&] {
         native_args({F(5), F(6), F(7), F(1), F(3)});
         call<void>(0x2ba110, S29_AREA);
         EXPECT_EQ(get_f32(S29_AREA + ST29_SIZE + 8), 7.0f);
         EXPECT_EQ(get_f32(S29_AREA + ST29_DELAY_MAX), 3.0f);
       }},
      {0x2ba180, [&] {
         native_args({4, 1});
         call<void>(0x2ba180, S29_AREA);
         EXPECT_EQ(get_u32(S29_AREA + ST29_CHOICES + ST29_CHOICE_SCENE), 4u);
         // The arguments are scene 4 and group 1. The count is one past the group number, hence 2.
         EXPECT_EQ(get_u32(S29_AREA + ST29_GROUP_COUNT), 2u);
       }},
      {0x2ba240, [&] {
         put_u32(slot(0) + SEQSLOT_KIND, u32(SEQ_KIND_SCENE));
         put_u32(slot(0) + SEQSLOT_SCENE, S29_SCENES);
         put_u32(slot(0) + SEQSLOT_OWNER, S29_AREA);
         put_u8(ST29_LOCK, 1);
         call<void>(0x2ba240, S29_AREA);
         EXPECT_TRUE(running().empty());
       }},
      {0x2ba270, [&] { bound(0x2ba270, ST29_METHOD_COUNT); }},
      {0x2ba5f0, [&] {
         // The first word is added to the object when the binding runs: 8 here becomes S29_AREA +
         // 8 in the next case, which reuses this BINDING.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         call<void>(0x2ba5f0, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2ba610, [&] { call<void>(0x2ba610, BINDING, S29_AREA); EXPECT_EQ(member_self, S29_AREA + 8); }},
      // the parameter object
      {0x2ba630, [&] {
         const u32 fresh = AREA2 + 0x1000;
         EXPECT_EQ(call<u32>(0x2ba630, fresh), fresh);
         EXPECT_EQ(get_f32(fresh + ST51_FLOAT), 2.0f);
         EXPECT_EQ(get_u32(fresh + GOBJ_DESCRIPTOR), ST51_CLASS);
       }},
      {0x2ba6c0, [&] { call<void>(0x2ba6c0, OBJ51); EXPECT_EQ(get_u8(OBJ51 + SCRIPTABLE_ENABLED), 1u); }},
      {0x2ba700, [&] { call<void>(0x2ba700, OBJ51); EXPECT_EQ(get_u8(OBJ51 + SCRIPTABLE_ENABLED), 0u); }},
      {0x2ba740, [&] {
         viewcb_list_construct(ctx, VIEWCB_LIST);
         put_words(VIEWCB_TABLE + 8, {0x236dd0, 0x236e30});
         put_words(ST51_CALLBACK_MEMBER, {0, 0xffffffff, CALLBACK_FN});
         call<u32>(0x2ba740, OBJ51);
         EXPECT_EQ(get_u32(VIEWCB_LIST + CMGR_CHAIN), OBJ51 + ST51_RECORD);
         EXPECT_EQ(get_u32(OBJ51 + ST51_RECORD + ST51_RECORD_MEMBER + 8), CALLBACK_FN);
       }},
      {0x2ba790, [&] {
         const u32 element = pool188_take(ctx, UPDSUB_POOL);
         pool188_attach(ctx, UPDSUB_POOL, element, OBJ51, 0);
         // A failed ASSERT returns from this lambda alone, so the remaining cases still run.
         ASSERT_NE(get_u32(OBJ51 + GOBJ_COMPONENTS), 0u);
         call<void>(0x2ba790, OBJ51);
         EXPECT_EQ(get_u32(OBJ51 + GOBJ_COMPONENTS), 0u);
       }},
      {0x2ba7a0, [&] { native_args({F(0.5f)}); call<void>(0x2ba7a0, OBJ51); EXPECT_EQ(get_f32(OBJ51 + ST51_FLOAT), 0.5f); }},
      {0x2ba7b0, [&] { native_args({0}); call<void>(0x2ba7b0, OBJ51); EXPECT_EQ(get_u32(OBJ51 + ST51_INT), 0u); }},
      {0x2ba7c0, [&] { bound(0x2ba7c0, ST51_METHOD_COUNT); }},
      {0x2ba9a0, [&] {
         put_words(MEMBER, {4, 0xffffffff, MEMBER_FN});
         call<void>(0x2ba9a0, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 4), 4u);
       }},
      {0x2ba9c0, [&] { call<void>(0x2ba9c0, BINDING, OBJ51); EXPECT_EQ(member_self, OBJ51 + 4); }},
  };
  for (const EntryCase& k : cases) {
    // The trace prints the address in decimal: 0x2b99c0 shows up as 2857408.
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace st29_registration_test
}  // namespace st29_test
