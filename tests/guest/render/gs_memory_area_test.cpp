// The GS memory area: page sizes by storage mode, the persistent stack and the re-split of the
// transient pool, first-in first-out placement in a half with its wrap and emptying rules, the
// ring of placed Surfaces, the refusal of a request no half can hold, and the palette reorder.
#include "tests/guest/render/render_core_test_support.h"

namespace gs_memory_area_test {

using namespace render_core_test;

constexpr u32 CONSTRUCT = 0x1c8840, INIT = 0x1c8870, ALLOC_TRANSIENT = 0x1c88f0,
              FREE_TRANSIENT = 0x1c8af0, ALLOC_PERSISTENT = 0x1c8ce0,
              FREE_PERSISTENT = 0x1c8e50, IMAGE_BYTES = 0x1c8fa0, TAKE = 0x1c90e0,
              GIVE = 0x1c9170, CLUT_SWIZZLE = 0x1c91a0, SURFACE_CLUT_SWIZZLE = 0x1cfe40;
constexpr u32 AREA = 0x3d2a00, HALF_INDEX = 0x399adc;
constexpr u32 SURFACES = 0x200000;  // Surface k at SURFACES + 0x100 * k
constexpr u32 BLOCK = 0x80000;      // a 256 x 512 32-bit image: 64 pages

// Area fields.
constexpr u32 TRANSIENT_COUNT = 0, FREE_SLOT = 4, PLACE_SLOT = 8, PLACED = 12,
              PERSISTENT_COUNT = 44, PERSISTENT = 48, WORK_START = 88, WORK_END = 92,
              WORK_TAIL = 96, WORK_HEAD = 100, PERSISTENT_TOP = 104, HALVES = 108;

struct Half {
  u32 start, end, tail, head;
  bool operator==(const Half&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Half& h) {
  return o << std::hex << "[" << h.start << ", " << h.end << ") tail " << h.tail << " head "
           << h.head;
}

class GsMemory : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    plant_format_tables();
    call(INIT, AREA);
  }
  static u32 surface(u32 k) { return SURFACES + 0x100 * k; }
  u32 area(u32 field) { return get_u32(AREA + field); }
  Half half(u32 i) {
    const u32 h = AREA + HALVES + 16 * i;
    return {get_u32(h), get_u32(h + 4), get_u32(h + 8), get_u32(h + 12)};
  }
  // Surface k as one 64-page 32-bit image.
  u32 block(u32 k) {
    plant_surface(surface(k), {256, 512, 0});
    return surface(k);
  }
  void place(u32 s) { call(ALLOC_TRANSIENT, AREA, s); }
  void release(u32 s) { call(FREE_TRANSIENT, AREA, s); }
};

TEST_F(GsMemory, ImageBytesFollowThePageOfEachStorageMode) {
  struct Case {
    u32 width, height, psm, bytes;
  } const cases[] = {
      {100, 100, PSMT8, 16384},            // 128 x 128 in 128 x 64 pages: 2
      {32, 32, PSMT4, 8192},               // one 128 x 128 page
      {200, 10, PSMT4, 16384},             // 256 wide: two pages
      {64, 64, 0x1b, 8192},                // PSMT8H: 64 goes to 128 first
      {130, 1, 0x24, 2 * 8192},            // PSMT4HL: 3 units go to 4, 256 wide
      {640, 448, PSMCT32, 0x118000},       // 10 x 14 pages
      {640, 448, 0x30, 0x118000},          // PSMZ32
      {640, 448, PSMCT16, 70 * 8192},      // 10 x 7
      {640, 448, 0x3a, 70 * 8192},         // PSMZ16S
      {65, 33, PSMCT24, 4 * 8192},         // one pixel over each way
      {1, 1, PSMCT32, 8192},
      {0, 0, PSMCT32, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.width << " x " << k.height << " psm " << k.psm);
    EXPECT_EQ(call(IMAGE_BYTES, 0xdeadbeefu, k.width, k.height, k.psm), k.bytes);
  }
}

TEST_F(GsMemory, InitialisedAreaSplitsTheWholeMemoryInTwoEmptyHalves) {
  put_u32(AREA + TRANSIENT_COUNT, 5);
  put_u32(AREA + PERSISTENT_TOP, 0x1000);
  EXPECT_EQ(call(CONSTRUCT, AREA), AREA);
  for (u32 f : {TRANSIENT_COUNT, FREE_SLOT, PLACE_SLOT, PERSISTENT_COUNT, WORK_START,
                PERSISTENT_TOP, WORK_TAIL, WORK_HEAD})
    EXPECT_EQ(area(f), 0u) << f;
  EXPECT_EQ(area(WORK_END), 0x400000u);
  EXPECT_EQ(half(0), (Half{0, 0x200000, 0, 0}));
  EXPECT_EQ(half(1), (Half{0x200000, 0x400000, 0x200000, 0x200000}));
}

