/*
 * Runs the sound manager's guest routines by address and checks what frame steps do to delays,
 * fades, groups, instances, banks and categories. SetUp plants bank 5 and a frame time of 16.7 ms;
 * create then makes an unstarted instance and drops the commands its creation posted, so a later
 * subs() or cmds() shows what the tested calls sent. The step at 0x268320 counts delays, moves
 * fades and frees groups, while 0x2685d0 polls instances and frees ended ones.
 */
#include <cmath>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace frame_steps_test {

constexpr u32 BANK = 5, CALLBACK = 0x2eee00;

class FrameSteps : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Equal low and high delays leave no room for a random draw, so event 1 waits exactly 100 ms.
    image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN, .delay_lo = 100, .delay_hi = 100},
                              {.id = 2, .kind = K_PLAIN},
                              {.id = 3, .kind = K_PLAIN, .flags = SEF_POSITIONAL}});
    put_f32(SOUND_FRAME_MS, 16.7f);
  }
  u32 create(u32 event, const test::Vec4* at = nullptr) {
    request(BANK, event, 0, 0, at);
    const u32 h = call<u32>(0x2663c0, REQ);
    clear_cmds();
    return h;
  }
  u32 image = 0;
};

TEST_F(FrameSteps, ADelayCountsDownToTheKeyOn) {
  const u32 h = create(1);
  call<void>(0x2669e0, h);
  // The delay is kept in whole milliseconds: 100 - 16.7 = 83.3 is stored as 83, then 83 - 16.7 =
  // 66.3 as 66, and so on down to 15.
  for (s32 left : {83, 66, 49, 32, 15}) {
    call<void>(0x268320, M);
    EXPECT_EQ(s32(get_u32(h + SI_DELAY)), left);
    EXPECT_EQ(flags(h) & SIF_KEYED_ON, 0u);
  }
  // 15 - 16.7 is below 0, so this sixth step keys the instance on and drops the pending flag.
  call<void>(0x268320, M);
  EXPECT_EQ(s32(get_u32(h + SI_DELAY)), -1);
  EXPECT_EQ(flags(h) & (SIF_KEYED_ON | SIF_DELAY_PENDING), SIF_KEYED_ON);
  EXPECT_EQ(subs(), (std::vector<u32>{21, 25, 24, 16}));
}

// A frame step below 0 or NaN is no time: no delay counts down and no fade moves.
TEST_F(FrameSteps, AFrameStepBelowZeroOrNaNMovesNoDelayOrFade) {
  const u32 delayed = create(1), fading = create(2);
  call<void>(0x2669e0, delayed);
  call<void>(0x2665e0, fading, 9600.0f, -96.0f, 0.0f);
  const u32 delay = get_u32(delayed + SI_DELAY);
  const f32 fade = get_f32(fading + SI_FADE);
  // Both signs of NaN are written as raw bits. A fade that turned into NaN would fail the check
  // below too, since NaN equals nothing.
  for (u32 bits : {f32_bits(-16.7f), 0x7fc00000u, 0xffc00000u}) {
    put_u32(SOUND_FRAME_MS, bits);
    call<void>(0x268320, M);
    EXPECT_EQ(get_u32(delayed + SI_DELAY), delay) << std::hex << bits;
    EXPECT_EQ(flags(delayed) & SIF_KEYED_ON, 0u) << std::hex << bits;
    EXPECT_EQ(get_f32(fading + SI_FADE), fade) << std::hex << bits;
  }
}

TEST_F(FrameSteps, FadesStopAtTheirTarget) {
  const u32 h = create(2);
  call<void>(0x2665e0, h, 9600.0f, -96.0f, 0.0f);
  // -96 to 0 over 9600 ms is 0.01 per ms, or 0.167 a frame; 96 / 0.167 is about 574.9, so frame
  // 575 arrives. The cap of 1000 ends the loop if the fade never lands exactly on 0.
  int frames = 0;
  while (get_f32(h + SI_FADE) != 0.0f && frames < 1000) call<void>(0x268320, M), ++frames;
  EXPECT_EQ(get_f32(h + SI_FADE), 0.0f);
  EXPECT_EQ(frames, 575);
  call<void>(0x2665e0, h, 100.0f, 0.0f, -10.0f);
  // At 1.67 a frame the sixth step passes -10 and is held there; the seventh shows that the fade
  // stays.
  for (int i = 0; i < 7; ++i) call<void>(0x268320, M);
  EXPECT_EQ(get_f32(h + SI_FADE), -10.0f);
  call<void>(0x2665e0, h, 100.0f, 0.0f, -10.0f);
  put_u8(h + SI_FLAGS2, flags2(h) | SIF2_PAUSED);
  clear_cmds();
  call<void>(0x268320, M);
  EXPECT_EQ(get_f32(h + SI_FADE), 0.0f) << "paused";
  EXPECT_TRUE(cmds().empty());
}

TEST_F(FrameSteps, ReleasedGroupsAreFreedInOnePass) {
  put_u32(M + SM_GROUP_ACTIVE, 3);
  put_u32(M + SM_GROUP_FREE, 29);
  // Group records are 44 bytes apart. The third is left unreleased, so it must end up first in the
  // table.
  const u32 g0 = M + SM_GROUPS, g1 = g0 + 44, g2 = g0 + 88;
  put_u8(g0 + SG_FLAGS, SGF_RELEASED);
  put_u8(g1 + SG_FLAGS, SGF_RELEASED);
  call<void>(0x268320, M);
  EXPECT_EQ(get_u32(M + SM_GROUP_ACTIVE), 1u);
  EXPECT_EQ(get_u32(M + SM_GROUP_FREE), 31u);
  EXPECT_EQ(get_u32(M + SM_GROUP_TABLE), g2);
}

