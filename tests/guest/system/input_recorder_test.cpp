#include <filesystem>

#include "tests/guest/system/pad_test_world.h"

namespace input_recorder_test {

using namespace pad_test;

constexpr u32 LENGTH_NAME = 0x373d70, LOAD_FORMAT = 0x373d88, SAVE_FORMAT = 0x373da0;
constexpr u32 ROOT_PREFIX = 0x3cdd40, FIRST_STEP = 0x399a98;
constexpr u32 SEED_AUX = 0x399914, SEED_B = 0x399918;
constexpr u32 LIVE = 0x00520000, LENGTH_WORD = 0x00520100;
constexpr u32 VARS_RESET = 0x1b8c20, VARS_LOAD_DEFAULT = 0x1b8c60;

// The recorder over the game's own file service (the IOP link up, files below the data root)
// and its named variables, read from the configuration file.
class InputRecorder : public PadWorld {
 protected:
  void SetUp() override {
    PadWorld::SetUp();
    construct_device();
    ASSERT_EQ(pad_client_init(ctx, 0), 1);
    put_words(PORT0 + PORT_INDEX, {0, 0});
    link();
    put_string(LENGTH_NAME, "PADREC_MINUTES");
    put_string(LOAD_FORMAT, "pad%d.rec");
    put_string(SAVE_FORMAT, "%spad%d.rec");
  }

