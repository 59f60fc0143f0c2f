// A level on the real code, from the machine's start to the level's release: the game's start-up
// brings the machine up (the C start-up's system libraries, the static initialisers, the system
// start-up, the application's start and renderers), the play phase enters a level built by the
// test (its pack with the resource directory, data tables, script image, effect data and a
// statue's model resources, its world file and sound bank, in the formats the game reads), the
// phase machine runs 60 frames, and the phase is left, which releases the level. Everything runs
// on the translated code and the run-time: the IOP side reads the files below the data root,
// the world's streamed block and the statue's model go through their binding into the draw
// types, VU1 runs the game's microprograms on them and the GS draws the picture that is checked.
//
// The fixture plants only game data that no document gives and that the run reaches: tables of
// virtual operations, jump tables, texts and constants of the executable, the VU microprograms
// (tests/support/draw_path.h), each listed below by address with why; a table holds just
// the slots the run uses.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "guest/display/display.h"
#include "guest/game_state/game_state.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/script_types_3/script_types_3.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/startup/level_private.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/core/state.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/raster.h"
#include "runtime/gs/vram.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "runtime/iop/kvaudio.h"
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

namespace level_run_test {

namespace gs = guest::startup;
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
// The statue: an animated prop (ScriptType36) of the class name we give it, and the key pair of
// its definition in the level's resource directory.
constexpr const char* STATUE_CLASS = "AnimatedProp";
constexpr s32 STATUE_KEY1 = 40, STATUE_KEY2 = 1;
// Below the program, where nothing of the game lives: the front end's flow controller (an
// object this run does not build) and the least VU1 microprogram.
constexpr u32 FLOW_OBJECT = 0x000e0000, FLOW_TABLE = 0x000e0100, VU1_END_PROGRAM = 0x000e1000;
constexpr u32 VU1_SLOT_BYTES = 624 * 8;  // a program slot of VU1 micro memory
constexpr u32 VU1_PROGRAMS = 0x000e4000, VU1_PROGRAMS_END = 0x00100000;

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
    {0x3724d0, "TimerStartNamed"},  // natives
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
}

// ---- the level ----

constexpr u32 BANK = 5, BANK_SAMPLE_BYTES = 0x100, BANK_SAMPLE_RATE = 22050;
constexpr f32 TIMER_PERIOD = 0.5f;
// The level record's pool capacities (subscriptions, volumes, bodies, body links).
constexpr u32 POOL_CAPACITY[4] = {6, 7, 8, 9};
constexpr u8 CLEAR_COLOUR[3] = {40, 90, 160};
// The number that the profile's current entry (entry 0) puts into the pack's name.
constexpr u32 PROFILE_ENTRY_NAME = guest::PROFILE_RECORD + guest::PRF_ENTRIES + guest::PEN_NAME_ARG;

// The level's script. Its instance "level" loads the sound bank when the level starts and starts
// a timer on its object; each time the timer fires it plays event 1 of the bank and counts in
// global word 0 (the timer's handle is global word 4). The instance "lamp", of a class with no
// functions, only has its object made.
test::ScriptImageDesc level_script() {
  using test::GLOBAL, test::script_hash;
  test::ScriptImageDesc desc;
  desc.natives = {"BankRegister", "BankLoad", "SoundPlay", "TimerStartNamed"};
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

// ---- the picture ----

// Regions of the displayed picture (640 x 448) and the channel that dominates every pixel of
// each: where the camera the play phase sets up sees the back wall, the floor and the statue.
struct Region {
  const char* what;
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  int channel;         // 0 red, 1 green, 2 blue
};
constexpr Region REGIONS[] = {{"the back wall", 0, 0, 640, 140, 0},
                              {"the floor in front of the statue", 0, 370, 640, 448, 1},
                              {"the floor beside the statue", 0, 200, 150, 340, 1},
                              {"the statue", 200, 200, 440, 310, 2}};
// The textures' two shades, modulated by the batches' shading and the lights, stay this far
// apart in the dominant channel.
constexpr u32 SHADES_APART = 0x20;
// The raster workers of the first run: one for each of the host's threads, and at least two, so
// that it differs from the second run's one.
int all_workers() {
  return std::clamp(int(std::thread::hardware_concurrency()), 2, RASTER_MAX_THREADS);
}

struct Coverage {
  u32 others = 0;                 // pixels another channel dominates
  u32 brightest = 0, darkest = 255;  // of the dominant channel
};
Coverage coverage(const Region& r) {
  Coverage c;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const u32 px = display_pixels[y * display_width + x];
      const u32 ch[3] = {px & 0xff, px >> 8 & 0xff, px >> 16 & 0xff};
      const u32 v = ch[r.channel];
      if (v <= ch[(r.channel + 1) % 3] || v <= ch[(r.channel + 2) % 3]) ++c.others;
      c.brightest = std::max(c.brightest, v);
      c.darkest = std::min(c.darkest, v);
    }
  return c;
}

