// The shot a level's script fires, on the real code: the machine comes up with the kind objects'
// tables as the executable holds them (tests/guest/kind_objects/kind_tables.h) and two words of
// the kind-3 table that the binding step refuses, the level loads, and the kind-6 object the
// script launches flies straight ahead over the frames, speeding up by v^2 dt / 4 each frame from
// 2, through the update pass and the operations its tables reach. And a shot with a draw
// resource in the picture: the view pass draws it through its collision volume, lit by the floor
// under it, where it flies; the shot without one draws nothing; one of three parts draws each
// part where it is on the flying shot.
//
// And the drawn shot's resource file with records of its own: one whose structure leaves the
// file (or which says it is prepared) is refused whole as its preparation starts, writing no
// guest word, held by nothing, and the level plays without it; one another class's object holds
// first for its key is no resource of the shot's; one the second pack brings is held and drawn as
// it was prepared where a main-pack record names bytes inside it that the main pack never read;
// one under two ids is held and drawn by both, a part of it under a second id by nothing; one
// whose batch's VIF1 data the frame's draw would send from outside the file, or as a chain that
// does not come back, or which has no data block, is drawn without that batch.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere but for the picture of the drawn shot.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/platform/cxx.h"
#include "guest/render/render.h"
#include "guest/script/script.h"
#include "guest/startup/level_private.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/dma_vif_vu/dmac.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
#include "runtime/host/diag.h"
#include "tests/guest/startup/level_fixture.h"

namespace level_shot_test {

using namespace level_fixture;

class LevelShot : public LevelMachine {
 protected:
  LevelShot() : LevelMachine(Gif::NOWHERE) {}
};

TEST_F(LevelShot, TheScriptsShotSpeedsUpInAStraightLineOverTheFrames) {
  using namespace guest;
  // A word of 0 and one outside the executable's code, in slots no part of this level calls.
  put_u32(KOB3_VTABLE_ADDRESS + K3_SLOT_ON_TAIL_HIT, 0);
  put_u32(KOB3_VTABLE_ADDRESS + K3_SLOT_DEFLECT_TAIL, 0x00080000);
  testing::internal::CaptureStderr();
  boot();
  const std::string booted = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines_with(booted, "[bind] kobj"), 2u) << booted;
  EXPECT_NE(booted.find("[bind] kobj3_on_tail_hit: slot +116 of table 0x00394570 holds 0: not bound\n"),
            std::string::npos) << booted;
  EXPECT_NE(booted.find("[bind] kobj3_deflect_tail: slot +112 of table 0x00394570 holds 0x00080000, "
                        "outside the executable's code: not bound\n"),
            std::string::npos) << booted;
  EXPECT_FALSE(guest_function_exists(0x00080000));

  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  const u32 shot = get_u32(mem_load32(VM_BASE) + SHOT_GLOBAL);
  ASSERT_EQ(shot, KSLOT_BLOCKS) << "the first slot's block";
  EXPECT_EQ(get_u32(shot + KOB_VTABLE), KOB6_VTABLE_ADDRESS);
  EXPECT_EQ(get_u32(shot + KOB_DEFINITION), table_find_5(ctx, SHOT_DEFINITION));
  EXPECT_EQ(get_u32(get_u32(shot + KOB_DEFINITION) + KDEF_KIND), SHOT_KIND);
  EXPECT_EQ(get_u32(shot + KOB_OWNER), get_u32(get_u32(get_u32(SCRIPT_STATICS) + 4) + SINST_NATIVE));
  EXPECT_EQ(get_u32(shot + KOB_STATE), KOB_STATE_FLIGHT);
  EXPECT_NEAR(get_f32(shot + KOB_SPEED), 2.0f, 1e-5f);
  EXPECT_NEAR(get_f32(shot + KOB_POSITION + 8), SHOT_FROM[2], 1e-5f);

  // Each frame the update pass runs its update: the step it took is its running time's growth.
  f32 speed = get_f32(shot + KOB_SPEED), time = get_f32(shot + KOB_RUN_TIME);
  int moved = 0;
  for (int frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE(frame);
    const test::Vec4 before = get_vec4(shot + KOB_POSITION);
    ASSERT_TRUE(frames(1));
    const f32 dt = get_f32(shot + KOB_RUN_TIME) - time;
    time = get_f32(shot + KOB_RUN_TIME);
    if (dt == 0.0f) continue;
    ++moved;
    speed = speed + speed * speed * dt / 4.0f;
    EXPECT_NEAR(get_f32(shot + KOB_SPEED), speed, 1e-4f);
    const test::Vec4 after = get_vec4(shot + KOB_POSITION);
    EXPECT_NEAR(after[1] - before[1], -speed * dt, 1e-4f);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
  }
  EXPECT_GE(moved, 6);
  EXPECT_GT(get_f32(shot + KOB_SPEED), 2.0f);
  EXPECT_EQ(get_u32(shot + KOB_STATE), KOB_STATE_FLIGHT);
  leave_level();
}

