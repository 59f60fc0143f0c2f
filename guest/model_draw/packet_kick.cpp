// The steps every model draw performs on the frame's VIF1 packet: a group of skinning matrices
// into the scratchpad, from there into the packet as VU1 uploads (and optionally into VU0 data
// memory), the parameter block upload with the start of VU1 at micro address 0, and the walk over
// the mesh's packet records.
#include <algorithm>

#include "guest/draw_methods/draw_chain.h"
#include "guest/math/math.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace packet_kick_detail {

// Quadword counts and VU1 addresses of the matrix uploads: 64 matrices per UNPACK at most.
constexpr u32 PK_CHUNK = 64;
// The reservation covers two chunks; a mesh that asks for more sends the first 128.
constexpr s32 PK_MAX_MATRICES = 128;

u32 pk_palette_to_spr(GuestContext& c, u32 count, u32 source, u32 loop_head) {
  mem_store32(D9_SADR, SPR_BASE);
  mem_store32(D9_MADR, source);
  mem_store32(D9_QWC, (64 * count) / 16);
  mem_store32(D9_CHCR, DMA_CHCR_STR);
  mdraw_spr_wait(c, loop_head);
  return SPR_BASE;
}

// What the morph build reads of a record at this draw, as the record's words stand now (a named
// part's removal leaves them 0, its block may hold them): its vertex groups, as many as its state
// holds, its batch table (copied into the scratchpad) and every target's blocks, each in the bytes
// of the resource holding its start. Why not, nullptr when it does.
const char* pk_morph_reads_fault(u32 r, u32 state) {
  const u32 groups = mem_load16(state + MORPH_PART_GROUPS);
  if (groups != 0 &&
      !res_bytes_hold(mem_load32(r + MPKT_GROUPS), u64(MDRAW_MORPH_GROUP_BYTES) * groups))
    return "its vertex groups do not lie in its bytes";
  const u32 b = mem_load16(r + MPKT_BATCHES);
  if (b != 0 && !res_bytes_hold(mem_load32(r + MPKT_BATCH_TABLE), 16 * u64(b)))
    return "its batch table does not lie in its bytes";
  const u32 targets = mem_load32(state + MORPH_PART_FIRST_TARGET);
  u64 data = 0;
  for (u32 k = 0; k < mem_load8(state + MORPH_PART_TARGETS); ++k) {
    const u32 offset = mem_load16(targets + MORPH_TARGET_BYTES * k + MORPH_TARGET_DATA);
    data = std::max(data, mdraw_morph_target_bytes(groups, offset));
  }
  if (data != 0 && !res_bytes_hold(mem_load32(r + MPKT_TARGET_DATA), data))
    return "its target data does not lie in its bytes";
  return nullptr;
}

}  // namespace packet_kick_detail

// Wait for both scratchpad channels: channel 8 first, then channel 9, again from channel 8
// while channel 9 is busy.
void mdraw_spr_wait(GuestContext& c, u32 loop_head) {
  for (;;) {
    while ((mem_load32(D8_CHCR) & DMA_CHCR_STR) != 0) guest_back_edge(c, loop_head);
    if ((mem_load32(D9_CHCR) & DMA_CHCR_STR) == 0) return;
    guest_back_edge(c, loop_head);
  }
}

u32 mdraw_palette_a_to_spr(GuestContext& c, u32 inst) {
  return packet_kick_detail::pk_palette_to_spr(c, mem_load16(inst + MINST_PALETTE_A),
                                               mem_load32(inst + MINST_PALETTES), 0x215340);
}
GUEST_FUNCTION(mdraw_palette_a_to_spr, 0x215340)

u32 mdraw_palette_b_to_spr(GuestContext& c, u32 inst) {
  return packet_kick_detail::pk_palette_to_spr(c, mem_load16(inst + MINST_PALETTE_B),
                                               mem_load32(inst + MINST_PALETTE_B_START), 0x2153b0);
}
GUEST_FUNCTION(mdraw_palette_b_to_spr, 0x2153b0)

void mdraw_matrices_send(GuestContext& c, s32 count, u32 source, u32 vu0_copy) {
  using namespace packet_kick_detail;
  c.vi[1] = 0;
  s32 n_left = count;
  if (n_left > PK_MAX_MATRICES) {
    static host::DiagLimit limit(8);
    if (limit.take()) host::diag("[model] %d skinning matrices cut to 128\n", n_left);
    n_left = PK_MAX_MATRICES;
  }
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  u32 p = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, u32(4 * n_left + 2));
  u32 v = MVU1_MATRICES, s = source;
  while (n_left != 0) {
    s32 n;
    if (n_left >= s32(PK_CHUNK)) {
      n = s32(PK_CHUNK);
      n_left -= s32(PK_CHUNK);
    } else {
      n = n_left;
      n_left = 0;
    }
    const u32 num = n == s32(PK_CHUNK) ? 0 : u32(4 * n) & 0xff;
    mem_store32(p, VIFCODE_FLUSH);
    mem_store32(p + 4, 0);
    mem_store32(p + 8, 0);
    mem_store32(p + 12, 0x6c000000 | num << 16 | 0x4000 | v);
    mem_store32(D8_MADR, (p + 16) & ~0x30000000u);
    mem_store32(D8_SADR, s);
    mem_store32(D8_QWC, u32(4 * n));
    mem_store32(D8_CHCR, DMA_CHCR_STR);
    if (vu0_copy != 0) {
      for (u32 q = 0; q < 4 * u32(n); ++q) {
        Reg128 row;
        mem_load128(&row, s + 16 * q);
        mem_store128(VU0_DATA_MEM + 16 * (c.vi[1] & 0xff), &row);
        c.vi[1] = (c.vi[1] + 1) & 0xffff;
      }
    }
    v += 4 * u32(n);
    s += 64 * u32(n);
    p += 16 + 64 * u32(n);
    while ((mem_load32(D8_CHCR) & DMA_CHCR_STR) != 0) guest_back_edge(c, 0x210b70);
  }
  cxx_vcall(c, ctx, DPK_OP_CLOSE, p);
}
GUEST_FUNCTION(mdraw_matrices_send, 0x210b70)

