// The game's KvFile module: file commands of the KvIOP batch that load files below the data root
// straight into EE memory, IOP RAM or sound RAM, and the KvFile RPC server (which only logs).
#pragma once
#include <cstddef>
#include <cstdio>

#include "runtime/iop/sif.h"

constexpr u32 SOUND_RAM_SIZE = 0x200000;  // 2 MiB of ADPCM sample data
constexpr u32 KVFILE_HANDLES = 4096;
constexpr u32 KVFILE_NAME_BYTES = 128;
constexpr u32 KVFILE_PENDING_NAME_BYTES = 512;
constexpr u32 KVFILE_FIRST_HANDLE = 256;
constexpr u32 KVFILE_STATUS_DONE = 7;
constexpr u32 KVFILE_STATUS_FAILED = 3;

// The sample memory KvAudio's wave voices play from; ".bnk" loads write it.
extern u8 sound_ram[SOUND_RAM_SIZE];

// RPC server "KvFile" (0xff01).
void kvfile_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// One file-command record (type 2, 64 bytes) of a batch.
void kvfile_batch_command(const u8* record);
// Sub-command 3: the pending name loaded whole into EE memory.
void kvfile_load(u32 id, u32 maximum, u32 ee_address, u32 flags);
// Opens a game file name below the data root for binary reading: device prefix ("cdrom0:"),
// leading separators and the ";1" version are dropped. `path` receives the host path (or why the
// name was refused) for messages. nullptr when the file is missing or the name is refused.
std::FILE* kvfile_open(const char* name, char* path, size_t path_size);
// Start state (handles from 256, empty names, zeroed sound RAM); called by iop_init.
void kvfile_reset();
