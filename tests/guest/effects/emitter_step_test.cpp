// The emitter's per-frame step: behaviour calls and the default behaviour, the timed stop,
// bounds, the per-particle test, frame animation, fade-out and the finish.
#include "runtime/host/diag.h"
#include "tests/guest/effects/effects_fixture.h"

namespace fx_test {
namespace emitter_step_test {

using namespace guest;

// Drives the guest's per-frame emitter step and checks what it leaves in guest memory. A test
// binds an emitter with bound, writes parameters and particles straight into memory, runs step,
// then reads back the emitter, its particle list and the behaviour calls recorded by the fixture.
// Binding has to come before give_particles, because it clears the list head. The movers' answers
// are set through result_b and result_c before the step. Expected values are worked out by hand
// from age, period and frame count.
constexpr u32 STEP = 0x2055e0;

class EmitterStep : public EffectsTest {
 protected:
  void step(u32 e, f32 dt, f32 alpha = 1.0f) { call<void>(STEP, e, dt, alpha); }
  // Writes all eight table words whatever n is, so an index past n still picks a recognisable
  // value. Entry i is 0x100 + 10 * i, and its low byte 10 * i names the frame: a particle byte of
  // 40 means index 4.
  void frames(u8 n, u8 bits, f32 period) {
    put_u8(PARAMS + EP_FRAME_COUNT, n);
    put_u8(PARAMS + EP_FRAME_FLAGS, bits);
    put_f32(PARAMS + EP_FRAME_TIME, period);
    for (u32 i = 0; i < 8; ++i) put_u32(PARAMS + EP_FRAMES + 4 * i, 0x100 + 10 * i);
  }
  // Sets the age before the step, which adds dt to it. A test that wants to judge a particle at a
  // given age with a nonzero dt has to subtract dt here first.
  void particle_at(u32 i, f32 age, f32 alpha = 1.0f) {
    put_f32(particle(i) + PT_AGE, age);
    put_f32(particle(i) + PT_LIFETIME, 100.0f);
    put_f32(particle(i) + PT_ALPHA, alpha);
  }
};

TEST_F(EmitterStep, DefaultBehaviourRunsWhenNoMoverHandledTheFrame) {
  struct Case {
    bool b, c;
    u32 result_b, result_c;
    bool default_runs;
  };
  // Only the low byte of a mover's result counts as handled. 0x100 from both movers has a low byte
  // of 0, so the default still runs; 0x201 from the second has a low byte of 1 and suppresses it.
  // One mover that handled the frame is enough.
  const Case cases[] = {
      {false, false, 0, 0, true},   {true, false, 1, 0, false},  {true, true, 0x100, 0x100, true},
      {true, true, 0, 0x201, false}, {false, true, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.b << k.c << k.result_b << k.result_c);
    const u32 e = bound(0, k.b, k.c);
    result_b = k.result_b;
    result_c = k.result_c;
    // The fixture appends to calls across rounds, so without this the second case would compare
    // against the first case's calls as well.
    calls.clear();
    step(e, 0.1f);
    std::vector<u32> order;
    for (const Call& call : calls) order.push_back(call.function);
    std::vector<u32> expected = {SPAWNER};
    if (k.b) expected.push_back(MOVER_B);
    if (k.c) expected.push_back(MOVER_C);
    if (k.default_runs) expected.push_back(LOOKUP_NOTHING);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(calls[0].record, REC_A);
    if (k.default_runs) {
      const u32 copy = calls.back().record;  // the stack copy with the looked-up function
      EXPECT_LT(copy, STACK_TOP);
      // The copy is read after the step has returned, so no guest function may run between the
      // step and these reads: it could reuse that stack space. The id is the one SetUp stored at
      // PS_DEFAULT_BEHAVIOUR.
      EXPECT_EQ(get_u16(copy), ID_NOTHING);
      EXPECT_EQ(get_u32(copy + BR_FUNCTION), LOOKUP_NOTHING);
    }
  }
}

TEST_F(EmitterStep, TimedStopComesBeforeTheSpawner) {
  const u32 e = bound(0);
  call<void>(0x205340, e);  // start
  // The stop mode sits in the upper four bits of the byte, hence the shift.
  put_u8(PARAMS + EP_END_MODE, STOP_TIMED << 4);
  put_f32(PARAMS + EP_STOP_ARG, 0.5f);
  u16 seen = 0;
  // Samples the status while the spawner runs. Read after the step, the idle bit could not tell a
  // stop before the spawner from one behind it.
  on_call(SPAWNER, [&](GuestContext&) { seen = get_u16(e + EM_STATUS); });
  step(e, 0.25f);
  EXPECT_EQ(state(e), EMS_EMITTING);
  EXPECT_EQ(seen & EMF_IDLE, 0u);
  // 0.25 + 0.25 is exactly 0.5 in binary floating point, so this shows that reaching the limit
  // stops the emitter, without having to pass it.
  step(e, 0.25f);  // the emission time reaches the limit exactly
  EXPECT_EQ(get_f32(e + EM_AGE), 0.5f);
  EXPECT_EQ(seen & EMF_IDLE, EMF_IDLE);
  EXPECT_EQ(state(e), EMS_FINISHED);  // no particles: stopping and finished in one step
}

TEST_F(EmitterStep, BoundsComeFromTheBoxSpawnersOrStartEmpty) {
  const u32 e = bound(0);
  // The two box layouts overlap. The words from BOX_B_MIN get 1 to 6, and 4, 5, 6 serve as box B's
  // maximum and as box A's minimum; box A's maximum is the separate 10, 11, 12.
  for (u32 i = 0; i < 6; ++i) {
    put_f32(REC_A + BOX_B_MIN + 4 * i, f32(i + 1));
    put_f32(REC_A + BOX_A_MAX + 4 * i, f32(i + 10));
  }
  put_u32(e + EM_UNUSED, 7);
  step(e, 0.0f);
  // The largest finite float as minimum and its negative as maximum make an inverted, empty box:
  // the first point merged into it sets both ends.
  EXPECT_EQ(get_u32(e + EM_BOX_MIN), 0x7f7fffffu);
  EXPECT_EQ(get_u32(e + EM_BOX_MAX), 0xff7fffffu);
  EXPECT_EQ(get_u32(e + EM_UNUSED), 0u);
  // The step picks the box layout by the id held in the emitter, not the one in the record: REC_A
  // still carries ID_SPAWNER here.
  put_u16(e + EM_SPAWNER_ID, BEHAVIOUR_BOX_B);
  step(e, 0.0f);
  EXPECT_EQ(get_vec4(e + EM_BOX_MIN), (test::Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(e + EM_BOX_MAX), (test::Vec4{4, 5, 6, 0}));
  put_u16(e + EM_SPAWNER_ID, BEHAVIOUR_BOX_A);
  step(e, 0.0f);
  EXPECT_EQ(get_vec4(e + EM_BOX_MIN), (test::Vec4{4, 5, 6, 0}));
  EXPECT_EQ(get_vec4(e + EM_BOX_MAX), (test::Vec4{10, 11, 12, 0}));
}

TEST_F(EmitterStep, ParticleTestRemovesHeadAndMiddleParticles) {
  // Sets the age limit to 2, so 5 and 2.5 are removed and 1.5 stays.
  put_f32(REC_D + BR_PARAMS, 2.0f);
  struct Case {
    f32 ages[3];
    std::vector<u32> left;
  };
  const Case cases[] = {
      {{5, 1, 1}, {particle(1), particle(2)}},
      {{1, 5, 1}, {particle(0), particle(2)}},
      {{1, 1, 2.5f}, {particle(0), particle(1)}},
      {{1.5f, 1.5f, 1.5f}, {particle(0), particle(1), particle(2)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ages[0] + 10 * k.ages[1]);
    const u32 e = bound(0);
    // With the free list emptied and a test spawner that takes nothing, a nonzero head after the
    // step can only be a removed particle that was given back.
    put_u32(PS_FREE_PARTICLES, 0);
    // The step adds its dt of 0.5, so the age that meets the limit is the one in the table. The
    // alpha of 0.8 times the step's alpha of 0.5 gives the 0.4 checked below.
    for (u32 i = 0; i < 3; ++i) particle_at(i, k.ages[i] - 0.5f, 0.8f);
    give_particles(e, {0, 1, 2});
    step(e, 0.5f, 0.5f);
    EXPECT_EQ(list(e), k.left);
    EXPECT_EQ(get_u16(e + EM_LIVE), k.left.size());
    EXPECT_EQ(get_u32(PS_FREE_PARTICLES) != 0, k.left.size() < 3);
    for (u32 p : k.left) EXPECT_EQ(get_f32(p + PT_ALPHA), 0.4f);
  }
}

TEST_F(EmitterStep, FramesLoopHoldOrTakeTheirOffset) {
  struct Case {
    u8 n, bits, offset;
    u32 slot, next;  // frame table words: the particle keeps the low byte
  };
  // t = 7.4: k = 7.
  const Case cases[] = {
      {5, 0, 0, 0x100 + 20, 0x100 + 30},
      {5, EPA_HOLD, 0, 0x100 + 40, 0x100 + 40},
      {5, EPA_RANDOM_PHASE, 3, 0x100 + 0, 0x100 + 10},
      {5, EPA_RANDOM_PHASE | EPA_HOLD, 3, 0x100 + 40, 0x100 + 40},
      {8, 0, 0, 0x100 + 70, 0x100 + 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.n) << " " << int(k.bits));
    const u32 e = bound(0);
    frames(k.n, k.bits, f32(k.n) / 5.0f);  // age / period x n = 7.4
    particle_at(0, 1.48f);
    put_u8(particle(0) + PT_FRAME_OFFSET, k.offset);
    give_particles(e, {0});
    step(e, 0.0f);
    EXPECT_EQ(get_u8(particle(0) + PT_SLOT), u8(k.slot));
    EXPECT_EQ(get_u8(particle(0) + PT_SLOT_NEXT), u8(k.next));
  }
}

TEST_F(EmitterStep, WorkedFrameExampleBlendsBy102) {
  const u32 e = bound(0);
  frames(5, 0, 1.0f);
  particle_at(0, 1.48f);
  give_particles(e, {0});
  step(e, 0.0f);
  // 1.48 / 1.0 x 5 = 7.4. The whole part picks the slots and the fraction 0.4 becomes the blend
  // between them, about 102 on a byte's scale.
  EXPECT_EQ(get_u8(particle(0) + PT_FRAME_BLEND), 102u);
  EXPECT_EQ(get_u8(particle(0) + PT_SLOT), u8(0x100 + 20));
  EXPECT_EQ(get_u8(particle(0) + PT_SLOT_NEXT), u8(0x100 + 30));
}

TEST_F(EmitterStep, SingleOrFixedFramesAreNotAnimated) {
  for (auto [n, bits] : {std::pair<u8, u8>{1, 0}, {5, EPA_RANDOM_FIXED}, {0, 0}}) {
    SCOPED_TRACE(int(n));
    const u32 e = bound(0);
    frames(n, bits, 1.0f);
    particle_at(0, 1.48f);
    // 0xee is 238, which no table entry has as its low byte, so a write to either slot would show.
    for (u32 off : {PT_SLOT, PT_SLOT_NEXT, PT_FRAME_BLEND}) put_u8(particle(0) + off, 0xee);
    give_particles(e, {0});
    step(e, 0.0f);
    for (u32 off : {PT_SLOT, PT_SLOT_NEXT, PT_FRAME_BLEND}) EXPECT_EQ(get_u8(particle(0) + off), 0xee);
  }
}

// A particle of a chain, node-list or model kind keeps its own words where a sprite's frame
// bytes would go: its frames are not animated, whatever frame table its parameters give.
TEST_F(EmitterStep, ChainNodeAndModelKindsAreNotAnimated) {
  for (u8 kind : {u8(1), u8(2), u8(3), u8(5)}) {
    SCOPED_TRACE(int(kind));
    const u32 e = bound(0);
    // Same frames and age as the worked example that does animate, so the kind byte alone makes
    // the difference.
    frames(5, 0, 1.0f);
    put_u8(PARAMS + EP_FREE_KIND, kind);
    particle_at(0, 1.48f);
    for (u32 w = 80; w < 96; w += 4) put_u32(particle(0) + w, 0x5c0000 + w);
    give_particles(e, {0});
    step(e, 0.0f);
    for (u32 w = 80; w < 96; w += 4) EXPECT_EQ(get_u32(particle(0) + w), 0x5c0000 + w) << w;
  }
}

TEST_F(EmitterStep, StoppingEmittersFadeTheirParticlesWhenAsked) {
  for (bool fade : {true, false}) {
    SCOPED_TRACE(fade);
    const u32 e = bound(0);
    put_u8(PARAMS + EP_FLAGS, fade ? EPF_FADE_OUT : 0);
    // A step of 0.4 takes 0.1 off the alpha. The first particle lands on 0 and stays, the second
    // on -0.05 and is removed: the limit is below 0, not at 0.
    particle_at(0, 0.0f, 0.1f);   // reaches exactly 0: stays
    particle_at(1, 0.0f, 0.05f);  // below 0: dies
    give_particles(e, {0, 1});
    call<void>(0x205270, e);  // stop
    step(e, 0.4f);
    if (fade) {
      EXPECT_EQ(list(e), std::vector<u32>{particle(0)});
      EXPECT_EQ(get_f32(particle(0) + PT_ALPHA), 0.0f);
      EXPECT_EQ(state(e), EMS_STOPPING);
      // From alpha 0 the next fading step goes negative, which empties the list, and the emitter
      // finishes within that same step.
      particle_at(0, 0.0f, 0.0f);
      step(e, 0.4f);
      EXPECT_EQ(state(e), EMS_FINISHED);
    } else {
      // Without the flag the alphas are untouched, and the emitter keeps stopping for as long as
      // particles remain on its list.
      EXPECT_EQ(list(e).size(), 2u);
      EXPECT_EQ(get_f32(particle(1) + PT_ALPHA), 0.05f);
      EXPECT_EQ(state(e), EMS_STOPPING);
    }
    EXPECT_EQ(get_u16(e + EM_LIVE), list(e).size());
  }
}

// An emitter bound without a per-particle test record (a direct bind): every particle lives,
// nothing is read or called through the 0.
TEST_F(EmitterStep, WithoutATestRecordEveryParticleLives) {
  const u32 e = bound(0);
  // Cleared by hand because a bind given no record D would leave the emitter inactive. The test's
  // id stays in the emitter, so it is the record pointer that decides.
  put_u32(e + EM_KILL, 0);
  particle_at(0, 5000.0f);  // far past any age limit
  particle_at(1, 0.0f);
  give_particles(e, {0, 1});
  step(e, 0.1f);
  EXPECT_EQ(list(e), (std::vector<u32>{particle(0), particle(1)}));
  EXPECT_EQ(get_u16(e + EM_LIVE), 2u);
  EXPECT_EQ(get_f32(particle(1) + PT_AGE), 0.1f);
}

// A frame index before the frame table (a negative age, or a negative period) is the first
// frame, with one line; nothing in front of the table (the period, the record) is read as one.
TEST_F(EmitterStep, AFrameBeforeTheTableIsTheFirst) {
  // Both pairs give -1.48 x 5 = -7.4: one through the age, one through the period.
  for (auto [age, period] : {std::pair<f32, f32>{-1.48f, 1.0f}, {1.48f, -1.0f}}) {
    SCOPED_TRACE(testing::Message() << age << " " << period);
    const u32 e = bound(0);
    frames(5, 0, period);
    particle_at(0, age);
    give_particles(e, {0});
    // Reset for each case, since both expect the same message.
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    step(e, 0.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[effects] animation frame before the frame table"), std::string::npos) << err;
    EXPECT_EQ(get_u8(particle(0) + PT_SLOT), u8(0x100));
    EXPECT_EQ(get_u8(particle(0) + PT_SLOT_NEXT), u8(0x100 + 10));
  }
}

}  // namespace emitter_step_test
}  // namespace fx_test
