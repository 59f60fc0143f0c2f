// The room's world file as a broken file or a worldless level gives it, on the real code, each
// level played frame by frame: nothing reaches the page at address 0 or reads outside guest
// memory, and the level plays.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h); these tests write their own world file over the fixture's. What reaches the
// GIF goes nowhere.
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/render_lists/render_lists.h"
#include "guest/script/script.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "guest/world/world_view.h"
#include "guest/effect_renderers/effect_renderers.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_world_file_test {

using namespace level_fixture;

class LevelWorldFile : public LevelMachine {
 protected:
  LevelWorldFile() : LevelMachine(Gif::NOWHERE) {}
  std::vector<u8> file(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
  }
};

// A level played and left, then the level with its world file missing, refused (its bytes all
// 0xbb) or cut to 8 bytes: the level has no world. The left level's streaming driver (its
// entry table and priority matrix), material index and portal ramps lie in memory the heap took
// back: the worldless level's wait for its streams and its thirty frames walk none of them (they
// once walked the left material index in freed memory, reading outside guest memory), the driver
// holding no item or entry and the index no material.
TEST_F(LevelWorldFile, ALevelWithoutAWorldWalksNoneOfTheLeftLevelsTables) {
  using namespace guest;
  const std::vector<u8> world = file("LEVELS/L01.WLD");
  const struct {
    const char* what;
    bool missing;
    std::vector<u8> bytes;
  } cases[] = {{"missing", true, {}},
               {"refused", false, std::vector<u8>(world.size(), 0xbb)},
               {"cut to 8 bytes", false, std::vector<u8>(world.begin(), world.begin() + 8)}};
  bool first = true;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (!first) restart();
    first = false;
    boot();
    make_play_phase();
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the sound level";
    ASSERT_NE(dtype_lookup_indexed(ctx, s32(test::ROOM_TEX_FLOOR)), 0u) << "its floor's material";
    ASSERT_NE(get_u32(WORLD_STREAM + WSTR_ENTRIES), 0u);
    ASSERT_TRUE(frames(8));
    leave_level();
    if (k.missing)
      std::filesystem::remove(root / "LEVELS/L01.WLD");
    else
      make_file("LEVELS/L01.WLD", k.bytes);
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_DATA), 0u) << "no world";
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ITEM_COUNT), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_CAPACITY), 0u);
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_ENTRIES), 0u);
    EXPECT_EQ(dtype_lookup_indexed(ctx, s32(test::ROOM_TEX_FLOOR)), 0u) << "no material";
    EXPECT_EQ(get_u32(WORLD_RAMP_COUNT), 0u);
    played();
    leave_level();
    make_file("LEVELS/L01.WLD", world);
  }
}

// The room's one streamed block named at a file offset that none of the world file's pages
// holds (0x80000000, whose place the page map gives as address 0, 0x7fffffff and 0xffffffff, in
// the page at address 0, and the offset plus the file's size, past the file): the page map maps
// no slot there, so the block has no memory; it is refused before any read is posted (one
// "[world]" line), none of its words read (its header was once read from the page at address
// 0), and the room plays without the surfaces it brings. The sound offset brings them.
TEST_F(LevelWorldFile, AStreamedBlockOfNoMemoryIsRefusedUnread) {
  using namespace guest;
  FileBytes sound{file("LEVELS/L01.WLD")};
  const u32 source = sound.r32(sound.r32(sound.r32(WD_PTRLIST) + PTRLIST_TABLE));
  ASSERT_EQ(sound.r32(source + CHUNK_OFFSET), test::ROOM_BLOCK_OFFSET);
  const u32 size = u32(sound.bytes.size());
  const u32 offsets[] = {test::ROOM_BLOCK_OFFSET, 0x80000000, 0x7fffffff, 0xffffffff,
                         test::ROOM_BLOCK_OFFSET + size};
  bool first = true;
  for (const u32 offset : offsets) {
    SCOPED_TRACE(offset);
    if (!first) restart();
    first = false;
    host::diag_limits_reset();
    FileBytes f = sound;
    f.w32(source + CHUNK_OFFSET, offset);
    std::string err;
    ASSERT_TRUE(entered_over("LEVELS/L01.WLD", f.bytes, &err)) << "the world loaded\n" << err;
    std::string frames_err;
    played_vif1(&frames_err);
    err += frames_err;
    const bool sound_block = offset == test::ROOM_BLOCK_OFFSET;
    char line[128];
    std::snprintf(line, sizeof line,
                  "[world] streamed block 0 at file offset 0x%08x: no memory of the page map "
                  "holds it; refused\n",
                  offset);
    EXPECT_EQ(lines_with(err, line), sound_block ? 0u : 1u) << err;
    EXPECT_EQ(lines_with(err, "[world]"), sound_block ? 0u : 1u) << err;
    EXPECT_EQ(lines_with(err, "[pagemap]"), 0u) << err;
    for (u32 i = 0; i < test::ROOM_SURFACE_COUNT; ++i)
      EXPECT_EQ(room_batch(i) != 0, sound_block) << "surface " << i;
    EXPECT_EQ(get_u32(WORLD_STREAM + WSTR_IN_FLIGHT), 0u) << "no read left posted";
    leave_level();
  }
}

