// The bytes each pack resource came with. The keyed resource directory notes them as it makes a
// resource's object (from the data address to the end of what the pack's loader read there,
// short of the pack record's claim), before the class's constructor runs; every class's creation,
// preparation, binding and check, and the draws of what they made, hold their reads and writes
// to them. The notes live in the run-time's part of RAM: a count word, then a record per resource.
#include <algorithm>

#include "guest/system/system.h"
#include "runtime/core/owned_memory.h"
#include "runtime/host/diag.h"

namespace guest {
namespace resource_bytes_detail {

constexpr u32 COUNT = owned::RES_BYTES, RECORDS = owned::RES_BYTES + 16;
constexpr u32 REC_START = 0, REC_BYTES = 4, REC_SLOT = 8, REC_SIZE = 12;
constexpr u32 CAPACITY = (owned::RES_BYTES_END - RECORDS) / REC_SIZE;

inline u32 record(u32 i) { return RECORDS + REC_SIZE * i; }
// The count as stored, no more than the records that fit.
inline u32 count() { return std::min(mem_load32(COUNT), CAPACITY); }

// The bytes from `address` to the end of the record's resource, or false when it does not hold
// the address. A resource of no bytes holds only its start, with none.
bool left(u32 r, u32 address, u32* bytes) {
  const u32 start = mem_load32(r + REC_START), n = mem_load32(r + REC_BYTES);
  if (address < start) return false;
  if (address - start < n) return *bytes = n - (address - start), true;
  return n == 0 && address == start ? (*bytes = 0, true) : false;
}

}  // namespace resource_bytes_detail

bool res_bytes_note(u32 slot, u32 start, u32 bytes) {
  using namespace resource_bytes_detail;
  const u32 n = count();
  if (n == CAPACITY) {
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[res] resource at %08x refused: no room to note its bytes (%u resources)\n",
                 start, CAPACITY);
    return false;
  }
  // What lies past the end of guest RAM is no resource's.
  mem_store32(record(n) + REC_START, start);
  mem_store32(record(n) + REC_BYTES, std::min(bytes, mem_region_left(start)));
  mem_store32(record(n) + REC_SLOT, slot);
  mem_store32(COUNT, n + 1);
  return true;
}

void res_bytes_forget(u32 slot) {
  using namespace resource_bytes_detail;
  u32 kept = 0;
  for (u32 i = 0, n = count(); i < n; ++i) {
    if (mem_load32(record(i) + REC_SLOT) == slot) continue;
    if (kept != i)
      for (u32 w = 0; w < REC_SIZE; w += 4) mem_store32(record(kept) + w, mem_load32(record(i) + w));
    ++kept;
  }
  mem_store32(COUNT, kept);
}

bool res_bytes_span(u32 address, u32* start, u32* end) {
  using namespace resource_bytes_detail;
  bool found = false;
  for (u32 i = 0, n = count(); i < n; ++i) {
    u32 b = 0;
    if (!left(record(i), address, &b) || (found && address + b <= *end)) continue;
    *start = mem_load32(record(i) + REC_START);
    *end = address + b;
    found = true;
  }
  return found;
}

bool res_bytes_noted(u32 address, u32* bytes) {
  u32 start = 0, end = 0;
  if (!res_bytes_span(address, &start, &end)) return false;
  *bytes = end - address;
  return true;
}

u32 res_bytes_left(u32 address) {
  u32 bytes = 0;
  return res_bytes_noted(address, &bytes) ? bytes : mem_region_left(address);
}

bool res_bytes_hold(u32 address, u64 size) {
  return address != 0 && size <= res_bytes_left(address);
}

}  // namespace guest