// The level with a second shot, the statue's, whose auxiliary record brings a draw resource (of
// one part, or of three), and the floor in the world's collision; what reaches the GIF is drawn.
class DrawnShotMachine : public LevelMachine {
 protected:
  explicit DrawnShotMachine(Shots shots) : LevelMachine(Gif::TO_GS, shots) {}
  // The machine up and in the level, which loaded; `drawn` is the statue's shot.
  void enter_drawn_level(u32& drawn) {
    boot();
    make_play_phase();
    enter_level();
    ASSERT_EQ(get_u32(guest::WORLD_STATE + guest::WS_STATE), 1u) << "the level loaded";
    drawn = get_u32(mem_load32(guest::VM_BASE) + DRAWN_SHOT_GLOBAL);
    ASSERT_NE(drawn, 0u);
  }
  struct Point {
    f32 x, y;
  };
  // Where a camera's world-to-screen rows put a point in the frame: in GS coordinates, less the
  // frame's offset.
  static Point on_screen(u32 camera, test::Vec4 p) {
    f32 out[4] = {0, 0, 0, 0};
    for (u32 col = 0; col < 4; ++col)
      for (u32 row = 0; row < 4; ++row)
        out[col] += (row < 3 ? p[row] : 1.0f) *
                    mem_loadf(camera + guest::DCAM_SCREEN + 16 * row + 4 * col);
    const u64 offset = ::gs.ctx[0].xyoffset;
    return {out[0] / out[3] - f32(offset & 0xffff) / 16.0f,
            out[1] / out[3] - f32(offset >> 32 & 0xffff) / 16.0f};
  }
  // The pixels of colour `rgb` (to one step in each channel: the program rounds its product as
  // VU1 does) that the frame drawn last holds (context 1's frame buffer, which the display shows
  // blended with what it showed before), within `r` pixels of `at` and in the whole frame.
  struct Seen {
    u32 near = 0, all = 0;
  };
  static Seen pixels_of(const u32 (&rgb)[3], Point at, f32 r) {
    gif_wait_idle();
    const u64 frame = ::gs.ctx[0].frame;
    const u32 fbp = u32(frame & 0x1ff), fbw = u32(frame >> 16 & 0x3f);
    Seen seen;
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = 0; x < 64 * fbw; ++x) {
        const u32 px = vram_read(PSMCT32, 32 * fbp, fbw, x, y);
        bool match = true;
        for (u32 k = 0; k < 3; ++k) {
          const u32 v = px >> (8 * k) & 0xff;
          match = match && v + 1 >= rgb[k] && v <= rgb[k] + 1;
        }
        if (!match) continue;
        ++seen.all;
        if (std::fabs(f32(x) - at.x) <= r && std::fabs(f32(y) - at.y) <= r) ++seen.near;
      }
    return seen;
  }
};

class LevelDrawnShot : public DrawnShotMachine {
 protected:
  LevelDrawnShot() : DrawnShotMachine(Shots::WITH_DRAWN) {}
};

TEST_F(LevelDrawnShot, TheShotsPictureIsWhereItFliesInTheFloorsColour) {
  using namespace guest;
  u32 drawn = 0;
  ASSERT_NO_FATAL_FAILURE(enter_drawn_level(drawn));
  const u32 plain = get_u32(mem_load32(VM_BASE) + SHOT_GLOBAL);
  ASSERT_NE(drawn, plain);
  // The statue's shot took the value under key 2002 as its auxiliary record: the pack's draw
  // resource, prepared, is its draw record's; its collision volume draws it. The level's shot
  // has neither.
  const u32 aux = get_u32(drawn + KOB_AUX), resource = get_u32(drawn + KOB_RESOURCE);
  ASSERT_NE(aux, 0u);
  EXPECT_EQ(resource, get_u32(aux + KOB_AUX_RESOURCE));
  ASSERT_NE(resource, 0u);
  EXPECT_EQ(get_u8(resource + DRES_PREPARED), 1u);
  const u32 volume = get_u32(drawn + KOB_VOLUME);
  ASSERT_NE(volume, 0u);
  EXPECT_EQ(get_u32(volume + KOB_VOLUME_DRAW + PMF_FUNCTION), KOB_DRAW_ENTRY);
  EXPECT_EQ(get_u32(plain + KOB_RESOURCE), 0u);
  EXPECT_EQ(get_u32(plain + KOB_VOLUME), 0u);

  // Once the play runs, the view pass draws the shot for the camera through the draw queue
  // (slot 0, the draw type of the resource's batch), lit by the floor under it.
  ASSERT_TRUE(frames(20));
  const u32 item = drawn + KOB_DRAW_ITEM;
  const test::Vec4 tint = get_vec4(item + DITEM_TINT);
  for (u32 k = 0; k < 3; ++k)
    EXPECT_NEAR(tint[k], f32(FLOOR_COLOUR[k]) * HIT_COLOUR_PER_BYTE, 1e-5f) << k;
  EXPECT_EQ(tint[3], 1.0f);
  EXPECT_EQ(get_vec4(volume + KOB_VOLUME_COLOUR)[0], tint[0]) << "the volume's colour";
  const u32 slot = DRAWQ_SLOTS;
  ASSERT_EQ(get_u32(slot + DQS_CAMERA_COUNT), 1u) << "one camera drew the queue's slot 0";
  const u32 camera = get_u32(slot + DQS_CAMERAS + DQC_CAMERA);
  // The sprite the draw queue's program draws for it is in the tint, where the camera sees the
  // shot; nothing else in the frame has that colour.
  u32 rgb[3];
  for (u32 k = 0; k < 3; ++k) rgb[k] = u32(tint[k] * 255.0f);
  const test::Vec4 first = get_vec4(drawn + KOB_POSITION);
  const Point p0 = on_screen(camera, first);
  ASSERT_TRUE(p0.x > 20 && p0.x < 620 && p0.y > 20 && p0.y < 428) << p0.x << "," << p0.y;
  const Seen at_first = pixels_of(rgb, p0, SPRITE_HALF + 2);
  EXPECT_GE(at_first.near, 16u) << "at (" << p0.x << ", " << p0.y << ")";
  EXPECT_EQ(at_first.all, at_first.near) << "nowhere else: the level's own shot draws nothing";
  // The level's shot, without a draw record's resource, was never drawn: its record is as made.
  EXPECT_EQ(get_vec4(plain + KOB_DRAW_ITEM + DITEM_TINT), (test::Vec4{1, 1, 1, 1}));

  // Twenty frames later the shot is farther off, and so is its picture.
  ASSERT_TRUE(frames(20));
  const test::Vec4 later = get_vec4(drawn + KOB_POSITION);
  EXPECT_LT(later[1], first[1] - 1.0f) << "it flew";
  EXPECT_EQ(get_u32(drawn + KOB_STATE), KOB_STATE_FLIGHT);
  const Point p1 = on_screen(camera, later);
  ASSERT_GT(std::fabs(p1.x - p0.x) + std::fabs(p1.y - p0.y), 4 * SPRITE_HALF)
      << "it moved in the picture";
  const Seen at_later = pixels_of(rgb, p1, SPRITE_HALF + 2);
  EXPECT_GE(at_later.near, 9u) << "at (" << p1.x << ", " << p1.y << ")";
  EXPECT_EQ(at_later.all, at_later.near);
  EXPECT_EQ(pixels_of(rgb, p0, SPRITE_HALF).near, 0u) << "not where it was";
  leave_level();
}

