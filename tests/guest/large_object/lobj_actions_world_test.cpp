// The large object's kind-object spawn and aim matrix, suspend and resume with the ground snap,
// light choice, animation fan-out and drawing with target markers, on planted objects, models
// and world answers.
#include <bit>

#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_behaviour.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render_lists/render_lists.h"
#include "guest/small_systems/named_records.h"
#include "tests/guest/large_object/lobj_actions_fixture.h"

namespace lobj_test {
namespace {

using LoActionsWorld = LobjActionsTest;

constexpr u32 RUNNER_TABLE = 0x5a6000, FN_RUNNER = 0x0ed000, MANAGER_TABLE = 0x5a7000, FN_MANAGER = 0x0ee000;
constexpr u32 SPAWN_DEF = LOACT_T_DEF + 0x300;

// ---- aim matrix ----

TEST_F(LoActionsWorld, AimMatrixFromTheBoneTowardsTheTarget) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
  put_vec4(BONES + 64 * 2 + 48, {1, 2, 3, 1});
  struct Case {
    u32 target;
    Vec4 at;
    Mat4 expected;
  } cases[] = {
      // no target: along the object's row 1, from the bone's world position moved 2.0 ahead
      {0, {}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 24, 33, 1}}}},
      // a target at the bone: no direction at all
      {LOACT_T_OTHERS, {11, 22, 33, 1}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {11, 22, 33, 1}}}},
      // straight up from the target: no sideways axes
      {LOACT_T_OTHERS, {11, 22, 23, 1}, {{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {11, 22, 35, 1}}}},
      // the direction points away from the target
      {LOACT_T_OTHERS, {11, 17, 33, 1}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 24, 33, 1}}}},
  };
  for (const Case& k : cases) {
    answers[{OBJ, LOACT_SLOT_TARGET}] = k.target;
    put_vec4(LOACT_T_OTHERS + LO_POSITION, k.at);
    call(0x17a4c0, OUT, OBJ, 2u);
    EXPECT_EQ(get_mat4(OUT), k.expected) << k.at[2];
  }
}

// ---- kind-object spawn ----

class LoActionsSpawn : public LobjActionsTest {
 protected:
  void SetUp() override {
    LobjActionsTest::SetUp();
    model();
    put_u32(OBJ + LO_MODEL, MODEL);
    put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_vec4(OBJ + LO_POSITION, {10, 20, 30, 1});
    answers[{MODEL, 8}] = 1;  // the model is busy: the spawn leaves from the position
    put_u32(SPAWN_DEF + LOSPAWN_DEF_ID, 41);
    set_def(OBJ, 1);
    put_f32(LOACT_T_DEF + LOSPAWN_DEF_TIMER, 2.5f);
    put_f32(OBJ + LO_SPAWN_TIMER, -7.0f);
  }
  // Lists of the model's animation resource: list -> entries.
  void plant_lists(const std::vector<std::pair<u32, std::vector<s32>>>& lists) {
    const u32 x = ANIM + 0x80, table = x + 0x100;
    put_u32(x + ANIM_INDEX_LIST_COUNT, 40);
    put_u32(x + ANIM_INDEX_LISTS, table - x);
    for (const auto& [list, entries] : lists) {
      const u32 at = table + 0x200 + 0x40 * list;
      put_u32(table + 4 * list, at - table);
      put_u32(at, u32(entries.size()));
      for (u32 i = 0; i < entries.size(); ++i) put_u32(at + 4 + 4 * i, u32(entries[i]));
    }
  }
  // The kind objects one spawn made (their definitions are of kind 0).
  std::vector<kind_spawn_test::KindSpawn> spawn(u32 attach = 9) {
    kinds.made.clear();
    call(0x17a1f0, OBJ, SPAWN_DEF, attach);
    return kinds.made;
  }
};

