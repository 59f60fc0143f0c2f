// ScriptType12's construction, stop with its companion and pushed speed profile, damage scaling
// and call-out, death, placement reset, enable and its two natives.
#include "guest/large_object/lobj_hits.h"
#include "guest/script/script.h"
#include "guest/tables/tables.h"
#include "tests/guest/script_types_5/st12_fixture.h"
#include "tests/guest/small_systems/cue_requests.h"

namespace types5_test {
namespace st12_object_test {

// Calls the object's operations by their guest addresses and then reads guest memory, the recorded
// slot calls and the script call count to see what each one did. The shared subject is S12, with
// S12_PARTNER as its companion where one is needed. Tests that loop over cases either build the
// object again with made or put back the fields they touch, because guest memory and the recorded
// calls outlive a single case. Values are seeded so that a missing write looks different from a
// correct one.
constexpr u32 INIT = 0x2d3e60, ENABLE = 0x2d4ec0, DAMAGE = 0x2d3e70, COMPANION = 0x2d5690;
constexpr u32 RESET = 0x2d56e0, DIE = 0x2d5eb0, PROFILE = 0x2d5b60, POP = 0x2d5bd0;
constexpr u32 PUSH_PROFILE = 0x2d5c40, SET_NOTIFY = 0x2d5710, BODY = 0x630000;
constexpr u32 RECORD21 = 0x631000, HIT = 0x632000;
constexpr u32 COMPONENT_ORDER = 16;  // the word the large object's stop hands the component

// Adds the selected damage record to the shared fixture. A test that never calls scale leaves that
// selection as it found it.
class St12Object : public St12Test {
 protected:
  // Two writes are needed: the selection word has to point at the record, and the record has to
  // hold the multiplier. With the selection word at zero the damage goes through unscaled, which
  // the saturation test also covers.
  void scale(f32 s) {
    put_u32(TABLE21_SELECTED, RECORD21);
    put_f32(RECORD21 + ST12_DAMAGE_SCALE, s);
  }
};

// The second argument of made is the fill byte. A field the constructor skips would read back as
// 0x5a bytes, while zeroed memory would let a missing zero default pass unnoticed.
TEST_F(St12Object, ConstructorGivesEveryFieldItsDefaultOverFilledMemory) {
  const u32 o = made(0x640000, 0x5a);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), ST12_VTABLE);
  EXPECT_EQ(get_u32(o + GOBJ_DESCRIPTOR), ST12_CLASS);
  // Only this bit is tested, so the other bits of the byte may hold anything.
  EXPECT_NE(get_u8(o + LO_F488) & ST12_F488_BIT3, 0);
  // Each pair is a field offset and its default. The loop below prints the offset on failure,
  // since all the checks share one line.
  const std::pair<u32, f32> floats[] = {
      {ST12_QUERY_VALUE, 0.0f},     {ST12_BANK, 0.0f},           {ST12_BANK_RATE, 1.5f},
      {ST12_SPEED, 0.0f},           {ST12_NEAR_SPEED, 100.0f},   {ST12_FAR_SPEED, 700.0f},
      {ST12_TURN_RATE, 0.0f},       {ST12_RESERVED_2540, 30.0f}, {ST12_GAUGE, 0.0f},
      {ST12_RESERVED_2704, 90.0f},  {ST12_PROX_DISTANCE, 10.0f}, {ST12_TRAVELLED, 0.0f},
      {ST12_IDLE_TIMER, 0.0f},      {ST12_HANDLER_PARAM1, 4.0f}, {ST12_HANDLER_PARAM2, 60.0f},
      {ST12_HANDLER_PARAM3, 60.0f}, {ST12_NEAR_DISTANCE, 200.0f}, {ST12_FAR_DISTANCE, 700.0f},
      {ST12_ACCELERATION, 0.0f},    {ST12_TURN_BASE, 0.0f},      {ST12_OUT_OF_VIEW_TIMER, 6.0f}};
  for (auto [at, v] : floats) EXPECT_EQ(get_f32(o + at), v) << at;
  // Compared as a word, so the exact bit pattern is required and no decimal rounding enters the
  // check.
  EXPECT_EQ(get_u32(o + ST12_MAX_BANK), 0x3f490fdbu);
  // Zero in these words means "none": later operations test the anchor and the chased point
  // against it.
  for (u32 at : {ST12_RESERVED_2436, ST12_ANCHOR, ST12_NOTIFY, ST12_TARGET_POINT}) EXPECT_EQ(get_u32(o + at), 0u) << at;
  for (u32 at : {ST12_PROFILE_PUSHED, ST12_SPEED_OVERRIDE, ST12_ANCHOR_REACHED, ST12_PROX_ARMED, ST12_ANIM_STATE,
                 ST12_PENDING_EVENT, ST12_ANIM_STARTING, ST12_ANIM_BUSY, ST12_RESERVED_2912, ST12_INITIALISED})
    EXPECT_EQ(get_u8(o + at), 0) << at;
  for (u32 v : {ST12_HEADING, ST12_PREV_HEADING, ST12_STEER_DIR, ST12_LAST_ANCHOR_POS})
    EXPECT_EQ(get_vec4(o + v), (test::Vec4{0, 0, 0, 0})) << v;
  const test::Mat4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(get_mat4(o + ST12_TRACK_OFFSET), identity);
  EXPECT_EQ(get_mat4(o + ST12_MOUNT_MATRIX), identity);
  // The follower: nothing pending, owned by the object.
  const u32 f = o + ST12_FOLLOWER;
  EXPECT_EQ(get_f32(f + TRKF_TIME), 0.0f);
  EXPECT_EQ(get_f32(f + TRKF_RATE), 1.0f);
  EXPECT_EQ(get_mat4(f + TRKF_FRAME), identity);
  EXPECT_EQ(get_u32(f + TRKF_TRACK), 0u);
  // The follower is embedded in the object at a fixed offset, so its owner is the enclosing
  // address o and not its own address f.
  EXPECT_EQ(get_u32(f + TRKF_OWNER), o);
  EXPECT_EQ(get_u8(f + TRKF_END_REPORTED), 1);
  EXPECT_EQ(get_u8(f + TRKF_FIRED), 0);
}