// The room's world file with a fog table and an overlay table (two entries each, in a page added
// to the resident image), its item naming entries `fog` and `overlay` of them. Entry 1 of each
// is the room's own; the 32 and 16 bytes before each table (an entry's size) are a fog that
// would switch the depth fog on and an overlay colour.
constexpr u32 ROOM_FOG_MODE = 0x3, ROOM_OVERLAY = 0x00204060;
std::vector<u8> room_with_fog(const std::vector<u8>& sound, s32 fog, s32 overlay) {
  using namespace guest;
  FileBytes f{sound};
  const u32 page = f.r32(WD_RESIDENT_SIZE);
  EXPECT_LE(page + 2048, test::ROOM_BLOCK_OFFSET) << "room for a page before the block";
  f.w32(WD_RESIDENT_SIZE, page + 2048);
  const u32 before = page, fogs = page + FE_BYTES, overlays = page + 0x100;
  const u32 fog_words[] = {0x17777, std::bit_cast<u32>(40.0f), std::bit_cast<u32>(10.0f),
                           0x102030, 0x405060, std::bit_cast<u32>(5.0f)};
  for (u32 i = 0; i < 6; ++i) f.w32(before + 4 * i, fog_words[i]);
  for (u32 i = 0; i < 6; ++i) f.w32(fogs + FE_BYTES + 4 * i, fog_words[i]);
  f.w32(fogs + FE_BYTES + FE_MODE, 0x10000 | ROOM_FOG_MODE);
  f.w32(overlays - OVERLAY_BYTES, 0x00ffffff);
  f.w32(overlays + OVERLAY_BYTES + OVERLAY_COLOUR, ROOM_OVERLAY);
  f.w32(WD_FOG_TABLE, fogs);
  f.w32(WD_OVERLAY_TABLE, overlays);
  const u32 room = f.r32(f.r32(WD_ITEMS));
  f.w32(room + WI_FOG_INDEX, u32(fog));
  f.w32(room + WI_OVERLAY_INDEX, u32(overlay));
  return f.bytes;
}

