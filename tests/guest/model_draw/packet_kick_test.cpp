// The packet kick and uploads of a model draw and the morph mesh build, through the real VIF1
// packet context and the run-time's DMA controller (scratchpad channels, VIF1 into VU1). VU0 and
// VU1 micro memory hold programs that end at once, so VU0 hands its input registers back
// unchanged: what the stages load and store is then seen bit for bit.
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/system/system.h"
#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/vu.h"
#include "runtime/host/diag.h"
#include "tests/guest/render/render_test_support.h"
#include "tests/support/pack_file_notes.h"

namespace packet_kick_test {

using namespace render_test;

constexpr u32 PALETTE_A = 0x215340, PALETTE_B = 0x2153b0, MATRICES_SEND = 0x210b70;
constexpr u32 PARAMS_SEND = 0x210ab0, KICK = 0x20ec00, MORPH_BUILD = 0x20f860;
constexpr u32 SKIN_PAIRS = 0x20f1f0, SKIN_MORPHED = 0x20ee40, FIRST_TARGET = 0x20f4e0;
constexpr u32 ADD_TARGET = 0x20f680, PARAMS_RESET = 0x20eb10;
constexpr u32 INST = 0x5e0000, MATS = 0x5e1000, MESH = 0x5e4000, PACKETS = 0x5e4200;
constexpr u32 OBJ = 0x5e5000, PREBUILT = 0x5e6000, CTL = 0x5e7000, SETS = 0x5e7800;
// The controller's record of the morph record (state 0) and its target records.
constexpr u32 PART = 0x5e7400, TARGET_RECS = 0x5e7600;
constexpr u32 GROUPS = 0x600000, TARGETS = 0x640000, VERTS0 = 0x680000, VERTS1 = 0x6a0000;
constexpr u32 BATCH_TABLE = 0x6c0000, CHAIN0 = 0x6d0000, CHAIN1 = 0x6d1000;
constexpr u32 SPR = 0x70000000, RING = VIF1_RING | 0x20000000;
constexpr u32 VU0_DATA = 0x11004000;

// An end pair everywhere: lower NOP, upper NOP with the E bit.
void fill_end_pairs(int unit, u32 bytes) {
  for (u32 a = 0; a < bytes; a += 8) {
    const u32 lower = 0x8000033c, upper = 0x400002ff;
    std::memcpy(g_vu_code[unit] + a, &lower, 4);
    std::memcpy(g_vu_code[unit] + a + 4, &upper, 4);
  }
  vu_code_dirty[unit] = true;
}

u32 next_random(u32& s) {
  s = s * 1664525u + 1013904223u;
  return s;
}

class PacketKick : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    vu_page_table_use(nullptr, 0);
    fill_end_pairs(0, 0x1000);
    fill_end_pairs(1, 0x4000);
    init();
    begin(VIF1);
  }
  std::vector<Qword> ring_from(u32 at, u32 n) { return qwords(at, at + 16 * n); }
  // The morph record's targets with these weights and delta offsets, in order.
  void plant_weights(const std::vector<std::pair<f32, u32>>& weights) {
    put_u8(PART + guest::MORPH_PART_TARGETS, u8(weights.size()));
    put_u32(PART + guest::MORPH_PART_FIRST_TARGET, TARGET_RECS);
    for (u32 k = 0; k < weights.size(); ++k) {
      const u32 t = TARGET_RECS + guest::MORPH_TARGET_BYTES * k;
      put_f32(t + guest::MORPH_TARGET_WEIGHT, weights[k].first);
      put_u16(t + guest::MORPH_TARGET_DATA, u16(weights[k].second));
    }
  }
  // The words of a mesh's header the morph build reads: its VU1 double-buffer registers and its
  // scales.
  void plant_morph_header(u32 mesh) {
    put_u16(mesh + 58, 0x11);
    put_u16(mesh + 60, 0x22);
    put_u16(mesh + 62, 0x33);
    put_f32(mesh + 80, 2.0f);
    put_f32(mesh + 84, 4.0f);
    put_f32(mesh + 88, 8.0f);
  }
  // A morph record at PACKETS with its controller state 0.
  void plant_morph(u32 groups, u32 batches = 3) {
    put_u16(PACKETS, 1);
    put_u8(PACKETS + 2, 0);
    put_u8(PACKETS + 3, 0);
    put_u16(PACKETS + 6, u16(batches));
    put_u32(PACKETS + 16, BATCH_TABLE);
    put_u32(PACKETS + 20, GROUPS);
    put_u32(PACKETS + 24, TARGETS);
    put_u32(MESH + 100, 1);
    put_u32(MESH + 104, PACKETS);
    plant_morph_header(MESH);
    put_u32(CTL, 1);  // selector after construction
    put_u32(CTL + guest::MORPH_CTL_PARTS, PART);
    put_u32(CTL + guest::MORPH_CTL_PART_COUNT, 1);
    const u32 s = PART;
    put_u8(s + 2, 255);
    put_u8(s + guest::MORPH_PART_TARGETS, 0);
    put_u16(s + 4, u16(groups));
    put_words(s + 16, {VERTS0, VERTS1, CHAIN0, CHAIN1});
    u32 seed = 7;
    for (u32 i = 0; i < groups * 24; ++i) put_u32(GROUPS + 4 * i, next_random(seed));
    for (u32 i = 0; i < 0x8000; ++i) put_u32(TARGETS + 4 * i, next_random(seed));
    for (u32 i = 0; i < batches * 4; ++i) put_u32(BATCH_TABLE + 4 * i, 0xb0 + i);
  }
  // What the build leaves for group g when VU0 returns its registers unchanged: the fields
  // (F1..F6 raised by sums, when given) in the store order.
  static std::vector<u32> expected_group(u32 g, const s32* sums) {
    Reg128 q[6];
    for (u32 i = 0; i < 6; ++i) mem_load128(&q[i], g + 16 * i);
    s32 f[9][4];
    for (u32 k = 0; k < 4; ++k) {
      f[1][k] = q[0].h[k], f[2][k] = q[1].h[k], f[3][k] = q[2].h[k];
      f[4][k] = q[3].sh[k], f[5][k] = q[4].sh[k], f[6][k] = q[5].sh[k];
      f[7][k] = q[2].h[4 + k], f[8][k] = q[3].h[4 + k];
      if (sums != nullptr)
        for (u32 j = 0; j < 6; ++j) {
          const s64 v = s64(f[1 + j][k]) + sums[4 * j + k];
          f[1 + j][k] = s32(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
        }
    }
    return {u32(f[1][0]), u32(f[1][1]), u32(f[1][2]), u32(f[1][3]), u32(f[5][1]), u32(f[5][2]),
            u32(f[2][0]), u32(f[2][1]), u32(f[2][2]), u32(f[6][0]), u32(f[6][1]), u32(f[6][2]),
            u32(f[3][0]), u32(f[3][1]), u32(f[3][2]), u32(f[3][3]), u32(f[7][1]), u32(f[7][2]),
            u32(f[4][0]), u32(f[4][1]), u32(f[4][2]), u32(f[8][0]), u32(f[8][1]), u32(f[8][2])};
  }
  // The deltas of group i (0..) of the batch whose block starts at x, for pair count p.
  static void deltas(u32 x, u32 pairs, u32 i, s32 out[24]) {
    const u32 p = i / 2, side = i % 2;
    for (u32 j = 0; j < 3; ++j)
      for (u32 k = 0; k < 4; ++k) {
        out[4 * j + k] = s16(mem_load16(x + 48 * p + 16 * j + 2 * (4 * side + k)));
        out[12 + 4 * j + k] = s8(mem_load8(x + 48 * pairs + 24 * p + 8 * j + 4 * side + k));
      }
  }
  std::vector<u32> group_at(u32 a) {
    std::vector<u32> w(24);
    for (u32 i = 0; i < 24; ++i) w[i] = get_u32(a + 4 * i);
    return w;
  }
};

