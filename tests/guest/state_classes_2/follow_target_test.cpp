// The follow-target state: its stream, entry, planning (straight, without a resource and through
// a loaded navigation mesh), steering, path events, animation by distance, the catch-up
// placement of the partner and the jump point of the motion step.
#include "guest/controlled_objects/co_items.h"
#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/controlled_objects.h"
#include "guest/math/math.h"
#include "tests/guest/state_classes_2/stance_fixture.h"
#include "tests/guest/tables/nav_fixture.h"
#include "tests/support/null_page.h"

namespace sc2_test {
namespace follow_target_test {

constexpr u32 ENTER = 0x2b2060, UPDATE = 0x2b2170, MOTION = 0x2b2b30, LEAVE = 0x2b2db0;
constexpr u32 READ = 0x2b2de0;
constexpr u32 KEY_ORDER = 1, PARTS = 0x5ce800, VIEW = 0x5c9000;
constexpr u32 NEAR_ANIM = 11, MIDDLE_ANIM = 12, FAR_ANIM = 13;

class FollowTarget : public StanceTest {
 protected:
  void SetUp() override {
    StanceTest::SetUp();
    data({NEAR_ANIM, MIDDLE_ANIM, FAR_ANIM, f32_bits(1.5f), KEY_CURRENT_TARGET});
    read(READ);
    target = t.o;
    place(o, {0, 0, 0, 1});
    place(t, {0, 10, 0, 1});
    // The four parts whose words +148 a climb clears.
    put_u32(o.o + LOBJ_PARTS, PARTS);
    for (u32 i = 0; i < 4; ++i) {
      put_u32(PARTS + 4 * i, PARTS + 0x100 * (i + 1));
      put_u32(PARTS + 0x100 * (i + 1) + 148, 9);
    }
  }
  bool parts_cleared() { return get_u32(PARTS + 0x100 + 148) == 0; }
  // A navigation mesh: region 1 strips x 0..30, region 2 x 40..60, linked from triangle 4
  // of region 1 at P (28, 5, pz) to region 2 at Q (qx, 5, qz).
  void mesh(u8 active, f32 pz, f32 qz, f32 qx) {
    put_string(nav_test::SIG_TEXT, "NAVMESH");
    put_u32(guest::NAV_SIGNATURE_TEXT, nav_test::SIG_TEXT);
    nav_test::plant_header();
    nav_test::MeshBuilder b;
    b.regions.push_back(nav_test::strip_region(1, 3));
    b.regions.push_back(nav_test::strip_region(2, 2, 40.0f));
    b.links.push_back({1, 4, {28, 5, pz}, 2, 1, {qx, 5, qz}, active});
    put_bytes(nav_test::DATA, b.bytes());
    call<void>(nav_test::RES_RESET);
    call<void>(nav_test::RES_LOAD, nav_test::HEADER);
    ASSERT_EQ(call<u32>(nav_test::RES_IS_LOADED), 1u);
  }
  f32 angle_to(Vec4 from, Vec4 to) {
    put_vec4(SCRATCH, from);
    put_vec4(SCRATCH + 16, to);
    return guest::vec3_xy_angle_between(ctx, SCRATCH, SCRATCH + 16);
  }
};

TEST_F(FollowTarget, ReadFieldsKeepsTheLastOfThreeArgumentsAndFixedRadii) {
  const u32 U = 0xabababab;
  struct Case {
    std::vector<u32> words;
    u32 result, key, near_r, far_r, arg, flag, offset;
  };
  const u32 one = f32_bits(1.0f), five = f32_bits(5.0f), minus1 = f32_bits(-1.0f);
  const std::vector<u32> full = {1,         2, 3, f32_bits(1.5f), 4, f32_bits(2.0f),
                                 f32_bits(3.0f), f32_bits(4.0f), 1, f32_bits(30.0f)};
  const Case cases[] = {
      {full, 1, 4, one, five, f32_bits(4.0f), 1, f32_bits(30.0f)},
      {{full.begin(), full.begin() + 6}, 0, 4, one, five, f32_bits(2.0f), 0, 0},
      {{full.begin(), full.begin() + 5}, 0, 4, one, five, minus1, 0, 0},
      {{full.begin(), full.begin() + 4}, 0, U, U, U, U, 0xab, U},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 96; i += 4) put_u32(D + i, U);
    for (u32 i = 0; i < k.words.size(); ++i) put_u32(DATA + 4 * i, k.words[i]);
    put_u32(STATE + STATE_DATA, DATA);
    put_u32(STATE + STATE_DATA_BYTES, u32(4 * k.words.size()));
    EXPECT_EQ(read(READ), k.result);
    EXPECT_EQ(d32(PARAMS_FIRST), 0xffffffffu);
    EXPECT_EQ(d32(FTG_ANIM_NEAR), 1u);
    EXPECT_EQ(get_f32(D + FTG_RATE), 1.5f);
    EXPECT_EQ(d32(FTG_KEY), k.key);
    EXPECT_EQ(d32(FTG_NEAR), k.near_r);
    EXPECT_EQ(d32(FTG_FAR), k.far_r);
    EXPECT_EQ(d32(FTG_ARG), k.arg);
    EXPECT_EQ(d8(FTG_FLAG), k.flag);
    EXPECT_EQ(d32(FTG_HEADING_OFFSET), k.offset);
  }
}

TEST_F(FollowTarget, EnterPicksTheAnimationByDistanceInThePlane) {
  struct Case {
    f32 x, y, z, arg;
    u32 anim, expect_arg;
  };
  const Case cases[] = {{1.0f, 0, 100, -1.5f, NEAR_ANIM, 0xffffffff},
                        {0, 5.0f, -50, 2.9f, MIDDLE_ANIM, 2},
                        {3.0f, 4.0f, 0, -1.0f, MIDDLE_ANIM, 0xffffffff},
                        {0, 5.01f, 0, -1.0f, FAR_ANIM, 0xffffffff},
                        {0.5f, 0, 0, -1.0f, NEAR_ANIM, 0xffffffff}};
  for (const Case& k : cases) {
    log.clear();
    place(t, {k.x, k.y, k.z, 1});
    put_f32(D + FTG_ARG, k.arg);
    put_f32(D + FTG_REPLAN, 3.0f);
    put_u32(D + FTG_MODE, 5);
    put_u32(o.o + LOBJ_FLAGS1732, 7);
    EXPECT_EQ(run(ENTER), -1);
    EXPECT_EQ(clips(), (std::vector<Clip>{{k.anim, k.expect_arg, 1, 1.5f, 1}}));
    EXPECT_EQ(d32(FTG_ANIM), k.anim);
    EXPECT_EQ(get_f32(D + FTG_REPLAN), 0.0f);
    EXPECT_EQ(d32(FTG_MODE) | get_u32(o.o + LOBJ_FLAGS1732), 0u);
  }
  // No target point: the near animation.
  target = 0;
  log.clear();
  run(ENTER);
  EXPECT_EQ(clips()[0].anim, NEAR_ANIM);
}

TEST_F(FollowTarget, LeaveClearsTheMovementFlagsAndTheCoupling) {
  put_u32(o.o + LOBJ_FLAGS1732, 0xff);
  put_u8(o.o + LOBJ_FLAGS489, 0x03);
  EXPECT_EQ(run(LEAVE), -1);
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732), 0u);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), 0x02u);
}

