// The sprite renderers: one emitter's particles and billboard list 0 as sprite records in the
// particle system's batches, five at most, cross-faded pairs split across batches.
#include <array>

#include "tests/guest/effects/effects_fixture.h"

namespace fx_test {
namespace sprite_test {

using namespace guest;

constexpr u32 SPRITES = 0x201d50, SPRITE_LIST = 0x2021b0;
constexpr u32 DATA = 0x620000, ATLAS = 0x620100, LIST0 = 0x624000, CAMERA = 0x630000;
constexpr u32 MSCNT = 0x17000000, UNPACK = 0x6c00c000;

class Sprites : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    e = emitter(0);
    put_u32(e + EM_PARAMS, PARAMS);
    put_u8(PARAMS + EP_FREE_KIND, 0);
    put_u8(PARAMS + EP_FLAGS, 0);
    put_u8(PARAMS + EP_FRAME_FLAGS, 0);
    put_u32(PS_EFFECT_DATA, DATA);
    put_u32(DATA + ED_ATLAS, ATLAS);
    put_u32(PS_SLOT_INDEX_OFFSET, 0);
    for (u32 s = 0; s < 8; ++s)
      put_vec4(ATLAS + FTA_SLOTS + 16 * s, {f32(s), f32(s) + 0.25f, f32(s) + 0.5f, f32(s) + 0.75f});
    put_u32(PS_BILLBOARD_LIST0, LIST0);
    rstate_init(ctx);
    call<void>(0x1f40b0);  // the pass's tag template
    watch_closed_blocks();
  }
  struct Rec {
    std::array<f32, 4> colour, texture, place;
  };
  // The records of every batch that was sent, each batch checked for its frame.
  std::vector<std::vector<Rec>> sent() {
    std::vector<std::vector<Rec>> out;
    for (auto [start, end] : program_batches(UNPACK)) {
      const Batch b{start, end};
      const u32 qw = (b.end - b.start) / 16;
      EXPECT_EQ(qw % 3, 0u);
      const u32 n = qw / 3 - 1;
      EXPECT_EQ(get_u32(b.start + 12), UNPACK | (3 * n + 1) << 16);
      EXPECT_EQ(get_u32(b.start + 16) & 0xffff, 0x8000 | n);  // EOP, NLOOP
      EXPECT_EQ(get_u32(b.end - 16), MSCNT);
      std::vector<Rec> recs;
      for (u32 i = 0; i < n; ++i) {
        const u32 r = b.start + 32 + 48 * i;
        Rec x;
        for (u32 k = 0; k < 4; ++k) {
          x.colour[k] = get_f32(r + 4 * k);
          x.texture[k] = get_f32(r + 16 + 4 * k);
          x.place[k] = get_f32(r + 32 + 4 * k);
        }
        recs.push_back(x);
      }
      out.push_back(recs);
    }
    return out;
  }
  // n particles at (i, 0, 0) of size 2 + i, colour (1, 0.5, 0.25, 1), slots 1 and 2, blend 51.
  void particles(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      put_vec4(particle(i) + PT_POSITION, {f32(i), 0, 0, 0});
      put_vec4(particle(i) + PT_COLOUR, {1.0f, 0.5f, 0.25f, 1.0f});
      put_f32(particle(i) + PT_SIZE, 2.0f + f32(i));
      put_u8(particle(i) + PT_MIRROR1, 0);
      put_u8(particle(i) + PT_MIRROR2, 1);
      put_u8(particle(i) + PT_SLOT, 1);
      put_u8(particle(i) + PT_SLOT_NEXT, 2);
      put_u8(particle(i) + PT_FRAME_BLEND, 51);
      put_u32(particle(i) + PT_NEXT, i + 1 < n ? particle(i + 1) : 0);
    }
    put_u32(e + EM_HEAD, n ? particle(0) : 0);
    put_u16(e + EM_LIVE, u16(n ? n : 1));
  }
  u64 blend() { return get_u64(rstate_current() + RS_ALPHA); }
  std::vector<u32> sizes() {
    std::vector<u32> out;
    for (const auto& b : sent()) out.push_back(u32(b.size()));
    return out;
  }

  struct Batch {
    u32 start, end;
  };
  u32 e = 0;
};

