#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "runtime/host/diag.h"
#include "tests/guest/math/sincos_table.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace settings_test {

class Settings : public PropTest {
 protected:
  void SetUp() override {
    PropTest::SetUp();
    prop();
  }
  std::vector<u32> pushed() {
    std::vector<u32> out;
    for (u32 a = RESULTS; a < get_u32(VM_TOP); a += 4) out.push_back(get_u32(a));
    return out;
  }
};

struct HealthCase {
  f32 value;
  s32 health;
  u8 breakable;
};

// The health native: three settings and the one-hit flag, health = the first setting truncated,
// breakable and listening exactly when the maximum is above 0.
TEST_F(Settings, TheHealthNativeSetsBothValuesAndBreakability) {
  const HealthCase cases[] = {{10.7f, 10, 1}, {-3.0f, -3, 0}, {0.5f, 0, 0}, {3e9f, 0x7fffffff, 1}};
  for (const HealthCase& k : cases) {
    native_args({f32_bits(k.value), f32_bits(2.0f), f32_bits(3.0f), 1});
    call<void>(0x191450, OBJ);
    EXPECT_EQ(current(OBJ), k.health) << k.value;
    EXPECT_EQ(s32(get_u32(OBJ + STB1_MAXIMUM)), k.health) << k.value;
    EXPECT_EQ(get_u8(OBJ + STB1_BREAKABLE), k.breakable) << k.value;
    EXPECT_EQ(get_u8(OBJ + STB1_LISTENING), k.breakable) << k.value;
    EXPECT_EQ(get_u8(OBJ + STB1_ONE_HIT_KILL), 1u);
    EXPECT_EQ(get_f32(OBJ + STB1_SETTING548), 3.0f);
  }
  EXPECT_EQ(global(G_HEALTH), 0u);  // the native does not tell the script
}

TEST_F(Settings, AddingAndSettingCapAtTheMaximumAndTellTheScript) {
  health(OBJ, 10, 40);
  call<void>(0x190de0, OBJ, 100u);
  EXPECT_EQ(current(OBJ), 40);
  call<void>(0x190de0, OBJ, u32(-80));
  EXPECT_EQ(current(OBJ), -40);  // no lower bound
  EXPECT_EQ(global(G_HEALTH), 2u);
  EXPECT_EQ(s32(global(G_HEALTH + 4)), -40);
  health(OBJ, 1, 3);
  call<void>(0x190e80, OBJ, u32(-1), 5u);  // maximum kept, current capped
  EXPECT_EQ(get_u32(OBJ + STB1_MAXIMUM), 3u);
  EXPECT_EQ(current(OBJ), 3);
  call<void>(0x190e80, OBJ, 8u, u32(-2));
  EXPECT_EQ(get_u32(OBJ + STB1_MAXIMUM), 8u);
  EXPECT_EQ(current(OBJ), 3);
  EXPECT_EQ(global(G_HEALTH + 4), 3u);
  EXPECT_EQ(ops_at(STB1_OP_DESTROYED).size(), 0u);
  call<void>(0x190f30, OBJ, 0x722000u, 0x722004u);
  EXPECT_EQ(get_u32(0x722000), 8u);
  EXPECT_EQ(get_u32(0x722004), 3u);
}

TEST_F(Settings, RestoreEmptiesTheHitMemoryAndFillsTheHealth) {
  health(OBJ, 0, 12, false);
  slot8_acquire(ctx, OBJ + STB1_HITS, 0x1234);
  ASSERT_EQ(slot8_none_close(ctx, OBJ + STB1_HITS, 0x1234), 0u);
  call<void>(0x192150, OBJ);
  EXPECT_EQ(current(OBJ), 12);
  EXPECT_EQ(slot8_none_close(ctx, OBJ + STB1_HITS, 0x1234), 1u) << "the hit is forgotten";
  EXPECT_EQ(get_u8(OBJ + STB1_BREAKABLE), 1u);
  EXPECT_EQ(get_u8(OBJ + STB1_LISTENING), 1u);
  EXPECT_EQ(global(G_HEALTH), 0u);
}

