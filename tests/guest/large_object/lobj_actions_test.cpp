// The large object's paired action checks, melee hit query, target, side and range tests and
// small methods on planted objects, records and world answers.
#include <string>

#include "guest/kind_objects/kind_objects.h"
#include "guest/large_object/lobj_hits.h"
#include "guest/model/model.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/large_object/lobj_actions_fixture.h"

namespace lobj_test {
namespace {

using LoActions = LobjActionsTest;

u32 F(f32 v) { return f32_bits(v); }

// ---- paired action participant ----

struct Track {
  s32 id;
  s32 time;
  u8 flag;
};

struct ParticipantCase {
  std::string name;
  std::vector<s32> required, forbidden, excluded, allowed;
  f32 lo, hi;
  bool has_a;
  Track a;
  bool has_b;
  Track b;
  u32 expected;
};

TEST_F(LoActions, ParticipantConditionsAnimationsAndWindow) {
  // conditions: 5 holds, 6 does not
  answers[{OBJ, LO_SLOT_CONDITION}] = 0;
  on_call(FN_LO + LO_SLOT_CONDITION, [](GuestContext& c) { reg_set_u32(c, R_V0, reg_u32(c, R_A1) == 5 ? 1 : 0); });
  const ParticipantCase cases[] = {
      {"any animation", {}, {}, {}, {-1, 7}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 1},
      {"no allowed list", {}, {}, {}, {}, -1.0f, -1.0f, true, {3, 0, 1}, false, {}, 0},
      {"required holds", {5}, {}, {}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 1},
      {"required fails", {5, 6}, {}, {}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 0},
      {"forbidden holds", {}, {5}, {}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 0},
      {"forbidden fails", {}, {6}, {}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 1},
      {"no track", {}, {}, {}, {-1}, -1.0f, -1.0f, false, {}, false, {}, 0},
      {"excluded skips -1", {}, {}, {-1, 3}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 0},
      {"excluded on B", {}, {}, {9}, {-1}, -1.0f, -1.0f, true, {3, 0, 0}, true, {9, 0, 0}, 0},
      {"open window: flag", {}, {}, {}, {3}, -1.0f, -1.0f, true, {3, 100, 1}, false, {}, 1},
      {"open window: no flag", {}, {}, {}, {3}, -1.0f, -1.0f, true, {3, 0, 0}, false, {}, 0},
      {"window start 2", {}, {}, {}, {3}, 2.0f, 5.0f, true, {3, 2, 0}, false, {}, 1},
      {"window 4", {}, {}, {}, {3}, 2.0f, 5.0f, true, {3, 4, 0}, false, {}, 1},
      {"window end 5", {}, {}, {}, {3}, 2.0f, 5.0f, true, {3, 5, 1}, false, {}, 0},
      {"window open end", {}, {}, {}, {3}, 2.0f, -1.0f, true, {3, 500, 0}, false, {}, 1},
      {"start -1 compares", {}, {}, {}, {3}, -1.0f, 5.0f, true, {3, -2, 1}, false, {}, 0},
      {"secondary passes", {}, {}, {}, {4}, -1.0f, -1.0f, true, {3, 0, 1}, true, {4, 0, 1}, 1},
      {"other animation", {}, {}, {}, {4, 8}, -1.0f, -1.0f, true, {3, 0, 1}, false, {}, 0},
  };
  put_u32(OBJ + LO_MODEL, MODEL);
  put_u32(MODEL + MO_DRAW_OBJECT, LOACT_T_CONTROLLER);
  put_u32(LOACT_T_CONTROLLER + MDRAW_INSTANCE, INST);
  put_u32(INST + MINST_MIXER, LOACT_T_MIXER);
  const u32 slots = LOACT_T_MIXER + 0x40, enables = LOACT_T_MIXER + 0x80;
  put_words(LOACT_T_MIXER, {1, slots});
  put_u32(LOACT_T_MIXER + MIX_ENABLES, enables);
  put_u32(slots + SLOT_BONE_SET, 1);
  put_u8(enables + 2, 1);
  put_u32(LOACT_T_TRACK_B + CHOBJ_INDEX, 2);
  auto list = [&](u32 at, u32 count_at, const std::vector<s32>& ids) {
    for (u32 i = 0; i < 8; ++i) put_u32(LOACT_T_PAIR + at + 4 * i, i < ids.size() ? u32(ids[i]) : 0x55);
    put_u32(LOACT_T_PAIR + count_at, u32(ids.size()));
  };
  for (const ParticipantCase& k : cases) {
    list(PAIRREC_REQUIRED, PAIRREC_REQUIRED_COUNT, k.required);
    list(PAIRREC_FORBIDDEN, PAIRREC_FORBIDDEN_COUNT, k.forbidden);
    list(PAIRREC_EXCLUDED, PAIRREC_EXCLUDED_COUNT, k.excluded);
    list(PAIRREC_ALLOWED, PAIRREC_ALLOWED_COUNT, k.allowed);
    put_f32(LOACT_T_PAIR + PAIRREC_WINDOW_START, k.lo);
    put_f32(LOACT_T_PAIR + PAIRREC_WINDOW_END, k.hi);
    put_u32(slots + SLOT_LAYER_A, k.has_a ? LOACT_T_TRACK_A : 0);
    put_u32(slots + SLOT_LAYER_B, k.has_b ? LOACT_T_TRACK_B : 0);
    for (auto [at, t] : {std::pair{LOACT_T_TRACK_A, k.a}, {LOACT_T_TRACK_B, k.b}}) {
      put_u32(at + LAYER_ANIM, u32(t.id));
      put_u32(at + LAYER_FRAME, u32(t.time));
      put_u8(at + LAYER_EV_BOUNDARY, t.flag);
    }
    EXPECT_EQ(call<u32>(0x175ba0, OBJ, LOACT_T_PAIR), k.expected) << k.name;
  }
}

// ---- path check ----

TEST_F(LoActions, PathCheckQueriesTheWayAndTheRoomThere) {
  auto path = [&] {
    return call<u32>(0x174940, OBJ, LOACT_T_POINTS, LOACT_T_POINTS + 16, 0.5f, 2.0f);
  };
  put_vec4(LOACT_T_POINTS, {1, 2, 3, 1});
  put_vec4(LOACT_T_POINTS + 16, {1.005f, 2, 3, 1});
  world_answers = {0.5f, 0.5f};  // the world would be in the way
  EXPECT_EQ(path(), 1u);
  EXPECT_EQ(queries(), 0u) << "a path under 0.01 is clear without a query";

  world_answers.clear();
  put_vec4(LOACT_T_POINTS + 16, {1, 6, 3, 1});
  set_def(OBJ, 1);
  EXPECT_EQ(path(), 1u);
  ASSERT_EQ(segments.size(), 1u);
  ASSERT_EQ(spheroids.size(), 1u);
  // the way, widened by the radius at both ends and raised by the height
  EXPECT_EQ(segments[0].start, (Vec4{1, 1.5f, 5, 0}));
  EXPECT_EQ(segments[0].dir, (Vec4{0, 5, 0, 0}));
  // the room: a capsule of the radius and the height standing 0.1 above the destination
  EXPECT_EQ(spheroids[0].radius_h(), 0.5f);
  EXPECT_EQ(spheroids[0].radius_v(), 2.0f);
  EXPECT_EQ(spheroids[0].world_dir(), (Vec4{0, 0, 4, 0}));
  EXPECT_EQ(spheroids[0].world_end(), (Vec4{1, 6, 3.0f + 0.1f + 4.0f, 0}));
  // the way taken: no room query; the way clear and the room taken
  for (auto [answers, runs] : {std::pair{std::deque<f32>{0.5f}, 1u}, {{-1.0f, 0.5f}, 2u}}) {
    segments.clear(), spheroids.clear();
    world_answers = answers;
    EXPECT_EQ(path(), 0u);
    EXPECT_EQ(queries(), runs);
  }

  // The kinds the queries take in, by the object: a body on the way blocks it when it is of the
  // base kind or of the object's own kind, not when of any other; a triangle blocks it unless
  // of the kinds left out (160), or of the players' kind for players and controlled objects.
  struct Case {
    u8 active;
    bool registered, controlled;
    u32 side, body;
    bool player_tris_block;
  } cases[] = {
      {1, true, true, 1, LOPATH_BODY_REGISTERED, false},
      {0, false, true, 1, LOPATH_BODY_CONTROLLED, false},
      {0, false, false, 2, LOPATH_BODY_OTHER, true},
      {0, false, false, 1, LOPATH_BODY_SIDE1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    registered(0, k.registered ? OBJ : 0, 0, k.active);
    descriptor(0x36f088, k.controlled ? LO_CLASS : 0);
    put_u32(OBJ + LO_DESCRIPTOR, k.controlled ? 0x36f088 : LO_CLASS);
    set_def(OBJ, k.side);
    world_answers.clear();
    const u32 others = ~(LOPATH_BODY_BASE | k.body);
    for (u32 mask : {k.body, LOPATH_BODY_BASE, others}) {
      clear_root_bodies();
      root_body(OBJ2, {1, 4, 5, 1}, 0.25f, mask);
      EXPECT_EQ(path(), mask == others ? 1u : 0u) << std::hex << mask;
    }
    clear_root_bodies();
    const std::pair<u16, bool> tris[] = {
        {1, true}, {0x20, false}, {0x80, false}, {u16(LOPATH_TRI_PLAYER), k.player_tris_block}};
    for (auto [flags, blocks] : tris) {
      triangle(flags);
      world_answers = {0.5f};
      EXPECT_EQ(path(), blocks ? 0u : 1u) << std::hex << flags;
    }
    triangle(1);
  }
}

// ---- melee hit query ----

TEST_F(LoActions, MeleeStrikeWeighsDamageAndMessagesEveryOwner) {
  std::vector<std::pair<u32, std::vector<u32>>> got;
  on_call(FN_LO + LO_SLOT_RECEIVE, [&](GuestContext& c) {
    std::vector<u32> w;
    for (u32 k = 0; k < 60; k += 4) w.push_back(get_u32(reg_u32(c, R_A1) + k));
    got.push_back({reg_u32(c, R_A0), w});
  });
  std::vector<u32> factor_asked;
  on_call(FN_LO + LOACT_SLOT_ATTACH_FACTOR, [&](GuestContext& c) {
    factor_asked.push_back(reg_u32(c, R_A1));
    c.fpr[0].f = 1.0f;
  });
  const u32 a = LOACT_T_ATTACK;
  put_words(a + LOMELEE_FLAGS, {0x10, F(0.0f), 10, F(0), F(2), F(0)});
  put_u32(a + LOMELEE_PASSED, 0x77);
  set_def(OBJ, 3);
  put_mat4(OBJ + LO_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 0, 1}}});
  put_vec4(OBJ + LO_POSITION, {10, 20, 0, 1});
  bodies({OBJ2, LOACT_T_OTHERS}, {9, 20, 1, 1});  // 1 from where the strike lands
  call(0x1722a0, OBJ, a, 0u);
  EXPECT_TRUE(got.empty()) << "no reach, no query";
  put_f32(a + LOMELEE_RADIUS, 1.5f);
  call(0x1722a0, OBJ, 0u, 0u);
  EXPECT_TRUE(got.empty());

