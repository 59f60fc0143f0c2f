// Every guest entry of ScriptType02, ScriptType03 and ScriptType04, reached through the function
// table, with its own effect on a real controlled object.
#include <functional>

#include "guest/controlled_objects/co_lifecycle.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_5/st02_04.h"
#include "tests/guest/controlled_objects/co_update_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace co_update_test {
namespace st02_registration_test {

constexpr u32 CO2 = lobj_test::OBJ2;
constexpr u32 ST02R_DRAW = 0x790000, ST02R_INST = 0x790100, ST02R_MIXER = 0x790200,
              ST02R_SLOTS = 0x790300, ST02R_LAYER = 0x790400;
// Argument cells are written downward from ST02R_ARGS and results are pushed upward from
// ST02R_RESULTS, so the two grow away from each other and cannot meet.
constexpr u32 ST02R_PART = 0x791000, ST02R_ARGS = 0x792000, ST02R_RESULTS = 0x793000;
constexpr u32 ST02R_IMAGE = 0x794000, ST02R_BINDING = 0x794100, ST02R_MEMBER = 0x794200;
// A part's handler address is ST02R_FN_PART plus its slot offset, so a slot offset has to stay
// below 0x800 or it would run into ST02R_FN_MEMBER.
constexpr u32 ST02R_FN_PART = 0x0f8000, ST02R_FN_MEMBER = 0x0f8800, ST02R_FN_RESOURCE = 0x0f9000;

// Adds to the controlled object the things the three classes reach out to: a part with recorded
// operations, an animation chain, a script frame with a result stack, and a member function that
// notes its self argument. One instance serves the whole table of entries, so what one check
// plants is still there for the next.
class St02Reg : public CoUpdateTest {
 protected:
  void SetUp() override {
    CoUpdateTest::SetUp();
    answers[{MODEL, LO_MODEL_SLOT_MODE}] = 3;
    // Each slot gets an address and a handler of its own. The handler captures the slot by value,
    // so part_slots lists which operations ran and in what order.
    for (u32 slot : {GO464_SLOT_DESTROY, GO464_SLOT_NOTIFY, GO464_SLOT_LINK_NODE, GOBJ_SLOT_SET_MATRIX}) {
      put_u32(GO464_VTABLE + slot, ST02R_FN_PART + slot);
      on_call(ST02R_FN_PART + slot, [this, slot](GuestContext& c) { part_slots.push_back(slot); (void)c; });
    }
    on_call(ST02R_FN_MEMBER, [this](GuestContext& c) { member_self = reg_u32(c, R_A0); });
    put_u32(VM_TOP, ST02R_RESULTS);
    // The animation chain the queries read (the model's draw object names it only for them).
    put_u32(ST02R_DRAW + 8, ST02R_INST);
    // The chain runs from the model's draw object through the word at +8 to the instance, then the
    // mixer, its slot array and the layer named by the fifth word. The animation number is the
    // layer's word at +44, which each query check fills in.
    put_u32(ST02R_INST + MINST_MIXER, ST02R_MIXER);
    put_words(ST02R_MIXER, {1, ST02R_SLOTS});
    put_words(ST02R_SLOTS, {1, 0, 0, 0, ST02R_LAYER, 0});
  }
  // Part 0 of OBJ in `state`.
  u32 part(s32 state) {
    // The owner and state are written after the constructor, so its initial values cannot replace
    // them. The second part pointer is zeroed, which leaves the object with this part alone.
    go464_ctor(ctx, ST02R_PART);
    put_u32(ST02R_PART + GO464_OWNER, OBJ);
    put_u32(ST02R_PART + GO464_STATE, u32(state));
    put_words(OBJ + ST03_PART0, {ST02R_PART, 0});
    return ST02R_PART;
  }
  void native_args(const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    put_u32(VM_FRAME, ST02R_ARGS);
    put_u32(SCRIPT_ARG_COUNT, n);
    // The last argument lies just below the frame address and the first one lowest. With one cell
    // it goes to ST02R_ARGS - 4; with eleven, cell 0 goes to ST02R_ARGS - 44 and cell 10 to
    // ST02R_ARGS - 4.
    for (u32 k = 0; k < n; ++k) put_u32(ST02R_ARGS - 4 * (n - k), cells[k]);
  }
  // VM_TOP holds the address of the next free cell, so the value pushed last is one word below it.
  u32 pushed() { return get_u32(get_u32(VM_TOP) - 4); }
  void binds(u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, ST02R_IMAGE);
    // The number of methods bound is measured by the heap they take: the free word drops by 16
    // bytes for each, so 16 methods must lower it by 256. The binder needs a script image, hence
    // the planted one.
    const u32 before = get_u32(script_test::HEAP_FREE_WORD);
    call<void>(binder);
    EXPECT_EQ(before - get_u32(script_test::HEAP_FREE_WORD), 16 * methods);
    put_u32(SCRIPT_IMAGE, 0);  // no image for the entries after
  }

