// ScriptType06's script methods and binder.
#include "guest/script_types_4/script_types_4.h"
#include "tests/guest/script_types_4/types4_fixture.h"

namespace types4_test {
namespace st06_natives_test {

// Runs the script methods of a constructed ScriptType06 through their guest addresses and reads
// the results back from guest memory. The phase methods work on the component's current state
// object, so a test sets the state code and the driven answer before calling. Methods with an
// argument take it from the script's argument list, which `native_args` fills before each call.
// The last test covers the binder, including a heap that runs out partway.
constexpr u32 OBJ = 0x600000, LINKED = 0x640000;
constexpr u32 PHASE0 = 0x2b4ad0, PHASE1 = 0x2b4b70, PHASE2 = 0x2b4c60, PHASE3 = 0x2b4ea0;

class St06NativesTest : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    st06_ctor(ctx, OBJ);
    plant_table(ST06_VTABLE);
    // Without this answer of 1 the phase methods leave the state object alone.
    answers[ST06_SLOT_COMPONENT_DRIVEN] = 1;
  }
  // Any code but 22 yields state 21's offset, so the result has meaning for codes 21 and 22 only.
  static u32 phase_at(u32 code) { return code == 22 ? ST06_STATE22_PHASE : ST06_STATE21_PHASE; }
};

TEST_F(St06NativesTest, PhaseMethodsWriteThePhaseOfEitherPathState) {
  struct Case {
    u32 entry, code, phase;
  } cases[] = {{PHASE0, 22, 0}, {PHASE1, 22, 1}, {PHASE2, 22, 2}, {PHASE3, 22, 3},
               {PHASE0, 21, 0}, {PHASE1, 21, 1}, {PHASE2, 21, 2}, {PHASE3, 21, 3}};
  for (const Case& k : cases) {
    const u32 state = component_state(OBJ, k.code);
    // 9 is a phase none of the four methods writes, so even the write of 0 shows.
    put_u32(state + phase_at(k.code), 9);
    call<void>(k.entry, OBJ);
    EXPECT_EQ(get_u32(state + phase_at(k.code)), k.phase) << k.entry << " " << k.code;
  }
  // another state, or an object the component does not drive: nothing changes
  for (u32 driven : {1u, 0u}) {
    answers[ST06_SLOT_COMPONENT_DRIVEN] = driven;
    // Each pass breaks one condition: driven but in state 20, then in state 22 but not driven.
    const u32 state = component_state(OBJ, driven != 0 ? 20 : 22);
    for (u32 entry : {PHASE0, PHASE1, PHASE2, PHASE3}) {
      put_u32(state + ST06_STATE22_PHASE, 9);
      put_u32(state + ST06_STATE21_PHASE, 9);
      call<void>(entry, OBJ);
      EXPECT_EQ(get_u32(state + ST06_STATE22_PHASE), 9u);
      EXPECT_EQ(get_u32(state + ST06_STATE21_PHASE), 9u);
    }
  }
}

TEST_F(St06NativesTest, LeavingPhaseThreeCallsTheScriptOnce) {
  counting_script(OBJ, {ST06_FN_LEAVE_PHASE3});
  for (u32 code : {22u, 21u}) {
    const u32 state = component_state(OBJ, code);
    const u32 before = script_calls();
    put_u32(state + phase_at(code), 3);
    call<void>(PHASE1, OBJ);
    EXPECT_EQ(script_calls(), before + 1);
    call<void>(PHASE1, OBJ);  // from phase 1: no call
    // Going from 2 to 1 adds no call either, so the total stays at the one call made on leaving
    // phase 3.
    put_u32(state + phase_at(code), 2);
    call<void>(PHASE1, OBJ);
    EXPECT_EQ(script_calls(), before + 1);
  }
}

TEST_F(St06NativesTest, PhaseTwoCuesTheLinkedObjectInStateTwentyTwo) {
  struct Case {
    u32 code, from, linked;
    bool cue;
  } cases[] = {{22, 0, LINKED, true}, {22, 3, LINKED, false}, {22, 0, 0, false}, {21, 0, LINKED, false}};
  // Each row after the first changes one thing and loses the cue: coming from phase 3, no linked
  // object, or state 21.
  for (const Case& k : cases) {
    const u32 state = component_state(OBJ, k.code);
    put_u32(state + phase_at(k.code), k.from);
    put_u32(OBJ + ST06_LINKED, k.linked);
    clear_cues();
    call<void>(PHASE2, OBJ);
    EXPECT_EQ(cues(), k.cue ? std::vector<s32>{52} : std::vector<s32>{});  // asked of the linked object
  }
}

