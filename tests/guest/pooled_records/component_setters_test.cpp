#include <functional>

#include "guest/platform/cxx.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/support/guest_fixture.h"

namespace pooled_records_test {
namespace component_setters_test {

using namespace guest;

constexpr u32 INIT = 0x250f80, SET_VEC = 0x251390, SMOOTH = 0x251430;
// Objects, each with a component list; a node whose table (game data) holds in its walk slot a
// stand-in that counts the walks and visits the bindings on the node.
constexpr u32 OBJ = 0x1f40000, OBJ2 = 0x1f40400, OBJ3 = 0x1f40800, NODE = 0x1f41000;
constexpr u32 NODE_VTABLE = 0x1f41100, WALK = 0x1f41200, BINDINGS = 0x1f41400;
constexpr u32 VEC = 0x1f41800;

struct Setter {
  u32 address, field, width, visitor_vtable, visit;
};
const Setter SETTERS[] = {
    {0x250fd0, 68, 1, 0x395950, 0x251610}, {0x251070, 69, 1, 0x395940, 0x2515d0},
    {0x251110, 70, 1, 0x395930, 0x251590}, {0x2511b0, 71, 1, 0x395920, 0x251550},
    {0x251250, 56, 4, 0x395910, 0x251510}, {0x2512f0, 60, 4, 0x395900, 0x2514d0},
};

class ComponentSetters : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (const Setter& s : SETTERS) put_u32(s.visitor_vtable + 12, s.visit);
    put_u32(0x3958f0 + 12, 0x251480);
    for (u32 o : {OBJ, OBJ2}) component(o, 2);
    component(OBJ3, 5);
    put_u32(NODE, NODE_VTABLE);
    put_u32(NODE_VTABLE + XNODE_SLOT_WALK, WALK);
    on_call(WALK, [this](GuestContext& c) {
      ++walks;
      const u32 visitor = reg_u32(c, R_A1);
      for (u32 b = get_u32(reg_u32(c, R_A0) + XNODE_BINDINGS); b != 0; b = get_u32(b + XBIND_NEXT))
        EXPECT_EQ(ps2_invoke<u32>(c, cxx_vslot(visitor, 12), visitor, b), 2u);
    });
    // Bindings on the node: the object itself, one with component 2, one without.
    const u32 owners[] = {OBJ, OBJ2, OBJ3};
    for (u32 i = 0; i < 3; ++i) {
      const u32 b = BINDINGS + 32 * i;
      put_words(b, {0x395890, NODE, owners[i], i < 2 ? b + 32 : 0});
    }
    put_u32(NODE + XNODE_BINDINGS, BINDINGS);
  }
  // A component of `key` on the object's list (+160), its block initialised.
  void component(u32 object, u32 key) {
    const u32 comp = object + 0x100;
    put_u32(object + 160, comp);
    put_words(comp, {0, object});
    put_u32(comp + 20, key);
    call<void>(INIT, comp + 32, comp);
  }
  u32 block(u32 object) { return object + 0x100 + 32; }
  // The object hangs in the hierarchy (node and binding) or not.
  void in_hierarchy(bool node, bool binding) {
    put_u32(OBJ + OBJ_XFORM_NODE, node ? NODE : 0);
    put_u32(OBJ + OBJ_XFORM_BINDING, binding ? BINDINGS : 0);
  }
  int walks = 0;
};

TEST_F(ComponentSetters, InitialBlock) {
  const u32 b = block(OBJ);
  EXPECT_EQ(get_f32(b + 24) * get_f32(b + 28), 1.0f);
  EXPECT_EQ((std::vector<u32>{get_u8(b + 36), get_u8(b + 37), get_u8(b + 38), get_u8(b + 39)}),
            (std::vector<u32>{0, 1, 1, 0}));
  EXPECT_EQ(get_vec4(b), (test::Vec4{1, 1, 1, 0}));
  EXPECT_EQ(get_u32(b + 16), OBJ + 0x100);
  EXPECT_EQ(get_u8(b + 41), 1u);
}

// Each setter writes its field: on the object alone, or on every bound object of the sub-tree.
TEST_F(ComponentSetters, SettersReachTheObjectOrTheWholeSubTree) {
  struct Mode {
    bool node, binding;
    int walks;
  } modes[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
  for (const Setter& s : SETTERS)
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << std::hex << s.address << " " << m.node << m.binding);
      for (u32 o : {OBJ, OBJ2, OBJ3}) put_u32(o + 0x100 + s.field, 0);
      in_hierarchy(m.node, m.binding);
      walks = 0;
      if (s.width == 1)
        call<void>(s.address, block(OBJ), 0x1a5u);
      else
        call<void>(s.address, block(OBJ), 0.25f);
      const u32 want = s.width == 1 ? 0xa5u : f32_bits(0.25f);
      auto got = [&](u32 o) {
        return s.width == 1 ? u32(get_u8(o + 0x100 + s.field)) : get_u32(o + 0x100 + s.field);
      };
      EXPECT_EQ(walks, m.walks);
      EXPECT_EQ(got(OBJ), want);
      EXPECT_EQ(got(OBJ2), m.walks != 0 ? want : 0u) << "a bound object";
      EXPECT_EQ(got(OBJ3), 0u) << "no component 2";
    }
}

TEST_F(ComponentSetters, ColourTakesTheFirstSampleThenSmooths) {
  put_vec4(VEC, {0.5f, 0.5f, 0.5f, 0.75f});
  call<void>(SET_VEC, block(OBJ), VEC);
  EXPECT_EQ(get_vec4(block(OBJ)), (test::Vec4{0.5f, 0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(get_u8(block(OBJ) + 41), 0u);
  put_vec4(VEC, {0, 0, 0, 0});
  call<void>(SET_VEC, block(OBJ), VEC);
  for (u32 k = 0; k < 12; k += 4) EXPECT_EQ(get_f32(block(OBJ) + k), 0.4f);
  put_vec4(VEC, {1, 2, 3, 0});
  call<void>(SMOOTH, block(OBJ), VEC);
  EXPECT_NEAR(get_f32(block(OBJ)), 0.52f, 1e-6f);
  EXPECT_NEAR(get_f32(block(OBJ) + 4), 0.72f, 1e-6f);
  EXPECT_NEAR(get_f32(block(OBJ) + 8), 0.92f, 1e-6f);
  // Through the walk every bound object with component 2 smooths its own colour.
  in_hierarchy(true, true);
  call<void>(SET_VEC, block(OBJ), VEC);
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(get_vec4(block(OBJ2)), (test::Vec4{1, 2, 3, 0})) << "its first sample";
}

}  // namespace component_setters_test
}  // namespace pooled_records_test