class LevelRun : public test::GuestTest, protected test::IopWorld {
 protected:
  void SetUp() override {
    // Time moves only as the pacer below says and while the guest sleeps; what reaches the GIF
    // is drawn at once, into GS memory that starts cleared; the sound has no host output.
    host::clock_use_manual(5 * host::NS_PER_SECOND);
    setenv("PS2_GS_SYNC", "1", 1);
    setenv("PS2_NOSOUND", "1", 1);
    host::env_reset_cache();
    GuestTest::SetUp();
    iop_world_start();
    gif_link_reset();
    gs_init();
    render_core_test::clear_vram();
    plant_game_data(ctx);
    write_level();
  }
  void TearDown() override {
    iop_world_stop();
    GuestTest::TearDown();
    unsetenv("PS2_GS_SYNC");
    unsetenv("PS2_NOSOUND");
    host::env_reset_cache();
    host::clock_use_real();
  }
  // A fresh machine with the same files.
  void restart() {
    TearDown();
    SetUp();
  }

  // The level's files below the data root: the main pack (its directory, script image, effect
  // data, one data-table image that every loader reads and the statue's animation resource, mesh
  // and skin), the room's world file (tests/support/drawn_level.h) and the sound bank; the
  // engine's configuration file, which gives the level's clear colour.
  void write_level() {
    using namespace test;
    TableImage table;
    table.row().cell(script_hash("LevelName"), table.text("L01"));
    for (u32 k = 0; k < 4; ++k)
      table.cellf(script_hash(k == 0 ? "Subs" : k == 1 ? "Volumes" : k == 2 ? "Bodies" : "Links"),
                  f32(POOL_CAPACITY[k]));  // the tables hold their numbers as floats
    DirGroup group{1, 0, {{1000, -1, "LEVELS/L01.WLD"}, {1001, 1}, {1002, 2}}};
    for (u32 id = 3000; id <= 3023; ++id)
      if (id != 3006 && id != 3018) group.entries.push_back({id, 3});
    // The statue's definition: its animation resource, mesh and skin (resources 4 to 6).
    const DirGroup statue = statue_group(u32(STATUE_KEY1), u32(STATUE_KEY2), 4, 5, 6);
    make_file("LEVELS/DIR.KEY", directory_image({group, statue}));
    make_file("LEVELS/SCRIPT.BIN", build_script_image(0, level_script()).bytes);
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
  static constexpr u32 PACE_CAUSE = 14, PACER = 0x01ff0000;
  static constexpr int64_t PASS_NS = 1000000;
  void start_pacer() {
    on_call(PACER, [](GuestContext&) {
      host::clock_advance_ns(PASS_NS);
      intc_pending.fetch_or(1u << PACE_CAUSE);
    });
    guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ADD_INTC_HANDLER,
                        PACE_CAUSE, PACER);
    guest::os_syscall32(ctx, system_test::TEST_SYSCALL_PC, guest::SYS_ENABLE_INTC, PACE_CAUSE);
    intc_pending.fetch_or(1u << PACE_CAUSE);
  }

