// Category 4: pair records (what applies between a first and a second object kind, seen from a
// subject, in one of four variants) and the dense byte index over all combinations, with up to
// four alternative records each, that answers lookups in constant time.
#include "guest/math/math.h"
#include "guest/platform/libc.h"
#include "guest/system/system.h"
#include "guest/tables/table_loader.h"
#include "runtime/host/diag.h"

namespace guest {
namespace table4_detail {

constexpr u32 CATEGORY = 4;
constexpr u32 LOAD_4 = 0x13f840, PARSE_INTS = 0x13fda0, INDEX_4 = 0x13fe80;
constexpr u32 FMT_INDEX_FULL = 0x36b620;

// The list columns are read into eight 64-byte texts on the stack, then parsed.
constexpr u32 LIST_TEXT_BYTES = 64, LIST_TEXTS = 8;
constexpr u32 COL_SUBJECTS = 0x36b408, COL_SECONDS = 0x36b420, COL_FIRSTS = 0x36b430;
// The position in this array ties a column to its text and its list: texts 0 to 2 go to KIND_LISTS
// in the same order, and texts 3 to 7 to the five integer lists.
constexpr u32 LIST_COLUMNS[LIST_TEXTS] = {COL_SUBJECTS, COL_SECONDS, COL_FIRSTS, 0x36b528,
                                          0x36b540,     0x36b550,    0x36b560,   0x36b570};

// The numeric fields in the order the loader reads them; their lists and counts default to -1
// and 0 (written by table_defaults_4 itself).
constexpr TableField FIELDS[] = {
    table_default_only(T4_ID, u32(-1)),
    table_int_field(T4_VARIANT, 0x36b450, 0),      table_float_field(84, 0x36b468, 0.0f),
    table_float_field(88, 0x36b480, 0.0f),         table_float_field(92, 0x36b490, 0.0f),
    table_float_field(96, 0x36b4a0, 0.0f),         table_float_field(100, 0x36b4b0, 0.0f),
    table_float_field(104, 0x36b4d0, 0.0f),        table_float_field(288, 0x36b4f0, 0.0f),
    table_float_field(292, 0x36b500, -1.0f),       table_float_field(296, 0x36b510, 1.0f),
    table_float_field(300, 0x36b588, 0.0f),        table_float_field(304, 0x36b5a0, 0.0f),
    table_float_field(308, 0x36b5c0, 0.0f),        table_int_field(312, 0x36b5e0, 0),
    table_int_field(T4_RESULT, 0x36b5f8, 0),       table_float_field(316, 0x36b608, 180.0f),
};

// The fields read between the kind lists and the integer lists.
constexpr size_t FIELDS_BEFORE_LISTS = 11;

// The row limit matters to the index, which stores a row number in one byte with 255 reserved, so
// it must not go above 255.
constexpr TableLoaderDesc LOADER{CATEGORY, TABLE4_RECORD_BYTES, TABLE4_IMAGE, TABLE4_RECORDS,
    0x36b3c0, 0x36b3f8, FIELDS, LIST_COLUMNS, TABLE4_MAX_ROWS};

// The kind lists: destination, count word, maximum.
struct KindList {
  // Both are offsets within a record, not guest addresses.
  u32 list, count;
};
constexpr KindList KIND_LISTS[3] = {
    {T4_SUBJECTS, T4_SUBJECT_COUNT}, {T4_SECONDS, T4_SECOND_COUNT}, {T4_FIRSTS, T4_FIRST_COUNT}};

bool t4_digit_or_minus(u8 b) { return (b >= '0' && b <= '9') || b == '-'; }

// A key's compact index, or 255 for a key outside the map or not mapped.
u8 t4_map(s32 key) {
  // The range check comes before the cast, so a negative key cannot turn into a large offset into
  // the map.
  if (key < 0 || key >= PAIR_KEY_LIMIT) return PAIR_NONE;
  return mem_load8(PAIR_KEY_MAP + u32(key));
}

// Keys outside the map are left out of the index (the game's data keeps them in 0..99).
void t4_key_refused(s32 key) {
  // The limit is static, so a later rebuild of the index does not start it afresh.
  static host::DiagLimit limit(20);
  if (limit.take()) host::diag("[tables] category 4 key %d outside 0..99 left out\n", key);
}

// The index i is not checked here; callers keep it below the list's count word.
u32 t4_list_word(u32 record, u32 list, s32 i) { return mem_load32(record + list + 4 * u32(i)); }

}  // namespace table4_detail

u32 table_load_4(GuestContext& c, u32 image) {
  using namespace table4_detail;
  TableLoad load;
  if (!table_load_begin(c, LOADER, image, load)) return 0;
  GuestFrame frame(c, LIST_TEXT_BYTES * LIST_TEXTS);
  const auto read_row = [&](u32 record, u32 cells, s32 count) {
    const std::span<const TableField> fields(FIELDS);
    // All rows share one frame of 8 * 64 = 512 bytes. Emptying each text first makes an absent
    // column parse as no numbers; otherwise the text of the row before would be parsed again.
    for (u32 t = 0; t < LIST_TEXTS; ++t) mem_store8(frame.at(LIST_TEXT_BYTES * t), 0);
    table_defaults_4(c, record);
    // Lists 1-3, the numbers, lists 4-8: the order the game reads them in.
    for (u32 t = 0; t < 3; ++t)
      table_cell_text_field(c, LIST_COLUMNS[t], frame.at(LIST_TEXT_BYTES * t), LIST_TEXT_BYTES,
                            cells, count, CATEGORY);
    // The first 11 entries, counting the default-only id, run up to the field at offset 296; the
    // second call below takes the rest.
    table_read_fields(c, fields.first(FIELDS_BEFORE_LISTS), record, cells, count, CATEGORY);
    for (u32 t = 3; t < LIST_TEXTS; ++t)
      table_cell_text_field(c, LIST_COLUMNS[t], frame.at(LIST_TEXT_BYTES * t), LIST_TEXT_BYTES,
                            cells, count, CATEGORY);
    table_read_fields(c, fields.subspan(FIELDS_BEFORE_LISTS), record, cells, count, CATEGORY);
    // The parsed numbers overwrite the start of each list and the entries after them keep the -1
    // from table_defaults_4. The text "3 17" gives a count of 2 and the entries 3, 17, -1 and so
    // on.
    for (u32 t = 0; t < 3; ++t)
      mem_store32(record + KIND_LISTS[t].count,
                  u32(table_parse_ints(c, frame.at(LIST_TEXT_BYTES * t),
                                       record + KIND_LISTS[t].list, T4_KIND_LIST_MAX)));
    for (u32 t = 0; t < 5; ++t) {
      const u32 list = T4_INT_LISTS + T4_INT_LIST_STRIDE * t;
      mem_store32(record + list + T4_INT_LIST_COUNT,
                  u32(table_parse_ints(c, frame.at(LIST_TEXT_BYTES * (3 + t)), record + list,
                                       T4_INT_LIST_MAX)));
    }
    return true;
  };
  const u32 rows_read = table_for_each_row(c, LOADER, load, LOAD_4, read_row);
  if (rows_read == 0) return 0;
  // The index holds row numbers and is built from the records' lists, so it can only be made once
  // all rows are read.
  table_index_4(c);
  return 1;
}
GUEST_FUNCTION(table_load_4, 0x13f840)

void table_defaults_4(GuestContext&, u32 record) {
  using namespace table4_detail;
  table_write_defaults(FIELDS, record);
  // The lists are not in FIELDS, so table_write_defaults does not reach them; 0xffffffff is -1 as
  // a signed word.
  for (const KindList& k : KIND_LISTS) {
    mem_store32(record + k.count, 0);
    for (s32 i = 0; i < T4_KIND_LIST_MAX; ++i)
      mem_store32(record + k.list + 4 * u32(i), 0xffffffff);
  }
  for (u32 t = 0; t < 5; ++t) {
    const u32 list = T4_INT_LISTS + T4_INT_LIST_STRIDE * t;
    mem_store32(record + list + T4_INT_LIST_COUNT, 0);
    for (s32 i = 0; i < T4_INT_LIST_MAX; ++i) mem_store32(record + list + 4 * u32(i), 0xffffffff);
  }
}
GUEST_FUNCTION(table_defaults_4, 0x1401d0)

// Numbers begin at a digit or '-'; every other byte only separates them.
s32 table_parse_ints(GuestContext& c, u32 text, u32 dst, s32 maximum) {
  using namespace table4_detail;
  u32 p = text;
  s32 stored = 0;
  for (;;) {
    const u8 b = mem_load8(p);
    // Once the maximum is stored, the rest of the text is ignored, which keeps the writes inside
    // the list.
    if (b == 0 || stored >= maximum) break;
    if (!t4_digit_or_minus(b)) {
      ++p;
    } else {
      // atoi does not move p, so the loop below skips the whole run of digits and minus signs. "4,
      // 12 -3" stores 4, 12 and -3 and returns 3.
      mem_store32(dst + 4 * u32(stored), u32(atoi(c, p)));
      ++stored;
      while (t4_digit_or_minus(mem_load8(p))) ++p;
    }
    guest_back_edge(c, PARSE_INTS);
  }
  return stored;
}
GUEST_FUNCTION(table_parse_ints, 0x13fda0)

void table_index_4(GuestContext& c) {
  using namespace table4_detail;
  // Clearing the index address first means that lookups answer 0 if this function returns early,
  // with no keys or no memory.
  mem_store32(PAIR_INDEX, 0);
  for (s32 k = 0; k < PAIR_KEY_LIMIT; ++k) mem_store8(PAIR_KEY_MAP + u32(k), PAIR_NONE);
  mem_store32(PAIR_KEY_COUNT, 0);
  const u32 image = mem_load32(TABLE4_IMAGE), records = mem_load32(TABLE4_RECORDS);
  const s32 rows = image == 0 ? 0 : table_lookup_rows(image, records, TABLE4_RECORD_BYTES);

  // The first pass numbers the distinct subject keys in the order they appear: subjects 7, 30, 7
  // give 7 the index 0, 30 the index 1, and n = 2. With keys limited to 0..99, n stays at 100 or
  // less, so no index collides with 255.
  s32 n = 0;
  for (s32 i = 0; i < rows; ++i) {
    const u32 record = records + TABLE4_RECORD_BYTES * u32(i);
    const s32 subjects = s32(mem_load32(record + T4_SUBJECT_COUNT));
    for (s32 a = 0; a < subjects; ++a) {
      const s32 key = s32(t4_list_word(record, T4_SUBJECTS, a));
      if (key < 0 || key >= PAIR_KEY_LIMIT) {
        t4_key_refused(key);
        continue;
      }
      if (mem_load8(PAIR_KEY_MAP + u32(key)) == PAIR_NONE) {
        mem_store8(PAIR_KEY_MAP + u32(key), u8(n));
        ++n;
      }
    }
    guest_back_edge(c, INDEX_4);
  }
  mem_store32(PAIR_KEY_COUNT, u32(n));
  if (n == 0) return;

  // The 32 is 4 variants times 2 subject sides times 4 alternatives, for each of the n * n pairs.
  // Ten keys need 3200 bytes, and 100 keys need 320000.
  const u32 size = u32(n) * u32(n) * 32;
  mem_store32(PAIR_INDEX_BYTES, size);
  const u32 index = heap_alloc(c, size);
  if (index == 0) {
    // No memory for the index: every lookup answers 0.
    mem_store32(PAIR_INDEX_BYTES, 0);
    return;
  }
  mem_store32(PAIR_INDEX, index);
  memset(c, index, PAIR_NONE, size);
  // Each quarter holds one alternative for all combinations, so adding a quarter to a slot reaches
  // the next alternative of the same combination.
  const u32 quarter = size / 4;

  // A row number is one byte; 255 means no record.
  const s32 indexed_rows = rows < TABLE4_MAX_ROWS ? rows : TABLE4_MAX_ROWS;
  // Rows are entered in ascending order, so where several rows cover one combination the lowest
  // row number becomes alternative 0.
  for (s32 i = 0; i < indexed_rows; ++i) {
    const u32 record = records + TABLE4_RECORD_BYTES * u32(i);
    const s32 subjects = s32(mem_load32(record + T4_SUBJECT_COUNT));
    const s32 firsts = s32(mem_load32(record + T4_FIRST_COUNT));
    const s32 seconds = s32(mem_load32(record + T4_SECOND_COUNT));
    const s32 variant = s32(mem_load32(record + T4_VARIANT));
    for (s32 a = 0; a < subjects; ++a) {
      const s32 subject = s32(t4_list_word(record, T4_SUBJECTS, a));
      for (s32 f = 0; f < firsts; ++f) {
        const s32 first = s32(t4_list_word(record, T4_FIRSTS, f));
        for (s32 s = 0; s < seconds; ++s) {
          const s32 second = s32(t4_list_word(record, T4_SECONDS, s));
          // Only combinations whose subject is one of the two kinds are stored; table_find_4_pair
          // refuses the others by the same test.
          if (subject != first && subject != second) continue;
          const u8 mf = t4_map(first), ms = t4_map(second);
          // Only subject keys were numbered, so a kind that is never a subject in any row has no
          // index and its pairs are skipped.
          if (mf == PAIR_NONE || ms == PAIR_NONE) continue;
          // With n = 3, mf = 1, ms = 2, variant 1 and the subject as second, the pair is 1 * 3 + 2
          // = 5 and the slot 2 * (4 * 5 + 1) + 1 = 43. The size is 288 and a quarter 72, so the
          // further alternatives lie at 115, 187 and 259.
          u32 slot = u32(2 * (4 * (s32(mf) * n + s32(ms)) + variant) + (subject == second ? 1 : 0));
          while (slot < size && mem_load8(index + slot) != PAIR_NONE) slot += quarter;
          // A slot past the end means that all four alternatives are taken; the row is then logged
          // and left out for this combination only.
          if (slot < size)
            mem_store8(index + slot, u8(i));
          else
            log_printf(c, FMT_INDEX_FULL);
          guest_back_edge(c, INDEX_4);
        }
      }
    }
  }
}
GUEST_FUNCTION(table_index_4, 0x13fe80)

// 0 before the index exists.
u32 table_find_4_pair(GuestContext&, s32 subject, s32 second, s32 first, u32 variant,
                      s32 alternative) {
  using namespace table4_detail;
  // Alternatives fill up from 0, so a caller can count upwards until the answer is 0.
  if (alternative < 0 || alternative >= PAIR_ALTERNATIVES) return 0;
  // The variant is unsigned, so a negative number passed in becomes a large one and is refused
  // too.
  if (variant >= u32(PAIR_VARIANTS)) return 0;
  if (subject != first && subject != second) return 0;
  const u8 mf = t4_map(first);
  if (mf == PAIR_NONE) return 0;
  const u8 ms = t4_map(second);
  if (ms == PAIR_NONE) return 0;
  const u32 index = mem_load32(PAIR_INDEX);
  if (index == 0) return 0;
  const s32 n = s32(mem_load32(PAIR_KEY_COUNT));
  const u32 size = mem_load32(PAIR_INDEX_BYTES);
  // This has to remain the same formula as the slot in table_index_4, with the same n, or lookups
  // would read another combination's byte.
  const s32 cell = 2 * (4 * (s32(mf) * n + s32(ms)) + s32(variant)) + (subject == second ? 1 : 0);
  const u32 slot = u32(alternative) * (size / 4) + u32(cell);
  const u8 row = mem_load8(index + slot);
  if (row == PAIR_NONE) return 0;
  // The byte is a row number, turned into an address from the current record base, so the index
  // and the records must come from the same load.
  return mem_load32(TABLE4_RECORDS) + TABLE4_RECORD_BYTES * row;
}
GUEST_FUNCTION(table_find_4_pair, 0x13fc70)

}  // namespace guest
