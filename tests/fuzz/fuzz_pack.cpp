// Data packs: the layout check that a load applies to the bytes the file service delivered, the
// relocation of an accepted pack and the directory lookups over it.
//
// Input: u8 placement (bit 0: the buffer ends at the end of RAM, else it starts at 0x100000),
// u16 spare bytes of the buffer behind the pack, then the pack (header, directory, records, file
// list, names).
#include <algorithm>

#include "guest/script/script.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 WORD_A = 0x3834e8, WORD_B = 0x3834f0, POINTER = 0x1f0000, LOW_BUFFER = 0x100000;
constexpr size_t MAX_PACK = 0x10000;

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
  const u32 spare = in.half();
  size_t n = 0;
  const u8* pack_bytes = in.bytes(MAX_PACK, &n);
  const u32 capacity = u32(n) + spare;
  const u32 buffer = at_end ? u32(RAM_SIZE - std::max<u32>(capacity, 4)) : LOW_BUFFER;
  mem_write_block(buffer, pack_bytes, n);
  mem_store32(WORD_A, mem_load32(buffer));
  mem_store32(WORD_B, mem_load32(buffer + 4));
  if (guest::pack_check_version(c, buffer) == 0 || !guest::pack_layout_ok(buffer, u32(n), capacity))
    return 0;
  guest::pack_relocate(c, buffer);
  mem_store32(POINTER, buffer);
  const s32 entries = s32(mem_load32(buffer + guest::PACK_DIR_COUNT));
  const u32 dir = mem_load32(buffer + guest::PACK_DIR);
  for (s32 i = 0; i < std::min(entries, 64) && dir != 0; ++i) {
    const u32 id = mem_load32(dir + 8 * u32(i));
    guest::pack_entry_word4(c, POINTER, id);
    guest::pack_entry_word8(c, POINTER, id);
    guest::pack_entry_word12(c, POINTER, id);
  }
  guest::pack_entry_word4(c, POINTER, 0xffffffff);
  guest::deref_field16(c, POINTER);
  return 0;
}
