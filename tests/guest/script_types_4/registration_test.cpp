// Every guest entry of the fourth script-type group, reached through the function table, with
// its own effect (ScriptType06's initialisation and update, which need a real controlled object:
// st06_lifecycle_test.cpp).
#include <functional>

#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace registration_test {

// Calls guest functions by address and checks one visible effect of each, so an address that is
// missing or leads to the wrong function fails. One test covers ScriptType06, the other the path
// class and ScriptType40 and 41. Each runs a table of cases from top to bottom over the same guest
// memory, and many cases use what an earlier one built or left behind. A constructor therefore
// comes first, and a case can't be moved without checking its neighbours.
constexpr u32 OBJ = 0x600000, OTHER = 0x640000, BUF = 0x650000, BINDING = 0x660000;
constexpr u32 MEMBER = 0x661000, MEMBER_FN = 0x7c0000;

// The address here only labels a failure. A check that calls through the function table repeats
// the address itself, so both must be changed together.
struct EntryCase {
  u32 address;
  std::function<void()> check;
};

TEST_F(Types4Test, EveryEntryIsRegisteredWithItsEffect) {
  // Receives the object pointer that a bound member function is called with. The member record's
  // first word is an offset added to the object: with 8, the call on OBJ must arrive as OBJ + 8.
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  constexpr u32 TRIGGER = 0x670000, TRIGGER_TABLE = 0x671000;
  trigger(TRIGGER, TRIGGER_TABLE, 1.0f);
  // BUF and OTHER each stand in for a path in one later case, 0x2b4640 and 0x2b49b0. Both hold the
  // same trigger, whose recorded update shows that the call reached the path.
  put_u32(BUF + ST39_TRIGGERS, TRIGGER);
  put_u32(OTHER + ST39_TRIGGERS, TRIGGER);
  // Clears the record after reading it, so one case's trigger update can't satisfy the next case.
  const auto updated = [&] {
    const bool any = !ops_at(ST39_TRIGGER_SLOT_UPDATE).empty();
    ops.clear();
    return any;
  };
  const auto queued = [&] { return get_u32(OBJ + ST06_QUEUE_COUNT); };
  // Puts the object's component into the state with this code and returns the state's address. The
  // answer of 1 is planted first because the lookup asks the object through that slot. Cases write
  // through the returned address or read back at T4_STATE_OBJECT, and call this again whenever
  // they need the other state, 21 or 22.
  const auto state = [&](u32 code) {
    answers[ST06_SLOT_COMPONENT_DRIVEN] = 1;
    return component_state(OBJ, code);
  };
  // Some neighbours form chains. 0x2b4710 sets the refill stop that 0x2b4720 clears. 0x2b47c0
  // empties the queue, so 0x2b4730 brings the count to exactly 1, and 0x2b47d0 then hands that one
  // entry to the receive slot. 0x2b4e50 stores the pair 5, 6 that 0x2b4e30 copies out. For the
  // gauge, 0x2b46a0 adds (0.5 + 0.25 = 0.75), while 0x2b46d0 with 0.5 takes 0.5 to 0.25 and not to
  // 0, so its argument is not simply subtracted.
  const EntryCase cases[] = {
      {0x2b3c10, [&] {
         // The constructor must return the object it was given. Its table is planted here for the
         // later cases too, whose checks look at calls recorded through it.
         EXPECT_EQ(call<u32>(0x2b3c10, OBJ), OBJ);
         plant_table(ST06_VTABLE);
         EXPECT_EQ(get_u32(OBJ + GOBJ_DESCRIPTOR), ST06_CLASS);
       }},
      {0x2b4010, [&] { put_f32(OBJ + ST06_GAUGE, 0); call<void>(0x2b4010, OBJ, 0.25f); EXPECT_EQ(get_f32(OBJ + ST06_GAUGE), 0.25f); }},
      {0x2b4080, [&] {
         put_u8(OBJ + SCRIPTABLE_ENABLED, 1);
         put_u32(OBJ + ST06_BODY, BUF);
         // Starts above zero because the emptied queue is the effect checked; from 0 the check
         // would pass even if the call did nothing.
         put_u32(OBJ + ST06_QUEUE_COUNT, 2);
         call<void>(0x2b4080, OBJ);
         EXPECT_EQ(queued(), 0u);
       }},
      {0x2b4100, [&] { put_u32(OBJ + ST06_LINKED, OTHER); plant_table(BUF); put_u32(OTHER + GOBJ_VTABLE, BUF); clear_cues(); call<void>(0x2b4100, OBJ); EXPECT_TRUE(cued(55)); put_u32(OBJ + ST06_LINKED, 0); }},
      {0x2b4160, [&] { put_u8(0x399868, 0); call<void>(0x2b4160, OBJ); EXPECT_EQ(get_u8(0x399868), 1u); }},
      {0x2b4170, [&] { put_u32(OBJ + ST06_HEALTH, 40); put_u32(OBJ + ST06_HEALTH + 4, 100); call<s32>(0x2b4170, OBJ, 0u, 0u, 5, 0u); EXPECT_EQ(get_u32(OBJ + ST06_HEALTH), 35u); }},
      {0x2b44c0, [&] { ops.clear(); call<void>(0x2b44c0, OBJ); EXPECT_TRUE(ops.empty()); }},
      {0x2b44d0, [&] { call<void>(0x2b44d0, OBJ, 1u); EXPECT_EQ(get_u8(OBJ + ST06_CAUGHT), 1u); }},
      {0x2b45b0, [&] { call<void>(0x2b45b0, OBJ, 1u); EXPECT_EQ(get_u8(OBJ + ST06_B4827), 1u); }},
      {0x2b45d0, [&] { call<void>(0x2b45d0, OBJ, 1u); EXPECT_EQ(get_u8(OBJ + ST06_B4828), 1u); }},
      {0x2b45e0, [&] { put_u32(state(22) + ST06_STATE22_PHASE, 3); EXPECT_EQ(call<u32>(0x2b45e0, OBJ), 1u); }},
      {0x2b4640, [&] { state(22); ops.clear(); call<void>(0x2b4640, OBJ, BUF, 1u, 2.0f); EXPECT_TRUE(updated()); EXPECT_EQ(get_u32(T4_STATE_OBJECT + 12), BUF); }},
      {0x2b46a0, [&] { put_f32(OBJ + ST06_GAUGE, 0.5f); call<void>(0x2b46a0, OBJ, 0.25f); EXPECT_EQ(get_f32(OBJ + ST06_GAUGE), 0.75f); }},
      {0x2b46d0, [&] { put_f32(OBJ + ST06_GAUGE, 0.5f); call<void>(0x2b46d0, OBJ, 0.5f); EXPECT_EQ(get_f32(OBJ + ST06_GAUGE), 0.25f); }},
      {0x2b4710, [&] { call<void>(0x2b4710, OBJ); EXPECT_EQ(get_u8(OBJ + ST06_REFILL_STOP), 1u); }},
      {0x2b4720, [&] { call<void>(0x2b4720, OBJ); EXPECT_EQ(get_u8(OBJ + ST06_REFILL_STOP), 0u); }},
      {0x2b47c0, [&] { put_u32(OBJ + ST06_QUEUE_COUNT, 3); call<void>(0x2b47c0, OBJ); EXPECT_EQ(queued(), 0u); }},
      {0x2b4730, [&] { call<void>(0x2b4730, OBJ, OBJ, BUF); EXPECT_EQ(queued(), 1u); }},
      {0x2b47d0, [&] { ops.clear(); call<void>(0x2b47d0, OBJ); EXPECT_EQ(ops_at(ST06_SLOT_RECEIVE).size(), 1u); }},
      {0x2b49b0, [&] { ops.clear(); call<void>(0x2b49b0, OBJ, OTHER, 1.0f); EXPECT_TRUE(updated()); }},
      {0x2b4a10, [&] { put_u16(BUF, 60); state(22); call<u32>(0x2b4a10, OBJ, BUF, 0u, 0u); EXPECT_EQ(get_u32(T4_STATE_OBJECT + ST06_STATE22_PHASE), 4u); }},
      {0x2b4a60, [&] { native_args({1}); call<void>(0x2b4a60, OBJ); EXPECT_EQ(get_u8(OBJ + ST06_B4825), 1u); }},
      {0x2b4ad0, [&] { put_u32(state(22) + ST06_STATE22_PHASE, 7); call<void>(0x2b4ad0, OBJ); EXPECT_EQ(get_u32(T4_STATE_OBJECT + ST06_STATE22_PHASE), 0u); }},
      {0x2b4b70, [&] { state(21); call<void>(0x2b4b70, OBJ); EXPECT_EQ(get_u32(T4_STATE_OBJECT + ST06_STATE21_PHASE), 1u); }},
      {0x2b4c60, [&] { state(22); call<void>(0x2b4c60, OBJ); EXPECT_EQ(get_u32(T4_STATE_OBJECT + ST06_STATE22_PHASE), 2u); }},
      {0x2b4d30, [&] { clear_cues(); native_args({9}); call<void>(0x2b4d30, OBJ); EXPECT_TRUE(cued(9)); }},
      {0x2b4d70, [&] { clear_cues(); put_u32(OBJ + ST06_LINKED, OTHER); native_args({8}); call<void>(0x2b4d70, OBJ); EXPECT_TRUE(cued(8)); put_u32(OBJ + ST06_LINKED, 0); }},
      {0x2b4db0, [&] { put_f32(state(22) + ST06_STATE_RATE, 0.5f); EXPECT_EQ(call<f32>(0x2b4db0, OBJ), 0.5f); }},
      {0x2b4e50, [&] { put_words(BUF, {5, 6}); call<void>(0x2b4e50, OBJ, BUF); EXPECT_EQ(get_u32(OBJ + ST06_PAIR + 4), 6u); }},
      {0x2b4e30, [&] { call<void>(0x2b4e30, OBJ, BUF + 64); EXPECT_EQ(get_u32(BUF + 64), 5u); }},
      {0x2b4e70, [&] { put_u32(OBJ + ST06_PREV_MATRIX + 60, 77); call<void>(0x2b4e70, OBJ, BUF + 128); EXPECT_EQ(get_u32(BUF + 188), 77u); }},
      {0x2b4ea0, [&] { state(21); call<void>(0x2b4ea0, OBJ); EXPECT_EQ(get_u32(T4_STATE_OBJECT + ST06_STATE21_PHASE), 3u); }},
      {0x2b4f70, [&] { call<void>(0x2b4f70, OBJ); EXPECT_EQ(get_u8(OBJ + ST06_B4831), 1u); }},
      {0x2b4f80, [&] {
         put_u32(SCRIPT_IMAGE, 0x700000);
         // The heap position is compared before and after, because earlier allocations make its
         // absolute value meaningless. Binding takes 16 bytes a method, so the growth gives the
         // number of methods bound.
         const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
         call<void>(0x2b4f80);
         EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT) - before, 16 * ST06_METHOD_COUNT);
       }},
      // the class's copies of the binding's two operations
      {0x2b5b70, [&] { put_words(MEMBER, {8, 0xffffffff, MEMBER_FN}); call<void>(0x2b5b70, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 12), MEMBER_FN); }},
      {0x2b5b90, [&] { call<void>(0x2b5b90, BINDING, OBJ); EXPECT_EQ(member_self, OBJ + 8); }},
  };
  for (const EntryCase& k : cases) {
    // The address is printed in decimal: 0x2b3c10 shows as 2833424.
    SCOPED_TRACE(k.address);
    k.check();
  }
}


