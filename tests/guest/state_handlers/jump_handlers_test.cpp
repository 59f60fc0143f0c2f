// The leap and the aimed jump: readers, entry, the per-frame motion vector, the aimed velocity
// and the launch; the game's sine approximation they use.
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/math/math_approx.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace jump_handlers_test {

constexpr u32 LEAP_ENTER = 0x131bd0, LEAP_UPDATE = 0x131ce0, LEAP_EXIT = 0x131e10;
constexpr u32 AIM_VELOCITY = 0x131e70, AIM_VELOCITY_2 = 0x1331a0, LEAP_READ = 0x1322b0;
constexpr u32 STORE_2208 = 0x131cd0;
constexpr u32 AJ_ENTER = 0x132800, AJ_UPDATE = 0x132900, AJ_EXIT = 0x132ac0;
constexpr u32 AJ_LAUNCH_FN = 0x132af0, AJ_STEER = 0x132e30, AJ_READ = 0x1335e0;
constexpr u32 OUT = 0x5d6000, PARTS = 0x5d6100, PART_RECORDS = 0x5d6200;

class Jumps : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    t = large_object(1);
    put_f32(JUMP_GRAVITY, 10.0f);
    put_f32(JUMP_HSPEED_MAX, 100.0f);
    put_f32(o.def + LDEF_STOP_DISTANCE, 1.0f);
  }
  Obj t;
};

TEST_F(Jumps, TheSineApproximation) {
  const struct {
    f32 x, s;
  } cases[] = {{1.5707964f, 0.9999977f}, {0.5235988f, 0.5000622f}, {1.0f, 0.84156f},
               {-1.0f, -0.8415601f},     {0.0f, 0.0f},             {3.1415927f, 0.0f}};
  for (const auto& k : cases) EXPECT_NEAR(guest::math_sin_approx(k.x), k.s, 2e-7f) << k.x;
}

TEST_F(Jumps, TheAimedVelocityLandsAtTheTarget) {
  put_u32(P + LEAP_MODE, 0);
  stub(op(196), t.o);
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 10, 7});
  put_vec4(t.o + LOBJ_POSITION, {6, 0, 1, 1});
  call<void>(AIM_VELOCITY, OUT, 0u, RUNNER);
  const test::Vec4 v = get_vec4(OUT);
  EXPECT_NEAR(std::hypot(v[0], v[1]), 2.6393204f, 2e-5f);  // (6 - 1) / 1.8944271
  EXPECT_EQ(v[2], 10.0f);
  EXPECT_EQ(get_u32(OUT + 12), 0u);
  EXPECT_EQ(count(op(52)), 1u);  // turned towards the target
  // A target nearer than the stop distance: no horizontal speed.
  put_vec4(t.o + LOBJ_POSITION, {0.5f, 0, 0, 1});
  call<void>(AIM_VELOCITY, OUT, 0u, RUNNER);
  EXPECT_EQ(std::hypot(get_f32(OUT), get_f32(OUT + 4)), 0.0f);
  // No vertical speed: the motion vector unchanged, no turn.
  log.clear();
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 0, 3});
  call<void>(AIM_VELOCITY, OUT, 0u, RUNNER);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 0, 3}));
  EXPECT_EQ(count(op(52)) + count(op(196)), 0u);
  // The second copy reads its mode at +100.
  put_u32(P + AJ_MODE, 7);
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 5, 3});
  call<void>(AIM_VELOCITY_2, OUT, 0u, RUNNER);
  EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 5, 3}));
}

