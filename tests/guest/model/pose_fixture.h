// The pose tests' fixture: the animation runtime fixture with a stand-in for VU0 program 1 (its
// pages hold zeros and run page functions here: the box routine at 0 computes the transformed
// box, the bone routine at 0x1b0 gives local frame + parent pose, the socket routine at 0x860
// gives pose + offset and pose + world), program 1's record in the VU0 program table, and the
// DMA channels answered by a stand-in that records the register writes: the scratchpad's
// (copied out) and the VIF0 transfers that the program selection starts.
#pragma once
#include <algorithm>
#include <vector>

#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/model/anim_runtime_fixture.h"

namespace model_test {

struct BoneRun {
  u32 count;                   // VU0 data quadword 0, word 0
  std::vector<f32> weights;    // sample r's weight (+64)
  std::vector<u32> finals;     // sample r's flag (+76)
  f32 local_w3;                // vf6.w: marks the bone's local frame
};

inline std::vector<BoneRun> g_bone_runs;
inline u32 g_begin_runs = 0, g_socket_runs = 0;

inline void pose_page0(VuRunState* s, VuStep* step) {
  const u32 pc = step->pc * 8;
  if (pc == 0x0) {  // box transform
    for (u32 k = 0; k < 8; ++k) {
      const f32 p[3] = {s->vf[(k & 1) ? 6 : 5][0], s->vf[(k & 2) ? 6 : 5][1], s->vf[(k & 4) ? 6 : 5][2]};
      for (u32 l = 0; l < 3; ++l) {
        const f32 v = p[0] * s->vf[1][l] + p[1] * s->vf[2][l] + p[2] * s->vf[3][l] + s->vf[4][l];
        s->vf[7][l] = std::min(s->vf[7][l], v);
        s->vf[8][l] = std::max(s->vf[8][l], v);
      }
    }
  } else if (pc == 0x180) {
    ++g_begin_runs;
  } else if (pc == 0x1b0) {
    BoneRun run;
    std::memcpy(&run.count, s->data, 4);
    for (u32 r = 0; r < run.count; ++r) {
      f32 w;
      u32 fl;
      std::memcpy(&w, s->data + 16 * (1 + 5 * r + 4), 4);
      std::memcpy(&fl, s->data + 16 * (1 + 5 * r + 4) + 12, 4);
      run.weights.push_back(w);
      run.finals.push_back(fl);
    }
    run.local_w3 = s->vf[6][3];
    g_bone_runs.push_back(run);
    for (u32 r = 0; r < 4; ++r)
      for (u32 l = 0; l < 4; ++l) s->vf[15 + r][l] = s->vf[3 + r][l] + s->vf[11 + r][l];
  }
  step->steps += 1;
  step->done = 1;
}

inline void pose_page4(VuRunState* s, VuStep* step) {
  if (step->pc * 8 == 0x860) {
    ++g_socket_runs;
    for (u32 r = 0; r < 4; ++r)
      for (u32 l = 0; l < 4; ++l) {
        s->vf[17 + r][l] = s->vf[1 + r][l] + s->vf[5 + r][l] * s->vf[31][l];
        s->vf[13 + r][l] = s->vf[1 + r][l] + s->vf[9 + r][l];
      }
  }
  step->steps += 1;
  step->done = 1;
}

struct SprWrite {
  u32 address;
  u32 value;
  bool operator==(const SprWrite&) const = default;
};
inline std::vector<SprWrite> g_spr_writes;

// A VIF0 transfer started on channel 0, with the scratchpad word that publishes the pose table
// at that moment.
struct Vif0Send {
  u32 madr, qwc, table_word;
  bool operator==(const Vif0Send&) const = default;
};
inline std::vector<Vif0Send> g_vif0_sends;
inline u32 g_vif0_madr = 0, g_vif0_qwc = 0;

inline bool spr_read(u32, u64* v) { return *v = 0, true; }
inline bool spr_write(u32 a, u64 v) {
  if (a == 0x10008010) g_vif0_madr = u32(v);
  if (a == 0x10008020) g_vif0_qwc = u32(v);
  if (a == 0x10008000 && (v & 0x100) != 0)
    g_vif0_sends.push_back({g_vif0_madr, g_vif0_qwc, mem_load32(0x399d2c)});
  if ((a & 0xfffff000) != 0x1000d000) return true;
  g_spr_writes.push_back({a, u32(v)});
  if (a == 0x1000d000 && (v & 0x100) != 0) {
    u32 madr = 0, sadr = 0, qwc = 0;
    for (const SprWrite& w : g_spr_writes) {
      if (w.address == 0x1000d010) madr = w.value;
      if (w.address == 0x1000d080) sadr = w.value;
      if (w.address == 0x1000d020) qwc = w.value;
    }
    for (u32 i = 0; i < 16 * qwc; i += 4)
      mem_store32(madr + i, mem_load32(0x70000000 + ((sadr + i) & 0x3fff)));
  }
  return true;
}

constexpr u32 TABLE = 0x70000000;
// VU0 program 1's record (its packet and size) and the number of the program VU0 holds.
constexpr u32 VU0_PROGRAM1 = 0x35d100 + 16, VU0_PROGRAM_HELD = 0x399200;
constexpr u32 PROGRAM1_PACKET = 0x0e4000, PROGRAM1_QWORDS = 0x87;

class PoseTest : public AnimRuntime {
 protected:
  void SetUp() override {
    AnimRuntime::SetUp();
    g_bone_runs.clear();
    g_begin_runs = g_socket_runs = 0;
    g_spr_writes.clear();
    g_vif0_sends.clear();
    g_vif0_madr = g_vif0_qwc = 0;
    static const u8 zeros[512] = {};
    static VuPageEntry pages[2];
    pages[0] = {0, 0, vu_page_hash(zeros), pose_page0};
    pages[1] = {0, 4, vu_page_hash(zeros), pose_page4};
    std::memset(g_vu_code[0], 0, VU0_MEM_SIZE);
    vu_page_table_use(pages, 2);
    vu_code_dirty[0] = true;
    io_handlers.reg_read64 = spr_read;
    io_handlers.reg_write = spr_write;
    put_u32(VU0_PROGRAM1 + 4, PROGRAM1_PACKET);
    put_u16(VU0_PROGRAM1 + 8, PROGRAM1_QWORDS);
    put_u32(VU0_PROGRAM_HELD, 0xffffffff);
  }
  // Program 1 was sent to VU0 once (its packet, from guest memory), with the pose table word
  // as given, and is now the one VU0 holds.
  void expect_program1_sent(u32 table_word) {
    EXPECT_EQ(g_vif0_sends, (std::vector<Vif0Send>{{PROGRAM1_PACKET, PROGRAM1_QWORDS, table_word}}));
    EXPECT_EQ(get_u32(VU0_PROGRAM_HELD), 1u);
  }
  void TearDown() override {
    vu_page_table_use(nullptr, 0);
    AnimRuntime::TearDown();
  }
  test::Vec4 table_row(u32 entry, u32 row) { return get_vec4(TABLE + 64 * entry + 16 * row); }
};

}  // namespace model_test
