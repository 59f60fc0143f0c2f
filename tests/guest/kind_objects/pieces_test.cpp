// The kind objects' model parts and pieces: attachment matrices from the auxiliary record,
// physics pieces on the body node pool, their burst, the lifetime extension and state 2.
#include <cmath>
#include <string>

#include "guest/draw_methods/draw_items.h"
#include "guest/script_types_3/script_types_3.h"
#include "tests/guest/kind_objects/kind_fixture.h"

namespace kind_test {
namespace {

constexpr u32 AUX = 0x766000, PARTS = 0x767000;
constexpr u32 BODY_POSITION = 96, BODY_VELOCITY = 176;

class KindPiecesTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    pool144_construct(ctx, STB1_PHYSICS_POOL);
    pool144_create(ctx, STB1_PHYSICS_POOL, 16);
    rigidbody_blocks_init(ctx, STB1_PHYSICS_POOL);
    stb1_body_pool_init(ctx);
  }
  // A draw resource of `parts` parts in its file's form (offsets from its start), part i at
  // (i, 0, 0) with the box (-1, -1, -1)..(1, 1, 1), prepared by the run-time as the directory
  // prepares the auxiliary record's, unless `prepared` is false: then its file alone says it is
  // (its byte +12 set). The memory of the one before went back first: it holds another file.
  void resource(u32 parts, bool prepared = true) {
    res_bytes_release(RESOURCE, PARTS + 0x100 * MAX_PARTS);
    test::plant_holder(AUX, RES_CLASS_DRAW, RESOURCE);
    put_u8(RESOURCE + DRES_PREPARED, prepared ? 0 : 1);
    put_u32(RESOURCE + KOB_RES_PART_COUNT, parts);
    put_u32(RESOURCE + DRES_PARTS, TABLE);
    for (u32 i = 0; i < parts; ++i) {
      const u32 part = PARTS + 0x100 * i;
      put_u32(RESOURCE + TABLE + 4 * i, part - RESOURCE);
      put_vec4(part + DPART_BOX_MIN, {-1, -1, -1, 0});
      put_vec4(part + DPART_BOX_MAX, {1, 1, 1, 0});
      put_mat4(part + KOB_PART_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {f32(i), 0, 0, 1}}});
    }
    if (prepared) prepare_resource();
  }
  static constexpr u32 TABLE = 0x100, MAX_PARTS = 12;
  u32 object() {
    const u32 o = bare(0, 0, {0, 0, 10, 1});
    put_mat4(o + KOB_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}});
    put_u32(o + KOB_DEFINITION, DEF);
    return o;
  }
  std::vector<u32> nodes(u32 o) {
    std::vector<u32> v;
    for (u32 n = get_u32(o + KOB_BODY_HEAD); n != 0; n = get_u32(n + BNODE_NEXT)) v.push_back(n);
    return v;
  }
};

// A record whose resource the run-time did not prepare (its file alone says it is) gives the
// object none: no parts read, nothing drawn, one line.
TEST_F(KindPiecesTest, AuxiliaryRecordBuildsTheAttachmentMatrices) {
  struct Case {
    u32 parts;
    bool prepared;
    u32 count;  // +432 after
  };
  for (Case k : {Case{12, true, 12}, Case{3, true, 3}, Case{0, true, 99}, Case{3, false, 99}}) {
    SCOPED_TRACE(k.parts + 100 * k.prepared);
    const u32 o = object();
    put_u32(o + KOB_ATTACH_COUNT, 99);
    put_u32(o + KOB_BODY_NODES, 5);
    resource(k.parts, k.prepared);
    testing::internal::CaptureStderr();
    kobj_set_aux_resource(ctx, o, AUX);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, k.prepared ? "" : "[draw] data at 00761000 is no draw resource the run-time "
                                      "prepared: held as none\n");
    EXPECT_EQ(get_u32(o + KOB_AUX), AUX);
    EXPECT_EQ(get_u32(o + KOB_RESOURCE), k.prepared ? RESOURCE : 0u);
    EXPECT_EQ(get_u32(o + KOB_BODY_NODES), 0u);
    EXPECT_EQ(get_u32(o + KOB_ATTACH_COUNT), k.count);
    for (u32 i = 0; i < 8; ++i) {
      const test::Vec4 t = get_mat4(o + KOB_ATTACH_MATRICES + 64 * i)[3];
      const bool built = k.prepared && i < k.parts;
      EXPECT_EQ(t, built ? (test::Vec4{f32(i), 0, 10, 1}) : (test::Vec4{0, 0, 0, 0})) << i;
    }
  }
  // No record: only the word is kept.
  const u32 o = object();
  put_u32(o + KOB_AUX, 5);
  put_u32(o + KOB_ATTACH_COUNT, 4);
  kobj_set_aux_resource(ctx, o, 0);
  EXPECT_EQ(get_u32(o + KOB_AUX), 0u);
  EXPECT_EQ(get_u32(o + KOB_ATTACH_COUNT), 4u);
}

