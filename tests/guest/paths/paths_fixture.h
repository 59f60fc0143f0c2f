// The camera director's tests: a set record in guest memory, test controllers behind a planted
// table of virtual operations, the two registry slots, and a scratch camera to compare the set's
// camera with.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "guest/paths/paths.h"
#include "guest/pooled_records/pooled_records.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace paths_test {

using namespace guest;
using test::Vec4;

constexpr u32 SET = 0x600000;
constexpr u32 CTRL_A = 0x610000, CTRL_B = 0x610100, CTRL_C = 0x610200;
constexpr u32 CTRL_TABLE = 0x611000;
constexpr u32 OP_BEGINS = 0x6f0000, OP_ACTIVATE = 0x6f0010, OP_UPDATE = 0x6f0020;
constexpr u32 OP_ITEM = 0x6f0030, OP_ITEM_VIEW = 0x6f0040;
constexpr u32 OBJ_A = 0x630000, OBJ_B = 0x630400, OBJ_C = 0x630800, OBJ_D = 0x630c00;
constexpr u32 WORK = 0x640000, PATH = 0x650000, ORBIT_PARAMS = 0x651000;
constexpr u32 HEAP_BOTTOM_WORD = 0x399a60, HEAP_FREE_WORD = 0x399a64;
constexpr u32 HEAP_BASE = 0x680000, HEAP_BYTES = 0x10000;
constexpr u32 NODE_TABLE = 0x612000, NODE_APPLY = 0x6f0100;  // a test modifier node class
constexpr u32 REF_CAMERA = 0x6a0000, REF_POINTS = 0x6a1000;  // a scratch camera record
constexpr u32 SCRIPT_BASE = 0x6b8000;  // script memory of the tests' instances

// One call that reached a stand-in: its address and argument registers.
struct Call {
  u32 address;
  u32 a[8];
  f32 f[5];
};

// What a test controller proposes, and what it saw of the last state it was handed.
struct TestView {
  Vec4 eye{}, look_at{};
  f32 fov = 45.0f, roll = 0.0f, value = 0.0f;
  s32 backoff = 0;
  u32 result = 1;
  s32 item = 0;
};
struct SeenState {
  u32 ctrl, op, flags;
  f32 step, value;
  Vec4 focus, eye;
  u32 subject;
  u8 done;
};

class PathsTest : public test::GuestTest {
 protected:
  void SetUp() override;

  // ---- stand-ins ----
  std::vector<Call> calls;  // every recorded stand-in call, in order
  std::vector<Call> calls_to(u32 address) const;

  // ---- controllers ----
  std::map<u32, TestView> views;
  std::vector<SeenState> seen;  // states the controllers were handed, in order
  void controller(u32 ctrl, const TestView& v = {});

  // ---- objects and players ----
  void object(u32 o, Vec4 position, Vec4 point2 = {});
  // Script memory at `base` of a loaded image of `count` instances (instance i at reference
  // 64 i + 64, no native object yet): what the records' reference cells name.
  void script_instances(u32 base, u32 count) {
    const test::ScriptImage image = test::write_instances_image(base, count, 7);
    ASSERT_EQ(guest::script_load_image(ctx, image.image), 1u);
  }
  // Registry slot `slot` holds `object` under `key` (-1: empty) with its active byte.
  void player(u32 slot, s32 key, u32 object, u8 active);

  // ---- the set ----
  // A placed set: registered, fov 45 at aspect 4/3, view distance 1024, no targets.
  void place_set();
  u8 flags() { return get_u8(SET + PCS_FLAGS); }

  // ---- the set's camera ----
  // The view and world matrices the camera's own routines give a copy of the set's camera
  // looking from `eye` at `target`, rolled by `roll` radians.
  std::pair<test::Mat4, test::Mat4> camera_view(Vec4 eye, Vec4 target, f32 roll);
  test::Mat4 view() { return get_mat4(SET + PCS_CAMERA + CAMERA_VIEW); }
  test::Mat4 world() { return get_mat4(SET + PCS_CAMERA + CAMERA_WORLD); }
};

}  // namespace paths_test
