/*
 * Runs guest routines by address and compares the command records and memory words they leave
 * behind with worked values. cmds() lists the queued records in call order, body() gives a
 * record's address for raw reads, and clear_cmds() lets a test count from zero again. The later
 * tests cover effect rows found by key, the sound memory window, segment paths and the image test.
 * Inputs sit at fixed guest addresses such as WORDS and TEXT, so one must be used before the next
 * overwrites it.
 */
#include <cstring>

#include "tests/guest/sound/sound_fixture.h"
#include "tests/support/pack_file_notes.h"

namespace sound_test {
namespace commands_test {

using Commands = SoundTest;

// Builds a float from its exact bits, so that a test can name two neighbouring values: 0xc2a7ffba
// is one step closer to zero than 0xc2a7ffbb, both near -83.9995. Copying the bytes avoids the
// undefined behaviour of reading a u32 through an f32 pointer.
f32 bits_f(u32 b) {
  f32 f;
  std::memcpy(&f, &b, 4);
  return f;
}

TEST_F(Commands, DbToLevelDoublesEverySixDbAboveTheFloor) {
  struct Case {
    f32 db, level;
  } cases[] = {{0.0f, 16383.004f}, {-6.0f, 8191.502f}, {6.0f, 32766.008f},
               {bits_f(0xc2a7ffbb), 0.0f}, {-200.0f, 0.0f}};
  for (const Case& k : cases) {
    EXPECT_NEAR(call<f32>(0x264bc0, k.db), k.level, 0.01f) << k.db;
  }
  // The table above allows 0.01 of error; at the floor the level must be exactly zero.
  EXPECT_EQ(call<f32>(0x264bc0, bits_f(0xc2a7ffbb)), 0.0f);
  EXPECT_GT(call<f32>(0x264bc0, bits_f(0xc2a7ffba)), 0.0f) << "just above the floor";
  // Separates doubling per 6 dB from the usual decibel formula: 16383.004 * 2^(3/6) is about
  // 23169.07, while 10^(3/20) would give only about 23141.6.
  EXPECT_EQ(call<f32>(0x264bc0, 3.0f) > 23169.0f, true);
  // This routine returns decibels, not a level: its input is held within -96 to 0, and -7.5 passes
  // unchanged.
  EXPECT_EQ(call<f32>(0x2654f0, -200.0f), -96.0f);
  EXPECT_EQ(call<f32>(0x2654f0, 5.0f), 0.0f);
  EXPECT_EQ(call<f32>(0x2654f0, -7.5f), -7.5f);
}

TEST_F(Commands, BuildersWriteTheirFieldsIntoTypeOneRecords) {
  call<void>(0x263b00, -6.0f, -12.0f);
  call<void>(0x263b00, 0.0f, 0.0f);
  call<void>(0x263e10, 5u, 6u, 22050.7f);
  // The float is converted to a signed integer, dropping the fraction: 22050.7 above becomes
  // 22050, and -6 becomes 0xfffffffa.
  call<void>(0x263e10, 5u, 6u, -6.0f);
  // Only the low byte is sent, so 0x1a2 arrives as 0xa2.
  call<void>(0x263db0, 5u, 6u, 0x1a2u);
  call<void>(0x263e70, 7u, 8u, 0.0f, -6.0f);
  put_words(WORDS, {0xbbbbaaaa});
  call<void>(0x263fd0, 7u, 8u, WORDS);
  // The one call here that queues two records, k[7] and k[8], which is why nine calls give ten.
  // The serial 9 and the last argument 1000 travel in the second.
  call<void>(0x263c10, 9u, 2u, 44100u, 0x1000u, 0x20000u, 1000u);
  call<void>(0x263b80, 1u);
  const auto k = cmds();
  ASSERT_EQ(k.size(), 10u);
  EXPECT_EQ(get_u32(body(0) - 8), 1u) << "record type";
  EXPECT_EQ(get_u32(body(0) - 4), 24u) << "size word";
  EXPECT_EQ(k[0].sub, 1u);
  // Two levels share one word, left in the low half: -6 dB is 8191.5, cut to 0x1fff, and -12 dB is
  // 4095.75, cut to 0x0fff.
  EXPECT_EQ(k[0].handle, 0x0fff1fffu) << "left 0x1fff, right 0x0fff";
  EXPECT_EQ(k[1].handle, 0x3fff3fffu);
  EXPECT_EQ(k[2].sub, 17u);
  EXPECT_EQ(k[2].value, 22050u);
  EXPECT_EQ(k[3].value, 0xfffffffau);
  EXPECT_EQ(k[4].sub, 13u);
  EXPECT_EQ(k[4].value, 0xa2u);
  EXPECT_EQ(k[5].sub, 16u);
  EXPECT_EQ(k[5].handle, 7u);
  EXPECT_EQ(k[5].serial, 8u);
  EXPECT_EQ(k[5].value, (8191u << 16) | 16383u);
  EXPECT_EQ(k[6].sub, 15u);
  EXPECT_EQ(k[6].value, 0xbbbbaaaau);
  EXPECT_EQ(k[7].sub, 4u);
  EXPECT_EQ(k[7].handle, 2u);
  EXPECT_EQ(k[7].serial, 44100u);
  EXPECT_EQ(k[7].value, 0x1000u);
  EXPECT_EQ(k[7].extra, 0x20000u);
  EXPECT_EQ(k[8].sub, 9u);
  EXPECT_EQ(k[8].serial, 9u);
  EXPECT_EQ(k[8].extra, 1000u);
  EXPECT_EQ(k[9].sub, 2u);
  EXPECT_EQ(k[9].handle, 1u);
  EXPECT_EQ(get_u32(SIL_OUTPUT_MODE), 1u);
}

TEST_F(Commands, CueCommandsCarryHandleAndSerial) {
  struct Case {
    u32 address, sub;
  } cases[] = {{0x264930, 12}, {0x263cf0, 23}, {0x263d30, 21}, {0x263d70, 22},
               {0x264030, 19}, {0x264070, 20}, {0x2649c0, 26}, {0x263f10, 24}, {0x263f70, 25}};
  for (const Case& k : cases) {
    clear_cmds();
    // The third argument is 0x101 rather than 1, so that a builder sending the whole word instead
    // of its low byte would be caught.
    call<void>(k.address, 0x11u, 0x22u, 0x101u);
    const auto r = cmds();
    ASSERT_EQ(r.size(), 1u) << std::hex << k.address;
    EXPECT_EQ(r[0].sub, k.sub);
    EXPECT_EQ(r[0].handle, 0x11u);
    EXPECT_EQ(r[0].serial, 0x22u);
    if (k.sub == 24 || k.sub == 25) {
      EXPECT_EQ(r[0].value, 1u) << "low byte of the switch";
    }
  }
}

TEST_F(Commands, NamesTravelInFourRecordsOfSixteenBytes) {
  put_string(TEXT, "abcdefghijklmnopqrst");  // 20 characters
  call<void>(0x263ca0, 77u, TEXT, 2000u);
  auto k = cmds();
  ASSERT_EQ(k.size(), 5u);
  // The name pieces have subs 5 to 8 in order; the record that uses the name follows them, so its
  // index is 4.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(k[i].sub, 5 + i);
  EXPECT_EQ(get_string(body(0) + 4, 16), "abcdefghijklmnop");
  EXPECT_EQ(get_string(body(1) + 4, 16), "qrst");
  EXPECT_EQ(k[4].sub, 10u);
  EXPECT_EQ(k[4].serial, 77u);
  EXPECT_EQ(k[4].extra, 2000u);
  clear_cmds();
  call<void>(0x264970, TEXT, 78u, 1u);  // stream form: name first
  k = cmds();
  ASSERT_EQ(k.size(), 5u);
  EXPECT_EQ(k[4].sub, 11u);
  EXPECT_EQ(k[4].serial, 78u);
  EXPECT_EQ(k[4].extra, 1u);
  // A name of 64 characters or more is cut to 63: nothing beyond the four records.
  put_string(TEXT, std::string(80, 'x'));
  clear_cmds();
  call<void>(0x265470, TEXT);
  EXPECT_EQ(cmds().size(), 4u);
  // Three records take 48 of the 63 characters, which leaves 15 here and one byte for the
  // terminator.
  EXPECT_EQ(get_string(body(3) + 4, 16), std::string(15, 'x'));
}

TEST_F(Commands, EffectRowsAreFoundByKey) {
  constexpr u32 TABLE = 0x1f01000, ROWS = 0x1f01100;
  // The table holds its row count at +24 and the rows' address at +28. A row is 88 bytes, with its
  // key at +64, the value sent as handle at +68 and four floats from +72.
  put_words(TABLE + 24, {2, ROWS});
  for (u32 r = 0; r < 2; ++r) {
    put_words(ROWS + 88 * r + 64, {10 + r, 3 + r});
    put_f32(ROWS + 88 * r + 72, 0.5f);
    put_f32(ROWS + 88 * r + 76, -0.25f);
    put_f32(ROWS + 88 * r + 80, 1.0f);
    put_f32(ROWS + 88 * r + 84, 0.5f);
  }
  call<void>(0x265be0, TABLE, 11u);
  auto k = cmds();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].sub, 3u);
  EXPECT_EQ(k[0].handle, 4u);
  // The first two floats scale by 16383 and lose their fraction towards zero: 0.5 gives 8191,
  // -0.25 gives -4095, stored as 0xf001 in the high half. The last two scale by 127, giving 127
  // and 63.
  EXPECT_EQ(k[0].serial, (u32(u16(s16(-4095))) << 16) | 8191u);
  EXPECT_EQ(k[0].value, 127u);
  EXPECT_EQ(k[0].extra, 63u);
  call<void>(0x263a00, TABLE, 12u);
  EXPECT_EQ(cmds().size(), 1u) << "no row has key 12: nothing is sent";
}

