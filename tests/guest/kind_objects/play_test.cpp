// Every kind made by kobj_create and flown through the game's tables: the documented tables hold
// words of the family's code that no registration knows (kind_tables.h), the binding step binds
// them, and each object is initialised through its table's +56 and updated through the update's
// slot for several frames, each along its own motion: kind 0 ballistic, 1 homing, 2 leading a
// large object, 3 head and tail, 4 winding up then launching, 5 drawn flipped once sent back, 6
// speeding up in a straight line, 7 on its curve, 8 with a growing sphere. A shot of three
// parts, drawn as the view pass draws it, its parts where it is. And a shot of a large object
// that hits collision bodies in flight: its owner is told each time and plays on.
//
// Stand-ins (kind_fixture.h's recorders) hold only the slots whose operations no document names
// or places: among them the game object's set-matrix operation, which places the object when its
// transform node moves, and the motion vector of kinds 3 and 4 (+64, the base's), which answers
// the head velocity here, as kind 5's own does.
#include <cmath>
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script_types_2/link_structure.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/script_types_4/st53.h"
#include "guest/state_classes_2/state_classes_2.h"
#include "guest/world/world_collision.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/kind_objects/kind_tables.h"
#include "tests/guest/world/coll_programs.h"

namespace kind_test {
namespace {

using test::Vec4;

constexpr u32 PLACEMENT = VECS + 0x200, FN_LARGE = 0x0eb000, RISE_INIT = 0x391cf0;
constexpr s32 ROW_ID = 41;
constexpr f32 GRAVITY = 10.0f, SPEED = 10.0f, RANGE = 20.0f, LENGTH = 2.0f;

f32 length3(const Vec4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec4 minus(const Vec4& a, const Vec4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], 0}; }

class KindPlay : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    script_test::plant_helper_tables();  // the real transform nodes: they place the objects
    kslot_pool_reset(ctx);
    recorders(KOB0_VTABLE_ADDRESS, FN_K0);
    recorders(KOB3_VTABLE_ADDRESS, FN_K3);
    kind_tables::plant();
    for (u32 w : kind_tables::unregistered_words()) ASSERT_FALSE(guest_function_exists(w)) << std::hex << w;
    bind_tables({{kind_tables::CODE_BEGIN, kind_tables::CODE_END},
                 {kind_tables::KIND48_CODE_BEGIN, kind_tables::KIND48_CODE_END}});
    row3(ROW_ID);
    put_u32(DEF + KDEF_ROW_ID, u32(ROW_ID));
    put_u32(DEF + KDEF_EFFECT, 0xffffffff);
    put_f32(DEF + KDEF_LIFETIME, 100.0f);
    put_f32(DEF + KDEF_SPEED, SPEED);
    put_f32(DEF + KDEF_RANGE, RANGE);
    put_f32(DEF + KDEF_GRAVITY, GRAVITY);
    put_f32(DEF + KDEF_LENGTH, LENGTH);
    put_f32(DEF + KDEF_DEFLECT_DIVISOR, 1.0f);
    // At the origin, level, facing -y.
    put_mat4(PLACEMENT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    // The base's motion vector answers the head velocity of the object the pool makes first.
    answers[{block(0), KOB_SLOT_MOTION}] = block(0) + K3_VELOCITY;
  }

  u32 create(u32 kind, u32 target = 0, u32 aux = 0) {
    put_u32(DEF + KDEF_KIND, kind);
    return kobj_create(ctx, 0, PLACEMENT, target, DEF, aux, -1, -1, 0, 1.0f, -1.0f, -1.0f, 0.0f,
                       0.0f, 0.0f);
  }
  // One frame: the update through the object's table, as the update pass calls it.
  void fly(u32 o, f32 dt) { ps2_invoke<void>(ctx, slot_of(o, kind_tables::UPDATE_SLOT), o, dt); }
  static u32 slot_of(u32 o, u32 slot) { return cxx_vslot(o, slot, KOB_VTABLE); }
  Vec4 position(u32 o) { return get_vec4(o + KOB_POSITION); }
  u32 target_at(u32 i, Vec4 at) {
    const u32 t = bare(i, 0, at);
    put_u32(t + KOB_DESCRIPTOR, script_test::GAME_OBJECT_CLASS);
    return t;
  }
};

