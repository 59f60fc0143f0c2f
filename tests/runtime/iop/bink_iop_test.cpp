/*
 * Plays the EE's side against the IOP movie service: a test sends a command packet, which is
 * handled as it is sent, and fetches answers, timer ticks and audio refills one at a time with
 * next(). Files are opened first, either as disc files addressed by sector or as plain files
 * addressed by slot, and then read in blocks of 4096 bytes. Clock and audio device are moved by
 * hand, so periodic packets fall due at exact times.
 */
#include "runtime/iop/bink_iop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "runtime/host/audio.h"
#include "runtime/host/clock.h"
#include "runtime/host/env.h"
#include "tests/runtime/iop/iop_fixture.h"

namespace {

using namespace iop_test;

constexpr u32 IOP_PATH = 0x300000;
constexpr u32 IOP_RING = 0x310000;
constexpr u32 EE_BLOCK = 0x00500000;
// Nanoseconds in a millisecond, the unit of the host clock.
constexpr s64 MS = 1000000;

class BinkTest : public IopTest {
 protected:
  void SetUp() override {
    IopTest::SetUp();
    unsetenv("PS2_NOSOUND");
    // Needed after unsetenv, since a value cached by an earlier test would otherwise stay in
    // force.
    host::env_reset_cache();
    host::clock_use_manual(1000 * MS);
    host::audio_use_manual(true);  // no test reaches the host's speakers
    set_receive(EE_RECV);
  }
  void TearDown() override {
    // Clock and audio modes belong to the process, so they are handed back before the base fixture
    // is taken down.
    host::audio_use_manual(false);
    host::clock_use_real();
    for (const char* v : {"PS2_AUDIODUMP", "PS2_TRACE", "PS2_NOSOUND"}) unsetenv(v);
    IopTest::TearDown();
  }
  // Setting the variable and dropping the cache go together; the runtime would not notice the
  // first without the second.
  static void env(const char* name) {
    setenv(name, "1", 1);
    host::env_reset_cache();
  }
  // The command number goes at byte 12 and its arguments in the five words from byte 16; what they
  // mean depends on the command.
  void command(u32 sub, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
    send(Bytes(48)
             .set(8, bink_command_id)
             .set(12, sub)
             .set(16, a)
             .set(20, b)
             .set(24, c)
             .set(28, d)
             .set(32, e));
  }
  // The next packet for the EE (after the pump's turn).
  Bytes next() { return receive(); }
  // The path travels through IOP memory, with its terminating zero, and the command carries only
  // its address. In the answer word 16 tells success, 20 is the handle, 24 the error and 28 the
  // size.
  Bytes open(const std::string& path) {
    iop_ram_write(IOP_PATH, path.c_str(), u32(path.size() + 1));
    command(1, IOP_PATH);
    Bytes p = next();
    EXPECT_EQ(p.w(8), bink_command_id);
    EXPECT_EQ(p.w(12), BINK_REPLY_OPEN);
    return p;
  }
  // A block read: {bytes, status} of the answer; the block lands at EE_BLOCK.
  std::pair<u32, u32> read(u32 handle, u32 block) {
    // The marker shows up wherever the answer fails to write, so data left from an earlier read
    // can't pass as a fresh block.
    for (u32 i = 0; i < 4096; i += 4) put_u32(EE_BLOCK + i, 0xeeeeeeee);
    command(0, handle, EE_BLOCK, 0, block);
    Bytes p = next();
    EXPECT_EQ(p.w(12), BINK_REPLY_BLOCK);
    EXPECT_EQ(p.w(4), EE_BLOCK);
    // Word 0 holds the packet's own size in its low byte and the payload's size above it, hence
    // the shift by 8.
    EXPECT_EQ(p.w(0) >> 8, 4096u) << "the whole block goes to the EE";
    EXPECT_EQ(p.w(24), EE_BLOCK);
    return {p.w(16), p.w(20)};
  }
  std::vector<u8> ee_block() {
    std::vector<u8> out(4096);
    for (u32 i = 0; i < 4096; ++i) out[i] = get_u8(EE_BLOCK + i);
    return out;
  }
  // 100000 bytes are 24 whole blocks, 98304 bytes, and 1696 more, or 49 sectors of 2048 with the
  // last one partly filled.
  std::vector<u8> movie = pattern(100000, 3);
};

TEST_F(BinkTest, DiscFilesGetSectorsAndReopenReusesTheEntry) {
  make_file("MOVIES/INTRO.BIK", movie);
  make_file("MOVIES/LOGO.BIK", pattern(5000, 9));
  testing::internal::CaptureStderr();
  Bytes p = open("cdrom0:\\MOVIES\\INTRO.BIK;1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[bink-iop] open \"cdrom0:\\MOVIES\\INTRO.BIK;1\" -> lsn 4096, 100000 bytes\n");
  EXPECT_EQ(p.w(16), 1u);
  // The top bit marks a disc handle; the rest is the file's first sector.
  EXPECT_EQ(p.w(20), 4096u | 0x80000000u);
  EXPECT_EQ(p.w(24), 0u);
  EXPECT_EQ(p.w(28), 100000u);

  p = open("CDROM0:/movies/logo.bik;1");
  // The first file starts at sector 4096 and takes 64, so the next one starts at 4160.
  EXPECT_EQ(p.w(20), 4160u | 0x80000000u) << "49 sectors round up to 64";
  EXPECT_EQ(p.w(28), 5000u);

  testing::internal::CaptureStderr();
  // Another spelling of the same name finds the existing entry: same sector, no log line, and a
  // size of 49 * 2048 = 100352 instead of the exact length.
  p = open("cdrom0:MOVIES/intro.bik");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p.w(20), 4096u | 0x80000000u);
  EXPECT_EQ(p.w(28), 100352u) << "49 whole sectors";

