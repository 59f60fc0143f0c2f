// What the start-up module keeps to itself: the game data it dispatches through, the slots of
// the objects it calls through their tables of virtual operations, and small shared helpers.
#pragma once
#include <initializer_list>

#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/sequencer/sequencer.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "guest/tables/tables.h"

namespace guest {
namespace startup {

// ---- game data read at run time ----
constexpr u32 START_PARAMS = 0x366c88;     // the start-up parameter record
constexpr u32 APP_START_TEXT = 0x366cb0;   // text handed to GameApp slot +8
constexpr u32 DEFAULT_ROOT = 0x366cd8;     // default data path
constexpr u32 PHASE_TABLE = 0x366c70;      // phase index -> case, six entries
constexpr u32 VAR_CLAMP_30 = 0x366ce0;     // names of engine variables
constexpr u32 VAR_FLAG = 0x366cf0;
constexpr u32 VAR_FLOW = 0x366d08;
constexpr u32 EXIT_TABLE = 0x366d20;       // exit reason -> case, six entries
constexpr u32 HUD_TABLE = 0x366d40;        // play state -> HUD case, ten entries
constexpr u32 STATE_TABLE = 0x366d70;      // play state -> step case, ten entries
constexpr u32 TRANSITION_TABLE = 0x366da0; // transition kind -> case, seven entries
constexpr u32 OPEN_LISTENER_PMF = 0x35b360, CLOSE_LISTENER_PMF = 0x35b370;  // 12 bytes each
constexpr u32 PAD_CALLBACK_PAUSE = 0x127980, PAD_CALLBACK_CHANGE = 0x127a10,
              PAD_CALLBACK_SELECT = 0x127a20;
constexpr u32 MSG_BANK = 3, MSG_1_ENTRY = 33, MSG_2_ENTRY = 46, MSG_3_ENTRY = 43;
constexpr u32 POOL_3A99E0 = 0x3a99e0;
// The text module's layout state: colour, box.
constexpr u32 TEXT_COLOUR = 0x3eecec, TEXT_BOX_X = 0x3eecf4, TEXT_BOX_Y = 0x3eecf8,
              TEXT_BOX_W = 0x3eecfc, TEXT_BOX_H = 0x3eed00;

// Widget slots.
constexpr u32 WIDGET_UPDATE = 12;
// Menu widget and menu object slots.
constexpr u32 MENU_RESET = 12, MENU_UPDATE = 16, MENU_DRAW = 20, MENU_OPEN = 24,
              MENU_RELEASE = 32, MENU_ACTIVE = 48, MENU_FADE = 60, MENU_OWNER_KEY = 64;
// Menu (overlay) slots used by the pause and the leave requests: close, owner key of the
// pause menu, and the test whether an open menu keeps the game as it is.
constexpr u32 MENU_CLOSE = 28, MENU_SET_OWNER = 36, MENU_KEEP = 52;
// The selected pad of the pad device (-1 = none); the movie state that means none is open.
constexpr u32 PAD_SELECTED = PAD_DEVICE + 4;
constexpr u32 MOVIE_NONE = 6;
// Listener records (20 bytes): table, target, a 12-byte member-function record.
constexpr u32 LISTENER_TARGET = 4, LISTENER_PMF = 8;
// Pad slot slots.
constexpr u32 PAD_HELD = 32, PAD_QUERY_A = 40, PAD_QUERY_B = 44, PAD_SET_MODE = 56,
              PAD_PRESSED = 64, PAD_CLEAR = 72;
constexpr u32 PAD_BUTTON_START = 16, PAD_BUTTON_SKIP = 256;
// Player objects (table of virtual operations at +24).
constexpr u32 PLAYER_VTABLE = 24, PLAYER_JOIN_PAD = 504;
constexpr u32 PLAYER_FLAGS_A = 489, PLAYER_FLAGS_B = 494, PLAYER_WORD_2268 = 2268;

// True while a scene of kind 3 with its flag bit runs.
inline bool scene_running(GuestContext& c) { return seq_any_scene_flag08(c) != 0; }

// The destructor shape of the game's classes: nothing for a null object; the tables of virtual
// operations stored from the most derived class to the base; the object is returned. The
// deleting form (flag > 0) would free the object with the game's operator delete, whose guest
// entry no module gives; every object of the classes destroyed here is a static member of the
// phase machine, never a heap block.
inline u32 destroy_object(u32 object, std::initializer_list<u32> vtables) {
  if (object == 0) return 0;
  for (u32 vt : vtables) mem_store32(object, vt);
  return object;
}

}  // namespace startup
}  // namespace guest
