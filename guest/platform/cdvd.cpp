// The CD/DVD client: drive start-up, disc type, media mode and the drive's clock, by blocking
// calls to the IOP's CD/DVD server.
#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"
#include "runtime/iop/cdvdfsv.h"

namespace guest {
namespace cdvd_impl {

using namespace client_memory;

constexpr u32 STATE_BOUND = CDVD_STATE, STATE_MEDIA = CDVD_STATE + 4;
constexpr u32 REPLY_BYTES = 16;
constexpr u8 CLOCK_FAILED = 1;

// One call; true when the drive answered (reply word 0 = 1: zeros from a server that is not there
// read as no answer).
bool request(GuestContext& c, u32 fn, u32 arg) {
  if (!mem_load32(STATE_BOUND)) {
    if (!client_bound(c, CLIENT_CDVD, CDVD_SERVER_ID)) return false;
    mem_store32(STATE_BOUND, 1);
  }
  mem_store32(CDVD_SEND, arg);
  memset(c, CDVD_REPLY, 0, REPLY_BYTES);
  if (sifrpc_call(c, CLIENT_CDVD, fn, 0, CDVD_SEND, 4, CDVD_REPLY, REPLY_BYTES, 0, 0) < 0)
    return false;
  return mem_load32(CDVD_REPLY) == 1;
}

}  // namespace cdvd_impl

s32 cdvd_init(GuestContext& c, u32 mode) {
  using namespace cdvd_impl;
  return request(c, CDVD_INIT, mode) ? 1 : 0;
}

s32 cdvd_disk_type(GuestContext& c) {
  using namespace cdvd_impl;
  return request(c, CDVD_DISK_TYPE, 0) ? s32(mem_load32(CDVD_REPLY + 4)) : 0;
}

s32 cdvd_media_mode(GuestContext&, u32 mode) {
  using namespace cdvd_impl;
  mem_store32(STATE_MEDIA, mode);
  return 1;
}

s32 cdvd_read_clock(GuestContext& c, u32 record) {
  using namespace cdvd_impl;
  if (!request(c, CDVD_READ_CLOCK, 0)) {
    mem_store8(record, CLOCK_FAILED);
    return 0;
  }
  for (u32 i = 0; i < CDVD_CLOCK_BYTES; ++i) mem_store8(record + i, mem_load8(CDVD_REPLY + 8 + i));
  return 1;
}

void cdvd_clock_source(GuestContext& c, u32 record) {
  using namespace cdvd_impl;
  cdvd_read_clock(c, record);
}

}  // namespace guest
