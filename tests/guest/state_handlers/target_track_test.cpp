// The target-track state: the near or far clip by the target's distance, the far clip's turns
// towards the evaluated heading (worked out again on a timer or when the target moves), the
// damping, and the effect handle it releases.
#include "guest/effects/effects.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/null_page.h"

namespace sh_test {
namespace target_track_test {

constexpr u32 ENTER = 0x131190, UPDATE = 0x131330, EXIT = 0x131780, READ = 0x1317c0;
constexpr u32 FX_OPS = 0x01f50000, ANGLES = 0x5d6800;
constexpr u32 NEAR_CLIP = 21, FAR_CLIP = 22;
constexpr u32 NO_NAVIGATION = 2;  // the evaluation's answer without a loaded resource

class TargetTrack : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    put_u32(o.o + 8, CLASS_CONTROLLED_OBJECT);
    t = large_object(1);
    put_u32(o.o + LOBJ_TARGET_3544, t.o);
    put_f32(o.def + LDEF_TURN_RATE, 90.0f);
    stub(op(LOBJ_OP_GAIT_SLOW), NEAR_CLIP);
    stub(op(LOBJ_OP_GAIT_MIDDLE), FAR_CLIP);
    data({4, 0, f32_bits(2.0f)});
    EXPECT_EQ(read(READ), 1u);
  }
  // One frame of 0.1 s with the target at x on the x axis; the velocity is reset to (10, 0).
  void frame_at(f32 x) {
    put_vec4(t.o + LOBJ_POSITION, {x, 0, 0, 1});
    put_vec4(o.o + LOBJ_VELOCITY, {10, 0, 0, 0});
    log.clear();
    EXPECT_EQ(call<s32>(UPDATE, 0u, RUNNER, 0.1f), -1);
  }
  bool reaimed(f32 timer_before) {
    const f32 timer = get_f32(P + TRACK_TIMER);
    return timer != timer_before - 0.1f && timer >= 0.25f && timer < 0.5f;
  }
  Obj t;
};

TEST_F(TargetTrack, TheEntryClipGivesWayToTheNearOrFarClip) {
  EXPECT_EQ(get_u32(P + TRACK_ANIM), 4u);
  EXPECT_EQ(get_f32(P + TRACK_RATE), 2.0f);
  put_f32(P + TRACK_TIMER, 9.0f);
  put_u32(P + TRACK_EFFECT, 77);
  EXPECT_EQ(call<s32>(ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{4, 0xffffffff, 0, 2.0f}}));
  EXPECT_EQ(get_f32(P + TRACK_TIMER), 0.0f);
  EXPECT_EQ(get_u32(P + TRACK_EFFECT), 0u);  // the model names no effect bone
  frame_at(15.0f);  // 15 away exactly: far
  EXPECT_EQ(clips(), (std::vector<Clip>{{FAR_CLIP, 0xffffffff, 1, 1.0f}}));
  EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY), 4.0f, 1e-6f);  // damped by 0.1 s x 6
  frame_at(14.0f);  // near: the clip changes again
  EXPECT_EQ(clips(), (std::vector<Clip>{{NEAR_CLIP, 0xffffffff, 1, 1.0f}}));
  frame_at(13.0f);  // still near: no new clip
  EXPECT_TRUE(clips().empty());
  call<s32>(EXIT, 0u, RUNNER);
}

TEST_F(TargetTrack, TheExitReleasesTheEffectHandleByStoppingItsEffect) {
  // The handle registry with one effect object (its table, game data, of quiet stand-ins).
  for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
  sc2_test::plant_effects(ctx, FX_OPS, {9}, 1);
  put_vec4(ANGLES, {0, 0, 0, 0});
  const s32 id = guest::handle_create(ctx, 9, o.o + LOBJ_POSITION, ANGLES, 0u, 0u, -1.0f);
  ASSERT_EQ(sc2_test::live_effects().size(), 1u);
  const u32 effect = sc2_test::live_effects()[0].object;
  put_u32(P + TRACK_EFFECT, u32(id));
  EXPECT_EQ(get_u8(effect + guest::EOBJ_GROUP + guest::FI_STOP), 0u);
  call<s32>(EXIT, 0u, RUNNER);
  // Stopped, the effect runs out before the registry takes its record back.
  EXPECT_EQ(get_u8(effect + guest::EOBJ_GROUP + guest::FI_STOP), 1u);
  EXPECT_EQ(sc2_test::live_effects().size(), 1u);
}

