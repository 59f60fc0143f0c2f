// A level whose room draws the refraction sphere, on the real code: started in the room as the
// game's class that owns the effect starts it (its envelopes, no overlay, then the start: the
// level holds no object of that class, so the test makes those calls), the sphere's draw record
// is queued every frame under draw type 0x8050, whose begin and end callbacks are the game's empty
// function. Once neither was a registered entry, and the first frame that drew the sphere ended
// the run. Over 30 frames the type's begin, the sphere's draw and the type's end run in that
// order once a frame and nothing else runs for them (the record's material calls run only with a
// material, and it has none); each frame's VIF1 chain takes the sphere's constant packet and its
// band block, the chains end, and VU1 holds the axis frame the packet carries.
//
// The machine, the game data planted and the level's files are the level fixture's
// (level_fixture.h). What reaches the GIF goes nowhere: VU1 program 43, the sphere's, is game
// microcode that no document gives, and the fixture's stand-in of it draws nothing.
#include <cstring>
#include <functional>
#include <vector>

#include "guest/geometry_renderers/geometry_renderers.h"
#include "guest/math/math.h"
#include "guest/render/render.h"
#include "guest/render_lists/render_lists.h"
#include "guest/startup/startup.h"
#include "guest/world/world_image.h"
#include "runtime/core/calls.h"
#include "runtime/core/memory.h"
#include "tests/guest/startup/level_fixture.h"
#include "tests/support/drawn_level.h"

namespace level_refraction_test {

using namespace level_fixture;

// The type's callbacks, the record's material calls and the sphere's draw.
constexpr u32 TYPE_BEGIN = 0x255440, TYPE_END = 0x255690, ITEM_BEGIN = 0x255450,
              ITEM_END = 0x255680, SPHERE_DRAW = 0x255460;
constexpr u32 RETURN_VOID = 0x1247b0;  // the game's empty function
// The sphere: in the middle of the room, 3 units across, its axis (0, 0.6, 0.8) once unit.
constexpr f32 CENTRE[4] = {0.0f, -4.0f, 5.0f, 0.0f}, AXIS[4] = {0.0f, 3.0f, 4.0f, 0.0f};
constexpr f32 SIZE = 1.5f, DURATION = 100.0f;
constexpr int FRAMES = 30;

class LevelRefraction : public LevelMachine {
 protected:
  LevelRefraction() : LevelMachine(Gif::NOWHERE) {}

  // The effect started as its owner starts it: speed, amplitude, size and shift envelopes (held
  // at their peaks), no overlay, then the start with the centre and axis.
  void start_sphere() {
    using namespace guest;
    vu1draw_c_set_speed_env(ctx, 0.5f, 0.5f, 0.0f, 1.0f);
    vu1draw_c_set_amplitude_env(ctx, 0.05f, 0.05f, 0.0f, 1.0f);
    vu1draw_c_set_size_env(ctx, SIZE, SIZE, 0.0f, 1.0f);
    vu1draw_c_set_shift_env(ctx, 0.2f, 0.2f, 0.0f, 1.0f);
    vu1draw_c_set_overlay(ctx, 0);
    vu1draw_c_set_overlay_times(ctx, 0.0f, 1.0f);
    GuestFrame f(ctx, 32);
    put_vec4(f.at(0), {CENTRE[0], CENTRE[1], CENTRE[2], CENTRE[3]});
    put_vec4(f.at(16), {AXIS[0], AXIS[1], AXIS[2], AXIS[3]});
    vu1draw_c_start(ctx, f.at(0), f.at(16), DURATION, 1.0f);
  }
  // Each call of `address` noted, then the function registered there run (`after` once it
  // returned); none there is a failure, where the run would have ended.
  void watch(u32 address, std::vector<u32>& calls, std::function<void(u32)> after = {}) {
    on_call(address, [address, &calls, after](GuestContext& c) {
      calls.push_back(address);
      const GuestFn fn = guest_function_find(address);
      if (fn == nullptr) {
        ADD_FAILURE() << std::hex << "no function starts at 0x" << address;
        return;
      }
      const u32 at = mem_load32(guest::DPK_VIF1_CONTEXT + guest::DPK_WIN_PTR);
      fn(c);
      if (after) after(at);
    });
  }
  // Whether the VIF1 packet words from `from` to the context's window position hold the sphere's
  // constant packet (FLUSH, then UNPACK of 45 quadwords to VU1 address 0, the wobble vectors
  // first) and the band block appended by reference.
  bool sphere_packet_since(u32 from) {
    using namespace guest;
    const u32 to = get_u32(DPK_VIF1_CONTEXT + DPK_WIN_PTR);
    bool constants = false, bands = false;
    for (u32 q = from; q + 16 <= to; q += 16) {
      if (get_u32(q) == VIFCODE_FLUSH && get_u32(q + 12) == 0x6c2d4000) {
        constants = true;
        for (u32 w = 0; w < 4 * C_WOBBLE_COUNT; ++w)
          constants = constants && get_u32(q + 16 + 4 * w) == get_u32(C_WOBBLES + 4 * w);
      }
      bands = bands || (get_u32(q) == DMATAG_REF + C_BANDS_QWORDS && get_u32(q + 4) == C_BANDS);
    }
    return constants && bands;
  }
  static f32 vu1_float(u32 qword, u32 lane) {
    f32 v;
    std::memcpy(&v, g_vu_data[1] + 16 * qword + 4 * lane, 4);
    return v;
  }
};

TEST_F(LevelRefraction, TheSphereDrawsThroughItsTypesEmptyCallbacksAndTheLevelPlays) {
  using namespace guest;
  std::vector<u32> calls;
  int packets = 0;
  for (u32 a : {TYPE_BEGIN, TYPE_END, ITEM_BEGIN, ITEM_END}) watch(a, calls);
  watch(SPHERE_DRAW, calls, [&](u32 from) { packets += sphere_packet_since(from) ? 1 : 0; });
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  ASSERT_EQ(get_u16(C_RECORD_ITEM + DB_TYPE), dtype_find(ctx, 0x8050)) << "the record's type";
  // The level's first two passes start the play; from the third on each draws the room.
  ASSERT_TRUE(frames(2));
  ASSERT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  EXPECT_TRUE(calls.empty()) << "nothing of the sphere before it starts";
  start_sphere();
  ASSERT_EQ(get_u8(C_ACTIVE), 1);

  const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, u32(FRAMES))
      << "a frame's chain left unended";
  EXPECT_EQ(get_u8(C_ACTIVE), 1) << "the sphere still runs";

