/*
 * Takes sound banks through registration, the load request, the header check, relocation and a
 * blocking load, then through start-up and reset of the sound system. Registration comes first in
 * each test, since it gives a bank its image block and its window in sound memory, and the later
 * steps read both from the bank record. Banks plants images in guest memory and calls single
 * steps, while BankLoad sends a real file through the linked file service. The records in the
 * manager at M and the next free sample address are the state these steps share.
 */
#include <cstring>

#include "guest/display/display.h"
#include "runtime/iop/kvfile.h"
#include "tests/guest/sound/sound_fixture.h"
#include "tests/guest/system/iop_test_support.h"
#include "tests/support/level_files.h"

namespace sound_test {
namespace banks_test {

// Guest addresses for a planted application object and its table. APP_WAIT goes into the table's
// wait slot and is caught by a host function in the blocking load test.
constexpr u32 APP = 0x1f02000, APP_VTABLE = 0x1f02100, APP_WAIT = 0x2dead0;

// Bank files are built with the level files' builder of the test support: event 1 is of the
// sample kind (K_SAMPLE here), event 2 an alias of it (K_ALIAS).
static_assert(u8(test::SOUND_K_SAMPLE) == u8(K_SAMPLE) && u8(test::SOUND_K_ALIAS) == u8(K_ALIAS));
// Both values must agree with the bank's registration, or the header check refuses the file.
inline std::vector<u8> bank_file(u32 id, u32 sample_bytes) {
  return test::sound_bank_file(id, sample_bytes);
}

class Banks : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    stand_in_frame_routines();
  }
  // The file planted straight into the bank's block, as the file service leaves it.
  u32 plant(u32 id, u32 sample_bytes) {
    // The bank must be registered already, because its record says where the image goes. Only the
    // first 0x10000 bytes are copied: the blocks lie that far apart, so the sample data behind the
    // image would run into the next bank's block.
    const u32 bank = sound_bank_find(ctx, M, id);
    const u32 image = get_u32(bank + SBK_IMAGE);
    const auto f = bank_file(id, sample_bytes);
    put_bytes(image, std::vector<u8>(f.begin(), f.begin() + 0x10000));
    return image;
  }
};

TEST_F(Banks, RegistrationHandsOutFourBlocks) {
  put_u32(SIL_SAMPLE_NEXT, 0x10000);
  const u32 blocks[] = {0x57fc00, 0x58fc00, 0x59fc00, 0x5afc00};
  // Ids 5 to 8 land in records 0 to 3. Only id 5 asks for sample memory; the others reserve
  // nothing and keep a sample address of 0.
  for (u32 id = 5; id <= 8; ++id) {
    EXPECT_EQ(call<u32>(0x265f70, id, id == 5 ? 100u : 0u), 1u);
    const u32 bank = sound_bank_at(M, id - 5);
    EXPECT_EQ(get_u32(bank + SBK_IMAGE), blocks[id - 5]);
    EXPECT_EQ(get_u32(bank + SBK_STATE), 1u);
    EXPECT_EQ(get_u32(bank + SBK_SAMPLE_ADDR), id == 5 ? 0x10000u : 0u);
  }
  EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), 0x10080u) << "100 bytes reserve 128";
  // All four blocks are taken, so a fifth id is refused, and id 0 is refused as well. Neither
  // changes the bank count.
  EXPECT_EQ(call<u32>(0x265f70, 9u, 0u), 0u);
  EXPECT_EQ(call<u32>(0x265f70, 0u, 0u), 0u);
  EXPECT_EQ(get_u32(M + SM_BANK_COUNT), 4u);
  EXPECT_EQ(get_u32(M + SM_DATA_FREE), 0u);
  EXPECT_EQ(call<u32>(0x266250, 9u), 0u);
  EXPECT_EQ(call<u32>(0x266220, 9u), 0u);
  // The first lookup finds a bank by id in whatever state it is; the second answers only for a
  // loaded one, and bank 7 is merely registered.
  EXPECT_EQ(call<u32>(0x2680f0, M, 7u), sound_bank_at(M, 2));
  EXPECT_EQ(call<u32>(0x268150, M, 7u), 0u) << "not ready";
  EXPECT_EQ(call<u32>(0x264a00), 0x10000u);
}

