// VU1 pages 7 to 10 as the game runs them (the VU1 page fixture: images in code memory beside
// NOP pairs with the E bit, vu1_start, GIF path 1 recorded). Each run is made twice, once through
// the page functions (MAC flags off, as the run loop sets them for programs without status-flag
// instructions) and once interpreted from the same state; the two must agree on everything but the
// MAC and status flags, so every test also checks the joins between the page functions and the
// interpreter.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/vu_pages/vu1_fixture.h"
#include "vu_pages/verify/vu_page_images.h"

namespace band710 {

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
  std::vector<std::vector<u32>> packets;
};

class Vu1Band : public test::Vu1Pages {
 protected:
  VuPageFn translated[32] = {};  // the page functions of the loaded pages

  void SetUp() override {
    Vu1Pages::SetUp();
    reset();
  }
  void TearDown() override {
    gif_link_reset();
    vu_page_table_use(nullptr, 0);
    Vu1Pages::TearDown();
  }
  // Fresh units, data memory and packet record, code memory of NOP pairs with the E bit.
  void reset() {
    vu_reset();
    vu_work_begin();
    vu_page_table_use(nullptr, 0);
    std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
    for (u32 i = 0; i < VU1_MEM_SIZE / 8; ++i)
      pair(i, test::vu1w::LOWER_NOP, test::vu1w::UPPER_END);
    for (VuPageFn& fn : translated) fn = nullptr;
    vif_state[1].top = vif_state[1].itop = 0;
    packets.clear();
  }

  void load(u8 page, u64 hash) {
    Vu1Pages::load(page, hash);
    const VuPageImage* img = vu_page_image_find(1, page, hash);
    translated[page] = img ? img->fn : nullptr;
  }
  void load(std::initializer_list<std::pair<u8, u64>> pages) {
    for (auto [page, hash] : pages) load(page, hash);
  }

  Vu1Snapshot snapshot() const {
    Vu1Snapshot s;
    std::memcpy(s.vf, vu1_vf, sizeof s.vf);
    std::memcpy(s.vi, vu1_vi, sizeof s.vi);
    std::memcpy(s.acc, vu1_acc, sizeof s.acc);
    s.p = vu_saved_p[1];
    s.data.assign(g_vu_data[1], g_vu_data[1] + VU1_MEM_SIZE);
    s.packets = packets;
    return s;
  }
  void restore(const Vu1Snapshot& s) {
    std::memcpy(vu1_vf, s.vf, sizeof s.vf);
    std::memcpy(vu1_vi, s.vi, sizeof s.vi);
    std::memcpy(vu1_acc, s.acc, sizeof s.acc);
    vu_saved_p[1] = s.p;
    std::memcpy(g_vu_data[1], s.data.data(), VU1_MEM_SIZE);
    packets = s.packets;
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
    EXPECT_TRUE(pages.packets == interp.packets) << "GIF packets";
  }

  // Runs from pair index through the page functions and, from the same state, interpreted;
  // leaves the page functions' result and returns the final pc.
  u32 run(u32 index) {
    const Vu1Snapshot before = snapshot();
    static const VuPageEntry no_pages[1] = {};
    vu_page_table_use(no_pages, 0);
    vu1_start(index * 8);
    const Vu1Snapshot interp = snapshot();
    restore(before);
    vu_page_table_use(nullptr, 0);
    vu1_start(index * 8);
    for (u32 page = 0; page < 32; ++page)  // the loaded pages ran as their page functions
      EXPECT_EQ(vu_page_slots[1][page], translated[page]) << "page " << page;
    expect_same(snapshot(), interp, vu_flags_needed[1]);
    return vu1_vi[VU_REG_TPC];
  }

  void set_acc(f32 x, f32 y, f32 z, f32 w) {
    vu1_acc[0] = x, vu1_acc[1] = y, vu1_acc[2] = z, vu1_acc[3] = w;
  }
  bool qw_zero(u32 qw) const { return !dw(qw, 0) && !dw(qw, 1) && !dw(qw, 2) && !dw(qw, 3); }

  // A GIF tag with EOP: nloop loops of nreg PACKED registers follow it.
  using Vu1Pages::gif_tag;
  void gif_tag(u32 qw, u32 nloop, u32 nreg) { putw(qw, nloop | 0x8000, nreg << 28, 0, 0); }
  // Whether kick k sent the qwords quadwords from data quadword qw.
  bool kicked(size_t k, u32 qw, u32 qwords) const {
    return k < packets.size() && packets[k].size() == 4 * size_t(qwords) &&
           std::memcmp(packets[k].data(), g_vu_data[1] + 16 * qw, 16 * qwords) == 0;
  }
};

// Values as the VU converts them.
inline u32 ftoi4(f32 v) { return u32(s32(v * 16.0f)); }
inline u32 ftoi0(f32 v) { return u32(s32(v)); }
inline u32 sext16(u32 v) { return u32(s32(s16(u16(v)))); }

}  // namespace band710