TEST_F(PacketKick, PaletteGroupsIntoTheScratchpad) {
  for (u32 i = 0; i < 5 * 16; ++i) put_u32(MATS + 4 * i, 0x100 + i);
  put_u16(INST + 68, 3);
  put_u16(INST + 70, 2);
  put_u32(INST + 76, MATS);
  put_u32(INST + 80, MATS + 3 * 64);
  put_u32(SPR + 3 * 64, 0xfeed);
  EXPECT_EQ(call<u32>(PALETTE_A, INST), SPR);
  for (u32 i = 0; i < 3 * 16; ++i) EXPECT_EQ(get_u32(SPR + 4 * i), 0x100 + i) << i;
  EXPECT_EQ(get_u32(SPR + 3 * 64), 0xfeedu);
  EXPECT_EQ(call<u32>(PALETTE_B, INST), SPR);
  for (u32 i = 0; i < 2 * 16; ++i) EXPECT_EQ(get_u32(SPR + 4 * i), 0x100 + 48 + i) << i;
  put_u16(INST + 68, 0);  // no matrices: nothing moves
  EXPECT_EQ(call<u32>(PALETTE_A, INST), SPR);
  EXPECT_EQ(get_u32(SPR), 0x100u + 48);
}

TEST_F(PacketKick, MatrixUploadsInChunksOf64) {
  for (u32 i = 0; i < 200 * 16; ++i) put_u32(SPR + 4 * i, 0x5000 + i);
  struct Case {
    s32 n;
    std::vector<std::pair<u32, u32>> headers;  // offset from P, word 3
    u32 end;
  } cases[] = {{100, {{0, 0x6c004028}, {4112, 0x6c904128}}, 6432},
               {64, {{0, 0x6c004028}}, 4112},
               {3, {{0, 0x6c0c4028}}, 16 + 192},
               {200, {{0, 0x6c004028}, {4112, 0x6c004128}}, 8224}};
  for (const Case& k : cases) {
    SetUp();
    for (u32 i = 0; i < 200 * 16; ++i) put_u32(SPR + 4 * i, 0x5000 + i);
    testing::internal::CaptureStderr();
    call<u32>(MATRICES_SEND, k.n, SPR, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.empty(), k.n <= 128) << k.n;
    const u32 p = RING + 16;
    u32 m = 0;
    for (auto [offset, word3] : k.headers) {
      EXPECT_EQ(get_qword(p + offset), (Qword{0x11000000, 0, 0, word3})) << k.n;
      const u32 count =
          k.headers.size() == 1 ? u32(k.n) : (offset == 0 ? 64 : u32(std::min(k.n, 128)) - 64);
      for (u32 i = 0; i < count * 16; i += 15)
        ASSERT_EQ(get_u32(p + offset + 16 + 4 * i), 0x5000 + m * 16 + i) << k.n << " " << i;
      m += count;
    }
    EXPECT_EQ(field(VIF1, FRAME_COMMIT), (k.end + 16) / 16) << k.n;
    EXPECT_EQ(get_u32(RING), 0x10000000u | (k.end / 16)) << k.n;
  }
}

