// Quad batches for VU1 program 22: the prologue, the batch blocks and the quad records.
#include "guest/effects/quad_batch.h"

#include "guest/draw_methods/draw_items.h"
#include "guest/render/render.h"

namespace guest::quad_batch {
namespace {

constexpr u32 VIF_FLUSH = 0x11000000, VIF_STCYCL_1_1 = 0x01000101, VIF_STMASK = 0x20000000,
              VIF_STMOD_0 = 0x05000000, VIF_UNPACK_CORNERS = 0x6c044000, VIF_MSCAL_0 = 0x14000000,
              VIF_MSCNT = 0x17000000, VIF_UNPACK_BATCH = 0x6c00c000;
// Block offsets: the VIF codes, the unpack, the count word, the float, the GIF tag.
constexpr u32 BLK_MSCAL = 0, BLK_UNPACK = 12, BLK_COUNT = 16, BLK_W = 28, BLK_TAG = 32;
// GIF tag of the program's output: EOP, PACKED, three registers ST, RGBAQ, XYZ2.
constexpr u32 TAG_EOP = 0x8000, TAG_NREG_3 = 0x30000000, TAG_REGS = 0x512;
// Record offsets: the matrix, the colour, the (u, v) of corner k at +80 + 16k.
constexpr u32 QR_MATRIX = 0, QR_COLOUR = 64, QR_UV = 80;

// Every block goes behind a cnt tag the context keeps open: `open` returns the room after it,
// `close` gives the tag the qwords written up to `end` (an end on the tag itself gives the
// block up: nothing of it is sent).
u32 open_block(GuestContext& c, u32 ctx, u32 qwords) {
  return cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, qwords);
}
void close_block(GuestContext& c, u32 ctx, u32 end) { cxx_vcall(c, ctx, DPK_OP_CLOSE, end); }

void open(GuestContext& c, Batch& b, bool first) {
  b.block = open_block(c, b.ctx, QB_BLOCK_QWORDS);
  mem_store32(b.block + BLK_MSCAL, first ? VIF_MSCAL_0 : 0);
  mem_store32(b.block + 4, 0);
  mem_store32(b.block + 8, 0);
  mem_storef(b.block + BLK_W, b.w);
  fx_store_words(b.block + BLK_TAG, TAG_EOP, TAG_NREG_3, TAG_REGS, 0);
  b.n = 0;
  b.write = b.block + QB_RECORDS;
}

void close(GuestContext& c, Batch& b) {
  const u32 qwords = 9 * b.n + 2;
  mem_store32(b.block + BLK_UNPACK, VIF_UNPACK_BATCH | qwords << 16);
  mem_store32(b.block + BLK_COUNT, qwords);
  mem_store32(b.block + BLK_TAG, TAG_EOP | 4 * b.n);
  fx_store_words(b.write, VIF_MSCNT, 0, 0, 0);
  close_block(c, b.ctx, b.write + 16);
}

}  // namespace

void prologue(GuestContext& c, const Corner (&corners)[4]) {
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 p = open_block(c, ctx, QB_PROLOGUE_QWORDS);
  fx_store_words(p, VIF_FLUSH, VIF_STCYCL_1_1, VIF_STMASK, 0);
  fx_store_words(p + 16, VIF_STMOD_0, 0, 0, VIF_UNPACK_CORNERS);
  for (u32 k = 0; k < 4; ++k)
    fx_store_words(p + 32 + 16 * k, f32_bits(corners[k].x), f32_bits(corners[k].y),
                   f32_bits(corners[k].z), corners[k].w);
  close_block(c, ctx, p + 16 * QB_PROLOGUE_QWORDS);
}

Batch open_first(GuestContext& c, u32 camera) {
  Batch b;
  b.ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  b.w = fpu_sub(mem_loadf(camera + FXCAM_BATCH_W), 1.0f);
  open(c, b, true);
  return b;
}

bool step(GuestContext& c, Batch& b, bool pairs, bool more) {
  if (b.n + (pairs ? 1 : 0) < QB_MAX_RECORDS) return true;
  close(c, b);
  if (!more) return false;
  open(c, b, false);
  return true;
}

void finish(GuestContext& c, Batch& b) {
  if (b.n == 0)
    close_block(c, b.ctx, b.block - 16);
  else
    close(c, b);
}

void record(GuestContext& c, Batch& b, u32 matrix, const f32 (&rgba)[4], s32 slot, u8 fu,
            u8 fv) {
  const u32 r = b.write;
  draw_copy_qwords(r + QR_MATRIX, matrix, 4);
  for (u32 i = 0; i < 4; ++i) mem_storef(r + QR_COLOUR + 4 * i, rgba[i]);
  const u32 s = particle_slot_addr(c, slot);
  const f32 ua = mem_loadf(s), va = mem_loadf(s + 4), ub = mem_loadf(s + 8),
            vb = mem_loadf(s + 12);
  const f32 u_near = fu ? ub : ua, u_far = fu ? ua : ub;
  const f32 v_top = fv ? va : vb, v_bottom = fv ? vb : va;
  const f32 uv[4][2] = {{u_near, v_top}, {u_far, v_top}, {u_near, v_bottom}, {u_far, v_bottom}};
  for (u32 k = 0; k < 4; ++k) {
    mem_storef(r + QR_UV + 16 * k, uv[k][0]);
    mem_storef(r + QR_UV + 16 * k + 4, uv[k][1]);
  }
  b.write += QB_RECORD_BYTES;
  ++b.n;
}

void particle_records(GuestContext& c, Batch& b, u32 p, bool cross_fade, bool dim) {
  f32 rgba[4];
  for (u32 i = 0; i < 4; ++i) rgba[i] = mem_loadf(p + PT_COLOUR + 4 * i);
  const u8 fu = mem_load8(p + PT_MIRROR1), fv = mem_load8(p + PT_MIRROR2);
  const f32 alpha = rgba[3];
  f32 t = 0.0f;
  if (cross_fade) {
    t = fpu_div(f32(mem_load8(p + PT_FRAME_BLEND)), 255.0f);
    rgba[3] = fpu_mul(alpha, fpu_sub(1.0f, t));
  }
  if (dim) rgba[3] = fpu_mul(rgba[3], DIM_ALPHA);
  record(c, b, QUAD_MATRIX, rgba, mem_load8(p + PT_SLOT), fu, fv);
  if (!cross_fade) return;
  rgba[3] = fpu_mul(alpha, t);
  if (dim) rgba[3] = fpu_mul(rgba[3], DIM_ALPHA);
  record(c, b, QUAD_MATRIX, rgba, mem_load8(p + PT_SLOT_NEXT), fu, fv);
}

}  // namespace guest::quad_batch
