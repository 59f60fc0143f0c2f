// What the level driver, the keyed resource directory, the class factory and the global object
// list keep to themselves: the game data they read, and the guest entries of the routines of
// other modules that they call while those are not translated.
#pragma once
#include "guest/startup/startup_private.h"

namespace guest {
namespace startup {

// ---- game data ----
// Log formats of the level load (logged with log_printf).
constexpr u32 FMT_LEVEL_LOAD = 0x36fdb0, FMT_LEVEL_DIRECTORY = 0x36fdd0,
              FMT_LEVEL_NO_GROUP = 0x36fe00, FMT_LEVEL_WORLD = 0x36fe40,
              FMT_LEVEL_SCRIPT = 0x370400, FMT_LEVEL_TRIGGERS = 0x370440,
              FMT_LEVEL_EFFECTS = 0x370490, FMT_LEVEL_LOADED = 0x3704e0,
              FMT_PACK_FAILED = 0x3705a0, FMT_SECOND_PACK = 0x3705e8;
// Level start's messages and the free-memory report.
constexpr u32 FMT_LEVEL_WAIT = 0x370510, FMT_LEVEL_SETTLED = 0x370530, FMT_LEVEL_FREE_KB = 0x370550;
// Names of engine variables and of script functions.
constexpr u32 VAR_LEVEL_BY_WORLD = 0x370478, VAR_CLEAR_COLOUR = 0x3704d0;
constexpr u32 SCRIPT_FN_LEVEL_START = 0x3704f8, SCRIPT_FN_REPLAY = 0x370570;
// Keyed resource directory: the unknown-type format, the data-block signature and its formats.
constexpr u32 FMT_RES_UNKNOWN_TYPE = 0x370600, RES_BLOCK_SIGNATURE = 0x3705f8,
              FMT_RES_BLOCK_VERSION = 0x370650, FMT_RES_BLOCK_SIGNATURE = 0x370680;

// Static objects whose operation +20 the module resets call (table of virtual operations at +0).
constexpr u32 FRAME_CALLBACKS = 0x3a9790, REC56_MANAGER = 0x5c7210, VIEW_CALLBACKS = 0x3a9740,
              POOL_3A9A30 = 0x3a9a30;
constexpr u32 STATIC_RESET = 20;
// The world's object pools.
constexpr u32 POOL_188 = 0x3a99e0, POOL_272 = 0x3a9760, POOL_384 = 0x3a9710, POOL_144 = 0x3a97b0,
              POOL_50EE30 = 0x50ee30;

// GameApp slots used here.
constexpr u32 APP_LEVEL_CLEAR = 16, APP_LEVEL_REWIND = 20, APP_PLAY_START = 24, APP_WAIT_FRAME = 36;

// The selected level record (category 14) and the fields read from it.
constexpr u32 LVL_SPAWN_B = 128, LVL_SPAWN_C = 132, LVL_POOL_188 = 136, LVL_POOL_272 = 140,
              LVL_POOL_384 = 144, LVL_POOL_144 = 148, LVL_EFFECTS = 152, LVL_SPAWN_A = 156;
constexpr u32 G_LEVEL_TABLE_LOADED = GP - 31512;  // u8: the level table (category 14) is loaded
constexpr u32 G_REFRESH_RATE = GP - 30492;        // f32: frames per second
constexpr u32 G_VIEW_RIG = GP - 31024;            // u32: the rig of the view being drawn
constexpr u32 G_DRAW_RES_AUX = GP - 29516;        // u32: aux word of the draw resource prepared
constexpr u32 G_TICKLIST_BYTE = GP - 30748;       // u8: cleared with the tick list

// The camera rig (entry 0 of the one-slot object table).
constexpr u32 RIG_DEPTH = 4, RIG_VIEW_MATRIX = 1632, RIG_SCREEN_RECT = 1888, RIG_VIEW = 3744,
              RIG_FLAGS = 3860;
constexpr u8 RIG_FLAG_DRAWN = 0x08;
constexpr u32 OBJ_POSITION = 112;
constexpr u32 OBJ_SCRIPT_INSTANCE = 196;  // the embedded script instance

// ---- functions called by guest address ----
// Engine, text and strings.
constexpr u32 TEXT_SET_FONT = 0x1e31c0, TEXT_INIT = 0x1e31e0, FONT_LOAD = 0x1e5430,
              FONT_CLEAR = 0x1e5690;
constexpr u32 UI_STRING_BANK_SET = 0x2909b0, UI_STRING_BANKS_CLEAR = 0x290a70,
              UI_SCREEN_TABLE_CLEAR = 0x2cb770, UI_REGISTER_NATIVES = 0x2cb900;
constexpr u32 SAVE_SET_BUFFER = 0x1d65d0;
// Game state and profile.
constexpr u32 STATE_GET_W08 = 0x1530f0, PROFILE_SLOTS_RESET = 0x153dc0,
              PROFILE_GET_B165C = 0x153ef0, FIELD4_GET = 0x13ab50;
constexpr u32 EVENTLOG_ALLOC = 0x155840, EVENTLOG_START = 0x155870, EVENTLOG_TICK = 0x155c60,
              EVENTLOG_WRITE_FILE = 0x155c70;
// Object pools, collision and the world.
constexpr u32 POOL_INIT_144490 = 0x144490, POOL_CREATE_1448F0 = 0x1448f0,
              POOL_CREATE_143BD0 = 0x143bd0, POOL384_CREATE = 0x142ea0,
              POOL_CREATE_1445F0 = 0x1445f0, POOL384_BEGIN = 0x143140;
constexpr u32 MOD_RESET_144B70 = 0x144b70, MOD_RESET_143D00 = 0x143d00,
              MOD_RESET_1430E0 = 0x1430e0, MOD_RESET_143B80 = 0x143b80;
constexpr u32 POOL_UPDATE_1443D0 = 0x1443d0, POOL_UPDATE_1458B0 = 0x1458b0,
              POOL_UPDATE_1431A0 = 0x1431a0, POOL_UPDATE_1447E0 = 0x1447e0;
constexpr u32 POOL_DRAW_143DF0 = 0x143df0, POOL_DRAW_143B10 = 0x143b10;
constexpr u32 WORLD_MODULE_INIT = 0x2236f0, WORLD_UNLOAD = 0x2239f0, WORLD_RESET_STATE = 0x223a50,
              WORLD_ITEMS_RESET = 0x223a60, WORLD_LOAD = 0x223ab0, WORLD_UPDATE_ALL = 0x223cd0,
              WORLD_VIEW_BEGIN = 0x223d50, WORLD_VIEW_SETUP = 0x223d90,
              WORLD_BG_DRAW = 0x223e20, WORLD_DRAW = 0x224030, WORLD_SUB_STATE_IS0 = 0x224350,
              WORLD_SUB_STATE_IS1 = 0x224860, WORLD_BG_GET = 0x224a90,
              WORLD_CLEAR_COLOR = 0x224ae0, WORLD_WAIT_BEGIN = 0x224e60;
// Controllers and the object-slot table.
constexpr u32 OBJSLOT_GET = 0x146850, OBJSLOT_COUNT = 0x146890, OBJSLOT_INIT = 0x1468a0,
              CTRL_SYNC_FROM_MATRIX = 0x14b930, CTRLSET_FOCUS_GET = 0x14c480,
              CTRL_UPDATE_14DBD0 = 0x14dbd0, MOD_INIT_14DE50 = 0x14de50;
// Script object types, natives and the trigger definitions.
constexpr u32 HANDLE_RELEASE_ALL = 0x15ca40, MOD_INIT_15C4D0 = 0x15c4d0,
              MOD_INIT_15AEE0 = 0x15aee0, MOD_INIT_15E0C0 = 0x15e0c0,
              MOD_RESET_15AD10 = 0x15ad10, MOD_INIT_15B320 = 0x15b320,
              MOD_UPDATE_15B010 = 0x15b010, MOD_UPDATE_15B450 = 0x15b450,
              MOD_UPDATE_15C630 = 0x15c630, MOD_UPDATE_15E190 = 0x15e190;
constexpr u32 MOD_RESET_1688B0 = 0x1688b0, MOD_RESET_165970 = 0x165970,
              MOD_RESET_165B00 = 0x165b00, MOD_INIT_165A60 = 0x165a60,
              MOD_UPDATE_168910 = 0x168910, SPAWN_TABLE_INIT = 0x1686f0;
constexpr u32 MOD_INIT_192470 = 0x192470, MOD_INIT_188950 = 0x188950, MOD_UPDATE_188AB0 = 0x188ab0;
constexpr u32 LOBJ_SET_SCALE = 0x17ae20;
constexpr u32 MOD_RESET_13B880 = 0x13b880, MOD_INIT_1392F0 = 0x1392f0, MOD_INIT_12CAC0 = 0x12cac0;
constexpr u32 TICKLIST_CLEAR = 0x29a8f0, TICKLIST_RUN = 0x29a900, MOD_INIT_29E1A0 = 0x29e1a0,
              MOD_UPDATE_29E410 = 0x29e410, MOD_DRAW_29E8A0 = 0x29e8a0,
              POOL_UPDATE_299BB0 = 0x299bb0, MOD_RESET_2A2BD0 = 0x2a2bd0;
constexpr u32 MOD_INIT_2C8440 = 0x2c8440, MOD_UPDATE_2C8510 = 0x2c8510;
constexpr u32 NATIVES_REGISTER_ALL_CLASSES = 0x1a9b20;
// Pooled records and tasks.
constexpr u32 REC_POOLS_RESET = 0x244a40, MOD_UPDATE_244B90 = 0x244b90,
              MOD_INIT_23F0F0 = 0x23f0f0, REC_TASK_POOL_INIT = 0x24d210,
              REC_TASK_ATTACH = 0x24d2f0, REC_TASK_ALLOC = 0x24d670,
              REC_TASK_STEP_ALL = 0x24d6d0, TASK_INIT_RATIO = 0x2937d0;
constexpr u32 CAMERA_MATRIX_TO_INT_A = 0x24e2b0, CAMERA_MATRIX_TO_INT_B = 0x24e380;
// Render lists, models, effects and the VU1 renderers.
constexpr u32 MOD_INIT_1EC930 = 0x1ec930, MOD_UPDATE_1EC920 = 0x1ec920,
              RLIST_UPDATE_1F2720 = 0x1f2720, DTYPE_SET_CURRENT = 0x1f27c0,
              RLIST_DRAW_1F2EF0 = 0x1f2ef0;
constexpr u32 MOD_INIT_2209E0 = 0x2209e0, MOD_INIT_230E90 = 0x230e90,
              DRAW_RES_PREPARE_ONCE = 0x22f250;
constexpr u32 PTCL_SYSTEM_SETUP = 0x1fe160, MOD_UPDATE_1FE870 = 0x1fe870;
constexpr u32 VU1DRAW_C_CLEAR_FLAG = 0x254db0, MOD_DRAW_255330 = 0x255330,
              MOD_DRAW_255970 = 0x255970, MOD_UPDATE_253EA0 = 0x253ea0,
              MOD_UPDATE_256240 = 0x256240, MOD_UPDATE_256360 = 0x256360,
              MOD_DRAW_259B00 = 0x259b00, VU1DRAW_H_SET_VALUE = 0x259d40,
              MOD_DRAW_259D50 = 0x259d50, MOD_UPDATE_25A5D0 = 0x25a5d0,
              VU1DRAW_M_INIT = 0x260b90, MOD_DRAW_260FC0 = 0x260fc0;
constexpr u32 FXA_SET_DEF = 0x26c8d0, FXB_INIT = 0x26e070, MOD_UPDATE_26F0C0 = 0x26f0c0,
              MOD_UPDATE_2723C0 = 0x2723c0, MOD_RESET_2724E0 = 0x2724e0;
// Scene sequencer.
constexpr u32 MOD_RESET_1D8360 = 0x1d8360, SEQ_STEP_ALL = 0x1d96c0, SEQ_FADE_DRAW = 0x1d9900,
              SEQ_UPDATE_1D9AB0 = 0x1d9ab0;
// Sound.
constexpr u32 SOUND_SET_ENABLED = 0x2662d0, SOUND_LISTENER_SET = 0x266d20;
// Resource object constructors of other modules.
constexpr u32 RES_INIT_TYPE_101 = 0x142ce0, RES_INIT_TYPE_100 = 0x142db0,
              RES_INIT_TYPE_400 = 0x272d80, RES_INIT_TYPE_1 = 0x2738c0;
// Natives registrations by guest address, in their calling order where they are not translated.
constexpr u32 NATIVES_1AE2D0 = 0x1ae2d0, NATIVES_1A7650 = 0x1a7650, NATIVES_1AB110 = 0x1ab110,
              NATIVES_1A3220 = 0x1a3220, NATIVES_1AA420 = 0x1aa420, NATIVES_1A6DC0 = 0x1a6dc0,
              NATIVES_1AEA10 = 0x1aea10, NATIVES_1A8190 = 0x1a8190, NATIVES_1A3AC0 = 0x1a3ac0,
              NATIVES_1A9DB0 = 0x1a9db0, NATIVES_1A85F0 = 0x1a85f0, NATIVES_1A9900 = 0x1a9900,
              NATIVES_136380 = 0x136380, NATIVES_165AC0 = 0x165ac0, NATIVES_168860 = 0x168860,
              NATIVES_2DF370 = 0x2df370;
// The script system's object resolver and bind callback (guest functions named by address).
constexpr u32 SCRIPT_RESOLVE_CREATE = 0x1a3330, SCRIPT_BIND_LINK = 0x1a3340;


}  // namespace startup
}  // namespace guest