TEST_F(PacketKick, ParameterUploadIs25Qwords) {
  for (u32 i = 0; i < 23 * 4; ++i) put_u32(0x4f5000 + 4 * i, 0x700 + i);
  call<u32>(PARAMS_SEND);
  EXPECT_EQ(get_u32(0x4f50ac), 0u);
  EXPECT_EQ(get_qword(RING), (Qword{0x10000018, 0, 0x11000000, 0x6c174001}));
  for (u32 i = 0; i < 23; ++i)
    EXPECT_EQ(get_qword(RING + 16 + 16 * i), get_qword(0x4f5000 + 16 * i));
  EXPECT_EQ(get_qword(RING + 16 * 24), (Qword{0x14000000, 0, 0, 0}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 25u);
}

TEST_F(PacketKick, RecordsSelectedByFlagsAndPass) {
  const u8 flags[] = {0x00, 0x02, 0x04, 0x06, 0x01, 0x00};
  const u16 kinds[] = {0, 0, 0, 0, 0, 2};
  for (u32 i = 0; i < 6; ++i) {
    put_u16(PACKETS + 32 * i, kinds[i]);
    put_u8(PACKETS + 32 * i + 3, flags[i]);
    put_u16(PACKETS + 32 * i + 4, u16(i + 1));
    put_u32(PACKETS + 32 * i + 12, PREBUILT + 0x100 * i);
  }
  put_u32(MESH + 100, 6);
  put_u32(MESH + 104, PACKETS);
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_EQ(ring_from(RING, 2),
            (std::vector<Qword>{{0x30000001, PREBUILT, 0x11000000, 0x14000002},
                                {0x30000005, PREBUILT + 0x400, 0x11000000, 0x14000002}}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 2u);
  call<u32>(KICK, MESH, OBJ, 7u);
  EXPECT_EQ(get_qword(RING + 32), (Qword{0x30000002, PREBUILT + 0x100, 0x11000000, 0x14000002}));
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 3u);
  // a packet that no longer lies in memory is skipped; no mesh draws nothing
  put_u32(PACKETS + 12, 0x01fffff0);
  put_u16(PACKETS + 4, 2);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[model] packet"), std::string::npos);
  call<u32>(KICK, 0u, OBJ, 0u);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 4u);
  // nor is one at address 0 (a record whose offset stayed 0): no reference to it is built
  put_u32(PACKETS + 12, 0);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[model] packet at 00000000 names no data"),
            std::string::npos);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 5u);  // packet 4 only
  EXPECT_EQ(get_qword(RING + 16 * 4), (Qword{0x30000005, PREBUILT + 0x400, 0x11000000, 0x14000002}));
}

// A mesh a pack holds, of the bytes its pack read (noted as the resource directory notes them),
// whose records were changed after it was bound: a packet in those bytes is sent; one that runs
// past their end, one past them in memory, and one before the mesh are not (one line each),
// though guest memory holds them all.
TEST_F(PacketKick, OnlyAPacketInsideItsMeshsBytesIsSent) {
  constexpr u32 MESH_BYTES = PREBUILT + 0x200 - MESH;
  guest::res_bytes_note(3, MESH, MESH_BYTES);
  const struct {
    u32 address;
    u16 qwc;
  } packets[] = {{PREBUILT, 2},
                 {MESH + MESH_BYTES - 16, 2},
                 {MESH + MESH_BYTES + 0x1000, 1},
                 {MESH - 0x100, 1}};
  for (u32 i = 0; i < std::size(packets); ++i) {
    put_u16(PACKETS + 32 * i, 0);
    put_u8(PACKETS + 32 * i + 3, 0);
    put_u16(PACKETS + 32 * i + 4, packets[i].qwc);
    put_u32(PACKETS + 32 * i + 12, packets[i].address);
  }
  put_u32(MESH + 100, std::size(packets));
  put_u32(MESH + 104, PACKETS);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 1u);
  EXPECT_EQ(get_qword(RING), (Qword{0x30000002, PREBUILT, 0x11000000, 0x14000002}));
  for (u32 i = 1; i < std::size(packets); ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "[model] packet at %08x does not lie in its mesh, skipped\n",
                  packets[i].address);
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

