// Front end: the localised string banks, the background music requests and the preset flag
// setters.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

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

}  // namespace guest