TEST_F(TargetTrack, TheFarClipReaimsOnItsTimerOrWhenTheTargetMoves) {
  call<s32>(ENTER, 0u, RUNNER);
  frame_at(20.0f);  // the first far frame re-aims at once
  EXPECT_TRUE(reaimed(0.0f));
  EXPECT_EQ(get_u32(P + TRACK_RESULT), NO_NAVIGATION);
  EXPECT_EQ(get_vec4(P + TRACK_LAST), (test::Vec4{20, 0, 0, 1}));
  // Without navigation the evaluated heading is the bearing of the target (+x: pi/2); the turn
  // takes 0.1 s x pi/2 (90 degrees/s) of the difference.
  EXPECT_EQ(get_f32(P + TRACK_HEADING), 1.5707964f);
  ASSERT_EQ(count(op(52)), 1u);
  const u32 m = last(op(52)).a[1];
  EXPECT_NEAR(std::atan2(get_f32(m + 4), get_f32(m)), 0.24674011f, 1e-5f);
  // Moved less than 1: the timer runs down; moved exactly 1: re-aimed.
  f32 timer = get_f32(P + TRACK_TIMER);
  frame_at(20.5f);
  EXPECT_EQ(get_f32(P + TRACK_TIMER), timer - 0.1f);
  EXPECT_EQ(get_vec4(P + TRACK_LAST), (test::Vec4{20, 0, 0, 1}));
  EXPECT_EQ(count(op(52)), 1u);
  timer = get_f32(P + TRACK_TIMER);
  frame_at(21.0f);
  EXPECT_TRUE(reaimed(timer));
  EXPECT_EQ(get_vec4(P + TRACK_LAST), (test::Vec4{21, 0, 0, 1}));
  // The timer running out re-aims without a move.
  put_f32(P + TRACK_TIMER, 0.0f);
  frame_at(21.0f);
  EXPECT_TRUE(reaimed(0.0f));
}

TEST_F(TargetTrack, TheNearClipNeitherTurnsNorTimes) {
  call<s32>(ENTER, 0u, RUNNER);
  put_f32(P + TRACK_HEADING, 1.0f);
  put_f32(P + TRACK_TIMER, 0.3f);
  frame_at(3.0f);
  EXPECT_EQ(count(op(52)), 0u);
  EXPECT_EQ(get_f32(P + TRACK_TIMER), 0.3f);
  EXPECT_NEAR(get_f32(o.o + LOBJ_VELOCITY), 4.0f, 1e-6f);
}

TEST_F(TargetTrack, NoTargetOrAnotherClassLeavesTheMotion) {
  put_u32(o.o + LOBJ_TARGET_3544, 0);
  frame_at(20.0f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f);
  put_u32(o.o + LOBJ_TARGET_3544, t.o);
  put_u32(o.o + 8, CLASS_LARGE_OBJECT);
  frame_at(20.0f);
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 10.0f);
  EXPECT_TRUE(clips().empty());
}

// The effect follows the bone of list 1 and is aimed at the target: at a large object's top (its
// position raised by its definition's height) when it has no model, at where it stands when it
// is of another class, whatever words that class keeps where a large object keeps its model and
// definition (here one that names low memory).
TEST_F(TargetTrack, TheEffectIsAimedAtATargetOfAnotherClassWhereItStands) {
  // The object's model: an instance whose resource names bone 0 in list 1, one bone matrix.
  const u32 inst = o.o + 0x3a00, res = o.o + 0x3c00, bones = o.o + 0x3e00;
  give_instance(o);
  put_u32(inst + guest::MINST_RESOURCE, res);
  put_u32(inst + guest::MINST_BONE_MATRICES, bones);
  put_u32(inst + guest::MINST_BONES, 1);
  put_mat4(bones, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  put_u32(res + guest::ANIM_RES_SKELETON, 0x40);
  put_u32(res + 0x40 + guest::ANIM_SKEL_INDEX, 0x40);
  const u32 index = res + 0x80;
  put_words(index + guest::ANIM_INDEX_LIST_COUNT, {2, 0x20});
  put_words(index + 0x20, {0, 0x10});
  put_words(index + 0x30, {1, 0});
  // The effect the state holds.
  for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
  sc2_test::plant_effects(ctx, FX_OPS, {9}, 1);
  put_vec4(ANGLES, {0, 0, 0, 0});
  const s32 id = guest::handle_create(ctx, 9, o.o + LOBJ_POSITION, ANGLES, 0u, 0u, -1.0f);
  ASSERT_EQ(sc2_test::live_effects().size(), 1u);
  const Obj other = large_object(2, CLASS_SCRIPT_TYPE17);
  struct Case {
    const char* what;
    u32 target, descriptor;
  } cases[] = {
      {"a large object of no model", t.o, CLASS_LARGE_OBJECT},
      {"an object of another class", other.o, CLASS_SCRIPT_TYPE17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put_u32(k.target + 8, k.descriptor);
    put_u32(k.target + LOBJ_MODEL, 0);
    if (k.target == other.o) put_u32(k.target + LOBJ_DEF, 0x10);
    put_u32(o.o + LOBJ_TARGET_3544, k.target);
    put_u32(P + TRACK_EFFECT, u32(id));
    put_vec4(k.target + LOBJ_POSITION, {20, 0, 0, 1});
    const size_t placed_before = count(FX_OPS + guest::GOBJ_SLOT_SET_MATRIX);
    const test::NullPageExpected page;
    EXPECT_EQ(call<s32>(UPDATE, 0u, RUNNER, 0.1f), -1);
    EXPECT_EQ(page.reached(), 0u);
    EXPECT_EQ(count(FX_OPS + guest::GOBJ_SLOT_SET_MATRIX), placed_before + 1);  // placed
  }
}

}  // namespace target_track_test
}  // namespace sh_test
