#include "runtime/core/pump.h"

#include "runtime/core/state.h"

// Entry conditions of the pump. The event sources (vertical blank, alarms, timers, DMAC causes
// and IOP packets) join here as their blocks are built.
void event_pump(GuestContext& c, bool force) {
  (void)c;
  if (in_pump || (!ie_flag && !force)) return;
  in_pump = true;
  in_pump = false;
}
