// List-1 members: creation from the creator record, the placement of points and rotations, the
// per-frame update of the five tracks, the seek to the start pose, and the attachment and
// effect-node records.
#include "tests/guest/sequencer/list1_fixture.h"
#include "tests/support/low_memory.h"

namespace seq_test {
namespace list1_test {

using namespace guest;
using namespace list1_fixture;

TEST_F(ListOne, CreatorMakesTheObjectAndTheMember) {
  put_u32(s + SEQSLOT_PARENT, 0);
  put_u32(s + SEQSLOT_PLACE_MODE, 2);
  put_mat4(s + SEQSLOT_PLACE_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}});
  put_u32(s + SEQSLOT_PLACE_ITEM, 9);
  const u32 bytes_before = get_u32(s + SEQSLOT_ARENA_BYTES);
  const u32 m = create(creator(7, 0x11));
  ASSERT_NE(m, 0u);
  EXPECT_EQ(m % 16, 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L1), 1u);
  EXPECT_EQ(get_u32(m + SEQL1_FLAGS), FLAGS_IDLE | SEQL1F_SWITCH | SEQL1F_COMP);
  EXPECT_EQ(get_f32(m + SEQL1_WEIGHT), 1.0f);
  EXPECT_EQ(get_u32(m + SEQL1_ID), 7u);
  EXPECT_EQ(get_u32(m + SEQL1_KEY), 0x11u);
  EXPECT_EQ(get_vec4(m + SEQL1_TRACK_A + SEQTRK_OUT), (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(get_vec4(m + SEQL1_TRACK_B + SEQTRK_OUT), (Vec4{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(get_vec4(m + SEQL1_TRACK_D + SEQTRK_OUT), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u32(m + SEQL1_TRACK_C + SEQTRK_NEXT), 0u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u32(m + SEQL1_ATTACH + 12 * i), 0u);
  EXPECT_EQ(get_u32(m + SEQL1_OBJECT), OBJ);
  EXPECT_EQ(get_u32(m + SEQL1_FOUND), 0u);
  EXPECT_EQ(get_u32(m + SEQL1_PLACE_MODE), 2u);
  EXPECT_EQ(get_mat4(m + SEQL1_PLACE_MATRIX), get_mat4(s + SEQSLOT_PLACE_MATRIX));
  EXPECT_EQ(get_u32(m + SEQL1_PLACE_ITEM), 9u);
  // The effect node: a game object with its own table and no draw slot.
  const u32 node = get_u32(m + SEQL1_EFFECT);
  ASSERT_NE(node, 0u);
  EXPECT_EQ(get_u32(node + GOBJ_VTABLE), SEQL1_NODE_TABLE);
  EXPECT_EQ(s32(get_u32(node + SEQL1_EFFECT_SLOT)), -1);
  EXPECT_EQ(get_mat4(node + GOBJ_MATRIX), IDENTITY);
  // The object was created, named from the id, placed at the record's position in its item.
  EXPECT_EQ(manager_calls(108).at(0).a[1], 0x11u);
  EXPECT_EQ(manager_calls(108).at(0).a[2], 3u);
  EXPECT_EQ(manager_calls(112).at(0).a[1], 3u);
  EXPECT_EQ(get_string(get_u32(OBJ + GOBJ_NAME)), "m7");
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 1u);
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 5u);
  EXPECT_EQ(manager_calls(120).at(0).a[1], OBJ);
  EXPECT_EQ(manager_calls(120).at(0).a[2], 0u);
  // The scene mover holds the object and its model, unturned.
  EXPECT_EQ(get_u32(m + SEQL1_MOTION + SEQMOV_OBJECT), OBJ);
  EXPECT_EQ(get_u32(m + SEQL1_MOTION + SEQMOV_MODEL), MODEL);
  EXPECT_EQ(get_vec4(m + SEQL1_MOTION + SEQMOV_CURRENT), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(calls_to(MODEL_FN + 108).at(0).a[1], 0u);
  // Component 2's colour starts at zero.
  const Vec4 colour = get_vec4(COMP + COMP2_COLOUR);
  EXPECT_EQ((Vec4{colour[0], colour[1], colour[2], 0}), (Vec4{0, 0, 0, 0}));
  EXPECT_EQ(get_u8(COMP + COMP2_COLOUR + APP_FIRST_SAMPLE), 0);
  // Member, node and name are charged to the slot.
  EXPECT_EQ(get_u32(s + SEQSLOT_ARENA_BYTES) - bytes_before, 640u + 208u + 16u);
}

TEST_F(ListOne, TheFirstMemberStandsForTheScenesObject) {
  put_u32(s + SEQSLOT_ID, 0x99);
  manager_results[108] = [](GuestContext& c) { return reg_u32(c, R_A1) == 0x99 ? OBJ : 0u; };
  put_vec4(OBJ + GOBJ_POSITION, {7, 7, 7, 1});
  put_u8(COMP + 69, 0);
  const u32 first = create(creator(7, 0x11));
  EXPECT_EQ(get_u32(first + SEQL1_KEY), 0x11u);
  EXPECT_EQ(get_u32(first + SEQL1_FOUND), OBJ);
  EXPECT_EQ(get_u32(first + SEQL1_FLAGS) & SEQL1F_COMP, 0u);
  EXPECT_EQ(manager_calls(120).at(0).a[2], 1u);
  EXPECT_EQ(manager_calls(112).size(), 0u);  // a found object keeps its pose and item
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{7, 7, 7, 1}));
  EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_SET_PROPERTY), 0u);
  // The next creator with the same id looks its own key up and goes in front.
  const u32 second = create(creator(7, 0x11));
  EXPECT_EQ(manager_calls(108).at(1).a[1], 0x11u);
  EXPECT_EQ(get_u32(second + SEQL1_NEXT), first);
  EXPECT_EQ(seq_find_list1(ctx, s, 7), second);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L1), 2u);
}

