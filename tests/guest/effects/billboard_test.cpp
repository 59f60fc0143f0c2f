// The billboard lists: collection of sprite particles with their colour bytes, selectors and
// depth keys (cross-faded pairs, full lists, the emitter's frame) and the stable depth sort.
#include <algorithm>

#include "tests/guest/effects/effects_fixture.h"
#include "runtime/host/diag.h"
#include "tests/support/low_memory.h"

namespace fx_test {
namespace billboard_test {

using namespace guest;

constexpr u32 COLLECT = 0x2003e0, SORT = 0x2007e0;
constexpr u32 LIST0 = 0x620000, LIST1 = 0x624000, SORT_BUFFER = 0x628000, CAMERA = 0x630000;
constexpr u32 CAM_VIEW = 1568;

class Billboards : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    e = bound(0);
    put_u32(PS_BILLBOARD_LIST0, LIST0);
    put_u32(PS_BILLBOARD_LIST1, LIST1);
    put_u32(PS_BILLBOARD_SORT, SORT_BUFFER);
    put_u32(PS_PARTICLE_COUNT, 64);
    put_u32(PS_BILLBOARD_CAPACITY1, 64);
    put_u32(PS_BILLBOARD_COUNT0, 0);
    put_u32(PS_BILLBOARD_COUNT1, 0);
    // The depth matrix: identity, so the key is 12 z.
    for (u32 i = 0; i < 4; ++i) vec(CAMERA + CAM_VIEW + 16 * i, i == 0, i == 1, i == 2, i == 3);
  }
  void sprite(u32 i, f32 x, f32 y, f32 z) {
    vec(particle(i) + PT_POSITION, x, y, z, 0.0f);
    vec(particle(i) + PT_COLOUR, 1.0f, 0.5f, 0.0f, 1.0f);
  }
  void vec(u32 a, f32 x, f32 y, f32 z, f32 w) { put_vec4(a, {x, y, z, w}); }
  static u32 entry(u32 list, u32 i) { return list + BB_BYTES * i; }
  u32 e = 0;
};

TEST_F(Billboards, EntryFieldsByList) {
  struct Case {
    u8 path;
    u32 list, count_word;
    u8 rgba[4];
  };
  for (const Case& k : {Case{0, LIST0, PS_BILLBOARD_COUNT0, {128, 64, 0, 128}},
                        Case{1, LIST1, PS_BILLBOARD_COUNT1, {255, 127, 0, 255}}}) {
    SCOPED_TRACE(int(k.path));
    put_u8(PARAMS + EP_SPRITE_PATH, k.path);
    give_particles(e, {3});
    sprite(3, 1.5f, -2.0f, 10.0f);
    put_f32(particle(3) + PT_SIZE, 2.5f);
    put_u8(particle(3) + PT_SLOT, 9);
    put_u8(particle(3) + PT_MIRROR1, 3);
    put_u8(particle(3) + PT_MIRROR2, 0);
    put_f32(particle(3) + PT_ROTATION, 33.0f);
    call<void>(COLLECT, e, CAMERA);
    ASSERT_EQ(get_u32(k.count_word), 1u);
    for (u32 b = 0; b < 4; ++b) EXPECT_EQ(get_u8(k.list + BB_COLOUR + b), k.rgba[b]);
    EXPECT_EQ(get_f32(k.list + BB_POSITION), 1.5f);
    EXPECT_EQ(get_f32(k.list + BB_POSITION + 4), -2.0f);
    EXPECT_EQ(get_f32(k.list + BB_POSITION + 8), 10.0f);
    EXPECT_EQ(get_f32(k.list + BB_SIZE), 2.5f);
    EXPECT_EQ(get_u32(k.list + BB_SLOT), 9u);
    EXPECT_EQ(get_u8(k.list + BB_MIRROR1), 1u);
    EXPECT_EQ(get_u8(k.list + BB_MIRROR2), 1u);  // the second flag is kept inverted
    EXPECT_EQ(get_u16(k.list + BB_DEPTH), 120u);
    EXPECT_EQ(get_f32(k.list + BB_ROLL), 33.0f);
  }
  // The other values of the mirror flags.
  put_u8(particle(3) + PT_MIRROR1, 0);
  put_u8(particle(3) + PT_MIRROR2, 1);
  call<void>(COLLECT, e, CAMERA);
  EXPECT_EQ(get_u8(entry(LIST1, 1) + BB_MIRROR1), 0u);
  EXPECT_EQ(get_u8(entry(LIST1, 1) + BB_MIRROR2), 0u);
}

