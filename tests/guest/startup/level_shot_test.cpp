// The shot a level's script fires, on the real code: the machine comes up with the kind objects'
// tables as the executable holds them (tests/guest/kind_objects/kind_tables.h) and two words of
// the kind-3 table that the binding step refuses, the level loads, and the kind-6 object the
// script launches flies straight ahead over the frames, speeding up by v^2 dt / 4 each frame from
// 2, through the update pass and the operations its tables reach. And a shot with a draw
// resource in the picture: the view pass draws it through its collision volume, lit by the floor
// under it, where it flies; the shot without one draws nothing; one of three parts draws each
// part where it is on the flying shot.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere but for the picture of the drawn shot.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "guest/draw_methods/draw_items.h"
#include "guest/kind_objects/kind_objects.h"
#include "guest/platform/cxx.h"
#include "guest/script/script.h"
#include "guest/startup/startup.h"
#include "guest/tables/tables.h"
#include "guest/world/world.h"
#include "guest/world/world_image.h"
#include "runtime/gs/gif.h"
#include "runtime/gs/gs_regs.h"
#include "runtime/gs/vram.h"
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

}  // namespace level_shot_test