TEST_F(KindPiecesTest, PiecesAreMadeForAtMostEightPartsWhileNodesLast) {
  struct Case {
    u32 parts, free_nodes;
    u32 pieces;
    bool broken;
  };
  for (Case k : {Case{12, 128, 8, true}, Case{3, 128, 3, true}, Case{1, 128, 0, false},
                 Case{12, 2, 2, true}}) {
    SCOPED_TRACE(k.parts * 1000 + k.free_nodes);
    stb1_body_pool_init(ctx);
    for (u32 i = k.free_nodes; i < BNODE_COUNT; ++i) stb1_body_node_take(ctx);
    const u32 o = object();
    resource(k.parts);
    kobj_set_aux_resource(ctx, o, AUX);
    kobj_make_pieces(ctx, o);
    const auto list = nodes(o);
    ASSERT_EQ(list.size(), k.pieces);
    EXPECT_EQ(get_u32(o + KOB_STATE), k.broken ? KOB_STATE_PIECES : 0u);
    for (u32 i = 0; i < list.size(); ++i) {
      EXPECT_NEAR(get_f32(list[i] + BNODE_RADIUS), std::sqrt(3.0f), 1e-6f) << i;
      const u32 body = get_u32(list[i] + BNODE_BODY);
      if (body != 0) {
        EXPECT_EQ(get_vec4(body + BODY_POSITION)[0], f32(i)) << i;
      }
    }
  }
}

TEST_F(KindPiecesTest, BurstGivesEachPieceAnImpulseAlongTheDirection) {
  struct Case {
    test::Vec4 direction;
    bool moves;
  };
  for (Case k : {Case{{0, 0, 1, 0}, true}, Case{{0, 0, 0, 0}, false}}) {
    SCOPED_TRACE(k.moves);
    stb1_body_pool_init(ctx);
    const u32 o = object();
    resource(3);
    kobj_set_aux_resource(ctx, o, AUX);
    put_f32(DEF + KDEF_PIECE_IMPULSE, 100.0f);
    put_vec4(VECS, k.direction);
    kobj_burst_pieces(ctx, o, VECS);
    const auto list = nodes(o);
    ASSERT_EQ(list.size(), 3u);
    for (u32 n : list) {
      const u32 body = get_u32(n + BNODE_BODY);
      ASSERT_NE(body, 0u);
      const test::Vec4 v = get_vec4(body + BODY_VELOCITY);
      EXPECT_EQ(v[0], 0.0f);
      EXPECT_EQ(v[1], 0.0f);
      // J = (1 + g4) x 100 along z on a body of mass 100: a speed in [1, 2).
      if (k.moves) {
        EXPECT_GE(v[2], 1.0f);
        EXPECT_LT(v[2], 2.0f);
      } else {
        EXPECT_EQ(v[2], 0.0f);
      }
    }
  }
}

TEST_F(KindPiecesTest, LifetimeAndStoppedState) {
  const u32 o = object();
  put_f32(o + KOB_AGE, 1.5f);
  put_f32(o + KOB_LIFETIME, 9.0f);
  kobj_extend_lifetime(ctx, o, 5.0f);
  EXPECT_EQ(get_f32(o + KOB_LIFETIME), 6.5f);
  put_u32(o + KOB_STATE, 0);
  put_u8(o + KOB_FINISHED, 1);
  kobj_enter_state2(ctx, o);
  EXPECT_EQ(get_u32(o + KOB_STATE), KOB_STATE_STOPPED);
  EXPECT_EQ(get_u8(o + KOB_FINISHED), 0u);
}

TEST_F(KindPiecesTest, BreakingApartBurstsAlongTheReflectedMotion) {
  struct Case {
    u32 parts;
    size_t pieces;
    f32 lifetime;
  };
  for (Case k : {Case{3, 3, 6.5f}, Case{1, 0, 9.0f}}) {
    SCOPED_TRACE(k.parts);
    stb1_body_pool_init(ctx);
    const u32 o = object();
    resource(k.parts);
    kobj_set_aux_resource(ctx, o, AUX);
    put_f32(DEF + KDEF_PIECE_IMPULSE, 100.0f);
    put_f32(o + KOB_AGE, 1.5f);
    put_f32(o + KOB_LIFETIME, 9.0f);
    // Falling straight onto a floor: the reflected motion points up.
    put_vec4(VECS, {0, 0, -3, 0});
    answers[{o, KOB_SLOT_MOTION}] = VECS;
    put_vec4(VECS + 16, {0, 0, 1, 0});
    kobj_break_apart(ctx, o, VECS + 16);
    EXPECT_EQ(get_u8(o + KOB_BROKEN), 1u);
    EXPECT_EQ(get_f32(o + KOB_LIFETIME), k.lifetime);
    const auto list = nodes(o);
    ASSERT_EQ(list.size(), k.pieces);
    for (u32 n : list) {
      const test::Vec4 v = get_vec4(get_u32(n + BNODE_BODY) + BODY_VELOCITY);
      EXPECT_EQ(v[0], 0.0f);
      EXPECT_EQ(v[1], 0.0f);
      EXPECT_GE(v[2], 1.0f);
    }
  }
}

}  // namespace
}  // namespace kind_test
