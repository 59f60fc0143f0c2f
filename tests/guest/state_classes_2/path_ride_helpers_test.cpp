// The path ride's helpers: the pads' vibration, the speed clamp, the pose, the hard screen clamp
// and the accelerations loaded at entry.
#include "guest/small_systems/named_records.h"
#include "tests/guest/state_classes_2/ride_fixture.h"

namespace sc2_test {
namespace path_ride_helpers_test {

constexpr u32 RUMBLE = 0x2b0f50, CLAMP_SPEED = 0x2b1e70, APPLY_POSE = 0x2b1fc0;
constexpr u32 CLAMP_TO_SCREEN = 0x2b19e0, LOAD_ACCELS = 0x2b1d40;
constexpr u32 OFF = SCRATCH + 0x100, VEL = OFF + 8, ACC = OFF + 16;
constexpr u32 PROFILE = 0x3aa354, TRIPLED_NAME = 0x389ee0, NAMED_RECORD = 0x5c7000;

class Helpers : public RideTest {
 protected:
  void work(f32 x, f32 z, f32 vx, f32 vz, f32 ax = 7, f32 az = 8) {
    const f32 w[6] = {x, z, vx, vz, ax, az};
    for (u32 i = 0; i < 6; ++i) put_f32(OFF + 4 * i, w[i]);
  }
  std::array<f32, 6> work_now() {
    std::array<f32, 6> w{};
    for (u32 i = 0; i < 6; ++i) w[i] = get_f32(OFF + 4 * i);
    return w;
  }
};

// The object's pad and its partner's, each when it holds a registry slot.
TEST_F(Helpers, RumbleReachesTheObjectsAndPartnersPads) {
  const Obj partner = large_object(1);
  struct Case {
    u32 slot0, slot1, partner;
    bool pad0, pad1;  // pad 1 is slot 0's, pad 0 slot 1's
  };
  const Case cases[] = {
      {o.o, 0x123, 0, false, true},
      {0x123, partner.o, partner.o, true, false},
      {o.o, partner.o, partner.o, true, true},
      {0x123, 0x456, partner.o, false, false},
      {0x123, partner.o, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << &k - cases);
    for (u32 a = RUMBLE_EFFECTS; a < RUMBLE_EFFECTS + 240; a += 4) put_u32(a, 0);
    registry_slot(0, k.slot0, 1);
    registry_slot(1, k.slot1, 1);
    put_u32(REGISTRY + 16 + 8, 0);
    put_u32(o.o + PRH_OBJ_PARTNER, k.partner);
    call<void>(RUMBLE, HANDLER, RUNNER, 1u, 0.5f, 0.25f);
    const std::vector<Rumble> one{{1, 0.25f, 0.5f}};
    EXPECT_EQ(rumbles(0), k.pad0 ? one : std::vector<Rumble>{});
    EXPECT_EQ(rumbles(1), k.pad1 ? one : std::vector<Rumble>{});
  }
}

TEST_F(Helpers, TheSpeedClampHoldsEachAxisAtItsLimit) {
  put_f32(D + PRH_LIMIT_X, LIMIT_X);
  put_f32(D + PRH_LIMIT_Z, LIMIT_Z);
  const f32 before[4] = {1, 2, 3, 4};  // the previous frame's x, z, vx, vz
  for (u32 i = 0; i < 4; ++i) put_f32(D + PRH_OFFSETS + 4 * i, before[i]);
  struct Case {
    f32 vx, vz, dt;
    std::array<f32, 6> want;
  };
  const Case cases[] = {
      {5, 3, 0.5f, {10, 20, 5, 3, 7, 8}},                       // within: untouched
      {6, -4, 0.5f, {10, 20, 6, -4, 7, 8}},                     // at the limits: untouched
      {9, 3, 0.5f, {1 + 0.5f * 6, 20, 6, 3, (6 - 3) * 2.0f, 8}},
      {-9, -5, 0.5f, {1 - 0.5f * 6, 2 - 0.5f * 4, -6, -4, (-6 - 3) * 2.0f, (-4 - 4) * 2.0f}},
      {9, 3, 0.0f, {1, 20, 6, 3, 0, 8}},                        // no step: the stored offset
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.vx << " " << k.vz << " " << k.dt);
    work(10, 20, k.vx, k.vz);
    call<void>(CLAMP_SPEED, HANDLER, RUNNER, k.dt, OFF, VEL, ACC);
    EXPECT_EQ(work_now(), k.want);
    EXPECT_EQ(f(PRH_VELOCITIES), 3.0f) << "the record is not touched";
  }
}

TEST_F(Helpers, ThePoseIsSetAndItsPointKept) {
  plain_frames();
  put_vec4(D + PRH_EYE, {1, 2, 3, 1});
  put_f32(D + PRH_OFFSETS, 0.5f);
  put_f32(D + PRH_OFFSETS + 4, -1.5f);
  call<void>(APPLY_POSE, HANDLER, RUNNER);
  const Vec4 at{1.5f, 2 + DISTANCE, 1.5f, 1};
  EXPECT_EQ(v(PRH_LAST_POS), at);
  const u32 m = last(op(52)).a[1];
  EXPECT_EQ(get_mat4(m), (Mat4{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, at}}));
}