TEST_F(Sprites, EmitterBatchesOfFive) {
  particles(6);
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  const auto b = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{5, 1}));
  const Rec& r = b[0][0];
  EXPECT_EQ(r.colour, (std::array<f32, 4>{128.0f, 64.0f, 32.0f, 128.0f}));
  EXPECT_EQ(r.texture, (std::array<f32, 4>{1.0f, 1.25f, 1.5f, 1.75f}));  // mirrored in neither
  EXPECT_EQ(r.place, (std::array<f32, 4>{0.0f, 0.0f, 0.0f, 2.0f}));
  EXPECT_EQ(b[1][0].place, (std::array<f32, 4>{5.0f, 0.0f, 0.0f, 7.0f}));
  EXPECT_EQ(get_u32(0x399c8c), 1u);  // no batch left open
}

TEST_F(Sprites, MirrorFlagsAndLocalFrame) {
  particles(1);
  put_u8(particle(0) + PT_MIRROR1, 1);
  put_u8(particle(0) + PT_MIRROR2, 0);  // kept inverted: mirrored in v
  put_vec4(particle(0) + PT_POSITION, {1.0f, 2.0f, 3.0f, 9.0f});
  // The emitter's matrix turns x onto y and is placed at (10, 20, 30).
  put_vec4(e + EM_MATRIX, {0, 1, 0, 0});
  put_vec4(e + EM_MATRIX + 16, {-1, 0, 0, 0});
  put_vec4(e + EM_MATRIX + 32, {0, 0, 1, 0});
  put_vec4(e + EM_MATRIX + 48, {7, 7, 7, 1});
  put_vec4(e + EM_POSITION, {10, 20, 30, 1});
  put_u8(PARAMS + EP_FLAGS, EPF_LOCAL);
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  auto b = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{1}));
  EXPECT_EQ(b[0][0].texture, (std::array<f32, 4>{1.5f, 1.75f, 1.0f, 1.25f}));
  EXPECT_EQ(b[0][0].place, (std::array<f32, 4>{8.0f, 21.0f, 33.0f, 2.0f}));
  // Position only: the matrix is left out.
  closed.clear();
  put_u8(PARAMS + EP_FLAGS, EPF_LOCAL | EPF_POSITION_RAW);
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  b = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{1}));
  EXPECT_EQ(b[0][0].place, (std::array<f32, 4>{11.0f, 22.0f, 33.0f, 2.0f}));
}

TEST_F(Sprites, CrossFadePairsSplitAcrossBatches) {
  particles(3);
  put_u8(PARAMS + EP_FRAME_FLAGS, EPA_CROSS_FADE);
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  const auto b = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{5, 1}));
  const f32 t = fpu_div(51.0f, 255.0f);
  EXPECT_EQ(b[0][0].colour[3], fpu_mul(fpu_sub(1.0f, t), 128.0f));
  EXPECT_EQ(b[0][0].texture[0], 1.0f);
  EXPECT_EQ(b[0][1].colour, (std::array<f32, 4>{128.0f, 64.0f, 32.0f, fpu_mul(t, 128.0f)}));
  EXPECT_EQ(b[0][1].texture[0], 2.0f);  // the second slot
  EXPECT_EQ(b[0][4].place[0], 2.0f);    // 3 closes the first batch
  EXPECT_EQ(b[1][0].place[0], 2.0f);    // 3' alone in the second
  EXPECT_EQ(b[1][0].texture[0], 2.0f);
  // A pair split at the limit: two particles give 1 1' 2 2' in one batch, five give 5 + 5.
  for (u32 n : {2u, 5u}) {
    closed.clear();
    particles(n);
    call<void>(SPRITES, e, CAMERA, 0u, 0u);
    EXPECT_EQ(sizes(), (n == 2 ? std::vector<u32>{4} : std::vector<u32>{5, 5}));
  }
  // Fraction 0: the first record keeps its alpha, the second gets none; dimmed by 0.75 first.
  closed.clear();
  particles(1);
  put_u8(particle(0) + PT_FRAME_BLEND, 0);
  call<void>(SPRITES, e, CAMERA, 0u, 1u);
  const auto d = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{2}));
  EXPECT_EQ(d[0][0].colour[3], 96.0f);
  EXPECT_EQ(d[0][1].colour[3], 0.0f);
}

