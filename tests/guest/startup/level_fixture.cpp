#include "tests/guest/startup/level_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/guest/kind_objects/kind_tables.h"
#include "tests/guest/render/render_core_test_support.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/guest/script/object_fixture.h"
#include "tests/guest/startup/static_init_test.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/guest/system/pad_test_world.h"
#include "tests/guest/system/system_test_data.h"
#include "tests/support/draw_path.h"
#include "tests/support/drawn_level.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/iop_world.h"
#include "tests/support/level_files.h"
#include "tests/support/script_asm.h"

namespace level_fixture {

// What the fixture plants and writes, in a namespace of its own: an unnamed one would reach, in
// a unity batch, the tests that take in the fixture's names.
namespace internal {

using test::Op;

// ---- game data planted ----

// A table of the game's data: the words planted in its slots (byte offset, word) and why.
struct Planted {
  u32 address;
  std::vector<std::pair<u32, u32>> slots;
  const char* why;
};
// Consecutive words from slot `first` on (a jump table from +0, in its order).
std::vector<std::pair<u32, u32>> words(std::initializer_list<u32> list, u32 first = 0) {
  std::vector<std::pair<u32, u32>> out;
  for (u32 w : list) out.emplace_back(first + 4 * u32(out.size()), w);
  return out;
}

constexpr u32 RETURN_VOID = 0x1247b0;   // the game's shared empty function
constexpr u32 RETURN_ONE = 0x1a11c0;    // the resource classes' entry that returns 1
// Below the program, where nothing of the game lives: the front end's flow controller (an
// object this run does not build) and the least VU1 microprogram.
constexpr u32 FLOW_OBJECT = 0x000e0000, FLOW_TABLE = 0x000e0100, VU1_END_PROGRAM = 0x000e1000;
constexpr u32 VU1_SLOT_BYTES = 624 * 8;  // a program slot of VU1 micro memory
constexpr u32 VU1_PROGRAMS = 0x000e4000, VU1_PROGRAMS_END = 0x00100000;
// Below the program too: the stand-in of the game object's set-matrix operation, which the kind
// objects' tables hold where no document places an operation of their own.
constexpr u32 KIND_SET_MATRIX = 0x000e2420;

// The slots of the kind objects' tables whose operations no document names or places and that
// the level's shot reaches (the documented ones: tests/guest/kind_objects/kind_tables.h).
const std::vector<std::pair<u32, u32>> KIND_STAND_INS = {
    {12, RETURN_VOID}, {20, RETURN_VOID}, {44, RETURN_VOID}, {52, KIND_SET_MATRIX}};

// Besides these, the shared helpers called by plant_game_data plant the surface format tables
// (0x35d070, 0x35d080, 0x35d0c0), the interpreter's handler table (0x382bf0) and the value
// forms' jump table (0x382980) as the render and script tests do, the helper pool's node and
// binding tables (0x3958b0, 0x395890) as the object core's tests do, and as the frame benchmark
// does the math library's frustum tables (0x373140 to 0x3732f0), the model draw's level-of-detail
// table (0x35e010) and the VU microprograms with the program cache's records (VU1 0x35d170:
// the model renderer's and the world's programs; VU0 0x35d100: the bone pose program);
// plant_game_data itself the other VU1 descriptors and the other words it names.
const Planted PLANTED[] = {
    // The start-up.
    {render_test::OPS,
     words({render_test::SET_KICK_MODE, render_test::GET_KICK_MODE, render_test::SET_STAGING,
            render_test::GET_STAGING, render_test::BEGIN_FRAME, render_test::END_FRAME,
            render_test::WAIT, render_test::REF, render_test::CALL, render_test::OPEN,
            render_test::CLOSE, render_test::OPEN_CALL, render_test::CLOSE_CALL,
            render_test::RESERVE, render_test::COMMIT, render_test::COMMIT_TO,
            render_test::SYNC_POINT, render_test::SET_BUFFER},
           8),
     "DMA packet contexts (VIF1, GIF): their operations, as the render core's tests plant them"},
    {render_test::V0_OPS,
     words({render_test::V0_SET_KICK_MODE, render_test::V0_GET_KICK_MODE,
            render_test::V0_SET_STAGING, render_test::V0_GET_STAGING, render_test::V0_BEGIN_FRAME,
            render_test::V0_END_FRAME, render_test::V0_WAIT, render_test::V0_REF,
            render_test::V0_CALL, render_test::V0_OPEN, render_test::V0_CLOSE,
            render_test::V0_OPEN_CALL, render_test::V0_CLOSE_CALL, render_test::V0_RESERVE,
            render_test::V0_COMMIT, render_test::V0_COMMIT_TO, render_test::V0_SYNC_POINT,
            render_test::V0_SET_BUFFER},
           8),
     "VIF0 packet context: its operations, as the render core's tests plant them"},
    {0x380a50,
     words({0x1d6648, 0x1d6670, 0x1d66e4, 0x1d6710, 0x1d67a8, 0x1d67c4, 0x1d682c, 0x1d6858,
            0x1d68f0, 0x1d6918, 0x1d69cc, 0x1d69e8, 0x1d6a50, 0x1d6b14, 0x1d6a7c, 0x1d6b38,
            0x1d6bec, 0x1d6c08, 0x1d6c68, 0x1d6ca4, 0x1d6d7c, 0x1d6da0, 0x1d6e6c, 0x1d6e90,
            0x1d6f44, 0x1d6f60, 0x1d6fcc, 0x1d6fd8, 0x1d7004, 0x1d709c, 0x1d70c0, 0x1d7174,
            0x1d7190, 0x1d71f0, 0x1d7228, 0x1d72b4, 0x1d72ec, 0x1d7378, 0x1d73a4, 0x1d73dc,
            0x1d7408, 0x1d7440, 0x1d746c, 0x1d74a4, 0x1d74d0, 0x1d7508, 0x1d7540, 0x1d75e4,
            0x1d7614, 0x1d76b4}),
     "memory-card manager: its 50 states' code (a jump table), in state order; the system "
     "start-up waits for its card check"},
    {0x373780, words({0x1bb3a8, 0x1bb610, 0x1bb650, 0x1bb818, 0x1bb6e0, 0x1bb7a0, 0x1bb668,
                      0x1bb570}),
     "lexer: its first case table (a jump table); the engine's configuration file is read"},
    {0x373810, words({0x1bb8a0, 0x1bb8b8, 0x1bb8d0, 0x1bb8e8, 0x1bb900, 0x1bb918}),
     "lexer: its second case table (a jump table)"},
    {0x394d10, {{16, 0x1b90a0}, {20, 0x1b90f0}, {24, 0x1b9160}},
     "named engine variables, a lexer: their reader's operations"},
    {0x373930, words({0x1bd078, 0x1bced4, 0x1bcf30, 0x1bcf10, 0x1bcf88, 0x1bcfd8, 0x1bd00c,
                      0x1bd038, 0x1bd058}),
     "file service: response codes to their actions (a jump table)"},
    {0x373a90, words({0x1c1af0, 0x1c1a6c, 0x1c1af0, 0x1c1aac, 0x1c1ae0, 0x1c1aec}),
     "screen fade: its step by state (a jump table); the load screen fades"},
    {pad_test::VT_DEVICE,
     {{36, pad_test::PAD_GET_SLOT}, {60, pad_test::PAD_SLOT_COUNT}, {68, RETURN_VOID},
      {76, RETURN_VOID}, {92, RETURN_VOID}, {116, pad_test::PAD_SELECT},
      {120, pad_test::PAD_FRAME_UPDATE}, {136, pad_test::PAD_INDEX_VALID},
      {140, pad_test::PAD_ON_LOST}, {144, RETURN_VOID}},
     "pad device: its operations as the pad code calls them; the controller prompt's, game "
     "code of the front end, return at once"},
    {pad_test::VT_PORT,
     {{12, pad_test::PADPORT_IS_ACTIVE}, {16, pad_test::PADPORT_SET_ACTIVE},
      {20, pad_test::PADPORT_OPEN}, {24, pad_test::PADPORT_CLOSE}, {28, pad_test::PADPORT_UPDATE},
      {32, pad_test::PADPORT_IS_READY}, {36, pad_test::RETURN_0}, {40, pad_test::GET_INDEX},
      {44, pad_test::GET_SLOT}, {48, pad_test::SET_INDEX}, {52, pad_test::SET_SLOT},
      {56, pad_test::PADPORT_STATUS}, {60, pad_test::PADPORT_VALUE},
      {64, pad_test::PADPORT_TAKE_VALUE}, {68, pad_test::PADPORT_PRESS_REPEAT},
      {72, pad_test::PADPORT_TAKE_ALL}, {76, pad_test::PADPORT_IS_DOWN},
      {80, pad_test::PADPORT_ANALOG}, {84, pad_test::PADPORT_ANALOG_REPEAT},
      {88, pad_test::PADPORT_ANALOG_RAW}, {92, pad_test::PADPORT_ANY_DOWN},
      {96, pad_test::PADPORT_ANY_INPUT}, {100, pad_test::PADPORT_MOTOR_GET},
      {104, pad_test::PADPORT_MOTOR_SET}, {108, pad_test::PADPORT_SET_FLAG44},
      {112, pad_test::RETURN_0_B}, {116, pad_test::PADPORT_KEY_INFO_B},
      {120, pad_test::PADPORT_KEY_INFO}, {124, pad_test::PADPORT_IS_ANALOG_KEY},
      {128, pad_test::PADPORT_IS_MOTOR_KEY}, {132, pad_test::PADPORT_ANALOG_ANY},
      {136, pad_test::RETURN_F0[0]}, {140, pad_test::RETURN_F0[1]},
      {144, pad_test::RETURN_F0[2]}, {148, pad_test::RETURN_F0[3]},
      {152, pad_test::PADPORT_PRESSURE_RAW}, {156, pad_test::RETURN_1},
      {160, pad_test::RETURN_F255[0]}, {164, pad_test::RETURN_F0[4]},
      {168, pad_test::RETURN_F255[1]}, {172, pad_test::RETURN_F0[5]},
      {176, pad_test::RETURN_F255[2]}},
     "pad port: its operations, laid out as the pad tests lay them out"},
    {gs::VT_APP,
     {{8, 0x1d7d90}, {16, 0x1d7fb0}, {24, 0x1d7f20}, {32, 0x1d8000}, {36, 0x2744c0},
      {40, 0x2744f0}, {44, 0x2743c0}, {52, 0x274410}, {56, 0x2744a0}, {60, RETURN_VOID}},
     "the game's application class: the engine's operations it calls (start; the media stop "
     "at a level clear; the world start at a level start; the frame) and the engine hook "
     "routines as its hooks (each frame the sound update and the IOP batch; the helper pool "
     "at the start; the draw types with the renderers; the pass reset at the world start; the "
     "effect slots at the media stop; nothing of its own in the frame)"},
    // The phase machine and the play phase.
    {gs::VT_PLAY,
     {{12, 0x124e10}, {16, 0x124ed0}, {20, 0x125070}, {24, 0x125240}, {28, 0x126a60}},
     "the play phase: init, enter, leave, update, pause"},
    {0x366c70, words({0x123f18, 0x123f20, 0x123f28, 0x123f30, 0x123f38, 0x123f3c}),
     "phase index to phase (a jump table)"},
    {0x366d20, words({0x125100, 0x125124, 0x125158, 0x125188, 0x1251b4, 0x1251b4}),
     "play phase: exit reason to its leave step (a jump table)"},
    {0x366d70, words({0x125a68, 0x125ac0, 0x125b14, 0x125b4c, 0x125b38, 0x125ab0, 0x125ab0,
                      0x125b70, 0x125ab0, 0x125ab0}),
     "play phase: play state to its frame step (a jump table)"},
    {0x366d40, words({0x125dcc, 0x125d30, 0x125d50, 0x125db0, 0x125d80, 0x125dcc, 0x125dcc,
                      0x125d30, 0x125dcc, 0x125dcc}),
     "play phase: play state to its HUD pass (a jump table)"},
    {0x366da0, words({0x1263c8, 0x1263c8, 0x1266a0, 0x126510, 0x12664c, 0x126684, 0x1266a0}),
     "play phase: transition kind to its step (a jump table)"},
    {FLOW_TABLE, {{24, RETURN_VOID}, {72, RETURN_VOID}},
     "the front end's flow controller, which this run does not build (the play phase's enter "
     "and unload tell it of the level): a table whose pack and flow operations return at once, "
     "for an object of its own (FLOW_OBJECT)"},
    {0x397f10, {{12, 0x2cb2a0}}, "message box (the play phase's two HUD widgets): update"},
    {0x398780, {{12, 0x2dd6c0}}, "pause menu (a play phase member): reset, its host panel's"},
    {0x398ab0, {{12, 0x2dd6c0}}, "play end menu (a play phase member): reset, its host panel's"},
    {0x389b40, {{40, 0x2a9e78 + 8 * 10}},
     "menus: mode 10, which the play phase leaves for, to its screen, the entry summary (a jump "
     "table, one entry)"},
    {0x3984a0, {{12, 0x2d7520}}, "entry summary screen: reset (its static constructor calls it)"},
    {0x398100, {{8, 0x2d11f0}, {12, 0x2d11b0}},
     "tracked-object gauge slots (static): tick each frame, reset"},
    // The level's resource directory.
    {0x3927f0, {{8, RETURN_ONE}, {12, RETURN_ONE}}, "resource object base class: prepare, finish"},
    {0x394be0, {{8, RETURN_ONE}, {12, RETURN_ONE}}, "data-table resource: prepare, finish"},
    {0x394bf0, {{8, RETURN_ONE}, {12, RETURN_ONE}}, "effect data resource: prepare, finish"},
    {0x394c00, {{8, RETURN_ONE}, {12, RETURN_ONE}}, "script image resource: prepare, finish"},
    {0x394c10, {{8, RETURN_ONE}, {12, RETURN_ONE}}, "world resource: prepare, finish"},
    // The modules the level starts and steps.
    {0x395430, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x23d190}},
     "link registry base class: attach, detach, reset (the trigger set 0x3a9a30 keeps it)"},
    {0x3954a0, {{8, 0x23d0e0}, {12, 0x23d120}, {20, 0x23d190}},
     "link manager 0x50ee30: attach, detach, reset"},
    {0x392fc0, {{8, 0x142fe0}, {12, 0x143050}, {20, 0x1430e0}},
     "collision body pool 0x3a9710: attach, detach, reset"},
    {0x392fe0, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x143b80}},
     "per-view callbacks 0x3a9740: attach, detach, reset"},
    {0x393000, {{8, 0x143d50}, {12, 0x143d90}, {20, 0x143d00}},
     "collision volume pool 0x3a9760: attach, detach, reset"},
    {0x393020, {{8, 0x236dd0}, {12, 0x236e30}, {20, 0x143b80}},
     "per-frame callbacks 0x3a9790: attach, detach, reset"},
    {0x393040, {{8, 0x144720}, {12, 0x144760}, {20, 0x1447d0}},
     "rigid-body attachments 0x3a97b0: attach, detach, reset"},
    {0x393060, {{8, 0x144a20}, {12, 0x144ac0}, {20, 0x144b70}},
     "update subscriptions 0x3a99e0: attach, detach, reset"},
    {0x395e70, {{8, 0x236dd0}, {12, 0x299b60}, {20, 0x143b80}},
     "link records 0x5c7210: attach, detach, reset"},
    {0x393200, {{8, 0x150260}, {12, 0x14fae0}, {16, 0x14fb00}, {20, 0x150280}, {24, 0x14c780}},
     "orbit camera controller, the camera director's default: transition begins, activate, "
     "update, world item, world item for a view"},
    // The sound system.
    {0x3845f0, words({0x269838, 0x269850, 0x269870, 0x269980, 0x269ac0, 0x269d2c, 0x269d4c,
                      0x269dec, 0x269fd8}),
     "sound events: their creation code by event kind (a jump table), in the kinds' order of "
     "the bank builder"},
    {0x384620, words({0x26a31c, 0x26a1fc, 0x26a288, 0x26a288, 0x26a288, 0x26a248, 0x26a31c,
                      0x26a31c, 0x26a31c}),
     "sound events: their voice-load code by event kind (a jump table)"},
    {0x384440, words({0x264b3c, 0x264b3c, 0x264a4c, 0x264a78, 0x264ab4, 0x264b3c, 0x264b3c,
                      0x264b3c}),
     "sound banks: their load step by state (a jump table)"},
    {0x3845b0, words({0x268b20, 0x268b20, 0x2687e8, 0x268b20, 0x268b20, 0x268b20, 0x268b20,
                      0x268ab0, 0x268b20, 0x268728, 0x2688c8, 0x268b20, 0x268858, 0x268778}),
     "music channels: their step by state (a jump table)"},
    {0x384460, words({0x264d2c, 0x264d4c, 0x264d70, 0x264d90, 0x264db0, 0x264dd4, 0x264df8,
                      0x264e1c, 0x264e3c, 0x264e68, 0x264ef4, 0x264f08, 0x264f1c, 0x264f30,
                      0x264f4c, 0x264f70, 0x264f90}),
     "audio responses: their code by kind (a jump table), in order"},
    {0x3844b0, words({0x265600, 0x265608, 0x265614, 0x265620, 0x26562c, 0x265638, 0x265644,
                      0x265650}),
     "sound streams: their state by status code (a jump table), in order"},
    {0x395960, {{8, 0x26bc60}, {12, 0x26bc90}, {16, 0x26bcc0}, {20, 0x26bcf0}, {24, 0x26bd20},
                {28, 0x26bda0}, {32, 0x26be00}, {36, 0x26be50}, {40, 0x26be90}, {44, 0x26bf30}},
     "the sound link's response sink: what each kind of audio response reports"},
    // The objects the script makes and its timer.
    {0x370960, {{0, 0x1a1274}, {4 * 36, 0x1a1da0}},
     "class creation: kinds 0 (scriptable) and 36 (animated prop) to their cases (a jump table)"},
    {0x3954d0,
     {{20, RETURN_VOID}, {32, 0x23d450}, {36, RETURN_VOID}, {40, RETURN_VOID}, {68, 0x23d440}},
     "scriptable object: notify, message (the base handler), entered and leaving the game "
     "(nothing of its own), is enabled"},
    {0x395410, {{8, 0x236730}}, "named-event message: dispatch"},
    {0x394ca0, {{8, 0x1aa5c0}}, "named timer task: step"},
    // The shot the level's script fires (kind 6, on the table the run-time builds from kind 0's).
    {guest::KOB_VTABLE_ADDRESS, KIND_STAND_INS,
     "kind object: the slots no document places: its placed, removal and linked-value "
     "operations (nothing of their own here) and the game object's own set-matrix operation "
     "(the matrix and its translation as the position)"},
    {guest::KOB0_VTABLE_ADDRESS, KIND_STAND_INS, "kind 0, the shot's base: the same slots"},
    {guest::KOB3_VTABLE_ADDRESS, KIND_STAND_INS, "kind 3: the same slots"},
    // The statue and its model.
    {0x3947a0,
     {{20, RETURN_VOID}, {32, 0x23d450}, {36, RETURN_VOID}, {40, RETURN_VOID}, {56, RETURN_VOID},
      {64, 0x18f270}, {68, 0x23d440}, {72, 0x18f3f0}},
     "animated prop (ScriptType36): notify, message, entered and leaving the game as the "
     "scriptable object's; its init hook (nothing of its own); enable, is enabled, apply the "
     "definition"},
    {0x394790, {{8, 0x194840}}, "animated prop: the invoker of its bound methods"},
    {0x35c880, {{0, 0}, {4, 0xffffffff}, {8, 0x18fa90}, {16, 0}, {20, 0xffffffff}, {24, 0x18f270}},
     "animated prop: the member functions of its methods Init and Enable"},
    {0x35c9a0, {{0, 0}, {4, 0xffffffff}, {8, 0x18f910}},
     "the scripted prop's collision volume: its draw callback (the prop's draw)"},
    {0x395340, {{12, 0x2339f0}, {28, 0x2340c0}, {60, 0x234640}, {76, 0x127ee0}},
     "model object: initialise, draw, world bounds and attach (the owner into +96)"},
    {0x395230, {{16, RETURN_VOID}}, "model draw object: the layer switch (nothing to switch)"},
    {0x392800, {{8, RETURN_ONE}, {12, RETURN_ONE}, {16, 0x127ef0}},
     "plain resource (type 0, the mesh): prepare, finish, its mesh's palette counts"},
    {0x3927b0, {{8, 0x127e00}, {12, RETURN_ONE}},
     "data resource (type 2, the skin): prepare (lays its Surface out), finish"},
    {0x3959c0, {{8, RETURN_ONE}, {12, RETURN_ONE}},
     "grouped-table resource (type 1, the animation): prepare, finish (no animations to relocate)"},
    {0x35de30, {{4, 0x2010}, {8, 0x209d90}},
     "draw-type callback ids: the model element's draw routine, the one that draws by the "
     "display component"},
};

