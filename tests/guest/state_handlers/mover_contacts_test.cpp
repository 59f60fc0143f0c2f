// The mover's contacts: object pushes shared by mass, rail stops, body corrections, the leash
// between two players, the target bounds and the rigid-body push.
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace mover_contacts_test {

constexpr u32 PUSH_OBJECTS = 0x12acb0, PUSH_BODIES = 0x12b240, LEASH = 0x12b370;
constexpr u32 BOUNDS = 0x12b540, RIGID = 0x12bd20;
constexpr u32 POS = 0x5d0000, P0 = 0x5d0010, STEP = 0x5d0020, Q = 0x5d0030;
constexpr u32 SET = 0x5d8000, BODY = 0x5da000;

class Contacts : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    o = large_object(0);
    e = large_object(1);
    add_component(o.o, COMPONENT_KEY_MOVER);
    put_vec4(POS, {0, 0, 0, 1});
    put_vec4(e.o + LOBJ_POSITION, {1.5f, 0, 0, 1});
    scan_objects = {e.o};
  }
  f32 push(test::Vec4 step = {0, 0, 0, 0}) {
    put_vec4(STEP, step);
    call<u32>(PUSH_OBJECTS, o.o, POS, STEP);
    return get_f32(STEP);
  }
  test::Vec4 step() { return get_vec4(STEP); }
  Obj o, e;
};

TEST_F(Contacts, AnObjectPushIsSharedByMass) {
  const struct {
    f32 mass_o, mass_e;
    u8 flags488_e, flags489_e, flags489_o;
    f32 push;
  } cases[] = {
      {1, 1, 0, 0, 0, -0.25f},      // equal masses: half each
      {0, 0, 0, 0, 0, -0.25f},      // both without mass: half too
      {1, 3, 0, 0, 0, -0.375f},     // 1 - 1/4
      {1, -1, 0, 0, 0, -0.5f},      // an immovable object: all of it
      {1, 1, F488_NOT_PUSHED, 0, 0, 0.0f},
      {1, 1, 0, F489_RAIL, 0, -0.5f},
      {1, 1, 0, 0, F489_RAIL, 0.0f},
      {1, 0, 0, 0, 0, 0.0f},
  };
  for (const auto& k : cases) {
    put_f32(o.def + LDEF_MASS, k.mass_o);
    put_f32(e.def + LDEF_MASS, k.mass_e);
    put_u8(e.o + LOBJ_FLAGS488, k.flags488_e);
    put_u8(e.o + LOBJ_FLAGS489, k.flags489_e);
    put_u8(o.o + LOBJ_FLAGS489, k.flags489_o);
    EXPECT_EQ(push(), k.push) << k.mass_o << " " << k.mass_e;
  }
  // A push never exceeds half the mover's radius.
  put_vec4(e.o + LOBJ_POSITION, {0.5f, 0, 0, 1});
  put_u8(e.o + LOBJ_FLAGS488, 0);
  put_u8(o.o + LOBJ_FLAGS489, 0);
  put_f32(e.def + LDEF_MASS, -1.0f);
  EXPECT_EQ(push(), -0.5f);
  // The scan: centre the new position, radius and twice the height, mask 519.
  const Call scan = last(CALL_POOL_COLLECT_HALFHEIGHT);
  EXPECT_EQ(scan.a[0], COLL_BODY_POOL);
}

TEST_F(Contacts, NoPushForABlockedMover) {
  const std::function<void()> blocks[] = {
      [&] { put_u32(o.o + LOBJ_PUSH_BLOCK, 1); },
      [&] { component_is14 = 1; },
      [&] { put_f32(o.def + LDEF_MASS, -1.0f); },
      [&] { put_u8(o.o + LOBJ_FLAGS494, F494_PROBE_ONLY); },
      [&] { put_u8(o.o + LOBJ_FLAGS488, F488_NOT_PUSHED); },
      [&] { put_u32(e.o + LOBJ_HOLDER, o.o); },  // carried by the mover
      [&] { scan_objects = {o.o}; },
  };
  for (const auto& block : blocks) {
    SetUp();
    block();
    EXPECT_EQ(push(), 0.0f);
  }
}

