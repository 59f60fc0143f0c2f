// VU1 vertex batches: lists of vertex records cut into batches that fit the double-buffered VU1
// data memory, each sent as one UNPACK (header, GIF tag, records) followed by MSCNT for VU1
// program 15. Records go either copied into the VIF1 packet, or in a prebuilt block that the
// caller fills and that is sent by reference every frame.
#include "guest/platform/libc.h"
#include "guest/render/render.h"
#include "guest/system/system.h"
#include "runtime/host/diag.h"

namespace guest {
namespace vu1_batch_detail {

constexpr u32 VB_PROGRAM = 15;
constexpr s32 VB_QWORD_BUDGET = 506;  // input plus output qwords of one batch
constexpr u32 VB_VIF_STCYCL = 0x01000101, VB_VIF_STMASK = 0x20000000, VB_VIF_STMOD = 0x05000000,
              VB_VIF_MSCNT = 0x17000000, VB_UNPACK_V4_32 = 0x6c000000,
              VB_UNPACK_ABSOLUTE = 0x4000, VB_UNPACK_DOUBLE_BUFFERED = 0xc000;
constexpr u32 VB_BATCH_OVERHEAD = 5;  // codes, unpack, header, GIF tag, MSCNT
constexpr u32 VB_SEND_ROOM = 511, VB_MATRIX_ROOM = 6, VB_VECTORS_ROOM = 5;
constexpr u32 VB_MATRIX_ADDR = 0, VB_MATRIX_QWORDS = 4, VB_VECTORS_ADDR = 4, VB_VECTORS_QWORDS = 3;

// Handle and info records of a prebuilt block.
constexpr u32 VB_HANDLE_INFO = 0, VB_HANDLE_BLOCK = 4;
constexpr u32 VB_INFO_BATCHES = 0, VB_INFO_FULL_QWORDS = 4, VB_INFO_TOTAL_QWORDS = 8,
              VB_INFO_PER_BATCH = 12;

// GIF register numbers of the output vertices.
constexpr u8 VB_REG_RGBAQ = 1, VB_REG_ST = 2, VB_REG_XYZ2 = 5;

// Integer division as the R5900 gives it: no trap on zero or on INT_MIN / -1.
s32 vb_div(s32 a, s32 b) {
  if (b == 0) return a >= 0 ? -1 : 1;
  if (b == -1) return s32(0u - u32(a));
  return a / b;
}
s32 vb_rem(s32 a, s32 b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

u32 vb_unpack(u32 num, u32 imm) { return VB_UNPACK_V4_32 | (num & 0xff) << 16 | imm; }

s32 vb_records_per_batch() {
  return vb_div(VB_QWORD_BUDGET, s32(mem_load32(VU1BATCH_IN_QWORDS)) +
                                     s32(mem_load32(VU1BATCH_OUT_QWORDS)));
}

// Qwords 0-3 of a batch: VIF codes, the UNPACK, the header and the output GIF tag.
void vb_write_head(u32 at, u32 k, u32 in, u32 format, u32 param_bits) {
  const u32 num = k * in + 2;
  const u32 words[12] = {VB_VIF_STCYCL, VB_VIF_STMASK, 0, VB_VIF_STMOD,
                         0, 0, 0, vb_unpack(num, VB_UNPACK_DOUBLE_BUFFERED),
                         num, format, 0, param_bits};
  for (u32 i = 0; i < 12; ++i) mem_store32(at + 4 * i, words[i]);
  u32 tag[4];
  for (u32 i = 0; i < 4; ++i) tag[i] = mem_load32(VU1BATCH_GIFTAG + 4 * i);
  tag[0] = (tag[0] & ~0x7fffu) | (k & 0x7fff);
  for (u32 i = 0; i < 4; ++i) mem_store32(at + 48 + 4 * i, tag[i]);
}

void vb_write_mscnt(u32 at) {
  mem_store32(at, VB_VIF_MSCNT);
  mem_store32(at + 4, 0);
  mem_store32(at + 8, 0);
  mem_store32(at + 12, 0);
}

// FLUSH, the cycle, mask and mode settings and an absolute UNPACK of `qwords` at `addr`, then the
// data copied from `src`.
void vb_upload_absolute(GuestContext& c, u32 room, u32 addr, u32 qwords, u32 src) {
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 at = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, room);
  const u32 words[8] = {VIFCODE_FLUSH, VB_VIF_STCYCL, VB_VIF_STMASK, 0,
                        VB_VIF_STMOD, 0, 0, vb_unpack(qwords, VB_UNPACK_ABSOLUTE + addr)};
  for (u32 i = 0; i < 8; ++i) mem_store32(at + 4 * i, words[i]);
  memcpy(c, at + 32, src, 16 * qwords);
  cxx_vcall(c, vif1, DPK_OP_CLOSE, at + 32 + 16 * qwords);
}

// The template's EOP, FLG, NREG and register list, byte by byte.
void vb_set_template(u32 nreg, const u8* regs) {
  mem_store8(VU1BATCH_GIFTAG + 1, mem_load8(VU1BATCH_GIFTAG + 1) | 0x80);
  mem_store8(VU1BATCH_GIFTAG + 7, u8((mem_load8(VU1BATCH_GIFTAG + 7) & 0x03) | nreg << 4));
  for (u32 i = 0; i < nreg; ++i) {
    const u32 at = VU1BATCH_GIFTAG + 8 + i / 2;
    const u8 old = mem_load8(at);
    mem_store8(at, (i & 1) != 0 ? u8((old & 0x0f) | regs[i] << 4) : u8((old & 0xf0) | regs[i]));
  }
}

}  // namespace vu1_batch_detail

void vu1batch_clear_tag(GuestContext&) {
  for (u32 i = 0; i < 16; i += 4) mem_store32(VU1BATCH_GIFTAG + i, 0);
}
GUEST_FUNCTION(vu1batch_clear_tag, 0x1c0bb0)

void vu1batch_begin(GuestContext& c) {
  if (mem_load8(VU1BATCH_READY) == 0) {
    vu1batch_clear_tag(c);
    mem_store8(VU1BATCH_READY, 1);
  }
  vu1prog_acquire(c, vu1_batch_detail::VB_PROGRAM);
}
GUEST_FUNCTION(vu1batch_begin, 0x1c0bc0)

void vu1batch_set_matrix(GuestContext& c, u32 m, f32 p) {
  using namespace vu1_batch_detail;
  mem_storef(VU1BATCH_PARAM, p);
  vb_upload_absolute(c, VB_MATRIX_ROOM, VB_MATRIX_ADDR, VB_MATRIX_QWORDS, m);
}
GUEST_FUNCTION(vu1batch_set_matrix, 0x1c0c00)

void vu1batch_set_vectors(GuestContext& c, u32 v) {
  using namespace vu1_batch_detail;
  vb_upload_absolute(c, VB_VECTORS_ROOM, VB_VECTORS_ADDR, VB_VECTORS_QWORDS, v);
}
GUEST_FUNCTION(vu1batch_set_vectors, 0x1c0d20)

void vu1batch_set_format(GuestContext&, s32 format) {
  using namespace vu1_batch_detail;
  mem_store32(VU1BATCH_FORMAT, u32(format));
  static const u8 TEXTURED[3] = {VB_REG_ST, VB_REG_RGBAQ, VB_REG_XYZ2};
  static const u8 FLAT[2] = {VB_REG_RGBAQ, VB_REG_XYZ2};
  switch (format) {
    case 0:
      mem_store32(VU1BATCH_IN_QWORDS, 3);
      mem_store32(VU1BATCH_OUT_QWORDS, 3);
      vb_set_template(3, TEXTURED);
      break;
    case 1:
      mem_store32(VU1BATCH_IN_QWORDS, 2);
      mem_store32(VU1BATCH_OUT_QWORDS, 2);
      vb_set_template(2, FLAT);
      break;
    case 2:
      mem_store32(VU1BATCH_IN_QWORDS, 2);
      mem_store32(VU1BATCH_OUT_QWORDS, 3);
      vb_set_template(3, TEXTURED);
      break;
    default: break;
  }
}
GUEST_FUNCTION(vu1batch_set_format, 0x1c1030)

// The format, parameter and template a level's drawing set are its own: the next level finds them
// as the machine's start has them (its first use sets the format again).
void vu1batch_forget_format(GuestContext& c) {
  vu1batch_clear_tag(c);
  mem_store8(VU1BATCH_READY, 0);
  mem_store32(VU1BATCH_PARAM, 0);
  mem_store32(VU1BATCH_IN_QWORDS, 0);
  mem_store32(VU1BATCH_OUT_QWORDS, 0);
  mem_store32(VU1BATCH_FORMAT, 0);
}

void vu1batch_send(GuestContext& c, u32 records, u32 n) {
  using namespace vu1_batch_detail;
  const u32 in = mem_load32(VU1BATCH_IN_QWORDS);
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 at = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, VB_SEND_ROOM);
  vb_write_head(at, n, in, mem_load32(VU1BATCH_FORMAT), mem_load32(VU1BATCH_PARAM));
  memcpy(c, at + 64, records, 16 * n * in);
  const u32 last = at + 64 + 16 * n * in;
  vb_write_mscnt(last);
  cxx_vcall(c, vif1, DPK_OP_CLOSE, last + 16);
}
GUEST_FUNCTION(vu1batch_send, 0x1c0e40)

