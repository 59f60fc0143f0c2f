// PLACEHOLDER until the GIF and GS registers land: data is dropped, registers read 0.
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"

u32 gif_submit(int, const void*, u32 count) { return count; }
void gif_path3_write(const void*, u32) {}
void gif_path3_release() {}
void gif_set_m3r(u32) {}
void gif_set_mskpath3(u32) {}
void gif_path2_push(const void*) {}
void gif_path2_flush() {}
void gs_init() {}
void gs_reg_write(u32, u64) {}
void gs_reg_write_packed(u32, const void*) {}
void gs_priv_write(u32, u64) {}
u64 gs_priv_read(u32) { return 0; }