TEST_F(Banks, ALoadRequestCountsDownToTheFileRequest) {
  call<u32>(0x265f70, 5u, 0u);
  const u32 bank = sound_bank_at(M, 0);
  put_string(TEXT, "SFX.BNK");
  EXPECT_EQ(call<u32>(0x266180, 5u, TEXT), 1u);
  EXPECT_EQ(get_string(bank + SBK_FILE_NAME), "SFX.BNK");
  EXPECT_EQ(get_u32(bank + SBK_WAIT), 3u);
  // The request set the wait to 3. Each step takes one off, and the state moves from 2 to 3 in the
  // step that reaches 0; the file itself is not asked for until a later step.
  for (u32 state : {2u, 2u, 3u}) {
    EXPECT_EQ(call<u32>(0x266220, 5u), 1u);
    call<void>(0x264a10, bank);
    EXPECT_EQ(get_u32(bank + SBK_STATE), state);
  }
  // State 4 is planted to stand for a running transfer. The new request must leave the old name in
  // place, and the busy query answers 1 here but 0 again in state 3.
  put_u32(bank + SBK_STATE, 4);
  put_string(TEXT, "OTHER.BNK");
  EXPECT_EQ(call<u32>(0x266180, 5u, TEXT), 0u) << "a transfer is under way";
  EXPECT_EQ(get_string(bank + SBK_FILE_NAME), "SFX.BNK");
  EXPECT_EQ(call<u32>(0x266280), 1u);
  put_u32(bank + SBK_STATE, 2);
  put_u32(bank + SBK_WAIT, 0);
  call<void>(0x264a10, bank);
  EXPECT_EQ(get_u32(bank + SBK_STATE), 3u) << "a countdown of 0 ends at once";
  EXPECT_EQ(call<u32>(0x266280), 0u);
  // 64 characters and the terminator need 65 bytes.
  put_string(TEXT, std::string(64, 'n'));
  EXPECT_EQ(call<u32>(0x266180, 5u, TEXT), 0u) << "a name that does not fit is refused";
  // A name of 0 (a script's string that names none) was read at address 0.
  put_u32(bank + SBK_STATE, 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x266180, 5u, 0u), 0u) << "no name";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[sound] bank 5: a load of no file name: refused\n");
  EXPECT_EQ(get_string(bank + SBK_FILE_NAME), "SFX.BNK");
  EXPECT_EQ(get_u32(bank + SBK_STATE), 3u);
  EXPECT_EQ(get_u32(bank + SBK_ID), 5u);
  // A state the step does not know is left as it is.
  put_u32(bank + SBK_STATE, 9);
  call<void>(0x264a10, bank);
  EXPECT_EQ(get_u32(bank + SBK_STATE), 9u);
}

TEST_F(Banks, TheHeaderCheckRefusesEachMismatch) {
  put_u32(SIL_SAMPLE_NEXT, 0x10000);
  call<u32>(0x265f70, 5u, 0x100u);
  const u32 bank = sound_bank_at(M, 0);
  // Each row spoils one field of a good image. The event table at 0xfff0 starts inside the 0x10000
  // image, but only 16 bytes remain there for its entries.
  struct Case {
    const char* what;
    u32 offset, value;
    bool byte;
    u32 ok;
  } cases[] = {{"as built", 8, 14, false, 1},       {"tag byte 7", 7, 'x', true, 0},
               {"version 13", 8, 13, false, 0},     {"bank id", 12, 6, false, 0},
               {"sample size + 1", 24, 0x101, false, 0}, {"event table outside", 60, 0xfff0, false, 0},
               {"index table over the header", 0x600, 0x10, false, 0}};
  for (const Case& k : cases) {
    // Planting the whole image again undoes the damage of the previous row.
    const u32 image = plant(5, 0x100);
    // The tag byte is written alone, since a word written at offset 7 would also change the
    // version at offset 8 and hide which check refused.
    if (k.byte)
      put_u8(image + k.offset, u8(k.value));
    else
      put_u32(image + k.offset, k.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call<u32>(0x264fa0, bank), k.ok) << k.what;
    testing::internal::GetCapturedStderr();
  }
}

