// The guest fixture with a recorder in place of the GIF: what the DMAC and the VIFs hand to
// PATH2, PATH3 and the GS privileged registers is kept for the test to inspect, and the VIF1
// output FIFO hands out the quadwords a test puts in it.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"

namespace test {

using Qword = std::array<u32, 4>;

// VU instruction words: the upper NOP (with the E bit), the lower NOP.
constexpr u32 UNOP = 0x000002ff, UNOP_E = 0x400002ff, LNOP = 0x8000033c;

struct GifRecord {
  std::vector<Qword> path1;  // quadwords submitted by XGKICK
  std::vector<Qword> path2;  // quadwords pushed
  std::vector<Qword> path3;  // quadwords written
  std::vector<std::string> events;  // order of flushes, releases, masks, submits
  std::vector<std::pair<u32, u64>> priv_writes;
  std::vector<u32> priv_reads;
  std::vector<Qword> fifo;  // waiting in the VIF1 output FIFO, first out first
  std::vector<u32> fifo_reads;  // quadwords asked of it, per read
};
inline GifRecord gif_rec;

// A quadword of host memory.
inline Qword qword_at(const void* p) {
  Qword q;
  std::memcpy(q.data(), p, 16);
  return q;
}

// The recorder in place of the GIF, emptied.
inline void install_gif_recorder() {
  gif_rec = {};
  gif_link.submit = [](int path, const void* q, u32 count) {
    gif_rec.events.push_back("submit" + std::to_string(path) + ":" + std::to_string(count));
    if (path == 1)
      for (u32 i = 0; i < count; ++i)
        gif_rec.path1.push_back(qword_at(static_cast<const u8*>(q) + 16 * i));
    return count;
  };
  gif_link.path2_push = [](const void* q) { gif_rec.path2.push_back(qword_at(q)); };
  gif_link.path2_flush = [] {
    gif_rec.events.push_back("flush@" + std::to_string(gif_rec.path2.size()) + "/" +
                             std::to_string(vu_stats.vu0_starts + vu_stats.vu1_starts));
  };
  gif_link.path3_write = [](const void* q, u32 count) {
    for (u32 i = 0; i < count; ++i)
      gif_rec.path3.push_back(qword_at(static_cast<const u8*>(q) + 16 * i));
  };
  gif_link.path3_release = [] { gif_rec.events.push_back("release"); };
  gif_link.set_mskpath3 = [](u32 bit) { gif_rec.events.push_back("msk" + std::to_string(bit)); };
  gif_link.priv_write = [](u32 a, u64 v) { gif_rec.priv_writes.push_back({a, v}); };
  gif_link.priv_read = [](u32 a) {
    gif_rec.priv_reads.push_back(a);
    return u64(0xfeedface00000000ull | a);
  };
  gif_link.fifo_read = [](void* dst, u32 qwords) {
    gif_rec.fifo_reads.push_back(qwords);
    const u32 n = std::min<u32>(qwords, u32(gif_rec.fifo.size()));
    if (n) std::memcpy(dst, gif_rec.fifo.data(), size_t(n) * 16);
    gif_rec.fifo.erase(gif_rec.fifo.begin(), gif_rec.fifo.begin() + n);
    return n;
  };
}

class DmaTest : public GuestTest {
 public:
  void SetUp() override {
    GuestTest::SetUp();
    install_gif_recorder();
  }

  static Qword qword(const void* p) { return qword_at(p); }

  void put_qword(u32 a, const Qword& q) { put_words(a, {q[0], q[1], q[2], q[3]}); }
  // A DMA tag: id, quadword count, address, IRQ and SPR bits, and the upper two words.
  void put_tag(u32 a, u32 id, u32 qwc, u32 addr, bool irq = false, u32 w2 = 0, u32 w3 = 0) {
    put_words(a, {(id << 28) | (irq ? 0x80000000u : 0) | (qwc & 0xffff), addr, w2, w3});
  }
  // Data quadwords whose first word identifies them.
  void put_ids(u32 a, std::initializer_list<u32> ids) {
    for (u32 id : ids) {
      put_qword(a, {id, ~id, id * 3, 0x5a5a0000u | id});
      a += 16;
    }
  }
  static std::vector<u32> ids_of(const std::vector<Qword>& qs) {
    std::vector<u32> out;
    for (const Qword& q : qs) out.push_back(q[0]);
    return out;
  }

  // Channel registers through the guest's own stores.
  void chan_write(int ch, u32 offset, u32 v) { mem_store32(dma_channel_base(ch) + offset, v); }
  u32 chan_read(int ch, u32 offset) { return mem_load32(dma_channel_base(ch) + offset); }
  void dma_enable() { mem_store32(D_CTRL, 1); }

  // Feeds 32-bit words to a VIF as DMA blocks (padded with NOPs to whole quadwords).
  void vif_words(int unit, std::vector<u32> words) {
    while (words.size() % 4) words.push_back(0);
    vif_feed(unit, words.data(), u32(words.size() / 4), 0);
  }
  u32 vu_data_word(int unit, u32 qw, int j) {
    u32 v;
    std::memcpy(&v, g_vu_data[unit] + 16 * qw + 4 * j, 4);
    return v;
  }
  Qword vu_qword(int unit, u32 qw) { return qword(g_vu_data[unit] + 16 * qw); }
  // Instruction pairs {lower, upper} into a unit's code memory from pair index `at`.
  void put_vu_code(int unit, u32 at, std::initializer_list<std::pair<u32, u32>> pairs) {
    for (const auto& [lower, upper] : pairs) {
      std::memcpy(g_vu_code[unit] + 8 * at, &lower, 4);
      std::memcpy(g_vu_code[unit] + 8 * at + 4, &upper, 4);
      ++at;
    }
    vu_code_dirty[unit] = true;
  }
};

}  // namespace test