class LevelDrawnParts : public DrawnShotMachine {
 protected:
  LevelDrawnParts() : DrawnShotMachine(Shots::WITH_DRAWN_PARTS) {}
  // Where the camera sees each part of the shot now: its place on the shot times the shot's world
  // matrix.
  std::vector<Point> parts_on_screen(u32 camera, u32 shot) {
    const test::Mat4 world = get_mat4(shot + guest::KOB_MATRIX);
    std::vector<Point> out;
    for (const auto& at : DRAWN_SHOT_PARTS) {
      test::Vec4 p = world[3];
      for (u32 r = 0; r < 3; ++r)
        for (u32 k = 0; k < 3; ++k) p[k] += at[r] * world[r][k];
      out.push_back(on_screen(camera, p));
    }
    return out;
  }
  // The pixels of the tint round each part's place: at least `least` at each, none elsewhere.
  void expect_parts_drawn_at(const u32 (&rgb)[3], const std::vector<Point>& at, u32 least) {
    for (size_t i = 0; i < at.size(); ++i)
      for (size_t j = i + 1; j < at.size(); ++j)
        ASSERT_GT(std::fabs(at[i].x - at[j].x) + std::fabs(at[i].y - at[j].y), 2 * SPRITE_HALF + 8)
            << "parts " << i << " and " << j << " apart in the picture";
    u32 near = 0, all = 0;
    for (size_t i = 0; i < at.size(); ++i) {
      const Seen seen = pixels_of(rgb, at[i], SPRITE_HALF + 2);
      EXPECT_GE(seen.near, least) << "part " << i << " at (" << at[i].x << ", " << at[i].y << ")";
      near += seen.near;
      all = seen.all;
    }
    EXPECT_EQ(all, near) << "nowhere else";
  }
};

// A shot of three parts draws each where that part is on the shot as it flies, not where the shot
// was launched.
TEST_F(LevelDrawnParts, EachPartsPictureFollowsTheFlyingShot) {
  using namespace guest;
  u32 drawn = 0;
  ASSERT_NO_FATAL_FAILURE(enter_drawn_level(drawn));
  ASSERT_EQ(get_u32(drawn + KOB_ATTACH_COUNT), 3u) << "the resource's three parts";
  ASSERT_TRUE(frames(20));
  const u32 slot = DRAWQ_SLOTS;
  ASSERT_EQ(get_u32(slot + DQS_CAMERA_COUNT), 1u) << "one camera drew the queue's slot 0";
  const u32 camera = get_u32(slot + DQS_CAMERAS + DQC_CAMERA);
  const test::Vec4 tint = get_vec4(drawn + KOB_DRAW_ITEM + DITEM_TINT);
  u32 rgb[3];
  for (u32 k = 0; k < 3; ++k) rgb[k] = u32(tint[k] * 255.0f);
  const std::vector<Point> first = parts_on_screen(camera, drawn);
  for (const Point& p : first) ASSERT_TRUE(p.x > 20 && p.x < 620 && p.y > 20 && p.y < 428) << p.x << "," << p.y;
  expect_parts_drawn_at(rgb, first, 16);

  const f32 y0 = get_f32(drawn + KOB_POSITION + 4);
  ASSERT_TRUE(frames(20));
  EXPECT_LT(get_f32(drawn + KOB_POSITION + 4), y0 - 1.0f) << "it flew";
  const std::vector<Point> later = parts_on_screen(camera, drawn);
  for (size_t i = 0; i < later.size(); ++i)
    ASSERT_GT(std::fabs(later[i].x - first[i].x) + std::fabs(later[i].y - first[i].y), 4 * SPRITE_HALF)
        << "part " << i << " moved in the picture";
  expect_parts_drawn_at(rgb, later, 16);
  for (const Point& p : first) EXPECT_EQ(pixels_of(rgb, p, SPRITE_HALF).near, 0u) << "not where it was";
  leave_level();
}

// The drawn shot's resource file and the places of its records, by file offset.
struct ShotFile : FileBytes {
  ShotFile() : FileBytes{drawn_shot_file(Shots::WITH_DRAWN)} {}
  u32 size() const { return u32(bytes.size()); }
  u32 part() const { return r32(r32(guest::DRES_PARTS)); }
  u32 list() const { return r32(part() + guest::DPART_ELEMENTS); }
  u32 element() const { return r32(r32(list() + guest::DELIST_TABLE)); }
  u32 batch() const { return element() + guest::DELEM_HEADER_BYTES; }
  u32 data() const { return r32(batch() + guest::DBATCH_DATA); }
  // Appends `words` at the next multiple of 16; their file offset.
  u32 append(const std::vector<u32>& words) {
    const u32 at = (size() + 15) & ~15u;
    bytes.resize(at + 4 * words.size());
    for (size_t k = 0; k < words.size(); ++k) w32(at + 4 * u32(k), words[k]);
    return at;
  }
};

// The level with the drawn shot over its own resource file; what reaches the GIF goes nowhere.
class LevelShotFile : public LevelMachine {
 protected:
  LevelShotFile() : LevelMachine(Gif::NOWHERE, Shots::WITH_DRAWN) {}
  // The level over `file`, loaded (the lines it gave in `err`); false when it did not load.
  bool entered(const ShotFile& file, std::string* err) {
    return entered_over("LEVELS/SHOT.DRS", file.bytes, err);
  }
  // The statue's shot, which draws the shot's resource.
  u32 drawn_shot() { return get_u32(mem_load32(guest::VM_BASE) + DRAWN_SHOT_GLOBAL); }
  // The resource the statue's shot draws (0: none).
  u32 resource() {
    const u32 drawn = drawn_shot();
    return drawn == 0 ? 0 : get_u32(drawn + guest::KOB_RESOURCE);
  }
  // What VIF1 receives over 30 frames of the level with the sound file: with the shot drawn, or
  // with its draw record holding no resource (the level without the shot's picture).
  u64 sound_level_vif1(bool with_the_shot) {
    std::string err;
    EXPECT_TRUE(entered(ShotFile{}, &err)) << err;
    EXPECT_NE(resource(), 0u);
    if (!with_the_shot) put_u32(drawn_shot() + guest::KOB_RESOURCE, 0);
    const u64 received = played_vif1();
    leave_level();
    restart();
    return received;
  }
  // Groups the level's directory gains and files its main pack gains (keys from 8 on).
  std::vector<test::DirGroup> more_groups_;
  std::vector<std::string> more_files_;
  void more_level_files(std::vector<std::string>& files,
                        std::vector<test::DirGroup>& groups) override {
    files.insert(files.end(), more_files_.begin(), more_files_.end());
    groups.insert(groups.end(), more_groups_.begin(), more_groups_.end());
  }
};