TEST_F(GsMemory, FirstTransientPlacementIsAtTheStartOfTheCurrentHalf) {
  plant_surface(surface(0), {64, 64, 0});
  place(surface(0));
  EXPECT_EQ(level_gs(surface(0), 0), 0u);
  EXPECT_EQ(half(0), (Half{0, 0x200000, 0, 16384}));
  put_u32(HALF_INDEX, 7);  // any non-zero index is half 1
  plant_surface(surface(1), {64, 64, 0});
  place(surface(1));
  EXPECT_EQ(level_gs(surface(1), 0), 0x200000u);
  EXPECT_EQ(half(1), (Half{0x200000, 0x400000, 0x200000, 0x200000 + 16384}));
  EXPECT_EQ(half(0), (Half{0, 0x200000, 0, 16384}));
  EXPECT_EQ(area(TRANSIENT_COUNT), 2u);
  EXPECT_EQ(area(PLACED), surface(0));
  EXPECT_EQ(area(PLACED + 4), surface(1));
  EXPECT_EQ(area(PLACE_SLOT), 2u);
}

TEST_F(GsMemory, PersistentStackPushesAndPopsAndResplitsTheTransientPool) {
  plant_surface(surface(0), {640, 448, 0});
  call(ALLOC_PERSISTENT, AREA, surface(0));
  EXPECT_EQ(level_gs(surface(0), 0), 0u);
  EXPECT_EQ(area(PERSISTENT_TOP), 0x118000u);
  EXPECT_EQ(half(0), (Half{0x118000, 0x28c000, 0x118000, 0x118000}));
  EXPECT_EQ(half(1), (Half{0x28c000, 0x400000, 0x28c000, 0x28c000}));
  EXPECT_EQ(area(PERSISTENT_COUNT), 1u);
  EXPECT_EQ(area(PERSISTENT), surface(0));

  // A transient texture, then a second push: the transient pool is emptied again.
  place(block(5));
  EXPECT_EQ(level_gs(surface(5), 0), 0x118000u);
  // An 8-bit 128 x 128 image with a second level and a palette: 2 pages, 1 page, 1 page.
  plant_surface(surface(1), {128, 128, 4, 2, 1});
  call(ALLOC_PERSISTENT, AREA, surface(1));
  EXPECT_EQ(level_gs(surface(1), 0), 0x118000u);
  EXPECT_EQ(level_gs(surface(1), 1), 0x11c000u);
  EXPECT_EQ(palette_gs(surface(1)), 0x11e000u);
  EXPECT_EQ(area(PERSISTENT_TOP), 0x120000u);
  EXPECT_EQ(area(WORK_TAIL), 0x120000u);
  EXPECT_EQ(half(0), (Half{0x120000, 0x290000, 0x120000, 0x120000}));
  EXPECT_EQ(area(PERSISTENT_COUNT), 2u);
  EXPECT_EQ(area(PERSISTENT + 4), surface(1));

  call(FREE_PERSISTENT, AREA, surface(1));
  EXPECT_EQ(level_gs(surface(1), 0), 0xffffffffu);
  EXPECT_EQ(level_gs(surface(1), 1), 0xffffffffu);
  EXPECT_EQ(palette_gs(surface(1)), 0xffffffffu);
  EXPECT_EQ(area(PERSISTENT_TOP), 0x118000u);
  EXPECT_EQ(area(PERSISTENT_COUNT), 1u);
  EXPECT_EQ(area(PERSISTENT + 4), surface(1));  // the entry is left as it was
  EXPECT_EQ(half(1), (Half{0x28c000, 0x400000, 0x28c000, 0x28c000}));

  call(FREE_PERSISTENT, AREA, surface(0));
  EXPECT_EQ(area(PERSISTENT_TOP), 0u);
  EXPECT_EQ(area(PERSISTENT_COUNT), 0u);
  EXPECT_EQ(half(0), (Half{0, 0x200000, 0, 0}));
}

