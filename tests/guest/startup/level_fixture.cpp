#include "tests/guest/startup/level_fixture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "guest/display/display.h"
#include "guest/draw_methods/draw_items.h"
#include "guest/game_state/game_state.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/oslib/oslib.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/startup/startup_private.h"
#include "guest/system/system.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/core/timers.h"
#include "runtime/dma_vif_vu/dmac.h"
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
#include "tests/support/vu0_pages.h"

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
constexpr u32 RETURN_TWO = 0x17aa70;    // the large object's entry that returns 2
// A host panel's table (the pause menu's, the play-end menu's), by the roles the screen panels'
// callers give its entries: the menu's own update and open; its host panel's reset, draw, close,
// hide, owner key, opacity, fade amount, attach and remember; the screen panel's owner key
// getter, sound request and input source; the open and closing tests, the screen panel's only
// functions of those roles (spanel_is_visible, spanel_is_closing: which fills the two entries is
// no document's, this is our assignment); the entries no document fills for it (the closed and
// shown notices, the listeners' three targets, the player's pad, +68) the shared empty function.
std::vector<std::pair<u32, u32>> host_panel_table(u32 update, u32 open) {
  return {{12, 0x2dd6c0}, {16, update},      {20, 0x2dd7e0},    {24, open},
          {28, 0x2dd850}, {32, 0x2dd890},    {36, 0x2dd9f0},    {40, RETURN_VOID},
          {44, RETURN_VOID}, {48, 0x2dd2b0}, {52, 0x2dd300},    {56, 0x2dd980},
          {60, 0x2dd8f0}, {64, 0x2dd3b0},    {68, RETURN_VOID}, {72, RETURN_VOID},
          {76, RETURN_VOID}, {80, RETURN_VOID}, {84, 0x2dd5f0}, {88, 0x2dd460},
          {92, RETURN_VOID}, {96, 0x2ddaa0}, {100, 0x2dda40}};
}
// The phase machine's case of no phase.
constexpr u32 PHASE_NONE = 0x123f18;
// Below the program, where nothing of the game lives: the front end's flow controller (an
// object this run does not build) and the least VU1 microprogram.
constexpr u32 FLOW_OBJECT = 0x000e0000, FLOW_TABLE = 0x000e0100, VU1_END_PROGRAM = 0x000e1000;
constexpr u32 VU1_SLOT_BYTES = 624 * 8;  // a program slot of VU1 micro memory
constexpr u32 VU1_PROGRAMS = 0x000e4000, VU1_PROGRAMS_END = 0x00100000;
constexpr u32 KIND_SET_MATRIX = SET_MATRIX_STAND_IN;
// Below the program too: the text of the stage's name that the profile's current entry names
// (its pack's name, which the name format prints; the named records look its base name up).
constexpr u32 STAGE_NAME = 0x000e2800;