TEST_F(LoActionsSpawn, PermissionProfileAndRange) {
  put_u32(SPAWN_DEF + LOSPAWN_DEF_NEEDS_PERMIT, 1);
  put_u32(OBJ + LOACT_SPAWN_PERMIT_ARG, 0x66);
  put_f32(OBJ + LOACT_SPAWN_RANGE, 5.0f);
  answers[{OBJ, LOACT_SLOT_SPAWN_PERMIT}] = 0x100;  // a zero byte refuses
  EXPECT_TRUE(spawn().empty());
  EXPECT_EQ(get_f32(OBJ + LOACT_SPAWN_RANGE), 5.0f);
  EXPECT_EQ(get_f32(OBJ + LO_SPAWN_TIMER), -7.0f);
  EXPECT_EQ(ops_of(OBJ, LOACT_SLOT_SPAWN_PERMIT).back().a[0], 0x66u);
  put_u32(PROFILE_RECORD, LOSPAWN_PROFILE_OPEN);
  EXPECT_EQ(spawn().size(), 1u) << "the profile lets it through";
  EXPECT_EQ(get_f32(OBJ + LO_SPAWN_TIMER), 2.5f);
  put_u32(PROFILE_RECORD, LOSPAWN_PROFILE_NAMED);
  EXPECT_TRUE(spawn().empty()) << "no named record";
  put_u32(NAMEDREC_SELECTED, LOACT_T_NAMED);
  put_string(LOSPAWN_PROFILE_NAME, "ARENA");
  put_string(LOACT_T_NAMED + LOSPAWN_NAMED_NAME, "ARENA2");
  EXPECT_TRUE(spawn().empty());
  put_string(LOACT_T_NAMED + LOSPAWN_NAMED_NAME, "ARENA");
  EXPECT_EQ(spawn().size(), 1u);
  put_u32(PROFILE_RECORD, 0);

  // permitted: the range from the named record's factors
  answers[{OBJ, LOACT_SLOT_SPAWN_PERMIT}] = 1;
  put_f32(LOACT_T_NAMED + LOSPAWN_NAMED_FACTOR, 0.5f);
  put_f32(LOACT_T_NAMED + LOSPAWN_NAMED_SECOND, 3.0f);
  EXPECT_EQ(spawn().size(), 1u);
  EXPECT_EQ(get_f32(OBJ + LOACT_SPAWN_RANGE), 1000.0f);
  answers[{OBJ, LOACT_SLOT_SECOND_RANGE}] = 1;
  spawn();
  EXPECT_EQ(get_f32(OBJ + LOACT_SPAWN_RANGE), 3000.0f);
  put_u32(NAMEDREC_SELECTED, 0);
  spawn();
  EXPECT_EQ(get_f32(OBJ + LOACT_SPAWN_RANGE), 2000.0f);
}

