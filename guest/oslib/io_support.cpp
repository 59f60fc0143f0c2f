// Game-file reads for the configuration, display, DMA and debug-output routines.
#include <cstdio>

#include "guest/oslib/oslib_io.h"
#include "guest/platform/guest_bytes.h"
#include "runtime/iop/kvfile.h"

namespace guest {

// One call of the library over guest bytes: what it reaches of the page at address 0 (the name's
// text, every piece read into the buffer) is said in one line for each direction.
s32 io_file_read(u32 name, u32 dst, u32 max) {
  const libc_bytes::Call call;
  char text[256] = {};
  u32 n = libc_bytes::text_length(name, sizeof text - 1);
  for (u32 i = 0; i < n; ++i) text[i] = char(libc_bytes::at(name)[i]);
  char path[1024];
  std::FILE* f = kvfile_open(text, path, sizeof path);
  if (!f) return -1;
  u8 data[512];
  u32 total = 0;
  while (total < max) {
    size_t got = std::fread(data, 1, std::min<u32>(max - total, sizeof data), f);
    if (got == 0) break;
    libc_bytes::store_bytes(dst + total, data, u32(got));
    total += u32(got);
  }
  std::fclose(f);
  return s32(total);
}

}  // namespace guest