// Each kind's object is built in the first slot's block with its own table, initialised through
// it (the definition, the lifetime, state 0) and updated through it.
TEST_F(KindPlay, EveryKindIsMadeInitialisedAndUpdatedThroughItsOwnTable) {
  const u32 tables[KOB_KIND_COUNT] = {KOB0_VTABLE_ADDRESS, KOB1_VTABLE_ADDRESS, KOB2_VTABLE_ADDRESS,
                                      KOB3_VTABLE_ADDRESS, KOBJ4_VTABLE,        KOB5_VTABLE_ADDRESS,
                                      KOB6_VTABLE_ADDRESS, KOB7_VTABLE_ADDRESS, KOBJ8_VTABLE};
  call<void>(RISE_INIT);
  for (u32 kind = 0; kind < KOB_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kind);
    kslot_pool_reset(ctx);
    const u32 o = create(kind);
    ASSERT_EQ(o, block(0));
    EXPECT_EQ(get_u32(o + KOB_VTABLE), tables[kind]);
    EXPECT_EQ(get_u32(o + KOB_DEFINITION), DEF);
    EXPECT_EQ(get_u32(o + KOB_ROW3), ROW);
    EXPECT_EQ(get_f32(o + KOB_LIFETIME), 100.0f);
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT);
    for (int i = 0; i < 3; ++i) fly(o, 0.25f);
    // Kind 4's base update waits for its wind-up: its own clock runs instead.
    EXPECT_EQ(get_f32(o + (kind == 4 ? guest::state_classes_2::WKO_TIME : KOB_AGE)), 0.75f);
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT);
  }
}

// Kind 0 (and kind 8 on it): the velocity's z falls by gravity times the running time, and each
// frame moves the object by the velocity times the step; kind 8's sphere grows by its rate.
TEST_F(KindPlay, Kind0FliesItsArcAndKind8GrowsItsSphere) {
  put_f32(DEF + KOBJ8_DEF_START, 3.0f);
  put_f32(DEF + KOBJ8_DEF_RATE, 2.0f);
  for (u32 kind : {0u, 8u}) {
    SCOPED_TRACE(kind);
    kslot_pool_reset(ctx);
    const u32 o = create(kind);
    // No target: straight ahead at the range, back at the start height after 20 / 10 s.
    EXPECT_EQ(get_f32(o + KOB_FLIGHT_TIME), 2.0f);
    EXPECT_NEAR(get_vec4(o + K0_AIM)[1], -RANGE, 1e-5f);
    const Vec4 launch = get_vec4(o + K0_LAUNCH_VELOCITY);
    EXPECT_NEAR(launch[1], -SPEED, 1e-4f);
    EXPECT_NEAR(launch[2], GRAVITY * 2.0f / 2.0f, 1e-4f);
    const f32 dt = 0.5f;
    for (int i = 1; i <= 3; ++i) {
      const Vec4 before = position(o);
      fly(o, dt);
      const Vec4 v = get_vec4(o + K0_VELOCITY);
      EXPECT_NEAR(v[2], launch[2] - GRAVITY * dt * f32(i), 1e-4f) << i;
      EXPECT_EQ(v[1], launch[1]) << i;
      for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(position(o)[k] - before[k], v[k] * dt, 1e-4f) << i;
      if (kind == 8) {
        EXPECT_EQ(get_f32(o + KOBJ8_RADIUS), 1.0f + 2.0f * dt * f32(i)) << i;
      }
    }
    if (kind == 8) {
      EXPECT_EQ(get_f32(o + KOBJ8_DEF_VALUE), 3.0f);
    }
  }
}

