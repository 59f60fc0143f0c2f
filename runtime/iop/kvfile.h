// The game's KvFile module: file commands of the KvIOP batch that load files below the data root
// straight into EE memory, IOP RAM or sound RAM, and the KvFile RPC server that the file-service
// client calls directly (start-up, byte counts, buffered stream readers).
#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "runtime/iop/sif.h"

constexpr u32 SOUND_RAM_SIZE = 0x200000;  // 2 MiB of ADPCM sample data
constexpr u32 KVFILE_HANDLES = 4096;
constexpr u32 KVFILE_NAME_BYTES = 128;
constexpr u32 KVFILE_PENDING_NAME_BYTES = 512;
constexpr u32 KVFILE_FIRST_HANDLE = 256;
constexpr u32 KVFILE_STATUS_DONE = 7;
constexpr u32 KVFILE_STATUS_FAILED = 3;
constexpr u32 KVFILE_STREAMS = 16;                 // stream readers open at once
constexpr u32 KVFILE_STREAM_NAME_BYTES = 96;       // name and root fields of the RPC send data

// KvFile RPC functions.
constexpr u32 KVFILE_RPC_QUERY = 1;
constexpr u32 KVFILE_RPC_SET_ROOT = 2;
constexpr u32 KVFILE_RPC_CHECK = 5;
constexpr u32 KVFILE_RPC_SIZE = 6;
constexpr u32 KVFILE_RPC_STREAM_OPEN = 8;
constexpr u32 KVFILE_RPC_CLOSE = 9;
constexpr u32 KVFILE_RPC_STREAM_READ = 10;
constexpr u32 KVFILE_RPC_MODE = 21;

// The sample memory KvAudio's wave voices play from; ".bnk" loads write it.
extern u8 sound_ram[SOUND_RAM_SIZE];

// RPC server "KvFile" (0xff01). Every call logs one line. Replies, words 0 and 1:
//   1, 5  ready: {1, 1}
//   2     records the data-root prefix (+0) and second path (+96), 96 bytes each; no reply
//   6     byte count of handle +0: {7, file size} for a stream reader, {status, bytes moved} for
//         a handle of the batch, {3, 0} for an unknown handle
//   8     opens a stream reader on the name at +0 (below the data root): {7, handle}, or {3, 0}
//   9     closes stream reader +0 or releases batch handle +0: {7, 0}, or {3, 0} when unknown
//   10    reads up to +4 bytes of stream +0 into EE address +12: {7, bytes}, or {3, 0}
//   other accepted (21 among them), the reply stays zero
void kvfile_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// One file-command record (type 2, 64 bytes) of a batch.
void kvfile_batch_command(const u8* record);
// Sub-command 3: the pending name loaded whole into EE memory.
void kvfile_load(u32 id, u32 maximum, u32 ee_address, u32 flags);
// Host path of a game file name below the data root: a device prefix ("cdrom0:", "host0:"),
// leading separators and the ";1" version are dropped; nullopt when the name is refused (a drive
// letter, "..", an absolute or empty name). The one mapping of the file services.
std::optional<std::filesystem::path> kvfile_host_path(const char* name);
// Opens a game file name below the data root for binary reading: device prefix ("cdrom0:"),
// leading separators and the ";1" version are dropped. `path` receives the host path (or why the
// name was refused) for messages. nullptr when the file is missing or the name is refused.
std::FILE* kvfile_open(const char* name, char* path, size_t path_size);
// What function 2 recorded (empty before).
const char* kvfile_root_prefix();
const char* kvfile_second_path();
// Start state (handles from 256, empty names, zeroed sound RAM); called by iop_init.
void kvfile_reset();
// A piece of a file the file service read: `bytes` from `offset` of the file opened at host path
// `path`, about to land (`landed` false) and landed (true) in EE memory at `ee_address`; with
// `in_ee` false, gone elsewhere (sound RAM, IOP RAM, or dropped), told once, landed.
struct KvFileRead {
  const char* path;
  u64 offset;
  u32 bytes;
  bool in_ee;
  u32 ee_address;
  bool landed;
};
// Told of each piece before and after it lands, when set (null: no cost). The file sweep's
// reference run maps what of each file a reader reads from it.
extern void (*kvfile_read_observer)(const KvFileRead& piece);
// Whether the file service's own file commands are mapping a name now (an observer of every
// mapping tells their opens from other readers').
bool kvfile_service_mapping();
// The handle the next file opened gets (the sweeps start a run's next level with a fresh
// machine's, as they do the game's own counters).
u32 kvfile_next_handle();
void kvfile_set_next_handle(u32 handle);
