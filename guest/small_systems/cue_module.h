// The sound-cue module: spoken lines (cues 0 to 73) that game objects ask for, heard one at a
// time. Each cue's definition (data-table category 23) names the lines of every character of
// the speakers, a chance, a per-character play limit, repeat and quiet times, an optional
// redirect to another cue when an ally is near and a follow-up cue spoken by the nearest ally.
// The module keeps one record per cue (enabled byte, last times, play counters), a queue of at
// most eight lines (cue_queue.h) and the one line now playing, whose sound follows its speaker.
//
// Guest entries: the definitions' loader, the record constructor (handed to the array
// construction) and the request. The rest are plain functions, called directly.
#pragma once
#include "guest/small_systems/cue_queue.h"

namespace guest {

// ---- module data ----
constexpr u32 CUE_DEF_IMAGE = 0x39a2d4, CUE_DEF_ARRAY = 0x39a2d8, CUE_PLAYING_HANDLE = 0x39a2e8,
              CUE_CLOCK = 0x39a2f0, CUE_LAST_START = 0x3994b0, CUE_PLAYING = 0x5ca420,
              CUE_LAST_POSITION = 0x5ca440;
// Game data: the two log formats, the column names of the scalar fields, the table of the
// twelve line-list column names and the separators of a line list.
constexpr u32 CUE_FMT_LOAD = 0x38caf0, CUE_FMT_ROWS = 0x38cb28, CUE_LINE_COLUMNS = 0x364840,
              CUE_LINE_SEPARATORS = 0x38cc10;
constexpr u32 CUE_COL_ID = 0x38cb38, CUE_COL_LIMIT = 0x38cb40, CUE_COL_CHANCE = 0x38cb50,
              CUE_COL_INTERVAL = 0x38cb60, CUE_COL_ALLY_RADIUS = 0x38cb70,
              CUE_COL_REDIRECT = 0x38cb80, CUE_COL_NEEDS_ALLY = 0x38cb90,
              CUE_COL_FOLLOW_RADIUS = 0x38cba0, CUE_COL_FOLLOW = 0x38cbb0,
              CUE_COL_LINKED = 0x38cbe0, CUE_COL_FOLLOW_ALWAYS = 0x38cbc0,
              CUE_COL_QUIET = 0x38cbf0;

// ---- guest entries ----
constexpr u32 CUE_DEFS_LOAD_ENTRY = 0x2de4c0, CUE_RECORD_CTOR_ENTRY = 0x2de820,
              CUE_REQUEST_ENTRY = 0x2deb30;

// ---- figures ----
constexpr u32 CUE_CATEGORY = 23, CUE_CHARACTERS = 12, CUE_MAX_LINES = 32, CUE_LINE_TEXT_BYTES = 256,
              CUE_ARRAY_HEADER = 16, CUE_ALLY_MASK = 7;
constexpr s32 CUE_BANK = 99;
constexpr f32 CUE_START_GAP = 5.0f;
constexpr u32 CUE_TIME_NEVER = 0xff7fffff;  // the most negative float: long ago

// CueDef (96 bytes, one row of category 23).
constexpr u32 CDEF_ID = 0, CDEF_LIMIT = 4, CDEF_CHANCE = 8, CDEF_INTERVAL = 12,
              CDEF_ALLY_RADIUS = 16, CDEF_REDIRECT = 20, CDEF_NEEDS_ALLY = 24,
              CDEF_FOLLOW_RADIUS = 28, CDEF_FOLLOW = 32, CDEF_LINKED = 36,
              CDEF_FOLLOW_ALWAYS = 40, CDEF_QUIET = 44, CDEF_LINES = 48, CDEF_BYTES = 96;
// CueRecord (412 bytes, one per cue): definition, enabled byte, last played, last requested,
// 32 line counters per character and the plays per character.
constexpr u32 CREC_DEF = 0, CREC_ENABLED = CUEQ_RECORD_ENABLED, CREC_LAST_PLAYED = 8,
              CREC_LAST_REQUESTED = 12, CREC_COUNTERS = 16, CREC_PLAYS = 400,
              CREC_BYTES = CUEQ_RECORD_BYTES;
// What the module reads of a speaker's definition record besides its side: the character index
// (0 to 11; negative when the speaker has no lines).
constexpr u32 CUE_SPEAKER_CHARACTER = 188;

// Loads the definitions from a table image; 1, or 0 when the image is refused.
u32 cue_defs_load(GuestContext& c, u32 image);
// The definitions forgotten with the memory they lay in: their category and array name nothing.
void cue_defs_forget(GuestContext& c);
void cue_def_init(GuestContext& c, u32 def);
// Builds the 74 records, empties the queue, resets the clock and enables the module.
void cue_records_init(GuestContext& c);
u32 cue_record_ctor(GuestContext& c, u32 record);
void cue_enable(GuestContext& c);
// Stops the playing line, empties the queue, resets the clocks and disables the module.
void cue_disable(GuestContext& c);
// May queue a line of cue `cue` for `speaker` and a follow-up line for its nearest ally.
void cue_request(GuestContext& c, u32 speaker, s32 cue);
// Advances the clock, follows or releases the playing line and starts the next queued one.
void cue_tick(GuestContext& c, f32 dt);

// The record of cue `cue` (0 when the index is out of range or no records are built).
u32 cue_record(s32 cue);
// 1 and the chosen line in *out (a guest word), or 0.
u32 cue_choose_line(GuestContext& c, u32 speaker, s32 cue, u32 out);
void cue_count_play(GuestContext& c, u32 speaker, s32 cue, s32 line);
// The events of the list text that exist in the cue bank, at most `max`, into the words at
// `out`; their count.
s32 cue_parse_lines(GuestContext& c, u32 text, u32 out, s32 max);
u32 cue_find_ally(GuestContext& c, u32 speaker, f32 radius);
u32 cue_interval_elapsed(GuestContext& c, u32 record);
u32 cue_quiet_time_passed(GuestContext& c, u32 record);
u32 cue_played_recently(GuestContext& c, u32 record);

}  // namespace guest