// Texts of the game's data that the run reads: file signatures, names it hashes or looks up,
// log formats, in our own wording.
const std::pair<u32, const char*> TEXTS[] = {
    {0x381e80, "WRLD"}, {0x383468, "KEYT"}, {0x3698e0, "TBL!"},
    {0x383828, "KvSb"}, {0x383830, "ank!"}, {0x383838, "KvAudio"},
    {0x3705e8, "%sM%d%s_%s"},  // the second pack's name (this level has none)
    {0x36fdb0, "level %s\n"}, {0x3704e0, "level loaded\n"}, {0x370510, "waiting\n"},
    {0x370530, "settled\n"}, {0x370550, "free %.0fk\n"},
    {0x3704d0, "CLEARCOLOUR"},
    // columns of the level table (category 14): the name and the four pool capacities
    {0x369718, "LevelName"}, {0x369848, "Subs"}, {0x369858, "Volumes"}, {0x369870, "Bodies"},
    {0x369890, "Links"},
    {0x36d2e0, "LEVELS/L%02d.PAK"},  // the profile entry's pack name
    {0x370a48, "Scriptable"},        // class-create entry 0 (kind 0)
    {0x3704f8, "LevelStart"}, {0x370570, "Replay"}, {0x372598, "OnTimer"},  // script functions
    {0x382e30, "BankRegister"}, {0x382e40, "BankLoad"}, {0x382e08, "SoundPlay"},
    {0x3724d0, "TimerStartNamed"}, {0x3721f0, "KindSpawnOwned"},  // natives
    // columns of the shot's rows: category 5 (its definition) and category 3 (its damage row)
    {0x36b8c0, "Id"}, {0x369410, "Id"}, {0x36b8d0, "Kind"}, {0x36b8f0, "DamageRow"},
    {0x36bef0, "Collides"},
    {0x370d40, STATUE_CLASS}, {0x36f610, STATUE_CLASS},  // class-create entry 35, binder class
    {0x36f620, "Init"}, {0x36f630, "Enable"},            // its first two methods
};

