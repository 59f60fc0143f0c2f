// The depth-sorted render list's storage: eight camera buckets of 512 records with their links,
// the per-frame reset, bucket selection, adding, the per-pass query, the eight prebuilt blend
// packets, and the stable two-pass radix sort on the records' 16-bit keys.
#include "guest/display/display.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "runtime/host/diag.h"

namespace guest {
namespace render_list_detail {

u32 rl_bucket(u32 i) { return RLIST_BUCKETS + RLIST_BUCKET_BYTES * i; }

// Blend modes: (A, B, C, D) of modes 0 to 3; modes 4 to 7 repeat them writing the frame alpha.
constexpr u32 BLEND_ABCD[4][4] = {{0, 1, 0, 1}, {0, 2, 0, 1}, {1, 0, 0, 2}, {1, 2, 0, 2}};
constexpr u32 BLEND_KEEP_ALPHA = 0xff000000;

// One pass of the radix sort: records from `src` to `dst` by the byte at `digit`.
void rl_sort_pass(GuestContext& c, u32 src, u32 dst, s32 count, u32 digit) {
  for (u32 i = 0; i < 256; ++i) mem_store16(RLIST_SORT_COUNTERS + 2 * i, 0);
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x1eada0)) {
    const u32 d = mem_load8(src + RLR_BYTES * u32(i) + digit);
    const u32 at = RLIST_SORT_COUNTERS + 2 * (d + 1);
    mem_store16(at, u16(mem_load16(at) + 1));
  }
  for (u32 d = 1; d < 256; ++d) {
    const u32 at = RLIST_SORT_COUNTERS + 2 * d;
    mem_store16(at, u16(mem_load16(at) + mem_load16(at - 2)));
  }
  for (s32 i = 0; i < count; ++i, guest_back_edge(c, 0x1eada0)) {
    const u32 r = src + RLR_BYTES * u32(i), d = mem_load8(r + digit);
    const u32 at = RLIST_SORT_COUNTERS + 2 * d, slot = mem_load16(at);
    mem_store16(at, u16(slot + 1));
    u8 q[16];
    mem_load128(q, r);
    mem_store128(dst + RLR_BYTES * slot, q);
  }
}

}  // namespace render_list_detail

using namespace render_list_detail;

void rlist_build_blend_packet(GuestContext&, u32 dst, u32 a, u32 b, u32 cc, u32 d, u32 fix,
                              u32 frame_mask) {
  mem_store64(dst, 0);
  mem_store64(dst + 8, 0);
  mem_store64(dst, giftag_ad(2, true));
  mem_store64(dst + 8, GIFTAG_REGS_AD);
  mem_store8(dst + 16, u8((a & 3) | (b & 3) << 2 | (cc & 3) << 4 | (d & 3) << 6));
  mem_store8(dst + 20, u8(fix));
  mem_store64(dst + 24, GSR_ALPHA_1);
  const u32 fbp = mem_load32(DISP_BACK + SURFACE_LEVEL_GS_ADDR) / 8192;
  const u32 fbw = mem_load16(DISP_BACK + SURFACE_WIDTH) / 64;
  mem_store64(dst + 32, u64(fbp & 0x1ff) | u64(fbw & 0x3f) << 16 | u64(frame_mask) << 32);
  mem_store64(dst + 40, GSR_FRAME_1);
}
GUEST_FUNCTION(rlist_build_blend_packet, 0x1ea8f0)