// Kind 1 leaves straight for its target; when the target moves it turns by at most its rate a
// second (slowing as it turns) until it flies straight at it at its speed again.
TEST_F(KindPlay, Kind1TurnsTowardsItsTargetByItsRate) {
  put_f32(DEF + KDEF_TURN_RATE, 90.0f);
  const u32 target = target_at(3, {10, 0, 0, 1});
  const u32 o = create(1, target);
  EXPECT_EQ(get_u32(o + KOB_TARGET), target);
  const Vec4 v0 = get_vec4(o + K0_VELOCITY);
  EXPECT_NEAR(v0[0], SPEED, 1e-4f);
  EXPECT_NEAR(v0[1], 0.0f, 1e-4f);
  put_vec4(target + KOB_POSITION, {10, 20, 0, 1});
  const f32 dt = 0.25f, limit = 90.0f * dt * 3.1415927f / 180.0f;
  auto off_target = [&] {  // the angle between the velocity and the line to the target
    const Vec4 v = get_vec4(o + K0_VELOCITY), d = minus(get_vec4(target + KOB_POSITION), position(o));
    const f32 cosine = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / (length3(v) * length3(d));
    return std::acos(std::fmin(1.0f, cosine));
  };
  EXPECT_GT(off_target(), 2.0f * limit);
  int turning = 0;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    const f32 before = off_target();
    const Vec4 was = get_vec4(o + K0_VELOCITY);
    fly(o, dt);
    const Vec4 v = get_vec4(o + K0_VELOCITY);
    if (before <= limit - 1e-3f) {  // within one step's turn: straight at it at its speed
      EXPECT_NEAR(off_target(), 0.0f, 1e-3f);
      EXPECT_NEAR(length3(v), SPEED, 1e-4f);
      break;
    }
    ++turning;
    const f32 turned = std::acos((was[0] * v[0] + was[1] * v[1]) / (length3(was) * length3(v)));
    EXPECT_NEAR(turned, limit, 0.05f);
    EXPECT_LT(off_target(), before);
    EXPECT_LT(length3(v), SPEED);
  }
  EXPECT_GE(turning, 2);
  EXPECT_NEAR(off_target(), 0.0f, 1e-3f);
}

// Kind 2 aims where a moving large object will be when the shot arrives: the intercept of a
// target 20 ahead crossing at 5 a second with a shot at 10 is 2.3094 s away, 11.547 across.
TEST_F(KindPlay, Kind2LeadsAMovingLargeObject) {
  put_f32(DEF + KDEF_RANGE, 50.0f);
  recorders(LARGE_VT, FN_LARGE);
  const u32 target = large(20, {0, -20, 0, 1});
  put_vec4(target + LO_VELOCITY, {5, 0, 0, 0});
  const u32 o = create(2, target);
  const Vec4 aim = get_vec4(o + K0_AIM);
  EXPECT_NEAR(aim[0], 11.547f, 1e-3f);
  EXPECT_NEAR(aim[1], -20.0f, 1e-4f);
  EXPECT_NEAR(get_f32(o + KOB_FLIGHT_TIME), 2.3094f, 1e-3f);
  // Its motion vector, through its own table's slot, is its velocity.
  EXPECT_EQ(ps2_invoke<u32>(ctx, slot_of(o, KOB_SLOT_MOTION), o), o + K0_VELOCITY);
  const f32 across = SPEED * 11.547f / 23.094f, ahead = -SPEED * 20.0f / 23.094f;
  for (int i = 1; i <= 4; ++i) {
    fly(o, 0.5f);
    const f32 t = get_f32(o + KOB_RUN_TIME);
    EXPECT_NEAR(position(o)[0], across * t, 1e-3f) << i;
    EXPECT_NEAR(position(o)[1], ahead * t, 1e-3f) << i;
  }
}

