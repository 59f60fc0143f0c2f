// The effect tasks: creators, stop method and steps, on the real task pool, effect handle
// registry, sound manager, collision queries over a planted world, distortion patches and tube
// strands.
#include <cfloat>

#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/effects/effects.h"
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/pooled_records/softbody.h"
#include "guest/render/render.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/world/world_collision.h"
#include "guest/world/world_image.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/attacher_tasks_test.h"
#include "tests/support/low_memory.h"

namespace startup_test {
namespace effect_tasks_cases {

constexpr u32 GROUNDFX_START = 0x19b7e0, ANCHORFX_START = 0x19bae0, ANCHORFX_STOP = 0x19ba90;
constexpr u32 VIEWFX_STEP = 0x19b600, GROUNDFX_STEP = 0x19b6a0, ANCHORFX_STEP = 0x19b970,
              FADE_STEP = 0x19c490, RECFADE_STEP = 0x19c570;

constexpr u32 OWNER = 0x620000, PLAYER = 0x622000;
constexpr u32 CTRL = 0x630000, CTRL_B = 0x634000, OFFSET = 0x640000, ROTATION = 0x640010;
constexpr u32 OWNER_FADE_DONE = 64, EFFECT_SET_ITEM = 44;
constexpr s32 GROUND_FX = 12, ANCHOR_FX = 44, NO_FX = 99;  // 99: no definition

class EffectTasks : public AttacherTasksTest {
 protected:
  void SetUp() override {
    AttacherTasksTest::SetUp();
    arena(0x40000);
    task_pool(3);
    node = task(0);
    effects({GROUND_FX, ANCHOR_FX}, 4);
    sound_bank(5, {6});
    controllers({CTRL});
    scene_object(OWNER, {OWNER_FADE_DONE});
    put_vec4(OWNER + 112, {1.0f, 2.0f, 3.0f, 1.0f});
    put_vec4(OWNER + 128, {0.0f, 0.0f, 0.5f, 0.0f});
    put_u32(OWNER + 36, 17);     // world item
    put_u8(node + 2, 0x85);      // free: the remove bit and others left over
  }
  u8 flags() { return get_u8(node + 2); }
  bool removing() { return (flags() & TASK_REMOVE) != 0; }
  // The node's header after a start: the class's table and kind, in use, attached to `owner`.
  void expect_started(u32 vtable, u16 kind, u32 owner) {
    EXPECT_EQ(get_u32(node + TASK_VTABLE), vtable);
    EXPECT_EQ(get_u16(node), kind);
    EXPECT_EQ(flags(), 0x86);
    EXPECT_EQ(active_tasks(), (std::vector<u32>{node}));
    EXPECT_EQ(get_u32(node + 12), owner);
  }
  // The one effect lent out: its id's type and the object.
  u32 effect() {
    const std::vector<LiveEffect> live = live_effects();
    EXPECT_EQ(live.size(), 1u);
    return live.empty() ? 0 : live[0].object;
  }
  bool stopped(u32 object) { return get_u8(object + guest::EOBJ_GROUP + guest::FI_STOP) != 0; }
  u32 node = 0;
};

// ---- ground effect ----

TEST_F(EffectTasks, GroundEffectStartsWithItsSoundAndAttachesToTheOwner) {
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, GROUND_FX, 5, 6, 2.5f), node);
  expect_started(VT_TASK_GROUNDFX, 19, OWNER);
  const std::vector<LiveEffect> live = live_effects();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].type, GROUND_FX);
  const u32 fx = live[0].object;
  EXPECT_EQ(get_u32(node + 20), fx);
  EXPECT_EQ(get_u32(node + 24), 0u);
  EXPECT_EQ(get_f32(node + 28), 2.5f);
  EXPECT_EQ(get_f32(node + 32), 0.0f);
  // The effect at the owner's place, turned as the owner, linked to its world item, kept until
  // released (lifetime -1).
  EXPECT_EQ(get_vec4(fx + 112), (test::Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
  ASSERT_FALSE(matrices[fx].empty());
  EXPECT_NE(matrices[fx].back()[0], (test::Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(last(fx_op(EFFECT_SET_ITEM)).a[1], 17u);
  const u32 record = guest::handle_find(ctx, live[0].id);
  EXPECT_EQ(get_f32(record + guest::HREC_LIFETIME), -1.0f);
  // The sound at the owner's place.
  const std::vector<Playing> p = playing();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].bank, 5u);
  EXPECT_EQ(p[0].event, 6u);
  EXPECT_EQ(p[0].position, (test::Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_TRUE(p[0].keyed_on);
}

TEST_F(EffectTasks, GroundEffectWithoutNodeObjectOrSound) {
  // A sound needs both ids.
  u32 i = 0;
  for (auto [bank, event] : {std::pair{0, 6}, std::pair{5, 0}}) {
    EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, GROUND_FX, bank, event, 1.0f), task(i++));
    EXPECT_TRUE(playing().empty());
  }
  EXPECT_EQ(live_effects().size(), 2u);
  // An effect that cannot be made: the node stays free, no sound, no attach.
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, NO_FX, 5, 6, 1.0f), 0u);
  EXPECT_FALSE(task_in_use(task(2)));
  EXPECT_EQ(live_effects().size(), 2u);
  EXPECT_TRUE(playing().empty());
  EXPECT_EQ(active_tasks().size(), 2u);
  // No free node: nothing is made.
  put_u8(task(2) + 2, guest::TASK_IN_USE);
  EXPECT_EQ(call<u32>(GROUNDFX_START, OWNER, GROUND_FX, 5, 6, 1.0f), 0u);
  EXPECT_EQ(live_effects().size(), 2u);
  EXPECT_TRUE(playing().empty());
}

