// The memory-card panel's slot rows built from the save file's slot records as read from a
// card: the stored name, write time and profile entry index are the card's, so a label must
// stay inside its 64-character buffer and a picture lookup inside the profile. With the save
// block made by its start-up call from a heap top of the input's room, the rows are those of
// its slots, and the save flow then packs, saves, loads and unpacks the panels' slots 0 and 3:
// nothing may be written outside the blocks that call gave, nor a card request start without a
// block, nor the callback words 0 be called.
//
// Input: u8 read-failed byte, then for each of the four slots 240 bytes of its record image
// (the 112-byte header: time, used size, entry index, name; then what follows it), then u8
// layout: bit 7 clear, four slot records planted as a card read leaves them; set, the save
// block of (bits 0 to 2) slots of 240 bytes after a 16-byte area from a heap top with u16 room
// bytes free (the images go into the slots it holds), its pack and unpack callbacks left 0 or,
// with bit 6, the stream's rewind (a function of the stream that keeps to its record); with bit
// 5 the save is left unnamed (its name word 0), which names no text to read.
#include "guest/front_end/elements.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/result_screens.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 STACK_TOP = 0x1800000, PANEL = 0x80000, STREAMS = 0x81000, IMAGES = 0x82000,
              IMAGE_BYTES = 240, SCREEN = 0x90000, CHILDREN = 0x91000;
constexpr u32 SENTINEL = 0x5a5a5a5a;
// The engine heap's top-allocation words, the top the save block is made under, the bytes
// below and above it that only the blocks may change, and the save entry's name.
constexpr u32 HEAP_FREE = 0x399a64, HEAP_TOP_USED = 0x399a68, HEAP_TOP = 0x399a6c,
              HEAP_TOP_LOCK = 0x399a84;
constexpr u32 TOP = 0x1c0000, BELOW_TOP = 0x10000, ABOVE_TOP = 0x1000, LOW_BYTES = 0xf00;
constexpr u32 ENTRY = 0x1f0000, REWIND_ENTRY = 0x2741f0;
constexpr u8 MARK = 0xa5;
constexpr u32 AREA_BYTES = 16, MCF_BYTES = 64;

bool inside(u32 a, u32 from, u32 bytes) { return a >= from && a - from < bytes; }

