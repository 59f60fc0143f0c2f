// A level played and left over a broken world file, then the sound level again, on the real
// code: the room's floor or wall texture said 0 texels wide (0 x 0, or 0 x 32768). Its upload
// once sent a transfer of no quadword with VIF1's DIRECT of 0, which VIF1 takes for 65536
// quadwords: every packet after it went to the GIF as image data, so that from that frame on
// nothing more was drawn, in the broken level and in every level after it. Now the level of
// no quadword sends no data, one line; the broken level's frames leave no GIF packet open and
// the sound level played after it shows, frame by frame, what a fresh machine shows.
// So does the sound level after one whose model's packet moved VIF1's double buffer.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF is drawn: the pictures compared are the display
// registers of the shown circuit and the GS memory it reads, once the GS drew what was queued.
#include <algorithm>
#include <string>
#include <vector>

#include "guest/display/display.h"
#include "guest/model/model.h"
#include "guest/model_draw/model_draw.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/vif.h"
#include "runtime/gs/display.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/guest/startup/level_world.h"
#include "tests/support/drawn_level.h"

namespace level_replay_test {

using namespace level_fixture;

constexpr int FRAMES = 8;

struct Picture {
  u64 pmode = 0, smode2 = 0, dispfb = 0, display = 0;
  u32 from = 0;
  std::vector<u8> vram;
  bool operator==(const Picture&) const = default;
};

// What the GS shows once it drew everything queued.
Picture shown() {
  gif_wait_idle();
  Picture p;
  p.pmode = gs_priv.pmode.load();
  p.smode2 = gs_priv.smode2.load();
  const bool second = (p.pmode & 2) != 0;
  p.dispfb = second ? gs_priv.dispfb2.load() : gs_priv.dispfb1.load();
  p.display = second ? gs_priv.display2.load() : gs_priv.display1.load();
  if ((p.pmode & 3) == 0) return p;
  const VramSpan span = display_span(p.smode2, p.dispfb, p.display);
  const u32 hi = std::min(span.hi, VRAM_BLOCKS), lo = std::min(span.lo, hi);
  p.from = lo * 256;
  const u8* v = reinterpret_cast<const u8*>(vram_base());
  p.vram.assign(v + p.from, v + hi * 256);
  return p;
}

class LevelReplay : public LevelMachine {
 protected:
  LevelReplay() : LevelMachine(Gif::TO_GS) {}