TEST_F(Types4Test, EveryPathEntryIsRegisteredWithItsEffect) {
  constexpr u32 PATH = 0x600000, KEY = 0x680000, KEY_TABLE = 0x681000, REGISTRY_TABLE = 0x682000;
  // SCRATCH serves as output for some cases and input for others. 0x2b8a50 changes just one float
  // of it and relies on the matrix that 0x2b8a90 wrote there.
  constexpr u32 SCRATCH = 0x6c0000, INSTANCE = 0x6d0000, PATH40 = 0x6e0000, KEY41 = 0x6f0000;
  u32 member_self = 0;
  on_call(MEMBER_FN, [&](GuestContext& c) { member_self = reg_u32(c, R_A0); });
  // Key i lies at x = i at time i, so on this path x equals the time and the speed is 1. That
  // gives the sampling cases their numbers: time 2 yields x = 2, the tangent's x is 1, and the
  // point (1.5, 1, 0) is nearest at time 1.5.
  const auto keys3 = [&] {  // three keys along +x at times 0, 1, 2
    put_u32(PATH + ST39_KEY_COUNT, 3);
    for (u32 i = 0; i < 3; ++i) {
      put_f32(PATH + ST39_KEY_TIMES + 4 * i, f32(i));
      put_f32(PATH + ST39_KEY_X + 4 * i, f32(i));
      put_f32(PATH + ST39_KEY_Y + 4 * i, 0.0f);
      put_f32(PATH + ST39_KEY_Z + 4 * i, 0.0f);
    }
    for (u32 i = 0; i < 3; ++i) {
      // Here i counts the axes, not the keys: both end slopes are (1, 0, 0), which matches the
      // keys' spacing and keeps the curve straight.
      put_f32(PATH + ST39_START_SLOPES + 4 * i, i == 0 ? 1.0f : 0.0f);
      put_f32(PATH + ST39_END_SLOPES + 4 * i, i == 0 ? 1.0f : 0.0f);
    }
    // Has to come last, as the curves are computed from the keys and slopes stored above.
    st39_build_curves(ctx, PATH);
  };
  const auto enabled = [&] { return get_u8(PATH + SCRIPTABLE_ENABLED); };
  const auto bound = [&](u32 binder, u32 methods) {
    put_u32(SCRIPT_IMAGE, 0x700000);
    const u32 before = get_u32(T4_HEAP_BOTTOM_AT);
    call<void>(binder);
    EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT) - before, 16 * methods);
  };
  // Teardown empties the lists a callback element joined.
  callback_pool(2);
  // One callback is enough for the object to take an element and join a list.
  const St4Callback callbacks[1] = {{0, MEMBER}};
  const auto torn_down = [&](u32 entry) {
    // An enable on an object already marked enabled takes no element, so a byte left set by an
    // earlier case would leave the teardown nothing to empty.
    put_u8(PATH + SCRIPTABLE_ENABLED, 0);
    st4_pooled_enable(ctx, PATH, ST39_SPARE, callbacks, 1);
    // The element may hang on either list, so the two heads are combined: nonzero means at least
    // one is occupied, and zero afterwards means both are empty.
    ASSERT_NE(get_u32(PATH + GOBJ_COMPONENTS) | get_u32(PATH + GOBJ_COMPONENTS2), 0u);
    call<void>(entry, PATH);
    EXPECT_EQ(get_u32(PATH + GOBJ_COMPONENTS) | get_u32(PATH + GOBJ_COMPONENTS2), 0u);
  };
  const auto nothing = [&](u32 entry) {
    ops.clear();
    reg_set_u32(ctx, R_V0, 5);
    call<void>(entry, PATH);
    EXPECT_TRUE(ops.empty());
  };
  // The fourth case builds the curves that the sampling cases read. KEY is added by 0x2b8770, used
  // by 0x2b89b0 and 0x2b8820, and removed by 0x2b87c0. 0x2b8470 resets the key count, so the key
  // added by 0x2b8530 lands in slot 0, where it is checked. 0x2b89a0 presets the result register
  // to 5 so that a returned 0 must come from the call. The binding pairs at the end use offsets 4,
  // 12 and 16, so a pointer left by an earlier pair can't pass.
  const EntryCase cases[] = {
      {0x2b7b30, [&] { EXPECT_EQ(call<u32>(0x2b7b30, PATH), PATH); plant_table(ST39_VTABLE); EXPECT_EQ(get_u32(PATH + GOBJ_DESCRIPTOR), ST39_CLASS); }},
      {0x2b7c20, [&] { call<void>(0x2b7c20, PATH); EXPECT_EQ(enabled(), 1u); }},
      {0x2b7c60, [&] { call<void>(0x2b7c60, PATH); EXPECT_EQ(enabled(), 0u); }},
      {0x2b84a0, [&] { keys3(); EXPECT_EQ(get_u32(PATH + ST39_CURVE_Y), 3u); }},
      {0x2b7ca0, [&] { call<void>(0x2b7ca0, SCRATCH, PATH, 2.0f); EXPECT_EQ(get_f32(SCRATCH), 2.0f); }},
      {0x2b8c40, [&] { call<void>(0x2b8c40, PATH, SCRATCH, SCRATCH + 16, 1.0f); EXPECT_EQ(get_f32(SCRATCH), 1.0f); EXPECT_NEAR(get_f32(SCRATCH + 16), 1.0f, 1e-5); }},
      {0x2b7ff0, [&] { call<void>(0x2b7ff0, PATH, SCRATCH, SCRATCH + 16, 0.0f); EXPECT_EQ(get_f32(SCRATCH), 0.0f); EXPECT_NEAR(get_f32(SCRATCH + 16), 1.0f, 1e-5); }},
      {0x2b8080, [&] { call<void>(0x2b8080, PATH, SCRATCH, 1.0f); EXPECT_EQ(get_f32(SCRATCH + 48), 1.0f); EXPECT_NEAR(get_f32(SCRATCH + 16), 1.0f, 1e-5); }},
      {0x2b7d40, [&] { put_f32(ST39_TURN_AHEAD, 1.0f); put_f32(ST39_TURN_BEHIND, 1.0f); put_f32(ST39_TURN_EXPONENT, 1.0f); put_f32(ST39_TURN_SCALE, 1.0f); EXPECT_EQ(f32_bits(call<f32>(0x2b7d40, PATH, 1.0f)), 0x38347b51u); }},
      {0x2b86d0, [&] { EXPECT_EQ(call<f32>(0x2b86d0, PATH), 2.0f); }},
      {0x2b8700, [&] { call<void>(0x2b8700, SCRATCH, PATH, 1); EXPECT_EQ(get_f32(SCRATCH), 1.0f); }},
      {0x2b8160, [&] { put_vec4(SCRATCH, {1.5f, 1, 0, 1}); EXPECT_EQ(call<f32>(0x2b8160, PATH, SCRATCH), 1.5f); }},
      {0x2b8410, [&] {
         plant_table(REGISTRY_TABLE);
         // The registry's first word is its table pointer, so the planted table records the add
         // call.
         put_u32(ST39_CALLBACK_REGISTRY, REGISTRY_TABLE);
         // Three different words, so finding 12 in the third place shows that the record was
         // copied into the path's own callback in order.
         put_words(ST39_CALLBACK_MEMBER, {4, 8, 12});
         call<u32>(0x2b8410, PATH);
         const auto added = ops_at(ST39_REGISTRY_SLOT_ADD);
         ASSERT_EQ(added.size(), 1u);
         // The registry receives the address of the callback inside the path, not of a separate
         // object, with the path itself as the second argument.
         EXPECT_EQ(added[0].a1, PATH + ST39_CALLBACK);
         EXPECT_EQ(added[0].a2, PATH);
         EXPECT_EQ(get_u32(PATH + ST39_CALLBACK + ST39_CB_MEMBER + 8), 12u);
       }},
      {0x2b8770, [&] { trigger(KEY, KEY_TABLE, 0.5f); call<void>(0x2b8770, PATH, KEY); EXPECT_EQ(get_u32(PATH + ST39_TRIGGERS), KEY); }},
      {0x2b89b0, [&] { ops.clear(); call<void>(0x2b89b0, PATH, 0u, 0.0f, 1.0f); EXPECT_EQ(ops_at(ST39_TRIGGER_SLOT_UPDATE).size(), 1u); }},
      {0x2b8820, [&] { ops.clear(); call<void>(0x2b8820, PATH, 0u, 0.0f, 1.0f); EXPECT_EQ(ops_at(ST39_TRIGGER_SLOT_FIRE).size(), 1u); }},
      {0x2b87c0, [&] { call<void>(0x2b87c0, PATH, KEY); EXPECT_EQ(get_u32(PATH + ST39_TRIGGERS), 0u); }},
      {0x2b8690, [&] { native_args({1}); call<void>(0x2b8690, PATH); EXPECT_EQ(call<u32>(0x2b8d10, PATH), 1u); }},
      {0x2b8d10, [&] { put_u8(PATH + ST39_TRANSFORM_ON, 0); EXPECT_EQ(call<u32>(0x2b8d10, PATH), 0u); }},
      {0x2b8a90, [&] { put_vec4(PATH + GOBJ_POSITION, {1, 1, 1, 1}); for (u32 k = 0; k < 16; ++k) put_f32(SCRATCH + 4 * k, k % 5 == 0 ? 1.0f : 0.0f); call<void>(0x2b8a90, PATH, SCRATCH); EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 4), 1.0f); }},
      {0x2b8cf0, [&] { call<void>(0x2b8cf0, PATH); EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 4), 0.0f); }},
      {0x2b8a50, [&] { put_f32(SCRATCH + 48, 5.0f); call<void>(0x2b8a50, PATH, SCRATCH); EXPECT_EQ(get_f32(PATH + ST39_TRANSFORM + 48), 5.0f); }},
      {0x2b8d00, [&] { call<void>(0x2b8d00, PATH, INSTANCE); EXPECT_EQ(get_u32(PATH + ST39_END_LISTENER), INSTANCE); }},
      {0x2b8470, [&] { call<void>(0x2b8470, PATH); EXPECT_EQ(get_u32(PATH + ST39_KEY_COUNT), 0u); }},
      {0x2b8480, [&] { native_args({F(2), F(3), F(4)}); call<void>(0x2b8480, PATH); EXPECT_EQ(get_f32(PATH + ST39_START_SLOPES + 8), 4.0f); }},
      {0x2b8490, [&] { native_args({F(5), F(6), F(7)}); call<void>(0x2b8490, PATH); EXPECT_EQ(get_f32(PATH + ST39_END_SLOPES), 5.0f); }},
      {0x2b8530, [&] {
         // Built directly because this case needs a key object before ScriptType41's own
         // constructor case has run. Its z of 5 is what must arrive in the path's key array.
         st41_ctor(ctx, KEY41);
         put_vec4(KEY41 + GOBJ_POSITION, {3, 4, 5, 1});
         native_args({instance_cell(INSTANCE, KEY41)});
         call<void>(0x2b8530, PATH);
         EXPECT_EQ(get_f32(PATH + ST39_KEY_Z), 5.0f);
       }},
      {0x2b8630, [&] { native_args({0, F(8)}); call<void>(0x2b8630, PATH); EXPECT_EQ(get_f32(PATH + ST39_KEY_PARAMS), 8.0f); }},
      {0x2b91c0, [&] { put_u8(ST39_DEBUG_SWITCH, 1); put_u32(PATH + ST39_KEY_COUNT, 4); const u32 sp = reg_u32(ctx, R_SP); call<void>(0x2b91c0, PATH); EXPECT_EQ(reg_u32(ctx, R_SP), sp); }},
      {0x2b8520, [&] { nothing(0x2b8520); }},
      {0x2b8990, [&] { nothing(0x2b8990); }},
      {0x2b8a40, [&] { nothing(0x2b8a40); }},
      {0x2b89a0, [&] { reg_set_u32(ctx, R_V0, 5); EXPECT_EQ(call<u32>(0x2b89a0, PATH), 0u); }},
      {0x2b8460, [&] { torn_down(0x2b8460); }},
      {0x2ba790, [&] { torn_down(0x2ba790); }},
      {0x2b8d20, [&] { bound(0x2b8d20, ST39_METHOD_COUNT); }},
      // ScriptType40
      {0x2b9300, [&] { EXPECT_EQ(call<u32>(0x2b9300, PATH40), PATH40); EXPECT_EQ(get_u32(PATH40 + GOBJ_DESCRIPTOR), ST40_CLASS); }},
      {0x2b9350, [&] { native_args({F(4)}); call<void>(0x2b9350, PATH40); EXPECT_EQ(get_f32(PATH40 + ST40_SAMPLE_TIME), 4.0f); }},
      {0x2b9380, [&] { native_args({F(1), F(2)}); call<void>(0x2b9380, PATH40); EXPECT_EQ(get_f32(PATH40 + ST40_SPAN_B), 2.0f); }},
      {0x2b93c0, [&] { bound(0x2b93c0, ST40_METHOD_COUNT); }},
      // ScriptType41
      {0x2bd030, [&] { EXPECT_EQ(call<u32>(0x2bd030, KEY41), KEY41); EXPECT_EQ(get_u32(KEY41 + GOBJ_VTABLE), ST41_VTABLE); }},
      {0x2bd080, [&] { plant_table(ST41_VTABLE); native_args({F(1), F(2), F(3), F(4), F(5), F(6)}); call<void>(0x2bd080, KEY41); EXPECT_EQ(get_f32(KEY41 + ST41_PARAM_B), 6.0f); }},
      {0x2bd0f0, [&] { bound(0x2bd0f0, 1); }},
      // the classes' copies of the binding's two operations
      {0x2b92c0, [&] { put_words(MEMBER, {4, 0xffffffff, MEMBER_FN}); call<void>(0x2b92c0, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 4u); }},
      {0x2b92e0, [&] { call<void>(0x2b92e0, BINDING, PATH); EXPECT_EQ(member_self, PATH + 4); }},
      {0x2b9980, [&] { put_words(MEMBER, {12, 0xffffffff, MEMBER_FN}); call<void>(0x2b9980, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 12u); }},
      {0x2b99a0, [&] { call<void>(0x2b99a0, BINDING, PATH); EXPECT_EQ(member_self, PATH + 12); }},
      {0x2bd1a0, [&] { put_words(MEMBER, {16, 0xffffffff, MEMBER_FN}); call<void>(0x2bd1a0, BINDING, MEMBER); EXPECT_EQ(get_u32(BINDING + 4), 16u); }},
      {0x2bd1c0, [&] { call<void>(0x2bd1c0, BINDING, PATH); EXPECT_EQ(member_self, PATH + 16); }},
  };
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.address);
    // A failed ASSERT leaves only the lambda it stands in, so the remaining cases still run,
    // though they may then lack the state they build on.
    k.check();
  }
}

}  // namespace registration_test
}  // namespace types4_test
