// The sound-cue module: definitions, per-cue records, requests with their repeat guards, line
// choice and the frame step that plays the queue.
#include "guest/small_systems/cue_module.h"

#include <algorithm>
#include <array>

#include "guest/large_object/large_object.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/script/script.h"
#include "guest/script_types_2/script_types_2.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"
#include "guest/world/world.h"
#include "runtime/host/diag.h"

namespace guest {
namespace cue_module_detail {

// Turns a request from a speaker into at most one spoken line plus one follow-up. Definitions are
// loaded first, then cue_records_init ties a record to each cue and starts the clock. cue_request
// checks times, allies, play limits and chance against that clock, picks a line and puts it in the
// queue. cue_tick advances the clock, looks after the playing sound and, once none is playing,
// moves the queue head into the playing slot. The playing handle links the two halves: while it is
// nonzero, requests are dropped and the queue waits.
constexpr u32 CUEM_LINE_COLUMN_COUNT = CUE_CHARACTERS;

// The scalar fields in the order the loader reads them; the line-list words only take their
// default (none) here, their texts are read after the scalars.
constexpr TableField CUEM_FIELDS[] = {
    table_int_field(CDEF_ID, CUE_COL_ID, -1),
    table_int_field(CDEF_LIMIT, CUE_COL_LIMIT, 0),
    table_int_field(CDEF_CHANCE, CUE_COL_CHANCE, 100),
    table_float_field(CDEF_INTERVAL, CUE_COL_INTERVAL, 0.0f),
    table_float_field(CDEF_ALLY_RADIUS, CUE_COL_ALLY_RADIUS, 20.0f),
    table_int_field(CDEF_REDIRECT, CUE_COL_REDIRECT, -1),
    table_bool_field(CDEF_NEEDS_ALLY, CUE_COL_NEEDS_ALLY, 0),
    table_float_field(CDEF_FOLLOW_RADIUS, CUE_COL_FOLLOW_RADIUS, 20.0f),
    table_int_field(CDEF_FOLLOW, CUE_COL_FOLLOW, -1),
    table_bool_field(CDEF_FOLLOW_ALWAYS, CUE_COL_FOLLOW_ALWAYS, 0),
    table_int_field(CDEF_LINKED, CUE_COL_LINKED, -1),
    table_float_field(CDEF_QUIET, CUE_COL_QUIET, 0.0f),
    table_default_only(CDEF_LINES + 0, 0),
    table_default_only(CDEF_LINES + 4, 0),
    table_default_only(CDEF_LINES + 8, 0),
    table_default_only(CDEF_LINES + 12, 0),
    table_default_only(CDEF_LINES + 16, 0),
    table_default_only(CDEF_LINES + 20, 0),
    table_default_only(CDEF_LINES + 24, 0),
    table_default_only(CDEF_LINES + 28, 0),
    table_default_only(CDEF_LINES + 32, 0),
    table_default_only(CDEF_LINES + 36, 0),
    table_default_only(CDEF_LINES + 40, 0),
    table_default_only(CDEF_LINES + 44, 0),
};

// A cue index a definition names: -1 or 0 to 73; anything else counts as none.
s32 cuem_named_cue(u32 def, u32 field) {
  // Range-checks table data before it serves as a record index: 73 stays 73, while 74 or -5
  // becomes -1, for which cue_record then returns 0.
  const s32 v = s32(mem_load32(def + field));
  return v >= 0 && v < s32(CUEQ_CUES) ? v : -1;
}

// Passes a null record through as 0, so callers can chain it onto cue_record and test the
// definition alone to cover both cases.
u32 cuem_def_of(u32 record) { return record == 0 ? 0 : mem_load32(record + CREC_DEF); }

// The speaker's character index, or -1 when it has no definition record.
s32 cuem_character(u32 speaker) {
  // The speaker must be nonzero here. The index comes back unchecked, so callers compare it with 0
  // to 11 before using it to address per-character arrays.
  const u32 def = mem_load32(speaker + LO_DEFINITION);
  if (def == 0) return -1;
  return s32(mem_load32(def + CUE_SPEAKER_CHARACTER));
}

// For a time still at CUE_TIME_NEVER, the subtraction gives about 3.4e38, so a cue that has not
// played yet passes any ordinary interval without a separate flag.
f32 cuem_since(u32 time_word) { return fpu_sub(mem_loadf(CUE_CLOCK), mem_loadf(time_word)); }

}  // namespace cue_module_detail

using namespace cue_module_detail;

// ---- definitions ----

void cue_def_init(GuestContext&, u32 def) { table_write_defaults(CUEM_FIELDS, def); }

u32 cue_defs_load(GuestContext& c, u32 image) {
  // The line-list columns are named by the game's table of column names. A word of 0 there
  // names no column: that character's lines are not read (its list stays none).
  std::array<u32, CUEM_LINE_COLUMN_COUNT> columns{}, named{};
  // `named` is packed without gaps for the loader, while `columns` keeps its place per character.
  // If just entry 5 is 0, `named` holds 11 names and columns[5] stays 0, which the row callback
  // reads as "no list".
  u32 named_count = 0;
  for (u32 k = 0; k < CUEM_LINE_COLUMN_COUNT; ++k) {
    columns[k] = mem_load32(CUE_LINE_COLUMNS + 4 * k);
    if (columns[k] != 0) {
      named[named_count++] = columns[k];
      continue;
    }
    static host::DiagLimit limit(CUEM_LINE_COLUMN_COUNT);
    // The limit object is static, so the cap of 12 messages spans all loads, not a single one.
    if (limit.take())
      host::diag("[cue] the line-list column of character %u has no name: its lines are not read\n",
                 k);
  }
  const TableLoaderDesc loader{CUE_CATEGORY, CDEF_BYTES, CUE_DEF_IMAGE, CUE_DEF_ARRAY,
                               CUE_FMT_LOAD, CUE_FMT_ROWS, CUEM_FIELDS,
                               std::span<const u32>(named.data(), named_count)};
  TableLoad load;
  if (!table_load_begin(c, loader, image, load)) return 0;
  return table_for_each_row(c, loader, load, CUE_DEFS_LOAD_ENTRY,
                            [&](u32 def, u32 cells, s32 count) {
                              // Defaults go in before the cells are read, so a field that the row
                              // does not supply keeps its default from CUEM_FIELDS, such as a
                              // chance of 100.
                              cue_def_init(c, def);
                              table_read_fields(c, CUEM_FIELDS, def, cells, count, CUE_CATEGORY);
                              for (u32 k = 0; k < CUEM_LINE_COLUMN_COUNT; ++k)
                                mem_store32(def + CDEF_LINES + 4 * k,
                                            columns[k] == 0 ? 0
                                                            : table_cell_ref(c, columns[k], cells,
                                                                             count, CUE_CATEGORY));
                              return true;
                            });
}
GUEST_FUNCTION(cue_defs_load, 0x2de4c0)

void cue_defs_forget(GuestContext& c) {
  // Clearing the two words alone would leave the category registered with the table code, so both
  // are dropped together.
  table_forget(c, CUE_CATEGORY);
  mem_store32(CUE_DEF_IMAGE, 0);
  mem_store32(CUE_DEF_ARRAY, 0);
}

// ---- records and module switches ----

u32 cue_record_ctor(GuestContext& c, u32 record) {
  // Records start switched off: cue_choose_line refuses a cue until this byte is nonzero. CREC_DEF
  // is not written here; cue_records_init fills it after construction.
  mem_store8(record + CREC_ENABLED, 0);
  mem_store32(record + CREC_LAST_PLAYED, CUE_TIME_NEVER);
  mem_store32(record + CREC_LAST_REQUESTED, CUE_TIME_NEVER);
  // One byte per line place, 32 for each of 12 characters: 384 bytes from offset 16 to 399. The
  // play counts follow at 400 to 411 and end the 412-byte record.
  memset(c, record + CREC_COUNTERS, 0, CUE_CHARACTERS * CUE_MAX_LINES);
  memset(c, record + CREC_PLAYS, 0, CUE_CHARACTERS);
  return record;
}
GUEST_FUNCTION(cue_record_ctor, 0x2de820)

namespace cue_module_detail {

void cuem_reset(bool enabled) {
  // Setting the count to 0 is enough to empty the queue; old entries are simply overwritten later.
  // The per-cue records are left as they are.
  mem_store32(CUEQ_COUNT, 0);
  mem_store32(CUE_PLAYING_HANDLE, 0);
  mem_storef(CUE_CLOCK, 0.0f);
  // With clock and last start both 0, requests in the first 5 seconds after a reset fail the
  // start-gap test in cue_request.
  mem_storef(CUE_LAST_START, 0.0f);
  mem_store8(CUEQ_ENABLED, enabled ? 1 : 0);
}

}  // namespace cue_module_detail

void cue_records_init(GuestContext& c) {
  // 16 + 74 * 412 = 30504 bytes: the array header, then the records.
  const u32 block = heap_alloc(c, CUE_ARRAY_HEADER + CUEQ_CUES * CREC_BYTES);
  if (block == 0) {
    // No heap for the records: the module stays without records and off rather than building
    // them over low memory.
    mem_store32(CUEQ_RECORDS, 0);
    cuem_reset(false);
    return;
  }
  // The constructor is passed by its guest entry address, so cue_record_ctor must stay registered
  // under CUE_RECORD_CTOR_ENTRY.
  const u32 records = cxx_array_new(c, block, CUE_RECORD_CTOR_ENTRY, 0, CREC_BYTES, s32(CUEQ_CUES));
  mem_store32(CUEQ_RECORDS, records);
  for (u32 i = 0; i < CUEQ_CUES; ++i) {
    // The definition address is copied once, so the definitions must be loaded before this runs,
    // and loading them anew calls for building the records again.
    mem_store32(records + CREC_BYTES * i + CREC_DEF, table_find(c, CUE_CATEGORY, s32(i)));
    guest_back_edge(c, CUEQ_RECORDS);
  }
  cuem_reset(true);
}

// Flips the switch alone: queue, clock and records keep their contents, unlike cue_disable, which
// resets the first two.
void cue_enable(GuestContext&) { mem_store8(CUEQ_ENABLED, 1); }

void cue_disable(GuestContext& c) {
  // The handle has to be read and stopped before cuem_reset, which zeroes the word and would leave
  // the sound running with nothing referring to it.
  const u32 handle = mem_load32(CUE_PLAYING_HANDLE);
  if (handle != 0) sound_stop(c, handle);
  cuem_reset(false);
}

u32 cue_record(s32 cue) {
  const u32 records = mem_load32(CUEQ_RECORDS);
  if (records == 0 || cue < 0 || cue >= s32(CUEQ_CUES)) return 0;
  return records + CREC_BYTES * u32(cue);
}

// ---- repeat guards ----

u32 cue_interval_elapsed(GuestContext&, u32 record) {
  const u32 def = cuem_def_of(record);
  if (def == 0) return 0;
  const f32 interval = mem_loadf(def + CDEF_INTERVAL);
  if (!(cuem_since(record + CREC_LAST_PLAYED) >= interval)) return 0;
  const u32 linked = cue_record(cuem_named_cue(def, CDEF_LINKED));
  // The linked cue's last play is measured against this cue's interval, not its own. With an
  // interval of 30, a linked cue heard 10 seconds ago blocks this one even if this one has not
  // played yet.
  if (linked != 0 && !(cuem_since(linked + CREC_LAST_PLAYED) >= interval)) return 0;
  return 1;
}

u32 cue_quiet_time_passed(GuestContext&, u32 record) {
  const u32 def = cuem_def_of(record);
  if (def == 0) return 1;
  const f32 quiet = mem_loadf(def + CDEF_QUIET);
  if (quiet <= 0.0f) return 1;
  return cuem_since(record + CREC_LAST_REQUESTED) > quiet ? 1 : 0;
}

u32 cue_played_recently(GuestContext&, u32 record) {
  const u32 def = cuem_def_of(record);
  if (def == 0) return 0;
  // Looks at this record alone, without the linked cue, and a record without a definition counts
  // as not recently played.
  return cuem_since(record + CREC_LAST_PLAYED) < mem_loadf(def + CDEF_INTERVAL) ? 1 : 0;
}

// ---- lines ----

// The text is copied (at most 255 characters) and split at the separators.
s32 cue_parse_lines(GuestContext& c, u32 text, u32 out, s32 max) {
  GuestFrame frame(c, CUE_LINE_TEXT_BYTES);
  const u32 buffer = frame.at(0);
  strncpy(c, buffer, text, CUE_LINE_TEXT_BYTES - 1);
  // strncpy writes no terminator when the text fills all 255 characters, so the last byte is set
  // by hand. The copy itself is needed because strtok writes into the string it splits.
  mem_store8(buffer + CUE_LINE_TEXT_BYTES - 1, 0);
  s32 n = 0;
  for (u32 token = strtok(c, buffer, CUE_LINE_SEPARATORS); token != 0 && n < max;
       token = strtok(c, 0, CUE_LINE_SEPARATORS)) {
    const s32 event = atoi(c, token);
    // An event missing from the bank takes up no place: if a list names 5, 7 and 9 and 7 is
    // missing, `out` gets 5 and 9 at places 0 and 1. Those places are also the counter indexes.
    if (sound_event_exists(c, u32(CUE_BANK), u32(event)) != 0) mem_store32(out + 4 * u32(n++), u32(event));
    guest_back_edge(c, CUE_LINE_SEPARATORS);
  }
  return n;
}

// A line's counter is the one at its place among the lines the list names that exist in the
// bank (at most 32): choosing and counting read the same counter whatever numbers the list holds.
u32 cue_choose_line(GuestContext& c, u32 speaker, s32 cue, u32 out) {
  const u32 record = cue_record(cue);
  const u32 def = cuem_def_of(record);
  // A missing record also yields a definition of 0, so the enabled byte is not read through a null
  // address.
  if (def == 0 || mem_load8(record + CREC_ENABLED) == 0) return 0;
  const s32 k = cuem_character(speaker);
  if (k < 0 || k >= s32(CUE_CHARACTERS)) return 0;
  const s32 limit = s32(mem_load32(def + CDEF_LIMIT));
  // A limit of 0 means unlimited. With a limit of 3, counts 0 to 2 pass and 3 is refused,
  // separately for each character.
  if (limit != 0 && s32(mem_load8(record + CREC_PLAYS + u32(k))) >= limit) return 0;
  const f32 draw = math_random_float(c);
  // With a chance of 25, a draw of 0.20 gives 20 and passes, while 0.25 gives 25 and is refused.
  // The draw comes after the cheaper checks, so a request refused above uses up no random number.
  if (!(fpu_mul(100.0f, draw) < fpu_cvt_s(s32(mem_load32(def + CDEF_CHANCE))))) return 0;
  const u32 text = mem_load32(def + CDEF_LINES + 4 * u32(k));
  if (text == 0) return 0;
  GuestFrame frame(c, 4 * CUE_MAX_LINES);
  const u32 lines = frame.at(0);
  const s32 n = cue_parse_lines(c, text, lines, s32(CUE_MAX_LINES));
  if (n <= 0) return 0;
  const u32 counters = record + CREC_COUNTERS + CUE_MAX_LINES * u32(k);
  u8 least = 0xff;
  for (s32 i = 0; i < n; ++i) least = std::min(least, mem_load8(counters + u32(i)));
  // The least-played lines, in list order, over the first places of the same buffer.
  s32 kept = 0;
  for (s32 i = 0; i < n; ++i)
    if (mem_load8(counters + u32(i)) == least) mem_store32(lines + 4 * u32(kept++), mem_load32(lines + 4 * u32(i)));
  const s32 pick = rand(c) % kept;
  // Choosing changes no counter; the caller runs cue_count_play once the line has been accepted by
  // the queue.
  mem_store32(out, mem_load32(lines + 4 * u32(pick)));
  return 1;
}

void cue_count_play(GuestContext& c, u32 speaker, s32 cue, s32 line) {
  const u32 record = cue_record(cue);
  const u32 def = cuem_def_of(record);
  const s32 k = cuem_character(speaker);
  if (def == 0 || k < 0 || k >= s32(CUE_CHARACTERS)) return;
  const u32 plays = record + CREC_PLAYS + u32(k);
  // The character's play is counted before the list is looked at; this is the number
  // cue_choose_line compares with the limit.
  mem_store8(plays, u8(mem_load8(plays) + 1));
  const u32 text = mem_load32(def + CDEF_LINES + 4 * u32(k));
  if (text == 0) return;
  GuestFrame frame(c, 4 * CUE_MAX_LINES);
  const u32 lines = frame.at(0);
  const s32 n = cue_parse_lines(c, text, lines, s32(CUE_MAX_LINES));
  const u32 counters = record + CREC_COUNTERS + CUE_MAX_LINES * u32(k);
  // The loop does not stop at the first match: an event named twice in the list has both its
  // counters raised, so neither copy lags behind as least played.
  for (s32 p = 0; p < n; ++p)
    if (s32(mem_load32(lines + 4 * u32(p))) == line) mem_store8(counters + u32(p), u8(mem_load8(counters + u32(p)) + 1));
}

// ---- allies ----

u32 cue_find_ally(GuestContext& c, u32 speaker, f32 radius) {
  const u32 def = mem_load32(speaker + LO_DEFINITION);
  // A speaker without a character index gets no ally at all, whatever stands nearby.
  if (def == 0 || s32(mem_load32(def + CUE_SPEAKER_CHARACTER)) < 0) return 0;
  GuestFrame frame(c, BSCAN_BYTES);
  const u32 scan = frame.at(0);
  for (u32 k = 0; k < 16; k += 4) mem_store32(scan + BSCAN_POINT + k, mem_load32(speaker + GOBJ_POSITION + k));
  mem_storef(scan + BSCAN_RADIUS, radius);
  mem_store32(scan + BSCAN_MASK, CUE_ALLY_MASK);
  pool384_collect_sphere(c, BODY_POOL, scan);
  const u32 side = mem_load32(def + LODEF_SIDE);
  // Clamped to the slots of the owner list, so the loop stays inside the scan block on the frame.
  const s32 count = std::min(s32(mem_load32(scan + BSCAN_COUNT)), s32(BSCAN_MAX));
  u32 best = 0;
  f32 best_d2 = 3.4028235e38f;
  for (s32 i = 0; i < count; ++i) {
    const u32 other = mem_load32(scan + BSCAN_OWNERS + 4 * u32(i));
    guest_back_edge(c, BODY_POOL);
    // The speaker sits at the centre of the sphere and at distance 0 would beat every real ally.
    if (other == speaker) continue;
    const u32 odef = mem_load32(other + LO_DEFINITION);
    if (odef == 0 || s32(mem_load32(odef + CUE_SPEAKER_CHARACTER)) < 0) continue;
    if (mem_load32(odef + LODEF_SIDE) != side) continue;
    f32 d2 = 0.0f;
    for (u32 k = 0; k < 12; k += 4) {
      const f32 d = fpu_sub(mem_loadf(other + GOBJ_POSITION + k), mem_loadf(speaker + GOBJ_POSITION + k));
      d2 = fpu_add(d2, fpu_mul(d, d));
    }
    // Squared distances order the same way as distances, so no root is needed: an offset of 3, 4,
    // 0 compares as 25. On a tie the first one found stays.
    if (d2 < best_d2) {
      best_d2 = d2;
      best = other;
    }
  }
  return best;
}

// ---- requests ----

void cue_request(GuestContext& c, u32 speaker, s32 cue) {
  if (mem_load8(CUEQ_ENABLED) == 0 || speaker == 0 || cue < 0 || cue >= s32(CUEQ_CUES)) return;
  u32 record = cue_record(cue);
  if (record == 0) return;
  mem_storef(record + CREC_LAST_REQUESTED, mem_loadf(CUE_CLOCK));
  // A request made while a line plays or waits is dropped, not postponed.
  if (mem_load32(CUE_PLAYING_HANDLE) != 0 || s32(mem_load32(CUEQ_COUNT)) != 0) return;
  if (cuem_since(CUE_LAST_START) < CUE_START_GAP) return;
  u32 def = cuem_def_of(record);
  if (def == 0) return;
  const f32 ally_radius = mem_loadf(def + CDEF_ALLY_RADIUS);
  if (mem_load8(def + CDEF_NEEDS_ALLY) != 0 && cue_find_ally(c, speaker, ally_radius) == 0) return;
  const s32 redirect = cuem_named_cue(def, CDEF_REDIRECT);
  // With an ally in range, the redirect cue replaces the requested one from here on: its record,
  // guards, lines and follow-up apply. The recent-play test still uses the original record, and
  // the new cue's own redirect and ally requirement are not consulted.
  if (redirect >= 0 && cue_find_ally(c, speaker, ally_radius) != 0) {
    if (cue_played_recently(c, record) != 0) return;
    cue = redirect;
    record = cue_record(cue);
    def = cuem_def_of(record);
    if (def == 0) return;
  }
  bool queued = false;
  {
    GuestFrame frame(c, 16);
    const u32 line = frame.at(0);
    // The order matters: the time guards run before cue_choose_line draws random numbers, and
    // `line` holds a value only after that call succeeds. The play time and counters change only
    // once the queue has taken the line, so a refused attempt costs the cue nothing.
    if (cue_interval_elapsed(c, record) != 0 && cue_quiet_time_passed(c, record) != 0 &&
        cue_choose_line(c, speaker, cue, line) != 0 &&
        cue_enqueue(c, speaker, CUE_BANK, s32(mem_load32(line)), cue) != 0) {
      mem_storef(record + CREC_LAST_PLAYED, mem_loadf(CUE_CLOCK));
      cue_count_play(c, speaker, cue, s32(mem_load32(line)));
      queued = true;
    }
  }
  // Without a queued first line, the follow-up goes ahead only if the definition asks for it
  // regardless.
  if (!queued && mem_load8(def + CDEF_FOLLOW_ALWAYS) == 0) return;
  const s32 follow = cuem_named_cue(def, CDEF_FOLLOW);
  const u32 frecord = cue_record(follow);
  const u32 fdef = cuem_def_of(frecord);
  if (fdef == 0) return;
  if (cuem_since(frecord + CREC_LAST_PLAYED) < mem_loadf(fdef + CDEF_INTERVAL)) return;
  // The ally becomes the speaker of the follow-up, so its own character index selects the list,
  // limit count and counters.
  const u32 ally = cue_find_ally(c, speaker, mem_loadf(def + CDEF_FOLLOW_RADIUS));
  if (ally == 0) return;
  GuestFrame frame(c, 16);
  const u32 line = frame.at(0);
  if (cue_choose_line(c, ally, follow, line) != 0 &&
      cue_enqueue(c, ally, CUE_BANK, s32(mem_load32(line)), follow) != 0)
    cue_count_play(c, ally, follow, s32(mem_load32(line)));
}
GUEST_FUNCTION(cue_request, 0x2deb30)

// ---- frame step ----

namespace cue_module_detail {

// Sends the speaker's position to the playing sound when it moved since the last one sent.
void cuem_follow_speaker(GuestContext& c, u32 handle) {
  const u32 speaker = mem_load32(CUE_PLAYING + CUEQ_SPEAKER);
  // When the entry asks for the check, a speaker no longer in the spawn table is not read; the
  // sound keeps its last position.
  if (mem_load8(CUE_PLAYING + CUEQ_CHECK_ALIVE) != 0 && spawntab_contains(c, speaker) != 1) return;
  const u32 position = speaker + GOBJ_POSITION;
  bool moved = false;
  for (u32 k = 0; k < 12; k += 4) moved = moved || mem_loadf(position + k) != mem_loadf(CUE_LAST_POSITION + k);
  if (!moved) return;
  sound_set_position(c, handle, position);
  for (u32 k = 0; k < 16; k += 4) mem_store32(CUE_LAST_POSITION + k, mem_load32(position + k));
}

// Takes the oldest queued line as the playing one and starts its sound when it may be heard.
void cuem_start_next(GuestContext& c) {
  // Expects at least one queued entry, which cue_tick checks; with none, the count stored below
  // would become -1.
  const s32 count = std::min(s32(mem_load32(CUEQ_COUNT)), s32(CUEQ_CAPACITY));
  // The head is copied out before the shift overwrites it. With three entries, 1 moves to 0 and 2
  // to 1, in ascending order so that no entry is lost, and the count becomes 2.
  for (u32 k = 0; k < CUEQ_ENTRY_BYTES; k += 4) mem_store32(CUE_PLAYING + k, mem_load32(CUEQ_QUEUE + k));
  for (s32 i = 1; i < count; ++i) {
    const u32 from = CUEQ_QUEUE + CUEQ_ENTRY_BYTES * u32(i);
    for (u32 k = 0; k < CUEQ_ENTRY_BYTES; k += 4) mem_store32(from - CUEQ_ENTRY_BYTES + k, mem_load32(from + k));
    guest_back_edge(c, CUEQ_QUEUE);
  }
  // Stored before the checks that can return early, so a line that cannot be started is discarded
  // instead of blocking the queue.
  mem_store32(CUEQ_COUNT, u32(count - 1));
  const u32 speaker = mem_load32(CUE_PLAYING + CUEQ_SPEAKER);
  if (mem_load8(CUE_PLAYING + CUEQ_CHECK_ALIVE) != 0 && spawntab_contains(c, speaker) == 0) return;
  GuestFrame frame(c, 48);
  const u32 request = frame.at(0);
  for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(request + k, 0);
  mem_store32(request + SR_BANK, mem_load32(CUE_PLAYING + CUEQ_BANK));
  mem_store32(request + SR_EVENT, mem_load32(CUE_PLAYING + CUEQ_EVENT));
  if (sound_event_query_3d(c, request, request + SR_POSITIONAL) != 1) return;
  if (mem_load8(request + SR_POSITIONAL) != 0) {
    for (u32 k = 0; k < 16; k += 4) {
      const u32 w = mem_load32(speaker + GOBJ_POSITION + k);
      mem_store32(request + SR_POSITION + k, w);
      // Remembering the starting position keeps cuem_follow_speaker from sending it again until
      // the speaker moves.
      mem_store32(CUE_LAST_POSITION + k, w);
    }
  }
  const u32 handle = sound_create(c, request);
  mem_store32(CUE_PLAYING_HANDLE, handle);
  // A failed creation leaves the handle at 0, which reads as "nothing playing", and the last start
  // time untouched, so it does not begin a new 5-second gap.
  if (handle == 0) return;
  sound_start(c, handle);
  mem_store32(CUE_LAST_START, mem_load32(CUE_CLOCK));
}

}  // namespace cue_module_detail

void cue_tick(GuestContext& c, f32 dt) {
  // The clock runs even while the module is disabled or a line is playing, since the intervals are
  // measured on it.
  mem_storef(CUE_CLOCK, fpu_add(mem_loadf(CUE_CLOCK), dt));
  if (const u32 handle = mem_load32(CUE_PLAYING_HANDLE); handle != 0) {
    if (sound_is_playing(c, handle) != 0 && sound_check_ended(c, handle) != 0) {
      // Takes the address of the handle word, not the handle. After the release, control falls
      // through, so the next queued line can start in the same tick.
      sound_stop_release(c, CUE_PLAYING_HANDLE);
      mem_store32(CUE_PLAYING_HANDLE, 0);
    } else {
      cuem_follow_speaker(c, handle);
      return;
    }
  }
  if (mem_load8(CUEQ_ENABLED) != 0 && s32(mem_load32(CUEQ_COUNT)) > 0) cuem_start_next(c);
}

}  // namespace guest