TEST_F(Contacts, TwoObjectsOnRailsStopWhenApproaching) {
  put_u8(o.o + LOBJ_FLAGS489, F489_RAIL);
  put_u8(e.o + LOBJ_FLAGS489, F489_RAIL);
  registry_slot(0, o.o, 1);
  push({-1, 2, 3, 0});  // moving apart
  EXPECT_EQ(step(), (test::Vec4{-1, 2, 3, 0}));
  EXPECT_EQ(count(CALL_LOBJ_EVENT_POST_DELAYED), 0u);
  push({1, 2, 3, 0});
  EXPECT_EQ(step(), (test::Vec4{0, 0, 3, 0}));
  const Call post = last(CALL_LOBJ_EVENT_POST_DELAYED);
  EXPECT_EQ(post.a[0], e.o);
  EXPECT_EQ(post.a[1], EV_RAIL_BUMP);
  EXPECT_EQ(post.f[0], 0.3f);
}

TEST_F(Contacts, APushObjectUsesItsOwnRadiusWithoutShare) {
  const u32 p = OBJ_BASE + 6 * OBJ_STRIDE;
  put_u32(p + 8, CLASS_PUSH_OBJECT);
  put_u32(p + LOBJ_VTABLE, VT_LOBJ);
  put_vec4(p + LOBJ_POSITION, {-1.25f, 0, 0, 1});
  put_f32(p + LOBJ_RADIUS_256, 0.5f);
  scan_objects = {p};
  EXPECT_EQ(push(), 0.25f);
  takes_pushes = 0;
  EXPECT_EQ(push(), 0.0f);
}

TEST_F(Contacts, BodiesCorrectTheStep) {
  put_vec4(POS, {0, 0, 1, 1});
  constexpr u32 B1 = 0x5db000, B2 = 0x5db400;
  scan_bodies = {B1, B2};
  stub_with(CALL_ST27_CONTACT, [](GuestContext& c) {
    reg_set_u32(c, R_V0, reg_u32(c, R_A0) == B2 ? 0x101 : 0x100);
  });
  EXPECT_EQ(call<u32>(PUSH_BODIES, o.o, POS, STEP, 0.25f), 1u);
  const std::vector<Call> contacts = calls(CALL_ST27_CONTACT);
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(get_vec4(contacts[0].a[1]), (test::Vec4{0, 0, 3, 1}));  // raised by the height
  EXPECT_EQ(contacts[0].a[2], STEP);
  EXPECT_EQ(contacts[0].f[0], 0.5f);
  EXPECT_EQ(contacts[0].f[1], 2.0f);
  EXPECT_EQ(contacts[0].f[2], 0.25f);
  scan_bodies = {B1};
  EXPECT_EQ(call<u32>(PUSH_BODIES, o.o, POS, STEP, 0.25f), 0u);  // low byte 0
}

// Two active players with the leash switched on, length 10; the other player at the origin.
class Leash : public Contacts {
 protected:
  void SetUp() override {
    Contacts::SetUp();
    o = large_object(0, CLASS_CONTROLLED_OBJECT);
    x = large_object(2, CLASS_CONTROLLED_OBJECT);
    registry_slot(0, o.o, 1);
    registry_slot(1, x.o, 1);
    registry_active_count(2);
    put_u8(0x399180, 1);
    put_f32(0x39917c, 10.0f);
  }
  u32 leash(f32 p0x, f32 dx) {
    put_vec4(P0, {p0x, 0, 0, 1});
    put_vec4(STEP, {dx, 0, 7, 0});
    return call<u32>(LEASH, o.o, P0, STEP);
  }
  Obj x;
};

TEST_F(Leash, KeepsAPlayerNearTheOther) {
  EXPECT_EQ(leash(5, 3), 0u);
  EXPECT_EQ(step()[0], 3.0f);
  EXPECT_EQ(leash(5, 7), 1u);  // pulled back inside the circle
  EXPECT_TRUE(same_bits(step()[0], 0.999f * 10.0f - 5.0f));
  EXPECT_EQ(step()[2], 7.0f);
  // Already beyond L + 0.5: closer is free, anything else is cancelled in xy.
  EXPECT_EQ(leash(15, -2), 0u);
  EXPECT_EQ(step()[0], -2.0f);
  EXPECT_EQ(leash(15, 1), 0u);
  EXPECT_EQ(step()[0], 0.0f);
  EXPECT_EQ(step()[2], 7.0f);
}

TEST_F(Leash, OnlyForTwoActivePlayersWithTheSwitchOn) {
  const std::function<void()> offs[] = {
      [&] { put_u8(0x399180, 0); },
      [&] { registry_active_count(1); },
      [&] { put_f32(0x39917c, 0.0f); },
      [&] { registry_slot(1, x.o, 0); },
      [&] { put_u32(o.o + 8, CLASS_LARGE_OBJECT); },
  };
  for (const auto& off : offs) {
    SetUp();
    off();
    EXPECT_EQ(leash(5, 7), 0u);
    EXPECT_EQ(step()[0], 7.0f);
  }
}

