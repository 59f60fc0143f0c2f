#include <cstdio>
#include <string>

#include "guest/math/geometry.h"
#include "guest/math/math.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/guest/script_types_3/props_fixture.h"

namespace props_test {
namespace st34_physics_test {

constexpr u32 RES = 0x730000, RES2 = 0x734000, TASKS = 0x736000, AREA = 0x737000;
constexpr u32 BODY_VELOCITY = 176, BODY_POSITION = 96;

class Physics : public PropTest {
 protected:
  void SetUp() override {
    PropTest::SetUp();
    stb1_body_pool_init(ctx);
    put_u32(TASK_POOL_BASE, TASKS);
    put_u32(TASK_POOL_STRIDE, 64);
    put_u32(TASK_POOL_COUNT, 4);
    model(RES, 3);
    model(RES2, 0);
  }
  // An enabled, breakable whole object with health, at (0, 0, 10).
  void ready(u32 broken = RES2, s32 physics = 0) {
    placed[3] = {0, 0, 10, 1};
    breakable(RES, broken, 0, physics);
    put_u32(OBJ + ST34_COLOUR, 0);
    st34_enable(ctx, OBJ);
    health(OBJ, 10, 10);
  }
  std::vector<u32> pieces() {
    std::vector<u32> out;
    for (u32 n = get_u32(OBJ + ST34_PIECES_HEAD); n != 0 && out.size() < 200; n = get_u32(n + 4))
      out.push_back(n);
    return out;
  }
  // The owner's tasks on the task pool's active list, newest first.
  std::vector<u32> tasks_of(u32 owner) {
    std::vector<u32> out;
    for (u32 t = get_u32(TASK_ACTIVE_HEAD); t != 0 && out.size() < 10; t = get_u32(t + TASK_NEXT))
      if (get_u32(t + TASK_OWNER) == owner) out.push_back(t);
    return out;
  }
  // A rigid body of the pool at `pos`, at rest.
  u32 body_at(f32 x, f32 y, f32 z) {
    const u32 body = rigidbody_block_take(ctx, STB1_PHYSICS_POOL);
    put_mat4(0x738000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}});
    put_mat4(0x738100, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    put_vec4(0x738200, {0, 0, 0, 0});
    body_init(ctx, body, 0x738100, 0x738000, 0x738200, 100.0f);
    return body;
  }
  f32 speed2(u32 body) {
    f32 s = 0;
    for (u32 i = 0; i < 3; ++i) s += get_f32(body + BODY_VELOCITY + 4 * i) * get_f32(body + BODY_VELOCITY + 4 * i);
    return s;
  }
};

// Breaking with parts: one body node per model part, sized by its box, the blast 5 below, the
// base's break (script call), the fade task (1.75 s from 1.0 to 0.0); state 1.
TEST_F(Physics, BreakingShattersIntoOneRigidPiecePerPart) {
  ready();
  call<void>(0x194720, OBJ, 0u, 10.0f);
  EXPECT_EQ(get_u32(OBJ + ST34_STATE), u32(ST34_BROKEN));
  const std::vector<u32> nodes = pieces();
  ASSERT_EQ(nodes.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_f32(nodes[i] + BNODE_CENTRE), f32(i) + 1.0f) << i;
    EXPECT_EQ(get_f32(nodes[i] + BNODE_HALF), 1.0f) << i;
    EXPECT_EQ(get_f32(nodes[i] + BNODE_RADIUS), std::sqrt(3.0f)) << i;
    const u32 body = get_u32(nodes[i] + BNODE_BODY);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(get_f32(body + BODY_POSITION), f32(i)) << i;  // placed by part matrix i
    EXPECT_GT(speed2(body), 0.0f) << i;                       // pushed by the blast
  }
  EXPECT_EQ(global(G_BROKEN), 1u);
  ASSERT_EQ(tasks_of(OBJ).size(), 1u);
  const u32 task = tasks_of(OBJ)[0];
  EXPECT_EQ(get_f32(task + STB1_TASK_END), 1.75f);
  EXPECT_EQ(get_f32(task + STB1_TASK_FROM), 1.0f);
  EXPECT_EQ(get_u8(task + STB1_TASK_NOTIFY), 1u);
}

