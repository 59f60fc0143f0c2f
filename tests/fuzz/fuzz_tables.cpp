// Data-table images: one category loader (header check, layout check, records, cells by
// column, texts, bit sets, block lists, the category's derived fields) over the input, then the
// lookups of every category over what was loaded (a lookup by id that answers with anything but
// one of the records its category holds is a finding).
//
// Input: u8 loader (index into LOADERS, modulo its size), u8 placement (modulo 4: 0 the image at
// 0x100000 in low RAM with a small heap right after it; 1 the image ending at the end of RAM;
// 2 the image followed there by 4 KiB of zeros; an image no pack holds is bounded by the memory
// that holds it; 3 the image as placement 0 puts it, a file its pack read whole and noted as the
// keyed resource directory notes it, followed by up to 4 KiB that would continue its rows),
// then the image (signature "TBL!", version 1, row count, first-row offset, rows of cells).
// A load or store at the page at address 0 (a scaling that walks records a category does not
// have) is a finding, as in every target.
// With placement 3 the load runs twice, the bytes behind the file the second time inverted: a
// load whose result (its answer, the tables' state, the heap it filled) differs read behind the
// file, and is a finding.
// Column names are planted as "c" and the low five hex digits of their guest address (for
// example "c6c778"), hashed with the game's name hash, so seeds name columns by that text's hash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr u32 SIGNATURE = 0x3698e0, TRAILING_ZEROS = 0x1000;
constexpr u32 LOW_IMAGE = 0x100000, LOW_HEAP = 0x180000, LOW_HEAP_FREE_WORD = 0x1ffff0;
constexpr u32 LOW_HEAP_BYTES = 0x70000;
constexpr u32 HIGH_HEAP = 0x800000, HIGH_HEAP_FREE_WORD = 0x7ffff0, HIGH_HEAP_BYTES = 0x800000;
constexpr u32 BIT_LIST_DELIMITERS = 0x367130;
constexpr u32 PATH = 0x1fe000, NAME = 0x1fe100, DEFAULT_NAME = 0x1fe200;
constexpr size_t MAX_IMAGE = 0x80000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 COLUMN_TEXTS = 0x369000, COLUMN_TEXTS_END = 0x36d000;
constexpr u32 CATEGORY_GLOBALS = 0x3995b0, CATEGORY_GLOBALS_END = 0x399680;
constexpr u32 TABLES_STATE_END = guest::PAIR_KEY_MAP + 100;
constexpr u32 LOW = 0, PACKED = 3, PLACEMENTS = 4;
// Placement 3: the pack whose file the image is, and the bytes behind the file.
constexpr u32 PACK = 0x0f0000, PACK_HANDLE = 0x0f8000, BEHIND_BYTES = 0x1000;

using Loader = u32 (*)(GuestContext&, u32);
u32 load_20(GuestContext& c, u32 image) { return guest::table_load_20(c, image, PATH); }
u32 load_14(GuestContext& c, u32 image) {
  guest::table_reset_14(c);
  return guest::table_load_14(c, image);
}
constexpr Loader LOADERS[] = {
    guest::table_load_1,  guest::table_load_2,  guest::table_load_4,  guest::table_load_5,
    guest::table_load_6,  guest::table_load_8,  guest::table_load_9,  guest::table_load_10,
    guest::table_load_11, guest::table_load_12, guest::table_load_15, guest::table_load_16,
    guest::table_load_17, guest::table_load_19, load_20,              guest::table_load_21,
    guest::table_load_0,  guest::table_load_3,  guest::table_load_13, load_14,
};

void plant_text(u32 at, const char* text) { mem_write_block(at, text, u32(std::strlen(text) + 1)); }

// The executable's texts: every 8 bytes a column name, then the texts that are not names (the
// bit-list parser's delimiters among them).
void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 a = COLUMN_TEXTS; a < COLUMN_TEXTS_END; a += 8) {
    char name[8];
    std::snprintf(name, sizeof name, "c%05x", a & 0xfffff);
    mem_write_block(a, name, 8);
  }
  plant_text(SIGNATURE, "TBL!");
  plant_text(0x3698d8, "Default");  // category 14's fallback record
  plant_text(0x36b6b0, "/");        // category 20's separators and extension marker
  plant_text(0x36b6b8, "\\");
  plant_text(0x36b6c0, ".");
  plant_text(BIT_LIST_DELIMITERS, " ,");
}

