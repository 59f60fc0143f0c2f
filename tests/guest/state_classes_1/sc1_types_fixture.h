// The script-type tests' world: the state-class fixture's LargeObjects with listener components
// (and their flag arrays), the object-list node pool, natives called directly with their argument
// cells and pushed results, instance references of the fixture's objects, and a script image
// whose functions count their calls and keep their arguments in globals.
#pragma once
#include <string>
#include <vector>

#include "guest/script/script.h"
#include "guest/state_classes_1/sc1_script_types.h"
#include "tests/guest/state_classes_1/class_fixture.h"
#include "tests/support/script_asm.h"

namespace sc1_types_test {

using namespace sc1_test;
using namespace guest::state_classes_1;

constexpr u32 ARGS_FRAME = 0x5f9000, RESULTS = 0x5fa000, IMAGE = 0x900000;
constexpr u32 LISTENERS = 0x680000, LISTENER_STRIDE = 0x400;
constexpr u32 COMPONENT_AT = 0x1000, FLAGS_AT = 0x1200, FLAG_COUNT = 256;
constexpr u32 OBJL_POOL_INIT = 0x1392f0;
// Script globals: calls of "Ev", then "Step"'s argument and calls, then "Near"'s arguments.
constexpr u32 G_EVENTS = 0, G_STEP_ARG = 4, G_STEPS = 8, G_NEAR = 12;
inline u32 F(f32 v) { return f32_bits(v); }

class TypesTest : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    put_u32(0x3995b0, 0);    // object-list nodes in use
    put_u32(0x399140, 320);  // and free
    call<void>(OBJL_POOL_INIT);
  }
  // The listener component of a fixture object, with a flag array of 256 bytes.
  u32 component(const Obj& x) {
    const u32 comp = x.o + COMPONENT_AT;
    put_u32(x.o + LOBJ_CONTROLLER, comp);
    put_u32(comp + ST20C_FLAGS, x.o + FLAGS_AT);
    put_u32(x.o + FLAGS_AT, FLAG_COUNT);
    return comp;
  }
  u8 flag(const Obj& x, u32 i) { return get_u8(x.o + FLAGS_AT + 8 + i); }
  // The instance reference of a fixture object: its instance names it as native object. The
  // fixture's objects' instances (object i's at SCRIPT_INSTANCE + 0x40 i) are those of an image
  // loaded at the first reference.
  u32 ref(u32 object) {
    constexpr u32 BASE = sh_test::SCRIPT_INSTANCE - 0x40;
    if (get_u32(guest::VM_BASE) != BASE) {
      const test::ScriptImage image = test::write_instances_image(BASE, 64, 7);
      EXPECT_EQ(guest::script_load_image(ctx, image.image), 1u);
    }
    const u32 inst = get_u32(object + guest::SCRIPTABLE_INSTANCE);
    put_u32(inst + guest::SINST_NATIVE, object);
    return inst - BASE;
  }
  // No image again, as before the first reference (references pushed are addresses).
  void no_script() {
    guest::script_vm_reset(ctx);
    put_u32(guest::VM_BASE, 0);
  }
  // A native called directly on `object` with these argument cells; the cells it pushed. With
  // an image loaded the cells lie on its value stack, so that calls into scripts find room.
  std::vector<u32> native(u32 entry, u32 object, const std::vector<u32>& cells) {
    const u32 n = u32(cells.size());
    const u32 frame = img.stack != 0 ? img.stack + 64 : ARGS_FRAME;
    const u32 results = img.stack != 0 ? frame : RESULTS;
    put_u32(guest::VM_FRAME, frame);
    put_u32(guest::SCRIPT_ARG_COUNT, n);
    for (u32 k = 0; k < n; ++k) put_u32(frame - 4 * (n - k), cells[k]);
    put_u32(guest::VM_TOP, results);
    call<void>(entry, object);
    EXPECT_EQ(s32(get_u32(guest::SCRIPT_ARG_COUNT)), 0) << "arguments left unpopped";
    std::vector<u32> out;
    for (u32 at = results; at < get_u32(guest::VM_TOP); at += 4) out.push_back(get_u32(at));
    return out;
  }
  // A script image of one class whose instance "self" has the functions "Ev" (counts its calls),
  // "Step" (keeps its float and counts) and "Near" (keeps its float and vector); the texts at the
  // given addresses name them.
  test::ScriptImage script(u32 ev_name, u32 step_name = 0, u32 near_name = 0,
                           const std::vector<std::string>& methods = {},
                           const std::vector<std::string>& natives = {}) {
    using test::Op;
    test::script_plant_handlers();
    test::script_plant_value_forms();
    const auto counter = [](u32 g) {
      return test::ScriptCode().op(Op::LOAD, s32(g), test::GLOBAL).op(Op::INC).op(Op::STORE, s32(g), test::GLOBAL);
    };
    test::ScriptCode step = counter(G_STEPS);
    step.op(Op::LOAD, -4, test::FRAME).op(Op::STORE, s32(G_STEP_ARG), test::GLOBAL).ret(2, 0);
    test::ScriptCode near;
    for (s32 i = 0; i < 4; ++i)
      near.op(Op::LOAD, -16 + 4 * i, test::FRAME).op(Op::STORE, s32(G_NEAR) + 4 * i, test::GLOBAL);
    near.ret(5, 0);
    test::ScriptImageDesc desc;
    test::ScriptClassDesc cls;
    cls.name = "Thing";
    cls.native_name = "NThing";
    cls.states.push_back({{"Ev", counter(G_EVENTS).ret(1, 0)}, {"Step", step}, {"Near", near}});
    cls.methods = methods;
    desc.classes.push_back(cls);
    desc.natives = natives;
    test::ScriptInstanceDesc self;
    self.name = "self";
    self.members = {0, 0, 0, 0};
    desc.instances.push_back(self);
    put_string(ev_name, "Ev");
    if (step_name != 0) put_string(step_name, "Step");
    if (near_name != 0) put_string(near_name, "Near");
    img = test::write_script_image(IMAGE, desc);
    EXPECT_NE(guest::script_load_image(ctx, IMAGE), 0u);
    return img;
  }
  u32 global(u32 g) { return get_u32(img.base + g); }
  test::ScriptImage img;
};

}  // namespace sc1_types_test
