// The named-record table: its loader, the selection by name and the lookups over the profile's
// entries.
#include "guest/small_systems/named_records.h"

#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"

namespace guest {
namespace named_records_detail {

// The record profile entry `index` names, when the entry is enabled; else 0.
u32 entry_record(GuestContext& c, s32 index) {
  const u32 entry = profile_entry(c, PROFILE_RECORD, index);
  // Callers see one result, 0, for a disabled entry, an entry without a name and a name that
  // matches no record.
  if (mem_load8(entry + PEN_ENABLED) == 0) return 0;
  return namedrec_find(c, mem_load32(entry + PEN_NAME_ARG));
}

// The fields in the order the loader reads them; the integer lists come between the two parts.
constexpr TableField NREC_FIELDS[] = {
    table_text_field(NREC_NAME, 0x38a738, NAMEDREC_NAME_BYTES),
    table_float_field(36, 0x38a740, 2000.0f),
    table_float_field(40, 0x38a750, 1.0f),
    table_float_field(44, 0x38a768, 11.0f),
    table_float_field(48, 0x38a770, 1.0f),
    table_int_field(52, 0x38a790, 15),
    table_float_field(56, 0x38a7b0, 1.0f),
    table_float_field(60, 0x38a7d0, 1500.0f),
    table_float_field(64, 0x38a7e0, 1.0f),
    table_float_field(68, 0x38a7f8, 0.0f),  // a raw word
    table_float_field(72, 0x38a800, 1.0f),
    table_float_field(124, 0x38a818, 25.0f),
    table_int_field(76, 0x38a820, 15),
    table_float_field(NREC_F108, 0x38a840, 5.0f),
    table_float_field(NREC_F112, 0x38a860, 25.0f),
    table_float_field(NREC_F116, 0x38a880, 100.0f),
    table_float_field(NREC_F120, 0x38a8a0, 10.0f),
    table_float_field(80, 0x38a8c0, 1.0f),
    table_float_field(84, 0x38a8e0, 1.0f),
    table_float_field(88, 0x38a900, 1.0f),
    table_float_field(92, 0x38a920, 1.0f),
    table_float_field(96, 0x38a930, 1.0f),
    table_float_field(100, 0x38a948, 1.0f),
    table_float_field(104, 0x38a960, 1.0f),
    // the lists here
    table_int_field(NREC_LABEL, 0x38a9c0, 0),
    table_int_field(260, 0x38a9d0, 0),
    table_int_field(264, 0x38a9e0, 0),
    table_text_field(NREC_TEXT2, 0x38a9f0, NAMEDREC_NAME_BYTES, true),
    table_int_field(300, 0x38aa00, 0),
    table_int_field(304, 0x38aa20, 0),
    table_int_field(NREC_PICTURE, 0x38aa38, 0),
    table_int_field(NREC_PICTURE_KEY, 0x38aa50, 0),
};
// The number of fields above the marker in NREC_FIELDS, from the name to +104. Adding or removing
// a field there must change this too, or the lists are read at the wrong point.
constexpr size_t NREC_FIELDS_BEFORE_LISTS = 24;
// Runs parallel to NREC_LIST_COLUMNS: the same index gives a list's place in the record and its
// column name.
constexpr u32 NREC_LISTS[] = {NREC_LIST_A, NREC_LIST_B, NREC_LIST_C, NREC_LIST_D};
constexpr u32 NREC_LIST_COLUMNS[] = {0x38a980, 0x38a990, 0x38a9a0, 0x38a9b0};

const TableLoaderDesc NREC_LOADER{NAMEDREC_CATEGORY, NAMEDREC_BYTES, NAMEDREC_IMAGE,
                                  NAMEDREC_RECORDS, NAMEDREC_FMT_LOAD, NAMEDREC_FMT_ROWS,
                                  NREC_FIELDS, NREC_LIST_COLUMNS};

// An integer list: the default list text, replaced by the row's text when it has the column
// (cut to the buffer), split into at most eight numbers.
void read_list(GuestContext& c, u32 record, u32 field, u32 column, u32 cells, s32 count) {
  GuestFrame frame(c, NAMEDREC_LIST_TEXT_BYTES);
  const u32 buffer = frame.at(0);
  strncpy(c, buffer, NAMEDREC_DEFAULT_LIST, NAMEDREC_LIST_TEXT_BYTES - 1);
  // strncpy writes no terminator when the source fills the whole length, so the last byte is set
  // by hand.
  mem_store8(buffer + NAMEDREC_LIST_TEXT_BYTES - 1, 0);
  table_cell_text_field(c, column, buffer, NAMEDREC_LIST_TEXT_BYTES, cells, count,
                        NAMEDREC_CATEGORY);
  table_parse_int_list(c, buffer, record + field, NAMEDREC_LIST_WORDS);
}

// With nothing selected the getters answer 0.0 instead of reading from address 0.
f32 selected_float(u32 field) {
  const u32 record = mem_load32(NAMEDREC_SELECTED);
  return record == 0 ? 0.0f : mem_loadf(record + field);
}

}  // namespace named_records_detail

using namespace named_records_detail;

void namedrec_defaults(GuestContext&, u32 record) {
  table_write_defaults(NREC_FIELDS, record);
  mem_store32(record + NREC_ID, u32(-1));
  // The lists are not part of NREC_FIELDS, so they get their defaults here. Four lists of eight
  // words fill +128 to +255, ending just before NREC_LABEL at +256.
  for (u32 list : NREC_LISTS)
    for (s32 i = 0; i < NAMEDREC_LIST_WORDS; ++i) mem_store32(record + list + 4 * u32(i), u32(-1));
}

// Does not set the selection; that is left to namedrec_select, which searches the loaded records
// and so has to be called after this.
u32 namedrec_table_init(GuestContext& c, u32 image) {
  TableLoad load;
  if (!table_load_begin(c, NREC_LOADER, image, load)) return 0;
  const std::span<const TableField> fields(NREC_FIELDS);
  return table_for_each_row(
      c, NREC_LOADER, load, NAMEDREC_TABLE_INIT_ENTRY, [&](u32 record, u32 cells, s32 count) {
        // Defaults go in before any cell is read, so that the values read from the row land on top
        // of them.
        namedrec_defaults(c, record);
        // The row is read in three parts that keep the loader's order: the first 24 fields, the
        // four lists, then the remaining eight fields.
        table_read_fields(c, fields.first(NREC_FIELDS_BEFORE_LISTS), record, cells, count,
                          NAMEDREC_CATEGORY);
        for (u32 i = 0; i < 4; ++i)
          read_list(c, record, NREC_LISTS[i], NREC_LIST_COLUMNS[i], cells, count);
        table_read_fields(c, fields.subspan(NREC_FIELDS_BEFORE_LISTS), record, cells, count,
                          NAMEDREC_CATEGORY);
        return true;
      });
}
GUEST_FUNCTION(namedrec_table_init, 0x2bb690)

void namedrec_table_forget(GuestContext& c) {
  table_forget(c, NAMEDREC_CATEGORY);
  mem_store32(NAMEDREC_IMAGE, 0);
  mem_store32(NAMEDREC_RECORDS, 0);
  // The selection is an address inside the records, so it has to go with them; otherwise the
  // getters would read memory that no longer holds the table.
  mem_store32(NAMEDREC_SELECTED, 0);
}

// A text longer than the 127 characters the buffer holds is cut there.
void namedrec_select(GuestContext& c, u32 text) {
  if (text == 0) {
    mem_store32(NAMEDREC_SELECTED, namedrec_find(c, NAMEDREC_FALLBACK_NAME));
    return;
  }
  // The name is cut out in a copy, because the walk below writes a terminator into the text and
  // the caller's string must stay as it is.
  GuestFrame frame(c, NAMEDREC_PATH_BYTES);
  const u32 buffer = frame.at(0);
  strncpy(c, buffer, text, NAMEDREC_PATH_BYTES - 1);
  mem_store8(buffer + NAMEDREC_PATH_BYTES - 1, 0);
  // The start of the name moves past each slash of either kind, and the first dot ends the walk.
  // "maps/north/town.v2.bin" moves the start to "north", then to "town", and the dot leaves
  // "town".
  u32 base = buffer;
  for (u32 p = buffer;; ++p) {
    const u8 ch = mem_load8(p);
    if (ch == 0) break;
    if (ch == '/' || ch == '\\') {
      base = p + 1;
    } else if (ch == '.') {
      mem_store8(p, 0);
      break;
    }
    guest_back_edge(c, NAMEDREC_SELECTED);
  }
  u32 found = namedrec_find(c, base);
  // The fallback can be absent too; the selection is then 0 and the float getters return 0.0.
  if (found == 0) found = namedrec_find(c, NAMEDREC_FALLBACK_NAME);
  mem_store32(NAMEDREC_SELECTED, found);
}

u32 namedrec_table_get(GuestContext&) { return mem_load32(NAMEDREC_SELECTED); }
GUEST_FUNCTION(namedrec_table_get, 0x2bbd10)

f32 namedrec_get_f108(GuestContext&) { return selected_float(NREC_F108); }
GUEST_FUNCTION(namedrec_get_f108, 0x2bc000)
f32 namedrec_get_f112(GuestContext&) { return selected_float(NREC_F112); }
GUEST_FUNCTION(namedrec_get_f112, 0x2bc020)
f32 namedrec_get_f116(GuestContext&) { return selected_float(NREC_F116); }
GUEST_FUNCTION(namedrec_get_f116, 0x2bc040)
f32 namedrec_get_f120(GuestContext&) { return selected_float(NREC_F120); }
GUEST_FUNCTION(namedrec_get_f120, 0x2bc060)

u32 namedrec_find(GuestContext& c, u32 name) {
  // An entry or caller without a name finds nothing, and the table is not searched.
  if (name == 0) return 0;
  return table_find_by_name(c, NAMEDREC_IMAGE, NAMEDREC_RECORDS, NAMEDREC_BYTES, name, 0);
}

f32 namedrec_entry_value(GuestContext& c, s32 which, s32 index) {
  const u32 record = entry_record(c, index);
  // A missing record and a stored 0.0 look the same to the caller.
  if (record == 0) return 0.0f;
  return mem_loadf(record + (which == 0 ? NREC_VALUE0 : NREC_VALUE1));
}

f32 namedrec_entry_value_max(GuestContext& c, s32 which) {
  // Starting at 0.0 means that negative values never win and that a profile with no usable entry
  // yields 0.0.
  f32 best = 0.0f;
  for (s32 i = 0; i < s32(PROFILE_ENTRIES); ++i) {
    const f32 v = namedrec_entry_value(c, which, i);
    // Written as a negation so that a value which is not a number is skipped along with equal and
    // smaller ones.
    if (!(v > best)) continue;
    if (which != 0) {
      best = v;
      continue;
    }
    // The record is looked up again because namedrec_entry_value hands back only the float. The
    // entry's enabled byte needs no second test: a value above 0.0 came from an enabled entry.
    const u32 entry = profile_entry(c, PROFILE_RECORD, i);
    const u32 record = namedrec_find(c, mem_load32(entry + PEN_NAME_ARG));
    // An unlabelled record must not raise the best value, or it would hide smaller labelled ones.
    // With 9.0 unlabelled and 4.0 labelled the result is 4.0.
    if (record != 0 && mem_load32(record + NREC_LABEL) != 0) best = v;
  }
  return best;
}

f32 namedrec_entry_value44(GuestContext& c, s32 index) {
  const u32 record = entry_record(c, index);
  return record == 0 ? 0.0f : mem_loadf(record + NREC_VALUE44);
}

// Unlike namedrec_entry_value_max with which 0, this puts no condition on the label.
f32 namedrec_entry_value44_max(GuestContext& c) {
  f32 best = 0.0f;
  for (s32 i = 0; i < s32(PROFILE_ENTRIES); ++i) {
    const f32 v = namedrec_entry_value44(c, i);
    if (v > best) best = v;
  }
  return best;
}

}  // namespace guest