// The save flow over the panels' slots 0 and 3 (named by the save's name word, as the panels'
// are by theirs); traps on a card request without a block.
void save_flow(GuestContext& c, bool block) {
  const u32 name = guest::mcflow_get_name(c);
  for (s32 slot : {0, 3}) guest::mcflow_pack_slot(c, slot, name, u32(slot));
  mem_store32(guest::SMC_STATE, guest::SMC_IDLE);
  if (guest::mcflow_save(c, 1, 0) != (block ? 1u : 0u)) __builtin_trap();
  if (mem_load32(guest::SMC_STATE) != (block ? guest::SMC_SAVE : guest::SMC_IDLE))
    __builtin_trap();
  mem_store32(guest::SMC_STATE, guest::SMC_IDLE);
  if (guest::mcflow_begin(c, 1, 0) != (block ? 1u : 0u)) __builtin_trap();
  if (mem_load32(guest::SMC_STATE) != (block ? guest::SMC_LOAD : guest::SMC_IDLE))
    __builtin_trap();
  mem_store32(guest::SMC_STATE, guest::SMC_IDLE);
  if (guest::mcflow_verify(c) != 0 && !block) __builtin_trap();
  for (s32 slot : {0, 3}) guest::mcflow_unpack_slot(c, slot);
}
}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  mem_store8(guest::MCPANEL_READ_FAILED, in.byte());
  const u8* images[4];
  size_t got[4];
  for (u32 i = 0; i < 4; ++i) images[i] = in.bytes(IMAGE_BYTES, &got[i]);
  const u8 layout = in.byte();
  const bool made = (layout & 0x80) != 0;
  for (u32 o = 0; o < MCF_BYTES; o += 4) mem_store32(guest::MCF_STATE + o, 0);
  if (!made) {
    mem_store32(guest::MCF_STREAMS, STREAMS);
    mem_store32(guest::MCF_SLOT_COUNT, 4);
    for (u32 i = 0; i < 4; ++i) {
      const u32 image = IMAGES + 0x100 * i;
      mem_store32(STREAMS + guest::SST_BYTES * i + guest::SST_IMAGE, image);
      mem_write_block(image, images[i], u32(got[i]));
    }
  } else {
    mem_store32(HEAP_FREE, in.half());
    mem_store32(HEAP_TOP_USED, 0);
    mem_store32(HEAP_TOP, TOP);
    mem_store8(HEAP_TOP_LOCK, 0);
    {
      const NullPageQuiet own;  // the target's own mark in the page at address 0
      for (u32 a = 0; a < LOW_BYTES; ++a) mem_store8(a, MARK);
    }
    for (u32 a = TOP - BELOW_TOP; a < TOP + ABOVE_TOP; ++a) mem_store8(a, MARK);
    guest::mcflow_init(c, s32(layout & 7), IMAGE_BYTES, AREA_BYTES);
    fuzz::put_text(ENTRY, "DATA");
    if ((layout & 0x20) == 0) guest::mcflow_set_name(c, ENTRY);
    if ((layout & 0x40) != 0) {
      guest::mcflow_set_pack_callback(c, REWIND_ENTRY);
      guest::mcflow_set_unpack_callback(c, REWIND_ENTRY);
    }
    for (s32 i = 0; i < 4; ++i)
      if (const u32 stream = guest::mcflow_stream(c, i); stream != 0)
        mem_write_block(mem_load32(stream + guest::SST_IMAGE), images[i], u32(got[i]));
  }
  // The slot screen: children 30 to 33 for the pictures.
  mem_store32(PANEL + guest::MCPANEL_SLOTS, SCREEN);
  for (u32 i = 0; i < 4; ++i) {
    mem_store32(CHILDREN + 0x80 * i + guest::UE_ID, 30 + i);
    mem_store32(guest::ui_node_slot(SCREEN, i), CHILDREN + 0x80 * i);
  }
  for (u32 o = guest::MCPANEL_LABELS + 4 * guest::MCPANEL_LABEL_BYTES; o < guest::MCPANEL_DONE; o += 4)
    mem_store32(PANEL + o, SENTINEL);
  for (s32 slot = 0; slot < 4; ++slot) {
    const u32 label = guest::mcpanel_slot_label(c, PANEL, slot);
    bool terminated = false;
    for (u32 k = 0; k < guest::MCPANEL_LABEL_CHARS; ++k)
      if (mem_load16(label + 2 * k) == 0) terminated = true;
    if (!terminated) __builtin_trap();
    guest::mcpanel_slot_picture(c, PANEL, slot);
  }
  for (u32 o = guest::MCPANEL_LABELS + 4 * guest::MCPANEL_LABEL_BYTES; o < guest::MCPANEL_DONE; o += 4)
    if (mem_load32(PANEL + o) != SENTINEL) __builtin_trap();
  if (made) {
    const u32 block = mem_load32(guest::MCF_BLOCK), streams = mem_load32(guest::MCF_STREAMS);
    save_flow(c, block != 0);
    const u32 block_bytes = mem_load32(guest::MCF_BLOCK_SIZE);
    const u32 stream_bytes = guest::SST_BYTES * mem_load32(guest::MCF_SLOT_COUNT);
    {
      const NullPageQuiet own;
      for (u32 a = 0; a < LOW_BYTES; ++a)
        if (mem_load8(a) != MARK) __builtin_trap();
    }
    for (u32 a = TOP - BELOW_TOP; a < TOP + ABOVE_TOP; ++a)
      if (mem_load8(a) != MARK && !inside(a, block, block_bytes) &&
          !inside(a, streams, stream_bytes))
        __builtin_trap();
  }
  if (reg_u32(c, R_SP) != STACK_TOP) __builtin_trap();
  return 0;
}