void plant_game_data(GuestContext& c) {
  // The texts and tables of the IOP link, the file service, named variables and the lexer, as
  // the system tests plant them (their tables are listed above).
  system_test::plant_lexer_tables();
  iop_system_test::plant_iop_texts(c);
  for (const Planted& p : PLANTED)
    for (auto [slot, word] : p.slots) mem_store32(p.address + slot, word);
  for (auto [at, text] : TEXTS)
    for (u32 i = 0;; ++i) {
      mem_store8(at + i, u8(text[i]));
      if (text[i] == 0) break;
    }
  render_core_test::plant_format_tables();
  mem_store32(FLOW_OBJECT, FLOW_TABLE);
  // The executable's table of static initialisers, in address order.
  for (u32 i = 0; i < static_init_test::INITIALISER_COUNT; ++i)
    mem_store32(guest::CXX_STATIC_CTOR_TABLE + 4 * i, static_init_test::INITIALISERS[i]);
  // The interrupt handlers' id words: none installed.
  for (u32 id = 0x3991f0; id < 0x3991f0 + 16; id += 4) mem_store32(id, 0xffffffff);
  // The kernel table search's pairs and the timer library's state, for the C start-up.
  const u32 pairs[] = {0x83, 0x1134c0, 0x5a, 0x113488};
  for (u32 i = 0; i < 4; ++i) mem_store32(0x357dd8 + 4 * i, pairs[i]);
  for (u32 i = 0; i < 10; ++i) mem_store32(0x358d60 + 4 * i, i == 2 || i == 7 ? 0xffffffff : 0);
  // The load screen without the log's overlay (a byte of the executable's data).
  mem_store8(0x373860, 1);
  // The data packs' two magic words.
  mem_store32(0x3834e8, test::PACK_MAGIC_A);
  mem_store32(0x3834f0, test::PACK_MAGIC_B);
  // The sound's pan gains by angle: {(1000 + d) / 4096, (2000 + d) / 4096}.
  for (u32 d = 0; d < 360; ++d) {
    mem_storef(guest::SOUND_PAN_TABLE + 8 * d, f32(1000 + d) / 4096.0f);
    mem_storef(guest::SOUND_PAN_TABLE + 8 * d + 4, f32(2000 + d) / 4096.0f);
  }
  // The interpreter's handler table and the value forms' jump table.
  test::script_plant_handlers();
  test::script_plant_value_forms();
  // The VU1 microprograms are the game's: each of the 66 descriptors names the least program
  // that lets the renderers go on, one whose every instruction pair ends it (E bit), whatever
  // entry a renderer starts it at; no group block.
  for (u32 at = 0; at < VU1_SLOT_BYTES; at += 8) {
    mem_store32(VU1_END_PROGRAM + at, 0x8000033c);      // lower: NOP
    mem_store32(VU1_END_PROGRAM + at + 4, 0x400002ff);  // upper: NOP, end
  }
  for (u32 id = 0; id < guest::VU1PROG_COUNT; ++id) {
    const u32 d = guest::VU1PROG_DESCRIPTORS + guest::VU1PROG_DESC_BYTES * id;
    mem_store32(d + guest::VPD_CODE, VU1_END_PROGRAM);
    mem_store32(d + guest::VPD_CODE_END, VU1_END_PROGRAM + VU1_SLOT_BYTES);
  }
  // The helper pool's transform nodes and bindings, as the object core's tests plant them.
  script_test::plant_helper_tables();
  test::plant_draw_tables();
  // Those that draw the level are the game's own: the model renderer's and the world's, and the
  // VU0 program that bounds the model.
  u32 next = VU1_PROGRAMS;
  const test::GuestAlloc alloc = [&next](u32 bytes, u32 align) {
    return test::bump_alloc(next, VU1_PROGRAMS_END, bytes, align);
  };
  test::plant_draw_programs(alloc);
  test::plant_pose_program(alloc);
  // The kind objects' tables: the family's words beside the stand-ins above.
  kind_tables::plant();
}

