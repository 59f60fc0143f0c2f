// Every guest entry of the track markers and of the effect attacher, reached through the
// function table, with its own effect.
#include <functional>

#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_5/effect_attacher.h"
#include "guest/script_types_5/st42_44.h"
#include "tests/guest/script_types_3/attachers_fixture.h"
#include "tests/guest/script_types_4/types4_fixture.h"
#include "tests/guest/state_classes_2/effects_plant.h"

namespace st42_registration_test {

using namespace guest;

// The cases of the marker test share these guest addresses, so what one case writes to OBJ, MOVER
// or PATH is still there for the next.
constexpr u32 OBJ = 0x600000, MOVER = 0x602000, PATH = 0x610000, CHILD = 0x640000;
constexpr u32 BINDING = 0x620000, MEMBER = 0x621000, MEMBER_FN = 0x7c0000, INSTANCE = 0x6f0000;

// The address only labels a failure. The check calls the entry itself, often together with other
// entries it depends on.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

class St42RegMarkers : public types4_test::Types4Test {
 protected:
  // A binder shows its work by the heap it takes: 16 bytes for each method it binds, so one method
  // moves the heap bottom by 16. Only the difference is compared, because earlier rows may already
  // have moved the bottom.
  void expect_binds(u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    const u32 before = get_u32(types4_test::T4_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(types4_test::T4_HEAP_BOTTOM_AT) - before, 16 * methods);
  }
  // Checks a setter and its invoker as a pair, so both of their rows run the same steps. The
  // setter must leave the function at +12 of the binding. The invoker must then call it with the
  // object moved by the member's first word, 8: OBJ 0x600000 arrives as 0x600008. Clearing
  // member_self first keeps a value from an earlier row from passing.
  void expect_binding_copies(u32 set_member, u32 invoke) {
    member_self = 0;
    put_words(MEMBER, {8, 0xffffffff, MEMBER_FN});
    call<void>(set_member, BINDING, MEMBER);
    EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN);
    call<void>(invoke, BINDING, OBJ);
    EXPECT_EQ(member_self, OBJ + 8);
  }
  // The reference cell of an instance of a loaded image (at INSTANCE) bound to the path.
  u32 path_cell() {
    // The image starts 0x40 below INSTANCE, so its one instance lies exactly there. The returned
    // cell is the instance's offset from the image base, 0x40, and not an address.
    const test::ScriptImage image = test::write_instances_image(INSTANCE - 0x40, 1, 7);
    EXPECT_EQ(script_load_image(ctx, image.image), 1u);
    put_u32(INSTANCE + SINST_NATIVE, PATH);
    return INSTANCE - image.base;
  }
  u32 member_self = 0;
};

