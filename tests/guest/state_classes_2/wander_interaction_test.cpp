// The wander-turn state (random turns, obstacle probes and steering by the nearest probe point)
// and the timed-interaction state (partner, phases, pulses, completion and abort).
#include <cmath>

#include "tests/guest/state_classes_2/fire_fixture.h"
#include "tests/support/script_asm.h"

namespace fire_test {
namespace wander_interaction_test {

constexpr u32 WTH_UPDATE = 0x2bc240, WTH_MOTION = 0x2bc4b0, WTH_PROBE = 0x2bc510;
constexpr u32 WTH_READ = 0x2bc6c0;
constexpr u32 TIH_ENTER = 0x2bc7b0, TIH_UPDATE = 0x2bca50, TIH_LEAVE = 0x2bcd60;
constexpr u32 TIH_READ = 0x2bcee0;
constexpr u32 SEED = 0x3991bc, SCRIPT_IMAGE_AT = 0x900000;
constexpr f32 DRAW_MIN = 0.5f, DRAW_MAX = 2.5f, PROBE_LENGTH = 40.0f;

class WanderTurn : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    put_f32(WTH_DRAW_MIN, DRAW_MIN);
    put_f32(WTH_DRAW_MAX, DRAW_MAX);
    put_f32(WTH_PROBE_LENGTH, PROBE_LENGTH);
    put_f32(o.def + FH_LDEF_TURN_RATE, 90.0f);
    set_model_position(o, {5, 6, 1, 1});
    stub_with(op(52), [this](GuestContext& c) { set_matrices.push_back(get_mat4(reg_u32(c, R_A1))); });
    read_with(WTH_READ, {1, 0, 0, 1, f32_bits(2.0f)});
  }
  // A wall of the probes' surfaces facing the object from `d` away along the axis `axis`
  // (+-x, +-y), across the probes' height (twice the definition's above the object: z = 5).
  void wall_from(test::Vec4 axis, f32 d) {
    wall({5 + d * axis[0], 6 + d * axis[1], 5, 1}, {-axis[0], -axis[1], 0, 0}, 0x100);
  }
  // The heading of the newest matrix the object was given.
  f32 heading() const {
    const Mat4& m = set_matrices.back();
    return std::atan2(-m[1][0], m[1][1]);
  }
  std::vector<Mat4> set_matrices;
};

TEST_F(WanderTurn, ReadFieldsStartsTheTimerRateAndProbePointAtZero) {
  put_f32(D + WTH_TIMER, 3.0f);
  put_f32(D + WTH_RATE, 1.5f);
  put_f32(D + WTH_POINT, 7.0f);
  put_u8(D + WTH_HAVE_POINT, 1);
  read_with(WTH_READ, {1, 0, 0, 1, f32_bits(2.0f)});
  EXPECT_EQ(f(WTH_TIMER), 0.0f);
  EXPECT_EQ(f(WTH_RATE), 0.0f);
  EXPECT_EQ(f(WTH_POINT), 0.0f);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 0u);
}

TEST_F(WanderTurn, ReadFieldsDefaultsTheProbeFlagOnlyAfterTheHead) {
  EXPECT_EQ(get_u8(D + WTH_PROBE_FLAG), 1u);
  EXPECT_EQ(f(FH_ANIM_ARG), 2.0f);
  EXPECT_EQ(read_with(WTH_READ, {1, 0, 0}), 0u);
  EXPECT_EQ(get_u8(D + WTH_PROBE_FLAG), 0u);
  EXPECT_EQ(f(FH_ANIM_ARG), -1.0f);
  put_u8(D + WTH_PROBE_FLAG, 1);
  EXPECT_EQ(read_with(WTH_READ, {1, 0}), 0u);
  EXPECT_EQ(get_u8(D + WTH_PROBE_FLAG), 1u);
  EXPECT_EQ(w(FH_FLAGS), 0u);
}

