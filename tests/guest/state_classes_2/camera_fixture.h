// The camera controllers' tests: a controller with its parameter record, the controller set's
// view state handed to it, script memory with instances whose native objects record the
// operations they receive, and a large object with an aim record for the aim camera.
#pragma once
#include <cmath>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/script/script.h"
#include "guest/state_classes_2/camera_controllers.h"
#include "guest/world/world.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace cam_test {

using namespace guest::state_classes_2;
using test::Vec4;

constexpr u32 CTRL = 0x5a0000, PARAMS = 0x5a1000, BLOCK = 0x5a2000, SCRATCH = 0x5a3000;
constexpr u32 VT_OBJ = 0x5a4000, OBJ_OP_BASE = 0x01f40000;
constexpr u32 SCRIPT_MEM = 0x5b0000, OBJECTS = 0x5b8000, OBJ_STRIDE = 0x800, INSTANCES = 16;
constexpr u32 DESCRIPTOR_OTHER = 0x5a5000;
constexpr u32 WORLD = 0x5c0000, ITEMS = 0x5c0200, ITEM = 0x5c0400, PORTAL_LIST = 0x5c0600;
constexpr u32 PORTALS = 0x5c1000;

class CamTest : public test::GuestTest {
 protected:
  void SetUp() override {
    test::GuestTest::SetUp();
    // Script memory of an image's instances: references name them (64 i + 64).
    const test::ScriptImage image = test::write_instances_image(SCRIPT_MEM, INSTANCES, 7);
    ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
    put_u32(DESCRIPTOR_OTHER + guest::CLASS_PARENT, 0);
    // Every slot of the objects' table records its call (a0, a1) and answers `answer`.
    for (u32 slot = 0; slot < 512; slot += 4) {
      put_u32(VT_OBJ + slot, OBJ_OP_BASE + slot);
      on_call(OBJ_OP_BASE + slot, [this, slot](GuestContext& c) {
        received.push_back({slot, reg_u32(c, R_A0), reg_u32(c, R_A1)});
        reg_set_u32(c, R_V0, answer);
      });
    }
  }

  // Instance i of script memory (reference 64 i + 64), its native object, a large object
  // unless another descriptor is given; 0 for no native object.
  u32 ref(u32 i) const { return 64 * i + 64; }
  u32 object(u32 i) const { return OBJECTS + OBJ_STRIDE * i; }
  u32 instance(u32 i, bool native = true, u32 descriptor = ACC_CLASS_LARGE_OBJECT) {
    const u32 inst = SCRIPT_MEM + ref(i), o = object(i);
    put_u8(inst + ACC_INST_FLAGS, native ? ACC_INST_HAS_NATIVE : 0);
    put_u32(inst + ACC_INST_NATIVE, native ? o : 0);
    put_u32(o + guest::GOBJ_DESCRIPTOR, descriptor);
    put_u32(o + CLINK_OBJ_TABLE, VT_OBJ);
    return o;
  }

  // A world of ten items whose item 3 has one open portal across the plane y = 10, leading to
  // item 9.
  void world() {
    put_u32(guest::WORLD_DATA_WORD, WORLD);
    put_u32(WORLD + guest::WD_ITEM_COUNT, 10);
    put_u32(WORLD + guest::WD_ITEMS, ITEMS);
    put_u32(ITEMS + 4 * 3, ITEM);
    put_u32(ITEM + guest::WI_PORTAL_COUNT, 1);
    put_u32(ITEM + guest::WI_PORTAL_LIST, PORTAL_LIST);
    put_u32(PORTAL_LIST, 0);
    put_u32(WORLD + guest::WD_PORTALS, PORTALS);
    put_u16(PORTALS + guest::WP_OPEN, 1);
    put_u32(PORTALS + guest::WP_ITEM_0, 9);
    put_u32(PORTALS + guest::WP_ITEM_1, 9);
    const Vec4 a{-100, 10, -100, 0}, b{100, 10, -100, 0}, c{100, 10, 100, 0}, d{-100, 10, 100, 0};
    const Vec4 tris[2][3] = {{a, b, c}, {a, c, d}};
    for (u32 t = 0; t < 2; ++t) {
      for (u32 k = 0; k < 3; ++k) put_vec4(PORTALS + guest::WP_TRI_0 + 64 * t + 16 * k, tris[t][k]);
      put_f32(PORTALS + guest::WP_TRI_0 + 64 * t + 48, 1.0f);  // the normal's scale
    }
  }

  struct Received {
    u32 slot, a0, a1;
    bool operator==(const Received&) const = default;
  };
  std::vector<Received> received;
  u32 answer = 0;
};

inline bool near3(const Vec4& a, const Vec4& b, f32 tol = 1e-4f) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > tol) return false;
  return true;
}

}  // namespace cam_test
