// Sound bank images: the header check with its bounds of every table and link against the
// bank's 64 KiB block, the relocation of an accepted image, and the creation of a sound from
// each of its events.
//
// Input: the image (tag "KvSbank!", version 14, the bank id is taken from the image, counts and
// offsets of the tables, the tables), at most 64 KiB.
#include "guest/sound/sound.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 BATCH_PTR = 0x3ec864, BATCH0 = 0x3d4600, REQUEST = 0x100000;
constexpr u32 STACK_TOP = 0x1800000;
constexpr u32 CREATE_BLOCKS[] = {0x269838, 0x269850, 0x269870, 0x269980, 0x269ac0,
                                 0x269d2c, 0x269d4c, 0x269dec, 0x269fd8};
constexpr u32 VOICE_BLOCKS[] = {0x26a31c, 0x26a1fc, 0x26a288, 0x26a288, 0x26a288,
                                0x26a248, 0x26a31c, 0x26a31c, 0x26a31c};

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  using namespace guest;
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  mem_write_block(SOUND_TAG_A, "KvSb", 4);
  mem_write_block(SOUND_TAG_B, "ank!", 4);
  for (u32 k = 0; k < 9; ++k) {
    mem_store32(SOUND_CREATE_BLOCKS + 4 * k, CREATE_BLOCKS[k]);
    mem_store32(SOUND_VOICE_BLOCKS + 4 * k, VOICE_BLOCKS[k]);
  }
  mem_store32(BATCH_PTR, BATCH0);
  mem_store32(SIL_SAMPLE_FREE, 0x1e0000);
  mem_store32(SIL_SAMPLE_NEXT, 0x10000);
  sound_manager_init(c, SOUND_MANAGER);
  size_t n = 0;
  const u8* bytes = in.bytes(SOUND_BANK_BLOCK_BYTES, &n);
  const u32 id = n >= 16 ? (u32(bytes[12]) | u32(bytes[13]) << 8 | u32(bytes[14]) << 16 |
                            u32(bytes[15]) << 24)
                         : 1;
  if (id == 0 || sound_bank_register(c, id, 0x100000) == 0) return 0;
  const u32 bank = sound_bank_at(SOUND_MANAGER, 0);
  const u32 image = mem_load32(bank + SBK_IMAGE);
  mem_write_block(image, bytes, n);
  if (sound_bank_check_header(c, bank) == 0) return 0;
  sound_bank_relocate(c, bank);
  mem_store32(bank + SBK_STATE, SBK_READY);
  const u32 events = mem_load32(image + SBI_EVENTS);
  const u32 count = mem_load32(image + SBI_EVENT_COUNT);
  for (u32 i = 0; i < count && i < 64; ++i) {
    mem_store32(BATCH0, 0);
    for (u32 k = 0; k < SR_BYTES; k += 4) mem_store32(REQUEST + k, 0);
    mem_store32(REQUEST + SR_BANK, id);
    mem_store32(REQUEST + SR_EVENT, mem_load32(events + SE_BYTES * i + SE_ID));
    mem_store32(REQUEST + SR_PARAM, i);
    sound_instance_create(c, SOUND_MANAGER, REQUEST, 0, 1);
  }
  return 0;
}