// Kinds 3 and 5: the head flies the arc with the tail one length behind it; kind 5, sent back
// by its owner id's reversal (its own motion and deflection slots), flies back and draws itself
// flipped end over end through its own draw-matrix slot.
TEST_F(KindPlay, Kind3KeepsItsTailAndKind5DrawsFlippedOnceSentBack) {
  for (u32 kind : {3u, 5u}) {
    SCOPED_TRACE(kind);
    kslot_pool_reset(ctx);
    const u32 o = create(kind);
    const Vec4 launch = get_vec4(o + K3_LAUNCH_VELOCITY);
    EXPECT_NEAR(launch[2], GRAVITY, 1e-4f);
    for (int i = 1; i <= 4; ++i) {
      fly(o, 0.25f);
      EXPECT_NEAR(length3(minus(get_vec4(o + K3_TAIL), position(o))), LENGTH, 1e-3f) << i;
      EXPECT_NEAR(get_vec4(o + K3_VELOCITY)[2], launch[2] - GRAVITY * get_f32(o + KOB_RUN_TIME), 1e-4f);
      EXPECT_LT(position(o)[1], 0.0f);
    }
    EXPECT_EQ(get_f32(o + K3_TAIL_TIME), get_f32(o + KOB_AGE));
    if (kind != 5) continue;
    ps2_invoke<void>(ctx, slot_of(o, KOB_SLOT_DRAW_MATRIX), o, OUT);
    const test::Mat4 fresh = get_mat4(OUT);
    const Vec4 v = get_vec4(o + K3_VELOCITY);
    kobj_reverse_by_owner_id(ctx, 0, 0.0f);
    EXPECT_EQ(get_u8(o + K5_DEFLECTED), 1u);
    const Vec4 back = get_vec4(o + K3_VELOCITY);
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(back[k], -v[k], 1e-3f) << k;
    const f32 y = position(o)[1];
    fly(o, 0.25f);
    EXPECT_GT(position(o)[1], y);  // on its way back
    const test::Mat4 world = get_mat4(o + KOB_MATRIX);
    ps2_invoke<void>(ctx, slot_of(o, KOB_SLOT_DRAW_MATRIX), o, OUT);
    const test::Mat4 flipped = get_mat4(OUT);
    EXPECT_NE(flipped, fresh);
    // Half a turn about x, then about y: rows 0 and 1 reversed, row 2 and the position kept.
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_NEAR(flipped[0][k], -world[0][k], 1e-5f) << k;
      EXPECT_NEAR(flipped[1][k], -world[1][k], 1e-5f) << k;
      EXPECT_NEAR(flipped[2][k], world[2][k], 1e-5f) << k;
    }
    EXPECT_EQ(flipped[3], world[3]);
  }
}

// Kind 0's table keeping KindObject's draw-matrix word at +104 (and the tables built from it):
// the word is the base's operation, which the kinds inherit. It is bound, with one line naming
// kind 0's operation, and each kind's draw-matrix call through its table draws the base's form
// (D = R(pi/2, 0, pi) x world, the translation kept), not kind 0's spin.
TEST_F(KindPlay, KindsKeepingTheBasesDrawMatrixWordDrawTheBasesForm) {
  const u32 word = kind_tables::held(KOB_VTABLE_ADDRESS, KOB_SLOT_DRAW_MATRIX);
  put_u32(KOB0_VTABLE_ADDRESS + KOB_SLOT_DRAW_MATRIX, word);
  testing::internal::CaptureStderr();
  bind_tables({{kind_tables::CODE_BEGIN, kind_tables::CODE_END},
               {kind_tables::KIND48_CODE_BEGIN, kind_tables::KIND48_CODE_END}});
  const std::string said = testing::internal::GetCapturedStderr();
  std::string draw;
  for (size_t at = said.find("draw_matrix"); at != std::string::npos; at = said.find("draw_matrix", at)) {
    const size_t begin = said.rfind('\n', at) + 1, end = said.find('\n', at) + 1;
    draw += said.substr(begin, end - begin);
    at = end;
  }
  EXPECT_EQ(draw, "[bind] kobj0_get_draw_matrix: table 0x003943f0 keeps the word of its ancestor "
                  "0x00394500 at +104 (0x00189f00): kobj_get_draw_matrix is bound\n");
  const char* name = nullptr;
  ASSERT_NE(guest_bound_find(word, &name), nullptr);
  EXPECT_STREQ(name, "kobj_get_draw_matrix");
  put_f32(DEF + KDEF_SPIN, 2.0f);  // kind 0's own form would turn and lift the object
  const test::Vec4 rows[3] = {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}};
  for (u32 kind : {0u, 1u, 2u, 6u, 7u}) {
    SCOPED_TRACE(kind);
    kslot_pool_reset(ctx);
    const u32 o = create(kind);
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
    put_f32(o + KOB_RUN_TIME, 0.5f);
    put_mat4(OUT, {});
    ps2_invoke<void>(ctx, slot_of(o, KOB_SLOT_DRAW_MATRIX), o, OUT);
    const test::Mat4 d = get_mat4(OUT);
    for (u32 r = 0; r < 3; ++r)
      for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(d[r][i], rows[r][i], 1e-5f) << r << "," << i;
    EXPECT_EQ(d[3], (test::Vec4{1, 2, 3, 1}));
  }
}

