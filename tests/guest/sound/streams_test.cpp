/*
 * Checks the sound streams from opening to release: voice and record limits, level ramps, closing,
 * and the pause, mute and volume commands that follow the linked categories. Tests open a stream
 * through the Streams helpers, call guest routines by address, then compare the stream's record
 * and the posted commands. Time does not pass by itself: a ramp moves when ramp() runs its step
 * with a given time. Counts, statuses and links are often written straight into the records to
 * reach a state without playing anything.
 */
#include <cmath>

#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace streams_test {

constexpr u32 NAME = 0x1f01000, HOLDER = 0x1f01100;

class Streams : public SoundTest {
 protected:
  u32 open(const std::string& name = "MUSIC01") {
    // The second argument 0 asks for a plain name, not a localised path. The result is the address
    // of the stream's record, or 0 when the open is refused.
    put_string(NAME, name);
    return call<u32>(0x266f10, NAME, 0u);
  }
  u32 active() { return get_u32(M + SM_STREAM_ACTIVE); }
  // Gives the 16-bit level for one side. Callers multiply it by 0x10001 to put the same level in
  // both halves of the command's value.
  u32 module_level(f32 db) { return u32(u16(s32(call<f32>(0x264bc0, db)))); }
  // Runs the ramp step `n` times with time step `t`.
  void ramp(u32 s, int n, f32 t) {
    for (int i = 0; i < n; ++i) call<void>(0x26b1c0, M, s, t);
  }
};

TEST_F(Streams, OpenSharesTheVoiceLimitAndTheSerialCounter) {
  put_u32(M + SM_NEXT_SERIAL, 42);
  // 72 instances and one stream use 73 voices, so one more stream just fits the limit of 74.
  put_u32(M + SM_INST_ACTIVE, 72);
  put_u32(M + SM_STREAM_ACTIVE, 1), put_u32(M + SM_STREAM_FREE, 5);
  clear_cmds();
  const u32 s = open();
  ASSERT_EQ(s, sound_stream_at(M, 1));
  EXPECT_EQ(get_u32(s + SS_SERIAL), 42u);
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), 43u);
  EXPECT_EQ(call<u32>(0x2671a0, s), 3u);
  EXPECT_EQ(get_string(s + SS_NAME), "MUSIC01");
  EXPECT_EQ(subs(), (std::vector<u32>{5, 6, 7, 8, 11})) << "the name, then the allocation";
  put_u32(M + SM_INST_ACTIVE, 72);
  EXPECT_EQ(open(), 0u) << "72 instances and two streams use 74 voices";
  // With no instances counted, the voice limit can no longer be what refuses the next open.
  put_u32(M + SM_INST_ACTIVE, 0);
  call<void>(0x267b10, 1u);
  EXPECT_EQ(open(), 0u) << "blocked";
  clear_cmds();
  call<void>(0x267290, s);
  EXPECT_TRUE(cmds().empty()) << "no key-on while blocked";
  call<void>(0x267b10, 0u);
  call<void>(0x267290, s);
  // The batch was last cleared before the blocked key-on, so this single record also shows that
  // unblocking does not send the earlier request late.
  EXPECT_EQ(posted_cues(), std::vector<std::string>{"21:42"});
  // A long name is cut inside the record; the module gets the whole name.
  const u32 next = sound_stream_at(M, active()) + SS_BYTES, kept = get_u32(next);
  const u32 t = open("A_VERY_LONG_STREAM_NAME");
  // 15 characters are kept, which with the closing zero fill 16 bytes.
  EXPECT_EQ(get_string(t + SS_NAME), "A_VERY_LONG_STR");
  EXPECT_EQ(get_u32(next), kept) << "the next record is untouched";
  put_u32(M + SM_STREAM_FREE, 0);
  EXPECT_EQ(open(), 0u) << "no free record";
}

// A localised open whose name makes no path sent no request, and its stream stayed "opening"
// for ever (a script's open-and-wait never came back): it has failed, one line.
TEST_F(Streams, AnOpenOfNoPathHasFailed) {
  // 70 characters are already more than a 64-byte path can hold, whatever folder is put in front.
  put_string(NAME, std::string(70, 'n'));
  clear_cmds();
  testing::internal::CaptureStderr();
  const u32 s = call<u32>(0x266f10, NAME, 1u);
  const std::string err = testing::internal::GetCapturedStderr();
  // A record is handed out all the same, so a caller learns of the failure from the state, 1 here
  // against 3 for an open under way, and not from a zero result.
  ASSERT_NE(s, 0u);
  EXPECT_EQ(call<u32>(0x2671a0, s), 1u) << "failed, not opening";
  EXPECT_EQ(subs(), std::vector<u32>{}) << "no request";
  EXPECT_NE(err.find("its name makes no path of 64 bytes: not opened"), std::string::npos) << err;
}