  // The machine as the game brings it up before its phase machine: the C start-up (the main
  // thread's stack and the heap through the kernel, the system libraries, interrupts on), then
  // the game's main: the static initialisers, the data root, the system start-up, the
  // application object and its start. Then the renderers, through the application's operation
  // for them, which the game's boot phases (left out here) run before any level.
  void boot() {
    constexpr u32 ENTRY = 0x293b70, STACK = 0x5dab80, STACK_SIZE = 0x10000, ROOT = 0x201200;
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

  // The play phase as the game's main builds it and its machine enters it from the menus
  // (phase 3): the profile's current entry names the level's pack.
  void enter_level() {
    put_u32(PROFILE_ENTRY_NAME, 1);
    put_u32(gs::G_FLOW_PTR, FLOW_OBJECT);
    guest::game_play_ctor(ctx, gs::PLAY_PHASE);
    guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_INIT);
    put_u32(gs::MACHINE + gs::FSM_INDEX, 4);
    put_u32(gs::MACHINE + gs::FSM_CURRENT, gs::PLAY_PHASE);
    put_u8(gs::MACHINE + gs::FSM_DISP_PROGRESSIVE, get_u8(gs::G_DISP_PROGRESSIVE));
    put_u8(gs::MACHINE + gs::FSM_DISP_STANDARD, get_u8(gs::G_DISP_STANDARD));
    put_u8(gs::MACHINE + gs::FSM_DISP_MODE, u8(guest::disp_get_circuit_blend(ctx)));
    put_u32(gs::G_MACHINE_PTR, gs::MACHINE);
    guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_ENTER, 3u);
  }

  // Passes of the game's main loop; false when the machine ended.
  bool frames(int n) {
    for (int i = 0; i < n; ++i)
      if (guest::game_frame_step(ctx, get_u32(gs::G_MACHINE_PTR)) != 0) return false;
    return true;
  }

  // The level ends for the menus (exit reason 3) and the machine leaves the phase.
  void leave_level() {
    put_u32(gs::PLAY_PHASE + gs::PP_EXIT_REASON, 3);
    guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
  }

  static u64 vram_hash() {
    u64 h = 1469598103934665603ull;
    const u8* v = reinterpret_cast<const u8*>(vram_base());
    for (u32 i = 0; i < VRAM_BYTES; ++i) h = (h ^ v[i]) * 1099511628211ull;
    return h;
  }

  // ---- what the level holds ----
  static u32 script_base() { return mem_load32(guest::VM_BASE); }
  static u32 static_instance(u32 i) {
    return mem_load32(mem_load32(guest::SCRIPT_STATICS) + 4 + 4 * i);
  }
  // The objects of the global object list, newest first.
  static std::vector<u32> listed_objects() {
    std::vector<u32> out;
    for (u32 o = mem_load32(gs::G_OBJLIST_HEAD); o != 0 && out.size() < 64;
         o = mem_load32(o + gs::OBJ_NEXT))
      out.push_back(o);
    return out;
  }
  bool logged(const std::string& line) {
    for (const std::string& l : log_lines())
      if (l == line) return true;
    return false;
  }
};

