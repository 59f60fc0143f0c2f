// The steering record: set-up by mode, the tick, integration limits, reset, the heading and
// placement steps, the neighbour terms; the target geometry's score; and the record's guest
// entries reached through ps2_call.
#include <cmath>
#include <utility>
#include <vector>

#include "guest/large_object/lobj_steering.h"
#include "guest/model/model.h"
#include "tests/guest/controlled_objects/co_fixture.h"
#include "tests/guest/math/sincos_table.h"

namespace co_test {
namespace {

using test::Mat4;
using test::Vec4;

// Fixed guest addresses for the model, its function table, the code addresses its slots point to
// and the owner's definition. The table takes 0x80 bytes, and slot s leads to MODEL_FN + s.
constexpr u32 MODEL_AT = 0x5d8000, MODEL_TABLE = 0x5d8800, MODEL_FN = 0x0c8000, DEF_AT = 0x5d9000;

// Fixture for a steering record that lives inside its owner, a large object, with a model whose
// table slots are all recorders. A test attaches the model, initialises the record for a mode,
// plants the model's displacement or a target, and runs an update. It then reads the record in
// guest memory, the owner's calls in ops and the model's calls in model_ops.
class LobjSteeringTest : public CoTest {
 protected:
  void SetUp() override {
    CoTest::SetUp();
    test::plant_sincos_table();
    owner = make(0, LO_CLASS);
    rec = owner + SREC_IN_OWNER;
    // The matrix translation and the position agree on (3, 4, 5). Three different values let a
    // test tell by one component that a vector was copied from the owner.
    put_mat4(owner + LO_MATRIX, Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}});
    put_vec4(owner + LO_POSITION, Vec4{3, 4, 5, 1});
    put_u32(owner + LO_DEFINITION, DEF_AT);
    put_f32(DEF_AT + SREC_DEF_TURN_RATE, 90.0f);
    put_u32(MODEL_AT, MODEL_TABLE);
    // Each of the 32 slots notes its own offset and the float in f12, then returns crowding in f0.
    // One recorder thus serves both the calls that hand the model a value and the query whose
    // float answer the avoidance uses.
    for (u32 s = 0; s < 0x80; s += 4) {
      put_u32(MODEL_TABLE + s, MODEL_FN + s);
      on_call(MODEL_FN + s, [this, s](GuestContext& c) {
        model_ops.push_back({s, c.fpr[12].f});
        c.fpr[0].f = crowding;
      });
    }
  }
  // Must run before lobj_steer_init, which leaves the record inactive with mode -1 when the owner
  // has no model.
  void with_model() { put_u32(owner + SREC_OWNER_MODEL, MODEL_AT); }
  // A neighbour in the registered large objects' list, at the given position and look-ahead.
  u32 neighbour(u32 i, Vec4 at, Vec4 ahead, u32 cls = LO_CLASS) {
    const u32 n = make(i, cls);
    put_vec4(n + LO_POSITION, at);
    put_vec4(n + SREC_OWNER_LOOKAHEAD, ahead);
    // The new object is put at the front of the list. Its next link has to take the old head
    // before the head is overwritten, or the object would link to itself and a walk of the list
    // would not end.
    put_u32(n + SREC_LIST_NEXT, get_u32(SREC_LIST_HEAD));
    put_u32(SREC_LIST_HEAD, n);
    return n;
  }
  std::vector<std::pair<u32, f32>> model_ops;
  // The recorders read this through the captured fixture at the time of the call, so a test can
  // change it between two calls.
  f32 crowding = 1.0f;
  u32 owner = 0, rec = 0;
};