// The room's item names a fog entry and an overlay entry: entries the tables hold are applied
// (the depth fog on in the entry's mode, the overlay in its colour); -2 names none, the words
// before the tables untaken (they were once applied as a fog in mode 0x7777 and an overlay
// colour), one line for each; an entry whose place lies past the world file (0x07fc7f00 once read
// the fog entry at address 0) refuses the world, which the level then plays without.
TEST_F(LevelWorldFile, AnItemsFogAndOverlayAreTheEntriesItsTablesHold) {
  using namespace guest;
  const std::vector<u8> sound = file("LEVELS/L01.WLD");
  const struct {
    const char* what;
    s32 fog, overlay;
    bool world, applied;
  } cases[] = {{"entries of the tables", 1, 1, true, true},
               {"entries -2", -2, -2, true, false},
               {"fog entry 0x07fc7f00", 0x07fc7f00, 1, false, false},
               {"overlay entry 0x0ff8fd00", 1, 0x0ff8fd00, false, false}};
  bool first = true;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (!first) restart();
    first = false;
    host::diag_limits_reset();
    std::string err;
    EXPECT_EQ(entered_over("LEVELS/L01.WLD", room_with_fog(sound, k.fog, k.overlay), &err),
              k.world)
        << err;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(frames(30));
    err += testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
    EXPECT_EQ(get_u8(FOG_ENABLE), k.applied ? 1u : 0u) << "the depth fog";
    EXPECT_EQ(get_u32(WORLD_STATE + WS_FOG_CURRENT), k.applied ? 1u : 0xffffffffu);
    if (k.applied) {
      EXPECT_EQ(get_u32(FOG_MODE), ROOM_FOG_MODE);
    }
    EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), k.applied ? 1u : 0u) << "the overlay";
    if (k.applied) {
      EXPECT_EQ(get_u8(FXR_FILTER_RED), ROOM_OVERLAY & 0xff);
      EXPECT_EQ(get_u8(FXR_FILTER_GREEN), ROOM_OVERLAY >> 8 & 0xff);
      EXPECT_EQ(get_u8(FXR_FILTER_BLUE), ROOM_OVERLAY >> 16 & 0xff);
    }
    const bool none = k.world && !k.applied;
    EXPECT_EQ(lines_with(err, "[world] item 0 names fog entry -2: it has none\n"), none ? 1u : 0u)
        << err;
    EXPECT_EQ(lines_with(err, "[world] item 0 names overlay entry -2: it has none\n"),
              none ? 1u : 0u)
        << err;
    EXPECT_EQ(lines_with(err, "[world] world image at "), k.world ? 0u : 1u) << err;
    EXPECT_EQ(lines_with(err, k.fog == 1 ? "refused: overlay table" : "refused: fog table"),
              k.world ? 0u : 1u)
        << err;
    leave_level();
  }
}

// The room's fog on (its entry's mode 3 with the enable bit) builds the depth palette pass's
// colour table and palette Surface each frame; after the level is left both are as a fresh
// machine's (unbuilt), and the room without its fog, played after it, builds and keeps none.
TEST_F(LevelWorldFile, ALevelsFogLeavesTheNextNoneOfItsDepthPalette) {
  using namespace guest;
  const std::vector<u8> sound = file("LEVELS/L01.WLD");
  auto palette = [this] {
    std::vector<u32> w = get_words(DP_COLOURS, DP_COLOURS_BYTES);
    const std::vector<u32> s = get_words(DP_PALETTE, DP_PALETTE_BYTES);
    w.insert(w.end(), s.begin(), s.end());
    return w;
  };
  boot();
  const std::vector<u32> fresh = palette();
  restart();
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/L01.WLD", room_with_fog(sound, 1, 1), &err)) << err;
  ASSERT_TRUE(frames(4));
  ASSERT_EQ(get_u8(FOG_ENABLE), 1u) << "the room's fog";
  EXPECT_NE(palette(), fresh) << "the fog's palette built";
  EXPECT_EQ(get_u32(DP_PALETTE + SURFACE_PALETTE_DATA), DP_COLOURS);
  leave_level();
  EXPECT_EQ(palette(), fresh) << "the left level's palette";
  make_file("LEVELS/L01.WLD", sound);
  enter_level();
  ASSERT_TRUE(frames(4));
  EXPECT_EQ(get_u8(FOG_ENABLE), 0u);
  EXPECT_EQ(palette(), fresh) << "the next level's palette";
  leave_level();
}

// The room's world with no items, which the check accepts: each view's draw asks for the item
// its camera is in, which names none (the world's line for it, within its cap), and draws and
// answers nothing: no fog and no overlay (they once read the item table at address 0 and the
// item at 0x6c), no item present, and the level plays.
TEST_F(LevelWorldFile, AWorldOfNoItemsDrawsNone) {
  using namespace guest;
  FileBytes f{file("LEVELS/L01.WLD")};
  f.w32(WD_ITEM_COUNT, 0);
  f.w32(WD_ITEMS, 0);
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/L01.WLD", f.bytes, &err)) << "the world loaded\n" << err;
  EXPECT_EQ(world_item_count(ctx), 0);
  std::string frames_err;
  played_vif1(&frames_err);
  err += frames_err;
  EXPECT_EQ(get_u8(FOG_ENABLE), 0u);
  EXPECT_EQ(get_u8(FXR_FILTER_ENABLE), 0u);
  EXPECT_EQ(call<u32>(0x22d7c0), 0u) << "no item present";
  const size_t asked = lines_with(err, "[world] item 0 asked of a world of 0 items; there is none\n");
  EXPECT_GE(asked, 1u) << err;
  EXPECT_EQ(lines_with(err, "[world]"), asked) << err;
  leave_level();
}

