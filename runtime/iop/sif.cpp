// SIF command layer: IOP RAM, SIF DMA, command dispatch, RPC bind and call over the server
// table, and the IOP-to-EE packet queue with its delivery handshake.
#include "runtime/iop/sif.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/state.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/iop/bink_iop.h"
#include "runtime/iop/cdvdfsv.h"
#include "runtime/iop/fileio.h"
#include "runtime/iop/iop_heap.h"
#include "runtime/iop/kvaudio.h"
#include "runtime/iop/kvfile.h"
#include "runtime/iop/kviop.h"
#include "runtime/iop/memcard.h"
#include "runtime/iop/pad.h"

u32 bink_command_id = 11;
bool iop_trace = false;

namespace {

// Zero-initialised storage: IOP RAM exists even before iop_init, so no path can reach a null
// block.
alignas(64) u8 g_iop_ram[IOP_RAM_SIZE];
bool g_iop_started = false;
// Next free offset in IOP RAM; it only moves forward, because blocks are never given back one by
// one.
u32 g_alloc_cursor = IOP_RAM_ALLOC_BASE;

// Searched by id when the guest binds. The entry with a null name ends the walk in server_find, so
// it must stay last.
const IopServer g_servers[] = {
    {0x80000003, "iopheap", iopheap_server},
    {0x80000006, "loadfile", loadfile_server},
    {0x80000400, "mcserv", mc_server},
    {0x0000ff04, "KvIOP", kviop_server},
    {0x0000ff03, "KvAudio", kvaudio_server},
    {0x0000ff01, "KvFile", kvfile_server},
    {0x80000100, "padman", pad_server},
    {0x80000101, "padman-ext", pad_server},
    {FILEIO_SERVER_ID, "fileio", fileio_server},
    {CDVD_SERVER_ID, "cdvdfsv", cdvd_server},
    {0, nullptr, nullptr},
};

IopBinding g_bindings[IOP_MAX_BINDINGS];
u32 g_binding_count = 0;

u8 g_reply[IOP_RPC_BUFFER_SIZE];

IopEePacket g_queue[SIF_QUEUE_SLOTS];
// Head equal to tail means empty, so one slot always stays free and at most 255 packets wait.
u32 g_queue_head = 0;  // producer
u32 g_queue_tail = 0;  // consumer
// EE address that receives packets, set by SIF_CMD_SET_EE_RECV. While it is 0 nothing is delivered
// and packets stay queued.
u32 g_ee_recv = 0;
u32 g_transfer_counter = 1;

const IopServer* server_find(u32 id) {
  for (const IopServer* s = g_servers; s->name; ++s)
    if (s->id == id) return s;
  return nullptr;
}

// A second bind of the same id finds the existing binding and answers with the same two addresses,
// so repeated binds use up neither table slots nor IOP RAM. An id with no server is bound too; its
// calls are answered with zeros.
void rpc_bind(const u8* packet) {
  u32 sid = iop_get32(packet + 32);
  IopBinding* b = nullptr;
  for (u32 i = 0; i < g_binding_count; ++i)
    if (g_bindings[i].server_id == sid) b = &g_bindings[i];
  if (!b) {
    if (g_binding_count == IOP_MAX_BINDINGS) {
      sif_queue_rpc_end(packet, SIF_CMD_RPC_BIND, 0, 0);
      return;
    }
    b = &g_bindings[g_binding_count++];
    b->server_id = sid;
    // This address is the key: the guest sends it back in each call packet and iop_rpc_call looks
    // the binding up by it.
    b->server_address = iop_ram_alloc(64);
    b->buffer_address = iop_ram_alloc(IOP_RPC_BUFFER_SIZE);
    b->server = server_find(sid);
    b->stub_calls = 0;
    host::diag("[iop] bind sid 0x%08x -> %s\n", sid,
               b->server ? b->server->name : "UNKNOWN (stub: replies zeros)");
  }
  sif_queue_rpc_end(packet, SIF_CMD_RPC_BIND, b->server_address, b->buffer_address);
}

// Bytes from an address with no memory that have none either: every memory region and mirror
// starts and ends on a 4 KiB boundary, so the rest of the 4 KiB page is unmapped too.
u32 unmapped_span(u32 ee_address, u32 length) {
  // Steps to the next page boundary at most: for address 0x5ff0 and length 0x40 the result is
  // 0x10. It is at least 1 for a non-zero length, so the copy loops always advance.
  return std::min(length, 0x1000 - (ee_address & 0xfff));
}

}  // namespace

