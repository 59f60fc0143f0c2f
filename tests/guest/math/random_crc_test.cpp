#include <cstdio>
#include <string>

#include "runtime/host/diag.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/low_memory.h"
#include "tests/support/null_page.h"

namespace random_crc_test {

constexpr u32 SEED_A = 0x3991bc, SEED_B = 0x399918, SEED_AUX = 0x399914;
constexpr u32 RANDOM = 0x1b7180, RANDOM2 = 0x1b1690, SEED2_FROM_FLOAT = 0x1b1640, AUX_SET = 0x1b1630;
constexpr u32 CRC_TABLE = 0x3ba850, CRC_READY = 0x399910, CRC_INIT = 0x1af9b0, CRC = 0x1afa40;

// The seed that the generator turns into `target`: (target - increment) / multiplier mod 2^32.
u32 seed_before(u32 target) {
  u32 a = 435898247u, inv = a;
  for (int i = 0; i < 5; ++i) inv *= 2 - a * inv;  // Newton: inverse of an odd number
  return (target - 938284287u) * inv;
}

using RandomNumbers = test::GuestTest;

TEST_F(RandomNumbers, GeneratorSteps) {
  put_u32(SEED_A, 0);
  f32 first = call<f32>(RANDOM);
  EXPECT_EQ(get_u32(SEED_A), 0x37ed14ffu);
  EXPECT_NEAR(first, 0.436922669f, 1e-9f);
  EXPECT_EQ(f32_bits(first), f32_bits(f32(938284288.0 / 2147483648.0)));  // 24 bits kept

  struct Case {
    u32 low31;
    f32 value;
  } cases[] = {{0x7fffffc0, 1.0f}, {0x7fffffff, 1.0f}, {0x7fffffbf, 0.99999994f}, {0, 0.0f},
               {0x80000000, 0.0f}};  // bit 31 is dropped
  for (const auto& k : cases) {
    put_u32(SEED_B, seed_before(k.low31));
    EXPECT_EQ(call<f32>(RANDOM2), k.value) << std::hex << k.low31;
    EXPECT_EQ(get_u32(SEED_B), k.low31);
  }

  // the two generators keep their own seeds
  put_u32(SEED_A, 1234);
  put_u32(SEED_B, 1234);
  f32 a1 = call<f32>(RANDOM);
  for (int i = 0; i < 5; ++i) call<f32>(RANDOM2);
  put_u32(SEED_B, 1234);
  f32 b1 = call<f32>(RANDOM2);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(get_u32(SEED_A), 1234u * 435898247u + 938284287u);
}

TEST_F(RandomNumbers, SeedSetters) {
  struct Case {
    f32 in;
    u32 seed;
  } cases[] = {{0.0f, 0},           {3000000000.0f, 0xb2d05e00}, {5.0e9f, 0xffffffff},
               {-1.0f, 0xffffffff}, {-1.5f, 0xffffffff},          {-3e9f, 0x80000000},
               {2147483648.0f, 0x80000000}, {1.9f, 1}};
  for (const auto& k : cases) {
    put_u32(SEED_B, 0x5555);
    call<u32>(SEED2_FROM_FLOAT, k.in);
    EXPECT_EQ(get_u32(SEED_B), k.seed) << k.in;
  }
  call<u32>(AUX_SET, 0xdeadbeefu);
  EXPECT_EQ(get_u32(SEED_AUX), 0xdeadbeefu);
  EXPECT_EQ(get_u32(SEED_B), 1u);
}

TEST_F(RandomNumbers, EasingCurves) {
  struct Case {
    f32 t, smooth, out, in;
  } cases[] = {
      {0.0f, 0, 0, 0},       {1.0f, 1, 1, 1},          {-0.001f, 0, 0, 0},
      {1.001f, 1, 1, 1},     {0.5f, 0.5f, 0.625f, 0.375f},
      {0.25f, 0.15625f, 0.296875f, 0.109375f},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call<f32>(0x1b71f0, k.t), k.smooth) << k.t;
    EXPECT_EQ(call<f32>(0x1b7260, k.t), k.out) << k.t;
    EXPECT_EQ(call<f32>(0x1b72b0, k.t), k.in) << k.t;
  }
}

