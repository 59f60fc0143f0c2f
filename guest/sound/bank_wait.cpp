// Operations over every instance or bank when a bank or category changes: the wait for bank
// file reads before a reset, the cut-off of a bank's sounding instances before its block is
// loaded again, and the re-send of a category's pause state and levels.
#include "guest/display/display.h"
#include "guest/sound/sound.h"
#include "guest/system/iop_layout.h"
#include "guest/system/system.h"

namespace guest {
namespace sound_bank_wait_detail {

// Runs `op` on every active instance of the category's key and `stream_op` on every active
// stream whose first linked category is the category.
template <typename Op, typename StreamOp>
void each_of_category(GuestContext& c, u32 m, u32 category, u32 loop_head, Op op,
                      StreamOp stream_op) {
  const u32 key = mem_load32(category + SC_KEY);
  for (u32 i = 0; i < mem_load32(m + SM_INST_ACTIVE); ++i, guest_back_edge(c, loop_head)) {
    const u32 r = sound_instance_at(m, i);
    const u32 event = mem_load32(r + SI_EVENT);
    if (event != 0 && mem_load32(event + SE_CATEGORY) == key) op(r);
  }
  for (u32 i = 0; i < mem_load32(m + SM_STREAM_ACTIVE); ++i, guest_back_edge(c, loop_head)) {
    const u32 s = sound_stream_at(m, i);
    if (mem_load32(s + SS_CATEGORY_COUNT) != 0 && mem_load32(s + SS_CATEGORIES) == category)
      stream_op(c, m, s);
  }
}

}  // namespace sound_bank_wait_detail

using namespace sound_bank_wait_detail;

void sound_banks_wait(GuestContext& c, u32 m) {
  for (u32 i = 0; i < mem_load32(m + SM_BANK_COUNT); ++i) {
    const u32 bank = sound_bank_at(m, i);
    while (mem_load32(bank + SBK_FILE_REQUEST) != 0) {
      disp_wait_vblank(c);
      iopcmd_file_cmd12(c);
      iopcmd_flush(c);
      const u32 s = iopcmd_file_request15(c, mem_load32(bank + SBK_FILE_REQUEST));
      if (s != iop_layout::FILE_ST_HELD && s != iop_layout::FILE_ST_POSTED)
        iopcmd_file_read_sync(c, bank + SBK_FILE_REQUEST);
      guest_back_edge(c, 0x268030);
    }
  }
}
GUEST_FUNCTION(sound_banks_wait, 0x268030)

void sound_bank_stop_instances(GuestContext& c, u32 m, u32 bank) {
  for (u32 i = 0; i < mem_load32(m + SM_INST_ACTIVE); ++i, guest_back_edge(c, 0x2681d0)) {
    const u32 r = sound_instance_at(m, i);
    if (mem_load32(r + SI_BANK) != bank || (mem_load8(r + SI_FLAGS) & SIF_IDLE) != 0) continue;
    sound_instance_stop(c, m, r);
    for (u32 field : {SI_VOICE, SI_EVENT, SI_BANK_IMAGE, SI_BANK}) mem_store32(r + field, 0);
  }
}
GUEST_FUNCTION(sound_bank_stop_instances, 0x2681d0)

void sound_category_apply_pause(GuestContext& c, u32 m, u32 category) {
  each_of_category(
      c, m, category, 0x269130, [&](u32 r) { sound_voice_send_pause(c, m, r); },
      sound_stream_send_pause);
}
GUEST_FUNCTION(sound_category_apply_pause, 0x269130)

void sound_category_apply_volume(GuestContext& c, u32 m, u32 category) {
  each_of_category(
      c, m, category, 0x269240,
      [&](u32 r) {
        if ((mem_load8(r + SI_FLAGS) & SIF_POSITIONAL) != 0)
          sound_voice_update_3d(c, m, r);
        else
          sound_voice_send_2d(c, m, r);
      },
      sound_stream_send_level);
}
GUEST_FUNCTION(sound_category_apply_volume, 0x269240)

}  // namespace guest