// The slots above the count name nothing once forgotten (a count past the slots clears none); the
// slots below it are kept.
TEST_F(GsMemory, PersistentSlotsAboveTheCountAreForgotten) {
  plant_surface(surface(0), {640, 448, 0});
  plant_surface(surface(1), {128, 128, 0});
  call(ALLOC_PERSISTENT, AREA, surface(0));
  call(ALLOC_PERSISTENT, AREA, surface(1));
  call(FREE_PERSISTENT, AREA, surface(1));
  ASSERT_EQ(area(PERSISTENT + 4), surface(1)) << "the popped slot still names its Surface";
  guest::gsmem_forget_persistent_above_count(AREA);
  EXPECT_EQ(area(PERSISTENT_COUNT), 1u);
  EXPECT_EQ(area(PERSISTENT), surface(0));
  for (u32 k = 1; k < guest::GSM_PERSISTENT_SLOTS; ++k) {
    EXPECT_EQ(area(PERSISTENT + 4 * k), 0u) << k;
  }
  put_u32(AREA + guest::GSM_PERSISTENT_COUNT, 0xffffffff);
  put_u32(AREA + guest::GSM_PERSISTENT + 4, 7);
  guest::gsmem_forget_persistent_above_count(AREA);
  EXPECT_EQ(area(PERSISTENT + 4), 7u);
}

