// The script event to nearby controlled objects, the point of interest by kind, the load of
// resource 1004 and the f12 angle wrap.
#include <string>

#include "guest/script/script.h"
#include "guest/script_types_1/script_types_1.h"
#include "guest/tables/nav_mesh.h"
#include "tests/guest/state_handlers/sh_fixture.h"

namespace sh_test {
namespace object_queries_test {

constexpr u32 APPLY = 0x12ce30, POINT = 0x12d090, RES1004 = 0x12cac0, WRAP_F12 = 0x12cdc0;
constexpr u32 NAME = 0x5d0000, OUT_POS = 0x5d0100, OUT_OBJ = 0x5d0110, OUT_FLAG = 0x5d0114;
constexpr u32 SCRIPTS = 0x5d8000, TAGGED = 0x5d5000, TAGGED_DEF = 0x5d5800, TAGGED_NODES = 0x5d5c00;
constexpr u32 G_ARGS = 64;  // the listeners' globals: a count each, then the last arguments
constexpr f32 PI = 3.1415927f, TWO_PI = 6.2831855f;

class Queries : public StateHandlerTest {
 protected:
  void SetUp() override {
    StateHandlerTest::SetUp();
    x = large_object(0);
    put_vec4(x.o + LOBJ_POSITION, {10, 10, 0, 1});
    put_string(NAME, "Ev");
  }
  // The script object of listener k.
  static u32 script(u32 k) { return SCRIPTS + 0x100 * k; }
  // A large object at (px, py) with a controller whose script object is `script`.
  u32 near(u32 i, f32 px, f32 py, u32 script, u32 side = 0) {
    const Obj h = large_object(i);
    put_vec4(h.o + LOBJ_POSITION, {px, py, 5, 1});
    const u32 ctl = h.o + 0x3e00;
    put_u32(h.o + LOBJ_CONTROLLER, ctl);
    put_u32(ctl + BCTL_SCRIPT, script);
    put_u32(h.def + LDEF_SIDE, side);
    return h.o;
  }
  // Listeners 0 to n - 1: each script object bound to an instance of its own class, whose
  // function "Ev" (a number and a point) counts its calls at global 4 k and keeps its arguments
  // at G_ARGS.
  void listeners(u32 n) {
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    test::ScriptImageDesc desc;
    desc.globals = 128;
    for (u32 k = 0; k < n; ++k) {
      test::ScriptClassDesc cls;
      cls.name = "Listener" + std::to_string(k);
      cls.native_name = "NListener" + std::to_string(k);
      test::ScriptCode ev;
      ev.op(Op::LOAD, s32(4 * k), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(4 * k), test::GLOBAL);
      for (s32 i = 0; i < 4; ++i)
        ev.op(Op::LOAD, -16 + 4 * i, test::FRAME).op(Op::STORE, s32(G_ARGS) + 4 * i, test::GLOBAL);
      cls.states.push_back({{"Ev", ev.ret(5, 0)}});
      desc.classes.push_back(cls);
      test::ScriptInstanceDesc inst;
      inst.name = "l" + std::to_string(k);
      inst.cls = k;
      inst.members = {0, 0, 0, 0};
      desc.instances.push_back(inst);
    }
    img = test::write_script_image(SCRIPT_IMAGE, desc);
    ASSERT_NE(guest::script_load_image(ctx, SCRIPT_IMAGE), 0u);
    for (u32 k = 0; k < n; ++k) put_u32(script(k) + guest::SCRIPTABLE_INSTANCE, img.instances[k]);
    listening = n;
  }
  // The listeners told since the last call, in index order (each told once).
  std::vector<u32> told() {
    std::vector<u32> out;
    for (u32 k = 0; k < listening; ++k) {
      const u32 n = get_u32(img.base + 4 * k);
      EXPECT_LE(n, 1u) << k;
      if (n != 0) out.push_back(script(k));
      put_u32(img.base + 4 * k, 0);
    }
    return out;
  }
  test::Vec4 told_args() { return get_vec4(img.base + G_ARGS); }
  Obj x;
  test::ScriptImage img;
  u32 listening = 0;
};

TEST_F(Queries, NearbyControlledObjectsHearTheEvent) {
  listeners(6);
  const u32 a = near(1, 12, 10, script(1));     // 2 away
  const u32 b = near(2, 11, 10, script(2));     // exactly 1.0 away: no event
  const u32 c = near(3, 11.01f, 10, script(3)); // 1.01 away
  const u32 d = near(4, 14, 10, 0);             // no script object
  const u32 z = near(5, 15, 10, script(5));     // the one to skip
  put_u32(x.o + LOBJ_CONTROLLER, x.o + 0x3e00);
  put_u32(x.o + 0x3e00 + BCTL_SCRIPT, script(0));
  put_vec4(x.o + 0x3e00, {});  // X's own controller: its position is 0 away
  scanned({a, b, c, d, z, x.o});
  call<void>(APPLY, x.o, NAME, 0u, z, 0u, 3.0f, 4.0f);
  EXPECT_EQ(told(), (std::vector<u32>{script(1), script(3)}));
  // Each heard the first radius and the query's first quadword, X's position.
  EXPECT_EQ(told_args(), (test::Vec4{3, 10, 10, 0}));
  // Only X's side; X itself may hear it (but lies within 1.0 of itself).
  put_u32(x.def + LDEF_SIDE, 2);
  put_u32(a - OBJ_BASE + OBJ_BASE + 0x3800 + LDEF_SIDE, 2);
  call<void>(APPLY, x.o, NAME, 1u, 0u, 1u, 3.0f, 4.0f);
  EXPECT_EQ(told(), (std::vector<u32>{script(1)}));
  // A same-side search from an object that is not a LargeObject reaches nobody.
  put_u32(x.o + 8, CLASS_PUSH_OBJECT);
  call<void>(APPLY, x.o, NAME, 1u, 0u, 1u, 3.0f, 4.0f);
  EXPECT_TRUE(told().empty());
  call<void>(APPLY, 0u, NAME, 0u, 0u, 1u, 3.0f, 4.0f);
}

TEST_F(Queries, TheScanReachesTheRadiusAndHeightWithTheProximityMask) {
  // From X at (10, 10, 0) with radius 3 and height 4 the pool's test reaches a body (extents
  // 0.1) within 3.1 across and 2.1 of z = 2, among bodies of the masks 1, 2 and 4.
  listeners(2);
  const u32 a = near(1, 12, 10, script(1));
  const struct {
    test::Vec4 body;
    u32 mask;
    bool told;
  } cases[] = {
      {{13.05f, 10, 2, 1}, 7, true},  {{13.15f, 10, 2, 1}, 7, false},
      {{10, 10, 4.05f, 1}, 4, true},  {{10, 10, 4.15f, 1}, 7, false},
      {{10, 10, 2, 1}, 8, false},
  };
  for (const auto& k : cases) {
    world.clear_bodies();
    world.scanned(a, k.body, k.mask, 0.1f, 0.1f);
    call<void>(APPLY, x.o, NAME, 0u, 0u, 0u, 3.0f, 4.0f);
    EXPECT_EQ(told(), k.told ? std::vector<u32>{script(1)} : std::vector<u32>{})
        << k.body[0] << " " << k.body[2] << " " << k.mask;
  }
}

TEST_F(Queries, PointsOfInterestByKind) {
  constexpr u32 CASES[8] = {0x12d0ec, 0x12d104, 0x12d124, 0x12d150,
                            0x12d158, 0x12d178, 0x12d184, 0x12d198};
  for (u32 k = 0; k < 8; ++k) put_u32(POI_CASES + 4 * k, CASES[7 - k]);  // reversed by the data
  const u32 ctl = x.o + 0x3e00, order = 0x5d2000, query = 0x5d3000, script = 0x5d4000;
  const Obj t = large_object(1);
  put_vec4(t.o + LOBJ_POSITION, {1, 2, 3, 1});
  put_u32(x.o + LOBJ_CONTROLLER, ctl);
  put_u32(ctl + BCTL_ORDER, order);
  put_u32(order + guest::GOBJ_DESCRIPTOR, ST16_DESCRIPTOR);
  put_u32(order + ST16_TARGET, 0x5d2100);
  put_u32(0x5d2100 + SINSTANCE_NATIVE, t.o);
  put_u8(order + ST16_FLAG, 0);
  put_u32(ctl + BCTL_SCRIPT, script);
  put_vec4(script + 224, {4, 5, 6, 7});
  put_u32(ctl + BCTL_AREA_CENTRE, t.o);
  put_u32(x.o + LOBJ_QUERY, query);
  put_vec4(query + 16, {8, 9, 10, 11});
  put_u32(x.o + LOBJ_TARGET_2316, t.o);
  registry_slot(0, t.o, 1);
  stub(op(196), t.o);
  // The tagged pool's live objects: the nearest within twice X's height (2) of its z is taken.
  const u32 tagged = TAGGED, too_high = TAGGED + 0x400;
  put_vec4(tagged + guest::GOBJ_POSITION, {1, 2, 3, 1});
  put_vec4(too_high + guest::GOBJ_POSITION, {10, 10, 4.5f, 1});
  put_u32(TAGGED_DEF + guest::TPD_HEAL, 1);
  for (u32 k = 0; k < 2; ++k) {
    const u32 node = TAGGED_NODES + 0x20 * k;
    put_u32(tagged + 0x400 * k + guest::TPO_DEF, TAGGED_DEF);
    put_u32(node + guest::TPOOL_NODE_OBJECT, tagged + 0x400 * k);
    put_u32(node + guest::PNODE_NEXT, k == 0 ? TAGGED_NODES + 0x20 : 0);
  }
  put_u32(guest::TPOOL_ACTIVE + guest::PLIST_HEAD, TAGGED_NODES);
  const struct {
    u32 kind;
    test::Vec4 point;
    u32 object;
    u8 flag;
  } cases[] = {
      {7, {1, 2, 3, 1}, t.o, 1},  // the current target
      {6, {1, 2, 3, 1}, t.o, 0},  // the order's target, with its flag
      {5, {1, 2, 3, 1}, TAGGED, 1},  // the nearest tagged object
      {4, {1, 2, 3, 1}, t.o, 1},  // word +2316
      {3, {4, 5, 6, 7}, 0, 1},    // the script object's point, no object
      {2, {1, 2, 3, 1}, t.o, 1},  // the area centre
      {1, {8, 9, 10, 11}, 0, 1},  // the query's point
      {0, {1, 2, 3, 1}, t.o, 1},  // the first player
  };
  for (const auto& k : cases) {
    put_vec4(OUT_POS, {});
    put_u32(OUT_OBJ, 0xdead);
    EXPECT_EQ(call<u32>(POINT, x.o, k.kind, OUT_POS, OUT_OBJ, OUT_FLAG), 1u) << k.kind;
    EXPECT_EQ(get_vec4(OUT_POS), k.point) << k.kind;
    EXPECT_EQ(get_u32(OUT_OBJ), k.object) << k.kind;
    EXPECT_EQ(get_u8(OUT_FLAG), k.flag) << k.kind;
  }
  put_u32(OUT_OBJ, 0xdead);
  EXPECT_EQ(call<u32>(POINT, x.o, 8u, OUT_POS, OUT_OBJ, OUT_FLAG), 0u);
  EXPECT_EQ(get_u32(OUT_OBJ), 0u);
  EXPECT_EQ(get_u8(OUT_FLAG), 1u);
  // Without a controller or query record those cases find nothing; without room no point.
  put_u32(x.o + LOBJ_CONTROLLER, 0);
  put_u32(x.o + LOBJ_QUERY, 0);
  for (u32 kind : {1u, 2u, 3u, 6u}) EXPECT_EQ(call<u32>(POINT, x.o, kind, OUT_POS, 0u, 0u), 0u);
  EXPECT_EQ(call<u32>(POINT, x.o, 7u, 0u, 0u, 0u), 1u);
  // A kind whose word of the table is 0 (a table the game's data left empty): nothing is
  // called, nothing found.
  put_u32(POI_CASES + 4 * 5, 0);
  put_u32(OUT_OBJ, 0xdead);
  EXPECT_EQ(call<u32>(POINT, x.o, 5u, OUT_POS, OUT_OBJ, OUT_FLAG), 0u);
  EXPECT_EQ(get_u32(OUT_OBJ), 0u);
}

TEST_F(Queries, Resource1004IsLoadedAndReported) {
  // The keyed-resource slot 3 without an image: nothing is loaded.
  call<void>(RES1004);
  EXPECT_EQ(guest::res_is_loaded(ctx), 0u);
}

TEST_F(Queries, TheF12WrapKeepsPi) {
  const struct {
    f32 in, out;
  } cases[] = {{PI, PI}, {-PI, PI}, {3.5f, 3.5f - TWO_PI}, {-3.5f, -3.5f + TWO_PI}, {1, 1},
               {10.0f, 10.0f - TWO_PI}};
  for (const auto& k : cases)
    EXPECT_TRUE(same_bits(call<f32>(WRAP_F12, k.in), k.out)) << k.in;
}

}  // namespace object_queries_test
}  // namespace sh_test