// The packets the frame sends after a mesh's take VIF1's unpack settings as the game's packets
// leave them (the cycle plain, no addition) and expect no command waiting for data: a packet that
// leaves the cycle or the mode changed, or whose last command's data passes its quadwords, is
// not sent (one line each); one that changes the cycle and puts it back is.
TEST_F(PacketKick, OnlyAPacketThatLeavesVif1AtRestIsSent) {
  const u32 unpack2 = vif_unpack_v4_32(2, 500);
  const struct {
    std::vector<Qword> data;
    const char* fault;  // nullptr: sent
  } packets[] = {
      {{{0x01000d34, 0, 0, 0}}, "holds VIF codes that leave VIF1's unpack cycle or mode changed"},
      {{{0x05000001, 0, 0, 0}}, "holds VIF codes that leave VIF1's unpack cycle or mode changed"},
      {{{0x01000404, 0, 0, unpack2}, {1, 2, 3, 4}}, "holds a VIF code whose data passes"},
      {{{0x01000204, 0, 0x01000404, unpack2}, {1, 2, 3, 4}, {5, 6, 7, 8}}, nullptr},
  };
  guest::res_bytes_note(3, MESH, PREBUILT + 0x1000 - MESH);
  for (u32 i = 0; i < std::size(packets); ++i) {
    const u32 at = PREBUILT + 0x100 * i;
    for (u32 q = 0; q < packets[i].data.size(); ++q) put_qword(at + 16 * q, packets[i].data[q]);
    put_u16(PACKETS + 32 * i, 0);
    put_u8(PACKETS + 32 * i + 3, 0);
    put_u16(PACKETS + 32 * i + 4, u16(packets[i].data.size()));
    put_u32(PACKETS + 32 * i + 12, at);
  }
  put_u32(MESH + 100, std::size(packets));
  put_u32(MESH + 104, PACKETS);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), 1u);
  EXPECT_EQ(get_qword(RING), (Qword{0x30000003, PREBUILT + 0x300, 0x11000000, 0x14000002}));
  for (u32 i = 0; i < std::size(packets); ++i) {
    if (packets[i].fault == nullptr) continue;
    char line[160];
    std::snprintf(line, sizeof line, "[model] packet at %08x %s", PREBUILT + 0x100 * i,
                  packets[i].fault);
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
}

TEST_F(PacketKick, ADrawReachesVu1AndVu0) {
  for (u32 i = 0; i < 3 * 16; ++i) put_u32(MATS + 4 * i, 0x300 + i);
  put_u16(INST + 68, 3);
  put_u32(INST + 76, MATS);
  for (u32 i = 0; i < 23 * 4; ++i) put_u32(0x4f5000 + 4 * i, 0x700 + i);
  // a pre-built packet that unpacks one qword to VU1 qword 500
  put_qword(PREBUILT, {0, 0, 0x01000101, vif_unpack_v4_32(1, 500)});
  put_qword(PREBUILT + 16, {0xa1, 0xa2, 0xa3, 0xa4});
  put_u16(PACKETS, 0);
  put_u16(PACKETS + 4, 2);
  put_u32(PACKETS + 12, PREBUILT);
  put_u32(MESH + 100, 1);
  put_u32(MESH + 104, PACKETS);
  const u32 spr = call<u32>(PALETTE_A, INST);
  call<u32>(MATRICES_SEND, 3, spr, 1u);
  call<u32>(PARAMS_SEND);
  call<u32>(KICK, MESH, OBJ, 0u);
  for (u32 q = 0; q < 12; ++q) {
    const Qword want = {0x300 + 4 * q, 0x301 + 4 * q, 0x302 + 4 * q, 0x303 + 4 * q};
    EXPECT_EQ(qword(g_vu_data[0] + 16 * q), want) << q;
  }
  end(VIF1);
  for (u32 q = 0; q < 12; ++q)
    EXPECT_EQ(vu_qword(1, 40 + q),
              (Qword{0x300 + 4 * q, 0x301 + 4 * q, 0x302 + 4 * q, 0x303 + 4 * q}))
        << q;
  for (u32 q = 0; q < 23; ++q)
    EXPECT_EQ(vu_qword(1, 1 + q),
              (Qword{0x700 + 4 * q, 0x701 + 4 * q, 0x702 + 4 * q, q == 10 ? 0 : 0x703 + 4 * q}))
        << q;
  EXPECT_EQ(vu_qword(1, 500), (Qword{0xa1, 0xa2, 0xa3, 0xa4}));
}

TEST_F(PacketKick, MorphRecordAlternatesBuffers) {
  plant_morph(2);
  put_u32(OBJ + 12, CTL);
  call<u32>(KICK, MESH, OBJ, 0u);
  // BASE, OFFSET, ITOP and MSCAL 5 behind FLUSH, then the call of chain 1
  EXPECT_EQ(ring_from(RING, 3),
            (std::vector<Qword>{{0x10000001, 0, 0x11000000, 0},
                                {0x03000011, 0x02000022, 0x04000033, 0x14000005},
                                {0x50000000, CHAIN1, 0, 0}}));
  EXPECT_EQ(get_u8(PART + 2), 1u);
  EXPECT_EQ(get_u32(CTL), 0u);
  EXPECT_EQ(group_at(VERTS1), expected_group(GROUPS, nullptr));
  // the next build fills buffer 0
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_EQ(get_qword(RING + 16 * 5), (Qword{0x50000000, CHAIN0, 0, 0}));
  EXPECT_EQ(get_u8(PART + 2), 0u);
  EXPECT_EQ(get_u32(CTL), 1u);
  EXPECT_EQ(group_at(VERTS0 + 96), expected_group(GROUPS + 96, nullptr));
  // a draw object without a morph controller skips the record
  put_u32(OBJ + 12, 0);
  const u32 committed = field(VIF1, FRAME_COMMIT);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[model] morph"), std::string::npos);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), committed);
  EXPECT_EQ(get_u32(0), 0u);
  // a record whose buffer is the current one is linked again, not rebuilt
  put_u32(CTL, 0);
  put_u32(VERTS0, 0xdead);
  call<u32>(MORPH_BUILD, MESH, PACKETS, CTL);
  EXPECT_EQ(get_qword(RING + 16 * 8), (Qword{0x50000000, CHAIN0, 0, 0}));
  EXPECT_EQ(get_u32(CTL), 1u);
  EXPECT_EQ(get_u32(VERTS0), 0xdeadu);
}

