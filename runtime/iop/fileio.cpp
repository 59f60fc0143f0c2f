// The file-I/O server: host files below the data root behind console descriptors.
#include "runtime/iop/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/core/memory.h"
#include "runtime/host/diag.h"
#include "runtime/host/env.h"
#include "runtime/iop/kvfile.h"

namespace fileio_impl {

int g_fds[FILEIO_FILES];  // host descriptor + 1; 0 = free
// Stopover between host file and guest memory, shared by read_file and write_file, so only one
// transfer may use it at a time.
u8 g_piece[FILEIO_PIECE_BYTES];

// Takes back the 1 added in the table. The result -1 stands for a number out of range and for a
// free slot alike, so callers need a single test; a negative guest number is huge as u32 and fails
// the range test.
int host_fd(u32 fd) { return fd < FILEIO_FILES && g_fds[fd] ? g_fds[fd] - 1 : -1; }

std::string name_at(const u8* send) {
  const char* s = reinterpret_cast<const char*>(send + 16);
  return std::string(s, strnlen(s, FILEIO_NAME_BYTES - 1));
}

s32 open_file(const std::string& name, u32 flags) {
  int access;
  // The low two bits are one value, not two flags: 3 means read and write, and 0 is refused.
  switch (flags & 3) {
    case FIO_RDONLY: access = O_RDONLY; break;
    case FIO_WRONLY: access = O_WRONLY; break;
    case FIO_RDWR: access = O_RDWR; break;
    default: return -EINVAL;
  }
  if (flags & FIO_APPEND) access |= O_APPEND;
  if (flags & FIO_CREAT) access |= O_CREAT;
  if (flags & FIO_TRUNC) access |= O_TRUNC;
  if (flags & FIO_EXCL) access |= O_EXCL;
  std::optional<std::filesystem::path> path = kvfile_host_path(name.c_str());
  if (!path) return -ENOENT;
  u32 fd = 0;
  while (fd < FILEIO_FILES && g_fds[fd]) ++fd;
  // The slot is found before the host file is touched, so a full table neither creates nor
  // truncates a file.
  if (fd == FILEIO_FILES) return -EMFILE;
  int h = ::open(path->c_str(), access | O_CLOEXEC, 0644);
  if (h < 0) return -errno;
  struct stat st {};
  // The host lets a directory be opened for reading, so the type is checked on the open
  // descriptor.
  if (::fstat(h, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(h);
    return -EISDIR;
  }
  g_fds[fd] = h + 1;
  return s32(fd);
}

s32 close_file(u32 fd) {
  int h = host_fd(fd);
  if (h < 0) return -EBADF;
  ::close(h);
  g_fds[fd] = 0;
  return 0;
}

// Reads and writes are cut to the guest memory region at the buffer before any byte moves; a
// buffer in the page at address 0 moves none (the file stays where it was).
s32 read_file(u32 fd, u32 buffer, u32 size) {
  int h = host_fd(fd);
  if (h < 0) return -EBADF;
  u32 want = std::min(size, mem_region_left(buffer)), total = 0;
  if (sif_ee_refused("write", buffer, want)) return 0;
  while (total < want) {
    ssize_t got = ::read(h, g_piece, std::min(want - total, FILEIO_PIECE_BYTES));
    // An error after some bytes have moved reports those bytes; only a failure of the first piece
    // returns the error number.
    if (got < 0) return total ? s32(total) : -errno;
    // Only end of file stops the loop early; after a short read it asks for the rest.
    if (got == 0) break;
    sif_ee_write(buffer + total, g_piece, u32(got));
    total += u32(got);
  }
  // Negative results mean errors, so the count is held to the largest positive s32.
  return s32(std::min<u32>(total, 0x7fffffff));
}

s32 write_file(u32 fd, u32 buffer, u32 size) {
  int h = host_fd(fd);
  if (h < 0) return -EBADF;
  u32 want = std::min(size, mem_region_left(buffer)), total = 0;
  if (sif_ee_refused("read", buffer, want)) return 0;
  while (total < want) {
    u32 n = std::min(want - total, FILEIO_PIECE_BYTES);
    sif_ee_read(g_piece, buffer + total, n);
    ssize_t put = ::write(h, g_piece, n);
    if (put < 0) return total ? s32(total) : -errno;
    total += u32(put);
    // A short write ends the transfer, and the count tells the caller how far it got.
    if (u32(put) < n) break;
  }
  return s32(std::min<u32>(total, 0x7fffffff));
}

s32 seek_file(u32 fd, s32 offset, u32 whence) {
  int h = host_fd(fd);
  if (h < 0) return -EBADF;
  if (whence > 2) return -EINVAL;
  off_t at = ::lseek(h, offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
  if (at < 0) return -errno;
  // A position above 0x7fffffff does not fit the signed result and would read as an error number.
  return at > 0x7fffffff ? -EOVERFLOW : s32(at);
}

// Fills eight bytes in plain binary, not BCD; the year is whole, in two bytes.
void put_time(u8* out, std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  out[0] = 0;
  out[1] = u8(tm.tm_sec);
  out[2] = u8(tm.tm_min);
  out[3] = u8(tm.tm_hour);
  out[4] = u8(tm.tm_mday);
  out[5] = u8(tm.tm_mon + 1);
  u16 year = u16(tm.tm_year + 1900);
  std::memcpy(out + 6, &year, 2);
}

s32 get_status(const std::string& name, u32 record) {
  std::optional<std::filesystem::path> path = kvfile_host_path(name.c_str());
  struct stat st {};
  if (!path || ::stat(path->c_str(), &st) != 0) return -ENOENT;
  u8 out[FILEIO_STAT_BYTES] = {};
  iop_put32(out, (S_ISDIR(st.st_mode) ? FIO_MODE_DIRECTORY : FIO_MODE_FILE) | (st.st_mode & 0777));
  // The size is split over two words: 5 GiB (0x140000000) gives 0x40000000 here and 1 at +36.
  iop_put32(out + 8, u32(u64(st.st_size)));
  put_time(out + 12, st.st_ctime);
  put_time(out + 20, st.st_atime);
  put_time(out + 28, st.st_mtime);
  iop_put32(out + 36, u32(u64(st.st_size) >> 32));
  sif_ee_write(record, out, sizeof out);
  return 0;
}

void close_all() {
  for (u32 fd = 0; fd < FILEIO_FILES; ++fd)
    if (g_fds[fd]) ::close(g_fds[fd] - 1);
  std::memset(g_fds, 0, sizeof g_fds);
}

}  // namespace fileio_impl

using namespace fileio_impl;

void fileio_reset() { close_all(); }

void fileio_server(u32 fn, const u8* send, u32, u8* reply, u32* reply_size, u32) {
  // The first three words are read whatever the function is; OPEN and GETSTAT use only the first.
  u32 a = iop_get32(send), b = iop_get32(send + 4), n = iop_get32(send + 8);
  std::string name;
  s32 result;
  switch (fn) {
    case FILEIO_OPEN:
      name = name_at(send);
      result = open_file(name, a);
      break;
    case FILEIO_CLOSE:
      result = close_file(a);
      break;
    case FILEIO_READ:
      result = read_file(a, b, n);
      break;
    case FILEIO_WRITE:
      result = write_file(a, b, n);
      break;
    case FILEIO_LSEEK:
      result = seek_file(a, s32(b), n);
      break;
    case FILEIO_GETSTAT:
      name = name_at(send);
      result = get_status(name, a);
      break;
    default: {
      static host::DiagLimit limit(20);
      if (limit.take()) host::diag("[fileio] unhandled fn %u\n", fn);
      result = -EINVAL;
      break;
    }
  }
  iop_put32(reply, u32(result));
  // Set for failed and unknown functions too: it says that the server answered, not that the call
  // succeeded.
  iop_put32(reply + 4, 1);
  *reply_size = std::min<u32>(*reply_size, 8);
  if (iop_trace)
    host::diag("[fileio] fn=%u name=\"%.40s\" -> %d\n", fn, name.c_str(), result);
}
