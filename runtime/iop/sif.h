// SIF: the EE side of the link to the emulated IOP. The IOP processor does not exist here: its
// RAM is a host block, command packets sent by SIF DMA are decoded at once, RPC servers are host
// functions, and IOP-to-EE packets wait in a queue that the event pump hands to the guest one at
// a time. Everything runs on the main host thread (kernel calls and the event pump).
#pragma once
#include "runtime/core/types.h"

constexpr u32 IOP_RAM_SIZE = 0x1000000;       // 16 MiB, addressed by address & 0xffffff
constexpr u32 IOP_RAM_ALLOC_BASE = 0x100000;  // the lowest 1 MiB is never handed out
constexpr u32 IOP_CMD_ADDRESS = 0x1000;       // SIF DMA here carries a command packet
constexpr u32 IOP_RPC_BUFFER_SIZE = 0x40000;  // per-server receive buffer and the reply buffer
constexpr u32 IOP_MAX_BINDINGS = 64;
constexpr u32 SIF_QUEUE_SLOTS = 256;
constexpr u32 SIF_PACKET_MAX_PAYLOAD = 112;  // IOP to EE
constexpr u32 SIF_CMD_PACKET_BYTES = 256;    // an EE-to-IOP packet as it reaches dispatch

// SIF command ids.
constexpr u32 SIF_CMD_GAME_BATCH = 0;
constexpr u32 SIF_CMD_SET_EE_RECV = 0x80000000;
constexpr u32 SIF_CMD_ACK = 0x80000001;
constexpr u32 SIF_CMD_INIT = 0x80000002;
constexpr u32 SIF_CMD_RESET = 0x80000003;
constexpr u32 SIF_CMD_RPC_END = 0x80000008;
constexpr u32 SIF_CMD_RPC_BIND = 0x80000009;
constexpr u32 SIF_CMD_RPC_CALL = 0x8000000a;
constexpr u32 SIF_CMD_RPC_DATA = 0x8000000c;

// Bit of the SIF0 channel (IOP to EE) in the DMAC status word.
constexpr u32 SIF0_DMAC_BIT = 0x20;

// One slot of the IOP-to-EE queue: a packet of at most 128 bytes, header first
// {u8 size, u24 extra size, u32 extra EE address, u32 command id, u32 option}.
struct IopEePacket {
  u8 bytes[128];
};

// An RPC server's handler: (function number, send data in IOP RAM, send size as the guest gave
// it, reply buffer, reply size (the receive size on entry, the reply bytes on return), EE address
// of the guest's receive buffer). The send data has IOP_RPC_BUFFER_SIZE bytes of IOP RAM behind
// it, and the reply buffer holds IOP_RPC_BUFFER_SIZE bytes: handlers bound their reads and writes
// by that, never by a size the guest gave.
using IopServerHandler = void (*)(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size,
                                  u32 ee_recv);

// One entry of the constant server table.
struct IopServer {
  u32 id;
  const char* name;
  IopServerHandler handler;
};

// One bound server, kept in bind order.
struct IopBinding {
  u32 server_id;
  u32 server_address;       // IOP address of the 64-byte server record the guest passes back
  u32 buffer_address;       // IOP address of the server's 256 KiB receive buffer
  const IopServer* server;  // nullptr: replies zeros
  u32 stub_calls;
};

// The command id the Bink streaming module answers to; 11 until the module loader sets it.
extern u32 bink_command_id;
// PS2_TRACE, read by iop_init.
extern bool iop_trace;

// Allocates IOP RAM on the first call; every call returns the whole IOP side (RAM, allocator,
// bindings, queue, servers) to its start state. Called once at start-up before the guest runs.
void iop_init();

// Host address of IOP address `address & 0xffffff`.
u8* iop_ram_ptr(u32 address);
// Bytes from that address to the end of IOP RAM (never 0).
u32 iop_ram_left(u32 address);
// Bounded copies out of and into IOP RAM, cut at its end; they return the bytes copied (reads
// zero the rest of the host buffer).
u32 iop_ram_read(u32 address, void* out, u32 length);
u32 iop_ram_write(u32 address, const void* in, u32 length);
// Bump allocation in IOP RAM, 64-byte granules.
u32 iop_ram_alloc(u32 size);

// What one sceSifSetDma may do. The descriptors lie in guest memory, so a count is cut at the
// end of the region that holds them (a count of 0xffffffff would walk for most of a minute).
// A real call sends one command packet and a buffer or two; past these figures the remaining
// descriptors are skipped with a line: 256 command packets (the IOP-to-EE queue holds 255
// answers) and 64 MiB of data and descriptors (four times IOP RAM).
constexpr u32 SIF_DMA_PACKET_LIMIT = 256;
constexpr u64 SIF_DMA_BYTE_LIMIT = 0x4000000;

// sceSifSetDma: walks `count` 16-byte transfer descriptors at the EE address `descriptors`.
u32 sif_dma(u32 descriptors, u32 count);
// The id the next transfer gets (the sweeps start a run's next level with a fresh machine's).
u32 sif_next_transfer();
void sif_set_next_transfer(u32 id);
// sceSifGetReg.
u32 sif_get_reg(u32 reg);
// The event pump's turn: the Bink module's tick, then at most one queued IOP-to-EE packet.
void sif_deliver_packet();

// Whether a transfer of `length` bytes at an EE address reaches the page at address 0 through any
// view of RAM (RAM itself, the uncached mirrors, on past the end of the address space too): it
// follows an address of 0 that a packet or a request gave, and is refused whole, with one "[iop]"
// line. Servers that move a file's bytes ask before they read or write the file.
bool sif_ee_refused(const char* what, u32 ee_address, u32 length);
// Copies between host memory and guest memory, byte by byte as the EE maps each address: bytes
// at addresses with no memory read as 0 and are not written. A copy that sif_ee_refused refuses
// reads as 0 and writes nothing; they answer false for it.
bool sif_ee_read(void* out, u32 ee_address, u32 length);
bool sif_ee_write(u32 ee_address, const void* in, u32 length);

// One EE-to-IOP packet of SIF_CMD_PACKET_BYTES bytes.
void sif_cmd_dispatch(const u8* packet);
void iop_rpc_call(const u8* packet);

// Queue one IOP-to-EE packet; extra data, when given, is first written to the EE address.
void sif_queue_packet(u32 command, const void* payload, u32 payload_length, u32 ee_address,
                      const void* extra, u32 extra_length);
void sif_queue_packet2(u32 command, u32 option, const void* payload, u32 payload_length,
                       u32 ee_address, const void* extra, u32 extra_length);
// The 48-byte RPC-end packet answering `request`.
void sif_queue_rpc_end(const u8* request, u32 command, u32 server, u32 buffer);
// Packets waiting in the queue.
u32 sif_queue_size();

// Little-endian words in host buffers of guest-format data.
inline u32 iop_get32(const u8* p) {
  u32 v;
  __builtin_memcpy(&v, p, 4);
  return v;
}
inline void iop_put32(u8* p, u32 v) { __builtin_memcpy(p, &v, 4); }
