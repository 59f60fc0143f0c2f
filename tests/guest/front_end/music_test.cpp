// Music requests on channel 0: the action of each request through the game's jump table (cases
// placed by their order in the routine), the repeat rule of the title track, the resets, and the
// flag preset from an engine variable.
#include <utility>

#include "guest/front_end/front_end.h"
#include "guest/sound/sound.h"
#include "tests/support/guest_fixture.h"

namespace front_end_test {
namespace music_test {

using namespace guest;

constexpr u32 FLAG_INIT = 0x2e0770, FLAG_SET = 0x2e07f0, RESET = 0x2e0850, STOP_NOW = 0x2e0860,
              REQUEST = 0x2e0870;
constexpr u32 ELSEWHERE = 0x5f0000;  // a case outside the routine
constexpr u32 VARS_TABLE = 0x3bb610, FLAG = 0x3ab9b8;

constexpr u32 TRACK_SET = 0x5f2000, TABLES = 0x5f2100, STREAM = 0x5f3000;

// The music channel as the sound system keeps it: a track set of seven tables, a state, and a
// current stream whose level ramps show the times and levels a request passed.
class Music : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k) put_u32(MUSIC_ACTIONS + 4 * k, 0x2e0900 + 0x20 * k);
    put_u32(TRACK_SET + 16, 7);
    for (u32 k = 0; k < 7; ++k) put_u32(TRACK_SET + 20 + 4 * k, table(k));
  }
  static u32 ch() { return sound_channel_at(SOUND_MANAGER, 0); }
  static u32 table(u32 k) { return TABLES + 0x10 * k; }
  // Channel 0 in `state`, playing table `playing_table` from a fresh current stream.
  void channel(s32 state, u32 playing_table = 0, f32 channel_db = 0.0f) {
    for (u32 o = 0; o < SCH_BYTES; o += 4) put_u32(ch() + o, 0);
    for (u32 o = 0; o < SS_BYTES; o += 4) put_u32(STREAM + o, 0);
    put_u32(ch() + SCH_TRACK_SET, TRACK_SET);
    put_u32(ch() + SCH_STATE, u32(state));
    put_u32(ch() + SCH_TRACK_TABLE, playing_table);
    put_u32(ch() + SCH_CURRENT, STREAM);
    put_f32(ch() + SCH_CHANNEL_DB, channel_db);
  }
  void request(s32 r) {
    call<void>(REQUEST, r);
    EXPECT_EQ(s32(get_u32(MUSIC_LAST_REQUEST)), r);
  }
  s32 state() { return s32(get_u32(ch() + SCH_STATE)); }
  u32 pending() { return get_u32(ch() + SCH_PENDING_TABLE); }
  bool switch_now() { return (get_u8(ch() + SCH_FLAGS) & SCHF_SWITCH_NOW) != 0; }
  // The ramp started on the stream: its target level and its rate (1 / milliseconds).
  std::pair<f32, f32> ramp() { return {get_f32(STREAM + SS_RAMP_TARGET), get_f32(STREAM + SS_RAMP_RATE)}; }
  bool ramping() { return (get_u8(STREAM + SS_FLAGS2) & SSF2_RAMP_RUNNING) != 0; }
};