  // one active attachment (factor 1.25) and one inactive one (its modifier unused)
  put_u32(OBJ + LO_ATTACHMENTS, LOACT_T_ATTACH);
  put_u8(LOACT_T_ATTACH + LOMELEE_ACTIVE, 1);
  put_u32(LOACT_T_ATTACH + LOMELEE_MODIFIER, LOACT_T_MODIFIER);
  put_f32(LOACT_T_MODIFIER + LOMELEE_MOD_FACTOR, 1.25f);
  put_u32(LOACT_T_MODIFIER + LOMELEE_MOD_FLAGS, 0x100);
  put_u32(OBJ + LO_ATTACHMENTS + 8, LOACT_T_ATTACH + 0x400);
  put_u32(LOACT_T_ATTACH + 0x400 + LOMELEE_MODIFIER, LOACT_T_MODIFIER + 0x100);
  put_f32(LOACT_T_MODIFIER + 0x100 + LOMELEE_MOD_FACTOR, 9.0f);
  // OBJ2 faces away from the attacker (heading 0: facing -y; the attacker lies at -y... behind)
  descriptor(LO_CLASS, CLASS_SCRIPTABLE);
  put_vec4(OBJ2 + LO_POSITION, {10, 25, 0, 1});
  put_f32(OBJ2 + LOACT_HEADING, MATH_PI);
  put_u32(LOACT_T_OTHERS + LO_VTABLE, LO_VTABLE_ADDRESS);
  call(0x1722a0, OBJ, a, 0u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, OBJ2);
  EXPECT_EQ(got[1].first, LOACT_T_OTHERS);
  const std::vector<u32>& m = got[0].second;
  EXPECT_EQ(m[0], LOHIT_TABLE);
  EXPECT_EQ(m[1], LOHIT_CODE | LOHIT_BYTES << 16);
  for (u32 w = 2; w < 8; ++w) EXPECT_EQ(m[w], 0u);
  EXPECT_EQ(m[8], OBJ);
  EXPECT_EQ(m[9], OBJ);  // the attachment has no component 5
  EXPECT_EQ(m[10], 3u);
  EXPECT_EQ(m[11], 13u) << "scale(scale(10, 1.25), 1.0)";
  EXPECT_EQ(m[12], a);
  EXPECT_EQ(m[13], 0x110u | LOHIT_BEHIND);
  EXPECT_EQ(m[14], 0x77u);
  EXPECT_EQ(got[1].second[13], 0x110u) << "a receiver that is not scriptable";
  EXPECT_EQ(factor_asked, std::vector<u32>{0}) << "the inactive attachment is not asked";