// Ten values: four source bits, five type-mask bits (three of them from the stack slots), the
// restore byte; unlisted mask bits keep their values.
TEST_F(Settings, VulnerabilityWritesItsTenTargets) {
  put_u8(OBJ + STB1_SOURCES, 0xf0);
  GuestFrame slots(ctx, 32);
  put_u64(slots.at(0), 0x100);  // low byte 0: bit 0 cleared
  put_u64(slots.at(8), 1);
  put_u64(slots.at(16), 7);
  call<void>(0x190b90, OBJ, 3u, 0u, 1u, 0u, 0u, 2u, 0u);
  EXPECT_EQ(get_u8(OBJ + STB1_SOURCES), 0xf5u);
  EXPECT_EQ(get_u32(OBJ + STB1_TYPE_MASK), 0xffffffffu & ~0x2u & ~0x10u & ~0x1u);
  EXPECT_EQ(get_u8(OBJ + STB1_RESTORE_HEALTH), 7u);
}

TEST_F(Settings, DefinitionValueNativesPushTheRecordWordOrMinusOne) {
  const u32 natives[4] = {0x191530, 0x191570, 0x1915b0, 0x1915f0};
  for (u32 i = 0; i < 4; ++i) {
    native_args({});
    call<void>(natives[i], OBJ);
    EXPECT_EQ(pushed(), std::vector<u32>{0xffffffff}) << i;
  }
  put_u32(OBJ + STB1_DEF, DEF);
  put_words(DEF + SDEF_VALUE40, {11, 22, 33, 44});
  for (u32 i = 0; i < 4; ++i) {
    native_args({});
    call<void>(natives[i], OBJ);
    EXPECT_EQ(pushed(), std::vector<u32>{11 * (i + 1)}) << i;
  }
  native_args({5});
  call<void>(0x191680, OBJ);
  native_args({0});
  call<void>(0x191690, OBJ);
  EXPECT_EQ(get_u8(OBJ + STB1_ONE_HIT_KILL), 1u);
  EXPECT_EQ(get_u8(OBJ + STB1_REQUIRE_ACTIVE), 0u);
}

// ---- placement ----

