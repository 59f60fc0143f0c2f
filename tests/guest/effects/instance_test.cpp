// The effect instance: start and stop conditions through the game's jump tables, the emitters'
// steps and the instance box, the light's states on the real light table; and the instance
// operations: init, binding an effect by id, place, move, turn, requests, stop, kill, reset.
#include "guest/render_lists/render_lists.h"
#include "tests/guest/effects/effects_fixture.h"
#include "tests/support/low_memory.h"

namespace fx_test {
namespace instance_test {

using namespace guest;

// Runs the instance operations of the effects system by guest address and checks what they leave
// in guest memory. Each test binds emitters to the fixture's instance, packs condition codes into
// the shared parameter record, calls an operation and reads back emitter, box and light fields.
// The class's setup must run first: it plants the condition jump tables, initialises the light
// table and points the instance at a definition. Instance age and light timer carry over from one
// update to the next, so the order and the sizes of the time steps decide the expected values.
constexpr u32 UPDATE = 0x2069a0, FINISHED = 0x207860, INIT = 0x206620, BIND_EFFECT = 0x1fe580,
              PLACE = 0x207510, MOVE = 0x207680, SET_MATRIX = 0x2077e0, END_POINT = 0x207710,
              START_FOLLOW = 0x207780, HAS_PARTICLES = 0x207630, STOP = 0x2066e0,
              KILL = 0x206790, RESET = 0x206820;
constexpr test::Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr u32 DEF = 0x520000, V = 0x530000, M = 0x530040, UNKNOWN_CASE = 0x7e0300;
// Condition codes as the planted tables map them.
constexpr u8 C_ALWAYS = 0, C_TIME = 1, C_PARTICLES = 2, C_STOPPING = 3, C_FINISHED = 4,
             C_NEVER = 5, C_UNKNOWN = 6;

// Setup shared by the tests, with helpers that write a condition pair or a whole light definition.
// A test that calls neither helper runs on whatever the base fixture left in those records.
class Instance : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // The four tables get the same layout, so one code means the same for emitters and lights,
    // starting or stopping. A table without a time case gets its never case under code 1, which
    // keeps the later codes at their places. Codes 6 and 7 are planted on purpose: an address that
    // is no known case, and 0.
    for (const ConditionCases* k :
         {&EMITTER_START_CASES, &EMITTER_STOP_CASES, &LIGHT_START_CASES, &LIGHT_STOP_CASES})
      put_jump_table(k->table, {k->always, k->time ? k->time : k->never, k->has_particles,
                                k->stopping, k->finished, k->never, UNKNOWN_CASE, 0});
    // The hook stands in for code at the unknown address, so a jump there is counted and can be
    // asserted.
    on_call(UNKNOWN_CASE, [this](GuestContext&) { ++unknown_cases; });
    light_init(ctx);
    put_u32(INSTANCE + FI_DEF, DEF);
  }
  void update(f32 dt) { call<void>(UPDATE, INSTANCE, dt, 1.0f); }
  void conditions(u8 start, u8 stop, u32 start_arg = 0, u32 stop_arg = 0) {
    // Both codes share one byte, start in the low four bits and stop in the high four: start 1
    // with stop 5 gives 0x51. A code above 15 would spill into the other half.
    put_u8(PARAMS + EP_END_MODE, u8(start | (stop << 4)));
    // The arguments are raw words whose meaning depends on the code: float bits for a time, a
    // signed emitter number for the conditions on other emitters.
    put_u32(PARAMS + EP_START_ARG, start_arg);
    put_u32(PARAMS + EP_STOP_ARG, stop_arg);
  }
  // A light of mode 1 with fade-in and fade-out times, colour and range.
  void light(u8 mode, u8 start, u32 start_arg, u8 stop, u32 stop_arg) {
    put_u8(DEF + FD_LIGHT_MODE, mode);
    put_u8(DEF + FD_LIGHT_START, start);
    put_u32(DEF + FD_LIGHT_START_ARG, start_arg);
    put_u8(DEF + FD_LIGHT_STOP, stop);
    put_u32(DEF + FD_LIGHT_STOP_ARG, stop_arg);
    // The first colour component is the top byte: 0xff gives 1.0 and the next byte, 0x80, gives
    // 128/255. The fade test relies on these two differing.
    put_u32(DEF + FD_LIGHT_COLOUR, 0xff800000);
    put_f32(DEF + FD_LIGHT_RANGE, 8.0f);
    put_f32(DEF + FD_FADE_IN, 1.0f);
    put_f32(DEF + FD_FADE_OUT, 2.0f);
    // The offset differs from the instance positions the tests use, so a light left at its offset
    // can be told from one moved to the instance.
    for (u32 i = 0; i < 3; ++i) put_f32(DEF + FD_LIGHT_OFFSET + 4 * i, 10.0f);
  }
  // The cast to signed matters mostly for the index beside it, where 0xffffffff has to read as -1,
  // meaning no light held.
  s32 light_state() { return s32(get_u32(INSTANCE + FI_LIGHT_STATE)); }
  s32 light_index() { return s32(get_u32(INSTANCE + FI_LIGHT_INDEX)); }
  u32 light_at(s32 i) { return light_entry(ctx, i); }
  int unknown_cases = 0;
};

