// Front end: the localised string banks, the background music requests and the preset flag
// setters.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// A time step as the front end takes it: a negative or NaN time is no time, so that every
// fade, timer and task keeps what it holds.
inline f32 fe_frame_time(f32 dt) { return dt > 0.0f ? dt : 0.0f; }

// ---- string banks ----
constexpr u32 UI_BANK_COUNT = 0x39a1b4, UI_BANK_TABLE = 0x39a1b8;  // StringBankTable at +0
constexpr u32 UI_BANK_BYTES = 12, UI_BANK_VARIANTS = 3;
// StringBlock: the last entry's index, then the entries (id form 8 bytes, name form 16).
constexpr u32 SB_LAST = 12, SB_ENTRIES = 16;
constexpr u32 SB_ID_BYTES = 8, SB_ID_OFFSET = 4, SB_NAME_BYTES = 16, SB_NAME_OFFSET = 12;
constexpr u32 RESOURCE_DATA = 20;  // a resource record's data
// The fallback string and the log formats (game data).
constexpr u32 UI_STRING_FALLBACK = 0x388fd0, UI_FMT_NO_BLOCK = 0x388ff0,
              UI_FMT_NO_ID = 0x389030, UI_FMT_NO_STRING = 0x389080;

void ui_string_banks_init(GuestContext& c, s32 count);
u32 ui_string_bank_set(GuestContext& c, s32 bank, u32 directory, s32 key0, s32 key1, s32 key2);
void ui_string_banks_clear(GuestContext& c);
s32 ui_string_bsearch_id(GuestContext& c, u32 entries, s32 lo, s32 hi, u32 id);
s32 ui_string_bsearch_name(GuestContext& c, u32 entries, s32 lo, s32 hi, u32 name);
u32 ui_string_get(GuestContext& c, s32 bank, u32 id);
u32 ui_string_get_by_name(GuestContext& c, s32 bank, u32 name);
u32 ui_string_get_variant(GuestContext& c, s32 bank, u32 id, s32 variant);
u32 ui_string_find(GuestContext& c, s32 bank, u32 id);
u32 ui_string_lookup(GuestContext& c, u32 table, s32 bank, s32 variant, u32 id);

// ---- music requests and flag setters ----
constexpr u32 MUSIC_LAST_REQUEST = 0x5ca450;
constexpr u32 MUSIC_ACTIONS = 0x38cd80, MUSIC_ACTION_COUNT = 11;  // jump table of the game
constexpr u32 MUSIC_REQUEST_ENTRY = 0x2e0870, MUSIC_REQUEST_END = 0x2e0b10;
constexpr u32 FLAG_VAR_NAME = 0x38cd60;  // name of the engine variable that presets the flag

void music_request(GuestContext& c, s32 request);
void music_stop_now(GuestContext& c);
void music_request_reset(GuestContext& c);
void flag_init_from_var(GuestContext& c, u32 flag);
void flag_set(GuestContext& c, u32 flag, u32 value);

// ---- movie player, frame drawing, movie system and the decoder entries ----
// MoviePlayer, the one player record.
constexpr u32 MOVIE_PLAYER = 0x5c6f00;
constexpr u32 MP_HANDLE = 0, MP_SURFACE = 128, MP_FRAME_BUFFER = 256, MP_X = 260, MP_Y = 264,
              MP_WIDTH = 268, MP_HEIGHT = 272, MP_MOVIE_WIDTH = 276, MP_HALF_HEIGHT = 280,
              MP_BUFFER_SIZE = 284, MP_SUPPRESS = 288, MP_PAUSED = 289;
constexpr u32 MOVIE_SURFACE_PIXELS = 32;  // Surface word with the pixels' guest address
constexpr u32 MOVIE_BUFFER_BYTES = 0x140000;
// Movie globals.
constexpr u32 MOVIE_ARENA_USED = 0x5c7080, MOVIE_ARENA_SIZE = 0x5c7084,
              MOVIE_ARENA_BASE = 0x5c7088, MOVIE_ARENA_TOP = 0x5c708c;
constexpr u32 MOVIE_ARENA_BYTES = 0x1a9400;
constexpr u32 MOVIE_FADE_LEVEL = 0x5c7090, MOVIE_FADE_TARGET = 0x5c7094,
              MOVIE_FADE_RATE = 0x5c7098, MOVIE_MASTER_VOLUME = 0x5c709c,
              MOVIE_EVENT_RECORD = 0x5c70a0;
// The decoder record at a handle: the words the player reads.
constexpr u32 BK_WIDTH = 0, BK_HEIGHT = 4, BK_FRAMES = 8, BK_CURRENT = 12, BK_RATE_NUM = 20,
              BK_RATE_DEN = 24, BK_STOP = 28, BK_TRACKS = 208, BK_RECORD_BYTES = 224;