// The stand-ins of the kind objects' operations no document places.
void kind_stand_ins() {
  using namespace guest;
  guest_function_override(KIND_SET_MATRIX, [](GuestContext& c) {
    const u32 o = reg_u32(c, R_A0), m = reg_u32(c, R_A1);
    for (u32 k = 0; k < 64; k += 4) mem_store32(o + KOB_MATRIX + k, mem_load32(m + k));
    for (u32 k = 0; k < 12; k += 4) mem_store32(o + KOB_POSITION + k, mem_load32(m + 48 + k));
  });
}

// The number that the profile's current entry (entry 0) puts into the pack's name.
constexpr u32 PROFILE_ENTRY_NAME = guest::PROFILE_RECORD + guest::PRF_ENTRIES + guest::PEN_NAME_ARG;

// The level's script, as level_fixture.h describes it.
test::ScriptImageDesc level_script() {
  using test::GLOBAL, test::script_hash;
  test::ScriptImageDesc desc;
  desc.natives = {"BankRegister", "BankLoad", "SoundPlay", "TimerStartNamed", "KindSpawnOwned"};
  desc.strings = {"SND/L01.BNK", "OnTimer"};
  test::ScriptClassDesc level{"Level", "Scriptable", 0, {}, {}};
  std::vector<test::ScriptFunctionDesc> state;
  state.emplace_back(
      "LevelStart",
      test::ScriptCode()
          .push(BANK).push(BANK_SAMPLE_BYTES).native(Op::CALLN, "BankRegister", 2)
          .push(BANK).push(script_hash("SND/L01.BNK")).native(Op::CALLN, "BankLoad", 2)
          .op(Op::PUSHTHIS).pushf(TIMER_PERIOD).push(script_hash("OnTimer"))
          .native(Op::CALLN, "TimerStartNamed", 3).op(Op::STORE, 4, GLOBAL)
          .op(Op::PUSHTHIS).push(u32(SHOT_DEFINITION)).push(0)
          .pushf(SHOT_FROM[0]).pushf(SHOT_FROM[1]).pushf(SHOT_FROM[2])
          .pushf(0.0f).pushf(0.0f).pushf(0.0f).pushf(-1.0f).pushf(-1.0f).push(u32(-1))
          .push(0).push(0).pushf(0.0f).pushf(0.0f).pushf(0.0f)
          .native(Op::CALLN, "KindSpawnOwned", 17).op(Op::STORE, SHOT_GLOBAL, GLOBAL)
          .ret(1, 0));
  state.emplace_back("OnTimer", test::ScriptCode()
                                    .push(BANK).push(1).pushf(0.0f).pushf(0.0f)
                                    .native(Op::CALLN, "SoundPlay", 4)
                                    .op(Op::LOAD, 0, GLOBAL).op(Op::INC).op(Op::STORE, 0, GLOBAL)
                                    .ret(1, 0));
  level.states.push_back(state);
  test::ScriptClassDesc lamp{"Lamp", "Scriptable", 0, {{}}, {}};
  test::ScriptClassDesc statue{"Statue", STATUE_CLASS, 0, {}, {"Init", "Enable"}};
  statue.states.push_back({{"LevelStart", test::ScriptCode()
                                              .push(STATUE_KEY1).push(STATUE_KEY2).push(0)
                                              .method(Op::CALLBT, 2, "Init", 3)
                                              .method(Op::CALLBT, 2, "Enable", 0)
                                              .ret(1, 0)}});
  desc.classes = {level, lamp, statue};
  for (auto [name, cls] : {std::pair<const char*, u32>{"level", 0}, {"lamp", 1}, {"statue", 2}}) {
    test::ScriptInstanceDesc inst;
    inst.name = name;
    inst.cls = cls;
    inst.native = script_hash(cls == 2 ? STATUE_CLASS : "Scriptable");
    inst.members = {0, 0, 0, 0};
    desc.instances.push_back(inst);
  }
  return desc;
}

}  // namespace internal

