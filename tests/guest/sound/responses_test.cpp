/*
 * Drives guest sound code by address with hand-built response records and checks what each leaves
 * in guest memory. The fixture writes the tables and the sink object that the guest code reads,
 * then loads a bank with one plain sound. Tests pass a kind and payload words to a helper that
 * builds the record and calls the guest handler at 0x264cf0; some call inner guest routines
 * directly. Instances and streams are matched by serial, so a test must create or tag one before
 * responding to it.
 */
#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace responses_test {

constexpr u32 BANK = 5, RECORD = 0x1f01000, SINK_VTABLE = 0x395960;

class Responses : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    put_words(0x384460, {0x264d2c, 0x264d4c, 0x264d70, 0x264d90, 0x264db0, 0x264dd4, 0x264df8,
                         0x264e1c, 0x264e3c, 0x264e68, 0x264ef4, 0x264f08, 0x264f1c, 0x264f30,
                         0x264f4c, 0x264f70, 0x264f90});
    put_words(0x3844b0, {0x265600, 0x265608, 0x265614, 0x265620, 0x26562c, 0x265638, 0x265644,
                         0x265650});
    // The last entry, 0x26bf30, is the function the channel-kind test hooks. It is reached through
    // two pointers: SIL_SINK to SOUND_IOP_SINK, whose first word is this table.
    put_words(SINK_VTABLE, {0, 0, 0x26bc60, 0x26bc90, 0x26bcc0, 0x26bcf0, 0x26bd20, 0x26bda0,
                            0x26be00, 0x26be50, 0x26be90, 0x26bf30});
    put_u32(SOUND_IOP_SINK, SINK_VTABLE);
    put_u32(SIL_SINK, SOUND_IOP_SINK);
    ready_bank(BANK, {{.id = 1, .kind = K_PLAIN}});
  }
  // Payload words follow the three-word header, so the first, usually the serial, sits at RECORD +
  // 12. Each call reuses the same record address, and a shorter payload leaves older words behind
  // it.
  void respond(u32 kind, std::initializer_list<u32> words) {
    put_words(RECORD, {1, 24, kind});
    u32 at = RECORD + 12;
    for (u32 w : words) put_u32(at, w), at += 4;
    call<void>(0x264cf0, RECORD);
  }
  // Tags the first entry of the stream table with the serial and returns its guest address.
  u32 stream(u32 serial) {
    put_u32(M + SM_STREAM_ACTIVE, 1);
    const u32 s = get_u32(M + SM_STREAM_TABLE);
    put_u32(s + SS_SERIAL, serial);
    return s;
  }
};

TEST_F(Responses, InstanceResponsesFindTheirInstanceBySerial) {
  request(BANK, 1);
  const u32 h = call<u32>(0x2663c0, REQ);
  const u32 serial = get_u32(h + SI_SERIAL);
  respond(0, {serial, 0x77});
  EXPECT_EQ(get_u32(h + SI_VOICE), 0x77u);
  respond(1, {serial, 0x78, 0, 1});
  EXPECT_EQ(get_u32(h + SI_VOICE), 0x78u);
  respond(7, {serial, 22050});
  EXPECT_EQ(get_f32(h + SI_BASE_RATE), 22050.0f);
  // Samples become milliseconds: 24000 * 1000 / 48000 = 500.
  respond(6, {serial, 48000, 24000});
  EXPECT_EQ(get_u32(h + SI_AGE), 500u);
  // Idle is cleared first so that the later check can only pass if kind 5 sets it.
  put_u8(h + SI_FLAGS, flags(h) & ~SIF_IDLE);
  respond(5, {serial});
  EXPECT_EQ(flags(h) & SIF_IDLE, 0u) << "not keyed on: unchanged";
  put_u8(h + SI_FLAGS, flags(h) | SIF_KEYED_ON);
  respond(5, {serial});
  EXPECT_NE(flags(h) & SIF_IDLE, 0u);
  respond(0, {serial + 100, 0x99});
  EXPECT_EQ(get_u32(h + SI_VOICE), 0x78u) << "no such serial";
  // The table at 0x384460 has 17 words, so 16 is its last index, while 17 and 0xffffffff lie past
  // its end.
  for (u32 kind : {16u, 17u, 0xffffffffu}) respond(kind, {serial, 0x99});
  EXPECT_EQ(get_u32(h + SI_VOICE), 0x78u);
}