  std::vector<u32> part_slots;
  u32 member_self = 0;
};

TEST_F(St02Reg, EveryEntryIsRegisteredWithItsEffect) {
  struct Entry {
    u32 address;
    std::function<void()> check;
  };
  // A constructor returns the object it was given, and the descriptor it leaves there tells the
  // three classes apart.
  const auto ctor = [&](u32 at, u32 descriptor) {
    EXPECT_EQ(call<u32>(at, CO2), CO2);
    EXPECT_EQ(get_u32(CO2 + GOBJ_DESCRIPTOR), descriptor);
  };
  // Plants the animation number in the layer and expects the query's answer for it. The draw
  // object is linked just for the call and unlinked afterwards, so later entries see a model
  // without one.
  const auto query = [&](u32 at, s32 anim, u32 want) {
    put_u32(ST02R_LAYER + 44, u32(anim));
    put_u32(MODEL + MO_DRAW_OBJECT, ST02R_DRAW);
    EXPECT_EQ(call<u32>(at, OBJ), want);
    put_u32(MODEL + MO_DRAW_OBJECT, 0);
  };
  const auto copies = [&](u32 set_member, u32 invoke) {
    // The record holds a self adjustment of 8, the word 0xffffffff and the function address. Its
    // third word must arrive at +12 of the binding, and invoking the binding on OBJ must hand the
    // function OBJ + 8.
    put_words(ST02R_MEMBER, {8, 0xffffffff, ST02R_FN_MEMBER});
    call<void>(set_member, ST02R_BINDING, ST02R_MEMBER);
    EXPECT_EQ(get_u32(ST02R_BINDING + 12), ST02R_FN_MEMBER);
    // Cleared because several entries share this check, and a value left by an earlier one would
    // hide an invoke that calls nothing.
    member_self = 0;
    call<void>(invoke, ST02R_BINDING, OBJ);
    EXPECT_EQ(member_self, OBJ + 8);
  };
  const Entry entries[] = {
      {0x2c7180, [&] { ctor(0x2c7180, ST02_CLASS); }},
      {0x2c6520, [&] { ctor(0x2c6520, ST03_CLASS); }},
      {0x2c7c70, [&] { ctor(0x2c7c70, ST04_CLASS); }},
      {0x2c7310, [&] { binds(0x2c7310, 16); }},
      {0x2c6940, [&] { binds(0x2c6940, 14); }},
      {0x2c7d20, [&] { binds(0x2c7d20, 12); }},
      {0x2c71c0, [&] { query(0x2c71c0, 106, 1); }},
      {0x2c6730, [&] { query(0x2c6730, 84, 1); }},
      {0x2c7cb0, [&] { query(0x2c7cb0, 95, 1); }},
      {0x2c7200, [&] { query(0x2c7200, 37, 1); }},
      {0x2c6770, [&] { query(0x2c6770, 38, 1); }},
      {0x2c7cf0, [&] { query(0x2c7cf0, 38, 1); }},
      {0x2c7230, [&] { put_u32(OBJ + ST02_CHARGE_MAX, 12); call<void>(0x2c7230, OBJ); EXPECT_EQ(pushed(), 12u); }},
      {0x2c7240, [&] { native_args({14}); call<void>(0x2c7240, OBJ); EXPECT_EQ(get_u32(OBJ + ST02_CHARGE_MAX), 14u); }},
      {0x2c7270, [&] { put_u32(OBJ + ST02_CHARGE, 5); call<void>(0x2c7270, OBJ); EXPECT_EQ(pushed(), 5u); }},
      {0x2c7280, [&] { native_args({9}); call<void>(0x2c7280, OBJ); EXPECT_EQ(get_u32(OBJ + ST02_CHARGE), 9u); }},
      {0x2c72b0, [&] {
         // The health word starts at 2 with 30 in the word after it; the call must bring health to
         // 30 and request cue 31.
         put_words(OBJ + COU_HEALTH, {2, 30});
         cue_test::clear_cue_requests();
         call<void>(0x2c72b0, OBJ);
         EXPECT_EQ(get_u32(OBJ + COU_HEALTH), 30u);
         EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{31});
       }},
      {0x2c6560, [&] {
         // ST03_VTABLE is filled with the large object's 0x220 bytes of slots first, and the
         // resource slot replaced after that, since the copy would overwrite the replacement.
         for (u32 s = 0; s < 0x220; s += 4) put_u32(ST03_VTABLE + s, get_u32(LO_VTABLE_ADDRESS + s));
         put_u32(ST03_VTABLE + LO_SLOT_RESOURCE, ST02R_FN_RESOURCE);
         on_call(ST02R_FN_RESOURCE, [](GuestContext& c) { mem_store32(reg_u32(c, R_A0) + LO_MODEL_TABLE, reg_u32(c, R_A1)); });
         put_string(lobj_test::TEXT, "Hero");
         definition(0, "Hero");
         keyed_record(3, 4, 9, {});
         call<u32>(0x2c6520, CO2);
         call<void>(0x2c6560, CO2, 1u, 4u, 9u, lobj_test::TEXT);
         EXPECT_EQ(get_u32(get_u32(CO2 + ST03_PART1) + GO464_STATE), 2u);
       }},
      {0x2c65d0, [&] {
         part(1);
         call<void>(0x2c65d0, OBJ, 0.25f);
         EXPECT_EQ(get_f32(ST02R_PART + GO464_TIME), 0.25f);
       }},
      {0x2c6640, [&] {
         part(1);
         put_u32(OBJ + ST03_DRAW_WORD, 0x99);
         call<void>(0x2c6640, OBJ, 0u, 0u);
         EXPECT_EQ(get_u32(ST02R_PART + GO464_ITEM + DITEM_LIGHTS), 0x99u);
       }},
      {0x2c66d0, [&] {
         part(0);
         // Emptied after the part is built, so the list compared below holds just what this entry
         // calls.
         part_slots.clear();
         call<void>(0x2c66d0, OBJ);
         EXPECT_EQ(part_slots, (std::vector<u32>{GO464_SLOT_NOTIFY}));
       }},
      {0x2c67a0, [&] {
         part(0);
         answers[{OBJ, ST03_SLOT_STATE_CODE}] = 13;
         EXPECT_EQ(call<u32>(0x2c67a0, OBJ), 1u);
       }},
      {0x2c6820, [&] {
         part(2);
         answers[{MODEL, 8}] = 1;
         // Of the eleven arguments the last, 6, must end up as the part's event, while the part's
         // state goes from 2 to 0.
         native_args({0, 9, 4, 0, 0, 0, 0, 0, 0, 3, 6});
         call<void>(0x2c6820, OBJ);
         EXPECT_EQ(get_u32(ST02R_PART + GO464_STATE), 0u);
         EXPECT_EQ(get_u32(ST02R_PART + GO464_EVENT), 6u);
       }},
      {0x2c68d0, [&] {
         part(0);
         native_args({0});
         cue_test::plant_cue_requests();
         call<void>(0x2c68d0, OBJ);
         EXPECT_EQ(get_u32(ST02R_PART + GO464_STATE), 1u);
         EXPECT_EQ(cue_test::requested_cues(), std::vector<s32>{25});
       }},
      {0x2c7140, [&] { copies(0x2c7140, 0x2c7160); }},
      {0x2c7160, [&] { copies(0x2c7140, 0x2c7160); }},
      {0x2c7c30, [&] { copies(0x2c7c30, 0x2c7c50); }},
      {0x2c7c50, [&] { copies(0x2c7c30, 0x2c7c50); }},
      {0x2c8400, [&] { copies(0x2c8400, 0x2c8420); }},
      {0x2c8420, [&] { copies(0x2c8400, 0x2c8420); }},
  };
  for (const Entry& e : entries) {
    // The trace prints the address in decimal, so a failure in entry 0x2c7180 is reported under
    // 2912640.
    SCOPED_TRACE(e.address);
    // An address with no registered function ends the whole test here, before the check would call
    // it.
    ASSERT_TRUE(guest_function_exists(e.address));
    e.check();
  }
}

}  // namespace st02_registration_test
}  // namespace co_update_test