// Three blocks fill [0, 0x180000) of half 0; the fourth does not fit before the end.
TEST_F(GsMemory, RequestPastTheEndWrapsWhenTheTailHasMovedOnAndEmptiesTheHalfOtherwise) {
  struct Case {
    const char* name;
    u32 freed;             // blocks released before the fourth placement
    Half after;            // half 0 after it
  } cases[] = {
      {"nothing freed: emptied", 0, {0, 0x200000, 0, BLOCK}},
      {"one freed, no room before the tail: emptied", 1, {0, 0x200000, 0, BLOCK}},
      {"two freed: placed at the start", 2, {0, 0x200000, 2 * BLOCK, BLOCK}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    call(INIT, AREA);
    for (u32 i = 0; i < 3; ++i) place(block(i));
    EXPECT_EQ(half(0).head, 3 * BLOCK);
    for (u32 i = 0; i < k.freed; ++i) release(surface(i));
    place(block(3));
    EXPECT_EQ(level_gs(surface(3), 0), 0u);
    EXPECT_EQ(half(0), k.after);
  }
}

TEST_F(GsMemory, FreeingInOrderReturnsTheTailToTheHeadAcrossAWrap) {
  for (u32 i = 0; i < 3; ++i) place(block(i));
  release(surface(0));
  release(surface(1));
  place(block(3));  // wraps to the start
  EXPECT_EQ(half(0), (Half{0, 0x200000, 2 * BLOCK, BLOCK}));
  release(surface(2));
  EXPECT_EQ(half(0).tail, 3 * BLOCK);
  // The tail runs past the end: the block freed is the one placed at the start.
  release(surface(3));
  EXPECT_EQ(half(0), (Half{0, 0x200000, BLOCK, BLOCK}));
  EXPECT_EQ(level_gs(surface(3), 0), 0xffffffffu);
  EXPECT_EQ(area(TRANSIENT_COUNT), 0u);
  EXPECT_EQ(area(FREE_SLOT), 4u);
}

TEST_F(GsMemory, TransientLevelsUseTheBufferWidthAndTheTransferFormat) {
  struct Case {
    const char* name;
    SurfaceDesc desc;
    std::vector<u32> levels;
    u32 palette;  // GS address, or 0xffffffff for none
    u32 head;
  } cases[] = {
      // 40 pixels wide but a buffer width of 4 units: 256 x 32 in 32-bit pages.
      {"buffer width of level 0", {40, 32, 0, 1, 0, -1, 4}, {0}, 0xffffffff, 4 * 8192},
      // A 4-bit image stored in the 32-bit layout: 64 x 32, then 32 x 16 (buffer width 1).
      {"4-bit in 32-bit blocks", {128, 128, 6, 2, 1, 0}, {0, 8192}, 2 * 8192, 3 * 8192},
      // An 8-bit image stored in the 32-bit layout: 128 x 64 becomes 64 x 32.
      {"8-bit in 32-bit blocks", {128, 64, 4, 1, 1, 0}, {0}, 8192, 2 * 8192},
      // Its own 8-bit layout: 128 x 64 is one page; three levels down to 32 x 16.
      {"8-bit levels", {128, 64, 4, 3, 0}, {0, 8192, 2 * 8192}, 0xffffffff, 3 * 8192},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    call(INIT, AREA);
    plant_surface(surface(0), k.desc);
    place(surface(0));
    for (u32 i = 0; i < k.levels.size(); ++i) EXPECT_EQ(level_gs(surface(0), i), k.levels[i]);
    EXPECT_EQ(palette_gs(surface(0)), k.palette);
    EXPECT_EQ(half(0).head, k.head);
    release(surface(0));
    EXPECT_EQ(half(0).tail, k.head);
    for (u32 i = 0; i < k.levels.size(); ++i) EXPECT_EQ(level_gs(surface(0), i), 0xffffffffu);
    EXPECT_EQ(palette_gs(surface(0)), 0xffffffffu);
  }
}

TEST_F(GsMemory, PlacementAndReleaseSlotsWrapAfterEight) {
  for (u32 i = 0; i < 9; ++i) {
    plant_surface(surface(i), {64, 32, 0});
    place(surface(i));
  }
  EXPECT_EQ(area(PLACE_SLOT), 1u);
  EXPECT_EQ(area(PLACED), surface(8));
  EXPECT_EQ(area(PLACED + 28), surface(7));
  for (u32 i = 0; i < 9; ++i) release(surface(i));
  EXPECT_EQ(area(FREE_SLOT), 1u);
  EXPECT_EQ(area(TRANSIENT_COUNT), 0u);
}

TEST_F(GsMemory, TakeAndGiveWorkOnTheWorkingFields) {
  put_u32(AREA + WORK_START, 0x1000);
  put_u32(AREA + WORK_END, 0x5000);
  put_u32(AREA + WORK_TAIL, 0x1000);
  put_u32(AREA + WORK_HEAD, 0x1000);
  EXPECT_EQ(call(TAKE, AREA, 0x2000u), 0x1000u);
  EXPECT_EQ(call(TAKE, AREA, 0x1fffu), 0x3000u);  // ends one byte short of the end
  EXPECT_EQ(area(WORK_HEAD), 0x4fffu);
  call(GIVE, AREA, 0x2000u);
  EXPECT_EQ(area(WORK_TAIL), 0x3000u);
  // Wrapped to the start, 0x2000 would end exactly at the tail: the half is emptied instead.
  EXPECT_EQ(call(TAKE, AREA, 0x2000u), 0x1000u);
  EXPECT_EQ(area(WORK_TAIL), 0x1000u);  // emptied
  EXPECT_EQ(area(WORK_HEAD), 0x3000u);
  put_u32(AREA + WORK_TAIL, 0x4800);
  call(GIVE, AREA, 0x800u);
  EXPECT_EQ(area(WORK_TAIL), 0x1800u);  // past the end: start + size
}

// A request that no emptied half can hold (exactly a whole half cannot be placed either: a block
// never ends at the half's end) is not placed: it answers "not resident" with one line and the
// half stays as it was, and the run goes on. The texture protocol leaves such Surfaces out before
// it asks; a placement asked directly gets no GS address for the level.
TEST_F(GsMemory, RequestNoHalfCanHoldIsNotPlaced) {
  put_u32(AREA + WORK_END, 0x200000);
  put_u32(AREA + WORK_TAIL, 0x100000);
  put_u32(AREA + WORK_HEAD, 0x180000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(TAKE, AREA, 0x200000u), 0xffffffffu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[render] GS memory request of 2097152 bytes does not fit the transient half [0x0, "
            "0x200000): not placed\n");
  EXPECT_EQ(area(WORK_TAIL), 0x100000u);
  EXPECT_EQ(area(WORK_HEAD), 0x180000u);
  plant_surface(surface(0), {2048, 1024, 0});  // 8 MiB
  const Half before = half(0);
  place(surface(0));
  EXPECT_EQ(level_gs(surface(0), 0), 0xffffffffu);
  EXPECT_EQ(half(0), before);
  // Levels of 8 MiB, 2 MiB and 512 KiB: the last is placed.
  plant_surface(surface(1), {2048, 1024, 0, 3});
  place(surface(1));
  EXPECT_EQ(level_gs(surface(1), 0), 0xffffffffu);
  EXPECT_EQ(level_gs(surface(1), 1), 0xffffffffu);
  EXPECT_EQ(level_gs(surface(1), 2), 0u);
  EXPECT_EQ(half(0).head, 0x80000u);
}

TEST_F(GsMemory, ClutSwizzleTradesColours8To15With16To23OfEveryRun) {
  constexpr u32 SRC = 0x100000, DST = 0x101000;
  for (u32 i = 0; i < 256; ++i) put_u32(SRC + 4 * i, 0xc0000000u | i);
  call(CLUT_SWIZZLE, DST, SRC);
  for (u32 i = 0; i < 256; ++i) {
    const u32 k = i % 32;
    const u32 from = k >= 8 && k < 16 ? i + 8 : k >= 16 && k < 24 ? i - 8 : i;
    EXPECT_EQ(get_u32(DST + 4 * i), 0xc0000000u | from) << i;
  }
  // The Surface record's entry is the same routine: applied twice in place, the order returns.
  call(SURFACE_CLUT_SWIZZLE, DST, DST);
  for (u32 i = 0; i < 256; ++i) EXPECT_EQ(get_u32(DST + 4 * i), 0xc0000000u | i) << i;
}

}  // namespace gs_memory_area_test
