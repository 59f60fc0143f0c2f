// The front end's game modes: the start mode (which chooses where the game goes first), the boot
// flow (region or language choice, notices, memory-card check, dialog and autoload, then the
// intro movies) and the front-end mode (the menus over a fade, the attract or requested movie,
// and the choice of the next mode). The mode manager calls each through its table of operations.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// ---- the game-mode base: the table of operations and the next mode id ----
constexpr u32 GMODE_VTABLE = 0, GMODE_NEXT = 4;
// States of a mode's ScreenFade: settled out, rising, fully shown, falling.
constexpr s32 GMODE_FADED_OUT = 0, GMODE_FADE_IN = 1, GMODE_SHOWN = 2, GMODE_FADE_OUT = 3;

// ---- FrontEndMode (52 bytes) ----
constexpr u32 FEM_FADE = 8, FEM_FADE_STATE = 8, FEM_FADE_LEVEL = 12, FEM_FADE_RATE = 20,
              FEM_PREVIOUS = 28, FEM_STATE = 32, FEM_MOVIE_STATE = 36, FEM_OUTCOME = 40,
              FEM_IDLE = 44, FEM_NO_ATTRACT = 48;
// Front-end states and movie sub-states.
constexpr s32 FEM_MENUS = 0, FEM_FADING_FOR_MOVIE = 1, FEM_MOVIE = 2, FEM_LEAVING = 3;
constexpr s32 FEM_MOVIE_PREPARE = 0, FEM_MOVIE_PLAYING = 1, FEM_MOVIE_FADING = 2,
              FEM_MOVIE_RETURN = 3;
// Outcomes (front end +40).
constexpr s32 FEM_OUTCOME_PLAY = 0, FEM_OUTCOME_AGAIN = 1, FEM_OUTCOME_QUIT = 2;
// Front-end globals and the game data it reads.
constexpr u32 FE_FADE_SECONDS = 0x39a230, FE_MOVIE_REQUEST = 0x39a234, FE_MOVIE_KEY = 0x39a238,
              FE_PROGRESSIVE_COPY = 0x39a23c, FE_SCREEN_MODE_COPY = 0x39a240;
constexpr u32 FE_NO_ATTRACT_VAR = 0x389970, FE_MOVIE_FADE_SECONDS = 0x3993a8,
              FE_MOVIE_NAME = 0x5c73e0, FE_ATTRACT_MOVIE = 0x389988;
constexpr f32 FE_ATTRACT_SECONDS = 30.0f, FE_DEFAULT_FADE_SECONDS = 0.5f;
// Music requests of the front end.
constexpr s32 FE_MUSIC_MOVIE = 8, FE_MUSIC_BACK = 9, FE_MUSIC_LEAVE = 10;
// The requested movie's record: keyed-table slot 2, key (6, request key), resource 5000.
constexpr u32 FE_MOVIE_SLOT = 2, FE_MOVIE_KEY1 = 6, FE_MOVIE_RESOURCE = 5000;

// The menu manager's mode of the title page.
constexpr s32 FEMENU_MODE_TITLE = 4;
// The application object's pointer and its display-changed operation; the tag handler word.
constexpr u32 FE_APP_POINTER = 0x399b8c, FE_APP_DISPLAY_CHANGED = 12;
constexpr u32 FE_TAG_HANDLER = 0x3eef78;
constexpr u32 FE_FRAME_STEP = 0x399964;  // f32: the last frame's time step

void frontend_init(GuestContext& c, u32 mode);
void frontend_enter(GuestContext& c, u32 mode, s32 previous);
void frontend_exit(GuestContext& c, u32 mode);
u32 frontend_update(GuestContext& c, u32 mode);
u32 frontend_frame(GuestContext& c, u32 mode);
void frontend_begin_menus(GuestContext& c, u32 mode);
u32 frontend_menus_step(GuestContext& c, u32 mode, f32 dt);
void frontend_menus_draw(GuestContext& c, u32 mode, f32 dt);
void frontend_movie_step(GuestContext& c, u32 mode, f32 dt);