void vu1batch_draw(GuestContext& c, u32, s32 format, u32 records, s32 count) {
  using namespace vu1_batch_detail;
  vu1batch_set_format(c, format);
  const s32 r = vb_records_per_batch();
  const u32 in = mem_load32(VU1BATCH_IN_QWORDS);
  // A count below zero is outside the contract; it sends nothing rather than loop for ever.
  while (count > 0) {
    const s32 k = count < r ? count : r;
    if (k <= 0) break;
    vu1batch_send(c, records, u32(k));
    count -= k;
    records += 16 * u32(k) * in;
    guest_back_edge(c, 0x1c1280);
  }
}
GUEST_FUNCTION(vu1batch_draw, 0x1c1280)

u32 vu1batch_build(GuestContext& c, u32, s32 format, s32 count) {
  using namespace vu1_batch_detail;
  vu1batch_set_format(c, format);
  const s32 r = vb_records_per_batch();
  const u32 in = mem_load32(VU1BATCH_IN_QWORDS);
  const s32 batches = vb_div(count, r) + (vb_rem(count, r) != 0 ? 1 : 0);
  const u32 total = u32(count) * in + VB_BATCH_OVERHEAD * u32(batches);
  const u32 full = u32(r) * in + VB_BATCH_OVERHEAD;

  const u32 handle = heap_alloc_aligned(c, 8, 16);
  const u32 info = heap_alloc_aligned(c, 16, 16);
  const u32 block = heap_alloc_aligned(c, 16 * total, 128);
  // Blocks the heap could not give: no batch is made (the blocks it did give stay unused).
  if (handle == 0 || info == 0 || block == 0) {
    static host::DiagLimit limit(4);
    if (limit.take())
      host::diag("[render] no room on the heap for a vertex batch of %d records\n", count);
    return 0;
  }
  mem_store32(handle + VB_HANDLE_INFO, info);
  mem_store32(handle + VB_HANDLE_BLOCK, block);
  mem_store32(info + VB_INFO_BATCHES, u32(batches));
  mem_store32(info + VB_INFO_FULL_QWORDS, full);
  mem_store32(info + VB_INFO_TOTAL_QWORDS, total);
  mem_store32(info + VB_INFO_PER_BATCH, u32(r));

  u32 at = block;
  s32 remaining = count;
  for (s32 b = 0; b < batches; ++b) {
    const s32 k = remaining < r ? remaining : r;
    vb_write_head(at, u32(k), in, u32(format), 0);
    vb_write_mscnt(at + 64 + 16 * u32(k) * in);
    at += 16 * (u32(k) * in + VB_BATCH_OVERHEAD);
    remaining -= k;
    guest_back_edge(c, 0x1c1330);
  }
  return handle;
}
GUEST_FUNCTION(vu1batch_build, 0x1c1330)

