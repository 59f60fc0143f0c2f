// Profile save data read back from a memory card: the profile block through a slot's stream,
// with the item tables the load's add rules walk (chains that loop or name missing records).
//
// Input: u16 slot capacity (112 + value mod 4096), u8 category-12 record count (mod 9), u8
// category-13 record count (mod 9), then per record u32 id, u32 chain link, u32 group, then the
// slot image's bytes from its data offset (112) on.
#include <vector>

#include "guest/game_state/game_state.h"
#include "guest/tables/tables.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 STACK_TOP = 0x1800000, STREAM = 0x80000, IMAGE = 0x100000, TABLES = 0x140000;

void plant_items(GuestContext& c, fuzz::Input& in, u32 category, u32 size, u32 chain, u32 count) {
  const u32 image = TABLES + 0x10000 * (category - 12), records = image + 0x100;
  mem_store32(image + guest::TIMAGE_ROW_COUNT, count);
  guest::table_register(c, s32(category), size, image, records);
  for (u32 i = 0; i < count; ++i) {
    mem_store32(records + size * i, in.word());
    mem_store32(records + size * i + chain, in.word());
    mem_store32(records + size * i + guest::ITEM13_GROUP, in.word());
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  const std::vector<u8> zeros(guest::PRF_BYTES, 0);
  mem_write_block(guest::PROFILE_RECORD, zeros.data(), guest::PRF_BYTES);
  fuzz::Input in(data, size);
  const u32 capacity = guest::SIMG_DATA + in.half() % 4096;
  const u32 n12 = in.byte() % 9, n13 = in.byte() % 9;
  plant_items(c, in, guest::ITEM_CAT12, 188, guest::ITEM12_CHAIN, n12);
  plant_items(c, in, guest::ITEM_CAT13, 200, guest::ITEM13_CHAIN, n13);
  size_t got = 0;
  const u8* bytes = in.bytes(capacity - guest::SIMG_DATA, &got);
  mem_write_block(IMAGE + guest::SIMG_DATA, bytes, got);
  mem_store32(IMAGE + guest::SIMG_LENGTH, guest::SIMG_DATA + u32(got));
  mem_store32(STREAM + guest::SST_CAPACITY, capacity);
  mem_store32(STREAM + guest::SST_IMAGE, IMAGE);
  guest::save_read_rewind(c, STREAM);
  guest::profile_load(c, guest::PROFILE_RECORD, STREAM);
  // What a load leaves must hold its bounds.
  for (u32 s = 0; s < guest::PROFILE_SLOTS; ++s) {
    const u32 slot = guest::PROFILE_RECORD + guest::PRF_SLOTS + guest::PSL_BYTES * s;
    if (mem_load32(slot + guest::PSL_COUNT12) > guest::PSL_MAX_IDS ||
        mem_load32(slot + guest::PSL_COUNT13) > guest::PSL_MAX_IDS)
      __builtin_trap();
  }
  if (mem_load32(guest::PROFILE_RECORD + guest::PRF_CURRENT) >= guest::PROFILE_ENTRIES)
    __builtin_trap();
  return 0;
}