// Beyond the visible rectangle grown by 80 pixels both offsets shrink toward the centre by the
// smaller factor and the motion stops; on the grown edge or inside, nothing changes.
TEST_F(Helpers, TheScreenClampPullsTheObjectBackInside) {
  plain_frames();
  put_f32(D + PRH_FOV_DIVISOR, 1.0f);
  const auto r = rect();
  const f32 l = f32(r[0] - 80), rr = f32(r[1] + 80), t = f32(r[2] - 80), b = f32(r[3] + 80);
  const f32 cx = 0.5f * f32(r[0] - 80 + r[1] + 80), cy = 0.5f * f32(r[2] - 80 + r[3] + 80);
  struct Case {
    f32 sx, sy;
    bool outside;
  };
  const Case cases[] = {
      {320, 224, false}, {l - 40, 224, true}, {rr + 100, 224, true}, {320, t - 50, true},
      {l - 40, b + 200, true}, {-60, 224, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sx << " " << k.sy);
    const f32 x = x_for(k.sx), z = z_for(k.sy);
    const Vec4 s = screen_of({x, DISTANCE, z, 1}, 1.0f);
    work(x, z, 5, 6);
    call<void>(CLAMP_TO_SCREEN, HANDLER, RUNNER, 0.0f, OFF, VEL, ACC);
    if (!k.outside) {
      EXPECT_EQ(work_now(), (std::array<f32, 6>{x, z, 5, 6, 7, 8}));
      continue;
    }
    f32 f = 1.0f;
    if (cx > s[0]) f = std::min(f, (l - cx) / (s[0] - cx));
    else if (cx < s[0]) f = std::min(f, (rr - cx) / (s[0] - cx));
    if (s[1] < cy) f = std::min(f, (t - cy) / (s[1] - cy));
    else if (s[1] > cy) f = std::min(f, (b - cy) / (s[1] - cy));
    EXPECT_LT(f, 1.0f);
    EXPECT_EQ(work_now(), (std::array<f32, 6>{x * f, z * f, 0, 0, 0, 0}));
  }
  // Without a controller set nothing is projected and nothing changes.
  put_u32(OBJSLOT_ENTRY0, 0);
  const f32 x = x_for(l - 40);
  work(x, 0, 5, 6);
  call<void>(CLAMP_TO_SCREEN, HANDLER, RUNNER, 0.0f, OFF, VEL, ACC);
  EXPECT_EQ(work_now(), (std::array<f32, 6>{x, 0, 5, 6, 7, 8}));
}

// The definition's pairs land crossed; profile entry 18 triples them, and entry 22 while the
// named record of the game's name (exactly) is selected.
TEST_F(Helpers, TheAccelerationsComeFromTheDefinition) {
  put_u32(D + PRH_DEF, o.def);
  for (u32 i = 0; i < 6; ++i) put_f32(o.def + 72 + 4 * i, f32(i + 1));  // +72 .. +92
  put_string(TRIPLED_NAME, "Hard");
  const std::array<f32, 6> crossed = {2, 1, 3, 5, 4, 6};  // D+524 .. D+544
  struct Case {
    u32 entry;
    const char* selected;  // nullptr: none selected
    bool tripled;
  };
  const Case cases[] = {
      {0, "Hard", false},  {18, nullptr, true},  {22, "Hard", true}, {22, nullptr, false},
      {22, "hard", false}, {21, "Hard", false},  {23, "Hard", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.entry << " " << (k.selected ? k.selected : "-"));
    put_u32(PROFILE, k.entry);
    if (k.selected) put_string(NAMED_RECORD + 4, k.selected);
    put_u32(guest::NAMEDREC_SELECTED, k.selected ? NAMED_RECORD : 0);
    call<void>(LOAD_ACCELS, HANDLER, RUNNER);
    for (u32 i = 0; i < 6; ++i)
      EXPECT_EQ(f(PRH_ACC_X_OPPOSE + 4 * i), crossed[i] * (k.tripled ? 3.0f : 1.0f)) << i;
  }
}

}  // namespace path_ride_helpers_test
}  // namespace sc2_test