// Relocation adds the image address to each non-zero offset and leaves ids and plain values alone.
// Sample positions count from the start of the file, so they lose the image size and gain the
// window address: 0x10000 - 0x10000 + 0x30000 gives 0x30000.
TEST_F(Banks, RelocationTurnsOffsetsIntoAddresses) {
  put_u32(SIL_SAMPLE_NEXT, 0x30000);
  call<u32>(0x265f70, 5u, 0x100u);
  const u32 bank = sound_bank_at(M, 0);
  const u32 b = plant(5, 0x100);
  call<void>(0x2650a0, bank);
  EXPECT_EQ(get_u32(b + 60), b + 0x100);
  EXPECT_EQ(get_u32(b + 88), 0u) << "a zero offset stays";
  EXPECT_EQ(get_u32(b + 0x100), 0u) << "event word 0 zero stays";
  EXPECT_EQ(get_u32(b + 0x110), b + 0x300);
  EXPECT_EQ(get_u32(b + 0x164 + 16), 1u) << "an alias keeps its id";
  EXPECT_EQ(get_u32(b + 0x310), 0x30000u) << "sample data start in sound memory";
  EXPECT_EQ(get_u32(b + 0x300), b + 0x20);
  EXPECT_EQ(get_u32(b + 0x408), b + 0x480);
  EXPECT_EQ(get_u32(b + 0x488), 7u) << "event entry";
  EXPECT_EQ(get_u32(b + 0x494), b + 0x300);
  EXPECT_EQ(get_u32(b + 0x500), b + 0x400);
  EXPECT_EQ(get_u32(b + 0x5a4), b + 0x400);
  EXPECT_EQ(get_u32(b + 0x600), b + 0x680);
  // Six index entries lie 8 bytes apart. The third and the sixth hold plain values and must come
  // out without the image address added.
  const u32 index_values[] = {b + 0x40, b + 0x41, 0x42, b + 0x43, b + 0x44, 0x45};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(get_u32(b + 0x684 + 8 * k), index_values[k]) << k;
  EXPECT_EQ(get_u32(b + 0x804), b + 0x880);
  // A sample position of 0 becomes the window's address minus the image's size.
  call<u32>(0x265f70, 6u, 0x100u);
  const u32 b6 = plant(6, 0x100);
  put_u32(b6 + 0x310, 0);
  call<void>(0x2650a0, sound_bank_at(M, 1));
  EXPECT_EQ(get_u32(b6 + 0x310), get_u32(sound_bank_at(M, 1) + SBK_SAMPLE_ADDR) - 0x10000);
}

class BankLoad : public SoundFixture<iop_system_test::IopSystemTest> {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    link_up();
    stand_in_frame_routines();
  }
};

