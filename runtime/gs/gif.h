// The GIF: the one entrance of drawing data to the GS (paths 1, 2 and 3).
#pragma once
#include "runtime/core/types.h"

u32 gif_submit(int path, const void* qwords, u32 count);
void gif_path3_write(const void* qwords, u32 count);
void gif_path3_release();
void gif_set_m3r(u32 bit);
void gif_set_mskpath3(u32 bit);
void gif_path2_push(const void* qword);
void gif_path2_flush();
