// Immediate DIRECT packets: GS register writes and primitives written in place into the VIF1
// packet as one qword of VIF codes ending in DIRECT, a PACKED GIF tag with one A+D descriptor
// and the A+D qwords. The game writes these steps inline in every writer; the four packet words
// are guest statics that other code reads while a packet is open, so the helpers keep them in
// guest memory too.
#include "guest/render/render.h"

namespace guest {
namespace direct_packet_detail {

void direct_pkt_clear_qword(u32 at) {
  mem_store64(at, 0);
  mem_store64(at + 8, 0);
}

}  // namespace direct_packet_detail

u32 direct_pkt_open(GuestContext& c, u32 qwords) {
  using namespace direct_packet_detail;
  mem_store32(DIRECT_PKT_COUNT, 0);
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 at = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, qwords);
  // On the VIF1 context the packet begins with the qword of VIF codes.
  mem_store32(DIRECT_PKT_VIF, at);
  direct_pkt_clear_qword(at);
  const u32 data = at + 16;
  mem_store32(DIRECT_PKT_TAG, data);
  direct_pkt_clear_qword(data);
  mem_store32(DIRECT_PKT_DATA, data + 16);
  return data + 16;
}

void direct_pkt_ad(u32 reg, u64 value) {
  const u32 count = mem_load32(DIRECT_PKT_COUNT);
  const u32 at = mem_load32(DIRECT_PKT_DATA) + 16 * count;
  mem_store64(at, value);
  mem_store64(at + 8, reg & 0xff);
  mem_store32(DIRECT_PKT_COUNT, count + 1);
}

void direct_pkt_close(GuestContext& c) {
  const u32 n = mem_load32(DIRECT_PKT_COUNT);
  const u32 vif = mem_load32(DIRECT_PKT_VIF);
  mem_store32(vif, 0);
  mem_store32(vif + 4, 0);
  mem_store32(vif + 8, 0);
  mem_store32(vif + 12, vifcode_direct(n + 1));  // the GIF tag and the n data qwords
  const u32 tag = mem_load32(DIRECT_PKT_TAG);
  mem_store64(tag, giftag_ad(n, true));
  mem_store64(tag + 8, GIFTAG_REGS_AD);
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  cxx_vcall(c, vif1, DPK_OP_CLOSE, mem_load32(DIRECT_PKT_DATA) + 16 * n);
}

}  // namespace guest