// An owner of 0 (the object a script names, which the heap could not make): nothing is started,
// no node taken, no sound, one line, and nothing of the owner is read in the page at address 0
// (the fixture's watch).
TEST_F(EffectTasks, GroundEffectOfNoOwnerIsNotStarted) {
  host::diag_limits_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(GROUNDFX_START, 0u, GROUND_FX, 5, 6, 1.0f), 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[task] ground effect " + std::to_string(GROUND_FX) + " of no owner: not started\n");
  EXPECT_FALSE(task_in_use(task(0)));
  EXPECT_TRUE(live_effects().empty());
  EXPECT_TRUE(playing().empty());
  EXPECT_TRUE(active_tasks().empty());
}

// The ground under the owner: a world of one present item whose collision root holds a static
// sphere body (planted: the world's collision data is game data). No triangles are tested, so
// the segment program is taken as already selected.
class GroundStep : public EffectTasks {
 protected:
  static constexpr u32 WORLD = 0x680000, ROOT = 0x681000, BODY = 0x682000, LINK = 0x683000,
                       BODY_OWNER = 0x684000;
  void SetUp() override {
    EffectTasks::SetUp();
    call<u32>(GROUNDFX_START, OWNER, GROUND_FX, 0, 0, 1.0f);
    fx = effect();
    matrices.clear();
    using namespace guest;
    const u32 items = WORLD + 0x200, item = WORLD + 0x400;
    put_u32(WORLD + WD_ITEM_COUNT, 1);
    put_u32(WORLD + WD_ITEMS, items);
    put_u32(items, item);
    put_u32(item + WI_COLL_ROOT, ROOT);
    put_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE, WSTR_ITEM_PRESENT);
    put_u32(WORLD_STREAM + WSTR_ITEM_COUNT, 1);
    put_u32(WORLD_DATA_WORD, WORLD);
    put_u32(VU0PROG_CURRENT, u32(COLL_VU0_SEGMENT));
  }
  // The ground: a sphere of radius 100 whose top is at `top`, below the owner; its mask.
  void ground(f32 top, u32 mask = 8) {
    using namespace guest;
    put_u32(LINK + CLNK_RECORD, BODY);
    put_u32(ROOT + CN_BODY_HEAD, LINK);
    put_u32(ROOT + CN_BODY_TAIL, LINK);
    put_u32(ROOT + CN_BODY_COUNT, 1);
    put_u32(BODY + CB_OWNER, BODY_OWNER);
    put_u32(BODY + CB_NODE, ROOT);
    put_u8(BODY + CB_STATIC, 1);
    put_u32(BODY + CB_MASK, mask);
    put_u32(BODY + CB_KIND, SHAPE_SPHERE);
    put_vec4(BODY + CB_CENTRE, {1.0f, 2.0f, top - 100.0f, 0.0f});
    put_f32(BODY + CB_BOUND, 100.0f);
    put_f32(BODY + CB_SPHERE_RADIUS, 100.0f);
  }
  u32 fx = 0;
};