TEST_F(WanderTurn, WithoutProbesTheObjectTurnsAtItsDrawnRate) {
  put_u8(D + WTH_PROBE_FLAG, 0);
  put_f32(D + WTH_TIMER, 1.0f);
  put_f32(D + WTH_RATE, 0.5f);
  put_f32(o.o + LOBJ_HEADING, 0.25f);
  wall_from({0, -1, 0, 0}, 10);  // a wall a probe would meet
  EXPECT_EQ(update(WTH_UPDATE, 0.25f), -1);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS493) & 0x80, 0);
  EXPECT_EQ(get_u8(o.o + FH_OBJ_HEADING_LOCK), 1u);
  ASSERT_EQ(set_matrices.size(), 1u);
  EXPECT_NEAR(heading(), 0.375f, 1e-6);
  EXPECT_EQ(set_matrices[0][3], (Vec4{5, 6, 1, 1}));
  EXPECT_EQ(f(WTH_TIMER), 0.75f);
}

TEST_F(WanderTurn, ADrawTakesTheRateAndTimeFromTwoRandomNumbers) {
  put_u8(D + WTH_PROBE_FLAG, 0);
  const u32 seed = sound_test::seed_giving(0.5);
  put_u32(SEED, seed);
  put_f32(D + WTH_TIMER, 0.0f);
  update(WTH_UPDATE, 0.125f);
  EXPECT_EQ(f(WTH_RATE), 0.0f);  // r = 0.5
  const f32 r2 = sound_test::lcg_float(sound_test::lcg_next(sound_test::lcg_next(seed)));
  EXPECT_NEAR(f(WTH_TIMER), DRAW_MIN + (DRAW_MAX - DRAW_MIN) * r2, 1e-6);
}

TEST_F(WanderTurn, ProbesFindTheNearestPointAndSteerByIt) {
  // Walls 20 out along -y and +x, 10 out along -x: the probes (0, 90, -90 and 180 degrees off
  // -y) meet them, the nearest hit is the point.
  wall_from({0, -1, 0, 0}, 20);
  wall_from({1, 0, 0, 0}, 20);
  wall_from({-1, 0, 0, 0}, 10);
  put_f32(D + WTH_TIMER, -1.0f);
  update(WTH_UPDATE, 0.0f);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 1u);
  const Vec4 point = get_vec4(D + WTH_POINT);
  EXPECT_NEAR(point[0], 5 - 10.0f, 1e-3);
  EXPECT_NEAR(point[1], 6.0f, 1e-3);
  EXPECT_EQ(point[2], 5.0f);  // twice the definition's height above
  EXPECT_NE(get_u8(o.o + LOBJ_FLAGS493) & 0x80, 0);
  // The next draw probes only at +-30 degrees: they meet the wall along -y farther out, which
  // does not replace the point.
  put_f32(D + WTH_TIMER, -1.0f);
  put_f32(o.o + LOBJ_HEADING, 0.0f);
  update(WTH_UPDATE, 0.5f);
  EXPECT_EQ(get_vec4(D + WTH_POINT), point);
  // Steering: the heading moves by dt x rate of the wrapped difference to the point's bearing.
  const f32 dx = point[0] - 5, dy = point[1] - 6, len = std::sqrt(dx * dx + dy * dy);
  const f32 target = call<f32>(0x12a1e0, -dx / len, -dy / len);
  EXPECT_NE(target, 0.0f);
  EXPECT_NEAR(heading(), 0.5f * (90.0f * 0.017453292f) * target, 1e-4);
}