TEST_F(Settings, ThePivotMatrixIsTheWorldMatrixMovedAlongItsOwnAxes) {
  put_mat4(OBJ + GOBJ_MATRIX, {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
  call<void>(0x190f50, 0x723000u, OBJ);
  for (u32 w = 0; w < 64; w += 4) EXPECT_EQ(get_u32(0x723000 + w), get_u32(OBJ + 48 + w));
  put_u32(OBJ + STB1_DEF, DEF);
  put_vec4(DEF + SDEF_PIVOT, {2.0f, 0.0f, 1.0f, 0.0f});
  call<void>(0x190f50, 0x723000u, OBJ);
  const f32 expect[4] = {4.0f, 7.0f, 7.0f, 1.0f};  // (2, 0, 1) along x' = (0, 1, 0), z' = z
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_f32(0x723000 + 48 + 4 * i), expect[i]) << i;
  EXPECT_EQ(get_f32(0x723000 + 4), 1.0f);  // the rotation rows are the object's
}

TEST_F(Settings, SpinTurnsByTheAngularVelocityTimesTheStep) {
  test::plant_sincos_table();
  std::vector<f32> set;  // row 0, x of each matrix the object was given
  on_call(FN_OPS + GOBJ_SLOT_SET_MATRIX,
          [&](GuestContext& c) { set.push_back(get_f32(reg_u32(c, R_A1))); });
  put_u32(OBJ + STB1_DEF, DEF);
  call<void>(0x1912c0, OBJ, 0.5f);
  EXPECT_TRUE(set.empty());  // zero velocity: no rotation at all
  put_vec4(DEF + SDEF_SPIN, {0.0f, 0.0f, 2.0f, 0.0f});
  put_vec4(OBJ + GOBJ_VECTOR2, {0.0f, 0.0f, 0.25f, 0.0f});
  call<void>(0x1912c0, OBJ, 0.5f);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NEAR(set[0], std::cos(1.25f), 1e-5f);  // the angle about z is 0.25 + 2 * 0.5
}

// The probe runs again only after a movement of more than 0.01; a miss colours magenta.
TEST_F(Settings, TheGroundIsSampledAgainOnlyAfterAMove) {
  put_vec4(OBJ + GOBJ_POSITION, {1.0f, 0.0f, 0.0f, 1.0f});
  stb1_enable(ctx, OBJ);
  const u32 volume = get_u32(OBJ + STB1_VOLUME);
  ASSERT_NE(volume, 0u);
  call<void>(0x1921a0, OBJ);
  EXPECT_EQ(get_f32(OBJ + STB1_GROUND_AT), 1.0f);
  EXPECT_EQ(get_f32(volume + 32), 1.0f);
  EXPECT_EQ(get_f32(volume + 36), 0.0f);
  EXPECT_EQ(get_f32(volume + 40), 1.0f);
  put_vec4(OBJ + GOBJ_POSITION, {1.01f, 0.0f, 0.0f, 1.0f});
  call<void>(0x1921a0, OBJ);
  EXPECT_EQ(get_f32(OBJ + STB1_GROUND_AT), 1.0f);  // 0.01 is not a move
  put_vec4(OBJ + GOBJ_POSITION, {1.02f, 0.0f, 0.0f, 1.0f});
  call<void>(0x1921a0, OBJ);
  EXPECT_EQ(get_f32(OBJ + STB1_GROUND_AT), 1.02f);
}

TEST_F(Settings, TheTimedTaskFadesTheVolumeValueAndNotifies) {
  constexpr u32 POOL = 0x724000;
  put_u32(TASK_POOL_BASE, POOL);
  put_u32(TASK_POOL_STRIDE, 64);
  put_u32(TASK_POOL_COUNT, 1);
  put_u8(POOL + 2, 0x05);  // in use: the pool is exhausted
  native_args({f32_bits(1.75f), f32_bits(1.0f), f32_bits(0.0f)});
  call<void>(0x1914e0, OBJ);
  EXPECT_EQ(get_u32(OBJ + GOBJ_TASKS), 0u);
  put_u8(POOL + 2, 0x05 & ~0x02);
  native_args({f32_bits(1.75f), f32_bits(1.0f), f32_bits(0.0f)});
  call<void>(0x1914e0, OBJ);
  EXPECT_EQ(get_u16(POOL), 2u);
  EXPECT_EQ(get_u8(POOL + 2), 0x06u);  // remove request cleared, in use, bit 2 kept
  EXPECT_EQ(get_u32(POOL + 16), STB1_TASK_VT_FADE);
  EXPECT_EQ(get_f32(POOL + STB1_TASK_END), 1.75f);
  EXPECT_EQ(get_f32(POOL + STB1_TASK_FROM), 1.0f);
  EXPECT_EQ(get_f32(POOL + STB1_TASK_TO), 0.0f);
  EXPECT_EQ(get_u32(POOL + STB1_TASK_START), 0u);
  EXPECT_EQ(get_u32(POOL + STB1_TASK_CLOCK), 0u);
  EXPECT_EQ(get_u8(POOL + STB1_TASK_NOTIFY), 1u);
  EXPECT_EQ(get_u32(POOL + TASK_OWNER), OBJ);
}

// ---- body nodes ----

TEST_F(Settings, BodyNodesLeaveInCreationOrderAndComeBackAtTheTail) {
  call<void>(0x192470);
  std::vector<u32> taken;
  for (u32 i = 0; i < BNODE_COUNT; ++i) taken.push_back(call<u32>(0x192500));
  EXPECT_EQ(call<u32>(0x192500), 0u);
  for (u32 i = 0; i < BNODE_COUNT; ++i) EXPECT_EQ(taken[i], get_u32(BNODE_TABLE + 4 * i));
  EXPECT_LT(taken[0], taken[1]);
  call<void>(0x192540, taken[7]);
  EXPECT_EQ(call<u32>(0x192500), taken[7]);
}

// Half extents (1, 2, 3): sides 2, 4, 6; box inertia per unit mass (52, 40, 20) / 12.
TEST_F(Settings, ANodeGetsARigidBodyWithBoxInertia) {
  call<void>(0x192470);
  const u32 node = stb1_body_node_take(ctx);
  put_vec4(0x725000, {0.5f, 0.0f, 0.0f, 0.0f});
  put_vec4(0x725010, {1.0f, 2.0f, 3.0f, 0.0f});
  put_mat4(0x725100, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 9, 1}}});
  const u32 free_head = get_u32(RBLOCK_FREE);
  call<void>(0x192330, node, 0x725000u, 0x725010u, 0x725100u, 2.5f);
  EXPECT_EQ(get_u32(node + BNODE_BODY), free_head);
  EXPECT_EQ(get_f32(node + BNODE_HALF + 8), 3.0f);
  EXPECT_EQ(get_f32(node + BNODE_RADIUS), 2.5f);
  const u32 body = get_u32(node + BNODE_BODY);
  EXPECT_EQ(get_f32(body), 100.0f);       // the mass
  EXPECT_EQ(get_f32(body + 104), 9.0f);   // placed by the pose
  const f32 moments[3] = {52.0f / 12.0f, 40.0f / 12.0f, 20.0f / 12.0f};
  for (u32 i = 0; i < 3; ++i)  // the inverse of mass x the box's moments
    EXPECT_NEAR(get_f32(body + 16 + 20 * i), 1.0f / (100.0f * moments[i]), 1e-7f) << i;
  call<void>(0x192420, node);
  EXPECT_EQ(get_u32(node + BNODE_BODY), 0u);
  EXPECT_EQ(get_u32(RBLOCK_FREE), free_head);
  call<void>(0x192420, node);  // no body: nothing
  EXPECT_EQ(get_u32(RBLOCK_FREE), free_head);
  EXPECT_EQ(call<u32>(0x192460, 0xdead0u), 0xdead0u);
}

