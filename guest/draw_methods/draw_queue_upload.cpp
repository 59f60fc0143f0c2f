// VU1 program 40's constant block (built at level start with the queue slots' fixed fields,
// its light quadwords refreshed and sent with the row registers whenever the queue is drawn),
// the per-camera matrix upload, and the two light pickers of the lit batch kinds.
#include "guest/draw_methods/draw_items.h"
#include "guest/math/math.h"
#include "guest/math/vu0_ops.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world.h"

namespace guest {
namespace draw_queue_upload_detail {

// Prepares the data that VU1 program 40 works from and sends it as VIF1 packets. drawq_init builds
// the constant block in guest memory and must run before the queue is filled or drawn, since it
// also gives the slots their ids. In a draw, drawq_upload_constants goes out first and
// drawq_upload_camera follows for each camera drawn. The light pickers send nothing: they write up
// to two positions and colours where the renderer asks and return how many lights they found.
constexpr u32 DQ_UNPACK_17 = 0x6c11c000, DQ_UNPACK_4 = 0x6c04c000, DQ_UNPACK_8 = 0x6c08c000,
              DQ_UNPACK_1 = 0x6c01c000, VIFCODE_STROW = 0x30000000, VIFCODE_MSCAL = 0x14000000;
constexpr u32 DQ_CAMERA_SETUP = 0x0a, DQ_CAMERA_MATRICES = 0x14, DQ_CAMERA_END = 0x46;
// The rotation matrix fills quadwords 13 to 16 of the block, between the pair at 12 and the VIF
// codes at 17.
constexpr u32 DQ_ROTATION = DRAWQ_CONSTANTS + 16 * 13;
constexpr f32 DQ_ROTATION_ANGLE = 2.6179938f;
constexpr f32 DQ_AXES[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1},
                               {0, 1, 0, 1},  {0, 0, -1, 1}, {0, 0, 1, 1}};

u32 dq_qword(u32 i) { return DRAWQ_CONSTANTS + 16 * i; }
void dq_words(u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(a, w0);
  mem_store32(a + 4, w1);
  mem_store32(a + 8, w2);
  mem_store32(a + 12, w3);
}

// GIF tag template: NLOOP 1, EOP, PRE, PRIM, PACKED, NREG 1, register NOP.
void dq_gif_tag(u32 a, u64 prim) {
  dq_words(a, 0, 0, 0, 0);
  // The mask keeps PRIM to its 11 bits, 47 to 57; a larger value would spill into the format field
  // at bit 58.
  const u64 low = 1 | 1ull << 15 | 1ull << 46 | (prim & 0x7ff) << 47 | 0ull << 58 | 1ull << 60;
  mem_store64(a, low);
  mem_store64(a + 8, 0xf);
}

// Quadwords 8 to 10 from the two light-set records.
void dq_light_quadwords(GuestContext& c) {
  const u32 b = lightset_table_b(c);
  for (u32 i = 0; i < 4; ++i) mem_store32(dq_qword(8) + 4 * i, mem_load32(b + LIGHTSET_B_QWORD + 4 * i));
  const u32 a = lightset_table_a(c);
  dq_words(dq_qword(9), mem_load32(a + LIGHTSET_A_COLOUR), mem_load32(a + LIGHTSET_A_COLOUR + 4),
           mem_load32(a + LIGHTSET_A_COLOUR + 8), 0);
  using namespace vu0;
  lqc2(c, 1, a + LIGHTSET_A_DIRECTION);
  set_x(c, 2, -1.0f);
  // Multiplies all four components by -1, so a direction of (0, -1, 0) is stored pointing up as
  // (0, 1, 0).
  vmulbc(c, XYZW, 1, 1, 2, BX);
  sqc2(c, 1, dq_qword(10));
}

// The compiler's unsigned-to-float conversion: halve with the low bit kept, convert, double.
f32 dq_u32_to_f32(u32 u) {
  if (s32(u) >= 0) return fpu_cvt_s(s32(u));
  // A signed conversion would turn values with the top bit set negative. For 0x80000000 the half,
  // 0x40000000, converts to 1073741824 and doubles to 2147483648. The low bit is merged in so that
  // the shift does not lose it.
  const f32 f = fpu_cvt_s(s32(u >> 1 | (u & 1)));
  return fpu_add(f, f);
}

// The selection of both pickers: the first two set bits, lowest first; their entries.
s32 dq_take_lights(GuestContext& c, u32 positions, u32 colours, u32 bits, u32 entries[2]) {
  // Both places are cleared first, so one that gets no light holds zeros instead of data from an
  // earlier item.
  for (u32 i = 0; i < 2; ++i) {
    dq_words(positions + 16 * i, 0, 0, 0, 0);
    dq_words(colours + 16 * i, 0, 0, 0, 0);
  }
  s32 k = 0;
  // Bits 0x16 (1, 2 and 4 set) give lights 1 and 2; light 4 is left out. Bit order decides, not
  // distance or brightness.
  for (u32 bit = 0; bit < 32 && k < 2; ++bit)
    if ((bits >> bit & 1) != 0) entries[k++] = light_entry(c, s32(bit));
  return k;
}

}  // namespace draw_queue_upload_detail

