/*
 * Runs the guest's float functions and 64-bit integer helpers beside the host's own and compares
 * the results, bit for bit where the host's float result is in the console's range. Inputs come
 * from small tables, crossed with each other for two-argument functions. Where the host's answer
 * is out of range or C++ leaves the operation undefined, literal expectations take over: float
 * results clamp to FLT_MAX, and division by zero gives fixed values. Two calls go by guest
 * address, the others straight to the guest functions.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include "guest/platform/libc.h"
#include "tests/support/guest_fixture.h"

namespace math_int64_test {

class GuestLibm : public test::GuestTest {};

// The console's range: no infinities, NaNs or denormals.
bool in_console_range(f32 v) {
  // Exponent bits all ones mean infinity or NaN; all zeros with a nonzero fraction mean a
  // denormal. The sign is masked out, so 0x80000000 (-0.0) passes while 0x00000001 fails.
  u32 e = f32_bits(v) & 0x7f800000;
  return e != 0x7f800000 && (e != 0 || (f32_bits(v) & 0x7fffff) == 0);
}

TEST_F(GuestLibm, FunctionsAgreeWithTheHostInTheConsoleRange) {
  // 88 and 89 straddle the overflow of expf: e^88 is about 1.7e38 and fits, e^89 is about 4.5e38
  // and does not.
  const f32 xs[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, 3.1415927f, -10.0f, 100.0f,
                    1e-3f, 88.0f, 89.0f, 1e30f, FLT_MAX, 1.5707964f};
  struct Unary { const char* name; f32 (*guest)(GuestContext&, f32); f32 (*host)(f32); };
  const Unary unary[] = {
      {"tanf", guest::tanf, ::tanf},     {"sinf", guest::sinf, ::sinf},
      {"cosf", guest::cosf, ::cosf},     {"asinf", guest::asinf, ::asinf},
      {"acosf", guest::acosf, ::acosf},  {"atanf", guest::atanf, ::atanf},
      {"sqrtf", guest::sqrtf, ::sqrtf},  {"expf", guest::expf, ::expf},
      {"logf", guest::logf, ::logf},     {"log10f", guest::log10f, ::log10f},
      {"floorf", guest::floorf, ::floorf}, {"ceilf", guest::ceilf, ::ceilf},
      {"fabsf", guest::fabsf, ::fabsf}};
  for (const Unary& u : unary)
    for (f32 x : xs) {
      f32 got = u.guest(ctx, x), want = u.host(x);
      EXPECT_TRUE(in_console_range(got)) << u.name << "(" << x << ") = " << got;
      // A NaN from the host, as for sqrtf(-1), matches neither branch; the guest's result then
      // just has to be in range.
      if (in_console_range(want)) {
        // Comparing bits tells -0.0 from 0.0, which == would not: floorf(-0.0) must keep its sign.
        EXPECT_EQ(f32_bits(got), f32_bits(want)) << u.name << "(" << x << ")";
      } else if (std::isinf(want)) {
        EXPECT_EQ(got, std::copysign(FLT_MAX, want)) << u.name << "(" << x << ")";
      }
    }
  struct Binary { const char* name; f32 (*guest)(GuestContext&, f32, f32); f32 (*host)(f32, f32); };
  const Binary binary[] = {{"powf", guest::powf, ::powf}, {"atan2f", guest::atan2f, ::atan2f},
                           {"fmodf", guest::fmodf, ::fmodf}};
  for (const Binary& b : binary)
    for (f32 x : xs)
      for (f32 y : {0.0f, 1.0f, -2.0f, 0.028571429f, 3.5f}) {
        f32 got = b.guest(ctx, x, y), want = b.host(x, y);
        EXPECT_TRUE(in_console_range(got)) << b.name << "(" << x << ", " << y << ")";
        // fmodf(x, 0) is NaN and powf(0, -2) infinite on the host, so such pairs check the range
        // alone.
        if (in_console_range(want)) {
          EXPECT_EQ(f32_bits(got), f32_bits(want)) << b.name << "(" << x << ", " << y << ")";
        }
      }
  // Results outside the range are held at its limits.
  EXPECT_EQ(guest::expf(ctx, 100.0f), FLT_MAX);
  EXPECT_EQ(guest::logf(ctx, 0.0f), -FLT_MAX);
  EXPECT_EQ(guest::powf(ctx, 0.0f, -1.0f), FLT_MAX);
  EXPECT_EQ(f32_bits(guest::expf(ctx, -100.0f)), 0u);  // a denormal becomes zero
  // The registered tangent answers through its guest entry.
  EXPECT_EQ(call<f32>(0x104fa8, 0.5f), ::tanf(0.5f));
}

TEST_F(GuestLibm, SixtyFourBitHelpersAgreeWithTheHostAndNeverTrap) {
  const s64 values[] = {0, 1, -1, 7, -7, 147456000, 1000000, 0x7fffffffffffffffll, -0x7fffffffffffffffll - 1,
                        0x123456789abcdefll, -5000000000ll};
  for (s64 a : values)
    for (s64 b : values) {
      SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
      if (b != 0) {
        EXPECT_EQ(guest::__udivdi3(ctx, u64(a), u64(b)), u64(a) / u64(b));
        EXPECT_EQ(guest::__umoddi3(ctx, u64(a), u64(b)), u64(a) % u64(b));
        // The quotient 2^63 does not fit s64, so the host division is undefined here; the expected
        // values are pinned below, like those for b == 0.
        if (!(b == -1 && a == -0x7fffffffffffffffll - 1)) {
          EXPECT_EQ(guest::__divdi3(ctx, a, b), a / b);
          EXPECT_EQ(guest::__moddi3(ctx, a, b), a % b);
        }
      }
      // Multiplied unsigned because signed overflow is undefined; the low 64 bits are the same.
      EXPECT_EQ(guest::__muldi3(ctx, a, b), s64(u64(a) * u64(b)));
    }
  constexpr s64 MIN = -0x7fffffffffffffffll - 1;
  EXPECT_EQ(guest::__divdi3(ctx, MIN, -1), MIN);
  EXPECT_EQ(guest::__moddi3(ctx, MIN, -1), 0);
  EXPECT_EQ(guest::__udivdi3(ctx, 5, 0), ~u64(0));
  EXPECT_EQ(guest::__umoddi3(ctx, 5, 0), 5u);
  EXPECT_EQ(guest::__divdi3(ctx, 5, 0), -1);
  EXPECT_EQ(guest::__divdi3(ctx, -5, 0), 1);
  // Counts 31 and 32 lie on either side of the 32-bit word boundary; 63 is the largest the host
  // shift defines.
  for (s32 sh : {0, 1, 31, 32, 63}) {
    EXPECT_EQ(guest::__ashldi3(ctx, -3, sh), s64(u64(-3) << sh));
    EXPECT_EQ(guest::__ashrdi3(ctx, -0x100000000ll, sh), -0x100000000ll >> sh);
    EXPECT_EQ(guest::__lshrdi3(ctx, ~u64(0), sh), ~u64(0) >> sh);
  }
  // Conversions: rounded to nearest one way, truncated and saturated the other.
  for (s64 v : values) {
    EXPECT_EQ(guest::__floatdisf(ctx, v), f32(v));
    EXPECT_EQ(guest::__floatundisf(ctx, u64(v)), f32(u64(v)));
  }
  EXPECT_EQ(guest::__fixsfdi(ctx, -2.9f), -2);
  EXPECT_EQ(guest::__fixsfdi(ctx, 1e30f), 0x7fffffffffffffffll);
  EXPECT_EQ(guest::__fixsfdi(ctx, -1e30f), MIN);
  EXPECT_EQ(guest::__fixunssfdi(ctx, 147456000.0f * 128.0f), u64(147456000.0 * 128.0));
  EXPECT_EQ(guest::__fixunssfdi(ctx, -3.0f), 0u);
  EXPECT_EQ(guest::__fixunssfdi(ctx, 1e30f), ~u64(0));
  // 1.8e19 lies between 2^63 and 2^64, so a conversion through s64 would lose it.
  EXPECT_EQ(guest::__fixunssfdi(ctx, 1.8e19f), u64(1.8e19f));
  // Single to double and back; the double travels as its bits in one 64-bit register.
  double d = 1.1f;
  u64 bits;
  std::memcpy(&bits, &d, 8);
  EXPECT_EQ(call<u64>(0x107348, 1.1f), bits);
  EXPECT_EQ(guest::__truncdfsf2(ctx, bits), 1.1f);
  double big = 1e300;
  std::memcpy(&bits, &big, 8);
  EXPECT_EQ(guest::__truncdfsf2(ctx, bits), FLT_MAX);
}

}  // namespace math_int64_test
