// The sorted render list's buckets (selection by camera, limits, the alpha-written flag, the
// per-pass query), its prebuilt blend packets, and the stable radix sort.
#include <algorithm>
#include <random>
#include <string>

#include "tests/guest/render_lists/render_lists_fixture.h"

namespace rl_test {
namespace render_list_test {

using namespace guest;

constexpr u32 BUILD = 0x1ea8f0, INIT = 0x1eaa80, SELECT = 0x1eac60, ADD = 0x1ead10,
              HAS = 0x1eb530, SORT = 0x1eada0;

class RenderList : public RenderListsTest {
 protected:
  // A batch whose element set has blend mode `mode`.
  u32 sorted_batch(u32 at, s32 mode) {
    put_u32(at + DB_PARAMS, at + 64);
    put_u32(at + 64 + ES_BLEND, u32(mode));
    return at;
  }
  u32 bucket(u32 i) { return RLIST_BUCKETS + RLIST_BUCKET_BYTES * i; }
};

TEST_F(RenderList, BucketsPerCamera) {
  call<void>(INIT);
  const u32 b0 = sorted_batch(DATA, 0), b4 = sorted_batch(DATA + 0x100, 4);
  call<void>(SELECT, 0u);
  call<void>(ADD, b0, 1u, 0u);
  EXPECT_EQ(get_u32(RLIST_USED), 0u);
  call<void>(SELECT, VIEW_A);
  for (u32 i = 0; i < 3; ++i) call<void>(ADD, b0, i, 0x100u + i);
  call<void>(SELECT, VIEW_B);
  call<void>(ADD, b0, 9u, 0u);
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 0u);
  call<void>(SELECT, VIEW_A);
  call<void>(ADD, b4, 0x1ffu, 0x200u);
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 1u);
  const u32 a = bucket(0);
  EXPECT_EQ(get_u32(a + RB_KEY), VIEW_A);
  ASSERT_EQ(get_u32(a + RB_COUNT), 4u);
  const u32 r3 = a + RB_RECORDS + 3 * RLR_BYTES;
  EXPECT_EQ(get_u8(r3 + RLR_FLAGS), 0xffu);
  EXPECT_EQ(get_u32(r3 + RLR_BATCH), b4);
  EXPECT_EQ(get_u32(r3 + RLR_LINK), a + RB_LINKS + 3 * RLK_BYTES);
  EXPECT_EQ(get_u32(a + RB_LINKS + 3 * RLK_BYTES + RLK_MATRIX), 0x200u);
  EXPECT_EQ(get_u32(bucket(1) + RB_COUNT), 1u);
  // Pass query by the cameras' pass words.
  view(VIEW_A, 1);
  view(VIEW_B, 0);
  EXPECT_EQ(call(HAS, 1u), 1u);
  put_u32(a + RB_COUNT, 0);
  EXPECT_EQ(call(HAS, 1u), 0u);
  EXPECT_EQ(call(HAS, 0u), 1u);
}

// A batch whose element set word is 0 is not listed: nothing is read through the word.
TEST_F(RenderList, ABatchOfNoElementSetIsNotListed) {
  call<void>(INIT);
  call<void>(SELECT, VIEW_A);
  put_u32(DATA + DB_PARAMS, 0);
  testing::internal::CaptureStderr();
  call<void>(ADD, DATA, 1u, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(bucket(0) + RB_COUNT), 0u);
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 0u);
  EXPECT_NE(err.find("no element set"), std::string::npos) << err;
}

