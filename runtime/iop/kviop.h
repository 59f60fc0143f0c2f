// The game's KvIOP module: the IOP side of its command batch. The game moves a batch of 64-byte
// records into IOP RAM by SIF DMA and sends SIF command 0; sound records go to KvAudio, file
// records to KvFile, and every answer of one batch returns to the EE in a single packet.
#pragma once
#include "runtime/iop/sif.h"

constexpr u32 KVIOP_SERVER_ID = 0xff04;
constexpr u32 KVIOP_RECORD_BYTES = 64;
constexpr u32 KVIOP_MAX_RECORDS = 1024;
constexpr u32 KVIOP_BATCH_AREA_BYTES = 65796;
constexpr u32 KVIOP_MAX_RESPONSES = 512;
constexpr u32 KVIOP_RESPONSE_BLOCK_BYTES = 4 + KVIOP_MAX_RESPONSES * KVIOP_RECORD_BYTES;
constexpr u32 KVIOP_RESPONSE_PACKET = 1;  // SIF command id of the answers

// Record types of a batch and of the answers.
constexpr u32 KVIOP_TYPE_SOUND = 1;
constexpr u32 KVIOP_TYPE_FILE = 2;

// RPC server "KvIOP" (0xff04).
void kviop_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// SIF command 0: runs the batch in the batch area and sends its answers.
void iop_game_batch();
// Appends a zeroed answer record {type, size} and returns it (64 bytes), or nullptr when the
// block already holds 512.
u8* kviop_response_add(u32 type, u32 size);
// Start state; called by iop_init.
void kviop_reset();
