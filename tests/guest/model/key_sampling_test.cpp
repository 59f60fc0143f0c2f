/*
 * Checks how an animation channel picks the two keys around a time and the blend factor between
 * them, and how a packed key becomes a quaternion. Keys and a channel record are written into
 * guest memory, the sampler is called, and the pair, the factor and the channel's cursor are read
 * back. The cursor carries over between calls, so a result depends on the call before it as well
 * as on the time.
 */
#include <cmath>

#include "guest/model/model.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace key_sampling_test {

constexpr u32 SAMPLE = 0x217cb0, UNPACK = 0x218fc0, UNPACK_TWIN = 0x219db0;
// The channel holds the key address at +0, the cursor byte at +4 and the key count byte at +5. The
// output takes the first key at +0, the second at +16 and the factor at +68.
constexpr u32 CHANNEL = 0x5fa000, KEYS = 0x5fa100, OUT = 0x5fa400;
constexpr u32 ONE = 0x3f800000, MINUS_ONE = 0xbf800000;

using Words = std::array<u32, 4>;

// Writes key tables and states what the sampler should hand out for them. keys() leaves the cursor
// byte alone; sample() sets it on every call.
class KeySampling : public ModelTest {
 protected:
  // Keys with x = 100 k + 1, y = -k, z = 7; bit 15 of key k's time when negative[k].
  void keys(std::vector<u16> times, std::vector<bool> negative = {}) {
    for (u32 k = 0; k < times.size(); ++k) {
      const bool neg = k < negative.size() && negative[k];
      // A key is four half words. Bit 15 of the first is the sign flag, which leaves 15 bits for
      // the time.
      put_u16(KEYS + 8 * k, u16(times[k] | (neg ? 0x8000 : 0)));
      put_u16(KEYS + 8 * k + 2, u16(100 * k + 1));
      put_u16(KEYS + 8 * k + 4, u16(-s16(k)));
      put_u16(KEYS + 8 * k + 6, 7);
    }
    put_u32(CHANNEL, KEYS);
    put_u8(CHANNEL + 5, u8(times.size()));
  }
  // Sampled keys are still packed: each half word is sign-extended to a word and the flag becomes
  // 1.0 or -1.0. Key 2 without the flag gives 201, -2, 7, 1.0.
  Words packed(u32 k, bool neg = false) {
    return {100 * k + 1, u32(-s32(k)), 7, neg ? MINUS_ONE : ONE};
  }
  Words words(u32 a) { return {get_u32(a), get_u32(a + 4), get_u32(a + 8), get_u32(a + 12)}; }
  void sample(u32 cursor, u32 time, s32 end, u32 loop, u32 backward) {
    put_u8(CHANNEL + 4, u8(cursor));
    // A marker that shows whether the sampler wrote this word; it does so only for a channel
    // without keys.
    put_u32(OUT + 76, 0x5555);
    call<u32>(SAMPLE, CHANNEL, OUT, time, end, loop, backward);
  }
};

TEST_F(KeySampling, ChannelsWithoutOrWithOneKey) {
  keys({});
  sample(3, 10, 50, 1, 0);
  const Words identity = {0, 0, 0, ONE};
  EXPECT_EQ(words(OUT), identity);
  EXPECT_EQ(words(OUT + 16), identity);
  EXPECT_EQ(get_f32(OUT + 68), 0.0f);
  EXPECT_EQ(get_u32(OUT + 76), 1u);
  EXPECT_EQ(get_u8(CHANNEL + 4), 3u);  // cursor untouched
  // With a single key the time, loop and direction do not matter: the key comes first, the
  // identity second, and the factor is 0.
  keys({40}, {true});
  for (u32 backward : {0u, 1u})
    for (u32 loop : {0u, 1u})
      for (u32 time : {0u, 40u, 900u}) {
        put_f32(OUT + 68, 9.0f);
        sample(1, time, 50, loop, backward);
        EXPECT_EQ(words(OUT), packed(0, true));
        EXPECT_EQ(words(OUT + 16), identity);
        EXPECT_EQ(get_f32(OUT + 68), 0.0f);
        EXPECT_EQ(get_u32(OUT + 76), 0x5555u);  // not written when there are keys
      }
}