// ---- StartMode (8 bytes) ----
constexpr u32 STM_OBJECT_WORD = 0x399bcc, STM_OBJECT = 0x399810, STM_ASSIGN_WORD = 0x399dd4,
              STM_ASSIGN = 0x399818;
constexpr u32 STM_ASSIGN_START = 8, STM_ASSIGN_SET_PLAY = 24;  // controller-assignment slots
constexpr u32 STM_PLAY_VAR = 0x389d28, STM_BOOT_VAR_A = 0x389d30, STM_BOOT_VAR_B = 0x389d38;
constexpr u32 STM_MEDIA_BYTE = 0x373860;
constexpr u32 STM_BUILD_WORD = 0x35b154, STM_BUILD_TEXT = 0x35b25c, STM_SUM_TEXT = 0x35b158,
              STM_SUM_EXPECTED = 0x35b258;
constexpr u32 STM_FMT_BUILD = 0x389cd0, STM_FMT_LINE = 0x389cf0, STM_FMT_SUM_BAD = 0x389d08,
              STM_FMT_SUM_GOOD = 0x389d18;
// Mode ids.
constexpr s32 GMODE_NONE = 0, GMODE_START = 1, GMODE_BOOT = 2, GMODE_FRONT_END = 3,
              GMODE_PLAY = 4;

void start_mode_init(GuestContext& c, u32 mode);
void start_mode_enter(GuestContext& c, u32 mode, s32 previous);

// ---- BootFlow (2780 bytes) ----
constexpr u32 BF_CARD_PORT = 8, BF_CARD_STEP = 12, BF_PACK_COMMON = 16, BF_PACK_LOCAL = 20,
              BF_IMAGES = 24, BF_STATE = 52, BF_DIALOG_TARGET = 56, BF_FADE = 60,
              BF_FADE_STATE = 60, BF_FADE_LEVEL = 64, BF_FADE_RATE = 72, BF_FINAL_TIMER = 80,
              BF_MESSAGE = 84, BF_WIDGET = 88, BF_PORT0_SEEN = 2756, BF_PORT1_SEEN = 2760,
              BF_SAVE_FOUND = 2764, BF_TIMER = 2768, BF_DONE = 2772, BF_MOVIE_INDEX = 2776,
              BF_BYTES = 2780;
constexpr u32 BF_IMAGE_COUNT = 6, BF_MESSAGE_BYTES = 4096;
// Boot-flow states.
constexpr s32 BF_REGION = 0, BF_LANGUAGE = 1, BF_CARD_CHECK = 2, BF_CARD_DIALOG = 3,
              BF_AUTOLOAD = 4, BF_FIRST_NOTICE = 5, BF_NO_SAVE = 6, BF_FINAL_NOTICE = 7,
              BF_COMPLETE = 8;
constexpr u32 BF_STATE_COUNT = 9, BF_FADE_STATE_COUNT = 6;
// Autoload sub-states.
constexpr s32 BF_AUTO_CHECK = 0, BF_AUTO_QUERY = 1, BF_AUTO_LOAD = 2, BF_AUTO_FINISHED = 3;
// Game data: dispatch tables, lists, texts, colours, variable names.
constexpr u32 BF_STATE_TABLE = 0x389c10, BF_DIALOG_FADE_TABLE = 0x389c90,
              BF_FINAL_FADE_TABLE = 0x389cb0;
constexpr u32 BF_INTRO_MOVIES = 0x363810, BF_TEXT_COLOUR = 0x389bf0, BF_DEBUG_VAR = 0x389bf8,
              BF_DEBUG_BYTE = 0x3993ac, BF_CARD_JOIN_TEXT = 0x389cc8;
constexpr u32 BF_COMMON_FILE = 0x389b98, BF_LOCAL_PATH_FMT = 0x389c58, BF_IMAGE_PAIRS = 0x389bc0,
              BF_FMT_LOAD_BEGIN = 0x389c40, BF_FMT_LOAD_DONE = 0x389c70;