TEST_F(LevelRun, ALevelStartsRunsSixtyFramesAndIsReleasedOnTheRealCode) {
  using namespace guest;
  raster_set_threads(all_workers());
  testing::internal::CaptureStderr();
  boot();
  enter_level();

  // The level is loaded: its packs in the heap, its world, its level record, its pools.
  EXPECT_TRUE(logged("level LEVELS/L01.PAK"));
  EXPECT_TRUE(logged("level loaded"));
  EXPECT_NE(get_u32(gs::GAME_LEVEL + gs::GL_PACK_MAIN), 0u);
  EXPECT_EQ(get_u32(gs::GAME_LEVEL + gs::GL_PACK_SECOND), 0u) << "the level has no second pack";
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u);
  const u32 world = get_u32(WORLD_STATE + WS_DATA);
  ASSERT_NE(world, 0u);
  EXPECT_EQ(get_string(world, 4), "WRLD");
  ASSERT_EQ(get_u32(world + WD_ITEM_COUNT), 1u);
  const u32 room = get_u32(get_u32(world + WD_ITEMS));
  EXPECT_EQ(get_string(room + WI_NAME), "room");
  const u32 record = get_u32(TABLE14_SELECTED);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(get_string(record + T14_NAME), "L01");
  EXPECT_EQ(get_u8(TABLE14_FALLBACK), 0) << "the record named by the pack, not the fallback";
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(get_u32(record + T14_POOL_A + 4 * k), POOL_CAPACITY[k]);
  EXPECT_EQ(get_u32(gs::POOL_384 + 24), POOL_CAPACITY[2]) << "the collision bodies' pool";
  EXPECT_EQ(get_u8(gs::POOL_384 + 20), 1) << "started";
  // Every data-table loader took the level's table image: one row in each category.
  for (u32 category = 0; category <= 23; ++category) {
    if (category == 7 || category == 18) continue;  // categories without a loader
    EXPECT_EQ(table_row_count(ctx, category), 1) << "category " << category;
  }
  EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_SET), 1);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(get_u8(gs::GAME_LEVEL + gs::GL_CLEAR_RGB + i), CLEAR_COLOUR[i]);
  // The objects the script makes: each static instance bound to an object of its own, all in the
  // global object list; the statue's, an animated prop, defined by its key pair and enabled: a
  // model object on the pack's three resources and a collision volume that draws it.
  ASSERT_EQ(get_u32(get_u32(SCRIPT_STATICS)), 3u);
  std::set<u32> objects;
  for (u32 i = 0; i < 3; ++i) {
    const u32 inst = static_instance(i);
    const u32 object = get_u32(inst + SINST_NATIVE);
    ASSERT_NE(object, 0u) << i;
    EXPECT_NE(get_u8(inst + SINST_FLAGS2) & SINST_BOUND, 0) << i;
    EXPECT_EQ(get_u32(object + GOBJ_VTABLE), i == 2 ? ST36_VTABLE : SCRIPTABLE_VTABLE_ADDR) << i;
    EXPECT_EQ(get_u32(object + GOBJ_DESCRIPTOR), i == 2 ? ST36_CLASS : CLASS_SCRIPTABLE) << i;
    EXPECT_EQ(get_u32(object + SCRIPTABLE_INSTANCE), inst) << i;
    objects.insert(object);
  }
  const std::vector<u32> listed = listed_objects();
  EXPECT_EQ(std::set<u32>(listed.begin(), listed.end()), objects);
  const u32 statue = get_u32(static_instance(2) + SINST_NATIVE);
  const u32 model = get_u32(statue + ST36_MODEL);
  ASSERT_NE(model, 0u);
  EXPECT_EQ(get_u32(model + MO_OWNER), statue);
  const u32 draw = get_u32(model + MO_DRAW_OBJECT);
  ASSERT_NE(draw, 0u);
  const u32 mesh = get_u32(draw + MDRAW_MESH);
  ASSERT_NE(mesh, 0u) << "the mesh passed its check";
  EXPECT_EQ(get_u16(mesh + MRES_PREPARED), 1u);
  EXPECT_EQ(get_u32(get_u32(model + MO_INSTANCE) + MINST_BONES), 1u) << "its skeleton";
  EXPECT_NE(get_u32(model + MO_TEX_RECORDS + TEXREC_FIRST), 0u) << "its skin";
  EXPECT_NE(get_u32(statue + STB1_VOLUME), 0u) << "enabled";

  // Its level start loaded the bank from its file and put the timer on the level's object.
  EXPECT_EQ(sound_bank_get_state(ctx, BANK), SBK_READY);
  const u32 timer = get_u32(script_base() + 4);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(get_u32(timer + gs::TASK_VTABLE), 0x394ca0u);
  EXPECT_EQ(get_u32(timer + TASK_OWNER), get_u32(static_instance(0) + SINST_NATIVE));
  EXPECT_EQ(get_f32(timer + 24), TIMER_PERIOD);

  // Sixty frames of the main loop: the play state runs, the timer fires every half second of
  // game time, and each firing's sound reaches KvAudio as a voice of the bank's sample.
  ASSERT_TRUE(frames(60));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  const u32 fired = get_u32(script_base());
  EXPECT_GE(fired, 3u) << "sixty frames are at least 1.5 s of game time";
  const u32 sample = get_u32(sound_bank_find(ctx, SOUND_MANAGER, BANK) + SBK_SAMPLE_ADDR);
  u32 voices = 0;
  for (u32 cue = 0; cue < 0x10000; ++cue) {
    const AudioVoice* v = audio_voice_find(cue);
    if (v == nullptr) continue;
    ++voices;
    EXPECT_EQ(v->kind, VOICE_WAVE) << cue;
    EXPECT_EQ(v->wave_rate, s32(BANK_SAMPLE_RATE)) << cue;
    EXPECT_EQ(v->wave_size, BANK_SAMPLE_BYTES) << cue;
    EXPECT_EQ(v->wave_address, sample) << cue;
    EXPECT_EQ(v->play.keyed_on, 1u) << cue;
  }
  EXPECT_EQ(voices, fired);
  // The room's block was streamed in once the camera's view wanted the room: each surface's
  // node of the room's draw tree holds the draw resource the block brought, bound to the world's
  // draw type.
  EXPECT_EQ(s32(get_u32(WORLD_STREAM + WSTR_ITEMS + WSI_STATE)), WSTR_ITEM_PRESENT);
  const u32 root = get_u32(room + WI_DRAW_ROOT);
  ASSERT_EQ(get_u32(root + NODE_CHILD_COUNT), 4u);
  for (u32 k = 0; k < 4; ++k) {
    const u32 node = get_u32(root + NODE_CHILDREN + 4 * k), res = get_u32(node + WDN_RES);
    ASSERT_NE(res, 0u) << k;
    EXPECT_EQ(get_u32(res + DRES_KEY), get_u32(node + NODE_ID)) << k;
    const u32 batch = get_u32(get_u32(get_u32(res + DRES_ENTRIES)) + DBS_BATCHES);
    EXPECT_EQ(dtype_id_at(ctx, get_u16(batch + DB_TYPE)), test::ROOM_BATCH_TYPE) << k;
  }


  // The picture the display shows: the room's back wall in red bands above the horizon, its
  // floor in green checks below, the statue's blue skin in the middle, both shades of each
  // texture showing; nowhere the clear colour.
  ASSERT_EQ(display_width, 640);
  ASSERT_EQ(display_height, 448);
  const u32 colour = u32(CLEAR_COLOUR[0]) | u32(CLEAR_COLOUR[1]) << 8 | u32(CLEAR_COLOUR[2]) << 16;
  u32 cleared = 0;
  for (int i = 0; i < display_width * display_height; ++i)
    cleared += (display_pixels[i] & 0xffffff) == colour;
  EXPECT_EQ(cleared, 0u) << "pixels the world and the statue leave";
  for (const Region& r : REGIONS) {
    const Coverage got = coverage(r);
    EXPECT_EQ(got.others, 0u) << r.what;
    EXPECT_GE(got.brightest - got.darkest, SHADES_APART) << r.what << ": one shade only";
  }
  const u64 picture = vram_hash();

  // The release: the world unloaded, the level table's record and the body pool forgotten, the
  // heap given back.
  leave_level();
  EXPECT_EQ(get_u32(WORLD_STATE + WS_STATE), 0u);
  EXPECT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u);
  EXPECT_EQ(get_u32(TABLE19_IMAGE), 0u);
  EXPECT_EQ(get_u8(gs::POOL_384 + 20), 0) << "the body pool reset";
  EXPECT_TRUE(logged("close all"));
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag.find("[script]"), std::string::npos) << diag;
  for (const char* tag : {"[world]", "[draw]", "[model]", "step limit"})
    EXPECT_EQ(diag.find(tag), std::string::npos) << diag;

  // The same run on a fresh machine, its GS drawn by one raster worker, draws the same picture.
  restart();
  raster_set_threads(1);
  testing::internal::CaptureStderr();
  boot();
  enter_level();
  ASSERT_TRUE(frames(60));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(vram_hash(), picture);
}

}  // namespace level_run_test
