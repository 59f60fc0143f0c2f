// Surface accessors, the one-word setter and the camera destructors.
#include "tests/guest/startup/startup_test.h"

namespace startup_test {
namespace surface_camera_cases {

// Calls guest routines by address on structures planted in guest memory and checks their return
// values and the memory they leave. The fixture links a holder to a 640 by 448 surface through the
// pointer at holder + 20, which the accessor tests go through and one of them sets to null. The
// setter and destructor tests write to the holder or a camera object directly and need no surface.
constexpr u32 LAYOUT = 0x127e00, IS_FORMAT4 = 0x127e50, GET_SIZE = 0x127e70,
              SET_WORD96[] = {0x127ee0, 0x2e5af0}, GET_DIM = 0x127ef0, HAS_ENTRIES = 0x127f20,
              CAMERA_DTOR = 0x127f70, HOLDER_DTOR = 0x127fd0;

constexpr u32 HOLDER = 0x620000, SURFACE = 0x621000, ENTRIES = 0x622000;
constexpr u32 OUT_W = 0x623000, OUT_H = 0x623004;

class SurfaceCamera : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    put_u32(HOLDER + 20, SURFACE);
    put_u16(SURFACE + 8, 640);
    put_u16(SURFACE + 10, 448);
    put_u32(SURFACE + 12, 4);
    put_u32(SURFACE + 104, ENTRIES);
  }
  // Sub-entries {type, count} of the surface.
  void entries(std::initializer_list<std::pair<u16, u16>> list) {
    u32 i = 0;
    for (auto [type, n] : list) {
      put_u16(ENTRIES + 32 * i, type);
      put_u16(ENTRIES + 32 * i + 8, n);
      ++i;
    }
    // The count is written even for an empty list, so a count left by an earlier call cannot
    // survive.
    put_u32(SURFACE + 100, i);
  }
};

// The Surface is laid out: its one level's data follows the header, nothing is resident.
TEST_F(SurfaceCamera, LayoutHandsTheSurfaceToTheDisplayCode) {
  put_u8(SURFACE + 28, 1);
  EXPECT_EQ(call<u32>(LAYOUT, HOLDER), 1u);
  EXPECT_EQ(get_u32(SURFACE + 32), SURFACE + 128);
  EXPECT_EQ(get_u32(SURFACE + 60), 0xffffffffu);
  EXPECT_EQ(get_u32(SURFACE + 92), 0xffffffffu);
}

TEST_F(SurfaceCamera, FormatSizeAndDimensions) {
  EXPECT_EQ(call<u32>(IS_FORMAT4, HOLDER), 1u);
  put_u32(SURFACE + 12, 3);
  EXPECT_EQ(call<u32>(IS_FORMAT4, HOLDER), 0u);
  // The low byte of 0x104 is 4, so a byte comparison would wrongly answer 1.
  put_u32(SURFACE + 12, 0x104);  // the whole word is compared
  EXPECT_EQ(call<u32>(IS_FORMAT4, HOLDER), 0u);

  put_u32(OUT_W, 0x1111), put_u32(OUT_H, 0x2222);
  EXPECT_EQ(call<u32>(GET_SIZE, HOLDER, OUT_W, OUT_H), 1u);
  EXPECT_EQ(get_u32(OUT_W), 640u);
  EXPECT_EQ(get_u32(OUT_H), 448u);

  // Axis 0 is the width and 1 the height; 0xffffffff is -1 when signed, so a signed "below 2" test
  // alone would let it through.
  for (auto [axis, want] : {std::pair{0u, 640u}, {1u, 448u}, {2u, 0u}, {0xffffffffu, 0u}})
    EXPECT_EQ(call<u32>(GET_DIM, HOLDER, axis), want) << axis;

  // without a surface
  put_u32(HOLDER + 20, 0);
  // Planted again because the successful call above replaced both patterns with 640 and 448.
  put_u32(OUT_W, 0x1111), put_u32(OUT_H, 0x2222);
  EXPECT_EQ(call<u32>(GET_SIZE, HOLDER, OUT_W, OUT_H), 0u);
  EXPECT_EQ(get_u32(OUT_W), 0x1111u);  // outputs untouched
  EXPECT_EQ(get_u32(OUT_H), 0x2222u);
  EXPECT_EQ(call<u32>(IS_FORMAT4, HOLDER), 0u);
}

TEST_F(SurfaceCamera, EntriesCountOnlyTypeOneCounts) {
  struct Case {
    std::initializer_list<std::pair<u16, u16>> list;
    u32 want;
  };
  // The answer is a flag, not a total: {2, 5}, {1, 3} gives 1, not 3. The last case needs a walk
  // past two empty entries of type 1.
  const Case cases[] = {
      {{}, 0},
      {{{1, 0}}, 0},
      {{{2, 5}, {0, 7}}, 0},
      {{{2, 5}, {1, 3}}, 1},
      {{{1, 0}, {1, 0}, {1, 1}}, 1},
  };
  for (const Case& k : cases) {
    put_bytes(ENTRIES, std::vector<u8>(32 * 4, 0));
    entries(k.list);
    EXPECT_EQ(call<u32>(HAS_ENTRIES, HOLDER), k.want) << k.list.size();
  }
  // a count that reads as negative walks nothing
  put_u32(SURFACE + 100, 0x80000000u);
  // The first entry would match at once, so an unsigned loop bound would answer 1.
  put_u16(ENTRIES, 1), put_u16(ENTRIES + 8, 1);
  EXPECT_EQ(call<u32>(HAS_ENTRIES, HOLDER), 0u);
}

TEST_F(SurfaceCamera, WordNinetySixSetterAtBothEntries) {
  for (u32 entry : SET_WORD96) {
    // Cleared on each pass so the second entry cannot pass on the value the first one stored.
    put_u32(HOLDER + 96, 0);
    call<void>(entry, HOLDER, 0xabcdu);
    EXPECT_EQ(get_u32(HOLDER + 96), 0xabcdu) << entry;
  }
}

TEST_F(SurfaceCamera, CameraDestructorsClearTheViewportWord) {
  constexpr u32 CAMERA = 0x630000;
  struct Entry {
    u32 address, offset;
  };
  // The second destructor clears the same word 64 bytes further on, at 1958.
  const Entry entries[] = {{CAMERA_DTOR, 1894}, {HOLDER_DTOR, 64 + 1894}};
  for (const Entry& e : entries)
    for (u32 flags : {0u, 1u, 0xffffu, 0x10000u}) {
      put_u16(CAMERA + e.offset, 0x7777);
      // The halfwords on both sides catch a store wider than 16 bits.
      put_u16(CAMERA + e.offset - 2, 0x5555), put_u16(CAMERA + e.offset + 2, 0x6666);
      EXPECT_EQ(call<u32>(e.address, CAMERA, flags), CAMERA) << e.address << " " << flags;
      EXPECT_EQ(get_u16(CAMERA + e.offset), 0u);
      EXPECT_EQ(get_u16(CAMERA + e.offset - 2), 0x5555u);
      EXPECT_EQ(get_u16(CAMERA + e.offset + 2), 0x6666u);
    }
  // a null object is returned as it is
  put_u16(1894, 0x7777);
  EXPECT_EQ(call<u32>(CAMERA_DTOR, 0u, 1u), 0u);
  EXPECT_EQ(call<u32>(HOLDER_DTOR, 0u, 1u), 0u);
  // For the first destructor a null object puts the viewport word at guest address 1894, so the
  // surviving pattern shows nothing was stored there.
  EXPECT_EQ(get_u16(1894), 0x7777u);
}

}  // namespace surface_camera_cases
}  // namespace startup_test