void rlist_init(GuestContext& c) {
  for (u32 i = 0; i < RLIST_BUCKET_COUNT; ++i) {
    mem_store32(rl_bucket(i) + RB_KEY, 0);
    mem_store32(rl_bucket(i) + RB_COUNT, 0);
  }
  mem_store32(RLIST_USED, 0);
  mem_store32(RLIST_CURRENT, 0);
  mem_store8(RLIST_ALPHA_WRITTEN, 0);
  if (mem_load32(RLIST_PACKETS_BUILT) != 0) return;
  for (u32 m = 0; m < RLIST_BLEND_MODES; ++m) {
    const u32* abcd = BLEND_ABCD[m & 3];
    rlist_build_blend_packet(c, RLIST_BLEND_PACKETS + RLIST_BLEND_PACKET_STRIDE * m, abcd[0],
                             abcd[1], abcd[2], abcd[3], 0, m < 4 ? BLEND_KEEP_ALPHA : 0);
  }
  mem_store32(RLIST_PACKETS_BUILT, 1);
}
GUEST_FUNCTION(rlist_init, 0x1eaa80)

void rlist_select_bucket(GuestContext&, u32 key) {
  if (key == 0) {
    mem_store32(RLIST_CURRENT, 0);
    return;
  }
  const u32 used = mem_load32(RLIST_USED);
  for (u32 i = 0; i < used && i < RLIST_BUCKET_COUNT; ++i)
    if (mem_load32(rl_bucket(i) + RB_KEY) == key) {
      mem_store32(RLIST_CURRENT, rl_bucket(i));
      return;
    }
  if (used >= RLIST_BUCKET_COUNT) {
    mem_store32(RLIST_CURRENT, 0);
    return;
  }
  const u32 b = rl_bucket(used);
  mem_store32(RLIST_USED, used + 1);
  mem_store32(RLIST_CURRENT, b);
  mem_store32(b + RB_KEY, key);
  mem_store32(b + RB_COUNT, 0);
}
GUEST_FUNCTION(rlist_select_bucket, 0x1eac60)

// A batch of no element set (its word 0, as a world's batch of the sorted type may be) has
// nothing to sort or draw: it is not added, one line.
void rlist_add(GuestContext&, u32 batch, u32 flags, u32 matrix) {
  const u32 b = mem_load32(RLIST_CURRENT);
  if (b == 0) return;
  const u32 set = mem_load32(batch + DB_PARAMS);
  if (set == 0) {
    static host::DiagLimit limit(8);
    if (limit.take())
      host::diag("[render] sorted batch %08x has no element set: not listed\n", batch);
    return;
  }
  const s32 n = s32(mem_load32(b + RB_COUNT));
  if (n >= s32(RLIST_RECORD_MAX) || n < 0) return;
  mem_store32(b + RB_COUNT, u32(n + 1));
  const u32 r = b + RB_RECORDS + RLR_BYTES * u32(n), link = b + RB_LINKS + RLK_BYTES * u32(n);
  mem_store8(r + RLR_FLAGS, u8(flags));
  mem_store32(r + RLR_BATCH, batch);
  mem_store32(r + RLR_LINK, link);
  mem_store32(link + RLK_MATRIX, matrix);
  mem_store32(link + RLK_DATA, 0);
  if (s32(mem_load32(set + ES_BLEND)) >= 4)
    mem_store8(RLIST_ALPHA_WRITTEN, 1);
}
GUEST_FUNCTION(rlist_add, 0x1ead10)

u32 rlist_pass_has_records(GuestContext&, u32 pass) {
  const u32 used = mem_load32(RLIST_USED);
  for (u32 i = 0; i < used && i < RLIST_BUCKET_COUNT; ++i) {
    const u32 b = rl_bucket(i);
    if (mem_load32(mem_load32(b + RB_KEY) + VIEW_PASS) == pass && mem_load32(b + RB_COUNT) != 0)
      return 1;
  }
  return 0;
}
GUEST_FUNCTION(rlist_pass_has_records, 0x1eb530)

void rlist_sort(GuestContext& c, u32 records, u32 temp, s32 count) {
  if (count <= 0) return;
  rl_sort_pass(c, records, temp, count, 0);
  rl_sort_pass(c, temp, records, count, 1);
}
GUEST_FUNCTION(rlist_sort, 0x1eada0)

}  // namespace guest
