// The clip-playing states (halt, clip with the coupled flag, launch) and the lunge: readers,
// entry, the launch's condition and throw, the lunge's choice of target, its approach and its
// strike message.
#include "guest/large_object/large_object.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/small_systems/named_records.h"
#include "tests/guest/state_handlers/handler_fixture.h"

namespace sh_test {
namespace clip_play_test {

constexpr u32 HALT_ENTER = 0x134180, HALT_READ = 0x134270;
constexpr u32 CLIP_ENTER = 0x134340, CLIP_MOVE = 0x134400, CLIP_EXIT = 0x1344a0;
constexpr u32 CLIP_READ = 0x134500;
constexpr u32 LAUNCH_ENTER = 0x134620, LAUNCH_UPDATE = 0x134af0, LAUNCH_READ = 0x134b80;
constexpr u32 LUNGE_ENTER = 0x133bb0, LUNGE_UPDATE = 0x133dc0, LUNGE_EXIT = 0x134070;
constexpr u32 LUNGE_READ = 0x1340c0;
constexpr u32 PARTS = 0x5d6800, PART_RECORDS = 0x5d6900;

TEST_F(Handlers, ClipReadersDefaults) {
  for (u32 w = 0; w < 28; w += 4) put_u32(P + w, 0xcccccccc);
  data({});
  EXPECT_EQ(read(CLIP_READ), 0u);
  EXPECT_EQ(get_u32(P + CLIP_ANIM), 0xffffffffu);
  EXPECT_EQ(get_f32(P + CLIP_RATE), 1.0f);
  EXPECT_EQ(get_u8(P + CLIP_FLAG), 0u);
  EXPECT_EQ(get_f32(P + CLIP_CLIP_ARG), -1.0f);
  EXPECT_EQ(get_u8(P + CLIP_LOCK) | get_u8(P + CLIP_COUPLE), 0u);
  data({2, 1, f32_bits(0.5f), f32_bits(3.0f), 1, 1});
  EXPECT_EQ(read(CLIP_READ), 1u);
  EXPECT_EQ(get_u8(P + CLIP_COUPLE), 1u);
  // The halt's integer argument gets its default only once the first three were read.
  put_u32(P + HALT_CLIP_ARG, 0xcccccccc);
  data({5, 1});
  EXPECT_EQ(read(HALT_READ), 0u);
  EXPECT_EQ(get_u32(P + HALT_CLIP_ARG), 0xccccccccu);
  data({5, 1, f32_bits(1.5f)});
  EXPECT_EQ(read(HALT_READ), 0u);
  EXPECT_EQ(get_f32(P + HALT_CLIP_ARG), -1.0f);
  // The launch's: its defaults come after the first three.
  data({6, 1, f32_bits(2.0f)});
  put_u8(P + LAUNCH_DONE, 1);
  EXPECT_EQ(read(LAUNCH_READ), 0u);
  EXPECT_EQ(get_u8(P + LAUNCH_LOCK), 1u);
  EXPECT_EQ(get_u32(P + LAUNCH_WORD20), 0xffffffffu);
  EXPECT_EQ(get_f32(P + LAUNCH_F2340), -1.0f);
  EXPECT_EQ(get_u8(P + LAUNCH_DONE), 0u);
  data({6, 1, f32_bits(2.0f), 0, 4, f32_bits(0.5f)});
  EXPECT_EQ(read(LAUNCH_READ), 1u);
  EXPECT_EQ(get_u8(P + LAUNCH_LOCK), 0u);
  EXPECT_EQ(get_u32(P + LAUNCH_WORD20), 4u);
  EXPECT_EQ(get_f32(P + LAUNCH_F2340), 0.5f);
}

TEST_F(Handlers, ClipHaltStopsTheHorizontalMotionAndTheArgumentTruncates) {
  put_u32(P + HALT_ANIM, 5);
  put_f32(P + HALT_RATE, 1.5f);
  put_u8(P + HALT_FLAG, 1);
  put_f32(P + HALT_CLIP_ARG, -1.0f);
  put_vec4(o.o + LOBJ_VELOCITY, {4, 5, -3, 7});
  EXPECT_EQ(call<s32>(HALT_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, -3, 0}));
  EXPECT_EQ(clips(), (std::vector<Clip>{{5, 0xffffffff, 1, 1.5f}}));
  const struct {
    f32 arg;
    u32 passed;
  } cases[] = {{2.5e9f, 0x7fffffff}, {-2.5e9f, 0x80000000}, {-0.9f, 0}, {2.9f, 2}};
  for (const auto& k : cases) {
    log.clear();
    put_f32(P + CLIP_CLIP_ARG, k.arg);
    call<s32>(CLIP_ENTER, 0u, RUNNER);
    EXPECT_EQ(clips().at(0).arg, k.passed) << k.arg;
  }
}

TEST_F(Handlers, ClipLocksAndMirrorsTheCoupledFlag) {
  put_u8(P + CLIP_LOCK, 1);
  put_vec4(o.o + LOBJ_VELOCITY, {4, 5, 6, 0});
  call<s32>(CLIP_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{4, 5, 6, 0}));
  // Without the coupling option the flags are left alone.
  put_u8(o.o + LOBJ_FLAGS489, F489_COUPLED);
  put_u32(o.o + LOBJ_FLAGS1732, 0);
  call<s32>(CLIP_MOVE, 0u, RUNNER, 0.1f);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(placed.size(), 1u);  // the common move placed the model
  // Coupled: each move clears the hits of the object's four parts.
  put_u8(P + CLIP_COUPLE, 1);
  put_u32(o.o + LOBJ_PARTS, PARTS);
  for (u32 i = 0; i < 4; ++i) put_u32(PARTS + 4 * i, PART_RECORDS + 0x100 * i);
  for (int frame = 0; frame < 2; ++frame) {
    for (u32 i = 0; i < 4; ++i) put_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT, 7);
    call<s32>(CLIP_MOVE, 0u, RUNNER, 0.1f);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(PART_RECORDS + 0x100 * i + guest::BREC_HIT), 0u);
  }
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), F1732_COUPLED);
  put_u8(o.o + LOBJ_FLAGS489, 0);
  call<s32>(CLIP_MOVE, 0u, RUNNER, 0.1f);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  put_u8(o.o + LOBJ_FLAGS489, 0xff);
  put_u32(o.o + LOBJ_FLAGS1732, 0xff);
  call<s32>(CLIP_EXIT, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0xfeu);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0xfbu);
}

