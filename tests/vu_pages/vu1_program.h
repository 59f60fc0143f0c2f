// A VU1 microprogram as the game runs it: chosen page images in VU1 code memory, every other
// pair a NOP with the E bit (so leaving the loaded pages ends the run one pair later, and the end
// pc shows where control went), VU1 data memory and registers, VIF1's TOP and ITOP, and the GIF
// path-1 packets that XGKICK sends. Runs go through the run loop and its page lookup; the lookup
// here keys each loaded page by the hash of the image actually loaded, so a page whose listing
// does not reproduce its content hash still runs as its page function. A run can also be made
// with every page interpreted, or with the game's own page table.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"
#include "vu_pages/verify/vu_page_images.h"

namespace vu1_program {

constexpr f32 FLT_MAX_F = 3.4028235e38f;

// Words of the instructions that tests plant in code memory (stand-ins for code of pages that
// are not loaded).
namespace op {
constexpr u32 NOP_UPPER = 0x000002ff;
constexpr u32 END_UPPER = 0x400002ff;  // NOP with the E bit
constexpr u32 lower(u32 code, u32 dest, u32 t, u32 s, u32 low) {
  return (code << 25) | (dest << 21) | (t << 16) | (s << 11) | low;
}
constexpr u32 jr(u32 is) { return lower(0x24, 0, 0, is, 0); }
constexpr u32 b(u32 at, u32 target) { return lower(0x20, 0, 0, 0, (target - at - 1) & 0x7ff); }
constexpr u32 iaddiu(u32 it, u32 is, u32 imm) {
  return lower(0x08, (imm >> 11) & 15, it, is, imm & 0x7ff);
}
// ILW / ISW of field mask dest (x = 8) at imm(vi[is]).
constexpr u32 ilw(u32 dest, u32 it, u32 imm, u32 is) {
  return lower(0x04, dest, it, is, imm & 0x7ff);
}
constexpr u32 isw(u32 dest, u32 it, u32 imm, u32 is) {
  return lower(0x05, dest, it, is, imm & 0x7ff);
}
constexpr u32 sq(u32 fs, u32 imm, u32 it) { return lower(0x01, 15, it, fs, imm & 0x7ff); }
constexpr u32 FSAND_VI01_0 = 0x2c010000u;  // a status-flag instruction
}  // namespace op

struct Outcome {
  u32 pc;      // where the program ended (TPC)
  u32 steps;   // pairs executed
  u64 cycles;  // cycles the program took
};

using Qword = std::array<u32, 4>;

inline Qword fq(f32 x, f32 y, f32 z, f32 w) {
  return {f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w)};
}