void LevelMachine::SetUp() {
  host::clock_use_manual(5 * host::NS_PER_SECOND);
  setenv("PS2_GS_SYNC", "1", 1);
  setenv("PS2_NOSOUND", "1", 1);
  host::env_reset_cache();
  GuestTest::SetUp();
  iop_world_start();
  gif_link_reset();
  if (gif_ == Gif::NOWHERE) {
    gif_link.submit = [](int, const void*, u32 count) { return count; };
    gif_link.path2_push = [](const void*) {};
    gif_link.path2_flush = [] {};
    gif_link.path3_write = [](const void*, u32) {};
  }
  gs_init();
  if (gif_ == Gif::TO_GS) render_core_test::clear_vram();
  internal::plant_game_data(ctx);
  internal::kind_stand_ins();
  write_level();
}

void LevelMachine::TearDown() {
  gif_link_reset();
  iop_world_stop();
  GuestTest::TearDown();
  unsetenv("PS2_GS_SYNC");
  unsetenv("PS2_NOSOUND");
  host::env_reset_cache();
  host::clock_use_real();
}

// The level's files below the data root: the main pack (its directory, script image, effect
// data, one data-table image that every loader reads and the statue's animation resource, mesh
// and skin), the room's world file (tests/support/drawn_level.h) and the sound bank; the
// engine's configuration file, which gives the level's clear colour.
void LevelMachine::write_level() {
  using namespace test;
  TableImage table;
  table.row().cell(script_hash("LevelName"), table.text("L01"));
  // The same row is the shot's definition (category 5) and its damage row (category 3).
  table.cellf(script_hash("Id"), f32(SHOT_DEFINITION)).cellf(script_hash("Kind"), f32(SHOT_KIND));
  table.cellf(script_hash("DamageRow"), f32(SHOT_DEFINITION)).cellf(script_hash("Collides"), 0.0f);
  for (u32 k = 0; k < 4; ++k)
    table.cellf(script_hash(k == 0 ? "Subs" : k == 1 ? "Volumes" : k == 2 ? "Bodies" : "Links"),
                f32(POOL_CAPACITY[k]));  // the tables hold their numbers as floats
  DirGroup group{1, 0, {{1000, -1, "LEVELS/L01.WLD"}, {1001, 1}, {1002, 2}}};
  for (u32 id = 3000; id <= 3023; ++id)
    if (id != 3006 && id != 3018) group.entries.push_back({id, 3});
  // The statue's definition: its animation resource, mesh and skin (resources 4 to 6).
  const DirGroup statue = statue_group(u32(STATUE_KEY1), u32(STATUE_KEY2), 4, 5, 6);
  make_file("LEVELS/DIR.KEY", directory_image({group, statue}));
  make_file("LEVELS/SCRIPT.BIN", build_script_image(0, internal::level_script()).bytes);
  make_file("LEVELS/FX.BIN", effect_data_image());
  make_file("LEVELS/TABLES.TBL", table.bytes());
  make_file("LEVELS/STATUE.ANI", statue_anim_file());
  make_file("LEVELS/STATUE.MSH", statue_mesh_file());
  make_file("LEVELS/STATUE.TEX", statue_skin_file());
  make_file("LEVELS/L01.PAK", file_pack({"LEVELS/DIR.KEY", "LEVELS/SCRIPT.BIN", "LEVELS/FX.BIN",
                                         "LEVELS/TABLES.TBL", "LEVELS/STATUE.ANI",
                                         "LEVELS/STATUE.MSH", "LEVELS/STATUE.TEX"}));
  make_file("LEVELS/L01.WLD", room_world_file());
  make_file("SND/L01.BNK", sound_bank_file(BANK, BANK_SAMPLE_BYTES));
  make_text_file("ENGINE.CFG", "CLEARCOLOUR (" + std::to_string(CLEAR_COLOUR[0]) + " " +
                                   std::to_string(CLEAR_COLOUR[1]) + " " +
                                   std::to_string(CLEAR_COLOUR[2]) + ")\n");
}