// Bit-by-bit reference, no table.
u32 crc_reference(const std::string& s) {
  u32 crc = 0;
  for (unsigned char ch : s) {
    crc ^= u32(ch) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  return crc;
}

using Crc32 = test::GuestTest;

TEST_F(Crc32, KnownValuesAndLoopEdges) {
  constexpr u32 BUF = 0x200000;
  EXPECT_EQ(get_u8(CRC_READY), 0);
  EXPECT_EQ(call<u32>(CRC, BUF, 0u), 0u);
  EXPECT_EQ(get_u8(CRC_READY), 1);  // built even for a zero length
  EXPECT_EQ(get_u32(CRC_TABLE + 4), 0x04c11db7u);
  EXPECT_EQ(get_u32(CRC_TABLE + 4 * 255), 0xb1f740b4u);

  struct Case {
    std::string data;
    u32 crc;
  } cases[] = {{"abc", 0x2c17398c}, {"123456789", 0x89a1897f}, {std::string(20, '\0'), 0}};
  for (const auto& k : cases) {
    put_bytes(BUF, std::vector<u8>(k.data.begin(), k.data.end()));
    EXPECT_EQ(call<u32>(CRC, BUF, u32(k.data.size())), k.crc) << k.data;
  }
  // leading zero bytes change nothing
  put_bytes(BUF, {0, 0, 0, 'a', 'b', 'c'});
  EXPECT_EQ(call<u32>(CRC, BUF, 6u), 0x2c17398cu);

  const std::string text = "The quick brown fox jumps over it";
  put_string(BUF, text);
  for (u32 n : {1u, 7u, 8u, 9u, 16u, 17u, 33u})
    EXPECT_EQ(call<u32>(CRC, BUF, n), crc_reference(text.substr(0, n))) << n;
}

TEST_F(Crc32, TableIsReadFromGuestMemory) {
  put_u8(CRC_READY, 1);  // marked ready, table left zero: every step gives 0
  put_string(0x200000, "abc");
  EXPECT_EQ(call<u32>(CRC, 0x200000u, 3u), 0u);
  call<u32>(CRC_INIT);
  EXPECT_EQ(call<u32>(CRC, 0x200000u, 3u), 0x2c17398cu);
}

// Bytes in the page at address 0, or past the end of the memory the buffer starts in, are not
// read: a buffer at 0 has none, one that runs past RAM's end is cut there (one line each).
TEST_F(Crc32, BytesOutsideTheirMemoryAreNotRead) {
  test::low_page_plant();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(CRC, 0u, 16u), 0u);
  EXPECT_EQ(call<u32>(CRC, 0x80u, 16u), 0u);
  put_string(0x1fffffd, "abc");
  EXPECT_EQ(call<u32>(CRC, 0x1fffffdu, 0xffffffffu), 0x2c17398cu);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[crc] 0x00000000: 16 bytes asked, 0 in its memory"), std::string::npos) << err;
  EXPECT_NE(err.find("[crc] 0x01fffffd: 4294967295 bytes asked, 3 in its memory"),
            std::string::npos)
      << err;
}

// The page at address 0 is the page through every view of RAM: a buffer there has no bytes
// whichever view names it (one line), though the page holds text that would give a checksum; the
// same bytes above the page, through a view, are read.
TEST_F(Crc32, ABufferInThePageHasNoBytesInAnyViewOfRam) {
  call<u32>(CRC_INIT);
  put_string(0x40, "abc");
  put_string(0x200000, "abc");
  for (const u32 view : {0u, 0x20000000u, 0x30000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << view);
    host::diag_limits_reset();
    const u64 reached = test::null_page_reached();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(CRC, view + 0x40, 3u), 0u);
    char line[64];
    std::snprintf(line, sizeof line, "[crc] 0x%08x: 3 bytes asked, 0 in its memory\n", view + 0x40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_EQ(test::null_page_reached(), reached) << "the page was read";
    EXPECT_EQ(call<u32>(CRC, view + 0x200000, 3u), 0x2c17398cu);
  }
}

}  // namespace random_crc_test