TEST_F(St06NativesTest, PhaseThreeSetsItsDeadlineFromTheClock) {
  put_f32(ST06_PHASE3_LENGTH, 2.5f);
  for (f32 now : {10.0f, 12.25f}) {  // a second call moves the deadline on
    put_f32(ST06_CLOCK, now);
    const u32 s22 = component_state(OBJ, 22);
    call<void>(PHASE3, OBJ);
    EXPECT_EQ(get_f32(s22 + ST06_STATE22_DEADLINE), now + 2.5f);
    EXPECT_EQ(get_f32(s22 + ST06_STATE22_PHASE_START), now);
  }
  // The clock still reads 12.25, so the deadline is 12.25 + 2.5 = 14.75, kept at state 21's own
  // offset. The planted -1.0 shows that the state-22 start time is not written here.
  const u32 s21 = component_state(OBJ, 21);
  put_f32(s21 + ST06_STATE22_PHASE_START, -1.0f);
  call<void>(PHASE3, OBJ);
  EXPECT_EQ(get_f32(s21 + ST06_STATE21_DEADLINE), 14.75f);
  EXPECT_EQ(get_f32(s21 + ST06_STATE22_PHASE_START), -1.0f);
}

TEST_F(St06NativesTest, FlagMethodQueuesEventSeventyOnceAndFiresIt) {
  for (u32 i = 0; i < 2; ++i) {
    native_args({1});
    call<void>(0x2b4a60, OBJ);
  }
  EXPECT_EQ(get_u8(OBJ + ST06_B4825), 1u);
  EXPECT_EQ(get_u32(OBJ + 256), 1u);  // one queued event
  // The halfword packs two fields: 5 in the low seven bits and 70 in the nine above, so 5 + 70 *
  // 128 = 0x2305.
  EXPECT_EQ(get_u16(OBJ + 260) & 0x7f, 5u);
  EXPECT_EQ((get_u16(OBJ + 260) >> 7) & 0x1ff, 70u);
  // Clearing the flag takes the queued event out and fires it through the operation at 220.
  native_args({0});
  call<void>(0x2b4a60, OBJ);
  EXPECT_EQ(get_u8(OBJ + ST06_B4825), 0u);
  EXPECT_EQ(get_u32(OBJ + 256), 0u);
  const auto fired = ops_at(220);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].a1, 70u);
  native_args({0});
  call<void>(0x2b4a60, OBJ);  // nothing queued: nothing fired
  EXPECT_EQ(ops_at(220).size(), 1u);
}

TEST_F(St06NativesTest, CueMethodsPopTheirArgument) {
  struct Case {
    u32 entry, linked;
    s32 cue;
    u32 to;
  } cases[] = {{0x2b4d30, 0, 12, OBJ}, {0x2b4d70, LINKED, 13, LINKED}, {0x2b4d70, 0, 14, 0}};
  for (const Case& k : cases) {
    put_u32(OBJ + ST06_LINKED, k.linked);
    clear_cues();
    native_args({u32(k.cue)});
    call<void>(k.entry, OBJ);
    // The argument is popped even in the last row, where there is no linked object to cue.
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u);
    EXPECT_EQ(cues(), k.to != 0 ? std::vector<s32>{k.cue} : std::vector<s32>{});
  }
}

TEST_F(St06NativesTest, BinderBindsTwentyOneMethodsInOrderWhileAnImageIsLoaded) {
  EXPECT_EQ(expect_binder(0x2b4f80, ST06_INVOKERS, ST06_MEMBERS, ST06_METHOD_COUNT), T4_HEAP);
  // a heap that can give only two more bindings: the rest are skipped, none built at address 0
  put_u32(T4_HEAP_FREE_AT, 16 * 2 + 16);
  call<void>(0x2b4f80);
  // Bindings take 16 bytes each: 21 from the first run and two from the second move the bottom by
  // 16 * 23 = 368 bytes. A third request is refused although 16 of the 48 free bytes remain.
  EXPECT_EQ(get_u32(T4_HEAP_BOTTOM_AT), T4_HEAP + 16 * (ST06_METHOD_COUNT + 2));
  for (u32 w = 0; w < 16; w += 4) EXPECT_EQ(get_u32(w), 0u);
}

}  // namespace st06_natives_test
}  // namespace types4_test