// The shot's draw resource file of 24 bytes whose own byte +12 says it is prepared, with a part
// count of 2^20 and its part table at offset 0 (once walked from address 0 every frame).
ShotFile flagged_24_bytes() {
  ShotFile f;
  f.bytes.assign(24, 0);
  f.w8(guest::DRES_PREPARED, 1);
  f.w32(guest::DRES_PART_COUNT, 0x00100000);
  f.w32(guest::DRES_PARTS, 0);
  return f;
}
// The whole shot's file saying it is prepared, with a part count of 2^31 - 1.
ShotFile flagged_whole() {
  ShotFile f;
  f.w8(guest::DRES_PREPARED, 1);
  f.w32(guest::DRES_PART_COUNT, 0x7fffffff);
  return f;
}

// Each structure of the shot's resource that preparation follows, its offset past the file's
// bytes (the part's element pointer table at offset 0x400 and the element list 1.9 MB past the
// file among them): preparation once rewrote the heap behind the file (the first of those two
// the table of the resource object the directory made, whose next call ended the run), or words
// of free heap. And a file cut short: of 1 byte, of 24 bytes that say they are prepared, at its
// part table, at its part; and one whose own byte +12 says it is prepared. Each once kept its
// object's data: the shot's draw item walked a refused header's words (the heap's next block as
// its part count) or the file's offsets as parts, every frame, and the frame never ended. The
// resource is refused whole with its line before anything is written: its preparation changes
// no guest word but the stack's, the prepare's own word (the resource's auxiliary word) and the
// object's data word, which then names nothing; the resource stays as loaded, no holder has it
// (the statue's shot has no resource and no volume), and the level plays on, VIF1 receiving
// what it receives without the shot.
TEST_F(LevelShotFile, ARefusedResourceIsHeldByNothingAndTheLevelPlaysWithoutIt) {
  using namespace guest;
  struct Case {
    const char* what;
    std::function<void(ShotFile&)> change;
    const char* line;  // what the refusal names
  };
  // A texture record (16 bytes) appended to the file, with its first Surface word `surface`; a
  // Surface header appended (128 bytes, one level, format `format`, its three plane words).
  auto record = [](ShotFile& f, u32 surface) { return f.append({0, surface, 0, 0}); };
  auto surface = [](ShotFile& f, u32 format, u32 plane) {
    std::vector<u32> words(SURFACE_HEADER_BYTES / 4 + SURFACE_PLANE_COUNT, 0);
    words[SURFACE_FORMAT / 4] = format;
    words[SURFACE_LEVEL_COUNT / 4] = 1;
    for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i) words[SURFACE_PLANES / 4 + i] = plane;
    return f.append(words);
  };
  auto textures = [](ShotFile& f, u32 count, u32 table) {
    f.w32(DRES_TEX_COUNT, count);
    f.w32(DRES_TEXTURES, table);
  };
  const Case cases[] = {
      {"a part's element pointer table at offset 0x400",
       [](ShotFile& f) { f.w32(f.list() + DELIST_TABLE, 0x400); }, "bad element table"},
      {"the element list 1.9 MB past the file",
       [](ShotFile& f) { f.w32(f.part() + DPART_ELEMENTS, f.size() + 1900000); },
       "bad element list"},
      {"the part table past the file", [](ShotFile& f) { f.w32(DRES_PARTS, f.size()); },
       "bad part table"},
      {"a part past the file", [](ShotFile& f) { f.w32(f.r32(DRES_PARTS), f.size()); },
       "bad part"},
      {"an element past the file",
       [](ShotFile& f) { f.w32(f.r32(f.list() + DELIST_TABLE), f.size()); }, "bad element"},
      {"more batches than the file holds",
       [](ShotFile& f) { f.w32(f.element() + DELEM_BATCH_COUNT, 64); }, "bad batches"},
      {"the auxiliary block past the file",
       [](ShotFile& f) { f.w32(f.part() + DPART_AUX, f.size() + 0x100); }, "bad aux block"},
      {"the texture table past the file", [&](ShotFile& f) { textures(f, 1, f.size() + 0x100); },
       "bad texture record"},
      {"a texture record's Surface past the file",
       [&](ShotFile& f) {
         const u32 table = record(f, 0);
         textures(f, 1, table);
         f.w32(table + DTEX_SURFACES, f.size() + 1900000);
       },
       "bad texture Surface"},
      {"a three-plane Surface's planes past the file",
       [&](ShotFile& f) {
         const u32 s = surface(f, u32(SURFACE_FMT_PLANAR_FIRST), 0);
         textures(f, 1, record(f, s));
         for (u32 i = 0; i < SURFACE_PLANE_COUNT; ++i)
           f.w32(s + SURFACE_PLANES + 4 * i, f.size() + 1900000 - s);
       },
       "bad texture Surface"},
      {"a batch's texture index past the table's records (one more in the file)",
       [&](ShotFile& f) {
         const u32 table = record(f, 0);
         record(f, 0);
         textures(f, 1, table);
         f.w32(f.batch() + DBATCH_TEXTURE, 1);
       },
       "bad texture index"},
      {"a kind-4 element's data block past the file",
       [](ShotFile& f) {
         f.w8(f.element() + DELEM_KIND, DELEM_KIND_BLOCK);
         f.w32(f.batch() + DBATCH_DATA, f.size() + 0x100);
       },
       "bad data block"},
      {"a kind-4 data block's entry table past the file",
       [](ShotFile& f) {
         f.w8(f.element() + DELEM_KIND, DELEM_KIND_BLOCK);
         f.w32(f.data() + DBLOCK_COUNT, 1);
         f.w32(f.data() + DBLOCK_TABLE, f.size() + 0x100);
       },
       "bad block table"},
      {"a kind-4 data block's entry past the file",
       [](ShotFile& f) {
         f.w8(f.element() + DELEM_KIND, DELEM_KIND_BLOCK);
         f.w32(f.data() + DBLOCK_COUNT, 1);
         f.w32(f.data() + DBLOCK_TABLE, f.data() + 8);
         f.w32(f.data() + 8, f.size());
       },
       "bad block entry"},
      {"a file of 1 byte", [](ShotFile& f) { f.bytes.resize(1); }, "bad header"},
      {"a file of 24 bytes that says it is prepared, of 2^20 parts from offset 0",
       [](ShotFile& f) { f = flagged_24_bytes(); }, "bad header"},
      {"the file cut at its part table", [](ShotFile& f) { f.bytes.resize(f.r32(DRES_PARTS)); },
       "bad part table"},
      {"the file cut at its part", [](ShotFile& f) { f.bytes.resize(f.part()); }, "bad part"},
      {"a file that says it is prepared, of 2^31 - 1 parts",
       [](ShotFile& f) { f = flagged_whole(); }, "its file says it is prepared"},
  };
  ASSERT_LE(ShotFile{}.size(), 0x400u) << "offset 0x400 lies past the file";
  const u64 without = sound_level_vif1(false);
  ASSERT_GT(sound_level_vif1(true), without) << "the shot's picture is sent to VIF1";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host::diag_limits_reset();
    ShotFile file;
    k.change(file);
    // The prepare of the resource's class, watched: guest RAM before and after it.
    u32 prepared = 0, changed = 0, data = 0, object = 0;
    std::vector<u8> loaded;
    on_call(0x1a10d0, [&](GuestContext& c) {
      object = reg_u32(c, R_A0);
      const u32 sp = reg_u32(c, R_SP);
      data = get_u32(object + startup::RES_DATA);
      const std::vector<u8> before(g_ram, g_ram + RAM_SIZE);
      reg_set_u32(c, R_V0, res_draw_prepare(c, object));
      ++prepared;
      for (u32 a = 0; a < RAM_SIZE; a += 4) {
        if (std::memcmp(&before[a], g_ram + a, 4) == 0) continue;
        if (a == startup::G_DRAW_RES_AUX || a == object + startup::RES_DATA ||
            (a >= sp - 0x4000 && a < sp))
          continue;
        if (changed++ < 4) ADD_FAILURE() << "guest word " << std::hex << a << " changed";
      }
      loaded.assign(g_ram + data, g_ram + data + file.size());
    });
    std::string err;
    ASSERT_TRUE(entered(file, &err)) << err;
    EXPECT_EQ(prepared, 1u);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(loaded, file.bytes) << "the resource as its file gave it";
    char line[112];
    std::snprintf(line, sizeof line, "[draw] resource %08x refused: %s\n", data, k.line);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
    EXPECT_FALSE(res_prepared(data));
    EXPECT_EQ(get_u32(object + startup::RES_DATA), 0u) << "its object keeps no data";
    EXPECT_EQ(resource(), 0u) << "the statue's shot has no resource";
    EXPECT_EQ(get_u32(drawn_shot() + KOB_VOLUME), 0u) << "nor a volume to draw it by";
    std::string played;
    EXPECT_EQ(played_vif1(&played), without);
    EXPECT_EQ(lines_with(played, "[draw]"), 0u) << played;
    EXPECT_EQ(std::memcmp(g_ram + data, file.bytes.data(), file.size()), 0)
        << "nothing of it written";
    leave_level();
    restart();
  }
}

