// A level whose statue's skin, a Surface file (the data class, type 2), does not lie in its file:
// its Surface holds 255 levels, it is a three-plane image whose plane lies past the file, its file
// ends after its header, or its last level's texels pass the file's end by a byte. The directory
// refuses the Surface with one line as it prepares the skin, writing nothing, and the skin is one
// without data; the statue's model is made without the texture, nothing uploads or binds a
// texture from it, and the level loads and plays. A skin whose file ends at its last texel (an
// 8-bit image of three levels and its palette) is taken, and the frames upload its palette and
// every level from its file.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own skin over the fixture's. What reaches the GIF
// goes nowhere.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/model/model.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/script_types_3/prop_types.h"
#include "guest/startup/startup.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_skin_test {

using namespace level_fixture;

class LevelSkin : public LevelMachine {
 protected:
  LevelSkin() : LevelMachine(Gif::NOWHERE) {}
  std::vector<u8> bytes(u32 a, u32 n) {
    const NullPageQuiet own;  // the test's own reading, of low memory too
    std::vector<u8> b(n);
    mem_read_block(a, b.data(), n);
    return b;
  }
  // The statue's skin as an 8-bit indexed Surface of three levels, 32, 16 and 8 texels square,
  // after its 256-colour palette of the statue's blue: its file ends at its last texel.
  static std::vector<u8> mip_skin() {
    using namespace guest;
    std::vector<u8> f = test::surface_file(test::ROOM_TEXTURE_SIZE, test::ROOM_TEXTURE_SIZE, {});
    test::put_le32(f, SURFACE_IMAGE_BYTES, MIP_LEVEL0);
    test::put_le32(f, SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
    test::put_le32(f, SURFACE_STORED_FORMAT, u32(SURFACE_FMT_IDX8));
    f[SURFACE_LEVEL_COUNT] = 3;
    f[SURFACE_PALETTE_COUNT] = 1;
    for (u32 i = 0; i < 3; ++i) test::put_le32(f, SURFACE_LEVEL_DATA + 4 * i, MIP_OFFSETS[i]);
    for (u32 i = 0; i < 256; ++i) test::put_le32(f, u32(f.size()), i % 2 ? 0x80e06030u : 0x80904018u);
    for (u32 i = 0; i < MIP_OFFSETS[2] + MIP_LEVEL2; ++i) f.push_back(u8(i / 4 % 2));
    return f;
  }
  static constexpr u32 MIP_LEVEL0 = 1024, MIP_LEVEL2 = 64, MIP_OFFSETS[3] = {0, 1024, 1280};
  u32 statue_model() {
    const u32 statue = get_u32(get_u32(get_u32(guest::SCRIPT_STATICS) + 4 + 4 * 2) +
                               guest::SINST_NATIVE);
    return get_u32(statue + guest::ST36_MODEL);
  }
};

TEST_F(LevelSkin, ASkinOutsideItsFileIsLeftOutAndTheLevelPlays) {
  using namespace guest;
  std::vector<u8> many = test::statue_skin_file();
  many[SURFACE_LEVEL_COUNT] = 255;
  // A three-plane image of one plain plane, named three times, the last time 64 KiB past the file.
  std::vector<u8> planar = test::statue_skin_file();
  planar[SURFACE_FORMAT] = 12;
  const u32 plane = u32(planar.size());
  const std::vector<u8> plain = test::surface_file(8, 8, std::vector<u32>(64, 0x80808080u));
  planar.insert(planar.end(), plain.begin(), plain.end());
  for (u32 i = 0; i < 3; ++i) test::put_le32(planar, SURFACE_PLANES + 4 * i, i < 2 ? plane : 0x10000);
  // Cut 16 bytes after its header; the mip-mapped skin a byte short of its last texel.
  std::vector<u8> cut = test::statue_skin_file();
  cut.resize(SURFACE_HEADER_BYTES + 16);
  std::vector<u8> short_by_one = mip_skin();
  short_by_one.pop_back();
  const struct {
    const char* what;
    const std::vector<u8>& skin;
  } cases[] = {{"255 levels", many},
               {"a plane past its file", planar},
               {"cut 16 bytes after its header", cut},
               {"its last level a byte past its file", short_by_one}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string err;
    ASSERT_TRUE(entered_over("LEVELS/STATUE.TEX", k.skin, &err)) << "the level loaded";
    EXPECT_EQ(lines_with(err, "[surface]"), 1u) << err;
    const u32 model = statue_model();
    ASSERT_NE(model, 0u);
    const u32 skin = get_u32(model + MO_TEX_HOLDERS);
    ASSERT_NE(skin, 0u);
    EXPECT_EQ(get_u32(skin + RES_HOLDER_RESOURCE), 0u) << "the skin has no Surface";
    // A Surface read at address 0 (zeros, which nothing of the level uses) would have its level
    // and palette words written by the GS memory manager as the model's texture is made
    // resident: the words there are made a Surface of one level with a palette for that.
    ASSERT_EQ(bytes(0, SURFACE_HEADER_BYTES), std::vector<u8>(SURFACE_HEADER_BYTES, 0));
    put_u16(SURFACE_WIDTH, 8), put_u16(SURFACE_HEIGHT, 8);
    put_u32(SURFACE_FORMAT, u32(SURFACE_FMT_IDX8));
    put_u8(SURFACE_LEVEL_COUNT, 1), put_u8(SURFACE_PALETTE_COUNT, 1);
    const std::vector<u8> low = bytes(0, SURFACE_HEADER_BYTES);
    played();
    EXPECT_EQ(bytes(0, SURFACE_HEADER_BYTES), low) << "a texture used at address 0";
    leave_level();
    restart();
  }
}

TEST_F(LevelSkin, ASkinEndingAtItsLastTexelIsTakenAndUploadedFromItsFile) {
  using namespace guest;
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/STATUE.TEX", mip_skin(), &err)) << "the level loaded";
  EXPECT_EQ(lines_with(err, "[surface]"), 0u) << err;
  const u32 skin = get_u32(statue_model() + MO_TEX_HOLDERS);
  ASSERT_NE(skin, 0u);
  const u32 s = get_u32(skin + RES_HOLDER_RESOURCE);
  ASSERT_NE(s, 0u) << "the skin has its Surface";
  const u32 palette = s + SURFACE_HEADER_BYTES, base = palette + 1024;
  EXPECT_EQ(get_u32(s + SURFACE_PALETTE_DATA), palette);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_EQ(get_u32(s + SURFACE_LEVEL_DATA + 4 * i), base + MIP_OFFSETS[i]) << i;
  played();
  // The palette and each level, by their qwords in place.
  EXPECT_TRUE(ring_refers_to(palette, 1024 / 16));
  for (u32 i = 0; i < 3; ++i)
    EXPECT_TRUE(ring_refers_to(base + MIP_OFFSETS[i], (MIP_LEVEL0 >> (2 * i)) / 16)) << i;
}

}  // namespace level_skin_test