TEST_F(GroundStep, TheEffectIsPutOnTheGroundUnderItsOwner) {
  // The segment runs from 1 above the owner to 300 below that: a top at -146 is half way.
  ground(-146.0f);
  call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_EQ(get_f32(node + 32), 0.25f);
  // Placed at the hit, then turned as its owner.
  ASSERT_EQ(matrices[fx].size(), 2u);
  const test::Vec4 at = get_vec4(fx + 112);
  EXPECT_EQ(at[0], 1.0f);
  EXPECT_EQ(at[1], 2.0f);
  EXPECT_NEAR(at[2], -146.0f, 1e-3f);
  EXPECT_EQ(matrices[fx][1][3], at);
  EXPECT_NE(matrices[fx][1][0], (test::Vec4{1.0f, 0.0f, 0.0f, 0.0f}));  // rotated by 0.5
  EXPECT_FALSE(removing());
}

TEST_F(GroundStep, OnlyGroundBodiesCount) {
  ground(-146.0f, 0xf7);  // every bit but the ground's
  call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_TRUE(matrices[fx].empty());
  ground(-146.0f, 8);
  put_vec4(BODY + guest::CB_CENTRE, {1.0f, 2.0f, -500.0f, 0.0f});  // beyond the segment's end
  call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_TRUE(matrices[fx].empty());
}

TEST_F(GroundStep, WithoutGroundTheEffectKeepsItsPlaceWhileItsTimeRuns) {
  const test::Vec4 before = get_vec4(fx + 112);
  for (u32 i = 0; i < 3; ++i) call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_EQ(get_f32(node + 32), 0.75f);
  EXPECT_TRUE(matrices[fx].empty());
  EXPECT_EQ(get_vec4(fx + 112), before);
  // Elapsed equal to the duration still runs; beyond it the effect is stopped.
  call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_FALSE(removing());
  EXPECT_FALSE(stopped(fx));
  call<void>(GROUNDFX_STEP, node, 0.25f);
  EXPECT_TRUE(removing());
  EXPECT_TRUE(stopped(fx));  // stopped, its record kept until it has played out
  EXPECT_EQ(live_effects().size(), 1u);
}

// ---- anchored effect ----

TEST_F(EffectTasks, AnchoredEffectStartsAtTheControllersPointForTheFirstPlayer) {
  registry(0, PLAYER, false, true);
  put_vec4(CTRL + CTRL_VEC_A, {1.0f, 2.0f, 3.0f, 7.0f});
  put_vec4(CTRL + CTRL_VEC_B, {10.0f, 20.0f, 30.0f, 9.0f});
  put_u32(CTRL + CTRL_EFFECT_WORD, 0x2a);
  put_vec4(OFFSET, {0.5f, 0.25f, 2.0f, 1.0f});
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, ANCHOR_FX, 3.0f), node);
  const std::vector<LiveEffect> live = live_effects();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].type, ANCHOR_FX);
  const u32 fx = live[0].object;
  const test::Vec4 at = get_vec4(fx + 112);
  EXPECT_EQ(at[0], 11.0f);  // the sum of the two vectors
  EXPECT_EQ(at[1], 22.0f);
  EXPECT_EQ(at[2], 33.0f);
  EXPECT_EQ(last(fx_op(EFFECT_SET_ITEM)).a[1], 0x2au);
  EXPECT_EQ(get_f32(guest::handle_find(ctx, live[0].id) + guest::HREC_LIFETIME), -1.0f);
  expect_started(VT_TASK_ANCHORFX, 20, PLAYER);
  EXPECT_EQ(get_vec4(node + 32), (test::Vec4{0.5f, 0.25f, 2.0f, 1.0f}));
  EXPECT_EQ(get_u32(node + 48), fx);
  EXPECT_EQ(get_f32(node + 20), 3.0f);
  EXPECT_EQ(get_f32(node + 24), 0.0f);
  // Without a node or an effect there is no task.
  for (u32 i = 1; i < 3; ++i) put_u8(task(i) + 2, guest::TASK_IN_USE);
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, ANCHOR_FX, 3.0f), 0u);
  EXPECT_EQ(live_effects().size(), 1u);
  put_u8(task(2) + 2, 0);
  EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, NO_FX, 3.0f), 0u);
  EXPECT_FALSE(task_in_use(task(2)));
  EXPECT_EQ(active_tasks().size(), 1u);
}