// Where a first directory entry of another class (the plain class, whose prepare takes its data
// as it is) made the object for the shot's resource key, the statue's draw resource entry shares
// that object: no draw preparation ever sees the file, the sound one or one of 24 bytes that says
// it is prepared (once walked as 2^20 parts from address 0 every frame: the frame never ended).
// The statue's shot takes that object as holding no resource (asked its class, none of its words
// read), with one line; its file stays as loaded and the level plays without the shot.
TEST_F(LevelShotFile, DataAnotherClassMadeFirstForTheResourcesKeyIsHeldAsNone) {
  using namespace guest;
  const u64 without = sound_level_vif1(false);
  more_groups_ = {{2, 0, {{0, s32(DRAWN_SHOT_RESOURCE)}}}};
  restart();
  for (const ShotFile& file : {ShotFile{}, flagged_24_bytes()}) {
    SCOPED_TRACE(file.size());
    host::diag_limits_reset();
    u32 prepared = 0;
    on_call(0x1a10d0, [&](GuestContext& c) {
      ++prepared;
      reg_set_u32(c, R_V0, res_draw_prepare(c, reg_u32(c, R_A0)));
    });
    std::string err, played;
    ASSERT_TRUE(entered(file, &err)) << err;
    EXPECT_EQ(prepared, 0u) << "the draw resources' class made no object for it";
    const u64 received = played_vif1(&played);
    err += played;
    const u32 drawn = drawn_shot();
    ASSERT_NE(drawn, 0u);
    const u32 record = get_u32(drawn + KOB_AUX);
    ASSERT_NE(record, 0u);
    const u32 data = get_u32(record + KOB_AUX_RESOURCE);
    ASSERT_NE(data, 0u) << "the plain object's data: the file";
    char line[160];
    std::snprintf(line, sizeof line,
                  "[draw] draw resource holder: its object at %08x is of another class (%08x): it "
                  "holds none\n",
                  record, RES_CLASS_MESH);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
    EXPECT_EQ(resource(), 0u);
    EXPECT_EQ(get_u32(drawn + KOB_VOLUME), 0u);
    EXPECT_EQ(received, without);
    EXPECT_EQ(std::memcmp(g_ram + data, file.bytes.data(), file.size()), 0)
        << "nothing of it written";
    leave_level();
    restart();
  }
}

