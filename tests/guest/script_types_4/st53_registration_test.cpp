// Every guest entry of the attachment object, the pursuer, the kind-4/8 classes and ScriptType11,
// reached through the function table, with its own effect.
#include <functional>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/large_object.h"
#include "guest/script_types_4/st11.h"
#include "tests/guest/script_types_4/st53_fixture.h"

namespace st53_test {
namespace st53_registration_test {

// OBJ serves in turn as attachment object, pursuer and ScriptType11, and each case works on what
// the earlier ones left in it. MEMBER_FN is only an address with a recorded function behind it.
constexpr u32 OBJ = 0x600000, OBJ2 = 0x660000, MODEL = 0x610000, BINDING = 0x620000, MEMBER = 0x621000,
              MEMBER_FN = 0x7c0000, LIST = 0x630000, LO_TABLE = 0x640000, PATH = 0x650000;

// The address labels failures; the check makes the call itself, since the entries differ in
// arguments and results.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St53RegistrationTest : public St53Test {};

// The cases form one sequence over shared memory, not independent tests: reordering them or
// dropping one can break later ones. Many therefore end by clearing a field, such as a model
// pointer, that the next entry would otherwise act on.
TEST_F(St53RegistrationTest, EveryEntryIsRegisteredWithItsEffect) {
  plant_table(ATTOBJ_VTABLE, 80);
  plant_table(ST53_VTABLE);
  plant_table(ST11_VTABLE, 1024);
  // A model's first word is its table, so this alone makes MODEL an object whose virtual calls are
  // recorded.
  put_u32(MODEL, MO_TABLE);
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  // Counts registrations by the heap they use, 16 bytes a method: a binder of 9 methods must move
  // the heap bottom by 144, one of 20 by 320. The image address has to be non-zero, because
  // without an image a binder registers nothing.
  const auto bound = [&](u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    const u32 before = get_u32(S53_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(S53_HEAP_BOTTOM_AT) - before, 16 * methods);
  };
  // Counts from the start of the test, as the model's records are never cleared here. The checks
  // that expect one are thus the first use of their slot; later cases look at the last record
  // instead.
  const auto model_slot = [&](u32 slot) { return calls(model_ops, slot).size(); };
  const EntryCase cases[] = {
      // the attachment object
      {0x2bfc80, [&] { call<u32>(0x2bfc80, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ATTOBJ_CLASS); }},
      {0x2bfce0, [&] {
         // This record stays in place and is found again by the pursuer's loader further down,
         // under the same keys 1 and 2.
         definition(0x7d1000, 1, 2, {{ST4M_WORDS_KEY, 9}});
         call<void>(0x2bfce0, OBJ, 0x7d1000u);
         EXPECT_NE(get_u32(OBJ + ATTOBJ_MODEL), 0u);
         EXPECT_EQ(model_slot(ST4M_SLOT_SETUP), 1u);
         // The enable in the next case is meant to run without a model.
         put_u32(OBJ + ATTOBJ_MODEL, 0);
       }},
      {0x2c0040, [&] { call<void>(0x2c0040, OBJ); EXPECT_EQ(elements_used(), 1u); EXPECT_EQ(volumes_used(), 1u); }},
      {0x2c0170, [&] { call<void>(0x2c0170, OBJ); EXPECT_EQ(elements_used(), 0u); EXPECT_EQ(volumes_used(), 0u); }},
      {0x2bffd0, [&] {
         // The case before gave everything back, so the object is enabled again to let the
         // teardown have a volume to release.
         call<void>(0x2c0040, OBJ);
         call<void>(0x2bffd0, OBJ);
         EXPECT_EQ(get_u32(OBJ + ATTOBJ_VOLUME), 0u);
         EXPECT_EQ(volumes_used(), 0u);
         put_u8(OBJ + ATTOBJ_ENABLED, 0);
       }},
      {0x2c0210, [&] { call<void>(0x2c0210, OBJ, 0.5f); EXPECT_EQ(get_u8(OBJ + ATTOBJ_UPDATED), 1u); }},
      {0x2c02b0, [&] {
         // MODEL stays attached for the next case too, which expects its own call to reach the
         // same object.
         put_u32(OBJ + ATTOBJ_MODEL, MODEL);
         call<void>(0x2c02b0, OBJ, 1u, 2u, 3u);
         EXPECT_EQ(model_slot(ST4M_SLOT_PASS), 1u);
       }},
      {0x2c02f0, [&] { call<void>(0x2c02f0, OBJ, 1u, 2u); EXPECT_EQ(model_slot(ST4M_SLOT_PASS_LIT), 1u); }},
      {0x2c0330, [&] {
         // The mask starts non-zero so that the zero below is the work of the call; a list whose
         // first word is 0 is empty and selects no light.
         put_u32(OBJ + ATTOBJ_LIGHT_MASK, 0xffff);
         put_u32(LIST, 0);
         call<void>(0x2c0330, OBJ, LIST);
         EXPECT_EQ(get_u32(OBJ + ATTOBJ_LIGHT_MASK), 0u);
         put_u32(OBJ + ATTOBJ_MODEL, 0);
       }},
      // the pursuer
      {0x2c03e0, [&] { call<u32>(0x2c03e0, OBJ); EXPECT_EQ(get_f32(OBJ + ST53_SPEED), 60.0f); }},
      {0x2c0490, [&] {
         call<void>(0x2c0490, OBJ, 1, 2);
         EXPECT_NE(get_u32(OBJ + ST53_MODEL), 0u);
         EXPECT_EQ(get_u32(OBJ + ST53_RECORD), 0x7d1000u);
         put_u32(OBJ + ST53_MODEL, 0);
       }},
      {0x2c0780, [&] { call<void>(0x2c0780, OBJ); EXPECT_EQ(get_u32(OBJ + ST53_WAYPOINT), 0xffffffffu); }},
      {0x2c09d0, [&] { call<void>(0x2c09d0, OBJ); EXPECT_EQ(get_u32(OBJ + ST53_ELEMENT), 0u); }},
      {0x2c0a80, [&] {
         call<void>(0x2c0780, OBJ);
         call<void>(0x2c0a80, OBJ);
         EXPECT_EQ(elements_used(), 0u);
         put_u8(OBJ + SCRIPTABLE_ENABLED, 0);
       }},
      {0x2c0af0, [&] { call<void>(0x2c0af0, OBJ, PATH, 2.5f); EXPECT_EQ(get_f32(OBJ + ST53_PATH_TIME), 2.5f); }},
      {0x2c0b00, [&] {
         // Clearing the object records makes the count of one below cover this call alone.
         ops.clear();
         native_args({3, 4});
         call<void>(0x2c0b00, OBJ);
         ASSERT_EQ(calls(ops, ST53_SLOT_LOAD_MODEL).size(), 1u);
         EXPECT_EQ(calls(ops, ST53_SLOT_LOAD_MODEL)[0].a[1], 4u);
       }},
      {0x2c0b50, [&] {
         put_words(ST53_PATH_CLASS, {0, 0});
         put_u32(PATH + GOBJ_DESCRIPTOR, ST53_PATH_CLASS);
         native_args({0});  // no object: nothing changes
         call<void>(0x2c0b50, OBJ);
         EXPECT_EQ(get_f32(OBJ + ST53_PATH_START), 0.0f);
       }},
      {0x2c0be0, [&] { put_u32(OBJ + ST53_TARGET, 9); native_args({0}); call<void>(0x2c0be0, OBJ); EXPECT_EQ(get_u32(OBJ + ST53_TARGET), 0u); }},
      {0x2c0c10, [&] { native_args({77}); call<void>(0x2c0c10, OBJ); EXPECT_EQ(get_u32(OBJ + ST53_TARGET_ARG), 77u); }},
      {0x2c0c40, [&] { native_args({F(1), F(2), F(3)}); call<void>(0x2c0c40, OBJ); EXPECT_EQ(get_f32(OBJ + ST53_LIMIT), 3.0f); }},
      {0x2c0c80, [&] { bound(0x2c0c80, 9); }},
      {0x2c11b0, [&] {
         // The state table has one word per state, so state 1 takes its step from +4. The started
         // flag is cleared first, to show that the frame sets it.
         put_u32(OBJ + ST53_STATE, 1);
         put_u32(ST53_STATE_TABLE + 4, ST53_STEP_NONE);
         put_u8(OBJ + ST53_STARTED, 0);
         call<void>(0x2c11b0, OBJ, 0.1f);
         EXPECT_EQ(get_u8(OBJ + ST53_STARTED), 1u);
       }},
      {0x2c25c0, [&] {
         put_u32(OBJ + ST53_MODEL, MODEL);
         EXPECT_EQ(call<u32>(0x2c25c0, OBJ, 5u), 0x5151u);
         EXPECT_EQ(calls(model_ops, ST4M_SLOT_PASS).back().object, MODEL);
       }},
      {0x2c25e0, [&] {
         // The object's own mask must arrive as the model's second argument, where the caller
         // passed 2.
         put_u32(OBJ + ST53_LIGHT_MASK, 0x24);
         call<void>(0x2c25e0, OBJ, 1u, 2u);
         EXPECT_EQ(calls(model_ops, ST4M_SLOT_PASS_LIT).back().a[1], 0x24u);
         put_u32(OBJ + ST53_MODEL, 0);
       }},
      {0x2c2600, [&] { put_u32(LIST, 0); call<void>(0x2c2600, OBJ, LIST); EXPECT_EQ(get_u32(OBJ + ST53_LIGHT_MASK), 0u); }},
      // a class's copies of the binding's two operations
      {0x2c26b0, [&] {
         // Binding copies the member's words to +4 of the binding, so the function, at +8 of the
         // member, lands at +12. The first word is added to the object on the call: the next case
         // expects OBJ + 8, and after the second pair of entries rebinds with 4, OBJ + 4.
         put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
         call<void>(0x2c26b0, BINDING, MEMBER);
         EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
       }},
      {0x2c26d0, [&] { call<void>(0x2c26d0, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 8); }},
      {0x2c5c40, [&] { put_u32(MEMBER, 4); call<void>(0x2c5c40, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 4u); }},
      {0x2c5c60, [&] { call<void>(0x2c5c60, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 4); }},
      // the kind-8 operations that need no kind-object world
      {0x2c46e0, [&] {
         // With the definition's sweep byte at 0 the entry answers 0 without needing any other
         // objects set up.
         put_u32(OBJ + KOB_DEFINITION, 0x7d2000);
         put_u8(0x7d2000 + KOBJ8_DEF_SWEEPS, 0);
         EXPECT_EQ(call<u32>(0x2c46e0, OBJ, 1.0f), 0u);
       }},
      // ScriptType11
      {0x2c4850, [&] {
         // A second object is used, so that the construction leaves the state gathered in OBJ
         // untouched.
         call<u32>(0x2c4850, OBJ2);
         EXPECT_EQ(get_u32(OBJ2 + GOBJ_DESCRIPTOR), ST11_CLASS);
         EXPECT_EQ(get_u32(OBJ2 + GOBJ_VTABLE), ST11_VTABLE);
       }},
      {0x2c48f0, [&] {
         put_u8(OBJ + ST11_PHASE, 1);
         put_u32(OBJ + ST11_PHASE_POINTS, 100);
         // OBJ was last constructed as a pursuer, so it needs the ScriptType11 table before its
         // methods can make virtual calls. Of the 100 points, 30 are taken and reported, which
         // leaves 70.
         put_u32(OBJ + GOBJ_VTABLE, ST11_VTABLE);
         EXPECT_EQ(call<s32>(0x2c48f0, OBJ, 0u, 0u, 30, 0u), 30);
         EXPECT_EQ(get_u32(OBJ + ST11_PHASE_POINTS), 70u);
       }},
      {0x2c4b90, [&] {
         // Even with the spawned flag already set, the native must pop its argument, taking the
         // count from 1 to 0; a cell left behind would be read by the next native.
         put_u8(OBJ + ST11_SPAWNED, 1);
         native_args({5});
         call<void>(0x2c4b90, OBJ);
         EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
       }},
      {0x2c4d00, [&] { call<void>(0x2c4d00, OBJ); EXPECT_EQ(get_u8(OBJ + ST11_SPAWNED), 0u); }},
      {0x2c4d90, [&] { put_u32(OBJ + ST11_LINKED, 0); call<void>(0x2c4d90, OBJ); EXPECT_EQ(get_u32(OBJ + ST11_PHASE_POINTS), 1500u); }},
      {0x2c4f30, [&] { put_u8(0x399f08, 1); call<void>(0x2c4f30, OBJ); EXPECT_EQ(get_u8(0x399f08), 0u); }},
      {0x2c5050, [&] {
         put_u32(OBJ + LO_MODEL, MODEL);
         // With no handles, the call has only the position left to carry over, and the checked
         // effect is that copy.
         put_u32(OBJ + LO_HANDLE_COUNT, 0);
         put_f32(OBJ + LO_POSITION, 8.0f);
         call<void>(0x2c5050, OBJ);
         EXPECT_EQ(get_f32(OBJ + LO_SYNCED_POSITION), 8.0f);
       }},
      {0x2c50e0, [&] { bound(0x2c50e0, 20); }},
  };
  // A fatal assertion inside a check returns from that check alone, so the loop still goes on to
  // the remaining entries.
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace st53_registration_test
}  // namespace st53_test