TEST_F(Jumps, TheLeapReaderAndEntry) {
  data({7, 1, f32_bits(2.0f)});
  EXPECT_EQ(read(LEAP_READ), 0u);
  EXPECT_EQ(get_f32(P + LEAP_CLIP_ARG), -1.0f);
  EXPECT_EQ(get_f32(P + LEAP_FACTOR), 1.0f);
  EXPECT_EQ(get_u32(P + LEAP_MODE), 0xffffffffu);
  data({7, 1, f32_bits(2.0f), f32_bits(3.0f), f32_bits(0.5f), 1, 1});
  EXPECT_EQ(read(LEAP_READ), 1u);
  EXPECT_EQ(get_u32(P + LEAP_MODE), 1u);
  gravity = 8.0f;  // the float of operation +260
  put_u32(o.o + LOBJ_FLAGS1732, 1);
  put_vec4(o.o + LOBJ_VECTOR2000, {1, 2, 3, 4});
  put_f32(o.o + LOBJ_VELOCITY_Z, 6.0f);
  EXPECT_EQ(call<s32>(LEAP_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{7, 3, 1, 2.0f}}));
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 2u);
  EXPECT_EQ(get_f32(P + LEAP_SAVED), 8.0f);
  EXPECT_EQ(last(op(264)).f[0], 4.0f);  // factor 0.5 x 8
  EXPECT_EQ(get_vec4(P + LEAP_VECTOR), (test::Vec4{1, 2, 6, 4}));
  EXPECT_EQ(call<s32>(LEAP_EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(last(op(264)).f[0], 8.0f);
  call<void>(STORE_2208, o.o, 1.25f);
  EXPECT_EQ(get_f32(o.o + LOBJ_F2208), 1.25f);
}

TEST_F(Jumps, TheLeapsVerticalSpeedFallsWithTime) {
  put_u32(P + LEAP_MODE, 5);  // no target mode: the saved vector
  put_vec4(P + LEAP_VECTOR, {1, 2, 99, 4});
  put_f32(P + LEAP_VZ, 6.0f);
  put_f32(P + LEAP_SAVED, 8.0f);
  put_f32(RUNNER + RUNNER_TIME, 0.5f);
  EXPECT_EQ(call<s32>(LEAP_UPDATE, 0u, RUNNER, 0.1f), -1);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{1, 2, 2, 4}));  // 6 - 8 x 0.5
  // Mode 0 with a target: the aimed vector (the query asked twice).
  put_u32(P + LEAP_MODE, 0);
  stub(op(196), t.o);
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 10, 0});
  put_vec4(t.o + LOBJ_POSITION, {6, 0, 1, 1});
  call<s32>(LEAP_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_EQ(count(op(196)), 2u);
  EXPECT_NEAR(std::hypot(get_f32(o.o + LOBJ_VELOCITY), get_f32(o.o + LOBJ_VELOCITY + 4)),
              2.6393204f, 2e-5f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 2.0f);
}

TEST_F(Jumps, TheAimedJumpLaunchesAtItsTarget) {
  data({9, 0, f32_bits(1.0f), f32_bits(10.0f), f32_bits(-1.0f), 0});
  EXPECT_EQ(read(AJ_READ), 1u);
  EXPECT_EQ(get_u32(P + AJ_MODE), 0u);
  for (u32 k = 0; k < 8; ++k) put_u32(AJ_MODE_CASES + 4 * k, 0x132bac);  // every mode: the query
  stub(op(196), t.o);
  put_vec4(o.o + LOBJ_POSITION, {0, 0, 0, 1});
  put_vec4(t.o + LOBJ_POSITION, {6, 0, 0, 1});
  call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
  EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{3, 0, 10, 0}));
  EXPECT_EQ(get_f32(P + AJ_FLIGHT), 2.0f);
  EXPECT_EQ(get_f32(P + AJ_GRAVITY), 10.0f);
  put_f32(JUMP_HSPEED_MAX, 2.0f);
  call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
  EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{2, 0, 10, 0}));
  // A mode outside the table: the object's own vector with the launch speed.
  put_u32(P + AJ_MODE, 8);
  put_vec4(o.o + LOBJ_VECTOR2000, {1, 1, 5, 7});
  call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
  EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{1, 1, 10, 7}));
  // A mode whose word of the table is 0 (a table the game's data left empty): the same, nothing
  // called.
  put_u32(P + AJ_MODE, 2);
  put_u32(AJ_MODE_CASES + 8, 0);
  call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
  EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{1, 1, 10, 7}));
  // A point of the controller's script link (one of the modes' cases).
  put_u32(P + AJ_MODE, 3);
  put_u32(AJ_MODE_CASES + 12, 0x132c28);
  const u32 ctl = 0x5d7000, link = 0x5d7100;
  put_u32(o.o + LOBJ_CONTROLLER, ctl);
  put_u32(ctl + 4, link);
  put_vec4(link + LINK_POINT, {0, -4, 0, 1});
  put_f32(JUMP_HSPEED_MAX, 100.0f);
  call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
  EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{0, -2, 10, 0}));
}

TEST_F(Jumps, TheAimedJumpSignalsTheFallOncePerEntry) {
  put_u32(P + AJ_MODE, 9);
  put_f32(P + AJ_VZ0, 4.0f);
  put_u8(o.o + LOBJ_FLAGS494, 0);
  // The object's four parts, each with a hit noted.
  put_u32(o.o + LOBJ_PARTS, PARTS);
  for (u32 i = 0; i < 4; ++i) {
    put_u32(PARTS + 4 * i, PART_RECORDS + 0x100 * i);
    put_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT, 7);
  }
  EXPECT_EQ(call<s32>(AJ_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494) & F494_AIRBORNE, F494_AIRBORNE);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT), 0u) << i;
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 2u);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 4.0f);
  for (f32 time : {0.2f, 0.5f, 0.6f, 0.8f}) {
    put_f32(RUNNER + RUNNER_TIME, time);
    call<s32>(AJ_UPDATE, 0u, RUNNER, 0.1f);
  }
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_FALLING}));  // from 0.6 s on it falls: once
  call<s32>(AJ_ENTER, 0u, RUNNER);  // a new entry arms it again
  call<s32>(AJ_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_EQ(events(o.o).size(), 2u);
  put_u8(o.o + LOBJ_FLAGS494, F494_AIRBORNE);
  call<s32>(AJ_EXIT, 0u, RUNNER);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494), F494_AIRBORNE);  // left set
}