TEST_F(KeySampling, ForwardAndBackwardSearch) {
  // The cursor is the index of the pair's second key, so cursor 2 means keys 1 and 2. Past the
  // last key, looping, the pair is the last key and key 0: time 35 with keys up to 30 and end 40
  // gives 5 / 10 = 0.5. That wrap factor is held to 0..1, but an ordinary pair is not: time 2
  // before keys 5 and 10 gives -3 / 5 = -0.6.
  struct Case {
    const char* name;
    std::vector<u16> times;
    u32 cursor, time;
    s32 end;
    u32 loop, backward;
    u32 a, b;
    f32 t;
    u32 cursor_after;
  } cases[] = {
      {"inside the cached pair", {0, 10, 20, 30}, 2, 15, 40, 0, 0, 1, 2, 0.5f, 2},
      {"steps one pair on", {0, 10, 20, 30}, 1, 12, 40, 0, 0, 1, 2, 0.2f, 2},
      {"exactly on a middle key", {0, 10, 20, 30}, 1, 10, 40, 0, 0, 1, 2, 0.0f, 2},
      {"jumps back below the pair", {0, 10, 20, 30}, 3, 5, 40, 0, 0, 0, 1, 0.5f, 1},
      {"past the last key, no loop", {0, 10, 20, 30}, 3, 35, 40, 0, 0, 3, 0, 0.0f, 1},
      {"past the last key, loop", {0, 10, 20, 30}, 3, 35, 40, 1, 0, 3, 0, 0.5f, 1},
      {"loop factor held at 1", {0, 10, 20, 30}, 3, 60, 40, 1, 0, 3, 0, 1.0f, 1},
      {"last key ends the loop", {0, 10, 20, 40}, 3, 45, 40, 1, 0, 3, 0, 0.0f, 1},
      {"before the first key", {5, 10, 20}, 1, 2, 30, 1, 0, 0, 1, -0.6f, 1},
      {"time with bit 15 above every key", {0, 10, 20}, 1, 0x8000, 30, 1, 0, 2, 0, 1.0f, 1},
      {"only the low 16 bits of the time", {0, 10, 20}, 1, 0x1000f, 30, 0, 0, 1, 2, 0.5f, 2},
      {"cursor past the keys restarts", {0, 10, 20}, 9, 15, 30, 0, 0, 1, 2, 0.5f, 2},
      {"backward, just bound", {0, 10, 20, 30}, 4, 25, 40, 0, 1, 2, 3, 0.5f, 3},
      {"backward, on a middle key", {0, 10, 20, 30}, 4, 10, 40, 0, 1, 1, 2, 0.0f, 2},
      {"backward steps down", {0, 10, 20, 30}, 3, 5, 40, 0, 1, 0, 1, 0.5f, 1},
      {"backward before the first key, loop", {5, 10, 20}, 2, 2, 30, 1, 1, 2, 0, 0.0f, 2},
      // backward search starts below the last key: a time after it extrapolates the last pair
      {"backward after the last key", {0, 10, 20}, 3, 25, 30, 1, 1, 1, 2, 1.5f, 2},
      {"backward cursor past the keys", {0, 10, 20}, 7, 15, 30, 0, 1, 1, 2, 0.5f, 2},
  };
  for (const Case& k : cases) {
    keys(k.times, std::vector<bool>(k.times.size(), false));
    // 9.0 is no expected factor, so a factor left unwritten would fail the comparison.
    put_f32(OUT + 68, 9.0f);
    sample(k.cursor, k.time, k.end, k.loop, k.backward);
    EXPECT_EQ(words(OUT), packed(k.a)) << k.name;
    EXPECT_EQ(words(OUT + 16), packed(k.b)) << k.name;
    EXPECT_EQ(get_f32(OUT + 68), k.t) << k.name;
    EXPECT_EQ(get_u8(CHANNEL + 4), k.cursor_after) << k.name;
    EXPECT_EQ(get_u32(OUT + 76), 0x5555u) << k.name;
  }
}

