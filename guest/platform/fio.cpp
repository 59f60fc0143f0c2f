// The file-I/O client: blocking calls to the IOP's file server. Names travel unchanged; the
// server maps them below the data root and refuses what would leave it. Buffers and sizes travel
// as the guest gave them; the server cuts every transfer to the guest memory at the buffer.
#include "guest/platform/client_memory.h"
#include "guest/platform/iop_clients.h"
#include "runtime/iop/fileio.h"

namespace guest {
namespace fio_impl {

using namespace client_memory;

constexpr s32 FIO_EIO = -5;      // no answer from a file server
constexpr s32 FIO_EINVAL = -22;  // a name longer than the request holds
constexpr u32 NAME_FIELD = 16;
constexpr u32 REPLY_BYTES = 8;

s32 request(GuestContext& c, u32 fn, u32 a, u32 b, u32 n, u32 name) {
  if (!mem_load32(FILEIO_STATE)) {
    if (!client_bound(c, CLIENT_FILEIO, FILEIO_SERVER_ID)) return FIO_EIO;
    mem_store32(FILEIO_STATE, 1);
  }
  mem_store32(FILEIO_SEND, a);
  mem_store32(FILEIO_SEND + 4, b);
  mem_store32(FILEIO_SEND + 8, n);
  mem_store32(FILEIO_SEND + 12, 0);
  u32 send_size = NAME_FIELD;
  if (name) {
    if (!copy_text(FILEIO_SEND + NAME_FIELD, name, FILEIO_NAME_BYTES)) return FIO_EINVAL;
    send_size += FILEIO_NAME_BYTES;
  }
  mem_store32(FILEIO_REPLY, 0);
  mem_store32(FILEIO_REPLY + 4, 0);
  if (sifrpc_call(c, CLIENT_FILEIO, fn, 0, FILEIO_SEND, send_size, FILEIO_REPLY, REPLY_BYTES, 0,
                  0) < 0)
    return FIO_EIO;
  // A server that is not there replies zeros: no answer, whatever word 0 says.
  if (mem_load32(FILEIO_REPLY + 4) != 1) return FIO_EIO;
  return s32(mem_load32(FILEIO_REPLY));
}

}  // namespace fio_impl

void fio_reset(GuestContext&) {
  using namespace fio_impl;
  mem_store32(FILEIO_STATE, 0);
}

s32 fio_open(GuestContext& c, u32 name, u32 flags) {
  using namespace fio_impl;
  return request(c, FILEIO_OPEN, flags, 0, 0, name);
}

s32 fio_close(GuestContext& c, s32 fd) {
  using namespace fio_impl;
  return request(c, FILEIO_CLOSE, u32(fd), 0, 0, 0);
}

s32 fio_read(GuestContext& c, s32 fd, u32 buffer, u32 size) {
  using namespace fio_impl;
  return request(c, FILEIO_READ, u32(fd), buffer, size, 0);
}

s32 fio_write(GuestContext& c, s32 fd, u32 buffer, u32 size) {
  using namespace fio_impl;
  return request(c, FILEIO_WRITE, u32(fd), buffer, size, 0);
}

s32 fio_lseek(GuestContext& c, s32 fd, s32 offset, s32 whence) {
  using namespace fio_impl;
  return request(c, FILEIO_LSEEK, u32(fd), u32(offset), u32(whence), 0);
}

s32 fio_getstat(GuestContext& c, u32 name, u32 record) {
  using namespace fio_impl;
  return request(c, FILEIO_GETSTAT, record, 0, 0, name);
}

}  // namespace guest
