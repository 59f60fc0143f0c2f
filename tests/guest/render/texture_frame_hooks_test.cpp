// Frame hooks of the texture transfers: the words cleared at frame begin, a pending PATH3 window
// closed at frame end, and the end of the persistent pool.
#include "tests/guest/render/texture_test_support.h"

namespace texture_frame_hooks_test {

using namespace texture_test;

constexpr u32 FRAME_BEGIN = 0x1cc5d0, FRAME_END = 0x1cc600, PERSISTENT_TOP = 0x1cc650;
constexpr u32 WORDS[] = {0x399ad0, 0x399adc, 0x399ae8, 0x399aec};

class TextureFrameHooks : public TextureTest {};

TEST_F(TextureFrameHooks, BeginClearsTheTransferWordsEvenWithUsesOpen) {
  for (u32 a : WORDS) put_u32(a, 0x7777);
  put_u32(0x399ad4, 0x55550003);  // the counters are 16-bit: only their halves are cleared
  put_u32(0x399ad8, 0x66660002);
  call(FRAME_BEGIN);
  for (u32 a : WORDS) EXPECT_EQ(get_u32(a), 0u) << a;
  EXPECT_EQ(get_u32(0x399ad4), 0x55550000u);
  EXPECT_EQ(get_u32(0x399ad8), 0x66660000u);
}

TEST_F(TextureFrameHooks, EndRewritesAPendingWindowTagOnly) {
  constexpr u32 TAG = 0x300000;
  put_u64(TAG, 0x003d048030000029ull);
  put_u64(TAG + 8, 0x1234);
  put_u64(TAG + 16, 0x99);
  put_u32(0x399ae8, TAG);
  put_u32(0x399ad0, 3);
  call(FRAME_END);
  EXPECT_EQ(get_u64(TAG), 0x003d280030000005ull);
  EXPECT_EQ(get_u64(TAG + 8), 0u);
  EXPECT_EQ(get_u64(TAG + 16), 0x99u);
  EXPECT_EQ(get_u32(0x399ae8), 0u);
  EXPECT_EQ(get_u32(0x399ad0), 3u);

  // Nothing pending: nothing written.
  put_u64(TAG, 0x003d048030000029ull);
  put_u64(0, 0x4242);
  call(FRAME_END);
  EXPECT_EQ(get_u64(TAG), 0x003d048030000029ull);
  EXPECT_EQ(get_u64(0), 0x4242u);
}

TEST_F(TextureFrameHooks, PersistentTopFollowsTheStack) {
  start();
  EXPECT_EQ(call(PERSISTENT_TOP), 0u);
  surface(0x200000, {64, 64, 0, 1, 0, -1, 1}, {0x100000});
  call(0x1ca350, 0x200000u, 1u, 0u, 0u, 0u);
  EXPECT_EQ(call(PERSISTENT_TOP), 0x4000u);
  call(0x1cae40, 0x200000u);
  EXPECT_EQ(call(PERSISTENT_TOP), 0u);
}

}  // namespace texture_frame_hooks_test