TEST_F(FollowTarget, StraightModeHeadsForTheTargetWithoutPlanning) {
  // The order's object gives the point and a plan flag of 0.
  put_u32(D + FTG_KEY, KEY_ORDER);
  order_of(t.o, 0);
  place(t, {-3, 4, 0, 1});
  put_f32(D + FTG_REPLAN, 0.75f);
  put_vec4(D + FTG_PLAN_TARGET, {9, 9, 9, 9});
  put_f32(D + FTG_HEADING_OFFSET, 90.0f);
  put_u32(o.o + LOBJ_FLAGS1732, F1732_MARK);
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 0, 0});
  EXPECT_EQ(run(UPDATE, 0.5f), -1);
  EXPECT_EQ(d32(FTG_MODE), 0u);
  EXPECT_EQ(get_f32(D + FTG_HEADING), angle_to({0, 0, 0, 1}, {-3, 4, 0, 1}));
  EXPECT_EQ(get_vec4(D + FTG_WAYPOINT), (Vec4{-3, 4, 0, 1}));
  EXPECT_EQ(get_f32(D + FTG_REPLAN), 0.75f);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{9, 9, 9, 9}));
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732) & F1732_MARK, 0u);
  // Standing still: no turn and no code 209; the middle animation (distance 5).
  EXPECT_EQ(count(op(52)), 0u);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_EQ(clips(), (std::vector<Clip>{{MIDDLE_ANIM, 0xffffffff, 1, 1.5f, 0}}));
  // Moving: the turn toward the heading plus the offset, and code 209; dt = 0 never turns.
  log.clear();
  put_vec4(o.o + LOBJ_VELOCITY, {3, 0, 0, 0});
  put_u8(o.o + STH_OBJ_LOCK, 1);
  run(UPDATE, 0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{209}));
  EXPECT_EQ(get_u8(o.o + STH_OBJ_LOCK), 0u);
  const f32 h = get_f32(D + FTG_HEADING) + 90.0f * 0.017453292f;
  const f32 expect = guest::math_angle_lerp_wrapped(ctx, 0.0f, h, 0.5f, 90.0f * 0.017453292f);
  EXPECT_NEAR(heading_set(), expect, 1e-3f);
  log.clear();
  put_vec4(o.o + LOBJ_VELOCITY, {30, 0, 0, 0});
  run(UPDATE, 0.0f);
  EXPECT_TRUE(events(o.o).empty());
}

