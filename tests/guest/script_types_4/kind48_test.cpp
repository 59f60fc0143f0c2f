// The kind-4 and kind-8 classes on the kind objects' fixture: their constructors (reached through
// the function table), kind 8's set-up, growing radius and sphere sweep.
#include "guest/script_types_4/st53.h"
#include "guest/world/world_collision.h"
#include "tests/guest/kind_objects/kind_fixture.h"
#include "tests/guest/world/coll_programs.h"

namespace kind_test {
namespace kind48_test {

// The node that answered the last query (tried first), its triangle batch, the collision
// programs' packets.
constexpr u32 CACHED_NODE = 0x5b0000, BATCH = 0x5b0100, TRIS = 0x5b0200, PROGRAMS = 0x5b1000;
constexpr u32 D_CTRL_REGISTER = 0x1000e000;

class St53KindTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    recorders(KOBJ8_VTABLE, FN_K0);  // places the object as kind 0's table does
    row3(21);
    put_u32(DEF + KDEF_ROW_ID, 21);
    put_f32(DEF + KDEF_LIFETIME, 3.0f);
    put_mat4(VECS, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}}});
    // The real first-hit query: the cached node holds one triangle, whose spheroid-program
    // run (a stand-in of the game's microcode, coll_programs.h) reports a touch with the normal
    // +y.
    put_u32(D_CTRL_REGISTER, 1);  // DMA enabled, as the system start-up leaves it
    world_test::plant_collision_programs(PROGRAMS);
    put_u32(COLL_LAST_HIT_NODE, CACHED_NODE);
    put_vec4(CACHED_NODE + CN_BOX_MIN, {-100, -100, -100, 0});
    put_vec4(CACHED_NODE + CN_BOX_MAX, {100, 100, 100, 0});
    put_u32(CACHED_NODE + CN_TRI_BATCH, BATCH);
    put_words(BATCH + CTB_COUNT, {1});
    put_u32(BATCH + CTB_TRIS, TRIS);
    put_vec4(TRIS + CTRI_A, {0, 0, 0, 1.0f});  // w: the touch code
    put_vec4(TRIS + CTRI_B, {1, 0, 0, 0.0f});  // w: the normal's x
    put_vec4(TRIS + CTRI_C, {0, 1, 0, 1.0f});  // w: the normal's y
    put_u16(TRIS + CTRI_FLAGS, 1);
  }
  void TearDown() override {
    world_test::remove_collision_programs();
    KindTest::TearDown();
  }
  u32 kind8(u32 i = 0) {
    for (u32 k = 0; k < KSLOT_BLOCK_BYTES; k += 4) put_u32(block(i) + k, 0);
    return call<u32>(0x2c4640, block(i));
  }

};

TEST_F(St53KindTest, KindFourIsKindThreeWithItsPhases) {
  for (u32 k = 0; k < KSLOT_BLOCK_BYTES; k += 4) put_u32(block(1) + k, 0);
  const u32 three = kobj3_ctor(ctx, block(1));
  for (u32 k = 0; k < KSLOT_BLOCK_BYTES; k += 4) put_u32(block(2) + k, 0);
  const u32 o = call<u32>(0x2c26f0, block(2));
  ASSERT_EQ(o, block(2));
  EXPECT_EQ(get_u32(o + KOB_VTABLE), KOBJ4_VTABLE);
  EXPECT_EQ(get_u32(o + KOB_DESCRIPTOR), KOB_CLASS);
  EXPECT_EQ(get_f32(o + KOBJ4_AGE), 0.0f);
  EXPECT_EQ(get_u32(o + KOBJ4_PHASE1), 0x3eb33333u);
  EXPECT_EQ(get_u32(o + KOBJ4_PHASE2), 0x3eb33333u);
  EXPECT_EQ(get_u32(o + KOBJ4_PHASE3), 0x3e800000u);
  EXPECT_EQ(get_u32(o + KOBJ4_EFFECT), 0u);
  // Kind 3's own fields as its constructor leaves them.
  for (u32 f = KOB_BYTES; f < KOBJ4_AGE; f += 4) EXPECT_EQ(get_u32(o + f), get_u32(three + f)) << f;
  for (u32 f : {KOB_WORD1032, KOB_GROUP, KOB_FILTER_A}) EXPECT_EQ(get_u32(o + f), get_u32(three + f)) << f;
}

TEST_F(St53KindTest, KindEightStartsWithARadiusOfOne) {
  const u32 o = kind8();
  EXPECT_EQ(get_u32(o + KOB_VTABLE), KOBJ8_VTABLE);
  EXPECT_EQ(get_u32(o + KOB_DESCRIPTOR), KOB_CLASS);
  EXPECT_EQ(get_f32(o + KOBJ8_DEF_VALUE), 1.0f);
  EXPECT_EQ(get_f32(o + KOBJ8_GROWTH), 0.0f);
  EXPECT_EQ(get_f32(o + KOBJ8_RADIUS), 1.0f);
}

