// The IOP heap and module-loader servers. No module code runs on the host: allocations come
// from the IOP RAM allocator and every module load succeeds with a fresh id. A loaded image that
// carries the Bink IOP module's marker switches the Bink streaming module on.
#pragma once
#include "runtime/iop/sif.h"

// RPC server "iopheap" (0x80000003).
void iopheap_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size, u32 ee_recv);
// RPC server "loadfile" (0x80000006).
void loadfile_server(u32 fn, const u8* send, u32 send_size, u8* reply, u32* reply_size,
                     u32 ee_recv);
// Start state (module ids from 10); called by iop_init.
void iop_heap_reset();
