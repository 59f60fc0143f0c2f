// The pose side passes (sockets on the VU0 stand-in, foot events, palettes with and without a
// mesh) and the aim-chain solve, on pose tables planted in the scratchpad.
#include <cmath>

#include "tests/guest/model/pose_fixture.h"

namespace model_test {
namespace pose_side_passes_test {

using test::Mat4;
using test::Vec4;

constexpr u32 SOCKETS = 0x215d80, FOOT = 0x2146b0, PALETTES = 0x218f70, FROM_POSE = 0x210960;
constexpr u32 AIM = 0x2157b0;
constexpr u32 WORLD = 0x5e4300, DRAW = 0x5e4400, MESH = 0x5e4500, SETS = 0x5e4600;
// The kind-1 soft-body record of handle 0x10000 (handle 0x10001's record has no chains).
constexpr u32 REC = 0x51d2a0, CHAIN = 0x5e5400;

constexpr Mat4 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Mat4 translation(f32 x, f32 y, f32 z) { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

struct FootEvent {
  u32 anim, mask, code, a, b, c;
  u64 d, e;
  Vec4 position;
  bool operator==(const FootEvent&) const = default;
};

class SidePasses : public PoseTest {
 protected:
  void build() {
    Desc s = runtime_desc();
    s.sockets = {1, 3};
    s.lists = {{2, {2}}, {3, {1}}, {6, {1}}, {8, {3}}};
    built = make(s);
    for (u32 e = 0; e <= 4; ++e) put_mat4(TABLE + 64 * e, translation(f32(e), 0, 0));
    put_u32(0x399d2c, TABLE);
  }
  Built built;
};

TEST_F(SidePasses, SocketsAreComposedFromPoseOffsetAndWorld) {
  build();
  const u32 offset1 = built.bone_records + 192 * 1 + 64, offset3 = built.bone_records + 192 * 3 + 64;
  put_mat4(offset1, translation(0, 5, 0));
  put_mat4(offset3, translation(0, 7, 0));
  put_mat4(WORLD, translation(0, 0, 9));
  call<void>(SOCKETS, INST, TABLE, WORLD);
  EXPECT_EQ(g_socket_runs, 2u);
  const u32 sockets = get_u32(INST + 128);
  // Stand-in: first = pose + offset (times vf31 = 1), second = pose + world.
  EXPECT_EQ(get_mat4(sockets).at(3), (Vec4{2, 5, 0, 2}));
  EXPECT_EQ(get_mat4(sockets + 64).at(3), (Vec4{2, 0, 9, 2}));
  EXPECT_EQ(get_mat4(sockets + 128).at(3), (Vec4{4, 7, 0, 2}));
  EXPECT_EQ(get_mat4(sockets + 128).at(0), (Vec4{2, 0, 0, 0}));
}

class FootEvents : public SidePasses {
 protected:
  void SetUp() override {
    SidePasses::SetUp();
    build();
    attach_owner();
    on_call(LISTENER_OP, [this](GuestContext& c) {
      const u32 sp = reg_u32(c, R_SP);
      feet.push_back({reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3), reg_u32(c, R_T0),
                      reg_u32(c, R_T1), reg_u32(c, R_T3), get_u64(sp), get_u64(sp + 8),
                      get_vec4(reg_u32(c, R_T2))});
    });
    anim_set(0, 1, 0, 1);
    put_u32(built.entries[0] + 20, 77);
    put_u32(built.entries[0] + 24, u32(-5));
    put_mat4(WORLD, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}});
    put_f32(INST + 144, 10.0f);
    put_f32(INST + 148, 10.0f);
    put_u8(INST + 276, 0);
  }
  // Bone 1 (list 3) at height z, x = 2, y = 3; bone 2 (list 2) stays high.
  void step(f32 z) {
    put_vec4(TABLE + 64 * 2 + 48, {2, 3, z, 7});
    put_vec4(TABLE + 64 * 3 + 48, {0, 0, 5, 1});
    call<void>(FOOT, INST, TABLE, WORLD);
  }
  std::vector<FootEvent> feet;
};