// An object whose kind, flags, own state and the selected named record allow the launch.
class ClipLaunch : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    put_string(LAUNCH_RECORD_NAME, "lava");
    put_string(LAUNCH_STATE_A, "idle");
    put_string(LAUNCH_STATE_B, "walk");
    put_string(NAME_TEXT, "walk");
    put_string(RECORD_TEXT, "lava");
    put_u32(RECORD + NAMEDREC_NAME, RECORD_TEXT);
    put_u32(guest::NAMEDREC_SELECTED, RECORD);
    put_u32(o.o + LOBJ_SUB_RUNNER, SUB);
    put_u32(SUB + RUNNER_CURRENT, SUB_STATE);
    put_u32(SUB_STATE + STATE_NAME, NAME_TEXT);
    put_u32(o.def + LDEF_KIND, LAUNCH_KIND);
    put_u32(P + LAUNCH_ANIM, 6);
    put_u8(P + LAUNCH_FLAG, 1);
    put_f32(P + LAUNCH_RATE, 2.0f);
    put_u8(P + LAUNCH_LOCK, 1);
    put_f32(P + LAUNCH_F2340, -1.0f);
    put_vec4(o.o + LOBJ_VELOCITY, {1, 1, 1, 9});
    put_u8(o.o + guest::LO_BYTE2344, 1);
    put_f32(o.o + guest::LO_EVENT147, 5.0f);
  }
  static constexpr u32 RECORD = 0x5d6000, RECORD_TEXT = 0x5d6040, NAME_TEXT = 0x5d6080;
  static constexpr u32 SUB = 0x5d6100, SUB_STATE = 0x5d6200;
};