TEST_F(RenderList, LimitsDropSilently) {
  call<void>(INIT);
  for (u32 i = 0; i < 8; ++i) call<void>(SELECT, VIEW_A + 0x100 * i);
  call<void>(SELECT, VIEW_B + 0x10000);  // a ninth camera: no bucket
  EXPECT_EQ(get_u32(RLIST_CURRENT), 0u);
  call<void>(ADD, sorted_batch(DATA, 0), 0u, 0u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(get_u32(bucket(i) + RB_COUNT), 0u);
  call<void>(SELECT, VIEW_A);
  put_u32(bucket(0) + RB_COUNT, 512);
  call<void>(ADD, sorted_batch(DATA, 7), 0u, 0u);
  EXPECT_EQ(get_u32(bucket(0) + RB_COUNT), 512u);
  EXPECT_EQ(get_u8(RLIST_ALPHA_WRITTEN), 0u);
}

TEST_F(RenderList, BlendPacketsAreBuiltOnce) {
  // The draw Surface: GS byte address 0x118000 (FBP 140), width 640 (FBW 10).
  put_u32(DISP_BACK + SURFACE_LEVEL_GS_ADDR, 0x118000);
  call<void>(INIT);
  const u64 abcd[] = {0x44, 0x48, 0x81, 0x89};
  for (u32 m = 0; m < 8; ++m) {
    const u32 p = RLIST_BLEND_PACKETS + 128 * m;
    EXPECT_EQ(get_u64(p), 0x1000000000008002ull) << m;
    EXPECT_EQ(get_u64(p + 8), 0xeull);
    EXPECT_EQ(get_u64(p + 16), abcd[m & 3]) << m;
    EXPECT_EQ(get_u64(p + 24), 0x42ull);
    EXPECT_EQ(get_u64(p + 32), 140ull | 10ull << 16 | (m < 4 ? 0xff000000ull << 32 : 0)) << m;
    EXPECT_EQ(get_u64(p + 40), 0x4cull);
  }
  put_u32(DISP_BACK + SURFACE_LEVEL_GS_ADDR, 0);
  call<void>(INIT);
  EXPECT_EQ(get_u64(RLIST_BLEND_PACKETS + 32) & 0x1ff, 140ull);
  // The builder keeps the other bytes of the ALPHA qword.
  put_u64(DATA + 16, 0xaabbccdd00112233ull);
  call<void>(BUILD, DATA, 7u, 7u, 2u, 3u, 0x1ffu, 0x12345678u);
  EXPECT_EQ(get_u64(DATA + 16), 0xaabbccff001122efull);
}

// Records tagged by their third byte, keyed by their first two.
class Sort : public RenderList {
 protected:
  void records(u32 at, const std::vector<u16>& keys) {
    for (u32 i = 0; i < keys.size(); ++i) put_words(at + 16 * i, {keys[i] | (i << 16), i, 0, 0});
  }
  std::vector<u32> tags(u32 at, u32 n) {
    std::vector<u32> out;
    for (u32 i = 0; i < n; ++i) out.push_back(get_u32(at + 16 * i + 4));
    return out;
  }
};

TEST_F(Sort, StableByKey) {
  const u32 a = RLIST_SORT_SCRATCH, b = RLIST_SORT_SCRATCH + 0x1000;
  records(a, {0x0100, 0x00ff, 0x0100, 0x0000, 0xffff});
  call<void>(SORT, a, b, 0);
  EXPECT_EQ(tags(a, 5), (std::vector<u32>{0, 1, 2, 3, 4}));
  call<void>(SORT, a, b, 5);
  EXPECT_EQ(tags(a, 5), (std::vector<u32>{3, 1, 0, 2, 4}));
  EXPECT_EQ(tags(b, 5), (std::vector<u32>{0, 2, 3, 1, 4}));  // by the low byte alone
}

TEST_F(Sort, ManyRandomKeys) {
  std::mt19937 rng(7);
  std::vector<u16> keys(512);
  for (u16& k : keys) k = u16(rng());
  records(DATA, keys);
  call<void>(SORT, DATA, DATA + 0x4000, 512);
  std::vector<u16> got;
  std::vector<u32> seen;
  for (u32 i = 0; i < 512; ++i) {
    got.push_back(get_u16(DATA + 16 * i));
    seen.push_back(get_u32(DATA + 16 * i + 4));
  }
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  std::sort(seen.begin(), seen.end());
  for (u32 i = 0; i < 512; ++i) ASSERT_EQ(seen[i], i);
}

}  // namespace render_list_test
}  // namespace rl_test