// Creation looks the hash up in a class table to get a kind, then jumps through a second table
// indexed by that kind. The test fills one row and one jump slot, which is all this lookup needs.
TEST_F(St12Object, CreatedByClassHashFromTheHeapItTakesExactly2960Bytes) {
  constexpr u32 HASH = 0x1234567, KIND = 5, CASE = 0x1a1634;
  put_words(startup::CLASS_CREATE_TABLE, {0, HASH, KIND});
  // Jump entries are 4 bytes wide, so kind 5 lies 20 bytes into the table.
  put_u32(startup::CLASS_CREATE_JUMP_TABLE + 4 * KIND, CASE);
  // The allocation is taken at the bottom mark, which then moves up. The old mark is therefore the
  // object's address, and the difference between the marks is its size.
  const u32 before = get_u32(T5_HEAP_BOTTOM_AT);
  const u32 o = call<u32>(0x1a11e0, HASH, 0u);
  EXPECT_EQ(o, before);
  EXPECT_EQ(get_u32(T5_HEAP_BOTTOM_AT) - before, 2960u);
  EXPECT_EQ(get_u32(o + GOBJ_VTABLE), ST12_VTABLE);
  EXPECT_EQ(get_u32(o + ST12_FOLLOWER + TRKF_OWNER), o);
}

