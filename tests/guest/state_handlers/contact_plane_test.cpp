// The wall-contact and anchored-fall states: entry at the contact plane, the move's sweeps and
// placement, exit, and their parameter readers.
#include "guest/game_state/game_state.h"
#include "guest/large_object/lobj_natives.h"
#include "tests/guest/small_systems/cue_requests.h"
#include "tests/guest/state_classes_2/effects_plant.h"
#include "tests/guest/state_handlers/handler_fixture.h"
#include "tests/support/low_memory.h"

namespace sh_test {
namespace contact_plane_test {

constexpr u32 WALL_ENTER = 0x130690, WALL_MOVE = 0x130a30, WALL_EXIT = 0x130fa0;
constexpr u32 WALL_READ = 0x131010, FALL_ENTER = 0x132400, FALL_MOVE = 0x1325a0;
constexpr u32 FALL_EXIT = 0x132690, FALL_READ = 0x1326f0;
constexpr u32 LOG_BUFFER = 0x5d7000;  // the event log's buffer
constexpr u32 FX_OPS = 0x01f50000;

// The object 4 in front of a wall at x = 10 whose normal points to +x; a second object N is
// the nearest registered one.
class WallContact : public Handlers {
 protected:
  void SetUp() override {
    Handlers::SetUp();
    cue_test::plant_cue_requests();
    n = large_object(1);
    registry_slot(0, n.o, 1);
    put_u32(o.model + DRAW_OBJECT_WORD, 1);
    put_vec4(o.o + LOBJ_CONTACT_PLANE, {1, 0, 0, -10});
    set_model_position(o, {14, 0, 0, 1});
    put_u32(o.o + LOBJ_HEALTH, 5);
    stub_with(op(52), [this](GuestContext& c) { handed.push_back(get_mat4(reg_u32(c, R_A1))); });
    put_u8(guest::EVL_ENABLE, 1);
    put_u32(guest::EVL_BUFFER, LOG_BUFFER);
  }
  // The event log's records (10 bytes each): their count and the last one's second object.
  u32 logged() { return get_u32(guest::EVL_USED) / 10; }
  u16 logged_second() { return get_u16(LOG_BUFFER + get_u32(guest::EVL_USED) - 10 + 6); }
  test::Vec4 placed_at() { return handed.empty() ? test::Vec4{} : handed.back()[3]; }
  Obj n;
  std::vector<test::Mat4> handed;
};

TEST_F(WallContact, TheReaderWritesItsLaterDefaultsAfterTheFirstThree) {
  for (u32 w = 0; w < 40; w += 4) put_u32(P + w, 0xcccccccc);
  data({5, 1});
  EXPECT_EQ(read(WALL_READ), 0u);
  EXPECT_EQ(get_u32(P + WALL_CLIP_ARG), 0xccccccccu);
  data({5, 1, f32_bits(1.5f)});
  EXPECT_EQ(read(WALL_READ), 0u);
  EXPECT_EQ(get_f32(P + WALL_CLIP_ARG), -1.0f);
  EXPECT_EQ(get_u8(P + WALL_NO_PLACE), 0u);
  EXPECT_EQ(get_u8(P + WALL_NO_TURN), 0u);
  EXPECT_EQ(get_f32(P + WALL_GRAVITY_DELAY), 0.0f);
  EXPECT_EQ(get_u8(P + WALL_SWEEP), 1u);
  EXPECT_EQ(get_f32(P + WALL_FLOOR_DELAY), 1.0f);
  data({5, 1, f32_bits(1.5f), f32_bits(2.0f), 1, 1, f32_bits(0.5f), 0, f32_bits(3.0f)});
  EXPECT_EQ(read(WALL_READ), 1u);
  EXPECT_EQ(get_f32(P + WALL_CLIP_ARG), 2.0f);
  EXPECT_EQ(get_u8(P + WALL_NO_TURN), 1u);
  EXPECT_EQ(get_f32(P + WALL_GRAVITY_DELAY), 0.5f);
  EXPECT_EQ(get_u8(P + WALL_SWEEP), 0u);
  EXPECT_EQ(get_f32(P + WALL_FLOOR_DELAY), 3.0f);
}

TEST_F(WallContact, EntryFacesTheWallSnapsToItAndTellsTheNearest) {
  data({5, 1, f32_bits(1.5f), f32_bits(2.0f)});
  read(WALL_READ);
  put_u8(o.o + LOBJ_FLAGS489, F489_SPAWN);
  put_u16(o.o + LOBJ_SPAWN_KIND, 0xfffe);
  put_u8(o.o + LOBJ_FLAGS495, F495_COLLIDE | guest::LON_F495_REWARD);  // a reward to drop
  put_vec4(o.o + LOBJ_VELOCITY, {0.6f, 0, 0.8f, 0});
  EXPECT_EQ(call<s32>(WALL_ENTER, 0u, RUNNER), -1);
  EXPECT_EQ(clips(), (std::vector<Clip>{{5, 2, 1, 1.5f}}));
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_NEAR(std::atan2(handed[0][0][1], handed[0][0][0]), 1.5707964f, 1e-4f);  // facing -x
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 1u);
  EXPECT_NEAR(placed_at()[0], 10.5f, 1e-5f);  // the collision radius from the wall
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488) & F488_HELD, F488_HELD);
  // its own cue, and the nearest's
  EXPECT_EQ(cue_test::requested_cues(), (std::vector<s32>{s32(CUE_WALL), s32(CUE_WALL_NEAREST)}));
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489) & F489_SPAWN, 0u);  // the spawn was asked for
  EXPECT_EQ(count(op(160)), 1u);
  ASSERT_EQ(logged(), 1u);
  EXPECT_EQ(get_u8(LOG_BUFFER + 8), 2);  // the two-object record of sub-code 2
  EXPECT_EQ(logged_second(), guest::evlog_object_kind(ctx, n.o));
  EXPECT_NE(logged_second(), 0u);
  // The reward went to the nearest (worth nothing here: no pickups) and is gone.
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS495) & guest::LON_F495_REWARD, 0u);
  EXPECT_FLOAT_EQ(get_f32(o.o + LOBJ_ARRIVAL), 0.7f);  // 0.2 + 0.5 x |(0.6, 0, 0.8)|
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{0, 0, 0, 0}));
}

