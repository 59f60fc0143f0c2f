// Fixture of the object group, the large-object variant and the touch part: the group's own
// table with its real enable and disable, the class descriptors the game's initialisers write,
// large objects whose tables are recorded stand-ins, the cells a native pushed, and draws of the
// game's random generator chosen in advance.
#pragma once
#include <vector>

#include "guest/large_object/large_object.h"
#include "guest/script_types_4/script_types_4.h"
#include "guest/script_types_4/st21.h"
#include "tests/guest/script_types_4/types4_fixture.h"
#include "tests/guest/sound/sound_fixture.h"

namespace types4_test {

constexpr u32 S21_GROUP = 0x600000, S21_MEMBER_TABLE = 0x680000, S21_PUSHED = 0x7f9000,
              S21_INSTANCES = 0x700000;
// The game's static initialisers of the descriptors the tests walk: the root, GameObject,
// ScriptableObject, LargeObject, ScriptType21, ScriptType08 and the touch part.
constexpr u32 S21_DESCRIPTOR_INITS[] = {0x390cf0, 0x390cb0, 0x390d10, 0x38dc80,
                                        0x391a80, 0x391c00, 0x391c30};
constexpr u32 S21_SCRIPTABLE_IS_ENABLED = 0x23d440;

class St21Test : public Types4Test {
 protected:
  void SetUp() override {
    Types4Test::SetUp();
    for (u32 init : S21_DESCRIPTOR_INITS) call<void>(init);
    callback_pool(4);
    plant_table(ST21_VTABLE);
    put_u32(ST21_VTABLE + ST4_SLOT_ENABLE, 0x2ac110);
    put_u32(ST21_VTABLE + ST4_SLOT_DISABLE, 0x2ac190);
    plant_table(S21_MEMBER_TABLE);
    script_instances();
    EXPECT_EQ(call<u32>(0x2ac070, S21_GROUP), S21_GROUP);
  }
  // The script of the tests' instances: an image whose instance k lies at S21_INSTANCES + 0x40 k
  // (256 of them), loaded, its pushes going to S21_PUSHED.
  void script_instances() {
    const test::ScriptImage image = test::write_instances_image(S21_INSTANCES - 0x40, 256, 7);
    ASSERT_EQ(script_load_image(ctx, image.image), 1u);
    put_u32(VM_TOP, S21_PUSHED);
  }
  // The reference cell of the instance at `instance`.
  static u32 ref(u32 instance) { return instance - (S21_INSTANCES - 0x40); }
  // A large object (recorded table) with its movement component at `component` (0 for none).
  u32 large(u32 at, u32 component) {
    put_u32(at + GOBJ_DESCRIPTOR, LO_CLASS);
    put_u32(at + GOBJ_VTABLE, S21_MEMBER_TABLE);
    put_u32(at + ST21_MEMBER_COMPONENT, component);
    if (component != 0) put_u32(component + ST21_COMPONENT_GROUP, 0xdead);
    return at;
  }
  // The argument cell of a script instance bound to `object` (0 for none).
  u32 arg(u32 object) {
    if (object == 0) return 0;
    const u32 instance = S21_INSTANCES + 0x40 * (instances_made++ % 256);
    put_u32(instance + SINST_NATIVE, object);
    put_u8(instance + SINST_FLAGS, 0);
    put_u8(instance + SINST_FLAGS2, 0);
    return ref(instance);
  }
  // Natives of the group called directly with their argument cells.
  void native(u32 address, const std::vector<u32>& cells, u32 group = S21_GROUP) {
    native_args(cells);
    call<void>(address, group);
    EXPECT_EQ(get_u32(SCRIPT_ARG_COUNT), 0u) << "every argument popped";
  }
  // The cells pushed since the last look, then forgotten.
  std::vector<u32> pushed() {
    std::vector<u32> out;
    for (u32 a = S21_PUSHED; a < get_u32(VM_TOP); a += 4) out.push_back(get_u32(a));
    put_u32(VM_TOP, S21_PUSHED);
    return out;
  }
  u32 count() { return get_u32(S21_GROUP + ST21_COUNT); }
  u32 member_at(u32 i) { return get_u32(S21_GROUP + ST21_TABLE + ST21_ENTRY_BYTES * i); }
  u32 value_at(u32 i) { return get_u32(S21_GROUP + ST21_TABLE + ST21_ENTRY_BYTES * i + 4); }
  u32 elements_used() { return get_u32(UPDSUB_POOL + UPDSUB_POOL_COUNTERS.used); }
  // The next draw of the game's random floats is exactly `draw_bits` (a value k * 2^-31).
  void next_draw(u32 draw_bits) {
    put_u32(sound_test::RANDOM_SEED,
            sound_test::seed_giving(double(f32_from_bits(draw_bits))));
  }

  u32 instances_made = 0;
};

}  // namespace types4_test