void iop_init() {
  // Static storage is already zero at the first call, so only a later call has to clear it.
  if (g_iop_started) std::memset(g_iop_ram, 0, sizeof g_iop_ram);
  g_iop_started = true;
  iop_trace = host::env_set("PS2_TRACE");
  g_alloc_cursor = IOP_RAM_ALLOC_BASE;
  g_binding_count = 0;
  std::memset(g_bindings, 0, sizeof g_bindings);
  g_queue_head = g_queue_tail = 0;
  g_ee_recv = 0;
  g_transfer_counter = 1;
  bink_command_id = 11;
  iop_heap_reset();
  kviop_reset();
  kvfile_reset();
  mc_reset();
  fileio_reset();
  pad_reset();
  audio_reset();
  bink_iop_reset();
}

// The mask works because IOP_RAM_SIZE is a power of two: 0x1234567 becomes offset 0x234567. Only
// the start is wrapped, so callers must bound the length with iop_ram_left.
u8* iop_ram_ptr(u32 address) { return g_iop_ram + (address & (IOP_RAM_SIZE - 1)); }

u32 iop_ram_left(u32 address) { return IOP_RAM_SIZE - (address & (IOP_RAM_SIZE - 1)); }

u32 iop_ram_read(u32 address, void* out, u32 length) {
  u32 n = std::min(length, iop_ram_left(address));
  std::memcpy(out, iop_ram_ptr(address), n);
  if (n < length) std::memset(static_cast<u8*>(out) + n, 0, length - n);
  return n;
}

u32 iop_ram_write(u32 address, const void* in, u32 length) {
  u32 n = std::min(length, iop_ram_left(address));
  std::memcpy(iop_ram_ptr(address), in, n);
  return n;
}

u32 iop_ram_alloc(u32 size) {
  // 64-bit arithmetic: a huge guest size must not wrap the cursor back into range.
  u64 start = (u64(g_alloc_cursor) + 63) & ~u64(63);
  // Sizes round up to 64: with the cursor at 0x100000, a request for 100 bytes returns 0x100000
  // and moves the cursor to 0x100080.
  u64 next = start + ((u64(size) + 63) & ~u64(63));
  if (next >= IOP_RAM_SIZE) {
    host::diag("[iop] fake IOP RAM exhausted\n");
    g_alloc_cursor = IOP_RAM_ALLOC_BASE;
    return IOP_RAM_ALLOC_BASE;
  }
  g_alloc_cursor = u32(next);
  return u32(start);
}

u32 sif_get_reg(u32 reg) {
  if (reg == 4) return 0x70000;
  // The same address that sif_dma recognises as the destination of command packets.
  if (reg == 0x80000000) return IOP_CMD_ADDRESS;
  return 0;
}

bool sif_ee_refused(const char* what, u32 ee_address, u32 length) {
  if (!mem_null_page_span(ee_address, length)) return false;
  static host::DiagLimit limit(10);
  if (limit.take())
    host::diag("[iop] SIF %s of %u bytes at EE address %08x refused: the page at address 0\n",
               what, length, ee_address);
  return true;
}

bool sif_ee_read(void* out, u32 ee_address, u32 length) {
  u8* dst = static_cast<u8*>(out);
  if (sif_ee_refused("read", ee_address, length)) {
    std::memset(dst, 0, length);
    return false;
  }
  // Each pass copies up to the end of one memory region. A count of 0 from mem_region_left means
  // no memory at this address; that stretch reads as zeros and the loop goes on behind it, so a
  // copy may cross gaps.
  while (length) {
    u32 n = std::min(length, mem_region_left(ee_address));
    if (n) {
      mem_read_block(ee_address, dst, n);
    } else {
      n = unmapped_span(ee_address, length);
      std::memset(dst, 0, n);
    }
    dst += n;
    ee_address += n;
    length -= n;
  }
  return true;
}

bool sif_ee_write(u32 ee_address, const void* in, u32 length) {
  if (sif_ee_refused("write", ee_address, length)) return false;
  const u8* src = static_cast<const u8*>(in);
  while (length) {
    u32 n = std::min(length, mem_region_left(ee_address));
    if (n)
      mem_write_block(ee_address, src, n);
    else
      n = unmapped_span(ee_address, length);  // no memory here: the bytes are dropped
    src += n;
    ee_address += n;
    length -= n;
  }
  return true;
}