constexpr u32 BF_GAME_STATE_OBJECT = 0x399818;
// Code ranges of the routines whose jump tables are known only by their cases' order.
constexpr u32 BF_UPDATE_ENTRY = 0x2aa5e0, BF_UPDATE_END = 0x2aa7e0;
constexpr u32 BF_DIALOG_ENTRY = 0x2ab360, BF_DIALOG_END = 0x2ab4e0;
constexpr u32 BF_FINAL_ENTRY = 0x2ab660, BF_FINAL_END = 0x2ab730;
// The data loading: keyed-table slot 1 and the resource keys.
constexpr u32 BF_KEY_SLOT = 1, BF_LOAD_BYTES = 0x100000, BF_LOAD_ALIGN = 128, BF_PATH_BYTES = 256;
constexpr s32 BF_KEY_STRINGS = 20, BF_KEY_FONTS = 21, BF_KEY_IMAGES = 23;
constexpr s32 BF_RES_STRINGS_0 = 1006, BF_RES_STRINGS_1 = 1007, BF_RES_STRINGS_2 = 1008,
              BF_RES_FONT = 6005, BF_RES_IMAGE = 7000;
// Region menu layout.
constexpr u32 BF_REGION_ROWS = 5;
constexpr s32 BF_REGION_SPAN = 320, BF_REGION_ROW = 64;
// Timers, seconds.
constexpr f32 BF_NOTICE_MIN = 3.0f, BF_NOTICE_MAX = 4.5f, BF_CARD_CHECK_SECONDS = 3.0f,
              BF_FINAL_SECONDS = 4.5f, BF_FADE_RATE_IN = 2.0f, BF_WIDGET_FADE = 0.5f;
constexpr u32 BF_CONFIRM_MASK = 0x100, BF_PAD_BUTTON_OP = 64;
// Card port status codes.
constexpr s32 BF_CARD_USABLE = 0, BF_CARD_UNUSABLE = 2, BF_CARD_FULL = 3;

void flow_init(GuestContext& c, u32 flow);
void flow_enter(GuestContext& c, u32 flow, s32 previous);
void flow_exit(GuestContext& c, u32 flow);
u32 flow_update(GuestContext& c, u32 flow);
u32 flow_load_data(GuestContext& c, u32 flow);
void flow_first_notice_step(GuestContext& c, u32 flow, f32 dt);
void flow_first_notice_draw(GuestContext& c, u32 flow);
void flow_nosave_step(GuestContext& c, u32 flow);
void flow_nosave_draw(GuestContext& c, u32 flow);
void flow_final_notice_step(GuestContext& c, u32 flow, f32 dt);
void flow_final_notice_draw(GuestContext& c, u32 flow);
// Region and language choice.
void flow_build_region_menu(GuestContext& c, u32 flow);
u32 flow_region_step(GuestContext& c, u32 flow, f32 dt);
void flow_draw_region_image(GuestContext& c, u32 flow, s32 x, s32 y, u32 colour, s32 index);
void flow_build_language_menu(GuestContext& c, u32 flow);
void flow_language_step(GuestContext& c, u32 flow, f32 dt);
// Memory-card check, dialog and autoload.
void flow_card_check_step(GuestContext& c, u32 flow, f32 dt);
void flow_card_check_draw(GuestContext& c, u32 flow);
void flow_card_dialog_step(GuestContext& c, u32 flow, f32 dt);
void flow_card_dialog_draw(GuestContext& c, u32 flow, f32 dt);
void flow_autoload_step(GuestContext& c, u32 flow);
u32 flow_card_message(GuestContext& c, u32 flow);
s32 flow_card_port_status(GuestContext& c, u32 flow, u32 port);
void flow_build_card_dialog(GuestContext& c, u32 flow);
void flow_compose_card_text(GuestContext& c, u32 flow, s32 bank, u32 id);
// Shared by the screens.
u32 flow_confirm_pressed(GuestContext& c);
void flow_enter_first_notice(GuestContext& c, u32 flow);
void flow_enter_card_check(GuestContext& c, u32 flow);
void flow_draw_page(GuestContext& c, u32 flow, u32 text);

}  // namespace guest
