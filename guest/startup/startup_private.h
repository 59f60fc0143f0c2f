// What the start-up module keeps to itself: the guest entries of the functions it calls that
// are not translated yet (reached by guest address), the game data it dispatches through, and
// the virtual-call helpers.
#pragma once
#include <initializer_list>

#include "guest/display/display.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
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

// ---- functions called by guest address ----
// Engine services.
constexpr u32 FSM_GLOBAL_SET = 0x12a6f0;
// Display and render state.
constexpr u32 RLIST_RESET_ALL = 0x1f2240;
// Game state, profile, registry.
constexpr u32 STATE_PLAYER_OF_PAD = 0x1531a0, STATE_TEST_FLAGS = 0x1531f0,
              STATE_GET_PROFILE = 0x1535c0;
constexpr u32 PROFILE_RUN_BEGIN = 0x153f10, PROFILE_RUN_END = 0x153fe0,
              PROFILE_ENTRY_AT_COUNT = 0x154200, PROFILE_RUN_ADVANCE = 0x1544d0,
              PROFILE_RUN_RETRY = 0x154990, PROFILE_ENTRY_FORMAT_PATH = 0x154ea0;
constexpr u32 FIELD_SET_W48 = 0x154f90, GET_FIELD0 = 0x147420;
// World, pools, scenes.
constexpr u32 POOL_STEP_ALL = 0x144ba0, OBJSLOT_STEP_ALL = 0x1468f0;
constexpr u32 WORLD_WAIT_DONE = 0x224240, DRAW_WORLD_UPDATE = 0x22d6a0;
constexpr u32 SEQ_MIN_FADE_LEVEL = 0x1d83e0, SEQ_ANY_SCENE_FLAG08 = 0x1d8490,
              SEQ_SKIP_SCENES = 0x1d9080, SEQ_LONG_SCENE_RUNNING = 0x1d9120;
constexpr u32 VIEW_SLOT_POSITION = 0x29ea00;  // the HUD's panel position of an object
// Game state, profile and cues used by the pause and the controls.
constexpr u32 STATE_SET_PAIR10 = 0x153130, STATE_GET_PAIR10 = 0x153160;
constexpr u32 PROFILE_SNAPSHOT_WORK = 0x154270, PROFILE_ENTRY_SET_BYTE111 = 0x154f40;
constexpr u32 EVLOG_FLUSH = 0x155c70;
constexpr u32 SEQ_FRAME_UPDATE = 0x1d96c0;
// The large object's event queue and the flag arrays of the state machines.
constexpr u32 LOBJ_EVENT_POST = 0x174160, LOBJ_EVENT_FIRE_KIND = 0x174510;
constexpr u32 NATIVE_BYTEARRAY_SET = 0x1aec20;
// Sound and movies.
constexpr u32 SOUND_IS_GLOBAL_PAUSED = 0x265d10, SOUND_CATEGORY_SET_PAUSED = 0x265e20,
              SOUND_CATEGORY_SET_VOLUME = 0x265e90;
constexpr u32 MOVIE_PAUSE = 0x28e5c0;
constexpr u32 SOUND_RESET = 0x265a80, SOUND_STOP_GROUP = 0x265c10, SOUND_STREAM_BUSY = 0x266280,
              SOUND_CHANNELS_FADE_OUT = 0x2679c0, SOUND_SET_STREAM_ENABLE = 0x267b10;
constexpr u32 MOVIE_SET_FLAG = 0x28e930, MOVIE_GET_TIME = 0x28ea70, MOVIE_OPEN = 0x28f5d0,
              MOVIE_IS_DONE = 0x28f690, MOVIE_POLL_INPUT = 0x28f750, MOVIE_CLOSE = 0x28f9e0,
              MOVIE_SET_FADE = 0x28fa10;
// Text, widgets and menus.
constexpr u32 TEXT_SELECT_FONT = 0x1e3230, TEXT_FONT_LINE_HEIGHT = 0x1e3240,
              TEXT_FONT_IS_LOADED = 0x1e3590, TEXT_RESET_LAYOUT = 0x1e3640,
              TEXT_BIND_FONT = 0x1e3660, TEXT_LAYOUT = 0x1e3680, TEXT_DRAW = 0x1e3700,
              TEXT_MEASURE = 0x1e3790;
constexpr u32 WIDGET_CTOR = 0x1e5930, WIDGET_SET_WORD20 = 0x1e5cb0, WIDGET_SET_WORD28 = 0x1e5cc0,
              WIDGET_SET_BYTE2647 = 0x1e5d20, WIDGET_SET_BYTE2649 = 0x1e5d30,
              WIDGET_SET_W2592 = 0x1e5d90, WIDGET_SET_IMAGE_SIZE = 0x1e5db0,
              WIDGET_SET_BYTE2645 = 0x1e5dd0, WIDGET_GET_FADE = 0x1e5e20,
              WIDGET_ADD_ITEM = 0x1e5e30, WIDGET_SELECT_ITEM = 0x1e5ef0,
              WIDGET_DRAW = 0x1e6180, WIDGET_CLOSE = 0x1e62f0;
constexpr u32 UI_STRING_GET = 0x290c50;
// Further widget operations, the message-box fit, the text module's height measure.
constexpr u32 WIDGET_SET_INPUT_MODE = 0x1e5c10, WIDGET_CLEAR_ITEMS = 0x1e5c20,
              WIDGET_SET_CAPTION = 0x1e5ca0, WIDGET_SET_BYTE2646 = 0x1e5de0,
              WIDGET_SET_BYTE2656 = 0x1e5df0, WIDGET_SET_ALPHA = 0x1e5e00,
              WIDGET_SET_OPEN_LISTENER = 0x1e5f70, WIDGET_SET_CLOSE_LISTENER = 0x1e5f80,
              WIDGET_OPEN = 0x1e62a0, WIDGET_SET_EXCLUDED_SLOT = 0x1e97c0;
constexpr u32 WIDGET_PANEL_LAYOUT = 0x2cac90;
constexpr u32 TEXT_LAYOUT_MARKUP = 0x1e3280;
constexpr u32 WIDGET_PANEL_CTOR = 0x2cab00, WIDGET_PANEL_SETUP = 0x2cab70;
constexpr u32 MENU_SET_MODE = 0x2a9640, MENU_WIDGET_CTOR = 0x2dc440, MENU_OBJECT_CTOR = 0x2e10f0,
              MENU_SINGLETON_GET = 0x2e21b0, MENU_RESET_STATE_RECORDS = 0x2e5600;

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
inline bool scene_running(GuestContext& c) {
  return ps2_invoke<u32>(c, SEQ_ANY_SCENE_FLAG08) != 0;
}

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