TEST_F(WallContact, EntryWithoutSweepSkipsTheNoticesAndTheArrivalIsCapped) {
  data({u32(-1), 1, f32_bits(1.5f), f32_bits(2.0f), 0, 1, 0, 0});
  read(WALL_READ);
  put_vec4(o.o + LOBJ_VELOCITY, {3, 0, 0, 0});
  put_u8(o.o + LOBJ_FLAGS489, F489_SPAWN);
  call<s32>(WALL_ENTER, 0u, RUNNER);
  EXPECT_TRUE(clips().empty());  // a negative animation
  EXPECT_EQ(handed.size(), 1u);  // no turn, only the snap
  EXPECT_EQ(get_u8(o.o + guest::GOBJ_ROTATION_LOCK), 0u);
  // No sweep: no spawn (its flag stays), no notice, no log entry.
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS489), F489_SPAWN);
  EXPECT_EQ(logged() + count(op(160)), 0u);
  EXPECT_EQ(get_f32(o.o + LOBJ_ARRIVAL), 1.0f);
}

TEST_F(WallContact, TheCapsuleHitOwnerGetsTheContactMessage) {
  data({5, 1, f32_bits(1.0f), f32_bits(-1.0f), 1});  // no placement
  read(WALL_READ);
  const Obj x = large_object(2);
  // O's own body (its mover component, radius 4) meets the capsule at O but is passed over; X's
  // body (radius 3) is met. A body outside the capsule's mask (8) would be met first.
  const u32 own = world.sphere(o.o, {14, 0, 1, 1}, 4.0f);
  put_u32(own + 20, COMPONENT_KEY_MOVER);
  put_u32(own, get_u32(o.o + 160));
  put_u32(o.o + 160, own);
  const Obj y = large_object(3);
  world.sphere(y.o, {15, 0, 0, 1}, 3.0f, ~8u);
  world.sphere(x.o, {16, 0, 0, 1}, 3.0f);
  record_messages(96);
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(last(op(32)).a[0], x.o);
  const std::vector<u32>& m = messages[0];
  EXPECT_EQ(m[0], WALL_MSG_VTABLE);
  EXPECT_EQ(m[1], 6u | 96u << 16);
  EXPECT_EQ(m[8], o.o);
  EXPECT_EQ(f32_from_bits(m[12]), 14.0f);  // O's body's centre
  EXPECT_EQ(f32_from_bits(m[14]), -1.0f);  // z lowered by 2.0
  EXPECT_EQ(f32_from_bits(m[16]), 5.5f);   // 4 + 3 / 2
  EXPECT_EQ(m[19], 99999u);
  EXPECT_EQ(f32_from_bits(m[20]), 1.0f);
  EXPECT_TRUE(handed.empty());
}

