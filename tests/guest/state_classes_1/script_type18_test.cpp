// ScriptType18 zones: construction, the zone's cone from a script, the zone list kept by enable
// and disable, the search for the zone holding a point and the nearness flags of a state method.
#include <cmath>

#include "tests/guest/state_classes_1/sc1_types_fixture.h"

namespace sc1_types_test {
namespace script_type18_test {

constexpr u32 CTOR = 0x2a2690, ENABLE = 0x2a26f0, DISABLE = 0x2a2740, SET_ZONE = 0x2a2790;
constexpr u32 CLEAR = 0x2a2bd0, FIRST = 0x2a2be0, ADD = 0x2a2bf0, REMOVE = 0x2a2c20;
constexpr u32 FIND = 0x2a2c80, FLAGS = 0x2a2e20, BIND = 0x2a2930;
constexpr u32 ZONES = 0x6a0000, ZONE_STRIDE = 0x100, NOTIFY = 0x01f40000;

class Sc1TypesSt18 : public TypesTest {
 protected:
  void SetUp() override {
    TypesTest::SetUp();
    put_u32(ST18_VTABLE + 68, 0x23d440);  // is-enabled: the scriptable body
    put_u32(ST18_VTABLE + 20, NOTIFY);
    stub(NOTIFY);
  }
  u32 zone(u32 i) {
    const u32 z = ZONES + ZONE_STRIDE * i;
    EXPECT_EQ(call<u32>(CTOR, z), z);
    return z;
  }
  // A zone at p, axis along x, radius r, opening angle a (degrees), enabled.
  u32 placed(u32 i, test::Vec4 p, f32 r, f32 a) {
    const u32 z = zone(i);
    put_vec4(z + 48, {1, 0, 0, 0});
    put_vec4(z + 112, p);
    native(SET_ZONE, z, {0, F(r), F(a)});
    call<void>(ENABLE, z);
    return z;
  }
  std::vector<u32> list() {
    std::vector<u32> out;
    for (u32 z = call<u32>(FIRST); z != 0; z = get_u32(z + ST18_NEXT)) out.push_back(z);
    return out;
  }
};

TEST_F(Sc1TypesSt18, ConstructsAsAnEmptyZone) {
  const u32 z = ZONES;
  for (u32 k = 0; k < ST18_BYTES; k += 4) put_u32(z + k, 0xcdcdcdcd);
  EXPECT_EQ(call<u32>(CTOR, z), z);
  EXPECT_EQ(get_u32(z + 8), ST18_CLASS);
  EXPECT_EQ(get_u32(z + 24), ST18_VTABLE);
  EXPECT_EQ(get_u32(z + ST18_VALUE), 0xffffffffu);
  EXPECT_EQ(get_f32(z + ST18_RADIUS), 0.0f);
  EXPECT_EQ(get_f32(z + ST18_ANGLE), 0.0f);
  EXPECT_EQ(get_f32(z + ST18_COS_HALF), 1.0f);
  EXPECT_EQ(get_u8(z + ST18_LISTED), 0u);
  EXPECT_EQ(get_u32(z + ST18_NEXT), 0u);
}

TEST_F(Sc1TypesSt18, TheConeKeepsTheCosineOfHalfItsOpening) {
  struct Case {
    f32 degrees, cosine, tolerance;
  };
  const Case cases[] = {{180, 0.0f, 1e-6f}, {0, 0.9999976f, 2e-7f}, {360, -1.0f, 1e-5f},
                        {90, 0.70710677f, 1e-3f}, {120, 0.5f, 1e-3f}};
  const u32 z = zone(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.degrees);
    EXPECT_TRUE(native(SET_ZONE, z, {7, F(12.5f), F(k.degrees)}).empty());
    EXPECT_EQ(get_u32(z + ST18_VALUE), 7u);
    EXPECT_EQ(get_f32(z + ST18_RADIUS), 12.5f);
    EXPECT_EQ(get_f32(z + ST18_ANGLE), k.degrees);
    EXPECT_NEAR(get_f32(z + ST18_COS_HALF), k.cosine, k.tolerance);
  }
  // the engine's sine, step by step: 0 degrees gives its value at pi/2 exactly
  const f32 r = 1.5707964f, q = r * r;
  EXPECT_EQ(native(SET_ZONE, z, {1, F(1), F(0)}), std::vector<u32>{});
  EXPECT_EQ(get_f32(z + ST18_COS_HALF), ((q * 0.00761f - 0.16605f) * q + 1.0f) * r);
}

TEST_F(Sc1TypesSt18, EnabledZonesAreListedNewestFirst) {
  const u32 a = zone(0), b = zone(1), c = zone(2);
  for (u32 z : {a, b, c}) call<void>(ENABLE, z);
  call<void>(ENABLE, b);  // twice: no change
  EXPECT_EQ(list(), (std::vector<u32>{c, b, a}));
  EXPECT_EQ(get_u8(b + 192), 1u);
  call<void>(DISABLE, b);  // from the middle
  EXPECT_EQ(list(), (std::vector<u32>{c, a}));
  EXPECT_EQ(get_u8(b + ST18_LISTED), 0u);
  EXPECT_EQ(get_u32(b + ST18_NEXT), 0u);
  call<void>(DISABLE, b);  // twice: no change
  call<void>(DISABLE, c);  // the head
  EXPECT_EQ(list(), (std::vector<u32>{a}));
  call<void>(ADD, a);
  EXPECT_EQ(list(), (std::vector<u32>{a}));
  // a world start empties the list but leaves the objects marked
  call<void>(ADD, b);
  call<void>(CLEAR);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(get_u8(a + ST18_LISTED), 1u);
  call<void>(ADD, c);
  call<void>(REMOVE, a);  // marked but no longer listed: unmarked, the list kept
  EXPECT_EQ(list(), (std::vector<u32>{c}));
  EXPECT_EQ(get_u8(a + ST18_LISTED), 0u);
  call<void>(ADD, a);  // can join again
  EXPECT_EQ(list(), (std::vector<u32>{a, c}));
}

TEST_F(Sc1TypesSt18, FindsTheZoneNearestToAAmongThoseHoldingB) {
  const Obj a = large_object(0), b = large_object(1);
  struct Case {
    const char* what;
    test::Vec4 b;
    int want;  // index of the zone, -1: none
  };
  // zone 0: at the origin, radius 10, half-space towards +x; zone 1: at (20,0,0), radius 10,
  // 60 degrees around +x; zone 2: at (0,30,0), radius 5, any direction.
  const Case cases[] = {
      {"inside zone 0", {5, 1, 0, 1}, 0},
      {"behind zone 0", {-5, 0, 0, 1}, -1},
      {"on zone 0's rim", {10, 0, 0, 1}, -1},
      {"inside zone 1's cone", {25, 2, 0, 1}, 1},
      {"outside zone 1's cone", {25, 8, 0, 1}, -1},
      {"at zone 2's apex", {0, 30, 0, 1}, 2},
      {"at zone 0's apex", {0, 0, 0, 1}, 0},
  };
  placed(0, {0, 0, 0, 1}, 10, 180);
  placed(1, {20, 0, 0, 1}, 10, 60);
  placed(2, {0, 30, 0, 1}, 5, 360);
  set_model_position(a, {100, 100, 0, 1});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    set_model_position(b, k.b);
    EXPECT_EQ(call<u32>(FIND, a.o, b.o), k.want < 0 ? 0u : ZONES + ZONE_STRIDE * u32(k.want));
  }
  // two zones holding B: the one nearer to A; at equal distance, the later enabled
  SetUp();
  const u32 z0 = placed(0, {0, 0, 0, 1}, 50, 360), z1 = placed(1, {10, 0, 0, 1}, 50, 360);
  set_model_position(b, {5, 5, 0, 1});
  set_model_position(a, {1, 0, 0, 1});
  EXPECT_EQ(call<u32>(FIND, a.o, b.o), z0);
  set_model_position(a, {5, 0, 0, 1});
  EXPECT_EQ(call<u32>(FIND, a.o, b.o), z1);
}