TEST_F(Sprites, BlendByModeAndDim) {
  constexpr u64 UNSET = 9ull << 32 | 0xff, PRESET1 = 0x44, ADD = 0x48, FIX128 = 0xa4 | 128ull << 32;
  struct Case {
    u8 mode;
    u32 dim;
    u64 alpha;
  } cases[] = {{0, 0, UNSET}, {1, 0, ADD}, {2, 0, FIX128}, {3, 0, UNSET}, {2, 1, PRESET1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << u32(k.mode) << " dim " << k.dim);
    rstate_set_blend(ctx, 3, 3, 3, 3, 9);
    particles(1);
    put_u8(PARAMS + EP_FREE_KIND, u8(k.mode << 4));
    call<void>(SPRITES, e, CAMERA, 0u, k.dim);
    EXPECT_EQ(blend() & 0xff000000ffull, k.alpha);
  }
}

TEST_F(Sprites, EmptyEmittersSendNothing) {
  // Live count 0: not even the render state.
  particles(1);
  put_u16(e + EM_LIVE, 0);
  watch_raw_packet();
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(committed, 0u);
  // A live count over an empty list: one batch opened, none sent.
  particles(0);
  call<void>(SPRITES, e, CAMERA, 0u, 0u);
  EXPECT_TRUE(program_batches(UNPACK).empty());
  EXPECT_NE(committed, 0u);  // the render state was sent
  EXPECT_EQ(get_u32(0x399c8c), 2u);  // the batch opened is still open
}

TEST_F(Sprites, ListDrawsLastEntryFirstAndDims) {
  for (u32 i = 0; i < 7; ++i) {
    const u32 en = LIST0 + BB_BYTES * i;
    put_u32(en + BB_COLOUR, 0x80402010);
    put_vec4(en + BB_POSITION, {f32(10 + i), 1.0f, 2.0f, 3.0f});  // w is the size
    put_u32(en + BB_SLOT, 3);
    put_u8(en + BB_MIRROR1, u8(i & 1));
    put_u8(en + BB_MIRROR2, u8(i == 0));
  }
  put_u32(PS_BILLBOARD_COUNT0, 7);
  call<void>(SPRITE_LIST, 1u);
  const auto b = sent();
  ASSERT_EQ(sizes(), (std::vector<u32>{5, 2}));
  EXPECT_EQ(b[0][0].colour, (std::array<f32, 4>{16.0f, 32.0f, 64.0f, 96.0f}));
  EXPECT_EQ(b[0][0].place, (std::array<f32, 4>{16.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(b[0][0].texture, (std::array<f32, 4>{3.0f, 3.25f, 3.5f, 3.75f}));
  EXPECT_EQ(b[0][1].texture, (std::array<f32, 4>{3.5f, 3.25f, 3.0f, 3.75f}));  // u mirrored
  EXPECT_EQ(b[1][1].texture, (std::array<f32, 4>{3.0f, 3.75f, 3.5f, 3.25f}));  // v mirrored
  EXPECT_EQ(b[1][1].place[0], 10.0f);
  // Undimmed, one entry: one batch of one record with the byte alpha.
  closed.clear();
  put_u32(PS_BILLBOARD_COUNT0, 1);
  call<void>(SPRITE_LIST, 0u);
  ASSERT_EQ(sizes(), (std::vector<u32>{1}));
  EXPECT_EQ(sent()[0][0].colour[3], 128.0f);
  // An empty or negative count draws nothing, not even the render state.
  closed.clear();
  rstate_set_blend(ctx, 3, 3, 3, 3, 9);
  for (u32 n : {0u, u32(-3)}) {
    put_u32(PS_BILLBOARD_COUNT0, n);
    call<void>(SPRITE_LIST, 0u);
  }
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(blend() & 0xff, 0xffu);
}

}  // namespace sprite_test
}  // namespace fx_test