TEST_F(WallContact, TheRootOffsetIsScaledByTheDistanceFromThePlane) {
  data({5, 1, f32_bits(1.0f), f32_bits(-1.0f), 0, 0, 0, 0});  // no sweep
  read(WALL_READ);
  put_f32(o.o + LOBJ_ARRIVAL, 0.5f);
  put_vec4(o.model + MODEL_ROOT_MOTION, {0, 2, 0, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {0, 0, 4, 0});
  const struct {
    f32 x;
    f32 y;
  } cases[] = {{10.9f, 2.0f}, {9.2f, 2.0f}, {11.5f, 1.5f}, {12.5f, 1.0f}};  // d 0.9, -0.8, 1.5, 2.5
  for (const auto& k : cases) {
    handed.clear();
    put_vec4(o.o + LOBJ_POSITION, {k.x, 0, 0, 1});
    call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
    EXPECT_NEAR(placed_at()[1], k.y, 1e-5f) << k.x;  // row 1 = +y
    EXPECT_EQ(placed_at()[2], 2.0f) << k.x;          // the motion of the frame
  }
  EXPECT_EQ(count(op(260)), 0u);
}

// An object the heap gave no model object (0 at +468) moves as a model at rest on it would: from
// its own position, with no root motion, in the wall's move and in the fall, and its arrival is
// its motion's alone. Nothing is read or written from address 0 up, where low memory holds a
// pattern.
TEST_F(WallContact, WithoutAModelObjectTheObjectMovesFromItsOwnPosition) {
  put_u32(o.o + LOBJ_MODEL, 0);
  data({u32(-1), 1, f32_bits(1.0f), f32_bits(-1.0f), 0, 0, 0, 0});  // no sweep
  read(WALL_READ);
  put_vec4(o.o + LOBJ_VELOCITY, {0.6f, 0, 0.8f, 0});
  EXPECT_TRUE(test::low_memory_kept([&] { call<s32>(WALL_ENTER, 0u, RUNNER); }));
  EXPECT_FLOAT_EQ(get_f32(o.o + LOBJ_ARRIVAL), 0.7f);
  gravity = 9.8f;  // the fall's; the wall's move without its sweep has none
  const struct {
    u32 entry;
    test::Vec4 at, velocity, placed;
  } moves[] = {{WALL_MOVE, {10.9f, 0, 0, 1}, {0, 0, 4, 0}, {10.9f, 0, 2, 1}},
               {FALL_MOVE, {1, 2, 3, 1}, {2, 0, 2, 0}, {2, 2, 3.0f - 1.45f, 1}}};
  for (const auto& k : moves) {
    put_vec4(o.o + LOBJ_POSITION, k.at);
    put_vec4(o.o + LOBJ_VELOCITY, k.velocity);
    handed.clear();
    EXPECT_TRUE(test::low_memory_kept([&] { call<s32>(k.entry, 0u, RUNNER, 0.5f); }));
    for (u32 i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(placed_at()[i], k.placed[i]) << std::hex << k.entry;
  }
  EXPECT_TRUE(test::low_memory_kept([&] {
    call<s32>(WALL_EXIT, 0u, RUNNER);
    call<s32>(FALL_EXIT, 0u, RUNNER);
  }));
  EXPECT_EQ(count(model_op(68)), 0u);
}

TEST_F(WallContact, GravityAndTheSegmentSweepAfterTheirDelays) {
  data({5, 1, f32_bits(1.0f), f32_bits(-1.0f), 0, 0, f32_bits(0.25f), 1, f32_bits(1.0f)});
  read(WALL_READ);
  put_u32(o.def + LDEF_EFFECT, 12);
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  // The segment runs from the model at (14, 0, 0) along the frame's motion. The early sweep
  // takes the special surfaces only (flag 32), the late one (past the floor delay) the plain
  // ones (flag 1) too. Below: the floor at 0 is out of the way, a plain ledge at -1.
  floor(-100.0f);
  const u32 ledge = world.quad(WALL_ITEM, {-20, -20, -1, 1}, {40, 0, 0, 0}, {0, 40, 0, 0}, 1);
  const auto move_ledge = [&](f32 z) {
    world.move(ledge, {-20, -20, z, 1}, {20, -20, z, 1}, {20, 20, z, 1});
    world.move(ledge + 64, {-20, -20, z, 1}, {20, 20, z, 1}, {-20, 20, z, 1});
  };
  // Before the gravity delay: no gravity, no sweep.
  put_f32(RUNNER + RUNNER_TIME, 0.2f);
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), 0.0f);
  // Early: the plain ledge is not met, gravity runs.
  put_f32(RUNNER + RUNNER_TIME, 0.5f);
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_TRUE(events(o.o).empty());
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), -5.0f);
  // Late: the ledge (normal up): event 93; the motion loses its z along the normal only.
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  put_f32(RUNNER + RUNNER_TIME, 1.5f);
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_WALL_FLOOR}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_VELOCITY), (test::Vec4{2, 0, 0, 0}));
  // A steep wall (normal -x) ahead: event 95 and a new contact plane.
  log.clear();
  move_ledge(-100.0f);
  const u32 wall_tri = wall({14.5f, 0, 0, 1}, {-1, 0, 0, 0});
  put_vec4(o.o + LOBJ_POSITION, {3, 0, 0, 1});
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_WALL_STEEP}));
  EXPECT_EQ(get_vec4(o.o + LOBJ_CONTACT_PLANE), (test::Vec4{1, 0, 0, 0.5f - 3.0f}));
  EXPECT_EQ(get_f32(o.o + LOBJ_VELOCITY), 0.0f);
  // A special surface, met early: event 94 and the definition's effect, whatever the normal.
  log.clear();
  world.move(wall_tri, {100, 0, 0, 1}, {100, 1, 0, 1}, {100, 0, 1, 1});
  world.move(wall_tri + 64, {100, 0, 0, 1}, {100, 1, 0, 1}, {100, 0, 1, 1});
  move_ledge(-1.0f);
  put_u16(ledge + TRI_FLAGS, TRI_FLAG_SPECIAL);
  put_u16(ledge + 64 + TRI_FLAGS, TRI_FLAG_SPECIAL);
  for (u32 slot = 0; slot < 80; slot += 4) stub(FX_OPS + slot);
  sc2_test::plant_effects(ctx, FX_OPS, {12}, 1);
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 0, 0});
  put_f32(RUNNER + RUNNER_TIME, 0.5f);
  call<s32>(WALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_EQ(events(o.o), (std::vector<u32>{EV_WALL_SPECIAL}));
  ASSERT_EQ(sc2_test::live_effects().size(), 1u);
  EXPECT_EQ(get_u32(sc2_test::live_effects()[0].object + guest::EOBJ_TYPE), 12u);
}