TEST_F(WanderTurn, OnlyAStrictlyNearerHitReplacesThePoint) {
  // A probe of 40 along -y meets a wall 20 out; one 41 out it would not reach.
  wall_from({0, -1, 0, 0}, 41);
  call<void>(WTH_PROBE, HANDLER, RUNNER, 0.0f, PROBE_LENGTH);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 0u);
  wall_from({0, -1, 0, 0}, 20);
  call<void>(WTH_PROBE, HANDLER, RUNNER, 0.0f, PROBE_LENGTH);
  const Vec4 first = get_vec4(D + WTH_POINT);
  EXPECT_NEAR(first[1], 6 - 20.0f, 1e-3);
  put_vec4(o.o + LOBJ_ROW1, {0, -1, 0, 0});  // the mirror image: a hit just as far
  wall_from({0, 1, 0, 0}, 20);
  call<void>(WTH_PROBE, HANDLER, RUNNER, 0.0f, PROBE_LENGTH);
  EXPECT_EQ(get_vec4(D + WTH_POINT), first);
  wall_from({0, 1, 0, 0}, 10);  // nearer
  call<void>(WTH_PROBE, HANDLER, RUNNER, 0.0f, PROBE_LENGTH);
  EXPECT_NEAR(get_vec4(D + WTH_POINT)[1], 6 + 10.0f, 1e-3);
}

TEST_F(WanderTurn, AProbeThatHitsNothingChangesNothing) {
  put_f32(D + WTH_TIMER, -1.0f);
  update(WTH_UPDATE, 0.0f);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 0u);
  // Still no point: the next draw probes the four directions again, and meets a wall along +x.
  wall_from({1, 0, 0, 0}, 10);
  put_f32(D + WTH_TIMER, -1.0f);
  update(WTH_UPDATE, 0.0f);
  EXPECT_EQ(get_u8(D + WTH_HAVE_POINT), 1u);
  EXPECT_NEAR(get_vec4(D + WTH_POINT)[0], 15.0f, 1e-3);
}

TEST_F(WanderTurn, TheMotionStepMovesThenDamps) {
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  EXPECT_EQ(update(WTH_MOTION, 0.0f), -1);
  put_vec4(o.o + LOBJ_VELOCITY, {3, 0, 0, 0});
  update(WTH_MOTION, 1.0f / 30.0f);
  EXPECT_LT(get_f32(o.o + LOBJ_VELOCITY), 3.0f);
}

// ---- timed interaction ----

constexpr u32 PARTNER = 0x608000;  // large object 2
constexpr u32 G_STARTS = 0, G_ABORTS = 4;

class TimedInteract : public FireTest {
 protected:
  void SetUp() override {
    FireTest::SetUp();
    partner = large_object(2);
    stub(op(196), PARTNER);
    put_u32(FH_CLASS_ST51 + 4, 0x382710);  // ScriptType51 under ScriptableObject
    // The partner's script: "Go" and "Stop" count their calls.
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    const auto counter = [](u32 g) {
      return test::ScriptCode().op(Op::LOAD, s32(g), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(g), test::GLOBAL).ret(1, 0);
    };
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Partner";
    cls.native_name = "NPartner";
    cls.states.push_back({{"Go", counter(G_STARTS)}, {"Stop", counter(G_ABORTS)}});
    desc.classes.push_back(cls);
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    img = test::write_script_image(SCRIPT_IMAGE_AT, desc);
    EXPECT_NE(guest::script_load_image(ctx, SCRIPT_IMAGE_AT), 0u);
    put_string(TIH_START_NAME, "Go");
    put_string(TIH_ABORT_NAME, "Stop");
    put_u32(PARTNER + FH_OBJ_SCRIPT, img.instances[0]);
    read_with(TIH_READ, {6, 1, f32_bits(1.0f), f32_bits(3.0f), 1, 4, 77});
  }
  u32 global(u32 g) { return get_u32(img.base + g); }
  u32 pulses() const { return u32(count(op(FH_OBJ_OP_PULSE))); }
  Obj partner;
  test::ScriptImage img;
};