u32 sif_dma(u32 descriptors, u32 count) {
  static host::DiagLimit limit(10);
  const u32 inside = mem_region_left(descriptors) / 16;
  if (count > inside) {
    if (limit.take())
      host::diag("[iop] SIF DMA of %u descriptors at %08x: %u lie in guest memory\n", count,
                 descriptors, inside);
    // A list that starts outside guest memory is cut to no descriptors; the call still returns a
    // transfer id.
    count = inside;
  }
  u64 bytes = 0;
  u32 packets = 0;
  for (u32 i = 0; i < count; ++i) {
    // Tested before each descriptor, not within it, so the last transfer taken may carry the total
    // past the byte limit by up to one IOP RAM size.
    if (bytes >= SIF_DMA_BYTE_LIMIT || packets >= SIF_DMA_PACKET_LIMIT) {
      if (limit.take())
        host::diag("[iop] SIF DMA at %08x: %u of %u descriptors skipped after %u packets and "
                   "%llu bytes\n", descriptors, count - i, count, packets,
                   (unsigned long long)bytes);
      break;
    }
    u8 desc[16];
    sif_ee_read(desc, descriptors + 16 * i, 16);
    bytes += 16;
    u32 src = iop_get32(desc), dst = iop_get32(desc + 4), size = iop_get32(desc + 8);
    // Only the low 21 bits are compared, so 0x201000 also counts as the command address, whereas
    // data destinations below keep 24 bits.
    if ((dst & 0x1fffff) == IOP_CMD_ADDRESS) {
      // Zeroed first, because the command handlers read fixed offsets whatever size the guest
      // sent; missing fields then read as 0.
      u8 packet[SIF_CMD_PACKET_BYTES] = {};
      sif_ee_read(packet, src, std::min(size, SIF_CMD_PACKET_BYTES));
      ++packets;
      // The command runs here, before the next descriptor is read. Send data for a call must
      // therefore come earlier in the list than its call packet.
      sif_cmd_dispatch(packet);
    } else {
      // Data beyond the end of IOP RAM is cut off.
      u32 n = std::min(size, iop_ram_left(dst));
      sif_ee_read(iop_ram_ptr(dst), src, n);
      bytes += n;
    }
  }
  return g_transfer_counter++;
}

u32 sif_next_transfer() { return g_transfer_counter; }
void sif_set_next_transfer(u32 id) { g_transfer_counter = id; }

// Handles the packet completely before returning. Answers are only queued here and reach the guest
// later through sif_deliver_packet.
void sif_cmd_dispatch(const u8* packet) {
  u32 cmd = iop_get32(packet + 8);
  if (iop_trace) host::diag("[iop] cmd %08x psize=%u\n", cmd, packet[0]);
  switch (cmd) {
    case SIF_CMD_GAME_BATCH:
      iop_game_batch();
      return;
    case SIF_CMD_SET_EE_RECV:
      // A receive buffer in the page at address 0 is none: the packets wait for one.
      g_ee_recv = iop_get32(packet + 16);
      if (sif_ee_refused("receive buffer", g_ee_recv, sizeof(IopEePacket))) g_ee_recv = 0;
      return;
    case SIF_CMD_ACK:
      return;
    case SIF_CMD_INIT: {
      u8 payload[8];
      iop_put32(payload, 0);
      iop_put32(payload + 4, 1);
      sif_queue_packet(SIF_CMD_ACK, payload, 8, 0, nullptr, 0);
      return;
    }
    case SIF_CMD_RESET:
      // The text need not be terminated: the precision stops at 80 characters, which from offset
      // 24 ends well inside the 256-byte packet.
      host::diag("[iop] reset: \"%.80s\"\n", reinterpret_cast<const char*>(packet + 24));
      return;
    case SIF_CMD_RPC_BIND:
      rpc_bind(packet);
      return;
    case SIF_CMD_RPC_CALL:
      iop_rpc_call(packet);
      return;
    case SIF_CMD_RPC_DATA: {
      u32 src = iop_get32(packet + 32), dst = iop_get32(packet + 36);
      u32 size = iop_get32(packet + 40);
      // The copy is cut at the end of IOP RAM and done before the end packet is queued, so the
      // data is in place when the guest sees the answer.
      sif_ee_write(dst, iop_ram_ptr(src), std::min(size, iop_ram_left(src)));
      sif_queue_rpc_end(packet, SIF_CMD_RPC_DATA, 0, 0);
      return;
    }
    default:
      break;
  }
  // The id can change at run time, so it cannot be a case label; the fixed ids above take
  // precedence over it.
  if (cmd == bink_command_id)
    bink_iop_command(packet);
  else
    host::diag("[iop] unhandled SIF command %08x\n", cmd);
}

