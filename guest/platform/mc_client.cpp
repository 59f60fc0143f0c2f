// The memory-card client: asynchronous requests to the IOP's card server, one at a time, each
// finished by mc_sync. A request sends its RPC call without waiting; a sync poll passes the
// loop-budget hook once, so the IOP's answer gets through even when the caller's poll loop has no
// other wait in it, and then takes the result from the reply.
#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"

namespace guest {
namespace mc_client_impl {

using namespace client_memory;

constexpr u32 MCSERV_ID = 0x80000400;

// Card server functions.
constexpr u32 FN_INFO = 1, FN_OPEN = 2, FN_CLOSE = 3, FN_SEEK = 4, FN_READ = 5, FN_WRITE = 6,
              FN_FLUSH = 10, FN_CHDIR = 12, FN_GETDIR = 13, FN_DELETE = 15, FN_FORMAT = 16,
              FN_VERSION = 254;
constexpr u32 OPEN_MKDIR = 0x40;

// Results the client makes itself.
constexpr s32 MC_RESULT_NOT_FOUND = -4;  // a name longer than a request holds
constexpr s32 MC_RESULT_NO_CARD = -10;   // no card server

// Request layout (send data).
constexpr u32 RQ_PORT = 0, RQ_SLOT = 4, RQ_FLAGS = 8, RQ_SIZE = 12, RQ_ADDRESS = 16, RQ_NAME = 20,
              RQ_BUFFER = 24, RQ_PARAM = 28, RQ_INFO = 28;
constexpr u32 NAME_BYTES = 1024;
constexpr u32 PLAIN_BYTES = 48, NAMED_BYTES = RQ_NAME + NAME_BYTES;
constexpr u32 INFO_TYPE = 0, INFO_FREE = 4, INFO_FORMAT = 144;

// Client state.
constexpr u32 ST_READY = MC_STATE + 0;     // the card server answered the start-up
constexpr u32 ST_PENDING = MC_STATE + 4;   // a request waits for its sync
constexpr u32 ST_FN = MC_STATE + 8;        // its server function
constexpr u32 ST_LOCAL = MC_STATE + 12;    // finished here, without a call
constexpr u32 ST_RESULT = MC_STATE + 16;   // its result when finished here
constexpr u32 ST_TYPE = MC_STATE + 20, ST_FREE = MC_STATE + 24, ST_FORMAT = MC_STATE + 28;

void begin(GuestContext& c, u32 fn, u32 port) {
  memset(c, MC_SEND, 0, PLAIN_BYTES);
  mem_store32(MC_SEND + RQ_PORT, port);
  mem_store32(ST_FN, fn);
}

// Issues the request prepared in the send buffer; 0 accepted, -1 while another request waits.
s32 issue(GuestContext& c, u32 send_size) {
  mem_store32(ST_LOCAL, 0);
  if (!mem_load32(ST_READY) ||
      sifrpc_call(c, CLIENT_MC, mem_load32(ST_FN), RPC_NOWAIT, MC_SEND, send_size, MC_REPLY, 4, 0,
                  0) < 0) {
    mem_store32(ST_LOCAL, 1);
    mem_store32(ST_RESULT, u32(MC_RESULT_NO_CARD));
  }
  mem_store32(ST_PENDING, 1);
  return 0;
}

s32 finish_locally(s32 result) {
  mem_store32(ST_LOCAL, 1);
  mem_store32(ST_RESULT, u32(result));
  mem_store32(ST_PENDING, 1);
  return 0;
}

// A request naming a card entry; a name that does not fit finishes as not found.
s32 named(GuestContext& c, u32 fn, u32 port, u32 name, u32 flags) {
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, fn, port);
  mem_store32(MC_SEND + RQ_FLAGS, flags);
  if (!copy_text(MC_SEND + RQ_NAME, name, NAME_BYTES)) return finish_locally(MC_RESULT_NOT_FOUND);
  return issue(c, NAMED_BYTES);
}

void store_if(u32 address, u32 value) {
  if (address) mem_store32(address, value);
}

}  // namespace mc_client_impl

s32 mc_init(GuestContext& c) {
  using namespace mc_client_impl;
  if (mem_load32(ST_READY)) return 0;
  if (!client_bound(c, CLIENT_MC, MCSERV_ID)) return -1;
  memset(c, MC_REPLY, 0, 16);
  if (sifrpc_call(c, CLIENT_MC, FN_VERSION, 0, MC_SEND, 0, MC_REPLY, 12, 0, 0) < 0) return -1;
  // A card server gives its versions; a server that is not there gives zeros.
  if (!mem_load32(MC_REPLY + 4) && !mem_load32(MC_REPLY + 8)) return -1;
  mem_store32(ST_READY, 1);
  return 0;
}

