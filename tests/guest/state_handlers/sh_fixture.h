// Fixture of the state-handler tests: LargeObjects with their model objects and definition
// records, the class descriptors the handlers test, recording stand-ins in every slot of the
// objects' tables (game data: no document gives the classes' own operations), and a collision
// world (coll_world.h) with a floor at height 0 that the real world queries answer from.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "guest/state_handlers/state_handlers.h"
#include "tests/guest/state_handlers/coll_world.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/script_asm.h"

namespace sh_test {

using namespace guest::state_handlers;

struct Call {
  u32 address = 0;
  std::array<u32, 8> a{};  // a0..t3
  std::array<f32, 4> f{};  // f12..f15
};

// One LargeObject of the fixture: the object, its model object and its definition record.
struct Obj {
  u32 o = 0, model = 0, def = 0;
};

// Tables of the fixture's objects; each slot's stand-in lies at OP_BASE + slot.
constexpr u32 VT_LOBJ = 0x5e0000, VT_MODEL = 0x5e1000, VT_OTHER = 0x5e2000;
constexpr u32 OP_BASE = 0x01f00000, MODEL_OP_BASE = 0x01f10000, OTHER_OP_BASE = 0x01f20000;
inline constexpr u32 op(u32 slot) { return OP_BASE + slot; }
inline constexpr u32 model_op(u32 slot) { return MODEL_OP_BASE + slot; }
constexpr u32 OBJ_BASE = 0x600000, OBJ_STRIDE = 0x4000;
constexpr u32 SCRIPT_INSTANCE = 0x5f0000, SCRIPT_IMAGE = 0x980000;
constexpr u32 FLOOR_ITEM = 7, WALL_ITEM = 3;
constexpr u32 HEAP_ARENA = 0x700000, HEAP_ARENA_FREE = 0x6ffff0;

class StateHandlerTest : public test::GuestTest {
 protected:
  void SetUp() override;

  // ---- recording stand-ins ----
  std::vector<Call> log;
  void stub_with(u32 address, std::function<void(GuestContext&)> fn);
  void stub(u32 address, u32 result = 0) {
    stub_with(address, [result](GuestContext& c) { reg_set_u32(c, R_V0, result); });
  }
  void stub_f(u32 address, f32 result) {
    stub_with(address, [result](GuestContext& c) { c.fpr[0].f = result; });
  }
  std::vector<Call> calls(u32 address) const;
  size_t count(u32 address) const { return calls(address).size(); }
  Call last(u32 address) const;

  // ---- objects ----
  // LargeObject i (descriptor as given) with model position (x, y, z), height 2, collision
  // radius 0.5, radius 1, mass 1, side 0, collision enabled and airborne bit set.
  Obj large_object(u32 i, u32 descriptor = CLASS_LARGE_OBJECT);
  void set_model_position(const Obj& o, test::Vec4 p);
  // A component node of the given key appended to the object's component list.
  u32 add_component(u32 object, u32 key);
  // The words of the messages the objects' operation +32 receives (`bytes` of each), in order.
  std::vector<std::vector<u32>> messages;
  void record_messages(u32 bytes);
  // Event codes that the object's operation +216 received, in order.
  std::vector<u32> events(u32 object) const;
  // Positions the model's operation +40 received, in order.
  std::vector<test::Vec4> placed;
  // Results of the objects' operations.
  f32 gravity = 10.0f;     // +260
  u32 air_veto = 0;        // +424
  u32 takes_pushes = 1;    // +232 and +72
  f32 input_heading = 0;   // +108
  // The controlled-object registry: object of slot i and its active byte.
  void registry_slot(u32 i, u32 object, u8 active);
  void registry_active_count(s32 n) { put_u32(0x399864, u32(n)); }

  // ---- scripts and state data ----
  // The running native's argument cells (first popped first), below a frame of our own.
  void script_args(std::initializer_list<u32> cells);
  // A state record's parameter data: these words at `at`.
  void state_data(u32 state, u32 at, std::initializer_list<u32> words);
  // A script image (at SCRIPT_IMAGE) of one class whose functions, named as given, count their
  // calls at the given globals (each taking `args` arguments, left unread); the scriptable
  // object `object` is bound to its one instance.
  test::ScriptImage counting_script(u32 object, const std::vector<std::pair<std::string, u32>>& functions,
                                    s32 args = 0);
  u32 script_global(const test::ScriptImage& img, u32 g) { return get_u32(img.base + g); }

  // The object's component in a state of kind `code` (14: the state that stops collision).
  void component_code(u32 object, u32 code);

  // ---- world ----
  CollWorld world;
  // The world as SetUp leaves it: the floor at 0 and nothing else.
  void reset_world();
  // The floor: a square of item FLOOR_ITEM facing up, 2000 on a side, at height `z`; the
  // triangle of it under the origin.
  void floor(f32 z);
  u32 floor_tri = 0;
  // A square wall of item WALL_ITEM, 40 on a side, through `point` and facing `normal` (a unit
  // axis); its first triangle.
  u32 wall(test::Vec4 point, test::Vec4 normal, u16 flags = 1);
  // Each object given with a body the pool's scans meet (at its position).
  void scanned(std::initializer_list<u32> objects);
};

inline bool same_bits(f32 a, f32 b) { return f32_bits(a) == f32_bits(b); }

}  // namespace sh_test