TEST_F(Instance, FinishedOrPausedInstancesAreNotUpdated) {
  // The light's start condition holds at once, so a light still waiting after the update proves
  // that the light step was skipped, not that its condition failed.
  light(1, C_ALWAYS, 0, C_NEVER, 0);
  update(0.5f);  // no active emitter: finished, the light never starts
  EXPECT_EQ(get_f32(INSTANCE + FI_AGE), 0.0f);
  EXPECT_EQ(light_state(), FIL_WAITING);
  EXPECT_EQ(call(FINISHED, INSTANCE), 1u);
  const u32 e = bound(2);
  // With neither condition ever true the emitter stays waiting, and a waiting emitter is enough to
  // keep the instance unfinished.
  conditions(C_NEVER, C_NEVER);
  EXPECT_EQ(call(FINISHED, INSTANCE), 0u);
  put_u8(INSTANCE + FI_PAUSE, 1);
  update(0.5f);
  EXPECT_EQ(get_f32(INSTANCE + FI_AGE), 0.0f);
  put_u8(INSTANCE + FI_PAUSE, 0);
  update(0.5f);
  EXPECT_EQ(get_f32(INSTANCE + FI_AGE), 0.5f);
  fx_emitter_set_state(e, EMS_FINISHED);
  EXPECT_EQ(call(FINISHED, INSTANCE), 1u);
}

TEST_F(Instance, StartAndStopInOneUpdateNeverSpawns) {
  const u32 e = bound(0);
  conditions(C_ALWAYS, C_ALWAYS);
  u16 seen = 0;
  // The status is captured inside the spawner call because the state changes again before the
  // update returns: stopping while the spawner runs, finished afterwards.
  on_call(SPAWNER, [&](GuestContext&) { seen = get_u16(e + EM_STATUS); });
  update(0.1f);
  EXPECT_EQ(seen & EMF_IDLE, EMF_IDLE);
  EXPECT_EQ((seen & EMF_STATE_MASK) >> EMF_STATE_SHIFT, EMS_STOPPING);
  EXPECT_EQ(state(e), EMS_FINISHED);  // no particles
}