  testing::internal::CaptureStderr();
  p = open("cdrom0:\\MOVIES\\NONE.BIK;1");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[bink-iop] open \"cdrom0:\\MOVIES\\NONE.BIK;1\": not found (" +
                     (root / "MOVIES" / "NONE.BIK").string() + ")\n");
  EXPECT_EQ(p.w(16), 0u);
  EXPECT_EQ(p.w(20), 0u);
  EXPECT_EQ(p.w(24), 19u);
  testing::internal::CaptureStderr();
  // A path that climbs out of the root gets the same error 19 as a missing file; only the log
  // tells them apart.
  p = open("cdrom0:\\..\\..\\etc\\passwd");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not found (refused"), std::string::npos);
  EXPECT_EQ(p.w(24), 19u);
}

// Blocks count from the start of the disc, two sectors each: block 2048 is sector 4096, the file's
// first. Block 2072 starts at sector 4144, the file's 49th and last, and still reports 4096 bytes.
// Outside the file the count is 0 and the status 0x32, and the EE receives a block of zeros.
TEST_F(BinkTest, DiscBlockSequence) {
  make_file("MOVIES/INTRO.BIK", movie);
  open("cdrom0:\\MOVIES\\INTRO.BIK;1");
  struct Case {
    u32 block, bytes, status, file_offset, file_bytes;
  } cases[] = {
      {2048, 4096, 0, 0, 4096},     {2049, 4096, 0, 4096, 4096},
      {2072, 4096, 0, 98304, 1696},  // the last sectors, zeros after the file's end
      {2073, 0, 0x32, 0, 0},         // sector 4146: past the file's 49
      {2047, 0, 0x32, 0, 0},
  };
  for (const Case& c : cases) {
    auto [bytes, status] = read(0x80001000u, c.block);
    EXPECT_EQ(bytes, c.bytes) << c.block;
    EXPECT_EQ(status, c.status) << c.block;
    std::vector<u8> expected(4096, 0);
    std::memcpy(expected.data(), movie.data() + c.file_offset, c.file_bytes);
    EXPECT_EQ(ee_block(), expected) << c.block;
  }
}

