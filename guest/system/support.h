// Guest addresses the engine services share: the pad device and the DMA packet contexts.
#pragma once
#include "runtime/core/guest.h"
#include "runtime/host/diag.h"

namespace guest::system_support {

// A record a caller names in the page at address 0 (an owner of 0, plus the record's offset in
// it) is none: false, with one "[system]" line under the call site's own limit.
inline bool record_given(host::DiagLimit& limit, u32 record, const char* routine) {
  if (!mem_null_page(record)) return true;
  if (limit.take())
    host::diag("[system] %s: a record at %08x, in the page at address 0, is none: nothing done\n",
               routine, record);
  return false;
}

// The pad device, and the words holding the addresses of the DMA packet contexts of channel 1
// (VIF1) and channel 2 (GIF). A packet context's slot +8 takes a setting word, slot +12 returns it.
constexpr u32 PAD_DEVICE = 0x3ce450;
constexpr u32 DMAPKT_VIF1_CONTEXT = 0x399ab0;
constexpr u32 DMAPKT_GIF_CONTEXT = 0x399ab4;
constexpr u32 DMAPKT_OP_SET = 8, DMAPKT_OP_GET = 12;

}  // namespace guest::system_support