class AnchorStep : public EffectTasks {
 protected:
  void SetUp() override {
    EffectTasks::SetUp();
    // The controller's frame: no rotation, placed at (100, 200, 300).
    put_mat4(CTRL + CTRL_FRAME, {{{1.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 1.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 1.0f, 0.0f},
                                  {100.0f, 200.0f, 300.0f, 1.0f}}});
    put_u32(CTRL + CTRL_EFFECT_WORD, 0x2b);
    put_vec4(OFFSET, {1.0f, 2.0f, 3.0f, 0.0f});
  }
  void start(f32 duration) {
    call<u32>(ANCHORFX_START, OFFSET, ROTATION, ANCHOR_FX, duration);
    fx = effect();
    log.clear();
  }
  u32 fx = 0;
};

TEST_F(AnchorStep, AnUnlimitedEffectFollowsTheControllersFrameUntilStopped) {
  start(0.0f);
  for (u32 i = 0; i < 3; ++i) {
    call<void>(ANCHORFX_STEP, node, 10.0f);
    EXPECT_FALSE(removing());
  }
  EXPECT_EQ(get_f32(node + 24), 30.0f);
  EXPECT_EQ(get_vec4(fx + 112), (test::Vec4{101.0f, 202.0f, 303.0f, 1.0f}));
  const auto item = calls(fx_op(EFFECT_SET_ITEM));
  ASSERT_EQ(item.size(), 3u);
  EXPECT_EQ(item[0].a[0], fx);
  EXPECT_EQ(item[0].a[1], 0x2bu);
  call<void>(ANCHORFX_STOP, node);
  EXPECT_TRUE(removing());
  EXPECT_EQ(get_u32(node + 48), 0u);
  EXPECT_TRUE(stopped(fx));
  // Once stopped, the step only counts time.
  log.clear();
  matrices.clear();
  call<void>(ANCHORFX_STEP, node, 1.0f);
  EXPECT_TRUE(calls(fx_op(EFFECT_SET_ITEM)).empty());
  EXPECT_TRUE(matrices.empty());
  EXPECT_EQ(get_f32(node + 24), 31.0f);
}

// Without a director (the heap had no room for it) there is no frame to anchor to: no task or
// effect is started, and a running one stays where it is; nothing is read or written from
// address 0 up, where low memory holds a pattern.
TEST_F(AnchorStep, WithoutADirectorNothingIsAnchored) {
  start(0.0f);
  const test::Vec4 at = get_vec4(fx + 112);
  controllers({0});
  EXPECT_TRUE(test::low_memory_kept([&] {
    call<void>(ANCHORFX_STEP, node, 1.0f);
    EXPECT_EQ(call<u32>(ANCHORFX_START, OFFSET, ROTATION, ANCHOR_FX, 3.0f), 0u);
  }));
  EXPECT_EQ(get_vec4(fx + 112), at);
  EXPECT_TRUE(calls(fx_op(EFFECT_SET_ITEM)).empty());
  EXPECT_EQ(live_effects().size(), 1u);
  EXPECT_EQ(active_tasks().size(), 1u);
}