TEST_F(KeySampling, FactorsAreIntegerDifferencesDividedOnTheFpu) {
  keys({0, 3, 10});
  sample(1, 1, 20, 0, 0);
  EXPECT_EQ(get_f32(OUT + 68), 1.0f / 3.0f);
  // two keys at one time: the division by zero gives the largest float
  keys({0, 10, 10, 20});
  // Keys 1 and 2 both lie at 10, so this is 0 / 0. The result must be the largest float and not a
  // NaN as on the host.
  sample(2, 10, 30, 0, 1);
  EXPECT_EQ(words(OUT), packed(1));
  EXPECT_EQ(get_u32(OUT + 68), 0x7f7fffffu);
  // backward wrap before the first key: (2 - 20) / (30 - 20), held at 0
  keys({5, 10, 20});
  sample(1, 2, 30, 1, 1);
  EXPECT_EQ(get_f32(OUT + 68), 0.0f);
  EXPECT_EQ(get_u8(CHANNEL + 4), 2u);
  // after a forward wrap the next, smaller time starts at the beginning
  keys({0, 10, 20});
  // Time 25 lies past the last key, so the pair is key 2 and key 0, and the cursor is left at 1.
  sample(2, 25, 30, 1, 0);
  EXPECT_EQ(get_u8(CHANNEL + 4), 1u);
  // Called directly because sample() would overwrite the cursor that the wrap just left. From
  // cursor 1, time 3 falls between keys 0 and 10: 3 / 10.
  call<u32>(SAMPLE, CHANNEL, OUT, 3, 30, 1, 0);
  EXPECT_EQ(words(OUT), packed(0));
  EXPECT_EQ(get_f32(OUT + 68), 0.3f);
}

TEST_F(KeySampling, UnpackingAPackedKey) {
  // The key is unpacked in place: the same four words are input and result.
  auto unpack = [&](u32 entry, s32 x, s32 y, s32 z, f32 sign) {
    put_words(OUT, {u32(x), u32(y), u32(z), f32_bits(sign)});
    call<u32>(entry, OUT);
    return get_vec4(OUT);
  };
  EXPECT_EQ(unpack(UNPACK, 0, 0, 0, 1.0f), (test::Vec4{0, 0, 0, 1}));
  EXPECT_EQ(unpack(UNPACK, 0, 0, 0, -1.0f), (test::Vec4{0, 0, 0, -1}));
  const test::Vec4 q = unpack(UNPACK_TWIN, 32767, 0, 0, 1.0f);
  EXPECT_EQ(q[0], 0.9999695f);
  EXPECT_EQ(q[3], std::sqrt(1.0f - q[0] * q[0]));
  // single precision rounds x*x to 1 - 2^-14, so the root is 2^-7 (the exact value is 0.0078124)
  EXPECT_EQ(q[3], 0.0078125f);
  // negative flag and the order of accumulation: z*z + (x*x + y*y), the root of |r|
  const test::Vec4 n = unpack(UNPACK, 16384, -8192, 30000, -1.0f);
  // The -1.0 flag negates the whole quaternion, not just its fourth lane, so 16384 becomes -0.5
  // and -8192 becomes 0.25. The squares add up to about 1.15, which makes the remainder negative;
  // its absolute value is what keeps the root defined.
  const f32 x = -0.5f, y = 0.25f, z = -30000.0f / 32768.0f;
  EXPECT_EQ(n[0], x);
  EXPECT_EQ(n[1], y);
  EXPECT_EQ(n[2], z);
  // The grouping must stay as written, since another order of additions can round differently and
  // break the exact comparison.
  EXPECT_EQ(n[3], -std::sqrt(std::fabs(1.0f - (z * z + (x * x + y * y)))));
  // only the low halves of the words count
  const test::Vec4 h = unpack(UNPACK, 0x12340000 | 16384, 0, 0, 1.0f);
  EXPECT_EQ(h[0], 0.5f);
}

}  // namespace key_sampling_test
}  // namespace model_test
