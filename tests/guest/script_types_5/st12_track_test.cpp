// ScriptType12's track follower on a real ScriptType39 track: time stands still while the owner
// is out of range, children fire in [t0, t0 + dt) only in range, the frame is refreshed every
// step and the end is reported once; and the object's operations over its follower.
#include <cmath>

#include "tests/guest/script_types_5/st12_fixture.h"

namespace types5_test {
namespace st12_track_test {

constexpr u32 HAS_TRACK = 0x2d3d00, SET_TRACK = 0x2d3d70, SET_FRAME = 0x2d51c0, TURNED = 0x2d3d20;
constexpr u32 FOL = S12 + ST12_FOLLOWER;

class St12Track : public St12Test {
 protected:
  void advance(f32 dt) { trackf_advance(ctx, FOL, dt); }
  f32 time() { return get_f32(FOL + TRKF_TIME); }
  size_t ends() { return s12_at(S12, ST12_SLOT_RAISE).size(); }  // the owner's full stops
};

TEST_F(St12Track, WithoutATrackNothingMoves) {
  place(S12, 0, 0, 0);
  advance(0.5f);
  EXPECT_EQ(time(), 0.0f);
  EXPECT_EQ(get_mat4(FOL + TRKF_FRAME), (test::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(call<u32>(HAS_TRACK, S12), 0u);
  EXPECT_EQ(ends(), 0u);
}

TEST_F(St12Track, OutOfRangeTheTimeStandsStillButTheFrameIsRefreshed) {
  track();
  const u32 first = child(0, 0.0f), second = child(1, 0.1f), edge = child(2, 0.25f), late = child(3, 0.3f);
  call<void>(SET_TRACK, S12, S12_TRACK);
  EXPECT_EQ(call<u32>(HAS_TRACK, S12), 1u);
  place(S12, 0, 250, 0);  // 250 from the frame position, the near distance is 200
  for (int i = 0; i < 3; ++i) advance(0.25f);
  EXPECT_EQ(time(), 0.0f);
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(get_u8(FOL + TRKF_FIRED), 0);
  // The track's frame at time 0: forward along +x, at the first key.
  EXPECT_NEAR(get_f32(FOL + TRKF_FRAME + 16), 1.0f, 1e-6);
  EXPECT_NEAR(get_f32(FOL + TRKF_FRAME + 20), 0.0f, 1e-6);
  EXPECT_EQ(xyz(FOL + TRKF_FRAME + 48), (std::array<f32, 3>{0, 0, 0}));
  // In range: the keys in [0, 0.25) fire, the key at exactly 0.25 waits for the next step.
  place(S12, 0, 150, 0);
  advance(0.25f);
  EXPECT_EQ(fired(), (std::vector<u32>{first, second}));
  EXPECT_EQ(time(), 0.25f);
  EXPECT_EQ(get_u8(FOL + TRKF_FIRED), 1);
  put_mat4(S12_OUT, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  st39_frame_transform(ctx, S12_TRACK, S12_OUT, 0.25f);
  EXPECT_EQ(get_mat4(FOL + TRKF_FRAME), get_mat4(S12_OUT)) << "the track's frame at the new time";
  EXPECT_GT(get_f32(FOL + TRKF_FRAME + 48), 0.0f);
  ops.clear();
  advance(0.25f);
  EXPECT_EQ(fired(), (std::vector<u32>{edge, late}));
  for (const T5Op& k : ops)
    if (k.slot == ST39_TRIGGER_SLOT_FIRE) {
      EXPECT_EQ(k.a1, S12) << "the owner is the mover";
    }
}

TEST_F(St12Track, TheEndIsReportedOnceEvenWhenAdvancingPastIt) {
  track(100.0f, 3);  // keys at 0, 1, 2
  call<void>(SET_TRACK, S12, S12_TRACK);
  for (int i = 0; i < 5; ++i) {
    place(S12, get_f32(FOL + TRKF_FRAME + 48), 0, 0);  // keep up with the frame
    advance(0.5f);
    EXPECT_EQ(ends(), time() >= 1.99f ? 1u : 0u) << time();
  }
  EXPECT_EQ(time(), 2.5f);
  EXPECT_EQ(get_u8(FOL + TRKF_END_REPORTED), 1);
  EXPECT_EQ(s12_at(S12, ST12_SLOT_DEACTIVATED).size(), 1u) << "the owner's own stop ran";
}

TEST_F(St12Track, ATrackWithoutKeysEndsOnTheFirstAdvance) {
  track(100.0f, 0);
  call<void>(SET_TRACK, S12, S12_TRACK);
  place(S12, 500, 0, 0);  // out of range: the end does not wait for the time
  advance(0.1f);
  EXPECT_EQ(ends(), 1u);
  EXPECT_EQ(get_u8(FOL + TRKF_END_REPORTED), 1);
  // Setting the same track again starts it over, with the end pending again.
  put_f32(FOL + TRKF_TIME, 3.0f);
  call<void>(SET_TRACK, S12, S12_TRACK);
  EXPECT_EQ(time(), 0.0f);
  EXPECT_EQ(get_u8(FOL + TRKF_END_REPORTED), 0);
  EXPECT_EQ(get_u8(FOL + TRKF_FIRED), 0);
}

TEST_F(St12Track, SettingATrackCapturesTheAnchorPositionWhenThereIsOne) {
  track();
  put_f32(S12 + ST12_TRAVELLED, 40.0f);
  put_vec4(S12 + ST12_LAST_ANCHOR_POS, {7, 7, 7, 7});
  call<void>(SET_TRACK, S12, S12_TRACK);
  EXPECT_EQ(get_f32(S12 + ST12_TRAVELLED), 0.0f);
  EXPECT_EQ(get_vec4(S12 + ST12_LAST_ANCHOR_POS), (test::Vec4{7, 7, 7, 7})) << "no anchor: kept";
  anchor(3, 4, 5);
  put_f32(S12 + ST12_TRAVELLED, 40.0f);
  call<void>(0x2d3db0, S12, S12_TRACK);  // the second entry of the same operation
  EXPECT_EQ(get_f32(S12 + ST12_TRAVELLED), 0.0f);
  EXPECT_EQ(get_vec4(S12 + ST12_LAST_ANCHOR_POS), (test::Vec4{3, 4, 5, 1}));
}

TEST_F(St12Track, SettingTheFrameStopsChasingAndTheOverride) {
  const test::Mat4 m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  put_mat4(S12_OUT, m);
  put_u32(S12 + ST12_TARGET_POINT, S12 + ST12_FIXED_POINT);
  put_u8(S12 + ST12_ANCHOR_REACHED, 1);
  put_u8(S12 + ST12_SPEED_OVERRIDE, 1);
  call<void>(SET_FRAME, S12, S12_OUT);
  EXPECT_EQ(get_mat4(FOL + TRKF_FRAME), m);
  EXPECT_EQ(get_u32(S12 + ST12_TARGET_POINT), 0u);
  EXPECT_EQ(get_u8(S12 + ST12_ANCHOR_REACHED), 0);
  EXPECT_EQ(get_u8(S12 + ST12_SPEED_OVERRIDE), 0);
  // The frame turned half a revolution about its own z: x and y rows reversed.
  call<void>(TURNED, S12, S12_OUT + 64);
  const test::Mat4 t = get_mat4(S12_OUT + 64);
  const test::Mat4 want{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  for (u32 r = 0; r < 4; ++r)
    for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(t[r][i], want[r][i], 1e-5) << r << " " << i;
}

}  // namespace st12_track_test
}  // namespace types5_test