TEST_F(LoActionsSpawn, ArgumentsFromTheOverrideAttachSlotAndTarget) {
  // the definition the object puts in place of the given one
  answers[{OBJ, LOACT_SLOT_DEF_OVERRIDE}] = SPAWN_DEF + 0x80;
  answers[{OBJ, LOACT_SLOT_TARGET}] = OBJ2;
  put_f32(OBJ + LOACT_HEADING, 0.3f);
  // two attach slots of id 9 (lists 5 and 6): the lower one counts
  plant_lists({{5, {9}}, {6, {9}}, {7, {4}}});
  const u32 slot_a = LOACT_T_ATTACH, slot_b = LOACT_T_ATTACH + 0x400, table = LOACT_T_ATTACH + 0x800;
  put_u32(OBJ + LO_ATTACHMENTS + 4, slot_b);
  put_u32(OBJ + LO_ATTACHMENTS + 12, slot_a);
  put_u32(slot_b + LOSPAWN_SLOT_LIST, 6);
  put_u32(slot_a + LOSPAWN_SLOT_LIST, 5);
  put_u32(slot_b + LOSPAWN_SLOT_SCALE_RECORD, LOACT_T_MODIFIER);
  put_f32(LOACT_T_MODIFIER + LOSPAWN_SCALE, 0.75f);
  put_u32(slot_b + LOSPAWN_SLOT_TABLE, table);
  put_words(table + 8, {2, 2001, 0, 0, 11, LOSPAWN_TABLE_KEY, 0, 0, 22});
  EXPECT_EQ(call<u32>(0x178b40, OBJ, 9u), slot_b);
  EXPECT_EQ(call<u32>(0x178b40, OBJ, 4u), 0u);
  const std::vector<kind_spawn_test::KindSpawn> g = spawn();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].a[0], OBJ);
  EXPECT_EQ(g[0].a[2], OBJ2);
  EXPECT_EQ(g[0].a[3], SPAWN_DEF + 0x80);
  EXPECT_EQ(g[0].a[4], 22u);
  EXPECT_EQ(g[0].a[5], 0xffffffffu);
  EXPECT_EQ(g[0].a[6], 0xffffffffu);
  EXPECT_EQ(g[0].a[7], 0u);
  EXPECT_EQ((std::vector<f32>(g[0].f, g[0].f + 6)), (std::vector<f32>{0.75f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(get_u32(startup::G_OBJLIST_HEAD), g[0].object) << "the object joins the global list";
  // the busy model's spawn turns by the heading (the math library's rotation) at the position
  call(0x1b2d00, OUT);
  call(0x1b3fe0, OUT, 0.0f, 0.0f, 0.3f);
  Mat4 turned = get_mat4(OUT);
  turned[3] = {10, 20, 30, 1};
  EXPECT_EQ(g[0].matrix, turned);
  EXPECT_NE(turned[0][1], 0.0f);
  EXPECT_EQ(ops_of(OBJ, LOACT_SLOT_DEF_OVERRIDE).back().a[0], 41u);
  // no matching slot: scale 1 and no extra value
  EXPECT_EQ(spawn(5)[0].a[4], 0u);
  EXPECT_EQ(spawn(5)[0].f[0], 1.0f);
  // listed parts give their word instead
  put_u8(OBJ + LO_F491, 0x20);
  put_u32(OBJ + LO_ATTACHED_PARTS, LOACT_T_OTHERS);
  put_u32(LOACT_T_OTHERS + LOSPAWN_PART_VALUE, 0x99);
  EXPECT_EQ(spawn()[0].a[4], 0x99u);
  // a free model aims from the bone
  answers[{MODEL, 8}] = 0;
  answers[{OBJ, LOACT_SLOT_TARGET}] = 0;
  put_vec4(BONES + 64 * 9 + 48, {1, 2, 3, 1});
  EXPECT_EQ(spawn().at(0).at(), (Vec4{11, 24, 33, 1}));
}

// ---- suspend, resume, ground snap ----

class LoActionsSuspend : public LobjActionsTest {
 protected:
  void SetUp() override {
    LobjActionsTest::SetUp();
    model();
    put_u32(OBJ + LO_MODEL, MODEL);
    recorders(RUNNER_TABLE, FN_RUNNER, 16);
    recorders(MANAGER_TABLE, FN_MANAGER, 8);
    put_u32(LO_MANAGER12, MANAGER_TABLE);
    put_u32(OBJ + LO_RUNNER, RUNNER);
    put_u32(RUNNER, RUNNER_TABLE);
    put_u32(RUNNER + LOACT_RUNNER_RECORD, RUNNER + 0x40);
    put_u32(RUNNER + 0x40 + LOACT_RUNNER_STATE_WORD, RUNNER + 0x80);
    put_u32(RUNNER + 0x80, 77);
    put_vec4(OBJ + LO_POSITION, {1, 2, 3, 1});
    put_u32(OBJ + LO_BODY, 0x4444);
    on_call(FN_LO + GOBJ_SLOT_SET_MATRIX, [this](GuestContext& c) { placed.push_back(get_mat4(reg_u32(c, R_A1))[3]); });
  }
  std::vector<Vec4> placed;
};

TEST_F(LoActionsSuspend, SuspendTakesTheObjectOutOfPlay) {
  for (u32 w : {LO_GROUP, LO_WORD208, LO_WORD252, LO_MARKER_TIMER}) put_u32(OBJ + w, 5);
  put_u8(OBJ + LO_F493, 0xf0);
  // component 12 links it into the global object set
  link_into_set(OBJ);
  ASSERT_TRUE(in_set(OBJ));
  call(0x16c550, OBJ, 1u);
  for (u32 w : {LO_GROUP, LO_WORD208, LO_WORD252, LO_MARKER_TIMER}) EXPECT_EQ(get_u32(OBJ + w), 0u) << w;
  EXPECT_EQ(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, LO_F488_SUSPENDED);
  EXPECT_EQ(get_u8(OBJ + LO_F493), 0xf1u);
  EXPECT_EQ(get_u8(OBJ + LO_F494) & LOACT_F494_OUT_OF_SET, LOACT_F494_OUT_OF_SET);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DISABLE_A).size(), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_DISABLE_B).size(), 1u);
  const std::vector<Op> flags = ops_of(OBJ, LOACT_SLOT_FLAG_VALUE);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].a[0], 0u);
  EXPECT_EQ(flags[0].a[1], 0xffffffffu);
  ASSERT_EQ(ops_of(RUNNER, LORUNNER_SLOT_START).size(), 1u);
  EXPECT_EQ(ops_of(RUNNER, LORUNNER_SLOT_START)[0].a[0], 77u);
  EXPECT_EQ(ops_of(RUNNER, LORUNNER_SLOT_SET)[0].a[0], 0u);
  EXPECT_EQ(ops_of(MODEL, LO_MODEL_SLOT_PASSIVE).size(), 1u);
  // its link record left the set's chain and its components, at once
  EXPECT_FALSE(in_set(OBJ));
  EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_CHAIN), 0u);
  EXPECT_EQ(get_u32(OBJ + GOBJ_COMPONENTS), 0u);
  EXPECT_EQ(get_u32(OBJ + LO_LINK12 + CLINK_MANAGER), 0u);
  EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_DEFERRED_DETACH), 0u);

  // resume puts it back and on the ground
  put_u32(OBJ + LO_ATTACHMENTS + 8, LOACT_T_OTHERS);
  put_u32(LOACT_T_OTHERS + LO_VTABLE, LO_VTABLE_ADDRESS);
  answers[{OBJ, LO_SLOT_IS_ENABLED}] = 1;
  world_answers = {0.75f};
  put_u32(OBJ + LO_BODY, root_body(OBJ, {1, 2, 3.5f, 1}, 0.1f, 8));
  call(0x16c710, OBJ);
  EXPECT_EQ(get_u8(OBJ + LO_F488) & LO_F488_SUSPENDED, 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F493), 0xf0u);
  EXPECT_EQ(get_u8(OBJ + LO_F494) & LOACT_F494_OUT_OF_SET, 0u);
  EXPECT_EQ(ops_of(LOACT_T_OTHERS, LO_SLOT_ATTACH_ENABLE).size(), 1u);
  EXPECT_EQ(ops_of(RUNNER, LORUNNER_SLOT_SET).size(), 2u);
  EXPECT_EQ(ops_of(MODEL, LOACT_MODEL_SLOT_RESUME).size(), 1u);
  const std::vector<Op> back = ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].a[0], OBJ + LO_LINK12);
  EXPECT_EQ(back[0].a[1], OBJ);
  // the snap: from one above to one below the position, through the object's own body (not
  // tested) to the ground at three quarters
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].start, (Vec4{1, 2, 4, 1}));
  EXPECT_EQ(segments[0].dir, (Vec4{0, 0, -2, 0}));
  EXPECT_EQ(placed, (std::vector<Vec4>{{1, 2, 2.5f, 1}}));

  // resumed again (never suspended since): the set is left alone; the snap takes in bodies of
  // kind 8 only, not the ground of a kind it does not take in (0x1000 is not of 0x2f5f)
  clear_root_bodies();
  root_body(OBJ2, {1, 2, 3.5f, 1}, 0.1f, ~8u);
  triangle(0x1000);
  world_answers = {0.25f};
  call(0x16c710, OBJ);
  EXPECT_EQ(ops_of(LO_MANAGER12, LO_MANAGER_SLOT_ATTACH).size(), 1u);
  EXPECT_EQ(segments.size(), 2u);
  EXPECT_EQ(placed.size(), 1u);
  // nor triangles of the kinds it leaves out (160)
  for (u16 flags : {0x20, 0x80}) {
    triangle(u16(flags | 1));
    world_answers = {0.25f};
    call(0x179210, OBJ);
    EXPECT_EQ(placed.size(), 1u) << flags;
  }
  // a body of kind 8 is ground
  root_body(OBJ2, {1, 2, 3.5f, 1}, 0.1f, 8);
  call(0x179210, OBJ);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_NEAR(placed[1][2], 3.6f, 1e-5f);  // the top of the body
  triangle(1);
  // without component 12 nothing leaves the set
  put_u32(LO_MANAGER12 + CMGR_CHAIN, OBJ + LO_LINK12);
  put_u32(OBJ + LO_LINK12 + CLINK_MANAGER, LO_MANAGER12);
  call(0x16c550, OBJ, 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F494) & LOACT_F494_OUT_OF_SET, 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F493), 0xf0u);
  EXPECT_EQ(get_u32(LO_MANAGER12 + CMGR_CHAIN), OBJ + LO_LINK12);
  EXPECT_EQ(get_u32(OBJ + LO_LINK12 + CLINK_MANAGER), LO_MANAGER12);
}

