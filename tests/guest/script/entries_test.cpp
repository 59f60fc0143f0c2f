#include "tests/guest/script/script_fixture.h"

namespace script_test {
namespace entries_test {

constexpr u32 STUB = 0x0f0000, BINDING = 0x701000;

// Every guest entry of the script system is in the function table and runs through ps2_call
// (with arguments that keep it on its ordinary path).
TEST_F(ScriptTest, EveryEntryIsReachedThroughPs2Call) {
  ScriptImage img = load(one_class({{"f", ScriptCode().ret(1, 0)}}));
  int stub_calls = 0;
  on_call(STUB, [&](GuestContext& c) {
    ++stub_calls;
    reg_set_u32(c, R_V0, 0);
  });
  put_words(BINDING, {BINDING + 16, 0, 0xffffffff, STUB, 0, 0, STUB});
  const u32 name = text("f"), inst = img.instances[0];
  struct Entry {
    u32 address;
    std::vector<u32> args;  // a0.. (zeros when empty)
  } entries[] = {
      // interpreter
      {0x2496e0, {}}, {0x249720, {0, 0}}, {0x248430, {img.functions["f"] + 12, 0}},
      // native calls and calls into scripts
      {0x249790, {STUB, 0}}, {0x2497f0, {BINDING, 0}}, {0x2498c0, {STUB, inst, 0}},
      {0x249930, {BINDING, inst, 0}}, {0x249990, {STUB, 0}}, {0x247570, {inst, name}},
      {0x2475a0, {inst, name, 0}}, {0x247690, {name}}, {0x247720, {inst}}, {0x247f20, {inst, name}},
      {0x248060, {}}, {0x2483d0, {inst, 0, 0}}, {0x246fd0, {SCRATCH}}, {0x246e70, {1}}, {0x246ed0, {}},
      // values
      {0x247870, {SCRATCH}}, {0x2478a0, {SCRATCH}}, {0x2478d0, {SCRATCH}}, {0x247900, {SCRATCH}},
      {0x247940, {SCRATCH}}, {0x247990, {SCRATCH}}, {0x2479d0, {SCRATCH}}, {0x247a20, {SCRATCH}},
      {0x247af0, {SCRATCH}}, {0x247a80, {SCRATCH}}, {0x247b50, {SCRATCH}}, {0x247bc0, {1}},
      {0x247ca0, {1}}, {0x247bf0, {}}, {0x247cd0, {}}, {0x247d00, {1}}, {0x247c20, {1}},
      {0x247d90, {inst}}, {0x247c50, {inst}}, {0x247dd0, {0}}, {0x247d10, {SCRATCH}},
      {0x247d50, {SCRATCH}}, {0x247e30, {4}}, {0x247df0, {1}}, {0x246f10, {SCRATCH, 1}},
      {0x246f20, {SCRATCH}}, {0x246f40, {SCRATCH, 1}}, {0x246f60, {SCRATCH, SCRATCH + 32}},
      {0x246f90, {SCRATCH, inst}}, {0x246fb0, {SCRATCH, inst}},
      // binding and callbacks
      {0x247280, {STUB}}, {0x247290, {STUB}}, {0x2472a0, {0}}, {0x2474a0, {inst, 0}},
      {0x247400, {}}, {0x247470, {}}, {0x247490, {}}, {0x246e60, {inst}},
      // registration
      {0x247e60, {name, STUB}}, {0x247ea0, {name, STUB}}, {0x247ee0, {name, STUB}},
      {0x249a20, {name, STUB}}, {0x249b20, {name, name, BINDING}}, {0x12fad0, {BINDING, 0}},
      {0x139de0, {BINDING, 0}}, {0x157760, {BINDING, 0}}, {0x158fc0, {BINDING, 0}},
      {0x15a130, {BINDING, 0}}, {0x15ac20, {BINDING, 0}}, {0x15dd70, {BINDING, 0}},
      {0x15e0a0, {BINDING, 0}},
      // image (last: a second relocation adds the image address again)
      {0x249fd0, {img.str}}, {0x24a060, {img.str, 1}}, {0x24a070, {img.str, 1, 0, 0}},
      {0x24a020, {img.str, 0}}, {0x24a110, {img.classes[0], IMAGE}}, {0x248120, {}},
      {0x2470e0, {IMAGE}}, {0x2471c0, {}}, {0x2471d0, {}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  EXPECT_GT(stub_calls, 8);  // natives, invokers and callbacks were reached
}

}  // namespace entries_test
}  // namespace script_test