void drawq_init(GuestContext& c) {
  using namespace draw_queue_upload_detail;
  for (u32 i = 0; i < 6; ++i)
    for (u32 k = 0; k < 4; ++k) mem_storef(dq_qword(i) + 4 * k, DQ_AXES[i][k]);
  dq_gif_tag(dq_qword(6), 5);
  dq_gif_tag(dq_qword(7), 4);
  dq_light_quadwords(c);
  GuestFrame f(c, 16);
  world_get_env_colour(c, f.at(0));
  draw_copy_qwords(dq_qword(11), f.at(0), 1);
  const f32 c1 = world_get_env_float_b(c);
  const u32 u = f32_bits(world_get_env_float_a(c));
  // The bit pattern of the first float is used as an integer here, not its value, and 1065353216
  // is the pattern of 1.0f. With a float of 2.0 (pattern 1073741824) and c1 of 1.0 the result is
  // 8388608; with 1.0 and 1.0 it is 0.
  const f32 v = fpu_sub(dq_u32_to_f32(u), fpu_mul(c1, 1065353216.0f));
  const f32 c2 = world_get_env_float_b(c);
  dq_words(dq_qword(12), f32_bits(c2), f32_bits(v), 0, 0);
  mat4_identity(c, DQ_ROTATION);
  mat4_rotate_z(c, DQ_ROTATION, DQ_ROTATION_ANGLE);
  // This quadword is VIF codes, not data: three NOPs, then an MSCAL with entry 0 that
  // drawq_upload_constants completes.
  dq_words(dq_qword(17), 0, 0, 0, VIFCODE_MSCAL);
  for (u32 i = 0; i < DRAWQ_SLOT_COUNT; ++i) {
    const u32 slot = DRAWQ_SLOTS + DRAWQ_SLOT_BYTES * i;
    const u32 rec = DRAWQ_SLOT_TABLE + DRAWQ_SLOT_TABLE_BYTES * i;
    mem_store32(slot + DQS_PRE, mem_load32(rec + 8));
    mem_store32(slot + DQS_POST, mem_load32(rec + 12));
    // drawq_select_slot searches for this id, so batches find no slot of their type until it is
    // set.
    mem_store32(slot + DQS_ID, mem_load32(rec));
  }
}
GUEST_FUNCTION(drawq_init, 0x230e90)

void drawq_upload_constants(GuestContext& c) {
  using namespace draw_queue_upload_detail;
  // Only quadwords 8 to 10 are refreshed; the environment values in 11 and 12 go out as drawq_init
  // left them.
  dq_light_quadwords(c);
  vu1prog_acquire(c, DRAWQ_PROGRAM);
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  u32 d = dmapkt_open_cnt(c, ctx, DRAWQ_CONSTANT_QWORDS, 0, DQ_UNPACK_17);
  draw_copy_qwords(d, DRAWQ_CONSTANTS, DRAWQ_CONSTANT_QWORDS);
  // The block's MSCAL starts the program where the cache placed it.
  const u32 start = d + 16 * (DRAWQ_CONSTANT_QWORDS - 1) + 12;
  // The entry is patched in the packet's copy, so the block keeps its program-relative entry and
  // can be patched afresh when the program is placed elsewhere.
  if ((mem_load32(start) & 0xff000000) == VIFCODE_MSCAL)
    mem_store32(start, vu1prog_mscal(c, DRAWQ_PROGRAM, mem_load32(start) & 0xffff));
  dmapkt_close_cnt(c, ctx, d + 16 * DRAWQ_CONSTANT_QWORDS);
  // STROW takes the four words that follow it as its operand, which is why exactly one quadword is
  // sent.
  d = dmapkt_open_cnt(c, ctx, 1, 0, VIFCODE_STROW);
  draw_copy_qwords(d, DRAWQ_ROW_VALUES, 1);
  dmapkt_close_cnt(c, ctx, d + 16);
}
GUEST_FUNCTION(drawq_upload_constants, 0x232660)