// A node of 0 (a take that found none) is no node: the setup takes no rigid body and writes no
// piece, the clear gives none back (both read and wrote the page at address 0, and the setup kept
// a body at 0x34 for the run); a give of 0, of a record the pool did not make or of a node given
// twice is refused with one line, so the free list counts only the free nodes it holds.
TEST_F(Settings, OnlyThePoolsOwnFreeNodesComeBack) {
  call<void>(0x192470);
  put_vec4(0x725000, {0.5f, 0.0f, 0.0f, 0.0f});
  put_vec4(0x725010, {1.0f, 2.0f, 3.0f, 0.0f});
  put_mat4(0x725100, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 9, 1}}});
  const u32 free_head = get_u32(RBLOCK_FREE);
  call<void>(0x192330, 0u, 0x725000u, 0x725010u, 0x725100u, 2.5f);
  call<void>(0x192420, 0u);
  EXPECT_EQ(get_u32(RBLOCK_FREE), free_head) << "no rigid body taken";
  const u32 node = stb1_body_node_take(ctx);
  const u32 stranger = 0x725200;  // a record of the node's size the pool did not make
  put_words(stranger, {0, 0, 0});
  struct Give {
    const char* what;
    u32 node;
  };
  const Give gives[] = {{"no node", 0}, {"a record the pool did not make", stranger},
                        {"a node given twice", node}};
  call<void>(0x192540, node);
  ASSERT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
  for (const Give& g : gives) {
    SCOPED_TRACE(g.what);
    host::diag_limits_reset();
    testing::internal::CaptureStderr();
    call<void>(0x192540, g.node);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is not given back"), std::string::npos) << err;
    EXPECT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
  }
  // Every node the pool counts free is one a take hands out, and then there is none.
  std::vector<u32> taken;
  for (u32 i = 0; i < BNODE_COUNT; ++i) taken.push_back(call<u32>(0x192500));
  for (u32 t : taken) EXPECT_NE(t, 0u);
  EXPECT_EQ(call<u32>(0x192500), 0u);
  EXPECT_EQ(get_u32(stranger + BNODE_LINKED), 0u);
}

}  // namespace settings_test
}  // namespace props_test
