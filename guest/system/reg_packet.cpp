// Recorded GS register packets (RegPacket): A+D writes recorded once behind a VIF DIRECT code
// and a GIF tag, sent as one block through the VIF1 stream as often as needed. Marked data
// words can be patched in place through a side table of {word address, bit mask} entries, so
// that a changing field (a buffer address, say) needs no rebuild.
#include <algorithm>

#include "guest/platform/cxx.h"
#include "guest/platform/libc.h"
#include "guest/system/display_support.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace reg_packet_detail {

using namespace display_support;

// RegPacket fields.
constexpr u32 REGPKT_BUFFER = 0, REGPKT_CAPACITY = 4, REGPKT_DIRECT = 8, REGPKT_GIF_TAG = 12,
              REGPKT_WRITE = 16;
constexpr u32 REGPKT_PATCHES = 20, REGPKT_PATCH_CAPACITY = 24;
// Patch table entries.
constexpr u32 REGPKT_PATCH_BYTES = 16, REGPKT_PATCH_WORD = 0, REGPKT_PATCH_MASK = 8;

constexpr u32 REGPKT_BUFFER_ALIGNMENT = 128, REGPKT_PATCH_ALIGNMENT = 16;
constexpr u32 REGPKT_VIF_DIRECT_1 = 0x50000001;  // DIRECT with IMMEDIATE 1: the GIF tag alone
constexpr u32 REGPKT_HEADER_DIRECT = 12, REGPKT_HEADER_GIF_TAG = 16, REGPKT_HEADER_BYTES = 32;
constexpr u64 REGPKT_GIF_TAG_AD_EOP = 0x1000000000008000;  // NLOOP 0, EOP, PACKED, NREG 1
constexpr u64 REGPKT_GIF_REGS_AD = 0xe;
constexpr u16 REGPKT_GIF_NLOOP_MASK = 0x7fff, REGPKT_GIF_EOP = 0x8000;
constexpr s32 REGPKT_REPORTED_RECORDS = 16;

// One line for each of the first 16 records of a run left without a buffer, however often it
// is used.
void regpkt_report(u32 p, const char* why) {
  static host::DiagOnce lines(REGPKT_REPORTED_RECORDS);
  if (lines.take(p))
    host::diag("[regpkt] record at %08x: %s: it records and sends nothing\n", p, why);
}

// The patch entry of an index below the table's capacity, or 0 (one line for each record).
u32 regpkt_patch_entry(u32 p, s32 index) {
  if (index >= 0 && index < s32(mem_load32(p + REGPKT_PATCH_CAPACITY)))
    return mem_load32(p + REGPKT_PATCHES) + REGPKT_PATCH_BYTES * u32(index);
  static host::DiagOnce lines(REGPKT_REPORTED_RECORDS);
  if (lines.take(p))
    host::diag("[regpkt] record at %08x: patch entry %d of a table of %d: none\n", p, index,
               s32(mem_load32(p + REGPKT_PATCH_CAPACITY)));
  return 0;
}

}  // namespace reg_packet_detail

using namespace reg_packet_detail;

bool regpkt_has_buffer(u32 p) {
  if (mem_load32(p + REGPKT_BUFFER) != 0) return true;
  regpkt_report(p, "no buffer");
  return false;
}

void regpkt_init(GuestContext& c, u32 p, s32 qwords, s32 patches) {
  mem_store32(p + REGPKT_CAPACITY, u32(qwords));
  const u32 buffer = heap_alloc_top(c, u32(qwords) * 16, REGPKT_BUFFER_ALIGNMENT);
  const u32 table =
      buffer != 0 && patches > 0
          ? heap_alloc_top(c, u32(patches) * REGPKT_PATCH_BYTES, REGPKT_PATCH_ALIGNMENT)
          : 0;
  // A heap with no room for the buffer, or for the patch table that marked writes need, leaves
  // the record with no buffer, header, tag or cursor (a buffer already taken stays unused): it
  // records and sends nothing.
  if (buffer == 0 || (patches > 0 && table == 0)) {
    regpkt_report(p, buffer == 0 ? "no room on the heap top for its buffer"
                                 : "no room on the heap top for its patch table");
    for (u32 f : {REGPKT_BUFFER, REGPKT_DIRECT, REGPKT_GIF_TAG, REGPKT_WRITE, REGPKT_PATCHES,
                  REGPKT_PATCH_CAPACITY})
      mem_store32(p + f, 0);
    return;
  }
  mem_store32(p + REGPKT_BUFFER, buffer);
  mem_store32(buffer + 0, 0);
  mem_store32(buffer + 4, 0);
  mem_store32(buffer + 8, 0);
  mem_store32(buffer + REGPKT_HEADER_DIRECT, REGPKT_VIF_DIRECT_1);
  mem_store32(p + REGPKT_DIRECT, buffer + REGPKT_HEADER_DIRECT);
  mem_store32(p + REGPKT_GIF_TAG, buffer + REGPKT_HEADER_GIF_TAG);
  mem_store64(buffer + REGPKT_HEADER_GIF_TAG, REGPKT_GIF_TAG_AD_EOP);
  mem_store64(buffer + REGPKT_HEADER_GIF_TAG + 8, REGPKT_GIF_REGS_AD);
  mem_store32(p + REGPKT_WRITE, buffer + REGPKT_HEADER_BYTES);
  mem_store32(p + REGPKT_PATCH_CAPACITY, u32(patches));
  if (patches > 0) {
    mem_store32(p + REGPKT_PATCHES, table);
    // An entry no marked write fills names no word: a patch of it writes nothing.
    for (u32 k = 0; k < u32(patches); ++k)
      mem_store32(table + REGPKT_PATCH_BYTES * k + REGPKT_PATCH_WORD, 0);
  }
}
GUEST_FUNCTION(regpkt_init, 0x1c1bb0)

