// What the level driver, the keyed resource directory, the class factory and the global object
// list keep to themselves: the game data they read, the static objects they reach, and the
// script system's callbacks that the level load installs by guest address.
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
constexpr u32 OBJ_SCRIPT_INSTANCE = 196;  // the embedded script instance

// The script system's object resolver and bind callback (guest functions named by address).
constexpr u32 SCRIPT_RESOLVE_CREATE = 0x1a3330, SCRIPT_BIND_LINK = 0x1a3340;

}  // namespace startup

// Routines of other libraries, declared here: their headers' names clash with the world's and
// the controller set's, which the level driver includes.
void ui_screen_table_clear(GuestContext& c);
void ui_register_natives(GuestContext& c);
void objkind_module_reset(GuestContext& c);
void objlist_pool_init(GuestContext& c);
}  // namespace guest