// Threshold 0.25 (index block +4): one event when bone 1 comes down past it; none while it keeps
// falling or rises below the threshold; re-armed only above both its previous height and 0.25.
TEST_F(FootEvents, OneEventPerContact) {
  const f32 heights[] = {1.0f, 0.5f, 0.1f, 0.05f, 0.2f, 0.3f, 0.28f, 0.1f};
  const size_t expected_after[] = {0, 0, 1, 1, 1, 1, 1, 2};
  for (size_t i = 0; i < std::size(heights); ++i) {
    step(heights[i]);
    EXPECT_EQ(feet.size(), expected_after[i]) << i;
    EXPECT_EQ(get_f32(INST + 144), heights[i]);
  }
  ASSERT_FALSE(feet.empty());
  const FootEvent want{0, 0, 6, 0, 1, 77, u64(s64(-5)), ~0ull, {10 - 3, 20 + 2, 30 + 0.1f, feet[0].position[3]}};
  EXPECT_EQ(feet[0], want);
  EXPECT_EQ(get_u8(INST + 276) & 0x6, 0x2);
  EXPECT_EQ(get_f32(INST + 148), 5.0f);
}

TEST_F(FootEvents, BelowThresholdButRisingRaisesNothing) {
  step(0.1f);  // below the previous height 10: an event
  feet.clear();
  put_u8(INST + 276, 0);
  step(0.2f);  // rising, below 0.25
  EXPECT_TRUE(feet.empty());
  EXPECT_EQ(get_u8(INST + 276) & 0x2, 0);
}

TEST_F(FootEvents, EntryWithoutEventParameterEndsThePass) {
  put_u32(built.entries[0] + 20, 0);
  step(0.1f);
  EXPECT_TRUE(feet.empty());
  EXPECT_EQ(get_f32(INST + 144), 10.0f);  // not even the heights are stored
}

TEST_F(SidePasses, PalettesWithMeshFollowTheBoneSets) {
  build();
  put_u32(OWNER + 1840, DRAW);
  attach_owner();
  put_u32(DRAW + 80, MESH);
  put_u16(MESH + 8, 2);
  put_vec4(MESH + 64, {0, 1, 0, 1});
  put_vec4(MESH + 80, {2, 2, 2, 2});
  put_u32(MESH + 108, SETS);
  put_words(SETS, {0x5, 0, 0, 0, 0x6, 0, 0, 0});  // A = {0, 2}, B = {1, 2}
  std::memset(mem_host_ptr(TABLE + 64 * 5), 0, 64 * 4);
  call<void>(PALETTES, mixer, INST, 0u, TABLE);
  // O = (2 r0, 2 r1, 2 r2, r1 + r3) of bone b's entry (translation b + 1).
  auto pal = [](f32 b) { return Mat4{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {b + 1, 1, 0, 1}}}; };
  EXPECT_EQ(get_mat4(TABLE + 64 * 5), pal(0));
  EXPECT_EQ(get_mat4(TABLE + 64 * 6), pal(2));
  EXPECT_EQ(get_mat4(TABLE + 64 * 7), pal(1));
  EXPECT_EQ(get_mat4(TABLE + 64 * 8), pal(2));
}

// Palette writes stop at the end of the 256-entry table (a mesh group count past it).
TEST_F(SidePasses, PalettesStayInsideTheTable) {
  put_vec4(0x381e10, {1, 1, 1, 1});
  put_vec4(0x381e20, {0, 0, 0, 1});
  put_u32(MESH + 108, SETS);
  put_u16(MESH + 8, 300);
  put_words(SETS, {0x3, 0, 0, 0, 0x3, 0, 0, 0});
  put_u32(TABLE + 0x4000 - 4, 0x11111111);
  put_u32(TABLE, 0x22222222);
  call<void>(FROM_POSE, MESH, TABLE, 2u);
  EXPECT_EQ(get_u32(TABLE + 0x4000 - 4), 0x11111111u);
  EXPECT_EQ(get_u32(TABLE), 0x22222222u);  // no wrap-around into the root entry
}

