// Scene record chains: the whole-scene walks (stream-name scan, length, points, world item), the
// stream preload, frames of the record interpreter with the handler table's dispatch (to stubs
// and to the slot camera, sound, manager and member record loaders), and the skip with the
// teardown, over a chain the input gives.
//
// Input: u8 placement (bit 0: the chain ends at the end of RAM, else it lies at 0x100000 in zeroed
// low RAM), u8 scene flag byte +24, f32 frame step in ms, then the chain (records of u16 size,
// u16 tag and a body).
#include <algorithm>

#include "guest/sequencer/sequencer.h"
#include "runtime/core/call_overrides.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace guest;

constexpr u32 TABLE = 0x1f0000, SCENE = 0x1f1000, MANAGER = 0x1f2000, OUT = 0x1f3000;
constexpr u32 LOW_CHAIN = 0x100000, STUB = 0x0d0000, STACK_TOP = 0x1800000;
constexpr size_t MAX_CHAIN = 0x8000;
constexpr u16 HANDLED_TAGS[] = {2049, 2050, 1, 770, 1280};
// Record loaders reached with the chain's own records (no members exist and the arena is empty,
// so the creators make nothing and the member records find nobody).
constexpr struct {
  u16 tag;
  u32 loader;
} LOADERS[] = {{3001, 0x1dc640}, {3002, 0x1dc7d0}, {3003, 0x1dc830}, {3004, 0x1dc880},
               {3005, 0x1dc990}, {3006, 0x1dc9e0}, {3007, 0x1dc5e0}, {3008, 0x1dc960},
               {3009, 0x1def00}, {3010, 0x1dca80}, {3011, 0x1de910}, {3012, 0x1df8d0}};

void plant_once() {
  static bool done = false;
  if (done) return;
  done = true;
  auto zero = [](GuestContext& c) { reg_set_u32(c, R_V0, 0); };
  guest_function_override(STUB, zero);
}

void clear_statics() {
  for (u32 a = SEQ_ARENA_SIZE; a < SEQ_TABLE + 16; a += 4) mem_store32(a, 0);
  for (u32 i = 0; i < SEQ_STREAM_NAME_BYTES; i += 4) mem_store32(SEQ_STREAM_NAME + i, 0);
  mem_store32(SEQ_DEFAULT_STREAM_NAME, 0);
  mem_store32(SEQ_STREAM_FORMAT, 0x7325);  // "%s"
  // Entries beyond the stand-ins hold a tag no record has (a u16 never equals it).
  for (u32 i = 0; i < SEQ_HANDLER_COUNT * SEQHND_BYTES; i += 4) mem_store32(SEQ_HANDLERS + i, 0);
  for (u32 i = 0; i < SEQ_HANDLER_COUNT; ++i) mem_store32(SEQ_HANDLERS + SEQHND_BYTES * i, 0x10000);
  u32 e = SEQ_HANDLERS;
  for (u16 tag : HANDLED_TAGS) {
    mem_store32(e + SEQHND_TAG, tag);
    mem_store32(e + SEQHND_INDEX, 0xffffffffu);
    mem_store32(e + SEQHND_TARGET, STUB);
    e += SEQHND_BYTES;
  }
  for (const auto& l : LOADERS) {
    mem_store32(e + SEQHND_TAG, l.tag);
    mem_store32(e + SEQHND_INDEX, 0xffffffffu);
    mem_store32(e + SEQHND_TARGET, l.loader);
    e += SEQHND_BYTES;
  }
}

}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  plant_once();
  clear_statics();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  const bool at_end = (in.byte() & 1) != 0;
  const u8 flag24 = in.byte();
  u32 step_bits = in.word();
  f32 step;
  std::memcpy(&step, &step_bits, 4);
  size_t n = 0;
  const u8* chain_bytes = in.bytes(MAX_CHAIN, &n);
  const u32 chain = at_end ? u32(RAM_SIZE - std::max<size_t>(n, 16)) : LOW_CHAIN;
  mem_write_block(chain, chain_bytes, n);

  fuzz::IoTrap trap;
  mem_store32(MANAGER, MANAGER + 16);
  for (u32 i = 0; i < 256; i += 4) mem_store32(MANAGER + 16 + i, STUB);
  mem_store32(SEQ_MANAGER, MANAGER);
  mem_store32(SEQ_TABLE, TABLE);
  mem_store32(SEQ_SLOT_COUNT, 1);
  mem_store32(SCENE + SEQSCENE_RECORDS, chain);
  mem_store8(SCENE + SEQSCENE_WORLD_ITEM, flag24);
  seq_slot_init(c, TABLE, 0);
  mem_store32(TABLE + SEQSLOT_KIND, SEQ_KIND_SCENE);
  mem_store32(TABLE + SEQSLOT_SCENE, SCENE);
  mem_store32(TABLE + SEQSLOT_RECORD, chain);

  seq_scene_scan_flags(c, SCENE, OUT);
  seq_scene_length(c, TABLE);
  seq_find_point(c, SCENE, 1, OUT);
  seq_slot_world_item(c, TABLE, OUT);
  seq_stream_preload(c, SCENE);
  for (int frame = 0; frame < 4; ++frame) seq_frame_update(c, step);
  seq_frame_screen_effects(c);
  if (s32(mem_load32(TABLE + SEQSLOT_KIND)) == SEQ_KIND_SCENE) seq_slot_skip(c, TABLE);
  return 0;
}
