// Module m's packets for VU1 program 9: a camera block (matrix, the curve constants and the
// camera word, then the program start) when the trail's camera copy is not the one sent last,
// and the trail block: colours and their gradients faded, the basis rows, the output GIF tag
// template and every recorded pair, continued by MSCNT. The strip itself is built by VU1.
#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"

namespace guest {
namespace ribbon_packets_detail {

constexpr u32 M_CAMERA_QWORDS = 12, M_CURVE_QWORDS = 4, M_BASIS_ROWS = 5, M_HEAD_QWORDS = 11;
constexpr u32 M_UNPACK_CAMERA = 0x6c094000;  // V4-32, 9 qwords to VU1 address 0, USN
constexpr u32 M_UNPACK_TRAIL = 0x6c00c000;   // V4-32 to TOPS + 0, USN and FLG
constexpr u32 M_UNPACK_TRAIL_REST = 0x6c00c100;  // the same from TOPS + 256
constexpr u32 M_UNPACK_LIMIT = 256;
constexpr u32 M_STEPS = 5;
// The output GIF tag: NLOOP 10, EOP, PACKED, NREG 3; ST, RGBAQ, XYZF2.
constexpr u64 M_GIFTAG_LOW = 10 | GIFTAG_EOP | 3ull << 60, M_GIFTAG_REGS = 0x412;

// Colour byte k of a packed colour as a float.
f32 m_channel(u32 packed, u32 k) { return fpu_cvt_s(s32((packed >> (8 * k)) & 0xff)); }

// The writer of the trail block: data qword i, with the continuation UNPACK in front of qword
// 256 when the block needs one.
struct TrailWriter {
  u32 at;
  u32 index;
  u32 total;
  void next() {
    if (index == M_UNPACK_LIMIT && total > M_UNPACK_LIMIT) {
      geo_qword(at, 0, 0, 0, M_UNPACK_TRAIL_REST + ((total - M_UNPACK_LIMIT) << 16));
      at += 16;
    }
  }
  void qword(u32 w0, u32 w1, u32 w2, u32 w3) {
    next();
    geo_qword(at, w0, w1, w2, w3);
    at += 16;
    ++index;
  }
  void floats(f32 a, f32 b, f32 c, f32 d) { qword(f32_bits(a), f32_bits(b), f32_bits(c), f32_bits(d)); }
  void copy(u32 src) {
    next();
    geo_copy_qword(at, src);
    at += 16;
    ++index;
  }
};

}  // namespace ribbon_packets_detail

void vu1draw_m_emit_trail(GuestContext& c, u32 trail) {
  using namespace ribbon_packets_detail;
  const u32 vif1 = mem_load32(DPK_VIF1_CONTEXT_WORD);
  const u32 camera = trail + RTRAIL_CAMERA;
  if (mem_load32(M_LAST_CAMERA) != camera) {
    mem_store32(M_LAST_CAMERA, camera);
    const u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, M_CAMERA_QWORDS);
    geo_qword(p, VIFCODE_FLUSH, 0, 0, VIFCODE_STCYCL_1_1);
    geo_qword(p + 16, VIFCODE_STMASK, 0, VIFCODE_STMOD_0, M_UNPACK_CAMERA);
    for (u32 r = 0; r < 4; ++r) geo_copy_qword(p + 32 + 16 * r, camera + GCAM_SCREEN + 16 * r);
    for (u32 r = 0; r < M_CURVE_QWORDS; ++r) geo_copy_qword(p + 96 + 16 * r, M_CATMULL_ROM + 16 * r);
    geo_qword(p + 160, M_STEPS, 0, 0, mem_load32(camera + GCAM_WORD0));
    geo_qword(p + 176, 0, 0, 0, vu1prog_mscal(c, M_PROGRAM, 0));
    cxx_vcall(c, vif1, DPK_OP_CLOSE, p + 16 * M_CAMERA_QWORDS);
  }

  // A slot holds 219 pairs: a larger count is held to them.
  const s32 stored = s32(mem_load32(trail + RTRAIL_PAIRS));
  const u32 n = stored < 0 ? 0 : (u32(stored) > RTRAIL_MAX_PAIRS ? RTRAIL_MAX_PAIRS : u32(stored));
  const u32 d = 2 * n + M_HEAD_QWORDS;
  const u32 room = d + 2 + (d > M_UNPACK_LIMIT ? 1 : 0);
  const u32 p = cxx_vcall<u32>(c, vif1, DPK_OP_OPEN, room);
  geo_qword(p, 0, 0, 0, M_UNPACK_TRAIL + ((d > M_UNPACK_LIMIT ? 0 : d & 0xff) << 16));

  const f32 k = fpu_div(1.0f, fpu_cvt_s(4 * (s32(n) - 3)));
  f32 fade = fpu_sub(1.0f, fpu_div(mem_loadf(trail + RTRAIL_ELAPSED), mem_loadf(trail + RTRAIL_FADE)));
  if (fade < 0.0f) fade = 0.0f;
  u32 colour[4];
  for (u32 i = 0; i < 4; ++i) colour[i] = mem_load32(trail + RTRAIL_COLOURS + 4 * i);
  TrailWriter w{p + 16, 0, d};
  for (u32 i : {2u, 3u})
    w.floats(m_channel(colour[i], 0), m_channel(colour[i], 1), m_channel(colour[i], 2),
             fpu_mul(m_channel(colour[i], 3), fade));
  for (u32 i : {0u, 1u}) {
    f32 step[4];
    for (u32 ch = 0; ch < 4; ++ch)
      step[ch] = fpu_mul(fpu_sub(m_channel(colour[i], ch), m_channel(colour[i + 2], ch)), k);
    w.floats(step[0], step[1], step[2], fpu_mul(step[3], fade));
  }
  w.qword(f32_bits(k), M_STEPS, n, 0);
  for (u32 r = 0; r < M_BASIS_ROWS; ++r) w.copy(M_BASIS + 16 * r);
  w.qword(u32(M_GIFTAG_LOW), u32(M_GIFTAG_LOW >> 32), u32(M_GIFTAG_REGS), 0);
  for (u32 j = 0; j < n; ++j) {
    const u32 pair = trail + RTRAIL_POINTS + RTRAIL_PAIR_BYTES * j;
    for (u32 point : {pair + RTRAIL_PAIR_A, pair})
      w.qword(mem_load32(point), mem_load32(point + 4), mem_load32(point + 8), f32_bits(1.0f));
    guest_back_edge(c, 0x2611d0);
  }
  geo_qword(w.at, 0, 0, 0, VIFCODE_MSCNT);
  cxx_vcall(c, vif1, DPK_OP_CLOSE, w.at + 16);
}
GUEST_FUNCTION(vu1draw_m_emit_trail, 0x2611d0)

}  // namespace guest