TEST_F(Physics, BreakingNeedsAnEnabledBreakableObjectAndPartsForPieces) {
  ready();
  put_u8(OBJ + STB1_BREAKABLE, 0);
  st34_break(ctx, OBJ, 0, 0.0f);
  EXPECT_EQ(global(G_BROKEN), 0u);
  put_u8(OBJ + STB1_BREAKABLE, 1);
  put_u8(OBJ + STB1_BYTE420, 0);  // no parts: only the base's break and the task
  st34_break(ctx, OBJ, 0, 0.0f);
  EXPECT_EQ(global(G_BROKEN), 1u);
  EXPECT_EQ(get_u32(OBJ + ST34_STATE), u32(ST34_WHOLE));
  EXPECT_TRUE(pieces().empty());
  EXPECT_EQ(tasks_of(OBJ).size(), 1u);
}

// The pool runs dry: the object breaks into fewer pieces.
TEST_F(Physics, AnEmptyNodePoolGivesFewerPieces) {
  ready();
  for (u32 i = 0; i < BNODE_COUNT - 2; ++i) stb1_body_node_take(ctx);
  EXPECT_EQ(call<u32>(0x1936b0, OBJ, get_u32(OBJ + ST34_MAIN_ITEM)), 2u);
  EXPECT_EQ(call<u32>(0x1936b0, OBJ, get_u32(OBJ + ST34_MAIN_ITEM)), 0u);
}

struct StateCase {
  const char* what;
  s32 from;
  bool broken_model;
  s32 to;
};

TEST_F(Physics, PiecesAreGivenBackAndTheWholeStateRestored) {
  const StateCase clears[] = {{"whole with a broken model", 0, true, 2},
                              {"broken with a broken model", 1, true, 2},
                              {"broken without one", 1, false, 1}};
  for (const StateCase& k : clears) {
    ready(k.broken_model ? RES2 : 0);
    st34_shatter(ctx, OBJ, get_u32(OBJ + ST34_MAIN_ITEM));
    if (k.from == 0) st34_give_pieces(ctx, OBJ), put_u32(OBJ + ST34_STATE, 0);
    call<void>(0x194290, OBJ);
    EXPECT_EQ(s32(get_u32(OBJ + ST34_STATE)), k.to) << k.what;
    EXPECT_EQ(pieces().empty(), k.to == 2 || k.from == 0) << k.what;
    EXPECT_FALSE(ops_at(STB1_OP_ENABLE).empty()) << k.what;
    st34_give_pieces(ctx, OBJ);
    stb1_disable(ctx, OBJ);
  }
  EXPECT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
}

// The restart: health full, the pieces back, the fade task replaced by the one that fades
// from 0.0 to 1.0 over 1.0 without notice, the collision taken again.
TEST_F(Physics, RestartMakesABrokenObjectWholeAgain) {
  ready();
  put_u32(OBJ + STB1_COLL_KIND, 1);
  st34_break(ctx, OBJ, 0, 0.0f);
  ASSERT_EQ(tasks_of(OBJ).size(), 1u);
  health(OBJ, 0, 10, false);
  call<void>(0x1937b0, OBJ);  // the native runs st34_restart
  EXPECT_EQ(get_u32(OBJ + ST34_STATE), u32(ST34_WHOLE));
  EXPECT_TRUE(pieces().empty());
  EXPECT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
  EXPECT_EQ(current(OBJ), 10);
  EXPECT_EQ(get_u8(OBJ + STB1_BREAKABLE), 1u);
  ASSERT_EQ(tasks_of(OBJ).size(), 1u);
  const u32 task = tasks_of(OBJ)[0];
  EXPECT_EQ(get_f32(task + STB1_TASK_END), 1.0f);
  EXPECT_EQ(get_f32(task + STB1_TASK_FROM), 0.0f);
  EXPECT_EQ(get_f32(task + STB1_TASK_TO), 1.0f);
  EXPECT_EQ(get_u8(task + STB1_TASK_NOTIFY), 0u);
  EXPECT_EQ(get_u32(task + 16), STB1_TASK_VT_FADE);
  EXPECT_NE(get_u32(OBJ + STB1_BODY), 0u);
  EXPECT_FALSE(ops_at(ST34_OP_RESTORE_HOOK).empty());
  EXPECT_EQ(get_f32(OBJ + STB1_GROUND_AT + 8), 10.0f);  // sampled again from a cleared position
}