// Runs the server's handler to completion, copies its reply into EE memory and then queues the end
// packet. A server address that was never bound still gets an end packet, with zero addresses.
void iop_rpc_call(const u8* packet) {
  u32 fn = iop_get32(packet + 32);
  u32 send_size = iop_get32(packet + 36);
  u32 ee_recv = iop_get32(packet + 40);
  u32 recv_size = iop_get32(packet + 44);
  u32 server_address = iop_get32(packet + 52);
  IopBinding* b = nullptr;
  for (u32 i = 0; i < g_binding_count && !b; ++i)
    if (g_bindings[i].server_address == server_address) b = &g_bindings[i];
  if (!b) {
    host::diag("[iop] call to unknown server %08x\n", server_address);
    sif_queue_rpc_end(packet, SIF_CMD_RPC_CALL, 0, 0);
    return;
  }
  // One reply buffer serves all servers. Clearing the requested part keeps an earlier call's bytes
  // out of this reply and supplies the zeros of a stub call.
  std::memset(g_reply, 0, std::min(recv_size, IOP_RPC_BUFFER_SIZE));
  u32 reply_size = recv_size;
  if (b->server) {
    b->server->handler(fn, iop_ram_ptr(b->buffer_address), send_size, g_reply, &reply_size,
                       ee_recv);
  } else if (b->stub_calls++ < 60) {
    host::diag("[iop] stub call sid=%08x fn=%u send=%u recv=%u ->%08x\n", b->server_id, fn,
               send_size, recv_size, ee_recv);
  }
  if (iop_trace)
    host::diag("[iop] call %s fn=%u send=%u recv=%u\n", b->server ? b->server->name : "?", fn,
               send_size, recv_size);
  // A handler can suppress this copy by setting the reply size to 0. The write must precede the
  // end packet, which tells the guest that its reply has arrived.
  if (ee_recv && reply_size)
    sif_ee_write(ee_recv, g_reply, std::min(reply_size, IOP_RPC_BUFFER_SIZE));
  sif_queue_rpc_end(packet, SIF_CMD_RPC_CALL, b->server_address, b->buffer_address);
}

void sif_queue_packet2(u32 command, u32 option, const void* payload, u32 payload_length,
                       u32 ee_address, const void* extra, u32 extra_length) {
  // Written now, not at delivery, so it is in EE memory before the packet arrives. It also happens
  // when the queue turns out to be full and the packet is dropped.
  if (extra && extra_length) sif_ee_write(ee_address, extra, extra_length);
  u32 next = (g_queue_head + 1) % SIF_QUEUE_SLOTS;
  if (next == g_queue_tail) {
    host::diag("[iop] EE packet queue overflow\n");
    return;
  }
  u32 n = payload ? std::min(payload_length, SIF_PACKET_MAX_PAYLOAD) : 0;
  IopEePacket& p = g_queue[g_queue_head];
  std::memset(p.bytes, 0, sizeof p.bytes);
  // Packet size in the low byte, extra size in the upper 24 bits: a 32-byte payload with 0x100
  // extra bytes gives 0x00010030. The largest size, 16 + 112 = 128, still fits the byte.
  iop_put32(p.bytes, ((extra_length & 0xffffff) << 8) | (16 + n));
  iop_put32(p.bytes + 4, ee_address);
  iop_put32(p.bytes + 8, command);
  iop_put32(p.bytes + 12, option);
  if (n) std::memcpy(p.bytes + 16, payload, n);
  g_queue_head = next;
  loop_budget.store(0);
}

void sif_queue_packet(u32 command, const void* payload, u32 payload_length, u32 ee_address,
                      const void* extra, u32 extra_length) {
  sif_queue_packet2(command, 0, payload, payload_length, ee_address, extra, extra_length);
}

void sif_queue_rpc_end(const u8* request, u32 command, u32 server, u32 buffer) {
  u8 payload[32];
  // Bytes 16 to 31 of the request go back unchanged, at the same offset in the answer.
  std::memcpy(payload, request + 16, 16);
  iop_put32(payload + 16, command);
  iop_put32(payload + 20, server);
  iop_put32(payload + 24, buffer);
  iop_put32(payload + 28, buffer);
  sif_queue_packet(SIF_CMD_RPC_END, payload, sizeof payload, 0, nullptr, 0);
}

// Unsigned wrap-around is harmless because the slot count divides 2^32: head 2 and tail 254 give
// 4.
u32 sif_queue_size() { return (g_queue_head - g_queue_tail) % SIF_QUEUE_SLOTS; }

void sif_deliver_packet() {
  bink_iop_pump();
  if (g_queue_head == g_queue_tail || !g_ee_recv) return;
  const u8* first = mem_host_ptr(g_ee_recv);
  // A non-zero first byte means the guest has not yet consumed the previous packet, and a pending
  // bit that its DMA interrupt is still outstanding. In either case the packet waits for a later
  // turn.
  if (!first || *first != 0 || (dmac_pending.load() & SIF0_DMAC_BIT)) return;
  const IopEePacket& p = g_queue[g_queue_tail];
  // Rounded up to whole 16-byte units: a 24-byte packet is written as 32 bytes, the rest being
  // zeros from the cleared slot.
  sif_ee_write(g_ee_recv, p.bytes, (u32(p.bytes[0]) + 15) & ~15u);
  // Raised only after the packet is in EE memory, so the guest's handler finds it complete.
  dmac_pending.fetch_or(SIF0_DMAC_BIT);
  g_queue_tail = (g_queue_tail + 1) % SIF_QUEUE_SLOTS;
}