class AimChains : public SidePasses {
 protected:
  void SetUp() override {
    SidePasses::SetUp();
    build();
    for (u32 e = 0; e <= 4; ++e) put_mat4(TABLE + 64 * e, IDENTITY);
    put_mat4(WORLD, IDENTITY);
    put_u32(INST + 208, 2);
    put_u32(INST + 212, 0x10000);
    put_u32(INST + 216, 0x10001);
    put_u32(REC + 116, 1);
    put_u32(REC + 120, CHAIN);
  }
  // A chain of objects: (world position, bone); item at CHAIN, links after it.
  void chain(const std::vector<std::pair<Vec4, s32>>& objects) {
    const u32 objs = CHAIN + 0x100, links = CHAIN + 0x40;
    for (size_t i = 0; i < objects.size(); ++i) {
      put_vec4(objs + 128 * u32(i), objects[i].first);
      put_u32(objs + 128 * u32(i) + 104, u32(objects[i].second));
    }
    put_u32(CHAIN, objs);
    put_u32(CHAIN + 4, objects.size() > 1 ? links : 0);
    for (size_t i = 1; i < objects.size(); ++i) {
      put_u32(links + 8 * u32(i - 1), objs + 128 * u32(i));
      put_u32(links + 8 * u32(i - 1) + 4, i + 1 < objects.size() ? links + 8 * u32(i) : 0);
    }
  }
  static void near(const Vec4& got, const Vec4& want) {
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(got[l], want[l], 2e-3) << l;
  }
};

// A non-bone target turns the joint's x axis towards it, whatever its distance.
TEST_F(AimChains, NonBoneTargetTurnsTheXAxis) {
  chain({{{0, 0, 0, 1}, 0}, {{0, 50, 0, 1}, -1}});
  call<void>(AIM, INST, WORLD);
  near(get_mat4(TABLE + 64).at(0), {0, 1, 0, 0});
  near(get_mat4(TABLE + 64).at(1), {-1, 0, 0, 0});
  EXPECT_EQ(get_mat4(TABLE + 64).at(3), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(get_mat4(TABLE + 128), IDENTITY);  // not a chain object
}

// A bone target: the direction to its joint turns towards the target's world position (in
// model space through the inverse world matrix); the later chain bone moves along.
TEST_F(AimChains, BoneTargetCarriesTheLaterChainBones) {
  put_mat4(TABLE + 128, translation(1, 0, 0));
  put_mat4(WORLD, translation(10, 0, 0));
  chain({{{10, 0, 0, 1}, 0}, {{10, 2, 0, 1}, 1}});
  call<void>(AIM, INST, WORLD);
  near(get_mat4(TABLE + 128).at(3), {0, 1, 0, 1});
  near(get_mat4(TABLE + 64).at(0), {0, 1, 0, 0});
  EXPECT_EQ(get_mat4(TABLE + 192), IDENTITY);
}

TEST_F(AimChains, AlignedDirectionsAndEmptyChainsLeaveThePose) {
  chain({{{0, 0, 0, 1}, 0}, {{40, 0.1f, 0, 1}, -1}});
  call<void>(AIM, INST, WORLD);
  EXPECT_EQ(get_mat4(TABLE + 64), IDENTITY);
  chain({{{0, 0, 0, 1}, 0}});  // link word 0
  put_mat4(TABLE + 64, translation(0, 0, 0));
  call<void>(AIM, INST, WORLD);
  EXPECT_EQ(get_mat4(TABLE + 64), IDENTITY);
}

TEST_F(AimChains, OppositeDirectionsTurnByHalfATurn) {
  chain({{{0, 0, 0, 1}, 0}, {{-3, 0, 0, 1}, -1}});
  call<void>(AIM, INST, WORLD);
  near(get_mat4(TABLE + 64).at(0), {-1, 0, 0, 0});
}

// A chain whose first object is not a bone of the model stops there.
TEST_F(AimChains, ChainStartingOnANonBoneStops) {
  chain({{{0, 0, 0, 1}, -1}, {{0, 5, 0, 1}, 1}});
  call<void>(AIM, INST, WORLD);
  chain({{{0, 0, 0, 1}, 9}, {{0, 5, 0, 1}, 1}});
  call<void>(AIM, INST, WORLD);
  for (u32 e = 0; e <= 4; ++e) EXPECT_EQ(get_mat4(TABLE + 64 * e), IDENTITY) << e;
}

}  // namespace pose_side_passes_test
}  // namespace model_test
