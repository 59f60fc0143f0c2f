// VU1 started as the game starts it (vu1_start), with translated page images loaded into code
// memory and every other pair a NOP pair with the E bit, so that a program leaving the loaded
// pages ends two pairs after the index it went to. GIF path 1 packets are recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"
#include "vu_pages/verify/vu_page_images.h"

namespace test {

// Words of the few instructions that tests place beside the translated pages (stand-ins for
// code in pages that are not translated).
namespace vu1w {
constexpr u32 UPPER_NOP = 0x000002ff, UPPER_END = 0x400002ff, LOWER_NOP = VU_LOWER_NOP;
constexpr u32 lower(u32 op, u32 dest, u32 t, u32 s, u32 low) {
  return (op << 25) | (dest << 21) | (t << 16) | (s << 11) | low;
}
constexpr u32 jr(u32 is) { return lower(0x24, 0, 0, is, 0); }
constexpr u32 b(u32 at, u32 target) { return lower(0x20, 0, 0, 0, (target - at - 1) & 0x7ff); }
constexpr u32 iaddiu(u32 it, u32 is, u32 imm) {
  return lower(0x08, (imm >> 11) & 15, it, is, imm & 0x7ff);
}
// ILW / ISW of field mask dest (x = 8) at imm(vi[is]).
constexpr u32 ilw(u32 dest, u32 it, u32 imm, u32 is) { return lower(0x04, dest, it, is, imm & 0x7ff); }
constexpr u32 isw(u32 dest, u32 it, u32 imm, u32 is) { return lower(0x05, dest, it, is, imm & 0x7ff); }
constexpr u32 sq(u32 fs, u32 imm, u32 it) { return lower(0x01, 15, it, fs, imm & 0x7ff); }
}  // namespace vu1w

class Vu1Pages : public GuestTest {
 protected:
  static inline std::vector<std::vector<u32>> packets;  // GIF path 1, one entry per kick

  void SetUp() override {
    GuestTest::SetUp();
    vu_page_table_use(nullptr, 0);
    std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
    for (u32 i = 0; i < VU1_MEM_SIZE / 8; ++i) pair(i, vu1w::LOWER_NOP, vu1w::UPPER_END);
    packets.clear();
    gif_link.submit = [](int path, const void* qwords, u32 count) -> u32 {
      if (path == 1) {
        packets.emplace_back(4 * size_t(count));
        std::memcpy(packets.back().data(), qwords, 16 * size_t(count));
      }
      return count;
    };
  }

  // The translated image of (page, hash) into its page of code memory.
  void load(u8 page, u64 hash) {
    const VuPageImage* img = vu_page_image_find(1, page, hash);
    ASSERT_NE(img, nullptr) << std::hex << hash;
    std::memcpy(g_vu_code[1] + 512 * page, img->image, 512);
    vu_code_dirty[1] = true;
  }
  void pair(u32 index, u32 lower, u32 upper = vu1w::UPPER_NOP) {
    std::memcpy(g_vu_code[1] + 8 * index, &lower, 4);
    std::memcpy(g_vu_code[1] + 8 * index + 4, &upper, 4);
    vu_code_dirty[1] = true;
  }
  // Runs from pair index; returns the final pc.
  u32 run(u32 index) {
    vu1_start(index * 8);
    return vu1_vi[VU_REG_TPC];
  }
  u32 end_pc() const { return vu1_vi[VU_REG_TPC]; }

  // Registers.
  void set(int r, f32 x, f32 y, f32 z, f32 w) {
    vu1_vf[r][0] = x, vu1_vf[r][1] = y, vu1_vf[r][2] = z, vu1_vf[r][3] = w;
  }
  void setw(int r, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(vu1_vf[r], v, 16);
  }
  f32 f(int r, int lane) const { return vu1_vf[r][lane]; }
  u32 w(int r, int lane) const { return f32_bits(vu1_vf[r][lane]); }
  u32& vi(int r) { return vu1_vi[r]; }
  f32 acc(int lane) const { return vu1_acc[lane]; }

  // Data memory, in quadwords.
  void put(u32 qw, f32 x, f32 y, f32 z, f32 w) { putw(qw, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w)); }
  void putw(u32 qw, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(g_vu_data[1] + 16 * (qw & 1023), v, 16);
  }
  u32 dw(u32 qw, int lane) const {
    u32 v;
    std::memcpy(&v, g_vu_data[1] + 16 * (qw & 1023) + 4 * lane, 4);
    return v;
  }
  f32 df(u32 qw, int lane) const { return f32_from_bits(dw(qw, lane)); }
  void expect_qw(u32 qw, u32 x, u32 y, u32 z, u32 w, const char* what = "") {
    EXPECT_EQ(dw(qw, 0), x) << what << " qw " << qw;
    EXPECT_EQ(dw(qw, 1), y) << what << " qw " << qw;
    EXPECT_EQ(dw(qw, 2), z) << what << " qw " << qw;
    EXPECT_EQ(dw(qw, 3), w) << what << " qw " << qw;
  }
  void expect_qwf(u32 qw, f32 x, f32 y, f32 z, f32 w, const char* what = "") {
    expect_qw(qw, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w), what);
  }

  // A GIF tag: nloop quadwords of one PACKED register follow it; EOP set.
  void gif_tag(u32 qw, u32 nloop) { putw(qw, nloop | 0x8000, 0x10000000, 0, 0); }
};

}  // namespace test