TEST_F(Responses, StreamResponses) {
  const u32 s = stream(40);
  respond(2, {40, 0x55});
  EXPECT_EQ(get_u32(s + SS_VOICE), 0x55u);
  respond(3, {40, 0, 2});
  EXPECT_EQ(get_u32(s + SS_CATEGORY_COUNT), 2u);
  clear_cmds();
  // The third word is the category slot: slot 1 is 4 bytes into SS_CATEGORIES. The stored value is
  // the lookup result for 9, not 9 itself.
  respond(4, {40, 0, 1, 9});
  EXPECT_EQ(get_u32(s + SS_CATEGORIES + 4), call<u32>(0x268d40, M, 9u));
  EXPECT_EQ(subs(), (std::vector<u32>{25, 24})) << "mute, then pause";
  // At 48000 Hz, position 96000 gives 2000 ms and length 480000 gives 10000 ms. Code 6 is stored
  // as status 2.
  respond(8, {40, 48000, 96000, 6, 480000});
  EXPECT_EQ(get_u16(s + SS_STATUS), 2);
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 2000u);
  EXPECT_EQ(get_u32(s + SS_LENGTH_MS), 10000u);
  respond(8, {40, 48000, 0, 7, 480000});
  EXPECT_EQ(get_u32(s + SS_POSITION_MS), 0u);
  EXPECT_EQ(get_u32(s + SS_LENGTH_MS), 0u) << "position 0 zeroes the length too";
  // The low half is the code and the high half the extra value, so 0xabcd0006 splits into 6 and
  // 0xabcd.
  call<void>(0x2655d0, s, 0xabcd0006u);
  EXPECT_EQ(get_u16(s + SS_STATUS), 2);
  EXPECT_EQ(get_u16(s + SS_STATUS_EXTRA), 0xabcd);
  call<void>(0x2655d0, s, 0x1234000cu);
  EXPECT_EQ(get_u16(s + SS_STATUS), 2) << "code 12: only the second value";
  EXPECT_EQ(get_u16(s + SS_STATUS_EXTRA), 0x1234);
  EXPECT_EQ(call<u32>(0x265570, 40u), s);
  EXPECT_EQ(call<u32>(0x265570, 41u), 0u);
}

TEST_F(Responses, StatusWordsAndTheChannelKind) {
  respond(10, {1, 2});
  respond(13, {3, 4, 5});
  respond(15, {6, 7, 8, 9});
  EXPECT_EQ(get_u32(0x57fad0), 1u);
  EXPECT_EQ(get_u32(0x57fad4), 2u);
  EXPECT_EQ(get_u32(0x57faf0), 5u);
  EXPECT_EQ(get_u32(0x57fb10), 9u);
  std::vector<std::pair<std::vector<u32>, f32>> seen;
  on_call(0x26bf30, [&](GuestContext& c) {
    seen.push_back({{reg_u32(c, R_A1), reg_u32(c, R_A2), reg_u32(c, R_A3), reg_u32(c, R_T0),
                     reg_u32(c, R_T1), reg_u32(c, R_T2)},
                    c.fpr[12].f});
  });
  // The second word is packed: bits 0-3 give 8, bits 4-7 give 7, and bits 8-23 give 0x3456 =
  // 13398, scaled as -96 * 13398 / 65535 = -19.6263. The top byte 0x12 has no effect, and 0xffff
  // reaches exactly -96.
  respond(9, {40, 0x12345678, 11, 12, 13});
  respond(9, {40, 0xffffff, 0, 0, 0});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, (std::vector<u32>{40, 8, 7, 11, 12, 13}));
  EXPECT_NEAR(seen[0].second, -19.6263f, 0.0001f);
  EXPECT_EQ(seen[1].first[1], 15u);
  EXPECT_EQ(seen[1].first[2], 15u);
  EXPECT_EQ(seen[1].second, -96.0f);
}

TEST_F(Responses, AChannelStreamsStatusStoresTheMarkerOrSwitches) {
  const u32 s = stream(40);
  const u32 ch = M + SM_CHANNELS;
  put_u16(s + SS_FLAGS, 1 << 7);  // channel 0
  // The arguments have the same layout as those captured from the sink call, which makes the
  // marker the last payload word.
  call<void>(0x265670, 40u, 2u, 0u, 0u, 0u, 0x33u, 0.0f);
  EXPECT_EQ(get_u32(ch + 56), 0x33u);
  call<void>(0x265670, 40u, 2u, 0u, 0u, 0u, 0xffffffffu, 0.0f);
  EXPECT_EQ(get_u32(ch + 56), 0x33u) << "-1 keeps the marker";
  call<void>(0x265670, 40u, 3u, 0u, 0u, 0u, 0x44u, 0.0f);
  EXPECT_EQ(get_u32(ch + 56), 0x33u) << "other codes do nothing";
  // Channels are 72 bytes apart and field value 1 means index 0, so a 3 taken as index 2 would
  // land at ch + 2 * 72.
  put_u16(s + SS_FLAGS, 3 << 7);
  call<void>(0x265670, 40u, 2u, 0u, 0u, 0u, 0x55u, 0.0f);
  EXPECT_EQ(get_u32(ch + 72 + 56), 0u) << "channel bits 3 name no channel";
  EXPECT_EQ(get_u32(ch + 2 * 72), 0u);
  // With the switch bit set the next stream must be ready (state 4).
  put_u16(s + SS_FLAGS, (1 << 7) | 1);
  put_u8(ch + SCH_FLAGS, 0x02);
  put_u32(ch + SCH_STATE, 2);
  // ch + 12 holds the current stream and ch + 20 the next one. A completed switch clears the
  // former and turns flags 0x02 into 0x04.
  put_u32(ch + 12, s);
  const u32 next = sound_stream_at(M, 1);
  put_u32(ch + 20, next);
  put_u16(next + SS_STATUS, 3);
  call<void>(0x265670, 40u, 2u, 0u, 0u, 0u, 0u, 0.0f);
  EXPECT_EQ(get_u32(ch + 12), s);
  put_u16(next + SS_STATUS, 4);
  call<void>(0x265670, 40u, 2u, 0u, 0u, 0u, 0u, 0.0f);
  EXPECT_EQ(get_u32(ch + 12), 0u);
  EXPECT_EQ(get_u8(ch + SCH_FLAGS), 0x04);
}

}  // namespace responses_test
}  // namespace sound_test