TEST_F(WallContact, ExitReleasesTheHold) {
  put_u8(o.o + LOBJ_FLAGS488, 0xff);
  EXPECT_EQ(call<s32>(WALL_EXIT, 0u, RUNNER), -1);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0x7fu);
  EXPECT_EQ(last(model_op(68)).f[0], 1.0f);
  put_u32(o.o + LOBJ_MODEL, 0);  // no model object: nothing to call
  log.clear();
  call<s32>(WALL_EXIT, 0u, RUNNER);
  EXPECT_EQ(count(model_op(68)), 0u);
}

TEST_F(WallContact, AnchoredFallFacesAndFalls) {
  data({4, 0, f32_bits(1.0f)});
  EXPECT_EQ(read(FALL_READ), 0u);
  EXPECT_EQ(get_f32(P + FALL_CLIP_ARG), -1.0f);
  EXPECT_EQ(get_u8(P + FALL_NO_MOVE), 0u);
  registry_slot(0, 0, 0);  // no registered object near
  put_u32(o.o + LOBJ_HEALTH, 0);
  call<s32>(FALL_ENTER, 0u, RUNNER);
  EXPECT_EQ(clips(), (std::vector<Clip>{{4, 0xffffffff, 0, 1.0f}}));
  EXPECT_NEAR(std::atan2(handed[0][0][1], handed[0][0][0]), 1.5707964f, 1e-4f);
  EXPECT_EQ(count(op(160)) + logged() + cue_test::requested_cues().size(), 0u);
  put_u32(o.o + LOBJ_HEALTH, 1);
  call<s32>(FALL_ENTER, 0u, RUNNER);
  ASSERT_EQ(logged(), 1u);
  EXPECT_EQ(logged_second(), 0u);  // logged with no nearest object
  // dt 0.5, gravity 9.8, vertical speed 2.0: 2.0 - 4.9.
  gravity = 9.8f;
  set_model_position(o, {1, 2, 3, 1});
  put_vec4(o.model + MODEL_ROOT_MOTION, {0, 1, 0, 0});
  put_vec4(o.o + LOBJ_VELOCITY, {2, 0, 2, 0});
  handed.clear();
  call<s32>(FALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_FLOAT_EQ(get_f32(o.o + LOBJ_VELOCITY_Z), -2.9f);
  EXPECT_FLOAT_EQ(placed_at()[0], 2.0f);
  EXPECT_FLOAT_EQ(placed_at()[1], 3.0f);
  EXPECT_FLOAT_EQ(placed_at()[2], 3.0f - 1.45f);
  put_u8(P + FALL_NO_MOVE, 1);
  handed.clear();
  call<s32>(FALL_MOVE, 0u, RUNNER, 0.5f);
  EXPECT_TRUE(handed.empty());
  put_u8(o.o + LOBJ_FLAGS488, 0x80);
  call<s32>(FALL_EXIT, 0u, RUNNER);
  EXPECT_EQ(get_u8(o.o + LOBJ_FLAGS488), 0u);
  EXPECT_EQ(count(model_op(68)), 1u);
}

}  // namespace contact_plane_test
}  // namespace sh_test