TEST_F(ListOne, AFullArenaCreatesNoMember) {
  put_u32(SEQ_ARENA_FREE, 600);
  EXPECT_EQ(create(creator(7, 0x11)), 0u);
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L1), 0u);
  EXPECT_TRUE(manager_calls(108).empty());
}

// A host that neither lends nor makes an object (the heap had no room for it): no member, one
// line, and nothing is named, placed or registered through address 0, where low memory holds a
// pattern.
TEST_F(ListOne, WithoutAnObjectLentOrMadeThereIsNoMember) {
  manager_results[112] = [](GuestContext&) { return 0u; };
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::low_memory_kept([&] { EXPECT_EQ(create(creator(7, 0x11)), 0u); }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[seq] scene member 7: no object lent or made for it: it is left out\n");
  EXPECT_EQ(get_u32(s + SEQSLOT_COUNT_L1), 0u);
  EXPECT_TRUE(manager_calls(120).empty()) << "nothing registered";
}

TEST_F(ListOne, PointsAndRotationsArePlacedByMode) {
  constexpr u32 M = 0x658000, IN = SCRATCH, OUT_Q = OUT2;
  const Mat4 frame = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
  put_mat4(M + SEQL1_PLACE_MATRIX, frame);
  put_mat4(PARENT + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}}});
  const struct {
    s32 mode;
    u8 start;
    u32 parent;
    Vec4 start_pos, in, out;
  } cases[] = {
      {2, 0, 0, {0, 0, 0, 0}, {1, 2, 3, 1}, {8, 1, 3, 1}},
      {2, 0, PARENT, {0, 0, 0, 0}, {1, 2, 3, 1}, {8, 1, 103, 1}},
      {1, 0, 0, {0, 0, 0, 0}, {1, 2, 3, 5}, {1, 2, 3, 5}},    // no start pose: unchanged
      {1, 1, 0, {1, 2, 3, 0}, {1, 2, 3, 1}, {10, 0, 0, 1}},   // the start lands on the origin
      {1, 1, 0, {1, 1, 1, 0}, {2, 3, 1, 1}, {8, 1, 0, 1}},
      {4, 1, 0, {0, 0, 0, 0}, {1, 2, 3, 5}, {1, 2, 3, 5}},    // other modes copy
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode * 10 + k.start);
    put_u32(M + SEQL1_PLACE_MODE, u32(k.mode));
    put_u8(M + SEQL1_START_POSE, k.start);
    put_u32(M + SEQL1_PARENT, k.parent);
    put_vec4(M + SEQL1_START_POS, k.start_pos);
    put_vec4(IN, k.in);
    call<void>(0x1dc360, OUT, M, IN);
    const Vec4 got = get_vec4(OUT);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], k.out[i]);
  }
  // Rotations: mode 2 composes with the frame; mode 1 moves the start rotation onto the frame's.
  put_u32(M + SEQL1_PARENT, 0);
  put_vec4(IN, {0, 0, 0, 1});
  put_u32(M + SEQL1_PLACE_MODE, 2);
  call<void>(0x1dc4a0, OUT_Q, M, IN);
  const Vec4 framed = get_vec4(OUT_Q);
  EXPECT_NEAR(framed[2], -0.70710678f, 1e-6f);  // the frame's quarter turn about z
  EXPECT_NEAR(framed[3], 0.70710678f, 1e-6f);
  put_u32(M + SEQL1_PLACE_MODE, 1);
  put_u8(M + SEQL1_START_POSE, 1);
  put_vec4(M + SEQL1_START_ROT, {0, 0, 0, 1});
  call<void>(0x1dc4a0, OUT, M, IN);
  EXPECT_EQ(get_vec4(OUT), framed);
  put_vec4(IN, {0.25f, 0, 0, 1});
  call<void>(0x1dc4a0, OUT, M, IN);
  EXPECT_EQ(get_vec4(OUT), (Vec4{framed[0] + 0.25f, framed[1], framed[2], framed[3]}));
  put_u8(M + SEQL1_START_POSE, 0);
  call<void>(0x1dc4a0, OUT, M, IN);
  EXPECT_EQ(get_vec4(OUT), (Vec4{0.25f, 0, 0, 1}));
}