// ---- lights and animations ----

TEST_F(LoActionsWorld, PickLightsKeepsTheThreeNearest) {
  put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
  const u32 numbers[5] = {3, 7, 12, 20, 31};
  const f32 distances[5] = {5, 1, 4, 2, 3};
  u32 head = 0;
  for (u32 i = 0; i < 5; ++i) {
    const u32 e = LIGHT_TABLE + LIGHT_ENTRY_BYTES * numbers[i], node = LOACT_T_LIGHTS + 16 * i;
    put_u32(e + LE_INDEX, numbers[i]);
    put_vec4(e + LE_POSITION, {distances[i], 0, 0, 1});
    put_words(node, {head, e});
    head = node;
  }
  put_u32(LOACT_T_LIGHTS + 0x100, 0);
  put_u32(OBJ + LOACT_LIGHT_MASK, 0xffffffffu);
  call(0x16c4a0, OBJ, LOACT_T_LIGHTS + 0x100);
  EXPECT_EQ(get_u32(OBJ + LOACT_LIGHT_MASK), 0u);
  put_u32(LOACT_T_LIGHTS + 0x100, head);
  call(0x16c4a0, OBJ, LOACT_T_LIGHTS + 0x100);
  const u32 mask = get_u32(OBJ + LOACT_LIGHT_MASK);
  EXPECT_EQ(std::popcount(mask), 3);
  EXPECT_EQ(mask & ~((1u << 3) | (1u << 7) | (1u << 12) | (1u << 20) | (1u << 31)), 0u);
}