TEST_F(LobjSteeringTest, InitSetsLimitsByMode) {
  struct Case {
    const char* name;
    bool owner, model;
    s32 mode;
    s32 mode_after;
    u8 active;
    f32 force, speed, damping;
  };
  const Case cases[] = {
      {"no owner", false, false, 0, -1, 0, 0.0f, 0.0f, 0.0f},
      {"no model", true, false, 1, -1, 0, 0.0f, 0.0f, 0.0f},
      {"heading", true, true, 0, 0, 1, 100.0f, 50.0f, 0.9f},
      {"placement", true, true, 1, 1, 1, 170.0f, 130.0f, 0.9f},
      {"other mode", true, true, 4, 4, 1, 100.0f, 50.0f, 0.8f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // A wiped record makes a refused init visible: the limits stay 0, while the mode of -1 must
    // have been written, since the wipe left 0 there.
    put_bytes(rec, std::vector<u8>(288, 0));
    put_u32(owner + SREC_OWNER_MODEL, t.model ? MODEL_AT : 0);
    lobj_steer_init(ctx, rec, t.owner ? owner : 0, t.mode);
    EXPECT_EQ(s32(get_u32(rec + SREC_MODE)), t.mode_after);
    EXPECT_EQ(get_u8(rec + SREC_ACTIVE), t.active);
    EXPECT_EQ(get_f32(rec + SREC_MAX_FORCE), t.force);
    EXPECT_EQ(get_f32(rec + SREC_MAX_SPEED), t.speed);
    EXPECT_EQ(get_f32(rec + SREC_DAMPING), t.damping);
    if (t.active) {
      // The look-ahead and the previous position both start at the owner's position, so x is 3 and
      // z is 5.
      EXPECT_EQ(get_vec4(rec + SREC_LOOKAHEAD)[0], 3.0f);
      EXPECT_EQ(get_vec4(rec + SREC_PREV_POSITION)[2], 5.0f);
      EXPECT_EQ(get_f32(rec + SREC_TICK_TIMER), 0.4f);
      EXPECT_EQ(get_f32(rec + SREC_SPEED_FACTOR), 1.0f);
      EXPECT_EQ(get_f32(rec + SREC_MASS), 2.0f);
    }
  }
  // An inactive record's update does nothing.
  put_f32(rec + SREC_VELOCITY, 8.0f);
  // The last case left the record active with a damping of 0.8. If this flag were ignored, the
  // velocity would fall to 6.4.
  put_u8(rec + SREC_ACTIVE, 0);
  lobj_steer_update(ctx, rec, 0.1f);
  EXPECT_EQ(get_f32(rec + SREC_VELOCITY), 8.0f);
}

TEST_F(LobjSteeringTest, TickComesWhenTheTimerRunsOutAndOnlyDampingRunsInOtherModes) {
  with_model();
  lobj_steer_init(ctx, rec, owner, 3);
  put_f32(rec + SREC_VELOCITY, 8.0f);
  // The timer starts at 0.4 and goes 0.25, 0.10, then below zero, which is the tick on the third
  // update. It restarts from the full 0.4 without carrying the overshoot, so the fourth update
  // leaves 0.25.
  const u8 ticks[] = {0, 0, 1, 0};
  for (u32 i = 0; i < 4; ++i) {
    lobj_steer_update(ctx, rec, 0.15f);
    EXPECT_EQ(get_u8(rec + SREC_TICK), ticks[i]) << i;
  }
  EXPECT_EQ(get_f32(rec + SREC_TICK_TIMER), 0.25f);
  // Damping is one factor for each update, whatever the step's length. The product is written out
  // factor by factor because the comparison is exact and a power function could round differently.
  EXPECT_EQ(get_f32(rec + SREC_VELOCITY), 8.0f * 0.8f * 0.8f * 0.8f * 0.8f);
  EXPECT_TRUE(model_ops.empty()) << "no mode step";
}

// A step of no time (0, below 0 or NaN) runs no tick timer, gives the model's displacement no
// rate (none of the largest value) and damps nothing.
TEST_F(LobjSteeringTest, AStepOfNoTimeKeepsTheRecord) {
  with_model();
  lobj_steer_init(ctx, rec, owner, 3);
  put_vec4(MODEL_AT + SREC_MODEL_DISPLACEMENT, {0.5f, 0, 0, 0});
  // NaN fails every ordered comparison, so a guard of the form dt <= 0 would let it through. The
  // condition has to be that dt is above 0.
  for (f32 dt : {0.0f, -0.15f, std::nanf(""), -std::nanf("")}) {
    put_f32(rec + SREC_VELOCITY, 8.0f);
    // Less than one step of 0.15 remains, so time wrongly counted would show as a tick, and a
    // negative step wrongly subtracted would raise the timer to 0.25.
    put_f32(rec + SREC_TICK_TIMER, 0.1f);
    lobj_steer_update(ctx, rec, dt);
    EXPECT_EQ(get_f32(rec + SREC_VELOCITY), 8.0f) << dt;
    EXPECT_EQ(get_f32(rec + SREC_TICK_TIMER), 0.1f) << dt;
    EXPECT_EQ(get_u8(rec + SREC_TICK), 0) << dt;
    EXPECT_EQ(get_vec4(rec + SREC_LOCAL_VELOCITY), (Vec4{0, 0, 0, 0})) << dt;
    EXPECT_EQ(get_vec4(rec + SREC_WORLD_VELOCITY), (Vec4{0, 0, 0, 0})) << dt;
  }
  // 0.5 of displacement over 0.25 of time gives the rate 2.0.
  lobj_steer_update(ctx, rec, 0.25f);
  EXPECT_EQ(get_vec4(rec + SREC_LOCAL_VELOCITY)[0], 2.0f) << "with time: the displacement's rate";
}

TEST_F(LobjSteeringTest, IntegrationHoldsForceAndSpeedToTheirLimits) {
  struct Case {
    const char* name;
    Vec4 force;
    f32 max_force, max_speed;
    Vec4 force_after, velocity_after;
  };
  // With mass 2 and a step of 1.0, a force of 100 gives a speed of 50. A force of 256 is first
  // scaled to 100 and ends the same. A force of 64 gives 32, which a limit of 16 halves and a
  // limit of 32 leaves alone. The direction is kept throughout.
  const Case cases[] = {
      {"at the force limit", {0, 0, 100, 0}, 100.0f, 500.0f, {0, 0, 100, 0}, {0, 0, 50, 0}},
      {"above: scaled to the limit", {0, 0, 256, 0}, 100.0f, 500.0f, {0, 0, 100, 0}, {0, 0, 50, 0}},
      {"speed limited", {0, -64, 0, 0}, 100.0f, 16.0f, {0, -64, 0, 0}, {0, -16, 0, 0}},
      {"speed at its limit", {0, -64, 0, 0}, 100.0f, 32.0f, {0, -64, 0, 0}, {0, -32, 0, 0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    put_bytes(rec, std::vector<u8>(288, 0));
    put_vec4(rec + SREC_POSITION, Vec4{1, 1, 1, 0});
    put_vec4(rec + SREC_FORCE, t.force);
    put_f32(rec + SREC_MAX_FORCE, t.max_force);
    put_f32(rec + SREC_MAX_SPEED, t.max_speed);
    // The wipe above left the mass and its factor at 0, and the integration needs both. A factor
    // of 1.0 makes the effective mass 2.0.
    put_f32(rec + SREC_MASS, 2.0f);
    put_f32(rec + SREC_MASS_FACTOR, 1.0f);
    lobj_steer_integrate(ctx, rec, 1.0f);
    const Vec4 f = get_vec4(rec + SREC_FORCE), v = get_vec4(rec + SREC_VELOCITY);
    EXPECT_EQ((std::vector<f32>{f[0], f[1], f[2]}), (std::vector<f32>{t.force_after[0], t.force_after[1], t.force_after[2]}));
    EXPECT_EQ((std::vector<f32>{v[0], v[1], v[2]}),
              (std::vector<f32>{t.velocity_after[0], t.velocity_after[1], t.velocity_after[2]}));
    EXPECT_EQ(get_vec4(rec + SREC_PREV_POSITION)[0], 1.0f);
    // The position moves by the velocity just computed and not by the one before the step, which
    // was 0 and would have left it at 1.0.
    EXPECT_EQ(get_vec4(rec + SREC_POSITION)[2], 1.0f + t.velocity_after[2]);
  }
}

TEST_F(LobjSteeringTest, ResetKeepsPositionsWithoutAnOwner) {
  for (const bool with_owner : {true, false}) {
    SCOPED_TRACE(with_owner);
    // The owner word is set directly, without init, so that the reset's two paths differ in this
    // word alone. With an owner the position returns to the owner's x of 3; without one it stays
    // 9, while velocity, force and mass factor are reset in both.
    put_u32(rec + SREC_OWNER, with_owner ? owner : 0);
    put_vec4(rec + SREC_POSITION, Vec4{9, 9, 9, 0});
    put_vec4(rec + SREC_VELOCITY, Vec4{1, 2, 3, 0});
    put_vec4(rec + SREC_FORCE, Vec4{1, 2, 3, 0});
    put_f32(rec + SREC_MASS_FACTOR, 7.0f);
    lobj_steer_reset(ctx, rec);
    EXPECT_EQ(get_vec4(rec + SREC_POSITION)[0], with_owner ? 3.0f : 9.0f);
    EXPECT_EQ(get_vec4(rec + SREC_VELOCITY)[2], 0.0f);
    EXPECT_EQ(get_vec4(rec + SREC_FORCE)[1], 0.0f);
    EXPECT_EQ(get_f32(rec + SREC_MASS_FACTOR), 1.0f);
  }
}

TEST_F(LobjSteeringTest, HeadingStepTurnsTheOwnerUnlessItHoldsAnActiveSlot) {
  with_model();
  put_f32(owner + SREC_OWNER_HEADING, 0.5f);
  struct Case {
    const char* name;
    Vec4 displacement;
    bool active_slot;
    bool turned;
  };
  const Case cases[] = {
      {"standing: keeps its heading", {0, 0, 0, 0}, false, true},
      {"moving", {0, -1, 0, 0}, false, true},
      {"in an active slot", {0, -1, 0, 0}, true, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // An earlier case may have registered the owner as a player, and that entry would stop the
    // turn in the cases after it.
    put_bytes(REGISTRY_SLOTS, std::vector<u8>(32, 0));
    if (t.active_slot) register_player(0, owner, 0);
    put_bytes(rec, std::vector<u8>(288, 0));
    lobj_steer_init(ctx, rec, owner, 0);
    put_vec4(MODEL_AT + SREC_MODEL_DISPLACEMENT, t.displacement);
    ops.clear();
    model_ops.clear();
    lobj_steer_update(ctx, rec, 0.5f);
    // 52 is the owner's set-matrix slot, through which the heading step turns it. A turn comes
    // with one call that gives the model its speed factor, still 1.0 from init; an owner in an
    // active slot gets neither.
    const auto turns = ops_of(52);
    EXPECT_EQ(turns.size(), t.turned ? 1u : 0u);
    EXPECT_EQ(model_ops.size(), t.turned ? 1u : 0u);
    if (t.turned) {
      EXPECT_EQ(model_ops[0].first, SREC_MODEL_SPEED);
      EXPECT_EQ(model_ops[0].second, 1.0f);
    }
    // The velocity is checked for the active slot too: the record goes on steering there, and just
    // the turn and the speed call are left out.
    const Vec4 v = get_vec4(rec + SREC_VELOCITY);
    if (t.displacement[1] == 0.0f) {
      EXPECT_EQ(v[1], 0.0f);
    } else {
      EXPECT_LT(v[1], 0.0f) << "the world velocity steers it";
    }
  }
  // Standing still the target is the current heading: the heading stays 0.5.
  put_bytes(REGISTRY_SLOTS, std::vector<u8>(32, 0));
  put_bytes(rec, std::vector<u8>(288, 0));
  lobj_steer_init(ctx, rec, owner, 0);
  put_vec4(MODEL_AT + SREC_MODEL_DISPLACEMENT, Vec4{0, 0, 0, 0});
  ops.clear();
  lobj_steer_update(ctx, rec, 0.5f);
  // The call's second argument is the matrix address. The first element of the matrix is the
  // cosine of the heading, about 0.878 for 0.5, and the tolerance leaves room for small errors in
  // the computed cosine.
  const u32 m = ops_of(52).at(0).a1;
  EXPECT_NEAR(get_f32(m), std::cos(0.5f), 1e-3);
}

TEST_F(LobjSteeringTest, PlacementWithoutATargetSkipsTheStep) {
  with_model();
  lobj_steer_init(ctx, rec, owner, 1);
  link(owner, 0);
  put_vec4(rec + SREC_FORCE, Vec4{0, 0, 50, 0});
  put_vec4(rec + SREC_VELOCITY, Vec4{0, 0, 10, 0});
  lobj_steer_update(ctx, rec, 0.1f);
  // A velocity of 10 over 0.1 would have moved z from 5 to 6. The damping factor of 0.9 is still
  // applied and takes the velocity from 10 to 9.
  EXPECT_EQ(get_vec4(rec + SREC_POSITION)[2], 5.0f) << "no integration";
  EXPECT_EQ(get_vec4(rec + SREC_VELOCITY)[2], 9.0f) << "the damping still runs";
  EXPECT_TRUE(model_ops.empty());
  // With a target the model is placed: its matrix, then its speed.
  const u32 target = make(5, LO_CLASS);
  // The target lies along +y while the displacement planted below points to -y, so a rise in y has
  // to come from the target.
  put_vec4(target + LO_POSITION, Vec4{3, 40, 5, 1});
  link(owner, target);
  put_vec4(MODEL_AT + SREC_MODEL_DISPLACEMENT, Vec4{0, -1, 0, 0});
  // Less than the step of 0.1 is left, so the timer runs out in this very update. From its usual
  // 0.4 it would not, and the old force would be used.
  put_f32(rec + SREC_TICK_TIMER, 0.05f);  // a tick: the force is built toward the target
  lobj_steer_update(ctx, rec, 0.1f);
  ASSERT_EQ(model_ops.size(), 2u);
  EXPECT_EQ(model_ops[0].first, MO_SLOT_PLACEMENT);
  EXPECT_EQ(model_ops[1].first, SREC_MODEL_SPEED);
  EXPECT_GT(get_vec4(rec + SREC_POSITION)[1], 4.0f) << "flies toward the target";
}

// Placement mode through the model object's table as the executable holds it: its +52 a word of
// the controlled object's code that no registration knows (no document gives it), bound by the
// start-up step. The steering's matrix reaches its owner's set-matrix (the model's +96 is its
// owner): through the owner's transform helper's +24 when it has one, else the owner's own +52.
// What the owner's and the helper's words do no document gives: recorders keep what they receive.
TEST_F(LobjSteeringTest, PlacementPlacesTheOwnerThroughTheModelsTable) {
  constexpr u32 GAME_MODEL = 0x5da000, HELPER = 0x5db000, HELPER_TABLE = 0x5db100;
  constexpr u32 HELPER_FN = 0x0c9000;
  // The recorders go in before game_model sets the placement slot. Run afterwards, this loop would
  // put a recorder back into that slot and the placement code would be bypassed.
  for (u32 s = 0; s < 0x80; s += 4) put_u32(MO_TABLE + s, MODEL_FN + s);
  game_model(GAME_MODEL, owner, MO_SLOT_PLACEMENT, COB_CODE_FIRST + 0x1000);
  put_u32(owner + SREC_OWNER_MODEL, GAME_MODEL);
  std::vector<std::pair<u32, Mat4>> received;
  // The matrix is copied during the call, so the check does not depend on what its address holds
  // after the update returns.
  const auto keep = [&](GuestContext& c) { received.push_back({reg_u32(c, R_A0), get_mat4(reg_u32(c, R_A1))}); };
  on_call(FNS + GOBJ_SLOT_SET_MATRIX, keep);  // the owner's own +52
  put_u32(HELPER, HELPER_TABLE);
  put_u32(HELPER_TABLE + 24, HELPER_FN);
  on_call(HELPER_FN, keep);
  const u32 target = make(5, LO_CLASS);
  put_vec4(target + LO_POSITION, Vec4{3, 40, 5, 1});
  for (const u32 helper : {0u, HELPER}) {
    SCOPED_TRACE(helper != 0 ? "a transform helper" : "no helper");
    received.clear();
    model_ops.clear();
    put_u32(owner + GOBJ_XFORM_HELPER, helper);
    lobj_steer_init(ctx, rec, owner, 1);
    link(owner, target);
    put_vec4(GAME_MODEL + SREC_MODEL_DISPLACEMENT, Vec4{0, -1, 0, 0});
    put_f32(rec + SREC_TICK_TIMER, 0.05f);  // a tick: the force is built toward the target
    lobj_steer_update(ctx, rec, 0.1f);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, helper != 0 ? helper : owner);
    const Vec4 p = get_vec4(rec + SREC_POSITION);
    EXPECT_GT(p[1], 4.0f) << "flies toward the target";
    // Its translation is the integrated position (its rotation comes from VU0 programs that the
    // test does not load).
    const Vec4& t = received[0].second[3];
    EXPECT_EQ((std::vector<f32>{t[0], t[1], t[2]}), (std::vector<f32>{p[0], p[1], p[2]}));
    // One call, where the test above saw two: the placement slot now runs real code and is no
    // longer a recorder.
    ASSERT_EQ(model_ops.size(), 1u);  // the speed factor after it, through the table
    EXPECT_EQ(model_ops[0].first, SREC_MODEL_SPEED);
  }
}

TEST_F(LobjSteeringTest, SeparationCountsCloseOrdinaryNeighbours) {
  with_model();
  // The separation sums over the neighbours that count. Measured from neighbour 2, the owner's
  // position is (0, -0.5, -4) and its look-ahead (1, -0.5, -4); together they give the expected
  // (1, -1, -8). Neighbour 1 adds nothing because a distance of exactly 10.0 is already outside.
  lobj_steer_init(ctx, rec, owner, 0);
  put_vec4(rec + SREC_LOOKAHEAD, Vec4{4, 4, 5, 0});  // one ahead of the owner along x
  neighbour(1, Vec4{3, 14, 5, 0}, Vec4{});           // exactly 10.0 away: nothing
  neighbour(2, Vec4{3, 4.5f, 9, 0}, Vec4{});          // close
  neighbour(3, Vec4{3, 4, 5, 0}, Vec4{}, COB_CLASS);  // a controlled object: never counted
  lobj_steer_separation(ctx, OUT, rec);
  const Vec4 s = get_vec4(OUT);
  EXPECT_EQ((std::vector<f32>{s[0], s[1], s[2]}), (std::vector<f32>{1.0f, -1.0f, -8.0f}));
  put_u32(SREC_LIST_HEAD, 0);
  // OUT still holds -8 from the call before, so the 0 shows that an empty list writes its result
  // as well.
  lobj_steer_separation(ctx, OUT, rec);
  EXPECT_EQ(get_vec4(OUT)[2], 0.0f);
}

TEST_F(LobjSteeringTest, AvoidanceSlowsYieldsAndSpeedsUp) {
  with_model();
  lobj_steer_init(ctx, rec, owner, 0);
  put_vec4(rec + SREC_LOOKAHEAD, Vec4{0, 0, 0, 0});
  struct Case {
    const char* name;
    Vec4 theirs;
    bool yields_to_us;
    f32 crowding, factor, factor_after;
    u32 yield_before;
    s32 yield_after;  // -1: the neighbour
    Vec4 out;
  };
  // The distance between the look-ahead points decides. Below 12 the factor fits distance over 12
  // with a floor of 0.75: 6 and 9 both give 0.75, and 11 gives 11/12. At 12 the factor climbs back
  // to 1.0 and the yield word is cleared. A neighbour that yields to us raises the factor even at
  // distance 1. The push of -12 appears with crowding at 1.0, not at 0.25.
  const Case cases[] = {
      {"they yield to us", {1, 0, 0, 0}, true, 1.0f, 1.2f, 1.25f, 7, 0, {0, 0, 0, 0}},
      {"near, crowded", {6, 0, 0, 0}, false, 1.0f, 1.0f, 0.75f, 0, -1, {-12, 0, 0, 0}},
      {"near, not crowded", {0, 9, 0, 0}, false, 0.25f, 1.0f, 0.75f, 0, -1, {0, 0, 0, 0}},
      {"near, keeps an earlier yield", {0, 11, 0, 0}, false, 0.0f, 1.0f, 11.0f / 12.0f, 7, 7, {0, 0, 0, 0}},
      {"far", {12, 0, 0, 0}, false, 1.0f, 0.9f, 1.0f, 7, 0, {0, 0, 0, 0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    put_u32(SREC_LIST_HEAD, 0);
    const u32 n = neighbour(1, Vec4{}, t.theirs);
    put_u32(n + SREC_OWNER_YIELD_TO, t.yields_to_us ? owner : 0);
    // The earlier value 7 differs from both 0 and the neighbour's address, so a kept, a cleared
    // and a newly set word can be told apart.
    put_u32(rec + SREC_YIELD_TO, t.yield_before);
    put_f32(rec + SREC_SPEED_FACTOR, t.factor);
    crowding = t.crowding;
    put_vec4(owner + LO_POSITION, Vec4{0, 0, 0, 0});
    // Filled with 5 so that an expected zero has to be written by the call.
    put_vec4(OUT, Vec4{5, 5, 5, 5});
    lobj_steer_avoid_one(ctx, OUT, rec, n, 0.5f);
    const Vec4 o = get_vec4(OUT);
    EXPECT_EQ((std::vector<f32>{o[0], o[1], o[2]}), (std::vector<f32>{t.out[0], t.out[1], t.out[2]}));
    EXPECT_EQ(get_f32(rec + SREC_SPEED_FACTOR), t.factor_after);
    EXPECT_EQ(get_u32(rec + SREC_YIELD_TO), t.yield_after < 0 ? n : u32(t.yield_after));
  }
}

TEST_F(LobjSteeringTest, TargetScoreByDistanceAndAngle) {
  constexpr u32 PLAIN_CLASS = 0x5e7000;
  put_words(PLAIN_CLASS, {0, 0});
  const u32 target = make(3, PLAIN_CLASS);  // no class the geometry knows: its +112 position counts
  put_u32(0x3997cc, 1);
  put_u32(0x3997d0, CAMERA);
  put_vec4(CAMERA + OTS_CAMERA_POSITION, Vec4{0, 0, 0, 0});
  struct Case {
    const char* name;
    Vec4 at, view;
    f32 score;
  };
  // In the second case the dot product of the direction (1, 0, 0) and the view is 0.5, and the
  // distance 10 grows to 160, a factor of 16, which is 1 over 0.5 to the fourth power. The view
  // vector is used as given; normalised, it would make the cosine about 0.71.
  const Case cases[] = {
      {"straight ahead: its distance", {0, 8, 0, 1}, {0, 1, 0, 0}, 8.0f},
      {"cosine one half: sixteen times", {10, 0, 0, 1}, {0.5f, 0.5f, 0, 0}, 160.0f},
      {"behind the camera", {0, -8, 0, 1}, {0, 1, 0, 0}, 1.0e9f},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    put_vec4(target + LO_POSITION, t.at);
    put_vec4(CAMERA + OTS_CAMERA_VIEW_DIR, t.view);
    EXPECT_EQ(obj_target_score(ctx, target), t.score);
  }
  put_u32(0x3997d0, 0);
  EXPECT_EQ(obj_target_score(ctx, target), 1.0e9f) << "no camera";
  // 1.0e9 is 1953125 times 2 to the 9th and fits a single float exactly, so the comparisons with
  // it need no tolerance.
  EXPECT_EQ(f32_bits(1.0e9f), 0x4e6e6b28u);
}

TEST_F(LobjSteeringTest, EntriesDoTheirWork) {
  with_model();
  // The three addresses are set-up, update and reset, called in that order on one record. The
  // expected numbers are those of placement mode: speed limit 130, and a damping of 0.9 that takes
  // 10 to 9.
  call<void>(0x1840d0, rec, owner, 1);
  EXPECT_EQ(get_u32(rec + SREC_MODE), 1u);
  EXPECT_EQ(get_f32(rec + SREC_MAX_SPEED), 130.0f);
  put_vec4(rec + SREC_VELOCITY, Vec4{0, 0, 10, 0});
  call<void>(0x184dd0, rec, 0.1f);
  EXPECT_EQ(get_vec4(rec + SREC_VELOCITY)[2], 9.0f);
  call<void>(0x1841e0, rec);
  EXPECT_EQ(get_vec4(rec + SREC_VELOCITY)[2], 0.0f);
}

}  // namespace
}  // namespace co_test