TEST_F(Instance, ConditionsByTimeAndByOtherEmitters) {
  const u32 first = bound(0);
  // The first update brings the age to 0.25 and the second to exactly 0.5. Both steps are exact in
  // binary, so the boundary is tested without rounding.
  conditions(C_TIME, C_NEVER, f32_bits(0.5f));
  update(0.25f);
  EXPECT_EQ(state(first), EMS_WAITING);
  update(0.25f);  // age 0.5 is not less than 0.5
  EXPECT_EQ(state(first), EMS_EMITTING);

  // A second emitter with its own parameters waits on the first (number 1).
  const u32 params2 = PARAMS + 0x100, second = bound(1);
  // Without its own record the second emitter would share the first's conditions, and rewriting
  // them for each case would also change the emitter it waits on.
  put_u32(second + EM_PARAMS, params2);
  struct Case {
    u8 code;
    // Emitter numbers count from 1, so 1 is slot 0 and 2 is the waiting emitter itself. Numbers 0
    // and 9 lie outside the eight slots and make the condition false, even though the first
    // emitter has particles.
    s32 number;
    u32 first_state;
    bool first_has_particles, starts;
  };
  const Case cases[] = {
      {C_PARTICLES, 1, EMS_EMITTING, true, true},  {C_PARTICLES, 1, EMS_EMITTING, false, false},
      {C_STOPPING, 1, EMS_STOPPING, true, true},  {C_STOPPING, 1, EMS_EMITTING, false, false},
      {C_FINISHED, 1, EMS_FINISHED, false, true},  {C_FINISHED, 2, EMS_FINISHED, false, false},
      {C_PARTICLES, 9, EMS_EMITTING, true, false}, {C_PARTICLES, 0, EMS_EMITTING, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.code) << " " << k.number);
    put_u8(params2 + EP_END_MODE, u8(k.code | (C_NEVER << 4)));
    put_u32(params2 + EP_START_ARG, u32(k.number));
    // Both states are set again for each case, since a case that starts the second emitter would
    // otherwise leave it emitting for the next.
    fx_emitter_set_state(second, EMS_WAITING);
    fx_emitter_set_state(first, k.first_state);
    put_f32(particle(9) + PT_AGE, 0.0f);
    // A long lifetime and a step of 0 keep the particle from expiring during the update.
    put_f32(particle(9) + PT_LIFETIME, 100.0f);
    if (k.first_has_particles)
      give_particles(first, {9});
    else
      give_particles(first, {});
    // A step of 0 leaves the age alone, so only the state of the other emitter can decide the
    // result.
    update(0.0f);
    EXPECT_EQ(state(second), k.starts ? EMS_EMITTING : EMS_WAITING);
  }
}

TEST_F(Instance, UnknownCaseEndsTheUpdate) {
  const u32 e = bound(0);
  conditions(C_UNKNOWN, C_NEVER);
  // Calls recorded so far are dropped, so that an empty list afterwards speaks for this update
  // alone.
  calls.clear();
  update(0.1f);
  EXPECT_EQ(unknown_cases, 1);
  EXPECT_TRUE(calls.empty());  // the emitter was not stepped
  EXPECT_EQ(state(e), EMS_WAITING);
  // 5 + 3 is 8, one past the last of the eight table words. The unknown-case count staying at 1
  // shows that no further jump landed there.
  conditions(C_NEVER + 3, C_NEVER);  // a code of 8 or more is false, with no table read
  update(0.1f);
  EXPECT_EQ(unknown_cases, 1);
  EXPECT_EQ(state(e), EMS_WAITING);
}