TEST_F(St42RegMarkers, EveryMarkerEntryIsRegisteredWithItsEffect) {
  on_call(MEMBER_FN, [this](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  for (u32 t : {ST42_VTABLE, ST43_VTABLE, ST44_VTABLE, 0x5c0000u}) plant_table(t);
  put_u32(MOVER + GOBJ_VTABLE, 0x5c0000);
  st39_ctor(ctx, PATH);
  plant_table(ST39_VTABLE);
  trigger(CHILD, 0x650000, 0.0f);
  st39_insert_trigger(ctx, PATH, CHILD);
  // With the second key at time 1 and x 10, and the first at zero, x rises by 10 over one unit of
  // time. The row for 0x2cfe90 relies on this.
  put_u32(PATH + ST39_KEY_COUNT, 2);
  put_f32(PATH + ST39_KEY_TIMES + 4, 1.0f);
  put_f32(PATH + ST39_KEY_X + 4, 10.0f);
  // The rows run in order on one object and lean on each other: each constructor row comes before
  // the rows that use its class, and fields keep what earlier rows stored.
  const EntryCase cases[] = {
      {0x2cf820, [&] { call<u32>(0x2cf820, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST42_VTABLE); }},
      {0x2cf870, [&] { native_args({F(1), F(2), F(3), F(4.5f)}); call<void>(0x2cf870, OBJ); EXPECT_EQ(get_f32(OBJ + ST42_KEY_TIME), 4.5f); }},
      {0x2cf8c0, [&] { expect_binds(0x2cf8c0, 1); }},
      {0x2cf970, [&] { expect_binding_copies(0x2cf970, 0x2cf990); }},
      {0x2cf990, [&] { expect_binding_copies(0x2cf970, 0x2cf990); }},
      {0x2cf650, [&] { call<u32>(0x2cf650, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST43_VTABLE); }},
      {0x2cf6a0, [&] {
         put_u32(OBJ + ST43_REQUEST, 0x6e0000);  // a request whose instance is gone
         put_u32(MOVER + SCRIPTABLE_INSTANCE, 0x1234);
         call<void>(0x2cf6a0, OBJ, MOVER, PATH);
         EXPECT_EQ(get_u32(OBJ + ST43_INSTANCE), 0x1234u);
       }},
      {0x2cf6b0, [&] {
         ops.clear();
         native_args({F(1), F(2), F(3), F(0.5f), 0});
         call<void>(0x2cf6b0, OBJ);
         // The row before left 0x1234 in this field, so zero here proves that this call cleared
         // it.
         EXPECT_EQ(get_u32(OBJ + ST43_INSTANCE), 0u);
         EXPECT_EQ(ops_at(60).size(), 1u);
       }},
      {0x2cf730, [&] { expect_binds(0x2cf730, 1); }},
      {0x2cf7e0, [&] { expect_binding_copies(0x2cf7e0, 0x2cf800); }},
      {0x2cf800, [&] { expect_binding_copies(0x2cf7e0, 0x2cf800); }},
      {0x2cf9b0, [&] { call<u32>(0x2cf9b0, OBJ); EXPECT_EQ(get_u32(OBJ + GOBJ_VTABLE), ST44_VTABLE); }},
      {0x2cfe10, [&] { native_args({path_cell()}); call<void>(0x2cfe10, OBJ); EXPECT_EQ(get_u32(OBJ + ST44_TRACK_LEFT), PATH); }},
      {0x2d02b0, [&] { EXPECT_EQ(call<u32>(0x2d02b0, OBJ), 1u); }},
      {0x2cfa00, [&] {
         // The recorded operations pile up over the rows. Clearing them makes the count below
         // belong to this call alone.
         ops.clear();
         call<void>(0x2cfa00, OBJ, MOVER, PATH);
         // A failed ASSERT leaves only this lambda, so it guards the [0] below against an empty
         // list while the loop still goes on to the later rows.
         ASSERT_EQ(ops_at(ST44_MOVER_SLOT_RIDE).size(), 1u);
         EXPECT_EQ(ops_at(ST44_MOVER_SLOT_RIDE)[0].a1, PATH);
       }},
      {0x2cfb80, [&] {
         ops.clear();
         put_f32(OBJ + ST42_KEY_TIME, 1.0f);
         call<void>(0x2cfb80, OBJ, 0u, 1.5f, 2.0f);
         // The path was given a single trigger, so exactly one update is expected.
         ASSERT_EQ(ops_at(ST39_TRIGGER_SLOT_UPDATE).size(), 1u);
         EXPECT_EQ(ops_at(ST39_TRIGGER_SLOT_UPDATE)[0].f12, 0.5f);
       }},
      {0x2cfd40, [&] { native_args({0, path_cell()}); call<void>(0x2cfd40, OBJ); EXPECT_EQ(get_u32(OBJ + ST44_TRACK_RIGHT), PATH); }},
      {0x2cfd00, [&] { native_args({F(0.25f), F(0.5f)}); call<void>(0x2cfd00, OBJ); EXPECT_EQ(get_f32(OBJ + ST44_OFFSET), 0.5f); }},
      {0x2cfcf0, [&] { call<void>(0x2cfcf0, OBJ); EXPECT_EQ(get_u32(OBJ + ST44_MODE), 0u); }},
      {0x2cfe90, [&] {
         // The point lies at x 2.5 on a path that reaches x 10 at time 1, so the key time found
         // for it is 2.5 / 10 = 0.25.
         put_vec4(OBJ + GOBJ_POSITION, {2.5f, 0, 0, 1});
         native_args({path_cell()});
         call<void>(0x2cfe90, OBJ);
         EXPECT_EQ(get_u32(OBJ + ST44_TRACK), PATH);
         EXPECT_EQ(get_f32(OBJ + ST42_KEY_TIME), 0.25f);
       }},
      {0x2cff30, [&] { expect_binds(0x2cff30, ST44_METHOD_COUNT); }},
      {0x2d02c0, [&] { expect_binding_copies(0x2d02c0, 0x2d02e0); }},
      {0x2d02e0, [&] { expect_binding_copies(0x2d02c0, 0x2d02e0); }},
  };
  for (const EntryCase& k : cases) {
    // The trace prints the address in decimal: 0x2cf820 shows as 2947104.
    SCOPED_TRACE(k.address);
    k.check();
  }
}

class St42RegAttacher : public attachers_test::AttachersTest {
 protected:
  void SetUp() override {
    AttachersTest::SetUp();
    put_u32(0x399a60, 0x800000);  // the engine heap
    put_u32(0x399a64, 0x100000);
    put_words(EFFATT_VTABLE, {0, 0, 0x2d3210, 0x2d3650, 0x2d36b0, 0, 0x2d3640, 0x2d38f0});
    sc2_test::plant_effects(ctx, attachers_test::FN_OBJ, {11}, 4);
  }
};

TEST_F(St42RegAttacher, EveryAttacherEntryIsRegisteredWithItsEffect) {
  using attachers_test::SLOT;
  using attachers_test::TARGET;
  // Kind 6 names effect 11, the one planted in SetUp, and the constructor row below passes the
  // same 6.
  kind_record(6, {{EFFK_BANK, 1}, {EFFK_EVENT, 2}, {EFFK_EFFECT_A, 11}});
  const u32 linked = object(1, {0, 5, 0, 1}, 0);
  answers[{TARGET, EFFATT_OBJ_SLOT_LINKED}] = linked;
  // Order matters here too: the constructor row sets up SLOT, the row for 0x2d3210 makes the
  // effect and its handle, and the row for 0x2d3650 needs that handle.
  const EntryCase cases[] = {
      {0x2d31c0, [&] { EXPECT_EQ(call<u32>(0x2d31c0, SLOT, 6u), SLOT); EXPECT_EQ(get_u32(SLOT), EFFATT_VTABLE); }},
      {0x2d3640, [&] { EXPECT_EQ(call<s32>(0x2d3640, SLOT), 6); }},
      {0x2d3210, [&] {
         call<void>(0x2d3210, SLOT, TARGET, attachers_test::POS, attachers_test::ROT, 0u);
         EXPECT_NE(get_u32(SLOT + EFFATT_HANDLE_A), 0u);
         EXPECT_EQ(sounds.size(), 1u);
       }},
      {0x2d36b0, [&] { call<void>(0x2d36b0, SLOT, 0.75f); EXPECT_EQ(get_f32(SLOT + EFFATT_ELAPSED), 0.75f); }},
      {0x2d3650, [&] {
         // The handle is resolved before the call, so the stop flag is read from the effect it
         // named then, whatever the call does to the handle.
         const u32 x = handle_get_object(ctx, s32(get_u32(SLOT + EFFATT_HANDLE_A)));
         call<void>(0x2d3650, SLOT);
         EXPECT_EQ(get_u8(x + EOBJ_GROUP + FI_STOP), 1u);
       }},
      {0x2d38f0, [&] { call<void>(0x2d38f0, SLOT, linked); EXPECT_EQ(get_u8(SLOT + startup::ATT_FINISHED), 1u); }},
  };
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    k.check();
  }
}

}  // namespace st42_registration_test