// VU1 program 40 (the draw queue's) is game microcode that no document gives. This stand-in
// keeps the camera's world-to-screen rows (entry 0x0a, from TOP) at 980 to 983, keeps a batch's
// instance data (entry 0x0f, at TOP) and, at the entry of batch kind 20 (0x1e), draws each of
// its n elements (10 quadwords: the part matrix, opacity, its inverse, the item's tint) as a
// sprite in the tint, SPRITE_HALF pixels each way round where the rows put the matrix's
// translation: a GIF tag at 1000 (PRE, sprite, PACKED, NREG 3: RGBAQ, XYZ2, XYZ2; NLOOP n)
// kicked once. Its other entries (0, 0x14, 0x46) return at once. {pair, lower, upper}.
struct VuPair {
  u32 pair, lower, upper;
};
constexpr VuPair DRAW_QUEUE_PROGRAM[] = {
    {0x00, 0x8000033c, 0x400002ff},  // nop [e] | nop
    {0x0a, 0x40000045, 0x000002ff},  // nop | b 0x50
    {0x0b, 0x800106bc, 0x000002ff},  // nop | xtop vi01 (delay slot)
    {0x0f, 0x800f06bc, 0x000002ff},  // nop | xtop vi15
    {0x10, 0x8000033c, 0x400002ff},  // nop [e] | nop
    {0x14, 0x8000033c, 0x400002ff},  // nop [e] | nop
    {0x1e, 0x40000041, 0x000002ff},  // nop | b 0x60
    {0x1f, 0x09027800, 0x000002ff},  // nop | ilw.x vi02, 0(vi15) (delay slot)
    {0x46, 0x8000033c, 0x400002ff},  // nop [e] | nop
    {0x50, 0x01ea0800, 0x000002ff},  // nop | lq.xyzw vf10, 0(vi01)
    {0x51, 0x01eb0801, 0x000002ff},  // nop | lq.xyzw vf11, 1(vi01)
    {0x52, 0x01ec0802, 0x000002ff},  // nop | lq.xyzw vf12, 2(vi01)
    {0x53, 0x01ed0803, 0x000002ff},  // nop | lq.xyzw vf13, 3(vi01)
    {0x54, 0x03e053d4, 0x000002ff},  // nop | sq.xyzw vf10, 980(vi00)
    {0x55, 0x03e05bd5, 0x000002ff},  // nop | sq.xyzw vf11, 981(vi00)
    {0x56, 0x03e063d6, 0x000002ff},  // nop | sq.xyzw vf12, 982(vi00)
    {0x57, 0x03e06bd7, 0x400002ff},  // nop [e] | sq.xyzw vf13, 983(vi00)
    {0x60, 0x10037801, 0x000002ff},  // nop | iaddiu vi03, vi15, 1
    {0x61, 0x01ea03d4, 0x000002ff},  // nop | lq.xyzw vf10, 980(vi00)
    {0x62, 0x01eb03d5, 0x000002ff},  // nop | lq.xyzw vf11, 981(vi00)
    {0x63, 0x01ec03d6, 0x000002ff},  // nop | lq.xyzw vf12, 982(vi00)
    {0x64, 0x01ed03d7, 0x000002ff},  // nop | lq.xyzw vf13, 983(vi00)
    {0x65, 0x30034000, 0x81e00518},  // mulx.xyzw vf20, vf00, vf00x | loi 0x30034000
    {0x66, 0x8000033c, 0x00800522},  // addi.y vf20, vf00, i | nop
    {0x67, 0x10000000, 0x81e00558},  // mulx.xyzw vf21, vf00, vf00x | loi 0x10000000
    {0x68, 0x8000033c, 0x00800562},  // addi.y vf21, vf00, i | nop
    {0x69, 0x48a00000, 0x81e00598},  // mulx.xyzw vf22, vf00, vf00x | loi 327680.0
    {0x6a, 0x8000033c, 0x010005a2},  // addi.x vf22, vf00, i | nop
    {0x6b, 0x8000033c, 0x0116b17c},  // ftoi0.x vf22, vf22 | nop
    {0x6c, 0x8000033c, 0x01e005d8},  // mulx.xyzw vf23, vf00, vf00x | nop
    {0x6d, 0x03e0abe8, 0x000002ff},  // nop | sq.xyzw vf21, 1000(vi00)
    {0x6e, 0x10050002, 0x000002ff},  // nop | iaddiu vi05, vi00, 2
    {0x6f, 0x0b0503e8, 0x000002ff},  // nop | isw.x vi05, 1000(vi00)
    {0x70, 0x1005000e, 0x000002ff},  // nop | iaddiu vi05, vi00, 0xe
    {0x71, 0x0a4503e8, 0x000002ff},  // nop | isw.z vi05, 1000(vi00)
    {0x72, 0x03e0b3e9, 0x000002ff},  // nop | sq.xyzw vf22, 1001(vi00)
    {0x73, 0x10050047, 0x000002ff},  // nop | iaddiu vi05, vi00, 0x47
    {0x74, 0x0a4503e9, 0x000002ff},  // nop | isw.z vi05, 1001(vi00)
    {0x75, 0x03e0bbea, 0x000002ff},  // nop | sq.xyzw vf23, 1002(vi00)
    {0x76, 0x10050001, 0x000002ff},  // nop | iaddiu vi05, vi00, 1
    {0x77, 0x0b0503ea, 0x000002ff},  // nop | isw.x vi05, 1002(vi00)
    {0x78, 0x1005001a, 0x000002ff},  // nop | iaddiu vi05, vi00, 0x1a
    {0x79, 0x0a4503ea, 0x000002ff},  // nop | isw.z vi05, 1002(vi00)
    {0x7a, 0x03e0a3eb, 0x000002ff},  // nop | sq.xyzw vf20, 1003(vi00)
    {0x7b, 0x0b0203eb, 0x000002ff},  // nop | isw.x vi02, 1003(vi00)
    {0x7c, 0x10050551, 0x000002ff},  // nop | iaddiu vi05, vi00, 0x551
    {0x7d, 0x0a4503eb, 0x000002ff},  // nop | isw.z vi05, 1003(vi00)
    {0x7e, 0x100603ec, 0x000002ff},  // nop | iaddiu vi06, vi00, 1004
    {0x7f, 0x01e11803, 0x000002ff},  // nop | lq.xyzw vf01, 3(vi03)
    {0x80, 0x01e21809, 0x000002ff},  // nop | lq.xyzw vf02, 9(vi03)
    {0x81, 0x437f0000, 0x81e151bc},  // mulax.xyzw acc, vf10, vf01x | loi 255.0
    {0x82, 0x8000033c, 0x01e158bd},  // madday.xyzw acc, vf11, vf01y | nop
    {0x83, 0x8000033c, 0x01e160be},  // maddaz.xyzw acc, vf12, vf01z | nop
    {0x84, 0x8000033c, 0x01e068cb},  // maddw.xyzw vf03, vf13, vf00w | nop
    {0x85, 0x8000033c, 0x01e0111e},  // muli.xyzw vf04, vf02, i | nop
    {0x86, 0x81e303bc, 0x000002ff},  // nop | div q, vf00w, vf03w
    {0x87, 0x800003bf, 0x01e4217c},  // ftoi0.xyzw vf04, vf04 | waitq
    {0x88, 0x40800000, 0x81e0195c},  // mulq.xyzw vf05, vf03, q | loi 4.0
    {0x89, 0x81e62b3c, 0x000002ff},  // nop | move.xyzw vf06, vf05
    {0x8a, 0x81e72b3c, 0x000002ff},  // nop | move.xyzw vf07, vf05
    {0x8b, 0x8000033c, 0x018031a6},  // subi.xy vf06, vf06, i | nop
    {0x8c, 0x8000033c, 0x018039e2},  // addi.xy vf07, vf07, i | nop
    {0x8d, 0x03e62000, 0x01a6317d},  // ftoi4.xyw vf06, vf06 | sq.xyzw vf04, 0(vi06)
    {0x8e, 0x8000033c, 0x01a7397d},  // ftoi4.xyw vf07, vf07 | nop
    {0x8f, 0x8000033c, 0x0046317c},  // ftoi0.z vf06, vf06 | nop
    {0x90, 0x8000033c, 0x0047397c},  // ftoi0.z vf07, vf07 | nop
    {0x91, 0x03e63001, 0x000002ff},  // nop | sq.xyzw vf06, 1(vi06)
    {0x92, 0x03e63802, 0x000002ff},  // nop | sq.xyzw vf07, 2(vi06)
    {0x93, 0x10063003, 0x000002ff},  // nop | iaddiu vi06, vi06, 3
    {0x94, 0x800217f2, 0x000002ff},  // nop | iaddi vi02, vi02, -1
    {0x95, 0x520207e9, 0x000002ff},  // nop | ibne vi02, vi00, 0x7f
    {0x96, 0x1003180a, 0x000002ff},  // nop | iaddiu vi03, vi03, 10
    {0x97, 0x03e6a800, 0x000002ff},  // nop | sq.xyzw vf21, 0(vi06)
    {0x98, 0x11050000, 0x000002ff},  // nop | iaddiu vi05, vi00, 0x4000
    {0x99, 0x80052970, 0x000002ff},  // nop | iadd vi05, vi05, vi05
    {0x9a, 0x10052801, 0x000002ff},  // nop | iaddiu vi05, vi05, 1
    {0x9b, 0x0b053000, 0x000002ff},  // nop | isw.x vi05, 0(vi06)
    {0x9c, 0x1005000e, 0x000002ff},  // nop | iaddiu vi05, vi00, 0xe
    {0x9d, 0x0a453000, 0x000002ff},  // nop | isw.z vi05, 0(vi06)
    {0x9e, 0x03e6b801, 0x000002ff},  // nop | sq.xyzw vf23, 1(vi06)
    {0x9f, 0x1005001a, 0x000002ff},  // nop | iaddiu vi05, vi00, 0x1a
    {0xa0, 0x0a453001, 0x000002ff},  // nop | isw.z vi05, 1(vi06)
    {0xa1, 0x100703e8, 0x000002ff},  // nop | iaddiu vi07, vi00, 1000
    {0xa2, 0x80003efc, 0x400002ff},  // nop [e] | xgkick vi07
};
constexpr u32 DRAW_QUEUE_PROGRAM_PAIRS = 0xa4, DRAW_QUEUE_PROGRAM_ID = 40;
// VU0 program 4, the segment test of the world's collision, is game microcode too. This stand-in
// takes a triangle record's data quadword (vf04 at entry 0, vf08 at entry 3) as a floor: x, copied
// to the hit word, makes it hit; y is its height, where the segment from vf18 along vf17 meets
// it at the fraction (y - start z) / direction z; the normal is the direction.
constexpr u32 SEGMENT_PROGRAM[] = {
    0x40000003, 0x00922506,  // 0: subz.y vf20, vf04, vf18z | b 4
    0x8113233c, 0x000002ff,  // 1: nop | move.x vf19, vf04 (delay slot)
    0x8000033c, 0x000002ff,  // 2: nop | nop
    0x8113433c, 0x00924506,  // 3: subz.y vf20, vf08, vf18z | move.x vf19, vf08
    0x8131a3bc, 0x000002ff,  // 4: nop | div q, vf20y, vf17z
    0x800003bf, 0x000002ff,  // 5: nop | waitq
    0x81df8b3c, 0x0020069c,  // 6: mulq.w vf26, vf00, q | move.xyz vf31, vf17
    0x8000033c, 0x400002ff,  // 7: nop [e] | nop
    0x8000033c, 0x000002ff,  // 8: nop | nop
};
constexpr u32 SEGMENT_PROGRAM_ID = 4;
// The VU0 program table's records (the executable's seven).
constexpr u32 VU0_PROGRAMS = 7;

