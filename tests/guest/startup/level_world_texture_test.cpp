// The room's world textures as a broken world file gives them, on the real code: the floor's
// texture said 1024 or 2048 high, or of 200 palettes (its texels or palettes would run past the
// world file), is left out as the world is checked, one line each, and the floor draws without
// it; an 8-bit floor texture 6144 x 1 (its texels and palette in the file, its GS image of 384 KiB
// larger than the transient half the level's textures go to) is left out of each of its uses,
// one line. In each
// the level plays, and no upload reads the floor's texels; the sound room uploads them.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own world file over the fixture's. What reaches the
// GIF goes nowhere.
#include <string>

#include "guest/display/display.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/world/world_image.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_world_texture_test {

using namespace level_fixture;

class LevelWorldTexture : public LevelMachine {
 protected:
  LevelWorldTexture() : LevelMachine(Gif::NOWHERE) {}
  // Whether the chains left in the VIF1 or the GIF ring refer to data at `data` (a 'ref' tag or
  // a 'ref' tag's address word naming it).
  static bool rings_refer_to(u32 data) {
    for (u32 word : {guest::DPK_VIF1_CONTEXT_WORD, guest::DPK_GIF_CONTEXT_WORD}) {
      const u32 context = mem_load32(word);
      const u32 base = mem_load32(context + guest::DPK_BUF_BASE) & guest::DPK_PHYSICAL_MASK,
                bytes = mem_load32(context + guest::DPK_SIZE_BYTES);
      for (u32 q = base; q + 16 <= base + bytes; q += 16)
        if ((mem_load32(q) & guest::DMATAG_ID_MASK) == guest::DMATAG_REF && mem_load32(q + 4) == data)
          return true;
    }
    return false;
  }
};

TEST_F(LevelWorldTexture, ABrokenFloorTextureIsLeftOutAndTheLevelPlays) {
  using namespace guest;
  const struct {
    const char* what;
    u16 width, height;
    s32 format;
    u8 palettes;
    const char* line;  // nullptr: the sound room
    bool at_check;     // left out as the world is checked, else at each use
  } cases[] = {
      {"sound", 32, 32, 0, 0, nullptr, false},
      {"1024 high", 32, 1024, 0, 0, "[world] texture 0 at", true},
      {"2048 high", 32, 2048, 0, 0, "[world] texture 0 at", true},
      {"200 palettes", 32, 32, 4, 200, "[world] texture 0 at", true},
      {"6144 x 1 of 8 bits", 6144, 1, 4, 1, "[render] texture Surface", false},
  };
  bool first = true;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (!first) restart();
    first = false;
    FileBytes file{test::room_world_file()};
    const u32 entry = file.r32(WD_TEX_ENTRIES) + TEX_ENTRY_BYTES * test::ROOM_TEX_FLOOR;
    const u32 s = file.r32(entry + TEX_SURFACES);
    file.w16(s + SURFACE_WIDTH, k.width);
    file.w16(s + SURFACE_HEIGHT, k.height);
    file.w32(s + SURFACE_FORMAT, u32(k.format));
    file.w32(s + SURFACE_STORED_FORMAT, u32(k.format));
    file.w8(s + SURFACE_PALETTE_COUNT, k.palettes);
    std::string err;
    ASSERT_TRUE(entered_over("LEVELS/L01.WLD", file.bytes, &err)) << "the world loaded\n" << err;
    const u32 loaded = pagemap_translate(ctx, s);
    const u32 material = dtype_lookup_indexed(ctx, s32(test::ROOM_TEX_FLOOR));
    ASSERT_EQ(material, pagemap_translate(ctx, entry)) << "the floor's material all the same";
    EXPECT_EQ(get_u32(material + MAT_SURFACE), k.at_check ? 0u : loaded);
    std::string frames_err;
    played_vif1(&frames_err);
    err += frames_err;
    const u32 texels = loaded + SURFACE_HEADER_BYTES + (k.palettes != 0 ? 1024u * k.palettes : 0);
    EXPECT_EQ(rings_refer_to(texels), k.line == nullptr) << "the floor's texels uploaded";
    if (k.line == nullptr) {
      EXPECT_EQ(lines_with(err, "left out"), 0u) << err;
    } else {
      EXPECT_EQ(lines_with(err, k.line), 1u) << err;
      EXPECT_EQ(lines_with(err, "left out"), 1u) << err;
    }
    leave_level();
  }
}

}  // namespace level_world_texture_test