TEST_F(Instance, BoxIsTheUnionOfTheEmitterBoxesOrThePosition) {
  put_vec4(INSTANCE + FI_POSITION, {1, 2, 3, 4});
  const u32 a = bound(0), b = bound(1);
  // Neither emitter ever starts here, yet their boxes still count once their spawners have one:
  // the union does not depend on emitting.
  conditions(C_NEVER, C_NEVER);
  update(0.1f);  // neither emitter has a box
  EXPECT_EQ(get_vec4(INSTANCE + FI_BOX_MIN), (test::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(get_vec4(INSTANCE + FI_BOX_MAX), (test::Vec4{1, 2, 3, 4}));
  // Both spawn from boxes of their own (id 1007).
  const u32 rec2 = REC_A + 0x400;
  record(rec2, BEHAVIOUR_BOX_B, SPAWNER);
  // First box: (-1, -1, -1) to (0, 1, 2). Second box: (-5, -4, -3) to (1, 1, 1). Each supplies
  // part of the result, so taking just one of them would fail: the union is (-5, -4, -3) to (1, 1,
  // 2).
  for (u32 i = 0; i < 3; ++i) {
    put_f32(REC_A + BOX_B_MIN + 4 * i, -1.0f);
    put_f32(REC_A + BOX_B_MAX + 4 * i, f32(i));
    put_f32(rec2 + BOX_B_MIN + 4 * i, f32(i) - 5.0f);
    put_f32(rec2 + BOX_B_MAX + 4 * i, 1.0f);
  }
  for (u32 e : {a, b}) put_u16(e + EM_SPAWNER_ID, BEHAVIOUR_BOX_B);
  // Both emitters start on the same spawner record; this gives the second its own, and with it the
  // second box.
  put_u32(b + EM_SPAWNER, rec2);
  update(0.1f);
  const test::Vec4 lo = get_vec4(INSTANCE + FI_BOX_MIN), hi = get_vec4(INSTANCE + FI_BOX_MAX);
  EXPECT_EQ((test::Vec4{lo[0], lo[1], lo[2]}), (test::Vec4{-5, -4, -3}));
  EXPECT_EQ((test::Vec4{hi[0], hi[1], hi[2]}), (test::Vec4{1, 1, 2}));
  EXPECT_EQ(get_u32(INSTANCE + FI_BOX_MIN + 12), 0u);  // w of the reset, untouched
}

TEST_F(Instance, LightFadesInStaysAndFadesOut) {
  bound(0);
  conditions(C_NEVER, C_NEVER);
  put_vec4(INSTANCE + FI_POSITION, {1, 2, 3, 1});
  // The start time is compared with a timer that restarts at 0 when the fade-in begins. The stop
  // time of 1.5 therefore counts from the start of the light, not from the start of the effect.
  light(0x11, C_TIME, f32_bits(0.5f), C_TIME, f32_bits(1.5f));  // fade scales the colour
  update(0.25f);
  update(0.25f);
  EXPECT_EQ(light_state(), FIL_WAITING);  // a timer of 0.5 is not past 0.5
  update(0.25f);
  ASSERT_EQ(light_state(), FIL_FADING_IN);
  const s32 index = light_index();
  ASSERT_GE(index, 0);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
  // Allocated at the offset; the refresh of the same update moves it to the position.
  EXPECT_EQ(get_vec4(light_at(index) + LE_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_f32(light_at(index) + LE_BASE_RADIUS), 8.0f);  // range not scaled by this mode
  EXPECT_EQ(get_f32(light_at(index) + LE_COLOUR), 0.0f);       // colour x factor 0
  // The timer is 0.5 of a fade-in of 1.0, so the factor is 0.5 and both colour components are
  // halved.
  update(0.5f);
  EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_FACTOR), 0.5f);
  EXPECT_EQ(get_f32(light_at(index) + LE_COLOUR), 0.5f);
  EXPECT_FLOAT_EQ(get_f32(light_at(index) + LE_COLOUR + 4), 0.5f * 128.0f / 255.0f);
  // The timer reaches 1.25 here and is not reset on entering the on state, which is why the next
  // step of 0.5 gives 1.75.
  update(0.75f);  // past the fade-in: on, factor 1, no colour refresh
  EXPECT_EQ(light_state(), FIL_ON);
  EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_FACTOR), 1.0f);
  EXPECT_EQ(get_f32(light_at(index) + LE_COLOUR), 0.5f);
  update(0.5f);  // timer 1.75 is past the stop time 1.5
  EXPECT_EQ(light_state(), FIL_FADING_OUT);
  EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_TIMER), 0.0f);
  EXPECT_EQ(get_f32(light_at(index) + LE_COLOUR), 1.0f);  // full level at the first refresh
  // 1.0 of the 2.0 fade-out has passed, so the factor is 1 - 1.0 / 2.0 = 0.5. The next step takes
  // the timer to 2.5, past the end, and the light entry is given back.
  update(1.0f);
  EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_FACTOR), 0.5f);
  update(1.5f);
  EXPECT_EQ(light_state(), FIL_DONE);
  EXPECT_EQ(light_index(), -1);
  EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
}

