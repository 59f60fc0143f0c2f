// Minimal forms of the servers and hooks that join later: each answers as a server without
// emulation does (zeroed reply) or does nothing.
#include "runtime/iop/iop_later.h"

// Will answer KvAudio's set-up calls with the sample-memory layout.
void kvaudio_server(u32, const u8*, u32, u8*, u32*, u32) {}

// Will play the sound sub-command on the voices and answer state queries.
void audio_command(const u8*) {}

// Will run the Bink streaming module's sub-commands.
void bink_iop_command(const u8*) {}

// Will tick the Bink audio channels and answer with the ring halves played.
void bink_iop_pump() {}

// Will start the Bink audio channels' clock.
void bink_iop_timer_start() {}
