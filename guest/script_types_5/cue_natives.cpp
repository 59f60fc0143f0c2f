// The sound-cue script natives. Arguments out of range make a native do nothing.
#include "guest/script_types_5/cue_natives.h"

#include "guest/script/native_args.h"
#include "guest/script/script.h"
#include "guest/small_systems/cue_module.h"

namespace guest {

namespace {

bool cuen_index_ok(s32 cue) { return cue >= 0 && cue < s32(CUEQ_CUES); }

}  // namespace

void cue_register_natives(GuestContext& c) {
  for (u32 i = 0; i < 4; ++i) script_register_native(c, CUEN_NAMES[i], CUEN_ENTRIES[i]);
}
GUEST_FUNCTION(cue_register_natives, 0x2df370)

void cue_native_set_enabled(GuestContext& c) {
  NativeArgs args(c, 16);
  const s32 cue = args.integer();
  const u8 on = args.flag();
  const u32 records = mem_load32(CUEQ_RECORDS);
  // Before the level has built its records there is no array: the game would write near
  // guest address 0.
  if (!cuen_index_ok(cue) || records == 0) return;
  mem_store8(records + CUEQ_RECORD_BYTES * u32(cue) + CUEQ_RECORD_ENABLED, on);
}
GUEST_FUNCTION(cue_native_set_enabled, 0x2df3e0)

void cue_native_request(GuestContext& c) {
  NativeArgs args(c, 16);
  const u32 object = args.object();
  const s32 cue = args.integer();
  if (object == 0 || !obj_is_kind_of(c, object, CUEQ_LARGE_CLASS) || !cuen_index_ok(cue)) return;
  cue_request(c, object, cue);
}
GUEST_FUNCTION(cue_native_request, 0x2df440)

void cue_native_enqueue(GuestContext& c) {
  NativeArgs args(c, 16);
  const u32 object = args.object();
  const s32 bank = args.integer();
  const s32 event = args.integer();
  if (object == 0 || bank <= 0 || event <= 0) return;
  cue_enqueue(c, object, bank, event, CUEN_SCRIPT_CUE);
}
GUEST_FUNCTION(cue_native_enqueue, 0x2df4d0)

void cue_native_is_cue_bank(GuestContext& c) {
  NativeArgs args(c, 16);
  const s32 bank = args.integer();
  script_push_bool(c, bank == CUEN_BANK_A || bank == CUEN_BANK_B ? 1 : 0);
}
GUEST_FUNCTION(cue_native_is_cue_bank, 0x2df530)

}  // namespace guest