TEST_F(AnchorStep, ALimitedEffectEndsOnceItsTimeIsExceeded) {
  start(1.0f);
  call<void>(ANCHORFX_STEP, node, 0.5f);
  call<void>(ANCHORFX_STEP, node, 0.5f);  // at the limit: still placed
  EXPECT_FALSE(removing());
  EXPECT_EQ(count(fx_op(EFFECT_SET_ITEM)), 2u);
  EXPECT_FALSE(stopped(fx));
  call<void>(ANCHORFX_STEP, node, 0.5f);
  EXPECT_TRUE(removing());
  EXPECT_TRUE(stopped(fx));
  EXPECT_EQ(count(fx_op(EFFECT_SET_ITEM)), 2u);
}

// ---- view effect ----

// The controllers are cameras: one at the origin looking along +y, its screen mapping x to
// 100 x + 2048 and z to -100 z + 2048; the patch pool's strips over a 640 x 448 display.
TEST_F(EffectTasks, ViewEffectAddsAPatchForEveryControllerThatAsksForIt) {
  using namespace guest;
  put_u16(DISP_BACK + SURFACE_WIDTH, 640);
  put_u16(DISP_BACK + SURFACE_HEIGHT, 448);
  for (u32 cam : {CTRL, CTRL_B}) {
    put_mat4(cam + GCAM_SCREEN, {{{100, 0, 0, 0}, {2048, 2048, 0, 1}, {0, -100, 0, 0}, {0, 0, 0, 0}}});
    put_vec4(cam + GCAM_POSITION, {0, 0, 0, 1});
    put_u16(cam + GCAM_ORIGIN_X, 1728);
    put_u16(cam + GCAM_ORIGIN_Y, 1824);
  }
  put_u8(node + 2, 0x02);
  controllers({CTRL_B, CTRL});
  put_u8(CTRL + CTRL_FLAGS, 0x08);
  put_u8(CTRL_B + CTRL_FLAGS, 0xf7);
  put_vec4(node + 32, {0, 50, 0, 1});
  const f32 params[7] = {4, 2, 6, 8, 3, 0.25f, 0.75f};
  for (u32 i = 0; i < 7; ++i) put_f32(node + 48 + 4 * i, params[i]);
  call<void>(VIEWFX_STEP, node, 0.1f);
  ASSERT_EQ(get_u32(F_PATCH_COUNT), 1u);
  const u32 patch = F_PATCHES;
  EXPECT_EQ(get_u32(patch + DPATCH_COLUMNS), 8u);  // the largest of the 1st, 2nd and 4th
  EXPECT_EQ(get_u32(patch + DPATCH_ROWS), 6u);     // the larger of the 3rd and 5th
  EXPECT_EQ(get_f32(patch + DPATCH_PARAM_F), 0.25f);
  EXPECT_EQ(get_f32(patch + DPATCH_PARAM_G), 0.75f);
  EXPECT_EQ(get_vec4(patch + DPATCH_FRAME + 48), (test::Vec4{0, 50, 0, 1}));
  EXPECT_EQ(get_mat4(patch + DPATCH_CAMERA + GCAM_SCREEN), get_mat4(CTRL + GCAM_SCREEN));
  EXPECT_FALSE(removing());
  controllers({});
  call<void>(VIEWFX_STEP, node, 0.1f);
  EXPECT_EQ(get_u32(F_PATCH_COUNT), 1u);
}

// ---- fades ----

