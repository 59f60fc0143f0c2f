// The mover's body corrections on a real link structure: the structure's own body in the body
// pool is what the mover's cylinder scan meets, and the structure's contact corrects the step.
#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/script_types_2/link_fixture.h"

namespace link_test {
namespace mover_bodies_test {

namespace sh = guest::state_handlers;

constexpr u32 PUSH_BODIES = 0x12b240;
constexpr u32 MOVER = 0x1c70000, MOVER_DEF = MOVER + 0x800, MOVER_COMPONENT = MOVER + 0x900;
constexpr u32 POS = WORK + 0x100, STEP = WORK + 0x110;

class MoverBodies : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The mover: its mover component, height 1 and collision radius 2, standing at (0, 0, -1)
    // so that its centre one height up is at the origin.
    put_u32(MOVER_COMPONENT + 20, sh::COMPONENT_KEY_MOVER);
    put_u32(MOVER + 160, MOVER_COMPONENT);
    put_u32(MOVER + sh::LOBJ_DEF, MOVER_DEF);
    put_f32(MOVER_DEF + sh::LDEF_HEIGHT, 1.0f);
    put_f32(MOVER_DEF + sh::LDEF_COLL_RADIUS, 2.0f);
    put_vec4(MOVER + sh::LOBJ_POSITION, {0, 0, -1, 1});
    put_vec4(POS, {0, 0, -1, 1});
    put_vec4(STEP, {0, 0, 0, 0});
  }
  // A frame of the structure and the body pool (the body takes the nodes' bounds, the pool its
  // bodies' masks), then the mover's corrections.
  u32 push(u32 structure) {
    st27_update(ctx, structure, 0.0f);
    pool384_frame(ctx, BODY_POOL);
    return call<u32>(PUSH_BODIES, MOVER, POS, STEP, 0.25f);
  }
};

TEST_F(MoverBodies, ABlockingStructureBesideTheMoverCorrectsTheStep) {
  // An upright link at x = 1: the step is pushed out of it along -x.
  const u32 o = build({{1, 0, -5, 1}, {1, 0, 5, 1}}, {{1, 2}});
  put_u8(o + ST27_BLOCK, 1);
  EXPECT_EQ(push(o), 1u);
  EXPECT_EQ(get_vec4(STEP), (Vec4{-1, 0, 0, 0}));
  // Deforming only, it moves its nodes but leaves the step.
  put_vec4(STEP, {0, 0, 0, 0});
  put_u8(o + ST27_BLOCK, 0);
  put_u8(o + ST27_DEFORM, 1);
  EXPECT_EQ(push(o), 0u);
  EXPECT_EQ(get_vec4(STEP), (Vec4{0, 0, 0, 0}));
}

TEST_F(MoverBodies, NoCorrectionWithoutAMoverComponentOrAStructureInReach) {
  const u32 o = build({{1, 0, -5, 1}, {1, 0, 5, 1}}, {{1, 2}});
  put_u8(o + ST27_BLOCK, 1);
  put_u32(MOVER + 160, 0);
  EXPECT_EQ(push(o), 0u);
  EXPECT_EQ(get_vec4(STEP), (Vec4{0, 0, 0, 0}));
  // With its component, but far from the structure's body: the scan meets nothing.
  put_u32(MOVER + 160, MOVER_COMPONENT);
  put_vec4(MOVER + sh::LOBJ_POSITION, {40, 0, -1, 1});
  EXPECT_EQ(push(o), 0u);
  EXPECT_EQ(get_vec4(STEP), (Vec4{0, 0, 0, 0}));
}

}  // namespace mover_bodies_test
}  // namespace link_test