TEST_F(ListOneUpdate, TrackModesSetThePoseEveryFrame) {
  modes(2, 2, 0, 0, 0);
  bind(m + SEQL1_TRACK_A, KEYS, {{0.0f, {4, 5, 6, 0}}});  // ends on its one key
  bind(m + SEQL1_TRACK_B, KEYS + 0x100, {{0.0f, {0, 0, 0.6f, 0.8f}}}, true);
  for (int frame = 0; frame < 2; ++frame) {  // a finished track keeps setting its last key
    SCOPED_TRACE(frame);
    calls.clear();
    put_vec4(OBJ + GOBJ_POSITION, {0, 0, 0, 1});
    put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
    update(16.7f);
    // Placed without a notice (the object's own refresh not called), the walk ended, turned.
    EXPECT_EQ(position(), (Vec4{4, 5, 6, 0}));
    EXPECT_EQ(mover_byte(SEQMOV_WALKING), 0);
    EXPECT_EQ(count(OBJ_FN + GOBJ_SLOT_REFRESH), 0u);
    EXPECT_EQ(mover_vec(SEQMOV_CURRENT), (Vec4{0, 0, 0.6f, 0.8f}));
    EXPECT_EQ(mover_vec(SEQMOV_TARGET), (Vec4{0, 0, 0.6f, 0.8f}));
    EXPECT_EQ(mover_byte(SEQMOV_TURNING), 0);
    EXPECT_EQ(mode(SEQL1F_MODE_A), 2u);
    EXPECT_EQ(mode(SEQL1F_MODE_B), 2u);
  }
  // Held by a parent: no pose and no motion step.
  calls.clear();
  modes(2, 2, 0, 0, 0, SEQL1F_HELD);
  put_vec4(OBJ + GOBJ_POSITION, {1, 1, 1, 1});
  put_vec4(m + SEQL1_MOTION + SEQMOV_CURRENT, {0, 0, 0, 1});
  put_vec4(m + SEQL1_MOTION + SEQMOV_TARGET, {0, 0, 0, 1});
  update(0.5f);
  EXPECT_EQ(position(), (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(mover_vec(SEQMOV_CURRENT), (Vec4{0, 0, 0, 1}));
  EXPECT_TRUE(calls_to(HELPER_FN + HELPER_SLOT_SET_MATRIX).empty());  // the object not touched
}

TEST_F(ListOneUpdate, WalkAndTurnFollowNewKeysThenFallBack) {
  modes(3, 3, 0, 0, 0, SEQL1F_WALK_FLAG);
  put_u32(m + SEQL1_WORD8, 0x44);
  put_f32(m + SEQL1_WEIGHT, 2.5f);
  bind(m + SEQL1_TRACK_A, KEYS, {{0.0f, {4, 5, 6, 0}}, {1.0f, {7, 8, 9, 0}}});
  bind(m + SEQL1_TRACK_B, KEYS + 0x100, {{0.0f, {0, 0, 0.6f, 0.8f}}, {1.0f, {0, 0, 0, 1}}}, true);
  // The object already stands at each walk target, so the mover's own step stops the walk
  // there and does not turn it along the way.
  put_vec4(OBJ + GOBJ_POSITION, {4, 5, 6, 1});
  update(0.5f);
  EXPECT_EQ(mover_vec(SEQMOV_WALK_TARGET), (Vec4{4, 5, 6, 0}));
  EXPECT_EQ(mover_byte(SEQMOV_GROUND), 1);  // the walk flag bit: keep on the ground
  EXPECT_EQ(get_u32(m + SEQL1_MOTION + SEQMOV_WALK_ANIM), 0x44u);
  EXPECT_EQ(mover_byte(SEQMOV_WALKING), 0);  // arrived
  // The walk started its animation on the model (number 1 of the member's set 0x44, looping,
  // at the member's rate) and the arrival its pose, number 0; the object heard of both.
  EXPECT_EQ(anim_start(), (AnimStart{0, 0x44, 0, 0xffffffff, 1, 1.0f}));
  EXPECT_EQ(count(SIGNAL_FN), 2u);
  EXPECT_EQ(mover_vec(SEQMOV_TARGET), (Vec4{0, 0, 0.6f, 0.8f}));  // the turn's new key
  EXPECT_EQ(mover_byte(SEQMOV_TURNING), 1);  // not begun in a step below 1 ms
  // The last key is reached and reported: the modes stay until an update reports none.
  put_vec4(OBJ + GOBJ_POSITION, {7, 8, 9, 1});
  update(5.0f);
  EXPECT_EQ(mover_vec(SEQMOV_WALK_TARGET), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(mover_vec(SEQMOV_TARGET), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(mode(SEQL1F_MODE_A), 3u);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 3u);
  put_vec4(m + SEQL1_MOTION + SEQMOV_WALK_TARGET, {-1, -1, -1, -1});
  update(1.0f);
  EXPECT_EQ(mover_vec(SEQMOV_WALK_TARGET), (Vec4{-1, -1, -1, -1}));  // no new walk
  EXPECT_EQ(mode(SEQL1F_MODE_A), 1u);
  EXPECT_EQ(mode(SEQL1F_MODE_B), 1u);
}

TEST_F(ListOneUpdate, TargetWeightFadesInAndOut) {
  const struct {
    f32 fin, fout, t, total, weight;
  } cases[] = {
      {0, 0, 5, 10, 1.0f},          // no fades
      {1, 0, 250, 5000, 0.25f},     // fading in
      {1, 0, 1000, 5000, 1.0f},     // the fade-in just done
      {0, 1, 4500, 5000, 0.5f},     // fading out
      {0, 1, 5000, 5000, 0.0f},     // the end of the fade-out
      {1, 1, 400, 1200, 0.4f},      // both: the smaller weight
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.t);
    modes(0, 0, 2, 0, 0);
    put_f32(m + SEQL1_FADE_IN, k.fin);
    put_f32(m + SEQL1_FADE_OUT, k.fout);
    put_f32(m + SEQL1_TRACK_C + SEQTRK_TIME, k.t);
    put_f32(m + SEQL1_TRACK_C + SEQTRK_TOTAL, k.total);
    put_u32(m + SEQL1_TRACK_C + SEQTRK_NEXT, 0);  // no keys left: the value stays
    put_vec4(m + SEQL1_TRACK_C + SEQTRK_OUT, {1, 2, 3, 9});
    update(1.0f);
    EXPECT_NEAR(get_f32(MODEL + MO_OVERRIDE_WEIGHT), k.weight, 1e-6f);
    EXPECT_EQ(get_vec4(MODEL + MO_OVERRIDE_TARGET), (Vec4{1, 2, 3, 0}));
    EXPECT_EQ(mode(SEQL1F_MODE_C), 1u);  // the track had run out
  }
}

TEST_F(ListOneUpdate, ComponentValuesFollowTheirTracksOrTheirDefaults) {
  modes(0, 0, 0, 2, 2);
  put_u32(m + SEQL1_TRACK_D + SEQTRK_NEXT, 0);
  put_vec4(m + SEQL1_TRACK_D + SEQTRK_OUT, {7, 8, 9, 4});
  put_u32(m + SEQL1_TRACK_E + SEQTRK_NEXT, 0);
  put_f32(m + SEQL1_TRACK_E + SEQTRK_OUT, 0.5f);
  put_u8(COMP + COMP2_COLOUR + APP_FIRST_SAMPLE, 1);  // its colour takes the next one as it is
  update(1.0f);
  const Vec4 colour = get_vec4(COMP + COMP2_COLOUR);
  EXPECT_EQ((Vec4{colour[0], colour[1], colour[2], 0}), (Vec4{7, 8, 9, 0}));
  EXPECT_EQ(get_f32(COMP + COMP2_F56), 0.5f);
  EXPECT_EQ(mode(SEQL1F_MODE_D), 1u);
  EXPECT_EQ(mode(SEQL1F_MODE_E), 1u);
  // Idle: the model samples the ground (a segment query starts, clearing the collision
  // module's begin word) and the scalar goes back to 1.0.
  auto sampled = [this] { return get_u32(COLL_BEGIN_WORD) == 0; };
  calls.clear();
  put_u32(COLL_BEGIN_WORD, 1);
  update(1.0f);
  EXPECT_TRUE(sampled());
  EXPECT_EQ(get_f32(COMP + COMP2_F56), 1.0f);
  // Without component 2 the setters leave it; without a model nothing of it runs.
  calls.clear();
  put_u32(OBJ + GOBJ_COMPONENTS, 0);
  put_f32(COMP + COMP2_F56, 0.25f);
  put_u32(COLL_BEGIN_WORD, 1);
  update(1.0f);
  EXPECT_EQ(get_f32(COMP + COMP2_F56), 0.25f);
  EXPECT_TRUE(sampled());
  put_u32(m + SEQL1_MODEL, 0);
  calls.clear();
  put_u32(COLL_BEGIN_WORD, 1);
  update(1.0f);
  EXPECT_FALSE(sampled());
}

TEST_F(ListOneUpdate, EffectTimerAndVanishedWorldObjects) {
  modes(0, 0, 0, 0, 0);
  const u32 node = get_u32(m + SEQL1_EFFECT);
  put_u32(node + SEQL1_EFFECT_SLOT, 2);
  put_f32(node + SEQL1_NODE_TIMER, 100.0f);
  const u32 entries[][2] = {{2, 0x100}, {2, 0x200}, {1, 0x100}, {3, 0x100}};
  for (u32 i = 0; i < 4; ++i)
    put_words(m + SEQL1_ATTACH + 12 * i, {entries[i][0], entries[i][1], 1});
  update(16.0f);
  EXPECT_EQ(get_f32(node + SEQL1_NODE_TIMER), 84.0f);
  const u32 states[] = {0, 2, 1, 3};  // only a world object the manager lost is dropped
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u32(m + SEQL1_ATTACH + 12 * i), states[i]);
  put_u32(node + SEQL1_EFFECT_SLOT, 0xffffffffu);
  update(16.0f);
  EXPECT_EQ(get_f32(node + SEQL1_NODE_TIMER), 84.0f);
}

TEST_F(ListOneUpdate, SeekRestoresTheStartPose) {
  put_u8(m + SEQL1_MOTION + SEQMOV_WALKING, 1);
  call<void>(0x1dc2c0, m);
  EXPECT_EQ(mover_byte(SEQMOV_WALKING), 1);  // no start pose stored: the walk goes on
  put_u8(m + SEQL1_START_POSE, 1);
  put_vec4(m + SEQL1_START_POS, {4, 5, 6, 0});
  put_vec4(m + SEQL1_START_ROT, {0, 0, 0, 1});
  put_u16(m + SEQL1_START_ITEM, 0xffff);
  put_u16(m + SEQL1_START_ANIM, 3);
  put_u32(m + SEQL1_START_WORD1, 0x21);
  put_u32(m + SEQL1_START_WORD2, 0x22);
  call<void>(0x1dc2c0, m);
  EXPECT_EQ(get_vec4(OBJ + GOBJ_POSITION), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_SET_PROPERTY).at(0).a[1], 0xffffffffu);
  // The start animation stops the walk (its start on the model has no entry of its own here).
  EXPECT_EQ(mover_byte(SEQMOV_WALKING), 0);
  EXPECT_EQ(mover_vec(SEQMOV_CURRENT), (Vec4{0, 0, 0, 1}));
}