TEST_F(BinkTest, PlainFilesSlotsReadsAndClose) {
  make_file("MOVIES/INTRO.BIK", movie);
  Bytes p = open("\\MOVIES\\INTRO.BIK");
  EXPECT_EQ(p.w(16), 1u);
  EXPECT_EQ(p.w(20), 3u) << "slots 0 to 2 are never handed out";
  EXPECT_EQ(p.w(28), 100000u);
  EXPECT_EQ(read(3, 1), std::make_pair(4096u, 0u));
  EXPECT_EQ(std::vector<u8>(ee_block()),
            std::vector<u8>(movie.begin() + 4096, movie.begin() + 8192));
  // Unlike a disc read, a plain read reports the short count: 100000 - 24 * 4096 = 1696.
  EXPECT_EQ(read(3, 24), std::make_pair(1696u, 0u));
  // Reading past the end is no error: 0 bytes with status 0, where an empty slot gives status 1.
  EXPECT_EQ(read(3, 99), std::make_pair(0u, 0u));
  EXPECT_EQ(read(7, 0), std::make_pair(0u, 1u)) << "no file in the slot";
  // 16 is one past the last slot.
  EXPECT_EQ(read(16, 0), std::make_pair(0u, 1u));

  command(2, 3);
  EXPECT_EQ(next().w(12), BINK_REPLY_CLOSE);
  EXPECT_EQ(read(3, 0), std::make_pair(0u, 1u));
  command(2, 99);
  EXPECT_EQ(next().w(12), BINK_REPLY_CLOSE) << "answered in any case";

  // Slot 3 was closed above, so thirteen opens of the same file fill slots 3 to 15, lowest first.
  for (u32 slot = 3; slot < 16; ++slot) EXPECT_EQ(open("MOVIES/INTRO.BIK").w(20), slot);
  // With the slots full, an existing file fails just like a missing one.
  for (const char* bad : {"MOVIES/INTRO.BIK", "MISSING.BIK"}) {
    p = open(bad);
    EXPECT_EQ(p.w(16), 0u);
    EXPECT_EQ(p.w(20), 0xffffffffu);
    EXPECT_EQ(p.w(24), 0xffffffffu);
  }
  // Frees a slot, so the two failures below come from the paths and not from a full table.
  command(2, 5);
  next();
  EXPECT_EQ(open("../outside").w(20), 0xffffffffu) << "refused, though a slot is free";
  EXPECT_EQ(open("MOVIES").w(20), 0xffffffffu) << "a directory is no file";
}

TEST_F(BinkTest, EverySixtyFourthReadIsReported) {
  make_file("MOVIES/INTRO.BIK", movie);
  open("cdrom0:MOVIES/INTRO.BIK");
  // These bring the count to 63, so the captured read is the 64th.
  for (int i = 0; i < 63; ++i) read(0x80000000u, 2048);
  testing::internal::CaptureStderr();
  read(0x80000000u, 2060);
  // Block 2060 is 12 blocks, 49152 bytes, past the file's start at 2048, which prints as 0.0 MB.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[bink-iop] 64 reads, last block 2060 (0.0 MB into file)\n");
}

TEST_F(BinkTest, TimerTicksByElapsedTime) {
  bink_iop_timer_start();
  // The period is 6000 ms until a command changes it: nothing at 5999, a tick one millisecond
  // later.
  host::clock_advance_ns(5999 * MS);
  EXPECT_TRUE(next().b.empty());
  host::clock_advance_ns(1 * MS);
  Bytes p = next();
  EXPECT_EQ(p.w(8), bink_command_id);
  EXPECT_EQ(p.w(12), BINK_REPLY_TICK);
  EXPECT_EQ(p.w(0), 16u) << "no payload";
  struct Case {
    u32 ms;
    // Zero and anything above 6000 fall back to 6000, while 1 to 6000 are taken as given.
    s64 period_ms;
  } cases[] = {{500, 500}, {0, 6000}, {7000, 6000}, {6000, 6000}, {1, 1}};
  for (const Case& c : cases) {
    command(3, c.ms);
    // Each case begins right on a tick, so a full period must pass; one nanosecond less gives
    // nothing.
    host::clock_advance_ns(c.period_ms * MS - 1);
    EXPECT_TRUE(next().b.empty()) << c.ms;
    host::clock_advance_ns(1);
    EXPECT_EQ(next().w(12), BINK_REPLY_TICK) << c.ms;
  }
}

