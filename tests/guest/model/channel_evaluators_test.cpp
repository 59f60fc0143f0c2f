#include <cmath>
#include <tuple>

#include "guest/model/model.h"
#include "runtime/core/threads.h"
#include "runtime/dma_vif_vu/vu.h"
#include "tests/guest/model_draw/model_fixture.h"

namespace model_test {
namespace channel_evaluators_test {

constexpr u32 POS_SAMPLE = 0x208650;
constexpr u32 LAYER = 0x5fb000, MAP = 0x5fb100, CHANNELS = 0x5fb200, KEYS = 0x5fb400;
constexpr u32 ROT_KEYS = 0x5fb600, SAMPLE = 0x5fb800, DRAW = 0x5fb900, INST = 0x5fba00;
constexpr u32 CURSOR = 0x5fbf00, TABLE = 0x70000000;
constexpr u32 ONE = 0x3f800000;

using Words = std::array<u32, 4>;
Words pos_key(u16 time, s16 x, s16 y, s16 z) {
  return {u32(s32(x)), u32(s32(y)), u32(s32(z)), u32(s32(s16(time)))};
}

class Evaluators : public ModelTest {
 protected:
  Words words(u32 a) { return {get_u32(a), get_u32(a + 4), get_u32(a + 8), get_u32(a + 12)}; }
  void pos_keys(std::vector<u16> times) {
    for (u32 k = 0; k < times.size(); ++k) {
      put_u16(KEYS + 8 * k, times[k]);
      put_u16(KEYS + 8 * k + 2, u16(10 * k + 1));
      put_u16(KEYS + 8 * k + 4, u16(-s16(k) - 1));
      put_u16(KEYS + 8 * k + 6, u16(0x8000 + k));
    }
  }
  Words key_words(u32 k, std::vector<u16> times) {
    return pos_key(times[k], s16(10 * k + 1), s16(-s16(k) - 1), s16(0x8000 + k));
  }
  // A layer whose bone 1 has rank 2 in its set; bone 3 is not in the set.
  void plant_layer(u32 frame, u32 length, u8 loop) {
    put_u32(LAYER + 8, frame);
    put_u32(LAYER + 16, length);
    put_u32(LAYER + 32, MAP);
    put_u32(LAYER + 36, CHANNELS);
    put_u8(LAYER + 76, loop);
    put_bytes(MAP, {1, 2, 0, 0xff});
  }
  void plant_channels(u32 bone_rank, u8 pos_count, u8 pos_cursor, u8 rot_count, u8 rot_cursor) {
    const u32 ch = CHANNELS + 16 * bone_rank;
    put_u8(ch + 0, pos_cursor);
    put_u8(ch + 1, pos_count);
    put_u32(ch + 4, pos_count ? KEYS : 0);
    put_u32(ch + 8, ROT_KEYS);
    put_u8(ch + 12, rot_cursor);
    put_u8(ch + 13, rot_count);
  }
};

TEST_F(Evaluators, PositionKeySampling) {
  const std::vector<u16> times = {0, 10, 20};
  struct Case {
    const char* name;
    std::vector<u16> times;
    u32 cursor, time, end, count, loop, backward;
    u32 a, b;  // key indices; 9 = the float identity
    f32 factor;
    u32 cursor_after;
  } cases[] = {
      {"no keys", {}, 4, 5, 30, 0, 1, 0, 9, 9, 0.0f, 4},
      {"one key", {7}, 1, 50, 30, 1, 1, 1, 0, 9, 0.0f, 1},
      {"forward wrap, no loop", times, 1, 25, 30, 3, 0, 0, 2, 0, 0.0f, 1},
      {"forward wrap, loop", times, 1, 25, 30, 3, 1, 0, 2, 0, 0.5f, 1},
      {"forward on a middle key", times, 1, 10, 30, 3, 0, 0, 0, 1, 1.0f, 1},
      {"forward before the first key", {5, 10, 20}, 1, 2, 30, 3, 0, 0, 0, 1, -0.6f, 1},
      {"forward jumps back", times, 3, 5, 30, 3, 0, 0, 0, 1, 0.5f, 1},
      {"backward, just bound, after the last key", times, 3, 25, 30, 3, 1, 1, 2, 0, 0.5f, 1},
      {"backward on a middle key", times, 3, 10, 30, 3, 0, 1, 1, 2, 0.0f, 2},
      {"backward before the first key, loop", {5, 10, 20}, 2, 2, 30, 3, 1, 1, 2, 0, -1.8f, 2},
      // a cursor below the end restarts one below it: the last pair extrapolated
      {"backward restarts below the last key", times, 1, 25, 30, 3, 0, 1, 1, 2, 1.5f, 2},
      {"equal key times", {0, 10, 10, 20}, 1, 10, 30, 4, 0, 0, 0, 1, 1.0f, 1},
      {"low 16 bits of time and end, low 8 of count", times, 1, 0x10019, 0x1001e, 0x103, 1, 0, 2, 0,
       0.5f, 1},
      {"cursor beyond the keys", times, 9, 15, 30, 3, 0, 0, 1, 2, 0.5f, 2},
  };
  for (const Case& k : cases) {
    pos_keys(k.times);
    put_u8(CURSOR, u8(k.cursor));
    put_words(SAMPLE + 32, {1, 2, 3, 4, 5, 6, 7, 8});
    put_f32(SAMPLE + 72, 9.0f);
    call<u32>(POS_SAMPLE, SAMPLE, k.time, k.end, KEYS, k.count, k.loop, CURSOR, k.backward);
    const Words identity = {0, 0, 0, ONE};
    EXPECT_EQ(words(SAMPLE + 32), k.a == 9 ? identity : key_words(k.a, k.times)) << k.name;
    EXPECT_EQ(words(SAMPLE + 48), k.b == 9 ? identity : key_words(k.b, k.times)) << k.name;
    EXPECT_EQ(get_f32(SAMPLE + 72), k.factor) << k.name;
    EXPECT_EQ(get_u8(CURSOR), k.cursor_after) << k.name;
  }
}

// Each member fixes the sampler's direction and loop flag: scenario 1 (time on a middle key,
// cursor at the end) tells the direction, scenario 2 (time past the last key) the loop flag.
TEST_F(Evaluators, PositionAndRotationMembersCarryTheirModes) {
  struct Member {
    u32 entry;
    bool rotation, backward, loop;
  } members[] = {
      {0x21a0c0, false, false, false}, {0x21a390, false, true, false},
      {0x21a660, false, false, true},  {0x21a930, false, true, true},
      {0x21a130, true, false, false},  {0x21a400, true, true, false},
      {0x21a6d0, true, false, true},   {0x21a9a0, true, true, true},
  };
  const std::vector<u16> times = {0, 10, 20};
  for (const Member& m : members) {
    for (u32 scenario : {1u, 2u}) {
      pos_keys(times);
      for (u32 k = 0; k < 3; ++k)
        put_u16(ROT_KEYS + 8 * k, times[k]), put_u16(ROT_KEYS + 8 * k + 2, u16(k));
      plant_layer(scenario == 1 ? 10 : 25, 30, 0);
      plant_channels(2, 3, 3, 3, 3);
      put_u32(SAMPLE + 76, 0);
      call<u32>(m.entry, SAMPLE, DRAW, 1, LAYER, TABLE, 0);
      if (!m.rotation) {
        const u32 a = get_u32(SAMPLE + 44), b = get_u32(SAMPLE + 60);  // key times
        const f32 f = get_f32(SAMPLE + 72);
        if (scenario == 1)
          EXPECT_EQ(std::make_tuple(a, b, f),
                    m.backward ? std::make_tuple(10u, 20u, 0.0f) : std::make_tuple(0u, 10u, 1.0f))
              << std::hex << m.entry;
        else
          EXPECT_EQ(std::make_tuple(a, b, f), std::make_tuple(20u, 0u, m.loop ? 0.5f : 0.0f))
              << std::hex << m.entry;
      } else {
        const u32 a = get_u32(SAMPLE), b = get_u32(SAMPLE + 16);  // key x = index
        const f32 f = get_f32(SAMPLE + 68);
        if (scenario == 1)
          EXPECT_EQ(std::make_tuple(a, b, f), std::make_tuple(1u, 2u, 0.0f)) << std::hex << m.entry;
        else if (m.backward)
          EXPECT_EQ(std::make_tuple(a, b, f), std::make_tuple(1u, 2u, 1.5f)) << std::hex << m.entry;
        else
          EXPECT_EQ(std::make_tuple(a, b, f), std::make_tuple(2u, 0u, m.loop ? 0.5f : 0.0f))
              << std::hex << m.entry;
        EXPECT_EQ(get_u32(SAMPLE + 76), 0u);  // left for the pose composition
      }
    }
  }
  // the dual-bone members sample forwards and read the loop flag from the layer
  for (u8 loop : {0, 1}) {
    pos_keys(times);
    plant_layer(25, 30, loop);
    plant_channels(2, 3, 1, 3, 1);
    call<u32>(0x21b6c0, SAMPLE, DRAW, 1, LAYER);
    EXPECT_EQ(get_f32(SAMPLE + 72), loop ? 0.5f : 0.0f);
    call<u32>(0x21b680, SAMPLE, DRAW, 1, LAYER, TABLE, 0);
    EXPECT_EQ(get_f32(SAMPLE + 68), loop ? 0.5f : 0.0f);
  }
}

TEST_F(Evaluators, BonesWithoutKeysOrOutsideTheSet) {
  plant_layer(5, 30, 0);
  plant_channels(2, 0, 1, 0, 1);
  put_words(SAMPLE + 32, {1, 2, 3, 4, 5, 6, 7, 8});
  put_f32(SAMPLE + 72, 9.0f);
  call<u32>(0x21a0c0, SAMPLE, DRAW, 1, LAYER);
  EXPECT_EQ(words(SAMPLE + 32), (Words{0, 0, 0, 4}));  // +44 keeps its contents
  EXPECT_EQ(get_u32(SAMPLE + 48), 5u);
  EXPECT_EQ(get_f32(SAMPLE + 72), 0.0f);
  // no rotation keys: the identity through the sampler, flagged final
  put_u32(SAMPLE + 76, 0);
  call<u32>(0x21a130, SAMPLE, DRAW, 1, LAYER, TABLE, 0);
  EXPECT_EQ(words(SAMPLE), (Words{0, 0, 0, ONE}));
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  // a bone outside the layer's set is treated as one without keys
  put_words(SAMPLE, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  put_u32(SAMPLE + 76, 0);
  call<u32>(0x21a400, SAMPLE, DRAW, 3, LAYER, TABLE, 0);
  EXPECT_EQ(words(SAMPLE), (Words{0, 0, 0, ONE}));
  EXPECT_EQ(words(SAMPLE + 16), (Words{0, 0, 0, ONE}));
  EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
  call<u32>(0x21a930, SAMPLE, DRAW, 3, LAYER);
  EXPECT_EQ(words(SAMPLE + 32), (Words{0, 0, 0, 9}));
}

// ---- look evaluators ----

using M3 = std::array<std::array<double, 3>, 3>;
using Q = std::array<double, 4>;  // x, y, z, w

M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
M3 transpose(const M3& a) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  return r;
}
// Rotations in the library's row-vector form.
M3 rot(int axis, double t) {
  const double c = std::cos(t), s = std::sin(t);
  if (axis == 0) return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
  if (axis == 1) return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
  return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}
M3 q2m(const Q& q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}
Q m2q(const M3& a) {
  const double w = std::sqrt(1 + a[0][0] + a[1][1] + a[2][2]) / 2;
  return {(a[2][1] - a[1][2]) / (4 * w), (a[0][2] - a[2][0]) / (4 * w),
          (a[1][0] - a[0][1]) / (4 * w), w};
}

// VU0 stand-ins: 0xed0 turns the quaternion in vf1 into rows vf24..vf27 (the form q2m above);
// 0xc60 blends vf1 and vf2 by vf3.x and normalises into vf4.
void vu0_programs(VuRunState*, VuStep* step) {
  GuestContext& c = guest_current_context();
  const u32 addr = step->pc * 8;
  if (addr == 0xed0) {
    const Q q = {c.vf[1].f[0], c.vf[1].f[1], c.vf[1].f[2], c.vf[1].f[3]};
    const M3 m = q2m(q);
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 4; ++i)
        c.vf[24 + r].f[i] = r < 3 && i < 3 ? f32(m[r][i]) : (r == 3 && i == 3 ? 1.0f : 0.0f);
  } else if (addr == 0xc60) {
    const f32 t = c.vf[3].f[0];
    double n = 0, v[4];
    for (int i = 0; i < 4; ++i) v[i] = c.vf[1].f[i] * (1 - t) + c.vf[2].f[i] * t, n += v[i] * v[i];
    for (int i = 0; i < 4; ++i) c.vf[4].f[i] = f32(v[i] / std::sqrt(n));
  }
  step->steps += 1;
  step->done = 1;
}

class LookEvaluators : public Evaluators {
 protected:
  void SetUp() override {
    Evaluators::SetUp();
    const u8 zeros[512] = {};
    const u64 hash = vu_page_hash(zeros);
    for (u8 page : {5, 6, 7}) pages_[page - 5] = {0, page, hash, vu0_programs};
    vu_page_table_use(pages_, 3);
    vu_code_dirty[0] = true;
    put_words(0x35cc20, {1, 2, 0});  // the axis successor table of the matrix-to-quaternion code
  }
  void TearDown() override {
    vu_page_table_use(nullptr, 0);
    Evaluators::TearDown();
  }
  void put_m3(u32 a, const M3& m, std::array<f32, 3> row3) {
    test::Mat4 out{};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 3; ++i) out[r][i] = f32(m[r][i]);
    out[3] = {row3[0], row3[1], row3[2], 1.0f};
    put_mat4(a, out);
  }
  VuPageEntry pages_[3];
};