// Kind 4 winds up for 1.25 s (with steps of 0.125 s the launch comes in the 10th update) and
// then flies as kind 3.
TEST_F(KindPlay, Kind4WindsUpThenLaunches) {
  using namespace guest::state_classes_2;
  call<void>(RISE_INIT);
  const u32 o = create(4);
  const Vec4 start = position(o);
  for (int i = 1; i <= 9; ++i) {
    fly(o, 0.125f);
    EXPECT_TRUE(get_f32(o + WKO_STAGE1) > 0.0f || get_f32(o + WKO_STAGE2) > 0.0f ||
                get_f32(o + WKO_STAGE3) > 0.0f) << i;
    EXPECT_EQ(get_vec4(o + K3_VELOCITY), (Vec4{0, 0, 0, 0})) << i;
  }
  EXPECT_EQ(get_f32(o + WKO_STAGE1), 0.0f);
  EXPECT_NE(position(o), start);  // posed by the wind-up
  fly(o, 0.125f);
  EXPECT_EQ(get_f32(o + WKO_STAGE3), 0.0f);
  EXPECT_NE(get_vec4(o + K3_LAUNCH_VELOCITY), (Vec4{0, 0, 0, 0}));  // launched
  const Vec4 launched = position(o);
  fly(o, 0.125f);
  const Vec4 moved = minus(position(o), launched);
  EXPECT_GT(length3(moved), 0.5f);
  EXPECT_NEAR(length3(minus(get_vec4(o + K3_TAIL), position(o))), LENGTH, 1e-3f);
}

// Kind 6 starts at 2 and gains v^2 dt / 4 a step below the definition's speed, in a straight line
// it never turns from.
TEST_F(KindPlay, Kind6SpeedsUpInAStraightLine) {
  put_f32(DEF + KDEF_SPEED, 100.0f);
  const u32 o = create(6);
  const test::Mat4 placed = get_mat4(o + KOB_MATRIX);
  f32 v = get_f32(o + KOB_SPEED);
  EXPECT_NEAR(v, 2.0f, 1e-5f);
  const f32 dt = 0.1f;
  const f32 documented[] = {2.1f, 2.21025f};
  for (int i = 1; i <= 4; ++i) {
    const Vec4 before = position(o);
    fly(o, dt);
    v = v + v * v * dt / 4.0f;
    EXPECT_NEAR(get_f32(o + KOB_SPEED), v, 1e-5f) << i;
    if (i <= 2) {
      EXPECT_NEAR(get_f32(o + KOB_SPEED), documented[i - 1], 1e-5f) << i;
    }
    const Vec4 step = minus(position(o), before);
    EXPECT_NEAR(step[1], -v * dt, 1e-5f) << i;  // straight ahead
    EXPECT_EQ(step[0], 0.0f) << i;
    EXPECT_EQ(step[2], 0.0f) << i;
  }
  for (int r = 0; r < 3; ++r) EXPECT_EQ(get_mat4(o + KOB_MATRIX)[r], placed[r]) << r;
}

// Kind 7 lays a curve of four points to a target 32 away, bent sideways at random beyond 20, and
// follows it at its speed: half way in time it is at the curve's middle, (P0 + 3 P1 + 3 P2 + P3) / 8.
TEST_F(KindPlay, Kind7FollowsItsCurve) {
  put_f32(DEF + KDEF_SPEED, 8.0f);
  const u32 target = target_at(3, {0, -32, 0, 1});
  const u32 o = create(7, target);
  EXPECT_EQ(get_f32(o + KOB_RANGE), 32.0f);
  Vec4 p[4];
  for (u32 i = 0; i < 4; ++i) p[i] = get_vec4(o + K7_POINTS + 16 * i);
  EXPECT_EQ(p[3], get_vec4(o + K0_AIM));
  EXPECT_NE(length3({p[1][0], 0, p[1][2], 0}), 0.0f);  // bent sideways
  EXPECT_NE(length3({p[2][0], 0, p[2][2], 0}), 0.0f);
  for (int i = 0; i < 4; ++i) fly(o, 0.5f);  // 2 s at 8 a second: half of the 32
  for (u32 k = 0; k < 3; ++k)
    EXPECT_NEAR(position(o)[k], (p[0][k] + 3 * p[1][k] + 3 * p[2][k] + p[3][k]) / 8.0f, 1e-3f) << k;
}

