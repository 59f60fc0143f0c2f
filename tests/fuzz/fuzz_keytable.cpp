// Keyed-table images: attach (magic, version, the layout check, relocation) and every lookup
// over an accepted image.
//
// Input: u8 placement (bit 0: the image ends at the end of RAM, else it starts at 0x100000),
// then the image (magic "KEYT", f32 version 2.0, record count, record offsets, records).
#include <algorithm>

#include "guest/script/script.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 TABLE = 0x3ba840, MAGIC = 0x383468, LOW_IMAGE = 0x100000;
constexpr size_t MAX_IMAGE = 0x10000;

constexpr u32 STACK_TOP = 0x1800000;

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  // The guest stack below the data, which may end at the end of RAM.
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  size_t n = 0;
  const u8* image_bytes = in.bytes(MAX_IMAGE, &n);
  const u32 image = at_end ? u32(RAM_SIZE - std::max<size_t>(n, 16)) : LOW_IMAGE;
  mem_write_block(MAGIC, "KEYT", 4);
  mem_write_block(image, image_bytes, n);
  mem_store32(TABLE, 0);
  if (guest::keytable_attach(c, TABLE, image) == 0) return 0;
  const s32 count = guest::keytable_count(c, TABLE);
  for (s32 i = -1; i <= count; ++i) {
    const u32 record = guest::keytable_record(c, TABLE, i);
    if (record == 0) continue;
    const s32 k1 = s32(mem_load32(record)), k2 = s32(mem_load32(record + 4));
    guest::table_bsearch_pair(c, TABLE, k1, k2);
    guest::table_bsearch_pair(c, TABLE, k1, k2 + 1);
    if (s32(mem_load32(record + 8)) > 0)
      guest::table16_find(c, record, s32(mem_load32(record + 12)));
  }
  return 0;
}
