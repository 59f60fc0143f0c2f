// The loaders of data-table categories 1, 2, 4-6, 8-12, 15-17 and 19-21 over the input as a table
// image, followed by the lookups of the loaded category.
//
// Input: u8 loader (index into LOADERS, modulo its size), then the image bytes, planted at
// IMAGE in low RAM. Column names are "c" and the low five hex digits of their address (for
// example "c6c778"), hashed with the game's name hash; the signature is "TBL!". The registry
// and the bit-list parser are the test stand-ins (tests/guest/tables/category_stand_ins.h).
#include <cstdio>
#include <cstring>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/guest/tables/category_stand_ins.h"

namespace {

constexpr u32 IMAGE = 0x100000, IMAGE_MAX = 0x80000;
constexpr u32 HEAP = 0x180000, HEAP_FREE_WORD = 0x1ffff0, HEAP_BYTES = 0x70000;
constexpr u32 PATH = 0x1fe000, NAME = 0x1fe100;
constexpr u32 COLUMN_TEXTS = 0x369000, COLUMN_TEXTS_END = 0x36d000;
constexpr u32 CATEGORY_GLOBALS = 0x3995b0, CATEGORY_GLOBALS_END = 0x399680;
constexpr u32 TABLES_STATE_END = guest::PAIR_KEY_MAP + 100;

using Loader = u32 (*)(GuestContext&, u32);
u32 load_20(GuestContext& c, u32 image) { return guest::table_load_20(c, image, PATH); }
constexpr Loader LOADERS[] = {
    guest::table_load_1,  guest::table_load_2,  guest::table_load_4,  guest::table_load_5,
    guest::table_load_6,  guest::table_load_8,  guest::table_load_9,  guest::table_load_10,
    guest::table_load_11, guest::table_load_12, guest::table_load_15, guest::table_load_16,
    guest::table_load_17, guest::table_load_19, load_20,              guest::table_load_21,
};

void plant_text(u32 at, const char* text) {
  for (u32 i = 0; i <= std::strlen(text); ++i) mem_store8(at + i, u8(text[i]));
}

// The executable's texts: every 8 bytes a column name, then the texts that are not names.
void plant_texts() {
  for (u32 a = COLUMN_TEXTS; a < COLUMN_TEXTS_END; a += 8) {
    char name[8];
    std::snprintf(name, sizeof name, "c%05x", a & 0xfffff);
    for (u32 i = 0; i < 8; ++i) mem_store8(a + i, u8(name[i]));
  }
  plant_text(category_stand_ins::SIGNATURE, "TBL!");
  plant_text(0x36b6b0, "/");  // category 20's separators and extension marker
  plant_text(0x36b6b8, "\\");
  plant_text(0x36b6c0, ".");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  static bool installed = false;
  if (!installed) {
    installed = true;
    plant_texts();
  }
  category_stand_ins::install(nullptr, nullptr);
  // Each input starts with no category loaded: the registry, the categories' globals, the fixed
  // record of category 15 and the pair key map are zero, as at start-up.
  for (u32 a = category_stand_ins::TABLE_REGISTRY; a < TABLES_STATE_END; a += 4) mem_store32(a, 0);
  for (u32 a = CATEGORY_GLOBALS; a < CATEGORY_GLOBALS_END; a += 4) mem_store32(a, 0);
  // The path and name the loader and the lookups are given (low RAM is cleared each time).
  plant_text(PATH, "worlds/castle.wld");
  plant_text(NAME, "c6c778");
  fuzz::Input in(data, size);
  const u8 which = in.byte();
  size_t got = 0;
  const u8* image = in.bytes(IMAGE_MAX, &got);
  for (size_t i = 0; i < got; ++i) mem_store8(IMAGE + u32(i), image[i]);

  GuestContext& c = g_main_context;
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  guest::heap_set_arena(c, HEAP, HEAP_FREE_WORD);
  if (LOADERS[which % std::size(LOADERS)](c, IMAGE) == 0) return 0;

  // The lookups over what was loaded.
  guest::table_find_1_by_name(c, NAME);
  guest::table_find_12_by_name(c, NAME);
  guest::table_find_17_by_name(c, NAME);
  guest::table_find_20_by_name(c, NAME);
  guest::table_find_5(c, 1);
  guest::table_scale_6(c, 1.5f);
  guest::table_select_21(c, 1);
  guest::table_find_19(c, -1);
  guest::table_play_sound(c, 1);
  for (s32 k = -1; k < 101; k += 17) guest::table_find_4_pair(c, k, k, k, 0, 0);
  return 0;
}
