// Every translated page against the interpreter, on each of its 64 entries, over a fixed set of
// seeds: with flags on, and for pages of programs that may run with MAC flags off, with the
// page's "tracked" flags switched off; from states of every kind of float and from ordinary
// ones (where the blocks leave out the clamps their input checks allow).
#include <gtest/gtest.h>

#include <string>

#include "runtime/dma_vif_vu/gif_link.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/support/guest_fixture.h"
#include "vu_pages/verify/vu_page_verify.h"

namespace {

constexpr u64 SEEDS[] = {1, 2, 3, 4};

class PageVerify : public testing::TestWithParam<u32> {};

TEST_P(PageVerify, MatchesTheInterpreterOnEveryEntry) {
  const VuPageImage& page = vu_page_images[GetParam()];
  const bool may_run_flags_off = page.unit == 1 && !vu_page_reads_status(page);
  int failures = 0;
  for (u32 slot = 0; slot < 64 && failures < 5; ++slot)
    for (u64 seed : SEEDS)
      for (bool flags_off : {false, true})
        for (bool ordinary : {false, true}) {
          if (flags_off && !may_run_flags_off) continue;
          const std::string d = vu_page_verify(page, {slot, seed, flags_off, ordinary});
          EXPECT_EQ(d, "");
          if (!d.empty()) ++failures;
        }
}

std::string page_name(const testing::TestParamInfo<u32>& info) {
  const VuPageImage& p = vu_page_images[info.param];
  char buf[64];
  std::snprintf(buf, sizeof buf, "u%u_p%02u_%016llx", p.unit, p.page, (unsigned long long)p.hash);
  return buf;
}

INSTANTIATE_TEST_SUITE_P(AllPages, PageVerify, testing::Range(0u, vu_page_image_count), page_name);

// Every loop and block that runs on into the next page's content, run as the run loop runs it
// (one block across the two pages) against the interpreter.
class PagePairs : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    vu_reset();
  }
  void TearDown() override {
    gif_link_reset();
    vu_page_table_use(nullptr, 0);
    GuestTest::TearDown();
  }
};

TEST_F(PagePairs, LoopsIntoTheNextPageMatchTheInterpreter) {
  ASSERT_GT(vu_page_pair_count, 0u);
  int failures = 0;
  for (u32 i = 0; i < vu_page_pair_count && failures < 5; ++i)
    for (u64 seed : SEEDS)
      for (bool flags_off : {false, true})
        for (bool ordinary : {false, true}) {
          const std::string d = vu_page_pair_verify(vu_page_pairs[i], seed, flags_off, ordinary);
          EXPECT_EQ(d, "");
          if (!d.empty()) ++failures;
        }
}

}  // namespace