// The light's description is built in the update's frame: words the definition does not fill
// (the fade times, the position's w) are 0, whatever the stack held before.
TEST_F(Instance, LightStartsFromADescriptionOfItsOwnWords) {
  bound(0);
  conditions(C_NEVER, C_NEVER);
  light(1, C_ALWAYS, 0, C_NEVER, 0);
  const u32 sp = reg_u32(ctx, R_SP);
  // Fills the 256 words below the stack pointer, where the update's frame will lie, with a nonzero
  // float. A description word left unset would then reach the light entry as 1.0.
  for (u32 a = sp - 0x400; a < sp; a += 4) put_f32(a, 1.0f);
  update(0.25f);
  ASSERT_EQ(light_state(), FIL_FADING_IN);
  const s32 index = light_index();
  ASSERT_GE(index, 0);
  EXPECT_EQ(get_u32(light_at(index) + LE_FADE_IN), 0u);
  EXPECT_EQ(get_u32(light_at(index) + LE_FADE_OUT), 0u);
  EXPECT_EQ(get_u32(light_at(index) + LE_STATE), LIGHT_STEADY) << "no fade of the table's own";
}

TEST_F(Instance, FullLightTableStillRunsTheStates) {
  bound(0);
  conditions(C_NEVER, C_NEVER);
  // With no free entry the allocation fails and the index stays -1 throughout, while the state
  // machine keeps its timing.
  put_u32(LIGHT_FREE_HEAD, 0);
  light(0x21, C_ALWAYS, 0, C_ALWAYS, 0);
  // With steps of 0.6 the fade-in timer reads 0, 0.6, then 1.2, past 1.0, so the light is on. The
  // stop condition holds in the next update, and the fade-out timer reads 0, 0.6, 1.2, 1.8, then
  // 2.4, past 2.0, which ends it.
  const s32 expected[] = {FIL_FADING_IN,   FIL_FADING_IN,   FIL_ON,          FIL_FADING_OUT,
                          FIL_FADING_OUT,  FIL_FADING_OUT,  FIL_FADING_OUT,  FIL_DONE};
  for (s32 s : expected) {
    update(0.6f);
    EXPECT_EQ(light_state(), s);
    EXPECT_EQ(light_index(), -1);
  }
}

