/*
 * Calls the guest's look routines by address on a planted model instance and compares what they
 * leave in guest memory. The tests follow a look from choice to angle: the drive query picks the
 * evaluators for one bone of a layer, the pitch routine turns the owner's target into an angle
 * stored in the instance at +176, and a controller takes its point from a bone's pose. List 6 of
 * the resource links the first two, since it decides which bones get a look evaluator and how the
 * pitch is divided. The runtime must be built with make() before a layer or the instance is
 * touched.
 */
#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {
namespace look_support_test {

constexpr u32 QUERY = 0x219e50, PITCH = 0x214b90, OWN = 0x214fc0, ID_OWN = 0x214fb0;
constexpr u32 SET_TARGET = 0x214b80, HAS_ROT = 0x217c80, POINT = 0x215cf0;
constexpr u32 CTL_POINT = 0x219c80, SCRATCH_TABLE_WORD = 0x399d2c;
constexpr u32 OUT = 0x5fd800, VEC = 0x5fd900, TABLE = 0x5ff800, BR = 0x5fa000, WORLD = 0x5fda00;
constexpr f32 FLT_MAX_F = 3.4028235e38f;

class Look : public AnimRuntime {
 protected:
  // The first three words start as 9, so a zero read back was written by the query. The rotation
  // evaluator is returned; the position evaluator and the weight's address stay at OUT +4 and +8,
  // to be read before the next query.
  u32 query(u32 layer, u32 bone, u32 backward) {
    put_words(OUT, {9, 9, 9, 0x55});
    call<void>(QUERY, OUT, layer, bone, backward);
    EXPECT_EQ(get_u32(OUT + 12), 0x55u) << "the object index is the mixer's";
    return get_u32(OUT);
  }
  // The pitch limits record behind index block +28, in degrees, and the measuring height.
  void pitch_limits(f32 lo, f32 hi, f32 height) {
    const u32 k = call<u32>(0x2083e0, RES);
    // This word is the record's offset from k, so 4 places the record directly behind it, and a 0
    // means there is none.
    put_u32(k, 4);
    put_f32(k + 4, lo);
    put_f32(k + 8, hi);
    put_f32(k + 12, height);
  }
};

TEST_F(Look, DriveQueryChoosesTheEvaluators) {
  make();
  const u32 a = layer_a(0);
  anim_set(0, 0, 0, 1);
  put_f32(a + 40, 1.0f);  // the weight a fade step leaves on a layer that is not fading
  // bone 0 (not a look bone) by loop flag and direction
  struct Case {
    u8 loop;
    u32 backward, rot, pos;
  } cases[] = {{0, 0, 0x21a130, 0x21a0c0}, {0, 1, 0x21a400, 0x21a390},
               {1, 0, 0x21a6d0, 0x21a660}, {1, 1, 0x21a9a0, 0x21a930}};
  for (const Case& k : cases) {
    put_u8(a + 76, k.loop);
    EXPECT_EQ(query(a, 0, k.backward), k.rot);
    EXPECT_EQ(get_u32(OUT + 4), k.pos);
    EXPECT_EQ(get_u32(OUT + 8), a + 40);
  }
  // bone 1, list 6's bone: the look variants while the channel plays the own resource
  const u32 look[2][2] = {{0x21a170, 0x21a440}, {0x21a710, 0x21a9e0}};
  // The loop flag picks the row and the direction the column: look[1][0] is a looping layer played
  // forward.
  for (u8 loop : {0, 1})
    for (u32 backward : {0u, 1u}) {
      put_u8(a + 76, loop);
      EXPECT_EQ(query(a, 1, backward), look[loop][backward]);
    }
  put_u8(a + 76, 0);
  put_u32(a + 44, 0x8000);  // an animation of the second resource: never the look variant
  EXPECT_EQ(query(a, 1, 0), 0x21a130u);
  put_u32(a + 44, 0);
  // the weight: none for a weak layer that is not fading in
  put_f32(a + 40, 0.04f);
  // The three queries bracket the limit: 0.04 counts only while the byte at +79 is set, and 0.05
  // is enough without it.
  put_u8(a + 79, 0);
  query(a, 0, 0);
  EXPECT_EQ(get_u32(OUT + 8), 0u);
  put_u8(a + 79, 1);
  query(a, 0, 0);
  EXPECT_EQ(get_u32(OUT + 8), a + 40);
  put_f32(a + 40, 0.05f);
  put_u8(a + 79, 0);
  query(a, 0, 0);
  EXPECT_EQ(get_u32(OUT + 8), a + 40);
  // a bone without rotation or position keys gets no evaluator, even a look bone
  anim_set(1, 0, 0, 1);
  EXPECT_EQ(query(a, 1, 0), 0u);
  EXPECT_EQ(get_u32(OUT + 4), 0u);
  // Tracks take 16 bytes per bone, so +16 is bone 1's. Bone 0 of the same entry does have rotation
  // keys, so the zeros come from the bone and not from an empty entry.
  EXPECT_EQ(call<u32>(HAS_ROT, get_u32(a + 36) + 16), 0u);
  EXPECT_EQ(call<u32>(HAS_ROT, get_u32(a + 36)), 1u);
}

// The place in list 6 matters, not mere membership: in {0, 2, 1} bone 1 comes third and gets the
// plain evaluator 0x21a130, while bone 0 comes first and gets 0x21a170.
TEST_F(Look, OnlyTheFirstTwoLookBonesLook) {
  struct Case {
    std::vector<u32> list;
    u32 bone;
    bool looks;
  } cases[] = {{{0, 1}, 1, true}, {{0, 2, 1}, 1, false}, {{0, 2, 1}, 0, true}, {{0}, 1, false}};
  for (const Case& k : cases) {
    Desc s = runtime_desc();
    s.lists[6] = k.list;
    make(s);
    anim_set(0, 0, 0, 1);
    const u32 rot = query(layer_a(0), k.bone, 0);
    EXPECT_EQ(rot, k.looks ? 0x21a170u : 0x21a130u) << k.list.size() << " " << k.bone;
  }
}

// Upward pitch is negative, and the limits are in degrees while the result is in radians: limits
// of -10 to 10 cut -1.5707964 to -0.17453292. The measuring height is taken off the target's z, so
// (3, 4, 2) with height 2 is level.
TEST_F(Look, PitchTowardsTheLookTarget) {
  const Built b = make();
  attach_owner();
  anim_set(0, 0, 0, 1);
  constexpr f32 HALF_PI = 1.5707964f, TEN_DEG = 0.17453292f;
  struct Case {
    const char* name;
    s8 mode;
    test::Vec4 target;
    f32 lo, hi, height;
    u8 look_off, has_target;
    u32 veto;
    // The answer is separate from the pitch: mode 2 answers 1 and still leaves +176 alone.
    u32 result;
    f32 pitch;  // 99 = +176 untouched
  } cases[] = {
      {"mode 2 looks without a pitch", 2, {0, 0, 10, 0}, -90, 90, 0, 0, 1, 0, 1, 99},
      {"no look mode", 0, {0, 0, 10, 0}, -90, 90, 0, 0, 1, 0, 0, 99},
      {"target above", 1, {0, 0, 10, 0}, -90, 90, 0, 0, 1, 0, 1, -HALF_PI},
      {"target below", 1, {0, 0, -10, 0}, -90, 90, 0, 0, 1, 0, 1, HALF_PI},
      {"level", 1, {0, 0, 0, 0}, -90, 90, 0, 0, 1, 0, 1, 0.0f},
      {"level by the height", 1, {3, 4, 2, 0}, -90, 90, 2, 0, 1, 0, 1, 0.0f},
      {"limited", 1, {0, 0, 10, 0}, -10, 10, 0, 0, 1, 0, 1, -TEN_DEG},
      {"looking disabled", 1, {0, 0, 10, 0}, -90, 90, 0, 1, 1, 0, 0, 99},
      {"owner's query vetoes", 1, {0, 0, 10, 0}, -90, 90, 0, 0, 1, 1, 0, 99},
      {"no target", 1, {0, 0, 10, 0}, -90, 90, 0, 0, 0, 0, 0, 99},
  };
  for (const Case& k : cases) {
    put_u8(b.entries[0] + 63, u8(k.mode));
    put_vec4(OWNER + 2112, k.target);
    put_vec4(SCENE + 112, {0, 0, 0, 9});
    pitch_limits(k.lo, k.hi, k.height);
    put_u8(OWNER + 100, k.look_off);
    put_u8(OWNER + 2340, k.has_target);
    veto = k.veto;
    // The two vectors differ so that the result shows its sources: x is the new pitch, while y, z
    // and w come from +160.
    put_vec4(INST + 160, {5, 6, 7, 8});
    put_vec4(INST + 176, {99, 99, 99, 99});
    EXPECT_EQ(call<u32>(PITCH, INST, 0, 0), k.result) << k.name;
    EXPECT_EQ(get_f32(INST + 176), k.pitch) << k.name;
    if (k.pitch != 99) {
      EXPECT_EQ(get_vec4(INST + 176), (test::Vec4{k.pitch, 6, 7, 8})) << k.name;
    }
  }
  // The last case left the target flag at 0. The conditions for a look are restored here, so that
  // only the missing record can turn the answer to 0.
  veto = 0;
  put_u8(OWNER + 100, 0);
  put_u8(OWNER + 2340, 1);
  put_u8(b.entries[0] + 63, 1);
  put_vec4(OWNER + 2112, {0, 0, 10, 0});
  pitch_limits(-90, 90, 0);
  put_u32(call<u32>(0x2083e0, RES), 0);  // no limits record
  EXPECT_EQ(call<u32>(PITCH, INST, 0, 0), 0u);
  // without an owner, mode 1 gives no look
  put_u32(INST + 36, 0);
  // The record is put back, which leaves the cleared owner pointer as the sole reason for the 0.
  pitch_limits(-90, 90, 0);
  EXPECT_EQ(call<u32>(PITCH, INST, 0, 0), 0u);
}

TEST_F(Look, PitchIsSharedByTheLookBones) {
  for (u32 bones : {2u, 0u}) {
    Desc s = runtime_desc();
    if (bones == 0)
      s.lists.erase(6);
    else
      s.lists[6] = {1, 3};
    const Built b = make(s);
    attach_owner();
    put_u8(OWNER + 2340, 1);
    put_u8(b.entries[0] + 63, 1);
    put_vec4(OWNER + 2112, {0, 0, 10, 0});
    pitch_limits(-90, 90, 0);
    EXPECT_EQ(call<u32>(PITCH, INST, 0, 0), 1u);
    // with no look bone the division by 0 gives the largest float of the angle's sign
    EXPECT_EQ(get_f32(INST + 176), bones == 2 ? -1.5707964f / 2 : -FLT_MAX_F);
  }
}

TEST_F(Look, OwnResourceTestsAndSmallEntries) {
  make();
  // Bit 15 of the id decides: 0x7fff is own and 0x8000 is not, whatever the bits above it hold.
  EXPECT_EQ(call<u32>(ID_OWN, 0, 0x8000, 0), 0u);
  EXPECT_EQ(call<u32>(ID_OWN, 0, 0x7fff, 0), 1u);
  EXPECT_EQ(call<u32>(ID_OWN, 0, 0xffff8000, 0), 0u);
  const u32 a = layer_a(0), b = layer_b(0);
  // The first layer must be enabled and play an own animation. The second counts only when
  // enabled, and then it must be own too: 0x8000 on a disabled second layer still gives 1.
  struct Case {
    u8 a_on, b_on;
    u32 a_anim, b_anim, own;
  } cases[] = {{0, 1, 0, 0, 0},      {1, 0, 0, 0x8000, 1}, {1, 0, 0x8000, 0, 0},
               {1, 1, 0, 0, 1},      {1, 1, 0, 0x8001, 0}, {1, 1, 0x8001, 0, 0}};
  for (const Case& k : cases) {
    enable(a, k.a_on);
    enable(b, k.b_on);
    put_u32(a + 44, k.a_anim);
    put_u32(b + 44, k.b_anim);
    EXPECT_EQ(call<u32>(OWN, INST), k.own) << int(k.a_on) << int(k.b_on) << k.a_anim << k.b_anim;
  }
  put_vec4(VEC, {1, 2, 3, 4});
  call<void>(SET_TARGET, INST, VEC);
  EXPECT_EQ(get_vec4(INST + 176), (test::Vec4{1, 2, 3, 4}));
}

TEST_F(Look, ControllerPointFromThePose) {
  make();
  const u32 ctl = controller(1);
  ASSERT_NE(ctl, 0u);
  const test::Mat4 id = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  test::Mat4 offset = id, pose = id, world = id;
  offset[3] = {1, 2, 3, 1};
  pose[0] = {0, 1, 0, 0};  // a quarter turn: x goes to y
  pose[1] = {-1, 0, 0, 0};
  pose[3] = {10, 0, 0, 1};
  world[3] = {0, 100, 0, 1};
  // Bone records are 192 bytes apart with the offset matrix at +64. The pose table runs one entry
  // ahead of the bone number.
  put_mat4(BR + 192 * 3 + 64, offset);
  put_mat4(TABLE + 64 * 4, pose);  // bone 3's entry
  put_mat4(WORLD, world);
  put_u32(ctl + 80, WORLD);
  // POINT is handed no pose table and finds it through this word; CTL_POINT below gets it as an
  // argument.
  put_u32(SCRATCH_TABLE_WORD, TABLE);
  put_vec4(ctl + 64, {0, 0, 0, 42});
  call<void>(POINT, INST, WORLD, BR, 1);  // channel 0 has no controller
  EXPECT_EQ(get_vec4(ctl + 64), (test::Vec4{0, 0, 0, 42}));
  // The last argument is a channel mask, so 2 is channel 1. The offset (1, 2, 3) turns to (-2, 1,
  // 3), the pose moves it to (8, 1, 3) and the world matrix to (8, 101, 3); w keeps its 42.
  call<void>(POINT, INST, WORLD, BR, 2);
  EXPECT_EQ(get_vec4(ctl + 64), (test::Vec4{10 - 2, 101, 3, 42}));
  // alone, with the table given
  put_vec4(ctl + 64, {0, 0, 0, 42});
  call<void>(CTL_POINT, ctl, TABLE, BR);
  EXPECT_EQ(get_vec4(ctl + 64), (test::Vec4{8, 101, 3, 42}));
  // list 8 naming no bone (-1): nothing
  put_u32(get_u32(ctl + 44), 0xffffffff);
  // The previous call left (8, 101, 3) here, so the point is reset to make a missing write
  // visible.
  put_vec4(ctl + 64, {0, 0, 0, 42});
  call<void>(CTL_POINT, ctl, TABLE, BR);
  EXPECT_EQ(get_vec4(ctl + 64), (test::Vec4{0, 0, 0, 42}));
}

}  // namespace look_support_test
}  // namespace model_test