// ---- attachments and the effect node ----

using ListOneAttach = ListOneUpdate;

TEST_F(ListOneAttach, ObjectsAttachAtTheModelListAndDetachByKey) {
  constexpr u32 ATT = 0x659000;
  game_object(ATT);
  manager_results[88] = [](GuestContext&) { return ATT; };
  const u32 body_on[] = {7, 0xa, 0xb, 4, 1, f32_bits(1), f32_bits(2), f32_bits(3), 0, 0, 0};
  auto attach = [&](u32 on, f32 rz = 0.0f) {
    put_record(REC, 99, {});
    put_u16(REC, 48);
    for (u32 i = 0; i < 11; ++i) put_u32(REC + 4 + 4 * i, body_on[i]);
    put_u32(REC + 20, on);
    put_f32(REC + 44, rz);
    put_u32(s + SEQSLOT_RECORD, REC);
    call<void>(0x1dd760, s, REC, 99u);
  };
  put_words(m + SEQL1_ATTACH, {2, 0x300, 4});  // a world object at the same key stays
  attach(1);
  EXPECT_EQ(manager_calls(88).at(0).a[1], 0xau);
  EXPECT_EQ(manager_calls(88).at(0).a[2], 0xbu);
  const u32 e = m + SEQL1_ATTACH + 12;
  EXPECT_EQ(get_u32(e), 1u);
  EXPECT_EQ(get_u32(e + 4), ATT);
  EXPECT_EQ(get_u32(e + 8), 4u);
  EXPECT_EQ(get_string(get_u32(ATT + GOBJ_NAME)), "a659000");
  EXPECT_EQ(manager_calls(92).at(0).a[1], ATT);
  const Call hang = calls_to(OBJ_FN + 28).at(0);
  EXPECT_EQ(hang.a[0], ATT);
  EXPECT_EQ(hang.a[1], OBJ);
  EXPECT_EQ(hang.a[2], 0xffffffffu);  // the model has no animation resource
  ASSERT_EQ(offsets.size(), 1u);
  const Mat4 moved = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  for (int r = 0; r < 4; ++r)  // through the game's rotation by zero angles
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(offsets[0][r][k], moved[r][k], 1e-4f);
  // Again at the same key: the old one goes first, the new one takes the freed entry.
  attach(1);
  EXPECT_EQ(manager_calls(96).at(0).a[1], ATT);
  EXPECT_EQ(get_u32(e), 1u);
  EXPECT_EQ(manager_calls(88).size(), 2u);
  // Off: only the detach; angles reach the offset in radians.
  attach(0);
  EXPECT_EQ(get_u32(e), 0u);
  EXPECT_EQ(get_u32(e + 4), 0u);
  EXPECT_EQ(manager_calls(88).size(), 2u);
  for (u32 i = 1; i < 8; ++i) put_u32(m + SEQL1_ATTACH + 12 * i, 3);  // all busy but entry 0
  put_u32(m + SEQL1_ATTACH, 0);
  offsets.clear();
  attach(1, 180.0f);  // half a turn about z
  ASSERT_EQ(offsets.size(), 1u);
  EXPECT_NEAR(offsets[0][0][0], -1.0f, 1e-5f);
  EXPECT_NEAR(offsets[0][1][1], -1.0f, 1e-5f);
  // All eight busy: nothing is attached.
  attach(0);
  put_u32(m + SEQL1_ATTACH, 3);
  attach(1);
  EXPECT_EQ(manager_calls(88).size(), 3u);
}