// The shot's resource under a second id too: a group before the statue's names key 8, whose pack
// record is the shot's file's (one file under two ids), so its object is made and prepared first;
// the statue's entry (key 7) then makes a second object over the same file, which once found its
// byte +12 set and kept no data ("its file says it is prepared"), and the shot was never drawn.
// Both hold the resource the run-time prepared, and the shot is drawn as in the level without the
// second id. A file that says it is prepared is still refused, by both.
TEST_F(LevelShotFile, AResourceUnderTwoIdsIsHeldByBothAndDrawn) {
  using namespace guest;
  const u64 without = sound_level_vif1(false), drawn_vif1 = sound_level_vif1(true);
  static constexpr u32 SECOND_ID = DRAWN_SHOT_RESOURCE + 1;
  more_files_ = {"LEVELS/SHOT.DRS"};  // its own file entry, which no record names once aliased
  more_groups_ = {{2, 0, {{2003, s32(SECOND_ID)}}}};
  // The main pack's directory entry SECOND_ID names the shot's file entry as its record.
  const auto alias = [this] { alias_pack_id(SECOND_ID, DRAWN_SHOT_RESOURCE); };
  restart();
  for (const ShotFile& file : {ShotFile{}, flagged_whole()}) {
    const bool flagged = file.bytes[DRES_PREPARED] != 0;
    SCOPED_TRACE(flagged);
    host::diag_limits_reset();
    alias();
    std::string err, played;
    ASSERT_TRUE(entered(file, &err)) << err;
    // The objects of the two ids: the first group's (made first), the statue's shot's record.
    const u32 first = table16_find(ctx, game_keytable_find(ctx, 3, 2, 0), s32(2003));
    const u32 statues =
        table16_find(ctx, game_keytable_find(ctx, 3, STATUE_KEY1, STATUE_KEY2), 2002);
    ASSERT_NE(first, 0u);
    ASSERT_NE(statues, 0u);
    EXPECT_NE(first, statues) << "an object for each id";
    EXPECT_EQ(get_u32(drawn_shot() + KOB_AUX), statues);
    const u32 data = get_u32(statues + startup::RES_DATA);
    EXPECT_EQ(get_u32(first + startup::RES_DATA), data);
    const u64 received = played_vif1(&played);
    err += played;
    if (!flagged) {
      ASSERT_NE(data, 0u);
      EXPECT_TRUE(res_prepared(data));
      EXPECT_EQ(resource(), data) << "the statue's shot draws it";
      EXPECT_NE(get_u32(drawn_shot() + KOB_VOLUME), 0u);
      EXPECT_EQ(received, drawn_vif1);
      EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    } else {
      EXPECT_EQ(data, 0u);
      EXPECT_EQ(resource(), 0u);
      EXPECT_EQ(received, without);
      EXPECT_EQ(lines_with(err, "refused: its file says it is prepared\n"), 2u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 2u) << err;
    }
    leave_level();
    restart();
  }
}

// The statue's mesh (resource key 5) named at the shot's part table: its pack record a record of
// its own whose data word lies inside the shot's draw resource, which the run-time prepared first
// (a group before the statue's names the shot's key, so its object is made and prepared first).
// A mesh holder once took that part of the draw resource, and its binding relocated its element
// words over the resource's part table, which the shot's draw then followed out of both files.
// The directory gives the mesh holder no data (one line): the level plays, the shot holds its
// resource and draws it as in the level whose mesh record names no data, VIF1 receiving the same,
// and the shot's bytes are as that level leaves them.
TEST_F(LevelShotFile, AMeshNamedInsideThePreparedShotIsNoMeshAndTheShotDrawsAsWithoutIt) {
  using namespace guest;
  static constexpr u32 MESH_KEY = 5;
  more_groups_ = {{2, 0, {{2003, s32(DRAWN_SHOT_RESOURCE)}}}};
  const auto mesh_record = [this](u32 data, u32 bytes) { main_pack_record(MESH_KEY, data, bytes); };
  const auto mesh_holder = [this] {
    return table16_find(ctx, game_keytable_find(ctx, 3, STATUE_KEY1, STATUE_KEY2), 0);
  };
  const ShotFile file;
  std::string err, played;

  // The level whose mesh record names no data: where the shot lands, what VIF1 receives.
  restart();
  mesh_record(0, 0);
  ASSERT_TRUE(entered(file, &err)) << err;
  const u32 data = get_u32(table16_find(ctx, game_keytable_find(ctx, 3, 2, 0), 2003) + startup::RES_DATA);
  ASSERT_NE(data, 0u);
  ASSERT_TRUE(res_prepared(data));
  EXPECT_EQ(resource(), data);
  ASSERT_NE(mesh_holder(), 0u);
  EXPECT_EQ(get_u32(mesh_holder() + startup::RES_DATA), 0u);
  const u64 without = played_vif1();
  const std::vector<u8> shot = get_bytes(data, file.size());
  leave_level();

  // The mesh at the shot's part table.
  restart();
  const u32 parts = file.r32(DRES_PARTS), mesh = data + parts;
  mesh_record(mesh, file.size() - parts);
  host::diag_limits_reset();
  ASSERT_TRUE(entered(file, &err)) << err;
  ASSERT_EQ(resource(), data) << "the level's files where they were, the shot holding its resource";
  ASSERT_NE(mesh_holder(), 0u);
  EXPECT_EQ(get_u32(mesh_holder() + startup::RES_DATA), 0u) << "no mesh";
  char line[160];
  std::snprintf(line, sizeof line,
                "[res] entry of type 0, key 5: its data at %08x lies in a resource of another "
                "class (00394c30) or in part of one: no data\n",
                mesh);
  EXPECT_EQ(lines_with(err, line), 1u) << err;
  EXPECT_EQ(lines_with(err, "[res]"), 1u) << err;
  EXPECT_EQ(played_vif1(&played), without);
  EXPECT_EQ(lines_with(played, "[draw]") + lines_with(played, "[model]"), 0u) << played;
  EXPECT_EQ(get_bytes(data, file.size()), shot) << "the shot's bytes as the level leaves them";
  leave_level();
}

