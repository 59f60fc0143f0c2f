// Every guest entry of the large object library is in the function table and does its own work
// when reached through ps2_call.
#include <algorithm>
#include <functional>

#include "guest/draw_methods/draw_items.h"
#include "guest/script/script.h"
#include "guest/script_natives/script_natives.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/state_handlers/target_queries.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace lobj_test {
namespace {

// REG_STATE serves as the component's state in some entries and as the runner's in another.
// REG_PART is raw memory for attached parts, which are either constructed by the call or given
// just the fields the check needs.
constexpr u32 REG_STATE = 0x721200, REG_PART = 0x726000, REG_RUNNER = 0x727000;

class LobjRegistration : public LobjTest {
 protected:
  // The object constructed, its component in a state of `kind` (data entry ENTRY), driven by it.
  void component(u32 kind) {
    put_u32(OBJ + LO_COMPONENT, COMPONENT);
    put_u32(COMPONENT + LOC_STATE, REG_STATE);
    // The second word is entry index 0, so the first pointer of the table is used. The table lies
    // 0x100 below ENTRY and points to it.
    put_words(REG_STATE, {0, 0, kind});
    put_u32(COMPONENT + LOC_ENTRIES, ENTRY - 0x100);
    put_u32(ENTRY - 0x100, ENTRY);
    // Without this answer the queries on the component's entry return 0 and setting an override
    // does nothing.
    answers[{OBJ, LO_SLOT_COMPONENT_DRIVEN}] = 1;
  }
  // Packs the word by hand with a delay of 0, so no event is raised and no duplicate check is
  // made. Kind 2 with id 3 is stored as 2 + 3 * 128 = 386. The caller has to stay within the
  // list's capacity.
  void event(u32 kind, u32 id) {
    const u32 n = get_u32(OBJ + LO_EVENT_COUNT);
    put_u32(OBJ + LO_EVENTS + 4 * n, kind | id << 7);
    put_u32(OBJ + LO_EVENT_COUNT, n + 1);
  }
  // Counts the recorded calls of the fired slot on OBJ since ops was last cleared.
  u32 fired() { return u32(ops_of(OBJ, LO_SLOT_FIRED).size()); }
  // The helper takes every functor at once.
  void answers_all_visits() {
    // The handler notes the visit in ops itself and returns 1 in V0, which tells the caller that
    // the functor was taken.
    on_call(FN_PLACER + LO_HELPER_SLOT_VISIT, [this](GuestContext& c) {
      ops.push_back({reg_u32(c, R_A0), LO_HELPER_SLOT_VISIT, {}, 0});
      reg_set_u32(c, R_V0, 1);
    });
  }
  // Counts by slot alone, whichever object was visited, so it needs no helper address.
  u32 visits() {
    return u32(std::count_if(ops.begin(), ops.end(), [](const Op& op) { return op.slot == LO_HELPER_SLOT_VISIT; }));
  }
};

// Each check is a small sign that the right function sits behind the address. The detailed
// behaviour of many of these entries is covered by the other tests of the library.
TEST_F(LobjRegistration, EveryEntryIsReachedThroughPs2Call) {
  struct Entry {
    u32 address;
    // The check receives the address as its argument and must call through it. A check that used
    // another address would not test its own table entry.
    std::function<void(u32)> check;
  };
  const u32 v = OBJ + LO_VITALITY;
  // The lambdas capture v and the fixture by reference. That holds because the list is also run
  // within this test body.
  const std::vector<Entry> entries = {
      // Record and vitality.
      {0x169970, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ2), OBJ2); EXPECT_EQ(get_u32(OBJ2 + LO_DESCRIPTOR), LO_CLASS); }},
      {0x17ade0, [&](u32 a) { call(a, v); EXPECT_EQ(get_u32(v), VITAL_TABLE_OWN); }},
      {0x17afc0, [&](u32 a) { put_f32(v + VITAL_LEVEL, 0.5f); EXPECT_EQ(call<f32>(a, v), 0.5f); }},
      {0x17af00, [&](u32 a) { call(a, v, 2.0f); EXPECT_EQ(get_f32(v + VITAL_LEVEL), 1.0f); }},
      {0x17af40, [&](u32 a) {
         // The loop sets this rate to 0, with which nothing would be added. With 2.0, the amount
         // 1.0 raises the fresh level of 0 by 1.0 / 2 = 0.5.
         named_float(NREC_F116, 2.0f);
         call(a, v, 1.0f);
         EXPECT_EQ(get_f32(v + VITAL_LEVEL), 0.5f);
       }},
      {0x17aed0, [&](u32 a) { put_u32(v + VITAL_MASK, 4); EXPECT_EQ(call<u32>(a, v, 2u), 1u); }},
      {0x17ae20, [&](u32 a) { call(a); EXPECT_EQ(get_f32(LO_GLOBAL_FACTOR), 1.0f); }},
      {0x17aef0, [&](u32 a) { call(a, v, 9u); EXPECT_EQ(get_u32(v + VITAL_MASK), 9u); }},
      // Initialisation.
      {0x169ce0, [&](u32 a) {
         keyed_record(3, 1, 2, {});
         call(a, OBJ, 0u, 1, 2, 0u);
         EXPECT_NE(get_u32(OBJ + LO_MODEL), 0u);
         EXPECT_EQ(get_u32(OBJ + LO_SWITCH_WORD), 30u);
       }},
      {0x173df0, [&](u32 a) {
         // The definition is stored as "Hound" and looked up as "hound", so finding its health of
         // 7 also shows that the name match ignores case.
         put_u32(definition(0, "Hound") + LODEF_HEALTH, 7);
         put_string(0x73f000, "hound");
         call(a, OBJ, 0x73f000u);
         EXPECT_EQ(get_u32(v + VITAL_HEALTH_MAX), 7u);
       }},
      {0x174600, [&](u32 a) { event(1, 1); call(a, OBJ); EXPECT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 0u); }},
      // Enable and disable (the object answers "enabled" for disable, "not" for enable).
      {0x16aed0, [&](u32 a) {
         // An object that already answers 1 is not put on the enabled list. The one recorded
         // question shows that the entry was really reached.
         answers[{OBJ, LO_SLOT_IS_ENABLED}] = 1;
         call(a, OBJ);
         EXPECT_FALSE(on_enabled_list(OBJ));
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_IS_ENABLED).size(), 1u);
       }},
      {0x16b280, [&](u32 a) {
         // The object is put on the enabled list by hand, so its absence afterwards is the work of
         // the call. The flag byte is written whole and holds nothing but the skip bit.
         answers[{OBJ, LO_SLOT_IS_ENABLED}] = 1;
         put_u8(OBJ + LO_F493, LO_F493_SKIP_WORLD);
         lobjlist_enabled_push(ctx, OBJ);
         call(a, OBJ);
         EXPECT_FALSE(on_enabled_list(OBJ));
       }},
      {0x174610, [&](u32 a) { event(5, 1); event(1, 2); call(a, OBJ); EXPECT_EQ(fired(), 1u); }},
      {0x17a7e0, [&](u32 a) { call(a, OBJ, 0u); EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u); }},
      {0x179620, [&](u32 a) { call(a, OBJ); EXPECT_EQ(get_u32(OBJ + LO_BODY), 0u); }},
      {0x17a750, [&](u32 a) { call(a, OBJ, 1u, 44u); EXPECT_EQ(get_u32(OBJ + LO_SWITCH_WORD), 44u); }},
      // Pose, handles, links, step.
      {0x16a350, [&](u32 a) { call(a, OBJ, OUT); EXPECT_EQ(ops_of(OBJ, LO_SLOT_MATRIX_CHANGED).size(), 1u); }},
      {0x16ae70, [&](u32 a) { put_u32(OBJ + LO_STREAK_ATTACKER, 3); call(a, OBJ); EXPECT_EQ(get_u32(OBJ + LO_STREAK_ATTACKER), 0u); }},
      {0x16a390, [&](u32 a) {
         // The flag is set first because construction leaves it at 0, which would make the check
         // pass without any work being done.
         put_u32(OBJ + LO_MODEL, model());
         put_u8(OBJ + LO_HANDLE_FLAG, 1);
         call(a, OBJ);
         EXPECT_EQ(get_u8(OBJ + LO_HANDLE_FLAG), 0);
       }},
      {0x16a420, [&](u32 a) { put_u32(OUT, 0x3f800000); call(a, REG_PART, OUT); EXPECT_EQ(get_u32(REG_PART + 16), 0x3f800000u); }},
      {0x2d3a80, [&](u32 a) { put_u32(OUT, 0x40000000); call(a, REG_PART, OUT); EXPECT_EQ(get_u32(REG_PART + 16), 0x40000000u); }},
      {0x16abd0, [&](u32 a) {
         // A handle needs a free chain record, so the pool is filled before the call. The handle
         // count then goes from 0 to 1.
         put_u32(OBJ + LO_MODEL, model(0, 1));
         free_chain_records();
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ + LO_HANDLE_COUNT), 1u);
       }},
      {0x16acd0, [&](u32 a) {
         // The count and the first handle are neighbouring words, so one write makes a list of
         // one. After the call the handle must read as all ones, which marks it as no longer held.
         put_u32(OBJ + LO_MODEL, model(0, 1));
         put_words(OBJ + LO_HANDLE_COUNT, {1, 0x20000});
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ + LO_HANDLES), 0xffffffffu);
       }},
      {0x16aab0, [&](u32 a) { put_u32(OBJ + LO_MODE_WORD, 2); call(a, OBJ); EXPECT_EQ(get_u32(OBJ + LO_MODE_WORD), 0u); }},
      {0x16ab20, [&](u32 a) { lobjlist_enabled_push(ctx, OBJ); call(a, OBJ); EXPECT_FALSE(on_enabled_list(OBJ)); }},
      {0x16ad60, [&](u32 a) { call(a, OBJ, 0.25f); EXPECT_EQ(ops_of(OBJ, LO_SLOT_BASIC_STEP).at(0).f, 0.25f); }},
      {0x16ae40, [&](u32 a) {
         // The conditions hang on the component, so the component has to be linked before the
         // block can be found.
         put_u32(OBJ + LO_COMPONENT, COMPONENT);
         put_u32(COMPONENT + state_handlers::BCTL_CONDITIONS, 0x728000);
         // All bytes start as 1, because a block that was zero from the start could not show the
         // clearing.
         for (u32 i = 0; i < FLAGS_BLOCK; ++i) put_u8(0x728000 + FLAGS_BYTES + i, 1);
         call(a, OBJ);  // the conditions' block cleared (no source)
         for (u32 i = 0; i < FLAGS_BLOCK; ++i) EXPECT_EQ(get_u8(0x728000 + FLAGS_BYTES + i), 0u) << i;
       }},
      // Owned objects.
      {0x16a450, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());  // the part hangs on a point of the owner's model
         call(a, OBJ, 1u, 2u, 3u, OUT, OUT, 6u, 7u);
         // Bits 1 to 4 of this byte hold a count, so a masked value of 2 means one object was
         // added.
         EXPECT_EQ(get_u8(OBJ + LO_F491) & 0x1e, 2);
       }},
      {0x16a570, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ, 0u), 0u); }},
      {0x16a6e0, [&](u32 a) { call(a, OBJ, -1, -1, 0u, 0u, OUT, OUT); EXPECT_EQ(get_u8(OBJ + LO_F491) & 0x60, 0x20); }},
      {0x16a840, [&](u32 a) {
         // Bits 5 and 6 of the same byte count the attached parts, so 0x20 stands for one. The
         // part pointer, its vtable and its on byte must agree with that count for the call to
         // switch the part off.
         put_u8(OBJ + LO_F491, 0x20);
         put_u32(OBJ + LO_ATTACHED_PARTS, REG_PART);
         put_u32(REG_PART + LO_VTABLE, LAP_VTABLE);
         put_u8(REG_PART + LAP_ON, 1);
         call(a, OBJ, 0u, -1);
         EXPECT_EQ(get_u8(REG_PART + LAP_ON), 0);
       }},
      {0x16a920, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         call(a, OBJ, -1, -1, 0u, OUT, OUT);
         // Construction clears bits 2 and 3 of this byte, so 0x04 is the first step up from zero.
         EXPECT_EQ(get_u8(OBJ + LO_F495) & 0x0c, 0x04);
       }},
      {0x17afd0, [&](u32 a) { EXPECT_EQ(call<u32>(a, REG_PART), REG_PART); EXPECT_EQ(get_u32(REG_PART + LO_VTABLE), LAP_VTABLE); }},
      {0x17b020, [&](u32 a) { call(a, REG_PART, 0u, 5u); EXPECT_EQ(get_u32(REG_PART + LAP_INDEX), 5u); }},
      {0x17b190, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         // The part is raw memory here and not constructed, so its vtable word is set by hand
         // before a method is called on it.
         put_u32(REG_PART + LO_VTABLE, LAP_VTABLE);
         call(a, REG_PART, OBJ);
         EXPECT_EQ(get_u8(REG_PART + LAP_ON), 1);
       }},
      {0x17b2a0, [&](u32 a) {
         put_u32(REG_PART + LO_VTABLE, LAP_VTABLE);
         // The part has to be on beforehand. The recorded slot call is looked up under REG_PART,
         // since the part is the object that receives it.
         put_u8(REG_PART + LAP_ON, 1);
         call(a, REG_PART);
         EXPECT_EQ(ops_of(REG_PART, LO_PLACER_SLOT_LOCAL).size(), 1u);
       }},
      {0x17b330, [&](u32 a) { call(a, OUT, OBJ); EXPECT_EQ(get_u32(OUT + LOPARTS_OWNER), OBJ); }},
      {0x17b310, [&](u32 a) { put_u32(OUT + 4, 1); EXPECT_EQ(call<u32>(a, OUT), OUT); EXPECT_EQ(get_u32(OUT + 4), 0u); }},
      // Restore and small methods.
      {0x1760f0, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         // Current health 0 and maximum 5: the restore copies the maximum over the current amount.
         put_words(v + VITAL_HEALTH, {0, 5});
         call(a, OBJ);
         EXPECT_EQ(get_u32(v + VITAL_HEALTH), 5u);
       }},
      {0x176030, [&](u32 a) { EXPECT_EQ(call<u32>(a, OBJ, 0u, OUT, OUT + 4), 0u); EXPECT_EQ(get_u32(OUT), 0u); }},
      {0x176260, [&](u32 a) { call(a, OBJ, 1.5f); EXPECT_EQ(get_f32(OBJ + LO_ATTACH_TIMER), 1.5f); }},
      {0x176300, [&](u32 a) { call(a, OBJ); EXPECT_EQ(get_f32(OBJ + LO_DEF_F472), -1.0f); }},
      {0x177550, [&](u32 a) { put_u8(OBJ + LO_F488, 0); call(a, OBJ); EXPECT_EQ(get_u8(OBJ + LO_F488), 4); }},
      // Event queue.
      {0x174160, [&](u32 a) { call(a, OBJ, 2u, 3u); EXPECT_EQ(get_u32(OBJ + LO_EVENT_COUNT), 1u); }},
      {0x174250, [&](u32 a) { call(a, OBJ, 3u, 0.5f); EXPECT_EQ(get_u16(OBJ + LO_EVENTS + 2), 500); }},
      {0x174410, [&](u32 a) { event(2, 3); call(a, OBJ, 2u, 3u); EXPECT_EQ(fired(), 1u); }},
      {0x174510, [&](u32 a) { event(2, 3); event(2, 4); call(a, OBJ, 2u); EXPECT_EQ(fired(), 2u); }},
      {0x1746f0, [&](u32 a) { event(0, 3); call(a, OBJ, 0.1f); EXPECT_EQ(fired(), 1u); }},
      {0x174830, [&](u32 a) { event(2, 3); EXPECT_EQ(call<u32>(a, OBJ, 2u, 3u), 1u); }},
      // State and component queries.
      {0x174890, [&](u32 a) { put_u32(v + VITAL_HEALTH, 2); EXPECT_EQ(call<u32>(a, OBJ), 1u); }},
      {0x176010, [&](u32 a) {
         // The kind is found in two steps, from the object to its runner and from the runner to
         // its current state. Both links must be set.
         put_u32(OBJ + LO_RUNNER, REG_RUNNER);
         put_u32(REG_RUNNER + LORUNNER_STATE, REG_STATE);
         put_u32(REG_STATE + LOSTATE_KIND, 6);
         EXPECT_EQ(call<u32>(a, OBJ), 6u);
       }},
      {0x176000, [&](u32 a) { component(9); EXPECT_EQ(call<u32>(a, OBJ), 9u); }},
      {0x175e50, [&](u32 a) { component(14); EXPECT_EQ(call<u32>(a, OBJ), 1u); }},
      {0x175ea0, [&](u32 a) {
         // Kind 13 is the quiet case, so reaching the entry shows as an empty ops list. The
         // restart itself needs kind 14.
         component(13);
         put_u32(OBJ + LO_MODEL, model());
         call(a, OBJ);
         EXPECT_EQ(ops.size(), 0u);
       }},
      {0x172a70, [&](u32 a) { component(22); EXPECT_EQ(call<u32>(a, OBJ), 1u); }},
      {0x172ac0, [&](u32 a) { component(21); call(a, OBJ, 8u, 1u, 1.0f); EXPECT_EQ(get_u32(ENTRY + LOENTRY_TARGET), 8u); }},
      {0x172bb0, [&](u32 a) { component(21); put_f32(ENTRY + LOENTRY_VALUE, 3.0f); EXPECT_EQ(call<f32>(a, OBJ), 3.0f); }},
      {0x172c50, [&](u32 a) { component(22); put_u32(ENTRY + LOENTRY_TARGET, 4); EXPECT_EQ(call<u32>(a, OBJ), 4u); }},
      {0x173dc0, [&](u32 a) { component(1); call(a, OBJ, 6u); EXPECT_EQ(get_u32(COMPONENT + 16), 6u); }},
      {0x1737e0, [&](u32 a) {
         // OUT, normally an output buffer, serves as the link record here.
         put_u32(OBJ + LO_TARGET_LINK, OUT);
         put_u32(OUT + LO_TARGET_LINK_OBJECT, OBJ2);
         EXPECT_EQ(call<u32>(a, OBJ), OBJ2);
       }},
      // Per-frame update and its neighbours.
      {0x177580, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         put_u32(OBJ + LO_DEFINITION, DEF);
         // Even a suspended object gets bit 4 of +495 from the update. The entries for 0x178840
         // and 0x178540 set that bit themselves, because they are called without the update.
         put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
         call(a, OBJ, 0.5f);
         EXPECT_EQ(get_u8(OBJ + LO_F495) & 0x10, 0x10);
       }},
      {0x16c890, [&](u32 a) { put_u32(LO_SOUND_PARAMS + 8, 77); EXPECT_EQ(call<u32>(a, 2u), 77u); }},
      {0x172070, [&](u32 a) { put_u8(OBJ + LO_F489, 0x80); call(a, OBJ); EXPECT_EQ(get_u8(OBJ + LO_F489), 0); }},
      {0x17ae30, [&](u32 a) { EXPECT_EQ(call<u32>(a, 0u), 0u); }},
      {0x178c20, [&](u32 a) { call(a, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x178420, [&](u32 a) {
         // 0.25 - 0.5 leaves -0.25: the timer is not clamped at zero.
         put_f32(OBJ + LO_ATTACH_TIMER, 0.25f);
         put_u32(OBJ + LO_MODEL, model());
         call(a, OBJ, 0.5f);
         EXPECT_EQ(get_f32(OBJ + LO_ATTACH_TIMER), -0.25f);
       }},
      {0x176270, [&](u32 a) {
         // OBJ2 stands in the first attachment slot and needs just a level here. The call must
         // bring it from 5 down to 0.
         put_u32(OBJ + LO_ATTACHMENTS, OBJ2);
         put_u32(OBJ2 + ST14_LEVEL, 5);
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ2 + ST14_LEVEL), 0u);
       }},
      {0x178840, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         put_u32(OBJ + LO_DEFINITION, DEF);
         // Switches off the distance factor, so the expected velocity is the plain quotient of
         // position and step: 1.0 / 0.5 = 2.0.
         put_u8(DEF + LODEF_NO_DISTANCE_FACTOR, 1);
         put_u8(OBJ + LO_F495, 0x10);
         put_f32(OBJ + LO_POSITION, 1.0f);
         call(a, OBJ, 0.5f);
         EXPECT_EQ(get_f32(OBJ + LO_VELOCITY), 2.0f);
       }},
      {0x178540, [&](u32 a) {
         put_u8(OBJ + LO_F495, 0x10);
         // The world driver is marked as present, and the event word starts at 3 so that its reset
         // to 0 can be seen.
         put_u32(WORLD_DRIVER_STATES, WORLD_DRIVER_PRESENT);
         put_u16(OBJ + LO_EVENT92, 3);
         call(a, OBJ, 0.5f);
         EXPECT_EQ(get_u16(OBJ + LO_EVENT92), 0);
       }},
      {0x178310, [&](u32 a) { call(a, OBJ); EXPECT_EQ(ops_of(OBJ, LO_SLOT_TIMELINE).size(), 1u); }},
      {0x178ae0, [&](u32 a) { call(a, OBJ, OUT); EXPECT_EQ(get_u8(OBJ + LO_F494) & 0x20, 0x20); }},
      {0x178b10, [&](u32 a) { call(a, OBJ, OUT); EXPECT_EQ(get_u8(OBJ + LO_F494) & 0x40, 0x40); }},
      {0x178be0, [&](u32 a) { put_u32(OBJ + LO_ATTACHMENTS + 8, OBJ2); EXPECT_EQ(call<s32>(a, OBJ, OBJ2), 2); }},
      {0x1790b0, [&](u32 a) { call(a, OBJ, 5u, 0u, 0u); EXPECT_EQ(get_u32(OBJ + LO_ATTACHMENTS + 20), 0u); }},
      {0x179170, [&](u32 a) { call(a, OBJ, 2.0f); EXPECT_EQ(get_f32(OBJ + LO_EVENT147), 2.0f); }},
      // Teardown and services.
      {0x171910, [&](u32 a) {
         // The teardown visits the helper, so the helper has to take the functors. The script
         // instance is set to 0, leaving the object without one.
         answers_all_visits();
         put_u32(OBJ + LO_MODEL, model());
         put_u32(OBJ + SCRIPTABLE_INSTANCE, 0);
         call(a, OBJ);
         EXPECT_EQ(ops_of(OBJ, LO_SLOT_END).size(), 1u);
       }},
      {0x171890, [&](u32 a) {
         // 0x20 is a count of one attached part, so the release slot must be called once on
         // REG_PART and not on the object.
         put_u8(OBJ + LO_F491, 0x20);
         put_u32(OBJ + LO_ATTACHED_PARTS, REG_PART);
         put_u32(REG_PART + LO_VTABLE, LAP_VTABLE);
         call(a, OBJ);
         EXPECT_EQ(ops_of(REG_PART, LO_SLOT_RELEASE).size(), 1u);
       }},
      {0x173f00, [&](u32 a) { answers_all_visits(); call(a, OBJ); EXPECT_EQ(visits(), 1u); }},
      {0x173f60, [&](u32 a) { answers_all_visits(); call(a, OBJ); EXPECT_EQ(visits(), 1u); }},
      {0x1728e0, [&](u32 a) { answers_all_visits(); put_u32(OBJ + LO_MODEL, model()); call(a, OBJ, 0u, 0u, 0u, 1.0f); EXPECT_EQ(visits(), 1u); }},
      {0x1729c0, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model());
         // The second model is just an address 0x1000 above the first. The first argument is the
         // receiver, so the index 2 goes from OBJ's model to OBJ2's.
         put_u32(OBJ2 + LO_MODEL, MODEL + 0x1000);
         put_u32(MODEL + LO_MODEL_ANIM_SET_INDEX, 2);
         call(a, OBJ2, OBJ);
         EXPECT_EQ(get_u32(MODEL + 0x1000 + LO_MODEL_ANIM_SET_INDEX), 2u);
       }},
      {0x172a10, [&](u32 a) { put_u32(OBJ + LO_MODEL, model()); call(a, OBJ, 3u); EXPECT_EQ(get_u32(MODEL + LO_MODEL_ANIM_SETS + 4), 2u); }},
      {0x172a50, [&](u32 a) { put_u32(OBJ + LO_MODEL, model()); put_u32(MODEL + LO_MODEL_ANIM_SETS, 6); EXPECT_EQ(call<u32>(a, OBJ), 6u); }},
      {0x172a60, [&](u32 a) { call(a, OBJ, 5u, 0.5f); EXPECT_EQ(get_f32(OBJ + LO_F2280), 0.5f); }},
      {0x173da0, [&](u32 a) { call(a, OBJ, 8u); EXPECT_EQ(get_u32(OBJ + LO_WORD456), 8u); }},
      {0x173db0, [&](u32 a) { call(a, OBJ, 0x102u); EXPECT_EQ(get_u8(OBJ + LO_BYTE2344), 2); }},
      {0x174020, [&](u32 a) { put_u8(OBJ + LO_F488, 0x0f); call(a, OBJ); EXPECT_EQ(get_u8(OBJ + LO_F488), 0x0b); }},
      {0x173fc0, [&](u32 a) { call(a, OBJ); EXPECT_EQ(ops_of(OBJ, LO_SLOT_ATTACHMENTS_FIRST).size(), 1u); }},
      {0x174040, [&](u32 a) {
         put_u32(OBJ + LO_ATTACHMENTS, OBJ2);
         // The trail slot starts as a valid-looking 2, and the call must replace it with all ones.
         put_u32(OBJ2 + ST14_TRAIL_SLOT, 2);
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ2 + ST14_TRAIL_SLOT), ~0u);
       }},
      {0x1740a0, [&](u32 a) {
         put_u32(OBJ + LO_ATTACHMENTS, OBJ2);
         call(a, OBJ);
         // This entry sets the deactivate count of an attachment. The next one, 0x174100, puts the
         // same number into the separate trail count.
         EXPECT_EQ(get_u32(OBJ2 + ST14_DEACTIVATE_COUNT), u32(ST14_STOP_COUNT));
       }},
      {0x174100, [&](u32 a) {
         put_u32(OBJ + LO_ATTACHMENTS, OBJ2);
         call(a, OBJ);
         EXPECT_EQ(get_u32(OBJ2 + ST14_TRAIL_STOP_COUNT), u32(ST14_STOP_COUNT));
       }},
      {0x1748f0, [&](u32 a) {
         put_u32(OBJ + LO_VOLUME, 0);
         // A nonzero input, so that a write to the volume vector would show up as 3.0.
         put_f32(OUT, 3.0f);
         call(a, OBJ, OUT, OUT);
         EXPECT_EQ(get_f32(OBJ + LO_VOLUME_VECTOR), 0.0f);  // no volume: nothing
       }},
      {0x175b90, [&](u32 a) { put_f32(OBJ + LO_F4492, 4.5f); EXPECT_EQ(call<f32>(a, OBJ), 4.5f); }},
      {0x175f70, [&](u32 a) {
         put_u8(startup::G_ATT_READY, 1);  // ready, but no node free
         ps2_invoke<void>(ctx, a, OBJ, 4u, OUT, OUT, 9u);
         EXPECT_EQ(calls_to(0x19a1c0).size(), 0u);
         EXPECT_TRUE(ops.empty());
       }},
      {0x175fc0, [&](u32 a) { call(a, OBJ, 4u); EXPECT_TRUE(ops.empty()); }},
      // Messages.
      {0x172cf0, [&](u32 a) {
         // A suspended object answers 0 to this message code.
         put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
         put_u16(OUT + OMSG_CODE, 11);
         EXPECT_EQ(call<u32>(a, OBJ, OUT), 0u);
       }},
      {0x173d80, [&](u32 a) {
         // The order matters: the first add fails because no list node is free, the second takes
         // the single node supplied in between, and the third succeeds without one because the
         // object is already listed.
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 0u);  // no list node free
         dlist_push_back(ctx, OBJL_FREE_LIST, 0x7a8000);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);  // there already
       }},
      {0x173d90, [&](u32 a) {
         // Removal needs something to remove, so the object is first added through 0x173d80. The
         // first removal answers 1, and repeating it answers 0 because the object is gone.
         dlist_push_back(ctx, OBJL_FREE_LIST, 0x7a8000);
         call<u32>(0x173d80, OBJ, OBJ2);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 1u);
         EXPECT_EQ(call<u32>(a, OBJ, OBJ2), 0u);
       }},
      {0x175fd0, [&](u32 a) { EXPECT_EQ(call<s32>(a, OBJ), -1); }},
      {0x16fe40, [&](u32 a) {
         // The word at +32 of the message names the other object. Its descriptor must point to the
         // expected class before the byte in it is set, and the byte starts at 0 so that the
         // change can be seen.
         put_u32(OUT + 32, OBJ2);
         put_words(LO_ST06_CLASS, {0, 0});
         put_u32(OBJ2 + LO_DESCRIPTOR, LO_ST06_CLASS);
         put_u8(OBJ2 + ST06_B4828, 0);
         call(a, OBJ, OUT);
         EXPECT_EQ(get_u8(OBJ2 + ST06_B4828), 1u);
       }},
      {0x1709c0, [&](u32 a) { put_words(OUT + 32, {3, 4}); call(a, OBJ, OUT); EXPECT_EQ(ops_of(OBJ, LO_SLOT_AMOUNT_APPLY).at(0).a[1], 4u); }},
      // Matrices and the side value.
      {0x16c9c0, [&](u32 a) {
         // A kind 1 model takes its matrix from the first socket record. Offset 56 is 3 * 16 + 8,
         // the z of the translation row, and a newly made object has no definition that would lift
         // it.
         put_u32(OBJ + LO_MODEL, model(1));
         put_f32(SOCKETS + 56, 4.0f);
         call(a, OUT, OBJ);
         EXPECT_EQ(get_f32(OUT + 56), 4.0f);
       }},
      {0x16c8c0, [&](u32 a) {
         put_u32(OBJ + LO_MODEL, model(1));
         // Offset 52 is 3 * 16 + 4, the y of the translation row, which the height lift does not
         // touch.
         put_f32(SOCKETS + 52, 6.0f);
         call(a, OUT, OBJ);
         EXPECT_EQ(get_f32(OUT + 52), 6.0f);
       }},
      {0x174c30, [&](u32 a) { put_f32(OBJ + LO_MATRIX, 2.0f); call(a, OBJ, OUT); EXPECT_EQ(get_f32(OUT), 2.0f); }},
      {0x16c8b0, [&](u32 a) {
         // The side is read from the definition, so the object must point to one first.
         put_u32(OBJ + LO_DEFINITION, DEF);
         put_u32(DEF + LODEF_SIDE, 3);
         EXPECT_EQ(call<u32>(a, OBJ), 3u);
       }},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << std::hex << e.address);
    // An ASSERT ends the whole test at the first address missing from the table, before anything
    // is called through it.
    ASSERT_NE(guest_function_find(e.address), nullptr);
    // All entries share one test body, so the fixture is rebuilt by hand for each. Tearing down
    // first keeps the pairs balanced: the framework made the first set-up and will do the last
    // teardown.
    TearDown();
    SetUp();
    // An answer left by an earlier entry, such as "enabled", would change what later entries do.
    answers.clear();
    named_float(NREC_F116, 0.0f);
    // Construction runs before ops and calls are cleared, so whatever it records does not count in
    // checks that expect an exact number of calls.
    made();
    ops.clear();
    calls.clear();
    e.check(e.address);
  }
  // Guards against an entry being dropped unnoticed. Adding or removing one means changing this
  // number as well.
  EXPECT_EQ(entries.size(), 106u);
}

}  // namespace
}  // namespace lobj_test
