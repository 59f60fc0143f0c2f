// The appenders of the DMA packet contexts: each writes one DMA tag (with its two VIF codes
// where the channel sends them) into room that the context's own reserve gives, and makes it
// part of the chain with the context's own commit, both reached through the context's table.
// An open block keeps its tag position in `open_tag` until the matching close writes the tag.
#include "guest/render/render.h"

namespace guest {
namespace dpk_tags_detail {

u32 tags_reserve(GuestContext& c, u32 ctx, u32 n) {
  return cxx_vcall<u32>(c, ctx, DPK_OP_RESERVE, n);
}
void tags_commit(GuestContext& c, u32 ctx, u32 n) {
  cxx_vcall(c, ctx, DPK_OP_COMMIT, n);
}
void tags_put(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  if (at == 0) return;  // room a ring without memory could not give
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}
// Qwords from the open tag to `end`, the division truncating toward zero.
s32 tags_block_qwc(u32 ctx, u32 end) {
  return s32(end - mem_load32(ctx + DPK_OPEN_TAG)) / 16;
}
// One tag qword appended on its own.
void tags_append(GuestContext& c, u32 ctx, u32 w0, u32 w1, u32 w2, u32 w3) {
  const u32 p = tags_reserve(c, ctx, 1);
  tags_put(p, w0, w1, w2, w3);
  tags_commit(c, ctx, 1);
}
// Writes the cnt tag of the open block and commits it, unless the block is empty.
void tags_close_cnt(GuestContext& c, u32 ctx, u32 end, u32 vif0, u32 vif1) {
  const s32 k = tags_block_qwc(ctx, end);
  if (k == 0) return;
  tags_put(mem_load32(ctx + DPK_OPEN_TAG), DMATAG_CNT + u32(k - 1), 0, vif0, vif1);
  tags_commit(c, ctx, u32(k));
}

}  // namespace dpk_tags_detail

void dmapkt_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc) {
  dpk_tags_detail::tags_append(c, ctx, DMATAG_REF + qwc, address, 0, 0);
}
GUEST_FUNCTION(dmapkt_ref, 0x1c76d0)

void dmapkt_add_ref(GuestContext& c, u32 ctx, u32 address, u32 qwc, u32 vif0, u32 vif1) {
  dpk_tags_detail::tags_append(c, ctx, DMATAG_REF + qwc, address, vif0, vif1);
}
GUEST_FUNCTION(dmapkt_add_ref, 0x1c7760)

void dmapkt_call(GuestContext& c, u32 ctx, u32 chain) {
  dpk_tags_detail::tags_append(c, ctx, DMATAG_CALL, chain, 0, 0);
}
GUEST_FUNCTION(dmapkt_call, 0x1c7800)

void dmapkt_add_call(GuestContext& c, u32 ctx, u32 chain, u32 vif0, u32 vif1) {
  dpk_tags_detail::tags_append(c, ctx, DMATAG_CALL, chain, vif0, vif1);
}
GUEST_FUNCTION(dmapkt_add_call, 0x1c7870)

void dmapkt_add_vifcodes(GuestContext& c, u32 ctx, u32 vif0, u32 vif1) {
  using namespace dpk_tags_detail;
  const u32 p = tags_reserve(c, ctx, 1);
  mem_store32(ctx + DPK_OPEN_TAG, p);
  tags_put(p, DMATAG_CNT, 0, vif0, vif1);
  tags_commit(c, ctx, 1);
}
GUEST_FUNCTION(dmapkt_add_vifcodes, 0x1c7b30)

u32 dmapkt_open(GuestContext& c, u32 ctx, u32 n) {
  const u32 p = dpk_tags_detail::tags_reserve(c, ctx, n + 1);
  mem_store32(ctx + DPK_OPEN_TAG, p);
  return p + 16;
}
GUEST_FUNCTION(dmapkt_open, 0x1c7900, 0x1c7a80)

u32 dmapkt_open_cnt(GuestContext& c, u32 ctx, u32 n, u32 vif0, u32 vif1) {
  const u32 data = dmapkt_open(c, ctx, n);
  mem_store32(ctx + DPK_OPEN_VIF0, vif0);
  mem_store32(ctx + DPK_OPEN_VIF1, vif1);
  return data;
}
GUEST_FUNCTION(dmapkt_open_cnt, 0x1c79a0)

void dmapkt_close(GuestContext& c, u32 ctx, u32 end) {
  dpk_tags_detail::tags_close_cnt(c, ctx, end, 0, 0);
}
GUEST_FUNCTION(dmapkt_close, 0x1c7940)

void dmapkt_close_cnt(GuestContext& c, u32 ctx, u32 end) {
  dpk_tags_detail::tags_close_cnt(c, ctx, end, mem_load32(ctx + DPK_OPEN_VIF0),
                                  mem_load32(ctx + DPK_OPEN_VIF1));
}
GUEST_FUNCTION(dmapkt_close_cnt, 0x1c7a10)

void dmapkt_close_cnt_codes(GuestContext& c, u32 ctx, u32 end, u32 vif0, u32 vif1) {
  dpk_tags_detail::tags_close_cnt(c, ctx, end, vif0, vif1);
}
GUEST_FUNCTION(dmapkt_close_cnt_codes, 0x1c7ac0)

u32 dmapkt_open_call(GuestContext& c, u32 ctx, u32 chain, u32 n) {
  const u32 p = dpk_tags_detail::tags_reserve(c, ctx, n + 1);
  mem_store32(ctx + DPK_OPEN_TAG, p);
  mem_store32(ctx + DPK_CALL_TARGET, chain);
  return p + 16;
}
GUEST_FUNCTION(dmapkt_open_call, 0x1c7bc0)

// No empty case: the block always holds at least its tag.
void dmapkt_close_call(GuestContext& c, u32 ctx, u32 end) {
  using namespace dpk_tags_detail;
  const s32 k = tags_block_qwc(ctx, end);
  tags_put(mem_load32(ctx + DPK_OPEN_TAG), DMATAG_CALL + u32(k - 1),
           mem_load32(ctx + DPK_CALL_TARGET), 0, 0);
  tags_commit(c, ctx, u32(k));
}
GUEST_FUNCTION(dmapkt_close_call, 0x1c7c10)

// The sync tag goes into the spare room behind the chain and counts in no frame total.
u32 dmapkt_sync_point(GuestContext& c, u32 ctx) {
  if (mem_load32(ctx + DPK_KICK_MODE) == DPK_KICK_SYNC || dpk_ring_none(ctx)) return 0;
  dmapkt_window_close(c, ctx);
  const u32 at = mem_load32(ctx + DPK_WRITE_PTR);
  dpk_tags_detail::tags_put(at, DMATAG_CNT_IRQ, 0, 0, 0);
  mem_store32(ctx + DPK_WRITE_PTR, at + 16);
  return at & DPK_PHYSICAL_MASK;
}
GUEST_FUNCTION(dmapkt_sync_point, 0x1c7c60)

}  // namespace guest
