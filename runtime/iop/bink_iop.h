// The Bink movie decoder's IOP module: reads the movie file in 4 KiB blocks, plays the decoded
// audio from a ring in IOP RAM on its own sound device, and sends a periodic timer tick. It
// talks in plain SIF command packets under the Bink command id: the sub-command in the option
// word, every answer a packet with the same id and a reply kind in its option word.
#pragma once
#include "runtime/iop/sif.h"

constexpr u32 BINK_PLAIN_FILES = 16;  // slots 3 to 15 are handed out
constexpr u32 BINK_DISC_FILES = 64;
constexpr u32 BINK_FIRST_SECTOR = 4096;
constexpr u32 BINK_SECTOR_BYTES = 2048;
constexpr u32 BINK_BLOCK_BYTES = 4096;
constexpr u32 BINK_RING_BYTES = 4096;  // two halves of 2048
constexpr u32 BINK_HALF_BYTES = 2048;
constexpr u32 BINK_AUDIO_BUFFERS = 48;
constexpr double BINK_HALF_SECONDS = 0.010666666666666666;  // 512 frames at 48 kHz

// Reply kinds.
constexpr u32 BINK_REPLY_BLOCK = 0;
constexpr u32 BINK_REPLY_OPEN = 1;
constexpr u32 BINK_REPLY_CLOSE = 2;
constexpr u32 BINK_REPLY_LOADED = 3;
constexpr u32 BINK_REPLY_TICK = 4;
constexpr u32 BINK_REPLY_REFILL = 5;

// A SIF command under the Bink command id (packet of SIF_CMD_PACKET_BYTES bytes).
void bink_iop_command(const u8* packet);
// The module's turn on every event-pump pass: audio halves and the timer tick, paced by time.
void bink_iop_pump();
// Starts the timer when the module is loaded.
void bink_iop_timer_start();
// Copies one ring half (1024 samples: left, right, left, right blocks of 256) to the device.
void bink_audio_submit(const u8* half);
// Seconds since the module first asked for the time.
double bink_now();
// Start state: files closed, no disc entries, timer off, device closed; called by iop_init.
void bink_iop_reset();
