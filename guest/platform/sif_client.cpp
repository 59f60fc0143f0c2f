// The SIF command and RPC client, the IOP reboot and sync, and the module-loader and IOP-heap
// clients.
#include "guest/oslib/oslib_io.h"
#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"
#include "runtime/host/diag.h"

namespace guest {
namespace sif_impl {

using namespace client_memory;

// Command ids of the SIF protocol.
constexpr u32 CMD_SET_EE_RECV = 0x80000000;
constexpr u32 CMD_SET_SREG = 0x80000001;
constexpr u32 CMD_RESET = 0x80000003;
constexpr u32 CMD_RPC_END = 0x80000008;
constexpr u32 CMD_RPC_BIND = 0x80000009;
constexpr u32 CMD_RPC_CALL = 0x8000000a;
// The top bit marks a system command and the remaining bits are its index in the system table.
// CMD_SET_EE_RECV has the same value because its index is 0.
constexpr u32 CMD_SYSTEM = 0x80000000;

constexpr u32 SIF0_CHANNEL = 5;
constexpr u32 SIF_REG_IOP_STATE = 4;
constexpr u32 SIF_REG_CMD_ADDRESS = 0x80000000;
constexpr u32 IOP_BOOTED = 0x40000;  // SIF register 4: the IOP runs
constexpr u32 RECEIVE_BYTES = 128;
// A packet's size travels in the low byte of its first word, hence the upper limit of 255. The
// lower limit is the 16-byte header.
constexpr u32 PACKET_MIN = 16, PACKET_MAX = 255;
// The path starts at offset 24 of the packet: 24 + 80 = 104.
constexpr u32 RESET_PACKET_BYTES = 104, RESET_PATH_BYTES = 80;
constexpr u32 IOP_RPC_BUFFER_BYTES = 0x40000;  // each server's receive buffer on the IOP

// Client record fields.
constexpr u32 RC_BUSY = 0, RC_SERIAL = 4, RC_FAILED = 8, RC_MODE = 12, RC_FN = 16, RC_RECV = 20,
              RC_BUFFER = 24, RC_END_FN = 28, RC_END_ARG = 32, RC_SERVER = RPC_CLIENT_SERVER;

// Servers and functions of the module loader and the IOP heap.
constexpr u32 LOADFILE_ID = 0x80000006, IOPHEAP_ID = 0x80000003;
constexpr u32 LOADFILE_BY_NAME = 0, LOADFILE_BY_BUFFER = 6;
// The send block is filled exactly: the path runs from 8 to 260 and the arguments from 260 to 512.
constexpr u32 LOAD_SEND_BYTES = 512, LOAD_PATH = 8, LOAD_PATH_BYTES = 252, LOAD_ARGS = 260,
              LOAD_ARGS_BYTES = 252;
constexpr u32 IOPHEAP_ALLOC = 1, IOPHEAP_FREE = 2;

// The address is asked of the kernel once and then cached; a cached 0 means not known yet, so the
// next send asks again.
u32 iop_cmd_address(GuestContext& c) {
  u32 a = mem_load32(SIF_CMD_ADDRESS);
  if (!a) {
    a = u32(os_syscall32(c, KERNEL_STUB_PC, SYS_SIF_GET_REG, SIF_REG_CMD_ADDRESS));
    mem_store32(SIF_CMD_ADDRESS, a);
  }
  return a;
}

// All senders here build their packets in the same buffer, so each clears it first to keep fields
// of an earlier command from going out with the new one.
void packet_clear(GuestContext& c, u32 bytes) { memset(c, SIF_OUT_PACKET, 0, bytes); }

// Completes the request that an answer belongs to. The packet echoes the client record at +16 and
// the serial at +20, names the command it answers at +32 and carries the server at +36.
void rpc_end(GuestContext& c, u32 packet) {
  u32 client = mem_load32(packet + 16), serial = mem_load32(packet + 20);
  u32 acked = mem_load32(packet + 32), server = mem_load32(packet + 36);
  // An answer that no waiting request of this client asked for is stale.
  if (!client || !mem_load32(client + RC_BUSY) || mem_load32(client + RC_SERIAL) != serial) return;
  // Only a bind answer brings the server and its receive buffer on the IOP; later calls take both
  // from the client record.
  if (acked == CMD_RPC_BIND) {
    mem_store32(client + RC_SERVER, server);
    mem_store32(client + RC_BUFFER, mem_load32(packet + 40));
  }
  mem_store32(client + RC_FAILED, server == 0);
  // Busy is cleared before the end function runs, so that function can start another call on the
  // same client; sifrpc_call would refuse a busy one.
  mem_store32(client + RC_BUSY, 0);
  if (acked != CMD_RPC_CALL) return;
  if (u32 end_fn = mem_load32(client + RC_END_FN))
    ps2_invoke<void>(c, end_fn, mem_load32(client + RC_END_ARG));
}

// Routes one packet by its command id. Register writes and RPC answers are handled right here,
// before the system table is looked at, so a table handler added for those two ids does not run.
// Other ids look up an 8-byte entry of handler and data word; an id outside its table, or an entry
// with handler 0, is ignored.
void dispatch(GuestContext& c, u32 cid, u32 packet) {
  u32 handler = 0, data = 0;
  if (cid & CMD_SYSTEM) {
    if (cid == CMD_SET_SREG) {
      u32 index = mem_load32(packet + 16);
      if (index < SIF_SREG_COUNT) mem_store32(SIF_SREGS + 4 * index, mem_load32(packet + 20));
      return;
    }
    if (cid == CMD_RPC_END) {
      rpc_end(c, packet);
      return;
    }
    u32 index = cid & ~CMD_SYSTEM;
    if (index < SIF_SYSTEM_COUNT) {
      handler = mem_load32(SIF_SYSTEM_TABLE + 8 * index);
      data = mem_load32(SIF_SYSTEM_TABLE + 8 * index + 4);
    }
  } else {
    u32 table = mem_load32(SIF_USER_TABLE);
    // Without a user table, or with an id at or past its count, the packet is dropped.
    if (table && cid < mem_load32(SIF_USER_COUNT)) {
      handler = mem_load32(table + 8 * cid);
      data = mem_load32(table + 8 * cid + 4);
    }
  }
  if (handler) ps2_invoke<void>(c, handler, packet, data);
}

u32 next_serial() {
  u32 s = mem_load32(SIF_SERIAL) + 1;
  // Serial 0 is skipped, so after 0xffffffff comes 1 and a cleared client record never holds a
  // serial in use.
  if (s == 0) s = 1;
  mem_store32(SIF_SERIAL, s);
  return s;
}

// Blocks until the client's answer is in: the loop-budget hook lets the pump deliver it.
void wait_idle(GuestContext& c, u32 client) {
  while (mem_load32(client + RC_BUSY)) guest_back_edge(c, LOOP_RPC_WAIT);
}

}  // namespace sif_impl

// Sends a command packet, with an optional block of data, in one DMA request. Returns 0 when the
// packet size is out of range, otherwise the kernel call's result, which the callers here read as
// failure when it is 0. The first 16 bytes of the packet are the header; callers put their own
// fields from +16 on.
u32 sif_send_cmd(GuestContext& c, u32 cid, u32 packet, u32 size, u32 extra, u32 iop,
                 u32 extra_size) {
  using namespace sif_impl;
  if (size < PACKET_MIN || size > PACKET_MAX) return 0;
  // The packet size takes the low byte and the data size the 24 bits above it: a 64-byte packet
  // with 0x200 bytes of data gives 0x20040.
  mem_store32(packet, size | (extra_size & 0xffffff) << 8);
  mem_store32(packet + 4, iop);
  mem_store32(packet + 8, cid);
  u32 count = 0;
  // The data takes the first descriptor and the packet the one after it, so the data is queued
  // ahead of the command that refers to it. Without data the packet itself is descriptor 0.
  if (extra_size && extra) {
    mem_store32(SIF_DESCRIPTORS + 0, extra);
    mem_store32(SIF_DESCRIPTORS + 4, iop);
    mem_store32(SIF_DESCRIPTORS + 8, extra_size);
    mem_store32(SIF_DESCRIPTORS + 12, 0);
    count = 1;
  }
  const u32 d = SIF_DESCRIPTORS + 16 * count;
  mem_store32(d + 0, packet);
  mem_store32(d + 4, iop_cmd_address(c));
  mem_store32(d + 8, size);
  mem_store32(d + 12, 0);
  return u32(os_syscall32(c, KERNEL_STUB_PC, SYS_SIF_SET_DMA, SIF_DESCRIPTORS, count + 1));
}

void sif_cmd_init(GuestContext& c) {
  using namespace sif_impl;
  if (mem_load32(SIF_CMD_READY)) return;
  // A reboot clears SIF_CMD_READY but not the handler id, so the init that follows announces the
  // buffer again without adding a second DMA handler.
  if (!mem_load32(SIF_HANDLER_ID)) {
    s32 id = os_syscall32(c, KERNEL_STUB_PC, SYS_ADD_DMAC_HANDLER, SIF0_CHANNEL,
                          ENTRY_SIF_DMAC_HANDLER);
    mem_store32(SIF_HANDLER_ID, id > 0 ? u32(id) : 0);
    os_syscall32(c, KERNEL_STUB_PC, SYS_ENABLE_DMAC, SIF0_CHANNEL);
  }
  // A first byte of 0 marks the receive buffer as empty, the same test sif_cmd_irq makes. It has
  // to be set before the IOP learns the address and may write there.
  mem_store8(SIF_RECEIVE, 0);
  packet_clear(c, 32);
  mem_store32(SIF_OUT_PACKET + 16, SIF_RECEIVE);
  sif_send_cmd(c, CMD_SET_EE_RECV, SIF_OUT_PACKET, 32, 0, 0, 0);
  mem_store32(SIF_CMD_READY, 1);
}

u32 sif_set_cmd_buffer(GuestContext&, u32 table, u32 count) {
  using namespace sif_impl;
  u32 previous = mem_load32(SIF_USER_TABLE);
  mem_store32(SIF_USER_TABLE, table);
  mem_store32(SIF_USER_COUNT, count);
  // The table is taken to be as large as its count says, 8 bytes an entry, until
  // sif_set_cmd_buffer_bytes gives another size.
  mem_store32(SIF_USER_BYTES, count * 8);
  return previous;
}

// Call this after sif_set_cmd_buffer, which overwrites the size with count * 8.
void sif_set_cmd_buffer_bytes(GuestContext&, u32 bytes) {
  mem_store32(sif_impl::SIF_USER_BYTES, bytes);
}

void sif_add_cmd_handler(GuestContext&, u32 cid, u32 handler, u32 data) {
  using namespace sif_impl;
  u32 entry = 0;
  if (cid & CMD_SYSTEM) {
    if ((cid & ~CMD_SYSTEM) < SIF_SYSTEM_COUNT) entry = SIF_SYSTEM_TABLE + 8 * (cid & ~CMD_SYSTEM);
  } else if (mem_load32(SIF_USER_TABLE) && cid < mem_load32(SIF_USER_COUNT)) {
    // The sum is done in 64 bits because a large id times 8 would wrap in 32 and pass the check.
    // With a 128-byte table, id 15 ends at 128 and fits, while id 16 would end at 136 and is
    // refused.
    if (u64(cid) * 8 + 8 > mem_load32(SIF_USER_BYTES)) {
      static host::DiagLimit limit(8);
      if (limit.take())
        host::diag("[sif] command %u refused: its handler entry lies past the %u-byte table\n",
                   cid, mem_load32(SIF_USER_BYTES));
      return;
    }
    entry = mem_load32(SIF_USER_TABLE) + 8 * cid;
  }
  if (!entry) return;
  mem_store32(entry, handler);
  mem_store32(entry + 4, data);
}

void sif_remove_cmd_handler(GuestContext& c, u32 cid) {
  // A zero handler is how dispatch recognises an empty entry.
  sif_add_cmd_handler(c, cid, 0, 0);
}

u32 sif_get_sreg(GuestContext&, u32 index) {
  using namespace sif_impl;
  return index < SIF_SREG_COUNT ? mem_load32(SIF_SREGS + 4 * index) : 0;
}

// Takes one packet out of the receive buffer when the SIF0 DMA interrupt arrives. The packet is
// copied before the buffer is released, since the IOP may overwrite it from then on, and the
// handlers see only the copy.
void sif_cmd_irq(GuestContext& c, u32, u32) {
  using namespace sif_impl;
  u32 size = mem_load8(SIF_RECEIVE);
  if (size == 0) return;
  // The size is rounded up to 16 bytes, so 20 becomes 32. A size byte of 255 would round to 256,
  // twice the buffer, hence the cap.
  u32 bytes = (size + 15) & ~15u;
  if (bytes > RECEIVE_BYTES) bytes = RECEIVE_BYTES;
  for (u32 i = 0; i < bytes; i += 4) mem_store32(SIF_PACKET_COPY + i, mem_load32(SIF_RECEIVE + i));
  // The buffer is free again: the IOP may deliver its next packet.
  mem_store8(SIF_RECEIVE, 0);
  dispatch(c, mem_load32(SIF_PACKET_COPY + 8), SIF_PACKET_COPY);
}
GUEST_FUNCTION(sif_cmd_irq, 0x0006ff00)

void sifrpc_init(GuestContext& c, u32) {
  using namespace sif_impl;
  sif_cmd_init(c);
  mem_store32(SIF_RPC_READY, 1);
}

// Looks up a server and ties the client record to it. A return of 0 says only that the request
// went out: for a server that does not exist the record's server field stays 0, so callers must
// test that field. With RPC_NOWAIT the field may not be filled in yet on return.
s32 sifrpc_bind(GuestContext& c, u32 client, u32 server_id, u32 mode) {
  using namespace sif_impl;
  if (!mem_load32(SIF_RPC_READY)) sifrpc_init(c, 0);
  if (mem_load32(client + RC_BUSY)) return -1;
  const u32 serial = next_serial();
  // Clearing the whole record drops the earlier server and end function, so a failed bind leaves
  // the client unbound.
  for (u32 off = 0; off < RPC_CLIENT_BYTES; off += 4) mem_store32(client + off, 0);
  mem_store32(client + RC_SERIAL, serial);
  mem_store32(client + RC_MODE, mode);
  // Serial and busy are in place before the packet leaves, because rpc_end throws away an answer
  // to a client that is not busy or has another serial.
  mem_store32(client + RC_BUSY, 1);
  packet_clear(c, 48);
  mem_store32(SIF_OUT_PACKET + 16, client);
  mem_store32(SIF_OUT_PACKET + 20, serial);
  mem_store32(SIF_OUT_PACKET + 32, server_id);
  if (!sif_send_cmd(c, CMD_RPC_BIND, SIF_OUT_PACKET, 48, 0, 0, 0)) {
    // No answer will come for a packet that was not sent, so busy is taken back here; otherwise
    // the record would refuse every later request.
    mem_store32(client + RC_BUSY, 0);
    return -1;
  }
  if (!(mode & RPC_NOWAIT)) wait_idle(c, client);
  return 0;
}

// Calls a function of the bound server. It returns -1 at once when the client is unbound or still
// busy, so one record carries one request at a time. A waiting call also reports failure from the
// answer; with RPC_NOWAIT, 0 means only that the call was sent, and the caller polls sifrpc_busy.
// The send and receive areas must stay valid until then.
s32 sifrpc_call(GuestContext& c, u32 client, u32 fn, u32 mode, u32 send, u32 send_size, u32 recv,
                u32 recv_size, u32 end_fn, u32 end_arg) {
  using namespace sif_impl;
  const u32 server = mem_load32(client + RC_SERVER);
  if (!server || mem_load32(client + RC_BUSY)) return -1;
  // The server's receive buffer on the IOP takes 256 KiB; more would run past it.
  if (send_size > IOP_RPC_BUFFER_BYTES) send_size = IOP_RPC_BUFFER_BYTES;
  const u32 serial = next_serial();
  mem_store32(client + RC_SERIAL, serial);
  mem_store32(client + RC_FAILED, 0);
  mem_store32(client + RC_MODE, mode);
  mem_store32(client + RC_FN, fn);
  mem_store32(client + RC_RECV, recv);
  mem_store32(client + RC_END_FN, end_fn);
  mem_store32(client + RC_END_ARG, end_arg);
  mem_store32(client + RC_BUSY, 1);
  packet_clear(c, 64);
  mem_store32(SIF_OUT_PACKET + 16, client);
  mem_store32(SIF_OUT_PACKET + 20, serial);
  mem_store32(SIF_OUT_PACKET + 32, fn);
  mem_store32(SIF_OUT_PACKET + 36, send_size);
  mem_store32(SIF_OUT_PACKET + 40, recv);
  mem_store32(SIF_OUT_PACKET + 44, recv_size);
  mem_store32(SIF_OUT_PACKET + 48, mode);
  mem_store32(SIF_OUT_PACKET + 52, server);
  // The send data goes straight to the receive buffer that the bind answer named. A call without
  // data passes no source address, and sif_send_cmd then adds no data descriptor.
  if (!sif_send_cmd(c, CMD_RPC_CALL, SIF_OUT_PACKET, 64, send_size ? send : 0,
                    mem_load32(client + RC_BUFFER), send_size)) {
    mem_store32(client + RC_BUSY, 0);
    return -1;
  }
  if (mode & RPC_NOWAIT) return 0;
  wait_idle(c, client);
  return mem_load32(client + RC_FAILED) ? -1 : 0;
}

s32 sifrpc_busy(GuestContext&, u32 client) {
  using namespace sif_impl;
  return mem_load32(client + RC_BUSY) ? 1 : 0;
}

// Asks the IOP to restart with the given command line. The reboot callbacks run first, group 0 and
// then group 1, while the old IOP is still up; sif_iop_sync runs them in the opposite order once
// the new one has booted.
s32 sif_iop_reboot(GuestContext& c, u32 path) {
  using namespace sif_impl;
  os_reboot_cb_run(c, 0, 0);
  os_reboot_cb_run(c, 1, 0);
  packet_clear(c, RESET_PACKET_BYTES);
  u32 n = 0;
  // At most 79 bytes of the path are copied. The cleared packet supplies the terminator, and the
  // length sent counts it: an empty path is sent as length 1.
  while (n + 1 < RESET_PATH_BYTES && mem_load8(path + n)) {
    mem_store8(SIF_OUT_PACKET + 24 + n, mem_load8(path + n));
    ++n;
  }
  mem_store32(SIF_OUT_PACKET + 16, n + 1);
  if (!sif_send_cmd(c, CMD_RESET, SIF_OUT_PACKET, RESET_PACKET_BYTES, 0, 0, 0)) return 0;
  // The IOP starts afresh: the command layer announces its receive buffer again after the sync.
  mem_store32(SIF_REBOOTING, 1);
  mem_store32(SIF_CMD_READY, 0);
  mem_store32(SIF_RPC_READY, 0);
  return 1;
}

// Meant to be polled: it answers 0 until the IOP reports that it has booted, and 1 from then on.
s32 sif_iop_sync(GuestContext& c) {
  using namespace sif_impl;
  if (!(u32(os_syscall32(c, KERNEL_STUB_PC, SYS_SIF_GET_REG, SIF_REG_IOP_STATE)) & IOP_BOOTED))
    return 0;
  if (mem_load32(SIF_REBOOTING)) {
    // The flag is dropped before the callbacks run, so they run once for each reboot however often
    // the sync is polled.
    mem_store32(SIF_REBOOTING, 0);
    os_reboot_cb_run(c, 1, 1);
    os_reboot_cb_run(c, 0, 1);
    os_tty_reset(c);
  }
  return 1;
}

// Makes one waiting bind attempt if the client has no server yet. The server field decides, not
// sifrpc_bind's return value, which is 0 even when no such server exists.
bool client_memory::client_bound(GuestContext& c, u32 client, u32 server_id) {
  if (mem_load32(client + RPC_CLIENT_SERVER)) return true;
  sifrpc_bind(c, client, server_id, 0);
  return mem_load32(client + RPC_CLIENT_SERVER) != 0;
}

namespace sif_impl {

// Shared by both ways of loading: by name, image is 0 and the path is filled in; from a buffer,
// path is 0 and image is an IOP address. A path or argument block too long for its field makes the
// load fail instead of being cut. Returns the module id, or -1.
s32 load_module(GuestContext& c, u32 fn, u32 image, u32 path, u32 arg_size, u32 args) {
  if (!client_bound(c, CLIENT_LOADFILE, LOADFILE_ID)) return -1;
  memset(c, LOADFILE_SEND, 0, LOAD_SEND_BYTES);
  if (arg_size > LOAD_ARGS_BYTES) return -1;
  if (path && !client_memory::copy_text(LOADFILE_SEND + LOAD_PATH, path, LOAD_PATH_BYTES)) return -1;
  mem_store32(LOADFILE_SEND, image);
  mem_store32(LOADFILE_SEND + 4, arg_size);
  for (u32 i = 0; i < arg_size; ++i) mem_store8(LOADFILE_SEND + LOAD_ARGS + i, mem_load8(args + i));
  if (sifrpc_call(c, CLIENT_LOADFILE, fn, 0, LOADFILE_SEND, LOAD_SEND_BYTES, LOADFILE_REPLY, 8, 0,
                  0) < 0)
    return -1;
  // Module ids are positive: a reply of zeros is no load.
  s32 id = s32(mem_load32(LOADFILE_REPLY));
  return id > 0 ? id : -1;
}

}  // namespace sif_impl

s32 sif_load_module(GuestContext& c, u32 path, u32 arg_size, u32 args) {
  using namespace sif_impl;
  return load_module(c, LOADFILE_BY_NAME, 0, path, arg_size, args);
}

s32 sif_load_module_buffer(GuestContext& c, u32 iop_image, u32 arg_size, u32 args) {
  using namespace sif_impl;
  return load_module(c, LOADFILE_BY_BUFFER, iop_image, 0, arg_size, args);
}

s32 iopheap_init(GuestContext& c) {
  using namespace sif_impl;
  if (!mem_load32(SIF_RPC_READY)) sifrpc_init(c, 0);
  // Unlike client_bound this does not give up: it binds again until the heap server is there,
  // passing the loop hook each time so that the IOP can get on with starting it.
  while (!mem_load32(CLIENT_IOPHEAP + RC_SERVER)) {
    sifrpc_bind(c, CLIENT_IOPHEAP, IOPHEAP_ID, 0);
    guest_back_edge(c, LOOP_BIND_RETRY);
  }
  return 0;
}

// Returns an address in IOP memory, or 0 when the server cannot be reached.
u32 iopheap_alloc(GuestContext& c, u32 size) {
  using namespace sif_impl;
  if (!client_bound(c, CLIENT_IOPHEAP, IOPHEAP_ID)) return 0;
  mem_store32(IOPHEAP_SEND, size);
  if (sifrpc_call(c, CLIENT_IOPHEAP, IOPHEAP_ALLOC, 0, IOPHEAP_SEND, 4, IOPHEAP_REPLY, 4, 0, 0) < 0)
    return 0;
  return mem_load32(IOPHEAP_REPLY);
}

s32 iopheap_free(GuestContext& c, u32 iop_address) {
  using namespace sif_impl;
  if (!client_bound(c, CLIENT_IOPHEAP, IOPHEAP_ID)) return -1;
  mem_store32(IOPHEAP_SEND, iop_address);
  if (sifrpc_call(c, CLIENT_IOPHEAP, IOPHEAP_FREE, 0, IOPHEAP_SEND, 4, IOPHEAP_REPLY, 4, 0, 0) < 0)
    return -1;
  // Here the result is the server's own answer; -1 from the lines above means that the call itself
  // did not get through.
  return s32(mem_load32(IOPHEAP_REPLY));
}

}  // namespace guest
