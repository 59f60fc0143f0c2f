/*
 * Checks the sound manager's settings: master volume, output mode, global pause, category and bus
 * levels, and the listener. A test calls a guest routine by its address, then reads the manager's
 * record at M and the AudioCmd records the call left in the batch. Records pile up in that batch,
 * so clear_cmds() goes before a call whose commands are to be compared. An empty batch afterwards
 * shows that an unchanged value was not sent again.
 */
#include "tests/guest/sound/sound_fixture.h"

namespace sound_test {
namespace settings_test {

// A matrix takes 64 bytes, so MAT ends at 0x1f01080. The output blocks lie apart from the inputs,
// so a read-back cannot pass by finding the input still in place.
constexpr u32 BANK = 5, POS = 0x1f01000, MAT = 0x1f01040, OUT_POS = 0x1f01100;
constexpr u32 OUT_MAT = 0x1f01140;

class Settings : public SoundTest {
 protected:
  void SetUp() override {
    // The base has to run first: it initialises the manager's record, and the end callback is then
    // stored in that record.
    SoundTest::SetUp();
    stand_in_frame_routines();
  }
};

TEST_F(Settings, MasterVolumeMapsToDecibels) {
  // Volumes 0.00005 and -1 both end at -96 dB, the floor of this scale.
  struct Case {
    f32 volume, db;
  } cases[] = {{0.00005f, -96}, {1.0f, 0}, {0.5f, -12}, {-1.0f, -96}};
  for (const Case& k : cases) {
    clear_cmds();
    call<void>(0x265b90, k.volume);
    EXPECT_EQ(get_f32(M + SM_MASTER_L_DB), k.db) << k.volume;
    EXPECT_EQ(get_f32(M + SM_MASTER_R_DB), k.db);
    ASSERT_EQ(cmds().size(), 1u);
    EXPECT_EQ(cmds()[0].sub, 1u);
    // This command carries its levels in the word that voice commands use for the handle, the same
    // level in both 16-bit halves. The float is cut to an integer and its low 16 bits are kept.
    const u16 level = u16(s32(call<f32>(0x264bc0, k.db)));
    EXPECT_EQ(cmds()[0].handle, (u32(level) << 16) | level);
  }
  call<void>(0x265ae0, 1u);
  EXPECT_EQ(get_u32(M + SM_OUTPUT_MODE), 1u);
  EXPECT_EQ(get_u32(SIL_OUTPUT_MODE), 1u);
  call<void>(0x266d00, 3.0f, 40.0f);
  call<void>(0x265bf0, 2.0f, 0.5f);
  // The value replaces the recording callback that SetUp stored in the same field.
  call<void>(0x265d30, 0x2abcd0u);
  EXPECT_EQ(get_f32(M + SM_CENTRE_RADIUS), 3.0f);
  EXPECT_EQ(get_f32(M + SM_AUDIBLE_RANGE), 40.0f);
  EXPECT_EQ(get_f32(M + SM_NEAR_SCALE), 2.0f);
  EXPECT_EQ(get_f32(M + SM_FADE_SCALE), 0.5f);
  EXPECT_EQ(get_u32(M + SM_END_CALLBACK), 0x2abcd0u);
}

TEST_F(Settings, GlobalPauseIsSentOnceToEveryVoice) {
  const u32 image = ready_bank(BANK, {{.id = 1, .kind = K_PLAIN}});
  (void)image;
  // request() rewrites the block at REQ on each pass, and 0x2663c0 makes a new instance from it,
  // so one event gives three instances.
  for (int i = 0; i < 3; ++i) {
    request(BANK, 1);
    call<void>(0x2669e0, call<u32>(0x2663c0, REQ));
  }
  // Raising the count is enough to make two stream records take part in the pause; no stream is
  // opened here.
  put_u32(M + SM_STREAM_ACTIVE, 2);
  clear_cmds();
  call<void>(0x265c10, 1u);
  std::vector<u32> values;
  for (const Cmd& k : cmds()) {
    EXPECT_EQ(k.sub, 24u);
    values.push_back(k.value);
  }
  EXPECT_EQ(values, (std::vector<u32>{1, 1, 1, 1, 1})) << "three instances, two streams";
  EXPECT_EQ(call<u32>(0x265d10), 1u);
  clear_cmds();
  call<void>(0x265c10, 1u);
  EXPECT_TRUE(cmds().empty()) << "unchanged";
  EXPECT_NE(flags2(M + SM_INSTANCES) & SIF2_PAUSED, 0u);
  EXPECT_EQ(flags2(M + SM_INSTANCES) & SIF2_MUTED, 0u);
  // The batch was just found empty, so the five records counted next all come from this resume.
  call<void>(0x265c10, 0u);
  EXPECT_EQ(cmds().size(), 5u);
  EXPECT_EQ(cmds()[0].value, 0u);
}

// The re-sends reach the streams linked to the category (the first and second stream here).
TEST_F(Settings, CategoriesAndBusesReSendOnlyOnChange) {
  const u32 cat = M + SM_CATEGORIES, s0 = sound_stream_at(M, 0), s1 = sound_stream_at(M, 1);
  put_u32(M + SM_STREAM_ACTIVE, 2);
  put_words(s0 + SS_SERIAL, {100});
  put_words(s1 + SS_SERIAL, {101});
  put_words(s0 + SS_CATEGORY_COUNT, {1, cat});
  // This links the second stream to the second category slot before that slot has a key. A change
  // to the first category must therefore reach serial 100 and leave 101 alone.
  put_words(s1 + SS_CATEGORY_COUNT, {1, cat + SC_BYTES});
  clear_cmds();
  call<void>(0x265e90, 4u, -3.0f, -5.0f);
  EXPECT_EQ(get_u32(cat + SC_KEY), 4u);
  EXPECT_EQ(get_f32(cat + SC_VOLUME_R), -5.0f);
  EXPECT_EQ(posted_cues(), std::vector<std::string>{"16:100"});
  clear_cmds();
  call<void>(0x265e90, 4u, -3.0f, -5.0f);
  EXPECT_TRUE(cmds().empty()) << "the stored values: nothing";
  call<void>(0x265e20, 4u, 1u);
  call<void>(0x265e20, 4u, 1u);
  EXPECT_EQ(posted_cues(), std::vector<std::string>{"24:100"});
  EXPECT_EQ(get_u8(s0 + SS_FLAGS) & SSF_PAUSED, SSF_PAUSED);
  EXPECT_EQ(get_u8(cat + SC_FLAGS), SCF_PAUSED);
  call<void>(0x265f30, 4u, 3);
  EXPECT_EQ(get_u32(cat + SC_MAX), 3u);
  // Several calls with key 4 have used one slot: a lookup adds a category just when the key is
  // new.
  EXPECT_EQ(get_u32(M + SM_CATEGORY_COUNT), 1u);
  // A bus re-sends each of its categories.
  const u32 bus = call<u32>(0x268e00, M, 8u);
  EXPECT_EQ(bus, M + SM_BUSES);
  const u32 cat2 = call<u32>(0x268d40, M, 5u);
  ASSERT_EQ(cat2, cat + SC_BYTES);
  EXPECT_EQ(get_u32(cat2 + SC_MAX), 0xffffffffu);
  // The bus links are planted by hand as a count and then the category addresses. The commands
  // below come out in this link order.
  put_words(bus + SB_COUNT, {2, cat, cat2});
  clear_cmds();
  call<void>(0x265d40, 8u, -1.0f, -1.0f);
  EXPECT_EQ(posted_cues(), (std::vector<std::string>{"16:100", "16:101"}));
  clear_cmds();
  call<void>(0x265d40, 8u, -1.0f, -1.0f);
  EXPECT_TRUE(cmds().empty());
  EXPECT_EQ(call<u32>(0x268d40, M, 4u), cat) << "found again";
  EXPECT_EQ(get_u32(M + SM_CATEGORY_COUNT), 2u);
}

// Categories and buses a level's sounds made past what the manager counts after its reset hold
// nothing once forgotten; those it still counts are kept, and a count past the table clears none.
TEST_F(Settings, CategoriesAndBusesPastTheirCountsAreForgotten) {
  // Keys 4 and 7 fill slots 0 and 1 of both tables, so each table has a counted and an uncounted
  // slot to tell apart.
  for (u32 key : {4u, 7u}) {
    guest::sound_category_get(ctx, M, key);
    guest::sound_bus_get(ctx, M, key);
  }
  ASSERT_EQ(get_u32(M + SM_CATEGORY_COUNT), 2u);
  // With these counts, category slot 1 and both bus slots lie past the end, while category slot 0
  // is still counted.
  put_u32(M + SM_CATEGORY_COUNT, 1);
  put_u32(M + SM_BUS_COUNT, 0);
  guest::sound_forget_past_counts(M);
  EXPECT_EQ(get_u32(M + SM_CATEGORIES + SC_KEY), 4u) << "the counted category is kept";
  for (u32 a = 0; a < SC_BYTES; a += 4) {
    EXPECT_EQ(get_u32(M + SM_CATEGORIES + SC_BYTES + a), 0u) << "category 1 +" << a;
  }
  for (u32 a = 0; a < 2 * SB_BYTES; a += 4) {
    EXPECT_EQ(get_u32(M + SM_BUSES + a), 0u) << "bus +" << a;
  }
  put_u32(M + SM_CATEGORY_COUNT, 0xffffffff);
  // A new key makes sure the check sees this value and not the 4 left from before.
  put_u32(M + SM_CATEGORIES + SC_KEY, 9);
  guest::sound_forget_past_counts(M);
  EXPECT_EQ(get_u32(M + SM_CATEGORIES + SC_KEY), 9u);
}

TEST_F(Settings, TheListenerTakesTheMatrixRowsAsAxes) {
  put_vec4(POS, {1, 2, 3, 4});
  // Each element is its row times ten plus its column, so a swapped row or column shows in the
  // numbers.
  put_mat4(MAT, {{{11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}, {41, 42, 43, 44}}});
  call<void>(0x266d20, POS, MAT);
  EXPECT_EQ(get_u8(M + SM_LISTENER_SET), 1);
  auto xyz = [this](u32 a) {
    const test::Vec4 v = get_vec4(a);
    return std::vector<f32>{v[0], v[1], v[2]};
  };
  EXPECT_EQ(xyz(M + SM_LISTENER_FRONT), (std::vector<f32>{21, 22, 23}));
  EXPECT_EQ(xyz(M + SM_LISTENER_RIGHT), (std::vector<f32>{11, 12, 13}));
  EXPECT_EQ(xyz(M + SM_LISTENER_AXIS_Z), (std::vector<f32>{31, 32, 33}));
  call<void>(0x266eb0, OUT_POS, OUT_MAT);
  EXPECT_EQ(get_vec4(OUT_POS), (test::Vec4{1, 2, 3, 4}));
  // The fourth column and fourth row are not kept: 14, 24 and 34 come back as 0, and the last row
  // as 0, 0, 0, 1. The position, w included, comes from POS and not from row four.
  EXPECT_EQ(get_mat4(OUT_MAT), (test::Mat4{{{11, 12, 13, 0}, {21, 22, 23, 0}, {31, 32, 33, 0},
                                            {0, 0, 0, 1}}}));
  call<void>(0x265af0);
  EXPECT_EQ(get_u8(M + SM_LISTENER_SET), 0);
  EXPECT_EQ(get_u8(M + SM_LISTENER_VALID), 1);
  call<void>(0x267b20);
  EXPECT_EQ(get_u8(M + SM_LISTENER_VALID), 0);
}

TEST_F(Settings, TheListenerMovesEveryPositionalVoice) {
  ready_bank(BANK, {{.id = 1, .kind = K_PLAIN, .flags = SEF_POSITIONAL, .priority = 1}});
  const test::Vec4 at{10, 0, 0, 0};
  request(BANK, 1, 0, 0, &at);
  const u32 h = call<u32>(0x2663c0, REQ);
  // The flag is planted before the voice starts, as no listener has been given yet.
  put_u8(M + SM_LISTENER_VALID, 1);
  call<void>(0x2669e0, h);
  // Listener at the origin looking down +z, right along +x: the voice is at 90 degrees.
  put_vec4(POS, {0, 0, 0, 0});
  put_mat4(MAT, {{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}});
  // Clearing after the start leaves just the commands caused by moving the listener, so index 1
  // below is the record with sub 14.
  clear_cmds();
  call<void>(0x266d20, POS, MAT);
  EXPECT_EQ(subs(), (std::vector<u32>{16, 14}));
  EXPECT_EQ(get_f32(h + SI_PAN_ANGLE), 90.0f);
  EXPECT_EQ(get_f32(h + SI_PAN_SIGN), 1.0f);
  // The event keeps the default near 5 and fade 20, so distance 10 is 5 into the fall-off: 1 - 5 /
  // 20 = 0.75.
  EXPECT_EQ(cmds()[1].extra, 1249u) << "gain 0.75 at 10 of inner 5, fall-off 20";
}

}  // namespace settings_test
}  // namespace sound_test