// The tube module as its start-up leaves it, with one set of the key 0x10005 holding one strand
// (of strand key 0); a record of the 704-byte pool under the handle 0x10005, its table's notify
// slot a recording stand-in (game data).
class Fades : public EffectTasks {
 protected:
  static constexpr u32 TUBE_OWNER = 0x650000, TUBE_DEF = 0x650100, RECORD_TABLE = 0x651000;
  static constexpr u32 KEY = 0x10005;
  void SetUp() override {
    EffectTasks::SetUp();
    guest::tube_init(ctx);
    put_u32(TUBE_OWNER + guest::TOWNER_KEY, KEY);
    put_f32(TUBE_DEF + guest::TDEF_WIDTH, 1.0f);
    guest::tube_add_strand(ctx, TUBE_DEF, 0, TUBE_OWNER);
    strand = get_u32(get_u32(guest::TUBE_ACTIVE_SETS) + guest::TSET_STRANDS);
    const u32 record = guest::REC704_RECORDS + guest::REC704_BYTES * 5;
    put_u32(record, RECORD_TABLE);
    put_u32(RECORD_TABLE + guest::PREC_SLOT_NOTIFY, fake());
    stub(notify());
  }
  u32 notify() { return get_u32(RECORD_TABLE + guest::PREC_SLOT_NOTIFY); }
  f32 fade() { return get_f32(strand + guest::TSTR_FADE); }
  void fading(f32 elapsed, f32 duration, u32 param = 0) {
    log.clear();
    put_u8(node + 2, 0x02);
    put_u32(node + 12, OWNER);
    put_f32(node + 20, elapsed), put_f32(node + 24, duration);
    put_u32(node + 28, KEY), put_u32(node + 32, param);
    put_f32(strand + guest::TSTR_FADE, 1.0f);
  }
  u32 strand = 0;
};

TEST_F(Fades, FadesLowerTheirStrandAndEndWithTheirCall) {
  for (u32 entry : {FADE_STEP, RECFADE_STEP}) {
    SCOPED_TRACE(testing::Message() << std::hex << entry);
    const u32 end_call = entry == FADE_STEP ? object_slot(OWNER, OWNER_FADE_DONE) : notify();
    fading(0.0f, 2.0f);
    call<void>(entry, node, 0.5f);
    EXPECT_EQ(fade(), 0.75f);
    call<void>(entry, node, 1.0f);
    EXPECT_EQ(fade(), 0.25f);
    EXPECT_EQ(count(end_call), 0u);
    EXPECT_FALSE(removing());
    call<void>(entry, node, 1.0f);  // past the end: clamped to 1
    EXPECT_EQ(fade(), 0.0f);
    ASSERT_EQ(count(end_call), 1u);
    if (entry == FADE_STEP) {
      EXPECT_EQ(last(end_call).a[0], OWNER);
    } else {
      EXPECT_EQ(last(end_call).a[0], guest::REC704_RECORDS + guest::REC704_BYTES * 5);
      EXPECT_EQ(last(end_call).a[1], 0u);  // the fade's second key
    }
    EXPECT_TRUE(removing());
  }
}

TEST_F(Fades, AZeroDurationEndsAtOnceAndAVanishedStrandEndsQuietly) {
  for (u32 entry : {FADE_STEP, RECFADE_STEP}) {
    SCOPED_TRACE(testing::Message() << std::hex << entry);
    const u32 end_call = entry == FADE_STEP ? object_slot(OWNER, OWNER_FADE_DONE) : notify();
    fading(0.0f, 0.0f);
    call<void>(entry, node, 0.0f);  // 0 / 0 gives the largest float: t = 1
    EXPECT_EQ(fade(), 0.0f);
    EXPECT_EQ(count(end_call), 1u);
    EXPECT_TRUE(removing());

    // A strand key no strand has (the second key is the recorded fade's): nothing faded, no
    // end call. The plain fade always asks for strand key 0: its set removed instead.
    fading(-3.0f, 2.0f, 0x77);
    if (entry == FADE_STEP) put_u32(node + 28, KEY + 1);
    call<void>(entry, node, 1.0f);
    EXPECT_EQ(fade(), 1.0f);
    EXPECT_EQ(count(end_call), 0u);
    EXPECT_TRUE(removing());
  }
}

TEST_F(Fades, BelowZeroTheFadeIsClampedToTheFullStrand) {
  fading(-3.0f, 2.0f);
  put_f32(strand + guest::TSTR_FADE, 0.5f);
  call<void>(FADE_STEP, node, 1.0f);
  EXPECT_EQ(fade(), 1.0f);
  EXPECT_FALSE(removing());
}

}  // namespace effect_tasks_cases
}  // namespace startup_test