// The shot's resource and, under a second id, a part of it at its part: resource key 8 (a file of
// its own, which its record no longer names) a record of the main pack whose data word lies at
// the shot's part, for an entry of the draw class in a group before the statue's (its object made
// and prepared first) or after it. The part was prepared again over words the shot's preparation
// had rewritten, or the shot over words the part's had, and the shot's draw followed them out of
// guest memory: the frames never ended. The draw class prepares its resources in place, so the
// part's entry gives its object no data (one line): the level plays, the shot holds its resource,
// prepared, its bytes as the level whose record of key 8 names no data leaves them, and draws it
// as that level does, VIF1 receiving the same.
TEST_F(LevelShotFile, APartOfTheShotUnderASecondIdIsNoResourceAndTheShotDrawsAsWithoutIt) {
  using namespace guest;
  static constexpr u32 PART_KEY = DRAWN_SHOT_RESOURCE + 1, PART_TYPE = 2003;
  const ShotFile file;
  const u32 part = file.part();
  for (const bool part_first : {true, false}) {
    SCOPED_TRACE(part_first ? "the part's entry first" : "the shot's entry first");
    more_files_ = {"LEVELS/PART.BIN"};
    more_groups_ = {{part_first ? 2u : u32(STATUE_KEY1) + 1, 0, {{PART_TYPE, s32(PART_KEY)}}}};
    const auto part_object = [&] {
      return table16_find(
          ctx, game_keytable_find(ctx, 3, part_first ? 2 : STATUE_KEY1 + 1, 0), s32(PART_TYPE));
    };
    std::string err, played;

    // The level whose record of key 8 names no data: where the shot lands, what VIF1 receives.
    restart();
    make_file("LEVELS/PART.BIN", std::vector<u8>(16, 0));
    main_pack_record(PART_KEY, 0, 0);
    ASSERT_TRUE(entered(file, &err)) << err;
    const u32 shot = resource();
    ASSERT_NE(shot, 0u);
    ASSERT_TRUE(res_prepared(shot));
    const std::vector<u8> prepared = get_bytes(shot, file.size());
    const u64 without = played_vif1();
    leave_level();

    // Key 8's record at the shot's part.
    restart();
    make_file("LEVELS/PART.BIN", std::vector<u8>(16, 0));
    main_pack_record(PART_KEY, shot + part, file.size() - part);
    host::diag_limits_reset();
    ASSERT_TRUE(entered(file, &err)) << err;
    ASSERT_EQ(resource(), shot) << "the files where they were, the shot holding its resource";
    EXPECT_TRUE(res_prepared(shot));
    ASSERT_NE(part_object(), 0u);
    EXPECT_EQ(get_u32(part_object() + startup::RES_DATA), 0u) << "the part held by nothing";
    char line[192];
    std::snprintf(line, sizeof line,
                  "[res] entry of type %u, key %u: its data at %08x is a part of the resource at "
                  "%08x, which its class makes in place: no data\n",
                  PART_TYPE, PART_KEY, shot + part, shot);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[res]") + lines_with(err, "[draw]"), 1u) << err;
    EXPECT_EQ(get_bytes(shot, file.size()), prepared) << "the shot as its preparation left it";
    EXPECT_EQ(played_vif1(&played), without);
    EXPECT_EQ(lines_with(played, "[draw]") + lines_with(played, "[res]"), 0u) << played;
    leave_level();
  }
}

// The shot's draw resource from the second pack, which the level's load puts right behind the
// main one (the main pack's record of the shot's key names no data): a pack that holds it in its
// own bytes, or one that loads it as its file. A record of the main pack (resource key 8) names
// bytes inside it, at its part table: bytes the main pack's load never read, so its own measure
// gives it none. A note of those no bytes once went in as a resource (for the draw class, a part
// of the shot; for another, a start inside it), and its object held the address, which the draw
// class then took as a resource of its own to prepare in place, rewriting the shot's bytes. The
// entry of that record, of the draw class or of the mesh class and made after the shot's, gives
// its object no data, with one line (and the draw class's preparation says of it what it says of
// a record of no data): the level loads and plays, the shot holds its resource, prepared, and
// draws it as in the level whose record of key 8 names no data (which also shows where the second
// pack lands), VIF1 receiving the same, and the shot's bytes are as its preparation left them.
TEST_F(LevelShotFile, ARecordOfBytesTheMainPackNeverReadInsideTheSecondPacksShotIsNoResource) {
  using namespace guest;
  static constexpr u32 RECORD_KEY = DRAWN_SHOT_RESOURCE + 1;
  static constexpr const char* SECOND_PACK_FILE = "LEVELS/M0_L01.PAK";
  const struct {
    const char* what;
    u32 type;
    bool holding;  // the second pack holds the shot in its own bytes
  } cases[] = {{"a draw resource's entry, the second pack holding the shot", 2000, true},
               {"a mesh's entry, the second pack holding the shot", 0, true},
               {"a draw resource's entry, the second pack loading the shot", 2004, false},
               {"a mesh's entry, the second pack loading the shot", 0, false}};
  const ShotFile file;
  const u32 parts = file.r32(DRES_PARTS);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    more_files_ = {"LEVELS/UNREAD.BIN"};  // key 8's own file, which its record no longer names
    more_groups_ = {{u32(STATUE_KEY1) + 1, 0, {{k.type, s32(RECORD_KEY)}}}};
    // The level's files with the shot in the second pack and key 8's record naming `data`.
    const auto write = [&](u32 data) {
      make_file("LEVELS/UNREAD.BIN", std::vector<u8>(16, 0));
      std::vector<u8> second;
      if (k.holding) {
        test::HoldingPack p = test::holding_pack({file.bytes});
        test::put_le32(p.bytes, p.dir + PDIR_ID, DRAWN_SHOT_RESOURCE);
        second = p.bytes;
      } else {
        second = test::file_pack({"LEVELS/SHOT.DRS"});
        test::put_le32(second, FileBytes{second}.r32(PACK_DIR) + PDIR_ID, DRAWN_SHOT_RESOURCE);
      }
      make_file(SECOND_PACK_FILE, second);
      main_pack_record(DRAWN_SHOT_RESOURCE, 0, 0);
      main_pack_record(RECORD_KEY, data, data == 0 ? 0 : file.size() - parts);
    };
    const auto record_object = [this, &k] {
      return table16_find(ctx, game_keytable_find(ctx, 3, STATUE_KEY1 + 1, 0), s32(k.type));
    };
    std::string without_err, err, played;

    // The level whose record of key 8 names no data: where the shot lands, what VIF1 receives.
    restart();
    write(0);
    ASSERT_TRUE(entered(file, &without_err)) << without_err;
    EXPECT_EQ(lines_with(without_err, "[res]"), 0u) << without_err;
    const u32 second_at = get_u32(startup::GAME_LEVEL + startup::GL_PACK_SECOND);
    ASSERT_NE(second_at, 0u) << "the second pack loaded";
    const u32 shot = resource();
    ASSERT_NE(shot, 0u);
    ASSERT_GT(shot, second_at) << "the shot is the second pack's";
    ASSERT_TRUE(res_prepared(shot));
    ASSERT_NE(record_object(), 0u);
    EXPECT_EQ(get_u32(record_object() + startup::RES_DATA), 0u);
    const std::vector<u8> prepared = get_bytes(shot, file.size());
    ASSERT_NE(prepared, file.bytes) << "its preparation rewrote its offsets";
    const u64 without = played_vif1();
    EXPECT_EQ(get_bytes(shot, file.size()), prepared);
    leave_level();

    // Key 8's record at the shot's part table.
    restart();
    const u32 inside = shot + parts;
    write(inside);
    host::diag_limits_reset();
    ASSERT_TRUE(entered(file, &err)) << err;
    ASSERT_EQ(get_u32(startup::GAME_LEVEL + startup::GL_PACK_SECOND), second_at) << "the same layout";
    ASSERT_EQ(resource(), shot) << "the shot holds its resource";
    EXPECT_TRUE(res_prepared(shot));
    ASSERT_NE(record_object(), 0u);
    EXPECT_EQ(get_u32(record_object() + startup::RES_DATA), 0u) << "no data";
    char line[128];
    std::snprintf(line, sizeof line,
                  "[res] entry of type %u, key %u: its pack read no bytes at %08x: no data\n",
                  k.type, RECORD_KEY, inside);
    EXPECT_EQ(lines_with(err, line), 1u) << err;
    EXPECT_EQ(lines_with(err, "[res]"), 1u) << err;
    // The draw class's preparation has nothing to say of its object of no data: the one line.
    EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
    EXPECT_EQ(get_bytes(shot, file.size()), prepared) << "the shot as its preparation left it";
    EXPECT_EQ(played_vif1(&played), without);
    EXPECT_EQ(lines_with(played, "[draw]") + lines_with(played, "[res]"), 0u) << played;
    EXPECT_EQ(get_bytes(shot, file.size()), prepared);
    leave_level();
  }
}

