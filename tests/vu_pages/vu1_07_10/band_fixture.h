// VU1 pages 7 to 10 as the game runs them (the VU1 program fixture: images in code memory beside
// NOP pairs with the E bit, the run loop, GIF path 1 recorded). Each run is made twice, once
// through the page functions (MAC flags off, as the run loop sets them for programs without
// status-flag instructions) and once interpreted from the same state; the two must agree on
// everything but the MAC and status flags, so every test also checks the joins between the page
// functions and the interpreter.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/vu_pages/vu1_program.h"
#include "vu_pages/verify/vu_page_images.h"

namespace band710 {

using namespace vu1_program;

// Content hashes of the band, by page.
constexpr u64 P7_CLIP_TAIL = 0x62b4171317c0d47f, P7_TWO_STREAM = 0x6d271620791dd129;
constexpr u64 P7_PLANE_DISPATCH = 0xc7f7a1739722cf35, P7_LIT_STRIP = 0xd84faa3448dff033;
constexpr u64 P7_BLEND = 0xdbb417625597bc63;
constexpr u64 P8_PACKET_DISPATCH = 0x0098cac142f3f53b, P8_PALETTE = 0x199f680cab3115e4;
constexpr u64 P8_INSTANCED = 0x20a327741c7031be, P8_PAIR_POSITIONS = 0x2d661ae3fe95d2b8;
constexpr u64 P8_PACKET_TEXTURED = 0x77dc67b1e49b2bc1, P8_PACKET_LIGHT = 0x984c7335f44e0966;
constexpr u64 P8_EDGE_CLASSIFY = 0xbd991950a14d09d6, P8_PACKET_ONLY = 0xd995811cd4d28bd5;
constexpr u64 P9_MESH = 0x182ba60d6a2e4db6, P9_LIGHT_LOOP = 0x1a859413f4ae5158;
constexpr u64 P9_PLANES = 0x212430606fae4168, P9_PAIR_TAIL = 0x8d08b05a93f01e82;
constexpr u64 P10_MESH_END = 0x1dc2c90e8b631a75, P10_COPY_POINT = 0x2d87bc17664f11b2;
constexpr u64 P10_GATHER = 0x5c24dc4933564546, P10_STRIP = 0xf20a577c51c217c6;

constexpr u32 FLT_MAX_BITS = 0x7f7fffff;

// Everything a run can change, for comparing two runs.
struct Vu1Snapshot {
  f32 vf[32][4];
  u32 vi[32];
  f32 acc[4];
  f32 p;
  std::vector<u8> data;
  std::vector<std::vector<u32>> kicks;
};

class Vu1Band : public Vu1Program {
 protected:
  using Vu1Program::load;
  void load(std::initializer_list<std::pair<u8, u64>> pages) {
    for (auto [page, hash] : pages) load(page, hash);
  }

  Vu1Snapshot capture() const {
    Vu1Snapshot s;
    std::memcpy(s.vf, vu1_vf, sizeof s.vf);
    std::memcpy(s.vi, vu1_vi, sizeof s.vi);
    std::memcpy(s.acc, vu1_acc, sizeof s.acc);
    s.p = vu_saved_p[1];
    s.data.assign(g_vu_data[1], g_vu_data[1] + VU1_MEM_SIZE);
    s.kicks = kicks;
    return s;
  }
  void restore(const Vu1Snapshot& s) {
    std::memcpy(vu1_vf, s.vf, sizeof s.vf);
    std::memcpy(vu1_vi, s.vi, sizeof s.vi);
    std::memcpy(vu1_acc, s.acc, sizeof s.acc);
    vu_saved_p[1] = s.p;
    std::memcpy(g_vu_data[1], s.data.data(), VU1_MEM_SIZE);
    kicks = s.kicks;
  }
  static void expect_same(const Vu1Snapshot& pages, const Vu1Snapshot& interp, bool flags) {
    EXPECT_EQ(std::memcmp(pages.vf, interp.vf, sizeof pages.vf), 0) << "vf registers";
    for (int r = 0; r < 32; ++r) {
      if (!flags && (r == VU_REG_MAC || r == VU_REG_STATUS)) continue;
      EXPECT_EQ(pages.vi[r], interp.vi[r]) << "control register " << r;
    }
    EXPECT_EQ(std::memcmp(pages.acc, interp.acc, sizeof pages.acc), 0) << "ACC";
    EXPECT_EQ(f32_bits(pages.p), f32_bits(interp.p)) << "P";
    EXPECT_TRUE(pages.data == interp.data) << "data memory";
    EXPECT_TRUE(pages.kicks == interp.kicks) << "GIF packets";
  }

  // Runs from `start` interpreted and, from the same state, through the page functions; leaves
  // the page functions' result and returns their outcome.
  Outcome run(u32 start) {
    const Vu1Snapshot before = capture();
    run_interpreted(start);
    const Vu1Snapshot interp = capture();
    restore(before);
    const Outcome out = Vu1Program::run(start);
    expect_same(capture(), interp, vu_flags_needed[1]);
    return out;
  }

  bool qw_zero(u32 qw) const {
    return !word(qw, 0) && !word(qw, 1) && !word(qw, 2) && !word(qw, 3);
  }
  // Whether kick k sent the qwords quadwords from data quadword qw.
  bool kicked(size_t k, u32 qw, u32 qwords) const {
    return k < kicks.size() && kicks[k].size() == 4 * size_t(qwords) &&
           std::memcmp(kicks[k].data(), g_vu_data[1] + 16 * qw, 16 * qwords) == 0;
  }
};

// Values as the VU converts them.
inline u32 ftoi4(f32 v) { return u32(s32(v * 16.0f)); }
inline u32 ftoi0(f32 v) { return u32(s32(v)); }
inline u32 sext16(u32 v) { return u32(s32(s16(u16(v)))); }

}  // namespace band710
