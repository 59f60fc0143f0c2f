// Save and load requests: a buffer written as, or read from, a named save entry, either through
// the memory-card manager's sequences or at once through the file-I/O client.
#include "guest/game_state/game_state.h"
#include "guest/math/math.h"
#include "guest/platform/iop_clients.h"
#include "guest/platform/libc.h"

namespace guest {
namespace save_requests_impl {

constexpr u32 FIO_WRITE_CREATE = 0x602, FIO_READ = 1;
constexpr u32 FIO_PATH_BYTES = 128;

// The file-I/O path of `entry` in a local buffer; false when it does not fit, so that no other
// file is named in its place.
bool fio_path(GuestContext& c, u32 out, u32 format, u32 entry) {
  return u32(snprintf_args(c, out, FIO_PATH_BYTES, format, {entry})) < FIO_PATH_BYTES;
}

u32 fio_transfer(GuestContext& c, u32 format, u32 entry, u32 flags, u32 buffer, u32 size) {
  GuestFrame frame(c, FIO_PATH_BYTES);
  const u32 path = frame.at(0);
  if (!fio_path(c, path, format, entry)) return 0;
  const s32 fd = fio_open(c, path, flags);
  if (fd < 0) return 0;
  if (flags == FIO_READ) fio_read(c, fd, buffer, size);
  else fio_write(c, fd, buffer, size);
  fio_close(c, fd);
  return 1;
}

}  // namespace save_requests_impl

// The data path must end within its 64 bytes (the first port record follows it); a path that
// does not fit is left empty, so the card request fails instead of naming another file.
void save_mc_prepare(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size) {
  if (!save_mc_is_idle(c)) return;
  mem_store32(SMC_PORT, port);
  if (u32(snprintf_args(c, SAVE_DATA_PATH, SAVE_DATA_PATH_BYTES, SAVE_PATH_FORMAT,
                        {SAVE_DIR_NAME, entry})) >= SAVE_DATA_PATH_BYTES)
    mem_store8(SAVE_DATA_PATH, 0);
  mem_store32(SMC_BUFFER, buffer);
  mem_store32(SMC_SIZE, size);
}
GUEST_FUNCTION(save_mc_prepare, 0x1d79f0)

u32 save_file_write(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size, u32 use_fio) {
  if ((use_fio & 0xff) == 0) {
    save_mc_prepare(c, port, entry, buffer, size);
    mem_store32(SMC_STATE, SMC_SAVE);
    return 1;
  }
  return save_requests_impl::fio_transfer(c, SAVE_FIO_FORMAT, entry,
                                          save_requests_impl::FIO_WRITE_CREATE, buffer, size);
}
GUEST_FUNCTION(save_file_write, 0x1d7880)

u32 save_file_read(GuestContext& c, u32 port, u32 entry, u32 buffer, u32 size, u32 use_fio) {
  if (use_fio == 0) {
    save_mc_prepare(c, port, entry, buffer, size);
    mem_store32(SMC_STATE, SMC_LOAD);
    return 1;
  }
  const u32 format = mem_load8(SAVE_BOOT_MEDIA_FLAG) == 0 ? SAVE_FIO_FORMAT : SAVE_FIO_FORMAT_ALT;
  return save_requests_impl::fio_transfer(c, format, entry, save_requests_impl::FIO_READ, buffer,
                                          size);
}
GUEST_FUNCTION(save_file_read, 0x1d7920)

}  // namespace guest