TEST_F(Streams, FadesCloseAndFadeOutForAMovie) {
  const u32 s = open();
  put_u32(HOLDER, s);
  // The last three arguments are the duration, the delay and the target in dB. A fresh stream
  // stands at 0 dB, so there is nothing to ramp.
  call<void>(0x2671e0, s, 0u, 1000.0f, 0.0f, 0.0f);
  EXPECT_EQ(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u) << "already at the target";
  // The target of -200 is held at -96. A duration of 0 sets progress to 1 and rate to 0, with no
  // division by the duration.
  call<void>(0x2671e0, s, 0u, 0.0f, 0.0f, -200.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_TARGET), -96.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_PROGRESS), 1.0f);
  EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 0.0f);
  ramp(s, 1, 16.0f);
  EXPECT_EQ(get_f32(s + SS_LEVEL), -96.0f) << "an immediate ramp applies the target at once";
  EXPECT_EQ(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u);
  // So does a duration below 0 or NaN.
  for (f32 duration : {-500.0f, std::nanf(""), -std::nanf("")}) {
    // The level goes back to -20 on each pass; otherwise the second pass would already be at its
    // target and start no ramp.
    call<void>(0x2671b0, s, -20.0f);
    call<void>(0x2671e0, s, 0u, duration, 0.0f, -40.0f);
    EXPECT_EQ(get_f32(s + SS_RAMP_PROGRESS), 1.0f) << duration;
    EXPECT_EQ(get_f32(s + SS_RAMP_RATE), 0.0f) << duration;
    ramp(s, 1, 16.0f);
    EXPECT_EQ(get_f32(s + SS_LEVEL), -40.0f) << duration;
    EXPECT_EQ(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u) << duration;
  }
  call<void>(0x2671b0, s, -96.0f);
  // Fade-close to the current level still marks the stream.
  call<void>(0x2672c0, HOLDER, 0u, 100.0f, 0.0f, -96.0f);
  EXPECT_EQ(get_u8(s + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, SSF_CLOSE_AFTER_RAMP);
  EXPECT_EQ(get_u32(HOLDER), 0u);
  // The first call cleared the holder, so the stream is put back to show that a second fade-close
  // leaves it there.
  put_u32(HOLDER, s);
  call<void>(0x2672c0, HOLDER, 0u, 100.0f, 0.0f, 0.0f);
  EXPECT_EQ(get_u32(HOLDER), s) << "already closing after a ramp";
  clear_cmds();
  // An immediate close still works on a stream marked to close after its ramp.
  call<void>(0x2673d0, HOLDER);
  EXPECT_EQ(subs(), std::vector<u32>{23});
  EXPECT_EQ(get_u8(s + SS_FLAGS) & SSF_CLOSING, SSF_CLOSING);
  EXPECT_EQ(get_u32(HOLDER), 0u);
  // Before a movie: fade out the playing stream, then wait until it has stopped.
  const u32 p = open();
  // Status 5 is the one that counts as playing. The other stream has 4, so it does not keep the
  // wait going.
  put_u16(p + SS_STATUS, 5);
  put_u16(s + SS_STATUS, 4);
  EXPECT_EQ(call<u32>(0x2679c0, 1u), 1u);
  EXPECT_EQ(get_f32(p + SS_RAMP_TARGET), -96.0f);
  // Progress runs from 0 to 1, so this rate is a fade of 500 ms.
  EXPECT_EQ(get_f32(p + SS_RAMP_RATE), 1.0f / 500.0f);
  EXPECT_EQ(get_u8(p + SS_FLAGS) & SSF_CLOSE_AFTER_RAMP, SSF_CLOSE_AFTER_RAMP);
  EXPECT_EQ(call<u32>(0x2679c0, 0u), 1u);
  for (u16 st : {0, 1, 2, 4, 6}) {
    put_u16(p + SS_STATUS, st);
    EXPECT_EQ(call<u32>(0x2679c0, 0u), 0u) << st;
  }
  // Pause is sent only on a change; detach sends nothing.
  clear_cmds();
  call<void>(0x267340, p, 1u);
  call<void>(0x267340, p, 1u);
  EXPECT_EQ(subs(), std::vector<u32>{24});
  put_u32(HOLDER, p);
  clear_cmds();
  // Detaching marks the stream as closing, as the close above does, but without its command 23.
  call<void>(0x2673a0, HOLDER);
  EXPECT_TRUE(cmds().empty());
  EXPECT_EQ(get_u8(p + SS_FLAGS) & SSF_CLOSING, SSF_CLOSING);
}