TEST_F(Billboards, DepthKeyClampsAndWraps) {
  struct Case {
    f32 z;
    u16 key;
  };
  const Case cases[] = {{6000.0f, 0xffff}, {-1.0f, 0xfff4}, {100.5f, 1206}, {0.0f, 0}};
  give_particles(e, {0, 1, 2, 3});
  for (u32 i = 0; i < 4; ++i) sprite(i, 0.0f, 0.0f, cases[i].z);
  call<void>(COLLECT, e, CAMERA);
  ASSERT_EQ(get_u32(PS_BILLBOARD_COUNT0), 4u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(get_u16(entry(LIST0, i) + BB_DEPTH), cases[i].key) << i;
}

TEST_F(Billboards, CrossFadeSplitsAlphaAndFullListsDrop) {
  put_u8(PARAMS + EP_FRAME_FLAGS, EPA_CROSS_FADE);
  give_particles(e, {0, 1});
  for (u32 i = 0; i < 2; ++i) {
    sprite(i, 0.0f, 0.0f, 1.0f);
    put_u8(particle(i) + PT_FRAME_BLEND, 51);
    put_u8(particle(i) + PT_SLOT, 4);
    put_u8(particle(i) + PT_SLOT_NEXT, 5);
  }
  put_u32(PS_PARTICLE_COUNT, 3);
  call<void>(COLLECT, e, CAMERA);
  ASSERT_EQ(get_u32(PS_BILLBOARD_COUNT0), 3u);
  struct Want {
    u8 alpha;
    u32 slot;
  };
  // The pair of the first particle, then the second's first entry, reduced, without its copy.
  const Want want[] = {{102, 4}, {25, 5}, {102, 4}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(get_u8(entry(LIST0, i) + BB_COLOUR + 3), want[i].alpha) << i;
    EXPECT_EQ(get_u32(entry(LIST0, i) + BB_SLOT), want[i].slot) << i;
    EXPECT_EQ(get_u8(entry(LIST0, i) + BB_COLOUR), 128u) << i;  // the copy keeps the rest
  }
  // A full list takes nothing more.
  put_u8(PARAMS + EP_FRAME_FLAGS, 0);
  put_u8(entry(LIST0, 3), 0xee);
  call<void>(COLLECT, e, CAMERA);
  EXPECT_EQ(get_u32(PS_BILLBOARD_COUNT0), 3u);
  EXPECT_EQ(get_u8(entry(LIST0, 3)), 0xeeu);
}

TEST_F(Billboards, EmitterFrameMovesPositions) {
  give_particles(e, {0});
  sprite(0, 1.0f, 2.0f, 3.0f);
  for (u32 i = 0; i < 4; ++i)
    vec(e + EM_MATRIX + 16 * i, 2.0f * (i == 0), 2.0f * (i == 1), 2.0f * (i == 2), i == 3);
  vec(e + EM_POSITION, 10.0f, 20.0f, 30.0f, 0.0f);
  struct Case {
    u8 flags;
    f32 x, y, z;
  };
  const Case cases[] = {{EPF_LOCAL, 12.0f, 24.0f, 36.0f},
                        {EPF_LOCAL | EPF_POSITION_RAW, 11.0f, 22.0f, 33.0f},
                        {EPF_POSITION_RAW, 1.0f, 2.0f, 3.0f}};
  for (u32 i = 0; i < 3; ++i) {
    put_u8(PARAMS + EP_FLAGS, cases[i].flags);
    call<void>(COLLECT, e, CAMERA);
    const u32 en = entry(LIST0, i);
    EXPECT_EQ(get_f32(en + BB_POSITION), cases[i].x) << i;
    EXPECT_EQ(get_f32(en + BB_POSITION + 4), cases[i].y) << i;
    EXPECT_EQ(get_f32(en + BB_POSITION + 8), cases[i].z) << i;
    EXPECT_EQ(get_u16(en + BB_DEPTH), u16(12 * u32(cases[i].z))) << i;
  }
}

TEST_F(Billboards, SortIsStableByKey) {
  // Equal keys keep collection order; the size field tags each entry.
  put_u32(PS_BILLBOARD_COUNT0, 3);
  const u16 keys[] = {0x0102, 0x0201, 0x0102};
  for (u32 i = 0; i < 3; ++i) {
    put_u16(entry(LIST0, i) + BB_DEPTH, keys[i]);
    put_u32(entry(LIST0, i) + BB_SIZE, i);
  }
  call<void>(SORT, 0u);
  const u32 order[] = {0, 2, 1};
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_u32(entry(LIST0, i) + BB_SIZE), order[i]) << i;

  // List 1 (any non-zero number), with keys spread over both bytes including 0xff and 0xffff.
  std::vector<std::pair<u16, u32>> want;
  u32 seed = 12345;
  for (u32 i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    const u16 k = i == 0 ? 0xffff : i == 1 ? 0x00ff : u16((seed >> 8) & 0x0f0f);
    put_u16(entry(LIST1, i) + BB_DEPTH, k);
    put_u32(entry(LIST1, i) + BB_SIZE, i);
    want.push_back({k, i});
  }
  std::stable_sort(want.begin(), want.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  put_u32(PS_BILLBOARD_COUNT1, 40);
  call<void>(SORT, 7u);
  for (u32 i = 0; i < 40; ++i) {
    EXPECT_EQ(get_u16(entry(LIST1, i) + BB_DEPTH), want[i].first) << i;
    EXPECT_EQ(get_u32(entry(LIST1, i) + BB_SIZE), want[i].second) << i;
  }

  // An empty list stays as it is; the counters are cleared all the same.
  put_u32(0x70000010, 0xdeadbeef);
  put_u32(PS_BILLBOARD_COUNT0, u32(-2));
  call<void>(SORT, 0u);
  EXPECT_EQ(get_u32(0x70000010), 0u);
  EXPECT_EQ(get_u32(entry(LIST0, 0) + BB_SIZE), 0u);
  EXPECT_EQ(get_u32(entry(LIST0, 1) + BB_SIZE), 2u);
}

// A list whose words give none: a count below 0 or above the list's capacity (one line), or a
// list of 0. The collector, the sort and the list's renderer read and write nothing for it: not
// in front of the list, not past it or the sort buffer, not in the page at address 0; nothing is
// sent; the count stays as it was.
TEST_F(Billboards, AListThatHoldsNoneIsNotCollectedSortedOrDrawn) {
  constexpr u32 PATTERN = 0x5a5a5a5a, AROUND = 0x100;
  constexpr u32 DRAW[2] = {0x2021b0, 0x202440};
  struct Case {
    u32 which, base;
    s32 count;
    bool line;
  } cases[] = {{0, LIST0, -1, true},  {1, LIST1, -1, true}, {0, LIST0, 68, true},
               {1, LIST1, 68, true},  {0, LIST0, s32(0x80000000), true},
               {0, 0, 3, false},      {1, 0, 3, false}};
  rstate_init(ctx);
  call<void>(0x1f40b0);  // the sprite pass's tag template
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "list " << k.which << " at " << std::hex << k.base
                                    << std::dec << " count " << k.count);
    const u32 count_word = k.which ? PS_BILLBOARD_COUNT1 : PS_BILLBOARD_COUNT0;
    put_u32(k.which ? PS_BILLBOARD_LIST1 : PS_BILLBOARD_LIST0, k.base);
    put_u32(count_word, u32(k.count));
    put_u8(PARAMS + EP_SPRITE_PATH, u8(k.which));
    give_particles(e, {1, 2});
    sprite(1, 1, 2, 3);
    sprite(2, 4, 5, 6);
    const u32 list = k.which ? LIST1 : LIST0;
    for (u32 a = list - AROUND; a < list + 64 * BB_BYTES + AROUND; a += 4) put_u32(a, PATTERN);
    for (u32 a = SORT_BUFFER; a < SORT_BUFFER + 64 * BB_BYTES + AROUND; a += 4)
      put_u32(a, PATTERN ^ a);
    for (u32 i = 0; i < 68; ++i) put_u16(entry(list, i) + BB_DEPTH, u16(100 - i));
    std::vector<u32> before;
    for (u32 a = list - AROUND; a < list + 64 * BB_BYTES + AROUND; a += 4) before.push_back(get_u32(a));
    test::low_page_plant();
    watch_closed_blocks();
    watch_raw_packet();
    host::diag_limits_reset();  // each case says its own line
    testing::internal::CaptureStderr();
    call<void>(COLLECT, e, CAMERA);
    call<void>(SORT, k.which);
    if (k.which) call<void>(DRAW[1], 0u, CAMERA);
    else call<void>(DRAW[0], 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    if (k.line) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;  // collect, sort, draw
      EXPECT_EQ(err.rfind("[effects] billboard list " + std::to_string(k.which) + " holds a count of " +
                              std::to_string(k.count) + " against a capacity of 64",
                          0),
                0u)
          << err;
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(get_u32(count_word), u32(k.count));
    EXPECT_EQ(test::low_page_written(), test::LOW_BYTES);
    size_t i = 0;
    for (u32 a = list - AROUND; a < list + 64 * BB_BYTES + AROUND; a += 4, ++i)
      ASSERT_EQ(get_u32(a), before[i]) << std::hex << a;
    for (u32 a = SORT_BUFFER; a < SORT_BUFFER + 64 * BB_BYTES + AROUND; a += 4)
      ASSERT_EQ(get_u32(a), PATTERN ^ a) << std::hex << a;
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(committed, 0u);
  }
}

}  // namespace billboard_test
}  // namespace fx_test