// A flag of 0 is a full stop and any other value used here is a partial one. Both clear the chase
// and pass the flag on; only the full stop restores the speed profile, raises the event and tells
// the script.
TEST_F(St12Object, StopClearsTheChaseAndOnlyAFullStopRestoresRaisesAndNotifies) {
  struct Case {
    const char* name;
    u32 flag;
    bool partner, script;
  } cases[] = {
      {"full stop, alone, no script", 0, false, false},
      {"full stop with companion and script", 0, true, true},
      {"partial stop with companion and script", 5, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The checks below count recorded calls, so those of the previous case must be gone.
    s12_ops.clear();
    made(S12);
    made(S12_PARTNER);
    component(S12);
    // Seeded with a value no case uses as its flag. Without it, a full stop that never wrote its 0
    // could go unnoticed.
    put_u32(S12_COMPONENT + COMPONENT_ORDER, 0x77);
    call<void>(COMPANION, S12, k.partner ? S12_PARTNER : 0u);
    put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_FIXED_POINT);
    put_u8(S12 + ST12_ANCHOR_REACHED, 1);
    // The companion gets a chase of its own, so its cleared target proves that the stop reached
    // it. In the case without a companion the same pointer must survive.
    put_u32(S12_PARTNER + ST12_TARGET_POINT, S12_PARTNER + ST12_FIXED_POINT);
    // The push saves near speed 100 and turn base 0, then installs 300 and 2. A full stop must
    // bring back 100 and 0, while a partial one leaves 300 and 2 with the pushed mark still set.
    call<void>(PUSH_PROFILE, S12, 300.0f, 2.0f);
    if (k.script) {
      counting_script(S12);
      call<void>(SET_NOTIFY, S12, img.instances[0]);
    }
    call<void>(S12_STOP, S12, k.flag);
    EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), 0u);
    EXPECT_EQ(get_u8(S12 + ST12_ANCHOR_REACHED), 0);
    EXPECT_EQ(get_u32(S12_COMPONENT + COMPONENT_ORDER), k.flag);
    // The companion stopped through its own operation, with the same flag.
    EXPECT_EQ(get_u32(S12_PARTNER + ST12_TARGET_POINT), k.partner ? 0u : S12_PARTNER + ST12_FIXED_POINT);
    // The companion raises its event only on flag 0, which shows that it received the same flag
    // and not a fixed one.
    EXPECT_EQ(s12_at(S12_PARTNER, ST12_SLOT_RAISE).size(), k.partner && k.flag == 0 ? 1u : 0u);
    const bool full = k.flag == 0;
    EXPECT_EQ(get_f32(S12 + ST12_NEAR_SPEED), full ? 100.0f : 300.0f);
    EXPECT_EQ(get_f32(S12 + ST12_TURN_BASE), full ? 0.0f : 2.0f);
    EXPECT_EQ(get_u8(S12 + ST12_PROFILE_PUSHED), full ? 0 : 1);
    const auto raised = s12_at(S12, ST12_SLOT_RAISE);
    // ASSERT is needed here because raised[0] is read next, and indexing an empty vector is
    // undefined.
    ASSERT_EQ(raised.size(), full ? 1u : 0u);
    if (full) {
      EXPECT_EQ(raised[0].a1, ST12_EVENT_STOPPED);
    }
    const auto told = s12_at(S12, ST12_SLOT_DEACTIVATED);
    ASSERT_EQ(told.size(), full ? 1u : 0u);
    if (full) {
      EXPECT_EQ(told[0].a1, 0u);
    }
    if (k.script) {
      EXPECT_EQ(script_calls(), full ? 1u : 0u);
    }
  }
}

// There is one save slot and not a stack. The first push saves 100 and 0, the second overwrites
// them with 300 and 2, so one stop returns to 300 and 2 and the defaults are not recovered.
TEST_F(St12Object, TwoPushesThenOneStopRestoreTheSecondSaveOnly) {
  call<void>(PUSH_PROFILE, S12, 300.0f, 2.0f);
  call<void>(PUSH_PROFILE, S12, 500.0f, 3.0f);
  EXPECT_EQ(get_f32(S12 + ST12_SAVED_NEAR_SPEED), 300.0f);
  EXPECT_EQ(get_f32(S12 + ST12_SAVED_TURN_BASE), 2.0f);
  call<void>(S12_STOP, S12, 0u);
  EXPECT_EQ(get_f32(S12 + ST12_NEAR_SPEED), 300.0f);
  EXPECT_EQ(get_f32(S12 + ST12_TURN_BASE), 2.0f);
  EXPECT_EQ(get_u8(S12 + ST12_PROFILE_PUSHED), 0);
  // Nothing pushed: a second stop leaves the profile.
  call<void>(S12_STOP, S12, 0u);
  EXPECT_EQ(get_f32(S12 + ST12_NEAR_SPEED), 300.0f);
}