// The three-part shot's draw resource (the auxiliary record's), by offsets in its file, prepared:
// its parts drawing nothing of their own (empty element lists), each with its matrix relative to
// the shot and the box its piece takes.
constexpr u32 PART_LIST = 0x100, PART_ELEMENTS = 0x180, PART_AT = 0x200;
const test::Mat4 PART_MATRICES[3] = {
    {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1.5f, 0, 0.5f, 1}}},
    {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, -2, 0, 1}}},
};

// a x b in the row-vector order of the math library.
test::Mat4 product(const test::Mat4& a, const test::Mat4& b) {
  test::Mat4 out{};
  for (u32 r = 0; r < 4; ++r)
    for (u32 i = 0; i < 4; ++i)
      for (u32 k = 0; k < 4; ++k) out[r][i] += a[r][k] * b[k][i];
  return out;
}

class KindPlayParts : public KindPlay {
 protected:
  void SetUp() override {
    KindPlay::SetUp();
    test::plant_holder(AUX_RECORD, RES_CLASS_DRAW, RESOURCE);
    put_u32(RESOURCE + DRES_PART_COUNT, 3);
    put_u32(RESOURCE + DRES_PARTS, PART_LIST);
    const f32 box[6] = {-1, -1, -1, 1, 1, 1};
    for (u32 j = 0; j < 6; ++j) put_f32(RESOURCE + DRES_BOX_MIN + 4 * j, box[j]);
    put_f32(RESOURCE + DRES_RADIUS, 2.5f);
    put_u32(RESOURCE + PART_ELEMENTS + DELIST_COUNT, 0);
    for (u32 i = 0; i < 3; ++i) {
      const u32 part = PART_AT + 0x100 * i;
      put_u32(RESOURCE + PART_LIST + 4 * i, part);
      put_mat4(RESOURCE + part + KOB_PART_MATRIX, PART_MATRICES[i]);
      put_vec4(RESOURCE + part + DPART_BOX_MIN, {-0.5f, -0.5f, -0.5f, 0});
      put_vec4(RESOURCE + part + DPART_BOX_MAX, {0.5f, 0.5f, 0.5f, 0});
      put_u32(RESOURCE + part + DPART_ELEMENTS, PART_ELEMENTS);
    }
    prepare_resource();
    // Turned a quarter about the up axis: it flies along +x.
    put_mat4(PLACEMENT, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 4, 1}}});
  }
  // The view pass's call for a camera that sees the shot, through its volume's draw record.
  void view_pass_draws(u32 o) {
    const u32 volume = get_u32(o + KOB_VOLUME);
    ASSERT_NE(volume, 0u);
    cxx_pmf_invoke<void>(ctx, volume + KOB_VOLUME_DRAW, o, CAMERA, 0u);
  }
  std::vector<test::Mat4> attachments(u32 o) {
    std::vector<test::Mat4> out;
    for (u32 i = 0; i < 3; ++i) out.push_back(get_mat4(o + KOB_ATTACH_MATRICES + 64 * i));
    return out;
  }
  // Each part's matrix times the shot's world matrix as it is now.
  void expect_parts_at_the_shot(u32 o) {
    const test::Mat4 world = get_mat4(o + KOB_MATRIX);
    const auto at = attachments(o);
    for (u32 i = 0; i < 3; ++i) {
      const test::Mat4 want = product(PART_MATRICES[i], world);
      for (u32 r = 0; r < 4; ++r)
        for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(at[i][r][k], want[r][k], 1e-5f) << i << ": " << r << "," << k;
    }
  }
  static constexpr u32 CAMERA = OUT + 0x800;
};

