// The key-12 link records' entries and the ScriptType20 listener's entries that the objects of
// other libraries call directly (their full description: sc1_script_types.h).
#pragma once
#include "runtime/core/guest.h"

namespace guest {

u32 rec56_init(GuestContext& c, u32 record);
void rec56_notify_all(GuestContext& c, u32 record);
void rec56_detach(GuestContext& c, u32 manager, u32 record, u32 deferred);
void st20_script_event(GuestContext& c, u32 object, u32 name);

}  // namespace guest
