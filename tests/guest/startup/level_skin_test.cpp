// A level whose statue's skin, a Surface file (the data class, type 2), does not lie in its file:
// its Surface holds 255 levels, or it is a three-plane image whose plane lies past the file. The
// directory refuses the Surface with one line as it prepares the skin, writing nothing, and the
// skin is one without data; the statue's model is made without the texture, nothing uploads or
// binds a texture from it, and the level loads and plays.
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
    std::vector<u8> b(n);
    mem_read_block(a, b.data(), n);
    return b;
  }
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
  const struct {
    const char* what;
    const std::vector<u8>& skin;
  } cases[] = {{"255 levels", many}, {"a plane past its file", planar}};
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

}  // namespace level_skin_test