u32 vu1batch_record_addr(GuestContext&, u32 handle, s32 index, s32 format) {
  using namespace vu1_batch_detail;
  const u32 info = mem_load32(handle + VB_HANDLE_INFO);
  const u32 block = mem_load32(handle + VB_HANDLE_BLOCK);
  const s32 q = format == 0 ? 3 : 2;
  const s32 r = s32(mem_load32(info + VB_INFO_PER_BATCH));
  const s32 full = s32(mem_load32(info + VB_INFO_FULL_QWORDS));
  return block + 16 * u32(4 + vb_div(index, r) * full + vb_rem(index, r) * q);
}
GUEST_FUNCTION(vu1batch_record_addr, 0x1c1890)

void vu1batch_submit(GuestContext& c, u32 handle) {
  using namespace vu1_batch_detail;
  if (handle == 0) return;  // a batch the heap could not give sends nothing
  const u32 info = mem_load32(handle + VB_HANDLE_INFO);
  u32 at = mem_load32(handle + VB_HANDLE_BLOCK);
  const s32 full = s32(mem_load32(info + VB_INFO_FULL_QWORDS));
  s32 remaining = s32(mem_load32(info + VB_INFO_TOTAL_QWORDS));
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  while (remaining > 0) {
    const s32 k = remaining < full ? remaining : full;
    // A damaged info record with no full batch size would never advance.
    if (k <= 0) break;
    mem_store32(at + 44, mem_load32(VU1BATCH_PARAM));
    cxx_vcall(c, vif1, DPK_OP_REF, at, u32(k));
    remaining -= k;
    at += 16 * u32(k);
    guest_back_edge(c, 0x1c1900);
  }
}
GUEST_FUNCTION(vu1batch_submit, 0x1c1900)

}  // namespace guest