TEST_F(St53KindTest, TheSetUpKeepsTheDefinitionsValuesButNotTheRadius) {
  const u32 o = kind8();
  put_f32(DEF + KOBJ8_DEF_START, 3.0f);
  put_f32(DEF + KOBJ8_DEF_RATE, 2.0f);
  put_u32(reg_u32(ctx, R_SP), 0);  // the ninth argument: no extra record
  call<void>(0x2c4690, o, 0u, VECS, 0u, DEF, 0u, 77, -1, 2.0f, -1.0f, -1.0f, 0.5f, 0.25f, 0.125f);
  EXPECT_EQ(get_u32(o + KOB_DEFINITION), DEF);
  EXPECT_EQ(get_f32(o + KOBJ8_DEF_VALUE), 3.0f);
  EXPECT_EQ(get_f32(o + KOBJ8_GROWTH), 2.0f);
  EXPECT_EQ(get_f32(o + KOBJ8_RADIUS), 1.0f);
}

TEST_F(St53KindTest, TheRadiusGrowsByRateTimesStep) {
  struct Case {
    f32 rate, after_one, after_two;
  };
  for (const Case k : {Case{2.0f, 2.0f, 3.0f}, Case{-4.0f, -1.0f, -3.0f}}) {
    SCOPED_TRACE(k.rate);
    const u32 o = kind8();
    put_u32(o + KOB_DEFINITION, DEF);
    put_f32(o + KOBJ8_GROWTH, k.rate);
    put_vec4(o + KOB_POSITION, {7, 8, 9, 1});
    call<void>(0x2c4800, o, 0.5f);
    EXPECT_EQ(get_f32(o + KOBJ8_RADIUS), k.after_one);
    EXPECT_EQ(get_vec4(o + K0_PREVIOUS), (test::Vec4{7, 8, 9, 1}));  // stored before the move
    call<void>(0x2c4800, o, 0.5f);
    EXPECT_EQ(get_f32(o + KOBJ8_RADIUS), k.after_two);
  }
}

TEST_F(St53KindTest, TheSweepTestsTheSphereAndRestsAgainstTheContact) {
  const u32 o = kind8();
  put_u32(o + KOB_DEFINITION, DEF);
  put_u8(DEF + KOBJ8_DEF_SWEEPS, 0);
  EXPECT_EQ(kobj8_sweep_test(ctx, o, 0.1f), 0u);  // no query
  EXPECT_EQ(world_test::g_vu_runs.spheroid, 0u);
  put_u8(DEF + KOBJ8_DEF_SWEEPS, 1);
  put_f32(o + KOBJ8_RADIUS, 5.0f);
  put_words(o + KOB_FILTER_A, {0x11, 0x22, 0x33});
  put_vec4(o + KOB_POSITION, {1, 2, 10, 1});
  put_vec4(o + K0_PREVIOUS, {1, 2, 10, 1});  // a sweep of length zero still queries
  // The object's own hit operation is given the query.
  f32 seen_radius = 0.0f;
  std::vector<u32> seen_words;
  hooks[{o, KOBJ8_SLOT_ON_HIT}] = [&] {
    const u32 q = ops.back().a[0];
    seen_radius = get_f32(q + CQ_RADIUS_H);
    seen_words = {get_u32(q + CQ_EXCLUDE_A),   get_u32(q + CQ_EXCLUDE_B),
                  get_u32(q + CQ_BODY_INCLUDE), get_u32(q + CQ_BODY_EXCLUDE),
                  get_u32(q + CQ_TRI_EXCLUDE),  get_u32(q + CQ_TRI_INCLUDE)};
  };
  ops.clear();
  EXPECT_EQ(call<u32>(0x2c46e0, o, 0.1f), 1u);
  EXPECT_EQ(seen_radius, 5.0f);
  EXPECT_EQ(seen_words, (std::vector<u32>{0x11, 0x22, 0x33, 0x40000, 0x40b0, 0xffffffff}));
  // rests four fifths of the radius back from the contact along the normal
  EXPECT_EQ(get_vec4(o + KOB_HIT_POINT), (test::Vec4{1, -2, 10, 0}));
  const auto handled = ops_of(o, KOBJ8_SLOT_ON_HIT);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].f, 0.1f);
  // A triangle of a kind the sweep leaves out (a flag of 0x40b0) is not hit.
  put_u16(TRIS + CTRI_FLAGS, 0x10);
  ops.clear();
  EXPECT_EQ(kobj8_sweep_test(ctx, o, 0.1f), 0u);
  EXPECT_TRUE(ops_of(o, KOBJ8_SLOT_ON_HIT).empty());
  // A handler that drops the hit makes the test answer no hit.
  put_u16(TRIS + CTRI_FLAGS, 1);
  hooks[{o, KOBJ8_SLOT_ON_HIT}] = [this] { put_u32(ops.back().a[0] + CQ_HIT, 0); };
  EXPECT_EQ(kobj8_sweep_test(ctx, o, 0.1f), 0u);
}

}  // namespace kind48_test
}  // namespace kind_test