void mdraw_params_send(GuestContext& c) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 d = dmapkt_open_cnt(c, ctx, MVP_PARAM_QWORDS + 1, VIFCODE_FLUSH, 0x6c174001);
  mem_store32(MVP_GIF_TAG_W3, 0);
  for (u32 i = 0; i < MVP_PARAM_QWORDS; ++i) {
    Reg128 q;
    mem_load128(&q, MVP + 16 * i);
    mem_store128(d + 16 * i, &q);
  }
  const u32 mscal = d + 16 * MVP_PARAM_QWORDS;
  mem_store32(mscal, 0x14000000);  // MSCAL 0
  mem_store32(mscal + 4, 0);
  mem_store32(mscal + 8, 0);
  mem_store32(mscal + 12, 0);
  dmapkt_close_cnt(c, ctx, mscal + 16);
}
GUEST_FUNCTION(mdraw_params_send, 0x210ab0)

void mdraw_kick_packets(GuestContext& c, u32 mesh, u32 object, u32 selector) {
  if (mesh == 0) return;  // a draw object whose mesh was refused draws nothing
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // The bytes the mesh came with: what its pack read for it (else its memory region).
  const u64 mesh_end = u64(mesh) + res_bytes_left(mesh);
  for (s32 i = 0; i < s32(mem_load32(mesh + MESH_PACKET_COUNT));
       ++i, guest_back_edge(c, 0x20ec00)) {
    const u32 r = mem_load32(mesh + MESH_PACKETS) + MPKT_BYTES * u32(i);
    const u8 f = mem_load8(r + MPKT_FLAGS);
    if (f & MPKT_FLAG_DISABLED) continue;
    if ((f & MPKT_FLAG_SWITCHED) ? selector == 0 : selector != 0) continue;
    const u16 kind = mem_load16(r + MPKT_KIND);
    if (kind == MPKT_KIND_PACKET) {
      const u32 address = mem_load32(r + MPKT_ADDRESS), qwc = mem_load16(r + MPKT_QWC);
      // The record was checked when the mesh was bound; it may have changed since, and a draw
      // object takes up a mesh no binding checked. An address of 0 names no packet (a record's
      // offset that stayed 0): nothing is sent from there, nor from outside the mesh's bytes, nor
      // a packet that would leave VIF1 otherwise than the packets after it take it.
      const bool inside =
          address != 0 && address >= mesh && u64(address) + 16 * u64(qwc) <= mesh_end;
      const char* vif = inside ? vif1_codes_fault(address, qwc) : nullptr;
      if (!inside || vif != nullptr) {
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[model] packet at %08x %s%s, skipped\n", address,
                     address == 0 ? "names no data"
                     : !inside    ? "does not lie in its mesh"
                                  : "holds ",
                     vif != nullptr ? vif : "");
        continue;
      }
      dmapkt_add_ref(c, ctx, address, qwc, VIFCODE_FLUSH, 0x14000002);
    } else if (kind == MPKT_KIND_MORPH) {
      // Without its owner's morph controller the build would keep its state at address 0.
      const u32 controller = mem_load32(object + MDRAW_MORPH);
      if (controller == 0) {
        static host::DiagLimit limit(8);
        if (limit.take()) host::diag("[model] morph record without a controller, skipped\n");
        continue;
      }
      // A record the controller refused (or could not allocate for) has no buffers or chains.
      auto without_buffers = [] {
        static host::DiagLimit limit(8);
        if (limit.take()) host::diag("[model] morph record without buffers, skipped\n");
      };
      if (mem_load32(controller + MORPH_CTL_PARTS) == 0) {
        without_buffers();
        continue;
      }
      // The build writes and calls through the state the record names: one of the states the
      // controller made, the record's own (state i is made from record i).
      const u32 index = mem_load8(r + MPKT_MORPH_STATE);
      if (index != u32(i) || s32(index) >= s32(mem_load32(controller + MORPH_CTL_PART_COUNT))) {
        static host::DiagLimit limit(8);
        if (limit.take())
          host::diag("[model] morph record %d names state %u, not its own, skipped\n", i, index);
        continue;
      }
      GuestFrame part(c, 16);
      morph_ctrl_part(c, controller, index, part.at(0));
      const u32 state = mem_load32(part.at(0));
      if (mem_load32(state + MORPH_PART_CHAIN0) == 0 ||
          mem_load32(state + MORPH_PART_CHAIN1) == 0) {
        without_buffers();
        continue;
      }
      if (const char* fault = packet_kick_detail::pk_morph_reads_fault(r, state)) {
        static host::DiagLimit limit(8);
        if (limit.take()) host::diag("[model] morph record %d: %s, skipped\n", i, fault);
        continue;
      }
      mdraw_morph_build(c, mesh, r, controller);
    }
  }
}
GUEST_FUNCTION(mdraw_kick_packets, 0x20ec00)

}  // namespace guest
