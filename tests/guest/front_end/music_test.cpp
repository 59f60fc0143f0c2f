// Music requests on channel 0: the action of each request through the game's jump table (cases
// placed by their order in the routine), the repeat rule of the title track, the resets, and the
// flag preset from an engine variable.
#include <vector>

#include "guest/front_end/front_end.h"
#include "tests/support/guest_fixture.h"

namespace front_end_test {
namespace music_test {

using namespace guest;

constexpr u32 FLAG_INIT = 0x2e0770, FLAG_SET = 0x2e07f0, RESET = 0x2e0850, STOP_NOW = 0x2e0860,
              REQUEST = 0x2e0870;
constexpr u32 ELSEWHERE = 0x5f0000;  // a case outside the routine
constexpr u32 VARS_TABLE = 0x3bb610, FLAG = 0x3ab9b8;

struct SoundCall {
  u32 address;
  u32 channel, track;
  f32 ms, db;
  bool operator==(const SoundCall&) const = default;
};

class Music : public test::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (u32 k = 0; k < MUSIC_ACTION_COUNT; ++k) put_u32(MUSIC_ACTIONS + 4 * k, 0x2e0900 + 0x20 * k);
    for (u32 a : {SOUND_CHANNEL_ADVANCE, SOUND_CHANNEL_PLAY, SOUND_CHANNEL_PAUSE,
                  SOUND_CHANNEL_RESUME, SOUND_CHANNEL_STOP})
      on_call(a, [this, a](GuestContext& c) {
        const bool play = a == SOUND_CHANNEL_PLAY;
        calls.push_back({a, reg_u32(c, R_A0), play ? reg_u32(c, R_A1) : 0,
                         a == SOUND_CHANNEL_ADVANCE ? 0.0f : c.fpr[12].f,
                         a == SOUND_CHANNEL_ADVANCE ? 0.0f : c.fpr[13].f});
      });
  }
  std::vector<SoundCall> request(s32 r) {
    calls.clear();
    call<void>(REQUEST, r);
    EXPECT_EQ(s32(get_u32(MUSIC_LAST_REQUEST)), r);
    return calls;
  }
  std::vector<SoundCall> calls;
};

TEST_F(Music, EachRequestActsOnChannelZero) {
  const SoundCall advance{SOUND_CHANNEL_ADVANCE, 0, 0, 0.0f, 0.0f};
  EXPECT_EQ(request(0), (std::vector<SoundCall>{advance, {SOUND_CHANNEL_PLAY, 0, 0, 0.0f, 0.0f}}));
  EXPECT_EQ(request(1),
            (std::vector<SoundCall>{advance, {SOUND_CHANNEL_PLAY, 0, 1, 1000.0f, -30.0f}}));
  for (u32 track = 2; track <= 6; ++track)
    EXPECT_EQ(request(s32(track)),
              (std::vector<SoundCall>{{SOUND_CHANNEL_PLAY, 0, track, 1000.0f, -30.0f}}));
  EXPECT_EQ(request(7), (std::vector<SoundCall>{{SOUND_CHANNEL_PAUSE, 0, 0, 1000.0f, -45.0f}}));
  EXPECT_EQ(request(8), (std::vector<SoundCall>{{SOUND_CHANNEL_RESUME, 0, 0, 1000.0f, 0.0f}}));
  EXPECT_EQ(request(9), (std::vector<SoundCall>{{SOUND_CHANNEL_STOP, 0, 0, 1000.0f, -30.0f}}));
  for (s32 r : {10, 11, -1}) EXPECT_TRUE(request(r).empty()) << r;

  calls.clear();
  call<void>(STOP_NOW);
  EXPECT_EQ(calls, (std::vector<SoundCall>{{SOUND_CHANNEL_STOP, 0, 0, 0.0f, 0.0f}}));
}

TEST_F(Music, OnlyTheTitleTrackIsNotRestarted) {
  EXPECT_EQ(request(1).size(), 2u);
  EXPECT_TRUE(request(1).empty());
  EXPECT_TRUE(request(10).empty());
  EXPECT_EQ(request(1).size(), 2u);
  call<void>(RESET);
  EXPECT_EQ(get_u32(MUSIC_LAST_REQUEST), 0u);
  EXPECT_EQ(request(1).size(), 2u);
  EXPECT_EQ(request(2).size(), 1u);
  EXPECT_EQ(request(2).size(), 1u);  // other tracks restart every time
  request(12);
  EXPECT_EQ(request(1).size(), 2u);
}

TEST_F(Music, CasesFollowTheTableByRank) {
  // The table's words in another order: request 3 now leads to the first case (track 0).
  put_u32(MUSIC_ACTIONS + 4 * 3, 0x2e0800 + 0x100);
  put_u32(MUSIC_ACTIONS + 4 * 0, 0x2e0900 + 0x20 * 3);
  EXPECT_EQ(request(3).back(), (SoundCall{SOUND_CHANNEL_PLAY, 0, 0, 0.0f, 0.0f}));
  EXPECT_EQ(request(0).back(), (SoundCall{SOUND_CHANNEL_PLAY, 0, 3, 1000.0f, -30.0f}));
  // A case outside the routine is entered as a jump.
  put_u32(MUSIC_ACTIONS + 4 * 5, ELSEWHERE);
  u32 entered = 0;
  on_call(ELSEWHERE, [&](GuestContext& c) { entered = reg_u32(c, R_A0) + 1; });
  EXPECT_TRUE(request(5).empty());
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
