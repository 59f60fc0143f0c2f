// The save block's save and load flow: slots packed through the game's callback, the block
// guarded by two check words and a CRC-32, written and read as one card file, checked again
// after loading, and unpacked.
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "runtime/host/diag.h"

namespace guest {
namespace save_flow_impl {

constexpr u32 FLOW_LOAD_REFUSED = 2, FLOW_BAD_WORD0 = 3, FLOW_BAD_WORD1 = 4, FLOW_BAD_CRC = 5;
constexpr s32 CARD_BLOCK_BYTES = 1023, CARD_BLOCKS_FIXED = 4;

u32 field(u32 flow, u32 at) { return mem_load32(flow + (at - MCF_STATE)); }
u32 block() { return mem_load32(MCF_BLOCK); }

// A slot the save block does not hold: nothing is packed or unpacked.
void no_stream(s32 index, const char* what) {
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[save] no slot %d in a save block of %d slots: nothing %s\n", index,
               s32(mem_load32(MCF_SLOT_COUNT)), what);
}
// Without a save block nothing reaches the card: the answer is 0, as for a request the manager
// refused.
u32 no_block(const char* what) {
  static host::DiagLimit limit(16);
  if (limit.take()) host::diag("[save] there is no save block: nothing %s\n", what);
  return 0;
}
// The save's name (the word the game's start stores), or 0 before the save is named: a name of
// 0 matches no file of any card (one line).
u32 save_name(const char* what) {
  const u32 name = mem_load32(MCF_NAME);
  static host::DiagLimit limit(4);
  if (name == 0 && limit.take()) host::diag("[save] the save has no name yet: nothing %s\n", what);
  return name;
}
// The pack or unpack callback on a slot's stream; a word still 0 (the game-state start-up
// stores them) names nothing to call, and the slot's data is left out.
void slot_callback(GuestContext& c, u32 word, u32 stream) {
  if (const u32 fn = mem_load32(word); fn != 0) return ps2_invoke<void>(c, fn, stream);
  static host::DiagLimit limit(16);
  if (limit.take())
    host::diag("[save] no %s callback is set: the slot's data is left out\n",
               word == MCF_PACK ? "pack" : "unpack");
}

}  // namespace save_flow_impl

void mcflow_pack_slot(GuestContext& c, s32 index, u32 name, u32 value) {
  using namespace save_flow_impl;
  const u32 stream = mcflow_stream(c, index);
  if (stream == 0) return no_stream(index, "packed");
  mcflow_stream_init(c, stream, mem_load32(MCF_SLOT_SIZE),
                     mem_load32(MCF_SLOTS) + u32(index) * mem_load32(MCF_SLOT_SIZE));
  slot_callback(c, MCF_PACK, stream);
  mcflow_stream_stamp(c, stream);
  mcflow_stream_set_name(c, stream, name);
  mcflow_stream_set_value(c, stream, value);
}
GUEST_FUNCTION(mcflow_pack_slot, 0x273b90)

void mcflow_unpack_slot(GuestContext& c, s32 index) {
  using namespace save_flow_impl;
  const u32 stream = mcflow_stream(c, index);
  if (stream == 0) return no_stream(index, "unpacked");
  save_read_rewind(c, stream);
  slot_callback(c, MCF_UNPACK, stream);
}
GUEST_FUNCTION(mcflow_unpack_slot, 0x273c30)

u32 mcflow_save(GuestContext& c, u32, u32 port) {
  using namespace save_flow_impl;
  const u32 b = block();
  if (b == 0) return no_block("is saved");
  mem_store32(MCF_STATE, 0);
  mem_store32(b + SBH_WORD0, mem_load32(MCF_WORD0));
  mem_store32(b + SBH_WORD1, mem_load32(MCF_WORD1));
  mem_store32(b + SBH_SIZE, mem_load32(MCF_SLOT_COUNT) * mem_load32(MCF_SLOT_SIZE));
  mem_store32(b + SBH_CRC, math_crc32(c, b + SAVE_HEADER_BYTES, mem_load32(b + SBH_SIZE)));
  return save_file_write(c, port, mem_load32(MCF_NAME), b, mem_load32(MCF_BLOCK_SIZE), 0) & 0xff;
}
GUEST_FUNCTION(mcflow_save, 0x273d40)