TEST_F(ClipLaunch, ThrowsAlongTheHeading) {
  EXPECT_EQ(call<s32>(LAUNCH_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{6, 0xffffffff, 1, 2.0f}}));
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_EQ(get_f32(o.o + guest::LO_EVENT147), 5.0f);  // -1.0: no script call
  EXPECT_EQ(get_u8(P + LAUNCH_DONE), 1u);
  // Heading 0: along x by the game's sine of pi/2, lifted by k in [0.4, 0.9).
  const test::Vec4 v = get_vec4(o.o + LOBJ_VELOCITY);
  const f32 s = v[0] / 0.9999977f;
  EXPECT_GE(s, 60.0f);
  EXPECT_LT(s, 80.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_GE(v[2] / s, 0.4f - 1e-6f);
  EXPECT_LT(v[2] / s, 0.9f);
  EXPECT_EQ(v[3], 9.0f);
  EXPECT_EQ(get_u8(o.o + guest::LO_BYTE2344), 0u);
  // Launched: the update does not damp the throw.
  call<s32>(LAUNCH_UPDATE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), v);
  // A value of 0.0 is handed to the script call (it is not below 0).
  put_f32(P + LAUNCH_F2340, 0.0f);
  call<s32>(LAUNCH_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_f32(o.o + guest::LO_EVENT147), 0.0f);
}

TEST_F(ClipLaunch, EachTermOfTheConditionCanRefuse) {
  const std::function<void()> refusals[] = {
      [&] { put_u32(guest::NAMEDREC_SELECTED, 0); },
      [&] { put_u32(o.def + LDEF_KIND, 15); },
      [&] { put_u32(o.o + LOBJ_FLAGS2352, F2352_NO_LAUNCH); },
      [&] { put_string(RECORD_TEXT, "lave"); },
      [&] { put_string(NAME_TEXT, "run"); },
      [&] { put_u32(o.o + LOBJ_SUB_RUNNER, 0); },  // in no sub-state
      [&] { put_u32(SUB + RUNNER_CURRENT, 0); },
      [&] { put_u32(o.o + LOBJ_DEF, 0); },  // no definition
  };
  for (const auto& refuse : refusals) {
    SetUp();
    refuse();
    call<s32>(LAUNCH_ENTER, 0u, RUNNER);
    EXPECT_EQ(get_u8(P + LAUNCH_DONE), 0u);
    EXPECT_EQ(get_u8(o.o + guest::LO_BYTE2344), 1u);
    EXPECT_EQ(clips().size(), 1u);  // the clip starts all the same
    call<s32>(LAUNCH_UPDATE, 0u, RUNNER, 0.1f);
    EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY), 0.4f, 1e-6f);  // damped
  }
  SetUp();
  put_string(NAME_TEXT, "idle");  // the other state name
  call<s32>(LAUNCH_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_u8(P + LAUNCH_DONE), 1u);
}

// The lunging object at the origin, side 0; candidates of side 2 around it.
class Lunge : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    put_f32(LUNGE_RADIUS, 10.0f);
    put_f32(LUNGE_HEIGHT, 4.0f);
    put_u32(guest::SPAWNT_ENTRIES, SPAWN_ENTRIES);
    put_u32(guest::SPAWNT_COUNT, 0);
    give_instance(o);
    put_u32(P + LUNGE_ANIM, 8);
    put_u8(P + LUNGE_FLAG, 1);
    put_f32(P + LUNGE_RATE, 1.5f);
    // The object's turns reach its rows, as the real operation would.
    stub_with(op(52), [this](GuestContext& c) {
      for (u32 i = 0; i < 48; i += 4) put_u32(o.o + 48 + i, get_u32(reg_u32(c, R_A1) + i));
    });
    put_f32(o.def + LDEF_LUNGE_TIME, 1.0f);
    put_f32(o.def + LDEF_STANDOFF, 2.0f);
    put_f32(o.def + LDEF_REACH, 10.0f);
  }
  // A living candidate, held in the spawn table with its serial.
  Obj candidate(u32 i, test::Vec4 at, u32 side = 2, bool targetable = true) {
    const Obj t = large_object(i);
    put_vec4(t.o + LOBJ_POSITION, at);
    put_u32(t.def + LDEF_SIDE, side);
    put_u8(t.o + LOBJ_FLAGS488, targetable ? F488_TARGETABLE : 0);
    put_u32(t.o + LOBJ_HEALTH, 1);
    const u32 n = get_u32(guest::SPAWNT_COUNT);
    put_u16(t.o + guest::ST2_LOBJ_SERIAL16, u16(10 + i));
    put_words(SPAWN_ENTRIES + guest::STE_BYTES * n, {t.o, 0, 0, 10 + i});
    put_u32(guest::SPAWNT_COUNT, n + 1);
    return t;
  }
  static constexpr u32 SPAWN_ENTRIES = 0x5d7000;
};

