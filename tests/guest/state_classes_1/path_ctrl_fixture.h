// The path-controller tests' state block, controller and parameter record in guest memory, with
// the class tables' update slots naming the real updates (so the restart methods run them).
// Built apart from the unity batches: the controller set's header meets the handlers' there.
#pragma once
#include <cmath>

#include "guest/paths/paths.h"
#include "guest/state_classes_1/path_controllers.h"
#include "guest/system/system.h"
#include "tests/support/guest_fixture.h"

namespace pctrl_test {

using namespace guest;
using test::Vec4;

constexpr u32 BLOCK = 0x5e0000, CTRL = 0x5e1000, PARAMS = 0x5e2000, POINT = 0x5e3000;
constexpr u32 TEXT = 0x3895d0;

class PathCtrlTest : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_u32(OFFCTRL_TABLE + CTRL_OP_UPDATE, 0x299ff0);
    put_u32(ANCHCTRL_TABLE + CTRL_OP_UPDATE, 0x29a460);
    put_u32(RAILCTRL_TABLE + CTRL_OP_UPDATE, 0x29b760);
    put_u32(FOLLOWCTRL_TABLE + CTRL_OP_UPDATE, 0x29df50);
    put_string(TEXT, "FOLLOW");
  }
  void block(Vec4 followed, u32 flags = 0, f32 step = 0.0f, u8 keep = 0) {
    put_vec4(BLOCK + CVS_FOCUS, followed);
    put_u32(BLOCK + CVS_FLAGS, flags);
    put_f32(BLOCK + CVS_STEP, step);
    put_u8(BLOCK + CVS_KEEP, keep);
  }
  // A rail record with these track points and view points.
  void rail(std::initializer_list<Vec4> track, std::initializer_list<Vec4> view) {
    u32 i = 0;
    for (const Vec4& p : track) put_vec4_xyz(PARAMS + RAILP_TRACK + 12 * i++, p);
    put_u32(PARAMS + RAILP_TRACK_COUNT, i);
    i = 0;
    for (const Vec4& p : view) put_vec4_xyz(PARAMS + RAILP_VIEW + 12 * i++, p);
    put_u32(PARAMS + RAILP_VIEW_COUNT, i);
  }
  void put_vec4_xyz(u32 a, const Vec4& p) {
    put_f32(a, p[0]), put_f32(a + 4, p[1]), put_f32(a + 8, p[2]);
  }
  void zones(std::initializer_list<std::pair<f32, u32>> z) {
    u32 i = 0;
    for (auto [end, word] : z) {
      put_f32(PARAMS + RAILP_ZONE_ENDS + 4 * i, end);
      put_u32(PARAMS + RAILP_ZONE_WORDS + 4 * i++, word);
    }
    put_u32(PARAMS + RAILP_ZONE_COUNT, i);
  }
  // The track parameter the rail's nearest-point query answers for a point.
  f32 nearest(Vec4 p) {
    put_vec4(POINT, p);
    call<void>(0x146a40, CTRL + RAILCTRL_TRACK, POINT, POINT + 16, POINT + 32);
    return get_f32(POINT + 32);
  }
  Vec4 on_view(u32 path, f32 t) {
    call<void>(0x146a50, POINT + 48, CTRL + path, t);
    return get_vec4(POINT + 48);
  }
  bool printed() { return get_u32(CONSOLE_STATE + 20) != 0; }  // the console's font word
};

}  // namespace pctrl_test
