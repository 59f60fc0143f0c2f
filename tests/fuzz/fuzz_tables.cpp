// Data-table images: the loaders of categories 0, 3, 13 and 14 (header check, layout check,
// records, cells by column, texts, bit sets, category 0's block lists) and the lookups over what
// they registered.
//
// Input: u8 placement (bit 0: the image ends at the end of RAM, else 4 KiB of zeros follow it
// there; an image is bounded by the memory that holds it, and every cell reader rescans its row,
// so a row of zero cells as long as RAM would only cost time), then the image (signature "TBL!",
// version 1, row count, first-row offset, rows of cells). The column names are planted as "c" and
// the low five hex digits of their guest address, so seeds name columns by that text's hash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guest/system/system.h"
#include "guest/tables/tables.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 SIGNATURE = 0x3698e0, TRAILING_ZEROS = 0x1000;
constexpr u32 HEAP = 0x800000, HEAP_FREE_WORD = 0x7ffff0, HEAP_BYTES = 0x800000;
constexpr u32 PARSE_BIT_LIST = 0x12a580, PARSE_BIT_LIST_2 = 0x12a600;
constexpr u32 NAME = 0x200000;
constexpr size_t MAX_IMAGE = 0x10000;

// Every column address the four loaders read.
constexpr u32 COLUMN_RANGES[][2] = {
    {0x3693c0, 0x369700}, {0x369700, 0x3698d0}, {0x369fc8, 0x36aec0}, {0x36b128, 0x36b330}};

void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const auto& range : COLUMN_RANGES)
    for (u32 a = range[0]; a < range[1]; a += 8) {
      char name[8];
      std::snprintf(name, sizeof name, "c%05x", a & 0xfffff);
      mem_write_block(a, name, 7);
    }
  mem_write_block(0x3698d8, "Default", 8);
  // The bit-list parser is not translated yet: a stand-in ORs bit (atoi & 31) per number.
  for (u32 entry : {PARSE_BIT_LIST, PARSE_BIT_LIST_2})
    guest_function_override(entry, [](GuestContext& c) {
      char text[256] = {};
      mem_read_block(reg_u32(c, R_A0), text, sizeof text - 1);
      u32 bits = 0;
      for (char* p = text; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) {
          ++p;
          continue;
        }
        bits |= 1u << (u32(v) & 31);
        p = end;
      }
      reg_set_u32(c, R_V0, bits);
    });
}

constexpr u32 STACK_TOP = 0x1800000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  GuestContext& c = g_main_context;
  // The guest stack below the data, which may end at the end of RAM.
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  size_t n = 0;
  const u8* image_bytes = in.bytes(MAX_IMAGE, &n);
  const u32 image = u32(RAM_SIZE - std::max<size_t>(n, 32) - (at_end ? 0 : TRAILING_ZEROS));
  std::vector<u8> zeros(RAM_SIZE - image);
  mem_write_block(image, zeros.data(), zeros.size());
  mem_write_block(SIGNATURE, "TBL!", 4);
  mem_write_block(image, image_bytes, n);
  mem_store32(HEAP_FREE_WORD, HEAP_BYTES);
  guest::heap_set_arena(c, HEAP, HEAP_FREE_WORD);
  // Nothing of the last input stays loaded: its image memory now holds this one.
  for (u32 category = 0; category < guest::TABLE_CATEGORY_COUNT; ++category)
    guest::table_register(c, s32(category), 0, 0, 0);
  for (u32 global : {guest::TABLE0_IMAGE, guest::TABLE0_RECORDS, guest::TABLE3_IMAGE,
                     guest::TABLE3_RECORDS, guest::TABLE13_IMAGE, guest::TABLE13_RECORDS})
    mem_store32(global, 0);
  guest::table_reset_14(c);
  const u32 loaded[] = {guest::table_load_0(c, image), guest::table_load_3(c, image),
                        guest::table_load_13(c, image), guest::table_load_14(c, image)};
  (void)loaded;
  mem_write_block(NAME, "Default", 8);
  guest::table_find_0_by_name(c, NAME);
  guest::table_find_13_by_name(c, NAME);
  guest::table_select_14(c, NAME);
  guest::table_scale_0(c, 1.5f);
  for (u32 category : {0u, 3u, 13u, 14u}) {
    guest::table_find(c, category, 1);
    if (mem_load32(guest::TABLE_REGISTRY + 12 * category) != 0) {
      const s32 rows = guest::table_row_count(c, category);
      if (rows > 0) guest::table_record_at(c, category, rows - 1);
    }
  }
  return 0;
}