TEST_F(BankLoad, AFileLoadsThroughTheFileServiceAndIsRelocated) {
  // Made with a forward slash but loaded below with a backslash, so the path conversion is covered
  // too.
  make_file("SND/SFX.BNK", bank_file(5, 0x100));
  EXPECT_EQ(call<u32>(0x265f70, 5u, 0x100u), 1u);
  const u32 bank = sound_bank_at(M, 0), image = get_u32(bank + SBK_IMAGE);
  const u32 window = get_u32(bank + SBK_SAMPLE_ADDR);
  // The blocking load: the application's per-frame wait runs the bank steps and the frame's
  // batch flush, as the frame code would.
  put_words(APP, {APP_VTABLE});
  put_u32(APP_VTABLE + SOUND_APP_WAIT_SLOT, APP_WAIT);
  put_u32(SOUND_APP_OBJECT, APP);
  int frames = 0;
  // The blocking load makes progress only through this wait: the steps put requests into the
  // batch, and the flush delivers them and lets the other side answer before the next frame.
  on_call(APP_WAIT, [&](GuestContext&) {
    ++frames;
    for (u32 i = 0; i < get_u32(M + SM_BANK_COUNT); ++i) sound_bank_load_step(ctx, sound_bank_at(M, i));
    flush_and_settle();
    put_u8(VBLANK_FLAG, 1);
  });
  put_u8(VBLANK_FLAG, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x2660d0, 5u, text("SND\\SFX.BNK")), 1u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(frames, 5) << "three countdown steps, the request, the poll";
  EXPECT_EQ(get_u32(bank + SBK_STATE), SBK_READY);
  EXPECT_EQ(get_u32(bank + SBK_FILE_REQUEST), 0u);
  EXPECT_EQ(get_u32(image + 8), 14u);
  EXPECT_EQ(get_u32(image + 60), image + 0x100);
  EXPECT_EQ(get_u32(image + 0x310), window);
  // The builder's sample byte i is 3 * i + 1, so byte 5 is 16.
  EXPECT_EQ(sound_ram[window + 5], u8(5 * 3 + 1)) << "samples in sound memory";
  // A sound from the loaded bank.
  request(5, 2);
  clear_cmds();
  // Event 2 is the alias, so a start command with the window address shows that it was followed to
  // the sample of event 1.
  const u32 h = call<u32>(0x2663c0, REQ);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(cmds()[0].sub, 4u);
  EXPECT_EQ(cmds()[0].extra, window);
  // A missing file fails and logs its name.
  call<u32>(0x265f70, 6u, 0u);
  frames = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call<u32>(0x2660d0, 6u, text("NOPE.BNK")), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(sound_bank_at(M, 1) + SBK_STATE), SBK_FAILED);
  // Id 9 was never registered, so there is no record to mark as failed; the return value and the
  // log line are the only signs.
  EXPECT_EQ(call<u32>(0x2660d0, 9u, text("UNKNOWN.BNK")), 0u);
  EXPECT_EQ(log_lines().back(), "bank UNKNOWN.BNK failed");
}

TEST_F(BankLoad, StartUpBindsTheModuleAndResetSendsTheSettingsAgain) {
  testing::internal::CaptureStderr();
  call<void>(0x2659a0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(SIL_SINK), SOUND_IOP_SINK);
  EXPECT_NE(get_u32(SIL_CLIENT + 36), 0u) << "bound";
  EXPECT_EQ(get_u32(SIL_SAMPLE_FREE), 0x1e0000u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), 0x10000u);
  EXPECT_EQ(get_u32(SIL_HANDSHAKE_WORD3), 0x100000u);
  EXPECT_EQ(get_u32(SIL_OUTPUT_MODE), 2u);
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), 1u);
  EXPECT_EQ(get_u32(M + SM_OUTPUT_MODE), 2u);
  // The handler table has one word per response type, hence offset 4 for type 1.
  EXPECT_EQ(get_u32(0x3ec884 + 4), 0x264cf0u) << "the response handler of type 1";
  const auto lines = log_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "sound init");
  EXPECT_EQ(lines.back(), "sound ready");
  // Settings survive a reset and are sent again.
  call<void>(0x265b70, -6.0f, -12.0f);
  call<void>(0x265ae0, 1u);
  call<u32>(0x265f70, 5u, 0x1000u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), 0x11000u);
  put_u32(M + SM_NEXT_SERIAL, 40);
  clear_cmds();
  testing::internal::CaptureStderr();
  call<void>(0x265a50);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(get_u32(M + SM_BANK_COUNT), 0u);
  EXPECT_EQ(get_u32(SIL_SAMPLE_NEXT), 0x10000u) << "the window is free again";
  // The serial runs on through a reset, whereas start-up sets it to 1.
  EXPECT_EQ(get_u32(M + SM_NEXT_SERIAL), 40u);
  const auto k = cmds();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].sub, 1u);
  // Both volumes travel in one word: -6 dB is 0x1fff in the low half and -12 dB is 0x0fff in the
  // high half, as each 6 dB halves the value.
  EXPECT_EQ(k[0].handle, 0x0fff1fffu);
  EXPECT_EQ(k[1].sub, 2u);
  EXPECT_EQ(k[1].handle, 1u);
}

}  // namespace banks_test
}  // namespace sound_test