TEST_F(ListOneAttach, WorldObjectsStayBusyUntilTheManagerLetsGo) {
  constexpr u32 BONES = 0x65a000, WORLD_OBJ = 0x65b000;
  game_object(WORLD_OBJ);
  put_u32(MODEL + MO_INSTANCE, 0x65c000);
  put_u32(0x65c000 + MINST_BONE_MATRICES, BONES);
  // No animation resource names the point (-1): the bone at rest, not the matrix before the
  // first.
  put_mat4(BONES - 64, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  manager_results[132] = [](GuestContext&) { return 0x77u; };
  manager_results[136] = [](GuestContext& c) { return reg_u32(c, R_A1) == 0x77 ? WORLD_OBJ : 0u; };
  put_u32(OBJ + GOBJ_PROPERTY, 6);
  put_mat4(OBJ + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}});
  auto attach = [&](u32 on) {
    load(0x1dda60, {7, 0x5, 4, on, 0, 0, 0, 0, 0, 0});
  };
  attach(1);
  ASSERT_EQ(manager_calls(132).size(), 1u);
  const Call k = manager_calls(132)[0];
  EXPECT_EQ(k.a[1], 0x5u);
  EXPECT_EQ(k.a[4], 6u);  // the member object's world item
  EXPECT_EQ(get_vec4(k.a[2]), (Vec4{1, 2, 3, 1}));  // the bone through the object's matrix
  EXPECT_EQ(words(m + SEQL1_ATTACH, 3), (std::vector<u32>{2, 0x77, 4}));
  EXPECT_EQ(calls_to(OBJ_FN + 28).at(0).a[0], WORLD_OBJ);
  EXPECT_EQ(offsets.size(), 1u);
  // Released with flag 1, but the entry stays busy: a re-attach takes the next entry.
  attach(1);
  EXPECT_EQ(manager_calls(140).at(0).a[1], 0x77u);
  EXPECT_EQ(manager_calls(140).at(0).a[2], 1u);
  EXPECT_EQ(get_u32(m + SEQL1_ATTACH), 2u);
  EXPECT_EQ(get_u32(m + SEQL1_ATTACH + 12), 2u);
}