TEST_F(FollowTarget, PlansWhenDueAndWaitsOtherwise) {
  // No resource: the plan gives 2 with the straight heading and the goal as the waypoint.
  put_f32(o.def + FTG_LDEF_THRESHOLD, 1.0f);
  EXPECT_EQ(run(UPDATE, 1.0f / 60), -1);
  EXPECT_EQ(d32(FTG_MODE), 2u);
  EXPECT_EQ(get_f32(D + FTG_HEADING), angle_to({0, 0, 0, 1}, {0, 10, 0, 1}));
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 10, 0, 1}));
  EXPECT_EQ(get_vec4(D + FTG_WAYPOINT), (Vec4{0, 10, 0, 1}));
  const f32 wait = get_f32(D + FTG_REPLAN);
  EXPECT_GE(wait, 0.25f);
  EXPECT_LT(wait, 0.5f);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_EQ(clips(), (std::vector<Clip>{{FAR_ANIM, 0xffffffff, 1, 1.5f, 0}}));
  // The target moved 0.9: not due; the wait counts down.
  place(t, {0, 10.9f, 0, 1});
  put_f32(D + FTG_REPLAN, 0.1f);
  run(UPDATE, 1.0f / 60);
  EXPECT_EQ(get_f32(D + FTG_REPLAN), 0.1f - 1.0f / 60);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 10, 0, 1}));
  // Moved 1.0: due.
  place(t, {0, 11, 0, 1});
  run(UPDATE, 1.0f / 60);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 11, 0, 1}));
  // A controlled object plans every frame; the threshold not above the third output
  // signals 291; a waypoint more than 3.0 up marks the climb.
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  put_f32(o.def + FTG_LDEF_THRESHOLD, 0.0f);
  place(t, {0, 11, 3.5f, 1});
  log.clear();
  run(UPDATE, 1.0f / 60);
  EXPECT_EQ(get_f32(D + FTG_REPLAN), 0.0f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{291}));
  EXPECT_TRUE(parts_cleared());
  EXPECT_EQ(get_u32(o.o + LOBJ_FLAGS1732) & F1732_MARK, F1732_MARK);
}

