// The console's file-I/O server ("fileio", 0x80000001) on the host: the game's file-I/O client
// opens, reads, writes, seeks and asks the status of files by name; names map below the data root
// through the file services' one mapping (device prefixes such as "host0:" and "cdrom0:" name the
// data root), so nothing outside it is reached.
#pragma once
#include "runtime/iop/sif.h"

constexpr u32 FILEIO_SERVER_ID = 0x80000001;
constexpr u32 FILEIO_FILES = 32;          // descriptors 0..31
constexpr u32 FILEIO_NAME_BYTES = 256;    // name field of a request, NUL included
constexpr u32 FILEIO_STAT_BYTES = 64;
constexpr u32 FILEIO_PIECE_BYTES = 0x100000;  // reads and writes move in 1 MiB pieces

// Functions, and the request they read (send data, little-endian words):
//   OPEN     +0 flags, +16 name               -> descriptor
//   CLOSE    +0 descriptor                    -> 0
//   READ     +0 descriptor, +4 EE buffer, +8 size -> bytes read
//   WRITE    +0 descriptor, +4 EE buffer, +8 size -> bytes written
//   LSEEK    +0 descriptor, +4 offset (s32), +8 whence (0 start, 1 current, 2 end) -> position
//   GETSTAT  +0 EE address of a 64-byte status record, +16 name -> 0
// Reply: +0 s32 result (negative: a host error number, negated), +4 u32 1. A server the run-time
// does not serve replies zeros, so the client tells a real answer by word +4.
constexpr u32 FILEIO_OPEN = 0;
constexpr u32 FILEIO_CLOSE = 1;
constexpr u32 FILEIO_READ = 2;
constexpr u32 FILEIO_WRITE = 3;
constexpr u32 FILEIO_LSEEK = 4;
constexpr u32 FILEIO_GETSTAT = 12;

// Open flags of the console's file-I/O protocol.
constexpr u32 FIO_RDONLY = 0x1;
constexpr u32 FIO_WRONLY = 0x2;
constexpr u32 FIO_RDWR = 0x3;
constexpr u32 FIO_APPEND = 0x100;
constexpr u32 FIO_CREAT = 0x200;
constexpr u32 FIO_TRUNC = 0x400;
constexpr u32 FIO_EXCL = 0x800;

// Status record (64 bytes): +0 mode (0x2000 file or 0x1000 directory, with the host's permission
// bits), +4 attributes 0, +8 size (low 32 bits), +12 creation, +20 access and +28 modification
// time as {0, second, minute, hour, day, month, u16 year} in the host's local time, +36 size
// (high 32 bits), the rest 0.
constexpr u32 FIO_MODE_FILE = 0x2000;
constexpr u32 FIO_MODE_DIRECTORY = 0x1000;

// RPC server "fileio".
void fileio_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// Start state: every descriptor closed; called by iop_init.
void fileio_reset();
