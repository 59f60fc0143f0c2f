// Kernel calls and game-file reads for the configuration, display, DMA and debug-output
// routines.
#include <cstdio>

#include "guest/oslib/oslib_io.h"
#include "guest/platform/guest_bytes.h"
#include "runtime/iop/kvfile.h"

namespace guest {

s32 io_syscall(GuestContext& c, u32 pc, s32 number, u32 a0, u32 a1, u32 a2, u32 a3, u32 t0) {
  reg_set_u32(c, R_A0, a0);
  reg_set_u32(c, R_A1, a1);
  reg_set_u32(c, R_A2, a2);
  reg_set_u32(c, R_A3, a3);
  reg_set_u32(c, R_T0, t0);
  reg_set_s32(c, R_V1, number);
  kernel_syscall(c, pc);
  return s32(reg_u32(c, R_V0));
}

s32 io_file_read(u32 name, u32 dst, u32 max) {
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
