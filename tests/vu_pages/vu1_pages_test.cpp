// The VU1 page contents of pages 0 to 2 as a whole: their rows in the page table and the run
// loop's choice of them by content, and their MAC flags while the run loop keeps tracked flags
// off (no status-flag instruction in code memory): then only the slots that always compute flags
// queue them (FMAC slots marked so, and OPMULA/OPMSUB, which always do). The harness checks
// everything else against the interpreter but cannot see this, since the interpreter always
// computes flags. A start from their set-up stops at the step limit as the interpreter does.
#include <algorithm>
#include <functional>

#include "tests/vu_pages/vu1_program.h"

namespace vu1_pages {

using namespace vu1_program;

class Vu1LowPages : public Vu1Program {};

constexpr u64 CONTENTS[3][8] = {
    {0x23bebd2758202f68, 0x26ae9cca8530e65f, 0x6b00ad84ccd05e36, 0x8c732e9ff144a761,
     0xa33b541593212ba4, 0xaec2e778f754517f, 0xbfde49b7b9bebd8c, 0xd8df2fc585c5a422},
    {0x38001062982ba291, 0x4fa03c3b092f7359, 0x6f0634395c3b7402, 0x8cb9009f186546fb,
     0x8f7b9956dd0c37d7, 0xcb57afa9d2db81df, 0xdf5ffd47330c47e9, 0xe5ac455ac8229fdf},
    {0x1a77dbf24b91e9d7, 0x3c2f48d626a7d6cb, 0x59de463c618da929, 0x73794f26db2e2dc3,
     0xa185a0a9a1eb2dc6, 0xb12e3ad06d3a125d, 0xc3be5d693cd69abd, 0xe8bb0d6e71d97cf1}};
// The two contents whose listings do not reproduce their content hash.
constexpr u64 UNMATCHED[] = {0x8c732e9ff144a761, 0xdf5ffd47330c47e9};

TEST_F(Vu1LowPages, EveryContentHasItsPageTableRow) {
  for (u8 page = 0; page < 3; ++page)
    for (u64 hash : CONTENTS[page]) {
      SCOPED_TRACE(testing::Message() << std::hex << hash);
      const VuPageImage* img = vu_page_image_find(1, page, hash);
      ASSERT_NE(img, nullptr);
      u32 rows = 0;
      for (u32 k = 0; k < vu_page_table_count; ++k) {
        const VuPageEntry& e = vu_page_table[k];
        if (e.unit == 1 && e.page == page && e.hash == hash) {
          ++rows;
          EXPECT_EQ(e.fn, img->fn);
        }
      }
      EXPECT_EQ(rows, 1u);
      const bool unmatched = hash == UNMATCHED[0] || hash == UNMATCHED[1];
      EXPECT_EQ(img->hash_matched, !unmatched);
      EXPECT_EQ(vu_page_hash(img->image) == hash, !unmatched);
    }
}

TEST_F(Vu1LowPages, TheLookupChoosesThePagesByContent) {
  // The game's page images (those that the listings reproduce) in code memory: a start looks the
  // pages up in the generated page table.
  const u64 chosen[3] = {CONTENTS[0][1], CONTENTS[1][0], CONTENTS[2][1]};
  for (u8 page = 0; page < 3; ++page)
    std::memcpy(g_vu_code[1] + 512 * page, vu_page_image_find(1, page, chosen[page])->image, 512);
  vu_code_dirty[1] = true;
  vu1_start(55 * 8);  // an entry that branches to 198, two pairs before the end at 200
  EXPECT_EQ(vu1_vi[VU_REG_TPC], 200u);
  for (u8 page = 0; page < 3; ++page)
    EXPECT_EQ(vu_page_slots[1][page], vu_page_image_find(1, page, chosen[page])->fn) << int(page);
  // E-bit filler: page 3 has a listing of it (the page benchmark's), page 4 none (interpreted)
  const VuPageImage* filler = vu_page_image_find(1, 3, vu_page_hash(g_vu_code[1] + 512 * 3));
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(vu_page_slots[1][3], filler->fn);
  EXPECT_EQ(vu_page_hash(g_vu_code[1] + 512 * 4), filler->hash);
  EXPECT_EQ(vu_page_slots[1][4], nullptr);

  // Another program's page 1 replaces the first on the next start after code memory changed.
  std::memcpy(g_vu_code[1] + 512, vu_page_image_find(1, 1, CONTENTS[1][4])->image, 512);
  vu_code_dirty[1] = true;
  vu1_start(55 * 8);
  EXPECT_EQ(vu_page_slots[1][1], vu_page_image_find(1, 1, CONTENTS[1][4])->fn);
}

TEST_F(Vu1LowPages, OnlyAlwaysSlotsQueueWithTrackedFlagsOff) {
  struct Case {
    const char* what;
    u8 page;
    u64 hash;
    u32 start;
    std::function<void()> prepare;
    std::vector<u32> always;  // pairs that queue MAC flags with tracked flags off
  };
  auto none = [] {};
  // Pairs that the listings mark tracked but that the page functions compute always because a
  // flag read may see them (the generator's conservative flag analysis): 46 of the two-corner
  // page 0, 64 of the quad and segment pages 1, 128 of the segment and quad pages 2, 128 and 147
  // of the strip-split pages 2.
  const std::vector<Case> cases = {
      {"ribbon set-up", 0, 0x8c732e9ff144a761, 0, none, {7}},
      {"ribbon first point", 0, 0x8c732e9ff144a761, 10, none, {36, 37, 59, 63}},
      {"quad set-up", 0, 0xa33b541593212ba4, 0, none, {22}},
      {"quad first vertices", 0, 0xa33b541593212ba4, 28, none, {58, 62}},
      {"segment projection", 0, 0xaec2e778f754517f, 36, none, {60, 61, 62, 63}},
      {"header set-up", 0, 0xbfde49b7b9bebd8c, 12, none, {19, 20, 21, 22, 24}},
      {"corner set-up", 0, 0xd8df2fc585c5a422, 0, none, {17}},
      {"corner element", 0, 0xd8df2fc585c5a422, 20, none, {38, 39, 40, 41, 42, 45, 46, 47, 54, 61}},
      {"command set-up", 1, 0x38001062982ba291, 100, none, {104}},
      {"ribbon loop", 1, 0x4fa03c3b092f7359, 64,
       [this] {
         vi(6) = 1;
         vi(1) = 16;
       },
       {85, 86, 100, 101, 102, 103, 106, 108, 109, 119, 126}},
      {"header decode", 1, 0x6f0634395c3b7402, 64, none, {77}},
      {"copy set-up", 1, 0x8cb9009f186546fb, 100, none, {110}},
      {"quad block", 1, 0x8f7b9956dd0c37d7, 64, none, {64, 122}},
      {"corner clip", 1, 0xcb57afa9d2db81df, 74,
       [this] {
         vi(4) = 0x80;
         vi(5) = 0x40;
         set_vf(13, 20, 0, 0, 0);
         set_vf(14, 0, 20, 0, 0);
         set_vf(10, 2, 5, 0, 0);
         set_vf(18, 34, 5, 0, 0);
       },
       {74, 81, 94, 114}},
      {"input set-up", 1, 0xdf5ffd47330c47e9, 102, none, {112}},
      {"segment prologue", 1, 0xe5ac455ac8229fdf, 64, none,
       {64, 69, 75, 114, 115, 119, 120, 122, 123, 125, 126, 127}},
      {"segment loop and drain", 2, 0x1a77dbf24b91e9d7, 128, [this] { vi(6) = 1; },
       {128, 161, 163, 166, 167, 169, 177, 179, 181}},
      {"quad block end", 2, 0x73794f26db2e2dc3, 128, none, {128, 183}},
      {"matrix blend", 2, 0xa185a0a9a1eb2dc6, 140, [this] { vi(11) = 1; }, {174, 175}},
      {"strip split, ribbon page", 2, 0xb12e3ad06d3a125d, 134,
       [this] {
         set_vf(2, 16, 0, 0, 0);
         set_vf(3, 0, 1.0f / 16, 0, 0);
         set_vf(10, 8, 2, 3, 0);
         set_vf(18, 40, 6, 5, 0);
         vi(9) = 1;  // another quad follows: no kick
       },
       {140, 144, 147, 160, 165, 160, 165}},
      {"strip split, corner page", 2, 0xc3be5d693cd69abd, 128,
       [this] {
         set_vf(1, 0, -4, 0, 0);
         set_vf(2, 16, 0, 0, 0);
         set_vf(3, 0, 1.0f / 16, 0, 0);
         set_vf(10, 8, 2, 3, 0);
         set_vf(18, 40, 10, 5, 0);
         vi(9) = 1;
       },
       {128, 140, 144, 147, 160, 165, 160, 165}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VuPageImage& page = load(c.page, c.hash);
    for (bool tracked : {false, true}) {
      std::memset(vu1_vf[1], 0, sizeof vu1_vf - sizeof vu1_vf[0]);
      std::memset(vu1_vi, 0, sizeof vu1_vi);
      std::memset(g_vu_data[1], 0, VU1_MEM_SIZE);
      c.prepare();
      const std::vector<u32> pushed = mac_pushes(page, c.start, tracked);
      if (!tracked) {
        EXPECT_EQ(pushed, c.always);
        continue;
      }
      // with tracked flags on, the tracked slots join in
      std::vector<u32> all = pushed, some = c.always;
      std::sort(all.begin(), all.end());
      std::sort(some.begin(), some.end());
      EXPECT_TRUE(std::includes(all.begin(), all.end(), some.begin(), some.end()));
    }
  }
}

// A start runs the block at its pc only where the block fits in the pairs left before the step
// limit; else its pairs are interpreted up to the limit. Either way the start ends as the
// interpreter ends it: the same pc, pairs, registers and data memory.
TEST_F(Vu1LowPages, AStartsFirstBlockRunsOnlyWithinTheStepLimit) {
  const VuPageImage& quad = load(0, 0xa33b541593212ba4);  // the quad set-up, from 0
  load(1, 0x8f7b9956dd0c37d7);
  load(2, 0x73794f26db2e2dc3);
  ASSERT_NE(quad.code, nullptr);
  ASSERT_NE(quad.code->blocks[0].fn, nullptr);
  const u32 length = quad.code->blocks[0].length;
  ASSERT_GT(length, 2u);
  set_top(100);
  set_vf(1, 1.5f, -2.0f, 0.25f, 1.0f);
  const std::vector<Qword> data = snapshot();
  std::vector<u8> regs(sizeof vu1_vf + sizeof vu1_vi + sizeof vu1_acc);
  auto take = [](std::vector<u8>& out) {
    std::memcpy(out.data(), vu1_vf, sizeof vu1_vf);
    std::memcpy(out.data() + sizeof vu1_vf, vu1_vi, sizeof vu1_vi);
    std::memcpy(out.data() + sizeof vu1_vf + sizeof vu1_vi, vu1_acc, sizeof vu1_acc);
  };
  take(regs);
  struct End {
    u32 pc;
    u64 pairs;
    std::vector<u8> regs;
    std::vector<Qword> data;
  };
  static const VuPageEntry no_pages[1] = {};
  auto start = [&](bool pages, u32 limit) {
    for (u32 q = 0; q < data.size(); ++q) put(q, data[q][0], data[q][1], data[q][2], data[q][3]);
    std::memcpy(vu1_vf, regs.data(), sizeof vu1_vf);
    std::memcpy(vu1_vi, regs.data() + sizeof vu1_vf, sizeof vu1_vi);
    std::memcpy(vu1_acc, regs.data() + sizeof vu1_vf + sizeof vu1_vi, sizeof vu1_acc);
    vu_saved_pc[1] = 0;
    vu_saved_p[1] = 0.0f;
    if (pages)
      use_game_table();
    else
      vu_page_table_use(no_pages, 0);
    vu_step_limit = limit;
    const u64 before = vu_stats.instrs;
    vu1_start(0);
    vu_step_limit = VU_STEP_LIMIT;
    End end{vu1_vi[VU_REG_TPC], vu_stats.instrs - before, std::vector<u8>(regs.size()), snapshot()};
    take(end.regs);
    if (pages) {
      EXPECT_EQ(vu_page_slots[1][0], quad.fn);
    }
    return end;
  };
  for (u32 limit : {length - 1, length, length + 1}) {
    SCOPED_TRACE(testing::Message() << "step limit " << limit << ", first block " << length);
    const End interp = start(false, limit);
    const End paged = start(true, limit);
    EXPECT_EQ(paged.pc, interp.pc);
    EXPECT_EQ(paged.pairs, interp.pairs);
    EXPECT_TRUE(paged.regs == interp.regs);
    EXPECT_TRUE(paged.data == interp.data);
    if (limit < length) {
      EXPECT_EQ(paged.pairs, limit);  // stopped inside the block
    }
  }
}

}  // namespace vu1_pages