TEST_F(Instance, InitBindAndPassKinds) {
  // A nonzero marker in a slot shows that init really clears the slots and does not merely find
  // them empty.
  put_u32(INSTANCE + FI_EMITTERS + 4 * 3, 0x1234);
  EXPECT_EQ(call(INIT, INSTANCE), INSTANCE);
  EXPECT_EQ(get_u32(INSTANCE + FI_EMITTERS + 4 * 3), 0u);
  EXPECT_EQ(light_index(), -1);
  EXPECT_EQ(get_mat4(INSTANCE + FI_MATRIX)[3], (test::Vec4{0, 0, 0, 1}));
  // This is the largest finite float, the starting value for a minimum: the first box merged in
  // replaces it.
  EXPECT_EQ(get_u32(INSTANCE + FI_BOX_MIN), 0x7f7fffffu);

  // Effect data: a table of three entries (ids 5, 9, 5), an atlas with a second surface.
  constexpr u32 DATA = 0x540000, TABLE = DATA + 0x40, ATLAS = DATA + 0x80, DEF2 = DEF + 0x100,
                EDEF = DATA + 0x100;
  EXPECT_EQ(call(BIND_EFFECT, INSTANCE, 5), 0u);  // no effect data
  put_u32(PS_EFFECT_DATA, DATA);
  // The effect table is given as an offset from the effect data, while the atlas is stored as a
  // full address.
  put_u32(DATA + ED_EFFECTS, 0x40);
  put_u32(DATA + ED_ATLAS, ATLAS);
  put_u32(ATLAS + FTA_SURFACE_B, 0);
  EXPECT_EQ(call(BIND_EFFECT, INSTANCE, 5), 0u);  // empty table
  put_u32(DATA + ED_EFFECT_COUNT, 3);
  // Entries are pairs of id and definition address. Id 5 appears twice with different definitions,
  // so the test can tell that the search stops at the first match.
  put_words(TABLE, {5, DEF, 9, DEF2, 5, DEF2});
  put_words(EDEF, {REC_A, REC_B, 0, REC_D, PARAMS});
  // The definition begins with one word for each of the eight slots. Only slots 0 and 2 have an
  // emitter definition, so binding must leave the others as they were.
  put_words(DEF, {EDEF, 0, EDEF, 0, 0, 0, 0, 0});
  for (u32 i = 0; i < FI_SLOTS; ++i) put_u32(INSTANCE + FI_EMITTERS + 4 * i, emitter(i));
  call<void>(0x205190, emitter(1));
  call<void>(0x205190, emitter(3));
  // A marker in an undefined slot, to show that binding neither fills nor clears it.
  put_u32(emitter(3) + EM_SPAWNER, 0x4444);
  EXPECT_EQ(call(BIND_EFFECT, 0u, 5), 0u);
  EXPECT_EQ(call(BIND_EFFECT, INSTANCE, 7), 0u);
  put_vec4(INSTANCE + FI_POSITION, {4, 5, 6, 7});
  struct Case {
    u32 second_surface;
    u8 def_flag, params_flags;
    u32 kind;
  };
  // Kind 1 needs both a second surface and the definition's flag; with either missing the result
  // is 2, or 0 when the parameters carry the sprite flag.
  const Case cases[] = {{0x9000, 1, 0, 1}, {0, 1, EPF_PASS_SPRITE, 0}, {0x9000, 0, 0, 2},
                        {0, 1, 0, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    put_u32(ATLAS + FTA_SURFACE_B, k.second_surface);
    put_u8(DEF + FD_SECOND_TEXTURE, k.def_flag);
    put_u8(PARAMS + EP_FLAGS, k.params_flags);
    // A stale light index is planted before each bind, so the -1 read afterwards must come from
    // the bind itself.
    put_u32(INSTANCE + FI_LIGHT_INDEX, 3);
    EXPECT_EQ(call(BIND_EFFECT, INSTANCE, 5), 1u);
    EXPECT_EQ(get_u32(INSTANCE + FI_DEF), DEF);  // the first entry of the id
    EXPECT_EQ(light_index(), -1);
    EXPECT_EQ(get_vec4(INSTANCE + FI_BOX_MAX), (test::Vec4{4, 5, 6, 7}));
    for (u32 slot : {0u, 2u}) {
      const u32 e = emitter(slot);
      EXPECT_EQ(get_u32(e + EM_SPAWNER), REC_A);
      EXPECT_EQ(get_u32(e + EM_REC_B), REC_B);
      EXPECT_EQ(get_u32(e + EM_PARAMS), PARAMS);
      EXPECT_EQ((flags(e) & EMF_PASS_MASK) >> EMF_PASS_SHIFT, k.kind);
      EXPECT_EQ(state(e), EMS_WAITING);
    }
    EXPECT_EQ(get_u32(emitter(1) + EM_SPAWNER), 0u);  // slots without a definition stay
    EXPECT_EQ(get_u32(emitter(3) + EM_SPAWNER), 0x4444u);
  }
}

TEST_F(Instance, PlaceMoveTurnAndRequestsReachActiveEmitters) {
  const u32 a = bound(0), b = bound(5);
  const u32 idle = emitter(2);
  put_u32(INSTANCE + FI_EMITTERS + 8, idle);
  call<void>(0x205190, idle);  // inactive
  // Placing restarts an effect: a finished emitter goes back to waiting, and a light state left
  // from before returns to waiting too.
  fx_emitter_set_state(a, EMS_FINISHED);
  put_vec4(V, {1, 2, 3, 1});
  // The last row is not zero, so comparing the whole matrix also shows that its translation is
  // copied along.
  const test::Mat4 m = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}};
  put_mat4(M, m);
  put_u32(INSTANCE + FI_LIGHT_STATE, 4);
  call<void>(PLACE, INSTANCE, V, M);
  EXPECT_EQ(state(a), EMS_WAITING);
  EXPECT_EQ(get_vec4(b + EM_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_mat4(INSTANCE + FI_MATRIX), m);
  EXPECT_EQ(get_vec4(INSTANCE + FI_BOX_MIN), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(light_state(), FIL_WAITING);
  EXPECT_EQ(get_vec4(idle + EM_POSITION), (test::Vec4{0, 0, 0, 0}));
  put_vec4(V, {4, 5, 6, 1});
  // A move keeps the old position as the previous one, in the instance and in its active emitters,
  // while the place before it set the starting point.
  call<void>(MOVE, INSTANCE, V);
  EXPECT_EQ(get_vec4(INSTANCE + FI_PREV_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(a + EM_PREV_POSITION), (test::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(get_vec4(b + EM_POSITION), (test::Vec4{4, 5, 6, 1}));
  put_mat4(M, IDENTITY);
  call<void>(SET_MATRIX, INSTANCE, M);
  EXPECT_EQ(get_mat4(a + EM_MATRIX), IDENTITY);
  call<void>(END_POINT, INSTANCE, V);
  EXPECT_EQ(get_vec4(b + EM_TARGET), (test::Vec4{4, 5, 6, 1}));
  EXPECT_EQ(flags(idle) & EMF_END_POINT, 0u);
  // Only the lowest bit of the argument counts: 2 switches the flag off although it is nonzero,
  // and 3 switches it on.
  for (auto [flag, on] : {std::pair<u32, bool>{1, true}, {2, false}, {3, true}}) {
    call<void>(START_FOLLOW, INSTANCE, flag);
    EXPECT_EQ((flags(a) & EMF_START_FOLLOWS) != 0, on) << flag;
  }
  EXPECT_EQ(call(HAS_PARTICLES, INSTANCE), 0u);
  // Particles held by an inactive emitter do not count, so the answer stays 0 until an active one
  // has some.
  give_particles(idle, {1});
  EXPECT_EQ(call(HAS_PARTICLES, INSTANCE), 0u);
  give_particles(b, {2});
  EXPECT_EQ(call(HAS_PARTICLES, INSTANCE), 1u);
}

TEST_F(Instance, StopFadesTheLightOutOrEndsIt) {
  struct Case {
    s32 index, state, after;
  };
  // Without a light, or with one already fading out, stop goes straight to done. A light that is
  // on or fading in starts its fade-out from the full factor of 1, even if it had only reached
  // 0.3.
  const Case cases[] = {{-1, FIL_WAITING, FIL_DONE}, {2, FIL_FADING_OUT, FIL_DONE},
                        {2, FIL_ON, FIL_FADING_OUT}, {2, FIL_FADING_IN, FIL_FADING_OUT}};
  const u32 e = bound(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    put_u32(INSTANCE + FI_LIGHT_INDEX, u32(k.index));
    put_u32(INSTANCE + FI_LIGHT_STATE, u32(k.state));
    // Values that are neither 0 nor 1, so the checks can tell a field that was reset from one left
    // alone.
    put_f32(INSTANCE + FI_LIGHT_TIMER, 0.7f);
    put_f32(INSTANCE + FI_LIGHT_FACTOR, 0.3f);
    call<void>(STOP, INSTANCE);
    EXPECT_EQ(get_u8(INSTANCE + FI_STOP), 1u);
    EXPECT_EQ(state(e), EMS_STOPPING);
    EXPECT_EQ(light_state(), k.after);
    EXPECT_EQ(light_index(), k.index);  // not freed
    const bool fades = k.after == FIL_FADING_OUT;
    EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_TIMER), fades ? 0.0f : 0.7f);
    EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_FACTOR), fades ? 1.0f : 0.3f);
  }
}

