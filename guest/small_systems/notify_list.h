// The script notification list: script instances that asked to hear of the registry's slots
// becoming active or inactive and of a controlled object being placed. Each event calls a script
// function of a fixed name (game data) on every listed instance.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

constexpr u32 NOTIFY_LIST = 0x5ca480, NOTIFY_COUNT = 0x39a304, NOTIFY_CAPACITY = 300;
// Names of the script functions called for each event.
constexpr u32 NOTIFY_NAME_SLOT_ON = 0x38d070, NOTIFY_NAME_SLOT_OFF = 0x38d080,
              NOTIFY_NAME_PLACED = 0x38d090;

u32 notifylist_add(GuestContext& c, u32 instance);
void notifylist_clear(GuestContext& c);
void notifylist_call_slot_on(GuestContext& c);
void notifylist_call_slot_off(GuestContext& c);
void notifylist_call_placed(GuestContext& c);

}  // namespace guest