TEST_F(Streams, RampStepsRunDelayProgressAndCurves) {
  const u32 s = open();
  call<void>(0x2671b0, s, -20.0f);
  call<void>(0x2671e0, s, 0u, 1000.0f, 100.0f, 0.0f);
  // Five steps take 83.5 of the 100 ms delay, leaving 16.5. The sixth passes the end by 0.2 ms,
  // and that rest is dropped, not given to the ramp.
  ramp(s, 5, 16.7f);
  EXPECT_GT(get_f32(s + SS_RAMP_DELAY), 0.0f);
  ramp(s, 1, 16.7f);
  EXPECT_EQ(get_f32(s + SS_RAMP_DELAY), 0.0f) << "the sixth step ends the wait";
  EXPECT_EQ(get_f32(s + SS_RAMP_PROGRESS), 0.0f) << "without moving the ramp";
  // 25 steps of 20 ms are 500 of 1000 ms, so the level is halfway from -20 to 0.
  ramp(s, 25, 20.0f);
  EXPECT_NEAR(get_f32(s + SS_LEVEL), -10.0f, 1e-4f);
  // a time below 0 or NaN is no time: the ramp stands halfway
  for (f32 t : {-20.0f, std::nanf(""), -std::nanf("")}) {
    ramp(s, 1, t);
    EXPECT_NEAR(get_f32(s + SS_RAMP_PROGRESS), 0.5f, 1e-6f) << t;
    EXPECT_NEAR(get_f32(s + SS_LEVEL), -10.0f, 1e-4f) << t;
    EXPECT_NE(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u) << t;
  }
  // One step more than the 25 needed, so that rounding in the sums cannot leave progress just
  // short of 1.
  ramp(s, 26, 20.0f);
  EXPECT_EQ(get_f32(s + SS_LEVEL), 0.0f);
  EXPECT_EQ(get_u8(s + SS_FLAGS2) & SSF2_RAMP_RUNNING, 0u);
  struct Case {
    u32 kind;
    f32 shape;
  } cases[] = {{1, 0.8998f}, {2, 1.0f - 0.8998f}, {3, 0.0316f}, {4, 1.0f - 0.0316f}, {0, 0.5f}};
  for (const Case& k : cases) {
    put_u32(s + SS_RAMP_CURVE, k.kind);
    // One step of 1 ms at rate 0.25 takes progress from 0.25 to 0.5, where the shapes are
    // compared. The step works out the shape although the earlier ramp has ended.
    put_f32(s + SS_RAMP_PROGRESS, 0.25f), put_f32(s + SS_RAMP_RATE, 0.25f);
    ramp(s, 1, 1.0f);
    EXPECT_NEAR(get_f32(s + SS_RAMP_SHAPE), k.shape, 1e-4f) << k.kind;
  }
}

TEST_F(Streams, SendsFollowTheLinkedCategories) {
  const u32 s = open();
  put_u32(s + SS_VOICE, 9);
  // The two categories differ in their flags: a has neither, b has both. The pause looks at both
  // links, the mute at the first.
  const u32 a = call<u32>(0x268d40, M, 1u), b = call<u32>(0x268d40, M, 2u);
  put_u8(b + SC_FLAGS, SCF_PAUSED | SCF_MUTED);
  put_words(s + SS_CATEGORY_COUNT, {2, a, b});
  clear_cmds();
  call<void>(0x26b410, M, s);
  call<void>(0x26b520, M, s);
  ASSERT_EQ(cmds().size(), 2u);
  EXPECT_EQ(cmds()[0].value, 1u) << "the second category pauses the stream";
  EXPECT_EQ(cmds()[1].value, 0u) << "only the first category mutes";
  put_u32(s + SS_CATEGORY_COUNT, 9);
  clear_cmds();
  call<void>(0x26b410, M, s);
  EXPECT_EQ(cmds()[0].value, 1u) << "a count beyond the four links reads only those";
  // Without links the level goes unclamped; with one it adds the category's left level.
  put_u32(s + SS_CATEGORY_COUNT, 0);
  // This is below the -96 floor of a ramp target, so a clamp would show as a different level.
  put_f32(s + SS_LEVEL, -120.0f);
  clear_cmds();
  call<void>(0x26b5e0, M, s);
  EXPECT_EQ(cmds()[0].value, module_level(-120.0f) * 0x10001u);
  // The first link is a, so the sum is -3 + -6 = -9 dB.
  put_u32(s + SS_CATEGORY_COUNT, 1);
  put_f32(a + SC_VOLUME_L, -6.0f);
  put_f32(s + SS_LEVEL, -3.0f);
  clear_cmds();
  call<void>(0x26b5e0, M, s);
  EXPECT_EQ(cmds()[0].value, module_level(-9.0f) * 0x10001u);
  clear_cmds();
  call<void>(0x26b640, M, s);
  EXPECT_EQ(posted_cues(), std::vector<std::string>{"26:" + std::to_string(get_u32(s + 4))});
}

TEST_F(Streams, FreeingSwapsWithTheLastActiveEntry) {
  const u32 a = open(), b = open(), c = open();
  ASSERT_EQ(active(), 3u);
  clear_cmds();
  call<void>(0x26b650, M, a);
  EXPECT_EQ(subs(), std::vector<u32>{12});
  EXPECT_EQ(active(), 2u);
  // The entries are swapped and the records stay where they are: c takes slot 0, a goes to slot 2
  // behind the active ones, and b keeps slot 1. Each record's own slot number has to follow.
  EXPECT_EQ(sound_stream_at(M, 0), c);
  EXPECT_EQ(get_u32(c + SS_SLOT), 0u);
  EXPECT_EQ(sound_stream_at(M, 2), a);
  EXPECT_EQ(get_u32(a + SS_SLOT), 2u);
  EXPECT_EQ(sound_stream_at(M, 1), b);
  // Three opens and one release leave four free, so the pool starts with six.
  EXPECT_EQ(get_u32(M + SM_STREAM_FREE), 4u);
}

}  // namespace streams_test
}  // namespace sound_test