void regpkt_empty(GuestContext& c, u32 p) {
  const u32 buffer = mem_load32(p + REGPKT_BUFFER);
  if (buffer == 0) return;
  const u32 body = buffer + REGPKT_HEADER_BYTES;
  const u32 end = buffer + 16 * mem_load32(p + REGPKT_CAPACITY);
  const u32 cursor = std::clamp(mem_load32(p + REGPKT_WRITE), body, std::max(body, end));
  memset(c, body, HEAP_RESET_FILL, cursor - body);
  mem_store32(buffer + 0, 0);
  mem_store32(buffer + 4, 0);
  mem_store32(buffer + 8, 0);
  mem_store32(buffer + REGPKT_HEADER_DIRECT, REGPKT_VIF_DIRECT_1);
  mem_store64(buffer + REGPKT_HEADER_GIF_TAG, REGPKT_GIF_TAG_AD_EOP);
  mem_store64(buffer + REGPKT_HEADER_GIF_TAG + 8, REGPKT_GIF_REGS_AD);
  mem_store32(p + REGPKT_WRITE, body);
  const u32 table = mem_load32(p + REGPKT_PATCHES);
  for (u32 k = 0; table != 0 && k < mem_load32(p + REGPKT_PATCH_CAPACITY); ++k) {
    const u32 entry = table + REGPKT_PATCH_BYTES * k;
    mem_store32(entry + REGPKT_PATCH_WORD, 0);
    memset(c, entry + REGPKT_PATCH_MASK, HEAP_RESET_FILL, 8);
  }
}

// A write past the buffer's capacity is dropped (it would run into the next block of the heap's
// top); a mark of an entry past the patch table's capacity records no entry.
void regpkt_add(GuestContext&, u32 p, u64 reg, u64 data, u32 mark, s32 index, u64 mask) {
  if (!regpkt_has_buffer(p)) return;
  const u32 buffer = mem_load32(p + REGPKT_BUFFER);
  const u64 end = u64(buffer) + 16 * u64(mem_load32(p + REGPKT_CAPACITY));
  if (u64(mem_load32(p + REGPKT_WRITE)) + 16 > end) {
    static host::DiagOnce lines(REGPKT_REPORTED_RECORDS);
    if (lines.take(p))
      host::diag("[regpkt] record at %08x: its %d quadwords are full: a write dropped\n", p,
                 s32(mem_load32(p + REGPKT_CAPACITY)));
    return;
  }
  const u32 direct = mem_load32(p + REGPKT_DIRECT);
  mem_store16(direct, u16(mem_load16(direct) + 1));  // IMMEDIATE: one quadword more
  const u32 tag = mem_load32(p + REGPKT_GIF_TAG);
  const u16 nloop = mem_load16(tag);
  mem_store16(tag, u16((nloop & REGPKT_GIF_EOP) | ((nloop + 1) & REGPKT_GIF_NLOOP_MASK)));
  const u32 at = mem_load32(p + REGPKT_WRITE);
  if (mark != 0) {
    if (const u32 entry = regpkt_patch_entry(p, index); entry != 0) {
      mem_store32(entry + REGPKT_PATCH_WORD, at);
      mem_store64(entry + REGPKT_PATCH_MASK, mask);
    }
  }
  mem_store64(at, data);
  mem_store64(at + 8, reg);
  mem_store32(p + REGPKT_WRITE, at + 16);
}
GUEST_FUNCTION(regpkt_add, 0x1c1d90)

// The value is not masked: bits outside the mask are set in the word as well. An entry past the
// table, or one no marked write filled, patches nothing.
void regpkt_patch(GuestContext&, u32 p, s32 index, u64 value) {
  if (!regpkt_has_buffer(p)) return;
  const u32 entry = regpkt_patch_entry(p, index);
  if (entry == 0) return;
  const u32 word = mem_load32(entry + REGPKT_PATCH_WORD);
  if (word == 0) return;
  mem_store64(word, (mem_load64(word) & ~mem_load64(entry + REGPKT_PATCH_MASK)) | value);
}
GUEST_FUNCTION(regpkt_patch, 0x1c1e10)

// The block is the VIF-code quadword and the IMMEDIATE quadwords that follow it.
u64 regpkt_submit(GuestContext& c, u32 p) {
  if (!regpkt_has_buffer(p)) return 0;
  const u32 context = mem_load32(DS_VIF1_PACKET_CONTEXT);
  const u32 qwords = u32(mem_load16(mem_load32(p + REGPKT_DIRECT))) + 1;
  return cxx_vcall<u64>(c, context, DS_DPC_SLOT_ADD_BLOCK, mem_load32(p + REGPKT_BUFFER), qwords);
}
GUEST_FUNCTION(regpkt_submit, 0x1c1e40)

}  // namespace guest