TEST_F(Sc1TypesSt18, TheStateMethodFlagsAnObjectNearItsZone) {
  const u32 z = zone(0);
  put_vec4(z + 112, {0, 0, 3, 1});
  set_model_position(o, {4, 0, 0, 1});  // 5 from the zone
  component(o);
  struct Case {
    f32 radius_a, radius_b;
    u8 flag54, flag53;
  };
  const Case cases[] = {{5.5f, 5.0f, 1, 0}, {5.0f, 6.0f, 0, 1}, {9, 9, 1, 1}};
  for (const Case& k : cases) {
    put_u8(o.o + FLAGS_AT + 8 + 53, 0);
    put_u8(o.o + FLAGS_AT + 8 + 54, 0);
    put_f32(o.def + ST18_LDEF_RADIUS_A, k.radius_a);
    put_f32(o.def + ST18_LDEF_RADIUS_B, k.radius_b);
    put_u32(o.o + 2316, 0);
    EXPECT_EQ(call<s32>(FLAGS, 0u, RUNNER), -1);  // no zone: nothing
    EXPECT_EQ(flag(o, 54) | flag(o, 53), 0u);
    put_u32(o.o + 2316, z);
    EXPECT_EQ(call<s32>(FLAGS, 0u, RUNNER), -1);
    EXPECT_EQ(flag(o, 54), k.flag54) << k.radius_a;
    EXPECT_EQ(flag(o, 53), k.flag53) << k.radius_b;
  }
}

TEST_F(Sc1TypesSt18, TheBinderRegistersItsFourMethods) {
  std::vector<std::string> methods;
  for (u32 k = 0; k < ST18_METHOD_COUNT; ++k) {
    methods.push_back("z" + std::to_string(k));
    put_string(ST18_METHOD_NAMES[k], methods.back());
    put_words(ST18_MEMBERS + 16 * k, {0, 0xffffffffu, SET_ZONE});
  }
  put_string(ST18_CLASS_NAME, "NThing");
  script(0x5e6000, 0, 0, methods);
  call<void>(BIND);
  for (u32 k = 0; k < ST18_METHOD_COUNT; ++k) {
    const u32 binding = get_u32(img.method_cells[0][k]);
    ASSERT_NE(binding, 0xffffffffu) << k;
    EXPECT_EQ(get_u32(binding), ST18_INVOKERS);
    EXPECT_EQ(get_u32(binding + 12), SET_ZONE);
  }
}

}  // namespace script_type18_test
}  // namespace sc1_types_test