// An effect table that the data-block class prepared from a pack file: rows past the file's
// end, although the bytes behind it hold the key's row, refuse the table whole (no command, one
// line); the same file holding its rows sends the row's command as before.
TEST_F(Commands, EffectTablesHoldTheirRowsToTheFileThatBroughtThem) {
  constexpr u32 PACK = 0x1f02000, HANDLE = 0x1f02100, BLOCK = 0x1f03000, OBJECT = 0x1f04000;
  constexpr u32 BLOCK_PREPARE = 0x1a1100, SIGNATURE = 0x3705f8;
  put_string(SIGNATURE, "BLK1");
  put_string(BLOCK, "BLK1");
  put_words(BLOCK + 4, {1, 3, 16});  // three rows from +16; the key's row is the third
  for (u32 r = 0; r < 3; ++r) put_words(BLOCK + 16 + 88 * r + 64, {20 + r, 5 + r});
  // 280 bytes hold the header and all three rows; 104 bytes hold the header and the first row
  // only.
  for (const u32 file : {16u + 3 * 88, 16u + 88}) {
    SCOPED_TRACE(file);
    guest::res_bytes_forget(3);
    test::note_pack_file(ctx, PACK, HANDLE, BLOCK, file);
    put_u32(OBJECT + 20, BLOCK);
    ASSERT_EQ(call<u32>(BLOCK_PREPARE, OBJECT), 1u);
    clear_cmds();
    testing::internal::CaptureStderr();
    call<void>(0x265be0, OBJECT, 22u);
    // Key 20 is in the first row, which fits even the short file, so this call shows that the
    // refusal covers the whole table.
    call<void>(0x265be0, OBJECT, 20u);
    const std::string diag = testing::internal::GetCapturedStderr();
    if (file == 16 + 3 * 88) {
      EXPECT_EQ(diag, "");
      ASSERT_EQ(cmds().size(), 2u);
      EXPECT_EQ(cmds()[0].handle, 7u);
      EXPECT_EQ(cmds()[1].handle, 5u);
    } else {
      EXPECT_EQ(cmds().size(), 0u) << "neither the row behind the file nor the one inside";
      EXPECT_EQ(diag, "[sound] effect table 01f04000 refused: 3 rows of 88 bytes at 01f03010, "
                      "88 bytes hold them\n[sound] effect table 01f04000 refused: 3 rows of 88 "
                      "bytes at 01f03010, 88 bytes hold them\n");
    }
  }
}