TEST_F(FollowTarget, ALargeObjectOnARailIsAimedAbove) {
  put_u8(t.o + LOBJ_FLAGS489, F489_HORIZONTAL);
  run(UPDATE, 0.01f);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 10, 7.3f, 1}));
  // Not for an object that is no LargeObject.
  put_u32(t.o + 8, FTG_CLASS_TAGGED);
  put_f32(D + FTG_REPLAN, 0.0f);
  run(UPDATE, 0.01f);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 10, 0, 1}));
}

TEST_F(FollowTarget, AMovingObjectPlansFromOneUnitBehind) {
  mesh(1, 0, 5, 42);
  place(o, {5, -0.2f, -1, 1});  // 0.2 off the mesh; one unit further back is 1.2 off
  place(t, {8, 1, -1, 1});
  struct Case {
    f32 speed;
    u8 flags489;
    u32 mode;
  };
  const Case cases[] = {{0.0f, 0, 0}, {0.3f, 0, 3}, {0.2f, 0, 0}, {0.3f, F489_HORIZONTAL, 0}};
  for (const Case& k : cases) {
    put_vec4(o.o + FTG_OBJ_VELOCITY, {0, k.speed, 0, 0});
    put_u8(o.o + LOBJ_FLAGS489, k.flags489);
    put_f32(D + FTG_REPLAN, 0.0f);
    put_u32(D + FTG_MODE, 0);
    run(UPDATE, 0.01f);
    EXPECT_EQ(d32(FTG_MODE), k.mode) << k.speed;
  }
}

TEST_F(FollowTarget, PathEventsOfTheMeshRaiseCodes) {
  struct Case {
    const char* what;
    u8 active;
    f32 qz, qx;
    u32 mode;
    std::vector<u32> codes;
  };
  const Case cases[] = {
      {"inactive link", 0, 0, 42, 5, {18}},
      {"steep link", 1, 8, 32, 7, {18, 19}},
      {"walkable link", 1, 5, 42, 1, {}},
  };
  const Obj tagged = large_object(2, FTG_CLASS_TAGGED);
  target = tagged.o;
  put_f32(o.def + FTG_LDEF_THRESHOLD, 100.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    mesh(k.active, 0, k.qz, k.qx);
    log.clear();
    place(o, {28, 2, -1, 1});
    place(tagged, {55, 5, -1, 1});
    put_u32(tagged.o + 512, 0);
    put_f32(D + FTG_REPLAN, 0.0f);
    run(UPDATE, 0.01f);
    EXPECT_EQ(d32(FTG_MODE), k.mode);
    EXPECT_EQ(events(o.o), k.codes);
    EXPECT_EQ(get_u32(tagged.o + 512), k.codes.empty() ? 0u : o.o);
    // Path events play the near animation; others go by distance (far).
    EXPECT_EQ(d32(FTG_ANIM), k.codes.empty() ? FAR_ANIM : NEAR_ANIM);
  }
}

TEST_F(FollowTarget, AFailedStartKeepsTheLastGoodPlan) {
  mesh(1, 0, 5, 42);
  place(o, {5, 2, 0.5f, 1});  // off the mesh: 3
  put_u32(D + FTG_MODE, 1);
  put_f32(D + FTG_HEADING, 1.25f);
  run(UPDATE, 0.01f);
  EXPECT_EQ(d32(FTG_MODE), 1u);
  EXPECT_EQ(get_f32(D + FTG_HEADING), 1.25f);
  EXPECT_EQ(get_vec4(D + FTG_PLAN_TARGET), (Vec4{0, 10, 0, 1}));
  // After any other result the 3 stays.
  put_u32(D + FTG_MODE, 2);
  put_f32(D + FTG_REPLAN, 0.0f);
  run(UPDATE, 0.01f);
  EXPECT_EQ(d32(FTG_MODE), 3u);
}