TEST_F(FrameSteps, TheReapFreesEndedReleasedInstances) {
  request(BANK, 2);
  call<void>(0x266370, REQ);  // sound_play: released, keyed on
  const u32 played = M + SM_INSTANCES;
  const u32 kept = create(2);
  call<void>(0x2669e0, kept);
  clear_cmds();
  call<void>(0x2685d0, M);
  EXPECT_EQ(subs(), (std::vector<u32>{19, 20, 19, 20})) << "both polled";
  // The last argument 1 makes the instance idle. Both are now idle, but only the played one is
  // also released, so the next reap posts a single 12 and keeps the other.
  call<void>(0x26a340, M, played, 1u);
  call<void>(0x26a340, M, kept, 1u);
  clear_cmds();
  call<void>(0x2685d0, M);
  EXPECT_EQ(subs(), std::vector<u32>{12});
  EXPECT_EQ(active_instances(), 1u);
  EXPECT_EQ(get_u32(M + SM_INST_TABLE), kept);
  put_u32(WORDS, kept);
  call<void>(0x2663e0, WORDS);
  call<void>(0x2685d0, M);
  EXPECT_EQ(active_instances(), 0u);
}

TEST_F(FrameSteps, TheEndCallbackRunsOnceForANotifyingInstance) {
  std::vector<std::pair<u32, u32>> seen;
  on_call(CALLBACK, [&](GuestContext& c) { seen.push_back({reg_u32(c, R_A0), reg_u32(c, R_A1)}); });
  const u32 h = create(2);
  put_u32(event_at(image, 1) + SE_KIND_WORD, 0x4321);
  put_u8(h + SI_FLAGS2, SIF2_NOTIFY_END);
  call<void>(0x26a340, M, h, 1u);
  EXPECT_TRUE(seen.empty()) << "no callback set";
  // The notify flag is used up even when no callback is set, so it is planted again below.
  EXPECT_EQ(flags2(h) & SIF2_NOTIFY_END, 0u);
  call<void>(0x265d30, CALLBACK);
  put_u8(h + SI_FLAGS2, SIF2_NOTIFY_END);
  call<void>(0x26a340, M, h, 0u);
  EXPECT_EQ(flags(h) & SIF_IDLE, 0u);
  EXPECT_TRUE(seen.empty()) << "not going idle";
  call<void>(0x26a340, M, h, 1u);
  call<void>(0x26a340, M, h, 1u);
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{{1, 0x4321}}));
  // Called directly, the callback routine passes its own first argument on, here 0, and does not
  // look for the notify flag, which the idle call above used up.
  call<void>(0x268000, M, 0u, h);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, 0u);
}

TEST_F(FrameSteps, BankCutOffStopsOnlySoundingInstances) {
  call<void>(0x268030, M);  // nothing pending: no wait for a vertical blank
  const u32 bank = sound_bank_find(ctx, M, BANK);
  const u32 sounding = create(2), waiting = create(2);
  call<void>(0x2669e0, sounding);
  clear_cmds();
  call<void>(0x2681d0, M, bank);
  EXPECT_EQ(subs(), std::vector<u32>{23});
  for (u32 field : {SI_VOICE, SI_EVENT, SI_BANK_IMAGE, SI_BANK}) EXPECT_EQ(get_u32(sounding + field), 0u);
  // An instance that was not keyed on keeps its link to the bank.
  EXPECT_EQ(get_u32(waiting + SI_BANK), bank);
  EXPECT_NE(get_u32(waiting + SI_BANK_IMAGE), 0u);
}

TEST_F(FrameSteps, CategoryReSendsReachItsInstancesAndFirstLinkedStreams) {
  const test::Vec4 at{10, 0, 0, 0};
  const u32 flat = create(2), placed = create(3, &at);
  put_u8(M + SM_LISTENER_VALID, 1);
  call<void>(0x2669e0, flat);
  call<void>(0x2669e0, placed);
  const u32 cat = get_u32(flat + SI_CATEGORY), other = call<u32>(0x268d40, M, 99u);
  const u32 s0 = get_u32(M + SM_STREAM_TABLE), s1 = get_u32(M + SM_STREAM_TABLE + 4);
  put_u32(M + SM_STREAM_ACTIVE, 2);
  put_u32(s0 + SS_SERIAL, 500), put_u32(s1 + SS_SERIAL, 501);
  put_words(s0 + SS_CATEGORY_COUNT, {1, cat});
  // Here the category is only the second link, so neither re-send reaches this stream.
  put_words(s1 + SS_CATEGORY_COUNT, {2, other, cat});
  clear_cmds();
  call<void>(0x269240, M, cat);
  EXPECT_EQ(subs(), (std::vector<u32>{16, 16, 14, 16})) << "one 2-D send, one 3-D update, s0";
  EXPECT_EQ(posted_cues().back(), "16:500");
  clear_cmds();
  call<void>(0x269130, M, cat);
  EXPECT_EQ(subs(), (std::vector<u32>{24, 24, 24}));
  EXPECT_EQ(posted_cues().back(), "24:500") << "only the stream whose first link is the category";
}

}  // namespace frame_steps_test
}  // namespace sound_test