TEST_F(Instance, KillAndResetFreeParticlesAndLight) {
  for (u32 op : {KILL, RESET}) {
    SCOPED_TRACE(op);
    // Each pass needs a fresh light table and a newly bound emitter, because the operation before
    // it released the light, and reset also clears the binding.
    light_init(ctx);
    const u32 e = bound(0);
    // The free list is emptied first, so a particle found at its head afterwards must have come
    // back from the emitter.
    put_u32(PS_FREE_PARTICLES, 0);
    give_particles(e, {0, 1});
    put_u32(INSTANCE + FI_LIGHT_INDEX, u32(call<s32>(0x1ecb70, V)));
    ASSERT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 1u);
    put_vec4(INSTANCE + FI_POSITION, {1, 2, 3, 4});
    call<void>(op, INSTANCE);
    EXPECT_EQ(get_u32(LIGHT_ACTIVE_COUNT), 0u);
    EXPECT_EQ(light_index(), -1);
    EXPECT_EQ(light_state(), FIL_DONE);
    EXPECT_EQ(get_u32(PS_FREE_PARTICLES), particle(1));
    EXPECT_EQ(get_u32(e + EM_HEAD), 0u);
    // Here the two operations part: kill keeps the binding and the position, so the instance can
    // be used again as it stands, while reset clears both.
    EXPECT_EQ(get_u32(e + EM_SPAWNER), op == KILL ? REC_A : 0u);
    EXPECT_EQ(get_vec4(INSTANCE + FI_POSITION),
              (op == KILL ? test::Vec4{1, 2, 3, 4} : test::Vec4{0, 0, 0, 0}));
  }
}