TEST_F(TimedInteract, ReadFieldsGivesDefaultsOnlyAfterTheHead) {
  EXPECT_EQ(w(TIH_SOUND_ID), 4u);
  EXPECT_EQ(w(TIH_WORD32), 77u);
  EXPECT_EQ(get_u8(D + TIH_BYTE24), 1u);
  EXPECT_EQ(s32(w(TIH_WORD36)), -1);
  put_u32(D + TIH_PARTNER, 0x1234);
  EXPECT_EQ(read_with(TIH_READ, {6, 1, f32_bits(1.0f), f32_bits(3.0f)}), 0u);
  EXPECT_EQ(s32(w(TIH_SOUND_ID)), -1);
  EXPECT_EQ(w(TIH_PARTNER), 0u);
  EXPECT_EQ(f(FH_ANIM_ARG), 3.0f);
  put_u32(D + TIH_PARTNER, 0x1234);
  EXPECT_EQ(read_with(TIH_READ, {6, 1}), 0u);
  EXPECT_EQ(w(TIH_PARTNER), 0x1234u);
  EXPECT_EQ(f(FH_ANIM_ARG), 3.0f);
}

TEST_F(TimedInteract, EnterStartsTheInteractionOnAScriptablePartner) {
  EXPECT_EQ(enter(TIH_ENTER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{6, 3, 1, 1.0f}}));
  EXPECT_EQ(w(TIH_PARTNER), PARTNER);
  EXPECT_EQ(get_u32(o.o + FH_OBJ_PARTNER2348), PARTNER);
  EXPECT_EQ(global(G_STARTS), 1u);
  EXPECT_EQ(f(TIH_DURATION), 2.0f);
  EXPECT_EQ(f(TIH_END), 8.0f);
  EXPECT_EQ(w(FH_FLAGS), 1u);
  EXPECT_EQ(rumbles(PAD_OF_O), (std::vector<Rumble>{{1, 2.0f, 0.3f}}));
  EXPECT_EQ(sound_event(), event_300());
}

TEST_F(TimedInteract, ThePhasesFollowTheElapsedTime) {
  enter(TIH_ENTER);
  struct Step {
    u32 flags, pulses, signals;
    f32 progress;
  };
  // Duration 2.0, steps of 0.5 s: elapsed 0.5, 1.0, ... 9.0.
  const Step steps[] = {
      {1, 0, 0, 0.25f}, {1, 0, 0, 0.5f}, {1, 0, 0, 0.75f}, {1, 0, 0, 1.0f}, {2, 0, 1, 1.0f},
      {2, 0, 2, 1.0f},  {2, 0, 3, 1.0f}, {2, 0, 4, 1.0f},  {2, 0, 5, 1.0f}, {2, 0, 6, 1.0f},
      {4, 1, 7, 1.0f},  {4, 1, 8, 1.0f}, {4, 1, 9, 1.0f},  {4, 2, 10, 1.0f}, {4, 2, 11, 1.0f},
      {4, 3, 12, 1.0f}, {0, 4, 13, 1.0f}, {0, 4, 13, 1.0f},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(0.5 * double(i + 1));
    update(TIH_UPDATE, 0.5f);
    EXPECT_EQ(w(FH_FLAGS), steps[i].flags);
    EXPECT_EQ(pulses(), steps[i].pulses);
    EXPECT_EQ(events(o.o).size(), steps[i].signals);
    EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), steps[i].progress);
  }
  for (u32 e : events(o.o)) EXPECT_EQ(e, FH_CODE_INTERACT);
  const Call pulse = last(op(FH_OBJ_OP_PULSE));
  EXPECT_EQ(pulse.a[3], 50u);
  EXPECT_EQ(pulse.a[1], 0u);
  EXPECT_EQ(rumbles(PAD_OF_O).size(), 5u);  // the start and four pulses
}