// A kind-6 shot of three parts flies; each draw hands over the parts' matrices times the world
// matrix the shot has then, so its parts are drawn where it is, not where it was launched.
TEST_F(KindPlayParts, AShotOfThreePartsThatHasFlownDrawsThemWhereItIs) {
  const u32 o = create(6, 0, AUX_RECORD);
  ASSERT_EQ(get_u32(o + KOB_ATTACH_COUNT), 3u);
  const Vec4 launched = position(o);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    fly(o, 0.25f);
    view_pass_draws(o);
    expect_parts_at_the_shot(o);
    EXPECT_EQ(get_u32(o + KOB_DRAW_ITEM + DITEM_PART_MATRIX), o + KOB_ATTACH_MATRICES + 2 * 64)
        << "the last part drawn with its attachment matrix";
  }
  EXPECT_GT(position(o)[0] - launched[0], 1.0f) << "it flew along +x";
  EXPECT_EQ(position(o)[1], launched[1]);
}

// Broken into pieces (state 5), the shot's parts are where the pieces' bodies carry them: the
// update sets the matrices from the bodies, and the draw hands them over as they are.
TEST_F(KindPlayParts, ThePiecesOfABrokenShotDrawWhereTheirBodiesFell) {
  pool144_construct(ctx, STB1_PHYSICS_POOL);
  pool144_create(ctx, STB1_PHYSICS_POOL, 16);
  rigidbody_blocks_init(ctx, STB1_PHYSICS_POOL);
  stb1_body_pool_init(ctx);
  const u32 o = create(6, 0, AUX_RECORD);
  fly(o, 0.25f);
  view_pass_draws(o);
  kobj_make_pieces(ctx, o);
  ASSERT_EQ(get_u32(o + KOB_STATE), KOB_STATE_PIECES);
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    const auto before = attachments(o);
    fly(o, 0.25f);
    const auto fell = attachments(o);
    for (u32 i = 0; i < 3; ++i) EXPECT_LT(fell[i][3][2], before[i][3][2]) << i << ": the piece fell";
    view_pass_draws(o);
    EXPECT_EQ(attachments(o), fell) << "the bodies' matrices are kept";
  }
}


// A large object's kind-0 shot flies through the bodies of two collision bodies (ScriptType31),
// each in the world's collision tree on the line the shot flies along in one frame: on each hit
// the shot sends the body's object its hit, which it takes, and tells its owner through the
// owner's message operation. The owner, a large object made by its constructor, does not take
// the notice and passes it on to the message's default handling; the notice has no class table,
// so that is left out, with one line for its code however often it comes, and the shot flies on.
//
// The large object's table (0x393c70) holds lobj_handle_message's entry at +32 and, at +332 (the
// owner's damage scale, which the shot's set-up asks for and no document places), a stand-in
// answering 1.0; every other slot a word no registration knows, so nothing else may be reached.
// The collision bodies' table (0x393b30) holds st31_handle_message's entry at +32. The world of
// one present item whose root node holds the two sphere bodies is the level's collision data;
// no triangle is tested, so the segment program is taken as already selected.
class KindPlayOwner : public KindPlay {
 protected:
  static constexpr u32 OWNER = 0x7f0000, TARGETS = 0x7f4000, WORLD = 0x7e0000, ROOT = 0x7e1000;
  static constexpr u32 LINKS = 0x7e1800, SPHERES = 0x7e2000, LO_WORDS = 0x176400;
  static constexpr u32 FN_OWNER_SCALE = 0x0ec000;
  static constexpr u32 LO_TABLE_BYTES = 488;

  void SetUp() override {
    KindPlay::SetUp();
    for (u32 s = 0; s < LO_TABLE_BYTES; s += 4) {
      ASSERT_FALSE(guest_function_exists(LO_WORDS + s)) << std::hex << LO_WORDS + s;
      put_u32(LO_VTABLE_ADDRESS + s, LO_WORDS + s);
    }
    put_u32(LO_VTABLE_ADDRESS + GOBJ_SLOT_MESSAGE, 0x172cf0);
    put_u32(LO_VTABLE_ADDRESS + KOB_LO_SLOT_SCALE, FN_OWNER_SCALE);
    on_call(FN_OWNER_SCALE, [](GuestContext& c) { c.fpr[0].f = 1.0f; });
    put_u32(ST31_VTABLE + GOBJ_SLOT_MESSAGE, 0x167ae0);
    // What the owner's message operation is handed, and its answer, frame by frame.
    on_call(0x172cf0, [this](GuestContext& c) {
      const u32 o = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
      const u32 answer = lobj_handle_message(c, o, m);
      told.push_back({frame, o, get_u16(m + KMSG_KIND), answer});
      reg_set_u32(c, R_V0, answer);
    });
    for (u32 k = 0; k < LO_BYTES; k += 4) put_u32(OWNER + k, 0);
    lobj_ctor(ctx, OWNER);
    put_u32(OWNER + LO_DEFINITION, LARGE_DEF);  // its definition record: side 0
    world_test::plant_one_item_world(WORLD, ROOT);  // its root holds the bodies
    put_u32(VU0PROG_CURRENT, u32(COLL_VU0_SEGMENT));
    put_u8(DEF + KDEF_COLLIDES, 1);
  }