void drawq_upload_camera(GuestContext& c, u32 camera) {
  using namespace draw_queue_upload_detail;
  const u32 ctx = mem_load32(DPK_VIF1_CONTEXT_WORD);
  // The 16 quadwords are 4 of data, 1 of codes, 8 of data, 1 of codes, 1 of data and 1 of codes.
  // Each UNPACK sits in the last word before its data, because the VIF reads the operand straight
  // after the code.
  const u32 d = dmapkt_open_cnt(c, ctx, 16, 0, DQ_UNPACK_4);
  draw_copy_qwords(d, camera + DCAM_SCREEN, 4);
  dq_words(d + 64, vu1prog_mscal(c, DRAWQ_PROGRAM, DQ_CAMERA_SETUP), 0, 0, DQ_UNPACK_8);
  draw_copy_qwords(d + 80, camera + DCAM_MAT_1184, 4);
  draw_copy_qwords(d + 144, camera + DCAM_MAT_1440, 4);
  dq_words(d + 208, vu1prog_mscal(c, DRAWQ_PROGRAM, DQ_CAMERA_MATRICES), 0, 0, DQ_UNPACK_1);
  // Offsets 4, 20 and 36 pick the second component of the first three rows, a column of the
  // matrix.
  dq_words(d + 224, mem_load32(camera + DCAM_MAT_1056 + 4), mem_load32(camera + DCAM_MAT_1056 + 20),
           mem_load32(camera + DCAM_MAT_1056 + 36), f32_bits(1.0f));
  dq_words(d + 240, 0, 0, 0, vu1prog_mscal(c, DRAWQ_PROGRAM, DQ_CAMERA_END));
  dmapkt_close_cnt(c, ctx, d + 256);
}
GUEST_FUNCTION(drawq_upload_camera, 0x232810)

s32 drawq_lights_attenuated(GuestContext& c, u32 positions, u32 colours, u32 matrix, u32 bits) {
  using namespace draw_queue_upload_detail;
  u32 entries[2] = {};
  const s32 n = dq_take_lights(c, positions, colours, bits, entries);
  for (s32 k = 0; k < n; ++k) {
    const u32 e = entries[k], pos = positions + 16 * u32(k), col = colours + 16 * u32(k);
    dq_words(pos, mem_load32(e + LIGHT_POSITION), mem_load32(e + LIGHT_POSITION + 4),
             mem_load32(e + LIGHT_POSITION + 8), f32_bits(1.0f));
    using namespace vu0;
    lqc2(c, 1, e + LIGHT_POSITION);
    lqc2(c, 2, matrix + 48);
    vsub(c, XYZ, 3, 1, 2);
    const f32 d = length(c, 4, 3);
    // Falls off linearly: at distance 4 with range 10 the colour is scaled by 0.6, and at 15 the
    // -0.5 is clamped to 0. A light out of range still takes one of the two places and counts in
    // the result.
    f32 a = fpu_sub(1.0f, fpu_div(d, mem_loadf(e + LIGHT_RANGE)));
    if (a < 0.0f) a = 0.0f;
    for (u32 i = 0; i < 3; ++i) mem_storef(col + 4 * i, fpu_mul(mem_loadf(e + LIGHT_COLOUR + 4 * i), a));
    mem_storef(col + 12, 0.0f);
  }
  return n;
}
GUEST_FUNCTION(drawq_lights_attenuated, 0x232a50)

s32 drawq_lights_point(GuestContext& c, u32 positions, u32 colours, u32, u32 bits) {
  using namespace draw_queue_upload_detail;
  u32 entries[2] = {};
  const s32 n = dq_take_lights(c, positions, colours, bits, entries);
  for (s32 k = 0; k < n; ++k) {
    const u32 e = entries[k], pos = positions + 16 * u32(k), col = colours + 16 * u32(k);
    // The fourth component carries the range here, not 1.0; the renderer stores its reciprocal in
    // the element. The colour stays unscaled.
    dq_words(pos, mem_load32(e + LIGHT_POSITION), mem_load32(e + LIGHT_POSITION + 4),
             mem_load32(e + LIGHT_POSITION + 8), mem_load32(e + LIGHT_RANGE));
    dq_words(col, mem_load32(e + LIGHT_COLOUR), mem_load32(e + LIGHT_COLOUR + 4),
             mem_load32(e + LIGHT_COLOUR + 8), f32_bits(1.0f));
  }
  return n;
}
GUEST_FUNCTION(drawq_lights_point, 0x232c80)

}  // namespace guest