// The guest processor's time on the manual clock: every pass of the event pump (every 20000
// loop back-edges, or sooner when something is raised) takes a millisecond, so that waits that
// poll see vertical blanks. A handler of an interrupt cause the game does not use raises its
// cause again each time it runs.
void LevelMachine::start_pacer() {
  constexpr u32 PACE_CAUSE = 14, PACER = 0x01ff0000;
  constexpr int64_t PASS_NS = 1000000;
  on_call(PACER, [](GuestContext&) {
    host::clock_advance_ns(PASS_NS);
    intc_pending.fetch_or(1u << PACE_CAUSE);
  });
  guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER, PACE_CAUSE,
                      PACER);
  guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, PACE_CAUSE);
  intc_pending.fetch_or(1u << PACE_CAUSE);
}

void LevelMachine::boot() {
  constexpr u32 ENTRY = 0x293b70, STACK = 0x5dab80, STACK_SIZE = 0x10000, ROOT = 0x201200;
  // The binding step, as the run-time's start takes it right after the executable's load; the
  // executable's code as the loader would record it: where the translated functions' entries
  // lie, the program and its static initialisers.
  bind_tables({{0x00100000, 0x002f0000}, {0x0038d000, 0x00392400}});
  reg_set_u32(ctx, R_GP, guest::OS_GP);
  const u32 args = STACK + STACK_SIZE - 0x2a0 + 0x100;
  reg_set_u32(ctx, R_SP, u32(guest::os_syscall32(ctx, ENTRY, guest::SYS_SETUP_THREAD,
                                                 guest::OS_GP, STACK, STACK_SIZE, args, 0)));
  guest::os_syscall(ctx, ENTRY, guest::SYS_SETUP_HEAP, STACK + STACK_SIZE, 0xffffffff);
  guest::os_sys_init(ctx);
  guest::os_syscall(ctx, ENTRY, guest::SYS_FLUSH_CACHE, 0);
  guest::os_ei(ctx, ENTRY);
  start_pacer();
  guest::cxx_run_static_ctors(ctx);
  put_string(ROOT, "cdrom0:\\");
  guest::iopcmd_file_set_root(ctx, ROOT);
  ASSERT_EQ(guest::game_system_init(ctx, gs::START_PARAMS), 1u);
  guest::app_base_construct(ctx, gs::G_APP);
  put_u32(gs::G_APP, gs::VT_APP);
  put_u8(gs::G_APP_BUILT, 1);
  put_u32(gs::G_APP_PTR, gs::G_APP);
  guest::cxx_vcall(ctx, gs::G_APP, gs::APP_START, gs::APP_START_TEXT);
  guest::app_init_renderers(ctx, gs::G_APP);
}