// The shot's one batch of each kind the frame's draw would send by its VIF1 data, two words of
// its file: a kind-3 element's batch without a quadword count (its +32 as the file gave it, the
// data block's file offset, a low guest address, was called as a chain), a kind-2 batch of type
// 0x2080 without a count whose block is a zero quadword (a refe), and a kind-4 batch of type
// 0xa010 without a count (its entry block's header called as a chain). Each once froze the frame
// for ever. Each is left out with one line: the 30 frames end, every frame's chain done, and VIF1
// receives what the level sends with the batch left out (the same level with the batch's data
// word 0). A kind-2 batch of type 0x2080 whose counted block lies in the file, or whose block is
// a ret chain, is drawn as before: the frames' chains refer to it, and VIF1 receives as much from
// either (a tag and a quadword each draw).
TEST_F(LevelShotFile, ABatchWhoseDataTheFrameWouldSendFromOutsideItIsLeftOut) {
  using namespace guest;
  struct Case {
    const char* what;
    std::function<void(ShotFile&)> change;
    const char* fault;  // left out: the line's reason; drawn: nullptr
  };
  auto retyped = [](ShotFile& f, u8 kind, u16 type, u16 qwords) {
    f.w8(f.element() + DELEM_KIND, kind);
    f.w16(f.batch() + DBATCH_TYPE, type);
    f.w16(f.batch() + DBATCH_QWC, qwords);
  };
  const Case cases[] = {
      {"a kind-3 element's batch without a count",
       [&](ShotFile& f) { retyped(f, 3, DRAWN_SHOT_TYPE, 0); },
       "its element's kind gives it no data block"},
      {"a kind-2 batch of type 0x2080 without a count, its block a refe",
       [&](ShotFile& f) { retyped(f, DELEM_KIND_DATA, 0x2080, 0); },
       "its chain has a tag that ends the transfer (refe or end)"},
      {"a kind-4 batch of type 0xa010 without a count",
       [&](ShotFile& f) { retyped(f, DELEM_KIND_BLOCK, 0xa010, 0); },
       "its chain has a tag that ends the transfer (refe or end)"},
      {"a kind-2 batch of type 0x2080 by its counted block",
       [&](ShotFile& f) { retyped(f, DELEM_KIND_DATA, 0x2080, 1); }, nullptr},
      {"a kind-2 batch of type 0x2080 by its ret chain",
       [&](ShotFile& f) {
         retyped(f, DELEM_KIND_DATA, 0x2080, 0);
         f.w32(f.data(), DMATAG_RET);
       },
       nullptr},
  };
  s64 drawn = -1;  // what VIF1 received of the sound ones
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ShotFile file;
    k.change(file);
    // The same level with the batch's data word 0, which the frame's draw leaves out.
    std::string err;
    ASSERT_TRUE(entered(file, &err)) << err;
    ASSERT_NE(resource(), 0u);
    ASSERT_EQ(get_u8(resource() + DRES_PREPARED), 1u) << err;
    put_u32(resource() + file.batch() + DBATCH_DATA, 0);
    const u64 left_out = played_vif1(&err);
    leave_level();
    restart();

    host::diag_limits_reset();
    ASSERT_TRUE(entered(file, &err)) << err;
    const u32 batch = resource() + file.batch();
    const u32 data = get_u32(batch + DBATCH_DATA);
    const u64 received = played_vif1(&err);
    if (k.fault != nullptr) {
      EXPECT_EQ(received, left_out);
      char line[192];
      std::snprintf(line, sizeof line,
                    "[draw] batch at %08x of the resource at %08x: its VIF1 data at %08x (0 "
                    "quadwords) is not sent: %s: left out\n",
                    batch, resource(), data, k.fault);
      EXPECT_EQ(lines_with(err, line), 1u) << err;
      EXPECT_EQ(lines_with(err, "[draw]"), 1u) << err;
    } else {
      EXPECT_GT(received, left_out);
      EXPECT_TRUE(ring_refers_to(data, get_u16(batch + DBATCH_QWC)));
      EXPECT_EQ(lines_with(err, "[draw]"), 0u) << err;
      if (drawn < 0) drawn = s64(received);
      EXPECT_EQ(s64(received), drawn);
    }
    leave_level();
    restart();
  }
}

}  // namespace level_shot_test
