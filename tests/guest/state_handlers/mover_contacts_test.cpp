// The mover's contacts: object pushes shared by mass, rail stops, body corrections, the leash
// between two players, the target bounds and the rigid-body push.
#include <cmath>

#include "guest/large_object/large_object.h"
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace mover_contacts_test {

constexpr u32 PUSH_OBJECTS = 0x12acb0, PUSH_BODIES = 0x12b240, LEASH = 0x12b370;
constexpr u32 BOUNDS = 0x12b540, RIGID = 0x12bd20;
constexpr u32 POS = 0x5d0000, P0 = 0x5d0010, STEP = 0x5d0020, Q = 0x5d0030;
constexpr u32 SET = 0x5d8000, BODY = 0x5da000;
constexpr u32 OBJSLOT_ENTRY0 = 0x3997d0;  // the camera director's slot (paths.h names it too)

class Contacts : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    o = large_object(0);
    e = large_object(1);
    add_component(o.o, COMPONENT_KEY_MOVER);
    put_vec4(POS, {0, 0, 0, 1});
    put_vec4(e.o + LOBJ_POSITION, {1.5f, 0, 0, 1});
    scanned({e.o});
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
}

TEST_F(Contacts, TheScanFindsTheObjectsToPush) {
  // The scan about the new position (0, 0, 0), of the mover's radius (1) and twice its height
  // (4), reaches a body (extents 0.1) within 1.1 across and 2.1 of z = 2, among masks 0x207.
  put_f32(e.def + LDEF_MASS, -1.0f);
  const struct {
    test::Vec4 body;
    u32 mask;
    bool pushed;
  } cases[] = {
      {{1.05f, 0, 2, 1}, MASK_PUSH_OBJECTS, true}, {{1.15f, 0, 2, 1}, MASK_PUSH_OBJECTS, false},
      {{0, 0, 4.05f, 1}, 0x200, true},             {{0, 0, 4.15f, 1}, MASK_PUSH_OBJECTS, false},
      {{0, 0, 2, 1}, 0x8, false},
  };
  for (const auto& k : cases) {
    world.clear_bodies();
    world.scanned(e.o, k.body, k.mask, 0.1f, 0.1f);
    EXPECT_EQ(push(), k.pushed ? -0.5f : 0.0f) << k.body[0] << " " << k.body[2] << " " << k.mask;
  }
}

TEST_F(Contacts, NoPushForABlockedMover) {
  const std::function<void()> blocks[] = {
      [&] { put_u32(o.o + LOBJ_PUSH_BLOCK, 1); },
      [&] { component_code(o.o, 14); },
      [&] { put_f32(o.def + LDEF_MASS, -1.0f); },
      [&] { put_u8(o.o + LOBJ_FLAGS494, F494_PROBE_ONLY); },
      [&] { put_u8(o.o + LOBJ_FLAGS488, F488_NOT_PUSHED); },
      [&] { put_u32(e.o + LOBJ_HOLDER, o.o); },  // carried by the mover
      [&] {
        world.clear_bodies();
        scanned({o.o});
      },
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
  EXPECT_EQ(get_u32(e.o + guest::LO_EVENT_COUNT), 0u);
  push({1, 2, 3, 0});
  EXPECT_EQ(step(), (test::Vec4{0, 0, 3, 0}));
  // E's event queue holds the bump as a timer of 0.3 s.
  ASSERT_EQ(get_u32(e.o + guest::LO_EVENT_COUNT), 1u);
  EXPECT_EQ(get_u16(e.o + guest::LO_EVENTS),
            guest::LO_EVENT_TIMER | EV_RAIL_BUMP << guest::LO_EVENT_ID_SHIFT);
  EXPECT_EQ(get_u16(e.o + guest::LO_EVENTS + 2), 300u);
}

TEST_F(Contacts, APushObjectUsesItsOwnRadiusWithoutShare) {
  const u32 p = OBJ_BASE + 6 * OBJ_STRIDE;
  put_u32(p + 8, CLASS_PUSH_OBJECT);
  put_u32(p + LOBJ_VTABLE, VT_LOBJ);
  put_vec4(p + LOBJ_POSITION, {-1.25f, 0, 0, 1});
  put_f32(p + LOBJ_RADIUS_256, 0.5f);
  world.clear_bodies();
  scanned({p});
  EXPECT_EQ(push(), 0.25f);
  takes_pushes = 0;
  EXPECT_EQ(push(), 0.0f);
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
    // The camera director's set in the object-slot table, with the mover among its two targets
    // (of kind 1).
    put_u32(OBJSLOT_ENTRY0, SET);
    targets(1);
    const test::Vec4 planes[6] = {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10},
                                  {0, -1, 0, -10}, {0, 0, 1, -10}, {0, 0, -1, -10}};
    for (u32 i = 0; i < 6; ++i) put_vec4(SET + PCS_PLANES + 16 * i, planes[i]);
    put_f32(o.def + LDEF_BOUNDS, 2.0f);
  }
  void targets(u32 kind) {
    put_u32(SET + PCS_TARGET_COUNT, 0);
    put_vec4(OFFSET, {0, 0, 0, 0});
    call<void>(TARGET_ADD, SET, e.o, OFFSET, 2u, 1.0f, 1.0f);
    call<void>(TARGET_ADD, SET, o.o, OFFSET, kind, 1.0f, 1.0f);
  }
  static constexpr u32 TARGET_ADD = 0x14c020, OFFSET = 0x5d8f00;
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
}

TEST_F(TargetBounds, AMoverOutsideIsPushedBackInside) {
  EXPECT_EQ(bounds({12, 0, 0, 1}, {0, 0, 4, 0}), 1u);
  EXPECT_EQ(step(), (test::Vec4{-3, 0, 4, 0}));  // to x = 9, one margin inside
}

TEST_F(TargetBounds, NothingWithoutTwoTargetsOrForAnotherKind) {
  const std::function<void()> offs[] = {
      [&] { put_u32(SET + PCS_TARGET_COUNT, 1); },
      [&] { targets(2); },
      [&] { put_u32(TARGET_BOUNDS_OFF, 1); },
      [&] { put_u32(OBJSLOT_ENTRY0, 0); },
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
  // A step of no time pushes nothing, by force or by impulse.
  for (u8 impulse : {0, 1}) {
    put_u8(BODY + BODY_IMPULSE_MODE, impulse);
    for (f32 dt : {0.0f, -0.5f, std::nanf(""), -std::nanf("")}) {
      put_vec4(BODY + 176, {0, 0, 0, 0});
      put_vec4(BODY + 208, {0, 0, 0, 0});
      EXPECT_EQ(call<u32>(RIGID, o.o, Q, ENTITY, STEP, dt), 0u);
      EXPECT_EQ(get_vec4(BODY + 176), (test::Vec4{0, 0, 0, 0})) << int(impulse) << " " << dt;
      EXPECT_EQ(get_vec4(BODY + 208), (test::Vec4{0, 0, 0, 0})) << int(impulse) << " " << dt;
    }
  }
  // A busy component, or no entity: nothing.
  put_vec4(BODY + 176, {0, 0, 0, 0});
  put_u32(rigid + RIGID_BUSY, 1);
  call<u32>(RIGID, o.o, Q, ENTITY, STEP, 0.5f);
  call<u32>(RIGID, o.o, Q, 0u, STEP, 0.5f);
  EXPECT_EQ(get_f32(BODY + 176), 0.0f);
}

}  // namespace mover_contacts_test
}  // namespace sh_test
