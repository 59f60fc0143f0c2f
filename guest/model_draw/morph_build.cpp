// The morph mesh build: a morph record's quantised vertex groups plus the weighted sum of up to
// 12 morph targets, skinned by the VU0 vertex program, in batches of at most 40 groups that
// rotate through three scratchpad buffers (work, target area, write-back) so that the transfers
// of the next batch overlap the VU0 work on this one. The result fills one of the record's two
// vertex buffers, whose pre-built chain is linked into the frame's VIF1 packet.
#include <algorithm>
#include <cstdint>

#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/render/render.h"

namespace guest {
namespace morph_build_detail {

constexpr u32 MB_GROUP_BYTES = 96, MB_MAX_GROUPS = 40, MB_MAX_TARGETS = 12;
constexpr u32 MB_BUF_WORK = SPR_BASE, MB_BUF_NEXT = SPR_BASE + 0x1000;
constexpr u32 MB_BUF_BACK = SPR_BASE + 0x2000, MB_TARGET_HALF = 0x800;
constexpr u32 MB_DEFERRED = SPR_BASE + 0x0ff0;  // {destination, source, byte count}
constexpr u32 MB_SUMS = SPR_BASE + 0x3000, MB_WEIGHTS = SPR_BASE + 0x3f00;
constexpr u32 MB_SOURCES = SPR_BASE + 0x3fc0;
constexpr u32 MB_VU0_SCALES = 248, MB_VU0_AXES = 249;
constexpr u32 MB_TWO_OVER_127 = 0x3c810204;
constexpr u32 MB_MESH_MASK = 32;  // bytes +32..+47 of the block at mesh +108
constexpr u32 MB_DEFERRED_PAIR = 13;
// VU0 vertex program entries.
constexpr u32 MB_ENTRY_SKIN_EVEN = 0x330, MB_ENTRY_SKIN_ODD = 0x770;
constexpr u32 MB_ENTRY_MORPHED_EVEN = 0x220, MB_ENTRY_MORPHED_ODD = 0x660;
constexpr u32 MB_ENTRY_TARGET_EVEN = 0x0, MB_ENTRY_TARGET_ODD = 0x110;

u32 mb_round4(u32 n) { return (n + 3) & ~3u; }
s32 mb_trunc16(s32 v) { return v / 16; }

// MADR, SADR and QWC of a scratchpad channel (its register block starts at its CHCR).
void mb_spr_start(u32 chcr, u32 madr, u32 sadr, u32 qwc) {
  mem_store32(chcr + 0x10, madr);
  mem_store32(chcr + 0x80, sadr);
  mem_store32(chcr + 0x20, qwc);
}
void mb_wait(GuestContext& c, u32 chcr) {
  while ((mem_load32(chcr) & DMA_CHCR_STR) != 0) guest_back_edge(c, 0x20f860);
}
void mb_to_spr(u32 sadr, u32 madr, u32 qwc) {
  mb_spr_start(D9_CHCR, madr, sadr, qwc);
  mem_store32(D9_CHCR, DMA_CHCR_STR);
}

// Field sources of a VertexGroup: (quadword, first halfword or byte, signed, bytes).
struct FieldSource {
  u32 qword, first;
  bool is_signed, is_byte;
};
constexpr FieldSource MB_FIELDS[13] = {
    {0, 0, false, false}, {1, 0, false, false}, {2, 0, false, false}, {3, 0, true, false},
    {4, 0, true, false},  {5, 0, true, false},  {2, 4, false, false}, {3, 4, false, false},
    {4, 4, false, false}, {5, 4, false, false}, {0, 12, false, true}, {1, 8, false, true},
    {1, 12, false, true}};

// One group into the registers of its side (bank 0: vf1..vf13, vi1..vi4; bank 13: vf14..vf26,
// vi5..vi8), fields 1 to 6 first increased by the group's morph sums when sums != 0.
void mb_load_group(GuestContext& c, u32 g, u32 bank, u32 sums) {
  Reg128 q[6];
  for (u32 i = 0; i < 6; ++i) mem_load128(&q[i], g + 16 * i);
  for (u32 f = 0; f < 13; ++f) {
    const FieldSource& s = MB_FIELDS[f];
    Reg128& r = c.vf[1 + bank + f];
    for (u32 k = 0; k < 4; ++k) {
      s32 v;
      if (s.is_byte)
        v = q[s.qword].b[s.first + k];
      else
        v = s.is_signed ? s32(q[s.qword].sh[s.first + k]) : s32(q[s.qword].h[s.first + k]);
      if (sums != 0 && f < 6) {
        const s64 sum = s64(v) + s64(s32(mem_load32(sums + 16 * f + 4 * k)));
        v = s32(std::clamp<s64>(sum, INT32_MIN, INT32_MAX));
      }
      r.sw[k] = v;
    }
  }
  for (u32 k = 0; k < 4; ++k) c.vi[1 + bank / 13 * 4 + k] = q[0].b[8 + k];
}
// The processed group back over its input (vf1, vf5, vf2, vf6, vf3, vf7, vf4, vf8 or the odd
// side's registers 13 higher).
void mb_store_group(GuestContext& c, u32 g, u32 bank) {
  auto lane = [&](u32 reg, u32 k) { return c.vf[reg + bank].w[k]; };
  const u32 words[24] = {lane(1, 0), lane(1, 1), lane(1, 2), lane(1, 3), lane(5, 1), lane(5, 2),
                         lane(2, 0), lane(2, 1), lane(2, 2), lane(6, 0), lane(6, 1), lane(6, 2),
                         lane(3, 0), lane(3, 1), lane(3, 2), lane(3, 3), lane(7, 1), lane(7, 2),
                         lane(4, 0), lane(4, 1), lane(4, 2), lane(8, 0), lane(8, 1), lane(8, 2)};
  for (u32 i = 0; i < 24; ++i) mem_store32(g + 4 * i, words[i]);
}
void mb_vnop(GuestContext& c) { vu0::op2(c, VU0_NOP, 0, 0, 0); }

// Both skinning stages: pairs of groups through the even and odd entries.
void mb_skin(GuestContext& c, u32 buffer, u32 pairs, u32 out, bool morphed) {
  const u32 even = morphed ? MB_ENTRY_MORPHED_EVEN : MB_ENTRY_SKIN_EVEN;
  const u32 odd = morphed ? MB_ENTRY_MORPHED_ODD : MB_ENTRY_SKIN_ODD;
  for (u32 p = 0; p < pairs; ++p, guest_back_edge(c, morphed ? 0x20ee40 : 0x20f1f0)) {
    const u32 e = buffer + 2 * MB_GROUP_BYTES * p, o = e + MB_GROUP_BYTES;
    const u32 out_e = out + 2 * MB_GROUP_BYTES * p;
    mb_load_group(c, e, 0, morphed ? MB_SUMS + MB_GROUP_BYTES * (2 * p) : 0);
    vu0::vcallms(c, even);
    if (morphed && p == MB_DEFERRED_PAIR) {
      const u32 bytes = mem_load32(MB_DEFERRED + 8);
      if (bytes != 0) {
        mb_to_spr(mem_load32(MB_DEFERRED), mem_load32(MB_DEFERRED + 4), bytes / 16);
      }
    }
    if (p > 0) mb_store_group(c, out_e - MB_GROUP_BYTES, 13);
    mb_load_group(c, o, 13, morphed ? MB_SUMS + MB_GROUP_BYTES * (2 * p + 1) : 0);
    vu0::vcallms(c, odd);
    mb_store_group(c, out_e, 0);
  }
  mb_vnop(c);
  if (pairs > 0) mb_store_group(c, out + 2 * MB_GROUP_BYTES * (pairs - 1) + MB_GROUP_BYTES, 13);
}

// Both target stages: the deltas of one target for 2 P groups into (or onto) the morph sums.
void mb_target(GuestContext& c, u32 block, u32 pairs, bool add) {
  const u32 region2 = block + 48 * pairs;
  for (u32 p = 0; p < pairs; ++p, guest_back_edge(c, add ? 0x20f680 : 0x20f4e0)) {
    for (u32 side = 0; side < 2; ++side) {
      const u32 bank = 12 * side;  // even vf1.., odd vf13..
      const u32 sums = MB_SUMS + MB_GROUP_BYTES * (2 * p + side);
      for (u32 j = 0; j < 3; ++j) {
        Reg128 h;
        mem_load128(&h, block + 48 * p + 16 * j);
        const u64 bytes = mem_load64(region2 + 24 * p + 8 * j);
        for (u32 k = 0; k < 4; ++k) {
          c.vf[1 + bank + j].sw[k] = h.sh[4 * side + k];
          c.vf[4 + bank + j].sw[k] = s8(u8(bytes >> (8 * (4 * side + k))));
        }
      }
      if (add)
        for (u32 j = 0; j < 6; ++j) mem_load128(&c.vf[7 + bank + j], sums + 16 * j);
      vu0::vcallms(c, side == 0 ? MB_ENTRY_TARGET_EVEN : MB_ENTRY_TARGET_ODD);
    }
    mb_vnop(c);
    for (u32 side = 0; side < 2; ++side) {
      const u32 sums = MB_SUMS + MB_GROUP_BYTES * (2 * p + side);
      for (u32 j = 0; j < 6; ++j) mem_store128(sums + 16 * j, &c.vf[1 + 12 * side + j]);
    }
  }
}

}  // namespace morph_build_detail

void mdraw_skin_pairs(GuestContext& c, u32 buffer, u32 pairs, u32 out) {
  morph_build_detail::mb_skin(c, buffer, pairs, out, false);
}
GUEST_FUNCTION(mdraw_skin_pairs, 0x20f1f0)

void mdraw_skin_morphed_pairs(GuestContext& c, u32 buffer, u32 pairs, u32 out) {
  morph_build_detail::mb_skin(c, buffer, pairs, out, true);
}
GUEST_FUNCTION(mdraw_skin_morphed_pairs, 0x20ee40)

void mdraw_morph_first_target(GuestContext& c, u32 block, u32 pairs) {
  morph_build_detail::mb_target(c, block, pairs, false);
}
GUEST_FUNCTION(mdraw_morph_first_target, 0x20f4e0)

void mdraw_morph_add_target(GuestContext& c, u32 block, u32 pairs) {
  morph_build_detail::mb_target(c, block, pairs, true);
}
GUEST_FUNCTION(mdraw_morph_add_target, 0x20f680)

void mdraw_morph_build(GuestContext& c, u32 mesh, u32 record, u32 controller) {
  using namespace morph_build_detail;
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // 1. The double-buffer registers of the record's VU1 program.
  const u32 d = dmapkt_open_cnt(c, ctx, 1, VIFCODE_FLUSH, 0);
  mem_store32(d, 0x03000000 | mem_load16(mesh + MESH_VIF_BASE));
  mem_store32(d + 4, 0x02000000 | mem_load16(mesh + MESH_VIF_OFFSET));
  mem_store32(d + 8, 0x04000000 | mem_load16(mesh + MESH_VIF_ITOP));
  mem_store32(d + 12, 0x14000005);  // MSCAL 5
  dmapkt_close_cnt(c, ctx, d + 16);
  GuestFrame frame(c, 16 + MWL_BYTES + 12);
  const u32 part_out = frame.at(0), list = frame.at(16);
  // 2-3. Link the chain of the buffer the selector names; rebuild unless it is current.
  morph_ctrl_part(c, controller, u32(mem_load8(record + MPKT_MORPH_STATE)), part_out);
  const u32 s = mem_load32(part_out);
  const u32 selector = mem_load32(controller + MORPH_CTL_SELECTOR);
  const bool current = mem_load8(s + MORPH_PART_BUFFER) == selector;
  if (!current) mem_store8(s + MORPH_PART_BUFFER, u8(selector));
  const u32 buffer = mem_load8(s + MORPH_PART_BUFFER);
  cxx_vcall(c, ctx, DPK_OP_CALL, mem_load32(s + MORPH_PART_CHAIN0 + 4 * buffer));
  mem_store32(controller + MORPH_CTL_SELECTOR, 1 - mem_load32(controller + MORPH_CTL_SELECTOR));
  if (current) return;
  u32 out = mem_load32(s + MORPH_PART_BUF0 + 4 * buffer);
  // 4. The strongest weights.
  morph_collect_weights(c, controller, u32(mem_load8(record + MPKT_MORPH_STATE)), list);
  const u32 targets =
      u32(std::clamp<s32>(s32(mem_load32(list + MWL_COUNT)), 0, s32(MB_MAX_TARGETS)));
  // 5. Once per draw: scales and the mesh's skinning matrices into VU0 data memory.
  const u32 scale = mesh + MESH_PALETTE_SCALE;
  if (mem_load8(MDRAW_VU0_PENDING) != 0) {
    mem_store8(MDRAW_VU0_PENDING, 0);
    const u32 q248 = VU0_DATA_MEM + 16 * MB_VU0_SCALES, q249 = VU0_DATA_MEM + 16 * MB_VU0_AXES;
    for (u32 i = 0; i < 3; ++i) {
      mem_storef(q248 + 4 * i, fpu_div(1.0f, mem_loadf(scale + 4 * i)));
      mem_store32(q249 + 4 * i, mem_load32(scale + 4 * i));
    }
    mem_store32(q248 + 12, MB_TWO_OVER_127);
    mem_storef(q249 + 12, 0.0f);
    // A mesh without its block of bone sets uses no matrices.
    const u32 sets = mem_load32(mesh + MESH_BONE_SETS);
    u32 next = 0;
    for (u32 w = 0; sets != 0 && w < 4; ++w) {
      const u32 mask = mem_load32(sets + MB_MESH_MASK + 4 * w);
      for (u32 i = 0; i < 32; ++i) {
        if ((mask >> i & 1) == 0) continue;
        for (u32 r = 0; r < 4; ++r, ++next) {
          Reg128 row;
          mem_load128(&row, SPR_BASE + 64 * (32 * w + i) + 16 * r);
          mem_store128(VU0_DATA_MEM + 16 * (next & 0xff), &row);
        }
      }
    }
  }
  // 6. The first batch's groups into the work buffer.
  const u32 total = mem_load16(s + MORPH_PART_GROUPS);
  u32 n = std::min(total, MB_MAX_GROUPS);
  u32 src = mem_load32(record + MPKT_GROUPS);
  mb_to_spr(SPR_BASE, src, MB_GROUP_BYTES * n / 16);
  // 7. Per-target weight vectors and first block sources.
  if (targets != 0) {
    const u32 q248 = VU0_DATA_MEM + 16 * MB_VU0_SCALES;
    const f32 unit = mem_loadf(q248 + 12);
    f32 sc[3];
    for (u32 i = 0; i < 3; ++i) sc[i] = fpu_mul(mem_loadf(q248 + 4 * i), unit);
    const u32 data = mem_load32(record + MPKT_TARGET_DATA);
    for (u32 t = 0; t < targets; ++t) {
      const f32 w = mem_loadf(list + MWL_PAIRS + 8 * t);
      const u32 offset = mem_load32(list + MWL_PAIRS + 8 * t + 4);
      const u32 v = MB_WEIGHTS + 16 * t;
      for (u32 i = 0; i < 3; ++i) mem_storef(v + 4 * i, fpu_mul(sc[i], w));
      mem_storef(v + 12, w);
      mem_store32(MB_SOURCES + 4 * t, data + u32(48 * mb_trunc16(s32(3 * offset))));
    }
  }
  // 8-9. Target 0's first block into the target area.
  mb_wait(c, D9_CHCR);
  if (targets != 0) {
    mb_to_spr(MB_BUF_NEXT, mem_load32(MB_SOURCES), 36 * mb_round4(n) / 16);
    for (u32 i = 0; i < 3; ++i) mem_store32(MB_DEFERRED + 4 * i, 0);
    mem_store32(MB_SOURCES, mem_load32(MB_SOURCES) + u32(48 * mb_trunc16(s32(12 * n))));
    mb_wait(c, D9_CHCR);
  }
  // 10-11. The batches.
  u32 work = MB_BUF_WORK, next = MB_BUF_NEXT, back = MB_BUF_BACK, prev = 0, remaining = total;
  while (remaining != 0) {
    const u32 g4 = mb_round4(n), pairs = g4 / 2;
    for (u32 t = 0; t < targets; ++t, guest_back_edge(c, 0x20f860)) {
      const u32 cur = next + MB_TARGET_HALF * (t & 1);
      const u32 nxt = next + MB_TARGET_HALF * ((t + 1) & 1);
      if (t + 1 < targets) {
        const u32 source = MB_SOURCES + 4 * (t + 1);
        mb_to_spr(nxt, mem_load32(source), 36 * g4 / 16);
        mem_store32(source, mem_load32(source) + u32(48 * mb_trunc16(s32(12 * n))));
      } else {
        const u32 m = remaining - n;
        const u32 q = m <= MB_MAX_GROUPS ? u32(mb_trunc16(s32(12 * m))) : 30;
        const u32 bytes = m <= MB_MAX_GROUPS ? 36 * mb_round4(m) : 1440;
        mem_store32(MB_DEFERRED, back);
        mem_store32(MB_DEFERRED + 4, mem_load32(MB_SOURCES));
        mem_store32(MB_DEFERRED + 8, bytes);
        mem_store32(MB_SOURCES, mem_load32(MB_SOURCES) + 48 * q);
      }
      mem_load128(&c.vf[31], MB_WEIGHTS + 16 * t);
      c.vf[30] = Reg128{};
      c.vi[1] = t;
      c.vi[2] = t + 1 == targets ? 1 : 0;
      if (t == 0)
        mdraw_morph_first_target(c, cur, pairs);
      else
        mdraw_morph_add_target(c, cur, pairs);
    }
    remaining -= n;
    src += MB_GROUP_BYTES * n;
    const u32 n2 = std::min(remaining, MB_MAX_GROUPS);
    if (prev != 0) mb_spr_start(D8_CHCR, out, back, MB_GROUP_BYTES * prev / 16);
    if (n2 != 0)
      mb_spr_start(D9_CHCR, src, next, MB_GROUP_BYTES * n2 / 16);
    else if (prev != 0)
      mb_spr_start(D9_CHCR, mem_load32(record + MPKT_BATCH_TABLE), next,
                   mem_load16(record + MPKT_BATCHES));
    if (prev != 0) mem_store32(D8_CHCR, DMA_CHCR_STR);
    if (n2 != 0 || prev != 0) mem_store32(D9_CHCR, DMA_CHCR_STR);
    if (targets != 0)
      mdraw_skin_morphed_pairs(c, work, (n + 1) / 2, work);
    else
      mdraw_skin_pairs(c, work, (n + 1) / 2, work);
    const u32 w = work;
    work = next;
    next = back;
    back = w;
    out += MB_GROUP_BYTES * prev;
    prev = n;
    n = n2;
    guest_back_edge(c, 0x20f860);
  }
  // 12. The last batch's write-back.
  mb_wait(c, D8_CHCR);
  mb_spr_start(D8_CHCR, out, back, MB_GROUP_BYTES * prev / 16);
  mem_store32(D8_CHCR, DMA_CHCR_STR);
  mb_wait(c, D8_CHCR);
}
GUEST_FUNCTION(mdraw_morph_build, 0x20f860)

}  // namespace guest