class CatchUp : public FollowTarget {
 protected:
  void SetUp() override {
    FollowTarget::SetUp();
    const Obj leader = large_object(2);
    first = leader;
    put_u8(guest::REGISTRY_GLOBAL_BYTE, 1);
    registry_slot(0, leader.o, 1);
    registry_slot(1, o.o, 0);
    put_f32(FTG_CATCH_UP_RANGE, 10.0f);
    put_f32(FTG_CATCH_UP_HEIGHT, 5.0f);
    // The view: the box x, z in [-50, 50], y in [0, 100] (the view box test's six planes).
    put_u32(OBJSLOT_ENTRY0, VIEW);
    const f32 lo[3] = {-50, 0, -50}, hi[3] = {50, 100, 50};
    for (u32 k = 0; k < 3; ++k) {
      std::array<f32, 4> plus{0, 0, 0, -hi[k]}, minus{0, 0, 0, lo[k]};
      plus[k] = 1.0f;
      minus[k] = -1.0f;
      put_vec4(VIEW + 32 + 320 + 32 * k, {plus[0], plus[1], plus[2], plus[3]});
      put_vec4(VIEW + 32 + 320 + 32 * k + 16, {minus[0], minus[1], minus[2], minus[3]});
    }
    place(first, {0, 30, 0, 1});
    place(o, {0, -20, 0, 1});
    put_f32(o.def + FTG_LDEF_SIZE, 2.0f);
    put_f32(o.def + FTG_LDEF_HEIGHT, 1.0f);
    target = 0;
    put_u32(o.o + LOBJ_TARGET_2316, 0);
    stub_with(op(FTG_OBJ_OP_PLACE), [this](GuestContext& c) {
      EXPECT_EQ(reg_u32(c, R_A2), first.o);
      placed_at.push_back(get_vec4(reg_u32(c, R_A1)));
    });
  }
  std::vector<Vec4> places() {
    std::vector<Vec4> out;
    out.swap(placed_at);
    return out;
  }
  // Whether the catch-up cue was requested since the last look.
  bool catch_up_cued() {
    const bool cued = cue_test::requested_cues() == std::vector<s32>{s32(FTG_CUE_CATCH_UP)};
    cue_test::clear_cue_requests();
    return cued;
  }
  std::vector<Vec4> placed_at;
  Obj first;
};

TEST_F(CatchUp, InRangeByTheCubeOfTheRangeAndTheHeightWindow) {
  struct Case {
    Vec4 at;
    bool cue;
  };
  const Case cases[] = {{{0, 0, 0, 1}, false},       // 30 away: 900 <= 1000
                        {{0, 30 - 33.2f, 0, 1}, true},  // 1102 > 1000
                        {{0, 30, -5.9f, 1}, false},  // height 5 (truncated) within 5
                        {{0, 30, -6.0f, 1}, true}};   // height 6
  for (const Case& k : cases) {
    log.clear();
    place(o, k.at);
    run(UPDATE, 0.0f);
    EXPECT_EQ(catch_up_cued(), k.cue) << k.at[1] << " " << k.at[2];
  }
}