// A condition table word of 0 names no code: the condition does not hold (one line), the
// update goes on and steps the emitter; nothing is called at address 0.
TEST_F(Instance, ACaseOfAddressZeroDoesNotHold) {
  const u32 e = bound(0);
  conditions(7, C_NEVER);  // the planted tables hold 0 for code 7
  calls.clear();
  testing::internal::CaptureStderr();
  update(0.1f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[effects] condition case of address 0"), std::string::npos) << err;
  EXPECT_EQ(state(e), EMS_WAITING);
  // Asserted rather than expected, because the next line reads the first element. This is the
  // contrast with the unknown case, where the update ends before the emitter is stepped.
  ASSERT_FALSE(calls.empty());  // stepped
  EXPECT_EQ(calls[0].function, SPAWNER);
}

// An instance playing no definition (its emitters bound directly) has no light: nothing is read
// through the 0.
TEST_F(Instance, AnInstanceWithoutADefinitionHasNoLight) {
  bound(0);
  conditions(C_ALWAYS, C_NEVER);
  put_u32(INSTANCE + FI_DEF, 0);
  put_u32(INSTANCE + FI_LIGHT_INDEX, u32(-1));
  test::low_page_plant();
  update(0.1f);
  EXPECT_EQ(light_index(), -1);
  // The step was 0.1, so a timer still at 0 shows that the light's states were not run at all.
  EXPECT_EQ(get_f32(INSTANCE + FI_LIGHT_TIMER), 0.0f);
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

// The instance has eight emitter slots: slot 8 holds none and binds nothing, and neither does a
// slot without an emitter record; nothing is written past the slots or through 0.
TEST_F(Instance, SlotsOutsideTheEightOrWithoutARecordBindNothing) {
  constexpr u32 EMITTER_OF = 0x2075f0, BIND_EMITTER = 0x207600;
  std::vector<u32> after;
  // Takes 16 words: the eight slots and the eight words behind them, so a write just past the last
  // slot shows up too.
  for (u32 a = INSTANCE + FI_EMITTERS; a < INSTANCE + FI_EMITTERS + 64; a += 4) after.push_back(get_u32(a));
  test::low_page_plant();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call(EMITTER_OF, INSTANCE, 8u), 0u);
  // Scaled by 4, this index would wrap to the word just before the slots.
  EXPECT_EQ(call(EMITTER_OF, INSTANCE, 0xffffffffu), 0u);
  // Slot 8 is the first past the end. 0x40000000 times 4 is 2^32, which wraps to 0 in 32 bits, so
  // an address computed without a range check would hit slot 0.
  for (u32 slot : {8u, 0x40000000u})
    call<void>(BIND_EMITTER, INSTANCE, slot, emitter(1), PARAMS, REC_A, 0u, 0u, REC_D);
  call<void>(BIND_EMITTER, INSTANCE, 2u, 0u, PARAMS, REC_A, 0u, 0u, REC_D);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[effects] emitter slot of instance"), std::string::npos) << err;
  EXPECT_NE(err.find("[effects] emitter binding of slot"), std::string::npos) << err;
  size_t i = 0;
  for (u32 a = INSTANCE + FI_EMITTERS; a < INSTANCE + FI_EMITTERS + 64; a += 4, ++i)
    EXPECT_EQ(get_u32(a), after[i]) << std::hex << a;
  // The emitter record offered with the refused slots must stay unbound as well, not just the slot
  // words.
  EXPECT_EQ(get_u32(emitter(1) + EM_SPAWNER), 0u);
  EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
}

}  // namespace instance_test
}  // namespace fx_test
