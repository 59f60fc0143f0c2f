#include "tests/guest/script/object_fixture.h"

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

// The object core's entries (game object, scriptable object, event messages, script methods,
// component records, box bound), each reached through ps2_call on its ordinary path.
TEST_F(ObjectTest, ObjectCoreEntriesAreReachedThroughPs2Call) {
  constexpr u32 FN_MESSAGE_NAME = 0x0e0400, FN_MEMBER = 0x0e0410, FN_POOL_OP = 0x0e0420;
  constexpr u32 POOL_TABLE = 0x5d0100, POOL_AT = 0x5d0000, MESSAGE_TABLE = 0x5d0200;
  constexpr u32 MSG = 0x5d1000, NODE = 0x5d2000, MATRIX = 0x5d3000, VEC = 0x5d3100;
  constexpr u32 RECORD = 0x5d4000, BOUND = 0x5d5000;
  ScriptImage img = load(one_class({{"f", ScriptCode().ret(1, 0)}}));
  const u32 inst = img.instances[0], name = text("f");
  for (u32 at : {0x382718u, 0x382728u, 0x382650u, 0x382738u}) put_string(at, "f");
  for (u32 i = 0; i < 6; ++i) {
    put_string(0x382748 + 16 * i, "m");
    put_words(0x35e110 + 16 * i, {0, 0xffffffff, FN_MEMBER});
  }
  record(SET_MEMBER, 2);
  record(FN_MEMBER, 1);
  record(FN_POOL_OP, 4);
  record(FN_MESSAGE_NAME, 1, [name](GuestContext& c) { reg_set_u32(c, R_V0, name); });
  put_words(POOL_TABLE, {0, 0, FN_POOL_OP, FN_POOL_OP});
  put_words(POOL_AT, {POOL_TABLE, 0, 0, 0, 2});
  put_words(MESSAGE_TABLE, {0, 0, 0x236820, FN_MESSAGE_NAME});
  put_mat4(MATRIX, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  const u32 o = scriptable(0, inst), p = game_object(1);
  put_u32(inst + 16, o);
  put_words(MSG, {MESSAGE_TABLE, 4 | 40u << 16, 0, name, 0, o, inst, get_u32(o + 20), 0, 0});
  struct Entry {
    u32 address;
    std::vector<u32> args;  // a0.. (zeros when empty)
  } entries[] = {
      // game object base
      {0x236f60, {object_at(2)}}, {0x237110, {o, VEC}}, {0x237190, {o, VEC}},
      {0x237210, {o, MATRIX}}, {0x237260, {o}}, {0x237830, {o}}, {0x237070, {object_at(2)}},
      {0x2372e0, {o, 0}}, {0x237340, {o, p}}, {0x2373b0, {o, p, 0}}, {0x237770, {o, 1}},
      {0x2377d0, {o}}, {0x237620, {o, NODE}}, {0x237560, {o, 0}}, {0x2375a0, {o, 0}},
      {0x2375e0, {o, 0}}, {0x237640, {o, NODE}}, {0x2376e0, {o, NODE}}, {0x237510, {o, 0, 0}},
      {0x237700, {o, NODE}}, {0x237430, {object_at(2)}}, {0x23d1b0, {o, name}},
      {0x236dd0, {POOL_AT, NODE, o, 0}}, {0x236e30, {POOL_AT, NODE, 1}}, {0x236d40, {POOL_AT}},
      {0x236ed0, {POOL_AT}}, {0x23d0e0, {POOL_AT, NODE, o, 0}}, {0x23d120, {POOL_AT, NODE, 0}},
      // scriptable objects and kind tests
      {0x23d310, {object_at(3)}}, {0x23d360, {o}}, {0x23d3d0, {o}}, {0x23d440, {o}},
      {0x23d900, {inst, SCRIPTABLE_CLASS}}, {0x236770, {MSG, o}}, {0x2367c0, {MSG, inst, o}},
      {0x2369a0, {MSG, o}}, {0x236c90, {MSG, o}},
      // event messages
      {0x23d450, {o, MSG}}, {0x236730, {MSG}}, {0x236820, {MSG}}, {0x236cf0, {MSG}},
      {0x236870, {MSG}}, {0x236a00, {MSG}}, {0x236a40, {MSG}}, {0x236ad0, {MSG}},
      // script methods
      {0x23d580, {}}, {0x23d470, {o}}, {0x23d4c0, {o}}, {0x23d510, {o}}, {0x23d550, {o}},
      {0x23d560, {o}}, {0x23d570, {o}},
      // component records
      {0x23d040, {RECORD}}, {0x23d090, {RECORD + 0x100}}, {0x23c540, {RECORD}},
      {0x23c5f0, {RECORD}}, {0x23c630, {RECORD}}, {0x23d230, {RECORD}},
      {0x23d2d0, {RECORD, MATRIX, VEC}}, {0x23d260, {RECORD}}, {0x23d2b0, {RECORD}},
      {0x23d9a0, {7}}, {0x23d9b0, {RECORD}}, {0x23da50, {RECORD, 1, VEC}},
      {0x23da80, {SCRATCH, RECORD, 1}},
      // box bound
      {0x23dab0, {BOUND, MATRIX, MATRIX}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  EXPECT_EQ(get_u32(object_at(3) + 8), SCRIPTABLE_CLASS);
  EXPECT_EQ(count(SET_MEMBER), 6u);
  EXPECT_GE(count(FN_MESSAGE_NAME), 2u);
  EXPECT_GE(count(FN_POOL_OP), 1u);
  EXPECT_EQ(count(WORLD_UNREGISTER), 1u);
  EXPECT_EQ(get_f32(BOUND + 256), 1.0f);
}

}  // namespace entries_test
}  // namespace script_test
