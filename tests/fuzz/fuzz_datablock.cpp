// A data block its pack read, prepared by the data-block class (res_block_prepare), and the
// effect table it makes walked by the sound system's effect command for a key (sound_cmd_effect).
//
// Input: u32 key, then the block (signature "BLK1", version 1, row count, table offset, 88-byte
// rows: key +64, mode +68, two depths and two amounts). The block is a file its pack read, of the
// first half of those bytes, noted as the keyed resource directory notes it; the rest lies behind
// it. The preparation and the command run twice, the bytes behind the file the second time
// inverted: an answer, object or command that differs read behind the file, and is a finding.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/sound/sound.h"
#include "guest/startup/startup.h"
#include "guest/system/system.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/pack_file_notes.h"

namespace {

constexpr u32 PACK = 0x0f0000, PACK_HANDLE = 0x0f8000, OBJECT = 0x0f9000, BLOCK = 0x100000;
constexpr size_t MAX_BLOCK = 0x8000;
constexpr u32 STACK_TOP = 0x1800000;
// Game data: the blocks' signature; the IOP command batch the command goes to.
constexpr u32 SIGNATURE = 0x3705f8;
constexpr u32 BATCH0 = 0x3d4600, BATCH_PTR = 0x3ec864, BATCH_INDEX = 0x3ec878;
constexpr u32 BATCH_KEPT = 0x100;  // the count word and the first records

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const u32 key = in.word();
  size_t n = 0;
  const u8* bytes = in.bytes(MAX_BLOCK, &n);
  const u32 held = u32(n / 2);
  const auto run = [&](bool inverted) {
    for (u32 i = 0; i < n; ++i)
      mem_store8(BLOCK + i, i < held || !inverted ? bytes[i] : u8(~bytes[i]));
    guest::res_bytes_forget(3);
    test::note_pack_file(c, PACK, PACK_HANDLE, BLOCK, held);
    fuzz::put_text(SIGNATURE, "BLK1");
    mem_store32(OBJECT + guest::startup::RES_DATA, BLOCK);
    mem_store32(OBJECT + 24, 0x99);
    mem_store32(OBJECT + 28, 0x99);
    mem_store32(BATCH_PTR, BATCH0);
    mem_store32(BATCH_INDEX, 0);
    for (u32 a = 0; a < BATCH_KEPT; a += 4) mem_store32(BATCH0 + a, 0);
    const u32 result = guest::res_block_prepare(c, OBJECT);
    if (result != 0) guest::sound_cmd_effect(c, OBJECT, key);
    std::vector<u8> state(4 + 32 + BATCH_KEPT);
    std::memcpy(state.data(), &result, 4);
    mem_read_block(OBJECT, state.data() + 4, 32);
    mem_read_block(BATCH0, state.data() + 36, BATCH_KEPT);
    return state;
  };
  if (run(false) != run(true)) std::abort();  // read behind the file
  return 0;
}