// What a load leaves that the bytes it read could change: its answer, the registry, the
// categories' globals and the heap it filled.
std::vector<u8> load_state(u32 result, u32 heap_free) {
  std::vector<u8> state(4 + (TABLES_STATE_END - guest::TABLE_REGISTRY) +
                        (CATEGORY_GLOBALS_END - CATEGORY_GLOBALS));
  std::memcpy(state.data(), &result, 4);
  size_t at = 4;
  for (auto [lo, hi] : {std::pair{guest::TABLE_REGISTRY, TABLES_STATE_END},
                        std::pair{CATEGORY_GLOBALS, CATEGORY_GLOBALS_END}}) {
    mem_read_block(lo, state.data() + at, hi - lo);
    at += hi - lo;
  }
  const u32 used = LOW_HEAP_BYTES - heap_free;
  const size_t n = state.size();
  state.resize(n + used);
  mem_read_block(LOW_HEAP, state.data() + n, used);
  return state;
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  GuestContext& c = g_main_context;
  // The guest stack below the data, which may end at the end of RAM.
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u8 which = in.byte();
  const u8 placement = in.byte() % PLACEMENTS;
  size_t n = 0;
  const u8* image_bytes = in.bytes(MAX_IMAGE, &n);
  u32 image = LOW_IMAGE;
  if (placement == LOW || placement == PACKED) {
    mem_store32(LOW_HEAP_FREE_WORD, LOW_HEAP_BYTES);
    guest::heap_set_arena(c, LOW_HEAP, LOW_HEAP_FREE_WORD);
  } else {
    image = u32(RAM_SIZE - std::max<size_t>(n, 32) - (placement == 2 ? TRAILING_ZEROS : 0));
    std::vector<u8> zeros(RAM_SIZE - image);
    mem_write_block(image, zeros.data(), u32(zeros.size()));
    mem_store32(HIGH_HEAP_FREE_WORD, HIGH_HEAP_BYTES);
    guest::heap_set_arena(c, HIGH_HEAP, HIGH_HEAP_FREE_WORD);
  }
  // Placement 3: behind the file, its rows again (from its first-row offset, or its start).
  std::vector<u8> behind;
  if (placement == PACKED) {
    u32 rows = 0;
    if (n >= 20) std::memcpy(&rows, image_bytes + 16, 4);
    const size_t room = std::min<size_t>(BEHIND_BYTES, LOW_HEAP - LOW_IMAGE - n);
    for (size_t i = 0; i < room && n > 0; ++i)
      behind.push_back(rows < n ? image_bytes[rows + i % (n - rows)] : image_bytes[i % n]);
  }
  const Loader load = LOADERS[which % std::size(LOADERS)];
  const auto run = [&](bool inverted) {
    mem_write_block(image, image_bytes, u32(n));
    for (size_t i = 0; i < behind.size(); ++i)
      mem_store8(image + u32(n + i), inverted ? u8(~behind[i]) : behind[i]);
    if (placement == PACKED) {
      guest::res_bytes_forget(3);
      test::note_pack_file(c, PACK, PACK_HANDLE, image, u32(n));
      mem_store32(LOW_HEAP_FREE_WORD, LOW_HEAP_BYTES);
      guest::heap_set_arena(c, LOW_HEAP, LOW_HEAP_FREE_WORD);
    }
    // Each input starts with no category loaded: the registry, the categories' globals, the
    // fixed record of category 15 and the pair key map are zero, as at start-up.
    for (u32 a = guest::TABLE_REGISTRY; a < TABLES_STATE_END; a += 4) mem_store32(a, 0);
    for (u32 a = CATEGORY_GLOBALS; a < CATEGORY_GLOBALS_END; a += 4) mem_store32(a, 0);
    // The path and names the loader and the lookups are given (low RAM is cleared each time).
    plant_text(PATH, "worlds/castle.wld");
    plant_text(NAME, "c6c778");
    plant_text(DEFAULT_NAME, "Default");
    return load(c, image);
  };
  const u32 result = run(false);
  if (placement == PACKED) {
    const std::vector<u8> first = load_state(result, mem_load32(LOW_HEAP_FREE_WORD));
    const u32 again = run(true);
    if (load_state(again, mem_load32(LOW_HEAP_FREE_WORD)) != first) std::abort();  // read behind
  }

  // The lookups of every category, loaded or not.
  guest::table_find_0_by_name(c, DEFAULT_NAME);
  guest::table_find_13_by_name(c, DEFAULT_NAME);
  guest::table_select_14(c, DEFAULT_NAME);
  guest::table_scale_0(c, 1.5f);
  guest::table_find_1_by_name(c, NAME);
  guest::table_find_12_by_name(c, NAME);
  guest::table_find_17_by_name(c, NAME);
  guest::table_find_17_by_name(c, 0);
  guest::table_find_20_by_name(c, NAME);
  guest::table_find_5(c, 1);
  guest::table_scale_6(c, 1.5f);
  guest::table_select_21(c, 1);
  guest::table_find_19(c, -1);
  guest::table_play_sound(c, 1);
  for (s32 k = -1; k < 101; k += 17) guest::table_find_4_pair(c, k, k, k, 0, 0);
  // The lookups by id hand out only records the category holds: one of its image's rows, the
  // one fixed record of category 15 whatever its image's row count.
  for (u32 category = 0; category < guest::TABLE_CATEGORY_COUNT; ++category) {
    const u32 slot = guest::TABLE_REGISTRY + guest::TSLOT_BYTES * category;
    const u32 loaded = mem_load32(slot + guest::TSLOT_IMAGE);
    const s32 rows = loaded != 0 ? s32(mem_load32(loaded + guest::TIMAGE_ROW_COUNT)) : 0;
    const u64 held = rows <= 0 ? 0 : category == guest::TABLE15_CATEGORY ? 1 : u64(rows);
    const u32 records = mem_load32(slot + guest::TSLOT_RECORDS);
    const u32 size = mem_load32(slot + guest::TSLOT_RECORD_SIZE);
    for (s32 id : {1, 0}) {
      const u32 found = guest::table_find(c, category, id);
      if (found != 0 && (found < records || (found - records) % size != 0 ||
                         (found - records) / size >= held))
        std::abort();  // no record of the category
    }
    guest::table_row_count(c, category);
    if (held > 0) guest::table_record_at(c, category, s32(held) - 1);
  }
  return 0;
}