// The slots of the kind objects' tables whose operations no document names or places and that
// the level's shot reaches (the documented ones: tests/guest/kind_objects/kind_tables.h).
const std::vector<std::pair<u32, u32>> KIND_STAND_INS = {
    {12, RETURN_VOID}, {20, RETURN_VOID}, {44, RETURN_VOID}, {52, KIND_SET_MATRIX}};

// The texture uploads' palette kinds by format (3 to 10): a format's own palettes of 256 or 16
// colours, or none.
constexpr u32 PAL_OWN_256 = 0, PAL_OWN_16 = 1, PAL_NONE = 7;
constexpr std::initializer_list<u32> PALETTE_KINDS = {PAL_NONE, PAL_OWN_256, PAL_NONE, PAL_OWN_16,
                                                      PAL_NONE, PAL_NONE,    PAL_NONE, PAL_OWN_256};

// Besides these, the shared helpers called by plant_game_data plant the surface format tables
// (0x35d070, 0x35d080, 0x35d0c0), the interpreter's handler table (0x382bf0) and the value
// forms' jump table (0x382980) as the render and script tests do, the helper pool's node and
// binding tables (0x3958b0, 0x395890) as the object core's tests do, and as the frame benchmark
// does the math library's frustum tables (0x373140 to 0x3732f0), the model draw's level-of-detail
// table (0x35e010) and the VU microprograms with the program cache's records (VU1 0x35d170:
// the model renderer's and the world's programs; VU0 0x35d100: the bone pose program);
// plant_game_data itself the other VU1 descriptors and the other words it names, and VU0 micro
// memory's pages 5 to 7: the quaternion routines (the rows of a rotation at 0xed0, the blend of
// two keys at 0xc60) that a prop's animator runs, game microcode that stays resident in the game
// and that no program the start-up uploads holds, put in place as the page listings give them
// (left zero, every pose of a rotation key would be a zero rotation).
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
      {40, 0x2743c0}, {44, 0x2744f0}, {52, 0x274410}, {56, 0x2744a0}, {60, RETURN_VOID}},
     "the game's application class: the engine's operations it calls (start; the media stop "
     "at a level clear; the world start at a level start; the frame) and the engine hook "
     "routines as its hooks (each frame the sound update and the IOP batch; the render start-up, "
     "the draw types and renderers, at the start, before its module start-ups bind their draw "
     "records to the types and before it locks the heap's top, which the render start-up takes "
     "blocks from; the helper pool at the renderers' start-up; the pass reset at the world "
     "start; the effect slots at the media stop; nothing of its own in the frame)"},
    // The phase machine and the play phase.
    {gs::VT_PLAY,
     {{12, 0x124e10}, {16, 0x124ed0}, {20, 0x125070}, {24, 0x125240}, {28, 0x126a60}},
     "the play phase: init, enter, leave, update, pause"},
    {0x366c70, words({0x123f18, 0x123f20, 0x123f28, PHASE_NONE, 0x123f38, 0x123f3c}),
     "phase index to phase (a jump table), but the front end's (3), which this run does not "
     "build, names none: a play phase that leaves for the menus ends the main loop's passes "
     "instead of entering an object never made"},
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
    {FLOW_TABLE, {{24, RETURN_VOID}, {72, RETURN_VOID}, {76, 0x12ffc0}},
     "the front end's flow controller, which this run does not build (the play phase's enter "
     "and unload tell it of the level, the flow natives set and read its value): a table whose "
     "pack and flow operations return at once and whose value reads 0 (the game's shared return "
     "of 0), for an object of its own (FLOW_OBJECT)"},
    {0x397f10, {{12, 0x2cb2a0}}, "message box (the play phase's two HUD widgets): update"},
    {0x398780, host_panel_table(0x2dc6c0, 0x2dc7d0),
     "pause menu (a play phase member, which its pause opens): a host panel's table with its own "
     "update and open"},
    {0x398ab0, host_panel_table(0x2dd730, 0x2e11c0),
     "play end menu (a play phase member, which the level's end opens): a host panel's table "
     "with its own open and the host panel's update"},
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
    // The world's streaming and the uploads of its textures.
    {guest::WSTR_FIND_CASES, words({1, 2, 2, 2, 2, 2, 3}),
     "streaming driver, its entry search: the case of each stream entry kind (a switch's table "
     "of case addresses no document gives), one distinct word per case in the kinds' order: a "
     "free entry is a candidate, kinds 1 to 5 are compared by id, kind 6 is passed over (left 0, "
     "every kind would be a candidate: each request would claim the first entry again)"},
    {guest::WSTR_RELEASE_CASES, words({0, 1, 2, 1, 3, 4, 5}),
     "streaming driver, its release pass: the same for the release of an entry no item wants: "
     "kinds 1 and 3 are freed, 2 cancelled, 4 unbound and freed, 5 unlinked, 6 freed once the "
     "renderer has passed it (left 0, a linked block would be freed as a queued one, its draw "
     "resources left on the nodes and its textures registered)"},
    {guest::TEX_PALETTE_KINDS_VIF, words(PALETTE_KINDS),
     "texture uploads on the VIF road: the palette kind of each format from 3 to 10, game data "
     "no document gives: each indexed format's own palettes (256 colours for formats 4 and 10, "
     "16 for format 6, none for the others), as the texture fuzz targets plant them (left 0, a "
     "4-bit texture would send 256 colours from where its 16 lie)"},
    {guest::TEX_PALETTE_KINDS_GIF, words(PALETTE_KINDS), "the same on the GIF road"},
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
    // A drawn shot (Shots::WITH_DRAWN, WITH_DRAWN_PARTS).
    {0x394c30, {{8, 0x1a10d0}, {12, RETURN_ONE}},
     "resources of types 2000 to 2006 (the props' draw resources, the kind objects' auxiliary "
     "records): prepare, finish; no document says which class's table holds res_draw_prepare, "
     "which prepares a draw resource in place: this one stands in"},
    {0x3824d0, words({DRAWN_SHOT_TYPE, 0, 0, 0}),
     "the draw queue's slot table: slot 0 takes draw type 0xa020, with no routine before or "
     "after its instances"},
    {0x3958f0, {{8, RETURN_TWO}, {12, 0x251480}},
     "the component-2 colour visitor, which carries a ground colour to the objects' volumes: its "
     "node operation answers 2 (go on), as the setters rely on (a game entry that answers 2 "
     "stands in for the word no document gives); its binding operation"},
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
    {0x36d2e0, "%s"},  // the profile entry's pack name, from its stage's name
    {STAGE_NAME, "LEVELS/L01.PAK"},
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
  // The interpreter's handler table and the value forms' jump table. No document gives the
  // word of the opcode past the handlers: 0 here, which names none.
  test::script_plant_handlers({}, 0);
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
  // The draw queue's program and the collision's segment test: the stand-ins above.
  constexpr u32 LOWER_NOP = 0x8000033c, UPPER_NOP = 0x000002ff, VIF_MPG = 0x4a000000;
  std::vector<u32> queue(2 * DRAW_QUEUE_PROGRAM_PAIRS);
  for (u32 i = 0; i < DRAW_QUEUE_PROGRAM_PAIRS; ++i)
    queue[2 * i] = LOWER_NOP, queue[2 * i + 1] = UPPER_NOP;
  for (const VuPair& p : DRAW_QUEUE_PROGRAM)
    queue[2 * p.pair] = p.lower, queue[2 * p.pair + 1] = p.upper;
  const u32 queue_code = alloc(4 * u32(queue.size()), 128);
  mem_write_block(queue_code, queue.data(), 4 * queue.size());
  test::describe_vu1_program(DRAW_QUEUE_PROGRAM_ID, 0, 0, 0, queue_code, 4 * u32(queue.size()));
  // One VIF0 packet: MPG of the pairs to address 0.
  std::vector<u32> segment = {0, VIF_MPG | u32(std::size(SEGMENT_PROGRAM) / 2) << 16};
  segment.insert(segment.end(), std::begin(SEGMENT_PROGRAM), std::end(SEGMENT_PROGRAM));
  while (segment.size() % 4 != 0) segment.push_back(0);
  const u32 packet = alloc(4 * u32(segment.size()), 16);
  mem_write_block(packet, segment.data(), 4 * segment.size());
  const u32 record = guest::VU0PROG_RECORDS + guest::VU0PROG_RECORD_BYTES * SEGMENT_PROGRAM_ID;
  mem_store32(record + 4, packet);
  mem_store16(record + 8, u16(segment.size() / 4));
  // The kind objects' tables: the family's words beside the stand-ins above.
  kind_tables::plant();
  if (!test::load_vu0_quat_pages()) ADD_FAILURE() << "the quaternion routines' VU0 pages";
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