TEST_F(Lunge, ChoosesTheNearestLivingHostileTarget) {
  data({8, 1, f32_bits(1.5f)});
  EXPECT_EQ(read(LUNGE_READ), 1u);
  const Obj a = candidate(1, {3, 0, 0, 1});
  const Obj tie = candidate(2, {0, 3, 9, 1});
  const Obj corpse = candidate(3, {1, 0, 0, 1});
  const Obj unmarked = candidate(4, {0.5f, 0, 0, 1}, 2, false);
  const Obj friendly = candidate(5, {2, 0, 0, 1}, 0);
  const Obj far = candidate(6, {10, 0, 0, 1});  // at the radius: not inside
  put_u32(corpse.o + LOBJ_HEALTH, 0);
  put_u8(a.o + LOBJ_FLAGS494, F494_SPAWN_CHECK);
  scanned({o.o, far.o, a.o, tie.o, corpse.o, unmarked.o, friendly.o});
  put_vec4(o.o + LOBJ_VELOCITY, {1, 2, 3, 4});
  EXPECT_EQ(call<s32>(LUNGE_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(get_u32(P + LUNGE_TARGET), a.o);
  EXPECT_EQ(get_u8(P + LUNGE_CHECK), 1u);
  EXPECT_EQ(clips(), (std::vector<Clip>{{8, 0xffffffff, 1, 1.5f}}));
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0}));
  EXPECT_TRUE(model_flag20(o));
  // One directly above wins (distance 0) and carries no spawn check.
  const Obj above = candidate(7, {0, 0, 1.5f, 1});
  world.clear_bodies();
  scanned({a.o, above.o});
  call<s32>(LUNGE_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_u32(P + LUNGE_TARGET), above.o);
  EXPECT_EQ(get_u8(P + LUNGE_CHECK), 0u);
  // Nobody suitable: no target.
  world.clear_bodies();
  scanned({o.o, friendly.o});
  call<s32>(LUNGE_ENTER, 0u, RUNNER);
  EXPECT_EQ(get_u32(P + LUNGE_TARGET), 0u);
  EXPECT_EQ(call<s32>(LUNGE_EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(last(op(212)).a[1], RUNNER);
  EXPECT_FALSE(model_flag20(o));
}

TEST_F(Lunge, TheQueryIsCentredHalfItsHeightUp) {
  // From (1, 2, 3) the scan of radius 10 and height 4 is centred at (1, 2, 5); the pool's test
  // reaches a body (extents 0.1) whose centre lies within 10.1 across and 2.1 of z = 7.
  put_vec4(o.o + LOBJ_POSITION, {1, 2, 3, 1});
  const Obj t = candidate(1, {2, 2, 3, 1});
  const struct {
    test::Vec4 body;
    u32 mask;
    bool found;
  } cases[] = {
      {{11.05f, 2, 7, 1}, LUNGE_MASK, true}, {{11.15f, 2, 7, 1}, LUNGE_MASK, false},
      {{1, 2, 9.05f, 1}, LUNGE_MASK, true},  {{1, 2, 9.15f, 1}, LUNGE_MASK, false},
      {{1, 2, 4.95f, 1}, LUNGE_MASK, true},  {{1, 2, 7, 1}, ~LUNGE_MASK, false},
  };
  for (const auto& k : cases) {
    world.clear_bodies();
    world.scanned(t.o, k.body, k.mask, 0.1f, 0.1f);
    call<s32>(LUNGE_ENTER, 0u, RUNNER);
    EXPECT_EQ(get_u32(P + LUNGE_TARGET), k.found ? t.o : 0u) << k.body[0] << " " << k.body[2];
  }
  EXPECT_EQ(get_vec4(P + LUNGE_START), (test::Vec4{1, 2, 3, 1}));
}

TEST_F(Lunge, ApproachesTheStrikePointAndStrikesOnce) {
  const Obj t = candidate(1, {10, 0, 0, 1});
  put_u32(t.def + LDEF_SIDE, 2);
  put_f32(t.def + LDEF_STRIKE_X, -2.0f);  // the strike point (8, 0, 0): 6 beyond the stand-off
  put_u32(o.def + LDEF_SIDE, 3);
  put_u32(P + LUNGE_TARGET, t.o);
  put_u8(P + LUNGE_CHECK, 0);
  record_messages(LUNGE_MSG_BYTES);
  const struct {
    f32 standoff, reach, vx;
    bool engaged;
  } cases[] = {
      {2.0f, 10.0f, 6.0f, true},    // towards the point at 6 per second
      {10.0f, 10.0f, -2.0f, true},  // nearer than the stand-off: backwards
      {2.0f, 6.0f, 0.0f, false},    // out of reach (6 is not below 6)
  };
  for (const auto& k : cases) {
    put_f32(o.def + LDEF_STANDOFF, k.standoff);
    put_f32(o.def + LDEF_REACH, k.reach);
    put_u8(P + LUNGE_ENGAGED, 0);
    put_f32(RUNNER + RUNNER_TIME, 0.5f);
    EXPECT_EQ(call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f), -1);
    EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY), k.vx, 1e-4f) << k.standoff;
    EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY + 4), 0.0f, 1e-4f);
    EXPECT_EQ(get_u8(P + LUNGE_ENGAGED), k.engaged ? 1u : 0u);
  }
  EXPECT_EQ(events(t.o), (std::vector<u32>(3, EV_LUNGE_TARGETED)));
  EXPECT_TRUE(messages.empty());
  // Time is up: not engaged, nothing sent; engaged, the strike goes out once.
  put_f32(RUNNER + RUNNER_TIME, 1.0f);
  call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_TRUE(messages.empty());
  put_u8(P + LUNGE_ENGAGED, 1);
  for (int i = 0; i < 2; ++i) call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], (std::vector<u32>{LUNGE_MSG_VTABLE, 11 | 52 << 16, 0, 0, 0, 0, 0, 0,
                                           o.o, 3, 100000, 0, LUNGE_MSG_WORD48}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0}));
  // No lunge time: the first frame is already the strike's, and nothing was engaged.
  messages.clear();
  put_f32(o.def + LDEF_LUNGE_TIME, 0.0f);
  put_f32(RUNNER + RUNNER_TIME, 0.0f);
  call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(get_u8(P + LUNGE_ENGAGED), 0u);
}

TEST_F(Lunge, ATargetLeavingTheSpawnTableIsDropped) {
  const Obj t = candidate(1, {10, 0, 0, 1});
  put_u32(P + LUNGE_TARGET, t.o);
  put_u8(P + LUNGE_CHECK, 1);
  call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f);  // still held
  EXPECT_EQ(get_u32(P + LUNGE_TARGET), t.o);
  log.clear();
  put_u8(SPAWN_ENTRIES + guest::STE_FREE, 1);  // its entry freed
  call<s32>(LUNGE_UPDATE, 0u, RUNNER, 0.1f);
  EXPECT_EQ(get_u32(P + LUNGE_TARGET), 0u);
  EXPECT_TRUE(events(t.o).empty());
}

}  // namespace clip_play_test
}  // namespace sh_test