  std::vector<u32> each_frame;
  for (int i = 0; i < FRAMES; ++i)
    each_frame.insert(each_frame.end(), {TYPE_BEGIN, SPHERE_DRAW, TYPE_END});
  EXPECT_EQ(calls, each_frame);
  // The type's callbacks are the game's one empty function, the body registered at its entry.
  const u32 e = dtype_entry(dtype_find(ctx, 0x8050));
  EXPECT_EQ(get_u32(e + DTE_BEGIN), TYPE_BEGIN);
  EXPECT_EQ(get_u32(e + DTE_END), TYPE_END);
  for (u32 a : {TYPE_BEGIN, TYPE_END}) {
    EXPECT_NE(guest_function_find(a), nullptr) << std::hex << a;
    EXPECT_EQ(guest_function_find(a), guest_function_find(RETURN_VOID)) << std::hex << a;
  }
  // Drawn: every frame's chain took the packet, and VU1 holds the last one's axis frame, U =
  // (N.y, -N.x, 0), N and U x N.
  EXPECT_EQ(packets, FRAMES);
  const f32 frame[3][3] = {{0.6f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.8f}, {0.0f, -0.48f, 0.36f}};
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(vu1_float(36 + r, k), frame[r][k], 1e-6) << r << k;
  leave_level();
}

// Any batch filed under the sphere's type draws between its callbacks: the room's floor batch,
// the draw type its world file gives made 0x8050. Once the first frame that drew the floor ended
// the run. Once the room's block has streamed in, over 30 frames the type's begin and end run once
// a frame, around the floor, which is drawn by its VIF1 data (its node draw word is 0): each
// frame's chain takes the floor's data by reference.
TEST_F(LevelRefraction, ARoomBatchFiledUnderTheSpheresTypeDrawsBetweenItsCallbacks) {
  using namespace guest;
  std::vector<u8> world = test::room_world_file();
  const u32 floor = test::room_floor_batch_at(world, test::ROOM_BLOCK_OFFSET);
  ASSERT_LT(floor, world.size()) << "the floor's batch in the room's block";
  const u16 sphere = 0x8050;
  std::memcpy(&world[floor + DB_TYPE], &sphere, 2);
  make_file("LEVELS/L01.WLD", world);
  std::vector<u32> calls;
  u32 floor_data = 0, floor_qwords = 0, start = 0;
  int referenced = 0;
  watch(TYPE_BEGIN, calls, [&](u32 from) {
    start = from;
    const u32 list = get_u32(dtype_entry(dtype_find(ctx, 0x8050)) + DTE_LISTS + 4);
    const u32 s = get_u16(list + DTL_USED_LIST);
    const u32 b = get_u32(get_u32(list + DTL_SLOT_FIRST + 8 * s) + DN_BATCH);
    floor_data = get_u32(b + DB_DATA), floor_qwords = get_u16(b + DB_QWORDS);
  });
  watch(TYPE_END, calls, [&](u32) {
    const u32 to = get_u32(DPK_VIF1_CONTEXT + DPK_WIN_PTR);
    bool found = false;
    for (u32 q = start; q + 16 <= to && !found; q += 16)
      found = get_u32(q) == DMATAG_REF + floor_qwords && get_u32(q + 4) == floor_data;
    referenced += found ? 1 : 0;
  });
  boot();
  make_play_phase();
  enter_level();
  ASSERT_EQ(get_u32(WORLD_STATE + WS_STATE), 1u) << "the level loaded";
  // The play starts, and the room's block streams in: the frames until the floor first draws.
  for (int i = 0; i < 10 && calls.empty(); ++i) ASSERT_TRUE(frames(1));
  ASSERT_FALSE(calls.empty()) << "the floor drawn";
  calls.clear();
  referenced = 0;
  const u32 vif1 = get_u32(DPK_VIF1_CONTEXT_WORD), ended = get_u32(vif1 + DPK_DONE_COUNT);
  ASSERT_TRUE(frames(FRAMES));
  EXPECT_EQ(get_u32(gs::PLAY_PHASE + gs::PP_STATE), gs::PLAY_RUNNING);
  EXPECT_GE(get_u32(vif1 + DPK_DONE_COUNT) - ended, u32(FRAMES))
      << "a frame's chain left unended";
  std::vector<u32> each_frame;
  for (int i = 0; i < FRAMES; ++i) each_frame.insert(each_frame.end(), {TYPE_BEGIN, TYPE_END});
  EXPECT_EQ(calls, each_frame);
  EXPECT_NE(floor_data, 0u);
  EXPECT_EQ(referenced, FRAMES) << "the floor's data in each frame's chain";
  leave_level();
}

}  // namespace level_refraction_test
