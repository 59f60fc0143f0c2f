// IOP servers and hooks whose full emulation joins later (audio, pads, memory cards, Bink
// streaming). The SIF layer and the batch already call them by these names.
#pragma once
#include "runtime/iop/sif.h"

// A SIF command under the Bink command id (packet of SIF_CMD_PACKET_BYTES bytes).
void bink_iop_command(const u8* packet);
// The Bink module's periodic turn, on every event-pump pass before a packet is delivered.
void bink_iop_pump();
// Starts the Bink module's timer when its IOP module is loaded.
void bink_iop_timer_start();