// The room's floor as one collision triangle under the whole room, coloured FLOOR_COLOUR at
// every vertex, its data quadword as the segment test's stand-in reads it: it can be hit (x), at
// height 0 (y); triangle flags 1, no colour record.
std::vector<u32> floor_triangle() {
  constexpr f32 R = test::ROOM_HALF;
  const f32 corners[3][2] = {{-R, -R}, {R, -R}, {-R, 3 * R}};
  // The colour bytes are a vertex's bytes 13 to 15.
  const u32 colour =
      u32(FLOOR_COLOUR[0]) << 8 | u32(FLOOR_COLOUR[1]) << 16 | u32(FLOOR_COLOUR[2]) << 24;
  std::vector<u32> t;
  for (const auto& c : corners)
    t.insert(t.end(), {std::bit_cast<u32>(c[0]), std::bit_cast<u32>(c[1]), 0, colour});
  t.insert(t.end(), {1, std::bit_cast<u32>(0.0f), 1u << 16, 0xffffu << 16});
  return t;
}

// The word of the profile's current entry (entry 0) that names its stage's name.
constexpr u32 PROFILE_ENTRY_NAME = guest::PROFILE_RECORD + guest::PRF_ENTRIES + guest::PEN_NAME_ARG;

// The level's script, as level_fixture.h describes it.
test::ScriptImageDesc level_script(Shots shots) {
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
  test::ScriptCode statue_start = test::ScriptCode()
                                     .push(STATUE_KEY1).push(STATUE_KEY2).push(0)
                                     .method(Op::CALLBT, 2, "Init", 3)
                                     .method(Op::CALLBT, 2, "Enable", 0);
  if (shots != Shots::PLAIN)
    statue_start.op(Op::PUSHTHIS).push(u32(SHOT_DEFINITION)).push(0)
        .pushf(DRAWN_SHOT_FROM[0]).pushf(DRAWN_SHOT_FROM[1]).pushf(DRAWN_SHOT_FROM[2])
        .pushf(0.0f).pushf(0.0f).pushf(0.0f).pushf(-1.0f).pushf(-1.0f).push(u32(-1))
        .push(0).push(0).pushf(0.0f).pushf(0.0f).pushf(0.0f)
        .native(Op::CALLN, "KindSpawnOwned", 17).op(Op::STORE, DRAWN_SHOT_GLOBAL, GLOBAL);
  statue.states.push_back({{"LevelStart", statue_start.ret(1, 0)}});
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
  more_game_data();
  write_level();
}