// The amount is multiplied by the record's scale, cut towards zero and limited to the signed
// 32-bit range: 10 x 0.35 = 3.5 gives 3, and 1000000000 x 3 gives 2147483647. The call returns the
// amount removed.
TEST_F(St12Object, DamageIsScaledBySelectedRecordAndSaturates) {
  struct Case {
    const char* name;
    s32 amount;
    f32 scale;
    bool selected;
    s32 removed;
    u32 health_after;
  } cases[] = {
      {"10 x 0.35 truncates to 3", 10, 0.35f, true, 3, 97},
      {"3.0e9 saturates", 1000000000, 3.0f, true, 2147483647, 0x80000000u},
      {"scale 0 removes nothing", 40, 0.0f, true, 0, 100},
      {"no record selected: unscaled", 7, 0.0f, false, 7, 93},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    made(S12);
    // The selection lives outside the object, so made does not reset it. The unscaled case depends
    // on this line to drop the record chosen by the case before it.
    put_u32(TABLE21_SELECTED, 0);
    if (k.selected) scale(k.scale);
    // A health of -1 keeps the saturated hit from killing: the object was not alive before.
    put_u32(S12 + LO_HEALTH, k.removed == 2147483647 ? 0xffffffffu : 100u);
    put_u32(S12 + LO_HEALTH_MAX, 100);
    EXPECT_EQ(call<s32>(DAMAGE, S12, 0u, 0u, k.amount, 0u), k.removed);
    // In the saturated case the sum is -1 - 2147483647 = -2147483648, stored as 0x80000000: the
    // lowest value a signed word can hold, reached without wrapping.
    EXPECT_EQ(get_u32(S12 + LO_HEALTH), k.health_after);
  }
}