// A packed key for the rotation (0, 0, -sin(a / 2), cos(a / 2)) about z, w >= 0.
void put_z_key(u32 at, u16 time, double angle) {
  mem_store16(at, time);
  mem_store16(at + 2, 0);
  mem_store16(at + 4, 0);
  mem_store16(at + 6, u16(s16(std::lround(-std::sin(angle / 2) * 32767))));
}

TEST_F(LookEvaluators, TheSampledRotationIsTurnedByTheLookVectorInModelSpace) {
  const M3 offset = rot(1, 0.5), local = rot(2, 0.35), parent = rot(0, 0.7);
  struct Case {
    std::array<f32, 3> look;
  } cases[] = {{{0, 0, 0}}, {{0.3f, -0.2f, 0.5f}}};
  for (u32 entry : {0x21a170u, 0x21a440u, 0x21a710u, 0x21a9e0u}) {
    for (const Case& k : cases) {
      Desc s;
      s.bones = 2;
      s.parents = {0, 1};
      const Built b = plant(s);
      put_m3(b.bone_records + 192 + 64, offset, {1, 2, 3});
      put_m3(b.bone_records + 192, local, {0, 0.5f, 0});
      put_m3(TABLE + 64, parent, {0, 1, 0});  // the parent's pose: table entry 1 (bone 0)
      put_u32(DRAW + 8, INST);
      put_u32(INST + 136, RES);
      put_vec4(INST + 160, {k.look[0], k.look[1], k.look[2], 0});
      put_z_key(ROT_KEYS, 0, 0.2);
      put_z_key(ROT_KEYS + 8, 10, 0.6);
      plant_layer(5, 30, 0);
      plant_channels(2, 0, 1, 2, 1);
      put_u32(SAMPLE + 76, 0);
      call<u32>(entry, SAMPLE, DRAW, 1, LAYER, TABLE, 0);

      // expected: q x O x P x Rx Ry Rz x inverse(P) x L, then to a quaternion, normalised
      const Q q = {0, 0, -std::sin(0.2), std::cos(0.2)};  // halfway between the two keys
      M3 m = mul(mul(q2m(q), offset), parent);
      m = mul(mul(mul(m, rot(0, k.look[0])), rot(1, k.look[1])), rot(2, k.look[2]));
      m = mul(mul(m, transpose(parent)), local);
      const Q want = m2q(m);
      const test::Vec4 got = get_vec4(SAMPLE);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 2e-3) << std::hex << entry << " " << i;
      EXPECT_EQ(get_f32(SAMPLE + 68), 0.0f);
      EXPECT_EQ(get_u32(SAMPLE + 76), 1u);
    }
  }
}

}  // namespace channel_evaluators_test
}  // namespace model_test