class Vu1Program : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    reset();
    recording = &kicks;
    gif_link.submit = [](int path, const void* qwords, u32 count) -> u32 {
      if (recording && path == 1) {
        std::vector<u32> words(4 * size_t(count));
        std::memcpy(words.data(), qwords, 16 * size_t(count));
        recording->push_back(words);
      }
      return count;
    };
  }
  void TearDown() override {
    recording = nullptr;
    gif_link_reset();
    vu_page_table_use(nullptr, 0);
    GuestTest::TearDown();
  }

  // Fresh units and VIF1 TOP/ITOP, data memory zero, code memory all filler, no page loaded, no
  // kick recorded (also for a test that tries several programs in turn).
  void reset() {
    vu_reset();
    table.clear();
    loaded.clear();
    game_table = false;
    use_table();
    for (u32 pair = 0; pair < VU1_MEM_SIZE / 8; ++pair) plant(pair, VU_LOWER_NOP, op::END_UPPER);
    std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
    vu1_vf[0][3] = 1.0f;
    vif_state[1].top = vif_state[1].itop = 0;
    kicks.clear();
  }

  // Loads the page image of (page, hash) and lets the run loop find its function.
  const VuPageImage& load(u8 page, u64 hash) {
    const VuPageImage* img = vu_page_image_find(1, page, hash);
    EXPECT_NE(img, nullptr) << std::hex << hash;
    if (!img) return *vu_page_images;
    std::memcpy(g_vu_code[1] + 512 * size_t(page), img->image, 512);
    vu_code_dirty[1] = true;
    unload(page);  // another content in the same page replaces the one loaded before
    table.push_back({1, page, vu_page_hash(img->image), img->fn, img->code});
    loaded.push_back(img);
    use_table();
    return *img;
  }
  // From now on the run loop looks pages up in the game's own page table (by content hash), as
  // the game does, instead of by the images loaded.
  void use_game_table() {
    game_table = true;
    use_table();
  }
  // How many rows of the game's page table hold VU1 (page, hash); each must name the function of
  // the image built for it.
  static int table_rows(const VuPageImage& img) {
    int rows = 0;
    for (u32 k = 0; k < vu_page_table_count; ++k) {
      const VuPageEntry& t = vu_page_table[k];
      if (t.unit == img.unit && t.page == img.page && t.hash == img.hash) {
        ++rows;
        EXPECT_EQ(t.fn, img.fn);
      }
    }
    return rows;
  }
  // A translated content as the game finds it: its image reproduces its hash, the game's page
  // table holds one row for it with its function, and with the content in code memory the run
  // loop's lookup picks that function.
  void expect_in_game_table(u8 page, u64 hash) {
    SCOPED_TRACE(testing::Message() << "page " << int(page) << " " << std::hex << hash);
    const VuPageImage* img = vu_page_image_find(1, page, hash);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->hash_matched);
    EXPECT_EQ(vu_page_hash(img->image), hash);
    EXPECT_EQ(table_rows(*img), 1);
    use_game_table();
    load(page, hash);
    vu1_start(0);
    EXPECT_EQ(vu_page_slots[1][page], img->fn);
  }
  // A pair planted in a loaded page changes its content: the page is no longer the one loaded.
  void plant(u32 pair, u32 lower, u32 upper = op::NOP_UPPER) {
    std::memcpy(g_vu_code[1] + 8 * size_t(pair), &lower, 4);
    std::memcpy(g_vu_code[1] + 8 * size_t(pair) + 4, &upper, 4);
    vu_code_dirty[1] = true;
    if (unload(u8(pair / 64))) use_table();
  }
  // A subroutine stand-in at `pair` for calls through bal vi15: counts the calls in vi14 and
  // records, for call n, the pair called at data word (500 + n).x and the return pair at
  // (400 + n).x.
  void subroutine(u32 pair) {
    plant(pair, op::iaddiu(14, 14, 1));
    plant(pair + 1, op::iaddiu(13, 0, pair));
    plant(pair + 2, op::isw(8, 13, 500, 14));
    plant(pair + 3, op::jr(15));
    plant(pair + 4, op::isw(8, 15, 400, 14));
  }
  // The calls recorded by the stand-ins: (pair called, return pair) in order.
  std::vector<std::pair<u32, u32>> calls() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 n = 1; n <= vu1_vi[14]; ++n) out.push_back({word(500 + n, 0), word(400 + n, 0)});
    return out;
  }
  // A status-flag instruction somewhere in code memory makes the run loop keep every MAC flag.
  void flags_on(bool on = true) {
    if (on)
      plant(2040, op::FSAND_VI01_0);
    else
      plant(2040, VU_LOWER_NOP, op::END_UPPER);
  }

  void set_top(u32 top, u32 itop = 0) {
    vif_state[1].top = top;
    vif_state[1].itop = itop;
  }

  // Runs from `start` (a continue passes the pc where the last run ended) and checks that every
  // loaded page ran as its page function.
  Outcome run(u32 start) {
    const Outcome out = execute(start);
    for (const VuPageImage* img : loaded)
      EXPECT_EQ(vu_page_slots[1][img->page], img->fn) << "page " << int(img->page);
    return out;
  }
  Outcome resume() { return run(vu_saved_pc[1]); }
  // The same run with every page interpreted: no page function is looked up.
  Outcome run_interpreted(u32 start) {
    static const VuPageEntry no_pages[1] = {};
    vu_page_table_use(no_pages, 0);
    const Outcome out = execute(start);
    use_table();
    return out;
  }

  // One call of a page function from `pc`, as the run loop makes it, with MAC flags of tracked
  // slots off unless flags_on; `budget` pairs before the step limit. The step record it leaves.
  VuStep call(const VuPageImage& page, u32 pc, bool tracked_flags = false, u32 budget = 100000) {
    VuRunState& s = call_state(tracked_flags);
    VuStep step{};
    step.pc = pc;
    step.steps = VU_STEP_LIMIT - budget;
    page.fn(&s, &step);
    return step;
  }

  // ---- registers and data memory ----
  void set_vf(int r, f32 x, f32 y, f32 z, f32 w) {
    vu1_vf[r][0] = x, vu1_vf[r][1] = y, vu1_vf[r][2] = z, vu1_vf[r][3] = w;
  }
  void set_vfw(int r, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(vu1_vf[r], v, 16);
  }
  void set_acc(f32 x, f32 y, f32 z, f32 w) {
    vu1_acc[0] = x, vu1_acc[1] = y, vu1_acc[2] = z, vu1_acc[3] = w;
  }
  f32 vf(int r, int l) const { return vu1_vf[r][l]; }
  u32 vfw(int r, int l) const { return f32_bits(vu1_vf[r][l]); }
  f32 acc(int l) const { return vu1_acc[l]; }
  u32& vi(int r) { return vu1_vi[r]; }
  u32 word(u32 qw, int l) const {
    u32 w;
    std::memcpy(&w, g_vu_data[1] + 16 * size_t(qw & 1023) + 4 * size_t(l), 4);
    return w;
  }
  f32 fword(u32 qw, int l) const { return f32_from_bits(word(qw, l)); }
  Qword qword(u32 qw) const { return {word(qw, 0), word(qw, 1), word(qw, 2), word(qw, 3)}; }
  void put(u32 qw, u32 x, u32 y, u32 z, u32 w) {
    const u32 v[4] = {x, y, z, w};
    std::memcpy(g_vu_data[1] + 16 * size_t(qw & 1023), v, 16);
  }
  void putf(u32 qw, f32 x, f32 y, f32 z, f32 w) {
    put(qw, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w));
  }
  // Each word of data quadword qw, with what and qw in the message.
  void expect_qw(u32 qw, u32 x, u32 y, u32 z, u32 w, const char* what = "") {
    EXPECT_EQ(word(qw, 0), x) << what << " qw " << qw;
    EXPECT_EQ(word(qw, 1), y) << what << " qw " << qw;
    EXPECT_EQ(word(qw, 2), z) << what << " qw " << qw;
    EXPECT_EQ(word(qw, 3), w) << what << " qw " << qw;
  }
  void expect_qwf(u32 qw, f32 x, f32 y, f32 z, f32 w, const char* what = "") {
    expect_qw(qw, f32_bits(x), f32_bits(y), f32_bits(z), f32_bits(w), what);
  }
  // A GIF tag with EOP: nloop loops of nreg PACKED registers follow it.
  void gif_tag(u32 qw, u32 nloop, u32 nreg = 1) { put(qw, nloop | 0x8000, nreg << 28, 0, 0); }
  // Distinct recognisable contents for n quadwords from qw on (address wraps).
  void fill(u32 qw, u32 n, u32 tag) {
    for (u32 i = 0; i < n; ++i)
      put(qw + i, tag + 16 * i, tag + 16 * i + 1, tag + 16 * i + 2, tag + 16 * i + 3);
  }
  Qword filled(u32 i, u32 tag) const {
    return {tag + 16 * i, tag + 16 * i + 1, tag + 16 * i + 2, tag + 16 * i + 3};
  }
  Qword vf_bits(int r) const { return {vfw(r, 0), vfw(r, 1), vfw(r, 2), vfw(r, 3)}; }

  // Runs the page function one pair at a time from `pc` until control leaves the page or the
  // program ends; the pcs of the pairs that queued a MAC flag value, in the order they ran.
  std::vector<u32> mac_pushes(const VuPageImage& page, u32 pc, bool tracked_flags) {
    VuRunState& s = call_state(tracked_flags);
    VuStep step{};
    step.pc = pc;
    std::vector<u32> out;
    for (int n = 0; n < 1000 && !step.done && (step.pc & 2047) >> 6 == page.page; ++n) {
      const u32 at = step.pc & 2047;
      step.steps = VU_STEP_LIMIT - 1;  // exactly one pair
      page.fn(&s, &step);
      // a value queued by this pair falls due four cycles after it
      for (s32 k = 0; k < s.flag_queue_count; ++k) {
        const VuFlagEntry& e = s.flag_queue[(s.flag_queue_head + k) % s32(VU_FLAG_QUEUE)];
        if (e.kind == 0 && e.due == s.cycle + 3) {
          out.push_back(at);
          break;
        }
      }
    }
    return out;
  }

  VuRunState& prepare() {
    vu1_vf[0][0] = vu1_vf[0][1] = vu1_vf[0][2] = 0.0f;
    vu1_vf[0][3] = 1.0f;
    VuRunState& s = state;
    std::memset(&s, 0, sizeof s);
    s.vf = vu1_vf;
    s.vi = vu1_vi;
    s.acc = vu1_acc;
    s.data = g_vu_data[1];
    s.data_qwords = VU1_MEM_SIZE / 16;
    s.code = g_vu_code[1];
    s.code_instrs = VU1_MEM_SIZE / 8;
    s.unit = 1;
    s.p = vu_saved_p[1];
    s.next_event = VU_NO_EVENT;
    return s;
  }
  // The run state for calls of page functions as the run loop makes them: the flag registers
  // loaded, MAC flags of tracked slots off unless tracked_flags.
  VuRunState& call_state(bool tracked_flags) {
    VuRunState& s = prepare();
    s.mac = vu1_vi[VU_REG_MAC];
    s.status = vu1_vi[VU_REG_STATUS];
    s.clip = vu1_vi[VU_REG_CLIP];
    s.skip_mac_flags = tracked_flags ? 0 : 1;
    return s;
  }
  std::vector<Qword> snapshot() const {
    std::vector<Qword> out(VU1_MEM_SIZE / 16);
    for (u32 q = 0; q < out.size(); ++q) out[q] = qword(q);
    return out;
  }

  VuRunState state{};
  std::vector<std::vector<u32>> kicks;  // GIF path 1, one entry per kick

 private:
  // One run through the run loop, ended as a start ends (Q and P written back).
  Outcome execute(u32 start) {
    VuRunState& s = prepare();
    const u64 before = vu_stats.instrs;
    vu_run(&s, start);
    if (s.q_pending) vu1_vi[VU_REG_Q] = f32_bits(s.q_pending_value);
    vu_saved_p[1] = s.p_pending ? s.p_pending_value : s.p;
    return {vu1_vi[VU_REG_TPC], u32(vu_stats.instrs - before), s.cycle - 64};
  }
  bool unload(u8 page) {
    std::erase_if(table, [&](const VuPageEntry& e) { return e.page == page; });
    return std::erase_if(loaded, [&](const VuPageImage* p) { return p->page == page; }) != 0;
  }
  void use_table() {
    if (game_table || table.empty())
      vu_page_table_use(nullptr, 0);
    else
      vu_page_table_use(table.data(), u32(table.size()));
  }

  std::vector<VuPageEntry> table;
  std::vector<const VuPageImage*> loaded;
  bool game_table = false;
  static inline std::vector<std::vector<u32>>* recording = nullptr;
};

}  // namespace vu1_program