  // FRAMES frames of the entered level, the picture after each; `open` counts the frames after
  // which a GIF path was left inside a packet's data.
  std::vector<Picture> play(int* open = nullptr) {
    std::vector<Picture> out;
    for (int i = 0; i < FRAMES; ++i) {
      EXPECT_TRUE(frames(1)) << "frame " << i + 1;
      out.push_back(shown());
      if (open != nullptr && (gif_paths[1].active || gif_paths[2].active || gif_paths[3].active))
        ++*open;
    }
    return out;
  }
};

TEST_F(LevelReplay, ALevelAfterOneWithATextureOfNoTexelsShowsAFreshMachinesPictures) {
  using namespace guest;
  const std::vector<u8> sound = test::room_world_file();
  boot();
  make_play_phase();
  enter_level();
  const std::vector<Picture> fresh = play();
  ASSERT_FALSE(fresh.front() == fresh.back()) << "the level's pictures change as it fades in";

  const FileBytes file{sound};
  const u32 entries = file.r32(WD_TEX_ENTRIES);
  const struct {
    const char* what;
    u32 texture;
    u16 width, height;
    const char* line;  // nullptr: the sound level
  } cases[] = {
      {"sound", test::ROOM_TEX_FLOOR, 32, 32, nullptr},
      {"the floor 0 x 0", test::ROOM_TEX_FLOOR, 0, 0, "[render] texture level 0 of 0 x 0"},
      {"the floor 0 x 32768", test::ROOM_TEX_FLOOR, 0, 0x8000,
       "[render] texture level 0 of 0 x 32768"},
      {"the wall 0 x 0", test::ROOM_TEX_WALL, 0, 0, "[render] texture level 0 of 0 x 0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    restart();
    host::diag_limits_reset();
    FileBytes broken = file;
    const u32 s = file.r32(entries + TEX_ENTRY_BYTES * k.texture + TEX_SURFACES);
    broken.w16(s + SURFACE_WIDTH, k.width);
    broken.w16(s + SURFACE_HEIGHT, k.height);
    make_file("LEVELS/L01.WLD", broken.bytes);
    boot();
    make_play_phase();
    testing::internal::CaptureStderr();
    enter_level();
    int open = 0;
    play(&open);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(open, 0) << "frames that left a GIF packet open";
    if (k.line != nullptr) {
      EXPECT_GE(lines_with(err, k.line), 1u) << err;
      EXPECT_LE(lines_with(err, "[render] texture level"), 4u) << err;
    } else {
      EXPECT_EQ(lines_with(err, "[render] texture level"), 0u) << err;
    }
    leave_level();
    make_file("LEVELS/L01.WLD", sound);
    enter_level();
    const std::vector<Picture> again = play();
    for (int i = 0; i < FRAMES; ++i)
      EXPECT_TRUE(again[i] == fresh[i]) << "frame " << i + 1 << " of the sound level after it";
  }
}

// The world level (level_world.h), drawn: its bust is a model whose mesh holds a pre-built VU1
// packet, which sets VIF1's double buffer (BASE, OFFSET) for its batches; the game's own packets
// after it (and the next frame's before the first model) unpack at the buffer it left.
class WorldReplay : public level_world::WorldLevel {
 protected:
  WorldReplay() : WorldLevel(Gif::TO_GS) {}

  std::vector<Picture> play() {
    std::vector<Picture> out;
    for (int i = 0; i < FRAMES; ++i) {
      EXPECT_TRUE(frames(1)) << "frame " << i + 1;
      out.push_back(shown());
    }
    return out;
  }
};

// A level whose bust's packet puts VIF1's buffer near the top of VU1 memory (BASE 0x3c8) left
// VIF1 so: the next level's first draws, before its bust's packet sets the buffer again, unpacked
// there, and the frame that shows them differed. The leave puts the buffer back as the machine's start has it: the sound level
// after it shows, frame by frame, what a fresh machine's level played again shows.
TEST_F(WorldReplay, ALevelWhoseModelMovedVif1sBufferLeavesTheNextAFreshMachinesPictures) {
  using namespace guest;
  constexpr u32 TOP_BUFFER = 0x3c8;
  const std::vector<u8> mesh = level_world::bust_mesh_file();
  test::FileImage moved;
  moved.bytes = mesh;
  // The BASE code of the mesh's first pre-built packet.
  const u32 packet = moved.r32(16 * moved.r32(MRES_ELEMENTS) + MPKT_ADDRESS);
  u32 base_code = 0;
  for (u32 at = packet; at < packet + 16 * 4 && base_code == 0; at += 4)
    if (moved.r32(at) >> 24 == 0x03) base_code = at;
  ASSERT_NE(base_code, 0u) << "the bust's packet sets VIF1's base";
  ASSERT_NE(moved.r32(base_code) & 0x3ff, TOP_BUFFER);
  moved.w32(base_code, 0x03000000 | TOP_BUFFER);

  boot();
  make_play_phase();
  enter_level();
  const std::vector<Picture> first = play();
  leave_level();
  enter_level();
  const std::vector<Picture> fresh = play();
  leave_level();
  ASSERT_FALSE(fresh.front() == fresh.back()) << "the level's pictures change as it fades in";
  for (int i = 0; i < FRAMES; ++i)
    EXPECT_TRUE(first[i] == fresh[i]) << "frame " << i + 1 << " of a fresh machine's play again";

  restart();
  std::string err;
  ASSERT_TRUE(entered_over("LEVELS/BUST.MSH", moved.bytes, &err)) << err;
  play();
  ASSERT_EQ(vif_state[1].base, TOP_BUFFER) << "the bust's packet moved the buffer";
  leave_level();
  make_file("LEVELS/BUST.MSH", mesh);
  enter_level();
  const std::vector<Picture> again = play();
  for (int i = 0; i < FRAMES; ++i)
    EXPECT_TRUE(again[i] == fresh[i]) << "frame " << i + 1 << " of the sound level after it";
  leave_level();
}

}  // namespace level_replay_test