// The level with the drawn shot, what reaches the GIF drawn.
class LevelWorldFileDrawn : public LevelMachine {
 protected:
  LevelWorldFileDrawn() : LevelMachine(Gif::TO_GS, Shots::WITH_DRAWN) {}
  // Per frame: whether the statue's shot had been drawn (its ground probed), its tint, and a hash
  // of the frame the GS drew last.
  struct Frame {
    bool drawn;
    test::Vec4 tint;
    u64 picture;
    bool operator==(const Frame&) const = default;
  };
  static u64 picture() {
    gif_wait_idle();
    const u64 frame = ::gs.ctx[0].frame;
    const u32 fbp = u32(frame & 0x1ff), fbw = u32(frame >> 16 & 0x3f);
    u64 h = 0xcbf29ce484222325ull;
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = 0; x < 64 * fbw; ++x) h = (h ^ vram_read(PSMCT32, 32 * fbp, fbw, x, y)) * 0x100000001b3ull;
    return h;
  }
  std::vector<Frame> sound_level_frames(int n) {
    std::vector<Frame> out;
    enter_level();
    EXPECT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the sound level";
    const u32 shot = get_u32(mem_load32(guest::VM_BASE) + DRAWN_SHOT_GLOBAL);
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(frames(1));
      out.push_back({get_vec4(shot + guest::KOB_PROBE_POSITION) != test::Vec4{0, 0, 0, 0},
                     get_vec4(shot + guest::KOB_DRAW_ITEM + guest::DITEM_TINT), picture()});
    }
    leave_level();
    return out;
  }
};

// The sound level on a fresh machine, after a level played and left, and after a level without
// a world: its frames are the same, and the statue's shot is lit by the floor under it from its
// first draw. (The level fixture's VU0 programs once had the upload sizes of the executable's
// images, not their own: the first collision query of a machine then ran a program cut short
// and read what VU0's registers held, no floor on a fresh machine or after a level without a
// world, the last query's hit after a level with one, so the shot's first frames drew white.)
TEST_F(LevelWorldFileDrawn, TheSoundLevelDrawsAsOnAFreshMachineAfterAnyLevel) {
  using namespace guest;
  constexpr int FRAMES = 8;
  boot();
  make_play_phase();
  const std::vector<u8> world = [this] {
    std::ifstream in(root / "LEVELS/L01.WLD", std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
  }();
  const std::vector<Frame> fresh = sound_level_frames(FRAMES);
  ASSERT_EQ(fresh.size(), size_t(FRAMES));
  int first_draw = -1;
  for (int i = 0; i < FRAMES && first_draw < 0; ++i)
    if (fresh[size_t(i)].drawn) first_draw = i;
  ASSERT_GE(first_draw, 0) << "the shot is drawn";
  for (int i = first_draw; i < FRAMES; ++i)
    for (u32 k = 0; k < 3; ++k)
      EXPECT_NEAR(fresh[size_t(i)].tint[k], f32(FLOOR_COLOUR[k]) * HIT_COLOUR_PER_BYTE, 1e-5f)
          << "frame " << i << ", channel " << k;
  for (const bool worldless : {false, true}) {
    SCOPED_TRACE(worldless ? "after a level without a world" : "after a level played");
    restart();
    boot();
    make_play_phase();
    if (worldless) std::filesystem::remove(root / "LEVELS/L01.WLD");
    enter_level();
    ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), worldless ? 0u : 1u);
    ASSERT_TRUE(frames(FRAMES));
    leave_level();
    make_file("LEVELS/L01.WLD", world);
    const std::vector<Frame> after = sound_level_frames(FRAMES);
    for (int i = 0; i < FRAMES; ++i) EXPECT_TRUE(after[size_t(i)] == fresh[size_t(i)]) << "frame " << i;
  }
}

}  // namespace level_world_file_test