TEST_F(CatchUp, OnlyThePartnerOutOfItsSlotIsBroughtBack) {
  place(o, {0, -200, 0, 1});
  auto cued = [&] {
    log.clear();
    run(UPDATE, 0.0f);
    return catch_up_cued();
  };
  EXPECT_TRUE(cued());
  registry_slot(1, o.o, 1);  // the partner plays: its slot is active
  EXPECT_FALSE(cued());
  registry_slot(1, o.o, 0);
  put_u8(guest::REGISTRY_GLOBAL_BYTE, 0);
  EXPECT_FALSE(cued());
  put_u8(guest::REGISTRY_GLOBAL_BYTE, 1);
  put_u32(first.o + FTG_OBJ_HOLDER, 1);  // the leader holds something
  EXPECT_FALSE(cued());
  put_u32(first.o + FTG_OBJ_HOLDER, 0);
  registry_slot(1, t.o, 0);  // another object is the partner
  EXPECT_FALSE(cued());
}

// With no active player at all (the leader's slot inactive too) there is nobody to keep up
// with: no cue, no place, and nothing read from address 0 up.
TEST_F(CatchUp, NoActivePlayerIsNobodyToKeepUpWith) {
  place(o, {0, -200, 0, 1});
  registry_slot(0, first.o, 0);
  log.clear();
  const test::NullPageExpected page;
  run(UPDATE, 0.0f);
  EXPECT_EQ(page.reached(), 0u);
  EXPECT_FALSE(catch_up_cued());
  EXPECT_TRUE(places().empty());
}

TEST_F(CatchUp, PlacesOutOfViewWhereTheLeaderWillNotSeeIt) {
  // In view: only the cue.
  place(o, {0, 60, 0, 1});
  place(first, {0, 0, 0, 1});
  run(UPDATE, 0.0f);
  EXPECT_TRUE(catch_up_cued());
  EXPECT_TRUE(places().empty());
  // Out of view, no target point: the cue only.
  place(o, {0, -60, 0, 1});
  log.clear();
  run(UPDATE, 0.0f);
  EXPECT_TRUE(catch_up_cued());
  EXPECT_TRUE(places().empty());
  // A target point out of view: placed there.
  target = t.o;
  place(t, {0, -40, 0, 1});
  log.clear();
  run(UPDATE, 0.0f);
  EXPECT_EQ(places(), (std::vector<Vec4>{{0, -40, 0, 1}}));
  // A target in view, no recent point and no resource (2): the first player's position, or
  // its operation +500 for a controlled object.
  place(t, {0, 50, 0, 1});
  log.clear();
  run(UPDATE, 0.0f);
  EXPECT_EQ(places(), (std::vector<Vec4>{{0, 0, 0, 1}}));
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  log.clear();
  run(UPDATE, 0.0f);
  EXPECT_TRUE(places().empty());
  EXPECT_EQ(last(op(FTG_OBJ_OP_500)).a[1], first.o);
}