void LevelMachine::make_play_phase() {
  put_u32(internal::PROFILE_ENTRY_NAME, 1);
  put_u32(gs::G_FLOW_PTR, internal::FLOW_OBJECT);
  guest::game_play_ctor(ctx, gs::PLAY_PHASE);
  guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_INIT);
  put_u32(gs::MACHINE + gs::FSM_INDEX, 4);
  put_u32(gs::MACHINE + gs::FSM_CURRENT, gs::PLAY_PHASE);
  put_u8(gs::MACHINE + gs::FSM_DISP_PROGRESSIVE, get_u8(gs::G_DISP_PROGRESSIVE));
  put_u8(gs::MACHINE + gs::FSM_DISP_STANDARD, get_u8(gs::G_DISP_STANDARD));
  put_u8(gs::MACHINE + gs::FSM_DISP_MODE, u8(guest::disp_get_circuit_blend(ctx)));
  put_u32(gs::G_MACHINE_PTR, gs::MACHINE);
}

void LevelMachine::enter_level() { guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_ENTER, 3u); }

bool LevelMachine::frames(int n) {
  for (int i = 0; i < n; ++i)
    if (guest::game_frame_step(ctx, get_u32(gs::G_MACHINE_PTR)) != 0) return false;
  return true;
}

void LevelMachine::leave_level() {
  put_u32(gs::PLAY_PHASE + gs::PP_EXIT_REASON, 3);
  guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
}

}  // namespace level_fixture