// Gravity (0, 0, -32.7 x mass) at the centre of mass; the matrix comes back to the model origin.
TEST_F(Physics, ABodyStepFallsUnderGravity) {
  const u32 body = body_at(0.0f, 0.0f, 10.0f);
  put_vec4(0x739000, {1.0f, 0.0f, 0.0f, 0.0f});
  call<void>(0x193230, body, 0x739000u, 0x739100u, 0.1f);
  EXPECT_LT(get_f32(body + BODY_VELOCITY + 8), 0.0f);
  EXPECT_EQ(get_f32(body + BODY_VELOCITY), 0.0f);
  EXPECT_EQ(get_f32(0x739100 + 48), -1.0f);  // the centre offset taken back along x
  EXPECT_LT(get_f32(0x739100 + 56), 10.0f);
}

// The whole object's body: stepped each frame while whole, its matrix handed to the object;
// in state 1 each node's body drives part matrix i, nodes without a body included in the count.
TEST_F(Physics, UpdateStepsTheWholeBodyOrThePieces) {
  ready(RES2, 1);
  const u32 element = get_u32(OBJ + ST34_ELEMENT);
  ASSERT_NE(element, 0u);
  const u32 body = body_at(0.0f, 0.0f, 12.0f);
  put_u32(element + RBODY_BODY, body);
  put_u32(OBJ + GOBJ_PROPERTY, 3);
  call<void>(0x193320, OBJ, 0.1f);
  ASSERT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX).size(), 1u);
  EXPECT_EQ(get_u32(get_u32(OBJ + STB1_VOLUME) + CV_BUCKET), 3u);
  put_u8(OBJ + STB1_HELD, 1);
  call<void>(0x193320, OBJ, 0.1f);
  EXPECT_EQ(ops_at(GOBJ_SLOT_SET_MATRIX).size(), 1u);  // held: no physics

  st34_shatter(ctx, OBJ, get_u32(OBJ + ST34_MAIN_ITEM));
  const std::vector<u32> nodes = pieces();
  ASSERT_EQ(nodes.size(), 3u);
  stb1_body_node_clear(ctx, nodes[1]);
  const u32 parts = get_u32(OBJ + ST34_PART_MATRICES);
  put_f32(parts + 64 + 48, 77.0f);
  call<void>(0x193320, OBJ, 0.1f);
  EXPECT_EQ(get_f32(parts + 64 + 48), 77.0f);        // node 1 has no body: part 1 unchanged
  // part 2 follows node 2's body: its origin (2, 0, 10) less the node's centre (3, 1, 1)
  EXPECT_EQ(get_f32(parts + 128 + 48), -1.0f);
  EXPECT_LT(get_f32(parts + 128 + 56), 11.0f);
}

// (r + Rb)^2 >= q pushes: the edge is inside, just beyond it is not.
TEST_F(Physics, TheBlastReachesExactlyToTheSumOfTheRadii) {
  const std::pair<f32, bool> cases[] = {{3.0f, true}, {3.001f, false}, {1.0f, true}};
  for (auto [x, pushed] : cases) {
    const u32 body = body_at(x, 0.0f, 0.0f);
    put_vec4(0x73a000, {0, 0, 0, 0});
    put_vec4(0x73a010, {0, 0, 0, 0});
    call<void>(0x194460, body, 0x73a000u, 0x73a010u, 1.0f, 2.0f, 0.5f);
    EXPECT_EQ(speed2(body) > 0.0f, pushed) << x;
    rigidbody_block_give(ctx, STB1_PHYSICS_POOL, 0, body);
  }
}

// Area damage on an enabled object: the base's area test, then the blast on its body.
TEST_F(Physics, AreaDamageAlsoPushesTheWholeBody) {
  ready(RES2, 1);
  const u32 body = body_at(0.0f, 0.0f, 10.0f);
  put_u32(get_u32(OBJ + ST34_ELEMENT) + RBODY_BODY, body);
  put_u32(OBJ + STB1_BODY, pool384_take(ctx, STB1_BODY_POOL));
  put_u32(AREA, MSG_VTABLE);
  put_u16(AREA + 4, 6);
  put_vec4(AREA + DAREA_CENTRE, {0.0f, 0.0f, 9.0f, 0.0f});
  put_f32(AREA + DAREA_RADIUS, 4.0f);
  put_u32(AREA + DAREA_AMOUNT, 3);
  put_f32(AREA + DAREA_STRENGTH, 1.0f);
  put_f32(OBJ + STB1_HITS + SLOT8_CLOCK, 2.0f);  // the empty hit slots (key 0) are a second old
  call<void>(0x194330, OBJ, AREA);
  EXPECT_EQ(current(OBJ), 7);
  EXPECT_GT(speed2(body), 0.0f);
}