// A controlled follower whose table is as the game's holds it (its place operation +80 and its
// operation +500 words of the controlled object's own code, which no registration knows) asks
// for its regroup behind the first active player: to the target point out of view, or, where no
// point serves, a following regroup to that player with its own point left as it was.
TEST_F(CatchUp, AControlledFollowerLeftBehindAsksForItsRegroup) {
  constexpr u32 PLACE_WORD = 0x180100, FOLLOW_WORD = 0x180180;  // the class's code
  for (u32 w : {PLACE_WORD, FOLLOW_WORD}) ASSERT_FALSE(guest_function_exists(w)) << std::hex << w;
  for (u32 s = 0; s < 0x400; s += 4) put_u32(guest::COB_VTABLE_ADDRESS + s, get_u32(VT_LOBJ + s));
  put_u32(guest::COB_VTABLE_ADDRESS + guest::COI_SLOT_PLACE, PLACE_WORD);
  put_u32(guest::COB_VTABLE_ADDRESS + guest::COI_SLOT_FOLLOW, FOLLOW_WORD);
  testing::internal::CaptureStderr();
  bind_tables({{0x100000, 0x300000}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  put_u32(o.o + LOBJ_VTABLE, guest::COB_VTABLE_ADDRESS);
  put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
  struct Case {
    const char* name;
    Vec4 target, point;
    u8 follow;
  } cases[] = {{"the target point out of view", {0, -40, 0, 1}, {0, -40, 0, 1}, 0},
               {"no point that serves", {0, 50, 0, 1}, {1, 2, 3, 1}, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec4(o.o + guest::CO_REGROUP_POINT, {1, 2, 3, 1});
    put_u32(o.o + guest::CO_REGROUP_PARTNER, 0);
    put_u8(o.o + guest::CO_REGROUP_REQUESTED, 0);
    put_u8(o.o + guest::CO_REGROUP_FOLLOW, 9);
    put_u8(o.o + guest::CO_REGROUP_REACTIVATE, 9);
    put_u32(o.o + guest::CO_REGROUP_SLOT_WORD, 5);
    place(o, {0, -60, 0, 1});
    target = t.o;
    place(t, k.target);
    log.clear();
    run(UPDATE, 0.0f);
    EXPECT_TRUE(catch_up_cued());
    EXPECT_EQ(get_u32(o.o + guest::CO_REGROUP_PARTNER), first.o);
    EXPECT_EQ(get_u8(o.o + guest::CO_REGROUP_REQUESTED), 1u);
    EXPECT_EQ(get_u8(o.o + guest::CO_REGROUP_FOLLOW), k.follow);
    EXPECT_EQ(get_u8(o.o + guest::CO_REGROUP_REACTIVATE), 0u);
    EXPECT_EQ(get_u32(o.o + guest::CO_REGROUP_SLOT_WORD), u32(-1));
    EXPECT_EQ(get_vec4(o.o + guest::CO_REGROUP_POINT), k.point);
    EXPECT_TRUE(places().empty()) << "placed through the object's own operation";
  }
}

TEST_F(FollowTarget, MotionStepMarksTheWaypointAsTheJumpPoint) {
  put_vec4(D + FTG_WAYPOINT, {4, 5, 6, 1});
  put_vec4(D + FTG_PLAN_TARGET, {2.1f, 0, 0, 1});
  put_f32(o.o + FTG_OBJ_REACH, 2.0f);
  struct Case {
    std::map<u32, u32> answers;
    u32 target;
    u8 t489, t494;
    f32 plan_x;
    bool jump;
  };
  const Case cases[] = {
      {{{292, 1}}, 0, 0, 0, 2.1f, true},
      {{{291, 1}}, 0, 0, 0, 2.1f, true},
      {{}, 0, 0, 0, 2.1f, false},
      {{{292, 1}}, 1, 0, 0, 2.1f, true},
      {{{292, 1}}, 1, 0, 2, 2.1f, false},
      {{{292, 1}}, 1, 2, 0, 2.1f, true},
      {{{292, 1}}, 1, 2, 0, 2.0f, false},
  };
  for (const Case& k : cases) {
    asked.clear();
    answers = k.answers;
    target = k.target != 0 ? t.o : 0;
    put_u8(t.o + LOBJ_FLAGS489, k.t489);
    put_u8(t.o + LOBJ_FLAGS494, k.t494);
    put_f32(D + FTG_PLAN_TARGET, k.plan_x);
    put_u8(o.o + LOBJ_FLAGS494, FTG_F494_JUMP_POINT | 1);
    put_vec4(o.o + FTG_OBJ_JUMP_POINT, {0, 0, 0, 0});
    EXPECT_EQ(run(MOTION, 0.0f), -1);
    EXPECT_EQ((get_u8(o.o + LOBJ_FLAGS494) & FTG_F494_JUMP_POINT) != 0, k.jump);
    EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS494) & 1, 1u);
    EXPECT_EQ(get_vec4(o.o + FTG_OBJ_JUMP_POINT), (k.jump ? Vec4{4, 5, 6, 1} : Vec4{0, 0, 0, 0}));
    if (k.answers.count(292) != 0) {
      EXPECT_EQ(asked, (std::vector<u32>{292}));
    }
  }
}

}  // namespace follow_target_test
}  // namespace sc2_test