  // attack messages in mode 1
  got.clear();
  call(0x1722a0, OBJ, a, 1u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second[0], LOATK_TABLE);
  EXPECT_EQ(got[0].second[1], LOATK_CODE | LOATK_BYTES << 16);
  EXPECT_EQ(got[0].second[8], OBJ);
  EXPECT_EQ(got[0].second[9], a);
}

TEST_F(LoActions, MeleeStrikeVolumeAndAtMost32Owners) {
  std::vector<u32> order;
  on_call(FN_LO + LO_SLOT_RECEIVE, [&](GuestContext& c) { order.push_back(reg_u32(c, R_A0)); });
  put_words(LOACT_T_ATTACK + LOMELEE_FLAGS, {0, F(2.5f), 4, F(1), F(2), F(3)});
  set_def(OBJ, 1);
  put_mat4(OBJ + LO_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  // the first attachment with component 5 is the origin
  put_u32(OBJ + LO_ATTACHMENTS, OBJ2);
  put_vec4(OBJ2 + LO_POSITION, {100, 200, 300, 1});
  put_words(LOACT_T_ATTACH + 0x800, {0, 0, 0, 0, 0, 5});
  put_u32(OBJ2 + 160, LOACT_T_ATTACH + 0x800);
  // The strike's upright cylinder of radius 2.5 and height 5 stands on the turned offset from
  // the origin, (98, 201, 303): bodies just beyond its rim, top and bottom are not struck, those
  // just within are; of 33 bodies struck the first 32 are messaged.
  auto owner = [&](u32 i) {
    const u32 o = LOACT_T_OTHERS + 0x100 * i;
    put_u32(o + LO_VTABLE, LO_VTABLE_ADDRESS);
    return o;
  };
  const Vec4 beyond[] = {{100.6f, 201, 305.5f, 1}, {98, 201, 308.1f, 1}, {98, 201, 302.9f, 1}};
  const Vec4 within[] = {{100.4f, 201, 305.5f, 1}, {98, 201, 307.9f, 1}, {98, 201, 303.1f, 1}};
  for (u32 i = 0; i < 3; ++i) pool_body(owner(40 + i), beyond[i]);
  std::vector<u32> owners;
  for (u32 i = 0; i < 33; ++i) {
    owners.push_back(owner(i));
    pool_body(owners.back(), i < 3 ? within[i] : Vec4{98, 201, 305.5f, 1});
  }
  call(0x1722a0, OBJ, LOACT_T_ATTACK, 0u);
  ASSERT_EQ(order.size(), 32u);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(order[i], owners[i]);
}

// ---- view cone ----

TEST_F(LoActions, PointInConeRangeHeightAndBearing) {
  struct Case {
    Vec4 q;
    f32 facing, range, height, width;
    u32 expected;
  } cases[] = {
      {{0, 5, 0, 1}, 0.0f, 10, 1, 0.5f, 1},
      {{0, -5, 0, 1}, 0.0f, 10, 1, 0.5f, 0},
      {{0, -5, 0, 1}, 1.0f, 10, 1, MATH_TWO_PI, 1},
      {{6, 8, 0, 1}, 0.0f, 10, 1, MATH_TWO_PI, 0},  // exactly at the range
      {{0, 5, 1, 1}, 0.0f, 10, 1, MATH_TWO_PI, 0},  // exactly at the height
      {{-5, 0, 0, 1}, MATH_HALF_PI, 10, 1, 0.5f, 1},
      {{5, 0, 0, 1}, -MATH_HALF_PI, 10, 1, 0.5f, 1},
      {{5, 0, 0, 1}, MATH_HALF_PI, 10, 1, 0.5f, 0},
      {{0, -5, 0, 1}, MATH_PI, 10, 1, 0.5f, 1},
      {{0, 5, 0, 1}, 4.0f * MATH_TWO_PI, 10, 1, 0.5f, 1},  // wrapped into [-pi, pi)
      {{0, 5, 0, 1}, 1e30f, 10, 1, 0.5f, 0},               // a turn cannot change it
  };
  put_vec4(OBJ + LO_POSITION, {0, 0, 0, 1});
  for (const Case& k : cases) {
    put_vec4(LOACT_T_POINTS, k.q);
    EXPECT_EQ(call<u32>(0x1734f0, OBJ, LOACT_T_POINTS, k.facing, k.range, k.height, k.width), k.expected)
        << k.q[0] << "," << k.q[1] << " facing " << k.facing;
  }
}

// ---- hostility ----

TEST_F(LoActions, TargetTestDecidesByFilterGroupClassSideAndLiveness) {
  set_def(OBJ, 1);
  set_def(OBJ2, 2);
  put_u32(OBJ2 + LOACT_HEALTH, 10);
  put_u8(state_handlers::SIDE_OPTION, 1);
  answers[{OBJ2, LOACT_SLOT_OTHER_ALLOWS}] = 1;
  auto test = [&] { return call<u32>(0x1739a0, OBJ, OBJ2); };
  EXPECT_EQ(test(), 1u);
  ASSERT_EQ(ops_of(OBJ2, LOACT_SLOT_OTHER_ALLOWS).size(), 1u);
  EXPECT_EQ(ops_of(OBJ2, LOACT_SLOT_OTHER_ALLOWS)[0].a[0], OBJ);
  // the other refuses, or does not allow
  answers[{OBJ2, LOACT_SLOT_OTHER_REFUSES}] = 1;
  EXPECT_EQ(test(), 0u);
  answers[{OBJ2, LOACT_SLOT_OTHER_REFUSES}] = 0;
  answers[{OBJ2, LOACT_SLOT_OTHER_ALLOWS}] = 0;
  EXPECT_EQ(test(), 0u);
  answers[{OBJ2, LOACT_SLOT_OTHER_ALLOWS}] = 1;
  // two sided objects only while the option allows
  put_u8(state_handlers::SIDE_OPTION, 0);
  EXPECT_EQ(test(), 0u);
  put_u8(state_handlers::SIDE_OPTION, 1);
  // same side, or a dead target: 0 before any virtual call
  for (auto [side, health] : {std::pair{1u, 10u}, {2u, 0u}}) {
    set_def(OBJ2, side);
    put_u32(OBJ2 + LOACT_HEALTH, health);
    ops.clear();
    EXPECT_EQ(test(), 0u);
    EXPECT_TRUE(ops_of(OBJ2, LOACT_SLOT_OTHER_ALLOWS).empty());
  }
  set_def(OBJ2, 2);
  put_u32(OBJ2 + LOACT_HEALTH, 10);
  // barred from the others while inactive
  put_u8(OBJ + LO_F489, LOACT_F489_NO_OTHERS);
  EXPECT_EQ(test(), 0u);
  put_u8(OBJ + LO_F489, LOACT_F489_NO_CONTROLLED);
  EXPECT_EQ(test(), 1u) << "that bit bars only controlled objects";
  put_u8(OBJ + LO_F489, 0);
  // a required group
  put_u32(OBJ + LO_TARGET_GROUP, 4);
  EXPECT_EQ(test(), 0u);
  put_u32(OBJ2 + LO_GROUP, 4);
  EXPECT_EQ(test(), 1u);
  put_u32(OBJ + LO_TARGET_GROUP, 0);
  // other classes: a prop answers its byte unless it is on the same side
  descriptor(LOACT_CLASS_PROP, 0);
  put_u32(OBJ2 + LO_DESCRIPTOR, LOACT_CLASS_PROP);
  put_u8(OBJ2 + LOACT_PROP_ANSWER, 7);
  put_u32(OBJ2 + 376, LOACT_T_DEF + 0x800);
  put_u32(LOACT_T_DEF + 0x800 + 36, 1);
  EXPECT_EQ(test(), 0u);
  put_u32(LOACT_T_DEF + 0x800 + 36, 5);
  EXPECT_EQ(test(), 7u);
  descriptor(LOACT_CLASS_DRIVER, 0);
  put_u32(OBJ2 + LO_DESCRIPTOR, LOACT_CLASS_DRIVER);
  put_u32(OBJ2 + 264, 5);
  EXPECT_EQ(test(), 1u);
  put_u32(OBJ2 + 264, 1);
  EXPECT_EQ(test(), 0u);
  descriptor(LOACT_CLASS_ST51, 0);
  put_u32(OBJ2 + LO_DESCRIPTOR, LOACT_CLASS_ST51);
  EXPECT_EQ(test(), 0u);
  registered(0, OBJ, 0, 1);
  EXPECT_EQ(test(), 1u);
  put_u32(OBJ2 + LO_DESCRIPTOR, 0x76b800);
  EXPECT_EQ(test(), 0u) << "any other class";
}

TEST_F(LoActions, TargetableLinkedObjectAndAimPoint) {
  descriptor(0x36f088, LO_CLASS);
  struct Case {
    u8 f488, f490, f492;
    bool controlled;
    u32 expected;
  } cases[] = {
      {0, 1, 0, false, 1}, {2, 1, 0, false, 0}, {0, 0, 0, false, 0},
      {0, 1, 0, true, 0},  {0, 1, 0x80, true, 1},
  };
  for (const Case& k : cases) {
    put_u8(OBJ + LO_F488, k.f488);
    put_u8(OBJ + LO_F490, k.f490);
    put_u8(OBJ + LO_F492, k.f492);
    put_u32(OBJ2 + LO_DESCRIPTOR, k.controlled ? 0x36f088 : LO_CLASS);
    EXPECT_EQ(call<u32>(0x173800, OBJ, OBJ2), k.expected);
  }
  put_u32(OBJ2 + LO_DESCRIPTOR, LO_CLASS);

  // a tracked spawn is dropped once the spawn table no longer holds it
  put_u8(OBJ2 + LO_F494, LOACT_F494_TRACKED_SPAWN);
  put_u8(OBJ + LO_F492, 0x41);
  call(0x172200, OBJ, OBJ2);
  EXPECT_EQ(get_u32(OBJ + LO_LINKED), OBJ2);
  EXPECT_EQ(get_u8(OBJ + LO_F492), 0x49);
  EXPECT_EQ(call<u32>(0x172160, OBJ), 0u) << "not in the spawn table";
  put_u8(OBJ2 + LO_F494, 0);
  call(0x172200, OBJ, OBJ2);
  EXPECT_EQ(get_u8(OBJ + LO_F492), 0x41);
  EXPECT_EQ(call<u32>(0x172160, OBJ), OBJ2);
  set_def(OBJ, 0);
  put_u32(LOACT_T_DEF + LOACT_DEF_LINK_CHECK, 1);
  put_u8(OBJ2 + LO_F488, LOACT_F488_LINKED_GONE);
  EXPECT_EQ(call<u32>(0x172160, OBJ), 0u);
  call(0x172200, OBJ, 0u);
  EXPECT_EQ(call<u32>(0x172160, OBJ), 0u);

  // the set aim point before the target link
  put_vec4(LOACT_T_POINTS, {1, 2, 3, 4});
  EXPECT_EQ(call<u32>(0x1713c0, OBJ, OUT), 0u);
  put_u32(OBJ + LO_TARGET_LINK, LOACT_T_LINK);
  put_u32(LOACT_T_LINK + LO_TARGET_LINK_OBJECT, LOACT_T_OTHERS);
  put_vec4(LOACT_T_OTHERS + LO_POSITION, {7, 8, 9, 1});
  EXPECT_EQ(call<u32>(0x1713c0, OBJ, OUT), 1u);
  const Vec4 linked = get_vec4(OUT);
  call(0x171370, OBJ, LOACT_T_POINTS);
  EXPECT_EQ(get_u8(OBJ + LO_F493) & LOACT_F493_AIM_POINT, LOACT_F493_AIM_POINT);
  EXPECT_EQ(call<u32>(0x1713c0, OBJ, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), (Vec4{1, 2, 3, 4}));
  call(0x171370, OBJ, 0u);
  EXPECT_EQ(call<u32>(0x1713c0, OBJ, OUT), 1u);
  EXPECT_EQ(get_vec4(OUT), linked);
}

// ---- small methods ----

TEST_F(LoActions, FlagTestsAndFlagSetters) {
  put_u8(OBJ + LO_F489, 0x18);
  EXPECT_EQ(call<u32>(0x17a150, OBJ), 1u);
  EXPECT_EQ(call<u32>(0x17a1a0, OBJ), 1u);
  put_u8(OBJ + LO_F489, 0x08);
  EXPECT_EQ(call<u32>(0x17a1a0, OBJ), 0u);
  registered(1, OBJ, 1, 1);
  EXPECT_EQ(call<u32>(0x17a150, OBJ), 0u) << "active in the registry";
  put_u8(OBJ + LO_F490, 0xff);
  call(0x17ac70, OBJ, 2u);
  EXPECT_EQ(get_u8(OBJ + LO_F490), 0xfdu) << "only bit 0 of a1 counts";
  call(0x17ac50, OBJ, 0u);
  EXPECT_EQ(get_u8(OBJ + LO_F490), 0xfcu);
  call(0x17ac70, OBJ, 3u);
  EXPECT_EQ(get_u8(OBJ + LO_F490), 0xfeu);
}

TEST_F(LoActions, CueAgainstAnotherObjectByItsClassCase) {
  // four case addresses inside the function, in the order of their code: cues 12, 9, 6, none
  const u32 cases[4] = {0x17a900, 0x17a920, 0x17a940, 0x17a960};
  const u32 pick[12] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  for (u32 i = 0; i < 12; ++i) put_u32(LOACT_CUE_CASES + 4 * i, cases[pick[i]]);
  set_def(OBJ, 1);
  set_def(OBJ2, 2);
  const u32 def2 = get_u32(OBJ2 + LO_DEFINITION);
  const s32 expected[] = {12, 9, 6, -1};
  for (u32 kind = 0; kind < 4; ++kind) {
    cue_test::clear_cue_requests();
    put_u32(def2 + LOACT_CUE_CLASS, kind);
    call(0x17a8d0, OBJ, OBJ2);
    EXPECT_EQ(cue_test::requested_cues(), expected[kind] < 0 ? std::vector<s32>{} : std::vector<s32>{expected[kind]})
        << kind;
  }
  cue_test::clear_cue_requests();
  put_u32(def2 + LOACT_CUE_CLASS, 12);
  call(0x17a8d0, OBJ, OBJ2);
  put_u32(def2 + LOACT_CUE_CLASS, 0);
  set_def(OBJ2, 1);
  call(0x17a8d0, OBJ, OBJ2);  // same side
  call(0x17a8d0, OBJ, 0u);
  EXPECT_TRUE(cue_test::requested_cues().empty());
}

// The release command on a kind object whose table is as the game's holds it (its +72 a word of
// the family's own code, which no registration knows) lets an attached one go through that
// operation, which detaches it and finishes it; the command then detaches the object itself.
// One in flight is only detached.
TEST_F(LoActions, TheReleaseCommandLetsAnAttachedKindObjectGo) {
  constexpr u32 CMD = 0x769000, TARGET = 0x769100, PIECE = 0x76a000, CLASS = 0x76b000;
  constexpr u32 RELEASE_WORD = 0x189600;  // between the family's first and last documented entries
  ASSERT_FALSE(guest_function_exists(RELEASE_WORD));
  recorders(KOB_VTABLE_ADDRESS, FN_LO);
  put_u32(KOB_VTABLE_ADDRESS + KOB_SLOT_RELEASE_ATTACHED, RELEASE_WORD);
  testing::internal::CaptureStderr();
  bind_tables({{0x188000, 0x18d000}});
  testing::internal::GetCapturedStderr();  // the slots of the tables this test leaves empty
  put_u32(TARGET + LORELAY_TARGET_OBJECT, PIECE);
  put_u32(PIECE + LO_VTABLE, KOB_VTABLE_ADDRESS);
  put_u32(PIECE + LO_DESCRIPTOR, CLASS);
  descriptor(CLASS, LO_DESC_KIND_OBJECT);
  descriptor(LO_DESC_KIND_OBJECT, 0);
  struct Case {
    const char* name;
    u32 state, state_after;
    size_t detached;
  } cases[] = {{"attached", KOB_STATE_ATTACHED, KOB_STATE_FINISH, 2}, {"in flight", 0, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ops.clear();
    put_u32(PIECE + KOB_STATE, k.state);
    EXPECT_EQ(call<u32>(0x17aaf0, CMD, TARGET), 0u);
    EXPECT_EQ(get_u32(PIECE + KOB_STATE), k.state_after);
    const auto detached = ops_of(PIECE, KOB_SLOT_DETACH);
    ASSERT_EQ(detached.size(), k.detached);
    for (const Op& op : detached) EXPECT_EQ(op.a[0], 0u);
  }
}

TEST_F(LoActions, RelayHandlersSwitchAndReleaseTheirTargets) {
  constexpr u32 CMD = 0x769000, TARGET = 0x769100, BONE_RECORD = 0x769200, PIECE = 0x76a000;
  put_u32(CMD + LORELAY_VALUE, 6);
  put_u32(TARGET + LORELAY_TARGET_RECORD, BONE_RECORD);
  put_u32(TARGET + LORELAY_TARGET_OBJECT, PIECE);
  put_u32(BONE_RECORD + LORELAY_BONE_WORD, 6);
  put_u32(PIECE + LO_DESCRIPTOR, ST14_CLASS);
  put_u8(CMD + LORELAY_FLAG, 1);
  EXPECT_EQ(call<u32>(0x17aa80, CMD, TARGET), 2u);
  EXPECT_EQ(get_u8(PIECE + 553), 1u);
  put_u8(CMD + LORELAY_FLAG, 0);
  EXPECT_EQ(call<u32>(0x17aa80, CMD, TARGET), 2u);
  EXPECT_EQ(get_u8(PIECE + 553), 0u);
  // another bone, or a class derived from the weapon piece: not switched
  put_u8(CMD + LORELAY_FLAG, 1);
  put_u32(BONE_RECORD + LORELAY_BONE_WORD, 7);
  call<u32>(0x17aa80, CMD, TARGET);
  EXPECT_EQ(get_u8(PIECE + 553), 0u);
  put_u32(BONE_RECORD + LORELAY_BONE_WORD, 6);
  descriptor(0x76b000, ST14_CLASS);
  put_u32(PIECE + LO_DESCRIPTOR, 0x76b000);
  call<u32>(0x17aa80, CMD, TARGET);
  EXPECT_EQ(get_u8(PIECE + 553), 0u);

  // releases walk the parent chain
  put_u32(PIECE + LO_VTABLE, LO_VTABLE_ADDRESS);
  descriptor(0x76b000, LO_DESC_KIND_OBJECT);
  descriptor(LO_DESC_KIND_OBJECT, 0);
  EXPECT_EQ(call<u32>(0x17ab80, CMD, TARGET), 2u);
  EXPECT_TRUE(ops_of(PIECE, LO_SLOT_DETACH).empty());
  EXPECT_EQ(call<u32>(0x17aaf0, CMD, TARGET), 0u);
  EXPECT_EQ(ops_of(PIECE, LOACT_SLOT_KIND_RELEASE).size(), 1u);
  ASSERT_EQ(ops_of(PIECE, LO_SLOT_DETACH).size(), 1u);
  EXPECT_EQ(ops_of(PIECE, LO_SLOT_DETACH)[0].a[0], 0u);
  descriptor(0x76b000, EOBJ_CLASS);
  descriptor(EOBJ_CLASS, 0);
  EXPECT_EQ(call<u32>(0x17aaf0, CMD, TARGET), 2u);
  EXPECT_EQ(call<u32>(0x17ab80, CMD, TARGET), 0u);
  EXPECT_EQ(get_u32(PIECE + 400), 0xffffffffu) << "the effect object is stopped";
  EXPECT_EQ(ops_of(PIECE, LO_SLOT_DETACH).size(), 2u);
}

}  // namespace
}  // namespace lobj_test