TEST_F(LoActionsWorld, PlayAnimFansOutToTheSubParts) {
  model();
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u8(OBJ + LO_F495, 2 << LO_F495_CHILDREN_SHIFT);
  const u32 sub[2] = {LOACT_T_OTHERS, LOACT_T_OTHERS + 0x400};
  for (u32 i = 0; i < 2; ++i) {
    put_u32(OBJ + LO_CHILDREN + 4 * i, sub[i]);
    put_u32(sub[i] + 204, MODEL + 0x1000 * (i + 1));
    put_u32(MODEL + 0x1000 * (i + 1) + MO_VTABLE, MO_TABLE);
    put_u32(MODEL + 0x1000 * (i + 1) + MO_INSTANCE, INST);
  }
  // each model object asked to start the animation is asked whether it may start
  auto asked = [&](u32 model) { return ops_of(model, MO_SLOT_MAY_START).size(); };
  put_u32(MODEL + MO_DRAW_OBJECT, LOACT_T_CONTROLLER);
  call(0x16be30, OBJ, 0xffffffffu, 1u, 2u, 0u, 0u, 0u, 1.0f);
  EXPECT_EQ(asked(MODEL), 0u) << "a1 = -1 leaves the model";
  EXPECT_EQ(asked(MODEL + 0x1000), 1u) << "but still reaches the sub-parts";
  EXPECT_EQ(asked(MODEL + 0x2000), 1u);
  call(0x16be30, OBJ, 3u, 1u, 2u, 0u, 0u, 0u, 1.0f);
  EXPECT_EQ(asked(MODEL), 1u);
  put_u32(MODEL + MO_DRAW_OBJECT, 0);
  call(0x16be30, OBJ, 3u, 1u, 2u, 0u, 0u, 0u, 1.0f);
  EXPECT_EQ(asked(MODEL), 1u) << "no animation record";
  EXPECT_EQ(asked(MODEL + 0x2000), 3u);
}