TEST_F(TimedInteract, LeavingCompletesOrAborts) {
  struct Case {
    const char* name;
    int updates;
    u32 answer;
    bool completes;
  };
  const Case cases[] = {
      {"during the wait: no question asked", 1, 1, false},
      {"after the wait, the object not done", 5, 0, false},
      {"after the wait, the object done", 5, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    log.clear();
    const u32 starts = global(G_STARTS), aborts = global(G_ABORTS);
    const u32 instances = active_instances();
    stub(op(FH_OBJ_OP_QUERY), k.answer);
    enter(TIH_ENTER);
    for (int i = 0; i < k.updates; ++i) update(TIH_UPDATE, 0.5f);
    EXPECT_EQ(call<s32>(TIH_LEAVE, HANDLER, RUNNER, 0u), -1);
    EXPECT_EQ(count(op(FH_OBJ_OP_QUERY)), k.updates == 1 ? 0u : 1u);
    EXPECT_EQ(global(G_STARTS), starts + 1);
    EXPECT_EQ(global(G_ABORTS), aborts + (k.completes ? 0 : 1));
    EXPECT_EQ(w(TIH_PARTNER), k.completes ? PARTNER : 0u);
    EXPECT_EQ(active_instances(), instances + (k.completes ? 2 : 1));  // start (and completion) sounds
    if (k.completes) {
      EXPECT_EQ(instances_of(event_4000()), 1u);
      EXPECT_EQ(rumbles(PAD_OF_O).back(), (Rumble{1, 0.1f, 0.7f}));
    } else {
      EXPECT_TRUE(rumbles(PAD_OF_O).empty());  // the abort stops the pad
    }
    EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), 0.0f);
    EXPECT_EQ(w(FH_FLAGS), 0u);
  }
}

TEST_F(TimedInteract, PartnersWithoutAnInteraction) {
  // A partner carrying a component of key 12: no script call, rumble or sound; the settle phase
  // starts at the first update and the pulses end in their first frame.
  add_component(PARTNER, FH_KEY_PARTNER_COMPONENT);
  const u32 instances = active_instances();
  enter(TIH_ENTER);
  EXPECT_EQ(global(G_STARTS), 0u);
  EXPECT_EQ(f(TIH_END), 0.0f);
  EXPECT_EQ(active_instances(), instances);
  EXPECT_TRUE(rumbles(PAD_OF_O).empty());
  update(TIH_UPDATE, 0.5f);
  EXPECT_EQ(w(FH_FLAGS), 2u);
  for (int i = 0; i < 6; ++i) update(TIH_UPDATE, 0.5f);  // elapsed 3.5: pulses
  EXPECT_EQ(w(FH_FLAGS), 4u);
  update(TIH_UPDATE, 0.5f);
  EXPECT_EQ(w(FH_FLAGS), 0u);
  EXPECT_EQ(pulses(), 2u);
  EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), 0.0f);
  // No partner at all: the update returns at once, without damping.
  stub(op(196), 0);
  enter(TIH_ENTER);
  EXPECT_EQ(w(FH_FLAGS), 1u);
  put_vec4(o.o + LOBJ_VELOCITY, {3, 0, 0, 0});
  update(TIH_UPDATE, 0.5f);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (Vec4{3, 0, 0, 0}));
  EXPECT_EQ(f(TIH_ELAPSED), 0.0f);
}

TEST_F(TimedInteract, AScriptType51PartnerGivesTheDuration) {
  put_u32(PARTNER + FH_OBJ_DESCRIPTOR, FH_CLASS_ST51);
  put_f32(PARTNER + FH_ST51_DURATION, 0.0f);
  const u32 instances = active_instances();
  enter(TIH_ENTER);
  EXPECT_EQ(f(TIH_DURATION), 0.0f);
  EXPECT_EQ(f(TIH_END), 6.0f);
  EXPECT_EQ(active_instances(), instances + 1);  // the start sound plays
  update(TIH_UPDATE, 0.5f);
  EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), 0.0f);
  put_f32(PARTNER + FH_ST51_DURATION, 1.5f);
  enter(TIH_ENTER);
  EXPECT_EQ(f(TIH_DURATION), 1.5f);
  update(TIH_UPDATE, 0.75f);
  EXPECT_EQ(get_f32(o.o + FH_OBJ_PROGRESS), 0.5f);
}

}  // namespace wander_interaction_test
}  // namespace fire_test