// A box of six planes 10 from the origin; margin 1 (half the definition's +168).
class TargetBounds : public Contacts {
 protected:
  void SetUp() override {
    Contacts::SetUp();
    stub(CALL_OBJSLOT_GET, SET);
    stub(CALL_CTRL_TARGET_KIND_OF, 1);
    put_u32(SET + PCS_TARGET_COUNT, 2);
    const test::Vec4 planes[6] = {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10},
                                  {0, -1, 0, -10}, {0, 0, 1, -10}, {0, 0, -1, -10}};
    for (u32 i = 0; i < 6; ++i) put_vec4(SET + PCS_PLANES + 16 * i, planes[i]);
    put_f32(o.def + LDEF_BOUNDS, 2.0f);
  }
  u32 bounds(test::Vec4 p0, test::Vec4 d) {
    put_vec4(P0, p0);
    put_vec4(STEP, d);
    return call<u32>(BOUNDS, o.o, P0, STEP);
  }
};

TEST_F(TargetBounds, AStepFromInsideLosesItsPartAlongThePlane) {
  EXPECT_EQ(bounds({0, 0, 0, 1}, {20, 3, 5, 0}), 1u);
  EXPECT_EQ(step(), (test::Vec4{0, 3, 5, 0}));
  EXPECT_EQ(bounds({0, 0, 0, 1}, {5, 3, 5, 0}), 0u);  // stays inside
  EXPECT_EQ(last(CALL_CTRL_TARGET_KIND_OF).a[1], o.o);
}

TEST_F(TargetBounds, AMoverOutsideIsPushedBackInside) {
  EXPECT_EQ(bounds({12, 0, 0, 1}, {0, 0, 4, 0}), 1u);
  EXPECT_EQ(step(), (test::Vec4{-3, 0, 4, 0}));  // to x = 9, one margin inside
}

TEST_F(TargetBounds, NothingWithoutTwoTargetsOrForAnotherKind) {
  const std::function<void()> offs[] = {
      [&] { put_u32(SET + PCS_TARGET_COUNT, 1); },
      [&] { stub(CALL_CTRL_TARGET_KIND_OF, 2); },
      [&] { put_u32(TARGET_BOUNDS_OFF, 1); },
      [&] { stub(CALL_OBJSLOT_GET, 0); },
  };
  for (const auto& off : offs) {
    SetUp();
    off();
    EXPECT_EQ(bounds({12, 0, 0, 1}, {0, 0, 4, 0}), 0u);
    EXPECT_EQ(step(), (test::Vec4{0, 0, 4, 0}));
  }
}

TEST_F(Contacts, TheRigidBodyTakesTheMoversMomentum) {
  constexpr u32 ENTITY = 0x5d0200;
  put_u32(ENTITY + ENTITY_OWNER, e.o);
  const u32 rigid = add_component(e.o, COMPONENT_KEY_RIGID);
  put_u32(rigid + RIGID_BODY, BODY);
  put_f32(BODY, 2.0f);  // the body's mass
  put_f32(o.def + LDEF_MASS, 3.0f);
  put_vec4(STEP, {1, 0, 0, 0});
  put_vec4(Q, {0, 0, 3, 1});
  EXPECT_EQ(call<u32>(RIGID, o.o, Q, ENTITY, STEP, 0.5f), 0u);
  EXPECT_EQ(get_f32(BODY + 208), 6.0f);  // step / dt x mass
  put_u8(BODY + BODY_IMPULSE_MODE, 1);
  EXPECT_EQ(call<u32>(RIGID, o.o, Q, ENTITY, STEP, 0.5f), 0u);
  EXPECT_NEAR(get_f32(BODY + 176), 4.8f / 2.0f, 1e-5f);  // unit direction x 1.6 x mass / body mass
  // A busy component, or no entity: nothing.
  put_vec4(BODY + 176, {0, 0, 0, 0});
  put_u32(rigid + RIGID_BUSY, 1);
  call<u32>(RIGID, o.o, Q, ENTITY, STEP, 0.5f);
  call<u32>(RIGID, o.o, Q, 0u, STEP, 0.5f);
  EXPECT_EQ(get_f32(BODY + 176), 0.0f);
}

}  // namespace mover_contacts_test
}  // namespace sh_test
