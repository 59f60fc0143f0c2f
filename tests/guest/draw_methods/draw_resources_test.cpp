// Draw resources: preparation in place (texture records and their Surfaces, parts, auxiliary
// blocks, element lists, batches with their callbacks by draw-type id, kind 2 and 4 data blocks,
// binding), the version line, the once-only guard, the refusal of a resource whose offsets leave
// its memory or relocate a word twice, and the bounds queries and draw clock.
#include "guest/display/display.h"
#include "guest/system/system.h"
#include "tests/guest/draw_methods/draw_items_fixture.h"
#include "tests/support/format_tables.h"

namespace draw_methods_test {
namespace draw_resources_test {

constexpr u32 RES = 0x5b0000, FORMAT = 0x382470, LOG_SLOTS = 0x3bdb50 + 64;

class DrawResources : public DrawMethodsTest {
 protected:
  void SetUp() override {
    DrawMethodsTest::SetUp();
    // The draw-type registry as the engine start-up brings it up.
    guest::dtype_registry_init(ctx);
    guest::dtype_register_all(ctx);
  }
  // A resource as loaded: offsets from its start. Parts at 0x200 (three elements: kinds 4, 3
  // and 2) and 0x280 (an empty element list), three texture records, one Surface.
  void plant() {
    for (u32 a = 0; a < 0x1000; a += 4) put_u32(RES + a, 0);
    put_u32(RES + 4, 11);
    put_u32(RES + 16, 2);
    put_u32(RES + 20, 0x100);
    put_u32(RES + 24, 3);
    put_u32(RES + 28, 0x80);
    put_words(RES + 0x80, {0x11, 0, 0x400, 0});
    put_words(RES + 0x100, {0x200, 0x280});
    put_u32(RES + 0x200 + 112, 0x300);
    put_u32(RES + 0x200 + 116, 0x380);
    put_u32(RES + 0x380 + 8, 0x10);
    put_u32(RES + 0x280 + 112, 0x3a0);
    put_words(RES + 0x3a0, {0, 0, 0, 0, 0x77});
    put_u32(RES + 0x300, 3);
    put_u32(RES + 0x310, 0x340);
    put_words(RES + 0x340, {0x500, 0x600, 0x700});
    element(0x500, 4, {{-1, 0x1090, 0x800, 0x900}, {2, 0x3010, 0x880, 0x908}});
    element(0x600, 3, {{0, 0xa060, 0x1234, 0x910}});
    element(0x700, 2, {{1, 0x0010, 0x950, 0x920}});
    put_words(RES + 0x800, {2, 0x840});
    put_words(RES + 0x840, {0x860, 0x870});
    put_u32(RES + 0x860 + 4, 0x10);
    put_u32(RES + 0x870 + 4, 0);
    // the Surface: 64 x 64, format 0, one level
    put_u8(RES + 0x400, 'p');
    put_u8(RES + 0x401, 'b');
    put_u16(RES + 0x400 + guest::SURFACE_WIDTH, 64);
    put_u16(RES + 0x400 + guest::SURFACE_HEIGHT, 64);
    put_u8(RES + 0x400 + guest::SURFACE_LEVEL_COUNT, 1);
  }
  struct Batch {
    s32 texture;
    u16 type;
    u32 data, params;
  };
  void element(u32 at, u8 kind, const std::vector<Batch>& batches) {
    put_u8(RES + at + 2, kind);
    put_u32(RES + at + 8, u32(batches.size()));
    for (u32 j = 0; j < batches.size(); ++j) {
      const u32 s = RES + at + 16 + 40 * j;
      put_u32(s + 4, u32(batches[j].texture));
      put_u16(s + 14, batches[j].type);
      put_u32(s + 32, batches[j].data);
      put_u32(s + 36, batches[j].params);
    }
  }
  u32 batch(u32 element_at, u32 j) { return RES + element_at + 16 + 40 * j; }
  bool logged(const std::string& text) {
    for (u32 i = 0; i < 200; ++i)
      if (get_string(LOG_SLOTS + 128 * i, 128).find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<u32> image() {
    std::vector<u32> words;
    for (u32 a = 0; a < 0x1000; a += 4) words.push_back(get_u32(RES + a));
    return words;
  }
};

TEST_F(DrawResources, PreparationRelocatesOnceAndBindsEveryElement) {
  plant();
  call<void>(0x22f250, RES, RES);
  EXPECT_EQ(get_u8(RES + 12), 1);
  EXPECT_EQ(get_u32(RES + 28), RES + 0x80);
  EXPECT_EQ(get_u32(RES + 20), RES + 0x100);
  // texture record (x, 0, offset, 0): only +8 moves, its Surface is laid out
  EXPECT_EQ(get_u32(RES + 0x80), 0x11u);
  EXPECT_EQ(get_u32(RES + 0x84), 0u);
  EXPECT_EQ(get_u32(RES + 0x88), RES + 0x400);
  EXPECT_EQ(get_u32(RES + 0x400 + guest::SURFACE_LEVEL_DATA), RES + 0x480);
  EXPECT_EQ(get_u32(RES + 0x400 + guest::SURFACE_LEVEL_GS_ADDR), 0xffffffffu);
  // parts, auxiliary block, element lists (the empty one untouched)
  EXPECT_EQ(get_u32(RES + 0x100), RES + 0x200);
  EXPECT_EQ(get_u32(RES + 0x104), RES + 0x280);
  EXPECT_EQ(get_u32(RES + 0x200 + 116), RES + 0x380);
  EXPECT_EQ(get_u32(RES + 0x380 + 8), RES + 0x10);
  EXPECT_EQ(get_u32(RES + 0x3a0 + 16), 0x77u);
  EXPECT_EQ(get_u32(RES + 0x310), RES + 0x340);
  // batches: owner, texture record, callbacks by id as loaded, data blocks by element kind
  struct Expect {
    u32 element, j, texture, begin, end, data, params;
  } cases[] = {
      {0x500, 0, 0, 0x1f1210, 0x1f13e0, RES + 0x800, RES + 0x900},
      {0x500, 1, RES + 0x80 + 32, 0x1f10c0, 0x1f13e0, RES + 0x880, RES + 0x908},
      {0x600, 0, RES + 0x80, 0, 0, 0x1234, RES + 0x910},
      {0x700, 0, RES + 0x80 + 16, 0x1f10c0, 0x1f13e0, RES + 0x950, RES + 0x920},
  };
  for (const Expect& k : cases) {
    const u32 s = batch(k.element, k.j);
    EXPECT_EQ(get_u32(s), RES + k.element);
    EXPECT_EQ(get_u32(s + 4), k.texture) << std::hex << s;
    EXPECT_EQ(get_u32(s + 16), k.begin) << std::hex << s;
    EXPECT_EQ(get_u32(s + 24), k.end) << std::hex << s;
    EXPECT_EQ(get_u32(s + 32), k.data) << std::hex << s;
    EXPECT_EQ(get_u32(s + 36), k.params) << std::hex << s;
    EXPECT_EQ(get_u32(RES + k.element + 12), RES + k.element + 16);
  }
  // the kind-4 block: its table and the non-zero entry word
  EXPECT_EQ(get_u32(RES + 0x804), RES + 0x840);
  EXPECT_EQ(get_u32(RES + 0x840), RES + 0x860);
  EXPECT_EQ(get_u32(RES + 0x864), RES + 0x10);
  EXPECT_EQ(get_u32(RES + 0x874), 0u);
  // every element bound in the registry: its batches filed under their types' indices
  const u32 types[][3] = {{0x500, 0, 0x1090}, {0x500, 1, 0x3010}, {0x600, 0, 0xa060},
                          {0x700, 0, 0x0010}};
  for (const auto& [element, j, id] : types)
    EXPECT_EQ(get_u16(batch(element, j) + 14), guest::dtype_find(ctx, id)) << std::hex << id;

  // a second call with any base changes nothing
  const auto once = image();
  call<void>(0x22f250, RES, 0x1000u);
  EXPECT_EQ(image(), once);
}

// The guard is the run-time's knowledge of what it prepared, not byte +12, which a file sets: a
// resource whose file says it is prepared is refused with one line and nothing of it written; one
// the run-time prepared is prepared once however many of its holders ask; once its memory went
// back, the file brought there again is prepared afresh.
TEST_F(DrawResources, TheGuardIsWhatTheRunTimePreparedNotTheFilesByte) {
  plant();
  put_u8(RES + 12, 1);
  const auto as_loaded = image();
  testing::internal::CaptureStderr();
  call<void>(0x22f250, RES, RES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[draw] resource 005b0000 refused: its file says it is prepared\n");
  EXPECT_EQ(image(), as_loaded);
  EXPECT_FALSE(guest::draw_res_prepare_loaded(ctx, RES));
  EXPECT_FALSE(guest::res_prepared(RES));

  plant();
  EXPECT_TRUE(guest::draw_res_prepare_loaded(ctx, RES));
  EXPECT_EQ(get_u32(RES + 20), RES + 0x100);
  const auto prepared = image();
  testing::internal::CaptureStderr();
  for (int holder = 0; holder < 2; ++holder) EXPECT_TRUE(guest::draw_res_prepare_loaded(ctx, RES));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(image(), prepared);

  guest::res_bytes_release(RES, RES + 0x1000);
  plant();
  call<void>(0x22f250, RES, RES);
  EXPECT_TRUE(guest::res_prepared(RES));
  EXPECT_EQ(image(), prepared);
}

TEST_F(DrawResources, AnotherVersionIsLoggedAndStillPrepared) {
  put_string(FORMAT, "resource version %d (want %d)");
  plant();
  put_u32(RES + 4, 10);
  call<void>(0x22f250, RES, RES);
  EXPECT_TRUE(logged("resource version 10 (want 11)"));
  EXPECT_EQ(get_u8(RES + 12), 1);
}

TEST_F(DrawResources, AResourceThatLeavesItsMemoryOrRelocatesTwiceIsRefused) {
  struct Case {
    const char* what;
    u32 at, value;
  } cases[] = {
      {"part outside memory", RES + 0x104, 0x2000000},
      {"part table past the end", RES + 16, 0x10000000},
      {"two parts share one part", RES + 0x104, 0x200},
      {"element table shared", RES + 0x3a0, 1},  // the empty list now names 0x77...
      {"batches past the end", RES + 0x708, 0x7fffffff},
      {"texture index past the end", RES + 0x714, 0x3fffffff},
      {"block entries past the end", RES + 0x800, 0x40000000},
      // Preparation writes into what it lays out and relocates: nothing it trusts may be there.
      {"a Surface laid out over an element's batches", RES + 0x88, 0x4e8},
      {"a texture index without texture records", RES + 28, 0},
      {"an element list whose count takes in the prepared flag", RES + 0x280 + 112, 9},
      {"parts counted without a part table", RES + 20, 0},
  };
  for (const Case& k : cases) {
    plant();
    if (std::string(k.what) == "element table shared") put_u32(RES + 0x3a0 + 16, 0x340);
    put_u32(k.at, k.value);
    const auto before = image();
    call<void>(0x22f250, RES, RES);
    EXPECT_EQ(get_u8(RES + 12), 0) << k.what;
    EXPECT_EQ(image(), before) << k.what;  // no batch bound either
  }
  EXPECT_FALSE(guest::draw_res_valid(RES));
  plant();
  EXPECT_TRUE(guest::draw_res_valid(RES));
}

// A pack's resource (its bytes noted as the directory notes them) whose texture Surface's texels
// pass its bytes is refused whole, as that Surface's layout would be, and nothing of it is
// written; ending at its Surface's last texel, it is prepared.
TEST_F(DrawResources, ATextureSurfacesTexelsLieInTheResourcesBytes) {
  constexpr u32 TEXELS_END = 0x480 + 64 * 64 * 4;  // the Surface's one level of 32-bit texels
  render_core_test::plant_format_tables();
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "ending at its last texel" : "a byte short of it");
    plant();
    guest::res_bytes_note(3, RES, whole ? TEXELS_END : TEXELS_END - 1);
    const auto before = image();
    testing::internal::CaptureStderr();
    EXPECT_EQ(guest::draw_res_prepare_loaded(ctx, RES), whole);
    const std::string err = testing::internal::GetCapturedStderr();
    guest::res_bytes_forget(3);
    if (whole) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(get_u32(RES + 0x400 + guest::SURFACE_LEVEL_DATA), RES + 0x480);
      continue;
    }
    EXPECT_EQ(err, "[draw] resource 005b0000 refused: bad texture Surface\n");
    EXPECT_EQ(image(), before);
  }
}

// The header is read first: a resource whose header leaves memory is refused before any of it
// is read (no read leaves guest RAM).
TEST_F(DrawResources, AHeaderPastMemoryIsRefusedUnread) {
  testing::internal::CaptureStderr();
  call<void>(0x22f250, 0x2000000u - 8, 0x2000000u - 8);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_NE(diag.find("refused: bad header"), std::string::npos) << diag;
  EXPECT_EQ(diag.find("[io]"), std::string::npos) << diag;
}

TEST_F(DrawResources, BoundsAndClock) {
  constexpr u32 OUT = 0x5c0000;
  const f32 box[] = {-1, -2, -3, 3, 2, 1};
  for (u32 i = 0; i < 6; ++i) {
    put_f32(RES + 48 + 4 * i, box[i]);
    put_f32(RES + 0x200 + 16 + 4 * i + (i >= 3 ? 4 : 0), box[i]);
  }
  put_f32(RES + 72, 9.5f);
  call<void>(0x22f3e0, RES, OUT, OUT + 16, OUT + 32);
  EXPECT_EQ(get_f32(OUT), 1.0f);
  EXPECT_EQ(get_f32(OUT + 4), 0.0f);
  EXPECT_EQ(get_f32(OUT + 8), -1.0f);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(get_f32(OUT + 16 + 4 * i), 2.0f);
  EXPECT_EQ(get_f32(OUT + 32), 9.5f);
  call<void>(0x22f070, RES + 0x200, OUT + 48, OUT + 64, OUT + 80);
  EXPECT_EQ(get_f32(OUT + 48 + 8), -1.0f);
  EXPECT_EQ(get_f32(OUT + 80), 3.4641016f);
  put_u32(RES + 20, RES + 0x100);
  put_words(RES + 0x100, {0xaaaa, 0xbbbb, 0xcccc});
  EXPECT_EQ(call<u32>(0x22f460, RES, 2u), 0xccccu);

  put_f32(0x399d9c, 7.0f);
  call<void>(0x22f480);
  call<void>(0x22f490, 0.5f);
  call<void>(0x22f490, 0.25f);
  EXPECT_EQ(get_f32(0x399d9c), 0.25f);
  EXPECT_EQ(get_f32(0x399da0), 0.75f);
}

}  // namespace draw_resources_test
}  // namespace draw_methods_test