  // A collision body object whose static sphere of radius 0.5 at `at` meets the shot's scans.
  u32 target(u32 i, Vec4 at) {
    const u32 o = TARGETS + 0x400 * i, body = SPHERES + CB_BYTES * i, link = LINKS + CLNK_BYTES * i;
    for (u32 k = 0; k < 0x400; k += 4) put_u32(o + k, 0);
    st31_ctor(ctx, o);
    for (u32 k = 0; k < CB_BYTES; k += 4) put_u32(body + k, 0);
    put_u32(body + CB_OWNER, o);
    put_u32(body + CB_NODE, ROOT);
    put_u8(body + CB_STATIC, 1);
    put_u32(body + CB_MASK, KOB_COLL_BASE);
    put_u32(body + CB_KIND, SHAPE_SPHERE);
    put_vec4(body + CB_CENTRE, {at[0], at[1], at[2], 0});
    put_f32(body + CB_BOUND, 0.5f);
    put_f32(body + CB_SPHERE_RADIUS, 0.5f);
    put_u32(link + CLNK_RECORD, body);
    if (i == 0) {
      put_u32(ROOT + CN_BODY_HEAD, link);
    } else {
      put_u32(get_u32(ROOT + CN_BODY_TAIL) + CLNK_NEXT, link);
      put_u32(link + CLNK_PREV, get_u32(ROOT + CN_BODY_TAIL));
    }
    put_u32(ROOT + CN_BODY_TAIL, link);
    put_u32(ROOT + CN_BODY_COUNT, i + 1);
    return o;
  }

  struct Told {
    int frame;
    u32 object, code, answer;
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;
  int frame = 0;
};

TEST_F(KindPlayOwner, AShotWhoseFlightHitsSomethingTellsItsOwnerWhichPlaysOn) {
  // The arc of the shot (launch velocity (0, -10, 10), gravity 10, frames of 0.25 s) ends its
  // frames at y = -2.5, -5, -7.5, -10 and z = 1.875, 3.125, 3.75, 3.75: a body half way along
  // the second frame's line and one half way along the fourth's.
  target(0, {0, -3.75f, 2.5f, 1});
  target(1, {0, -8.75f, 3.75f, 1});
  testing::internal::CaptureStderr();
  put_u32(DEF + KDEF_KIND, 0);
  const u32 o = kobj_create(ctx, OWNER, PLACEMENT, 0, DEF, 0, -1, -1, 0, 1.0f, -1.0f, -1.0f, 0.0f,
                            0.0f, 0.0f);
  ASSERT_EQ(o, block(0));
  EXPECT_EQ(get_u32(o + KOB_OWNER), OWNER);
  std::vector<Vec4> at;
  for (frame = 1; frame <= 8; ++frame) {
    fly(o, 0.25f);
    at.push_back(position(o));
    EXPECT_EQ(get_f32(o + KOB_AGE), 0.25f * f32(frame)) << frame;
    EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_FLIGHT) << frame;
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, (std::vector<Told>{{2, OWNER, KON_KIND, 0}, {4, OWNER, KON_KIND, 0}}))
      << "each hit's notice, passed on by the owner: its default handling answers 0";
  EXPECT_EQ(said, "[msg] messages of code 26 carry no class table: calls through it are left out, "
                  "answering 0\n");
  // It flew on along its arc after each hit.
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i][1] - at[i - 1][1], -2.5f, 1e-4f) << i;
  EXPECT_NEAR(at[1][2], 3.125f, 1e-4f);
  EXPECT_NEAR(at[3][2], 3.75f, 1e-4f);
}

}  // namespace
}  // namespace kind_test