void LevelMachine::alias_pack_id(u32 id, u32 file) {
  using namespace guest;
  const std::filesystem::path pack = root / "LEVELS/L01.PAK";
  std::vector<u8> bytes;
  {
    std::ifstream in(pack, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  FileBytes f{bytes};
  const u32 dir = f.r32(PACK_DIR), files = f.r32(PACK_FILE_LIST);
  ASSERT_EQ(f.r32(dir + PDIR_BYTES * id + PDIR_ID), id);
  f.w32(dir + PDIR_BYTES * id + PDIR_RECORD, files + PFILE_BYTES * file);
  make_file("LEVELS/L01.PAK", f.bytes);
}

void LevelMachine::main_pack_record(u32 key, u32 data, u32 bytes) {
  using namespace guest;
  std::ifstream in(root / "LEVELS/L01.PAK", std::ios::binary);
  FileBytes f{std::vector<u8>((std::istreambuf_iterator<char>(in)), {})};
  const u32 at = (u32(f.bytes.size()) + 15) & ~15u;
  f.bytes.resize(at + PREC_BYTES, 0);
  f.w32(at + PREC_WORD4, bytes);
  f.w32(at + PREC_WORD8, data);
  f.w32(PACK_USED, u32(f.bytes.size()));
  const u32 dir = f.r32(PACK_DIR);
  ASSERT_EQ(f.r32(dir + PDIR_BYTES * key + PDIR_ID), key);
  f.w32(dir + PDIR_BYTES * key + PDIR_RECORD, at);
  make_file("LEVELS/L01.PAK", f.bytes);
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

std::vector<u8> drawn_shot_file(Shots shots) {
  if (shots != Shots::WITH_DRAWN_PARTS) return test::drawn_shot_file();
  std::vector<std::array<f32, 3>> parts;
  for (const auto& at : DRAWN_SHOT_PARTS) parts.push_back({at[0], at[1], at[2]});
  return test::drawn_shot_file(parts);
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
                f32(pool_capacity(k)));  // the tables hold their numbers as floats
  DirGroup group{1, 0, {{1000, -1, "LEVELS/L01.WLD"}, {1001, 1}, {1002, 2}}};
  for (u32 id = 3000; id <= 3023; ++id)
    if (id != 3006 && id != 3018) group.entries.push_back({id, 3});
  // The statue's definition: its animation resource, mesh and skin (resources 4 to 6); with a
  // drawn shot also the shot's draw resource (resource 7) under key 2002.
  DirGroup statue = statue_group(u32(STATUE_KEY1), u32(STATUE_KEY2), 4, 5, 6);
  std::vector<std::string> files = {"LEVELS/DIR.KEY",    "LEVELS/SCRIPT.BIN", "LEVELS/FX.BIN",
                                    "LEVELS/TABLES.TBL", "LEVELS/STATUE.ANI", "LEVELS/STATUE.MSH",
                                    "LEVELS/STATUE.TEX"};
  std::vector<std::vector<u32>> floor;
  if (shots_ != Shots::PLAIN) {
    statue.entries.push_back({2002, s32(DRAWN_SHOT_RESOURCE)});
    make_file("LEVELS/SHOT.DRS", drawn_shot_file(shots_));
    files.push_back("LEVELS/SHOT.DRS");
    floor.push_back(internal::floor_triangle());
  }
  std::vector<DirGroup> groups = {group, statue};
  more_level_files(files, groups);
  std::ranges::sort(groups, {}, [](const DirGroup& g) { return std::pair(g.key1, g.key2); });
  make_file("LEVELS/DIR.KEY", directory_image(groups));
  ScriptImageDesc script = internal::level_script(shots_);
  more_script(script);
  make_file("LEVELS/SCRIPT.BIN", build_script_image(0, script).bytes);
  make_file("LEVELS/FX.BIN", effect_data_image());
  make_file("LEVELS/TABLES.TBL", table.bytes());
  make_file("LEVELS/STATUE.ANI", statue_anim_file());
  make_file("LEVELS/STATUE.MSH", statue_mesh_file());
  make_file("LEVELS/STATUE.TEX", statue_skin_file());
  make_file("LEVELS/L01.PAK", file_pack(files));
  make_file("LEVELS/L01.WLD", level_world(floor));
  make_file("SND/L01.BNK", sound_events_bank_file(BANK, BANK_SAMPLE_BYTES));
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
  on_call(PACER, [this](GuestContext&) {
    host::clock_advance_ns(PASS_NS);
    intc_pending.fetch_or(1u << PACE_CAUSE);
    paced();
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
  // The static initialisers give the VU0 programs the sizes of the executable's upload images;
  // the images planted here (the pose program, the segment test's stand-in) have sizes of their
  // own. An upload cut short leaves VIF0 inside an MPG that swallows the next program's upload,
  // whose first run then reads what an earlier program left in VU0's registers.
  u16 vu0_sizes[internal::VU0_PROGRAMS];
  for (u32 i = 0; i < internal::VU0_PROGRAMS; ++i)
    vu0_sizes[i] = get_u16(guest::VU0PROG_RECORDS + guest::VU0PROG_RECORD_BYTES * i + 8);
  guest::cxx_run_static_ctors(ctx);
  for (u32 i = 0; i < internal::VU0_PROGRAMS; ++i)
    if (vu0_sizes[i] != 0)
      put_u16(guest::VU0PROG_RECORDS + guest::VU0PROG_RECORD_BYTES * i + 8, vu0_sizes[i]);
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
  front_end();
  put_u32(internal::PROFILE_ENTRY_NAME, internal::STAGE_NAME);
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

void LevelMachine::enter_level() {
  guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_ENTER, 3u);
  player_starts();
}

bool LevelMachine::entered_over(const std::string& name, const std::vector<u8>& bytes,
                                std::string* err) {
  make_file(name, bytes);
  boot();
  make_play_phase();
  testing::internal::CaptureStderr();
  enter_level();
  *err = testing::internal::GetCapturedStderr();
  return get_u32(guest::WORLD_STATE + guest::WS_STATE) == 1;
}

bool LevelMachine::frames(int n) {
  const test::IoWatch io;
  bool ran = true;
  for (int i = 0; i < n && ran; ++i)
    ran = guest::game_frame_step(ctx, get_u32(gs::G_MACHINE_PTR)) == 0;
  io.expect_none("the level's frames");
  return ran;
}

void LevelMachine::leave_level() {
  put_u32(gs::PLAY_PHASE + gs::PP_EXIT_REASON, 3);
  guest::cxx_vcall(ctx, gs::PLAY_PHASE, gs::PHASE_LEAVE);
}

size_t LevelMachine::lines_with(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void LevelMachine::played() {
  using namespace guest;
  const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
  ASSERT_TRUE(frames(30));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  EXPECT_GE(get_u32(mem_load32(VM_BASE)), 1u) << "the timer fired";
  EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, 30u) << "a frame's chain left unended";
}

u64 LevelMachine::played_vif1(std::string* err) {
  using namespace guest;
  const u64 before = dmac_stats.qwords[1];
  testing::internal::CaptureStderr();
  played();
  const std::string lines = testing::internal::GetCapturedStderr();
  if (err != nullptr) *err = lines;
  const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD);
  EXPECT_EQ(get_u32(vif1 + DPK_DONE_COUNT), get_u32(vif1 + DPK_KICK_COUNT));
  return dmac_stats.qwords[1] - before;
}

u32 LevelMachine::room_batch(u32 i) {
  using namespace guest;
  const u32 room = get_u32(get_u32(get_u32(WORLD_STATE + WS_DATA) + WD_ITEMS));
  const u32 root = get_u32(room + WI_DRAW_ROOT);
  EXPECT_EQ(get_u32(root + NODE_CHILD_COUNT), test::ROOM_SURFACE_COUNT);
  const u32 res = get_u32(get_u32(root + NODE_CHILDREN + 4 * i) + WDN_RES);
  return res == 0 ? 0 : get_u32(get_u32(get_u32(res + DRES_ENTRIES)) + DBS_BATCHES);
}

bool LevelMachine::ring_refers_to(u32 data, u32 qwords) {
  const u32 vif1 = mem_load32(guest::DPK_VIF1_CONTEXT_WORD);
  const u32 base = mem_load32(vif1 + guest::DPK_BUF_BASE) & guest::DPK_PHYSICAL_MASK,
            bytes = mem_load32(vif1 + guest::DPK_SIZE_BYTES);
  for (u32 q = base; q + 16 <= base + bytes; q += 16) {
    const u32 tag = mem_load32(q), id = tag & guest::DMATAG_ID_MASK;
    if ((id == guest::DMATAG_REF || id == guest::DMATAG_CALL) && (tag & 0xffff) == qwords &&
        mem_load32(q + 4) == data)
      return true;
  }
  return false;
}

}  // namespace level_fixture