s32 mc_get_info(GuestContext& c, u32 port, u32 slot, u32 type, u32 free, u32 format) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_INFO, 0);
  mem_store32(MC_SEND + RQ_SLOT, port);
  mem_store32(MC_SEND + RQ_FLAGS, slot);
  mem_store32(MC_SEND + RQ_INFO, MC_INFO);
  mem_store32(ST_TYPE, type);
  mem_store32(ST_FREE, free);
  mem_store32(ST_FORMAT, format);
  return issue(c, PLAIN_BYTES);
}

s32 mc_open(GuestContext& c, u32 port, u32, u32 name, u32 mode) {
  using namespace mc_client_impl;
  return named(c, FN_OPEN, port, name, mode);
}

s32 mc_mkdir(GuestContext& c, u32 port, u32, u32 name) {
  using namespace mc_client_impl;
  return named(c, FN_OPEN, port, name, OPEN_MKDIR);
}

s32 mc_delete(GuestContext& c, u32 port, u32, u32 name) {
  using namespace mc_client_impl;
  return named(c, FN_DELETE, port, name, 0);
}

s32 mc_chdir(GuestContext& c, u32 port, u32, u32 name, u32 current) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_CHDIR, port);
  mem_store32(MC_SEND + RQ_ADDRESS, current);
  if (!copy_text(MC_SEND + RQ_NAME, name, NAME_BYTES)) return finish_locally(MC_RESULT_NOT_FOUND);
  return issue(c, NAMED_BYTES);
}

s32 mc_get_dir(GuestContext& c, u32 port, u32, u32 name, u32 mode, s32 max_entries, u32 table) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_GETDIR, port);
  mem_store32(MC_SEND + RQ_FLAGS, mode);
  mem_store32(MC_SEND + RQ_SIZE, max_entries > 0 ? u32(max_entries) : 0);
  mem_store32(MC_SEND + RQ_ADDRESS, table);
  if (!copy_text(MC_SEND + RQ_NAME, name, NAME_BYTES)) return finish_locally(MC_RESULT_NOT_FOUND);
  return issue(c, NAMED_BYTES);
}

s32 mc_close(GuestContext& c, s32 fd) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_CLOSE, u32(fd));
  return issue(c, PLAIN_BYTES);
}

s32 mc_flush(GuestContext& c, s32 fd) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_FLUSH, u32(fd));
  return issue(c, PLAIN_BYTES);
}

s32 mc_seek(GuestContext& c, s32 fd, s32 offset, s32 origin) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_SEEK, u32(fd));
  mem_store32(MC_SEND + RQ_ADDRESS, u32(offset));
  mem_store32(MC_SEND + RQ_NAME, u32(origin));
  return issue(c, PLAIN_BYTES);
}

s32 mc_read(GuestContext& c, s32 fd, u32 buffer, u32 size) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_READ, u32(fd));
  mem_store32(MC_SEND + RQ_SIZE, size);
  mem_store32(MC_SEND + RQ_BUFFER, buffer);
  mem_store32(MC_SEND + RQ_PARAM, MC_PARAM);
  return issue(c, PLAIN_BYTES);
}

s32 mc_write(GuestContext& c, s32 fd, u32 buffer, u32 size) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_WRITE, u32(fd));
  mem_store32(MC_SEND + RQ_SIZE, size);
  mem_store32(MC_SEND + RQ_NAME, 0);  // no bytes inline: all of them from the buffer
  mem_store32(MC_SEND + RQ_BUFFER, buffer);
  return issue(c, PLAIN_BYTES);
}

s32 mc_format(GuestContext& c, u32 port, u32) {
  using namespace mc_client_impl;
  if (mem_load32(ST_PENDING)) return -1;
  begin(c, FN_FORMAT, port);
  return issue(c, PLAIN_BYTES);
}

s32 mc_sync(GuestContext& c, u32 mode, u32 command, u32 result) {
  using namespace mc_client_impl;
  if (!mem_load32(ST_PENDING)) return MC_SYNC_NONE;
  s32 r;
  if (mem_load32(ST_LOCAL)) {
    r = s32(mem_load32(ST_RESULT));
  } else {
    if (mode == 0) {
      while (sifrpc_busy(c, CLIENT_MC)) guest_back_edge(c, LOOP_MC_SYNC);
    } else if (sifrpc_busy(c, CLIENT_MC)) {
      guest_loop_budget(c);
      if (sifrpc_busy(c, CLIENT_MC)) return MC_SYNC_RUNNING;
    }
    r = s32(mem_load32(MC_REPLY));
  }
  const u32 fn = mem_load32(ST_FN);
  if (fn == FN_INFO && r >= -2 && r <= 0) {
    store_if(mem_load32(ST_TYPE), mem_load32(MC_INFO + INFO_TYPE));
    store_if(mem_load32(ST_FREE), mem_load32(MC_INFO + INFO_FREE));
    store_if(mem_load32(ST_FORMAT), mem_load32(MC_INFO + INFO_FORMAT));
  }
  mem_store32(ST_PENDING, 0);
  store_if(command, fn);
  store_if(result, u32(r));
  return MC_SYNC_FINISHED;
}

}  // namespace guest