TEST_F(Music, EachRequestActsOnChannelZero) {
  const std::pair<f32, f32> one_second_to(-30.0f, 0.001f);
  // 0: the queued switch, then track 0 at once; 1: track 1 fading the current one out.
  channel(SCH_PLAYING, table(5));
  request(0);
  EXPECT_EQ(pending(), table(0));
  EXPECT_EQ(state(), SCH_QUEUED);
  EXPECT_TRUE(switch_now());
  EXPECT_EQ(get_u32(ch() + SCH_CURRENT), 0u);
  EXPECT_FALSE(ramping());  // no ramp: the level is already the target 0 dB
  for (u32 track = 1; track <= 6; ++track) {
    channel(SCH_PLAYING, table(0));
    music_request_reset(ctx);
    request(s32(track));
    EXPECT_EQ(pending(), table(track)) << track;
    EXPECT_EQ(state(), SCH_QUEUED);
    EXPECT_EQ(ramp(), one_second_to) << track;
  }

  channel(SCH_PLAYING);
  request(7);  // lower the music
  EXPECT_EQ(state(), SCH_PAUSING);
  EXPECT_EQ(ramp(), (std::pair<f32, f32>(-45.0f, 0.001f)));
  channel(SCH_PAUSING, 0, -6.0f);
  request(8);  // bring it back to the channel's level
  EXPECT_EQ(state(), SCH_PLAYING);
  EXPECT_EQ(ramp(), (std::pair<f32, f32>(-6.0f, 0.001f)));
  channel(SCH_PLAYING);
  request(9);
  EXPECT_EQ(state(), SCH_STOPPED);
  EXPECT_EQ(ramp(), one_second_to);
  EXPECT_EQ(get_u32(ch() + SCH_CURRENT), 0u);

  for (s32 r : {10, 11, -1}) {
    channel(SCH_PLAYING);
    request(r);
    EXPECT_EQ(state(), SCH_PLAYING) << r;
    EXPECT_FALSE(ramping()) << r;
  }

  channel(SCH_PLAYING);
  call<void>(STOP_NOW);
  EXPECT_EQ(state(), SCH_STOPPED);
  EXPECT_EQ(get_u32(ch() + SCH_CURRENT), 0u);
  EXPECT_FALSE(ramping());  // no time and no level: the stream closes where it stands
}

TEST_F(Music, OnlyTheTitleTrackIsNotRestarted) {
  auto starts = [&](s32 r) {
    channel(SCH_PLAYING, table(6));
    request(r);
    return state() == SCH_QUEUED;
  };
  EXPECT_TRUE(starts(1));
  EXPECT_FALSE(starts(1));
  EXPECT_FALSE(starts(10));
  EXPECT_TRUE(starts(1));
  call<void>(RESET);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 0u);
  EXPECT_TRUE(starts(1));
  EXPECT_TRUE(starts(2));
  EXPECT_TRUE(starts(2));  // other tracks restart every time
  starts(12);
  EXPECT_TRUE(starts(1));
}

TEST_F(Music, CasesFollowTheTableByRank) {
  // The table's words in another order: request 3 now leads to the first case (track 0).
  put_u32(MUSIC_ACTIONS + 4 * 3, 0x2e0800 + 0x100);
  put_u32(MUSIC_ACTIONS + 4 * 0, 0x2e0900 + 0x20 * 3);
  channel(SCH_PLAYING, table(5));
  request(3);
  EXPECT_EQ(pending(), table(0));
  channel(SCH_PLAYING, table(5));
  request(0);
  EXPECT_EQ(pending(), table(3));
  // A case outside the routine is entered as a jump.
  put_u32(MUSIC_ACTIONS + 4 * 5, ELSEWHERE);
  u32 entered = 0;
  on_call(ELSEWHERE, [&](GuestContext& c) { entered = reg_u32(c, R_A0) + 1; });
  channel(SCH_PLAYING, table(0));
  request(5);
  EXPECT_EQ(state(), SCH_PLAYING);
  EXPECT_EQ(entered, 6u);
}

TEST_F(Music, FlagPresetFromTheEngineVariable) {
  call<void>(FLAG_SET, FLAG, 0x1234);
  EXPECT_EQ(get_u8(FLAG), 0x34);
  call<void>(FLAG_INIT, FLAG);  // no such variable
  EXPECT_EQ(get_u8(FLAG), 0);

  // One named variable (count at +552, 76-byte entries from +556: value pointer +8, name +12).
  constexpr u32 ENTRY = VARS_TABLE + 556, VALUE = 0x5f1000;
  put_string(FLAG_VAR_NAME, "skipintro");
  put_u32(VARS_TABLE + 552, 1);
  put_string(ENTRY + 12, "SkipIntro");
  put_u32(ENTRY + 8, VALUE);
  for (u32 value : {0u, 2u}) {
    put_u32(VALUE, value);
    put_u8(FLAG, 7);
    call<void>(FLAG_INIT, FLAG);
    EXPECT_EQ(get_u8(FLAG), value != 0 ? 1 : 0);
  }
}

}  // namespace music_test
}  // namespace front_end_test
