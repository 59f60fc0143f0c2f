// The four global script natives of the sound-cue module: switch one cue on or off, request a
// cue for a large object, queue a sound line directly, and tell a cue bank. Their names are the
// game's data.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 CUEN_NAMES[4] = {0x38cc20, 0x38cc40, 0x38cc60, 0x38cc78};
constexpr u32 CUEN_ENTRIES[4] = {0x2df3e0, 0x2df440, 0x2df4d0, 0x2df530};
// The module's request, reached by its guest entry.
constexpr u32 CUEN_REQUEST = 0x2deb30;
// Lines queued by script carry this cue index; banks 90 and 99 are the cue banks.
constexpr s32 CUEN_SCRIPT_CUE = 74, CUEN_BANK_A = 90, CUEN_BANK_B = 99;

void cue_register_natives(GuestContext& c);
void cue_native_set_enabled(GuestContext& c);
void cue_native_request(GuestContext& c);
void cue_native_enqueue(GuestContext& c);
void cue_native_is_cue_bank(GuestContext& c);

}  // namespace guest