// A morph record whose state has no chains (the controller refused it) is skipped.
TEST_F(PacketKick, MorphRecordWithoutChainsIsSkipped) {
  plant_morph(2);
  put_u32(OBJ + 12, CTL);
  put_words(PART + 24, {0, 0});
  const u32 committed = field(VIF1, FRAME_COMMIT);
  testing::internal::CaptureStderr();
  call<u32>(KICK, MESH, OBJ, 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[model] morph record without buffers"),
            std::string::npos);
  EXPECT_EQ(field(VIF1, FRAME_COMMIT), committed);
  EXPECT_EQ(get_u32(CTL), 1u);  // no build: the selector is untouched
}

// A morph record naming a state past its controller's one (index 1 or 2): the states the
// controller made hold none of it, so the record is skipped: nothing is written where those
// states would lie, no chain is called from there and nothing is sent.
TEST_F(PacketKick, MorphRecordNamingAnotherStateIsSkipped) {
  for (const u8 index : {1, 2}) {
    SCOPED_TRACE(index);
    SetUp();
    plant_morph(2);
    put_u32(OBJ + 12, CTL);
    put_u8(PACKETS + 2, index);
    for (u32 w = 32; w < 96; w += 4) put_u32(PART + w, 0xbbbbbbbb);  // behind the one state
    const u32 committed = field(VIF1, FRAME_COMMIT);
    testing::internal::CaptureStderr();
    call<u32>(KICK, MESH, OBJ, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[model] morph record 0 names state " + std::to_string(index) +
                       ", not its own, skipped\n");
    EXPECT_EQ(field(VIF1, FRAME_COMMIT), committed) << "nothing sent";
    for (u32 w = 32; w < 96; w += 4) EXPECT_EQ(get_u32(PART + w), 0xbbbbbbbbu) << w;
    EXPECT_EQ(get_u32(CTL), 1u) << "no build";
  }
}

