// Fixture of the controlled object's targeting tests: the large object's fixture (its table of
// operations as recorders) with a view camera whose view and projection are the identity over a
// 640 x 448 viewport (a world point (x, y) lands at (320 + 320 x, 224 - 224 y) on screen), the
// display metrics of that screen, an aim origin answered by the object's operation +496, and
// target objects of the plain, scripted-prop and height-target classes.
#pragma once
#include <vector>

#include "guest/controlled_objects/co_record.h"
#include "guest/controlled_objects/co_targeting.h"
#include "guest/display/display.h"
#include "guest/pooled_records/pooled_records.h"
#include "guest/system/system.h"
#include "tests/guest/large_object/lobj_fixture.h"

namespace co_target_test {

using namespace guest;
using lobj_test::FN_LO;
using lobj_test::OBJ;
using lobj_test::Op;
using test::Vec4;

constexpr u32 CAMERA = 0x748000, TARGET = 0x74c000, LINK = 0x74e000;
// Scratch points and a view matrix of the tests.
constexpr u32 PTS = 0x75e000, VIEW = 0x75f000;
constexpr u32 OBJSLOT_ENTRY = 0x3997d0;  // the one-slot object table's entry 0
constexpr u32 GAME_OBJECT_CLASS = 0x382660;

// Screen point (x, y) back to the world point the identity camera shows there.
inline Vec4 world_at(f32 x, f32 y, f32 z = 0.0f) { return {(x - 320.0f) / 320.0f, (224.0f - y) / 224.0f, z, 1.0f}; }

class CoTargetTest : public lobj_test::LobjTest {
 protected:
  void SetUp() override {
    LobjTest::SetUp();
    made(OBJ);
    const test::Mat4 id{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    put_mat4(CAMERA + CAMERA_VIEW_PRE, id);
    put_mat4(CAMERA + CAMERA_PROJECTION, id);
    put_u16(CAMERA + CAMERA_VIEWPORT + CAMERA_VP_WIDTH, 640);
    put_u16(CAMERA + CAMERA_VIEWPORT + CAMERA_VP_HEIGHT, 448);
    put_vec4(CAMERA + CAMERA_POSITION, {0, 0, -10, 1});
    put_vec4(CAMERA + 1648, {0, 0, 1, 0});  // looking along +z: points below z = -10 are behind
    put_u32(OBJSLOT_ENTRY, CAMERA);
    put_words(DISP_WIDTH, {640, 320, 448, 224});
    put_words(DISP_SAFE_X, {32, 32});
    origin = world_at(320.0f, 224.0f);
    on_call(FN_LO + 496, [this](GuestContext& c) {
      const u32 out = reg_u32(c, R_A0);
      for (u32 i = 0; i < 4; ++i) mem_storef(out + 4 * i, origin[i]);
      origin_calls.push_back(reg_u32(c, R_A1));
    });
    target(GAME_OBJECT_CLASS, world_at(320.0f, 224.0f));
  }
  // The target object: its class and its matrix's translation row.
  void target(u32 descriptor, const Vec4& at) {
    put_u32(TARGET + 8, descriptor);
    put_vec4(TARGET + 96, at);
  }
  void key(s32 player) { put_u32(OBJ + CO_PLAYER_KEY, u32(player)); }
  // The target's screen point on the camera, with the aim origin at `o` (screen).
  void markers(s32 mode, s32 flag = 0) { cobj_target_markers_update(ctx, OBJ, TARGET, mode, flag); }
  std::array<f32, 2> pair(u32 at) { return {get_f32(at), get_f32(at + 4)}; }

  Vec4 origin{};
  std::vector<u32> origin_calls;
};

}  // namespace co_target_test