TEST_F(ListOneAttach, MembersHangOnMembersAndResume) {
  constexpr u32 CHILD_OBJ = 0x65d000;
  const u32 parent = m;
  game_object(CHILD_OBJ);
  manager_results[112] = [](GuestContext&) { return CHILD_OBJ; };
  manager_results[116] = [](GuestContext&) { return 0u; };  // the child has no model
  const u32 child = create(creator(8, 0x22));
  calls.clear();
  load(0x1de5d0, {7, 0x22, 3, 1, f32_bits(1), 0, 0, 0, 0, 0});
  EXPECT_EQ(words(parent + SEQL1_ATTACH, 3), (std::vector<u32>{3, child, 3}));
  EXPECT_NE(get_u32(child + SEQL1_FLAGS) & SEQL1F_HELD, 0u);
  const Call hang = calls_to(OBJ_FN + 28).at(0);
  EXPECT_EQ(hang.a[0], CHILD_OBJ);
  EXPECT_EQ(hang.a[1], OBJ);
  EXPECT_NEAR(offsets.at(0)[3][0], 1.0f, 1e-4f);
  // Detach: the child resumes and is let go by its parent.
  load(0x1de5d0, {7, 0x22, 3, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(get_u32(child + SEQL1_FLAGS) & SEQL1F_HELD, 0u);
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_NOTIFY).at(0).a[0], CHILD_OBJ);
  EXPECT_EQ(get_u32(parent + SEQL1_ATTACH), 0u);
  // A key naming no member, or the parent itself, attaches nothing; a child without a model
  // has no point to hang things at.
  load(0x1de5d0, {7, 0x33, 3, 1, 0, 0, 0, 0, 0, 0});
  load(0x1de5d0, {7, 0x11, 3, 1, 0, 0, 0, 0, 0, 0});
  load(0x1de5d0, {8, 0x11, 3, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(get_u32(parent + SEQL1_ATTACH), 0u);
  EXPECT_EQ(get_u32(child + SEQL1_ATTACH), 0u);
}

TEST_F(ListOneAttach, EffectSlotStartsAndStops) {
  const u32 node = get_u32(m + SEQL1_EFFECT);
  put_u32(node + GOBJ_VTABLE, OBJ_TABLE);  // the node's operations recorded
  const u32 colour[] = {f32_bits(1), f32_bits(0.5f), 0, f32_bits(1)};
  load(0x1de430, {7, 1, colour[0], colour[1], colour[2], colour[3], f32_bits(2.5f)});
  const s32 i = s32(get_u32(node + SEQL1_EFFECT_SLOT));
  ASSERT_GE(i, 0);
  const u32 t = M_SLOTS + M_SLOT_BYTES * u32(i);
  EXPECT_EQ(get_u32(t + 0), get_u32(t + 8));  // full colour twice, the dimmed one twice
  EXPECT_EQ(get_u32(t + 4), get_u32(t + 12));
  EXPECT_NE(get_u32(t + 0), get_u32(t + 4));
  EXPECT_EQ(get_f32(node + SEQL1_NODE_VALUE), 2.5f);
  EXPECT_EQ(get_f32(node + SEQL1_NODE_TIMER), -1.0f);
  const Call hang = calls_to(OBJ_FN + 28).at(0);  // the node's table is the object table here
  EXPECT_EQ(hang.a[0], node);
  EXPECT_EQ(hang.a[1], OBJ);
  // The next record stops the slot, then (off) starts nothing.
  load(0x1de430, {7, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(s32(get_u32(node + SEQL1_EFFECT_SLOT)), -1);
  EXPECT_EQ(get_f32(t + RTRAIL_FADE), 0.4f);
  EXPECT_EQ(calls_to(OBJ_FN + GOBJ_SLOT_NOTIFY).at(0).a[0], node);
  // A member that is not live is left alone.
  put_u32(m + SEQL1_FLAGS, 0);
  load(0x1de430, {7, 1, colour[0], colour[1], colour[2], colour[3], 0});
  EXPECT_EQ(s32(get_u32(node + SEQL1_EFFECT_SLOT)), -1);
}

}  // namespace list1_test
}  // namespace seq_test