TEST_F(BinkTest, AudioHalvesRefillsAndTheFrameLayout) {
  env("PS2_AUDIODUMP");
  // Junk in the ring proves that switching the channel on clears it.
  std::vector<u8> junk(4096, 0x99);
  iop_ram_write(IOP_RING, junk.data(), 4096);
  testing::internal::CaptureStderr();
  command(4, 0, 1, IOP_RING);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[bink-iop] audio ch0 on ring 00310000\n");
  for (u32 i = 0; i < 4096; ++i) ASSERT_EQ(iop_ram_ptr(IOP_RING)[i], 0) << "ring cleared";
  // Half 0: left block, right block, left block, right block of 256 samples each.
  s16 half[1024];
  for (u32 i = 0; i < 1024; ++i) half[i] = s16(i);
  iop_ram_write(IOP_RING, half, sizeof half);

  EXPECT_TRUE(next().b.empty());
  // 512 frames at 48 kHz last about 10.67 ms, so 11 ms is just enough for one half.
  host::clock_advance_ns(11 * MS);
  Bytes p = next();
  EXPECT_EQ(p.w(12), BINK_REPLY_REFILL);
  EXPECT_EQ(p.w(16), 0u);
  EXPECT_EQ(p.w(20), IOP_RING) << "the first half consumed is half 0";
  host::clock_advance_ns(11 * MS);
  EXPECT_EQ(next().w(20), IOP_RING + 2048);

  std::ifstream dump("bink_audio.raw", std::ios::binary);
  std::vector<s16> frames(2048);
  dump.read(reinterpret_cast<char*>(frames.data()), 4096);
  ASSERT_EQ(dump.gcount(), 4096);
  // The dump is interleaved, left then right: frame 1 holds samples 1 and 257, frame 257 holds
  // samples 513 and 769.
  for (u32 k = 0; k < 256; ++k) {
    ASSERT_EQ(frames[2 * k], s16(k));
    ASSERT_EQ(frames[2 * k + 1], s16(256 + k));
    ASSERT_EQ(frames[2 * (256 + k)], s16(512 + k));
    ASSERT_EQ(frames[2 * (256 + k) + 1], s16(768 + k));
  }
  EXPECT_EQ(frames[1024], 0) << "the second half was silent";

  // Switched off: no more refills.
  testing::internal::CaptureStderr();
  command(4, 0, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[bink-iop] audio ch0 off ring 00000000\n");
  host::clock_advance_ns(50 * MS);
  EXPECT_TRUE(next().b.empty());
}

// The dump grows only when a half is handed to the device, so its size counts the halves that
// found a free buffer. There are 48 buffers, and the manual device finishes none until told to.
TEST_F(BinkTest, BusyDeviceDropsTheHalfButStillAsksForMore) {
  env("PS2_AUDIODUMP");
  command(4, 1, 1, IOP_RING);
  auto dump_size = [] {
    std::error_code ec;
    auto n = std::filesystem::file_size("bink_audio.raw", ec);
    return ec ? 0u : u32(n);
  };
  for (u32 i = 0; i < 49; ++i) {
    // Just over 512 / 48000 of a second, so one half falls due each turn.
    host::clock_advance_ns(10666667);
    Bytes p = next();
    ASSERT_EQ(p.w(12), BINK_REPLY_REFILL) << i;
    EXPECT_EQ(p.w(16), 1u);
    EXPECT_EQ(p.w(20), IOP_RING + (i % 2 == 0 ? 0 : 2048)) << i;
  }
  EXPECT_EQ(dump_size(), 48u * 2048) << "the 49th half found every buffer still playing";
  host::audio_manual_play(2048);  // the device finishes one buffer
  host::clock_advance_ns(10666667);
  EXPECT_EQ(next().w(12), BINK_REPLY_REFILL);
  EXPECT_EQ(dump_size(), 49u * 2048);
}

TEST_F(BinkTest, FallingBehindDropsTheBacklog) {
  command(4, 0, 1, IOP_RING);
  // About 93 halves would have been due in this time.
  host::clock_advance_ns(1000 * MS);
  EXPECT_EQ(next().w(12), BINK_REPLY_REFILL);
  EXPECT_TRUE(next().b.empty()) << "one refill, not a burst";
  host::clock_advance_ns(11 * MS);
  EXPECT_EQ(next().w(12), BINK_REPLY_REFILL);
}

// The refills follow the clock and not the device, so the EE keeps being asked for data with sound
// off; nothing is dumped even though the dump is switched on.
TEST_F(BinkTest, NoSoundKeepsTheRefillsGoing) {
  env("PS2_NOSOUND");
  env("PS2_AUDIODUMP");
  command(4, 0, 1, IOP_RING);
  host::clock_advance_ns(11 * MS);
  EXPECT_EQ(next().w(12), BINK_REPLY_REFILL);
  EXPECT_FALSE(std::filesystem::exists("bink_audio.raw"));
}

TEST_F(BinkTest, UnknownCommandsAndTrace) {
  env("PS2_TRACE");
  testing::internal::CaptureStderr();
  command(9, 1, 2, 3, 4, 5);
  // A second unknown command shows that the first one doesn't stop later ones from being handled.
  command(5);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[bink-iop] cmd 9: 00000001 00000002 00000003 00000004 00000005\n"
                     "[bink-iop] unknown cmd 9\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[bink-iop] cmd 5: "), std::string::npos);
  EXPECT_TRUE(next().b.empty()) << "nothing answered";
}

}  // namespace