  // The configuration file with the recording length, loaded as the start-up loads it.
  void length_variable(const std::string& minutes) {
    make_text_file("ENGINE.CFG", "PADREC_MINUTES " + minutes + "\n");
    call<void>(VARS_RESET);
    ASSERT_EQ(call<u32>(VARS_LOAD_DEFAULT), 1u);
  }
  // A recording file of `entries` entries: frame step k / 8, button data with the triangle
  // pressed on even entries; `extra` bytes of a partial entry after them.
  void make_recording(const std::string& name, u32 entries, u32 extra = 0) {
    std::vector<u8> file;
    for (u32 k = 0; k < entries; ++k) {
      const u32 bits = f32_bits(f32(k) / 8.0f);
      for (u32 i = 0; i < 4; ++i) file.push_back(u8(bits >> (8 * i)));
      const std::vector<u8> data = pad_data(0x73, k % 2 ? 0 : pressed_for(K_TRIANGLE));
      file.insert(file.end(), data.begin(), data.end());
    }
    file.insert(file.end(), extra, 0xee);
    make_file(name, file);
  }
  std::string stderr_since_last_look() {
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return err;
  }
  std::string saved(const std::string& name) {
    std::ifstream f(root / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  u32 recording(u32 port) { return get_u32(REC_RECORDINGS + 4 * port); }
  u32 count(u32 port) { return get_u32(recording(port)); }
  u32 index(u32 port) { return get_u32(recording(port) + 4); }
  u32 entries(u32 port) { return get_u32(recording(port) + 8); }
  // The pad-port update of one frame on a live pad record.
  void update(u32 live_word) {
    plant_record(AREA0, 6, pad_data(0x73, pressed_for(live_word)));
    call<u32>(PADPORT_UPDATE, PORT0, 0u, 0u, 0u);
  }
  // One frame of gameplay: the update, then the main loop's steps (recording stores its step).
  void frame(u32 live_word, f32 step = 0.0f, bool store_step = true) {
    update(live_word);
    if (store_step) call<void>(PADREC_SET_FRAME_STEP, step);
    call<void>(PADREC_ADVANCE);
  }
};

TEST_F(InputRecorder, InitChoosesTheModeAndResetsRecordingsAndSeeds) {
  put_u32(SEED_AUX, 5);
  put_u32(SEED_B, 6);
  put_words(REC_RECORDINGS, {0x100, 0x200});
  call<void>(PADREC_INIT, 1);
  EXPECT_EQ(call<s32>(PADREC_MODE), 1);
  EXPECT_EQ(recording(0), 0u);
  EXPECT_EQ(recording(1), 0u);
  EXPECT_EQ(get_u32(SEED_AUX), 0u);
  EXPECT_EQ(get_u32(SEED_B), 0u);
}

TEST_F(InputRecorder, OffTheRecorderCreatesNothing) {
  call<void>(PADREC_INIT, -1);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  EXPECT_EQ(recording(0), 0u);
  EXPECT_EQ(get_u8(REC_HOLD), 0);
  EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START);
  call<void>(PADREC_SET_FRAME_STEP, 1.0f);
  call<void>(PADREC_ADVANCE);
  EXPECT_EQ(get_u32(0), 0u);
}

// A port past the two with a recording word has none: its set-up takes no heap and writes no
// word after the two (the first-step word, the vibration switches), and recording, playing and
// saving for it do nothing.
TEST_F(InputRecorder, APortPastTheTwoHasNoRecording) {
  for (s32 mode : {0, 1}) {
    SCOPED_TRACE(mode);
    call<void>(PADREC_INIT, mode);
    put_f32(FIRST_STEP, 0.25f);
    put_u32(FIRST_STEP + 4, 0x01010101);
    put_u32(HEAP_BOTTOM, HEAP_START);
    for (u32 port : {2u, 3u, 0xffffffffu}) {
      call<void>(PADREC_PORT_SETUP, port, 0u);
      call<void>(PADREC_RELEASE, 0u, 0u);
      call<void>(PADREC_RECORD, port, 0u, 32, LIVE);
      call<void>(PADREC_PLAY, port, 0u, LENGTH_WORD, LIVE);
      call<void>(PADREC_SAVE, port, 0u);
    }
    EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START);
    EXPECT_EQ(get_f32(FIRST_STEP), 0.25f);
    EXPECT_EQ(get_u32(FIRST_STEP + 4), 0x01010101u);
    EXPECT_EQ(recording(0), 0u);
    EXPECT_EQ(recording(1), 0u);
  }
}

TEST_F(InputRecorder, TheLengthVariableGivesThirtyEntriesASecond) {
  struct Case {
    const char* minutes;  // nullptr: no variable
    u32 entries;
  };
  for (const Case& k : {Case{nullptr, 1800}, Case{"0.5", 900}, Case{"2.0", 3600}}) {
    put_u32(HEAP_BOTTOM, HEAP_START);
    if (k.minutes) length_variable(k.minutes);
    call<void>(PADREC_INIT, 0);
    call<void>(PADREC_PORT_SETUP, 0u, 0u);
    EXPECT_EQ(recording(0), HEAP_START);
    EXPECT_EQ(count(0), k.entries);
    EXPECT_EQ(index(0), 0u);
    EXPECT_EQ(entries(0), HEAP_START + 16);
    EXPECT_EQ(get_u32(HEAP_BOTTOM), HEAP_START + 16 + ((k.entries * 36 + 15) & ~15u));
    EXPECT_EQ(get_u8(REC_HOLD), 1);
  }
}

TEST_F(InputRecorder, RecordingStoresEachFramesDataUnderTheHoldAndLengthRules) {
  call<void>(PADREC_INIT, 0);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  put_f32(FIRST_STEP, 0.25f);
  for (u32 i = 0; i < 40; ++i) put_u8(LIVE + i, u8(i + 1));
  call<void>(PADREC_RECORD, 0u, 0u, 32, LIVE);
  EXPECT_EQ(get_u32(entries(0)), 0u) << "held: nothing is recorded before gameplay";
  call<void>(PADREC_RELEASE, 0u, 0u);
  call<void>(PADREC_RECORD, 0u, 0u, 0, LIVE);
  EXPECT_EQ(get_u32(entries(0)), 0u) << "a read of length 0 stores nothing";
  call<void>(PADREC_RECORD, 0u, 0u, -4, LIVE);
  EXPECT_EQ(get_u32(entries(0)), 0u);
  call<void>(PADREC_ADVANCE);
  call<void>(PADREC_RECORD, 0u, 0u, 40, LIVE);
  const u32 e = entries(0) + 36;
  EXPECT_EQ(get_f32(e), 0.25f);
  for (u32 i = 0; i < 32; ++i) ASSERT_EQ(get_u8(e + 4 + i), u8(i + 1)) << i;
  EXPECT_EQ(get_u32(e + 36), 0u) << "at most 32 data bytes";
  call<void>(PADREC_SET_FRAME_STEP, 0.5f);
  EXPECT_EQ(get_f32(e), 0.5f);
  put_u32(REC_MODE, 1);
  EXPECT_EQ(call<f32>(PADREC_FRAME_STEP), 0.5f);
}

TEST_F(InputRecorder, AFullRecordingIsWrittenBelowTheDataRootAndTheRecorderStops) {
  length_variable("0.015625");  // 28 entries
  call<void>(PADREC_INIT, 0);
  ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
  call<void>(PADREC_PORT_SETUP, 1u, 0u);  // port 1 records as well
  ASSERT_EQ(count(0), 28u);
  call<void>(PADREC_RELEASE, 0u, 0u);
  for (u32 k = 0; k < 28; ++k) frame(k % 2 ? K_CROSS : 0, f32(k) / 4.0f);
  EXPECT_TRUE(saved("pad0.rec").empty());
  frame(0);
  EXPECT_EQ(call<s32>(PADREC_MODE), -1);
  const std::string out = saved("pad0.rec");
  ASSERT_EQ(out.size(), 28u * 36);
  for (u32 k = 0; k < 28; ++k) {
    const u8* e = reinterpret_cast<const u8*>(out.data()) + 36 * k;
    EXPECT_EQ(f32_from_bits(u32(e[0]) | u32(e[1]) << 8 | u32(e[2]) << 16 | u32(e[3]) << 24),
              f32(k) / 4.0f);
    EXPECT_EQ(e[4 + 1], 0x73);
    EXPECT_EQ(u16(e[4 + 2] | e[4 + 3] << 8), u16(~pressed_for(k % 2 ? K_CROSS : 0)));
  }
  EXPECT_FALSE(std::filesystem::exists(root / "pad1.rec")) << "only the first port to end";
}

TEST_F(InputRecorder, ANameThatCannotBeOpenedOrDoesNotFitWritesNothing) {
  length_variable("0.001");  // 1 entry
  const std::string long_prefix = "host0:" + std::string(60, 'd') + "/";
  for (const std::string& prefix : {std::string("host0:missing/"), long_prefix}) {
    put_string(ROOT_PREFIX, prefix);
    put_u32(HEAP_BOTTOM, HEAP_START);
    call<void>(PADREC_INIT, 0);
    call<void>(PADREC_PORT_SETUP, 0u, 0u);
    call<void>(PADREC_RELEASE, 0u, 0u);
    call<void>(PADREC_RECORD, 0u, 0u, 32, LIVE);
    call<void>(PADREC_ADVANCE);
    call<void>(PADREC_RECORD, 0u, 0u, 32, LIVE);
    EXPECT_EQ(call<s32>(PADREC_MODE), -1) << prefix;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename() != "ENGINE.CFG") names.push_back(e.path().string());
  EXPECT_TRUE(names.empty()) << names.front();
}

TEST_F(InputRecorder, PlayingReplacesLiveInputUntilTheRecordingEnds) {
  make_recording("pad0.rec", 100);  // 3600 bytes
  call<void>(PADREC_INIT, 1);
  stderr_since_last_look();
  ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
  const std::string log = stderr_since_last_look();
  EXPECT_NE(log.find("[file] load \"pad0.rec\""), std::string::npos) << log;
  EXPECT_EQ(count(0), 100u);
  EXPECT_EQ(get_u32(iop_system_test::SLOTS_IN_USE), 0u) << "the load's request is closed";

  update(K_CROSS);
  EXPECT_EQ(get_u32(AREA0 + A_BUTTONS), K_CROSS) << "held: live input passes through";
  call<void>(PADREC_RELEASE, 0u, 0u);
  for (u32 k = 0; k < 100; ++k) {
    EXPECT_EQ(call<f32>(PADREC_FRAME_STEP), f32(k) / 8.0f) << k;
    frame(K_CROSS, 0.0f, false);
    ASSERT_EQ(get_u32(AREA0 + A_READ_STATUS), 3u) << k;
    ASSERT_EQ(get_u32(AREA0 + A_BUTTONS), k % 2 ? 0u : K_TRIANGLE) << k;
  }
  update(K_CROSS);
  EXPECT_EQ(get_u32(AREA0 + A_READ_STATUS), 1u) << "the end: no data this frame";
  EXPECT_EQ(call<s32>(PADREC_MODE), -1);
  update(K_CROSS);
  EXPECT_EQ(get_u32(AREA0 + A_BUTTONS), K_CROSS) << "off: live input again";
}

// A recording is a file: a frame step it holds below 0 or NaN (either sign) is played as no time,
// as the main loop's steps take no other; a step of its own is played as it is.
TEST_F(InputRecorder, ARecordedStepBelowZeroOrNaNIsPlayedAsNoTime) {
  const u32 steps[] = {f32_bits(0.25f), f32_bits(-0.1f), 0x7fc00000, 0xffc00000, f32_bits(-0.0f),
                       f32_bits(0.5f)};
  const f32 played[] = {0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  std::vector<u8> file;
  for (u32 bits : steps) {
    for (u32 i = 0; i < 4; ++i) file.push_back(u8(bits >> (8 * i)));
    const std::vector<u8> data = pad_data(0x73, 0);
    file.insert(file.end(), data.begin(), data.end());
  }
  make_file("pad0.rec", file);
  call<void>(PADREC_INIT, 1);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  ASSERT_EQ(count(0), 6u);
  for (u32 k = 0; k < 6; ++k) {
    EXPECT_EQ(f32_bits(call<f32>(PADREC_FRAME_STEP)), f32_bits(played[k])) << k;
    call<void>(PADREC_ADVANCE);
  }
}

TEST_F(InputRecorder, LoadedCountsAreWholeEntriesWithinTheBuffer) {
  struct Case {
    u32 entries, extra, count;
  };
  // A file that is longer than the buffer fills it; one that is shorter gives its whole entries.
  for (const Case& k : {Case{1, 35, 1}, Case{100, 0, 100}, Case{1802, 0, 1800}}) {
    put_u32(HEAP_BOTTOM, HEAP_START);
    make_recording("pad0.rec", k.entries, k.extra);
    call<void>(PADREC_INIT, 1);
    call<void>(PADREC_PORT_SETUP, 0u, 0u);
    EXPECT_EQ(count(0), k.count) << k.entries;
    EXPECT_EQ(get_u32(entries(0) + 36 * (k.count - 1)), f32_bits(f32(k.count - 1) / 8.0f));
  }
  std::filesystem::remove(root / "pad0.rec");
  put_u32(LENGTH_WORD, 99);
  call<void>(PADREC_INIT, 1);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  EXPECT_EQ(count(0), 0u) << "a missing file has no entries";
  call<void>(PADREC_RELEASE, 0u, 0u);
  call<void>(PADREC_PLAY, 0u, 0u, LENGTH_WORD, LIVE);
  EXPECT_EQ(get_u32(LENGTH_WORD), 0u) << "an empty recording ends at once";
  EXPECT_EQ(call<s32>(PADREC_MODE), -1);
}

TEST_F(InputRecorder, EachPortLoadsItsOwnFile) {
  make_recording("pad0.rec", 2);
  make_recording("pad1.rec", 3);
  call<void>(PADREC_INIT, 1);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  call<void>(PADREC_PORT_SETUP, 1u, 0u);
  EXPECT_EQ(count(0), 2u);
  EXPECT_EQ(count(1), 3u);
}

TEST_F(InputRecorder, AFailedAllocationLeavesThePortWithoutARecording) {
  put_u32(HEAP_FREE, 64);
  call<void>(PADREC_INIT, 0);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  EXPECT_EQ(recording(0), HEAP_START) << "the 12-byte record fits";
  EXPECT_EQ(count(0), 0u) << "its entry buffer does not";
  EXPECT_EQ(entries(0), 0u);
  put_u32(HEAP_FREE, 0);
  call<void>(PADREC_PORT_SETUP, 1u, 0u);
  EXPECT_EQ(recording(1), 0u);
  call<void>(PADREC_RELEASE, 0u, 0u);
  call<void>(PADREC_RECORD, 1u, 0u, 32, LIVE);
  call<void>(PADREC_SET_FRAME_STEP, 1.0f);
  call<void>(PADREC_ADVANCE);
  for (u32 a = 0; a < 64; a += 4) EXPECT_EQ(get_u32(a), 0u) << a;
  put_u32(REC_MODE, 1);
  put_u32(LENGTH_WORD, 32);
  call<void>(PADREC_PLAY, 1u, 0u, LENGTH_WORD, LIVE);
  EXPECT_EQ(get_u32(LENGTH_WORD), 32u) << "a port without a recording keeps its live input";
  EXPECT_EQ(call<f32>(PADREC_FRAME_STEP), 0.0f);
  length_variable("-1.0");  // a negative length gets no buffer
  put_u32(HEAP_FREE, 0x00400000);
  call<void>(PADREC_INIT, 0);
  call<void>(PADREC_PORT_SETUP, 0u, 0u);
  EXPECT_EQ(count(0), 0u);
  EXPECT_EQ(entries(0), 0u);
}

// The port opens (and its recording is made) before the boot flow, the front end and each level
// give their memory back to the heap. A recording that had not begun is taken again, from the
// heap as gameplay finds it, when gameplay releases the recorder; one that had begun ends where
// its memory goes, written with the entries it holds. Either way no pad data is written into the
// memory the heap gave away: here the next mode's data happen to read, where the recording was,
// as a recording of 100 entries into that mode's own block (the next mode's data are a stand-in).
TEST_F(InputRecorder, ARecordingWhoseMemoryTheHeapTakesBackIsNeverWrittenThere) {
  using guest::heap_alloc;
  // The heap's words from its size to its top pointer: a 4 MiB region from HEAP_START, empty.
  constexpr u32 HEAP_SIZE = 0x399a54, NEXT_BYTES = 0x10000;
  const struct {
    const char* what;
    bool rewind;  // the memory goes back by a rewind to a mark, else by a reset
    u32 frames;   // gameplay frames recorded before it goes back
  } cases[] = {{"a reset before gameplay", false, 0}, {"a rewind before gameplay", true, 0},
               {"a reset after two frames", false, 2}, {"a rewind after two frames", true, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(root / "pad0.rec");
    length_variable("0.003");  // 5 entries
    put_words(HEAP_SIZE, {0x400000, 0, HEAP_START, HEAP_START, 0x400000, 0, HEAP_START + 0x400000});
    guest::heap_reset(ctx);
    const u32 mark = heap_alloc(ctx, 16);
    call<void>(PADREC_INIT, 0);
    ASSERT_EQ(call<u32>(PADPORT_OPEN, PORT0, 0u, 0u), 1u);
    const u32 r = recording(0);
    ASSERT_GT(r, mark);
    if (k.frames != 0) call<void>(PADREC_RELEASE, 0u, 0u);
    for (u32 f = 0; f < k.frames; ++f) frame(K_CROSS, 0.5f);

    if (k.rewind) {
      guest::heap_release_to(ctx, mark);
    } else {
      guest::heap_reset(ctx);
    }
    // The next mode takes the memory and fills it.
    const u32 next = heap_alloc(ctx, NEXT_BYTES);
    ASSERT_LE(next, r);
    ASSERT_GT(next + NEXT_BYTES, r + 12);
    for (u32 a = next; a < next + NEXT_BYTES; a += 4) put_u32(a, 0x600df00d);
    put_words(r, {100, 0, next + 0x100});
    const auto next_untouched = [&] {
      for (u32 a = next; a < next + NEXT_BYTES; a += 4)
        if (get_u32(a) != (a == r ? 100u : a == r + 4 ? 0u : a == r + 8 ? next + 0x100 : 0x600df00d))
          return false;
      return true;
    };

    if (k.frames == 0) {
      // Gameplay releases the recorder: the recording is taken again above the next mode's.
      call<void>(PADREC_RELEASE, 0u, 0u);
      EXPECT_EQ(call<s32>(PADREC_MODE), 0);
      EXPECT_GE(recording(0), next + NEXT_BYTES);
      EXPECT_GE(entries(0), next + NEXT_BYTES);
      EXPECT_LE(entries(0) + 36 * count(0), get_u32(HEAP_BOTTOM)) << "inside the heap's live bottom";
      EXPECT_EQ(count(0), 5u);
      for (u32 f = 0; f < 6; ++f) frame(K_CROSS, 0.5f);
      EXPECT_EQ(call<s32>(PADREC_MODE), -1);
      EXPECT_EQ(saved("pad0.rec").size(), 5u * 36) << "the whole recording is written";
    } else {
      // The recording ended where its memory went: written with its two entries, recorder off.
      EXPECT_EQ(call<s32>(PADREC_MODE), -1);
      EXPECT_EQ(recording(0), 0u);
      EXPECT_EQ(saved("pad0.rec").size(), 2u * 36);
      call<void>(PADREC_RELEASE, 0u, 0u);
      for (u32 f = 0; f < 3; ++f) frame(K_CROSS, 0.5f);
      EXPECT_EQ(recording(0), 0u);
    }
    EXPECT_TRUE(next_untouched()) << "the next mode's memory";
  }
}

TEST_F(InputRecorder, HoldAndReleaseOnlyMoveTheFlag) {
  call<void>(PADREC_HOLD, 5u, 6u);
  EXPECT_EQ(get_u8(REC_HOLD), 1);
  call<void>(PADREC_RELEASE, 5u, 6u);
  EXPECT_EQ(get_u8(REC_HOLD), 0);
}

}  // namespace input_recorder_test
