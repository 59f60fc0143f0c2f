#include "guest/paths/paths.h"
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
  EXPECT_GE(count(FN_MESSAGE_NAME), 2u);
  EXPECT_GE(count(FN_POOL_OP), 1u);
  EXPECT_EQ(get_f32(BOUND + 256), 1.0f);
}

// The entries of script requests, the routine player, the sound and scene natives, the
// controlled-object registry and the captions, each reached through ps2_call with arguments
// that keep it on an ordinary path, into the real services they call.
TEST_F(ScriptTest, EveryEntryOfTheScriptServiceModulesIsReachedThroughPs2Call) {
  load(one_class({}));
  // Game data the services reach: the camera's default controller class (its table as the
  // game holds it) and a pad device with no port (its operations answer 0).
  put_words(guest::CTRL_ORBIT_TABLE, {0, 0, 0x150260, 0x14fae0, 0x14fb00, 0x150280, 0x14c780});
  constexpr u32 PAD_NONE = 0x0f6000, PAD_TABLE = 0x710000;
  on_call(PAD_NONE, [](GuestContext& c) { reg_set_u32(c, R_V0, 0); });
  put_u32(0x3ce450, PAD_TABLE);
  for (u32 k = 0; k < 64; ++k) put_u32(PAD_TABLE + 4 * k, PAD_NONE);
  constexpr u32 PLAYER = 0x5221a0, REC = 0x700000, OBJ = 0x702000, TRACK = 0x704000;
  call<u32>(0x245ec0);  // the routine player's reset first
  put_u32(REC + 0x300 + 40, 1);  // a player record with one running slot to release
  put_u32(REC + 0x300 + 48, REC + 0x400);
  // A run as a start leaves it, with its definition (no tracks), and the command contexts its
  // commands run in, which name their command and run; a handle whose request word leads to a
  // record, for the console's reader of word +16.
  constexpr u32 DEF = REC + 0x800, COMMAND = REC + 0x900, HANDLE = REC + 0xa00;
  put_u32(REC + guest::RRUN_DEF, DEF);
  for (u32 context : {REC + 0x100, REC + 0x200}) {
    put_u32(context + guest::RCTX_COMMAND, COMMAND);
    put_u32(context + guest::RCTX_RUN, REC);
  }
  put_u32(HANDLE, HANDLE + 0x40);
  struct Entry {
    u32 address;
    std::vector<u32> args;  // a0.. (zeros when empty)
  } entries[] = {
      // script requests
      {0x249d70, {REC}}, {0x249f30, {REC}}, {0x249f40, {REC}}, {0x249f50, {REC}},
      {0x249fa0, {REC}}, {0x249fb0, {HANDLE}}, {0x1bad40, {HANDLE}}, {0x249fc0, {REC, 0}},
      {0x249d80, {REC}},
      // routine player
      {0x245ec0, {}}, {0x245ef0, {}}, {0x245f60, {}}, {0x245f70, {REC}}, {0x245fc0, {0x1000, 0}},
      {0x245fd0, {}}, {0x245fe0, {REC}}, {0x246010, {REC}}, {0x246060, {PLAYER}},
      {0x246100, {PLAYER, REC}}, {0x246260, {REC + 0x300, REC + 0x400}}, {0x2462d0, {}},
      {0x246320, {0x1000, 0}}, {0x246360, {0x1000}},
      {0x246600, {REC + 0x500}}, {0x246680, {REC}}, {0x246700, {REC}}, {0x246780, {REC}},
      {0x2468e0, {REC}}, {0x2469b0, {REC, REC, REC + 0x100}}, {0x2469f0, {REC}},
      {0x2463e0, {REC + 0x100}}, {0x2464b0, {REC + 0x100}}, {0x246560, {REC + 0x100}},
      {0x2465e0, {REC + 0x100}}, {0x246a20, {REC}}, {0x246ac0, {REC + 0x200}},
      {0x246bb0, {REC, REC}}, {0x246d10, {6}}, {0x246de0, {6, 1, 2}},
      // controlled-object registry
      {0x15fa10, {}}, {0x15fbc0, {}}, {0x15f980, {OBJ}}, {0x15f9d0, {0}}, {0x15fba0, {}},
      {0x15fbb0, {}}, {0x160950, {}}, {0x15fe40, {0}}, {0x15fe90, {OBJ}}, {0x160940, {OBJ}},
      {0x15fee0, {0}}, {0x160980, {0}}, {0x1601a0, {OBJ}}, {0x1601e0, {0}}, {0x160100, {0}},
      {0x15ff20, {}}, {0x1609f0, {}}, {0x15ff80, {OBJ}}, {0x160990, {OBJ}}, {0x160150, {OBJ}},
      {0x15ffd0, {OBJ}}, {0x1609d0, {OBJ}}, {0x160040, {OBJ}}, {0x1609e0, {OBJ}}, {0x160480, {}},
      {0x160470, {}}, {0x1604a0, {}}, {0x15ffb0, {1}}, {0x15ffc0, {}}, {0x160900, {REC}},
      {0x160920, {REC}}, {0x15fb10, {}}, {0x15fc10, {OBJ, 0}}, {0x160220, {0, 0}},
      {0x1604b0, {0, 1}}, {0x1605d0, {OBJ, 0}}, {0x160750, {OBJ}}, {0x1608b0, {OBJ}},
      {0x160050, {OBJ}}, {0x1600a0, {OBJ}}, {0x15fdd0, {OBJ, OBJ}}, {0x160a20, {OBJ, OBJ}},
      {0x160340, {0}}, {0x15fd60, {OBJ}},
      // captions
      {0x24f6c0, {TRACK}}, {0x24f730, {TRACK, 0}}, {0x24f520, {TRACK, 0, 1}}, {0x24f8b0, {0}},
      // native registration
      {0x24aae0, {}}, {0x24b620, {}},
  };
  for (const Entry& e : entries) {
    ASSERT_NE(guest_function_find(e.address), nullptr) << std::hex << e.address;
    for (u32 i = 0; i < 4; ++i) reg_set_u32(ctx, R_A0 + i, i < e.args.size() ? e.args[i] : 0);
    ps2_call(ctx, e.address);
  }
  // the natives, each with zero argument cells below a fresh frame
  const u32 natives[] = {
      0x24a1b0, 0x24a210, 0x24a280, 0x24a2b0, 0x24a2e0, 0x24a330, 0x24a360, 0x24a400, 0x24a450,
      0x24a490, 0x24a4f0, 0x24a540, 0x24a580, 0x24a610, 0x24a650, 0x24a790, 0x24a7d0, 0x24a820,
      0x24a880, 0x24a8b0, 0x24a900, 0x24a930, 0x24a980, 0x24a9b0, 0x24a9f0, 0x24aa30, 0x24aa70,
      0x24aaa0, 0x24ad30, 0x24ad60, 0x24ada0, 0x24add0, 0x24ae00, 0x24ae40, 0x24ae70, 0x24aea0,
      0x24aed0, 0x24af00, 0x24af30, 0x24af60, 0x24af90, 0x24afd0, 0x24b010, 0x24b050, 0x24b090,
      0x24b0c0, 0x24b100, 0x24b130, 0x24b250, 0x24b2a0, 0x24b2f0, 0x24b350, 0x24b3a0, 0x24b3f0,
      0x24b430, 0x24b460, 0x24b500, 0x24b5b0};
  for (u32 i = 0; i < 28; ++i) guest::script_push_int(ctx, 0);
  guest::script_frame_enter(ctx);
  const u32 top = get_u32(guest::VM_TOP);
  for (u32 n : natives) {
    ASSERT_NE(guest_function_find(n), nullptr) << std::hex << n;
    put_u32(guest::SCRIPT_ARG_COUNT, 28);
    put_u32(guest::VM_TOP, top);
    call<u32>(n, n, 28);
  }
  EXPECT_NE(get_u32(guest::REGISTRY_CAMERA), 0u) << "the registry's start-up made the camera";
}

}  // namespace entries_test
}  // namespace script_test