// The matrix handed to the object moves the whole body (centre offset applied) and every part
// matrix.
TEST_F(Physics, ANewMatrixMovesTheBodyAndThePartMatrices) {
  ready(RES2, 1);
  const u32 body = body_at(0.0f, 0.0f, 0.0f);
  put_u32(get_u32(OBJ + ST34_ELEMENT) + RBODY_BODY, body);
  put_mat4(0x73b000, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}}});
  put_mat4(OBJ + GOBJ_MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {6, 0, 0, 1}}});
  call<void>(0x192b60, OBJ, 0x73b000u);
  EXPECT_EQ(get_f32(body + BODY_POSITION), 5.0f);
  EXPECT_EQ(get_f32(body + BODY_POSITION + 8), 2.0f);  // the bounds centre (0, 0, 2)
  EXPECT_EQ(get_f32(get_u32(OBJ + ST34_PART_MATRICES) + 64 + 48), 7.0f);  // from +48, not N
}

struct HeldModelCase {
  const char* what;
  bool prepared, refused;
  u32 parts;
};

// A main model whose draw resource says 0x04000001 parts, never prepared or refused by its
// preparation: the prop has no parts (one line), and while it is set up, enabled with a mesh
// body, broken, stepped, moved and drawn nothing on the heap past its own blocks is written; it
// breaks as a prop without parts (no pieces). A prepared model of 3 parts is set up and broken
// into its 3 pieces as ever.
TEST_F(Physics, AModelWithoutAPreparedPartTableGivesNoPartsAndWritesNothingPastThem) {
  constexpr u32 MODEL = 0x73c000;
  constexpr u8 FILL = 0xa5;
  const HeldModelCase cases[] = {{"never prepared", false, false, 0},
                                 {"refused by its preparation", false, true, 0},
                                 {"prepared, 3 parts", true, false, 3}};
  for (const HeldModelCase& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 resource = k.prepared ? RES : unprepared_model(MODEL, k.refused);
    heap_fill(FILL);
    testing::internal::CaptureStderr();
    placed[3] = {0, 0, 10, 1};
    breakable(resource, RES2, ST34_COLL_MESH, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(OBJ + ST34_PART_COUNT), k.parts);
    EXPECT_EQ(get_u32(OBJ + ST34_PART_MATRICES) != 0, k.parts != 0);
    EXPECT_EQ(get_u8(OBJ + STB1_BYTE420), k.parts != 0 ? 1u : 0u);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[st34] prop at %08x: its draw resource %08x was not prepared: it has no parts",
                  OBJ, resource);
    EXPECT_EQ(err.find(line) != std::string::npos, !k.prepared) << err;
    EXPECT_EQ(err.find("[st34]") != std::string::npos, !k.prepared) << err;

    put_u32(OBJ + ST34_COLOUR, 0);
    st34_enable(ctx, OBJ);
    EXPECT_EQ(get_u32(OBJ + STB1_BODY), 0u);  // no part has a collision mesh
    health(OBJ, 10, 10);
    call<void>(0x194720, OBJ, 0u, 10.0f);
    EXPECT_EQ(pieces().size(), k.parts);
    EXPECT_EQ(s32(get_u32(OBJ + ST34_STATE)), k.parts != 0 ? ST34_BROKEN : ST34_WHOLE);
    call<void>(0x193320, OBJ, 0.1f);
    call<void>(0x192b60, OBJ, OBJ + GOBJ_MATRIX);
    call<void>(0x1930c0, OBJ, 4u, 0u);
    if (k.parts != 0) {  // part 2 placed again by the object's matrix
      EXPECT_EQ(get_f32(get_u32(OBJ + ST34_PART_MATRICES) + 128 + 48), 2.0f);
    }
    EXPECT_EQ(heap_changed(heap_next(), FILL), 0u);
    st34_disable(ctx, OBJ);
  }
  EXPECT_EQ(get_u32(BNODE_FREE), BNODE_COUNT);
}

}  // namespace st34_physics_test
}  // namespace props_test