// ---- drawing and target markers ----

class LoActionsDraw : public LobjActionsTest {
 protected:
  void SetUp() override {
    LobjActionsTest::SetUp();
    model();
    put_u32(OBJ + LO_MODEL, MODEL);
    put_u8(OBJ + LO_F495, LOACT_F495_DRAWN);
    put_u32(OBJ + LOACT_LIGHT_MASK, 0x81);
    put_u32(OBJ + LOACT_HEALTH, 10);
    put_mat4(OBJ + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}});
    put_vec4(OBJ + LO_POSITION, {5, 6, 7, 1});
    set_def(OBJ, 1);
    put_f32(LOACT_T_DEF + LODEF_HEIGHT, 1.0f);
  }
  // Player k (registry key k) at `at`, targeting `target`, with marker record `marker`.
  void player(u32 k, u32 object, Vec4 at, u32 target, u32 marker) {
    registered(k, object, s32(k), 1);
    put_vec4(object + LO_POSITION, at);
    put_u32(object + LO_TARGET_LINK, LOACT_T_LINK + 0x40 * k);
    put_u32(LOACT_T_LINK + 0x40 * k + 8, target);
    put_u32(object + LOMARK_PLAYER_RECORD, marker);
  }
};

TEST_F(LoActionsDraw, DrawSamplesTheGroundOnlyAfterAMove) {
  put_u8(OBJ + LO_F495, 0);
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_TRUE(ops_of(MODEL, LOACT_MODEL_SLOT_DRAW).empty()) << "drawing off";
  put_u8(OBJ + LO_F495, LOACT_F495_DRAWN);
  put_vec4(OBJ + LO_VOLUME_VECTOR, {0, 0, 0, 0});
  put_vec4(MODEL + MO_WORLD_TRANSLATION, {0.01f, 0, 0, 1});
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_EQ(get_vec4(OBJ + LO_VOLUME_VECTOR), (Vec4{0, 0, 0, 0}));
  put_vec4(MODEL + MO_WORLD_TRANSLATION, {0.011f, 0, 0, 1});
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_EQ(get_vec4(OBJ + LO_VOLUME_VECTOR), (Vec4{0.011f, 0, 0, 1}));
  put_vec4(MODEL + MO_WORLD_TRANSLATION, {5, 0, 0, 1});
  put_u8(OBJ + LO_F488, LO_F488_SUSPENDED);
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_EQ(get_vec4(OBJ + LO_VOLUME_VECTOR), (Vec4{0.011f, 0, 0, 1})) << "not while suspended";
  const std::vector<Op> drawn = ops_of(MODEL, LOACT_MODEL_SLOT_DRAW);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].a[0], 3u);
  EXPECT_EQ(drawn[0].a[1], 0x81u);
  EXPECT_EQ(drawn[0].a[2], 4u);
  // the listed parts and the class's own step: the first part is hidden, the second shown (its
  // helper's link reaches a sub-object whose drawing component gives the colour) and drawn for
  // this view, with the object's lights word and position
  constexpr u32 HIDDEN = 0x7d0000, SHOWN = 0x7d0400, HELPER = 0x7d0800, NODE = 0x7d0900;
  constexpr u32 LINK = 0x7d0a00, SUB = 0x7d1000, COMP = 0x7d1400, RES = 0x7d1800;
  put_u32(SHOWN + LAP_RESOURCE, RES);  // not prepared: no elements reach the draw types
  put_u8(SHOWN + LAP_ON, 1);
  put_mat4(SHOWN + LO_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {8, 9, 10, 1}}});
  put_u32(SHOWN + GOBJ_XFORM_HELPER, HELPER);
  put_u32(HELPER + 4, NODE);
  put_u32(NODE + XNODE_BINDINGS, LINK);
  put_words(LINK + 4, {NODE, SUB});
  put_u32(SUB + GOBJ_COMPONENTS, COMP);
  put_u32(COMP + CLINK_KEY, LAPDRAW_COMPONENT_KEY);
  put_vec4(COMP + LAPDRAW_COLOUR, {0.25f, 0.5f, 0.75f, 9.0f});
  put_u8(OBJ + LO_F491, 2 << LO_F491_PARTS_SHIFT);
  put_words(OBJ + LO_ATTACHED_PARTS, {HIDDEN, SHOWN});
  put_u32(HIDDEN + LAP_DRAW_ITEM + DITEM_LIGHTS, 0xdead);
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_EQ(get_u32(HIDDEN + LAP_DRAW_ITEM + DITEM_LIGHTS), 0xdeadu) << "a hidden part is not drawn";
  const u32 item = SHOWN + LAP_DRAW_ITEM;
  EXPECT_EQ(get_vec4(item + LAPDRAW_ITEM_COLOUR), (Vec4{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(get_u32(DTYPE_VIEW), 3u);
  EXPECT_EQ(get_u32(item + DITEM_LIGHTS), 0x81u);
  EXPECT_EQ(get_vec4(item + DITEM_MATRIX + 48), (Vec4{8, 9, 10, 1}));
  EXPECT_EQ(get_vec4(item + DITEM_POSITION), (Vec4{5, 6, 7, 1}));
  const std::vector<Op> extra = ops_of(OBJ, LOACT_SLOT_DRAW_EXTRA);
  ASSERT_EQ(extra.size(), 4u);
  EXPECT_EQ(extra[3].a[0], 3u);
  EXPECT_EQ(extra[3].a[1], 4u);
}

// A player the heap gave no target link targets nothing: no marker of its is drawn, whatever
// address 0 holds where a link would name its target.
TEST_F(LoActionsDraw, APlayerWithoutATargetLinkHasNoMarker) {
  constexpr u32 M0 = 0x76a000;
  spin_marker(M0), undrawn(M0);
  player(0, OBJ2, {5, 20, 50, 1}, OBJ, M0);
  put_u32(OBJ2 + LO_TARGET_LINK, 0);
  put_u32(8, OBJ);  // a link's target word, +8
  call(0x16c100, OBJ, 3u, 4u);
  EXPECT_FALSE(drawn(M0));
}

TEST_F(LoActionsDraw, MarkersForPlayersTargetingItWithinRange) {
  constexpr u32 M0 = 0x76a000, M1 = 0x76a800;
  for (u32 m : {M0, M1}) spin_marker(m), undrawn(m);
  player(0, OBJ2, {5, 20, 50, 1}, OBJ, M0);
  player(1, LOACT_T_OTHERS, {15, 6, -40, 1}, OBJ, M1);
  call(0x16c100, OBJ, 3u, 4u);
  ASSERT_TRUE(drawn(M0));
  ASSERT_TRUE(drawn(M1));
  // no ground below: 0.04 and 0.02 above the drawing position, in the marker's own turn
  const Mat4 at0 = get_mat4(marker_item(M0) + DITEM_MATRIX);
  EXPECT_EQ(at0[3], (Vec4{5, 6, fpu_add(7.0f, 0.04f), 1}));
  EXPECT_EQ(get_mat4(marker_item(M1) + DITEM_MATRIX)[3], (Vec4{5, 6, fpu_add(7.0f, 0.02f), 1}));
  EXPECT_NEAR(at0[1][1], 1.0f, 1e-5f);
  // each player's colour, made opaque by the marker
  EXPECT_EQ(get_vec4(marker_item(M0) + DITEM_TINT),
            (Vec4{0.12941177f, 0.85490197f, 0.18039216f, 1.0f}));
  EXPECT_EQ(get_vec4(marker_item(M1) + DITEM_TINT),
            (Vec4{0.87058824f, 0.77254903f, 0.12156863f, 1.0f}));
  EXPECT_EQ(get_u8(M0 + LOMARK_HIGHLIGHT), 0u);
  EXPECT_EQ(get_u8(M1 + LOMARK_HIGHLIGHT), 0u);
  // the camera argument, the object's light mask and position reach the draw
  EXPECT_EQ(get_u32(guest::DTYPE_VIEW), 3u);
  EXPECT_EQ(get_u32(marker_item(M0) + DITEM_LIGHTS), 0x81u);
  EXPECT_EQ(get_vec4(marker_item(M0) + DITEM_POSITION), get_vec4(OBJ + LO_POSITION));
  // highlighted
  put_f32(OBJ + LO_EVENT147, 0.5f);
  call(0x16c100, OBJ, 3u, 4u);
  EXPECT_EQ(get_u8(M0 + LOMARK_HIGHLIGHT), 1u);
  EXPECT_EQ(get_u8(M1 + LOMARK_HIGHLIGHT), 1u);
  put_f32(OBJ + LO_EVENT147, 0.0f);
  put_u8(M1 + LOMARK_HIGHLIGHT, 0);
  answers[{OBJ, LO_SLOT_CONDITION}] = 0x101;
  call(0x16c100, OBJ, 3u, 4u);
  EXPECT_EQ(get_u8(M1 + LOMARK_HIGHLIGHT), 1u);
  EXPECT_EQ(ops_of(OBJ, LO_SLOT_CONDITION).back().a[0], LOMARK_CONDITION);
  // exactly 30 away, or another target: no marker
  for (u32 m : {M0, M1}) undrawn(m);
  put_vec4(LOACT_T_OTHERS + LO_POSITION, {35, 6, 7, 1});
  put_u32(LOACT_T_LINK + 8, OBJ2);
  call(0x16c100, OBJ, 3u, 4u);
  EXPECT_FALSE(drawn(M0));
  EXPECT_FALSE(drawn(M1));
  // dead, or its marker timer running: none, though the model is drawn
  put_u32(LOACT_T_LINK + 8, OBJ);
  put_u32(OBJ + LOACT_HEALTH, 0);
  call(0x16bf30, OBJ, 3u, 4u);
  put_u32(OBJ + LOACT_HEALTH, 10);
  put_f32(OBJ + LO_MARKER_TIMER, 0.5f);
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_FALSE(drawn(M0));
  EXPECT_EQ(ops_of(MODEL, LOACT_MODEL_SLOT_DRAW).size(), 2u);
  put_f32(OBJ + LO_MARKER_TIMER, 0.0f);
  call(0x16bf30, OBJ, 3u, 4u);
  EXPECT_TRUE(drawn(M0));
  EXPECT_FALSE(drawn(M1));
}

}  // namespace
}  // namespace lobj_test