TEST_F(Commands, TheSoundMemoryWindowHandsOutSixtyFourByteSteps) {
  put_u32(SIL_SAMPLE_FREE, 0x1040);
  put_u32(SIL_SAMPLE_NEXT, 0x10000);
  // One byte costs a full 64-byte step: free falls from 0x1040 to 0x1000, and the next address
  // moves on to 0x10040, as the later call shows.
  EXPECT_EQ(call<u32>(0x263bd0, 1u, WORDS), 1u);
  EXPECT_EQ(get_u32(WORDS), 0x10000u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_FREE), 0x1000u);
  EXPECT_EQ(call<u32>(0x263bd0, 0x1001u, WORDS), 0u);
  EXPECT_EQ(get_u32(WORDS), 0u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_FREE), 0x1000u) << "a refusal changes nothing";
  EXPECT_EQ(call<u32>(0x264b50, 0x1000u), 0x10040u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_FREE), 0u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), 0x11040u);
  EXPECT_EQ(call<u32>(0x264b50, 0u), 0x11040u) << "nothing reserved, the next address";
}

TEST_F(Commands, SegmentNamesGetTheLocaleFolder) {
  constexpr u32 OUT = 0x1f01000;
  struct Case {
    std::string locale, name;
    u32 size, ok;
    std::string out;
  } cases[] = {
      {"e", "snd/x.seg", 64, 1, "snd/e~/x.seg"},
      {"e", "x.seg", 64, 1, "R/e~/x.seg"},
      {"e", "a/b\\c.seg", 64, 1, "a/b\\e~/c.seg"},
      {"", "snd/x.seg", 64, 1, "snd/x.seg"},
      {"", "snd/x.seg", 9, 0, ""},
      {"e", "snd/x.seg", 11, 0, ""},
  };
  // The size must include the terminator: "snd/x.seg" needs 10 bytes, so 9 fails, and
  // "snd/e~/x.seg" needs 13, so 11 fails.
  for (const Case& k : cases) {
    set_locale(k.locale);
    put_u8(OUT, 0);
    put_string(TEXT, k.name);
    EXPECT_EQ(call<u32>(0x265810, TEXT, OUT, k.size), k.ok) << k.name << " " << k.size;
    if (k.ok != 0) {
      EXPECT_EQ(get_string(OUT), k.out);
    }
  }
}

TEST_F(Commands, AnInstanceWithoutAPositiveImageWordHasNoImage) {
  // The word is tested as signed, so 0x80000000 counts as negative and not as a high address.
  for (u32 image : {0u, 0x80000000u}) {
    put_u32(0x1f01000 + SI_BANK_IMAGE, image);
    EXPECT_EQ(call<u32>(0x2654e0, 0x1f01000u), 0u);
  }
  put_u32(0x1f01000 + SI_BANK_IMAGE, 0x57fc00);
  EXPECT_EQ(call<u32>(0x2654e0, 0x1f01000u), 1u);
}

}  // namespace commands_test
}  // namespace sound_test
