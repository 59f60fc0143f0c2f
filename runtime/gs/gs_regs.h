// GS registers.
#pragma once
#include "runtime/core/types.h"

void gs_init();
void gs_reg_write(u32 number, u64 value);
void gs_reg_write_packed(u32 descriptor, const void* quadword);
void gs_priv_write(u32 address, u64 value);
u64 gs_priv_read(u32 address);