constexpr u32 BINK_OPEN_PLAY = 0x4000, BINK_OPEN_PROBE = 0x4400, BINK_OPEN_NO_SOUND = 0x400;
constexpr u32 BINK_MAX_TRACKS = 8;
// Game data the movie code reads.
constexpr u32 MOVIE_OFF_VAR = 0x388f78;       // engine variable that switches movies off
constexpr u32 MOVIE_MEDIA_BYTE = 0x373860;    // chooses between the two path forms
constexpr u32 MOVIE_PATH_FMT_A = 0x388f00, MOVIE_PATH_FMT_B = 0x388f20;
constexpr u32 MOVIE_FMT_OPENING = 0x388f40, MOVIE_FMT_OPENED = 0x388f58,
              MOVIE_FMT_OPEN_FAILED = 0x388f60, MOVIE_FMT_INIT = 0x388f90,
              MOVIE_FMT_READY = 0x388fa8, MOVIE_FMT_NO_IOP_MEMORY = 0x388e80,
              MOVIE_FMT_IOP_FAILED = 0x388ee0, MOVIE_FMT_SOUND_FAILED = 0x388eb0;
constexpr u32 MOVIE_TIME_STEP = 0x399964;     // the frame timer's time step (f32)
constexpr u32 MOVIE_ASSIGNMENT = 0x399dd4;    // controller-assignment object pointer
constexpr u32 MOVIE_PATH_BYTES = 512;
constexpr u32 MOVIE_SKIP_MASK_A = 0x100, MOVIE_SKIP_MASK_B = 0x10;
constexpr u32 PAD_SLOT_BUTTON = 64, ASSIGN_PLAYER_SLOT = 68;  // virtual slots
constexpr u32 MOVIE_IOP_SOUND_ROUTINE = 0x28e008;
constexpr u32 MOVIE_MEM_ALLOC_ENTRY = 0x28f3b0, MOVIE_MEM_FREE_ENTRY = 0x28f400;
// Result codes of open, update and play.
constexpr s32 MOVIE_PLAYING = 0, MOVIE_ENDED = 1, MOVIE_SKIPPED = 2, MOVIE_FAILED = 3;
// Corner record of a movie sprite.
constexpr u32 MC_X = 0, MC_Y = 2, MC_COLOUR = 4, MC_U = 8, MC_V = 10, MC_BYTES = 12;

s32 movie_open(GuestContext& c, u32 name, u32 record);
s32 movie_open_simple(GuestContext& c, u32 name);
s32 movie_play(GuestContext& c, u32 name);
s32 movie_update(GuestContext& c);
u32 movie_skip_requested(GuestContext& c, u32 players_only);
void movie_close(GuestContext& c);
void movie_release(GuestContext& c);
void movie_pause(GuestContext& c, u8 pause);
void movie_set_suppress(GuestContext& c, u8 suppress);
u32 movie_get_suppress(GuestContext& c);
void movie_fade_volume(GuestContext& c, f32 target, f32 duration);
void movie_apply_volume(GuestContext& c, f32 volume);
void movie_set_master_volume(GuestContext& c, f32 factor);
f32 movie_frame_rate(GuestContext& c);
f32 movie_time(GuestContext& c);
f32 movie_time_left(GuestContext& c);
void movie_layout_rect(GuestContext& c);
u32 movie_make_path(GuestContext& c, u32 out, u32 name, u32 size);
s32 movie_open_file(GuestContext& c, u32 name);
void movie_select_audio_track(GuestContext& c, u32 name);
s32 movie_frame_step(GuestContext& c);
s32 movie_decode_frame(GuestContext& c);
void movie_draw_frame(GuestContext& c, s32 x, s32 y, s32 width, s32 height);
void movie_draw_sprite(GuestContext& c, u32 surface, u32 a, u32 b);
void movie_render_begin(GuestContext& c);
void movie_render_end(GuestContext& c);
u32 movie_system_init(GuestContext& c);
u32 movie_sound_init(GuestContext& c);
void movie_iop_start(GuestContext& c);
void movie_iop_module_load(GuestContext& c);
u32 movie_mem_alloc(GuestContext& c, u32 size);
void movie_mem_free(GuestContext& c, u32 address);
u32 movie_mem_free_bytes(GuestContext& c);
u32 movie_mem_top(GuestContext& c);

namespace movie_impl {
bool movies_off(GuestContext& c);
}

// The decoder's entries, served by the host's movie decoder.
u32 bink_open(GuestContext& c, u32 path, u32 flags);
void bink_close(GuestContext& c, u32 handle);
u32 bink_last_error(GuestContext& c);
void bink_select_tracks(GuestContext& c, u32 count, u32 ids);
u32 bink_track_id(GuestContext& c, u32 handle, u32 index);
void bink_pause(GuestContext& c, u32 handle, u8 pause);
void bink_set_track_volume(GuestContext& c, u32 handle, u32 track, s32 volume);
u32 bink_should_wait(GuestContext& c, u32 handle);
void bink_decode_frame(GuestContext& c, u32 handle);
u32 bink_copy_frame(GuestContext& c, u32 handle, u32 dest, s32 pitch, u32 height, u32 x, u32 y,
                    u32 format);
void bink_advance_frame(GuestContext& c, u32 handle);
void bink_set_allocator(GuestContext& c, u32 alloc, u32 release);
u32 bink_iop_buffer_size(GuestContext& c, u32 mode);
u32 bink_iop_open(GuestContext& c, u32 a, u32 b, u32 buffer, u32 d);
void bink_iop_set_levels(GuestContext& c, u32 a, u32 b, u32 c2, u32 d, u32 e);
u32 bink_sound_output_open(GuestContext& c, u32 routine, u32 n);
void bink_iop_module_load(GuestContext& c);

}  // namespace guest
