// The CD/DVD server ("cdvdfsv", 0x80000593): what the game's CD/DVD client asks of the drive.
// The data root stands for the game's disc, a console DVD; the drive's clock is the host's local
// date and time.
#pragma once
#include "runtime/iop/sif.h"

constexpr u32 CDVD_SERVER_ID = 0x80000593;
constexpr u32 CDVD_DISK_PS2_DVD = 0x14;

// Functions; every reply begins with u32 1 (answered, and the drive's success), so the zeros of a
// server the run-time does not serve read as failure:
//   INIT        +0 mode              -> {1}
//   DISK_TYPE                        -> {1, disc type}
//   READ_CLOCK                       -> {1, 0, 8-byte clock record}: status 0, second, minute,
//                                       hour, 0, day, month, year within the century, in BCD
constexpr u32 CDVD_INIT = 0;
constexpr u32 CDVD_DISK_TYPE = 1;
constexpr u32 CDVD_READ_CLOCK = 2;
constexpr u32 CDVD_CLOCK_BYTES = 8;

// RPC server "cdvdfsv".
void cdvd_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
