// Minimal forms of the servers and hooks that join later: each answers as a server without
// emulation does (zeroed reply) or does nothing.
#include "runtime/iop/iop_later.h"

// Will run the Bink streaming module's sub-commands.
void bink_iop_command(const u8*) {}

// Will tick the Bink audio channels and answer with the ring halves played.
void bink_iop_pump() {}

// Will start the Bink audio channels' clock.
void bink_iop_timer_start() {}
