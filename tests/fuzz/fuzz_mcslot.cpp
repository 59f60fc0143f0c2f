// The memory-card panel's slot rows built from the save file's slot records as read from a
// card: the stored name, write time and profile entry index are the card's, so a label must
// stay inside its 64-character buffer and a picture lookup inside the profile.
//
// Input: u8 read-failed byte, then for each of the four slots 240 bytes of its record image
// (the 112-byte header: time, used size, entry index, name; then what follows it).
#include "guest/front_end/elements.h"
#include "guest/game_state/game_state.h"
#include "guest/menus/result_screens.h"
#include "runtime/core/startup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr u32 STACK_TOP = 0x1800000, PANEL = 0x80000, STREAMS = 0x81000, IMAGES = 0x82000,
              IMAGE_BYTES = 240, SCREEN = 0x90000, CHILDREN = 0x91000;
constexpr u32 SENTINEL = 0x5a5a5a5a;
}  // namespace

int fuzz::one_input(const u8* data, size_t size) {
  fuzz::runtime_once();
  fuzz::clear_low_ram();
  GuestContext& c = g_main_context;
  reg_set_u32(c, R_SP, STACK_TOP);
  fuzz::Input in(data, size);
  mem_store8(guest::MCPANEL_READ_FAILED, in.byte());
  mem_store32(guest::MCF_STREAMS, STREAMS);
  mem_store32(guest::MCF_SLOT_COUNT, 4);
  for (u32 i = 0; i < 4; ++i) {
    const u32 image = IMAGES + 0x100 * i;
    mem_store32(STREAMS + guest::SST_BYTES * i + guest::SST_IMAGE, image);
    size_t got = 0;
    const u8* bytes = in.bytes(IMAGE_BYTES, &got);
    mem_write_block(image, bytes, u32(got));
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
  if (reg_u32(c, R_SP) != STACK_TOP) __builtin_trap();
  return 0;
}
