// Sound bank registration and load requests: a bank record, its sound-memory reservation and its
// 64 KiB data block, the request that the per-frame load step carries out, and the blocking load
// that waits for it frame by frame.
#include "guest/display/display.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/sound/sound.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {

// A reservation that does not fit leaves the sample address 0; the header check decides later.
u32 sound_bank_register(GuestContext& c, u32 id, u32 sample_size) {
  const u32 count = mem_load32(SOUND_MANAGER + SM_BANK_COUNT);
  if (id == 0 || count >= SOUND_BANK_MAX) return 0;
  const u32 bank = sound_bank_at(SOUND_MANAGER, count);
  mem_store32(SOUND_MANAGER + SM_BANK_COUNT, count + 1);
  GuestFrame frame(c, 16);
  mem_store32(frame.at(0), 0);
  if (sample_size != 0) sound_sample_alloc(c, sample_size, frame.at(0));
  mem_store32(bank + SBK_ID, id);
  mem_store32(bank + SBK_SAMPLE_SIZE, sample_size);
  mem_store32(bank + SBK_SAMPLE_ADDR, mem_load32(frame.at(0)));
  mem_store32(bank + SBK_STATE, SBK_REGISTERED);
  mem_store32(bank + SBK_FILE_REQUEST, 0);
  mem_store8(bank + SBK_FILE_NAME, 0);
  const u32 block = sound_bank_block_size(c);
  if (mem_load32(SOUND_MANAGER + SM_DATA_FREE) < block) return 0;
  mem_store32(bank + SBK_IMAGE,
              mem_load32(SOUND_MANAGER + SM_DATA_BASE) + mem_load32(SOUND_MANAGER + SM_DATA_USED));
  mem_store32(SOUND_MANAGER + SM_DATA_USED, mem_load32(SOUND_MANAGER + SM_DATA_USED) + block);
  mem_store32(SOUND_MANAGER + SM_DATA_FREE, mem_load32(SOUND_MANAGER + SM_DATA_FREE) - block);
  return 1;
}
GUEST_FUNCTION(sound_bank_register, 0x265f70)

// A name too long for the record's field is refused: cut, it could name another file.
u32 sound_bank_load_start(GuestContext& c, u32 id, u32 name) {
  const u32 bank = sound_bank_find(c, SOUND_MANAGER, id);
  if (bank == 0 || mem_load32(bank + SBK_STATE) == SBK_LOADING) return 0;
  // A name of 0 (a script's string reference that names none) names no file.
  if (name == 0) {
    static host::DiagLimit limit(4);
    if (limit.take()) host::diag("[sound] bank %u: a load of no file name: refused\n", id);
    return 0;
  }
  if (strlen(c, name) >= SBK_FILE_NAME_BYTES) return 0;
  strcpy(c, bank + SBK_FILE_NAME, name);
  sound_bank_stop_instances(c, SOUND_MANAGER, bank);
  mem_store32(bank + SBK_WAIT, 3);
  mem_store32(bank + SBK_STATE, SBK_REQUESTED);
  return 1;
}
GUEST_FUNCTION(sound_bank_load_start, 0x266180)

// The wait keeps the frame clock and the application's per-frame callback running, through
// which the frame's sound update reaches the bank step.
u32 sound_bank_load(GuestContext& c, u32 id, u32 name) {
  u32 ok = sound_bank_load_start(c, id, name);
  if (ok != 0) {
    do {
      disp_wait_vblank(c);
      sys_timer_update(c);
      cxx_vcall(c, mem_load32(SOUND_APP_OBJECT), SOUND_APP_WAIT_SLOT);
      guest_back_edge(c, 0x2660d0);
    } while (sound_bank_is_loading(c, id) != 0);
    ok = sound_bank_get_state(c, id) == SBK_READY ? 1 : 0;
  }
  if (ok == 0) log_printf(c, SOUND_FMT_BANK_FAILED, name);
  return ok;
}
GUEST_FUNCTION(sound_bank_load, 0x2660d0)

u32 sound_bank_get_state(GuestContext& c, u32 id) {
  const u32 bank = sound_bank_find(c, SOUND_MANAGER, id);
  return bank != 0 ? mem_load32(bank + SBK_STATE) : 0;
}
GUEST_FUNCTION(sound_bank_get_state, 0x266250)

u32 sound_bank_is_loading(GuestContext& c, u32 id) {
  const u32 state = sound_bank_get_state(c, id);
  return state >= SBK_REQUESTED && state <= 5 ? 1 : 0;
}
GUEST_FUNCTION(sound_bank_is_loading, 0x266220)

u32 sound_banks_busy(GuestContext& c) {
  for (u32 i = 0; i < mem_load32(SOUND_MANAGER + SM_BANK_COUNT); ++i, guest_back_edge(c, 0x266280))
    if (mem_load32(sound_bank_at(SOUND_MANAGER, i) + SBK_STATE) == SBK_LOADING) return 1;
  return 0;
}
GUEST_FUNCTION(sound_banks_busy, 0x266280)

}  // namespace guest