TEST_F(Jumps, AnActivePlayerSteersTheFlight) {
  registry_slot(0, o.o, 1);
  put_vec4(P + AJ_LAUNCH, {4, 0, 9, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {10, 20, 30, 0});
  call<void>(AJ_STEER, OUT, 0u, RUNNER);  // no input: 0.9 x motion + 0.05 x launch
  EXPECT_NEAR(get_f32(OUT), 9.2f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 4), 18.0f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 8), 27.45f, 1e-5f);
  // The stick of the object's own input record at half tilt, heading 0: 0.05 of 50 along -y.
  put_u8(o.o + LOBJ_INPUT + guest::PIR_INPUT_ENABLED, 1);
  put_f32(o.o + LOBJ_INPUT + guest::PIR_STICK1_MAG, 0.5f);
  call<void>(AJ_STEER, OUT, 0u, RUNNER);
  EXPECT_NEAR(get_f32(OUT), 9.2f, 1e-5f);
  EXPECT_NEAR(get_f32(OUT + 4), 15.5f, 1e-4f);
  put_u8(o.o + LOBJ_INPUT + guest::PIR_INPUT_ENABLED, 0);
  put_f32(P + AJ_LAUNCH_Z, 5.0f);
  put_f32(P + AJ_GRAVITY, 10.0f);
  put_f32(RUNNER + RUNNER_TIME, 0.25f);
  call<s32>(AJ_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY), 9.2f, 1e-5f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 2.5f);
}

// Target mode 1 with no candidate (nothing in reach), or an object without a controller: no
// target. The leap and the aimed jump keep their own motion vector and turn nowhere; the launch
// modes that read the controller or the query take no point from address 0; nothing is read from
// the page at address 0.
TEST_F(Jumps, NoCandidateIsNoTarget) {
  constexpr u32 CTL = 0x5d7000;
  for (bool controller : {false, true}) {
    SCOPED_TRACE(controller ? "a controller without a candidate" : "no controller");
    put_u32(o.o + LOBJ_CONTROLLER, controller ? CTL : 0);
    put_u32(CTL + 16, 0);  // the candidate
    put_u32(CTL + 4, 0);   // the script link
    put_u32(CTL + 28, 0);  // the centre object
    put_u32(o.o + LOBJ_QUERY, 0);
    test::low_page_plant();
    log.clear();
    // The leap: the saved vector with its falling vertical speed.
    put_u32(P + LEAP_MODE, 1);
    put_vec4(P + LEAP_VECTOR, {1, 2, 99, 4});
    put_f32(P + LEAP_VZ, 6.0f);
    put_f32(P + LEAP_SAVED, 8.0f);
    put_f32(RUNNER + RUNNER_TIME, 0.5f);
    call<s32>(LEAP_UPDATE, 0u, RUNNER, 0.1f);
    EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{1, 2, 2, 4}));
    // The aimed velocity itself, both copies: the motion vector unchanged.
    put_u32(P + AJ_MODE, 1);
    for (u32 fn : {AIM_VELOCITY, AIM_VELOCITY_2}) {
      put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 5, 3});
      call<void>(fn, OUT, 0u, RUNNER);
      EXPECT_EQ(get_vec4(OUT), (test::Vec4{1, 2, 5, 3})) << std::hex << fn;
    }
    // The aimed jump's update: its launch vector with the falling vertical speed.
    put_vec4(P + AJ_LAUNCH, {3, 4, 0, 0});
    put_f32(P + AJ_LAUNCH_Z, 5.0f);
    put_f32(P + AJ_GRAVITY, 10.0f);
    put_f32(RUNNER + RUNNER_TIME, 0.25f);
    call<s32>(AJ_UPDATE, 0u, RUNNER, 0.1f);
    EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{3, 4, 2.5f, 0}));
    EXPECT_EQ(count(op(52)), 0u);  // turned nowhere
    // The launch by the candidate, the script link, the centre object and the query point: the
    // object's own vector with the launch speed.
    put_f32(P + AJ_VZ0, 10.0f);
    put_vec4(o.o + LOBJ_VECTOR2000, {1, 1, 5, 7});
    for (u32 entry : {0x132bc8u, 0x132c28u, 0x132c4cu, 0x132c5cu}) {
      put_u32(AJ_MODE_CASES + 4, entry);
      call<void>(AJ_LAUNCH_FN, 0u, RUNNER);
      EXPECT_EQ(get_vec4(P + AJ_LAUNCH), (test::Vec4{1, 1, 10, 7})) << std::hex << entry;
    }
    EXPECT_EQ(count(op(52)), 0u);
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
  }
}

}  // namespace jump_handlers_test
}  // namespace sh_test