// The hit's name must match as a whole, so "Nets" does not count as "Net". The call-out also needs
// a hit record and a companion, but the damage itself depends on neither.
TEST_F(St12Object, TheNamedHitMakesTheCompanionCallOut) {
  // A scale of 1 keeps the hit of 2 at 2, so each case must end at 100 - 2 = 98 whether or not a
  // cue is requested.
  scale(1.0f);
  // The operation compares against a name held in guest memory, so the test has to supply that
  // name as well as the one in the hit.
  put_string(ST12_DAMAGE_NAME, "Net");
  put_u32(S12 + LO_HEALTH, 100);
  put_u32(S12 + LO_HEALTH_MAX, 100);
  made(S12_PARTNER);
  call<void>(COMPANION, S12, S12_PARTNER);
  EXPECT_NE(get_u8(S12_PARTNER + LO_F488) & ST12_F488_BIT3, 0);
  struct Case {
    const char* name;
    const char* hit;  // nullptr: no record
    bool partner;
    bool cued;
  } cases[] = {
      {"named hit", "Net", true, true},
      {"another name", "Nets", true, false},
      {"no record", nullptr, true, false},
      {"named hit without a companion", "Net", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cue_test::clear_cue_requests();
    put_u32(S12 + LO_HEALTH, 100);
    call<void>(COMPANION, S12, k.partner ? S12_PARTNER : 0u);
    // Wipes the record so that nothing of the previous case's name is left behind the new one.
    for (u32 w = 0; w < 256; w += 4) put_u32(HIT + w, 0);
    if (k.hit != nullptr) put_string(HIT + 4, k.hit);
    call<s32>(DAMAGE, S12, 0u, k.hit != nullptr ? HIT : 0u, 2, 0u);
    // Comparing the whole list catches a cue requested twice or a different cue, as well as a
    // missing one.
    EXPECT_EQ(cue_test::requested_cues(),
              k.cued ? std::vector<s32>{ST12_DAMAGE_CUE} : std::vector<s32>{});
    EXPECT_EQ(get_u32(S12 + LO_HEALTH), 98u);
  }
}

// The anchor's byte is cleared in each pass, so the pass without an anchor shows that death writes
// to it only through the object's own anchor pointer.
TEST_F(St12Object, DeathFlagsTheAnchorWhenThereIsOne) {
  for (bool anchored : {false, true}) {
    SCOPED_TRACE(anchored);
    made(S12);
    put_u8(S12_ANCHOR + ST06_B4831, 0);
    put_u32(S12 + ST12_ANCHOR, anchored ? S12_ANCHOR : 0u);
    put_u32(S12 + LO_HEALTH, 5);
    call<void>(DIE, S12);
    EXPECT_EQ(get_u32(S12 + LO_HEALTH), 0u);
    EXPECT_EQ(get_u8(S12_ANCHOR + ST06_B4831), anchored ? 1 : 0);
  }
}

// Near speed is set to 120 and not left at its default of 100, so the result shows a copy of the
// field and not a constant. The saved near speed takes the same value.
TEST_F(St12Object, PlacementResetFallsBackToTheNearSpeed) {
  put_f32(S12 + ST12_SPEED, 450.0f);
  put_f32(S12 + ST12_NEAR_SPEED, 120.0f);
  put_vec4(S12 + LO_POSITION, {1, 2, 3, 1});
  put_u32(S12 + LO_MODEL, S12_MODEL);
  call<void>(RESET, S12);
  ASSERT_EQ(s12_model_ops.size(), 1u);
  EXPECT_EQ(s12_model_ops[0].a1, S12 + ST12_WORLD_MATRIX) << "the model takes the world matrix";
  EXPECT_EQ(get_f32(S12 + ST12_SPEED), 120.0f);
  EXPECT_EQ(get_f32(S12 + ST12_SAVED_NEAR_SPEED), 120.0f);
  EXPECT_EQ(get_vec4(S12 + LO_SYNCED_POSITION), (test::Vec4{1, 2, 3, 1})) << "the model sync ran";
}

// The mark is merged into the flags word: 0x10001 becomes 0x30001, with the bits already set kept.
// With a null body the call must return without touching the old one.
TEST_F(St12Object, EnableMarksTheBodyOnlyWhenItHasOne) {
  put_u8(S12 + SCRIPTABLE_ENABLED, 1);  // already enabled: the large-object part has nothing to do
  put_u32(S12 + LO_BODY, BODY);
  put_u32(BODY + ST12_BODY_FLAGS, 0x10001);
  call<void>(ENABLE, S12);
  EXPECT_EQ(get_u32(BODY + ST12_BODY_FLAGS), 0x30001u);
  put_u32(S12 + LO_BODY, 0);
  call<void>(ENABLE, S12);
  EXPECT_EQ(get_u32(BODY + ST12_BODY_FLAGS), 0x30001u);
}

TEST_F(St12Object, InitMarksTheObjectInitialisedBeforeTheLargeObjectInit) {
  definition(0x7d1000, 4, 9, {{7, 0}});
  put_u8(S12 + LO_F488, LO_F488_SUSPENDED);  // a passive object loads no definition
  put_u8(HELPER_POOL_READY, 1);              // and already holds its helpers
  put_words(S12 + GOBJ_XFORM_HELPER, {0x642000, 0x642100});
  put_string(0x641000, "Flyer");
  // The name is passed as a guest address, which is why the string is written to guest memory
  // beforehand.
  call<void>(INIT, S12, 1u, 4, 9, 0x641000u);
  EXPECT_EQ(get_u8(S12 + ST12_INITIALISED), 1);
  EXPECT_EQ(get_u32(S12 + LO_SWITCH_WORD), 30u) << "the large object's init ran";
}

// The arguments come from the script's value stack and the call itself gets only the object. Five
// different values make any swap of two fields visible.
TEST_F(St12Object, SpeedProfileNativePopsFiveFloatsInOrder) {
  native_args({F(120), F(650), F(1.5f), F(150), F(900)});
  call<void>(PROFILE, S12);
  EXPECT_EQ(get_f32(S12 + ST12_NEAR_SPEED), 120.0f);
  EXPECT_EQ(get_f32(S12 + ST12_FAR_SPEED), 650.0f);
  EXPECT_EQ(get_f32(S12 + ST12_TURN_BASE), 1.5f);
  EXPECT_EQ(get_f32(S12 + ST12_NEAR_DISTANCE), 150.0f);
  EXPECT_EQ(get_f32(S12 + ST12_FAR_DISTANCE), 900.0f);
}

// The call receives the address of the slot to fill and not the object, so it can serve any
// reference field. It adds the value-stack base back to the popped offset.
TEST_F(St12Object, PopInstanceStoresAtTheAddressItIsCalledWith) {
  counting_script(S12);
  const u32 instance = img.instances[0];
  // The instance argument is its offset from the value-stack base.
  native_args({instance - get_u32(VM_BASE)});
  call<void>(POP, S12 + ST12_NOTIFY);
  EXPECT_EQ(get_u32(S12 + ST12_NOTIFY), instance);
}

}  // namespace st12_object_test
}  // namespace types5_test
