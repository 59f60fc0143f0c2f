// Guest RAM and entry addresses of the console's IOP client libraries that no part of the game
// fixes. The game's executable holds these libraries' code and data at addresses of its own that
// are not known here, so their state lives in the EE kernel's part of RAM (below 0x80000), which
// the game never touches, and the one routine the kernel calls by address (the SIF interrupt
// handler) is registered in that range too. Only the libraries in this directory use it.
#pragma once
#include "guest/oslib/oslib.h"
#include "guest/platform/libc.h"
#include "runtime/core/guest.h"
#include "runtime/core/owned_memory.h"

namespace guest::client_memory {

// Entry addresses (identities only: no guest code lies there).
constexpr u32 ENTRY_SIF_DMAC_HANDLER = owned::CLIENT_ENTRIES;
// Loop heads named to the watchdog by the waits of these libraries.
constexpr u32 LOOP_RPC_WAIT = 0x0006ff10;
constexpr u32 LOOP_BIND_RETRY = 0x0006ff20;
constexpr u32 LOOP_MC_SYNC = 0x0006ff30;
// The kernel-call stub the libraries' kernel calls (`os_syscall`) report as their SYSCALL
// address.
constexpr u32 KERNEL_STUB_PC = 0x0006fff0;

// SIF command layer state.
constexpr u32 SIF_STATE = owned::CLIENT_STATE;
constexpr u32 SIF_CMD_READY = SIF_STATE + 0;      // u32: receive buffer announced
constexpr u32 SIF_RPC_READY = SIF_STATE + 4;      // u32: RPC layer started
constexpr u32 SIF_HANDLER_ID = SIF_STATE + 8;     // u32: DMAC handler id, 0 before registration
constexpr u32 SIF_USER_TABLE = SIF_STATE + 12;    // u32: user command table ({handler, data})
constexpr u32 SIF_USER_COUNT = SIF_STATE + 16;    // u32: its entries
constexpr u32 SIF_REBOOTING = SIF_STATE + 20;     // u32: a reboot waits for its sync
constexpr u32 SIF_SERIAL = SIF_STATE + 24;        // u32: last RPC request serial
constexpr u32 SIF_CMD_ADDRESS = SIF_STATE + 28;   // u32: IOP command address
constexpr u32 SIF_USER_BYTES = SIF_STATE + 32;    // u32: bytes the user table spans
constexpr u32 SIF_SREGS = SIF_STATE + 64;         // 32 x u32 software registers
constexpr u32 SIF_SREG_COUNT = 32;
constexpr u32 SIF_SYSTEM_TABLE = SIF_STATE + 256;  // 32 x {handler, data}
constexpr u32 SIF_SYSTEM_COUNT = 32;
constexpr u32 SIF_RECEIVE = 0x00070200;        // 128 bytes: where the IOP delivers packets
constexpr u32 SIF_PACKET_COPY = 0x00070280;    // 128 bytes: the packet being handled
constexpr u32 SIF_OUT_PACKET = 0x00070300;     // 256 bytes: bind and call packets
constexpr u32 SIF_DESCRIPTORS = 0x00070400;    // 2 x 16-byte SIF DMA descriptors

// RPC client records (40 bytes each) of the libraries.
constexpr u32 CLIENT_LOADFILE = 0x00070500;
constexpr u32 CLIENT_IOPHEAP = 0x00070540;
constexpr u32 CLIENT_FILEIO = 0x00070580;
constexpr u32 CLIENT_CDVD = 0x000705c0;
constexpr u32 CLIENT_PAD = 0x00070600;
constexpr u32 CLIENT_MC = 0x00070640;

// Send and reply buffers.
constexpr u32 LOADFILE_SEND = 0x00070800;  // 512
constexpr u32 LOADFILE_REPLY = 0x00070a00;  // 64
constexpr u32 IOPHEAP_SEND = 0x00070a40;    // 64
constexpr u32 IOPHEAP_REPLY = 0x00070a80;   // 64
constexpr u32 FILEIO_SEND = 0x00070b00;     // 512
constexpr u32 FILEIO_REPLY = 0x00070d00;    // 64
constexpr u32 FILEIO_STATE = 0x00070d40;    // u32: bound
constexpr u32 CDVD_SEND = 0x00070d80;       // 64
constexpr u32 CDVD_REPLY = 0x00070dc0;      // 64
constexpr u32 CDVD_STATE = 0x00070e00;      // u32 bound, u32 media mode
constexpr u32 PAD_STATE = 0x00070e40;       // u32 started
constexpr u32 PAD_PORTS = 0x00070e80;       // 8 x 32 bytes, one per (port, slot)
constexpr u32 PAD_SEND = 0x00070f80;        // 128
constexpr u32 PAD_REPLY = 0x00071000;       // 128
constexpr u32 MC_STATE = 0x00071080;        // 64
constexpr u32 MC_SEND = 0x00071100;         // 1088
constexpr u32 MC_REPLY = 0x00071580;        // 64
constexpr u32 MC_INFO = 0x000715c0;         // 148 (160)
constexpr u32 MC_PARAM = 0x00071660;        // 16
// The movie decoder's words: allocate and release routines, the selected sound-track count and
// ids (8), then the text of the last failure.
constexpr u32 BINK_STATE = 0x00071680;      // 48
constexpr u32 BINK_ERROR_TEXT = 0x000716b0;  // 128
constexpr u32 BINK_ERROR_BYTES = 128;
constexpr u32 CLIENT_MEMORY_END = 0x00071730;
static_assert(CLIENT_MEMORY_END <= owned::CLIENT_END);

// Copies a NUL-terminated guest text into a field of `size` bytes. False (the field holds an
// empty text) when the text does not fit: a cut name could name another file.
inline bool copy_text(u32 dst, u32 src, u32 size) {
  for (u32 i = 0; i < size; ++i) {
    u8 ch = mem_load8(src + i);
    mem_store8(dst + i, ch);
    if (ch == 0) return true;
  }
  mem_store8(dst, 0);
  return false;
}

// Binds one of the libraries' own clients once (a blocking bind); false when the IOP bound no
// server, and the library's calls then fail.
bool client_bound(GuestContext& c, u32 client, u32 server_id);

}  // namespace guest::client_memory