u32 mcflow_begin(GuestContext& c, u32, u32 port) {
  using namespace save_flow_impl;
  mem_store32(MCF_STATE, 0);
  mcflow_clear_slots(c);
  const u32 b = block();
  const u32 r = b == 0 ? no_block("is loaded")
                       : save_file_read(c, port, mem_load32(MCF_NAME), b,
                                        mem_load32(MCF_BLOCK_SIZE), 0) & 0xff;
  if (r == 0) mem_store32(MCF_STATE, FLOW_LOAD_REFUSED);
  return r;
}
GUEST_FUNCTION(mcflow_begin, 0x273e00)

// Without a save block there is no header: each check fails.
u32 mcflow_check_word0(GuestContext&, u32 flow) {
  using namespace save_flow_impl;
  const u32 b = field(flow, MCF_BLOCK);
  return b != 0 && mem_load32(b + SBH_WORD0) == field(flow, MCF_WORD0) ? 1 : 0;
}
GUEST_FUNCTION(mcflow_check_word0, 0x273f50)

u32 mcflow_check_word1(GuestContext&, u32 flow) {
  using namespace save_flow_impl;
  const u32 b = field(flow, MCF_BLOCK);
  return b != 0 && mem_load32(b + SBH_WORD1) == field(flow, MCF_WORD1) ? 1 : 0;
}
GUEST_FUNCTION(mcflow_check_word1, 0x273f70)

// The size word comes from the card: a block whose size is not its slots' is rejected before
// it could steer the checksum outside the block.
u32 mcflow_check_crc(GuestContext& c, u32 flow) {
  using namespace save_flow_impl;
  const u32 b = field(flow, MCF_BLOCK);
  if (b == 0) return 0;
  const u32 size = mem_load32(b + SBH_SIZE);
  if (size != field(flow, MCF_SLOT_COUNT) * field(flow, MCF_SLOT_SIZE)) return 0;
  return mem_load32(b + SBH_CRC) == math_crc32(c, b + SAVE_HEADER_BYTES, size) ? 1 : 0;
}
GUEST_FUNCTION(mcflow_check_crc, 0x273f90)

u32 mcflow_verify(GuestContext& c) {
  using namespace save_flow_impl;
  u32 good = mem_load32(MCF_STATE) == 0 ? 1 : 0;
  if (!mcflow_check_word0(c, MCF_STATE)) {
    mem_store32(MCF_STATE, FLOW_BAD_WORD0);
    good = 0;
  } else if (!mcflow_check_word1(c, MCF_STATE)) {
    mem_store32(MCF_STATE, FLOW_BAD_WORD1);
    good = 0;
  } else if (!mcflow_check_crc(c, MCF_STATE)) {
    mem_store32(MCF_STATE, FLOW_BAD_CRC);
    good = 0;
  }
  if (!good) mcflow_clear_slots(c);
  return good;
}
GUEST_FUNCTION(mcflow_verify, 0x273e80)

u32 mcflow_query(GuestContext& c, u32, u32 port) {
  using namespace save_flow_impl;
  const u32 name = save_name("is found");
  return name != 0 ? save_mc_has_entry(c, name, port) & 0xff : 0;
}
GUEST_FUNCTION(mcflow_query, 0x273d10)

s32 mcflow_blocks_needed(GuestContext&) {
  using namespace save_flow_impl;
  auto blocks = [](u32 at) { return s32(mem_load32(at)) / CARD_BLOCK_BYTES + 1; };
  return blocks(MCF_BLOCK_SIZE) + blocks(MCF_EXTRA1) + blocks(MCF_EXTRA2) + CARD_BLOCKS_FIXED;
}
GUEST_FUNCTION(mcflow_blocks_needed, 0x273c80)

}  // namespace guest