// What the build reads of a record is held at each draw to the bytes of the resource holding it
// (a named part's removal leaves the record's words 0; its block may hold them): vertex groups,
// batch table or target data that do not lie there skip the record, and nothing is built.
TEST_F(PacketKick, MorphRecordWhoseDataDoesNotLieInItsBytesIsSkipped) {
  const struct {
    const char* what;
    std::function<void(PacketKick&)> plant;
    const char* fault;  // nullptr: built
  } cases[] = {
      {"as planted", [](PacketKick&) {}, nullptr},
      {"groups word 0", [](PacketKick& t) { t.put_u32(PACKETS + 20, 0); },
       "its vertex groups do not lie in its bytes"},
      {"batch table word 0", [](PacketKick& t) { t.put_u32(PACKETS + 16, 0); },
       "its batch table does not lie in its bytes"},
      {"target data word 0", [](PacketKick& t) { t.put_u32(PACKETS + 24, 0); },
       "its target data does not lie in its bytes"},
      {"groups in a resource one byte short of them",
       [](PacketKick&) { guest::res_bytes_note(3, GROUPS, 2 * 96 - 1); },
       "its vertex groups do not lie in its bytes"},
      {"groups in a resource that holds them",
       [](PacketKick&) { guest::res_bytes_note(3, GROUPS, 2 * 96); }, nullptr},
      {"target data in a resource one byte short of its second target's blocks",
       [](PacketKick&) { guest::res_bytes_note(3, TARGETS, 48 * 3 + 36 * 4 - 1); },
       "its target data does not lie in its bytes"},
      {"target data in a resource that holds its blocks",
       [](PacketKick&) { guest::res_bytes_note(3, TARGETS, 48 * 3 + 36 * 4); }, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    host::diag_limits_reset();
    guest::res_bytes_forget(3);
    plant_morph(2);
    plant_weights({{0.5f, 0}, {0.25f, 16}});  // the second's first block 144 bytes in
    put_u32(OBJ + 12, CTL);
    k.plant(*this);
    const u32 committed = field(VIF1, FRAME_COMMIT);
    testing::internal::CaptureStderr();
    call<u32>(KICK, MESH, OBJ, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.fault == nullptr) {
      EXPECT_EQ(err.find("[model]"), std::string::npos) << err;
      EXPECT_EQ(get_u32(CTL), 0u) << "built";
    } else {
      EXPECT_EQ(err, std::string("[model] morph record 0: ") + k.fault + ", skipped\n");
      EXPECT_EQ(field(VIF1, FRAME_COMMIT), committed) << "nothing sent";
      EXPECT_EQ(get_u32(CTL), 1u) << "no build";
    }
  }
  guest::res_bytes_forget(3);
}

// A morph mesh as a pack's resource, as its file gives it (offsets), bound by a model object's
// binding, its morph controller built on the holder, and drawn by the packet kick: one record of
// two batches (4 and 2 vertices: 8 vertex slots, two vertex groups) with two targets. A record
// that names a packet, a first vertex, groups, target data or a state outside the mesh's bytes or
// its controller's states is refused by the binding (its line), the controller takes no mesh of
// it nor does the draw object, and the draw sends nothing; the sound one binds, its chains send
// only the mesh's packets and the controller's buffers, and it draws as a planted one does.
TEST_F(PacketKick, AMorphMeshIsHeldToItsBytesFromItsBinding) {
  constexpr u32 M = 0x700000, BYTES = 0x500, HOLDER = 0x5e8000, ANIM_HOLDER = 0x5e8040;
  constexpr u32 MORPH = 0x5e8100, BIND_OBJ = 0x5e9000, OUT_COUNT = 0x5e8200;
  constexpr u32 RECORD = M + 0x100, BATCH = M + 0x140, HEAP_BOTTOM = 0x399a60;
  const struct {
    const char* what;
    std::function<void(PacketKick&)> plant;
    const char* fault;  // nullptr: bound
  } cases[] = {
      {"sound", [](PacketKick&) {}, nullptr},
      {"its last vertex at its buffers' end", [](PacketKick& t) { t.put_u32(BATCH + 16 + 4, 6); },
       nullptr},
      {"its groups ending where it ends",
       [](PacketKick& t) { t.put_u32(RECORD + 20, BYTES - 192); }, nullptr},
      {"a packet 1 MiB past the mesh",
       [](PacketKick& t) { t.put_u32(BATCH + 12, 0x100000 + 0x180); },
       "a morph batch's packet passes its bytes"},
      {"a packet running past its end",
       [](PacketKick& t) { t.put_u32(BATCH + 16 + 8, (BYTES - 0x1a0) / 16 + 1); },
       "a morph batch's packet passes its bytes"},
      {"a first vertex past its buffer", [](PacketKick& t) { t.put_u32(BATCH + 16 + 4, 8); },
       "a morph batch's vertices pass its record's buffers"},
      {"groups past the mesh", [](PacketKick& t) { t.put_u32(RECORD + 20, BYTES - 191); },
       "a morph record's vertex groups pass its bytes"},
      {"no groups", [](PacketKick& t) { t.put_u32(RECORD + 20, 0); },
       "a morph record's vertex groups pass its bytes"},
      {"target data past the mesh", [](PacketKick& t) { t.put_u32(RECORD + 24, BYTES - 287); },
       "a morph record's target data passes its bytes"},
      {"state index 1 of a one-state controller", [](PacketKick&) { mem_store8(RECORD + 2, 1); },
       "a morph record names another's state"},
      {"state index 2 of a one-state controller", [](PacketKick&) { mem_store8(RECORD + 2, 2); },
       "a morph record names another's state"},
      {"a batch table past the mesh", [](PacketKick& t) { t.put_u32(RECORD + 16, BYTES - 16); },
       "a morph record's batch table passes its bytes"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    host::diag_limits_reset();
    guest::res_bytes_forget(3);
    put_u32(HEAP_BOTTOM, 0x1000000);
    for (u32 a = M; a < M + BYTES + 0x100; a += 4) put_u32(a, 0);
    put_u32(M + 100, 1);
    put_u32(M + 104, 0x10);  // the record at +0x100
    plant_morph_header(M);
    put_u16(RECORD, 1);
    put_u16(RECORD + 6, 2);
    put_u16(RECORD + 8, 2);
    put_u16(RECORD + 10, 16);
    put_words(RECORD + 16, {0x140, 0x200, 0x300});
    put_words(BATCH, {4, 0, 2, 0x180, 2, 4, 1, 0x1a0});
    u32 seed = 3;
    for (u32 a = M + 0x180; a < M + 0x1b0; a += 4) put_u32(a, next_random(seed));
    for (u32 a = M + 0x200; a < M + BYTES; a += 4) put_u32(a, next_random(seed));
    k.plant(*this);
    const u32 groups = get_u32(RECORD + 20);
    guest::res_bytes_note(3, M, BYTES, guest::RES_CLASS_MESH);
    test::plant_holder(HOLDER, guest::RES_CLASS_MESH, M);
    test::plant_holder(ANIM_HOLDER, guest::res_type_class(guest::MODEL_ANIM_TYPE), 0);
    testing::internal::CaptureStderr();
    call<u32>(0x2331b0, BIND_OBJ, M, 0u, 0u, 0u, OUT_COUNT, OUT_COUNT + 4);
    call<u32>(0x2167b0, MORPH, ANIM_HOLDER, HOLDER);
    call<u32>(0x209440, OBJ, 0u, HOLDER, 0u);  // the draw object on the holder
    put_u32(OBJ + 12, MORPH);
    const u32 committed = field(VIF1, FRAME_COMMIT);
    call<u32>(KICK, get_u32(OBJ + guest::MDRAW_MESH), OBJ, 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.fault != nullptr) {
      EXPECT_EQ(err, std::string("[model] mesh at 00700000 refused: ") + k.fault + "\n");
      EXPECT_EQ(get_u32(OBJ + guest::MDRAW_MESH), 0u) << "the draw object takes no mesh";
      EXPECT_EQ(get_u16(M + 6), 0) << "not prepared";
      EXPECT_EQ(get_u32(MORPH + guest::MORPH_CTL_MESH), 0u) << "the controller takes no mesh";
      EXPECT_EQ(get_u32(MORPH + guest::MORPH_CTL_PART_COUNT), 0u);
      EXPECT_EQ(get_u32(MORPH + guest::MORPH_CTL_PARTS), 0u);
      EXPECT_EQ(field(VIF1, FRAME_COMMIT), committed) << "nothing sent";
      continue;
    }
    EXPECT_EQ(err.find("[model]"), std::string::npos) << err;
    ASSERT_EQ(get_u16(M + 6), 1) << "prepared";
    ASSERT_EQ(get_u32(OBJ + guest::MDRAW_MESH), M);
    ASSERT_EQ(get_u32(MORPH + guest::MORPH_CTL_MESH), M);
    const u32 state = get_u32(MORPH + guest::MORPH_CTL_PARTS);
    ASSERT_NE(state, 0u);
    const u32 verts = get_u32(state + guest::MORPH_PART_VERTS);
    EXPECT_EQ(get_u16(state + guest::MORPH_PART_GROUPS), 2);
    // Every reference of both chains: the mesh's packets or the controller's buffers.
    for (u32 b = 0; b < 2; ++b) {
      const u32 chain = get_u32(state + guest::MORPH_PART_CHAIN0 + 4 * b);
      std::vector<Qword> refs;
      for (u32 t = chain;; t += 16) {
        const Qword tag = get_qword(t);
        if (tag[0] == 0x60000000) break;
        ASSERT_EQ(tag[0] >> 28, 3u) << "a ref tag";
        refs.push_back(tag);
      }
      ASSERT_EQ(refs.size(), 4u);
      const u32 buffer = get_u32(state + guest::MORPH_PART_BUF0 + 4 * b);
      EXPECT_EQ(refs[0][1], buffer);
      EXPECT_EQ(refs[1][0] & 0xffff, 2u);
      EXPECT_EQ(refs[1][1], M + 0x180);
      EXPECT_EQ(refs[2][1], buffer + 48 * (get_u32(BATCH + 16 + 4) / 2));
      EXPECT_EQ(refs[3][1], M + 0x1a0);
      for (const Qword& r : refs) {
        const u64 lo = r[1], hi = lo + 16 * u64(r[0] & 0xffff);
        EXPECT_TRUE((lo >= M && hi <= M + BYTES) || (lo >= verts && hi <= verts + 48 * 8))
            << std::hex << lo << ".." << hi;
      }
    }
    // Drawn as a planted record is: the call of chain 1, its vertices built into buffer 1.
    EXPECT_EQ(ring_from(RING, 3),
              (std::vector<Qword>{{0x10000001, 0, 0x11000000, 0},
                                  {0x03000011, 0x02000022, 0x04000033, 0x14000005},
                                  {0x50000000, get_u32(state + guest::MORPH_PART_CHAIN1), 0, 0}}));
    ASSERT_EQ(get_u32(RECORD + 20), M + groups) << "relocated";
    for (u32 g = 0; g < 2; ++g)
      EXPECT_EQ(group_at(get_u32(state + guest::MORPH_PART_BUF1) + 96 * g),
                expected_group(M + groups + 96 * g, nullptr))
          << g;
  }
  guest::res_bytes_forget(3);
}

TEST_F(PacketKick, NinetyGroupsWithoutTargets) {
  plant_morph(90, 5);
  call<u32>(MORPH_BUILD, MESH, PACKETS, CTL);
  for (u32 g = 0; g < 90; ++g)
    ASSERT_EQ(group_at(VERTS1 + 96 * g), expected_group(GROUPS + 96 * g, nullptr)) << g;
  EXPECT_EQ(get_u32(VERTS1 + 96 * 90), 0u);  // nothing past the groups
  // the batches used the three buffers in turn; the batch table went to the free one
  EXPECT_EQ(group_at(SPR + 0x2000), expected_group(GROUPS + 96 * 80, nullptr));
  for (u32 i = 0; i < 20; ++i) EXPECT_EQ(get_u32(SPR + 4 * i), 0xb0 + i) << i;
}

TEST_F(PacketKick, FiftyGroupsWithTargets) {
  struct Case {
    std::vector<std::pair<f32, u32>> weights;
  } cases[] = {{{{0.5f, 16}}}, {{{0.5f, 16}, {0.25f, 32}}}};
  for (const Case& k : cases) {
    SetUp();
    plant_morph(50);
    const std::vector<std::pair<f32, u32>>& weights = k.weights;
    plant_weights(weights);
    put_u8(0x399294, 1);
    call<u32>(MORPH_BUILD, MESH, PACKETS, CTL);
    // VU0 hands the deltas back unchanged, so the sums are those of the last target
    const u32 d = weights.back().second;
    const u32 first_block = TARGETS + 48 * (3 * d / 16);
    for (u32 g = 0; g < 50; ++g) {
      const u32 batch = g / 40, i = g % 40, n = batch == 0 ? 40 : 10;
      s32 sums[24];
      deltas(first_block + 1440 * batch, ((n + 3) & ~3u) / 2, i, sums);
      ASSERT_EQ(group_at(VERTS1 + 96 * g), expected_group(GROUPS + 96 * g, sums))
          << weights.size() << " targets, group " << g;
    }
    // weight vectors: (2/127) / scale times the weight, and the weight
    const f32 unit = f32_from_bits(0x3c810204);
    EXPECT_EQ(get_f32(SPR + 0x3f00), (1.0f / 2.0f) * unit * 0.5f);
    EXPECT_EQ(get_f32(SPR + 0x3f04), (1.0f / 4.0f) * unit * 0.5f);
    EXPECT_EQ(get_f32(SPR + 0x3f0c), 0.5f);
    EXPECT_EQ(get_f32(VU0_DATA + 16 * 248 + 8), 0.125f);
    EXPECT_EQ(get_u32(VU0_DATA + 16 * 248 + 12), 0x3c810204u);
    EXPECT_EQ(get_f32(VU0_DATA + 16 * 249 + 4), 4.0f);
    EXPECT_EQ(get_u8(0x399294), 0u);
    // With one target, batch 2's block came by the deferred transfer of batch 1 (the groups
    // above show it); the last batch leaves an empty one behind (7 = trunc(12 x 10 / 16)).
    if (weights.size() == 1) {
      EXPECT_EQ(get_u32(SPR + 0xff0), SPR);
      EXPECT_EQ(get_u32(SPR + 0xff4), first_block + 1440 + 48 * 7);
      EXPECT_EQ(get_u32(SPR + 0xff8), 0u);
    }
  }
}

TEST_F(PacketKick, VuZeroSetUpOncePerDraw) {
  plant_morph(2);
  put_u32(MESH + 108, SETS);
  put_words(SETS + 32, {0x5, 0, 0, 0x80000000});  // matrices 0, 2 and 127
  for (u32 i = 0; i < 128 * 16; ++i) put_u32(SPR + 4 * i, 0x9000 + i);
  std::memset(g_vu_data[0], 0, 0x1000);
  call<u32>(PARAMS_RESET);
  call<u32>(MORPH_BUILD, MESH, PACKETS, CTL);
  const u32 mats[] = {0, 2, 127};
  for (u32 m = 0; m < 3; ++m)
    for (u32 r = 0; r < 4; ++r) {
      const u32 w = 0x9000 + 16 * mats[m] + 4 * r;
      EXPECT_EQ(vu_qword(0, 4 * m + r), (Qword{w, w + 1, w + 2, w + 3})) << m << r;
    }
  EXPECT_EQ(vu_qword(0, 12), (Qword{0, 0, 0, 0}));
  EXPECT_EQ(get_f32(VU0_DATA + 16 * 248), 0.5f);
  // without a new draw's reset the matrices are not loaded again
  std::memset(g_vu_data[0], 0, 0x1000);
  call<u32>(MORPH_BUILD, MESH, PACKETS, CTL);
  EXPECT_EQ(vu_qword(0, 0), (Qword{0, 0, 0, 0}));
}

TEST_F(PacketKick, StagesLoadAndStoreTheirRegisterTables) {
  plant_morph(4);
  // skinning without sums: 4 groups in place
  std::vector<std::vector<u32>> want;
  for (u32 g = 0; g < 4; ++g) want.push_back(expected_group(GROUPS + 96 * g, nullptr));
  call<u32>(SKIN_PAIRS, GROUPS, 2u, GROUPS);
  for (u32 g = 0; g < 4; ++g) EXPECT_EQ(group_at(GROUPS + 96 * g), want[g]) << g;
  // the target stages: first target's deltas become the sums; with saturating addition
  plant_morph(4);
  call<u32>(FIRST_TARGET, TARGETS, 2u);
  for (u32 g = 0; g < 4; ++g) {
    s32 d[24];
    deltas(TARGETS, 2, g, d);
    for (u32 i = 0; i < 24; ++i)
      ASSERT_EQ(s32(get_u32(SPR + 0x3000 + 96 * g + 4 * i)), d[i]) << g << " " << i;
  }
  call<u32>(ADD_TARGET, TARGETS + 0x400, 2u);
  s32 sums[24];
  deltas(TARGETS + 0x400, 2, 1, sums);
  sums[0] = 0x7fffffff;  // F1 lane 0 saturates
  for (u32 i = 0; i < 24; ++i) put_u32(SPR + 0x3000 + 96 + 4 * i, u32(sums[i]));
  const std::vector<u32> w1 = expected_group(GROUPS + 96, sums);
  put_u32(SPR + 0xff8, 0);
  call<u32>(SKIN_MORPHED, GROUPS, 2u, GROUPS);
  EXPECT_EQ(group_at(GROUPS + 96), w1);
  EXPECT_EQ(s32(get_u32(GROUPS + 96)), 0x7fffffff);
}

}  // namespace packet_kick_test
