// The VU1 packet routines: begin and reset VU1 drawing, the camera and model matrix uploads, the
// fixed routine pairs, and the start of the program for a draw key in front of the caller's
// data, with the two caches (key and entry) that let repeated elements send only their data.
#include "guest/draw_methods/draw_vu1.h"
#include "guest/math/math.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/startup/startup.h"
#include "runtime/host/diag.h"

namespace guest {
namespace draw_vu1_detail {

u32 vif1() { return mem_load32(DPK_VIF1_CONTEXT_WORD); }

void put_codes(u32 at, u32 w0, u32 w1, u32 w2, u32 w3) {
  mem_store32(at, w0);
  mem_store32(at + 4, w1);
  mem_store32(at + 8, w2);
  mem_store32(at + 12, w3);
}

// The 14-qword camera packet; `screen` and `view` are the two matrices sent first and second.
void camera_packet(GuestContext& c, u32 camera, u32 local) {
  const u32 ctx = vif1();
  const u32 d = dmapkt_open_cnt(c, ctx, 14, VIF_NOP, vif_unpack4(4));
  draw_copy_qwords(d, camera + DCAM_SCREEN, 4);
  if (local != 0) {
    draw_copy_qwords(d, local, 4);
    mat4_mul_inplace(c, d, camera + DCAM_SCREEN);
  }
  put_codes(d + 64, vif_mscal(0x14), VIF_NOP, VIF_NOP, vif_unpack4(8));
  draw_copy_qwords(d + 80, camera + DCAM_MAT_1184, 4);
  if (local != 0) {
    draw_copy_qwords(d + 80, local, 4);
    mat4_mul_inplace(c, d + 80, camera + DCAM_MAT_1184);
  }
  draw_copy_qwords(d + 144, camera + DCAM_MAT_1440, 4);
  put_codes(d + 208, vif_mscal(0x2d), VIF_NOP, VIF_NOP, VIF_NOP);
  dmapkt_close_cnt(c, ctx, d + 224);
}

// Four rows and one code qword (copied from `codes`, or MSCAL `routine`).
void mat4_packet(GuestContext& c, u32 m, u32 codes, u32 routine) {
  const u32 ctx = vif1();
  const u32 d = dmapkt_open_cnt(c, ctx, 5, VIF_NOP, vif_unpack4(4));
  draw_copy_qwords(d, m, 4);
  if (codes != 0)
    draw_copy_qwords(d + 64, codes, 1);
  else
    put_codes(d + 64, vif_mscal(routine), VIF_NOP, VIF_NOP, VIF_NOP);
  dmapkt_close_cnt(c, ctx, d + 80);
}

// The key table: VU1 program of a draw key; any other key selects program 0.
s32 key_program(s32 key) {
  static constexpr s32 TABLE[][2] = {
      {0, 24},  {1, 26},  {2, 27},  {3, 25},  {4, 28},  {5, 29},  {10, 33}, {11, 30},
      {13, 31}, {14, 32}, {19, 34}, {24, 36}, {26, 35}, {29, 46}, {32, 48}, {33, 49},
      {34, 50}, {35, 51}, {36, 52}, {37, 53}, {38, 54}, {39, 55}, {40, 56}, {42, 60},
      {43, 61}, {44, 62}, {45, 63}, {46, 64}, {47, 65}};
  for (const auto& row : TABLE)
    if (row[0] == key) return row[1];
  return 0;
}

// Program selection and start: the two VIF codes for the caller's data.
void select(GuestContext& c, s32 key, s32 variant, u32& w2, u32& w3) {
  if (key != s32(mem_load32(DRAW_VU1_CACHED_KEY))) {
    const s32 program = key_program(key);
    mem_store32(DRAW_VU1_PROGRAM, u32(program));
    vu1prog_acquire(c, program);
    mem_store32(DRAW_VU1_CACHED_KEY, u32(key));
    mem_store32(DRAW_VU1_CACHED_ENTRY, u32(-1));
  }
  const u32 entry = variant == 0 ? 800 : (variant & 1) != 0 ? 810 : 805;
  if (mem_load32(DRAW_VU1_CACHED_ENTRY) == entry) {
    w2 = w3 = VIF_NOP;
    return;
  }
  // The entry is given relative to the program; the cache's one mapping places it in the slot.
  w2 = vu1prog_mscal(c, s32(mem_load32(DRAW_VU1_PROGRAM)), entry - DRAW_VU1_ENTRY_FIRST);
  w3 = vif_mscal(0x3c);
  mem_store32(DRAW_VU1_CACHED_ENTRY, entry);
}

}  // namespace draw_vu1_detail

using namespace draw_vu1_detail;

void draw_vu1_begin(GuestContext& c) {
  static constexpr u32 PRIM[3] = {0x28000, 0x20000, 0x28000};
  mem_store32(DRAW_VU1_MODE, 2);
  for (u32 i = 0; i < 3; ++i) {
    const u32 w = DRAW_VU1_SETUP_TAGS + 16 * i + 4;
    mem_store32(w, (mem_load32(w) & 0xfc007fff) | PRIM[i]);
  }
  draw_vu1_reset(c);
}
GUEST_FUNCTION(draw_vu1_begin, 0x221a70)

void draw_vu1_reset(GuestContext& c) {
  vu1prog_acquire(c, s32(mem_load32(DRAW_VU1_BASE_PROGRAM)));
  const u32 ctx = vif1();
  const u32 d = dmapkt_open_cnt(c, ctx, 1, VIF_NOP, VIF_STROW);
  draw_copy_qwords(d, DRAW_VU1_ROW_VALUES, 1);
  dmapkt_close_cnt(c, ctx, d + 16);
  mem_store32(DRAW_VU1_CACHED_KEY, u32(-1));
  mem_store32(DRAW_VU1_CACHED_ENTRY, DRAW_VU1_ENTRY_RESET);
  dmapkt_add_ref(c, ctx, DRAW_VU1_SETUP_BLOCK, DRAW_VU1_SETUP_QWORDS, vif_mscal(0),
                 vif_unpack4(6));
  if (const u32 camera = mem_load32(DRAW_VU1_CAMERA); camera != 0)
    draw_vu1_upload_matrix(c, camera);
}
GUEST_FUNCTION(draw_vu1_reset, 0x221b10)

void draw_vu1_upload_matrix(GuestContext& c, u32 camera) { camera_packet(c, camera, 0); }
GUEST_FUNCTION(draw_vu1_upload_matrix, 0x221bd0)

void draw_vu1_upload_matrix2(GuestContext& c, u32 camera, u32 local) {
  camera_packet(c, camera, local);
}
GUEST_FUNCTION(draw_vu1_upload_matrix2, 0x221d40)

void draw_vu1_upload_matrix3(GuestContext& c, u32 camera) { camera_packet(c, camera, 0); }
GUEST_FUNCTION(draw_vu1_upload_matrix3, 0x221ee0)

void draw_vu1_upload_vec_pair(GuestContext& c, u32 a, u32 b, f32 s) {
  mem_storef(a + 12, fpu_div(1.0f, s));
  const u32 ctx = vif1();
  const u32 d = dmapkt_open_cnt(c, ctx, 3, VIF_NOP, vif_unpack4(2));
  draw_copy_qwords(d, a, 1);
  draw_copy_qwords(d + 16, b, 1);
  draw_copy_qwords(d + 32, DRAW_VU1_CODES_19, 1);
  dmapkt_close_cnt(c, ctx, d + 48);
}
GUEST_FUNCTION(draw_vu1_upload_vec_pair, 0x222040)

void draw_vu1_upload_mat4_prepared(GuestContext& c, u32 m) {
  mat4_packet(c, m, DRAW_VU1_CODES_41, 0);
}
GUEST_FUNCTION(draw_vu1_upload_mat4_prepared, 0x2220c0)

void draw_vu1_upload_mat4(GuestContext& c, u32 m) { mat4_packet(c, m, 0, 0x32); }
GUEST_FUNCTION(draw_vu1_upload_mat4, 0x222db0)

void draw_vu1_set_programs(GuestContext& c) {
  dmapkt_add_vifcodes(c, vif1(), vif_mscal(0x1e), vif_mscal(0x3c));
}
GUEST_FUNCTION(draw_vu1_set_programs, 0x222130)

void draw_vu1_set_programs2(GuestContext& c) {
  dmapkt_add_vifcodes(c, vif1(), vif_mscal(0x23), vif_mscal(0x3c));
}
GUEST_FUNCTION(draw_vu1_set_programs2, 0x222160)

// The data address is its caller's data (a batch's, a portal's, an element set's): at 0 a
// reference would send the bottom of guest memory to VIF1 and a call would walk it as a chain
// that never ends the frame's transfer, so nothing is sent (one line for each of the first 16).
// The key's program is selected as ever; its entry, not started, is started by the next draw.
void draw_vu1_call_table(GuestContext& c, s32 key, u32 data, u32 qwc, s32 variant) {
  u32 w2 = 0, w3 = 0;
  select(c, key, variant, w2, w3);
  if (data == 0) {
    mem_store32(DRAW_VU1_CACHED_ENTRY, u32(-1));
    static host::DiagLimit limit(16);
    if (limit.take())
      host::diag("[draw] VU1 call-table draw of key %d: its data is at address 0: left out\n",
                 key);
    return;
  }
  if (qwc != 0)
    dmapkt_add_ref(c, vif1(), data, qwc & 0xffff, w2, w3);
  else
    dmapkt_add_call(c, vif1(), data, w2, w3);
}
GUEST_FUNCTION(draw_vu1_call_table, 0x223080)

void draw_vu1_call_table_inline(GuestContext& c, s32 key, s32 variant) {
  u32 w2 = 0, w3 = 0;
  select(c, key, variant, w2, w3);
  const u32 ctx = vif1();
  const u32 d = cxx_vcall<u32>(c, ctx, DPK_OP_OPEN, 1u);
  put_codes(d, VIF_NOP, VIF_NOP, w2, w3);
  cxx_vcall(c, ctx, DPK_OP_CLOSE, d + 16);
}
GUEST_FUNCTION(draw_vu1_call_table_inline, 0x2233a0)

u32 draw_vu1_current_camera(GuestContext&) {
  return mem_load32(DRAW_VU1_MODE) == 2 ? mem_load32(DRAW_VU1_CAMERA) : 0;
}
GUEST_FUNCTION(draw_vu1_current_camera, 0x221a50)

void draw_vu1_end(GuestContext& c) {
  shared_return_void(c);
  mem_store32(DRAW_VU1_MODE, 1);
  mem_store32(DRAW_VU1_CAMERA, 0);
}
GUEST_FUNCTION(draw_vu1_end, 0x221ae0)

void draw_vu1_upload_mat4_vec(GuestContext& c, u32 m, u32 v) {
  const u32 ctx = vif1();
  const u32 d = dmapkt_open_cnt(c, ctx, 6, VIF_NOP, 0x6c05c000);
  draw_copy_qwords(d, m, 4);
  draw_copy_qwords(d + 64, v, 1);
  put_codes(d + 80, vif_mscal(0x32), VIF_NOP, VIF_NOP, VIF_NOP);
  dmapkt_close_cnt(c, ctx, d + 96);
}
GUEST_FUNCTION(draw_vu1_upload_mat4_vec, 0x222e70)

}  // namespace guest
